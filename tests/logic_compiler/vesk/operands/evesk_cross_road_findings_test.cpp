// Operands the ladder road and the IL road of `logicc vesk-pdt` once read
// differently (each found by a sweep of forms x places): each test holds
// that both roads write the same bytes for one meaning or refuse it with
// one number, and that the highest-used map covers the units the code
// addresses. The block files are
// read here by their layout alone: the header length at offset 2, the
// name's length at 32, the highest-used map after the name (a count, then
// selector, 0 and the highest byte offset, 6 bytes an entry).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "host/evesk_cli_fixture.h"

namespace {

using vesk_cli_test::Bytes;

// Declarations both roads share: word and bit memory, a BOOL in word
// memory, symbolic variables, a structure with a nested one, an array, a
// function-block type with instances (plain, symbolic) and parameters.
constexpr const char* kDecl =
    "struct In\nmember In a INT 0\nmember In b BOOL 2 1\n"
    "struct All\nmember All in INT 4\nmember All lr LREAL 20\nmember All ar INT 28 [4]\n"
    "member All sub In 36\n"
    "fbtype P\n"
    "var VIN INT %R302\nvar AIN INT %R320 [4]\nvar S All %R400\nvar MI INT %M9\n"
    "var RB BOOL %R700\nvar SYI INT symbolic\nvar Inst P %R540\nvar InstM P %M201\n"
    "var InstS P symbolic\nvar VBO BOOL %M1\nvar OB0 BOOL %M801\nvar OB1 BOOL %M809\n"
    "var OI0 INT %R1\nvar OI1 INT %R2\nvar OI2 INT %R3\nvar OD0 DINT %R5\nvar OS0 All %R60\n"
    "var ZZ INT %R30\nvar ZL LREAL %R34\nvar G2 INT %R800 [3,4]\n"
    "subtype 1\ninput Pw 7 1\ninput Cfg 10 1 0 All\n"
    "block Sub 1 1 INT INT\nblock SubL 1 1 LREAL LREAL\n";

class CrossRoadFindings : public vesk_cli_test::VeskCliBlock {
 protected:
  struct Run {
    int rc = 0;
    bool written = false;
    Bytes body;
    std::map<int, std::uint32_t> highest;
    std::string err;
    // The fix-up file: per fix-up its symbol, code position (1-based, the
    // offset field it patches), flags and bit; then per symbolic area the
    // header offset of its highest-used value.
    std::vector<std::vector<std::uint32_t>> fixups;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> fixupAreas;
  };
  static std::uint32_t Le32(const std::string& s, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(s[at + i]);
    return v;
  }
  Run Compile(bool ladder, const std::string& text) {
    Run r;
    r.rc = ladder ? Ladder(kDecl, text) : IL(kDecl, text);
    r.written = Written();
    r.err = err_;
    if (!r.written) return r;
    r.body = Body();
    std::ifstream in(dir_ + "/logic/LDPROG1/B/B.pdt", std::ios::binary);
    const std::string pdt((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(pdt[i]); };
    std::size_t p = 34 + (at(32) | at(33) << 8);
    const std::size_t count = at(p) | at(p + 1) << 8;
    p += 2;
    for (std::size_t i = 0; i < count && p + 6 <= pdt.size(); ++i, p += 6)
      r.highest[at(p)] = at(p + 2) | at(p + 3) << 8 | at(p + 4) << 16 |
                         static_cast<std::uint32_t>(at(p + 5)) << 24;
    // SFIX, version (2), 0 (2), the counts (4 each), 16 bytes a fix-up,
    // 8 an area.
    std::ifstream fin(dir_ + "/logic/LDPROG1/B/B.fix", std::ios::binary);
    const std::string fix((std::istreambuf_iterator<char>(fin)), std::istreambuf_iterator<char>());
    if (fix.size() >= 16 && fix.compare(0, 4, "SFIX") == 0) {
      const std::uint32_t n = Le32(fix, 8), areas = Le32(fix, 12);
      std::size_t q = 16;
      for (std::uint32_t i = 0; i < n && q + 16 <= fix.size(); ++i, q += 16)
        r.fixups.push_back({Le32(fix, q), Le32(fix, q + 4), Le32(fix, q + 8),
                            static_cast<unsigned char>(fix[q + 12])});
      for (std::uint32_t i = 0; i < areas && q + 8 <= fix.size(); ++i, q += 8)
        r.fixupAreas.emplace_back(Le32(fix, q), Le32(fix, q + 4));
    }
    return r;
  }
  // The first error number on standard error, 0 when none.
  static std::uint32_t Last(const Run& r, int selector) {
    const auto h = r.highest.find(selector);
    return h == r.highest.end() ? 0 : h->second;
  }
  static int Number(const Run& r) {
    const std::size_t at = r.err.find(": error ");
    return at == std::string::npos ? 0 : std::atoi(r.err.c_str() + at + 8);
  }
};

// The indirect form of a block parameter is refused on both roads (13039,
// or 13031 at an LREAL parameter): never written as the parameter itself,
// a direct reference (`op 1 16 @Pw` as the bytes of `op 1 16 Pw`, 41 09 02
// 00; `op 1 1 @Pw` as a direct bit reference 08 02 00).
TEST_F(CrossRoadFindings, AnIndirectParameterIsNeverWrittenDirect) {
  const struct {
    const char* rung;
    const char* il;
  } cases[] = {
      {"* - BP:PCALL1:Sub/L\n| I:@Pw S/R O:ZZ\n", "call Sub @Pw => ZZ\n"},
      {"* - BP:PCALL1:SubL/L\n| I:@Pw S/R O:ZL\n", "call SubL @Pw => ZL\n"},
      {"* C:@Pw Q:OB1\n", "op 1 1 @Pw\nop 3 1 OB1\n"},
      {"* - BP:PCALL1:Sub/L\n| I:@Pw S/R O:ZZ\n", "op 1 16 @Pw\nop 3 16 OI0\n"},
  };
  for (const auto& c : cases) {
    const Run ladder = Compile(true, c.rung);
    const Run il = Compile(false, c.il);
    EXPECT_FALSE(ladder.written) << c.rung;
    EXPECT_FALSE(il.written) << c.il << ::testing::PrintToString(il.body);
    EXPECT_NE(Number(il), 0) << c.il;
  }
}

// An indirect operand through bit memory (%M) or a symbolic variable is
// refused on both roads (13039: a pointer lies in %AI, %AQ, %R, %L, %P or
// %W), at a block call's parameter and under an IL operator.
TEST_F(CrossRoadFindings, AnIndirectOperandOutsideWordMemoryIsRefusedOnBothRoads) {
  for (const char* pointer : {"@MI", "@SYI"}) {
    const std::string rung = std::string("* - BP:PCALL1:Sub/L\n| I:") + pointer + " S/R O:ZZ\n";
    const Run ladder = Compile(true, rung);
    ASSERT_EQ(Number(ladder), 13039) << rung << ladder.err;
    for (const std::string& il : {std::string("call Sub ") + pointer + " => ZZ\n",
                                 std::string("op 1 16 ") + pointer + "\nop 3 16 OI0\n"}) {
      const Run r = Compile(false, il);
      EXPECT_EQ(Number(r), 13039) << il << ::testing::PrintToString(r.body);
    }
  }
}

// A nested structure member of a structured parameter named whole
// (`Cfg.sub`, the 3-byte structure In) where one INT goes is a structure
// named whole: 13040 on both roads, as the same member of a variable
// (`S.sub`), at MAX_INT's INT input, an INT load and a block call's INT
// parameter (the IL once wrote a 3-byte element select there).
TEST_F(CrossRoadFindings, AWholeNestedMemberOfAParameterIsNoElementaryValue) {
  ASSERT_EQ(Number(Compile(true, "* - B:MAX_INT/L\n| I:Cfg.sub S/R O:OI2\n| I:OI1 S\n")), 13040);
  ASSERT_EQ(Number(Compile(false, "op 1 16 S.sub\nop 3 16 OI0\n")), 13040);
  for (const char* il : {"op 1 16 Cfg.sub\nop 3 16 OI0\n", "call 750 Cfg.sub OI1 => OI2\n",
                         "call Sub Cfg.sub => ZZ\n"}) {
    const Run r = Compile(false, il);
    EXPECT_EQ(Number(r), 13040) << il << ::testing::PrintToString(r.body);
  }
}

// A BOOL in word memory (`var RB BOOL %R700`, and a word's first bit)
// is read and written as one bit at every contact and coil kind: its
// place (selector 8, offset 1398) carries the mask 01 after the offset,
// the bytes the IL's load and store and a box's BOOL pin write. Without
// it the next op-code would be read as the mask.
TEST_F(CrossRoadFindings, ABoolInWordMemoryCarriesItsMaskAtAContactAndACoil) {
  const Bytes place{0x08, 0x76, 0x05, 0x00, 0x00};
  Bytes masked = place;
  masked.push_back(0x01);
  // Every place of the BOOL in the code carries the mask.
  auto everyPlaceMasked = [&](const Bytes& body) {
    int places = 0;
    for (auto at = body.begin();
         (at = std::search(at, body.end(), place.begin(), place.end())) != body.end(); ++at) {
      ++places;
      if (at + 5 == body.end() || at[5] != 0x01) return false;
    }
    return places > 0;
  };
  for (const char* il : {"op 1 1 RB\nop 3 1 OB1\n", "op 1 1 OB1\nop 3 1 RB\n"}) {
    const Run r = Compile(false, il);
    ASSERT_TRUE(r.written) << il << r.err;
    EXPECT_TRUE(everyPlaceMasked(r.body)) << il << ::testing::PrintToString(r.body);
  }
  const struct {
    const char* rung;
    Bytes bytes;  // the instruction's byte and the place, when one is pinned
  } cases[] = {
      {"* C:RB Q:OB1\n", {0x1C, 0x08, 0x76, 0x05, 0x00, 0x00, 0x01}},
      {"* C:OB0 Q:RB\n", {0x0D, 0x08, 0x76, 0x05, 0x00, 0x00, 0x01}},
      {"* CN:RB QN:RB\n", {}},
      {"* C:OB0 QS:RB\n", {}},
      {"* C:OB0 QR:RB\n", {}},
      {"* CP:RB QP:RB\n", {}},
      {"* CM:RB QM:RB\n", {}},
      {"* C:%R700 Q:%R700\n", {}},
      {"* - B:PULSE_FB:Inst/L\n| C:RB S/R O:RB\n| I:#5 S/R O:OI2\n", {}},
  };
  for (const auto& c : cases) {
    const Run r = Compile(true, c.rung);
    ASSERT_TRUE(r.written) << c.rung << r.err;
    EXPECT_TRUE(everyPlaceMasked(r.body)) << c.rung << ::testing::PrintToString(r.body);
    if (!c.bytes.empty()) { EXPECT_TRUE(Contains(r.body, c.bytes)) << c.rung; }
  }
  // A BOOL member of a structure in word memory is one frame on both roads.
  const Run memberLadder = Compile(true, "* C:S.sub.b Q:OB1\n");
  const Run memberIL = Compile(false, "op 1 1 S.sub.b\nop 3 1 OB1\n");
  ASSERT_TRUE(memberLadder.written && memberIL.written) << memberLadder.err << memberIL.err;
  ASSERT_GT(memberLadder.body.size(), 9u);
  ASSERT_GT(memberIL.body.size(), 8u);
  // Past the rung's start, the contact's and the load's byte, up to the coil and store.
  EXPECT_EQ(Bytes(memberLadder.body.begin() + 2, memberLadder.body.end() - 7),
            Bytes(memberIL.body.begin() + 1, memberIL.body.end() - 7));
}

// PULSE_FB's instance (8 bytes): both roads' maps cover it whole (%R540
// to %R543, byte 1085; %M201 bytes 25 to 32), not its first unit alone.
TEST_F(CrossRoadFindings, AnInstanceIsRecordedWholeInTheMapOnBothRoads) {
  const struct {
    const char* instance;
    int selector;
    std::uint32_t last;
  } cases[] = {{"Inst", 8, 1085}, {"InstM", 22, 32}};
  for (const auto& c : cases) {
    const std::string rung = std::string("* - B:PULSE_FB:") + c.instance +
                             "/L\n| C:VBO S/R O:VBO\n| I:#5 S/R O:OI2\n";
    const std::string il = std::string("call 638 ") + c.instance + " VBO 5 => VBO OI2\n";
    const Run ladder = Compile(true, rung), r = Compile(false, il);
    ASSERT_TRUE(ladder.written && r.written) << ladder.err << r.err;
    EXPECT_EQ(Last(ladder, c.selector), c.last) << rung;
    EXPECT_EQ(Last(r, c.selector), c.last) << il;
  }
}

// A structure member and a whole structure: both roads' maps reach the
// units the code writes (S at %R400): S.in at %R402 (805), S.lr at
// %R410-%R413 (827), S.ar[3] at %R417 (835), and COPY_MEM's OUT S all 39
// bytes (837), not the structure's first word alone (799).
TEST_F(CrossRoadFindings, MembersAndWholeStructuresAreRecordedInTheMap) {
  const struct {
    const char* rung;
    const char* il;
    std::uint32_t last;
  } cases[] = {
      {"* - B:MAX_INT/L\n| I:OI0 S/R O:S.in\n| I:OI1 S\n", "call 750 OI0 OI1 => S.in\n", 805},
      {"* - B:MAX_INT/L\n| I:OI0 S/R O:S.ar[3]\n| I:OI1 S\n", "call 750 OI0 OI1 => S.ar[3]\n", 835},
      {"* - BP:PCALL1:SubL/L\n| I:ZL S/R O:S.lr\n", "call SubL ZL => S.lr\n", 827},
      {"* - B:COPY_MEM/L\n| I:OS0 S/R O:OB0\n| I:OI0 S/R O:S\n", "call 636 OS0 OI0 => OB0 S\n", 837},
  };
  for (const auto& c : cases) {
    const Run ladder = Compile(true, c.rung), r = Compile(false, c.il);
    ASSERT_TRUE(ladder.written && r.written) << ladder.err << r.err;
    EXPECT_GE(Last(ladder, 8), c.last) << c.rung;
    EXPECT_GE(Last(r, 8), c.last) << c.il;
  }
}

// A function block's instance named as an operand is one reference at
// its memory's selector on both roads: a symbolic one (InstS, in the
// 0x80000000 area) 09 21 and a 4-byte offset that one fix-up patches (the
// instance flag 02, no bit), at PULSE_FB's instance pin and at COPY_MEM's
// structure output; no instance-data reference follows it, so the frame
// holds the box's inputs alone. Both roads record one highest-used map.
TEST_F(CrossRoadFindings, ASymbolicInstanceIsOneOperandOnBothRoads) {
  const struct {
    const char* rung;
    const char* il;
  } cases[] = {
      {"* - B:PULSE_FB:InstS/L\n| C:VBO S/R O:VBO\n| I:#5 S/R O:OI2\n",
       "call 638 InstS VBO 5 => VBO OI2\n"},
      {"* - B:COPY_MEM/L\n| I:OS0 S/R O:OB0\n| I:OI0 S/R O:InstS\n",
       "call 636 OS0 OI0 => OB0 InstS\n"},
  };
  for (const auto& c : cases) {
    const Run ladder = Compile(true, c.rung), il = Compile(false, c.il);
    ASSERT_TRUE(ladder.written && il.written) << ladder.err << il.err;
    for (const Run* r : {&ladder, &il}) {
      ASSERT_EQ(r->fixups.size(), 1u) << c.il;
      const std::uint32_t at = r->fixups[0][1];
      ASSERT_GE(at, 3u);
      ASSERT_LE(at + 4, r->body.size() + 1);
      // The fix-up patches the offset right after 09 21, and no second
      // reference of the instance follows it.
      EXPECT_EQ(Bytes(r->body.begin() + at - 3, r->body.begin() + at + 3),
                (Bytes{0x09, 0x21, 0, 0, 0, 0}))
          << c.il << ::testing::PrintToString(r->body);
      EXPECT_FALSE(Contains(Bytes(r->body.begin() + at + 3, r->body.end()), Bytes{0x09, 0x21}))
          << c.il << ::testing::PrintToString(r->body);
      EXPECT_FALSE(Contains(r->body, Bytes{0x09, 0x1F})) << c.il;
      EXPECT_EQ(r->fixups[0][2], 0x02u) << c.il;
      EXPECT_EQ(r->fixups[0][3], 0xFFu) << c.il;
    }
    EXPECT_EQ(ladder.fixups[0][0], il.fixups[0][0]) << c.il;
    EXPECT_EQ(ladder.fixupAreas, il.fixupAreas) << c.il;
    EXPECT_EQ(ladder.highest, il.highest) << c.il;
  }
}

// A located instance at a structure pin (COPY_MEM's OUT) is its memory's
// plain reference on both roads, as at PULSE_FB's instance pin: Inst at
// %R540 is 09 08 36 04 00 00 (byte 1078), never the instance selector 05.
TEST_F(CrossRoadFindings, AnInstanceAtAStructurePinIsItsMemorysReference) {
  const Bytes place{0x09, 0x08, 0x36, 0x04, 0x00, 0x00};
  const struct {
    const char* rung;
    const char* il;
  } cases[] = {
      {"* - B:COPY_MEM/L\n| I:OS0 S/R O:OB0\n| I:OI0 S/R O:Inst\n",
       "call 636 OS0 OI0 => OB0 Inst\n"},
      {"* - B:PULSE_FB:Inst/L\n| C:VBO S/R O:VBO\n| I:#5 S/R O:OI2\n",
       "call 638 Inst VBO 5 => VBO OI2\n"},
  };
  for (const auto& c : cases) {
    const Run ladder = Compile(true, c.rung), il = Compile(false, c.il);
    ASSERT_TRUE(ladder.written && il.written) << ladder.err << il.err;
    EXPECT_TRUE(Contains(ladder.body, place)) << c.rung << ::testing::PrintToString(ladder.body);
    EXPECT_TRUE(Contains(il.body, place)) << c.il << ::testing::PrintToString(il.body);
    EXPECT_FALSE(Contains(ladder.body, Bytes{0x09, 0x05})) << c.rung;
    EXPECT_TRUE(ladder.fixups.empty() && il.fixups.empty()) << c.il;
    EXPECT_EQ(ladder.highest, il.highest) << c.il;
  }
}

// SIZEOF of a function-block instance (located or symbolic) measures
// what the host sizes its type (an `instancesizes` line: its first size
// in bits and its second in bytes), the same bytes on both roads; a type
// the host sizes not is refused with 13040 on both, never measured as 0.
TEST_F(CrossRoadFindings, SizeofOfAnInstanceIsOneAnswerOnBothRoads) {
  for (const char* instance : {"Inst", "InstS"}) {
    const std::string rung = std::string("* - B:SIZEOF/L\n| I:") + instance + " S/R O:OD0\n";
    const std::string il = std::string("call 736 ") + instance + " => OD0\n";
    const Run unsizedLadder = Compile(true, rung), unsizedIL = Compile(false, il);
    EXPECT_FALSE(unsizedLadder.written) << rung;
    EXPECT_FALSE(unsizedIL.written) << il;
    EXPECT_EQ(Number(unsizedLadder), 13040) << rung << unsizedLadder.err;
    EXPECT_EQ(Number(unsizedIL), 13040) << il << unsizedIL.err;
    for (const auto& [sizes, bits] : {std::pair{"instancesizes P 0 12\n", 96},
                                      std::pair{"instancesizes P 5 3\n", 29}}) {
      const int rcLadder = Ladder(std::string(kDecl) + sizes, rung);
      ASSERT_EQ(rcLadder, 0) << rung << err_;
      const Bytes ladder = Body();
      const int rcIL = IL(std::string(kDecl) + sizes, il);
      ASSERT_EQ(rcIL, 0) << il << err_;
      const Bytes written = Body();
      // The size as a 4-byte constant (05), then the constant 1 (04 01 00).
      const Bytes size{0x05, static_cast<unsigned char>(bits), 0, 0, 0, 0x04, 0x01, 0x00};
      EXPECT_TRUE(Contains(ladder, size)) << rung << sizes << ::testing::PrintToString(ladder);
      EXPECT_TRUE(Contains(written, size)) << il << sizes << ::testing::PrintToString(written);
    }
  }
}

// An index that is itself a member or an element (`AIN[S.in]`,
// `AIN[AIN[1]]`, `AIN[Cfg.in]`) is compiled as any such operand, its
// group nested in the element's after the index type: the same bytes on
// both roads (AIN at %R320, elements of 2 bytes, last index 3; S.in at
// byte 4 of %R400).
TEST_F(CrossRoadFindings, AnIndexThatIsAMemberOrAnElementReadsOnBothRoads) {
  const Bytes head{0x83, 2, 0, 0, 0, 3, 0, 0, 0, 0x09, 0x08, 0x7E, 0x02, 0, 0, 0x04};
  const Bytes close{0x02, 0, 0, 0, 0x0D, 0x02, 0, 0, 0, 0x0D};
  auto element = [&](std::uint8_t length, const Bytes& index) {
    Bytes b{0x0C, length};
    b.insert(b.end(), head.begin(), head.end());
    b.insert(b.end(), index.begin(), index.end());
    b.insert(b.end(), close.begin(), close.end());
    return b;
  };
  const struct {
    const char* word;
    Bytes operand;
  } cases[] = {
      {"AIN[S.in]", element(0x28, {0x0C, 0x11, 0x82, 0x09, 0x08, 0x1E, 0x03, 0, 0, 0x04, 0, 0, 0,
                                   0x01})},
      {"AIN[AIN[1]]", element(0x2F, [&] {
         Bytes inner{0x0C, 0x18};
         inner.insert(inner.end(), head.begin(), head.end());
         inner.insert(inner.end(), {0x04, 0x01, 0x00});
         return inner;
       }())},
      // A member of a structured parameter: its element select (input 1,
      // byte 4, no mask).
      {"AIN[Cfg.in]", element(0x25, {0x0C, 0x0E, 0x82, 0x09, 0x02, 0x01, 0x04, 0, 0, 0, 0xFF})},
  };
  for (const auto& c : cases) {
    const Run ladder = Compile(true, std::string("* - B:MAX_INT/L\n| I:") + c.word +
                                         " S/R O:OI2\n| I:OI1 S\n");
    const Run il = Compile(false, std::string("call 750 ") + c.word + " OI1 => OI2\n");
    ASSERT_TRUE(ladder.written && il.written) << c.word << "\n" << ladder.err << il.err;
    EXPECT_TRUE(Contains(ladder.body, c.operand)) << c.word << ::testing::PrintToString(ladder.body);
    EXPECT_TRUE(Contains(il.body, c.operand)) << c.word << ::testing::PrintToString(il.body);
    EXPECT_EQ(ladder.highest, il.highest) << c.word;
  }
  // An array named whole is no index: 13040 on both roads.
  for (const char* word : {"AIN[S.ar]", "AIN[Cfg.ar]"}) {
    const Run ladder = Compile(true, std::string("* - B:MAX_INT/L\n| I:") + word +
                                         " S/R O:OI2\n| I:OI1 S\n");
    const Run il = Compile(false, std::string("call 750 ") + word + " OI1 => OI2\n");
    EXPECT_FALSE(ladder.written || il.written) << word;
    EXPECT_EQ(Number(ladder), 13040) << word << ladder.err;
    EXPECT_EQ(Number(il), 13040) << word << il.err;
  }
}

// An indirect operand at an LREAL parameter: both roads record the same
// map (the pointer's word, not the bytes of the parameter's type after
// it).
TEST_F(CrossRoadFindings, AnIndirectOperandIsRecordedAlikeOnBothRoads) {
  const Run ladder = Compile(true, "* - BP:PCALL1:SubL/L\n| I:@VIN S/R O:ZL\n");
  const Run il = Compile(false, "call SubL @VIN => ZL\n");
  ASSERT_TRUE(ladder.written && il.written) << ladder.err << il.err;
  EXPECT_EQ(ladder.highest, il.highest);
}

// An operand's own refusal comes before the typing of its place, with
// one number on both roads and at every place: a bit past the width of an
// element or member is 13903 (BitOfOperandRefusal, which the ladder's
// cell reads through the IL's reader); a bit of an array member by a
// variable subscript, which the reader cannot read, 13040; a row of a
// two-dimensional array where one value goes 12603 (too few indices),
// also at a block call's typed parameter.
TEST_F(CrossRoadFindings, AnOperandsOwnRefusalIsOneNumberAtEveryPlace) {
  const struct {
    const char* word;
    int number;
  } cases[] = {{"AIN[2].16", 13903},  {"S.in.16", 13903}, {"AIN[VIN].16", 13903},
               {"S.ar[VIN].3", 13040}, {"G2[1]", 12603}};
  for (const auto& c : cases) {
    const std::string w = c.word;
    const std::string forms[][2] = {
        {"* C:" + w + " Q:OB1\n", "op 1 1 " + w + "\nop 3 1 OB1\n"},
        {"* - B:MAX_INT/L\n| I:" + w + " S/R O:OI2\n| I:OI1 S\n",
         "call 750 " + w + " OI1 => OI2\n"},
        {"* - BP:PCALL1:Sub/L\n| I:" + w + " S/R O:ZZ\n", "call Sub " + w + " => ZZ\n"},
        {"* - BP:PCALL1:SubL/L\n| I:" + w + " S/R O:ZL\n", "call SubL " + w + " => ZL\n"},
    };
    for (const auto& f : forms) {
      const Run ladder = Compile(true, f[0]), il = Compile(false, f[1]);
      EXPECT_FALSE(ladder.written) << f[0];
      EXPECT_FALSE(il.written) << f[1];
      EXPECT_EQ(Number(ladder), c.number) << f[0] << ladder.err;
      EXPECT_EQ(Number(il), c.number) << f[1] << il.err;
    }
  }
}

// An instance whose type the host does not size at COPY_MEM's input (its
// size reference would be a size never given): refused once, at its cell.
TEST_F(CrossRoadFindings, AnUnsizedInstanceAtACopyIsRefusedOnceAtItsCell) {
  const Run ladder = Compile(true, "* - B:COPY_MEM/L\n| I:Inst S/R O:OB0\n| I:OI0 S/R O:OS0\n");
  EXPECT_FALSE(ladder.written);
  EXPECT_TRUE(NumberedAt(dir_ + "/b.lad:2:3")) << ladder.err;
  const std::size_t first = ladder.err.find("error 13076");
  ASSERT_NE(first, std::string::npos) << ladder.err;
  EXPECT_EQ(ladder.err.find("error ", first + 1), std::string::npos) << ladder.err;
}


// SIZEOF of a structure variable measures the host's size of its type
// on both roads through one query (In: 3 bytes, 24 bits).
TEST_F(CrossRoadFindings, SizeofOfAStructureIsItsTypesSizeOnBothRoads) {
  const std::string decl = std::string(kDecl) + "var VI In %R900\n";
  ASSERT_EQ(Ladder(decl, "* - B:SIZEOF/L\n| I:VI S/R O:OD0\n"), 0) << err_;
  const Bytes ladder = Body();
  ASSERT_EQ(IL(decl, "call 736 VI => OD0\n"), 0) << err_;
  const Bytes written = Body();
  const Bytes size{0x05, 24, 0, 0, 0, 0x04, 0x01, 0x00};
  EXPECT_TRUE(Contains(ladder, size)) << ::testing::PrintToString(ladder);
  EXPECT_TRUE(Contains(written, size)) << ::testing::PrintToString(written);
}

}  // namespace
