// evesk_ladder_fixture.h - ladder blocks of the newer family drawn in the
// matrix text form and compiled with EVesk_Compiler::CheckAndCompileLogicBlock;
// the code between the start and end byte, the errors reported and the
// files left behind.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "data/ladder.h"
#include "evesk_fixture.h"
#include "sorn/instructionset.h"

namespace vesk_test {

// A link of a drawn rung's graph, evaluated for 64 input patterns at once
// (one per bit): power at `from` reaches `to` in the lanes where it leads;
// a wire join leads both ways in every lane.
struct LaneLink {
  int from, to;
  std::uint64_t lanes;
  bool both;
};

// The least fixed point of power spreading over the links: what a search
// per pattern finds.
inline void SpreadLanes(const std::vector<LaneLink>& links, std::vector<std::uint64_t>& seen) {
  for (bool changed = true; changed;) {
    changed = false;
    for (const LaneLink& l : links) {
      const std::uint64_t on = seen[l.from] & l.lanes;
      if (on & ~seen[l.to]) seen[l.to] |= on, changed = true;
      if (l.both && (seen[l.to] & ~seen[l.from])) seen[l.from] |= seen[l.to], changed = true;
    }
  }
}

class LadderFixture : public VeskFixture {
 protected:
  // Compiles text as the block's ladder (no text: a block without
  // ladder); ok and write as the entry left them.
  bool CompileLadder(const char* text, bool* okOut = nullptr, bool* writeOut = nullptr) {
    if (text) {
      block_->LadderText()->m_text = text;
      block_->LadderText()->m_pVarDecDoc = &project_->VarDec();
    } else {
      block_->LadderText()->m_hasLadder = false;
    }
    Compiler().Initialize(false);
    bool ok = true, write = true;
    unsigned short unused = 0;
    bool r = Compiler().CheckAndCompileLogicBlock(ok, write, 0, nullptr, unused);
    if (okOut) *okOut = ok;
    if (writeOut) *writeOut = write;
    return r;
  }

  // Compiles text as the ladder of a block of its own named name, with a
  // new compiler and nothing of an earlier compile counted (its findings,
  // its error count); whether it compiled and whether its files were
  // written.
  struct Compiled {
    bool ok = false, write = false;
  };
  Compiled CompileAsNewBlock(const std::string& name, const std::string& text) {
    UseBlock(name.c_str());
    compiler_.reset();
    host_->errors.clear();
    coord_.errorCount = 0;
    Compiled c;
    CompileLadder(text.c_str(), &c.ok, &c.write);
    return c;
  }

  // The code without the block's start and end byte.
  // When the block was written the code is read back from its block file
  // (after the header, whose length stands at offset 2).
  Bytes Body() const {
    Bytes all = Code();
    if (all.empty() && FilesWritten()) {
      Bytes file = ReadFile(Base(block_->GetName().GetString()) + ".pdt");
      const std::size_t header = file.size() >= 4 ? file[2] | (file[3] << 8) : file.size();
      all = Bytes(file.begin() + static_cast<long>(std::min(header, file.size())), file.end());
    }
    if (all.size() < 2) return all;
    return Bytes(all.begin() + 1, all.end() - 1);
  }

