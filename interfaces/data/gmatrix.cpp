// Lumo utility library (platform stand-in): the ladder matrix.
#include "data/gmatrix.h"

#include <algorithm>

#include "data/ladder.h"

GMatrix::~GMatrix() {
  for (ELadderElement* e : cells_) delete e;
}

int GMatrix::SetSize(int rows, int cols, CSize cell) {
  if (rows < 0 || rows > kMaxRows || cols < 0 || cols > kMaxCols) return 0;
  std::vector<ELadderElement*> next(static_cast<size_t>(rows) * static_cast<size_t>(cols), nullptr);
  for (int r = 0; r < rows_; ++r)
    for (int c = 0; c < cols_; ++c) {
      ELadderElement*& e = cells_[static_cast<size_t>(r) * cols_ + c];
      if (r < rows && c < cols)
        next[static_cast<size_t>(r) * cols + c] = e;
      else
        delete e;
      e = nullptr;
    }
  cells_.swap(next);
  if (rungStarts_.size() > static_cast<size_t>(rows)) rungStarts_.resize(static_cast<size_t>(rows));
  rows_ = rows;
  cols_ = cols;
  cell_ = cell;
  return 1;
}

int GMatrix::SetPhysicalSize(int rows, int cols, CSize cell) {
  if (rows < 0 || rows > kMaxRows || cols < 0 || cols > kMaxCols) return 0;
  physRows_ = rows;
  physCols_ = cols;
  cell_ = cell;
  return 1;
}

int GMatrix::InsertRow(int index, int count) {
  if (index < 0 || index > rows_ || count < 0 || count > kMaxRows - rows_) return 0;
  cells_.insert(cells_.begin() + static_cast<std::ptrdiff_t>(index) * cols_,
                static_cast<size_t>(count) * cols_, nullptr);
  // Rows appended at the end take the marks made ahead for them; rows
  // inserted inside the matrix move the marks below them.
  if (index < rows_ && static_cast<size_t>(index) < rungStarts_.size())
    rungStarts_.insert(rungStarts_.begin() + index, static_cast<size_t>(count), false);
  rows_ += count;
  return 1;
}

int GMatrix::InsertPhysicalRow(int index, int count) {
  if (index < 0 || index > physRows_ || count < 0 || count > kMaxRows - physRows_) return 0;
  physRows_ += count;
  return 1;
}

int GMatrix::SetAt(int row, int col, ELadderElement* element) {
  if (!Contains(row, col)) return 0;
  cells_[static_cast<size_t>(row) * cols_ + col] = element;
  return 1;
}

int GMatrix::ReplaceAt(int row, int col, ELadderElement* element) {
  if (!Contains(row, col)) return 0;
  ELadderElement*& cell = cells_[static_cast<size_t>(row) * cols_ + col];
  ELadderElement* old = cell;
  cell = element;
  if (old && old != element) {
    // A head takes its body with it: its segments point at it.
    if (auto* head = dynamic_cast<ELadderFunctionHead*>(old)) {
      const int last = std::min(rows_ - 1, row + head->GetHeight());
      for (int r = row + 1; r <= last; ++r) {
        ELadderElement*& below = cells_[static_cast<size_t>(r) * cols_ + col];
        auto* seg = dynamic_cast<ELadderFunctionSegment*>(below);
        if (seg && seg->GetParent() == old) {
          delete seg;
          below = nullptr;
        }
      }
    }
    delete old;
  }
  return 1;
}

void GMatrix::SetRungStart(int row, bool start) {
  if (row < 0 || row >= kMaxRows) return;
  if (static_cast<size_t>(row) >= rungStarts_.size())
    rungStarts_.resize(static_cast<size_t>(row) + 1, false);
  rungStarts_[static_cast<size_t>(row)] = start;
}

bool GMatrix::IsRungStart(int row) const {
  return row >= 0 && row < rows_ && static_cast<size_t>(row) < rungStarts_.size() &&
         rungStarts_[static_cast<size_t>(row)];
}

bool RowBeginsRung(const GMatrix* matrix, int row) { return matrix && matrix->IsRungStart(row); }
