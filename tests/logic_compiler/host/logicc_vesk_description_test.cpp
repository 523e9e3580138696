// logicc vesk-pdt as a user runs it: block descriptions read once (from a
// FIFO or a pipe), symbolic operands of ladder cells with their fix-ups,
// declared kinds and arrays, boxes without code, constants that do not fit,
// block types, warnings as warnings and messages with their inserts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "host/logicc_run.h"

namespace {

using namespace logicc_test;

using Bytes = std::vector<unsigned char>;


// The code of a block file: after its header, whose length stands at
// offset 2.
Bytes Code(const std::string& pdt) {
  const std::string file = Slurp(pdt);
  if (file.size() < 4) return {};
  const std::size_t header = static_cast<unsigned char>(file[2]) |
                             (static_cast<unsigned char>(file[3]) << 8);
  if (header > file.size()) return {};
  return Bytes(file.begin() + static_cast<long>(header), file.end());
}

Bytes Raw(const std::string& path) {
  const std::string file = Slurp(path);
  return Bytes(file.begin(), file.end());
}

// A ladder block X with the given rungs and declarations.
Outcome Ladder(const Folder& f, const std::string& rungs, const std::string& more = "") {
  Spit(f / "x.lad", rungs);
  Spit(f / "x.txt",
       "name X\nmatrix x.lad\nvar Flags WORD symbolic\nvar Done BOOL symbolic\n"
       "var Big DINT symbolic\nvar A INT %R100 [10]\n" +
           more);
  return Logicc(f, {"vesk-pdt", "-o", "out", "x.txt"});
}

const char kPdt[] = "out/logic/LDPROG1/X/X.pdt";
const char kFix[] = "out/logic/LDPROG1/X/X.fix";

// A description from a FIFO is read once: the run neither hangs nor reads
// it empty; so is one from standard input through a pipe.
TEST(LogiccVeskDescription, IsReadOnceFromAFifoOrAPipe) {
  Folder f;
  const std::string fifo = f / "pump.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const pid_t pid =
      logicc_test::Start(f, {"vesk-pdt", "-o", "out", "pump.fifo"}, {}, "fifo");
  ASSERT_GT(pid, 0);
  {
    const int fd = ::open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    const std::string text = "name Pump\nsubtype 1\nparam IN OUT 2 16\n";
    ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(fd);
  }
  // A second open of the FIFO would wait for a writer for ever.
  int status = 0;
  bool ended = false;
  for (int i = 0; i < 200 && !ended; ++i) {
    ended = ::waitpid(pid, &status, WNOHANG) == pid;
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!ended) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  ASSERT_TRUE(ended) << "the description was read twice";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << Slurp(f / ".capture/fifo.err");
  EXPECT_TRUE(std::filesystem::exists(f / "out/logic/LDPROG1/Pump/Pump.pdt"));

  // Standard input through a pipe (the capture file stands behind a pipe
  // here: logicc reads it through a shell pipeline).
  Spit(f / "q.txt", "name Q\n");
  const std::string command = "cat q.txt | " + std::string(PLC_LOGICC) +
                              " vesk-pdt -o piped /dev/stdin 2>piped.err";
  const std::string run = "cd '" + f.path() + "' && " + command;
  EXPECT_EQ(std::system(run.c_str()), 0) << Slurp(f / "piped.err");
  EXPECT_TRUE(std::filesystem::exists(f / "piped/logic/LDPROG1/Q/Q.pdt"));
}

// A contact on a bit of a symbolic WORD is encoded with its operand: the
// selector of the symbolic word area (33), the offset the host answers and
// the mask of bit 3; its offset field is entered in the fix-up file. An
// undeclared name is refused at its cell.
TEST(LogiccVeskDescription, SymbolicBitOperandsAreEncodedWithTheirFixup) {
  Folder f;
  const Outcome ok = Ladder(f, "* C:Flags.3 Q:%Q1\n");
  ASSERT_EQ(ok.status, 0) << ok.err;
  EXPECT_EQ(Code(f / kPdt), (Bytes{0x37, 0x01, 0x1C, 0x21, 0, 0, 0, 0, 0x08, 0x0D, 0x12, 0, 0,
                                   0, 0, 0x01, 0x39}));
  // One fix-up: symbol 1 (Flags), the offset field at byte 4 of the code,
  // the mask follows (flag 1), bit 3.
  const Bytes fix = Raw(f / kFix);
  ASSERT_EQ(fix.size(), 32u);
  EXPECT_EQ(Bytes(fix.begin() + 8, fix.end()),
            (Bytes{1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0}));

  const Outcome unknown = Ladder(f, "* C:Nowhere.2 Q:%Q1\n");
  EXPECT_EQ(unknown.status, 1);
  EXPECT_TRUE(Has(unknown.err, "x.lad:1:3: error 13040: Invalid reference: Nowhere. in block X, rung 1 "
                               "[X\\0\\1\\0]"))
      << unknown.err;
  EXPECT_FALSE(Has(unknown.err, "13077")) << unknown.err;
}

// Declared kinds: a BOOL symbolic contact is a bit of the symbolic bit
// area (selector 31, mask 1); a DINT symbolic input of a box has the room
// of a DINT; a whole array's SIZEOF counts its elements.
TEST(LogiccVeskDescription, VariablesHaveTheirDeclaredKinds) {
  Folder f;
  Outcome r = Ladder(f, "* C:Done Q:%Q1\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Code(f / kPdt), (Bytes{0x37, 0x01, 0x1C, 0x1F, 0, 0, 0, 0, 0x01, 0x0D, 0x12, 0, 0, 0,
                                   0, 0x01, 0x39}));
  // ADD takes INT: a DINT there is another type, not a room too small.
  r = Ladder(f, "* C:%I1 B:ADD - Q:%Q1\n| I:Big S/R O:%R5\n| I:%R2 S\n");
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_TRUE(Has(r.err, "x.lad:2:3: error 13032: Formal parm type mismatch: 'Big' is a DINT, "
                         "input of ADD takes an INT."))
      << r.err;
  EXPECT_FALSE(Has(r.err, "13068")) << r.err;

  // A whole array's SIZEOF counts all its elements: ten INTs, 160 bits
  // (the constant 05 A0 00 00 00 and its size 04 01 00).
  std::filesystem::remove_all(f / "out");
  r = Ladder(f, "* C:%I1 B:SIZEOF\n| I:A S/R O:%R5\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const Bytes code = Code(f / kPdt);
  const Bytes size{0x05, 0xA0, 0x00, 0x00, 0x00, 0x04, 0x01, 0x00};
  EXPECT_NE(std::search(code.begin(), code.end(), size.begin(), size.end()), code.end());
}

