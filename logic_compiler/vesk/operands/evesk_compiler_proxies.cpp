// logic_compiler (library): the function-block proxy holders: the
// element collection definition of a type named by its text and the
// holders of a variable (from the symbol of its scoped name), asked of the
// host at every Get() and borrowed (the instance proxy of a type named by
// its text lives in report/evesk_compiler_report_helpers.cpp, as the files
// ask it too); and the type name of a block parameter from the document's
// block definition.
#include "vesk/evesk_compiler.h"

#include "tolvhelpers/tolvhelpers.h"

#include "vesk/evesk_compiler_internal.h"
#include "vesk/operands/evesk_proxies.h"
#include "vesk/report/evesk_report_helpers.h"

using namespace logic_compiler::vesk;

CSDFromUDFBType::CSDFromUDFBType(const char* typeName, ITolvDocument* document)
    : m_typeName(typeName) {
  m_provider = Query<ITolvCSDProvider>(document, IID_ITolvCSDProvider).Detach();
}

CSDFromUDFBType::CSDFromUDFBType(const CSDFromUDFBType& other)
    : m_provider(other.m_provider), m_typeName(other.m_typeName) {
  if (m_provider) m_provider->AddRef();
}

CSDFromUDFBType::~CSDFromUDFBType() {
  if (m_provider) m_provider->Release();
}

IElementCollectionDefinition* CSDFromUDFBType::Get() {
  // A document without a structure provider has no definition to give.
  if (!m_provider) return nullptr;
  Bstr name(m_typeName);
  ComPtr<IUnknown> object;
  if (FAILED(m_provider->GetDefinitionOfType(name.get(), object.ReleaseAndGetAddressOf())))
    return nullptr;
  auto definition = Query<IElementCollectionDefinition>(object.Get(), IID_IElementCollectionDefinition);
  // Borrowed: the document keeps the definition alive.
  return definition.Get();
}

CString GetBlockParameterTypeName(ITolvDocument* document, const char* blockName,
                                  unsigned char kind, short index) {
  // A block the document does not know, or one without a parameter list,
  // has no type name to give.
  if (!document) return CString();
  Bstr name(blockName);
  std::int32_t handle = 0;
  if (FAILED(document->GetBlockHandle(name.get(), &handle)) || handle == 0) return CString();
  ComPtr<IUnknown> object;
  if (FAILED(document->GetBlockObject(handle, object.ReleaseAndGetAddressOf()))) return CString();
  auto definition = Query<ITolvBlockDefinition>(object.Get(), IID_ITolvBlockDefinition);
  if (!definition) return CString();
  ComPtr<IUnknown> list;
  if (FAILED(definition->GetParameterList(name.get(), list.ReleaseAndGetAddressOf())))
    return CString();
  auto parameters = Query<ITolvBlockParameters>(list.Get(), IID_ITolvBlockParameters);
  if (!parameters) return CString();
  BSTR type = nullptr;
  parameters->GetParameterTypeName(kind, index, &type);
  return CString(TakeBstr(type).c_str());
}

CString GetBlockParameterTypeName(const char* blockName, unsigned char kind, short index) {
  ComPtr<ITolvDocument> document;
  document.Attach(TolvFldMgrHelper::GetTolvDocument());
  return GetBlockParameterTypeName(document.Get(), blockName, kind, index);
}

namespace {

// The host's symbol of the variable's scoped name under target (a counted
// reference; null when the host does not know it).
ComPtr<IUnknown> SymbolOf(const HVariableEntry& variable, std::int32_t target) {
  ComPtr<IUnknown> symbol;
  // A symbol has a name: an entry without one (a located variable's, left
  // empty) is none, and the host is not asked.
  const CString scoped = VariableNameWithScope(variable);
  if (scoped.IsEmpty()) return symbol;
  auto lookup = HostInterface<ITolvSymbolLookup>(IID_ITolvSymbolLookup);
  if (!lookup) return symbol;
  Bstr name(scoped);
  IUnknown* found = nullptr;
  lookup->LookupSymbol(target, name.get(), &found);
  symbol.Attach(found);
  return symbol;
}

}  // namespace

CString VariableNameWithScope(const HVariableEntry& variable) {
  return variable.GetNameWithLocalScope();
}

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

ITolvFBInstanceProxy* FBProxyFromHVariableEntry::Get() {
  if (!m_document) return nullptr;
  ComPtr<IUnknown> symbol = SymbolOf(m_variable, m_helperTarget);
  // No symbol, no instance of it.
  if (!symbol) return nullptr;
  ITolvFBInstanceProxy* proxy = nullptr;
  if (FAILED(m_document->GetInstanceProxyOfSymbol(symbol.Get(), &proxy))) proxy = nullptr;
  // Borrowed: the document keeps the proxy alive.
  if (proxy) proxy->Release();
  return proxy;
}

CSDFromHVariableEntry::CSDFromHVariableEntry(HVariableEntry& variable, ITolvDocument* document)
    : m_helperTarget(TolvFldMgrHelper::GetHelperTarget()), m_variable(variable) {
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
  auto definition = Query<IElementCollectionDefinition>(object.Get(), IID_IElementCollectionDefinition);
  // Borrowed: the document keeps the definition alive.
  return definition.Get();
}
