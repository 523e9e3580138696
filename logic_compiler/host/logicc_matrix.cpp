// logicc (host): the "matrix" command. Reads a harness text (see
// ebin_decompilematrixinserter_harness.cpp for the format), places its
// elements into a new ladder block of the newer family's instruction set,
// converts the matrix to the block's list and saves the block.
#include "logicc_matrix.h"

#include <cstdio>
#include <string>

#include "base/ebin_errorreporter.h"
#include "data/builder.h"
#include "data/gmatrix.h"
#include "matrix/ebin_decompilematrixinserter.h"
#include "mfc/afxdlgs.h"
#include "sorn/instructionset.h"

int LogiccMatrixCommand(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: logicc matrix INPUT.txt OUTPUT.blk [BLOCK-NAME]\n");
    return 2;
  }
  const std::string input = argv[0];
  const std::string output = argv[1];
  const char* name = argc > 2 ? argv[2] : "LADDER";
  HInstructionSet* set = SornGetInstructionSetByName("veskinstr");
  if (!set) {
    std::fprintf(stderr, "logicc: the instruction database has no newer-family set\n");
    return 1;
  }
  // The dialogs of the harness are answered from the command line.
  mfc::FileChooser previous = logic_compiler::SetHarnessFileChooser(
      [&](const mfc::FileDialogRequest& request, std::string& path) {
        path = request.open ? input : output;
        return true;
      });
  data::Project project(".");
  EBlockDoc* block = project.AddBlock(name, BLOCK_LD, false);
  CList<int, int> indexes;
  EBin_ErrorReporter* reporter = nullptr;
  EBin_Compile_Helper* helper = nullptr;
  const int built = logic_compiler::RunMatrixTestHarness(
      block, &project.VarDec(), &indexes, set, &project.Folder(), &project.BlockIndexer(),
      &project.ControlTextIndexer(), reporter, helper);
  logic_compiler::SetHarnessFileChooser(previous);
  delete helper;
  delete reporter;
  if (!built) {
    std::fprintf(stderr, "logicc: no block built from %s\n", input.c_str());
    return 1;
  }
  const GMatrix* matrix = block->GetMatrix();
  int rungs = 0;
  for (int r = 0; matrix && r < matrix->GetRows(); ++r) rungs += matrix->IsRungStart(r) ? 1 : 0;
  std::printf("%s: %d rungs, %d rows, %d variables -> %s\n", input.c_str(), rungs,
              matrix ? matrix->GetRows() : 0, project.VarDec().GetVariableCount(), output.c_str());
  return 0;
}
