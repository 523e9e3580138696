// Document model "data" (platform stand-in): the ladder side of the block
// document (its matrix, saving), declared variables, subroutine control
// entries, the variable expert, and the matrix-to-list conversion.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <memory>
#include <string>

#include "data/blockdoc.h"
#include "data/gmatrix.h"
#include "data/ladder.h"
#include "data/vardecexpert.h"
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

// The saved text, put together by hand: a stream's number and text
// insertion cost ten times more for the tens of thousands of cells of a
// large block.
class SaveText {
 public:
  SaveText& operator<<(const char* text) {
    out_ += text;
    return *this;
  }
  SaveText& operator<<(long long v) {
    char buf[24];
    out_.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
    return *this;
  }
  SaveText& operator<<(int v) { return *this << static_cast<long long>(v); }
  SaveText& operator<<(bool v) {  // as a stream writes it: 1 or 0
    out_ += v ? '1' : '0';
    return *this;
  }
  const std::string& str() const { return out_; }

 private:
  std::string out_;
};

}  // namespace

int EBlockDoc::DoSave(const char* path) {
  g_lastSaveError = ENOENT;
  if (!path || !*path) return 0;
  // Made whole in memory, then written beside the target and renamed into
  // place: never a partial block under its name.
  SaveText out;
  out << "BLOCK " << static_cast<const char*>(name_) << "\n";
  out << "TYPE " << header_.Basic()->GetBlockType() << "\n";
  if (matrix_) {
    out << "MATRIX " << matrix_->GetRows() << " " << matrix_->GetCols() << " "
        << matrix_->GetPhysicalRows() << " " << matrix_->GetPhysicalCols() << "\n";
    for (int r = 0; r < matrix_->GetRows(); ++r) {
      if (matrix_->IsRungStart(r)) out << "RUNG " << r << "\n";
      for (int c = 0; c < matrix_->GetCols(); ++c) {
        const ELadderElement* e = matrix_->GetAt(r, c);
        if (!e) continue;
        out << "CELL " << r << " " << c << " " << e->GetKind() << " " << e->GetInstructionIndex();
        if (auto* k = DYNAMIC_DOWNCAST(ELadderElementConnectable, e))
          out << " sides " << k->IsLeftEnabled() << k->IsLeftConnected() << k->IsRightEnabled()
              << k->IsRightConnected() << k->IsTopEnabled() << k->IsTopConnected()
              << k->IsBottomEnabled() << k->IsBottomConnected();
        if (auto* d = DYNAMIC_DOWNCAST(ELadderElementDeclared, e))
          out << " decl " << SornVarIndexGetSignedIndex(d->GetDeclIndex());
        if (auto* t = DYNAMIC_DOWNCAST(ELadderElementControl, e))
          out << " text \"" << static_cast<const char*>(t->GetText()) << "\"";
        out << "\n";
      }
    }
  }
  EProgramDataList* list = list_.GetDataList();
  out << "LIST " << list->GetCount() << "\n";
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    auto* item = static_cast<ETarvikObject*>(list->GetNext(pos));
    out << "ITEM " << static_cast<int>(item->GetClassType());
    if (auto* ins = dynamic_cast<EInstruction*>(item)) out << " " << ins->GetInstructionIndex();
    out << "\n";
  }
  const std::string& bytes = out.str();
  const bool saved = platform::WriteWholeFile(path, bytes.data(), bytes.size(), &g_lastSaveError);
  return saved ? 1 : 0;
}

namespace {
std::string NameAndScopeKey(const HVariableEntry& entry) {
  std::string key = entry.m_name.str();
  key += '\0';
  key += entry.m_scope.str();
  return key;
}
}  // namespace

int EVarDecDoc::AddVariableEntry(const HVariableEntry& entry) {
  const int index = static_cast<int>(variables_.size());
  variables_.push_back(entry);
  byNameAndScope_.emplace(NameAndScopeKey(entry), index);  // an earlier one stays first
  return index;
}

const HVariableEntry* EVarDecDoc::GetVariableEntry(int index) const {
  if (index < 0 || index >= static_cast<int>(variables_.size())) return nullptr;
  return &variables_[static_cast<size_t>(index)];
}

int EVarDecDoc::FindVariable(const HVariableEntry& entry) const {
  const auto found = byNameAndScope_.find(NameAndScopeKey(entry));
  return found == byNameAndScope_.end() ? -1 : found->second;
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
  for (int r = 0; r < m->GetRows(); ++r) {
    if (m->IsRungStart(r)) AppendItem(list, std::make_unique<ERung>());
    for (int c = 1; c < m->GetCols(); ++c) {
      const ELadderElement* e = m->GetAt(r, c);
      if (!e || e->GetKind() == LADDER_FUNCTION_SEGMENT ||
          e->IsKindOf(RUNTIME_CLASS(ELadderData)) || e->IsKindOf(RUNTIME_CLASS(ELadderWire)))
        continue;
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
