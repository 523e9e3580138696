// ladder_list.cpp - older-family rungs from their instruction lists
// (ladder_list.h): the list is run on a stack of paths as the controller
// runs it on its boolean stack, then every path is measured and placed.
// Layer: library (logic_compiler/draw).
#include "draw/ladder_list.h"

#include <algorithm>
#include <memory>
#include <string_view>

#include "draw/ladder_geometry.h"

namespace draw {

namespace {

// Geometry of the ladder (page units: pixels at 100 %): the measures the
// matrix layout shares (ladder_geometry.h), then this layout's own.
using namespace geometry;
constexpr double kGap = 18;          // wire between two elements in series
constexpr double kBoxRise = 12;      // an output tag's top above its wire
constexpr double kTagRise = 10;      // a NOT tag's top above its wire (as the writer draws it)
constexpr double kBoxFoot = 12;      // a box's frame below its last pin row
constexpr double kBoxBelow = 12;     // room below a box in its band
constexpr double kPinPitch = 20;     // between two pin rows of a box
constexpr double kPinStub = 10;      // a pin's wire outside the frame, beyond its operand
constexpr double kMinSymbolWidth = 40;
constexpr double kNetworkGap = 6;    // between two paths of one rung
constexpr double kRungGap = 14;      // between rungs
constexpr double kListLine = 18;     // a listing's line pitch
constexpr double kIndent = 22;       // a listing's nesting step

// What an instruction does to the paths of a rung.
enum class Role {
  kLoad,        // starts a path with a contact
  kAnd,         // a contact in series
  kOr,          // a contact in parallel
  kAndBlock,    // the two paths on top in series
  kOrBlock,     // the two paths on top in parallel
  kAndNotBlock, // the path below in series with the inverse of the top one
  kOrNotBlock,  // the path below in parallel with the inverse of the top one
  kExclusive,   // an exclusive or: no ladder of contacts draws it without
                // repeating its paths, so its rung is drawn as its list
  kNot,         // the flow inverted
  kCoil,        // takes the flow to the right rail
  kOutput,      // a jump, MCR or call taking the flow
  kStandalone,  // a label, an end of MCR, a comment: no flow
  kBox,         // a function box: flow in, flow out
  kPop,         // the path on top discarded (it keeps what it drew)
};

struct RoleRow {
  std::string_view mnemonic;
  Role role;
  std::string_view variant;  // the symbol's mark (drawing.h)
};

// Every mnemonic of the boolean program; the rest are boxes.
constexpr RoleRow kRoles[] = {
    {"LD", Role::kLoad, ""},          {"LDN", Role::kLoad, "/"},     {"LDFS", Role::kLoad, ""},
    {"LDNFS", Role::kLoad, "/"},      {"LDON", Role::kLoad, ""},     {"LDFIX", Role::kLoad, ""},
    {"AND", Role::kAnd, ""},          {"ANDN", Role::kAnd, "/"},     {"ANDON", Role::kAnd, ""},
    {"OR", Role::kOr, ""},            {"ORN", Role::kOr, "/"},       {"ORON", Role::kOr, ""},
    {"ORFS", Role::kOr, ""},          {"ANDBLK", Role::kAndBlock, ""}, {"ORBLK", Role::kOrBlock, ""},
    {"ANDNBLK", Role::kAndNotBlock, ""}, {"ORNBLK", Role::kOrNotBlock, ""},
    {"XORBLK", Role::kExclusive, ""}, {"XORNBLK", Role::kExclusive, ""},
    {"XOR", Role::kExclusive, ""},    {"XORN", Role::kExclusive, ""},
    {"NOT", Role::kNot, ""},          {"ST", Role::kCoil, ""},       {"STN", Role::kCoil, "/"},
    {"S", Role::kCoil, "S"},          {"R", Role::kCoil, "R"},       {"STP", Role::kCoil, "P"},
    {"STNP", Role::kCoil, "N"},       {"STFS", Role::kCoil, ""},     {"STFIX", Role::kCoil, ""},
    {"JMP", Role::kOutput, ""},       {"MCR", Role::kOutput, ""},    {"CALL", Role::kOutput, ""},
    {"LBL", Role::kStandalone, ""},   {"ENDMCR", Role::kStandalone, ""},
    {"CMT", Role::kStandalone, ""},   {"END", Role::kStandalone, ""}, {"RET", Role::kStandalone, ""},
    {"NOP", Role::kStandalone, ""},   {"POP", Role::kPop, ""},
};

const RoleRow* FindRole(const std::string& mnemonic) {
  for (const auto& r : kRoles)
    if (r.mnemonic == mnemonic) return &r;
  return nullptr;
}

Role RoleOf(const ListItem& item) {
  if (const RoleRow* r = FindRole(item.mnemonic)) return r->role;
  return Role::kBox;
}

// The operands of an item in one text.
std::string Operands(const ListItem& item) {
  std::string text;
  for (const auto& o : item.inputs) text += (text.empty() ? "" : " ") + o;
  for (const auto& o : item.outputs) text += (text.empty() ? "" : " ") + o;
  return text;
}

// ---- elements -------------------------------------------------------------

Element Symbol(Kind kind, const ListItem& item) {
  Element e;
  e.kind = kind;
  if (const RoleRow* r = FindRole(item.mnemonic)) e.variant = r->variant;
  e.operand = Operands(item);
  if (e.operand.empty()) e.operand = item.fixedBit;
  e.title = ItemText(item);
  e.box.w = std::max(kMinSymbolWidth, TextWidth(e.operand) + 8);
  e.box.h = kSymbolHeight;
  return e;
}

Element OutputTag(const ListItem& item) {
  Element e;
  e.kind = Kind::kOutput;
  e.text = item.mnemonic + (Operands(item).empty() ? "" : " " + Operands(item));
  e.title = ItemText(item);
  e.box.w = TextWidth(e.text) + 26;
  e.box.h = 24;
  return e;
}

// A pin's name: the instruction set's, else INn / OUTn.
std::string PinName(const std::vector<std::string>& names, std::size_t k, const char* kind) {
  if (k < names.size() && !names[k].empty()) return names[k];
  return kind + std::to_string(k + 1);
}

// Sets the frame's height and the element's from the pins' rows.
void FitBox(Element& e) {
  double last = 0;
  for (const Pin& p : e.left) last = std::max(last, p.dy);
  for (const Pin& p : e.right) last = std::max(last, p.dy);
  e.body.h = e.box.h = kBoxHead + last + kBoxFoot;
}

// A box with its pins on even rows: EN and ENO on the wire, then each input
// on the left and each output on the right, in order. Its box holds the
// data operands left and right of the frame (the frame's place in it is
// body, relative to the box until the box is placed).
Element BoxOf(const ListItem& item) {
  Element e;
  e.kind = Kind::kBox;
  e.text = item.mnemonic;
  e.title = ItemText(item);
  e.left.push_back({"EN", "", true, 0});
  e.right.push_back({"ENO", "", true, 0});
  for (std::size_t k = 0; k < item.inputs.size(); ++k) {
    const bool flow = item.inputs[k] == "-";
    e.left.push_back({PinName(item.inputNames, k, "IN"), flow ? "" : item.inputs[k], flow,
                      kPinPitch * static_cast<double>(k + 1)});
  }
  for (std::size_t k = 0; k < item.outputs.size(); ++k) {
    const bool flow = item.outputs[k] == "-";
    e.right.push_back({PinName(item.outputNames, k, "OUT"), flow ? "" : item.outputs[k], flow,
                       kPinPitch * static_cast<double>(k + 1)});
  }
  double names = 0, before = 0, after = 0;
  std::size_t rows = std::max(e.left.size(), e.right.size());
  for (std::size_t r = 0; r < rows; ++r)
    names = std::max(names, (r < e.left.size() ? TextWidth(e.left[r].name) : 0) +
                                (r < e.right.size() ? TextWidth(e.right[r].name) : 0));
  for (const Pin& p : e.left) before = std::max(before, TextWidth(p.operand));
  for (const Pin& p : e.right) after = std::max(after, TextWidth(p.operand));
  const double inLeft = before + kPinStub, inRight = after + kPinStub;
  e.body.w = std::max({TextWidth(e.text) + 16, names + 24, 56.0});
  e.body.x = inLeft;
  e.box.w = inLeft + e.body.w + inRight;
  FitBox(e);
  return e;
}

Element StandaloneTag(const ListItem& item) {
  Element e;
  e.kind = Kind::kTag;
  e.text = item.type == ListItem::Type::kComment ? "comment " + std::to_string(item.number)
                                                 : ItemText(item);
  if (item.type == ListItem::Type::kComment) e.kind = Kind::kComment;
  e.title = e.text;
  e.box.w = TextWidth(e.text) + (e.kind == Kind::kTag ? 16 : 0);
  e.box.h = e.kind == Kind::kTag ? 20 : kLineHeight;
  return e;
}

// ---- paths ----------------------------------------------------------------

// A path between two points of a rung.
struct Node {
  enum class Type { kLeaf, kSeries, kParallel, kFeed };
  Type type = Type::kLeaf;
  Element leaf;             // kLeaf: the element; kFeed: the box
  std::vector<Node> kids;   // kSeries, kParallel; kFeed: the box's flow inputs, EN first
  int depth = 1;
  // The path means what its list means only when its flow comes from the
  // left rail: a box stands in it (its EN is the flow the list gives it)
  // or a NOT (it inverts everything left of it, and the list inverts only
  // this path).
  bool fromRail = false;
  double w = 0, h = 0;      // measured
  std::vector<double> kidTop;  // kFeed: each input's top below the node's (measured)
};

Node Leaf(Element e) {
  Node n;
  n.fromRail = e.kind == Kind::kBox;
  n.leaf = std::move(e);
  return n;
}

// a and b joined as type: a joined path of the same type stays one (its
// parts joined to b's), so only a different type nests one level deeper.
Node Join(Node::Type type, Node a, Node b) {
  const int da = a.type == type ? a.depth : a.depth + 1;
  const int db = b.type == type ? b.depth : b.depth + 1;
  const bool fromRail = a.fromRail || b.fromRail;
  if (a.type != type) {
    Node n;
    n.type = type;
    n.kids.push_back(std::move(a));
    a = std::move(n);
  }
  if (b.type == type)
    for (auto& k : b.kids) a.kids.push_back(std::move(k));
  else
    a.kids.push_back(std::move(b));
  a.depth = std::max(da, db);
  a.fromRail = fromRail;
  return a;
}

// a then b.
Node Series(Node a, Node b) { return Join(Node::Type::kSeries, std::move(a), std::move(b)); }

Node Parallel(Node a, Node b) { return Join(Node::Type::kParallel, std::move(a), std::move(b)); }

// A wire standing for no element (a box fed straight from where its path
// splits off).
Node Wire() {
  Node n;
  n.type = Node::Type::kSeries;
  return n;
}

void Measure(Node& n) {
  switch (n.type) {
    case Node::Type::kLeaf:
      n.w = n.leaf.box.w;
      n.h = n.leaf.kind == Kind::kBox ? kWireDrop - kBoxHead + n.leaf.box.h + kBoxBelow : kBand;
      break;
    case Node::Type::kSeries:
      n.w = 0;
      n.h = n.kids.empty() ? kBand : 0;
      for (auto& k : n.kids) {
        Measure(k);
        n.w += k.w;
        n.h = std::max(n.h, k.h);
      }
      if (n.kids.size() > 1) n.w += kGap * static_cast<double>(n.kids.size() - 1);
      break;
    case Node::Type::kParallel:
      n.w = 0;
      n.h = 0;
      for (auto& k : n.kids) {
        Measure(k);
        n.w = std::max(n.w, k.w);
        n.h += k.h;
      }
      n.w += 2 * kGap;
      break;
    case Node::Type::kFeed: {
      // EN on the first input's wire; each further power-flow pin on the
      // wire of its own input, which starts below the one before and at
      // least a pin row below the pin before; data pins a row apart.
      double widest = 0;
      for (auto& k : n.kids) {
        Measure(k);
        widest = std::max(widest, k.w);
      }
      n.kidTop.assign(n.kids.size(), 0);
      double nextTop = n.kids[0].h, pinY = kWireDrop;
      std::size_t kid = 1;
      for (std::size_t p = 1; p < n.leaf.left.size(); ++p) {
        Pin& pin = n.leaf.left[p];
        double y = pinY + kPinPitch;
        if (pin.flow && kid < n.kids.size()) {
          const double top = std::max(nextTop, y - kWireDrop);
          n.kidTop[kid] = top;
          y = top + kWireDrop;
          nextTop = top + n.kids[kid].h;
          ++kid;
        }
        pin.dy = y - kWireDrop;
        pinY = y;
      }
      FitBox(n.leaf);
      n.w = widest + kGap + n.leaf.box.w;
      n.h = std::max(nextTop, kWireDrop - kBoxHead + n.leaf.box.h + kBoxBelow);
      break;
    }
  }
}

void Wire(Page& page, double x1, double y1, double x2, double y2) {
  if (x1 != x2 || y1 != y2) page.wires.push_back({x1, y1, x2, y2});
}

void PlaceLeaf(Element e, double x, double wireY, Page& page) {
  e.box.x = x;
  e.box.y = wireY - (e.kind == Kind::kBox      ? kBoxHead
                     : e.kind == Kind::kOutput ? kBoxRise
                     : e.kind == Kind::kTag    ? kTagRise
                                               : kSymbolRise);
  if (e.kind == Kind::kBox) {
    e.body.x += e.box.x;
    e.body.y = e.box.y;
  }
  e.wireY = wireY;
  page.elements.push_back(std::move(e));
}

void Place(const Node& n, double x, double top, Page& page) {
  const double wireY = top + kWireDrop;
  switch (n.type) {
    case Node::Type::kLeaf:
      PlaceLeaf(n.leaf, x, wireY, page);
      break;
    case Node::Type::kSeries: {
      double cx = x;
      for (std::size_t i = 0; i < n.kids.size(); ++i) {
        Place(n.kids[i], cx, top, page);
        cx += n.kids[i].w;
        if (i + 1 < n.kids.size()) {
          Wire(page, cx, wireY, cx + kGap, wireY);
          cx += kGap;
        }
      }
      break;
    }
    case Node::Type::kParallel: {
      double cy = top;
      const double right = x + n.w;
      for (std::size_t i = 0; i < n.kids.size(); ++i) {
        const Node& k = n.kids[i];
        const double y = cy + kWireDrop;
        Place(k, x + kGap, cy, page);
        Wire(page, x, y, x + kGap, y);
        Wire(page, x + kGap + k.w, y, right, y);
        if (i + 1 < n.kids.size()) {
          const double next = cy + k.h + kWireDrop;
          Wire(page, x, y, x, next);
          Wire(page, right, y, right, next);
          page.joins.push_back({x, y});
          page.joins.push_back({right, y});
        }
        cy += k.h;
      }
      break;
    }
    case Node::Type::kFeed: {
      // The first input where the node starts; each further one on its pin's
      // row, from the left rail (a box with further power-flow inputs stands
      // where its node starts at the rail: RungBuilder sees to it).
      double widest = 0;
      for (const auto& k : n.kids) widest = std::max(widest, k.w);
      const double boxX = x + widest + kGap;
      for (std::size_t i = 0; i < n.kids.size(); ++i) {
        const Node& k = n.kids[i];
        const double kidTop = top + n.kidTop[i], y = kidTop + kWireDrop;
        Place(k, x, kidTop, page);
        if (i > 0) Wire(page, kRailX, y, x, y);
        Wire(page, x + k.w, y, boxX, y);
      }
      PlaceLeaf(n.leaf, boxX, wireY, page);
      break;
    }
  }
}

// ---- rungs ----------------------------------------------------------------

// One path of a rung: its condition and what is taken from its end, in
// order: outputs, and further paths that go on from the same point (an AND
// after an output: the outputs after it hang from that contact).
struct Network;
struct Outlet {
  Node output;                   // an output leaf, unless sub is set
  std::unique_ptr<Network> sub;  // a path that goes on
};
struct Network {
  Node cond;
  std::string opener;  // the text of the item that started it
  std::vector<Outlet> outlets;
  int depth = 1;  // of the chain of paths going on
  int slot = -1;  // where the rung's slots place it
  double h = 0;   // measured
};

// Where what follows in the list goes: the last path going on, from root.
Network& Current(Network& n) {
  Network* c = &n;
  while (!c->outlets.empty() && c->outlets.back().sub) c = c->outlets.back().sub.get();
  return *c;
}

// A rung turned into its paths, in the order they start; a rung the stack
// cannot draw gives the reason instead.
struct Slot {
  bool standalone = false;
  Element tag;
  int network = -1;
  bool merged = false;  // taken into another path
};

struct RungPaths {
  std::vector<Network> networks;
  std::vector<Slot> slots;
  std::string failure;  // empty: drawn as ladder
  std::vector<std::string> notes;  // what the drawing shows beyond the list
};


// The first box with further power-flow inputs that does not stand where
// its node starts at the left rail (atRail: n starts there), null when none
// (the paths of those inputs run from the rail on their own rows). Every
// branch of a parallel at the rail starts there: its left wire is the
// rail's.
const Element* FeedAwayFromRail(const Node& n, bool atRail) {
  const Element* away = nullptr;
  switch (n.type) {
    case Node::Type::kLeaf: break;
    case Node::Type::kSeries:
    case Node::Type::kParallel:
      for (std::size_t i = 0; i < n.kids.size() && !away; ++i)
        away = FeedAwayFromRail(n.kids[i], atRail && (i == 0 || n.type == Node::Type::kParallel));
      break;
    case Node::Type::kFeed:
      if (n.kids.size() > 1 && !atRail) return &n.leaf;
      for (std::size_t i = 0; i < n.kids.size() && !away; ++i)
        away = FeedAwayFromRail(n.kids[i], true);
      break;
  }
  return away;
}

const Element* FeedAwayFromRail(const Network& n, bool atRail) {
  const Element* away = FeedAwayFromRail(n.cond, atRail);
  for (std::size_t i = 0; i < n.outlets.size() && !away; ++i)
    if (n.outlets[i].sub) away = FeedAwayFromRail(*n.outlets[i].sub, false);
  return away;
}

class RungBuilder {
 public:
  // Runs the rung's items; false (with the reason) when they draw no ladder.
  bool Run(const std::vector<const ListItem*>& items, RungPaths& out) {
    out_ = &out;
    for (const ListItem* item : items)
      if (!Step(*item)) return false;
    for (const Slot& s : out.slots) {
      if (s.merged || s.standalone) continue;
      if (const Element* box =
              FeedAwayFromRail(out.networks[static_cast<std::size_t>(s.network)], true)) {
        out.failure = box->title + ": a further power-flow input of a box that does not start "
                                   "its path (its path from the rail cannot reach it)";
        return false;
      }
      NoteUnused(out.networks[static_cast<std::size_t>(s.network)]);
    }
    return true;
  }

