// evesk_datatypes.cpp - data types and value transfer of the newer-family
// compiler over the host's type interfaces. Result codes of the host's reads
// are not examined: a read that fails leaves its value 0.
#include "vesk/types/evesk_datatypes.h"

#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "sorn/hvariable.h"
#include "tolv/tolv.h"
#include "vesk/types/evesk_slotvalue.h"
#include "vesk/types/evesk_symbolsizes.h"
#include "vesk/types/evesk_typedconstant.h"

namespace logic_compiler::vesk {
namespace {

// The host's type interfaces number their data types as declarations do
// (HDataTypeCode); an EDataType of this file carries that number.
constexpr EDataType Type(int n) { return static_cast<EDataType>(n); }
constexpr EDataType kUnknownType = Type(HDT_UNKNOWN);
constexpr std::uint16_t kWholeValue = 0xFFFF;  // ReadItemValue's bit index for the value

// Host type codes 1..14 (index = code - 1) with their data types and bits.
struct TypeCodeRow {
  // A data type number as declarations count it (HDT_ values), compared directly with an
  // EDataType's number.
  int dataType;
  // Width in bits; 0 marks a type without a size of its own, which the write functions refuse as
  // an element type.
  int bits;
};
// The position of a row is its meaning: the row at index i belongs to host code i + 1, so rows can
// be neither reordered nor left out. The third row only holds the place of code 3.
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
  // Whatever the pointer held is released before its address is handed out, so a ComPtr can be
  // reused for a second query without leaking the first object.
  return reinterpret_cast<void**>(p.ReleaseAndGetAddressOf());
}

// Doubles as a type test throughout this file: the result is empty for a null object and for an
// interface the object does not give, so callers test the pointer and never an HRESULT.
template <class I>
ComPtr<I> Query(IUnknown* object, REFIID iid) {
  ComPtr<I> p;
  if (object && object->QueryInterface(iid, Out(p)) != S_OK) p.Reset();
  return p;
}

// Copies all eight bytes of the value union whatever vt says. For a narrower type the upper bytes
// mean something only if whoever filled the variant set them, so the result has to be cut to the
// width wanted.
std::uint64_t VariantBits(const VARIANT& v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v.llVal, sizeof bits);
  return bits;
}

// Reads the member that matches vt, so signed types keep their sign and unsigned ones do not gain
// one. A true VT_BOOL comes back as -1, not 1. Types not listed are read as a 32-bit integer.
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

// The ends are handled apart because shifting a 64-bit number by 64 is undefined in C++.
// LowBits(8) is 0xFF, LowBits(64) all ones, and a width of 0 or less gives an empty mask.
std::uint64_t LowBits(int bits) {
  return bits >= 64 ? UINT64_MAX : bits <= 0 ? 0 : (std::uint64_t{1} << bits) - 1;
}
// A shift by 64 or more is undefined in C++; here it pushes every bit out and gives 0, which the
// element loops rely on when a 64-bit element uses up the whole value.
std::uint64_t ShiftLeft(std::uint64_t v, std::uint64_t n) { return n >= 64 ? 0 : v << n; }
std::uint64_t ShiftRight(std::uint64_t v, std::uint64_t n) { return n >= 64 ? 0 : v >> n; }

int Bits(int type) { return DataTypeBits(Type(type)); }

