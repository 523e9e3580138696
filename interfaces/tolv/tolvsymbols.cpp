// Host symbol objects of the newer family (platform stand-in): the
// in-memory objects of tolv/tolvsymbols.h.
#include "tolv/tolvsymbols.h"

#include <cstring>

namespace tolv {
namespace {

using detail::Answer;
using detail::Hand;
using detail::Hold;
using detail::NoInterface;
using detail::Put;

HRESULT CopyOut(const VARIANT& from, VARIANT* to) {
  if (!to) return E_POINTER;
  // VariantCopy clears its target first, and on an uninitialised VARIANT that could free garbage.
  // Because VariantInit doesn't release anything, a caller reusing a VARIANT has to clear its old
  // content itself.
  VariantInit(to);
  return VariantCopy(to, &from);
}

}  // namespace

// ---- EnumTexts ------------------------------------------------------------------

HRESULT EnumTexts::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_ITolvDataType)
    return Answer(this, static_cast<ITolvDataType*>(this), out);
  return NoInterface(out);
}

HRESULT EnumTexts::ValueToText(std::uint32_t value, BSTR* text) {
  if (!text) return E_POINTER;
  *text = nullptr;
  const auto it = texts.find(value);
  if (it == texts.end()) return E_FAIL;
  *text = com::BstrFromUtf8(it->second);
  return S_OK;
}

// ---- SymbolType -----------------------------------------------------------------

SymbolType* SymbolType::Integer(const GUID& integerType) {
  // Starts from Elementary, so the result answers both ITolvElementaryType, with kind 1, and
  // ITolvIntegerType.
  SymbolType* t = Elementary(1);
  t->offerInteger = true;
  t->integerType = integerType;
  return t;
}

SymbolType* SymbolType::Real(bool isDouble) {
  SymbolType* t = Elementary(2);
  t->kind = kTolvKindReal;
  t->isDouble = isDouble ? 1 : 0;
  return t;
}

SymbolType* SymbolType::Elementary(std::int32_t kind) {
  SymbolType* t = Create();
  t->offerElementary = true;
  t->elementaryKind = kind;
  return t;
}

// Copies the settings and the value, but not the records of use: readCodes, writes and boolSets
// start afresh in the clone. A new setting has to be added here too, or array elements will lack
// it.
SymbolType* SymbolType::Clone() const {
  SymbolType* t = Create();
  t->kind = kind;
  t->kindSize = kindSize;
  t->isDouble = isDouble;
  t->offerElementary = offerElementary;
  t->elementaryAnswer = elementaryAnswer;
  t->elementaryKind = elementaryKind;
  t->offerInteger = offerInteger;
  t->integerType = integerType;
  t->offerReal = offerReal;
  t->offerStructured = offerStructured;
  t->offerBoolItem = offerBoolItem;
  t->boolReadAnswer = boolReadAnswer;
  // VariantCopy duplicates a string value, so clone and original can each clear their own. The
  // enum texts are shared instead, with a reference held by both.
  VariantCopy(&t->value, &value);
  t->SetEnumTexts(enumTexts_);
  return t;
}

SymbolType::~SymbolType() {
  VariantClear(&value);
  if (enumTexts_) enumTexts_->ReleaseImpl();
}

// The flags decide which interfaces exist on this object, so one class can play many kinds of
// type. ITolvEnumType has no flag and appears once enum texts are set.
HRESULT SymbolType::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_ITolvTypeDefinition)
    return Answer(this, static_cast<ITolvTypeDefinition*>(this), out);
  if (iid == IID_ITolvRealTypeInfo && offerReal)
    return Answer(this, static_cast<ITolvRealTypeInfo*>(this), out);
  if (iid == IID_ITolvElementaryType && offerElementary)
    return Answer(this, static_cast<ITolvElementaryType*>(this), out);
  if (iid == IID_ITolvIntegerType && offerInteger)
    return Answer(this, static_cast<ITolvIntegerType*>(this), out);
  if (iid == IID_ITolvStructuredType && offerStructured)
    return Answer(this, static_cast<ITolvStructuredType*>(this), out);
  if (iid == IID_ITolvBoolItem && offerBoolItem)
    return Answer(this, static_cast<ITolvBoolItem*>(this), out);
  if (iid == IID_ITolvEnumType && enumTexts_)
    return Answer(this, static_cast<ITolvEnumType*>(this), out);
  return NoInterface(out);
}

