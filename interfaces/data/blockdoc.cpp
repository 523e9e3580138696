// Document model "data" (platform stand-in): blocks, properties, folder,
// declarations and indexers.
#include "data/blockdoc.h"

#include "data/gmatrix.h"

// Stores and looks up the parts of a block document: its C image, lock record, properties,
// contents, file path, accumulator records and name indexes. A block's constructor writes its
// language into the header's basic property, and callers reach properties and contents by number.
// Lookups mostly report failure through their return value, as 0, -1, null or an empty string.
// Pointers handed out stay owned by the object that returned them.
int ECProp::GetBinary(EBYTESTREAM& stream) const {
  stream.pBytes = image_.empty() ? nullptr : image_.data();
  stream.dwSize = static_cast<DWORD>(image_.size());
  return image_.empty() ? 0 : 1;
}

int ECProp::InitStream(const EBYTESTREAM* stream) {
  // A null pointer with size 0 passes and empties the stored image; with a nonzero size it is
  // refused and the old image stays.
  if (!stream || (!stream->pBytes && stream->dwSize)) return 0;
  image_.assign(stream->pBytes, stream->pBytes + stream->dwSize);
  return 1;
}

int ELockProp::GetBlockLockInfo(BlockLockInfo* info) const {
  if (!info) return 0;
  *info = info_;
  return 1;
}

int ELockProp::SetLockInfoAndConvert(const BlockLockInfo* info, BYTE extra) {
  if (!info) return 0;
  info_ = *info;
  extra_ = extra;
  return 1;
}

EBlockHeader::EBlockHeader() = default;

EParmsProp* EBlockHeader::CreateParms() {
  if (!parms_) parms_ = std::make_unique<EParmsProp>();
  return parms_.get();
}

EBlockProperty* EBlockHeader::GetProperties(int which) {
  switch (which) {
    case PROP_BASIC:
      return &basic_;
    case PROP_SCHEDULE:
      return &schedule_;
    case PROP_C:
      return &c_;
    case PROP_PARMS:
      // Null until CreateParms has run, and again after RemoveParms.
      return parms_.get();
    case PROP_LOCK:
      return &lock_;
    default:
      return nullptr;
  }
}

EBlockDoc::EBlockDoc(const char* name, int language, bool isMain) : name_(name), isMain_(isMain) {
  header_.Basic()->SetBlockType(language);
}

EBlockContent* EBlockDoc::GetBlockContent(int which) {
  if (which == 1) return &list_;
  if (which == 2) return &controlText_;
  if (which == 3) return &matrixContent_;
  return nullptr;
}

CString EFolderDoc::GetBinaryName(const EBlockDoc* block) const {
  if (!block) return CString();
  if (!binaryPath_.IsEmpty()) return binaryPath_;
  CString path = dir_;
  // Directories "out" and "out/" both give "out/Main.pdt" for block Main; an empty one gives
  // "Main.pdt".
  if (!path.IsEmpty() && path[path.GetLength() - 1] != '/') path += '/';
  return path + block->GetName() + ".pdt";
}

int EVarDecDoc::GetAccumulatorProxy(_AccumulatorProxy& record, EACCUMTYPE type) const {
  auto it = accumulators_.find(type);
  if (it == accumulators_.end()) return 0;
  record = it->second;
  return 1;
}

void EVarDecDoc::SetAccumulatorProxy(const _AccumulatorProxy& record, EACCUMTYPE type) {
  accumulators_[type] = record;
}

int EBlockIndexer::AddSubroutineBlock(const char* name) {
  // Duplicates are not rejected: after "Init" and "INIT" get 0 and 1, the case-insensitive lookup
  // returns 0 for both.
  names_.emplace_back(name);
  return static_cast<int>(names_.size()) - 1;
}

int EBlockIndexer::GetIndexOfSubroutineBlock(const char* name) const {
  for (std::size_t i = 0; i < names_.size(); ++i)
    if (names_[i].CompareNoCase(name) == 0) return static_cast<int>(i);
  return -1;
}

CString EBlockIndexer::GetBlockName(int index) const {
  if (index < 0 || index >= static_cast<int>(names_.size())) return CString();
  return names_[static_cast<std::size_t>(index)];
}

int EControlTextIndexer::AddUsedLabelMCR(const char* name) {
  std::string key = name ? name : "";
  auto it = used_.find(key);
  if (it != used_.end()) return it->second;
  // Entries are never removed, so size plus one is unused: "A", "B", "A" give 1, 2, 1. Keys are
  // case-sensitive, and null shares the empty name's number.
  int number = static_cast<int>(used_.size()) + 1;
  used_[key] = number;
  return number;
}

// The block argument is ignored, so one variable index maps to the same label in every block.
int EControlTextIndexer::GetIndexOfLabel(const EBlockDoc*, HVARINDEX varIndex, int& index) const {
  auto it = labels_.find(varIndex);
  if (it == labels_.end()) return 0;
  index = it->second;
  return 1;
}

int EControlTextIndexer::GetIndexOfMcr(const EBlockDoc*, HVARINDEX varIndex, int& index) const {
  auto it = mcrs_.find(varIndex);
  if (it == mcrs_.end()) return 0;
  index = it->second;
  return 1;
}

