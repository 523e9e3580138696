// Tests of the literals of the IL text form through logicc's vesk-pdt road:
// IEC 61131-3 literals of every elementary type from the standard's examples
// and at the limits of each type (one under, at and one over), every base,
// '_' between digits, exponents and durations; each row compiles to the
// constant's exact bytes or is refused with its message at its column.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "vesk/evesk_il_fixture.h"
#include "vesktypes/evesk_typedconstant.h"

using namespace vesk_test;

namespace {

constexpr const char* kDescription = "name T\ntype 9\nsubtype 1\nvar Speed INT %R5\n";

class ILLiteralTest : public ILFixture {
 protected:
  int Run(const std::string& il) { return RunVeskPdtFresh(kDescription, il); }
};

// LD of a constant: the general form 0x41, the constant's size tag (a BOOL
// operator's 1-byte constant 0x02, other 1-byte ones 0x03, 2 bytes 0x04, 4
// bytes 0x05, 8 bytes 0x10) and its bytes, least significant first.
Bytes LoadConstant(int size, std::uint64_t value, bool boolOperator) {
  Bytes b{0x41, static_cast<std::uint8_t>(size == 1   ? (boolOperator ? 0x02 : 0x03)
                                          : size == 2 ? 0x04
                                          : size == 4 ? 0x05
                                                      : 0x10)};
  for (int i = 0; i < size; ++i) b.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  return b;
}

struct LiteralCase {
  int type;              // the operator's type code
  const char* literal;
  int size;              // bytes of the constant; 0: refused
  std::uint64_t value;   // its value (two's complement, float or double bits)
  const char* refusal;   // a part of the refusal's message
};

constexpr int kNo = 0;

const LiteralCase kCases[] = {
    // BOOL
    {1, "TRUE", 1, 1, nullptr},
    {1, "false", 1, 0, nullptr},
    {1, "BOOL#TRUE", 1, 1, nullptr},
    {1, "bool#0", 1, 0, nullptr},
    {1, "BOOL#1", 1, 1, nullptr},
    {1, "BOOL#2", kNo, 0, "'BOOL#2' is no BOOL literal: a BOOL is TRUE, FALSE, 0 or 1"},
    {1, "BOOL#16#1", kNo, 0, "is no BOOL literal"},
    {1, "BOOL#", kNo, 0, "'BOOL#' is no BOOL literal: no value"},
    // BYTE: 0..255 in every base
    {2, "BYTE#0", 1, 0, nullptr},
    {2, "BYTE#255", 1, 255, nullptr},
    {2, "BYTE#256", kNo, 0, "'BYTE#256' is no BYTE literal: the value does not fit"},
    {2, "BYTE#-1", kNo, 0, "does not fit"},
    {2, "BYTE#16#FF", 1, 255, nullptr},
    {2, "BYTE#16#1FF", kNo, 0, "does not fit"},
    {2, "BYTE#2#1111_1111", 1, 255, nullptr},
    {2, "BYTE#2#1_0000_0000", kNo, 0, "does not fit"},
    {2, "BYTE#8#377", 1, 255, nullptr},
    {2, "BYTE#8#400", kNo, 0, "does not fit"},
    {2, "BYTE#", kNo, 0, "no value"},
    {2, "BYTE#1.0", kNo, 0, "a real is no value of an integer or bit-string type"},
    {2, "BYTE#3#12", kNo, 0, "the base of a based literal is 2, 8 or 16"},
    {2, "BYTE#2#102", kNo, 0, "expected digits of base 2"},
    // WORD: leading zeros of a based value are no digits too many
    {4, "WORD#65535", 2, 0xFFFF, nullptr},
    {4, "WORD#65536", kNo, 0, "does not fit"},
    {4, "WORD#16#0000FFFF", 2, 0xFFFF, nullptr},
    {4, "WORD#16#1_0000", kNo, 0, "does not fit"},
    {4, "WORD#16#f_f", 2, 0xFF, nullptr},
    {4, "WORD#16#_FF", kNo, 0, "parted by single '_'"},
    {4, "WORD#16#FF_", kNo, 0, "parted by single '_'"},
    {4, "WORD#16#F__F", kNo, 0, "parted by single '_'"},
    {4, "WORD#16#", kNo, 0, "expected digits of base 16"},
    // DWORD
    {8, "DWORD#4294967295", 4, 0xFFFFFFFF, nullptr},
    {8, "DWORD#4294967296", kNo, 0, "does not fit"},
    {8, "DWORD#16#FFFF_FFFF", 4, 0xFFFFFFFF, nullptr},
    {8, "DWORD#16#1_0000_0000", kNo, 0, "does not fit"},
    {8, "DWORD#1.5", kNo, 0, "a real is no value"},
    // INT: -32768..32767; a based value must lie in the signed range
    {16, "INT#-32768", 2, 0x8000, nullptr},
    {16, "INT#-32769", kNo, 0, "does not fit"},
    {16, "INT#32767", 2, 0x7FFF, nullptr},
    {16, "INT#32768", kNo, 0, "does not fit"},
    {16, "INT#1_000", 2, 1000, nullptr},
    {16, "INT#+5", 2, 5, nullptr},
    {16, "INT#010", 2, 10, nullptr},
    {16, "INT#-08", 2, 0xFFF8, nullptr},
    {16, "INT#16#7FFF", 2, 0x7FFF, nullptr},
    {16, "INT#16#8000", kNo, 0, "does not fit"},
    {16, "INT#8#77777", 2, 0x7FFF, nullptr},
    {16, "INT#2#0111_1111_1111_1111", 2, 0x7FFF, nullptr},
    {16, "INT#", kNo, 0, "no value"},
    {16, "INT#-", kNo, 0, "no literal"},
    {16, "INT#1e3", kNo, 0, "no literal"},
    {16, "INT#1_", kNo, 0, "no literal"},
    {16, "INT#_1", kNo, 0, "no literal"},
    {16, "INT#-16#5", kNo, 0, "a based literal takes no sign"},
    {16, "INT#-16#8000", kNo, 0, "a based literal takes no sign"},
    // UINT
    {32, "UINT#0", 2, 0, nullptr},
    {32, "UINT#65535", 2, 0xFFFF, nullptr},
    {32, "UINT#65536", kNo, 0, "does not fit"},
    {32, "UINT#-1", kNo, 0, "does not fit"},
    {32, "UINT#16#FFFF", 2, 0xFFFF, nullptr},
    // DINT
    {64, "DINT#-2147483648", 4, 0x80000000, nullptr},
    {64, "DINT#-2147483649", kNo, 0, "does not fit"},
    {64, "DINT#2147483647", 4, 0x7FFFFFFF, nullptr},
    {64, "DINT#2147483648", kNo, 0, "does not fit"},
    {64, "DINT#16#7FFF_FFFF", 4, 0x7FFFFFFF, nullptr},
    {64, "DINT#16#8000_0000", kNo, 0, "does not fit"},
    {64, "DINT#1.5", kNo, 0, "'DINT#1.5' is no DINT literal: a real is no value"},
    {64, "DINT#1e3", kNo, 0, "no literal"},
    // REAL: digits before and after the point, the float nearest the text;
    // beyond the float's range, or what would come out 0, is refused
    {128, "REAL#1.5", 4, 0x3FC00000, nullptr},
    {128, "REAL#-1.5", 4, 0xBFC00000, nullptr},
    {128, "REAL#1.0e3", 4, 0x447A0000, nullptr},
    {128, "real#1.0E+3", 4, 0x447A0000, nullptr},
    {128, "REAL#1_000.5", 4, 0x447A2000, nullptr},
    {128, "REAL#0.0", 4, 0, nullptr},
    // The largest float reads; a REAL operand holds magnitudes up to
    // 3.4028230607371e+38 (as a box constant does), an LREAL it.
    {256, "REAL#3.4028235e38", 8, 0x47EFFFFFE0000000, nullptr},
    {128, "REAL#3.4028235e38", kNo, 0, "does not fit the REAL operator"},
    {128, "REAL#3.4028230e38", 4, 0x7F7FFFFD, nullptr},
    {128, "REAL#3.5e38", kNo, 0, "does not fit"},
    {128, "REAL#1.0e39", kNo, 0, "does not fit"},
    {128, "REAL#-1.0e39", kNo, 0, "does not fit"},
    {128, "REAL#1.1754944e-38", 4, 0x00800000, nullptr},
    {128, "REAL#1.0e-50", kNo, 0, "does not fit"},
    // Subnormal floats are floats: the smallest, and one near 1.0e-40.
    {128, "REAL#1.401298e-45", 4, 0x00000001, nullptr},
    {128, "REAL#1.0e-45", 4, 0x00000001, nullptr},
    {128, "REAL#-1.0e-40", 4, 0x800116C2, nullptr},
    {128, "REAL#1.0e-40", 4, 0x000116C2, nullptr},
    {256, "REAL#1.0e-40", 8, 0x37A16C2000000000, nullptr},
    {128, "REAL#7.0e-46", kNo, 0, "does not fit"},
    // An LREAL under a REAL operator: only a value a float holds exactly.
    {128, "LREAL#0.5", 4, 0x3F000000, nullptr},
    {128, "LREAL#16777216.0", 4, 0x4B800000, nullptr},
    {128, "LREAL#1.00000001", kNo, 0, "does not fit the REAL operator: a REAL holds it only rounded"},
    {128, "LREAL#16777217.0", kNo, 0, "a REAL holds it only rounded"},
    {128, "LREAL#0.1", kNo, 0, "a REAL holds it only rounded"},
    {128, "LREAL#1.0e-40", kNo, 0, "a REAL holds it only rounded"},
    {128, "LREAL#1.0e-50", kNo, 0, "does not fit the REAL operator"},
    {128, "REAL#1e39", kNo, 0, "digits before and after its point"},
    {128, "REAL#16#7FC00000", kNo, 0, "a based literal is no real"},
    {128, "REAL#5", kNo, 0, "digits before and after its point"},
    {128, "REAL#", kNo, 0, "no value"},
    {128, "REAL#.", kNo, 0, "no literal"},
    {128, "REAL#.5", kNo, 0, "no literal"},
    {128, "REAL#5.", kNo, 0, "a real needs digits after its point"},
    {128, "REAL#1e", kNo, 0, "digits before and after its point"},
    {128, "REAL#1.0e", kNo, 0, "an exponent needs digits"},
    {128, "REAL#1.0e+", kNo, 0, "an exponent needs digits"},
    // LREAL
    {256, "LREAL#1.5", 8, 0x3FF8000000000000, nullptr},
    {256, "LREAL#1.7976931348623157e308", 8, 0x7FEFFFFFFFFFFFFF, nullptr},
    {256, "LREAL#1.8e308", kNo, 0, "does not fit"},
    {256, "LREAL#2.2250738585072014e-308", 8, 0x0010000000000000, nullptr},
    {256, "LREAL#1.0e-320", kNo, 0, "does not fit"},
    {256, "LREAL#16#FF", kNo, 0, "a based literal is no real"},
    {256, "LREAL#-.", kNo, 0, "no literal"},
    {256, "LREAL#1e", kNo, 0, "digits before and after its point"},
    // Without a type: the first of INT, DINT and DWORD that holds it;
    // decimal with leading zeros; a real the operator's REAL or else an
    // LREAL
    {16, "5", 2, 5, nullptr},
    {16, "08", 2, 8, nullptr},
    {16, "-08", 2, 0xFFF8, nullptr},
    {16, "010", 2, 10, nullptr},
    {64, "040000", 4, 40000, nullptr},
    {64, "32768", 4, 32768, nullptr},
    {64, "-2147483648", 4, 0x80000000, nullptr},
    {64, "2147483648", kNo, 0, "'2147483648' does not fit the DINT operator"},
    {8, "2147483648", 4, 0x80000000, nullptr},
    {8, "4294967295", 4, 0xFFFFFFFF, nullptr},
    {8, "4_294_967_295", 4, 0xFFFFFFFF, nullptr},
    {4, "65535", 2, 0xFFFF, nullptr},
    {32, "65535", 2, 0xFFFF, nullptr},
    {2, "255", 1, 0xFF, nullptr},
    {8, "4294967296", kNo, 0, "'4294967296' fits no integer type (INT, DINT, DWORD)"},
    {64, "-2147483649", kNo, 0, "'-2147483649' fits no integer type"},
    {8, "-1", kNo, 0, "'-1' does not fit the DWORD operator"},
    {16, "16#FF", 2, 0xFF, nullptr},
    {64, "16#FFFF", 4, 0xFFFF, nullptr},
    {8, "16#FFFF_FFFF", 4, 0xFFFFFFFF, nullptr},
    {128, "1.5", 4, 0x3FC00000, nullptr},
    {256, "1.5", 8, 0x3FF8000000000000, nullptr},
    {16, "5x", kNo, 0, "'5x' is no literal"},
    {16, "FOO#5", kNo, 0, "'FOO#5' is no literal: 'FOO' is no type"},
    // Durations: milliseconds in a DINT
    {64, "T#1h2m3s4ms", 4, 3723004, nullptr},
    {64, "T#-5s", 4, static_cast<std::uint32_t>(-5000), nullptr},
    {64, "T#2.5s", 4, 2500, nullptr},
    {64, "TIME#1d", 4, 86400000, nullptr},
    {64, "t#25h15m", 4, 90900000, nullptr},
    {64, "T#14.7s", 4, 14700, nullptr},
    {64, "T#1.5m", 4, 90000, nullptr},
    {64, "T#1h_30m", 4, 5400000, nullptr},
    {64, "T#24d20h31m23s647ms", 4, 2147483647, nullptr},
    {64, "T#24d20h31m23s648ms", kNo, 0, "does not fit"},
    {64, "T#-24d20h31m23s648ms", 4, 0x80000000, nullptr},
    {64, "T#0.5ms", kNo, 0, "a duration is whole milliseconds"},
    {64, "T#1s1h", kNo, 0, "in the order d h m s ms"},
    {64, "T#1.5h30m", kNo, 0, "only the last part of a duration has a fraction"},
    {64, "T#5", kNo, 0, "a duration part needs a unit"},
    {64, "T#", kNo, 0, "no value"},
};

TEST_F(ILLiteralTest, EachLiteralReadsAsTheStandardSaysOrIsRefused) {
  for (const LiteralCase& c : kCases) {
    const std::string il = "op 1 " + std::to_string(c.type) + " " + c.literal + "\n";
    SCOPED_TRACE(il);
    if (c.size != kNo) {
      ASSERT_EQ(Run(il), 0) << err_;
      EXPECT_EQ(CodeOfT(), LoadConstant(c.size, c.value, c.type == 1));
    } else {
      EXPECT_EQ(Run(il), 2) << err_;
      // The column of the literal: after "op 1 " and the type code.
      const std::string at = "st.il:1:" + std::to_string(7 + std::to_string(c.type).size()) +
                             ": error 13014: ";
      EXPECT_NE(err_.find(at), std::string::npos) << err_;
      EXPECT_NE(err_.find(c.refusal), std::string::npos) << err_;
      EXPECT_FALSE(Exists(dir_ + "/logic/LDPROG1/T/T.pdt"));
    }
  }
}

// Every accepted literal of the table prints back to a literal that reads
// to the same value (a duration prints as its milliseconds).
TEST(IecLiteral, EveryAcceptedLiteralPrintsBackToItsValue) {
  using logic_compiler::vesk::IecLiteralClass;
  using logic_compiler::vesk::ReadIecLiteral;
  for (const LiteralCase& c : kCases) {
    if (c.size == kNo) continue;
    SCOPED_TRACE(c.literal);
    std::string text = c.literal;
    const std::size_t hash = text.find('#');
    IecLiteralClass kind = IecLiteralClass::kSigned;
    int size = c.size;
    const std::string prefix = hash == std::string::npos ? "" : text.substr(0, hash);
    if (prefix == "T" || prefix == "t" || prefix == "TIME") {
      kind = IecLiteralClass::kDuration;
    } else if (c.type == 1) {
      kind = IecLiteralClass::kBool;
      size = 0;
    } else if (c.type == 128 || c.type == 256) {
      kind = IecLiteralClass::kReal;
    } else if (c.type == 2 || c.type == 4 || c.type == 8) {
      kind = IecLiteralClass::kBitString;
    } else if (c.type == 32) {
      kind = IecLiteralClass::kUnsigned;
    }
    if (!prefix.empty() && prefix != "16" && kind != IecLiteralClass::kDuration)
      text = text.substr(hash + 1);
    if (kind == IecLiteralClass::kBool && (text == "TRUE" || text == "false")) continue;
    logic_compiler::vesk::ETypedConstant value, again;
    std::string why, back;
    if (kind == IecLiteralClass::kDuration) text = text.substr(hash + 1);
    ASSERT_TRUE(ReadIecLiteral(text, kind, size, value, why)) << why;
    value.Format(back, size);
    ASSERT_TRUE(ReadIecLiteral(back,
                               kind == IecLiteralClass::kDuration ? IecLiteralClass::kSigned : kind,
                               size, again, why))
        << back << ": " << why;
    EXPECT_EQ(again.Value(), value.Value()) << back;
  }
  // A float that needs nine digits and a double that needs seventeen.
  for (const auto& [text, size] :
       {std::pair<const char*, int>{"16777217.0", 4}, {"0.1", 8}, {"1.0000001", 4},
        {"3.4028235e38", 4}, {"2.2250738585072014e-308", 8}, {"123456789.123456789", 8},
        // Seventeen digits all before the point: still one after it.
        {"77777777777777777.777", 8}}) {
    logic_compiler::vesk::ETypedConstant value, again;
    std::string why, back;
    ASSERT_TRUE(ReadIecLiteral(text, IecLiteralClass::kReal, size, value, why)) << text;
    value.Format(back, size);
    ASSERT_TRUE(ReadIecLiteral(back, IecLiteralClass::kReal, size, again, why)) << back;
    EXPECT_EQ(again.Value(), value.Value()) << text << " printed " << back;
  }
}

}  // namespace

