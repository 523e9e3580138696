// Ladder pictures of older-family instruction lists: the drawing of random
// rungs (up to 10 parallel branches, 16 contacts in series, boxes with and
// without further power-flow inputs) is run as a circuit, every contact
// closed or open and every box's output on or off by a valuation, and the
// power each coil and each power-flow pin of a box gets must be what the
// instruction list computes on the boolean stack; no two drawn elements
// overlap; rungs the list cannot draw become listings with a note; an IL
// listing marks its nesting.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "draw/drawing.h"
#include "draw/ladder_list.h"

namespace {

using draw::Kind;
using draw::ListItem;
using draw::Page;

ListItem Ins(const std::string& mnemonic, std::vector<std::string> in = {},
             std::vector<std::string> out = {}) {
  ListItem it;
  it.mnemonic = mnemonic;
  it.inputs = std::move(in);
  it.outputs = std::move(out);
  return it;
}

ListItem Rung() {
  ListItem it;
  it.type = ListItem::Type::kRung;
  return it;
}

// Every pair of element rectangles is apart, no element touches a rail,
// and every element lies on the page.
void ExpectNoOverlaps(const Page& page) {
  for (const auto& r : page.rails)
    for (const auto& e : page.elements)
      EXPECT_FALSE(draw::Overlap({r.x1 - 2, r.y1, 4, r.y2 - r.y1}, e.box))
          << "'" << e.title << "' on a rail";
  for (std::size_t i = 0; i < page.elements.size(); ++i) {
    const auto& a = page.elements[i];
    EXPECT_GE(a.box.x, 0);
    EXPECT_GE(a.box.y, 0);
    EXPECT_LE(a.box.Right(), page.width) << a.title;
    EXPECT_LE(a.box.Bottom(), page.height) << a.title;
    for (std::size_t j = i + 1; j < page.elements.size(); ++j)
      EXPECT_FALSE(draw::Overlap(a.box, page.elements[j].box))
          << "'" << a.title << "' overlaps '" << page.elements[j].title << "'";
  }
}

// ---- the drawing as a circuit --------------------------------------------

class Circuit {
 public:
  // The points of the drawing (wire ends, contacts' and boxes' sides) are
  // numbered once; each valuation then joins them afresh.
  explicit Circuit(const Page& page) {
    for (const auto& w : page.wires) wires_.emplace_back(Id(w.x1, w.y1), Id(w.x2, w.y2));
    const double rail = page.rails.at(0).x1;
    for (const auto& w : page.wires) {
      if (w.x1 == rail) rail_.push_back(Id(w.x1, w.y1));
      if (w.x2 == rail) rail_.push_back(Id(w.x2, w.y2));
    }
    for (const auto& e : page.elements) {
      if (e.kind == Kind::kContact)
        contacts_.push_back({Id(e.box.x, e.wireY), Id(e.box.Right(), e.wireY), e.operand,
                             e.variant == "/"});
      if (e.kind == Kind::kCoil) sinks_.emplace_back(e.operand, Id(e.box.x, e.wireY));
      if (e.kind != Kind::kBox) continue;
      sources_.emplace_back(e.title, Id(e.box.Right(), e.wireY));
      int n = 0;
      for (const auto& p : e.left)
        if (p.flow) sinks_.emplace_back(e.title + "#" + std::to_string(n++), Id(e.box.x, e.wireY + p.dy));
    }
  }

  // Power at each coil's operand and at each power-flow pin of each box
  // ("TITLE#n", n counting EN as 0): the contacts set by values (operand ->
  // closed when true), each box's ENO a source set by values["TITLE"]; a
  // point has power when its wires and closed contacts join it to the left
  // rail or to a box's ENO that is on.
  std::map<std::string, bool> Power(const std::map<std::string, bool>& values) {
    parent_.resize(ids_.size());
    for (std::size_t i = 0; i < parent_.size(); ++i) parent_[i] = static_cast<int>(i);
    for (const auto& [a, b] : wires_) Join(a, b);
    for (const auto& c : contacts_)
      if (values.at(c.operand) != c.negated) Join(c.left, c.right);
    std::vector<char> fed(ids_.size(), 0);
    for (int r : rail_) fed[static_cast<std::size_t>(Find(r))] = 1;
    for (const auto& [title, id] : sources_)
      if (values.at(title)) fed[static_cast<std::size_t>(Find(id))] = 1;
    std::map<std::string, bool> power;
    for (const auto& [name, id] : sinks_) power[name] = fed[static_cast<std::size_t>(Find(id))] != 0;
    return power;
  }