  bool FilesWritten() const { return Exists(Base(block_->GetName().GetString()) + ".pdt"); }
};

// Operand bytes of a simple %I or %Q bit operand, as the operand layer
// writes them (checked against its own tests).
inline Bytes BitOperand(std::uint8_t selector, std::uint32_t byteOffset, std::uint8_t mask) {
  return Bytes{selector,
               static_cast<std::uint8_t>(byteOffset & 0xFF),
               static_cast<std::uint8_t>((byteOffset >> 8) & 0xFF),
               static_cast<std::uint8_t>((byteOffset >> 16) & 0xFF),
               static_cast<std::uint8_t>((byteOffset >> 24) & 0xFF),
               mask};
}

// Runs the power-flow bytes of a rung body on a stack machine: 0x01 pushes
// power, a contact ANDs the top with its input, 0x2C duplicates the top,
// 0x2F moves it to the branch stack, 0x31 ORs the branch stack's top into
// it, 0x24 drops it, a coil pops it into its output. Operands are simple
// bits of %I (selector 0x10) and %Q (0x12), numbered from 1. A box is a
// call frame: 0x3A or 0x3D, its code and the length of what follows up to
// its ENO; 0x3A takes its EN off the stack, 0x3D leaves it for the 0x06
// that opens its operands; a body ending in 0x07 pushes its ENO, one
// ending in 0x01 pushes nothing. Only boxes whose ENO is their EN are
// known (ADD, code 1, and MOVE, code 3: their operands here never fail),
// and two function blocks with power-flow pins below their head, whose
// EN is a flow input (0x2F 0x3E holds the EN and pushes it again; 0x30
// takes a held value back): PULSE_FB (code 0x0638) and CTU_FB (0x0775),
// called with 0x3A. Their frame takes, after the EN, the EN's copy and
// then each flow input off the stack (PULSE_FB: IN; CTU_FB: CU and R) and
// pushes Q before the ENO; Q of the k-th such frame run is input(9 + k).
// frames, when given, gets each such frame's EN and the values it took;
// bodies, when given, every box frame's bytes after its length, in the
// order the code runs them.
// Fails on any other byte, on a stack underflow, or when a stack is not
// empty at the end; coils gets the last value written to each output (by
// number).
// Each value is a word of 64 lanes, one input pattern a lane: input(n)
// gives input n's bit in every lane, and the code runs once for all 64.
inline ::testing::AssertionResult RunFlowCodeWide(
    const Bytes& body, const std::function<std::uint64_t(int)>& input,
    std::map<int, std::uint64_t>& coils,
    std::vector<std::vector<std::uint64_t>>* frames = nullptr,
    std::vector<Bytes>* bodies = nullptr) {
  std::vector<std::uint64_t> flow, held;
  int blocks = 0;
  std::size_t i = 0;
  auto operand = [&](int& number) {
    if (i + 6 > body.size()) return false;
    const std::uint32_t offset = body[i + 1] | (body[i + 2] << 8) | (body[i + 3] << 16) |
                                 (static_cast<std::uint32_t>(body[i + 4]) << 24);
    const int mask = body[i + 5];
    i += 6;
    int bit = 0;
    while (bit < 8 && (1 << bit) != mask) ++bit;
    if (bit == 8) return false;
    number = static_cast<int>(offset) * 8 + bit + 1;
    return true;
  };
  while (i < body.size()) {
    const std::size_t at = i;
    const std::uint8_t op = body[i++];
    int n = 0;
    const bool needsTop = op != 0x01 && op != 0x30 && op != 0x3E;
    if (needsTop && flow.empty())
      return ::testing::AssertionFailure() << "empty power-flow stack at byte " << at;
    switch (op) {
      case 0x01: flow.push_back(~std::uint64_t{0}); break;
      case 0x1C:
      case 0x1E:
        if (!operand(n)) return ::testing::AssertionFailure() << "bad operand at " << at;
        flow.back() &= op == 0x1E ? ~input(n) : input(n);
        break;
      case 0x2C: flow.push_back(flow.back()); break;
      case 0x2F: held.push_back(flow.back()); flow.pop_back(); break;
      case 0x31:
        if (held.empty()) return ::testing::AssertionFailure() << "empty branch stack at byte " << at;
        flow.back() |= held.back();
        held.pop_back();
        break;
      case 0x24: flow.pop_back(); break;
      case 0x30:
      case 0x3E:
        if (held.empty()) return ::testing::AssertionFailure() << "empty branch stack at byte " << at;
        flow.push_back(held.back());
        if (op == 0x30) held.pop_back();
        break;
      case 0x3A:
      case 0x3D: {
        if (i + 4 > body.size()) return ::testing::AssertionFailure() << "short box at " << at;
        const int code = body[i] | (body[i + 1] << 8);
        const std::size_t length = body[i + 2] | (body[i + 3] << 8);
        i += 4;
        const int takes = code == 0x0638 ? 2 : code == 0x0775 ? 3 : 0;
        if (code != 1 && code != 3 && !(takes && op == 0x3A))
          return ::testing::AssertionFailure() << "box code " << code << " at " << at;
        if (length < 2 || i + length > body.size() || (op == 0x3D && body[i] != 0x06))
          return ::testing::AssertionFailure() << "bad box frame at " << at;
        if (bodies) bodies->emplace_back(body.begin() + static_cast<long>(i),
                                         body.begin() + static_cast<long>(i + length));
        const std::uint64_t en = flow.back();
        flow.pop_back();
        if (takes) {
          if (flow.size() < static_cast<std::size_t>(takes))
            return ::testing::AssertionFailure() << "box inputs missing at " << at;
          std::vector<std::uint64_t> taken{en};
          for (int k = 0; k < takes; ++k) {
            taken.push_back(flow.back());
            flow.pop_back();
          }
          if (frames) frames->push_back(taken);
          flow.push_back(input(9 + blocks++));
        }
        const std::uint8_t eno = body[i + length - 1];
        if (eno == 0x07)
          flow.push_back(en);
        else if (eno != 0x01)
          return ::testing::AssertionFailure() << "box without its ENO byte at " << at;
        i += length;
        break;
      }
      case 0x0D:
        if (!operand(n)) return ::testing::AssertionFailure() << "bad operand at " << at;
        coils[n] = flow.back();
        flow.pop_back();
        break;
      default:
        return ::testing::AssertionFailure() << "unexpected byte " << int(op) << " at " << at;
    }
  }
  if (!flow.empty() || !held.empty())
    return ::testing::AssertionFailure() << flow.size() << " power-flow and " << held.size()
                                         << " branch values left";
  return ::testing::AssertionSuccess();
}

// The same machine for one input pattern.
inline ::testing::AssertionResult RunFlowCode(const Bytes& body, const std::function<bool(int)>& input,
                                              std::map<int, bool>& coils) {
  std::map<int, std::uint64_t> wide;
  ::testing::AssertionResult r = RunFlowCodeWide(
      body, [&](int n) { return input(n) ? ~std::uint64_t{0} : std::uint64_t{0}; }, wide);
  for (const auto& [n, v] : wide) coils[n] = (v & 1) != 0;
  return r;
}

// The coils a drawing in the matrix text form energises for a pattern of
// inputs, read from the text alone (independent of the walk): each rung is
// a graph of the cells' ends. A wire is one node joined to its neighbours
// through facing sides; a contact (C: or CN: on %I) joins its left end to
// its right end when it is closed, power going left to right only; its
// right, top and bottom sides leave from its right end. A coil (Q: on %Q)
// is driven from its left end; its other sides leave from its right end,
// which power does not reach through the coil. Column-1 cells with a left
// side are fed by the rail. Rows marked '*' start a rung; no side joins two
// rungs. Cells of any other code are reported by Read returning false.
class DrawnLadder {
 public:
  bool Read(const std::string& text) {
    std::size_t at = 0;
    while (at < text.size()) {
      std::size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      std::istringstream line(text.substr(at, end - at));
      at = end + 1;
      std::string mark;
      if (!(line >> mark)) continue;
      if (mark != "*" && mark != "|") return false;
      if (mark == "*" || rows_.empty()) rungStarts_.push_back(static_cast<int>(rows_.size()));
      rows_.emplace_back(1);  // column 0: the rail
      for (std::string token; line >> token;) {
        Cell cell;
        if (!ParseCell(token, static_cast<int>(rows_.back().size()), cell)) return false;
        rows_.back().push_back(cell);
      }
    }
    return true;
  }

