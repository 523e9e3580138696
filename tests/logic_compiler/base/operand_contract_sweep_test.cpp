// operand_contract_sweep_test.cpp - the sweep of the operand contract over
// the instruction database: every mnemonic of both generations' list sets,
// every operand slot, every operand form (each memory area at its first and
// last unit and one past, constants of each type at and beyond the slot's
// limits, a constant at an output, an operand at a power-flow input, a size
// other than the one the code addresses), compiled and decompiled. Each
// case comes back exactly as written (in the text form's normal spelling:
// the decompiled baseline with the varied operand in its place) or is
// refused with a number; nothing else passes. The sweep is split by CPU
// and shard so that ctest runs the parts side by side.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/ebin_operandcontract.h"
#include "base/operand_sweep.h"

using sweep::Line;
using sweep::Lines;
using sweep::ParseLine;
using sweep::Partner;

namespace {

constexpr const char* kGen3 = "MOX-1L";
constexpr const char* kGen2 = "KVTC2-R1L";
constexpr int kShards = 4;

// The database's data type of a bit.
constexpr int kBool = 1;

// ---- memory areas ---------------------------------------------------------------

// The units of each area the code can name: bits of a bit area, registers
// of a word area (generation 2 by its address tables; generation 3 by the
// references 1 to 32767 an operand carries, its %SA, %SB and %SC holding 128
// bits).
struct Area {
  const char* name;
  bool bits;
  int units;
};
const Area kGen3Areas[] = {{"I", true, 32767},  {"Q", true, 32767},  {"M", true, 32767},
                           {"T", true, 32767},  {"G", true, 32767},  {"SA", true, 128},
                           {"SB", true, 128},   {"SC", true, 128},   {"S", true, 32767},
                           {"R", false, 32767}, {"AI", false, 32767}, {"AQ", false, 32767}};
const Area kGen2Areas[] = {{"I", true, 512},     {"Q", true, 512},     {"M", true, 1024},
                           {"T", true, 256},     {"G", true, 1280},    {"SA", true, 128},
                           {"SB", true, 128},    {"SC", true, 128},    {"S", true, 128},
                           {"R", false, 10240},  {"AI", false, 5632},  {"AQ", false, 512}};

using sweep::Token;

Token Parse(const std::string& text) { return sweep::ParseToken(text); }

const Area* FindArea(const char* cpu, const std::string& name) {
  const bool gen3 = std::string(cpu) == kGen3;
  const Area* first = gen3 ? std::begin(kGen3Areas) : std::begin(kGen2Areas);
  const Area* last = gen3 ? std::end(kGen3Areas) : std::end(kGen2Areas);
  for (const Area* a = first; a != last; ++a)
    if (a->name == name) return a;
  return nullptr;
}

// The units an operand spelled with suffix covers in an area (a plain bit
// one bit, a plain register one register).
int Covered(const Area& area, const std::string& suffix) {
  if (suffix.empty()) return 1;
  if (suffix[1] == 'X') return std::stoi(suffix.substr(2));
  const int bytes = std::stoi(suffix.substr(suffix[1] == 'B' ? 2 : 1));
  return area.bits ? 8 * bytes : (bytes + 1) / 2;
}

// ORDER DOCUMENTED: the forms whose block file documents another text (the
// README's "what does not come back"), left out of the sweep.
struct Documented {
  const char* mnemonic;
  const char* why;
};
const Documented kDocumented[] = {
    {"NOP", "the decompiler adds no NOP to the list: it does nothing, the code keeps its meaning"},
};

bool IsDocumented(const HInstructionDefinition& def) {
  for (const Documented& d : kDocumented)
    if (def.Mnemonic() == std::string(d.mnemonic)) return true;
  return false;
}

// The operand of a slot in a baseline line, or "" when the line's shape
// leaves it out; the same for the position of the slot among the line's
// operands (inputs, then outputs), -1 when left out.
int Position(const HInstructionDefinition& def, const Line& line, bool output, int declared) {
  const std::size_t held = output ? line.out.size() : line.in.size();
  for (std::size_t k = 0; k < held; ++k)
    if (logic_compiler::DeclaredIndex(def, line.in.size(), line.out.size(), output,
                                      static_cast<int>(k)) == declared)
      return static_cast<int>(output ? line.in.size() + k : k);
  return -1;
}

std::string& TokenAt(Line& line, int position) {
  const auto p = static_cast<std::size_t>(position);
  return p < line.in.size() ? line.in[p] : line.out[p - line.in.size()];
}

using logic_compiler::FloatText;

// One form written at a slot: its text, the text it comes back as when the
// compile takes it, and whether the compile must refuse it.
struct Variant {
  std::string text, back;
  bool mustRefuse = false;
};

// The spelling an untyped integer comes back in at a slot of a type.
std::string UntypedBack(int type, bool label, long long v) {
  if (label) return std::to_string(v);
  switch (type) {
    case 13:
      return std::to_string(static_cast<std::int16_t>(v));
    case 31:
    case 34:
      return std::to_string(static_cast<std::uint16_t>(v));
    case 6:
    case 7:
      return "DINT#" + std::to_string(v);
    case 28:
      return "REAL#" + FloatText(static_cast<float>(v));
    default:
      return std::to_string(v);
  }
}

std::vector<Variant> Constants(int generation, const logic_compiler::OperandSlot& slot) {
  std::vector<Variant> v;
  auto untyped = [&](long long x) {
    v.push_back({std::to_string(x), UntypedBack(slot.type, slot.label, x), false});
  };
  if (slot.label) {
    for (long long x : {-1LL, 0LL, 32767LL, 32768LL}) untyped(x);
  } else if (slot.type == 13) {
    for (long long x : {-32769LL, -32768LL, 32767LL, 32768LL}) untyped(x);
  } else if (slot.type == 31 || slot.type == 34) {
    for (long long x : {-1LL, 0LL, 65535LL, 65536LL}) untyped(x);
  } else if (slot.type == 6 || slot.type == 7) {
    const long long lo = generation == 3 ? INT32_MIN : -32768, hi = generation == 3 ? INT32_MAX : 32767;
    for (long long x : {lo - 1, lo, hi, hi + 1})
      v.push_back({"DINT#" + std::to_string(x), "DINT#" + std::to_string(x), false});
    untyped(-1);
    untyped(40000);
  } else if (slot.type == 28) {
    for (const char* r : {"3.4028235E38", "3.5E38", "-1.1754944E-38", "1E-46"})
      v.push_back({std::string("REAL#") + r, "REAL#" + FloatText(std::strtof(r, nullptr)), false});
    untyped(1);
    untyped(-32768);
  } else if (slot.type != kBool) {
    for (long long x : {-1LL, 0LL, 255LL, 256LL}) untyped(x);
  }
  // Typed constants of another type.
  if (slot.type != 6 && slot.type != 7) v.push_back({"DINT#5", "", true});
  if (slot.type != 28) v.push_back({"REAL#1.5", "", true});
  // A constant where the instruction writes, keeps its state or takes a bit.
  using logic_compiler::SlotUse;
  if (slot.output || slot.use == SlotUse::kKept || slot.type == kBool) {
    for (Variant& c : v) c.mustRefuse = true;
    v.push_back({"5", "", true});
  }
  return v;
}

// Memory references in the areas of the token's kind (bits, or words and
// bytes) at their first unit, the last that fits and one past.
std::vector<Variant> References(const char* cpu, const Token& x, bool byLength) {
  std::vector<Variant> v;
  const Area* own = FindArea(cpu, x.area);
  if (!own) return v;
  const bool bitToken = own->bits && (x.suffix.empty() || x.suffix[1] == 'X');
  const bool byteAddressed = own->bits && !bitToken;
  auto at = [&](const char* name, bool last, bool past) {
    const Area* a = FindArea(cpu, name);
    const bool bytes = a->bits && !bitToken;
    const int step = bytes ? 8 : 1;
    const int covered = bitToken || !a->bits ? Covered(*a, x.suffix)
                                             : 8 * ((Covered(*own, x.suffix) + (byteAddressed ? 7 : 0)) /
                                                    (byteAddressed ? 8 : 1));
    long ref = 1;
    if (last) ref = a->units - covered + 1;
    if (bytes) ref -= (ref - 1) % 8;
    if (past) ref += step;
    if (ref < 1) return;
    // A register's plain spelling is a word: in a bit area a word is ":2".
    const std::string suffix = bytes && x.suffix.empty() ? ":2" : x.suffix;
    const std::string text = std::string("%") + name + std::to_string(ref) + suffix;
    // Where the instruction's length sizes the operand, it comes back plain.
    v.push_back({text, byLength ? std::string("%") + name + std::to_string(ref) : text, false});
  };
  if (bitToken) {
    at("I", false, false);
    at("Q", true, false);
    at("Q", true, true);
    at("SA", true, false);
    at("R", false, false);
  } else {
    at("R", false, false);
    at("R", true, false);
    at("R", true, true);
    at("AI", true, false);
    at("M", false, false);
  }
  return v;
}

// Sizes other than the one the token is written with.
std::vector<Variant> Sizes(const Token& x) {
  std::vector<Variant> v;
  for (const char* s : {":2", ":4", ":X2", ":B1"}) {
    if (x.suffix == s) continue;
    // A plain register is a word of two bytes.
    if (x.suffix.empty() && std::string(s) == ":2" && x.area.find_first_of("R") == 0) continue;
    if (x.suffix.empty() && std::string(s) == ":2" && (x.area == "AI" || x.area == "AQ")) continue;
    const std::string base = "%" + x.area + std::to_string(x.ref);
    // A token written with its size addresses that size: any other is
    // refused, but for the plain spelling (a register's ":2"), which a
    // length may size.
    const bool plain = std::string(s) == ":2" && (x.area == "R" || x.area == "AI" || x.area == "AQ");
    v.push_back({base + s, base + x.suffix, !x.suffix.empty() && !plain});
  }
  return v;
}

// Whether the set lets a constant stand at input `index` of def, as the
// database's column in_const gives it: true where the row names no inputs.
bool ConstantNamedAt(const HInstructionDefinition& def, int index) {
  bool named = false;
  for (int k = 0; k < def.GetInputOperandCount(); ++k)
    if (const HOperandDetails* d = def.GetInputOperandDetails(k); d && d->CanBeConstant()) {
      if (k == index) return true;
      named = true;
    }
  return !named;
}

struct Sweep {
  const char* cpu;
  int generation;
  HInstructionSet* set;
  std::vector<std::string> faults;
  std::vector<std::string> refusedBaselines;
  int trials = 0;