 private:
  struct Contact {
    int left, right;
    std::string operand;
    bool negated;
  };
  int Id(double x, double y) {
    const auto key = std::make_pair(std::llround(x * 100), std::llround(y * 100));
    return ids_.emplace(key, static_cast<int>(ids_.size())).first->second;
  }
  int Find(int p) {
    while (parent_[static_cast<std::size_t>(p)] != p)
      p = parent_[static_cast<std::size_t>(p)] = parent_[static_cast<std::size_t>(parent_[static_cast<std::size_t>(p)])];
    return p;
  }
  void Join(int a, int b) { parent_[static_cast<std::size_t>(Find(a))] = Find(b); }

  std::map<std::pair<long long, long long>, int> ids_;
  std::vector<std::pair<int, int>> wires_;
  std::vector<int> rail_;
  std::vector<Contact> contacts_;
  std::vector<std::pair<std::string, int>> sinks_, sources_;
  std::vector<int> parent_;
};

// The boolean stack of the controller over a rung's list: the coils' power
// and each box's power-flow inputs (EN, then each "-" input); a box takes
// its further inputs from the top of the stack (the last input the top),
// EN below them, and leaves its output (values["TITLE"]) in EN's place. What
// the stack does not hold (a box first in its rung, an input the list opens
// no path for) is the rail's power.
std::map<std::string, bool> RunStack(const std::vector<ListItem>& items,
                                     const std::map<std::string, bool>& values) {
  std::vector<bool> stack;
  std::map<std::string, bool> power;
  for (const auto& it : items) {
    const std::string& m = it.mnemonic;
    if (m == "ADD" || m == "TON") {
      const std::string title = draw::ItemText(it);
      const auto extra = static_cast<std::size_t>(std::count(it.inputs.begin(), it.inputs.end(), "-"));
      if (stack.empty()) stack.push_back(true);
      const std::size_t taken = std::min(extra, stack.size() - 1);
      for (std::size_t k = extra; k-- > 0;) {
        bool v = true;
        if (k < taken) {
          v = stack.back();
          stack.pop_back();
        }
        power[title + "#" + std::to_string(k + 1)] = v;
      }
      power[title + "#0"] = stack.back();
      stack.back() = values.at(title);
      continue;
    }
    const bool v = it.inputs.empty() ? false : values.at(it.inputs[0]);
    if (m == "LD") stack.push_back(v);
    else if (m == "LDN") stack.push_back(!v);
    else if (m == "AND") stack.back() = stack.back() && v;
    else if (m == "ANDN") stack.back() = stack.back() && !v;
    else if (m == "OR") stack.back() = stack.back() || v;
    else if (m == "ORN") stack.back() = stack.back() || !v;
    else if (m == "ANDBLK" || m == "ORBLK") {
      const bool b = stack.back();
      stack.pop_back();
      stack.back() = m == "ANDBLK" ? stack.back() && b : stack.back() || b;
    } else if (m == "ST") power[it.outputs[0]] = stack.back();
  }
  return power;
}

// A random series-parallel expression as its list: at most `width`
// branches in parallel and `length` elements in series at each level.
class Generator {
 public:
  explicit Generator(unsigned seed) : rng_(seed) {}

  std::vector<ListItem> Rung(int width, int length, int depth) {
    std::vector<ListItem> items;
    Expression(items, width, length, depth, true);
    // One to three coils; a further contact or a box before the second
    // shares the first coil's point.
    const int coils = Pick(1, 3);
    for (int c = 0; c < coils; ++c) {
      if (c == 1 && Pick(0, 2) == 1) items.push_back(Ins("AND", {Operand()}));
      if (c == 1 && Pick(0, 2) == 2 && boxes_ < kBoxes) items.push_back(Box(false));
      items.push_back(Ins("ST", {}, {"%Q" + std::to_string(++coil_)}));
    }
    return items;
  }

  std::set<std::string> operands;  // of the contacts and, by their titles, the boxes

 private:
  int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  std::string Operand() {
    std::string op = "%I" + std::to_string(Pick(1, 10));
    operands.insert(op);
    return op;
  }

