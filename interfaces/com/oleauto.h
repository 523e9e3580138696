// COM layer (platform stand-in): OLE Automation strings (BSTR as UTF-16
// char16_t with a length prefix), VARIANT and one-dimensional SAFEARRAY
// vectors.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "com/com.h"

using OLECHAR = char16_t;
using BSTR = OLECHAR*;

// A new string of len characters copied from text (null text: zeroed).
BSTR SysAllocStringLen(const OLECHAR* text, std::uint32_t len);
BSTR SysAllocString(const OLECHAR* text);
void SysFreeString(BSTR s);
std::uint32_t SysStringLen(BSTR s);

namespace com {
// UTF-8 <-> BSTR. Invalid UTF-8 bytes become U+FFFD.
BSTR BstrFromUtf8(std::string_view text);
std::string Utf8FromBstr(BSTR s);
}  // namespace com

enum VARENUM : std::uint16_t {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_UNKNOWN = 13,
  VT_I1 = 16,
  VT_UI1 = 17,
  VT_UI2 = 18,
  VT_UI4 = 19,
  VT_I8 = 20,
  VT_UI8 = 21,
  VT_INT = 22,
  VT_UINT = 23,
  VT_ARRAY = 0x2000,  // flag: parray holds a vector of the low 12 bits' type
};

// A one-dimensional array of elements of one VARIANT type (the stand-in's
// vectors: VT_UNKNOWN holds counted references, any other type plain values
// of cbElements bytes).
struct SAFEARRAYBOUND {
  std::uint32_t cElements;
  std::int32_t lLbound;
};
struct SAFEARRAY {
  std::uint16_t cDims;
  std::uint16_t vt;  // element type
  std::uint32_t cbElements;
  void* pvData;
  SAFEARRAYBOUND rgsabound[1];
};

using VARIANT_BOOL = std::int16_t;
inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

struct VARIANT {
  std::uint16_t vt;
  std::uint16_t reserved1, reserved2, reserved3;
  union {
    std::int8_t cVal;
    std::uint8_t bVal;
    std::int16_t iVal;
    std::uint16_t uiVal;
    std::int32_t lVal;
    std::uint32_t ulVal;
    std::int64_t llVal;
    std::uint64_t ullVal;
    float fltVal;
    double dblVal;
    VARIANT_BOOL boolVal;
    HRESULT scode;
    BSTR bstrVal;
    IUnknown* punkVal;
    SAFEARRAY* parray;
  };
};

void VariantInit(VARIANT* v);
// Frees what the variant owns (string, reference) and makes it empty.
HRESULT VariantClear(VARIANT* v);
// Deep copy: strings are duplicated, references added.
HRESULT VariantCopy(VARIANT* dest, const VARIANT* src);

// A vector of count zeroed elements of type vt (VT_UNKNOWN, VT_I2, VT_I4,
// VT_UI1, VT_UI2, VT_UI4, VT_I8, VT_UI8, VT_R4, VT_R8, VT_BOOL) indexed from
// lbound; null for another type or when memory runs out.
SAFEARRAY* SafeArrayCreateVector(std::uint16_t vt, std::int32_t lbound, std::uint32_t count);
// Frees the vector and releases the references it holds.
HRESULT SafeArrayDestroy(SAFEARRAY* array);
// Copies one element in (a reference is added for VT_UNKNOWN, the previous
// one released) or out (the caller receives a reference of its own).
// DISP_E_BADINDEX outside the bounds.
HRESULT SafeArrayPutElement(SAFEARRAY* array, const std::int32_t* index, void* element);
HRESULT SafeArrayGetElement(SAFEARRAY* array, const std::int32_t* index, void* element);
HRESULT SafeArrayGetLBound(SAFEARRAY* array, std::uint32_t dim, std::int32_t* bound);
HRESULT SafeArrayGetUBound(SAFEARRAY* array, std::uint32_t dim, std::int32_t* bound);
// A deep copy (references added); null when memory runs out.
HRESULT SafeArrayCopy(SAFEARRAY* source, SAFEARRAY** copy);
