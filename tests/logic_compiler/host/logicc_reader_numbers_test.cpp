// logicc_reader_numbers_test.cpp - every refusal of the ladder matrix text
// reader (logicc walk; vesk-pdt's matrix, with the host's resolver) and of
// the block description reader (vesk-pdt), each with the smallest input it
// refuses: told with its number at its place, as the compilers print
// them, and the run's exit status (1 a mistake in an input, 2 a block the
// command does not build).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/logicc_run.h"

namespace {

using namespace logicc_test;

// Where the input goes: a matrix text read by logicc walk, a matrix text
// named by a ladder block's description, a description, a description with
// an IL text.
enum class Road { kWalk, kLadder, kDescription, kWithIL };

struct Case {
  Road road;
  std::string input;
  std::string where;  // "FILE:LINE:COL: error N: " at the start of a line
  int status;
};

// n lines of text each.
std::string Lines(int n, const std::string& each) {
  std::string text;
  for (int i = 0; i < n; ++i) text += each + "\n";
  return text;
}

// n lines that each declare something new: "var V0 INT %R1", ...
std::string Numbered(int n, const std::string& before, const std::string& after) {
  std::string text;
  for (int i = 0; i < n; ++i) text += before + std::to_string(i) + after + "\n";
  return text;
}

// n transition lines, each of its own GUID.
std::string Transitions(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) {
    char guid[48];
    std::snprintf(guid, sizeof guid, "{00000000-0000-0000-0000-%012d}", i);
    text += std::string("transition ") + guid + " 1\n";
  }
  return text;
}

// A row of n wire cells.
std::string Wires(int n) {
  std::string row = "*";
  for (int i = 0; i < n; ++i) row += " -";
  return row + "\n";
}

Outcome RunCase(const Folder& f, const Case& c) {
  switch (c.road) {
    case Road::kWalk:
      Spit(f / "m.lad", c.input);
      return Logicc(f, {"walk", "m.lad"});
    case Road::kLadder:
      Spit(f / "m.lad", c.input);
      Spit(f / "d.txt", "name M\nmatrix m.lad\nvar Table INT %R100 [4]\n");
      return Logicc(f, {"vesk-pdt", "-o", "out", "d.txt"});
    case Road::kDescription:
      Spit(f / "d.txt", c.input);
      return Logicc(f, {"vesk-pdt", "-o", "out", "d.txt"});
    case Road::kWithIL:
      Spit(f / "d.txt", c.input);
      Spit(f / "d.il", "return\n");
      return Logicc(f, {"vesk-pdt", "-o", "out", "d.txt", "d.il"});
  }
  return {};
}

