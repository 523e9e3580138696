// evesk_datatypes.h - data types and value transfer of the newer-family
// compiler over the host's type interfaces: the instruction set's data types
// (EDataType) against the host's type codes, value codes and automation
// values (VARIANT); reading and writing the value of a symbolic variable
// whole, spread over array elements or one bit at a time; and the text of
// such values.
// Layer: library (logic_compiler), vesktypes/. Uses only the platform stand-ins
// and evesk_symbolsizes / evesk_typedconstant.
//
// Data types by number (the ones these conversions know):
//   0 BOOL (1 bit)     1 signed 32     2 64-bit real    13 unsigned 8
//   14, 26 unsigned 16 18 unsigned 32  25 signed 16     27 32-bit real
//   43 16-bit (value code 1)   24, 33, 45 without a bit size
//   17 unknown         32 structure
// Results are HRESULT codes (0 success); E_INVALIDARG for an argument that
// cannot be used, with nothing written.
#pragma once

#include <cstdint>

#include "base/ebin_export.h"
#include "com/com.h"
#include "com/oleauto.h"
#include "sorn/sorn_types.h"

class ITolvSymbolVariable;

namespace logic_compiler::vesk {

// Host type code (its low byte) to data type; 8 for an unknown code.
EBIN_EXPORT EDataType TypeCodeToDataType(std::uint32_t code);
// Data type to host type code; 0 for a type without one.
EBIN_EXPORT std::uint16_t DataTypeToTypeCode(EDataType type);
// Bits of a data type; 0 for a type without a bit size.
EBIN_EXPORT int DataTypeBitSize(EDataType type);
// The bit size (inBits) or the number of 16-bit words (at least 1).
EBIN_EXPORT void DataTypeSize(EDataType type, bool inBits, int& size);
EBIN_EXPORT int DataTypeBits(EDataType type);

// The data type a host type object describes (17 when it cannot tell).
EBIN_EXPORT EDataType GetItemDataType(IUnknown* typeObject);

// A value of a data type as the host's value code and automation value;
// raw gives code 5 and all the bits (VT_UI8). out must be initialised; what
// it held is cleared when it is set. A type without a value code leaves
// code and out untouched.
EBIN_EXPORT void DataTypeToHostValue(EDataType type, std::uint64_t value, std::uint16_t& code, VARIANT& out,
                         bool raw);
// The same for a 32-bit value (no 64-bit real; raw gives VT_UI4).
EBIN_EXPORT void DataTypeToHostValue32(EDataType type, std::uint32_t value, std::uint16_t& code,
                           VARIANT& out, bool raw);

// Reads an item's value (fromTypeDefinition: its type's value) with the
// reading code of the type into out (initialised; cleared first) and gives
// its bits: 1 or 0 for BOOL, else the low 32 bits (all 64 for a 64-bit real
// in the 64-bit form).
EBIN_EXPORT std::uint32_t ReadItemValue32(ITolvSymbolVariable* item, bool fromTypeDefinition, VARIANT& out,
                              EDataType type);
EBIN_EXPORT std::uint64_t ReadItemValue64(ITolvSymbolVariable* item, bool fromTypeDefinition, VARIANT& out,
                              EDataType type);

// Writes value as the declared type into the symbolic variable item: a
// string is read as a literal of the declared type (a REAL or an LREAL
// takes every finite value of its type); another automation value only as
// an initial value (the number it holds); with bitIndex >= 0 a VT_BOOL
// sets or clears that bit of the declared value. A value narrower than the
// item's element goes into the element at the bit position of
// elementIndex counted in units of indexType; a wider one is spread over
// the elements, lowest bits first. E_INVALIDARG, with nothing written,
// for a value that is no value of the declared type (a text that does not
// parse, a number out of its range, a real of an integer type or the
// reverse, a double no REAL holds exactly, an infinity, a NaN) or that
// the item does not hold whole: a declared type of no bit size, a value
// wider than all the item's elements or running past its element, a bit
// past the declared value. Never cut, wrapped or rounded.
EBIN_EXPORT HRESULT WriteItemValue(IUnknown* item, std::uint16_t declaredType, std::uint32_t elementIndex,
                       std::uint16_t indexType, VARIANT* value, int bitIndex,
                       bool initialValue = false);
// The whole value as an initial value.
EBIN_EXPORT HRESULT WriteItemValue(IUnknown* item, std::uint16_t declaredType, VARIANT* value);
// A 32-bit number (VT_UI4) as the whole initial value of the item's own type.
EBIN_EXPORT HRESULT WriteItemValue(IUnknown* item, std::uint32_t value);

// Reads the declared type's value from item, the counterpart of
// WriteItemValue (bitIndex 0xFFFF: the value; else that bit of the element
// as 1 or 0), into code and out (initialised). 0, or E_INVALIDARG for an
// item that is no symbolic variable.
EBIN_EXPORT HRESULT ReadItemValue(IUnknown* item, std::uint16_t declaredType, std::uint32_t elementIndex,
                      std::uint16_t indexType, bool fromTypeDefinition, VARIANT& out,
                      std::uint16_t& code, bool raw, std::uint16_t bitIndex);
// The whole value from the type definitions, raw.
EBIN_EXPORT HRESULT ReadItemValue(IUnknown* item, std::uint16_t declaredType, VARIANT& out);

// The element objects that hold the declared type's value, as
// VT_ARRAY | VT_UNKNOWN in out (initialised; cleared when set). 0, 1 when
// there is none, E_FAIL for a null item, E_OUTOFMEMORY.
EBIN_EXPORT HRESULT ListValueElements(VARIANT& out, IUnknown* item, std::uint16_t declaredType);

// Sets one bit of the value through the element's ITolvArrayAccess.
EBIN_EXPORT HRESULT SetItemBit(IUnknown* item, std::uint16_t declaredType, std::uint16_t indexType,
                   std::uint32_t elementIndex, std::uint32_t bitIndex, std::int32_t value,
                   std::int32_t flag);

// The literal text of value as the type shows it (an integer: display
// code 0 base 2, 2 base 16, 3 base 8, other decimal; an enumeration base
// 2; a REAL or LREAL its real literal, the digits that read back to its
// bits, subnormal ones too) as a VT_BSTR in out (initialised; cleared
// first); S_OK. E_INVALIDARG with out VT_EMPTY when the value has no
// literal text of the type: an infinity, a NaN, a real of an integer type
// or the reverse, an integer past its type's range, a double no REAL is:
// a value is never shown as another.
EBIN_EXPORT HRESULT VariantToText(EDataType type, const VARIANT& value, VARIANT& out, int displayCode);
// The text of a value of the type in memory (the type's width is read from
// value); out receives a new string, which is also returned: empty for a
// type or a value VariantToText gives no text of.
EBIN_EXPORT BSTR TypedValueToText(BSTR& out, EDataType type, const void* value, int displayCode);
// The text of an enumeration value as the item's type names it.
EBIN_EXPORT BSTR EnumValueToText(BSTR& out, const std::int16_t* value, IUnknown* item);

// Sets a Boolean item to its own value (useOwnValue) or to 0.
EBIN_EXPORT HRESULT SetBoolKindItem(IUnknown* item, bool useOwnValue);

}  // namespace logic_compiler::vesk
