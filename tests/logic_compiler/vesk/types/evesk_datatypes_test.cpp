// Newer-family compiler: data types against the host's type and value
// codes, and value transfer over fillable stand-in symbol objects (whole
// values, values spread over array elements, single bits, enumeration text).
#include "vesk/types/evesk_datatypes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tolv/tolvsymbols.h"

namespace {

namespace vesk = logic_compiler::vesk;
using tolv::SymbolType;
using tolv::SymbolVariable;

EDataType T(int n) { return static_cast<EDataType>(n); }

// All eight bytes of the value are set whatever vt says, so a test can fill the bytes beyond a
// narrow type with ones and see whether a call clears them. Use it only for types that own
// nothing: a VT_BSTR made this way would hold a pointer that is no string.
VARIANT Make(std::uint16_t vt, std::uint64_t bits) {
  VARIANT v;
  VariantInit(&v);
  v.vt = vt;
  std::memcpy(&v.llVal, &bits, 8);
  return v;
}

// Reads all eight bytes and not just those vt covers, so leftovers above a narrow value make a
// comparison fail.
std::uint64_t Bits(const VARIANT& v) {
  std::uint64_t b;
  std::memcpy(&b, &v.llVal, 8);
  return b;
}

// Gives a double's bit pattern, so that reals fit the integer columns of the tables.
std::uint64_t DoubleBits(double d) {
  std::uint64_t b;
  std::memcpy(&b, &d, 8);
  return b;
}

// A string VARIANT owned by the test.
struct Text {
  VARIANT v;
  explicit Text(const char* s) {
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = com::BstrFromUtf8(s);
  }
  // Frees the string made in the constructor. A copy of the struct would free it a second time, so
  // the tests pass the address of v and never copy.
  ~Text() { VariantClear(&v); }
};

// Every stand-in object given back at the end of each test.
class ValueTransfer : public testing::Test {
 protected:
  // The count is taken before the test makes its first object and compared after the owned ones
  // are released. A reference that the called code keeps, or gives back once too often, makes the
  // two differ.
  void SetUp() override { live_ = tolv::LiveReferences(); }
  void TearDown() override {
    for (auto* o : owned_) o->Release();
    EXPECT_EQ(tolv::LiveReferences(), live_) << "every reference given back";
  }
  // Takes over the reference that creation returned, so call it once for each object; owning one
  // twice would release it twice at the end. The pointer is handed back only so that calls can be
  // nested.
  SymbolType* Own(SymbolType* t) {
    owned_.push_back(static_cast<ITolvTypeDefinition*>(t));
    return t;
  }
  SymbolVariable* Own(SymbolVariable* v) {
    owned_.push_back(static_cast<ITolvSymbolVariable*>(v));
    return v;
  }
  // Type objects of the data types used here.
  SymbolType* TypeOf(int dataType) {
    // Numbers without a case, such as 17 and 43, get a bare type object. A variable made for type
    // 43 is therefore treated as an enumeration because the test passes 43 to the call, not
    // because its type object says so.
    switch (dataType) {
      case 0:
        return Own(SymbolType::Elementary(0));
      case 1:
        return Own(SymbolType::Elementary(1));
      case 2:
        return Own(SymbolType::Real(true));
      case 13:
        return Own(SymbolType::Integer(kTolvIntegerUnsigned8));
      case 14:
        return Own(SymbolType::Integer(kTolvIntegerBits16));
      case 18:
        return Own(SymbolType::Integer(kTolvIntegerUnsigned32));
      case 25:
        return Own(SymbolType::Integer(kTolvIntegerSigned16));
      case 26:
        return Own(SymbolType::Integer(kTolvIntegerUnsigned16));
      case 27:
        return Own(SymbolType::Real(false));
      default:
        return Own(SymbolType::Create());  // nothing the query knows: 17
    }
  }
  SymbolVariable* Scalar(int dataType, std::uint16_t vt = VT_EMPTY, std::uint64_t bits = 0) {
    SymbolVariable* v = Own(SymbolVariable::Create(TypeOf(dataType)));
    // Setting the starting bits does not count in writes, so a test can give a value here and
    // later still expect a count of 0.
    if (vt != VT_EMPTY) v->SetBits(vt, bits);
    return v;
  }
  // Indexes start at low, and the tests stay below end: 2 and 5 are used as elements 2, 3 and 4.
  SymbolVariable* Array(int dataType, std::uint32_t low, std::uint32_t end) {
    return Own(SymbolVariable::Array(TypeOf(dataType), low, end));
  }
  // The pointer is borrowed: no reference is added, and the fixture's list keeps the object alive
  // until the end of the test.
  static IUnknown* U(SymbolVariable* v) { return static_cast<ITolvSymbolVariable*>(v); }

