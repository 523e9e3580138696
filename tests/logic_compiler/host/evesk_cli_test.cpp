// Newer-family compiler: the command-line road of the logicc host.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tolv/tolvhost.h"
#include "vesk/evesk_compiler.h"
#include "host/evesk_command.h"

namespace {

// Runs the command in-process against a private scratch folder for each test, keeping its two text
// outputs in `out_` and `err_`. Tests put their inputs down with `Write`, pass the returned paths
// to `Run`, then check the exit status, the messages and the files on disk. As the cases below pin
// it, 0 means compiled, 1 a block that failed to build, and 2 input or arguments that were
// refused.
class VeskCli : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vesk_cli_XXXXXX";
    // `mkdtemp` overwrites the six X's in place, so the template has to be a writable array and
    // not a pointer to a literal.
    dir_ = mkdtemp(tmpl);
    // Taken before the test body so that `TearDown` can compare against it; a count that differs
    // afterwards means a run left references held or released too many.
    baseline_ = tolv::LiveReferences();
  }
  void TearDown() override {
    // An EXPECT rather than an ASSERT, so the scratch folder is still removed when the count is
    // off.
    EXPECT_EQ(tolv::LiveReferences(), baseline_);
    std::filesystem::remove_all(dir_);
  }
  // Replaces a file of the same name, which the looping tests rely on. The stream is a temporary,
  // closed at the end of its statement, so the content is on disk before the path is returned.
  // Binary mode keeps the bytes exactly as given.
  std::string Write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ + "/" + name, std::ios::binary) << text;
    return dir_ + "/" + name;
  }
  // `args` starts with the subcommand, with no program name before it. The pointers in `argv`
  // borrow from `args`, which is held by value and so outlives the call. Both outputs are cleared
  // first, so a check after `Run` sees the last run's text alone.
  int Run(std::vector<std::string> args) {
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    out_.clear();
    err_.clear();
    return VeskCommand(static_cast<int>(argv.size()), argv.data(), out_, err_);
  }
  std::string dir_, out_, err_;
  int baseline_ = 0;
};

TEST_F(VeskCli, WritesTheBlockFilesOfADescription) {
  std::string desc =
      Write("pump.txt", "# a parameterized block\nname Pump\nsubtype 1\nparam IN OUT 2 16\n");
  // Without `-o` the `logic` tree is expected in the folder that holds the description.
  EXPECT_EQ(Run({"vesk-pdt", desc}), 0) << err_;
  const std::string base = dir_ + "/logic/LDPROG1/Pump/Pump";
  for (const char* ext : {".pdt", ".lnk", ".fix"})
    EXPECT_TRUE(std::filesystem::exists(base + ext)) << ext;
  EXPECT_NE(out_.find("Block size: "), std::string::npos) << out_;
  EXPECT_NE(out_.find("crc 0x"), std::string::npos) << out_;
}

TEST_F(VeskCli, PackagesAnExternalImage) {
  std::string desc = Write("c.txt", "name Cb\ntype 3\ninput A 2 16\n");
  std::string image = Write("c.bin", std::string(100, 'x'));
  // With `-o` the tree goes under the given folder, which the test does not create beforehand.
  EXPECT_EQ(Run({"vesk-ext", "-o", dir_ + "/out", desc, image}), 0) << err_;
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/out/logic/LDPROG1/Cb/Cb.ext"));
}