  void Fault(const std::string& what) { faults.push_back(what); }

  std::string Body(const HInstructionDefinition& def, const char* /*language*/, std::string& line) {
    return sweep::BaselineBody(def, generation, line);
  }

  // Every form at every slot of def.
  void Instruction(const HInstructionDefinition& def) {
    std::string line;
    const char* natural = nullptr;
    sweep::Trial base;
    std::string body;
    // IL forms are tried in an IL block first, everything else in a ladder
    // block; each baseline must round-trip or be refused in both.
    bool ilForm = def.GetComplexType() != 0 && def.GetComplexType() != 46;
    if (const sweep::Baseline* b = sweep::BaselineOf(def, generation))
      ilForm = std::string(b->language) == "il";
    for (const char* language : {ilForm ? "il" : "ld", ilForm ? "ld" : "il"}) {
      std::string l;
      const std::string b = Body(def, language, l);
      sweep::Trial t = sweep::Try(cpu, sweep::Block(language, Partner(b, ParseLine(l))));
      ++trials;
      if (t.end == sweep::End::kFault)
        Fault(std::string(cpu) + " " + language + " baseline\n" + b + ": " + t.message);
      if (t.end == sweep::End::kRoundTrip && !natural) {
        natural = language;
        base = t;
        body = b;
        line = l;
      }
    }
    if (!natural) {
      refusedBaselines.push_back(def.Mnemonic());
      return;
    }
    const Line written = ParseLine(line);
    // The decompiled line of the instruction: the baseline's decompiled text
    // holds it where the body holds the line (the text's lines before it
    // come back one for one in these bodies).
    const std::vector<std::string> back = Lines(base.decompiled);
    for (int pass = 0; pass < 2; ++pass) {
      const bool output = pass == 1;
      const int n = output ? def.GetOutputOperandCount() : def.GetInputOperandCount();
      for (int d = 0; d < n; ++d) {
        logic_compiler::OperandSlot slot;
        logic_compiler::DescribeSlot(def, generation, output, d, slot);
        const int at = Position(def, written, output, d);
        if (at < 0) continue;
        Slot(def, natural, body, line, slot, at, base, back);
      }
    }
  }

