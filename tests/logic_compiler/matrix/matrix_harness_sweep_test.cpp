// Matrix test harness, swept: every instruction of the harness's set under
// every form of operand lines (none, "missing", too few, too many, the
// wrong kinds) and at places on and past the matrix's edges, and elements
// placed over one another. Each run either builds a block whose cell at
// the text's place holds the text's instruction, or refuses the text with
// its number at one of its lines; none reports an internal error.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/ebin_errorreporter.h"
#include "data/builder.h"
#include "matrix/ebin_decompilematrixinserter.h"
#include "mfc/afxdlgs.h"
#include "sorn/instructionset.h"
#include "sorn/sorn.h"

namespace {

using logic_compiler::ReadResult;

struct HarnessRun {
  ReadResult read;
  std::string saved;  // the block file, when built
  std::string debug;  // what went to the debug output
};

// One harness run over text in a project of its own.
HarnessRun RunHarness(const std::string& text) {
  // Files of the running test's own, in a folder of this process (the
  // tests may run side by side, from several build trees too).
  const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  const std::string folder =
      ::testing::TempDir() + "harness_sweep_" + std::to_string(::getpid()) + "/";
  static const struct Folder {
    std::string path;
    explicit Folder(std::string p) : path(std::move(p)) { std::filesystem::create_directories(path); }
    ~Folder() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  } kept(folder);
  const std::string in = folder + "sweep_" + name + ".txt";
  const std::string out = folder + "sweep_" + name + ".blk";
  std::ofstream(in, std::ios::binary | std::ios::trunc) << text;
  std::remove(out.c_str());
  mfc::SetFileChooser([in, out](const mfc::FileDialogRequest& r, std::string& path) {
    path = r.open ? in : out;
    return true;
  });
  data::Project project(folder.c_str());
  EBlockDoc* block = project.AddBlock("SWEEP", BLOCK_LD, false);
  CList<int, int> indexes;
  std::unique_ptr<EBin_ErrorReporter> reporter;
  std::unique_ptr<EBin_Compile_Helper> helper;
  HarnessRun run;
  logic_compiler::DebugSink previous = logic_compiler::SetDebugSink(
      [&run](const std::string& line) { run.debug += line + "\n"; });
  run.read = logic_compiler::RunMatrixTestHarness(
      block, &project.VarDec(), &indexes, SornGetInstructionSetByName("veskinstr"),
      &project.Folder(), &project.BlockIndexer(), &project.ControlTextIndexer(), reporter, helper);
  logic_compiler::SetDebugSink(std::move(previous));
  mfc::SetFileChooser(nullptr);
  std::ifstream saved(out, std::ios::binary);
  std::stringstream bytes;
  bytes << saved.rdbuf();
  run.saved = bytes.str();
  return run;
}

struct Place {
  int rung, row, column;
};

std::string Element(const Place& p, const std::string& mnemonic,
                    const std::vector<std::string>& operands) {
  std::string text = "rung " + std::to_string(p.rung) + ", row " + std::to_string(p.row) +
                     ", col " + std::to_string(p.column) + "\n" + mnemonic + "\n";
  for (const std::string& op : operands) text += op + "\n";
  return text + "connected left\nconnected right\nend\n";
}

// n operand lines made by form(slot).
template <class Form>
std::vector<std::string> Lines(int n, Form form) {
  std::vector<std::string> lines;
  for (int slot = 0; slot < n; ++slot) lines.push_back(form(slot));
  return lines;
}

int LineCount(const std::string& text) {
  int n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

// The cell "CELL row column kind id " of the saved block holds id.
bool HoldsCell(const std::string& saved, int row, int column, MoxInstrId id) {
  const std::string head = "CELL " + std::to_string(row) + " " + std::to_string(column) + " ";
  for (std::size_t at = saved.find(head); at != std::string::npos;
       at = saved.find(head, at + 1)) {
    std::istringstream fields(saved.substr(at + head.size()));
    int kind = 0, cellId = -1;
    fields >> kind >> cellId;
    if (cellId == id) return true;
  }
  return false;
}

// Instructions that make no cell of their own: the inserter's pseudo
// instructions (a wire or a row count of elements placed before, an empty
// cell) and the continuations and the empty rung, which stand for nothing.
bool MakesNoCell(MoxInstrId id) {
  return id == 351 || id == 352 || id == 353 || id == 545 || id == 546 || id == 547 || id == 0;
}

struct Tally {
  int built = 0, refused = 0;
};

// A run's outcome is one of the two the harness may give; a build holds
// the text's instruction at its place (first row of rung 1 at row 0).
void ExpectBuiltOrRefused(const std::string& text, const HarnessRun& run, MoxInstrId id,
                          const Place& place, Tally& tally) {
  SCOPED_TRACE(text);
  EXPECT_EQ(run.debug.find("Internal compiler error"), std::string::npos) << run.debug;
  EXPECT_FALSE(run.read.Internal());
  if (run.read.Ok()) {
    ++tally.built;
    EXPECT_EQ(run.saved.rfind("BLOCK SWEEP\nTYPE 1\nMATRIX ", 0), 0u) << run.saved;
    if (place.rung == 1 && !MakesNoCell(id)) {
      EXPECT_TRUE(HoldsCell(run.saved, place.row - 1, place.column, id)) << run.saved;
    }
    return;
  }
  ++tally.refused;
  EXPECT_TRUE(run.read.refused);
  EXPECT_TRUE(run.read.number == 8320u || run.read.number == 8321u) << run.read.number;
  EXPECT_GE(run.read.line, 1);
  EXPECT_LE(run.read.line, LineCount(text));
  EXPECT_TRUE(run.saved.empty());
}

TEST(HarnessSweep, EveryInstructionUnderEveryFormBuildsOrIsRefusedAtItsLine) {
  HInstructionSet* set = SornGetInstructionSetByName("veskinstr");
  ASSERT_NE(set, nullptr);
  mfc::MessageRecorder messages;  // the harness's warnings go here
  Tally tally;
  int instructions = 0;
  for (const HInstructionDefinition* def : set->All()) {
    const std::string mnemonic = def->Mnemonic();
    if (mnemonic.empty() || mnemonic.find(' ') != std::string::npos) continue;
    ++instructions;
    const MoxInstrId id = def->GetInstID();
    const int n = def->GetInputOperandCount() + def->GetOutputOperandCount();
    const int some = n > 0 ? n : 1;
    const auto memory = [](int slot) { return "%R " + std::to_string(slot + 1); };
    const std::vector<std::vector<std::string>> forms = {
        {},
        Lines(some, [](int) { return std::string("missing"); }),
        Lines(n, memory),
        Lines(n, [](int slot) { return "%M " + std::to_string(slot + 1); }),
        Lines(n, [](int) { return std::string("5"); }),
        // A number first (a called subroutine's, a label's), variables after.
        Lines(n, [](int slot) { return slot ? "%R " + std::to_string(slot) : std::string("3"); }),
        Lines(n > 0 ? n - 1 : 0, memory),
        Lines(n + 1, memory),
        Lines(some, [](int) { return std::string("%XY 1"); }),
        Lines(some, [](int) { return std::string("wire"); }),
        Lines(some, [](int slot) {
          static const char* const kinds[] = {"@%R 1", "-3", "1.5", "mx", "%I 0", "@7"};
          return std::string(kinds[slot % 6]);
        }),
    };
    for (const auto& operands : forms) {
      const Place place{1, 1, 2};
      const std::string text = Element(place, mnemonic, operands);
      ExpectBuiltOrRefused(text, RunHarness(text), id, place, tally);
    }
    // Places on and past the edges of the matrix, with the operands that
    // build at column 2 (those with a number first, else variables).
    const Place places[] = {{1, 1, 0}, {1, 1, 1},  {1, 1, 19},  {1, 1, 20},
                            {1, 1, 21}, {1, 1, 99}, {1, 99, 2}, {99, 99, 20}};
    for (const Place& place : places) {
      for (const auto& operands : {forms[2], forms[5]}) {
        const std::string text = Element(place, mnemonic, operands);
        const HarnessRun run = RunHarness(text);
        ExpectBuiltOrRefused(text, run, id, place, tally);
        // Nothing is built past the matrix's columns; a refusal of the
        // place is at its line.
        if (place.column == 0 || place.column > 20) { EXPECT_FALSE(run.read.Ok()) << text; }
        if (run.read.line == 1) { EXPECT_EQ(run.read.number, 8320u) << text; }
      }
    }
  }
  EXPECT_GT(instructions, 60);
  // Both outcomes occur (the sweep is no list of refusals).
  EXPECT_GT(tally.built, 300);
  EXPECT_GT(tally.refused, 300);
}

// Elements placed over one another: over a box's body, over another
// element, and the wires of an element placed before (or of none).
TEST(HarnessSweep, OverlappingPlacesBuildOrAreRefusedAtTheirLine) {
  mfc::MessageRecorder messages;
  const std::string box = Element({1, 1, 2}, "add", {"%R 1", "%R 2", "%R 3"});
  const std::string contact = Element({1, 1, 2}, "contact", {"%I 1"});
  const struct {
    std::string text;
    long refusedAt;  // 0: built
  } cases[] = {
      {box + Element({1, 2, 2}, "contact", {"%I 1"}), 0},
      {box + Element({1, 1, 2}, "pcall", {"3"}), 0},
      {contact + contact, 0},
      {contact + Element({1, 1, 2}, "wire", {}), 0},
      {Element({1, 1, 2}, "wire", {}), 1},
      {contact + Element({1, 2, 3}, "wire", {}), 7},
      {box + Element({1, 1, 1}, "lbln", {"2"}) + Element({1, 1, 3}, "add", {}), 0},
      {Element({2, 1, 1}, "contact", {"%I 1"}) + Element({1, 1, 20}, "add", {"%R 1"}), 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const HarnessRun run = RunHarness(c.text);
    EXPECT_EQ(run.debug.find("Internal compiler error"), std::string::npos) << run.debug;
    if (c.refusedAt == 0) {
      EXPECT_TRUE(run.read.Ok()) << run.read.Text();
    } else {
      EXPECT_EQ(run.read.number, 8320u);
      EXPECT_EQ(run.read.line, c.refusedAt) << run.read.Text();
    }
  }
}

}  // namespace