// Boxes whose definition has no binary code are refused at their cell,
// never written with code 0xFFFF.
TEST(LogiccVeskDescription, BoxesWithoutCodeAreRefused) {
  Folder f;
  for (const char* box : {"ADDL", "ADDR", "ADDD", "ADDB", "MOVN", "MOVBITS"}) {
    const Outcome r =
        Ladder(f, std::string("* C:%I1 B:") + box + " - Q:%Q1\n| I:%R1 S/R O:%R5\n| I:%R2 S\n");
    EXPECT_EQ(r.status, 1) << box;
    EXPECT_TRUE(Has(r.err, std::string("error 13036: The instruction ") + box +
                               " is not supported. in block X, rung 1 [X\\0\\2\\0]"))
        << box << ": " << r.err;
  }
  for (const char* box : {"TONI", "TONL"}) {
    const Outcome r =
        Ladder(f, std::string("* C:%I1 B:") + box + ":%R10 - Q:%Q1\n| I:%R1 S/R O:%R5\n");
    EXPECT_EQ(r.status, 1) << box;
    EXPECT_TRUE(Has(r.err, std::string("error 13036: The instruction ") + box + " is not supported."))
        << box << ": " << r.err;
  }
  EXPECT_FALSE(std::filesystem::exists(f / kPdt));
}

