// logic_compiler (library): the newer family's block format free of the
// compiler object (see evesk_blockformat.h).
#include "vesktypes/evesk_blockformat.h"

#include <algorithm>
#include <iterator>

#include "base/ebin_datatypes.h"
#include "sorn/instructionset.h"
#include "sorn/sorn_ladder.h"
#include "sorn/tolv_errors.h"
#include "vesktypes/evesk_hostmodel.h"

namespace logic_compiler::vesk {

namespace {

// Parameter type of the host's model -> VESK_PARAM_TYPE; ORDER: by type.
constexpr unsigned char kParamToVesk[] = {
    VESK_PARAM_BIT,  VESK_PARAM_BIT,   VESK_PARAM_WORD,  VESK_PARAM_WORD, VESK_PARAM_BYTE_BOOL,
    VESK_PARAM_DINT, VESK_PARAM_DWORD, VESK_PARAM_INT,   VESK_PARAM_REAL, VESK_PARAM_UINT,
    VESK_PARAM_FB,   VESK_PARAM_LREAL, VESK_PARAM_STRUCT};
constexpr int kParamTypeCount = HOST_PARAM_TYPE_COUNT;
// convertParamTypeToVeskType indexes this table directly by host type, so a new host type needs
// its row at the matching position. The assert catches a wrong count but not a wrong order.
static_assert(std::size(kParamToVesk) == kParamTypeCount);

// EDataType -> parameter type; the first matching row wins.
struct OperandTypeRow {
  short dataType;
  unsigned char parameterType;
};
constexpr OperandTypeRow kOperandTypes[] = {
    {DT_NO_FLOW, HOST_PARAM_NONE}, {DT_BOOL, HOST_PARAM_BOOL},
    {DT_WORD, HOST_PARAM_WORD},    {DT_BYTE, HOST_PARAM_BYTE},
    {DT_DINT, HOST_PARAM_DINT},    {DT_DWORD, HOST_PARAM_DWORD},
    {DT_INT, HOST_PARAM_INT},      {DT_REAL, HOST_PARAM_REAL},
    {DT_UINT, HOST_PARAM_UINT},    {DT_STRUCTURE, HOST_PARAM_STRUCTURE},
    {DT_LREAL, HOST_PARAM_LREAL},  {DT_ENUMERATION, HOST_PARAM_ENUMERATION},
};
// One past the last index of kParamToVesk, so an operand type without a row fails the bound test
// in convertParamTypeToVeskType and comes out as 0.
constexpr unsigned char kUnlistedParameterType = HOST_PARAM_TYPE_COUNT;

}  // namespace

// ---- parameter types -------------------------------------------------------

bool getParamTypeInBytes(int type, unsigned char& size) {
  switch (type) {
    case VESK_PARAM_BIT:
      size = 0;
      return true;
    case VESK_PARAM_BYTE_BOOL:
      size = 1;
      return true;
    case VESK_PARAM_WORD:
    case VESK_PARAM_INT:
    case VESK_PARAM_UINT:
    // A structure parameter counts here as one 16-bit word, whatever the size of the structure
    // itself.
    case VESK_PARAM_STRUCT:
      size = 2;
      return true;
    case VESK_PARAM_DWORD:
    case VESK_PARAM_DINT:
    case VESK_PARAM_REAL:
      size = 4;
      return true;
    case VESK_PARAM_LREAL:
      size = 8;
      return true;
    case VESK_PARAM_FB:
    case VESK_PARAM_INSTANCE_FIRST:
    case VESK_PARAM_INSTANCE_SECOND:
      // A marker for instances, not a byte count; do not multiply or add it as a size.
      size = 255;
      return true;
    default:
      return false;
  }
}

bool decodePsbRefElemSize(short& element, unsigned char& size, int type, std::uint32_t count) {
  unsigned char s = 0;
  // For an unknown type the caller's size stays in place, and it still decides below whether the
  // element is rescaled.
  if (getParamTypeInBytes(type, s)) size = s;
  // Elements count from 1, hence the step down and up again: word 5 of a DWORD array is value (5 -
  // 1) / 2 + 1 = 3, and word 6 falls in value 3 too. For an LREAL, word 5 is value (5 - 1) / 4 + 1
  // = 2.
  if (size == 4) element = static_cast<short>((element - 1) / 2 + 1);
  if (size == 8) element = static_cast<short>((element - 1) / 4 + 1);
  // The test uses the rescaled element, so count is in values of the type, not words. Widening
  // with the sign first turns a negative element into a huge unsigned number: -1 becomes
  // 4294967295 and fails against any smaller count.
  return static_cast<std::uint32_t>(static_cast<std::int32_t>(element)) <= count;
}

unsigned char convertParamTypeToVeskType(unsigned char parameterType) {
  // The fallback 0 has the same value as VESK_PARAM_BIT, so the result alone does not tell an
  // unlisted type from a BOOL.
  return parameterType < kParamTypeCount ? kParamToVesk[parameterType] : 0;
}

unsigned char convertOperandTypeToVeskType(short dataType) {
  unsigned char parameterType = kUnlistedParameterType;
  for (const auto& row : kOperandTypes)
    if (row.dataType == dataType) {
      parameterType = row.parameterType;
      break;
    }
  // Going through the host's type keeps one mapping to the table's types: DT_DINT becomes
  // HOST_PARAM_DINT and then the entry at that index.
  return convertParamTypeToVeskType(parameterType);
}

int DataTypeOfParameterType(int veskType) {
  switch (veskType) {
    case VESK_PARAM_BIT: return DT_BOOL;
    case VESK_PARAM_BYTE_BOOL: return DT_BYTE;
    case VESK_PARAM_WORD: return DT_WORD;
    case VESK_PARAM_DWORD: return DT_DWORD;
    case VESK_PARAM_INT: return DT_INT;
    case VESK_PARAM_DINT: return DT_DINT;
    case VESK_PARAM_UINT: return DT_UINT;
    case VESK_PARAM_REAL: return DT_REAL;
    case VESK_PARAM_LREAL: return DT_LREAL;
    default: return 0;
  }
}

bool isPassedByValue(unsigned char code) {
  // Plain parameters, UDFB outputs, instance entries and both by-reference modes (0, 9, 10, 50 and
  // 51) fall to the default.
  switch (code) {
    case kPassBoolInput:
    case kPassBoolOutput:
    case kPassPowerFlow:
    case kPassUdfbInputKind0:
    case kPassUdfbInputKind1:
    case kPassUdfbPowerFlow:
      return true;
    default:
      return false;
  }
}

long StructureParameterRefusal(unsigned char parameterType, const CString& parameterTypeName,
                               const CString& pinTypeName) {
  // Only types that carry a type name are compared; the second instance entry (129) is accepted
  // here without a comparison.
  if (parameterType != VESK_PARAM_FB && parameterType != VESK_PARAM_INSTANCE_FIRST &&
      parameterType != VESK_PARAM_STRUCT)
    return 0;
  return parameterTypeName.CompareNoCase(pinTypeName) == 0 ? 0 : static_cast<long>(TOLV_FORMAL_PARM_TYPE_MISMATCH);
}

// ---- data types ------------------------------------------------------------


int getBitLength(EDataType type) { return datatypes::ElementBits(type, 16); }

bool doesTypeRequireByteAlignment(int type) {
  switch (type) {
    case DT_BYTE:
    case DT_DINT:
    case DT_DWORD:
    case DT_FB_INSTANCE:
    case DT_INT:
    case DT_REAL:
    case DT_UINT:
    case DT_WORD:
    case DT_STRUCTURE:
    case DT_LREAL:
    case DT_ENUMERATION:
      return true;
    default:
      return false;
  }
}

// ---- instructions ----------------------------------------------------------

bool boxTakesLength(const HInstructionDefinition* def) {
  // With no definition to judge by, a length is accepted rather than refused.
  if (!def) return true;
  // A negative index means the instruction has no length operand. These two tests settle the
  // answer before any pin is looked at.
  if (def->GetZeroBasedIndexOfInputLengthOperand() >= 0 || ebin_ids::IsDataInit(def->GetInstID()))
    return true;
  // A pin measured by the length, or a constant check that counts by it.
  auto measured = [](const HOperandDetails* d) {
    // A pin without details counts as not measured, so the loops below need no null test of their
    // own.
    if (!d) return false;
    const int check = d->GetConstantCheck();
    return d->ArrayLengthCheckBasedOnLen() || d->ArrayLengthCheckBasedOnBitLen() ||
           check == 7 || check == 11 || check == 12 || check == 25;
  };
  // One measured pin, input or output, is enough; both loops stop at the first.
  for (int i = 0; i < def->GetInputOperandCount(); ++i)
    if (measured(def->GetInputOperandDetails(i))) return true;
  for (int k = 0; k < def->GetOutputOperandCount(); ++k)
    if (measured(def->GetOutputOperandDetails(k))) return true;
  return false;
}

std::uint64_t DataInitTableBytes(MoxInstrId id, const HDataInitRecord* record) {
  if (!record) return 0;
  // The record's own class picks the rule; the id matters only for numeric tables, where it gives
  // the item size.
  if (const auto* numeric = dynamic_cast<const _HDATAINITNUMERIC*>(record)) {
    // Integers and reals sit in separate lists and both count as items: three reals and no
    // integers under kIdDataInitReal make 4 * 3 = 12 bytes.
    const std::uint64_t items = numeric->values.size() + numeric->reals.size();
    switch (id) {
      case ebin_ids::kIdDataInitWord:
      case ebin_ids::kIdDataInitInt:
      case ebin_ids::kIdDataInitUint:
        return 2 * items;
      case ebin_ids::kIdDataInitDword:
      case ebin_ids::kIdDataInitReal:
      case ebin_ids::kIdDataInitDwordWords:
        return 4 * items;
      case ebin_ids::kIdDataInitLong:
        return 8 * items;
      default:
        return 0;
    }
  }
  if (const auto* comm = dynamic_cast<const _HDATAINITCOMM*>(record))
    return 12 + 2 * static_cast<std::uint64_t>(comm->values.size());
  if (const auto* ascii = dynamic_cast<const _HDATAINITASCII*>(record)) {
    HConvException exception;
    const int converted = SornConvAsciiToBinary(ascii->text.GetString(), &exception, nullptr);
    // A failed conversion yields 0 even when a length is declared. Otherwise the declared length
    // can only enlarge the table: 5 converted bytes with a declared 8 give 8, and 10 with a
    // declared 8 give 10.
    return converted < 0
               ? 0
               : std::max<std::uint64_t>(static_cast<std::uint64_t>(converted), ascii->length);
  }
  if (dynamic_cast<const _HDATAINITZARN*>(record))
    return 2 * _HDATAINITZARN::kWords + 6;  // its twelve words and six zero bytes
  return 0;
}

}  // namespace logic_compiler::vesk
