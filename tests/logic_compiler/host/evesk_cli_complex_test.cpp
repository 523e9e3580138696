// Elements and members of variables named by ladder cells and by IL
// operands through `logicc vesk-pdt`: both roads read the word the same
// way and write the same operand group for it; a word that names nothing
// is refused at its cell. SIZEOF and ARRAY_SIZE give one answer on both
// roads, and a parameter named alone in a cell is the parameter.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <tuple>

#include "evesk_cli_fixture.h"

namespace {

using vesk_cli_test::Bytes;

// Arrays of every elementary type (BOOL ones in bit memory, one starting
// inside a byte, BYTE ones in word and bit memory, symbolic ones), a
// structure with a member of every type, array members and nested
// structures, an array of it, a two-dimensional array and index variables.
constexpr const char* kDeclarations =
    "struct Inner\n"
    "member Inner a INT 0\n"
    "member Inner f BOOL 2 5\n"
    "struct All\n"
    "member All bo BOOL 0 3\n"
    "member All by BYTE 1\n"
    "member All wo WORD 2\n"
    "member All in INT 4\n"
    "member All ui UINT 6\n"
    "member All di DINT 8\n"
    "member All dw DWORD 12\n"
    "member All re REAL 16\n"
    "member All lr LREAL 20\n"
    "member All ar INT 28 [4]\n"
    "member All bb BOOL 36 2 [12]\n"
    "member All nest Inner 38\n"
    "member All nests Inner 42 [2]\n"
    "var ABO BOOL %M1 [16]\n"
    "var ABO5 BOOL %M5 [16]\n"
    "var ABY BYTE %R300 [4]\n"
    "var ABM BYTE %M9 [4]\n"
    "var AWO WORD %R310 [4]\n"
    "var AIN INT %R320 [4]\n"
    "var AUI UINT %R330 [4]\n"
    "var ADI DINT %R340 [4]\n"
    "var ADW DWORD %R350 [4]\n"
    "var ARE REAL %R360 [4]\n"
    "var ALR LREAL %R370 [4]\n"
    "var SYI INT symbolic [5]\n"
    "var SYB BYTE symbolic [5]\n"
    "var S All %R400\n"
    "var SS All %R500 [3]\n"
    "var G DINT %R200 [3,4]\n"
    "var I INT %R7\n"
    "var D DINT %R8\n"
    "var U UINT %R9\n"
    "var V DINT %R600\n";

// The same declarations in a parameterized block with a structured input
// and a BOOL input.
const std::string kWithParameters =
    std::string(kDeclarations) + "subtype 1\ninput Cfg 10 1 0 All\ninput Run 1 1\n";

class VeskCliComplex : public vesk_cli_test::VeskCliBlock {
 protected:
  // The operand group the IL writes for word loaded under type code type
  // (the load 0x41 and the group); empty when the IL is refused.
  Bytes ILGroup(const std::string& word, int type) {
    if (IL(kDeclarations, "op 1 " + std::to_string(type) + " " + word + "\n") != 0) return {};
    const Bytes body = Body();
    if (body.size() < 2 || body[0] != 0x41) return {};
    return Bytes(body.begin() + 1, body.end());
  }
  // The value of the first SIZEOF or ARRAY_SIZE constant pair of the
  // block's code (05 v v v v 04 01 00); -1 when there is none.
  long long SizeValue() const {
    const Bytes body = Body();
    for (std::size_t i = 0; i + 8 <= body.size(); ++i)
      if (body[i] == 0x05 && body[i + 5] == 0x04 && body[i + 6] == 0x01 && body[i + 7] == 0x00)
        return body[i + 1] | body[i + 2] << 8 | body[i + 3] << 16 |
               static_cast<long long>(body[i + 4]) << 24;
    return -1;
  }
};

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

Bytes L32(std::uint32_t v) {
  return {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
          static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
}

// Every element and member form, in a ladder cell (a contact for a BOOL,
// ADD's first input otherwise) and as an IL operand: the same operand
// group, byte for byte.
TEST_F(VeskCliComplex, LadderCellsAndILOperandsWriteTheSameGroup) {
  const struct {
    const char* word;
    int type;  // the IL operand type code: 1 a BOOL (a contact in the ladder)
  } cases[] = {
      // Array elements of each element type, by a number and by a variable.
      {"ABO[3]", 1}, {"ABO5[3]", 1}, {"ABO[I]", 1}, {"ABY[2]", 2}, {"ABM[2]", 2},
      {"AWO[2]", 4}, {"AIN[2]", 16}, {"AUI[2]", 32}, {"ADI[2]", 64}, {"ADW[2]", 8},
      {"ARE[2]", 128}, {"ALR[2]", 256}, {"SYI[2]", 16}, {"SYB[2]", 2}, {"AIN[D]", 16},
      {"AIN[U]", 16}, {"G[2,3]", 64}, {"G[I,1]", 64},
      // Members of each type, elements of array members, nested members.
      {"S.bo", 1}, {"S.by", 2}, {"S.wo", 4}, {"S.in", 16}, {"S.ui", 32}, {"S.di", 64},
      {"S.dw", 8}, {"S.re", 128}, {"S.lr", 256}, {"S.ar[2]", 16}, {"S.bb[5]", 1},
      {"S.nest.a", 16}, {"S.nest.f", 1}, {"S.nests[1].f", 1}, {"SS[2].in", 16}, {"SS[I].bo", 1},
      // Bits of members and of elements.
      {"S.in.3", 1}, {"S.wo.15", 1}, {"S.di.31", 1}, {"SS[1].nest.a.4", 1}, {"AIN[3].2", 1},
      {"ABY[1].7", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    const std::string word = c.word;
    const Bytes group = ILGroup(word, c.type);
    ASSERT_FALSE(group.empty()) << err_;
    ASSERT_EQ(group[0], 0x0C);
    if (c.type == 1) {
      // The rung: its start, the general contact, the operand; the coil.
      ASSERT_EQ(Ladder(kDeclarations, "* C:" + word + " Q:%Q1\n"), 0) << err_;
      EXPECT_EQ(Body(), Join({{0x01, 0x26}, group, {0x0D, 0x12, 0, 0, 0, 0, 0x01}}));
    } else {
      if (c.type != 16) {
        // An operand of another type than INT: ADD's INT input refuses it.
        EXPECT_EQ(Ladder(kDeclarations, "* C:%I1 B:ADD Q:%Q1\n| I:" + word +
                                            " S/R O:%R5\n| I:%R1 S\n"),
                  1);
        EXPECT_NE(err_.find(": error 13032: "), std::string::npos) << err_;
        continue;
      }
      const std::string rung = "* C:%I1 B:ADD Q:%Q1\n| I:" + word + " S/R O:%R5\n| I:%R1 S\n";
      ASSERT_EQ(Ladder(kDeclarations, rung), 0)
          << err_;
      EXPECT_TRUE(Contains(Body(), group)) << ::testing::PrintToString(Body());
    }
  }
  // One group by its layout: 0C L 83, the element size 2, the last index
  // 3, the base (a direct reference to %R320, byte 638), the index type
  // (4, an INT), the index 2, the width 2, 0D.
  EXPECT_EQ(ILGroup("AIN[2]", 16),
            Join({{0x0C, 0x18, 0x83}, L32(2), L32(3), {0x09, 0x08}, L32(638), {0x04, 0x04, 2, 0},
                  L32(2), {0x0D}}));
  // A BOOL array starting at %M5: its base a bit reference to bit 4 of
  // byte 0 (mask 0x10), so the elements count from the array's first bit.
  EXPECT_EQ(ILGroup("ABO5[3]", 1),
            Join({{0x0C, 0x19, 0x84}, L32(1), L32(15), {0x08, 0x16}, L32(0), {0x10, 0x04, 0x04, 3, 0},
                  L32(1), {0x0D}}));
}

// A word that names no element or member is refused at its cell with a
// number, as the IL refuses it at its line; the block writes no file.
TEST_F(VeskCliComplex, WordsThatNameNothingAreRefusedAtTheirCell) {
  const struct {
    const char* word;
    const char* message;
  } cases[] = {
      {"AIN[4]", "error 13001: Array reference out of range: 4."},    // past the last element
      {"AIN[-1]", "error 13001: Array reference out of range: -1."},
      {"I[2]", "error 12602: Via too many indices."},                 // not an array
      {"S.in[1]", "error 12602: Via too many indices."},
      {"AIN[1,2]", "error 12602: Via too many indices."},
      {"G[1]", "error 12603: Via insufficient indices."},
      {"S.nope", "error 13040: Invalid reference: S.nope."},          // not a member
      {"I.x", "error 13040: Invalid reference: I.x."},
      {"S.ar", "error 13040: Invalid reference: S.ar."},              // an array member whole
      {"S.ar[4]", "error 13040: Invalid reference: S.ar[4]."},
      {"Nowhere[1]", "error 13040: Invalid reference: Nowhere[1]."},
      {"AIN[Nowhere]", "error 13040: Invalid reference: AIN[Nowhere]."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(Ladder(kDeclarations, std::string("* C:%I1 B:ADD Q:%Q1\n| I:") + c.word +
                                        " S/R O:%R5\n| I:%R1 S\n"),
              1);
    EXPECT_NE(err_.find(std::string("b.lad:2:3: ") + c.message + " in block B, rung 1 [B\\1\\1\\0]"),
              std::string::npos)
        << err_;
    EXPECT_FALSE(Written());
  }
  // An element has no indirect form in a cell (the reader refuses it).
  EXPECT_EQ(Ladder(kDeclarations, "* C:@ABO[1] Q:%Q1\n"), 2);
  EXPECT_NE(err_.find("b.lad:1:3: error 13349: an array element is not indirect"), std::string::npos)
      << err_;
}

// SIZEOF and ARRAY_SIZE of the same operands in a ladder box and an IL
// call: one answer. A bit of anything measures one bit and is no array.
TEST_F(VeskCliComplex, SizeOfAndArraySizeGiveOneAnswerOnBothRoads) {
  const struct {
    const char* word;
    long long size, count;  // SIZEOF in bits, ARRAY_SIZE
  } cases[] = {
      {"V", 32, 1}, {"AIN[2]", 16, 1}, {"ABO[2]", 1, 1}, {"S", 384, 1}, {"SS", 1152, 3},
      {"SS[1]", 384, 1}, {"S.in", 16, 1}, {"S.bo", 1, 1}, {"S.ar[1]", 16, 1}, {"S.nest", 24, 1},
      {"G[1]", 128, 4}, {"G[1,2]", 32, 1},
      // Arrays named whole: all their elements (the ladder's SIZEOF once
      // refused them, 13040).
      {"AIN", 64, 4}, {"ABO", 16, 16}, {"ABY", 32, 4}, {"ALR", 256, 4}, {"G", 384, 12},
      {"SYI", 80, 5},
      // The block's parameters: whole, member chains, array members whole.
      {"Cfg", 384, 1}, {"Run", 1, 1}, {"Cfg.in", 16, 1}, {"Cfg.bo", 1, 1}, {"Cfg.lr", 64, 1},
      {"Cfg.ar", 64, 4}, {"Cfg.ar[2]", 16, 1}, {"Cfg.bb", 12, 12}, {"Cfg.nest", 24, 1},
      {"Cfg.nests", 48, 2}, {"Cfg.nests[1]", 24, 1},
      // Bits.
      {"V.3", 1, 1}, {"S.in.3", 1, 1}, {"Cfg.in.2", 1, 1}, {"Cfg.ar[1].3", 1, 1}, {"AIN[1].2", 1, 1},
  };
  for (const auto& c : cases) {
    const std::string word = c.word;
    for (const auto& [id, box, expected] : {std::tuple{736, "SIZEOF", c.size},
                                            std::tuple{737, "ARRAY_SIZE", c.count}}) {
      SCOPED_TRACE(word + " " + box);
      ASSERT_EQ(Ladder(kWithParameters,
                       std::string("* C:%I1 B:") + box + "\n| I:" + word + " S/R O:%R5\n"),
                0)
          << err_;
      EXPECT_EQ(SizeValue(), expected);
      ASSERT_EQ(IL(kWithParameters, "call " + std::to_string(id) + " " + word + " => V\n"), 0)
          << err_;
      EXPECT_EQ(SizeValue(), expected);
    }
  }
  // An array member of a variable named whole: the IL measures it as the
  // ladder measures one of a parameter (Cfg.ar, above); anywhere else it
  // still needs its subscript.
  for (const auto& c : {std::tuple{"S.ar", 64, 4}, std::tuple{"S.bb", 12, 12},
                        std::tuple{"S.nests", 48, 2}, std::tuple{"SS[1].ar", 64, 4}}) {
    const auto& [word, size, count] = c;
    SCOPED_TRACE(word);
    for (const auto& [id, expected] : {std::pair{736, size}, std::pair{737, count}}) {
      ASSERT_EQ(IL(kWithParameters, "call " + std::to_string(id) + " " + word + " => V\n"), 0)
          << err_;
      EXPECT_EQ(SizeValue(), expected) << id;
    }
  }
  // A bit of an array named whole is no bit, of a variable or of an array
  // member of a parameter (once its first element's bit), nor a chain that
  // names nothing (once one bit on the IL road): refused on both roads.
  for (const char* word : {"AIN.3", "Cfg.ar.3", "Cfg.nope", "Cfg.ar[9]"}) {
    SCOPED_TRACE(word);
    EXPECT_EQ(Ladder(kWithParameters, std::string("* C:%I1 B:SIZEOF\n| I:") + word + " S/R O:%R5\n"), 1);
    EXPECT_NE(err_.find(std::string("error 13040: Invalid reference: ") + word + "."), std::string::npos)
        << err_;
    EXPECT_NE(IL(kWithParameters, std::string("call 736 ") + word + " => V\n"), 0);
    EXPECT_NE(err_.find("error 13040: "), std::string::npos) << err_;
    EXPECT_FALSE(Written());
  }
  EXPECT_NE(IL(kWithParameters, "op 1 16 S.ar\n"), 0);
  EXPECT_NE(err_.find("b.il:1:9: error 13040: 'ar' is an array member"), std::string::npos) << err_;
  EXPECT_NE(IL(kWithParameters, "call 750 S.ar V => V\n"), 0);
  EXPECT_NE(err_.find("error 13040: 'ar' is an array member"), std::string::npos) << err_;
}

// ARRAY_SIZE of one dimension (ARRAY_SIZE1, ARRAY_SIZE2): the count of
// the first or the second dimension, 0 for a dimension the operand has
// not, the same frame on both roads: the IL's call (3D) and the box (3A
// after the rung's 01), the code, the frame's length, the count (05) and
// the 04 01 00 that follows it, V (%R600).
TEST_F(VeskCliComplex, ArraySizeOfOneDimensionOnBothRoads) {
  const struct {
    const char* word;
    std::uint32_t first, second;
  } cases[] = {{"G", 3, 4},   {"AIN", 4, 0},   {"V", 0, 0},      {"SS", 3, 0},
               {"G[1]", 4, 0}, {"Cfg.ar", 4, 0}, {"SYI", 5, 0}, {"Cfg.nests", 2, 0}};
  for (const auto& c : cases) {
    for (const auto& [code, box, count] :
         {std::tuple{0x41, "ARRAY_SIZE1", c.first}, std::tuple{0x42, "ARRAY_SIZE2", c.second}}) {
      SCOPED_TRACE(std::string(c.word) + " " + box);
      const Bytes il = Join({{0x3D, static_cast<unsigned char>(code), 0x07, 0x0E, 0x00, 0x05},
                             L32(count),
                             {0x04, 0x01, 0x00, 0x09, 0x08, 0xAE, 0x04, 0x00, 0x00}});
      ASSERT_EQ(IL(kWithParameters, "call 7" + std::to_string(code - 0x41 + 41) + " " + c.word + " => V\n"),
                0)
          << err_;
      EXPECT_EQ(Body(), il);
      ASSERT_EQ(Ladder(kWithParameters, std::string("* - B:") + box + "/L\n| I:" + c.word + " S/R O:V\n"),
                0)
          << err_;
      EXPECT_EQ(Body(), Join({{0x01, 0x3A}, Bytes(il.begin() + 1, il.end())}));
    }
  }
}

// A constant at the input of SIZEOF and the ARRAY_SIZE boxes is written as
// the constant itself, at its own width (no measured pair), the same on
// both roads; an 8-byte integer, which no operand of a box holds, is
// refused at its cell.
TEST_F(VeskCliComplex, AConstantAtASizeQueryIsWrittenAsItself) {
  const struct {
    const char* il;
    const char* cell;
    Bytes constant;
  } forms[] = {
      {"INT#5", "#5", {0x04, 0x05, 0x00}},
      {"DINT#-5", "#-5,4", {0x05, 0xFB, 0xFF, 0xFF, 0xFF}},
      {"BYTE#200", "#200,1", {0x03, 0xC8}},
      {"REAL#1.5", "#1.5,4R", {0x05, 0x00, 0x00, 0xC0, 0x3F}},
      {"LREAL#1.5", "#1.5,8L", {0x10, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F}},
  };
  for (const auto& [id, box] : {std::pair{0x36, "SIZEOF"}, std::pair{0x37, "ARRAY_SIZE"},
                                std::pair{0x41, "ARRAY_SIZE1"}, std::pair{0x42, "ARRAY_SIZE2"}}) {
    for (const auto& f : forms) {
      SCOPED_TRACE(std::string(box) + " " + f.il);
      const Bytes il = Join({{0x3D, static_cast<unsigned char>(id), 0x07,
                              static_cast<unsigned char>(f.constant.size() + 6), 0x00},
                             f.constant,
                             {0x09, 0x08, 0xAE, 0x04, 0x00, 0x00}});
      ASSERT_EQ(IL(kWithParameters, "call 7" + std::to_string(id == 0x36 ? 36 : id == 0x37 ? 37 : id - 0x41 + 41) +
                                        " " + f.il + " => V\n"),
                0)
          << err_;
      EXPECT_EQ(Body(), il);
      ASSERT_EQ(Ladder(kWithParameters, std::string("* - B:") + box + "/L\n| I:" + f.cell + " S/R O:V\n"), 0)
          << err_;
      EXPECT_EQ(Body(), Join({{0x01, 0x3A}, Bytes(il.begin() + 1, il.end())}));
    }
    EXPECT_EQ(Ladder(kWithParameters, std::string("* - B:") + box + "/L\n| I:#5,8 S/R O:V\n"), 1);
    EXPECT_NE(err_.find("b.lad:2:3: error 13037: "), std::string::npos) << err_;
    EXPECT_FALSE(Written());
  }
}

// A constant at the IN of a sized copy (COPY_MEM, and COPY_MEM_L with its
// length first) is measured by what the copy's OUT names, on both roads:
// the size reference (12 and the bytes) goes ahead of the constant, which
// must be as wide (never read past or cut), and OUT must carry a size.
// The two roads write one frame (the box's has the rung's 01, a frame one
// byte longer and a 01 after it).
TEST_F(VeskCliComplex, AConstantAtASizedCopysInIsAsLargeAsItsOut) {
  const std::string desc = std::string(kWithParameters) +
                           "struct E\nmember E a INT 0\nstruct F\nmember F a DINT 0\n"
                           "var Se E %R620\nvar Sf F %R630\nvar Len INT %R610\nvar Ok BOOL %M90\n";
  const Bytes len = {0x09, 0x08, 0xC2, 0x04, 0x00, 0x00};  // Len, %R610
  const struct {
    const char* out;
    const char* il;
    const char* cell;
    Bytes constant;
    std::uint32_t size;  // 0: refused with error
    const char* error;
  } cases[] = {
      {"Se", "INT#5", "#5", {0x04, 0x05, 0x00}, 2, nullptr},
      {"Sf", "DINT#-2", "#-2,4", {0x05, 0xFE, 0xFF, 0xFF, 0xFF}, 4, nullptr},
      {"S.in", "INT#5", "#5", {0x04, 0x05, 0x00}, 2, nullptr},
      {"S.lr", "LREAL#1.5", "#1.5,8L", {0x10, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F}, 8, nullptr},
      {"AIN[2]", "INT#5", "#5", {0x04, 0x05, 0x00}, 2, nullptr},
      {"Cfg.di", "DINT#7", "#7,4", {0x05, 0x07, 0, 0, 0}, 4, nullptr},
      {"S.by", "BYTE#7", "#7,1", {0x03, 0x07}, 1, nullptr},
      {"Se", "DINT#5", "#5,4", {}, 0, "error 13014: Constant wrong type: 5 (4 bytes, the copy measures 2)."},
      {"S.by", "INT#5", "#5", {}, 0, "error 13014: Constant wrong type: 5 (2 bytes, the copy measures 1)."},
      {"Sf", "REAL#1.5", "#1.5,4R", {0x05, 0x00, 0x00, 0xC0, 0x3F}, 4, nullptr},
      {"V", "DINT#5", "#5,4", {}, 0, "error 13040: Invalid reference: V."},
      {"S.bo", "INT#5", "#5", {}, 0, "error 13040: Invalid reference: S.bo."},
  };
  for (const bool lengthFirst : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(lengthFirst ? "COPY_MEM_L " : "COPY_MEM ") + c.out + " " + c.il);
      const std::string call = lengthFirst ? std::string("call 738 Len ") + c.il + " => Ok " + c.out + "\n"
                                           : std::string("call 636 ") + c.il + " Len => Ok " + c.out + "\n";
      const std::string rung =
          lengthFirst ? std::string("* - B:COPY_MEM_L/L\n| I:Len S/R O:Ok\n| I:") + c.cell + " S/R O:" + c.out + "\n"
                      : std::string("* - B:COPY_MEM/L\n| I:") + c.cell + " S/R O:Ok\n| I:Len S/R O:" + c.out + "\n";
      const int il = IL(desc, call);
      const std::string ilErr = err_;
      const Bytes ilBody = il == 0 ? Body() : Bytes{};
      const int ladder = Ladder(desc, rung);
      if (!c.size) {
        EXPECT_EQ(il, 1);
        EXPECT_NE(ilErr.find(std::string(lengthFirst ? "b.il:1:14: " : "b.il:1:10: ") + c.error),
                  std::string::npos)
            << ilErr;
        EXPECT_EQ(ladder, 1);
        EXPECT_NE(err_.find(std::string(lengthFirst ? "b.lad:3:3: " : "b.lad:2:3: ") + c.error),
                  std::string::npos)
            << err_;
        EXPECT_FALSE(Written());
        continue;
      }
      ASSERT_EQ(il, 0) << ilErr;
      ASSERT_EQ(ladder, 0) << err_;
      const Bytes sized = Join({{0x12}, L32(c.size), c.constant});
      EXPECT_TRUE(Contains(ilBody, lengthFirst ? Join({len, sized}) : Join({sized, len})));
      ASSERT_GT(ilBody.size(), 4u);
      Bytes box = Join({{0x01}, ilBody, {0x01}});
      ++box[4];  // the frame's length
      EXPECT_EQ(Body(), box);
    }
  }
}

// A parameter named alone in a cell is the parameter, as its reference
// position names it, and as the IL names it (in a parameterized block and
// in a function block).
TEST_F(VeskCliComplex, AParameterNamedAloneIsTheParameter) {
  ASSERT_EQ(Ladder(kWithParameters, "* C:^2 Q:%Q1\n"), 0) << err_;
  const Bytes byPosition = Body();
  ASSERT_EQ(Ladder(kWithParameters, "* C:Run Q:%Q1\n"), 0) << err_;
  EXPECT_EQ(Body(), byPosition);
  for (const char* subtype : {"subtype 1\n", "subtype 2\n"}) {
    const std::string desc = std::string(subtype) + "input Cfg 10 1 0 All\ninput Run 1 1\n" +
                             "output Done 1 1\n" + kDeclarations;
    for (const char* name : {"Run", "Done"}) {
      SCOPED_TRACE(std::string(subtype) + name);
      ASSERT_EQ(IL(desc, std::string("op 1 1 ") + name + "\n"), 0) << err_;
      const Bytes il = Body();
      ASSERT_FALSE(il.empty());
      ASSERT_EQ(Ladder(desc, std::string("* C:") + name + " Q:%Q1\n"), 0) << err_;
      EXPECT_EQ(Body(), Join({{0x01, 0x26}, Bytes(il.begin() + 1, il.end()),
                              {0x0D, 0x12, 0, 0, 0, 0, 0x01}}));
    }
  }
  // A variable of the same name would hide the parameter: the parameter's
  // line is refused (13413), at whichever of the two lines comes second
  // (the variable's, 13427).
  const std::string shadowed = std::string(kDeclarations) + "var Run BOOL %M3\n" +
                               "subtype 1\ninput Cfg 10 1 0 All\ninput Run 1 1\n";
  EXPECT_EQ(Ladder(shadowed, "* C:Run Q:%Q1\n"), 2) << err_;
  EXPECT_NE(err_.find("error 13413: "), std::string::npos) << err_;
  EXPECT_EQ(Ladder("input Run 1 1\nvar Run BOOL %M3\n", "* C:Run Q:%Q1\n"), 2) << err_;
  EXPECT_NE(err_.find("b.txt:4: error 13427: "), std::string::npos) << err_;
}

}  // namespace
