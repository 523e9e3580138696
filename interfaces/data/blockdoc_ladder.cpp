// Document model "data" (platform stand-in): the ladder side of the block
// document (its matrix, saving), declared variables, subroutine control
// entries, the variable expert, and the matrix-to-list conversion.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>

#include "data/blockdoc.h"
#include "data/gmatrix.h"
#include "data/ladder.h"
#include "data/vardecexpert.h"
#include "platform/pages.h"
#include "platform/stagedfile.h"

namespace {

// The ladder matrix of a new block: one row of 21 columns (rail and 20).
constexpr int kLadderColumns = 21;

bool HasMemoryPlace(MoxMemoryRangeEnum area) {
  return area != MOX_NONE && area != MOX_CONST && area != MOX_WIRE && area != MOX_MISSING &&
         area != MOX_PARAM;
}

}  // namespace

EBlockDoc::~EBlockDoc() = default;

void EBlockDoc::SetMatrix(GMatrix* matrix) {
  if (matrix_.get() != matrix) matrix_.reset(matrix);
}

GMatrix* EBlockDoc::CreateMatrixUsingDimensions() {
  if (matrix_) return matrix_.get();
  auto m = std::make_unique<GMatrix>();
  const int rows = std::max(1, matrixContent_.m_rows);
  const int cols = std::max(kLadderColumns, matrixContent_.m_cols);
  if (!m->SetSize(rows, cols, CSize(25, 5)) ||
      !m->SetPhysicalSize(std::max(rows, matrixContent_.m_physicalRows),
                          std::max(cols, matrixContent_.m_physicalCols), CSize(25, 5)))
    return nullptr;
  matrix_ = std::move(m);
  return matrix_.get();
}

namespace {
int g_lastSaveError = 0;
}  // namespace

int EBlockDoc::LastSaveError() { return g_lastSaveError; }

namespace {

// The saved text, made a buffer at a time and written to the staged file
// as each fills: each line is written in place once room for it is made,
// its numbers by hand (a large block has tens of thousands of cells). The
// buffer stays small: a block's text can be a megabyte, and every page of
// fresh memory costs a fault's worth of time.
class SaveText {
 public:
  explicit SaveText(const char* path) : file_(path) { ok_ = file_.Create(); }
  // Room for at least n more bytes: where they go. Done(end) keeps what
  // was written up to end.
  char* Room(std::size_t n) {
    if (cap_ - len_ < n) MakeRoom(n);
    return buf_.get() + len_;
  }
  void Done(const char* end) { len_ = static_cast<std::size_t>(end - buf_.get()); }
  // Writes what is left and puts the file in place; false (and the
  // system's error number in error) when any step failed.
  bool Commit(int& error) {
    ok_ = ok_ && Flush() && file_.Commit();
    error = ok_ ? 0 : file_.Error();
    return ok_;
  }

