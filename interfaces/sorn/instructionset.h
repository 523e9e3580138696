// Sorn instruction-set library (platform stand-in): the instruction database
// (HInstructionSet, HInstructionDefinition, HOperandDetails) and the CPU
// definitions (HCpuDefinition), loaded from one readable data file, one
// instruction per line under named columns (see data/sorn_instructions.txt).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mfc/afxstr.h"
#include "platform/datafileresult.h"
#include "sorn/sorn_types.h"

// Details of one operand of an instruction.
class HOperandDetails {
 public:
  EDataType GetDataType() const { return dataType_; }
  void SetDataType(EDataType t) { dataType_ = t; }
  bool RequiresFlow() const { return flow_; }
  void SetRequiresFlow(bool f) { flow_ = f; }
  // The operand's formal name; for operands of data type 30 (typed by the
  // called block) "X<n>" names input parameter n and "Y<n>" output n of
  // that block. Empty when the database gives none (columns in_ids,
  // out_ids).
  const char* GetIdentifier() const { return identifier_.c_str(); }
  void SetIdentifier(const std::string& id) { identifier_ = id; }
  // The operand's size follows the box's length input (columns in_bylen,
  // out_bylen).
  bool ArrayLengthCheckBasedOnLen() const { return byLen_; }
  void SetArrayLengthCheckBasedOnLen(bool b) { byLen_ = b; }
  // Marks an in/out input (column inout, a comma list of input indexes).
  void SetVarInOut(bool b) { SetBoxRules(IsVirtual(), IsRequired() != 0, b, CanBeFlow()); }

  // The newer family's operand rules (the operand and constant checks).
  bool CanBeConstant() const { return canBeConstant_; }
  bool MustBeConstant() const { return mustBeConstant_; }
  bool CanBeIndirect() const { return canBeIndirect_; }
  // EConstantChecks number 0 to 27 (0 no further test).
  int GetConstantCheck() const { return constantCheck_; }
  const char* GetEnumSubType() const { return enumSubType_.c_str(); }
  // Memory areas (MoxMemoryRangeEnum bits) the operand may not use.
  std::uint32_t GetInvalidRegion() const { return invalidRegion_; }
  // Size rules: a multiplier of the box's length (0 none), a size in bits
  // of the box's length, a size given by input parameter n (0 none).
  int IsLengthMultiplerRequired() const { return lengthMultiplier_; }
  bool ArrayLengthCheckBasedOnBitLen() const { return byBitLen_; }
  int ArrayLengthCheckBasedOnParam() const { return byParam_; }
  bool IsDiscreteOnly() const { return discreteOnly_; }
  bool IsNonDiscreteOnly() const { return nonDiscreteOnly_; }
  void SetConstantRules(bool can, bool must) {
    canBeConstant_ = can;
    mustBeConstant_ = must;
  }
  void SetCanBeIndirect(bool b) { canBeIndirect_ = b; }
  void SetConstantCheck(int kind) { constantCheck_ = kind; }
  void SetEnumSubType(const std::string& s) { enumSubType_ = s; }
  void SetInvalidRegion(std::uint32_t region) { invalidRegion_ = region; }
  void SetLengthMultiplier(int m) { lengthMultiplier_ = m; }
  void SetArrayLengthCheckBasedOnBitLen(bool b) { byBitLen_ = b; }
  void SetArrayLengthCheckBasedOnParam(int n) { byParam_ = n; }
  // Box operand rules of the newer family's ladder compile: a virtual
  // input occupies no row; a required input or output must be wired (the
  // in_optional and out_optional columns name those that need not); an
  // in-out parameter is written back; a flow may be wired to the operand;
  // the operand's length is 7 elements.
  bool IsVirtual() const { return virtual_; }
  int IsRequired() const { return required_ ? 1 : 0; }
  bool IsVarInOut() const { return varInOut_; }
  bool CanBeFlow() const { return canBeFlow_; }
  bool ArrayLengthSevenCheck() const { return lengthSeven_; }
  void SetBoxRules(bool isVirtual, bool required, bool varInOut, bool canBeFlow) {
    virtual_ = isVirtual;
    required_ = required;
    varInOut_ = varInOut;
    canBeFlow_ = canBeFlow;
  }
  void SetArrayLengthSevenCheck(bool b) { lengthSeven_ = b; }
  // The operand's declared length (elements); 1 unless the database says.
  std::int16_t GetLength() const { return length_; }
  void SetLength(std::int16_t n) { length_ = n; }
  void SetMemoryKind(bool discreteOnly, bool nonDiscreteOnly) {
    discreteOnly_ = discreteOnly;
    nonDiscreteOnly_ = nonDiscreteOnly;
  }