// A constant is never cut to fit: one too large for its own size is
// refused at its cell, one too large for its place names its own value.
TEST(LogiccVeskDescription, ConstantsThatDoNotFitAreRefused) {
  Folder f;
  Outcome r = Ladder(f, "* C:%I1 B:FOR\n| I:#256,1 S\n| I:#10 S\n| I:#1 S\n* ENDFOR\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(Has(r.err, "x.lad:2:3: error 13355: the constant 256 does not fit in 1 byte in \"#256,1\""))
      << r.err;
  r = Ladder(f, "* C:%I1 B:FOR\n| I:#-32769,4 S\n| I:#10 S\n| I:#1 S\n* ENDFOR\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(Has(r.err, "error 13014: Constant wrong type: -32769. in block X, rung 1 [X\\1\\1\\0]"))
      << r.err;
  EXPECT_FALSE(std::filesystem::exists(f / kPdt));
}

// Block types are 1, 3, 8 and 9; any other is refused at its line.
TEST(LogiccVeskDescription, UndefinedBlockTypesAreRefused) {
  Folder f;
  for (const char* type : {"0", "2", "7", "10"}) {
    Spit(f / "t.txt", std::string("name T\ntype ") + type + "\n");
    const Outcome r = Logicc(f, {"vesk-pdt", "-o", "out", "t.txt"});
    EXPECT_EQ(r.status, 1) << type;
    EXPECT_TRUE(Has(r.err, std::string("t.txt:2: error 13408: block type ") + type + " is none of"))
        << r.err;
  }
  EXPECT_FALSE(std::filesystem::exists(f / "out/logic"));
}