 private:
  static constexpr std::size_t kBuffer = 16 * 1024;
  bool Flush() {
    if (ok_ && len_) ok_ = file_.Write(buf_.get(), len_);
    len_ = 0;
    return ok_;
  }
  void MakeRoom(std::size_t n) {
    Flush();  // a failed write is kept for Commit; the text is made on
    if (cap_ >= n) return;
    const std::size_t cap = std::max(kBuffer, n);
    buf_.reset(new char[cap]);  // not cleared: written before it is read
    cap_ = cap;
  }
  platform::StagedFile file_;
  bool ok_ = false;
  std::unique_ptr<char[]> buf_;
  std::size_t len_ = 0;
  std::size_t cap_ = 0;
};

// Room enough for a line's words and numbers besides its texts.
constexpr std::size_t kLineRoom = 160;

char* Put(char* at, const char* text, std::size_t n) {
  std::memcpy(at, text, n);
  return at + n;
}
template <std::size_t N>
char* Put(char* at, const char (&word)[N]) {
  return Put(at, word, N - 1);
}
// The two digits of 0 to 99.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// A number of 10,000 or more, or a negative one, as a stream writes it.
char* PutLargeInt(char* at, long long v);

// A number as a stream writes it (decimal, '-' when negative); those
// below 10,000 (rows, columns, ids, variables) two digits a step, in
// place.
inline __attribute__((always_inline)) char* PutInt(char* at, long long v) {
  if (v < 0 || v >= 10000) return PutLargeInt(at, v);
  const auto u = static_cast<unsigned>(v);
  if (u < 100) {
    if (u < 10) {
      *at = static_cast<char>('0' + u);
      return at + 1;
    }
    std::memcpy(at, kDigitPairs + 2 * u, 2);
    return at + 2;
  }
  const unsigned high = u / 100, low = u % 100;
  if (high < 10) {
    *at++ = static_cast<char>('0' + high);
  } else {
    std::memcpy(at, kDigitPairs + 2 * high, 2);
    at += 2;
  }
  std::memcpy(at, kDigitPairs + 2 * low, 2);
  return at + 2;
}

char* PutLargeInt(char* at, long long v) {
  unsigned long long u = static_cast<unsigned long long>(v);
  if (v < 0) {
    *at++ = '-';
    u = 0 - u;
  }
  char digits[20];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u != 0);
  while (n > 0) *at++ = digits[--n];
  return at;
}
// A constant as " WORD SIZE FORMAT 0xDATA" (its 64 bits in hexadecimal):
// two cells that differ only in a constant are two blocks.
char* PutConstant(char* at, const char* word, std::size_t n, const ELadderConstant& k) {
  at = Put(at, word, n);
  at = PutInt(at, k.GetSize());
  *at++ = ' ';
  at = PutInt(at, k.GetFormat());
  at = Put(at, " 0x", 3);
  const std::uint64_t data = k.GetData();
  for (int shift = 60; shift >= 0; shift -= 4) *at++ = "0123456789ABCDEF"[(data >> shift) & 0xF];
  return at;
}
char* PutBit(char* at, bool v) {  // as a stream writes a bool: 1 or 0
  *at = v ? '1' : '0';
  return at + 1;
}

// What a walk of an element class's run-time records says, for the few
// classes a matrix holds: each class walked once (a block has tens of
// thousands of cells of a handful of classes).
class ElementClasses {
 public:
  struct Facts {
    bool connectable = false, declared = false, control = false, noInstruction = false;
    bool data = false, head = false;  // a data cell (its constant), a box's head (its length)
  };
  const Facts& Of(const CRuntimeClass* k) {
    for (std::size_t i = 0; i < count_; ++i)
      if (classes_[i] == k) return facts_[i];
    Facts facts;
    for (const CRuntimeClass* b = k; b; b = b->m_pBaseClass) {
      facts.connectable |= b == RUNTIME_CLASS(ELadderElementConnectable);
      facts.declared |= b == RUNTIME_CLASS(ELadderElementDeclared);
      facts.control |= b == RUNTIME_CLASS(ELadderElementControl);
      facts.data |= b == RUNTIME_CLASS(ELadderData);
      facts.head |= b == RUNTIME_CLASS(ELadderFunctionHead);
      // Data cells and wires give no instruction.
      facts.noInstruction |= b == RUNTIME_CLASS(ELadderData) || b == RUNTIME_CLASS(ELadderWire);
    }
    // Past the few places, the newest class takes the last one.
    const std::size_t i = count_ < kClasses ? count_++ : kClasses - 1;
    classes_[i] = k;
    facts_[i] = facts;
    return facts_[i];
  }

 private:
  static constexpr std::size_t kClasses = 8;
  const CRuntimeClass* classes_[kClasses] = {};
  Facts facts_[kClasses];
  std::size_t count_ = 0;
};
}  // namespace