// The elementary data type (EDataType of the instruction set) whose
// literals a declared type's text is read as; -1 for none.
int ElementarySlot(int declaredType) {
  // A pair type is read as a literal of its base type. Types not listed, an enumeration among
  // them, give -1, which sends WriteItemValue to its own parsing of a plain number.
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
  // Integer types share the default code, so the host is not told their width; cutting the result
  // down is left to the caller.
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

// Empty for a null item as well as for a type object without this interface; callers then skip the
// read or write of the initial value.
ComPtr<ITolvTypeDefinition> TypeDefinitionOf(ITolvSymbolVariable* item) {
  ComPtr<IUnknown> type;
  if (item) item->GetTypeDefinition(type.ReleaseAndGetAddressOf());
  return Query<ITolvTypeDefinition>(type.Get(), IID_ITolvTypeDefinition);
}

// The data type of the item's elements.
EDataType ElementType(ITolvSymbolVariable* item) {
  // The item must not be null. A type object that is not given ends as kUnknownType, since
  // GetItemDataType accepts null.
  ComPtr<IUnknown> type;
  item->GetTypeDefinition(type.ReleaseAndGetAddressOf());
  return GetItemDataType(type.Get());
}

// The common read behind ReadItemValue32 and ReadItemValue64. fromTypeDefinition chooses between
// the value kept in the type definition and the item's own value. The variant read stays in out,
// so the caller must have initialised it and must clear it afterwards.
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
  // A true VT_BOOL is stored as -1, that is 0xFFFF, so it is reduced to a single bit here;
  // otherwise it would spill into neighbouring bits when merged.
  if (static_cast<int>(type) == HDT_BOOL) return out.iVal != 0 ? 1 : 0;
  const std::uint64_t bits = VariantBits(out);
  // Only an LREAL read with wide set keeps 64 bits. Everything else is cut to 32, which also drops
  // union bytes a narrower read did not fill.
  return wide && static_cast<int>(type) == HDT_LREAL ? bits : bits & 0xFFFFFFFFu;
}

// Visits the elements that hold a value of bitsA bits, elementBits each,
// row by row from the lower bounds, until their bits cover the value; the
// variable itself when it has no dimensions. An element the host does not
// give is visited as null. Nothing is visited for elements without a size.
void ForEachValueElement(ITolvSymbolVariable* variable, int bitsA, int elementBits,
                         const std::function<void(ITolvSymbolVariable*)>& visit) {
  // Without a size, covered would never grow and the loops would walk the whole array instead of
  // stopping at the value's width.
  if (elementBits <= 0) return;
  SymbolHolder holder(variable);
  std::uint32_t end1, end2, low1, low2;
  // The bounds drive the loops even when this returns false, so they must then allow a pass for
  // the plain variable. The ends are exclusive, the lower bounds inclusive.
  const bool dimensions = QuerySymbolDimensions(holder, end1, end2, low1, low2);
  int covered = 0;
  // Both loops test covered, so the walk stops inside a row as soon as the value is complete. A
  // 32-bit value over 16-bit elements takes two visits (0, 16, then 32 ends it); a value of 0 bits
  // takes none.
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
      // Counted for a null element too, so the elements after it keep their bit positions in the
      // value.
      covered += elementBits;
    }
  }
}

}  // namespace

// ---- type tables -----------------------------------------------------------------

EDataType TypeCodeToDataType(std::uint32_t code) {
  // Only the low byte holds the code: 0x0102 is taken as 2 and gives HDT_WORD.
  const std::uint32_t c = code & 0xFF;
  if (c == 0 || c == 3 || c > std::size(kTypeCodes)) return Type(kTypeCodeOtherType);
  return Type(kTypeCodes[c - 1].dataType);
}

std::uint16_t DataTypeToTypeCode(EDataType type) {
  if (static_cast<int>(type) == HDT_BY_NAME) return 10;  // a structure converts back as 33 does
  // Code 3 is passed over, so HDT_OTHER yields 0, the answer for a type without a code.
  // TypeCodeToDataType turns both 0 and 3 back into HDT_OTHER.
  for (std::size_t i = 0; i < std::size(kTypeCodes); ++i)
    if (i + 1 != 3 && kTypeCodes[i].dataType == static_cast<int>(type))
      return static_cast<std::uint16_t>(i + 1);
  return 0;
}

// A type missing from the table gives 0, the same as a listed type without a size, so callers
// cannot tell the two apart.
int DataTypeBitSize(EDataType type) {
  for (const TypeCodeRow& row : kTypeCodes)
    if (row.dataType == static_cast<int>(type)) return row.bits;
  return 0;
}

