// ebin_decompilelistinserter.h - the list inserter of the decompiler: reads
// a block file of the older controller family back into the host's
// document: the block's language, lock record, external C image and, for
// an LD block, its instruction list, rebuilt instruction by instruction
// from the decoders' proxies by rule-keyed builders.
// Layer: library (logic_compiler), decompile/: exported class. It uses
// base/ and, for the matrix test harness, matrix/. Its members are defined
// in ebin_decompilelistinserter*.cpp: the driver and header readers, the
// dispatch and builder tail, the normal builders and the LD boolean
// builders.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/ebin_accumregions.h"
#include "base/ebin_compilehelper.h"
#include "base/ebin_errorreporter.h"
#include "base/ebin_export.h"
#include "base/ebin_format.h"
#include "base/ebin_readresult.h"
#include "data/blockdoc.h"
#include "mfc/afx.h"
#include "sorn/instructionset.h"

class EBin_DeCompiler;
class GFileReaderWriter;
class CMemFile;

namespace logic_compiler {
inline constexpr const char* kUnitDecompileListInserter = "EBin_DecompileListInserter";

// Limits of the block-file reader.
namespace decompile {
inline constexpr DWORD kBlockHeaderSize = blockfile::kHeaderSize;
inline constexpr DWORD kShortSoftwareHeader = blockfile::kPreambleSize;  // "VOVA" or "C47F"
inline constexpr DWORD kLongSoftwareHeader = 102;                        // "RWFILE"
// No block file is larger than the largest external C block (the largest
// block any CPU accepts) with the longest headers; a larger file is
// refused before it is read into memory.
inline constexpr DWORD kMaxExternalCBlock = blockfile::kExternalCMaxFileSize;
inline constexpr DWORD kMaxBlockFileSize =
    kMaxExternalCBlock + kLongSoftwareHeader + kBlockHeaderSize;
// The version the listing head names (the same number as
// blockfile::kRungRecordTag, but not the same thing).
inline constexpr int kDecompilerVersion = 2002;
// The line an IL listing shows where the always-on load that starts IL
// processing was.
inline constexpr const char* kLineAlwaysOn =
    "[ There was a LD Always_On here to get IL Processing ]";
// The forms CombineOperandProxies joins two 16-bit operands into.
enum JoinForm { kJoinReal = 0, kJoinDint = 1, kJoinDword = 2 };
}  // namespace decompile
}  // namespace logic_compiler

struct EBinMotionShape;

class EBIN_EXPORT EBin_DecompileListInserter : public CObject {
 public:
  EBin_DecompileListInserter(EVarDecDoc* varDec, CList<int, int>* indexList, HInstructionSet* set,
                             HCpuDefinition* cpu, EFolderDoc* folder, EBlockIndexer* blockIndexer);
  ~EBin_DecompileListInserter() override;
  EBin_DecompileListInserter(const EBin_DecompileListInserter&) = delete;
  EBin_DecompileListInserter& operator=(const EBin_DecompileListInserter&) = delete;

  // Decompiles one block file into the block; the path may be null (the
  // block's binary name is used). Read; or refused with the numbered error
  // the decompile stopped for (reported on the console as it arose), or
  // with the text of an error without a number; or failed inside the
  // library (the internal-error report on the debug channel). A read block
  // may still lack instructions this decompiler does not take back: each
  // is reported and counted (EBin_ErrorReporter::iNumberOfErrors).
  logic_compiler::ReadResult DeCompileBlock(EBlockDoc* block, const char* binaryPath,
                                            EControlTextIndexer* indexer);
  // The block-header checksums read by the last decompile.
  int GetCheckSums(BYTE& checksumByte, WORD& checksumWord);
  // Reads only the two checksums of a block file.
  int GetCheckSumsWithoutDecompile(EBlockDoc* block, const char* binaryPath, BYTE& checksumByte,
                                   WORD& checksumWord);
  // When set (null: not), the next DeCompileBlock of an LD or IL block puts
  // in offsets, for each item it adds to the list in order, where the code
  // it was read from starts, counted from the end of the software header as
  // a rung map counts its rung starts (the block header's first byte is 0).
  void SetItemOffsets(std::vector<DWORD>* offsets) { m_pItemOffsets = offsets; }

