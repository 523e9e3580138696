// COM layer (platform stand-in): BSTR, VARIANT and SAFEARRAY vectors.
#include "com/oleauto.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace {
// A BSTR is preceded by its length in bytes, as a 32-bit value.
constexpr std::uint32_t kMaxBstrChars = 0x3FFFFFFF;  // byte length must fit 32 bits

// A string of len characters, its terminator written and its characters
// left for the caller to fill; null when len is too long or no memory.
BSTR AllocUnfilled(std::uint32_t len) {
  // The limit also keeps len + 1 below from wrapping to zero.
  if (len > kMaxBstrChars) return nullptr;
  auto* block =
      static_cast<std::uint32_t*>(std::malloc(sizeof(std::uint32_t) + (len + 1) * sizeof(OLECHAR)));
  if (!block) return nullptr;
  // The prefix counts bytes without the terminator: 3 characters store 6, in a block of 4 + 8
  // bytes.
  block[0] = len * static_cast<std::uint32_t>(sizeof(OLECHAR));
  // Callers get a pointer behind the prefix, not the start of the block, so it must go back
  // through SysFreeString and never straight to free.
  auto* s = reinterpret_cast<OLECHAR*>(block + 1);
  s[len] = 0;
  return s;
}
}  // namespace

// The length is taken as given, so embedded zero characters survive. A null text yields a string
// of len zeros to be filled later.
BSTR SysAllocStringLen(const OLECHAR* text, std::uint32_t len) {
  BSTR s = AllocUnfilled(len);
  if (!s) return nullptr;
  if (text)
    std::memcpy(s, text, len * sizeof(OLECHAR));
  else
    std::memset(s, 0, len * sizeof(OLECHAR));
  return s;
}

BSTR SysAllocString(const OLECHAR* text) {
  if (!text) return nullptr;
  std::uint32_t n = 0;
  while (text[n]) ++n;
  return SysAllocStringLen(text, n);
}

void SysFreeString(BSTR s) {
  if (s) std::free(reinterpret_cast<std::uint32_t*>(s) - 1);
}

std::uint32_t SysStringLen(BSTR s) {
  // A null string counts as empty, so callers need no check of their own.
  return s ? (reinterpret_cast<std::uint32_t*>(s) - 1)[0] / sizeof(OLECHAR) : 0;
}

