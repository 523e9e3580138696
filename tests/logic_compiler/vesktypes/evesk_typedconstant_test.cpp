// Newer-family compiler: typed constants, their IEC literal text in both
// directions, automation values and the range test of each size.
#include "vesktypes/evesk_typedconstant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "tolv/tolvsymbols.h"

namespace {

using logic_compiler::vesk::ETypedConstant;
namespace vesk = logic_compiler::vesk;

// Short names keep the table rows readable; the flags are bits and may be joined with |.
constexpr int kTyped = vesk::kParseTyped;
constexpr int kNoUnsigned = vesk::kParseNoUnsigned;
constexpr int kStrict = vesk::kParseStrictExponent;

// Value() holds a real as its raw bit pattern, so expected reals are given as patterns too.
// Copying the bytes avoids a numeric conversion, which would turn 1.5 into 1.
std::uint64_t Bits(double d) {
  std::uint64_t b;
  std::memcpy(&b, &d, 8);
  return b;
}
// The float pattern fills the low 32 bits and leaves the upper half zero. The argument's type
// selects the overload, so the f suffix in a table row decides between a four-byte and an
// eight-byte image.
std::uint64_t Bits(float f) {
  std::uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}

std::string Formatted(ETypedConstant& c, int size) {
  // The marker shows whether Format wrote anything: when it has no text to give, it leaves the
  // string alone, and the tests then expect this marker back.
  std::string out = "<unchanged>";
  c.Format(out, size);
  return out;
}

// Text -> value -> text. A null text back means the text comes back as it
// was written; rejected texts leave the value as it was.
struct LiteralCase {
  const char* text;
  int size;
  int flags;
  int kind;  // the caller's kind (typed parse)
  bool ok;
  // The stored image is cut to the operand size and not sign-extended: -5 in one byte is 0xFB, not
  // a 64-bit pattern of leading ones.
  std::uint64_t value;
  bool isSigned;
  // The kind found by the parser, which may differ from the requested one. It is not looked at in
  // rejected rows.
  int kindAfter;
  const char* back;
};

// Each row is parsed into a fresh constant, checked field by field, formatted, and parsed once
// more from the formatted text. Rejected rows stop after the check that the value is still the
// initial 0.
void RunLiteralTable(const LiteralCase* cases, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const LiteralCase& c = cases[i];
    SCOPED_TRACE(testing::Message() << "\"" << c.text << "\" size " << c.size << " flags "
                                    << c.flags << " kind " << c.kind);
    ETypedConstant k;
    // A wrong verdict ends the whole table, since an ASSERT returns from this helper; the later
    // rows are then not run.
    ASSERT_EQ(k.ParseLiteral(c.text, c.size, c.flags, c.kind), c.ok);
    if (!c.ok) {
      EXPECT_EQ(k.Value(), 0u) << "a rejected text stores nothing";
      continue;
    }
    EXPECT_EQ(k.Value(), c.value);
    EXPECT_EQ(k.IsSigned(), c.isSigned);
    EXPECT_EQ(k.Kind(), c.kindAfter);
    const std::string back = Formatted(k, c.size);
    EXPECT_EQ(back, c.back ? c.back : c.text);
    // What is written reads back to the same value.
    ETypedConstant again;
    // The second parse uses the same flags and kind, so a typed base 16 row such as 000FF must
    // also accept its own output with the prefix, 16#FF. Only the value is compared here, not the
    // kind.
    ASSERT_TRUE(again.ParseLiteral(back.c_str(), c.size, c.flags, c.kind)) << back;
    EXPECT_EQ(again.Value(), c.value);
  }
}