// The size is in bits or in 16-bit words. In words it is at least 1: BOOL and BYTE give 1, DINT 2,
// LREAL 4, and a type without a size also gives 1 although its size in bits is 0.
void DataTypeSize(EDataType type, bool inBits, int& size) {
  const int bits = DataTypeBitSize(type);
  size = inBits ? bits : (bits > 16 ? bits / 16 : 1);
}

int DataTypeBits(EDataType type) {
  int size = 0;
  DataTypeSize(type, true, size);
  return size;
}

// Works from the general to the particular: the kind the host reports is itself a data type
// number, and kinds 1 and 2 are refined first by the integer's GUID and the real's width. What no
// refinement catches is returned as the kind's own number.
EDataType GetItemDataType(IUnknown* typeObject) {
  ComPtr<ITolvElementaryType> elementary =
      Query<ITolvElementaryType>(typeObject, IID_ITolvElementaryType);
  // This comes before the structure test, so an object without the elementary interface is unknown
  // even if it is structured.
  if (!elementary) return kUnknownType;
  std::int32_t kind = 0;
  // An object that has the elementary interface but reports no kind is taken as a structure named
  // by its type, provided it also has the structured interface.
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
      // Starts at 0, so a width the host does not report counts as REAL.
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
  // The old type and code are lost here. A caller whose result depends on them must read them
  // before the call.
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
// The type column uses the numbers of HDataTypeCode. Reals are handled by the callers before they
// come to these rows, because their bits go into the float members.
constexpr HostValueRow kHostValues[] = {
    {0, VT_BOOL, 0x68, 1},  {1, VT_I4, 100, 32},   {13, VT_UI1, 0x6E, 8}, {14, VT_UI2, 0x6D, 16},
    {26, VT_UI2, 0x6D, 16}, {18, VT_UI4, 0x6C, 32}, {25, VT_I2, 0x65, 16}, {43, VT_I2, 1, 16},
};

// False for a type the rows do not convert.
bool CommonHostValue(int type, std::uint32_t low, std::uint16_t& code, VARIANT& out) {
  // When no row matches, out and code are left exactly as the caller passed them.
  for (const HostValueRow& row : kHostValues) {
    if (row.type != type) continue;
    Become(out, row.vt, code, row.code);
    // The value is cut, not range-checked or sign-extended: 0x1FFFF in a 16-bit VT_I2 row becomes
    // 0xFFFF, which reads as -1. A BOOL is stored as 1 rather than -1, so readers have to test for
    // nonzero.
    const std::uint64_t bits = low & LowBits(row.bits);
    std::memcpy(&out.llVal, &bits, sizeof bits);  // little-endian: the low bytes
    return true;
  }
  return false;
}

void SetFloatBits(VARIANT& out, std::uint32_t bits) { std::memcpy(&out.fltVal, &bits, 4); }

}  // namespace

// Turns value bits into a variant the host can take. With raw set the type is ignored and all 64
// bits go out as VT_UI8; otherwise only an LREAL uses the upper half.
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
      // Looked at before Become clears out: the code is 0x66 only if out already held a real, and
      // 0xFFFF otherwise.
      const bool wasReal = out.vt == VT_R4 || out.vt == VT_R8;
      Become(out, VT_R4, code, wasReal ? 0x66 : 0xFFFF);
      SetFloatBits(out, low);
      return;
    }
    default:
      // The result is not examined, so for a type without a row out and code keep what they held.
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
    // Both are saved because Become overwrites them. The new code depends on the former type: 0x66
    // after VT_R4, the caller's own code after VT_R8, 0xFFFF after anything else.
    const std::uint16_t before = out.vt;
    const std::uint16_t keep = code;
    Become(out, VT_R4, code, before == VT_R4 ? 0x66 : before == VT_R8 ? keep : 0xFFFF);
    SetFloatBits(out, value);
    return;
  }
  CommonHostValue(static_cast<int>(type), value, code, out);
}

