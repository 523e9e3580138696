// logic_compiler (library): EVesk_Compiler, the compiler of the newer
// controller family, with the records it shares with its host and the free
// helpers of its sources.
// Layer: library (logic_compiler), vesk/: uses base/ and, for ladder blocks,
// the matrix walker of matrix/. One header for the whole subsystem, below
// every vesk/ sub-folder (it includes none of them); the members are defined
// in evesk_compiler*.cpp, one folder per road:
//   core/evesk_compiler.cpp          object, Initialize, ST entry, byte writer
//   report/   errors, warnings, the output pane, firmware features; the
//             reports' record (report/evesk_reports.h: ReportRecord)
//   files/    pit (parameter interface table and its CRC), blockfile (.pdt,
//             its headers and the highest-used map), link (.lnk and .fix),
//             ext (.ext packaging of external C blocks), paths
//             (CreateDirectoryPath); the output's record and the header
//             writer (files/evesk_blockfiles.h: BlockFiles,
//             BlockHeaderWriter)
//   il/       the IL of ST blocks: il (list, operators), il_case, il_temp,
//             il_operands, il_compound, il_calls
//   operands/ operands (selectors, offsets, masks), checks (operand checks
//             and memory areas), alignment (alignment and parameter sizes),
//             paramrefs (PSB and structures), complex (array elements and
//             structure members), symbolic (symbolic variables, fix-ups,
//             size checks), constants, sizeof (SIZEOF and ARRAYSIZE),
//             proxies (function-block proxy holders); with the operand
//             helpers (eqor_*), the function-block operand compiler
//             (eudfb_*) and the operand staging (evesk_operandstaging.h)
//   ladder/   ladder (block entry, rung walk), ladder_controls (MCR, labels,
//             jumps, FOR loops, calls), ladder_elements (contacts, coils,
//             transitions), ladder_network (a rung's graph and its code),
//             ladder_paths (the rung's cells, what no power reaches)
//   boxes/    functions (function boxes: entry, compile, ENO), functions_io
//             (box inputs and outputs), functions_dataflow (data flow, data
//             initialisation), functions_checks (special instruction and
//             operand checks), functions_types (data types of box operands)
//   types/    typed constants, data types, symbolic sizes, the host's block
//             model, the block format's types and selectors (free of this
//             class)
//   run/      the compile of a described block, the installed interface on
//             parsed input (evesk_run.h; free of this class)
// The text readers (block description, IL text) are in text/, below
// every vesk/ folder but types/. The free helpers each folder defines are declared
// in that folder's header (report/evesk_report_helpers.h, report/evesk_reports.h,
// files/evesk_paths.h, files/evesk_blockfiles.h, operands/evesk_proxies.h).
//
// Naming. The compiler's sources grew in two halves (ladder walk and
// files; function boxes and IL) that named a few things apart. One name is
// kept per thing; a reader who knows the other name finds it here:
//   m_code.byteCount               the code byte counter
//   m_ladder.flowDepth             the power-flow stack depth
//   m_ladder.heldFlowDepth         the branch stack depth (held flows)
//   m_boxes.dataFlowTop            the per-rung data-flow counter
//   m_block.temporaryBytes         the temporary memory size written into the header
//   m_block.isFunctionBlock        the UDFB flag (block subtype 2)
//   m_files->instanceAccessLevel   the by-value member check level (target setting)
//   m_files->strictPrivateAccess   the private-member access setting
//   m_boxes.producedDataFlows      the data-flow stack: the produced data-flow values
//                                  (VESK_DF_RECORD; the ladder walk's half calls one a
//                                  pending data-flow entry)
//   m_boxes.pendingDataFlows       the values waiting for a box (VESK_PENDING_DF_ENTRY)
//   m_boxes.inOutPatchPositions    the in-out patch queue
//
// Output files are written to a temporary name beside their final name and
// renamed into place only when every file of the block was written whole;
// a failed block leaves no new file behind.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/ebin_errorreporter.h"
#include "base/ebin_export.h"
#include "base/ebin_readresult.h"
#include "data/gmatrix.h"
#include "lumo/gfile.h"
#include "lumo/symbolicfixup.h"
#include "mfc/afx.h"
#include "mfc/afxfile.h"
#include "sorn/hvariable_ref.h"
#include "sorn/moxproxy.h"
#include "sorn/sorn_types.h"
#include "sorn/tolv_errors.h"
#include "tolv/tolv.h"
#include "vesktypes/evesk_blockformat.h"
#include "vesktypes/evesk_hostmodel.h"
#include "vesktypes/evesk_iltemp.h"

class CMemFile;
class GFileReaderWriter;
namespace logic_compiler::vesk {
class BlockFiles;
struct FeatureReportTexts;
class OperandDepth;
class OutputPane;
struct ReportRecord;
struct SymbolicTexts;
class CompoundFrame;
struct SizeReference;
}  // namespace logic_compiler::vesk
class EBin_Compile_Helper;
class EBin_CompileMatrixWalker;
class EBlockDoc;
class EBlockIndexer;
class EControlTextContent;
class EControlTextIndexer;
class EFolderDoc;
class EProgramDataList;
class EVarDecDoc;
class EBlockParmArray;
class EParmsProp;
class EConstant;
class EILConditionList;
class EILOperand;
class EILOperator;
class EInstruction;
class ETarvikObject;
class ELabel;
class ELogic;
class HILCompilerRule;
class HOperandDetails;
class ELadderElement;
class ELadderElementDeclared;
class ELadderElementConnectable;
class EVeskRungWalk;
class ELadderFunctionHead;
class ELadderFunctionSegment;
class ELadderParamFunctionSegment;
class EQorParamRefCompiler;
class EUDFBOperandCompiler;
class GMatrix;
struct CPoint;
class HDataInit;
class HInstructionDefinition;
struct _HDATAINITNUMERIC;
struct BlockOpCode;

// ---- records shared with the host ------------------------------------------

// The host's record for one newer-family compile (fields in this order).
class EBuildData;

struct tagBuildCoordinatorVeskStruct {
  EVarDecDoc* pVarDecDoc = nullptr;
  EBlockIndexer* pBlockIndexer = nullptr;
  EControlTextIndexer* pControlTextIndexer = nullptr;
  EFolderDoc* pFolderDoc = nullptr;
  EBlockDoc* pBlockDoc = nullptr;
  CString blockName;
  CString blockPath;           // its folder and file name decide where the files go
  std::uint16_t callWord = 0;  // copied into the extended block header
  int errorCount = 0;
  int warningCount = 0;
  bool downloadable = false;  // built as a downloadable block (DLB)
  EBuildData* pBuildData = nullptr;  // the build's coil maps and transitions (null: none kept)
};

// Block types (blockType) and the host's parameter types (HostParameterType):
// vesktypes/evesk_hostmodel.h; the block format's parameter types
// (VESK_PARAM_TYPE) and passing modes (VeskPassingMode), and the free
// helpers of the format the members call unqualified (getSegSelector,
// getParamTypeInBytes, ...): vesktypes/evesk_blockformat.h.

// Forms of a reference in the code (its first byte): bit references carry
// a mask after the offset.
enum VESK_REFERENCE_FORM : std::uint8_t {
  VESK_REF_BIT = 0x08,
  VESK_REF_WORD = 0x09,
  VESK_REF_INDIRECT = 0x0B,
  VESK_REF_INDIRECT_BIT = 0x0C,
  VESK_REF_INDIRECT_W = 0x0F,  // indirect through %W
};

// One block parameter of the parameter interface table.
struct tagVeskPitEntry {
  static constexpr int kNameBytes = 32;      // 31 characters and the zero
  static constexpr int kTypeNameBytes = 64;  // 63 characters and the zero
  char name[kNameBytes];
  char typeName[kTypeNameBytes];
  std::uint32_t length;
  std::uint8_t type;  // VESK_PARAM_TYPE
  std::uint8_t position;
  std::uint8_t index;
  std::uint8_t passingMode;  // VeskPassingMode
  std::uint8_t inputFlagByte;
  std::uint8_t direction;  // 0 input (and "Y0"), 1 output
};

// A label of the label map: the last 16 bytes of its link-file entry.
struct LabelEntry {
  std::uint32_t position;  // code byte counter when the label was met
  std::uint32_t row;
  std::uint32_t rung;
  std::uint8_t referenced;
};

// One data-flow value of the function-box compiler: the producing output's
// cell (later the consuming input's source cell), its slot in the rung's
// data-flow area and its type name.
struct VESK_DF_RECORD {
  int row = -1;
  int column = -1;
  std::uint32_t offset = 0;
  std::uint32_t bits = 0;
  std::uint32_t bytes = 0;
  std::uint8_t reference = 0;  // an in-out parameter's value (a reference)
  std::string typeName;
};

// The values waiting for one consuming box, keyed by its head cell.
struct VESK_PENDING_DF_ENTRY {
  int row = -1;
  int column = -1;
  std::vector<VESK_DF_RECORD> records;
};

// Bookkeeping of the ladder control elements across one block.
struct McrEntry {
  std::string name;
  int row = -1, column = -1, rung = -1;
};
struct PendingJump {
  std::string label;
  int row = -1, column = -1, rung = -1;
  std::uint32_t field = 0;  // stream offset of the 4-byte offset field
};
struct ForLoopEntry {
  std::string mcrName;
  int row = -1, column = -1, rung = -1;
  int exitCount = 0;
  int mcrDepth = 0;
  std::uint32_t start = 0, end = 0, patch = 0;  // stream offsets
};

// An IL jump waiting for its label: the code offset of its 4-byte field and
// the code offset its distance counts from.
struct UNRESOLVED_OFFSET {
  std::uint32_t position = 0;
  std::uint32_t base = 0;
};

// ---- the compiler ----------------------------------------------------------

class EBIN_EXPORT EVesk_Compiler : public CObject {
 public:
  // Limits of the block format.
  static constexpr int kMaxParameters = 64;             // inputs, and outputs
  static constexpr std::uint16_t kMaxStackDepth = 255;  // either depth; error 8142
  static constexpr std::uint32_t kBlockFileLimit = 0x20000;
  static constexpr std::uint32_t kLocalUserLogicLimit = 20000;
  static constexpr std::uint32_t kExternalPackageLimit = 0x40000;
  static constexpr int kMaxLabelNameLength = 255;           // kept in one byte of the link file
  static constexpr std::uint32_t kMaxHeaderBytes = 0xFFFF;  // header length is a 16-bit field
  static constexpr int kPaneNameString = 18007;
  static constexpr std::uint8_t kStartMain = 0x36, kStartOther = 0x37, kEndMain = 0x38,
                                kEndOther = 0x39;

