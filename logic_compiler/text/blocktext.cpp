// blocktext.cpp - reader and writer of the block text form (blocktext.h).
// Layer: library (logic_compiler), text/.
#include "text/blocktext.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "base/ebin_errorreporter.h"
#include "base/ebin_ids.h"
#include "base/ebin_lexical.h"
#include "base/ebin_operandcontract.h"
#include "platform/pages.h"
#include "sorn/sorn.h"
#include "sorn/sorn_real.h"

namespace blocktext {
namespace {

// The numbered refusals of the text reader, among them a literal outside
// its range (the texts are in the instruction set's error table).
using logic_compiler::ebin_ids::kErrConstantOutOfRange;
using logic_compiler::ebin_ids::kErrOperandCount;
using logic_compiler::ebin_ids::kErrOperandNotRead;
using logic_compiler::ebin_ids::kErrOperandOutOfRange;
using logic_compiler::ebin_ids::kErrTextNotUnderstood;
using logic_compiler::ebin_ids::kErrUnknownMnemonic;

struct AreaName {
  std::string_view name;
  MoxMemoryRangeEnum area;
  bool bitAddressable;  // references count bits, and a bare reference is a BOOL
};

// ORDER AREA NAMES: every area the form can spell.
constexpr AreaName kAreas[] = {
    {"I", MOX_I, true},   {"Q", MOX_Q, true},   {"AI", MOX_AI, false}, {"AQ", MOX_AQ, false},
    {"M", MOX_M, true},   {"R", MOX_R, false},  {"G", MOX_G, true},    {"T", MOX_T, true},
    {"S", MOX_S, true},   {"SA", MOX_SA, true}, {"SB", MOX_SB, true},  {"SC", MOX_SC, true},
    {"L", MOX_L, false},  {"P", MOX_P, false},  {"W", MOX_W, false},   {"GA", MOX_GA, true},
    {"GB", MOX_GB, true}, {"GC", MOX_GC, true}, {"GD", MOX_GD, true},  {"GE", MOX_GE, true},
};

// References are 1-based 16-bit offsets; bits of a word are 1 to 32.
constexpr long kMaxReference = 65535;
// The code reads a reference as a signed 16-bit number: only 1 to 32767 compile.
constexpr long kMaxCompiledReference = 32767;
constexpr long kMaxBitIndex = 32;
constexpr long kMaxOperandSize = 65535;
constexpr long kMaxNesting = 255;
constexpr long kMaxHintCode = 255;
constexpr long kMaxCommentIndex = 65535;
constexpr long kIntMin = -32768, kIntMax = 65535;
// Digits a float needs at most to come back unchanged.

// kAreas by name: a name of one or two upper-case letters is a slot of
// this table (its first letter, and its second or none), holding its index
// in kAreas plus 1 (0: no area).
constexpr std::size_t AreaSlot(char first, char second) {
  return static_cast<std::size_t>(first - 'A') * 27 +
         (second ? static_cast<std::size_t>(second - 'A') + 1 : 0);
}
constexpr auto kAreaByName = [] {
  std::array<std::uint8_t, 26 * 27> table{};
  for (std::size_t i = 0; i < std::size(kAreas); ++i) {
    const std::string_view n = kAreas[i].name;
    table[AreaSlot(n[0], n.size() > 1 ? n[1] : '\0')] = static_cast<std::uint8_t>(i + 1);
  }
  return table;
}();

const AreaName* FindArea(std::string_view name) {
  auto letter = [](char c) { return c >= 'A' && c <= 'Z'; };
  if (name.empty() || name.size() > 2 || !letter(name[0]) ||
      (name.size() == 2 && !letter(name[1])))
    return nullptr;
  const std::uint8_t at = kAreaByName[AreaSlot(name[0], name.size() == 2 ? name[1] : '\0')];
  return at ? &kAreas[at - 1] : nullptr;
}

const AreaName* FindArea(MoxMemoryRangeEnum area) {
  for (const auto& a : kAreas)
    if (area == a.area) return &a;
  return nullptr;
}

// The text is read in the C locale (the host never sets another).
using logic_compiler::lexical::IsDigit;
using logic_compiler::lexical::IsHexDigit;
using logic_compiler::lexical::IsUpper;
using logic_compiler::lexical::UpperAscii;
// to = from in upper case.
void FoldInto(std::string& to, std::string_view from) {
  to.resize(from.size());
  for (std::size_t i = 0; i < from.size(); ++i) to[i] = UpperAscii(from[i]);
}

// A whole decimal (optionally signed) or 16#hex number within [lo, hi]: at
// most 20 digits, whose value a long long holds.
bool Number(std::string_view text, long long lo, long long hi, long long& out) {
  if (text.empty()) return false;
  std::string_view digits = text;
  bool negative = false;
  if (digits[0] == '-' || digits[0] == '+') {
    negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  const bool hex = digits.size() >= 3 && digits[0] == '1' && digits[1] == '6' && digits[2] == '#';
  if (hex) digits.remove_prefix(3);
  if (digits.empty() || digits.size() > 20) return false;
  constexpr unsigned long long kMax = static_cast<unsigned long long>(LLONG_MAX);
  const unsigned base = hex ? 16 : 10;
  // Up to 15 hex or 18 decimal digits a long long always holds.
  const bool mayOverflow = digits.size() > (hex ? 15u : 18u);
  unsigned long long v = 0;
  for (char c : digits) {
    unsigned d = 0;
    if (IsDigit(c))
      d = static_cast<unsigned>(c - '0');
    else if (hex && IsHexDigit(c))
      d = static_cast<unsigned>(UpperAscii(c) - 'A' + 10);
    else
      return false;
    if (mayOverflow && v > (kMax - d) / base) return false;  // past what a long long holds
    v = v * base + d;
  }
  const long long value = negative ? -static_cast<long long>(v) : static_cast<long long>(v);
  if (value < lo || value > hi) return false;
  out = value;
  return true;
}

// Syntactically a whole number (as Number reads one), whatever its size.
bool WholeNumber(std::string_view text) {
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) text.remove_prefix(1);
  const bool hex = text.substr(0, 3) == "16#";
  if (hex) text.remove_prefix(3);
  if (text.empty()) return false;
  for (char c : text)
    if (!(hex ? IsHexDigit(c) : IsDigit(c))) return false;
  return true;
}

// real -> [ '+' | '-' ] digits [ '.' digits ] [ ( 'E' | 'e' ) [ '+' | '-' ] digits ]:
// the form a REAL is written in (the writer's shortest text of a float is
// one). zero: the digits before the exponent are all 0.
bool RealText(std::string_view text, bool& zero) {
  std::size_t i = 0;
  zero = true;
  const auto digits = [&](bool mantissa) {
    const std::size_t start = i;
    for (; i < text.size() && IsDigit(text[i]); ++i)
      if (mantissa && text[i] != '0') zero = false;
    return i > start;
  };
  const auto sign = [&] {
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  };
  sign();
  if (!digits(true)) return false;
  if (i < text.size() && text[i] == '.' && (++i, !digits(true))) return false;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    sign();
    if (!digits(false)) return false;
  }
  return i == text.size();
}

using logic_compiler::FloatText;

// The '\n' of a text, counted sixteen bytes a step with the processor's
// 128-bit instructions where it has them (each lane counts up to 255 steps
// before the lanes are summed), rather than a search a line.
std::size_t CountNewlines(std::string_view text) {
  std::size_t count = 0, at = 0;
#ifdef __SSE2__
  const __m128i newline = _mm_set1_epi8('\n');
  const __m128i zero = _mm_setzero_si128();
  while (text.size() - at >= 16) {
    __m128i lanes = zero;
    for (int step = 0; step < 255 && text.size() - at >= 16; ++step, at += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
      lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(bytes, newline));
    }
    const __m128i sums = _mm_sad_epu8(lanes, zero);
    count += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
             static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums)));
  }
