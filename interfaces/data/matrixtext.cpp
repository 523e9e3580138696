// Document model "data" (platform stand-in): reader and writer of the
// readable text form of a ladder matrix (grammar in data/matrixtext.h).
#include "data/matrixtext.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "data/ladder.h"
#include "sorn/hvariable.h"
#include "sorn/hvariable_ref.h"
#include "sorn/instructionset.h"
#include "sorn/sorn_ladder.h"
#include "sorn/sorn_real.h"
#include "sorn/sorn_vesk.h"
#include "sorn/tolv_errors.h"

namespace data {
namespace {

// ORDER CODE: the one-word codes of elements without a box or control
// argument, by element type code.
struct SimpleCode {
  std::string_view code;
  int kind;
};
constexpr SimpleCode kSimpleCodes[] = {
    {"C", LADDER_CONTACT_NO},        {"CN", LADDER_CONTACT_NC},        {"CP", LADDER_CONTACT_PTRANS},
    {"CM", LADDER_CONTACT_NTRANS},   {"CF", LADDER_CONTACT_FAULT},     {"CNF", LADDER_CONTACT_NOFAULT},
    {"CH", LADDER_CONTACT_HIALARM},  {"CL", LADDER_CONTACT_LOALARM},   {"CC", LADDER_CONTACT_CONTINUE},
    {"Q", LADDER_COIL_NO},           {"QN", LADDER_COIL_NC},           {"QS", LADDER_COIL_SET},
    {"QR", LADDER_COIL_RESET},       {"QP", LADDER_COIL_PTRANS},       {"QM", LADDER_COIL_NTRANS},
    {"QC", LADDER_COIL_CONTINUE},    {"-", LADDER_WIRE_SHUNT},         {"S", LADDER_FUNCTION_SEGMENT},
    {"I", LADDER_DATA_INPUT},        {"O", LADDER_DATA_OUTPUT},        {"CALL", LADDER_CALL},
    {"JMP", LADDER_JUMP},            {"MCR", LADDER_MCR},              {"ENDMCR", LADDER_ENDMCR},
    {"LBL", LADDER_LABEL},           {"CMT", LADDER_COMMENT},          {"ERC", LADDER_EMPTY_RUNG_COMMENT},
    {"ENDFOR", LADDER_ENDFOR},       {"EXITFOR", LADDER_EXITFOR},
    {"CT", LADDER_CONTACT_IEC_TRANS}, {"CTN", LADDER_CONTACT_IEC_NTRANS},
    {"QT", LADDER_COIL_IEC_TRANS},   {"QTN", LADDER_COIL_IEC_NTRANS},
};

// A code word of at most eight characters in upper case (the C locale's),
// packed into one number for a compare a code; 0 for a longer or empty word.
constexpr std::uint64_t CodeKey(std::string_view text) {
  if (text.empty() || text.size() > 8) return 0;
  std::uint64_t key = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i] >= 'a' && text[i] <= 'z' ? static_cast<char>(text[i] - 'a' + 'A') : text[i];
    key |= std::uint64_t{static_cast<unsigned char>(c)} << (8 * i);
  }
  return key;
}

// The element type code of a one-word code by its CodeKey; 0 when it is
// none. A switch over the keys of kSimpleCodes, checked against it below.
constexpr int SimpleKindOfKey(std::uint64_t key) {
  switch (key) {
    case CodeKey("C"): return LADDER_CONTACT_NO;
    case CodeKey("CN"): return LADDER_CONTACT_NC;
    case CodeKey("CP"): return LADDER_CONTACT_PTRANS;
    case CodeKey("CM"): return LADDER_CONTACT_NTRANS;
    case CodeKey("CF"): return LADDER_CONTACT_FAULT;
    case CodeKey("CNF"): return LADDER_CONTACT_NOFAULT;
    case CodeKey("CH"): return LADDER_CONTACT_HIALARM;
    case CodeKey("CL"): return LADDER_CONTACT_LOALARM;
    case CodeKey("CC"): return LADDER_CONTACT_CONTINUE;
    case CodeKey("Q"): return LADDER_COIL_NO;
    case CodeKey("QN"): return LADDER_COIL_NC;
    case CodeKey("QS"): return LADDER_COIL_SET;
    case CodeKey("QR"): return LADDER_COIL_RESET;
    case CodeKey("QP"): return LADDER_COIL_PTRANS;
    case CodeKey("QM"): return LADDER_COIL_NTRANS;
    case CodeKey("QC"): return LADDER_COIL_CONTINUE;
    case CodeKey("-"): return LADDER_WIRE_SHUNT;
    case CodeKey("S"): return LADDER_FUNCTION_SEGMENT;
    case CodeKey("I"): return LADDER_DATA_INPUT;
    case CodeKey("O"): return LADDER_DATA_OUTPUT;
    case CodeKey("CALL"): return LADDER_CALL;
    case CodeKey("JMP"): return LADDER_JUMP;
    case CodeKey("MCR"): return LADDER_MCR;
    case CodeKey("ENDMCR"): return LADDER_ENDMCR;
    case CodeKey("LBL"): return LADDER_LABEL;
    case CodeKey("CMT"): return LADDER_COMMENT;
    case CodeKey("ERC"): return LADDER_EMPTY_RUNG_COMMENT;
    case CodeKey("ENDFOR"): return LADDER_ENDFOR;
    case CodeKey("EXITFOR"): return LADDER_EXITFOR;
    case CodeKey("CT"): return LADDER_CONTACT_IEC_TRANS;
    case CodeKey("CTN"): return LADDER_CONTACT_IEC_NTRANS;
    case CodeKey("QT"): return LADDER_COIL_IEC_TRANS;
    case CodeKey("QTN"): return LADDER_COIL_IEC_NTRANS;
    default: return 0;
  }
}
// ORDER CODE: the switch names every code of kSimpleCodes with its kind.
constexpr bool SwitchMatchesCodes() {
  for (const SimpleCode& code : kSimpleCodes)
    if (SimpleKindOfKey(CodeKey(code.code)) != code.kind) return false;
  return true;
}
static_assert(SwitchMatchesCodes() && std::size(kSimpleCodes) == 33,
              "SimpleKindOfKey names each code of kSimpleCodes");

// The same by one load and one compare: kSimpleCodes in a table of 64
// places, a key's place the top six bits of its product with kCodeHash (a
// number under which no two codes share a place).
constexpr std::uint64_t kCodeHash = 0xe33b655a3b2da29full;
constexpr std::size_t CodePlace(std::uint64_t key) { return static_cast<std::size_t>((key * kCodeHash) >> 58); }
struct CodeSlot {
  std::uint64_t key;
  int kind;
};
constexpr auto kCodeSlots = [] {
  std::array<CodeSlot, 64> slots{};
  for (const SimpleCode& code : kSimpleCodes) slots[CodePlace(CodeKey(code.code))] = {CodeKey(code.code), code.kind};
  return slots;
}();
// ORDER CODE: every code has a place of its own.
constexpr bool CodesHavePlaces() {
  for (const SimpleCode& code : kSimpleCodes)
    if (kCodeSlots[CodePlace(CodeKey(code.code))].kind != code.kind) return false;
  return true;
}
static_assert(CodesHavePlaces(), "kCodeHash gives each code of kSimpleCodes a place of its own");
// SimpleKindOfKey(key) (0 for the key 0 and any key no code has).
int KindOfKey(std::uint64_t key) {
  const CodeSlot& slot = kCodeSlots[CodePlace(key)];
  return slot.key == key ? slot.kind : 0;
}

// The most inserts a refusal's text takes.
constexpr std::size_t kMaxInserts = 3;

// Side bits of the sides group.
enum : unsigned {
  kLeftConn = ELadderElementConnectable::kLeftConnected,
  kLeftEn = ELadderElementConnectable::kLeftEnabled,
  kRightConn = ELadderElementConnectable::kRightConnected,
  kRightEn = ELadderElementConnectable::kRightEnabled,
  kTopConn = ELadderElementConnectable::kTopConnected,
  kTopEn = ELadderElementConnectable::kTopEnabled,
  kBottomConn = ELadderElementConnectable::kBottomConnected,
  kBottomEn = ELadderElementConnectable::kBottomEnabled,
};
constexpr unsigned kLR = kLeftConn | kLeftEn | kRightConn | kRightEn;
constexpr unsigned kL = kLeftConn | kLeftEn;

// Default sides of an element kind (before the column-1 rule).
constexpr unsigned DefaultSides(int kind) {
  if ((kind >= 1 && kind <= 12) || (kind >= 21 && kind <= 40)) return kLR;
  switch (kind) {
    case LADDER_WIRE_SHUNT:
    case LADDER_FUNCTION_HEAD:
    case LADDER_CALL:
      return kLR;
    case LADDER_JUMP:
    case LADDER_MCR:
    case LADDER_ENDFOR:
    case LADDER_EXITFOR:
      return kL;
    default:
      return 0;
  }
}
// The same by one load for the kinds below 256 (every kind an element has).
constexpr auto kDefaultSides = [] {
  std::array<unsigned char, 256> sides{};
  for (int kind = 0; kind < 256; ++kind)
    sides[static_cast<std::size_t>(kind)] = static_cast<unsigned char>(DefaultSides(kind));
  return sides;
}();

// In column 1 a default left side is enabled only: the rail feeds it.
unsigned DefaultSidesAt(int kind, int column) {
  unsigned s = static_cast<unsigned>(kind) < kDefaultSides.size()
                   ? kDefaultSides[static_cast<std::size_t>(kind)]
                   : DefaultSides(kind);
  if (column == 1) s &= ~kLeftConn;
  return s;
}

unsigned SidesOf(const ELadderElementConnectable& e) { return e.SideBits(); }

void ApplySides(ELadderElementConnectable& e, unsigned s) { e.SetSideBits(s); }

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The blanks that separate the cells of a row (those of the C locale:
// ' ' and '\t', '\n', '\v', '\f', '\r', 9 to 13), by byte: one load a
// character of the scans over every line.
constexpr auto kBlanks = [] {
  std::array<bool, 256> blanks{};
  blanks[' '] = true;
  for (int c = '\t'; c <= '\r'; ++c) blanks[static_cast<std::size_t>(c)] = true;
  return blanks;
}();
bool IsBlank(char c) { return kBlanks[static_cast<unsigned char>(c)]; }

std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (;;) {
    std::size_t at = s.find(sep, from);
    parts.push_back(s.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) return parts;
    from = at + 1;
  }
}

// A whole-text integer: decimal (optionally negative) or 0x hex.
bool ParseInt(const std::string& s, long long lo, long long hi, long long& out) {
  if (s.empty() || std::isspace(static_cast<unsigned char>(s[0]))) return false;
  errno = 0;
  char* end = nullptr;
  long long v = 0;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    unsigned long long u = std::strtoull(s.c_str() + 2, &end, 16);
    if (u > static_cast<unsigned long long>(INT64_MAX)) return false;
    v = static_cast<long long>(u);
    if (s[2] == '-' || s[2] == '+') return false;
  } else {
    v = std::strtoll(s.c_str(), &end, 10);
  }
  if (errno || !end || *end || v < lo || v > hi) return false;
  out = v;
  return true;
}

// Named memory areas for '%' operands (longest names first, so that "%SA1"
// is not read as "%S" "A1"), found by letters in any case.
constexpr MoxMemoryRangeEnum kAreas[] = {MOX_I,  MOX_Q,  MOX_AI, MOX_AQ, MOX_M,   MOX_R,
                                         MOX_G,  MOX_T,  MOX_S,  MOX_SA, MOX_SB,  MOX_SC,
                                         MOX_SYS, MOX_GA, MOX_GB, MOX_GC, MOX_GD, MOX_GE,
                                         MOX_FAULT, MOX_L, MOX_P, MOX_W};