  explicit EVesk_Compiler(tagBuildCoordinatorVeskStruct* coordinator);
  ~EVesk_Compiler() override;
  EVesk_Compiler(const EVesk_Compiler&) = delete;
  EVesk_Compiler& operator=(const EVesk_Compiler&) = delete;

  // ---- entry operations (evesk_compiler.cpp, il/, files/_ext.cpp) ------------
  void Initialize(bool unused);
  bool CheckAndCompileSTBlock(bool& started, bool& ok);
  bool ProcessExternalCBlock(unsigned long& crc);
  bool GetDetails(short& highestL, short& highestP, unsigned long& crc, unsigned long& size,
                  bool quiet);
  // Whether the writes go to a staging buffer or are discarded.
  bool IsRedirected() const { return m_staging.stagingBuffer != nullptr || m_staging.discardOutput; }
  ITolvSymbolics* iSymbolics() const { return m_host.symbolics; }
  ITolvDocument* iDoc() const { return m_host.document; }
  // The host's record of the compile, the compile helper of the block's
  // operands and the target's feature-usage interface (null: none).
  tagBuildCoordinatorVeskStruct* coordinator() const { return m_host.coordinator; }
  EBin_Compile_Helper* helper() const { return m_host.helper.get(); }
  ITolvFeatureUsage* featureUsage() const { return m_host.featureUsage; }
  // The block's feature-usage interface is replaced: the old one released
  // first, then the new one (a counted reference) kept.
  void releaseFeatureUsage() {
    if (m_host.featureUsage) m_host.featureUsage->Release();
    m_host.featureUsage = nullptr;
  }
  void keepFeatureUsage(ITolvFeatureUsage* usage) { m_host.featureUsage = usage; }
  // Whether a name too long for the block file (13901) is said for the
  // first time in this block (the parameter table is built twice for an
  // external C block; its refusals are said once).
  bool firstRefusalOfName(const std::string& name) {
    return m_block.refusedNames.insert(name).second;
  }

  // ---- byte writer -------------------------------------------------------------
  // Most writes are a few bytes at the end of the code, which is our own
  // memory file: they go in place, without asking the writer which kind of
  // file it holds. Discarded and staged output is taken first.
  bool WriteByteBuffer(const void* data, unsigned length, bool direct) {
    CMemFile* code = m_code.codeFile.get();
    if ((direct || (!m_staging.discardOutput && !m_staging.stagingBuffer)) && code && data && m_code.codeWriter &&
        m_code.codeWriter->CurrentFile() == code && code->AppendInRoom(data, length)) {
      m_code.byteCount += length;
      return true;
    }
    return writeBytesSlow(data, length, direct);
  }
  // WriteByteBuffer's road for staged, discarded and larger writes (inline,
  // evesk_compiler_inline.h, kept out of its callers).
  bool writeBytesSlow(const void* data, unsigned length, bool direct);
  // ---- operand staging (vesk/operands/evesk_operandstaging.h) -------------------
  // A complex operand is staged in storage of its own (OperandStagingBuffer):
  // the writes that follow go there until the staging is closed. Opening
  // asserts that no staging is open and no output is being discarded.
  void OpenStaging(BYTE* storage, std::uint32_t capacity);
  // Closes the staging open on storage and gives the count of bytes staged
  // in used; false when it is not open there (asserted when it is open on
  // other storage, which stays open) or when it overflowed.
  bool CloseStaging(const BYTE* storage, std::uint32_t& used);
  bool StagingOn(const BYTE* storage) const { return m_staging.stagingBuffer == storage; }
  bool StagingOpen() const { return m_staging.stagingBuffer != nullptr; }
  // Sets the staged byte at (an operand group's length byte); nothing
  // outside the open buffer.
  void PatchStaged(std::uint32_t at, BYTE value);
  bool RemoveLastByte(unsigned char* removed);
  bool writeConstant(std::uint64_t value, int size, bool flag);
  // The rung walk's depth test after a fork or a flow (ladder/): false
  // (8142 reported at the cell, abort flag set) when either depth reached
  // its limit.
  bool checkStacks(int row, int column);

  // ---- reporting (report/evesk_compiler_report.cpp) --------------------------
  void ProcessError(bool isError, const char* text, long code, int row, int column, int rung,
                    blockType type, const CString* extra);
  void ProcessError(const char* name, long code, int row, int column, int rung);
  void usingFeature(unsigned long feature, int blockIndex, const char* context, blockType type);
  // The firmware feature report of an IL step (the block's context and
  // index, asked once a block; the block's index again after
  // forgetFeatureBlockIndex, which a new list calls).
  void reportILFeature(unsigned long feature);
  void forgetFeatureBlockIndex();
  // The texts the feature reports keep for the block, made when first
  // asked; the kept ones (null: none yet).
  logic_compiler::vesk::FeatureReportTexts& featureTexts();
  logic_compiler::vesk::FeatureReportTexts* keptFeatureTexts() const;
  // Every diagnostic passed on so far (a step that added none reported
  // nothing).
  unsigned long DiagnosticCount() const;
  // The host's output pane the reports and summaries go to
  // (vesk/report/evesk_reports.h).
  logic_compiler::vesk::OutputPane& outputPane();
  unsigned short GetCSDSize(const char16_t* typeName);
  CString GetParameterStructureType(const _tagPARAM_STRUCT_REF_ENTRY* step);
  // Internal error: message 8519 with the line and the source name, as a
  // plain line in the output pane that counts as an error.
  void ReportInternalError(int line, const char* unit);
  // Failed verification: tells the diagnostic sink, then raises the utility
  // library's invalid-data exception.
  [[noreturn]] void VerifyFailed(const char* unit, int line);
  // The same at the caller's line, for a check whose reason is named: the
  // reason is kept as the reporter's last fault.
  [[noreturn]] void VerifyFailed(const char* unit, logic_compiler::Fault why,
                                 int line = __builtin_LINE());
  // False reports TOLV_UNKNOWN_VALIDATION_ERROR; execution goes on.
  void QorCompilerAssert(bool condition);
  // The block's subroutine index from the block indexer (0 when not found).
  int BlockIndex() const;

  // ---- parameter interface table (evesk_compiler_pit.cpp) ---------------------
  void initializePIT();
  // The headers and their entry encodings: vesk/files/evesk_blockfiles.h.

  // ---- block file (evesk_compiler_blockfile.cpp) --------------------------
  // The block's files (.pdt, .lnk, .fix) from the code, their headers and
  // tables (vesk/files/evesk_blockfiles.h: BlockFiles, BlockHeaderWriter).
  bool CopyOverMemFile();

  // A pin left open (a ladder box's pin with no cell, an IL call's '-' or
  // '_', an output an IL call does not give) by the rules of its box or
  // called block, one answer for both roads: written as no operand (01),
  // as nothing (a side the called block lacks, an in/out output whose
  // input writes back nothing), or refused with code (13050 an input,
  // 13052 an output, 13062 a flow input) naming the pin.
  struct OpenPin {
    enum Form { kNoOperand, kNothing, kRefused } form = kRefused;
    long code = 0;
    std::string pin;
  };