TEST_F(VeskCli, BadInputIsRefusedWithItsLine) {
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {"name A\nsubtype 7\n", "bad.txt:2: error 13403: expected: subtype <number>"},
      {"name A\nparam X\n", "bad.txt:2: error 13413: malformed param line"},
      {"frobnicate 1\n", "bad.txt:1: error 13401: unknown item 'frobnicate'"},
      {"subtype 1\n", "bad.txt:1: error 13402: no block name"},
      {"name A\ninput I 2 99999\n", "bad.txt:2: error 13413: malformed input line"},
      // Parameter types are 0 to 12: another would be written as a BOOL.
      {"name A\ninput F 200 1\n", "bad.txt:2: error 13413: malformed input line"},
      {"name A\noutput F 13 1\n", "bad.txt:2: error 13413: malformed output line"},
      {"name A\nparam F G 13 1\n", "bad.txt:2: error 13413: malformed param line"},
      {"name ../../escaped\n", "bad.txt:1: error 13405: a block name holds no path"},
      {"name a\\b\n", "bad.txt:1: error 13405: a block name holds no path"},
      {"name ..\n", "bad.txt:1: error 13405: a block name holds no path"},
  };
  for (const auto& c : cases) {
    std::string desc = Write("bad.txt", c.text);
    EXPECT_EQ(Run({"vesk-pdt", desc}), 2);
    EXPECT_NE(err_.find(c.message), std::string::npos) << err_;
  }
  // A matrix the reader refuses is named at its line and cell.
  const struct {
    // The column in each message is where the refused cell starts, counted from 1: in `* C:%I1
    // B:NOPE` the `B` is character 9.
    const char* ladder;
    const char* message;
  } matrices[] = {
      {"* C:%I1 B:NOPE Q:%M7\n| I:%R1 S/R O:%R3\n",
       "m.lad:1:9: error 13323: no instruction \"NOPE\" in the instruction set"},
      {"* C:%I1 Q:%Q1\n* C:%ZZ1 Q:%Q2\n", "m.lad:2:3: error 13341: unknown memory area in \"%ZZ1\""},
  };
  for (const auto& m : matrices) {
    // The description names the matrix without a folder, so it has to be found beside the
    // description.
    Write("m.lad", m.ladder);
    EXPECT_EQ(Run({"vesk-pdt", Write("m.txt", "name M\nmatrix m.lad\n")}), 2);
    EXPECT_NE(err_.find(m.message), std::string::npos) << err_;
  }
  // Refusals of the arguments themselves: no description, no image, and a description that does
  // not exist.
  EXPECT_EQ(Run({"vesk-pdt"}), 2);
  EXPECT_EQ(Run({"vesk-ext", Write("ok.txt", "name A\n")}), 2) << "the image is missing";
  EXPECT_EQ(Run({"vesk-pdt", dir_ + "/missing.txt"}), 2);
  // No run in this test passes `-o`, so this one check covers all the refusals above.
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/logic"));
}

TEST_F(VeskCli, EveryTruncationOfADescriptionIsReadOrRefused) {
  const std::string text =
      "name Pump\nsubtype 1\ncallword 0x10\nparam Start Running 1 1\ninput Speed 2 16 3 T\n"
      "output Flow 2 16\n";
  // The bound is inclusive, so both the empty text and the whole description are tried. A cut may
  // leave a valid shorter text, such as a shorter name, hence 0 or 2; status 1 would mean a cut
  // was accepted by the reader and then failed to build.
  for (std::size_t n = 0; n <= text.size(); ++n) {
    std::string desc = Write("cut.txt", text.substr(0, n));
    const int code = Run({"vesk-pdt", "-o", dir_ + "/cut", desc});
    EXPECT_TRUE(code == 0 || code == 2) << n << ": " << err_;
  }
}

TEST_F(VeskCli, ABlockThatFailsExitsWithOneAndNamesTheError) {
  // The 40-letter parameter name passes the description reader and fails later, which is why the
  // status is 1 and not 2.
  std::string desc = Write("long.txt", "name L\nparam " + std::string(40, 'n') + " O 2 16\n");
  EXPECT_EQ(Run({"vesk-pdt", desc}), 1);
  EXPECT_NE(err_.find("error 13901"), std::string::npos) << err_;
}

