// ebin_compilelistwalker.h - EBin_CompileListWalker, the compile front end
// of the older controller family: a block's instruction list into a block
// file and, for ladder blocks, its rung map, one instruction proxy per
// instruction through builders chosen by proxy rule or complex type.
// Layer: library (logic_compiler), the list compiler road (listcompile/),
// exported class. It uses base/ and codegen/ only. Members are defined in
// ebin_compilelistwalker*.cpp: the compile road (ebin_compilelistwalker.cpp),
// the list walk and rung map (_walk), the dispatch (_dispatch), the operand
// helpers (_operands), accumulators and hand-off (_accum), the function
// builders (_functions), the boolean, control, timer and counter builders
// (_boolean), proxy builders I (_proxy1), scale and drum (_scale), the
// IL-direct builders (_ildirect), the array move, search and DO_IO builders
// (_arrays), the IL flow and boolean block builders (_ilflow), the IL
// function, math, bit and move builders (_ilfunctions), the motion and
// Modbus TCP builders (_motion), the external C block (_extc) and the
// single-rung recompile (_rung); the LD-to-IL conversion is in
// ebin_convertld2il.cpp (passes, dispatch, jumps, labels, temporaries),
// _stores.cpp (stores, ENO reload, direct-store converters), _direct.cpp
// and _fblocks.cpp (direct-form and function-block converters).
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/ebin_errorreporter.h"
#include "base/ebin_export.h"
#include "base/ebin_format.h"
#include "base/ebin_operandcontract.h"
#include "base/ebin_proxy.h"
#include "base/ebin_readresult.h"
#include "data/blockdoc.h"
#include "mfc/afx.h"
#include "platform/stagedfile.h"
#include "sorn/instructionset.h"
#include "sorn/sorn_types.h"

class EBin_Compiler;
class EBin_Compile_Helper;
class EBin_ErrorReporter;
class GFileReaderWriter;
class ListWalkerTestAccess;
struct EBinMotionItem;
struct EBinMotionLayout;

// The host's compile type. Only 2 (an IL block compiled as LD: no rung
// map, no hints) and 3 (an LD block converted to IL) change a compile.
enum ECompileType : int {
  COMPILE_TYPE_NORMAL = 0,
  COMPILE_TYPE_IL_AS_LD = 2,
  COMPILE_TYPE_LD_TO_IL = 3,
};

// The input layouts the LD-to-IL converters fetch into op0 onwards
// (low word before high word within each split 32-bit input).
enum class Ld2IlInputs {
  kOneWord,           // op0 in 0 (2)
  kOneWhole4,         // op0 in 0 (4)
  kSplitDint,         // in 0 (4) split: op0, op1
  kSplitReal,         // the same for a REAL
  kTwoWords,          // op0 in 0 (2), op1 in 1 (2)
  kTwoWhole4,         // op0 in 0 (4), op1 in 1 (4)
  kDintLoLo,          // in 0 low, in 1 low, in 0 high, in 1 high
  kDintLoHi,          // in 0 low, in 0 high, in 1 low, in 1 high
  kRealLoHi,          // the same for REALs
  kThreeWords,        // op0 to op2 in 0 to in 2 (2 each)
  kThreeWhole4,       // op0 to op2 in 0 to in 2 (4 each)
  kDintRange,         // in 0 low, in 2 low, in 0 high, in 2 high, in 1 low, in 1 high
  kFiveWords,         // op0 to op4 in 0 to in 4 (2 each)
  kDintAndFourWords,  // op0 in 0 (4), op1 to op4 in 1 to in 4 (2 each)
};

// Numbers the list compiler's files share.
namespace logic_compiler::listwalk {
// Bits of a byte: the boolean accumulator region starts on a byte's first
// bit, and the DO_IO buffer of a bit range counts whole bytes.
inline constexpr int kBitsPerByte = 8;
// The in-memory logic file grows by this many bytes: a whole block a step,
// so a large block's code is not copied as it grows.
inline constexpr UINT kLogicFileGrowBytes = 64 * 1024;
// The control block's size is the low byte of the instance size.
inline constexpr WORD kInstanceSizeMask = 0xFF;
// A conversion label not set (LD-to-IL conversion).
inline constexpr WORD kNoLabel = 0xFFFF;
// Minor codes of a nested-block hint: 0-5 boolean nesting (they take a
// boolean input), 6-15 integer nesting.
inline constexpr int kHintMinorBoolLast = 5, kHintMinorIntLast = 15;
// The operand shapes of the ladder functions on words, integers, DINTs and
// REALs: builders that differ only in which operands they fetch into which
// slots, how they size them and count them (one row each in
// ebin_compilelistwalker_functions.cpp).
enum class FunctionShape : std::uint8_t {
  kMaskCompare,
  kKvtc2MaskCompare,
  kBitTestSetClear,
  kThreeIntegers,
  kIntegerInOut,
  kTwoIntegersNoOutput,
  kKvtc2LengthNoOutput,
  kShift,
  kRotate,
  kLengthOneOutput,
  kKvtc2LengthOneOutput,
  kTwoIntegersOneOutput,
  kKvtc2TwoIntegersOneOutput,
  kDintRange,
  kKvtc2DintRange,
  kDintInOut,
  kKvtc2DintInOut,
  kDintMulDiv,
  kTwoDintsOneOutput,
  kTwoDintsNoOutput,
  kKvtc2TwoDintsOneOutput,
  kKvtc2TwoDintsNoOutput,
  kTwoRealsNoOutput,
  kRealToWord,
  kRealInOut,
  kTwoRealsOneOutput,
  kScale,
  kOneWord,
  kKvtc2Move16,
  kKvtc2Call,
  kKvtc2NonNestedMcr,
  kCount
};
// The IL forms that take the integer accumulator: an input (or none) and
// the accumulator levels into their slots, the count, and the IL id before
// the levels or after the count (one row each in
// ebin_compilelistwalker_ilfunctions.cpp).
enum class AccumulatorForm : std::uint8_t {
  kIntegerMath,
  kIntegerNestedMath,
  kKvtc2IntegerMath,
  kKvtc2IntegerNestedMath,
  kIntegerNestedRelational,
  kIntegerRelational,
  kIntegerIn,
  kKvtc2DintIn,
  kDintIn,
  kRealIn,
  kCount
};
// The motion function blocks and the Modbus TCP read/write block, each with
// one operand layout its ladder and its IL form share
// (ebin_compilelistwalker_motion.cpp).
enum class MotionBlock : std::uint8_t {
  kFindHome,
  kGoHome,
  kBlending,
  kJogging,
  kStopMotion,
  kModbusTcp,
  kCount
};
}  // namespace logic_compiler::listwalk

