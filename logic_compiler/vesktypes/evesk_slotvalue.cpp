// logic_compiler (library): the one contract of a value in an operand slot
// of the newer family (see evesk_slotvalue.h).
#include "vesktypes/evesk_slotvalue.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/ebin_ids.h"
#include "data/ilitems.h"
#include "sorn/hvariable.h"
#include "sorn/instructionset.h"
#include "sorn/sorn_ladder.h"
#include "sorn/tolv_errors.h"
#include "sorn/sorn_types.h"
#include "vesktypes/evesk_typedconstant.h"

namespace logic_compiler::vesk {

namespace {

// Decides whether a value may stand in an operand slot and with which bits, and answers related
// questions on operand types, bit references and measured sizes. Literal text goes through
// ReadIecLiteral, SlotValueOfBits turns the raw bits into a value, and FitSlotValue checks that
// against the data type; ReadValueLiteral leaves this path for REAL and LREAL. The integer table
// is shared by the range check, the bit-reference check and the type names, so changing a row
// affects all three. The functions keep no state between calls.
struct IntegerSlot {
  int dataType;
  // Both bounds are inclusive; 64-bit fields hold the DWORD maximum and the DINT minimum in one
  // signed type.
  long long low, high;
  int width;
  const char* name;
};
// ORDER DATATYPE: the integer data types a constant value may go to.
constexpr IntegerSlot kIntegerSlots[] = {
    {DT_NONE, -32768, 65535, 2, "16 bits"},
    {DT_BIT, -32768, 65535, 2, "16 bits"},
    {DT_BOOL, 0, 1, 1, "BOOL"},
    {DT_BYTE, 0, 255, 1, "BYTE"},
    {DT_DINT, -2147483648ll, 2147483647ll, 4, "DINT"},
    {DT_DWORD, 0, 4294967295ll, 4, "DWORD"},
    {DT_INT, -32768, 32767, 2, "INT"},
    {DT_UINT, 0, 65535, 2, "UINT"},
    {DT_WORD, 0, 65535, 2, "WORD"},
};

// Null means the type has no integer row. REAL and LREAL fall in that group, so callers test for
// them separately.
const IntegerSlot* FindIntegerSlot(int dataType) {
  for (const IntegerSlot& s : kIntegerSlots)
    if (s.dataType == dataType) return &s;
  return nullptr;
}

constexpr int kReal = DT_REAL, kLReal = DT_LREAL;

}  // namespace

SlotFit FitSlotValue(int dataType, const SlotValue& value, std::uint64_t& bits, int& width) {
  if (const IntegerSlot* slot = FindIntegerSlot(dataType)) {
    // Set before the checks, so a refused value still reports the width of its slot.
    width = slot->width;
    if (value.real) return SlotFit::kWrongType;
    // Must come before the range test: the stored 64 bits of such a value read as negative, and
    // the largest unsigned one would look like -1 and pass as an INT.
    if (value.aboveInt64) return SlotFit::kOutOfRange;
    if (value.integer < slot->low || value.integer > slot->high) return SlotFit::kOutOfRange;
    // The mask drops the sign extension above the slot: -1 in an INT becomes 0xFFFF. Width 8 has
    // its own branch because shifting a 64-bit value by 64 is undefined.
    const std::uint64_t mask =
        slot->width == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * slot->width)) - 1;
    bits = static_cast<std::uint64_t>(value.integer) & mask;
    return SlotFit::kFits;
  }
  if (dataType != kReal && dataType != kLReal) return SlotFit::kWrongType;
  width = dataType == kReal ? 4 : 8;
  if (!value.real) return SlotFit::kWrongType;
  // NaN fails every comparison and so every range.
  const double x = std::fabs(value.number);
  if (dataType == kReal) {
    // Written as a negated acceptance so that NaN ends in the refusal. Zero is admitted by itself
    // because it lies below the smallest magnitude.
    if (!(x == 0 || (x >= 1.401298e-45 && x <= 3.4028230607371e+38))) return SlotFit::kOutOfRange;
    const auto f = static_cast<float>(value.number);
    // The round trip through float detects rounding: 0.5 comes back unchanged, while the double
    // 0.1 does not and is refused as inexact.
    if (static_cast<double>(f) != value.number) return SlotFit::kInexact;
    std::uint32_t b = 0;
    std::memcpy(&b, &f, sizeof b);
    bits = b;
  } else {
    if (!(x == 0 || (x >= 2.2250738585072014e-308 && x <= 1.7976931348623157e+308)))
      return SlotFit::kOutOfRange;
    std::memcpy(&bits, &value.number, sizeof bits);
  }
  return SlotFit::kFits;
}

