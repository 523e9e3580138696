// evesk_datatypes.cpp - data types and value transfer of the newer-family
// compiler over the host's type interfaces. Result codes of the host's reads
// are not examined: a read that fails leaves its value 0.
#include "vesktypes/evesk_datatypes.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "sorn/hvariable.h"
#include "tolv/tolv.h"
#include "vesktypes/evesk_slotvalue.h"
#include "vesktypes/evesk_symbolsizes.h"
#include "vesktypes/evesk_typedconstant.h"

namespace logic_compiler::vesk {
namespace {

// The host's type interfaces number their data types as declarations do
// (HDataTypeCode); an EDataType of this file carries that number.
constexpr EDataType Type(int n) { return static_cast<EDataType>(n); }
constexpr EDataType kUnknownType = Type(HDT_UNKNOWN);
constexpr std::uint16_t kWholeValue = 0xFFFF;  // ReadItemValue's bit index for the value

// Host type codes 1..14 (index = code - 1) with their data types and bits.
struct TypeCodeRow {
  int dataType;
  int bits;
};
constexpr TypeCodeRow kTypeCodes[] = {
    {HDT_BOOL, 1},   {HDT_WORD, 16},        {HDT_OTHER, 0}, {HDT_BYTE, 8},       {HDT_DINT, 32},
    {HDT_DWORD, 32}, {HDT_INT, 16},         {HDT_REAL, 32}, {HDT_UINT, 16},      {HDT_STRUCTURE, 0},
    {HDT_LREAL, 64}, {HDT_ENUMERATION, 16}, {HDT_ARRAY, 0}, {HDT_ARRAY_PAIR, 0},
};
static_assert(std::size(kTypeCodes) == 14);
constexpr int kTypeCodeOtherType = HDT_OTHER;  // codes 0, 3 and above 14

// ComPtr out slot for QueryInterface.
template <class I>
void** Out(ComPtr<I>& p) {
  return reinterpret_cast<void**>(p.ReleaseAndGetAddressOf());
}

template <class I>
ComPtr<I> Query(IUnknown* object, REFIID iid) {
  ComPtr<I> p;
  if (object && object->QueryInterface(iid, Out(p)) != S_OK) p.Reset();
  return p;
}

std::uint64_t VariantBits(const VARIANT& v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v.llVal, sizeof bits);
  return bits;
}

std::int32_t VariantInteger(const VARIANT& v) {
  switch (v.vt) {
    case VT_BOOL:
    case VT_I2:
      return v.iVal;
    case VT_UI1:
      return v.bVal;
    case VT_UI2:
      return v.uiVal;
    default:
      return v.lVal;
  }
}

std::uint64_t LowBits(int bits) {
  return bits >= 64 ? UINT64_MAX : bits <= 0 ? 0 : (std::uint64_t{1} << bits) - 1;
}
std::uint64_t ShiftLeft(std::uint64_t v, std::uint64_t n) { return n >= 64 ? 0 : v << n; }
std::uint64_t ShiftRight(std::uint64_t v, std::uint64_t n) { return n >= 64 ? 0 : v >> n; }

int Bits(int type) { return DataTypeBits(Type(type)); }

// The elementary data type (EDataType of the instruction set) whose
// literals a declared type's text is read as; -1 for none.
int ElementarySlot(int declaredType) {
  switch (declaredType) {
    case HDT_BOOL: return DT_BOOL;
    case HDT_DINT: return DT_DINT;
    case HDT_LREAL: return DT_LREAL;
    case HDT_BYTE:
    case HDT_BYTE_PAIR: return DT_BYTE;
    case HDT_WORD:
    case HDT_WORD_PAIR: return DT_WORD;
    case HDT_DWORD: return DT_DWORD;
    case HDT_INT: return DT_INT;
    case HDT_UINT: return DT_UINT;
    case HDT_REAL: return DT_REAL;
    default: return -1;
  }
}

// The reading code of a data type.
std::int32_t ReadingCode(EDataType type) {
  switch (static_cast<int>(type)) {
    case HDT_BOOL:
      return 0x68;
    case HDT_LREAL:
      return 0x67;
    case HDT_REAL:
      return 0x66;
    case HDT_ENUMERATION:
      return 1;
    default:
      return 0x6C;
  }
}

ComPtr<ITolvTypeDefinition> TypeDefinitionOf(ITolvSymbolVariable* item) {
  ComPtr<IUnknown> type;
  if (item) item->GetTypeDefinition(type.ReleaseAndGetAddressOf());
  return Query<ITolvTypeDefinition>(type.Get(), IID_ITolvTypeDefinition);
}

// The data type of the item's elements.
EDataType ElementType(ITolvSymbolVariable* item) {
  ComPtr<IUnknown> type;
  item->GetTypeDefinition(type.ReleaseAndGetAddressOf());
  return GetItemDataType(type.Get());
}

std::uint64_t ReadBits(ITolvSymbolVariable* item, bool fromTypeDefinition, VARIANT& out,
                       EDataType type, bool wide) {
  VariantClear(&out);
  if (!item) return 0;
  const std::int32_t code = ReadingCode(type);
  if (fromTypeDefinition) {
    if (ComPtr<ITolvTypeDefinition> definition = TypeDefinitionOf(item))
      definition->ReadValue(code, -1, &out);
  } else {
    item->ReadValue(code, -1, 0, &out);
  }
  if (static_cast<int>(type) == HDT_BOOL) return out.iVal != 0 ? 1 : 0;
  const std::uint64_t bits = VariantBits(out);
  return wide && static_cast<int>(type) == HDT_LREAL ? bits : bits & 0xFFFFFFFFu;
}

// Visits the elements that hold a value of bitsA bits, elementBits each,
// row by row from the lower bounds, until their bits cover the value; the
// variable itself when it has no dimensions. An element the host does not
// give is visited as null. Nothing is visited for elements without a size.
void ForEachValueElement(ITolvSymbolVariable* variable, int bitsA, int elementBits,
                         const std::function<void(ITolvSymbolVariable*)>& visit) {
  if (elementBits <= 0) return;
  SymbolHolder holder(variable);
  std::uint32_t end1, end2, low1, low2;
  const bool dimensions = QuerySymbolDimensions(holder, end1, end2, low1, low2);
  int covered = 0;
  for (std::uint32_t i = low1; i < end1 && covered < bitsA; ++i) {
    for (std::uint32_t j = low2; j < end2 && covered < bitsA; ++j) {
      ComPtr<ITolvSymbolVariable> element;
      if (!dimensions) {
        element = ComPtr<ITolvSymbolVariable>(variable);
      } else if (holder.Get()) {
        ComPtr<IUnknown> object;
        holder.Get()->GetElement(i, j, object.ReleaseAndGetAddressOf());
        element = Query<ITolvSymbolVariable>(object.Get(), IID_ITolvSymbolVariable);
      }
      visit(element.Get());
      covered += elementBits;
    }
  }
}

}  // namespace