namespace {

// Random normal floats and doubles written with all their digits read to
// their exact bits, and print back to text that reads to them again.
TEST(IecLiteral, RandomRealsReadExactlyAndPrintBack) {
  using logic_compiler::vesk::IecLiteralClass;
  using logic_compiler::vesk::ReadIecLiteral;
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  const auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  for (int i = 0; i < 20000; ++i) {
    const bool single = (i & 1) != 0;
    const std::uint64_t r = next();
    char text[64];
    std::uint64_t bits;
    if (single) {
      float f;
      const auto b32 = static_cast<std::uint32_t>(r);
      std::memcpy(&f, &b32, 4);
      if (!std::isnormal(f)) continue;
      std::snprintf(text, sizeof text, "%.8e", static_cast<double>(f));
      bits = b32;
    } else {
      double d;
      std::memcpy(&d, &r, 8);
      if (!std::isnormal(d)) continue;
      std::snprintf(text, sizeof text, "%.16e", d);
      bits = r;
    }
    SCOPED_TRACE(text);
    logic_compiler::vesk::ETypedConstant value, again;
    std::string why, back;
    const int size = single ? 4 : 8;
    ASSERT_TRUE(ReadIecLiteral(text, IecLiteralClass::kReal, size, value, why)) << why;
    ASSERT_EQ(value.Value(), bits);
    value.Format(back, size);
    ASSERT_TRUE(ReadIecLiteral(back, IecLiteralClass::kReal, size, again, why)) << back;
    ASSERT_EQ(again.Value(), bits) << back;
  }
}

}  // namespace
