// Newer-family compiler: data types against the host's type and value
// codes, and value transfer over fillable stand-in symbol objects (whole
// values, values spread over array elements, single bits, enumeration text).
#include "vesktypes/evesk_datatypes.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "tolv/tolvsymbols.h"

namespace {

namespace vesk = logic_compiler::vesk;
using tolv::SymbolType;
using tolv::SymbolVariable;

// The tables of these tests hold plain integers, and the cast also lets through codes the
// conversions do not know, such as 99.
EDataType T(int n) { return static_cast<EDataType>(n); }

// Builds a VARIANT from a bit pattern, not from a number: Make(VT_R4, 0x3FC00000) holds 1.5f, and
// Make(VT_BOOL, 0xFFFF) holds the automation true of -1. It owns nothing, so strings go through
// Text instead.
VARIANT Make(std::uint16_t vt, std::uint64_t bits) {
  VARIANT v;
  VariantInit(&v);
  v.vt = vt;
  // All eight bytes of the union are set, so the bytes above a narrow value are known too; a
  // narrower member reads the low ones.
  std::memcpy(&v.llVal, &bits, 8);
  return v;
}

// Reads the whole eight bytes whatever vt says. A conversion that sets just the low bytes of a
// narrow value leaves old ones above it, and they show here.
std::uint64_t Bits(const VARIANT& v) {
  std::uint64_t b;
  std::memcpy(&b, &v.llVal, 8);
  return b;
}

// The double's own pattern, taken by memcpy so that no pointer of another type reads it: 1.5 gives
// 0x3FF8000000000000.
std::uint64_t DoubleBits(double d) {
  std::uint64_t b;
  std::memcpy(&b, &d, 8);
  return b;
}

// A string VARIANT owned by the test.
struct Text {
  VARIANT v;
  // The VARIANT holds the string, and the destructor's VariantClear frees it. A copied Text would
  // clear the same string a second time, so the tests pass just the address of v and keep the
  // object a named local for the whole call.
  explicit Text(const char* s) {
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = com::BstrFromUtf8(s);
  }
  ~Text() { VariantClear(&v); }
};

// Every stand-in object given back at the end of each test.
class ValueTransfer : public testing::Test {
 protected:
  // The count before the test is the base line, so references held from elsewhere do not disturb
  // the comparison in TearDown.
  void SetUp() override { live_ = tolv::LiveReferences(); }
  // The fixture's own references go first, then the count must be back at its start. A transfer
  // function that keeps an element, or releases one too often, therefore fails the test that
  // called it, even when its results were right.
  void TearDown() override {
    for (auto* o : owned_) o->Release();
    EXPECT_EQ(tolv::LiveReferences(), live_) << "every reference given back";
  }
  // Takes over the reference the factory returned and hands the pointer back, so a creation can be
  // wrapped in place. An object must be registered once, since TearDown releases each entry once.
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
      case 43:
        return Own(SymbolType::Elementary(43));
      default:
        return Own(SymbolType::Create());  // nothing the query knows: 17
    }
  }
  // With VT_EMPTY the variable starts without a value. A starting value set by SetBits does not
  // count in writes, which is why tests can expect 0 writes after a refused transfer.
  SymbolVariable* Scalar(int dataType, std::uint16_t vt = VT_EMPTY, std::uint64_t bits = 0) {
    SymbolVariable* v = Own(SymbolVariable::Create(TypeOf(dataType)));
    if (vt != VT_EMPTY) v->SetBits(vt, bits);
    return v;
  }
  // The end is exclusive: Array(14, 2, 5) has the elements 2, 3 and 4. Element() takes these
  // declared indexes, not offsets from the first one.
  SymbolVariable* Array(int dataType, std::uint32_t low, std::uint32_t end) {
    return Own(SymbolVariable::Array(TypeOf(dataType), low, end));
  }
  // One fixed way from a variable to its IUnknown, so that pointers can be compared, as the test
  // of the element list does.
  static IUnknown* U(SymbolVariable* v) { return static_cast<ITolvSymbolVariable*>(v); }

 private:
  int live_ = 0;
  std::vector<IUnknown*> owned_;  // released at the end
};

// The two directions are not inverse for all values. Types 32 and 33 both give code 10, but code
// 10 comes back as 33; and codes outside the table become type 8, which itself has no code and
// gives 0.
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
    // For code 2 the call gets 0x302 and must still answer type 14.
    EXPECT_EQ(vesk::TypeCodeToDataType(r.code | 0x300), r.type) << "the low byte counts";
    EXPECT_EQ(vesk::DataTypeToTypeCode(T(r.type)), r.code);
    EXPECT_EQ(vesk::DataTypeBitSize(T(r.type)), r.bits);
    EXPECT_EQ(vesk::DataTypeBits(T(r.type)), r.bits);
  }
  for (std::uint32_t other : {0u, 3u, 15u, 255u}) EXPECT_EQ(vesk::TypeCodeToDataType(other), 8);
  EXPECT_EQ(vesk::DataTypeToTypeCode(T(32)), 10);
  // 0 is the answer for a type without a host code and also for a type without a width, so callers
  // must test for it before they divide or shift by it.
  for (int none : {8, 17, 28, 99}) {
    EXPECT_EQ(vesk::DataTypeToTypeCode(T(none)), 0) << none;
    EXPECT_EQ(vesk::DataTypeBitSize(T(none)), 0) << none;
  }
  // Without inBits the size is in 16-bit words and at least 1: type 1 with 32 bits gives 2, type 2
  // with 64 bits gives 4, type 13 with 8 bits gives 1, and so does type 24, whose bit size is 0.
  const struct {
    int type;
    bool inBits;
    int size;
  } sizes[] = {{1, false, 2}, {13, false, 1}, {24, false, 1}, {2, false, 4},
               {14, false, 1}, {2, true, 64}, {0, true, 1}};
  for (const auto& s : sizes) {
    // Starts at a value no row expects, so a call that leaves the output alone is noticed.
    int size = -1;
    vesk::DataTypeSize(T(s.type), s.inBits, size);
    EXPECT_EQ(size, s.size) << s.type;
  }
}