#endif
  for (; at < text.size(); ++at) count += text[at] == '\n';
  return count;
}

// number: 0, or the message number of a literal outside its range
// (kErrConstantOutOfRange, kErrOperandOutOfRange). compile: the ranges of a
// compile (references 1 to 32767, sizes from 1), which a refusal names.
bool ParseOperandText(std::string_view text, _OperandProxy& operand, std::string& error,
                      unsigned* number = nullptr, bool compile = false);

// The block is built as the text is read, apart from the project: a text
// with a mistake leaves the project without it.
class Reader {
 public:
  Reader(HInstructionSet* set, bool forCompile) : set_(set), forCompile_(forCompile) {}

  // Reads the whole text into the reader's block; nothing reaches a project
  // yet. Refused at the first mistake.
  logic_compiler::ReadResult Parse(std::string_view text);
  // Hands the block read to project (with its accumulator regions).
  EBlockDoc* Build(data::Project& project);
  std::vector<Position>& Positions() { return positions_; }
  const std::array<Position, 3>& RegionPositions() const { return regionsAt_; }
  std::vector<std::uint16_t>& OperandColumns() { return operandColumns_; }

 private:
  // A refusal at the current line, at the column of the field `at` (a view
  // into the current line) when given. Every mistake carries its number:
  // a line not understood 8320, an unknown mnemonic 8321 (the problem is
  // the mnemonic), an operand that cannot be read or compiled 8322,
  // operands that do not match the instruction 8323. The number's text in
  // the instruction set's error table takes the problem as its insert, as
  // every numbered message of the older family is told. False, to stop.
  bool Fail(std::string problem, std::string_view at = {},
            unsigned code = kErrTextNotUnderstood) {
    return Refuse(code, at, {std::move(problem)});
  }
  // A literal outside its range: the numbered message of the instruction
  // set's error table, naming the operand as written and its range.
  bool FailNumbered(unsigned number, std::string_view operand, std::string range) {
    return Refuse(number, operand, {std::string(operand), std::move(range)});
  }
  bool Refuse(unsigned code, std::string_view at, std::vector<std::string> inserts) {
    long column = 0;
    if (at.data() && lineStart_ && at.data() >= lineStart_) column = at.data() - lineStart_ + 1;
    refusal_ = logic_compiler::ReadResult::Refused(code, static_cast<long>(line_), column,
                                                   std::move(inserts));
    return false;
  }
  // Mnemonics, keywords and operands are read in any case.
  static std::string Folded(std::string_view text) {
    std::string upper;
    FoldInto(upper, text);
    return upper;
  }
  Position At(std::string_view field) const {
    return {static_cast<unsigned>(line_), static_cast<unsigned>(field.data() - lineStart_ + 1)};
  }
  // A line's first word as a keyword: as written, or in another case when
  // no mnemonic of the set has that spelling (the HINT instruction is not
  // the 'hint' line).
  bool IsKeyword(std::string_view field, std::string_view keyword) const {
    return SameText(field, keyword) || (Is(field, keyword) && !Find(Folded(field)));
  }
  // The keyword a line's first word is, or kNone: only a word of a
  // keyword's length is compared (a mnemonic is mostly shorter).
  enum class Keyword { kNone, kBlock, kAccumulators, kRung, kComment, kHint, kLock };
  Keyword KeywordOf(std::string_view field) const {
    switch (field.size()) {
      case 4:
        return IsKeyword(field, "rung")   ? Keyword::kRung
               : IsKeyword(field, "hint") ? Keyword::kHint
               : IsKeyword(field, "lock") ? Keyword::kLock
                                          : Keyword::kNone;
      case 5:
        return IsKeyword(field, "block") ? Keyword::kBlock : Keyword::kNone;
      case 7:
        return IsKeyword(field, "comment") ? Keyword::kComment : Keyword::kNone;
      case 12:
        return IsKeyword(field, "accumulators") ? Keyword::kAccumulators : Keyword::kNone;
      default:
        return Keyword::kNone;
    }
  }
  static bool Is(std::string_view field, std::string_view keyword) {
    return field.size() == keyword.size() &&
           std::equal(field.begin(), field.end(), keyword.begin(), [](char a, char b) {
             return a == b || UpperAscii(a) == UpperAscii(b);
           });
  }
  // The definition of a mnemonic given in upper case (the lowest id that
  // has it), or null: the set makes only the definitions a block uses.
  const HInstructionDefinition* Find(const std::string& upper) const {
    if (auto it = byMnemonic_.find(upper); it != byMnemonic_.end()) return it->second;
    HInstructionDefinition* def = nullptr;
    if (!set_ || !set_->QueryByID(set_->IdOfMnemonic(upper), def)) return nullptr;
    byMnemonic_.emplace(upper, def);
    return def;
  }
  // The definition of a mnemonic as written (in any case), or null: the
  // last few found are kept as written, since a block repeats a few
  // mnemonics line after line.
  const HInstructionDefinition* FindWritten(std::string_view field) {
    for (const Recent& r : recent_)
      if (r.def && SameText(r.text, field)) return r.def;
    FoldInto(folded_, field);
    const HInstructionDefinition* def = Find(folded_);
    if (def && field.size() <= kRecentLength) {
      Recent& r = recent_[recentNext_++ % recent_.size()];
      r.text.assign(field);
      r.def = def;
    }
    return def;
  }
  // a == b, a byte at a time (a mnemonic is a few bytes: no call).
  static bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (a[i] != b[i]) return false;
    return true;
  }
  using FieldList = std::vector<std::string_view>;
  bool Header(const FieldList& f);
  bool Accumulators(const FieldList& f);
  bool Lock(const FieldList& f);
  bool Instruction(const FieldList& f);
  bool ReadOperand(std::string_view field, std::size_t k, _OperandProxy& op);
  // The common operand, a plain reference "%AREAn" in upper case (one or
  // two letters, at most five digits) that the run takes: read into op as
  // ReadOperand reads it, without its general road. False for anything
  // else (op untouched), which ReadOperand reads or refuses.
  bool PlainReference(std::string_view field, _OperandProxy& op) const {
    const std::size_t n = field.size();
    if (n < 3 || field[0] != '%') return false;
    std::size_t p = 1;
    while (p < n && p < 4 && IsUpper(field[p])) ++p;
    const std::size_t digits = n - p;
    if (digits == 0 || digits > 5) return false;
    const AreaName* area = FindArea(field.substr(1, p - 1));
    if (!area) return false;
    long v = 0;
    for (std::size_t q = p; q < n; ++q) {
      if (!IsDigit(field[q])) return false;
      v = v * 10 + (field[q] - '0');
    }
    if (v < 1 || v > (forCompile_ ? kMaxCompiledReference : kMaxReference)) return false;
    op.area = area->area;
    op.value = static_cast<std::int32_t>(v);
    op.kind = area->bitAddressable ? PROXY_OP_BOOL : PROXY_OP_WORD;
    op.size = area->bitAddressable ? 1 : 2;
    return true;
  }

  HInstructionSet* set_;
  bool forCompile_;
  // The mnemonics found so far, in upper case.
  mutable std::unordered_map<std::string, const HInstructionDefinition*> byMnemonic_;
  std::string folded_;  // scratch: a field in upper case
  // The mnemonics found last, as written (short ones, kept without a heap
  // block of their own).
  static constexpr std::size_t kRecentLength = 15;
  struct Recent {
    std::string text;
    const HInstructionDefinition* def = nullptr;
  };
  std::array<Recent, 4> recent_;
  // The operand slots of the definitions met, described once each.
  logic_compiler::SlotCache slots_;
  std::size_t recentNext_ = 0;
  std::size_t line_ = 0;
  const char* lineStart_ = nullptr;
  std::vector<Position> positions_;  // of each item, in order
  logic_compiler::ReadResult refusal_;  // the first mistake
  bool haveHeader_ = false;
  std::string name_;
  int language_ = 1;
  bool main_ = true, scheduled_ = false, periodic_ = false;
  bool haveRegions_ = false;
  _AccumulatorProxy regions_{};
  _AccumulatorProxy temporaries_{};
  bool haveLock_ = false;
  BlockLockInfo lock_{};
  std::array<Position, 3> regionsAt_{};  // of the accumulator line's regions
  std::unique_ptr<EBlockDoc> block_;  // made by the 'block' line
  EProgramDataList* list_ = nullptr;  // block_'s list
  std::size_t items_ = 0;
  // The records of the instruction being read: inputs, then outputs (the
  // first few of the store; those past them are a longer line's before).
  // Each operand is read into its record in place, and the instruction
  // makes its operands from them.
  std::vector<_OperandProxy> operands_;
  std::vector<std::uint16_t> operandColumns_;  // of every instruction operand of the block
};