  static constexpr int kBoxes = 2;  // at most, in a rung

  // A box with a title of its own: an ADD, or a timer with a further
  // power-flow input (the path on top of the stack).
  ListItem Box(bool timer) {
    const std::string n = std::to_string(++boxes_);
    ListItem it = timer ? Ins("TON", {"%R2" + n, "-", "%R23"}, {"%R4" + n})
                        : Ins("ADD", {"%R1" + n, "%R2"}, {"%R3" + n});
    operands.insert(draw::ItemText(it));
    return it;
  }

  // Emits an expression that leaves one value on the stack (top: the
  // rung's own, whose series may hold boxes; otherwise it is combined by
  // the caller).
  void Expression(std::vector<ListItem>& items, int width, int length, int depth, bool top) {
    const bool parallel = depth > 0 && Pick(0, 1);
    const int n = parallel ? Pick(2, width) : Pick(1, length);
    // A box first in the rung, fed by the rail.
    if (top && !parallel && boxes_ < kBoxes && Pick(0, 5) == 0) {
      items.push_back(Box(false));
      items.push_back(Ins("AND", {Operand()}));
    }
    for (int k = 0; k < n; ++k) {
      const bool leaf = depth == 0 || Pick(0, 2) == 0;
      const bool neg = Pick(0, 3) == 0;
      if (top && !parallel && k > 0 && boxes_ < kBoxes && Pick(0, 3) == 0) {
        // A box in the rung's series: an ADD on the path, or a timer whose
        // further input is an expression of its own.
        if (Pick(0, 1)) {
          Expression(items, std::max(2, width / 2), std::max(1, length / 2), std::max(0, depth - 1),
                     false);
          items.push_back(Box(true));
        } else {
          items.push_back(Box(false));
        }
        continue;
      }
      if (leaf) {
        if (k == 0) items.push_back(Ins(neg ? "LDN" : "LD", {Operand()}));
        else items.push_back(Ins(std::string(parallel ? "OR" : "AND") + (neg ? "N" : ""), {Operand()}));
      } else {
        Expression(items, std::max(2, width / 2), std::max(1, length / 2), depth - 1, false);
        if (k > 0) items.push_back(Ins(parallel ? "ORBLK" : "ANDBLK"));
      }
    }
  }

