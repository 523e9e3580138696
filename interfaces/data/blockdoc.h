// Document model "data" (platform stand-in): blocks with their headers and
// properties, block contents, the folder, variable declarations with the
// accumulator regions, the block and control-text indexers, and the fill
// record the host hands to the compilers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "data/parms.h"
#include "data/tarvik.h"
#include "mfc/afx.h"
#include "sorn/hvariable.h"
#include "sorn/moxproxy.h"
#include "sorn/sorn_types.h"

class HInstructionSet;
class EBlockDoc;
class EVarDecDoc;
class EBlockIndexer;
class EControlTextIndexer;
class EFolderDoc;
class GMatrix;
class HVariable;

// A host's resolution of a ladder operand (its text without '@', a bit
// after it included) that names a member chain of one of the block's
// parameters ("Cfg.Limits.High"), an element or member of a variable
// ("Table[3]", "Pos.y.5"), or a parameter by its name ("Cfg"), into the
// declaration it makes of it and keeps alive: an extended one (a
// parameter-structure reference, an array or member reference) or one whose
// reference is not extended (the cell takes that reference). Null refuses
// the operand with what is wrong in why (and, when the host's reader of
// the operand refuses it with a number of its own, that number in number:
// why is then the message's insert); null with why empty: the host does
// not name it, and it is read as a plain or symbolic name.
using MemberChainResolver =
    std::function<HVariable*(const std::string& chain, std::string& why, unsigned& number)>;

// The host's document pointers handed to the walkers, in this order.
struct tagProxyFillPtrs {
  EVarDecDoc* pVarDecDoc;
  HInstructionSet* pInstructionSet;
  EBlockIndexer* pBlockIndexer;
  EControlTextIndexer* pControlTextIndexer;
  EFolderDoc* pFolderDoc;
  EBlockDoc* pBlockDoc;
};

// Block languages of EBasicProp.
enum EBlockLanguage : int { BLOCK_LD = 1, BLOCK_IL = 2, BLOCK_EXTERNAL_C = 3 };

// Property numbers of EBlockHeader::GetProperties.
enum EBlockPropertyId : int {
  PROP_BASIC = 1,
  PROP_SCHEDULE = 2,
  PROP_C = 3,
  PROP_PARMS = 5,
  PROP_LOCK = 6
};

class EBlockProperty : public CObject {};

// Property 5: the parameters of a block and the member list of a
// user-defined function block, with the archive form that the parameter
// CRC is computed over (serialisation in data/parms.cpp).
class EParmsProp : public EBlockProperty {
 public:
  EBlockParmArray* GetParmArray() { return &parms_; }
  EBlockParmArray* GetMemberArray() { return &members_; }
  // Readies the member list for archiving; the flag is archived with it.
  void PrepareToArchiveMembers(bool targetX) {
    prepared_ = true;
    targetX_ = targetX;
  }
  // Appends the property's archive form to file (little-endian):
  //   u8 1 (format), u8 members prepared (0/1), u8 target-X flag,
  //   u16 parameter count, parameters, u16 member count (0 unless
  //   prepared), members; a parameter is u8 class (0 plain, 1 typed), the
  //   two names (u16 length + bytes each) and, when typed, u8 input type,
  //   u8 output type, i16 input length, i16 output length, u8 flag byte,
  //   u8 passing kind and the three texts (type name, input and output
  //   extra GUIDs).
  void Serialize(CFile& file) const;

 private:
  EBlockParmArray parms_;
  EBlockParmArray members_;
  bool prepared_ = false;
  bool targetX_ = false;
};

// Block subtypes of EBasicProp (the newer family's).
enum EBlockSubType : int {
  BLOCK_SUBTYPE_PLAIN = 0,
  BLOCK_SUBTYPE_PARAMETERIZED = 1,
  BLOCK_SUBTYPE_FUNCTION_BLOCK = 2,  // a user-defined function block
};

