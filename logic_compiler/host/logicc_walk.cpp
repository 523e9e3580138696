// logicc (host): the "walk" command. Reads a ladder in the text form of
// data/matrixtext.h, lets the matrix walker build the block's matrix through
// the host's converter, and prints the rungs, each occupied cell's
// instruction proxy (id, mnemonic, connection words, operands) and where the
// trace from the left rail of each rung stops.
#include "logicc_walk.h"

#include <cstdio>
#include <string>
#include <vector>

#include "data/builder.h"
#include "data/gmatrix.h"
#include "data/ladder.h"
#include "data/ladderconverter.h"
#include "data/matrixtext.h"
#include "logicc_cli.h"
#include "matrix/ebin_compilematrixwalker.h"
#include "sorn/instructionset.h"
#include "sorn/sorn.h"

namespace {

const char* AreaName(MoxMemoryRangeEnum area) {
  switch (area) {
    case MOX_CONST: return "const";
    case MOX_WIRE: return "wire";
    case MOX_MISSING: return "missing";
    case MOX_PARAM: return "param";
    case MOX_NONE: return "none";
    default: {
      const char* letters = HVariableEntry::AreaLetters(area);
      return letters ? letters : "symbolic";
    }
  }
}

void PrintProxy(int rung, int row, int column, const _InstructionProxy* p) {
  std::printf("  rung %d row %d column %d: %d %s  L%u R%u T%u B%u", rung, row, column, p->id,
              p->definition ? p->definition->Mnemonic() : "?", p->connectedLeft, p->connectedRight,
              p->connectedTop, p->connectedBottom);
  for (int i = 0; i < p->operandCount && i < kMaxProxyOperands; ++i) {
    const _OperandProxy& op = *p->operands[i];
    std::printf("  [%s %d kind %u size %u%s]", AreaName(op.area), op.value, static_cast<unsigned>(op.kind),
                op.size, op.output ? " out" : "");
  }
  std::printf("\n");
}

}  // namespace

int LogiccWalkCommand(int argc, char** argv) {
  using namespace logicc;
  static constexpr char kUsage[] =
      "usage: logicc walk LADDER.txt\n"
      "  prints the matrix walker's view of a ladder drawn as text ('-': standard\n"
      "  input): rungs, the proxy of every cell, where each rung's trace stops\n";
  CommandLine line{"walk", kUsage, {}, [](int, const char*) { return false; }};
  std::vector<std::string> words;
  if (const int parsed = Parse(line, argc, argv, words); parsed >= 0) return parsed;
  if (words.size() != 1) return UsageError("walk", "expected one ladder text");
  const std::string file = words[0] == "-" ? "<stdin>" : words[0];
  // The size is checked before anything is read, and the read is bounded.
  std::string text, reason;
  if (!ReadInput(words[0], data::kMaxMatrixTextBytes, text, reason)) return FileError(file, reason);
  if (!LoadDatabase()) return kExitUsage;
  // With the debug integer VornLogFile set, the walker writes its log
  // LADDER.Txc into the current folder: an output of the run as well.
  if (SornRegGetDebugInt("VornLogFile", 0) && !CheckOutputs({words[0]}, {"./LADDER.Txc"}))
    return kExitUsage;
  HInstructionSet* set = SornGetInstructionSetByName("veskinstr");
  if (!set) {
    logicc::Error("the instruction database has no newer-family set");
    return logicc::kExitUsage;
  }
  SornSetInstructionSet(set);
  data::Project project(".");
  EBlockDoc* block = project.AddBlock("LADDER", BLOCK_LD, false);
  block->LadderText()->m_text = CString(text.data(), static_cast<int>(text.size()));
  block->LadderText()->m_pVarDecDoc = &project.VarDec();
  tagProxyFillPtrs fill = project.FillPtrs(set, nullptr);
  Console console;
  EBin_CompileMatrixWalker walker(&fill);
  // A log the system refused (VornLogFile) ends the run once, with the
  // system's reason: the run cannot do its job.
  const auto logRefused = [&] {
    if (!walker.LogWriteError()) return false;
    console.Show(file, true);
    return true;
  };
  GMatrix* matrix = nullptr;
  int rungs = 0, rows = 0, columns = 0;
  if (!walker.Initialize(block, matrix) || !walker.GetMatrixSizes(rungs, rows, columns)) {
    if (logRefused()) return kExitUsage;
    // The walker's read of the text says what is wrong with it.
    if (const logic_compiler::ReadResult& read = walker.MatrixRead(); !read.Ok())
      logicc::Diagnostic(data::MatrixTextDiagnostic(file, read));
    else
      logicc::Diagnostic(file + ": error: the walker refused the matrix (no rung?)");
    return 1;
  }
  std::printf("%d rungs, %d rows, %d columns\n", rungs, rows, columns);
  int status = 0;
  for (int rung = 0; rung < rungs; ++rung) {
    const int first = walker.GetBeginningRowForRung(rung);
    const int count = walker.GetNumberOfRowsForRung(rung);
    std::printf("rung %d: rows %d to %d\n", rung, first, first + count - 1);
    for (int row = 0; row < count; ++row)
      for (int column = 1; column < columns; ++column) {
        if (!matrix->GetAt(first + row, column)) continue;
        _InstructionProxy* proxy = nullptr;
        if (!walker.GetInstructionProxyForElement(rung, row, column, proxy)) {
          if (logRefused()) return kExitUsage;
          std::printf("  rung %d row %d column %d: refused (line %d)\n", rung, row, column,
                      walker.GetLastInternalErrorLine());
          status = 1;
          continue;
        }
        PrintProxy(rung, row, column, proxy);
      }
    int r = 0, c = 0, direction = logic_compiler::kDirRight;
    if (walker.InitTraceForRung(rung, r, c)) {
      if (ELadderElement* e = walker.TraceToNextElement(r, c, direction))
        std::printf("  trace from the rail stops at row %d column %d (type %d)\n", r, c, e->GetKind());
      else
        std::printf("  trace from the rail finds nothing\n");
    }
  }
  if (logRefused()) return kExitUsage;
  // The walker's console lines (VornTransactionTimings' timing of each
  // cell) with --verbose.
  console.Show(file, false);
  return status;
}
