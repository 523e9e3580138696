// ebin_decompiler.cpp - EBin_DeCompiler: binding to the input, end test,
// peek and the generation-3 (KVTC3) instruction decoding.
// Layer: library (logic_compiler), internal.
#include "decompile/ebin_decompiler.h"

#include <new>

#include "base/ebin_blockfile_damage.h"
#include "base/ebin_ids.h"
#include "decompile/ebin_decompiler_faults.h"
#include "lumo/gfile.h"

namespace {

constexpr const char* kUnit = logic_compiler::kUnitDecompiler;
using namespace logic_compiler::decoder_faults;
using logic_compiler::damage::Byte;
using logic_compiler::damage::Hex;

using namespace logic_compiler::ebin_ids;

// Second bytes of the 0x08 record.
constexpr BYTE kRecordComment = 0x01, kRecordLabel = 0x05;

// Bit-instruction ids by the high nibble of the first byte (0 = none).
constexpr MoxInstrId kBitIds[16] = {
    0,        kIdLoad,    kIdAnd,    kIdOr,    kIdStore,    kIdSet,   kIdStoreRising,  0,
    0,        kIdLoadNot, kIdAndNot, kIdOrNot, kIdStoreNot, kIdReset, kIdStoreFalling, 0};

// Timer and counter ids: the codes of the last member of each family pick
// the family, the timer types of the three timers the member.
constexpr MoxInstrId kTimerCodeIds[3] = {kIdTimerPulse, kIdCountUpDown, kIdRetentivePulse};
// Position matters: entry i fills m_awTimerType[i], and a match at i becomes the column used in
// kTimerIds. Reordering this list without the columns there would decode timers as one another.
constexpr MoxInstrId kTimerTypeIds[3] = {kIdTimerOn, kIdTimerOff, kIdTimerPulse};
// Rows follow kTimerCodeIds and columns follow kTimerTypeIds. A code equal to that of
// kIdCountUpDown selects row 1, and a type equal to that of kIdTimerOff selects column 1, which
// gives kIdCountDown.
constexpr MoxInstrId kTimerIds[3][3] = {{kIdTimerOn, kIdTimerOff, kIdTimerPulse},
                                        {kIdCountUp, kIdCountDown, kIdCountUpDown},
                                        {kIdRetentiveOn, kIdRetentiveOff, kIdRetentivePulse}};

// Word operands by proxy rule for the uniform generation-3 shapes.
int UniformCount(int rule) {
  // A count returned here promises that the operands are all address-coded words, stored in proxy
  // order with no constant or skipped byte between them. A rule with any other layout must stay
  // out of this list and get its own case in DecodeFunctionOpcode.
  switch (rule) {
    case kRuleNoOperands:
      return 0;
    case kRuleLabel:
    case kRuleSequenceRecord:
    case kRuleCall:  // the call number as a word operand, as the compiler writes it
      return 1;
    case kRuleIntCompare:
    case kRuleMoveOne:
    case kRuleIntToBcd:
    case kRuleServiceRequest:
      return 2;
    case kRuleCommRequest:
    case kRuleDoIo:
    case kRuleIntThreeIn:
    case kRuleBitTest:
    case kRuleIntTwoInOneOut:
    case kRuleIntOneInLength:
    case kRuleMoveBool:
    case kRuleDintOneInOneOut:
    case kRuleRealOneInOneOut:
    case kRuleThreeWords:
    case kRuleRealToInt:
      return 3;
    case kRuleBitSequencer:
    case kRuleBitMask:
    case kRuleRealCompare:
    case kRuleDintCompare:
    case kRuleShift:
    case kRulePid:
    case kRuleShiftRegisterBit:
    case kRuleShiftRegisterWord:
      return 4;
    case kRuleSearchWord:
    case kRuleSearchByte:
    case kRuleDintMulDiv:
    case kRuleRealTwoInOneOut:
    case kRuleDintTwoInOneOut:
      return 5;
    case kRuleArrayMove:
    case kRuleArrayMoveBool:
    case kRuleArrayMoveBytes:
    case kRuleDintSearch:
    case kRuleDintRange:
    case kRuleScale:
      return 6;
    case kRuleMaskCompare:
      return 7;
    case kRuleDrum:
    case kRuleStopMotion:
      return 10;
    case kRuleBlending:
      return 11;
    case kRuleJogging:
    case kRuleModbusTcp:
      return 13;
    case kRuleFindHome:
    case kRuleGoHome:
      return 14;
    // Minus one, because zero is a real count (kRuleNoOperands); the caller tests for >= 0.
    default:
      return -1;
  }
}

// Only the low words are compared, so values 0x00010005 and 0x00020005 in the same area count as
// equal. Neither pointer is tested for null; the caller has to do that.
bool SameReference(const _OperandProxy* a, const _OperandProxy* b) {
  return a->area == b->area && (a->value & 0xFFFF) == (b->value & 0xFFFF);
}

}  // namespace