bool Reader::Header(const FieldList& f) {
  if (haveHeader_) return Fail("a second 'block' line", f[0]);
  if (f.size() < 4) return Fail("expected 'block NAME main|subroutine ld|il'", f[0]);
  name_ = f[1];
  if (name_.size() > kMaxNameLength)
    return Fail("block name longer than " + std::to_string(kMaxNameLength), f[1]);
  if (!IsBlockName(name_))
    return Fail("block name '" + name_ + "' may hold only letters, digits and '_'", f[1]);
  if (Is(f[2], "main"))
    main_ = true;
  else if (Is(f[2], "subroutine"))
    main_ = false;
  else
    return Fail("expected 'main' or 'subroutine', got '" + std::string(f[2]) + "'", f[2]);
  if (Is(f[3], "ld"))
    language_ = BLOCK_LD;
  else if (Is(f[3], "il"))
    language_ = BLOCK_IL;
  else
    return Fail("expected the language 'ld' or 'il', got '" + std::string(f[3]) + "'", f[3]);
  for (std::size_t i = 4; i < f.size(); ++i) {
    if (Is(f[i], "scheduled"))
      scheduled_ = true;
    else if (Is(f[i], "periodic"))
      periodic_ = true;
    else
      return Fail("unknown block option '" + std::string(f[i]) + "' (scheduled, periodic)", f[i]);
  }
  haveHeader_ = true;
  block_ = std::make_unique<EBlockDoc>(name_.c_str(), language_, main_);
  list_ = block_->ListContent()->GetDataList();
  return true;
}

bool Reader::Accumulators(const FieldList& f) {
  if (f.size() != 5 && f.size() != 7)
    return Fail("expected 'accumulators %AREAn NESTING %AREAn NESTING [%AREAn NESTING]'", f[0]);
  _OperandProxy b{}, i{};
  long long nb = 0, ni = 0;
  std::string why;
  if (!ParseOperandText(Folded(f[1]), b, why) || b.area == MOX_CONST || b.area == MOX_WIRE)
    return Fail("boolean accumulator region: " + (why.empty() ? "not a memory address" : why),
                f[1]);
  if (!ParseOperandText(Folded(f[3]), i, why) || i.area == MOX_CONST || i.area == MOX_WIRE)
    return Fail("integer accumulator region: " + (why.empty() ? "not a memory address" : why),
                f[3]);
  if (!Number(f[2], 1, kMaxNesting, nb))
    return Fail("nesting must be 1 to " + std::to_string(kMaxNesting), f[2]);
  if (!Number(f[4], 1, kMaxNesting, ni))
    return Fail("nesting must be 1 to " + std::to_string(kMaxNesting), f[4]);
  regions_ = {static_cast<BYTE>(nb), b.area, static_cast<WORD>(b.value),
              static_cast<BYTE>(ni), i.area, static_cast<WORD>(i.value)};
  // The boolean temporaries of the LD-to-IL conversion (record type 1);
  // without them type 1 is the accumulator regions.
  temporaries_ = regions_;
  if (f.size() == 7) {
    _OperandProxy t{};
    long long nt = 0;
    if (!ParseOperandText(f[5], t, why) || t.area == MOX_CONST || t.area == MOX_WIRE)
      return Fail("conversion temporaries: " + (why.empty() ? "not a memory address" : why));
    if (!Number(f[6], 1, kMaxNesting, nt))
      return Fail("nesting must be 1 to " + std::to_string(kMaxNesting));
    // Apart from ENO, the boolean levels and the bit above the deepest,
    // which the converted code writes as it goes.
    const long long bFirst = b.value & 0xFFFF, bLast = bFirst + nb + 1;
    const long long tFirst = t.value & 0xFFFF, tLast = tFirst + nt - 1;
    if (t.area == b.area && tFirst <= bLast && bFirst <= tLast)
      return Fail("the conversion temporaries " + std::string(f[5]) + " " + std::string(f[6]) +
                      " overlap the boolean accumulators " + std::string(f[1]) + " " +
                      std::string(f[2]) + " (ENO and the nesting levels, " +
                      std::to_string(nb + 2) + " bits)",
                  f[5], kErrOperandNotRead);
    temporaries_.boolMaxNesting = static_cast<BYTE>(nt);
    temporaries_.boolArea = t.area;
    temporaries_.boolStart = static_cast<WORD>(t.value);
    regionsAt_[2] = At(f[5]);
  }
  regionsAt_[0] = At(f[1]);
  regionsAt_[1] = At(f[3]);
  haveRegions_ = true;
  return true;
}

