// ebin2_compiler.cpp - EBin2_Compiler: the generation-2 (KVTC2) encoding of
// instruction proxies, extension records and hint records.
// Layer: library (logic_compiler), internal.
#include <string>

#include "base/ebin_addresstables.h"
#include "base/ebin_ids.h"
#include "base/ebin_lowword.h"
#include "base/ebin_operandcontract.h"
#include "codegen/ebin_compiler.h"
#include "codegen/ebin_compiler_faults.h"
#include "lumo/gfile.h"
#include "sorn/sorn.h"

namespace {

using namespace logic_compiler::encoder_faults;
using logic_compiler::lowword::Low16;

// Instruction ids with an encoding of their own in this generation.
using logic_compiler::ebin_ids::kIdComment;
using logic_compiler::ebin_ids::kIdLabel;
using logic_compiler::ebin_ids::kIdJump;
using logic_compiler::ebin_ids::kIdMcr;
using logic_compiler::ebin_ids::kIdMcrN;
using logic_compiler::ebin_ids::kIdEndMcrN;
using logic_compiler::ebin_ids::kIdJumpN;
using logic_compiler::ebin_ids::kIdLabelN;
// A code with a bit set in the top byte needs four bytes, and this encoding writes three at most,
// so CompileInstructionProxy refuses it before anything is put.
constexpr std::uint32_t kKvtc3CodeBits = 0xFF000000;
constexpr std::uint32_t kMaxThreeByteCode = 0xFFFFFF;
// Generation-2 bit addresses are 12-bit, word addresses 16-bit.
constexpr std::uint32_t kKvtc2BitAddressLimit = 0x1000;
// The first address that two bytes can no longer hold. The test is a >= limit, so 0xFFFF still
// passes.
constexpr std::uint32_t kKvtc2WordAddressLimit = 0x10000;
using logic_compiler::address::kMaxReference;
using namespace logic_compiler::blockfile::gen2;
// The code of id 333 whose displacement the decoder follows to the label.
constexpr std::uint32_t kJumpThroughLabelPosition = 0x70;

constexpr char kWrongDatabaseText[] = " Wrong Database in use - KVTC3 being used - Need KVTC2";

// Reads op without a null test, so every caller here checks the pointer first.
bool IsConstant(const _OperandProxy* op) { return op->area == MOX_CONST; }

// Gives -1 for a count outside 0 to kMaxProxyOperands, so that a caller can refuse the proxy
// before it walks the operands.
int CountOf(const _InstructionProxy* p) {
  return p->operandCount >= 0 && p->operandCount <= kMaxProxyOperands ? p->operandCount : -1;
}

}  // namespace

EBin2_Compiler::EBin2_Compiler(EBin_Compile_Helper* helper) : EBin_Compiler(helper) {}

EBin2_Compiler::~EBin2_Compiler() = default;

// Picks the encoder by the bits of the instruction's code. The local code only decides the route:
// the encoders below read proxy->binaryCode again, so both must hold the same number.
int EBin2_Compiler::CompileInstructionProxy(_InstructionProxy* proxy) {
  if (!proxy) return InternalError(kNoProxy);
  if (!proxy->definition) return InternalError(kNoDefinition);
  if (!m_pHelper) return InternalError(kNoHelper);
  const std::uint32_t code = m_pHelper->GetInstrBinaryDword(proxy);
  if (code == EBin_Compile_Helper::kNoBinaryCode) return InternalError(kNoBinaryCode);
  if (code & kKvtc3CodeBits) {
    if (m_pReporter) m_pReporter->ReportError(kWrongDatabaseText);
    return InternalError(kOtherGenerationCode);
  }
  // Done before the encoder is chosen, so an instruction whose function group is refused has put
  // no byte yet.
  if (!m_pHelper->SetFunctionGroupUsedForThisInstruction(proxy))
    return InternalError(kNoFunctionGroup);
  int ok;
  // The function mask is tested first, so a code with bits in both masks is written as a
  // three-byte function. A code with bits in neither is a simple instruction.
  if (code & m_dwKvtc2FunctionMask)
    ok = CompileThreeByteFunction(proxy);
  else if ((code & m_dwTwoByteCodeMask) == 0)
    ok = CompileSimpleInstruction(proxy);
  else
    ok = CompileTwoByteOpcodeInstruction(proxy);
  // An encoder that failed has usually raised its own, more exact fault already; this one follows
  // it and marks the instruction as a whole.
  return ok ? 1 : InternalError(kInstructionNotEncoded);
}