// ---- type tables -----------------------------------------------------------------

EDataType TypeCodeToDataType(std::uint32_t code) {
  const std::uint32_t c = code & 0xFF;
  if (c == 0 || c == 3 || c > std::size(kTypeCodes)) return Type(kTypeCodeOtherType);
  return Type(kTypeCodes[c - 1].dataType);
}

std::uint16_t DataTypeToTypeCode(EDataType type) {
  if (static_cast<int>(type) == HDT_BY_NAME) return 10;  // a structure converts back as 33 does
  for (std::size_t i = 0; i < std::size(kTypeCodes); ++i)
    if (i + 1 != 3 && kTypeCodes[i].dataType == static_cast<int>(type))
      return static_cast<std::uint16_t>(i + 1);
  return 0;
}

int DataTypeBitSize(EDataType type) {
  for (const TypeCodeRow& row : kTypeCodes)
    if (row.dataType == static_cast<int>(type)) return row.bits;
  return 0;
}

void DataTypeSize(EDataType type, bool inBits, int& size) {
  const int bits = DataTypeBitSize(type);
  size = inBits ? bits : (bits > 16 ? bits / 16 : 1);
}

int DataTypeBits(EDataType type) {
  int size = 0;
  DataTypeSize(type, true, size);
  return size;
}

EDataType GetItemDataType(IUnknown* typeObject) {
  ComPtr<ITolvElementaryType> elementary =
      Query<ITolvElementaryType>(typeObject, IID_ITolvElementaryType);
  if (!elementary) return kUnknownType;
  std::int32_t kind = 0;
  if (elementary->GetElementaryKind(-1, 0, 0, &kind) != S_OK) {
    return Query<ITolvStructuredType>(typeObject, IID_ITolvStructuredType) ? Type(HDT_BY_NAME)
                                                                           : kUnknownType;
  }
  if (kind == 1) {
    GUID integer{};
    if (ComPtr<ITolvIntegerType> info = Query<ITolvIntegerType>(typeObject, IID_ITolvIntegerType))
      info->GetIntegerType(&integer);
    if (integer == kTolvIntegerUnsigned8) return Type(HDT_BYTE);
    if (integer == kTolvIntegerSigned16) return Type(HDT_INT);
    if (integer == kTolvIntegerBits16) return Type(HDT_WORD);
    if (integer == kTolvIntegerUnsigned16) return Type(HDT_UINT);
    if (integer == kTolvIntegerUnsigned32) return Type(HDT_DWORD);
  } else if (kind == 2) {
    if (ComPtr<ITolvRealTypeInfo> real = Query<ITolvRealTypeInfo>(typeObject, IID_ITolvRealTypeInfo)) {
      std::int32_t isDouble = 0;
      real->GetIsDouble(&isDouble);
      if (isDouble == 0) return Type(HDT_REAL);
    }
  }
  return Type(kind);
}

