// logicc_operand_reach_test.cpp - every operand a block text names reaches
// the code or is refused at its column: outputs the code has no place for
// (a timer's or counter's output, the first output of a shift, mask
// compare or search) are refused, written as '-' or left out they compile
// to one code; extents sized by a length or a block size end at the last
// reference the code names; a byte count in registers raises the
// header's highest reference to the register it ends in; and the units an
// instruction's code covers are the ones its area's end and the highest
// references are measured by, on its IL and ladder form alike.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>

#include "host/logicc_run.h"

namespace {

using namespace logicc_test;

constexpr const char* kGen3 = "MOX-1L";
constexpr const char* kGen2 = "KVTC2-R1L";

std::string Block(const char* language, const std::string& line) {
  return std::string("block B main ") + language + "\naccumulators %M1001 4 %R9001 4\nrung\n  LD %I1\n  " +
         line + "\n";
}

// The line of the instruction is line 5 of Block's text; its operand
// `at` (the last occurrence, so an output after "->") starts at the
// column this gives.
std::string Where(const std::string& line, const std::string& at) {
  return "b.blk:5:" + std::to_string(line.rfind(at) + 3) + ": error ";
}

struct Refusal {
  const char* cpu;
  const char* language;
  const char* line;
  const char* at;  // the operand refused
  unsigned number;
  const char* message;
  // The conversion to IL (--type 3) refuses the line at the same place;
  // false where it refuses the instruction first (DO_IO has no IL form, a
  // shift register's reset needs a sub-expression of its own).
  bool converted = true;
};

const Refusal kRefusals[] = {
    // Outputs the code cannot hold.
    {kGen3, "ld", "TMR %R10 100 -> %Q1", "%Q1", 8304, "of TMR: its code"},
    {kGen3, "ld", "TMR %R10 100 -> %R11", "%R11", 8304, "its code holds no operand there"},
    {kGen3, "ld", "TON %R1001 - %R1081 -> %R1121", "%R1121", 8304, "of TON: its code"},
    {kGen3, "ld", "ILTMR %R10 %I2 100 -> %R20", "%R20", 8304, "of ILTMR: its code"},
    {kGen3, "il", "ILTMR %R10 %I2 100 -> %R20", "%R20", 8304, "of ILTMR: its code"},
    {kGen3, "il", "ILTON %R10 %I2 100 -> %Q7", "%Q7", 8304, "of ILTON: its code"},
    {kGen3, "ld", "SHL %R1 3 2 -> %Q1 %R20", "%Q1", 8304, "of SHL: its code"},
    {kGen3, "ld", "SHL %R1 3 2 -> %R10 %R20", "%R10", 8304, "of SHL: its code"},
    {kGen3, "ld", "MASKCMP %R1 %R2 %R3 %R4 2 -> %Q1 %R5 %R6", "%Q1", 8304, "of MASKCMP: its code"},
    {kGen3, "ld", "SRCH_WORD %R1 1 %R20 4 -> %Q1 %R10", "%Q1", 8304, "of SRCH_WORD: its code"},
    {kGen3, "ld", "SRCH_BYTE %R1 1 %R20 3 -> %Q1 %R10", "%Q1", 8304, "of SRCH_BYTE: its code"},
    {kGen3, "ld", "SRCH_DINT %R1 %R2 %R10:4 5 -> %Q1 %R20", "%Q1", 8304, "of SRCH_DINT: its code"},
    {kGen2, "ld", "TMR %R10 100 -> %Q1", "%Q1", 8304, "of TMR: its code"},
    {kGen2, "ld", "TMRB %R20 - %R23 -> %R24", "%R24", 8304, "of TMRB: its code"},
    {kGen2, "ld", "UPCTR %R10 - 5 -> %R77", "%R77", 8304, "of UPCTR: its code"},
    {kGen2, "il", "ILTMR %R10 %I2 100 -> %R20", "%R20", 8304, "of ILTMR: its code"},
    {kGen2, "ld", "MASKCMP %R1 %R2 %R3 %R4 2 -> %Q1 %R5 %R6", "%Q1", 8304, "of MASKCMP: its code"},
    {kGen2, "ld", "SRCH_WORD %R1 1 %R20 4 -> %Q1 %R10", "%Q1", 8304, "of SRCH_WORD: its code"},
    // Extents past the last reference the code names (generation 3 names
    // references 1 to 32767 in every area).
    {kGen3, "ld", "ADD_DINT %R32767:4 DINT#1 -> %R1:4", "%R32767:4", 8314, "%R32767 to %R32768"},
    {kGen3, "ld", "TMR %R32766 100", "%R32766", 8314, "%R32766 to %R32768"},
    {kGen3, "ld", "MOVE %R1 10 -> %R32759", "%R32759", 8314, "%R32759 to %R32768"},
    {kGen3, "ld", "MOVE %R32759 10 -> %R1", "%R32759", 8314, "%R32759 to %R32768"},
    {kGen3, "ld", "BLKMV_INT 1 2 3 4 5 6 7 -> %R32762", "%R32762", 8314, "%R32762 to %R32768"},
    {kGen3, "ld", "BLKCLR %R32759 10", "%R32759", 8314, "%R32759 to %R32768"},
    {kGen3, "ld", "MOVE %M1 2 -> %M32737", "%M32737", 8314, "%M32737 to %M32768"},
    {kGen3, "ld", "DO_IO %I1 %I24 %R32767", "%R32767", 8314, "%R32767 to %R32768", false},
    {kGen3, "ld", "SRCH_BYTE %R32766 1 %R20 5 -> %R10", "%R32766", 8314, "%R32766 to %R32768"},
    {kGen3, "ld", "ARRMOVE_INT %R32760 1 1 1 9 -> %R100", "%R32760", 8314, "%R32760 to %R32768"},
    {kGen3, "ld", "SHIFTW - %R1 %R32760 9 -> %R20", "%R32760", 8314, "%R32760 to %R32768", false},
    {kGen3, "ld", "MOVE_BOOL %I1 16 -> %M32753", "%M32753", 8314, "%M32753 to %M32768"},
    {kGen3, "il", "MOVE %R1 10 -> %R32759", "%R32759", 8314, "%R32759 to %R32768"},
};

TEST(LogiccOperandReach, OperandsTheCodeCannotHoldAreRefusedAtTheirColumn) {
  for (const Refusal& c : kRefusals) {
    const std::string text = Block(c.language, c.line);
    // A ladder block converted to IL takes the same refusal at the same place.
    for (const char* type : {"0", "3"}) {
      if (std::string(type) == "3" && (std::string(c.language) != "ld" || !c.converted)) continue;
      SCOPED_TRACE(std::string(c.cpu) + " --type " + type + "\n" + text);
      Folder f;
      Spit(f / "b.blk", text);
      const Outcome r = Logicc(f, {"compile", "--cpu", c.cpu, "--type", type, "b.blk"});
      EXPECT_EQ(r.status, 1);
      const std::string where = Where(c.line, c.at) + std::to_string(c.number) + ": ";
      EXPECT_NE(r.err.find(where), std::string::npos) << r.err;
      EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
      EXPECT_EQ(r.err.find("internal"), std::string::npos) << r.err;
      EXPECT_FALSE(std::filesystem::exists(f / "B.pdt"));
      EXPECT_FALSE(std::filesystem::exists(f / "B.nob"));
    }
  }
}

// The block file of a line, or "" when it does not compile.
std::string Compiled(const char* cpu, const char* language, const std::string& line) {
  Folder f;
  Spit(f / "b.blk", Block(language, line));
  const Outcome r = Logicc(f, {"compile", "--cpu", cpu, "b.blk"});
  EXPECT_EQ(r.status, 0) << line << "\n" << r.err;
  return r.status == 0 ? Slurp(f / "B.pdt") : "";
}

// An output the code does not hold, written as '-' or left out: one code,
// the code of the operands it holds.
TEST(LogiccOperandReach, AnOutputTheCodeDoesNotHoldIsADashOrLeftOut) {
  struct Same {
    const char* cpu;
    const char* language;
    const char* dash;
    const char* left;
  } cases[] = {
      {kGen3, "ld", "TMR %R10 100 -> -", "TMR %R10 100"},
      {kGen3, "ld", "SHL %R1 3 2 -> - %R20", "SHL %R1 3 2 -> %R20"},
      {kGen3, "ld", "MASKCMP %R1 %R2 %R3 %R4 2 -> - %R5 %R6", "MASKCMP %R1 %R2 %R3 %R4 2 -> %R5 %R6"},
      {kGen3, "ld", "SRCH_BYTE %R1 1 %R20 3 -> - %R10", "SRCH_BYTE %R1 1 %R20 3 -> %R10"},
      {kGen3, "il", "ILTON %R10 %I2 100 -> -", "ILTON %R10 %I2 100"},
      {kGen2, "ld", "UPCTR %R10 - 5 -> -", "UPCTR %R10 5"},
      {kGen2, "ld", "TMRB %R20 - %R23 -> -", "TMRB %R20 - %R23"},
  };
  for (const Same& c : cases) {
    SCOPED_TRACE(std::string(c.cpu) + ": " + c.dash);
    const std::string dash = Compiled(c.cpu, c.language, c.dash);
    EXPECT_FALSE(dash.empty());
    EXPECT_EQ(dash, Compiled(c.cpu, c.language, c.left));
  }
}

// The header's highest reference of %R (slot 22 of the header's table,
// at file position 24 + 62 + 2 * 22).
unsigned HighestR(const std::string& pdt) {
  constexpr std::size_t kAt = 24 + 62 + 2 * 22;
  if (pdt.size() < kAt + 2) return 0;
  return static_cast<unsigned char>(pdt[kAt]) | static_cast<unsigned char>(pdt[kAt + 1]) << 8;
}

// DO_IO of a bit range into registers writes the bytes that hold the
// range: an odd count ends inside a register, which the header counts.
TEST(LogiccOperandReach, ByteCountsInRegistersReachTheRegisterTheyEndIn) {
  struct Reach {
    const char* cpu;
    const char* line;
    unsigned highest;
  } cases[] = {
      {kGen3, "DO_IO %I1 %I24 %R1", 2},      // 3 bytes: %R1 and %R2
      {kGen3, "DO_IO %I1 %I40 %R1", 3},      // 5 bytes
      {kGen3, "DO_IO %I1 %I16 %R1", 1},      // 2 bytes: %R1
      {kGen3, "DO_IO %AI1 %AI4 %R1", 4},     // 4 words
      {kGen2, "DO_IO %I1 %I24 %R1", 2},
      {kGen2, "DO_IO %I1 %I40 %R1", 3},
      {kGen3, "ARRMOVE_BYTE %R1 1 2 3 3 -> %R97", 98},  // 3 bytes to %R97 and %R98
  };
  for (const Reach& c : cases) {
    SCOPED_TRACE(std::string(c.cpu) + ": " + c.line);
    EXPECT_EQ(HighestR(Compiled(c.cpu, "ld", c.line)), c.highest);
  }
}

// The lines `logicc info` shows for a block file's highest references
// ("highest %R102"), each ending in a blank.
std::string Highest(const Folder& f, const std::string& pdt) {
  const Outcome r = Logicc(f, {"info", pdt});
  std::string lines;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("highest ", 0) == 0) lines += line + " ";
  return lines;
}

