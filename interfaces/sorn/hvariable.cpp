// Sorn instruction-set library (platform stand-in): variable references and
// variable entries.
#include "sorn/hvariable.h"

#include <bit>
#include <cstdio>
#include <cstring>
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

namespace {

// The letters of each named area by the number of its bit: every area is
// one bit (kAreaNames made into a table, once).
struct AreaLettersByBit {
  const char* letters[32] = {};
  constexpr AreaLettersByBit() {
    for (const auto& a : kAreaNames)
      letters[std::countr_zero(static_cast<std::uint32_t>(a.area))] = a.letters;
  }
};
constexpr bool EveryAreaOneBit() {
  for (const auto& a : kAreaNames)
    if (!std::has_single_bit(static_cast<std::uint32_t>(a.area))) return false;
  return true;
}
static_assert(EveryAreaOneBit(), "a named area is one bit");
constexpr AreaLettersByBit kAreaLettersByBit;

}  // namespace

const char* HVariableEntry::AreaLetters(MoxMemoryRangeEnum area) {
  const auto bits = static_cast<std::uint32_t>(area);
  if (bits == 0 || (bits & (bits - 1)) != 0) return nullptr;  // no name has two bits
  return kAreaLettersByBit.letters[std::countr_zero(bits)];
}

CString HVariableEntry::AddressText(MoxMemoryRangeEnum area, DWORD offset, int bit) {
  char text[kAddressTextSize];
  const std::size_t n = AddressText(text, area, offset, bit);
  return CString(text, static_cast<int>(n));
}

std::size_t HVariableEntry::AddressText(char (&text)[kAddressTextSize], MoxMemoryRangeEnum area,
                                        DWORD offset, int bit) {
  std::size_t at = 0;
  if (area == MOX_NONE) {
    text[0] = '\0';
    return 0;
  }
  const char* letters = AreaLetters(area);
  if (!letters) {
    // "%A", eight hex digits, '_', at least five digits, '.' and the bit.
    const int n = bit >= 0 ? std::snprintf(text, sizeof text, "%%A%08X_%05u.%d",
                                           static_cast<unsigned>(area),
                                           static_cast<unsigned>(offset), bit)
                           : std::snprintf(text, sizeof text, "%%A%08X_%05u",
                                           static_cast<unsigned>(area),
                                           static_cast<unsigned>(offset));
    return n > 0 ? static_cast<std::size_t>(n) : 0;
  }
  // "%" LETTERS and the offset in at least five digits ("%R00012"), put
  // together by hand: every operand of a block is named so.
  // '%', letters (at most five), ten digits, '.' and a bit of up to eleven.
  text[at++] = '%';
  for (const char* l = letters; *l && at < 8; ++l) text[at++] = *l;
  const unsigned v = static_cast<unsigned>(offset);
  if (v < 100000) {
    // Five digits, the last four two at a time.
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    const unsigned low = v % 10000;
    text[at++] = static_cast<char>('0' + v / 10000);
    std::memcpy(text + at, kPairs + 2 * (low / 100), 2);
    std::memcpy(text + at + 2, kPairs + 2 * (low % 100), 2);
    at += 4;
  } else {
    char digits[10];
    int n = 0;
    for (unsigned w = v; w != 0; w /= 10) digits[n++] = static_cast<char>('0' + w % 10);
    while (n > 0) text[at++] = digits[--n];
  }
  if (bit >= 0) at += static_cast<std::size_t>(std::snprintf(text + at, sizeof text - at, ".%d", bit));
  text[at] = '\0';
  return at;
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