 protected:
  // ---- driver and header readers (ebin_decompilelistinserter.cpp) ---------
  // The readers of the block file give back why they refused it; the
  // driver reports that once (Reported).
  using ReadResult = logic_compiler::ReadResult;
  ReadResult DeCompile(EBlockDoc* block, const char* binaryPath, EControlTextIndexer* indexer);
  ReadResult SetUpInputMemFile(const char* path);
  int WriteDebugTextFileToDisk(const char* name);
  int TimeStampBegin();
  int TimeStampEnd();
  int PreviousListItemIsLabel();
  int PreviousListItemIsIlStore();
  // The headers' readers in the order their fields depend on, reported:
  // the frame through the one reader of block files, then the steps that
  // take what it found into the block and the listing.
  ReadResult ReadHeaders();
  ReadResult ReadBlockFrame();
  ReadResult GetPLCType();
  ReadResult GetBlockLanguage();
  ReadResult GetBlockType();
  ReadResult GetLockStatus();
  ReadResult CreateCBlock();
  // The matrix test harness ("DecompTestHarness"): builds and saves the
  // block from a text file in place of a decompile.
  int ExploreVorn(EBlockDoc* block);

  // ---- dispatch and tail (ebin_decompilelistinserter_dispatch.cpp) -------
  int CreateInstruction(_InstructionProxy* proxy);
  int CreateILComplexInstruction(_InstructionProxy* proxy);
  // The dispatch table both forms read: the builders of a proxy rule for
  // its IL form (an IL complex instruction) and for its normal form, either
  // absent (nullptr); BuildersOf gives the row of a rule, or nullptr.
  struct RuleBuilders {
    using Builder = int (EBin_DecompileListInserter::*)(_InstructionProxy*);
    int rule;
    Builder il;
    Builder normal;
  };
  static const RuleBuilders* BuildersOf(int rule);
  EInstruction* NewInstructionAndAddToList(_InstructionProxy* proxy);
  // A new instruction of id at the end of the program list, which owns it
  // once listed.
  enum class Appended { kDone, kNoMemory, kNotListed };
  Appended AppendInstruction(MoxInstrId id, EInstruction*& instruction);
  int CreateTimerCounterInstruction(_InstructionProxy* proxy);
  // Generation-2 ladder timer and counter, and the always-on AND after them.
  int CreateKvtc2LdTimerInstruction(_InstructionProxy* proxy);
  int CreateKvtc2LdCounterInstruction(_InstructionProxy* proxy);
  int CreateKvtc2LdTimerCounter(_InstructionProxy* proxy);
  // Timers sharing one code differ by the timer type the code carries
  // (operand 2 of the decoded timer): the proxy becomes the timer of that
  // type.
  int SelectKvtc2TimerByType(_InstructionProxy* proxy);
  int SwallowKvtc2AndAlwaysOn();
  int CombineRealOperandProxies(_OperandProxy*& low, _OperandProxy*& high);
  int CombineDintOperandProxies(_OperandProxy*& low, _OperandProxy*& high);
  int CombineDWordOperandProxies(_OperandProxy*& low, _OperandProxy*& high);
  int SetInputOperandSizeBasedOnDefinition(_OperandProxy*& operand, HInstructionDefinition* def,
                                           BYTE index);
  int SetOutputOperandSizeBasedOnDefinition(_OperandProxy*& operand, HInstructionDefinition* def,
                                            BYTE index);
  int SetNumberOperandsForThisInstruction(_InstructionProxy*& proxy, BYTE count);
  int SetOperandProxyAsOutput(_OperandProxy*& operand);
  int SetOperandProxyAsInput(_OperandProxy*& operand);
  int SetOperandProxyType(_OperandProxy*& operand, EProxyOperandType kind);
  int ConvertMisreadWordAddressToBitAddress(_OperandProxy*& operand);
  int SetThisInstructionOperandSizeInstance(_InstructionProxy*& proxy, int operand);
  int SetOperandSize(_OperandProxy*& operand, WORD size);
  int ResetKvtc2DintOperand(_OperandProxy*& operand);

