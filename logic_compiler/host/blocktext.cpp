// blocktext.cpp - reader and writer of the block text form (blocktext.h).
// Layer: host (logic_compiler/host).
#include "blocktext.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "sorn/sorn.h"
#include "base/ebin_errorreporter.h"

namespace blocktext {
namespace {

using logic_compiler::kErrOperandCount;
using logic_compiler::kErrOperandNotRead;
using logic_compiler::kErrTextNotUnderstood;
using logic_compiler::kErrUnknownMnemonic;

struct AreaName {
  const char* name;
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
// The numbered refusals of a literal outside its range (the texts are in
// the instruction set's error table).
constexpr unsigned kConstantOutOfRange = 8313;
constexpr unsigned kOperandOutOfRange = 8314;
// Digits a float needs at most to come back unchanged.
constexpr int kFloatDigits = 9;

const AreaName* FindArea(std::string_view name) {
  for (const auto& a : kAreas)
    if (name == a.name) return &a;
  return nullptr;
}

const AreaName* FindArea(MoxMemoryRangeEnum area) {
  for (const auto& a : kAreas)
    if (area == a.area) return &a;
  return nullptr;
}

// A whole decimal (optionally signed) or 16#hex number within [lo, hi].
bool Number(std::string_view text, long long lo, long long hi, long long& out) {
  if (text.empty()) return false;
  std::string_view digits = text;
  int base = 10;
  bool negative = false;
  if (digits[0] == '-' || digits[0] == '+') {
    negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  if (digits.substr(0, 3) == "16#") {
    base = 16;
    digits.remove_prefix(3);
  }
  if (digits.empty() || digits.size() > 20) return false;
  for (char c : digits)
    if (!(base == 10 ? std::isdigit(static_cast<unsigned char>(c))
                     : std::isxdigit(static_cast<unsigned char>(c))))
      return false;
  long long v = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v, base);
  if (ec != std::errc() || end != digits.data() + digits.size()) return false;
  if (negative) v = -v;
  if (v < lo || v > hi) return false;
  out = v;
  return true;
}

// Syntactically a whole number (as Number reads one), whatever its size.
bool WholeNumber(std::string_view text) {
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) text.remove_prefix(1);
  const bool hex = text.substr(0, 3) == "16#";
  if (hex) text.remove_prefix(3);
  if (text.empty()) return false;
  for (char c : text)
    if (!(hex ? std::isxdigit(static_cast<unsigned char>(c))
              : std::isdigit(static_cast<unsigned char>(c))))
      return false;
  return true;
}

std::string FloatText(float f) {
  char buf[64];
  for (int digits = 1; digits <= kFloatDigits; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(f));
    if (std::strtof(buf, nullptr) == f) break;
  }
  return buf;
}

// The blank-separated fields of a line (blanks as the C locale's isspace),
// split by hand into views of the line: a string stream or a string per
// field cost more than the compile.
void Fields(std::string_view line, std::vector<std::string_view>& out) {
  auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  out.clear();
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && blank(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !blank(line[i])) ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
}

// Proxy rules whose code leaves operands out (the decompiler gives back
// only what the code keeps, and the compiler reads that shape too).
constexpr int kRuleNoOperands = 145;    // none of the declared operands
constexpr int kRuleKvtc2LdCounter = 8;  // block and preset, no flow input
constexpr int kRuleKvtc2IlCounter = 11;  // the IL counter: no output either
constexpr int kRulesFirstOutputLeftOut[] = {
    15, 93,   // ladder DINT searches: the index output
    28, 106,  // mask compares: outputs 1 and 2
    41, 125,  // shifts: output 1
    17, 95,   // 16-bit searches: output 1
    18, 96,   // 8-bit searches: output 1
};

// The operand counts a decompiled instruction may have where they differ
// from the definition's: a timer's or counter's output is not in the code;
// the generation-2 ladder counter keeps neither its power-flow input nor
// its output; an instruction compiled without operands has none; the mask
// compares, shifts and searches keep all outputs but the first.
bool DecompiledShape(const HInstructionDefinition& def, std::size_t in, std::size_t out) {
  const auto wantIn = static_cast<std::size_t>(def.GetInputOperandCount());
  const auto wantOut = static_cast<std::size_t>(def.GetOutputOperandCount());
  const int rule = def.GetProxyRule();
  const bool timerOrCounter = def.GetTimerType() != 0xFFFF || rule == kRuleKvtc2LdCounter ||
                              rule == kRuleKvtc2IlCounter;
  if (timerOrCounter && in == wantIn && out == 0) return true;
  if (rule == kRuleKvtc2LdCounter && wantIn >= 1 && in == wantIn - 1 && out == 0) return true;
  if (rule == kRuleNoOperands && in == 0 && out == 0) return true;
  for (int r : kRulesFirstOutputLeftOut)
    if (rule == r && wantOut >= 1 && in == wantIn && out == wantOut - 1) return true;
  return false;
}

// number: 0, or the message number of a literal outside its range
// (kConstantOutOfRange, kOperandOutOfRange).
bool ParseOperandText(std::string_view text, _OperandProxy& operand, std::string& error,
                      unsigned* number = nullptr);

// One parsed item, built into the document only when the whole text is good.
// An instruction's operands lie in the reader's one operand store: its
// inputs from a, then its b outputs.
// An operand with its blank takes about 6 to 8 bytes of text ("%R123 ").
constexpr std::size_t kBytesPerOperandGuess = 6;

// Kept small: a block of 100,000 instructions holds as many items.
struct Item {
  enum Kind : std::uint8_t { kRung, kInstruction, kComment, kHint };
  explicit Item(Kind k, std::uint32_t first = 0, std::uint16_t second = 0)
      : kind(k), b(second), a(first) {}
  Kind kind;
  std::uint16_t inputs = 0;  // instruction: inputs (counts are at most 16)
  std::uint16_t b = 0;       // instruction: outputs; hint: minor
  MoxInstrId id = 0;
  std::uint32_t a = 0;  // instruction: first operand; comment: index; hint: major
};

class Reader {
 public:
  Reader(const std::string& file, HInstructionSet* set, bool forCompile)
      : file_(file), set_(set), forCompile_(forCompile) {}