class EBasicProp : public EBlockProperty {
 public:
  int GetBlockType() const { return blockType_; }
  void SetBlockType(int type) { blockType_ = type; }
  // Newer family: an EBlockSubType.
  int GetBlockSubType() const { return subType_; }
  void SetBlockSubType(int subType) { subType_ = subType; }
  // Newer family: the external C package of the block is held to the
  // package size limit.
  BYTE GetSizeLimitFlag() const { return sizeLimit_; }
  void SetSizeLimitFlag(BYTE flag) { sizeLimit_ = flag; }

 private:
  int blockType_ = BLOCK_LD;
  int subType_ = 0;
  BYTE sizeLimit_ = 0;
};

class EScheduleObject : public CObject {
 public:
  int IsScheduled() const { return scheduled_; }
  void SetScheduled(int s) { scheduled_ = s; }

 private:
  int scheduled_ = 0;
};

class EScheduleProp : public EBlockProperty {
 public:
  EScheduleObject* GetScheduleObj() { return &schedule_; }

 private:
  EScheduleObject schedule_;
};

// A byte stream: borrowed bytes and their count.
struct EBYTESTREAM {
  const BYTE* pBytes;
  DWORD dwSize;
};

// The C image of an external C block.
class ECProp : public EBlockProperty {
 public:
  // Points stream at the stored image (borrowed, valid while the property
  // lives and is unchanged); nonzero when there is one.
  int GetBinary(EBYTESTREAM& stream) const;
  // Stores a copy of the stream's bytes; 0 for a null stream.
  int InitStream(const EBYTESTREAM* stream);

 private:
  std::vector<BYTE> image_;
};

// The user's lock record of a block (the fields the compilers copy
// through; the platform's record keeps them at fixed offsets, ours need not).
struct BlockLockInfo {
  DWORD reserved;  // 0
  DWORD status;    // BINLOCKSTATE
  BYTE encryptedByte;
  BYTE password[3];
  WORD timeStamp;
};

class ELockProp : public EBlockProperty {
 public:
  BINLOCKSTATE GetLockStatus() const { return static_cast<BINLOCKSTATE>(info_.status); }
  // Copies the stored record; 0 for a null record.
  int GetBlockLockInfo(BlockLockInfo* info) const;
  // Stores the record and the extra byte; 0 for a null record.
  int SetLockInfoAndConvert(const BlockLockInfo* info, BYTE extra);
  BYTE GetExtraByte() const { return extra_; }

 private:
  BlockLockInfo info_{};
  BYTE extra_ = 0;
};

class EBlockHeader : public CObject {
 public:
  EBlockHeader();
  // 1 EBasicProp, 2 EScheduleProp, 3 ECProp, 5 EParmsProp (when made),
  // 6 ELockProp; null otherwise.
  EBlockProperty* GetProperties(int which);
  // Makes the parameter property (once) and returns it.
  EParmsProp* CreateParms();
  void RemoveParms() { parms_.reset(); }
  EBasicProp* Basic() { return &basic_; }
  EScheduleProp* Schedule() { return &schedule_; }
  ECProp* C() { return &c_; }
  ELockProp* Lock() { return &lock_; }

  // The block header file ".blk" (data/blockheaderfile.cpp): block type,
  // sub type, scheduling, size-limit flag and the parameter property.
  // Read replaces those from the file at path and throws CFileException
  // (with the path) when it is missing (fileNotFound), truncated
  // (endOfFile) or inconsistent (invalidFile); the header is then
  // unchanged. ReadFromBytes does the same from memory. Write: nonzero on
  // success.
  void Read(const char* path);
  void ReadFromBytes(const BYTE* data, std::size_t size, const char* path);
  int Write(const char* path) const;
  // The file's bytes as Write writes them.
  std::vector<BYTE> WriteToBytes() const;

 private:
  EBasicProp basic_;
  EScheduleProp schedule_;
  ECProp c_;
  ELockProp lock_;
  std::unique_ptr<EParmsProp> parms_;
};