// The type object is asked for its kind, and the fallbacks differ: an integer of an unknown kind
// counts as type 1, while an object that is not elementary, or no object, counts as 17.
TEST_F(ValueTransfer, DataTypeOfAHostTypeObject) {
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
  // The same object answers three ways as its settings change: 1 at first, 17 once the elementary
  // query fails, and 32 when it also offers the structured side.
  SymbolType* notElementary = TypeOf(1);
  notElementary->elementaryAnswer = E_FAIL;
  EXPECT_EQ(vesk::GetItemDataType(static_cast<ITolvTypeDefinition*>(notElementary)), 17);
  notElementary->offerStructured = true;
  EXPECT_EQ(vesk::GetItemDataType(static_cast<ITolvTypeDefinition*>(notElementary)), 32);
  EXPECT_EQ(vesk::GetItemDataType(nullptr), 17);
}

// A value is cut to the width of its type and put into a VARIANT together with a value code. Type
// 0 looks at the lowest bit alone, so 2 gives 0 and 3 gives 1. For type 27 the code depends on
// what the VARIANT held before: 0x66 after VT_R4 or VT_R8, 0xFFFF after VT_EMPTY.
TEST(DataTypes, HostValueCodesAndAutomationValues) {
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
    // The value starts as all ones, so any byte the conversion forgets stays 0xFF and spoils the
    // comparison of the full eight bytes.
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
  // Raw mode does not look at the type: even type 17 gets code 5 and the uncut 64 bits as VT_UI8.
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
  // The VARIANT's old type steers the code here too, but differently from the 64-bit form: after
  // VT_R8 the code stays 77. This call leaves v as VT_R4, and that is why the same call right
  // after it gives 0x66; the two must stay in this order.
  vesk::DataTypeToHostValue32(T(27), 0x3FC00000, code, v, false);
  EXPECT_EQ(code, 77);
  EXPECT_EQ(v.vt, VT_R4);
  EXPECT_EQ(v.fltVal, 1.5f);
  vesk::DataTypeToHostValue32(T(27), 0x3FC00000, code, v, false);
  EXPECT_EQ(code, 0x66);
  // An earlier type that is no real gives 0xFFFF, even for the value 0.
  v = Make(VT_I4, 0);
  vesk::DataTypeToHostValue32(T(27), 0, code, v, false);
  EXPECT_EQ(code, 0xFFFF);
  vesk::DataTypeToHostValue32(T(13), 0x1AB, code, v, false);
  EXPECT_EQ(code, 0x6E);
  EXPECT_EQ(v.vt, VT_UI1);
  EXPECT_EQ(v.bVal, 0xAB);
}

TEST_F(ValueTransfer, ReadingAnItemsValueAskesTheTypesReadingCode) {
  SymbolVariable* real = Scalar(2, VT_R8, 0xAAAAAAAABBBBBBBBull);
  VARIANT out;
  VariantInit(&out);
  EXPECT_EQ(vesk::ReadItemValue64(real, false, out, T(2)), 0xAAAAAAAABBBBBBBBull);
  EXPECT_EQ(vesk::ReadItemValue32(real, false, out, T(2)), 0xBBBBBBBBu);
  // The same eight bytes read as type 1 give the low 32 bits, extended with zeros and not with the
  // sign.
  EXPECT_EQ(vesk::ReadItemValue64(real, false, out, T(1)), 0xBBBBBBBBu)
      << "only a 64-bit real gives its high half";
  EXPECT_EQ(out.vt, VT_R8);
  EXPECT_EQ(real->readCodes, (std::vector<std::int32_t>{0x67, 0x67, 0x6C}));

  // A true of 0xFFFF comes back as 1, so callers can use the result as a single bit.
  SymbolVariable* flag = Scalar(0, VT_BOOL, 0xFFFF);
  EXPECT_EQ(vesk::ReadItemValue32(flag, false, out, T(0)), 1u);
  // The type's value is set to false while the variable still holds true. The two sources give
  // different answers, so a read from the wrong one cannot pass.
  flag->Type()->value = Make(VT_BOOL, 0);
  EXPECT_EQ(vesk::ReadItemValue32(flag, true, out, T(0)), 0u) << "the type's value";
  EXPECT_EQ(flag->Type()->readCodes, std::vector<std::int32_t>{0x68});
  SymbolVariable* r32 = Scalar(27, VT_R4, 0x3FC00000);
  EXPECT_EQ(vesk::ReadItemValue32(r32, false, out, T(27)), 0x3FC00000u);
  SymbolVariable* e = Scalar(43, VT_I2, 4);
  EXPECT_EQ(vesk::ReadItemValue32(e, false, out, T(43)), 4u);
  EXPECT_EQ(r32->readCodes, std::vector<std::int32_t>{0x66});
  EXPECT_EQ(e->readCodes, std::vector<std::int32_t>{1});
  // Without an item the read gives 0, which cannot be told from a stored 0; callers that care must
  // check the item themselves.
  EXPECT_EQ(vesk::ReadItemValue32(nullptr, false, out, T(1)), 0u);
  VariantClear(&out);
}

// A write takes the item, the declared type, an index, the type that index counts in, the value,
// and a bit number with -1 for the whole value. The 32 bits of 16#12345678 go over 16-bit elements
// as 0x5678 and then 0x1234, and a read puts them together again.
TEST_F(ValueTransfer, AWideValueIsSpreadOverArrayElementsLowHalfFirst) {
  SymbolVariable* words = Array(14, 0, 4);
  Text text("305419896");  // 16#12345678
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
  // In a read 0xFFFF asks for the whole value, where a write uses -1.
  ASSERT_EQ(vesk::ReadItemValue(U(words), 1, 0, 0, false, out, code, false, 0xFFFF), S_OK);
  EXPECT_EQ(out.vt, VT_I4);
  EXPECT_EQ(code, 100);
  EXPECT_EQ(out.ulVal, 0x12345678u);

  // Lower bounds: the walk starts at the first index.
  SymbolVariable* from2 = Array(14, 2, 5);
  Text minus("-2");
  EXPECT_EQ(vesk::WriteItemValue(U(from2), 1, 0, 0, &minus.v, -1), S_OK);
  EXPECT_EQ(from2->ArrayObject()->Element(2)->Bits(), 0xFFFEu);
  EXPECT_EQ(from2->ArrayObject()->Element(3)->Bits(), 0xFFFFu);
  EXPECT_EQ(from2->ArrayObject()->Element(4)->writes, 0);
  ASSERT_EQ(vesk::ReadItemValue(U(from2), 1, 0, 0, false, out, code, false, 0xFFFF), S_OK);
  EXPECT_EQ(out.lVal, -2);
  VariantClear(&out);
}

