// Ladder pictures of older-family instruction lists: the drawing of random
// rungs (up to 10 parallel branches, 16 contacts in series) is run as a
// circuit, every contact closed or open by a valuation, and the power each
// coil gets from the left rail must be what the instruction list computes on
// the boolean stack; no two drawn elements overlap; rungs the list cannot
// draw become listings with a note; an IL listing marks its nesting.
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
  explicit Circuit(const Page& page) : page_(page) {}

  // Power at each coil's operand (its left pin joined to the left rail)
  // with the contacts set by values (operand -> closed when true).
  std::map<std::string, bool> Coils(const std::map<std::string, bool>& values) {
    parent_.clear();
    for (const auto& w : page_.wires) Join(Key(w.x1, w.y1), Key(w.x2, w.y2));
    for (const auto& e : page_.elements) {
      if (e.kind != Kind::kContact) continue;
      const bool on = values.at(e.operand) != (e.variant == "/");
      if (on) Join(Key(e.box.x, e.wireY), Key(e.box.Right(), e.wireY));
    }
    const double rail = page_.rails.at(0).x1;
    std::set<Point> fed;
    for (const auto& w : page_.wires) {
      if (w.x1 == rail) fed.insert(Find(Key(w.x1, w.y1)));
      if (w.x2 == rail) fed.insert(Find(Key(w.x2, w.y2)));
    }
    std::map<std::string, bool> coils;
    for (const auto& e : page_.elements)
      if (e.kind == Kind::kCoil) coils[e.operand] = fed.count(Find(Key(e.box.x, e.wireY))) > 0;
    return coils;
  }

 private:
  using Point = std::pair<long long, long long>;
  static Point Key(double x, double y) { return {std::llround(x * 100), std::llround(y * 100)}; }
  Point Find(Point p) {
    auto it = parent_.find(p);
    if (it == parent_.end() || it->second == p) return p;
    return it->second = Find(it->second);
  }
  void Join(Point a, Point b) {
    a = Find(a);
    b = Find(b);
    if (a != b) parent_[a] = b;
  }
  const Page& page_;
  std::map<Point, Point> parent_;
};

// The boolean stack of the controller over a rung's list.
std::map<std::string, bool> RunStack(const std::vector<ListItem>& items,
                                     const std::map<std::string, bool>& values) {
  std::vector<bool> stack;
  std::map<std::string, bool> coils;
  for (const auto& it : items) {
    const std::string& m = it.mnemonic;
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
    } else if (m == "ST") coils[it.outputs[0]] = stack.back();
  }
  return coils;
}

// A random series-parallel expression as its list: at most `width`
// branches in parallel and `length` elements in series at each level.
class Generator {
 public:
  explicit Generator(unsigned seed) : rng_(seed) {}

  std::vector<ListItem> Rung(int width, int length, int depth) {
    std::vector<ListItem> items;
    Expression(items, width, length, depth, true);
    // One to three coils; a further contact before the second shares the
    // first coil's point.
    const int coils = Pick(1, 3);
    for (int c = 0; c < coils; ++c) {
      if (c == 1 && Pick(0, 1)) items.push_back(Ins("AND", {Operand()}));
      items.push_back(Ins("ST", {}, {"%Q" + std::to_string(++coil_)}));
    }
    return items;
  }

  std::set<std::string> operands;

 private:
  int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  std::string Operand() {
    std::string op = "%I" + std::to_string(Pick(1, 10));
    operands.insert(op);
    return op;
  }

  // Emits an expression that leaves one value on the stack (first: it
  // starts a path; otherwise it is combined by the caller).
  void Expression(std::vector<ListItem>& items, int width, int length, int depth, bool) {
    const bool parallel = depth > 0 && Pick(0, 1);
    const int n = parallel ? Pick(2, width) : Pick(1, length);
    for (int k = 0; k < n; ++k) {
      const bool leaf = depth == 0 || Pick(0, 2) == 0;
      const bool neg = Pick(0, 3) == 0;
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
  // Each contact and coil of the list is drawn once, with its operand.
  std::size_t coils = 0;
  for (const auto& it : rung)
    if (it.mnemonic == "ST") ++coils;
  std::size_t drawnContacts = 0, drawnCoils = 0;
  for (const auto& e : page.elements) {
    if (e.kind == Kind::kContact) ++drawnContacts;
    if (e.kind == Kind::kCoil) ++drawnCoils;
  }
  std::size_t listContacts = 0;
  for (const auto& it : rung)
    if (!it.inputs.empty()) ++listContacts;
  EXPECT_EQ(drawnContacts, listContacts) << what;
  EXPECT_EQ(drawnCoils, coils) << what;
  Circuit circuit(page);
  const std::vector<std::string> names(ops.begin(), ops.end());
  for (unsigned bits = 0; bits < (1u << names.size()); ++bits) {
    std::map<std::string, bool> values;
    for (std::size_t i = 0; i < names.size(); ++i) values[names[i]] = (bits >> i) & 1u;
    ASSERT_EQ(circuit.Coils(values), RunStack(rung, values)) << what << " valuation " << bits;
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
  // The timer's reset input is the second path: its wire ends at the box.
  const auto box = std::find_if(page.elements.begin(), page.elements.end(),
                                [](const draw::Element& e) { return e.text == "TON"; });
  ASSERT_NE(box, page.elements.end());
  EXPECT_EQ(box->inputs, (std::vector<std::string>{"%R20", ">", "%R23"}));
  int ending = 0;
  for (const auto& w : page.wires)
    if (w.x2 == box->box.x && w.y1 == w.y2 && w.y1 > box->box.y && w.y1 < box->box.Bottom())
      ++ending;
  EXPECT_EQ(ending, 2);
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
