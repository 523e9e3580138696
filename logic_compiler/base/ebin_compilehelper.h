// logic_compiler (library): EBin_Compile_Helper, the compile helper shared
// by the list compiler, the encoders, the newer-family compiler and the
// decompiler: instruction cache and proxies, memory-area address encoding,
// function groups, highest references, block bookkeeping, block lock,
// company field, checksums, jump and label fix-ups and the debug listing.
// Its members are defined in ebin_compilehelper*.cpp (the archive
// checksums are archive/'s own class, EBin_ArchiveChecksum).
// Layer: library (logic_compiler), base/: the shared machinery of every
// road. Nothing in base/ includes another folder of the library.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/ebin_errorreporter.h"
#include "base/ebin_export.h"
#include "base/ebin_format.h"
#include "base/ebin_proxy.h"
#include "base/ebin_readresult.h"
#include "mfc/afx.h"
#include "sorn/instructionset.h"
#include "sorn/sorn_types.h"

class GFileReaderWriter;
struct EBin_Compile_HelperTestAccess;

class EBIN_EXPORT EBin_Compile_Helper : public CObject {
  friend struct EBin_Compile_HelperTestAccess;

 public:
  // Table sizes.
  static constexpr int kDefinitionCacheSize = 22;  // ids cached at initialisation
  static constexpr int kGroupMaskCount = 33;       // group 0 (none) and groups 1..32
  static constexpr int kBitBaseCount = 14;         // bit bases by area bit number
  static constexpr int kWordBaseCount = 15;        // word bases by area bit number (constant 14)
  static constexpr int kHighestRefSlots = 36;      // highest references by area slot
  static constexpr int kHeaderHighestRefSlots =    // slots in the block header
      static_cast<int>(logic_compiler::blockfile::kHeaderHighestRefWords);
  static constexpr int kPasswordBytes = 3;
  // What GetInstrBinaryDword gives for an instruction it has no code of.
  static constexpr DWORD kNoBinaryCode = 0xFFFFFFFF;
  // The company field when the message table names none.
  static constexpr char kDefaultCompany[] = "MOX";

  // Function-group values set by name.
  static constexpr DWORD kGroupsStartGen3 = 0x80200000;  // groups 1 and 11
  static constexpr DWORD kGroupsStartGen2 = 0x80000000;  // group 1
  static constexpr DWORD kGroup6 = 0x04000000;
  static constexpr DWORD kGroupPeriodicSubroutine = 0x02000000;  // group 7
  static constexpr DWORD kGroupInterrupt = 0x00020000;           // group 15
  static constexpr DWORD kGroupsExternalC = 0x00280000;          // groups 11 and 13

  // The ids whose definitions are cached, in fetch order.
  static constexpr MoxInstrId kCachedIds[kDefinitionCacheSize] = {7, 8,  9, 10, 11, 12,  20,  19,  21, 22, 0,
                                                                  13, 14, 17, 18, 3, 4, 351, 546, 352, 1, 2};

  // ---- construction (compile helper) --------------------------------------
  // A null set is an internal error (message box: there is no reporter
  // yet); the helper is still made and Initialize refuses it.
  EBin_Compile_Helper(HInstructionSet* set, int generation3);
  // No instruction set, generation 2, its own reporter: checksum services
  // only.
  EBin_Compile_Helper();
  ~EBin_Compile_Helper() override;
  EBin_Compile_Helper(const EBin_Compile_Helper&) = delete;
  EBin_Compile_Helper& operator=(const EBin_Compile_Helper&) = delete;

  int Initialize(int reset);
  int HelperIsInitialized(int reset);
  int CacheInstructions();
  void SetKvtcFileType(int generation3);

  // ---- instruction data ---------------------------------------------------
  DWORD GetInstrBinaryDword(MoxInstrId id);
  DWORD GetInstrBinaryDword(_InstructionProxy* proxy);
  WORD GetInstrTimerType(MoxInstrId id);
  WORD GetInstrTimerType(_InstructionProxy* proxy);
  EProxyRules GetProxyRuleType(const _InstructionProxy* proxy);
  MoxInstrId GetIdForFunctionWithBinaryCode(DWORD code);