TEST(TypedConstant, DecimalLiteralsAtEachSizeLimit) {
  // An untyped decimal is signed as long as it fits the signed range and turns unsigned above it:
  // in one byte 127 is signed, 128 to 255 are unsigned, and 256 is refused. kNoUnsigned removes
  // that upper half. A typed parse fixes the choice beforehand: kind 7 takes -128 but not 128,
  // kind 1 takes 255 but not -1, and kind 6 is recorded as kind 1.
  const LiteralCase cases[] = {
      // size 0: a single bit
      {"0", 0, 0, 1, true, 0, false, 1, nullptr},
      {"1", 0, 0, 1, true, 1, false, 1, nullptr},
      {"2", 0, 0, 1, false, 0, false, 0, nullptr},
      {"-1", 0, 0, 1, false, 0, false, 0, nullptr},
      {"1", 0, kTyped, 7, true, 1, true, 7, nullptr},
      // size 1
      {"-129", 1, 0, 1, false, 0, false, 0, nullptr},
      {"-128", 1, 0, 1, true, 0x80, true, 1, nullptr},
      {"-5", 1, 0, 1, true, 0xFB, true, 1, nullptr},
      {"127", 1, 0, 1, true, 127, true, 1, nullptr},
      {"128", 1, 0, 1, true, 128, false, 1, nullptr},
      {"200", 1, 0, 1, true, 200, false, 1, nullptr},
      {"200", 1, kNoUnsigned, 1, false, 0, false, 0, nullptr},
      {"255", 1, 0, 1, true, 255, false, 1, nullptr},
      {"256", 1, 0, 1, false, 0, false, 0, nullptr},
      {"+7", 1, 0, 1, true, 7, true, 1, "7"},
      {"007", 1, 0, 1, true, 7, true, 1, "7"},
      // size 2
      {"-32769", 2, 0, 1, false, 0, false, 0, nullptr},
      {"-32768", 2, 0, 1, true, 0x8000, true, 1, nullptr},
      {"32767", 2, 0, 1, true, 32767, true, 1, nullptr},
      {"32768", 2, 0, 1, true, 32768, false, 1, nullptr},
      {"65535", 2, 0, 1, true, 65535, false, 1, nullptr},
      {"65536", 2, 0, 1, false, 0, false, 0, nullptr},
      // size 4
      {"-2147483649", 4, 0, 1, false, 0, false, 0, nullptr},
      {"-2147483648", 4, 0, 1, true, 0x80000000u, true, 1, nullptr},
      {"2147483647", 4, 0, 1, true, 0x7FFFFFFF, true, 1, nullptr},
      {"2147483648", 4, 0, 1, true, 0x80000000u, false, 1, nullptr},
      {"4294967295", 4, 0, 1, true, 0xFFFFFFFFu, false, 1, nullptr},
      {"4294967296", 4, 0, 1, false, 0, false, 0, nullptr},
      {"99999999999999999999999", 4, 0, 1, false, 0, false, 0, nullptr},
      // typed signed and unsigned requests
      {"-128", 1, kTyped, 7, true, 0x80, true, 7, nullptr},
      {"128", 1, kTyped, 7, false, 0, false, 0, nullptr},
      {"255", 1, kTyped, 1, true, 255, false, 1, nullptr},
      {"5", 1, kTyped, 6, true, 5, false, 1, nullptr},
      {"-1", 1, kTyped, 1, false, 0, false, 0, nullptr},
      {"5", 1, kTyped | kNoUnsigned, 1, false, 0, false, 0, nullptr},
  };
  RunLiteralTable(cases, std::size(cases));
}

TEST(TypedConstant, SixtyFourBitIntegersAreExactNear2To53And2To63) {
  // A double cannot hold 9007199254740993, which is 2^53 + 1, so these rows fail if the parser
  // ever goes through floating point. 9223372036854775808 and its negative have the same 64-bit
  // image; only the signed flag keeps them apart. Expected negatives are written as 0 minus an
  // unsigned number, which wraps to the two's complement pattern.
  const LiteralCase cases[] = {
      {"9007199254740991", 8, 0, 1, true, 9007199254740991ull, true, 1, nullptr},
      {"9007199254740992", 8, 0, 1, true, 9007199254740992ull, true, 1, nullptr},
      {"9007199254740993", 8, 0, 1, true, 9007199254740993ull, true, 1, nullptr},
      {"-9007199254740993", 8, 0, 1, true, 0 - 9007199254740993ull, true, 1, nullptr},
      {"9223372036854775806", 8, 0, 1, true, 9223372036854775806ull, true, 1, nullptr},
      {"9223372036854775807", 8, 0, 1, true, 9223372036854775807ull, true, 1, nullptr},
      {"9223372036854775808", 8, 0, 1, true, 9223372036854775808ull, false, 1, nullptr},
      {"9223372036854775808", 8, kNoUnsigned, 1, false, 0, false, 0, nullptr},
      {"-9223372036854775808", 8, 0, 1, true, 9223372036854775808ull, true, 1, nullptr},
      {"-9223372036854775809", 8, 0, 1, false, 0, false, 0, nullptr},
      {"18446744073709551615", 8, 0, 1, true, 18446744073709551615ull, false, 1, nullptr},
      {"18446744073709551616", 8, 0, 1, false, 0, false, 0, nullptr},
      {"9223372036854775807", 8, kTyped, 7, true, 9223372036854775807ull, true, 7, nullptr},
      {"9223372036854775808", 8, kTyped, 7, false, 0, false, 0, nullptr},
      {"-1", 8, kTyped, 7, true, ~0ull, true, 7, nullptr},
      {"18446744073709551615", 8, kTyped, 1, true, ~0ull, false, 1, nullptr},
      {"-1", 8, kTyped, 1, false, 0, false, 0, nullptr},
      // base literals of 64 bits
      {"16#20000000000001", 8, 0, 1, true, 9007199254740993ull, false, 2, nullptr},
      {"16#FFFFFFFFFFFFFFFF", 8, 0, 1, true, ~0ull, false, 2, nullptr},
      {"16#10000000000000000", 8, 0, 1, false, 0, false, 0, nullptr},
      {"8#1777777777777777777777", 8, 0, 1, true, ~0ull, false, 3, nullptr},
      {"8#2000000000000000000000", 8, 0, 1, false, 0, false, 0, nullptr},
      {"2#1000000000000000000000000000000000000000000000000000000000000001", 8, 0, 1, true,
       0x8000000000000001ull, false, 0, nullptr},
      {"2#10000000000000000000000000000000000000000000000000000000000000000", 8, 0, 1, false, 0,
       false, 0, nullptr},
  };
  RunLiteralTable(cases, std::size(cases));
}

