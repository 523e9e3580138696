// Document model "data" (platform stand-in): EVarDecDocExpertDecompile, the
// variable expert through which a decompile declares the variables of the
// operands it rebuilds, and the matrix-to-list conversion and circuit
// builder of ladder blocks (ELadderConverter2TL, ECircuitBuilder).
#pragma once

#include "data/blockdoc.h"
#include "mfc/afx.h"
#include "sorn/hvariable.h"

class EVarDecDocExpertDecompile : public CObject {
 public:
  // Indexes of the variables added go to the end of indexList (may be null).
  EVarDecDocExpertDecompile(EVarDecDoc* varDec, CList<int>* indexList)
      : varDec_(varDec), indexList_(indexList) {}
  // Declares entry (or finds the variable already declared under its name
  // and scope) and gives its index; true when declared. An entry without a
  // memory place (area 0, constant, wire, missing, parameter) or without a
  // reference is refused: false, index -1 and badItem 1.
  bool AddVariable(const HVariableEntry& entry, int& index, int& badItem);

 private:
  EVarDecDoc* varDec_;
  CList<int>* indexList_;
};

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
  int GetRungCount() const { return rungs_; }

 private:
  int rungs_ = 0;
};