// "lock STATUS PASSWORD1 PASSWORD2 PASSWORD3 ENCRYPTED STAMP": the block's
// lock as its block file's header holds it (status, the three password
// bytes in file order and the encrypted byte 0 to 255 each, the time stamp
// 0 to 65535).
bool Reader::Lock(const FieldList& f) {
  constexpr const char* kForm = "expected 'lock STATUS PASSWORD1 PASSWORD2 PASSWORD3 ENCRYPTED STAMP'";
  if (haveLock_) return Fail("a second 'lock' line", f[0]);
  if (f.size() != 7) return Fail(kForm, f[0]);
  static constexpr const char* kField[6] = {"the lock status", "a password byte",
                                            "a password byte", "a password byte",
                                            "the encrypted byte", "the time stamp"};
  long long v[6] = {};
  for (std::size_t k = 0; k < 6; ++k) {
    const long long most = k == 5 ? 0xFFFF : 0xFF;
    if (!Number(f[k + 1], 0, most, v[k]))
      return Fail(std::string(kField[k]) + " must be 0 to " + std::to_string(most), f[k + 1]);
  }
  lock_ = BlockLockInfo{};
  lock_.status = static_cast<DWORD>(v[0]);
  for (std::size_t k = 0; k < 3; ++k) lock_.password[k] = static_cast<BYTE>(v[k + 1]);
  lock_.encryptedByte = static_cast<BYTE>(v[4]);
  lock_.timeStamp = static_cast<WORD>(v[5]);
  // A lock of all zeros is a block without one: the line is left out.
  if (!HasLock(lock_)) return Fail("a lock of all zeros is no lock: leave the line out", f[0]);
  haveLock_ = true;
  return true;
}

bool Reader::Instruction(const FieldList& f) {
  const HInstructionDefinition* def = FindWritten(f[0]);
  if (!def) return Fail(std::string(f[0]), f[0], kErrUnknownMnemonic);
  std::size_t stored = 0;  // operands_[0, stored): this line's
  const std::size_t firstOperand = operandColumns_.size();
  const auto wantIn = static_cast<std::size_t>(def->GetInputOperandCount());
  const auto wantOut = static_cast<std::size_t>(def->GetOutputOperandCount());
  // The shape is known from the fields: the operands before "->" are the
  // inputs, those after it the outputs; without "->" the operands fill the
  // inputs first, then the outputs.
  // (The fields as an array: their count is read once.)
  const std::string_view* const field = f.data();
  const std::size_t fields = f.size();
  std::size_t arrowAt = 0;
  for (std::size_t k = 1; k < fields; ++k) {
    if (field[k].size() == 2 && field[k][0] == '-' && field[k][1] == '>') {
      if (arrowAt) return Fail("a second '->'", field[k]);
      arrowAt = k;
    }
  }
  const std::size_t written = fields - 1 - (arrowAt ? 1 : 0);
  const std::size_t nIn = arrowAt ? arrowAt - 1 : std::min(written, wantIn);
  const std::size_t nOut = written - nIn;
  const logic_compiler::InstructionSlots& slots = slots_.Of(*def, set_->GetGeneration());
  // A shape the instruction does not take is refused once every operand
  // was read (an operand that cannot be read is told first).
  const bool shapeTaken = logic_compiler::IsAcceptedShape(slots, nIn, nOut);
  const bool declared = nIn == slots.wantIn && nOut == slots.wantOut;
  // The operands go to the store as read: the inputs, then the outputs
  // (those beyond the ones the instruction takes are counted only). Room
  // for a record a field is made once.
  if (operands_.size() < fields) operands_.resize(fields);
  _OperandProxy* const record = operands_.data();
  std::size_t in = 0, out = 0;
  for (std::size_t k = 1; k < fields; ++k) {
    if (k == arrowAt) continue;
    // Read into the store's next record (kept only when it is stored).
    _OperandProxy& op = record[stored];
    op = _OperandProxy{};
    bool plain = PlainReference(field[k], op);
    if (!plain) {
      if (!ReadOperand(field[k], k, op)) {
        operandColumns_.resize(firstOperand);
        return false;
      }
      plain = op.area != MOX_CONST && op.area != MOX_WIRE &&
              std::find(field[k].begin(), field[k].end(), ':') == field[k].end();
    }
    const bool output = in == nIn;
    const std::size_t index = output ? out++ : in++;
    if (!shapeTaken || (output && index >= wantOut)) continue;
    // A reference without a written size is spelled plain: it takes the
    // size its place gives (the operand contract of the library knows it;
    // a line of the declared shape holds its operands at their slots in
    // order, as SlotOf says).
    if (plain) {
      if (const logic_compiler::OperandSlot* slot =
              declared ? (output ? slots.outputs : slots.inputs).data() + index
                       : logic_compiler::SlotOf(slots, nIn, nOut, output, static_cast<int>(index)))
        logic_compiler::SizePlainOperand(*slot, op);
    }
    ++stored;
    operandColumns_.push_back(static_cast<std::uint16_t>(field[k].data() - lineStart_ + 1));
  }
  if (!shapeTaken) {
    return Fail(std::string(f[0]) + " takes " + std::to_string(wantIn) + " input(s) and " +
                    std::to_string(wantOut) + " output(s), the line gives " + std::to_string(nIn) +
                    " and " + std::to_string(nOut),
                f[0], kErrOperandCount);
  }
  const std::span<const _OperandProxy> all(record, stored);
  data::ListBuilder(list_).InstructionFrom(def->GetInstID(), all.first(nIn), all.subspan(nIn));
  ++items_;
  Position at = At(f[0]);
  at.firstOperand = static_cast<std::uint32_t>(firstOperand);
  at.inputs = static_cast<std::uint16_t>(nIn);
  at.outputs = static_cast<std::uint16_t>(nOut);
  positions_.push_back(at);
  return true;
}