TEST(TypedConstant, BaseLiteralsAtEachSizeLimit) {
  // The prefix decides the kind (16# gives 2, 8# gives 3, 2# gives 0) and the result is unsigned.
  // The limit is tested on the value, not on the digit count: 8#377 is 3 x 64 + 7 x 8 + 7 = 255
  // and fits a byte, while 8#400 is 256 and does not, though both have three digits. The text
  // written back uses capital digits and no leading zeros.
  const LiteralCase cases[] = {
      {"16#1", 0, 0, 1, true, 1, false, 2, nullptr},
      {"16#2", 0, 0, 1, false, 0, false, 0, nullptr},
      {"2#1", 0, 0, 1, true, 1, false, 0, nullptr},
      {"2#10", 0, 0, 1, false, 0, false, 0, nullptr},
      {"16#ff", 1, 0, 1, true, 255, false, 2, "16#FF"},
      {"16#FE", 1, 0, 1, true, 254, false, 2, nullptr},
      {"16#1FF", 1, 0, 1, false, 0, false, 0, nullptr},
      {"16#FFFF", 2, 0, 1, true, 0xFFFF, false, 2, nullptr},
      {"16#10000", 2, 0, 1, false, 0, false, 0, nullptr},
      {"16#FFFFFFFF", 4, 0, 1, true, 0xFFFFFFFFu, false, 2, nullptr},
      {"16#100000000", 4, 0, 1, false, 0, false, 0, nullptr},
      {"16#G1", 1, 0, 1, false, 0, false, 0, nullptr},
      {"8#377", 1, 0, 1, true, 255, false, 3, nullptr},
      {"8#400", 1, 0, 1, false, 0, false, 0, nullptr},
      {"8#177777", 2, 0, 1, true, 0xFFFF, false, 3, nullptr},
      {"8#277777", 2, 0, 1, false, 0, false, 0, nullptr},
      {"8#37777777777", 4, 0, 1, true, 0xFFFFFFFFu, false, 3, nullptr},
      {"8#40000000000", 4, 0, 1, false, 0, false, 0, nullptr},
      {"8#8", 1, 0, 1, false, 0, false, 0, nullptr},
      {"2#101", 1, 0, 1, true, 5, false, 0, nullptr},
      {"2#11111111", 1, 0, 1, true, 255, false, 0, nullptr},
      {"2#100000000", 1, 0, 1, false, 0, false, 0, nullptr},
      {"2#0", 1, 0, 1, true, 0, false, 0, nullptr},
      {"2#12", 1, 0, 1, false, 0, false, 0, nullptr},
      // typed base 16: leading zeros beyond the size go, digits stay digits
      {"000FF", 1, kTyped, 2, true, 255, false, 2, "16#FF"},
      {"7FFF", 2, kTyped, 2, true, 0x7FFF, false, 2, "16#7FFF"},
      {"1E", 1, kTyped, 2, true, 0x1E, false, 2, "16#1E"},
      {"1E3", 2, kTyped, 2, true, 0x1E3, false, 2, "16#1E3"},
      {"0E", 1, kTyped, 2, true, 0x0E, false, 2, "16#E"},
      {"1.5", 2, kTyped, 2, false, 0, false, 0, nullptr},
      {"10000", 2, kTyped, 2, false, 0, false, 0, nullptr},
      {"377", 1, kTyped, 3, true, 255, false, 3, "8#377"},
      {"101", 1, kTyped, 0, true, 5, false, 0, "2#101"},
  };
  RunLiteralTable(cases, std::size(cases));
}