// The areas of one letter, by the letter in upper case ('A' 0): most
// operands name one ("%I", "%M", "%R"), found by one load.
const std::array<MoxMemoryRangeEnum, 26>& OneLetterAreas() {
  static const auto kOneLetter = [] {
    std::array<MoxMemoryRangeEnum, 26> areas{};
    areas.fill(MOX_NONE);
    // As AreaFromLetters's keys find them: the first area of kAreas with
    // the letter.
    for (MoxMemoryRangeEnum area : kAreas) {
      const char* l = HVariableEntry::AreaLetters(area);
      if (!l || !l[0] || l[1]) continue;
      const std::uint64_t key = CodeKey(std::string_view(l, 1));
      if (key >= 'A' && key <= 'Z' && areas[key - 'A'] == MOX_NONE) areas[key - 'A'] = area;
    }
    return areas;
  }();
  return kOneLetter;
}

MoxMemoryRangeEnum AreaFromLetters(std::string_view letters) {
  // The areas' letters packed as CodeKey packs a code, taken once: one
  // compare an area (no area's letters are longer than seven).
  static const auto kKeys = [] {
    std::array<std::uint64_t, std::size(kAreas)> keys{};
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const char* l = HVariableEntry::AreaLetters(kAreas[i]);
      keys[i] = l && std::strlen(l) < 8 ? CodeKey(l) : ~std::uint64_t{0};
    }
    return keys;
  }();
  if (letters.size() == 1) {
    // By the letter in either case: 'a' - 'A' is a bit.
    const unsigned c = (static_cast<unsigned char>(letters[0]) | 0x20u) - 'a';
    return c < 26 ? OneLetterAreas()[c] : MOX_NONE;
  }
  if (letters.empty() || letters.size() >= 8) return MOX_NONE;
  const std::uint64_t key = CodeKey(letters);
  for (std::size_t i = 0; i < kKeys.size(); ++i)
    if (kKeys[i] == key) return kAreas[i];
  return MOX_NONE;
}

// An address offset of 1 to 65535: plain decimal digits read here, any
// other form (hex, a sign) as ParseInt reads it.
bool ParseAddress(std::string_view text, long long& out) {
  if (!text.empty() && text.size() <= 5 &&
      std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    long long v = 0;
    for (char c : text) v = v * 10 + (c - '0');
    if (v < 1 || v > 0xFFFF) return false;
    out = v;
    return true;
  }
  return ParseInt(std::string(text), 1, 0xFFFF, out);
}

// The AddressKey of the address offset (1 to 65535) in area.
constexpr std::uint64_t AddressKeyOf(MoxMemoryRangeEnum area, std::uint32_t offset) {
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(area)) << 32 | offset) + 1;
}

// A key of an address operand in its plain form ('%', an area's letters,
// one to five decimal digits of 1 to 65535): its area and number, so that
// the declaration found for it is looked up by number; 0 for any other.
[[gnu::always_inline]] inline std::uint64_t AddressKey(
    std::string_view s, const std::array<MoxMemoryRangeEnum, 26>& oneLetter = OneLetterAreas()) {
  const std::size_t n = s.size();
  const char* const c = s.data();
  if (n < 3 || c[0] != '%') return 0;
  const auto letter = [c](std::size_t i) {
    return ((static_cast<unsigned char>(c[i]) | 0x20u) - 'a') < 26;
  };
  if (!letter(1)) return 0;
  // Most name an area of one letter ("%I305"): its area by one load.
  std::size_t i = 2;
  MoxMemoryRangeEnum area = MOX_NONE;
  if (static_cast<unsigned>(static_cast<unsigned char>(c[2]) - '0') <= 9) {
    area = oneLetter[(static_cast<unsigned char>(c[1]) | 0x20u) - 'a'];
  } else {
    while (i < n && letter(i)) ++i;
    area = AreaFromLetters(s.substr(1, i - 1));
  }
  const std::size_t digits = n - i;
  if (digits == 0 || digits > 5) return 0;
  std::uint32_t offset = 0;
  for (std::size_t k = i; k < n; ++k) {
    const unsigned d = static_cast<unsigned char>(c[k]) - static_cast<unsigned>('0');
    if (d > 9) return 0;
    offset = offset * 10 + d;
  }
  if (offset < 1 || offset > 0xFFFF || area == MOX_NONE) return 0;
  return AddressKeyOf(area, offset);
}

// The area and the number of an AddressKey.
MoxMemoryRangeEnum AddressArea(std::uint64_t key) {
  return static_cast<MoxMemoryRangeEnum>(static_cast<std::uint32_t>((key - 1) >> 32));
}
DWORD AddressOffset(std::uint64_t key) { return static_cast<DWORD>((key - 1) & 0xFFFF); }

bool IsNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
// A symbolic variable's name, or an element of a symbolic array as the
// host names it: one subscript of digits ("Lamps[0]").
bool IsSymbolicName(const std::string& s) {
  std::size_t end = s.size();
  if (end > 3 && s.back() == ']') {
    const std::size_t open = s.rfind('[');
    if (open == std::string::npos || open + 2 > end - 1 ||
        !std::all_of(s.begin() + static_cast<long>(open) + 1, s.end() - 1,
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }))
      return false;
    end = open;
  }
  return end > 0 && IsNameStart(s[0]) &&
         std::all_of(s.begin(), s.begin() + static_cast<long>(end), [](char c) { return IsNameChar(c); });
}

// The declarations of address operands by their AddressKey (never 0): for
// each area named, its numbers (1 to 65535) in groups of kGroup, a group
// made (cleared) when a number in it is first filed. A text names a few
// thousand numbers of a few areas, mostly low ones: the table stays some
// tens of kilobytes, and a lookup is two loads.
class AddressTable {
 public:
  // The declaration index filed for key; -1 none.
  int Find(std::uint64_t key) const {
    const Groups* groups = areas_[AreaSlot(key)].get();
    if (!groups) return -1;
    const int* group = (*groups)[Number(key) / kGroup].get();
    return group ? group[Number(key) % kGroup] - 1 : -1;
  }
  void Insert(std::uint64_t key, int value) {
    auto& groups = areas_[AreaSlot(key)];
    if (!groups) groups = std::make_unique<Groups>();
    auto& group = (*groups)[Number(key) / kGroup];
    if (!group) group = std::make_unique<int[]>(kGroup);
    group[Number(key) % kGroup] = value + 1;
  }

 private:
  // An area is one bit (MoxMemoryRangeEnum); its numbers are 1 to 65535.
  static constexpr std::size_t kNumbers = 0x10000;
  static constexpr std::size_t kGroup = 256;
  using Groups = std::array<std::unique_ptr<int[]>, kNumbers / kGroup>;
  static std::size_t AreaSlot(std::uint64_t key) {
    return static_cast<std::size_t>(std::countr_zero(static_cast<std::uint32_t>((key - 1) >> 32)));
  }
  static std::size_t Number(std::uint64_t key) { return static_cast<std::size_t>((key - 1) & 0xFFFF); }
  std::array<std::unique_ptr<Groups>, 32> areas_;
};

// The bytes of a text by what they are to a row: a character of a word
// (the separators of a cell's parts ':' and '/' apart), a blank between
// words, or the end of a line ('\n', itself a blank of the C locale: the
// other blanks are ' ' and '\t', '\v', '\f', '\r').
enum ByteClass : unsigned char {
  kWordByte = 0, kBlankByte = 1, kLineEnd = 2, kColonByte = 4, kSlashByte = 8,
};
constexpr auto kByteClasses = [] {
  std::array<unsigned char, 256> classes{};
  for (int c = 0; c < 256; ++c)
    classes[static_cast<std::size_t>(c)] = kBlanks[static_cast<std::size_t>(c)] ? kBlankByte : kWordByte;
  classes['\n'] = kLineEnd;
  classes[':'] = kColonByte;
  classes['/'] = kSlashByte;
  return classes;
}();
unsigned ClassOf(char c) { return kByteClasses[static_cast<unsigned char>(c)]; }
// A byte of a word: neither a blank nor the end of a line.
bool InWord(char c) { return (ClassOf(c) & (kBlankByte | kLineEnd)) == 0; }

// The words of a text's lines, one after another: a line ends at '\n' (a
// '\r' before it is a blank like any other), the last one at the text's
// end; a text that ends in '\n' has no empty line after it.
class Words {
 public:
  explicit Words(std::string_view text) : at_(text.data()), end_(text.data() + text.size()) {}
  // Starts the next line: false after the last one.
  bool NextLine() {
    if (at_ >= end_) return false;
    ++line_;
    return true;
  }
  // The next word of the line in word; false at the line's end (which is
  // then passed).
  bool Next(std::string_view& word) {
    const char* p = at_;
    while (p < end_ && ClassOf(*p) == kBlankByte) ++p;
    if (p == end_ || *p == '\n') {
      at_ = p + (p < end_ ? 1 : 0);
      return false;
    }
    const char* start = p;
    while (p < end_ && InWord(*p)) ++p;
    at_ = p;
    word = std::string_view(start, static_cast<std::size_t>(p - start));
    return true;
  }
  // Passes the rest of the line, words and all.
  void SkipLine() {
    const void* nl = std::memchr(at_, '\n', static_cast<std::size_t>(end_ - at_));
    at_ = nl ? static_cast<const char*>(nl) + 1 : end_;
  }
  int Line() const { return line_; }

 private:
  const char* at_;
  const char* end_;
  int line_ = 0;
};

// The count of set bits of a byte.
constexpr auto kBitsOfByte = [] {
  std::array<unsigned char, 256> bits{};
  for (unsigned b = 0; b < 256; ++b) bits[b] = static_cast<unsigned char>(std::popcount(b));
  return bits;
}();

// The number of words in [from, to), a part of a line (no '\n'), the bytes
// up to end readable: sixteen bytes at a time where the text has them (the
// first pass's way where Reader::Shapes is not built).
[[maybe_unused]] std::size_t CountWords(const char* from, const char* to, const char* end) {
  std::size_t count = 0;
  unsigned blankBefore = 1;  // the byte before from counts as a blank
#ifdef __SSE2__
  // The blanks of sixteen bytes as bits: ' ', and '\t' to '\r' (9 to 13).
  const auto blanks = [](const char* at) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i space = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(' '));
    const __m128i fromTab = _mm_sub_epi8(bytes, _mm_set1_epi8('\t'));
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(fromTab, _mm_set1_epi8(4)), fromTab);
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(space, control)));
  };
  while (end - from >= 16) {
    const unsigned blank = blanks(from);
    // A word starts at a byte that is no blank after one that is.
    unsigned starts = ~blank & ((blank << 1) | blankBefore) & 0xFFFFu;
    if (to - from < 16) starts &= (1u << (to - from)) - 1;  // the line's bytes only
    count += kBitsOfByte[starts & 0xFF] + kBitsOfByte[starts >> 8];
    if (to - from <= 16) return count;
    blankBefore = (blank >> 15) & 1u;
    from += 16;
  }
#else
  (void)end;
#endif
  for (; from < to; ++from) {
    const unsigned blank = IsBlank(*from) ? 1u : 0u;
    count += ~blank & blankBefore & 1u;
    blankBefore = blank;
  }
  return count;
}

// Up to this many arguments of a cell are kept as read; a cell of a code
// without a box takes two at most, so more only need counting.
constexpr std::size_t kCellArgs = 3;

// A cell's word taken apart: its code, the arguments after each ':' up to
// the first '/' (the first kCellArgs of them as read, and how many), and
// the sides after that '/' (a constant may hold '/' nowhere, an operand
// neither).
struct CellWord {
  std::size_t length;     // of the whole word
  std::string_view code;
  std::uint64_t key;      // CodeKey(code)
  std::string_view argsText;  // from the first ':' on, the sides apart
  // Set as read (the first count of them): not cleared before.
  const char* at[kCellArgs];
  std::size_t argLength[kCellArgs];
  std::size_t count;
  bool haveSides;
  std::string_view sidesText;
  std::string_view operator[](std::size_t i) const { return std::string_view(at[i], argLength[i]); }
  std::size_t size() const { return count; }
  bool empty() const { return count == 0; }
};

