// logic_compiler (library): EVesk_Compiler's parameter references: the
// decoding of a parameter-segment reference into a parameter of the
// block's table and an element, the byte forms of computed, array, member
// and element-select references, and parameter-structure references.
#include <cstring>

#include "base/ebin_ids.h"
#include "data/blockdoc.h"
#include "data/ladder.h"
#include "data/parms.h"
#include "sorn/instructionset.h"
#include "sorn/sorn_vesk.h"
#include "tolvhelpers/tolvhelpers.h"
#include "vesk/operands/eqor_compilerhelper.h"
#include "vesk/operands/eqor_paramrefcompiler.h"
#include "vesk/operands/eudfb_operandcompiler.h"
#include "vesk/operands/evesk_operandplace_compound.h"
#include "vesk/operands/evesk_operandstaging.h"
#include "vesk/evesk_compiler.h"
#include "vesk/evesk_compiler_internal.h"
#include "vesktypes/evesk_slotvalue.h"
#include "vesktypes/evesk_symbolsizes.h"

using logic_compiler::ebin_ids::IsCoilKind;

using namespace logic_compiler::vesk;
using namespace logic_compiler::ebin_ids::selectors;

namespace {

// Byte forms are built in a buffer of this size; the longest form is 50.
constexpr std::uint32_t kReferenceBuffer = 64;
// The bound is asserted in processOperandPSBParam once the bytes are built and before they are
// written out. A new or longer byte form must raise this figure and still fit in kReferenceBuffer.
constexpr std::uint32_t kLongestReference = 50;

// Looks a member up by index without trusting it: a missing array, an index out of range and an
// entry of another class give null alike. Callers read null as "no such member".
EBlockParmType* Member(EBlockParmArray* members, short index) {
  if (!members || index < 0 || index >= members->GetSize()) return nullptr;
  EBlockParm* p = members->GetAt(index);
  return p && p->IsKindOf(RUNTIME_CLASS(EBlockParmType)) ? static_cast<EBlockParmType*>(p) : nullptr;
}

}  // namespace

// Treats the two tables as one run, inputs first and outputs after them, which is the numbering
// the decoders below hand out. With 3 inputs and 2 outputs, index 4 is the second output and index
// 5 gives null.
const tagVeskPitEntry* EVesk_Compiler::pitEntryOfIndex(short index) const {
  if (index < 0) return nullptr;
  const auto i = static_cast<std::size_t>(index);
  if (i < PitInputs().size()) return &PitInputs()[i];
  if (i - PitInputs().size() < PitOutputs().size()) return &PitOutputs()[i - PitInputs().size()];
  return nullptr;
}

// Builds the description from one of three sources: the block itself for the instance pointer, the
// member array for a refKind of 2 and up, and the input and output tables otherwise. An index that
// matches nothing leaves the description as its defaults, so the caller gets no failure signal.
// The input pointer is set for inputs alone, and a caller can tell an input from an output by it.
EVesk_Compiler::ParameterDescription EVesk_Compiler::describeParameter(unsigned char refKind,
                                                                       short index) {
  ParameterDescription d;
  if (refKind < 2 && index >= 0 && index < static_cast<short>(PitInputs().size()))
    d.input = &PitInputs()[static_cast<std::size_t>(index)];
  // Tested ahead of the member array and the tables, because the decoder gives the instance an
  // index that is no table position. The description then takes the block's own name and a length
  // of 1.
  if (isThisPointer(refKind, index) && IsFunctionBlock()) {
    d.typeName = coordinator() ? coordinator()->blockName : CString();
    d.length = 1;
    d.type = VESK_PARAM_FB;
  } else if (refKind >= 2) {
    if (EBlockParmType* typed = Member(MemberArray(), index)) {
      d.length = static_cast<std::uint16_t>(typed->GetInputLength());
      // The type has to be converted before the name is chosen, since a structure is named by its
      // type GUID and other types by their type name.
      d.type = convertParamTypeToVeskType(typed->GetInputType());
      d.typeName = d.type == VESK_PARAM_STRUCT ? typed->GetInputExtraTypeGUID()
                                               : typed->GetTypeName();
    }
  } else if (const tagVeskPitEntry* e = d.input ? d.input : pitEntryOfIndex(index)) {
    // Keeps the low 16 bits of the table's length, the same width a member's length is cut to
    // above.
    d.length = e->length & 0xFFFF;
    d.type = e->type;
    d.typeName = e->typeName;
    d.passingMode = e->passingMode;
  }
  return d;
}

