// Host interfaces of the newer family (platform stand-in): the answers the
// operand compilers ask of the function-block instance proxy, the structure
// definitions, the document's symbolics and the symbol lookup, from what a
// test or host program filled in.
#include <cstring>
#include <utility>

#include "sorn/hvariable.h"
#include "sorn/moxproxy.h"
#include "tolv/tolvhost.h"

namespace tolv {

namespace {

std::string Text(BSTR s) { return com::Utf8FromBstr(s); }

BSTR Wide(const std::string& s) { return com::BstrFromUtf8(s); }

// Success and the answer travel apart here: S_OK comes back for any value, so a caller must read
// *answer to learn of a "no". The null check sits here so that the query methods can pass their
// out pointer straight through.
HRESULT Yes(std::int32_t v, std::int32_t* answer) {
  if (!answer) return E_POINTER;
  *answer = v;
  return S_OK;
}

}  // namespace

// ---- instance proxy ---------------------------------------------------------------

HRESULT FBInstanceProxy::GetMemberInfo(std::uint8_t kind, std::uint16_t id, std::int32_t* dataType,
                                       std::int32_t* count, BSTR* name) {
  if (!dataType || !count || !name) return E_POINTER;
  *name = nullptr;
  // The name is cleared before the lookup, so an unknown member gives E_FAIL with a null BSTR,
  // while dataType and count keep what the caller had in them. On success the BSTR is a new
  // string.
  auto it = members.find({kind, id});
  if (it == members.end()) return E_FAIL;
  *dataType = it->second.dataType;
  *count = it->second.count;
  *name = Wide(it->second.name);
  return S_OK;
}

HRESULT FBInstanceProxy::GetMemberTypeTexts(std::uint8_t kind, std::uint16_t id, BSTR* typeText,
                                            BSTR* structureText) {
  if (!typeText || !structureText) return E_POINTER;
  *typeText = *structureText = nullptr;
  // Both texts are null until the member is found, so after E_FAIL there is no string for the
  // caller to free.
  auto it = members.find({kind, id});
  if (it == members.end()) return E_FAIL;
  *typeText = Wide(it->second.typeText);
  *structureText = Wide(it->second.structureText);
  return S_OK;
}

HRESULT FBInstanceProxy::GetPassBy(std::uint8_t kind, std::uint16_t id, std::uint8_t* code) {
  if (!code) return E_POINTER;
  auto it = members.find({kind, id});
  if (it == members.end()) return E_FAIL;
  *code = it->second.passBy;
  return S_OK;
}

HRESULT FBInstanceProxy::QueryInstance(std::int32_t* answer) { return Yes(instanceAnswer, answer); }
HRESULT FBInstanceProxy::QueryDiscrete(std::int32_t* answer) { return Yes(discreteAnswer, answer); }
HRESULT FBInstanceProxy::QueryNonDiscrete(std::int32_t* answer) {
  return Yes(nonDiscreteAnswer, answer);
}

HRESULT FBInstanceProxy::GetTypeName(BSTR* name) {
  if (!name) return E_POINTER;
  *name = Wide(typeName);
  return S_OK;
}

// The member is looked up before Yes checks the pointer, so an unknown member gives E_FAIL even
// when answer is null. IsAddressedDirectly keeps the same order.
HRESULT FBInstanceProxy::IsMemberPublic(std::uint8_t kind, std::uint16_t id, std::int32_t* answer) {
  auto it = members.find({kind, id});
  if (it == members.end()) return E_FAIL;
  return Yes(it->second.isPublic ? 1 : 0, answer);
}

// The HRESULT is the whole answer. An unknown member and a known one without private access both
// give E_FAIL, so a caller can't tell the two apart.
HRESULT FBInstanceProxy::QueryPrivateAccess(std::uint8_t kind, std::uint16_t id) {
  auto it = members.find({kind, id});
  return it != members.end() && it->second.privateAccess ? S_OK : E_FAIL;
}

HRESULT FBInstanceProxy::IsAddressedDirectly(std::uint8_t kind, std::uint16_t id,
                                             std::int32_t* answer) {
  auto it = members.find({kind, id});
  if (it == members.end()) return E_FAIL;
  return Yes(it->second.direct ? 1 : 0, answer);
}

HRESULT FBInstanceProxy::IsBitFieldElement(std::uint16_t member) {
  for (std::uint16_t m : bitFieldMembers)
    if (m == member) return S_OK;
  // S_FALSE passes the SUCCEEDED test, so a caller has to compare with S_OK to recognise a bit
  // field element. QueryTypeGUID differs and says no with E_FAIL.
  return S_FALSE;
}

HRESULT FBInstanceProxy::GetAttributeWord(std::uint16_t* value) {
  if (!value) return E_POINTER;
  *value = attributeWord;
  return S_OK;
}

HRESULT FBInstanceProxy::QueryTypeGUID(const GUID& kind) {
  for (const GUID& k : typeKinds)
    if (k == kind) return S_OK;
  return E_FAIL;
}

HRESULT FBInstanceProxy::QueryMember(BSTR member, std::int32_t* answer) {
  if (!answer) return E_POINTER;
  // A name without an entry counts as the answer 0 and still returns S_OK. Missing data is thus
  // the same as a "no" to the caller.
  auto it = memberAnswers.find(Text(member));
  *answer = it == memberAnswers.end() ? 0 : it->second;
  return S_OK;
}

// ---- type library -----------------------------------------------------------------

namespace {

// The document's type library: the type names it knows, copied when the
// library is handed out.
class TypeLibrary final : public Counted, public ITolvKnownTypes {
 public:
  explicit TypeLibrary(std::set<std::string> names) : names_(std::move(names)) {}
  std::uint32_t AddRef() override { return AddRefImpl(); }
  std::uint32_t Release() override { return ReleaseImpl(); }
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_ITolvKnownTypes)
      return detail::Answer(this, static_cast<ITolvKnownTypes*>(this), out);
    return detail::NoInterface(out);
  }
  // The comparison is on the exact UTF-8 text, so upper and lower case must agree with the stored
  // name. The set belongs to this object, and later changes to the document's knownTypes don't
  // reach a library already handed out.
  HRESULT IsKnownType(BSTR typeName) override {
    return names_.count(Text(typeName)) ? S_OK : E_FAIL;
  }

