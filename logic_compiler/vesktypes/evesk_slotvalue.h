// evesk_slotvalue.h - the one contract of a value in an operand slot of
// the newer family: which values a slot of a data type takes, and the
// bytes and width a value that fits is written with. A box constant of a
// ladder cell, an item of a data-initialisation table, a literal under an
// IL operator or a call input, and a CASE value all go through
// FitSlotValue: a value is written exactly as it was given, or refused.
// Layer: library (logic_compiler), vesktypes/.
#pragma once

#include <climits>
#include <cstdint>
#include <string>

#include "base/ebin_export.h"

class EILOperand;
class HOperandDetails;
class HVariableEntry;

class HConstant;

namespace logic_compiler::vesk {

// A value as it was written: an integer, exactly, or a real number (a
// REAL's value held as the double it widens to).
struct SlotValue {
  bool real = false;
  std::int64_t integer = 0;
  double number = 0;
  // An integer above INT64_MAX (an unsigned 8-byte value): integer holds
  // its 64 bits. No integer slot holds one.
  bool aboveInt64 = false;

  static SlotValue Integer(std::int64_t v) { return SlotValue{false, v, 0}; }
  static SlotValue Unsigned(std::uint64_t v) {
    return SlotValue{false, static_cast<std::int64_t>(v), 0, v > INT64_MAX};
  }
  static SlotValue Real(double d) { return SlotValue{true, 0, d}; }
};

enum class SlotFit {
  kFits,        // bits and width hold the value
  kWrongType,   // an integer where a real goes, a real where an integer goes,
                // or a data type that takes no constant value
  kOutOfRange,  // the right kind, beyond what the data type holds
  kInexact,     // a real within a REAL's range that no float is exactly
                // (an LREAL's 0.1): it would be rounded
};

// Whether value fits a slot of dataType (an EDataType number):
//   0, 1  16 bits of no sign: -32768 to 65535, 2 bytes
//   2     a bit: 0 or 1, 1 byte          3     BYTE: 0 to 255, 1 byte
//   13    INT: -32768 to 32767, 2 bytes  31, 34 UINT, WORD: 0 to 65535, 2 bytes
//   6     DINT: 32-bit signed, 4 bytes   7     DWORD: 0 to 4294967295, 4 bytes
//   28    REAL: 0, or a magnitude from 1.401298e-45 to 3.4028230607371e+38
//         (subnormal floats included) that a 32-bit float holds exactly,
//         written as that float, 4 bytes; a REAL literal's text is rounded
//         to its float once, where it is read, never a value here
//   37    LREAL: 0, or a magnitude from 2.2250738585072014e-308 to
//         1.7976931348623157e+308, 8 bytes
// Integers go to the integer types only and reals to 28 and 37 only.
// When it fits, bits holds the value in width bytes (two's complement,
// little-endian when written) and width the width (1, 2, 4 or 8); width is
// set for every data type of the table, bits only when the value fits.
EBIN_EXPORT SlotFit FitSlotValue(int dataType, const SlotValue& value, std::uint64_t& bits, int& width);

// Reads text as a literal of the elementary data type dataType (2 BOOL, 3
// BYTE, 34 WORD, 7 DWORD, 13 INT, 31 UINT, 6 DINT, 28 REAL, 37 LREAL) by the
// IEC 61131-3 rules of ReadIecLiteral (a REAL the float nearest its text,
// read once) and fits it to the type by FitSlotValue: true with bits and
// width; false with the reason in why (a value that does not fit, or a
// text that is no literal of the type).
EBIN_EXPORT bool ReadSlotLiteral(const std::string& text, int dataType, std::uint64_t& bits,
                                 int& width, std::string& why);

// Reads text as a value of a variable of the elementary data type dataType
// (a host's value transfer): as ReadSlotLiteral, except that a REAL or an
// LREAL takes every finite value of its type (the largest float, the
// subnormal ones of both sizes), since no box constant's range binds a
// variable's value; never infinity, never a number taken as 0.
EBIN_EXPORT bool ReadValueLiteral(const std::string& text, int dataType, std::uint64_t& bits,
                                  int& width, std::string& why);

// The value a constant holds: its data's low size bytes read signed or
// unsigned as it says (all 8 for a size of 8 or more), or the real number
// of a real format (4 a REAL, 9 an LREAL, 5 one by its size).
EBIN_EXPORT SlotValue SlotValueOfBits(std::uint64_t data, int size, int format, bool isSigned);
// The same of a ladder constant.
EBIN_EXPORT SlotValue SlotValueOfConstant(const HConstant& constant);

// Type codes of IL operands and operators: one bit per elementary type.
enum ILTypeCode : unsigned long {
  IL_TYPE_NONE = 0,
  IL_TYPE_BOOL = 1,
  IL_TYPE_BYTE = 2,
  IL_TYPE_WORD = 4,
  IL_TYPE_DWORD = 8,
  IL_TYPE_INT = 16,
  IL_TYPE_UINT = 32,
  IL_TYPE_DINT = 64,
  IL_TYPE_REAL = 128,
  IL_TYPE_LREAL = 256,
  IL_TYPE_STRUCTURE = 0x10000,  // a whole structure
  IL_TYPE_WORD_2 = 0x20000,     // a 16-bit operand of no elementary type
};

// Index types of an IL array index: the integer types an index may have.
enum ILIndexType : std::uint8_t {
  IL_INDEX_INT = 4,
  IL_INDEX_DINT = 5,
  IL_INDEX_UINT = 6,
  IL_INDEX_NONE = 0xFF,  // no index type (an array, a type of no index)
};

// The data type of an IL operand type code (a BOOL as a bit); -1 for a
// type code of no elementary type (a structure, none).
EBIN_EXPORT int DataTypeOfILTypeCode(unsigned long typeCode);
// The slot of an IL call input of a data type: the elementary types as
// they are, a BOOL (1 or 2) as a bit; -1 for any other (structures,
// enumerations, types a call resolves), whose constants keep their form.
EBIN_EXPORT int ILSlotOfDataType(int dataType);

// Whether an operand whose own data type is `operand` stands where one of
// data type `place` is read or written and means something else there:
// both elementary (a BOOL of either kind is one type) and not the same, so
// that its code would take the operand in the other type's width or
// meaning. Any other pair (structures, enumerations, instances, types a
// call or a box resolves) is no elementary mismatch.
EBIN_EXPORT bool SlotTypesDiffer(int operand, int place);
// The text of such a mismatch: "'Speed' is a DINT, input IN1 of ADD takes
// an INT" (where names the place).
EBIN_EXPORT std::string SlotTypeMismatchText(const std::string& operand, int own,
                                             const std::string& where, int place);

// Why a bit numbered bit cannot be named of a variable, element or member
// of data type dataType (array: an array named whole): 0 when the bit lies
// inside one value of an elementary type of a byte or more (bits 0 to 31
// at most); the invalid-reference code for a bit of a BOOL, a
// structure, an array or past bit 31; the bit-out-of-range code for a bit
// past the type's width. The ladder and the IL ask this one rule.
EBIN_EXPORT long BitOfOperandRefusal(int dataType, bool array, long long bit);

// Whether an IL operand names an array whole (no element of it; not an
// indirect operand), or a structure whole (a variable, element or member
// of a structure type, a structure parameter named alone, or a member
// chain of a parameter whose last link is a structure; no bit of it).
// Where one value of an elementary type goes, both are refused
// (13040): the IL text reader and the IL calls ask these, as the ladder's
// cells ask checkOperandType.
EBIN_EXPORT bool ILOperandIsWholeArray(const EILOperand* operand);
EBIN_EXPORT bool ILOperandIsWholeStructure(const EILOperand* operand);

// The forms of operand a box input's row in the instruction set may keep
// out: a constant (unless the row takes one or must take one) and an
// indirect operand. 0 when the row takes the form, else the code of its
// refusal (13073, 13034). A ladder cell and an IL call argument at the
// same input ask this one rule; the inputs a called block types (a block
// call's, DT_FROM_CALLED_BLOCK) follow the called block, not a row.
enum class RowForm { kConstant, kIndirect };
EBIN_EXPORT long BoxRowRefusal(const HOperandDetails& row, RowForm form);

// What SIZEOF and the ARRAY_SIZE boxes write for an operand, on both roads:
// the size of all of it (one element's or value's, times the element count
// of its dimensions: an array named whole counts every element), and the
// element count ARRAY_SIZE (id 737: all, 741: the first dimension, 742:
// the second; 1 for no array, 0 for a dimension it has not).
EBIN_EXPORT long long MeasuredSize(long long one, int dimensions, unsigned first,
                                   unsigned second);
EBIN_EXPORT long long MeasuredCount(int id, int dimensions, unsigned first, unsigned second);

// The dimensions of a block parameter of `length` elements named by its
// name alone: none for one element (one value); for more, one dimension of
// `length` elements (first), so that both roads take it as an array named
// whole: refused where one value goes (13040), never read as its first
// element, and measured by SIZEOF and ARRAY_SIZE (MeasuredSize,
// MeasuredCount) as all its elements. The ladder's cells and the IL's
// reader and compile ask this one rule with the parameter's length.
EBIN_EXPORT int ParameterDimensions(long length, unsigned& first);

// The copies measured by a size reference (COPY_MEM and its kin, ids of
// IsSizedCopy): whether pin `details` of box `id` is one such measured
// memory (every pin but the length, DC and ENO: its source and its
// destination), and whether a variable named plainly (no element, member
// or parameter) can stand there: only an array or a structure carries the
// size the reference gives; an elementary variable is refused (13032) on
// both roads.
EBIN_EXPORT bool SizedCopyMeasuredPin(int id, const HOperandDetails& details);
// The text of a constant such a copy measures at another size than its
// own: "5 (2 bytes, the copy measures 6)".
EBIN_EXPORT std::string SizedCopyConstantText(const std::string& value, int width,
                                              unsigned long measured);
EBIN_EXPORT bool SizedCopyMeasures(const HVariableEntry& entry);

// The name of an elementary data type for messages ("INT", "REAL");
// "type N" for any other.
EBIN_EXPORT std::string SlotTypeName(int dataType);

// A value as its text ("40000", "-1.5").
EBIN_EXPORT std::string SlotValueText(const SlotValue& value);

}  // namespace logic_compiler::vesk