TEST(LogiccReaderNumbers, EachRefusalIsNumberedAtItsPlace) {
  const Case cases[] = {
      // The matrix text: the whole text and its lines.
      {Road::kWalk, std::string("* C:%I1\0", 8), "m.lad: error 13301: ", 1},
      // A zero byte after whole rungs would end the block's text unseen.
      {Road::kLadder, std::string("* C:%I1 Q:%Q1\n\0* ZZ\n", 20), "m.lad: error 13301: ", 1},
      {Road::kWalk, "* " + std::string(300, 'C') + "\n", "m.lad:1: error 13302: ", 1},
      {Road::kWalk, "* -\ncols 9\n", "m.lad:2: error 13303: ", 1},
      {Road::kWalk, "cols 0\n", "m.lad:1: error 13304: ", 1},
      {Road::kWalk, "x\n", "m.lad:1: error 13305: ", 1},
      {Road::kWalk, Lines(65536, "*"), "m.lad:65536: error 13306: ", 1},
      {Road::kWalk, Wires(64), "m.lad:1: error 13307: ", 1},
      // Cells, their sides and arguments.
      {Road::kWalk, "* ZZ\n", "m.lad:1:3: error 13310: ", 1},
      {Road::kWalk, "* -/++\n", "m.lad:1:3: error 13311: ", 1},
      {Road::kWalk, "* -/Q\n", "m.lad:1:3: error 13312: ", 1},
      {Road::kWalk, "* -/LL\n", "m.lad:1:3: error 13313: ", 1},
      {Road::kWalk, "* S:1\n", "m.lad:1:3: error 13314: ", 1},
      {Road::kWalk, "* CT:%I1\n", "m.lad:1:3: error 13315: ", 1},
      {Road::kWalk, "* CT:%I1:x\n", "m.lad:1:3: error 13316: ", 1},
      {Road::kWalk, "* -:%I1\n", "m.lad:1:3: error 13317: ", 1},
      {Road::kWalk, "* CMT:x\n", "m.lad:1:3: error 13318: ", 1},
      {Road::kWalk, "* JMP:\n", "m.lad:1:3: error 13319: ", 1},
      {Road::kWalk, "* S\n", "m.lad:1:3: error 13320: ", 1},
      // Box heads (a glued mark: the cell's column is after it).
      {Road::kWalk, "*B\n", "m.lad:1:2: error 13321: ", 1},
      {Road::kWalk, "* - B:NOPE\n", "m.lad:1:5: error 13323: ", 1},
      {Road::kWalk, "* BP:ADD\n", "m.lad:1:3: error 13324: ", 1},
      {Road::kWalk, "* B:ADD:#1:#2\n", "m.lad:1:3: error 13325: ", 1},
      {Road::kLadder, "* B:ADD:Cfg.t\n", "m.lad:1:3: error 13326: ", 1},
      {Road::kWalk, "* BD:DINITA:#70000,4:$AB\n", "m.lad:1:3: error 13327: ", 1},
      // Tables of data-initialisation boxes.
      {Road::kWalk, "* BD:DINITN:=1:=2\n", "m.lad:1:3: error 13330: ", 1},
      {Road::kWalk, "* BD:DINITC:@x\n", "m.lad:1:3: error 13332: ", 1},
      {Road::kWalk, "* BD:DINITC:@%R1,2,0,0\n", "m.lad:1:3: error 13333: ", 1},
      {Road::kWalk, "* BD:DINITC:@%R1,0,0,0=70000\n", "m.lad:1:3: error 13334: ", 1},
      {Road::kWalk, "* BD:DINITZ:=1\n", "m.lad:1:3: error 13336: ", 1},
      {Road::kWalk, "* BD:DINITZ:=1,2,3,4,5,6,7,8,9,10,11,70000\n", "m.lad:1:3: error 13337: ", 1},
      {Road::kWalk, "* BD:DINITN:=x\n", "m.lad:1:3: error 13338: ", 1},
      // Operands (in the second row: its line).
      {Road::kWalk, "* -\n| C:%X1\n", "m.lad:2:3: error 13341: ", 1},
      {Road::kWalk, "* C:%R0\n", "m.lad:1:3: error 13342: ", 1},
      {Road::kWalk, "* C:1abc\n", "m.lad:1:3: error 13343: ", 1},
      {Road::kWalk, "* C:^x\n", "m.lad:1:3: error 13344: ", 1},
      {Road::kWalk, "* C:%R1.x\n", "m.lad:1:3: error 13345: ", 1},
      {Road::kWalk, "* C:%R1.32\n", "m.lad:1:3: error 13040: ", 1},
      {Road::kWalk, "* C:Cfg..x\n", "m.lad:1:3: error 13346: ", 1},
      {Road::kWalk, "* C:Cfg.x\n", "m.lad:1:3: error 13347: ", 1},
      {Road::kLadder, "* C:@Cfg.x\n", "m.lad:1:3: error 13348: ", 1},
      {Road::kLadder, "* C:@Table[1] Q:%Q1\n", "m.lad:1:3: error 13349: ", 1},
      // Constants.
      {Road::kWalk, "* I:#1,9\n", "m.lad:1:3: error 13351: ", 1},
      {Road::kWalk, "* I:#1,2fx\n", "m.lad:1:3: error 13352: ", 1},
      {Road::kWalk, "* I:#1,2x\n", "m.lad:1:3: error 13353: ", 1},
      {Road::kWalk, "* I:#x\n", "m.lad:1:3: error 13354: ", 1},
      {Road::kWalk, "* I:#70000\n", "m.lad:1:3: error 13355: ", 1},
      // The description: its lines.
      {Road::kDescription, "name A\n" + std::string(4097, 'x') + "\n", "d.txt:2: error 13400: ", 1},
      {Road::kDescription, "frob\n", "d.txt:1: error 13401: ", 1},
      {Road::kDescription, "subtype 1\n\n", "d.txt:2: error 13402: ", 1},
      {Road::kDescription, "", "d.txt:1: error 13402: ", 1},
      {Road::kDescription, "name A\nsubtype 7\n", "d.txt:2: error 13403: ", 1},
      {Road::kDescription, "name\n", "d.txt:1: error 13404: ", 1},
      {Road::kDescription, "name a/b\n", "d.txt:1: error 13405: ", 1},
      {Road::kDescription, "struct T\nname T\n", "d.txt:2: error 13406: ", 1},
      {Road::kDescription, "name A\nmatrix\n", "d.txt:2: error 13407: ", 1},
      {Road::kDescription, "name A\ntype 2\n", "d.txt:2: error 13408: ", 1},
      {Road::kDescription, "name A\ntransition x 1\n", "d.txt:2: error 13409: ", 1},
      {Road::kDescription,
       "name A\n" + Transitions(4097),
       "d.txt:4098: error 13410: ", 1},
      {Road::kDescription,
       "name A\n" + Lines(2, "transition {00000000-0000-0000-0000-000000000001} 1"),
       "d.txt:3: error 13411: ", 1},
      {Road::kDescription, "name A\n" + Numbered(1025, "input I", " 2 16"),
       "d.txt:1026: error 13412: ", 1},
      {Road::kDescription, "name A\nparam X\n", "d.txt:2: error 13413: ", 1},
      {Road::kDescription, "name A\nlocation X\n", "d.txt:2: error 13414: ", 1},
      {Road::kDescription, "name A\n" + Lines(2, "location X 0 0"), "d.txt:3: error 13415: ", 1},
      {Road::kDescription, "name A\ninstancesizes T\n", "d.txt:2: error 13416: ", 1},
      {Road::kDescription, "name A\n" + Lines(2, "instancesizes T 1 2"), "d.txt:3: error 13417: ",
       1},
      // Its declarations.
      {Road::kDescription, "name A\n" + Numbered(4097, "var V", " INT %R1"),
       "d.txt:4098: error 13418: ", 1},
      {Road::kDescription, "name A\nstruct INT\n", "d.txt:2: error 13419: ", 1},
      {Road::kDescription, "name A\nstruct A\n", "d.txt:2: error 13420: ", 1},
      {Road::kDescription, "name A\nstruct S\nmember S x INT 0 private:3\n",
       "d.txt:3: error 13421: ", 1},
      {Road::kDescription, "name A\nstruct S\nmember S x INT 0 [0]\n", "d.txt:3: error 13422: ", 1},
      {Road::kDescription, "name A\nmember S x INT 0\n", "d.txt:2: error 13423: ", 1},
      {Road::kDescription, "name A\nfbtype F\nmember F a INT 0\n", "d.txt:3: error 13424: ", 1},
      {Road::kDescription, "name A\nstruct S\nmember S x INT 65527 [5]\n",
       "d.txt:3: error 13425: ", 1},
      {Road::kDescription, "name A\nblock P 1\n", "d.txt:2: error 13426: ", 1},
      {Road::kDescription, "name A\nvar A INT %Q\n", "d.txt:2: error 13427: ", 1},
      // What its lines name: told at the naming line.
      {Road::kDescription, "name A\nlocation X 0 0\n", "d.txt:2: error 13428: ", 1},
      {Road::kDescription, "name A\ninstancesizes T 1 2\n", "d.txt:2: error 13429: ", 1},
      // The road of its block type, and its matrix: of the whole file.
      {Road::kDescription, "name C\ntype 3\n", "d.txt: error 13430: ", 2},
      {Road::kWithIL, "name L\n", "d.txt: error 13431: ", 2},
      {Road::kDescription, "name S\ntype 8\nmatrix m.lad\n", "d.txt: error 13432: ", 2},
      {Road::kLadder, "", "m.lad: error 13433: ", 1},
  };
  Folder f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    const Outcome r = RunCase(f, c);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_TRUE(r.err.rfind(c.where, 0) == 0 || r.err.find("\n" + c.where) != std::string::npos)
        << r.err;
  }
}

}  // namespace