HRESULT SymbolType::GetKind(GUID* k) { return Put(k, kind); }

HRESULT SymbolType::ReadValue(std::int32_t valueCode, std::int32_t, VARIANT* v) {
  // The code is recorded before anything can fail, so refused reads show up in readCodes as well.
  readCodes.push_back(valueCode);
  // boolReadAnswer counts only together with offerBoolItem. If it is E_FAIL and the flag is off,
  // the value is still copied out.
  if (offerBoolItem && boolReadAnswer != S_OK) return boolReadAnswer;
  return CopyOut(value, v);
}

HRESULT SymbolType::WriteValue(std::int32_t, std::int32_t, VARIANT v) {
  ++writes;
  // VariantCopy releases the old value and makes its own copy, so the caller keeps ownership of
  // what it passed in v.
  return VariantCopy(&value, &v);
}

HRESULT SymbolType::GetKindSize(std::int32_t* size) { return Put(size, kindSize); }

HRESULT SymbolType::GetIsDouble(std::int32_t* d) { return Put(d, isDouble); }

HRESULT SymbolType::GetElementaryKind(std::int32_t, std::int32_t, std::int32_t,
                                      std::int32_t* k) {
  return elementaryAnswer != S_OK ? elementaryAnswer : Put(k, elementaryKind);
}

HRESULT SymbolType::GetIntegerType(GUID* type) { return Put(type, integerType); }

// The call is only recorded; the stored value doesn't change, so a later ReadValue won't show it.
HRESULT SymbolType::SetBool(std::int32_t index, std::int32_t v) {
  boolSets.emplace_back(index, v);
  return S_OK;
}

HRESULT SymbolType::GetDataTypeObject(IUnknown** object) {
  return Hand(static_cast<ITolvDataType*>(enumTexts_), object);
}

void SymbolType::SetEnumTexts(EnumTexts* texts) { Hold(enumTexts_, texts); }

// ---- SymbolVariable -------------------------------------------------------------

SymbolVariable* SymbolVariable::Create(SymbolType* type) {
  auto* v = new SymbolVariable();  // a counted object (tolvhost.h): its first reference
  v->SetType(type);
  return v;
}

// Builds two objects: the outer variable carries the lower bounds, the inner array the range ends
// and elements. Ends are exclusive: low1 1, end1 3, low2 0, end2 0 gives the elements (1,0) and
// (2,0).
SymbolVariable* SymbolVariable::Array(SymbolType* type, std::uint32_t low1, std::uint32_t end1,
                                      std::uint32_t low2, std::uint32_t end2) {
  SymbolVariable* variable = Create(type);
  // The first bound fills the low 16 bits and the second the high 16, so 1 and 2 become
  // 0x00020001. Bounds above 0xFFFF don't fit.
  variable->packedLowerBounds = (low1 & 0xFFFF) | (low2 << 16);
  SymbolVariable* array = Create(type);
  array->end1 = end1;
  array->end2 = end2;
  for (std::uint32_t i = low1; i < end1; ++i) {
    // An end2 of 0 stands for one dimension and makes the loop run up to 1, so low2 has to be 0
    // for elements to be created.
    for (std::uint32_t j = low2; j < (end2 ? end2 : 1); ++j) {
      // Each element gets its own clone, so a write or a recorded read on one element's type
      // doesn't show on the others.
      SymbolType* own = type ? type->Clone() : nullptr;
      SymbolVariable* element = Create(own);
      if (own) own->Release();
      array->SetElement(i, j, element);
      // The array holds its own reference by now, so the one from Create is given back. The same
      // goes for the type clone and for the array itself.
      element->Release();
    }
  }
  variable->SetArrayObject(array);
  array->Release();
  return variable;
}

