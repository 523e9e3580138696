// A sweep over the fault and alarm contacts of the newer family (FAULT,
// NOFAULT, HIALR, LOALR), generated from a table of every memory area an
// operand can name, each named as an address, a bit of it, indirectly and
// through a variable declared there (symbolic ones in each of the host's
// areas among them), beside constants, parameters and a missing operand,
// through the command-line road (`logicc vesk-pdt`). Each case compiles to
// the selector and auxiliary byte of the contacts' own table of areas, or
// is refused with a numbered error at its cell, exit 1 and no block file;
// none is an internal error. The same contacts as IL calls are refused at
// their line.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/evesk_cli_fixture.h"
#include "sorn/sorn_types.h"

namespace {

using vesk_cli_test::Bytes;

// The contacts: their matrix text code, element kind and flow byte.
struct Contact {
  const char* code;
  int kind;
  unsigned char flow;
};
constexpr Contact kContacts[] = {
    {"CF", 5, 0x1C}, {"CNF", 6, 0x1E}, {"CH", 7, 0x1C}, {"CL", 8, 0x1C}};

// What a contact of kind writes for an operand in area: its selector and
// auxiliary byte (0: none), or taken false when the contact cannot test the
// area. Kept apart from the compiler: this is the contacts' table of areas.
struct Takes {
  bool taken = false;
  unsigned char selector = 0, auxiliary = 0;
};
Takes TakesArea(int kind, std::uint32_t area) {
  if (kind == 7 || kind == 8) {
    const unsigned char aux = kind == 7 ? 1 : 2;
    if (area == MOX_AI) return {true, 40, aux};
    if (area == MOX_AQ) return {true, 42, aux};
    if (area == MOX_SYM_8192) return {true, 47, aux};
    return {};
  }
  switch (area) {
    case MOX_I:
      return {true, 110, 0};
    case MOX_Q:
      return {true, 112, 0};
    case MOX_AI:
      return {true, 40, 252};
    case MOX_AQ:
      return {true, 42, 252};
    case MOX_SYM_4096:
      return {true, 45, 0};
    case MOX_SYM_8192:
      return {true, 47, 252};
    case MOX_FAULT:
      return {true, 188, 0};
    default:
      return {};
  }
}

// The memory areas an operand can name, and whether they count bits.
struct Area {
  const char* name;
  std::uint32_t area;
  bool bits;
};
constexpr Area kAreas[] = {
    {"I", MOX_I, true},   {"Q", MOX_Q, true},  {"M", MOX_M, true},    {"T", MOX_T, true},
    {"G", MOX_G, true},   {"S", MOX_S, true},  {"SA", MOX_SA, true},  {"SB", MOX_SB, true},
    {"SC", MOX_SC, true}, {"R", MOX_R, false}, {"AI", MOX_AI, false}, {"AQ", MOX_AQ, false},
    {"W", MOX_W, false},  {"L", MOX_L, false}, {"P", MOX_P, false},   {"FAULT", MOX_FAULT, true},
};

// One operand of the sweep.
struct Operand {
  std::string text;        // as the cell writes it ("" none)
  std::uint32_t area = 0;  // the area it lies in (0: none of a table row)
  bool bitOfWord = false;  // a bit of a word of a word area
  bool plain = false;      // a direct reference the contacts take as it stands in a taken area
  int number = 0;          // the address's number (0: placed by the host)
};

// Declared in every area at 17 (the first bit of a byte): a BOOL and a WORD;
// symbolic BOOLs and WORDs in each of the host's areas.
std::string Declarations() {
  std::string d;
  for (const Area& a : kAreas) {
    d += std::string("var B") + a.name + " BOOL %" + a.name + "17\n";
    d += std::string("var W") + a.name + " WORD %" + a.name + "17\n";
  }
  d += "var SymBit BOOL symbolic\nvar SymWord WORD symbolic\n"
       "var Bit4096 BOOL symbolic:4096\nvar Word4096 WORD symbolic:4096\n"
       "var Bit8192 BOOL symbolic:8192\nvar Word8192 WORD symbolic:8192\n";
  return d;
}

std::vector<Operand> Operands() {
  std::vector<Operand> ops;
  for (const Area& a : kAreas) {
    const std::string n = a.name;
    ops.push_back({"%" + n + "5", a.area, false, true, 5});
    ops.push_back({"%" + n + "5.3", a.area, !a.bits, false, 0});
    ops.push_back({"@%" + n + "5", a.area, false, false, 0});
    ops.push_back({"B" + n, a.area, false, true, 17});
    // A WORD in a bit area is a run of 16 bits, tested from its first.
    ops.push_back({"W" + n, a.area, false, true, 17});
    ops.push_back({"W" + n + ".3", a.area, !a.bits, false, 0});
    ops.push_back({"@W" + n, a.area, false, false, 0});
  }
  ops.push_back({"SymBit", MOX_SYM_40000000, false, false, 0});
  ops.push_back({"SymWord", MOX_SYM_80000000, false, false, 0});
  ops.push_back({"SymWord.3", MOX_SYM_80000000, false, false, 0});
  ops.push_back({"@SymWord", MOX_SYM_80000000, false, false, 0});
  ops.push_back({"Bit4096", MOX_SYM_4096, false, true, 0});
  ops.push_back({"Word4096", MOX_SYM_4096, false, true, 0});
  ops.push_back({"Word4096.3", MOX_SYM_4096, false, false, 0});
  ops.push_back({"Bit8192", MOX_SYM_8192, false, true, 0});
  ops.push_back({"Word8192", MOX_SYM_8192, false, true, 0});
  ops.push_back({"Word8192.3", MOX_SYM_8192, true, false, 0});
  ops.push_back({"@Word8192", MOX_SYM_8192, false, false, 0});
  for (const char* other : {"", "#5", "#1,1", "#1.5,4R", "^1", "^^1", "Nowhere", "%SYS5", "%GA5",
                            "%GE5", "%FAULT0", "%AI0"})
    ops.push_back({other, 0, false, false, 0});
  return ops;
}

class DiagnosticAreaSweep : public vesk_cli_test::VeskCliBlock {};

// Every contact on every operand: compiled as the table says, or refused
// with its number at its cell; the operands that the table takes as they
// stand compile, those it does not are refused.
TEST_F(DiagnosticAreaSweep, EveryContactOnEveryAreaCompilesByTheTableOrIsRefusedAtItsCell) {
  const std::string declarations = Declarations();
  int compiled = 0, refused = 0;
  for (const Contact& c : kContacts) {
    for (const Operand& op : Operands()) {
      const std::string cell = op.text.empty() ? c.code : std::string(c.code) + ":" + op.text;
      const int rc = Ladder(declarations, "* " + cell + " Q:%Q1\n");
      ASSERT_TRUE(NoInternalError()) << cell << "\n" << err_ << out_;
      const Takes takes = TakesArea(c.kind, op.area);
      if (op.area && (!takes.taken || op.bitOfWord)) {
        EXPECT_EQ(rc, 1) << cell << "\n" << err_;
      } else if (op.plain) {
        EXPECT_EQ(rc, 0) << cell << "\n" << err_;
      }
      if (rc != 0) {
        // 2: the matrix text's reader refused the cell (a constant, an
        // address out of range); 1: the compile refused the operand.
        EXPECT_TRUE(rc == 1 || rc == 2) << cell << "\n" << err_;
        EXPECT_TRUE(NumberedAt("b.lad:1:3")) << cell << "\n" << err_;
        EXPECT_FALSE(Written()) << cell;
        ++refused;
        continue;
      }
      ++compiled;
      ASSERT_TRUE(takes.taken) << cell << " compiled on an area the contact cannot test";
      // The rung's first byte, the contact's flow byte, its selector, the
      // 4-byte offset, then the auxiliary byte of a word (a bit's mask
      // where the area counts bits) and the coil's first byte.
      const Bytes body = Body();
      ASSERT_GE(body.size(), 9u) << cell;
      EXPECT_EQ(body[1], c.flow) << cell;
      EXPECT_EQ(body[2], takes.selector) << cell;
      const std::uint32_t offset =
          body[3] | body[4] << 8 | body[5] << 16 | static_cast<std::uint32_t>(body[6]) << 24;
      const bool bits =
          op.area == MOX_I || op.area == MOX_Q || op.area == MOX_FAULT || op.area == MOX_SYM_4096;
      if (bits) {
        EXPECT_EQ(takes.auxiliary, 0) << cell;
        if (op.number) {
          EXPECT_EQ(offset, static_cast<std::uint32_t>((op.number - 1) / 8)) << cell;
          EXPECT_EQ(body[7], 1u << ((op.number - 1) % 8)) << cell;
        } else {
          EXPECT_EQ(__builtin_popcount(body[7]), 1) << cell;
        }
      } else {
        EXPECT_EQ(body[7], takes.auxiliary) << cell;
        // A diagnostic selector keeps the word count.
        if (op.number) { EXPECT_EQ(offset, static_cast<std::uint32_t>(op.number - 1)) << cell; }
      }
      EXPECT_EQ(body[8], 0x0D) << cell;
    }
  }
  // The table reaches both ends: neither outcome is empty.
  EXPECT_GT(compiled, 40);
  EXPECT_GT(refused, 200);
}

// A parameterised block's own parameters and their bits and members: no
// contact tests them.
TEST_F(DiagnosticAreaSweep, ParametersOfTheBlockAreRefusedAtTheCell) {
  const std::string desc = "subtype 1\ninput Run 1 1\ninput Wd 2 1\n";
  for (const Contact& c : kContacts)
    for (const char* op : {"Run", "Wd", "Wd.3", "^1", "^2", "Wd.x"}) {
      const std::string cell = std::string(c.code) + ":" + op;
      EXPECT_EQ(Ladder(desc, "* " + cell + " Q:%Q1\n"), 1) << cell << "\n" << err_;
      EXPECT_TRUE(NoInternalError()) << cell << "\n" << err_;
      EXPECT_TRUE(NumberedAt("b.lad:1:3")) << cell << "\n" << err_;
      EXPECT_FALSE(Written()) << cell;
    }
}

// The contacts' instructions are no calls of the IL: every form of a call
// of one, on any variable, is refused with its number at its line.
TEST_F(DiagnosticAreaSweep, TheContactsAsILCallsAreRefusedAtTheirLine) {
  const std::string declarations = Declarations() + "var Out BOOL %M1\n";
  std::vector<std::string> names = {"SymBit", "SymWord", "Bit4096", "Word8192"};
  for (const Area& a : kAreas) names.push_back(std::string("B") + a.name);
  for (int id : {338, 339, 340, 341})
    for (const std::string& v : names)
      for (const std::string& call :
           {"call " + std::to_string(id) + " " + v,
            "call " + std::to_string(id) + " " + v + " => Out",
            "call " + std::to_string(id) + " => " + v,
            "call " + std::to_string(id) + " " + v + ".3", "call " + std::to_string(id)}) {
        // The call is refused (1), or its bit of a BOOL by the reader (2).
        const int rc = IL(declarations, call + "\n");
        EXPECT_TRUE(rc == 1 || rc == 2) << call << "\n" << err_;
        EXPECT_TRUE(NoInternalError()) << call << "\n" << err_;
        // A refused call is placed at the word naming its instruction.
        EXPECT_TRUE(NumberedAt(rc == 1 ? "b.il:1:6" : "b.il:1:10")) << call << "\n" << err_;
        EXPECT_FALSE(Written()) << call;
      }
}

}  // namespace