// The word at p (a cell's) taken apart byte by byte: the end of the word.
const char* SplitCell(const char* p, const char* end, CellWord& w) {
  const char* const begin = p;
  const char* q = p;
  while (q < end && ClassOf(*q) == kWordByte) ++q;
  w.code = std::string_view(begin, static_cast<std::size_t>(q - begin));
  w.key = CodeKey(w.code);
  const char* const argsBegin = q;  // the first ':' (or the end of the arguments)
  w.count = 0;
  while (q < end && *q == ':') {
    const char* const arg = ++q;
    while (q < end && ClassOf(*q) == kWordByte) ++q;
    if (w.count < kCellArgs) {
      w.at[w.count] = arg;
      w.argLength[w.count] = static_cast<std::size_t>(q - arg);
    }
    ++w.count;
  }
  w.argsText = std::string_view(argsBegin, static_cast<std::size_t>(q - argsBegin));
  // What is left of the word (after '/', or nothing) is the sides.
  w.haveSides = q < end && *q == '/';
  const char* const sidesBegin = w.haveSides ? q + 1 : q;
  if (w.haveSides)
    for (q = sidesBegin; q < end && InWord(*q);) ++q;
  w.sidesText = std::string_view(sidesBegin, static_cast<std::size_t>(q - sidesBegin));
  w.length = static_cast<std::size_t>(q - begin);
  return q;
}

#if defined(__SSE2__) && defined(__x86_64__)
// The bytes equal to c of sixteen, as bits.
unsigned BitsOf(__m128i bytes, char c) {
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(c))));
}
// The blanks of sixteen bytes as bits: ' ', and '\t' to '\r' (9 to 13,
// '\n' among them).
unsigned BlankBits(__m128i bytes) {
  const __m128i space = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(' '));
  const __m128i fromTab = _mm_sub_epi8(bytes, _mm_set1_epi8('\t'));
  const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(fromTab, _mm_set1_epi8(4)), fromTab);
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(space, control)));
}
// The first eight of sixteen bytes packed as CodeKey packs a code (letters
// a to z in upper case), those from length on 0; length from 1 to 8.
std::uint64_t KeyOfBytes(__m128i bytes, unsigned length) {
  const __m128i lower = _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8('a' - 1)),
                                      _mm_cmplt_epi8(bytes, _mm_set1_epi8('z' + 1)));
  const __m128i upper = _mm_sub_epi8(bytes, _mm_and_si128(lower, _mm_set1_epi8(0x20)));
  return static_cast<std::uint64_t>(_mm_cvtsi128_si64(upper)) & (~std::uint64_t{0} >> (64 - 8 * length));
}
#define PLC_QUICK_CELLS 1
#endif

// What a cell of an element kind (below 256) may be read as at once
// (Reader::QuickCell): kQuickCell a code alone or with sides, and
// kQuickOperand also with one plain address as its operand. The IEC
// transitions (two arguments) and the controls' arguments take Cell's way.
enum : unsigned char { kQuickCell = 1, kQuickOperand = 2 };
constexpr auto kQuickKinds = [] {
  std::array<unsigned char, 256> quick{};
  for (const SimpleCode& code : kSimpleCodes) {
    const int kind = code.kind;
    const bool transition = kind == LADDER_CONTACT_IEC_TRANS || kind == LADDER_CONTACT_IEC_NTRANS ||
                            kind == LADDER_COIL_IEC_TRANS || kind == LADDER_COIL_IEC_NTRANS;
    const bool declared = (kind >= 1 && kind <= 40) || kind == LADDER_DATA_INPUT ||
                          kind == LADDER_DATA_OUTPUT;
    if (!transition)
      quick[static_cast<std::size_t>(kind)] =
          static_cast<unsigned char>(kQuickCell | (declared ? kQuickOperand : 0));
  }
  return quick;
}();

class Reader {
 public:
  Reader(GMatrix& matrix, const MatrixTextContext& context)
      : matrix_(matrix), ctx_(context), scope_(context.scope ? context.scope : "") {}

  bool Read(std::string_view text) {
    if (text.size() > kMaxMatrixTextBytes)
      return Fail(TOLV_MATRIX_TEXT_TOO_LARGE, std::to_string(kMaxMatrixTextBytes));
    if (std::memchr(text.data(), '\0', text.size())) return Fail(TOLV_MATRIX_TEXT_ZERO_BYTE);
    // The addresses this read declares are asked for once each, among the
    // declarations made before it (EVarDecDoc::FindOrAppendVariable).
    if (ctx_.vars) ctx_.vars->FileAdded();
    // Two passes over the lines: the first checks the rows' shape (their
    // marks, their words' count and length) and sizes the matrix, words
    // counted only; the second reads the cells of each row in place.
    // Nothing of the text is copied or kept between them: the memory a
    // read touches is the matrix's own.
    int rows = 0, cols = 0;
    const char* const end = text.data() + text.size();
#ifdef PLC_QUICK_CELLS
    if (!Shapes(text.data(), end, rows, cols)) return false;
#else
    for (const char* p = text.data(); p < end;) {
      ++line_;
      const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
      const char* const lineEnd = nl ? static_cast<const char*>(nl) : end;
      const char* mark = p;
      while (mark < lineEnd && IsBlank(*mark)) ++mark;
      if (mark < lineEnd && (*mark == '*' || *mark == '|') &&
          lineEnd - p <= static_cast<std::ptrdiff_t>(kMaxMatrixTextCellChars)) {
        // A row no word of which can be too long: its words counted.
        const std::size_t count = CountWords(mark, lineEnd, end);
        // "*C:%I1" is "*" followed by a cell.
        const bool glued = mark + 1 < lineEnd && !IsBlank(mark[1]);
        if (!Row(glued ? count : count - 1, rows, cols)) return false;
      } else if (mark < lineEnd && !Shape(std::string_view(p, static_cast<std::size_t>(lineEnd - p)), rows, cols)) {
        return false;
      }
      p = nl ? lineEnd + 1 : end;
    }
#endif
    if (!matrix_.SetSize(0, 0, matrix_.GetCellSize()) ||
        !matrix_.SetSize(rows, cols, matrix_.GetCellSize()))
      return Fail(TOLV_MATRIX_SIZE);
    // The lines again, each as checked above: the cells of a row are read
    // where they stand, each word once.
    const char* p = text.data();
    for (int r = 0, number = 1; p < end; ++number) {
      line_ = number;
      column_ = 0;
      while (p < end && ClassOf(*p) == kBlankByte) ++p;
      if (p == end) break;
      if (*p == '\n') {
        ++p;
        continue;
      }
      if (*p == '#' || (end - p >= 4 && std::memcmp(p, "cols", 4) == 0 && (end - p == 4 || !InWord(p[4])))) {
        const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
        p = nl ? static_cast<const char*>(nl) + 1 : end;
        continue;
      }
      matrix_.SetRungStart(r, *p == '*');
      // "*C:%I1": the mark's word goes on with the first cell.
      ++p;
      for (;;) {
        if (p < end && InWord(*p)) {
          ++column_;
#ifdef PLC_QUICK_CELLS
          // The common cells of the row from here at once; then the next
          // cell if it is none of them.
          const QuickRun run = QuickCells(p, end, r);
          if (run == QuickRun::kRefused) return false;
          if (run == QuickRun::kOther)
#endif
          if (!Cell(p, end, r, column_)) {
            return false;
          }
        }
        while (p < end && ClassOf(*p) == kBlankByte) ++p;
        if (p == end) break;
        if (*p == '\n') {
          ++p;
          break;
        }
      }
      ++r;
    }
    return true;
  }

  // The shape of a line word by word, as the first pass takes it (rows and
  // cols so far updated): false when it is refused (refusal_ then says
  // why, line_ left to the caller).
  bool Shape(std::string_view line, int& rows, int& cols) {
    Words words(line);
    words.NextLine();
    std::string_view first, word;
    if (!words.Next(first) || first[0] == '#') return true;
    // A word longer than a cell may be is refused before what the line is.
    if (first.size() > kMaxMatrixTextCellChars) return CellTooLong();
    std::size_t count = 1;
    std::string_view second;
    for (; words.Next(word); ++count) {
      if (word.size() > kMaxMatrixTextCellChars) return CellTooLong();
      if (count == 1) second = word;
    }
    if (first == "cols") {
      long long n = 0;
      if (rows > 0) return Fail(TOLV_MATRIX_COLS_AFTER_ROW);
      if (count != 2 || !ParseInt(std::string(second), 1, kMaxMatrixTextCols, n))
        return Fail(TOLV_MATRIX_COLS_NUMBER, std::to_string(kMaxMatrixTextCols));
      cols = static_cast<int>(n);
      return true;
    }
    if (first[0] != '*' && first[0] != '|') return Fail(TOLV_MATRIX_ROW_MARK);
    // "*C:%I1" is "*" followed by a cell.
    return Row(first.size() > 1 ? count : count - 1, rows, cols);
  }

#ifdef PLC_QUICK_CELLS
  // The first pass over the text [begin, end) (rows and cols so far
  // updated), sixty-four bytes at a time: their line ends and the first
  // bytes of their words as bits, so that each line's first word and count
  // of words are known at its end without a look at its bytes.
  bool Shapes(const char* const begin, const char* const end, int& rows, int& cols) {
    const char* line = begin;       // the first byte of the line being read
    const char* mark = nullptr;     // its first word's, null while it has none
    std::size_t words = 0;          // its words so far
    std::uint64_t blankBefore = 1;  // the byte before a block is a blank
    for (const char* block = begin; block < end; block += 64) {
      const char* bytes = block;
      char tail[64];
      if (end - block < 64) {
        // The last bytes, blanks after them: no word starts there.
        std::memset(tail, ' ', sizeof tail);
        std::memcpy(tail, block, static_cast<std::size_t>(end - block));
        bytes = tail;
      }
      std::uint64_t blank = 0, lineEnds = 0;
      for (int i = 0; i < 4; ++i) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * i));
        blank |= std::uint64_t{BlankBits(v)} << (16 * i);  // '\n' among the blanks
        lineEnds |= std::uint64_t{BitsOf(v, '\n')} << (16 * i);
      }
      // A word starts at a byte that is no blank after one that is.
      std::uint64_t starts = ~blank & ((blank << 1) | blankBefore);
      blankBefore = blank >> 63;
      for (; lineEnds; lineEnds &= lineEnds - 1) {
        const int at = std::countr_zero(lineEnds);
        const std::uint64_t below = (std::uint64_t{1} << at) - 1;
        if (const std::uint64_t lineStarts = starts & below) {
          if (!mark) mark = block + std::countr_zero(lineStarts);
          words += CountBits(lineStarts);
        }
        if (!LineShape(line, block + at, mark, words, rows, cols)) return false;
        line = block + at + 1;
        mark = nullptr;
        words = 0;
        starts &= ~below;
      }
      if (starts) {
        if (!mark) mark = block + std::countr_zero(starts);
        words += CountBits(starts);
      }
    }
    return line >= end || LineShape(line, end, mark, words, rows, cols);
  }
  // The set bits of a few words' starts, one step a bit.
  static std::size_t CountBits(std::uint64_t bits) {
    std::size_t count = 0;
    for (; bits; bits &= bits - 1) ++count;
    return count;
  }
  // The next line [p, lineEnd) as the first pass takes it, its first word
  // at mark (null: the line is blank) and words words long.
  bool LineShape(const char* p, const char* lineEnd, const char* mark, std::size_t words, int& rows,
                 int& cols) {
    ++line_;
    if (!mark) return true;
    if ((*mark == '*' || *mark == '|') &&
        lineEnd - p <= static_cast<std::ptrdiff_t>(kMaxMatrixTextCellChars)) {
      // A row no word of which can be too long. "*C:%I1" is "*" followed
      // by a cell.
      const bool glued = mark + 1 < lineEnd && !IsBlank(mark[1]);
      return Row(glued ? words : words - 1, rows, cols);
    }
    return Shape(std::string_view(p, static_cast<std::size_t>(lineEnd - p)), rows, cols);
  }
