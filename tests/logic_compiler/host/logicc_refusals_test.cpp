// logicc_refusals_test.cpp - what a user gets for a block the older family
// does not compile or a block file it does not read: each mistake is named
// at its file and line (never an unnumbered internal failure), the run
// exits 1 and the earlier files stay as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/logicc_run.h"

namespace {

using namespace logicc_test;

TEST(LogiccRefusals, UserMistakesAreNamedAtTheirLine) {
  struct Case {
    const char* cpu;
    const char* body;     // the lines after "block B main ld" and "rung"
    const char* where;    // "b.blk:LINE:COL: error N: "
    const char* message;  // part of the message
  } cases[] = {
      {"MOX-1L", "  LD %I1\n  JMP 0\n", "b.blk:4:7: error 8290: ", "no label 0 in this block"},
      {"KVTC2-R1L", "  LD %I1\n  JMP 3\n", "b.blk:4:7: error 8290: ", "no label 3 in this block"},
      // (The test set of MOX-1X gives these two no control block.)
      {"MOX-1X", "  LD %I1\n  CNTUP %R1 %R2 -> -\n",
       "b.blk:4:3: error 8291: ", "CNTUP has no control block size"},
      {"MOX-1X", "  LD %I1\n  TMRB %R1 %R2 -> -\n",
       "b.blk:4:3: error 8291: ", "TMRB has no control block size"},
      // Operands past their area's end and constants that do not fit.
      {"KVTC2-R1L", "  LD %I1\n  ADD_DINT2 %R10240:4 DINT#7 -> %R5:4\n",
       "b.blk:4:13: error 8294: ", "covers registers up to %R10241"},
      {"KVTC2-R1L", "  LD %I1\n  ADD_DINT2 %AI5632:4 DINT#7 -> %R5:4\n",
       "b.blk:4:13: error 8294: ", "past the end of its memory area"},
      {"KVTC2-R1L", "  LD %I1\n  ADD %I505:2 %R1 -> %R2\n",
       "b.blk:4:7: error 8294: ", "past the end of its memory area"},
      {"MOX-1L", "  LD %I1\n  ADD %SA121:2 %R1 -> %R2\n",
       "b.blk:4:7: error 8294: ", "covers bits up to %SA136"},
      {"MOX-1L", "  LD %I1\n  MOVE_BOOL %I1 16 -> %SA128\n",
       "b.blk:4:23: error 8294: ", "past the end of its memory area"},
      {"KVTC2-R1L", "  LD %S129\n  ST %Q1\n", "b.blk:3:6: error 8292: ", "%S holds 128 bits"},
      {"KVTC2-R1L", "  LD %I1\n  ADD %S129:2 %R1 -> %R2\n",
       "b.blk:4:7: error 8292: ", "%S holds 128 bits"},
      {"KVTC2-R1L", "  LD %I1\n  ADD_DINT2 %R20:4 DINT#40000 -> %R30:4\n",
       "b.blk:4:20: error 8303: ", "DINT#40000 does not fit input 2 of ADD_DINT2"},
      // A 16-bit constant its input's type cannot hold (it would come back
      // as another number), a length out of its range; the limits
      // themselves compile (below).
      {"MOX-1L", "  LD %I1\n  ADD %R1 40000 -> %R10\n",
       "b.blk:4:11: error 8303: ", "The constant 40000 does not fit input 2 of ADD: an INT input holds -32768 to 32767"},
      {"MOX-1L", "  LD %I1\n  MOVE_INT %R1 40000 -> %R10\n",
       "b.blk:4:16: error 8303: ", "does not fit input 2 (LENGTH) of MOVE_INT: a length is 1 to 32767"},
      {"MOX-1L", "  LD %I1\n  MOVE_WORD -1 1 -> %R10\n",
       "b.blk:4:13: error 8303: ", "a WORD input holds 0 to 65535"},
      {"MOX-1L", "  LD %I1\n  ARRMOVE_BYTE %M1 1 2 3 3 -> %M100\n",
       "b.blk:4:31: error 8296: ", "must start on the first bit of a byte (%M97 or %M105)"},
      {"MOX-1L", "  LD %I1\n  DO_IO %AI1 %I1 %R1\n", "b.blk:4:14: error 8297: ",
       "ends of DO_IO lie in different memory areas"},
      // The code holds the byte of the last end, given back as its last bit.
      {"MOX-1L", "  LD %I1\n  DO_IO %I1 %I17 %R1\n", "b.blk:4:13: error 8325: ",
       "must be the last bit of a byte (%I16 or %I24)"},
      // The issue's forms: each refusal at the operand it concerns, naming it
      // as written and the range that holds.
      {"MOX-1L", "  LD %I1\n  ADD %M2 1 -> %R3\n", "b.blk:4:7: error 8296: ",
       "The operand %M2 is addressed by bytes here and must start on the first bit of a byte "
       "(%M1 or %M9)."},
      {"KVTC2-R1L", "  LD %I513\n  ST %Q1\n", "b.blk:3:6: error 8292: ",
       "The reference %I513 lies past the end of its memory area (%I holds 512 bits)."},
      {"KVTC2-R1L", "  LD %I1\n  MOVE_BOOL %M1 3 -> %M1023\n", "b.blk:4:22: error 8294: ",
       "The operand %M1023 covers bits up to %M1025, past the end of its memory area (%M holds "
       "1024 bits)."},
      {"KVTC2-R1L", "  LD %I1\n  MOVE_INT %R1 10 -> %R10232\n", "b.blk:4:22: error 8294: ",
       "The operand %R10232 covers registers up to %R10241"},
      // DO_IO's buffer: 3 bytes from %R10240 reach %R10241; a last end past
      // its area is named as written, not as the byte the code holds.
      {"KVTC2-R1L", "  LD %I1\n  DO_IO %I1 %I24 %R10240\n", "b.blk:4:18: error 8294: ",
       "The operand %R10240 covers registers up to %R10241"},
      {"KVTC2-R1L", "  LD %I1\n  DO_IO %I1 %I600 %R1\n", "b.blk:4:13: error 8292: ",
       "The reference %I600 lies past the end of its memory area (%I holds 512 bits)."},
      {"MOX-1L", "  LD %I1\n  DO_IO %I17 %I16 %R1\n", "b.blk:4:14: error 8307: ",
       "The first end %I17 of the DO_IO range lies after its last end %I16"},
      {"MOX-1L", "  LD %I1\n  ADD_REAL %R20:4 REAL#0x10 -> %R30:4\n", "b.blk:4:19: error 8322: ",
       "'REAL#0x10': a REAL constant is written as digits with an optional fraction and exponent"},
      // A position the motion block reads as a whole takes no constant.
      {"MOX-1L",
       "  LD %I1\n  FINDHOME %R1 %R2 - 40000 %R10:4 %R12:4 %I1 -> %Q1 %Q2 %Q3 %Q6 %R20 %Q4\n",
       "b.blk:4:22: error 8304: ",
       "40000 cannot stand at input 4 of FINDHOME: it takes a reference to the memory the "
       "instruction reads there."},
      {"MOX-1L", "  LD %I1\n  ADD_DINT %R20:4 DINT#2147483648 -> %R30:4\n",
       "b.blk:4:19: error 8313: ", "The constant DINT#2147483648 lies outside the range"},
      // A size the code does not address as written.
      {"MOX-1L", "  LD %I1\n  ADD %AI5632:4 %R1 -> %R2\n", "b.blk:4:7: error 8311: ",
       "%AI5632 is written 4 bytes wide, but this instruction addresses 2 bytes"},
      {"KVTC2-R1L", "  LD %I1\n  ADD %R1 %R2 -> %R3:4\n",
       "b.blk:4:18: error 8311: ", "%R3 is written 4 bytes wide"},
      {"MOX-1L", "  LD %I1\n  ADD_DINT %R20:6 DINT#7 -> %R30:4\n", "b.blk:4:12: error 8311: ",
       "%R20 is written 6 bytes wide, but this instruction addresses 4 bytes"},
      {"MOX-1L", "  LD %I1\n  ADD %M1:X32 %R1 -> %R2\n", "b.blk:4:7: error 8311: ",
       "%M1 is written 32 bits wide, but this instruction addresses 16 bits"},
      // Sizes the instruction fixes: a control block, a block move's destination.
      {"MOX-1L", "  LD %I1\n  TMR %R10:8 %R13\n", "b.blk:4:7: error 8311: ",
       "%R10 is written 8 bytes wide, but this instruction addresses 6 bytes"},
      {"MOX-1L", "  LD %I1\n  BLKMV_REAL REAL#1 REAL#2 REAL#3 REAL#4 REAL#5 REAL#6 REAL#7 -> %R10:4\n",
       "b.blk:4:66: error 8311: ", "%R10 is written 4 bytes wide, but this instruction addresses 28 bytes"},
      // Sizes a length gives: 3 bytes of bit memory, 3 bytes in registers
      // (4), 20 bits in registers (2 words).
      {"MOX-1L", "  LD %I1\n  ARRMOVE_BYTE %M1:X16 1 2 3 3 -> %M97\n", "b.blk:4:16: error 8311: ",
       "%M1 is written 16 bits wide, but this instruction addresses 24 bits"},
      {"MOX-1L", "  LD %I1\n  SRCH_BYTE %R1:B3 1 %R20 3 -> %R10\n", "b.blk:4:13: error 8311: ",
       "%R1 is written 3 bytes wide, but this instruction addresses 4 bytes"},
      {"KVTC2-R1L", "  LD %I1\n  MOVE_BOOL %I1:X16 20 -> %R4\n", "b.blk:4:13: error 8311: ",
       "%I1 is written 16 bits wide, but this instruction addresses 20 bits"},
      // A length in memory where the code holds the size it gives.
      {"MOX-1L", "  LD %I1\n  SHL %R1 3 %R5 -> - %R20\n",
       "b.blk:4:13: error 8312: ", "The length %R5 of SHL must be a constant"},
      {"KVTC2-R1L", "  LD %I1\n  MOVE_INT %R1 %R5 -> %R10\n",
       "b.blk:4:16: error 8312: ", "The length %R5 of MOVE_INT must be a constant"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cpu) + "\n" + c.body);
    Folder f;
    Spit(f / "b.blk", std::string("block B main ld\nrung\n") + c.body);
    const Outcome r = Logicc(f, {"compile", "--cpu", c.cpu, "b.blk"});
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(Has(r.err, std::string(c.where))) << r.err;
    EXPECT_TRUE(Has(r.err, c.message)) << r.err;
    EXPECT_FALSE(Has(r.err, "internal")) << r.err;
    EXPECT_FALSE(Has(r.err, "without a numbered error")) << r.err;
    EXPECT_FALSE(std::filesystem::exists(f / "B.pdt"));
  }
}

