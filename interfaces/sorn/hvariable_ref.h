// Sorn instruction-set library (platform stand-in): the extended
// declarations of the newer family (a variable reference that is more than
// an address: an array element with its index, a structure member, a chain
// of parameter-structure references), the parameter-reference codes of a
// parameterised block, and the bit helpers and type conversions the operand
// compilers use. The objects are plain records that the document model (or
// a test) fills.
#pragma once

#include <cstdint>
#include <vector>

#include "mfc/afx.h"
#include "sorn/hvariable.h"
#include "sorn/sorn_ladder.h"
#include "sorn/sorn_types.h"

// One link of a parameter-structure reference, in order: kind (0 input,
// 1 output, 2 or more a member), id, element index (above 1 selects an
// array element), the name under which the host knows the link's structure
// type, and a trailing byte.
struct _tagPARAM_STRUCT_REF_ENTRY {
  std::uint8_t kind = 0;
  std::uint16_t id = 0;
  std::int16_t elementIndex = 1;
  CString structureType;
  std::uint8_t trailing = 0;
};

// An extended declaration. The base holds what every form has; the queries
// answer from fields the document model fills.
class HVariable : public CObject {
 public:
  ~HVariable() override = default;
  HVARINDEX m_declIndex = kVarIndexNone;
  int m_grouped = 0;                // set when compiled as the base of an operand group
  HVariable* m_enclosing = nullptr;  // the reference this one is part of (not owned)
  CString m_name;                    // name with its local scope
  HVariableEntry* m_entry = nullptr;  // the declaration a plain variable stands for (not owned)

  // Element size and whether it counts bits.
  int m_elementSize = 0;
  bool m_elementSizeInBits = false;
  // Discrete (bit) memory, and whether that is known.
  bool m_discrete = false;
  bool m_discreteKnown = false;
  // Dimensions: count and the first two bounds.
  int m_dimensionCount = 0;
  WORD m_dimension1 = 0;
  WORD m_dimension2 = 0;
  // The type text's data type (EDataType): DT_STRUCTURE a structure,
  // DT_BOOL a single bit.
  int m_typeCode = 0;
  // The elementary type (EDataType) of the single value the reference
  // names (an element, a member); 0 when the host names none.
  int m_elementaryType = 0;

  void GetElementSize(int& size, bool& bits) const {
    size = m_elementSize;
    bits = m_elementSizeInBits;
  }
  bool IsDiscrete(bool& known) const {
    known = m_discreteKnown;
    return m_discrete;
  }
  void GetDimensions(int& count, WORD& first, WORD& second) const {
    count = m_dimensionCount;
    first = m_dimension1;
    second = m_dimension2;
  }
  int GetTypeText() const { return m_typeCode; }
  const CString& GetNameWithLocalScope() const { return m_name; }
};

// The index operand of an array reference: a variable or a constant, with
// its size code (4 INT, 5 DINT, 6 UINT; 0xFF none).
struct HOperandData {
  enum Kind { kNone = 0, kVariable = 1, kConstant = 2 };
  Kind kind = kNone;
  std::uint8_t sizeCode = 0xFF;
  HVARINDEX index = kVarIndexNone;  // kVariable
  HVariableModifier modifier;       // kVariable with a modifier
  bool isArray = false;             // kVariable: the index variable is itself an array
  // kVariable: an index that is itself an element or member (its chain,
  // not owned; index is its extended reference), null for a plain variable.
  HVariable* compound = nullptr;
  HConstant constant;               // kConstant
};

// An array element: base[index].
class HVariableIndexArrayRef : public HVariable {
 public:
  HVariable* m_base = nullptr;  // not owned
  HOperandData m_index;
  bool m_dimensionCheck = false;
  int m_width = 0;
};

// A structure member: base.member.
class HStructRef : public HVariable {
 public:
  HVariable* m_base = nullptr;  // not owned
  CString m_structureType;
  CString m_memberName;
  int m_width = 0;
  int m_memberKnown = 1;
};

// A chain of parameter-structure references (parameter, member, member...).
class HParamStructRef : public HVariable {
 public:
  std::vector<_tagPARAM_STRUCT_REF_ENTRY> m_list;
};

// ---- parameter references ------------------------------------------------

// A function-block parameter reference (kVarIndexUDFB): kind in bits 8-9,
// id in bits 10-23 (bit 13 of the id is the address flag), element index in
// bits 24-31.
void SornVarIndexInitForUDFB(HVARINDEX& record, int kind, int id, int element, int indirect);
void SornVarIndexGetUDFBRef(HVARINDEX record, std::uint8_t& kind, short& id, short& element);
// A 16-bit parameter reference of a parameterised block: the reference id
// (the parameter's position field) in the low byte, the element index in
// the high byte.
void DURVA_psb_decode_ref(std::uint16_t code, std::uint8_t& referenceId, short& element);

// ---- bits and types -------------------------------------------------------

// Moves (offset, mask) on by bits bits; mask is the one-bit mask of the
// current bit (0 is taken as bit 0 when normalize is set).
void SornAdvanceOffsetAndBitMask(std::uint32_t& offset, std::uint8_t& mask, int bits,
                                 bool normalize);
// Whether bit (0-based) may be taken of a variable of type eVarType: the
// bit must lie inside the type's width. 0 when it may; otherwise the error
// code, with its text in text.
long SornValidateBitReference(int bit, int eVarType, CString& text);
// The variable type of a parameter type (VESK_PARAM_TYPE), and the
// document's element type of a variable type.
int SornConvert_VESK_PARAM_TYPE_To_eVarType(int parameterType);
int SornConverteVarTypeToeType(int eVarType);
// The bit width of a variable type (1 BOOL, 8 BYTE, 16 WORD/INT, 32, 64).
int SornVarTypeBitWidth(int eVarType);
// The parameter type of the document model (1 BOOL, 2 WORD, 4 BYTE,
// 5 DINT, 6 DWORD, 7 INT, 8 REAL, 9 UINT, 11 LREAL, 12 an enumeration
// named by its GUID text, 10 any other named type) of a type name; 0 for
// no name.
int SornConvertTypeStringToPSBType(const char* typeName);
// Whether a member of a function-block type is private: names in the
// private table of the stand-in (sorn::SetPrivateMember).
bool SornIsFBElementPrivate(const char* typeName, const char* member);

namespace sorn {
void SetPrivateMember(const char* typeName, const char* member, bool isPrivate);
void ClearPrivateMembers();
}  // namespace sorn
