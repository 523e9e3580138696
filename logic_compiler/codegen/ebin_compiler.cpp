// ebin_compiler.cpp - EBin_Compiler: construction, attachment and the
// generation-3 (KVTC3) encoding of instruction proxies and hint records.
// Layer: library (logic_compiler), internal.
#include "codegen/ebin_compiler.h"

#include <new>

#include "base/ebin_ids.h"
#include "codegen/ebin_compiler_faults.h"
#include "lumo/gfile.h"

namespace {

// Turns instruction proxies into generation-3 binary code and appends it to a block's logic file.
// AttachOutputFile comes first, since it creates the writer behind the Put functions.
// CompileInstructionProxy gets the code from the helper and picks an encoder by the bits set in
// it. The encoder checks the operands, has the helper turn them into addresses, writes the bytes
// and adds their number to the helper's logic-file size, which FinalizeBlockHeader reads later.
// Success is 1 and failure 0, handed up through the callers. Hint records use the same writer and
// size count without passing through CompileInstructionProxy.
constexpr const char* kUnit = logic_compiler::kUnitCompiler;
using namespace logic_compiler::encoder_faults;

// Instruction ids with an encoding of their own.
using logic_compiler::ebin_ids::kIdLabel;
using logic_compiler::ebin_ids::kIdJump;
using logic_compiler::ebin_ids::kIdMcr;
using logic_compiler::ebin_ids::kIdEndMcr;
// Proxy rules of the two timer and counter forms.
using logic_compiler::ebin_ids::kRuleTimerCounter;
using logic_compiler::ebin_ids::kRuleTypedTimerCounter;
// The value of GetInstrTimerType for an instruction without a timer type;
// CompileFunctionInstruction sends such an instruction to the standard form.
constexpr std::uint16_t kNoTimerType = 0xFFFF;
// A code with one of bits 16-23 set and the generation-3 function bit clear belongs to generation
// 2, whose function bit 0x00800000 lies in this range.
constexpr std::uint32_t kKvtc2CodeBits = 0x00FF0000;
// Generation-3 bit and non-constant word addresses are 20-bit numbers.
constexpr std::uint32_t kKvtc3AddressLimit = 0x100000;
// A BOOL operand of a function at a bit the decoder cannot read back.
using logic_compiler::ebin_ids::kErrFunctionBitOutOfReach;

constexpr char kWrongDatabaseText[] = " Wrong Database in use - KVTC2 being used - Need KVTC3";

// Goes by the operand's area, not its kind; CompileTwoByteConstantOperand has to test both.
bool IsConstant(const _OperandProxy* op) { return op->area == MOX_CONST; }

// Operand count of a proxy, or -1 when it is outside 0..16.
int CountOf(const _InstructionProxy* p) {
  // The -1 equals no count an encoder asks for, so their plain comparisons also turn away a proxy
  // whose count is out of range.
  return p->operandCount >= 0 && p->operandCount <= kMaxProxyOperands ? p->operandCount : -1;
}

}  // namespace

// A null helper is reported but the object still comes into being, so AttachOutputFile and
// CompileInstructionProxy test the pointer again. The encoders below them mostly use it untested
// and rely on that.
EBin_Compiler::EBin_Compiler(EBin_Compile_Helper* helper) : m_pHelper(helper) {
  if (!m_pHelper) InternalError(kNoHelper);
}

// The writer goes before the reporter (members are freed in reverse order).
EBin_Compiler::~EBin_Compiler() = default;

// The reporter can still be null here, for instance when the constructor reports a missing helper
// before any file is attached. Each level of a failed encoding adds its own reason: a failed
// operand write gives kWriteFailed, then kOperandNotEncoded, then kInstructionNotEncoded.
int EBin_Compiler::InternalError(logic_compiler::Fault why, int line) {
  return logic_compiler::InternalError(m_pReporter.get(), 0, why, kUnit, line);
}