  void Slot(const HInstructionDefinition& def, const char* language, const std::string& body,
            const std::string& line, const logic_compiler::OperandSlot& slot, int at,
            const sweep::Trial& base, const std::vector<std::string>& back) {
    Line written = ParseLine(line);
    const std::string own = TokenAt(written, at);
    // The slot's token in the decompiled line (its line found by the
    // mnemonic and operand counts the decompiler gives).
    int backLine = -1, backAt = -1;
    for (std::size_t i = 0; i < back.size(); ++i) {
      Line b = ParseLine(back[i]);
      HInstructionDefinition* bd = nullptr;
      if (!set->QueryByID(set->IdOfMnemonic(b.mnemonic), bd) || !bd) continue;
      if (b.mnemonic != def.Mnemonic() && bd->GetILInstrId() != def.GetInstID() &&
          def.GetILInstrId() != bd->GetInstID())
        continue;
      backLine = static_cast<int>(i);
      backAt = b.mnemonic == def.Mnemonic() ? Position(*bd, b, slot.output, slot.index) : -1;
    }
    std::string decompiledToken;
    if (backLine >= 0 && backAt >= 0) {
      Line b = ParseLine(back[static_cast<std::size_t>(backLine)]);
      decompiledToken = TokenAt(b, backAt);
    }
    std::vector<Variant> variants;
    using logic_compiler::SlotUse;
    if (slot.use == SlotUse::kPowerFlow || slot.use == SlotUse::kNotHeld ||
        slot.use == SlotUse::kNotEncoded) {
      for (const char* o : {"%I9", "5", "%R9"}) variants.push_back({o, "", true});
    } else {
      variants.push_back({"-", "", true});
      for (Variant& c : Constants(generation, slot)) {
        // Where the set names the inputs a constant may stand at (column
        // in_const), a constant anywhere else is refused.
        if (!slot.output && !ConstantNamedAt(def, slot.index)) c.mustRefuse = true;
        variants.push_back(c);
      }
      const Token x = Parse(Token(Parse(decompiledToken)).memory ? decompiledToken : own);
      if (x.memory) {
        for (Variant& r : References(cpu, x, slot.byLength)) variants.push_back(r);
        for (Variant& s : Sizes(x)) variants.push_back(s);
      }
    }
    for (const Variant& v : variants) {
      if (v.text == own) continue;
      Line l = written;
      TokenAt(l, at) = v.text;
      std::string b = body;
      b.replace(b.find(line), line.size(), l.Text());
      b = Partner(b, l);
      const std::string where = std::string(cpu) + " " + language + ": " + l.Text() + " (" +
                                (slot.output ? "output " : "input ") + std::to_string(slot.index + 1) +
                                ")";
      sweep::Trial t = sweep::Try(cpu, sweep::Block(language, b), false);
      ++trials;
      if (t.end == sweep::End::kFault) {
        Fault(where + ": " + t.message + (t.decompiled.empty() ? "" : "\n" + t.decompiled));
        continue;
      }
      if (t.end == sweep::End::kRefused) continue;
      if (v.mustRefuse) {
        Fault(where + ": compiled, but must be refused; decompiled:\n" + t.decompiled);
        continue;
      }
      Check(where, def, slot, v, t, base, back, backLine, backAt);
    }
  }

