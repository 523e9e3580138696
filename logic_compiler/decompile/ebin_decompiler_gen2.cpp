// ebin_decompiler_gen2.cpp - EBin2_DeCompiler: the generation-2 (KVTC2)
// instruction decoding: one-byte bit addresses, three-byte function codes,
// selector operands, filler bytes, extension records for jumps and labels
// and the six-byte hint record.
// Layer: library (logic_compiler), internal.
#include "base/ebin_blockfile_damage.h"
#include "base/ebin_format.h"
#include "base/ebin_ids.h"
#include "decompile/ebin_decompiler.h"
#include "decompile/ebin_decompiler_faults.h"
#include "lumo/gfile.h"

namespace {

using namespace logic_compiler::decoder_faults;
using logic_compiler::damage::Byte;
using logic_compiler::damage::Hex;

// What a decoder finds wrong with bytes that no instruction is written as.
std::string NoInstructionBegins(BYTE first) {
  // The text is a bare predicate, like the other phrases given to NotDecodable here ("is a jump
  // ...", "has an operand ..."), so a new message should start with a verb too.
  return "begins with " + Byte(first) + ", as no instruction does";
}
std::string NoInstructionHas(BYTE first, BYTE second) {
  return "has " + Byte(second) + " after its first byte " + Byte(first) +
         ", as no instruction does";
}

using namespace logic_compiler::ebin_ids;
using logic_compiler::blockfile::gen2::kHintLead;
// A jump is followed by the extension record of its label.
constexpr BYTE kJumpLabelRecord = logic_compiler::blockfile::gen2::kExtensionBase +
                                  logic_compiler::blockfile::gen2::kExtJumpLabel;
// The label number of a 0x70 jump lies at (w - kLabelPositionBase) + the
// software header + 2.
constexpr DWORD kLabelPositionBase = 4096;

// Operand shapes of the generation-2 function rules.
struct Shape {
  // DecodeKvtc2FunctionOpcode hands this to ReadUniformWordOperands, which fills the proxy's
  // operands.
  int count;    // word operands read in order (uniform rules)
  // In the table below an odd operand count goes with a filler byte and an even one without,
  // except for the sequence record, which has one word and no filler. The mixed rules in
  // DecodeKvtc2FunctionOpcode follow the same pattern: three operands read, then a filler; two,
  // four or six, none. A wrong flag here would leave the reader one byte off for the next
  // instruction.
  bool filler;  // one byte follows the operands
};

// Returns false, with shape untouched, for a rule whose operands are not plain words in order. The
// caller asks here first and reaches its own switch only on false, so a rule listed in both places
// would never get to its case there.
bool UniformShape(int rule, Shape& shape) {
  switch (rule) {
    case kRuleNoOperands:
      shape = {0, false};
      return true;
    case kRuleKvtc2Call:
    case kRuleKvtc2NumberedMcr:
      shape = {1, true};
      return true;
    // The sequence-event record and the scale function, as the compiler
    // writes them for this generation too: one word, and six words.
    case kRuleSequenceRecord:
      shape = {1, false};
      return true;
    case kRuleScale:
      shape = {6, false};
      return true;
    case kRuleKvtc2IntCompare:
    case kRuleKvtc2DintCompare:
    case kRuleKvtc2IntLengthNoOut:
    case kRuleKvtc2IntOneInOneOut:
    case kRuleKvtc2DintOneInOneOut:
    case kRuleKvtc2ServiceRequest:
      shape = {2, false};
      return true;
    case kRuleKvtc2CommRequest:
    case kRuleKvtc2DoIo:
    case kRuleKvtc2IntThreeIn:
    case kRuleKvtc2DintRange:
    case kRuleKvtc2BitTest:
    case kRuleKvtc2IntTwoInOneOut:
    case kRuleKvtc2DintTwoInOneOut:
    case kRuleKvtc2IntOneInLength:
      shape = {3, true};
      return true;
    case kRuleKvtc2BitSequencer:
    case kRuleKvtc2BitMask:
    case kRuleKvtc2Shift:
    case kRuleKvtc2Pid:
    case kRuleKvtc2ShiftRegisterWord:
      shape = {4, false};
      return true;
    case kRuleKvtc2DintSearch:
    case kRuleKvtc2SearchWord:
    case kRuleKvtc2SearchByte:
      shape = {5, true};
      return true;
    case kRuleKvtc2ArrayMove:
    case kRuleKvtc2ArrayMoveBytes:
      shape = {6, false};
      return true;
    case kRuleKvtc2MaskCompare:
      shape = {7, true};
      return true;
    case kRuleKvtc2BlockMoveInt:
      shape = {8, false};
      return true;
    default:
      return false;
  }
}

}  // namespace