SlotValue SlotValueOfBits(std::uint64_t data, int size, int format, bool isSigned) {
  if (format == kConstFormatReal || format == kConstFormatLReal ||
      format == kConstFormatRealBySize) {
    // The by-size format means a double only at size 8; with any other size it is read as a float.
    if (format == kConstFormatLReal || (format == kConstFormatRealBySize && size == 8)) {
      double d = 0;
      std::memcpy(&d, &data, sizeof d);
      return SlotValue::Real(d);
    }
    float f = 0;
    const auto b = static_cast<std::uint32_t>(data);
    std::memcpy(&f, &b, sizeof f);
    // Widening a float to double is exact, so a finite value from here cannot fail the exactness
    // test of FitSlotValue.
    return SlotValue::Real(f);
  }
  // Sizes outside 1 to 7 take all 64 bits, which also keeps the shifts below under 64. The size 0
  // that ReadSlotLiteral passes for a BOOL goes this way.
  if (size < 1 || size >= 8)
    return isSigned ? SlotValue::Integer(static_cast<std::int64_t>(data)) : SlotValue::Unsigned(data);
  // For size 2 and data 0xFFFE, bit 15 is the sign: signed, the upper 48 bits are filled with ones
  // and the result is -2; unsigned, it is 65534.
  const std::uint64_t low = data & ((std::uint64_t{1} << (8 * size)) - 1);
  const bool negative = isSigned && ((low >> (8 * size - 1)) & 1) != 0;
  return SlotValue::Integer(negative
                                ? static_cast<std::int64_t>(low | (~std::uint64_t{0} << (8 * size)))
                                : static_cast<std::int64_t>(low));
}

bool ReadSlotLiteral(const std::string& text, int dataType, std::uint64_t& bits, int& width,
                     std::string& why) {
  // Bit string is the preset kind, so the BYTE, WORD and DWORD cases set only a size.
  IecLiteralClass kind = IecLiteralClass::kBitString;
  int size = 0;
  switch (dataType) {
    case DT_BOOL: kind = IecLiteralClass::kBool; size = 0; break;
    case DT_BYTE: size = 1; break;
    case DT_WORD: size = 2; break;
    case DT_DWORD: size = 4; break;
    case DT_INT: kind = IecLiteralClass::kSigned; size = 2; break;
    case DT_UINT: kind = IecLiteralClass::kUnsigned; size = 2; break;
    case DT_DINT: kind = IecLiteralClass::kSigned; size = 4; break;
    case kReal: kind = IecLiteralClass::kReal; size = 4; break;
    case kLReal: kind = IecLiteralClass::kReal; size = 8; break;
    // The comma expression stores the reason and returns false. DT_NONE and DT_BIT end here too,
    // although FitSlotValue has rows for them.
    default: return why = "no elementary type", false;
  }
  ETypedConstant value;
  if (!ReadIecLiteral(text, kind, size, value, why)) return false;
  const int format = kind != IecLiteralClass::kReal ? kConstFormatDecimal
                     : size == 4                     ? kConstFormatReal
                                                     : kConstFormatLReal;
  // The literal's own signedness decides how its bits are read back, so the range check sees the
  // number and not its bit pattern.
  switch (FitSlotValue(dataType, SlotValueOfBits(value.Value(), size, format, value.IsSigned()),
                       bits, width)) {
    case SlotFit::kFits:
      return true;
    case SlotFit::kInexact:
      return why = "a REAL holds it only rounded", false;
    default:
      return why = "the value does not fit", false;
  }
}

bool ReadValueLiteral(const std::string& text, int dataType, std::uint64_t& bits, int& width,
                      std::string& why) {
  if (dataType != kReal && dataType != kLReal)
    return ReadSlotLiteral(text, dataType, bits, width, why);
  // Real types skip FitSlotValue because its REAL limit of 3.4028230607371e+38 would refuse the
  // largest float, about 3.4028235e+38.
  width = dataType == kReal ? 4 : 8;
  ETypedConstant value;
  if (!ReadIecLiteral(text, IecLiteralClass::kReal, width, value, why, true)) return false;
  // A REAL occupies the low 32 bits only, so the upper half is cleared.
  bits = width == 4 ? value.Value() & 0xFFFFFFFFu : value.Value();
  return true;
}