// Memory the code cannot name (%GA to %GE, %L, %P, %W: no place among the
// CPU's areas) is refused at the operand on every CPU, at every kind of
// slot and on both roads, never left to the builder as an internal failure.
TEST(LogiccRefusals, MemoryTheCodeCannotNameIsRefusedAtTheOperand) {
  const struct {
    const char* body;  // "@" stands for the operand
    int line, column;
    const char* slot;
  } forms[] = {
      {"  LD @\n  ST %Q1\n", 3, 6, "input 1 (BIT) of LD"},
      {"  LD %I1\n  ST @\n", 4, 6, "output 1 (BIT) of ST"},
      {"  LD %I1\n  ADD @ %R2 -> %R3\n", 4, 7, "input 1 of ADD"},
      {"  LD %I1\n  ADD %R1 %R2 -> @\n", 4, 18, "output 1 of ADD"},
  };
  // Each form under each CPU and area, the two block types taking turns so
  // that every pair of CPU, area and form meets both (a run each, not two).
  const char* const cpus[] = {"MOX-1L", "KVQ-2L", "KVTC2-R1L"};
  const char* const areas[] = {"%GA", "%GE", "%L", "%P", "%W"};
  for (std::size_t c = 0; c < std::size(cpus); ++c)
    for (std::size_t a = 0; a < std::size(areas); ++a)
      for (std::size_t k = 0; k < std::size(forms); ++k) {
        const char* const cpu = cpus[c];
        const char* const area = areas[a];
        const auto& form = forms[k];
        const char* const type = (c + a + k) % 2 == 0 ? "0" : "3";
        std::string body = form.body;
        const std::string operand = std::string(area) + "1";
        body.replace(body.find('@'), 1, operand);
        const int column = form.column;
        SCOPED_TRACE(std::string(cpu) + " --type " + type + "\n" + body);
        Folder f;
        Spit(f / "b.blk", "block B main ld\nrung\n" + body);
        const Outcome r = Logicc(f, {"compile", "--cpu", cpu, "--type", type, "b.blk"});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(Has(r.err, "b.blk:" + std::to_string(form.line) + ":" + std::to_string(column) +
                                   ": error 8304: The operand " + operand + " cannot stand at " +
                                   form.slot))
            << r.err;
        EXPECT_FALSE(Has(r.err, "internal")) << r.err;
        EXPECT_FALSE(Has(r.err, "refused this item")) << r.err;
        EXPECT_FALSE(std::filesystem::exists(f / "B.pdt"));
      }
}