class EBlockContent : public CObject {};

// Content 1: the instruction list.
class ETarvikListContent : public EBlockContent {
 public:
  EProgramDataList* GetDataList() { return &list_; }

 private:
  EProgramDataList list_;
};

// Content 2: the control texts of a block.
class EControlTextContent : public EBlockContent {
 public:
  CStringArray* GetComments() { return &m_comments; }
  CStringArray* GetLabels() { return &m_labels; }
  CStringArray* GetMcrs() { return &m_mcrs; }
  CStringArray* GetSubs() { return &m_subroutines; }

  CStringArray m_comments;
  CStringArray m_labels;
  CStringArray m_mcrs;
  CStringArray m_subroutines;
};

// Content 3: the matrix dimensions recorded in a ladder block.
class EMatrixContent : public EBlockContent {
 public:
  int m_rows = 0;
  int m_cols = 0;
  int m_physicalRows = 0;
  int m_physicalCols = 0;
};

// The ladder source of a block in the readable text form
// (data/matrixtext.h), with the declarations its operands resolve in;
// ELadderConverter2Matrix (data/ladderconverter.h) builds the block's
// matrix from it.
class ELadderTextContent : public EBlockContent {
 public:
  CString m_text;
  EVarDecDoc* m_pVarDecDoc = nullptr;  // not owned; null: operands are refused
  bool m_hasLadder = true;             // false: the block has no ladder content
  // The host's resolution of member chains of the block's parameters
  // (data/matrixtext.h); empty: chains are refused.
  MemberChainResolver m_memberChain;
};

class EBlockDoc : public CObject {
 public:
  EBlockDoc(const char* name, int language, bool isMain);
  const CString& GetName() const { return name_; }
  // 1 the list content, 2 the control-text content; null otherwise.
  EBlockContent* GetBlockContent(int which);
  ETarvikListContent* ListContent() { return &list_; }
  EControlTextContent* ControlText() { return &controlText_; }
  EBlockHeader* GetHeader() { return &header_; }
  int IsMainBlock() const { return isMain_; }
  int ProjectHasPeriodicSubroutine() const { return periodic_; }
  void SetProjectHasPeriodicSubroutine(int p) { periodic_ = p; }

  // Ladder matrix (ladder sources, blockdoc_ladder.cpp): the block owns its
  // matrix; SetMatrix deletes the one it held. SetMatrix takes the matrix
  // as a raw pointer, as the class library's callers hand it over. Content
  // 3 is EMatrixContent.
  ~EBlockDoc() override;
  EBlockDoc(const EBlockDoc&) = delete;
  EBlockDoc& operator=(const EBlockDoc&) = delete;
  void SetMatrix(GMatrix* matrix);
  GMatrix* GetMatrix() const { return matrix_.get(); }
  // Makes an empty matrix of the block's recorded dimensions (at least one
  // row of 21 columns) when it has none; the matrix or null.
  GMatrix* CreateMatrixUsingDimensions();
  EMatrixContent* MatrixContent() { return &matrixContent_; }
  ELadderTextContent* LadderText() { return &ladderText_; }
  // The block's file name without extension (its name).
  CString GetFileNameNoExt() const { return name_; }
  void SetModifiedFlag(int modified = 1) { modified_ = modified; }
  int IsModified() const { return modified_; }
  // Writes the block (header, matrix cells, instruction list) as text to
  // path; nonzero on success.
  int DoSave(const char* path);
  // The system's error number of the last DoSave of any block (0 after a
  // save that succeeded), so that a host can say why a save failed.
  static int LastSaveError();

 private:
  CString name_;
  bool isMain_;
  int periodic_ = 0;
  EBlockHeader header_;
  ETarvikListContent list_;
  EControlTextContent controlText_;
  EMatrixContent matrixContent_;
  ELadderTextContent ladderText_;
  std::unique_ptr<GMatrix> matrix_;
  int modified_ = 0;
};