SlotValue SlotValueOfConstant(const HConstant& c) {
  return SlotValueOfBits(c.GetData(), c.GetSize(), c.GetFormat(), c.IsSigned());
}

int DataTypeOfILTypeCode(unsigned long typeCode) {
  switch (typeCode) {
    case IL_TYPE_BOOL:
      return DT_BOOL;  // BOOL: a bit
    case IL_TYPE_BYTE:
      return DT_BYTE;
    case IL_TYPE_WORD:
      return DT_WORD;
    case IL_TYPE_DWORD:
      return DT_DWORD;
    case IL_TYPE_INT:
      return DT_INT;
    case IL_TYPE_UINT:
      return DT_UINT;
    case IL_TYPE_DINT:
      return DT_DINT;
    case IL_TYPE_REAL:
      return kReal;
    case IL_TYPE_LREAL:
      return kLReal;
    default:
      // ILSlotOfDataType maps -1 to -1 again, so SlotTypesDiffer never reports a mismatch for such
      // a code.
      return -1;
  }
}

// Folds DT_BIT into DT_BOOL so that both compare as one type. DT_NONE yields -1 here although it
// has a row in the integer table.
int ILSlotOfDataType(int dataType) {
  switch (dataType) {
    case DT_BIT:
    case DT_BOOL:
      return DT_BOOL;
    case DT_BYTE:
    case DT_DINT:
    case DT_DWORD:
    case DT_INT:
    case DT_UINT:
    case DT_WORD:
    case kReal:
    case kLReal:
      return dataType;
    default:
      return -1;
  }
}

bool SlotTypesDiffer(int operand, int place) {
  const int own = ILSlotOfDataType(operand), wanted = ILSlotOfDataType(place);
  // Types are compared, not widths: INT against WORD differs although both take 2 bytes, while a
  // structure against an INT gives false because one side is -1.
  return own >= 0 && wanted >= 0 && own != wanted;
}

std::string SlotTypeMismatchText(const std::string& operand, int own, const std::string& where,
                                 int place) {
  auto named = [](int type) {
    // Mapping to the slot first makes DT_BIT print as BOOL; its own table row would print "16
    // bits". Both types should be elementary, since any other maps to -1 and prints as "type -1".
    const std::string name = SlotTypeName(ILSlotOfDataType(type));
    return (name[0] == 'I' || name[0] == 'U' ? "an " : "a ") + name;
  };
  return "'" + operand + "' is " + named(own) + ", " + where + " takes " + named(place);
}

long BitOfOperandRefusal(int dataType, bool array, long long bit) {
  const IntegerSlot* slot = FindIntegerSlot(dataType);
  // These types are forced to width 0 below, because the table gives DT_NONE and DT_BIT 2 bytes
  // and would otherwise let their bits be named.
  const bool bitType = dataType == DT_NONE || dataType == DT_BIT || dataType == DT_BOOL;
  const int width = dataType == kReal    ? 32
                    : dataType == kLReal ? 64
                    : slot && !bitType   ? 8 * slot->width
                                         : 0;
  // This test comes before the width test and decides the code: bit 20 of an INT passes here and
  // is out of range below, while bit 40 of an LREAL is an invalid reference despite its 64 bits.
  if (array || width < 2 || bit < 0 || bit > 31) return TOLV_INVALID_REFERENCE;
  return bit >= width ? static_cast<long>(TOLV_BIT_REFERENCE_OUT_OF_RANGE) : 0;
}

long BoxRowRefusal(const HOperandDetails& row, RowForm form) {
  if (form == RowForm::kConstant)
    return row.CanBeConstant() || row.MustBeConstant() ? 0 : static_cast<long>(TOLV_UNEXPECTED_CONSTANT);
  return row.CanBeIndirect() ? 0 : static_cast<long>(TOLV_INDIRECT_NOT_ALLOWED);
}

long long MeasuredSize(long long one, int dimensions, unsigned first, unsigned second) {
  long long size = one;
  if (dimensions >= 1) size *= first;
  // A second dimension of 0 is left out instead of making the product 0: 2-byte elements in 3 by 4
  // give 24, and in 3 by 0 give 6. A first dimension of 0 does give 0.
  if (dimensions >= 2 && second != 0) size *= second;
  return size;
}