// Each operand that its slot cannot hold as written is refused with its
// number at the operand's own column, on every road (the whole compile,
// the conversion to IL), and no file is written: constants of another type,
// a constant where the instruction writes or keeps its state, an operand
// at a power-flow input, a size other than the addressed one or past the
// last reference the code names, a form an IL block cannot read back.
TEST(LogiccRefusals, AnOperandItsSlotCannotHoldIsRefusedAtItsColumn) {
  struct Case {
    const char* cpu;
    const char* language;
    const char* body;     // the lines after the header, the accumulators and "rung"
    const char* where;    // "b.blk:LINE:COL: error N: "
    const char* message;  // part of the message
  } cases[] = {
      // Constants of another type at 16-bit inputs: functions, lengths,
      // timer presets, array lengths, block moves, the IL load.
      {"MOX-1L", "ld", "  LD %I1\n  ADD %R1 DINT#70000 -> %R2\n", "b.blk:5:11: error 8303: ",
       "DINT#70000 does not fit input 2 of ADD: it is an INT"},
      {"MOX-1L", "ld", "  LD %I1\n  ADD %R1 REAL#1.0 -> %R2\n", "b.blk:5:11: error 8303: ",
       "REAL#1 does not fit input 2 of ADD"},
      {"MOX-1L", "ld", "  LD %I1\n  MOVE_INT %R1 DINT#65538 -> %R5\n", "b.blk:5:16: error 8303: ",
       "it takes a length, written without a type"},
      {"MOX-1L", "ld", "  LD %I1\n  TMR %R10 DINT#5\n", "b.blk:5:12: error 8303: ",
       "DINT#5 does not fit input 2 (PRESET) of TMR"},
      {"MOX-1L", "ld", "  LD %I1\n  ARRMOVE_INT %R1 1 2 3 DINT#2 -> %R100\n",
       "b.blk:5:25: error 8303: ", "input 5 (LENGTH) of ARRMOVE_INT"},
      {"MOX-1L", "ld", "  LD %I1\n  BLKMV_INT DINT#1 2 3 4 5 6 7 -> %R10:14\n",
       "b.blk:5:13: error 8303: ", "input 1 of BLKMV_INT"},
      {"MOX-1L", "il", "  LD_INT DINT#70000\n  ST_INT %R2\n", "b.blk:4:10: error 8303: ",
       "input 1 of LD_INT"},
      // A typed constant of another type at a REAL input.
      {"MOX-1L", "ld", "  LD %I1\n  ADD_REAL %R20:4 DINT#5 -> %R30:4\n",
       "b.blk:5:19: error 8303: ", "it is a REAL: write REAL# or an integer the REAL holds exactly"},
      // A constant where the instruction writes or keeps its state.
      {"MOX-1L", "ld", "  LD %I1\n  ADD %R1 %R2 -> 5\n", "b.blk:5:18: error 8304: ",
       "The operand 5 cannot stand at output 1 of ADD: the instruction writes there"},
      {"MOX-1L", "ld", "  LD %I1\n  TMR 5 %R13 -> -\n", "b.blk:5:7: error 8304: ",
       "writes or keeps its state there"},
      {"MOX-1L", "ld", "  LD %I1\n  BLKCLR 5 8\n", "b.blk:5:10: error 8304: ", "input 1 (IN) of BLKCLR"},
      {"MOX-1L", "ld", "  LD 1\n  ST %Q1\n", "b.blk:4:6: error 8304: ", "it takes a bit reference"},
      {"KVTC2-R1L", "ld", "  LD %I1\n  ST 5\n", "b.blk:5:6: error 8304: ", "output 1 (BIT) of ST"},
      // An operand at a power-flow input.
      {"MOX-1L", "ld", "  LD %I1\n  TON %R20 %I9 %R23 -> -\n", "b.blk:5:12: error 8323: ",
       "input 2 (RESET) of TON takes the rung's power flow, not the operand %I9"},
      // A written size other than the addressed one; a DINT past the last
      // reference the code names.
      {"MOX-1L", "ld", "  LD %I1\n  ADD_DINT %R20:4 %R22:4 -> %R30:2\n",
       "b.blk:5:29: error 8311: ", "%R30 is written 2 bytes wide, but this instruction addresses 4"},
      {"MOX-1L", "ld", "  LD %I1\n  ADD_DINT %R32767:4 DINT#1 -> %R1:4\n",
       "b.blk:5:12: error 8314: ", "it covers %R32767 to %R32768"},
      {"MOX-1L", "ld", "  LD %I1\n  MOVE_DINT DINT#1 -> %R32767:4\n", "b.blk:5:23: error 8314: ",
       "it covers %R32767 to %R32768"},
      // Ladder forms whose code an IL block would not read back.
      {"MOX-1L", "il", "  LD %I1\n  ADD_DINT %R20:4 %R22:4 -> %R30:4\n", "b.blk:5:3: error 8305: ",
       "ADD_DINT cannot be compiled here"},
      {"MOX-1L", "il", "  LD %I1\n  MUL_DINT %R20:4 %R22:4 -> %R30:4\n", "b.blk:5:3: error 8305: ",
       "MUL_DINT cannot be compiled here"},
      {"MOX-1L", "il", "  LD %I1\n  MOVE_DINT %R20:4 -> %R30:4\n", "b.blk:5:3: error 8305: ",
       "MOVE_DINT cannot be compiled here"},
      {"MOX-1L", "il", "  LD %I1\n  ADD_REAL %R20:4 %R22:4 -> %R30:4\n", "b.blk:5:3: error 8305: ",
       "ADD_REAL cannot be compiled here"},
      {"KVTC2-R1L", "il", "  LD %I1\n  BITSEQB %R100 %I1 %I2 %R1 %M17 20\n",
       "b.blk:5:3: error 8305: ", "BITSEQB cannot be compiled here"},
      // The motion block's DINT input takes no REAL.
      {"MOX-1L", "ld",
       "  LD %I1\n  FINDHOME %R100 %R50 - %R1 REAL#1.5 DINT#5 %M1 -> %Q1 %Q2 %Q3 %Q4 %R20 %Q5\n",
       "b.blk:5:29: error 8303: ", "input 5 of FINDHOME: it is a DINT"},
      // The generation-2 ENDMCR holds no number; a label is 0 to 32767.
      {"KVTC2-R1L", "ld", "  LD %I1\n  MCR 2\n  ENDMCR 2\n", "b.blk:6:10: error 8323: ",
       "the code of ENDMCR on this CPU holds no operand"},
      {"MOX-1L", "ld", "  LD %I1\n  JMP -1\nrung\n  LBL 65535\n", "b.blk:5:7: error 8303: ",
       "a label number is 0 to 32767"},
  };
  for (const Case& c : cases) {
    const std::string text = std::string("block B main ") + c.language +
                             "\naccumulators %M1001 4 %R9001 4\nrung\n" + c.body;
    // The conversion to IL (--type 3) of a ladder block takes the same
    // contract, at the same place.
    for (const char* type : {"0", "3"}) {
      if (std::string(type) == "3" && std::string(c.language) != "ld") continue;
      SCOPED_TRACE(std::string(c.cpu) + " --type " + type + "\n" + text);
      Folder f;
      Spit(f / "b.blk", text);
      const Outcome r = Logicc(f, {"compile", "--cpu", c.cpu, "--type", type, "b.blk"});
      EXPECT_EQ(r.status, 1);
      EXPECT_TRUE(Has(r.err, std::string(c.where))) << r.err;
      EXPECT_TRUE(Has(r.err, c.message)) << r.err;
      EXPECT_FALSE(Has(r.err, "internal")) << r.err;
      EXPECT_FALSE(std::filesystem::exists(f / "B.pdt"));
    }
  }
}