// ---- host values -----------------------------------------------------------------

namespace {

// Sets out to a new value of type vt (its value bytes zeroed) and code.
void Become(VARIANT& out, std::uint16_t vt, std::uint16_t& code, std::uint16_t newCode) {
  VariantClear(&out);
  out.vt = vt;
  code = newCode;
}

// The rows both forms share: the value's low bits, cut to the width of
// the automation type.
struct HostValueRow {
  int type;
  std::uint16_t vt, code;
  int bits;
};
constexpr HostValueRow kHostValues[] = {
    {0, VT_BOOL, 0x68, 1},  {1, VT_I4, 100, 32},   {13, VT_UI1, 0x6E, 8}, {14, VT_UI2, 0x6D, 16},
    {26, VT_UI2, 0x6D, 16}, {18, VT_UI4, 0x6C, 32}, {25, VT_I2, 0x65, 16}, {43, VT_I2, 1, 16},
};

// False for a type the rows do not convert.
bool CommonHostValue(int type, std::uint32_t low, std::uint16_t& code, VARIANT& out) {
  for (const HostValueRow& row : kHostValues) {
    if (row.type != type) continue;
    Become(out, row.vt, code, row.code);
    const std::uint64_t bits = low & LowBits(row.bits);
    std::memcpy(&out.llVal, &bits, sizeof bits);  // little-endian: the low bytes
    return true;
  }
  return false;
}

void SetFloatBits(VARIANT& out, std::uint32_t bits) { std::memcpy(&out.fltVal, &bits, 4); }

}  // namespace

void DataTypeToHostValue(EDataType type, std::uint64_t value, std::uint16_t& code, VARIANT& out,
                         bool raw) {
  if (raw) {
    Become(out, VT_UI8, code, 5);
    out.ullVal = value;
    return;
  }
  const auto low = static_cast<std::uint32_t>(value);
  switch (static_cast<int>(type)) {
    case HDT_LREAL:
      Become(out, VT_R8, code, 0x67);
      std::memcpy(&out.dblVal, &value, 8);
      return;
    case HDT_REAL: {
      const bool wasReal = out.vt == VT_R4 || out.vt == VT_R8;
      Become(out, VT_R4, code, wasReal ? 0x66 : 0xFFFF);
      SetFloatBits(out, low);
      return;
    }
    default:
      CommonHostValue(static_cast<int>(type), low, code, out);
  }
}

void DataTypeToHostValue32(EDataType type, std::uint32_t value, std::uint16_t& code,
                           VARIANT& out, bool raw) {
  if (raw) {
    Become(out, VT_UI4, code, 5);
    out.ulVal = value;
    return;
  }
  if (static_cast<int>(type) == HDT_REAL) {
    const std::uint16_t before = out.vt;
    const std::uint16_t keep = code;
    Become(out, VT_R4, code, before == VT_R4 ? 0x66 : before == VT_R8 ? keep : 0xFFFF);
    SetFloatBits(out, value);
    return;
  }
  CommonHostValue(static_cast<int>(type), value, code, out);
}

std::uint32_t ReadItemValue32(ITolvSymbolVariable* item, bool fromTypeDefinition, VARIANT& out,
                              EDataType type) {
  return static_cast<std::uint32_t>(ReadBits(item, fromTypeDefinition, out, type, false));
}

std::uint64_t ReadItemValue64(ITolvSymbolVariable* item, bool fromTypeDefinition, VARIANT& out,
                              EDataType type) {
  return ReadBits(item, fromTypeDefinition, out, type, true);
}

// ---- value transfer --------------------------------------------------------------