#endif

  // One more row of cells cells (rows and cols so far updated); false when
  // it is refused.
  bool Row(std::size_t cells, int& rows, int& cols) {
    if (rows >= kMaxMatrixTextRows)
      return Fail(TOLV_MATRIX_TOO_MANY_ROWS, std::to_string(kMaxMatrixTextRows));
    if (static_cast<int>(cells) + 1 > kMaxMatrixTextCols)
      return Fail(TOLV_MATRIX_TOO_MANY_CELLS, std::to_string(kMaxMatrixTextCols - 1));
    cols = std::max(cols, static_cast<int>(cells) + 1);
    ++rows;
    return true;
  }

  // The refusal: its number and inserts, the line (0: the whole text) and
  // the cell (0: the whole line) being read.
  struct Refusal {
    unsigned number = 0;
    std::vector<std::string> inserts;
    int line = 0, cell = 0;
  };
  Refusal& Refused() { return refusal_; }

 private:
  // The first refusal of the text, numbered: its text is the shared
  // message table's for the number, with the inserts filled in
  // (MatrixTextError).
  template <typename... Inserts>
  [[gnu::noinline, gnu::cold]] bool Fail(unsigned number, const Inserts&... inserts) {
    static_assert(sizeof...(Inserts) <= kMaxInserts, "MatrixTextError fills in three inserts");
    if (refusal_.number != 0) return false;
    refusal_ = {number, {std::string(inserts)...}, line_, column_};
    return false;
  }
  // A bit that is no number 0 to 31: a number above 31 names no bit of
  // any operand (13040, as the IL's reader says); anything else is no bit.
  bool BadBit(std::string_view bit, std::string_view text) {
    const bool digits = !bit.empty() && std::all_of(bit.begin(), bit.end(), [](char c) {
      return std::isdigit(static_cast<unsigned char>(c)) != 0;
    });
    return digits ? Fail(TOLV_INVALID_REFERENCE, std::string(text))
                  : Fail(TOLV_MATRIX_BIT_MODIFIER, std::string(text));
  }
  bool CellTooLong() {
    return Fail(TOLV_MATRIX_CELL_TOO_LONG, std::to_string(kMaxMatrixTextCellChars));
  }

#ifdef PLC_QUICK_CELLS
  // The cell whose word begins at p (column of row) read from the sixteen
  // bytes there when it is one of the common ones: an empty cell, a code
  // without a box alone or with one plain address its kind takes, with
  // sides or without, read as Cell reads it. Where the reading goes on
  // when it was read (past the word and the blanks after it those bytes
  // show, '\n' apart), p when it is refused, null when it is none of them
  // (nothing done).
  // Where QuickCells stopped.
  enum class QuickRun { kLineEnd, kOther, kRefused };
  // The cells of row from the word at p on (column_ its column) as
  // QuickCell reads them, one after another: at the end of the line (p at
  // its '\n' or the text's end), at a cell QuickCell does not read (p at
  // its word, column_ its column), or refused.
  [[gnu::noinline]] QuickRun QuickCells(const char*& at, const char* end, int row) {
    const char* p = at;
    for (;;) {
      const char* const next = QuickCell(p, end, row, column_);
      if (next == nullptr || next == p) {
        at = p;
        return next ? QuickRun::kRefused : QuickRun::kOther;
      }
      p = next;
      while (p < end && ClassOf(*p) == kBlankByte) ++p;
      if (p == end || *p == '\n') {
        at = p;
        return QuickRun::kLineEnd;
      }
      ++column_;
    }
  }

  [[gnu::always_inline]] const char* QuickCell(const char* p, const char* end, int row, int column) {
    if (end - p < 16) return nullptr;
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const unsigned blank = BlankBits(bytes);
    if (blank == 0) return nullptr;  // a word of sixteen bytes or more
    const unsigned length = static_cast<unsigned>(std::countr_zero(blank));
    const unsigned inWord = (1u << length) - 1;
    const unsigned stop = (~blank | BitsOf(bytes, '\n')) & ~inWord & 0xFFFFu;
    const char* const next = stop ? p + std::countr_zero(stop) : p + 16;
    if (length == 1 && *p == '.') return next;  // an empty cell
    // The code ends at the first ':' or '/', the arguments at the first '/'.
    const unsigned slashes = BitsOf(bytes, '/') & inWord;
    const unsigned sidesAt = slashes ? static_cast<unsigned>(std::countr_zero(slashes)) : length;
    const unsigned colons = BitsOf(bytes, ':') & ((1u << sidesAt) - 1);
    const unsigned codeLength = colons ? static_cast<unsigned>(std::countr_zero(colons)) : sidesAt;
    if (codeLength - 1 >= 8) return nullptr;
    const int kind = KindOfKey(KeyOfBytes(bytes, codeLength));
    const unsigned quick = kQuickKinds[static_cast<std::size_t>(kind)];  // 0 for kind 0
    if (!(quick & kQuickCell)) return nullptr;
    std::uint64_t address = 0;
    if (colons) {
      if (!(quick & kQuickOperand) || (colons & (colons - 1)) || !ctx_.vars) return nullptr;
      address = AddressKey(std::string_view(p + codeLength + 1, sidesAt - codeLength - 1), oneLetter_);
      if (!address) return nullptr;
    }
    // The element goes into its cell at once: the matrix owns it from
    // then on (a refusal empties the matrix).
    ELadderElement* element = nullptr;
    if (kind == LADDER_FUNCTION_SEGMENT) {
      std::unique_ptr<ELadderElement> segment;
      if (!Segment(row, column, segment)) return p;
      element = segment.release();
      matrix_.PlaceInEmpty(row, column, element);
    } else {
      element = MakeInPlace(kind);
      matrix_.PlaceInEmpty(row, column, element);
      if (address)
        static_cast<ELadderElementDeclared*>(element)
            ->SetDeclIndex(static_cast<HVARINDEX>(Addressed(address)) << 8);
    }
    // Make and Segment make an element of kind.
    unsigned sides = DefaultSidesAt(kind, column);
    bool railFlag = false;
    if (slashes &&
        !ParseSides(std::string_view(p + sidesAt + 1, length - sidesAt - 1), sides, railFlag))
      return p;
    ApplySides(*static_cast<ELadderElementConnectable*>(element), sides);
    if (railFlag) element->SetFlags(element->GetFlags() | kLadderFlagRailFed);
    return next;
  }
