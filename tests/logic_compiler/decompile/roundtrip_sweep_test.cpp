// roundtrip_sweep_test.cpp - a generated round-trip sweep: every instruction
// of a generation-3 and a generation-2 list set, in its baseline shape, in
// a ladder block, an IL block and a ladder block converted to IL, followed
// by each kind of next instruction (a store of every kind, the block's own
// NOT, a POP and NOT before a store, an always-on load, a contact, a
// sub-expression) and, in IL, behind the block's own always-on load. Each
// block compiles, decompiles and compiles again to the same bytes (or its
// first compile is refused with a numbered error), and the decompiled text,
// run as a stack machine, gives every stored bit the value the block file's
// code gives it (read by the tests' own reader and run the same way) over
// a sample of inputs. The followers are sampled deterministically, so that
// the sweep takes seconds under the sanitizers.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/code_reader.h"
#include "base/operand_sweep.h"

namespace {

using sweep::End;

// ---- the stack machine ----------------------------------------------------------

// What a block computes: every bit a store writes, by its text ("Q9").
using Memory = std::map<std::string, bool>;

// Runs boolean steps on a stack: a load pushes, AND and OR change the top,
// ANDBLK and ORBLK join the top two, POP drops the top, NOT negates it, a
// store writes it; a box runs with the top as its power flow and leaves
// its flow and its own variable ("B<k>", the k-th box) there.
struct Machine {
  std::vector<char> stack;
  Memory memory;
  int boxes = 0;
  bool broken = false;
  char& Top() {
    if (stack.empty()) stack.push_back(1);  // the rail
    return stack.back();
  }
  bool Read(const std::string& bit) {
    if (bit == "S7") return true;
    auto it = memory.find(bit);
    return it != memory.end() && it->second;
  }
  void Load(bool v) { stack.push_back(v ? 1 : 0); }
  void And(bool v) { Top() = Top() && v; }
  void Or(bool v) { Top() = Top() || v; }
  void Join(bool andBlock) {
    if (stack.size() < 2) {
      broken = true;
      return;
    }
    const bool b = stack.back() != 0;
    stack.pop_back();
    stack.back() = andBlock ? (stack.back() && b) : (stack.back() || b);
  }
  void Pop() {
    if (stack.empty()) broken = true;
    else stack.pop_back();
  }
  void Not() { Top() = !Top(); }
  void Store(const std::string& bit, int kind) {
    const bool v = Top() != 0;
    switch (kind) {
      case 0: memory[bit] = v; break;
      case 1: memory[bit] = !v; break;
      case 2: if (v) memory[bit] = true; break;
      case 3: if (v) memory[bit] = false; break;
      default: memory["edge " + bit] = v; break;  // a transition: its flow
    }
  }
  void Box() {
    const bool flow = Top() != 0;
    Top() = flow && Read("B" + std::to_string(boxes++));
  }
};

// A bit operand of the text ("%Q9" -> "Q9"); empty for anything else.
std::string BitOf(const std::string& operand) {
  if (operand.size() < 2 || operand[0] != '%') return {};
  const std::string area = operand.substr(1, operand.find_first_of("0123456789") - 1);
  for (const char* a : {"I", "Q", "M", "T", "G", "S"})
    if (area == a) return operand.substr(1);
  return {};
}

// The decompiled text run; false when it holds a line the machine does
// not model (a jump, a hint, an MCR, an IL form with boolean inputs of its
// own), so that it is not compared.
bool RunText(const std::string& text, Machine& m) {
  for (const std::string& raw : sweep::Lines(text)) {
    std::istringstream in(raw);
    std::string op, arg;
    in >> op >> arg;
    if (op.empty() || op == "block" || op == "accumulators" || op == "rung") continue;
    const std::string bit = BitOf(arg);
    static const std::map<std::string, int> kLoads = {{"LD", 0}, {"LDN", 1}},
                                            kAnds = {{"AND", 0}, {"ANDN", 1}},
                                            kOrs = {{"OR", 0}, {"ORN", 1}},
                                            kStores = {{"ST", 0}, {"STN", 1}, {"S", 2},
                                                       {"R", 3},  {"STP", 4}, {"STNP", 5}};
    if (kLoads.count(op) && !bit.empty()) {
      m.Load(m.Read(bit) != (kLoads.at(op) == 1));
    } else if (kAnds.count(op) && !bit.empty()) {
      m.And(m.Read(bit) != (kAnds.at(op) == 1));
    } else if (kOrs.count(op) && !bit.empty()) {
      m.Or(m.Read(bit) != (kOrs.at(op) == 1));
    } else if (kStores.count(op) && !bit.empty()) {
      m.Store(bit, kStores.at(op));
    } else if (op == "LDON") {
      m.Load(true);
    } else if (op == "ANDON") {
    } else if (op == "ANDBLK" || op == "ORBLK") {
      m.Join(op == "ANDBLK");
    } else if (op == "POP") {
      m.Pop();
    } else if (op == "NOT") {
      m.Not();
    } else if (op[0] == 'I' || op[0] == 'J' || op == "hint" || op.find("MCR") != std::string::npos ||
               op == "CALL" || op == "CALC" || op == "CALCN" || op == "END" || op == "RET" ||
               op == "RETC" || op == "RETCN" || op == "LBL" || op == "LBLN" ||
               op == "XOR" || op == "XORN" || op == "TMR" || op.find("BLK") != std::string::npos ||
               op.find("FS") != std::string::npos || op == "CMT" || op == "SER" ||
               op.find("SHIFT") != std::string::npos || op.find("BITSEQ") != std::string::npos ||
               op == "DRUM" || op == "PID" || op == "TON" || op == "TMRB" || op == "UPCTR" ||
               op.rfind("TMR", 0) == 0 || op.rfind("RTM", 0) == 0 || op.rfind("CNT", 0) == 0 ||
               op.find("_INT") != std::string::npos || op.find("_WORD") != std::string::npos ||
               op.find("_DINT") != std::string::npos || op.find("_REAL") != std::string::npos ||
               op.find("MOTION") != std::string::npos || op.find("HOME") != std::string::npos ||
               op == "BLENDING" || op == "JOGGING" || op == "MBTCPRW" || op == "SCALE" ||
               op == "MOVE_BOOL" || op == "DO_IO" || op.find("ARRMOVE") != std::string::npos) {
      return false;  // a form the machine does not model
    } else {
      m.Box();
    }
  }
  return !m.broken;
}

// The block file's code run; false where it holds a record the machine
// does not model.
bool RunCode(const lw_test::Bytes& bytes, HInstructionSet* set, Machine& m) {
  constexpr std::size_t kCodeStart = 24 + 120;
  std::vector<code_reader::CodeRecord> records;
  std::string why;
  if (!code_reader::ReadCode(bytes, kCodeStart, set, records, why)) return false;
  const bool g3 = set->GetGeneration() == 3;
  for (std::size_t k = 0; k < records.size(); ++k) {
    const code_reader::CodeRecord& r = records[k];
    if (r.hint) continue;
    if (r.bitInstruction) {
      const code_reader::Addressed& a = r.operands.at(0);
      const char* letters = HVariableEntry::AreaLetters(a.area);
      const std::string bit = std::string(letters ? letters : "?") + std::to_string(a.ref);
      switch (r.id) {
        case 7: m.Load(m.Read(bit)); break;
        case 8: m.Load(!m.Read(bit)); break;
        case 9: m.Or(m.Read(bit)); break;
        case 10: m.Or(!m.Read(bit)); break;
        case 11: m.And(m.Read(bit)); break;
        case 12: m.And(!m.Read(bit)); break;
        case 13: m.Store(bit, 0); break;
        case 14: m.Store(bit, 1); break;
        case 17: m.Store(bit, 2); break;
        case 18: m.Store(bit, 3); break;
        case 30: m.Store(bit, 4); break;
        case 31: m.Store(bit, 5); break;
        default: return false;
      }
      continue;
    }
    if (r.function) {
      m.Box();
      continue;
    }
    switch (r.code) {
      case 0x00: break;  // NOP, and the end of a generation-2 block
      case 0x01: m.Join(true); break;
      case 0x02: m.Join(false); break;
      case 0x05: m.Not(); break;
      case 0x06: m.Pop(); break;
      default:
        // The end record of the block.
        if (k + 1 == records.size() && (g3 ? r.code == 0x04 || r.code == 0x03 : true)) break;
        return false;
    }
  }
  return !m.broken;
}

// Stored bits of the text and the code over a sample of inputs (I1 to I6,
// the boxes' variables); false with the first difference.
bool SameTables(const std::string& text, const lw_test::Bytes& bytes, HInstructionSet* set,
                std::string& difference, bool& compared) {
  compared = false;
  constexpr int kInputs = 6, kBoxVars = 4;
  for (unsigned sample = 0; sample < 48; ++sample) {
    const unsigned bits = sample * 2654435761u >> 22;
    Memory start;
    for (int i = 0; i < kInputs; ++i) start["I" + std::to_string(i + 1)] = (bits >> i) & 1;
    for (int b = 0; b < kBoxVars; ++b) start["B" + std::to_string(b)] = (bits >> (kInputs + b)) & 1;
    Machine t, c;
    t.memory = c.memory = start;
    if (!RunText(text, t) || !RunCode(bytes, set, c)) return true;
    if (t.boxes != c.boxes) return true;  // an IL form of several codes
    compared = true;
    for (const auto& [bit, v] : c.memory)
      if (t.memory[bit] != v) {
        difference = bit + " is " + (v ? "on" : "off") + " in the code, " +
                     (v ? "off" : "on") + " in the text, for inputs " + std::to_string(bits);
        return false;
      }
    for (const auto& [bit, v] : t.memory)
      if (c.memory[bit] != v) {
        difference = bit + " differs for inputs " + std::to_string(bits);
        return false;
      }
  }
  return true;
}

// ---- the sweep ------------------------------------------------------------------

// ORDER FOLLOWERS: what comes after the instruction.
const char* const kFollowers[] = {
    "ST %Q9\n",
    "STN %Q9\n",
    "S %Q9\nR %Q10\n",
    "STP %Q9\nSTNP %Q10\n",
    "NOT\nST %Q9\n",
    "LD %I5\nPOP\nNOT\nST %Q9\n",
    "LD %I5\nPOP\nNOT\nSTN %Q9\nNOT\nS %Q10\n",
    "LDON\nST %Q9\n",
    "LD %S7\nAND %I6\nST %Q9\n",
    "AND %I6\nST %Q9\n",
    "LD %I5\nOR %I6\nANDBLK\nST %Q9\n",
};
// In an IL block, the nested-block hint of the IL text.
constexpr const char* kIlNesting = "hint 0 0\nLD %I5\nOR %I6\nANDBLK\nST %Q9\n";
// Before the instruction in an IL block: the block's own always-on load.
const char* const kIlPrefixes[] = {"LD %I1\nST %Q8\nLDON\n", "LD %I1\nST %Q8\nLD %S7\n"};
// Right behind a converted box, each follower (a converted box hands its ENO
// on as it was written): a coil, a sub-expression (the conversion's nested
// hint) and a box that takes the flow into a temporary, by generation.
const char* const kConvertedFollowers[] = {"ST %Q9\n", "LD %I5\nOR %I6\nANDBLK\nST %Q9\n"};
const char* TemporaryFollower(int generation) {
  return generation == 3 ? "LD %I5\nTON %R40 - %R43\nST %Q9\n"
                         : "LD %I5\nTMRB %R40 - %R43\nST %Q9\n";
}

enum Mode { kLadder, kIl, kConverted };

// ORDER KNOWN LIMITS: shapes that compile but do not come back, each with
// its reason (a numbered refusal of the decompile, never another meaning).
struct KnownLimit {
  const char* cpu;
  Mode mode;
  const char* mnemonic;
  const char* why;
  bool textDiffers = false;  // decompiled, to text that compiles to other bytes
};
// None today: every shape that compiles comes back.
const std::vector<KnownLimit> kKnownLimits;

bool IsKnownLimit(const char* cpu, Mode mode, const HInstructionDefinition& def,
                  const std::string& decompiled) {
  for (const KnownLimit& k : kKnownLimits)
    if (std::string(cpu) == k.cpu && mode == k.mode && def.Mnemonic() == std::string(k.mnemonic))
      return decompiled.empty() || k.textDiffers;
  return false;
}
const char* ModeName(Mode m) { return m == kLadder ? "ld" : m == kIl ? "il" : "ld --type 3"; }

struct Failure {
  std::string where, what;
};

struct Counts {
  int trials = 0, roundTrips = 0, refused = 0, compared = 0;
};

void Sweep(const char* cpu, std::vector<Failure>& failures, Counts& counts) {
  HCpuDefinition* def = SornGetCpuDefinition(cpu);
  HInstructionSet* set = def->GetInstructionSet();
  const int generation = set->GetGeneration();
  int serial = 0;
  for (const HInstructionDefinition* d : set->All()) {
    std::string line;
    const std::string body = sweep::BaselineBody(*d, generation, line);
    const sweep::Baseline* b = sweep::BaselineOf(*d, generation);
    const bool ilForm = b && std::string(b->language) == "il";
    const bool startsWithLoad = body.rfind("LD %I1\n", 0) == 0;
    for (Mode mode : {kLadder, kIl, kConverted}) {
      if (ilForm && mode != kIl) continue;
      const char* language = mode == kIl ? "il" : "ld";
      const ECompileType type = mode == kConverted ? COMPILE_TYPE_LD_TO_IL : COMPILE_TYPE_NORMAL;
      // The shape alone must compile for its followers to be tried. A box
      // the conversion gives further boolean inputs takes each as a
      // sub-expression of its own after its power flow.
      std::string shape = body;
      sweep::Trial alone = sweep::Try(cpu, sweep::Block(language, shape), false, type);
      for (int more = 1; mode == kConverted && startsWithLoad && alone.end != End::kRoundTrip &&
                         more <= 3;
           ++more) {
        shape = "LD %I1\n";
        for (int k = 0; k < more; ++k) shape += "LD %I" + std::to_string(2 + k) + "\n";
        shape += body.substr(7);
        alone = sweep::Try(cpu, sweep::Block(language, shape), false, type);
      }
      if (alone.end != End::kRoundTrip) continue;
      std::vector<std::string> variants;
      constexpr std::size_t kPerShape = 3;
      const std::size_t n = std::size(kFollowers);
      for (std::size_t j = 0; j < kPerShape; ++j)
        variants.push_back(shape + kFollowers[(static_cast<std::size_t>(serial) * 5 + j * 4) % n]);
      if (mode == kConverted) {
        // The box's own line ends the shape: each kind of step right behind it.
        const std::string own = shape.substr(0, shape.find(line) + line.size() + 1);
        for (const char* f : kConvertedFollowers) variants.push_back(own + f);
        variants.push_back(own + TemporaryFollower(generation));
      }
      if (mode == kIl) {
        variants.push_back(body + kIlNesting);
        if (startsWithLoad)
          for (const char* prefix : kIlPrefixes)
            variants.push_back(prefix + body.substr(7) + "ST %Q9\n");
      }
      ++serial;
      for (const std::string& v : variants) {
        const std::string text = sweep::Block(language, v);
        ++counts.trials;
        sweep::Trial t = sweep::Try(cpu, text, true, type);
        const std::string where = std::string(cpu) + " " + ModeName(mode) + ":\n" + v;
        if (t.end == End::kRefused) {
          ++counts.refused;
          continue;
        }
        if (t.end != End::kRoundTrip) {
          if (IsKnownLimit(cpu, mode, *d, t.decompiled)) continue;
          failures.push_back({where, t.message + "\ndecompiled:\n" + t.decompiled});
          continue;
        }
        ++counts.roundTrips;
        std::string difference;
        bool compared = false;
        if (!SameTables(t.decompiled, t.bytes, set, difference, compared))
          failures.push_back({where, "truth table: " + difference + "\ndecompiled:\n" + t.decompiled});
        if (compared) ++counts.compared;
      }
    }
  }
}

TEST(RoundTripSweep, EveryInstructionWithEachFollowerComesBackAndMeansTheSame) {
  std::vector<Failure> failures;
  Counts counts;
  for (const char* cpu : {"MOX-1L", "KVTC2-R1L"}) Sweep(cpu, failures, counts);
  for (const Failure& f : failures) ADD_FAILURE() << f.where << f.what;
  // The sweep reaches most shapes, and the machine compares the boolean
  // ones (forms it does not model, with boolean inputs of their own, are
  // left to the byte comparison).
  EXPECT_GT(counts.roundTrips, 1000) << counts.trials;
  EXPECT_GT(counts.compared, 250) << counts.roundTrips;
  std::printf("trials %d, round trips %d, refused %d, truth tables compared %d\n", counts.trials,
              counts.roundTrips, counts.refused, counts.compared);
}

// The timers and counters hand their flow on in an IL block: behind the
// box the code stores its flow as ENO (the block's first boolean
// accumulator, %M1001) before it loads that bit again for what follows,
// never loading a bit nothing wrote. Read by the tests' own code reader.
TEST(RoundTripSweep, TimersAndCountersInIlBlocksStoreTheEnoTheyLoad) {
  const char* const timers[] = {"TMRON", "TMROFF", "TMRP",  "RTMON", "RTMOFF",
                                "RTMP",  "CNTUP",  "CNTDN", "CNTUD"};
  const char* const inputs[] = {"LD %I1\n", "LD %I1\nLD %I2\n"};
  int checked = 0;
  for (const char* cpu : {"MOX-1", "MOX-1L", "KVQ-2", "KVQ-2L", "KVTC2-R1L"}) {
    HInstructionSet* set = SornGetCpuDefinition(cpu)->GetInstructionSet();
    for (const char* timer : timers)
      for (const char* in : inputs) {
        const std::string body = std::string(in) + timer + " %R1 %R4\nST %Q9\nAND %I3\nST %Q10\n";
        sweep::Trial t = sweep::Try(cpu, sweep::Block("il", body), true, COMPILE_TYPE_NORMAL);
        if (t.end == End::kRefused) continue;  // a count of inputs the form does not take
        ASSERT_EQ(t.end, End::kRoundTrip) << cpu << ":\n" << body << t.message;
        std::vector<code_reader::CodeRecord> records;
        std::string why;
        ASSERT_TRUE(code_reader::ReadCode(t.bytes, 24 + 120, set, records, why)) << why;
        std::size_t k = 0;
        while (k < records.size() && !records[k].function) ++k;
        ASSERT_LT(k, records.size()) << cpu << ":\n" << body;
        for (++k; k < records.size(); ++k) {
          const code_reader::CodeRecord& r = records[k];
          if (!r.bitInstruction || r.operands.empty() || r.operands[0].area != MOX_M) continue;
          EXPECT_EQ(r.id, 13) << cpu << ":\n" << body << "the first use of ENO behind the box is not its store";
          ++checked;
          break;
        }
      }
  }
  EXPECT_GE(checked, 45);
}

}  // namespace