  // ---- IL of ST blocks (evesk_compiler_il*.cpp) -------------------------------
  bool CompileILGeneratedTarvikList(EProgramDataList* list, EControlTextContent* labels,
                                    bool& started);
  bool processILLabel(ELabel* label);
  bool processILOperator(EILOperator* op);
  bool processILControlOperator(EILOperator* op);
  bool processILTempMemoryOperator(EILOperator* op);
  bool needsGeneralForm(EILOperator* op);
  // Operands (evesk_compiler_il_operands.cpp): the dispatcher, constants,
  // variables (also temporaries and symbolic ones) and their proxies.
  bool processILOperand(ELogic* operand, unsigned long typeCode, bool general);
  bool processILConstant(EConstant* constant, bool isBool, HOperandDetails* details = nullptr,
                         EInstruction* instruction = nullptr);
  // A constant in a slot of data type slot (an operator's type, a call
  // input's): the value it holds written at the slot's width, or 13014.
  bool processILSlotConstant(EConstant* constant, int slot);
  bool processILVariable(EILOperand* operand, bool general, std::uint16_t size,
                         HOperandDetails* details, EInstruction* instruction);
  bool GetOperandProxyForILOperand(ELogic* operand, _OperandProxy*& proxy);
  bool GetOperandProxyForILConstant(EConstant* constant, _OperandProxy*& proxy);
  bool GetOperandProxyForILVariable(EILOperand* operand, _OperandProxy*& proxy);
  // An error at the operand's IL line with its text; always false.
  bool reportILOperandError(EILOperand* operand, long code);
  // Compound operands (evesk_compiler_il_compound.cpp): array elements,
  // structure members, the block's own parameters and extended parameter
  // references.
  bool processILVariableIndexedArrayOperand(EILOperand* operand, bool general,
                                            HOperandDetails* details, EInstruction* instruction);
  bool processILVariableIndexedStructureOperand(EILOperand* operand, bool general,
                                                HOperandDetails* details,
                                                EInstruction* instruction);
  bool processILParameter(EILOperand* operand, bool general, std::uint16_t size, bool isBool,
                          HOperandDetails* details);
  bool processExtendedILParameter(EILOperand* operand, bool general, std::uint16_t size,
                                  bool isBool, HOperandDetails* details);
  // The place of a parameter-structure reference's last member; with
  // width, the bytes of one element of it (EQorParamRefCompiler::
  // GetMemberWidth), the width both roads write its element select with;
  // with bitMember, whether it is a BOOL member.
  bool getParamRefElemOffset(HParamStructRef* reference, bool unused, std::uint32_t& offset,
                             std::uint8_t& mask, std::uint8_t& segment, int& errorCode,
                             std::uint32_t* width = nullptr, bool* bitMember = nullptr);
  int ApplyByteSizeHack(int size, EILOperand* operand);
  // Calls (evesk_compiler_il_calls.cpp).
  bool processILFunctionCall(EInstruction* call, EControlTextContent* labels);
  bool isILBlockCall(EInstruction* call);
  bool processILBlockCallHeader(EInstruction* call, EControlTextContent* labels);
  bool processILFunctionCallHeader(EInstruction* call);
  // The data type the called block's header gives its input or output n
  // (from 0), as a ladder call's pin reads it; DT_UNRESOLVED when it
  // gives none.
  int calledBlockParameterType(bool input, int n);
  // An argument of a block call of another elementary type than the
  // parameter's (13032 at its line).
  bool checkILBlockArgument(ELogic* argument, int type, bool input, int n);
  // An argument of a box input whose row in the instruction set keeps its
  // form out (BoxRowRefusal: a constant 13073, an indirect operand 13034),
  // refused at the argument as the ladder's cell is.
  bool checkILBoxRow(ELogic* argument, const HOperandDetails* row);
  // A store's or a call output's operand that writes a parameter of the
  // block: no bit of an input (13030 at the operand), the ladder's rule
  // of a written parameter (writesInputBit).
  bool checkILWrittenParameter(ELogic* written);
  // The output side of an in/out input is written back through the
  // output's row too: an indirect operand where it takes none is 13034, as
  // the ladder's output cell is.
  bool checkILInOutOutputRow(ELogic* output, const HOperandDetails* row);
  // A whole block parameter of a structure or instance type at a box's
  // structure pin holds the pin's structure type (StructureParameterRefusal,
  // the ladder's rule of a parameter's type name).
  bool checkILStructureParameter(ELogic* argument, const HOperandDetails* row);
  // A pin an IL call leaves open ('-', '_' or not given), as the open-pin
  // rule says: 01, nothing, or refused at argument (else at where, the
  // word naming the callee) with the pin named. False when refused.
  bool processILOpenPin(const OpenPin& pin, ELogic* argument, const ETarvikObject* where);
  bool processILFunctionInputs(EInstruction* call);
  bool checkILMeasuredMemory(EILOperand* variable);
  bool processILFunctionOutputs(EInstruction* call);
  // pinType: the data type of the argument's pin (-1 unknown); an
  // indirect argument reaches the bytes of its pin's elementary type.
  bool processILFunctionParameter(ELogic* argument, HOperandDetails* details,
                                  EInstruction* instruction, int pinType = -1);
  bool processILFunctionInOutRef(EInstruction* call, ELogic* argument, int index);
  bool processILSizeOfOperand(EILOperand* operand);
  bool processILArraySizeOperand(int id, EILOperand* operand);
  std::uint16_t GetOperandSizeOnMoveFlatInstruction(HOperandDetails* details,
                                                    EInstruction* instruction);
  void GetOperandTypeFromInstructionDetails(unsigned char kind, short index, unsigned char& type,
                                            CString* typeName);
  // The IL item being compiled (null outside the list walk); a host reads
  // it to place a report in its source.
  const ETarvikObject* CurrentILItem() const { return m_il.ilCurrentItem; }
  // The word of that item a report is about: the operand being compiled
  // (the outermost one), or the item itself for its callee (the block or
  // instruction a call names); null when the report is about the item.
  const ETarvikObject* ReportedILWord() const { return m_il.ilReportedWord; }
  // Why the ladder walker could not read the block's matrix text ("line N,
  // column C: what"); empty when it read the text (or there was none).
  const logic_compiler::ReadResult& MatrixRefusal() const { return m_ladder.matrixRefusal; }
  bool writeILOperandOpCode(const HILCompilerRule* rule, bool general);
  bool writeBlockOpCodes(const std::vector<BlockOpCode>& codes);
  bool writeOpCode(std::uint16_t code, bool extended);
  // One jump reference to label (4 bytes): the distance from base, or 0
  // and a pending patch at position while the label is not placed.
  bool writeJumpOffset(int label, std::uint32_t base, std::uint32_t position);
  bool processILCaseOperator(EILOperator* op);
  bool writeTableCaseOpCode(unsigned long selectorType, EILConditionList* conditions);
  bool writeRangeCaseOpCode(unsigned long selectorType, EILConditionList* conditions);
  bool writeLookupCaseOpCode(unsigned long selectorType, EILConditionList* conditions);
  // TOLV_BIN_COMP_EXT_EXCEPT without location; always false.
  bool reportILFailure();
  // Whether label is an index of the current label tables.
  bool isILLabelIndex(int label) const;
  // IL temporary memory: an allocation may start at most here.
  static constexpr std::uint16_t kMaxTempMemoryOffset = 1024;
  // ---- operands (evesk_compiler_operands.cpp) ---------------------------------
  // The operand of a declared element, after the instruction's byte;
  // general: that byte is the general-form op-code. False only when the
  // operand cannot be encoded; a refused operand writes nothing.
  bool processOperand(ELadderElementDeclared* element, bool general, int row, int column,
                      MoxMemoryRangeEnum* areaOut = nullptr, int* offsetOut = nullptr);
  bool processOperandSimple(HVARINDEX index, ELadderElementDeclared* element, bool general, int row,
                            int column, MoxMemoryRangeEnum* areaOut, int* offsetOut);
  void processOperandDLBChecks(unsigned char selector, int row, int column);
  // The ladder's bits of an operand at its pin (declared: the variable it
  // names, base: the base of an element or member), recorded by
  // recordHighestReach; false when refused there (reported at the cell).
  bool processOperandHighestAddressUsed(const _OperandProxy* proxy, const HOperandDetails* details,
                                        unsigned char selector, unsigned char refType, bool isBit,
                                        ITolvFBInstanceProxy* instance, int row, int column,
                                        const HVariableEntry* declared = nullptr,
                                        bool base = false);
  // The one step of both roads that records in the highest-used map the
  // last unit an operand at proxy (its place resolved, selector its
  // segment) reaches with bits bits (OperandReachLast); an instance's in
  // its memory and the 0x40000000 segment as its type keeps it. An
  // operand whose units run past its area's last reference is recorded
  // nowhere: the refusal (OperandReachRefusal, 13434) is returned with the
  // units it reaches in reach, for the road to report at its place; 0
  // when recorded.
  long recordHighestReach(const _OperandProxy& proxy, unsigned char selector, bool bitArea,
                          std::uint64_t bits, ITolvFBInstanceProxy* instance, std::string& reach);
  // selector: in, the operand's own (OperandSelector); out, a diagnostic
  // or alarm contact's where its kind chooses one.
  bool processOperandGetSegmentSelector(ELadderElement* element, const _OperandProxy* proxy,
                                        unsigned char& selector, unsigned char& auxiliary);
  unsigned char determineRefType(bool indirect, bool isBit, bool boxParameter,
                                 bool blockCallParameter, bool& maskFollows,
                                 MoxMemoryRangeEnum area, int bitIndex,
                                 const HOperandDetails* details);
  bool convertToGeneralForm();
  bool isSizeInBits(const HOperandDetails* details);
  CString getStructureTypeName(ELadderElement* element, const HOperandDetails* details,
                               unsigned char selector);
  // The one typing of a pin, for the ladder's boxes and the IL's calls
  // alike: the details' data type (its row of the set), with 30 (and any
  // pin, when resolve is set) resolved through the called block's header.
  int resolvedDataType(const HOperandDetails* details, bool resolve);
  // The called block's parameter identifier (X1, Y2, ...) as its header
  // gives it: its data type (DT_UNRESOLVED when no block is called or the
  // host holds no header), and when asked its name, length, type name,
  // passing mode and GUID. Every pin of a call, a ladder call's and an IL
  // call's argument, is typed here.
  EDataType calledParameterType(const char* identifier, CString* name = nullptr, int* length = nullptr,
                          CString* typeName = nullptr, unsigned char* mode = nullptr,
                          CString* guid = nullptr);
  // The called block's basic block type (3: an external C block) and its
  // parameter count (the pairs of its header), as its header gives them;
  // 0 when no block is called or the host holds no header.
  int calledBlockType();
  int calledBlockParameterCount();

  // ---- open pins (evesk_compiler_openpins.cpp) ---------------------------------
  // Input i of n of a box of instruction id (the type its row, or its
  // called block, gives), or of a call of a block of the project.
  OpenPin openInputPin(MoxInstrId id, const HInstructionDefinition* def,
                       const HOperandDetails* details, int i, int n, int type);
  // Output k of a box (needsInstance: it keeps a function block's instance).
  OpenPin openOutputPin(MoxInstrId id, const HInstructionDefinition* def,
                        const HOperandDetails* details, int k, bool needsInstance);
  // A side of a call of a block of the project: the called block's
  // parameter X<n+1> or Y<n+1> (open only when the block is an external
  // C block; nothing when its header gives the side no type).
  OpenPin openCalledBlockPin(bool input, int n);

  // ---- operand checks (evesk_compiler_checks.cpp, _alignment.cpp) -------------
  bool checkOperand(ELadderElement* element, _OperandProxy* proxy, int row, int column,
                    const HOperandDetails*& details, bool& boxParameter,
                    bool& blockCallParameter, const HVariableEntry* entry,
                    std::uint32_t* length);
  bool checkOperandForInvalidMemoryArea(const _OperandProxy* proxy, const HOperandDetails* details,
                                        MoxInstrId id);
  bool getOffsetAndBitMaskForPossibleDualSegmentParameter(const char* structure,
                                                          const char* member,
                                                          std::uint32_t& offset,
                                                          std::uint8_t& mask,
                                                          const bool* preference);
  bool isReferenceAligned(ELadderElement* element, const _OperandProxy* proxy,
                          const HOperandDetails* details, const HVariableEntry* entry, int row,
                          int column);
  bool checkParamSize(ELadderElement* element, const _OperandProxy* proxy, int row, int column,
                      const HOperandDetails* details, std::uint32_t length, int parameterType,
                      const char* typeName, bool sizeFromProxy);
  bool paramTypeNamesAgree(ELadderElement* element, const _OperandProxy* proxy,
                           const HOperandDetails* details, const CString& identifier,
                           int parameterType, const char* parameterTypeName, int& dt,
                           std::uint64_t& O, bool& fromProxy);