#endif

  // The cell whose word begins at p (column of row): read, and p left
  // after its word.
  bool Cell(const char*& p, const char* end, int row, int column) {
    const char* const begin = p;
    CellWord w;
    p = SplitCell(p, end, w);
    if (w.length == 1 && *begin == '.') return true;  // an empty cell
    std::unique_ptr<ELadderElement> element;
    static constexpr std::uint64_t kBoxKeys[] = {CodeKey("B"), CodeKey("BD"), CodeKey("BP")};
    const std::uint64_t key = w.key;
    if (key == kBoxKeys[0] || key == kBoxKeys[1] || key == kBoxKeys[2]) {
      // The arguments again, every one of them: ":A:B" after the code.
      boxArgs_.clear();
      const std::string_view argsText = w.argsText;
      for (std::size_t at = 1; at <= argsText.size();) {
        std::size_t next = argsText.find(':', at);
        if (next == std::string_view::npos) next = argsText.size();
        boxArgs_.push_back(argsText.substr(at, next - at));
        at = next + 1;
      }
      if (!Box(key == kBoxKeys[0] ? 'B' : key == kBoxKeys[1] ? 'D' : 'P', boxArgs_, element))
        return false;
    } else {
      const int kind = SimpleKindOfKey(key);
      if (!kind) return Fail(TOLV_MATRIX_UNKNOWN_CODE, w.code);
      if (!Simple(kind, w, row, column, element)) return false;
    }
    // Every element class derives from ELadderElementConnectable
    // (data/ladder.h): the sides are the element's own.
    auto* conn = static_cast<ELadderElementConnectable*>(element.get());
    unsigned sides = DefaultSidesAt(element->GetKind(), column);
    bool railFlag = false;
    if (w.haveSides && !ParseSides(w.sidesText, sides, railFlag)) return false;
    ApplySides(*conn, sides);
    if (railFlag) element->SetFlags(element->GetFlags() | kLadderFlagRailFed);
    // The cell is empty: the matrix was made for this text.
    matrix_.PlaceInEmpty(row, column, element.release());
    return true;
  }

  bool ParseSides(std::string_view text, unsigned& sides, bool& railFlag) {
    sides = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      char c = text[i];
      unsigned conn = 0, en = 0;
      // The C locale's case: letters a to z.
      const bool lower = c >= 'a' && c <= 'z';
      switch (lower ? c - 'a' + 'A' : c) {
        case 'L': conn = kLeftConn; en = kLeftEn; break;
        case 'R': conn = kRightConn; en = kRightEn; break;
        case 'T': conn = kTopConn; en = kTopEn; break;
        case 'B': conn = kBottomConn; en = kBottomEn; break;
        case '+':
          if (railFlag) return Fail(TOLV_MATRIX_PLUS_TWICE);
          railFlag = true;
          continue;
        default:
          return Fail(TOLV_MATRIX_UNKNOWN_SIDE, std::string(1, c));
      }
      if (sides & (conn | en)) return Fail(TOLV_MATRIX_SIDE_TWICE, std::string(1, c));
      if (lower) {
        sides |= en;
      } else if (i + 1 < text.size() && text[i + 1] == '-') {
        sides |= conn;
        ++i;
      } else {
        sides |= conn | en;
      }
    }
    return true;
  }

  // The element of a kind without a box (null for any other), made in its
  // slot in place: the caller owns it. Made where QuickCell reads a cell;
  // Make for the other ways.
  [[gnu::always_inline]] static ELadderElement* MakeInPlace(int kind) {
    switch (kind) {
      case LADDER_CONTACT_NO: return new ELadderContactNO;
      case LADDER_CONTACT_NC: return new ELadderContactNC;
      case LADDER_CONTACT_PTRANS: return new ELadderContactPtrans;
      case LADDER_CONTACT_NTRANS: return new ELadderContactNtrans;
      case LADDER_CONTACT_FAULT: return new ELadderContactFault;
      case LADDER_CONTACT_NOFAULT: return new ELadderContactNoFault;
      case LADDER_CONTACT_HIALARM: return new ELadderContactHiAlarm;
      case LADDER_CONTACT_LOALARM: return new ELadderContactLoAlarm;
      case LADDER_CONTACT_CONTINUE: return new ELadderContactContinue;
      case LADDER_COIL_NO: return new ELadderCoilNO;
      case LADDER_COIL_NC: return new ELadderCoilNC;
      case LADDER_COIL_SET: return new ELadderCoilSet;
      case LADDER_COIL_RESET: return new ELadderCoilReset;
      case LADDER_COIL_PTRANS: return new ELadderCoilPtrans;
      case LADDER_COIL_NTRANS: return new ELadderCoilNtrans;
      case LADDER_COIL_CONTINUE: return new ELadderCoilContinue;
      case LADDER_CONTACT_IEC_TRANS: return new ELadderContactIECTrans;
      case LADDER_CONTACT_IEC_NTRANS: return new ELadderContactIECNtrans;
      case LADDER_COIL_IEC_TRANS: return new ELadderCoilIECTrans;
      case LADDER_COIL_IEC_NTRANS: return new ELadderCoilIECNtrans;
      case LADDER_WIRE_SHUNT: return new ELadderShunt;
      case LADDER_DATA_INPUT: return new ELadderDataInput;
      case LADDER_DATA_OUTPUT: return new ELadderDataOutput;
      case LADDER_CALL: return new ELadderCall;
      case LADDER_JUMP: return new ELadderJump;
      case LADDER_MCR: return new ELadderMCR;
      case LADDER_ENDMCR: return new ELadderENDMCR;
      case LADDER_LABEL: return new ELadderLabel;
      case LADDER_COMMENT: return new ELadderComment;
      case LADDER_EMPTY_RUNG_COMMENT: return new ELadderEmptyRungComment;
      case LADDER_ENDFOR: return new ELadderENDFOR;
      case LADDER_EXITFOR: return new ELadderEXITFOR;
      default: return nullptr;
    }
  }
  [[gnu::noinline]] static ELadderElement* Make(int kind) { return MakeInPlace(kind); }

  bool Simple(int kind, const CellWord& args, int row, int column,
              std::unique_ptr<ELadderElement>& element) {
    if (kind == LADDER_FUNCTION_SEGMENT) {
      if (!args.empty()) return Fail(TOLV_MATRIX_SEGMENT_ARGUMENT);
      return Segment(row, column, element);
    }
    element.reset(Make(kind));
    // What Make made, by its kind: contacts, coils and data cells name a
    // variable; calls, jumps, MCRs, labels, comments and loop ends are
    // controls; the wire is neither.
    const bool declared = (kind >= 1 && kind <= 40) || kind == LADDER_DATA_INPUT ||
                          kind == LADDER_DATA_OUTPUT;
    const bool control = kind >= LADDER_CALL && kind <= LADDER_EXITFOR;
    const bool takesText = control && kind != LADDER_EMPTY_RUNG_COMMENT && kind != LADDER_ENDFOR &&
                           kind != LADDER_EXITFOR;
    const bool transition = kind == LADDER_CONTACT_IEC_TRANS || kind == LADDER_CONTACT_IEC_NTRANS ||
                            kind == LADDER_COIL_IEC_TRANS || kind == LADDER_COIL_IEC_NTRANS;
    if (transition) {
      // operand ':' the transition's GUID
      if (args.size() != 2) return Fail(TOLV_MATRIX_TRANSITION_ARGUMENTS);
      GUID id{};
      if (!GuidFromString(std::string(args[1]).c_str(), id)) return Fail(TOLV_MATRIX_BAD_GUID, args[1]);
      static_cast<ELadderElementDeclared*>(element.get())->SetTransition(id);
    } else if (args.size() > 1 || (args.size() == 1 && !declared && !takesText)) {
      return Fail(TOLV_MATRIX_TOO_MANY_ARGUMENTS);
    }
    if (args.empty()) return true;
    const std::string_view arg = args[0];
    if (auto* data = kind == LADDER_DATA_INPUT || kind == LADDER_DATA_OUTPUT
                         ? static_cast<ELadderData*>(element.get())
                         : nullptr;
        data && !arg.empty() && (arg[0] == '#' || PlainReal(arg))) {
      ELadderConstant constant;
      if (!Constant(std::string(arg), constant)) return false;
      data->SetConstant(&constant, false);
      return true;
    }
    if (declared) {
      HVARINDEX index = kVarIndexNone;
      HVariableModifier modifier;
      // A plain address (most operands) at once, any other by Operand.
      if (const std::uint64_t key = ctx_.vars ? AddressKey(arg, oneLetter_) : 0)
        index = static_cast<HVARINDEX>(Addressed(key)) << 8;
      else if (!Operand(arg, index, modifier))
        return false;
      auto* d = static_cast<ELadderElementDeclared*>(element.get());
      d->SetDeclIndex(index);
      d->SetModifier(modifier);
      d->SetExEntry(chain_);
      chain_ = nullptr;
      return true;
    }
    auto* ctl = static_cast<ELadderElementControl*>(element.get());
    if (kind == LADDER_COMMENT) {
      long long n = 0;
      if (!ParseInt(std::string(arg), 0, 0x7FFFFFFF, n)) return Fail(TOLV_MATRIX_COMMENT_NUMBER);
      static_cast<ELadderComment*>(ctl)->SetIndex(static_cast<int>(n));
      return true;
    }
    if (arg.empty()) return Fail(TOLV_MATRIX_EMPTY_NAME);
    ctl->SetText(arg);  // the text holds no zero byte
    return true;
  }

  bool Segment(int row, int column, std::unique_ptr<ELadderElement>& element) {
    for (int r = row - 1; r >= 0; --r) {
      ELadderElement* above = matrix_.GetAt(r, column);
      if (auto* head = DYNAMIC_DOWNCAST(ELadderFunctionHead, above)) {
        if (DYNAMIC_DOWNCAST(ELadderParamFunctionHead, head))
          element = std::make_unique<ELadderParamFunctionSegment>(head, row - r);
        else
          element = std::make_unique<ELadderFunctionSegment>(head, row - r);
        return true;
      }
      if (!DYNAMIC_DOWNCAST(ELadderFunctionSegment, above)) break;
    }
    return Fail(TOLV_MATRIX_SEGMENT_WITHOUT_HEAD);
  }

  // The set's definition of a mnemonic in upper case (the last definition
  // of a mnemonic counts), each looked up once: a mnemonic of at most eight
  // characters below 128 (all there are) by its CodeKey, which upper-cases
  // a to z as the C library's toupper does them, any other by its text.
  HInstructionDefinition* Mnemonic(std::string_view mnemonic) {
    const bool packed = mnemonic.size() <= 8 &&
                        std::all_of(mnemonic.begin(), mnemonic.end(),
                                    [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    const std::uint64_t key = packed ? CodeKey(mnemonic) : 0;
    if (key != 0)
      for (const auto& [known, def] : packedMnemonics_)
        if (known == key) return def;
    std::string upper = Upper(std::string(mnemonic));
    auto found = mnemonics_.find(upper);
    if (found == mnemonics_.end()) {
      HInstructionDefinition* last = ctx_.set->LastOfMnemonic(upper);
      found = mnemonics_.emplace(std::move(upper), last).first;
    }
    if (key != 0) packedMnemonics_.emplace_back(key, found->second);
    return found->second;
  }

  // A box head: code 'B' (B:), 'D' (BD:) or 'P' (BP:), and the cell's
  // arguments.
  bool Box(char code, const std::vector<std::string_view>& args,
           std::unique_ptr<ELadderElement>& element) {
    if (args.empty() || args[0].empty()) return Fail(TOLV_MATRIX_BOX_WITHOUT_MNEMONIC);
    if (!ctx_.set) return Fail(TOLV_MATRIX_BOXES_WITHOUT_SET);
    HInstructionDefinition* const def = Mnemonic(args[0]);
    if (!def) return Fail(TOLV_MATRIX_UNKNOWN_INSTRUCTION, args[0]);
    ELadderFunctionHead* head = nullptr;
    std::size_t next = 1;
    if (code == 'P') {
      if (args.size() < 2 || args[1].empty()) return Fail(TOLV_MATRIX_CALL_WITHOUT_BLOCK);
      auto p = std::make_unique<ELadderParamFunctionHead>();
      p->Create(def, std::string(args[1]).c_str(), false);
      head = p.get();
      element = std::move(p);
      next = 2;
    } else if (code == 'D') {
      auto p = std::make_unique<ELadderDataInitFunctionHead>();
      p->Create(def);
      head = p.get();
      element = std::move(p);
    } else {
      auto p = std::make_unique<ELadderFunctionHead>();
      p->Create(def);
      head = p.get();
      element = std::move(p);
    }
    bool haveOperand = false, haveLength = false;
    for (std::size_t i = next; i < args.size(); ++i) {
      const std::string_view a = args[i];
      if (code == 'D' && !a.empty() && (a[0] == '=' || a[0] == '$' || a[0] == '@')) {
        if (!DataInitTable(std::string(a), static_cast<ELadderDataInitFunctionHead*>(head))) return false;
      } else if (!a.empty() && a[0] == '#') {
        if (haveLength) return Fail(TOLV_MATRIX_LENGTH_TWICE);
        ELadderConstant constant;
        if (!Constant(std::string(a), constant)) return false;
        head->SetLengthConstant(&constant);
        haveLength = true;
      } else {
        if (haveOperand || code != 'B') return Fail(TOLV_MATRIX_TOO_MANY_ARGUMENTS);
        HVARINDEX index = kVarIndexNone;
        HVariableModifier modifier;
        if (!Operand(a, index, modifier)) return false;
        // A function block's instance is held to its rule by the compile,
        // as the IL's call's is (a member chain there is no instance); any
        // other box's instance names no member chain.
        if (chain_ && !(ctx_.chainsAtInstances && def->NeedsInstanceStructure())) {
          chain_ = nullptr;
          return Fail(TOLV_MATRIX_INSTANCE_CHAIN, a);
        }
        head->SetDeclIndex(index);
        head->SetModifier(modifier);
        head->SetExEntry(chain_);
        chain_ = nullptr;
        haveOperand = true;
      }
    }
    // A text table's declared length is the box's length: the text is
    // padded with blanks up to it. Without a length it is the text's own.
    if (code == 'D' && haveLength)
      if (auto* ascii = dynamic_cast<_HDATAINITASCII*>(
              static_cast<ELadderDataInitFunctionHead*>(head)->GetBuffer()->GetRecord())) {
        const std::int64_t length = static_cast<std::int64_t>(head->GetLengthConstant()->GetData());
        if (length < 0 || length > 0xFFFF)
          return Fail(TOLV_MATRIX_TEXT_TABLE_LENGTH, args[0]);
        ascii->length = static_cast<WORD>(length);
      }
    return true;
  }

  // A COMM table: "@ADDRESS,FLAG,SETTING1,SETTING2=V,V,..." (the memory it
  // is about, its flag and two settings, and 16-bit values).
  bool CommTable(const std::string& text, HDataInit* buffer) {
    const std::size_t eq = text.find('=');
    const std::vector<std::string> head = Split(text.substr(1, eq == std::string::npos ? std::string::npos : eq - 1), ',');
    if (head.size() != 4 || head[0].size() < 3 || head[0][0] != '%')
      return Fail(TOLV_MATRIX_COMM_TABLE_FORM, text);
    auto record = std::make_unique<_HDATAINITCOMM>();
    std::size_t i = 1;
    while (i < head[0].size() && std::isalpha(static_cast<unsigned char>(head[0][i]))) ++i;
    record->area = AreaFromLetters(Upper(head[0].substr(1, i - 1)));
    long long offset = 0, flag = 0, s1 = 0, s2 = 0;
    if (record->area == MOX_NONE) return Fail(TOLV_MATRIX_UNKNOWN_AREA, text);
    if (!ParseInt(head[0].substr(i), 1, 0xFFFF, offset) || !ParseInt(head[1], 0, 1, flag) ||
        !ParseInt(head[2], 0, 0xFFFF, s1) || !ParseInt(head[3], 0, 0xFFFF, s2))
      return Fail(TOLV_MATRIX_COMM_TABLE_FIELDS, text);
    record->offset = static_cast<WORD>(offset);
    record->flag = static_cast<WORD>(flag);
    record->setting1 = static_cast<WORD>(s1);
    record->setting2 = static_cast<WORD>(s2);
    if (eq != std::string::npos && eq + 1 < text.size()) {
      for (const std::string& item : Split(text.substr(eq + 1), ',')) {
        long long v = 0;
        if (!ParseInt(item, -32768, 65535, v))
          return Fail(TOLV_MATRIX_COMM_VALUE, item);
        if (record->values.size() >= kMaxDataInitValues) return Fail(TOLV_MATRIX_TABLE_TOO_MANY_NUMBERS);
        record->values.push_back(static_cast<WORD>(v));
      }
    }
    buffer->SetRecord(std::move(record));
    return true;
  }

  // A DINITZ table: "=W,...": its twelve 16-bit words.
  bool ZarnTable(const std::string& text, HDataInit* buffer) {
    const std::vector<std::string> items = Split(text.substr(1), ',');
    if (items.size() != _HDATAINITZARN::kWords)
      return Fail(TOLV_MATRIX_DINITZ_COUNT, std::to_string(_HDATAINITZARN::kWords),
                  std::to_string(items.size()), text);
    auto record = std::make_unique<_HDATAINITZARN>();
    for (const std::string& item : items) {
      long long v = 0;
      if (!ParseInt(item, -32768, 65535, v))
        return Fail(TOLV_MATRIX_DINITZ_WORD, item);
      record->bytes.push_back(static_cast<BYTE>(v & 0xFF));
      record->bytes.push_back(static_cast<BYTE>((v >> 8) & 0xFF));
    }
    buffer->SetRecord(std::move(record));
    return true;
  }

  // A real number of a REAL (single) or an LREAL: the number the text
  // names, a REAL's read once to its nearest float (sorn::ReadNearestReal);
  // holds tells whether the type holds it (neither beyond its range nor a
  // zero from a number that is not). One it does not hold is given as an
  // LREAL reads it.
  static bool RealNumber(const std::string& text, bool single, double& out, bool& holds) {
    std::uint64_t bits = 0;
    const sorn::RealRead read = sorn::ReadNearestReal(text, single ? 4 : 8, bits);
    if (read == sorn::RealRead::kNoNumber) return false;
    holds = read == sorn::RealRead::kRead;
    if (holds) {
      out = single ? static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(bits)))
                   : std::bit_cast<double>(bits);
      return true;
    }
    if (single && sorn::ReadNearestReal(text, 8, bits) == sorn::RealRead::kRead) {
      out = std::bit_cast<double>(bits);
      return true;
    }
    const bool negative = text[0] == '-';
    out = read == sorn::RealRead::kTooLarge ? (negative ? -HUGE_VAL : HUGE_VAL)
                                           : (negative ? -0.0 : 0.0);
    return true;
  }

  // The table of a data-initialisation box: "=V,V,..." numbers read in
  // the table's type (integers, or reals for a REAL or LREAL table; a
  // DINITZ table's twelve words), "$TEXT" characters, "@..." a COMM table.
  // A number is held as written; whether it fits the table's type is the
  // compile's to say.
  bool DataInitTable(const std::string& text, ELadderDataInitFunctionHead* head) {
    HDataInit* buffer = head->GetBuffer();
    if (buffer->GetRecord()) return Fail(TOLV_MATRIX_TABLE_TWICE);
    if (text[0] == '$') {
      if (text.size() - 1 > kMaxDataInitChars) return Fail(TOLV_MATRIX_TABLE_TEXT_TOO_LONG);
      auto record = std::make_unique<_HDATAINITASCII>();
      record->text = text.substr(1).c_str();
      record->length = 0;  // the box's length, when it has one
      buffer->SetRecord(std::move(record));
      return true;
    }
    if (text[0] == '@') return CommTable(text, buffer);
    const HInstructionDefinition* def = head->GetDefinition();
    if (def && SornDataInitKind(def->GetInstID()) == HDataInitRecord::kZarn)
      return ZarnTable(text, buffer);
    // EDataType of the table's items: REAL 28, LREAL 37.
    const HOperandDetails* item = def ? def->GetOutputOperandDetails(0) : nullptr;
    const int type = item ? static_cast<int>(item->GetDataType()) : 0;
    const bool real = type == 28 || type == 37;
    auto record = std::make_unique<_HDATAINITNUMERIC>();
    if (text.size() > 1) {
      for (const std::string& item : Split(text.substr(1), ',')) {
        long long v = 0;
        double d = 0;
        // An item its type cannot hold is kept as read, for the compile to
        // refuse with its number.
        bool holds = false;
        if (real ? !RealNumber(item, type == 28, d, holds)
                 : !ParseInt(item, INT64_MIN, INT64_MAX, v))
          return Fail(TOLV_MATRIX_TABLE_NUMBER, item);
        if (record->values.size() + record->reals.size() >= kMaxDataInitValues)
          return Fail(TOLV_MATRIX_TABLE_TOO_MANY_NUMBERS);
        if (real) {
          record->reals.push_back(d);
          record->realTexts.push_back(item);
        } else {
          record->values.push_back(v);
        }
      }
    }
    buffer->SetRecord(std::move(record));
    return true;
  }

  [[gnu::noinline]] bool Operand(std::string_view text, HVARINDEX& index, HVariableModifier& modifier) {
    // Most operands are plain addresses ("%I305"): read as the way below
    // reads them, at once.
    if (ctx_.vars)
      if (const std::uint64_t key = AddressKey(text, oneLetter_)) {
        index = static_cast<HVARINDEX>(Addressed(key)) << 8;
        return true;
      }
    std::string_view s = text;
    bool indirect = false;
    if (!s.empty() && s[0] == '@') {
      indirect = true;
      s.remove_prefix(1);
    }
    if (s.size() > 1 && s[0] == '^') {
      bool udfb = s.size() > 2 && s[1] == '^';
      long long n = 0;
      if (!ParseInt(std::string(s.substr(udfb ? 2 : 1)), 0, 0x7FFF, n))
        return Fail(TOLV_MATRIX_PARAMETER_NUMBER, text);
      SornVarIndexInitForPSB(index, static_cast<std::int16_t>(n), indirect ? 1 : 0);
      if (udfb) index |= kVarIndexUDFB;
      return true;
    }
    // A name the host may resolve: a member chain ("Cfg.on"), an element
    // or member of a variable ("A[3]", "S.f"), a parameter by its name.
    if (!s.empty() && IsNameStart(s[0])) {
      bool named = false;
      if (!HostOperand(std::string(text), std::string(s), indirect, index, modifier, named))
        return false;
      if (named) return true;
    }
    int bit = -1;
    std::size_t dot = 0;
    while (dot < s.size() && s[dot] != '.') ++dot;
    if (dot < s.size()) {
      long long b = 0;
      if (!ParseInt(std::string(s.substr(dot + 1)), 0, 31, b))
        return BadBit(s.substr(dot + 1), text);
      bit = static_cast<int>(b);
      s = s.substr(0, dot);
    }
    if (!ctx_.vars) return Fail(TOLV_MATRIX_OPERANDS_WITHOUT_DECLARATIONS);
    // An operand named before in this text has its declaration already.
    int found = -1;
    if (const std::uint64_t key = AddressKey(s)) {
      found = Addressed(key);
    } else {
      std::string name(s);
      if (const auto known = declared_.find(name); known != declared_.end()) {
        found = known->second;
      } else {
        if (!Declare(name, std::string(text), found)) return false;
        declared_.emplace(std::move(name), found);
      }
    }
    SornVarIndexInit(index, found, indirect ? 1 : 0);
    if (bit >= 0) {
      index |= kVarIndexModifier;
      modifier.bitNumber = bit;
    }
    return true;
  }

  // The declaration of an address by its AddressKey: "%I0305" is "%I305".
  int Addressed(std::uint64_t key) {
    if (const int known = addressed_.Find(key); known >= 0) return known;
    return DeclareAddressed(key);
  }
  // The first operand of an address: its declaration found or made, and
  // filed.
  [[gnu::noinline]] int DeclareAddressed(std::uint64_t key) {
    const int found = DeclareAddress(AddressArea(key), AddressOffset(key));
    addressed_.Insert(key, found);
    return found;
  }

  // An operand the context's resolver names, s the text without its '@':
  // a member chain of a parameter or an element or member of a variable
  // (s has a '.' member or a subscript), or a plain name the host knows as
  // a parameter. The extended declaration the resolver gives is held for
  // the cell in chain_; a declaration that is not extended is the cell's
  // own. named stays false when the operand is read as a plain or
  // symbolic name instead.
  bool HostOperand(const std::string& text, const std::string& s, bool indirect, HVARINDEX& index,
                   HVariableModifier& modifier, bool& named) {
    std::string name = s;
    int bit = -1;
    if (const std::size_t last = name.rfind('.');
        last != std::string::npos && last + 1 < name.size() &&
        std::all_of(name.begin() + static_cast<long>(last) + 1, name.end(),
                    [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; })) {
      long long b = 0;
      if (!ParseInt(name.substr(last + 1), 0, 31, b)) return BadBit(name.substr(last + 1), text);
      bit = static_cast<int>(b);
      name.erase(last);
    }
    const bool member = name.find('.') != std::string::npos;
    const bool subscript = name.find('[') != std::string::npos;
    if (member) {
      if (!WellFormed(name)) return Fail(TOLV_MATRIX_BAD_MEMBER_CHAIN, text);
      if (!ctx_.memberChain) return Fail(TOLV_MATRIX_NO_MEMBER_CHAINS, text);
      // A member is read where it lies: a member chain has no indirect form.
      if (indirect) return Fail(TOLV_MATRIX_INDIRECT_CHAIN, text);
    } else if (!ctx_.memberChain || (subscript && !WellFormed(name))) {
      return true;  // a plain name, or an element of a symbolic array
    }
    std::string why;
    unsigned number = 0;
    HVariable* resolved = ctx_.memberChain(s, why, number);
    if (!resolved) {
      // The operand's own refusal (a bit outside its element or member):
      // the number the IL's reader gives the same word.
      if (number) return Fail(number, why);
      if (!why.empty()) return Fail(TOLV_MATRIX_NOT_RESOLVED, why, text);
      // Declined: a plain or symbolic name of the declarations.
      if (member) return Fail(TOLV_MATRIX_BAD_MEMBER_CHAIN, text);
      return true;
    }
    // A parameter-structure reference stands under the parameters' flag.
    const bool chain = dynamic_cast<HParamStructRef*>(resolved) != nullptr;
    const bool extended = chain || SornVarIndexIsExtended(resolved->m_declIndex);
    // (An element of a block parameter is its parameter reference.)
    if (!extended && (member || (subscript && !SornVarIndexIsPSBRef(resolved->m_declIndex))))
      return Fail(TOLV_MATRIX_BAD_OPERAND, text);
    if (indirect && extended) return Fail(TOLV_MATRIX_INDIRECT_ELEMENT, text);
    named = true;
    if (extended) {
      chain_ = resolved;
      index = chain ? kVarIndexPSB | kVarIndexExtended : resolved->m_declIndex;
    } else {
      index = resolved->m_declIndex | (indirect ? kVarIndexIndirect : 0);
    }
    if (bit >= 0) {
      index |= kVarIndexModifier;
      modifier.bitNumber = bit;
    }
    return true;
  }

  // NAME { '[' INDEX { ',' INDEX } ']' | '.' NAME }, INDEX a number or such
  // a name of its own (nested at most a few times).
  // Indices nested in indices: each is a group of the operand's 257-byte
  // staging buffer, which the compile refuses long before this bound (it
  // only limits the recursion; a cell's 256 characters stay below it).
  static constexpr int kMaxPathNesting = 128;
  static bool WellFormed(const std::string& s) {
    std::size_t at = 0;
    return Path(s, at, 0) && at == s.size();
  }
  static bool Path(const std::string& s, std::size_t& at, int depth) {
    if (depth > kMaxPathNesting || at >= s.size() || !IsNameStart(s[at])) return false;
    while (at < s.size() && IsNameChar(s[at])) ++at;
    while (at < s.size() && (s[at] == '.' || s[at] == '[')) {
      if (s[at++] == '.') {
        if (at >= s.size() || !IsNameStart(s[at])) return false;
        while (at < s.size() && IsNameChar(s[at])) ++at;
        continue;
      }
      for (;;) {
        if (at < s.size() && (s[at] == '-' || std::isdigit(static_cast<unsigned char>(s[at])))) {
          const std::size_t start = at++;
          while (at < s.size() && std::isdigit(static_cast<unsigned char>(s[at]))) ++at;
          if (at == start + 1 && s[start] == '-') return false;
        } else if (!Path(s, at, depth + 1)) {
          return false;
        }
        if (at < s.size() && s[at] == ',') {
          ++at;
          continue;
        }
        break;
      }
      if (at >= s.size() || s[at] != ']') return false;
      ++at;
    }
    return true;
  }

  // The declaration operand s (text without '@' and bit) names: found in
  // the declarations or added to them; its index in found.
  bool Declare(const std::string& s, const std::string& text, int& found) {
    if (!s.empty() && s[0] == '%') {
      std::size_t i = 1;
      while (i < s.size() && std::isalpha(static_cast<unsigned char>(s[i]))) ++i;
      MoxMemoryRangeEnum area = AreaFromLetters(std::string_view(s).substr(1, i - 1));
      long long offset = 0;
      if (area == MOX_NONE) return Fail(TOLV_MATRIX_UNKNOWN_AREA, text);
      if (!ParseAddress(std::string_view(s).substr(i), offset))
        return Fail(TOLV_MATRIX_ADDRESS_RANGE, text);
      // Every form of an address ("%R065535", "%R0xFFFF") is its one
      // declaration of this read.
      found = Addressed(AddressKeyOf(area, static_cast<std::uint32_t>(offset)));
      return true;
    }
    if (!IsSymbolicName(s)) return Fail(TOLV_MATRIX_BAD_OPERAND, text);
    HVariableEntry* added = nullptr;
    found = ctx_.vars->FindOrAddVariable(s, scope_, added);  // a symbolic variable: no memory place
    return true;
  }

  // The declaration of the address offset (1 to 65535) in area: found in
  // the declarations or added to them; its index.
  int DeclareAddress(MoxMemoryRangeEnum area, DWORD offset) {
    char name[HVariableEntry::kAddressTextSize];
    const std::size_t length = HVariableEntry::AddressText(name, area, offset, -1);
    HVariableEntry* entry = nullptr;
    // Each address is declared once a read (addressed_): the declarations
    // made so far by this read need no look.
    const int found = ctx_.vars->FindOrAppendVariable(std::string_view(name, length), scope_, entry);
    if (!entry) return found;
    const bool bitArea = area == MOX_I || area == MOX_Q || area == MOX_M || area == MOX_G || area == MOX_T ||
                         area == MOX_S || area == MOX_SA || area == MOX_SB || area == MOX_SC ||
                         area == MOX_GA || area == MOX_GB || area == MOX_GC || area == MOX_GD ||
                         area == MOX_GE;
    entry->m_area = area;
    entry->m_offset = offset;
    entry->m_kind = bitArea ? PROXY_OP_BOOL : PROXY_OP_WORD;
    entry->m_size = bitArea ? 1 : 2;
    entry->m_typeCode = bitArea ? 1 : 3;
    return found;
  }

  // A real written plainly: [sign] digit..., with a point or an exponent
  // ("0.1", "-2.5e3"); no name or address starts so.
  static bool PlainReal(std::string_view s) {
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) s.remove_prefix(1);
    if (s.empty() || !(std::isdigit(static_cast<unsigned char>(s[0])) || s[0] == '.')) return false;
    return s.find_first_of(".eE") != std::string_view::npos;
  }

  bool Constant(const std::string& text, ELadderConstant& constant) {
    // A real written plainly ("0.1", no '#' and no size) is a value of its
    // pin's type: the compile reads it from its text at that type's width.
    // It must be a real a double holds. ("#1.5" stays a bad number: a '#'
    // constant of a real format names its size.)
    if (text[0] != '#' && PlainReal(text)) {
      std::uint64_t bits = 0;
      switch (sorn::ReadNearestReal(text, 8, bits)) {
        case sorn::RealRead::kRead: break;
        case sorn::RealRead::kNoNumber: return Fail(TOLV_MATRIX_CONSTANT_NUMBER, text);
        default: return Fail(TOLV_MATRIX_CONSTANT_DOES_NOT_FIT, text, "an LREAL", text);
      }
      constant.SetSize(8);
      constant.SetFormat(kConstFormatLReal);
      constant.SetSigned(true);
      constant.SetData(bits);
      constant.m_written = text.c_str();
      constant.m_realOfPlace = true;
      return true;
    }
    std::string value = text.substr(1);
    std::string suffix;
    std::size_t comma = value.find(',');
    if (comma != std::string::npos) {
      suffix = value.substr(comma + 1);
      value.erase(comma);
    }
    int size = 2, format = kConstFormatDecimal;
    bool isSigned = true, signGiven = false;
    if (!suffix.empty()) {
      std::size_t i = 0;
      while (i < suffix.size() && std::isdigit(static_cast<unsigned char>(suffix[i]))) ++i;
      long long n = 0;
      if (!ParseInt(suffix.substr(0, i), 1, 8, n)) return Fail(TOLV_MATRIX_CONSTANT_SIZE, text);
      size = static_cast<int>(n);
      if (i < suffix.size() && (suffix[i] == 's' || suffix[i] == 'u')) {
        isSigned = suffix[i++] == 's';
        signGiven = true;
      }
      if (i < suffix.size()) {
        char f = suffix[i++];
        if (f == 'r')
          format = kConstFormatRealBySize;
        else if (f == 'R')
          format = kConstFormatReal;
        else if (f == 'L')
          format = kConstFormatLReal;
        else if (f == 'f') {
          long long fmt = 0;
          if (!ParseInt(suffix.substr(i), 0, 255, fmt)) return Fail(TOLV_MATRIX_CONSTANT_FORMAT, text);
          format = static_cast<int>(fmt);
          i = suffix.size();
        } else {
          return Fail(TOLV_MATRIX_CONSTANT_TYPE, text);
        }
      }
      if (i != suffix.size()) return Fail(TOLV_MATRIX_CONSTANT_TYPE, text);
    }
    std::uint64_t data = 0;
    const bool real = format == kConstFormatRealBySize || format == kConstFormatReal || format == kConstFormatLReal;
    if (real) {
      const bool single = format == kConstFormatReal || (format == kConstFormatRealBySize && size == 4);
      double d = 0;
      bool holds = false;
      if (!RealNumber(value, single, d, holds)) return Fail(TOLV_MATRIX_CONSTANT_NUMBER, text);
      // A real its size cannot hold is refused, never made infinite or 0.
      if (!holds)
        return Fail(TOLV_MATRIX_CONSTANT_DOES_NOT_FIT, value, single ? "a REAL" : "an LREAL", text);
      if (single) {
        float f = static_cast<float>(d);
        std::uint32_t bits = 0;
        std::memcpy(&bits, &f, sizeof bits);
        data = bits;
      } else {
        std::memcpy(&data, &d, sizeof data);
      }
    } else {
      long long v = 0;
      if (!ParseInt(value, INT64_MIN + 1, INT64_MAX, v)) return Fail(TOLV_MATRIX_CONSTANT_NUMBER, text);
      // The constant holds the value as written: signed where the size
      // holds it signed, else unsigned ('s' and 'u' say which); a value
      // its size cannot hold that way is refused, never cut or read with
      // the other sign.
      if (size < 8) {
        const long long signedLow = -(1LL << (8 * size - 1)),
                        signedHigh = (1LL << (8 * size - 1)) - 1;
        const long long unsignedHigh = (1LL << (8 * size)) - 1;
        if (!signGiven) isSigned = v >= signedLow && v <= signedHigh;
        const bool fits =
            isSigned ? v >= signedLow && v <= signedHigh : v >= 0 && v <= unsignedHigh;
        if (!fits)
          return Fail(TOLV_MATRIX_CONSTANT_DOES_NOT_FIT, value,
                      std::to_string(size) + (signGiven ? (isSigned ? " signed" : " unsigned") : "") +
                          (size == 1 ? " byte" : " bytes"),
                      text);
      } else if (!isSigned && v < 0) {
        return Fail(TOLV_MATRIX_CONSTANT_DOES_NOT_FIT, value, "8 unsigned bytes", text);
      }
      data = static_cast<std::uint64_t>(v);
      if (size < 8) data &= (std::uint64_t{1} << (8 * size)) - 1;
    }
    constant.SetSize(size);
    constant.SetFormat(format);
    constant.SetSigned(isSigned);
    constant.SetData(data);
    // A constant written with its type is drawn so.
    if (!suffix.empty()) constant.m_written = text.c_str();
    return true;
  }

  GMatrix& matrix_;
  const MatrixTextContext& ctx_;
  const std::string_view scope_;  // of new declarations
  std::vector<std::string_view> boxArgs_;  // the arguments of the box being read
  std::unordered_map<std::string, HInstructionDefinition*> mnemonics_;
  // The short mnemonics asked for so far by CodeKey (a block's boxes name a
  // few): their definitions, null for an unknown one.
  std::vector<std::pair<std::uint64_t, HInstructionDefinition*>> packedMnemonics_;
  std::unordered_map<std::string, int> declared_;  // operand text -> declaration index
  AddressTable addressed_;  // AddressKey -> declaration index
  const std::array<MoxMemoryRangeEnum, 26>& oneLetter_ = OneLetterAreas();
  HVariable* chain_ = nullptr;  // the member chain of the operand just read (not owned)
  Refusal refusal_;
  int line_ = 0;
  int column_ = 0;
};