// The project folder: where block files go.
class EFolderDoc : public CObject {
 public:
  explicit EFolderDoc(const char* directory) : dir_(directory ? directory : ".") {}
  // The block file's path: directory/<block name>.pdt, or the path a host
  // named with SetBinaryPath.
  CString GetBinaryName(const EBlockDoc* block) const;
  // Names the block file itself (a host's "-o FILE.pdt"): every block of
  // this folder is then written there (its rung map beside it, the same
  // name with ".nob"). An empty path goes back to the block's own name.
  void SetBinaryPath(const char* path) { binaryPath_ = path ? path : ""; }
  const CString& GetDirectory() const { return dir_; }
  // The project folder, where the block header files ".blk" lie.
  CString GetFolderLocation() const { return dir_; }
  // The header files the host holds for blocks of the project in place of
  // files in the folder (a host that knows its blocks without files):
  // the bytes of block's ".blk"; null when the host holds none for it.
  void SetBlockHeaderFile(const char* block, std::vector<BYTE> bytes) {
    headerFiles_[block ? block : ""] = std::move(bytes);
  }
  const std::vector<BYTE>* GetBlockHeaderFile(const char* block) const {
    const auto it = headerFiles_.find(block ? block : "");
    return it == headerFiles_.end() ? nullptr : &it->second;
  }

 private:
  CString dir_;
  CString binaryPath_;
  std::map<std::string, std::vector<BYTE>> headerFiles_;
};

// Accumulator regions of IL: boolean and integer, in this field order.
struct _AccumulatorProxy {
  BYTE boolMaxNesting;
  MoxMemoryRangeEnum boolArea;
  WORD boolStart;
  BYTE intMaxNesting;
  MoxMemoryRangeEnum intArea;
  WORD intStart;
};

// Accumulator record type: 0 and 1 are kept apart.
enum EACCUMTYPE : int { ACCUM_TYPE_0 = 0, ACCUM_TYPE_1 = 1 };

class EVarDecDoc : public CObject {
 public:
  EVarDecDoc() = default;
  ~EVarDecDoc() override;
  EVarDecDoc(const EVarDecDoc&) = delete;
  EVarDecDoc& operator=(const EVarDecDoc&) = delete;
  // Copies the record of that type; 0 when none was set.
  int GetAccumulatorProxy(_AccumulatorProxy& record, EACCUMTYPE type) const;
  void SetAccumulatorProxy(const _AccumulatorProxy& record, EACCUMTYPE type);

  // Declared variables (blockdoc_ladder.cpp), by index from 0. The entry
  // is copied, or taken over when handed as a temporary.
  int AddVariableEntry(const HVariableEntry& entry);
  int AddVariableEntry(HVariableEntry&& entry);
  int GetVariableCount() const { return count_; }
  const HVariableEntry* GetVariableEntry(int index) const;
  // The index of a variable with the same name and scope, or -1 (the
  // first declared of them).
  int FindVariable(const HVariableEntry& entry) const;
  int FindVariable(std::string_view name, std::string_view scope) const;
  // The index of the variable with name and scope as FindVariable finds
  // it, added (name and scope set, the rest as a new HVariableEntry has
  // it) when there is none: added then points at the new entry for the
  // caller to fill in its place and type, else it is null.
  int FindOrAddVariable(std::string_view name, std::string_view scope, HVariableEntry*& added);
  // FindOrAddVariable for a caller that asks for each name and scope at
  // most once between two calls of FileAdded (a reader declaring each
  // address it meets once): the entries it added since are not looked at,
  // and are filed by the next FileAdded or other lookup, so that a run
  // that looks no further up files none of them.
  int FindOrAppendVariable(std::string_view name, std::string_view scope, HVariableEntry*& added);
  // Files the entries FindOrAppendVariable added (every other lookup and
  // addition does so first).
  void FileAdded() const;
  // Area, 1-based offset and bit (-1 none) of variable index; the result is
  // its operand kind, 0 when the index names no variable or it has no place.
  int GetMemoryAreaOffset(int index, MoxMemoryRangeEnum& area, DWORD& offset, int& bit) const;
  // The scope (declaration index) of a name without its index part, -1
  // when no declaration has that name; the entry of a scope
  // (data/vardec_operands.cpp).
  int LookupNameScope(const char* name) const;
  const HVariableEntry* GetVariableEntryByScope(int scope) const { return GetVariableEntry(scope); }
  // The bit size of one element of a document element type (EDataType).
  static int CalcBitSizeOfType(int type);