// A null helper is reported with a null reporter, since m_pReporter is first set in BeginDecode.
// The object still comes into being, which is why BeginDecode tests the helper again.
EBin_DeCompiler::EBin_DeCompiler(EBin_Compile_Helper* helper) : m_pHelper(helper) {
  if (!m_pHelper) InternalError(kNoHelper);
}

// Defined here because the header only forward-declares GFileReaderWriter, and the unique_ptr
// needs the complete type to delete it. The input file and the helper are plain pointers and are
// not deleted.
EBin_DeCompiler::~EBin_DeCompiler() = default;

int EBin_DeCompiler::InternalError(logic_compiler::Fault why, int line) {
  return logic_compiler::InternalError(m_pReporter, 0, why, kUnit, line);
}

// The first report sets the flag and later ones are dropped, so follow-on errors do not bury the
// first cause. The result is 0 either way, which lets decoders return this call directly. The
// message names m_dwInstructionAt, so that must be set beforehand.
int EBin_DeCompiler::NotDecodable(const std::string& what) {
  if (m_bDamageReported) return 0;
  m_bDamageReported = true;
  static_cast<void>(logic_compiler::ReportRead(
      m_pReporter,
      logic_compiler::damage::Damaged(
          logic_compiler::damage::Instruction(m_dwInstructionAt, m_dwCodeStart, what)),
      kUnit));
  return 0;
}

void EBin_DeCompiler::ReportUnreadInstruction(DWORD at) {
  if (m_bDamageReported) return;
  // The stored position is that of the last instruction begun, which after a peek or a
  // repositioning need not be the one the caller means.
  m_dwInstructionAt = at;
  NotDecodable("does not read as one this compiler writes");
}

int EBin_DeCompiler::Need(DWORD count) {
  DWORD position = 0;
  if (!m_pReader) return InternalError(kNotBound);
  if (!m_pReader->GetFilePosition(position)) return InternalError(kPositionUnknown);
  // Testing the position first keeps the unsigned subtraction from wrapping, and subtracting
  // avoids a sum that could overflow. With a size of 100 and a position of 98, 2 bytes remain: a
  // count of 2 passes and a count of 3 is reported.
  if (position <= m_dwFileSize && m_dwFileSize - position >= count) return 1;
  return NotDecodable("runs past the file's end (" + Hex(m_dwFileSize) + ")");
}

// Need has already ruled out the file's end, so a read that still fails is an internal error and
// not damage in the file. The other readers keep the same split.
int EBin_DeCompiler::ReadByte(BYTE& value) {
  if (!Need(1)) return 0;
  return m_pReader->ReadOneByte(value) ? 1 : InternalError(kReadFailed);
}

int EBin_DeCompiler::ReadWord(WORD& value) {
  if (!Need(2)) return 0;
  return m_pReader->ReadTwoByteWordByteSwapped(value) ? 1 : InternalError(kReadFailed);
}