SymbolVariable::~SymbolVariable() {
  VariantClear(&value);
  if (type_) type_->ReleaseImpl();
  if (array_) array_->ReleaseImpl();
  for (auto& [index, element] : elements_) element->ReleaseImpl();
}

HRESULT SymbolVariable::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_ITolvSymbolVariable)
    return Answer(this, static_cast<ITolvSymbolVariable*>(this), out);
  if (iid == IID_ITolvArrayAccess) return Answer(this, static_cast<ITolvArrayAccess*>(this), out);
  return NoInterface(out);
}

HRESULT SymbolVariable::GetElement(std::uint32_t first, std::uint32_t second,
                                   IUnknown** element) {
  return Hand(static_cast<ITolvSymbolVariable*>(Element(first, second)), element);
}

HRESULT SymbolVariable::GetTypeDefinition(IUnknown** definition) {
  return Hand(static_cast<ITolvTypeDefinition*>(type_), definition);
}

HRESULT SymbolVariable::GetArrayObject(IUnknown** array) {
  return Hand(static_cast<ITolvSymbolVariable*>(array_), array);
}

HRESULT SymbolVariable::ReadValue(std::int32_t valueCode, std::int32_t, std::int32_t,
                                  VARIANT* v) {
  readCodes.push_back(valueCode);
  return CopyOut(value, v);
}

HRESULT SymbolVariable::QueryIsArray() { return array_ ? S_OK : S_FALSE; }

HRESULT SymbolVariable::WriteValue(std::int32_t, std::int32_t, VARIANT v) {
  ++writes;
  return VariantCopy(&value, &v);
}

HRESULT SymbolVariable::GetFirstRangeEnd(std::uint32_t* end) { return Put(end, end1); }

HRESULT SymbolVariable::GetSecondRangeEnd(std::uint32_t* end) { return Put(end, end2); }

HRESULT SymbolVariable::GetLowerBounds(std::uint32_t* packed) {
  return array_ ? Put(packed, packedLowerBounds) : E_FAIL;
}

HRESULT SymbolVariable::SetElementBit(std::uint32_t bit, std::int32_t v, std::int32_t flag) {
  bitSets.push_back({bit, v, flag});
  return S_OK;
}

void SymbolVariable::SetType(SymbolType* type) { Hold(type_, type); }

void SymbolVariable::SetArrayObject(SymbolVariable* array) { Hold(array_, array); }

void SymbolVariable::SetElement(std::uint32_t first, std::uint32_t second,
                                SymbolVariable* element) {
  // Indexing creates a null slot for a new position. Passing a null element therefore removes the
  // entry again, since the destructor calls ReleaseImpl on each stored pointer without a test.
  SymbolVariable*& slot = elements_[{first, second}];
  Hold(slot, element);
  if (!slot) elements_.erase({first, second});
}

// The pointer is borrowed, with no reference added, and is good as long as the array keeps the
// element.
SymbolVariable* SymbolVariable::Element(std::uint32_t first, std::uint32_t second) const {
  const auto it = elements_.find({first, second});
  return it == elements_.end() ? nullptr : it->second;
}

std::uint64_t SymbolVariable::Bits() const {
  std::uint64_t bits;
  // Takes the eight raw bytes whatever vt says. After SetBits with VT_I2 and 0xFFFF this returns
  // 0xFFFF, without sign extension.
  std::memcpy(&bits, &value.llVal, sizeof bits);
  return bits;
}

void SymbolVariable::SetBits(std::uint16_t vt, std::uint64_t bits) {
  // Must come before vt changes, because the old content is freed according to its old type. The
  // new vt should be a plain number type, as a later VariantClear would treat the bits of a
  // VT_BSTR as a pointer to free.
  VariantClear(&value);
  value.vt = vt;
  std::memcpy(&value.llVal, &bits, sizeof bits);
}

}  // namespace tolv