// Long by design: the block's text written top to bottom in the order of
// the file, one kind of line after the other into one buffer.
int EBlockDoc::DoSave(const char* path) {
  g_lastSaveError = ENOENT;
  if (!path || !*path) return 0;
  // Written beside the target and renamed into place: never a partial
  // block under its name.
  SaveText out(path);
  const char* name = static_cast<const char*>(name_);
  const std::size_t nameLength = std::strlen(name);
  char* at = out.Room(kLineRoom + nameLength);
  at = Put(at, "BLOCK ");
  at = Put(at, name, nameLength);
  at = Put(at, "\nTYPE ");
  at = PutInt(at, header_.Basic()->GetBlockType());
  *at++ = '\n';
  out.Done(at);
  if (matrix_) {
    at = out.Room(kLineRoom);
    at = Put(at, "MATRIX ");
    at = PutInt(at, matrix_->GetRows());
    *at++ = ' ';
    at = PutInt(at, matrix_->GetCols());
    *at++ = ' ';
    at = PutInt(at, matrix_->GetPhysicalRows());
    *at++ = ' ';
    at = PutInt(at, matrix_->GetPhysicalCols());
    *at++ = '\n';
    out.Done(at);
    ElementClasses classes;
    for (int r = 0; r < matrix_->GetRows(); ++r) {
      if (matrix_->IsRungStart(r)) {
        at = out.Room(kLineRoom);
        at = Put(at, "RUNG ");
        at = PutInt(at, r);
        *at++ = '\n';
        out.Done(at);
      }
      for (int c = 0; c < matrix_->GetCols(); ++c) {
        const ELadderElement* e = matrix_->GetAt(r, c);
        if (!e) continue;
        const ElementClasses::Facts& is = classes.Of(e->GetRuntimeClass());
        const bool connectable = is.connectable, declared = is.declared, control = is.control;
        const auto* t = control ? static_cast<const ELadderElementControl*>(e) : nullptr;
        const char* text = t ? static_cast<const char*>(t->GetText()) : "";
        const std::size_t textLength = t ? std::strlen(text) : 0;
        at = out.Room(kLineRoom + textLength);
        at = Put(at, "CELL ");
        at = PutInt(at, r);
        *at++ = ' ';
        at = PutInt(at, c);
        *at++ = ' ';
        at = PutInt(at, e->GetKind());
        *at++ = ' ';
        at = PutInt(at, e->GetInstructionIndex());
        if (connectable) {
          const auto* k = static_cast<const ELadderElementConnectable*>(e);
          at = Put(at, " sides ");
          at = PutBit(at, k->IsLeftEnabled());
          at = PutBit(at, k->IsLeftConnected());
          at = PutBit(at, k->IsRightEnabled());
          at = PutBit(at, k->IsRightConnected());
          at = PutBit(at, k->IsTopEnabled());
          at = PutBit(at, k->IsTopConnected());
          at = PutBit(at, k->IsBottomEnabled());
          at = PutBit(at, k->IsBottomConnected());
        }
        if (declared) {
          const auto* d = static_cast<const ELadderElementDeclared*>(e);
          at = Put(at, " decl ");
          at = PutInt(at, SornVarIndexGetSignedIndex(d->GetDeclIndex()));
        }
        if (is.data)
          if (const ELadderConstant* k = static_cast<const ELadderData*>(e)->GetConstant())
            at = PutConstant(at, " const ", 7, *k);
        if (is.head)
          if (const ELadderConstant* k =
                  static_cast<const ELadderFunctionHead*>(e)->GetLengthConstant())
            at = PutConstant(at, " length ", 8, *k);
        if (t) {
          at = Put(at, " text \"");
          at = Put(at, text, textLength);
          *at++ = '"';
        }
        *at++ = '\n';
        out.Done(at);
      }
    }
  }
  EProgramDataList* list = list_.GetDataList();
  at = out.Room(kLineRoom);
  at = Put(at, "LIST ");
  at = PutInt(at, list->GetCount());
  *at++ = '\n';
  out.Done(at);
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    auto* item = static_cast<ETarvikObject*>(list->GetNext(pos));
    at = out.Room(kLineRoom);
    at = Put(at, "ITEM ");
    at = PutInt(at, static_cast<int>(item->GetClassType()));
    // Most items are plain instructions: their class is checked directly
    // before the language's cast walks the hierarchy.
    const EInstruction* ins = typeid(*item) == typeid(EInstruction)
                                  ? static_cast<const EInstruction*>(item)
                                  : dynamic_cast<const EInstruction*>(item);
    if (ins) {
      *at++ = ' ';
      at = PutInt(at, ins->GetInstructionIndex());
    }
    *at++ = '\n';
    out.Done(at);
  }
  return out.Commit(g_lastSaveError) ? 1 : 0;
}