  // Output number to its value after all rungs, for input.
  std::map<int, bool> Coils(const std::function<bool(int)>& input) const {
    std::map<int, bool> out;
    for (const auto& [n, v] :
         CoilsWide([&](int k) { return input(k) ? ~std::uint64_t{0} : std::uint64_t{0}; }))
      out[n] = (v & 1) != 0;
    return out;
  }

  // The same for 64 patterns at once, one a lane of each word.
  std::map<int, std::uint64_t> CoilsWide(const std::function<std::uint64_t(int)>& input) const {
    std::map<int, std::uint64_t> out;
    for (std::size_t k = 0; k < rungStarts_.size(); ++k) {
      const int first = rungStarts_[k];
      const int last = k + 1 < rungStarts_.size() ? rungStarts_[k + 1] : static_cast<int>(rows_.size());
      Rung(first, last, input, out);
    }
    return out;
  }

  // Whether a coil number appears more than once (its value would depend
  // on the order the rung is walked).
  bool CoilsUnique() const {
    std::map<int, int> seen;
    for (const auto& row : rows_)
      for (const Cell& c : row)
        if (c.kind == Cell::kCoil && ++seen[c.number] > 1) return false;
    return true;
  }

 private:
  enum : unsigned { kR = 1, kT = 2, kB = 4, kL = 8 };
  struct Cell {
    enum Kind { kEmpty, kWire, kContact, kCoil } kind = kEmpty;
    int number = 0;
    bool negated = false;
    unsigned sides = 0;
  };

  static bool ParseCell(const std::string& token, int column, Cell& cell) {
    const std::size_t slash = token.find('/');
    const std::string body = token.substr(0, slash);
    const std::size_t colon = body.find(':');
    const std::string code = body.substr(0, colon);
    const std::string arg = colon == std::string::npos ? "" : body.substr(colon + 1);
    if (code == ".") return slash == std::string::npos;
    // A box's pins and their operands carry no power.
    if (code == "S" || code == "I" || code == "O") return true;
    if (code == "-" && arg.empty()) {
      cell.kind = Cell::kWire;
    } else if (code == "B" && (arg == "ADD" || arg == "MOVE")) {
      // A box whose ENO is its EN: a contact always closed.
      cell.kind = Cell::kContact;
      cell.number = -1;
    } else if ((code == "C" || code == "CN") && arg.rfind("%I", 0) == 0) {
      cell.kind = Cell::kContact;
      cell.negated = code == "CN";
    } else if (code == "Q" && arg.rfind("%Q", 0) == 0) {
      cell.kind = Cell::kCoil;
    } else {
      return false;
    }
    if (cell.kind != Cell::kWire && cell.number != -1) {
      cell.number = std::atoi(arg.c_str() + 2);
      if (cell.number <= 0 || arg.find_first_not_of("0123456789", 2) != std::string::npos) return false;
    }
    cell.sides = kL | kR;
    if (slash == std::string::npos) return true;
    // Explicit sides: a side counts when it is connected or enabled (an
    // enabled-only left side in column 1 is the rail's).
    cell.sides = 0;
    for (std::size_t i = slash + 1; i < token.size(); ++i) {
      switch (std::toupper(static_cast<unsigned char>(token[i]))) {
        case 'L':
          if (std::islower(static_cast<unsigned char>(token[i])) && column != 1) return false;
          cell.sides |= kL;
          break;
        case 'R': cell.sides |= kR; break;
        case 'T': cell.sides |= kT; break;
        case 'B': cell.sides |= kB; break;
        default: return false;
      }
      if (std::islower(static_cast<unsigned char>(token[i])) && token[i] != 'l') return false;
      if (i + 1 < token.size() && token[i + 1] == '-') return false;
    }
    return true;
  }