 private:
  bool Fail(const ListItem& item, const std::string& why) {
    out_->failure = ItemText(item) + ": " + why;
    return false;
  }
  bool TooDeep(const ListItem& item) {
    return Fail(item, "nested deeper than " + std::to_string(kMaxPathNesting));
  }

  // A path whose flow the list takes to no output ends in the air: a note
  // says so (a path ending in a box is the box's: its ENO may stay open).
  void NoteUnused(const Network& root) {
    const Network* n = &root;
    while (!n->outlets.empty() && n->outlets.back().sub) n = n->outlets.back().sub.get();
    if (!n->outlets.empty() || EndsInBox(n->cond)) return;
    out_->notes.push_back(n->opener + ": the list takes the flow of this path to no output "
                                      "(it ends unused)");
  }

  static bool EndsInBox(const Node& n) {
    if (n.type == Node::Type::kFeed) return true;
    if (n.type == Node::Type::kLeaf) return n.leaf.kind == Kind::kBox;
    if (n.type == Node::Type::kSeries && !n.kids.empty()) return EndsInBox(n.kids.back());
    return false;
  }

  Network& Top() { return out_->networks[static_cast<std::size_t>(stack_.back())]; }

  void Push(Node cond, const ListItem& opener) {
    Network n;
    n.cond = std::move(cond);
    n.opener = ItemText(opener);
    n.slot = static_cast<int>(out_->slots.size());
    out_->networks.push_back(std::move(n));
    const int index = static_cast<int>(out_->networks.size() - 1);
    Slot s;
    s.network = index;
    out_->slots.push_back(s);
    stack_.push_back(index);
  }