// Operand k of an instruction line, read into op; false (refused) when it
// cannot be read or, for a compile, cannot be compiled.
bool Reader::ReadOperand(std::string_view field, std::size_t k, _OperandProxy& op) {
  std::string why;
  // Operands are read in upper case; most are written so.
  std::string_view text = field;
  if (std::any_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; })) {
    FoldInto(folded_, text);
    text = folded_;
  }
  unsigned number = 0;
  if (!ParseOperandText(text, op, why, &number, forCompile_)) {
    if (number) return FailNumbered(number, field, why);
    return Fail("operand " + std::to_string(k) + " '" + std::string(field) + "': " + why, field,
                kErrOperandNotRead);
  }
  if (forCompile_ && op.bitIndex != 0)
    return Fail("operand " + std::to_string(k) + " '" + std::string(field) +
                    "': the older family's code addresses whole references, not a bit of one",
                field, kErrOperandNotRead);
  // ":0", ":B0", ":X0": an operand of no bytes or bits addresses nothing.
  if (forCompile_ && op.area != MOX_CONST && op.area != MOX_WIRE && op.size == 0)
    return FailNumbered(kErrOperandOutOfRange, field,
                        "an operand of no bytes or bits addresses nothing: its size must be 1 to " +
                            std::to_string(kMaxOperandSize));
  return true;
}

logic_compiler::ReadResult Reader::Parse(std::string_view text) {
  using logic_compiler::ReadResult;
  if (!set_) return ReadResult::Refused("no instruction set");
  if (text.size() > kMaxTextBytes)
    return ReadResult::Refused(kErrTextNotUnderstood, 0,
                               {"larger than " + std::to_string(kMaxTextBytes) + " bytes"});
  // One item a line (at most kMaxItems): room for their positions at once,
  // without the slack of growing, its pages made in one call.
  const std::size_t lines = 1 + CountNewlines(text);
  positions_.reserve(std::min<std::size_t>(lines, kMaxItems + 1));
  platform::MakePagesPresent(positions_.data(), positions_.capacity() * sizeof(Position));
  FieldList f;
  bool ok = true;
  logic_compiler::lexical::Lines cursor(text);
  // A line's blanks ('\r' among them) separate its fields; comment -> '#'
  // ...: a field that starts with '#' and all after it are no fields (a
  // '#' inside an operand, as in 16#FF or DINT#5, is part of it).
  for (std::string_view line;
       ok && (f.clear(), cursor.NextWords(line, f, logic_compiler::lexical::WordComment::kAtWordStart));) {
    ++line_;
    if (line.size() > kMaxLineBytes) {
      ok = Fail("line longer than " + std::to_string(kMaxLineBytes) + " bytes");
      break;
    }
    lineStart_ = line.data();
    if (f.empty()) continue;
    const Keyword keyword = KeywordOf(f[0]);
    if (keyword == Keyword::kBlock) {
      ok = Header(f);
      continue;
    }
    if (!haveHeader_) {
      ok = Fail("expected the 'block' line first", f[0]);
      break;
    }
    if (items_ >= kMaxItems) {
      ok = Fail("more than " + std::to_string(kMaxItems) + " items", f[0]);
      break;
    }
    long long a = 0, b = 0;
    if (keyword == Keyword::kAccumulators) {
      ok = Accumulators(f);
    } else if (keyword == Keyword::kLock) {
      ok = Lock(f);
    } else if (keyword == Keyword::kRung) {
      if (f.size() != 1) {
        ok = Fail("'rung' takes nothing after it", f[1]);
      } else {
        data::ListBuilder(list_).Rung();
        ++items_;
        positions_.push_back(At(f[0]));
      }
    } else if (keyword == Keyword::kComment) {
      if (f.size() != 2 || !Number(f[1], 0, kMaxCommentIndex, a)) {
        ok = Fail("expected 'comment INDEX' with an index 0 to " + std::to_string(kMaxCommentIndex),
                  f.size() > 1 ? f[1] : f[0]);
      } else {
        data::ListBuilder(list_).Comment(static_cast<WORD>(a));
        ++items_;
        positions_.push_back(At(f[0]));
      }
    } else if (keyword == Keyword::kHint) {
      if (f.size() != 3 || !Number(f[1], 0, kMaxHintCode, a) || !Number(f[2], 0, kMaxHintCode, b)) {
        ok = Fail("expected 'hint MAJOR MINOR', each 0 to " + std::to_string(kMaxHintCode), f[0]);
      } else {
        data::ListBuilder(list_).Hint(static_cast<int>(a), static_cast<int>(b));
        ++items_;
        positions_.push_back(At(f[0]));
      }
    } else {
      ok = Instruction(f);
    }
  }
  if (ok && !haveHeader_) {
    line_ = line_ ? line_ : 1;
    lineStart_ = nullptr;
    ok = Fail("no 'block' line");
  }
  return ok ? ReadResult::Read() : refusal_;
}

EBlockDoc* Reader::Build(data::Project& project) {
  block_->GetHeader()->Schedule()->GetScheduleObj()->SetScheduled(scheduled_ ? 1 : 0);
  block_->SetProjectHasPeriodicSubroutine(periodic_ ? 1 : 0);
  if (haveLock_) block_->GetHeader()->Lock()->SetLockInfoAndConvert(&lock_, 0);
  if (haveRegions_) {
    project.VarDec().SetAccumulatorProxy(regions_, ACCUM_TYPE_0);
    project.VarDec().SetAccumulatorProxy(temporaries_, ACCUM_TYPE_1);
  }
  list_ = nullptr;
  return project.AddBlock(std::move(block_));
}