// Finds the parameter by its position field, where decodePsbRefParam goes by the index field.
// Inputs are searched before outputs and the first match decides. The flag comes out as 0 for an
// input and 1 for an output, the same values decodePsbRefParam uses for kind, so
// decodeParameterReference can return either one through the same argument.
bool EVesk_Compiler::decodePsbRef(std::uint16_t code, short& index, short& element,
                                  unsigned char& size, unsigned char& outputFlag) {
  std::uint8_t reference = 0;
  DURVA_psb_decode_ref(code, reference, element);
  const auto nIn = static_cast<short>(PitInputs().size());
  const auto nOut = static_cast<short>(PitOutputs().size());
  for (short i = 0; i < nIn; ++i) {
    if (PitInputs()[static_cast<std::size_t>(i)].position != reference) continue;
    index = i;
    outputFlag = 0;
    const tagVeskPitEntry& e = PitInputs()[static_cast<std::size_t>(i)];
    return decodePsbRefElemSize(element, size, e.type, e.length);
  }
  for (short i = 0; i < nOut; ++i) {
    const tagVeskPitEntry& e = PitOutputs()[static_cast<std::size_t>(i)];
    if (e.position != reference) continue;
    // The output whose index field is 64 is numbered as the last place of the joined run, wherever
    // it stands in the output table. With 3 inputs and 2 outputs it becomes 4, while another
    // output at place 0 becomes 3. decodePsbRefParam numbers it the same way, and the two must
    // stay in step.
    index = e.index == 64 ? static_cast<short>(nIn + nOut - 1) : static_cast<short>(nIn + i);
    outputFlag = 1;
    return decodePsbRefElemSize(element, size, e.type, e.length);
  }
  // No such parameter.
  return false;
}

bool EVesk_Compiler::decodeParameterReference(HVARINDEX reference, short& index, short& element,
                                              unsigned char& size, unsigned char& kind) {
  if (SornVarIndexIsUDFBRef(reference))
    return decodePsbRefParam(reference, index, element, size, kind, nullptr);
  // The code of the older form sits in bits 8 to 23 of the reference, so 0x00123400 decodes from
  // 0x1234.
  return decodePsbRef(static_cast<std::uint16_t>((reference >> 8) & 0xFFFF), index, element, size,
                      kind);
}

// Returns 0 for a reference that does not name a whole parameter, with first also 0. Bit
// modifiers, extended and indirect references, the instance pointer and a subscripted element are
// turned away before the length is split into dimensions.
int EVesk_Compiler::namedParameterDimensions(HVARINDEX reference, unsigned& first) {
  first = 0;
  short index = 0, element = 0;
  unsigned char size = 0, kind = 0;
  // The order of the tests matters: kind, index and element have no meaning until
  // decodeParameterReference has succeeded, and the tests after it rely on them.
  if (!SornVarIndexIsNamedParameter(reference) || SornVarIndexIsModifier(reference) ||
      SornVarIndexIsExtended(reference) || SornVarIndexIsIndirectReference(reference) ||
      !decodeParameterReference(reference, index, element, size, kind) ||
      (isThisPointer(kind, index) && IsFunctionBlock()) || element != 0)
    return 0;  // (an element named by a subscript, Pa[2], carries its index)
  return ParameterDimensions(describeParameter(kind, index).length, first);
}

// Splits the reference into kind, id and element, then turns the id into the numbering of
// describeParameter: inputs by table place, outputs after the inputs, members by their own id. The
// size is worked out last from the type and length found. The outputs may already have been
// changed when it returns false, so they count only on success.
bool EVesk_Compiler::decodePsbRefParam(std::uint32_t declIndex, short& index, short& element,
                                       unsigned char& size, unsigned char& kind,
                                       bool* addressFlag) {
  short id = 0;
  SornVarIndexGetUDFBRef(declIndex, kind, id, element);
  // Bit 8192 of the id is a flag and not part of the number. It has to be stripped before the
  // comparisons below, or no entry would match: 8197 means id 5 with the address flag set.
  const bool address = (id & 8192) != 0;
  id = static_cast<short>(id & ~8192);
  if (addressFlag) *addressFlag = address;
  const auto nIn = static_cast<short>(PitInputs().size());
  const auto nOut = static_cast<short>(PitOutputs().size());
  int type = -1;
  std::uint32_t count = 0;
  bool found = false;
  if (kind == 0) {
    // Id 65 stands for the instance pointer, which is not looked up in the input table. Its index
    // stays 65 instead of becoming a table place, and its type and count are fixed here.
    if (id == 65) {
      type = 9;
      count = 1;
      index = 65;
      found = true;
    } else {
      for (short i = 0; i < nIn && !found; ++i) {
        const tagVeskPitEntry& e = PitInputs()[static_cast<std::size_t>(i)];
        if (e.index != id) continue;
        index = i;
        type = e.type;
        count = e.length;
        found = true;
      }
    }
  } else if (kind == 1) {
    // Id 64 maps to the last place of the joined run without a search, agreeing with decodePsbRef.
    // Its type and count are set here and not read from the entry.
    if (id == 64) {
      type = 0;
      count = 1;
      index = static_cast<short>(nIn + nOut - 1);
      found = true;
    } else {
      for (short i = 0; i < nOut && !found; ++i) {
        const tagVeskPitEntry& e = PitOutputs()[static_cast<std::size_t>(i)];
        if (e.index != id) continue;
        index = static_cast<short>(nIn + i);
        type = e.type;
        count = e.length;
        found = true;
      }
    }
  } else if (EBlockParmType* m = Member(MemberArray(), id)) {
    // A member keeps its id as index because it is looked up in the member array and not in the
    // input and output tables. The kind must therefore travel with the index: 2 names one thing as
    // an input and another as a member.
    type = convertParamTypeToVeskType(m->GetInputType());
    count = static_cast<std::uint16_t>(m->GetInputLength());
    index = id;
    found = true;
  }
  // When nothing was found the size is not asked for, so the placeholder type of -1 does not reach
  // decodePsbRefElemSize.
  return found && decodePsbRefElemSize(element, size, type, count);
}