  // ---- parameter references (evesk_compiler_paramrefs.cpp) ---------------------
  // Decodes a parameter reference of the block (an operand's declaration
  // index): a function-block reference from its whole word, any other from
  // its 16-bit index (kind 0 input, 1 output).
  bool decodeParameterReference(HVARINDEX reference, short& index, short& element,
                                unsigned char& size, unsigned char& kind);
  // The dimensions of a parameter of the block named by its name alone
  // (an operand's declaration index), from its length by
  // ParameterDimensions (vesktypes/evesk_slotvalue.h): one dimension of
  // `first` elements for a parameter of many, else 0 (as for any operand
  // that is no such name: a parameter by its number, a bit, a chain, the
  // instance). The ladder's checks and size queries read a parameter's
  // elements here (the IL reader stamps them on its operand by the same
  // rule).
  int namedParameterDimensions(HVARINDEX index, unsigned& first);
  bool decodePsbRef(std::uint16_t code, short& index, short& element, unsigned char& size,
                    unsigned char& outputFlag);
  bool decodePsbRefParam(std::uint32_t declIndex, short& index, short& element,
                         unsigned char& size, unsigned char& kind, bool* addressFlag);
  bool processOperandPSBParam(const _OperandProxy* proxy, EUDFBOperandCompiler* compiler,
                              unsigned char refType, bool& errorFlag);
  bool processOperandPSBParamNoModifier(BYTE* buffer, std::uint32_t& count, unsigned char refType,
                                        unsigned char kind, short index, short element,
                                        unsigned char elementSize, std::uint32_t operandSize,
                                        EUDFBOperandCompiler* compiler);
  bool processOperandPSBParamWithBitRef(BYTE* buffer, std::uint32_t& count,
                                        const _OperandProxy* proxy, unsigned char kind,
                                        short index, short element, unsigned char elementSize,
                                        std::uint32_t operandSize, EUDFBOperandCompiler* compiler);
  std::uint32_t fillBufferForPSBComputedRef(BYTE* buffer, unsigned char refType,
                                            unsigned char kind, short index, short element,
                                            std::uint32_t elementSize, std::uint32_t operandSize,
                                            EUDFBOperandCompiler* compiler);
  std::uint32_t fillBufferForPSBComputedArrayRef(BYTE* buffer, unsigned char refType, short index,
                                                 short element, std::uint32_t elementSize,
                                                 std::uint32_t operandSize,
                                                 EUDFBOperandCompiler* compiler);
  std::uint32_t fillBufferForMemberRef(BYTE* buffer, unsigned char refType, short index,
                                       short element, std::uint32_t elementSize,
                                       EUDFBOperandCompiler* compiler);
  std::uint32_t fillBufferForSingleSegmentMemberRef(BYTE* buffer, unsigned char refType,
                                                    const char* member, short element,
                                                    std::uint32_t elementSize,
                                                    EUDFBOperandCompiler* compiler);
  // The element select of a member of input parameter index
  // (ElementSelectBytes, vesk/operands/evesk_operandplace_compound.h).
  std::uint32_t fillBufferForElementSelect(BYTE* buffer, unsigned char index,
                                           std::uint16_t width, std::uint32_t offset,
                                           std::uint8_t mask, int bitNumber);
  // Element size of a structure parameter from the operand compiler and
  // the operand size in elements; false when either does not fit 16 bits.
  bool AdjustElementAndOperandSizeForStruct(std::uint32_t& elementSize,
                                            std::uint32_t& operandSize, short element,
                                            EUDFBOperandCompiler* compiler);
  std::uint32_t getRefSizeRequired(const HOperandDetails* details, const char* structure,
                                   const HParamStructRef* reference);
  unsigned char getParameterIndexCheckSegSel(const std::vector<_tagPARAM_STRUCT_REF_ENTRY>& list,
                                             unsigned char selector, int row, int column);
  unsigned char getParameterIndex(const std::vector<_tagPARAM_STRUCT_REF_ENTRY>& list,
                                  bool adjust, int row, int column);
  bool processOperandPSBStructure(HParamStructRef* reference, ELadderElementDeclared* element,
                                  bool general, int row, int column, MoxMemoryRangeEnum* areaOut,
                                  int* offsetOut);
  bool checkIndirectMemberPlace(HParamStructRef* reference, EQorParamRefCompiler& resolver,
                                ELadderElementDeclared* element, int row, int column,
                                bool& result);
  // A member chain written (a ladder coil or data output, an IL store or
  // call output) whose member is not addressed directly, one rule for
  // both roads: a chain through an input passed by a symbol may not be
  // written (12564, naming the chain), any other goes by the instance
  // access level (2 refused, 13071; 1 warned, 12562; 0 nothing). code 0
  // when it passes; text the insert of the message (empty: none).
  struct WrittenChainRule {
    long code = 0;
    bool error = false;
    CString text;
  };
  WrittenChainRule writtenChainRule(HParamStructRef* reference, EQorParamRefCompiler& resolver);
  // A parameter entry (input below the input count, else output) of a
  // decoded index; null when there is none.
  const tagVeskPitEntry* pitEntryOfIndex(short index) const;
  // A parameter of the block as a decoded reference names it: the block's
  // own instance, a member of a structure parameter, an input or an output.
  struct ParameterDescription {
    CString typeName;
    std::uint32_t length = 0;  // in elements
    int type = 0;              // VESK_PARAM_..., 0 when there is no such parameter
    unsigned char passingMode = 0;
    const tagVeskPitEntry* input = nullptr;  // the block's input, when it is one
  };
  ParameterDescription describeParameter(unsigned char refKind, short index);
  // Whether writing parameter p (of reference kind refKind) writes bits of
  // an input of the block (bits: a bit of it, or an input of bits), which
  // no writer may (13030): a ladder output cell or coil and an IL store
  // ask this one rule. A function block's inputs passed plainly are its
  // own memory and may be written.
  bool writesInputBit(const ParameterDescription& p, unsigned char refKind, bool bits);

  // ---- complex and symbolic operands (evesk_compiler_complex.cpp, _symbolic.cpp)
  bool processOperandComplex(HVariable* variable, ELadderElementDeclared* element, bool general,
                             int row, int column, MoxMemoryRangeEnum* areaOut, int* offsetOut);
  // The steps of an element or member, written through frame (one frame
  // for both roads, vesk/operands/evesk_operandplace_compound.h); width:
  // what its group closes with.
  bool processOperandVarIndexArray(HVariableIndexArrayRef* reference,
                                   ELadderElementDeclared* element, int row, int column,
                                   MoxMemoryRangeEnum* areaOut, int* offsetOut, bool discrete,
                                   logic_compiler::vesk::CompoundFrame& frame,
                                   std::uint32_t& width);
  bool processOperandStructure(HStructRef* reference, ELadderElementDeclared* element, int row,
                               int column, MoxMemoryRangeEnum* areaOut, int* offsetOut,
                               bool discrete, logic_compiler::vesk::CompoundFrame& frame,
                               std::uint32_t& width);
  // The size reference the pin of a ladder cell's element or member wants
  // (COPY_MEM's IN), as the IL writes it.
  logic_compiler::vesk::SizeReference complexSizeReference(HVariable* variable,
                                                           ELadderElementDeclared* element,
                                                           int row, int column);
  bool arrayIndexCountMismatch(HVariableIndexArrayRef* reference, int row, int column);
  long long arrayElementWidth(HVariableIndexArrayRef* reference, ELadderElementDeclared* element,
                              int elementSize, int row, int column);
  bool processGroupBase(HVariable* base, ELadderElementDeclared* element, bool discrete,
                        bool bitBase, int row, int column, MoxMemoryRangeEnum* areaOut,
                        int* offsetOut);
  bool initializeVarEntryForSymbolic(int index, HVariableEntry& entry, _OperandProxy* proxy,
                                     int row, int column);
  // The entry of symbolic variable index with proxy filled, as
  // initializeVarEntryForSymbolic makes them, the host asked once a block
  // for each variable and proxy (null after a reported failure; a member
  // of an instance is asked for each time and made in spare); and the
  // instance proxy of that entry (null when the host has none).
  HVariableEntry* symbolicEntry(int index, _OperandProxy* proxy,
                                std::optional<HVariableEntry>& spare, int row, int column);
  ComPtr<ITolvFBInstanceProxy> symbolicInstance(int index, HVariableEntry& entry);
  std::uint32_t AddEntryToFixupTable(const HVariableEntry* entry, const _OperandProxy* proxy,
                                     std::uint32_t position, bool first, bool second,
                                     EUDFBOperandCompiler* compiler);
  int CheckSymbolicSizeForFBOperand(const HVariableEntry* entry, std::uint32_t required, int row,
                                    int column);
  int CheckSymbolicSizeForOperand(const HVariableEntry* entry, const _OperandProxy* proxy,
                                  const HOperandDetails* details, int row, int column);
  // The symbol object of a scoped name for the helper target (a counted
  // reference), or null.
  ComPtr<IUnknown> LookupSymbol(const CString& scopedName);
  // What symbolic operands asked of the host, the answers of this block
  // (vesk/operands/evesk_compiler_symbolic.cpp).
  logic_compiler::vesk::SymbolicTexts& symbolicTexts();

  // ---- constants (evesk_compiler_constants.cpp) ---------------------------------
  bool processConstant(ELadderElement* element, int row, int column);
  bool checkConstant(ELadderElement* element, int row, int column,
                     const HOperandDetails*& details, std::uint64_t& value, int& width);
  bool writeSizeRefByte(unsigned long bits, unsigned long bytes);
  int getFunctionLength(ELadderElement* element, int row, int column);
  // The size of what a sized copy's OUT names (its declaration index v and
  // its extended entry: an element or member of a variable, a member chain
  // of a parameter, or null), which a constant at the copy's IN must fill:
  // bits or bytes as a size reference gives them, both 0 when it carries
  // no size. The ladder's cell and the IL's call ask this one rule.
  void sizedCopyOutputSize(HVARINDEX v, HVariable* entry, unsigned long& bits,
                           unsigned long& bytes);

