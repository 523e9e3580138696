// logic_compiler (library): the helpers every folder of the newer family
// reports and asks the host with: the host-services object, texts of BSTRs,
// positional message texts, how a message names a box's pin, the refusal
// of a block header too long for its length field, and the holder of a
// function-block type's instance proxy (FBProxyFromUDFBType), which the
// files and the operands ask.
#include <string>

#include "base/ebin_language.h"
#include "base/ebin_library.h"
#include "sorn/instructionset.h"
#include "sorn/sorn_vesk.h"
#include "vesk/evesk_compiler.h"
#include "vesk/evesk_compiler_internal.h"
#include "vesk/report/evesk_report_helpers.h"

namespace logic_compiler::vesk {

IUnknown* HostServicesObject() { return logic_compiler::HostServices(); }

std::string TakeBstr(BSTR s) {
  std::string t = com::Utf8FromBstr(s);
  SysFreeString(s);
  return t;
}

std::string BoxPinName(const HInstructionDefinition* def, const HOperandDetails* details,
                       bool output, int place) {
  if (details && details->GetIdentifier() && *details->GetIdentifier())
    return details->GetIdentifier();
  const CString ld = def ? def->GetLDStr() : CString();
  return std::string(output ? "output " : "input ") + std::to_string(place) + " of " +
         (ld.IsEmpty() ? std::string("the box") : std::string(ld.GetString()));
}

CString FormatPositional(unsigned id, const char* fallback,
                         std::initializer_list<CString> inserts) {
  CString format;
  if (!LoadModuleString(id, format)) format = fallback ? fallback : "";
  std::string out;
  const char* p = format.GetString();
  for (; *p; ++p) {
    if (*p == '%' && p[1] >= '1' && p[1] <= '9') {
      std::size_t n = static_cast<std::size_t>(p[1] - '1');
      if (n < inserts.size()) out += (inserts.begin() + n)->GetString();
      ++p;
      continue;
    }
    out += *p;
  }
  return CString(out);
}

bool HeaderFits(EVesk_Compiler& compiler, std::size_t size, const char* name, blockType type) {
  if (size <= EVesk_Compiler::kMaxHeaderBytes) return true;
  CString text;
  SornFormatError(TOLV_BINARY_FILE_TOO_LARGE, 0, text, "su", name,
                  static_cast<unsigned>(EVesk_Compiler::kMaxHeaderBytes));
  compiler.ProcessError(true, text, TOLV_BINARY_FILE_TOO_LARGE, -1, -1, -1, type, nullptr);
  return false;
}

}  // namespace logic_compiler::vesk

using namespace logic_compiler::vesk;

FBProxyFromUDFBType::FBProxyFromUDFBType(const char* typeName, ITolvDocument* document)
    : m_document(document), m_typeName(typeName) {
  if (m_document) m_document->AddRef();
}

FBProxyFromUDFBType::FBProxyFromUDFBType(const FBProxyFromUDFBType& other)
    : m_document(other.m_document), m_typeName(other.m_typeName) {
  if (m_document) m_document->AddRef();
}

FBProxyFromUDFBType::~FBProxyFromUDFBType() {
  if (m_document) m_document->Release();
}

ITolvFBInstanceProxy* FBProxyFromUDFBType::Get() {
  // Without a document there is nobody to ask.
  if (!m_document) return nullptr;
  Bstr name(m_typeName);
  ITolvFBInstanceProxy* proxy = nullptr;
  if (FAILED(m_document->GetInstanceProxyOfType(name.get(), &proxy))) proxy = nullptr;
  // Borrowed: the document keeps the proxy alive.
  if (proxy) proxy->Release();
  return proxy;
}
