// logicc (host): the "matrix" command. Reads a harness text (see
// ebin_decompilematrixinserter_harness.cpp for the format), places its
// elements into a new ladder block of the newer family's instruction set,
// converts the matrix to the block's list and saves the block.
#include "logicc_matrix.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/ebin_errorreporter.h"
#include "text/blocktext.h"
#include "data/builder.h"
#include "data/gmatrix.h"
#include "logicc_cli.h"
#include "matrix/ebin_decompilematrixinserter.h"
#include "mfc/afxdlgs.h"
#include "platform/stagedfile.h"
#include "sorn/instructionset.h"
#include "sorn/sorn.h"

namespace {
// The harness reads its placements whole; a drawn block is far smaller.
constexpr std::size_t kMaxHarnessInputBytes = 16u << 20;

// The project of a run. The run is the process's last work: its cells,
// items and declarations (tens of thousands in a large drawing) go back to
// the system with the process rather than one by one, which took a tenth
// of the run. Under the address sanitizer they are freed, so that a leak
// is still found.
struct RunProject {
  std::unique_ptr<data::Project> project = std::make_unique<data::Project>(".");
  ~RunProject() { logicc::LeaveToExit(project); }
};
}  // namespace

int LogiccMatrixCommand(int argc, char** argv) {
  using namespace logicc;
  static constexpr char kUsage[] =
      "usage: logicc matrix [-v] INPUT.txt OUTPUT.blk [BLOCK-NAME]\n"
      "  builds a ladder block of the newer family from placed instructions and\n"
      "  saves it to OUTPUT.blk (BLOCK-NAME defaults to LADDER)\n"
      "  -v, --verbose  print its rungs, rows and variables\n";
  CommandLine line{"matrix", kUsage, {}, [](int, const char*) { return false; }};
  std::vector<std::string> words;
  if (const int parsed = Parse(line, argc, argv, words); parsed >= 0) return parsed;
  if (words.size() < 2 || words.size() > 3)
    return UsageError("matrix", "expected INPUT.txt OUTPUT.blk [BLOCK-NAME]");
  const std::string input = words[0];
  const std::string output = words[1];
  const std::string blockName = words.size() > 2 ? words[2] : "LADDER";
  const char* name = blockName.c_str();
  if (input == "-" || output == "-")
    return UsageError("matrix", "the harness reads and writes named files, not '-'");
  std::string reason;
  if (!CheckInputSize(input, kMaxHarnessInputBytes, reason)) return FileError(input, reason);
  // With the debug integer VornLogFile set, the inserter also writes its log
  // NAME.Txd into the project folder (the current one): an output as well.
  std::vector<std::string> outputs = {output};
  if (SornRegGetDebugInt("VornLogFile", 0)) outputs.push_back("./" + blockName + ".Txd");
  if (!CheckOutputs({input}, outputs)) return kExitUsage;
  if (!LoadDatabase()) return kExitUsage;
  HInstructionSet* set = SornGetInstructionSetByName("veskinstr");
  if (!set) {
    logicc::Error("the instruction database has no newer-family set");
    return logicc::kExitUsage;
  }
  // The dialogs of the harness are answered from the command line.
  mfc::FileChooser previous = logic_compiler::SetHarnessFileChooser(
      [&](const mfc::FileDialogRequest& request, std::string& path) {
        path = request.open ? input : output;
        return true;
      });
  RunProject run;
  data::Project& project = *run.project;
  EBlockDoc* block = project.AddBlock(name, BLOCK_LD, false);
  CList<int, int> indexes;
  std::unique_ptr<EBin_ErrorReporter> reporter;
  std::unique_ptr<EBin_Compile_Helper> helper;
  // The block and the log take their places together, and only when the
  // block was built: a failed run leaves the earlier files as they were.
  platform::StagedBatch batch;
  {
    logicc::Console console;
    const logic_compiler::ReadResult built = logic_compiler::RunMatrixTestHarness(
        block, &project.VarDec(), &indexes, set, &project.Folder(), &project.BlockIndexer(),
        &project.ControlTextIndexer(), reporter, helper);
    logic_compiler::SetHarnessFileChooser(previous);
    helper.reset();
    reporter.reset();
    if (!built.Ok()) {
      console.Show(input, true);
      // Its log the system refused: the run could not do its job.
      if (console.WriteFailed()) return kExitUsage;
      // The save is the harness's last step: a block that was built and not
      // saved names the output and the system's reason.
      if (block->GetMatrix() && EBlockDoc::LastSaveError())
        return logicc::FileError(output, platform::ErrorText(EBlockDoc::LastSaveError()));
      // A mistake of the text: its number at its line.
      if (built.number != 0 && built.line != 0) {
        logicc::Diagnostic(blocktext::Message(built, input));
        return logicc::kExitRefused;
      }
      logicc::Diagnostic(input + ": error: no block built" +
                         (built.number != 0 || logicc::g_verbose
                              ? ""
                              : " (--verbose shows the library's report)"));
      return logicc::kExitRefused;
    }
  }
  if (!batch.CommitAll())
    return logicc::FileError(batch.FailedTarget(), platform::ErrorText(batch.Error()));
  // Quiet when all went well; --verbose tells what was built.
  if (!g_verbose) return kExitOk;
  const GMatrix* matrix = block->GetMatrix();
  int rungs = 0;
  for (int r = 0; matrix && r < matrix->GetRows(); ++r) rungs += matrix->IsRungStart(r) ? 1 : 0;
  std::printf("%s: %d rungs, %d rows, %d variables -> %s\n", input.c_str(), rungs,
              matrix ? matrix->GetRows() : 0, project.VarDec().GetVariableCount(), output.c_str());
  return kExitOk;
}