// Decodes the operand, builds its bytes in a local buffer and writes them in one go, so a refused
// operand leaves no partial bytes behind. The error flag is raised when the reference cannot be
// decoded; a form that cannot be built returns false and leaves the flag as it was.
bool EVesk_Compiler::processOperandPSBParam(const _OperandProxy* proxy,
                                            EUDFBOperandCompiler* compiler, unsigned char refType,
                                            bool& errorFlag) {
  short index = 0, element = 1;
  unsigned char size = 0, kind = 0;
  const bool decoded =
      proxy->fbReference
          ? decodePsbRefParam(static_cast<std::uint32_t>(proxy->value), index, element, size, kind,
                              nullptr)
          : decodePsbRef(static_cast<std::uint16_t>(proxy->value & 0xFFFF), index, element, size,
                         kind);
  if (!decoded) {
    errorFlag = true;
    return false;
  }
  // For a byte-sized compiler whose bit size is known and not zero, an input is named by the place
  // after its own, so table place 2 is written as 3. The shift comes after decoding because the
  // type and size must still be taken from the entry itself. Outputs and members are not shifted.
  if (compiler && compiler->m_byteSized && compiler->m_bitSize != 0xFFFFFFFFu &&
      compiler->m_bitSize > 0 && kind == 0)
    ++index;
  BYTE buffer[kReferenceBuffer] = {};
  std::uint32_t count = 0;
  // A bit index of 0 means that no bit of the operand was named, and the plain form is built;
  // another value takes the bracketed bit form.
  const bool built =
      proxy->bitIndex == 0
          ? processOperandPSBParamNoModifier(buffer, count, refType, kind, index, element, size,
                                             proxy->size, compiler)
          : processOperandPSBParamWithBitRef(buffer, count, proxy, kind, index, element, size,
                                             proxy->size, compiler);
  if (!built) return false;
  QorCompilerAssert(count <= kLongestReference);
  return WriteByteBuffer(buffer, count, false);
}

// An element size of 255 marks a type whose size the parameter tables do not give. It is replaced
// here by the operand compiler's size, and the operand size is then scaled from elements to bytes:
// 2 elements of 40 bytes become 80. Another element size passes through with both values
// untouched.
bool EVesk_Compiler::AdjustElementAndOperandSizeForStruct(std::uint32_t& elementSize,
                                                          std::uint32_t& operandSize, short element,
                                                          EUDFBOperandCompiler* compiler) {
  if (elementSize != 255) return true;
  if (compiler) {
    if (compiler->IsNonDiscrete()) {
      elementSize = compiler->m_byteSize;
    } else if (compiler->IsDiscrete()) {
      // Fewer than 8 bits make no whole byte and would give a step of 0 between elements, so they
      // are refused. The division drops a remainder: 20 bits count as 2 bytes.
      if (compiler->m_bitSize / 8 == 0) return false;
      elementSize = compiler->m_bitSize / 8;
    }
    if (elementSize >= 0xFFFF) return false;
  }
  // The size is still open. The first element lies at the start and needs no step, so it is
  // accepted with the operand size unscaled; element 2 and up cannot be placed.
  if (elementSize == 255) return element <= 1;
  // Sizes are 16-bit fields of the reference: a product that does not fit
  // is refused, not wrapped.
  const std::uint64_t product = static_cast<std::uint64_t>(operandSize) * elementSize;
  // The limit itself is refused too: 8191 elements of 8 bytes give 65528 and pass, while 1640
  // elements of 40 bytes give 65600 and do not.
  if (product >= 0xFFFF) return false;
  operandSize = static_cast<std::uint32_t>(product);
  return true;
}

