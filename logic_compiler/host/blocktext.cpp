// blocktext.cpp - reader and writer of the block text form (blocktext.h).
// Layer: host (logic_compiler/host).
#include "blocktext.h"

#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

namespace blocktext {
namespace {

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
// Digits a float needs at most to come back unchanged.
constexpr int kFloatDigits = 9;

const AreaName* FindArea(const std::string& name) {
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
bool Number(const std::string& text, long long lo, long long hi, long long& out) {
  if (text.empty()) return false;
  std::string digits = text;
  int base = 10;
  bool negative = false;
  if (digits[0] == '-' || digits[0] == '+') {
    negative = digits[0] == '-';
    digits = digits.substr(1);
  }
  if (digits.rfind("16#", 0) == 0) {
    base = 16;
    digits = digits.substr(3);
  }
  if (digits.empty() || digits.size() > 20) return false;
  for (char c : digits)
    if (!(base == 10 ? std::isdigit(static_cast<unsigned char>(c))
                     : std::isxdigit(static_cast<unsigned char>(c))))
      return false;
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(digits.c_str(), &end, base);
  if (errno == ERANGE || *end) return false;
  if (negative) v = -v;
  if (v < lo || v > hi) return false;
  out = v;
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
// split by hand: a string stream per line cost more than the compile.
std::vector<std::string> Fields(const std::string& line) {
  auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && blank(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !blank(line[i])) ++i;
    if (i > start) out.emplace_back(line, start, i - start);
  }
  return out;
}

// One parsed item, built into the document only when the whole text is good.
struct Item {
  enum Kind { kRung, kInstruction, kComment, kHint };
  explicit Item(Kind k, long first = 0, long second = 0) : kind(k), a(first), b(second) {}
  Kind kind;
  MoxInstrId id = 0;
  std::vector<EOperand> in, out;
  long a = 0, b = 0;
};

class Reader {
 public:
  Reader(const std::string& file, HInstructionSet* set, bool forCompile)
      : file_(file), set_(set), forCompile_(forCompile) {
    if (set_)
      for (const HInstructionDefinition* d : set_->All())
        if (!byMnemonic_.count(d->Mnemonic())) byMnemonic_[d->Mnemonic()] = d;
  }

  bool Run(const std::string& text, data::Project& project, EBlockDoc*& block, std::string& error);

 private:
  bool Fail(const std::string& problem) {
    error_ = file_ + ":" + std::to_string(line_) + ": " + problem;
    return false;
  }
  bool Header(const std::vector<std::string>& f);
  bool Accumulators(const std::vector<std::string>& f);
  bool Instruction(const std::vector<std::string>& f);

  std::string file_;
  HInstructionSet* set_;
  bool forCompile_;
  std::map<std::string, const HInstructionDefinition*> byMnemonic_;
  std::size_t line_ = 0;
  std::string error_;
  bool haveHeader_ = false;
  std::string name_;
  int language_ = 1;
  bool main_ = true, scheduled_ = false, periodic_ = false;
  bool haveRegions_ = false;
  _AccumulatorProxy regions_{};
  std::vector<Item> items_;
};

bool Reader::Header(const std::vector<std::string>& f) {
  if (haveHeader_) return Fail("a second 'block' line");
  if (f.size() < 4) return Fail("expected 'block NAME main|subroutine ld|il'");
  name_ = f[1];
  if (name_.size() > kMaxNameLength)
    return Fail("block name longer than " + std::to_string(kMaxNameLength));
  for (char c : name_)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
      return Fail("block name '" + name_ + "' may hold only letters, digits and '_'");
  if (f[2] == "main")
    main_ = true;
  else if (f[2] == "subroutine")
    main_ = false;
  else
    return Fail("expected 'main' or 'subroutine', got '" + f[2] + "'");
  if (f[3] == "ld")
    language_ = BLOCK_LD;
  else if (f[3] == "il")
    language_ = BLOCK_IL;
  else
    return Fail("expected the language 'ld' or 'il', got '" + f[3] + "'");
  for (std::size_t i = 4; i < f.size(); ++i) {
    if (f[i] == "scheduled")
      scheduled_ = true;
    else if (f[i] == "periodic")
      periodic_ = true;
    else
      return Fail("unknown block option '" + f[i] + "' (scheduled, periodic)");
  }
  haveHeader_ = true;
  return true;
}

bool Reader::Accumulators(const std::vector<std::string>& f) {
  if (f.size() != 5) return Fail("expected 'accumulators %AREAn NESTING %AREAn NESTING'");
  _OperandProxy b{}, i{};
  long long nb = 0, ni = 0;
  std::string why;
  if (!ParseOperand(f[1], b, why) || b.area == MOX_CONST || b.area == MOX_WIRE)
    return Fail("boolean accumulator region: " + (why.empty() ? "not a memory address" : why));
  if (!ParseOperand(f[3], i, why) || i.area == MOX_CONST || i.area == MOX_WIRE)
    return Fail("integer accumulator region: " + (why.empty() ? "not a memory address" : why));
  if (!Number(f[2], 1, kMaxNesting, nb) || !Number(f[4], 1, kMaxNesting, ni))
    return Fail("nesting must be 1 to " + std::to_string(kMaxNesting));
  regions_ = {static_cast<BYTE>(nb), b.area, static_cast<WORD>(b.value),
              static_cast<BYTE>(ni), i.area, static_cast<WORD>(i.value)};
  haveRegions_ = true;
  return true;
}

bool Reader::Instruction(const std::vector<std::string>& f) {
  auto it = byMnemonic_.find(f[0]);
  if (it == byMnemonic_.end()) return Fail("unknown mnemonic '" + f[0] + "'");
  const HInstructionDefinition* def = it->second;
  Item item(Item::kInstruction);
  item.id = def->GetInstID();
  const auto wantIn = static_cast<std::size_t>(def->GetInputOperandCount());
  const auto wantOut = static_cast<std::size_t>(def->GetOutputOperandCount());
  bool arrow = false;
  for (std::size_t k = 1; k < f.size(); ++k) {
    if (f[k] == "->") {
      if (arrow) return Fail("a second '->'");
      arrow = true;
    }
  }
  // Without "->" the operands fill the inputs first, then the outputs.
  bool outputs = false;
  for (std::size_t k = 1; k < f.size(); ++k) {
    if (f[k] == "->") {
      outputs = true;
      continue;
    }
    _OperandProxy op{};
    std::string why;
    if (!ParseOperand(f[k], op, why))
      return Fail("operand " + std::to_string(k) + " '" + f[k] + "': " + why);
    if (forCompile_ && op.bitIndex != 0)
      return Fail("operand " + std::to_string(k) + " '" + f[k] +
                  "': the older family's code addresses whole references, not a bit of one");
    if (forCompile_ && op.area != MOX_CONST && op.area != MOX_WIRE &&
        op.value > kMaxCompiledReference)
      return Fail("operand " + std::to_string(k) + " '" + f[k] + "': only references 1 to " +
                  std::to_string(kMaxCompiledReference) + " compile");
    if (!arrow && item.in.size() == wantIn) outputs = true;
    (outputs ? item.out : item.in).emplace_back(op);
  }
  // A timer's output is not kept in a block file, so a decompiled timer comes
  // without it; its compile does not read it either.
  const bool timerWithoutOutput =
      def->GetTimerType() != 0xFFFF && item.in.size() == wantIn && item.out.empty();
  if (!timerWithoutOutput && (item.in.size() != wantIn || item.out.size() != wantOut))
    return Fail(f[0] + " takes " + std::to_string(wantIn) + " input(s) and " +
                std::to_string(wantOut) + " output(s), the line gives " +
                std::to_string(item.in.size()) + " and " + std::to_string(item.out.size()));
  items_.push_back(std::move(item));
  return true;
}

bool Reader::Run(const std::string& text, data::Project& project, EBlockDoc*& block,
                 std::string& error) {
  block = nullptr;
  if (!set_) {
    error = file_ + ": no instruction set";
    return false;
  }
  if (text.size() > kMaxTextBytes) {
    error = file_ + ": larger than " + std::to_string(kMaxTextBytes) + " bytes";
    return false;
  }
  std::istringstream in(text);
  std::string raw;
  bool ok = true;
  while (ok && std::getline(in, raw)) {
    ++line_;
    if (raw.size() > kMaxLineBytes) {
      ok = Fail("line longer than " + std::to_string(kMaxLineBytes) + " bytes");
      break;
    }
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    const std::vector<std::string> f = Fields(raw);
    if (f.empty() || f[0][0] == '#') continue;
    if (f[0] == "block") {
      ok = Header(f);
      continue;
    }
    if (!haveHeader_) {
      ok = Fail("expected the 'block' line first");
      break;
    }
    if (items_.size() >= kMaxItems) {
      ok = Fail("more than " + std::to_string(kMaxItems) + " items");
      break;
    }
    long long a = 0, b = 0;
    if (f[0] == "accumulators") {
      ok = Accumulators(f);
    } else if (f[0] == "rung") {
      if (f.size() != 1)
        ok = Fail("'rung' takes nothing after it");
      else
        items_.push_back(Item(Item::kRung));
    } else if (f[0] == "comment") {
      if (f.size() != 2 || !Number(f[1], 0, kMaxCommentIndex, a))
        ok =
            Fail("expected 'comment INDEX' with an index 0 to " + std::to_string(kMaxCommentIndex));
      else
        items_.push_back(Item(Item::kComment, static_cast<long>(a)));
    } else if (f[0] == "hint") {
      if (f.size() != 3 || !Number(f[1], 0, kMaxHintCode, a) || !Number(f[2], 0, kMaxHintCode, b))
        ok = Fail("expected 'hint MAJOR MINOR', each 0 to " + std::to_string(kMaxHintCode));
      else
        items_.push_back(Item(Item::kHint, static_cast<long>(a), static_cast<long>(b)));
    } else {
      ok = Instruction(f);
    }
  }
  if (ok && !haveHeader_) {
    line_ = line_ ? line_ : 1;
    ok = Fail("no 'block' line");
  }
  if (!ok) {
    error = error_;
    return false;
  }
  block = project.AddBlock(name_.c_str(), language_, main_);
  block->GetHeader()->Schedule()->GetScheduleObj()->SetScheduled(scheduled_ ? 1 : 0);
  block->SetProjectHasPeriodicSubroutine(periodic_ ? 1 : 0);
  if (haveRegions_) {
    project.VarDec().SetAccumulatorProxy(regions_, ACCUM_TYPE_0);
    project.VarDec().SetAccumulatorProxy(regions_, ACCUM_TYPE_1);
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
        list.Instruction(item.id, item.in, item.out);
        break;
    }
  }
  return true;
}

}  // namespace

bool ParseOperand(const std::string& text, _OperandProxy& operand, std::string& error) {
  operand = _OperandProxy{};
  if (text == "-") {
    operand.area = MOX_WIRE;
    return true;
  }
  long long v = 0;
  if (text.rfind("DINT#", 0) == 0) {
    if (!Number(text.substr(5), INT32_MIN, UINT32_MAX, v)) {
      error = "a DINT constant must be a whole number of 32 bits";
      return false;
    }
    operand.area = MOX_CONST;
    operand.kind = PROXY_OP_DINT_CONST;
    operand.size = 4;
    operand.value = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    return true;
  }
  if (text.rfind("REAL#", 0) == 0) {
    const std::string number = text.substr(5);
    char* end = nullptr;
    errno = 0;
    const float f = number.empty() ? 0.0f : std::strtof(number.c_str(), &end);
    if (number.empty() || *end || errno == ERANGE || !std::isfinite(f)) {
      error = "a REAL constant must be a finite number";
      return false;
    }
    operand.area = MOX_CONST;
    operand.kind = PROXY_OP_REAL_CONST;
    operand.size = 4;
    std::memcpy(&operand.value, &f, sizeof f);
    return true;
  }
  if (text.rfind("INT#", 0) == 0 || text.empty() || text[0] != '%') {
    const std::string number = text.rfind("INT#", 0) == 0 ? text.substr(4) : text;
    if (!Number(number, kIntMin, kIntMax, v)) {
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
    error = "unknown memory area '%" + text.substr(1, p - 1) + "'";
    return false;
  }
  std::size_t q = p;
  while (q < text.size() && std::isdigit(static_cast<unsigned char>(text[q]))) ++q;
  if (!Number(text.substr(p, q - p), 1, kMaxReference, v)) {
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
  if (text[q] == ':' && Number(text.substr(q + 1), 1, kMaxOperandSize, n)) {
    operand.kind = PROXY_OP_WORD;
    operand.size = static_cast<std::uint32_t>(n);
    return true;
  }
  error = "after the reference only '.BIT' (1 to 32) or ':SIZE' (bytes) may follow";
  return false;
}

namespace {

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
  if (op.kind == PROXY_OP_WORD && op.size >= 1 && op.size <= kMaxOperandSize) {
    text += ':';
    AppendNumber(text, op.size);
    return true;
  }
  return false;
}

}  // namespace

bool FormatOperand(const _OperandProxy& op, std::string& text) {
  text.clear();
  return AppendOperand(op, text);
}

bool Read(const std::string& text, const std::string& file, HInstructionSet* set,
          data::Project& project, EBlockDoc*& block, std::string& error, bool forCompile) {
  Reader reader(file, set, forCompile);
  return reader.Run(text, project, block, error);
}

bool ReadFile(const std::string& path, HInstructionSet* set, data::Project& project,
              EBlockDoc*& block, std::string& error, bool forCompile) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot open the file";
    return false;
  }
  std::string text;
  char buf[65536];
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    text.append(buf, static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMaxTextBytes) {
      error = path + ": larger than " + std::to_string(kMaxTextBytes) + " bytes";
      return false;
    }
  }
  return Read(text, path, set, project, block, error, forCompile);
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
    text += "accumulators %";
    text += b->name;
    AppendNumber(text, regions.boolStart);
    text += ' ';
    AppendNumber(text, regions.boolMaxNesting);
    text += " %";
    text += i->name;
    AppendNumber(text, regions.intStart);
    text += ' ';
    AppendNumber(text, regions.intMaxNesting);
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
          if (!AppendOperand(ins->GetNthInputOperand(k)->Proxy(), text)) {
            error =
                std::string(def->Mnemonic()) + ": input " + std::to_string(k) + " has no text form";
            return false;
          }
        }
        if (ins->GetInputOperandCount() > 0 && ins->GetOutputOperandCount() > 0) text += " ->";
        for (int k = 0; k < ins->GetOutputOperandCount(); ++k) {
          text += ' ';
          if (!AppendOperand(ins->GetNthOutputOperand(k)->Proxy(), text)) {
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