namespace {

// A number an automation value holds: an integer exactly, or a real (a
// float's value when single).
struct HeldNumber {
  SlotValue value;
  bool single = false;
};

bool NumberOf(const VARIANT& v, HeldNumber& out) {
  switch (v.vt) {
    case VT_I1: out.value = SlotValue::Integer(v.cVal); return true;
    case VT_I2: out.value = SlotValue::Integer(v.iVal); return true;
    case VT_I4:
    case VT_INT: out.value = SlotValue::Integer(v.lVal); return true;
    case VT_I8: out.value = SlotValue::Integer(v.llVal); return true;
    case VT_UI1: out.value = SlotValue::Integer(v.bVal); return true;
    case VT_UI2: out.value = SlotValue::Integer(v.uiVal); return true;
    case VT_UI4:
    case VT_UINT: out.value = SlotValue::Integer(v.ulVal); return true;
    case VT_UI8: out.value = SlotValue::Unsigned(v.ullVal); return true;
    case VT_BOOL: out.value = SlotValue::Integer(v.boolVal != 0 ? 1 : 0); return true;
    case VT_R4:
      out.value = SlotValue::Real(v.fltVal);
      out.single = true;
      return true;
    case VT_R8: out.value = SlotValue::Real(v.dblVal); return true;
    default: return false;
  }
}

// A 16-bit value of either sign (an enumeration's): its low 16 bits.
bool SixteenBits(const SlotValue& v, std::uint64_t& bits) {
  if (v.real || v.aboveInt64 || v.integer < -32768 || v.integer > 65535) return false;
  bits = static_cast<std::uint64_t>(v.integer) & 0xFFFF;
  return true;
}

// The bits of a number as a value of the elementary data type slot
// (ElementarySlot): an integer within an integer type's range, a finite
// real of a real type (a REAL's exactly a float: never rounded).
bool ValueBitsOfNumber(int slot, const HeldNumber& n, std::uint64_t& bits) {
  const SlotValue& v = n.value;
  if (slot == DT_REAL || slot == DT_LREAL) {
    if (!v.real || !std::isfinite(v.number)) return false;
    if (slot == DT_LREAL) {
      std::memcpy(&bits, &v.number, 8);
      return true;
    }
    const auto f = static_cast<float>(v.number);
    if (!n.single && static_cast<double>(f) != v.number) return false;
    std::uint32_t b = 0;
    std::memcpy(&b, &f, 4);
    bits = b;
    return true;
  }
  int width = 0;
  return FitSlotValue(slot, v, bits, width) == SlotFit::kFits;
}

// The bits of value as a value of the declared type: text read as a
// literal of the type; another automation value (an initial value only)
// as the number it holds. False when it is no value of the type: a value
// is never cut to the type's width, wrapped or rounded.
bool DeclaredValueBits(int declaredType, const VARIANT& value, bool initialValue,
                       std::uint64_t& x) {
  const int slot = ElementarySlot(declaredType);
  if (value.vt == VT_BSTR) {
    const std::string text = com::Utf8FromBstr(value.bstrVal);
    std::string why;
    int width = 0;
    if (slot >= 0) return ReadValueLiteral(text, slot, x, width, why);
    if (declaredType != HDT_ENUMERATION) return false;
    // An enumeration's value: a number of its 16 bits, of either sign.
    ETypedConstant constant;
    if (!constant.ParseLiteral(text.c_str(), 4, 0, kLiteralUnsignedDecimal) ||
        constant.Kind() == kLiteralReal32 || constant.Kind() == kLiteralReal64 ||
        constant.Kind() == kLiteralRealExponent)
      return false;
    const auto low = static_cast<std::uint32_t>(constant.Value());
    return SixteenBits(constant.IsSigned() ? SlotValue::Integer(static_cast<std::int32_t>(low))
                                           : SlotValue::Integer(low),
                       x);
  }
  HeldNumber n;
  if (!initialValue || !NumberOf(value, n)) return false;
  if (slot >= 0) return ValueBitsOfNumber(slot, n, x);
  return declaredType == HDT_ENUMERATION && SixteenBits(n.value, x);
}

// The elements that hold a value of bitsA bits, elementBits each, as
// ForEachValueElement visits them (references added); false when they do
// not hold all of it: too few, or one the host does not give.
bool ValueElements(ITolvSymbolVariable* variable, int bitsA, int elementBits,
                   std::vector<ComPtr<ITolvSymbolVariable>>& out) {
  bool all = true;
  ForEachValueElement(variable, bitsA, elementBits, [&](ITolvSymbolVariable* e) {
    all = all && e != nullptr;
    out.push_back(ComPtr<ITolvSymbolVariable>(e));
  });
  return all && static_cast<long long>(out.size()) * elementBits >= bitsA;
}

}  // namespace