class EBIN_EXPORT EBin_CompileListWalker : public CObject {
 public:
  EBin_CompileListWalker(tagProxyFillPtrs* fill, HCpuDefinition* cpu, ECompileType compileType,
                         int freshStart);
  ~EBin_CompileListWalker() override;
  EBin_CompileListWalker(const EBin_CompileListWalker&) = delete;
  EBin_CompileListWalker& operator=(const EBin_CompileListWalker&) = delete;

  // A whole LD or IL block into its block file (and rung map); the text is
  // not used: the names come from the folder. 1 success, 0 failure.
  int CompileBlock(EBlockDoc* block, const char* text);
  // One rung of an LD block into its existing block file.
  int CompileRung(EBlockDoc* block, unsigned rung, const char* text);
  // The list item the walk stands on (null outside a walk), so that a host
  // can say which line of its text a report concerns.
  const void* CurrentItem() const;
  // The operand of the current item a refusal concerns (the document's
  // input or output k, as output says), or -1 for the whole item.
  int CurrentOperand(bool& output) const {
    output = m_operands.bRefusedOutput != 0;
    return m_operands.iRefusedOperand;
  }
  // The region of the block's accumulator line a refusal concerns, when it
  // concerns no item: 1 the boolean accumulators, 2 the integer
  // accumulators, 3 the conversion's temporaries; 0 none.
  int RefusedRegion() const { return m_accum.iRefusedRegion; }
  // A whole compile of block whose block file goes to image (and its rung
  // map, when rungMap is given, there) instead of the disk; no file is
  // written or removed. 1 success, 0 failure.
  int CompileBlockImage(EBlockDoc* block, std::vector<BYTE>& image,
                        std::vector<BYTE>* rungMap = nullptr);
  // An external C block's image as a block file: compiled, or refused with
  // the first numbered error the compile reported (the steps report as they
  // go; the image reader's result is reported once, here), or failed with
  // none (an image whose header or size the block cannot take is reported
  // through the internal-error procedure).
  [[nodiscard]] logic_compiler::ReadResult CompileExternalCBlock(EBlockDoc* block,
                                                                 const char* text);
  // The checksum pair of the last completed compile of this walker.
  int GetCheckSums(BYTE& checksumByte, WORD& checksumWord);

  // Set by CompileRung: the byte range of the block file it rewrote.
  static DWORD m_dwStartOfRecompiledRungInPdt;
  static DWORD m_dwPdtFirstByteNotToBeOverWritten;

 private:
  friend class ListWalkerTestAccess;

  // A communication request's third operand (its status) covers two words.
  static constexpr unsigned short kCommunicationStatusSize = 4;

  // ---- compile road -------------------------------------------------------
  // Removes a file, ignoring a missing one and every file exception.
  static void RemoveQuietly(const char* path);
  void TimeStampBegin();
  void TimeStampEnd();
  int GetBlockLanguage();
  int GetPDTFileName(const char* text);
  int GetLockStatus();
  int GetOutPutCFile();
  int GetOtherClassesNeeded();
  // With the fresh-start flag 0: the highest references of the earlier
  // block file, read and checked as every reader of block files does.
  int KeepEarlierHighestReferences();
  int InitializeHeader();
  int AddAppropriateEndInstruction();
  int FinalizeHeader();
  int CopyOverMemFile();
  int SetInternalCheckSums();
  // Steps 4-11 of a block compile (inside the exception guard).
  int CompileBlockGuarded();
  // Scheduling, checksums and output names of the block before a compile.
  void ResetBlockState();
  // Whether the block is the main one and how it is scheduled (a scheduled
  // subroutine's schedule property; the project's periodic subroutine); 0
  // when a scheduled subroutine has no schedule.
  int ReadBlockScheduling(EBlockHeader* header);
  // Closes and deletes the logic file; closes the rung-map writer and, when
  // removeNob, removes the rung map. 0 when the writer does not close.
  int TakeFailureRoad(int removeNob);
  void DeleteLogicFile();
  int CloseNobWriter();
  // The rung map, made in memory, written to its temporary in one write; 0
  // (the system's reason said) when the system refuses it.
  int WriteRungMap();
  // Removes a rung map left by an earlier compile when this one writes none.
  void RemoveStaleRungMap();
  // Whether a whole compile of the block gives the block file the rung
  // recompile made, but for highest references the recompile keeps higher
  // (an error line naming the rung when not); rungMap takes the rung map of
  // that whole compile.
  int MatchesWholeCompile(unsigned rung, std::vector<BYTE>& rungMap);
  // Error 8299: the rung lies past what the rung map reaches, as why says.
  void RefuseRungPastRungMap(unsigned rung, const std::string& why);
  // The block file made by a rung recompile and the rung map of the whole
  // compile that matched it, each replacing its file whole.
  int WriteRecompiledFiles(const std::vector<BYTE>& rungMap);
  // Error 8274 and a console line naming the file and the system's reason.
  void ReportWriteFailure(const char* path, int error);
  // Frees the position records of a conversion list; the list stays.
  void CleanUpLd2IlConversionList(CPtrList* list);
  void DeleteLd2IlConversionList(std::unique_ptr<CPtrList>& list);
  // The rung-map record steps of the walk: whether the block file and the
  // rung map are open, where the code stands (from the file's start), one
  // record into the rung map. False when either is not.
  bool RungMapOpen() const;
  bool CodePosition(DWORD& position);
  bool WriteRungRecord(const BYTE* record, DWORD count);
  // The internal-error procedure with this unit's name for a named reason,
  // at the caller's line; returns 0.
  int InternalError(logic_compiler::Fault why,
                    int line = __builtin_LINE());

