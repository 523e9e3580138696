// length_reach_sweep_test.cpp - an operand whose size an instruction's
// length gives is measured over every unit its code covers. Every slot of
// both generations' list sets that a length sizes (the database's in_bylen
// and out_bylen) has a case below, written from what the instruction does
// with its length, not from the database: a line with the operand in a
// register area and in a bit area and the units its code covers there.
// Placed with its last unit on the last unit the code can name, the line
// compiles and the header's highest reference is that unit; placed one
// unit further (a byte in a bit area where the operand is words), it is
// refused at the operand (8294 or 8314). A BOOL string in bit memory is
// also written with its size in bits. A ladder line is placed in a block
// converted to IL too, where the conversion takes the box. (A generation-3 BOOL string in
// bit memory starts on bit 4096 at the latest: placed there, the header
// counts all its bits.) A slot the database sizes by a
// length and no case names fails the sweep: a new row needs its case.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "base/code_reader.h"
#include "base/ebin_compilehelper.h"
#include "base/ebin_operandcontract.h"
#include "base/operand_sweep.h"
#include "listcompile/harness_outcome.h"

// File-local names in a namespace of their own (the tests are compiled a
// few files to a unit).
namespace {
namespace length_reach_sweep {

struct Cpu {
  const char* name;
  int generation;
  long lastR, lastM;  // the last register of %R, the last bit of %M the code names
  // The last bit a BOOL function operand of bit memory may start on (8285
  // above it: the code's word-address form holds no higher one); 0: any.
  long lastBitStart;
};
const Cpu kCpus[] = {{"MOX-1L", 3, 32767, 32767, 4096}, {"KVTC2-R1L", 2, 10240, 1024, 0}};

// One case: the line (in an IL or ladder block) with '@' for the area and
// reference of the swept operand, which is input (output) k of the line's
// instruction; the units its code covers from there in a register area and
// in a bit area (0: the case does not place it there); whether it is bits
// in a bit area (else whole bytes from a byte's first bit).
struct Case {
  int generation;  // 0: both
  const char* language;
  const char* line;
  bool output;
  int k;
  long registers, bits;
  bool bitString;
};

// ORDER LENGTH CASES: by mnemonic. A word is 16 bits of a bit area, a
// DINT two words; bytes take the registers they end in.
const Case kCases[] = {
    {3, "ld", "ARRMOVE_B8 %@ 1 1 1 9 -> %R100", false, 0, 5, 72, false},
    {3, "ld", "ARRMOVE_B8 %R1 1 1 1 9 -> %@", true, 0, 5, 72, false},
    {0, "ld", "ARRMOVE_BOOL %@ 1 1 1 20 -> %R100", false, 0, 2, 20, true},
    {0, "ld", "ARRMOVE_BOOL %R1 1 1 1 20 -> %@", true, 0, 2, 20, true},
    {3, "ld", "ARRMOVE_BYTE %@ 1 1 1 9 -> %R100", false, 0, 5, 72, false},
    {3, "ld", "ARRMOVE_BYTE %R1 1 1 1 9 -> %@", true, 0, 5, 72, false},
    {3, "ld", "ARRMOVE_DINT %@ 1 1 1 9 -> %R100", false, 0, 18, 288, false},
    {3, "ld", "ARRMOVE_DINT %R1 1 1 1 9 -> %@", true, 0, 18, 288, false},
    {0, "ld", "ARRMOVE_INT %@ 1 1 1 9 -> %R100", false, 0, 9, 144, false},
    {0, "ld", "ARRMOVE_INT %R1 1 1 1 9 -> %@", true, 0, 9, 144, false},
    {0, "ld", "BITPOS %@ 3 -> %R5", false, 0, 3, 48, false},
    {2, "ld", "BITSEQ %@ %R2 3", false, 0, 3, 48, false},
    // The sequencer's bits are whole words in either area.
    {0, "ld", "BITSEQB %R100 - - %R1 %@ 20", false, 4, 2, 32, false},
    {3, "ld", "BITSET %@ %R2 3", false, 0, 3, 48, false},
    {3, "ld", "BIT_MASK %@ %R2 3 -> %R20", false, 0, 3, 48, false},
    {3, "ld", "BIT_MASK %R1 %R2 3 -> %@", true, 0, 3, 48, false},
    {0, "ld", "BIT_TEST %@ %R2 3", false, 0, 3, 48, false},
    {3, "ld", "BLKCLR %@ 10", false, 0, 10, 160, false},
    {3, "ld", "BLKMV_DINT 1 2 3 4 5 6 7 -> %@", true, 0, 14, 224, false},
    {3, "ld", "BLKMV_DW 1 2 3 4 5 6 7 -> %@", true, 0, 14, 224, false},
    {0, "ld", "BLKMV_INT 1 2 3 4 5 6 7 -> %@", true, 0, 7, 112, false},
    {3, "ld", "BLKMV_REAL 1 2 3 4 5 6 7 -> %@", true, 0, 14, 224, false},
    {3, "il", "ILBIT2O %@ %R10 3 -> %R20", false, 0, 3, 48, false},
    {3, "il", "ILBIT2O %R1 %R10 3 -> %@", true, 0, 3, 48, false},
    {0, "il", "ILBITOP %@ %R2 3", false, 0, 3, 48, false},
    {0, "il", "ILBITPOS %@ 3", false, 0, 3, 48, false},
    {0, "il", "ILBITSEQ %R100 %I1 %I2 %R1 %@ 20", false, 4, 2, 32, false},
    {0, "il", "ILBITTST %@ %R2 3", false, 0, 3, 48, false},
    {0, "il", "ILMASKCMP %@ %R2 %R3 %R4 2 -> %R10 %R11", false, 0, 2, 32, false},
    {0, "il", "ILMASKCMP %R1 %@ %R3 %R4 2 -> %R10 %R11", false, 1, 2, 32, false},
    {0, "il", "ILMASKCMP %R1 %R2 %@ %R4 2 -> %R10 %R11", false, 2, 2, 32, false},
    {0, "il", "ILSHIFTB %I1 %M100 %@ 20 -> %M200", false, 2, 2, 20, true},
    {0, "il", "ILSHIFTW %I1 %R1 %@ 9 -> %R20", false, 2, 9, 144, false},
    {3, "il", "ILSHL %@ 3 2 %I4 -> %R20", false, 0, 2, 32, false},
    {3, "il", "ILSHL %R1 3 2 %I4 -> %@", true, 0, 2, 32, false},
    {0, "il", "ILSRCH_BYTE %@ 1 %R20 3 -> %R10", false, 0, 2, 24, false},
    {0, "il", "ILSRCH_WORD %@ 1 %R20 4 -> %R10", false, 0, 4, 64, false},
    {0, "il", "ISRCH_DINT %@ %R2 %R10:4 5 -> %R20", false, 0, 10, 160, false},
    {0, "ld", "MASKCMP %@ %R2 %R3 %R4 2 -> %R5 %R6", false, 0, 2, 32, false},
    {0, "ld", "MASKCMP %R1 %@ %R3 %R4 2 -> %R5 %R6", false, 1, 2, 32, false},
    {0, "ld", "MASKCMP %R1 %R2 %@ %R4 2 -> %R5 %R6", false, 2, 2, 32, false},
    {3, "ld", "MOVDINT46 %@ 3 -> %R20", false, 0, 6, 96, false},
    {3, "ld", "MOVDINT46 %R1 3 -> %@", true, 0, 6, 96, false},
    {3, "ld", "MOVE %@ 10 -> %R1", false, 0, 10, 160, false},
    {3, "ld", "MOVE %R1 10 -> %@", true, 0, 10, 160, false},
    {0, "ld", "MOVE_BOOL %@ 20 -> %M1", false, 0, 2, 20, true},
    {0, "ld", "MOVE_BOOL %I1 20 -> %@", true, 0, 2, 20, true},
    {0, "ld", "MOVE_INT %@ 3 -> %R1", false, 0, 3, 48, false},
    {0, "ld", "MOVE_INT %R1 3 -> %@", true, 0, 3, 48, false},
    {0, "ld", "MOVE_WORD %@ 3 -> %R1", false, 0, 3, 48, false},
    {0, "ld", "MOVE_WORD %R1 3 -> %@", true, 0, 3, 48, false},
    {3, "ld", "MOVREAL46 %@ 3 -> %R20", false, 0, 6, 96, false},
    {3, "ld", "MOVREAL46 %R1 3 -> %@", true, 0, 6, 96, false},
    {0, "ld", "MOVWORD46 %@ 3 -> %R20", false, 0, 3, 48, false},
    {0, "ld", "MOVWORD46 %R1 3 -> %@", true, 0, 3, 48, false},
    {0, "ld", "SHIFTB - %M100 %@ 20 -> %M200", false, 2, 2, 20, true},
    {0, "ld", "SHIFTW - %R1 %@ 9 -> %R20", false, 2, 9, 144, false},
    {3, "ld", "SHL %@ %R2 4 -> - %R40", false, 0, 4, 64, false},
    {3, "ld", "SHL %R1 %R2 4 -> - %@", true, 1, 4, 64, false},
    {0, "ld", "SRCH_BYTE %@ 1 %R20 3 -> %R10", false, 0, 2, 24, false},
    {0, "ld", "SRCH_DINT %@ %R2 %R10:4 5 -> %R20", false, 0, 10, 160, false},
    {0, "ld", "SRCH_WORD %@ 1 %R20 4 -> %R10", false, 0, 4, 64, false},
};

// ORDER LAID OUT: the slots a length sizes through a layout of their own,
// measured by the tests named.
struct LaidOut {
  const char* mnemonic;
  const char* why;
};
const LaidOut kLaidOut[] = {
    {"BLENDING", "a motion parameter block (MotionBlocks tests)"},
    {"COMMREQ", "the command block's words (LogiccOperandReach)"},
    {"DO_IO", "the range between its ends (LogiccOperandReach.ByteCounts...)"},
    {"DRUM", "the drum's steps (listwalker tests)"},
    {"FINDHOME", "a motion parameter block (MotionBlocks tests)"},
    {"GOHOME", "a motion parameter block (MotionBlocks tests)"},
    {"ICOMMREQ", "the command block's words (LogiccOperandReach)"},
    {"IDRUM", "the drum's steps (listwalker tests)"},
    {"ILBLENDING", "a motion parameter block (MotionBlocks tests)"},
    {"ILFINDHOME", "a motion parameter block (MotionBlocks tests)"},
    {"ILGOHOME", "a motion parameter block (MotionBlocks tests)"},
    {"ILJOGGING", "a motion parameter block (MotionBlocks tests)"},
    {"ILSTOPMOTION", "a motion parameter block (MotionBlocks tests)"},
    {"JOGGING", "a motion parameter block (MotionBlocks tests)"},
    {"STOPMOTION", "a motion parameter block (MotionBlocks tests)"},
};

std::string Placed(const char* line, MoxMemoryRangeEnum area, long at,
                   const std::string& size = "") {
  std::string s = line;
  s.replace(s.find('@'), 1, std::string(area == MOX_M ? "M" : "R") + std::to_string(at) + size);
  return s;
}

std::string MnemonicOf(const std::string& line) { return line.substr(0, line.find(' ')); }

using Outcome = lw_test::HarnessOutcome;

// Compiles the line in a block of its language, or (converted) a ladder
// block converted to IL.
Outcome Compile(const char* cpu, const char* language, const std::string& line,
                bool converted = false) {
  const std::string text = std::string("block T main ") + language +
                           "\naccumulators %M601 4 %R5001 4 %M641 8\n" +
                           (std::string(language) == "ld" ? "rung\n" : "") + "LD %I1\n" + line +
                           "\n";
  return lw_test::CompileInHarness(cpu, converted, text);
}

std::uint32_t HeaderHighest(const lw_test::Bytes& pdt, MoxMemoryRangeEnum area) {
  const int slot = EBin_Compile_Helper::HighestReferenceSlot(area);
  return lw_test::LE16(pdt, 24 + 62 + 2 * static_cast<std::size_t>(slot));
}

// Every slot of a set a length sizes: (mnemonic, output, declared index).
using Sized = std::tuple<std::string, bool, int>;
std::set<Sized> SizedSlots(const Cpu& cpu) {
  std::set<Sized> sized;
  HInstructionSet* set = SornGetCpuDefinition(cpu.name)->GetInstructionSet();
  for (const HInstructionDefinition* def : set->All()) {
    if (set->IdOfMnemonic(def->Mnemonic()) != def->GetInstID()) continue;
    logic_compiler::InstructionSlots slots;
    logic_compiler::DescribeSlots(*def, cpu.generation, slots);
    for (const auto* list : {&slots.inputs, &slots.outputs})
      for (const logic_compiler::OperandSlot& s : *list)
        if (s.byLength) sized.insert({def->Mnemonic(), s.output, s.index});
  }
  return sized;
}

// A BOOL string in bit memory written with its size in bits: the bits its
// length gives compile to the plain operand's bytes; as many bits as the
// length would be bytes are refused at the operand (8311).
void WrittenBits(const Cpu& cpu, const Case& c, long at, long units, const lw_test::Bytes& plain) {
  const std::string fits = Placed(c.line, MOX_M, at, ":X" + std::to_string(units));
  const Outcome same = Compile(cpu.name, c.language, fits);
  EXPECT_TRUE(same.compiled && same.pdt == plain) << fits << ": " << same.console;
  const std::string bytes = Placed(c.line, MOX_M, at, ":X" + std::to_string(8 * units));
  const Outcome refused = Compile(cpu.name, c.language, bytes);
  EXPECT_EQ(refused.number, 8311u) << bytes << ": " << refused.console;
  EXPECT_EQ(refused.operand, c.k) << bytes;
}

TEST(LengthReachSweep, EveryLengthSizedOperandIsMeasuredOverWhatItsCodeCovers) {
  int placed = 0, compiled = 0, convertedCount = 0;
  for (const Cpu& cpu : kCpus) {
    std::set<Sized> unnamed = SizedSlots(cpu);
    for (const Case& c : kCases) {
      if (c.generation != 0 && c.generation != cpu.generation) continue;
      unnamed.erase({MnemonicOf(c.line), c.output, c.k});
      for (const MoxMemoryRangeEnum area : {MOX_R, MOX_M}) {
        const long units = area == MOX_R ? c.registers : c.bits;
        if (units == 0) continue;
        const long end = area == MOX_R ? cpu.lastR : cpu.lastM;
        long at = end - units + 1;
        const bool bytes = area == MOX_M && !c.bitString;
        if (bytes) at -= (at - 1) % 8;  // from a byte's first bit
        // A bit string that cannot start near the end is measured from the
        // last bit it may start on.
        const bool startLimited = c.bitString && area == MOX_M && cpu.lastBitStart > 0 &&
                                  at > cpu.lastBitStart;
        if (startLimited) at = cpu.lastBitStart;
        const long past = at + (bytes ? 8 : 1);
        // A ladder line is also converted to IL (--type 3); a box the
        // conversion refuses (8286, 8287) is refused wherever it stands.
        for (const bool converted : {false, true}) {
          if (converted && std::string(c.language) != "ld") continue;
          const std::string road = converted ? " --type 3" : "";
          bool compiles = true;
          {
            const std::string line = Placed(c.line, area, at);
            SCOPED_TRACE(std::string(cpu.name) + " " + c.language + road + ": " + line);
            const Outcome o = Compile(cpu.name, c.language, line, converted);
            ++placed;
            if (!o.compiled) {
              compiles = false;
              if (!converted || o.number == 8294 || o.number == 8314)
                ADD_FAILURE() << "refused: " << o.console;
            } else {
              ++compiled;
              if (converted) ++convertedCount;
              EXPECT_EQ(HeaderHighest(o.pdt, area), static_cast<std::uint32_t>(at + units - 1));
              if (c.bitString && area == MOX_M && !converted)
                WrittenBits(cpu, c, at, units, o.pdt);
            }
          }
          if (startLimited) continue;
          const std::string line = Placed(c.line, area, past);
          SCOPED_TRACE(std::string(cpu.name) + " " + c.language + road + ": " + line);
          const Outcome o = Compile(cpu.name, c.language, line, converted);
          ++placed;
          EXPECT_FALSE(o.compiled) << "compiled, though its code runs past the last unit";
          if (!compiles) continue;
          EXPECT_TRUE(o.number == 8294 || o.number == 8314) << o.console;
          EXPECT_EQ(o.output, c.output) << o.console;
          EXPECT_EQ(o.operand, c.k) << o.console;
        }
      }
    }
    for (const LaidOut& l : kLaidOut)
      for (auto it = unnamed.begin(); it != unnamed.end();)
        it = std::get<0>(*it) == l.mnemonic ? unnamed.erase(it) : std::next(it);
    for (const Sized& s : unnamed)
      ADD_FAILURE() << cpu.name << ": no case for " << std::get<0>(s)
                    << (std::get<1>(s) ? " output " : " input ") << std::get<2>(s);
  }
  EXPECT_GT(placed, 0);
  EXPECT_GT(convertedCount, 0);
  std::printf("%d placements, %d compiled, %d of them converted\n", placed, compiled, convertedCount);
}

}  // namespace length_reach_sweep
}  // namespace