  // ---- special function builders, ladder shapes
  // (ebin_decompilelistinserter_funcblocks.cpp) --------------------------------
  int CreateSarnLdScaleInstruction(_InstructionProxy* proxy);
  int CreateSarnLdDrumInstruction(_InstructionProxy* proxy);
  // The IL forms behind hints 32 and 31; proxy holds the hint.
  int CreateSarnIlScaleInstruction(_InstructionProxy* proxy);
  int CreateSarnIlDrumInstruction(_InstructionProxy* proxy);
  // A drum bit output read as a word operand, as its bit.
  int DrumBitOutput(_OperandProxy*& operand);
  int ConvertOperandToDefaultIfConstant(_OperandProxy*& operand);
  int CreateSeqEventRecordInstruction(_InstructionProxy* proxy);
  int CreateServiceRequestInstruction(_InstructionProxy* proxy);
  int CreateLdPidInstruction(_InstructionProxy* proxy);
  int CreateCommRequestInstruction(_InstructionProxy* proxy);
  int CreateKvtc2LdShiftRegisterBitInstruction(_InstructionProxy* proxy);
  int CreateLdShiftRegisterBitInstruction(_InstructionProxy* proxy);
  int CreateLdShiftRegisterWordInstruction(_InstructionProxy* proxy);
  int CreateBitSequencerInstruction(_InstructionProxy* proxy);
  int CreateArrayMoveByteInstruction(_InstructionProxy* proxy);
  int CreateArrayMoveInstruction(_InstructionProxy* proxy);
  int CreateSearch16Instruction(_InstructionProxy* proxy);
  int CreateKvtc3DoIoInstruction(_InstructionProxy* proxy);
  // An operand whose size follows from the instruction's length or range
  // (array moves, searches, bit strings, the bit sequencer's and the drum's
  // bit buffers, the ends of a DO I/O range): the code holds its start and
  // the length, not a size, so it is given in its plain form (a bit of a
  // bit area, a word of a word area), which the compile sizes from the
  // length again. Constants and wires are left as they are.
  static void GivePlainForm(_OperandProxy* operand);
  // Appends the instruction (the tail, which gives a word of a DINT, DWORD
  // or REAL place 4 bytes) with its first input from slot inSlot and its
  // first output from slot outSlot in their plain form, then lists it.
  int AddWithPlainRanges(_InstructionProxy* proxy, int inSlot, int outSlot);
  // Shape check: the proxy, operand objects 0..objects-1, the decoded count
  // (count < 0: not tested) and the definition when asked.
  int SpecialShape(_InstructionProxy* proxy, int objects, int count, int needDefinition);
  // Count, then the first inputs slots input and the rest output.
  int SpecialFlags(_InstructionProxy* proxy, int count, int inputs);
  // slot to := slot from.
  int SpecialMove(_InstructionProxy* proxy, int to, int from);

  // ---- normal builders (ebin_decompilelistinserter_normal.cpp) -----------
  int CreateNormalInstruction(_InstructionProxy* proxy);
  int RefuseHintOutsideIl(_InstructionProxy* proxy);
  int CreateKvtc2JumpNInstruction(_InstructionProxy* proxy);
  // Reports an instruction this decompiler does not take back (the run
  // then fails) and passes over it: 1, or 0 when out of memory.
  int ReportNotDealtWith(_InstructionProxy* proxy);
  int CreateMoveRealInstruction(_InstructionProxy* proxy);
  int CreateMoveBoolInstruction(_InstructionProxy* proxy);
  int CreateKvtc2DintSearchInstruction(_InstructionProxy* proxy);
  int CreateDintSearchInstruction(_InstructionProxy* proxy);
  int CreateKvtc2IlDirectDintSearchInstruction(_InstructionProxy* proxy);
  int CreateIlDirectDintSearchInstruction(_InstructionProxy* proxy);
  int CreateRealBlockMoveInstruction(_InstructionProxy* proxy);
  int CreateDWordBlockMoveInstruction(_InstructionProxy* proxy);
  int CreateDIntBlockMoveInstruction(_InstructionProxy* proxy);
  int CreateKvtc2IntegerBlockMoveInstruction(_InstructionProxy* proxy);
  int CreateIntegerBlockMoveInstruction(_InstructionProxy* proxy);
  int CreateMaskCompareInstruction(_InstructionProxy* proxy);
  int CreateKvtc2MaskCompareInstruction(_InstructionProxy* proxy);
  int ShapeMaskCompare(_InstructionProxy* proxy);
  int CreateSingleIndexControlInstruction(_InstructionProxy* proxy);
  int CreateMovenInstruction(_InstructionProxy* proxy);
  int CreateInstructionWithNoOperands(_InstructionProxy* proxy);