HRESULT WriteItemValue(IUnknown* item, std::uint16_t declaredType, std::uint32_t elementIndex,
                       std::uint16_t indexType, VARIANT* value, int bitIndex,
                       bool initialValue) {
  ComPtr<ITolvSymbolVariable> variable =
      Query<ITolvSymbolVariable>(item, IID_ITolvSymbolVariable);
  if (!variable || !value) return E_INVALIDARG;
  const EDataType element = ElementType(variable.Get());
  const int bitsA = Bits(declaredType);
  const int bitsE = DataTypeBits(element);
  // A value of no bit size, or an element of none, holds nothing here.
  if (bitsA == 0 || bitsE == 0) return E_INVALIDARG;
  const bool narrow = bitsE > bitsA;  // the value lies inside one element
  // Where a narrow value lies in its element: at the bit of elementIndex
  // counted in units of indexType, all of it inside the element.
  const std::uint64_t at =
      narrow ? static_cast<std::uint64_t>(Bits(indexType)) * elementIndex % static_cast<unsigned>(bitsE)
             : 0;
  if (narrow && at + static_cast<unsigned>(bitsA) > static_cast<unsigned>(bitsE))
    return E_INVALIDARG;

  // The elements a wide value is written to: all of them, or nothing.
  std::vector<ComPtr<ITolvSymbolVariable>> elements;
  if (!narrow) {
    if (!ValueElements(variable.Get(), bitsA, bitsE, elements)) return E_INVALIDARG;
    if (initialValue)
      for (const auto& e : elements)
        if (!TypeDefinitionOf(e.Get())) return E_INVALIDARG;
  }

  std::uint64_t x = 0;
  if (bitIndex < 0) {
    if (!DeclaredValueBits(declaredType, *value, initialValue, x)) return E_INVALIDARG;
  } else {
    if (value->vt != VT_BOOL) return E_INVALIDARG;
    // A bit of the declared value: counted from the value's first bit (a
    // wide value's bit p lies in its element p / bitsE), never past it.
    const std::uint64_t p =
        narrow ? at + static_cast<unsigned>(bitIndex)
               : static_cast<std::uint64_t>(Bits(indexType)) * elementIndex +
                     static_cast<unsigned>(bitIndex);
    if (bitIndex >= bitsA || (!narrow && p >= static_cast<unsigned>(bitsA))) return E_INVALIDARG;
    // The current value: the whole element when the declared value is
    // narrower, else the declared value where it is written to.
    VARIANT current;
    VariantInit(&current);
    std::uint16_t code = 0;
    ReadItemValue(item, narrow ? static_cast<std::uint16_t>(element) : declaredType, 0, 0,
                  initialValue && !narrow, current, code, true, kWholeValue);
    x = VariantBits(current);
    VariantClear(&current);
    x = value->boolVal != 0 ? x | ShiftLeft(1, p) : x & ~ShiftLeft(1, p);
  }

  VARIANT part;
  VariantInit(&part);
  std::uint16_t code = 0;
  if (narrow) {
    if (bitIndex < 0) {
      // Merge the value into the element at its bit position.
      const std::uint64_t mask = ShiftLeft(LowBits(bitsA), at);
      VARIANT read;
      VariantInit(&read);
      const std::uint64_t c = ReadItemValue64(variable.Get(), false, read, element);
      VariantClear(&read);
      x = (c & ~mask) | (ShiftLeft(x, at) & mask);
    }
    DataTypeToHostValue(element, x, code, part, false);
    variable->WriteValue(-1, -1, part);
    VariantClear(&part);
    return S_OK;
  }
  for (const auto& target : elements) {
    const std::uint64_t bits = bitsE == bitsA ? x : x & LowBits(bitsE);
    x = ShiftRight(x, static_cast<unsigned>(bitsE));
    DataTypeToHostValue(element, bits, code, part, false);
    if (initialValue)
      TypeDefinitionOf(target.Get())->WriteValue(0, -1, part);
    else
      target->WriteValue(-1, -1, part);
    VariantClear(&part);
  }
  return S_OK;
}

HRESULT WriteItemValue(IUnknown* item, std::uint16_t declaredType, VARIANT* value) {
  return WriteItemValue(item, declaredType, 0, 0, value, -1, true);
}

HRESULT WriteItemValue(IUnknown* item, std::uint32_t value) {
  ComPtr<ITolvSymbolVariable> variable =
      Query<ITolvSymbolVariable>(item, IID_ITolvSymbolVariable);
  if (!variable) return E_INVALIDARG;
  VARIANT number;
  VariantInit(&number);
  number.vt = VT_UI4;
  number.ulVal = value;
  return WriteItemValue(item, static_cast<std::uint16_t>(ElementType(variable.Get())), 0, 0,
                        &number, -1, true);
}