int EBin_DeCompiler::BeginDecode(CFile* input, DWORD codeStart, BOOL has24ByteHeader) {
  if (m_pInputFile) return InternalError(kAlreadyBound);
  if (!input) return InternalError(kNoInput);
  if (!m_pHelper) return InternalError(kNoHelper);
  if (!m_pHelper->HelperIsInitialized(1)) return InternalError(kHelperNotInitialised);
  // From here on the decoder counts as bound, even if a later step fails: a second call gets
  // kAlreadyBound, so another attempt needs a new decoder.
  m_pInputFile = input;
  m_dwCodeStart = codeStart;
  m_bHas24ByteHeader = has24ByteHeader ? 1 : 0;
  // Taken before the reader is allocated, so that running out of memory is reported through the
  // helper's reporter. The faults above this line still go out with a null reporter.
  m_pReporter = m_pHelper->GetReporter();
  try {
    m_pReader = std::make_unique<GFileReaderWriter>(m_pInputFile);
  } catch (const std::bad_alloc&) {
    logic_compiler::ReportOutOfMemory(m_pReporter);
    return 0;
  }
  // The size is read once, and Need, IsAtEndOfCode and SetReadPosition all measure against this
  // copy, so the input must keep its length while it is decoded.
  if (!m_pReader->GetFileSize(m_dwFileSize) || !m_pReader->SetFilePosition(m_dwCodeStart)) {
    // Without a reader, later calls stop with kNotBound instead of reading from an unknown
    // position.
    m_pReader.reset();
    return InternalError(kInputNotPositioned);
  }
  // The index has two meanings: for the function codes it is the timer or counter family, for the
  // timer types the member within a family. DecodeTimerCounter relies on both.
  for (int i = 0; i < 3; ++i) {
    m_adwTimerFunctionCode[i] = m_pHelper->GetInstrBinaryDword(kTimerCodeIds[i]);
    m_awTimerType[i] = m_pHelper->GetInstrTimerType(kTimerTypeIds[i]);
    // A value with all bits set in either table ends the binding here, so DecodeTimerCounter never
    // has to compare the file's words with such an entry.
    if (m_adwTimerFunctionCode[i] == 0xFFFFFFFFu || m_awTimerType[i] == 0xFFFF)
      return InternalError(kNoTimerCodes);
  }
  return 1;
}

// Zero can mean that code remains or that a fault was reported (no reader, or a position past the
// end). In both fault cases the next decode fails too, so a loop must also stop on a failed
// decode.
int EBin_DeCompiler::IsAtEndOfCode() {
  if (!m_pReader) return InternalError(kNotBound);
  DWORD position = 0;
  if (!m_pReader->GetFilePosition(position)) return 1;
  if (position == m_dwFileSize) return 1;
  if (position < m_dwFileSize) return 0;
  return InternalError(kPositionOutsideInput);
}

int EBin_DeCompiler::GetReadPosition(DWORD& position) {
  if (!m_pReader) return InternalError(kNotBound);
  return m_pReader->GetFilePosition(position) ? 1 : InternalError(kPositionUnknown);
}

int EBin_DeCompiler::SetReadPosition(DWORD position) {
  if (!m_pReader) return InternalError(kNotBound);
  // A position equal to the size is accepted, since GetReadPosition gives exactly that once all
  // code has been read.
  if (position > m_dwFileSize) return InternalError(kPositionOutsideInput);
  return m_pReader->SetFilePosition(position) ? 1 : InternalError(kPositionOutsideInput);
}

void EBin_DeCompiler::ClearOperandValueHighWords(_InstructionProxy* proxy) {
  if (!proxy) return;
  // Covers the whole operand array and not just operandCount entries, because a reused proxy may
  // hold values from a longer instruction. A leftover 0xFFFF0005 becomes 0x0005; empty slots are
  // skipped.
  for (_OperandProxy* op : proxy->operands)
    if (op) op->value &= 0xFFFF;
}

