// logicc_cli_test.cpp - the logicc host run as a user runs it: the
// command-line convention, outputs that are inputs or no regular files,
// concurrent compiles of one block, runs that fail half-way (a file-size
// limit stands for a full disk), bounded reading, a standard output that
// cannot be written, the project archive's messages, and the user's
// mistakes named where they are.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "host/logicc_run.h"
#include "sorn/instructionset.h"

namespace {

using namespace logicc_test;

std::string Source() { return PLC_SOURCE_DIR; }


TEST(LogiccCli, HelpVersionAndUsageMistakes) {
  Folder f;
  const Outcome help = Logicc(f, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  for (const char* command : {"compile", "format", "decompile", "compile-c", "rung", "zipsum",
                              "matrix", "walk", "vesk-pdt", "vesk-ext", "cpus"}) {
    EXPECT_TRUE(Has(help.out, std::string("  ") + command + " ")) << command;
    const Outcome sub = Logicc(f, {command, "--help"});
    EXPECT_EQ(sub.status, 0) << command;
    EXPECT_TRUE(Has(sub.out, std::string("usage: logicc ") + command)) << command;
    EXPECT_EQ(sub.err, "") << command;
  }
  // Every command that prints sizes and checksums only with -v says so.
  for (const char* command :
       {"compile", "compile-c", "rung", "vesk-pdt", "vesk-ext", "matrix", "zipsum", "draw"}) {
    EXPECT_TRUE(Has(Logicc(f, {command, "--help"}).out, "\n  -v, --verbose  print ")) << command;
    // The host's help lists -v with each of them.
    const std::size_t at = help.out.find(std::string("\n  ") + command + " ");
    ASSERT_NE(at, std::string::npos) << command;
    // (up to the command's description, which stands indented on its own line)
    EXPECT_TRUE(Has(help.out.substr(at, help.out.find("\n                 ", at) - at), "[-v]"))
        << command;
  }
  const Outcome version = Logicc(f, {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("logicc ") + PLC_VERSION_TEXT + "\n");

  // A run that asks for no instruction does not read the instruction
  // database: a broken one is not even reported. A compile reports it.
  std::filesystem::create_directory(f.path() + "/data");
  std::filesystem::copy_file(std::string(PLC_DATA_DIR) + "/compiler.ENU",
                             f.path() + "/data/compiler.ENU");
  Spit(f.path() + "/data/sorn_instructions.txt", "[nonsense]\n");
  logicc_test::DataDirOfRuns() = f.path() + "/data";
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--version"}, {"--help"}, {"compile", "--help"}}) {
    const Outcome r = Logicc(f, args);
    EXPECT_EQ(r.status, 0) << args.back();
    EXPECT_EQ(r.err, "") << args.back();
  }
  Spit(f.path() + "/x.blk", kConveyorText);
  const Outcome needs = Logicc(f, {"compile", "--cpu", "MOX-1L", "x.blk"});
  logicc_test::DataDirOfRuns().clear();
  EXPECT_NE(needs.status, 0);
  EXPECT_TRUE(Has(needs.err, "unknown section 'nonsense'")) << needs.err;

  struct Case {
    std::vector<std::string> args;
    const char* message;
  } mistakes[] = {
      {{"frob"}, "logicc: error: unknown command 'frob'"},
      {{"--frob"}, "logicc: error: unknown option '--frob'"},
      {{"compile", "--frob", "x.blk"}, "logicc: error: unknown option '--frob'"},
      {{"compile", "-q", "x.blk"}, "logicc: error: unknown option '-q'"},
      {{"compile", "x.blk"},
       "logicc: error: no --cpu given (logicc cpus lists the CPU definitions)"},
      {{"compile", "--cpu=NOSUCH", "x.blk"},
       "logicc: error: --cpu: unknown CPU definition 'NOSUCH'"},
      {{"compile", "--cpu"}, "logicc: error: option '--cpu' needs a value"},
      {{"compile", "--cpu", "MOX-1L", "--type=5", "x.blk"}, "--type takes 0, 2 or 3, not '5'"},
      {{"zipsum", "--read", "--list", "a.zip"}, "--read and --list exclude each other"},
      {{"rung", "--cpu", "MOX-1L", "x.blk", "0"}, "'0' is not a rung number"},
  };
  for (const auto& c : mistakes) {
    const Outcome r = Logicc(f, c.args);
    EXPECT_EQ(r.status, 2) << c.message;
    EXPECT_TRUE(Has(r.err, c.message)) << r.err;
    EXPECT_EQ(r.out, "");
  }
  // The CPU definitions listed, and found in any case.
  const Outcome cpus = Logicc(f, {"cpus"});
  EXPECT_EQ(cpus.status, 0);
  EXPECT_TRUE(Has(cpus.out, "MOX-1L ")) << cpus.out;
  EXPECT_TRUE(Has(cpus.out, "KVTC2-R1L ")) << cpus.out;
  // Definitions that exist only for the tests are marked.
  EXPECT_TRUE(Has(cpus.out, "\nMOX-1X       1        65536        moxlistx         tests only\n"))
      << cpus.out;
  EXPECT_TRUE(Has(cpus.out, "\nMOX-1L       1        65536        moxlist\n")) << cpus.out;
}

// An empty value names nothing: every option that takes a value refuses
// it, in each spelling (--NAME=, --NAME "", -C ""), before anything is read
// or written; never taken as the option not given (--cpu "" is no
// "no --cpu").
TEST(LogiccCli, EmptyOptionValuesAreRefusedEverywhere) {
  Folder f;
  Spit(f / "x.blk", kConveyorText);
  const struct {
    const char* command;
    const char* longName;
    char shortName;  // 0: none
  } options[] = {
      {"compile", "cpu", 0},     {"compile", "output", 'o'},   {"compile", "type", 0},
      {"format", "cpu", 0},      {"format", "output", 'o'},    {"mnemonics", "cpu", 0},
      {"mnemonics", "output", 'o'}, {"decompile", "cpu", 0},   {"decompile", "output", 'o'},
      {"draw", "cpu", 0},        {"draw", "output", 'o'},      {"compile-c", "cpu", 0},
      {"compile-c", "output", 'o'}, {"rung", "cpu", 0},        {"rung", "output", 'o'},
      {"vesk-pdt", "output", 'o'},  {"vesk-ext", "output", 'o'},
      {"compile", "diagnostics-format", 0},
  };
  const auto before = f.Names();
  for (const auto& o : options) {
    const std::string name = std::string("--") + o.longName;
    std::vector<std::pair<std::vector<std::string>, std::string>> spellings = {
        {{name + "="}, name}, {{name, ""}, name}};
    if (o.shortName) spellings.push_back({{std::string("-") + o.shortName, ""}, std::string("-") + o.shortName});
    for (const auto& [words, shown] : spellings) {
      std::vector<std::string> args{o.command};
      args.insert(args.end(), words.begin(), words.end());
      args.push_back("x.blk");
      SCOPED_TRACE(std::string(o.command) + " " + words[0]);
      const Outcome r = Logicc(f, args);
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.err.substr(0, r.err.find('\n')),
                "logicc: error: option '" + shown + "' needs a value (an empty one names nothing)");
      EXPECT_EQ(r.out, "");
    }
  }
  EXPECT_EQ(f.Names(), before);
  // An empty input name: said as such, on every command that reads files.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"compile", "--cpu", "MOX-1L", ""},
        {"draw", "--cpu", "MOX-1L", ""},
        {"decompile", "--cpu", "MOX-1L", ""},
        {"format", "--cpu", "MOX-1L", ""},
        {"walk", ""},
        {"vesk-pdt", ""}}) {
    SCOPED_TRACE(args[0]);
    const Outcome r = Logicc(f, args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "logicc: error: an empty file name names nothing\n");
  }
  EXPECT_EQ(f.Names(), before);
}