HRESULT ReadItemValue(IUnknown* item, std::uint16_t declaredType, std::uint32_t elementIndex,
                      std::uint16_t indexType, bool fromTypeDefinition, VARIANT& out,
                      std::uint16_t& code, bool raw, std::uint16_t bitIndex) {
  ComPtr<ITolvSymbolVariable> variable =
      Query<ITolvSymbolVariable>(item, IID_ITolvSymbolVariable);
  if (!variable) return E_INVALIDARG;
  const EDataType element = ElementType(variable.Get());
  const int bitsA = declaredType == kUnknownType ? 0 : Bits(declaredType);
  const int bitsE = element == kUnknownType ? 0 : DataTypeBits(element);
  std::uint64_t x = 0;
  VARIANT read;
  VariantInit(&read);
  if (bitsA < bitsE) {
    const std::uint64_t c = ReadItemValue64(variable.Get(), fromTypeDefinition, read, element);
    if (bitIndex == kWholeValue) {
      const std::uint64_t p =
          static_cast<std::uint64_t>(Bits(indexType)) * elementIndex % static_cast<unsigned>(bitsE);
      x = ShiftRight(c, p) & LowBits(bitsA);
    } else {
      x = ShiftRight(c, bitIndex) & 1;
    }
  } else {
    int done = 0;
    ForEachValueElement(variable.Get(), bitsA, bitsE, [&](ITolvSymbolVariable* source) {
      if (source) {
        const std::uint64_t bits = ReadItemValue64(source, fromTypeDefinition, read, element);
        x |= ShiftLeft(bits & LowBits(bitsE), static_cast<unsigned>(done));
      }
      done += bitsE;
    });
  }
  VariantClear(&read);
  DataTypeToHostValue(Type(declaredType), x, code, out, raw);
  return S_OK;
}

HRESULT ReadItemValue(IUnknown* item, std::uint16_t declaredType, VARIANT& out) {
  std::uint16_t code = 0;
  return ReadItemValue(item, declaredType, 0, 0, true, out, code, true, kWholeValue);
}

HRESULT ListValueElements(VARIANT& out, IUnknown* item, std::uint16_t declaredType) {
  ComPtr<ITolvSymbolVariable> variable =
      Query<ITolvSymbolVariable>(item, IID_ITolvSymbolVariable);
  if (!variable) return E_FAIL;
  const EDataType element = ElementType(variable.Get());
  const int bitsA = declaredType == kUnknownType ? 0 : Bits(declaredType);
  const int bitsE = element == kUnknownType ? 0 : DataTypeBits(element);
  std::vector<ComPtr<IUnknown>> elements;
  if (bitsA < bitsE) {
    elements.push_back(Query<IUnknown>(item, IID_IUnknown));
  } else {
    ForEachValueElement(variable.Get(), bitsA, bitsE, [&](ITolvSymbolVariable* e) {
      elements.push_back(Query<IUnknown>(e, IID_IUnknown));
    });
  }
  if (elements.empty()) return S_FALSE;
  SAFEARRAY* array =
      SafeArrayCreateVector(VT_UNKNOWN, 0, static_cast<std::uint32_t>(elements.size()));
  if (!array) return E_OUTOFMEMORY;
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(elements.size()); ++i)
    if (elements[i]) SafeArrayPutElement(array, &i, elements[i].Get());
  VariantClear(&out);
  out.vt = VT_ARRAY | VT_UNKNOWN;
  out.parray = array;
  return S_OK;
}

HRESULT SetItemBit(IUnknown* item, std::uint16_t declaredType, std::uint16_t indexType,
                   std::uint32_t elementIndex, std::uint32_t bitIndex, std::int32_t value,
                   std::int32_t flag) {
  ComPtr<ITolvSymbolVariable> variable =
      Query<ITolvSymbolVariable>(item, IID_ITolvSymbolVariable);
  if (!variable) return E_INVALIDARG;
  const int bitsE = DataTypeBits(ElementType(variable.Get()));
  if (bitsE == 0) return E_INVALIDARG;  // no element size to count bits in
  std::uint64_t position = bitIndex;
  if (elementIndex > 0)
    position += static_cast<std::uint64_t>(Bits(indexType)) * elementIndex % static_cast<unsigned>(bitsE);
  const std::uint64_t number = position / static_cast<unsigned>(bitsE);
  const auto bit = static_cast<std::uint32_t>(position % static_cast<unsigned>(bitsE));
  VARIANT list;
  VariantInit(&list);
  if (ListValueElements(list, item, declaredType) == S_OK) {
    std::int32_t upper = -1;
    SafeArrayGetUBound(list.parray, 1, &upper);
    if (upper >= 0 && number <= static_cast<std::uint64_t>(upper)) {
      const auto index = static_cast<std::int32_t>(number);
      IUnknown* element = nullptr;
      SafeArrayGetElement(list.parray, &index, &element);
      if (ComPtr<ITolvArrayAccess> access = Query<ITolvArrayAccess>(element, IID_ITolvArrayAccess))
        access->SetElementBit(bit, value, flag);
      if (element) element->Release();
    }
  }
  VariantClear(&list);
  return S_OK;
}