  // Public members of the library's record; the compiler stores into the
  // last two while it checks an operand.
  mutable std::string m_structureTypeName;  // a structure's type name, or its GUID in braces
  int m_sizeReference = 0;                  // 1: a size reference precedes the operand
  // The elements the operand reaches: 1 for an operand of the database
  // (0 for one of any type), a block call's parameter its length.
  std::int16_t m_parameterLength = 0;
  mutable std::string m_typeGUID;
  mutable std::uint8_t m_passingMode = 0;

 private:
  EDataType dataType_ = static_cast<EDataType>(0);
  bool flow_ = false;
  bool byLen_ = false;
  std::string identifier_;
  bool canBeConstant_ = false;
  bool mustBeConstant_ = false;
  bool canBeIndirect_ = false;
  int constantCheck_ = 0;
  std::string enumSubType_;
  std::uint32_t invalidRegion_ = 0;
  int lengthMultiplier_ = 0;
  bool byBitLen_ = false;
  int byParam_ = 0;
  bool discreteOnly_ = false;
  bool nonDiscreteOnly_ = false;
  bool virtual_ = false;
  bool required_ = true;
  bool varInOut_ = false;
  bool canBeFlow_ = true;
  bool lengthSeven_ = false;
  std::int16_t length_ = 1;
};

// The flow data of a box's EN or ENO (GetENInfo, GetENOInfo): raw bytes
// whose zero or non-zero the compilers test, and the two EN flags of the
// newer family's box frame.
struct HFlowData {
  BYTE bytes[12] = {};
  bool enIsFlowInput = false;  // the EN is one more flow to restore
  bool enKeepsFlow = false;    // the call keeps the power flow (0x3D)
};

class HInstructionDefinition {
 public:
  MoxInstrId GetInstID() const { return id_; }
  DWORD GetBinaryCode() const { return code_; }
  int GetGroupNumber() const { return group_; }
  WORD GetTimerType() const { return timerType_; }
  EProxyRules GetProxyRule() const { return rule_; }
  EComplexTypes GetComplexType() const { return complex_; }
  MoxInstrId GetILInstrId() const { return ilId_; }
  MoxInstrId GetIlDirectVersion() const { return ilDirect_; }
  MoxInstrId GetIlAccumulatorVersion() const { return ilAccum_; }
  MoxInstrId GetIlNestedVersion() const { return ilNested_; }
  int GetLd2IlConversionType() const { return ld2il_; }
  int GetStackEffect() const { return stackEffect_; }
  int GetAccumulatorEffect() const { return accumEffect_; }
  int GetInstructionClass() const { return class_; }
  EDataType GetDataType() const { return dataType_; }
  WORD GetInstanceSize() const { return instanceSize_; }
  // Fills text with the mnemonic; nonzero on success.
  int GetMnemonic(CString& text) const {
    text = mnemonic_.c_str();
    return 1;
  }
  const char* Mnemonic() const { return mnemonic_.c_str(); }

  int IsFunction() const { return isFunction_; }
  int IsFunctionBlock() const { return isFunctionBlock_; }
  int InstructionHasEnoFlowOutput() const { return hasEno_; }
  int InstructionHasNonEnoFlowOutput() const { return hasNonEnoFlow_; }

  int GetInputOperandCount() const { return static_cast<int>(inputs_.size()); }
  int GetOutputOperandCount() const { return static_cast<int>(outputs_.size()); }
  // Nonzero and the type when the operand exists; 0 otherwise.
  int GetInputOperandDataType(int index, EDataType& type) const;
  int GetOutputOperandDataType(int index, EDataType& type) const;
  // Null when the operand does not exist.
  const HOperandDetails* GetInputOperandDetails(int index) const;
  const HOperandDetails* GetOutputOperandDetails(int index) const;
  // The same records for a compiler that retypes a generic operand: the
  // definition is shared by every use of the instruction, so a change
  // stays until the next one.
  HOperandDetails* GetInputOperandDetails(int index);
  HOperandDetails* GetOutputOperandDetails(int index);
  int DoesThisInputOperandRequireFlow(int index) const;
  int DoesThisOutputOperandRequireFlow(int index) const;
  // Nonzero when input index may be left empty: listed in the in_optional
  // column (a comma list of input indexes), so not required.
  int IsThisInputOperandOptional(int index) const {
    const HOperandDetails* details = GetInputOperandDetails(index);
    return details && details->IsRequired() == 0 ? 1 : 0;
  }