TEST_F(ValueTransfer, InitialValuesGoThroughTheElementsTypeDefinitions) {
  // The short forms of the write and the read, without index or bit, work on the value in the type
  // definition and leave the variable's own value alone. Each element has its own type object, so
  // 0xCAFEBABE can be split into 0xBABE for the first and 0xCAFE for the second.
  SymbolVariable* words = Array(14, 0, 3);
  VARIANT number = Make(VT_UI4, 0xCAFEBABE);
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
  // The unsigned argument selects the overload that takes a number and no declared type; the
  // item's type decides instead, here 18.
  EXPECT_EQ(vesk::WriteItemValue(U(dword), 0xDEADBEEFu), S_OK);
  EXPECT_EQ(dword->Type()->value.vt, VT_UI4);
  EXPECT_EQ(dword->Type()->value.ulVal, 0xDEADBEEFu);
  EXPECT_EQ(dword->writes, 0);
}

TEST_F(ValueTransfer, ANarrowValueIsMergedIntoItsElementAtItsBitPosition) {
  // A value narrower than its element is a read, a merge and a write back. The index times the
  // width of its counting type gives the position: 2 times 8 is bit 16, so 17, or 0x11, replaces
  // 0xBB and the other three bytes stay.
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
  // Cutting 300 to its low byte would store 0x2C, the value already there, so the error code is
  // what tells a refusal from a silent cut.
  Text wide("300");  // 16#12C: no BYTE
  EXPECT_EQ(vesk::WriteItemValue(U(dword), 13, 0, 13, &wide.v, -1), E_INVALIDARG);
  EXPECT_EQ(dword->Bits(), 0xAA11CC2Cu);

  VARIANT out;
  VariantInit(&out);
  std::uint16_t code = 0;
  ASSERT_EQ(vesk::ReadItemValue(U(dword), 13, 2, 13, false, out, code, false, 0xFFFF), S_OK);
  EXPECT_EQ(out.vt, VT_UI1);
  EXPECT_EQ(out.bVal, 0x11);
  // Raw output is 64 bits wide, but the byte must still be cut out of its element first; otherwise
  // the neighbours 0xAA and 0xCC2C would come along.
  ASSERT_EQ(vesk::ReadItemValue(U(dword), 13, 2, 13, false, out, code, true, 0xFFFF), S_OK);
  EXPECT_EQ(out.ullVal, 0x11u) << "raw keeps the declared width";
  // The lowest byte is 0x2C, binary 00101100, where bit 5 is set. The answer has the declared type
  // and holds 1, not the mask 0x20.
  ASSERT_EQ(vesk::ReadItemValue(U(dword), 13, 0, 13, false, out, code, false, 5), S_OK);
  EXPECT_EQ(out.bVal, 1) << "bit 5 of 16#AA11CC2C";
  VariantClear(&out);
}

// The merge must work in 64 bits: with a 32-bit intermediate the upper half 0xAAAAAAAA would be
// lost when the low half is written.
TEST_F(ValueTransfer, ASixtyFourBitElementKeepsAllItsBits) {
  SymbolVariable* real = Scalar(2, VT_R8, 0xAAAAAAAABBBBBBBBull);
  Text low("305419896");  // 16#12345678 into the low 32 bits
  EXPECT_EQ(vesk::WriteItemValue(U(real), 1, 0, 1, &low.v, -1), S_OK);
  EXPECT_EQ(real->value.vt, VT_R8);
  EXPECT_EQ(real->Bits(), 0xAAAAAAAA12345678ull);
  VARIANT out;
  VariantInit(&out);
  std::uint16_t code = 0;
  ASSERT_EQ(vesk::ReadItemValue(U(real), 1, 1, 1, false, out, code, false, 0xFFFF), S_OK);
  EXPECT_EQ(out.ulVal, 0xAAAAAAAAu) << "the element's high half";
  // A read accepts a bit beyond the 32 bits of the declared type, unlike a write, which refuses
  // it. The element's top hex digit is A, binary 1010, so bit 63 is 1.
  ASSERT_EQ(vesk::ReadItemValue(U(real), 1, 0, 1, false, out, code, false, 63), S_OK);
  EXPECT_EQ(out.lVal, 1) << "bit 63 is read from the whole element";
  VariantClear(&out);
}

// The declared type picks the way a text is read. An exponent real must reach all eight bytes,
// since 1e300 is far outside a float, and a based literal such as 16#BEEF is accepted for the
// 16-bit type.
TEST_F(ValueTransfer, TextIsReadAsALiteralOfTheDeclaredType) {
  SymbolVariable* lreal = Scalar(2);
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
  Text hex("16#BEEF");
  EXPECT_EQ(vesk::WriteItemValue(U(word), 14, 0, 0, &hex.v, -1), S_OK);
  EXPECT_EQ(word->Bits(), 0xBEEFu);
}

// Each case must be refused before the first write. The word starts at 0x1234 so that a change
// would be seen, and the write counters also catch a write that stores the same value again.
TEST_F(ValueTransfer, WhatCannotBeWrittenAnswersInvalidArgumentAndWritesNothing) {
  SymbolVariable* word = Scalar(14, VT_UI2, 0x1234);
  SymbolVariable* real = Scalar(27, VT_R4, 0);
  Text bad("12x");
  Text badReal("1.5.5");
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
  // Counters cannot be negative, so a sum of 0 means that none of the three items was written.
  EXPECT_EQ(word->writes + real->writes + untyped->writes, 0);
  EXPECT_EQ(word->Bits(), 0x1234u);
}