bool EVesk_Compiler::processOperandPSBParamNoModifier(BYTE* buffer, std::uint32_t& count,
                                                      unsigned char refType, unsigned char kind,
                                                      short index, short element,
                                                      unsigned char elementSize,
                                                      std::uint32_t operandSize,
                                                      EUDFBOperandCompiler* compiler) {
  // Widened from one byte because the adjustment may put in a structure size above 255, which
  // selects the large array form later on. A count of 0 from either builder means the reference
  // was refused.
  std::uint32_t size = elementSize;
  if (!AdjustElementAndOperandSizeForStruct(size, operandSize, element, compiler)) return false;
  if (kind == 2) {
    count = fillBufferForMemberRef(buffer, refType, index, element, size, compiler);
    return count != 0;
  }
  count = fillBufferForPSBComputedRef(buffer, refType, kind, index, element, size, operandSize,
                                      compiler);
  return count != 0;
}

// Wraps an ordinary reference to the whole operand in a bracket that adds the bit number and the
// operand size. A three-byte inner reference gives 12 bytes in all, with a length byte of 10,
// since the length counts what follows it, the closing byte included. Types of open size (255) are
// refused before the first byte.
bool EVesk_Compiler::processOperandPSBParamWithBitRef(BYTE* buffer, std::uint32_t& count,
                                                      const _OperandProxy* proxy,
                                                      unsigned char kind, short index,
                                                      short element, unsigned char elementSize,
                                                      std::uint32_t,
                                                      EUDFBOperandCompiler* compiler) {
  if (!EQorCompilerHelper::IsTrueBitReference(proxy) || elementSize == 255) return false;
  std::uint32_t n = 0;
  buffer[n++] = OperandGroup::kOpen;
  buffer[n++] = 0;
  buffer[n++] = OperandGroup::kBit;
  const std::uint32_t inner =
      kind == 2 ? fillBufferForMemberRef(buffer + n, 9, index, element, elementSize, compiler)
                : fillBufferForPSBComputedRef(buffer + n, 9, kind, index, element, elementSize,
                                              elementSize, compiler);
  if (inner == 0) return false;
  n += inner;
  // The bit number goes out just as the proxy holds it, whereas processOperandPSBStructure passes
  // bitIndex - 1 to its own builder.
  buffer[n++] = static_cast<BYTE>(proxy->bitIndex);
  n = PutLe(buffer, n, proxy->size, 4);
  buffer[n++] = OperandGroup::kClose;
  // The length is filled in last because the inner reference varies in length.
  buffer[1] = static_cast<BYTE>(n - 2);
  count = n;
  return true;
}

std::uint32_t EVesk_Compiler::fillBufferForPSBComputedRef(BYTE* buffer, unsigned char refType,
                                                          unsigned char kind, short index,
                                                          short element,
                                                          std::uint32_t elementSize,
                                                          std::uint32_t operandSize,
                                                          EUDFBOperandCompiler* compiler) {
  // Elements are counted from 1, and 0 means that none was named. Both 0 and 1 lie at the start of
  // the parameter and share the short form below; element 2 and up need the array form.
  if (element > 1)
    return fillBufferForPSBComputedArrayRef(buffer, refType, index, element, elementSize,
                                            operandSize, compiler);
  // The instance pointer has a fixed byte form that takes neither the reference type nor the
  // index.
  if (isThisPointer(kind, index)) {
    static constexpr BYTE kInstance[12] = {0x09, 0x05, 0, 0, 0, 0, 0x09, 0x09, 0, 0, 0, 0};
    std::memcpy(buffer, kInstance, sizeof kInstance);
    return sizeof kInstance;
  }
  std::uint32_t n = 0;
  buffer[n++] = refType;
  // When the type's size is open or the compiler carries instance data, the compiler writes the
  // head in place of the plain byte 2. It is given the address of n, so what it writes must be
  // counted there before the index byte is placed.
  if (compiler && (elementSize == 255 || compiler->HasInstanceData())) {
    EUDFBCompileComputedReferenceOperand head(buffer + n, 2, static_cast<std::uint8_t>(index), &n,
                                              this);
    compiler->CompileOperand(head);
  } else {
    buffer[n++] = 2;
  }
  buffer[n++] = static_cast<BYTE>(index);
  // A type of open size also needs its instance data, which is built from the place after the
  // parameter's own: a parameter at index 3 is followed by data for 4.
  if (elementSize == 255 && compiler) {
    EUDFBCompileComputedReferenceOperand rest(buffer + n, 2, static_cast<std::uint8_t>(index + 1),
                                              &n, this);
    compiler->CompileParameterInstanceData(rest);
  }
  QorCompilerAssert(n <= 32);
  return n;
}

