// logic_compiler (library): the helpers every folder of the newer family
// above the reports reports and asks the host with (defined in
// evesk_compiler_report_helpers.cpp): the host-services object and its
// sub-interfaces, texts of BSTRs, positional message texts, how a message
// names a box's pin, the refusal of a block header too long for its length
// field, and the holder of a function-block type's instance proxy.
// Layer: library (logic_compiler), vesk/report/.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>

#include "base/ebin_export.h"
#include "com/com.h"
#include "com/oleauto.h"
#include "mfc/afx.h"
#include "sorn/sorn_types.h"
#include "tolv/tolv.h"

class EVesk_Compiler;
enum blockType : int;
class HInstructionDefinition;
class HOperandDetails;

// The instance proxy of a function-block type named by its text. Holds one
// reference to the document; Get() asks the document each time and
// borrows its answer (null when there is none or no document).
class EBIN_EXPORT FBProxyFromUDFBType {
 public:
  FBProxyFromUDFBType(const char* typeName, ITolvDocument* document);
  FBProxyFromUDFBType(const FBProxyFromUDFBType& other);
  FBProxyFromUDFBType& operator=(const FBProxyFromUDFBType&) = delete;
  ~FBProxyFromUDFBType();
  ITolvFBInstanceProxy* Get();
  operator ITolvFBInstanceProxy*() { return Get(); }  // NOLINT: the holder's conversion

 private:
  ITolvDocument* m_document;
  CString m_typeName;
};

namespace logic_compiler::vesk {

// A sub-interface of the load's host-services object (null when there is
// no host-services object or it does not offer the interface).
template <class I>
ComPtr<I> HostInterface(REFIID iid);
IUnknown* HostServicesObject();

template <class I>
ComPtr<I> HostInterface(REFIID iid) {
  ComPtr<I> p;
  IUnknown* host = HostServicesObject();
  void* out = nullptr;
  if (host && SUCCEEDED(host->QueryInterface(iid, &out)) && out) p.Attach(static_cast<I*>(out));
  return p;
}

// Takes over a BSTR an interface handed out and gives its text.
std::string TakeBstr(BSTR s);

// Message id of the language module with positional inserts %1..%9; the
// fallback (same inserts) when the module lacks the message.
CString FormatPositional(unsigned id, const char* fallback, std::initializer_list<CString> inserts);

// How a message names a pin of a box: its formal name, else its place
// among the box's inputs or outputs (1-based) and the box's mnemonic
// ("input 2 of ADD"); defined with the reports.
std::string BoxPinName(const HInstructionDefinition* def, const HOperandDetails* details,
                       bool output, int place);

// Whether a block header of size bytes fits its 16-bit length field; when
// not, TOLV_BINARY_FILE_TOO_LARGE is reported for the block name.
bool HeaderFits(EVesk_Compiler& compiler, std::size_t size, const char* name, blockType type);
// The firmware feature an instruction needs (0: none).
unsigned long doesInstructionRequireFWCheck(MoxInstrId id);

}  // namespace logic_compiler::vesk
