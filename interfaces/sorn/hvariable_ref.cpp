// Sorn instruction-set library (platform stand-in): parameter-reference
// codes, bit helpers, type conversions and the private-member table of the
// newer family's operand compilers.
#include "sorn/hvariable_ref.h"

#include <map>
#include <string>
#include <utility>

#include "sorn/sorn_vesk.h"
#include "sorn/tolv_errors.h"

// Holds small stateless helpers that pack and unpack parameter references, step bit positions and
// map one type numbering to another, plus one table of private members shared for the whole
// process. A parameter type is first reduced to a variable type from 1 to 5, which then yields a
// bit width or an element type. Inputs the type switches do not know come back as 0.
CString HVariableEntry::GetNameWithLocalScope() const {
  if (m_localScope.IsEmpty()) return m_name;
  CString s(m_localScope.GetString());
  s += ".";
  s += m_name;
  return s;
}

// Each field is masked to its width, so a larger value loses its high bits and cannot spill into
// its neighbour. Kind 1, id 5, element 2, not indirect gives 0x02001506.
void SornVarIndexInitForUDFB(HVARINDEX& record, int kind, int id, int element, int indirect) {
  record = (static_cast<HVARINDEX>(kind & 0x3) << 8) | (static_cast<HVARINDEX>(id & 0x3FFF) << 10) |
           (static_cast<HVARINDEX>(element & 0xFF) << 24) | kVarIndexPSB | kVarIndexUDFB |
           (indirect ? kVarIndexIndirect : 0);
}

// The flag bits are not looked at, so test the record with SornVarIndexIsUDFBRef first.
void SornVarIndexGetUDFBRef(HVARINDEX record, std::uint8_t& kind, short& id, short& element) {
  kind = static_cast<std::uint8_t>((record >> 8) & 0x3);
  id = static_cast<short>((record >> 10) & 0x3FFF);
  element = static_cast<short>((record >> 24) & 0xFF);
}

void DURVA_psb_decode_ref(std::uint16_t code, std::uint8_t& referenceId, short& element) {
  referenceId = static_cast<std::uint8_t>(code & 0xFF);
  element = static_cast<short>(code >> 8);
}

void SornAdvanceOffsetAndBitMask(std::uint32_t& offset, std::uint8_t& mask, int bits,
                                 bool normalize) {
  int bit = 0;
  if (mask == 0 && !normalize) return;
  for (std::uint8_t m = mask; m > 1; m >>= 1) ++bit;
  // Works in absolute bits, widened so that offset times 8 cannot overflow. Offset 10, mask 0x40
  // and 5 bits give 80 + 6 + 5 = 91, hence offset 11 and mask 0x08.
  const long long total = static_cast<long long>(offset) * 8 + bit + bits;
  // A step back before bit 0 leaves offset and mask unchanged.
  if (total < 0) return;
  offset = static_cast<std::uint32_t>(total / 8);
  mask = static_cast<std::uint8_t>(1u << (total % 8));
}

int SornVarTypeBitWidth(int eVarType) {
  switch (eVarType) {
    case 1:
      return 1;
    case 2:
      return 8;
    case 3:
      return 16;
    case 4:
      return 32;
    case 5:
      return 64;
    default:
      return 0;
  }
}

long SornValidateBitReference(int bit, int eVarType, CString& text) {
  // An unknown type has width 0, so every bit of it is refused.
  const int width = SornVarTypeBitWidth(eVarType);
  if (bit >= 0 && bit < width) return 0;
  CString value;
  value.Format("%d", bit);
  SornFormatError(TOLV_BIT_REFERENCE_OUT_OF_RANGE, 0, text, "s", value.GetString());
  return TOLV_BIT_REFERENCE_OUT_OF_RANGE;
}

int SornConvert_VESK_PARAM_TYPE_To_eVarType(int parameterType) {
  switch (parameterType) {
    case 0:
      return 1;  // BOOL
    case 1:
      return 2;  // BYTE
    case 2:
    case 4:
    case 6:
    case 130:
      return 3;  // 16 bits
    case 3:
    case 5:
    case 7:
      return 4;  // 32 bits
    case 8:
      return 5;  // 64 bits
    default:
      return 0;
  }
}

int SornConverteVarTypeToeType(int eVarType) {
  switch (eVarType) {
    case 1:
      return 2;   // BOOL
    case 2:
      return 3;   // BYTE
    case 3:
      return 34;  // WORD
    case 4:
      return 7;   // DWORD
    case 5:
      return 37;  // LREAL
    default:
      return 0;
  }
}

namespace {
std::map<std::pair<std::string, std::string>, bool>& PrivateMembers() {
  static std::map<std::pair<std::string, std::string>, bool> table;
  return table;
}
}  // namespace

int SornConvertTypeStringToPSBType(const char* typeName) {
  static constexpr struct {
    const char* name;
    int type;
  } kElementary[] = {{"BOOL", 1}, {"WORD", 2},  {"BYTE", 4}, {"DINT", 5},   {"DWORD", 6},
                     {"INT", 7},  {"REAL", 8}, {"UINT", 9}, {"LREAL", 11}};
  if (!typeName || !*typeName) return 0;
  // An opening brace marks GUID text, so it must be caught before the fallback to 10.
  if (*typeName == '{') return 12;
  for (const auto& e : kElementary)
    if (CString(typeName).CompareNoCase(e.name) == 0) return e.type;
  return 10;
}

bool SornIsFBElementPrivate(const char* typeName, const char* member) {
  // Null reads as an empty name, and find keeps a query from adding an entry.
  auto it = PrivateMembers().find({typeName ? typeName : "", member ? member : ""});
  return it != PrivateMembers().end() && it->second;
}

namespace sorn {
void SetPrivateMember(const char* typeName, const char* member, bool isPrivate) {
  PrivateMembers()[{typeName ? typeName : "", member ? member : ""}] = isPrivate;
}
void ClearPrivateMembers() { PrivateMembers().clear(); }
}  // namespace sorn