  // ---- SIZEOF and ARRAYSIZE (evesk_compiler_sizeof.cpp) ----------------------
  bool processSIZEOFInputOperand(ELadderElementDeclared* element, bool general, int row,
                                 int column, MoxMemoryRangeEnum* areaOut, int* offsetOut);
  // The bits of a structure type the host sizes (its bits in bit memory
  // and its bytes in word memory, each of the two counted): 0, or
  // TOLV_MISSING_OR_INVALID_OPERAND for a type the document does not
  // accept. SIZEOF on both roads.
  long sizeOfTypeName(const CString& typeName, long long& bits);
  bool processARRAYSIZEInputOperand(MoxInstrId id, ELadderElementDeclared* element, bool general,
                                    int row, int column, MoxMemoryRangeEnum* areaOut,
                                    int* offsetOut);

  // ---- LD blocks: rung walk (evesk_compiler_ladder*.cpp) ------------------------
  // ok and write must be true on entry; write tells on return whether the
  // block's files were written. The last three arguments are not used.
  bool CheckAndCompileLogicBlock(bool& ok, bool& write, int unused, unsigned char* unused2,
                                 unsigned short& unused3);
  // The block's code once the walk is set up: its start byte, each rung,
  // its end byte and the end-of-block checks; writes the block's files
  // when nothing was refused.
  bool compileLogicBlock(bool& ok, bool& write);
  bool reportWalkerLogRefused(EBin_CompileMatrixWalker& walker, bool& ok, bool& write);
  // Forgets the block's walker, matrix and the walk's lists.
  void endBlockWalk();
  // Reports the continuation coil, MCRs, labels, jumps and FOR loops the
  // block left without their partner (false in ok for an error).
  void reportUnpairedAtBlockEnd(bool& ok, bool allRungs);
  bool checkAndCompileRung(bool& ok, bool& write, int columns);
  // One rung's compile (defined with the block entry).
  struct RungTrace;
  // The rung's first rail cell when it is an element that stands alone in
  // its rung (a label, the end of an MCR or a loop, a comment), its place
  // in row and column; else null.
  ELadderElement* leadingWholeRungElement(int& row, int& column);
  // A rung is compiled from the graph of its cells' ends
  // (evesk_compiler_ladder_network.cpp), or refused at the cell that
  // cannot have a place in it (result false: an element could not be
  // written; aborted: the rung was refused).
  struct RungNetwork;
  void compileRungNetwork(int columns, bool& result, bool& aborted, bool& write);
  // The end of a rung compiled whole: elements no power reached, and power
  // left on the stack with no coil or box to take it.
  void reportRungEnd(const RungTrace& trace, bool& ok, bool write, int columns);
  // The errors counted so far (0 without a coordinator).
  int errorsSoFar() const { return m_host.coordinator ? m_host.coordinator->errorCount : 0; }
  // Sets up the rung walk as function boxes see it (EVeskRungWalk): the block
  // entry does, and so does a caller that compiles boxes on their own.
  void SetUpRungWalk();
  bool processWRE(ELadderElement* element, int& row, int& column);
  void checkRungTerminal(ELadderElement* element, int row, int column);
  // The definition of instruction id, looked up once a block while a
  // ladder block is walked (SornGetInstructionDef otherwise), and whether
  // its ENO makes an element a rung terminal (kEnoPlain: no ENO flow bytes,
  // kEnoSole: one that must stand alone).
  HInstructionDefinition* walkDefinition(MoxInstrId id);
  static constexpr std::uint8_t kEnoPlain = 1, kEnoSole = 2;
  std::uint8_t walkEnoFlags(MoxInstrId id);
  // Reports at (row, column) that no power reaches the cell, naming the
  // element before it that took the flow.
  void reportPowerTaken(int row, int column);
  // Control elements.
  bool processMCR(ELadderElement* element, int row, int column);
  bool processENDMCR(ELadderElement* element, int row, int column);
  bool processLABEL(ELadderElement* element, int row, int column);
  bool processJump(ELadderElement* element, int row, int column);
  bool checkJump(int row, int column, int rung, unsigned long jump, unsigned long label);
  bool processFORLOOP(ELadderElement* element, int row, int column);
  bool processEXITFOR(ELadderElement* element, int row, int column);
  bool processENDFOR(ELadderElement* element, int row, int column);
  bool processCALL(ELadderElement* element, int& row, int& column, int& direction, bool& handled);
  bool processCALL(CString& name, int row, int column, short parameterCount, bool& called);
  int countConnections(ELadderElementConnectable* element, int direction, int& sides);
  // Contacts and coils.
  // A contact's code and operand, where the walk stands no matter: false
  // when it cannot be written; stopped when a depth reached its limit
  // (reported, the rung abandoned); result whether its checks passed.
  bool writeContact(ELadderElement* element, int row, int column, bool& result, bool& stopped);
  // A contact's instruction bytes; false for an id that is no contact or a
  // stack grown too deep (reported). A transition contact opens a call
  // frame: def is its definition then, lengthAt where the frame's length
  // goes.
  bool emitContactCode(MoxInstrId id, int row, int column, HInstructionDefinition*& def,
                       std::uint32_t& lengthAt);
  bool processCoil(ELadderElement* element, int row, int column);
  bool processTransitional(GUID* transition, int row, int column);
  bool updateCoilMap(ELadderElement* element, int row, int column, int id, MoxMemoryRangeEnum area,
                     int offset, int count);
  void updateCoilConflictMap(ELadderElementDeclared* element, int row, int column, int coilKind);
  // Reports a contact or coil drawn without an operand; whether it was.
  bool missingOperand(ELadderElementDeclared* element, int row, int column);
  bool reportDisconnectedElements(int columns);
  // Reports TOLV_DANGLING_VERTICAL at each cell of the rung whose wire is
  // drawn up out of its first row or down out of its last; true when any.
  bool reportWiresOutOfRung(int columns);
  // Its reports, when its pass over the rung found a cell they may name.
  bool reportRungCellsOut(const GMatrix* matrix);
  // The open FOR loop's end-address placeholder that function boxes ask
  // through EVeskRungWalk: whether one is open, where it stands.
  bool forLoopOpen() const;
  void setForLoopPatch(std::uint32_t position);
  // One byte of the rung walk's stack code with its effect on the depths
  // (inline: a rung writes many).
  bool emitFlowByte(BYTE code, int flowDelta, int heldDelta) {
    m_ladder.flowDepth = static_cast<std::uint16_t>(m_ladder.flowDepth + flowDelta);
    m_ladder.heldFlowDepth = static_cast<std::uint16_t>(m_ladder.heldFlowDepth + heldDelta);
    return WriteByteBuffer(&code, 1, false);
  }
  // The definition of instruction id when a ladder may use it; otherwise
  // null, with TOLV_INST_NOT_SUPPORTED reported at the cell.
  HInstructionDefinition* ladderDefinition(MoxInstrId id, int row, int column);
  // The instruction's binary code, two bytes little-endian.
  void writeBinaryCode(const HInstructionDefinition* def);
  // The walk's cell as a connectable element, or null.
  ELadderElementConnectable* ConnectableAt(int row, int column) const;

  // ---- function boxes (evesk_compiler_functions*.cpp) -------------------------
  // The value a box's output at (fromRow, fromColumn) gave, taken at the
  // input of segment (row, column); false when it was not given. keep: a
  // further input takes the same value (its slot stays given).
  bool takeDataFlowFrom(int fromRow, int fromColumn, ELadderFunctionSegment* segment,
                        ELadderFunctionHead* head, int row, int column, bool keep = false);
  void takeDataFlowAtInput(ELadderFunctionSegment* segment, ELadderFunctionHead* head, int row,
                           int column, int position);
  // Whether every row of the box whose head stands at (headRow, column) is
  // drawn below it (a segment of that head); each pin of an undrawn row is
  // reported at the head's cell (13050 an input, 13052 an output).
  bool boxDrawnWhole(ELadderFunctionHead* head, int headRow, int column);
  bool processFunction(ELadderElement* head, int& row, int& column, int& direction, bool& stop);
  // While on, a box's ENO only writes its byte (0x07 when leads, else
  // 0x01): the rung's graph leads it on. down: the ENO is drawn down into
  // the box's own lower row that leads on: given (0x07) and, after the
  // frame, dropped (0x24), the row's flow going on alone.
  void leadEnoByGraph(bool on, bool leads, bool down = false);
  bool processENO(GMatrix* matrix, int& row, int& column, int& direction, bool& stop,
                  unsigned long& endPosition);
  bool processFunctionInstance(MoxInstrId id, HInstructionDefinition* def, ELadderElement* head,
                               int row, int column);
  // The instance of a function-block box (one that needs an instance
  // structure: PULSE_FB, CTU_FB), on both roads: a variable of a
  // function-block type, or a block parameter of the instance type (9).
  // 0 when the declaration v names one (or names nothing: a plain
  // reference, which only the ladder writes and whose place the operand
  // checks hold), else the refusal: a member or an element 13326, an
  // array of instances or a parameter of several named whole 13040, any
  // other declaration 13032, an instance whose type the host sizes below
  // the box's instanceBytes 13031.
  long functionBlockInstanceRefusal(HVARINDEX v, bool memberOrElement,
                                    std::uint32_t instanceBytes);
  // The instance bytes the host gives the type typeName (its second
  // instance size, the byte segment), -1 when it gives none; the type name
  // of a block parameter (the block's own for its instance, 65).
  long long hostInstanceBytes(const CString& typeName) const;
  // SIZEOF of a value of the type typeName, one answer on both roads when
  // that is a function block's type: true with its bits (the host's first
  // instance size in bits and its second in bytes) or, when the host
  // answers no size (or 0), refusal 13040: an unmeasured instance is never
  // written as 0. False when the type is no function block's.
  bool measuredInstanceBits(const CString& typeName, long long& bits, long& refusal) const;
  CString parameterTypeName(unsigned char kind, short index);
  // The name a box head's instance operand is known by (its variable, its
  // parameter, its member chain); empty for a plain reference.
  CString instanceOperandName(const ELadderElementDeclared* head);
  int getNumberOfFlowInputs(HInstructionDefinition* def, int row, int column,
                            ELadderElement* head);
  bool isPowerFlow(const HOperandDetails* details, EDataType& type, int& length,
                   ELadderElement* head, CPoint& cell, GMatrix* matrix, bool leftSide);
  bool processFunctionInputs(MoxInstrId id, HInstructionDefinition* def, ELadderElement* head,
                             int row, int column);
  bool ProcessFunctionInputElement(MoxInstrId id, HInstructionDefinition* def,
                                   ELadderElement* head, int& index, int& entryIndex,
                                   const HOperandDetails* details, CPoint& source, bool& ok,
                                   int& row, int& column);
  bool processFunctionOutputs(MoxInstrId id, HInstructionDefinition* def, ELadderElement* head,
                              int& row, int& column, int& direction, bool& stop,
                              unsigned long& endPosition);
  bool processFunctionOutput(int index, MoxInstrId id, GMatrix* matrix, ELadderElement* head,
                             const HOperandDetails* details, int row, int column,
                             bool needsInstance);
  // Its data-flow value: a record of the wire area (t and length the
  // output's type and length) and its reference written or patched in.
  bool produceDataFlow(const HOperandDetails* details, EDataType t, int length, int row,
                       int column);
  bool processMissingOutput(MoxInstrId id, const HInstructionDefinition* def,
                            const HOperandDetails* details, int k, int row, int column,
                            bool needsInstance);
  // Data flow and data initialisation.
  int getPendingDataFlowFunctionIndex(int row, int column) const;
  void recoverDataFlowSpace(VESK_PENDING_DF_ENTRY& entry, int index);
  bool processDataInit(MoxInstrId id, HDataInit* buffer, int row, int column);
  // Whether every item of a numeric table fits the table's type (13014 at
  // the box for the first that does not).
  bool checkDataInitItems(MoxInstrId id, const _HDATAINITNUMERIC& record, unsigned short itemSize,
                          int row, int column);
  // Checks.
  bool performSpecialInstructionChecks(HInstructionDefinition* def, int row, int column);
  bool performSpecialOperandChecks(ELadderElement* operandElement, ELadderElement* functionElement,
                                   MoxInstrId id, bool isInput, int index, int row, int column,
                                   MoxMemoryRangeEnum area, int offset,
                                   const HOperandDetails* details);
  // Its checks of the DO_IO range (false when a symbolic start cannot be
  // placed) and of the presence test's argument.
  bool checkDoIoOperand(ELadderElement* operandElement, int index, int row, int column,
                        MoxMemoryRangeEnum area, int offset, const HOperandDetails* details);
  void checkArgumentPresentOperand(ELadderElement* operandElement, int row, int column);
  // The access rules for a member of a function-block instance named by a
  // symbolic operand (part of performSpecialOperandChecks).
  void checkInstanceMemberAccess(ELadderElementDeclared* operand, MoxInstrId id, bool isInput,
                                 int row, int column, const HOperandDetails* details);
  // Data types of box operands.
  int GetDataTypeForElement(ELadderElement* element, CString& typeName, VESK_PARAM_TYPE& type,
                            bool* isFunctionBlock, int row, int column, bool fromSegment);
  // The same for an operand in the parameter area (proxy its place).
  int GetDataTypeForParameterOperand(const _OperandProxy* proxy, CString& typeName,
                                     VESK_PARAM_TYPE& type, bool* isFunctionBlock, int row,
                                     int column);
  // Whether the document declares typeName as a function-block type.
  bool IsFunctionBlockType(const CString& typeName) const;
  int GetDataTypeForExtendedElement(HVariable* entry, VESK_PARAM_TYPE& type, CString& typeName,
                                    bool* isFunctionBlock);
  int ResolveBinaryCode(unsigned short& code, HInstructionDefinition* def, int row, int column);