  // A round trip of a variant: the decompiled text is the baseline's with
  // the slot's operand in its normal spelling (at the slot's place when the
  // instruction comes back under its own mnemonic).
  void Check(const std::string& where, const HInstructionDefinition& def,
             const logic_compiler::OperandSlot& slot, const Variant& v, const sweep::Trial& t,
             const sweep::Trial& base, const std::vector<std::string>& back, int backLine,
             int backAt) {
    const std::vector<std::string> got = Lines(t.decompiled);
    // (A byte operand's plain spelling is its register: written ":B1" it
    // comes back plain, as at the slots a length sizes.)
    const bool sizedByCode = slot.byLength || slot.type == 3;
    if (got == back && sizedByCode && t.bytes == base.bytes) {
      // A size written where the length sizes the operand: the size the
      // length gives (a builder refuses any other), back plain.
      return;
    }
    if (got == back) {
      // Only an operand the code leaves out (a timer's output, a search's
      // found flag) may leave the code as it was.
      const std::size_t in = static_cast<std::size_t>(def.GetInputOperandCount());
      const std::size_t out = static_cast<std::size_t>(def.GetOutputOperandCount());
      const bool leftOut =
          slot.output && ((out > 0 && logic_compiler::IsAcceptedShape(def, in, 0)) ||
                          (slot.index == 0 && out > 0 &&
                           logic_compiler::IsAcceptedShape(def, in, out - 1)));
      if (!leftOut || t.bytes != base.bytes)
        Fault(where + ": came back as the baseline\n" + t.decompiled);
      return;
    }
    if (got.size() != back.size()) {
      Fault(where + ": decompiled to\n" + t.decompiled + "baseline\n" + base.decompiled);
      return;
    }
    // Each line that differs differs in the slot's operand alone (a label's
    // partner jump or label in its label), which reads as expected: as
    // written in its normal spelling, or plain where a length sizes it.
    for (std::size_t i = 0; i < got.size(); ++i) {
      if (got[i] == back[i]) continue;
      Line want = ParseLine(back[i]);
      Line have = ParseLine(got[i]);
      int token = -1;
      const std::size_t n = want.in.size() + want.out.size();
      if (have.mnemonic == want.mnemonic && have.in.size() == want.in.size() &&
          have.out.size() == want.out.size())
        for (std::size_t k = 0; k < n; ++k)
          if (TokenAt(want, static_cast<int>(k)) != TokenAt(have, static_cast<int>(k)))
            token = token < 0 ? static_cast<int>(k) : -2;
      const std::string came = token >= 0 ? TokenAt(have, token) : "";
      const bool ok = came == v.back || (sizedByCode && came == v.text);
      if (token < 0 || (static_cast<int>(i) == backLine && backAt >= 0 && token != backAt) || !ok)
        Fault(where + ": came back as \"" + got[i] + "\" from \"" + back[i] + "\", expected " +
              v.back + " in place of the slot's operand");
    }
  }

