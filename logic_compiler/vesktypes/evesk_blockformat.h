// evesk_blockformat.h - the newer family's block format as every road of
// the compiler reads it, free of the compiler object: the parameter types
// and passing modes of the parameter interface table and what they convert
// to, the widths and alignment of data types, the segment selectors of the
// memory areas and the instructions whose box takes a length.
// Layer: library (logic_compiler), vesktypes/. Uses base/ (the instruction
// ids and data-type widths) and the platform stand-ins only.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "base/ebin_ids.h"
#include "mfc/afx.h"
#include "sorn/sorn_types.h"

class HInstructionDefinition;
struct HDataInitRecord;

// Parameter types of the block format (the parameter interface table's).
enum VESK_PARAM_TYPE : std::uint8_t {
  VESK_PARAM_BIT = 0,        // a BOOL
  VESK_PARAM_BYTE_BOOL = 1,  // a BYTE
  VESK_PARAM_WORD = 2,
  VESK_PARAM_DWORD = 3,
  VESK_PARAM_INT = 4,
  VESK_PARAM_DINT = 5,
  VESK_PARAM_UINT = 6,
  VESK_PARAM_REAL = 7,
  VESK_PARAM_LREAL = 8,
  VESK_PARAM_FB = 9,                 // a function-block instance
  VESK_PARAM_INSTANCE_FIRST = 128,   // first instance entry of a function-block parameter
  VESK_PARAM_INSTANCE_SECOND = 129,  // second instance entry
  VESK_PARAM_STRUCT = 130,           // structure typed by a GUID (and every type above)
};

// Passing modes of a parameter entry, as the table is built: in a UDFB the
// modes 1 to 4 take the forms 6 to 9; 50 and 51 are written as 0.
enum VeskPassingMode : std::uint8_t {
  kPassPlain = 0,              // any other parameter
  kPassBoolInput = 1,          // a BOOL input of a block that is no UDFB
  kPassBoolOutput = 2,         // a BOOL output of a block that is no UDFB
  kPassPowerFlow = 3,          // the power-flow output (the only mode a C header keeps)
  kPassUdfbInputKind0 = 6,     // a UDFB input of passing kind 0 (by value)
  kPassUdfbInputKind1 = 7,     // a UDFB input of passing kind 1
  kPassUdfbPowerFlow = 8,      // the UDFB form of kPassPowerFlow
  kPassUdfbOutput = 9,         // a UDFB output
  kPassInstance = 10,          // the instance entries of a UDFB
  kPassByReference = 50,       // an input of passing kind 3
  kPassByReferenceKind4 = 51,  // a UDFB input of passing kind 4
};