// ---- writer ---------------------------------------------------------------

// A real number with as many digits as read back to the same double.
std::string RealText(double d) {
  char text[40];
  for (int digits = 6; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, d);
    if (std::strtod(text, nullptr) == d) break;
  }
  return text;
}

std::string ConstantText(const ELadderConstant& c) {
  // A real of its pin's type is written as it was read.
  if (c.m_realOfPlace && !c.m_written.IsEmpty()) return c.m_written.GetString();
  const int size = c.GetSize();
  const int format = c.GetFormat();
  const std::uint64_t data = c.GetData();
  char buf[64];
  std::string value;
  if (format == kConstFormatRealBySize || format == kConstFormatReal || format == kConstFormatLReal) {
    const bool single = format == kConstFormatReal || (format == kConstFormatRealBySize && size == 4);
    if (single) {
      float f = 0;
      std::uint32_t bits = static_cast<std::uint32_t>(data);
      std::memcpy(&f, &bits, sizeof f);
      std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(f));
    } else {
      double d = 0;
      std::memcpy(&d, &data, sizeof d);
      std::snprintf(buf, sizeof buf, "%.17g", d);
    }
    value = buf;
  } else if (c.IsSigned() && size >= 1 && size <= 8) {
    const int shift = 64 - 8 * size;
    const long long v = static_cast<long long>(data << shift) >> shift;
    value = std::to_string(v);
  } else {
    value = std::to_string(static_cast<unsigned long long>(data));
  }
  std::string text = "#";
  text += value;
  if (size == 2 && c.IsSigned() && format == kConstFormatDecimal) return text;
  text += ',';
  text += std::to_string(size);
  if (!c.IsSigned()) text += 'u';
  if (format == kConstFormatRealBySize)
    text += "r";
  else if (format == kConstFormatReal)
    text += "R";
  else if (format == kConstFormatLReal)
    text += "L";
  else if (format != kConstFormatDecimal) {
    text += 'f';
    text += std::to_string(format);
  }
  return text;
}