  // The variable entry of a declaration index from the variable document
  // (null when there is none).
  const HVariableEntry* VariableEntryOf(HVARINDEX index) const;
  // The matrix's cell, or null: the walked matrix's at once, else the
  // walker's (a matrix it read but could not walk).
  ELadderElement* CellAt(int row, int column) const;  // inline, evesk_compiler_inline.h
  ELadderElement* walkerCellAt(int row, int column) const;

  // ---- access to the state below for the sources outside this class -----------
  // The code writer and the code file (null before Initialize).
  GFileReaderWriter* codeWriter() const { return m_code.codeWriter.get(); }
  CMemFile* codeFile() const { return m_code.codeFile.get(); }
  // The bytes an operand has in the staging buffer so far.
  std::uint32_t StagingUsed() const { return m_staging.stagingUsed; }
  // The parameter interface table and the target's checking settings (see
  // BlockFiles; files/evesk_compiler_pit.cpp).
  const std::vector<tagVeskPitEntry>& PitInputs() const;
  const std::vector<tagVeskPitEntry>& PitOutputs() const;
  bool TooManyParameters() const;
  int InstanceAccessLevel() const;
  int CoilInputCheckLevel() const;
  int StrictPrivateAccess() const;
  bool ByValueInputCheck() const;
  // The block file written last: its size and CRC (0 before), and the
  // two forgotten when a block begins (files/evesk_compiler_blockfile.cpp).
  std::uint32_t BlockFileSize() const;
  std::uint32_t BlockFileCRC() const;
  void forgetBlockFile();
  // A symbolic operand's fix-up: the symbol, the code position of its
  // reference, its flags and bit (files/evesk_compiler_link.cpp).
  void addFixup(std::uint32_t symbolId, std::uint32_t position, std::uint32_t flags,
                std::uint8_t bit);
  // The link file's labels: a new one (null: the name has one already), one
  // by name (null: none), all of them; and where each rung's code starts
  // (files/evesk_compiler_link.cpp).
  LabelEntry* addLabel(const std::string& name);
  LabelEntry* findLabel(const std::string& name);
  const std::map<std::string, std::unique_ptr<LabelEntry>>& Labels() const;
  void sizeRungStarts(int rungs);
  void markRungStart(int rung, std::uint32_t position);
  // The kept operands and the answers asked once a block, forgotten; the
  // nesting of operands compiled inside one another, and one level more
  // for as long as the guard lives (operands/evesk_compiler_operands.cpp).
  void forgetOperandAnswers();
  // The instruction whose operands are compiled and the block it calls
  // (-1: none).
  MoxInstrId CurrentFunctionId() const;
  void setCurrentFunction(MoxInstrId id);
  int CalledBlockIndex() const;
  void setCalledBlock(int index);
  // The boxes' data flow as the rung's compile steps it
  // (boxes/evesk_compiler_functions_dataflow.cpp): every value and patch
  // forgotten; a rung's start (the area empty); a rung's end (its values
  // dropped).
  void forgetDataFlows();
  // The rung walk the boxes step through (boxes/evesk_rungwalk.h): whether
  // the ladder has handed one over, and the ladder's hand-over.
  bool HasRungWalk() const;
  void keepRungWalk(EVeskRungWalk* walk, void (*deleter)(EVeskRungWalk*));
  void startRungDataFlow();
  void endRungDataFlow();
  logic_compiler::vesk::OperandDepth nestOperand();
  int OperandNesting() const;
  // The block's kind and flags (see BlockState).
  blockType BlockType() const { return m_block.type; }
  // The blocks begun so far (Initialize counts them): what a room's record
  // of one block's answers is kept for.
  std::uint32_t BlockNumber() const { return m_block.number; }
  // The block's state is written by its owners only (vesk/, vesk/files/);
  // the other rooms change it through these steps (evesk_compiler.cpp).
  bool IsMainBlock() const { return m_block.isMainBlock; }
  // The block named _MAIN (by the coordinator) is the main block.
  void takeMainBlockFromName();
  bool IsFunctionBlock() const { return m_block.isFunctionBlock; }
  bool IsParameterized() const { return m_block.isParameterized; }
  bool NamesDiagnosticMemory() const { return m_block.diagnosticReference; }
  // An operand names diagnostic memory (the header's flag; never cleared
  // within a block).
  void markDiagnosticMemory();
  int ErrorsBeforeBlock() const { return m_block.errorsBeforeBlock; }
  // The temporary memory the block's data flow and IL temporaries take
  // (the header's field): raised to cover a data-flow record's end, and
  // the IL temporaries' high-water mark handed over at the end of an IL
  // walk.
  std::uint16_t TemporaryBytes() const { return m_block.temporaryBytes; }
  void raiseTemporaryBytes(std::uint16_t end);
  void handOverTemporaryBytes(std::uint16_t highWater);
  // The rung being compiled (-1: none): the ladder's walk enters each rung
  // and leaves them, the reports name it.
  int CurrentRung() const { return m_block.currentRung; }
  void enterRung(int rung);
  void leaveRungs();
  // The ladder's matrix (null outside a ladder block).
  GMatrix* Matrix() const { return m_ladder.matrix; }
  // The code byte counter (see m_code.byteCount).
  std::uint32_t ByteCount() const { return m_code.byteCount; }
  // The ladder's matrix walker (null outside a ladder block).
  EBin_CompileMatrixWalker* MatrixWalker() const { return m_ladder.matrixWalker; }
  // Whether symbolic operands are resolved through the document.
  bool ResolvesSymbolics() const { return m_operands.resolveSymbolics; }
  // The members of a function block (null when the block has none).
  EBlockParmArray* MemberArray() const;
  // Whether output is suppressed (nothing reaches the code or a staging
  // buffer).
  bool DiscardsOutput() const { return m_staging.discardOutput; }

  // Operands compiled inside one another (vesktypes/evesk_hostmodel.h).
  static constexpr int kMaxOperandNesting = logic_compiler::vesk::kMaxOperandNesting;

 private:
  // The tests' one way in (tests/logic_compiler/vesk/evesk_test_access.h).
  friend struct EVesk_CompilerTestAccess;

  // ---- state: one record per room ------------------------------------------------
  // Each record belongs to the room its member's "room:" comment names (the
  // files that may name the member: scripts/layout-check.py checks it); the
  // other rooms reach it through the owner's members. The nested types the
  // records hold come first.