// An LREAL read this way loses its upper half; ReadItemValue64 is the one to use for it.
std::uint32_t ReadItemValue32(ITolvSymbolVariable* item, bool fromTypeDefinition, VARIANT& out,
                              EDataType type) {
  return static_cast<std::uint32_t>(ReadBits(item, fromTypeDefinition, out, type, false));
}

std::uint64_t ReadItemValue64(ITolvSymbolVariable* item, bool fromTypeDefinition, VARIANT& out,
                              EDataType type) {
  return ReadBits(item, fromTypeDefinition, out, type, true);
}

// ---- value transfer --------------------------------------------------------------

HRESULT WriteItemValue(IUnknown* item, std::uint16_t declaredType, std::uint32_t elementIndex,
                       std::uint16_t indexType, VARIANT* value, int bitIndex,
                       bool initialValue) {
  // Works in two steps. First x is made to hold the value's bits, from text, from the variant's
  // bytes or from the current value with one bit changed. Then x is either merged into a single
  // wider element or dealt out over several elements, low bits first.
  ComPtr<ITolvSymbolVariable> variable =
      Query<ITolvSymbolVariable>(item, IID_ITolvSymbolVariable);
  if (!variable || !value) return E_INVALIDARG;
  const EDataType element = ElementType(variable.Get());
  const int bitsA = Bits(declaredType);
  const int bitsE = DataTypeBits(element);
  // An element without a bit size cannot take a part of a value.
  if (bitsE == 0) return E_INVALIDARG;
  const bool narrow = bitsE > bitsA;  // the value lies inside one element

  std::uint64_t x = 0;
  if (bitIndex < 0) {
    if (value->vt == VT_BSTR) {
      // Text that is no literal of the type, or a value the type does not
      // hold, writes nothing: never cut to the type's width.
      const std::string text = com::Utf8FromBstr(value->bstrVal);
      std::string why;
      int width = 0;
      if (const int slot = ElementarySlot(declaredType); slot >= 0) {
        if (!ReadSlotLiteral(text, slot, x, width, why)) return E_INVALIDARG;
      } else {
        // A type of no elementary literal (an enumeration's 16 bits): a
        // number of its width, signed or unsigned.
        ETypedConstant constant;
        if (!constant.ParseLiteral(text.c_str(), 4, 0, kLiteralUnsignedDecimal))
          return E_INVALIDARG;
        x = constant.Value() & 0xFFFFFFFFu;
        if (bitsA > 0 && bitsA < 32) {
          // The accepted range is that of the signed and the unsigned type together: for 16 bits
          // -32768 to 65535, so both -1 and 65535 end as 0xFFFF while 65536 is refused.
          const std::int64_t v = constant.IsSigned()
                                     ? static_cast<std::int32_t>(static_cast<std::uint32_t>(x))
                                     : static_cast<std::int64_t>(x);
          if (v < -(std::int64_t{1} << (bitsA - 1)) || v > (std::int64_t{1} << bitsA) - 1)
            return E_INVALIDARG;
          x &= LowBits(bitsA);
        }
      }
    } else if (initialValue) {
      // The bytes are taken as they stand, with no conversion between number types; the steps
      // below cut them to width. Outside an initial value, only text is accepted for a whole
      // value.
      x = VariantBits(*value);
    } else {
      return E_INVALIDARG;
    }
  } else {
    if (value->vt != VT_BOOL) return E_INVALIDARG;
    // The bit's place inside the element. With an 8-bit index type, element 3 and bit 2 in a
    // 16-bit element, it is (24 + 2) % 16 = 10. The division relies on the earlier refusal of
    // bitsE 0.
    const std::uint64_t p =
        (static_cast<std::uint64_t>(Bits(indexType)) * elementIndex + static_cast<unsigned>(bitIndex)) %
        static_cast<unsigned>(bitsE);
    // The current value: the whole element when the declared value is
    // narrower, else the declared value where it is written to.
    VARIANT current;
    VariantInit(&current);
    std::uint16_t code = 0;
    // Read raw so that all eight bytes of the result are set. The source has to match the target
    // of the write below: a narrow value is always written to the variable itself, so the type
    // definition is read only for a wider initial value.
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
    // After a bit write x already holds the whole element with its neighbours intact, so only a
    // whole value needs merging.
    if (bitIndex < 0) {
      // Merge the value into the element at its bit position.
      const std::uint64_t p =
          static_cast<std::uint64_t>(Bits(indexType)) * elementIndex % static_cast<unsigned>(bitsE);
      // The mask keeps the element's other bits. Writing BYTE 0xAB at index 1 of a 16-bit element
      // holding 0x1234 gives p = 8 and mask 0xFF00, and so 0xAB34.
      const std::uint64_t mask = ShiftLeft(LowBits(bitsA), p);
      VARIANT read;
      VariantInit(&read);
      const std::uint64_t c = ReadItemValue64(variable.Get(), false, read, element);
      VariantClear(&read);
      x = (c & ~mask) | (ShiftLeft(x, p) & mask);
    }
    DataTypeToHostValue(element, x, code, part, false);
    variable->WriteValue(-1, -1, part);
    VariantClear(&part);
    return S_OK;
  }
  // Equal widths come this way too, with one visit. A DINT 0x12345678 over WORD elements puts
  // 0x5678 in the first and 0x1234 in the second.
  ForEachValueElement(variable.Get(), bitsA, bitsE, [&](ITolvSymbolVariable* target) {
    const std::uint64_t bits = bitsE == bitsA ? x : x & LowBits(bitsE);
    // Done before the null test, so a missing element loses its own bits but does not shift those
    // of the elements after it.
    x = ShiftRight(x, static_cast<unsigned>(bitsE));
    if (!target) return;
    DataTypeToHostValue(element, bits, code, part, false);
    // An initial value belongs to the element's type definition, a current one to the element
    // itself. An element without a definition is passed over, and the call still returns S_OK.
    if (initialValue) {
      if (ComPtr<ITolvTypeDefinition> definition = TypeDefinitionOf(target))
        definition->WriteValue(0, -1, part);
    } else {
      target->WriteValue(-1, -1, part);
    }
    VariantClear(&part);
  });
  return S_OK;
}