  // ---- list walk and rung map ----------------------------------------------
  int ConvertItemsInListToProxiesAndPassOn();
  int CreateProxyForCurrentTarvikInstruction(EInstruction* instruction);
  int NextInstructionRequiresBooleanInput();
  int PreviousInstructionIsFunctionOrFunBlk();
  int PreviousInstructionIsLoadAlwaysOn();
  // The instruction before the current item, or null (see the walk's rule).
  EInstruction* PreviousInstruction();
  int StartNewNobFileRungEntry();
  int FinishPreviousNobFileRungEntry();
  // The walk's state at the start of a block: no item, no rung record
  // open, no rung counted.
  void ResetWalk();
  // No rung record open (the external C block writes none).
  void ResetRungRecord();
  // The open rung record (if any) finished: 1, or 0 after an internal error.
  int CloseRungRecord();
  // The walk stands on pos (a refusal found outside the walk names its item).
  void StandAt(POSITION pos);
  // The jumps the helper recorded since the last call are the current
  // item's: 1, or 0 when memory ran out (reported).
  int NoteJumpsOfCurrentItem();
  // The current id becomes id (a builder that emits another instruction's
  // code on the working proxy, or comes back to its own).
  void SwitchCurrentId(MoxInstrId id);
  // ---- LD-to-IL conversion (compile type 3): the two passes, markers,
  // dispatch, conversion jumps and labels, boolean temporaries
  // (ebin_convertld2il.cpp) -------------------------------------------------
  int ConvertLdItemsInListToILProxiesAndPassOn();
  int HandleCurrentTarvikLdInstructionFirstPassConversion(EInstruction* instruction,
                                                          DWORD position);
  int HandleCurrentTarvikLdRungFirstPassConversion(ERung* rung, DWORD position);
  int HandleCurrentTarvikLdInstructionSecondPassConversion(EInstruction* instruction,
                                                           DWORD position);
  int HandleCurrentTarvikLdRungSecondPassConversion(ERung* rung, DWORD position);
  int HandleFunkyLdIlAdditionOnSecondPass();
  int AddPositionOfUnknownActionToList(CPtrList* list, DWORD position);
  int AddPositionOfKnownActionToListAndRemoveUnknownTop(CPtrList* known, CPtrList* unknown,
                                                        int marker);
  // The conversion-type row of the second pass (ebin_convertld2il.cpp).
  int DispatchLd2IlConversionType(int type);
  int DispatchLd2IlConversionRow(int type);
  int ConvertLdCoil();
  int ConvertBoxBehindJump(int (EBin_CompileListWalker::*build)());
  int ConvertBoxAsIlBlockCompilesIt();
  // 1 when the first pass found the current box (a timer or counter whose
  // reset is optional) without a further boolean input in its rung.
  int ConvertedWithoutFurtherInput() const;
  int ConvertLdToIlByFamily(int type);
  int CloseConvertedBoxFlow();
  // No conversion label current, no jump to it pending, no ENO reload.
  void ForgetConversionJump();
  int GetUniqueLabelNumber(WORD& label);
  // The highest label or jump number the block's own instructions use.
  int HighestLabelNumberOfBlock(WORD& highest);
  int CheckJumpsHaveLabels();
  int CreateConversionJMPCNHere();
  int CreateConversionJumpConditionalNot(WORD label);
  int CreateConversionLabelBeforeStore(WORD label);
  int CreateConversionLabelBeforeRungMarker(WORD label);
  int CreateByProxyNextBooleanStoreConversionTemp();
  int CreateByProxyCurrentBooleanLoadConversionTemp();
  int EmitBooleanConversionTempAccess(bool store);
  // 1 when the second pass puts a step of its own in front of the item
  // `ahead` items past the current one (a nested-block hint or a store into
  // a temporary): that step takes the boolean accumulator, as its IL text
  // does; else 0.
  int ConversionStepBeforeItemAhead(DWORD ahead) const;
  // The conversion's state at the start of a block: no temporary in use,
  // no label (labels are numbered per block), no jump or reload pending, no
  // position lists.
  void ResetConversion();
  // The position lists of the two passes: made (when not yet), there,
  // dropped.
  void NewConversionLists();
  bool HasConversionLists() const;
  void DropConversionLists();
  int WeHaveValidTempConversionRegions();
  int IncrementConversionBooleanTempBeforeSetOperandProxy(_OperandProxy* slot);
  int DecrementConversionBooleanTempAfterSetOperandProxy(_OperandProxy* slot);
  // The internal-error procedure with the conversion's unit name for a
  // named reason, at the caller's line; 0.
  int ConversionError(logic_compiler::Fault why, int line = __builtin_LINE());
  // Refuses the block with a numbered error (the conversion cannot take
  // it); 0.
  int RefuseConversion(unsigned code);
  // 1, or 0 after the numbered refusal (8305) of the set's empty
  // instruction, which has no code to convert.
  int HasCodeToConvert(const HInstructionDefinition& def);
  // An IL form that works on the integer accumulator where no integer is
  // loaded, or takes the accumulator of an enclosing nesting where none is
  // open: the numbered refusal (8305) of the current instruction, then the
  // internal-error procedure for why (silent after it). NoOuter: the same
  // when slot and the regions are there, else the internal error alone.
  int RefuseIntegerNesting(logic_compiler::Fault why, int line = __builtin_LINE());
  int NoOuter(const _OperandProxy* slot, logic_compiler::Fault why, int line = __builtin_LINE());

  // ---- LD-to-IL stores and direct-store converters
  // (ebin_convertld2il_stores.cpp) --------------------------------------------
  // A move of `words` words from the integer accumulator to destination,
  // after the store hint (hint < 0: none), on a proxy of its own.
  int CreateIlStoreFromAccumulator(_OperandProxy* destination, MoxInstrId id, int words,
                                   int generation2Form, int hint);
  int CreateKvtc3IlStoreWord(_OperandProxy* destination);
  int CreateKvtc2IlStoreWord(_OperandProxy* destination);
  int CreateKvtc3IlStoreInt(_OperandProxy* destination);
  int CreateKvtc2IlStoreInt(_OperandProxy* destination);
  int CreateKvtc3IlStoreDint(_OperandProxy* destination);
  int CreateKvtc3IlStoreReal(_OperandProxy* destination);
  int CreateKvtc2IlStoreDint(_OperandProxy* destination);
  int AddLoadEnoIfNecessary();
  // The load of the ENO bit without its hint record (what the IL text of
  // an explicit load of it compiles to).
  int CreatePlainLoadOfEno();
  int FetchLd2IlInputs(Ld2IlInputs layout);
  // The converters of the direct-store shape, by conversion type; 0 and
  // no report when the type is not one of them (found = 0).
  int ConvertLdToIlDirectStore(int type, int& found);

  // ---- LD-to-IL direct-form converters (ebin_convertld2il_direct.cpp) --------
  int ConvertLdToIlDirect(int type, int& found);
  int SizeThreeInputFunctionByLength();
  int ContinuationThroughTemp(MoxInstrId id);
  int CreateByProxyConversionContinuationCoil();
  int CreateByProxyConversionContinuationContact();

  // ---- LD-to-IL function-block converters (ebin_convertld2il_fblocks.cpp) ---
  int ConvertLdToIlFunctionBlock(int type, int& found);
  // Its steps; member is the converter's own enumeration of the boxes.
  int LoadConvertedBlockInputs(int pops, int jump, std::uint8_t hint, MoxInstrId ilId,
                               bool alwaysOn);
  int FetchConvertedBlockOperands(int member, unsigned short instanceBytes, int preset,
                                  int& noEno);
  int FinishConvertedBlock(int member);
  int ConvertLDScale16ToLDirect();