 private:
  int live_ = 0;
  std::vector<IUnknown*> owned_;  // released at the end
};

TEST(DataTypes, HostTypeCodesBothWays) {
  const struct {
    std::uint32_t code;
    int type, bits;
  } rows[] = {
      {1, 0, 1},    {2, 14, 16}, {4, 13, 8},  {5, 1, 32},  {6, 18, 32},  {7, 25, 16},
      {8, 27, 32},  {9, 26, 16}, {10, 33, 0}, {11, 2, 64}, {12, 43, 16}, {13, 24, 0},
      {14, 45, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.code);
    EXPECT_EQ(vesk::TypeCodeToDataType(r.code), r.type);
    EXPECT_EQ(vesk::TypeCodeToDataType(r.code | 0x300), r.type) << "the low byte counts";
    EXPECT_EQ(vesk::DataTypeToTypeCode(T(r.type)), r.code);
    EXPECT_EQ(vesk::DataTypeBitSize(T(r.type)), r.bits);
    EXPECT_EQ(vesk::DataTypeBits(T(r.type)), r.bits);
  }
  // Unknown codes become type 8, which itself has code 0, so this fallback does not survive the
  // way back.
  for (std::uint32_t other : {0u, 3u, 15u, 255u}) EXPECT_EQ(vesk::TypeCodeToDataType(other), 8);
  // Types 32 and 33 share code 10, but the code alone gives 33, as the table above shows.
  EXPECT_EQ(vesk::DataTypeToTypeCode(T(32)), 10);
  for (int none : {8, 17, 28, 99}) {
    EXPECT_EQ(vesk::DataTypeToTypeCode(T(none)), 0) << none;
    EXPECT_EQ(vesk::DataTypeBitSize(T(none)), 0) << none;
  }
  // Without inBits the size counts 16-bit units: 32 bits make 2, 64 make 4, and the 8 bits of type
  // 13 round up to 1. Type 24 has a bit size of 0 and still takes 1.
  const struct {
    int type;
    bool inBits;
    int size;
  } sizes[] = {{1, false, 2}, {13, false, 1}, {24, false, 1}, {2, false, 4},
               {14, false, 1}, {2, true, 64}, {0, true, 1}};
  for (const auto& s : sizes) {
    int size = -1;
    vesk::DataTypeSize(T(s.type), s.inBits, size);
    EXPECT_EQ(size, s.size) << s.type;
  }
}

TEST_F(ValueTransfer, DataTypeOfAHostTypeObject) {
  // An integer type whose kind is none of the known ones falls back to type 1, as the matching row
  // expects.
  const GUID unknownInteger = {0x12345678, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
  const struct {
    SymbolType* type;
    int expected;
  } cases[] = {
      {TypeOf(13), 13},
      {TypeOf(25), 25},
      {TypeOf(14), 14},
      {TypeOf(26), 26},
      {TypeOf(18), 18},
      {Own(SymbolType::Integer(unknownInteger)), 1},
      {TypeOf(1), 1},
      {TypeOf(27), 27},
      {TypeOf(2), 2},
      {TypeOf(0), 0},
      {TypeOf(17), 17},
  };
  for (const auto& c : cases)
    EXPECT_EQ(vesk::GetItemDataType(static_cast<ITolvTypeDefinition*>(c.type)), c.expected);
  SymbolType* notElementary = TypeOf(1);
  // The same object is changed step by step: once the elementary query fails the answer is 17, and
  // it becomes 32 when the object also offers the structured interface.
  notElementary->elementaryAnswer = E_FAIL;
  EXPECT_EQ(vesk::GetItemDataType(static_cast<ITolvTypeDefinition*>(notElementary)), 17);
  notElementary->offerStructured = true;
  EXPECT_EQ(vesk::GetItemDataType(static_cast<ITolvTypeDefinition*>(notElementary)), 32);
  EXPECT_EQ(vesk::GetItemDataType(nullptr), 17);
}

TEST(DataTypes, HostValueCodesAndAutomationValues) {
  // Values are cut to the type's width: 0x12345 leaves 0x2345 in 16 bits. A Boolean takes the
  // lowest bit alone, so 2 gives 0 and 3 gives 1. For type 27 the code depends on what the VARIANT
  // held before: 0x66 after VT_R4 or VT_R8, otherwise 0xFFFF.
  const struct {
    int type;
    std::uint64_t value;
    std::uint16_t before;  // the VARIANT's type before
    std::uint16_t code, vt;
    std::uint64_t bits;
  } rows[] = {
      {0, 2, VT_EMPTY, 0x68, VT_BOOL, 0},
      {0, 3, VT_EMPTY, 0x68, VT_BOOL, 1},
      {1, 0x1FFFFFFFF, VT_EMPTY, 100, VT_I4, 0xFFFFFFFF},
      {2, DoubleBits(2.5), VT_EMPTY, 0x67, VT_R8, DoubleBits(2.5)},
      {13, 0x1FF, VT_EMPTY, 0x6E, VT_UI1, 0xFF},
      {14, 0x12345, VT_EMPTY, 0x6D, VT_UI2, 0x2345},
      {26, 0x12345, VT_EMPTY, 0x6D, VT_UI2, 0x2345},
      {18, 0x123456789, VT_EMPTY, 0x6C, VT_UI4, 0x23456789},
      {25, 0xFFFF, VT_EMPTY, 0x65, VT_I2, 0xFFFF},
      {27, 0x3FC00000, VT_EMPTY, 0xFFFF, VT_R4, 0x3FC00000},
      {27, 0x3FC00000, VT_R4, 0x66, VT_R4, 0x3FC00000},
      {27, 0x3FC00000, VT_R8, 0x66, VT_R4, 0x3FC00000},
      {43, 7, VT_EMPTY, 1, VT_I2, 7},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.type);
    // Starting from all ones shows that the unused bytes are cleared: for type 13 the whole eight
    // bytes must read 0xFF afterwards.
    VARIANT v = Make(r.before, ~0ull);
    std::uint16_t code = 0;
    vesk::DataTypeToHostValue(T(r.type), r.value, code, v, false);
    EXPECT_EQ(code, r.code);
    EXPECT_EQ(v.vt, r.vt);
    EXPECT_EQ(Bits(v), r.bits) << "the value bytes are set whole";
  }
  VARIANT v = Make(VT_I4, 5);
  std::uint16_t code = 77;
  vesk::DataTypeToHostValue(T(17), 1, code, v, false);
  EXPECT_EQ(code, 77) << "a type without a value code leaves both untouched";
  EXPECT_EQ(v.vt, VT_I4);
  // The raw form does not need a value code: type 17, refused just before, now passes with all its
  // 64 bits.
  vesk::DataTypeToHostValue(T(17), 0x123456789ull, code, v, true);
  EXPECT_EQ(code, 5);
  EXPECT_EQ(v.vt, VT_UI8);
  EXPECT_EQ(v.ullVal, 0x123456789ull);

  // The 32-bit form: no 64-bit real, raw is VT_UI4, a real keeps its code
  // after a VT_R8.
  v = Make(VT_EMPTY, 0);
  code = 77;
  vesk::DataTypeToHostValue32(T(2), 1, code, v, false);
  EXPECT_EQ(code, 77);
  EXPECT_EQ(v.vt, VT_EMPTY);
  vesk::DataTypeToHostValue32(T(2), 0xABCD, code, v, true);
  EXPECT_EQ(code, 5);
  EXPECT_EQ(v.vt, VT_UI4);
  EXPECT_EQ(v.ulVal, 0xABCDu);
  code = 77;
  v = Make(VT_R8, 0);
  vesk::DataTypeToHostValue32(T(27), 0x3FC00000, code, v, false);
  EXPECT_EQ(code, 77);
  EXPECT_EQ(v.vt, VT_R4);
  EXPECT_EQ(v.fltVal, 1.5f);
  // The call before left v as VT_R4, which is why the same call now writes a code. Before it,
  // VT_R8 left the code at 77; the VT_I4 below gives 0xFFFF.
  vesk::DataTypeToHostValue32(T(27), 0x3FC00000, code, v, false);
  EXPECT_EQ(code, 0x66);
  v = Make(VT_I4, 0);
  vesk::DataTypeToHostValue32(T(27), 0, code, v, false);
  EXPECT_EQ(code, 0xFFFF);
  vesk::DataTypeToHostValue32(T(13), 0x1AB, code, v, false);
  EXPECT_EQ(code, 0x6E);
  EXPECT_EQ(v.vt, VT_UI1);
  EXPECT_EQ(v.bVal, 0xAB);
}

TEST_F(ValueTransfer, ReadingAnItemsValueAskesTheTypesReadingCode) {
  // The two halves differ, so each result shows which half was read.
  SymbolVariable* real = Scalar(2, VT_R8, 0xAAAAAAAABBBBBBBBull);
  VARIANT out;
  VariantInit(&out);
  EXPECT_EQ(vesk::ReadItemValue64(real, false, out, T(2)), 0xAAAAAAAABBBBBBBBull);
  EXPECT_EQ(vesk::ReadItemValue32(real, false, out, T(2)), 0xBBBBBBBBu);
  EXPECT_EQ(vesk::ReadItemValue64(real, false, out, T(1)), 0xBBBBBBBBu)
      << "only a 64-bit real gives its high half";
  EXPECT_EQ(out.vt, VT_R8);
  // The reading code follows the type passed in and not the item's own: asking for type 1 reads
  // this real with 0x6C. Writing type 1 uses 100 instead.
  EXPECT_EQ(real->readCodes, (std::vector<std::int32_t>{0x67, 0x67, 0x6C}));

  // The automation value for true is 0xFFFF, but the number read is 1.
  SymbolVariable* flag = Scalar(0, VT_BOOL, 0xFFFF);
  EXPECT_EQ(vesk::ReadItemValue32(flag, false, out, T(0)), 1u);
  // The variable stays true while its type object becomes false, so the 0 below can only come from
  // the type.
  flag->Type()->value = Make(VT_BOOL, 0);
  EXPECT_EQ(vesk::ReadItemValue32(flag, true, out, T(0)), 0u) << "the type's value";
  EXPECT_EQ(flag->Type()->readCodes, std::vector<std::int32_t>{0x68});
  SymbolVariable* r32 = Scalar(27, VT_R4, 0x3FC00000);
  EXPECT_EQ(vesk::ReadItemValue32(r32, false, out, T(27)), 0x3FC00000u);
  SymbolVariable* e = Scalar(43, VT_I2, 4);
  EXPECT_EQ(vesk::ReadItemValue32(e, false, out, T(43)), 4u);
  EXPECT_EQ(r32->readCodes, std::vector<std::int32_t>{0x66});
  EXPECT_EQ(e->readCodes, std::vector<std::int32_t>{1});
  EXPECT_EQ(vesk::ReadItemValue32(nullptr, false, out, T(1)), 0u);
  VariantClear(&out);
}

TEST_F(ValueTransfer, AWideValueIsSpreadOverArrayElementsLowHalfFirst) {
  SymbolVariable* words = Array(14, 0, 4);
  Text text("305419896");  // 16#12345678
  // The last argument selects a bit, and -1 writes the whole value; the reading form below uses
  // 0xFFFF for the same purpose. The text is parsed as a 32-bit number and cut into 16-bit pieces,
  // 16#5678 for element 0 and 16#1234 for element 1.
  EXPECT_EQ(vesk::WriteItemValue(U(words), 1, 0, 0, &text.v, -1), S_OK);
  SymbolVariable* array = words->ArrayObject();
  EXPECT_EQ(array->Element(0)->value.vt, VT_UI2);
  EXPECT_EQ(array->Element(0)->Bits(), 0x5678u);
  EXPECT_EQ(array->Element(1)->Bits(), 0x1234u);
  EXPECT_EQ(array->Element(2)->writes, 0) << "two elements hold 32 bits";
  EXPECT_EQ(array->Element(0)->Type()->writes, 0) << "not an initial value";

  VARIANT out;
  VariantInit(&out);
  std::uint16_t code = 0;
  ASSERT_EQ(vesk::ReadItemValue(U(words), 1, 0, 0, false, out, code, false, 0xFFFF), S_OK);
  EXPECT_EQ(out.vt, VT_I4);
  EXPECT_EQ(code, 100);
  EXPECT_EQ(out.ulVal, 0x12345678u);

  // Lower bounds: the walk starts at the first index.
  SymbolVariable* from2 = Array(14, 2, 5);
  Text minus("-2");
  // As 32 bits, -2 is 16#FFFFFFFE, so the elements get FFFE and FFFF. Read back and joined, they
  // must give the signed -2 again.
  EXPECT_EQ(vesk::WriteItemValue(U(from2), 1, 0, 0, &minus.v, -1), S_OK);
  EXPECT_EQ(from2->ArrayObject()->Element(2)->Bits(), 0xFFFEu);
  EXPECT_EQ(from2->ArrayObject()->Element(3)->Bits(), 0xFFFFu);
  EXPECT_EQ(from2->ArrayObject()->Element(4)->writes, 0);
  ASSERT_EQ(vesk::ReadItemValue(U(from2), 1, 0, 0, false, out, code, false, 0xFFFF), S_OK);
  EXPECT_EQ(out.lVal, -2);
  VariantClear(&out);
}

TEST_F(ValueTransfer, InitialValuesGoThroughTheElementsTypeDefinitions) {
  SymbolVariable* words = Array(14, 0, 3);
  VARIANT number = Make(VT_UI4, 0xCAFEBABE);
  // The short form without index and bit writes initial values, which go to each element's type
  // object. It takes a number, which the long form refuses for a whole value.
  EXPECT_EQ(vesk::WriteItemValue(U(words), 18, &number), S_OK);
  SymbolVariable* array = words->ArrayObject();
  EXPECT_EQ(array->Element(0)->Type()->value.uiVal, 0xBABE);
  EXPECT_EQ(array->Element(1)->Type()->value.uiVal, 0xCAFE);
  EXPECT_EQ(array->Element(0)->writes + array->Element(1)->writes, 0);
  VARIANT out;
  VariantInit(&out);
  ASSERT_EQ(vesk::ReadItemValue(U(words), 18, out), S_OK);
  EXPECT_EQ(out.vt, VT_UI8) << "raw";
  EXPECT_EQ(out.ullVal, 0xCAFEBABEull);
  VariantClear(&out);

  // The number form: a VT_UI4 of the item's own type.
  SymbolVariable* dword = Scalar(18);
  // This form takes no data type; the number goes to the item's type object, and the variable's
  // own value is not written.
  EXPECT_EQ(vesk::WriteItemValue(U(dword), 0xDEADBEEFu), S_OK);
  EXPECT_EQ(dword->Type()->value.vt, VT_UI4);
  EXPECT_EQ(dword->Type()->value.ulVal, 0xDEADBEEFu);
  EXPECT_EQ(dword->writes, 0);
}

TEST_F(ValueTransfer, ANarrowValueIsMergedIntoItsElementAtItsBitPosition) {
  SymbolVariable* dword = Scalar(1, VT_I4, 0xAABBCCDD);
  Text byte("17");
  // The byte with index 2, counted in bytes: bits 16..23.
  EXPECT_EQ(vesk::WriteItemValue(U(dword), 13, 2, 13, &byte.v, -1), S_OK);
  EXPECT_EQ(dword->value.vt, VT_I4);
  EXPECT_EQ(dword->Bits(), 0xAA11CCDDu);
  // The byte with index 0: bits 0..7; a value wider than its declared
  // type is refused and its neighbours stay intact.
  Text low("44");  // 16#2C
  EXPECT_EQ(vesk::WriteItemValue(U(dword), 13, 0, 13, &low.v, -1), S_OK);
  EXPECT_EQ(dword->Bits(), 0xAA11CC2Cu);
  Text wide("300");  // 16#12C: no BYTE
  EXPECT_EQ(vesk::WriteItemValue(U(dword), 13, 0, 13, &wide.v, -1), E_INVALIDARG);
  EXPECT_EQ(dword->Bits(), 0xAA11CC2Cu);

  VARIANT out;
  VariantInit(&out);
  std::uint16_t code = 0;
  ASSERT_EQ(vesk::ReadItemValue(U(dword), 13, 2, 13, false, out, code, false, 0xFFFF), S_OK);
  EXPECT_EQ(out.vt, VT_UI1);
  EXPECT_EQ(out.bVal, 0x11);
  ASSERT_EQ(vesk::ReadItemValue(U(dword), 13, 2, 13, false, out, code, true, 0xFFFF), S_OK);
  EXPECT_EQ(out.ullVal, 0x11u) << "raw keeps the declared width";
  // The last argument now names a bit, and the result is that bit as 0 or 1: 16#2C is 2#00101100,
  // where bit 5 is set.
  ASSERT_EQ(vesk::ReadItemValue(U(dword), 13, 0, 13, false, out, code, false, 5), S_OK);
  EXPECT_EQ(out.bVal, 1) << "bit 5 of 16#AA11CC2C";
  VariantClear(&out);
}

TEST_F(ValueTransfer, ASixtyFourBitElementKeepsAllItsBits) {
  SymbolVariable* real = Scalar(2, VT_R8, 0xAAAAAAAABBBBBBBBull);
  Text low("305419896");  // 16#12345678 into the low 32 bits
  // Index 0 counted in 32-bit units picks the low half. The element is changed as bits and stays a
  // VT_R8; the number it stands for plays no part.
  EXPECT_EQ(vesk::WriteItemValue(U(real), 1, 0, 1, &low.v, -1), S_OK);
  EXPECT_EQ(real->value.vt, VT_R8);
  EXPECT_EQ(real->Bits(), 0xAAAAAAAA12345678ull);
  VARIANT out;
  VariantInit(&out);
  std::uint16_t code = 0;
  ASSERT_EQ(vesk::ReadItemValue(U(real), 1, 1, 1, false, out, code, false, 0xFFFF), S_OK);
  EXPECT_EQ(out.ulVal, 0xAAAAAAAAu) << "the element's high half";
  // The declared type has only 32 bits, yet bit 63 is reached. The top digit of the element is
  // 16#A, 2#1010, so the bit is 1.
  ASSERT_EQ(vesk::ReadItemValue(U(real), 1, 0, 1, false, out, code, false, 63), S_OK);
  EXPECT_EQ(out.lVal, 1) << "bit 63 is read from the whole element";
  VariantClear(&out);
}

TEST_F(ValueTransfer, TextIsReadAsALiteralOfTheDeclaredType) {
  SymbolVariable* lreal = Scalar(2);
  // This number is far beyond a 32-bit real, so any step through one on the way would lose it.
  Text big("1.0e300");
  EXPECT_EQ(vesk::WriteItemValue(U(lreal), 2, 0, 0, &big.v, -1), S_OK);
  EXPECT_EQ(lreal->value.vt, VT_R8);
  EXPECT_EQ(lreal->value.dblVal, 1e300) << "all eight bytes of an exponent real";
  Text half("2.5");
  EXPECT_EQ(vesk::WriteItemValue(U(lreal), 2, 0, 0, &half.v, -1), S_OK);
  EXPECT_EQ(lreal->value.dblVal, 2.5);

  SymbolVariable* real = Scalar(27);
  Text r("1.5");
  EXPECT_EQ(vesk::WriteItemValue(U(real), 27, 0, 0, &r.v, -1), S_OK);
  EXPECT_EQ(real->value.vt, VT_R4);
  EXPECT_EQ(real->value.fltVal, 1.5f);

  SymbolVariable* word = Scalar(14);
  // A based literal is accepted for type 14; the next test shows one refused for type 27.
  Text hex("16#BEEF");
  EXPECT_EQ(vesk::WriteItemValue(U(word), 14, 0, 0, &hex.v, -1), S_OK);
  EXPECT_EQ(word->Bits(), 0xBEEFu);
}

TEST_F(ValueTransfer, WhatCannotBeWrittenAnswersInvalidArgumentAndWritesNothing) {
  // The starting value differs from everything the cases try to write, so the final comparison
  // would show even a partial write.
  SymbolVariable* word = Scalar(14, VT_UI2, 0x1234);
  SymbolVariable* real = Scalar(27, VT_R4, 0);
  Text bad("12x");
  Text badReal("1.5.5");
  // One more than 16 bits hold: the write is refused, not cut down to 0.
  Text tooWide("65536");
  Text hexReal("16#7F");
  VARIANT number = Make(VT_I4, 5);
  VARIANT on = Make(VT_BOOL, 0xFFFF);
  SymbolVariable* untyped = Scalar(17);
  const struct {
    IUnknown* item;
    std::uint16_t type;
    VARIANT* value;
    int bit;
  } cases[] = {
      {U(word), 14, &bad.v, -1},       // text that is no literal
      {U(real), 27, &badReal.v, -1},   // nor a real
      {U(word), 14, &tooWide.v, -1},   // a value the type does not hold
      {U(real), 27, &hexReal.v, -1},   // a based literal is no REAL
      {U(word), 14, &number, -1},      // a number outside an initial value
      {U(word), 14, &number, 3},       // a bit needs a VT_BOOL
      {U(untyped), 14, &on, 3},        // no element size
      {U(untyped), 14, &number, -1},
      {nullptr, 14, &bad.v, -1},
      {static_cast<ITolvTypeDefinition*>(word->Type()), 14, &number, -1},
      {U(word), 14, nullptr, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vesk::WriteItemValue(c.item, c.type, 0, 0, c.value, c.bit), E_INVALIDARG);
  }
  // The counts and the bits are checked once after all the cases, so a failure here does not tell
  // which case wrote.
  EXPECT_EQ(word->writes + real->writes + untyped->writes, 0);
  EXPECT_EQ(word->Bits(), 0x1234u);
}

TEST_F(ValueTransfer, BitWritesSetAndClearOneBit) {
  SymbolVariable* word = Scalar(14, VT_UI2, 0x0001);
  VARIANT on = Make(VT_BOOL, 0xFFFF);
  VARIANT off = Make(VT_BOOL, 0);
  // Bit 3 is worth 8, so 1 becomes 9; clearing bit 0 next leaves 8.
  EXPECT_EQ(vesk::WriteItemValue(U(word), 14, 0, 0, &on, 3), S_OK);
  EXPECT_EQ(word->Bits(), 0x0009u);
  EXPECT_EQ(vesk::WriteItemValue(U(word), 14, 0, 0, &off, 0), S_OK);
  EXPECT_EQ(word->Bits(), 0x0008u);
  // 19 folds to bit 3, which is already set. The unchanged 8 shows that no other bit was touched.
  EXPECT_EQ(vesk::WriteItemValue(U(word), 14, 0, 0, &on, 19), S_OK) << "19 mod 16";
  EXPECT_EQ(word->Bits(), 0x0008u);

  // Inside a wider element: the byte with index 1, bit 2 = bit 10.
  SymbolVariable* dword = Scalar(1, VT_I4, 0);
  EXPECT_EQ(vesk::WriteItemValue(U(dword), 13, 1, 13, &on, 2), S_OK);
  EXPECT_EQ(dword->Bits(), 0x400u);

  // A value over two word elements: the other element keeps its value.
  SymbolVariable* words = Array(14, 0, 2);
  words->ArrayObject()->Element(0)->SetBits(VT_UI2, 1);
  words->ArrayObject()->Element(1)->SetBits(VT_UI2, 2);
  // Bit 3 of the 32-bit value lies in the first word: 1 plus 8 is 9.
  EXPECT_EQ(vesk::WriteItemValue(U(words), 1, 0, 0, &on, 3), S_OK);
  EXPECT_EQ(words->ArrayObject()->Element(0)->Bits(), 9u);
  EXPECT_EQ(words->ArrayObject()->Element(1)->Bits(), 2u);
}

TEST_F(ValueTransfer, ValueElementsAndSingleBitsThroughThem) {
  SymbolVariable* words = Array(14, 0, 4);
  VARIANT list;
  VariantInit(&list);
  ASSERT_EQ(vesk::ListValueElements(list, U(words), 1), S_OK);
  ASSERT_EQ(list.vt, VT_ARRAY | VT_UNKNOWN);
  std::int32_t low = -1, high = -1;
  SafeArrayGetLBound(list.parray, 1, &low);
  SafeArrayGetUBound(list.parray, 1, &high);
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 1) << "two words hold 32 bits";
  for (std::int32_t i = 0; i <= high; ++i) {
    IUnknown* element = nullptr;
    ASSERT_EQ(SafeArrayGetElement(list.parray, &i, &element), S_OK);
    EXPECT_EQ(element, U(words->ArrayObject()->Element(static_cast<std::uint32_t>(i))));
    // SafeArrayGetElement adds a reference to the object it hands out. Without this release the
    // live count checked in TearDown would not match.
    element->Release();
  }
  SymbolVariable* dword = Scalar(1);
  // The same VARIANT is filled again without being cleared by the test. References left over from
  // its first array would show in the live count at the end.
  ASSERT_EQ(vesk::ListValueElements(list, U(dword), 13), S_OK);
  SafeArrayGetUBound(list.parray, 1, &high);
  EXPECT_EQ(high, 0) << "a narrow value: the item itself";
  // Elements without a size answer S_FALSE, a missing item E_FAIL, so a caller can tell an empty
  // result from a failure.
  EXPECT_EQ(vesk::ListValueElements(list, U(Scalar(17)), 1), S_FALSE)
      << "elements without a size hold nothing";
  EXPECT_EQ(vesk::ListValueElements(list, nullptr, 1), E_FAIL);
  VariantClear(&list);