// Jumps, labels and comments take a constant as their first operand and are written here. Every
// other id that is not refused goes on to CompileCodeByteInstruction.
int EBin2_Compiler::CompileSimpleInstruction(_InstructionProxy* proxy) {
  if (!proxy) return InternalError(kNoProxy);
  const int id = proxy->id;
  const std::uint32_t code = proxy->binaryCode;
  // These two ids have a form only in CompileTwoByteOpcodeInstruction. They arrive here when their
  // code lacks the two-byte bits, and then nothing can be written for them.
  if (id == kIdMcrN || id == kIdEndMcrN) return InternalError(kNoEncodingForId);
  if (id == kIdJump || id == kIdJumpN || id == kIdLabel || id == kIdLabelN ||
      id == kIdComment) {
    _OperandProxy* op = proxy->operands[0];
    if (!op) return InternalError(kNoOperand);
    if (!IsConstant(op)) return InternalError(kNotAConstant);
    // The record has two bytes for the number, so only the low 16 bits are kept. A label from 0 to
    // kMaxLabel passes unchanged.
    const auto number = static_cast<std::uint16_t>(op->value & 0xFFFF);
    std::uint32_t position = 0;
    switch (id) {
      case kIdJump:
      case kIdJumpN:
        // The fix-up writes the label's position into the jump; only the
        // 0x70 form is read back through it (0x71 holds its label number
        // itself), so id 333 under any other code would not come back.
        if (id == kIdJumpN && (code & 0xFF) != kJumpThroughLabelPosition)
          return InternalError(kJumpNotThroughLabel);
        if (!m_pHelper->AddJumpOrMcr()) return InternalError(kJumpNotCounted);
        // The position is read before the first byte of the jump is put, so the table holds the
        // place of the code byte. Read any later, it would send the fix-up past the displacement
        // it has to fill.
        if (!m_pWriter || !m_pWriter->GetFilePosition(position) ||
            !m_pHelper->SaveJumpPositionInPdt(number, position))
          return InternalError(kJumpNotKept);
        // The displacement stays 0 until the fix-up at header finalisation.
        if (!PutByte(code & 0xFF) || !PutWordLE(0)) return InternalError(kWriteFailed);
        // A jump's label record is counted by the extension record itself.
        if (id == kIdJump && !EmitShortExtensionRecord(kExtJumpLabel, number))
          return InternalError(kWriteFailed);
        // One code byte and two displacement bytes. With the extension record's own 3, id kIdJump
        // adds 6 bytes to the logic size and id kIdJumpN adds 3.
        m_pHelper->AddThisNumberOfBytesToLogicFileSize(3);
        return 1;
      case kIdLabel:
      case kIdLabelN:
        // Saved before the record is put, so the label's position is where its extension record
        // begins.
        if (!m_pWriter || !m_pWriter->GetFilePosition(position) ||
            !m_pHelper->SaveLabelPositionInPdt(number, position))
          return InternalError(kLabelNotKept);
        // A label here is the extension record alone, with no code byte. The record counts its own
        // 3 bytes, so no size is added in this case.
        if (!EmitShortExtensionRecord(id == kIdLabel ? kExtLabel : kExtLabel344, number))
          return InternalError(kWriteFailed);
        return 1;
      default:  // comment
        // The number is written but no position is kept, since the fix-up of jumps has no use for
        // a comment.
        if (!PutByte(code & 0xFF) || !PutWordLE(number)) return InternalError(kWriteFailed);
        m_pHelper->AddThisNumberOfBytesToLogicFileSize(3);
        return 1;
    }
  }
  return CompileCodeByteInstruction(proxy);
}