  // ---- dispatch --------------------------------------------------------------
  // A builder that differs from another only in data: the rows of the
  // dispatch tables name a form and its data, Build<Form, Data...> runs
  // Form(Data...).
  template <auto Form, auto... Data>
  int Build() {
    return (this->*Form)(Data...);
  }
  int CreateProxyForSimpleType();
  int CreateProxyForComplexType();
  int CreateProxyForIlTimerCounterByRule();
  // The road of a rule or complex type no builder takes: the mnemonic and
  // "  [Simple] KVTC3 not handled by compiler in debug" on the console,
  // internal error.
  int PostNotHandled(const char* form);
  int IlMode() const { return m_core.iBlockLanguage == 2 || m_core.bCompileType2; }
  int Generation2() const {
    return m_core.dwPlcType == logic_compiler::blockfile::kPlcTypeGeneration2;
  }
  int HintEnable() const { return m_core.bCompileType2 ? 0 : 1; }

  // ---- the operand contract (base/ebin_operandcontract.h) --------------------
  // The contract applied to the current instruction before its builder:
  // 1, or 0 after the numbered refusal of the operand that breaks it.
  int ApplyOperandContract();
  // An instruction this CPU's list compiler has no code or builder for: a
  // numbered refusal (8305) and 0.
  int RefuseNotCompiled(const char* why);
  // The helper's lookup found no definition of id in this CPU's set while
  // the current instruction was built (its IL form, or a store or move its
  // conversion to IL emits, is an instruction the set lacks): the numbered
  // refusal (8305) of that instruction, at its place.
  void RefuseMissingDefinition(MoxInstrId id);
  // The helper refuses the address of an operand the code holds (8285,
  // 8292-8296, 8314): the current instruction's operand it stands for,
  // written at that area and covering that reference (or equal to that
  // constant), becomes the one the refusal concerns, so that the report
  // points at it; none found, the refusal concerns the whole instruction.
  void LocateRefusedOperand(const _OperandProxy& refused);
  // A compile helper for this walker's instruction set and generation that
  // tells RefuseMissingDefinition of an id the set lacks and
  // LocateRefusedOperand of an operand it refuses; null without memory.
  std::unique_ptr<EBin_Compile_Helper> NewHelper();
  // The fetched operand as the code holds it at its slot (an untyped
  // integer at a REAL or DINT slot becomes that value's REAL or DINT).
  void FitFetchedOperand(bool output, int n, _OperandProxy* slot);
  // Operand n of the current instruction into slot as its place holds it
  // (FitFetchedOperand): the one the operand contract checked, when it
  // checked this instruction. False when there is no such operand.
  bool FetchOperand(bool output, int n, _OperandProxy* slot);

  // ---- operand helpers -------------------------------------------------------
  int GetNthInputOperandProxy(int n, _OperandProxy* slot);
  int GetNthOutputOperandProxy(int n, _OperandProxy* slot);
  int GetNthInputWordAddressOperandProxy(int n, unsigned short size, _OperandProxy* slot);
  int GetNthOutputWordAddressOperandProxy(int n, unsigned short size, _OperandProxy* slot);
  int GetNthInputIntegerConstantOperandProxy(int n, _OperandProxy* slot);
  int GetNthInputByteAddressOperandProxy(int n, _OperandProxy* slot);
  int GetNthInputBitAddressOperandProxy(int n, _OperandProxy* slot);
  int GetNthOutputBitAddressOperandProxy(int n, _OperandProxy* slot);
  // A decompiled instruction holds only the operands its code kept, in
  // order: where the code leaves out input (output) leftOut of a layout,
  // the rebuilt instruction holds one input (output) fewer than its
  // definition declares, and the layout's operand n past leftOut is its
  // operand n - 1. These give the index to fetch for the layout's operand
  // n: n itself for an instruction in its full layout.
  int InputIndexPastLeftOut(int n, int leftOut) const;
  int OutputIndexPastLeftOut(int n, int leftOut) const;
  int SetNumberOfOperands(_InstructionProxy* proxy, unsigned char n);
  int SetNumberOfFunctionOperands(_InstructionProxy* proxy, unsigned char n);
  int SetNumberOfOperandsAndAddZeroByte(_InstructionProxy* proxy, unsigned char n);
  int SetOperandSize(_OperandProxy* slot, unsigned short size);
  // The size a block's text wrote for an operand (%R20:4, %M1:X16) is
  // noted when the operand is fetched and compared, when the instruction is
  // handed off, with the size its code addresses: an operand the code cannot
  // address as written is refused (8311), never cut or widened. Operands in
  // their plain spelling (%R20, %I1) take the size of the code; so do the
  // ranges a length sizes (array moves, searches, bit strings). Every
  // memory operand fetched is noted with the document's operand it came
  // from, so that the hand-off also refuses an operand whose last unit lies
  // past the references the code names (8314), at its place.
  void ForgetFetchedOperands() {
    m_operands.iWrittenSizes = 0;
    m_operands.iSizedNoted = 0;
    m_operands.iHighestFirst = 0;
    m_operands.aFetched[0] = m_operands.aFetched[1] = 0;
  }
  // The contract's operands are not those of the current instruction.
  void ForgetCheckedOperands();
  // A refusal of the current item concerns its input (output, as output
  // says) k; ConcernNoOperand: the whole item (the side stays as it was).
  void ConcernOperand(int k, int output);
  void ConcernNoOperand();
  // The document's input (output) n fetched into slot.
  void NoteWrittenSize(const _OperandProxy* slot, bool output, int n);
  // After the builder: an operand the current instruction holds that the
  // builder never read is not in the code: refused (8304) at its place.
  int RefuseUnreadOperands();
  // At the hand-off: a fetched operand whose units run past the
  // references the code names is refused (8314) at its place.
  int CheckFetchedExtents(const _InstructionProxy* proxy);
  // A builder that moves a fetched operand to another record moves its
  // written size with it.
  void MoveWrittenSize(const _OperandProxy* from, const _OperandProxy* to);
  void NoteSplitOperand(const _OperandProxy* slot);
  int CheckWrittenSizes(const _InstructionProxy* proxy);
  int SetByteSizeOperandOneValueOperandTwo(_OperandProxy* one, _OperandProxy* two);
  int SetByteSizeOperandOneTwiceValueOperandTwo(_OperandProxy* one, _OperandProxy* two);
  int SetByteSizeOperandOneFourTimesValueOperandTwo(_OperandProxy* one, _OperandProxy* two);
  // Sizes one by the elements of length two of the data type (the integers
  // of two and four bytes), ok the setter's result; false for another type.
  bool SizeByElements(int dataType, _OperandProxy* one, _OperandProxy* two, int& ok);
  int SetByteSizeOperandOneValueOperandTwoForBits(_OperandProxy* one, _OperandProxy* two);
  int SetByteSizeOperandOneValueOperandTwoForWordBit(_OperandProxy* one, _OperandProxy* two);
  int SetByteSizeArrayOperandOneValueOperandTwoForBits(_OperandProxy* one, _OperandProxy* two);
  int SetByteSizeOperandOneValueOperandTwoForBytes(_OperandProxy* one, _OperandProxy* two);
  int SetByteSizeOperandOneValueOperandTwoForBitBytes(_OperandProxy* one, _OperandProxy* two);
  int SetOperandProxyFor1ByteBinaryConst(_OperandProxy* slot, short value);
  int SetOperandProxyFor2ByteBinaryConst(_OperandProxy* slot, short value);
  int SetOperandProxyFor2ByteBinaryConst(_OperandProxy* slot);
  int SetOperandProxyFor3ByteBinaryConst(_OperandProxy* slot, short value);
  int SetOperandProxyForDINTConst(_OperandProxy* slot);
  int SetOperandProxyForDWORDConst(_OperandProxy* slot);
  // The value of a length operand: both slots present and two a constant.
  int LengthValue(_OperandProxy* one, _OperandProxy* two, std::uint16_t& v);