namespace {

// The hash of a declaration's name and scope: a few words of each text
// (names are short: "%I00297", "LADDER") mixed by multiplication.
std::uint64_t MixText(std::uint64_t h, std::string_view text) {
  constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;
  const char* p = text.data();
  std::size_t n = text.size();
  h = (h ^ n) * kMul;
  for (; n >= 8; p += 8, n -= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    h = (h ^ w) * kMul;
    h ^= h >> 32;
  }
  std::uint64_t w = 0;
  if (n >= 4) {
    std::uint32_t a, b;
    std::memcpy(&a, p, 4);
    std::memcpy(&b, p + n - 4, 4);
    w = (static_cast<std::uint64_t>(a) << 32) | b;
  } else if (n > 0) {
    w = (static_cast<std::uint64_t>(static_cast<unsigned char>(p[0])) << 16) |
        (static_cast<std::uint64_t>(static_cast<unsigned char>(p[n / 2])) << 8) |
        static_cast<unsigned char>(p[n - 1]);
  }
  h = (h ^ w) * kMul;
  return h ^ (h >> 29);
}

std::uint32_t NameAndScopeHash(std::string_view name, std::string_view scope) {
  const std::uint64_t h = MixText(MixText(0x243F6A8885A308D3ull, name), scope);
  return static_cast<std::uint32_t>(h ^ (h >> 32));
}

// Two texts are the same; short ones (names, scopes) compared a word at a
// time in place.
bool SameText(std::string_view a, std::string_view b) {
  const std::size_t n = a.size();
  if (n != b.size()) return false;
  if (n > 16) return std::memcmp(a.data(), b.data(), n) == 0;
  if (n >= 8) {
    std::uint64_t a0, a1, b0, b1;
    std::memcpy(&a0, a.data(), 8);
    std::memcpy(&b0, b.data(), 8);
    std::memcpy(&a1, a.data() + n - 8, 8);
    std::memcpy(&b1, b.data() + n - 8, 8);
    return ((a0 ^ b0) | (a1 ^ b1)) == 0;
  }
  if (n >= 4) {
    std::uint32_t a0, a1, b0, b1;
    std::memcpy(&a0, a.data(), 4);
    std::memcpy(&b0, b.data(), 4);
    std::memcpy(&a1, a.data() + n - 4, 4);
    std::memcpy(&b1, b.data() + n - 4, 4);
    return ((a0 ^ b0) | (a1 ^ b1)) == 0;
  }
  for (std::size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

std::uint32_t NameHash(std::string_view name) {
  const std::uint64_t h = MixText(0x13198A2E03707344ull, name);
  return static_cast<std::uint32_t>(h ^ (h >> 32));
}

bool SameNameAndScope(const HVariableEntry& e, std::string_view name, std::string_view scope) {
  return SameText(e.m_name.str(), name) && SameText(e.m_scope.str(), scope);
}

}  // namespace

EVarDecDoc::~EVarDecDoc() {
  for (int i = 0; i < count_; ++i) std::destroy_at(&At(i));
}

int EVarDecDoc::AddVariableEntry(const HVariableEntry& entry) {
  const int index = count_;
  ::new (NewRoom()) HVariableEntry(entry);  // copied into its place, no temporary
  ++count_;
  FileAdded();
  return index;
}

int EVarDecDoc::AddVariableEntry(HVariableEntry&& entry) {
  const int index = count_;
  ::new (NewRoom()) HVariableEntry(std::move(entry));
  ++count_;
  FileAdded();
  return index;
}

void EVarDecDoc::ChunkDelete::operator()(HVariableEntry* chunk) const noexcept {
  ::operator delete(static_cast<void*>(chunk));
}

void* EVarDecDoc::NewRoom() {
  const auto index = static_cast<std::size_t>(count_);
  if ((index & (kChunkEntries - 1)) == 0 && (index >> kChunkShift) == chunks_.size()) {
    // A chunk is some ten pages, every one written as its entries are
    // made: they are made present in one call, not a fault each.
    constexpr std::size_t kBytes = kChunkEntries * sizeof(HVariableEntry);
    chunks_.reserve(chunks_.size() + 1);
    void* room = ::operator new(kBytes);
    platform::MakePagesPresent(room, kBytes);
    chunks_.emplace_back(static_cast<HVariableEntry*>(room));
  }
  return &At(static_cast<int>(index));
}

void EVarDecDoc::FileAdded() const {
  // In the order of the entries: an earlier one of the same name and scope
  // stays first.
  for (; filed_ < count_; ++filed_) {
    const HVariableEntry& e = At(filed_);
    const std::uint32_t hash = NameAndScopeHash(e.m_name.str(), e.m_scope.str());
    if ((indexed_ + 1) * 2 > byNameAndScope_.size()) GrowIndex(byNameAndScope_);
    File(hash, filed_);
  }
}

void EVarDecDoc::File(std::uint32_t hash, int index) const {
  const HVariableEntry& e = At(index);
  const std::size_t mask = byNameAndScope_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    NameSlot& slot = byNameAndScope_[i];
    if (slot.index < 0) {
      slot = {hash, index};
      ++indexed_;
      return;
    }
    if (slot.hash == hash && SameNameAndScope(At(slot.index), e.m_name.str(), e.m_scope.str()))
      return;
  }
}

void EVarDecDoc::GrowIndex(std::vector<NameSlot>& index) {
  // Each key is filed once, so the filed slots move over in any order.
  // The new slots' pages are made at once: each is written as it is
  // cleared.
  const std::size_t slots = std::max<std::size_t>(64, index.size() * 2);
  std::vector<NameSlot> old;
  old.reserve(slots);
  platform::MakePagesPresent(old.data(), slots * sizeof(NameSlot));
  old.assign(slots, NameSlot{0, -1});
  old.swap(index);
  const std::size_t mask = index.size() - 1;
  for (const NameSlot& slot : old) {
    if (slot.index < 0) continue;
    std::size_t i = slot.hash & mask;
    while (index[i].index >= 0) i = (i + 1) & mask;
    index[i] = slot;
  }
}

const HVariableEntry* EVarDecDoc::GetVariableEntry(int index) const {
  if (index < 0 || index >= count_) return nullptr;
  return &At(index);
}

int EVarDecDoc::FindVariable(const HVariableEntry& entry) const {
  return FindVariable(entry.m_name.str(), entry.m_scope.str());
}

int EVarDecDoc::FindVariable(std::string_view name, std::string_view scope) const {
  FileAdded();
  if (byNameAndScope_.empty()) return -1;
  const std::uint32_t hash = NameAndScopeHash(name, scope);
  const std::size_t mask = byNameAndScope_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const NameSlot& slot = byNameAndScope_[i];
    if (slot.index < 0) return -1;
    if (slot.hash == hash && SameNameAndScope(At(slot.index), name, scope)) return slot.index;
  }
}

