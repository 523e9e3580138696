// Host symbol objects of the newer family (platform stand-in): the
// in-memory objects of tolv/tolvsymbols.h.
#include "tolv/tolvsymbols.h"

#include <cstring>

namespace tolv {
namespace {

template <class I, class Obj>
HRESULT Give(Obj* self, I* itf, void** out) {
  *out = itf;
  self->AddRefImpl();
  return S_OK;
}

HRESULT Refuse(void** out) {
  *out = nullptr;
  return E_NOINTERFACE;
}

// Hands one reference to p (null: E_FAIL) through out.
template <class I>
HRESULT HandOut(I* p, IUnknown** out) {
  if (!out) return E_POINTER;
  *out = p;
  if (!p) return E_FAIL;
  p->AddRef();
  return S_OK;
}

template <class T>
void Keep(T*& slot, T* p) {
  if (p) p->AddRefImpl();
  if (slot) slot->ReleaseImpl();
  slot = p;
}

HRESULT CopyOut(const VARIANT& from, VARIANT* to) {
  if (!to) return E_POINTER;
  VariantInit(to);
  return VariantCopy(to, &from);
}

}  // namespace

// ---- EnumTexts ------------------------------------------------------------------

HRESULT EnumTexts::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_ITolvDataType)
    return Give(this, static_cast<ITolvDataType*>(this), out);
  return Refuse(out);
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
  VariantCopy(&t->value, &value);
  t->SetEnumTexts(enumTexts_);
  return t;
}

SymbolType::~SymbolType() {
  VariantClear(&value);
  if (enumTexts_) enumTexts_->ReleaseImpl();
}

HRESULT SymbolType::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_ITolvTypeDefinition)
    return Give(this, static_cast<ITolvTypeDefinition*>(this), out);
  if (iid == IID_ITolvRealTypeInfo && offerReal)
    return Give(this, static_cast<ITolvRealTypeInfo*>(this), out);
  if (iid == IID_ITolvElementaryType && offerElementary)
    return Give(this, static_cast<ITolvElementaryType*>(this), out);
  if (iid == IID_ITolvIntegerType && offerInteger)
    return Give(this, static_cast<ITolvIntegerType*>(this), out);
  if (iid == IID_ITolvStructuredType && offerStructured)
    return Give(this, static_cast<ITolvStructuredType*>(this), out);
  if (iid == IID_ITolvBoolItem && offerBoolItem)
    return Give(this, static_cast<ITolvBoolItem*>(this), out);
  if (iid == IID_ITolvEnumType && enumTexts_)
    return Give(this, static_cast<ITolvEnumType*>(this), out);
  return Refuse(out);
}

HRESULT SymbolType::GetKind(GUID* k) {
  if (!k) return E_POINTER;
  *k = kind;
  return S_OK;
}

HRESULT SymbolType::ReadValue(std::int32_t valueCode, std::int32_t, VARIANT* v) {
  readCodes.push_back(valueCode);
  if (offerBoolItem && boolReadAnswer != S_OK) return boolReadAnswer;
  return CopyOut(value, v);
}

HRESULT SymbolType::WriteValue(std::int32_t, std::int32_t, VARIANT v) {
  ++writes;
  return VariantCopy(&value, &v);
}

HRESULT SymbolType::GetKindSize(std::int32_t* size) {
  if (!size) return E_POINTER;
  *size = kindSize;
  return S_OK;
}

HRESULT SymbolType::GetIsDouble(std::int32_t* d) {
  if (!d) return E_POINTER;
  *d = isDouble;
  return S_OK;
}

HRESULT SymbolType::GetElementaryKind(std::int32_t, std::int32_t, std::int32_t,
                                      std::int32_t* k) {
  if (!k) return E_POINTER;
  if (elementaryAnswer != S_OK) return elementaryAnswer;
  *k = elementaryKind;
  return S_OK;
}

HRESULT SymbolType::GetIntegerType(GUID* type) {
  if (!type) return E_POINTER;
  *type = integerType;
  return S_OK;
}

