// ebin_decompiler.h - instruction decoders of the older controller family:
// EBin_DeCompiler (coprocessor generation 3, PLC types 1 and 2) and
// EBin2_DeCompiler (generation 2, PLC type 0). A decoder cuts the code of a
// block file, held in memory, into one instruction proxy per encoded
// instruction; what an address means is the compile helper's business.
// Layer: library (logic_compiler), internal (used by the list inserter).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/ebin_compilehelper.h"
#include "base/ebin_errorreporter.h"

class GFileReaderWriter;

namespace logic_compiler {
inline constexpr const char* kUnitDecompiler = "ebin_decompiler";
}  // namespace logic_compiler

class EBin_DeCompiler : public CObject {
 public:
  explicit EBin_DeCompiler(EBin_Compile_Helper* helper);
  ~EBin_DeCompiler() override;
  EBin_DeCompiler(const EBin_DeCompiler&) = delete;
  EBin_DeCompiler& operator=(const EBin_DeCompiler&) = delete;

  // Binds the decoder to its input (once) and positions it at the code;
  // from here on it reports through the helper's reporter.
  int BeginDecode(CFile* input, DWORD codeStart, BOOL has24ByteHeader);
  // Nonzero when the read position has reached the end of the input.
  int IsAtEndOfCode();
  // The read position in the input (from its first byte); 0 before
  // BeginDecode.
  int GetReadPosition(DWORD& position);
  // Puts the read position back to one GetReadPosition gave.
  int SetReadPosition(DWORD position);
  // Decodes the instruction at the read position into the proxy.
  virtual int DecodeNextInstruction(_InstructionProxy* proxy);
  // Decodes the next instruction and puts the read position back.
  int PeekNextInstruction(_InstructionProxy* proxy);
  // After the instruction at offset `at` could not be read or built: error
  // 8271 naming it, unless the decoder has reported what it found wrong in
  // the file already (one report per file).
  void ReportUnreadInstruction(DWORD at);

  // Operand readers shared with the generation-2 decoder.
  int ReadWordOperand(_OperandProxy*& operand);
  int ReadWordConstantOperand(_OperandProxy*& operand);
  int SetConstantOperand(_OperandProxy*& operand, WORD value);
  void ClearOperandValueHighWords(_InstructionProxy* proxy);

 protected:
  // The instruction a one-byte code of both generations stands for (NOP,
  // AND and OR of blocks, NOT, POP), or 0 for any other first byte.
  static MoxInstrId OneByteInstruction(BYTE first);
  int DecodeBasicOpcode(_InstructionProxy* proxy, BYTE first);
  int DecodeAddressedOpcode(_InstructionProxy* proxy, BYTE first);
  int DecodeFunctionOpcode(_InstructionProxy* proxy, BYTE first);
  // A function's code word (need: the bytes it takes past the first) and the
  // id of the instruction written with it (0 or less: none).
  int ReadFunctionCode(BYTE first, DWORD need, DWORD& code, MoxInstrId& id);
  // The start of an instruction: its position noted, the proxy's operand
  // values cleared above their low words, its first byte read.
  int BeginInstruction(_InstructionProxy* proxy, BYTE& first);
  // Rules 82 and 165 (typed: the timer type word picks the id by code).
  int DecodeTimerCounter(_InstructionProxy* proxy, int typed, DWORD code);
  // Bytes of a bit instruction's address after the first byte.
  virtual DWORD BitAddressBytes() const { return 2; }
  // Reads count word operands into operands 0..count-1 (count set first).
  int ReadUniformWordOperands(_InstructionProxy* proxy, int count);
  // A bit instruction: id by the high nibble of first, address from the
  // helper's bit reader.
  int DecodeBitInstruction(_InstructionProxy* proxy, BYTE first);

  // The internal-error procedure with this unit's name, for a named reason
  // (decompile/ebin_decompiler_faults.h) at the caller's line; returns 0.
  int InternalError(logic_compiler::Fault why, int line = __builtin_LINE());
  // Reports 8271 (the instruction runs past the end of the file) unless
  // count more bytes can be read at the read position; nonzero when they can.
  int Need(DWORD count);
  // Reports 8271, naming the instruction being decoded and what is wrong
  // with it (`what`: bytes no instruction of this code is written as, an
  // address in no memory area, the file's end inside it: the file is not
  // one this compiler wrote), unless the file's damage was reported
  // already; returns 0.
  int NotDecodable(const std::string& what);
  int ReadByte(BYTE& value);
  int ReadWord(WORD& value);

  CFile* m_pInputFile = nullptr;
  EBin_Compile_Helper* m_pHelper = nullptr;
  std::unique_ptr<GFileReaderWriter> m_pReader;
  // The helper's: the decoder reports through the reporter of the run it
  // decodes for (null before BeginDecode).
  EBin_ErrorReporter* m_pReporter = nullptr;
  DWORD m_dwCodeStart = 0;
  DWORD m_dwFileSize = 0;
  // Where the instruction being decoded begins.
  DWORD m_dwInstructionAt = 0;
  // The file's damage is on the console (8271 with what and where).
  bool m_bDamageReported = false;
  DWORD m_adwTimerFunctionCode[3] = {};
  WORD m_awTimerType[3] = {};
  BYTE m_bHas24ByteHeader = 0;
};

// Generation 2: the generation-3 decoder with its own instruction decoding.
class EBin2_DeCompiler : public EBin_DeCompiler {
 public:
  explicit EBin2_DeCompiler(EBin_Compile_Helper* helper);
  ~EBin2_DeCompiler() override;

  int DecodeNextInstruction(_InstructionProxy* proxy) override;

  int ReadSelectorOperand(_OperandProxy*& operand);
  int SkipBytes(WORD count);

 protected:
  DWORD BitAddressBytes() const override { return 1; }
  int DecodeKvtc2BasicOpcode(_InstructionProxy* proxy, BYTE first);
  int DecodeKvtc2AddressedOpcode(_InstructionProxy* proxy, BYTE first);
  int DecodeKvtc2FunctionOpcode(_InstructionProxy* proxy, BYTE first);
  int DecodeLabelPositionJump(_InstructionProxy* proxy);
  int DecodeJump(_InstructionProxy* proxy);
  int DecodeHint(_InstructionProxy* proxy);
};
