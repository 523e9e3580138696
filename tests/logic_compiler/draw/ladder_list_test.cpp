// Ladder pictures of older-family instruction lists: the drawing of random
// rungs (up to 10 parallel branches, 16 contacts in series, boxes with and
// without further power-flow inputs, NOTs anywhere, every form of contact,
// coil and output, labels and ends of MCR) is read back from its SVG and
// run as a circuit, every contact closed or open and every box's output on
// or off by a valuation, and the power each coil, output and power-flow pin
// of a box gets must be what the instruction list computes on the boolean
// stack; no two drawn elements overlap; rungs the list cannot draw become
// listings with a note; an IL listing marks its nesting.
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
#include "rect_overlap.h"
#include "svg_circuit.h"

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
      EXPECT_FALSE(draw_test::Overlap({r.x1 - 2, r.y1, 4, r.y2 - r.y1}, e.box))
          << "'" << e.title << "' on a rail";
  for (std::size_t i = 0; i < page.elements.size(); ++i) {
    const auto& a = page.elements[i];
    EXPECT_GE(a.box.x, 0);
    EXPECT_GE(a.box.y, 0);
    EXPECT_LE(a.box.Right(), page.width) << a.title;
    EXPECT_LE(a.box.y + a.box.h, page.height) << a.title;
    for (std::size_t j = i + 1; j < page.elements.size(); ++j)
      EXPECT_FALSE(draw_test::Overlap(a.box, page.elements[j].box))
          << "'" << a.title << "' overlaps '" << page.elements[j].title << "'";
  }
}

// ---- the drawing as a circuit --------------------------------------------

// Mnemonics by what they do on the controller's boolean stack.
const std::set<std::string> kLoads = {"LD", "LDN", "LDON", "LDFS", "LDNFS", "LDFIX"};
const std::set<std::string> kAnds = {"AND", "ANDN", "ANDON"};
const std::set<std::string> kOrs = {"OR", "ORN", "ORON", "ORFS"};
const std::set<std::string> kCoils = {"ST", "STN", "S", "R", "STP", "STNP", "STFS", "STFIX"};
const std::set<std::string> kOutputs = {"JMP", "MCR", "CALL"};
// The joins of the two results on top (the second the top one).
const std::set<std::string> kJoins = {"ANDBLK", "ORBLK", "ANDNBLK", "ORNBLK", "XORBLK", "XORNBLK"};
bool IsBox(const ListItem& it) { return it.mnemonic == "ADD" || it.mnemonic == "TON"; }

// The name a contact reads: its operand, or the fixed bit of the forms
// without one (the circuit reader's names, svg_circuit.h).
std::string ContactName(const ListItem& it) {
  if (!it.inputs.empty()) return it.inputs[0];
  return it.mnemonic.find("FS") != std::string::npos || it.mnemonic.find("FIX") != std::string::npos
             ? "FS"
             : "ON";
}