  // ---- accumulators, ENO and hand-off ----------------------------------------
  // The regions the block declares for this compile type, taken at the
  // walker's construction.
  void TakeAccumulatorRegions(const _AccumulatorProxy& regions);
  // Neither accumulator loaded (the start of a block).
  void ResetAccumulatorLevels();
  // The integer level below becomes the current one.
  void DropIntegerLevel();
  int WeHaveValidAccumulatorRegions();
  // The hints of an IL block that name its accumulator regions.
  int PutHintsInForAccumulatorsUsed();
  // The regions an IL compile writes lie in their areas, and the
  // conversion's temporaries apart from the boolean accumulators: else
  // refused (RefusedRegion says which).
  int CheckAccumulatorRegions();
  // The units the regions of an IL compile take (ENO and the boolean
  // levels, the integer levels, the conversion's temporaries; area MOX_NONE
  // for a region the compile has not): the one measure of the check of the
  // 'accumulators' line and of the guard of the block's operands. False
  // when the block declares no accumulator regions.
  bool MeasureAccumulatorRegions(logic_compiler::UnitRange (&regions)[3]);
  // Whether op is one the IL code addresses on its own in the regions
  // measured: a bit of ENO, the boolean levels or the temporaries, the word
  // of an integer level.
  bool IsOwnRegionOperand(const _OperandProxy& op,
                          const logic_compiler::UnitRange (&regions)[3]) const;
  // Why an operand of the block's own that covers the units `reach` cannot
  // stand where it is, when it meets memory the IL code writes on its own
  // (the accumulators, the conversion's temporaries and, in a converted
  // block or where the instruction takes more than one bit (oneBit false),
  // the ENO bit); empty when it meets none. For a block whose operands can
  // meet it (RegionsGuarded).
  std::string RegionsMetBy(const logic_compiler::UnitRange& reach, bool oneBit);
  // The same against regions measured before, the ENO bit included.
  std::string RegionsMetIn(const logic_compiler::UnitRange& reach,
                           const logic_compiler::UnitRange (&regions)[3]) const;
  // At the hand-off, every operand of the proxy as its code addresses it
  // (its size given by a length, a DINT's or REAL's high word): one of the
  // block's that meets the regions is refused (8305) at the block's
  // operand it came from.
  int RefuseProxyOperandsInRegions(const _InstructionProxy& proxy);
  // Whether the block's operands can meet such memory at all: an IL compile
  // with both accumulator regions declared. Asked once an instruction;
  // RegionsMetBy is asked only when it holds.
  bool RegionsGuarded() const {
    return IlMode() && m_accum.eBoolArea && m_accum.eIntArea && m_accum.wBoolMaxNesting &&
           m_accum.wIntMaxNesting;
  }
  // Such an operand, as written at its slot (a plain one in the size the
  // slot gives), refused at its place (input or output k of the current
  // instruction); 1 when it meets none.
  int RefuseOperandInRegions(const _OperandProxy& op, const logic_compiler::OperandSlot* slot,
                             bool output, int k);
  // Boolean accumulator slot k as the XOR and NOT sequences address it.
  int BooleanAccumulatorSlot(int k, _OperandProxy& slot);
  int SetOperandProxyForEnoStorage(_OperandProxy* slot);
  int SetOperandProxyForCurrentBooleanAccumulator(_OperandProxy* slot);
  int SetOperandProxyForNextBooleanAccumulator(_OperandProxy* slot);
  int SetOperandProxyForCurrentIntegerAccumulator(_OperandProxy* slot, unsigned char size);
  int SetOperandProxyForPreviousIntegerAccumulator(_OperandProxy* slot, unsigned char size);
  int CreateAnIlStoreEno();
  int CreateAnIlLoadEno();
  int CreateAnIlBooleanAccumulator();
  int CreateKvtc2AndAlwaysOn();
  // A one-operand instruction on a proxy of its own, after an optional hint
  // (hint < 0: none); the working proxy is not touched.
  int EmitSmallInstruction(int hint, MoxInstrId id, const _OperandProxy& operand);
  int PassOffTheInstructionProxy(_InstructionProxy* proxy, int noEno);
  // 1 when an IL compile stores ENO behind the instruction of def (a
  // function or function block its set gives a flow output), else 0.
  static int StoresEnoBehind(const HInstructionDefinition* def);
  int CreateProxyForCurrentTarvikComment(EFloatingComment* comment);
  int CreateProxyForCurrentTarvikHint(EILHint* hint);
  int ComplexWordMove(MoxInstrId emitted, int fromAccumulator);
  int ComplexDoubleStore(std::uint8_t hint);