// The instruction database is read through its image when the image was
// made from the text beside it, else from the text: a data folder holding
// the text alone, or an edited text beside the image of the shipped one,
// gives what the text says; every way compiles the same bytes. An image
// written after its text is read without reading the text; a text changed
// after its image, even to the same size, is read as the text.
TEST(LogiccCli, DatabaseImageOrText) {
  Folder f;
  const std::string shipped = Slurp(std::string(PLC_DATA_DIR) + "/sorn_instructions.txt");
  const std::string marker = "name       plc_type  rack_code  max_pdt_size  db\n";
  ASSERT_TRUE(Has(shipped, marker));
  std::string edited = shipped;
  edited.insert(edited.find(marker) + marker.size(), "MOX-1E     1         0          99999         moxlist\n");
  std::string editedImage;
  ASSERT_EQ(sorn::MakeDatabaseImage(edited, "edited", &editedImage).Message(), "");
  const std::string row = "MOX-1L     1         0          65536         moxlist\n";
  ASSERT_TRUE(Has(shipped, row));
  std::string sameSize = shipped;
  sameSize.replace(sameSize.find(row), row.size(), "MOX-1L     1         0          65535         moxlist\n");
  const std::string shippedImage = Slurp(std::string(PLC_DATA_DIR) + "/sorn_instructions.bin");
  ASSERT_FALSE(shippedImage.empty());
  Spit(f / "x.blk", kConveyorText);
  const std::string shippedRow = "\nMOX-1L       1        65536        moxlist\n";
  const struct {
    const char* what;
    std::string text, image;
    bool edited;
    int imageAge;  // seconds the image is older than the text (0: as written)
    std::string listed;
  } cases[] = {
      {"the shipped text and image", shipped, shippedImage, false, 0, shippedRow},
      {"the shipped text and its later image", shipped, shippedImage, false, -3600, shippedRow},
      {"the text alone", shipped, "", false, 0, shippedRow},
      {"an edited text beside the shipped image", edited, shippedImage, true, 0, shippedRow},
      {"an edited text beside a later shipped image", edited, shippedImage, true, -3600, shippedRow},
      {"an edited text and its image", edited, editedImage, true, 0, shippedRow},
      {"a damaged image", shipped, shippedImage.substr(0, shippedImage.size() / 2), false, 0,
       shippedRow},
      {"a text changed to the same size after the image", sameSize, shippedImage, false, 3600,
       "\nMOX-1L       1        65535        moxlist\n"},
  };
  std::string first;
  for (const auto& c : cases) {
    std::filesystem::remove_all(f / "data");
    std::filesystem::create_directory(f / "data");
    std::filesystem::copy_file(std::string(PLC_DATA_DIR) + "/compiler.ENU", f / "data/compiler.ENU");
    Spit(f / "data/sorn_instructions.txt", c.text);
    if (!c.image.empty()) Spit(f / "data/sorn_instructions.bin", c.image);
    if (c.imageAge)
      std::filesystem::last_write_time(
          f / "data/sorn_instructions.bin",
          std::filesystem::last_write_time(f / "data/sorn_instructions.txt") -
              std::chrono::seconds(c.imageAge));
    logicc_test::DataDirOfRuns() = f / "data";
    const Outcome cpus = Logicc(f, {"cpus"});
    std::filesystem::remove(f / "CONVEYOR.pdt");
    const Outcome compile = Logicc(f, {"compile", "--cpu", c.edited ? "MOX-1E" : "MOX-1L", "x.blk"});
    logicc_test::DataDirOfRuns().clear();
    EXPECT_EQ(cpus.status, 0) << c.what << cpus.err;
    EXPECT_EQ(Has(cpus.out, "\nMOX-1E "), c.edited) << c.what;
    EXPECT_TRUE(Has(cpus.out, c.listed)) << c.what << "\n" << cpus.out;
    EXPECT_EQ(compile.status, 0) << c.what << compile.err;
    EXPECT_EQ(compile.err, "") << c.what;
    const std::string pdt = Slurp(f / "CONVEYOR.pdt");
    EXPECT_GT(pdt.size(), 40u) << c.what;
    if (first.empty()) first = pdt;
    EXPECT_TRUE(pdt == first) << c.what << ": other bytes";
  }
}