// Writes a bracketed element reference in one of two forms. Up to 254 bytes the element size fits
// in one byte; for size 2, element 3 and no prefix the result is 15 bytes with a length byte of
// 13. Larger elements take four-byte fields for size and element, 23 bytes in all, and register
// the use of feature 83. An open size of 255 is refused, as there is no step to multiply by.
std::uint32_t EVesk_Compiler::fillBufferForPSBComputedArrayRef(BYTE* buffer, unsigned char refType,
                                                               short index, short element,
                                                               std::uint32_t elementSize,
                                                               std::uint32_t operandSize,
                                                               EUDFBOperandCompiler* compiler) {
  if (elementSize == 255) return 0;
  const bool large = elementSize > 255;
  if (large) {
    CString context = TolvFldMgrHelper::GetTolvBlockContextString(
        7, coordinator() ? coordinator()->blockName.GetString() : "", true);
    usingFeature(83, BlockIndex(), context, BlockType());
  }
  std::uint32_t n = 0;
  if (compiler && compiler->HasInstanceData()) {
    EUDFBCompileComputedReferenceOperand prefix(buffer, 2, static_cast<std::uint8_t>(index), &n,
                                                this);
    prefix.AppendSizeReference(0x12, elementSize, false);
  }
  // The size prefix stands outside the bracket, so the length is measured from this point and not
  // from the start of the buffer.
  const std::uint32_t start = n;
  buffer[n++] = OperandGroup::kOpen;
  buffer[n++] = 0;
  if (large) {
    buffer[n++] = OperandGroup::kArrayElement;
    n = PutLe(buffer, n, elementSize, 4);
    n = PutLe(buffer, n, static_cast<std::uint32_t>(element), 4);
  } else {
    buffer[n++] = OperandGroup::kSmallArrayElement;
    buffer[n++] = static_cast<BYTE>(elementSize);
  }
  buffer[n++] = refType;
  buffer[n++] = 0x02;
  buffer[n++] = static_cast<BYTE>(index);
  if (large) buffer[n++] = 0x06;
  buffer[n++] = 0x04;
  // The small form carries the element as counted from 1, the large form one less, as it has
  // already written the full number above: element 3 goes out here as 3 or as 2.
  n = PutLe(buffer, n, static_cast<std::uint32_t>(large ? element - 1 : element), 2);
  n = PutLe(buffer, n, operandSize, 2);
  buffer[n++] = 0;
  buffer[n++] = 0;
  buffer[n++] = OperandGroup::kClose;
  buffer[start + 1] = static_cast<BYTE>(n - start - 2);
  return n;
}

// Structure members of a plain-layout compiler get a two-part form, a head with an offset and then
// the instance data; other members go through the single-segment form. A return of 0 means no
// reference, which both callers treat as a refusal.
std::uint32_t EVesk_Compiler::fillBufferForMemberRef(BYTE* buffer, unsigned char refType,
                                                     short index, short element,
                                                     std::uint32_t elementSize,
                                                     EUDFBOperandCompiler* compiler) {
  EBlockParmType* member = Member(MemberArray(), index);
  if (!member || member->GetInputType() == HOST_PARAM_NONE) return 0;
  const char* block = coordinator() ? coordinator()->blockName.GetString() : "";
  if (member->GetInputType() == HOST_PARAM_STRUCTURE && compiler && compiler->IsPlainLayout()) {
    std::int32_t bits = -1, bytes = -1;
    if (iSymbolics()) {
      Bstr owner(block), name(member->GetInputParm());
      iSymbolics()->GetMemberOffsets(owner.get(), name.get(), &bits, &bytes);
    }
    std::uint32_t n = 0;
    buffer[n++] = refType;
    EUDFBCompileMemberReferenceOperand head(buffer + n, &n, this);
    compiler->CompileOperand(head);
    // The first of the two offsets is in bits and is written as bytes, so 48 becomes 6. The second
    // is handed on below as it came.
    n = PutLe(buffer, n, static_cast<std::uint32_t>(bits) / 8, 4);
    EUDFBCompileMemberReferenceOperand rest(buffer + n, 9, &n, static_cast<std::uint32_t>(bytes),
                                            this);
    compiler->CompileParameterInstanceData(rest);
    return n;
  }
  if (elementSize == 255 && element > 1) return 0;
  return fillBufferForSingleSegmentMemberRef(buffer, refType, member->GetInputParm(), element,
                                             elementSize, compiler);
}

