// logic_compiler (library): the function-block proxy holders of a type
// named by its text: the instance proxy and the element collection
// definition, obtained from the document's declaration of the type.
#include "vesk/evesk_compiler.h"

#include "vesk/evesk_compiler_internal.h"

using namespace logic_compiler::vesk;

namespace {

ComPtr<ITolvDeclaration> DeclarationOf(ITolvDocument* document, const CString& typeName) {
  ComPtr<ITolvDeclaration> d;
  if (!document || typeName.IsEmpty()) return d;
  Bstr name(typeName);
  if (FAILED(document->GetDeclaration(name.get(), d.ReleaseAndGetAddressOf()))) d.Reset();
  return d;
}

}  // namespace

FBProxyFromUDFBType::FBProxyFromUDFBType(const char* typeName, ITolvDocument* document)
    : m_document(document), m_typeName(typeName) {
  if (m_document) m_document->AddRef();
}

FBProxyFromUDFBType::FBProxyFromUDFBType(const FBProxyFromUDFBType& other)
    : m_document(other.m_document), m_typeName(other.m_typeName) {
  if (m_document) m_document->AddRef();
}

FBProxyFromUDFBType::~FBProxyFromUDFBType() {
  if (m_proxy) m_proxy->Release();
  if (m_document) m_document->Release();
}

ITolvFBInstanceProxy* FBProxyFromUDFBType::Get() {
  if (!m_proxy) {
    if (auto d = DeclarationOf(m_document, m_typeName)) {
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

IElementCollectionDefinition* CSDFromUDFBType::Get() {
  if (!m_definition) {
    if (auto d = DeclarationOf(m_document, m_typeName)) {
      if (FAILED(d->GetCollectionDefinition(&m_definition))) m_definition = nullptr;
    }
  }
  return m_definition;
}