  // Nonzero when the IL of a structured-text block may call the
  // instruction (column ilcall: 0 or 1).
  int IsSupportedInIL() const { return IntColumnValue(kIlcall, 0) != 0 ? 1 : 0; }

  // A column of the database file that has no accessor of its own (null
  // when the instruction has no value in it). Later columns are read here.
  const char* GetAttribute(const char* column) const;
  // The same read as an integer (decimal or 0x hex); fallback when absent.
  long long GetAttributeInt(const char* column, long long fallback) const;
  // The one block language a form stands in (column block: "ld" or "il";
  // any other text or none: either), read once when the definition is made.
  enum class BlockColumn : std::uint8_t { kEither, kLd, kIl };
  BlockColumn GetBlockColumn() const { return blockColumn_; }

  // Ladder queries, read from the ladder columns of the database file:
  // ld (0 = not placeable in a ladder), ldstr (LD text; the mnemonic when
  // absent), lenidx (zero-based index of the length input; -1 none),
  // buffer (1 = internal data-initialisation buffer), downone (1 = outputs
  // start one row lower), pcall (1 = parameterised subroutine call).
  int IsSupportedInLD() const { return IntColumnValue(kLd, 1) != 0; }
  CString GetLDStr() const {
    const char* s = GetAttribute("ldstr");
    return CString(s ? s : Mnemonic());
  }
  int GetZeroBasedIndexOfInputLengthOperand() const {
    return static_cast<int>(IntColumnValue(kLenidx, -1));
  }
  int HasInternalDataBuffer() const { return IntColumnValue(kBuffer, 0) != 0; }
  int IsOutputOperandDownOne() const { return IntColumnValue(kDownone, 0) != 0; }
  int IsParameterizedCall() const { return IntColumnValue(kPcall, 0) != 0; }
  // Flow data of the EN (columns enflow, enkeep: 0 or 1; enkeep defaults
  // to 1 for functions) and of the ENO (column enoinfo: a comma list of up
  // to 12 byte values; all 0 when absent).
  void GetENInfo(HFlowData& flow) const {
    flow = HFlowData{};
    flow.enIsFlowInput = IntColumnValue(kEnflow, 0) != 0;
    flow.enKeepsFlow = IntColumnValue(kEnkeep, IsFunction() ? 1 : 0) != 0;
  }
  void GetENOInfo(HFlowData& flow) const {
    flow = HFlowData{};
    const char* s = GetAttribute("enoinfo");
    for (int i = 0; s && *s && i < 12; ++i) {
      int v = 0;
      for (int digits = 0; *s >= '0' && *s <= '9' && digits < 3; ++s, ++digits) v = v * 10 + (*s - '0');
      flow.bytes[i] = static_cast<BYTE>(v & 0xFF);
      while (*s && *s != ',') ++s;
      if (*s == ',') ++s;
    }
  }
  // The box needs an instance structure (column needsinst: 0 or 1).
  int NeedsInstanceStructure() const { return IntColumnValue(kNeedsinst, 0) != 0 ? 1 : 0; }

 private:
  friend class SornDatabaseLoader;
  friend class SornDatabaseImage;
  MoxInstrId id_ = -1;
  std::string mnemonic_;
  DWORD code_ = 0xFFFFFFFFu;
  int group_ = 0;
  WORD timerType_ = 0xFFFF;
  EProxyRules rule_ = static_cast<EProxyRules>(0);
  EComplexTypes complex_ = COMPLEX_SIMPLE;
  MoxInstrId ilId_ = 0, ilDirect_ = 0, ilAccum_ = 0, ilNested_ = 0;
  // -1: no LD-to-IL conversion type (the column left empty).
  int ld2il_ = -1;
  int stackEffect_ = 0;
  int accumEffect_ = 0;
  int class_ = 0;
  EDataType dataType_ = static_cast<EDataType>(0);
  WORD instanceSize_ = 0;
  int isFunction_ = 0, isFunctionBlock_ = 0, hasEno_ = 0, hasNonEnoFlow_ = 0;
  std::vector<HOperandDetails> inputs_;
  std::vector<HOperandDetails> outputs_;
  std::map<std::string, std::string, std::less<>> attributes_;  // found by a column's text