int EBin_DeCompiler::BeginInstruction(_InstructionProxy* proxy, BYTE& first) {
  if (!proxy) return InternalError(kNoProxy);
  if (!m_pReader) return InternalError(kNotBound);
  // Noted before the first byte is read, so that even a report about that byte being past the
  // file's end names this instruction.
  if (!m_pReader->GetFilePosition(m_dwInstructionAt)) return InternalError(kPositionUnknown);
  ClearOperandValueHighWords(proxy);
  return ReadByte(first);
}

int EBin_DeCompiler::DecodeNextInstruction(_InstructionProxy* proxy) {
  BYTE first = 0;
  if (!BeginInstruction(proxy, first)) return 0;
  // Bytes up to 0x0F are whole opcodes, while above that the high nibble selects the kind. So 0x05
  // goes to the basic decoder as NOT, 0x12 becomes a bit instruction and 0x83 a function.
  return first <= 0x0F ? DecodeBasicOpcode(proxy, first) : DecodeAddressedOpcode(proxy, first);
}

int EBin_DeCompiler::PeekNextInstruction(_InstructionProxy* proxy) {
  if (!proxy) return InternalError(kNoProxy);
  if (!m_pReader) return InternalError(kNotBound);
  DWORD position = 0;
  if (!m_pReader->GetFilePosition(position)) return InternalError(kPositionUnknown);
  // The call is virtual, so a peek uses the decoding of the derived class. The position is put
  // back only after a successful decode; after a failure it stays where reading stopped, and the
  // file's single damage report may have been used.
  if (!DecodeNextInstruction(proxy)) return 0;
  return m_pReader->SetFilePosition(position) ? 1 : InternalError(kPositionOutsideInput);
}

int EBin_DeCompiler::SetConstantOperand(_OperandProxy*& operand, WORD value) {
  if (!operand) return InternalError(kNoOperand);
  operand->area = MOX_CONST;
  operand->kind = PROXY_OP_INT_CONST;
  operand->size = 2;
  // The word is stored without sign extension: 0xFFFF is kept as 65535, with nothing in the high
  // word.
  operand->value = value;
  return 1;
}

int EBin_DeCompiler::ReadWordConstantOperand(_OperandProxy*& operand) {
  WORD w = 0;
  if (!operand) return InternalError(kNoOperand);
  if (!ReadWord(w)) return 0;
  if (!SetConstantOperand(operand, w)) return 0;
  // A word constant is signed: the value field holds its sign extension in
  // the high word only when a builder widens it; the low word is the value.
  return 1;
}

int EBin_DeCompiler::ReadWordOperand(_OperandProxy*& operand) {
  if (!operand) return InternalError(kNoOperand);
  BYTE high = 0;
  DWORD address = 0;
  // The operand's own offset, kept because the reads below move the position and the message
  // should point at the address bytes, not only at the instruction.
  DWORD at = 0;
  if (!m_pReader) return InternalError(kNotBound);
  if (!m_pReader->GetFilePosition(at)) return InternalError(kPositionUnknown);
  // The first byte is read here and handed to the helper together with the reader. Checking for
  // two more bytes beforehand makes a cut-off file show as damage, and leaves kReadFailed for a
  // helper that fails although the bytes are there.
  if (!ReadByte(high) || !Need(2)) return 0;
  if (!m_pHelper->GetAddressDwordFromPdt(high, m_pReader.get(), address))
    return InternalError(kReadFailed);
  if (!m_pHelper->DecipherWordOffsetFromPlc(operand, address))
    return NotDecodable("has an operand at offset " + Hex(at) + " whose address (" + Hex(address) +
                        ") names no reference of a memory area");
  return 1;
}