  // Takes the top path off the stack (its slot is merged into another).
  Network Pop() {
    const int index = stack_.back();
    stack_.pop_back();
    Network& n = out_->networks[static_cast<std::size_t>(index)];
    out_->slots[static_cast<std::size_t>(n.slot)].merged = true;
    return std::move(n);
  }

  static bool Clean(const Network& n) { return n.outlets.empty(); }

  // Adds e in series after the path's end: after its outputs, a path that
  // goes on from their point.
  bool Append(Network& root, Node e, const ListItem& item) {
    Network& n = Current(root);
    if (n.outlets.empty()) {
      n.cond = Series(std::move(n.cond), std::move(e));
      if (n.cond.depth > kMaxPathNesting) return TooDeep(item);
      return true;
    }
    if (++root.depth > kMaxPathNesting) return TooDeep(item);
    Outlet o;
    o.sub = std::make_unique<Network>();
    o.sub->cond = std::move(e);
    o.sub->opener = ItemText(item);
    n.outlets.push_back(std::move(o));
    return true;
  }

  bool Step(const ListItem& item) {
    if (item.type == ListItem::Type::kHint) return true;  // IL only
    if (item.type == ListItem::Type::kComment) return Standalone(item);
    const Role role = RoleOf(item);
    if (role == Role::kLoad) {
      Push(Leaf(Symbol(Kind::kContact, item)), item);
      return true;
    }
    if (role == Role::kStandalone) return Standalone(item);
    // A box first in its path is fed by the rail itself.
    if (stack_.empty() && role == Role::kBox) Push(Wire(), item);
    if (stack_.empty()) return Fail(item, "no power flow to take");
    switch (role) {
      case Role::kAnd: return Append(Top(), Leaf(Symbol(Kind::kContact, item)), item);
      case Role::kNot: return Append(Top(), NotTag(item), item);
      case Role::kExclusive:
        return Fail(item, "an exclusive or, which a ladder draws only by repeating its paths");
      case Role::kOr: {
        Network& n = Top();
        if (!Clean(n)) return Fail(item, "an OR after an output of its path");
        n.cond = Parallel(std::move(n.cond), Leaf(Symbol(Kind::kContact, item)));
        if (n.cond.depth > kMaxPathNesting) return TooDeep(item);
        return true;
      }
      case Role::kAndBlock:
      case Role::kOrBlock:
      case Role::kAndNotBlock:
      case Role::kOrNotBlock: {
        if (stack_.size() < 2) return Fail(item, "fewer than two paths to join");
        Network b = Pop();
        Network& a = Top();
        const bool parallel = role == Role::kOrBlock || role == Role::kOrNotBlock;
        if (!Clean(b) || (parallel && !Clean(a)))
          return Fail(item, "a path joined after one of its outputs");
        // ANDNBLK and ORNBLK join the inverse of the top path: a NOT after
        // it, titled with the join that stands for it.
        if (role == Role::kAndNotBlock || role == Role::kOrNotBlock)
          b.cond = Series(std::move(b.cond), NotTag(item));
        if (parallel) {
          a.cond = Parallel(std::move(a.cond), std::move(b.cond));
          if (a.cond.depth > kMaxPathNesting) return TooDeep(item);
          return true;
        }
        if (!b.cond.fromRail) return Append(a, std::move(b.cond), item);
        // A box's power flow, and what a NOT inverts, is its own path's,
        // which starts at the rail: the path holding it is drawn first, the
        // other after it (in series both give the same AND; a path of
        // contacts alone passes on the flow it gets).
        if (a.cond.fromRail || !Clean(a))
          return Fail(item,
                      "two paths joined in series that both hold a box or a NOT (each needs the "
                      "flow from the rail), or one after an output");
        a.cond = Series(std::move(b.cond), std::move(a.cond));
        if (a.cond.depth > kMaxPathNesting) return TooDeep(item);
        return true;
      }
      case Role::kCoil:
      case Role::kOutput: {
        Outlet o;
        o.output = Leaf(role == Role::kCoil ? Symbol(Kind::kCoil, item) : OutputTag(item));
        Current(Top()).outlets.push_back(std::move(o));
        return true;
      }
      case Role::kBox: return Box(item);
      case Role::kPop:
        // What follows takes the path below: the discarded one stays drawn
        // with its outputs, and one without any would lead nowhere.
        if (Clean(Top())) return Fail(item, "a path discarded without an output");
        stack_.pop_back();
        return Standalone(item);
      default: return Fail(item, "not drawn");
    }
  }