 private:
  // The first index of each name and scope: a block names thousands of
  // references, each looked up as it is read. Open addressing over the
  // entries themselves (no key copied): a slot holds the hash of the name
  // and scope and the index into variables_ (-1 free); a power of two in
  // size, at most half full.
  struct NameSlot {
    std::uint32_t hash;
    int index;
  };
  // Room for a new entry at the end (index count_): the caller makes the
  // entry in it and counts it.
  void* NewRoom();
  // Files entry index (its hash given) unless its name and scope are filed.
  void File(std::uint32_t hash, int index) const;
  // Doubles an index's slots (at least 64).
  static void GrowIndex(std::vector<NameSlot>& index);

  // The entry of index (0 <= index < count_).
  HVariableEntry& At(int index) const {
    return chunks_[static_cast<std::size_t>(index) >> kChunkShift]
                  [static_cast<std::size_t>(index) & (kChunkEntries - 1)];
  }
  // The index of the first entry named name (any scope), -1 none: the
  // names are filed as they are first asked for.
  int FindName(std::string_view name) const;

  // The entries in chunks of kChunkEntries: an entry never moves once
  // added (no copies as the list grows) and a chunk is one allocation,
  // its entries made in it as they are added (the first count_ of all
  // the chunks are made).
  static constexpr std::size_t kChunkShift = 7;
  static constexpr std::size_t kChunkEntries = std::size_t{1} << kChunkShift;
  // A chunk is room taken at once (blockdoc_ladder.cpp): its deleter frees
  // the room, the entries made in it are destroyed before.
  struct ChunkDelete {
    void operator()(HVariableEntry* chunk) const noexcept;
  };
  std::vector<std::unique_ptr<HVariableEntry[], ChunkDelete>> chunks_;
  int count_ = 0;
  mutable std::vector<NameSlot> byNameAndScope_;
  mutable std::size_t indexed_ = 0;  // names and scopes filed
  mutable int filed_ = 0;            // the first filed_ entries are filed
  // The first index of each name alone (LookupNameScope), over the first
  // namesFiled_ entries; made when a name is first looked up.
  mutable std::vector<NameSlot> byName_;
  mutable int namesFiled_ = 0;
  mutable std::size_t namesIndexed_ = 0;
  std::map<int, _AccumulatorProxy> accumulators_;
};

// The decompiler's helper over the variable declarations: declares the
// variables that decompiled operands name. It has one numbering: a
// variable's index is its place in the variable declarations (EVarDecDoc),
// the index the element's reference records.
class EVarDecDocExpertDecompile : public CObject {
 public:
  EVarDecDocExpertDecompile(EVarDecDoc* varDec, CList<int, int>* indexList)
      : varDec_(varDec), indexList_(indexList) {}
  ~EVarDecDocExpertDecompile() override = default;
  // (blockdoc_ladder.cpp): declares entry in the variable declarations
  // (or finds the variable already declared under its name and scope)
  // and gives its index there; true when declared. An entry
  // without a memory place (area 0, constant, wire, missing, parameter) or
  // without a reference is refused: false, index -1 and badItem 1.
  bool AddVariable(const HVariableEntry& entry, int& index, int& badItem);
  // The same for the entry of a memory operand record in the block named
  // scope (HVariableEntry(operand, scope)); the entry is made only when
  // it is not declared yet.
  bool AddVariable(const _OperandProxy& operand, const char* scope, int& index, int& badItem);
  EVarDecDoc* VarDec() const { return varDec_; }
  CList<int, int>* IndexList() const { return indexList_; }