  // ---- DINT/REAL split and function builders ---------------------------------
  int SplitDintOperandProxy(_OperandProxy* first, _OperandProxy* second);
  int SplitRealOperandProxy(_OperandProxy* first, _OperandProxy* second);
  int CreateIlLdAlwaysOn();
  // in k/4 of a DINT into slot lo, split into slot hi.
  int FetchSplitDint(int input, int lo, int hi);
  int FetchSplitReal(int input, int lo, int hi);
  // The builder of a function's operand shape (one row of the shapes); its
  // dispatch row is Build<&BuildFunctionShape, shape>.
  int BuildFunctionShape(logic_compiler::listwalk::FunctionShape shape);
  // The generation-2 rule of three word inputs: the bit operation on the
  // words of its length sized by it, any other the three integers.
  int BuildKvtc2ThreeInputShape();
  // The builder of an IL accumulator form (one row of the forms); its
  // dispatch row is Build<&BuildAccumulatorForm, form>.
  int BuildAccumulatorForm(logic_compiler::listwalk::AccumulatorForm form);

  // ---- boolean, control, timer and counter builders -------------------------
  int CreateProxyForInstructionWithNoOperands();
  int CreateProxyForBooleanContact();
  // A coil; a transition coil is built as one.
  int CreateProxyForBooleanCoil();
  int CreateProxyForBooleanFixedBit();
  int CreateProxyForKVTC3Control();
  int CreateProxyForKVTC2Comment();
  int CreateProxyForStandardTimerCounter();
  int CreateProxyForKvtc2LdTimer();
  int CreateProxyForKvtc2LdCounter();
  int CreateProxyForILTimerCounter();
  int CreateProxyForKvtc2ILOnDtr();
  int CreateProxyForKvtc2ILCounter();
  // Hint, block, enable and preset of an IL timer or counter into their
  // slots, then the enable bit loaded.
  int ReadIlTimerCounterInputs(WORD instance, MoxInstrId ownId, int instanceSlot,
                               int enableSlot, int presetSlot);
  int SetTimerTypeConstant(_OperandProxy* slot);
  int InstanceSize(WORD& size);
  // Loads slot's bit on a proxy of its own (id 7).
  int LoadBitOfSlot(_OperandProxy* slot);
  // The end of the KVTC2 forms: AND %S7, then (when storeEno) ST ENO, then
  // LD ENO when the next instruction takes a boolean input.
  int FinishKvtc2TimerCounter(int storeEno);

  // ---- motion and Modbus TCP builders (_motion) ------------------------------
  int FetchMotionItem(const EBinMotionItem& item, int slot, WORD instance);
  // The ladder and the IL form of a block, by its layout.
  int CreateProxyForMotionLadder(logic_compiler::listwalk::MotionBlock block);
  int CreateProxyForMotionIl(logic_compiler::listwalk::MotionBlock block);

  // ---- IL-direct function builders -------------------------------------------
  int IlDirectId(MoxInstrId& ilId);
  int FinishIlDirect(int booleanResult);
  int IlMaskCompareForm(int outputInSlot5, int outputInSlot6);
  int IlDirectTwoInputs(unsigned short size);
  int IlDirectSearch(int byteValue);
  int IlDirectTwoInputsIntoAccumulator(int sizedFromLength, int zeroByte);
  int CreateProxyForIlDirectDintRange();
  int CreateProxyForKvtc2IlDirectDintRange();
  int CreateProxyForIlDirectIntegerRange();
  int CreateProxyForDirectRealRelational();
  int CreateProxyForDirectDintRelational();

  // ---- IL flow and boolean block builders (_ilflow) ---------------------------
  int EmitIlStep(MoxInstrId id, const _OperandProxy* operand);
  int RefuseUnderCompileType2(unsigned code);
  int SaveResultAsCondition(MoxInstrId load);
  int ReloadResultIfNeeded();
  // No return before the end has asked for the end label yet.
  void ResetIlFlow();
  int ConditionalCallOrJump(int call);

  // ---- IL function, math, bit and move builders (_ilfunctions) ---------------
  int IlFunctionIds(MoxInstrId& own, MoxInstrId& ilId);
  int IlFunctionHint(std::uint8_t code, MoxInstrId own);
  int LoadSlotZeroThroughWorkingProxy();
  int FetchControlBlock(int slot);
  int IlShiftRegisterHead(MoxInstrId expectedIl);
  void MarkShiftRegisterBitSlot(int slot, int isRegister, EProxyOperandType bitKind,
                                EProxyOperandType wordKind);
  int IlMathGuard(int needsLevel, MoxInstrId& ilId);
  int FinishIlMath(MoxInstrId ilId, int booleanResult);
  int IlLengthBitOpHead(int withOutput);
  int IlLengthBitOp(int generation2Form, int booleanResult);
  int Move32Form(int real);
  int CreateProxyForMove16();

  // ---- array move, search and DO_IO builders ---------------------------------
  int SizeBoolRangeOperand(_OperandProxy* operand, _OperandProxy* length, int generation2Form);
  int ArrayMoveBoolForm(int generation2Form);
  int LdMoveBoolForm(int generation2Form);
  int LdSearchForm(int byteValue);
  int SizeArrayMoveOperands();
  int CreateProxyForNormalArrayMove();
  int CreateProxyForDoIo();

  // ---- builders of the proxy rules and complex types --------------------------
  int CreatProxyForKvtc2Jump();
  int CreatProxyForKvtc2Label();
  int CreateProxyForBlockClear();
  int CreateProxyForComplexMove();
  int CreateProxyForComplexNotBlock();
  int CreateProxyForComplexXor();
  int RefuseBooleanNesting(int level);
  int CreateProxyForComplexXorBlock();
  int CreateProxyForForSarnIlDrum();
  int CreateProxyForILDintMulDivModDirect();
  int CreateProxyForILScale16();
  int CreateProxyForILShift();
  int CreateProxyForILShiftRegisterBit();
  int CreateProxyForILShiftRegisterWord();
  int CreateProxyForILTwoInputLenOneOutputInteger();
  int CreateProxyForIlBitSequencer();
  int CreateProxyForIlComplexBooleanNot();
  int CreateProxyForIlConditionalReturn();
  int CreateProxyForIlPid();
  int CreateProxyForIlReturn();
  int CreateProxyForIlSeqEventRecord();
  int CreateProxyForKVTC2McrN();
  int CreateProxyForKvtc2ILShiftRegisterBit();
  int CreateProxyForKvtc2LDIntegerBlockMove();
  int CreateProxyForKvtc2MathDintDirect();
  int CreateProxyForLDBitSequencer();
  int CreateProxyForLDIntegerBlockMove();
  int CreateProxyForLdPid();
  int CreateProxyForMathDintDirect();
  int CreateProxyForMathRealDirect();
  int CreateProxyForSarnLdDrum();
  // Both generations' shift register of bits (the generation decides the
  // kinds).
  int CreateProxyForShiftRegisterBit();
  int CreateProxyForShiftRegisterWord();