TEST(TypedConstant, RealLiterals) {
  // A real needs size 4 or 8. Without an exponent it gets kind 4 or 9 by size, but with one it
  // gets kind 5 at both sizes, so kind 5 alone does not tell the width. kStrict asks for a point
  // before the exponent: 1.0e3 passes and 1e3 does not. Values that are too large are refused, and
  // so are those that are too small: 1.0e-50 is not quietly stored as 0, and the eight-byte limit
  // lies at the smallest normal double.
  const LiteralCase cases[] = {
      {"1.5", 4, 0, 1, true, Bits(1.5f), false, 4, nullptr},
      {"2.0", 4, 0, 1, true, Bits(2.0f), false, 4, nullptr},
      {"2.", 4, 0, 1, true, Bits(2.0f), false, 4, "2.0"},
      {"-0.25", 4, 0, 1, true, Bits(-0.25f), false, 4, nullptr},
      {"1.5", 2, 0, 1, false, 0, false, 0, nullptr},
      {"1.5", 0, 0, 1, false, 0, false, 0, nullptr},
      {"1.2.3", 4, 0, 1, false, 0, false, 0, nullptr},
      {"1e3", 4, 0, 1, true, Bits(1000.0f), false, 5, "1.000000e+03"},
      {"1.5E3", 4, 0, 1, true, Bits(1500.0f), false, 5, "1.500000e+03"},
      {"-2.5e-3", 4, 0, 1, true, Bits(-2.5e-3f), false, 5, "-2.500000e-03"},
      {"1.0e3", 4, kStrict, 1, true, Bits(1000.0f), false, 5, "1.000000e+03"},
      {"1e3", 4, kStrict, 1, false, 0, false, 0, nullptr},
      {"1.e3.", 4, 0, 1, false, 0, false, 0, nullptr},
      {"1.0e.3", 4, 0, 1, false, 0, false, 0, nullptr},
      {"1.0ee3", 4, 0, 1, false, 0, false, 0, nullptr},
      {"1.0e3-", 4, 0, 1, false, 0, false, 0, nullptr},
      // Written back with the digits that read back to the same value.
      {"3.4028235e38", 4, 0, 1, true, Bits(3.4028235e38f), false, 5, "3.4028235e+38"},
      {"3.5e38", 4, 0, 1, false, 0, false, 0, nullptr},
      {"1.0e-50", 4, 0, 1, false, 0, false, 0, nullptr},
      {".", 4, 0, 1, false, 0, false, 0, nullptr},
      {"1.0e", 4, 0, 1, false, 0, false, 0, nullptr},
      {"1e", 4, 0, 1, false, 0, false, 0, nullptr},
      // 64 bits: a double, range-tested
      {"0.1", 8, 0, 1, true, Bits(0.1), false, 9, "0.10000000000000001"},
      {"0.5", 8, 0, 1, true, Bits(0.5), false, 9, nullptr},
      {"0.0", 8, 0, 1, true, 0, false, 9, nullptr},
      {"2.5", 8, kTyped, 9, true, Bits(2.5), false, 9, nullptr},
      {"1.7976931348623157e+308", 8, 0, 1, true, Bits(1.7976931348623157e+308), false, 5,
       "1.7976931348623157e+308"},
      {"1.7976931348623159e+308", 8, 0, 1, false, 0, false, 0, nullptr},
      {"2.2250738585072014e-308", 8, 0, 1, true, Bits(2.2250738585072014e-308), false, 5,
       "2.2250738585072014e-308"},
      {"2.2250738585072009e-308", 8, 0, 1, false, 0, false, 0, nullptr},
  };
  // This loop does less than RunLiteralTable: it neither checks the signed flag nor parses the
  // output again. The expected texts carry the digits instead. Six decimals are enough for
  // 1.500000e+03, but 3.402823e+38 would read back as a different float than 3.4028235e+38.
  for (const LiteralCase& c : cases) {
    SCOPED_TRACE(c.text);
    ETypedConstant k;
    ASSERT_EQ(k.ParseLiteral(c.text, c.size, c.flags, c.kind), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(k.Value(), c.value);
    EXPECT_EQ(k.Kind(), c.kindAfter);
    EXPECT_EQ(Formatted(k, c.size), c.back ? c.back : c.text);
  }
}

TEST(TypedConstant, AnIntegerOtherThanZeroIsNoEightByteReal) {
  // A typed real parse of an integer text at size 8 reads a double.
  ETypedConstant k;
  ASSERT_TRUE(k.ParseLiteral("5", 8, kTyped, vesk::kLiteralReal64));
  EXPECT_EQ(k.Value(), Bits(5.0));
  // The added .0 keeps the text a real one; a bare 5 would read back as an integer in an untyped
  // parse.
  EXPECT_EQ(Formatted(k, 8), "5.0");
}

TEST(TypedConstant, QuotedCharacters) {
  // Characters are packed with the first one highest: A is 0x41 and B is 0x42, giving 0x4142. With
  // five characters the first is shifted out and the last four remain. The rows with E and a point
  // make sure that quoted text is not taken for an exponent or a real. A missing closing quote is
  // refused, while 0#AB is a second accepted spelling.
  const struct {
    const char* text;
    bool ok;
    std::uint64_t value;
  } cases[] = {
      {"\"AB\"", true, 0x4142},      {"\"\"", true, 0},          {"0#AB", true, 0x4142},
      {"\"AE\"", true, 0x4145},      {"\"E.\"", true, 0x452E},   {"\"ABCDE\"", true, 0x42434445},
      {"\"A\"", true, 0x41},         {"AB", false, 0},           {"\"", false, 0},
      {"\"ABC", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ETypedConstant k;
    ASSERT_EQ(k.ParseLiteral(c.text, 4, kTyped, vesk::kLiteralQuoted), c.ok);
    EXPECT_EQ(k.Value(), c.value);
    if (c.ok) {
      EXPECT_EQ(k.Kind(), vesk::kLiteralQuoted);
      EXPECT_EQ(Formatted(k, 4), "<unchanged>") << "quoted characters have no text form";
    }
  }
  // The character count is the size tested: two characters must fit a word.
  ETypedConstant k;
  // Each character has to be packed as an unsigned byte. Were 0xFF sign-extended, its ones would
  // spill over the bits above and the value would no longer be 0xFFFF.
  EXPECT_TRUE(k.ParseLiteral("\"\xFF\xFF\"", 1, kTyped, vesk::kLiteralQuoted));
  EXPECT_EQ(k.Value(), 0xFFFFu);
}

TEST(TypedConstant, ParseAsTheCallersKind) {
  // ParseLiteralAs wants the text in the full form of its kind: base 16 needs its prefix, so FF is
  // refused here although the typed ParseLiteral takes bare digits, and a real needs a point, so
  // 15 is refused as kind 4. The recorded kind can still move, as 2.5e2 requested as kind 9 ends
  // as kind 5. Kind 10 accepts any of these texts and stores 0, but not at size 0.
  const struct {
    const char* text;
    int size, kind;
    bool ok;
    std::uint64_t value;
    int kindAfter;
  } cases[] = {
      {"-5", 1, 7, true, 0xFB, 7},
      {"+5", 1, 7, true, 5, 7},
      {"-5", 1, 1, false, 0, 0},
      {"200", 1, 1, true, 200, 1},
      {"1.5", 4, 4, true, Bits(1.5f), 4},
      {"2.5", 8, 9, true, Bits(2.5), 9},
      {"2.5e2", 8, 9, true, Bits(250.0), 5},
      {"15", 4, 4, false, 0, 0},
      {"16#FF", 1, 2, true, 255, 2},
      {"FF", 1, 2, false, 0, 0},
      {"8#17", 1, 3, true, 15, 3},
      {"2#11", 1, 0, true, 3, 0},
      {"anything", 4, 10, true, 0, 10},
      {"anything", 0, 10, false, 0, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << " kind " << c.kind);
    ETypedConstant k;
    EXPECT_EQ(k.ParseLiteralAs(c.text, c.size, c.kind, 0), c.ok);
    EXPECT_EQ(k.Value(), c.value);
    // The kind is compared only in rows whose kindAfter is not 0.
    if (c.kindAfter) {
      EXPECT_EQ(k.Kind(), c.kindAfter);
    }
  }
}

TEST(TypedConstant, KindTenFormatsThroughTheDataType) {
  auto* texts = tolv::EnumTexts::Create();
  // The text is filed under value 0 because that is what a kind 10 parse stores, whatever the text
  // says. Format then looks up the stored value here, so Idle comes from this table and not from
  // the parsed string.
  texts->texts[0] = "Idle";
  auto* type = tolv::SymbolType::Create();
  type->SetEnumTexts(texts);
  {
    // The inner block ends the constants' lives before the test gives back its own references to
    // the texts and the type they point to.
    ETypedConstant k;
    k.SetDataType(type);
    ASSERT_TRUE(k.ParseLiteralAs("Idle", 4, vesk::kLiteralString, 0));
    EXPECT_EQ(Formatted(k, 4), "Idle");
    ETypedConstant copy(k);
    EXPECT_EQ(Formatted(copy, 4), "<unchanged>") << "a copy has no data type";
    ETypedConstant target;
    target.SetDataType(type);
    ETypedConstant other;
    ASSERT_TRUE(other.ParseLiteralAs("x", 4, vesk::kLiteralString, 0));
    // Assignment brings over the value and kind 10 from a constant without a data type, so the
    // text can only come from the type set on the target beforehand.
    target = other;
    EXPECT_EQ(Formatted(target, 4), "Idle") << "assignment keeps the target's data type";
    // k has already been formatted once, so this also shows that the text is looked up on each
    // call and not remembered.
    texts->texts.clear();
    EXPECT_EQ(Formatted(k, 4), "<unchanged>") << "a value without a text";
  }
  texts->Release();
  type->Release();
}

TEST(TypedConstant, AutomationValues) {
  // The eight bytes are laid over the whole value union. On a little-endian machine a narrower
  // member reads the low ones, so VT_I2 with 0xFFFB is the short -5.
  const auto make = [](std::uint16_t vt, std::uint64_t bits) {
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    std::memcpy(&v.llVal, &bits, 8);
    return v;
  };
  // Integers follow the rules of untyped decimals: VT_I4 255 fits a byte only as unsigned, and -1
  // stays signed. A true VT_BOOL, whose image is 0xFFFF, becomes 1. Reals are converted to the
  // target size, so a VT_R4 is widened to a double image at size 8 and a VT_R8 narrowed to a float
  // at size 4. VT_I8 is refused at size 4 even for 1, so the type decides there and not the value.
  const struct {
    VARIANT v;
    int size;
    bool ok;
    std::uint64_t value;
    bool isSigned;
    int kind;
    const char* text;
  } cases[] = {
      {make(VT_I2, 0xFFFB), 1, true, 0xFB, true, 1, "-5"},
      {make(VT_I4, 255), 1, true, 255, false, 1, "255"},
      {make(VT_I4, 0xFFFFFFFF), 4, true, 0xFFFFFFFF, true, 1, "-1"},
      {make(VT_BOOL, 0xFFFF), 0, true, 1, false, 1, "1"},
      {make(VT_UI1, 200), 1, true, 200, false, 1, "200"},
      {make(VT_UI2, 65535), 2, true, 65535, false, 1, "65535"},
      {make(VT_UI4, 0xFFFFFFFF), 4, true, 0xFFFFFFFF, false, 1, "4294967295"},
      {make(VT_I4, 70000), 2, false, 0, false, 1, nullptr},
      {make(VT_R4, Bits(1.5f)), 4, true, Bits(1.5f), false, 4, "1.5"},
      {make(VT_R4, Bits(1.5f)), 8, true, Bits(1.5), false, 9, "1.5"},
      {make(VT_R8, Bits(0.1)), 8, true, Bits(0.1), false, 9, "0.10000000000000001"},
      {make(VT_R8, Bits(2.5)), 4, true, Bits(2.5f), false, 4, "2.5"},
      {make(VT_R8, Bits(1.5)), 2, false, 0, false, 9, nullptr},
      {make(VT_I8, 1), 4, false, 0, false, 1, nullptr},
      {make(VT_EMPTY, 0), 4, false, 0, false, 1, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "vt " << c.v.vt << " size " << c.size);
    ETypedConstant k;
    EXPECT_EQ(k.SetFromVariant(c.v, c.size), c.ok);
    EXPECT_EQ(k.Value(), c.value);
    // The kind is checked in refused rows as well: a VT_R8 at size 2 stores no value but has
    // already set kind 9.
    EXPECT_EQ(k.Kind(), c.kind);
    if (!c.ok) continue;
    EXPECT_EQ(k.IsSigned(), c.isSigned);
    EXPECT_EQ(Formatted(k, c.size), c.text);
  }
  VARIANT text;
  VariantInit(&text);
  text.vt = VT_BSTR;
  // A string goes through the literal parser, so its prefix selects the kind. The variant owns the
  // allocated string until VariantClear releases it below.
  text.bstrVal = com::BstrFromUtf8("16#7F");
  ETypedConstant k;
  EXPECT_TRUE(k.SetFromVariant(text, 1));
  EXPECT_EQ(k.Kind(), vesk::kLiteralBase16);
  EXPECT_EQ(k.Value(), 0x7Fu);
  VariantClear(&text);
}

TEST(TypedConstant, PublicRangeTestReadsTheValueAsSigned64Bits) {
  ETypedConstant k;
  // The same 64 bits come out unsigned when parsed from 18446744073709551615; given here as a
  // number they are read as -1, and the signed flag is set to match.
  EXPECT_TRUE(k.CheckRangeAndStore(0, ~0ull, 8, 0));  // kind 1 after construction
  EXPECT_TRUE(k.IsSigned());
  EXPECT_EQ(Formatted(k, 8), "-1");
  EXPECT_TRUE(k.CheckRangeAndStore(0, 1234, 3, 0)) << "a size without a range test";
  EXPECT_EQ(k.Value(), ~0ull) << "and without storing";
  k.SetKind(vesk::kLiteralQuoted);
  EXPECT_FALSE(k.CheckRangeAndStore(1, 0, 0, 0)) << "no quoted text in one bit";
  k.SetKind(vesk::kLiteralString);
  // For kind 10 the stored value comes from the first argument, whereas the decimal kind above
  // took the second. 300 is stored whole although a byte ends at 255.
  EXPECT_TRUE(k.CheckRangeAndStore(300, 0, 1, 0)) << "kind 10 in a byte is not tested";
  EXPECT_EQ(k.Value(), 300u);
  k.SetKind(12);
  EXPECT_FALSE(k.CheckRangeAndStore(0, 0, 4, 0));
  // A new constant shows that the refusal comes from the kind passed to the parser and not from
  // one set earlier.
  ETypedConstant typed;
  EXPECT_FALSE(typed.ParseLiteral("5", 4, kTyped, 12)) << "a kind without a digit parser";
}

TEST(TypedConstant, FormatOfTheDecimalKindsFollowsTheSignedFlag) {
  ETypedConstant k;
  ASSERT_TRUE(k.ParseLiteral("-1", 2, 0, 1));
  EXPECT_EQ(Formatted(k, 2), "-1");
  // Only the flag changes. The stored image remains 0xFFFF, which reads as -1 or 65535 depending
  // on it.
  k.SetSigned(false);
  EXPECT_EQ(Formatted(k, 2), "65535");
  EXPECT_EQ(Formatted(k, 3), "0") << "a size without a width";
  k.SetKind(vesk::kLiteralBase8);
  // Sixteen bits need six octal digits, the first of which holds a single bit: 1 followed by five
  // sevens.
  EXPECT_EQ(Formatted(k, 2), "8#177777");
  k.SetKind(vesk::kLiteralBase2);
  // The value is still 0xFFFF, so size 1 shows only its low eight bits.
  EXPECT_EQ(Formatted(k, 1), "2#11111111") << "at most size x 8 digits";
  EXPECT_EQ(Formatted(k, 0), "2#11111111") << "size 0 is taken as 1";
  k.SetKind(vesk::kLiteralRealExponent);
  // An exponent real exists only in four or eight bytes, so at size 2 Format writes nothing.
  EXPECT_EQ(Formatted(k, 2), "<unchanged>");
}

TEST(TypedConstant, EqualityComparesIntegersAsIntegers) {
  ETypedConstant a, b;
  ASSERT_TRUE(a.ParseLiteral("-1", 4, 0, 1));
  ASSERT_TRUE(b.ParseLiteral("-1", 4, 0, 1));
  EXPECT_TRUE(a == b) << "0xFFFFFFFF is a NaN only when read as a float";
  ASSERT_TRUE(a.ParseLiteral("-1", 8, 0, 1));
  ASSERT_TRUE(b.ParseLiteral("-1", 8, 0, 1));
  EXPECT_TRUE(a == b);
  ASSERT_TRUE(b.ParseLiteral("-2", 8, 0, 1));
  EXPECT_FALSE(a == b);
  // Both constants hold 255, so the literal kind, 2 against 1, is all that makes them unequal.
  ASSERT_TRUE(a.ParseLiteral("16#FF", 1, 0, 1));
  ASSERT_TRUE(b.ParseLiteral("255", 1, 0, 1));
  EXPECT_FALSE(a == b) << "different literal kinds";
  // b is parsed again so that value and kind match a, leaving the attribute as the only
  // difference.
  ASSERT_TRUE(b.ParseLiteral("16#FF", 1, 0, 1));
  b.SetAttribute(3);
  EXPECT_FALSE(a == b) << "different attributes";
  ETypedConstant copy(b);
  // The copy carries the attribute along with value and kind; without it this comparison would
  // fail like the one above.
  EXPECT_TRUE(copy == b);
}

TEST(TypedConstant, ARealNaNIsRefusedButAnOrdinaryDoubleEqualsItself) {
  // The result of SetFromVariant is dropped here, so a caller has to check the returned constant,
  // as the ASSERT on the kind below does.
  const auto real = [](std::uint16_t vt, std::uint64_t bits, int size) {
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    std::memcpy(&v.llVal, &bits, 8);
    ETypedConstant k;
    k.SetFromVariant(v, size);
    return k;
  };
  // A NaN is no value of a real: refused, nothing stored.
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_R4;
  v.fltVal = std::numeric_limits<float>::quiet_NaN();
  ETypedConstant nan;
  EXPECT_FALSE(nan.SetFromVariant(v, 4));
  EXPECT_EQ(nan.Value(), 0u);
  // A double whose low half reads as a float NaN is an ordinary number.
  const ETypedConstant d = real(VT_R8, 0x3FF000007FC00000ull, 8);
  ASSERT_EQ(d.Kind(), vesk::kLiteralReal64);
  EXPECT_TRUE(d == d);
  ETypedConstant e;
  // This value has kind 5, which four-byte and eight-byte reals share, so equality must handle a
  // double whose kind does not give its width.
  ASSERT_TRUE(e.ParseLiteral("1.5e300", 8, 0, 1));
  EXPECT_TRUE(e == e);
}

TEST(TypedConstant, FieldsKindAndAttribute) {
  ETypedConstant k;
  EXPECT_EQ(k.Kind(), 1);
  EXPECT_FALSE(k.IsSigned());
  EXPECT_EQ(k.Attribute(), 0);
  EXPECT_EQ(k.Value(), 0u);
  k.SetKind(-1);
  EXPECT_EQ(k.Kind(), -1) << "a 5-bit signed field";
  // Five signed bits hold -16 to 15. 16 is binary 10000, whose top bit is the sign, so it reads
  // back as -16.
  k.SetKind(16);
  EXPECT_EQ(k.Kind(), -16);
  k.SetKind(vesk::kLiteralReal64);
  EXPECT_EQ(k.Kind(), vesk::kLiteralReal64);
  k.SetSigned(true);
  // The attribute keeps four bits, so 0x1F is cut to 15. The surplus bit must not reach the signed
  // flag, which is set first and cleared afterwards to show that neither field disturbs the other.
  k.SetAttribute(0x1F);
  EXPECT_EQ(k.Attribute(), 15);
  EXPECT_TRUE(k.IsSigned());
  k.SetSigned(false);
  EXPECT_EQ(k.Attribute(), 15);
  // Assigned to itself (through a reference, as a caller would) it keeps its value.
  const auto& same = k;
  k = same;
  EXPECT_EQ(k.Attribute(), 15);
}

TEST(TypedConstant, TextHelpers) {
  // The two flags say which sign may stand first; a sign in any later place fails even when both
  // are allowed, as in 1-. An empty text and a lone permitted sign pass, so a true result does not
  // promise that there is a digit.
  const struct {
    const char* text;
    bool minus, plus, ok;
  } digits[] = {
      {"", false, false, true},   {"-", true, false, true},  {"+", true, false, false},
      {"+1", false, true, true},  {"-1", false, true, false}, {"1-", true, true, false},
      {"12a", true, true, false}, {"0123", false, false, true},
  };
  for (const auto& d : digits)
    EXPECT_EQ(vesk::IsDecimalDigits(d.text, d.minus, d.plus), d.ok) << d.text;
  EXPECT_TRUE(vesk::IsSignChar('+'));
  EXPECT_TRUE(vesk::IsSignChar('-'));
  EXPECT_FALSE(vesk::IsSignChar('e'));
  EXPECT_TRUE(vesk::StartsWithChar("#x", '#'));
  EXPECT_FALSE(vesk::StartsWithChar(nullptr, '#'));
  // The plain test compares the first byte even when it is the terminator, so an empty text starts
  // with '\0'. The variant that ignores case refuses an empty text, and both return false for
  // null.
  EXPECT_TRUE(vesk::StartsWithChar("", '\0'));
  EXPECT_TRUE(vesk::StartsWithCharNoCase("Ab", 'a'));
  EXPECT_FALSE(vesk::StartsWithCharNoCase("", '\0'));
  EXPECT_FALSE(vesk::StartsWithCharNoCase(nullptr, 'a'));
}

}  // namespace
