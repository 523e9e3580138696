// Document model "data" (platform stand-in): the matrix-to-list conversion
// and the circuit builder of ladder blocks (ELadderConverter2TL,
// ECircuitBuilder).
#pragma once

#include "data/blockdoc.h"
#include "mfc/afx.h"
#include "sorn/hvariable.h"

// Converts the ladder matrix of a block into its instruction list: a rung
// marker per rung, then one instruction per element cell in row order
// (function segments and data cells belong to their box and give none).
class ELadderConverter2TL {
 public:
  explicit ELadderConverter2TL(EBlockDoc* block) : block_(block) {}
  // Nonzero on success; 0 without a block or matrix.
  int DoConversion();

 private:
  EBlockDoc* block_;
};

// Adds the rungs of a block to the host's circuit view.
class ECircuitBuilder {
 public:
  // Nonzero when the block has a matrix with at least one rung.
  int AddRungs(EBlockDoc* block);

 private:
  int rungs_ = 0;
};