MoxInstrId EBin_DeCompiler::OneByteInstruction(BYTE first) {
  switch (first) {
    case 0x00:
      return kIdNop;
    case 0x01:
      return kIdAndBlock;
    case 0x02:
      return kIdOrBlock;
    case 0x05:
      // A NOT behind POP is decoded as itself: no encoder writes a NOT that
      // is not the block's own, so a store behind POP NOT stores the
      // negated flow.
      return kIdNot;
    case 0x06:
      return kIdPop;
    default:
      return 0;
  }
}

int EBin_DeCompiler::DecodeBasicOpcode(_InstructionProxy* proxy, BYTE first) {
  if (!proxy) return InternalError(kNoProxy);
  if (!proxy->operands[0] || !proxy->operands[1]) return InternalError(kNoOperand);
  // The count stays zero while the operands are being read; the real one is set at the end, once
  // the proxy has its definition.
  proxy->operandCount = 0;
  MoxInstrId id = 0;
  int count = 0;
  switch (first) {
    case 0x03:
      id = kIdEndMcr;
      count = 1;
      break;
    case 0x04:
      id = kIdMcr;
      count = 1;
      break;
    case 0x08: {
      BYTE kind = 0;
      if (!ReadByte(kind)) return 0;
      // Both records continue with a constant word and a filler byte whose value is not checked,
      // five bytes in all. The filler must still be read, or the next instruction would begin one
      // byte early.
      if (kind == kRecordComment || kind == kRecordLabel) {
        id = kind == kRecordComment ? kIdComment : kIdLabel;
        BYTE filler = 0;
        if (!ReadWordConstantOperand(proxy->operands[0]) || !ReadByte(filler)) return 0;
        count = 1;
      } else {
        id = kIdHint;
        // Any other second byte is itself the first operand: 0x07 gives the constant 7, followed
        // by an address-coded word operand.
        if (!SetConstantOperand(proxy->operands[0], kind) || !ReadWordOperand(proxy->operands[1]))
          return 0;
        count = 2;
      }
      break;
    }
    case 0x09: {
      WORD skipped = 0;
      id = kIdJump;
      // Two words follow the opcode. The first is read only to move past it, and the second
      // becomes the operand.
      if (!ReadWord(skipped) || !ReadWordConstantOperand(proxy->operands[0])) return 0;
      count = 1;
      break;
    }
    default:  // the one-byte instructions; 0x07, 0x0A to 0x0F
      // The assignment inside the condition is intended: a nonzero id leaves the switch, and zero
      // goes on to the damage report.
      if ((id = OneByteInstruction(first))) break;
      return NotDecodable("begins with " + Byte(first) + ", as no instruction does");
  }
  // The two opcodes share this read of their single constant word; the other cases have already
  // read their operands by now.
  if ((first == 0x03 || first == 0x04) && !ReadWordConstantOperand(proxy->operands[0])) return 0;
  if (!m_pHelper->SetThisInstructionProxyForThisId(id, proxy))
    return InternalError(kNoDefinitionForId);
  proxy->operandCount = count;
  return 1;
}

int EBin_DeCompiler::DecodeBitInstruction(_InstructionProxy* proxy, BYTE first) {
  // For 0x9A the high nibble 9 gives kIdLoadNot, and the low nibble 0x0A goes to the helper as
  // part of the address.
  const MoxInstrId id = kBitIds[first >> 4];
  // DecodeAddressedOpcode sends nibbles 7, 8 and F elsewhere, and first bytes with nibble 0 go to
  // the basic decoder. An empty table entry reached from there is therefore a program fault and
  // not damage in the file.
  if (id == 0) return InternalError(kNoBitInstruction);
  if (!proxy->operands[0]) return InternalError(kNoOperand);
  proxy->id = id;
  if (!m_pHelper->SetThisInstructionProxyForThisId(id, proxy))
    return InternalError(kNoDefinitionForId);
  DWORD address = 0;
  if (!Need(BitAddressBytes())) return 0;
  if (!m_pHelper->GetBitAddressDwordFromPdt(first & 0x0F, m_pReader.get(), address))
    return InternalError(kReadFailed);
  if (address == 0xFFFFFFFFu || !m_pHelper->DecipherBitOffsetFromPlc(proxy->operands[0], address))
    return NotDecodable("has a bit address (" + Hex(address) + ") in no memory area");
  proxy->operandCount = 1;
  return 1;
}

