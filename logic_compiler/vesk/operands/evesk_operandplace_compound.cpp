// logic_compiler (library): the compound operands of the newer family
// (evesk_operandplace_compound.h), one answer for the ladder's element and
// member references and the IL's indexed operands.
#include "vesk/operands/evesk_operandplace_compound.h"

#include "data/ilitems.h"
#include "sorn/hvariable_ref.h"
#include "sorn/sorn_vesk.h"
#include "sorn/tolv_errors.h"
#include "vesk/evesk_compiler.h"
#include "vesk/operands/eqor_paramrefcompiler.h"
#include "vesktypes/evesk_hostmodel.h"
#include "vesktypes/evesk_bytes.h"
#include "vesktypes/evesk_slotvalue.h"

namespace logic_compiler::vesk {

namespace {

bool Write8(EVesk_Compiler& c, std::uint8_t b) { return c.WriteByteBuffer(&b, 1, false); }

// Lowest byte first whatever the host's byte order: 0x00000102 is stored as 02 01 00 00.
void Put32(BYTE* b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[i] = static_cast<BYTE>(v >> (8 * i));
}

}  // namespace

ElementStep ResolveElementStep(bool bitElements, std::uint32_t elementSize,
                               std::uint32_t firstDimension) {
  ElementStep s;
  s.group = bitElements ? OperandGroup::kBitArrayElement : OperandGroup::kArrayElement;
  s.elementSize = elementSize;
  // Subtracted in the wider signed type, so a first dimension of 0 gives -1 and
  // ResolveConstantIndex then refuses each constant index; the 32-bit lastIndex wraps to
  // 0xFFFFFFFF in that case.
  s.last = static_cast<long long>(firstDimension) - 1;
  s.lastIndex = static_cast<std::uint32_t>(s.last);
  return s;
}

long IndexCountRefusal(int dimensions, int indices) {
  if (dimensions == indices) return 0;
  return dimensions > indices ? TOLV_12603_VIA_INSUFFICIENT_INDICES
                              : TOLV_12602_VIA_TOO_MANY_INDICES;
}

long ILIndexCountRefusal(const EILOperand* operand) {
  if (!operand || !operand->GetIndexCheck()) return 0;
  const auto* innermost = DYNAMIC_DOWNCAST(EILOperand, operand->GetArrayBase());
  if (!innermost || !operand->GetArrayIndex()) return 0;
  // The operand's own index is the first; each array base that is itself indexed adds one. For
  // a[1][2] the walk steps from the operand to a[1], then to a, and ends with 2 indices. The bound
  // on the loop stops it on an overlong chain.
  int indices = 1;
  while (indices <= kMaxOperandNesting) {
    const auto* deeper = DYNAMIC_DOWNCAST(EILOperand, innermost->GetArrayBase());
    if (!deeper || !innermost->GetArrayIndex()) break;
    innermost = deeper;
    ++indices;
  }
  WORD first = 0, second = 0;
  // Only the returned number of dimensions counts here; first and second merely receive the call's
  // other results.
  return IndexCountRefusal(innermost->GetArrayDimensions(first, second), indices);
}

IndexStep ResolveConstantIndex(std::uint8_t indexType, std::uint64_t data, long long last) {
  IndexStep s;
  // A value wider than its index type is read whole (and so refused
  // below), never cut to the type's width.
  const auto whole = static_cast<long long>(data);
  switch (indexType) {
    case IL_INDEX_INT:
      // 0xFFFF reads as -1 and is refused below, while 0x10000 is compared as 65536; cut to 16
      // bits it would become 0 and pass as a valid index.
      s.value = data <= 0xFFFF ? static_cast<std::int16_t>(data) : whole;
      s.width = 2;
      break;
    case IL_INDEX_UINT:
      s.value = data <= 0xFFFF ? static_cast<long long>(data) : whole;
      s.width = 2;
      break;
    case IL_INDEX_DINT:
      // The same at 32 bits: 0xFFFFFFFF is -1, and 0x100000000 keeps its value instead of turning
      // into 0.
      s.value = data <= 0xFFFFFFFFu ? static_cast<std::int32_t>(data) : whole;
      s.width = 4;
      break;
    default:
      s.refusal = TOLV_12600_VIA_INVALID_INDEX_TYPE;
      return s;
  }
  // With last at 9, the values 0 to 9 pass. Data with its top bit set became negative in the cast
  // above and is refused here too.
  if (s.value < 0 || s.value > last) s.refusal = TOLV_ARRAY_REFERENCE_OUT_OF_RANGE;
  return s;
}

CompoundFrame::CompoundFrame(EVesk_Compiler& c, std::uint8_t group, std::uint8_t bit,
                             const SizeReference& size)
    : c_(c),
      bit_(bit),
      errorsBefore_(c.coordinator() ? static_cast<unsigned>(c.coordinator()->errorCount) : 0u) {
  if (size.wanted) {
    BYTE prefix[5] = {static_cast<BYTE>(size.boolOperand ? 0x11 : 0x12)};
    Put32(prefix + 1, size.size);
    c.WriteByteBuffer(prefix, 5, false);
  }
  // Must come before the groups, which read the staging state when they are built. A frame opened
  // inside another finds output redirected already, leaves staging_ empty and writes into the
  // outer buffer.
  if (!c.IsRedirected()) staging_.emplace(&c);
  if (bit_) bitGroup_.emplace(&c, OperandGroup::kBit);
  group_.emplace(&c, group);
}

void CompoundFrame::WriteElementHead(const ElementStep& step) {
  BYTE head[8];
  Put32(head, step.elementSize);
  Put32(head + 4, step.lastIndex);
  c_.WriteByteBuffer(head, 8, false);
}

void CompoundFrame::WriteIndexType(std::uint8_t indexType) { Write8(c_, indexType); }

void CompoundFrame::WriteConstantIndex(const IndexStep& step) {
  // A refused index writes no bytes, so the group is incomplete and the caller has to let Finish
  // know, by failed or by a reported error. An accepted value is never negative, so the cast keeps
  // it.
  if (!step.refusal) c_.writeConstant(static_cast<std::uint64_t>(step.value), step.width, false);
}

void CompoundFrame::WriteMember(const MemberStep& step) {
  BYTE place[5];
  Put32(place, step.offset);
  place[4] = step.bit;
  c_.WriteByteBuffer(place, 5, false);
}

bool CompoundFrame::Finish(std::uint32_t width, bool failed) {
  // The inner group closes first, because the bit byte and the bit group's close value follow its
  // close marker and count in the outer length.
  bool written = group_->Close(width);
  if (bitGroup_) {
    Write8(c_, bit_);
    // Close stands on the left so that it runs even when the inner group failed.
    written = bitGroup_->Close(1) && written;
  }
  // The base of an outer operand: the outer frame's staging tells.
  if (!staging_) return true;
  const bool refused =
      failed || (c_.coordinator() &&
                 static_cast<unsigned>(c_.coordinator()->errorCount) != errorsBefore_);
  // True is returned because false means only that the operand did not fit. Without the Drop, the
  // staging buffer's destructor would flush the refused bytes into the code.
  if (refused) {
    // A refused operand leaves nothing in the code.
    staging_->Drop();
    return true;
  }
  // Flushed before the results are combined, so the buffer is closed even when a group write
  // failed.
  const bool flushed = staging_->Flush();
  return written && flushed;
}

// ---- references to the block's own parameters ------------------------------------

std::uint32_t ElementSelectBytes(BYTE* out, std::uint8_t parameter, std::uint16_t width,
                                 std::uint32_t offset, std::uint8_t mask, int bitNumber) {
  std::uint32_t n = 0;
  const bool bit = bitNumber != 0 && bitNumber != -1;
  if (bit) {
    out[n++] = OperandGroup::kOpen;
    out[n++] = 0;
    out[n++] = OperandGroup::kBit;
  }
  // Where the inner group starts: 0 alone, 3 behind a bit group's head.
  const std::uint32_t inner = n;
  const BYTE head[6] = {OperandGroup::kOpen, 0x0E, OperandGroup::kMember, 0x09, 0x02, parameter};
  for (const BYTE b : head) out[n++] = b;
  n = PutLe(out, n, offset, 4);
  out[n++] = SornNormalizeIfEmptyBitMask(mask);
  // Inside a bit group the select itself is 1 wide, and the caller's width goes after the bit
  // number instead.
  n = PutLe(out, n, bit ? 1u : width, 2);
  out[n++] = 0;
  out[n++] = 0;
  out[n++] = OperandGroup::kClose;
  // The select is 16 bytes, so its length is 14 (0x0E); with the bit group around it the whole is
  // 25 bytes and the outer length 23.
  out[inner + 1] = static_cast<BYTE>(n - inner - 2);
  if (bit) {
    out[n++] = static_cast<BYTE>(bitNumber);
    n = PutLe(out, n, width, 2);
    out[n++] = 0;
    out[n++] = 0;
    out[n++] = OperandGroup::kClose;
    // The length counts what the bit group holds.
    out[1] = static_cast<BYTE>(n - 2);
  }
  return n;
}

long ParameterChainRefusal(EVesk_Compiler& c, const HParamStructRef& chain) {
  EQorParamRefCompiler resolver(&c);
  unsigned char selector = 0xFF, mask = 0;
  std::uint32_t offset = 0;
  return resolver.GetParamOffsetInfo(chain.m_list, selector, offset, mask, nullptr);
}

std::uint32_t ParameterChainBytes(BYTE* out, const ParameterChain& chain, std::uint8_t form,
                                  int bit, std::uint16_t placeWidth, const SizeReference& size) {
  std::uint32_t n = 0;
  if (size.wanted) {
    out[n++] = size.boolOperand ? 0x11 : 0x12;
    n = PutLe(out, n, size.size, 4);
  }
  std::uint32_t offset = chain.offset;
  std::uint8_t mask = chain.mask;
  // The chain's own mask is replaced for a bit, as counting starts from the lowest bit of the byte
  // at chain.offset.
  if (bit >= 0) {
    // A bit counts on from the member's first byte: its byte and mask.
    mask = 1;
    SornAdvanceOffsetAndBitMask(offset, mask, bit, true);
  }
  // A direct reference takes 6 bytes, or 7 in form 08, which adds the mask; the count returned
  // includes the 5 bytes of a size reference.
  if (chain.parameter < 0) {
    out[n++] = form;
    out[n++] = chain.selector;
    n = PutLe(out, n, offset, 4);
    if (form == 0x08) out[n++] = SornNormalizeIfEmptyBitMask(mask);
    return n;
  }
  // A member is as wide as its own type, whatever the place (a structure
  // pin measures it by that); a bit of it one bit.
  const std::uint16_t width =
      bit >= 0 ? std::uint16_t{1}
      : chain.memberWidth > 0 && chain.memberWidth < 0x10000
          ? static_cast<std::uint16_t>(chain.memberWidth)
          : placeWidth;
  // The bit number is 0 because a bit is already expressed by offset, mask and a width of 1, so no
  // bit group is needed. form plays no part on this path. The width field has two bytes, so a
  // memberWidth of 0 or of 0x10000 and more gives way to placeWidth.
  return n + ElementSelectBytes(out + n, static_cast<std::uint8_t>(chain.parameter), width, offset,
                                mask, 0);
}


}  // namespace logic_compiler::vesk
