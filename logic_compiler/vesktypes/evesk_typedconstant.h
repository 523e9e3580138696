// evesk_typedconstant.h - one constant of the controller's elementary types
// with the literal kind it was written in: IEC 61131-3 literal text in both
// directions, automation values (VARIANT), and a stored value of 1, 2, 4 or
// 8 bytes (or one bit) that has passed the range test of its size.
// Layer: library (logic_compiler), vesktypes/. Uses only the platform stand-ins.
//
// Literal text read (ParseLiteral, ParseLiteralAs):
//   literal  -> base '#' digits | decimal | real | quoted
//   base     -> '2' | '8' | '16'            (prefix compared ignoring case)
//   decimal  -> ['+' | '-'] digit { digit }
//   real     -> decimal '.' { digit } [ ('e' | 'E') ['+' | '-'] digit { digit } ]
//   quoted   -> '"' { char } '"' | '0#' { char }
// The size (bytes; 0 a single bit) and the caller's flags and kind decide
// how a text without a base prefix is read and which range it must fit.
#pragma once

#include <cstdint>
#include <string>

#include "base/ebin_export.h"
#include "com/com.h"
#include "com/oleauto.h"

class ITolvEnumType;

namespace logic_compiler::vesk {

// How a value was written (the literal kind).
enum TypedLiteralKind : int {
  kLiteralBase2 = 0,           // "2#" digits; 32-bit value (64 bits for size 8)
  kLiteralDecimal = 1,         // decimal integer, signedness from the range test
  kLiteralBase16 = 2,          // "16#" digits
  kLiteralBase8 = 3,           // "8#" digits
  kLiteralReal32 = 4,          // real with a decimal point, held as a float
  kLiteralRealExponent = 5,    // real with an exponent: float (4 bytes), double (8)
  kLiteralUnsignedDecimal = 6, // a request only: the parse yields kind 1
  kLiteralSignedDecimal = 7,   // signed decimal integer
  kLiteralQuoted = 8,          // quoted characters, packed most significant first
  kLiteralReal64 = 9,          // real with a decimal point, held as a double
  kLiteralString = 10,         // the value whose text the data type gives
};

// Flags of the parse operations.
inline constexpr int kParseNoUnsigned = 2;    // an unsigned reading is not allowed
inline constexpr int kParseTyped = 4;         // read as the caller's kind
inline constexpr int kParseStrictExponent = 8;  // an exponent letter makes a real
                                                 // only beside a point or a sign
inline constexpr int kParseEveryFinite = 16;    // an 8-byte real takes every finite
                                                 // double, subnormal ones too (a
                                                 // variable's value, not a constant's)

class EBIN_EXPORT ETypedConstant {
 public:
  ETypedConstant() = default;
  // Copies kind, flags and value; the copy has no data type.
  ETypedConstant(const ETypedConstant& other);
  // Copies kind, flags and value; the target keeps its data type.
  ETypedConstant& operator=(const ETypedConstant& other);
  virtual ~ETypedConstant();

  // Equal kinds, signed flags, attributes and value bytes; a real kind also
  // compares its value as a number of its own width, so a NaN is unequal to
  // itself.
  bool operator==(const ETypedConstant& other) const;

  int Kind() const;
  void SetKind(int kind);
  bool IsSigned() const { return (flags_ & 1) != 0; }
  void SetSigned(bool on) { flags_ = static_cast<std::uint16_t>(on ? flags_ | 1 : flags_ & ~1u); }
  // The attribute SetAttribute stored (its low four bits; 0 until set).
  int Attribute() const { return (flags_ >> 1) & 0xF; }
  void SetAttribute(int attribute);
  // The 8 value bytes, least significant first (a u32 or float in the low
  // four).
  std::uint64_t Value() const { return value_; }
  // The data type that formats kind 10 (a reference is added; null clears).
  void SetDataType(ITolvEnumType* type);

