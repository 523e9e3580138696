// logicc (host): the "matrix" command. Reads a harness text (see
// ebin_decompilematrixinserter_harness.cpp for the format), places its
// elements into a new ladder block of the newer family's instruction set,
// converts the matrix to the block's list and saves the block.
#include "logicc_matrix.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/ebin_errorreporter.h"
#include "data/builder.h"
#include "data/gmatrix.h"
#include "logicc_cli.h"
#include "matrix/ebin_decompilematrixinserter.h"
#include "mfc/afxdlgs.h"
#include "platform/pages.h"
#include "platform/stagedfile.h"
#include "sorn/instructionset.h"
#include "sorn/sorn.h"

namespace {
// The harness reads its placements whole; a drawn block is far smaller.
constexpr std::size_t kMaxHarnessInputBytes = 16u << 20;

#if defined(__SANITIZE_ADDRESS__)
#define LOGICC_MATRIX_FREES_PROJECT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LOGICC_MATRIX_FREES_PROJECT 1
#endif
#endif

// A drawing's cells, list items and declarations take about this many
// bytes of the heap for each byte of its text.
constexpr std::uintmax_t kHeapBytesPerTextByte = 3;
// The system's large pages, and the least room worth one.
constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
// The most room made so: the host's heap serves blocks below 32 MB (logicc.cpp's
// M_MMAP_THRESHOLD); a larger one would be mapped apart and given back.
constexpr std::size_t kMaxPresentRoom = std::size_t{24} << 20;

// The heap the run will fill, made present in one call before it starts:
// its pages are made anyway, one by one at their first touches, and on the
// build machines each such fault costs as much as tens of thousands of
// instructions. Room of a large page or more is asked for in large pages
// (one page made for 512). The room is given back at once and stays with
// the heap (the host does not trim it), where the run's objects are made.
void MakeRunHeapPresent(const std::string& input) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(input, error);
  if (error || size == 0 || size > kMaxHarnessInputBytes) return;
  const auto bytes = static_cast<std::size_t>(size * kHeapBytesPerTextByte);
  const bool large = bytes >= kLargePage;
  const std::size_t asked = large ? bytes + kLargePage : bytes;
  if (asked > kMaxPresentRoom) return;
  auto* room = static_cast<unsigned char*>(std::malloc(asked));
  if (!room) return;
  if (large) {
    const auto start = reinterpret_cast<std::uintptr_t>(room);
    const std::uintptr_t from = (start + kLargePage - 1) & ~(kLargePage - 1);
    const std::uintptr_t to = (start + asked) & ~(kLargePage - 1);
    if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
  }
  platform::MakePagesPresent(room, bytes);
  std::free(room);
}

// The project of a run. The run is the process's last work: its cells,
// items and declarations (tens of thousands in a large drawing) go back to
// the system with the process rather than one by one, which took a tenth
// of the run. Under the address sanitizer they are freed, so that a leak
// is still found.
struct RunProject {
  data::Project* project = new data::Project(".");
#if defined(LOGICC_MATRIX_FREES_PROJECT)
  ~RunProject() { delete project; }
#endif
};
}  // namespace

int LogiccMatrixCommand(int argc, char** argv) {
  using namespace logicc;
  static constexpr char kUsage[] =
      "usage: logicc matrix INPUT.txt OUTPUT.blk [BLOCK-NAME]\n"
      "  builds a ladder block of the newer family from placed instructions and\n"
      "  saves it to OUTPUT.blk (BLOCK-NAME defaults to LADDER)\n";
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
  MakeRunHeapPresent(input);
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
      // The save is the harness's last step: a block that was built and not
      // saved names the output and the system's reason.
      if (block->GetMatrix() && EBlockDoc::LastSaveError())
        return logicc::FileError(output, platform::ErrorText(EBlockDoc::LastSaveError()));
      logicc::Diagnostic(input + ": error: no block built" +
                         (built.number != 0 || logicc::g_verbose
                              ? ""
                              : " (--verbose shows the library's report)"));
      return logicc::kExitRefused;
    }
  }
  if (!batch.CommitAll())
    return logicc::FileError(batch.FailedTarget(), platform::ErrorText(batch.Error()));
  const GMatrix* matrix = block->GetMatrix();
  int rungs = 0;
  for (int r = 0; matrix && r < matrix->GetRows(); ++r) rungs += matrix->IsRungStart(r) ? 1 : 0;
  std::printf("%s: %d rungs, %d rows, %d variables -> %s\n", input.c_str(), rungs,
              matrix ? matrix->GetRows() : 0, project.VarDec().GetVariableCount(), output.c_str());
  return 0;
}
