// logic_compiler (library): EQorParamRefCompiler, which resolves a chain of
// parameter-structure references (parameter, member, member...) through the
// host's function-block instance proxies and symbolics into a segment
// selector, an offset and a bit mask. Built on the stack for one reference.
// Layer: library (logic_compiler), vesk/operands/.
#pragma once

#include <cstdint>
#include <vector>

#include "base/ebin_export.h"
#include "mfc/afx.h"
#include "sorn/hvariable_ref.h"
#include "tolv/tolv.h"

class EVesk_Compiler;

class EBIN_EXPORT EQorParamRefCompiler {
 public:
  explicit EQorParamRefCompiler(EVesk_Compiler* owner) : m_owner(owner) {}
  // 0 and (selector, offset, mask, direct) on success, else a TOLV_ code.
  long GetParamOffsetInfo(const std::vector<_tagPARAM_STRUCT_REF_ENTRY>& list,
                          unsigned char& selector, std::uint32_t& offset, unsigned char& mask,
                          bool* direct);
  void GetFullParamName(const std::vector<_tagPARAM_STRUCT_REF_ENTRY>& list, CString& text);
  bool IsValidExtendedParameterRef(int dataType, ITolvFBInstanceProxy* proxy,
                                   const _tagPARAM_STRUCT_REF_ENTRY& entry);
  long GetOffsetsForNestedStructure(const _tagPARAM_STRUCT_REF_ENTRY& entry,
                                    ITolvFBInstanceProxy* proxy, const CString& owner,
                                    const CString& member, bool tolerant, long long& bits,
                                    long long& bytes);
  int GetNumberElementsFollowing() const { return m_elementCount - m_elementIndex + 1; }
  // The bytes one element of the resolved chain's last member holds (after
  // GetParamOffsetInfo): its elementary type's width (1 for a bit), or its
  // structure's size; 0 when the host gives none. The width an element
  // select of the chain is written with, on every road and at every pin.
  std::uint32_t GetMemberWidth() const;
  CString GetParamExtraInfo() const;
  unsigned char GetRootPassBy() const { return m_rootPassBy; }
  int GetParameterType() const { return m_parameterType; }
  // The last member's data type (an EDataType), after GetParamOffsetInfo.
  int GetDataType() const { return m_dataType; }
  bool IsBitField() const { return m_bitField; }

 private:
  long CheckLinkAccess(const _tagPARAM_STRUCT_REF_ENTRY& entry, ITolvFBInstanceProxy* proxy,
                       const CString& name, unsigned char& passBy, bool& direct);
  void AdvanceToElement(int elementIndex, std::uint32_t& offset, unsigned char& mask);

  EVesk_Compiler* m_owner;
  CString m_memberName;
  int m_dataType = 0;
  int m_parameterType = -1;
  CString m_typeName;
  int m_elementCount = 0;
  int m_elementIndex = 0;
  CString m_structureExtra;
  bool m_bitField = false;
  bool m_privateAsked = false;
  int m_privateSetting = -1;
  unsigned char m_rootPassBy = 2;
};