HRESULT WriteItemValue(IUnknown* item, std::uint16_t declaredType, VARIANT* value) {
  return WriteItemValue(item, declaredType, 0, 0, value, -1, true);
}

// The item's own element type serves as the declared type, so the widths are equal and one element
// is written: for an array, its first. The number is stored as bits, not converted, so a REAL
// takes it as its bit pattern.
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

// The counterpart of WriteItemValue: it cuts the value out of a wider element or joins it from
// several, low bits first, then hands it to DataTypeToHostValue. bitIndex counts only when the
// element is wider than the declared type.
HRESULT ReadItemValue(IUnknown* item, std::uint16_t declaredType, std::uint32_t elementIndex,
                      std::uint16_t indexType, bool fromTypeDefinition, VARIANT& out,
                      std::uint16_t& code, bool raw, std::uint16_t bitIndex) {
  ComPtr<ITolvSymbolVariable> variable =
      Query<ITolvSymbolVariable>(item, IID_ITolvSymbolVariable);
  if (!variable) return E_INVALIDARG;
  const EDataType element = ElementType(variable.Get());
  // An unknown type counts as 0 bits on either side, which yields the value 0 with S_OK rather
  // than an error.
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
      // Undoes the merge of a write: BYTE index 1 of an element holding 0xAB34 is shifted down by
      // 8 and masked to 0xAB.
      x = ShiftRight(c, p) & LowBits(bitsA);
    } else {
      // The bit is counted from the element's lowest bit; elementIndex is not added here, so the
      // caller must have worked it in.
      x = ShiftRight(c, bitIndex) & 1;
    }
  } else {
    int done = 0;
    ForEachValueElement(variable.Get(), bitsA, bitsE, [&](ITolvSymbolVariable* source) {
      if (source) {
        const std::uint64_t bits = ReadItemValue64(source, fromTypeDefinition, read, element);
        // Each element goes above the bits already joined: 0x5678 and then 0x1234 give 0x12345678.
        // A missing element leaves zeros in its place.
        x |= ShiftLeft(bits & LowBits(bitsE), static_cast<unsigned>(done));
      }
      done += bitsE;
    });
  }
  VariantClear(&read);
  DataTypeToHostValue(Type(declaredType), x, code, out, raw);
  return S_OK;
}