// A bit write reads the element, changes one bit and writes it back: 0x0001 with bit 3 set is
// 0x0009, and with bit 0 cleared it is 0x0008.
TEST_F(ValueTransfer, BitWritesSetAndClearOneBit) {
  SymbolVariable* word = Scalar(14, VT_UI2, 0x0001);
  VARIANT on = Make(VT_BOOL, 0xFFFF);
  VARIANT off = Make(VT_BOOL, 0);
  EXPECT_EQ(vesk::WriteItemValue(U(word), 14, 0, 0, &on, 3), S_OK);
  EXPECT_EQ(word->Bits(), 0x0009u);
  EXPECT_EQ(vesk::WriteItemValue(U(word), 14, 0, 0, &off, 0), S_OK);
  EXPECT_EQ(word->Bits(), 0x0008u);
  // A bit past the declared value is refused, never taken modulo its width.
  const int writes = word->writes;
  // Taken modulo 16, bit 19 would be bit 3, which is already set, so the value would not change
  // and just the write count would show it. Bit 16 would become bit 0 and change the value to
  // 0x0009.
  EXPECT_EQ(vesk::WriteItemValue(U(word), 14, 0, 0, &on, 19), E_INVALIDARG);
  EXPECT_EQ(vesk::WriteItemValue(U(word), 14, 0, 0, &on, 16), E_INVALIDARG);
  EXPECT_EQ(word->Bits(), 0x0008u);
  EXPECT_EQ(word->writes, writes);

  // Inside a wider element: the byte with index 1, bit 2 = bit 10.
  SymbolVariable* dword = Scalar(1, VT_I4, 0);
  EXPECT_EQ(vesk::WriteItemValue(U(dword), 13, 1, 13, &on, 2), S_OK);
  EXPECT_EQ(dword->Bits(), 0x400u);
  // Index 3 times 8 plus 7 is bit 31, the sign bit of the VT_I4 element, so the mask has to be
  // built without trouble from the sign.
  EXPECT_EQ(vesk::WriteItemValue(U(dword), 13, 3, 13, &on, 7), S_OK);
  EXPECT_EQ(dword->Bits(), 0x80000400u) << "bit 7 of the byte with index 3";
  EXPECT_EQ(vesk::WriteItemValue(U(dword), 13, 1, 13, &on, 8), E_INVALIDARG)
      << "bit 8 of a BYTE is the next byte's";
  EXPECT_EQ(dword->Bits(), 0x80000400u);

  // A value over two word elements: the other element keeps its value.
  SymbolVariable* words = Array(14, 0, 2);
  // Different values in the two words show which one was touched: bit 3 turns 1 into 9 and must
  // leave the 2 alone.
  words->ArrayObject()->Element(0)->SetBits(VT_UI2, 1);
  words->ArrayObject()->Element(1)->SetBits(VT_UI2, 2);
  EXPECT_EQ(vesk::WriteItemValue(U(words), 1, 0, 0, &on, 3), S_OK);
  EXPECT_EQ(words->ArrayObject()->Element(0)->Bits(), 9u);
  EXPECT_EQ(words->ArrayObject()->Element(1)->Bits(), 2u);
  // Bit 20 of the value lies in its second element (bit 4), not the first.
  EXPECT_EQ(vesk::WriteItemValue(U(words), 1, 0, 0, &on, 20), S_OK);
  EXPECT_EQ(words->ArrayObject()->Element(0)->Bits(), 9u);
  EXPECT_EQ(words->ArrayObject()->Element(1)->Bits(), 0x12u);
  // The value covers bits 0 to 31, so 32 is the first one outside it.
  EXPECT_EQ(vesk::WriteItemValue(U(words), 1, 0, 0, &on, 32), E_INVALIDARG);
}

// The list holds the elements a value occupies, not the whole array: four words are offered and a
// 32-bit value takes two. The SAFEARRAY counts from 0.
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
    // SafeArrayGetElement gives a new reference with each interface pointer, so the loop must
    // release it or TearDown's count would be off.
    element->Release();
  }
  SymbolVariable* dword = Scalar(1);
  // The VARIANT still holds the first list when it is passed again. Its elements must be released
  // when the new list replaces it, which TearDown's count confirms.
  ASSERT_EQ(vesk::ListValueElements(list, U(dword), 13), S_OK);
  SafeArrayGetUBound(list.parray, 1, &high);
  EXPECT_EQ(high, 0) << "a narrow value: the item itself";
  EXPECT_EQ(vesk::ListValueElements(list, U(Scalar(17)), 1), S_FALSE)
      << "elements without a size hold nothing";
  EXPECT_EQ(vesk::ListValueElements(list, nullptr, 1), E_FAIL);
  VariantClear(&list);

  // Bit 20 of a 32-bit value over words: bit 4 of the second element.
  EXPECT_EQ(vesk::SetItemBit(U(words), 1, 0, 0, 20, 1, 7), S_OK);
  const auto& set = words->ArrayObject()->Element(1)->bitSets;
  ASSERT_EQ(set.size(), 1u);
  EXPECT_EQ(set[0].bit, 4u);
  EXPECT_EQ(set[0].value, 1);
  EXPECT_EQ(set[0].flag, 7);
  // Element index 1 counted in bytes adds 8 bits.
  EXPECT_EQ(vesk::SetItemBit(U(words), 1, 13, 1, 3, 0, 0), S_OK);
  EXPECT_EQ(words->ArrayObject()->Element(0)->bitSets.at(0).bit, 11u);
  // A bit past the value is skipped with S_OK, where WriteItemValue answers E_INVALIDARG. Without
  // the limit, bit 40 would land in element 2 as bit 8.
  EXPECT_EQ(vesk::SetItemBit(U(words), 1, 0, 0, 40, 1, 0), S_OK);
  EXPECT_TRUE(words->ArrayObject()->Element(2)->bitSets.empty()) << "outside the value";
  EXPECT_EQ(vesk::SetItemBit(U(Scalar(17)), 1, 0, 0, 1, 1, 0), E_INVALIDARG);
}

