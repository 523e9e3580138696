// logicc_outcomes_test.cpp - what every command of logicc says when it
// goes well and when the system refuses one of its files: a run that goes
// well prints only its product (what it wrote with -v); a file the system
// refuses to take (here a file-size limit, as a full disk) ends the run
// with exit 2, one diagnostic naming the file and the system's reason
// (with the library's number where the library writes it), and every
// earlier file as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "host/logicc_run.h"

namespace {

using namespace logicc_test;

std::string Examples() { return std::string(PLC_SOURCE_DIR) + "/examples/logic_compiler"; }

// The inputs every case of a folder takes.
void Inputs(const Folder& f) {
  namespace fs = std::filesystem;
  Spit(f / "c.blk", kConveyorText);
  for (const char* name : {"motor_ctl.exe", "project.zip", "matrix_rungs.txt", "walk_rungs.txt"})
    fs::copy_file(Examples() + "/" + name, f / name);
  fs::create_directory(f / "vesk");
  for (const char* name : {"conveyor.txt", "conveyor.lad", "filter.txt", "filter.bin"})
    fs::copy_file(Examples() + "/vesk/" + name, f / ("vesk/" + std::string(name)));
}

// Every file under the folder (the capture folder left out) with its bytes.
std::vector<std::pair<std::string, std::string>> Snapshot(const Folder& f) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(f.path())) {
    const std::string name = std::filesystem::relative(e.path(), f.path()).string();
    if (name.rfind(".capture", 0) == 0) continue;
    files.emplace_back(name, e.is_regular_file() ? Slurp(e.path().string()) : std::string("/"));
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Every command that goes well: its product on standard output and nothing
// else, or nothing at all; -v tells what a quiet one wrote.
TEST(LogiccOutcomes, ARunThatGoesWellPrintsOnlyItsProduct) {
  Folder f;
  Inputs(f);
  const struct {
    std::vector<std::string> args;
    bool product;  // prints what it is asked for
  } cases[] = {
      {{"compile", "--cpu", "MOX-1L", "c.blk"}, false},
      {{"compile", "--cpu", "MOX-1L", "--type", "3", "-o", "il", "c.blk"}, false},
      {{"format", "--cpu", "MOX-1L", "-o", "f.blk", "c.blk"}, false},
      {{"format", "--cpu", "MOX-1L", "c.blk"}, true},
      {{"decompile", "--cpu", "MOX-1L", "-o", "back.blk", "CONVEYOR.pdt"}, false},
      {{"decompile", "--cpu", "MOX-1L", "CONVEYOR.pdt"}, true},
      {{"rung", "--cpu", "MOX-1L", "c.blk", "2"}, false},
      {{"compile-c", "--cpu", "MOX-1L", "-o", "ext", "MOTOR", "motor_ctl.exe"}, false},
      {{"info", "CONVEYOR.pdt"}, true},
      {{"zipsum", "--list", "project.zip"}, true},
      {{"zipsum", "project.zip"}, false},
      {{"zipsum", "--read", "project.zip"}, true},
      {{"matrix", "matrix_rungs.txt", "m.blk"}, false},
      {{"walk", "walk_rungs.txt"}, true},
      {{"vesk-pdt", "-o", "v", "vesk/conveyor.txt"}, false},
      {{"vesk-ext", "-o", "v", "vesk/filter.txt", "vesk/filter.bin"}, false},
      {{"draw", "--cpu", "MOX-1L", "c.blk"}, true},
      {{"draw", "--cpu", "MOX-1L", "-o", "c.svg", "c.blk"}, false},
      {{"draw", "--cpu", "MOX-1L", "-o", "drawings", "c.blk", "vesk/conveyor.txt"}, false},
      {{"cpus"}, true},
      {{"mnemonics", "--cpu", "MOX-1L"}, true},
  };
  for (const auto& c : cases) {
    std::string what;
    for (const auto& a : c.args) what += a + " ";
    const Outcome r = Logicc(f, c.args);
    EXPECT_EQ(r.status, 0) << what << r.err;
    EXPECT_EQ(r.err, "") << what;
    EXPECT_EQ(!r.out.empty(), c.product) << what << r.out;
  }
  // With -v the quiet ones tell what they wrote.
  EXPECT_EQ(Logicc(f, {"-v", "matrix", "matrix_rungs.txt", "m.blk"}).out,
            "matrix_rungs.txt: 3 rungs, 6 rows, 7 variables -> m.blk\n");
  EXPECT_EQ(Logicc(f, {"draw", "-v", "--cpu", "MOX-1L", "-o", "d", "c.blk"}).out,
            "d/CONVEYOR.svg\nd/index.html\n");
  std::filesystem::copy_file(Examples() + "/project.zip", f / "p2.zip");
  EXPECT_NE(Logicc(f, {"zipsum", "-v", "p2.zip"}).out.find("\np2.zip: checksum field stamped: 0x"),
            std::string::npos);
}

// A file the system refuses on every road: exit 2, the file and the
// system's reason in one diagnostic (the library's number where the
// library writes the file), every earlier file kept, no temporary left,
// no folder made for the outputs left.
TEST(LogiccOutcomes, AFileTheSystemRefusesEndsEveryRoadAlike) {
  Folder f;
  Inputs(f);
  // The earlier files each road would replace.
  ASSERT_EQ(Logicc(f, {"compile", "--cpu", "MOX-1L", "c.blk"}).status, 0);
  ASSERT_EQ(Logicc(f, {"compile-c", "--cpu", "MOX-1L", "-o", "ext", "MOTOR", "motor_ctl.exe"}).status, 0);
  ASSERT_EQ(Logicc(f, {"vesk-pdt", "-o", "v", "vesk/conveyor.txt"}).status, 0);
  ASSERT_EQ(Logicc(f, {"vesk-ext", "-o", "v", "vesk/filter.txt", "vesk/filter.bin"}).status, 0);
  for (const char* name : {"f.blk", "back.blk", "c.svg", "m.blk", "il/CONVEYOR.pdt"}) {
    std::filesystem::create_directories((f / name).substr(0, (f / name).rfind('/')));
    Spit(f / name, "EARLIER");
  }
  const std::string nob = Slurp(f / "CONVEYOR.nob"), pdt = Slurp(f / "CONVEYOR.pdt");
  Spit(f / "c.blk", kConveyorText + "  ST %Q7\n");  // a change the refused run does not write
  const std::string kTooLarge = ": File too large.";
  const struct {
    std::vector<std::string> args;
    long limit;             // RLIMIT_FSIZE in bytes
    std::vector<const char*> variables;  // debug integers set to 1 for the run
    std::string line;       // the diagnostic
  } cases[] = {
      // The rung map (written first), the block file, each road of the
      // older family's compile.
      {{"compile", "--cpu", "MOX-1L", "c.blk"}, 60, {},
       "logicc: error 8274: Unable to write the block file ./CONVEYOR.nob" + kTooLarge},
      {{"compile", "--cpu", "MOX-1L", "c.blk"}, 100, {},
       "logicc: error 8274: Unable to write the block file ./CONVEYOR.pdt" + kTooLarge},
      {{"compile", "--cpu", "MOX-1L", "--type", "3", "-o", "il", "c.blk"}, 100, {},
       "logicc: error 8274: Unable to write the block file il/CONVEYOR.pdt" + kTooLarge},
      {{"compile-c", "--cpu", "MOX-1L", "-o", "ext", "MOTOR", "motor_ctl.exe"}, 200, {},
       "logicc: error 8274: Unable to write the block file ext/MOTOR.pdt" + kTooLarge},
      // The listing the decompiler writes beside its text, the log of the
      // matrix harness, the newer family's block files.
      {{"decompile", "--cpu", "MOX-1L", "-o", "-", "CONVEYOR.pdt"}, 0, {"DecompTextFile"},
       "logicc: error 13900: Unable to write the output file ./CONVEYOR.Txt" + kTooLarge},
      {{"matrix", "matrix_rungs.txt", "m.blk"}, 0, {"VornLogFile"},
       "logicc: error 13900: Unable to write the output file ./LADDER.Txd" + kTooLarge},
      // The walker's log: said once, not at every cell; of vesk-pdt too,
      // with nothing said against the ladder.
      {{"vesk-pdt", "-o", "v", "vesk/conveyor.txt"}, 0, {"VornLogFile", "VornMatrixWalk"},
       "logicc: error 13900: Unable to write the output file " + f.path() +
           "/v/Conveyor.Txc" + kTooLarge},
      {{"walk", "walk_rungs.txt"}, 0, {"VornLogFile"},
       "logicc: error 13900: Unable to write the output file ./LADDER.Txc" + kTooLarge},
      {{"vesk-pdt", "-o", "v", "vesk/conveyor.txt"}, 0, {},
       "logicc: error 13900: Unable to write the output file " + f.path() +
           "/v/logic/LDPROG1/Conveyor/Conveyor.pdt" + kTooLarge},
      {{"vesk-ext", "-o", "v", "vesk/filter.txt", "vesk/filter.bin"}, 0, {},
       "logicc: error 13900: Unable to write the output file " + f.path() +
           "/v/logic/LDPROG1/Filter/Filter.ext" + kTooLarge},
      // The host's own files.
      {{"format", "--cpu", "MOX-1L", "-o", "f.blk", "c.blk"}, 0, {},
       "logicc: error: f.blk: File too large"},
      {{"decompile", "--cpu", "MOX-1L", "-o", "back.blk", "CONVEYOR.pdt"}, 0, {},
       "logicc: error: back.blk: File too large"},
      {{"matrix", "matrix_rungs.txt", "m.blk"}, 0, {}, "logicc: error: m.blk: File too large"},
      {{"draw", "--cpu", "MOX-1L", "-o", "c.svg", "c.blk"}, 0, {},
       "logicc: error: c.svg: File too large"},
      {{"zipsum", "project.zip"}, 0, {},
       "logicc: error: project.zip: File too large"},
      // Into folders the run makes: they go again (a folder that was there
      // stays).
      {{"compile", "--cpu", "MOX-1L", "-o", "new/c", "c.blk"}, 60, {},
       "logicc: error 8274: Unable to write the block file new/c/CONVEYOR.nob" + kTooLarge},
      {{"compile", "--cpu", "MOX-1L", "-o", "new/t/conv.pdt", "c.blk"}, 60, {},
       "logicc: error 8274: Unable to write the block file new/t/conv.nob" + kTooLarge},
      {{"compile-c", "--cpu", "MOX-1L", "-o", "new/ext", "MOTOR", "motor_ctl.exe"}, 200, {},
       "logicc: error 8274: Unable to write the block file new/ext/MOTOR.pdt" + kTooLarge},
      {{"vesk-pdt", "-o", "new/v", "vesk/conveyor.txt"}, 0, {},
       "logicc: error 13900: Unable to write the output file " + f.path() +
           "/new/v/logic/LDPROG1/Conveyor/Conveyor.pdt" + kTooLarge},
      {{"vesk-pdt", "-o", "v/deeper", "vesk/conveyor.txt"}, 0, {},
       "logicc: error 13900: Unable to write the output file " + f.path() +
           "/v/deeper/logic/LDPROG1/Conveyor/Conveyor.pdt" + kTooLarge},
      {{"vesk-ext", "-o", "new/v", "vesk/filter.txt", "vesk/filter.bin"}, 0, {},
       "logicc: error 13900: Unable to write the output file " + f.path() +
           "/new/v/logic/LDPROG1/Filter/Filter.ext" + kTooLarge},
      {{"draw", "--cpu", "MOX-1L", "-o", "new/d", "c.blk"}, 0, {},
       "logicc: error: new/d/CONVEYOR.svg: File too large"},
  };
  for (const auto& c : cases) {
    std::string what;
    for (const auto& a : c.args) what += a + " ";
    SCOPED_TRACE(what);
    const auto before = Snapshot(f);
    for (const char* v : c.variables) ::setenv(v, "1", 1);
    const Outcome r = Logicc(f, c.args, {"", c.limit});
    for (const char* v : c.variables) ::unsetenv(v);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.err.find(c.line + "\n"), r.err.rfind(c.line + "\n")) << r.err;  // once
    EXPECT_NE(r.err.find(c.line + "\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("without a numbered error"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(", rung "), std::string::npos) << r.err;
    EXPECT_EQ(Snapshot(f), before);
  }
  EXPECT_EQ(Slurp(f / "CONVEYOR.nob"), nob);
  EXPECT_EQ(Slurp(f / "CONVEYOR.pdt"), pdt);
}

// A walker log in the way of a folder: 13900 once, in the diagnostic form
// and in the JSON log, exit 2, nothing said against the ladder. vesk-ext
// says a name too long once; walk -v shows the walker's timing lines.
TEST(LogiccOutcomes, NewerFamilyRunsSayEachThingOnce) {
  Folder f;
  Inputs(f);
  std::filesystem::create_directories(f / "v/Conveyor.Txc");
  const std::string line = "logicc: error 13900: Unable to write the output file " + f.path() +
                           "/v/Conveyor.Txc: Is a directory.";
  ::setenv("VornLogFile", "1", 1);
  const Outcome text = Logicc(f, {"vesk-pdt", "-o", "v", "vesk/conveyor.txt"});
  const Outcome json =
      Logicc(f, {"--diagnostics-format=json", "vesk-pdt", "-o", "v", "vesk/conveyor.txt"});
  ::unsetenv("VornLogFile");
  EXPECT_EQ(text.status, 2);
  EXPECT_EQ(text.err, line + "\n");
  EXPECT_EQ(json.status, 2);
  EXPECT_EQ(json.err,
            "{\"kind\":\"error\",\"number\":13900,\"message\":\"Unable to write the output file " +
                f.path() + "/v/Conveyor.Txc: Is a directory.\",\"program\":\"logicc\"}\n");
  std::string filter = Slurp(f / "vesk/filter.txt");
  filter.replace(filter.find("Sample"), 6, std::string(40, 'S'));
  Spit(f / "vesk/long.txt", filter);
  const Outcome ext = Logicc(f, {"vesk-ext", "-o", "e", "vesk/long.txt", "vesk/filter.bin"});
  EXPECT_EQ(ext.status, 1);
  EXPECT_EQ(ext.err, "vesk/long.txt: error 13901: The name " + std::string(40, 'S') +
                         " is too long for the block file. in block Filter\n");
  ::setenv("VornTransactionTimings", "1", 1);
  const Outcome quiet = Logicc(f, {"walk", "walk_rungs.txt"});
  const Outcome verbose = Logicc(f, {"-v", "walk", "walk_rungs.txt"});
  ::unsetenv("VornTransactionTimings");
  EXPECT_EQ(quiet.out.find("Rung # 0, Row # 0, Column # 1"), std::string::npos);
  EXPECT_NE(verbose.out.find("Rung # 0, Row # 0, Column # 1"), std::string::npos) << verbose.out;
}

}  // namespace