  // Bit 20 of a 32-bit value over words: bit 4 of the second element.
  EXPECT_EQ(vesk::SetItemBit(U(words), 1, 0, 0, 20, 1, 7), S_OK);
  // 20 is 16 + 4, hence bit 4 of element 1. The value 1 and the flag 7 must arrive as given.
  const auto& set = words->ArrayObject()->Element(1)->bitSets;
  ASSERT_EQ(set.size(), 1u);
  EXPECT_EQ(set[0].bit, 4u);
  EXPECT_EQ(set[0].value, 1);
  EXPECT_EQ(set[0].flag, 7);
  // Element index 1 counted in bytes adds 8 bits.
  EXPECT_EQ(vesk::SetItemBit(U(words), 1, 13, 1, 3, 0, 0), S_OK);
  EXPECT_EQ(words->ArrayObject()->Element(0)->bitSets.at(0).bit, 11u);
  // Bit 40 would fall into element 2, which the array has but the 32-bit value does not cover. The
  // call still answers S_OK and sets nothing.
  EXPECT_EQ(vesk::SetItemBit(U(words), 1, 0, 0, 40, 1, 0), S_OK);
  EXPECT_TRUE(words->ArrayObject()->Element(2)->bitSets.empty()) << "outside the value";
  EXPECT_EQ(vesk::SetItemBit(U(Scalar(17)), 1, 0, 0, 1, 1, 0), E_INVALIDARG);
}

