// logic_compiler (library): the function-block proxy holders of a type's
// structure and of a variable, and the type names of block parameters
// (defined in evesk_compiler_proxies.cpp), exported for programs of the
// installed library. The instance proxy of a type named by its text is
// vesk/report/evesk_report_helpers.h's, as the files ask it too.
// Layer: library (logic_compiler), vesk/operands/.
#pragma once

#include <cstdint>

#include "base/ebin_export.h"
#include "mfc/afx.h"
#include "sorn/hvariable.h"
#include "tolv/tolv.h"

// The element collection definition of a type named by its text, from the
// document's structure provider (Get() gives null when the document offers
// none); borrowed like the instance proxy.
class EBIN_EXPORT CSDFromUDFBType {
 public:
  CSDFromUDFBType(const char* typeName, ITolvDocument* document);
  CSDFromUDFBType(const CSDFromUDFBType& other);
  CSDFromUDFBType& operator=(const CSDFromUDFBType&) = delete;
  ~CSDFromUDFBType();
  IElementCollectionDefinition* Get();
  operator IElementCollectionDefinition*() { return Get(); }  // NOLINT

 private:
  ITolvCSDProvider* m_provider = nullptr;
  CString m_typeName;
};

// The type name of parameter index of kind (0 input, 1 output, 2 member)
// of the named block, from the document's block definition (empty when
// the document knows no such block or parameter). The second form asks the
// current document.
EBIN_EXPORT CString GetBlockParameterTypeName(ITolvDocument* document, const char* blockName,
                                              unsigned char kind, short index);
EBIN_EXPORT CString GetBlockParameterTypeName(const char* blockName, unsigned char kind,
                                              short index);

// A variable's name with its local scope ("scope.name", or the name).
EBIN_EXPORT CString VariableNameWithScope(const HVariableEntry& variable);

// The instance proxy of a variable's function-block instance, looked up
// by the variable's scoped name under the helper target taken at
// construction. Holds one reference to the document; Get() asks the host
// each time and borrows the answer (null when there is none).
class EBIN_EXPORT FBProxyFromHVariableEntry {
 public:
  FBProxyFromHVariableEntry(HVariableEntry& variable, ITolvDocument* document);
  FBProxyFromHVariableEntry(const FBProxyFromHVariableEntry& other);
  FBProxyFromHVariableEntry& operator=(const FBProxyFromHVariableEntry&) = delete;
  ~FBProxyFromHVariableEntry();
  ITolvFBInstanceProxy* Get();
  operator ITolvFBInstanceProxy*() { return Get(); }  // NOLINT: the holder's conversion

 private:
  ITolvDocument* m_document;
  std::int32_t m_helperTarget;
  HVariableEntry& m_variable;
};

// The element collection definition of a variable's structure, from the
// document's structure provider (null when it offers none).
class EBIN_EXPORT CSDFromHVariableEntry {
 public:
  CSDFromHVariableEntry(HVariableEntry& variable, ITolvDocument* document);
  CSDFromHVariableEntry(const CSDFromHVariableEntry& other);
  CSDFromHVariableEntry& operator=(const CSDFromHVariableEntry&) = delete;
  ~CSDFromHVariableEntry();
  IElementCollectionDefinition* Get();
  operator IElementCollectionDefinition*() { return Get(); }  // NOLINT

 private:
  ITolvCSDProvider* m_provider = nullptr;
  std::int32_t m_helperTarget;
  HVariableEntry& m_variable;
};
