// ebin_datatypes.h - what an operand's data type (the instruction
// database's EDataType code) makes of it: the kind and size of a reference,
// the kind and size of a constant, the bytes and bits of one element, and
// which roads take the code at all. One table, read by the compile helper,
// the list compiler, the matrix walker and its text harness, and the newer
// family's compiler.
// Layer: library (logic_compiler), base/: internal; of the platform
// stand-ins only the instruction set's types.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "sorn/sorn_types.h"

namespace logic_compiler::datatypes {

// The roads that take a code (DataTypeRow::roads).
enum Road : std::uint8_t {
  // EBin_Compile_Helper's kind and size of an address, and of a constant.
  kHelperReference = 0x01,
  kHelperConstant = 0x02,
  // The matrix text harness's reference and constant operands.
  kHarnessReference = 0x04,
  kHarnessConstant = 0x08,
  // A box operand of a ladder matrix (the matrix walker and the newer
  // family): its kind and element size follow the data type.
  kLadderReference = 0x10,
  // A number of fixed width: an operand's size counts its elements.
  kNumeric = 0x20,
  // The list compiler's builders that size an operand by a length (array
  // moves, mask compares): the integers of two and four bytes.
  kListElements = 0x40,
};

struct DataTypeRow {
  int code;  // EDataType
  // Kind of a reference: PROXY_OP_FUNC_BIT_OR_WORD for a bit counted in
  // words (a bit on a bit-addressable area, else its word), PROXY_OP_NONE
  // for a code whose reference is left as it is.
  EProxyOperandType reference;
  std::uint8_t bytes;          // bytes of one element; 0: none of its own
  std::uint8_t bits;           // bits of one element; 0: none of its own
  EProxyOperandType constant;  // kind of a constant; PROXY_OP_NONE: none
  std::uint8_t constantBytes;
  std::uint8_t roads;  // Road bits
};

// The codes 4, 9, 14-24 and 29 have no name: the database gives them, and
// the harness knows them only by the size it gives them.
// ORDER EDataType: ascending codes.
inline constexpr DataTypeRow kDataTypes[] = {
    {DT_NONE, PROXY_OP_NONE, 0, 0, PROXY_OP_INT_CONST, 2, kHelperConstant | kHarnessConstant},
    {DT_BIT, PROXY_OP_FUNC_BIT_OR_WORD, 2, 1, PROXY_OP_INT_CONST, 2,
     kHelperReference | kHarnessReference | kHarnessConstant | kLadderReference},
    {DT_BOOL, PROXY_OP_BOOL, 1, 1, PROXY_OP_NONE, 0,
     kHelperReference | kHarnessReference | kLadderReference},
    {DT_BYTE, PROXY_OP_BYTE, 1, 8, PROXY_OP_BYTE_CONST, 1,
     kHelperReference | kHelperConstant | kHarnessReference | kHarnessConstant | kLadderReference |
         kNumeric},
    {4, PROXY_OP_NONE, 0, 0, PROXY_OP_INT_CONST, 2, kHarnessConstant},
    {DT_DINT, PROXY_OP_WORD, 4, 32, PROXY_OP_DINT_CONST, 4,
     kHelperReference | kHelperConstant | kHarnessReference | kHarnessConstant | kLadderReference |
         kNumeric | kListElements},
    {DT_DWORD, PROXY_OP_WORD, 4, 32, PROXY_OP_DINT_CONST, 4,
     kHelperReference | kHelperConstant | kHarnessReference | kHarnessConstant | kLadderReference |
         kNumeric | kListElements},
    {DT_BIT_STRING, PROXY_OP_BOOL, 0, 0, PROXY_OP_NONE, 0, kHarnessReference},
    {9, PROXY_OP_BOOL, 0, 0, PROXY_OP_NONE, 0, kHarnessReference},
    {DT_BYTE_BITS, PROXY_OP_BOOL, 0, 0, PROXY_OP_NONE, 0,
     kHelperReference | kHarnessReference | kLadderReference},
    {DT_FB_INSTANCE, PROXY_OP_WORD, 2, 0, PROXY_OP_INT_CONST, 2,
     kHelperReference | kHelperConstant | kHarnessReference},
    {DT_INT, PROXY_OP_WORD, 2, 16, PROXY_OP_INT_CONST, 2,
     kHelperReference | kHelperConstant | kHarnessReference | kHarnessConstant | kLadderReference |
         kNumeric | kListElements},
    {14, PROXY_OP_NONE, 0, 0, PROXY_OP_INT_CONST, 2, kHarnessConstant},
    {15, PROXY_OP_NONE, 0, 0, PROXY_OP_INT_CONST, 2, kHarnessConstant},
    {16, PROXY_OP_NONE, 0, 0, PROXY_OP_INT_CONST, 2, kHarnessConstant},
    {17, PROXY_OP_NONE, 0, 0, PROXY_OP_INT_CONST, 2, kHarnessConstant},
    {18, PROXY_OP_NONE, 0, 0, PROXY_OP_INT_CONST, 2, kHarnessConstant},
    {19, PROXY_OP_NONE, 0, 0, PROXY_OP_INT_CONST, 2, kHarnessConstant},
    {20, PROXY_OP_NONE, 0, 0, PROXY_OP_INT_CONST, 2, kHarnessConstant},
    {21, PROXY_OP_NONE, 0, 0, PROXY_OP_INT_CONST, 2, kHarnessConstant},
    {22, PROXY_OP_NONE, 0, 0, PROXY_OP_INT_CONST, 2, kHarnessConstant},
    {23, PROXY_OP_BOOL, 0, 0, PROXY_OP_NONE, 0, kHarnessReference},
    {24, PROXY_OP_NONE, 0, 0, PROXY_OP_INT_CONST, 2, kHarnessConstant},
    {DT_FLOW, PROXY_OP_NONE, 0, 0, PROXY_OP_NONE, 0, kHarnessReference},
    {DT_REAL, PROXY_OP_WORD, 4, 32, PROXY_OP_REAL_CONST, 4,
     kHelperReference | kHelperConstant | kHarnessReference | kHarnessConstant | kLadderReference |
         kNumeric},
    {29, PROXY_OP_NONE, 0, 0, PROXY_OP_INT_CONST, 2, kHarnessConstant},
    {DT_FROM_CALLED_BLOCK, PROXY_OP_WORD, 2, 0, PROXY_OP_INT_CONST, 2,
     kHarnessReference | kHarnessConstant | kLadderReference},
    {DT_UINT, PROXY_OP_WORD, 2, 16, PROXY_OP_INT_CONST, 2,
     kHelperReference | kHelperConstant | kHarnessReference | kHarnessConstant | kLadderReference |
         kNumeric | kListElements},
    {DT_WORD, PROXY_OP_WORD, 2, 16, PROXY_OP_INT_CONST, 2,
     kHelperReference | kHelperConstant | kHarnessReference | kHarnessConstant | kLadderReference |
         kNumeric | kListElements},
    {DT_LREAL, PROXY_OP_WORD, 8, 64, PROXY_OP_LREAL_CONST, 8,
     kHelperReference | kHelperConstant | kHarnessReference | kHarnessConstant | kLadderReference |
         kNumeric},
    {DT_ENUMERATION, PROXY_OP_WORD, 2, 16, PROXY_OP_INT_CONST, 2,
     kHelperReference | kHelperConstant | kHarnessReference | kHarnessConstant | kLadderReference |
         kNumeric},
};

inline constexpr int kDataTypeCodes = 40;  // codes 0..39

// The row of each code (-1: none), found in one step.
inline constexpr auto kRowOfCode = [] {
  std::array<signed char, kDataTypeCodes> rows{};
  rows.fill(-1);
  int previous = -1;
  for (std::size_t i = 0; i < std::size(kDataTypes); ++i) {
    const int code = kDataTypes[i].code;
    if (code <= previous || code >= kDataTypeCodes) throw "kDataTypes: ascending codes below 40";
    previous = code;
    rows[static_cast<std::size_t>(code)] = static_cast<signed char>(i);
  }
  return rows;
}();

// The row of a code that the road takes; null for any other code.
constexpr const DataTypeRow* Find(int code, std::uint8_t road) {
  if (code < 0 || code >= kDataTypeCodes) return nullptr;
  const int row = kRowOfCode[static_cast<std::size_t>(code)];
  if (row < 0 || (kDataTypes[row].roads & road) == 0) return nullptr;
  return &kDataTypes[row];
}

// Bytes of one element of a code the road takes; 0 for any other code.
constexpr int RoadElementBytes(int code, std::uint8_t road) {
  const DataTypeRow* row = Find(code, road);
  return row ? row->bytes : 0;
}

// Bytes (bits) of one element of a numeric or bit type; otherwise.
constexpr int ElementBytes(int code, int otherwise) {
  if (code < 0 || code >= kDataTypeCodes) return otherwise;
  const int row = kRowOfCode[static_cast<std::size_t>(code)];
  return row >= 0 && kDataTypes[row].bytes != 0 ? kDataTypes[row].bytes : otherwise;
}
constexpr int ElementBits(int code, int otherwise) {
  if (code < 0 || code >= kDataTypeCodes) return otherwise;
  const int row = kRowOfCode[static_cast<std::size_t>(code)];
  return row >= 0 && kDataTypes[row].bits != 0 ? kDataTypes[row].bits : otherwise;
}

}  // namespace logic_compiler::datatypes
