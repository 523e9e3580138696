// Lumo utility library (platform stand-in, kept with the document model it
// serves): GMatrix, the ladder matrix of a block. Rows and columns count
// from 0; column 0 is the left power rail. A cell holds a ladder element
// (owned by the matrix) or nothing; GetAt answers null for an empty cell
// and for any position outside the matrix, and SetAt refuses one. Rungs are
// marked by their first row (RowBeginsRung). The physical size (rows and
// columns the host's view draws) is kept beside the logical size.
#pragma once

#include <memory>
#include <vector>

#include "mfc/afx.h"

class ELadderElement;

struct CSize {
  int cx = 0;
  int cy = 0;
  CSize() = default;
  CSize(int x, int y) : cx(x), cy(y) {}
};

struct CPoint {
  int x = 0;
  int y = 0;
  CPoint() = default;
  CPoint(int px, int py) : x(px), y(py) {}
};

class GMatrix : public CObject {
 public:
  // Largest matrix: rung start rows travel as unsigned 16-bit values, so a
  // matrix never holds more rows than that; columns are the ladder's 21.
  static constexpr int kMaxRows = 65535;
  static constexpr int kMaxCols = 64;

  // Made and destroyed where the elements are complete (gmatrix.cpp).
  GMatrix();
  ~GMatrix() override;  // deletes every element it holds, row by row
  GMatrix(const GMatrix&) = delete;
  GMatrix& operator=(const GMatrix&) = delete;

  // Sets the logical size (rows, columns); cells outside the new size are
  // deleted, new cells are empty. The cell size is kept for the host's
  // drawing. Nonzero on success (sizes within the limits above).
  int SetSize(int rows, int cols, CSize cell);
  int SetPhysicalSize(int rows, int cols, CSize cell);
  int GetRows() const { return rows_; }
  int GetCols() const { return cols_; }
  int GetPhysicalRows() const { return physRows_; }
  int GetPhysicalCols() const { return physCols_; }
  CSize GetCellSize() const { return cell_; }

  // Inserts count empty rows before row index (0..GetRows()); rung marks
  // move with their rows. Nonzero on success.
  int InsertRow(int index, int count = 1);
  int InsertPhysicalRow(int index, int count = 1);

  // The element at (row, column), null when empty or outside.
  ELadderElement* GetAt(int row, int col) const {
    return Contains(row, col) ? cells_[static_cast<size_t>(row) * cols_ + col].get() : nullptr;
  }
  // The matrix takes its elements as raw pointers, as the class library's
  // callers hand them over, and owns each from then on.
  // Puts element into the cell without deleting what it held (the caller
  // owns that now); 0 outside the matrix.
  int SetAt(int row, int col, ELadderElement* element);
  // Puts element into the cell and deletes what it held (unless it is the
  // same element); 0 outside the matrix (element then stays the caller's).
  int ReplaceAt(int row, int col, ELadderElement* element);
  // SetAt of a cell inside the matrix that holds nothing (a reader filling
  // a matrix it made): inline where the element class is complete.
  template <typename Element>
  void PlaceInEmpty(int row, int col, Element* element) {
    cells_[static_cast<size_t>(row) * cols_ + col].reset(element);
  }
  // The cells of one row, columns 0 to GetCols()-1, for a scan along it
  // without a bounds check a cell; null for a row outside the matrix. Valid
  // until the matrix is resized or a row is inserted.
  const std::unique_ptr<ELadderElement>* Row(int row) const {
    return row >= 0 && row < rows_ ? cells_.data() + static_cast<size_t>(row) * cols_ : nullptr;
  }
  bool Contains(int row, int col) const {
    // Sizes are never negative: a negative index is a large unsigned one.
    return static_cast<unsigned>(row) < static_cast<unsigned>(rows_) &&
           static_cast<unsigned>(col) < static_cast<unsigned>(cols_);
  }

  // Rung marks: a rung begins at a marked row. A row may be marked before
  // the matrix has grown to it; the mark counts once the row exists.
  void SetRungStart(int row, bool start = true) {
    if (row >= 0 && static_cast<size_t>(row) < rungStarts_.size())
      rungStarts_[static_cast<size_t>(row)] = start;
    else
      GrowRungStarts(row, start);
  }
  bool IsRungStart(int row) const;

 private:
  int rows_ = 0;
  int cols_ = 0;
  int physRows_ = 0;
  int physCols_ = 0;
  CSize cell_;
  // SetRungStart of a row past the marks made so far.
  void GrowRungStarts(int row, bool start);

  std::vector<std::unique_ptr<ELadderElement>> cells_;  // rows_ * cols_, row-major
  std::vector<bool> rungStarts_;        // by row; may run ahead of rows_

 public:
  // The rung marks by row, for a scan down the matrix: IsRungStart(row) is
  // the mark of a row below GetRows() and the marks' size (false past it).
  const std::vector<bool>& RungStartMarks() const { return rungStarts_; }
};

// True when row begins a rung of matrix (false for no matrix or outside).
bool RowBeginsRung(const GMatrix* matrix, int row);
