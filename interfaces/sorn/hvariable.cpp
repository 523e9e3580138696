// Sorn instruction-set library (platform stand-in): variable references and
// variable entries.
#include "sorn/hvariable.h"

#include <cstdio>
#include <string>

namespace {

struct AreaName {
  MoxMemoryRangeEnum area;
  const char* letters;
};

// ORDER AREA: the named memory areas.
constexpr AreaName kAreaNames[] = {
    {MOX_I, "I"},   {MOX_Q, "Q"},   {MOX_AI, "AI"},   {MOX_AQ, "AQ"},       {MOX_M, "M"},
    {MOX_R, "R"},   {MOX_G, "G"},   {MOX_T, "T"},     {MOX_S, "S"},         {MOX_SA, "SA"},
    {MOX_SB, "SB"}, {MOX_SC, "SC"}, {MOX_SYS, "SYS"}, {MOX_GA, "GA"},       {MOX_GB, "GB"},
    {MOX_GC, "GC"}, {MOX_GD, "GD"}, {MOX_GE, "GE"},   {MOX_FAULT, "FAULT"}, {MOX_L, "L"},
    {MOX_P, "P"},   {MOX_W, "W"},
};

// Type code of an entry from the operand's kind and size.
int TypeCodeOf(const _OperandProxy& op) {
  switch (op.kind) {
    case PROXY_OP_BOOL:
      return 1;
    case PROXY_OP_BYTE:
      return 2;
    default:
      break;
  }
  if (op.size >= 8) return 5;
  if (op.size >= 4) return 4;
  return 3;
}

}  // namespace

void SornVarIndexInit(HVARINDEX& record, int index, int indirect) {
  record = (static_cast<HVARINDEX>(index) << 8) | (indirect ? kVarIndexIndirect : 0);
}

void SornVarIndexInitForPSB(HVARINDEX& record, std::int16_t parameter, int indirect) {
  record = (static_cast<HVARINDEX>(static_cast<std::uint16_t>(parameter)) << 8) | kVarIndexPSB |
           (indirect ? kVarIndexIndirect : 0);
}

const char* HVariableEntry::AreaLetters(MoxMemoryRangeEnum area) {
  for (const auto& a : kAreaNames)
    if (a.area == area) return a.letters;
  return nullptr;
}

CString HVariableEntry::AddressText(MoxMemoryRangeEnum area, DWORD offset, int bit) {
  if (area == MOX_NONE) return CString();
  const char* letters = AreaLetters(area);
  if (!letters) {
    CString text;
    text.Format("%%A%08X_%05u", static_cast<unsigned>(area), static_cast<unsigned>(offset));
    if (bit >= 0) {
      CString b;
      b.Format(".%d", bit);
      text += b;
    }
    return text;
  }
  // "%" LETTERS and the offset in at least five digits ("%R00012"), put
  // together by hand: every operand of a block is named so.
  char digits[10];
  int n = 0;
  for (unsigned v = static_cast<unsigned>(offset); v != 0 || n < 5; v /= 10)
    digits[n++] = static_cast<char>('0' + v % 10);
  // '%', letters (at most five), ten digits, '.' and a bit of up to eleven.
  char text[40];
  std::size_t at = 0;
  text[at++] = '%';
  for (const char* l = letters; *l && at < 8; ++l) text[at++] = *l;
  while (n > 0) text[at++] = digits[--n];
  if (bit >= 0) at += static_cast<std::size_t>(std::snprintf(text + at, sizeof text - at, ".%d", bit));
  text[at] = '\0';
  return CString(text);
}

HVariableEntry::HVariableEntry(const _OperandProxy& operand, const char* fileNameNoExt)
    : m_scope(fileNameNoExt),
      m_area(operand.area),
      m_offset(static_cast<DWORD>(operand.Reference() < 0 ? 0 : operand.Reference())),
      m_bit(operand.bitIndex > 0 ? operand.bitIndex - 1 : -1),
      m_size(operand.size),
      m_kind(operand.kind),
      m_typeCode(TypeCodeOf(operand)),
      m_indirect(operand.indirect ? 1 : 0) {
  m_name = AddressText(m_area, m_offset, m_bit);
}