// Like the other Put functions, it fails when no writer is attached and keeps just the low bits
// that fit, so callers may pass an unmasked value.
bool EBin_Compiler::PutByte(std::uint32_t v) {
  return m_pWriter && m_pWriter->WriteOneByte(static_cast<std::uint8_t>(v)) != 0;
}
bool EBin_Compiler::PutWordBE(std::uint32_t v) {
  return m_pWriter && m_pWriter->WriteTwoByteWordNormal(static_cast<std::uint16_t>(v)) != 0;
}
bool EBin_Compiler::PutWordLE(std::uint32_t v) {
  return m_pWriter && m_pWriter->WriteTwoByteWordByteSwapped(static_cast<std::uint16_t>(v)) != 0;
}
// Bits 16 and up of the word are dropped, so the caller has to put them into the leading byte.
// With byte 0x01 and word 0x12345 the file gets 01 45 23.
bool EBin_Compiler::PutByteAndWordLE(std::uint32_t byte, std::uint32_t word) {
  const BYTE b[3] = {static_cast<BYTE>(byte), static_cast<BYTE>(word), static_cast<BYTE>(word >> 8)};
  return m_pWriter && m_pWriter->WriteByteBuffer(b, 3) != 0;
}
bool EBin_Compiler::PutDwordBE(std::uint32_t v) {
  return m_pWriter && m_pWriter->WriteFourByteDwordNormal(v) != 0;
}

// The CPU type is not used here; WriteBlockHeader takes its own. May be called again for the next
// block: the reporter is kept and the writer is replaced.
int EBin_Compiler::AttachOutputFile(CFile* file, std::uint32_t /*plcType*/) {
  m_pOutputFile = file;
  if (!m_pOutputFile) return InternalError(kNoLogicFile);
  if (!m_pHelper) return InternalError(kNoHelper);
  if (!m_pHelper->HelperIsInitialized(1)) return InternalError(kHelperNotInitialised);
  try {
    if (!m_pReporter) m_pReporter = std::make_unique<EBin_ErrorReporter>();
    // Dropping the old writer first means that a failed allocation leaves no writer bound to the
    // previous file; the Put functions then fail instead of writing there.
    m_pWriter.reset();
    m_pWriter = std::make_unique<GFileReaderWriter>(m_pOutputFile);
  } catch (const std::bad_alloc&) {
    logic_compiler::ReportOutOfMemory(m_pReporter.get());
    // With the reporter gone as well, the next attach starts from nothing and creates both again.
    m_pReporter.reset();
    return 0;
  }
  return m_pWriter && m_pReporter ? 1 : 0;
}

// Fetches the code, notes the instruction's function group with the helper, then dispatches on the
// code's bits. The group is needed later, when FinalizeBlockHeader writes the groups used into the
// header.
int EBin_Compiler::CompileInstructionProxy(_InstructionProxy* proxy) {
  if (!proxy) return InternalError(kNoProxy);
  if (!proxy->definition) return InternalError(kNoDefinition);
  if (!m_pHelper) return InternalError(kNoHelper);
  const std::uint32_t code = m_pHelper->GetInstrBinaryDword(proxy);
  if (code == EBin_Compile_Helper::kNoBinaryCode) return InternalError(kNoBinaryCode);
  if (!m_pHelper->SetFunctionGroupUsedForThisInstruction(proxy))
    return InternalError(kNoFunctionGroup);
  int ok;
  // This test has to come before the generation-2 test: a function code may also use bits 16-23. A
  // code of 0x80120000, for example, would otherwise be refused as belonging to the wrong
  // database.
  if (code & m_dwKvtc3FunctionMask) {
    ok = CompileFunctionInstruction(proxy);
  } else if (code & kKvtc2CodeBits) {
    if (m_pReporter) m_pReporter->ReportError(kWrongDatabaseText);
    // The reporter has already been given the readable message; this adds the internal reason and
    // the 0 that stops the instruction.
    return InternalError(kOtherGenerationCode);
  } else if ((code & m_dwTwoByteCodeMask) == 0) {
    ok = CompileSimpleInstruction(proxy);
  } else {
    ok = CompileTwoByteOpcodeInstruction(proxy);
  }
  return ok ? 1 : InternalError(kInstructionNotEncoded);
}