  // ---- proxies ------------------------------------------------------------
  void CreateInstructionProxy(_InstructionProxy*& proxy);
  void DestroyInstructionProxy(_InstructionProxy*& proxy);
  int GetInstructionDefinitionFromId(MoxInstrId id, HInstructionDefinition*& definition);
  int SetThisInstructionProxyForThisId(MoxInstrId id, _InstructionProxy* proxy);
  // Told the id whose definition a lookup did not find in the instruction
  // set, before the lookup's internal-error report: a caller that knows
  // what asked for the id (an instruction whose code for this CPU takes
  // one the set lacks) refuses it there with its own number, and the
  // report then stays silent. None by default.
  using MissingDefinitionHandler = std::function<void(MoxInstrId id)>;
  void SetMissingDefinitionHandler(MissingDefinitionHandler handler) {
    m_onMissingDefinition = std::move(handler);
  }
  // Told the operand a numbered refusal of the address encoding concerns
  // (a reference past its area's end, an operand running past it, a
  // register for a bit, bits read by bytes off a byte's first bit, a
  // constant wider than the code holds), before the report: a caller that
  // knows where the operand was written points the report there. None by
  // default.
  using OperandRefusalHandler = std::function<void(const _OperandProxy& operand)>;
  void SetOperandRefusalHandler(OperandRefusalHandler handler) {
    m_onOperandRefusal = std::move(handler);
  }
  void NoteRefusedOperand(const _OperandProxy& operand) const {
    if (m_onOperandRefusal) m_onOperandRefusal(operand);
  }
  int MoveOperandProxyInfo(const _OperandProxy* source, _OperandProxy* destination);
  int SetOpProxyDataTypeAndSizeBasedOnOpDetailsDataType(EDataType type, _OperandProxy* operand);

  // ---- function groups ----------------------------------------------------
  int SetFunctionGroupUsedForThisInstruction(_InstructionProxy* proxy);
  int SetFunctionGroupUsedForThisBlock(DWORD mask);
  int SetFunctionGroupsToIncludeSarnTimedInterupt();
  int SetFunctionGroupsToIncludeSarnIOInterupt();
  int SetMainForPeriodicSubroutine();
  int SetFunctionGroupsForExternalCBlock();
  DWORD GetFunctionGroupsNeeded() const { return m_dwFunctionGroups; }
  DWORD GetGroupMask(int group) const;

  // ---- highest references -------------------------------------------------
  int SetHighestReferenceUsed(MoxMemoryRangeEnum area, DWORD reference);
  DWORD* GetHighestReferenceUsedArray();
  int SetHighestReferenceUsedArray(const WORD* words);
  // The slot of an area in the highest-reference table, or -1.
  static int HighestReferenceSlot(MoxMemoryRangeEnum area);
  // The highest reference a compile for the generation can record for an
  // area (its bits, or its registers, up to the highest reference an
  // operand carries); 0 for an area the generation's code has no address
  // of.
  static DWORD HighestReferenceOfArea(MoxMemoryRangeEnum area, int generation3);

  // ---- block file bookkeeping ---------------------------------------------
  void AddThisNumberOfBytesToLogicFileSize(DWORD count) { m_dwLogicFileBytes += count; }
  DWORD GetNumberBytesWrittenToLogicFile() const { return m_dwLogicFileBytes; }
  void SetPdtFileTypeMain(int main);
  eProgramBlockType GetProgramBlockType() const { return m_eProgramBlockType; }
  void SetProgramBlockType(eProgramBlockType type) { m_eProgramBlockType = type; }
  DWORD GetSoftwareHeaderSize() const { return m_dwSoftwareHeaderSize; }
  void SetSoftwareHeaderSize(DWORD size) { m_dwSoftwareHeaderSize = size; }
  int AddJumpOrMcr();
  // The three-character company field (message 6107, "MOX" without it);
  // null after an internal error when it is not 3 characters long.
  const char* GetCompanyNameField();
  int GetCheckSums(BYTE& checksumByte, WORD& checksumWord);