// Serves three ids, each with a constant first operand. The operand is tested before the id, so an
// id without a form here still reports a missing or non-constant operand first.
int EBin2_Compiler::CompileTwoByteOpcodeInstruction(_InstructionProxy* proxy) {
  if (!proxy) return InternalError(kNoProxy);
  if (!proxy->definition) return InternalError(kNoDefinition);
  _OperandProxy* op = proxy->operands[0];
  if (!op) return InternalError(kNoOperand);
  if (!IsConstant(op)) return InternalError(kNotAConstant);
  switch (proxy->id) {
    case kIdMcrN:
      return CompileKvtc2Mcr(proxy);
    case kIdEndMcrN:
      return CompileKvtc2EndMcr(proxy);
    case kIdLabelN:
      return CompileKvtc2Label(proxy);
    default:
      return InternalError(kNoEncodingForId);
  }
}

int EBin2_Compiler::CompileKvtc2Mcr(_InstructionProxy* proxy) {
  return WriteTwoByteCodeWithConstant(proxy);
}

int EBin2_Compiler::CompileKvtc2EndMcr(_InstructionProxy* proxy) {
  return WriteTwoByteCodeWithConstant(proxy);
}

int EBin2_Compiler::CompileKvtc2Label(_InstructionProxy* proxy) {
  _OperandProxy* op = proxy ? proxy->operands[0] : nullptr;
  if (!op) return InternalError(kNoOperand);
  std::uint32_t position = 0;
  // The position must be taken before WriteTwoByteCodeWithConstant moves the writer on, so that it
  // names the first code byte of the label.
  if (!m_pWriter || !m_pWriter->GetFilePosition(position) ||
      !m_pHelper->SaveLabelPositionInPdt(static_cast<std::uint16_t>(op->value & 0xFFFF), position))
    return InternalError(kLabelNotKept);
  return WriteTwoByteCodeWithConstant(proxy);
}

int EBin2_Compiler::WriteTwoByteCodeWithConstant(_InstructionProxy* proxy) {
  _OperandProxy* op = proxy ? proxy->operands[0] : nullptr;
  if (!op) return InternalError(kNoOperand);
  if (!IsConstant(op)) return InternalError(kNotAConstant);
  // The two words have opposite byte orders: the code goes high byte first, the constant low byte
  // first. A constant of 300 (0x012C) is written as 2C 01.
  if (!PutWordBE(proxy->binaryCode & 0xFFFF) || !PutWordLE(op->value & 0xFFFF))
    return InternalError(kWriteFailed);
  m_pHelper->AddThisNumberOfBytesToLogicFileSize(4);
  return 1;
}

// Writes a bit instruction in two bytes by placing the top four bits of the 12-bit address in the
// code byte. With code 0x40 and address 0x123 the bytes are 41 23.
int EBin2_Compiler::CompileBitOperandInstruction(std::uint32_t code, _OperandProxy* operand) {
  std::uint32_t a = 0;
  if (!operand) return InternalError(kNoOperand);
  if (!m_pHelper->ComputeBitOffsetForPlc(operand, a, 1)) return InternalError(kAddressNotEncoded);
  // Must come before the put: the mask below keeps four bits only, so address 0x1005 would
  // otherwise be written as 0x005 and name another bit.
  if (a >= kKvtc2BitAddressLimit) return InternalError(kAddressTooWide);
  if (!PutByte((code & 0xFF) + ((a >> 8) & 0x0F)) || !PutByte(a & 0xFF))
    return InternalError(kWriteFailed);
  m_pHelper->AddThisNumberOfBytesToLogicFileSize(2);
  return 1;
}

// Writes the lead byte kExtensionBase + number and the value low byte first, then adds the 3 bytes
// to the logic size. A caller must not count them again.
int EBin2_Compiler::EmitShortExtensionRecord(std::uint8_t number, std::uint16_t value) {
  if (number >= kExtensionLimit) return InternalError(kNoExtensionRecord);
  if (!m_pHelper) return InternalError(kNoHelper);
  if (!PutByte(kExtensionBase + number) || !PutWordLE(value)) return InternalError(kWriteFailed);
  m_pHelper->AddThisNumberOfBytesToLogicFileSize(3);
  return 1;
}