// "-" reads standard input; "-o -" writes standard output and never a file
// named "-"; "--" ends the options.
TEST(LogiccCli, StandardStreams) {
  Folder f;
  Spit(f / "c.blk", kConveyorText);
  const Outcome formatted = Logicc(f, {"format", "--cpu", "MOX-1L", "c.blk"});
  ASSERT_EQ(formatted.status, 0) << formatted.err;
  const Outcome piped = Logicc(f, {"format", "--cpu", "mox-1l", "-o", "-", "-"}, {kConveyorText});
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.out, formatted.out);
  ASSERT_EQ(Logicc(f, {"compile", "--cpu", "MOX-1L", "--", "c.blk"}).status, 0);
  const Outcome text = Logicc(f, {"decompile", "--cpu", "MOX-1L", "-o", "-", "CONVEYOR.pdt"});
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_TRUE(Has(text.out, "block CONVEYOR main ld"));
  EXPECT_FALSE(std::filesystem::exists(f / "-"));
  const Outcome compiled =
      Logicc(f, {"compile", "--cpu", "MOX-1L", "-o", "in", "-"}, {kConveyorText});
  EXPECT_EQ(compiled.status, 0) << compiled.err;
  EXPECT_EQ(Slurp(f / "in/CONVEYOR.pdt"), Slurp(f / "CONVEYOR.pdt"));
}