// Jumps and MCR instructions also have a one-byte code but carry a constant, so they are picked
// out by id before the general form, which would reject that operand.
int EBin_Compiler::CompileSimpleInstruction(_InstructionProxy* proxy) {
  if (!proxy) return InternalError(kNoProxy);
  if (proxy->id == kIdJump) return CompileJump(proxy);
  if (proxy->id == kIdMcr || proxy->id == kIdEndMcr) return CompileMcr(proxy);
  return CompileCodeByteInstruction(proxy);
}

// The code byte decides the form: up to 15 it stands alone and takes no operand, above that it
// needs exactly one BOOL operand. The bit form is a virtual call, so a generation-2 encoder gets
// its own version.
int EBin_Compiler::CompileCodeByteInstruction(_InstructionProxy* proxy) {
  const std::uint32_t code = proxy->binaryCode;
  const std::uint32_t b = code & 0xFF;
  const int count = CountOf(proxy);
  if (b > kMaxOneByteCode) {
    _OperandProxy* op = proxy->operands[0];
    if (count != 1 || !op || op->kind != PROXY_OP_BOOL) return InternalError(kWrongOperands);
    return CompileBitOperandInstruction(code, op) ? 1 : InternalError(kOperandNotEncoded);
  }
  if (count != 0) return InternalError(kWrongOperands);
  if (!PutByte(b)) return InternalError(kWriteFailed);
  m_pHelper->AddThisNumberOfBytesToLogicFileSize(1);
  return 1;
}

// Writes three bytes, with address bits 16-19 added into the low nibble of the code byte. Code
// 0x90 with address 0x12345 gives 91 45 23. The code's own low nibble must be 0, or the sum would
// change the code.
int EBin_Compiler::CompileBitOperandInstruction(std::uint32_t code, _OperandProxy* operand) {
  std::uint32_t a = 0;
  if (!operand) return InternalError(kNoOperand);
  if (!m_pHelper->ComputeBitOffsetForPlc(operand, a, 1)) return InternalError(kAddressNotEncoded);
  // Below 0x100000 the address has at most 20 bits, so the nibble mask in the write loses nothing.
  if (a >= kKvtc3AddressLimit) return InternalError(kAddressTooWide);
  if (!PutByteAndWordLE((code & 0xFF) + ((a >> 16) & 0x0F), a)) return InternalError(kWriteFailed);
  m_pHelper->AddThisNumberOfBytesToLogicFileSize(3);
  return 1;
}

// Writes five bytes: the two-byte code, the constant's low 16 bits and a zero byte. A label is
// also registered with the helper for the jump fix-up.
int EBin_Compiler::CompileTwoByteOpcodeInstruction(_InstructionProxy* proxy) {
  if (!proxy) return InternalError(kNoProxy);
  _OperandProxy* op = proxy->operands[0];
  if (!op || CountOf(proxy) != 1) return InternalError(kWrongOperands);
  if (!IsConstant(op)) return InternalError(kNotAConstant);
  const auto constant = static_cast<std::uint16_t>(op->value & 0xFFFF);
  if (proxy->id == kIdLabel) {
    // The position is read before anything is written, so the saved label points at the first byte
    // of its own instruction.
    std::uint32_t position = 0;
    if (!m_pWriter || !m_pWriter->GetFilePosition(position) ||
        !m_pHelper->SaveLabelPositionInPdt(constant, position))
      return InternalError(kLabelNotKept);
  }
  if (!PutWordBE(proxy->binaryCode & 0xFFFF) || !PutWordLE(constant) || !PutByte(0))
    return InternalError(kWriteFailed);
  m_pHelper->AddThisNumberOfBytesToLogicFileSize(5);
  return 1;
}