int EBin2_Compiler::CompileThreeByteFunction(_InstructionProxy* proxy) {
  if (!proxy) return InternalError(kNoProxy);
  const std::uint32_t code = proxy->binaryCode;
  const int count = CountOf(proxy);
  if (code == EBin_Compile_Helper::kNoBinaryCode || code > kMaxThreeByteCode)
    return InternalError(kNoBinaryCode);
  // The count is refused before the code bytes go out, so a proxy with a bad count leaves nothing
  // behind.
  if (count < 0) return InternalError(kWrongOperands);
  // The code goes out most significant byte first, unlike the addresses of the operands after it,
  // which are low byte first.
  if (!PutByte(code >> 16) || !PutByte(code >> 8) || !PutByte(code))
    return InternalError(kWriteFailed);
  if (proxy->id == kIdMcr && !m_pHelper->AddJumpOrMcr()) return InternalError(kJumpNotCounted);
  // The 3 stands for the code bytes just put. The word and one-byte constant encoders refuse a
  // byte count of 0, because an operand cannot stand without a code before it.
  return CompileFunctionOperands<EBin2_Compiler>(proxy, 3);
}

// Chooses the operand's form by its kind, which is read at once, so operand must not be null. An
// encoder raises byteCount only after its bytes are put: by 1 for a one-byte constant, by 3 for
// the other forms.
int EBin2_Compiler::CompileFunctionOperand(_OperandProxy* operand, std::uint32_t& byteCount) {
  switch (operand->kind) {
    case PROXY_OP_BOOL:
      return CompileFunctionBitOperand(operand, byteCount);
    case PROXY_OP_BIN_CONST_2BYTE:
      return 0;  // a generation-3 form
    case PROXY_OP_BIN_CONST_1BYTE:
      return CompileOneByteConstantOperand(operand, byteCount);
    case PROXY_OP_WORD_AREA_BITS:
      return CompileWordAreaBitsOperand(operand, byteCount);
    // Any kind not listed above is written as a word operand, constants included.
    default:
      return CompileKvtc2WordOperand(operand, byteCount);
  }
}

int EBin2_Compiler::CompileFunctionBitOperand(_OperandProxy* operand, std::uint32_t& byteCount) {
  if (!operand) return InternalError(kNoOperand);
  if (IsConstant(operand) || !EBin_Compile_Helper::IsThisMemoryAreaBitAddressable(operand->area))
    return InternalError(kWrongOperands);
  // The byte that holds the first bit; the whole bit string is tracked.
  std::uint32_t a = 0;
  const int r = Low16(operand);
  // The last bit decides whether the range checks run. A 16-bit string at reference 9 ends at 24
  // and is checked; a single bit ends at its own reference and skips them.
  const std::int64_t end = logic_compiler::ReachOf(*operand).last;
  const auto last = static_cast<std::uint32_t>(end & 0xFFFF);
  // The whole string must lie in the area (an area end refuses it, naming
  // the area's size).
  if (end > r) {
    // A last bit past the references an operand carries is the user's:
    // refused with the range it covers.
    if (end > kMaxReference) {
      // The operand is noted even when there is no reporter; only the message text depends on one.
      m_pHelper->NoteRefusedOperand(*operand);
      if (m_pReporter) {
        const std::string first = logic_compiler::ReferenceText(operand->area, r);
        const std::string why = "it covers " + first + " to " +
                                logic_compiler::ReferenceText(operand->area, end) +
                                ", and the code names references 1 to " +
                                std::to_string(kMaxReference) + " only";
        CString text;
        SornFormatError(logic_compiler::ebin_ids::kErrOperandOutOfRange, 0, text, "ss",
                        first.c_str(), why.c_str());
        m_pReporter->ReportError(logic_compiler::ebin_ids::kErrOperandOutOfRange, text.GetString());
      }
      return InternalError(kOperandRefused);
    }
    // The string as written: refused, naming it and its last bit, when it
    // runs past its area's end.
    std::uint32_t ignored = 0;
    // Called for its refusal alone. The offset it gives is dropped, and the address written comes
    // from ComputeWordOffsetForPlc below.
    if (!m_pHelper->ComputeBitOffsetFunctionForPlc(operand, ignored, 0))
      return InternalError(kAddressNotEncoded);
  }
  if (!m_pHelper->ComputeWordOffsetForPlc(operand, a, 0) ||
      !m_pHelper->SetHighestReferenceUsed(operand->area, last))
    return InternalError(kAddressNotEncoded);
  if (a >= kKvtc2WordAddressLimit) return InternalError(kAddressTooWide);
  // Bit position within the byte in the upper nibble, 2 in the lower one.
  const std::uint32_t bit = static_cast<std::uint32_t>((r - 1) % 8);
  // References count from 1, so reference 13 is bit (13 - 1) % 8 = 4 of its byte, and the first
  // byte written is 4 * 16 + 2 = 0x42.
  if (!PutByte(bit * 16 + 2) || !PutWordLE(a)) return InternalError(kWriteFailed);
  byteCount += 3;
  return 1;
}

