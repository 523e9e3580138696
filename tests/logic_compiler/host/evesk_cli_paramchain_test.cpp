// Member chains of a block's structured parameters, written by a user in a
// block description and compiled through `logicc vesk-pdt`: a ladder cell
// naming Cfg.speed (a parameter-structure reference of the matrix) and an
// IL operand naming Cfg.range.high (an extended parameter reference), the
// host's answers made from the description's structures, and the
// refusals of a chain the host cannot resolve, each at its place.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <filesystem>
#include <string>
#include <vector>

#include "evesk_cli_fixture.h"
#include "vesk/evesk_slot_model.h"

namespace {

using vesk_cli_test::Bytes;

// A parameterised block with one structured input: Cfg of Setup, whose
// member range is a structure of its own (Limits at byte 4).
constexpr const char* kSetup =
    "subtype 1\n"
    "struct Limits\n"
    "member Limits low INT 0\n"
    "member Limits high INT 2\n"
    "struct Setup\n"
    "member Setup enable BOOL 0 0\n"
    "member Setup jog BOOL 0 3\n"
    "member Setup speed INT 2\n"
    "member Setup range Limits 4\n"
    "input Cfg 10 1 0 Setup\n"
    "param Run Done 1 1\n"
    "output Res 10 1 Setup\n";

using VeskCliParamChain = vesk_cli_test::VeskCliBlock;

// The element select of a member of input parameter 0 (the structure's
// first instance entry): 0C 0E 82 09 02 p, the member's byte offset (4),
// its mask (0xFF for none), the width (2), 00 00, 0D.
Bytes ElementSelect(unsigned char offset, unsigned char mask, unsigned char width) {
  return {0x0C, 0x0E, 0x82, 0x09, 0x02, 0x00, offset, 0, 0, 0, mask, width, 0, 0, 0, 0x0D};
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST_F(VeskCliParamChain, LadderCellsNameMembersOfAStructuredInput) {
  // A BOOL member by its bit: jog is bit 3 of byte 0. The rung: its start,
  // the general contact, the member; the coil on %Q1.
  ASSERT_EQ(Ladder(kSetup, "* C:Cfg.jog Q:%Q1\n"), 0) << err_;
  EXPECT_EQ(Body(), Join({{0x01, 0x26}, ElementSelect(0, 0x08, 1), {0x0D, 0x12, 0, 0, 0, 0, 0x01}}));
  // A bit of a member counts on from the member's first bit: bit 15 of
  // low (byte 4) is bit 7 of byte 5.
  ASSERT_EQ(Ladder(kSetup, "* C:Cfg.range.low.15 Q:%Q1\n"), 0) << err_;
  EXPECT_EQ(Body(), Join({{0x01, 0x26}, ElementSelect(5, 0x80, 1), {0x0D, 0x12, 0, 0, 0, 0, 0x01}}));
  // Box inputs: speed at byte 2; high of the nested range at 4 + 2.
  ASSERT_EQ(Ladder(kSetup,
                   "* C:%I1 B:ADD Q:%Q1\n"
                   "| I:Cfg.speed S/R O:%R5\n"
                   "| I:Cfg.range.high S\n"),
            0)
      << err_;
  EXPECT_TRUE(Contains(Body(), Join({ElementSelect(2, 0xFF, 2), ElementSelect(6, 0xFF, 2)})))
      << ::testing::PrintToString(Body());
}

TEST_F(VeskCliParamChain, ILOperandsNameMembersOfAStructuredInput) {
  // Each load (0x41) of an extended parameter reference: the element
  // select; a bit of a member selects the byte that holds it and its mask,
  // one bit wide, as the ladder's cell does (bit 12 of speed: byte 3, mask
  // 0x10; a bit group around the member's first byte missed bits 8 up).
  ASSERT_EQ(IL(kSetup, "op 1 16 Cfg.speed\nop 1 16 Cfg.range.high\nop 1 1 Cfg.jog\n"
                       "op 1 1 Cfg.speed.3\nop 1 1 Cfg.speed.12\n"),
            0)
      << err_;
  EXPECT_EQ(Body(), Join({{0x41}, ElementSelect(2, 0xFF, 2), {0x41}, ElementSelect(6, 0xFF, 2),
                          {0x41}, ElementSelect(0, 0x08, 1), {0x41}, ElementSelect(2, 0x08, 1),
                          {0x41}, ElementSelect(3, 0x10, 1)}));
  // The same bits in contacts.
  ASSERT_EQ(Ladder(kSetup, "* C:Cfg.speed.3 Q:%Q1\n* C:Cfg.speed.12 Q:%Q2\n"), 0) << err_;
  EXPECT_TRUE(Contains(Body(), ElementSelect(2, 0x08, 1))) << ::testing::PrintToString(Body());
  EXPECT_TRUE(Contains(Body(), ElementSelect(3, 0x10, 1))) << ::testing::PrintToString(Body());
}

// The parameter is named by its place among the block's input entries:
// behind a BOOL input, the structure's first instance entry is entry 1.
TEST_F(VeskCliParamChain, TheElementSelectNamesTheParametersFirstInstanceEntry) {
  ASSERT_EQ(IL("input Flag 1 1\n" + std::string(kSetup), "op 1 16 Cfg.range.low\n"), 0) << err_;
  Bytes select = ElementSelect(4, 0xFF, 2);
  select[5] = 1;
  EXPECT_EQ(Body(), Join({{0x41}, select}));
}

// A chain the host cannot resolve is refused at its cell or IL line, and
// the block writes no file: 13040 (invalid reference).
TEST_F(VeskCliParamChain, ChainsTheHostCannotResolveAreRefusedAtTheirPlace) {
  std::string deep = "Cfg";  // more links than any nesting the compile takes (32)
  for (int i = 0; i < 33; ++i) deep += ".a";
  const struct {
    const char* chain;
    int code;
    const char* text;
  } cases[] = {
      {"Cfg.nope", 13040, "Invalid reference"},             // no such member
      {"Cfg.speed.x", 13040, "Invalid reference"},          // deeper than the structures
      {"Cfg.range.low.x", 13040, "Invalid reference"},      // ... one level down
      {"Run.x", 13040, "Invalid reference"},                // a parameter that is no structure
      {"Res.speed", 13040, "Invalid reference"},            // an output: no instance layout here
      {deep.c_str(), 13040, "Invalid reference"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chain);
    const std::string chain = c.chain;
    // 12579's text names nothing.
    const std::string message = "error " + std::to_string(c.code) + ": " + c.text +
                                (c.code == 13040 ? ": " + chain : std::string()) + ".";
    EXPECT_EQ(Ladder(kSetup, "* C:%I1 B:ADD Q:%Q1\n| I:" + chain + " S/R O:%R5\n| I:%R1 S\n"), 1);
    // Ladder errors name their cell: row 1, column 1.
    EXPECT_NE(err_.find(message + " in block B, rung 1 [B\\1\\1\\0]"),
              std::string::npos)
        << err_;
    EXPECT_FALSE(Written());
    EXPECT_EQ(IL(kSetup, "op 1 16 Cfg.speed\nop 1 16 " + chain + "\n"), 1);
    // At the operand's word, or at the item for a chain refused before the
    // operand compiles (while the operator's form is chosen).
    EXPECT_TRUE(err_.find("b.il:2:9: " + message) != std::string::npos ||
                err_.find("b.il:2:1: " + message) != std::string::npos)
        << err_;
    EXPECT_FALSE(Written());
  }
  // A first name that names nothing: the compile refuses the cell, the IL
  // reader the word.
  EXPECT_EQ(Ladder(kSetup, "* C:Nowhere.x Q:%Q1\n"), 1);
  EXPECT_NE(err_.find("error 13040: Invalid reference: Nowhere.x. in block B, rung 1 [B\\0\\1\\0]"),
            std::string::npos)
      << err_;
  EXPECT_EQ(IL(kSetup, "op 1 16 Nowhere.x\n"), 2);
  EXPECT_NE(err_.find("b.il:1:9: error 13040: 'Nowhere' names no variable or parameter"),
            std::string::npos)
      << err_;
  // A member chain has no indirect form (the '@' would be lost).
  EXPECT_EQ(IL(kSetup, "op 1 16 @Cfg.speed\n"), 2);
  EXPECT_NE(err_.find("b.il:1:9: error 13040: a member chain is not indirect"), std::string::npos)
      << err_;
  EXPECT_EQ(Ladder(kSetup, "* C:@Cfg.jog Q:%Q1\n"), 2);
  EXPECT_NE(err_.find("b.lad:1:3: error 13348: a member chain is not indirect"), std::string::npos)
      << err_;
}

// Array members and subscripts in a chain: a member's element lies
// subscript elements on (a BOOL's subscript bits on), an element of an
// array of structures likewise, in ladder cells and IL operands alike.
constexpr const char* kArrays =
    "member Setup temps INT 8 [4]\n"
    "member Setup totals DINT 16 [2]\n"
    "member Setup axes Limits 24 [3]\n"
    "member Setup bits BOOL 36 2 [12]\n";

TEST_F(VeskCliParamChain, ArrayMembersAreReachedBySubscripts) {
  const std::string desc = kSetup + std::string(kArrays);
  ASSERT_EQ(Ladder(desc,
                   "* C:%I1 B:ADD Q:%Q1\n"
                   "| I:Cfg.temps[2] S/R O:%R5\n"
                   "| I:Cfg.axes[2].high S\n"),
            0)
      << err_;
  EXPECT_TRUE(Contains(Body(), Join({ElementSelect(12, 0xFF, 2), ElementSelect(34, 0xFF, 2)})))
      << ::testing::PrintToString(Body());
  // Bit 2 + 9 of byte 36: bit 3 of byte 37.
  ASSERT_EQ(Ladder(desc, "* C:Cfg.bits[9] Q:%Q1\n"), 0) << err_;
  EXPECT_EQ(Body(), Join({{0x01, 0x26}, ElementSelect(37, 0x08, 1), {0x0D, 0x12, 0, 0, 0, 0, 0x01}}));
  ASSERT_EQ(IL(desc, "op 1 16 Cfg.temps[3]\nop 1 64 Cfg.totals[1]\nop 1 16 Cfg.axes[0].low\n"),
            0)
      << err_;
  EXPECT_EQ(Body(), Join({{0x41}, ElementSelect(14, 0xFF, 2), {0x41}, ElementSelect(20, 0xFF, 4),
                          {0x41}, ElementSelect(24, 0xFF, 2)}));
  // A subscript past the elements, or on a member that is no array: 13040
  // at the cell or line.
  for (const char* chain : {"Cfg.temps[4]", "Cfg.speed[0]", "Cfg.axes[3].low"}) {
    SCOPED_TRACE(chain);
    EXPECT_EQ(Ladder(desc, std::string("* C:%I1 B:ADD Q:%Q1\n| I:") + chain +
                               " S/R O:%R5\n| I:%R1 S\n"),
              1);
    EXPECT_NE(err_.find("error 13040: Invalid reference: " + std::string(chain) +
                        ". in block B, rung 1 [B\\1\\1\\0]"),
              std::string::npos)
        << err_;
    EXPECT_EQ(IL(desc, std::string("op 1 16 ") + chain + "\n"), 1);
    EXPECT_TRUE(
        err_.find("b.il:1:9: error 13040: Invalid reference: " + std::string(chain)) !=
            std::string::npos ||
        err_.find("b.il:1:1: error 13040: Invalid reference: " + std::string(chain)) !=
            std::string::npos)
        << err_;
  }
  // A variable of the structure: one element by a constant subscript.
  // The member group holds the element's byte offset, 8 + 3 x 2.
  ASSERT_EQ(IL(desc + "var S Setup %R100\n", "op 1 16 S.temps[3]\n"), 0) << err_;
  EXPECT_TRUE(Contains(Body(), {0x0E, 0, 0, 0, 0x01, 0x02, 0, 0, 0, 0x0D}))
      << ::testing::PrintToString(Body());
  EXPECT_EQ(IL(desc + "var S Setup %R100\n", "op 1 16 S.temps\n"), 2);
  EXPECT_NE(err_.find("'temps' is an array member"), std::string::npos) << err_;
  EXPECT_EQ(Ladder("struct A\nmember A x INT 0 [0]\n", ""), 2);
  EXPECT_NE(err_.find("b.txt:4: error 13422: expected: [N]"), std::string::npos) << err_;
}

// A whole nested structure as the last link (Cfg.range, 4 bytes) is a
// structure named whole, as S.sub of a variable is: where one value goes
// (an operator, a contact, an elementary pin) both roads refuse it with
// 13040 (once the IL read its first bytes as one value, even as a BOOL);
// a structure pin of no named type holds it to the pin's type as the
// whole parameter is held (13032 on both; once the IL wrote it with the
// size of the structure the chain starts from).
TEST_F(VeskCliParamChain, AWholeNestedStructureIsAStructureNamedWhole) {
  const std::string desc = kSetup + std::string("var Src Setup %R400\nvar Len INT %R600\nvar Ok BOOL %M801\n");
  EXPECT_EQ(IL(desc, "op 1 64 Cfg.range\n"), 2);
  EXPECT_NE(err_.find("b.il:1:9: error 13040: 'Cfg.range' is a structure: name one of its members"),
            std::string::npos)
      << err_;
  EXPECT_EQ(IL(desc, "op 1 1 Cfg.range\n"), 2);
  EXPECT_NE(err_.find("error 13040: "), std::string::npos) << err_;
  EXPECT_EQ(Ladder(desc, "* C:%I1 B:ADD Q:%Q1\n| I:Cfg.range S/R O:%R5\n| I:%R1 S\n"), 1);
  EXPECT_NE(err_.find("error 13040: Invalid reference: Cfg.range. in block B, rung 1 [B\\1\\1\\0]"),
            std::string::npos)
      << err_;
  EXPECT_EQ(Ladder(desc, "* C:Cfg.range Q:%Q1\n"), 1);
  EXPECT_NE(err_.find("error 13040: Invalid reference: Cfg.range."), std::string::npos) << err_;
  EXPECT_FALSE(Written());
  EXPECT_EQ(Ladder(desc, "* - B:COPY_MEM/L\n| I:Cfg.range S/R O:Ok\n| I:Len S/R O:Src\n"), 1);
  EXPECT_NE(err_.find("error 13032: Formal parm type mismatch: Cfg.range."), std::string::npos) << err_;
  EXPECT_EQ(IL(desc, "call 636 Cfg.range Len => Ok Src\n"), 1);
  EXPECT_NE(err_.find("error 13032: Formal parm type mismatch: Cfg.range."), std::string::npos) << err_;
  EXPECT_FALSE(Written());
}

// Members the host keeps private, or does not address directly, and
// inputs passed by a symbol (passing kind 3) or as an instance of their
// own (4): the access checks of a member chain, at the chain's cell.
constexpr const char* kGuarded =
    "subtype 1\n"
    "struct Setup\n"
    "member Setup jog BOOL 0 3\n"
    "member Setup speed INT 2\n"
    "member Setup open INT 4 private:2\n"   // the host opens it to every link
    "member Setup peek INT 6 private:1\n"   // ... to input links only
    "member Setup shut INT 8 private\n"     // ... to none
    "member Setup far INT 10 nodirect\n";

TEST_F(VeskCliParamChain, PrivateMembersAreReachedWhereTheHostAndTheTargetOpenThem) {
  const std::string input = "input Cfg 10 1 0 Setup\n";
  auto read = [&](const std::string& extra, const std::string& member) {
    return Ladder(kGuarded + input + extra,
                  "* C:%I1 B:ADD Q:%Q1\n| I:Cfg." + member + " S/R O:%R5\n| I:%R1 S\n");
  };
  ASSERT_EQ(read("", "open"), 0) << err_;
  EXPECT_TRUE(Contains(Body(), ElementSelect(4, 0xFF, 2))) << ::testing::PrintToString(Body());
  const std::string refused =
      "error 13072: Udfb no private instance access. in block B, rung 1 [B\\1\\1\\0]";
  for (const char* member : {"peek", "shut"}) {
    SCOPED_TRACE(member);
    EXPECT_EQ(read("", member), 1);
    EXPECT_NE(err_.find(refused), std::string::npos) << err_;
    EXPECT_FALSE(Written());
  }
  // The target's setting closes every private member.
  EXPECT_EQ(read("privateaccess 1\n", "open"), 1);
  EXPECT_NE(err_.find(refused), std::string::npos) << err_;
  // An input passed as an instance of its own: public members only.
  EXPECT_EQ(Ladder(kGuarded + std::string("input Cfg 10 1 4 Setup\n"),
                   "* C:%I1 B:ADD Q:%Q1\n| I:Cfg.open S/R O:%R5\n| I:Cfg.speed S\n"),
            1);
  EXPECT_NE(err_.find(refused), std::string::npos) << err_;
  EXPECT_EQ(err_.find("[B\\2\\1\\0]"), std::string::npos) << "speed is public: " << err_;
  ASSERT_EQ(Ladder(kGuarded + std::string("input Cfg 10 1 4 Setup\n"), "* C:Cfg.jog Q:%Q1\n"), 0)
      << err_;
  EXPECT_EQ(Body(), Join({{0x01, 0x26}, ElementSelect(0, 0x08, 1), {0x0D, 0x12, 0, 0, 0, 0, 0x01}}));
}

TEST_F(VeskCliParamChain, AChainThatIsNotDirectGoesByTheTargetsCheckOnOutputs) {
  // A coil on a member the host does not address directly: the target's
  // check level (byvaluecheck) makes it an error, a warning or nothing.
  const std::string input = "input Cfg 10 1 0 Setup\n";
  const struct {
    int level, exit;
    const char* report;  // "" none
  } levels[] = {
      {2, 1, "error 13071: "},
      {1, 0, "warning 12562: "},
      {0, 0, ""},
  };
  for (const auto& l : levels) {
    SCOPED_TRACE(l.level);
    EXPECT_EQ(Ladder(kGuarded + input + "byvaluecheck " + std::to_string(l.level) + "\n",
                     "* C:%I1 Q:Cfg.far.0\n"),
              l.exit)
        << err_;
    if (*l.report)
      EXPECT_NE(err_.find(l.report), std::string::npos) << err_;
    else
      EXPECT_EQ(err_.find("12562"), std::string::npos) << err_;
    EXPECT_EQ(Written(), l.exit == 0);
  }
  // An input passed by a symbol is never written through a chain: 12564
  // names the chain, at every level; reading it compiles.
  for (int level : {0, 2}) {
    EXPECT_EQ(Ladder(kGuarded + std::string("input Cfg 10 1 3 Setup\nbyvaluecheck ") +
                         std::to_string(level) + "\n",
                     "* C:%I1 Q:Cfg.jog\n"),
              1);
    EXPECT_NE(err_.find("error 12564: The symbol Cfg.jog may not be written."), std::string::npos)
        << err_;
    EXPECT_FALSE(Written());
  }
  EXPECT_EQ(Ladder(kGuarded + std::string("input Cfg 10 1 3 Setup\n"), "* C:Cfg.jog Q:%Q1\n"), 0)
      << err_;
}

// A member of a structured parameter at a structure pin (COPY_MEM's OUT,
// which copies into any memory) is as wide as its own type on both roads:
// the element select carries its bytes (once the ladder wrote 1), a BOOL
// member its bit with width 1, and an array member named whole is refused
// on both (13040), never taken as its first element.
TEST_F(VeskCliParamChain, AMemberAtAStructurePinIsAsWideAsItsType) {
  const std::string desc =
      "struct Rec\nmember Rec bo BOOL 0 3\nmember Rec in INT 2\nmember Rec re REAL 4\n"
      "member Rec lr LREAL 8\nmember Rec ar INT 16 [4]\nstruct Big\nmember Big x LREAL 0\n"
      "member Big y LREAL 8\nmember Big z LREAL 16\nvar Src Big %R400\nvar Len INT %R600\n"
      "var Ok BOOL %M801\nsubtype 1\ninput Cfg 10 1 0 Rec\n";
  const struct {
    const char* member;
    unsigned char offset, mask, width;
  } cases[] = {{"Cfg.bo", 0, 0x08, 1}, {"Cfg.in", 2, 0xFF, 2}, {"Cfg.re", 4, 0xFF, 4},
               {"Cfg.lr", 8, 0xFF, 8}, {"Cfg.ar[1]", 18, 0xFF, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.member);
    const Bytes select = ElementSelect(c.offset, c.mask, c.width);
    ASSERT_EQ(Ladder(desc, std::string("* - B:COPY_MEM/L\n| I:Src S/R O:Ok\n| I:Len S/R O:") +
                               c.member + "\n"),
              0)
        << err_;
    EXPECT_TRUE(Contains(Body(), select)) << ::testing::PrintToString(Body());
    ASSERT_EQ(IL(desc, std::string("call 636 Src Len => Ok ") + c.member + "\n"), 0) << err_;
    EXPECT_TRUE(Contains(Body(), select)) << ::testing::PrintToString(Body());
  }
  EXPECT_EQ(Ladder(desc, "* - B:COPY_MEM/L\n| I:Src S/R O:Ok\n| I:Len S/R O:Cfg.ar\n"), 1);
  EXPECT_NE(err_.find("error 13040: Invalid reference: Cfg.ar."), std::string::npos) << err_;
  EXPECT_EQ(IL(desc, "call 636 Src Len => Ok Cfg.ar\n"), 2);  // the IL text refuses it
  EXPECT_NE(err_.find("b.il:1:24: error 13040: 'Cfg.ar' is an array member"), std::string::npos)
      << err_;
}

// Where the two roads once wrote a member chain apart, the one writer
// gives both the same bytes, read by the tests' frame reader: a member at
// COPY_MEM's measured IN carries its own size ahead (12 and its bytes, a
// BOOL member 11 and one bit), as a member of a structure variable does
// (once 12 and the 12 bytes of the whole of Setup, on both roads). And the
// chains one road wrote and the other refused are refused on both: a bit
// of a BOOL member (the ladder wrote bit 0 of the member's byte, another
// member), a bit past an INT member (the ladder measured it by SIZEOF), a
// bit of an array member named whole (the ladder wrote its first
// element's bit), a chain that names nothing at SIZEOF (the IL measured
// one bit), an INT array parameter at a BOOL contact (the ladder wrote a
// bit reference to it; an array named whole now, 13040) and a bit of it.
TEST_F(VeskCliParamChain, TheRoadsWriteAChainAlikeOrRefuseItAlike) {
  const std::string desc = kSetup + std::string(kArrays) +
                           "var Src Setup %R400\nvar Len INT %R600\nvar Ok BOOL %M801\n"
                           "var Sz DINT %R700\ninput Pa 7 4\n";
  const struct {
    const char* chain;
    Bytes operand;  // COPY_MEM's IN, size reference included
  } measured[] = {
      {"Cfg.speed", Join({{0x12, 2, 0, 0, 0}, ElementSelect(2, 0xFF, 2)})},
      {"Cfg.jog", Join({{0x11, 1, 0, 0, 0}, ElementSelect(0, 0x08, 1)})},
      {"Cfg.range.high", Join({{0x12, 2, 0, 0, 0}, ElementSelect(6, 0xFF, 2)})},
      {"Cfg.totals[1]", Join({{0x12, 4, 0, 0, 0}, ElementSelect(20, 0xFF, 4)})},
      {"Cfg.axes[1].high", Join({{0x12, 2, 0, 0, 0}, ElementSelect(30, 0xFF, 2)})},
  };
  for (const auto& m : measured) {
    SCOPED_TRACE(m.chain);
    for (const bool ladder : {true, false}) {
      const int rc = ladder ? Ladder(desc, std::string("* - B:COPY_MEM/L\n| I:") + m.chain +
                                               " S/R O:Ok\n| I:Len S/R O:Src\n")
                            : IL(desc, std::string("call 636 ") + m.chain + " Len => Ok Src\n");
      ASSERT_EQ(rc, 0) << err_;
      const Bytes body = Body();
      std::size_t at = 0;
      ASSERT_TRUE(vesk_test::SkipToFrame(body, at));
      at += 3;  // the call byte and its code
      const std::size_t end = at + 2 + (body[at] | body[at + 1] << 8);
      at += 2;
      while (at < end && (body[at] == 0x06 || body[at] == 0x07)) ++at;  // flow bytes
      vesk_test::FrameOperand in;
      ASSERT_TRUE(vesk_test::ReadFrameOperand(body, at, end, in));
      EXPECT_EQ(in.bytes, m.operand) << (ladder ? "ladder " : "IL ") << ::testing::PrintToString(in.bytes);
    }
  }
  const struct {
    std::string rung, il;
    int ladderExit, ilExit;
    const char* error;
  } refused[] = {
      {"* C:Cfg.jog.0 Q:%Q1\n", "op 1 1 Cfg.jog.0\n", 1, 2, "error 13040: "},
      {"* - B:SIZEOF\n| I:Cfg.speed.16 S/R O:Sz\n", "call 736 Cfg.speed.16 => Sz\n", 1, 2,
       "error 13903: "},
      {"* C:Cfg.temps.3 Q:%Q1\n", "op 1 1 Cfg.temps.3\n", 1, 2, "error 13040: "},
      {"* - B:SIZEOF\n| I:Cfg.nope S/R O:Sz\n", "call 736 Cfg.nope => Sz\n", 1, 1,
       "error 13040: Invalid reference: Cfg.nope."},
      {"* C:Pa Q:%Q1\n", "op 1 1 Pa\n", 1, 2, "error 13040: "},
      {"* C:Pa.3 Q:%Q1\n", "op 1 1 Pa.3\n", 1, 2, "error 13040: "},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.il);
    EXPECT_EQ(Ladder(desc, r.rung), r.ladderExit);
    EXPECT_NE(err_.find(r.error), std::string::npos) << err_;
    EXPECT_FALSE(Written());
    EXPECT_EQ(IL(desc, r.il), r.ilExit);
    EXPECT_NE(err_.find(r.error), std::string::npos) << err_;
    EXPECT_FALSE(Written());
  }
}

// The operands of the first frame of body (its flow bytes skipped), each
// as the tests' frame reader reads it.
std::vector<Bytes> FirstFrameOperands(const Bytes& body) {
  std::size_t at = 0;
  if (!vesk_test::SkipToFrame(body, at)) return {};
  at += 3;  // the call byte and its code
  const std::size_t end = at + 2 + (body[at] | body[at + 1] << 8);
  at += 2;
  while (at < end && (body[at] == 0x06 || body[at] == 0x07)) ++at;  // flow bytes
  std::vector<Bytes> operands;
  for (vesk_test::FrameOperand op; at < end;) {
    if (!vesk_test::ReadFrameOperand(body, at, end, op)) return {};
    operands.push_back(op.bytes);
  }
  return operands;
}

// A parameter of many elements named whole (Pa: 4 INTs, Pb: 8 BOOLs) is an
// array named whole on both roads, by one rule (ParameterDimensions, of
// the parameter's length): where one value goes it is refused with 13040
// (both roads once wrote its first element, 09 02 p, at exit 0), SIZEOF and
// ARRAY_SIZE measure all its elements (once 16 bits and 1), and a copy
// measured by its memory (COPY_MEM's IN and OUT) takes the parameter
// itself, 09 02 p with no size reference ahead, alike on both roads. A
// parameter of one element (Pw) stays one value; an element by a subscript
// (Pa[2]) is one value of its type.
TEST_F(VeskCliParamChain, AParameterOfManyElementsNamedWholeIsAnArray) {
  const std::string desc =
      "subtype 1\ninput Pa 7 4\ninput Pb 1 8\ninput Pw 7 1\nvar X INT %R1\nvar Sz DINT %R5\n"
      "struct S4\nmember S4 a INT 0\nmember S4 b INT 2\nmember S4 c INT 4\nmember S4 d INT 6\n"
      "var Src S4 %R100\nvar Len INT %R600\nvar Ok BOOL %M801\n";
  const struct {
    std::string rung, il, name;
  } refused[] = {
      {"* - B:MAX_INT/L\n| I:Pa S/R O:X\n| I:X S\n", "call 750 Pa X => X\n", "Pa"},
      {"* C:%I1 B:ADD Q:%Q1\n| I:Pa S/R O:X\n| I:X S\n", "op 1 16 Pa\n", "Pa"},
      {"* C:%I1 B:ADD Q:%Q1\n| I:X S/R O:Pa\n| I:X S\n", "op 1 16 X\nop 3 16 Pa\n", "Pa"},
      {"* C:Pa Q:%Q1\n", "op 1 1 Pa\n", "Pa"},
      {"* C:Pb Q:%Q1\n", "op 1 1 Pb\n", "Pb"},
      {"* C:%I1 B:ADD Q:Pb\n| I:X S/R O:X\n| I:X S\n", "op 1 1 Ok\nop 3 1 Pb\n", "Pb"},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.il);
    EXPECT_EQ(Ladder(desc, r.rung), 1);
    EXPECT_NE(err_.find("error 13040: Invalid reference: " + r.name + ". "), std::string::npos)
        << err_;
    EXPECT_FALSE(Written());
    EXPECT_EQ(IL(desc, r.il), 2);  // the IL reader's
    EXPECT_NE(err_.find("error 13040: '" + r.name + "' is an array"), std::string::npos) << err_;
    EXPECT_FALSE(Written());
  }
  // An element by a constant subscript is the parameter's reference with
  // its element index, subscript + 1 (counted in words for a 4-byte type),
  // alike on both roads: the first the simple form 09 02 p; another the
  // computed group 0C 0D 81 <size> 09 02 p, the element's number as an INT
  // constant (04 n 00), its size (4 bytes), 0D. One past the elements is
  // 13064 on both (the IL's reader, the ladder's compile decoding the
  // reference); a subscript that is no
  // number, of a BOOL parameter, or a bit of an element 13040 (the IL's
  // compile once gave 12602 and 13001, the ladder 13040 for every one).
  auto computed = [](unsigned char param, unsigned char n, unsigned char size) {
    return Bytes{0x0C, 0x0D, 0x81, size, 0x09, 0x02, param, 0x04, n, 0x00, size, 0, 0, 0, 0x0D};
  };
  const struct {
    std::string word;
    Bytes operand;  // empty: refused
    const char* error;
  } elements[] = {
      {"Pa[0]", {0x09, 0x02, 0x00}, nullptr},   {"Pa[1]", computed(0, 2, 2), nullptr},
      {"Pa[3]", computed(0, 4, 2), nullptr},    {"Pw[0]", {0x09, 0x02, 0x02}, nullptr},
      {"Pa[4]", {}, "error 13064: "},           {"Pw[1]", {}, "error 13064: "},
      {"Pa[I]", {}, "error 13040: "},           {"Pb[1]", {}, "error 13040: "},
      {"Pa[1].3", {}, "error 13040: "},
      // The last element index the reference carries, and the next.
      {"Pz[254]", computed(3, 255, 2), nullptr}, {"Pz[255]", {}, "error 13040: "},
  };
  for (const auto& e : elements) {
    SCOPED_TRACE(e.word);
    const std::string more = "var I INT %R9\ninput Pz 7 300\n";
    const int ladder =
        Ladder(desc + more, "* C:%I1 B:ADD Q:%Q1\n| I:" + e.word + " S/R O:X\n| I:X S\n");
    if (DoneAsExpected(ladder, e.error, "ladder")) {
      const std::vector<Bytes> operands = FirstFrameOperands(Body());
      ASSERT_FALSE(operands.empty()) << ::testing::PrintToString(Body());
      EXPECT_EQ(operands[0], e.operand) << ::testing::PrintToString(Body());
    }
    const int il = IL(desc + more, "op 1 16 " + e.word + "\n");
    if (!e.error) {
      ASSERT_EQ(il, 0) << err_;
      EXPECT_EQ(Body(), Join({{0x41}, e.operand}));
    } else {
      EXPECT_NE(il, 0);
      EXPECT_NE(err_.find(e.error), std::string::npos) << err_;
      EXPECT_FALSE(Written());
    }
  }
  // A DINT parameter counts its elements in words: Pd[1] is element index
  // 3, decoded as the second element (4 bytes).
  ASSERT_EQ(IL(desc + "input Pd 5 3\n", "op 1 64 Pd[1]\nop 1 64 Pd[2]\n"), 0) << err_;
  EXPECT_EQ(Body(), Join({{0x41}, computed(3, 2, 4), {0x41}, computed(3, 3, 4)}));
  EXPECT_EQ(IL(desc + "input Pd 5 3\n", "op 1 64 Pd[3]\n"), 2);
  EXPECT_NE(err_.find("error 13064: "), std::string::npos) << err_;
  // SIZEOF (736) writes the bits, ARRAY_SIZE (737) the elements: the
  // 4-byte constant and the 2-byte 1 after it.
  const struct {
    const char* box;
    int id;
    const char* name;
    unsigned char value;
  } measured[] = {{"SIZEOF", 736, "Pa", 64}, {"ARRAY_SIZE", 737, "Pa", 4},
                  {"SIZEOF", 736, "Pb", 8},  {"ARRAY_SIZE", 737, "Pb", 8},
                  {"SIZEOF", 736, "Pw", 16}, {"ARRAY_SIZE", 737, "Pw", 1},
                  {"SIZEOF", 736, "Pa[1]", 16}, {"ARRAY_SIZE", 737, "Pa[1]", 1}};
  for (const auto& m : measured) {
    SCOPED_TRACE(std::string(m.box) + " " + m.name);
    const std::vector<Bytes> expected = {{0x05, m.value, 0, 0, 0}, {0x04, 0x01, 0x00},
                                         {0x09, 0x08, 0x08, 0, 0, 0}};
    ASSERT_EQ(Ladder(desc, std::string("* - B:") + m.box + "\n| I:" + m.name + " S/R O:Sz\n"), 0)
        << err_;
    EXPECT_EQ(FirstFrameOperands(Body()), expected) << ::testing::PrintToString(Body());
    ASSERT_EQ(IL(desc, "call " + std::to_string(m.id) + " " + m.name + " => Sz\n"), 0) << err_;
    EXPECT_EQ(FirstFrameOperands(Body()), expected) << ::testing::PrintToString(Body());
  }
  // COPY_MEM: Pa (input 0) at IN, and at OUT behind Src's size reference.
  // Their IN, LENGTH and OUT (the size reference ahead of Src is its own).
  const Bytes pa = {0x09, 0x02, 0x00}, len = {0x09, 0x08, 0xAE, 0x04, 0, 0},
              src = {0x12, 0x08, 0, 0, 0, 0x09, 0x08, 0xC6, 0, 0, 0};
  const struct {
    std::string rung, il;
    std::vector<Bytes> operands;
  } copies[] = {
      {"* - B:COPY_MEM/L\n| I:Pa S/R O:Ok\n| I:Len S/R O:Src\n", "call 636 Pa Len => Ok Src\n",
       {pa, len, {0x09, 0x08, 0xC6, 0, 0, 0}}},
      {"* - B:COPY_MEM/L\n| I:Src S/R O:Ok\n| I:Len S/R O:Pa\n", "call 636 Src Len => Ok Pa\n",
       {src, len, pa}},
  };
  for (const auto& c : copies) {
    SCOPED_TRACE(c.il);
    for (const bool ladder : {true, false}) {
      ASSERT_EQ(ladder ? Ladder(desc, c.rung) : IL(desc, c.il), 0) << err_;
      std::vector<Bytes> operands = FirstFrameOperands(Body());
      if (operands.size() > 3) operands.resize(3);
      EXPECT_EQ(operands, c.operands) << (ladder ? "ladder " : "IL ")
                                      << ::testing::PrintToString(Body());
    }
  }
}

TEST_F(VeskCliParamChain, StructureMembersOfStructuresAreDeclaredInOrder) {
  // A member's structure type is one declared before its own.
  EXPECT_EQ(Ladder("struct A\nmember A x B 0\nstruct B\n", ""), 2);
  EXPECT_NE(err_.find("b.txt:4: error 13423: expected: member"), std::string::npos) << err_;
  EXPECT_EQ(Ladder("struct A\nmember A self A 0\n", ""), 2);
  EXPECT_NE(err_.find("b.txt:4: error 13423: expected: member"), std::string::npos) << err_;
  // The block's own type is known by its name: no type may take it.
  EXPECT_EQ(Ladder("struct B\n", ""), 2);
  EXPECT_NE(err_.find("b.txt:3: error 13420: a type named like the block"), std::string::npos) << err_;
  // Access words: each once, a member count of 0 to 2.
  for (const char* line : {"member A x INT 0 private:3\n", "member A x INT 0 private private\n",
                           "member A x INT 0 nodirect nodirect\n", "member A x INT 0 public\n"}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(Ladder(std::string("struct A\n") + line, ""), 2);
    EXPECT_NE(err_.find("b.txt:4: error 1342"), std::string::npos) << err_;
  }
}

}  // namespace