HRESULT SymbolType::SetBool(std::int32_t index, std::int32_t v) {
  boolSets.emplace_back(index, v);
  return S_OK;
}

HRESULT SymbolType::GetDataTypeObject(IUnknown** object) {
  return HandOut(static_cast<ITolvDataType*>(enumTexts_), object);
}

void SymbolType::SetEnumTexts(EnumTexts* texts) { Keep(enumTexts_, texts); }

// ---- SymbolVariable -------------------------------------------------------------

SymbolVariable* SymbolVariable::Create(SymbolType* type) {
  auto* v = new SymbolVariable();
  v->SetType(type);
  return v;
}

SymbolVariable* SymbolVariable::Array(SymbolType* type, std::uint32_t low1, std::uint32_t end1,
                                      std::uint32_t low2, std::uint32_t end2) {
  SymbolVariable* variable = Create(type);
  variable->packedLowerBounds = (low1 & 0xFFFF) | (low2 << 16);
  SymbolVariable* array = Create(type);
  array->end1 = end1;
  array->end2 = end2;
  for (std::uint32_t i = low1; i < end1; ++i) {
    for (std::uint32_t j = low2; j < (end2 ? end2 : 1); ++j) {
      SymbolType* own = type ? type->Clone() : nullptr;
      SymbolVariable* element = Create(own);
      if (own) own->Release();
      array->SetElement(i, j, element);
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
    return Give(this, static_cast<ITolvSymbolVariable*>(this), out);
  if (iid == IID_ITolvArrayAccess) return Give(this, static_cast<ITolvArrayAccess*>(this), out);
  return Refuse(out);
}

HRESULT SymbolVariable::GetElement(std::uint32_t first, std::uint32_t second,
                                   IUnknown** element) {
  return HandOut(static_cast<ITolvSymbolVariable*>(Element(first, second)), element);
}

HRESULT SymbolVariable::GetTypeDefinition(IUnknown** definition) {
  return HandOut(static_cast<ITolvTypeDefinition*>(type_), definition);
}

HRESULT SymbolVariable::GetArrayObject(IUnknown** array) {
  return HandOut(static_cast<ITolvSymbolVariable*>(array_), array);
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

HRESULT SymbolVariable::GetFirstRangeEnd(std::uint32_t* end) {
  if (!end) return E_POINTER;
  *end = end1;
  return S_OK;
}

HRESULT SymbolVariable::GetSecondRangeEnd(std::uint32_t* end) {
  if (!end) return E_POINTER;
  *end = end2;
  return S_OK;
}

HRESULT SymbolVariable::GetLowerBounds(std::uint32_t* packed) {
  if (!packed) return E_POINTER;
  if (!array_) return E_FAIL;
  *packed = packedLowerBounds;
  return S_OK;
}

HRESULT SymbolVariable::SetElementBit(std::uint32_t bit, std::int32_t v, std::int32_t flag) {
  bitSets.push_back({bit, v, flag});
  return S_OK;
}

void SymbolVariable::SetType(SymbolType* type) { Keep(type_, type); }

void SymbolVariable::SetArrayObject(SymbolVariable* array) { Keep(array_, array); }

void SymbolVariable::SetElement(std::uint32_t first, std::uint32_t second,
                                SymbolVariable* element) {
  SymbolVariable*& slot = elements_[{first, second}];
  Keep(slot, element);
  if (!slot) elements_.erase({first, second});
}

SymbolVariable* SymbolVariable::Element(std::uint32_t first, std::uint32_t second) const {
  const auto it = elements_.find({first, second});
  return it == elements_.end() ? nullptr : it->second;
}

std::uint64_t SymbolVariable::Bits() const {
  std::uint64_t bits;
  std::memcpy(&bits, &value.llVal, sizeof bits);
  return bits;
}

void SymbolVariable::SetBits(std::uint16_t vt, std::uint64_t bits) {
  VariantClear(&value);
  value.vt = vt;
  std::memcpy(&value.llVal, &bits, sizeof bits);
}

}  // namespace tolv