  // A NOT in series inverts the flow that reaches it, everything left of
  // it: the path it stands in must keep its flow from the rail (a join
  // below draws it first or refuses).
  static Node NotTag(const ListItem& item) {
    Element e;
    e.kind = Kind::kTag;
    e.text = "NOT";
    e.title = ItemText(item);
    e.box.w = TextWidth(e.text) + 16;
    e.box.h = 20;
    Node n = Leaf(e);
    n.fromRail = true;
    return n;
  }

  bool Standalone(const ListItem& item) {
    Slot s;
    s.standalone = true;
    s.tag = StandaloneTag(item);
    out_->slots.push_back(std::move(s));
    return true;
  }

  // A box takes the flow of the path on top and, for each of its further
  // power-flow inputs, one path more from the stack (the first such input
  // the deepest); its output is the flow of the path from then on.
  bool Box(const ListItem& item) {
    const auto extra = static_cast<std::size_t>(
        std::count(item.inputs.begin(), item.inputs.end(), std::string("-")));
    // The paths on the stack feed EN (the deepest of them) and the further
    // power-flow inputs in order; an input the list opens no path for is
    // drawn fed from the rail, and a note says so.
    const std::size_t taken = std::min(extra, stack_.size() - 1);
    std::vector<Node> inputs(extra);
    for (std::size_t k = taken; k-- > 0;) {
      Network n = Pop();
      if (!Clean(n)) return Fail(item, "a power-flow input taken after one of its outputs");
      inputs[k] = std::move(n.cond);
    }
    for (std::size_t k = taken; k < extra; ++k) inputs[k] = Wire();
    Element box = BoxOf(item);
    if (taken < extra) {
      std::string pins;
      std::size_t flow = 0;
      for (const Pin& p : box.left)
        if (p.flow && flow++ > taken) pins += (pins.empty() ? "" : ", ") + p.name;
      out_->notes.push_back(ItemText(item) + ": the list opens no path of its own for " + pins +
                            ": drawn fed from the rail");
    }
    if (extra == 0) return Append(Top(), Leaf(std::move(box)), item);
    Network& n = Current(Top());
    Node feed;
    feed.type = Node::Type::kFeed;
    feed.fromRail = true;
    feed.leaf = std::move(box);
    // Fed from the path's end, or straight from its outputs' point.
    const bool fromPoint = !n.outlets.empty();
    feed.kids.push_back(fromPoint ? Wire() : std::move(n.cond));
    int depth = feed.kids[0].depth;
    for (auto& k : inputs) {
      depth = std::max(depth, k.depth);
      feed.kids.push_back(std::move(k));
    }
    feed.depth = depth + 1;
    if (feed.depth > kMaxPathNesting) return TooDeep(item);
    if (fromPoint) return Append(Top(), std::move(feed), item);
    n.cond = std::move(feed);
    return true;
  }