// The conversion to IL numbers its own labels above the block's: up to the
// last label number, 32767, and no further (a higher one would read back as
// a negative number, which its own decompile could not give back).
TEST(LogiccRefusals, TheConversionsLabelsStayWithinTheLabelNumbers) {
  for (const int top : {32766, 32767}) {
    SCOPED_TRACE(top);
    Folder f;
    const std::string n = std::to_string(top);
    Spit(f / "b.blk", "block B main ld\naccumulators %M1001 4 %R9001 4\nrung\n  LD %I1\n  JMP " + n +
                          "\nrung\n  LBL " + n + "\n  LD %I2\n  ADD %R1 %R2 -> %R3\n  ST %Q2\n");
    const Outcome r = Logicc(f, {"compile", "--cpu", "MOX-1L", "--type", "3", "b.blk"});
    if (top == 32767) {
      EXPECT_EQ(r.status, 1);
      EXPECT_TRUE(Has(r.err, "b.blk:9:3: error 8306: ")) << r.err;
      EXPECT_FALSE(std::filesystem::exists(f / "B.pdt"));
      continue;
    }
    ASSERT_EQ(r.status, 0) << r.err;
    const Outcome d = Logicc(f, {"decompile", "--cpu", "MOX-1L", "-o", "c.blk", "B.pdt"});
    ASSERT_EQ(d.status, 0) << d.err;
    EXPECT_TRUE(Has(Slurp(f / "c.blk"), "JMPCN 32767")) << Slurp(f / "c.blk");
    std::filesystem::create_directory(f / "again");
    const Outcome again = Logicc(f, {"compile", "--cpu", "MOX-1L", "-o", "again", "c.blk"});
    ASSERT_EQ(again.status, 0) << again.err;
  }
}

