// A generated sweep of literals through every road of the newer family that
// reads one (an IL operand, a ladder box constant, a data-initialisation
// item, a CASE value, a call's argument, the installed ReadIecLiteral / ParseLiteral and
// WriteItemValue) and the older family's REAL#: each text gives the same
// value on every road or is refused on every road. Every written real is
// checked against a reference of the test's own: the C library's correctly
// rounded strtof / strtod, and for the texts built at, just above and just
// below the midpoint of two neighbouring floats (or doubles), the neighbour
// the exact decimal says.
#include <gtest/gtest.h>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "evesk_cli_fixture.h"
#include "text/blocktext.h"
#include "sorn/sorn_types.h"
#include "tolv/tolvsymbols.h"
#include "vesktypes/evesk_datatypes.h"
#include "vesktypes/evesk_slotvalue.h"
#include "vesktypes/evesk_typedconstant.h"

namespace {

namespace vesk = logic_compiler::vesk;
using vesk_cli_test::Bytes;

// ---- the reference ------------------------------------------------------------------

// A real text with its expected reading at 4 and 8 bytes: the bits, or
// nothing where the size holds no value for it (beyond the largest finite,
// or a number other than 0 whose nearest value is 0).
struct RealCase {
  std::string text;
  std::optional<std::uint32_t> single;  // by construction, when known
  std::optional<std::uint64_t> twice;
};

bool NonZeroMantissa(const std::string& text) {
  for (char c : text) {
    if (c == 'e' || c == 'E') break;
    if (c >= '1' && c <= '9') return true;
  }
  return false;
}

// The C library's nearest float of text; nothing when it is none.
std::optional<std::uint32_t> ReferenceFloat(const std::string& text) {
  const float f = std::strtof(text.c_str(), nullptr);
  if (std::isinf(f) || (f == 0.0f && NonZeroMantissa(text))) return std::nullopt;
  std::uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}
std::optional<std::uint64_t> ReferenceDouble(const std::string& text) {
  const double d = std::strtod(text.c_str(), nullptr);
  if (std::isinf(d) || (d == 0.0 && NonZeroMantissa(text))) return std::nullopt;
  std::uint64_t b;
  std::memcpy(&b, &d, 8);
  return b;
}

float FloatOf(std::uint32_t b) {
  float f;
  std::memcpy(&f, &b, 4);
  return f;
}
double DoubleOf(std::uint64_t b) {
  double d;
  std::memcpy(&d, &b, 8);
  return d;
}

// The exact decimal of x (a long double holds the midpoint of two floats
// or doubles exactly; glibc prints every digit asked for exactly), without
// trailing zeros of the mantissa.
std::string ExactDecimal(long double x) {
  char text[1200];
  std::snprintf(text, sizeof text, "%.1000Le", x);
  std::string s = text;
  const std::size_t e = s.find('e');
  std::string mantissa = s.substr(0, e), exponent = s.substr(e);
  while (mantissa.back() == '0') mantissa.pop_back();
  if (mantissa.back() == '.') mantissa += '0';
  return mantissa + exponent;
}
// Just above (append digits) and just below (lower the last digit, append
// nines) the exact decimal text.
std::string Above(const std::string& exact) {
  const std::size_t e = exact.find('e');
  return exact.substr(0, e) + "0001" + exact.substr(e);
}
std::string Below(const std::string& exact) {
  const std::size_t e = exact.find('e');
  std::string m = exact.substr(0, e);
  std::size_t last = m.size() - 1;
  while (m[last] == '0' || m[last] == '.') --last;  // a nonzero digit: the midpoint is not 0
  m.resize(last + 1);
  --m[last];
  return m + "9999" + exact.substr(e);
}

// The three texts about the midpoint of the float f (positive, finite) and
// the one above it, with the neighbour each reads to (the midpoint itself:
// the even one).
void FloatMidpoint(std::uint32_t bits, std::vector<RealCase>& out) {
  const long double low = FloatOf(bits), high = FloatOf(bits + 1);
  const std::string exact = ExactDecimal((low + high) / 2);
  const std::uint32_t even = (bits & 1) ? bits + 1 : bits;
  out.push_back({exact, even, std::nullopt});
  out.push_back({Above(exact), bits + 1, std::nullopt});
  out.push_back({Below(exact), bits, std::nullopt});
}
void DoubleMidpoint(std::uint64_t bits, std::vector<RealCase>& out) {
  const long double low = DoubleOf(bits), high = DoubleOf(bits + 1);
  const std::string exact = ExactDecimal((low + high) / 2);
  const std::uint64_t even = (bits & 1) ? bits + 1 : bits;
  out.push_back({exact, std::nullopt, even});
  out.push_back({Above(exact), std::nullopt, bits + 1});
  out.push_back({Below(exact), std::nullopt, bits});
}

// Texts in the IEC form (digits before and after the point).
std::vector<RealCase> RealCases() {
  std::vector<RealCase> cases;
  for (const char* t :
       {"1.0", "-1.5", "0.0", "-0.0", "0.1", "1.0e3", "1.0E+3", "1.00000005960464477550",
        "1.0000000596046448", "1.00000017881393432617187499", "7.038531e-26", "1.0e-400",
        "-1.0e-400", "1.0e-324", "2.4e-324", "2.5e-324", "4.9406564584124654e-324",
        "1.0e-310", "2.2250738585072014e-308", "2.2250738585072011e-308", "1.0e-46", "7.0e-46",
        "7.1e-46", "1.401298e-45", "1.0e-45", "-1.0e-40", "1.1754944e-38", "3.4028230e38",
        "3.4028235e38", "3.4028236e38", "3.5e38", "1.0e39", "1.7976931348623157e308",
        "1.7976931348623159e308", "1.8e308", "16777217.0", "0.000000000000000000000000001",
        "123456789012345678901234567890.0"})
    cases.push_back({t, std::nullopt, std::nullopt});
  // Both sides of half the smallest subnormal float and double.
  FloatMidpoint(0, cases);
  DoubleMidpoint(0, cases);
  // Chosen midpoints: about 1, the top of the subnormals, the largest.
  for (std::uint32_t b : {0x3F800000u, 0x3F800001u, 0x007FFFFFu, 0x00000001u, 0x7F7FFFFCu})
    FloatMidpoint(b, cases);
  for (std::uint64_t b : {0x3FF0000000000000ull, 0x000FFFFFFFFFFFFFull, 0x7FEFFFFFFFFFFFFEull})
    DoubleMidpoint(b, cases);
  // Random ones from a fixed seed: normal and subnormal floats, normal doubles.
  std::uint64_t state = 0x2545F4914F6CDD1Dull;
  const auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  for (int i = 0; i < 24; ++i) {
    auto b = static_cast<std::uint32_t>(next()) & 0x7FFFFFFFu;
    if (i % 4 == 0) b &= 0x007FFFFFu;  // a subnormal
    if (b >= 0x7F7FFFFFu) continue;
    FloatMidpoint(b, cases);
  }
  for (int i = 0; i < 16; ++i) {
    const std::uint64_t b = next() & 0x7FFFFFFFFFFFFFFFull;
    if (b >= 0x7FEFFFFFFFFFFFFFull || b < 0x0010000000000000ull) continue;
    DoubleMidpoint(b, cases);
  }
  return cases;
}

// A REAL slot holds 0 or a magnitude from 1.401298e-45 to 3.4028230607371e+38;
// an LREAL slot 0 or one from 2.2250738585072014e-308 to 1.7976931348623157e+308.
bool RealSlotHolds(std::uint32_t b) { return std::fabs(FloatOf(b)) <= 3.4028230607371e+38; }
bool LRealSlotHolds(std::uint64_t b) {
  const double m = std::fabs(DoubleOf(b));
  return m == 0 || m >= DBL_MIN;
}

Bytes LittleEndian(std::uint64_t v, int bytes) {
  Bytes b;
  for (int i = 0; i < bytes; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
  return b;
}

// The longest value text the matrix text's cells take here (a cell holds
// at most 256 characters).
constexpr std::size_t kCellText = 200;

class LiteralSweep : public vesk_cli_test::VeskCliBlock {
 protected:
  // The IL operand road: op 1 TYPE LITERAL for each literal, at once when
  // all are expected to be written (LD of a constant: 0x41, the size tag
  // 0x05 or 0x10, the bytes).
  void IL(unsigned type, const std::vector<std::string>& literals, const Bytes& expected) {
    std::string il;
    for (const std::string& l : literals) il += "op 1 " + std::to_string(type) + " " + l + "\n";
    ASSERT_EQ(VeskCliBlock::IL("subtype 1\n", il), 0) << err_;
    EXPECT_EQ(Body(), expected);
  }
  void ILRefused(unsigned type, const std::string& literal) {
    SCOPED_TRACE(literal);
    EXPECT_NE(VeskCliBlock::IL("subtype 1\n", "op 1 " + std::to_string(type) + " " + literal + "\n"),
              0);
    EXPECT_NE(err_.find("error 13014: "), std::string::npos) << err_;
    EXPECT_FALSE(Written());
  }
  // A data-initialisation table of the texts: the box writes its items.
  std::string Table(const char* box, const std::vector<std::string>& items) {
    std::string t = std::string("* C:%I1 BD:") + box + ":#" + std::to_string(items.size()) + ":=";
    for (std::size_t i = 0; i < items.size(); ++i) t += (i ? "," : "") + items[i];
    return t + "/L\n| . S/R O:%R7\n";
  }
};

// The value text of an IEC literal of a REAL: the test's own texts with a
// point; the matrix text and the older family read the same.
TEST_F(LiteralSweep, EveryRealTextReadsToItsNearestValueOnEveryRoadOrIsRefusedOnEvery) {
  const std::vector<RealCase> cases = RealCases();
  std::vector<std::string> realIL, realPlain, lrealIL, lrealPlain, realItems, lrealItems;
  Bytes realCode, lrealCode;
  tolv::SymbolType* realType = tolv::SymbolType::Real(false);
  tolv::SymbolType* lrealType = tolv::SymbolType::Real(true);
  for (const RealCase& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<std::uint32_t> f = ReferenceFloat(c.text);
    const std::optional<std::uint64_t> d = ReferenceDouble(c.text);
    // The reference against the construction (a text other than 0 whose
    // nearest value is 0 reads to none).
    if (c.single) { ASSERT_EQ(f.value_or(0), *c.single); }
    if (c.twice) { ASSERT_EQ(d.value_or(0), *c.twice); }

    // The installed reader at 4 and 8 bytes: the nearest value of the size.
    vesk::ETypedConstant k4, k8;
    std::string why;
    const bool read4 = vesk::ReadIecLiteral(c.text, vesk::IecLiteralClass::kReal, 4, k4, why);
    EXPECT_EQ(read4, f.has_value()) << why;
    if (read4 && f) { EXPECT_EQ(static_cast<std::uint32_t>(k4.Value()), *f); }
    const bool read8 = vesk::ReadIecLiteral(c.text, vesk::IecLiteralClass::kReal, 8, k8, why);
    const bool lrealHolds = d && LRealSlotHolds(*d);
    EXPECT_EQ(read8, lrealHolds) << why;
    if (read8 && d) { EXPECT_EQ(k8.Value(), *d); }
    vesk::ETypedConstant p4;
    EXPECT_EQ(p4.ParseLiteral(c.text.c_str(), 4, vesk::kParseTyped, vesk::kLiteralReal32),
              f.has_value());
    if (f) { EXPECT_EQ(static_cast<std::uint32_t>(p4.Value()), *f); }

    // WriteItemValue into a REAL and an LREAL: the nearest value of the
    // type (every finite one: no box constant's range binds a variable's
    // value) or nothing.
    for (const bool wide : {false, true}) {
      tolv::SymbolVariable* v = tolv::SymbolVariable::Create(wide ? lrealType : realType);
      VARIANT text;
      VariantInit(&text);
      text.vt = VT_BSTR;
      text.bstrVal = com::BstrFromUtf8(c.text.c_str());
      const bool holds = wide ? d.has_value() : f.has_value();
      EXPECT_EQ(vesk::WriteItemValue(static_cast<ITolvSymbolVariable*>(v), wide ? 2 : 27, 0, 0, &text, -1),
                holds ? S_OK : E_INVALIDARG)
          << (wide ? "LREAL" : "REAL");
      if (holds) {
        if (wide)
          EXPECT_EQ(v->Bits(), *d);
        else
          EXPECT_EQ(v->Bits() & 0xFFFFFFFFu, *f);
      } else {
        EXPECT_EQ(v->writes, 0);
      }
      VariantClear(&text);
      static_cast<ITolvSymbolVariable*>(v)->Release();
    }

    // The compile's roads: IL (typed and plain), a REAL box's constant
    // cell, data-initialisation items. Those the slot holds go in one
    // block each; the others are refused alone.
    if (f && RealSlotHolds(*f)) {
      realIL.push_back("REAL#" + c.text);
      realPlain.push_back(c.text);
      for (const Bytes& b : {Bytes{0x41, 0x05}, LittleEndian(*f, 4)}) {
        realCode.insert(realCode.end(), b.begin(), b.end());
      }
      if (c.text.size() <= kCellText) {
        realItems.push_back(c.text);
      }
    } else {
      ILRefused(128, "REAL#" + c.text);
      ILRefused(128, c.text);
      if (c.text.size() <= kCellText) {
        EXPECT_NE(Ladder("", Table("DINITNR", {c.text})), 0);
        EXPECT_NE(err_.find("error 13014: Constant wrong type: " + c.text + " (item 1"),
                  std::string::npos)
            << err_;
        EXPECT_FALSE(Written());
      }
    }
    if (lrealHolds) {
      lrealIL.push_back("LREAL#" + c.text);
      lrealPlain.push_back(c.text);
      for (const Bytes& b : {Bytes{0x41, 0x10}, LittleEndian(*d, 8)})
        lrealCode.insert(lrealCode.end(), b.begin(), b.end());
      if (c.text.size() <= kCellText) lrealItems.push_back(c.text);
    } else {
      ILRefused(256, "LREAL#" + c.text);
      ILRefused(256, c.text);
      if (c.text.size() <= kCellText) {
        EXPECT_NE(Ladder("", Table("DINITNL", {c.text})), 0);
        EXPECT_NE(err_.find("error 13014: "), std::string::npos) << err_;
        EXPECT_FALSE(Written());
      }
    }
  }
  realType->Release();
  lrealType->Release();
  ASSERT_GT(realIL.size(), 100u);
  IL(128, realIL, realCode);
  IL(128, realPlain, realCode);
  IL(256, lrealIL, lrealCode);
  IL(256, lrealPlain, lrealCode);
  // A table of one item a rung: each table's block (0x0A, its 16-bit
  // length, its item) stands in the code, in order.
  const auto tables = [&](const char* box, const std::vector<std::string>& items, int bytes) {
    std::string rungs;
    for (const std::string& item : items) rungs += Table(box, {item});
    ASSERT_EQ(Ladder("", rungs), 0) << err_;
    const Bytes body = Body();
    auto at = body.begin();
    for (const std::string& item : items) {
      Bytes want{0x0A, static_cast<unsigned char>(bytes), 0};
      const Bytes value = bytes == 4 ? LittleEndian(*ReferenceFloat(item), 4)
                                     : LittleEndian(*ReferenceDouble(item), 8);
      want.insert(want.end(), value.begin(), value.end());
      at = std::search(at, body.end(), want.begin(), want.end());
      ASSERT_NE(at, body.end()) << item;
      at += static_cast<long>(want.size());
    }
  };
  tables("DINITNR", realItems, 4);
  tables("DINITNL", lrealItems, 8);
  // No box of the newer family's set takes a REAL constant (ADDR has no
  // code): a REAL cell at FOR's INT start is read by the drawing's reader
  // (the same real reader as the tables' items) and then refused as a
  // REAL where an INT goes (13014), or refused by the reader when no float
  // is its value (13355).
  for (const RealCase& c : cases) {
    if (c.text.size() > kCellText) continue;
    SCOPED_TRACE(c.text);
    EXPECT_NE(Ladder("", "* C:%I1 B:FOR\n| I:#" + c.text + ",4R S\n| I:#10 S\n| I:#1 S\n"
                         "* C:%I2 Q:%Q1\n* ENDFOR\n"),
              0);
    EXPECT_NE(err_.find(ReferenceFloat(c.text) ? "error 13014: " : "error 13355: "), std::string::npos)
        << err_;
  }
}

// The older family's REAL# reads every text of the sweep to the same float
// as the newer family's REAL literal (its REAL holds the whole float range).
TEST(LiteralSweepFamilies, BothFamiliesReadTheSameFloatForTheSameText) {
  for (const RealCase& c : RealCases()) {
    SCOPED_TRACE(c.text);
    const std::optional<std::uint32_t> f = ReferenceFloat(c.text);
    _OperandProxy op{};
    std::string error;
    const bool older = blocktext::ParseOperand("REAL#" + c.text, op, error);
    EXPECT_EQ(older, f.has_value()) << error;
    vesk::ETypedConstant newer;
    std::string why;
    ASSERT_EQ(vesk::ReadIecLiteral(c.text, vesk::IecLiteralClass::kReal, 4, newer, why), older);
    if (older) {
      EXPECT_EQ(static_cast<std::uint32_t>(op.value), *f);
      EXPECT_EQ(static_cast<std::uint32_t>(newer.Value()), *f);
    }
  }
}

// ---- integers -------------------------------------------------------------------------

struct IntegerType {
  const char* name;
  unsigned ilType;
  int declared;  // the host's type code of WriteItemValue
  int bytes;
  long long low, high;
};
constexpr IntegerType kIntegerTypes[] = {
    {"BYTE", 2, 13, 1, 0, 255},           {"WORD", 4, 14, 2, 0, 65535},
    {"DWORD", 8, 18, 4, 0, 4294967295ll}, {"INT", 16, 25, 2, -32768, 32767},
    {"UINT", 32, 26, 2, 0, 65535},        {"DINT", 64, 1, 4, -2147483648ll, 2147483647ll},
};

// Every form of v as the value of a literal: decimal, with a '+', with
// leading zeros, parted by '_', and based (2#, 8#, 16#) when not negative.
std::vector<std::string> Forms(long long v) {
  std::vector<std::string> forms;
  const std::string n = std::to_string(v);
  forms.push_back(n);
  if (v >= 0) forms.push_back("+" + n);
  forms.push_back(v < 0 ? "-00" + n.substr(1) : "00" + n);
  if (n.size() > (v < 0 ? 2u : 1u)) forms.push_back(n.substr(0, n.size() - 1) + "_" + n.substr(n.size() - 1));
  if (v >= 0) {
    char text[80];
    std::snprintf(text, sizeof text, "16#%llX", v);
    forms.push_back(text);
    std::snprintf(text, sizeof text, "16#%llx", v);
    forms.push_back(text);
    std::snprintf(text, sizeof text, "8#%llo", v);
    forms.push_back(text);
    std::string binary;
    for (long long b = v; b; b >>= 1) binary.insert(binary.begin(), static_cast<char>('0' + (b & 1)));
    forms.push_back("2#" + (binary.empty() ? std::string("0") : binary));
  } else {
    forms.push_back("-16#" + n.substr(1));  // a based literal takes no sign
  }
  return forms;
}

TEST_F(LiteralSweep, EveryIntegerFormAtAndPastBothEdgesIsWrittenOrRefusedAlikeOnEveryRoad) {
  for (const IntegerType& t : kIntegerTypes) {
    tolv::SymbolType* type =
        t.declared == 1 ? tolv::SymbolType::Elementary(1)
                        : tolv::SymbolType::Integer(t.declared == 13   ? kTolvIntegerUnsigned8
                                                    : t.declared == 14 ? kTolvIntegerBits16
                                                    : t.declared == 18 ? kTolvIntegerUnsigned32
                                                    : t.declared == 25 ? kTolvIntegerSigned16
                                                                       : kTolvIntegerUnsigned16);
    std::vector<std::string> written;
    Bytes code;
    for (const long long v : {t.low - 1, t.low, t.high, t.high + 1}) {
      for (const std::string& form : Forms(v)) {
        const std::string literal = std::string(t.name) + "#" + form;
        SCOPED_TRACE(literal);
        const bool based = form.find('#') != std::string::npos;
        // Within the type's range (a signed type's based value within its
        // signed range); a based literal takes no sign.
        const bool expected = v >= t.low && v <= t.high && !(based && form[0] == '-');
        // The installed readers.
        std::uint64_t bits = 0;
        int width = 0;
        std::string why;
        const int slot = t.ilType == 2    ? DT_BYTE
                         : t.ilType == 4  ? DT_WORD
                         : t.ilType == 8  ? DT_DWORD
                         : t.ilType == 16 ? DT_INT
                         : t.ilType == 32 ? DT_UINT
                                          : DT_DINT;
        EXPECT_EQ(vesk::ReadSlotLiteral(form, slot, bits, width, why), expected) << why;
        if (expected) {
          EXPECT_EQ(width, t.bytes);
          EXPECT_EQ(bits, static_cast<std::uint64_t>(v) & ((1ull << (8 * t.bytes)) - 1));
        }
        tolv::SymbolVariable* item = tolv::SymbolVariable::Create(type);
        VARIANT text;
        VariantInit(&text);
        text.vt = VT_BSTR;
        text.bstrVal = com::BstrFromUtf8(form.c_str());
        EXPECT_EQ(vesk::WriteItemValue(static_cast<ITolvSymbolVariable*>(item), t.declared, 0, 0,
                                       &text, -1),
                  expected ? S_OK : E_INVALIDARG);
        if (expected)
          EXPECT_EQ(item->Bits() & ((1ull << (8 * t.bytes)) - 1),
                    static_cast<std::uint64_t>(v) & ((1ull << (8 * t.bytes)) - 1));
        else
          EXPECT_EQ(item->writes, 0);
        VariantClear(&text);
        static_cast<ITolvSymbolVariable*>(item)->Release();
        // The IL operand under the type's operator; a CASE value under an
        // INT, UINT or DINT selector takes the same.
        if (expected) {
          written.push_back(literal);
          const Bytes b = LittleEndian(static_cast<std::uint64_t>(v), t.bytes);
          code.push_back(0x41);
          code.push_back(t.bytes == 1 ? 0x03 : t.bytes == 2 ? 0x04 : 0x05);
          code.insert(code.end(), b.begin(), b.end());
        } else {
          ILRefused(t.ilType, literal);
        }
        // An argument at the INT input of a called instruction (MAX_INT).
        if (t.ilType == 16) {
          EXPECT_EQ(VeskCliBlock::IL("subtype 1\nvar Speed INT %R5\n",
                                     "call 750 Speed " + literal + " => Speed\n") == 0,
                    expected)
              << err_;
          if (expected) {
            const Bytes body = Body();
            ASSERT_EQ(VeskCliBlock::IL("subtype 1\nvar Speed INT %R5\n",
                                       "call 750 Speed " + std::to_string(v) + " => Speed\n"),
                      0);
            EXPECT_EQ(body, Body());
          }
        }
        if (t.ilType == 16 || t.ilType == 32 || t.ilType == 64) {
          const int rc = VeskCliBlock::IL("subtype 1\n", "case " + std::to_string(t.ilType) +
                                                             " D " + literal + ":A\nA:\nD:\n");
          EXPECT_EQ(rc == 0, expected) << err_;
          if (expected) {
            const Bytes body = Body();
            ASSERT_EQ(VeskCliBlock::IL("subtype 1\n", "case " + std::to_string(t.ilType) + " D " +
                                                          std::to_string(v) + ":A\nA:\nD:\n"),
                      0);
            EXPECT_EQ(body, Body());
          }
        }
      }
    }
    static_cast<ITolvTypeDefinition*>(type)->Release();
    IL(t.ilType, written, code);
  }
}

// BOOL: TRUE, FALSE, 0 and 1 only, a BOOL under no other operator.
TEST_F(LiteralSweep, ABoolLiteralIsABoolOnEveryRoad) {
  std::uint64_t bits = 0;
  int width = 0;
  std::string why;
  for (const auto& [text, value] : {std::pair<const char*, int>{"TRUE", 1}, {"false", 0}, {"0", 0}, {"1", 1},
                                    {"2", -1}, {"-1", -1}, {"16#1", -1}, {"1.0", -1}}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(vesk::ReadSlotLiteral(text, DT_BOOL, bits, width, why), value >= 0);
    if (value >= 0) { EXPECT_EQ(bits, static_cast<std::uint64_t>(value)); }
  }
  for (const unsigned type : {2u, 4u, 8u, 16u, 32u, 64u, 128u, 256u})
    for (const char* literal : {"TRUE", "FALSE", "BOOL#1"}) ILRefused(type, literal);
  IL(1, {"TRUE", "BOOL#0"}, {0x41, 0x02, 0x01, 0x41, 0x02, 0x00});
}

}  // namespace