int EVarDecDoc::FindOrAddVariable(std::string_view name, std::string_view scope,
                                  HVariableEntry*& added) {
  added = nullptr;
  FileAdded();
  const std::uint32_t hash = NameAndScopeHash(name, scope);
  if ((indexed_ + 1) * 2 > byNameAndScope_.size()) GrowIndex(byNameAndScope_);
  const std::size_t mask = byNameAndScope_.size() - 1;
  std::size_t i = hash & mask;
  for (;; i = (i + 1) & mask) {
    const NameSlot& slot = byNameAndScope_[i];
    if (slot.index < 0) break;
    if (slot.hash == hash && SameNameAndScope(At(slot.index), name, scope)) return slot.index;
  }
  // Filed in the free slot the search ended at.
  const int index = count_;
  auto* e = ::new (NewRoom()) HVariableEntry(name, scope);
  ++count_;
  byNameAndScope_[i] = {hash, index};
  ++indexed_;
  filed_ = count_;
  added = e;
  return index;
}

int EVarDecDoc::FindOrAppendVariable(std::string_view name, std::string_view scope,
                                     HVariableEntry*& added) {
  added = nullptr;
  // Among the filed entries only: the caller has not asked for this name
  // and scope since they were filed.
  if (!byNameAndScope_.empty()) {
    const std::uint32_t hash = NameAndScopeHash(name, scope);
    const std::size_t mask = byNameAndScope_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      const NameSlot& slot = byNameAndScope_[i];
      if (slot.index < 0) break;
      if (slot.hash == hash && SameNameAndScope(At(slot.index), name, scope)) return slot.index;
    }
  }
  const int index = count_;
  added = ::new (NewRoom()) HVariableEntry(name, scope);
  ++count_;
  return index;
}