  const Cell* At(int row, int column) const {
    if (row < 0 || row >= static_cast<int>(rows_.size()) || column < 1 ||
        column >= static_cast<int>(rows_[row].size()))
      return nullptr;
    const Cell& c = rows_[row][column];
    return c.kind == Cell::kEmpty ? nullptr : &c;
  }

  // Reachability from the rail for 64 patterns at once: a node's word has
  // a lane set where the power reaches it. Wires join both ways; a contact
  // leads from its left end to its right end in the lanes where it is
  // closed. The least fixed point of that is what a search per pattern
  // finds.
  void Rung(int first, int last, const std::function<std::uint64_t(int)>& input,
            std::map<int, std::uint64_t>& out) const {
    int columns = 1;
    for (int r = first; r < last; ++r) columns = std::max(columns, static_cast<int>(rows_[r].size()));
    // Node of a cell end: the left end of a contact or coil (and of a
    // wire, its only node) and its right end.
    auto node = [&](int r, int c, bool right) {
      const Cell* cell = At(r, c);
      const bool split = cell && cell->kind != Cell::kWire && right;
      return ((r - first) * columns + c) * 2 + (split ? 1 : 0);
    };
    // The node a side of a cell belongs to.
    auto sideNode = [&](int r, int c, unsigned side) {
      return node(r, c, side != kL);
    };
    std::vector<LaneLink> links;
    std::vector<std::uint64_t> seen(static_cast<std::size_t>((last - first) * columns * 2));
    for (int r = first; r < last; ++r) {
      for (int c = 1; c < columns; ++c) {
        const Cell* cell = At(r, c);
        if (!cell) continue;
        if (c == 1 && (cell->sides & kL)) seen[node(r, c, false)] = ~std::uint64_t{0};
        if (cell->kind == Cell::kContact) {
          const std::uint64_t closed =
              cell->number == -1 ? ~std::uint64_t{0}
                                 : (cell->negated ? ~input(cell->number) : input(cell->number));
          links.push_back({node(r, c, false), node(r, c, true), closed, false});
        }
        const Cell* right = At(r, c + 1);
        if ((cell->sides & kR) && right && (right->sides & kL))
          links.push_back({sideNode(r, c, kR), sideNode(r, c + 1, kL), ~std::uint64_t{0}, true});
        const Cell* below = r + 1 < last ? At(r + 1, c) : nullptr;
        if ((cell->sides & kB) && below && (below->sides & kT))
          links.push_back({sideNode(r, c, kB), sideNode(r + 1, c, kT), ~std::uint64_t{0}, true});
      }
    }
    SpreadLanes(links, seen);
    for (int r = first; r < last; ++r)
      for (int c = 1; c < columns; ++c)
        if (const Cell* cell = At(r, c); cell && cell->kind == Cell::kCoil)
          out[cell->number] = seen[node(r, c, false)];
  }

  std::vector<std::vector<Cell>> rows_;
  std::vector<int> rungStarts_;
};

// Runs a compiled body on the stack machine for every pattern of the first
// `inputs` inputs and compares its coils with those of the drawing `text`.
inline void ExpectRunsAsDrawn(const std::string& text, const Bytes& body, int inputs) {
  DrawnLadder drawn;
  ASSERT_TRUE(drawn.Read(text)) << text;
  for (unsigned pattern = 0; pattern < (1u << inputs); ++pattern) {
    auto in = [&](int n) { return ((pattern >> (n - 1)) & 1) != 0; };
    std::map<int, bool> coils;
    ASSERT_TRUE(RunFlowCode(body, in, coils)) << text;
    ASSERT_EQ(coils, drawn.Coils(in)) << text << "pattern " << pattern;
  }
}

inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace vesk_test