  // ---- helpers of the builders of _proxy1 (label, jump, MCR and call of
  // generation 2, control blocks, shift registers, DINT searches, requests,
  // block moves and clear) and _scale (scale and drum), which are declared
  // in the list above --------------------------------------------------------
  int SwitchToIlInstructionId();
  int TypeShiftRegisterBitSlot(_OperandProxy* slot, _OperandProxy* length, int isRegister);
  int CreateProxyForDintSearchForm(int ilDirect);
  // Both generations' communication request, ladder and IL.
  int CreateProxyForCommunicationRequestForm();
  int CreateProxyForBlockMoveOf32Bit(int real);
  int SizeDrumOperands();

  // ---- external C block (ebin_compilelistwalker_extc.cpp) -------------------
  [[nodiscard]] logic_compiler::ReadResult CompileExternalCBlockGuarded();
  // The image reader: the image's own header gives its length, which must
  // lie inside the image; read into the logic file, or failed at the source
  // line that refused it (not reported).
  [[nodiscard]] logic_compiler::ReadResult HandleExternalBlock(const EBYTESTREAM* image);

  // ---- single-rung recompile (ebin_compilelistwalker_rung.cpp) --------------
  int CompileRungGuarded(unsigned rung);
  int GetOutPutCFileAndNobFileForW4W();
  int SynchronizePdtNobAndTarvikList(unsigned rung, DWORD& boundary);
  // stoppedAtJump: the walk ended at the rung's first jump.
  int ConvertItemsInRungToProxiesAndPassOn(unsigned rung, int& stoppedAtJump);
  int FinalizeHeaderForW4W();
  // Closes the logic file and the rung-map writer of a recompile.
  int CloseAfterW4W();

  // ---- what the compile roads own, as the other rooms read it ---------------
  // The host's objects, the compile helper, the code writer and the
  // reporter belong to the whole compile: the roads (the block, the
  // external C block, the single rung) set them up, every room works
  // through these. The working proxy and its operand slots are made with
  // the helper and handed from builder to builder.
  EBin_Compile_Helper* Helper() const { return m_core.pHelper.get(); }
  EBin_Compiler* Encoder() const { return m_core.pEncoder.get(); }
  EBin_ErrorReporter* Reporter() const { return m_core.pReporter.get(); }
  tagProxyFillPtrs* Fill() const { return m_core.pFill; }
  EProgramDataList* List() const { return m_core.pList; }
  EBlockDoc* Block() const { return m_core.pBlock; }
  // The working proxy and its operand slots: the builders fill what they
  // point at; which proxy and which slots they are is the compile road's.
  _InstructionProxy* Proxy() const { return m_core.pProxy; }
  _OperandProxy* Slot(int k) const { return m_core.pSlot[k]; }
  int CompileType2() const { return m_core.bCompileType2; }
  int CompileType3() const { return m_core.bCompileType3; }
  int FreshStart() const { return m_core.bFreshStart; }
  int BlockLanguage() const { return m_core.iBlockLanguage; }
  // ---- what the walk owns, as the other rooms read it ------------------------
  // The instruction the walk (or the conversion's second pass) stands on:
  // the document's item, its definition and id (a builder may switch the
  // id to another form), its complex type.
  EInstruction* CurrentInstruction() const { return m_walk.pCurrentInstruction; }
  const HInstructionDefinition* CurrentDefinition() const { return m_walk.pCurrentDefinition; }
  MoxInstrId CurrentId() const { return m_walk.iCurrentId; }
  EComplexTypes CurrentComplexType() const { return m_walk.eCurrentComplexType; }
  // The item after the one the walk stands on; the rungs the walk counted.
  POSITION NextPosition() const { return m_walk.posNext; }
  WORD RungCount() const { return m_walk.wRungCount; }
  // ---- what the accumulators own, as the other rooms read it -----------------
  // The nesting levels of the two accumulators (-1: none loaded) and the
  // boolean accumulator's deepest nesting.
  std::int16_t BoolLevel() const { return m_accum.sBoolLevel; }
  std::int16_t IntLevel() const { return m_accum.sIntLevel; }
  WORD BoolMaxNesting() const { return m_accum.wBoolMaxNesting; }
  // ---- what the IL flow owns, as the other rooms read it ---------------------
  // Whether a return before the end wants a label at the end.
  int LabelBeforeEnd() const { return m_ilflow.bLabelBeforeEnd; }

  // ---- state ----------------------------------------------------------------
  // Each room of the walker keeps its state in a record of its own; the
  // record is named only in its owner's files (the `room:` comment beside
  // it) and in this header, and the other rooms reach it through the
  // queries and steps its owner defines.

  // The compile as a whole, set up by the compile roads: the host's
  // objects, the compile helper, the code writer, the reporter, the working
  // proxy, the block's kind and the checksums.
  struct CoreState {
    int bCompileType2 = 0;
    int bCompileType3 = 0;
    int bMainBlock = 0;
    int bTimedInterrupt = 0;
    int bIoInterrupt = 0;
    int bPeriodicSubroutine = 0;
    int iDebug = 0;
    BYTE byCheckSum = 0;
    WORD wCheckSum = 0;
    // Whether the checksum pair belongs to a completed compile (a pair of 0
    // and 0 is a valid pair).
    int bCheckSumsValid = 0;
    int bFreshStart = 0;
    DWORD dwPlcType = 0xFFFFFFFF;
    int iBlockLanguage = 1;
    BINLOCKSTATE eLockStatus = BINLOCK_NONE;
    std::unique_ptr<EBin_Compiler> pEncoder;
    std::unique_ptr<EBin_Compile_Helper> pHelper;
    std::unique_ptr<EBin_ErrorReporter> pReporter;
    tagProxyFillPtrs* pFill = nullptr;
    EProgramDataList* pList = nullptr;
    HCpuDefinition* pCpu = nullptr;
    EBlockDoc* pBlock = nullptr;
    EFolderDoc* pFolder = nullptr;
    _InstructionProxy* pProxy = nullptr;
    _OperandProxy* pSlot[kMaxProxyOperands] = {};
  };
  CoreState m_core;  // room: listcompile/ebin_compilelistwalker.cpp listcompile/ebin_compilelistwalker_extc.cpp listcompile/ebin_compilelistwalker_rung.cpp