namespace com {

BSTR BstrFromUtf8(std::string_view text) {
  // Plain ASCII (names, contexts, locations) is widened as it stands,
  // straight into the new string.
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    if (text.size() > kMaxBstrChars) return nullptr;
    BSTR s = AllocUnfilled(static_cast<std::uint32_t>(text.size()));
    if (s) std::copy(text.begin(), text.end(), s);
    return s;
  }
  std::u16string out;
  // Enough for the whole result: no sequence gives more UTF-16 units than it has bytes.
  out.reserve(text.size());
  size_t i = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  while (i < text.size()) {
    unsigned char c = p[i];
    // These defaults stand when no branch below matches: a malformed or cut-off sequence gives one
    // U+FFFD and advances a single byte, so decoding resumes at the next one. 0xC3 0x28 becomes
    // U+FFFD and '('.
    char32_t cp = 0xFFFD;
    size_t len = 1;
    if (c < 0x80) {
      cp = c;
    } else if ((c & 0xE0) == 0xC0 && i + 1 < text.size() && (p[i + 1] & 0xC0) == 0x80) {
      cp = ((c & 0x1Fu) << 6) | (p[i + 1] & 0x3Fu);
      len = 2;
      // Refuses overlong forms: 0xC0 0x80 would decode to 0 and becomes one U+FFFD for both bytes.
      if (cp < 0x80) cp = 0xFFFD;
    } else if ((c & 0xF0) == 0xE0 && i + 2 < text.size() && (p[i + 1] & 0xC0) == 0x80 &&
               (p[i + 2] & 0xC0) == 0x80) {
      cp = ((c & 0x0Fu) << 12) | ((p[i + 1] & 0x3Fu) << 6) | (p[i + 2] & 0x3Fu);
      len = 3;
      // Besides overlong forms this refuses surrogates, which are not characters in their own
      // right and would form false pairs in the UTF-16 result.
      if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    } else if ((c & 0xF8) == 0xF0 && i + 3 < text.size() && (p[i + 1] & 0xC0) == 0x80 &&
               (p[i + 2] & 0xC0) == 0x80 && (p[i + 3] & 0xC0) == 0x80) {
      cp = ((c & 0x07u) << 18) | ((p[i + 1] & 0x3Fu) << 12) | ((p[i + 2] & 0x3Fu) << 6) |
           (p[i + 3] & 0x3Fu);
      len = 4;
      if (cp < 0x10000 || cp > 0x10FFFF) cp = 0xFFFD;
    }
    i += len;
    if (cp >= 0x10000) {
      // Splits the remaining 20 bits into two halves of ten. U+1F600 leaves 0xF600, giving 0xD800
      // + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return SysAllocStringLen(out.data(), static_cast<std::uint32_t>(out.size()));
}

// A null string has length 0, so the ASCII test holds over an empty range and the result is empty.
std::string Utf8FromBstr(BSTR s) {
  std::string out;
  std::uint32_t n = SysStringLen(s);
  // Plain ASCII is narrowed as it stands.
  if (std::all_of(s, s + n, [](char16_t c) { return c < 0x80; })) {
    out.resize(n);
    for (std::uint32_t i = 0; i < n; ++i) out[i] = static_cast<char>(s[i]);
    return out;
  }
  out.reserve(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    char32_t cp = s[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      // Joins a surrogate pair: 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra
      // step of i keeps the low half from being read again.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      // A surrogate without its partner has no valid UTF-8 form.
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

}  // namespace com

void VariantInit(VARIANT* v) {
  if (!v) return;
  std::memset(v, 0, sizeof *v);
  v->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANT* v) {
  if (!v) return E_POINTER;
  // VT_ARRAY is a flag combined with the element type, so it is tested as a bit and before the
  // exact comparisons.
  if (v->vt & VT_ARRAY)
    SafeArrayDestroy(v->parray);
  else if (v->vt == VT_BSTR)
    SysFreeString(v->bstrVal);
  else if ((v->vt == VT_UNKNOWN || v->vt == VT_DISPATCH) && v->punkVal)
    v->punkVal->Release();
  // Leaves the variant empty, so clearing it a second time releases nothing.
  VariantInit(v);
  return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* src) {
  if (!dest || !src) return E_POINTER;
  if (dest == src) return S_OK;
  // The new value is completed in a local first, so a failed allocation leaves dest as it was. It
  // also takes its own reference before dest is cleared, which matters when both variants hold the
  // last references to one object.
  VARIANT copy = *src;
  if ((src->vt & VT_ARRAY) && src->parray) {
    if (HRESULT hr = SafeArrayCopy(src->parray, &copy.parray); FAILED(hr)) return hr;
  } else if (src->vt == VT_BSTR && src->bstrVal) {
    copy.bstrVal = SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal));
    if (!copy.bstrVal) return E_OUTOFMEMORY;
  } else if ((src->vt == VT_UNKNOWN || src->vt == VT_DISPATCH) && src->punkVal) {
    src->punkVal->AddRef();
  }
  VariantClear(dest);
  *dest = copy;
  return S_OK;
}

namespace {

std::uint32_t ElementSize(std::uint16_t vt) {
  switch (vt) {
    case VT_UI1:
      return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
      return 2;
    case VT_I4:
    case VT_UI4:
    case VT_R4:
      return 4;
    case VT_I8:
    case VT_UI8:
    case VT_R8:
      return 8;
    case VT_UNKNOWN:
      return sizeof(IUnknown*);
    default:
      // Zero marks an unsupported element type, such as VT_BSTR, and makes SafeArrayCreateVector
      // refuse it.
      return 0;
  }
}

// The element at index, or null outside the bounds.
unsigned char* ElementAt(SAFEARRAY* a, const std::int32_t* index) {
  if (!a || !index) return nullptr;
  // Widened to 64 bits because the difference may not fit 32, as with index 2147483647 and lower
  // bound -1. With lower bound 1 and 4-byte elements, index 3 gives i = 2 and offset 8.
  const std::int64_t i = static_cast<std::int64_t>(*index) - a->rgsabound[0].lLbound;
  if (i < 0 || i >= a->rgsabound[0].cElements) return nullptr;
  return static_cast<unsigned char*>(a->pvData) + i * a->cbElements;
}

}  // namespace

SAFEARRAY* SafeArrayCreateVector(std::uint16_t vt, std::int32_t lbound, std::uint32_t count) {
  const std::uint32_t size = ElementSize(vt);
  if (size == 0) return nullptr;
  // The unique_ptr frees the header if the element allocation below fails.
  std::unique_ptr<SAFEARRAY> a(new (std::nothrow) SAFEARRAY{1, vt, size, nullptr, {{count, lbound}}});
  if (!a) return nullptr;
  if (count) {
    // Zeroed memory gives interface arrays null slots, which the release loops and
    // SafeArrayPutElement rely on to tell empty from held.
    a->pvData = std::calloc(count, size);
    if (!a->pvData) return nullptr;
  }
  // Handed out as the API has it: a raw pointer the caller gives back to
  // SafeArrayDestroy.
  return a.release();
}

HRESULT SafeArrayDestroy(SAFEARRAY* a) {
  if (!a) return S_OK;
  // The array owns one reference per filled slot and gives them up before the memory goes.
  if (a->vt == VT_UNKNOWN) {
    auto** p = static_cast<IUnknown**>(a->pvData);
    for (std::uint32_t i = 0; i < a->rgsabound[0].cElements; ++i)
      if (p[i]) p[i]->Release();
  }
  std::free(a->pvData);
  delete a;  // made by SafeArrayCreateVector
  return S_OK;
}

HRESULT SafeArrayPutElement(SAFEARRAY* a, const std::int32_t* index, void* element) {
  if (!element) return E_POINTER;
  unsigned char* slot = ElementAt(a, index);
  if (!slot) return DISP_E_BADINDEX;
  if (a->vt == VT_UNKNOWN) {
    // For interfaces, element is the interface pointer itself; for the other types it points at
    // the value to copy.
    auto* next = static_cast<IUnknown*>(element);
    // Taken before the previous one is released, so storing the same object again cannot delete
    // it.
    next->AddRef();
    IUnknown* previous;
    std::memcpy(&previous, slot, sizeof previous);
    std::memcpy(slot, &next, sizeof next);
    if (previous) previous->Release();
  } else {
    std::memcpy(slot, element, a->cbElements);
  }
  return S_OK;
}

HRESULT SafeArrayGetElement(SAFEARRAY* a, const std::int32_t* index, void* element) {
  if (!element) return E_POINTER;
  const unsigned char* slot = ElementAt(a, index);
  if (!slot) return DISP_E_BADINDEX;
  std::memcpy(element, slot, a->cbElements);
  if (a->vt == VT_UNKNOWN) {
    IUnknown* p;
    std::memcpy(&p, slot, sizeof p);
    // The caller receives a reference of its own and must release it; the array keeps its one.
    if (p) p->AddRef();
  }
  return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* a, std::uint32_t dim, std::int32_t* bound) {
  if (!a || !bound) return E_POINTER;
  if (dim != 1) return DISP_E_BADINDEX;
  *bound = a->rgsabound[0].lLbound;
  return S_OK;
}

// The bound is the last valid index, not a count: lower bound 1 with 3 elements gives 3. An empty
// vector gives one less than its lower bound, so a loop from lower to upper bound runs zero times.
HRESULT SafeArrayGetUBound(SAFEARRAY* a, std::uint32_t dim, std::int32_t* bound) {
  if (!a || !bound) return E_POINTER;
  if (dim != 1) return DISP_E_BADINDEX;
  *bound = static_cast<std::int32_t>(a->rgsabound[0].lLbound +
                                     static_cast<std::int64_t>(a->rgsabound[0].cElements) - 1);
  return S_OK;
}

HRESULT SafeArrayCopy(SAFEARRAY* source, SAFEARRAY** copy) {
  if (!source || !copy) return E_POINTER;
  *copy = SafeArrayCreateVector(source->vt, source->rgsabound[0].lLbound,
                                source->rgsabound[0].cElements);
  if (!*copy) return E_OUTOFMEMORY;
  const std::size_t bytes =
      static_cast<std::size_t>(source->rgsabound[0].cElements) * source->cbElements;
  // An empty array has a null pvData, which must not reach memcpy.
  if (bytes) std::memcpy((*copy)->pvData, source->pvData, bytes);
  // The byte copy duplicated the interface pointers, and both arrays will release them when
  // destroyed, so the copy needs references of its own.
  if (source->vt == VT_UNKNOWN) {
    auto** p = static_cast<IUnknown**>((*copy)->pvData);
    for (std::uint32_t i = 0; i < source->rgsabound[0].cElements; ++i)
      if (p[i]) p[i]->AddRef();
  }
  return S_OK;
}