  RungPaths* out_ = nullptr;
  std::vector<int> stack_;
};

// ---- pages ----------------------------------------------------------------

// Measures a path; returns how far right of its start its outputs need the
// right rail (the fan's wires, what goes on, a wire of at least kGap, the
// output and its wire to the rail).
double MeasureNetwork(Network& n) {
  Measure(n.cond);
  double reach = n.cond.w + kGap, fan = 0, outlets = 0;
  for (auto& o : n.outlets) {
    if (o.sub) {
      fan = std::max(fan, MeasureNetwork(*o.sub));
      outlets += o.sub->h;
    } else {
      Measure(o.output);
      fan = std::max(fan, kGap + o.output.w + kGap);
      outlets += o.output.h;
    }
  }
  if (!n.outlets.empty()) reach = n.cond.w + 2 * kGap + fan;
  n.h = std::max(n.cond.h, outlets);
  return reach;
}

void PlaceNetwork(const Network& n, double x, double top, double rightRail, Page& page) {
  const double wireY = top + kWireDrop;
  Place(n.cond, x, top, page);
  if (n.outlets.empty()) return;
  const double fanX = x + n.cond.w + kGap;
  Wire(page, x + n.cond.w, wireY, fanX, wireY);
  double cy = top;
  for (std::size_t i = 0; i < n.outlets.size(); ++i) {
    const Outlet& o = n.outlets[i];
    const double y = cy + kWireDrop, start = fanX + kGap;
    Wire(page, fanX, y, start, y);
    if (o.sub) {
      PlaceNetwork(*o.sub, start, cy, rightRail, page);
    } else {
      const double outX = rightRail - kGap - o.output.w;
      Wire(page, start, y, outX, y);
      PlaceLeaf(o.output.leaf, outX, y, page);
      Wire(page, outX + o.output.w, y, rightRail, y);
    }
    const double h = o.sub ? o.sub->h : o.output.h;
    if (i + 1 < n.outlets.size()) {
      Wire(page, fanX, y, fanX, cy + h + kWireDrop);
      page.joins.push_back({fanX, y});
    }
    cy += h;
  }
}

// Nesting of a listing: each load whose path a later block instruction
// joins to the one below it opens a stretch that the block closes.
std::vector<int> ListingDepths(const std::vector<const ListItem*>& items,
                               std::vector<std::pair<std::size_t, std::size_t>>& stretches) {
  std::vector<int> delta(items.size() + 1, 0);
  std::vector<std::size_t> loads;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const ListItem& it = *items[i];
    if (it.type != ListItem::Type::kInstruction) continue;
    const Role role = RoleOf(it);
    const bool block = it.mnemonic.size() > 3 &&
                       it.mnemonic.compare(it.mnemonic.size() - 3, 3, "BLK") == 0;
    if (role == Role::kLoad) {
      loads.push_back(i);
    } else if (block && loads.size() >= 2) {
      const std::size_t start = loads.back();
      loads.pop_back();
      stretches.emplace_back(start, i);
      ++delta[start];
      --delta[i + 1];
    }
  }
  std::vector<int> depth(items.size(), 0);
  int d = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    d += delta[i];
    depth[i] = d;
  }
  return depth;
}

