// Document model "data" (platform stand-in): the host's records of one
// build that the newer family's ladder compile feeds: per output reference
// how its coils use it (the %M, %Q and symbolic output-reference maps), the
// names of symbolic coils, the coil conflict map and the IEC transitions
// the build uses. The host reads them after the build for its own
// multiple-coil-use and transition checks; the compiler only adds.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/gmatrix.h"
#include "mfc/afx.h"

// How the coils of a build use one output reference.
class ECoilUsageData {
 public:
  void UseSetCoil() { ++setCoils_; }
  void UseResetCoil() { ++resetCoils_; }
  void UseOutput(int count) { outputs_ += count; }
  // The number of the build's set coils on this output reference.
  int SetCoils() const { return setCoils_; }
  // The number of the build's reset coils on this output reference.
  int ResetCoils() const { return resetCoils_; }
  // The number of the build's other coils on this output reference.
  int Outputs() const { return outputs_; }

 private:
  int setCoils_ = 0, resetCoils_ = 0, outputs_ = 0;
};

// Output reference (offset) -> its usage.
using EOutputReferenceMap = std::map<int, std::unique_ptr<ECoilUsageData>>;

// One coil entered in the conflict map.
struct ECoilConflictEntry {
  std::uint32_t area = 0;
  int offset = 0;
  std::string displayName;
  int bit = 0;
  CPoint cell;  // x column, y row
  std::string variable;
  int coilKind = 0;  // 17 set, 18 reset, 3 any other coil
};

class EBuildData {
 public:
  EOutputReferenceMap& GetMOutputReferenceMap() { return m_; }
  EOutputReferenceMap& GetQOutputReferenceMap() { return q_; }
  EOutputReferenceMap& GetSymbolicOutputReferenceMap() { return symbolic_; }
  // Offset of a symbolic coil -> the variable's name.
  std::map<int, CString>& GetSYMCoilNameMap() { return symCoilNames_; }
  void AddToConflictMap(std::uint32_t area, int offset, const char* displayName, int bit,
                        CPoint cell, const char* variable, int coilKind) {
    conflicts_.push_back(ECoilConflictEntry{area, offset, displayName ? displayName : "", bit, cell,
                                            variable ? variable : "", coilKind});
  }
  const std::vector<ECoilConflictEntry>& ConflictMap() const { return conflicts_; }
  void AddIECtransitionToList(const char* text) { transitions_.push_back(text ? text : ""); }
  const std::vector<std::string>& IECtransitions() const { return transitions_; }

 private:
  EOutputReferenceMap m_, q_, symbolic_;
  std::map<int, CString> symCoilNames_;
  std::vector<ECoilConflictEntry> conflicts_;
  std::vector<std::string> transitions_;
};
