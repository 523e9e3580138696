// Lumo utility library (platform stand-in): the ladder matrix.
#include "data/gmatrix.h"

#include <algorithm>
#include <iterator>
#include <memory>

#include "data/ladder.h"
#include "platform/pages.h"

GMatrix::GMatrix() = default;

GMatrix::~GMatrix() {
  for (auto& e : cells_) e.reset();
}

int GMatrix::SetSize(int rows, int cols, CSize cell) {
  if (rows < 0 || rows > kMaxRows || cols < 0 || cols > kMaxCols) return 0;
  // The cells are cleared as they are made: a large matrix's pages are
  // made present first, in one call rather than a fault each.
  const size_t count = static_cast<size_t>(rows) * static_cast<size_t>(cols);
  std::vector<std::unique_ptr<ELadderElement>> next;
  next.reserve(count);
  platform::MakePagesPresent(next.data(), count * sizeof(std::unique_ptr<ELadderElement>));
  next.resize(count);
  for (int r = 0; r < rows_; ++r)
    for (int c = 0; c < cols_; ++c) {
      std::unique_ptr<ELadderElement>& e = cells_[static_cast<size_t>(r) * cols_ + c];
      if (r < rows && c < cols)
        next[static_cast<size_t>(r) * cols + c] = std::move(e);
      else
        e.reset();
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
  // The new rows' empty cells are made at the end, and the rows below index
  // move down past them (none for rows appended, as a drawing's are: no
  // cells made elsewhere and moved in).
  const auto at = static_cast<std::ptrdiff_t>(index) * cols_;
  const auto old = static_cast<std::ptrdiff_t>(cells_.size());
  cells_.resize(cells_.size() + static_cast<size_t>(count) * static_cast<size_t>(cols_));
  std::move_backward(cells_.begin() + at, cells_.begin() + old, cells_.end());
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
  std::unique_ptr<ELadderElement>& cell = cells_[static_cast<size_t>(row) * cols_ + col];
  (void)cell.release();  // what it held is the caller's now
  cell.reset(element);
  return 1;
}

int GMatrix::ReplaceAt(int row, int col, ELadderElement* element) {
  if (!Contains(row, col)) return 0;
  std::unique_ptr<ELadderElement>& cell = cells_[static_cast<size_t>(row) * cols_ + col];
  if (cell.get() == element) return 1;
  std::unique_ptr<ELadderElement> old(cell.release());
  cell.reset(element);
  if (old) {
    // A head takes its body with it: its segments point at it.
    if (auto* head = dynamic_cast<ELadderFunctionHead*>(old.get())) {
      const int last = std::min(rows_ - 1, row + head->GetHeight());
      for (int r = row + 1; r <= last; ++r) {
        std::unique_ptr<ELadderElement>& below = cells_[static_cast<size_t>(r) * cols_ + col];
        auto* seg = dynamic_cast<ELadderFunctionSegment*>(below.get());
        if (seg && seg->GetParent() == old.get()) below.reset();
      }
    }
  }
  return 1;
}

void GMatrix::GrowRungStarts(int row, bool start) {
  if (row < 0 || row >= kMaxRows) return;
  // Grown to the whole matrix at once: a reader marks its rows one by one.
  if (static_cast<size_t>(row) >= rungStarts_.size())
    rungStarts_.resize(std::max(static_cast<size_t>(row) + 1, static_cast<size_t>(rows_)), false);
  rungStarts_[static_cast<size_t>(row)] = start;
}

bool GMatrix::IsRungStart(int row) const {
  return row >= 0 && row < rows_ && static_cast<size_t>(row) < rungStarts_.size() &&
         rungStarts_[static_cast<size_t>(row)];
}

bool RowBeginsRung(const GMatrix* matrix, int row) { return matrix && matrix->IsRungStart(row); }