  // Reads the whole text into items; nothing reaches a document yet.
  bool Parse(std::string_view text, std::string& error);
  // Adds the block of the parsed items to project.
  EBlockDoc* Build(data::Project& project);
  std::vector<Position>& Positions() { return positions_; }

 private:
  // "FILE:LINE:COL: error N: text", the column of the field `at` (a view
  // into the current line) when given. Every mistake carries its number:
  // a line not understood 8320, an unknown mnemonic 8321 (the problem is
  // the mnemonic), an operand that cannot be read or compiled 8322,
  // operands that do not match the instruction 8323. The text is the
  // number's text of the instruction set's error table, the problem
  // inserted, as every numbered message of the older family is told.
  bool Fail(const std::string& problem, std::string_view at = {},
            unsigned code = kErrTextNotUnderstood) {
    CString text;
    SornFormatError(code, 0, text, "s", problem.c_str());
    return FailWith(text.GetString(), at, code);
  }
  // A literal outside its range: the numbered message of the instruction
  // set's error table, naming the operand as written and its range.
  bool FailNumbered(unsigned number, std::string_view operand, const std::string& range) {
    CString text;
    const std::string written(operand);
    SornFormatError(number, 0, text, "ss", written.c_str(), range.c_str());
    return FailWith(text.GetString(), operand, number);
  }
  bool FailWith(const std::string& text, std::string_view at, unsigned code) {
    error_ = file_ + ":" + std::to_string(line_);
    if (at.data() && lineStart_ && at.data() >= lineStart_)
      error_ += ":" + std::to_string(at.data() - lineStart_ + 1);
    error_ += ": error " + std::to_string(code) + ": " + text;
    return false;
  }
  // Mnemonics, keywords and operands are read in any case.
  static std::string Folded(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
  }
  Position At(std::string_view field) const {
    return {static_cast<unsigned>(line_), static_cast<unsigned>(field.data() - lineStart_ + 1)};
  }
  // A line's first word as a keyword: as written, or in another case when
  // no mnemonic of the set has that spelling (the HINT instruction is not
  // the 'hint' line).
  bool IsKeyword(std::string_view field, std::string_view keyword) const {
    return field == keyword || (Is(field, keyword) && !Find(Folded(field)));
  }
  static bool Is(std::string_view field, std::string_view keyword) {
    return field.size() == keyword.size() &&
           std::equal(field.begin(), field.end(), keyword.begin(), [](char a, char b) {
             return std::tolower(static_cast<unsigned char>(a)) == b;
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
  using FieldList = std::vector<std::string_view>;
  bool Header(const FieldList& f);
  bool Accumulators(const FieldList& f);
  bool Instruction(const FieldList& f);

  std::string file_;
  HInstructionSet* set_;
  bool forCompile_;
  // The mnemonics found so far, in upper case.
  mutable std::unordered_map<std::string, const HInstructionDefinition*> byMnemonic_;
  std::string folded_;  // scratch: a field in upper case
  std::size_t line_ = 0;
  const char* lineStart_ = nullptr;
  std::vector<Position> positions_;  // of each item, in order
  std::string error_;
  bool haveHeader_ = false;
  std::string name_;
  int language_ = 1;
  bool main_ = true, scheduled_ = false, periodic_ = false;
  bool haveRegions_ = false;
  _AccumulatorProxy regions_{};
  _AccumulatorProxy temporaries_{};
  std::vector<Item> items_;
  std::vector<EOperand> operands_;
  std::vector<_OperandProxy> outputScratch_;
};

bool Reader::Header(const FieldList& f) {
  if (haveHeader_) return Fail("a second 'block' line", f[0]);
  if (f.size() < 4) return Fail("expected 'block NAME main|subroutine ld|il'", f[0]);
  name_ = f[1];
  if (name_.size() > kMaxNameLength)
    return Fail("block name longer than " + std::to_string(kMaxNameLength), f[1]);
  for (char c : name_)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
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
    temporaries_.boolMaxNesting = static_cast<BYTE>(nt);
    temporaries_.boolArea = t.area;
    temporaries_.boolStart = static_cast<WORD>(t.value);
  }
  haveRegions_ = true;
  return true;
}

// A 16-bit constant keeps only its bits, which the decompiler reads back by
// the type of the input they go to: an INT input holds -32768 to 32767, a
// WORD or UINT input 0 to 65535 (40000 as an INT would come back as -25536).
bool ConstantFitsInput(const _OperandProxy& op, const HInstructionDefinition& def, int input,
                       std::string& why) {
  EDataType type{};
  if (op.area != MOX_CONST || op.kind != PROXY_OP_INT_CONST ||
      !def.GetInputOperandDataType(input, type))
    return true;
  if (type == DT_INT && (op.value < -32768 || op.value > 32767))
    return why = "an INT input holds -32768 to 32767", false;
  if ((type == DT_WORD || type == DT_UINT) && (op.value < 0 || op.value > 65535))
    return why = std::string("a ") + (type == DT_WORD ? "WORD" : "UINT") +
                 " input holds 0 to 65535", false;
  return true;
}

bool Reader::Instruction(const FieldList& f) {
  folded_.assign(f[0]);
  for (char& c : folded_) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const HInstructionDefinition* def = Find(folded_);
  if (!def) return Fail(std::string(f[0]), f[0], kErrUnknownMnemonic);
  Item item(Item::kInstruction, static_cast<std::uint32_t>(operands_.size()));
  item.id = def->GetInstID();
  const auto wantIn = static_cast<std::size_t>(def->GetInputOperandCount());
  const auto wantOut = static_cast<std::size_t>(def->GetOutputOperandCount());
  bool arrow = false;
  for (std::size_t k = 1; k < f.size(); ++k) {
    if (f[k] == "->") {
      if (arrow) return Fail("a second '->'", f[k]);
      arrow = true;
    }
  }
  // Without "->" the operands fill the inputs first, then the outputs; the
  // inputs go to the store as read, the outputs after them.
  std::size_t nIn = 0, nOut = 0;
  // Outputs beyond those the instruction takes are counted for the message only.
  std::vector<_OperandProxy>& outs = outputScratch_;
  outs.clear();
  bool outputs = false;
  for (std::size_t k = 1; k < f.size(); ++k) {
    if (f[k] == "->") {
      outputs = true;
      continue;
    }
    _OperandProxy op{};
    std::string why;
    folded_.assign(f[k]);
    for (char& c : folded_) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    unsigned number = 0;
    if (!ParseOperandText(folded_, op, why, &number)) {
      if (number) return FailNumbered(number, f[k], why);
      return Fail("operand " + std::to_string(k) + " '" + std::string(f[k]) + "': " + why, f[k],
                    kErrOperandNotRead);
    }
    if (forCompile_ && op.bitIndex != 0)
      return Fail("operand " + std::to_string(k) + " '" + std::string(f[k]) +
                      "': the older family's code addresses whole references, not a bit of one",
                  f[k], kErrOperandNotRead);
    if (forCompile_ && op.area != MOX_CONST && op.area != MOX_WIRE &&
        op.value > kMaxCompiledReference)
      return FailNumbered(
          kOperandOutOfRange, f[k],
          "only references 1 to " + std::to_string(kMaxCompiledReference) + " compile");
    // ":0", ":B0", ":X0": an operand of no bytes or bits addresses nothing.
    if (forCompile_ && op.area != MOX_CONST && op.area != MOX_WIRE && op.size == 0)
      return FailNumbered(
          kOperandOutOfRange, f[k],
          "an operand of no bytes or bits addresses nothing: its size must be 1 to " +
              std::to_string(kMaxOperandSize));
    if (!arrow && nIn == wantIn) outputs = true;
    if (forCompile_ && !outputs && !ConstantFitsInput(op, *def, static_cast<int>(nIn), why))
      return FailNumbered(logic_compiler::kErrConstantTooWide, f[k], why);
    if (outputs) {
      if (nOut++ < wantOut) outs.push_back(op);
    } else {
      operands_.emplace_back(op);
      ++nIn;
    }
  }
  if (!DecompiledShape(*def, nIn, nOut) && (nIn != wantIn || nOut != wantOut)) {
    operands_.resize(static_cast<std::size_t>(item.a));
    return Fail(std::string(f[0]) + " takes " + std::to_string(wantIn) + " input(s) and " +
                    std::to_string(wantOut) + " output(s), the line gives " + std::to_string(nIn) +
                    " and " + std::to_string(nOut),
                f[0], kErrOperandCount);
  }
  for (const _OperandProxy& op : outs) operands_.emplace_back(op);
  item.inputs = static_cast<std::uint16_t>(nIn);
  item.b = static_cast<std::uint16_t>(nOut);
  items_.push_back(item);
  positions_.push_back(At(f[0]));
  return true;
}

bool Reader::Parse(std::string_view text, std::string& error) {
  if (!set_) {
    error = file_ + ": no instruction set";
    return false;
  }
  if (text.size() > kMaxTextBytes) {
    CString refused;
    SornFormatError(kErrTextNotUnderstood, 0, refused, "s",
                    ("larger than " + std::to_string(kMaxTextBytes) + " bytes").c_str());
    error = file_ + ": error " + std::to_string(kErrTextNotUnderstood) + ": " + refused.GetString();
    return false;
  }
  // One item a line: room for them all at once, without the slack of growing.
  items_.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  // And for the operands, as many as a text of short operands holds: growing
  // the store would copy it and touch twice the memory.
  operands_.reserve(text.size() / kBytesPerOperandGuess);
  FieldList f;
  bool ok = true;
  for (std::size_t pos = 0; ok && pos < text.size();) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view raw(text.data() + pos, end - pos);
    pos = end + 1;
    ++line_;
    if (raw.size() > kMaxLineBytes) {
      ok = Fail("line longer than " + std::to_string(kMaxLineBytes) + " bytes");
      break;
    }
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    lineStart_ = raw.data();
    Fields(raw, f);
    // comment -> '#' ... : a field that starts with '#' and all after it
    // (a '#' inside an operand, as in 16#FF or DINT#5, is part of it).
    for (std::size_t k = 0; k < f.size(); ++k)
      if (f[k][0] == '#') {
        f.resize(k);
        break;
      }
    if (f.empty()) continue;
    if (IsKeyword(f[0], "block")) {
      ok = Header(f);
      continue;
    }
    if (!haveHeader_) {
      ok = Fail("expected the 'block' line first", f[0]);
      break;
    }
    if (items_.size() >= kMaxItems) {
      ok = Fail("more than " + std::to_string(kMaxItems) + " items", f[0]);
      break;
    }
    long long a = 0, b = 0;
    if (IsKeyword(f[0], "accumulators")) {
      ok = Accumulators(f);
    } else if (IsKeyword(f[0], "rung")) {
      if (f.size() != 1) {
        ok = Fail("'rung' takes nothing after it", f[1]);
      } else {
        items_.push_back(Item(Item::kRung));
        positions_.push_back(At(f[0]));
      }
    } else if (IsKeyword(f[0], "comment")) {
      if (f.size() != 2 || !Number(f[1], 0, kMaxCommentIndex, a)) {
        ok = Fail("expected 'comment INDEX' with an index 0 to " + std::to_string(kMaxCommentIndex),
                  f.size() > 1 ? f[1] : f[0]);
      } else {
        items_.push_back(Item(Item::kComment, static_cast<std::uint32_t>(a)));
        positions_.push_back(At(f[0]));
      }
    } else if (IsKeyword(f[0], "hint")) {
      if (f.size() != 3 || !Number(f[1], 0, kMaxHintCode, a) || !Number(f[2], 0, kMaxHintCode, b)) {
        ok = Fail("expected 'hint MAJOR MINOR', each 0 to " + std::to_string(kMaxHintCode), f[0]);
      } else {
        items_.push_back(
            Item(Item::kHint, static_cast<std::uint32_t>(a), static_cast<std::uint16_t>(b)));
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
  if (!ok) {
    error = error_;
    return false;
  }
  return true;
}

EBlockDoc* Reader::Build(data::Project& project) {
  EBlockDoc* block = project.AddBlock(name_.c_str(), language_, main_);
  block->GetHeader()->Schedule()->GetScheduleObj()->SetScheduled(scheduled_ ? 1 : 0);
  block->SetProjectHasPeriodicSubroutine(periodic_ ? 1 : 0);
  if (haveRegions_) {
    project.VarDec().SetAccumulatorProxy(regions_, ACCUM_TYPE_0);
    project.VarDec().SetAccumulatorProxy(temporaries_, ACCUM_TYPE_1);
  }
  data::ListBuilder list(block);
  for (const Item& item : items_) {
    switch (item.kind) {
      case Item::kRung:
        list.Rung();
        break;
      case Item::kComment:
        list.Comment(static_cast<WORD>(item.a));
        break;
      case Item::kHint:
        list.Hint(static_cast<int>(item.a), static_cast<int>(item.b));
        break;
      case Item::kInstruction:
        list.InstructionFrom(
            item.id,
            std::span<const EOperand>(operands_).subspan(static_cast<std::size_t>(item.a),
                                                         item.inputs),
            std::span<const EOperand>(operands_).subspan(
                static_cast<std::size_t>(item.a) + item.inputs, static_cast<std::size_t>(item.b)));
        break;
    }
  }
  return block;
}

// A power-flow position the decompiler passed over holds no operand; it
// is written as the power-flow operand "-" (appended to text).
bool FlowGap(const _OperandProxy& op, int requiresFlow, std::string& text) {
  if (!requiresFlow || op.area != MOX_NONE) return false;
  text += '-';
  return true;
}

bool ParseOperandText(std::string_view text, _OperandProxy& operand, std::string& error,
                      unsigned* number) {
  operand = _OperandProxy{};
  unsigned ignored = 0;
  unsigned& code = number ? *number : ignored;
  code = 0;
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
      if (WholeNumber(text.substr(5))) code = kConstantOutOfRange;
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
    const std::string number(text.substr(5));
    char* end = nullptr;
    errno = 0;
    const float f = number.empty() ? 0.0f : std::strtof(number.c_str(), &end);
    if (number.empty() || *end || errno == ERANGE || !std::isfinite(f)) {
      // A number the 32 bits of a REAL cannot hold (too large, or too small
      // to be told from 0) is refused, not rounded to infinity or 0.
      if (!number.empty() && !*end) code = kConstantOutOfRange;
      error = "a REAL constant must be a finite number (about 1.2E-38 to 3.4E38 in size, or 0)";
      return false;
    }
    operand.area = MOX_CONST;
    operand.kind = PROXY_OP_REAL_CONST;
    operand.size = 4;
    std::memcpy(&operand.value, &f, sizeof f);
    return true;
  }
  if (text.substr(0, 4) == "INT#" || text.empty() || text[0] != '%') {
    const std::string_view number = text.substr(0, 4) == "INT#" ? text.substr(4) : text;
    if (!Number(number, kIntMin, kIntMax, v)) {
      if (WholeNumber(number)) {
        code = kConstantOutOfRange;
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
  std::size_t p = 1;
  while (p < text.size() && std::isupper(static_cast<unsigned char>(text[p]))) ++p;
  const AreaName* area = FindArea(text.substr(1, p - 1));
  if (!area) {
    error = "unknown memory area '%" + std::string(text.substr(1, p - 1)) + "'";
    return false;
  }
  std::size_t q = p;
  while (q < text.size() && std::isdigit(static_cast<unsigned char>(text[q]))) ++q;
  if (!Number(text.substr(p, q - p), 1, kMaxReference, v)) {
    if (q > p) code = kOperandOutOfRange;
    error = "the reference must be 1 to " + std::to_string(kMaxReference);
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
    code = kOperandOutOfRange;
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
      code = kOperandOutOfRange;
      error = "the size must be 0 to " + std::to_string(kMaxOperandSize);
      return false;
    }
  }
  error =
      "after the reference only '.BIT' (1 to 32), ':SIZE' (bytes), ':BSIZE' (a byte operand of "
      "SIZE bytes) or ':XSIZE' (a bit range of SIZE) may follow";
  return false;
}

void AppendNumber(std::string& out, long long v) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

// Appends the text form of op to text (the spelling FormatOperand gives);
// false for kinds the form cannot spell, text then holding part of it.
bool AppendOperand(const _OperandProxy& op, std::string& text) {
  if (op.area == MOX_WIRE) {
    text += '-';
    return true;
  }
  if (op.area == MOX_CONST) {
    if (op.kind == PROXY_OP_INT_CONST && op.size == 2 && op.value >= kIntMin &&
        op.value <= kIntMax) {
      AppendNumber(text, op.value);
      return true;
    }
    if (op.kind == PROXY_OP_DINT_CONST && op.size == 4) {
      text += "DINT#";
      AppendNumber(text, op.value);
      return true;
    }
    if (op.kind == PROXY_OP_REAL_CONST && op.size == 4) {
      float f = 0;
      std::memcpy(&f, &op.value, sizeof f);
      if (!std::isfinite(f)) return false;
      text += "REAL#";
      text += FloatText(f);
      return true;
    }
    return false;
  }
  const AreaName* area = FindArea(op.area);
  if (!area || op.value < 1 || op.value > kMaxReference) return false;
  text += '%';
  text += area->name;
  AppendNumber(text, op.value);
  if (op.bitIndex > 0 && op.bitIndex <= kMaxBitIndex && op.kind == PROXY_OP_BOOL && op.size == 1) {
    text += '.';
    AppendNumber(text, op.bitIndex);
    return true;
  }
  if (op.bitIndex != 0) return false;
  if (op.kind == PROXY_OP_BOOL && op.size == 1 && area->bitAddressable) return true;
  if (op.kind == PROXY_OP_WORD && op.size == 2 && !area->bitAddressable) return true;
  if (op.size > kMaxOperandSize) return false;
  if (op.kind == PROXY_OP_WORD) {
    text += ':';
  } else if (op.kind == PROXY_OP_BYTE) {
    text += ":B";
  } else if (op.kind == PROXY_OP_BOOL) {
    text += ":X";
  } else {
    return false;
  }
  AppendNumber(text, op.size);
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
      op.value < kIntMin || op.value > kIntMax || !def.GetInputOperandDataType(input, type))
    return spelled;
  const auto bits = static_cast<std::uint16_t>(op.value);
  if (type == DT_INT) spelled.value = static_cast<std::int16_t>(bits);
  if (type == DT_WORD || type == DT_UINT) spelled.value = bits;
  return spelled;
}

// Appends an operand, or the power-flow gap at its position; on failure
// text is as it was.
bool AppendOperandOrGap(const _OperandProxy& op, int requiresFlow, std::string& text) {
  const std::size_t before = text.size();
  if (AppendOperand(op, text)) return true;
  text.resize(before);
  return FlowGap(op, requiresFlow, text);
}

}  // namespace

bool ParseOperand(const std::string& text, _OperandProxy& operand, std::string& error) {
  return ParseOperandText(text, operand, error);
}

bool FormatOperand(const _OperandProxy& op, std::string& text) {
  text.clear();
  return AppendOperand(op, text);
}

bool Read(const std::string& text, const std::string& file, HInstructionSet* set,
          data::Project& project, EBlockDoc*& block, std::string& error, bool forCompile,
          std::vector<Position>* positions) {
  block = nullptr;
  Reader reader(file, set, forCompile);
  if (!reader.Parse(text, error)) return false;
  block = reader.Build(project);
  if (positions) positions->swap(reader.Positions());
  return true;
}

bool ReadFile(const std::string& path, HInstructionSet* set, data::Project& project,
              EBlockDoc*& block, std::string& error, bool forCompile,
              std::vector<Position>* positions) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot open the file";
    return false;
  }
  block = nullptr;
  std::string text;
  // Room for the whole file when its size is known (a pipe's is not).
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  if (size > 0 && static_cast<std::size_t>(size) <= kMaxTextBytes)
    text.reserve(static_cast<std::size_t>(size));
  in.clear();
  char buf[65536];
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    text.append(buf, static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMaxTextBytes) {
      error = path + ": larger than " + std::to_string(kMaxTextBytes) + " bytes";
      return false;
    }
  }
  Reader reader(path, set, forCompile);
  if (!reader.Parse(text, error)) return false;
  std::string().swap(text);  // the items hold all the block needs
  block = reader.Build(project);
  if (positions) positions->swap(reader.Positions());
  return true;
}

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
  EProgramDataList* list = block.ListContent()->GetDataList();
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    auto* item = static_cast<ETarvikObject*>(list->GetNext(pos));
    switch (item->GetClassType()) {
      case TARVIK_RUNG:
        text += "rung\n";
        break;
      case TARVIK_COMMENT:
      case TARVIK_COMMENT_2:
        text += "  comment ";
        AppendNumber(text, static_cast<EFloatingComment*>(item)->GetCommentIndex());
        text += '\n';
        break;
      case TARVIK_IL_HINT: {
        auto* h = static_cast<EILHint*>(item);
        text += "  hint ";
        AppendNumber(text, h->GetMajor());
        text += ' ';
        AppendNumber(text, h->GetMinor());
        text += '\n';
        break;
      }
      case TARVIK_INSTRUCTION: {
        auto* ins = static_cast<EInstruction*>(item);
        HInstructionDefinition* def = nullptr;
        if (!set->QueryByID(ins->GetInstructionIndex(), def) || !def) {
          error = "instruction id " + std::to_string(ins->GetInstructionIndex()) +
                  " is not in the instruction set";
          return false;
        }
        text += "  ";
        text += def->Mnemonic();
        for (int k = 0; k < ins->GetInputOperandCount(); ++k) {
          text += ' ';
          if (!AppendOperandOrGap(SpelledByInputType(ins->GetNthInputOperand(k)->Proxy(), *def, k),
                                  def->DoesThisInputOperandRequireFlow(k), text)) {
            error =
                std::string(def->Mnemonic()) + ": input " + std::to_string(k) + " has no text form";
            return false;
          }
        }
        if (ins->GetInputOperandCount() > 0 && ins->GetOutputOperandCount() > 0) text += " ->";
        for (int k = 0; k < ins->GetOutputOperandCount(); ++k) {
          text += ' ';
          if (!AppendOperandOrGap(ins->GetNthOutputOperand(k)->Proxy(),
                                  def->DoesThisOutputOperandRequireFlow(k), text)) {
            error = std::string(def->Mnemonic()) + ": output " + std::to_string(k) +
                    " has no text form";
            return false;
          }
        }
        text += '\n';
        break;
      }
      default:
        error = "an item of class " + std::to_string(item->GetClassType()) + " has no text form";
        return false;
    }
    if (!hand(false)) return false;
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

}  // namespace blocktext