std::string OperandText(HVARINDEX index, const HVariableModifier& modifier, const EVarDecDoc* vars,
                        const HVariable* extended = nullptr) {
  std::string text = SornVarIndexIsIndirectReference(index) ? "@" : "";
  if (SornVarIndexIsExtended(index) && extended) {
    text += static_cast<const char*>(extended->GetNameWithLocalScope());
    if (SornVarIndexIsModifier(index) && modifier.bitNumber >= 0)
      text += "." + std::to_string(modifier.bitNumber);
    return text;
  }
  if (SornVarIndexIsPSBRef(index)) {
    text += SornVarIndexIsUDFBRef(index) ? "^^" : "^";
    return text + std::to_string((index >> 8) & 0xFFFF);
  }
  const int i = SornVarIndexGetSignedIndex(index);
  const HVariableEntry* entry = vars && i >= 0 ? vars->GetVariableEntry(i) : nullptr;
  if (!entry) return "";
  const char* letters = HVariableEntry::AreaLetters(entry->m_area);
  if (letters && entry->m_bit < 0)
    text += std::string("%") + letters + std::to_string(entry->m_offset);
  else
    text += static_cast<const char*>(entry->m_name);
  if (SornVarIndexIsModifier(index) && modifier.bitNumber >= 0) {
    text += '.';
    text += std::to_string(modifier.bitNumber);
  }
  return text;
}

std::string SidesText(unsigned s) {
  std::string text;
  const struct {
    char letter;
    unsigned conn, en;
  } kSides[] = {{'L', kLeftConn, kLeftEn}, {'R', kRightConn, kRightEn}, {'T', kTopConn, kTopEn},
                {'B', kBottomConn, kBottomEn}};
  for (const auto& side : kSides) {
    const bool conn = s & side.conn, en = s & side.en;
    if (conn && en)
      text += side.letter;
    else if (en)
      text += static_cast<char>(std::tolower(side.letter));
    else if (conn)
      text += std::string(1, side.letter) + "-";
  }
  return text;
}