int EBin_DeCompiler::DecodeAddressedOpcode(_InstructionProxy* proxy, BYTE first) {
  if (!proxy) return InternalError(kNoProxy);
  if (!proxy->operands[0]) return InternalError(kNoOperand);
  proxy->operandCount = 1;
  switch (first >> 4) {
    case 0x7:
    case 0xF:
      // Reported as an unsupported block, not through NotDecodable, so m_bDamageReported is left
      // as it was.
      if (m_pReporter) m_pReporter->ReportError(kErrUnsupportedBlock);
      return 0;
    case 0x8:
      return DecodeFunctionOpcode(proxy, first);
    default:
      return DecodeBitInstruction(proxy, first);
  }
}

int EBin_DeCompiler::ReadUniformWordOperands(_InstructionProxy* proxy, int count) {
  proxy->operandCount = count;
  // All slots are checked before the first read, so an incomplete proxy is refused without using
  // up operand bytes.
  for (int i = 0; i < count; ++i)
    if (!proxy->operands[i]) return InternalError(kNoOperand);
  for (int i = 0; i < count; ++i)
    if (!ReadWordOperand(proxy->operands[i])) return 0;
  return 1;
}

int EBin_DeCompiler::ReadFunctionCode(BYTE first, DWORD need, DWORD& code, MoxInstrId& id) {
  if (!Need(need)) return 0;
  // A code with all bits set counts as a failed read even when the helper reports success.
  if (!m_pHelper->GetFunctionBinaryDwordFromPdt(first, m_pReader.get(), code) ||
      code == 0xFFFFFFFFu)
    return InternalError(kReadFailed);
  // An id of zero or less is passed on without an error; judging an unknown code is left to the
  // caller.
  id = m_pHelper->GetIdForFunctionWithBinaryCode(code);
  return 1;
}

int EBin_DeCompiler::DecodeFunctionOpcode(_InstructionProxy* proxy, BYTE first) {
  DWORD code = 0;
  MoxInstrId id = 0;
  if (!ReadFunctionCode(first, 3, code, id)) return 0;
  if (id <= 0)
    return NotDecodable("has the function code " + Hex(code) + ", which no instruction has");
  if (!m_pHelper->SetThisInstructionProxyForThisId(id, proxy) || !proxy->definition)
    return InternalError(kNoDefinitionForId);
  // The rule can be asked for only now, because the helper derives it from the proxy, which has
  // just received its definition.
  const int rule = m_pHelper->GetProxyRuleType(proxy);
  const int uniform = UniformCount(rule);
  if (uniform >= 0) return ReadUniformWordOperands(proxy, uniform);
  _OperandProxy** op = proxy->operands;
  switch (rule) {
    case kRuleMoveWordLength:  // W C W
      proxy->operandCount = 3;
      if (!op[0] || !op[1] || !op[2]) return InternalError(kNoOperand);
      // The && chain reads from left to right, so its order is the order of the operands in the
      // file, and it stops at the first failure.
      return ReadWordOperand(op[0]) && ReadWordConstantOperand(op[1]) && ReadWordOperand(op[2]);
    case kRuleMoveRealLength:
    case kRuleMoveDintLength:
    case kRuleMoveDwordLength:  // W W C W
      proxy->operandCount = 4;
      for (int i = 0; i < 4; ++i)
        if (!op[i]) return InternalError(kNoOperand);
      return ReadWordOperand(op[0]) && ReadWordOperand(op[1]) && ReadWordConstantOperand(op[2]) &&
             ReadWordOperand(op[3]);
    case kRuleBlockMoveInt:
    case kRuleBlockMoveReal:
    case kRuleBlockMoveDint:
    case kRuleBlockMoveDword: {  // W, then C x 7 or x 14
      const int constants = rule == kRuleBlockMoveInt ? 7 : 14;
      proxy->operandCount = constants + 1;
      // The bound is inclusive because the reference in slot 0 comes on top of the constants; with
      // 14 constants the proxy needs slots 0 to 14.
      for (int i = 0; i <= constants; ++i)
        if (!op[i]) return InternalError(kNoOperand);
      if (!ReadWordOperand(op[0])) return 0;
      for (int i = 1; i <= constants; ++i)
        if (!ReadWordConstantOperand(op[i])) return 0;
      return 1;
    }
    case kRuleBlockClear: {  // one byte and a word skipped, C into 1, W into 0
      BYTE b = 0;
      WORD w = 0;
      proxy->operandCount = 2;
      if (!op[0] || !op[1]) return InternalError(kNoOperand);
      // The constant precedes the reference in the file although it is operand 1, so the calls
      // must keep this order.
      return ReadByte(b) && ReadWord(w) && ReadWordConstantOperand(op[1]) && ReadWordOperand(op[0]);
    }
    case kRuleTimerCounter:
      return DecodeTimerCounter(proxy, 0, code);
    case kRuleTypedTimerCounter:
      return DecodeTimerCounter(proxy, 1, code);
    default:  // 76 and every rule without a generation-3 form
      return NotDecodable("has the function code " + Hex(code) +
                          ", whose instruction has no generation-3 form");
  }
}