 private:
  std::set<std::string> names_;
};

}  // namespace

HRESULT Document::GetTypeLibrary(IUnknown** library) {
  if (!library) return E_POINTER;
  *library = nullptr;
  // With the switch off the caller gets E_FAIL and a null library, whatever knownTypes holds.
  if (!offerTypeLibrary) return E_FAIL;
  // A counted object handed out with its first reference (tolvhost.h).
  *library = static_cast<ITolvKnownTypes*>(new TypeLibrary(knownTypes));
  return S_OK;
}

HRESULT ElementCollection::GetTypeName(BSTR* name) {
  if (!name) return E_POINTER;
  *name = Wide(typeName);
  return S_OK;
}

HRESULT Declaration::IsValid(std::int32_t* answer) { return Yes(valid, answer); }

// ---- document -----------------------------------------------------------------------

// The type name given for a symbol of the symbol lookup ("" for none).
static std::string TypeOfSymbol(const std::map<std::string, std::string>& types, IUnknown* symbol) {
  ITolvSymbolVariable* variable = nullptr;
  if (!symbol || FAILED(symbol->QueryInterface(IID_ITolvSymbolVariable,
                                               reinterpret_cast<void**>(&variable))))
    return std::string();
  // The interface pointer gives no name here, so the cast goes back to the host's own class.
  // Another implementation of ITolvSymbolVariable yields null and is looked up under the empty
  // name.
  auto* named = dynamic_cast<OperandSymbol*>(variable);
  const std::string name = named ? named->name : std::string();
  // This gives back the reference QueryInterface took. The name was copied into a string first, so
  // the lookup below doesn't depend on the symbol staying alive.
  variable->Release();
  auto type = types.find(name);
  return type == types.end() ? std::string() : type->second;
}

// Goes from symbol to type name through symbolTypes, from there to the declaration, and asks that
// for the proxy. A symbol without a type name ends with E_FAIL before any declaration is
// requested.
HRESULT Document::GetInstanceProxyOfSymbol(IUnknown* symbol, ITolvFBInstanceProxy** proxy) {
  if (!proxy) return E_POINTER;
  *proxy = nullptr;
  const std::string type = TypeOfSymbol(symbolTypes, symbol);
  if (type.empty()) return E_FAIL;
  ITolvDeclaration* declaration = nullptr;
  BSTR typeName = Wide(type);
  HRESULT hr = GetDeclaration(typeName, &declaration);
  // The string is freed before the result is tested, so the failing path and the good one both
  // release it.
  SysFreeString(typeName);
  if (FAILED(hr) || !declaration) return E_FAIL;
  hr = declaration->GetInstanceProxy(proxy);
  declaration->Release();
  return hr;
}

HRESULT Document::GetInstanceCount(BSTR typeName, BSTR member, std::int32_t* count) {
  // A pair that isn't listed counts as 0 instances with S_OK. A null count is caught inside Yes.
  auto it = instanceCounts.find({Text(typeName), Text(member)});
  return Yes(it == instanceCounts.end() ? 0 : it->second, count);
}