// A constant or the wire ("-"): an INT, DINT# or REAL# literal.
bool ParseConstantText(std::string_view text, _OperandProxy& operand, std::string& error,
                       unsigned& code) {
  if (text == "-") {
    operand.area = MOX_WIRE;
    return true;
  }
  long long v = 0;
  if (text.substr(0, 5) == "DINT#") {
    // A decimal DINT is a signed value of 32 bits; a 16# one names the bits
    // (DINT#16#FFFFFFFF is -1).
    const bool bits = text.substr(5, 3) == "16#";
    if (!Number(text.substr(5), INT32_MIN, bits ? UINT32_MAX : INT32_MAX, v)) {
      if (WholeNumber(text.substr(5))) code = kErrConstantOutOfRange;
      error =
          "a DINT constant must be a whole number from -2147483648 to 2147483647 (or 16# and "
          "up to 8 hex digits)";
      return false;
    }
    operand.area = MOX_CONST;
    operand.kind = PROXY_OP_DINT_CONST;
    operand.size = 4;
    operand.value = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    return true;
  }
  if (text.substr(0, 5) == "REAL#") {
    const std::string_view number = text.substr(5);
    bool zero = false;
    if (!RealText(number, zero)) {
      // Only the decimal form: the C conversion would also take hex
      // (0x10), INF, NAN and a point without digits on one side.
      error =
          "a REAL constant is written as digits with an optional fraction and exponent "
          "(REAL#1.5, REAL#-2.5E-3)";
      return false;
    }
    // Rounded once to the nearest float, subnormals included (REAL#1.4E-45
    // is the smallest), by the reader every road of both families reads a
    // real with; a number too large for a REAL, or too small to be told
    // from 0, is refused, not taken as infinity or 0.
    std::uint64_t bits = 0;
    if (sorn::ReadNearestReal(number, 4, bits) != sorn::RealRead::kRead) {
      code = kErrConstantOutOfRange;
      error = "a REAL constant must be a number a REAL holds: 0, or about 1.4E-45 to 3.4E38 in size";
      return false;
    }
    operand.area = MOX_CONST;
    operand.kind = PROXY_OP_REAL_CONST;
    operand.size = 4;
    const auto f = static_cast<std::uint32_t>(bits);
    std::memcpy(&operand.value, &f, sizeof f);
    return true;
  }
  const std::string_view number = text.substr(0, 4) == "INT#" ? text.substr(4) : text;
  if (!Number(number, kIntMin, kIntMax, v)) {
    if (WholeNumber(number)) {
      code = kErrConstantOutOfRange;
      error = "an INT constant must be a whole number from -32768 to 65535";
      return false;
    }
    error = "expected a %-address, '-' or a constant (INT from -32768 to 65535, DINT#, REAL#)";
    return false;
  }
  operand.area = MOX_CONST;
  operand.kind = PROXY_OP_INT_CONST;
  operand.size = 2;
  operand.value = static_cast<std::int32_t>(v);
  return true;
}

// A %-address: area, reference, then a bit (".BIT") or a size (":SIZE").
bool ParseAddressText(std::string_view text, _OperandProxy& operand, std::string& error,
                      unsigned& code, bool compile) {
  const long maxReference = compile ? kMaxCompiledReference : kMaxReference;
  long long v = 0;
  std::size_t p = 1;
  while (p < text.size() && IsUpper(text[p])) ++p;
  const AreaName* area = FindArea(text.substr(1, p - 1));
  if (!area) {
    error = "unknown memory area '%" + std::string(text.substr(1, p - 1)) + "'";
    return false;
  }
  // The digits of the reference: up to nine read here, more (leading
  // zeros) by Number.
  std::size_t q = p;
  while (q < text.size() && IsDigit(text[q])) ++q;
  for (std::size_t d = p; d < q && d - p < 9; ++d) v = v * 10 + (text[d] - '0');
  bool inRange = false;
  if (q > p && q - p <= 9)
    inRange = v >= 1 && v <= maxReference;
  else
    inRange = Number(text.substr(p, q - p), 1, maxReference, v);
  if (!inRange) {
    if (q > p) code = kErrOperandOutOfRange;
    error = "the reference must be 1 to " + std::to_string(maxReference);
    return false;
  }
  operand.area = area->area;
  operand.value = static_cast<std::int32_t>(v);
  operand.kind = area->bitAddressable ? PROXY_OP_BOOL : PROXY_OP_WORD;
  operand.size = area->bitAddressable ? 1 : 2;
  if (q == text.size()) return true;
  long long n = 0;
  if (text[q] == '.' && Number(text.substr(q + 1), 1, kMaxBitIndex, n)) {
    operand.kind = PROXY_OP_BOOL;
    operand.size = 1;
    operand.bitIndex = static_cast<std::int8_t>(n);
    return true;
  }
  if (text[q] == '.' && WholeNumber(text.substr(q + 1))) {
    code = kErrOperandOutOfRange;
    error = "the bit must be 1 to " + std::to_string(kMaxBitIndex);
    return false;
  }
  // size -> ':' ( digits | 'B' digits | 'X' digits )
  if (text[q] == ':' && q + 1 < text.size()) {
    const char form = text[q + 1];
    const bool lettered = form == 'B' || form == 'X';
    if (Number(text.substr(q + (lettered ? 2 : 1)), 0, kMaxOperandSize, n)) {
      operand.kind = form == 'B' ? PROXY_OP_BYTE : form == 'X' ? PROXY_OP_BOOL : PROXY_OP_WORD;
      operand.size = static_cast<std::uint32_t>(n);
      return true;
    }
    if (WholeNumber(text.substr(q + (lettered ? 2 : 1)))) {
      code = kErrOperandOutOfRange;
      error = std::string("the size must be ") + (compile ? "1" : "0") + " to " +
              std::to_string(kMaxOperandSize);
      return false;
    }
  }
  error =
      "after the reference only '.BIT' (1 to 32), ':SIZE' (bytes), ':BSIZE' (a byte operand of "
      "SIZE bytes) or ':XSIZE' (a bit range of SIZE) may follow";
  return false;
}

bool ParseOperandText(std::string_view text, _OperandProxy& operand, std::string& error,
                      unsigned* number, bool compile) {
  operand = _OperandProxy{};
  unsigned ignored = 0;
  unsigned& code = number ? *number : ignored;
  code = 0;
  // An address (the common operand) is none of the forms before it.
  if (!text.empty() && text[0] == '%') return ParseAddressText(text, operand, error, code, compile);
  return ParseConstantText(text, operand, error, code);
}

void AppendNumber(std::string& out, long long v) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

// The most bytes an operand's text takes ("REAL#" and the shortest text of
// a float, "DINT#-2147483648", "%AI65535:B65535"), with room to spare.
constexpr std::size_t kOperandRoom = 48;

char* PutNumber(char* out, long long v) { return std::to_chars(out, out + 24, v).ptr; }
char* PutText(char* out, std::string_view s) {
  std::memcpy(out, s.data(), s.size());
  return out + s.size();
}