 private:
  // The index the declarations gave an operand's place (area, offset,
  // bit) in the scope asked for last: a block names the same few
  // variables again and again, each then found without its name made.
  // Entries are never removed, so the first of a name and scope stays
  // the first. Open addressing, a power of two in size, at most half full.
  struct PlaceSlot {
    std::uint64_t key;
    int index;  // -1 free
  };
  int FindPlace(std::uint64_t key) const;
  void FilePlace(std::uint64_t key, int index);

  EVarDecDoc* varDec_;
  CList<int, int>* indexList_;
  std::vector<PlaceSlot> places_;
  std::size_t placesFiled_ = 0;
  std::string placesScope_;
};

// What the decompiler hands to EInstruction when it sets operands, in this
// order.
struct tagProxySetInfo {
  EVarDecDocExpertDecompile* pVarDecExpert;
  CList<int, int>* pIndexList;
  EBlockDoc* pBlockDoc;
  HInstructionSet* pInstructionSet;
};

class EBlockIndexer : public CObject {
 public:
  // Block name by index ("" when unknown); index of a subroutine block by
  // name into index (unchanged when unknown), nonzero when found
  // (data/indexers_ladder.cpp).
  CString GetAtBI(int index) const { return GetBlockName(index); }
  int GetIndexOfSubroutineBlock(const char* name, int& index) const;
  // Adds a subroutine block name; its index (0-based, in order of adding).
  int AddSubroutineBlock(const char* name);
  // -1 when unknown.
  int GetIndexOfSubroutineBlock(const char* name) const;
  CString GetBlockName(int index) const;
  // Notes that block calls subroutine number n (vardec_ladder.cpp); the
  // numbers noted for a block, in order of first note.
  int CreateSubroutineControlEntry(const EBlockDoc* block, int n);
  std::vector<int> GetSubroutineControlEntries(const EBlockDoc* block) const;

 private:
  std::map<std::string, std::vector<int>> controlEntries_;
  std::vector<CString> names_;
};

class EControlTextIndexer : public CObject {
 public:
  // Ladder controls name their label, MCR or comment by text or number:
  // the index of that name (case-insensitive) among the block's labels,
  // MCRs or comments (its control-text content) into index, nonzero when
  // found, index unchanged otherwise (data/indexers_ladder.cpp).
  int GetIndexOfLabel(const EBlockDoc* block, const char* name, int& index) const;
  int GetIndexOfMcr(const EBlockDoc* block, const char* name, int& index) const;
  int GetIndexOfComment(const EBlockDoc* block, int comment, int& index) const;
  // A label number for a name, the same number for the same name.
  int AddUsedLabelMCR(const char* name);
  // Index of the label or MCR a variable names in a block; 0 when unknown.
  int GetIndexOfLabel(const EBlockDoc* block, HVARINDEX varIndex, int& index) const;
  int GetIndexOfMcr(const EBlockDoc* block, HVARINDEX varIndex, int& index) const;
  void SetLabelIndex(HVARINDEX varIndex, int index) { labels_[varIndex] = index; }
  void SetMcrIndex(HVARINDEX varIndex, int index) { mcrs_[varIndex] = index; }
  // Project-wide names by number.
  CStringArray* GetLabelNames() { return &m_labelNames; }
  CStringArray* GetMcrNames() { return &m_mcrNames; }
  CStringArray* GetComments() { return &m_commentNames; }
  CStringArray m_labelNames;
  CStringArray m_mcrNames;
  CStringArray m_commentNames;

 private:
  std::map<std::string, int> used_;
  std::map<HVARINDEX, int> labels_;
  std::map<HVARINDEX, int> mcrs_;
};