// The target's answer to the size query comes from the description: 0
// holds a block named Local_User_Logic (in any letter case) to 20000 bytes,
// 20000 passing and 20001 refused with nothing written; any other block,
// or the default answer 1, keeps the 0x20000-byte limit.
TEST_F(VeskCli, TheSizeClassHoldsLocalUserLogicTo20000Bytes) {
  // IL of loads of 4 bytes (41 04 05 00) and 3 bytes (41 03 05).
  const auto il = [](int fours, int threes) {
    std::string text;
    for (int i = 0; i < fours; ++i) text += "op 1 16 INT#5\n";
    for (int i = 0; i < threes; ++i) text += "op 1 2 BYTE#5\n";
    return text;
  };
  const auto pdt = [this](const std::string& name) {
    return dir_ + "/logic/LDPROG1/" + name + "/" + name + ".pdt";
  };
  const struct {
    const char* name;
    int sizeClass;
    std::uintmax_t size;
    bool written;
  } rows[] = {
      {"Local_User_Logic", 0, 20000, true}, {"Local_User_Logic", 0, 20001, false},
      {"local_user_logic", 0, 20001, false}, {"Local_User_Logic", 1, 20001, true},
      {"Other_User_Logic", 0, 20001, true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.name) + " " + std::to_string(r.sizeClass) + " " +
                 std::to_string(r.size));
    const std::string desc = Write("s.txt", std::string("name ") + r.name + "\ntype 9\nsizeclass " +
                                                std::to_string(r.sizeClass) + "\n");
    // Compiles with empty IL first, to measure what the block occupies before any load is added.
    // The rows can then ask for an exact file size without hard-coding that overhead.
    ASSERT_EQ(Run({"vesk-pdt", "-o", dir_, desc, Write("s.il", il(0, 0))}), 0) << err_;
    const std::uintmax_t base = std::filesystem::file_size(pdt(r.name));
    // Removes the measuring run's output; otherwise the check that a refused block wrote nothing
    // would find this file.
    std::filesystem::remove_all(dir_ + "/logic");
    // Fills the gap with 3-byte loads until the rest divides by 4, which takes at most three of
    // them. If the base were 101 bytes and the target 20000, the gap would be 19899: one 3-byte
    // load leaves 19896, or 4974 loads of 4 bytes.
    int threes = 0;
    while ((r.size - base - 3 * threes) % 4 != 0) ++threes;
    const int fours = static_cast<int>((r.size - base - 3 * threes) / 4);
    const int status = Run({"vesk-pdt", "-o", dir_, desc, Write("s.il", il(fours, threes))});
    if (r.written) {
      ASSERT_EQ(status, 0) << err_;
      EXPECT_EQ(std::filesystem::file_size(pdt(r.name)), r.size);
    } else {
      EXPECT_EQ(status, 1);
      // The message repeats the name as the description spells it, so the lower-case row expects a
      // lower-case file name although the limit ignores case.
      EXPECT_NE(err_.find(std::string("error 13003: The file ") + r.name +
                          ".pdt is larger than 20000 bytes."),
                std::string::npos)
          << err_;
      EXPECT_FALSE(std::filesystem::exists(pdt(r.name)));
    }
    std::filesystem::remove_all(dir_ + "/logic");
  }
}