// Writes the text form of op at out (room for kOperandRoom bytes): the end
// of what it wrote, or null for kinds the form cannot spell.
char* PutOperand(const _OperandProxy& op, char* out) {
  if (op.area == MOX_WIRE) {
    *out++ = '-';
    return out;
  }
  if (op.area == MOX_CONST) {
    if (op.kind == PROXY_OP_INT_CONST && op.size == 2 && op.value >= kIntMin &&
        op.value <= kIntMax)
      return PutNumber(out, op.value);
    if (op.kind == PROXY_OP_DINT_CONST && op.size == 4)
      return PutNumber(PutText(out, "DINT#"), op.value);
    if (op.kind == PROXY_OP_REAL_CONST && op.size == 4) {
      float f = 0;
      std::memcpy(&f, &op.value, sizeof f);
      if (!std::isfinite(f)) return nullptr;
      return PutText(PutText(out, "REAL#"), FloatText(f));
    }
    return nullptr;
  }
  const AreaName* area = FindArea(op.area);
  if (!area || op.value < 1 || op.value > kMaxReference) return nullptr;
  *out++ = '%';
  out = PutNumber(PutText(out, area->name), op.value);
  if (op.bitIndex > 0 && op.bitIndex <= kMaxBitIndex && op.kind == PROXY_OP_BOOL && op.size == 1) {
    *out++ = '.';
    return PutNumber(out, op.bitIndex);
  }
  if (op.bitIndex != 0) return nullptr;
  if (op.kind == PROXY_OP_BOOL && op.size == 1 && area->bitAddressable) return out;
  if (op.kind == PROXY_OP_WORD && op.size == 2 && !area->bitAddressable) return out;
  if (op.size > kMaxOperandSize) return nullptr;
  if (op.kind == PROXY_OP_WORD) {
    *out++ = ':';
  } else if (op.kind == PROXY_OP_BYTE) {
    out = PutText(out, ":B");
  } else if (op.kind == PROXY_OP_BOOL) {
    out = PutText(out, ":X");
  } else {
    return nullptr;
  }
  return PutNumber(out, op.size);
}

// Appends the text form of op to text (the spelling FormatOperand gives);
// false for kinds the form cannot spell, text then as it was.
bool AppendOperand(const _OperandProxy& op, std::string& text) {
  char buf[kOperandRoom];
  const char* end = PutOperand(op, buf);
  if (!end) return false;
  text.append(buf, static_cast<std::size_t>(end - buf));
  return true;
}

// A 16-bit constant holds the same bits whether it was written -1 or 65535;
// it is spelled by the type of the input it goes to: signed for an INT,
// unsigned for a WORD or UINT (a block file keeps only the bits).
_OperandProxy SpelledByInputType(const _OperandProxy& op, const HInstructionDefinition& def,
                                 int input) {
  _OperandProxy spelled = op;
  EDataType type{};
  if (op.area != MOX_CONST || op.kind != PROXY_OP_INT_CONST || op.size != 2 ||
      op.value < kIntMin || op.value > kIntMax || input < 0 ||
      !def.GetInputOperandDataType(input, type))
    return spelled;
  const auto bits = static_cast<std::uint16_t>(op.value);
  if (type == DT_INT) spelled.value = static_cast<std::int16_t>(bits);
  if (type == DT_WORD || type == DT_UINT) spelled.value = bits;
  return spelled;
}

// Writes an operand, or the power-flow gap at its position, at out (room
// for kOperandRoom bytes): the end of what it wrote, or null. A power-flow
// position the decompiler passed over holds no operand; it is written as
// the power-flow operand "-".
char* PutOperandOrGap(const _OperandProxy& op, int requiresFlow, char* out) {
  if (char* end = PutOperand(op, out)) return end;
  if (!requiresFlow || op.area != MOX_NONE) return nullptr;
  *out++ = '-';
  return out;
}

}  // namespace

bool ParseOperand(const std::string& text, _OperandProxy& operand, std::string& error) {
  return ParseOperandText(text, operand, error);
}

bool FormatOperand(const _OperandProxy& op, std::string& text) {
  text.clear();
  return AppendOperand(op, text);
}

logic_compiler::ReadResult Read(const std::string& text, HInstructionSet* set,
                                data::Project& project, EBlockDoc*& block, bool forCompile,
                                std::vector<Position>* positions,
                                std::vector<std::uint16_t>* operandColumns,
                                std::array<Position, 3>* regionsAt) {
  block = nullptr;
  Reader reader(set, forCompile);
  if (logic_compiler::ReadResult read = reader.Parse(text); !read.Ok()) return read;
  block = reader.Build(project);
  if (positions) positions->swap(reader.Positions());
  if (operandColumns) operandColumns->swap(reader.OperandColumns());
  if (regionsAt) *regionsAt = reader.RegionPositions();
  return logic_compiler::ReadResult::Read();
}

std::string Message(const logic_compiler::ReadResult& read, std::string_view file) {
  std::string out(file);
  if (read.line != 0) {
    out += ':';
    out += std::to_string(read.line);
    if (read.column != 0) {
      out += ':';
      out += std::to_string(read.column);
    }
  }
  if (read.number == 0) return out + ": " + read.Text();
  // The number's text with its inserts: the problem, or an operand as
  // written and its range.
  CString text;
  const std::vector<std::string>& in = read.inserts;
  if (in.empty())
    SornCreateError(read.number, 0, text);
  else if (in.size() == 1)
    SornFormatError(read.number, 0, text, "s", in[0].c_str());
  else
    SornFormatError(read.number, 0, text, "ss", in[0].c_str(), in[1].c_str());
  return out + ": error " + std::to_string(read.number) + ": " + text.GetString();
}