// Writes five bytes: the code, a two-byte displacement and the two-byte label number. The label is
// cut to 16 bits just as in the label instruction, so the two numbers match in the helper's table.
int EBin_Compiler::CompileJump(_InstructionProxy* proxy) {
  if (!proxy) return InternalError(kNoProxy);
  if (proxy->id != kIdJump) return InternalError(kNoEncodingForId);
  _OperandProxy* op = proxy->operands[0];
  if (!op || CountOf(proxy) != 1) return InternalError(kWrongOperands);
  if (!IsConstant(op)) return InternalError(kNotAConstant);
  // Counted before any byte goes out, so a jump the helper refuses leaves nothing in the file.
  if (!m_pHelper->AddJumpOrMcr()) return InternalError(kJumpNotCounted);
  const std::uint32_t code = proxy->binaryCode;
  if (code == EBin_Compile_Helper::kNoBinaryCode) return InternalError(kNoBinaryCode);
  const auto label = static_cast<std::uint16_t>(op->value & 0xFFFF);
  // This is the position of the jump's code byte; the displacement to be patched starts one byte
  // after it. Reading it after the write would point past the instruction.
  std::uint32_t position = 0;
  if (!m_pWriter || !m_pWriter->GetFilePosition(position) ||
      !m_pHelper->SaveJumpPositionInPdt(label, position))
    return InternalError(kJumpNotKept);
  // The displacement stays 0 until the fix-up at header finalisation.
  if (!PutByte(code & 0xFF) || !PutWordLE(0) || !PutWordLE(label))
    return InternalError(kWriteFailed);
  m_pHelper->AddThisNumberOfBytesToLogicFileSize(5);
  return 1;
}

// Writes three bytes, the code and the constant. Unlike a jump it saves no position, as it has no
// displacement to fill in later.
int EBin_Compiler::CompileMcr(_InstructionProxy* proxy) {
  if (!proxy) return InternalError(kNoProxy);
  if (proxy->id != kIdMcr && proxy->id != kIdEndMcr) return InternalError(kNoEncodingForId);
  _OperandProxy* op = proxy->operands[0];
  if (!op || CountOf(proxy) != 1) return InternalError(kWrongOperands);
  if (!IsConstant(op)) return InternalError(kNotAConstant);
  // Just the opening instruction is counted, so a kIdMcr with its kIdEndMcr takes one count, not
  // two.
  if (proxy->id == kIdMcr && !m_pHelper->AddJumpOrMcr()) return InternalError(kJumpNotCounted);
  const std::uint32_t code = proxy->binaryCode;
  if (code == EBin_Compile_Helper::kNoBinaryCode) return InternalError(kNoBinaryCode);
  if (!PutByte(code & 0xFF) || !PutWordLE(op->value & 0xFFFF)) return InternalError(kWriteFailed);
  m_pHelper->AddThisNumberOfBytesToLogicFileSize(3);
  return 1;
}

// An instruction without a timer type is a standard function whatever its rule. One with a type
// must match one of the two timer and counter rules, or it is refused.
int EBin_Compiler::CompileFunctionInstruction(_InstructionProxy* proxy) {
  if (!proxy) return InternalError(kNoProxy);
  const std::uint16_t timerType = m_pHelper->GetInstrTimerType(proxy);
  const int rule = m_pHelper->GetProxyRuleType(proxy);
  if (timerType == kNoTimerType) return CompileStandardFunction(proxy);
  if (rule == kRuleTimerCounter) return CompileTimerCounter(proxy);
  if (rule == kRuleTypedTimerCounter) return CompileTypedTimerCounter(proxy);
  return InternalError(kNoEncodingForId);
}

// The code and operand count are checked before the first write, so a proxy refused here leaves
// the file as it was. The 4 passed on is the length of the code just written.
int EBin_Compiler::CompileStandardFunction(_InstructionProxy* proxy) {
  if (!proxy) return InternalError(kNoProxy);
  const std::uint32_t code = proxy->binaryCode;
  const int count = CountOf(proxy);
  if (code == EBin_Compile_Helper::kNoBinaryCode) return InternalError(kNoBinaryCode);
  if (count < 0) return InternalError(kWrongOperands);
  if (!PutDwordBE(code)) return InternalError(kWriteFailed);
  return CompileFunctionOperands<EBin_Compiler>(proxy, 4);
}

