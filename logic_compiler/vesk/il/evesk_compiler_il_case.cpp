// logic_compiler (library): EVesk_Compiler's CASE of the IL (control
// operator 64): the measures of the condition list, the choice between the
// table, range and lookup forms, and their writers. Every jump reference of
// one CASE counts from the code offset of the 16-bit op-code after the
// 0xFF prefix.
#include <cstdint>
#include <limits>
#include <string>

#include "data/ilitems.h"
#include "lumo/gfile.h"
#include "sorn/sorn.h"
#include "sorn/tolv_errors.h"
#include "vesk/evesk_compiler.h"
#include "vesktypes/evesk_slotvalue.h"

using namespace logic_compiler;
using namespace logic_compiler::vesk;

namespace {

// The firmware feature of every CASE.
constexpr unsigned long kCaseFeature = 35;

// Selector values are written as 4-byte fields: a value must fit a signed
// or an unsigned 32-bit field.
constexpr std::int64_t kMinCaseValue = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kMaxCaseValue = std::numeric_limits<std::uint32_t>::max();

enum class CaseForm { Table, Range, Lookup };

// Op-codes by selector type; ORDER CASEFORM (table, range, lookup). A
// selector of type 0x20000 has the 32-bit table op-code; it takes the
// 32-bit range and lookup op-codes too.
struct CaseOpCodes {
  unsigned long selectorType;
  std::uint16_t codes[3];
};
constexpr CaseOpCodes kCaseOpCodes[] = {
    {16, {0x2B, 0x31, 0x2E}},
    {32, {0x2C, 0x32, 0x2F}},
    {0x20000, {0x2C, 0x32, 0x2F}},
    {64, {0x2D, 0x33, 0x30}},
};

// A selector type the table has no op-codes for.
constexpr Fault kNoCaseOpCodes{"the CASE selector's type has no op-codes"};

const CaseOpCodes* FindCaseOpCodes(unsigned long selectorType) {
  for (const auto& c : kCaseOpCodes)
    if (c.selectorType == selectorType) return &c;
  return nullptr;
}

bool Put32(EVesk_Compiler& c, std::uint32_t v) {
  const BYTE bytes[4] = {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8),
                         static_cast<BYTE>(v >> 16), static_cast<BYTE>(v >> 24)};
  return c.WriteByteBuffer(bytes, 4, false);
}

// Writes 0xFF and the op-code of the form for the selector type; the code
// offset of the op-code is the base of the CASE's jumps. A selector type
// without op-codes is a failed verification (no byte after the prefix).
bool WriteCasePrefix(EVesk_Compiler& c, unsigned long selectorType, CaseForm form,
                     std::uint32_t& base) {
  const BYTE prefix = 0xFF;
  if (!c.WriteByteBuffer(&prefix, 1, false)) return false;
  base = c.ByteCount();
  const CaseOpCodes* codes = FindCaseOpCodes(selectorType);
  if (!codes) c.VerifyFailed(kUnitVeskIL, kNoCaseOpCodes);
  const std::uint16_t code = codes->codes[static_cast<int>(form)];
  const BYTE bytes[2] = {static_cast<BYTE>(code & 0xFF), static_cast<BYTE>(code >> 8)};
  return c.WriteByteBuffer(bytes, 2, false);
}

}  // namespace

bool EVesk_Compiler::processILCaseOperator(EILOperator* op) {
  reportILFeature(kCaseFeature);
  auto* conditions = op ? DYNAMIC_DOWNCAST(EILConditionList, op->GetOperand()) : nullptr;
  if (!conditions) return reportILFailure();
  const unsigned long selectorType = op->GetOperatorType();
  const int n = conditions->GetConditionCount();
  // Without conditions every selector value goes to the default label: a
  // lookup form with no pairs.
  if (n == 0) return writeLookupCaseOpCode(selectorType, conditions);

  // The measures; the forms rely on ascending conditions that do not
  // overlap and on values the selector's type holds (a selector of no
  // elementary type: values that fit their 4-byte fields), each refused
  // with its number.
  std::int64_t singles = 0, rangeValues = 0;
  const int selectorDataType = DataTypeOfILTypeCode(selectorType);
  auto fits = [&](std::int64_t v) {
    if (selectorDataType < 0) return v >= kMinCaseValue && v <= kMaxCaseValue;
    std::uint64_t bits = 0;
    int width = 0;
    return FitSlotValue(selectorDataType, SlotValue::Integer(v), bits, width) == SlotFit::kFits;
  };
  auto refuse = [&](long code, const std::string& what) {
    CString message;
    SornFormatError(code, 0, message, "s", what.c_str());
    ProcessError(true, message, code, -1, -1, -1, BlockType(), nullptr);
    return false;
  };
  for (int i = 0; i < n; ++i) {
    const EILCondition* c = conditions->GetCondition(i);
    const EILCondition* previous = i ? conditions->GetCondition(i - 1) : nullptr;
    for (const std::int64_t v : {c->low, c->high})
      if (!fits(v)) return refuse(TOLV_CONSTANT_WRONG_TYPE, std::to_string(v));
    if (c->low > c->high)
      return refuse(TOLV_IL_CASE_VALUE_TAKEN,
                    std::to_string(c->low) + ".." + std::to_string(c->high) + " is no range");
    if (previous && c->low <= previous->high)
      return refuse(TOLV_IL_CASE_VALUE_TAKEN, std::to_string(c->low) + " after " +
                                                  std::to_string(previous->low) + ".." +
                                                  std::to_string(previous->high) +
                                                  " (the conditions come in ascending order)");
    if (c->low == c->high)
      ++singles;
    else
      rangeValues += c->high - c->low + 1;
  }
  const std::int64_t covered = singles + rangeValues;
  const std::int64_t span =
      conditions->GetCondition(n - 1)->high - conditions->GetCondition(0)->low + 1;
  if (span <= 2 * covered && covered <= 4 * static_cast<std::int64_t>(n))
    return writeTableCaseOpCode(selectorType, conditions);
  if (rangeValues > 2 * singles) return writeRangeCaseOpCode(selectorType, conditions);
  return writeLookupCaseOpCode(selectorType, conditions);
}