HRESULT Document::GetSymbolValue(BSTR owner, BSTR symbolName, std::uint32_t* value) {
  if (!value) return E_POINTER;
  // The request is logged before the lookup, so names that turn out to be unknown are in
  // symbolRequests too. The logged pair then serves as the search key, which saves converting both
  // strings again.
  symbolRequests.emplace_back(Text(owner), Text(symbolName));
  auto it = symbolValues.find(symbolRequests.back());
  *value = it == symbolValues.end() ? 0 : it->second;
  return it == symbolValues.end() ? E_FAIL : S_OK;
}

HRESULT Document::GetDualSegmentMember(BSTR structureName, BSTR member, std::uint32_t* offset1,
                                       std::uint8_t* mask1, std::uint32_t* offset2,
                                       std::uint8_t* mask2) {
  if (!offset1 || !mask1 || !offset2 || !mask2) return E_POINTER;
  auto it = dualSegments.find({Text(structureName), Text(member)});
  // An unlisted member gets the values of a default DualSegment and S_OK, so the return code
  // doesn't show whether the member was listed.
  DualSegment d = it == dualSegments.end() ? DualSegment{} : it->second;
  *offset1 = d.offset1;
  *mask1 = d.mask1;
  *offset2 = d.offset2;
  *mask2 = d.mask2;
  return S_OK;
}

HRESULT Document::GetMemberOffsets(BSTR owner, BSTR member, std::int32_t* bitOffset,
                                   std::int32_t* byteOffset) {
  if (!bitOffset || !byteOffset) return E_POINTER;
  // Without an entry both offsets become -1 and the result is E_FAIL, so a caller that looks at
  // the numbers alone can still tell a miss from offset 0.
  auto it = memberOffsets.find({Text(owner), Text(member)});
  *bitOffset = it == memberOffsets.end() ? -1 : it->second.first;
  *byteOffset = it == memberOffsets.end() ? -1 : it->second.second;
  return it == memberOffsets.end() ? E_FAIL : S_OK;
}

// The unnamed bool has no influence on the answer. On an unknown text *id keeps its former
// content, so it may be used after S_OK and not otherwise.
HRESULT Document::GetTransitionSymbolId(BSTR guidText, bool, std::uint32_t* id) {
  if (!guidText || !id) return E_POINTER;
  auto it = transitionIds.find(Text(guidText));
  if (it == transitionIds.end()) return E_FAIL;
  *id = it->second;
  return S_OK;
}

HRESULT Document::FillOperandProxy(const HVariableEntry* entry, _OperandProxy* proxy) {
  if (!entry || !proxy) return E_POINTER;
  // The key is the name including its local scope, so symbolPlaces must be filled with names in
  // that same form. A miss returns before anything in the proxy is changed.
  auto it = symbolPlaces.find(static_cast<const char*>(entry->GetNameWithLocalScope()));
  if (it == symbolPlaces.end()) return E_FAIL;
  proxy->area = static_cast<MoxMemoryRangeEnum>(it->second.area);
  proxy->value = static_cast<std::int32_t>(it->second.offset);
  // The proxy's bitIndex is left as the caller set it when the place has none. Fields other than
  // area, value and bitIndex are not touched at all.
  if (it->second.bitIndex) proxy->bitIndex = it->second.bitIndex;
  return S_OK;
}

HRESULT Document::GetDefinitionOfType(BSTR typeName, IUnknown** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  ITolvDeclaration* declaration = nullptr;
  if (FAILED(GetDeclaration(typeName, &declaration)) || !declaration) return E_FAIL;
  IElementCollectionDefinition* definition = nullptr;
  HRESULT hr = declaration->GetCollectionDefinition(&definition);
  // The declaration is done with once it has been asked for the definition. What it stored in
  // definition goes to the caller together with its HRESULT, and stays null if nothing was stored.
  declaration->Release();
  *object = definition;
  return hr;
}

// Same route from symbol to type name as in GetInstanceProxyOfSymbol, then handed on to
// GetDefinitionOfType, whose result is returned unchanged after the temporary string is freed.
HRESULT Document::GetDefinitionOfSymbol(IUnknown* symbol, IUnknown** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  const std::string type = TypeOfSymbol(symbolTypes, symbol);
  if (type.empty()) return E_FAIL;
  BSTR typeName = Wide(type);
  HRESULT hr = GetDefinitionOfType(typeName, object);
  SysFreeString(typeName);
  return hr;
}

// ---- symbols ------------------------------------------------------------------------