  // walkDefinition's and walkEnoFlags' answers by instruction id (emptied
  // when a block's walk begins and ends).
  struct WalkDefinition {
    HInstructionDefinition* def = nullptr;
    bool looked = false;
    bool enoLooked = false;
    std::uint8_t eno = 0;
  };
  // A cell of the rung that holds an element (LadderState::rungCells).
  struct RungCell {
    ELadderElement* element;
    int row;
    int column;
  };
  // A contact's or coil's simple operand as its first encoding left it,
  // kept for the block's later operands of the same slot, declaration and
  // element marks (operands/evesk_compiler_operands.cpp): the bytes it
  // wrote, the place it gave its caller and whether its reference was a
  // bit. Only an operand that reported nothing, wrote at most kMemoBytes
  // bytes in place at the code's end, registered no fix-up and gave its
  // caller the place it was given is kept. A slot is a kind of contact or
  // coil with the operand details its instruction gives: kinds the checks
  // treat alike whose instructions give equal details are one slot (an
  // instruction the memory-area rules single out by its id has slots of
  // its own). A contact's or coil's place follows from its declaration
  // index and its element's one-byte attribute (the declarations do not
  // change while a block compiles), so the key is asked before the place.
  struct OperandMemoKey {
    HVARINDEX index;
    std::uint8_t slot;
    std::uint8_t flags;  // kMemoGeneral
    std::uint8_t fbFlag, partial;
    bool operator==(const OperandMemoKey&) const = default;
  };
  static constexpr std::uint8_t kMemoGeneral = 1;
  static constexpr int kMemoBytes = 7;
  struct OperandMemoCell {
    OperandMemoKey key;
    std::uint32_t area;  // the place the operand gave its caller
    std::int32_t value;
    BYTE bytes[kMemoBytes];
    std::uint8_t count;  // bytes used, and kMemoBitReference
  };
  static constexpr std::uint8_t kMemoBitReference = 0x80;
  struct OperandMemoSlot {
    int kind = 0;  // the class of the element's kind
    MoxInstrId instruction = 0;
    const HOperandDetails* details = nullptr;
    std::uint8_t slot = 0;  // 0: none (the operand is not kept)
  };
  // The cells in chunks that stay where they are (the table grows without
  // moving them); the table holds a cell's number plus one (0: empty), by
  // open addressing, a power of 2 long and at most half full.
  static constexpr unsigned kMemoChunkShift = 10;
  // The last slot of each contact and coil kind, asked first.
  static constexpr int kMemoKinds = 32;
  // The instruction definition a contact's or coil's operand is checked
  // against, and the operand details it gives the kind (its first input,
  // or output): the last one of each element kind, by instruction id
  // within the instruction set it came from; forgotten with the kept
  // operands (a set's definitions stay while a block compiles).
  struct OperandDefinition {
    const HInstructionSet* set = nullptr;
    int kind = 0;
    MoxInstrId id = 0;
    const HInstructionDefinition* def = nullptr;
    const HOperandDetails* details = nullptr;
  };
  static constexpr unsigned kOperandDefinitions = 32;
  // The compiler rules of the list's operators, kept by operator id and
  // type for the list being compiled (a list names a few of them, each
  // thousands of times).
  struct ILRuleMemo {
    int id = 0;
    unsigned long type = 0;
    const HILCompilerRule* rule = nullptr;
    bool known = false;
  };
  // The place of each declared variable the list's operands name, by
  // declaration index, as the declarations give it (found once a list).
  struct ILPlaceMemo {
    bool known = false;
    bool declared = false;  // the declarations have an entry for it
    MoxMemoryRangeEnum area = MOX_NONE;
    std::int32_t value = 0;
    EProxyOperandType kind = PROXY_OP_NONE;
    std::int8_t bitIndex = 0;
  };

  // The host: its record of the compile (not owned), its interfaces (one
  // counted reference each) and the compile helper of the block's operands.
  struct HostState {
    tagBuildCoordinatorVeskStruct* coordinator = nullptr;
    std::unique_ptr<EBin_Compile_Helper> helper;
    ITolvSymbolics* symbolics = nullptr;
    ITolvFeatureUsage* featureUsage = nullptr;
    ITolvDocument* document = nullptr;
  };
  HostState m_host;  // room: vesk/core/

  // The block (Initialize; the parameter interface table and the .ext road
  // set its header flags): its kind and header flags; the
  // coordinator's error count when it began (a block with errors of its own
  // writes no files).
  struct BlockState {
    blockType type = VESK_BLOCK_LADDER;
    bool isMainBlock = false;
    bool isParameterized = false;
    bool isFunctionBlock = false;
    bool extendedHeader = false;
    bool diagnosticReference = false;  // an operand names diagnostic memory
    bool targetX = false;              // the target's id names an X model
    int errorsBeforeBlock = 0;
    std::uint16_t temporaryBytes = 0xFFFF;  // the header's temporary memory size
    int currentRung = -1;  // the rung being compiled, which reports name (-1: none)
    std::uint32_t number = 0;  // the blocks begun (Initialize counts them)
    std::set<std::string> refusedNames;  // names said too long (13901)
  };
  BlockState m_block;  // room: vesk/core/ vesk/files/

  // The code stream (the writer works on the code file and goes first);
  // the staging buffer an operand is built in before it is written whole
  // (the operands' staging fills and empties it, the writer appends to it)
  // and suppressed output.
  struct CodeState {
    std::unique_ptr<GFileReaderWriter> codeWriter;
    std::unique_ptr<CMemFile> codeFile;
    std::uint32_t byteCount = 0xFFFFFFFFu;
  };
  CodeState m_code;  // room: vesk/core/ vesk/evesk_compiler_inline.h
  struct StagingState {
    BYTE* stagingBuffer = nullptr;
    std::uint32_t stagingUsed = 0;
    std::uint32_t stagingCapacity = 0;
    bool discardOutput = false;
    bool stagingOverflow = false;
  };
  StagingState m_staging;  // room: vesk/core/ vesk/operands/ vesk/evesk_compiler_inline.h

  // Reports (vesk/report/evesk_reports.h): the output pane, the texts of
  // the last firmware feature report, and every diagnostic ProcessError
  // passes on, counted (errors, warnings, internal errors alike): a step
  // that added none reported nothing. Made at its first use.
  std::unique_ptr<logic_compiler::vesk::ReportRecord> m_report;  // room: vesk/report/

  // The output's record (vesk/files/evesk_blockfiles.h): the target's
  // checking settings (initializePIT), the parameter interface table, the
  // block file's size and CRC, the fix-ups of its symbolic operands and the
  // labels and rung starts of the link file. Made when the compiler is
  // (its constructor forgets the block file, which makes the record).
  std::unique_ptr<logic_compiler::vesk::BlockFiles> m_files;  // room: vesk/files/

  // Operands: the instruction whose operands are compiled (a box, a call)
  // and the block it calls (-1: none), symbolic resolution, whether the last
  // reference was a bit, the nesting of operands compiled inside one
  // another, the kept operands, the output-restricted answers of the host's
  // symbols by scoped name and the checked definitions, asked once a block.
  struct OperandState {
    MoxInstrId currentFunctionId = 0;
    int calledBlockIndex = -1;
    bool resolveSymbolics = true;
    bool lastReferenceWasBit = false;
    int operandDepth = 0;
    std::vector<std::unique_ptr<OperandMemoCell[]>> operandMemoChunks;
    std::vector<std::uint32_t> operandMemo;
    std::uint32_t operandMemoUsed = 0;
    std::vector<OperandMemoSlot> operandMemoSlots;
    OperandMemoSlot operandMemoLastSlot[kMemoKinds] = {};
    std::unordered_map<std::string, bool> outputRestricted;
    OperandDefinition operandDefinitions[kOperandDefinitions] = {};
  };
  OperandState m_operands;  // room: vesk/operands/
  // What symbolic operands asked of the host (evesk_compiler_internal.h:
  // SymbolicTexts), made at its first use.
  std::unique_ptr<logic_compiler::vesk::SymbolicTexts> m_symbolic;  // room: vesk/operands/

  // IL of ST blocks: in-out temporaries (by the operand's text and reference
  // word), label offsets, jumps waiting for their label, the temporaries,
  // the IL item being compiled, the rules of the list's operators, the
  // places of the declared variables the list names and the instance bytes
  // of the box whose instance is being written.
  struct IlState {
    std::map<std::string, int> ilInOutTemps;
    CDWordArray ilLabelOffsets;
    std::vector<std::list<UNRESOLVED_OFFSET>> ilPendingJumps;
    int ilUnresolvedJumps = -1;
    EILTempMemoryAllocator ilTemps;
    const ETarvikObject* ilCurrentItem = nullptr;
    const ETarvikObject* ilReportedWord = nullptr;
    ILRuleMemo ilRules[64];
    std::vector<ILPlaceMemo> ilPlaces;
    const EVarDecDoc* ilPlacesOf = nullptr;
    std::uint32_t ilInstanceBytes = 0;
    // The type names of block parameters the list's operands named, by
    // block name, a zero, kind and index (asked of the document once a
    // list).
    std::unordered_map<std::string, CString> ilParameterTypes;
  };
  IlState m_il;  // room: vesk/il/

  // Function boxes and data flow: the rung walk as the boxes see it (they
  // declare it in vesk/boxes/evesk_rungwalk.h; the ladder makes it and
  // hands it over with its deleter), the data-flow area, its values and
  // the in-out patches.
  struct BoxState {
    std::unique_ptr<EVeskRungWalk, void (*)(EVeskRungWalk*)> rungWalk{nullptr, nullptr};
    std::uint16_t dataFlowTop = 0xFFFF;
    std::deque<VESK_DF_RECORD> producedDataFlows;
    std::vector<VESK_PENDING_DF_ENTRY> pendingDataFlows;
    std::deque<std::uint32_t> inOutPatchPositions;
    // The rung's graph leads each ENO on itself: the box only writes its
    // ENO's byte, 0x07 when enoLeads is set, else 0x01; enoDown: the ENO
    // joins the box's own lower row, 0x07 and after the frame 0x24.
    bool enoLeads = false;
    bool enoDown = false;
    // A generic box types its pins in the instruction set's own definition
    // (shared by every compile of the process): each definition retyped is
    // remembered as the set had it and put back, last first, when the
    // compiler goes (the record's own end: no room below the boxes calls
    // into them for it).
    struct Restorer {
      std::vector<std::function<void()>> steps;
      Restorer() = default;
      Restorer(const Restorer&) = delete;
      Restorer& operator=(const Restorer&) = delete;
      ~Restorer() {
        for (auto it = steps.rbegin(); it != steps.rend(); ++it) (*it)();
      }
    };
    std::vector<const void*> retypedDefinitions;
    Restorer restoreDefinitions;
  };
  BoxState m_boxes;  // room: vesk/boxes/