// Reads the whole initial value raw, so out is a VT_UI8 holding the bits, not a variant of the
// declared type.
HRESULT ReadItemValue(IUnknown* item, std::uint16_t declaredType, VARIANT& out) {
  std::uint16_t code = 0;
  return ReadItemValue(item, declaredType, 0, 0, true, out, code, true, kWholeValue);
}

// Gives the elements a value occupies as an array of objects, in the order of their bits. On
// success out owns the array and clearing it releases the elements; on any other result out is not
// touched, so it must be initialised beforehand.
HRESULT ListValueElements(VARIANT& out, IUnknown* item, std::uint16_t declaredType) {
  ComPtr<ITolvSymbolVariable> variable =
      Query<ITolvSymbolVariable>(item, IID_ITolvSymbolVariable);
  if (!variable) return E_FAIL;
  const EDataType element = ElementType(variable.Get());
  const int bitsA = declaredType == kUnknownType ? 0 : Bits(declaredType);
  const int bitsE = element == kUnknownType ? 0 : DataTypeBits(element);
  std::vector<ComPtr<IUnknown>> elements;
  if (bitsA < bitsE) {
    // The value lies inside one wider element, so the item itself is the whole list.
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
  // A missing element leaves its slot null, so an index in the array still tells the element's
  // place in the value. SafeArrayPutElement takes its own reference, and those of the vector end
  // with it.
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(elements.size()); ++i)
    if (elements[i]) SafeArrayPutElement(array, &i, elements[i].Get());
  VariantClear(&out);
  out.vt = VT_ARRAY | VT_UNKNOWN;
  out.parray = array;
  return S_OK;
}

// Finds the element that holds the bit through ListValueElements and sets it there, without
// reading or rewriting the rest of the value.
HRESULT SetItemBit(IUnknown* item, std::uint16_t declaredType, std::uint16_t indexType,
                   std::uint32_t elementIndex, std::uint32_t bitIndex, std::int32_t value,
                   std::int32_t flag) {
  ComPtr<ITolvSymbolVariable> variable =
      Query<ITolvSymbolVariable>(item, IID_ITolvSymbolVariable);
  if (!variable) return E_INVALIDARG;
  const int bitsE = DataTypeBits(ElementType(variable.Get()));
  if (bitsE == 0) return E_INVALIDARG;  // no element size to count bits in
  std::uint64_t position = bitIndex;
  // The index type's offset is reduced to a place within one element before bitIndex is added:
  // 8-bit index type, element 3 and 16-bit elements add 24 % 16 = 8.
  if (elementIndex > 0)
    position += static_cast<std::uint64_t>(Bits(indexType)) * elementIndex % static_cast<unsigned>(bitsE);
  // The position may reach past the first element. With 16-bit elements, position 20 is bit 4 of
  // element 1.
  const std::uint64_t number = position / static_cast<unsigned>(bitsE);
  const auto bit = static_cast<std::uint32_t>(position % static_cast<unsigned>(bitsE));
  VARIANT list;
  VariantInit(&list);
  if (ListValueElements(list, item, declaredType) == S_OK) {
    std::int32_t upper = -1;
    SafeArrayGetUBound(list.parray, 1, &upper);
    // A position beyond the value's elements sets nothing, and the call still returns S_OK.
    if (upper >= 0 && number <= static_cast<std::uint64_t>(upper)) {
      const auto index = static_cast<std::int32_t>(number);
      IUnknown* element = nullptr;
      SafeArrayGetElement(list.parray, &index, &element);
      if (ComPtr<ITolvArrayAccess> access = Query<ITolvArrayAccess>(element, IID_ITolvArrayAccess))
        access->SetElementBit(bit, value, flag);
      // SafeArrayGetElement hands out a reference of its own, which must be given back besides
      // clearing the list.
      if (element) element->Release();
    }
  }
  VariantClear(&list);
  return S_OK;
}

