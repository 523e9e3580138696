// A sweep of operand forms through both roads of the newer family's
// command line (`logicc vesk-pdt`): a ladder cell and an IL operand or call
// argument that name the same thing either both compile to the same place
// (read back by the model below: selector, byte offset and mask of a bit,
// the constant's tag and width) or are both refused with the same number.
// Beside it: the pins of block calls typed by the called block's header on
// both roads, the instance of a function block, operands in bit memory
// that start inside a byte, and the highest-used map read back from the
// block file's header, which covers every unit the code can address.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "host/evesk_cli_fixture.h"

namespace {

using vesk_cli_test::Bytes;

// The tests' model of a place: %R n is word n (1-based), at byte offset
// 2(n-1) of its segment (selector 8); %M n is bit n, in byte (n-1)/8
// (selector 22). A bit of a place: its selector, the byte of the bit and
// its mask, as a contact and a BOOL load write them.
constexpr unsigned char kSelectorR = 8, kSelectorM = 22;

Bytes BitPlace(unsigned char selector, std::uint32_t byte, int bit) {
  return {selector, static_cast<unsigned char>(byte), static_cast<unsigned char>(byte >> 8),
          static_cast<unsigned char>(byte >> 16), static_cast<unsigned char>(byte >> 24),
          static_cast<unsigned char>(1u << bit)};
}

// The highest-used map of the block file B: (selector, last byte offset)
// pairs, read from the header as its layout gives it (the name at offset
// 34, the count and 6-byte entries after it).
std::vector<std::pair<int, std::uint32_t>> HighestUsed(const std::string& pdt) {
  std::vector<std::pair<int, std::uint32_t>> map;
  if (pdt.size() < 36) return map;
  auto at = [&](std::size_t i) { return static_cast<unsigned char>(pdt[i]); };
  const std::size_t name = at(32) | at(33) << 8;
  std::size_t p = 34 + name;
  if (p + 2 > pdt.size()) return map;
  const std::size_t count = at(p) | at(p + 1) << 8;
  p += 2;
  for (std::size_t i = 0; i < count && p + 6 <= pdt.size(); ++i, p += 6)
    map.emplace_back(at(p), at(p + 2) | at(p + 3) << 8 | at(p + 4) << 16 |
                                static_cast<std::uint32_t>(at(p + 5)) << 24);
  return map;
}

// The first operand group of kind in the code: 0C, its length byte L,
// and the L bytes after it (the group's layout); empty when there is none.
Bytes FirstGroup(const Bytes& body, unsigned char kind) {
  for (std::size_t i = 0; i + 2 < body.size(); ++i)
    if (body[i] == 0x0C && body[i + 2] == kind && i + 2 + body[i + 1] <= body.size())
      return Bytes(body.begin() + static_cast<long>(i),
                   body.begin() + static_cast<long>(i + 2 + body[i + 1]));
  return {};
}

class CrossRoadSweep : public vesk_cli_test::VeskCliBlock {
 protected:
  // The number of the first error reported; 0 when the block was written.
  int Outcome(int rc) const {
    if (rc == 0) return Written() ? 0 : -1;
    const std::size_t at = err_.find(": error ");
    return at == std::string::npos ? -2 : std::atoi(err_.c_str() + at + 8);
  }
  std::string Pdt() const {
    std::ifstream in(dir_ + "/logic/LDPROG1/B/B.pdt", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // The last unit recorded for selector (0: none).
  std::uint32_t Highest(int selector) const {
    for (const auto& [s, last] : HighestUsed(Pdt()))
      if (s == selector) return last;
    return 0;
  }
};

// One variable of each elementary type, each at %R6 (a BOOL at %M1), and a
// word after it that a bit past the first must not reach.
struct TypeCase {
  const char* type;
  int width;  // bits; 1 for a BOOL
};
constexpr TypeCase kTypes[] = {{"BOOL", 1},  {"BYTE", 8},  {"WORD", 16}, {"INT", 16},  {"UINT", 16},
                               {"DINT", 32}, {"DWORD", 32}, {"REAL", 32}, {"LREAL", 64}};

// Each bit of a variable of every type, and the bits past it: a contact on
// the ladder and a BOOL load in the IL read the same bit of the same byte,
// or both refuse the bit with the same number (13903 past the width, 13040
// for a bit of a BOOL or past bit 31).
TEST_F(CrossRoadSweep, BitsOfEveryTypeAreOneReadingOnBothRoads) {
  int compiled = 0;
  for (const TypeCase& t : kTypes) {
    const bool boolean = t.width == 1;
    const std::string desc = std::string("var V ") + t.type + (boolean ? " %M1\n" : " %R6\n") +
                             "var Next INT %R20\n";
    // The first and last bits of each byte, the first past the width, and
    // bit 31 (the matrix text's reader refuses a bit above 31 itself).
    std::vector<int> bits;
    for (int b = 0; b <= t.width && b <= 31; ++b)
      if (b % 8 == 0 || b % 8 == 7 || b == t.width) bits.push_back(b);
    if (t.width < 31) bits.push_back(31);
    for (const int b : bits) {
      const std::string word = "V." + std::to_string(b);
      SCOPED_TRACE(std::string(t.type) + " " + word);
      const int ladder = Outcome(Ladder(desc, "* C:" + word + " Q:%Q1\n"));
      const Bytes ladderBody = Body();
      const int il = Outcome(IL(desc, "op 1 1 " + word + "\n"));
      const Bytes ilBody = Body();
      EXPECT_EQ(ladder, il) << err_;
      const bool inside = !boolean && b < t.width;
      EXPECT_EQ(ladder == 0, inside);
      if (boolean) { EXPECT_EQ(ladder, 13040); }
      if (!boolean && b >= t.width && b < 32) { EXPECT_EQ(ladder, 13903); }
      if (ladder != 0 || il != 0) continue;
      ++compiled;
      // The bit lies in the variable: byte 2*(6-1) + b/8 of %R, mask of b%8.
      const Bytes place = BitPlace(kSelectorR, 10 + b / 8, b % 8);
      EXPECT_TRUE(Contains(ladderBody, place)) << ::testing::PrintToString(ladderBody);
      EXPECT_TRUE(Contains(ilBody, place)) << ::testing::PrintToString(ilBody);
    }
  }
  EXPECT_EQ(compiled, 2 + 4 * 3 + 8 * 3 + 8);
  // A coil on a bit past a word is refused too, and a raw reference keeps
  // its meaning (%R6.16 is bit 0 of %R7).
  EXPECT_EQ(Outcome(Ladder("var F WORD %R6\nvar I INT %R7\n", "* C:%I1 Q:F.16\n")), 13903);
  EXPECT_EQ(Outcome(Ladder("var MW WORD %M9\n", "* C:%I1 Q:MW.16\n")), 13903);
  ASSERT_EQ(Outcome(Ladder("", "* C:%I1 Q:%R6.16\n")), 0) << err_;
  EXPECT_TRUE(Contains(Body(), BitPlace(kSelectorR, 12, 0)));
}

// Declarations of the operand forms of the pin sweep.
constexpr const char* kForms =
    "struct All\n"
    "member All bo BOOL 0 3\n"
    "member All in INT 2\n"
    "member All di DINT 4\n"
    "member All re REAL 8\n"
    "member All lr LREAL 12\n"
    "member All ar INT 20 [4]\n"
    "var VBO BOOL %M1\nvar VBY BYTE %R300\nvar VWO WORD %R301\nvar VIN INT %R302\n"
    "var VUI UINT %R303\nvar VDI DINT %R304\nvar VDW DWORD %R306\nvar VRE REAL %R308\n"
    "var VLR LREAL %R310\nvar AIN INT %R320 [4]\nvar ADI DINT %R330 [4]\nvar S All %R400\n"
    "var Ptr DINT %R500\n"
    "block Sub 2 1 INT,REAL DINT\n"
    "subtype 1\ninput Cfg 10 1 0 All\ninput Pw 7 1\n";

// Every operand form at an INT input of a box and an INT argument of an IL
// call (MAX_INT), at the BOOL of a contact and a BOOL load, and at the
// INT and REAL inputs of a block call (PCALL2 and the IL's call of the same
// block, typed by its header): compiled on both roads or refused on both
// with the same number.
TEST_F(CrossRoadSweep, EveryFormAtEveryPlaceIsOneAnswerOnBothRoads) {
  const char* forms[] = {"VBO", "VBY", "VWO", "VIN", "VUI", "VDI", "VDW", "VRE", "VLR",
                         "VWO.3", "VIN.15", "VIN.16", "VDI.31", "AIN[2]", "ADI[1]", "AIN",
                         "S.bo", "S.in", "S.di", "S.re", "S.lr", "S.ar[1]", "S.ar", "S.in.4",
                         "Cfg.in", "Cfg.di", "Cfg.re", "Cfg.lr", "Cfg.bo", "Cfg.ar", "Cfg.ar[1]"};
  struct PlaceCase {
    const char* name;
    std::string (*ladder)(const std::string&);
    std::string (*il)(const std::string&);
  };
  const PlaceCase places[] = {
      {"INT input",
       [](const std::string& w) { return "* C:%I1 B:MAX_INT Q:%Q1\n| I:" + w + " S/R O:%R5\n| I:%R1 S\n"; },
       [](const std::string& w) { return "call 750 " + w + " VIN => VIN\n"; }},
      {"BOOL",
       [](const std::string& w) { return "* C:" + w + " Q:%Q1\n"; },
       [](const std::string& w) { return "op 1 1 " + w + "\n"; }},
      {"block call INT",
       [](const std::string& w) { return "* C:%I1 BP:PCALL2:Sub Q:%Q1\n| I:" + w + " S/R O:VDI\n| I:VRE S\n"; },
       [](const std::string& w) { return "call Sub " + w + " VRE => VDI\n"; }},
      {"block call REAL",
       [](const std::string& w) { return "* C:%I1 BP:PCALL2:Sub Q:%Q1\n| I:VIN S/R O:VDI\n| I:" + w + " S\n"; },
       [](const std::string& w) { return "call Sub VIN " + w + " => VDI\n"; }},
  };
  int agreed = 0, written = 0;
  for (const PlaceCase& place : places) {
    for (const char* form : forms) {
      SCOPED_TRACE(std::string(place.name) + " " + form);
      const int ladder = Outcome(Ladder(kForms, place.ladder(form)));
      const std::string ladderErr = err_;
      const int il = Outcome(IL(kForms, place.il(form)));
      EXPECT_GT(ladder, -1) << ladderErr;  // written, or a numbered refusal
      EXPECT_GT(il, -1) << err_;
      // The ladder names its own memory for the reach of a pin; the type
      // rules are one.
      EXPECT_EQ(ladder == 0, il == 0) << ladderErr << "\n" << err_;
      if ((ladder == 0) == (il == 0)) ++agreed;
      if (ladder == 0 && il == 0) ++written;
    }
  }
  EXPECT_EQ(agreed, 4 * static_cast<int>(std::size(forms)));
  EXPECT_GT(written, 20);
}

// The tag and bytes of a real constant: the value strtof (strtod for an
// LREAL) reads from text, correctly rounded.
Bytes RealBytes(unsigned char tag, const char* text, bool eight) {
  Bytes b{tag};
  std::uint64_t bits = 0;
  if (eight) {
    const double d = std::strtod(text, nullptr);
    std::memcpy(&bits, &d, 8);
  } else {
    const float f = std::strtof(text, nullptr);
    std::uint32_t u = 0;
    std::memcpy(&u, &f, 4);
    bits = u;
  }
  for (int i = 0; i < (eight ? 8 : 4); ++i) b.push_back(static_cast<unsigned char>(bits >> (8 * i)));
  return b;
}

// Constants at the typed inputs of a block call: a value of the header's
// type, written at its width, or refused with 13014 on both roads.
TEST_F(CrossRoadSweep, BlockCallConstantsTakeTheHeadersTypes) {
  const std::string desc =
      "block Sub 2 1 REAL,INT DINT\nblock Sd 1 1 DINT REAL\nblock Sl 1 1 LREAL REAL\n"
      "block Sb 2 1 BOOL,BYTE INT\nvar R REAL %R10\nvar X INT %R20\nvar D DINT %R30\n";
  const struct {
    const char* il;
    int outcome;
    Bytes constant;  // the argument's tag and value as written
  } cases[] = {
      {"call Sub R 70000 => D", 13014, {}},
      // A plain real at a REAL input is the REAL nearest it, at an LREAL
      // input the LREAL nearest it; one past the REAL range is refused.
      {"call Sub 0.1 X => D", 0, RealBytes(0x05, "0.1", false)},
      {"call Sl 0.1 => R", 0, RealBytes(0x10, "0.1", true)},
      {"call Sub 3.5e38 X => D", 13014, {}},
      {"call Sub R 1.5 => D", 13014, {}},
      {"call Sub R 5 => D", 0, {0x04, 0x05, 0x00}},
      {"call Sub 1.5 X => D", 0, {0x05, 0x00, 0x00, 0xC0, 0x3F}},
      {"call Sd 70000 => R", 0, {0x05, 0x70, 0x11, 0x01, 0x00}},
      {"call Sd DINT#-7 => R", 0, {0x05, 0xF9, 0xFF, 0xFF, 0xFF}},
      {"call Sl LREAL#0.5 => R", 0, {0x10, 0, 0, 0, 0, 0, 0, 0xE0, 0x3F}},
      {"call Sb 5 BYTE#3 => X", 13014, {}},
      {"call Sb BOOL#1 300 => X", 13014, {}},
      {"call Sb BOOL#1 BYTE#200 => X", 0, {0x03, 0xC8}},
      {"call Sub X X => D", 13032, {}},
      {"call Sub R D => D", 13032, {}},
      {"call Sub R X => X", 13032, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.il);
    EXPECT_EQ(Outcome(IL(desc, std::string(c.il) + "\n")), c.outcome) << err_;
    if (c.outcome == 0) { EXPECT_TRUE(Contains(Body(), c.constant)) << ::testing::PrintToString(Body()); }
  }
}

// A real written plainly in a ladder cell ("0.1") is a value of
// the type of the pin it goes to, read from its text as the IL reads a
// literal: the REAL nearest it at a REAL input of a block call, the LREAL
// nearest it at an LREAL one, the same bytes as the IL's call of the
// block; beyond the REAL's range, or a number whose nearest REAL is 0, and
// at an INT input, refused with 13014 on both roads.
TEST_F(CrossRoadSweep, ARealWrittenPlainlyIsAValueOfItsPinsType) {
  const std::string desc =
      "block Sr 1 1 REAL DINT\nblock Sl 1 1 LREAL DINT\nblock Si 1 1 INT DINT\nvar D DINT %R30\n";
  const struct {
    const char* block;
    const char* text;
    int outcome;
    Bytes constant;
  } cases[] = {
      {"Sr", "0.1", 0, RealBytes(0x05, "0.1", false)},
      {"Sr", "-2.5e3", 0, RealBytes(0x05, "-2.5e3", false)},
      {"Sr", "1.00000001", 0, RealBytes(0x05, "1.00000001", false)},
      {"Sr", "3.4028e38", 0, RealBytes(0x05, "3.4028e38", false)},
      {"Sl", "0.1", 0, RealBytes(0x10, "0.1", true)},
      {"Sl", "3.5e38", 0, RealBytes(0x10, "3.5e38", true)},
      {"Sr", "3.5e38", 13014, {}},
      {"Sr", "3.4028235e38", 13014, {}},  // past the REAL's range, though a float holds it
      {"Sr", "1.0e-46", 13014, {}},
      {"Si", "1.5", 13014, {}},
  };
  for (const auto& c : cases) {
    {
      const std::string word = c.text;
      SCOPED_TRACE(std::string(c.block) + " " + word);
      const int ladder = Outcome(Ladder(
          desc, std::string("* C:%I1 BP:PCALL1:") + c.block + " Q:%Q1\n| I:" + word + " S/R O:D\n"));
      const std::string ladderErr = err_;
      const Bytes ladderBody = Body();
      EXPECT_EQ(ladder, c.outcome) << ladderErr;
      const int il = Outcome(IL(desc, std::string("call ") + c.block + " " + c.text + " => D\n"));
      EXPECT_EQ(il, c.outcome) << err_;
      if (c.outcome != 0) {
        // Named as written, at its cell.
        EXPECT_NE(ladderErr.find(word), std::string::npos) << ladderErr;
        continue;
      }
      EXPECT_TRUE(Contains(ladderBody, c.constant)) << ::testing::PrintToString(ladderBody);
      EXPECT_TRUE(Contains(Body(), c.constant)) << ::testing::PrintToString(Body());
    }
  }
}

// A bit of an input parameter is never written: the IL's store asks the
// ladder's rule of a written parameter (13030 on both roads), and writes
// a whole INT input, and reads its bits, as the ladder does.
TEST_F(CrossRoadSweep, ABitOfAnInputParameterIsNotWritten) {
  const std::string desc = "subtype 1\ninput Pw 7 1\nvar Flag BOOL %M1\nvar W INT %R5\n";
  EXPECT_EQ(Outcome(IL(desc, "op 1 1 Flag\nop 3 1 Pw.3\n")), 13030) << err_;
  EXPECT_NE(err_.find("b.il:2:"), std::string::npos) << err_;
  EXPECT_EQ(Outcome(Ladder(desc, "* C:Flag Q:Pw.3\n")), 13030) << err_;
  EXPECT_EQ(Outcome(IL(desc, "op 1 1 Pw.3\nop 3 1 Flag\n")), 0) << err_;
  EXPECT_EQ(Outcome(Ladder(desc, "* C:Pw.3 Q:Flag\n")), 0) << err_;
  EXPECT_EQ(Outcome(IL(desc, "op 1 16 W\nop 3 16 Pw\n")), 0) << err_;
}

// The instance of a function block (PULSE_FB) is one on both roads: a
// variable of a function-block type, written at its memory's place (the
// same bytes from the ladder's head and the IL's call, and as a plain
// reference of the same memory, which only the ladder names); any other
// declaration is refused with 13032 on both, a member or an element with
// 13326, never written as the instance or as the call's first input.
TEST_F(CrossRoadSweep, AFunctionBlocksInstanceIsAnInstanceOnBothRoads) {
  // Every form an instance may take: a variable of a function-block type,
  // a parameter of one (an output of type 10, 9 in the block's table), a
  // variable of each elementary type, a structure, an array, a member, an
  // element, an array member whole and one of its elements (of a variable
  // and of a structured parameter), parameters of other types, bits, an
  // indirect operand.
  std::string desc =
      "subtype 1\nfbtype P\ninstancesizes P 0 8\noutput Po 10 1 P\ninput Pw 7 1 0\n"
      "var Inst P %R100\nvar Speed INT %R10\nvar Start BOOL %M1\nvar Done BOOL %M2\n"
      "var Elapsed INT %R11\nvar Pt INT %R12\nvar W WORD %R13\nvar Ptr DINT %R14\n"
      "struct A\nmember A a INT 0\nmember A ar INT 2 [4]\nvar St A %R200\nvar Arr INT %R300 [4]\n"
      "input Cfg 10 1 0 A\n";
  for (std::size_t i = 0; i < std::size(kTypes); ++i)
    desc += std::string("var V") + kTypes[i].type + " " + kTypes[i].type +
            (kTypes[i].width == 1 ? " %M40\n" : " %R" + std::to_string(400 + 10 * i) + "\n");
  auto rung = [](const std::string& instance) {
    return "* - B:PULSE_FB:" + instance + "/L\n| I:Start S/R O:Done\n| I:Pt S/R O:Elapsed\n";
  };
  auto call = [](const std::string& instance) {
    return "call 638 " + instance + " Start Pt => Done Elapsed\n";
  };
  // The frame: the instance (a word reference of %R100: 09, selector 08,
  // byte offset 198), the EN flow, IN (%M1), PT (%R12); Q, ET last to first.
  const Bytes operands = {0x09, 0x08, 0xC6, 0x00, 0x00, 0x00, 0x06, 0x08, 0x16, 0x00, 0x00,
                          0x00, 0x00, 0x01, 0x09, 0x08, 0x16, 0x00, 0x00, 0x00, 0x09, 0x08,
                          0x14, 0x00, 0x00, 0x00, 0x08, 0x16, 0x00, 0x00, 0x00, 0x00, 0x02};
  // The operands of the frame (code, 38 06, its length), n of them (the
  // ladder's length counts its ENO's flow byte after them as well).
  auto frame = [&](const Bytes& body, std::uint8_t code, std::size_t n = 33) {
    for (std::size_t i = 0; i + 5 < body.size(); ++i)
      if (body[i] == code && body[i + 1] == 0x38 && body[i + 2] == 0x06)
        return Bytes(body.begin() + static_cast<long>(i + 5),
                     body.begin() + static_cast<long>(std::min(body.size(), i + 5 + n)));
    return Bytes{};
  };
  ASSERT_EQ(Outcome(IL(desc, call("Inst"))), 0) << err_;
  EXPECT_EQ(frame(Body(), 0x3D), operands);
  ASSERT_EQ(Outcome(Ladder(desc, rung("Inst"))), 0) << err_;
  EXPECT_EQ(frame(Body(), 0x3A), operands);
  ASSERT_EQ(Outcome(Ladder(desc, rung("%R100"))), 0) << err_;
  EXPECT_EQ(frame(Body(), 0x3A), operands);
  // The parameter of the instance type: the same frame on both roads.
  ASSERT_EQ(Outcome(IL(desc, call("Po"))), 0) << err_;
  const Bytes ilParameter = frame(Body(), 0x3D, operands.size() - 3);
  ASSERT_EQ(Outcome(Ladder(desc, rung("Po"))), 0) << err_;
  EXPECT_EQ(frame(Body(), 0x3A, operands.size() - 3), ilParameter);
  // Its reference alone (09, selector 2, its entry 3: the output after the
  // three input entries), then the frame's other operands.
  const Bytes parameter = {0x09, 0x02, 0x03};
  Bytes expected = parameter;
  expected.insert(expected.end(), operands.begin() + 6, operands.end());
  EXPECT_EQ(ilParameter, expected);
  // Every other form is refused with one number on both roads, at the
  // operand (the IL's argument, column 10; the ladder's head, column 5),
  // named as it is written.
  struct Refused {
    std::string instance;
    int refusal;
  };
  std::vector<Refused> refused = {
      {"Speed", 13032},  {"Start", 13032}, {"W", 13032},     {"W.3", 13032},
      {"@Ptr", 13032},   {"St", 13032},    {"Arr", 13032},   {"Pw", 13032},
      {"Pw.3", 13032},   {"Cfg", 13032},   {"St.a", 13326},  {"Arr[1]", 13326},
      {"St.ar", 13326},  {"St.ar[2]", 13326}, {"Cfg.a", 13326}, {"Cfg.ar", 13326},
      {"Cfg.ar[1]", 13326}, {"Inst.3", 13040}};
  for (const TypeCase& t : kTypes) refused.push_back({std::string("V") + t.type, 13032});
  for (const auto& r : refused) {
    SCOPED_TRACE(r.instance);
    EXPECT_EQ(Outcome(IL(desc, call(r.instance))), r.refusal) << err_;
    EXPECT_TRUE(NumberedAt(dir_ + "/b.il:1:10")) << err_;
    EXPECT_NE(err_.find(r.instance), std::string::npos) << err_;
    EXPECT_EQ(Outcome(Ladder(desc, rung(r.instance))), r.refusal) << err_;
    EXPECT_TRUE(NumberedAt(dir_ + "/b.lad:1:5")) << err_;
    EXPECT_NE(err_.find(r.instance), std::string::npos) << err_;
  }
  // Each output is typed by its own row of the box on both roads (the IL's
  // function-block outputs in the order of the definition's, as the
  // ladder's rows): Q a BOOL, ET an INT; swapped, each is refused.
  EXPECT_EQ(Outcome(IL(desc, "call 638 Inst Start Pt => Elapsed Done\n")), 13032) << err_;
  EXPECT_EQ(Outcome(Ladder(desc, "* - B:PULSE_FB:Inst/L\n| I:Start S/R O:Elapsed\n| I:Pt S/R O:Done\n")),
            13032)
      << err_;
  // The IL names no plain memory: its other non-instances, at the argument.
  for (const auto& [instance, refusal] : {std::pair{"INT#3", 13032}, std::pair{"_", 13049}}) {
    SCOPED_TRACE(instance);
    EXPECT_EQ(Outcome(IL(desc, call(instance))), refusal) << err_;
    EXPECT_TRUE(NumberedAt(dir_ + "/b.il:1:10")) << err_;
  }
}

// The instance holds the box's instance data (PULSE_FB 8 bytes, CTU_FB 4):
// a variable or parameter of a function-block type whose instance the host
// sizes smaller (its byte size, the second of the description's
// instancesizes line) is refused on both roads at the operand (13031),
// never written for the box to run past. A type the host gives no sizes
// stays unmeasured, as the host's own instance of a symbolic variable.
TEST_F(CrossRoadSweep, AFunctionBlocksInstanceHoldsTheBoxsInstanceData) {
  struct Box {
    const char* il;      // the call, INSTANCE for its instance (none: ladder only)
    const char* ladder;  // the rung, INSTANCE for its instance
    int bytes;
  };
  const Box boxes[] = {
      {"call 638 INSTANCE Start Pt => Done Elapsed\n",
       "* - B:PULSE_FB:INSTANCE/L\n| I:Start S/R O:Done\n| I:Pt S/R O:Elapsed\n", 8},
      // (the IL's set has no CTU_FB: its ladder alone)
      {nullptr,
       "* - B:CTU_FB:INSTANCE/L\n| C:Start S/R Q:Done\n| C:Reset S/R O:Elapsed\n| I:Pt S\n", 4},
  };
  auto with = [](std::string text, const std::string& instance) {
    return text.replace(text.find("INSTANCE"), 8, instance);
  };
  for (const Box& box : boxes)
    for (const char* sizes : {"", "instancesizes P 0 3\n", "instancesizes P 0 4\n",
                              "instancesizes P 0 7\n", "instancesizes P 0 8\n",
                              "instancesizes P 0 9\n", "instancesizes P 64 0\n"})
      for (const char* instance : {"Inst", "Po"}) {
        const std::string desc = std::string("subtype 1\nfbtype P\n") + sizes +
                                 "output Po 10 1 P\nvar Inst P %R100\nvar Start BOOL %M1\n"
                                 "var Reset BOOL %M3\nvar Done BOOL %M2\nvar Elapsed INT %R11\n"
                                 "var Pt INT %R12\n";
        SCOPED_TRACE(std::string(box.ladder) + sizes + instance);
        int second = -1;
        if (*sizes) second = std::atoi(std::strrchr(sizes, ' ') + 1);
        const int expected = second >= 0 && second < box.bytes ? 13031 : 0;
        if (box.il) {
          EXPECT_EQ(Outcome(IL(desc, with(box.il, instance))), expected) << err_;
          if (expected) { EXPECT_TRUE(NumberedAt(dir_ + "/b.il:1:10")) << err_; }
          if (expected) { EXPECT_NE(err_.find(std::string(instance) + "."), std::string::npos) << err_; }
        }
        EXPECT_EQ(Outcome(Ladder(desc, with(box.ladder, instance))), expected) << err_;
        if (expected) { EXPECT_TRUE(NumberedAt(dir_ + "/b.lad:1:5")) << err_; }
        if (expected) { EXPECT_NE(err_.find(std::string(instance) + "."), std::string::npos) << err_; }
      }
}

// Memory no segment selector names (%SYS, %GA to %GE) is the user's
// mistake on both roads: 13040 at the IL's operand as at the ladder's cell,
// never the internal 13004.
TEST_F(CrossRoadSweep, MemoryNoSelectorNamesIsOneRefusalOnBothRoads) {
  for (const char* place : {"%SYS1", "%SYS5", "%GA1", "%GA5", "%GE9", "%GE12"}) {
    SCOPED_TRACE(place);
    const std::string desc = std::string("var G INT ") + place + "\nvar Q INT %R5\n";
    EXPECT_EQ(Outcome(IL(desc, "op 1 16 G\nop 3 16 Q\n")), 13040) << err_;
    EXPECT_EQ(Outcome(Ladder(desc, "* - B:MAX_INT/L\n| I:G S/R O:Q\n| I:Q S\n")), 13040) << err_;
  }
}

// IL operands the compile used to change: a value in bit memory starting
// inside a byte, an indirect BOOL, an operand given to an operator that
// takes none, an array named whole, the length of an indirect argument and
// COPY_MEM's size of an element.
TEST_F(CrossRoadSweep, OperandsThatDoNotFitTheirPlaceAreRefused) {
  const std::string desc =
      "var M97 INT %M97\nvar M100 INT %M100\nvar PL LREAL %R50\nvar Ptr DINT %R60\n"
      "var X INT %R70\nvar AIN INT %R300 [4]\nvar BO BOOL %M1\nstruct A\nmember A a INT 0\n"
      "member A ar INT 2 [4]\nmember A z BYTE 10\nvar St A %R200\nblock Sub 1 1 INT INT\n";
  const struct {
    const char* il;
    int outcome;
  } cases[] = {
      {"op 1 16 M97", 0},          {"op 1 16 M100", 13057},     {"op 1 1 @Ptr", 13034},
      {"op 1 2 @Ptr", 0},          {"op 12 16 const 1 2", 13052}, {"op 12 16", 0},
      {"op 1 16 AIN", 13040},      {"call 750 AIN X => X", 13040},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.il);
    EXPECT_EQ(Outcome(IL(desc, std::string(c.il) + "\n")), c.outcome) << err_;
  }
  // The ladder refuses the same forms.
  EXPECT_EQ(Outcome(Ladder(desc, "* C:%I1 B:ADD Q:%Q1\n| I:M100 S/R O:%R5\n| I:%R1 S\n")), 13057);
  EXPECT_EQ(Outcome(Ladder(desc, "* C:%I1 B:ADD Q:%Q1\n| I:AIN S/R O:%R5\n| I:%R1 S\n")), 13040);
  // An indirect argument reaches its parameter's or pin's bytes (an INT:
  // 2), not its pointer's declaration's (an LREAL's 8), on both roads. A
  // row that takes none refuses it (SWAP_INT's in/out pair: 13034).
  ASSERT_EQ(Outcome(IL(desc, "call Sub @PL => X\n")), 0) << err_;
  EXPECT_TRUE(Contains(Body(), {0x0B, 0x08, 0x62, 0, 0, 0, 0x02, 0, 0, 0}));
  ASSERT_EQ(Outcome(IL(desc, "call 750 @PL INT#1 => X\n")), 0) << err_;
  EXPECT_TRUE(Contains(Body(), {0x0B, 0x08, 0x62, 0, 0, 0, 0x02, 0, 0, 0}));
  ASSERT_EQ(Outcome(Ladder(desc, "* C:%I1 B:MAX_INT Q:%Q1\n| I:@PL S/R O:X\n| I:#1 S\n")), 0);
  EXPECT_TRUE(Contains(Body(), {0x0B, 0x08, 0x62, 0, 0, 0, 0x02, 0, 0, 0}));
  EXPECT_EQ(Outcome(IL(desc, "call 752 @PL X => X X\n")), 13034);
  EXPECT_EQ(Outcome(Ladder(desc, "* C:%I1 B:SWAP_INT Q:%Q1\n| I:@PL S/R O:X\n| I:X S/R O:X\n")), 13034);
  // A constant at COPY_MEM's IN is as large as what its OUT names, on both
  // roads: an element of a structure's array member measures its own 2
  // bytes, never the structure it lies in; the whole structure measures
  // more than an INT holds (13014: never read past the constant).
  const Bytes sized = {0x12, 0x02, 0, 0, 0, 0x04, 0x05, 0x00, 0x04, 0x04, 0x00};
  ASSERT_EQ(Outcome(IL(desc, "call 636 INT#5 INT#4 => BO St.ar[1]\n")), 0) << err_;
  EXPECT_TRUE(Contains(Body(), sized));
  ASSERT_EQ(Outcome(Ladder(desc, "* C:%I1 B:COPY_MEM Q:%Q1\n| I:#5 S/R O:BO\n| I:#4 S/R O:St.ar[1]\n")),
            0)
      << err_;
  EXPECT_TRUE(Contains(Body(), sized));
  EXPECT_EQ(Outcome(IL(desc, "call 636 INT#5 INT#4 => BO St\n")), 13014);
  EXPECT_EQ(Outcome(Ladder(desc, "* C:%I1 B:COPY_MEM Q:%Q1\n| I:#5 S/R O:BO\n| I:#4 S/R O:St\n")),
            13014);
}

// SEL_ANY's two values are of one type, as EQ_ANY's and MOVE_ANY's are:
// IN1 of another structure, an elementary variable or plain memory is
// refused at its cell, never copied in IN0's size.
TEST_F(CrossRoadSweep, SelAnyTypesBothValues) {
  const std::string desc =
      "struct A\nmember A a INT 0\nmember A b DINT 2\nstruct C2\nmember C2 x INT 0\n"
      "member C2 y LREAL 12\nvar SA A %R10\nvar SA2 A %R20\nvar SB C2 %R30\nvar SO A %R40\n"
      "var X INT %R50\nvar DD DINT %R60\n";
  auto rung = [](const std::string& in1) {
    return "* C:%I1 B:SEL_ANY Q:%Q1\n| I:%I4 S/R O:SO\n| I:SA S\n| I:" + in1 + " S\n";
  };
  EXPECT_EQ(Outcome(Ladder(desc, rung("SA2"))), 0) << err_;
  for (const char* in1 : {"SB", "X", "DD", "%R1"}) {
    SCOPED_TRACE(in1);
    EXPECT_EQ(Outcome(Ladder(desc, rung(in1))), 13052) << err_;
    EXPECT_TRUE(NumberedAt("b.lad:4:3")) << err_;
  }
  // SWAP_INT's in/out pins are INTs on the IL road as on the ladder.
  EXPECT_EQ(Outcome(IL(desc, "call 752 X X => X X\n")), 0) << err_;
  EXPECT_EQ(Outcome(IL(desc, "call 752 DD X => DD X\n")), 13032) << err_;
}

// The highest-used map covers every unit an element or indexed operand
// can address, on both roads: the last word (or bit) of the array.
TEST_F(CrossRoadSweep, TheHighestUsedMapCoversWholeArrays) {
  const std::string desc =
      "var T INT %R40 [10]\nvar I INT %R7\nvar MB BOOL %M1 [20]\nvar BY BYTE %R60 [4]\n"
      "var G DINT %R100 [3,4]\n";
  // %R n's last byte is 2(n-1)+1; %M n's byte (n-1)/8.
  auto word = [](std::uint32_t n) { return 2 * (n - 1) + 1; };
  const struct {
    bool ladder;
    const char* text;
    int selector;
    std::uint32_t last;
  } cases[] = {
      {false, "op 3 16 T[9]", kSelectorR, word(49)},
      {false, "op 1 16 T[I]", kSelectorR, word(49)},
      {false, "op 1 16 T[0]", kSelectorR, word(49)},
      {true, "* C:%I1 B:ADD Q:%Q1\n| I:%R1 S/R O:T[9]\n| I:%R1 S\n", kSelectorR, word(49)},
      {true, "* C:%I1 B:ADD Q:%Q1\n| I:T[I] S/R O:%R5\n| I:%R1 S\n", kSelectorR, word(49)},
      {false, "op 1 1 MB[I]", kSelectorM, (20 - 1) / 8},
      {true, "* C:MB[I] Q:%Q1", kSelectorM, (20 - 1) / 8},
      {false, "op 1 2 BY[I]", kSelectorR, word(63)},
      {false, "op 1 64 G[I,1]", kSelectorR, word(123)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const int rc = c.ladder ? Ladder(desc, std::string(c.text) + "\n")
                            : IL(desc, std::string(c.text) + "\n");
    ASSERT_EQ(rc, 0) << err_;
    EXPECT_EQ(Highest(c.selector), c.last);
  }
}

// The highest-used map read back from the block file covers every unit an
// operand's bytes address, and both roads record the same unit for the
// same operand: each form at a ladder place of its type (a pin, a contact
// or coil, a box's instance) and in the IL (an operator of its type, the
// call of the same box). The swept operand lies above everything else of
// its area, so the map's entry for its area is its own; the expected
// entry is the model's: %R, %AI, %AQ n count words (the last byte of word
// n is 2n - 1), %M, %I, %Q n bits (bit n lies in byte (n - 1) / 8).
// An operand reaches the bytes its pin or operator moves and, named whole
// or as the base of an element or member, all of its variable; a bit of a
// value only that bit; a box's instance the box's instance bytes; an
// indirect operand its pointer; a parameter of the block none.
TEST_F(CrossRoadSweep, TheHighestUsedMapCoversEveryUnitAnOperandAddresses) {
  const std::string desc =
      "struct All\nmember All bo BOOL 0 3\nmember All in INT 4\nmember All di DINT 8\n"
      "member All lr LREAL 20\nmember All ar INT 28 [4]\n"
      "fbtype P\nvar X INT %R5\nvar Y INT %R6\nvar I INT %R7\nvar B BOOL %M1\nvar Q BOOL %M9\n"
      "var XS All %R100\nvar XT INT %R140 [10]\nvar XD DINT %R160 [10]\n"
      "var RI INT %R3001\nvar RD DINT %R3001\nvar RR REAL %R3001\nvar RL LREAL %R3001\n"
      "var RY BYTE %R3001\nvar RW WORD %R3001\nvar RU UINT %R3001\nvar RX DWORD %R3001\n"
      "var MI INT %M3001\nvar MD DINT %M3001\nvar ML LREAL %M3001\nvar MY BYTE %M3001\n"
      "var MW WORD %M3001\nvar MB BOOL %M3001\nvar MB9 BOOL %M3009\n"
      "var AI INT %AI11\nvar AQ INT %AQ11\nvar AD DINT %AQ11\nvar II INT %I3001\n"
      "var QD DINT %Q3001\n"
      "var T INT %R3001 [10]\nvar TD DINT %R3001 [10]\nvar TM INT %M3001 [10]\n"
      "var TB BOOL %M3001 [20]\nvar S All %R3001\nvar SM All %M3001\nvar AS All %R3001 [3]\n"
      "var Inst P %R3001\nvar Ptr DINT %W3\n"
      "subtype 1\ninput Pw 7 1\n";
  constexpr int kR = kSelectorR, kM = kSelectorM, kAI = 10, kAQ = 12, kI = 16, kQ = 18, kW = 196;
  // The last byte of n words from %R n0, of b bits from %M n0.
  auto words = [](std::uint32_t n0, std::uint32_t bytes) { return 2 * (n0 - 1) + 2 * ((bytes + 1) / 2) - 1; };
  auto bits = [](std::uint32_t n0, std::uint32_t b) { return (n0 - 1 + b - 1) / 8; };
  // Ladder places: an INT pin read and written (ADD), a DINT pin written
  // (SIZEOF's output), COPY_MEM's measured input and output.
  auto addIn = [](const std::string& w) { return "* C:%I1 B:ADD Q:%Q1\n| I:" + w + " S/R O:X\n| I:Y S\n"; };
  auto addOut = [](const std::string& w) { return "* C:%I1 B:ADD Q:%Q1\n| I:X S/R O:" + w + "\n| I:Y S\n"; };
  auto sizeOut = [](const std::string& w) { return "* - B:SIZEOF/L\n| I:X S/R O:" + w + "\n"; };
  auto copyIn = [](const std::string& w, const std::string& to) {
    return "* - B:COPY_MEM/L\n| I:" + w + " S/R O:Q\n| I:#2 S/R O:" + to + "\n";
  };
  auto copyOut = [](const std::string& from, const std::string& w) {
    return "* - B:COPY_MEM/L\n| I:" + from + " S/R O:Q\n| I:#2 S/R O:" + w + "\n";
  };
  struct Case {
    std::string ladder;            // "" where the set has no ladder place of the type
    std::vector<std::string> il;   // the IL's operators and calls
    int selector;
    std::uint32_t last;            // 0: no entry
  };
  const Case cases[] = {
      // Each elementary type in word and bit memory, read and written.
      {addIn("RI"), {"op 1 16 RI"}, kR, words(3001, 2)},
      {addOut("RI"), {"op 3 16 RI"}, kR, words(3001, 2)},
      {sizeOut("RD"), {"call 736 X => RD", "op 3 64 RD", "op 1 64 RD"}, kR, words(3001, 4)},
      {"", {"op 1 128 RR", "op 3 128 RR"}, kR, words(3001, 4)},
      {"", {"op 1 256 RL", "op 3 256 RL"}, kR, words(3001, 8)},
      {"", {"op 1 2 RY"}, kR, words(3001, 1)},
      {"", {"op 1 4 RW"}, kR, words(3001, 2)},
      {"", {"op 1 32 RU"}, kR, words(3001, 2)},
      {"", {"op 1 8 RX"}, kR, words(3001, 4)},
      {addIn("MI"), {"op 1 16 MI"}, kM, bits(3001, 16)},
      {sizeOut("MD"), {"call 736 X => MD", "op 3 64 MD"}, kM, bits(3001, 32)},
      {"", {"op 1 256 ML"}, kM, bits(3001, 64)},
      {"", {"op 1 2 MY"}, kM, bits(3001, 8)},
      {"", {"op 1 4 MW"}, kM, bits(3001, 16)},
      {"* C:MB Q:%Q1\n", {"op 1 1 MB"}, kM, bits(3001, 1)},
      {"* C:%I1 Q:MB9\n", {"op 3 1 MB9"}, kM, bits(3009, 1)},
      {addIn("AI"), {"op 1 16 AI"}, kAI, words(11, 2)},
      {addOut("AQ"), {"op 3 16 AQ"}, kAQ, words(11, 2)},
      {sizeOut("AD"), {"call 736 X => AD"}, kAQ, words(11, 4)},
      {addIn("II"), {"op 1 16 II"}, kI, bits(3001, 16)},
      {sizeOut("QD"), {"call 736 X => QD"}, kQ, bits(3001, 32)},
      // A bit of a value: that bit.
      {"* C:RI.15 Q:%Q1\n", {"op 1 1 RI.15"}, kR, words(3001, 2)},
      {"* C:RD.16 Q:%Q1\n", {"op 1 1 RD.16"}, kR, words(3002, 2)},
      {"* C:RL.31 Q:%Q1\n", {"op 1 1 RL.31"}, kR, words(3002, 2)},
      {"* C:MD.31 Q:%Q1\n", {"op 1 1 MD.31"}, kM, bits(3001 + 31, 1)},
      {"* C:MI.3 Q:%Q1\n", {"op 1 1 MI.3"}, kM, bits(3001 + 3, 1)},
      // Elements, constant and variable indices: the whole array.
      {addIn("T[9]"), {"op 1 16 T[9]", "op 3 16 T[1]"}, kR, words(3001, 20)},
      {addOut("T[I]"), {"op 3 16 T[I]"}, kR, words(3001, 20)},
      {sizeOut("TD[I]"), {"call 736 X => TD[9]", "op 1 64 TD[I]"}, kR, words(3001, 40)},
      {addIn("TM[I]"), {"op 1 16 TM[I]"}, kM, bits(3001, 160)},
      {"* C:TB[I] Q:%Q1\n", {"op 1 1 TB[I]", "op 1 1 TB[3]"}, kM, bits(3001, 20)},
      // Whole arrays and structures at a measured pin: all of them.
      {copyIn("T", "XT"), {"call 636 T INT#2 => Q XT"}, kR, words(3001, 20)},
      {copyOut("XD", "TD"), {"call 636 XD INT#2 => Q TD"}, kR, words(3001, 40)},
      {copyIn("TM", "XT"), {"call 636 TM INT#2 => Q XT"}, kM, bits(3001, 160)},
      {copyOut("XS", "S"), {"call 636 XS INT#2 => Q S"}, kR, words(3001, 36)},
      {copyIn("SM", "XS"), {"call 636 SM INT#2 => Q XS"}, kM, bits(3001, 288)},
      {copyIn("AS", "XS"), {"call 636 AS INT#2 => Q XS"}, kR, words(3001, 108)},
      // Members: the whole structure (or array of structures).
      {addIn("S.in"), {"op 1 16 S.in", "op 1 256 S.lr", "op 1 16 S.ar[3]"}, kR, words(3001, 36)},
      {sizeOut("S.di"), {"call 736 X => S.di", "op 3 64 S.di"}, kR, words(3001, 36)},
      {"* C:S.bo Q:%Q1\n", {"op 1 1 S.bo"}, kR, words(3001, 36)},
      {addOut("SM.in"), {"op 3 16 SM.in", "op 1 64 SM.di"}, kM, bits(3001, 288)},
      {addIn("AS[I].in"), {"op 1 256 AS[2].lr", "op 1 16 AS[I].ar[1]"}, kR, words(3001, 108)},
      // A box's instance: the box's instance bytes (8 of PULSE_FB).
      {"* - B:PULSE_FB:Inst/L\n| I:B S/R O:Q\n| I:X S/R O:Y\n", {"call 638 Inst B X => Q Y"}, kR,
       words(3001, 8)},
      // A parameter of the block is no place in memory.
      {"* C:Pw.3 Q:%Q1\n", {"op 1 1 Pw.3"}, kR, 0},
      // An indirect operand reaches its pointer (two words of %W); the
      // ladder refuses an indirect operand at every pin and cell.
      {"", {"op 1 16 @Ptr"}, kW, words(3, 4)},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<bool, std::string>> runs;
    if (!c.ladder.empty()) runs.push_back({true, c.ladder});
    for (const std::string& il : c.il) runs.push_back({false, il + "\n"});
    for (const auto& [ladder, text] : runs) {
      SCOPED_TRACE(text);
      ASSERT_EQ(Outcome(ladder ? Ladder(desc, text) : IL(desc, text)), 0) << err_;
      EXPECT_EQ(Highest(c.selector), c.last);
    }
  }
}

// A block parameter named in a ladder cell and in the IL, at each place
// of the parameter list and of each type: named alone at a contact and at
// an INT pin, and each bit of it, one reading on both roads. A bit is the
// bit group of the parameter's reference: 0C 0A 80, reference type 9,
// selector 2 (parameters), the parameter's index, bit + 1, the width 1 of
// a bit and 0D; a bit past the parameter's width 13903, a bit of a BOOL or
// of a structure, or above 31, 13040; a value of another type than its
// place 13032.
TEST_F(CrossRoadSweep, ABlockParameterIsOneReadingAtEveryPlaceOfItsList) {
  struct ParamType {
    int code;  // the description's parameter type
    int width;  // bits; 1 a BOOL, 0 a structure
    bool isInt;
  };
  const ParamType types[] = {{1, 1, false},  {4, 8, false},  {2, 16, false}, {7, 16, true},
                             {5, 32, false}, {8, 32, false}, {11, 64, false}, {10, 0, false}};
  const char* bits[] = {"", ".0", ".7", ".15", ".16", ".31", ".32"};
  int written = 0;
  for (const int position : {0, 1, 2}) {
    for (const ParamType& t : types) {
      std::string desc = "struct All\nmember All in INT 0\nvar X INT %R5\n";
      for (int i = 0; i < 3; ++i)
        desc += i != position ? "input A" + std::to_string(i) + " 7 1\n"
                : t.code == 10 ? std::string("input P 10 1 0 All\n")
                               : "input P " + std::to_string(t.code) + " 1\n";
      for (const char* bit : bits) {
        const std::string word = std::string("P") + bit;
        SCOPED_TRACE(desc + word);
        const int ladder = Outcome(Ladder(desc, "* C:" + word + " Q:%Q1\n"));
        const std::string ladderErr = err_;
        const Bytes ladderGroup = FirstGroup(Body(), 0x80);
        const int il = Outcome(IL(desc, "op 1 1 " + word + "\n"));
        EXPECT_EQ(ladder, il) << ladderErr << "\n" << err_;
        if (*bit == '\0') {
          // A structure named whole is no value (13040).
          EXPECT_EQ(ladder, t.width == 1 ? 0 : t.width == 0 ? 13040 : 13032) << ladderErr;
          continue;
        }
        const int b = std::atoi(bit + 1);
        const int expected = t.width <= 1 || b > 31 ? 13040 : b >= t.width ? 13903 : 0;
        EXPECT_EQ(ladder, expected) << ladderErr;
        if (ladder != 0 || il != 0) continue;
        ++written;
        const Bytes group{0x0C, 0x0A, 0x80, 0x09, 0x02, static_cast<unsigned char>(position),
                          static_cast<unsigned char>(b + 1), 1, 0, 0, 0, 0x0D};
        EXPECT_EQ(ladderGroup, group);
        EXPECT_EQ(FirstGroup(Body(), 0x80), group);
      }
      // Named alone at an INT pin: its own type or refused as another.
      if (position != 1) continue;
      const int ladder =
          Outcome(Ladder(desc, "* C:%I1 B:MAX_INT Q:%Q1\n| I:P S/R O:%R5\n| I:%R1 S\n"));
      const int il = Outcome(IL(desc, "call 750 P X => X\n"));
      EXPECT_EQ(ladder, il) << desc << err_;
      EXPECT_EQ(ladder, t.isInt ? 0 : t.width == 0 ? 13040 : 13032) << desc << err_;
    }
  }
  EXPECT_EQ(written, 3 * (2 + 3 + 3 + 5 + 5 + 5));
  // A bit above 31 of a variable or a raw register: 13040 wherever it is
  // read; so is a structure variable named whole where one value goes.
  EXPECT_EQ(Outcome(Ladder("var V DINT %R6\n", "* C:V.32 Q:%Q1\n")), 13040);
  EXPECT_EQ(Outcome(IL("var V DINT %R6\n", "op 1 1 V.32\n")), 13040);
  EXPECT_EQ(Outcome(Ladder("", "* C:%R6.32 Q:%Q1\n")), 13040);
  const std::string structure = "struct All\nmember All in INT 0\nvar S All %R7\nvar X INT %R5\n";
  EXPECT_EQ(Outcome(Ladder(structure, "* C:S Q:%Q1\n")), 13040);
  EXPECT_EQ(Outcome(IL(structure, "op 1 1 S\n")), 13040);
  EXPECT_EQ(Outcome(Ladder(structure, "* C:%I1 B:MAX_INT Q:%Q1\n| I:S S/R O:%R5\n| I:%R1 S\n")),
            13040);
  EXPECT_EQ(Outcome(IL(structure, "call 750 S X => X\n")), 13040);
}

// Indices and members in one operand: as many as its group fits the
// 257-byte staging buffer, the same bytes on both roads; one more, and
// both refuse it as too complex (12604), as they do far past it.
TEST_F(CrossRoadSweep, ChainsOfMembersEndAtTheStagingBufferOnBothRoads) {
  // S.m.m...m.v through k nested structures, each with a word before m.
  auto run = [&](int k, Bytes& ladderGroup, Bytes& ilGroup, int& ladder, int& il) {
    std::string desc = "struct T0\nmember T0 v INT 2\n";
    for (int i = 1; i <= k; ++i)
      desc += "struct T" + std::to_string(i) + "\nmember T" + std::to_string(i) +
              " w INT 0\nmember T" + std::to_string(i) + " m T" + std::to_string(i - 1) + " 2\n";
    desc += "var S T" + std::to_string(k) + " %R10\n";
    std::string word = "S";
    for (int i = 0; i < k; ++i) word += ".m";
    word += ".v";
    ladder = Outcome(Ladder(desc, "* C:%I1 B:ADD Q:%Q1\n| I:" + word + " S/R O:%R5\n| I:%R1 S\n"));
    ladderGroup = FirstGroup(Body(), 0x82);
    il = Outcome(IL(desc, "op 1 16 " + word + "\n"));
    ilGroup = FirstGroup(Body(), 0x82);
  };
  int last = 0;
  std::size_t lastSize = 0, size8 = 0, size9 = 0;
  for (const int k : {1, 8, 9, 12, 17, 18, 19, 20, 21, 40, 41, 60}) {
    SCOPED_TRACE(k);
    Bytes ladderGroup, ilGroup;
    int ladder = 0, il = 0;
    run(k, ladderGroup, ilGroup, ladder, il);
    EXPECT_EQ(ladder, il) << err_;
    if (ladder == 0) {
      last = k;
      EXPECT_EQ(ladderGroup, ilGroup);
      // The whole group, its open marker and length byte too, fits the
      // buffer; its length byte counts the bytes after it.
      ASSERT_FALSE(ilGroup.empty());
      EXPECT_LE(ilGroup.size(), 257u);
      EXPECT_EQ(ilGroup.size(), ilGroup[1] + 2u);
      lastSize = ilGroup.size();
      if (k == 8) size8 = lastSize;
      if (k == 9) size9 = lastSize;
    } else {
      EXPECT_EQ(ladder, 12604) << err_;
    }
  }
  // Past the old limit of 8, up to the last member whose group the
  // buffer holds: one member more would not fit.
  ASSERT_GT(size9, size8);
  EXPECT_GE(last, 17);
  EXPECT_LE(lastSize, 257u);
  EXPECT_GT(lastSize + (size9 - size8), 257u);
}

// The flat side of a move between a structure and its words (TO_BITS's
// output, MOVE_FLAT's input) holds at least the structure's bytes: a WORD
// array of exactly its size is taken and the copy stays inside it; one
// WORD or BYTE (smaller) is refused with 13031; what is no WORD area
// (a BYTE or INT array, an element, a plain register) with 13052. The IL
// calls neither box.
TEST_F(CrossRoadSweep, AMoveToOrFromFlatWordsNeverPassesTheirEnd) {
  const std::string desc =
      "struct Recipe\nmember Recipe speed INT 0\nmember Recipe time INT 2\nvar A Recipe %R1\n"
      "var W1 WORD %R21\nvar WA1 WORD %R23 [1]\nvar WA2 WORD %R31 [2]\nvar WA3 WORD %R41 [3]\n"
      "var B1 BYTE %R51\nvar BA4 BYTE %R61 [4]\nvar IA2 INT %R71 [2]\n";
  const struct {
    const char* flat;
    int outcome;
    int at;     // the flat area's first word
    int words;  // its words
  } cases[] = {
      {"W1", 13031, 0, 0},     {"WA1", 13031, 0, 0},    {"WA2", 0, 31, 2},
      {"WA3", 0, 41, 3},       {"B1", 13031, 0, 0},     {"BA4", 13052, 0, 0},
      {"IA2", 13052, 0, 0},    {"WA3[1]", 13052, 0, 0}, {"%R91", 13052, 0, 0},
  };
  for (const auto& c : cases) {
    for (const bool toBits : {true, false}) {
      const std::string rung = toBits ? "* C:%I1 B:TO_BITS Q:%Q1\n| I:A S/R O:" + std::string(c.flat) + "\n"
                                      : "* C:%I1 B:MOVE_FLAT Q:%Q1\n| I:" + std::string(c.flat) + " S/R O:A\n";
      SCOPED_TRACE(rung);
      EXPECT_EQ(Outcome(Ladder(desc, rung)), c.outcome) << err_;
      if (c.outcome != 0) continue;
      // The flat area is the plain reference of its first word; the
      // highest-used map reaches all of its words (the structure's 4 bytes
      // or more).
      const std::uint32_t offset = 2 * (static_cast<std::uint32_t>(c.at) - 1);
      EXPECT_TRUE(Contains(Body(), {0x09, kSelectorR, static_cast<unsigned char>(offset), 0, 0, 0}));
      EXPECT_EQ(Highest(kSelectorR), offset + 2 * static_cast<std::uint32_t>(c.words) - 1);
    }
  }
}

// A copy's destination is measured as its source is: an elementary
// variable there (a BOOL, whose bit the copy's bytes would run past, an
// INT) is refused on both roads; a structure, an array, an element or a
// member is written with its size.
TEST_F(CrossRoadSweep, ACopysDestinationIsMeasuredAsItsSourceIs) {
  const std::string desc =
      "struct Big\nmember Big x LREAL 0\nmember Big y LREAL 8\nmember Big z LREAL 16\n"
      "var Src Big %R400\nvar Dst Big %R500\nvar Arr INT %R300 [12]\nvar Len INT %R600\n"
      "var Ok BOOL %M801\nvar Bit BOOL %M809\nvar Val INT %R610\n";
  const struct {
    const char* out;
    int outcome;
  } cases[] = {
      {"Dst", 0}, {"Arr", 0}, {"Arr[3]", 0}, {"Dst.y", 0}, {"Bit", 13032}, {"Val", 13032},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.out);
    const int ladder = Outcome(
        Ladder(desc, std::string("* - B:COPY_MEM/L\n| I:Src S/R O:Ok\n| I:Len S/R O:") + c.out + "\n"));
    const std::string ladderErr = err_;
    const Bytes ladderBody = ladder == 0 ? Body() : Bytes{};
    const int il = Outcome(IL(desc, std::string("call 636 Src Len => Ok ") + c.out + "\n"));
    EXPECT_EQ(ladder, c.outcome) << ladderErr;
    EXPECT_EQ(il, c.outcome) << err_;
  }
}

// The place of a BOOL both roads resolve in one function: the first-scan
// bit (FST_EXE at %S8 or %S121 is bit 1 of selector 1), a plain bit of %S
// under another name, bits of %M at and past a byte's first: a contact's
// operand (after 1C) and a BOOL load's (after 40) are the same six bytes.
TEST_F(CrossRoadSweep, ABitsPlaceIsOneAnswerOnBothRoads) {
  const struct {
    const char* declaration;
    Bytes place;
  } cases[] = {
      {"var FST_EXE BOOL %S8", {1, 0, 0, 0, 0, 0x01}},
      {"var FST_EXE BOOL %S121", {1, 0, 0, 0, 0, 0x01}},
      {"var FIRST BOOL %S121", BitPlace(30, 15, 0)},
      {"var FIRST BOOL %M1", BitPlace(kSelectorM, 0, 0)},
      {"var FIRST BOOL %M100", BitPlace(kSelectorM, 12, 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.declaration);
    const std::string d = c.declaration;
    const std::string name = d.substr(4, d.find(' ', 4) - 4);
    ASSERT_EQ(Outcome(Ladder(d + "\n", "* C:" + name + " Q:%Q1\n")), 0) << err_;
    Bytes contact = {0x1C};
    contact.insert(contact.end(), c.place.begin(), c.place.end());
    EXPECT_TRUE(Contains(Body(), contact)) << ::testing::PrintToString(Body());
    ASSERT_EQ(Outcome(IL(d + "\nvar Q BOOL %Q1\n", "op 1 1 " + name + "\nop 3 1 Q\n")), 0) << err_;
    Bytes load = {0x40};
    load.insert(load.end(), c.place.begin(), c.place.end());
    EXPECT_TRUE(Contains(Body(), load)) << ::testing::PrintToString(Body());
  }
}

std::string Hex(const Bytes& b) {
  std::string s;
  char t[4];
  for (unsigned char x : b) {
    std::snprintf(t, sizeof t, "%02x ", x);
    s += t;
  }
  return s;
}


// COPY_MEM's measured memory is preceded by its size on both roads (12
// and the bytes): a located structure, an array (its elements' bytes), a
// symbolic structure (sized by its declaration when no instance sizes
// it), a member and an element (a constant or a variable index), the same
// frame from the ladder's box as from the IL's call.
TEST_F(CrossRoadSweep, ACopysMeasuredMemoryCarriesItsSizeOnBothRoads) {
  const std::string desc =
      "struct Big\nmember Big x LREAL 0\nmember Big y LREAL 8\nmember Big z LREAL 16\n"
      "struct Fl\nmember Fl w WORD 0\nmember Fl f BOOL 2 2\nvar F Fl %R700\n"
      "var Src Big %R400\nvar Arr INT %R300 [12]\nvar Sym Big symbolic\nvar Dst Big %R500\n"
      "var Len INT %R600\nvar Ok BOOL %M801\n";
  const struct {
    const char* in;
    Bytes operand;
  } cases[] = {
      {"Src", {0x12, 24, 0, 0, 0, 0x09, 0x08, 0x1E, 0x03, 0, 0}},
      {"Arr", {0x12, 24, 0, 0, 0, 0x09, 0x08, 0x56, 0x02, 0, 0}},
      {"Sym", {0x12, 24, 0, 0, 0, 0x09, 0x21}},
      // A member or element: the size of the one named (a BOOL's, 11, in
      // bits), then its group: 0C L kind, an element's size and last index,
      // the base, an element's index type and index or a member's offset
      // and bit, the width, 0D.
      {"Src.y",
       {0x12, 8, 0, 0, 0, 0x0C, 0x11, 0x82, 0x09, 0x08, 0x1E, 0x03, 0, 0, 8, 0, 0, 0, 1, 8, 0, 0,
        0, 0x0D}},
      {"Arr[3]", {0x12, 2, 0, 0, 0, 0x0C, 0x18, 0x83, 2, 0, 0, 0, 11, 0, 0, 0, 0x09, 0x08, 0x56,
                  0x02, 0, 0, 0x04, 0x04, 3, 0, 2, 0, 0, 0, 0x0D}},
      {"Arr[Len]", {0x12, 2, 0, 0, 0, 0x0C, 0x1B, 0x83, 2, 0, 0, 0, 11, 0, 0, 0, 0x09, 0x08, 0x56,
                    0x02, 0, 0, 0x04, 0x09, 0x08, 0xAE, 0x04, 0, 0, 2, 0, 0, 0, 0x0D}},
      {"F.f", {0x11, 1, 0, 0, 0, 0x0C, 0x11, 0x82, 0x09, 0x08, 0x76, 0x05, 0, 0, 2, 0, 0, 0, 2, 1,
               0, 0, 0, 0x0D}},
      {"F.w", {0x12, 2, 0, 0, 0, 0x0C, 0x11, 0x82, 0x09, 0x08, 0x76, 0x05, 0, 0, 0, 0, 0, 0, 1, 2,
               0, 0, 0, 0x0D}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    ASSERT_EQ(Ladder(desc, std::string("* - B:COPY_MEM/L\n| I:") + c.in +
                               " S/R O:Ok\n| I:Len S/R O:Dst\n"),
              0)
        << err_;
    const Bytes ladder = Body();
    ASSERT_EQ(IL(desc, std::string("call 636 ") + c.in + " Len => Ok Dst\n"), 0) << err_;
    EXPECT_TRUE(Contains(ladder, c.operand)) << Hex(ladder);
    EXPECT_TRUE(Contains(Body(), c.operand)) << Hex(Body());
  }
}

// An indirect operand is one rule on both roads: no contact or coil takes
// one (13034, as no BOOL operator); at a pin whose row takes one (MAX_INT's
// IN1) and under an INT operator a pointer in word memory (%R, %L, %AI,
// %W) is written in its pointer form, the same bytes on both, and one
// through %W warns (13080) unless its declaration is a DWORD; any other
// area (%M, %I, a parameter of the block) is 13039 on both, at the
// operand's place.
TEST_F(CrossRoadSweep, AnIndirectOperandIsOneRuleOnBothRoads) {
  const std::string desc =
      "var Ptr DINT %R520\nvar X INT %R10\nvar PM INT %M17\nvar PI INT %I17\nvar PL INT %L3\n"
      "var PAI INT %AI3\nvar PW DWORD %W5\nvar PWI INT %W9\nsubtype 1\ninput Pw 7 1\n";
  EXPECT_EQ(Outcome(IL(desc, "op 1 1 @Ptr\n")), 13034);
  EXPECT_NE(err_.find("b.il:1:8: error 13034"), std::string::npos) << err_;
  EXPECT_EQ(Outcome(Ladder(desc, "* C:@Ptr Q:%Q1\n")), 13034);
  EXPECT_NE(err_.find("b.lad:1:3: error 13034"), std::string::npos) << err_;
  EXPECT_EQ(Outcome(IL(desc, "op 1 1 X.0\nop 3 1 @Ptr\n")), 13034);
  EXPECT_EQ(Outcome(Ladder(desc, "* C:%I1 Q:@Ptr\n")), 13034);
  const struct {
    const char* word;
    int outcome;
    bool warns;
    Bytes pointer;  // the operand written (empty: not pinned here)
  } cases[] = {
      {"@Ptr", 0, false, {0x0B, 0x08, 0x0E, 0x04, 0, 0, 0x02, 0, 0, 0}},
      {"@PW", 0, false, {0x0F, 0xC4, 0x08, 0, 0, 0, 0x02, 0, 0, 0}},
      {"@PWI", 0, true, {0x0F, 0xC4, 0x10, 0, 0, 0, 0x02, 0, 0, 0}},
      {"@PL", 0, false, {}},
      {"@PAI", 0, false, {}},
      {"@PM", 13039, false, {}},
      {"@PI", 13039, false, {}},
      {"@Pw", 13039, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    const std::string w = c.word;
    const int il = Outcome(IL(desc, "op 1 16 " + w + "\nop 3 16 X\n"));
    const std::string ilErr = err_;
    const Bytes ilBody = il == 0 ? Body() : Bytes{};
    const int ladder = Outcome(Ladder(desc, "* C:%I1 B:MAX_INT Q:%Q1\n| I:" + w + " S/R O:X\n| I:X S\n"));
    const std::string ladderErr = err_;
    EXPECT_EQ(il, c.outcome) << ilErr;
    EXPECT_EQ(ladder, c.outcome) << ladderErr;
    if (c.outcome) {
      EXPECT_NE(ilErr.find("b.il:1:9: error " + std::to_string(c.outcome)), std::string::npos) << ilErr;
      EXPECT_NE(ladderErr.find("b.lad:2:3: error " + std::to_string(c.outcome)), std::string::npos)
          << ladderErr;
      continue;
    }
    EXPECT_EQ(ilErr.find("warning 13080") != std::string::npos, c.warns) << ilErr;
    EXPECT_EQ(ladderErr.find("warning 13080") != std::string::npos, c.warns) << ladderErr;
    // The operator's operand after its op-code (41, the general form) is
    // the ladder's pin operand, byte for byte.
    ASSERT_GT(ilBody.size(), 11u);
    const Bytes operand(ilBody.begin() + 1, ilBody.begin() + 11);
    if (!c.pointer.empty()) { EXPECT_EQ(operand, c.pointer); }
    EXPECT_TRUE(Contains(Body(), operand)) << Hex(Body()) << " / " << Hex(ilBody);
  }
  // A call's argument is refused at its own place, as an operator's.
  EXPECT_EQ(Outcome(IL(desc, "call 750 X @PM => X\n")), 13039);
  EXPECT_NE(err_.find("b.il:1:12: error 13039"), std::string::npos) << err_;
  EXPECT_EQ(Outcome(IL(desc, "call 752 X @Ptr => X X\n")), 13034);
  EXPECT_NE(err_.find("b.il:1:12: error 13034"), std::string::npos) << err_;
}

}  // namespace