// A warning is shown as a warning and the run exits 0; texts that name
// something get its name.
TEST(LogiccVeskDescription, WarningsAreWarningsAndTextsHaveTheirInserts) {
  Folder f;
  const Outcome r = Ladder(f, "* C:%I1 Q:%Q1\n* LBL:here\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(Has(r.err, "x.lad:2:3: warning 13042: Label not referenced: here. in block X, rung 2"))
      << r.err;
  EXPECT_FALSE(Has(r.err, "error")) << r.err;
  EXPECT_TRUE(std::filesystem::exists(f / kPdt));
  // No text keeps a bare insert: it names the cell's label, MCR or operand.
  const struct {
    const char* rungs;
    const char* message;
  } cases[] = {
      {"* C:%I1 Q:%Q1\n* LBL:a\n* LBL:a\n", "error 13056: Multi def label or endmcr: a."},
      {"* C:%I1 MCR:m\n* C:%I1 Q:%Q1\n", "error 13047: Mcr undefined: m."},
      {"* C:%I1 Q:%Q1\n* JMP:nowhere\n", "error 13041: Label not declared: nowhere."},
  };
  for (const auto& c : cases) {
    const Outcome bad = Ladder(f, c.rungs);
    EXPECT_EQ(bad.status, 1) << c.rungs;
    EXPECT_TRUE(Has(bad.err, c.message)) << bad.err;
    EXPECT_FALSE(Has(bad.err, "%s")) << bad.err;
  }
}


// The shipped example on symbolic variables: selectors 33 (a bit of a
// symbolic word), 31 (a symbolic BOOL), 45 and 47 (diagnostic contacts in
// the host's areas 4096 and 8192, the latter with auxiliary byte 252);
// four fix-ups, the one in area 8192 flagged 4.
TEST(LogiccVeskDescription, SymbolicAreasOfTheHostAreReachable) {
  Folder f;
  const std::string vesk = std::string(PLC_SOURCE_DIR) + "/examples/logic_compiler/vesk/";
  for (const char* name : {"alarms.txt", "alarms.lad"})
    std::filesystem::copy(vesk + name, f / name);
  const Outcome r = Logicc(f, {"vesk-pdt", "-o", "out", "alarms.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Code(f / "out/logic/LDPROG1/Alarms/Alarms.pdt"),
            (Bytes{0x37, 0x01, 0x1C, 0x21, 0, 0, 0, 0, 0x08, 0x1C, 0x1F, 0, 0, 0, 0, 0x01,
                   0x0D, 0x12, 0, 0, 0, 0, 0x01, 0x01, 0x1C, 0x2D, 0, 0, 0, 0, 0x01, 0x2F,
                   0x01, 0x1C, 0x2F, 0, 0, 0, 0, 0xFC, 0x31, 0x0D, 0x12, 0, 0, 0, 0, 0x02,
                   0x39}));
  const Bytes fix = Raw(f / "out/logic/LDPROG1/Alarms/Alarms.fix");
  ASSERT_EQ(fix.size(), 16u + 4 * 16);
  // symbol id, position, flags, bit of each record
  const std::uint32_t expected[4][4] = {{1, 4, 1, 3}, {2, 11, 1, 0xFF}, {3, 26, 1, 0xFF},
                                        {4, 35, 4, 0xFF}};
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 4; ++k) {
      const std::size_t at = 16 + 16 * static_cast<std::size_t>(i) + 4 * static_cast<std::size_t>(k);
      const std::uint32_t v = fix[at] | (fix[at + 1] << 8) | (fix[at + 2] << 16) |
                              (static_cast<std::uint32_t>(fix[at + 3]) << 24);
      EXPECT_EQ(v, expected[i][k]) << "record " << i << " field " << k;
    }
  Spit(f / "bad.txt", "name B\nvar V WORD symbolic:4097\n");
  const Outcome bad = Logicc(f, {"vesk-pdt", "-o", "out", "bad.txt"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_TRUE(Has(bad.err, "bad.txt:2: error 13427: expected: var NAME TYPE")) << bad.err;
}

// The target's coil-input check level, set by the description: a coil on
// %I passes at 0, is a warning at 1 (the block is written) and an error at
// 2 (it is not).
TEST(LogiccVeskDescription, CoilInputCheckLevelOfTheTarget) {
  const struct {
    int level, status;
    const char* message;
  } cases[] = {
      {0, 0, nullptr},
      {1, 0, "x.lad:1:9: warning 12573: The coil writes the input area: %I00001. in block X, rung 1 [X\\0\\2\\0]"},
      {2, 1, "x.lad:1:9: error 13040: Invalid reference: %I00001. in block X, rung 1 [X\\0\\2\\0]"},
  };
  for (const auto& c : cases) {
    Folder f;
    const Outcome r = Ladder(f, "* C:%I2 Q:%I1\n", "coilinput " + std::to_string(c.level) + "\n");
    EXPECT_EQ(r.status, c.status) << c.level << r.err;
    if (c.message)
      EXPECT_TRUE(Has(r.err, c.message)) << r.err;
    else
      EXPECT_EQ(r.err, "");
    EXPECT_EQ(std::filesystem::exists(f / kPdt), c.status == 0) << c.level;
  }
  Folder f;
  Spit(f / "bad.txt", "name B\ncoilinput 3\n");
  EXPECT_EQ(Logicc(f, {"vesk-pdt", "-o", "out", "bad.txt"}).status, 1);
}

// A COMM data-initialisation table drawn in the matrix text: count, flag,
// segment selector, offset (%I and %Q: the reference shifted right by 3,
// other areas the reference less 1), two settings and the values.
TEST(LogiccVeskDescription, CommDataInitialisationLayout) {
  const struct {
    const char* table;
    Bytes block;
  } cases[] = {
      {"@%Q17,1,5,6=10,20", {0x0A, 16, 0, 2, 0, 1, 0, 18, 0, 2, 0, 5, 0, 6, 0, 10, 0, 20, 0}},
      {"@%R3,0,5,6=-1", {0x0A, 14, 0, 1, 0, 0, 0, 8, 0, 2, 0, 5, 0, 6, 0, 0xFF, 0xFF}},
      {"@%I9,0,0,0", {0x0A, 12, 0, 0, 0, 0, 0, 16, 0, 1, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    Folder f;
    const Outcome r = Ladder(f, std::string("* C:%I12 BD:DINITC:") + c.table +
                                    "/L\n| .      S/R                  O:%R7\n");
    ASSERT_EQ(r.status, 0) << c.table << r.err;
    const Bytes code = Code(f / kPdt);
    EXPECT_NE(std::search(code.begin(), code.end(), c.block.begin(), c.block.end()), code.end())
        << c.table;
  }
  Folder f;
  const Outcome bad = Ladder(f, "* C:%I12 BD:DINITC:@%Q17,2,5,6=1/L\n| . S/R O:%R7\n");
  EXPECT_EQ(bad.status, 1);
  EXPECT_TRUE(Has(bad.err, "x.lad:1:10: error 13333: a COMM table's address")) << bad.err;
}
}  // namespace