TEST_F(ValueTransfer, ValuesAsText) {
  // Display 1 is decimal, 2 is base 16, 3 is base 8 and 0 is base 2, but type 43 comes out in base
  // 2 even for display 1. The sign follows the type: the same 32 ones are -1 for type 1 and
  // 4294967295 for type 18. A 64-bit real shows 17 significant digits for 0.1 and the exponent
  // form for 1e300.
  const struct {
    int type;
    VARIANT value;
    int display;
    const char* text;
  } cases[] = {
      {1, Make(VT_I4, 255), 2, "16#FF"},
      {1, Make(VT_I4, 255), 1, "255"},
      {1, Make(VT_I4, 0xFFFFFFFF), 1, "-1"},
      {1, Make(VT_I4, 0xFFFFFFFF), 3, "8#37777777777"},
      {18, Make(VT_UI4, 0xFFFFFFFF), 1, "4294967295"},
      {13, Make(VT_UI1, 200), 1, "200"},
      {25, Make(VT_I2, 0xFFFB), 1, "-5"},
      {43, Make(VT_I2, 5), 1, "2#101"},
      {27, Make(VT_R4, 0x3FC00000), 1, "1.5"},
      {2, Make(VT_R8, DoubleBits(0.1)), 1, "0.10000000000000001"},
      {2, Make(VT_R8, DoubleBits(1e300)), 1, "1.000000e+300"},
      {14, Make(VT_UI2, 10), 0, "2#1010"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    VARIANT out;
    VariantInit(&out);
    vesk::VariantToText(T(c.type), c.value, out, c.display);
    ASSERT_EQ(out.vt, VT_BSTR);
    EXPECT_EQ(com::Utf8FromBstr(out.bstrVal), c.text);
    VariantClear(&out);
  }

  const std::int16_t minus300 = -300;
  const float onePointFive = 1.5f;
  const std::uint8_t byte = 0xAB;
  const std::int16_t truth = 1;
  const char* name = "pump";
  // The value is read from memory at the type's own width, and for type 24 the pointer is the text
  // itself. An unknown type and a null pointer both give an empty text.
  const struct {
    int type;
    const void* value;
    int display;
    const char* text;
  } memory[] = {
      {25, &minus300, 1, "-300"}, {27, &onePointFive, 1, "1.5"}, {13, &byte, 2, "16#AB"},
      {0, &truth, 1, "1"},       {24, name, 1, "pump"},         {99, &byte, 1, ""},
      {25, nullptr, 1, ""},
  };
  for (const auto& m : memory) {
    BSTR out = nullptr;
    BSTR returned = vesk::TypedValueToText(out, T(m.type), m.value, m.display);
    // The returned string is the one stored in out and not a second copy, so a single
    // SysFreeString below frees it.
    EXPECT_EQ(returned, out);
    EXPECT_EQ(com::Utf8FromBstr(out), m.text);
    SysFreeString(out);
  }
}

TEST_F(ValueTransfer, EnumerationValuesAsTheirTypesText) {
  auto* texts = tolv::EnumTexts::Create();
  texts->texts = {{0, "Stopped"}, {2, "Running"}};
  SymbolVariable* state = Scalar(43);
  state->Type()->SetEnumTexts(texts);
  // The type keeps its own reference to the texts, as the lookups below show, so the test gives
  // back the one from Create.
  texts->Release();
  const std::int16_t running = 2, unknown = 5;
  BSTR out = nullptr;
  // The number comes from the memory passed in; the item only leads to its type's texts, which is
  // why state never gets a value.
  vesk::EnumValueToText(out, &running, U(state));
  EXPECT_EQ(com::Utf8FromBstr(out), "Running");
  SysFreeString(out);
  vesk::EnumValueToText(out, &unknown, U(state));
  EXPECT_EQ(com::Utf8FromBstr(out), "") << "a value the type does not name";
  SysFreeString(out);
  vesk::EnumValueToText(out, &running, U(Scalar(1)));
  EXPECT_EQ(com::Utf8FromBstr(out), "") << "no enumeration type";
  SysFreeString(out);
}

TEST_F(ValueTransfer, BoolKindItems) {
  SymbolType* item = TypeOf(0);
  IUnknown* u = static_cast<ITolvTypeDefinition*>(item);
  // Until offerBoolItem is set the object does not offer the Boolean interface, and the call is
  // refused even though its data type is 0.
  EXPECT_EQ(vesk::SetBoolKindItem(u, true), E_INVALIDARG) << "not a Boolean item";
  EXPECT_EQ(vesk::SetBoolKindItem(nullptr, false), E_INVALIDARG);
  item->offerBoolItem = true;
  item->value = Make(VT_BOOL, 0xFFFF);
  EXPECT_EQ(vesk::SetBoolKindItem(u, true), S_OK);
  EXPECT_EQ(vesk::SetBoolKindItem(u, false), S_OK);
  using Set = std::pair<std::int32_t, std::int32_t>;
  // True is set as -1 in both recorded numbers and false as 0, whatever the item held before: its
  // value was true for both calls.
  EXPECT_EQ(item->boolSets, (std::vector<Set>{{-1, -1}, {0, 0}}));
  // Two calls made only one read.
  EXPECT_EQ(item->readCodes, std::vector<std::int32_t>{0x68});
  item->boolReadAnswer = E_FAIL;
  EXPECT_EQ(vesk::SetBoolKindItem(u, true), E_FAIL) << "the read's code";
  // A failed read ends the call before anything is set, so the two earlier entries are still the
  // only ones.
  EXPECT_EQ(item->boolSets.size(), 2u);
}

}  // namespace