// The display number selects the base: 0 binary, 1 decimal, 2 hexadecimal, 3 octal. In decimal the
// data type decides the sign, so the bits 0xFFFFFFFF are -1 for type 1 and 4294967295 for type 18.
// Type 43 is shown in binary even with display 1.
TEST_F(ValueTransfer, ValuesAsText) {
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

  // TypedValueToText gets a bare pointer, so the type alone says how many bytes are read, and each
  // variable must have the width of its type. An unknown type or a null pointer gives an empty
  // text.
  const std::int16_t minus300 = -300;
  const float onePointFive = 1.5f;
  const std::uint8_t byte = 0xAB;
  const std::int16_t truth = 1;
  const char* name = "pump";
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
    // The string comes back both as result and in out. It is one string, so it is freed once.
    BSTR returned = vesk::TypedValueToText(out, T(m.type), m.value, m.display);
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
  // The test gives up its own reference at once; the reference held by the type must keep the
  // texts alive for the lookups below.
  texts->Release();
  const std::int16_t running = 2, unknown = 5;
  BSTR out = nullptr;
  // The 16-bit value is looked up among the texts of the variable's type: 2 gives "Running", while
  // 5 has no entry and gives an empty text, not the number.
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

// Switching on reads the item's value once with code 0x68 and then sets (-1, -1); switching off
// sets (0, 0) without reading, so one read is recorded for two calls.
TEST_F(ValueTransfer, BoolKindItems) {
  SymbolType* item = TypeOf(0);
  IUnknown* u = static_cast<ITolvTypeDefinition*>(item);
  EXPECT_EQ(vesk::SetBoolKindItem(u, true), E_INVALIDARG) << "not a Boolean item";
  EXPECT_EQ(vesk::SetBoolKindItem(nullptr, false), E_INVALIDARG);
  item->offerBoolItem = true;
  item->value = Make(VT_BOOL, 0xFFFF);
  EXPECT_EQ(vesk::SetBoolKindItem(u, true), S_OK);
  EXPECT_EQ(vesk::SetBoolKindItem(u, false), S_OK);
  using Set = std::pair<std::int32_t, std::int32_t>;
  EXPECT_EQ(item->boolSets, (std::vector<Set>{{-1, -1}, {0, 0}}));
  EXPECT_EQ(item->readCodes, std::vector<std::int32_t>{0x68});
  // With a failing read the call must stop before it sets anything, so the number of recorded sets
  // stays at 2.
  item->boolReadAnswer = E_FAIL;
  EXPECT_EQ(vesk::SetBoolKindItem(u, true), E_FAIL) << "the read's code";
  EXPECT_EQ(item->boolSets.size(), 2u);
}

// ---- the value transfer against a reference of the test's own -------------------------

// The transfer's data types (the host's numbering) with their widths and,
// for the integer ones, their ranges; the automation type an element of
// the type is held in.
struct TransferType {
  int type, bits;
  bool real;
  // Both stay 0 for the reals, whose edges come from texts instead. 64 bits leave room for one
  // step past the ends of a 32-bit type, which EdgeTexts needs.
  long long low, high;
  std::uint16_t vt;
};
constexpr TransferType kTransferTypes[] = {
    {0, 1, false, 0, 1, VT_BOOL},
    {1, 32, false, -2147483648ll, 2147483647ll, VT_I4},
    {2, 64, true, 0, 0, VT_R8},
    {13, 8, false, 0, 255, VT_UI1},
    {14, 16, false, 0, 65535, VT_UI2},
    {18, 32, false, 0, 4294967295ll, VT_UI4},
    {25, 16, false, -32768, 32767, VT_I2},
    {26, 16, false, 0, 65535, VT_UI2},
    {27, 32, true, 0, 0, VT_R4},
    {43, 16, false, -32768, 65535, VT_I2},  // an enumeration: 16 bits of either sign
};

// A shift by 64 is undefined for a 64-bit number, so the full width is a case of its own. Mask(8)
// is 0xFF.
std::uint64_t Mask(int bits) { return bits >= 64 ? ~0ull : (1ull << bits) - 1; }

// The reference reading of a real text: the C library's correctly rounded
// nearest float or double; nothing for an infinity or for a number other
// than 0 that comes out 0.
std::optional<std::uint64_t> ReferenceReal(const std::string& text, bool single) {
  // Looks for a digit other than 0 before the exponent letter. Without an exponent the second
  // search gives npos, the largest value: "1.5" finds its 1 in front of it and is true, while
  // "-0.0" compares npos with npos and is false.
  const bool nonZero = text.find_first_of("123456789") < text.find_first_of("eE");
  if (single) {
    // Read directly as a float: going through a double would round twice and could give a
    // neighbouring value.
    const float f = std::strtof(text.c_str(), nullptr);
    if (std::isinf(f) || (f == 0 && nonZero)) return std::nullopt;
    std::uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
  }
  const double d = std::strtod(text.c_str(), nullptr);
  if (std::isinf(d) || (d == 0 && nonZero)) return std::nullopt;
  return DoubleBits(d);
}

// Texts of a type at and past both edges, each with its value's bits (none
// when the type holds no such value).
std::vector<std::pair<std::string, std::optional<std::uint64_t>>> EdgeTexts(const TransferType& t) {
  std::vector<std::pair<std::string, std::optional<std::uint64_t>>> texts;
  if (t.real) {
    const bool single = t.bits == 32;
    const std::vector<std::string> reals =
        single ? std::vector<std::string>{"3.4028235e38", "-3.4028235e38", "3.4028236e38",
                                          "1.0e-45", "-1.0e-45", "7.0e-46", "-0.0", "1.5"}
               : std::vector<std::string>{"1.7976931348623157e308", "-1.7976931348623157e308",
                                          "1.7976931348623159e308", "4.9406564584124654e-324",
                                          "-4.9406564584124654e-324", "2.4e-324", "2.2250738585072011e-308",
                                          "-0.0"};
    for (const std::string& r : reals) texts.emplace_back(r, ReferenceReal(r, single));
    return texts;
  }
  for (const long long v : {t.low - 1, t.low, t.high, t.high + 1}) {
    std::optional<std::uint64_t> bits;
    // A negative number keeps the two's complement bits of its width, so -32768 in 16 bits becomes
    // 0x8000.
    if (v >= t.low && v <= t.high) bits = static_cast<std::uint64_t>(v) & Mask(t.bits);
    texts.emplace_back(std::to_string(v), bits);
  }
  return texts;
}

// Every declared type written as text into items of every element type (a
// variable, arrays of 2, 3, 4 and 8 elements), at and past both edges of
// the declared type: the bits the reference says in the elements the
// reference says, or E_INVALIDARG with nothing written. A value narrower
// than an element goes into its low bits and keeps the others; a wider one
// fills the elements it needs, low bits first, and needs all of them.
TEST_F(ValueTransfer, EveryDeclaredTypeIntoEveryItemTypeAtAndPastBothEdges) {
  // A mixed pattern in the items shows lost neighbours. Elements get it shifted by their index, so
  // as bytes the first holds 0xA5 and the second 0xD2, and a value put into the wrong element is
  // noticed.
  constexpr std::uint64_t kBefore = 0xA5A5A5A5A5A5A5A5ull;
  int written = 0, refused = 0;
  for (const TransferType& declared : kTransferTypes) {
    for (const auto& [text, value] : EdgeTexts(declared)) {
      for (const TransferType& item : kTransferTypes) {
        for (const std::uint32_t count : {1u, 2u, 3u, 4u, 8u}) {
          SCOPED_TRACE(text + " as type " + std::to_string(declared.type) + " into " +
                       std::to_string(count) + " of type " + std::to_string(item.type));
          SymbolVariable* v = count == 1 ? Scalar(item.type) : Array(item.type, 0, count);
          v->SetBits(item.vt, kBefore & Mask(item.bits));
          std::vector<SymbolVariable*> elements;
          for (std::uint32_t k = 0; count > 1 && k < count; ++k) {
            elements.push_back(v->ArrayObject()->Element(k));
            elements.back()->SetBits(item.vt, (kBefore >> k) & Mask(item.bits));
          }
          Text t(text.c_str());
          const HRESULT hr =
              vesk::WriteItemValue(U(v), static_cast<std::uint16_t>(declared.type), 0, 0, &t.v, -1);
          // An item of equal width is not narrow; it takes the path over elements and uses one of
          // them. A wider value needs its full width: 64 bits fit four 16-bit elements, but three
          // give 48 and are refused.
          const bool narrow = item.bits > declared.bits;
          const bool holds = narrow || static_cast<int>(count) * item.bits >= declared.bits;
          if (!value || !holds) {
            ++refused;
            EXPECT_EQ(hr, E_INVALIDARG);
            // Counts the variable and its elements together, so a transfer that fills some
            // elements before it finds too little room is caught.
            int writes = v->writes;
            for (SymbolVariable* e : elements) writes += e->writes;
            EXPECT_EQ(writes, 0);
            continue;
          }
          ++written;
          ASSERT_EQ(hr, S_OK);
          if (narrow) {
            // The item itself, its low bits replaced.
            const std::uint64_t keep = kBefore & Mask(item.bits) & ~Mask(declared.bits);
            EXPECT_EQ(v->Bits() & Mask(item.bits), keep | *value);
            EXPECT_EQ(v->value.vt, item.vt);
            continue;
          }
          // The division leaves no remainder, because of the widths 1, 8, 16, 32 and 64 each one
          // divides the larger ones: 64 bits over 16-bit elements use 4.
          const std::uint32_t used = static_cast<std::uint32_t>(declared.bits / item.bits);
          for (std::uint32_t k = 0; k < count; ++k) {
            SymbolVariable* e = count == 1 ? v : elements[k];
            const std::uint64_t want =
                k < used ? (*value >> (k * item.bits)) & Mask(item.bits) : (kBefore >> k) & Mask(item.bits);
            EXPECT_EQ(e->Bits() & Mask(item.bits), want) << "element " << k;
            // One write for a used element and none for the others, so rewriting an untouched
            // neighbour with its old value also fails.
            EXPECT_EQ(e->writes, k < used ? 1 : 0) << "element " << k;
          }
        }
      }
    }
  }
  // The two counters show that the loops really reached both outcomes. There are 48 texts, 10 item
  // types and 5 counts, which makes 2400 transfers in all.
  EXPECT_GT(written, 500);
  EXPECT_GT(refused, 500);
}

// An initial value given as a number: the number itself, in the declared
// type's range and kind, never its bits read as another type.
TEST_F(ValueTransfer, AnInitialValueIsTheNumberItHolds) {
  const float fmax = FLT_MAX, fmin = std::numeric_limits<float>::denorm_min(), inf = INFINITY;
  const double nan = std::nan("");
  // Widens a float's four bytes to the 64 bits Make takes, with zeros above them.
  auto f = [](float x) {
    std::uint32_t b;
    std::memcpy(&b, &x, 4);
    return static_cast<std::uint64_t>(b);
  };
  // The VARIANT's number is checked against the declared type, not its bits: VT_I4 with 0xFFFF8000
  // is -32768 and fits type 25 as 0x8000, but 65535 is refused by type 13 and not cut to 0xFF.
  // Between the real types a number passes if it stays exactly the same, so 1.5 does and 0.1 as a
  // double does not fit a float.
  const struct {
    int declared, item;
    VARIANT value;
    std::optional<std::uint64_t> bits;
  } cases[] = {
      {25, 25, Make(VT_I4, 70000), std::nullopt},  // a DINT's value into an INT
      {25, 25, Make(VT_I4, 0xFFFF8000), 0x8000},
      {13, 13, Make(VT_UI4, 65535), std::nullopt},
      {13, 13, Make(VT_UI1, 255), 0xFF},
      {25, 25, Make(VT_R4, f(1.5f)), std::nullopt},  // a real into an integer
      {27, 27, Make(VT_I4, 5), std::nullopt},        // an integer into a real
      {27, 27, Make(VT_R8, DoubleBits(0.1)), std::nullopt},  // no float is 0.1
      {27, 27, Make(VT_R8, DoubleBits(1.5)), 0x3FC00000},
      {27, 27, Make(VT_R4, f(fmax)), 0x7F7FFFFF},
      {27, 27, Make(VT_R4, f(-fmin)), 0x80000001},
      {27, 27, Make(VT_R4, f(inf)), std::nullopt},
      {2, 2, Make(VT_R8, DoubleBits(nan)), std::nullopt},
      {2, 2, Make(VT_R8, 1), 1},  // the smallest subnormal double
      {2, 2, Make(VT_R4, f(1.5f)), DoubleBits(1.5)},
      {0, 0, Make(VT_BOOL, 0xFFFF), 1},
      {1, 1, Make(VT_I8, ~0ull), 0xFFFFFFFF},
      {1, 1, Make(VT_UI8, 1ull << 40), std::nullopt},
      {18, 18, Make(VT_UI8, 0xFFFFFFFF), 0xFFFFFFFF},
      {43, 25, Make(VT_I4, 65535), 0xFFFF},
      {43, 25, Make(VT_I4, 65536), std::nullopt},
      {1, 25, Make(VT_I4, 5), std::nullopt},  // a DINT over one INT: no room
      {27, 25, Make(VT_R4, f(1.5f)), std::nullopt},
      {25, 25, Make(VT_EMPTY, 0), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.declared) + " into " + std::to_string(c.item) + ", vt " +
                 std::to_string(c.value.vt));
    SymbolVariable* v = Scalar(c.item);
    VARIANT value = c.value;
    EXPECT_EQ(vesk::WriteItemValue(U(v), static_cast<std::uint16_t>(c.declared), &value),
              c.bits ? S_OK : E_INVALIDARG);
    // The mask follows the item's type. For type 0 it is 32 bits wide, so a true of 0xFFFF must
    // really be stored as 1.
    if (c.bits)
      EXPECT_EQ(Bits(v->Type()->value) & Mask(c.item == 2 ? 64 : c.item == 13 ? 8 : c.item == 25 || c.item == 43 ? 16 : 32), *c.bits);
    else
      EXPECT_EQ(v->Type()->writes, 0);
  }
  // An LREAL over three INTs has no room for its top word; over four it
  // fills them all.
  for (const std::uint32_t count : {3u, 4u}) {
    SymbolVariable* words = Array(25, 0, count);
    Text oneAndAHalf("1.5");
    // Three words hold 48 of the 64 bits, and then not even the first three may be written.
    EXPECT_EQ(vesk::WriteItemValue(U(words), 2, 0, 0, &oneAndAHalf.v, -1), count == 4 ? S_OK : E_INVALIDARG);
    for (std::uint32_t k = 0; k < count; ++k)
      EXPECT_EQ(words->ArrayObject()->Element(k)->writes, count == 4 ? 1 : 0);
    if (count == 4) {
      // 1.5 as a double is 0x3FF8000000000000, and with the low word first its top word belongs in
      // the last element.
      EXPECT_EQ(words->ArrayObject()->Element(3)->Bits() & 0xFFFF, 0x3FF8u);
    }
  }
  // The 32-bit number form: a number of the item's own type.
  SymbolVariable* real = Scalar(27);
  SymbolVariable* integer = Scalar(25);
  // The pattern of 1.5f is taken as the integer it is, and an integer is no value for a real item.
  // The next one fails by range, as 70000 is above 32767.
  EXPECT_EQ(vesk::WriteItemValue(U(real), 0x3FC00000u), E_INVALIDARG);
  EXPECT_EQ(vesk::WriteItemValue(U(integer), 70000u), E_INVALIDARG);
  EXPECT_EQ(vesk::WriteItemValue(U(integer), 32767u), S_OK);
  EXPECT_EQ(real->Type()->writes, 0);
  // A declared type of no bit size holds nothing.
  Text five("5");
  // Types 17 and 33 have the bit size 0, so the write is refused although the text and the item
  // are good.
  EXPECT_EQ(vesk::WriteItemValue(U(integer), 17, 0, 0, &five.v, -1), E_INVALIDARG);
  EXPECT_EQ(vesk::WriteItemValue(U(integer), 33, 0, 0, &five.v, -1), E_INVALIDARG);
  // A narrow value that would run past its element.
  SymbolVariable* dword = Scalar(1, VT_I4, 0);
  // Byte 3 starts at bit 24, and 24 + 16 is past the 32 bits of the element. At byte 2 the value
  // ends exactly at bit 32, so 5 is stored as 0x50000.
  EXPECT_EQ(vesk::WriteItemValue(U(dword), 25, 3, 13, &five.v, -1), E_INVALIDARG)
      << "an INT at byte 3 of a DINT";
  EXPECT_EQ(vesk::WriteItemValue(U(dword), 25, 2, 13, &five.v, -1), S_OK);
  EXPECT_EQ(dword->Bits() & 0xFFFFFFFF, 0x50000u);
}