// The table of a data-initialisation box as the text writes it after the
// box's length ("=1,2,3", "$TEXT", "@%R1,0,1,2=5,6"); empty without one.
std::string DataInitTableText(const ELadderDataInitFunctionHead& init) {
  std::string code;
  const HDataInitRecord* record = init.GetBuffer()->GetRecord();
  if (auto* n = dynamic_cast<const _HDATAINITNUMERIC*>(record)) {
    code += "=";
    for (std::size_t i = 0; i < n->values.size(); ++i)
      code += (i ? "," : "") + std::to_string(n->values[i]);
    for (std::size_t i = 0; i < n->reals.size(); ++i)
      code += (i || !n->values.empty() ? "," : "") + RealText(n->reals[i]);
  } else if (auto* z = dynamic_cast<const _HDATAINITZARN*>(record)) {
    code += "=";
    for (std::size_t i = 0; i + 1 < z->bytes.size(); i += 2)
      code += (i ? "," : "") + std::to_string(z->bytes[i] | (z->bytes[i + 1] << 8));
  } else if (auto* a = dynamic_cast<const _HDATAINITASCII*>(record)) {
    code += "$" + std::string(static_cast<const char*>(a->text));
  } else if (auto* c = dynamic_cast<const _HDATAINITCOMM*>(record)) {
    code += "@" + std::string(HVariableEntry::AddressText(c->area, c->offset, -1).GetString()) +
            "," + std::to_string(c->flag) + "," + std::to_string(c->setting1) + "," +
            std::to_string(c->setting2) + "=";
    for (std::size_t i = 0; i < c->values.size(); ++i)
      code += (i ? "," : "") + std::to_string(c->values[i]);
  }
  return code;
}

std::string CellText(const ELadderElement& e, int column, const EVarDecDoc* vars) {
  std::string code;
  const int kind = e.GetKind();
  if (auto* head = dynamic_cast<const ELadderFunctionHead*>(&e)) {
    const HInstructionDefinition* def = head->GetDefinition();
    const std::string mnemonic = def ? def->Mnemonic() : "?";
    if (auto* p = dynamic_cast<const ELadderParamFunctionHead*>(head)) {
      code = "BP:" + mnemonic + ":" + static_cast<const char*>(p->GetName());
    } else {
      code = (dynamic_cast<const ELadderDataInitFunctionHead*>(head) ? "BD:" : "B:") + mnemonic;
      if (!dynamic_cast<const ELadderDataInitFunctionHead*>(head)) {
        std::string op = OperandText(head->GetDeclIndex(), head->GetModifier(), vars);
        if (!op.empty()) code += ":" + op;
      }
    }
    if (head->GetLengthConstant()) code += ":" + ConstantText(*head->GetLengthConstant());
    if (auto* init = dynamic_cast<const ELadderDataInitFunctionHead*>(head))
      if (const std::string table = DataInitTableText(*init); !table.empty()) code += ":" + table;
  } else {
    for (const auto& sc : kSimpleCodes)
      if (sc.kind == kind) code = sc.code;
    if (code.empty()) {
      code = "?";
      code += std::to_string(kind);
    }
    if (auto* data = dynamic_cast<const ELadderData*>(&e); data && data->IsConstant()) {
      code += ":" + ConstantText(*data->GetConstant());
    } else if (auto* d = dynamic_cast<const ELadderElementDeclared*>(&e);
               d && !dynamic_cast<const ELadderFunctionSegment*>(&e)) {
      std::string op = OperandText(d->GetDeclIndex(), d->GetModifier(), vars, d->GetExEntry());
      if (!op.empty()) code += ":" + op;
      if (kind == LADDER_CONTACT_IEC_TRANS || kind == LADDER_CONTACT_IEC_NTRANS ||
          kind == LADDER_COIL_IEC_TRANS || kind == LADDER_COIL_IEC_NTRANS)
        code += ":" + GuidToString(d->GetTransition());
    } else if (auto* c = dynamic_cast<const ELadderComment*>(&e)) {
      if (c->GetIndex() >= 0) code += ":" + std::to_string(c->GetIndex());
    } else if (auto* t = dynamic_cast<const ELadderElementControl*>(&e); t && !t->GetText().IsEmpty()) {
      code += ":" + std::string(static_cast<const char*>(t->GetText()));
    }
  }
  const bool railFed = (e.GetFlags() & kLadderFlagRailFed) != 0;
  const auto* conn = dynamic_cast<const ELadderElementConnectable*>(&e);
  const unsigned s = conn ? SidesOf(*conn) : 0;
  if ((conn && s != DefaultSidesAt(kind, column)) || railFed) {
    code += '/';
    code += SidesText(s);
    if (railFed) code += '+';
  }
  return code;
}

}  // namespace

namespace {

// The column (from 1) in text of the word of cell `cell` (from 1) on line
// `line` (from 1), a row as the reader splits it ("*C:%I1": the mark, then
// the first cell); 0 when the line has no such word.
long CellColumn(std::string_view text, int line, int cell) {
  std::size_t start = 0;
  for (int n = 1; n < line; ++n) {
    start = text.find('\n', start);
    if (start == std::string_view::npos) return 0;
    ++start;
  }
  std::size_t end = text.find('\n', start);
  if (end == std::string_view::npos) end = text.size();
  bool glued = false;
  int word = 0;
  for (std::size_t i = start; i < end; ++word) {
    while (i < end && IsBlank(text[i])) ++i;
    if (i == end) break;
    std::size_t past = i;
    while (past < end && !IsBlank(text[past])) ++past;
    const long column = static_cast<long>(i - start) + 1;
    if (word == 0) {
      glued = past - i > 1;
      if (glued && cell == 1) return column + 1;
    } else if (word + (glued ? 1 : 0) == cell) {
      return column;
    }
    i = past;
  }
  return 0;
}

}  // namespace

platform::ReadResult ReadMatrixText(std::string_view text, GMatrix& matrix,
                                    const MatrixTextContext& context) {
  Reader reader(matrix, context);
  if (reader.Read(text)) return platform::ReadResult::Read();
  matrix.SetSize(0, 0, matrix.GetCellSize());
  Reader::Refusal& refused = reader.Refused();
  const long column = refused.line > 0 && refused.cell > 0 ? CellColumn(text, refused.line, refused.cell) : 0;
  return platform::ReadResult::Refused(refused.number, refused.line, column,
                                       std::move(refused.inserts));
}

std::string MatrixTextError(const platform::ReadResult& read) {
  std::string error;
  if (read.line > 0) {
    error = "line " + std::to_string(read.line);
    if (read.column > 0) error += ", column " + std::to_string(read.column);
    error += ": ";
  }
  if (read.number == 0) return error + read.Text();
  CString text;
  const std::string kinds(std::min(read.inserts.size(), kMaxInserts), 's');
  const auto at = [&](std::size_t i) { return i < read.inserts.size() ? read.inserts[i].c_str() : ""; };
  SornFormatError(static_cast<long>(read.number), 0, text, kinds.c_str(), at(0), at(1), at(2));
  return error + "error " + std::to_string(read.number) + ": " + static_cast<const char*>(text);
}

std::string MatrixTextDiagnostic(const std::string& file, const platform::ReadResult& read) {
  std::string where = file;
  if (read.line > 0) {
    where.append(":").append(std::to_string(read.line));
    if (read.column > 0) where.append(":").append(std::to_string(read.column));
  }
  // The text after the place, as MatrixTextError gives it.
  platform::ReadResult unplaced = read;
  unplaced.line = 0;
  unplaced.column = 0;
  return where + ": " + MatrixTextError(unplaced);
}

bool MatrixTextCellPlace(std::string_view text, int row, int column, long& line,
                         long& textColumn) {
  if (row < 0 || column < 0) return false;
  int rowsSeen = 0;
  long number = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::size_t start = at;
    at = end + 1;
    ++number;
    // The words of the line as the reader splits them: offsets in the line.
    std::vector<std::pair<std::size_t, std::size_t>> words;
    for (std::size_t i = start; i < end;) {
      while (i < end && IsBlank(text[i])) ++i;
      if (i == end) break;
      std::size_t j = i;
      while (j < end && !IsBlank(text[j])) ++j;
      if (words.empty() && text[i] == '#') break;
      words.emplace_back(i - start, j - i);
      i = j;
    }
    if (words.empty() || text.compare(start + words[0].first, words[0].second, "cols") == 0)
      continue;
    if (rowsSeen++ != row) continue;
    line = number;
    // "*C:%I1" is the mark followed by the first cell.
    const bool glued = words[0].second > 1;
    const std::size_t index = static_cast<std::size_t>(column) - (glued ? 1 : 0);
    if (column == 0)
      textColumn = static_cast<long>(words[0].first) + 1;
    else if (glued && column == 1)
      textColumn = static_cast<long>(words[0].first) + 2;
    else if (index < words.size())
      textColumn = static_cast<long>(words[index].first) + 1;
    else
      textColumn = 0;
    return true;
  }
  return false;
}

std::string WriteMatrixCell(const ELadderElement& element, int column, const EVarDecDoc* vars) {
  return CellText(element, column, vars);
}

std::string MatrixCellOperand(const ELadderElement& e, const EVarDecDoc* vars) {
  if (auto* p = dynamic_cast<const ELadderParamFunctionHead*>(&e))
    return static_cast<const char*>(p->GetName());
  if (auto* head = dynamic_cast<const ELadderFunctionHead*>(&e)) {
    auto* init = dynamic_cast<const ELadderDataInitFunctionHead*>(head);
    std::string op = init ? std::string() : OperandText(head->GetDeclIndex(), head->GetModifier(), vars);
    if (head->GetLengthConstant())
      op += (op.empty() ? "" : " ") + ConstantText(*head->GetLengthConstant());
    // A data-initialisation box shows the table it writes.
    if (init)
      if (const std::string table = DataInitTableText(*init); !table.empty())
        op += (op.empty() ? "" : " ") + table;
    return op;
  }
  if (dynamic_cast<const ELadderFunctionSegment*>(&e)) return "";
  // A constant as the text wrote it, its size and format included.
  if (auto* data = dynamic_cast<const ELadderData*>(&e); data && data->IsConstant())
    return data->GetConstant()->m_written.IsEmpty() ? ConstantText(*data->GetConstant())
                                                    : std::string(data->GetConstant()->m_written.GetString());
  if (auto* d = dynamic_cast<const ELadderElementDeclared*>(&e))
    return OperandText(d->GetDeclIndex(), d->GetModifier(), vars, d->GetExEntry());
  if (auto* c = dynamic_cast<const ELadderComment*>(&e))
    return c->GetIndex() >= 0 ? std::to_string(c->GetIndex()) : "";
  if (auto* t = dynamic_cast<const ELadderElementControl*>(&e))
    return static_cast<const char*>(t->GetText());
  return "";
}

std::string WriteMatrixText(const GMatrix& matrix, const EVarDecDoc* vars) {
  const int rows = matrix.GetRows(), cols = matrix.GetCols();
  std::vector<std::vector<std::string>> cells(static_cast<std::size_t>(rows));
  std::vector<std::size_t> width(static_cast<std::size_t>(std::max(cols, 1)), 1);
  int widest = 0;
  for (int r = 0; r < rows; ++r) {
    auto& line = cells[static_cast<std::size_t>(r)];
    int last = 0;
    for (int c = 1; c < cols; ++c)
      if (matrix.GetAt(r, c)) last = c;
    for (int c = 1; c <= last; ++c) {
      const ELadderElement* e = matrix.GetAt(r, c);
      line.push_back(e ? CellText(*e, c, vars) : ".");
      width[static_cast<std::size_t>(c)] = std::max(width[static_cast<std::size_t>(c)], line.back().size());
    }
    widest = std::max(widest, last);
  }
  std::string out;
  if (cols > widest + 1) out += "cols " + std::to_string(cols) + "\n";
  for (int r = 0; r < rows; ++r) {
    out += matrix.IsRungStart(r) ? "*" : "|";
    const auto& line = cells[static_cast<std::size_t>(r)];
    for (std::size_t i = 0; i < line.size(); ++i) {
      out += ' ';
      out += line[i];
      if (i + 1 < line.size()) out.append(width[i + 1] - line[i].size(), ' ');
    }
    out += '\n';
  }
  return out;
}

}  // namespace data