// The units an instruction's code covers are the ones the area's end and
// the header's highest references are measured by, on the IL and the
// ladder form alike: generation 2's bit test and bit operation cover the
// words of their length (ILBITTST and BIT_TEST, ILBITOP and BITSEQ, whose
// code is ILBITOP's); a BOOL range in bit memory counts bits on both
// generations; the ends of DO_IO's range are references.
TEST(LogiccOperandReach, TheUnitsTheCodeCoversAreTheOnesMeasured) {
  struct Reach {
    const char* cpu;
    const char* language;
    const char* line;
    const char* at;       // the operand refused, or nullptr: compiled
    unsigned number;      // of the refusal
    const char* message;  // a part of the refusal, or the highest references of the file
  } cases[] = {
      {kGen2, "il", "ILBITTST %R10239 %R2 3", "%R10239", 8294,
       "%R10239 covers registers up to %R10241, past the end of its memory area"},
      {kGen2, "ld", "BIT_TEST %R10239 %R2 3", "%R10239", 8294,
       "%R10239 covers registers up to %R10241, past the end of its memory area"},
      {kGen2, "il", "ILBITOP %M1009 %R2 3", "%M1009", 8294,
       "%M1009 covers bits up to %M1056, past the end of its memory area (%M holds 1024 bits)"},
      {kGen2, "ld", "BITSEQ %M1009 %R2 3", "%M1009", 8294,
       "%M1009 covers bits up to %M1056, past the end of its memory area (%M holds 1024 bits)"},
      {kGen2, "il", "ILBITTST %R100 %R2 3\n  ST %Q1", nullptr, 0,
       "highest %I1 highest %Q1 highest %M1001 highest %R102 highest %S7 "},
      {kGen2, "ld", "BIT_TEST %R100 %R2 3\n  ST %Q1", nullptr, 0,
       "highest %I1 highest %Q1 highest %R102 "},
      {kGen2, "il", "ILBITOP %R100 %R2 3", nullptr, 0,
       "highest %I1 highest %M1001 highest %R102 highest %S7 "},
      {kGen2, "ld", "BITSEQ %R100 %R2 3", nullptr, 0, "highest %I1 highest %R102 "},
      {kGen2, "ld", "BITSEQ %M913 %R2 3", nullptr, 0, "highest %I1 highest %M960 highest %R2 "},
      // BITSEQ takes ILBITOP's constant length: its words are known.
      {kGen2, "ld", "BITSEQ %M913 %R2 %R3", "%R3", 8312, "The length %R3 of BITSEQ must be a constant"},
      {kGen3, "ld", "MOVE_BOOL %M1:X16 16 -> %M33", nullptr, 0, "highest %I1 highest %M48 "},
      {kGen3, "ld", "MOVE_BOOL %M1:X128 16 -> %M33", "%M1:X128", 8311,
       "%M1 is written 128 bits wide, but this instruction addresses 16 bits there"},
      {kGen3, "ld", "MOVE_BOOL %M1 16 -> %M33:X8", "%M33:X8", 8311,
       "%M33 is written 8 bits wide, but this instruction addresses 16 bits there"},
      {kGen2, "ld", "MOVE_BOOL %M1:X16 16 -> %M33", nullptr, 0, "highest %I1 highest %M48 "},
      {kGen2, "ld", "MOVE_BOOL %M1:X128 16 -> %M33", "%M1:X128", 8311,
       "%M1 is written 128 bits wide, but this instruction addresses 16 bits there"},
      {kGen3, "ld", "ARRMOVE_BOOL %M1:X16 1 1 1 16 -> %M33:X16", nullptr, 0,
       "highest %I1 highest %M48 "},
      {kGen3, "ld", "SHIFTB - %M100 %M1:X16 16 -> %M200", nullptr, 0,
       "highest %I1 highest %M200 "},
      {kGen3, "il", "ILSHIFTB %I1 %M100 %M1:X16 16 -> %M200", nullptr, 0,
       "highest %I1 highest %M1001 "},
      {kGen3, "il", "ILSHIFTB %I1 %M100 %M1:X8 16 -> %M200", "%M1:X8", 8311,
       "%M1 is written 8 bits wide, but this instruction addresses 16 bits there"},
      {kGen3, "ld", "DO_IO 1011 1012 %R1", "1011", 8304,
       "The operand 1011 cannot stand at input 1 (FIRST) of DO_IO: it takes a reference"},
      {kGen3, "ld", "DO_IO %I1 1012 %R1", "1012", 8304,
       "The operand 1012 cannot stand at input 2 (LAST) of DO_IO: it takes a reference"},
      {kGen2, "ld", "DO_IO 1011 %I16 %R1", "1011", 8304,
       "The operand 1011 cannot stand at input 1 (FIRST) of DO_IO"},
      {kGen3, "ld", "DO_IO %I17 %I8 %R1", "%I8", 8307,
       "The first end %I17 of the DO_IO range lies after its last end %I8"},
      {kGen2, "ld", "DO_IO %R5 %R1 %R200", "%R1", 8307,
       "The first end %R5 of the DO_IO range lies after its last end %R1"},
  };
  for (const Reach& c : cases) {
    const std::string text = Block(c.language, c.line);
    SCOPED_TRACE(std::string(c.cpu) + "\n" + text);
    Folder f;
    Spit(f / "b.blk", text);
    const Outcome r = Logicc(f, {"compile", "--cpu", c.cpu, "b.blk"});
    if (!c.at) {
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(Highest(f, "B.pdt"), c.message);
      continue;
    }
    EXPECT_EQ(r.status, 1);
    const std::string line = c.line;
    EXPECT_TRUE(Has(r.err, Where(line.substr(0, line.find('\n')), c.at) +
                               std::to_string(c.number) + ": "))
        << r.err;
    EXPECT_TRUE(Has(r.err, c.message)) << r.err;
    EXPECT_FALSE(std::filesystem::exists(f / "B.pdt"));
  }
}

}  // namespace