namespace {

// The block's first line ("block NAME main|subroutine ld|il [scheduled]
// [periodic]"); false with error for a block of another language.
bool AppendBlockLine(EBlockDoc& block, std::string& text, std::string& error) {
  text += "block ";
  text += block.GetName().str();
  text += block.IsMainBlock() ? " main" : " subroutine";
  const int type = block.GetHeader()->Basic()->GetBlockType();
  if (type != BLOCK_LD && type != BLOCK_IL) {
    error = "only LD and IL blocks have a text form";
    return false;
  }
  text += type == BLOCK_LD ? " ld" : " il";
  if (block.GetHeader()->Schedule()->GetScheduleObj()->IsScheduled()) text += " scheduled";
  if (block.ProjectHasPeriodicSubroutine()) text += " periodic";
  text += '\n';
  return true;
}

// The accumulator line of a block with accumulator regions (and its
// conversion temporaries when they differ); nothing without regions.
bool AppendAccumulatorLine(const EVarDecDoc* varDec, std::string& text, std::string& error) {
  _AccumulatorProxy regions{};
  if (varDec && varDec->GetAccumulatorProxy(regions, ACCUM_TYPE_0)) {
    const AreaName* b = FindArea(regions.boolArea);
    const AreaName* i = FindArea(regions.intArea);
    if (!b || !i) {
      error = "accumulator regions in an area the form cannot spell";
      return false;
    }
    // " %AREAn NESTING"
    auto region = [&text](const AreaName* area, WORD start, BYTE nesting) {
      text += " %";
      text += area->name;
      AppendNumber(text, start);
      text += ' ';
      AppendNumber(text, nesting);
    };
    text += "accumulators";
    region(b, regions.boolStart, regions.boolMaxNesting);
    region(i, regions.intStart, regions.intMaxNesting);
    _AccumulatorProxy temporaries{};
    if (varDec->GetAccumulatorProxy(temporaries, ACCUM_TYPE_1) &&
        (temporaries.boolArea != regions.boolArea || temporaries.boolStart != regions.boolStart ||
         temporaries.boolMaxNesting != regions.boolMaxNesting)) {
      const AreaName* t = FindArea(temporaries.boolArea);
      if (!t) {
        error = "conversion temporaries in an area the form cannot spell";
        return false;
      }
      region(t, temporaries.boolStart, temporaries.boolMaxNesting);
    }
    text += '\n';
  }
  return true;
}

// The lock line of a locked block; nothing for a block without a lock.
void AppendLockLine(EBlockDoc& block, std::string& text) {
  BlockLockInfo lock{};
  if (block.GetHeader()->Lock()->GetBlockLockInfo(&lock)) text += LockLine(lock);
}

// An instruction's line without its line feed: the mnemonic, the inputs,
// "->" and the outputs. The line is written in place, in room made for
// its longest form.
bool AppendInstructionLine(EInstruction* ins, HInstructionSet* set,
                           logic_compiler::SlotCache& slots, std::string& text,
                           std::string& error) {
  HInstructionDefinition* def = nullptr;
  if (!set->QueryByID(ins->GetInstructionIndex(), def) || !def) {
    error = "instruction id " + std::to_string(ins->GetInstructionIndex()) +
            " is not in the instruction set";
    return false;
  }
  const int nIn = ins->GetInputOperandCount(), nOut = ins->GetOutputOperandCount();
  const std::string_view mnemonic = def->Mnemonic();
  const std::size_t start = text.size();
  text.resize(start + 2 + mnemonic.size() + 3 +
              static_cast<std::size_t>(nIn + nOut) * (1 + kOperandRoom));
  char* out = PutText(text.data() + start, "  ");
  out = PutText(out, mnemonic);
  const logic_compiler::InstructionSlots& described = slots.Of(*def, set->GetGeneration());
  for (int k = 0; k < nIn; ++k) {
    *out++ = ' ';
    const int declared = logic_compiler::DeclaredIndex(
        described, static_cast<std::size_t>(nIn), static_cast<std::size_t>(nOut), false, k);
    out = PutOperandOrGap(SpelledByInputType(ins->GetNthInputOperand(k)->Proxy(), *def,
                                             declared >= 0 ? declared : k),
                          def->DoesThisInputOperandRequireFlow(k), out);
    if (!out) {
      text.resize(start);
      error = std::string(def->Mnemonic()) + ": input " + std::to_string(k) + " has no text form";
      return false;
    }
  }
  if (nIn > 0 && nOut > 0) out = PutText(out, " ->");
  for (int k = 0; k < nOut; ++k) {
    *out++ = ' ';
    out = PutOperandOrGap(ins->GetNthOutputOperand(k)->Proxy(),
                          def->DoesThisOutputOperandRequireFlow(k), out);
    if (!out) {
      text.resize(start);
      error = std::string(def->Mnemonic()) + ": output " + std::to_string(k) + " has no text form";
      return false;
    }
  }
  text.resize(static_cast<std::size_t>(out - text.data()));
  return true;
}

}  // namespace

bool Write(EBlockDoc& block, HInstructionSet* set, const EVarDecDoc* varDec, const Sink& sink,
           std::string& error) {
  if (!set) {
    error = "no instruction set";
    return false;
  }
  // The text gathers in a piece of about kWritePieceBytes that is handed to
  // the sink and started again: the whole text is never held.
  std::string text;
  text.reserve(kWritePieceBytes + kMaxLineBytes);
  auto hand = [&](bool last) {
    if (!last && text.size() < kWritePieceBytes) return true;
    if (!text.empty() && !sink(text)) {
      error = "the text could not be written";
      return false;
    }
    text.clear();
    return true;
  };
  if (!AppendBlockLine(block, text, error) || !AppendAccumulatorLine(varDec, text, error))
    return false;
  AppendLockLine(block, text);
  EProgramDataList* list = block.ListContent()->GetDataList();
  logic_compiler::SlotCache slots;
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    auto* item = static_cast<ETarvikObject*>(list->GetNext(pos));
    const bool written = VisitTarvikItem(
        item, TarvikOverloads{
                  [&](ERung*) {
                    text += "rung\n";
                    return true;
                  },
                  [&](EFloatingComment* comment) {
                    text += "  comment ";
                    AppendNumber(text, comment->GetCommentIndex());
                    text += '\n';
                    return true;
                  },
                  [&](EILHint* h) {
                    text += "  hint ";
                    AppendNumber(text, h->GetMajor());
                    text += ' ';
                    AppendNumber(text, h->GetMinor());
                    text += '\n';
                    return true;
                  },
                  [&](EInstruction* instruction) {
                    if (!AppendInstructionLine(instruction, set, slots, text, error)) return false;
                    text += '\n';
                    return true;
                  },
                  [&](ETarvikObject* other) {
                    error = "an item of class " + std::to_string(other->GetClassType()) +
                            " has no text form";
                    return false;
                  }});
    if (!written || !hand(false)) return false;
  }
  return hand(true);
}

bool Write(EBlockDoc& block, HInstructionSet* set, const EVarDecDoc* varDec, std::string& out,
           std::string& error) {
  std::string whole;
  if (!Write(
          block, set, varDec,
          [&whole](std::string_view piece) {
            whole.append(piece);
            return true;
          },
          error))
    return false;
  out.swap(whole);
  return true;
}

bool IsBlockName(std::string_view name) {
  return !name.empty() && name.size() <= kMaxNameLength &&
         std::all_of(name.begin(), name.end(), [](char c) {
           return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
         });
}

bool HasLock(const BlockLockInfo& lock) {
  return lock.status != 0 || lock.password[0] != 0 || lock.password[1] != 0 ||
         lock.password[2] != 0 || lock.encryptedByte != 0 || lock.timeStamp != 0;
}

std::string LockLine(const BlockLockInfo& lock) {
  if (!HasLock(lock)) return {};
  char line[64];
  std::snprintf(line, sizeof line, "lock %u 16#%02X 16#%02X 16#%02X 16#%02X 16#%04X\n",
                static_cast<unsigned>(lock.status & 0xFF), lock.password[0], lock.password[1],
                lock.password[2], lock.encryptedByte, lock.timeStamp);
  return line;
}

}  // namespace blocktext