// An output that is one of the inputs (the same file under any name), or
// that exists and is no regular file, is refused before anything is
// written: the input and the node stay as they were.
TEST(LogiccCli, AnOutputIsNeverAnInputNorANode) {
  Folder f;
  Spit(f / "c.blk", kConveyorText);
  ASSERT_EQ(Logicc(f, {"compile", "--cpu", "MOX-1L", "c.blk"}).status, 0);
  const std::string pdt = Slurp(f / "CONVEYOR.pdt");
  Spit(f / "m.txt", Slurp(Source() + "/examples/logic_compiler/matrix_rungs.txt"));
  std::filesystem::create_directory(f / "lad");
  Spit(f / "lad/CONVEYOR.pdt", kConveyorText);  // a block text named as its own block file
  Spit(f / "IMG.pdt", Slurp(Source() + "/examples/logic_compiler/motor_ctl.exe"));
  std::filesystem::create_symlink("c.blk", f / "alias.blk");
  ASSERT_EQ(::mkfifo((f / "fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(f / "dir.txt");

  struct Case {
    std::vector<std::string> args;
    const char* input;  // the file that must stay as it was
  } cases[] = {
      {{"decompile", "--cpu", "MOX-1L", "-o", "CONVEYOR.pdt", "CONVEYOR.pdt"}, "CONVEYOR.pdt"},
      {{"matrix", "m.txt", "m.txt"}, "m.txt"},
      {{"format", "--cpu", "MOX-1L", "-o", "alias.blk", "c.blk"}, "c.blk"},
      {{"compile", "--cpu", "MOX-1L", "lad/CONVEYOR.pdt"}, "lad/CONVEYOR.pdt"},
      {{"compile-c", "--cpu", "MOX-1L", "IMG", "IMG.pdt"}, "IMG.pdt"},
      {{"decompile", "--cpu", "MOX-1L", "-o", "fifo", "CONVEYOR.pdt"}, "CONVEYOR.pdt"},
      {{"format", "--cpu", "MOX-1L", "-o", "dir.txt", "c.blk"}, "c.blk"},
      {{"matrix", "m.txt", "fifo"}, "m.txt"},
  };
  for (const auto& c : cases) {
    const std::string before = Slurp(f / c.input);
    const Outcome r = Logicc(f, c.args);
    EXPECT_EQ(r.status, 2) << c.args[0] << " " << c.args.back() << "\n" << r.err;
    EXPECT_TRUE(Has(r.err, "nothing written")) << r.err;
    EXPECT_EQ(Slurp(f / c.input), before) << c.input;
  }
  struct stat st;
  ASSERT_EQ(::stat((f / "fifo").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_TRUE(std::filesystem::is_directory(f / "dir.txt"));
  EXPECT_EQ(Slurp(f / "CONVEYOR.pdt"), pdt);
}

// Eight compiles of one block at once, a fixed number of rounds: every
// round ends with the whole block file and rung map, and no temporary.
TEST(LogiccCli, ConcurrentCompilesOfOneBlockNeverMixOrLoseAFile) {
  Folder f;
  Spit(f / "c.blk", kConveyorText);
  ASSERT_EQ(Logicc(f, {"compile", "--cpu", "MOX-1L", "-o", "ref", "c.blk"}).status, 0);
  const std::string pdt = Slurp(f / "ref/CONVEYOR.pdt"), nob = Slurp(f / "ref/CONVEYOR.nob");
  ASSERT_FALSE(nob.empty());
  constexpr int kRounds = 12, kRuns = 8;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<pid_t> pids;
    for (int i = 0; i < kRuns; ++i)
      pids.push_back(logicc_test::Start(f, {"compile", "--cpu", "MOX-1L", "c.blk"}, {},
                                        "c" + std::to_string(i)));
    for (int i = 0; i < kRuns; ++i)
      EXPECT_EQ(
          logicc_test::Finish(f, pids[static_cast<std::size_t>(i)], "c" + std::to_string(i)).status,
          0);
    ASSERT_EQ(Slurp(f / "CONVEYOR.pdt"), pdt) << "round " << round;
    ASSERT_EQ(Slurp(f / "CONVEYOR.nob"), nob) << "round " << round;
    ASSERT_EQ(f.Names(),
              (std::vector<std::string>{"CONVEYOR.nob", "CONVEYOR.pdt", "c.blk", "ref"}));
  }
}

// A matrix run that builds no block leaves the earlier block and log as
// they were; the insert log (debug integer VornLogFile) is an output of the
// run, so it is never one of its inputs and takes its place only with the
// block.
TEST(LogiccCli, AFailedMatrixRunKeepsTheEarlierBlockAndLog) {
  Folder f;
  const std::string text = Slurp(Source() + "/examples/logic_compiler/matrix_rungs.txt");
  Spit(f / "e.txt", "");
  Spit(f / "m.blk", "EARLIER");
  const Outcome empty = Logicc(f, {"matrix", "e.txt", "m.blk"});
  EXPECT_EQ(empty.status, 1) << empty.err;
  EXPECT_EQ(Slurp(f / "m.blk"), "EARLIER");

  ::setenv("VornLogFile", "1", 1);
  Spit(f / "LADDER.Txd", text);
  const Outcome own = Logicc(f, {"matrix", "LADDER.Txd", "out.blk"});
  EXPECT_EQ(own.status, 2);
  EXPECT_TRUE(Has(own.err, "./LADDER.Txd: is also an input of this run")) << own.err;
  EXPECT_EQ(Slurp(f / "LADDER.Txd"), text);

  Spit(f / "LADDER.Txd", "OLD LOG");
  const Outcome failed = Logicc(f, {"matrix", "e.txt", "m.blk"});
  EXPECT_EQ(failed.status, 1) << failed.err;
  EXPECT_EQ(Slurp(f / "LADDER.Txd"), "OLD LOG");
  EXPECT_EQ(Slurp(f / "m.blk"), "EARLIER");

  Spit(f / "in.txt", text);
  const Outcome built = Logicc(f, {"matrix", "in.txt", "m.blk"});
  ::unsetenv("VornLogFile");
  EXPECT_EQ(built.status, 0) << built.err;
  EXPECT_EQ(Slurp(f / "LADDER.Txd").rfind("\n\tVorn Matrix Version # = ", 0), 0u);
  EXPECT_EQ(Slurp(f / "m.blk").rfind("BLOCK LADDER\n", 0), 0u);
  EXPECT_EQ(f.Names(), (std::vector<std::string>{"LADDER.Txd", "e.txt", "in.txt", "m.blk"}));
}

// A run that cannot finish leaves what was there: a file-size limit (as a
// full disk) is reported with the file and the system's reason, and no
// partial file or temporary is left under any name.
TEST(LogiccCli, ARunThatCannotWriteLeavesTheOldFilesAndSaysWhy) {
  Folder f;
  Spit(f / "c.blk", kConveyorText);
  ASSERT_EQ(Logicc(f, {"compile", "--cpu", "MOX-1L", "c.blk"}).status, 0);
  const std::string pdt = Slurp(f / "CONVEYOR.pdt"), nob = Slurp(f / "CONVEYOR.nob");
  Spit(f / "c.blk", kConveyorText + "  ST %Q7\n");
  const Outcome full = Logicc(f, {"compile", "--cpu", "MOX-1L", "c.blk"}, {"", 100});
  EXPECT_EQ(full.status, 2);
  EXPECT_TRUE(Has(full.err, "logicc: error 8274: Unable to write the block file ./CONVEYOR.pdt: "
                            "File too large.\n"))
      << full.err;
  EXPECT_FALSE(Has(full.err, "internal error"));
  EXPECT_EQ(Slurp(f / "CONVEYOR.pdt"), pdt);
  // The refused compile keeps the earlier rung map with the earlier block
  // file: the pair still describes one block. A single-rung recompile of
  // the changed text is then refused (the block file it would give is not
  // what a whole compile writes) and changes nothing.
  EXPECT_EQ(f.Names(), (std::vector<std::string>{"CONVEYOR.nob", "CONVEYOR.pdt", "c.blk"}));
  EXPECT_EQ(Slurp(f / "CONVEYOR.nob"), nob);
  const Outcome rung = Logicc(f, {"rung", "--cpu", "MOX-1L", "c.blk", "1"});
  EXPECT_EQ(rung.status, 1);
  EXPECT_EQ(Slurp(f / "CONVEYOR.pdt"), pdt);
  EXPECT_EQ(Slurp(f / "CONVEYOR.nob"), nob);

  // The matrix harness's block: no partial output.
  Spit(f / "m.txt", Slurp(Source() + "/examples/logic_compiler/matrix_rungs.txt"));
  const Outcome matrix = Logicc(f, {"matrix", "m.txt", "out.blk"}, {"", 64});
  EXPECT_NE(matrix.status, 0);
  EXPECT_TRUE(Has(matrix.err, "out.blk: File too large")) << matrix.err;
  EXPECT_FALSE(std::filesystem::exists(f / "out.blk"));
  EXPECT_EQ(f.Names(),
            (std::vector<std::string>{"CONVEYOR.nob", "CONVEYOR.pdt", "c.blk", "m.txt"}));

  // An external C block that cannot be written: the block file is named
  // with the system's reason, never the image header.
  const Outcome c = Logicc(f,
                           {"compile-c", "--cpu", "MOX-1L", "-o", "ext", "MOTOR",
                            Source() + "/examples/logic_compiler/motor_ctl.exe"},
                           {"", 200});
  EXPECT_EQ(c.status, 2);
  EXPECT_TRUE(Has(c.err, "MOTOR.pdt: File too large")) << c.err;
  EXPECT_FALSE(Has(c.err, "image header"));
  // The folder the run made for it goes again.
  EXPECT_FALSE(std::filesystem::exists(f / "ext"));
}

// The debug listings (DecompTextFile, VornLogFile) are files a disk may
// refuse as well: each refusal is the numbered write failure, once, with the
// file and the system's reason; never an internal error, nothing left.
TEST(LogiccCli, AListingTheDiskRefusesIsANumberedWriteFailure) {
  Folder f;
  Spit(f / "c.blk", kConveyorText);
  ASSERT_EQ(Logicc(f, {"compile", "--cpu", "MOX-1L", "c.blk"}).status, 0);
  ASSERT_EQ(Logicc(f, {"compile-c", "--cpu", "MOX-1L", "-o", "ext", "MOTOR",
                       Source() + "/examples/logic_compiler/motor_ctl.exe"})
                .status,
            0);
  Spit(f / "m.txt", Slurp(Source() + "/examples/logic_compiler/matrix_rungs.txt"));
  const auto names = f.Names();
  const struct {
    const char* variable;
    std::vector<std::string> args;
    std::string file;  // the listing the run writes
  } cases[] = {
      {"DecompTextFile", {"decompile", "--cpu", "MOX-1L", "-o", "-", "CONVEYOR.pdt"}, "./CONVEYOR.Txt"},
      {"DecompTextFile", {"decompile", "--cpu", "MOX-1L", "-o", "-", "ext/MOTOR.pdt"}, "ext/MOTOR.cex"},
      {"VornLogFile", {"matrix", "m.txt", "m.blk"}, "./LADDER.Txd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    ::setenv(c.variable, "1", 1);
    const Outcome r = Logicc(f, c.args, {"", 0});
    ::unsetenv(c.variable);
    EXPECT_EQ(r.status, 2);
    const std::string failure =
        "error 13900: Unable to write the output file " + c.file + ": File too large.";
    const std::size_t at = r.err.find(failure);
    EXPECT_NE(at, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(failure, at + 1), std::string::npos) << r.err;
    EXPECT_FALSE(Has(r.err, "without a numbered error")) << r.err;
    EXPECT_FALSE(Has(r.err, "nternal")) << r.err;
    EXPECT_EQ(f.Names(), names);
    EXPECT_FALSE(std::filesystem::exists(f / "ext/MOTOR.cex"));
  }
}

// DecompTextFile=1 writes the listing NAME.Txt beside the block file of a
// ladder block, and beside an external C block (which has no listing) the
// copy NAME.cex of its image: outputs of the run as its text or image is,
// written only when the run does its job. Without -o the C block's run
// cannot (the text form holds no image: exit 2) and writes nothing; with
// -o FILE, FILE and NAME.cex both hold the image.
TEST(LogiccCli, TheDebugListingAndImageCopyAreOutputsOfASuccessfulRun) {
  Folder f;
  Spit(f / "c.blk", kConveyorText);
  ASSERT_EQ(Logicc(f, {"compile", "--cpu", "MOX-1L", "c.blk"}).status, 0);
  const std::string image = Slurp(Source() + "/examples/logic_compiler/motor_ctl.exe");
  Spit(f / "motor.exe", image);
  ASSERT_EQ(Logicc(f, {"compile-c", "--cpu", "MOX-1L", "-o", "ext", "MOTOR", "motor.exe"}).status,
            0);
  const auto names = f.Names();
  ::setenv("DecompTextFile", "1", 1);
  const Outcome bare = Logicc(f, {"decompile", "--cpu", "MOX-1L", "ext/MOTOR.pdt"});
  EXPECT_EQ(bare.status, 2);
  EXPECT_TRUE(Has(bare.err, "the text form holds no image; -o FILE writes the image")) << bare.err;
  EXPECT_EQ(f.Names(), names);
  const Outcome out = Logicc(f, {"decompile", "--cpu", "MOX-1L", "-o", "y.bin", "ext/MOTOR.pdt"});
  EXPECT_EQ(out.status, 0) << out.err;
  // The image as long as its header says (the file behind it is padded).
  const std::string written = Slurp(f / "y.bin");
  EXPECT_FALSE(written.empty());
  EXPECT_TRUE(image.compare(0, written.size(), written) == 0);
  EXPECT_TRUE(Slurp(f / "ext/MOTOR.cex") == written);
  EXPECT_FALSE(std::filesystem::exists(f / "ext/MOTOR.Txt"));
  const Outcome ladder =
      Logicc(f, {"decompile", "--cpu", "MOX-1L", "-o", "back.blk", "CONVEYOR.pdt"});
  ::unsetenv("DecompTextFile");
  EXPECT_EQ(ladder.status, 0) << ladder.err;
  EXPECT_TRUE(Has(Slurp(f / "CONVEYOR.Txt"), "Attempting to decompile CONVEYOR.pdt"))
      << Slurp(f / "CONVEYOR.Txt");
}

// Inputs with a limit are measured before they are read: a huge file and
// an endless standard input are refused at once.
TEST(LogiccCli, ReadingIsBoundedBeforeItStarts) {
  Folder f;
  { std::ofstream big(f / "big.txt"); }
  std::filesystem::resize_file(f / "big.txt", std::uintmax_t{1} << 30);  // sparse
  const Outcome walk = Logicc(f, {"walk", "big.txt"});
  EXPECT_EQ(walk.status, 2);
  EXPECT_TRUE(Has(walk.err, "logicc: error: big.txt: larger than 4194304 bytes")) << walk.err;
  const Outcome piped = Logicc(f, {"walk", "-"}, {std::string((4u << 20) + 1, '|')});
  EXPECT_EQ(piped.status, 2);
  EXPECT_TRUE(Has(piped.err, "<stdin>: larger than 4194304 bytes")) << piped.err;
  const Outcome compile = Logicc(f, {"compile", "--cpu", "MOX-1L", "big.txt"});
  EXPECT_EQ(compile.status, 2);
  EXPECT_TRUE(Has(compile.err, "big.txt: larger than")) << compile.err;
  const Outcome missing = Logicc(f, {"walk", "missing.txt"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_TRUE(Has(missing.err, "logicc: error: missing.txt: No such file or directory"));
}

// Standard output nobody reads: the product is lost, and the exit status
// and a message say so.
TEST(LogiccCli, AStandardOutputThatCannotBeWrittenFailsTheRun) {
  Folder f;
  Spit(f / "c.blk", kConveyorText);
  ASSERT_EQ(Logicc(f, {"compile", "--cpu", "MOX-1L", "c.blk"}).status, 0);
  Spit(f / "w.txt", Slurp(Source() + "/examples/logic_compiler/walk_rungs.txt"));
  Spit(f / "p.zip", Slurp(Source() + "/examples/logic_compiler/project.zip"));
  const std::vector<std::vector<std::string>> runs = {
      {"decompile", "--cpu", "MOX-1L", "CONVEYOR.pdt"},
      {"format", "--cpu", "MOX-1L", "c.blk"},
      {"walk", "w.txt"},
      {"zipsum", "--list", "p.zip"},
      {"cpus"},
  };
  for (const auto& args : runs) {
    RunOptions closed;
    closed.closedStdout = true;
    const Outcome r = Logicc(f, args, closed);
    EXPECT_EQ(r.status, 2) << args[0];
    EXPECT_TRUE(Has(r.err, "logicc: error: standard output: Broken pipe")) << args[0] << r.err;
  }
}

// zipsum names what it found; a refused or failed stamp leaves the
// archive as it was.
TEST(LogiccCli, ZipsumNamesEachProblem) {
  Folder f;
  const std::string good = Slurp(Source() + "/examples/logic_compiler/project.zip");
  Spit(f / "p.zip", good);
  Spit(f / "cut.zip", good.substr(0, 600));
  const Outcome missing = Logicc(f, {"zipsum", "none.zip"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_TRUE(Has(missing.err, "logicc: error: none.zip: No such file or directory"));
  const Outcome unstamped = Logicc(f, {"zipsum", "--read", "p.zip"});
  EXPECT_EQ(unstamped.status, 1);
  EXPECT_TRUE(Has(unstamped.err, "p.zip: not stamped")) << unstamped.err;
  const Outcome cut = Logicc(f, {"zipsum", "cut.zip"});
  EXPECT_EQ(cut.status, 1);
  EXPECT_TRUE(Has(cut.err, "cut.zip: cut off")) << cut.err;
  // A full disk: the archive's name and the reason, and the old archive.
  const Outcome full = Logicc(f, {"zipsum", "p.zip"}, {"", 512});
  EXPECT_EQ(full.status, 2);
  EXPECT_TRUE(Has(full.err, "p.zip: File too large")) << full.err;
  EXPECT_FALSE(Has(full.err, "not an archive"));
  EXPECT_EQ(Slurp(f / "p.zip"), good);
  const Outcome stamped = Logicc(f, {"zipsum", "p.zip"});
  ASSERT_EQ(stamped.status, 0) << stamped.err;
  const Outcome again = Logicc(f, {"zipsum", "p.zip"});
  EXPECT_EQ(again.status, 1);
  EXPECT_TRUE(Has(again.err, "p.zip: already stamped")) << again.err;
  EXPECT_EQ(f.Names(), (std::vector<std::string>{"cut.zip", "p.zip"}));
}

// A user's mistake is named with the file, the line and the column, and
// the reason; never as an internal error.
TEST(LogiccCli, EveryMistakeIsNamedWhereItIs) {
  Folder f;
  struct Case {
    const char* text;
    std::vector<std::string> extra;  // more arguments
    int status;
    const char* message;
  } cases[] = {
      {"block B main ld\nrung\n  LD %R1\n  ST %Q1\n",
       {},
       1,
       "b.blk:3:6: error 8293: The reference %R1 is a register: this instruction takes a bit"},
      {"block B main ld\nrung\n  LD %I1\n  hint 0 6\n  ST %Q1\n",
       {},
       1,
       "b.blk:4:3: error: the compiler refused this hint"},
      {"block B main ld\nrung\n  LD %M2001\n  ST %I600\n",
       {"--cpu", "KVTC2-R1L"},
       1,
       "b.blk:3:6: error 8292: The reference %M2001 lies past the end of its memory area (%M holds "
       "1024 bits)."},
      {"block B main ld\nrung\n  LD %I1 # a comment\n  ST %QQ1\n",
       {},
       1,
       "b.blk:4:6: error 8322: An operand of the block text cannot be read or compiled: operand 1 "
       "'%QQ1': unknown memory area '%QQ'."},
      {"block B main ld\nrung\n  LD %I1\n  XOR %I2\n",
       {"--type", "3"},
       1,
       "b.blk:4:3: error 8286: Program check should have caught the use of an invalid instruction "
       "in the LD block being converted."},
  };
  for (const auto& c : cases) {
    Spit(f / "b.blk", c.text);
    std::vector<std::string> args = {"compile"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    if (c.extra.empty() || c.extra[0] != "--cpu") {
      args.push_back("--cpu");
      args.push_back("MOX-1L");
    }
    args.push_back("b.blk");
    const Outcome r = Logicc(f, args);
    EXPECT_EQ(r.status, c.status) << c.text << r.err;
    EXPECT_TRUE(Has(r.err, c.message)) << r.err;
    EXPECT_FALSE(Has(r.err, "internal error")) << r.err;
    EXPECT_FALSE(std::filesystem::exists(f / "B.pdt"));
  }
  // Recompiling a rung the block does not have.
  Spit(f / "b.blk", "block B main ld\nrung\n  LD %I1\n  ST %Q1\nrung\n  LD %I2\n  ST %Q2\n");
  ASSERT_EQ(Logicc(f, {"compile", "--cpu", "MOX-1L", "b.blk"}).status, 0);
  const Outcome rung = Logicc(f, {"rung", "--cpu", "MOX-1L", "b.blk", "7"});
  EXPECT_EQ(rung.status, 1);
  EXPECT_TRUE(Has(rung.err, "b.blk: error 8299: Rung 7 lies past the rung map's reach: the block "
                            "has 2 rungs.")) << rung.err;
  // A rung map that is not the block file's own (another version's, its
  // first rung longer) and one that cannot be read: numbered, with the
  // reason, and the block file as it was.
  const std::string pdt = Slurp(f / "B.pdt"), nob = Slurp(f / "B.nob");
  Spit(f / "v2.blk", "block B main ld\nrung\n  LD %I1\n  AND %I3\n  ST %Q1\nrung\n  LD %I2\n  ST %Q2\n");
  ASSERT_EQ(Logicc(f, {"compile", "--cpu", "MOX-1L", "-o", "v2", "v2.blk"}).status, 0);
  std::filesystem::copy_file(f / "v2/B.nob", f / "B.nob",
                             std::filesystem::copy_options::overwrite_existing);
  const Outcome foreign = Logicc(f, {"rung", "--cpu", "MOX-1L", "b.blk", "2"});
  EXPECT_EQ(foreign.status, 1);
  EXPECT_TRUE(Has(foreign.err, "b.blk: error 8299: Rung 2 lies past the rung map's reach: the rung "
                               "map ./B.nob does not belong to ./B.pdt")) << foreign.err;
  std::filesystem::remove(f / "B.nob");
  std::filesystem::create_directory(f / "B.nob");
  const Outcome unread = Logicc(f, {"rung", "--cpu", "MOX-1L", "b.blk", "2"});
  EXPECT_EQ(unread.status, 2);
  EXPECT_TRUE(Has(unread.err, "b.blk: error 8299: Rung 2 lies past the rung map's reach: its rung "
                              "map ./B.nob cannot be read (Is a directory)")) << unread.err;
  EXPECT_FALSE(Has(unread.err + foreign.err, "internal error"));
  EXPECT_EQ(Slurp(f / "B.pdt"), pdt);
  std::filesystem::remove(f / "B.nob");
  Spit(f / "B.nob", nob);
  // The newer family's description: its line, in the same form.
  Spit(f / "bad.txt", "name X\nfrob\n");
  const Outcome vesk = Logicc(f, {"vesk-pdt", "bad.txt"});
  EXPECT_EQ(vesk.status, 1);  // a mistake in the input
  EXPECT_TRUE(Has(vesk.err, "bad.txt:2: error 13401: unknown item 'frob'")) << vesk.err;
  // --verbose shows the library's own report of a failure.
  Spit(f / "h.blk", "block H main ld\nrung\n  LD %I1\n  hint 0 6\n");
  const Outcome verbose = Logicc(f, {"--verbose", "compile", "--cpu", "MOX-1L", "h.blk"});
  EXPECT_TRUE(Has(verbose.err, "h.blk: debug: Internal compiler error at line")) << verbose.err;
}

// A ladder block with an IL return: the end label its jump takes lies
// with the end instruction, after the last rung, and the rung map is the
// block file's own. Each rung without the return recompiles to the same
// bytes; the rung of the return, whose jump only a whole compile writes,
// is refused with its number and leaves the file as it was.
TEST(LogiccCli, ARungOfABlockWithAReturnRecompiles) {
  Folder f;
  Spit(f / "r.blk", "block R main ld\nrung\n  LD %I1\n  ST %Q1\nrung\n  LD %I2\n  ILRET\n"
                    "rung\n  LD %I3\n  ST %Q3\n");
  for (const char* cpu : {"MOX-1L", "KVTC2-R1L"}) {
    SCOPED_TRACE(cpu);
    ASSERT_EQ(Logicc(f, {"compile", "--cpu", cpu, "r.blk"}).status, 0);
    const std::string pdt = Slurp(f / "R.pdt");
    for (const char* rung : {"1", "3"}) {
      const Outcome r = Logicc(f, {"rung", "--cpu", cpu, "r.blk", rung});
      EXPECT_EQ(r.status, 0) << rung << r.err;
      EXPECT_EQ(Slurp(f / "R.pdt"), pdt) << rung;
    }
    const Outcome ret = Logicc(f, {"rung", "--cpu", cpu, "r.blk", "2"});
    EXPECT_EQ(ret.status, 1) << ret.err;
    EXPECT_TRUE(Has(ret.err, "error 8302: Rung 2 cannot be recompiled alone")) << ret.err;
    EXPECT_EQ(Slurp(f / "R.pdt"), pdt);
  }
}

// Mnemonics, keywords and CPU names in any case; a comment after code.
TEST(LogiccCli, AnyCaseAndTrailingComments) {
  Folder f;
  Spit(f / "a.blk", kConveyorText);
  Spit(f / "b.blk",
       "BLOCK CONVEYOR Main LD  # the conveyor\n"
       "Rung\n"
       "  ld %i1     # start\n"
       "  and %I2\n"
       "  andn %m9\n"
       "  st %q1\n"
       "RUNG\n"
       "  LD %Q1\n"
       "  add %r1 %r2 -> %r3   # 16#FF stays a comment\n");
  ASSERT_EQ(Logicc(f, {"compile", "--cpu", "MOX-1L", "-o", "a", "a.blk"}).status, 0);
  const Outcome b = Logicc(f, {"compile", "--cpu", "mox-1l", "-o", "b", "b.blk"});
  ASSERT_EQ(b.status, 0) << b.err;
  EXPECT_EQ(Slurp(f / "a/CONVEYOR.pdt"), Slurp(f / "b/CONVEYOR.pdt"));
}

// Output folders: -o makes a missing folder; vesk-pdt takes a one-word
// relative folder; two inputs that declare one block are refused before
// anything is written.
TEST(LogiccCli, OutputFoldersAndOneBlockDeclaredTwice) {
  Folder f;
  Spit(f / "a.blk", kConveyorText);
  Spit(f / "b.blk", kConveyorText);
  const Outcome twice =
      Logicc(f, {"compile", "--cpu", "MOX-1L", "-o", "new/dir", "a.blk", "b.blk"});
  EXPECT_EQ(twice.status, 2);
  EXPECT_TRUE(Has(twice.err, "b.blk: block CONVEYOR is also declared by a.blk")) << twice.err;
  EXPECT_FALSE(std::filesystem::exists(f / "new"));
  const Outcome made = Logicc(f, {"compile", "--cpu", "MOX-1L", "-o", "new/dir", "a.blk"});
  EXPECT_EQ(made.status, 0) << made.err;
  EXPECT_TRUE(std::filesystem::exists(f / "new/dir/CONVEYOR.pdt"));

  const std::string vesk = Source() + "/examples/logic_compiler/vesk/";
  for (const auto& e : std::filesystem::directory_iterator(vesk))
    std::filesystem::copy(e.path(), f / e.path().filename().string());
  const Outcome pdt = Logicc(f, {"vesk-pdt", "-o", "out", "mixer.txt", "mixer.il"});
  EXPECT_EQ(pdt.status, 0) << pdt.err;
  ASSERT_TRUE(std::filesystem::exists(f / "out/logic/LDPROG1/Mixer/Mixer.pdt")) << pdt.out;
  // The block's IL given under the name of the block file it makes.
  std::filesystem::copy(f / "mixer.il", f / "out/logic/LDPROG1/Mixer/Mixer.lnk",
                        std::filesystem::copy_options::overwrite_existing);
  const std::string il = Slurp(f / "out/logic/LDPROG1/Mixer/Mixer.lnk");
  const Outcome own =
      Logicc(f, {"vesk-pdt", "-o", "out", "mixer.txt", "out/logic/LDPROG1/Mixer/Mixer.lnk"});
  EXPECT_EQ(own.status, 2);
  EXPECT_TRUE(Has(own.err, "is also an input of this run")) << own.err;
  EXPECT_EQ(Slurp(f / "out/logic/LDPROG1/Mixer/Mixer.lnk"), il);
}

// An -o ending in .pdt (any case) names the block file of the one block
// text given, its rung map beside it under the same name; the bytes are
// those a compile into a folder writes. Several block texts for one file
// are refused before anything is made, and a compile without a rung map
// removes the one beside the named file.
TEST(LogiccCli, AnOutputEndingInPdtNamesTheBlockFile) {
  Folder f;
  Spit(f / "a.blk", kConveyorText);
  Spit(f / "b.blk", "block OTHER main ld\nrung\n  LD %I1\n  ST %Q1\n");
  ASSERT_EQ(Logicc(f, {"compile", "--cpu", "MOX-1L", "a.blk"}).status, 0);
  const std::string pdt = Slurp(f / "CONVEYOR.pdt"), nob = Slurp(f / "CONVEYOR.nob");
  ASSERT_FALSE(nob.empty());
  for (const std::string name : {"t/conv.pdt", "t/u/Conv.PDT"}) {
    const std::string map = name.substr(0, name.size() - 3) + "nob";
    const Outcome r = Logicc(f, {"compile", "--cpu", "MOX-1L", "-o", name, "a.blk"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Slurp(f / name), pdt) << name;
    EXPECT_EQ(Slurp(f / map), nob) << name;
    EXPECT_TRUE(std::filesystem::is_regular_file(f / name)) << name;
  }
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(f / "t"))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"conv.nob", "conv.pdt", "u"}));

  const Outcome several =
      Logicc(f, {"compile", "--cpu", "MOX-1L", "-o", "v/one.pdt", "a.blk", "b.blk"});
  EXPECT_EQ(several.status, 2);
  EXPECT_TRUE(Has(several.err, "-o v/one.pdt names one block file, and 2 block texts are given"))
      << several.err;
  EXPECT_FALSE(std::filesystem::exists(f / "v"));

  std::filesystem::create_directory(f / "dir.pdt");
  const Outcome folder = Logicc(f, {"compile", "--cpu", "MOX-1L", "-o", "dir.pdt", "a.blk"});
  EXPECT_EQ(folder.status, 2);
  EXPECT_TRUE(Has(folder.err, "dir.pdt: ")) << folder.err;
  EXPECT_TRUE(std::filesystem::is_empty(f / "dir.pdt"));

  const Outcome il =
      Logicc(f, {"compile", "--cpu", "MOX-1L", "--type", "3", "-o", "t/conv.pdt", "a.blk"});
  ASSERT_EQ(il.status, 0) << il.err;
  EXPECT_NE(Slurp(f / "t/conv.pdt"), pdt);
  EXPECT_FALSE(std::filesystem::exists(f / "t/conv.nob"));
}

// A failed block among several: no block file of the run is renamed into
// place, and the earlier ones stay as they were.
TEST(LogiccCli, AFailedBlockLeavesEveryOutputOfTheRunAsItWas) {
  Folder f;
  Spit(f / "a.blk", kConveyorText);
  Spit(f / "b.blk", "block OTHER main ld\nrung\n  LD %I1\n  ST %Q1\n");
  ASSERT_EQ(Logicc(f, {"compile", "--cpu", "MOX-1L", "a.blk", "b.blk"}).status, 0);
  const std::string a = Slurp(f / "CONVEYOR.pdt"), b = Slurp(f / "OTHER.pdt");
  Spit(f / "a.blk", kConveyorText + "  ST %Q9\n");
  Spit(f / "b.blk", "block OTHER main ld\nrung\n  LD %R1\n  ST %Q1\n");
  const Outcome r = Logicc(f, {"compile", "--cpu", "MOX-1L", "a.blk", "b.blk"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(Slurp(f / "CONVEYOR.pdt"), a);
  EXPECT_EQ(Slurp(f / "OTHER.pdt"), b);
  EXPECT_TRUE(std::filesystem::exists(f / "CONVEYOR.nob"));
}

// vesk-pdt takes several blocks (each description followed by its IL when
// it has one): the files of each are those of its own run, and a refused
// block leaves every file of the run as it was.
TEST(LogiccCli, VeskPdtWritesSeveralBlocksTogetherOrNone) {
  Folder f;
  const std::string vesk = Source() + "/examples/logic_compiler/vesk/";
  for (const auto& e : std::filesystem::directory_iterator(vesk))
    std::filesystem::copy(e.path(), f / e.path().filename().string());
  const std::vector<std::string> files = {"logic/LDPROG1/Conveyor/Conveyor",
                                          "logic/LDPROG1/Tank/Tank", "logic/LDPROG1/Mixer/Mixer"};
  for (const auto& [txt, il] : {std::pair<std::string, std::string>{"conveyor.txt", ""},
                                {"tank.txt", "tank.il"},
                                {"mixer.txt", "mixer.il"}}) {
    std::vector<std::string> args{"vesk-pdt", "-o", "alone", txt};
    if (!il.empty()) args.push_back(il);
    ASSERT_EQ(Logicc(f, args).status, 0) << txt;
  }
  const Outcome all = Logicc(f, {"vesk-pdt", "-v", "-o", "all", "conveyor.txt", "tank.txt",
                                 "tank.il", "mixer.txt", "mixer.il"});
  ASSERT_EQ(all.status, 0) << all.err;
  EXPECT_EQ(all.err, "");
  EXPECT_TRUE(Has(all.out, "tank.txt: crc 0x")) << all.out;
  for (const std::string& file : files)
    for (const char* suffix : {".pdt", ".lnk", ".fix"})
      EXPECT_EQ(Slurp(f / ("all/" + file + suffix)), Slurp(f / ("alone/" + file + suffix)))
          << file << suffix;

  // A changed conveyor beside a refused mixer: nothing of the run is placed.
  Spit(f / "conveyor.lad", Slurp(f / "conveyor.lad") + "* C:%I20 Q:%Q20\n");
  Spit(f / "bad.il", "op 1 16 Nowhere\n");
  const Outcome refused =
      Logicc(f, {"vesk-pdt", "-o", "all", "conveyor.txt", "tank.txt", "mixer.txt", "bad.il"});
  EXPECT_EQ(refused.status, 1);  // a mistake in the IL text
  EXPECT_TRUE(Has(refused.err, "bad.il:1:9: error 13040")) << refused.err;
  EXPECT_TRUE(Has(refused.err, "no block file of this run was written")) << refused.err;
  for (const std::string& file : files)
    EXPECT_EQ(Slurp(f / ("all/" + file + ".pdt")), Slurp(f / ("alone/" + file + ".pdt"))) << file;

  // An IL text without its description, and one block described twice.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"vesk-pdt", "-o", "x", "tank.il", "tank.txt"},
        std::vector<std::string>{"vesk-pdt", "-o", "x", "tank.txt", "tank.il", "mixer.il"}}) {
    const Outcome r = Logicc(f, args);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(Has(r.err, "an IL text (.il) follows the description of its block")) << r.err;
  }
  const Outcome twice =
      Logicc(f, {"vesk-pdt", "-o", "x", "tank.txt", "tank.il", "conveyor.txt", "tank.txt"});
  EXPECT_EQ(twice.status, 2);
  EXPECT_TRUE(Has(twice.err, "tank.txt: block Tank is also described by tank.txt")) << twice.err;
  EXPECT_FALSE(std::filesystem::exists(f / "x"));
}

}  // namespace