// Every literal outside its range, as the text reader refuses it: with its
// number at the operand's column, the run writing nothing.
TEST(LogiccRefusals, LiteralsOutsideTheirRangeAreNumberedAtTheirColumn) {
  struct Case {
    const char* operand;
    unsigned number;
    const char* range;  // part of the message
  } cases[] = {
      {"DINT#2147483648", 8313, "-2147483648 to 2147483647"},
      {"DINT#-2147483649", 8313, "-2147483648 to 2147483647"},
      {"DINT#16#100000000", 8313, "up to 8 hex digits"},
      {"65536", 8313, "an INT constant must be a whole number from -32768 to 65535"},
      {"-32769", 8313, "from -32768 to 65535"},
      {"INT#99999999999999999999999", 8313, "from -32768 to 65535"},
      {"REAL#1e39", 8313, "a REAL constant must be a number a REAL holds: 0, or about 1.4E-45"},
      {"REAL#-1e-50", 8313, "a REAL constant must be a number a REAL holds"},
      {"REAL#1e-46", 8313, "a REAL constant must be a number a REAL holds"},
      // A compile names the references and sizes that compile.
      {"%R0", 8314, "the reference must be 1 to 32767"},
      {"%R65536", 8314, "the reference must be 1 to 32767"},
      {"%R32768", 8314, "the reference must be 1 to 32767"},
      {"%R5.33", 8314, "the bit must be 1 to 32"},
      {"%R5:65536", 8314, "the size must be 1 to 65535"},
      {"%M1:X70000", 8314, "the size must be 1 to 65535"},
      // An operand of no bytes or bits addresses nothing.
      {"%R5:0", 8314, "its size must be 1 to 65535"},
      {"%M1:X0", 8314, "its size must be 1 to 65535"},
      {"%M1:B0", 8314, "its size must be 1 to 65535"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operand);
    Folder f;
    Spit(f / "b.blk",
         std::string("block B main ld\nrung\n  LD %I1\n  MOVE_INT ") + c.operand + " 1 -> %R10\n");
    const Outcome r = Logicc(f, {"compile", "--cpu", "MOX-1L", "b.blk"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Has(r.err, "b.blk:4:12: error " + std::to_string(c.number) + ": The ")) << r.err;
    EXPECT_TRUE(Has(r.err, std::string(c.operand) + " lies outside")) << r.err;
    EXPECT_TRUE(Has(r.err, c.range)) << r.err;
    EXPECT_FALSE(std::filesystem::exists(f / "B.pdt"));
  }
}

// Sizes the code addresses as written come back as written.
TEST(LogiccRefusals, OperandSizesTheCodeAddressesComeBackAsWritten) {
  const std::string body =
      "  LD %I1\n  ADD %M1:2 %R1:2 -> %AI5:2\n  ADD_DINT %R20:4 DINT#7 -> %R30:4\n"
      "  ADD_DINT %M33:X32 %R40 -> %Q1:4\n";
  Folder f;
  Spit(f / "b.blk", "block B main ld\nrung\n" + body);
  ASSERT_EQ(Logicc(f, {"compile", "--cpu", "MOX-1L", "b.blk"}).status, 0);
  const Outcome r = Logicc(f, {"decompile", "--cpu", "MOX-1L", "B.pdt"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "block B main ld\n  LD %I1\n  ADD %M1:2 %R1 -> %AI5\n"
            "  ADD_DINT %R20:4 DINT#7 -> %R30:4\n  ADD_DINT %M33:4 %R40:4 -> %Q1:4\n");
}

// The limits of a 16-bit constant's input type compile and come back as
// written.
TEST(LogiccRefusals, ConstantsAtTheirInputsLimitsComeBackAsWritten) {
  const char* lines[] = {"MOVE_INT -32768 1 -> %R10", "MOVE_INT 32767 1 -> %R10", "MOVE_WORD 65535 1 -> %R10",
                         "MOVE_WORD 0 1 -> %R10"};
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    Folder f;
    Spit(f / "b.blk", std::string("block B main ld\nrung\n  LD %I1\n  ") + line + "\n");
    ASSERT_EQ(Logicc(f, {"compile", "--cpu", "MOX-1L", "-o", "out", "b.blk"}).status, 0);
    const Outcome back = Logicc(f, {"decompile", "--cpu", "MOX-1L", "out/B.pdt"});
    EXPECT_EQ(back.status, 0) << back.err;
    EXPECT_TRUE(Has(back.out, line)) << back.out;
  }
}

// The conversion to IL names the instruction it cannot convert.
TEST(LogiccRefusals, ConversionRefusalsAreNamedAtTheirLine) {
  Folder f;
  Spit(f / "b.blk", "block B main ld\nrung\n  LD %I1\n  ST %Q1\nrung\n  LD %I1\n"
                    "  TON %R20 - %R23 -> -\n");
  const Outcome r = Logicc(f, {"compile", "--cpu", "MOX-1L", "--type", "3", "b.blk"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(Has(r.err, "b.blk:7:3: error 8287: ")) << r.err;
  EXPECT_FALSE(std::filesystem::exists(f / "B.pdt"));
}

// A ladder function whose IL form stores its result with a move the CPU's
// instruction set lacks (the sets without the IL instructions) cannot be
// converted for that CPU: refused at its line with a number, nothing
// written, the block file of an earlier run left as it was.
TEST(LogiccRefusals, AConversionTakingAnInstructionTheSetLacksIsRefusedAtItsLine) {
  for (const char* cpu : {"MOX-1", "KVQ-2", "KVTC2-R1"}) {
    SCOPED_TRACE(cpu);
    Folder f;
    Spit(f / "b.blk", "block B main ld\nrung\n  LD %I1\n  ST %Q1\nrung\n  LD %Q1\n"
                      "  ADD %R1 %R2 -> %R3\n");
    ASSERT_EQ(Logicc(f, {"compile", "--cpu", cpu, "b.blk"}).status, 0);
    const std::string before = Slurp(f / "B.pdt");
    const Outcome r = Logicc(f, {"--verbose", "compile", "--cpu", cpu, "--type", "3", "b.blk"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "b.blk:7:3: error 8305: ADD cannot be compiled here: converted to IL, it takes an "
              "instruction (id 235) that this CPU's instruction set lacks.\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(Slurp(f / "B.pdt"), before);
    EXPECT_TRUE(std::filesystem::exists(f / "B.nob"));
  }
}

TEST(LogiccRefusals, KeepingTheReferencesOfABlockFileThatIsNotThere) {
  Folder f;
  Spit(f / "b.blk", "block B main ld\nrung\n  LD %I1\n  ST %Q1\n");
  const Outcome r = Logicc(f, {"compile", "--cpu", "MOX-1L", "--keep-refs", "b.blk"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(Has(r.err, "b.blk: error 8298: There is no earlier block file")) << r.err;
  EXPECT_FALSE(Has(r.err, "without a numbered error")) << r.err;
}

// A block file cut after its headers, cut at the end of an instruction,
// with a changed byte, or empty: refused with 8271, exit 1, and -o writes
// nothing.
// Block files a fuzzer made (the harness's first byte, which picks the CPU,
// left off): content no block of this compiler has is refused with its
// number at the file, and no text is written.
TEST(LogiccRefusals, BlockFilesOfContentNoBlockHasAreNumbered) {
  struct Case {
    const char* file;
    const char* cpu;
    const char* error;
  };
  const Case cases[] = {
      {"e126d77b1b9f64d04eafb08e40285f82564acc1b", "KVTC2-R1L", "d.pdt: error 8271"},  // byte 0x07
      {"bb54237f2f5741800797e7d630cf9785f39d2f43", "KVQ-2L", "d.pdt: error 8283"},  // language 0
      {"d0fc9f91f668109a53474d7a78984acd7f63b629", "KVTC2-R1L", "d.pdt: error 8271"},  // type
  };
  Folder f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string bytes = Slurp(std::string(PLC_SOURCE_DIR) +
                                    "/logic_compiler/fuzz/corpus/fuzz_decompile_block/" + c.file);
    ASSERT_GT(bytes.size(), 1u);
    Spit(f / "d.pdt", bytes.substr(1));
    const Outcome r = Logicc(f, {"decompile", "--cpu", c.cpu, "-o", "x.txt", "d.pdt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Has(r.err, c.error)) << r.err;
    EXPECT_FALSE(Has(r.err, "without a numbered error")) << r.err;
    EXPECT_FALSE(std::filesystem::exists(f / "x.txt"));
  }
}

// Compile type 2 of a ladder block without an "accumulators" line: each
// instruction that needs the regions is refused with its number at its
// line and column, on every CPU, and nothing is written; with the line the
// same block compiles.
TEST(LogiccRefusals, CompileType2WithoutAccumulatorRegionsIsNamedAtTheInstruction) {
  for (const char* cpu : {"KVQ-2L", "MOX-1", "KVTC2-R1L"}) {
    const std::vector<const char*> lines = {"ADD %R1 %R2 -> %R3", "SUB %R1 %R2 -> %R3",
                                            "TMR %R10 %R13 -> -"};
    for (const char* line : lines) {
      SCOPED_TRACE(std::string(cpu) + " " + line);
      Folder f;
      const std::string rung = std::string("rung\n  LD %I1\n  ") + line + "\n  ST %Q1\n";
      Spit(f / "b.blk", "block B main ld\n" + rung);
      const Outcome r = Logicc(f, {"compile", "--cpu", cpu, "--type", "2", "b.blk"});
      const std::string mnemonic(line, std::string(line).find(' '));
      // MOX-1's TMR has no flow output: no ENO is stored or loaded behind
      // it, and it needs no region.
      if (std::string(cpu) == "MOX-1" && mnemonic == "TMR") {
        EXPECT_EQ(r.status, 0) << r.err;
        continue;
      }
      EXPECT_EQ(r.status, 1);
      EXPECT_TRUE(Has(r.err, "b.blk:4:3: error 8305: " + mnemonic +
                                 " cannot be compiled here: the block declares no accumulator "
                                 "regions"))
          << r.err;
      EXPECT_FALSE(Has(r.err, "refused this item")) << r.err;
      EXPECT_FALSE(std::filesystem::exists(f / "B.pdt"));
      Spit(f / "b.blk", "block B main ld\naccumulators %M1001 4 %R9001 4\n" + rung);
      const Outcome good = Logicc(f, {"compile", "--cpu", cpu, "--type", "2", "b.blk"});
      EXPECT_EQ(good.status, 0) << good.err;
    }
  }
}

TEST(LogiccRefusals, DamagedBlockFilesAreNotDecompiled) {
  Folder f;
  Spit(f / "b.blk", "block B main ld\nrung\n  LD %I1\n  ST %Q1\n  LD %I2\n  ST %Q2\n");
  ASSERT_EQ(Logicc(f, {"compile", "--cpu", "MOX-1L", "b.blk"}).status, 0);
  const std::string good = Slurp(f / "B.pdt");
  std::string flipped = good;
  flipped[good.size() - 6] ^= 0x01;
  const std::string damaged[] = {good.substr(0, 144), good.substr(0, good.size() - 4), flipped, ""};
  for (const std::string& bytes : damaged) {
    SCOPED_TRACE(bytes.size());
    Spit(f / "C.pdt", bytes);
    const Outcome r = Logicc(f, {"decompile", "--cpu", "MOX-1L", "-o", "c.txt", "C.pdt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Has(r.err, "error 8271")) << r.err;
    EXPECT_FALSE(std::filesystem::exists(f / "c.txt"));
  }
}

}  // namespace

namespace {

// A block of more than 65535 bytes with its header is not compiled: its
// header's size fields and its rung map's rung starts hold 16 bits. A block
// file that large from elsewhere (here one padded past 64 KiB) gets no rung
// recompiled alone either: a rung start that wrapped would name another
// place of the file.
TEST(LogiccRefusals, NoSingleRungRecompilePastTheRungMapsReach) {
  Folder f;
  std::string text = "block BIG main ld\n";
  for (int i = 0; i < 12000; ++i) text += "rung\n  LD %I1\n  ST %Q1\n";
  Spit(f / "big.blk", text);
  const Outcome big = Logicc(f, {"compile", "--cpu", "KVQ-2L", "big.blk"});
  EXPECT_EQ(big.status, 1);
  EXPECT_TRUE(Has(big.err, "error 8272: The block takes 72124 bytes (header and code), more "
                           "than 65535, the most its 16-bit fields describe (the block header's "
                           "size and the rung map's rung starts), although the CPU allows 131072."))
      << big.err;
  EXPECT_FALSE(std::filesystem::exists(f / "BIG.pdt"));
  EXPECT_FALSE(std::filesystem::exists(f / "BIG.nob"));

  Spit(f / "b.blk", "block B main ld\nrung\n  LD %I1\n  ST %Q1\nrung\n  LD %I2\n  ST %Q2\n");
  ASSERT_EQ(Logicc(f, {"compile", "--cpu", "KVQ-2L", "b.blk"}).status, 0);
  std::string pdt = Slurp(f / "B.pdt");
  pdt.resize(24 + 0x10000, '\0');
  Spit(f / "B.pdt", pdt);
  for (const char* rung : {"1", "2"}) {
    const Outcome r = Logicc(f, {"rung", "--cpu", "KVQ-2L", "b.blk", rung});
    EXPECT_EQ(r.status, 1);
    // The padded file is read as every block file is, and its code size
    // no longer reaches its end; each reason keeps the rung from being
    // recompiled.
    EXPECT_TRUE(Has(r.err,
                    "./B.pdt: error 8271: The file is not a recognised block file: the "
                    "code size at offset 0x1E puts the code's end at") ||
                Has(r.err,
                    "lies past the rung map's reach: the block file holds more than 65535 "
                    "bytes after its preamble") ||
                Has(r.err,
                    "lies past the rung map's reach: the rung map ./B.nob does not belong "
                    "to ./B.pdt"))
        << r.err;
    EXPECT_FALSE(Has(r.out, "rewritten")) << r.out;
    EXPECT_EQ(Slurp(f / "B.pdt"), pdt);
  }
}

}  // namespace

namespace {

// A rung recompiled alone while another rung of the block is refused: the
// run is refused with its own number and both earlier files stay.
TEST(LogiccRefusals, NoSingleRungRecompileOfABlockThatDoesNotCompile) {
  Folder f;
  Spit(f / "b.blk", "block B main ld\nrung\n  LD %I1\n  ST %Q1\nrung\n  LD %I2\n  ST %Q2\n");
  ASSERT_EQ(Logicc(f, {"compile", "--cpu", "MOX-1L", "b.blk"}).status, 0);
  const std::string pdt = Slurp(f / "B.pdt");
  Spit(f / "b.blk",
       "block B main ld\nrung\n  LD %I1\n  ST %Q1\nrung\n  LD %I2\n  TMRB %R1 %R2 -> -\n");
  const Outcome r = Logicc(f, {"rung", "--cpu", "MOX-1L", "b.blk", "1"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(Has(r.err, "error 8301: Rung 1 cannot be recompiled: the whole block does not "
                         "compile")) << r.err;
  EXPECT_FALSE(Has(r.err, "error: ")) << r.err;
  EXPECT_TRUE(Has(r.err, "b.blk: note: rung 1 not recompiled")) << r.err;
  EXPECT_EQ(Slurp(f / "B.pdt"), pdt);
}

// A mistake the compile finds in the rung itself is named at its line, as
// compile names it.
TEST(LogiccRefusals, ASingleRungRecompileNamesTheLineOfItsMistake) {
  Folder f;
  Spit(f / "b.blk", "block B main ld\nrung\n  LD %I1\n  ST %Q1\nrung\n  LD %I2\n  ST %Q2\n");
  ASSERT_EQ(Logicc(f, {"compile", "--cpu", "MOX-1L", "b.blk"}).status, 0);
  const std::string pdt = Slurp(f / "B.pdt");
  Spit(f / "b.blk",
       "block B main ld\nrung\n  LD %I1\n  ST %Q1\nrung\n  LD %I2\n  ADD %R9:4 %R1 -> %R2\n");
  const Outcome r = Logicc(f, {"rung", "--cpu", "MOX-1L", "b.blk", "2"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(Has(r.err, "b.blk:7:7: error 8311: The operand %R9 is written 4 bytes wide"))
      << r.err;
  EXPECT_EQ(Slurp(f / "B.pdt"), pdt);
}

// A rung holding a comment is refused with its number at the comment; a
// rung whose edit lowers a highest reference is rewritten, keeps the old
// one in the header and gets the rung map of a whole compile.
TEST(LogiccRefusals, ASingleRungRecompileOfACommentOrALowerReference) {
  Folder f;
  Spit(f / "b.blk",
       "block B main ld\nrung\n  LD %I1\n  ST %Q5\n  comment 5\nrung\n  LD %I2\n  ST %Q2\n");
  ASSERT_EQ(Logicc(f, {"compile", "--cpu", "MOX-1L", "b.blk"}).status, 0);
  const std::string pdt = Slurp(f / "B.pdt");
  const Outcome comment = Logicc(f, {"rung", "--cpu", "MOX-1L", "b.blk", "1"});
  EXPECT_EQ(comment.status, 1);
  EXPECT_TRUE(Has(comment.err, "b.blk:5:3: error 8310: Rung 1 cannot be recompiled alone: it "
                               "holds a comment")) << comment.err;
  EXPECT_EQ(Slurp(f / "B.pdt"), pdt);

  Spit(f / "b.blk", "block B main ld\nrung\n  LD %I1\n  ST %Q5\nrung\n  LD %I2\n  ST %Q2\n");
  ASSERT_EQ(Logicc(f, {"compile", "--cpu", "MOX-1L", "b.blk"}).status, 0);
  Spit(f / "b.blk", "block B main ld\nrung\n  LD %I1\n  ST %Q1\nrung\n  LD %I2\n  ST %Q2\n");
  const Outcome lower = Logicc(f, {"rung", "--cpu", "MOX-1L", "b.blk", "1"});
  EXPECT_EQ(lower.status, 0) << lower.err;
  const Outcome info = Logicc(f, {"info", "B.pdt"});
  EXPECT_EQ(info.status, 0) << info.err;  // the checksum pair matches the file's bytes
  EXPECT_TRUE(Has(info.out, "highest %Q5\n")) << info.out;
  std::filesystem::create_directory(f / "whole");
  ASSERT_EQ(Logicc(f, {"compile", "--cpu", "MOX-1L", "-o", "whole", "b.blk"}).status, 0);
  EXPECT_EQ(Slurp(f / "B.nob"), Slurp(f / "whole/B.nob"));
}

}  // namespace

namespace {

// A converted block has no rung map: its compile removes the earlier one,
// but only with the run's files, so a refusal later in the run keeps it.
TEST(LogiccRefusals, AConvertedBlockRemovesItsOldRungMapOnlyWithTheRun) {
  Folder f;
  Spit(f / "b.blk", "block B main ld\nrung\n  LD %I1\n  ST %Q1\n");
  Spit(f / "c.blk", "block C main ld\nrung\n  LD %I1\n  JMP 7\n");
  ASSERT_EQ(Logicc(f, {"compile", "--cpu", "MOX-1L", "b.blk"}).status, 0);
  const std::string pdt = Slurp(f / "B.pdt");
  const std::string nob = Slurp(f / "B.nob");
  ASSERT_FALSE(nob.empty());
  const Outcome refused =
      Logicc(f, {"compile", "--cpu", "MOX-1L", "--type", "3", "b.blk", "c.blk"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_TRUE(Has(refused.err, "c.blk:4:7: error 8290: ")) << refused.err;
  EXPECT_EQ(Slurp(f / "B.pdt"), pdt);
  EXPECT_EQ(Slurp(f / "B.nob"), nob);
  ASSERT_EQ(Logicc(f, {"compile", "--cpu", "MOX-1L", "--type", "3", "b.blk"}).status, 0);
  EXPECT_FALSE(std::filesystem::exists(f / "B.nob"));
  EXPECT_NE(Slurp(f / "B.pdt"), pdt);
}

// A DO_IO range in bit memory: the header's highest reference is its last
// end as written, not the first bit of that end's byte.
TEST(LogiccRefusals, ADoIoRangeInBitMemoryReachesItsLastEndInTheHeader) {
  Folder f;
  Spit(f / "b.blk", "block B main ld\nrung\n  LD %I1\n  DO_IO %I1 %I16 %R1\n");
  ASSERT_EQ(Logicc(f, {"compile", "--cpu", "MOX-1L", "b.blk"}).status, 0);
  const Outcome info = Logicc(f, {"info", "B.pdt"});
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_TRUE(Has(info.out, "highest %I16\n")) << info.out;
}

// The generation-2 TMR converted to IL (no hint, its always-on AND and ENO
// store behind it) is a file the decompiler reads: its text compiles to the
// same bytes.
TEST(LogiccRefusals, AConvertedGeneration2TimerDecompilesToTheSameBytes) {
  Folder f;
  Spit(f / "b.blk",
       "block B main ld\nrung\n  LD %I1\n  AND %I2\n  TMR %R10 %R13 -> -\n  ST %Q1\n"
       "  AND %I3\n  ST %Q2\n");
  ASSERT_EQ(Logicc(f, {"compile", "--cpu", "KVTC2-R1L", "--type", "3", "b.blk"}).status, 0);
  const Outcome back = Logicc(f, {"decompile", "--cpu", "KVTC2-R1L", "-o", "d.blk", "B.pdt"});
  ASSERT_EQ(back.status, 0) << back.err;
  EXPECT_TRUE(Has(Slurp(f / "d.blk"), "\n  TMR %R10:6 %R13\n  ST %Q1\n")) << Slurp(f / "d.blk");
  std::filesystem::create_directory(f / "again");
  ASSERT_EQ(Logicc(f, {"compile", "--cpu", "KVTC2-R1L", "-o", "again", "d.blk"}).status, 0);
  EXPECT_EQ(Slurp(f / "again/B.pdt"), Slurp(f / "B.pdt"));
}

}  // namespace

namespace {

// An operand whose address the code cannot hold is named at its column on
// every road that compiles it: a ladder block, its conversion to IL, an IL
// block and a rung recompiled alone; nothing is written.
TEST(LogiccRefusals, AddressRefusalsPointAtTheOperandOnEveryRoad) {
  struct Case {
    const char* road;
    const char* cpu;
    const char* operation;  // the line after LD %I1
    const char* where;
  } cases[] = {
      {"ld", "MOX-1L", "  ADD %M2 1 -> %R3", "b.blk:5:7: error 8296: "},
      {"type3", "MOX-1L", "  ADD %M2 1 -> %R3", "b.blk:5:7: error 8296: "},
      {"il", "MOX-1L", "  ADD %M2 1 -> %R3", "b.blk:4:7: error 8296: "},
      {"rung", "MOX-1L", "  ADD %M2 1 -> %R3", "b.blk:5:7: error 8296: "},
      {"ld", "KVTC2-R1L", "  MOVE_BOOL %M1 3 -> %M1023", "b.blk:5:22: error 8294: "},
      {"type3", "KVTC2-R1L", "  MOVE_BOOL %M1 3 -> %M1023", "b.blk:5:22: error 8294: "},
      {"rung", "KVTC2-R1L", "  MOVE_BOOL %M1 3 -> %M1023", "b.blk:5:22: error 8294: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.road) + " " + c.cpu + c.operation);
    Folder f;
    const std::string road = c.road;
    const std::string head = road == "il" ? "block B main il\naccumulators %M1001 4 %R9001 4\n"
                                          : "block B main ld\naccumulators %M1001 4 %R9001 4\nrung\n";
    const std::string body = std::string("  LD %I1\n") + c.operation + "\n  ST %Q1\n";
    std::vector<std::string> args = {"compile", "--cpu", c.cpu, "b.blk"};
    std::string before;
    if (road == "type3") args = {"compile", "--cpu", c.cpu, "--type", "3", "b.blk"};
    if (road == "rung") {
      Spit(f / "b.blk", head + "  LD %I1\n  ST %Q1\n");
      ASSERT_EQ(Logicc(f, {"compile", "--cpu", c.cpu, "b.blk"}).status, 0);
      before = Slurp(f / "B.pdt");
      args = {"rung", "--cpu", c.cpu, "b.blk", "1"};
    }
    Spit(f / "b.blk", head + body);
    const Outcome r = Logicc(f, args);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Has(r.err, c.where)) << r.err;
    if (road == "rung")
      EXPECT_EQ(Slurp(f / "B.pdt"), before);
    else
      EXPECT_FALSE(std::filesystem::exists(f / "B.pdt"));
  }
}

// A rung number is decimal digits (else a usage mistake, exit 2); one past
// the block's rungs, or past the rungs of the rung map it would be found
// through, is refused with 8299; neither file changes.
TEST(LogiccRefusals, ARungPastTheRungMapIsNumbered) {
  Folder f;
  Spit(f / "b.blk", "block B main ld\nrung\n  LD %I1\n  ST %Q1\nrung\n  LD %I2\n  ST %Q2\n");
  ASSERT_EQ(Logicc(f, {"compile", "--cpu", "MOX-1L", "b.blk"}).status, 0);
  const std::string pdt = Slurp(f / "B.pdt"), nob = Slurp(f / "B.nob");
  struct Case {
    const char* text;  // the block text the rung is taken from
    const char* rung;
    int status;
    const char* message;
  } cases[] = {
      {"", "3", 1, "b.blk: error 8299: Rung 3 lies past the rung map's reach: the block has 2 rungs."},
      {"rung\n  LD %I3\n  ST %Q3\n", "3", 1,
       "b.blk: error 8299: Rung 3 lies past the rung map's reach: the rung map holds 2 rungs."},
      {"", "+1", 2, "'+1' is not a rung number (1 to 65535)"},
      {"", " 1", 2, "' 1' is not a rung number"},
      {"", "-1", 2, "'-1' is not a rung number"},
      {"", "1x", 2, "'1x' is not a rung number"},
      {"", "0", 2, "'0' is not a rung number"},
      {"", "65536", 2, "'65536' is not a rung number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + c.rung);
    Spit(f / "b.blk",
         std::string("block B main ld\nrung\n  LD %I1\n  ST %Q1\nrung\n  LD %I2\n  ST %Q2\n") +
             c.text);
    const Outcome r = Logicc(f, {"rung", "--cpu", "MOX-1L", "--", "b.blk", c.rung});
    EXPECT_EQ(r.status, c.status);
    EXPECT_TRUE(Has(r.err, c.message)) << r.err;
    EXPECT_EQ(Slurp(f / "B.pdt"), pdt);
    EXPECT_EQ(Slurp(f / "B.nob"), nob);
  }
}

}  // namespace