// CompileFunctionOperand is not virtual, so Self names the generation whose version is called. The
// size is added once at the end: a 4-byte code with two word operands counts 4 + 3 + 3 = 10. If an
// operand fails, nothing is added, though earlier bytes are already written.
template <class Self>
int EBin_Compiler::CompileFunctionOperands(_InstructionProxy* proxy, std::uint32_t bytes) {
  Self& self = static_cast<Self&>(*this);
  const int count = CountOf(proxy);
  for (int i = 0; i < count; ++i) {
    _OperandProxy* op = proxy->operands[i];
    if (!op) return InternalError(kNoOperand);
    if (!self.Self::CompileFunctionOperand(op, bytes)) return InternalError(kOperandNotEncoded);
  }
  m_pHelper->AddThisNumberOfBytesToLogicFileSize(bytes);
  return 1;
}
// The body stands in this source file, so both generations are instantiated here for code that
// sees just the declaration in the header.
template int EBin_Compiler::CompileFunctionOperands<EBin_Compiler>(_InstructionProxy*,
                                                                   std::uint32_t);
template int EBin_Compiler::CompileFunctionOperands<EBin2_Compiler>(_InstructionProxy*,
                                                                    std::uint32_t);

// Reads the kind without a null test; the loop in CompileFunctionOperands has already made it.
// Kinds not named here are encoded as word operands.
int EBin_Compiler::CompileFunctionOperand(_OperandProxy* operand, std::uint32_t& byteCount) {
  switch (operand->kind) {
    case PROXY_OP_BOOL:
      return CompileFunctionBitOperand(operand, byteCount);
    case PROXY_OP_BIN_CONST_2BYTE:
      return CompileTwoByteConstantOperand(operand, byteCount);
    case PROXY_OP_FUNC_BIT_OR_WORD:
      return CompileFunctionWordBitOperand(operand, byteCount);
    default:
      return CompileWordOperand(operand, byteCount);
  }
}

// In this generation a BOOL operand has the same form as a bit-or-word one. It stays a separate
// virtual function so that generation 2 can encode it differently.
int EBin_Compiler::CompileFunctionBitOperand(_OperandProxy* operand, std::uint32_t& byteCount) {
  return CompileFunctionWordBitOperand(operand, byteCount);
}

// Writes the 20-bit address as three bytes. The first holds bits 16-19 and no code bits, so
// address 0x12345 becomes 01 45 23.
int EBin_Compiler::CompileFunctionWordBitOperand(_OperandProxy* operand, std::uint32_t& byteCount) {
  std::uint32_t a = 0;
  if (!operand) return InternalError(kNoOperand);
  if (!m_pHelper->ComputeBitOffsetFunctionForPlc(operand, a, 1))
    return InternalError(kAddressNotEncoded);
  if (a >= kKvtc3AddressLimit) return InternalError(kAddressTooWide);
  // The block file must read back as it was written.
  if (!m_pHelper->IsFunctionBitAddressReadable(a)) {
    // The refused operand is noted with the helper and reported as an ordinary error, not an
    // internal one. The 0 still makes the callers fail the whole instruction.
    m_pHelper->NoteRefusedOperand(*operand);
    if (!m_pReporter) return InternalError(kNoReporter);
    m_pReporter->ReportError(kErrFunctionBitOutOfReach);
    return 0;
  }
  if (!PutByteAndWordLE((a >> 16) & 0x0F, a)) return InternalError(kWriteFailed);
  byteCount += 3;
  return 1;
}

// Writes three address bytes. The first keeps eight bits rather than four, because a constant may
// need them: 0x123456 gives 12 56 34.
int EBin_Compiler::CompileWordOperand(_OperandProxy* operand, std::uint32_t& byteCount) {
  std::uint32_t a = 0;
  if (!operand) return InternalError(kNoOperand);
  if (!m_pHelper->ComputeWordOffsetForPlc(operand, a, 1)) return InternalError(kAddressNotEncoded);
  // A constant's address is the constant base plus its value and may pass
  // the 20-bit range; a memory address may not.
  if (!IsConstant(operand) && a >= kKvtc3AddressLimit) return InternalError(kAddressTooWide);
  // A count of 0 means that no instruction code precedes the operand; the function encoders start
  // at 4 or 6.
  if (byteCount == 0) return InternalError(kNoCodeBeforeOperand);
  if (!PutByteAndWordLE((a >> 16) & 0xFF, a)) return InternalError(kWriteFailed);
  byteCount += 3;
  return 1;
}