int EBin_DeCompiler::DecodeTimerCounter(_InstructionProxy* proxy, int typed, DWORD code) {
  _OperandProxy** op = proxy->operands;
  if (!op[0] || !op[1] || !op[2]) return InternalError(kNoOperand);
  if (typed) {
    // The id and definition found by function code are saved because the proxy is cleared next; a
    // decode that fails at the type word then leaves no id behind. The fallback below needs both.
    const MoxInstrId coded = proxy->id;
    const HInstructionDefinition* codedDefinition = proxy->definition;
    proxy->id = 0;
    proxy->operandCount = 0;
    WORD type = 0;
    if (!ReadWord(type)) return 0;
    int family = -1, member = -1;
    for (int i = 0; i < 3; ++i) {
      if (code == m_adwTimerFunctionCode[i]) family = i;
      // The first matching type wins, should two of the timers share one.
      if (type == m_awTimerType[i] && member < 0) member = i;
    }
    // A code matching entry 2 with a type matching entry 0 gives kTimerIds[2][0], which is
    // kIdRetentiveOn. If either has no match, the id stays 0.
    MoxInstrId id = family >= 0 && member >= 0 ? kTimerIds[family][member] : 0;
    // A typed timer of a code outside the three families (a set may give a
    // timer a code of its own): the instruction of that code, when its timer
    // type is the one the code carries.
    if (id == 0 && family < 0 && codedDefinition && codedDefinition->GetTimerType() == type)
      id = coded;
    // A timer type no timer of this code has: the file is not one this
    // compiler wrote.
    if (id == 0)
      return NotDecodable("has the timer type " + std::to_string(type) +
                          ", which no timer of its code has");
    if (!m_pHelper->SetThisInstructionProxyForThisId(id, proxy))
      return InternalError(kNoDefinitionForId);
  } else if (!m_pHelper->SetThisInstructionProxyForThisId(proxy->id, proxy)) {
    return InternalError(kNoDefinitionForId);
  }
  proxy->operandCount = 3;
  for (int i = 0; i < 3; ++i)
    if (!ReadWordOperand(op[i])) return 0;
  // The compiler writes the control block twice, first and last.
  if (!SameReference(op[0], op[2]))
    return NotDecodable("is a timer or counter whose first and last operands differ");
  return 1;
}