  // The integer columns the compilers ask of every use of an instruction,
  // read once (as GetAttributeInt reads them) when the definition is made:
  // the queries above take them by index, not by a column's text.
  enum IntColumn : unsigned {
    kIlcall,
    kLd,
    kLenidx,
    kBuffer,
    kDownone,
    kPcall,
    kEnflow,
    kEnkeep,
    kNeedsinst,
    kIntColumns
  };
  // Reads the columns above and the block column from attributes_ (once
  // they are all set).
  void ReadIntColumns();
  long long IntColumnValue(IntColumn column, long long fallback) const {
    return (intPresent_ >> column & 1u) != 0 ? intValues_[column] : fallback;
  }
  long long intValues_[kIntColumns] = {};
  unsigned intPresent_ = 0;  // bit n: column n holds an integer
  BlockColumn blockColumn_ = BlockColumn::kEither;
};

// One instruction database: a name ("moxinstr", ...), a generation, and its
// definitions by id.
// The bytes of a database image (instructionset.cpp).
struct SornImageBytes;

class HInstructionSet {
 public:
  const CString& GetName() const { return name_; }
  // 3 for generation 3 (KVTC3), 2 for generation 2 (KVTC2), 0 for the newer
  // family's set.
  int GetGeneration() const { return generation_; }

  // Nonzero and the definition when the id exists; 0 and null otherwise.
  int QueryByID(MoxInstrId id, HInstructionDefinition*& definition) const;
  // The lowest id whose mnemonic is upper in any case (upper is given in
  // upper case), or -1. Makes no definition; a scan of the set's mnemonics,
  // so a reader that asks for every instruction keeps what it found.
  MoxInstrId IdOfMnemonic(std::string_view upper) const;
  // The definition of the highest id whose mnemonic is upper in any case
  // (as All() lists them, the last of a mnemonic), or null; makes that
  // definition only.
  HInstructionDefinition* LastOfMnemonic(std::string_view upper) const;
  // The function whose binary code this is (a code with the generation's
  // function bit: bit 31 in generation 3, bit 23 in generation 2). Ids that
  // share a code resolve to the lowest id. Nonzero when found.
  int QueryByBinCode(DWORD code, HInstructionDefinition*& definition) const;
  // Definitions in ascending id order (for listings and tests).
  std::vector<const HInstructionDefinition*> All() const;

 private:
  friend class SornDatabaseLoader;
  friend class SornDatabaseImage;
  // Enters def under id (replacing a definition of that id).
  void Put(MoxInstrId id, std::unique_ptr<HInstructionDefinition> def);
  // Where each definition of the set comes from (its row as loaded, or its
  // record in the image), ascending ids; made once, on first use (asked on
  // every lookup: the test of a flag, then the making).
  struct Source {
    MoxInstrId id;
    std::uint32_t record;                // offset of the record in the image's body
    const HInstructionDefinition* row;  // or the row as loaded
  };
  void Index() const {
    if (!indexed_.load(std::memory_order_acquire)) IndexNow();
  }
  void IndexNow() const;
  // The set's own definition of id, made on the first ask; null when the
  // set has none (or its record does not read).
  HInstructionDefinition* Definition(MoxInstrId id) const;
  HInstructionDefinition* MakeLocked(MoxInstrId id) const;
  // Makes every definition (listings, lookups by code).
  void MakeAll() const;
  // Ids below this are found by index: a compile asks for a definition
  // once or more per element.
  static constexpr MoxInstrId kDirectIds = 4096;
  CString name_;
  int generation_ = 0;
  // The definitions as loaded, this set's rows and those of the set it is
  // built on as they stood when it was declared; shared between sets and
  // never changed. A run uses one or two of the sets and a few dozen of
  // their definitions, so a set makes its own copy of a definition (which a
  // compile may retype) only when it is first asked for it.
  std::map<MoxInstrId, std::shared_ptr<const HInstructionDefinition>> rows_;
  // A set read from the database image makes its definitions from the
  // image's records instead: the image, and where the set's list of records
  // starts in it and how many it holds.
  std::shared_ptr<const SornImageBytes> image_;
  std::uint32_t imageList_ = 0, imageCount_ = 0;
  mutable std::atomic<bool> indexed_{false};
  mutable std::atomic<bool> allMade_{false};
  mutable bool damageReported_ = false;
  mutable std::mutex making_;
  mutable std::vector<Source> sources_;
  mutable std::map<MoxInstrId, std::unique_ptr<HInstructionDefinition>> byId_;
  // byId_'s definitions by binary code, the lowest id first among those of
  // one code: made with every definition (MakeAll), for QueryByBinCode.
  mutable std::vector<std::pair<DWORD, HInstructionDefinition*>> byCode_;
  // byId_ by index below kDirectIds: null for an id the set lacks, a
  // marker for one not made yet.
  mutable std::unique_ptr<std::atomic<HInstructionDefinition*>[]> direct_;
  mutable std::size_t directCount_ = 0;
};

