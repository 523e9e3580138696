// convertld2il_truthtable_test.cpp - the LD-to-IL conversion keeps what a
// rung computes: random series-parallel rungs of contacts, coils and boxes
// (coil chains, negations, contacts on earlier rungs' coils, a continuation
// coil and contact carrying a rung's power flow into the next, function
// boxes, compares, timers and communication requests with logic after
// them, coils followed by further contacts) are converted, and a small
// evaluator of the generated IL (nesting levels of the boolean accumulator,
// memory, temporaries, conversion jumps and labels, the ENO bit) must give
// every coil the truth table of the rung the block was written from, over
// every input combination. A box's power-flow output is a free variable of
// the table: on when the box ran and its variable is on.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "decompile/ebin_decompilelistinserter.h"
#include "listcompile/convertld2il_fixture.h"

namespace {

// A series-parallel rung: a contact (leaf), two branches in series or in
// parallel, or a box fed by a branch (its output is the branch's flow and
// the box's own variable).
struct Node {
  enum Kind { kContact, kSeries, kParallel, kBox } kind = kContact;
  std::string bit;  // the contact's operand, "I3" or "Q1"; the box's line
  std::string var;  // the box's variable, "B120"
  bool negated = false;
  std::unique_ptr<Node> a, b;
};

bool Eval(const Node& n, std::map<std::string, bool>& memory) {
  switch (n.kind) {
    case Node::kContact:
      return memory[n.bit] != n.negated;
    case Node::kSeries:
      return Eval(*n.a, memory) && Eval(*n.b, memory);
    case Node::kParallel:
      return Eval(*n.a, memory) || Eval(*n.b, memory);
    case Node::kBox:
      return Eval(*n.a, memory) && memory[n.var];
  }
  return false;
}

// The rung as the ladder road's instruction list writes it: a branch that
// is more than one contact opens a sub-expression, closed by ANDBLK or
// ORBLK; a box follows the branch that feeds it.
void Render(const Node& n, std::ostringstream& out) {
  if (n.kind == Node::kContact) {
    out << (n.negated ? "LDN %" : "LD %") << n.bit << "\n";
    return;
  }
  if (n.kind == Node::kBox) {
    Render(*n.a, out);
    out << n.bit << "\n";
    return;
  }
  Render(*n.a, out);
  const Node& b = *n.b;
  const bool series = n.kind == Node::kSeries;
  if (b.kind == Node::kContact) {
    out << (series ? "AND" : "OR") << (b.negated ? "N %" : " %") << b.bit << "\n";
  } else {
    Render(b, out);
    out << (series ? "ANDBLK" : "ORBLK") << "\n";
  }
}

// Boxes of generation 3 whose first operand is the register %R<key>, which
// names the box's variable in the evaluator ("B<key>").
const char* const kBoxForms[] = {
    "ADD %R@ %R2 -> %R3",        // a function of the integer accumulator
    "EQ %R@ %R2",                // a compare: its result is the flow
    "TMR %R@ %R2 -> -",        // a timer: it runs without the flow
    "COMMREQ %R@ %R2 %R3",       // a communication request
    "SVCREQ 7 %R@",              // a service request (the key is its second operand)
    "SQRT_REAL %R@:4 -> %R50:4", // a REAL function and its store
    "ADD_DINT %R@:4 %R5:4 -> %R9:4",
};

std::unique_ptr<Node> MakeBox(std::unique_ptr<Node> feed, const std::string& form, int key) {
  auto n = std::make_unique<Node>();
  n->kind = Node::kBox;
  n->bit = form;
  const std::size_t at = n->bit.find('@');
  n->bit.replace(at, 1, std::to_string(key));
  n->var = "B" + std::to_string(key);
  n->a = std::move(feed);
  return n;
}

std::unique_ptr<Node> Random(std::mt19937& rng, int depth, const std::vector<std::string>& bits,
                             std::vector<std::string>* boxes = nullptr) {
  auto n = std::make_unique<Node>();
  if (depth == 0 || rng() % 3 == 0) {
    n->bit = bits[rng() % bits.size()];
    n->negated = rng() % 3 == 0;
    return n;
  }
  if (boxes && boxes->size() < 3 && rng() % 4 == 0) {
    const int key = 100 + 10 * static_cast<int>(boxes->size());
    // The feed is drawn before the form: both take numbers from rng, and
    // the arguments of one call are evaluated in no fixed order.
    auto feed = Random(rng, depth - 1, bits, boxes);
    auto box = MakeBox(std::move(feed), kBoxForms[rng() % std::size(kBoxForms)], key);
    boxes->push_back(box->var);
    return box;
  }
  n->kind = rng() % 2 ? Node::kSeries : Node::kParallel;
  n->a = Random(rng, depth - 1, bits, boxes);
  n->b = Random(rng, depth - 1, bits, boxes);
  return n;
}

// The IL the encoder was handed, run on memory. Operands are spelled as
// the recording encoder logs them ("I1:1/1"); %S7 is always on; M1001 is
// the ENO bit. The boolean accumulator has nesting levels: a nested-block
// hint opens one, a load sets the current level, ANDBLK and ORBLK close
// it into the level below. A jump (26) goes to its label (25) when the
// accumulator is on. Any other instruction is a box: it runs when the
// accumulator is on and leaves its own variable there (the variable named
// by a %R<key> operand; a box line without key, as the move that stores a
// function's result, leaves the accumulator as it is).
//
// A box with further boolean inputs that runs without a conversion jump (a
// timer or counter with reset, a shift register, the bit sequencer, the
// PID, the drum) loads its inputs one after the other between its hint and
// itself: the flow is what the accumulator held at the hint, and the loads
// after it are the box's other inputs. A box that runs with a key leaves
// its flow in "<key>.flow" and its further inputs in "<key>.in1", ...
void RunIl(const std::vector<std::string>& log, std::map<std::string, bool>& memory) {
  std::vector<char> levels(1, 0);
  memory["S7"] = true;
  // The flow of a box whose hint was seen and that has not run yet, and
  // the inputs loaded since.
  int boxFlow = -1;
  std::vector<bool> boxInputs;
  std::size_t steps = 0;
  for (std::size_t pc = 0; pc < log.size(); ++pc) {
    if (++steps > 10 * log.size() + 100) {
      ADD_FAILURE() << "the IL does not end";
      return;
    }
    const std::string& line = log[pc];
    if (line.rfind("hint 0=", 0) == 0) {
      levels.push_back(0);
      continue;
    }
    if (line.rfind("hint", 0) == 0) {
      for (const char* h : {"hint 13=", "hint 14=", "hint 17=", "hint 27=", "hint 31="})
        if (line.rfind(h, 0) == 0) boxFlow = levels.back(), boxInputs.clear();
      continue;
    }
    std::istringstream in(line);
    int id = 0;
    std::string operand;
    in >> id >> operand;
    const std::string bit = operand.substr(0, operand.find(':'));
    char& top = levels.back();
    switch (id) {
      case 7:
        top = memory[bit];
        if (boxFlow >= 0) boxInputs.push_back(top);
        break;
      case 8: top = !memory[bit]; break;
      case 9: top = top || memory[bit]; break;
      case 10: top = top || !memory[bit]; break;
      case 11: top = top && memory[bit]; break;
      case 12: top = top && !memory[bit]; break;
      case 13: memory[bit] = top; break;
      case 14: memory[bit] = !top; break;
      case 19:
      case 20: {
        if (levels.size() < 2) {
          ADD_FAILURE() << "no nesting level to close at " << line;
          return;
        }
        const bool b = top;
        levels.pop_back();
        levels.back() = id == 19 ? (levels.back() && b) : (levels.back() || b);
        break;
      }
      case 25: break;
      case 26: {
        if (!top) break;
        const std::string label = "25 " + operand;
        std::size_t to = 0;
        while (to < log.size() && log[to] != label) ++to;
        if (to == log.size()) {
          ADD_FAILURE() << "no label for " << line;
          return;
        }
        pc = to;
        break;
      }
      case 16:
      case 23: return;
      default: {
        // A box. Its key: the first operand R<n> whose variable the test
        // named.
        std::string key;
        for (std::istringstream ops(line.substr(line.find(' ') == std::string::npos
                                                    ? line.size()
                                                    : line.find(' ')));
             ops >> operand;) {
          if (operand[0] != 'R') continue;
          const std::string var = "B" + operand.substr(1, operand.find(':') - 1);
          if (memory.count(var)) {
            key = var;
            break;
          }
        }
        if (boxFlow >= 0) top = boxFlow != 0;
        boxFlow = -1;
        if (!key.empty()) {
          memory[key + ".flow"] = top;
          for (std::size_t k = 0; k < boxInputs.size(); ++k)
            memory[key + ".in" + std::to_string(k + 1)] = boxInputs[k];
          top = top && memory[key];
        }
        boxInputs.clear();
        break;
      }
    }
  }
}

struct Step {  // after the rung's tree: a coil or a further contact
  std::string bit;
  bool negated = false;
  bool contact = false;
};

// Runs rungs through the ladder meaning and the converted IL for every
// combination of inputs and box variables, and compares every coil.
void ExpectSameTables(const std::vector<std::string>& inputs, const std::vector<std::string>& vars,
                      const std::string& text, const std::vector<std::string>& log,
                      const std::function<void(std::map<std::string, bool>&)>& ladder,
                      const std::vector<std::string>& coils) {
  std::vector<std::string> all = inputs;
  all.insert(all.end(), vars.begin(), vars.end());
  for (unsigned m = 0; m < (1u << all.size()); ++m) {
    std::map<std::string, bool> expected, actual;
    for (std::size_t i = 0; i < all.size(); ++i) expected[all[i]] = actual[all[i]] = (m >> i) & 1;
    ladder(expected);
    RunIl(log, actual);
    for (const std::string& c : coils)
      ASSERT_EQ(actual[c], expected[c]) << c << " for inputs " << m << " in\n" << text << "IL:\n"
                                        << [&] {
                                             std::string l;
                                             for (const auto& x : log) l += x + "\n";
                                             return l;
                                           }();
  }
}

struct Rung {
  std::unique_ptr<Node> tree;
  bool continued = false;  // starts from the previous rung's continuation coil
  std::vector<Step> steps;
  bool continues = false;  // ends with a continuation coil
};

// Random blocks of three rungs (later rungs may read earlier coils), with
// boxes when withBoxes; every block's truth tables are compared.
void RandomBlocks(unsigned seed, int blocks, bool withBoxes) {
  std::mt19937 rng(seed);
  const std::vector<std::string> inputs = {"I1", "I2", "I3", "I4", "I5"};
  for (int block = 0; block < blocks; ++block) {
    std::vector<Rung> rungs(3);
    std::vector<std::string> bits = inputs, boxes, coils;
    std::ostringstream text;
    int nextCoil = 1;
    for (std::size_t k = 0; k < rungs.size(); ++k) {
      Rung& r = rungs[k];
      r.continued = k > 0 && rungs[k - 1].continues;
      r.tree = Random(rng, 3, bits, withBoxes ? &boxes : nullptr);
      const int steps = 1 + static_cast<int>(rng() % 3);
      for (int c = 0; c < steps; ++c) {
        // A further contact between coils (never first: a coil ends the
        // tree).
        if (withBoxes && c > 0 && rng() % 3 == 0)
          r.steps.push_back({inputs[rng() % inputs.size()], rng() % 3 == 0, true});
        r.steps.push_back({"Q" + std::to_string(nextCoil++), rng() % 4 == 0, false});
      }
      r.continues = k + 1 < rungs.size() && rng() % 3 == 0;
      text << "rung\n";
      if (r.continued) {
        // The flow of the previous rung, in series with the tree.
        text << "CONTCONT\n";
        std::ostringstream tree;
        Render(*r.tree, tree);
        text << tree.str() << "ANDBLK\n";
      } else {
        Render(*r.tree, text);
      }
      for (const Step& c : r.steps) {
        if (c.contact)
          text << (c.negated ? "ANDN %" : "AND %") << c.bit << "\n";
        else
          text << (c.negated ? "STN %" : "ST %") << c.bit << "\n";
      }
      if (r.continues) text << "CONTCOIL\n";
      for (const Step& c : r.steps)
        if (!c.contact) {
          bits.push_back(c.bit);
          coils.push_back(c.bit);
        }
    }

    ld2il_test::Harness h("MOX-1C", COMPILE_TYPE_LD_TO_IL);
    ld2il_test::SetTemporaries(h, 1101, 8);
    lw_test::Result result = ld2il_test::ConvertText(h, "MOX-1C", text.str());
    ASSERT_EQ(result.ok, 1) << text.str();
    ExpectSameTables(
        inputs, boxes, text.str(), result.log,
        [&](std::map<std::string, bool>& memory) {
          bool flow = false;
          for (const Rung& r : rungs) {
            bool v = Eval(*r.tree, memory);
            if (r.continued) v = v && flow;
            for (const Step& c : r.steps) {
              if (c.contact)
                v = v && (memory[c.bit] != c.negated);
              else
                memory[c.bit] = v != c.negated;
            }
            flow = v;
          }
        },
        coils);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST(ConvertLd2IlTruthTable, RandomRungsKeepTheirTruthTables) { RandomBlocks(20261214, 60, false); }

TEST(ConvertLd2IlTruthTable, RandomRungsWithBoxesKeepTheirTruthTables) {
  RandomBlocks(20261215, 150, true);
}

// The rungs found converting to another meaning: each, with its ladder
// meaning over inputs I1 to I3 and the boxes' variables, must keep its
// table (or be refused with a numbered error, which none of these is).
struct Case {
  const char* name;
  const char* cpu;
  const char* body;
  std::vector<std::string> vars;  // the boxes' variables
  std::function<void(std::map<std::string, bool>&)> ladder;
  std::vector<std::string> coils;
};

bool M(std::map<std::string, bool>& m, const char* k) { return m[k]; }

TEST(ConvertLd2IlTruthTable, TheRungsOnceConvertedToAnotherMeaning) {
  const Case cases[] = {
      {"communication request", "MOX-1C", "rung\nLD %I1\nCOMMREQ %R100 %R2 %R3\nST %Q1\n",
       {"B100"}, [](auto& m) { m["Q1"] = M(m, "I1") && M(m, "B100"); }, {"Q1"}},
      {"communication request of generation 2", "KVTC2-R1L",
       "rung\nLD %I1\nCOMMREQ %R100 %R2 %R3\nST %Q1\n", {"B100"},
       [](auto& m) { m["Q1"] = M(m, "I1") && M(m, "B100"); }, {"Q1"}},
      {"service request", "MOX-1C", "rung\nLD %I1\nSVCREQ 7 %R100\nST %Q1\n", {"B100"},
       [](auto& m) { m["Q1"] = M(m, "I1") && M(m, "B100"); }, {"Q1"}},
      {"contact after a function", "MOX-1C",
       "rung\nLD %I1\nADD %R100 %R2 -> %R3\nAND %I2\nST %Q1\n", {"B100"},
       [](auto& m) { m["Q1"] = M(m, "I1") && M(m, "B100") && M(m, "I2"); }, {"Q1"}},
      {"negated contact after a compare", "MOX-1C",
       "rung\nLD %I1\nEQ %R100 %R2\nANDN %I2\nST %Q1\n", {"B100"},
       [](auto& m) { m["Q1"] = M(m, "I1") && M(m, "B100") && !M(m, "I2"); }, {"Q1"}},
      {"function inside an OR branch", "MOX-1C",
       "rung\nLD %I1\nLD %I2\nADD %R100 %R2 -> %R3\nORBLK\nST %Q1\n", {"B100"},
       [](auto& m) { m["Q1"] = M(m, "I1") || (M(m, "I2") && M(m, "B100")); }, {"Q1"}},
      {"function inside an AND branch", "MOX-1C",
       "rung\nLD %I1\nLD %I2\nOR %I3\nADD %R100 %R2 -> %R3\nANDBLK\nST %Q1\n", {"B100"},
       [](auto& m) { m["Q1"] = M(m, "I1") && (M(m, "I2") || M(m, "I3")) && M(m, "B100"); },
       {"Q1"}},
      {"coil, contact, coil after a function", "MOX-1C",
       "rung\nLD %I1\nADD %R100 %R2 -> %R3\nST %Q1\nAND %I2\nST %Q2\n", {"B100"},
       [](auto& m) {
         m["Q1"] = M(m, "I1") && M(m, "B100");
         m["Q2"] = m["Q1"] && M(m, "I2");
       },
       {"Q1", "Q2"}},
      {"contact after a timer", "MOX-1C", "rung\nLD %I1\nTMR %R100 %R2 -> -\nAND %I3\nST %Q1\n",
       {"B100"}, [](auto& m) { m["Q1"] = M(m, "I1") && M(m, "B100") && M(m, "I3"); }, {"Q1"}},
      {"two functions in series and a contact", "MOX-1C",
       "rung\nLD %I1\nADD %R100 %R2 -> %R3\nADD %R110 %R2 -> %R3\nAND %I2\nST %Q1\n",
       {"B100", "B110"},
       [](auto& m) { m["Q1"] = M(m, "I1") && M(m, "B100") && M(m, "B110") && M(m, "I2"); },
       {"Q1"}},
      {"generation-2 function and contact", "KVTC2-R1L",
       "rung\nLD %I1\nADD %R100 %R2 -> %R3\nAND %I2\nST %Q1\n", {"B100"},
       [](auto& m) { m["Q1"] = M(m, "I1") && M(m, "B100") && M(m, "I2"); }, {"Q1"}},
      {"generation-2 DINT function and coil chain", "KVTC2-R1L",
       "rung\nLD %I1\nADD_DINT2 %R100:4 DINT#700 -> %R5:4\nST %Q1\nANDN %I3\nST %Q2\n",
       {"B100"},
       [](auto& m) {
         m["Q1"] = M(m, "I1") && M(m, "B100");
         m["Q2"] = m["Q1"] && !M(m, "I3");
       },
       {"Q1", "Q2"}},
  };
  int decompiledChecked = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lw_test::Result r = ld2il_test::Convert(c.cpu, c.body);
    ASSERT_EQ(r.ok, 1) << c.body;
    ExpectSameTables({"I1", "I2", "I3"}, c.vars, c.body, r.log, c.ladder, c.coils);

    // The converted block file decompiled (as IL) and compiled again keeps
    // the table too, or the decompiler says it cannot take the block back.
    ld2il_test::Harness h(c.cpu, COMPILE_TYPE_LD_TO_IL);
    ld2il_test::SetTemporaries(h, 1011, 8);
    ASSERT_EQ(ld2il_test::ConvertText(h, c.cpu, c.body).ok, 1);
    HCpuDefinition* cpu = SornGetCpuDefinition(c.cpu);
    EBlockDoc* copy = h.Block("BACK", 1);
    CList<int, int> indexes;
    int decompiled = 0;
    {
      EBin_DecompileListInserter inserter(&h.project().VarDec(), &indexes,
                                          cpu->GetInstructionSet(), cpu, &h.project().Folder(),
                                          &h.project().BlockIndexer());
      sorn::ConsoleRecorder quiet;
      EBin_ErrorReporter::iNumberOfErrors = 0;
      decompiled = inserter.DeCompileBlock(copy, h.Path("CONV", "pdt").c_str(),
                                           &h.project().ControlTextIndexer()).Ok() &&
                   EBin_ErrorReporter::iNumberOfErrors == 0;
    }
    if (!decompiled) continue;
    lw_test::Harness again(c.cpu, COMPILE_TYPE_NORMAL);
    lw_test::Result back = again.Compile(copy);
    if (!back.ok) continue;
    ++decompiledChecked;
    ExpectSameTables({"I1", "I2", "I3"}, c.vars, std::string("(decompiled) ") + c.body, back.log,
                     c.ladder, c.coils);
  }
  // The function boxes of generation 3 come back (the ENO load behind their
  // labels with them).
  EXPECT_GE(decompiledChecked, 5);
}

// The ladder instructions that convert as their sets' ladder and IL forms
// (by the type the database gives them): each box in a rung, after the
// flow of I1, with a contact and a coil behind it. The box runs with the
// rung's flow (behind a conversion jump, or reading it as a timer, a
// counter or a motion block does), and its ENO is the flow of what
// follows. The box's variable is named by its operand %R100.
TEST(ConvertLd2IlTruthTable, EveryLadderInstructionKeepsItsRungsMeaning) {
  struct Box {
    const char* cpu;
    const char* line;
  };
  const Box boxes[] = {
      {"MOX-1L", "MOVEN %R100 -> %R2"},
      {"MOX-1L", "MOVENW %R100 -> %R2"},
      {"MOX-1L", "SHL %R100 %R2 4 -> - %R4"},
      {"MOX-1L", "BITSET %R100 %R2 3"},
      {"MOX-1L", "BITPOS %R100 3 -> %R10"},
      {"MOX-1L", "INT_BCD %R100 -> %R10"},
      {"MOX-1L", "REAL_INT %R100:4 -> %R10"},
      {"MOX-1L", "BIT_TEST %R100 %R2 3"},
      {"MOX-1L", "BIT_MASK %R100 %R2 3 -> %R3"},
      {"MOX-1L", "PID %R100 %R1 %R2 -> %R3"},
      {"MOX-1L", "SER %R100"},
      {"MOX-1L", "BLKMV_DINT DINT#70000 DINT#1 DINT#2 DINT#3 DINT#4 DINT#5 DINT#-6 -> %R100:28"},
      {"MOX-1L", "BLKMV_DW DINT#70000 DINT#1 DINT#2 DINT#3 DINT#4 DINT#5 DINT#-6 -> %R100:28"},
      {"MOX-1L", "DO_IO %AI1 %AI4 %R100"},
      {"MOX-1L", "MOVREAL46 %R100 3 -> %R20"},
      {"MOX-1L", "MOVDINT46 %R100 3 -> %R20"},
      {"MOX-1L", "MOVWORD46 %R100 3 -> %R20"},
      {"MOX-1L", "FINDHOME %R100 %R50 - %R1 %R3:4 %R5:4 %M1 -> %Q11 %Q12 %Q13 %Q14 %R20 %Q15"},
      {"MOX-1L", "GOHOME %R100 %R50 - %R1:4 %R3:4 %R5:4 -> %Q11 %Q12 %Q13 %Q14 %R20 %Q15"},
      {"MOX-1L", "BLENDING %R100 %R50 - %R51 %M9 %R7 -> %Q11 %Q12 %Q13 %Q14 %R20 %Q15"},
      {"MOX-1L", "JOGGING %R100 %R50 - - %R1:4 %R3:4 %R5:4 -> %Q11 %Q12 %Q13 %R20 %Q15"},
      {"MOX-1L", "STOPMOTION %R100 %R50 - %M2 %R1:4 -> %Q11 %Q12 %Q13 %R20 %Q15"},
      {"MOX-1L", "MBTCPRW %R100 - %R1 %R2 %R3 %R4 %R5 %R6 %R7 %R8 -> %Q11 %Q12 %Q13 %R20"},
      {"MOX-1L", "CNTDN %R100 7"},
      {"MOX-1", "TON %R100 %R23"},
      {"KVTC2-R1L", "ADD_DINT3 %R100:4 DINT#700 %R40:4"},
      {"KVTC2-R1L", "BITPOS %R100 3 -> %R10"},
      {"KVTC2-R1L", "BIT_TEST %R100 %R2 3"},
      {"KVTC2-R1L", "BITSEQ %R100 %R2 3"},
      {"KVTC2-R1L", "PID %R100 %R1 %R2 -> %R3"},
      {"KVTC2-R1L", "SER %R100"},
      {"KVTC2-R1L", "SCALE %R100 %R2 %R3 %R4 %R5 -> %R6"},
      {"KVTC2-R1L", "DO_IO %AI1 %AI4 %R100"},
      {"KVTC2-R1L", "MOVWORD46 %R100 3 -> %R20"},
      {"KVTC2-R1L", "CNTDN %R100 7"},
      {"KVTC2-R1", "TMRB %R100 %R23"},
  };
  for (const Box& b : boxes) {
    const std::string body = std::string("rung\nLD %I1\n") + b.line + "\nAND %I2\nST %Q1\n";
    SCOPED_TRACE(std::string(b.cpu) + "\n" + body);
    lw_test::Result r = ld2il_test::Convert(b.cpu, body);
    ASSERT_EQ(r.ok, 1);
    ExpectSameTables({"I1", "I2"}, {"B100"}, body, r.log,
                     [](std::map<std::string, bool>& m) {
                       m["B100.flow"] = M(m, "I1");
                       m["Q1"] = M(m, "I1") && M(m, "B100") && M(m, "I2");
                     },
                     {"B100.flow", "Q1"});
  }
}

// The timers and counters whose sets give them no reset pin take their
// reset from the rung's next sub-expression, loaded behind their hint; a
// rung of one of them after another (the second's count is the first's
// ENO) and the issue's nine rungs of generation 2, whose temporaries each
// rung gives back.
TEST(ConvertLd2IlTruthTable, CountersTakeTheResetTheirRungGives) {
  for (const char* cpu : {"MOX-1L", "KVTC2-R1L", "MOX-1", "KVTC2-R1"}) {
    const std::string body = "rung\nLD %I1\nLD %I3\nCNTUP %R100 %R23\nAND %I2\nST %Q1\n"
                             "rung\nLD %I2\nCNTDN %R110 7\nLD %I1\nCNTUD %R120 %R33\nST %Q2\n";
    SCOPED_TRACE(std::string(cpu) + "\n" + body);
    lw_test::Result r = ld2il_test::Convert(cpu, body);
    ASSERT_EQ(r.ok, 1);
    ExpectSameTables({"I1", "I2", "I3"}, {"B100", "B110", "B120"}, body, r.log,
                     [](std::map<std::string, bool>& m) {
                       m["B100.flow"] = M(m, "I1");
                       m["B100.in1"] = M(m, "I3");
                       m["Q1"] = M(m, "I1") && M(m, "B100") && M(m, "I2");
                       m["B110.flow"] = M(m, "I2");
                       const bool down = M(m, "I2") && M(m, "B110");
                       m["B120.flow"] = down;
                       m["B120.in1"] = M(m, "I1");
                       m["Q2"] = down && M(m, "B120");
                     },
                     {"B100.flow", "B100.in1", "Q1", "B110.flow", "B120.flow", "B120.in1", "Q2"});
  }
  std::string nine;
  for (int k = 0; k < 9; ++k)
    nine += "rung\nLD %I" + std::to_string(1 + k % 3) + "\nLD %I" + std::to_string(1 + (k + 1) % 3) +
            "\nCNTUP %R" + std::to_string(100 + 10 * k) + " %R23\nST %Q" + std::to_string(k + 1) +
            "\n";
  lw_test::Result r = ld2il_test::Convert("KVTC2-R1L", nine);
  ASSERT_EQ(r.ok, 1) << nine;
  std::vector<std::string> vars, coils;
  for (int k = 0; k < 9; ++k) {
    vars.push_back("B" + std::to_string(100 + 10 * k));
    coils.push_back("Q" + std::to_string(k + 1));
    coils.push_back(vars.back() + ".in1");
  }
  ExpectSameTables({"I1", "I2", "I3"}, vars, nine, r.log,
                   [](std::map<std::string, bool>& m) {
                     for (int k = 0; k < 9; ++k) {
                       const std::string var = "B" + std::to_string(100 + 10 * k);
                       const bool flow = m["I" + std::to_string(1 + k % 3)];
                       m[var + ".in1"] = m["I" + std::to_string(1 + (k + 1) % 3)];
                       m["Q" + std::to_string(k + 1)] = flow && m[var];
                     }
                   },
                   coils);
}

// The boxes with further boolean inputs that run without a conversion jump,
// each followed by a sub-expression that ANDBLK or ORBLK joins to the box's
// ENO: the ENO must be the flow there (a store behind the box, the drum's
// and the PID's, loads %S7 into the accumulator). The box's flow is its
// first input (I1); its variable is named by its first register operand.
TEST(ConvertLd2IlTruthTable, BoxesWithFurtherInputsHandTheirEnoToASubExpression) {
  struct Box {
    const char* cpu;
    const char* inputs;  // the box's boolean inputs, the flow first
    const char* line;
  };
  const Box boxes[] = {
      {"MOX-1L", "LD %I1\nLD %I2\nLD %I3\n",
       "DRUM %R1 - - %R100 %R102 %R104 12 -> %R106 %M401 %M402 %M403 %M417"},
      {"MOX-1C", "LD %I1\nLD %I2\nLD %I3\nLD %I6\n", "PIDX %R200 %R100 %R2 -> %R3"},
      {"MOX-1L", "LD %I1\nLD %I2\nLD %I3\n", "BITSEQB %R40 - - %R100 %M17 20"},
      {"MOX-1L", "LD %I1\nLD %I2\n", "TON %R100 - %R23 -> -"},
      {"MOX-1L", "LD %I1\nLD %I2\n", "SHIFTW - %R100 %R10 10 -> %R20"},
      {"MOX-1L", "LD %I1\nLD %I2\n", "SHIFTB - %R100 %R5 20 -> %R9"},
      {"KVTC2-R1L", "LD %I1\nLD %I2\n", "TMRB %R100 - %R23 -> -"},
      {"KVTC2-R1L", "LD %I1\nLD %I2\n", "UPCTR %R100 - %R33 -> -"},
      {"KVTC2-R1L", "LD %I1\nLD %I2\n", "SHIFTW - %R100 %R10 10 -> %R20"},
      {"KVTC2-R1L", "LD %I1\nLD %I2\nLD %I3\n", "BITSEQB %R40 - - %R100 %M17 20"},
  };
  for (const Box& b : boxes) {
    for (const bool andBlock : {true, false}) {
      const std::string body = std::string("rung\n") + b.inputs + b.line + "\nLD %I4\nOR %I5\n" +
                               (andBlock ? "ANDBLK" : "ORBLK") + "\nST %Q1\nAND %I2\nST %Q2\n";
      SCOPED_TRACE(std::string(b.cpu) + "\n" + body);
      lw_test::Result r = ld2il_test::Convert(b.cpu, body);
      ASSERT_EQ(r.ok, 1);
      ExpectSameTables({"I1", "I2", "I3", "I4", "I5", "I6"}, {"B100"}, body, r.log,
                       [andBlock](std::map<std::string, bool>& m) {
                         const bool eno = M(m, "I1") && M(m, "B100");
                         const bool sub = M(m, "I4") || M(m, "I5");
                         m["Q1"] = andBlock ? eno && sub : eno || sub;
                         m["Q2"] = m["Q1"] && M(m, "I2");
                       },
                       {"Q1", "Q2"});
    }
  }
}

}  // namespace
