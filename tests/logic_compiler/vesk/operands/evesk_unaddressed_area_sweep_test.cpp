// A sweep over memory no segment selector of the newer family names (%SYS,
// %GA to %GE): every operand place of a ladder (contacts, coils, a box's
// input and output) times each such area named whole, as a bit, past its
// last bit, indirectly and through a variable declared there, through the
// command-line road (`logicc vesk-pdt`). The code cannot address any of
// them: each case is refused with a numbered error at its cell, exit 1 or 2
// and no block file; none is an internal error. Beside it, a generic box's
// structure output carried as power flow (no operand types it).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/evesk_cli_fixture.h"

namespace {

class UnaddressedAreaSweep : public vesk_cli_test::VeskCliBlock {};

// The operand places: a rung with the operand at one place, and the place's
// line:column in the matrix text.
struct Place {
  const char* name;
  std::string (*rung)(const std::string& op);
  const char* at;
};
const Place kPlaces[] = {
    {"C", [](const std::string& op) { return "* C:" + op + " Q:%Q1\n"; }, "b.lad:1:3"},
    {"CN", [](const std::string& op) { return "* CN:" + op + " Q:%Q1\n"; }, "b.lad:1:3"},
    {"CP", [](const std::string& op) { return "* CP:" + op + " Q:%Q1\n"; }, "b.lad:1:3"},
    {"CM", [](const std::string& op) { return "* CM:" + op + " Q:%Q1\n"; }, "b.lad:1:3"},
    {"Q", [](const std::string& op) { return "* C:%I1 Q:" + op + "\n"; }, "b.lad:1:9"},
    {"QN", [](const std::string& op) { return "* C:%I1 QN:" + op + "\n"; }, "b.lad:1:9"},
    {"QS", [](const std::string& op) { return "* C:%I1 QS:" + op + "\n"; }, "b.lad:1:9"},
    {"QR", [](const std::string& op) { return "* C:%I1 QR:" + op + "\n"; }, "b.lad:1:9"},
    {"QP", [](const std::string& op) { return "* C:%I1 QP:" + op + "\n"; }, "b.lad:1:9"},
    {"QM", [](const std::string& op) { return "* C:%I1 QM:" + op + "\n"; }, "b.lad:1:9"},
    {"ADD IN1",
     [](const std::string& op) {
       return "* C:%I1 B:ADD Q:%Q1\n| I:" + op + " S/R O:%R3\n| I:%R2 S\n";
     },
     "b.lad:2:3"},
    {"ADD Q",
     [](const std::string& op) {
       return "* C:%I1 B:ADD Q:%Q1\n| I:%R1 S/R O:" + op + "\n| I:%R2 S\n";
     },
     "b.lad:2:13"},
};

TEST_F(UnaddressedAreaSweep, EveryPlaceRefusesMemoryNoSelectorNamesAtItsCell) {
  std::string declarations;
  std::vector<std::string> operands;
  for (const char* area : {"SYS", "GA", "GB", "GC", "GD", "GE"}) {
    const std::string a = area;
    declarations += "var B" + a + " BOOL %" + a + "17\nvar W" + a + " WORD %" + a + "17\n";
    for (const std::string& op : {"%" + a + "5", "%" + a + "5.3", "%" + a + "5.16",
                                  "%" + a + "65535.1", "@%" + a + "5", "B" + a, "W" + a,
                                  "W" + a + ".3"})
      operands.push_back(op);
  }
  int cases = 0;
  for (const Place& p : kPlaces)
    for (const std::string& op : operands) {
      const std::string what = std::string(p.name) + " " + op;
      const int rc = Ladder(declarations, p.rung(op));
      ASSERT_TRUE(NoInternalError()) << what << "\n" << err_ << out_;
      // 1: the compile refused the operand; 2: the matrix text's reader
      // refused the cell (a bit past a word).
      EXPECT_TRUE(rc == 1 || rc == 2) << what << "\n" << err_;
      EXPECT_TRUE(NumberedAt(p.at)) << what << "\n" << err_;
      EXPECT_FALSE(Written()) << what;
      ++cases;
    }
  EXPECT_EQ(cases, 12 * 48);
}

// MOVE_FLAT's output takes the type of the operand after it; carried on to
// a contact, the structure is a data-flow value no contact takes: refused
// at the contact, nothing written.
TEST_F(UnaddressedAreaSweep, AGenericStructureOutputCarriedToAContactIsRefusedThere) {
  const std::string desc =
      "struct Batch\nmember Batch speed INT 0\nmember Batch time INT 2\n"
      "var Active Batch %R1\nvar Saved Batch %R11\nvar Raw WORD %R21 [2]\n";
  const int rc = Ladder(desc, "* C:%I7 B:MOVE_FLAT Q:%Q6\n| I:Raw S/R CP:Saved\n");
  EXPECT_EQ(rc, 1) << err_;
  EXPECT_TRUE(NoInternalError()) << err_ << out_;
  EXPECT_NE(err_.find("b.lad:2:13: error 13101: "), std::string::npos) << err_;
  EXPECT_FALSE(Written());
}

}  // namespace
