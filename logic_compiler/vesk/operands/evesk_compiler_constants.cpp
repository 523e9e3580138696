// logic_compiler (library): EVesk_Compiler's constant operands: whether a
// constant may stand in its place, whether its type and value fit the
// operand's declaration and its extra value check, the width it is written
// with, and the optional size reference ahead of it.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstring>
#include <string>

#include "base/ebin_ids.h"
#include "data/ladder.h"
#include "matrix/ebin_compilematrixwalker.h"
#include "sorn/hvariable.h"
#include "sorn/hvariable_ref.h"
#include "sorn/instructionset.h"
#include "sorn/sorn.h"
#include "sorn/sorn_vesk.h"
#include "vesk/evesk_compiler.h"
#include "vesk/evesk_compiler_internal.h"
#include "vesktypes/evesk_slotvalue.h"

using logic_compiler::ebin_ids::kIdBlockCall;
using logic_compiler::ebin_ids::kIdBlockCallInOut;

using namespace logic_compiler;
using namespace logic_compiler::vesk;

namespace {

// The line a failed verification names (a fixed number of the text the
// user sees) for a constant check the table does not hold.
constexpr int kLineNoSuchConstantCheck = 6891;

// The kind of a constant: the low 5 bits of its kind field, signed.
int ConstantKind(const HConstant& c) {
  const int k = c.GetFormat() & 0x1F;
  return k >= 16 ? k - 32 : k;
}

bool IsFloatKind(int k) { return k == 4 || k == 5 || k == 9; }
bool IsUnsignedKind(int k) { return k == 0 || k == 2 || k == 3; }

double FloatValue(const HConstant& c) {
  const int k = ConstantKind(c);
  if (k == 9 || (k == 5 && c.GetSize() == 8)) {
    double d = 0;
    const std::uint64_t bits = c.GetData();
    std::memcpy(&d, &bits, sizeof d);
    return d;
  }
  float f = 0;
  const auto bits = static_cast<std::uint32_t>(c.GetData());
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// The constant's value as its own text (a real with the digits that
// read back to it: 1.00000001, never a rounded 1).
CString FormatConstant(const HConstant& c) {
  if (!c.GetText().IsEmpty()) return c.GetText();
  CString text;
  if (IsFloatKind(ConstantKind(c)))
    text = SlotValueText(SlotValue::Real(FloatValue(c))).c_str();
  else if (c.IsSigned()) {
    // The value as its own size holds it, sign and all.
    std::uint64_t data = c.GetData();
    const int size = c.GetSize();
    if (size >= 1 && size < 8 && (data >> (8 * size - 1) & 1) != 0)
      data |= ~std::uint64_t{0} << (8 * size);
    text.Format("%lld", static_cast<long long>(data));
  }
  else
    text.Format("%llu", static_cast<unsigned long long>(c.GetData()));
  return text;
}

// A constant a size reference measures at another size than its own.
CString MeasuredConstantText(const ELadderConstant* c, int width, unsigned long measured) {
  const CString value = c ? FormatConstant(*c) : CString();
  return SizedCopyConstantText(value.GetString(), width, measured).c_str();
}

struct Range {
  long long low, high;
};

// Step 9, the value: the constant's low 32 bits by its size, sign-extended
// (s) and zero-extended (u); false for a size that holds no such value or
// bits beyond the constant's own size.
bool IntegerParts(const ELadderConstant& c, long long& s, long long& u) {
  const ELadderConstant* constant = &c;
  const auto low = static_cast<std::uint32_t>(constant->GetData());
  bool ok = true;
  // Bits beyond the constant's own size are a value it cannot hold: it is
  // refused, never cut.
  if (const int size = constant->GetSize(); size >= 1 && size < 8) {
    const std::uint64_t data = constant->GetData();
    const std::uint64_t high = data >> (8 * size - 1);
    const std::uint64_t ones = ~std::uint64_t{0} >> (8 * size - 1);
    if (high > 1 && high != ones) ok = false;
  }
  switch (constant->GetSize()) {
    case 1:
      s = static_cast<std::int8_t>(low);
      u = static_cast<std::uint8_t>(low);
      break;
    case 2:
      s = static_cast<std::int16_t>(low);
      u = static_cast<std::uint16_t>(low);
      break;
    case 4:
      s = static_cast<std::int32_t>(low);
      u = low;
      break;
    default:
      ok = false;
      break;
  }
  return ok;
}

// A constant at its own width: an integer of 1, 2 or 4 bytes (never bits
// beyond its size), a REAL of 4 and an LREAL of 8; false for any other.
bool ConstantAsItStands(const ELadderConstant& c, std::uint64_t& valueOut, int& width) {
  const int k = ConstantKind(c);
  if (IsFloatKind(k)) {
    width = k == 9 || (k == 5 && c.GetSize() == 8) ? 8 : 4;
    valueOut = width == 8 ? c.GetData() : c.GetData() & 0xFFFFFFFFu;
    return true;
  }
  long long s = 0, u = 0;
  if (!IntegerParts(c, s, u)) return false;
  width = c.GetSize();
  valueOut = static_cast<std::uint64_t>(u);
  return true;
}

// Step 8: a floating constant against a REAL (28) or LREAL (37) operand
// without a constant check: its value bits and width, by the slot contract.
// why: a REAL that would hold the value only rounded says so.
bool FloatConstantFits(const ELadderConstant& c, int dt, int check, std::uint64_t& valueOut,
                       int& width, std::string& why) {
  std::uint64_t bits = 0;
  const SlotFit fit = FitSlotValue(dt, SlotValue::Real(FloatValue(c)), bits, width);
  if (fit == SlotFit::kInexact) why = "a REAL holds it only rounded";
  valueOut = bits;
  return fit == SlotFit::kFits && check == 0;
}

}  // namespace

bool EVesk_Compiler::reportConstantText(long code, const char* text, int row, int column) {
  // An operand without a name (a box's length) is named by its cell.
  if (!text || !*text) {
    ProcessError(true, nullptr, code, row, column, -1, VESK_BLOCK_LADDER, nullptr);
    return false;
  }
  CString message;
  SornFormatError(code, 0, message, "s", text);
  ProcessError(true, message, code, row, column, -1, VESK_BLOCK_LADDER, nullptr);
  return false;
}

bool EVesk_Compiler::checkConstant(ELadderElement* element, int row, int column,
                                   const HOperandDetails*& details, std::uint64_t& valueOut,
                                   int& width) {
  const ELadderConstant* constant = nullptr;
  int dt = 0;
  if (!checkConstantPlace(element, row, column, details, constant, dt)) return false;
  long code = TOLV_CONSTANT_WRONG_TYPE;
  bool ok = true;
  const int ck = ConstantKind(*constant);
  std::string why;  // what the place takes, when the value is refused for it
  if (constant->m_realOfPlace && (dt == DT_REAL || dt == DT_LREAL)) {
    // A real written without a size is the REAL (LREAL) nearest its text,
    // read as the IL reads a literal at such a place.
    ok = ReadSlotLiteral(constant->m_written.GetString(), dt, valueOut, width, why) && details->GetConstantCheck() == 0;
    why.clear();
  } else if (ck != kConstFormatEnum &&
             (dt == DT_UNRESOLVED || (dt == DT_STRUCTURE && details->m_sizeReference))) {
    // A place the box types from what stands there (a size query's IN) or
    // sizes by what it copies (a sized copy's IN): the constant as it
    // stands; a copy holds it to the size it measures (processConstant).
    ok = ConstantAsItStands(*constant, valueOut, width) && details->GetConstantCheck() == 0;
  } else if (IsFloatKind(ck)) {
    ok = FloatConstantFits(*constant, dt, details->GetConstantCheck(), valueOut, width, why);
  } else if (ck == kConstFormatEnum) {
    const CString& enumName = constant->m_enumTypeName;
    if (!enumName.IsEmpty() && enumName.CompareNoCase(details->GetEnumSubType()) == 0) {
      width = 2;
      valueOut = static_cast<std::uint32_t>(constant->GetData());
      return true;
    }
    ok = false;
  } else {
    ok = checkIntegerConstant(element, row, column, details, *constant, dt, valueOut, width, code,
                              why);
  }
  if (ok) return true;
  // A real of its place's type is named as written.
  CString text = constant->m_realOfPlace ? constant->m_written : FormatConstant(*constant);
  // "Constant wrong type" of a value its type holds: what the place takes.
  if (!why.empty() && code == TOLV_CONSTANT_WRONG_TYPE) text += (" (" + why + ")").c_str();
  return reportConstantText(code, text, row, column);
}

// Steps 1 to 7: the constant and the operand details of its cell, and the
// rules of the place (an output, a parameter, an operand that takes no
// constant or must take one).
bool EVesk_Compiler::checkConstantPlace(ELadderElement* element, int row, int column,
                                        const HOperandDetails*& details,
                                        const ELadderConstant*& constant, int& dt) {
  auto reportText = [&](long code, const char* text) {
    return reportConstantText(code, text, row, column);
  };
  const int kind = element->GetKind();
  if (kind == LADDER_DATA_OUTPUT) {
    ProcessError(true, nullptr, TOLV_CONSTANT_CANT_BE_OUTPUT, row, column, -1, VESK_BLOCK_LADDER,
                 nullptr);
    return false;
  }
  bool onParameter = false, blockCall = false, inOutCall = false;
  GMatrix* matrix = MatrixWalker() ? MatrixWalker()->GetMatrix() : nullptr;
  if (kind == LADDER_DATA_INPUT) {
    auto* input = static_cast<ELadderDataInput*>(element);
    constant = input->GetConstant();
    details = input->GetOperandDetails(matrix, CPoint(column, row));
    if (auto* pin = dynamic_cast<ELadderParamFunctionSegment*>(CellAt(row, column + 1))) {
      onParameter = true;
      const MoxInstrId id = pin->GetParent() ? pin->GetParent()->GetIID() : 0;
      blockCall = id == kIdBlockCallInOut || id == kIdBlockCall;
      inOutCall = id == kIdBlockCallInOut;
    }
  } else if (kind == LADDER_FUNCTION_HEAD) {
    auto* head = static_cast<ELadderFunctionHead*>(element);
    constant = head->GetLengthConstant();
    if (const auto* special = head->GetSpecialDeclInfo()) details = special->second;
  }
  if (!details) {
    CString stock = SornGetStockString(1);
    return reportText(TOLV_UNEXPECTED_CONSTANT, stock);
  }
  dt = details->GetDataType();
  if (dt == DT_FROM_CALLED_BLOCK || onParameter) {
    long long length = 0;
    if (blockCall) {
      length = details->m_parameterLength;
    } else {
      int resolvedLength = 0;
      CString guid;
      dt = MatrixWalker() ? calledParameterType(details->GetIdentifier(), nullptr,
                                &resolvedLength, nullptr, nullptr, &guid)
                          : DT_UNRESOLVED;
      length = resolvedLength;
      if (dt == DT_ENUMERATION) details->m_typeGUID = guid.GetString();
    }
    if (length != 1) return reportText(TOLV_UNEXPECTED_CONSTANT, details->GetIdentifier());
    if (inOutCall && !details->CanBeConstant())
      return reportText(TOLV_12508_CONSTANT_ON_IN_OUT_PARAM, details->GetIdentifier());
  } else if (const long refusal = BoxRowRefusal(*details, RowForm::kConstant)) {
    return reportText(refusal, details->GetIdentifier());
  }
  if (!constant) {
    if (details->MustBeConstant()) {
      ProcessError(true, nullptr, TOLV_MUST_BE_CONSTANT, row, column, -1, VESK_BLOCK_LADDER, nullptr);
      return false;
    }
    // Callers hand only cells that hold a constant.
    return reportText(TOLV_UNEXPECTED_CONSTANT, details->GetIdentifier());
  }
  return true;
}

// Steps 9 and 10: an integer constant against the range of its operand's
// data type, then against the operand's constant check.
bool EVesk_Compiler::checkIntegerConstant(ELadderElement* element, int row, int column,
                                          const HOperandDetails* details, const ELadderConstant& c,
                                          int dt, std::uint64_t& valueOut, int& width, long& code,
                                          std::string& allowed) {
  long long s = 0, u = 0;
  bool ok = IntegerParts(c, s, u);
  const bool unsignedKind = IsUnsignedKind(ConstantKind(c));
  const long long v = c.IsSigned() ? s : u;
  long long L = -1;  // the box length, read when a check needs it
  if (dt == DT_NONE && v != 0) L = v;
  // The value the constant holds (a constant of an unsigned kind on a
  // DINT or INT operand as the bits of a DWORD or UINT) goes to the slot
  // at the slot's width: a 1-byte -1 on an INT is written FF FF.
  int slotType = dt;
  if (unsignedKind && dt == DT_INT) slotType = DT_UINT;
  if (unsignedKind && dt == DT_DINT) slotType = DT_DWORD;
  std::uint64_t bits = 0;
  const SlotFit fit = FitSlotValue(
      slotType, SlotValue::Integer(unsignedKind && slotType != dt ? u : v), bits, width);
  ok = ok && fit == SlotFit::kFits;
  valueOut = bits;
  return applyConstantCheck(element, row, column, details, v, u, unsignedKind, L, ok, code,
                            allowed);
}

// Step 10: the operand's constant check of v (the value as its kind
// reads it); the check's own error code in code.
bool EVesk_Compiler::applyConstantCheck(ELadderElement* element, int row, int column,
                                        const HOperandDetails* details, long long v, long long u,
                                        bool unsignedKind, long long L, bool ok, long& code,
                                        std::string& allowed) {
  const int kind = element->GetKind();
  auto length = [&] {
    if (L < 0) L = getFunctionLength(element, row, column);
    return L;
  };
  // A value the type holds and the check's range does not: the range is
  // what the message names.
  auto test = [&](long long x, Range r) {
    if (ok && (x < r.low || x > r.high)) {
      ok = false;
      const std::string name = details->GetIdentifier();
      allowed = (name.empty() ? std::string("the input") : name) + " takes " +
                std::to_string(r.low) + " to " + std::to_string(r.high);
    }
  };
  const int check = details->GetConstantCheck();
  static constexpr Range kPlain[] = {
      {0, 0},      {0, 32767}, {-32768, 32767}, {1, 2048}, {1, 256},  {1, 16},  {1, 32767},
      {0, 0},      {-2147483648ll, 2147483647ll}, {1, 4096}, {0, 65535}, {0, 0}, {0, 65535},
      {0, 9999},   {1, 128},   {1, 64},         {1, 512},  {7, 512},  {1, 1024}, {0, 1},
      {1, 32},     {1, 4},     {0, 0},          {0, 0},    {0, 0},    {0, 0},    {1, 128},
      {1, 8}};
  static_assert(std::size(kPlain) == 28, "constant checks 0 to 27");
  switch (check) {
    case 0:
      break;
    case 7:
      code = TOLV_NOT_ZERO_TO_LEN_MINUS_1;
      if (ok) test(v, {0, length() - 1});
      break;
    case 11:
      code = TOLV_NOT_1_TO_16_TIMES_LEN;
      if (ok) test(v, {1, 16 * length()});
      break;
    case 25:
      code = TOLV_12534_NOT_1_TO_LEN;
      if (ok) test(v, {1, length()});
      break;
    case 12: {
      test(v, {0, 65535});
      const long long len = length();
      if (len < 1 || len > 16) {
        const int boxColumn = kind == LADDER_DATA_INPUT ? column + 1 : column - 1;
        CString message;
        SornFormatError(TOLV_REQUIRES_1TO16_LEN, 0, message, "s", details->GetIdentifier());
        ProcessError(true, message, TOLV_REQUIRES_1TO16_LEN, row, boxColumn, -1,
                     VESK_BLOCK_LADDER, nullptr);
      }
      break;
    }
    case 2:
      if (ok) {
        if (unsignedKind)
          test(u, {0, 65535});
        else
          test(v, kPlain[2]);
      }
      break;
    case 8:
      if (ok) {
        if (unsignedKind)
          test(u, {0, 4294967295ll});
        else
          test(v, kPlain[8]);
      }
      break;
    case 22:
    case 23:
    case 24:
      VerifyFailed(kUnitVeskCompiler, kLineNoSuchConstantCheck);
    default:
      if (check < 0 || check > 27) VerifyFailed(kUnitVeskCompiler, kLineNoSuchConstantCheck);
      test(v, kPlain[check]);
      break;
  }
  return ok;
}

bool EVesk_Compiler::processConstant(ELadderElement* element, int row, int column) {
  const HOperandDetails* details = nullptr;
  std::uint64_t value = 0;
  int width = 0;
  if (!checkConstant(element, row, column, details, value, width)) return false;
  if (details && details->m_sizeReference) {
    unsigned long bits = 0, bytes = 0;
    std::string sizedBy;  // the sized copy's OUT, which gives the size
    if (element->GetKind() == LADDER_DATA_INPUT) {
      const char* identifier = details->GetIdentifier();
      if (std::strcmp(identifier, "IN") == 0) {
        MoxInstrId instruction = 0;
        if (row > 1) {
          ELadderElement* above = CellAt(row - 2, column + 1);
          if (above && above->GetKind() == LADDER_FUNCTION_HEAD)
            instruction = above->GetInstructionIndex();
        }
        int outRow = instruction == ebin_ids::kIdCopyOutputAbove ? row - 1 : row;
        // A sized copy's constant IN is as large as the copy's OUT, its
        // output 1, as the IL sizes it: in the set's copies an ENO output
        // takes the first output row, so OUT stands on the row below it,
        // wherever IN stands.
        auto* segment = dynamic_cast<ELadderFunctionSegment*>(CellAt(row, column + 1));
        const ELadderFunctionHead* head = segment ? segment->GetParent() : nullptr;
        const bool sizedCopy = head && ebin_ids::IsSizedCopy(head->GetIID());
        if (sizedCopy) outRow = row - segment->GetPos() + head->FirstOutputRow() + 1;
        auto* out = dynamic_cast<ELadderDataOutput*>(CellAt(outRow, column + 2));
        GMatrix* matrix = MatrixWalker() ? MatrixWalker()->GetMatrix() : nullptr;
        const HOperandDetails* d =
            out && out->GetKind() == LADDER_DATA_OUTPUT
                ? out->GetOperandDetails(matrix, CPoint(column + 2, outRow))
                : nullptr;
        if (sizedCopy) {
          // What OUT names, as the IL sizes it.
          sizedBy = InsertForCell(VESK_BLOCK_LADDER, outRow, column + 2);
          if (out && out->GetKind() == LADDER_DATA_OUTPUT && !out->IsConstant())
            sizedCopyOutputSize(out->GetDeclIndex(), out->GetExEntry(), bits, bytes);
        } else if (d) {
          if (d->GetDataType() == DT_ENUMERATION) {
            bytes = 2;
          } else if (d->m_structureTypeName.size() > 1 && d->m_structureTypeName[0] == '{') {
            bytes = 2;
          } else if (d->GetDataType() == DT_STRUCTURE && iSymbolics()) {
            Bstr name(d->m_structureTypeName.c_str());
            std::uint32_t b = 0, B = 0;
            iSymbolics()->GetStructureSizes(name.get(), &b, &B);
            bits = b;
            bytes = B;
          }
        }
      } else if ((std::strcmp(identifier, "IN1") == 0 || std::strcmp(identifier, "IN2") == 0) &&
                 details->GetDataType() == DT_ENUMERATION) {
        bytes = 2;
      }
    }
    if ((bits != 0) == (bytes != 0) || bits % 8 != 0) {
      // A copy's OUT that gives no size is named (as the IL names it).
      if (!sizedBy.empty())
        return reportConstantText(TOLV_INVALID_REFERENCE, sizedBy.c_str(), row, column);
      ProcessError(true, nullptr, TOLV_INVALID_REFERENCE, row, column, -1, VESK_BLOCK_LADDER,
                   nullptr);
      return false;
    }
    // The memory the reference measures is the constant: as wide as it,
    // never read past it or cut.
    if (const unsigned long measured = bits ? bits / 8 : bytes;
        measured != static_cast<unsigned long>(width)) {
      auto* data = dynamic_cast<ELadderData*>(element);
      return reportConstantText(
          TOLV_CONSTANT_WRONG_TYPE,
          MeasuredConstantText(data ? data->GetConstant() : nullptr, width, measured), row, column);
    }
    writeSizeRefByte(bits, bytes);
  }
  writeConstant(value, width, false);
  return true;
}

void EVesk_Compiler::sizedCopyOutputSize(HVARINDEX v, HVariable* entry, unsigned long& bits,
                                         unsigned long& bytes) {
  bits = bytes = 0;
  if (SornVarIndexIsExtended(v)) {
    // An element or member of a variable, a member chain of a parameter:
    // all of what it names, an array member named whole all its elements
    // (a BOOL one has no size in bytes), never the structure it lies in.
    if (!entry) return;
    int size = 0, dimensions = 0;
    bool inBits = false;
    WORD first = 0, second = 0;
    entry->GetElementSize(size, inBits);
    entry->GetDimensions(dimensions, first, second);
    const long long all = MeasuredSize(std::max(size, 0), dimensions, first, second);
    (inBits ? bits : bytes) = static_cast<unsigned long>(all);
    return;
  }
  if (!SornVarIndexIsPSBRef(v)) {
    const HVariableEntry* variable = VariableEntryOf(v);
    if (!variable) return;
    if (variable->m_dataTypeCode == HDT_ENUMERATION ||
        variable->m_dataTypeCode == HDT_ENUMERATION_PAIR) {
      bytes = 2;
    } else if (variable->m_dataTypeCode == HDT_BY_NAME && iSymbolics()) {
      std::uint32_t b = 0, y = 0;
      Bstr name(variable->m_typeName);
      iSymbolics()->GetStructureSizes(name.get(), &b, &y);
      bits = b;
      bytes = y;
    }
    return;
  }
  short index = 0, element = 0;
  unsigned char elementSize = 0, kind = 0;
  if (!decodeParameterReference(v, index, element, elementSize, kind)) return;
  unsigned char type = 0xFF;
  CString typeName;
  GetOperandTypeFromInstructionDetails(kind, index, type, &typeName);
  if (type == VESK_PARAM_STRUCT) {
    bytes = 2;
  } else if (iSymbolics()) {
    std::uint32_t b = 0, y = 0;
    Bstr name(typeName);
    iSymbolics()->GetStructureSizes(name.get(), &b, &y);
    bits = b;
    bytes = y;
  }
}

bool EVesk_Compiler::writeSizeRefByte(unsigned long bits, unsigned long bytes) {
  if ((bits != 0) == (bytes != 0) || bits % 8 != 0) return false;
  const std::uint32_t size = static_cast<std::uint32_t>(bits ? bits / 8 : bytes);
  const BYTE b[5] = {0x12, static_cast<BYTE>(size), static_cast<BYTE>(size >> 8),
                     static_cast<BYTE>(size >> 16), static_cast<BYTE>(size >> 24)};
  return WriteByteBuffer(b, 5, false);
}

int EVesk_Compiler::getFunctionLength(ELadderElement* element, int row, int column) {
  const int boxColumn = element->GetKind() == LADDER_DATA_INPUT ? column + 1 : column - 1;
  auto* segment = dynamic_cast<ELadderFunctionSegment*>(CellAt(row, boxColumn));
  if (!segment || segment->GetKind() != LADDER_FUNCTION_SEGMENT || !segment->GetParent()) return 0;
  const ELadderConstant* c = segment->GetParent()->GetLengthConstant();
  return c ? static_cast<int>(static_cast<std::uint32_t>(c->GetData())) : 0;
}