void HostServices::AddSymbol(OperandSymbol* symbol) {
  if (!symbol) return;
  // The new reference is taken before the old one is dropped, which matters when the same symbol
  // is added twice: its count goes from 2 to 3 and back to 2. In the other order the count could
  // reach zero while the symbol is still needed.
  symbol->AddRefImpl();
  // The key is the name at this moment, so renaming a symbol afterwards doesn't move its entry. A
  // new name creates a null slot, hence the test before the release.
  OperandSymbol*& slot = symbols[symbol->name];
  if (slot) slot->ReleaseImpl();
  slot = symbol;
}

IUnknown* HostServices::FindSymbol(const std::string& name) {
  auto it = symbols.find(name);
  if (it == symbols.end()) return nullptr;
  // The caller receives a reference of its own and must release it. An unknown name gives null and
  // no reference.
  it->second->AddRefImpl();
  return static_cast<ITolvSymbolVariable*>(it->second);
}

void HostServices::ReleaseSymbols() {
  // Gives back the one reference per entry that AddSymbol took. Symbols that others still hold
  // live on, and clearing the map keeps released pointers from being found again.
  for (auto& [name, s] : symbols) s->ReleaseImpl();
  symbols.clear();
}

HRESULT OperandSymbol::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // IUnknown is answered through the ITolvSymbolVariable base, the same one FindSymbol and
  // GetTypeDefinition hand out. COM identity needs this, because comparing two IUnknown pointers
  // must tell whether they are the same object.
  if (iid == IID_IUnknown || iid == IID_ITolvSymbolVariable)
    *out = static_cast<ITolvSymbolVariable*>(this);
  else if (iid == IID_ITolvTypeShape)
    *out = static_cast<ITolvTypeShape*>(this);
  else if (iid == IID_ITolvTypeDefinition)
    *out = static_cast<ITolvTypeDefinition*>(this);
  else
    return E_NOINTERFACE;
  AddRefImpl();
  return S_OK;
}

HRESULT OperandSymbol::GetElement(std::uint32_t, std::uint32_t, IUnknown** element) {
  if (!element) return E_POINTER;
  *element = nullptr;
  return E_NOTIMPL;
}

// The symbol is its own type object (it answers ITolvTypeShape).
HRESULT OperandSymbol::GetTypeDefinition(IUnknown** definition) {
  if (!definition) return E_POINTER;
  AddRefImpl();
  *definition = static_cast<ITolvSymbolVariable*>(this);
  return S_OK;
}

HRESULT OperandSymbol::GetArrayObject(IUnknown** array) {
  if (!array) return E_POINTER;
  *array = nullptr;
  // The symbol also plays its own array object, so the range ends are then read from this same
  // instance. Without isArray the caller gets null and E_FAIL.
  if (!isArray) return E_FAIL;
  AddRefImpl();
  *array = static_cast<ITolvSymbolVariable*>(this);
  return S_OK;
}

HRESULT OperandSymbol::ReadValue(std::int32_t, std::int32_t, std::int32_t, VARIANT*) {
  return E_NOTIMPL;
}
// S_FALSE is a success code as well, so SUCCEEDED would take a plain symbol for an array.
HRESULT OperandSymbol::QueryIsArray() { return isArray ? S_OK : S_FALSE; }
HRESULT OperandSymbol::WriteValue(std::int32_t, std::int32_t, VARIANT) { return E_NOTIMPL; }

HRESULT OperandSymbol::GetFirstRangeEnd(std::uint32_t* end) {
  if (!end) return E_POINTER;
  *end = end1;
  return S_OK;
}

HRESULT OperandSymbol::GetSecondRangeEnd(std::uint32_t* end) {
  if (!end) return E_POINTER;
  *end = end2;
  return S_OK;
}

HRESULT OperandSymbol::QueryOutputRestricted(std::int32_t* answer) {
  return Yes(outputRestricted, answer);
}

HRESULT OperandSymbol::GetShape(std::int32_t* first, std::int32_t* second, std::int32_t* count) {
  if (!first || !second || !count) return E_POINTER;
  *first = shape1;
  *second = shape2;
  *count = shapeCount;
  return S_OK;
}

// Just the width 1 makes a bit; every other typeBits value is a sized integer. With typeBits 16
// the kind is kTolvKindSizedInteger and GetKindSize reports 16.
HRESULT OperandSymbol::GetKind(GUID* kind) {
  if (!kind) return E_POINTER;
  *kind = typeBits == 1 ? kTolvKindBit : kTolvKindSizedInteger;
  return S_OK;
}

HRESULT OperandSymbol::ReadValue(std::int32_t, std::int32_t, VARIANT*) { return E_NOTIMPL; }
HRESULT OperandSymbol::GetKindSize(std::int32_t* size) { return Yes(typeBits, size); }

}  // namespace tolv