// Writes reference type, selector and a four-byte offset, plus a mask byte for bit references: 6
// or 7 bytes when the compiler has no instance data. The place is resolved first and moved to the
// wanted element afterwards, so both ways of finding it share the same element step.
std::uint32_t EVesk_Compiler::fillBufferForSingleSegmentMemberRef(BYTE* buffer,
                                                                  unsigned char refType,
                                                                  const char* member,
                                                                  short element,
                                                                  std::uint32_t elementSize,
                                                                  EUDFBOperandCompiler* compiler) {
  const char* block = coordinator() ? coordinator()->blockName.GetString() : "";
  std::int32_t bits = -1, bytes = -1;
  std::uint8_t selector = kSelectorNone, mask = 0;
  std::uint32_t offset = 0xFFFFFFFFu;
  if (iSymbolics()) {
    Bstr owner(block), name(member);
    iSymbolics()->GetMemberOffsets(owner.get(), name.get(), &bits, &bytes);
    // Both offsets must be known before either is used. Otherwise the location lookup in the other
    // branch supplies selector, offset and mask together.
    if (bits != -1 && bytes != -1) {
      if (compiler && compiler->m_byteSized) {
        selector = kSelectorInstanceBytes;
        offset = static_cast<std::uint32_t>(bytes);
      } else if (compiler) {
        selector = kSelectorInstance;
        // The bit offset is split into a byte offset and a mask, because the reference has
        // separate fields for them.
        SplitBitOffset(static_cast<std::uint32_t>(bits), offset, mask);
      }
    } else {
      iSymbolics()->GetParameterLocation(owner.get(), name.get(), &selector, &offset, &mask);
    }
  }
  if (element > 1) {
    // An element size of 0 means elements smaller than a byte, which are stepped through offset
    // and mask together. Otherwise the offset moves by whole elements: from 10, element 3 of size
    // 4 lies at 18.
    if (elementSize == 0)
      SornAdvanceOffsetAndBitMask(offset, mask, element - 1, true);
    else
      offset += static_cast<std::uint32_t>(element - 1) * elementSize;
  }
  std::uint32_t n = 0;
  buffer[n++] = refType;
  if (compiler && compiler->HasInstanceData()) {
    EUDFBCompileMemberReferenceOperand head(buffer + n, selector, &n, offset, this);
    compiler->CompileOperand(head);
  } else {
    buffer[n++] = selector;
  }
  n = PutLe(buffer, n, offset, 4);
  if (refType == VESK_REF_BIT) buffer[n++] = SornNormalizeIfEmptyBitMask(mask);
  return n;
}

std::uint32_t EVesk_Compiler::fillBufferForElementSelect(BYTE* buffer, unsigned char index,
                                                         std::uint16_t width,
                                                         std::uint32_t offset, std::uint8_t mask,
                                                         int bitNumber) {
  return ElementSelectBytes(buffer, index, width, offset, mask, bitNumber);
}

std::uint32_t EVesk_Compiler::getRefSizeRequired(const HOperandDetails* details,
                                                 const char* structure,
                                                 const HParamStructRef* reference) {
  // Zero tells the caller that no explicit size belongs in the reference, which is the answer
  // unless the operand's details ask for one.
  if (!details || details->m_sizeReference != 1) return 0;
  switch (static_cast<int>(details->GetDataType())) {
    case DT_STRUCTURE: {
      // An explicit structure name wins over the type of the reference's first entry; with
      // neither, the size is looked up under an empty name.
      CString name = structure && *structure ? CString(structure)
                     : reference && !reference->m_list.empty()
                         ? GetParameterStructureType(&reference->m_list.front())
                         : CString();
      Bstr wide(name);
      return GetCSDSize(wide.get());
    }
    case DT_ENUMERATION:
      return 2;
    default:
      QorCompilerAssert(false);
      return 0;
  }
}

// Finds the input the chain starts from and returns its table place, one higher when adjust is
// set: place 2 gives 3. The value 255 means none, so 254 is the highest usable result. Id 65 is
// reported here, while an id that is not found is left for the caller to report.
unsigned char EVesk_Compiler::getParameterIndex(const std::vector<_tagPARAM_STRUCT_REF_ENTRY>& list,
                                                bool adjust, int row, int column) {
  if (list.empty()) return 255;
  const _tagPARAM_STRUCT_REF_ENTRY& first = list.front();
  if (first.id == 65) {
    ProcessError(true, nullptr, TOLV_MISSING_OR_INVALID_OPERAND, row, column, -1, BlockType(),
                 nullptr);
    return 255;
  }
  for (std::size_t i = 0; i < PitInputs().size(); ++i) {
    if (PitInputs()[i].index != first.id) continue;
    const std::size_t result = i + (adjust ? 1 : 0);
    QorCompilerAssert(result < 255);
    return result < 255 ? static_cast<unsigned char>(result) : 255;
  }
  return 255;
}