EBin2_DeCompiler::EBin2_DeCompiler(EBin_Compile_Helper* helper) : EBin_DeCompiler(helper) {}

EBin2_DeCompiler::~EBin2_DeCompiler() = default;

// Need is asked for the whole count first, so a read that fails afterwards is an internal error
// and not damage in the input. The skipped values are not looked at.
int EBin2_DeCompiler::SkipBytes(WORD count) {
  if (!Need(count)) return 0;
  for (WORD i = 0; i < count; ++i) {
    BYTE b = 0;
    if (!m_pReader->ReadOneByte(b)) return InternalError(kReadFailed);
  }
  return 1;
}

// The high half of the first byte picks the decoder: 0x04 gives 0 and goes to the basic opcodes,
// 0x72 gives 7 and goes to the addressed ones.
int EBin2_DeCompiler::DecodeNextInstruction(_InstructionProxy* proxy) {
  BYTE first = 0;
  if (!BeginInstruction(proxy, first)) return 0;
  return (first >> 4) == 0 ? DecodeKvtc2BasicOpcode(proxy, first)
                           : DecodeKvtc2AddressedOpcode(proxy, first);
}

// Handles first bytes 0x00 to 0x0F. The operand count starts at 0, which is what a one-byte
// instruction keeps; 0x03 and 0x04 carry a second byte and a constant word and end with a count of
// 1.
int EBin2_DeCompiler::DecodeKvtc2BasicOpcode(_InstructionProxy* proxy, BYTE first) {
  if (!proxy->operands[0] || !proxy->operands[1]) return InternalError(kNoOperand);
  proxy->operandCount = 0;
  MoxInstrId id = 0;
  switch (first) {
    case 0x03:
    case 0x04: {
      BYTE second = 0;
      if (!ReadByte(second)) return 0;
      if (first == 0x03) {
        // The second byte tells apart two instructions that share 0x03: 03 00 and 03 F4 end an
        // MCR, 03 F2 is a label. The constant that follows is read the same way for both, and for
        // 0x04, below.
        if (second == 0x00 || second == 0xF4)
          id = kIdEndMcrN;
        else if (second == 0xF2)
          id = kIdLabelN;
        else
          return NotDecodable(NoInstructionHas(first, second));
      } else {
        if (second != 0xF3 && second != 0x00) return NotDecodable(NoInstructionHas(first, second));
        id = kIdMcrN;
      }
      if (!ReadWordConstantOperand(proxy->operands[0])) return 0;
      if (!m_pHelper->SetThisInstructionProxyForThisId(id, proxy))
        return InternalError(kNoDefinitionForId);
      // Set after the definition has been assigned to the proxy, so this count stands whatever
      // that call leaves there.
      proxy->operandCount = 1;
      return 1;
    }
    default:  // the one-byte instructions; 0x07 to 0x0F
      // The assignment inside the condition is intended: an id of 0 means no such instruction and
      // falls through to the error, any other leaves the switch for the shared exit below.
      if ((id = OneByteInstruction(first))) break;
      return NotDecodable(NoInstructionBegins(first));
  }
  return m_pHelper->SetThisInstructionProxyForThisId(id, proxy) ? 1
                                                                : InternalError(kNoDefinitionForId);
}