  // ---- typed builders, LD forms (ebin_decompilelistinserter_typed.cpp) ---
  int CreateInt1In1OutInstruction(_InstructionProxy* proxy);
  int CreateInt2In0OutInstruction(_InstructionProxy* proxy);
  int CreateInt2In1OutInstruction(_InstructionProxy* proxy);
  int CreateInt1InLen1OutInstruction(_InstructionProxy* proxy);
  int CreateInt3InInstruction(_InstructionProxy* proxy);
  int CreateInt3In1OutInstruction(_InstructionProxy* proxy);
  int CreateInt4In1OutInstruction(_InstructionProxy* proxy);
  int CreateByte4In1OutInstruction(_InstructionProxy* proxy);
  int CreateDint1In1OutInstruction(_InstructionProxy* proxy);
  int CreateDint2InInstruction(_InstructionProxy* proxy);
  int CreateDint2In1OutInstruction(_InstructionProxy* proxy);
  int CreateDintMulDivMovInstruction(_InstructionProxy* proxy);
  int CreateDint3InInstruction(_InstructionProxy* proxy);
  int CreateDINT1InLen1OutInstruction(_InstructionProxy* proxy);
  int CreateDWORD1InLen1OutInstruction(_InstructionProxy* proxy);
  int CreateReal1In1OutInstruction(_InstructionProxy* proxy);
  int CreateRealIn16BitOutInstruction(_InstructionProxy* proxy);
  int CreateReal2In0OutInstruction(_InstructionProxy* proxy);
  int CreateReal2In1OutInstruction(_InstructionProxy* proxy);
  int CreateReal1InLen1OutInstruction(_InstructionProxy* proxy);
  int CreateKvtc2Dint1In1OutInstruction(_InstructionProxy* proxy);
  int CreateKvtc2Dint2InInstruction(_InstructionProxy* proxy);
  int CreateKvtc2Dint2In1OutInstruction(_InstructionProxy* proxy);
  int CreateKvtc2Dint3InInstruction(_InstructionProxy* proxy);
  int SetOperand1Size16BitsTimesOp2Size(_OperandProxy*& target, _OperandProxy*& count);
  // IL forms (ebin_decompilelistinserter_typed.cpp).
  int CreateInt1InDirectInstruction(_InstructionProxy* proxy);
  int CreateInt1InAccumulatorInIlInstruction(_InstructionProxy* proxy);
  int CreateNestedInt2InIlInstruction(_InstructionProxy* proxy);
  int CreateInt2InDirectOutIlInstruction(_InstructionProxy* proxy);
  int CreateInt1InAccumulatorIInOutlInstruction(_InstructionProxy* proxy);
  int CreateIntNestedMathIlInstruction(_InstructionProxy* proxy);
  int CreateComplexIntegerStoreInstruction(_InstructionProxy* proxy);
  int CreateComplexIntegerLoadInstruction(_InstructionProxy* proxy);
  int CreateDint1InDirectInstruction(_InstructionProxy* proxy);
  int CreateDint2InDirectInstruction(_InstructionProxy* proxy);
  int CreateDint2InDirectMulDivModInstruction(_InstructionProxy* proxy);
  int CreateReal1InDirectInstruction(_InstructionProxy* proxy);
  int CreateReal2InDirectInstruction(_InstructionProxy* proxy);
  int CreateKvtc2Dint1InDirectInstruction(_InstructionProxy* proxy);
  int CreateKvtc2Dint2InDirectInstruction(_InstructionProxy* proxy);
  // The IL path of the two-inputs-one-output shapes: the builder's result,
  // or -1 when the instruction keeps its ladder shape.
  int TypedIl2In1Out(_InstructionProxy* proxy, int lengthForm);
  int TypedReal1In1Out(_InstructionProxy* proxy, WORD outputSize);
  // 1 in an IL block; 1 when the slot lies in the integer accumulator; the
  // id switch (an id of 0 refused).
  int TypedIl();
  int TypedAcc(_InstructionProxy* proxy, int slot);
  int TypedSwitch(_InstructionProxy* proxy, MoxInstrId id);
  // The IL-direct id of an IL block's compare, range or bit test where its
  // code says it was written so (FollowedByBooleanAccumulator: behind its
  // ENO store the result is loaded from ENO); else its own id is kept.
  int TypedIlDirectAsWritten(_InstructionProxy* proxy);
  int FollowedByBooleanAccumulator();
  // Shape check of a typed builder (operands 0..count-1, the decoded count,
  // the definition when asked).
  int TypedShape(_InstructionProxy* proxy, int count, int needDefinition);
  // Count, the input and output flags in slot order, the tail and listing.
  int TypedFinish(_InstructionProxy* proxy, int inputs, int outputs);
  int TypedJoin(_InstructionProxy* proxy, int low, int high, int form);
  // slot to := slot from.
  int TypedMove(_InstructionProxy* proxy, int to, int from);