int ParameterDimensions(long length, unsigned& first) {
  // Lengths of 1 or less give no dimension and first 0; a length of 5 gives one dimension with
  // first 5.
  first = length > 1 ? static_cast<unsigned>(length) : 0;
  return length > 1 ? 1 : 0;
}

long long MeasuredCount(int id, int dimensions, unsigned first, unsigned second) {
  constexpr int kFirstDimension = 741, kSecondDimension = 742;
  if (id == kFirstDimension) return dimensions >= 1 ? first : 0;
  if (id == kSecondDimension) return dimensions >= 2 ? second : 0;
  // With an element size of 1 the measured size is the element count, so 3 by 4 gives 12.
  return dimensions >= 1 ? MeasuredSize(1, dimensions, first, second) : 1;
}

std::string SlotTypeName(int dataType) {
  if (const IntegerSlot* slot = FindIntegerSlot(dataType)) return slot->name;
  if (dataType == kReal) return "REAL";
  if (dataType == kLReal) return "LREAL";
  return "type " + std::to_string(dataType);
}

std::string SlotValueText(const SlotValue& value) {
  if (!value.real)
    return value.aboveInt64 ? std::to_string(static_cast<std::uint64_t>(value.integer))
                            : std::to_string(value.integer);
  // As many digits as read back to the same double.
  char text[40];
  // 17 significant digits are enough for any finite double, so the loop finds an exact text by
  // then; 0.1 already stops at 6 digits. NaN equals nothing, so it runs through all passes and
  // keeps the last text.
  for (int digits = 6; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, value.number);
    if (std::strtod(text, nullptr) == value.number) break;
  }
  return text;
}

bool ILOperandIsWholeArray(const EILOperand* op) {
  WORD first = 0, second = 0;
  return op && !op->GetArrayIndex() && op->GetArrayDimensions(first, second) > 0 &&
         !SornVarIndexIsIndirectReference(op->GetVarIndex());
}

bool SizedCopyMeasuredPin(int id, const HOperandDetails& details) {
  if (!logic_compiler::ebin_ids::IsSizedCopy(id)) return false;
  // A pin without an identifier becomes an empty name, matches none of the exceptions and counts
  // as measured.
  const std::string name = details.GetIdentifier() ? details.GetIdentifier() : "";
  auto same = [&](const char* other) {
    if (name.size() != std::strlen(other)) return false;
    // Only the pin's name is raised to upper case, so the names passed to this lambda must be
    // upper case. The unsigned char cast is needed because toupper is undefined for negative char
    // values.
    for (std::size_t i = 0; i < name.size(); ++i)
      if (std::toupper(static_cast<unsigned char>(name[i])) != other[i]) return false;
    return true;
  };
  return !same("DC") && !same("LENGTH") && !same("ENO");
}

std::string SizedCopyConstantText(const std::string& value, int width, unsigned long measured) {
  return value + " (" + std::to_string(width) + (width == 1 ? " byte" : " bytes") +
         ", the copy measures " + std::to_string(measured) + ")";
}

bool SizedCopyMeasures(const HVariableEntry& entry) {
  int dimensions = 0;
  WORD first = 0, second = 0;
  entry.GetArrayDimensions(dimensions, first, second);
  // Either condition is enough: a type given by name, or at least one array dimension.
  return entry.m_dataTypeCode == HDT_BY_NAME || dimensions != 0;
}

bool ILOperandIsWholeStructure(const EILOperand* op) {
  const HVARINDEX v = op ? op->GetVarIndex() : 0;
  // The null test stands first so that the op calls after it are not reached without an operand; v
  // is then only the placeholder 0.
  if (!op || op->GetOperandType() != IL_TYPE_STRUCTURE || SornVarIndexIsIndirectReference(v) ||
      SornVarIndexIsModifier(v))
    return false;
  if (SornVarIndexIsPSBRef(v) && SornVarIndexIsExtended(v)) {
    // A member chain of a parameter whose last link names a structure
    // (Cfg.sub); one that names nothing is refused by the compile.
    const HParamStructRef* chain = op->GetExEntry();
    // The last link must have no dimensions, no elementary type and a positive size; a missing
    // chain gives false.
    return chain && chain->m_dimensionCount == 0 && chain->m_elementaryType == 0 &&
           chain->m_elementSize > 0;
  }
  return true;
}

}  // namespace logic_compiler::vesk