  // ---- memory areas -------------------------------------------------------
  // Each asked per operand: one area (a single bit of the enumeration) is
  // tested against the set of such areas; a mix of areas is neither.
  static int IsThisMemoryAreaBitAddressable(MoxMemoryRangeEnum area) {
    constexpr std::uint32_t kBitAreas = MOX_I | MOX_Q | MOX_M | MOX_G | MOX_T | MOX_S | MOX_SA |
                                        MOX_SB | MOX_SC | MOX_GA | MOX_GB | MOX_GC | MOX_GD |
                                        MOX_GE;
    return OneAreaOf(area, kBitAreas);
  }
  static int IsThisMemoryAreaOnlyWordAddressable(MoxMemoryRangeEnum area) {
    constexpr std::uint32_t kWordAreas = MOX_AI | MOX_AQ | MOX_R | MOX_L | MOX_P | MOX_W;
    return OneAreaOf(area, kWordAreas);
  }
  int ConvertKvtc3WordProxyToBit(_OperandProxy* operand);
  // 1 when a generation-3 function bit operand at this bit address reads
  // back as the same bit: the decoder takes every function operand for a
  // word address, and a bit address that is no word address of a memory
  // area cannot come back. No report.
  int IsFunctionBitAddressReadable(std::uint32_t address);

  // ---- block lock ---------------------------------------------------------
  BINLOCKSTATE GetBlockLockStatus() const { return m_eLockStatus; }
  int SetBlockLockStatus(BINLOCKSTATE status) { m_eLockStatus = status; return 1; }
  BYTE GetPassWordEncryptedByte() const { return m_byPassWordEncrypted; }
  int SetPassWordEncryptedByte(BYTE b) { m_byPassWordEncrypted = b; return 1; }
  WORD GetPassWordTimeStampWord() const { return m_wPassWordTimeStamp; }
  int SetPassWordTimeStampWord(WORD w) { m_wPassWordTimeStamp = w; return 1; }
  const BYTE* GetPassWordBytes() const { return m_pPassWordBytes.get(); }
  int SetPassWordBytes(const BYTE* bytes);

  // ---- address encoding and decoding (ebin_compilehelper_address.cpp) -----
  int ComputeBitOffsetForPlc(_OperandProxy* operand, DWORD& address, int track);
  int ComputeBitOffsetFunctionForPlc(_OperandProxy* operand, DWORD& address, int track);
  int ComputeWordOffsetForPlc(_OperandProxy* operand, DWORD& address, int track);
  int DecipherBitOffsetFromPlc(_OperandProxy* operand, DWORD address);
  int DecipherWordOffsetFromPlc(_OperandProxy* operand, DWORD address);
  int Assemble3ByteAddressDword(BYTE high, WORD low, DWORD& address);
  int Assemble2ByteAddressDword(BYTE high, BYTE low, DWORD& address);
  int GetAddressDwordFromPdt(BYTE first, GFileReaderWriter* reader, DWORD& address);
  int GetBitAddressDwordFromPdt(BYTE first, GFileReaderWriter* reader, DWORD& address);
  int GetFunctionBinaryDwordFromPdt(BYTE first, GFileReaderWriter* reader, DWORD& code);

  // ---- debug listing (ebin_compilehelper_debug.cpp) -----------------------
  int DebugTextInstructionOutput(GFileReaderWriter* writer, _InstructionProxy* proxy, int wires, int kinds);
  int DebugWireInfoOutput(GFileReaderWriter* writer, _InstructionProxy* proxy);
  int DebugWriteOperand(GFileReaderWriter* writer, _OperandProxy* operand, int kinds);
  int DebugTextLineOutput(GFileReaderWriter* writer, const char* text);
  int DebugTextOutput(GFileReaderWriter* writer, const char* text);
  int DebugTextOutput(GFileReaderWriter* writer, WORD number);
  int DebugRungRowColumnOutput(GFileReaderWriter* writer, int rung, int row, int column);
  int DebugRowColumnOutput(GFileReaderWriter* writer, int row, int column);
  int DebugSetWireConnectionRite(GFileReaderWriter* writer, int rung, int row, int column);
  int DebugSetWireConnectionUp(GFileReaderWriter* writer, int rung, int row, int column);
  int DebugSetWireConnectionDown(GFileReaderWriter* writer, int rung, int row, int column);
  int DebugTextNestedHintOutput(GFileReaderWriter* writer, _InstructionProxy* proxy);
  CString GetStringForOperand(_OperandProxy* operand, int kinds);

  // ---- checksums (ebin_compilehelper_checksum.cpp) ------------------------
  int ComputeCheckSums(GFileReaderWriter* file, DWORD start, BYTE& checksumByte, WORD& checksumWord);
  int ComputeAdditiveCheckSum(GFileReaderWriter* file, DWORD start, BYTE& result, BYTE seed, DWORD count,
                              int seedForm);
  int ComputeAdditiveCheckSum(CFile* file, DWORD start, BYTE& result, BYTE seed, DWORD count, int seedForm);