// The text VariantToText gives of every real value: the one the literal
// reader of WriteItemValue reads back to the same bits (subnormal values,
// both zeros, both ends included); no text for an infinity or a NaN, nor
// for a value shown as another type's.
TEST_F(ValueTransfer, EveryRealPrintsTheTextThatReadsBackToItsBits) {
  // The chosen patterns are the smallest and largest subnormals, the smallest normal value, both
  // zeros, both finite ends, a few values that need many digits, and infinities and NaNs of either
  // sign.
  std::vector<std::uint32_t> floats = {0x00000001, 0x80000001, 0x007FFFFF, 0x00800000, 0x00000000,
                                       0x80000000, 0x7F7FFFFF, 0xFF7FFFFF, 0x3F800001, 0x4B800001,
                                       0x7F800000, 0xFF800000, 0x7FC00000, 0xFFC00001, 0x7F800001};
  std::vector<std::uint64_t> doubles = {
      0x1ull, 0x8000000000000001ull, 0x000FFFFFFFFFFFFFull, 0x0010000000000000ull, 0x0ull,
      0x8000000000000000ull, 0x7FEFFFFFFFFFFFFFull, 0xFFEFFFFFFFFFFFFFull, 0x3FB999999999999Aull,
      0x0000000000000F00ull, 0x7FF0000000000000ull, 0xFFF0000000000000ull, 0x7FF8000000000000ull,
      0xFFF0000000000001ull};
  // A fixed start makes the pseudo-random values the same in each run, so a failure can be
  // repeated. The start must not be 0, because shifts and exclusive ors would then give 0 for
  // ever.
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  const auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  for (int i = 0; i < 400; ++i) {
    floats.push_back(static_cast<std::uint32_t>(next()));
    doubles.push_back(next());
  }
  for (int i = 0; i < 100; ++i) {
    // The mask clears the exponent and keeps sign and fraction. Random bits have a zero exponent
    // in just one of 256 floats and one of 2048 doubles, too seldom to test this range well.
    floats.push_back(static_cast<std::uint32_t>(next()) & 0x807FFFFFu);  // subnormal
    doubles.push_back(next() & 0x800FFFFFFFFFFFFFull);
  }
  for (const bool single : {true, false}) {
    const std::size_t n = single ? floats.size() : doubles.size();
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint64_t bits = single ? floats[i] : doubles[i];
      SCOPED_TRACE(testing::Message() << std::hex << bits);
      const int type = single ? 27 : 2;
      const VARIANT value = Make(single ? VT_R4 : VT_R8, bits);
      // Needed just to ask whether the value is finite; a float goes into a double without change.
      double number;
      if (single) {
        float x;
        const auto b = static_cast<std::uint32_t>(bits);
        std::memcpy(&x, &b, 4);
        number = x;
      } else {
        std::memcpy(&number, &bits, 8);
      }
      // Filled before the call, so a failure can be seen to empty it.
      VARIANT out = Make(VT_I4, 7);
      const HRESULT hr = vesk::VariantToText(T(type), value, out, 1);
      BSTR memory = nullptr;
      // For type 27 four bytes are read from this 64-bit variable, which are the float's bits on a
      // little-endian machine.
      vesk::TypedValueToText(memory, T(type), &bits, 1);
      const std::string inMemory = com::Utf8FromBstr(memory);
      SysFreeString(memory);
      if (!std::isfinite(number)) {
        EXPECT_EQ(hr, E_INVALIDARG);
        EXPECT_EQ(out.vt, VT_EMPTY);
        EXPECT_EQ(inMemory, "");
        continue;
      }
      ASSERT_EQ(hr, S_OK);
      ASSERT_EQ(out.vt, VT_BSTR);
      const std::string text = com::Utf8FromBstr(out.bstrVal);
      VariantClear(&out);
      EXPECT_EQ(inMemory, text);
      // If the reference holds no value, the inverted bits stand in for it. They differ from bits
      // in each place, so the comparison is sure to fail.
      EXPECT_EQ(ReferenceReal(text, single).value_or(~bits), bits) << text;
      SymbolVariable* v = Scalar(type);
      Text back(text.c_str());
      ASSERT_EQ(vesk::WriteItemValue(U(v), static_cast<std::uint16_t>(type), 0, 0, &back.v, -1), S_OK)
          << text;
      // Bits are compared and not numbers, since 0.0 == -0.0 would hide a lost sign.
      EXPECT_EQ(v->Bits() & Mask(single ? 32 : 64), bits) << text;
    }
  }
  // The texts of the edges.
  const struct {
    int type;
    VARIANT value;
    const char* text;
  } edges[] = {
      {2, Make(VT_R8, 1), "4.940656e-324"},
      {2, Make(VT_R8, 0x8000000000000001ull), "-4.940656e-324"},
      {2, Make(VT_R8, 0x7FEFFFFFFFFFFFFFull), "1.7976931348623157e+308"},
      {27, Make(VT_R4, 0x7F7FFFFF), "3.4028235e+38"},
      {27, Make(VT_R4, 1), "1.401298e-45"},
      {27, Make(VT_R4, 0x80000000), "-0.0"},
      {2, Make(VT_R4, 0x3FC00000), "1.5"},  // a float shown as an LREAL: the same number
  };
  for (const auto& e : edges) {
    VARIANT out;
    VariantInit(&out);
    ASSERT_EQ(vesk::VariantToText(T(e.type), e.value, out, 1), S_OK) << e.text;
    EXPECT_EQ(com::Utf8FromBstr(out.bstrVal), e.text);
    VariantClear(&out);
  }
  // Values no text of the type shows.
  const struct {
    int type;
    VARIANT value;
    int display;
  } none[] = {
      {27, Make(VT_R8, DoubleBits(0.1)), 1},   // no REAL is 0.1
      {27, Make(VT_I4, 5), 1},                 // an integer is no REAL
      {1, Make(VT_R4, 0x3FC00000), 1},         // a real is no DINT
      {1, Make(VT_UI4, 0xFFFFFFFF), 1},        // past a DINT
      {14, Make(VT_I2, 0xFFFF), 2},            // -1 is no WORD
      {13, Make(VT_I4, 256), 1},
      {0, Make(VT_I4, 2), 1},
      {25, Make(VT_EMPTY, 0), 1},
      {25, Make(VT_UNKNOWN, 0), 1},
      {17, Make(VT_R8, 0x7FF8000000000000ull), 103},
  };
  for (const auto& c : none) {
    SCOPED_TRACE(std::to_string(c.type) + ", vt " + std::to_string(c.value.vt));
    // A failed call must replace this old value by VT_EMPTY, so that a caller who ignores the
    // result does not take it for the text.
    VARIANT out = Make(VT_I4, 1);
    EXPECT_EQ(vesk::VariantToText(T(c.type), c.value, out, c.display), E_INVALIDARG);
    EXPECT_EQ(out.vt, VT_EMPTY);
  }
}

}  // namespace
