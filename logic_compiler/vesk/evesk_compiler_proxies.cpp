// logic_compiler (library): the function-block proxy holders: the
// instance proxy and the element collection definition of a type named by
// its text (from the document's declaration of the type) and of a variable
// (from the symbol of its scoped name).
#include "vesk/evesk_compiler.h"

#include "tolvhelpers/tolvhelpers.h"

#include "vesk/evesk_compiler_internal.h"

using namespace logic_compiler::vesk;

namespace {

// Gives an empty reference for a null document, an empty type name or a failed lookup alike, so
// callers test the reference and never see an HRESULT.
ComPtr<ITolvDeclaration> DeclarationOf(ITolvDocument* document, const CString& typeName) {
  ComPtr<ITolvDeclaration> d;
  if (!document || typeName.IsEmpty()) return d;
  Bstr name(typeName);
  if (FAILED(document->GetDeclaration(name.get(), d.ReleaseAndGetAddressOf()))) d.Reset();
  return d;
}

}  // namespace

// Only records what to look up; the declaration is not asked for until the first Get(). The holder
// counts its own reference to the document, so the caller may drop its one before then.
FBProxyFromUDFBType::FBProxyFromUDFBType(const char* typeName, ITolvDocument* document)
    : m_document(document), m_typeName(typeName) {
  if (m_document) m_document->AddRef();
}

FBProxyFromUDFBType::FBProxyFromUDFBType(const FBProxyFromUDFBType& other)
    : m_document(other.m_document), m_typeName(other.m_typeName) {
  // The cached proxy is not taken over from other: its one counted reference stays there, and
  // sharing the bare pointer would release it twice.
  if (m_document) m_document->AddRef();
}

FBProxyFromUDFBType::~FBProxyFromUDFBType() {
  if (m_proxy) m_proxy->Release();
  if (m_document) m_document->Release();
}

// Looks the type up until a proxy is found and then returns that one on every call; a failure is
// not remembered, so the next call asks again. The reference belongs to this holder, so the
// pointer is borrowed and a caller that outlives the holder needs its own AddRef.
ITolvFBInstanceProxy* FBProxyFromUDFBType::Get() {
  if (!m_proxy) {
    if (auto d = DeclarationOf(m_document, m_typeName)) {
      // Nulling on failure matters because the member is both the cache test above and what the
      // destructor releases.
      if (FAILED(d->GetInstanceProxy(&m_proxy))) m_proxy = nullptr;
    }
  }
  return m_proxy;
}

CSDFromUDFBType::CSDFromUDFBType(const char* typeName, ITolvDocument* document)
    : m_document(document), m_typeName(typeName) {
  if (m_document) m_document->AddRef();
}

CSDFromUDFBType::CSDFromUDFBType(const CSDFromUDFBType& other)
    : m_document(other.m_document), m_typeName(other.m_typeName) {
  if (m_document) m_document->AddRef();
}

CSDFromUDFBType::~CSDFromUDFBType() {
  if (m_definition) m_definition->Release();
  if (m_document) m_document->Release();
}

// Caches as FBProxyFromUDFBType::Get() does: a found definition is kept and released by the
// destructor, a failed lookup is repeated on the next call.
IElementCollectionDefinition* CSDFromUDFBType::Get() {
  if (!m_definition) {
    if (auto d = DeclarationOf(m_document, m_typeName)) {
      if (FAILED(d->GetCollectionDefinition(&m_definition))) m_definition = nullptr;
    }
  }
  return m_definition;
}

namespace {

// The host's symbol of the variable's scoped name under target (a counted
// reference; null when the host does not know it).
ComPtr<IUnknown> SymbolOf(const HVariableEntry& variable, std::int32_t target) {
  ComPtr<IUnknown> symbol;
  auto lookup = HostInterface<ITolvSymbolLookup>(IID_ITolvSymbolLookup);
  if (!lookup) return symbol;
  Bstr name(VariableNameWithScope(variable));
  IUnknown* found = nullptr;
  // The HRESULT is not looked at: found starts null and alone tells whether there is a symbol.
  // Attach then takes over the returned reference without adding one.
  lookup->LookupSymbol(target, name.get(), &found);
  symbol.Attach(found);
  return symbol;
}

}  // namespace

CString VariableNameWithScope(const HVariableEntry& variable) {
  return variable.GetNameWithLocalScope();
}

// The helper target is read once here and copied along with the holder, so every later Get() looks
// the symbol up under the target that was current at construction.
FBProxyFromHVariableEntry::FBProxyFromHVariableEntry(HVariableEntry& variable,
                                                     ITolvDocument* document)
    : m_document(document),
      m_helperTarget(TolvFldMgrHelper::GetHelperTarget()),
      m_variable(variable) {
  if (m_document) m_document->AddRef();
}

FBProxyFromHVariableEntry::FBProxyFromHVariableEntry(const FBProxyFromHVariableEntry& other)
    : m_document(other.m_document),
      m_helperTarget(other.m_helperTarget),
      m_variable(other.m_variable) {
  if (m_document) m_document->AddRef();
}

FBProxyFromHVariableEntry::~FBProxyFromHVariableEntry() {
  if (m_document) m_document->Release();
}

// Nothing is cached, unlike the holders by type name: each call resolves the symbol and asks the
// document again. A symbol the host does not know is handed on as null, and the document's answer
// decides the result.
ITolvFBInstanceProxy* FBProxyFromHVariableEntry::Get() {
  if (!m_document) return nullptr;
  ComPtr<IUnknown> symbol = SymbolOf(m_variable, m_helperTarget);
  ITolvFBInstanceProxy* proxy = nullptr;
  if (FAILED(m_document->GetInstanceProxyOfSymbol(symbol.Get(), &proxy))) proxy = nullptr;
  // Borrowed: the document keeps the proxy alive.
  if (proxy) proxy->Release();
  return proxy;
}

CSDFromHVariableEntry::CSDFromHVariableEntry(HVariableEntry& variable, ITolvDocument* document)
    : m_helperTarget(TolvFldMgrHelper::GetHelperTarget()), m_variable(variable) {
  // Detach moves the query's counted reference into the raw member, which is why no AddRef follows
  // here while the copy constructor needs one. A null document or one without this interface
  // leaves the provider null, and Get() then returns null.
  m_provider = Query<ITolvCSDProvider>(document, IID_ITolvCSDProvider).Detach();
}

CSDFromHVariableEntry::CSDFromHVariableEntry(const CSDFromHVariableEntry& other)
    : m_provider(other.m_provider),
      m_helperTarget(other.m_helperTarget),
      m_variable(other.m_variable) {
  if (m_provider) m_provider->AddRef();
}

CSDFromHVariableEntry::~CSDFromHVariableEntry() {
  if (m_provider) m_provider->Release();
}

IElementCollectionDefinition* CSDFromHVariableEntry::Get() {
  if (!m_provider) return nullptr;
  ComPtr<IUnknown> symbol = SymbolOf(m_variable, m_helperTarget);
  ComPtr<IUnknown> object;
  if (FAILED(m_provider->GetDefinitionOfSymbol(symbol.Get(), object.ReleaseAndGetAddressOf())))
    return nullptr;
  // Both local references end on return, so a caller that keeps the definition must add its own.
  auto definition = Query<IElementCollectionDefinition>(object.Get(), IID_IElementCollectionDefinition);
  // Borrowed: the document keeps the definition alive.
  return definition.Get();
}
