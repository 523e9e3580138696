// Document model "data" (platform stand-in): ELadderConverter2Matrix, the
// host's converter that fills a block's ladder matrix from the block's
// ladder content. Here the content is the block's ladder text
// (EBlockDoc::LadderText, in the form of data/matrixtext.h); the
// conversion also marks the cells of column 1 whose left side the rail
// feeds (enabled) with flag bit 0.
#pragma once

#include <string>
#include <utility>

#include "data/blockdoc.h"
#include "platform/readresult.h"

class ELadderConverter2Matrix {
 public:
  explicit ELadderConverter2Matrix(EBlockDoc* block) : block_(block) {}

  // Fills the block's matrix (made before by CreateMatrixUsingDimensions)
  // from its ladder text with the current instruction set. 1 on success;
  // 0 when there is no block or matrix or the text is refused (LastRead
  // then says why); a block marked as having no ladder (ELadderTextContent::
  // m_hasLadder) gets no matrix: the one made before is dropped (the block's matrix is null afterwards). Throws when the failure switch says so.
  int DoConversion();
  // The same refusal as the matrix-text reader gives it (number, place,
  // inserts); a refusal of the converter's own is its text alone.
  const platform::ReadResult& LastRead() const { return read_; }

  // Failure switch for the host's tests: the next conversions fail.
  enum FailMode { kConvert = 0, kReturnZero = 1, kThrow = 2 };
  static void SetFailMode(FailMode mode);
  static FailMode GetFailMode();

 private:
  EBlockDoc* block_;
  platform::ReadResult read_;

  int Refuse(std::string text) {
    read_ = platform::ReadResult::Refused(std::move(text));
    return 0;
  }
};