unsigned char EVesk_Compiler::getParameterIndexCheckSegSel(
    const std::vector<_tagPARAM_STRUCT_REF_ENTRY>& list, unsigned char selector, int row,
    int column) {
  bool adjust = false;
  // The index moves up by one when the selector is not the instance one and the first entry's type
  // has no size on record. The size lookup is skipped for the instance selector.
  if (selector != kSelectorInstance && !list.empty()) {
    CString type = GetParameterStructureType(&list.front());
    Bstr wide(type);
    adjust = GetCSDSize(wide.get()) == 0;
  }
  return getParameterIndex(list, adjust, row, column);
}

namespace {

// A diagnostic of a parameter-structure reference, with its text when it
// has one.
void ReportStructureReference(EVesk_Compiler& c, bool isError, long code, const char* text,
                              int row, int column) {
  CString message;
  // The text is formatted into the message when there is one; without it the diagnostic goes out
  // by its code alone.
  if (text) SornFormatError(code, isError ? 0 : 1, message, "s", text);
  c.ProcessError(isError, text ? message.GetString() : nullptr, code, row, column, -1,
                 VESK_BLOCK_LADDER, nullptr);
}

}  // namespace

bool EVesk_Compiler::processOperandPSBStructure(HParamStructRef* reference,
                                                ELadderElementDeclared* element, bool general,
                                                int row, int column, MoxMemoryRangeEnum* areaOut,
                                                int* offsetOut) {
  // The resolver walks the chain once and is then asked for type, width and following elements, so
  // GetParamOffsetInfo has to succeed before the other questions. A failure here returns false;
  // the checks further down return true although no byte was written, so true does not mean that
  // the operand was compiled.
  EQorParamRefCompiler resolver(this);
  unsigned char selector = kSelectorNone, mask = 0;
  std::uint32_t offset = 0xFFFFFFFFu;
  bool direct = true;
  if (const long code = resolver.GetParamOffsetInfo(reference->m_list, selector, offset, mask, &direct)) {
    ReportStructureReference(*this, true, code, nullptr, row, column);
    return false;
  }
  bool refused = false;
  // Despite its name, refused holds the value to return, which may be true or false, when the
  // place does not allow the member.
  if (!direct && !checkIndirectMemberPlace(reference, resolver, element, row, column, refused))
    return refused;
  _OperandProxy proxy{};
  proxy.area = selector == kSelectorInstance ? MOX_SYM_40000000 : MOX_SYM_80000000;
  proxy.indirect = SornVarIndexIsIndirectReference(reference->m_declIndex) ? 1 : 0;
  proxy.value = static_cast<std::int32_t>(offset);
  proxy.fbFlag = element->GetFBFlag();
  // Set to -1 for a bit field, which makes the operand count as a bit without naming one. A bit
  // modifier below overrides it, so this has to come first.
  if (resolver.IsBitField()) proxy.bitIndex = -1;
  // A bit of the member (its range checked with the cell's, checkOperandBit).
  if (SornVarIndexIsModifier(reference->m_declIndex)) {
    // Stored one higher because 0 means no bit: bit 3 is held as 4 and turned back into 3 when the
    // chain bytes are built.
    proxy.bitIndex = static_cast<std::int8_t>(element->GetModifier().bitNumber + 1);
    proxy.kind = PROXY_OP_BOOL;
  }
  const HOperandDetails* details = nullptr;
  bool boxParameter = false, blockCallParameter = false;
  if (!checkOperand(element, &proxy, row, column, details, boxParameter, blockCallParameter,
                    nullptr, nullptr))
    return true;
  const int parameterType = resolver.GetParameterType();
  const CString extra = parameterType == VESK_PARAM_FB || parameterType == VESK_PARAM_STRUCT
                            ? resolver.GetParamExtraInfo()
                            : CString();
  const int following = resolver.GetNumberElementsFollowing();
  // Needs the details that checkOperand filled in, so the two checks cannot change places. A
  // negative count of following elements is passed as 0.
  if (!checkParamSize(element, &proxy, row, column, details,
                      following < 0 ? 0u : static_cast<std::uint32_t>(following), parameterType,
                      extra, true))
    return true;
  // Set once both checks have passed but before the parameter index is looked up, so a caller may
  // find them filled for an operand that is refused below.
  if (areaOut) *areaOut = proxy.area;
  if (offsetOut) *offsetOut = proxy.value;
  // Everything that can refuse the operand comes before its first byte.
  const bool firstIsInput = !reference->m_list.empty() && reference->m_list.front().kind == 0;
  unsigned char parameterIndex = 0;
  if (firstIsInput) {
    parameterIndex = getParameterIndexCheckSegSel(reference->m_list, selector, row, column);
    if (parameterIndex == 255) {
      // Id 65 was already reported by getParameterIndex; a second diagnostic for the same operand
      // is avoided here.
      if (reference->m_list.front().id != 65)
        ReportStructureReference(*this, true, TOLV_INVALID_REFERENCE, nullptr, row, column);
      return true;
    }
  }
  if (!general) {
    QorCompilerAssert(convertToGeneralForm());
    general = true;
  }
  bool maskFollows = true;
  // A bit index of -1 counts as well, so bit fields are treated as bits even though no bit was
  // named.
  const bool isBit = IsBitMemoryArea(proxy.area) || proxy.bitIndex != 0;
  const unsigned char refType = determineRefType(proxy.indirect != 0, isBit, boxParameter,
                                                 blockCallParameter, maskFollows, proxy.area,
                                                 proxy.bitIndex, details);
  m_operands.lastReferenceWasBit = refType == VESK_REF_BIT;
  ParameterChain chain;
  chain.selector = selector;
  chain.offset = offset;
  chain.mask = mask;
  chain.memberWidth = resolver.GetMemberWidth();
  chain.bitMember = resolver.GetParameterType() == VESK_PARAM_BIT;
  // The -1 says that the chain does not start from an input. It cannot be left at 0, which is the
  // valid place of the first input.
  chain.parameter = firstIsInput ? parameterIndex : -1;
  BYTE buffer[kParameterChainBytes] = {};
  const std::uint32_t n = ParameterChainBytes(
      buffer, chain, refType, EQorCompilerHelper::IsTrueBitReference(&proxy) ? proxy.bitIndex - 1 : -1,
      static_cast<std::uint16_t>(proxy.size),
      ParameterChainSize(chain, getRefSizeRequired(details, nullptr, reference) != 0));
  WriteByteBuffer(buffer, n, false);
  return true;
}

