// ebin_compiler.h - instruction encoders of the older controller family:
// EBin_Compiler (coprocessor generation 3, KVTC3) and EBin2_Compiler
// (generation 2, KVTC2), with the block-file preamble, block header and
// rung-map writers that serve both.
// Layer: library (logic_compiler), codegen/: internal (not exported).
// Includes base/ (the compile helper, the proxies) and the platform
// stand-ins (mfc, lumo) only.
#pragma once

#include <cstdint>
#include <memory>

#include "base/ebin_compilehelper.h"
#include "base/ebin_errorreporter.h"
#include "base/ebin_format.h"

// The CPU types of the older family are 0 to kMaxPlcType; kNoPlcType stands
// for none attached yet.
inline constexpr std::uint32_t kNoPlcType = 0xFFFFFFFF,
                               kMaxPlcType = logic_compiler::blockfile::kPlcTypeLast;

// A one-byte instruction's code byte is at most this (both generations);
// above it the code byte is a bit instruction whose low nibble carries
// address bits 16-19.
inline constexpr std::uint32_t kMaxOneByteCode = 15;

// Generation-3 encoder; also the owner of the block-file writers.
class EBin_Compiler : public CObject {
 public:
  explicit EBin_Compiler(EBin_Compile_Helper* helper);
  ~EBin_Compiler() override;
  EBin_Compiler(const EBin_Compiler&) = delete;
  EBin_Compiler& operator=(const EBin_Compiler&) = delete;

  // Binds the encoder to the in-memory logic file of a new block.
  int AttachOutputFile(CFile* file, std::uint32_t plcType);

  // ORDER ENCODER VIRTUALS (EBin2_Compiler overrides all eight)
  virtual int CompileInstructionProxy(_InstructionProxy* proxy);
  virtual int EmitHintWithWordValue(std::uint8_t code, std::uint16_t value, int enable);
  virtual int EmitHintRecord(std::uint8_t code, _OperandProxy* operand, int enable);
  virtual int EmitShortExtensionRecord(std::uint8_t number, std::uint16_t value);
  virtual int CompileSimpleInstruction(_InstructionProxy* proxy);
  virtual int CompileTwoByteOpcodeInstruction(_InstructionProxy* proxy);
  virtual int CompileBitOperandInstruction(std::uint32_t code, _OperandProxy* operand);
  virtual int CompileFunctionBitOperand(_OperandProxy* operand, std::uint32_t& byteCount);

  // Block file and rung map (both generations).
  int WriteBlockHeader(std::uint32_t plcType, std::uint32_t language, std::uint8_t lockStatus);
  int WritePreamble();
  int WriteNobHeader(GFileReaderWriter* nobWriter);
  int FinalizeNobFile(GFileReaderWriter* nobWriter, std::uint32_t rungCount);
  int FinalizeBlockHeader(std::uint32_t maxFileSize);
  int WriteProgramBlockTypeByte();

 protected:
  int CompileFunctionInstruction(_InstructionProxy* proxy);
  int CompileStandardFunction(_InstructionProxy* proxy);
  int CompileTimerCounter(_InstructionProxy* proxy);
  int CompileTypedTimerCounter(_InstructionProxy* proxy);
  int CompileTimerCounterOfRule(_InstructionProxy* proxy, int rule);
  int CompileJump(_InstructionProxy* proxy);
  int CompileMcr(_InstructionProxy* proxy);
  int CompileWordOperand(_OperandProxy* operand, std::uint32_t& byteCount);
  int CompileTwoByteConstantOperand(_OperandProxy* operand, std::uint32_t& byteCount);
  int CompileFunctionWordBitOperand(_OperandProxy* operand, std::uint32_t& byteCount);
  // The operands of a function instruction after its code (bytes of it so
  // far), each in the form the generation Self gives a function's operand
  // (Self::CompileFunctionOperand); the logic file grows by the whole
  // instruction.
  template <class Self>
  int CompileFunctionOperands(_InstructionProxy* proxy, std::uint32_t bytes);
  // A function's operand in this generation's form, by its kind.
  int CompileFunctionOperand(_OperandProxy* operand, std::uint32_t& byteCount);
  // An instruction of its code byte alone, or a bit instruction of one
  // BOOL operand (a code byte above kMaxOneByteCode), in either generation.
  int CompileCodeByteInstruction(_InstructionProxy* proxy);

  // The internal-error procedure with this unit's name, for a named reason
  // (codegen/ebin_compiler_faults.h) at the caller's line; returns 0.
  int InternalError(logic_compiler::Fault why, int line = __builtin_LINE());
  // Writes through the logic-file writer; nonzero on success.
  bool PutByte(std::uint32_t v);
  bool PutWordBE(std::uint32_t v);
  bool PutWordLE(std::uint32_t v);
  bool PutDwordBE(std::uint32_t v);
  // A byte, then a word low byte first: an operand's address, in one write.
  bool PutByteAndWordLE(std::uint32_t byte, std::uint32_t word);

  EBin_Compile_Helper* m_pHelper;
  std::unique_ptr<EBin_ErrorReporter> m_pReporter;
  std::unique_ptr<GFileReaderWriter> m_pWriter;
  CFile* m_pOutputFile = nullptr;
  std::uint32_t m_dwBlockLanguage = 0;
  // The block written since the last header has a rung map (its header was
  // written), whose 16-bit rung starts hold the block to 65535 bytes too.
  bool m_bRungMap = false;
  std::uint32_t m_dwKvtc3FunctionMask = 0x80000000;
  std::uint32_t m_dwKvtc2FunctionMask = 0x00800000;
  std::uint32_t m_dwTwoByteCodeMask = 0x0000FF00;
  std::uint32_t m_dwHeaderPosition = logic_compiler::blockfile::kPreambleSize;
};

// Generation-2 encoder: everything of EBin_Compiler except the eight encoding
// operations.
class EBin2_Compiler : public EBin_Compiler {
 public:
  explicit EBin2_Compiler(EBin_Compile_Helper* helper);
  ~EBin2_Compiler() override;

  int CompileInstructionProxy(_InstructionProxy* proxy) override;
  int EmitHintWithWordValue(std::uint8_t code, std::uint16_t value, int enable) override;
  int EmitHintRecord(std::uint8_t code, _OperandProxy* operand, int enable) override;
  int EmitShortExtensionRecord(std::uint8_t number, std::uint16_t value) override;
  int CompileSimpleInstruction(_InstructionProxy* proxy) override;
  int CompileTwoByteOpcodeInstruction(_InstructionProxy* proxy) override;
  int CompileBitOperandInstruction(std::uint32_t code, _OperandProxy* operand) override;
  int CompileFunctionBitOperand(_OperandProxy* operand, std::uint32_t& byteCount) override;

 protected:
  int CompileThreeByteFunction(_InstructionProxy* proxy);
  int CompileKvtc2Mcr(_InstructionProxy* proxy);
  int CompileKvtc2EndMcr(_InstructionProxy* proxy);
  int CompileKvtc2Label(_InstructionProxy* proxy);
  int CompileKvtc2WordOperand(_OperandProxy* operand, std::uint32_t& byteCount);
  int CompileOneByteConstantOperand(_OperandProxy* operand, std::uint32_t& byteCount);
  int CompileWordAreaBitsOperand(_OperandProxy* operand, std::uint32_t& byteCount);
  int CompileFunctionOperand(_OperandProxy* operand, std::uint32_t& byteCount);

 private:
  // The operand loop of the base encodes through CompileFunctionOperand.
  friend class EBin_Compiler;
  int WriteTwoByteCodeWithConstant(_InstructionProxy* proxy);
};
