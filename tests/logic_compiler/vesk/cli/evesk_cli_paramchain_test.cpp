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
#include <fstream>
#include <string>
#include <vector>

#include "vesk/evesk_compiler.h"

namespace {

using Bytes = std::vector<unsigned char>;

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

class VeskCliParamChain : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vesk_cli_chain_XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  int Run(const std::vector<std::string>& files) {
    std::filesystem::remove_all(dir_ + "/logic");
    std::vector<const char*> argv{"vesk-pdt", "-o", dir_.c_str()};
    for (const std::string& f : files) argv.push_back(f.c_str());
    out_.clear();
    err_.clear();
    return VeskCommand(static_cast<int>(argv.size()), argv.data(), out_, err_);
  }
  // Ladder block B of the description lines desc whose rungs are ladder.
  int Ladder(const std::string& desc, const std::string& ladder) {
    std::ofstream(dir_ + "/b.lad", std::ios::binary) << ladder;
    std::ofstream(dir_ + "/b.txt", std::ios::binary) << "name B\nmatrix b.lad\n" + desc;
    return Run({dir_ + "/b.txt"});
  }
  // Structured-text block B (type 9) of desc with the IL text il.
  int IL(const std::string& desc, const std::string& il) {
    std::ofstream(dir_ + "/b.il", std::ios::binary) << il;
    std::ofstream(dir_ + "/b.txt", std::ios::binary) << "name B\ntype 9\n" + desc;
    return Run({dir_ + "/b.txt", dir_ + "/b.il"});
  }
  // The code between the block's start and end byte.
  Bytes Body() const {
    std::ifstream in(dir_ + "/logic/LDPROG1/B/B.pdt", std::ios::binary);
    const std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (s.size() < 4) return {};
    const std::size_t header =
        static_cast<unsigned char>(s[2]) | (static_cast<unsigned char>(s[3]) << 8);
    if (header + 2 > s.size()) return {};
    return Bytes(s.begin() + static_cast<long>(header) + 1, s.end() - 1);
  }
  bool Written() const { return std::filesystem::exists(dir_ + "/logic/LDPROG1/B/B.pdt"); }
  static bool Contains(const Bytes& body, const Bytes& part) {
    return std::search(body.begin(), body.end(), part.begin(), part.end()) != body.end();
  }

  std::string dir_, out_, err_;
};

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
  // select; a bit of a member inside a bit group (0C 17 80 ... bit + 1,
  // width 1, 00 00, 0D).
  ASSERT_EQ(IL(kSetup, "op 1 16 Cfg.speed\nop 1 16 Cfg.range.high\nop 1 1 Cfg.jog\n"
                       "op 1 1 Cfg.speed.3\n"),
            0)
      << err_;
  EXPECT_EQ(Body(), Join({{0x41}, ElementSelect(2, 0xFF, 2), {0x41}, ElementSelect(6, 0xFF, 2),
                          {0x41}, ElementSelect(0, 0x08, 1), {0x41, 0x0C, 0x17, 0x80},
                          ElementSelect(2, 0xFF, 1), {0x04, 0x01, 0x00, 0x00, 0x00, 0x0D}}));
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
// the block writes no file: 13040 (invalid reference), 12579 for a whole
// nested structure (which the host does not take as a single segment).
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
      {"Cfg.range", 12579, "Extended param ref to multiseg struct"},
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
    EXPECT_NE(err_.find("b.il:2:1: " + message), std::string::npos) << err_;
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
  EXPECT_NE(err_.find("b.lad:1:1: error: a member chain is not indirect"), std::string::npos)
      << err_;
}

TEST_F(VeskCliParamChain, StructureMembersOfStructuresAreDeclaredInOrder) {
  // A member's structure type is one declared before its own.
  EXPECT_EQ(Ladder("struct A\nmember A x B 0\nstruct B\n", ""), 2);
  EXPECT_NE(err_.find("b.txt:4: expected: member"), std::string::npos) << err_;
  EXPECT_EQ(Ladder("struct A\nmember A self A 0\n", ""), 2);
  EXPECT_NE(err_.find("b.txt:4: expected: member"), std::string::npos) << err_;
  // The block's own type is known by its name: no type may take it.
  EXPECT_EQ(Ladder("struct B\n", ""), 2);
  EXPECT_NE(err_.find("b.txt:3: a type named like the block"), std::string::npos) << err_;
}

}  // namespace