bool EVesk_Compiler::writeTableCaseOpCode(unsigned long selectorType,
                                          EILConditionList* conditions) {
  std::uint32_t base = 0;
  const int n = conditions->GetConditionCount();
  if (!WriteCasePrefix(*this, selectorType, CaseForm::Table, base)) return reportILFailure();
  if (!writeJumpOffset(conditions->GetDefaultLabel(), base, ByteCount())) return false;
  if (!Put32(*this, static_cast<std::uint32_t>(conditions->GetCondition(0)->low)) ||
      !Put32(*this, static_cast<std::uint32_t>(conditions->GetCondition(n - 1)->high)))
    return reportILFailure();
  for (int i = 0; i < n; ++i) {
    const EILCondition* c = conditions->GetCondition(i);
    if (i > 0) {
      for (std::int64_t v = conditions->GetCondition(i - 1)->high + 1; v < c->low; ++v)
        if (!writeJumpOffset(conditions->GetDefaultLabel(), base, ByteCount())) return false;
    }
    for (std::int64_t v = c->low; v <= c->high; ++v)
      if (!writeJumpOffset(c->label, base, ByteCount())) return false;
  }
  return true;
}

bool EVesk_Compiler::writeRangeCaseOpCode(unsigned long selectorType,
                                          EILConditionList* conditions) {
  std::uint32_t base = 0;
  const int n = conditions->GetConditionCount();
  if (!WriteCasePrefix(*this, selectorType, CaseForm::Range, base)) return reportILFailure();
  if (!writeJumpOffset(conditions->GetDefaultLabel(), base, ByteCount())) return false;
  if (!Put32(*this, static_cast<std::uint32_t>(n))) return reportILFailure();
  for (int i = 0; i < n; ++i) {
    const EILCondition* c = conditions->GetCondition(i);
    if (!Put32(*this, static_cast<std::uint32_t>(c->low)) ||
        !Put32(*this, static_cast<std::uint32_t>(c->high)))
      return reportILFailure();
    if (!writeJumpOffset(c->label, base, ByteCount())) return false;
  }
  return true;
}

bool EVesk_Compiler::writeLookupCaseOpCode(unsigned long selectorType,
                                           EILConditionList* conditions) {
  std::uint32_t base = 0;
  if (!WriteCasePrefix(*this, selectorType, CaseForm::Lookup, base)) return reportILFailure();
  if (!writeJumpOffset(conditions->GetDefaultLabel(), base, ByteCount())) return false;
  const std::uint32_t countPosition = ByteCount() + 1;  // file position of the count
  if (!Put32(*this, 0)) return reportILFailure();
  std::uint32_t pairs = 0;
  for (int i = 0; i < conditions->GetConditionCount(); ++i) {
    const EILCondition* c = conditions->GetCondition(i);
    for (std::int64_t v = c->low; v <= c->high; ++v, ++pairs) {
      if (!Put32(*this, static_cast<std::uint32_t>(v))) return reportILFailure();
      if (!writeJumpOffset(c->label, base, ByteCount())) return false;
    }
  }
  DWORD end = 0;
  if (!codeWriter() || !codeWriter()->GetFilePosition(end) ||
      !codeWriter()->SetFilePosition(countPosition) ||
      !codeWriter()->WriteFourByteDwordLowByteFirst(pairs) || !codeWriter()->SetFilePosition(end))
    return reportILFailure();
  return true;
}