namespace logic_compiler::vesk {

// ---- parameter types -------------------------------------------------------

// The bytes of one value of a parameter type (0 a bit, 255 an instance);
// false, size untouched, for a type the format does not know.
bool getParamTypeInBytes(int type, unsigned char& size);
// A parameter reference's element: the element size of the parameter's
// type (size untouched for a type the format does not know) and the
// element counted in values of 4- and 8-byte types (from 16-bit words);
// whether the element lies within count.
bool decodePsbRefElemSize(short& element, unsigned char& size, int type, std::uint32_t count);
// The host's parameter type (HostParameterType) as the table's
// (VESK_PARAM_TYPE; 0 for one the host does not list).
unsigned char convertParamTypeToVeskType(unsigned char parameterType);
// An operand's data type (EDataType) as the table's parameter type.
unsigned char convertOperandTypeToVeskType(short dataType);
// The data type of one value of a parameter type (DT_...; 0 for a
// structure, an instance or a type the format does not know).
int DataTypeOfParameterType(int veskType);
// Whether a passing mode (VeskPassingMode) passes the value itself.
bool isPassedByValue(unsigned char code);
// A decoded parameter reference of kind 0 and index 65 names the block's
// own instance.
inline bool isThisPointer(unsigned char kind, short id) { return kind == 0 && id == 65; }
// A block parameter of a structure or instance type (9, 128, 130) at a
// pin typed by the structure pinTypeName (none: any memory) holds that
// type, on both roads: 0, or 13032 when the names differ (ignoring case).
long StructureParameterRefusal(unsigned char parameterType, const CString& parameterTypeName,
                               const CString& pinTypeName);

// ---- data types ------------------------------------------------------------

// The bits of one value of a data type; a type without a width of its own
// counts as a word.
int getBitLength(EDataType type);
// Whether a value of the data type (DT_...) starts on a byte.
bool doesTypeRequireByteAlignment(int type);

// ---- instructions ----------------------------------------------------------

// Whether a box of def takes a length in its head (`:#N`): one with a
// length operand, a data-initialisation box, or one with a pin measured
// by the length or a constant check that counts by it. A length on any
// other box is refused (13052), never dropped.
bool boxTakesLength(const HInstructionDefinition* def);

// The bytes the table of data-initialisation box id fills from its
// output's first unit on (its block's bytes): n items of the box's item
// size (2, 4 or 8 bytes), a COMM table's 12 + 2n, a text's converted
// length or its declared one (the larger), DINITZ's 30; 0 for no table,
// an empty one, or a text that converts to nothing.
std::uint64_t DataInitTableBytes(MoxInstrId id, const HDataInitRecord* record);

// ---- memory areas ----------------------------------------------------------

namespace blockfile {

// Segment selectors of the memory areas; ORDER: by area bit.
struct SelectorRow {
  std::uint32_t area;
  unsigned char selector;
};
inline constexpr SelectorRow kSelectors[] = {
    {0x1, 16},        {0x2, 18},         {0x4, 10},      {0x8, 12},      {0x10, 22},
    {0x20, 8},        {0x40, 56},        {0x80, 20},     {0x100, 30},    {0x200, 24},
    {0x400, 26},      {0x800, 28},       {0x1000, 41},   {0x2000, 43},   {0x200000, 188},
    {0x400000, 0},    {0x800000, 4},     {0x1000000, 7}, {0x4000000, 2}, {0x8000000, 196},
    {0x40000000, 31}, {0x80000000u, 33},
};
inline constexpr unsigned char kNoSelector = 0xFF;
// The selectors by area bit (kNoSelector for a bit without one): an
// operand's area is looked up in one step.
inline constexpr auto kSelectorOfBit = [] {
  std::array<unsigned char, 32> table{};
  for (auto& t : table) t = kNoSelector;
  for (const SelectorRow& row : kSelectors)
    for (int bit = 0; bit < 32; ++bit)
      if (row.area == 1u << bit) table[bit] = row.selector;
  return table;
}();

}  // namespace blockfile

// The segment selector of one memory area (kNoSelector for none, or for
// more than one area bit). Every operand asks: inline, one table step.
inline unsigned char getSegSelector(MoxMemoryRangeEnum area) {
  const auto bits = static_cast<std::uint32_t>(area);
  if (bits == 0 || (bits & (bits - 1)) != 0)  // one area bit, or none
    return blockfile::kNoSelector;
  return blockfile::kSelectorOfBit[static_cast<std::size_t>(std::countr_zero(bits))];
}

// Every word operand asks: the selectors of diagnostic and alarm memory.
inline bool isDiagnosticMemory(unsigned char selector) {
  switch (selector) {
    case ebin_ids::selectors::kSelectorAlarmAI:
    case ebin_ids::selectors::kSelectorAlarmAQ:
    case ebin_ids::selectors::kSelectorDiagnostic4096:
    case ebin_ids::selectors::kSelectorAlarm8192:
    case ebin_ids::selectors::kSelectorDiagnosticI:
    case ebin_ids::selectors::kSelectorDiagnosticQ:
    case ebin_ids::selectors::kSelectorFault:
      return true;
    default:
      return false;
  }
}

}  // namespace logic_compiler::vesk