// What the host supplies for a ladder block: the project's IEC transitions
// with their symbol ids and the multiple-coil-use checking level. A
// transition the description does not declare is refused at its cell.
TEST_F(VeskCli, ALadderBlockTakesItsTransitionsAndCoilCheckFromTheDescription) {
  // Written in lower case on purpose: the output and the errors below are expected to show it in
  // upper case.
  const std::string guid = "{0d8b1a52-0000-4000-8000-000000000001}";
  Write("t.lad", "* CT:%I1:" + guid + " Q:%Q1\n");
  std::string desc = Write("t.txt", "name T\nmatrix t.lad\ncoilcheck 1\ntransition " + guid +
                                        " 0x01020304\n");
  ASSERT_EQ(Run({"vesk-pdt", desc}), 0) << err_;
  EXPECT_NE(out_.find("transition {0D8B1A52-0000-4000-8000-000000000001}\n"), std::string::npos)
      << out_;
  EXPECT_NE(out_.find("coil %Q00001 at row 0 column 2\n"), std::string::npos) << out_;
  // The symbol id stands in the block's code after the segment byte 0x1F.
  std::ifstream pdt(dir_ + "/logic/LDPROG1/T/T.pdt", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(pdt)), std::istreambuf_iterator<char>());
  // The id 0x01020304 is stored low byte first, as 04 03 02 01. The explicit length of 8 is needed
  // because the pattern contains a zero byte, which would otherwise end the string early.
  EXPECT_NE(bytes.find(std::string("\x08\x1F\x04\x03\x02\x01\x00\x07", 8)), std::string::npos);

  // Every transition contact and coil whose transition the project does not
  // know: the ladder's mistake at its cell, never an internal error.
  const struct {
    const char* rung;
    const char* where;
  } unknown[] = {
      {"* CT:%I1:{G} Q:%Q1\n", "t.lad:1:3: "},
      {"* CTN:%I1:{G} Q:%Q1\n", "t.lad:1:3: "},
      {"* C:%I2 QT:%Q1:{G}\n", "t.lad:1:9: "},
      {"* C:%I2 QTN:%Q1:{G}\n", "t.lad:1:9: "},
  };
  for (const auto& u : unknown) {
    std::string rung = u.rung;
    // Puts the real identifier in place of the `{G}` marker; the description written next declares
    // no transition, so each rung must fail.
    rung.replace(rung.find("{G}"), 3, guid);
    Write("t.lad", rung);
    // The block is called U because the successful run above already left a folder for T, which
    // would defeat the check that nothing was written.
    desc = Write("u.txt", "name U\nmatrix t.lad\n");
    EXPECT_EQ(Run({"vesk-pdt", desc}), 1) << rung;
    EXPECT_NE(err_.find(std::string(u.where) +
                        "error 13040: Invalid reference: {0D8B1A52-0000-4000-8000-000000000001}."),
              std::string::npos)
        << err_;
    EXPECT_EQ(err_.find("13077"), std::string::npos) << err_;
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/logic/LDPROG1/U")) << rung;
  }

  // Each row breaks one rule: a last group of 11 digits instead of 12, missing braces, a negative
  // id, an id one past 32 bits, and a check level one past a byte.
  const struct {
    const char* line;
    const char* message;
  } bad[] = {
      {"transition {0D8B1A52-0000-4000-8000-00000000001} 1", "error 13409: expected: transition {GUID}"},
      {"transition 0D8B1A52-0000-4000-8000-000000000001 1", "error 13409: expected: transition {GUID}"},
      {"transition {0D8B1A52-0000-4000-8000-000000000001} -1", "error 13409: expected: transition {GUID}"},
      {"transition {0D8B1A52-0000-4000-8000-000000000001} 0x100000000",
       "error 13409: expected: transition {GUID}"},
      {"coilcheck 256", "error 13403: expected: coilcheck <number>"},
  };
  for (const auto& b : bad) {
    desc = Write("bad.txt", std::string("name B\n") + b.line + "\n");
    EXPECT_EQ(Run({"vesk-pdt", desc}), 2) << b.line;
    EXPECT_NE(err_.find(std::string("bad.txt:2: ") + b.message), std::string::npos) << err_;
  }
  desc = Write("twice.txt", "name B\ntransition " + guid + " 1\ntransition " + guid + " 2\n");
  EXPECT_EQ(Run({"vesk-pdt", desc}), 2);
  EXPECT_NE(err_.find("twice.txt:3: error 13411: transition {0D8B1A52-0000-4000-8000-000000000001} is declared twice"),
            std::string::npos)
      << err_;
}

}  // namespace

namespace {

// A matrix file with no matrix in it (empty, a folder, a FIFO) is named, with
// what is wrong with it, never only as a failed initialisation of the block.
TEST_F(VeskCli, AMatrixFileWithNoMatrixIsNamed) {
  Write("empty.lad", "");
  std::filesystem::create_directory(dir_ + "/dir.lad");
  // Opening a FIFO for reading normally waits for a writer, and there is none here, so a reader
  // that did not look at the file type first would hang the test.
  ASSERT_EQ(::mkfifo((dir_ + "/fifo.lad").c_str(), 0600), 0);
  const struct {
    const char* lad;
    // The empty file can be read but yields no rungs, so the block fails with 1; the folder and
    // the FIFO are refused as input with 2.
    int status;
    const char* message;
  } cases[] = {
      {"empty.lad", 1, "empty.lad: error 13433: no rungs can be built from this matrix text"},
      {"dir.lad", 2, "dir.lad: error: is a directory (no matrix text)"},
      {"fifo.lad", 2, "fifo.lad: error: is not a regular file (no matrix text)"},
  };
  for (const auto& c : cases) {
    std::string desc = Write("m.txt", std::string("name M\nmatrix ") + c.lad + "\n");
    EXPECT_EQ(Run({"vesk-pdt", "-o", dir_ + "/out", desc}), c.status) << c.lad;
    EXPECT_NE(err_.find(c.message), std::string::npos) << err_;
  }
}

}  // namespace