// The boolean stack of the controller over a rung's list: the power each
// coil and output takes (by its text) and each box's power-flow inputs
// (EN, then each "-" input); a box takes its further inputs from the top
// of the stack (the last input the top), EN below them, and leaves its
// output (values["TITLE"]) in EN's place. What the stack does not hold (a
// box first in its rung, an input the list opens no path for) is the
// rail's power.
std::map<std::string, bool> RunStack(const std::vector<ListItem>& items,
                                     const std::map<std::string, bool>& values) {
  std::vector<bool> stack;
  std::map<std::string, bool> power;
  for (const auto& it : items) {
    const std::string& m = it.mnemonic;
    if (IsBox(it)) {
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
    const bool negated = m == "LDN" || m == "ANDN" || m == "ORN" || m == "LDNFS";
    const bool v = (kLoads.count(m) || kAnds.count(m) || kOrs.count(m)) &&
                   values.at(ContactName(it)) != negated;
    if (kLoads.count(m)) stack.push_back(v);
    else if (kAnds.count(m)) stack.back() = stack.back() && v;
    else if (kOrs.count(m)) stack.back() = stack.back() || v;
    else if (m == "NOT") stack.back() = !stack.back();
    else if (m == "POP") stack.pop_back();
    else if (m == "XOR") stack.back() = stack.back() != values.at(it.inputs[0]);
    else if (m == "XORN") stack.back() = stack.back() == values.at(it.inputs[0]);
    else if (kJoins.count(m)) {
      const bool b = stack.back();
      stack.pop_back();
      const bool a = stack.back();
      stack.back() = m == "ANDBLK"    ? a && b
                     : m == "ORBLK"   ? a || b
                     : m == "ANDNBLK" ? a && !b
                     : m == "ORNBLK"  ? a || !b
                     : m == "XORBLK"  ? a != b
                                      : a == b;  // XORNBLK: a XOR NOT b
    } else if (kCoils.count(m) || kOutputs.count(m)) {
      power[draw::ItemText(it)] = stack.back();
    }
  }
  return power;
}

// A random series-parallel expression as its list: at most `width`
// branches in parallel and `length` elements in series at each level,
// with NOTs anywhere, every form of contact, coil and output the drawing
// knows, and labels and ends of MCR between them.
class Generator {
 public:
  explicit Generator(unsigned seed) : rng_(seed) {}

  std::vector<ListItem> Rung(int width, int length, int depth) {
    std::vector<ListItem> items;
    if (Pick(0, 7) == 0) items.push_back(Ins("LBL", {std::to_string(++number_)}));
    Expression(items, width, length, depth, true);
    // One to three coils or outputs; a further contact, a box or a NOT
    // before the second shares the first one's point.
    const int coils = Pick(1, 3);
    for (int c = 0; c < coils; ++c) {
      if (c == 1 && Pick(0, 2) == 1) items.push_back(Contact(kAndForms));
      if (c == 1 && Pick(0, 2) == 2 && boxes_ < kBoxes) items.push_back(Box(false));
      if (c == 1 && Pick(0, 4) == 0) items.push_back(Ins("NOT"));
      if (c > 0 && Pick(0, 5) == 0) items.push_back(Ins("ENDMCR"));
      items.push_back(Output());
    }
    if (Pick(0, 5) == 0) items.push_back(Ins("POP"));
    return items;
  }

  std::set<std::string> operands;  // the contacts' names and, by their titles, the boxes

 private:
  int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

  static constexpr const char* kLoadForms[] = {"LD", "LD", "LD", "LDN", "LDON", "LDFS", "LDNFS"};
  static constexpr const char* kAndForms[] = {"AND", "AND", "AND", "ANDN", "ANDON"};
  static constexpr const char* kOrForms[] = {"OR", "OR", "OR", "ORN", "ORON", "ORFS"};

  template <std::size_t N>
  ListItem Contact(const char* const (&forms)[N]) {
    const std::string m = forms[Pick(0, static_cast<int>(N) - 1)];
    // The fixed-bit forms have no operand.
    ListItem it = m.find("ON") != std::string::npos || m.find("FS") != std::string::npos
                      ? Ins(m)
                      : Ins(m, {"%I" + std::to_string(Pick(1, 10))});
    operands.insert(ContactName(it));
    return it;
  }

  // A coil of any form, or an output taking the flow; each has a text of
  // its own (its operand or number), the first-scan store one a rung.
  ListItem Output() {
    static constexpr const char* kForms[] = {"ST", "ST", "STN", "S", "R", "STP", "STNP",
                                             "STFS", "JMP", "MCR", "CALL"};
    std::string m = kForms[Pick(0, static_cast<int>(std::size(kForms)) - 1)];
    if (m == "STFS" && firstScanStored_) m = "ST";
    if (m == "STFS") {
      firstScanStored_ = true;
      return Ins(m);
    }
    if (kOutputs.count(m)) return Ins(m, {std::to_string(++number_)});
    return Ins(m, {}, {"%Q" + std::to_string(++number_)});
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
  // the caller). A NOT may follow any of its parts.
  void Expression(std::vector<ListItem>& items, int width, int length, int depth, bool top) {
    const bool parallel = depth > 0 && Pick(0, 1);
    const int n = parallel ? Pick(2, width) : Pick(1, length);
    // A box first in the rung, fed by the rail.
    if (top && !parallel && boxes_ < kBoxes && Pick(0, 5) == 0) {
      items.push_back(Box(false));
      items.push_back(Contact(kAndForms));
    }
    for (int k = 0; k < n; ++k) {
      const bool leaf = depth == 0 || Pick(0, 2) == 0;
      if (!parallel && k > 0 && boxes_ < kBoxes && Pick(0, top ? 3 : 9) == 0) {
        // A box in a series (mostly the rung's own): an ADD on the path, or
        // a timer whose further input is an expression of its own.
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
        if (k == 0) items.push_back(Contact(kLoadForms));
        else items.push_back(parallel ? Contact(kOrForms) : Contact(kAndForms));
      } else {
        Expression(items, std::max(2, width / 2), std::max(1, length / 2), depth - 1, false);
        if (k > 0) items.push_back(Ins(Join(parallel)));
      }
      if (Pick(0, 11) == 0) items.push_back(Ins("NOT"));
    }
  }

  // ORBLK or ANDBLK mostly, their inverting forms often, an exclusive or
  // now and then.
  const char* Join(bool parallel) {
    const int p = Pick(0, 39);
    if (p == 0) return "XORBLK";
    if (p == 1) return "XORNBLK";
    if (p < 8) return parallel ? "ORNBLK" : "ANDNBLK";
    return parallel ? "ORBLK" : "ANDBLK";
  }

  std::mt19937 rng_;
  int number_ = 0;
  int boxes_ = 0;
  bool firstScanStored_ = false;
};

// The elements a ladder user reads as instructions (contacts, coils,
// outputs, boxes, NOTs), by their titles.
std::multiset<std::string> DrawnInstructions(const svg_test::Drawing& d) {
  std::multiset<std::string> titles;
  for (const auto& e : d.elements)
    if (e.kind == "contact" || e.kind == "coil" || e.kind == "output" || e.kind == "box" ||
        (e.kind == "tag" && e.text == "NOT"))
      titles.insert(e.title);
  return titles;
}

std::multiset<std::string> ListedInstructions(const std::vector<ListItem>& rung) {
  std::multiset<std::string> titles;
  for (const auto& it : rung)
    if (kLoads.count(it.mnemonic) || kAnds.count(it.mnemonic) || kOrs.count(it.mnemonic) ||
        kCoils.count(it.mnemonic) || kOutputs.count(it.mnemonic) || IsBox(it) || it.mnemonic == "NOT" ||
        it.mnemonic == "ANDNBLK" || it.mnemonic == "ORNBLK")
      titles.insert(draw::ItemText(it));
  return titles;
}

// The symbol a ladder user reads from a coil's mark.
std::string CoilRead(const svg_test::Element& e) {
  static const std::map<std::string, std::string> kMarks = {
      {"", "ST"}, {"/", "STN"}, {"S", "S"}, {"R", "R"}, {"P", "STP"}, {"N", "STNP"}};
  const auto m = kMarks.find(e.variant);
  return m == kMarks.end() ? "?" : m->second;
}

// The rung drawn, read back from its SVG and run as a circuit against the
// list on the stack for every valuation of its names (1024 at random past
// 10 of them). False when the rung was drawn as its list (its note in note).
bool ExpectDrawingComputesList(const std::vector<ListItem>& rung, const std::set<std::string>& ops,
                               const std::string& what, std::string* note = nullptr) {
  draw::ListBlock block;
  block.name = "T";
  block.items = rung;
  const Page page = draw::LayoutList(block);
  ExpectNoOverlaps(page);
  const svg_test::Drawing drawing = svg_test::Read(draw::WriteSvg(page));
  // A note (of a rung listed, or of a box's input fed from the rail) is
  // what the caller expects, when it asks for one.
  for (const auto& e : drawing.elements)
    if (e.kind == "note") {
      EXPECT_TRUE(note) << what << ": " << e.text;
      if (note) *note = e.text;
      if (e.text.rfind("drawn as its list", 0) == 0) return false;
    }
  // Each instruction of the list is drawn once, each coil with its mark.
  EXPECT_EQ(DrawnInstructions(drawing), ListedInstructions(rung)) << what;
  for (const auto& e : drawing.elements)
    if (e.kind == "coil" && !e.op.empty()) {
      EXPECT_EQ(CoilRead(e), e.title.substr(0, e.title.find(' '))) << what << ": " << e.title;
    }
  // A NOT's rectangle is where its tag is drawn: around its wire.
  for (const auto& e : drawing.elements)
    if (e.kind == "tag" && e.text == "NOT") {
      EXPECT_EQ(e.y, e.wire - 10) << what << ": " << e.title;
      EXPECT_EQ(e.h, 20) << what << ": " << e.title;
    }
  svg_test::Circuit circuit(drawing);
  const std::vector<std::string> names(ops.begin(), ops.end());
  const bool all = names.size() <= 10;
  std::mt19937 rng(1);
  for (unsigned round = 0; round < (all ? 1u << names.size() : 1024u); ++round) {
    const unsigned bits = all ? round : static_cast<unsigned>(rng());
    std::map<std::string, bool> values;
    for (std::size_t i = 0; i < names.size(); ++i)
      values[names[i]] = all ? (bits >> i) & 1u : (rng() & 1u) != 0;
    std::string why;
    const auto power = circuit.Power(values, why);
    EXPECT_EQ(why, "") << what;
    const auto expected = RunStack(rung, values);
    EXPECT_EQ(power, expected) << what << " valuation " << round;
    if (power != expected) break;
  }
  return true;
}

TEST(LadderList, RandomRungsDrawWhatTheirListComputes) {
  int drawn = 0, nots = 0;
  for (unsigned seed = 1; seed <= 300; ++seed) {
    Generator g(seed);
    const auto rung = g.Rung(10, 16, static_cast<int>(seed % 4));
    std::string note;
    if (ExpectDrawingComputesList(rung, g.operands, "seed " + std::to_string(seed), &note)) {
      ++drawn;
      nots += static_cast<int>(std::count_if(rung.begin(), rung.end(),
                                             [](const ListItem& it) { return it.mnemonic == "NOT"; }));
      continue;
    }
    // What a ladder cannot show: two paths in series that each need the
    // flow from the rail (a box's or what a NOT inverts), an exclusive or,
    // a box's further input whose path cannot start at the rail.
    EXPECT_TRUE(note.find(": two paths joined in series that both hold a box or a NOT") !=
                    std::string::npos ||
                note.find(": an exclusive or, which a ladder draws only by repeating its paths") !=
                    std::string::npos ||
                note.find("its path from the rail cannot reach it") != std::string::npos)
        << "seed " << seed << ": " << note;
  }
  EXPECT_GE(drawn, 130);  // of 300: the rest join paths no ladder of contacts shows
  EXPECT_GE(nots, 100);
}

// A NOT inverts what its list gives it, and a ladder NOT everything left
// of it: each is drawn where its flow comes from the rail (a path holding
// one is drawn first in series), or the rung is listed with a note.
TEST(LadderList, NotIsDrawnWithTheScopeItHas) {
  const ListItem add = Ins("ADD", {"%R1", "%R2"}, {"%R3"});
  const struct {
    std::vector<ListItem> items;
    bool ladder;
  } cases[] = {
      // I1 AND NOT I2: the inverted path first.
      {{Ins("LD", {"%I1"}), Ins("LD", {"%I2"}), Ins("NOT"), Ins("ANDBLK"), Ins("ST", {}, {"%Q1"})},
       true},
      // In a parallel branch after a contact.
      {{Ins("LD", {"%I0"}), Ins("LD", {"%I1"}), Ins("NOT"), Ins("OR", {"%I2"}), Ins("ANDBLK"),
        Ins("ST", {}, {"%Q1"})},
       true},
      {{Ins("LD", {"%I0"}), Ins("LD", {"%I1"}), Ins("NOT"), Ins("LD", {"%I2"}), Ins("ORBLK"),
        Ins("ANDBLK"), Ins("ST", {}, {"%Q1"})},
       true},
      // Right after the rail, after a join, after a coil's point.
      {{Ins("LD", {"%I1"}), Ins("NOT"), Ins("AND", {"%I2"}), Ins("ST", {}, {"%Q1"})}, true},
      {{Ins("LD", {"%I1"}), Ins("LD", {"%I2"}), Ins("ORBLK"), Ins("NOT"), Ins("ST", {}, {"%Q1"})},
       true},
      {{Ins("LD", {"%I1"}), Ins("ST", {}, {"%Q1"}), Ins("NOT"), Ins("ST", {}, {"%Q2"})}, true},
      // After a box's ENO: both paths need the rail.
      {{Ins("LD", {"%I1"}), add, Ins("LD", {"%I2"}), Ins("NOT"), Ins("ANDBLK"), Ins("ST", {}, {"%Q1"})},
       false},
      {{Ins("LD", {"%I1"}), Ins("NOT"), Ins("LD", {"%I2"}), Ins("NOT"), Ins("ANDBLK"),
        Ins("ST", {}, {"%Q1"})},
       false},
  };
  for (const auto& c : cases) {
    std::set<std::string> names;
    for (const auto& it : c.items)
      names.insert(IsBox(it) ? draw::ItemText(it) : it.inputs.empty() ? "" : it.inputs[0]);
    names.erase("");
    std::string note;
    const std::string what = draw::ItemText(c.items[2]) + " of " + std::to_string(c.items.size());
    EXPECT_EQ(ExpectDrawingComputesList(c.items, names, what, &note), c.ladder) << what;
    if (!c.ladder) {
      EXPECT_EQ(note,
                "drawn as its list: ANDBLK: two paths joined in series that both hold a box or a "
                "NOT (each needs the flow from the rail), or one after an output");
    }
  }
}

// The joins that invert their top path are drawn as a NOT after it (its
// title the join's), in series or in parallel; an exclusive or, of two
// paths or with a bit, is drawn as its list with a note; a path the list
// takes to no output is drawn and noted. Each shape is tried over every
// valuation of its names.
TEST(LadderList, InvertingAndExclusiveJoins) {
  const ListItem add = Ins("ADD", {"%R1", "%R2"}, {"%R3"});
  const ListItem ton = Ins("TON", {"%R20", "-", "%R23"}, {"%R24"});
  const ListItem q2 = Ins("ST", {}, {"%Q2"});
  const std::string xorNote =
      ": an exclusive or, which a ladder draws only by repeating its paths";
  const struct {
    std::vector<ListItem> items;
    std::string note;  // "" none
  } cases[] = {
      {{Ins("LD", {"%I1"}), Ins("LD", {"%I2"}), Ins("ANDNBLK"), q2}, ""},
      {{Ins("LD", {"%I1"}), Ins("LD", {"%I2"}), Ins("ORNBLK"), q2}, ""},
      {{Ins("LD", {"%I1"}), Ins("LD", {"%I2"}), Ins("OR", {"%I3"}), Ins("ANDNBLK"),
        Ins("AND", {"%I4"}), q2},
       ""},
      {{Ins("LD", {"%I1"}), Ins("AND", {"%I3"}), Ins("LD", {"%I2"}), Ins("ORNBLK"), Ins("NOT"), q2},
       ""},
      // Boxes on either side of the join.
      {{Ins("LD", {"%I1"}), add, Ins("LD", {"%I2"}), Ins("ORNBLK"), q2}, ""},
      {{Ins("LD", {"%I1"}), Ins("LD", {"%I2"}), Ins("LD", {"%I3"}), ton, Ins("ORNBLK"), q2}, ""},
      {{Ins("LD", {"%I1"}), Ins("LD", {"%I2"}), add, Ins("ANDNBLK"), q2}, ""},
      {{Ins("LD", {"%I1"}), Ins("LD", {"%I3"}), ton, Ins("LD", {"%I2"}), Ins("ANDNBLK"), q2},
       "drawn as its list: ANDNBLK: two paths joined in series that both hold a box or a NOT (each "
       "needs the flow from the rail), or one after an output"},
      {{Ins("LD", {"%I1"}), Ins("LD", {"%I2"}), Ins("XORBLK"), q2}, "drawn as its list: XORBLK" + xorNote},
      {{Ins("LD", {"%I1"}), Ins("LD", {"%I2"}), Ins("XORNBLK"), q2},
       "drawn as its list: XORNBLK" + xorNote},
      {{Ins("LD", {"%I1"}), Ins("XOR", {"%I2"}), q2}, "drawn as its list: XOR %I2" + xorNote},
      {{Ins("LD", {"%I1"}), Ins("XORN", {"%I2"}), q2}, "drawn as its list: XORN %I2" + xorNote},
      // A path left unused.
      {{Ins("LD", {"%I1"}), Ins("LD", {"%I2"}), Ins("NOT"), q2},
       "LD %I1: the list takes the flow of this path to no output (it ends unused)"},
      {{Ins("LD", {"%I1"}), Ins("ST", {}, {"%Q1"}), Ins("AND", {"%I2"})},
       "AND %I2: the list takes the flow of this path to no output (it ends unused)"},
      {{Ins("LD", {"%I1"}), add}, ""},
  };
  for (const auto& c : cases) {
    std::string what;
    std::set<std::string> names;
    for (const auto& it : c.items) {
      what += (what.empty() ? "" : " / ") + draw::ItemText(it);
      if (IsBox(it)) names.insert(draw::ItemText(it));
      else if (!it.inputs.empty()) names.insert(it.inputs[0]);
    }
    std::string note;
    const bool ladder = ExpectDrawingComputesList(c.items, names, what, &note);
    EXPECT_EQ(note, c.note) << what;
    EXPECT_EQ(ladder, c.note.rfind("drawn as its list", 0) != 0) << what;
  }
}

// POP leaves the path below it: what follows is drawn from there.
TEST(LadderList, PopTakesThePathBelow) {
  const std::vector<ListItem> rung = {Ins("LD", {"%I1"}), Ins("LD", {"%I2"}), Ins("ST", {}, {"%Q1"}),
                                      Ins("POP"), Ins("ST", {}, {"%Q2"})};
  EXPECT_TRUE(ExpectDrawingComputesList(rung, {"%I1", "%I2"}, "POP"));
  std::string note;
  EXPECT_FALSE(ExpectDrawingComputesList({Ins("LD", {"%I1"}), Ins("LD", {"%I2"}), Ins("POP"),
                                          Ins("ST", {}, {"%Q1"})},
                                         {"%I1", "%I2"}, "POP", &note));
  EXPECT_EQ(note, "drawn as its list: POP: a path discarded without an output");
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
    if (w.x2 == box->box.x && w.y1 == w.y2 && w.y1 >= box->box.y && w.y1 <= box->box.y + box->box.h)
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
      // A timer in a branch of a parallel at the rail: its reset's path
      // runs from the rail too.
      {{Ins("LD", {"%I1"}), Ins("LD", {"%I2"}), Ins("LD", {"%I3"}),
        Ins("TON", {"%R20", "-", "%R23"}, {"%R24"}), Ins("ORBLK"), Ins("ST", {}, {"%Q1"})},
       ""},
      {{Ins("LD", {"%I1"}), Ins("LD", {"%I4"}), Ins("TON", {"%R11", "-", "%R13"}, {"%R24"}),
        Ins("OR", {"%I2"}), Ins("ST", {}, {"%Q1"})},
       ""},
      // Not at the rail: on from a coil's point.
      {{Ins("LD", {"%I1"}), Ins("ST", {}, {"%Q1"}), Ins("LD", {"%I2"}),
        Ins("TON", {"%R20", "-", "%R23"}, {"%R24"}), Ins("ST", {}, {"%Q2"})},
       "drawn as its list: TON %R20 - %R23 -> %R24: a further power-flow input of a box that "
       "does not start its path (its path from the rail cannot reach it)"},
      {{Ins("LD", {"%I1"}), Ins("ADD", {"%R1", "%R2"}, {"%R3"}), Ins("LD", {"%I2"}),
        Ins("ADD", {"%R4", "%R5"}, {"%R6"}), Ins("ANDBLK"), Ins("ST", {}, {"%Q1"})},
       "drawn as its list: ANDBLK: two paths joined in series that both hold a box or a NOT (each "
       "needs the flow from the rail), or one after an output"},
  };
  for (const auto& c : cases) {
    const std::string what = draw::ItemText(c.items[c.items.size() - 2]);
    std::set<std::string> names;
    for (const auto& it : c.items) {
      if (IsBox(it)) names.insert(draw::ItemText(it));
      else if (!it.inputs.empty()) names.insert(it.inputs[0]);
    }
    std::string note;
    ExpectDrawingComputesList(c.items, names, what, &note);
    EXPECT_EQ(note, c.note) << what;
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