int EVarDecDoc::FindName(std::string_view name) const {
  // Entries added since the last lookup are filed first; the first of a
  // name stays filed.
  for (; namesFiled_ < count_; ++namesFiled_) {
    const std::string& filed = At(namesFiled_).m_name.str();
    const std::uint32_t hash = NameHash(filed);
    if ((namesIndexed_ + 1) * 2 > byName_.size()) GrowIndex(byName_);
    const std::size_t mask = byName_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      NameSlot& slot = byName_[i];
      if (slot.index < 0) {
        slot = {hash, namesFiled_};
        ++namesIndexed_;
        break;
      }
      if (slot.hash == hash && SameText(At(slot.index).m_name.str(), filed)) break;
    }
  }
  if (byName_.empty()) return -1;
  const std::uint32_t hash = NameHash(name);
  const std::size_t mask = byName_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const NameSlot& slot = byName_[i];
    if (slot.index < 0) return -1;
    if (slot.hash == hash && SameText(At(slot.index).m_name.str(), name)) return slot.index;
  }
}

int EVarDecDoc::GetMemoryAreaOffset(int index, MoxMemoryRangeEnum& area, DWORD& offset,
                                    int& bit) const {
  const HVariableEntry* v = GetVariableEntry(index);
  if (!v || !HasMemoryPlace(v->m_area)) return 0;
  area = v->m_area;
  offset = v->m_offset;
  bit = v->m_bit;
  if (v->m_kind == PROXY_OP_NONE) return static_cast<int>(PROXY_OP_WORD);
  return static_cast<int>(v->m_kind);
}

int EBlockIndexer::CreateSubroutineControlEntry(const EBlockDoc* block, int n) {
  if (!block) return 0;
  auto& entries = controlEntries_[static_cast<const char*>(block->GetName())];
  if (std::find(entries.begin(), entries.end(), n) == entries.end()) entries.push_back(n);
  return 1;
}

std::vector<int> EBlockIndexer::GetSubroutineControlEntries(const EBlockDoc* block) const {
  if (!block) return {};
  auto it = controlEntries_.find(static_cast<const char*>(block->GetName()));
  return it == controlEntries_.end() ? std::vector<int>{} : it->second;
}

bool EVarDecDocExpertDecompile::AddVariable(const HVariableEntry& entry, int& index, int& badItem) {
  index = -1;
  badItem = 0;
  if (!varDec_ || !HasMemoryPlace(entry.m_area) || entry.m_offset == 0) {
    badItem = 1;
    return false;
  }
  index = varDec_->FindVariable(entry);
  if (index >= 0) return true;
  index = varDec_->AddVariableEntry(entry);
  if (indexList_) indexList_->AddTail(index);
  return true;
}