  // ---- jump and label fix-ups (ebin_compilehelper_fixup.cpp) --------------
  int SaveLabelPositionInPdt(WORD label, DWORD position);
  int SaveJumpPositionInPdt(WORD label, DWORD position);
  int DoJumpLabelFixupInPdt(GFileReaderWriter* file);
  int DoKvtc2JumpLabelFixupInPdt(GFileReaderWriter* file);
  int DoKvtc3JumpLabelFixupInPdt(GFileReaderWriter* file);
  // Frees the label and jump tables: their positions belong to the logic
  // file of one block (Initialize with reset, and the list walker for each
  // block it compiles).
  void DiscardFixupTables();
  // The jumps recorded so far, in order; the index among them of the jump
  // whose label lay out of its reach, -1 while none did (set before that
  // jump's error is reported, so that the report can name its place).
  std::size_t RecordedJumpCount() const { return m_jumpPositions.size(); }
  long JumpOutOfReach() const { return m_lJumpOutOfReach; }

  // ---- reporter -----------------------------------------------------------
  // The reporter the helper's refusals go to: made by Initialize (by the
  // constructor without a set); null before, or when memory ran out.
  EBin_ErrorReporter* GetReporter() const { return m_pReporter.get(); }

 protected:
  static int OneAreaOf(MoxMemoryRangeEnum area, std::uint32_t areas) {
    const auto a = static_cast<std::uint32_t>(area);
    return (a & (a - 1)) == 0 && (a & areas) != 0 ? 1 : 0;
  }
  int WeAreWorkingWithKVTC3() const { return m_bGeneration3; }
  int IsJumpFixupRequired() const { return m_bJumpTablesMade ? 1 : 0; }
  // Fills both base tables for the generation (ebin_compilehelper_address.cpp).
  void FillBaseTables();
  DWORD StartGroups() const { return m_bGeneration3 ? kGroupsStartGen3 : kGroupsStartGen2; }

  // State, in the order of the helper's data model.
  CString m_strCompanyField;
  int m_bGeneration3 = 0;
  int m_bInitialized = 0;
  int m_bInstructionsCached = 0;
  int m_bCheckSumsValid = 0;
  BYTE m_byCheckSum = 0;
  WORD m_wCheckSum = 0;
  DWORD m_dwLogicFileBytes = 0;
  DWORD m_dwFunctionGroups = 0;
  DWORD m_dwGroupMasks[kGroupMaskCount] = {};
  DWORD m_dwSoftwareHeaderSize = 0;
  eProgramBlockType m_eProgramBlockType = PROGRAM_BLOCK_MAIN;
  std::unique_ptr<EBin_ErrorReporter> m_pReporter;
  std::unique_ptr<DWORD[]> m_pBitBases;     // kBitBaseCount entries when present
  std::unique_ptr<DWORD[]> m_pWordBases;    // kWordBaseCount entries when present
  // The end of each area in each space (addr::AreaEnd of its slot), made
  // with the base tables: an operand's area end is looked up, not searched.
  DWORD m_dwBitEnds[kBitBaseCount] = {};
  DWORD m_dwWordEnds[kWordBaseCount] = {};
  std::unique_ptr<DWORD[]> m_pHighestRefs;  // kHighestRefSlots entries when present
  std::vector<DWORD> m_labelPositions;  // by label number; 0 = unknown
  std::vector<DWORD> m_jumpPositions;   // in order of recording
  std::vector<WORD> m_jumpLabels;       // parallel to m_jumpPositions
  bool m_bLabelTableMade = false;
  bool m_bJumpTablesMade = false;
  long m_lJumpOutOfReach = -1;
  HInstructionSet* m_pInstructionSet = nullptr;
  HInstructionDefinition* m_pCache[kDefinitionCacheSize] = {};
  MissingDefinitionHandler m_onMissingDefinition;
  OperandRefusalHandler m_onOperandRefusal;
  std::unique_ptr<BYTE[]> m_pPassWordBytes;  // kPasswordBytes when present
  BYTE m_byPassWordEncrypted = 0;
  WORD m_wPassWordTimeStamp = 0;
  BINLOCKSTATE m_eLockStatus = BINLOCK_NONE;
  WORD m_wJumpOrMcrCount = 0;
};