// Lines of a listing from top down; returns the height used.
double PlaceListing(const std::vector<const ListItem*>& items, double top, Page& page) {
  std::vector<std::pair<std::size_t, std::size_t>> stretches;
  const std::vector<int> depth = ListingDepths(items, stretches);
  const double x0 = kRailX + kGap;
  auto lineY = [&](std::size_t i) { return top + kListLine * static_cast<double>(i) + 12; };
  for (std::size_t i = 0; i < items.size(); ++i) {
    const ListItem& it = *items[i];
    Element e;
    e.kind = it.type == ListItem::Type::kComment || it.type == ListItem::Type::kHint
                 ? Kind::kComment
                 : Kind::kListing;
    e.text = it.type == ListItem::Type::kComment ? "comment " + std::to_string(it.number)
                                                 : ItemText(it);
    e.title = e.text;
    e.depth = depth[i];
    e.box = {x0 + kIndent * depth[i], lineY(i) - 12, TextWidth(e.text), kLineHeight};
    e.wireY = lineY(i);
    page.elements.push_back(std::move(e));
  }
  for (const auto& [start, end] : stretches) {
    const double x = x0 + kIndent * depth[start] - 8;
    page.nesting.push_back({x, lineY(start) - 10, x, lineY(end) + 4});
  }
  return kListLine * static_cast<double>(items.size()) + 6;
}