  // ---- LD boolean builders (ebin_decompilelistinserter_boolean.cpp) ------
  int DoWeHaveToDoILProcessing();
  int IsOperandAnIntegerAccumulator(_OperandProxy* operand);
  // Whether the compile of an IL block loads the always-on bit right
  // before the code of proxy (a form of the table, or one whose code names
  // the integer accumulators).
  bool CompilerLoadsAlwaysOnBefore(_InstructionProxy* proxy);
  // The code of an IL block's instruction read as the compile writes it:
  // behind the always-on load where the compile writes one, and naming
  // the integer accumulators at the level the compile would (the level
  // followed on); kDamaged otherwise.
  int FollowCompilersOwnCode(_InstructionProxy* proxy);
  int NoteExpansionRecords(DWORD from);
  // Whether an operand of an IL block's item meets the regions the IL code
  // writes on its own (the compile refuses the block's operands there):
  // the integer accumulators' levels and the boolean ones above ENO.
  bool MeetsAccumulatorRegions(const _OperandProxy* op) const;
  // The integer region the compile refuses a block's operand in.
  logic_compiler::accum::Units GuardedIntegerRegion() const;
  // Whether an operand's units run past the end of its area (the compile
  // refuses it, 8294): no code a compile writes.
  bool RunsPastItsArea(const _OperandProxy* op) const;
  int LastIntegerAccumulatorUnit() const;
  int IntegerAccumulatorUnitsPerLevel() const;
  int IsOperandABooleanAccumulator(_OperandProxy* operand);
  int CreateBooleanContact(_InstructionProxy* proxy);
  int CreateBooleanCoil(_InstructionProxy* proxy);
  int CreateBooleanTransitionCoil(_InstructionProxy* proxy);
  int CreateBooleanFixedBit(_InstructionProxy* proxy);

  // ---- IL structure from hint records (ebin_decompilelistinserter_il.cpp) --
  int CreateHint(_InstructionProxy* proxy);
  int ThisIsLoadAlwaysOn(_InstructionProxy* proxy);
  int CreateAccumulatorHints(_InstructionProxy* proxy);
  int CreateNestedBlockHint(_InstructionProxy* proxy);
  int CreateBooleanXorInstruction(_InstructionProxy* proxy);
  int CreateXorBlockInstruction(_InstructionProxy* proxy);
  int CreateNottedBlockInstruction(_InstructionProxy* proxy);
  int CreateIlBooleanNotInstruction(_InstructionProxy* proxy);
  int CreateIlLoadEnoInstruction(_InstructionProxy* proxy);
  int SwallowIlStoreEnoInstruction(_InstructionProxy* proxy);
  int SwallowIlCreationBooleanAccumulator(_InstructionProxy* proxy);
  int CreateIlNormalReturnInstruction(_InstructionProxy* proxy);
  int CreateConditionalReturnInstruction(_InstructionProxy* proxy);
  int CreateConditionalJumpInstruction(_InstructionProxy* proxy);
  int CreateConditionalCallInstruction(_InstructionProxy* proxy);
  int CreateIlStoreDintInstruction(_InstructionProxy* proxy);
  int CreateIlStoreRealInstruction(_InstructionProxy* proxy);