  // Ladder blocks. The rung walk: the matrix and its walker (not owned), the
  // current rung's first row and rows (first -1: none), its cells that
  // hold an element (row by row, as the scan for wires out of the rung
  // found them, for the scan for elements the walk did not reach: the walk
  // changes no cell) and whether one has a top side enabled and not
  // connected or the other way round, the coordinator's error count when
  // the rung began, the cell of the last coil or box after which no power
  // was left (row -1: none), the rung's
  // terminals, the two stack depths and the path, branch and short-circuit
  // stacks. Contacts and coils: the continuation coil's cell and rung, and
  // whether a continuation contact was met. Control elements: MCRs, jumps
  // waiting for their label and FOR loops.
  struct LadderState {
    logic_compiler::ReadResult matrixRefusal;  // see MatrixRefusal()
    EBin_CompileMatrixWalker* matrixWalker = nullptr;
    GMatrix* matrix = nullptr;
    std::vector<WalkDefinition> walkDefinitions;
    int rungFirstRow = 0;
    int rungRowsFirst = -1, rungRowsLast = -1;
    std::vector<RungCell> rungCells;
    bool rungTopsDiffer = false;
    int rungErrorsAtStart = 0;
    int powerTakenRow = -1;
    int powerTakenColumn = -1;
    int rungTerminalCount = -1;
    bool soleTerminal = false;
    bool abortRung = false;
    bool markProcessed = false;
    std::uint16_t flowDepth = 0xFFFF;
    std::uint16_t heldFlowDepth = 0xFFFF;
    int contCoilRow = -1;
    int contCoilColumn = -1;
    int contCoilRung = -1;
    bool contContactSeen = false;
    CStringArray pendingEndMcrNames;
    std::unordered_set<std::string> endMcrNameKeys;  // the names above in lower case, for lookup
    std::vector<McrEntry> openMcrs;
    std::vector<McrEntry> pendingEndMcrs;
    std::vector<PendingJump> pendingJumps;
    std::vector<ForLoopEntry> closedForLoops;
    std::vector<ForLoopEntry> openForLoops;
  };
  LadderState m_ladder;  // room: vesk/ladder/

  std::uint8_t operandMemoSlot(int kind, MoxInstrId instruction);
  OperandMemoCell& operandMemoCell(std::uint32_t number) {
    return m_operands.operandMemoChunks[number >> kMemoChunkShift]
                                       [number & ((1u << kMemoChunkShift) - 1)];
  }
  const OperandMemoCell* operandMemoFind(const OperandMemoKey& key);
  void operandMemoKeep(const OperandMemoCell& cell);
  void operandMemoPlace(std::uint32_t number);
  void operandMemoForget();
  const OperandDefinition& operandInstructionDefinition(int kind, MoxInstrId id);
  const HILCompilerRule* ilCompilerRule(int id, unsigned long type);

  // The ladder's lists as a ladder block's walk begins
  // (ladder/evesk_compiler_ladder.cpp).
  void resetLadderBlock();
  void clearWalkStacks();
  // What a report's "%s" names when its caller gave no text: the operand
  // or instruction at the cell (ladder), else the block.
  std::string InsertForCell(blockType type, int row, int column) const;
  // body(), or nullopt when it threw a file fault, invalid data or a lack
  // of memory: each is reported as its error (TOLV_OUTPUT_PATH_FAILED,
  // TOLV_VESK_INTERNAL_ERROR, TOLV_BIN_NO_MEMORY).
  std::optional<bool> RunReportingFaults(const std::function<bool()>& body);
  // Whether errors were counted since the block began.
  bool BlockHasErrors() const;
  bool CheckAndCompileSTBlockImpl(bool& started, bool& ok);
  bool ProcessExternalCBlockImpl(unsigned long& crc);

  // The steps of processOperandSimple over its shared state (operands/
  // evesk_compiler_operands.cpp).
  struct SimpleOperand;
  bool simpleOperandEncode(SimpleOperand& s, bool general, MoxMemoryRangeEnum* areaOut,
                           int* offsetOut);
  bool simpleOperandReference(SimpleOperand& s, bool general, bool& refused);
  void simpleOperandCompiler(SimpleOperand& s);
  void simpleOperandWriteBitPlace(SimpleOperand& s);
  void simpleOperandWriteWordPlace(SimpleOperand& s);
  void simpleOperandWriteSelector(SimpleOperand& s);
  std::uint32_t simpleOperandFixup(SimpleOperand& s, bool first, bool second);
  void simpleOperandWriteOffset(SimpleOperand& s, std::uint32_t offset, bool follows, BYTE after);
  // The steps of checkOperand over its shared state (operands/
  // evesk_compiler_checks.cpp).
  struct OperandCheck;
  bool failOperandCheck(const OperandCheck& c, long code);
  bool failOperandCheckWith(const OperandCheck& c, long code, const char* text);
  bool checkOperandDataCell(OperandCheck& c);
  // A ladder operand of its own elementary type where its contact, coil or
  // box pin reads or writes another (13032 at its cell); the operand's
  // type as its declaration gives it (0 none).
  bool checkOperandType(ELadderElementDeclared* element, int row, int column);
  // A bit of a declared variable named in a ladder cell lies inside the
  // variable, as an IL operand's must (BitOfOperandRefusal; 13040 or
  // 13903 at its cell).
  bool checkOperandBit(ELadderElementDeclared* element, int row, int column);
  // The operand of SIZEOF (sizeOf) or an ARRAY_SIZE box may be measured:
  // a bit inside its variable, an indirect operand only where the row
  // takes one (reported at the cell otherwise).
  bool measuredOperandAllowed(ELadderElementDeclared* element, bool sizeOf, int row, int column);
  int operandElementaryType(ELadderElementDeclared* element);
  // The data type of one value of the block parameter a reference names
  // (DT_...; 0 for a structure, an instance or no such parameter).
  int parameterValueType(HVARINDEX index);
  // The name of the block parameter a reference names ("" when none).
  std::string parameterName(HVARINDEX index);
  bool outputRestricted(const CString& scopedName);
  bool checkOperandPinCall(OperandCheck& c, ELadderParamFunctionSegment* pin,
                           const HOperandDetails* own, const HOperandDetails* parameter,
                           int* length, int& dt);
  void checkOperandPinSize(OperandCheck& c, ELadderParamFunctionSegment* pin, int& dt,
                           bool& setKind);
  void checkOperandSegmentSize(OperandCheck& c, ELadderFunctionSegment* segment, int boxColumn);
  bool checkOperandFunctionHead(OperandCheck& c);
  void checkOperandCompositeHead(OperandCheck& c);
  bool checkOperandContactOrCoil(OperandCheck& c);
  bool checkOperandParameter(OperandCheck& c, int dt);
  bool checkOperandByValueInput(OperandCheck& c, const ParameterDescription& parameter);
  bool checkOperandSizes(OperandCheck& c, int dt);
  bool checkOperandAlignment(OperandCheck& c, int dt);
  bool checkOperandMoveFlatSize(OperandCheck& c);
  // The steps of checkConstant (operands/evesk_compiler_constants.cpp).
  bool reportConstantText(long code, const char* text, int row, int column);
  bool checkConstantPlace(ELadderElement* element, int row, int column,
                          const HOperandDetails*& details, const ELadderConstant*& constant,
                          int& dt);
  // allowed: the values the operand's constant check takes ("1 to 32"),
  // set when that check (not the type) refuses the value.
  bool checkIntegerConstant(ELadderElement* element, int row, int column,
                            const HOperandDetails* details, const ELadderConstant& c, int dt,
                            std::uint64_t& valueOut, int& width, long& code,
                            std::string& allowed);
  bool applyConstantCheck(ELadderElement* element, int row, int column,
                          const HOperandDetails* details, long long v, long long u,
                          bool unsignedKind, long long L, bool ok, long& code,
                          std::string& allowed);
  // The steps of processFunctionInputs (boxes/evesk_compiler_functions_io.cpp).
  bool processLeadingFunctionInput(MoxInstrId id, HInstructionDefinition* def,
                                   ELadderElement* headCell, int row, int column, int& leading,
                                   int& entryIndex);
  void processFlowFunctionInput(const HOperandDetails* details, ELadderElement* cell, CPoint p);
  void processMissingFunctionInput(MoxInstrId id, HInstructionDefinition* def,
                                   const HOperandDetails* details, int i, int n, int type,
                                   CPoint p);
  bool processDataFunctionInput(MoxInstrId id, ELadderElement* headCell, ELadderElement* cell,
                                const HOperandDetails* details, int i, CPoint p, bool& inOut);
  bool processWiredFunctionInput(MoxInstrId id, ELadderElement* headCell,
                                 const HOperandDetails* details, int row, int column, CPoint p,
                                 int& entryIndex, bool& inOut);
  void processDataFlowFunctionInput(MoxInstrId id, const HOperandDetails* details, EDataType t,
                                    int length, bool muted, int row, int column, CPoint p,
                                    int& entryIndex, bool& inOut);
  bool inOutOutputFeedsDataFlow(ELadderElement* head, CPoint p);
  void writeInOutWriteBack(ELadderElement* head, CPoint p);
  void finishFunctionInputs(MoxInstrId id, int entryIndex);
};

// ---- free helpers ----------------------------------------------------------

// Non-zero for the function-block instructions (ebin_ids::kIdFunctionBlock*).
EBIN_EXPORT int IsFunctionBlockInstruction(int instructionId);

// The function-block instructions whose instance comes before their
// inputs (the ids of IsFunctionBlockInstruction), and the input of one
// that is compiled first (-1: none); the ladder boxes and the IL calls
// share both (evesk_compiler_helpers.cpp).
bool isLeadingInputFunction(MoxInstrId id);
void getLeadingInputIndex(MoxInstrId id, int& index);

namespace logic_compiler {
// Source names of the internal-error reports of this subsystem.
inline constexpr const char* kUnitVeskCompiler = "evesk_compiler";
inline constexpr const char* kUnitVeskFunctions = "evesk_compiler_functions";
inline constexpr const char* kUnitVeskIL = "evesk_compiler_il";
}  // namespace logic_compiler

// The class's inline members.
#include "vesk/evesk_compiler_inline.h"
