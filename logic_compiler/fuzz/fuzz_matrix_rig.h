// logic_compiler fuzz targets: what the targets of the matrix share: the
// message boxes answered at once, and a project with one ladder block and
// an initialised matrix inserter over it, with the inserter's fill proxy.
#pragma once

#include <cstdlib>
#include <string>

#include "data/builder.h"
#include "data/gmatrix.h"
#include "matrix/ebin_decompilematrixinserter.h"
#include "mfc/afxres.h"
#include "sorn/instructionset.h"

namespace fuzz {

// Every message box of the process answered OK, silently (set once).
inline void QuietMessageBoxes() {
  static const bool quiet = [] {
    mfc::SetMessageSink([](const std::string&, const std::string&, UINT) { return IDOK; });
    return true;
  }();
  (void)quiet;
}

// The block FUZZ of a project that lies nowhere, the matrix inserter
// initialised over it with set, and the inserter's fill proxy; a rig that
// cannot be set up stops the process.
struct MatrixInserterRig {
  explicit MatrixInserterRig(HInstructionSet* set)
      : inserter(&project.VarDec(), &indexes, set, &project.Folder(), &project.BlockIndexer()) {
    if (!inserter.Initialize(block, &project.ControlTextIndexer())) std::abort();
    if (!inserter.GetInstructionProxyForFilling(proxy)) std::abort();
  }

  data::Project project{"/nonexistent"};
  EBlockDoc* block = project.AddBlock("FUZZ", BLOCK_LD, false);
  CList<int, int> indexes;
  EBin_DecompileMatrixInserter inserter;
  _InstructionProxy* proxy = nullptr;
};

}  // namespace fuzz