// A CPU definition: PLC type (0 generation 2, 1 and 2 generation 3), rack
// code, block-file size limit and its instruction database.
class HCpuDefinition {
 public:
  const CString& GetName() const { return name_; }
  int GetPlcType() const { return plcType_; }
  int GetRackCode() const { return rackCode_; }
  DWORD GetMaxPdtFileSize() const { return maxPdtFileSize_; }
  // Defined only for tests (a "[cpus tests]" section of the database).
  bool IsForTests() const { return forTests_; }
  CString GetDbFilename() const { return dbName_; }
  // The database named by GetDbFilename; null when it is not loaded.
  HInstructionSet* GetInstructionSet() const;

 private:
  friend class SornDatabaseLoader;
  friend class SornDatabaseImage;
  CString name_;
  int plcType_ = 0;
  int rackCode_ = 0;
  DWORD maxPdtFileSize_ = 0;
  bool forTests_ = false;
  CString dbName_;
};

// Lookups in the loaded database (each loads the default file on first use,
// as sorn::DatabaseReady does).
HInstructionSet* SornGetInstructionSetByName(const char* name);
HCpuDefinition* SornGetCpuDefinition(const char* name);
// The first CPU definition of that PLC type, in file order.
HCpuDefinition* SornGetCpuDefinitionForPlcType(int plcType);
// Every CPU definition, in file order (for listings).
std::vector<HCpuDefinition*> SornAllCpuDefinitions();
// The instruction set of the current compile (the newer family's compilers
// use it); set by the host, by default the set named "veskinstr" when
// present, else null.
HInstructionSet* SornGetInstructionSet();
void SornSetInstructionSet(HInstructionSet* set);
// The definition of id in the current set, or null.
HInstructionDefinition* SornGetInstructionDef(MoxInstrId id);

namespace sorn {

// Loads the database file (instructions, CPUs, error texts). When refused
// the previous database stays; the result names the file, the line (none
// for a fault of the whole file) and what is wrong. Pointers into a
// replaced database become invalid: reload only before handing definitions
// out (start-up, tests).
platform::DataFileResult LoadDatabaseFile(const std::string& path);
// The same from text; name stands for the file in the result.
platform::DataFileResult LoadDatabaseText(const std::string& text, const std::string& name);
// Loads the default file once: "sorn_instructions.txt" in the data
// directory, through the image beside it ("sorn_instructions.bin", made
// from the text when the data files are built) when that image was made
// from this very text; otherwise the text is read. The result of that one
// attempt, kept (read whenever a database is loaded, however it came);
// reports nothing.
[[nodiscard]] const platform::DataFileResult& EnsureDatabaseLoaded();
// For the callers that cannot say why a lookup finds nothing (the lookups
// above, the error texts, a host before its first lookup): the database as
// EnsureDatabaseLoaded loads it, a refusal of its attempt shown through the hosts' printer
// and the console once ("Instruction database not loaded: " and the
// refusal's message). True when a database is loaded.
bool DatabaseReady();

// The database image: the database of a text in a form read without
// parsing. It records the size and a hash of the text it was made from;
// each instruction set's definitions are made from it when the set is first
// asked, so a run makes only the sets it uses. The text stays the source
// of truth: an image of another text, or a damaged one, is not used.
//
// Makes the image of a database text into *image (name stands for the
// text in the result); refused as LoadDatabaseText refuses the text.
platform::DataFileResult MakeDatabaseImage(const std::string& text, const std::string& name,
                                           std::string* image);
// Loads the database from image when it was made from text; refused (and
// the database as it was) otherwise, with why (no file, no line).
platform::DataFileResult LoadDatabaseImage(const std::string& image, const std::string& text);
// The default image path, beside the default database file.
std::string DefaultDatabaseImagePath();
// For tests and fuzzing: the image with its header's body size and hash
// rewritten to fit its body as it stands (a damaged body then reads as
// intact, and the reader alone must refuse what it cannot read).
std::string SealDatabaseImage(std::string image);
// The directory of the stand-ins' data files: $PLC_DATA_DIR when set, else
// the directory of the module holding this code, else the build's default.
std::string DataDirectory();
// The default database file path.
std::string DefaultDatabasePath();

}  // namespace sorn