  // ---- IL function forms from hint records
  // (ebin_decompilelistinserter_ilfunctions.cpp) ------------------------------
  int CreateIlTimerCounterInstruction(_InstructionProxy* proxy);
  int CreateKvtc2IlTimerCounterInstruction(_InstructionProxy* proxy);
  int CreateKvtc2IlTimerCounter(_InstructionProxy* proxy);
  int CreateIlShiftRegisterInstruction(_InstructionProxy* proxy);
  int CreateIlShiftWordInstruction(_InstructionProxy* proxy);
  int CreateIlBitSequencerInstruction(_InstructionProxy* proxy);
  int CreateIlPidInstruction(_InstructionProxy* proxy);
  int CreateIlSerInstruction(_InstructionProxy* proxy);
  // Helpers: the guard of the timer and shift readers (the hint's value a
  // constant, the look-ahead proxy); a read that skips one always-on load;
  // the function read into proxy, whose IL id must be il, switched to il;
  // slot to := slot from; operand 0 sized by the definition's instance.
  int IlFunctionGuard(_InstructionProxy* proxy);
  // The first load behind the hint of an IL form with `loads` boolean
  // inputs: a load of %S7 there is the always-on load the conversion writes
  // before the inputs only when `loads` further loads follow it; with fewer
  // it is the block's own first input (%S7), read as such.
  int ReadSkippingAlwaysOn(_InstructionProxy* proxy, int loads);
  int ReadIlFunction(_InstructionProxy* proxy, MoxInstrId il);
  int SlotMove(_InstructionProxy* proxy, int to, int from);
  int SizeFromInstance(_InstructionProxy* proxy);
  // Helpers of the hint readers: the common guard (hint record with a
  // constant value, look-ahead proxy), the hint's value, a read that
  // must succeed, a listing line, switch-count-append of the built item,
  // the ENO load or store at the boolean region's first offset, one
  // checked step of a boolean expansion (id, count or -1, operand 0 parked
  // in slot parkIn when above 0, operand 0 equal to equalTo when given),
  // the three conditional transfers (form 0 no operand, 1 jump label,
  // 2 call) and the two 32-bit stores.
  int HintGuard(_InstructionProxy* proxy);
  int HintValue(_InstructionProxy* proxy);
  int ReadInto(_InstructionProxy* proxy);
  int ListLine(const char* text);
  int BuildHintItem(_InstructionProxy* proxy, MoxInstrId id, int count);
  int ReadEnoInstruction(MoxInstrId id);
  int ReadBoolStep(MoxInstrId id, int count, int parkIn, const _OperandProxy* equalTo);
  int CreateConditionalTransfer(_InstructionProxy* proxy, MoxInstrId first, MoxInstrId transfer,
                                int testCount, int form);
  int CreateIlStoreDouble(_InstructionProxy* proxy, MoxInstrId id, int dint);

  // ---- motion and Modbus TCP builders (ebin_decompilelistinserter_motion.cpp)
  int CreateFindHomeInstruction(_InstructionProxy* proxy);
  int CreateGoHomeInstruction(_InstructionProxy* proxy);
  int CreateBlendingInstruction(_InstructionProxy* proxy);
  int CreateJoggingInstruction(_InstructionProxy* proxy);
  int CreateStopMotionInstruction(_InstructionProxy* proxy);
  int CreateModbusTCPRWInstruction(_InstructionProxy* proxy);
  // IL forms: proxy holds the hint; the load(s) and the instruction after
  // it are read from the decoder.
  int CreateILFindHomeInstruction(_InstructionProxy* proxy);
  int CreateILGoHomeInstruction(_InstructionProxy* proxy);
  int CreateILBlendingInstruction(_InstructionProxy* proxy);
  int CreateILJoggingInstruction(_InstructionProxy* proxy);
  int CreateILStopMotionInstruction(_InstructionProxy* proxy);
  int CreateILModbusTCPRWInstruction(_InstructionProxy* proxy);
  int ConvertMotionBit(_OperandProxy*& operand);
  int CreateMotionLadder(_InstructionProxy* proxy, const EBinMotionShape& shape);
  int CreateMotionIl(_InstructionProxy* proxy, const EBinMotionShape& shape, MoxInstrId ilId);
  // Bit conversions, joins (the first one left out when keepSingle), the
  // built order, count, marks, tail and listing.
  int BuildMotionInstruction(_InstructionProxy* proxy, const EBinMotionShape& shape,
                             int keepSingle);

