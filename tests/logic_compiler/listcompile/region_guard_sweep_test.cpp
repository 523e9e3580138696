// region_guard_sweep_test.cpp - a block's own operands never meet the
// memory the IL code writes on its own. Every shape of operand (a single
// unit, a DINT, a range a length sizes, a bit range, an extent the
// instruction fixes) is placed on every edge of every region (the ENO bit
// and the boolean levels, the integer accumulators of nesting 1 to 8 in a
// register area and in a bit area, the conversion's temporaries): its last
// unit on the region's first or just before it, its first unit on the
// region's first, its last unit on the region's last, its first unit on
// the region's last or just after it. In a ladder block converted to IL and in
// an IL block, on a CPU of each generation, an operand that meets a region
// (as the README measures the regions; an IL block's own ENO bit, named
// as a bit, meets none) is refused at the operand (8305);
// one that does not is refused at the operand for another reason or
// compiles, and then the code, read by the tests' own reader, names the
// regions' memory only inside them and never at the operand's units.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/code_reader.h"
#include "base/operand_sweep.h"
#include "listcompile/convertld2il_fixture.h"
#include "listcompile/harness_outcome.h"

// File-local names in a namespace of their own (the tests are compiled a
// few files to a unit).
namespace {
namespace region_guard_sweep {

using code_reader::Addressed;
using code_reader::CodeRecord;

// A run of units (bits of a bit area, registers of a register area).
struct Units {
  MoxMemoryRangeEnum area = MOX_NONE;
  long first = 0, last = 0;
  bool Meets(const Units& o) const {
    return area == o.area && first <= o.last && o.first <= last;
  }
};

// The regions of the layouts swept, as the README measures them: ENO and a
// bit for each boolean level and the one above (%M801, nesting 4); the
// temporaries (%M761, 8); the integer accumulators, a word for each level
// from 0 to the nesting and a DINT's high word, 16 bits a word in %M.
constexpr long kBoolStart = 801, kBoolNesting = 4, kTempStart = 761, kTempNesting = 8;
constexpr long kIntRegister = 5001, kIntBit = 561;

struct Layout {
  bool converted;
  bool bitArea;  // the integer accumulators in %M, else in %R
  int nesting;   // of the integer accumulators
  std::string Line() const {
    return "accumulators %M" + std::to_string(kBoolStart) + " " + std::to_string(kBoolNesting) +
           (bitArea ? " %M" + std::to_string(kIntBit) : " %R" + std::to_string(kIntRegister)) +
           " " + std::to_string(nesting) +
           (converted ? " %M" + std::to_string(kTempStart) + " " + std::to_string(kTempNesting)
                      : "") +
           "\n";
  }
  Units Integer() const {
    const long start = bitArea ? kIntBit : kIntRegister;
    return {bitArea ? MOX_M : MOX_R, start, start + (bitArea ? 16 : 1) * (nesting + 2) - 1};
  }
  // What the IL code writes on its own.
  std::vector<Units> Own() const {
    std::vector<Units> own = {{MOX_M, kBoolStart, kBoolStart + kBoolNesting + 1}, Integer()};
    if (converted) own.push_back({MOX_M, kTempStart, kTempStart + kTempNesting - 1});
    return own;
  }
  // Whether an operand covering reach meets what the block may not reach:
  // an IL block's ENO bit is its own to read and write as a bit.
  bool Meets(const Units& reach) const {
    if (!converted && reach.area == MOX_M && reach.first == kBoolStart && reach.last == kBoolStart)
      return false;
    const std::vector<Units> own = Own();
    return std::any_of(own.begin(), own.end(), [&](const Units& o) { return o.Meets(reach); });
  }
};

// One shape of operand: the line (or lines) of the instruction, '@' the
// reference of the swept operand, which is output (or input) k of the
// last line's instruction and covers `units` units from there.
struct Shape {
  const char* name;
  const char* text;
  long units;
  bool output;
  int k;
};

std::vector<Shape> Shapes(int generation, bool converted, bool bitArea) {
  const bool g3 = generation == 3;
  const char* dint = g3 ? (converted ? "ADD_DINT %R1:4 %R3:4 -> %@:4"
                                     : "ILADDD %R1:4 %R3:4\nST_DINT %@:4")
                        : "ADD_DINT2 %R1:4 DINT#5 -> %@:4";
  if (bitArea)
    return {{"single bit", "ST %@", 1, true, 0},
            {"DINT", dint, 32, true, 0},
            {"length of words", "MOVE_WORD %R1 2 -> %@", 32, true, 0},
            {"bit range", "MOVE_BOOL %I1 12 -> %@", 12, true, 0},
            g3 ? Shape{"extent of a clear", "BLKCLR %@ 3", 48, false, 0}
               : Shape{"extent of integers", "MOVE_INT %R1 3 -> %@", 48, true, 0}};
  return {{"single register", "ADD %R1 %R2 -> %@", 1, true, 0},
          {"DINT", dint, 2, true, 0},
          {"length of integers", "MOVE_INT %R1 3 -> %@", 3, true, 0},
          {"bit range", "MOVE_BOOL %I1 40 -> %@", 3, true, 0},
          {"control block", "TMR %@ 100", 3, false, 0}};
}

// Code that has the regions written: a DINT and a nested sum in the
// integer accumulators, a timer's reset in a temporary.
std::string Prefix(int generation, bool converted) {
  const bool g3 = generation == 3;
  if (converted)
    return std::string("rung\nLD %I1\n") +
           (g3 ? "ADD_DINT %R1:4 %R3:4 -> %R5:4\n" : "ADD_DINT2 %R1:4 DINT#5 -> %R5:4\n") +
           "ST %Q1\nrung\nLD %I1\nLD %I2\n" +
           (g3 ? "TON %R20 - %R23 -> -\n" : "TMRB %R20 - %R23 -> -\n") + "ST %Q2\n";
  return std::string("LD %I1\nILADDD %R1:4 %R3:4\nST_DINT %R5:4\n") +
         "LD_INT %R1\nhint 0 6\nLD_INT %R4\n" +
         (g3 ? "ILADDNEST\n" : "ILNESTADD\n") + "ST_INT %R7\n";
}

std::string Placed(const char* text, MoxMemoryRangeEnum area, long at) {
  std::string s = text;
  const std::size_t p = s.find('@');
  s.replace(p, 1, std::string(area == MOX_M ? "M" : "R") + std::to_string(at));
  return s;
}

using Outcome = lw_test::HarnessOutcome;

Outcome Compile(const char* cpu, bool converted, const std::string& text) {
  return lw_test::CompileInHarness(cpu, converted, text);
}

// The units a read operand of the code may cover: a bit; a word operand
// two registers, or 32 bits of a bit area (a DINT's two words).
Units Covered(const Addressed& a) {
  const long from = static_cast<long>(a.ref);
  if (a.bit) return {a.area, from, from};
  return {a.area, from, from + (code_reader::IsRegisterArea(a.area) ? 2 : 32) - 1};
}

// The swept operand's own records: its reference and, of a generation-3
// DINT, its high word.
bool IsSwept(const Addressed& a, MoxMemoryRangeEnum area, long at, bool dint) {
  if (a.area != area) return false;
  const long ref = static_cast<long>(a.ref);
  return ref == at || (dint && ref == at + (area == MOX_M ? 16 : 1));
}

// What is wrong with the code of a compiled placement; empty when nothing.
std::string CodeFault(HInstructionSet* set, const Layout& layout, const Units& swept, bool dint,
                      const lw_test::Bytes& pdt) {
  std::vector<CodeRecord> records;
  std::string why;
  if (!code_reader::ReadCode(pdt, 144, set, records, why)) return "the code does not read: " + why;
  const std::vector<Units> own = layout.Own();
  for (const CodeRecord& r : records) {
    if (r.hint) continue;  // the hints name the regions' starts, no memory written
    for (const Addressed& a : r.operands) {
      if (a.area != swept.area || IsSwept(a, swept.area, swept.first, dint)) continue;
      // The block's other operands lie far below the regions.
      if (a.area == MOX_R && a.ref < 100) continue;
      const Units c = Covered(a);
      if (c.Meets(swept))
        return "the code names " + std::to_string(c.first) + " within the operand's units";
      if (std::none_of(own.begin(), own.end(), [&](const Units& o) {
            return o.area == c.area && o.first <= c.first && c.last <= o.last;
          }))
        return "the code names " + std::to_string(c.first) + " outside the regions measured";
    }
  }
  return {};
}

TEST(RegionGuardSweep, EveryOperandShapeOnEveryEdgeOfEveryRegion) {
  struct Cpu {
    const char* name;
    int generation;
  };
  const Cpu cpus[] = {{"MOX-1L", 3}, {"KVTC2-R1L", 2}};
  int compiled = 0, refusedAtRegion = 0, refusedOtherwise = 0;
  for (const Cpu& cpu : cpus) {
    HInstructionSet* set = SornGetCpuDefinition(cpu.name)->GetInstructionSet();
    for (const bool converted : {true, false}) {
      for (const bool bitArea : {false, true}) {
        for (int nesting = 1; nesting <= 8; ++nesting) {
          const Layout layout{converted, bitArea, nesting};
          // Every region at the first nesting; the integer accumulators'
          // last edge at every nesting.
          std::vector<Units> swept = {layout.Integer()};
          if (nesting == 1) swept = layout.Own();
          for (const Units& region : swept) {
            for (const Shape& shape : Shapes(cpu.generation, converted, region.area == MOX_M)) {
              const bool dint = std::string(shape.name) == "DINT";
              const long placements[] = {region.first - shape.units,
                                         region.first - shape.units + 1,
                                         region.first,
                                         region.last - shape.units + 1,
                                         region.last,
                                         region.last + 1};
              for (const long at : placements) {
                if (at < 1) continue;
                const Units reach{region.area, at, at + shape.units - 1};
                const bool meets = layout.Meets(reach);
                const std::string line = Placed(shape.text, region.area, at);
                const std::string text = std::string("block T main ") +
                                         (converted ? "ld\n" : "il\n") + layout.Line() +
                                         Prefix(cpu.generation, converted) +
                                         (converted ? "rung\n" : "") + "LD %I1\n" + line + "\n";
                SCOPED_TRACE(std::string(cpu.name) + " " + shape.name + (meets ? ", meets" : "") +
                             "\n" + text);
                const Outcome o = Compile(cpu.name, converted, text);
                const std::string mnemonic = line.substr(line.rfind('\n') + 1,
                                                         line.find(' ', line.rfind('\n') + 1) -
                                                             line.rfind('\n') - 1);
                if (o.compiled) {
                  EXPECT_FALSE(meets) << "compiled, though the operand meets a region";
                  EXPECT_EQ(CodeFault(set, layout, reach, dint && cpu.generation == 3, o.pdt), "");
                  ++compiled;
                  continue;
                }
                // Refused at the operand, with no file.
                EXPECT_NE(o.number, 0u) << o.console;
                EXPECT_EQ(o.mnemonic, mnemonic) << o.console;
                EXPECT_EQ(o.operand, shape.k) << o.console;
                EXPECT_EQ(o.output, shape.output) << o.console;
                EXPECT_FALSE(o.fileWritten);
                if (meets) {
                  EXPECT_EQ(o.number, 8305u) << o.console;
                  ++refusedAtRegion;
                } else {
                  EXPECT_NE(o.number, 8305u) << o.console;
                  ++refusedOtherwise;
                }
              }
            }
          }
        }
      }
    }
  }
  // The sweep reaches both outcomes in numbers.
  EXPECT_GT(compiled, 150);
  EXPECT_GT(refusedAtRegion, 150);
  std::printf("%d compiled, %d refused at a region, %d refused otherwise\n", compiled,
              refusedAtRegion, refusedOtherwise);
}

}  // namespace region_guard_sweep
}  // namespace