void Note(Page& page, const std::string& text, double x, double y) {
  Element e;
  e.kind = Kind::kNote;
  e.text = text;
  e.title = text;
  e.box = {x, y - 12, TextWidth(text), kLineHeight};
  e.wireY = y;
  page.elements.push_back(std::move(e));
}

void RungLabel(Page& page, int number, double wireY) {
  Element e;
  e.kind = Kind::kRungLabel;
  e.text = std::to_string(number);
  e.title = "rung " + e.text;
  e.box = {8, wireY - 12, TextWidth(e.text), kLineHeight};
  e.wireY = wireY;
  page.elements.push_back(std::move(e));
}

}  // namespace

std::string ItemText(const ListItem& item) {
  switch (item.type) {
    case ListItem::Type::kRung: return "rung";
    case ListItem::Type::kComment: return "comment " + std::to_string(item.number);
    case ListItem::Type::kHint:
      return "hint " + std::to_string(item.number) + " " + std::to_string(item.minor);
    case ListItem::Type::kInstruction: break;
  }
  std::string text = item.mnemonic;
  for (const auto& o : item.inputs) text += " " + o;
  if (!item.inputs.empty() && !item.outputs.empty()) text += " ->";
  for (const auto& o : item.outputs) text += " " + o;
  return text;
}

