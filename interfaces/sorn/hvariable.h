// Sorn instruction-set library (platform stand-in): variable references
// (HVARINDEX and its tests), the bit modifier of a reference, and the
// variable entry (HVariableEntry) that a ladder operand declares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "mfc/afx.h"
#include "sorn/moxproxy.h"
#include "sorn/sorn_types.h"

// Flag bits of a variable reference (the low byte of HVARINDEX); the
// variable index or parameter number stands in the upper 24 bits.
inline constexpr HVARINDEX kVarIndexIndirect = 0x01;  // indirect reference ("@")
inline constexpr HVARINDEX kVarIndexPSB = 0x02;       // parameter of a parameterised block
inline constexpr HVARINDEX kVarIndexUDFB = 0x04;      // whole function-block parameter reference
inline constexpr HVARINDEX kVarIndexExtended = 0x08;  // names an extended entry
inline constexpr HVARINDEX kVarIndexModifier = 0x10;  // carries a bit modifier
// A parameter of the block named by its name (typed as its parameter),
// not by its number.
inline constexpr HVARINDEX kVarIndexNamedParameter = 0x20;
// A reference that names no variable (index -1 in the upper 24 bits).
inline constexpr HVARINDEX kVarIndexNone = 0xFFFFFF00u;

// Makes the reference of variable index (0 or more) with the indirect flag.
void SornVarIndexInit(HVARINDEX& record, int index, int indirect);
// Makes the reference of parameter number of a parameterised block.
void SornVarIndexInitForPSB(HVARINDEX& record, std::int16_t parameter, int indirect);
inline bool SornVarIndexIsPSBRef(HVARINDEX v) { return (v & kVarIndexPSB) != 0; }
inline bool SornVarIndexIsUDFBRef(HVARINDEX v) { return (v & kVarIndexUDFB) != 0; }
inline bool SornVarIndexIsExtended(HVARINDEX v) { return (v & kVarIndexExtended) != 0; }
inline bool SornVarIndexIsModifier(HVARINDEX v) { return (v & kVarIndexModifier) != 0; }
inline bool SornVarIndexIsIndirectReference(HVARINDEX v) { return (v & kVarIndexIndirect) != 0; }
inline bool SornVarIndexIsNamedParameter(HVARINDEX v) {
  return (v & (kVarIndexPSB | kVarIndexNamedParameter)) == (kVarIndexPSB | kVarIndexNamedParameter);
}
// The signed index of a reference: -1 for kVarIndexNone.
inline int SornVarIndexGetSignedIndex(HVARINDEX v) {
  return static_cast<int>(static_cast<std::int32_t>(v) >> 8);
}

// The bit modifier of a reference: bit number 0..31, -1 none.
struct HVariableModifier {
  int bitNumber = -1;
};

// The data-type code of a declaration (HVariableEntry::m_dataTypeCode) and
// of the host's type interfaces: a numbering of its own, not EDataType's.
// The newer family compiles the two codes of a pair alike.
enum HDataTypeCode : int {
  HDT_NONE = -1,
  HDT_BOOL = 0,  // a BOOL (a bit field in the symbolic bit area)
  HDT_DINT = 1,
  HDT_LREAL = 2,
  HDT_OTHER = 8,  // a type the host model names no further
  HDT_BYTE = 13,
  HDT_WORD = 14,
  HDT_UNKNOWN = 17,  // a type object that says nothing of its kind
  HDT_DWORD = 18,
  HDT_ARRAY = 24,
  HDT_INT = 25,
  HDT_UINT = 26,
  HDT_REAL = 27,
  HDT_BYTE_PAIR = 30,  // compiled as HDT_BYTE
  HDT_WORD_PAIR = 31,  // compiled as HDT_WORD
  HDT_BY_NAME = 32,    // typed by name: a structure or function-block instance
  HDT_STRUCTURE = 33,
  HDT_ENUMERATION = 43,
  HDT_ENUMERATION_PAIR = 44,  // compiled as HDT_ENUMERATION
  HDT_ARRAY_PAIR = 45,        // compiled as HDT_ARRAY
};

// The kind codes (HVariableEntry::m_varKind) of a declaration: a BOOL (its
// size counted in bits), a one-word value or a structure, a two-word
// integer, a two-word real, a function-block instance and a four-word real.
// Every kind but the BOOL's counts its single value's size in words.
inline constexpr int kVarKindBool = 0;
inline constexpr int kVarKindWord = 3;
inline constexpr int kVarKindDoubleWord = 6;
inline constexpr int kVarKindReal = 7;
inline constexpr int kVarKindFunctionBlockInstance = 8;
inline constexpr int kVarKindLongReal = 9;

// A text of a declaration that most declarations leave empty (a type's
// name, an owner): one pointer in the entry, its characters apart and only
// when it has any. It reads as a CString does.
class HSparseText {
 public:
  HSparseText() = default;
  HSparseText(const HSparseText& other) : text_(other.text_ ? Make(*other.text_) : nullptr) {}
  HSparseText(HSparseText&& other) noexcept = default;
  HSparseText& operator=(const HSparseText& other) {
    if (this != &other) Set(other.str());
    return *this;
  }
  HSparseText& operator=(HSparseText&& other) noexcept = default;
  ~HSparseText() = default;
  HSparseText& operator=(const char* text) {
    Set(text ? std::string_view(text) : std::string_view());
    return *this;
  }
  HSparseText& operator=(const CString& text) {
    Set(text.str());
    return *this;
  }
  HSparseText& operator=(const std::string& text) {
    Set(text);
    return *this;
  }

