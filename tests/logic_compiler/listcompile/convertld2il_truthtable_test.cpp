// convertld2il_truthtable_test.cpp - the LD-to-IL conversion keeps what a
// rung computes: random series-parallel rungs of contacts and coils (coil
// chains, negations, contacts on earlier rungs' coils, a continuation coil
// and contact carrying a rung's power flow into the next) are converted,
// and a small evaluator of the generated IL (boolean accumulator stack,
// memory, temporaries) must give every coil the truth table of the rung
// the block was written from, over every input combination.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "listcompile/convertld2il_fixture.h"

namespace {

// A series-parallel rung: a contact (leaf) or two branches in series or in
// parallel.
struct Node {
  enum Kind { kContact, kSeries, kParallel } kind = kContact;
  std::string bit;  // the contact's operand, "I3" or "Q1"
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
  }
  return false;
}

// The rung as the ladder road's instruction list writes it: a branch that
// is more than one contact opens a sub-expression, closed by ANDBLK or
// ORBLK.
void Render(const Node& n, std::ostringstream& out) {
  if (n.kind == Node::kContact) {
    out << (n.negated ? "LDN %" : "LD %") << n.bit << "\n";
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

std::unique_ptr<Node> Random(std::mt19937& rng, int depth, const std::vector<std::string>& bits) {
  auto n = std::make_unique<Node>();
  if (depth == 0 || rng() % 3 == 0) {
    n->bit = bits[rng() % bits.size()];
    n->negated = rng() % 3 == 0;
    return n;
  }
  n->kind = rng() % 2 ? Node::kSeries : Node::kParallel;
  n->a = Random(rng, depth - 1, bits);
  n->b = Random(rng, depth - 1, bits);
  return n;
}

struct Coil {
  std::string bit;
  bool negated;
};
struct Rung {
  std::unique_ptr<Node> tree;
  bool continued = false;  // starts from the previous rung's continuation coil
  std::vector<Coil> coils;
  bool continues = false;  // ends with a continuation coil
};

// The IL the encoder was handed, run on memory. Operands are spelled as
// the recording encoder logs them ("I1:1/1"); %S7 is always on.
void RunIl(const std::vector<std::string>& log, std::map<std::string, bool>& memory) {
  std::vector<bool> stack;
  memory["S7"] = true;
  for (const std::string& line : log) {
    if (line.rfind("hint", 0) == 0) continue;
    std::istringstream in(line);
    int id = 0;
    std::string operand;
    in >> id >> operand;
    const std::string bit = operand.substr(0, operand.find(':'));
    auto top = [&]() -> std::vector<bool>::reference {
      if (stack.empty()) ADD_FAILURE() << "empty accumulator at " << line;
      if (stack.empty()) stack.push_back(false);
      return stack.back();
    };
    switch (id) {
      case 7: stack.push_back(memory[bit]); break;
      case 8: stack.push_back(!memory[bit]); break;
      case 9: top() = top() || memory[bit]; break;
      case 10: top() = top() || !memory[bit]; break;
      case 11: top() = top() && memory[bit]; break;
      case 12: top() = top() && !memory[bit]; break;
      case 13: memory[bit] = top(); break;
      case 14: memory[bit] = !top(); break;
      case 19:
      case 20: {
        const bool b = top();
        stack.pop_back();
        top() = id == 19 ? top() && b : top() || b;
        break;
      }
      case 16: return;
      default: ADD_FAILURE() << "unexpected instruction " << line; return;
    }
  }
}

TEST(ConvertLd2IlTruthTable, RandomRungsKeepTheirTruthTables) {
  std::mt19937 rng(20261214);
  const std::vector<std::string> inputs = {"I1", "I2", "I3", "I4", "I5"};
  for (int block = 0; block < 60; ++block) {
    // Three rungs; later rungs may read earlier coils.
    std::vector<Rung> rungs(3);
    std::vector<std::string> bits = inputs;
    std::ostringstream text;
    int nextCoil = 1;
    for (std::size_t k = 0; k < rungs.size(); ++k) {
      Rung& r = rungs[k];
      r.continued = k > 0 && rungs[k - 1].continues;
      r.tree = Random(rng, 3, bits);
      const int coils = 1 + static_cast<int>(rng() % 3);
      for (int c = 0; c < coils; ++c) r.coils.push_back({"Q" + std::to_string(nextCoil++), rng() % 4 == 0});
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
      for (const Coil& c : r.coils) text << (c.negated ? "STN %" : "ST %") << c.bit << "\n";
      if (r.continues) text << "CONTCOIL\n";
      for (const Coil& c : r.coils) bits.push_back(c.bit);
    }

    ld2il_test::Harness h("MOX-1C", COMPILE_TYPE_LD_TO_IL);
    ld2il_test::SetTemporaries(h, 1101, 8);
    lw_test::Result result = ld2il_test::ConvertText(h, "MOX-1C", text.str());
    ASSERT_EQ(result.ok, 1) << text.str();

    for (unsigned m = 0; m < (1u << inputs.size()); ++m) {
      std::map<std::string, bool> expected, actual;
      for (std::size_t i = 0; i < inputs.size(); ++i) expected[inputs[i]] = actual[inputs[i]] = (m >> i) & 1;
      bool flow = false;
      for (const Rung& r : rungs) {
        bool v = Eval(*r.tree, expected);
        if (r.continued) v = v && flow;
        for (const Coil& c : r.coils) expected[c.bit] = v != c.negated;
        flow = v;
      }
      RunIl(result.log, actual);
      for (const Rung& r : rungs)
        for (const Coil& c : r.coils)
          ASSERT_EQ(actual[c.bit], expected[c.bit])
              << c.bit << " for inputs " << m << " in\n" << text.str();
    }
  }
}

}  // namespace