  std::mt19937 rng_;
  int coil_ = 0;
  int boxes_ = 0;
};

void ExpectDrawingComputesList(const std::vector<ListItem>& rung, const std::set<std::string>& ops,
                               const std::string& what) {
  draw::ListBlock block;
  block.name = "T";
  block.items = rung;
  const Page page = draw::LayoutList(block);
  ASSERT_TRUE(std::none_of(page.elements.begin(), page.elements.end(),
                           [](const draw::Element& e) { return e.kind == Kind::kNote; }))
      << what;
  ExpectNoOverlaps(page);
  // Each contact, coil and box of the list is drawn once.
  std::size_t coils = 0, boxes = 0, listContacts = 0;
  for (const auto& it : rung) {
    if (it.mnemonic == "ST") ++coils;
    else if (it.mnemonic == "ADD" || it.mnemonic == "TON") ++boxes;
    else if (!it.inputs.empty()) ++listContacts;
  }
  std::size_t drawnContacts = 0, drawnCoils = 0, drawnBoxes = 0;
  for (const auto& e : page.elements) {
    if (e.kind == Kind::kContact) ++drawnContacts;
    if (e.kind == Kind::kCoil) ++drawnCoils;
    if (e.kind == Kind::kBox) ++drawnBoxes;
  }
  EXPECT_EQ(drawnContacts, listContacts) << what;
  EXPECT_EQ(drawnCoils, coils) << what;
  EXPECT_EQ(drawnBoxes, boxes) << what;
  // Every valuation of up to 10 names, else 1024 of them at random.
  Circuit circuit(page);
  const std::vector<std::string> names(ops.begin(), ops.end());
  const bool all = names.size() <= 10;
  std::mt19937 rng(1);
  for (unsigned round = 0; round < (all ? 1u << names.size() : 1024u); ++round) {
    const unsigned bits = all ? round : static_cast<unsigned>(rng());
    std::map<std::string, bool> values;
    for (std::size_t i = 0; i < names.size(); ++i)
      values[names[i]] = all ? (bits >> i) & 1u : (rng() & 1u) != 0;
    ASSERT_EQ(circuit.Power(values), RunStack(rung, values)) << what << " valuation " << round;
  }
}

TEST(LadderList, RandomRungsDrawWhatTheirListComputes) {
  for (unsigned seed = 1; seed <= 150; ++seed) {
    Generator g(seed);
    const auto rung = g.Rung(10, 16, static_cast<int>(seed % 4));
    ExpectDrawingComputesList(rung, g.operands, "seed " + std::to_string(seed));
  }
}

TEST(LadderList, TenBranchesOfSixteenContacts) {
  std::vector<ListItem> rung;
  std::set<std::string> ops;
  for (int b = 0; b < 10; ++b) {
    for (int s = 0; s < 16; ++s) {
      // Few distinct operands keep the truth table small.
      const std::string op = "%I" + std::to_string((b + s) % 4 + 1);
      ops.insert(op);
      rung.push_back(Ins(s == 0 ? "LD" : "AND", {op}));
    }
    if (b > 0) rung.push_back(Ins("ORBLK"));
  }
  rung.push_back(Ins("ST", {}, {"%Q1"}));
  ExpectDrawingComputesList(rung, ops, "10 x 16");
}

// Boxes, outputs and lone items: each drawn with its text, none overlapping.
TEST(LadderList, BoxesOutputsAndLoneItems) {
  draw::ListBlock block;
  block.name = "MIXED";
  block.items = {Rung(),
                 Ins("LD", {"%I1"}),
                 Ins("ADD", {"%R1", "%R2"}, {"%R3"}),
                 Ins("ST", {}, {"%Q1"}),
                 Rung(),
                 Ins("LD", {"%I1"}),
                 Ins("LD", {"%I2"}),
                 Ins("TON", {"%R20", "-", "%R23"}, {"%R24"}),
                 Ins("ST", {}, {"%Q2"}),
                 Rung(),
                 Ins("LBL", {"3"}),
                 Ins("LD", {"%I4"}),
                 Ins("JMP", {"3"}),
                 Ins("LD", {"%I5"}),
                 Ins("MCR", {"2"}),
                 Ins("ENDMCR")};
  const Page page = draw::LayoutList(block);
  ExpectNoOverlaps(page);
  std::multiset<std::string> titles;
  for (const auto& e : page.elements) titles.insert(e.title);
  for (const char* t : {"ADD %R1 %R2 -> %R3", "TON %R20 - %R23 -> %R24", "LBL 3", "JMP 3",
                        "MCR 2", "ENDMCR", "ST %Q2", "LD %I5"})
    EXPECT_EQ(titles.count(t), 1u) << t;
  // The timer's pins by name, its operands outside the frame; its reset
  // input is the second path, whose wire runs from the rail and ends at
  // the box on the row of that pin.
  const auto box = std::find_if(page.elements.begin(), page.elements.end(),
                                [](const draw::Element& e) { return e.text == "TON"; });
  ASSERT_NE(box, page.elements.end());
  std::vector<std::string> pins;
  for (const auto& p : box->left) pins.push_back(p.name + (p.flow ? "" : "=" + p.operand));
  for (const auto& p : box->right) pins.push_back(p.name + (p.flow ? "" : "=" + p.operand));
  EXPECT_EQ(pins, (std::vector<std::string>{"EN", "IN1=%R20", "IN2", "IN3=%R23", "ENO", "OUT1=%R24"}));
  EXPECT_LT(box->box.x, box->body.x);
  EXPECT_GT(box->box.Right(), box->body.Right());
  std::vector<double> ending;
  for (const auto& w : page.wires)
    if (w.x2 == box->box.x && w.y1 == w.y2 && w.y1 >= box->box.y && w.y1 <= box->box.Bottom())
      ending.push_back(w.y1 - box->wireY);
  std::sort(ending.begin(), ending.end());
  EXPECT_EQ(ending, (std::vector<double>{box->left[0].dy, box->left[2].dy}));
  const auto reset = std::find_if(page.elements.begin(), page.elements.end(),
                                  [](const draw::Element& e) { return e.title == "LD %I2"; });
  ASSERT_NE(reset, page.elements.end());
  EXPECT_EQ(reset->wireY, box->wireY + box->left[2].dy);
  EXPECT_TRUE(std::any_of(page.wires.begin(), page.wires.end(), [&](const draw::Line& w) {
    return w.x1 == page.rails[0].x1 && w.y1 == reset->wireY && w.x2 == reset->box.x;
  }));
}

// Boxes where the list leaves a choice: each drawing runs as a circuit as
// its list runs on the stack. A timer whose rung opens no path for its
// reset takes the rail's power there, and a note says so; a path holding a
// box joined in series after another is drawn first (its box keeps its own
// power flow); a further input of a box that does not start its path from
// the rail draws no ladder.
TEST(LadderList, BoxesWhereTheListLeavesAChoice) {
  const struct {
    std::vector<ListItem> items;
    const char* note;  // "" none
  } cases[] = {
      {{Ins("LD", {"%I2"}), Ins("TON", {"%R20", "-", "%R23"}, {"%R24"}), Ins("ST", {}, {"%Q1"})},
       "TON %R20 - %R23 -> %R24: the list opens no path of its own for IN2: drawn fed from the rail"},
      {{Ins("TON", {"%R20", "-", "%R23"}, {"%R24"}), Ins("ST", {}, {"%Q1"})},
       "TON %R20 - %R23 -> %R24: the list opens no path of its own for IN2: drawn fed from the rail"},
      {{Ins("LD", {"%I1"}), Ins("LD", {"%I2"}), Ins("ADD", {"%R1", "%R2"}, {"%R3"}),
        Ins("ANDBLK"), Ins("ST", {}, {"%Q1"})},
       ""},
      {{Ins("LD", {"%I1"}), Ins("LD", {"%I2"}), Ins("LD", {"%I3"}),
        Ins("TON", {"%R20", "-", "%R23"}, {"%R24"}), Ins("ANDBLK"), Ins("ST", {}, {"%Q1"})},
       ""},
      {{Ins("LD", {"%I1"}), Ins("LD", {"%I2"}), Ins("LD", {"%I3"}),
        Ins("TON", {"%R20", "-", "%R23"}, {"%R24"}), Ins("ORBLK"), Ins("ST", {}, {"%Q1"})},
       "drawn as its list: TON %R20 - %R23 -> %R24: a further power-flow input of a box that "
       "does not start its path (its path from the rail cannot reach it)"},
      {{Ins("LD", {"%I1"}), Ins("ADD", {"%R1", "%R2"}, {"%R3"}), Ins("LD", {"%I2"}),
        Ins("ADD", {"%R4", "%R5"}, {"%R6"}), Ins("ANDBLK"), Ins("ST", {}, {"%Q1"})},
       "drawn as its list: ANDBLK: two paths joined in series that both hold a box, or one after "
       "an output"},
  };
  for (const auto& c : cases) {
    const std::string what = draw::ItemText(c.items[c.items.size() - 2]);
    draw::ListBlock block;
    block.name = "B";
    block.items = c.items;
    const Page page = draw::LayoutList(block);
    ExpectNoOverlaps(page);
    std::vector<std::string> notes;
    for (const auto& e : page.elements)
      if (e.kind == Kind::kNote) notes.push_back(e.text);
    EXPECT_EQ(notes, std::string(c.note).empty() ? std::vector<std::string>{}
                                                 : std::vector<std::string>{c.note})
        << what;
    if (!notes.empty() && notes[0].rfind("drawn as its list", 0) == 0) continue;
    std::set<std::string> names;
    for (const auto& it : c.items) {
      if (it.mnemonic == "ADD" || it.mnemonic == "TON") names.insert(draw::ItemText(it));
      else if (!it.inputs.empty()) names.insert(it.inputs[0]);
    }
    Circuit circuit(page);
    const std::vector<std::string> list(names.begin(), names.end());
    for (unsigned bits = 0; bits < (1u << list.size()); ++bits) {
      std::map<std::string, bool> values;
      for (std::size_t i = 0; i < list.size(); ++i) values[list[i]] = (bits >> i) & 1u;
      ASSERT_EQ(circuit.Power(values), RunStack(c.items, values)) << what << " valuation " << bits;
    }
  }
}

TEST(LadderList, RungsThatDrawNoLadderBecomeListings) {
  const struct {
    std::vector<ListItem> items;
    const char* note;
  } cases[] = {
      {{Ins("LD", {"%I1"}), Ins("ST", {}, {"%Q1"}), Ins("OR", {"%I2"}), Ins("ST", {}, {"%Q2"})},
       "drawn as its list: OR %I2: an OR after an output of its path"},
      {{Ins("LD", {"%I1"}), Ins("ANDBLK")}, "drawn as its list: ANDBLK: fewer than two paths to join"},
      {{Ins("ST", {}, {"%Q1"})}, "drawn as its list: ST %Q1: no power flow to take"},
  };
  for (const auto& c : cases) {
    draw::ListBlock block;
    block.name = "B";
    block.items = c.items;
    const Page page = draw::LayoutList(block);
    ExpectNoOverlaps(page);
    std::vector<std::string> notes, lines;
    for (const auto& e : page.elements) {
      if (e.kind == Kind::kNote) notes.push_back(e.text);
      if (e.kind == Kind::kListing) lines.push_back(e.text);
      EXPECT_NE(e.kind, Kind::kContact);
    }
    EXPECT_EQ(notes, std::vector<std::string>{c.note});
    EXPECT_EQ(lines.size(), c.items.size());
  }
}

TEST(LadderList, DeepNestingIsListedNotRecursed) {
  std::vector<ListItem> rung{Ins("LD", {"%I1"})};
  for (int i = 0; i < 300; ++i) {
    rung.push_back(Ins("LD", {"%I2"}));
    rung.push_back(Ins(i % 2 ? "ANDBLK" : "ORBLK"));
    rung.push_back(Ins(i % 2 ? "OR" : "AND", {"%I3"}));
  }
  rung.push_back(Ins("ST", {}, {"%Q1"}));
  draw::ListBlock block;
  block.name = "DEEP";
  block.items = rung;
  const Page page = draw::LayoutList(block);
  ASSERT_FALSE(page.elements.empty());
  EXPECT_NE(page.elements[1].text.find("nested deeper than 100"), std::string::npos);
}

// A rung of 60,000 items is laid out in one pass (no step goes over all
// the paths made before it).
TEST(LadderList, LargeRungsAreDrawnWhole) {
  draw::ListBlock block;
  block.name = "LARGE";
  block.items.push_back(Ins("LD", {"%I1"}));
  for (int i = 0; i < 30000; ++i) {
    block.items.push_back(Ins("LD", {"%I" + std::to_string(i % 64 + 1)}));
    block.items.push_back(Ins("ORBLK"));
  }
  block.items.push_back(Ins("ST", {}, {"%Q1"}));
  const Page page = draw::LayoutList(block);
  ASSERT_EQ(page.elements.size(), 1u + 30001u + 1u);  // the rung number, contacts, coil
  EXPECT_EQ(page.elements.back().kind, Kind::kCoil);
}

TEST(LadderList, IlListingShowsItsNesting) {
  draw::ListBlock block;
  block.name = "IL";
  block.il = true;
  block.items = {Ins("LD", {"%I1"}), Ins("LD", {"%I2"}), Ins("OR", {"%I3"}), Ins("ANDBLK"),
                 Ins("ST", {}, {"%Q1"})};
  const Page page = draw::LayoutList(block);
  std::vector<int> depths;
  for (const auto& e : page.elements) depths.push_back(e.depth);
  EXPECT_EQ(depths, (std::vector<int>{0, 1, 1, 1, 0}));
  ASSERT_EQ(page.nesting.size(), 1u);
  ExpectNoOverlaps(page);
}

TEST(LadderList, SvgCarriesEachElementWithItsBoxAndTitle) {
  draw::ListBlock block;
  block.name = "A<B";
  block.items = {Ins("LD", {"%I1"}), Ins("ST", {}, {"%Q1"})};
  const Page page = draw::LayoutList(block);
  const std::string svg = draw::WriteSvg(page);
  EXPECT_NE(svg.find("<title>A&lt;B</title>"), std::string::npos);
  EXPECT_NE(svg.find("data-kind=\"contact\" data-op=\"%I1\""), std::string::npos);
  EXPECT_NE(svg.find("<title>LD %I1</title>"), std::string::npos);
  EXPECT_NE(svg.find("<title>ST %Q1</title>"), std::string::npos);
  std::size_t groups = 0;
  for (std::size_t p = svg.find("<g class=\"el\""); p != std::string::npos;
       p = svg.find("<g class=\"el\"", p + 1))
    ++groups;
  EXPECT_EQ(groups, page.elements.size());
}

}  // namespace