// ---- text ------------------------------------------------------------------------

void VariantToText(EDataType type, const VARIANT& value, VARIANT& out, int displayCode) {
  const int t = static_cast<int>(type);
  // REAL, LREAL and enumerations have a fixed display that overrides the caller's code; for other
  // types an unlisted code falls back to decimal.
  int display = displayCode;
  if (t == HDT_REAL) display = 102;
  if (t == HDT_LREAL) display = 103;
  if (t == HDT_ENUMERATION) display = 0;
  int kind = kLiteralDecimal;
  switch (display) {
    case 0:
      kind = kLiteralBase2;
      break;
    case 2:
      kind = kLiteralBase16;
      break;
    case 3:
      kind = kLiteralBase8;
      break;
    case 102:
      kind = kLiteralReal32;
      break;
    case 103:
      kind = kLiteralReal64;
      break;
    default:
      break;
  }
  // The variant's own type does not settle the sign; the declared type does. The same 16 bits
  // 0xFFFF are 65535 as a WORD and -1 as an INT.
  const bool isUnsigned = t == HDT_BYTE || t == HDT_WORD || t == HDT_DWORD || t == HDT_UINT;
  const int size = kind == kLiteralReal64 ? 8 : 4;
  ETypedConstant constant;
  constant.SetFromVariant(value, size);
  constant.SetKind(kind);
  constant.SetSigned(!isUnsigned);
  std::string text;
  constant.Format(text, size);
  // out must hold an initialised variant, since its former content is released here; afterwards it
  // owns the new string.
  VariantClear(&out);
  out.vt = VT_BSTR;
  out.bstrVal = com::BstrFromUtf8(text);
}

// Wraps the value in memory in a variant of the matching automation type and lets VariantToText
// format it. A null value or a type not listed gives an empty string. out is overwritten without
// being freed, and the caller owns the string returned.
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
  // For this type the memory is taken as zero-terminated UTF-8 text and copied as it is.
  if (static_cast<int>(type) == HDT_ARRAY) {
    out = com::BstrFromUtf8(value ? static_cast<const char*>(value) : "");
    return out;
  }
  out = nullptr;
  for (const auto& row : kInMemory) {
    if (row.type != static_cast<int>(type) || !value) continue;
    VARIANT v;
    VariantInit(&v);
    v.vt = row.vt;
    // Only the type's own width is copied, since the caller's memory need not hold more. A BOOL
    // must therefore be a two-byte automation boolean.
    std::memcpy(&v.llVal, value, row.width);
    VARIANT text;
    VariantInit(&text);
    VariantToText(type, v, text, displayCode);
    // text is deliberately not cleared: its string now belongs to out, and clearing would free it.
    out = text.bstrVal;  // taken over from text
    return out;
  }
  out = com::BstrFromUtf8("");
  return out;
}

// Formats the number in string form with the item's enumeration type attached. A null value counts
// as 0, and an item without such a type leaves the constant with a null one. The caller owns the
// string in out.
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

// Either resets the item with SetBool(0, 0) or reads its own value and sets it again with -1 as
// the first argument. If the read gives anything but S_OK, nothing is set and that result is
// returned.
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