Page LayoutList(const ListBlock& block) {
  Page page;
  page.name = block.name;
  page.subtitle = block.subtitle;
  double y = kTop, widest = 0;
  if (block.il) {
    std::vector<const ListItem*> items;
    for (const auto& it : block.items)
      if (it.type != ListItem::Type::kRung) items.push_back(&it);
    y += PlaceListing(items, y, page);
    for (const auto& e : page.elements) widest = std::max(widest, e.box.Right());
    page.width = widest + kGap;
    page.height = y + kGap;
    return page;
  }
  // Rungs: the items between two rung marks (those before the first mark
  // form a rung of their own).
  std::vector<std::vector<const ListItem*>> rungs(1);
  for (const auto& it : block.items) {
    if (it.type == ListItem::Type::kRung) {
      if (!rungs.back().empty()) rungs.emplace_back();
      continue;
    }
    rungs.back().push_back(&it);
  }
  if (rungs.back().empty()) rungs.pop_back();
  std::vector<RungPaths> paths(rungs.size());
  double rightRail = kRailX + 4 * kGap;
  // The rails run the whole page: a rung drawn as its list and every note
  // stand between them too.
  auto fit = [&](double right) { rightRail = std::max(rightRail, right + kGap); };
  const double noteX = kRailX + kGap;
  for (std::size_t r = 0; r < rungs.size(); ++r) {
    RungBuilder builder;
    if (!builder.Run(rungs[r], paths[r])) {
      fit(noteX + TextWidth("drawn as its list: " + paths[r].failure));
      Page scratch;
      PlaceListing(rungs[r], 0, scratch);
      for (const auto& e : scratch.elements) fit(e.box.Right());
      continue;
    }
    for (const Slot& s : paths[r].slots) {
      if (s.merged) continue;
      if (s.standalone) {
        fit(noteX + s.tag.box.w);
        continue;
      }
      rightRail = std::max(rightRail, kRailX + kGap +
                                          MeasureNetwork(paths[r].networks[static_cast<std::size_t>(s.network)]));
    }
    for (const auto& n : paths[r].notes) fit(noteX + TextWidth(n));
  }
  const double top = y;
  for (std::size_t r = 0; r < rungs.size(); ++r) {
    const double rungTop = y;
    RungLabel(page, static_cast<int>(r + 1), y + kWireDrop);
    if (!paths[r].failure.empty()) {
      Note(page, "drawn as its list: " + paths[r].failure, noteX, y + 14);
      y += kLineHeight + 4;
      y += PlaceListing(rungs[r], y, page);
    } else {
      for (const Slot& s : paths[r].slots) {
        if (s.merged) continue;
        if (s.standalone) {
          Element e = s.tag;
          e.wireY = y + kWireDrop;
          e.box.x = noteX;
          e.box.y = e.kind == Kind::kTag ? e.wireY - 10 : e.wireY - 12;
          page.elements.push_back(e);
          y += 2 * kWireDrop - 10 + kNetworkGap;
          continue;
        }
        const Network& n = paths[r].networks[static_cast<std::size_t>(s.network)];
        Wire(page, kRailX, y + kWireDrop, kRailX + kGap, y + kWireDrop);
        PlaceNetwork(n, kRailX + kGap, y, rightRail, page);
        y += n.h + kNetworkGap;
      }
      for (const auto& n : paths[r].notes) {
        Note(page, n, noteX, y + 12);
        y += kLineHeight + 4;
      }
    }
    if (y == rungTop) y += kBand;  // an empty rung keeps its number apart
    y += kRungGap;
  }
  if (!rungs.empty()) {
    page.rails.push_back({kRailX, top, kRailX, y - kRungGap});
    page.rails.push_back({rightRail, top, rightRail, y - kRungGap});
  }
  for (const auto& e : page.elements) widest = std::max(widest, e.box.Right());
  page.width = std::max(widest, rightRail) + kGap;
  page.height = y + kGap;
  return page;
}

}  // namespace draw