  // Reads literal text of the given size; flags kParse*; kind is the
  // caller's kind for a typed parse. False (value unchanged) when the text
  // does not parse or does not fit the size.
  bool ParseLiteral(const char* text, int size, int flags, int kind, int spare = 0);
  // Reads text as the given kind (no leading-zero walk).
  bool ParseLiteralAs(const char* text, int size, int kind, int flags, int spare = 0);
  // Takes an automation value (kind 1, 4 or 9; a string is parsed).
  bool SetFromVariant(VARIANT value, int size);
  // The range test of the size for the current kind (small: the 32-bit
  // value of the base and quoted kinds; value: the 8-byte value, a signed
  // 64-bit integer for the decimal kinds, a double for the real kinds);
  // stores the value when it passes.
  bool CheckRangeAndStore(std::uint32_t small, std::uint64_t value, int size, int flags,
                          int spare = 0);
  // Writes the literal text of the value into out (size 0 is taken as 1); a
  // kind without a text form leaves out unchanged.
  void Format(std::string& out, int size);

  // An exact decimal number as the parse read it: its magnitude (saturated
  // at 2^64 - 1) with its sign, and whether the magnitude went beyond.
  struct Decimal {
    std::uint64_t magnitude = 0;
    bool negative = false;
    bool overflow = false;
  };

 private:
  // realText: a real's text, read to the size's nearest value (else value
  // is the real's double).
  bool Check(std::uint32_t small, std::uint64_t value, const Decimal* exact,
             const std::string* realText, int size, int flags);
  bool CheckDecimal(const Decimal& number, int size, int flags);
  void StoreBits(std::uint64_t bits) { value_ = bits; }

  std::uint32_t kindWord_ = 1;  // 5-bit signed literal kind in the low bits
  std::uint16_t flags_ = 0;     // bit 0 signed, bits 1-4 attribute
  std::uint64_t value_ = 0;
  ITolvEnumType* dataType_ = nullptr;  // counted
};

// The kind of value an IEC 61131-3 literal must have for its type.
enum class IecLiteralClass {
  kBool,       // BOOL: TRUE, FALSE, 0, 1
  kSigned,     // INT, DINT: a signed decimal or a based value within the signed range
  kUnsigned,   // UINT: an unsigned decimal or based value
  kBitString,  // BYTE, WORD, DWORD: as unsigned
  kReal,       // REAL, LREAL: digits '.' digits [exponent]; never a based value
  kDuration,   // T#, TIME#: d h m s ms parts, held as signed milliseconds in 4 bytes
};

// Reads the value part of an IEC 61131-3 literal (the text after "TYPE#",
// or a whole literal without a type) for a type of the class and byte size
// (0 for BOOL, 4 for a duration): digits may be parted by single '_'
// characters; a decimal integer with leading zeros is decimal. True with the
// value in out; false with the reason in why (nothing stored). A value that
// does not fit the type is refused, never cut or rounded to 0 or infinity.
// everyFinite: an LREAL takes every finite double, subnormal ones too (a
// variable's value a host writes); without it the smallest is the
// smallest normal double, as for every constant of a block.
EBIN_EXPORT bool ReadIecLiteral(const std::string& text, IecLiteralClass kind, int size, ETypedConstant& out,
                    std::string& why, bool everyFinite = false);

// Every character a decimal digit, the first also '-' (allowMinus) or '+'
// (allowPlus); an empty text and a lone allowed sign pass.
EBIN_EXPORT bool IsDecimalDigits(const char* text, bool allowMinus, bool allowPlus);
EBIN_EXPORT bool IsSignChar(char c);
// text is not null and starts with c.
EBIN_EXPORT bool StartsWithChar(const char* text, char c);
// text is not null, not empty, and starts with c ignoring case.
EBIN_EXPORT bool StartsWithCharNoCase(const char* text, char c);

}  // namespace logic_compiler::vesk