// Splits by the high half of the first byte: 7 is a jump, 8 a function, F a comment, label or hint
// record. What remains, 1 to 6 and 9 to E, is taken as a bit instruction, so 0x35 goes to
// DecodeBitInstruction.
int EBin2_DeCompiler::DecodeKvtc2AddressedOpcode(_InstructionProxy* proxy, BYTE first) {
  if (!proxy->operands[0]) return InternalError(kNoOperand);
  proxy->operandCount = 1;
  switch (first >> 4) {
    case 0x7:
      switch (first & 0x0F) {
        case 0x0:
          // The three jump forms differ in where the label number is found: 0x70 gives a position
          // to look it up at, 0x71 holds it directly, and 0x72 has it in the record behind the
          // jump. The first two yield the same id, kIdJumpN.
          return DecodeLabelPositionJump(proxy);
        case 0x1:
          if (!ReadWordConstantOperand(proxy->operands[0])) return 0;
          if (!m_pHelper->SetThisInstructionProxyForThisId(kIdJumpN, proxy))
            return InternalError(kNoDefinitionForId);
          proxy->operandCount = 1;
          return 1;
        case 0x2:
          return DecodeJump(proxy);
        default:
          return NotDecodable(NoInstructionBegins(first));
      }
    case 0x8:
      return DecodeKvtc2FunctionOpcode(proxy, first);
    case 0xF:
      switch (first & 0x0F) {
        case 0x1:
        case 0x2:
        case 0x5: {
          // 0xF2 is the label record of id 344 whose code has no second
          // byte: the encoder writes it like the label of 0xF5.
          const MoxInstrId id = (first & 0x0F) == 1   ? kIdComment
                                : (first & 0x0F) == 2 ? kIdLabelN
                                                      : kIdLabel;
          if (!ReadWordConstantOperand(proxy->operands[0])) return 0;
          if (!m_pHelper->SetThisInstructionProxyForThisId(id, proxy))
            return InternalError(kNoDefinitionForId);
          proxy->operandCount = 1;
          return 1;
        }
        case 0x7:
          return DecodeHint(proxy);
        default:
          return NotDecodable(NoInstructionBegins(first));
      }
    default:
      return DecodeBitInstruction(proxy, first);
  }
}

// The instruction holds only a position, so the label number is fetched from elsewhere in the file
// and the reader is then put back.
int EBin2_DeCompiler::DecodeLabelPositionJump(_InstructionProxy* proxy) {
  WORD w = 0;
  if (!ReadWord(w)) return 0;
  if (w == 0) return NotDecodable("is a jump to label position 0, which no label has");
  if (!m_pHelper->SetThisInstructionProxyForThisId(kIdJumpN, proxy))
    return InternalError(kNoDefinitionForId);
  // Taken after the operand word has been read, so restoring it leaves the reader at the next
  // instruction.
  DWORD saved = 0;
  if (!m_pReader->GetFilePosition(saved)) return InternalError(kPositionUnknown);
  // A position before the label base or outside the file is a damaged file.
  const long long p =
      static_cast<long long>(w) - kLabelPositionBase + m_pHelper->GetSoftwareHeaderSize() + 2;
  // The sum is signed and 64 bits wide so that a small w goes negative instead of wrapping: with a
  // header size of 100, w = 1 gives 1 - 4096 + 100 + 2 = -3993 and is refused, while w = 4112
  // gives 118. The label number takes two bytes, so in a file of 1000 bytes 998 is the last
  // position accepted.
  if (p < 0 || p + 2 > static_cast<long long>(m_dwFileSize))
    return NotDecodable("is a jump to label position " + Hex(w) +
                        ", whose label number lies outside the file");
  WORD label = 0;
  // The order of this chain matters: seek to the label, read its number, seek back.
  if (!m_pReader->SetFilePosition(static_cast<DWORD>(p)) ||
      !m_pReader->ReadTwoByteWordByteSwapped(label) || !m_pReader->SetFilePosition(saved))
    return InternalError(kReadFailed);
  proxy->operandCount = 1;
  return SetConstantOperand(proxy->operands[0], label);
}