bool EVarDecDocExpertDecompile::AddVariable(const _OperandProxy& operand, const char* scope,
                                            int& index, int& badItem) {
  // The entry's place as HVariableEntry(operand, scope) makes it.
  const DWORD offset = static_cast<DWORD>(operand.Reference() < 0 ? 0 : operand.Reference());
  const int bit = operand.bitIndex > 0 ? operand.bitIndex - 1 : -1;
  index = -1;
  badItem = 0;
  if (!varDec_ || !HasMemoryPlace(operand.area) || offset == 0) {
    badItem = 1;
    return false;
  }
  // A block names the same variables again and again: a place met before
  // is found by its place, another looked up by its name, the entry made
  // only for a new one.
  const char* scopeText = scope ? scope : "";
  const auto area = static_cast<std::uint64_t>(operand.area);
  const bool keyed = area < (std::uint64_t{1} << 24);
  const std::uint64_t key = (std::uint64_t{offset} << 32) | (area << 8) |
                            static_cast<std::uint8_t>(bit + 1);  // bit -1..31
  if (keyed) {
    if (std::strcmp(placesScope_.c_str(), scopeText) != 0) {  // the text holds no zero byte
      placesScope_ = scopeText;
      places_.clear();
      placesFiled_ = 0;
    }
    index = FindPlace(key);
    if (index >= 0) return true;
  }
  char name[HVariableEntry::kAddressTextSize];
  const std::size_t length = HVariableEntry::AddressText(name, operand.area, offset, bit);
  index = varDec_->FindVariable(std::string_view(name, length), scopeText);
  if (index < 0) {
    index = varDec_->AddVariableEntry(HVariableEntry(operand, scope));
    if (indexList_) indexList_->AddTail(index);
  }
  if (keyed) FilePlace(key, index);
  return true;
}

namespace {
std::size_t PlaceHash(std::uint64_t key) {
  const std::uint64_t h = key * 0x9E3779B97F4A7C15ull;
  return static_cast<std::size_t>(h ^ (h >> 29));
}
}  // namespace

int EVarDecDocExpertDecompile::FindPlace(std::uint64_t key) const {
  if (places_.empty()) return -1;
  const std::size_t mask = places_.size() - 1;
  for (std::size_t i = PlaceHash(key) & mask;; i = (i + 1) & mask) {
    const PlaceSlot& slot = places_[i];
    if (slot.index < 0) return -1;
    if (slot.key == key) return slot.index;
  }
}

void EVarDecDocExpertDecompile::FilePlace(std::uint64_t key, int index) {
  if ((placesFiled_ + 1) * 2 > places_.size()) {
    std::vector<PlaceSlot> old(std::max<std::size_t>(64, places_.size() * 2), PlaceSlot{0, -1});
    old.swap(places_);
    const std::size_t mask = places_.size() - 1;
    for (const PlaceSlot& slot : old) {
      if (slot.index < 0) continue;
      std::size_t i = PlaceHash(slot.key) & mask;
      while (places_[i].index >= 0) i = (i + 1) & mask;
      places_[i] = slot;
    }
  }
  const std::size_t mask = places_.size() - 1;
  std::size_t i = PlaceHash(key) & mask;
  while (places_[i].index >= 0) i = (i + 1) & mask;  // a key is filed once
  places_[i] = {key, index};
  ++placesFiled_;
}

namespace {

// The list takes its items as raw pointers and owns them: an item is held
// here until the list has it.
void AppendItem(EProgramDataList* list, std::unique_ptr<ETarvikObject> item) {
  list->AddItem(item.get());
  (void)item.release();
}

}  // namespace

int ELadderConverter2TL::DoConversion() {
  if (!block_ || !block_->GetMatrix()) return 0;
  GMatrix* m = block_->GetMatrix();
  EProgramDataList* list = block_->ListContent()->GetDataList();
  list->RemoveAllItems();
  ElementClasses classes;
  for (int r = 0; r < m->GetRows(); ++r) {
    if (m->IsRungStart(r)) AppendItem(list, std::make_unique<ERung>());
    for (int c = 1; c < m->GetCols(); ++c) {
      const ELadderElement* e = m->GetAt(r, c);
      if (!e || e->GetKind() == LADDER_FUNCTION_SEGMENT) continue;
      // Data cells and wires give no instruction.
      if (classes.Of(e->GetRuntimeClass()).noInstruction) continue;
      AppendItem(list, std::make_unique<EInstruction>(e->GetInstructionIndex()));
    }
  }
  return 1;
}

int ECircuitBuilder::AddRungs(EBlockDoc* block) {
  rungs_ = 0;
  if (!block || !block->GetMatrix()) return 0;
  for (int r = 0; r < block->GetMatrix()->GetRows(); ++r)
    if (block->GetMatrix()->IsRungStart(r)) ++rungs_;
  return rungs_ > 0 ? 1 : 0;
}
