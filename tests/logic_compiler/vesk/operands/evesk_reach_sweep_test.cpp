// The last reference of a memory area on both roads of the newer family's
// command line (`logicc vesk-pdt`): a reference runs from 1 to 65535, and
// an operand whose units run past 65535 is refused at the operand (13434,
// naming the units it reaches), never written nor recorded past the area
// in the highest-used map. Every area at and past its last reference for
// every width: a variable under an IL operator of its type and a plain
// reference at a ladder pin of the type (or a contact). Beside it: the
// tables of the data-initialisation boxes fill every unit of their output
// from its first on, and the map records them all (and refuses a table
// that runs past the area, or one of no values). The map and the code are
// read by the tests' own readers (evesk_pdt_model.h).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "host/evesk_cli_fixture.h"
#include "vesk/evesk_pdt_model.h"

namespace {

using vesk_cli_test::Bytes;

struct Area {
  const char* letters;
  bool bits;  // references count bits (else words)
};
constexpr Area kAreas[] = {{"R", false}, {"AI", false}, {"AQ", false}, {"W", false}, {"L", false},
                           {"P", false}, {"M", true},   {"I", true},   {"Q", true},  {"T", true},
                           {"G", true},  {"S", true},   {"SA", true},  {"SB", true}, {"SC", true}};

struct Type {
  const char* name;
  unsigned long code;  // IL operator type code
  std::uint32_t bits;
};
constexpr Type kTypes[] = {{"BOOL", 1, 1},   {"BYTE", 2, 8},    {"WORD", 4, 16},
                           {"INT", 16, 16},  {"UINT", 32, 16},  {"DINT", 64, 32},
                           {"DWORD", 8, 32}, {"REAL", 128, 32}, {"LREAL", 256, 64}};

// The units a value of a type takes from its first: its bits in a bit
// area, its words in a word area (a BOOL's or BYTE's one).
std::uint32_t Units(const Area& a, const Type& t) { return a.bits ? t.bits : (t.bits + 15) / 16; }
// The byte offset of unit n (1-based): a word area's 2(n - 1), a bit
// area's byte of the bit.
std::uint32_t ByteOf(const Area& a, std::uint32_t n) { return a.bits ? (n - 1) / 8 : 2 * (n - 1); }
// The last byte of unit n.
std::uint32_t LastByteOf(const Area& a, std::uint32_t n) {
  return a.bits ? (n - 1) / 8 : 2 * n - 1;
}

// The first units a sweep tries for a type: the last that fits, the
// first a value may start at past it and the last (a value of a byte or
// more starts a byte of bit memory).
std::vector<std::uint32_t> Starts(const Area& a, const Type& t) {
  const std::uint32_t step = a.bits && t.bits > 1 ? 8 : 1;
  std::uint32_t fit = 65536 - Units(a, t);
  while ((fit - 1) % step != 0) --fit;
  std::vector<std::uint32_t> starts = {fit};
  if (fit + step <= 65535) starts.push_back(fit + step);
  const std::uint32_t last = 65535 - (65535 - 1) % step;
  if (last > fit + step) starts.push_back(last);
  return starts;
}

// A ladder place of a type for a plain reference: a contact of a BOOL,
// the input of a box of INTs (ROL_NOIL), and the output of the
// data-initialisation box of one item of the type (the set's other boxes
// take INTs, structures and the block's own sizes); "" for none (a BYTE,
// a WORD).
std::string LadderPlace(const Type& t, const std::string& word) {
  const std::string table = t.code == 16    ? ""
                            : t.code == 32  ? "DINITNU:#1:=7"
                            : t.code == 64  ? "DINITND:#1:=7"
                            : t.code == 8   ? "DINITNDW:#1:=7"
                            : t.code == 128 ? "DINITNR:#1:=1.5"
                            : t.code == 256 ? "DINITNL:#1:=7"
                                            : "-";
  if (t.code == 1) return "* C:" + word + " Q:%M1\n";
  if (t.code == 16) return "* - B:ROL_NOIL/L\n| I:" + word + " S/R O:%R1\n";
  if (table == "-") return "";
  return "* C:%I1 BD:" + table + "/L\n| . S/R O:" + word + "\n";
}

class ReachSweep : public vesk_cli_test::VeskCliBlock {
 protected:
  // The number of the first error reported; 0 when the block was written.
  int Outcome(int rc) const {
    if (rc == 0) return Written() ? 0 : -1;
    const std::size_t at = err_.find(": error ");
    return at == std::string::npos ? -2 : std::atoi(err_.c_str() + at + 8);
  }
  std::map<int, std::uint32_t> Highest() const {
    return vesk_test::PdtHighestUsed(vesk_test::ReadPdt(dir_ + "/logic/LDPROG1/B/B.pdt"));
  }
};

// Each area, each type, at and past the last reference: under an IL load
// (and a store in %R and %M) of its type the value compiles to its place
// (the load's selector and byte offset) with the map's entry of the area
// at its last byte while its units end at 65535 or before, and is refused
// at the operand past it; so is the same plain reference at a ladder pin
// of the type (a contact for a BOOL).
TEST_F(ReachSweep, EveryAreaEndsAtItsLastReferenceOnBothRoads) {
  int fits = 0, past = 0, ladderRuns = 0;
  for (const Area& a : kAreas) {
    for (const Type& t : kTypes) {
      for (const std::uint32_t s : Starts(a, t)) {
        const std::string place = std::string("%") + a.letters + std::to_string(s);
        const std::uint32_t last = s + Units(a, t) - 1;
        const bool inside = last <= 65535;
        SCOPED_TRACE(std::string(t.name) + " at " + place);
        inside ? ++fits : ++past;
        const std::string desc = std::string("var A ") + t.name + " " + place + "\n";
        std::vector<std::string> ops = {"op 1 " + std::to_string(t.code) + " A\n"};
        if (a.letters == std::string("R") || a.letters == std::string("M"))
          ops.push_back("op 3 " + std::to_string(t.code) + " A\n");
        int selector = -1;  // of the area, as the load writes it
        for (const std::string& op : ops) {
          const int il = Outcome(IL(desc, op));
          if (!inside) {
            EXPECT_EQ(il, 13434) << err_;
            EXPECT_TRUE(NumberedAt(dir_ + "/b.il:1:" + std::to_string(op.size() - 1))) << err_;
            EXPECT_NE(err_.find(place + " to %" + a.letters + std::to_string(last) + " (A)"),
                      std::string::npos)
                << err_;
            continue;
          }
          ASSERT_EQ(il, 0) << err_;
          // The simple form: the op-code, the selector, the byte offset.
          const Bytes body = Body();
          ASSERT_GE(body.size(), 6u);
          const std::uint32_t offset =
              body[2] | body[3] << 8 | body[4] << 16 | static_cast<std::uint32_t>(body[5]) << 24;
          EXPECT_EQ(offset, ByteOf(a, s));
          selector = body[1];
          const auto map = Highest();
          const auto entry = map.find(body[1]);
          ASSERT_NE(entry, map.end()) << "selector " << int{body[1]};
          EXPECT_EQ(entry->second, LastByteOf(a, last));
        }
        // The ladder: the plain reference at a place of the type (a
        // contact takes a bit of bit memory), the same units in the map.
        const std::string rung = LadderPlace(t, place);
        if (rung.empty() || (t.bits == 1 && !a.bits)) continue;
        ++ladderRuns;
        const int ladder = Outcome(Ladder("", rung));
        if (!inside) {
          EXPECT_EQ(ladder, 13434) << rung << err_;
          EXPECT_NE(err_.find(place + " to %" + a.letters + std::to_string(last)),
                    std::string::npos)
              << err_;
          continue;
        }
        ASSERT_EQ(ladder, 0) << rung << err_;
        EXPECT_EQ(Highest()[selector], LastByteOf(a, last)) << rung;
      }
    }
  }
  // One start that fits for each area and type; one or two past it for
  // each but a BOOL and a one-word value of a word area (6 areas of 3
  // two-word types and an LREAL, 9 of a BYTE and 7 wider types).
  EXPECT_EQ(fits, static_cast<int>(std::size(kAreas) * std::size(kTypes)));
  EXPECT_EQ(past, 6 * (3 + 2) + 9 * (1 + 7 * 2));
  EXPECT_EQ(ladderRuns, 9 * (1 + 6 * 3) + 6 * (1 + 1 + 3 * 2 + 3));
}

// An array and a structure reach all of their units, whichever element
// or member is named: an element of an array that ends past 65535 is
// refused on both roads, as an indirect operand whose pointer (two words
// of %W) does.
TEST_F(ReachSweep, ArraysStructuresAndPointersEndAtTheLastReference) {
  const struct {
    const char* desc;
    const char* il;      // nullptr: the ladder's alone
    const char* ladder;  // nullptr: the IL's alone
    int outcome;
  } cases[] = {
      {"var A INT %R65526 [10]\n", "op 1 16 A[0]\n",
       "* C:%I1 B:ADD Q:%Q1\n| I:A[9] S/R O:%R5\n| I:%R1 S\n", 0},
      {"var A INT %R65527 [10]\n", "op 1 16 A[0]\n",
       "* C:%I1 B:ADD Q:%Q1\n| I:A[0] S/R O:%R5\n| I:%R1 S\n", 13434},
      {"var A DINT %R65516 [10]\n", "op 1 64 A[9]\n", nullptr, 0},
      {"var A DINT %R65517 [10]\n", "op 1 64 A[1]\n", nullptr, 13434},
      {"var A BOOL %M65520 [16]\n", "op 1 1 A[15]\n", "* C:A[15] Q:%Q1\n", 0},
      {"var A BOOL %M65521 [16]\n", "op 1 1 A[0]\n", "* C:A[0] Q:%Q1\n", 13434},
      {"struct S\nmember S a INT 0\nmember S b LREAL 2\nvar V S %R65531\n", "op 1 16 V.a\n",
       nullptr, 0},
      {"struct S\nmember S a INT 0\nmember S b LREAL 2\nvar V S %R65532\n", "op 1 16 V.a\n",
       nullptr, 13434},
      {"var P DINT %W65534\n", "op 1 16 @P\n", nullptr, 0},
      {"var P DINT %W65535\n", "op 1 16 @P\n", nullptr, 13434},
  };
  for (const auto& c : cases) {
    if (c.il) {
      SCOPED_TRACE(std::string(c.desc) + c.il);
      EXPECT_EQ(Outcome(IL(c.desc, c.il)), c.outcome) << err_;
    }
    if (c.ladder) {
      SCOPED_TRACE(std::string(c.desc) + c.ladder);
      EXPECT_EQ(Outcome(Ladder(c.desc, c.ladder)), c.outcome) << err_;
    }
  }
}

// The table of a data-initialisation box fills its output from the first
// unit on: n items of the box's type (DINITN and its kin), a text's bytes
// up to the box's length (DINITA), a COMM table's six words and its
// values (DINITC), DINITZ's fifteen words. The map records the last unit
// of the table (in %R and in %M), a table that ends at 65535 compiles,
// one a unit longer is refused at the output (13434), and a table of no
// values is refused at the box (13224).
TEST_F(ReachSweep, ADataInitialisationTableReachesAllItFills) {
  struct Table {
    const char* box;  // its head, up to the output's rows
    std::uint32_t bytes;
  };
  const Table tables[] = {
      {"BD:DINITN:#10:=1,2,3,4,5,6,7,8,9,10", 20},
      {"BD:DINITNI:#3:=1,2,3", 6},
      {"BD:DINITNU:#3:=1,2,3", 6},
      {"BD:DINITND:#3:=1,2,3", 12},
      {"BD:DINITNDW:#2:=1,2", 8},
      {"BD:DINITNR:#2:=1.5,2.5", 8},
      {"BD:DINITNL:#2:=1,-2", 16},
      {"BD:DINITA:#6:$HELLO", 6},
      {"BD:DINITA:#7:$HELLO", 7},
      {"BD:DINITA:#2:$HELLO", 5},
      {"BD:DINITC:@%R100,1,2,3=4,5,6", 18},
      {"BD:DINITC:@%R100,1,2,3", 12},
      {"BD:DINITZ:=1,2,3,4,5,6,7,8,9,10,11,12", 30},
  };
  auto rung = [](const Table& t, const std::string& output) {
    return std::string("* C:%I1 ") + t.box + "/L\n| . S/R O:" + output + "\n";
  };
  for (const Table& t : tables) {
    SCOPED_TRACE(t.box);
    const std::uint32_t words = (t.bytes + 1) / 2;
    // At %R7 and at %M9 (a byte's first bit): every unit recorded.
    ASSERT_EQ(Outcome(Ladder("", rung(t, "%R7"))), 0) << err_;
    EXPECT_EQ(Highest()[8], 2 * (7 + words - 1) - 1);
    ASSERT_EQ(Outcome(Ladder("", rung(t, "%M9"))), 0) << err_;
    EXPECT_EQ(Highest()[22], (9 + 16 * words - 1 - 1) / 8);
    // Ending at 65535, and a word later.
    const std::uint32_t fit = 65536 - words;
    EXPECT_EQ(Outcome(Ladder("", rung(t, "%R" + std::to_string(fit)))), 0) << err_;
    EXPECT_EQ(Highest()[8], 2 * 65535 - 1);
    EXPECT_EQ(Outcome(Ladder("", rung(t, "%R" + std::to_string(fit + 1)))), 13434) << err_;
    EXPECT_TRUE(NumberedAt(dir_ + "/b.lad:2:9")) << err_;
  }
  // No values: nothing to initialise.
  for (const char* empty : {"BD:DINITN:#0:=", "BD:DINITNL:#0:=", "BD:DINITA:#0:$"}) {
    SCOPED_TRACE(empty);
    EXPECT_EQ(Outcome(Ladder("", rung(Table{empty, 0}, "%R7"))), 13224) << err_;
    EXPECT_TRUE(NumberedAt(dir_ + "/b.lad:1:9")) << err_;
  }
}

// A DINT at a block call's input and output, on both roads: a variable
// or a plain reference that ends at %R65535 is passed, one a word later
// is refused at its argument or cell (13434), never passed as two words
// of which the second lies past the area.
TEST_F(ReachSweep, ABlockCallsArgumentsEndAtTheLastReference) {
  const std::string block = "block Sub 1 1 DINT DINT\nvar X DINT %R1\n";
  for (const std::uint32_t start : {65534u, 65535u}) {
    const std::string place = "%R" + std::to_string(start);
    const int outcome = start == 65534 ? 0 : 13434;
    const std::string desc = block + "var A DINT " + place + "\n";
    const struct {
      bool il;
      std::string text;
      const char* at;
    } cases[] = {
        {true, "call Sub A => X\n", "b.il:1:10"},
        {true, "call Sub X => A\n", "b.il:1:15"},
        {false, "* C:%I1 BP:PCALL1:Sub Q:%Q1\n| I:A S/R O:X\n", "b.lad:2:3"},
        {false, "* C:%I1 BP:PCALL1:Sub Q:%Q1\n| I:X S/R O:A\n", "b.lad:2:11"},
        {false, "* C:%I1 BP:PCALL1:Sub Q:%Q1\n| I:" + place + " S/R O:X\n", "b.lad:2:3"},
        {false, "* C:%I1 BP:PCALL1:Sub Q:%Q1\n| I:X S/R O:" + place + "\n", "b.lad:2:11"},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(desc + c.text);
      const int rc = c.il ? IL(desc, c.text) : Ladder(desc, c.text);
      ASSERT_EQ(Outcome(rc), outcome) << err_;
      if (outcome != 0) {
        EXPECT_TRUE(NumberedAt(dir_ + "/" + c.at)) << err_;
        EXPECT_NE(err_.find(place + " to %R65536"), std::string::npos) << err_;
        continue;
      }
      // Passed whole: the map ends at its last byte.
      EXPECT_EQ(Highest()[8], 2 * 65535 - 1);
    }
  }
}

}  // namespace