// The first word is read only to get past it; its value is not used. The label number comes from
// the record that must follow.
int EBin2_DeCompiler::DecodeJump(_InstructionProxy* proxy) {
  WORD skipped = 0;
  BYTE record = 0;
  if (!ReadWord(skipped) || !ReadByte(record)) return 0;
  if (record != kJumpLabelRecord)
    return NotDecodable("is a jump followed by " + Byte(record) + ", not by its label record " +
                        Byte(kJumpLabelRecord));
  if (!ReadWordConstantOperand(proxy->operands[0])) return 0;
  if (!m_pHelper->SetThisInstructionProxyForThisId(kIdJump, proxy))
    return InternalError(kNoDefinitionForId);
  proxy->operandCount = 1;
  return 1;
}

// The bytes after the first are code, a2, lead, a1, a0: the fixed lead byte stands inside the
// address, between its high byte and its two low ones.
int EBin2_DeCompiler::DecodeHint(_InstructionProxy* proxy) {
  // The caller has checked only the first operand slot.
  if (!proxy->operands[1]) return InternalError(kNoOperand);
  BYTE code = 0, a2 = 0, lead = 0, a1 = 0, a0 = 0;
  if (!ReadByte(code) || !ReadByte(a2) || !ReadByte(lead)) return 0;
  // Checked before the last two bytes are read, so a wrong lead is reported even where the input
  // ends right after it.
  if (lead != kHintLead)
    return NotDecodable("is a hint record whose fourth byte is " + Byte(lead) + ", not " +
                        Byte(kHintLead));
  if (!ReadByte(a1) || !ReadByte(a0)) return 0;
  if (!m_pHelper->SetThisInstructionProxyForThisId(kIdHint, proxy))
    return InternalError(kNoDefinitionForId);
  if (!SetConstantOperand(proxy->operands[0], code)) return 0;
  // For example a2 = 0x01, a1 = 0x02 and a0 = 0x03 give 0x010203.
  const DWORD address = DWORD{a2} * 65536u + DWORD{a1} * 256u + a0;
  if (!m_pHelper->DecipherWordOffsetFromPlc(proxy->operands[1], address))
    return NotDecodable("is a hint record whose address (" + Hex(address) +
                        ") names no reference of a memory area");
  proxy->operandCount = 2;
  return 1;
}

// Reads a selector byte and a word. With selector 0 or a low half of 1, the selector is the top
// byte of the address; with a low half of 2, the word alone is the address and the high half is a
// bit number. Other selectors, such as 0x10, are refused.
int EBin2_DeCompiler::ReadSelectorOperand(_OperandProxy*& operand) {
  if (!operand) return InternalError(kNoOperand);
  if (!m_pReader) return InternalError(kNotBound);
  BYTE s = 0;
  WORD w = 0;
  DWORD at = 0;
  // Taken before the selector is read, so that messages name the offset where the operand starts.
  if (!m_pReader->GetFilePosition(at)) return InternalError(kPositionUnknown);
  if (!ReadByte(s) || !ReadWord(w)) return 0;
  const auto noArea = [&](DWORD address) {
    return NotDecodable("has an operand at offset " + Hex(at) + " whose address (" + Hex(address) +
                        ") names no reference of a memory area");
  };
  // For example s = 0x21 and w = 0x0304 give the address 0x210304.
  if (s == 0 || (s & 0x0F) == 1) {
    const DWORD address = DWORD{s} * 65536u + w;
    return m_pHelper->DecipherWordOffsetFromPlc(operand, address) ? 1 : noArea(address);
  }
  if ((s & 0x0F) != 2)
    return NotDecodable("has an operand at offset " + Hex(at) + " whose selector " + Byte(s) +
                        " no operand is written with");
  if (!m_pHelper->DecipherWordOffsetFromPlc(operand, w)) return noArea(w);
  // The area is known only once the address has been deciphered, so this test cannot come earlier.
  if (EBin_Compile_Helper::IsThisMemoryAreaBitAddressable(operand->area)) {
    // A bit, one bit wide (the word it was read from named its byte).
    operand->kind = PROXY_OP_BOOL;
    operand->size = 1;
    // Adds the bit number, 0 to 15, to the low 16 bits alone: a value of 0x00010011 with selector
    // 0x32 becomes 0x00010014. The mask keeps a carry out of the upper half, which the next line
    // preserves.
    const std::int32_t low = ((operand->value & 0xFFFF) + (s >> 4)) & 0xFFFF;
    operand->value = (operand->value & ~0xFFFF) | low;
  } else {
    // The selector's high half has no effect in an area that is not bit addressable.
    operand->kind = PROXY_OP_WORD;
  }
  return 1;
}