// A member reached through an instance that is not addressed directly,
// on an input passed by value or on a coil or data output: refused or
// warned of as the instance access level says. False when the operand is
// refused (reported), with what processOperandPSBStructure returns in
// result.
bool EVesk_Compiler::checkIndirectMemberPlace(HParamStructRef* reference,
                                              EQorParamRefCompiler& resolver,
                                              ELadderElementDeclared* element, int row,
                                              int column, bool& result) {
  auto report = [&](bool isError, long code, const char* text) {
    ReportStructureReference(*this, isError, code, text, row, column);
  };
  const int kind = element->GetKind();
  const int level = InstanceAccessLevel();
  // For a data input, the cell to the right is expected to be the function segment that receives
  // the value. Another kind of cell gives null, and the passing-mode rule is then skipped.
  auto* pin = kind == LADDER_DATA_INPUT
                  ? dynamic_cast<ELadderParamFunctionSegment*>(CellAt(row, column + 1))
                  : nullptr;
  const HOperandDetails* formal = pin ? pin->GetInputOperandDetails() : nullptr;
  if (formal && (formal->m_passingMode == 1 || formal->m_passingMode == 2)) {
    // Level 2 refuses the operand, level 1 warns and lets it through, and other levels say
    // nothing.
    if (level == 2) {
      report(true, TOLV_PUBLIC_MEMBER_ON_BYVAL_INPUT, nullptr);
      result = true;
      return false;
    }
    if (level == 1) report(false, TOLV_12571_WRN_PUB_MBR_ON_BYVAL_INPUT, nullptr);
  } else if (IsCoilKind(kind) || kind == LADDER_DATA_OUTPUT) {
    const WrittenChainRule rule = writtenChainRule(reference, resolver);
    // A warning is reported here and the operand goes on; a rule without a code is silent.
    if (rule.code)
      report(rule.error, rule.code, rule.text.IsEmpty() ? nullptr : rule.text.GetString());
    if (rule.error) {
      // The symbol's chain stops the operand; the level's refusal drops it.
      result = rule.code != TOLV_12564_ERR_SYM_MAY_NOT_OUTPUT;
      return false;
    }
  }
  return true;
}

// Decides what applies to writing through the chain without reporting it, so the caller chooses
// what to do. A rule with no code means there is no objection.
EVesk_Compiler::WrittenChainRule EVesk_Compiler::writtenChainRule(HParamStructRef* reference,
                                                                  EQorParamRefCompiler& resolver) {
  WrittenChainRule rule;
  // Checked ahead of the access level, so a root passed this way is an error even where the level
  // would merely warn or stay silent. The full name is added when a reference was given.
  if (resolver.GetRootPassBy() == 3) {
    rule.code = TOLV_12564_ERR_SYM_MAY_NOT_OUTPUT;
    rule.error = true;
    if (reference) resolver.GetFullParamName(reference->m_list, rule.text);
    return rule;
  }
  const int level = InstanceAccessLevel();
  if (level == 2) {
    rule.code = TOLV_UDFB_INSTANCE_ON_OUTPUT;
    rule.error = true;
  } else if (level == 1) {
    rule.code = TOLV_12562_WRN_FB_INSTANCE_ON_OUTPUT;
  }
  return rule;
}