// ---- text ------------------------------------------------------------------------

namespace {

// The range of the values of an integer type VariantToText shows (an
// enumeration: 16 bits of either sign); false for another type.
bool IntegerTypeRange(int type, long long& low, long long& high) {
  static constexpr struct {
    int type;
    long long low, high;
  } kRanges[] = {
      {HDT_BOOL, 0, 1},          {HDT_DINT, INT32_MIN, INT32_MAX}, {HDT_BYTE, 0, 255},
      {HDT_WORD, 0, 65535},      {HDT_DWORD, 0, UINT32_MAX},       {HDT_INT, -32768, 32767},
      {HDT_UINT, 0, 65535},      {HDT_ENUMERATION, -32768, 65535},
  };
  for (const auto& r : kRanges) {
    if (r.type != type) continue;
    low = r.low;
    high = r.high;
    return true;
  }
  return false;
}

// The number a VARIANT holds; a text as ETypedConstant::SetFromVariant
// reads it (a real of the size, or an integer of 4 bytes).
bool HeldNumberOf(const VARIANT& value, int size, HeldNumber& n) {
  if (value.vt != VT_BSTR) return NumberOf(value, n);
  ETypedConstant constant;
  if (!constant.SetFromVariant(value, size)) return false;
  const int kind = constant.Kind();
  if (kind == kLiteralReal32 || kind == kLiteralReal64 || kind == kLiteralRealExponent) {
    if (size == 8) {
      double d = 0;
      const std::uint64_t bits = constant.Value();
      std::memcpy(&d, &bits, 8);
      n.value = SlotValue::Real(d);
    } else {
      float f = 0;
      const auto bits = static_cast<std::uint32_t>(constant.Value());
      std::memcpy(&f, &bits, 4);
      n.value = SlotValue::Real(f);
      n.single = true;
    }
    return true;
  }
  if (kind == kLiteralQuoted || kind == kLiteralString) return false;
  const auto low = static_cast<std::uint32_t>(constant.Value());
  n.value = SlotValue::Integer(constant.IsSigned() ? static_cast<std::int64_t>(static_cast<std::int32_t>(low))
                                                   : static_cast<std::int64_t>(low));
  return true;
}

// The text of a finite real as a REAL (single) or an LREAL literal, the
// digits that read back to its bits.
std::string RealText(double number, bool single) {
  ETypedConstant constant;
  std::uint64_t bits = 0;
  if (single) {
    constant.SetKind(kLiteralReal32);
    std::memcpy(&bits, &number, 8);
    constant.CheckRangeAndStore(0, bits, 4, 0);
  } else {
    constant.SetKind(kLiteralReal64);
    std::memcpy(&bits, &number, 8);
    constant.CheckRangeAndStore(0, bits, 8, kParseEveryFinite);
  }
  std::string text;
  constant.Format(text, single ? 4 : 8);
  return text;
}

// The literal text of the number n as a value of the type, in the kind
// the display code asks for; false when n is no value the type shows (an
// infinity, a NaN, a real of an integer type or the reverse, an integer
// past its type's range, a double no REAL is): never another value.
bool ValueText(int type, const HeldNumber& n, int displayCode, std::string& out) {
  const SlotValue& v = n.value;
  if (type == HDT_REAL || type == HDT_LREAL) {
    if (!v.real || !std::isfinite(v.number)) return false;
    if (type == HDT_REAL && !n.single &&
        static_cast<double>(static_cast<float>(v.number)) != v.number)
      return false;
    out = RealText(v.number, type == HDT_REAL);
    return true;
  }
  if (v.real) {
    // A type of no elementary value shows a real as the real it is.
    long long low = 0, high = 0;
    if (IntegerTypeRange(type, low, high) || !std::isfinite(v.number)) return false;
    out = RealText(v.number, n.single);
    return true;
  }
  long long low = INT32_MIN, high = UINT32_MAX;
  const bool known = IntegerTypeRange(type, low, high);
  if (v.aboveInt64 || v.integer < low || v.integer > high) return false;
  int kind = kLiteralDecimal;
  switch (type == HDT_ENUMERATION ? 0 : displayCode) {
    case 0: kind = kLiteralBase2; break;
    case 2: kind = kLiteralBase16; break;
    case 3: kind = kLiteralBase8; break;
    default: break;  // decimal; an integer never takes a real kind
  }
  const bool isUnsigned = type == HDT_BYTE || type == HDT_WORD || type == HDT_DWORD ||
                          type == HDT_UINT || (!known && v.integer > INT32_MAX);
  ETypedConstant constant;
  constant.CheckRangeAndStore(0, static_cast<std::uint64_t>(v.integer), 4, 0);
  constant.SetKind(kind);
  constant.SetSigned(!isUnsigned);
  constant.Format(out, 4);
  return true;
}

}  // namespace