// The function code gives the id, the id's definition gives the rule, and the rule decides how the
// operand bytes are read.
int EBin2_DeCompiler::DecodeKvtc2FunctionOpcode(_InstructionProxy* proxy, BYTE first) {
  DWORD code = 0;
  MoxInstrId id = 0;
  if (!ReadFunctionCode(first, 2, code, id)) return 0;
  // The id comes from the input here, so a missing definition counts as undecodable bytes;
  // elsewhere in these decoders, where the id is already settled, it is an internal error.
  if (id <= 0 || !m_pHelper->SetThisInstructionProxyForThisId(id, proxy) || !proxy->definition)
    return NotDecodable("has the function code " + Hex(code) + ", which no instruction has");
  const int rule = m_pHelper->GetProxyRuleType(proxy);
  _OperandProxy** op = proxy->operands;
  Shape shape{};
  if (UniformShape(rule, shape)) {
    if (!ReadUniformWordOperands(proxy, shape.count)) return 0;
    return !shape.filler || SkipBytes(1);
  }
  switch (rule) {
    case kRuleKvtc2Counter:  // W into 1, W into 0
      proxy->operandCount = 2;
      if (!op[0] || !op[1]) return InternalError(kNoOperand);
      // The operands are stored in reverse: the first word read belongs to operand 1. As && runs
      // left to right, the order of the calls is the order in the input.
      return ReadWordOperand(op[1]) && ReadWordOperand(op[0]);
    case kRuleKvtc2MoveBool:  // S W S, filler
      proxy->operandCount = 3;
      if (!op[0] || !op[1] || !op[2]) return InternalError(kNoOperand);
      // The outer operands may name single bits and so carry a selector; the middle one is a plain
      // word.
      return ReadSelectorOperand(op[0]) && ReadWordOperand(op[1]) && ReadSelectorOperand(op[2]) &&
             SkipBytes(1);
    case kRuleKvtc2ShiftRegisterBit:  // S S W S
      proxy->operandCount = 4;
      // Every slot is checked before the first operand is read.
      for (int i = 0; i < 4; ++i)
        if (!op[i]) return InternalError(kNoOperand);
      return ReadSelectorOperand(op[0]) && ReadSelectorOperand(op[1]) && ReadWordOperand(op[2]) &&
             ReadSelectorOperand(op[3]);
    case kRuleKvtc2ArrayMoveBool:  // S W W W W S
      proxy->operandCount = 6;
      for (int i = 0; i < 6; ++i)
        if (!op[i]) return InternalError(kNoOperand);
      if (!ReadSelectorOperand(op[0])) return 0;
      // Operands 1 to 4 are plain words between the two selector operands.
      for (int i = 1; i <= 4; ++i)
        if (!ReadWordOperand(op[i])) return 0;
      return ReadSelectorOperand(op[5]);
    case kRuleKvtc2Timer:  // W into 2, 1, 0; two counted; filler
      proxy->operandCount = 2;
      if (!op[0] || !op[1] || !op[2]) return InternalError(kNoOperand);
      // Words A, B, C go to operands 2, 1 and 0. Operand 2 has to be read to keep the reader in
      // step, though the count of 2 leaves it out.
      return ReadWordOperand(op[2]) && ReadWordOperand(op[1]) && ReadWordOperand(op[0]) &&
             SkipBytes(1);
    default:  // 76 and every rule without a generation-2 form
      return NotDecodable("has the function code " + Hex(code) +
                          ", whose instruction has no generation-2 form");
  }
}