  void Run(int shard) {
    const auto all = set->All();
    int index = 0;
    for (const HInstructionDefinition* def : all) {
      // The text names the lowest id of a mnemonic.
      if (set->IdOfMnemonic(def->Mnemonic()) != def->GetInstID() || IsDocumented(*def)) continue;
      if (index++ % kShards != shard) continue;
      Instruction(*def);
    }
  }
};

class OperandSweep : public ::testing::TestWithParam<std::tuple<const char*, int>> {};

TEST_P(OperandSweep, EveryFormComesBackAsWrittenOrIsRefusedWithANumber) {
  const char* cpu = std::get<0>(GetParam());
  Sweep s{cpu, std::string(cpu) == kGen3 ? 3 : 2, SornGetCpuDefinition(cpu)->GetInstructionSet(), {}, {}, 0};
  // The column is read: DO_IO takes a constant at its buffer alone.
  HInstructionDefinition* doIo = nullptr;
  ASSERT_TRUE(s.set->QueryByID(s.set->IdOfMnemonic("DO_IO"), doIo) && doIo);
  EXPECT_FALSE(ConstantNamedAt(*doIo, 0));
  EXPECT_TRUE(ConstantNamedAt(*doIo, 2));
  s.Run(std::get<1>(GetParam()));
  for (const std::string& f : s.faults) ADD_FAILURE() << f;
  std::string refused;
  for (const auto& m : s.refusedBaselines) refused += m + " ";
  std::printf("%d trials; baselines refused: %s\n", s.trials, refused.c_str());
}

INSTANTIATE_TEST_SUITE_P(Parts, OperandSweep,
                         ::testing::Combine(::testing::Values(kGen3, kGen2),
                                            ::testing::Range(0, kShards)));

}  // namespace