  // The block file and rung map the compile roads write.
  struct FilesState {
    CString strBinaryName;
    CString strNobName;
    const char* pszBinaryName = nullptr;
    const char* pszNobName = nullptr;
    std::unique_ptr<CMemFile> pLogicFile;
    std::unique_ptr<GFileReaderWriter> pLogicAccess;
    std::unique_ptr<GFileReaderWriter> pNobWriter;
    // The rung map of a compile is made in pNobMemory (the writer works on
    // it), written to a temporary beside its file at the end and renamed
    // into place with the block.
    std::unique_ptr<platform::StagedFile> pNobStaged;
    // CompileBlockImage: the block file's bytes go here (the rung map stays
    // in memory).
    std::vector<BYTE>* pImageOnly = nullptr;
    std::unique_ptr<CMemFile> pNobMemory;
  };
  FilesState m_files;  // room: listcompile/ebin_compilelistwalker.cpp listcompile/ebin_compilelistwalker_extc.cpp listcompile/ebin_compilelistwalker_rung.cpp

  // The single-rung recompile.
  struct RungState {
    DWORD dwOldCodeSize = 0;
  };
  RungState m_rung;  // room: listcompile/ebin_compilelistwalker_rung.cpp

  // The walks over the list (the block's, the single rung's, the two
  // passes of the LD-to-IL conversion): where they stand, the instruction
  // they hand to the dispatch, and the rung-map record of the rung the
  // block's walk is in.
  struct WalkState {
    POSITION posCurrent = nullptr;
    POSITION posNext = nullptr;
    WORD wItemNumber = 0;
    MoxInstrId iCurrentId = 0;
    EComplexTypes eCurrentComplexType = COMPLEX_REFUSED;
    EInstruction* pCurrentInstruction = nullptr;
    // The current instruction's own definition (a builder may switch the
    // proxy to another id, such as an IL form).
    const HInstructionDefinition* pCurrentDefinition = nullptr;
    int bRungRecordOpen = 0;
    WORD wRungRecord[4] = {};
    DWORD dwRungStart = 0;
    WORD wRungCount = 0;
    // The item of each jump the helper recorded, in its order (a jump out
    // of its label's reach is reported at its item).
    std::vector<POSITION> jumpItems;
  };
  WalkState m_walk;  // room: listcompile/ebin_compilelistwalker_walk.cpp listcompile/ebin_compilelistwalker_dispatch.cpp listcompile/ebin_compilelistwalker_rung.cpp listcompile/ebin_convertld2il.cpp

  struct WrittenSize {
    const _OperandProxy* slot;  // the record it was fetched into
    MoxMemoryRangeEnum area;    // the operand, to know it is still there
    std::int32_t value;
    std::uint32_t bits;  // the written size in bits
    std::uint32_t size;  // and as written: bytes, or bits of a bit range
    bool bitRange;
    bool split;  // split into two word records: the first stands for both
    bool output;  // the document's output (else input) n
    int n;
    bool sized;  // written with a size of its own (compared at the hand-off)
  };
  // The operand of proxy that still holds the fetched operand w, or null.
  const _OperandProxy* StillFetched(const _InstructionProxy* proxy, const WrittenSize& w) const;
  // The operands of the current instruction: the contract's, the sizes
  // written, the one a refusal concerns.
  struct OperandState {
    // The operand slots of the definitions met, described once each.
    logic_compiler::SlotCache slots;
    // The operands of the instruction the contract took last, fitted to
    // their places (kept for instructions of at most kMaxProxyOperands
    // inputs and outputs): the builders' fetches read them rather than the
    // instruction again. Valid while pCheckedInstruction is the current
    // instruction (reset wherever that is set).
    const EInstruction* pCheckedInstruction = nullptr;
    const HInstructionDefinition* pCheckedDefinition = nullptr;
    _OperandProxy aCheckedOperands[2][kMaxProxyOperands] = {};
    // The operand a refusal of the current item concerns (-1: none).
    int iRefusedOperand = -1;
    int bRefusedOutput = 0;
    std::array<WrittenSize, 2 * kMaxProxyOperands> aWrittenSizes{};
    int iWrittenSizes = 0;
    // Of the notes since the last ForgetFetchedOperands: how many were made
    // sized (the hand-off compares none when none was) and the highest
    // first reference they name (the hand-off works out no extent when
    // every operand lies far enough below the last reference).
    int iSizedNoted = 0;
    int iHighestFirst = 0;
    // The document's inputs [0] and outputs [1] the builder of the current
    // instruction fetched, one bit each.
    std::uint32_t aFetched[2] = {};
  };
  OperandState m_operands;  // room: listcompile/ebin_compilelistwalker_operands.cpp

  // The boolean and integer accumulator regions and their nesting levels.
  struct AccumState {
    MoxMemoryRangeEnum eBoolArea = MOX_NONE;
    MoxMemoryRangeEnum eIntArea = MOX_NONE;
    WORD wBoolStart = 0;
    WORD wBoolStartPlusOne = 0;
    WORD wIntStart = 0;
    std::int16_t sBoolLevel = -1;
    std::int16_t sIntLevel = -1;
    WORD wBoolMaxNesting = 0;
    WORD wIntMaxNesting = 0;
    int iRefusedRegion = 0;  // RefusedRegion()
  };
  AccumState m_accum;  // room: listcompile/ebin_compilelistwalker_accum.cpp

  // The LD-to-IL conversion: its boolean temporaries, labels, pending jump
  // and ENO reload, and the position lists of its passes.
  struct ConversionState {
    MoxMemoryRangeEnum eTempArea = MOX_NONE;
    WORD wTempBase = 0;
    WORD wTempLastIndex = 0;
    std::int16_t sTempIndex = 0;
    WORD wCurrentConversionLabel = 0xFFFF;
    WORD wNextConversionLabel = 0xFFFF;
    int bConversionJumpPending = 0;
    int bEnoReload = 0;
    // The reload is due behind the store of a box's result (PID, drum).
    int bEnoReloadBehindStore = 0;
    // The block's highest own label or jump number; -1 not yet looked up.
    int iHighestBlockLabel = -1;
    // The second pass's position: the index of its current item.
    DWORD dwPosition = 0;
    // The positions of the timers and counters the first pass found
    // without their optional reset.
    std::vector<DWORD> plainBoxes;
    std::unique_ptr<CPtrList> pKnownActions;
    std::unique_ptr<CPtrList> pUnknownActions;
  };
  ConversionState m_conversion;  // room: listcompile/ebin_convertld2il.cpp listcompile/ebin_convertld2il_stores.cpp listcompile/ebin_convertld2il_direct.cpp listcompile/ebin_convertld2il_fblocks.cpp

  // The IL flow builders: a return before the end wants a label there.
  struct IlFlowState {
    int bLabelBeforeEnd = 0;
  };
  IlFlowState m_ilflow;  // room: listcompile/ebin_compilelistwalker_ilflow.cpp
};
