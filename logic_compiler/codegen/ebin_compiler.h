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

// Block-file layout of the older family (all multi-byte fields least
// significant byte first unless stated).
namespace logic_compiler::blockfile {
inline constexpr std::uint32_t kPreambleSize = 24;
inline constexpr std::uint32_t kHeaderSize = 120;
inline constexpr std::uint32_t kCodeStart = kPreambleSize + kHeaderSize;  // 144
inline constexpr std::uint32_t kNobHeaderSize = 48;
inline constexpr std::uint32_t kNobRecordSize = 8;
inline constexpr char kMagic[] = "VOVA";
// An external C block is measured against this size, whatever the CPU allows.
inline constexpr std::uint32_t kExternalCMaxFileSize = 512000;
// Header offsets (file position = 24 + offset).
inline constexpr std::uint32_t kHdrChecksumByte = 1, kHdrChecksumWord = 2, kHdrCodeSize = 6,
                               kHdrCompany = 8, kHdrTotalSize = 26, kHdrNotMain = 35,
                               kHdrGroupsHigh = 40, kHdrGroupsLow = 42, kHdrHighestRefs = 62;
// Highest-reference words stored in the header (entries 0-28 of the table).
inline constexpr std::uint32_t kHeaderHighestRefWords = 29;
// Program block types.
inline constexpr std::uint8_t kBlockSubroutine = 14, kBlockExternalC = 15, kBlockMain = 18;
// Block languages.
inline constexpr std::uint32_t kLanguageLD = 1, kLanguageIL = 2, kLanguageExternalC = 3;
// Rung-map positions.
inline constexpr std::uint32_t kNobChecksumByte = 8, kNobChecksumWord = 10;
inline constexpr std::uint32_t kNobRungCountPositions[] = {26, 38, 46};
// The rung-map checksum covers the logic file from this position on.
inline constexpr std::uint32_t kNobChecksumStart = 120;
// The block checksum covers the logic file from the company field on.
inline constexpr std::uint32_t kBlockChecksumStart = kPreambleSize + kHdrCompany;  // 32
}  // namespace logic_compiler::blockfile

// Hint codes written by the list compiler in front of the instructions they
// describe. Codes 1-7, 16, 34 and above 40 are never written.
enum EHintCode : std::uint8_t {
  kHintNestedBlock = 0,
  kHintXorSequence = 8,
  kHintIlNot = 9,
  kHintBoolAccumulatorStart = 10,
  kHintIntAccumulatorStart = 11,
  kHintAccumulatorMaxNesting = 12,
  kHintIlTimerCounter = 13,
  kHintIlShiftRegister = 14,
  kHintIlShiftWord = 15,
  kHintIlBitSequencer = 17,
  kHintIlStoreDint = 18,
  kHintIlStoreReal = 19,
  kHintIlLoadEno = 20,
  kHintConditionalJump = 21,
  kHintIlReturn = 22,
  kHintConditionalCall = 23,
  kHintStoreEnoAfterFunction = 24,
  kHintNotBlock = 25,
  kHintXorBlock = 26,
  kHintIlPid = 27,
  kHintIlSer = 28,
  kHintConditionalReturn = 29,
  kHintConversionLabel = 30,
  kHintIlDrum = 31,
  kHintIlScale = 32,
  kHintBoolAccumulatorFromEno = 33,
  kHintFindHome = 35,
  kHintGoHome = 36,
  kHintBlending = 37,
  kHintJogging = 38,
  kHintStopMotion = 39,
  kHintModbusTcp = 40,
};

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

  std::uint32_t GetBlockLanguage() const { return m_dwBlockLanguage; }

 protected:
  int CompileFunctionInstruction(_InstructionProxy* proxy);
  int CompileStandardFunction(_InstructionProxy* proxy);
  int CompileTimerCounter(_InstructionProxy* proxy);
  int CompileTypedTimerCounter(_InstructionProxy* proxy);
  int CompileJump(_InstructionProxy* proxy);
  int CompileMcr(_InstructionProxy* proxy);
  int CompileWordOperand(_OperandProxy* operand, std::uint32_t& byteCount);
  int CompileTwoByteConstantOperand(_OperandProxy* operand, std::uint32_t& byteCount);
  int CompileFunctionWordBitOperand(_OperandProxy* operand, std::uint32_t& byteCount);

  // The internal-error procedure with this unit's name; returns 0.
  int InternalError(int line);
  // Writes through the logic-file writer; nonzero on success.
  bool PutByte(std::uint32_t v);
  bool PutWordBE(std::uint32_t v);
  bool PutWordLE(std::uint32_t v);
  bool PutDwordBE(std::uint32_t v);

  EBin_Compile_Helper* m_pHelper;
  std::unique_ptr<EBin_ErrorReporter> m_pReporter;
  std::unique_ptr<GFileReaderWriter> m_pWriter;
  CFile* m_pOutputFile = nullptr;
  std::uint32_t m_dwBlockLanguage = 0;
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

 private:
  int WriteTwoByteCodeWithConstant(_InstructionProxy* proxy);
};