// Writes the value itself, without the constant base, so it takes two bytes where a word operand
// takes three.
int EBin_Compiler::CompileTwoByteConstantOperand(_OperandProxy* operand, std::uint32_t& byteCount) {
  if (!operand) return InternalError(kNoOperand);
  if (operand->kind != PROXY_OP_BIN_CONST_2BYTE) return InternalError(kWrongOperands);
  if (!IsConstant(operand)) return InternalError(kNotAConstant);
  if (byteCount == 0) return InternalError(kNoCodeBeforeOperand);
  if (!PutWordLE(operand->value & 0xFFFF)) return InternalError(kWriteFailed);
  byteCount += 2;
  return 1;
}

int EBin_Compiler::CompileTimerCounter(_InstructionProxy* proxy) {
  return CompileTimerCounterOfRule(proxy, kRuleTimerCounter);
}

int EBin_Compiler::CompileTypedTimerCounter(_InstructionProxy* proxy) {
  return CompileTimerCounterOfRule(proxy, kRuleTypedTimerCounter);
}

// The code, the timer type for the typed form, and the three word
// operands: 13 bytes, or 15 typed.
int EBin_Compiler::CompileTimerCounterOfRule(_InstructionProxy* proxy, int rule) {
  if (!proxy) return InternalError(kNoProxy);
  if (!proxy->operands[0] || !proxy->operands[1] || !proxy->operands[2] || CountOf(proxy) != 3)
    return InternalError(kWrongOperands);
  if (proxy->binaryCode == EBin_Compile_Helper::kNoBinaryCode) return InternalError(kNoBinaryCode);
  if (m_pHelper->GetProxyRuleType(proxy) != rule) return InternalError(kNoEncodingForId);
  const bool typed = rule == kRuleTypedTimerCounter;
  const std::uint16_t timerType = typed ? m_pHelper->GetInstrTimerType(proxy) : 0;
  if (typed && timerType == kNoTimerType) return InternalError(kTimerWithoutType);
  if (!PutDwordBE(proxy->binaryCode) || (typed && !PutWordLE(timerType)))
    return InternalError(kWriteFailed);
  std::uint32_t bytes = typed ? 6 : 4;
  for (int i = 0; i < 3; ++i)
    if (!CompileWordOperand(proxy->operands[i], bytes)) return InternalError(kOperandNotEncoded);
  m_pHelper->AddThisNumberOfBytesToLogicFileSize(bytes);
  return 1;
}

int EBin_Compiler::EmitShortExtensionRecord(std::uint8_t, std::uint16_t) {
  // Generation 3 has no extension records.
  return InternalError(kNoExtensionRecord);
}

// Hint records ---------------------------------------------------------------

int EBin_Compiler::EmitHintWithWordValue(std::uint8_t code, std::uint16_t value, int enable) {
  if (!enable) return 1;
  _OperandProxy constant{};
  constant.area = MOX_CONST;
  constant.kind = PROXY_OP_INT_CONST;
  constant.size = 2;
  constant.value = value;
  return EmitHintRecord(code, &constant, 1);
}

// Writes five bytes: 0x08, the hint code and a three-byte address, high byte first and then the
// low word. A null operand fails even when hints are disabled, because that test comes first.
int EBin_Compiler::EmitHintRecord(std::uint8_t code, _OperandProxy* operand, int enable) {
  if (!operand) return InternalError(kNoOperand);
  if (!enable) return 1;
  if (!m_pHelper) return InternalError(kNoHelper);
  if (!m_pWriter) return InternalError(kNoWriter);
  std::uint32_t a = 0;
  const int ok = operand->kind == PROXY_OP_BOOL ? m_pHelper->ComputeBitOffsetForPlc(operand, a, 0)
                                                : m_pHelper->ComputeWordOffsetForPlc(operand, a, 0);
  if (!ok) return InternalError(kAddressNotEncoded);
  if (!PutByte(0x08) || !PutByte(code) || !PutByte((a >> 16) & 0xFF) || !PutWordLE(a))
    return InternalError(kWriteFailed);
  // Hint bytes count towards the block size just as instruction bytes do.
  m_pHelper->AddThisNumberOfBytesToLogicFileSize(5);
  return 1;
}