  // ---- shared by the sources ----------------------------------------------
  // The internal-error procedure with this class's unit name for a named
  // reason (ebin_decompilelistinserter_faults.h), at the caller's line;
  // returns 0.
  int InternalError(logic_compiler::Fault why, int line = __builtin_LINE());
  // A numbered error through the reporter; returns 0.
  int ReportCode(unsigned code);
  // A reader's refusal through the reporter (ReportRead), given back.
  ReadResult Reported(ReadResult read);
  // A step that failed (0) after reporting why on its way: a refusal
  // without a number of its own (the run's result names the numbered error
  // reported, if any).
  static ReadResult Outcome(int ok);
  // The listing of one built instruction when the listing is on.
  int ListInstruction(_InstructionProxy* proxy);
  // The builder skeleton's last steps: the tail, then the listing.
  int AddAndList(_InstructionProxy* proxy);
  // Closes the input and the listing (the decompile's "Closing").
  void CloseOpenFiles();
  // The three word-pair joins: 0 REAL, 1 DINT, 2 DWORD.
  int CombineOperandProxies(_OperandProxy*& low, _OperandProxy*& high, int form);
  // The block moves of 15 decoded words: seven joins of the given form.
  int CreateBlockMove15(_InstructionProxy* proxy, int form);
  // The body of DeCompileBlock once the input is read (steps 8 to 12).
  ReadResult DecompileLoadedFile();

  // State, in the order of the data model.
  const char* m_pszBinaryPath = nullptr;
  std::unique_ptr<CMemFile> m_pInputMemFile;
  std::unique_ptr<GFileReaderWriter> m_pInputReader;
  const char* m_pszDebugTextFileName = nullptr;
  std::unique_ptr<CMemFile> m_pDebugMemFile;
  std::unique_ptr<GFileReaderWriter> m_pDebugWriter;
  std::unique_ptr<EBin_DeCompiler> m_pDecoder;
  std::unique_ptr<EBin_Compile_Helper> m_pHelper;
  std::unique_ptr<EBin_ErrorReporter> m_pReporter;
  _InstructionProxy* m_pInstructionProxy = nullptr;
  _InstructionProxy* m_pLookAheadProxy = nullptr;
  HInstructionSet* m_pInstructionSet = nullptr;
  EVarDecDoc* m_pVarDecDoc = nullptr;
  std::unique_ptr<EVarDecDocExpertDecompile> m_pVarDecExpert;
  CList<int, int>* m_pIndexList = nullptr;
  EProgramDataList* m_pProgramList = nullptr;
  EBlockDoc* m_pBlockDoc = nullptr;
  EControlTextIndexer* m_pControlTextIndexer = nullptr;
  EBlockIndexer* m_pBlockIndexer = nullptr;
  HCpuDefinition* m_pCpuDefinition = nullptr;
  EFolderDoc* m_pFolderDoc = nullptr;
  DWORD m_dwCodeStart = 0;
  DWORD m_dwSoftwareHeaderSize = 0;
  DWORD m_dwBlockHeaderSize = 0;
  BYTE m_byHeaderChecksum = 0;
  WORD m_wHeaderChecksum = 0;
  BOOL m_bHas24ByteHeader = 0;
  int m_nDecompTextFile = 0;
  int m_nDecompTestHarness = 0;
  BYTE m_byBlockLanguage = 0;
  int m_nPlcType = -1;
  DWORD m_dwSysBitArea = MOX_S;
  std::vector<DWORD>* m_pItemOffsets = nullptr;
  BYTE m_byAlwaysOnOffset = 7;
  BYTE m_bySecondSysBitOffset = 32;
  DWORD m_dwBoolAccumArea = 0, m_dwIntAccumArea = 0;
  WORD m_wBoolAccumStart = 0, m_wBoolAccumNext = 0, m_wIntAccumStart = 0;
  WORD m_wBoolAccumMaxNesting = 0, m_wIntAccumMaxNesting = 0;
  // The integer nesting level the compile of the list read so far stands
  // at (-1: no integer loaded), and whether the record just read was the
  // always-on load the compile writes in front of the next one.
  int m_nIntLevel = -1;
  bool m_bAlwaysOnDropped = false;
  BYTE m_bySoftwareInfo2 = 4;
  BYTE m_bySoftwareInfo1 = 0;
  DWORD m_dwLockStatus = 0;
  double m_dTwoPow23 = 0;
  tagProxySetInfo m_ProxySetInfo{};

  // Storage behind the path members.
  CString m_strBinaryPath;
  CString m_strDebugTextFileName;
};