  const std::string& str() const { return text_ ? *text_ : Empty(); }
  const char* GetString() const { return str().c_str(); }
  operator const char*() const { return GetString(); }  // NOLINT: read as a CString
  int GetLength() const { return static_cast<int>(str().size()); }
  bool IsEmpty() const { return !text_ || text_->empty(); }
  int CompareNoCase(const char* other) const { return CString(GetString()).CompareNoCase(other); }

 private:
  static std::unique_ptr<std::string> Make(std::string_view text) {
    return std::make_unique<std::string>(text);
  }
  static const std::string& Empty() {
    static const std::string empty;
    return empty;
  }
  void Set(std::string_view text) {
    if (text.empty())
      text_.reset();
    else if (text_)
      text_->assign(text);
    else
      text_ = Make(text);
  }
  std::unique_ptr<std::string> text_;
};

// One declared variable: its name (for a memory operand the address text,
// for instance "%R00100"), the scope (the block's file name without
// extension), where it lives, and its type code and type argument.
class HVariableEntry {
 public:
  HVariableEntry() = default;
  // The entry of a memory operand record in the block named fileNameNoExt.
  HVariableEntry(const _OperandProxy& operand, const char* fileNameNoExt);
  // A declaration of name in scope, the rest as a new entry has it.
  HVariableEntry(std::string_view name, std::string_view scope)
      : m_name(name.data(), static_cast<int>(name.size())),
        m_scope(scope.data(), static_cast<int>(scope.size())) {}

  CString m_name;
  CString m_scope;
  MoxMemoryRangeEnum m_area = MOX_NONE;
  DWORD m_offset = 0;  // 1-based reference
  int m_bit = -1;      // bit of the word (0..31), -1 none
  DWORD m_size = 0;    // bytes
  EProxyOperandType m_kind = PROXY_OP_NONE;
  int m_typeCode = 0;      // 1 BOOL, 2 BYTE, 3 WORD/INT, 4 DWORD/DINT, 5 LWORD/LREAL, ...
  int m_typeArgument = 0;  // for instance the length of an array or string
  int m_indirect = 0;

  // The newer family's view of a declaration (sorn/hvariable_ref.cpp).
  // A block declares thousands of addresses: the texts most of them leave
  // empty take a pointer each, the small fields lie together.
  int m_varKind = kVarKindBool;  // kind code (kVarKind...)
  int m_dataTypeCode = HDT_NONE;  // HDataTypeCode
  HSparseText m_typeName;         // the declared type's name (structures, function blocks)
  HSparseText m_enumSubtypeGUID;  // an enumeration's type (HDT_ENUMERATION...) as GUID text
  HSparseText m_localScope;       // local scope of the name ("" global)
  HSparseText m_ownerText;        // owner text handed to the symbolics for symbol values
  int m_ownerCode = 0;        // 0 global owner, 1 block-local owner
  DWORD m_symbolicId = 0;     // the symbolic id (CComSymbolicID) of a symbolic variable
  int m_cBlockLength = 0;        // element count a C block sees (1 = a single BOOL)
  int m_dimensionCount = 0;      // array dimensions: count and the first two bounds
  WORD m_dimension1 = 0;
  WORD m_dimension2 = 0;
  bool m_alignExempt = false;    // exempt from the byte-alignment test of symbolic BOOL arrays
  bool m_isUDFBElement = false;  // a member of a function-block instance
  // The declared elementary type of a single value (EDataType: DT_BIT a
  // BOOL, DT_INT, DT_REAL, ...); 0 when the host names none (an array, a
  // structure, an instance).
  int m_elementaryType = 0;
  // The elementary type of one element of an array of an elementary type
  // (EDataType); 0 for anything else.
  int m_elementType = 0;

  // The array dimensions (count, first and second bound).
  void GetArrayDimensions(int& count, WORD& first, WORD& second) const {
    count = m_dimensionCount;
    first = m_dimension1;
    second = m_dimension2;
  }
  // The name with its local scope: "scope.name", or the name alone.
  CString GetNameWithLocalScope() const;

  // The entry may stand for a symbolic variable: it lives in one of the
  // unnamed symbolic areas (sorn/hreference.cpp).
  bool CouldBeSymbolic() const;

  // The address text of an area and 1-based reference ("%R00100"); the
  // area letters alone for areas without a name, "" for area 0.
  static CString AddressText(MoxMemoryRangeEnum area, DWORD offset, int bit);
  // The same text into text (ended by a zero byte); its length.
  static constexpr std::size_t kAddressTextSize = 48;
  static std::size_t AddressText(char (&text)[kAddressTextSize], MoxMemoryRangeEnum area,
                                 DWORD offset, int bit);
  // The letters of a named area ("R" for %R), null for an unnamed one.
  static const char* AreaLetters(MoxMemoryRangeEnum area);
};

// A reference address built from a variable's name: its flags tell what
// the name is (sorn/hreference.cpp).
inline constexpr DWORD kRefAddressSymbolic = 0x80000000u;  // bit 31: a symbol name, not an address
inline constexpr DWORD kRefAddressMember = 0x40000000u;    // bit 30: names a member or element
struct HReferenceAddress {
  DWORD m_flags = 0;
};
// Fills address from name: no flags for an address text ("%R00100") or an
// empty name; bit 31 for any other name, and bit 30 besides when it
// selects a member or an element ('.' or '[').
void SornInitRefAddress(HReferenceAddress& address, const char* name);