HRESULT VariantToText(EDataType type, const VARIANT& value, VARIANT& out, int displayCode) {
  const int t = static_cast<int>(type);
  VariantClear(&out);
  HeldNumber n;
  std::string text;
  // A text is read at the size of the real kind the type or the display
  // code asks for (8 bytes for an LREAL's).
  const bool wide = t == HDT_LREAL || (displayCode == 103 && t != HDT_REAL && t != HDT_ENUMERATION);
  if (!HeldNumberOf(value, wide ? 8 : 4, n) ||
      !ValueText(t, n, displayCode, text))
    return E_INVALIDARG;
  out.vt = VT_BSTR;
  out.bstrVal = com::BstrFromUtf8(text);
  return S_OK;
}

BSTR TypedValueToText(BSTR& out, EDataType type, const void* value, int displayCode) {
  // The automation type of a value in memory and its width in bytes.
  static constexpr struct {
    int type;
    std::uint16_t vt;
    std::size_t width;
  } kInMemory[] = {
      {HDT_BOOL, VT_BOOL, 2}, {HDT_DINT, VT_I4, 4},  {HDT_LREAL, VT_R8, 8},
      {HDT_BYTE, VT_UI1, 1},  {HDT_WORD, VT_UI2, 2}, {HDT_UINT, VT_UI2, 2},
      {HDT_DWORD, VT_UI4, 4}, {HDT_INT, VT_I2, 2},   {HDT_REAL, VT_R4, 4},
  };
  if (static_cast<int>(type) == HDT_ARRAY) {
    out = com::BstrFromUtf8(value ? static_cast<const char*>(value) : "");
    return out;
  }
  for (const auto& row : kInMemory) {
    if (row.type != static_cast<int>(type) || !value) continue;
    VARIANT v;
    VariantInit(&v);
    v.vt = row.vt;
    std::memcpy(&v.llVal, value, row.width);
    VARIANT text;
    VariantInit(&text);
    if (VariantToText(type, v, text, displayCode) != S_OK) break;  // no text: empty
    out = text.bstrVal;  // taken over from text
    return out;
  }
  out = com::BstrFromUtf8("");
  return out;
}

BSTR EnumValueToText(BSTR& out, const std::int16_t* value, IUnknown* item) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I2;
  v.iVal = value ? *value : 0;
  ETypedConstant constant;
  constant.SetFromVariant(v, 4);
  ComPtr<ITolvSymbolVariable> variable =
      Query<ITolvSymbolVariable>(item, IID_ITolvSymbolVariable);
  ComPtr<IUnknown> type;
  if (variable) variable->GetTypeDefinition(type.ReleaseAndGetAddressOf());
  ComPtr<ITolvEnumType> enumType = Query<ITolvEnumType>(type.Get(), IID_ITolvEnumType);
  constant.SetDataType(enumType.Get());
  constant.SetKind(kLiteralString);
  std::string text;
  constant.Format(text, 4);
  out = com::BstrFromUtf8(text);
  return out;
}

HRESULT SetBoolKindItem(IUnknown* item, bool useOwnValue) {
  ComPtr<ITolvBoolItem> boolItem = Query<ITolvBoolItem>(item, IID_ITolvBoolItem);
  if (!boolItem) return E_INVALIDARG;
  if (!useOwnValue) return boolItem->SetBool(0, 0);
  VARIANT own;
  VariantInit(&own);
  HRESULT hr = boolItem->ReadValue(0x68, -1, &own);
  if (hr == S_OK) hr = boolItem->SetBool(-1, VariantInteger(own));
  VariantClear(&own);
  return hr;
}

}  // namespace logic_compiler::vesk