int EBin2_Compiler::CompileKvtc2WordOperand(_OperandProxy* operand, std::uint32_t& byteCount) {
  std::uint32_t a = 0;
  if (!operand) return InternalError(kNoOperand);
  if (!m_pHelper->ComputeWordOffsetForPlc(operand, a, 1)) return InternalError(kAddressNotEncoded);
  // A constant is exempt because the first byte of the operand carries its bits 16 to 23. A memory
  // address must fit the two bytes after it, which leaves that first byte 0.
  if (!IsConstant(operand) && a >= kKvtc2WordAddressLimit) return InternalError(kAddressTooWide);
  if (byteCount == 0) return InternalError(kNoCodeBeforeOperand);
  // The high byte comes first, then the low word in low-byte-first order: 0x012345 is written as
  // 01 45 23.
  if (!PutByte((a >> 16) & 0xFF) || !PutWordLE(a)) return InternalError(kWriteFailed);
  byteCount += 3;
  return 1;
}

int EBin2_Compiler::CompileOneByteConstantOperand(_OperandProxy* operand,
                                                  std::uint32_t& byteCount) {
  if (!operand) return InternalError(kNoOperand);
  if (operand->kind != PROXY_OP_BIN_CONST_1BYTE) return InternalError(kWrongOperands);
  if (!IsConstant(operand)) return InternalError(kNotAConstant);
  // The cast turns a negative value into a very large one, so this single test refuses -1 as well
  // as 256.
  if (static_cast<std::uint32_t>(operand->value) > 255) return InternalError(kConstantTooWide);
  if (byteCount == 0) return InternalError(kNoCodeBeforeOperand);
  if (!PutByte(operand->value)) return InternalError(kWriteFailed);
  byteCount += 1;
  return 1;
}

int EBin2_Compiler::CompileWordAreaBitsOperand(_OperandProxy* operand, std::uint32_t& byteCount) {
  std::uint32_t a = 0;
  if (!operand) return InternalError(kNoOperand);
  if (!m_pHelper->ComputeWordOffsetForPlc(operand, a, 1)) return InternalError(kAddressNotEncoded);
  // The first byte tells a constant (0x01) from memory (0x02). The memory value equals what
  // CompileFunctionBitOperand writes for the first bit of a byte.
  if (!PutByte(IsConstant(operand) ? 0x01 : 0x02) || !PutWordLE(a))
    return InternalError(kWriteFailed);
  byteCount += 3;
  return 1;
}

// Hint records ---------------------------------------------------------------

int EBin2_Compiler::EmitHintWithWordValue(std::uint8_t code, std::uint16_t value, int enable) {
  // The word form is the base class's, unchanged; only the operand form below has a layout of its
  // own here.
  return EBin_Compiler::EmitHintWithWordValue(code, value, enable);
}

int EBin2_Compiler::EmitHintRecord(std::uint8_t code, _OperandProxy* operand, int enable) {
  // A disabled hint counts as success and is settled before the other tests, so the helper, writer
  // and operand may then be null.
  if (!enable) return 1;
  if (!m_pHelper) return InternalError(kNoHelper);
  if (!m_pWriter) return InternalError(kNoWriter);
  std::uint32_t a = 0;
  if (!operand) return InternalError(kNoOperand);
  if (!m_pHelper->ComputeWordOffsetForPlc(operand, a, 0)) return InternalError(kAddressNotEncoded);
  // Two groups of three bytes, each opened by kHintLead, hold the code and a 24-bit address, high
  // byte first. For address 0x000123 they are lead, code, 00 and lead, 01, 23.
  if (!PutByte(kHintLead) || !PutByte(code) || !PutByte((a >> 16) & 0xFF) || !PutByte(kHintLead) ||
      !PutByte((a >> 8) & 0xFF) || !PutByte(a & 0xFF))
    return InternalError(kWriteFailed);
  m_pHelper->AddThisNumberOfBytesToLogicFileSize(6);
  return 1;
}
