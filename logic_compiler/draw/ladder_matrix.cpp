// ladder_matrix.cpp - newer-family ladder matrices cell by cell
// (ladder_matrix.h). Every cell keeps its place: a column is as wide as its
// widest text needs, every row as high as a band of contacts, so that no
// element leaves its cell (a box covers its own body rows below it).
// Layer: library (logic_compiler/draw).
#include "draw/ladder_matrix.h"

#include <algorithm>
#include <vector>

#include "data/blockdoc.h"
#include "data/ladder.h"
#include "data/matrixtext.h"
#include "draw/ladder_geometry.h"
#include "sorn/tolv_errors.h"

namespace draw {

namespace {

// The measures the list layout shares (ladder_geometry.h), then this
// layout's own.
using namespace geometry;
constexpr double kRow = geometry::kBand;  // a row of the matrix: one band
constexpr double kRungGap = 12;
constexpr double kMinColumn = 64;
constexpr double kBoxInset = 6;      // a box's sides inside its column
constexpr double kCellInset = 4;     // a symbol's distance from its cell's sides (and the rails)
constexpr double kBoxOperand = 14;   // room for a box's own operand above its frame

struct Style {
  Kind kind;
  const char* variant;
  const char* name;  // the element's kind in its title
};

// How each element kind is drawn; wires, box segments and data cells are
// drawn apart.
Style StyleOf(int kind) {
  switch (kind) {
    case LADDER_CONTACT_NO: return {Kind::kContact, "", "contact"};
    case LADDER_CONTACT_NC: return {Kind::kContact, "/", "normally closed contact"};
    case LADDER_CONTACT_PTRANS: return {Kind::kContact, "P", "positive transition contact"};
    case LADDER_CONTACT_NTRANS: return {Kind::kContact, "N", "negative transition contact"};
    case LADDER_CONTACT_FAULT: return {Kind::kContact, "F", "fault contact"};
    case LADDER_CONTACT_NOFAULT: return {Kind::kContact, "NF", "no-fault contact"};
    case LADDER_CONTACT_HIALARM: return {Kind::kContact, "H", "high alarm contact"};
    case LADDER_CONTACT_LOALARM: return {Kind::kContact, "L", "low alarm contact"};
    case LADDER_CONTACT_CONTINUE: return {Kind::kContact, "C", "continuation contact"};
    case LADDER_CONTACT_IEC_TRANS: return {Kind::kContact, "T", "transition contact"};
    case LADDER_CONTACT_IEC_NTRANS: return {Kind::kContact, "TN", "negated transition contact"};
    case LADDER_COIL_NO: return {Kind::kCoil, "", "coil"};
    case LADDER_COIL_NC: return {Kind::kCoil, "/", "negated coil"};
    case LADDER_COIL_SET: return {Kind::kCoil, "S", "set coil"};
    case LADDER_COIL_RESET: return {Kind::kCoil, "R", "reset coil"};
    case LADDER_COIL_PTRANS: return {Kind::kCoil, "P", "positive transition coil"};
    case LADDER_COIL_NTRANS: return {Kind::kCoil, "N", "negative transition coil"};
    case LADDER_COIL_CONTINUE: return {Kind::kCoil, "C", "continuation coil"};
    case LADDER_COIL_IEC_TRANS: return {Kind::kCoil, "T", "transition coil"};
    case LADDER_COIL_IEC_NTRANS: return {Kind::kCoil, "TN", "negated transition coil"};
    case LADDER_FUNCTION_HEAD: return {Kind::kBox, "", "box"};
    case LADDER_DATA_INPUT: return {Kind::kData, "in", "data input"};
    case LADDER_DATA_OUTPUT: return {Kind::kData, "out", "data output"};
    case LADDER_CALL: return {Kind::kOutput, "", "call"};
    case LADDER_JUMP: return {Kind::kOutput, "", "jump"};
    case LADDER_MCR: return {Kind::kOutput, "", "MCR"};
    case LADDER_EXITFOR: return {Kind::kOutput, "", "EXITFOR"};
    case LADDER_ENDMCR: return {Kind::kTag, "", "end of MCR"};
    case LADDER_LABEL: return {Kind::kTag, "", "label"};
    case LADDER_COMMENT: return {Kind::kComment, "", "comment"};
    case LADDER_EMPTY_RUNG_COMMENT: return {Kind::kComment, "", "empty rung comment"};
    case LADDER_ENDFOR: return {Kind::kTag, "", "ENDFOR"};
    default: return {Kind::kTag, "", "element"};
  }
}

// The code of a cell without its sides ("C:%I1" of "C:%I1/LR+").
std::string CodeOf(const ELadderElement& e, int column, const EVarDecDoc* vars) {
  std::string code = data::WriteMatrixCell(e, column, vars);
  // Sides follow the last '/' that is not part of an operand: the writer
  // puts them last and operands hold no '/'.
  if (const auto slash = code.rfind('/'); slash != std::string::npos && slash > 0)
    code.resize(slash);
  return code;
}

// The text a control element shows: its code word and what it names.
std::string ControlText(const std::string& code) {
  std::string text = code;
  std::replace(text.begin(), text.end(), ':', ' ');
  return text;
}

struct Grid {
  std::vector<double> x, w;  // by column (column 0 is the rail)
  std::vector<double> y;     // by row
  double right = 0;          // the right rail
};

// The rows a box covers below its head.
int BoxRows(const GMatrix& m, const ELadderFunctionHead& head, int row, int col) {
  int n = 0;
  while (auto* s = dynamic_cast<const ELadderFunctionSegment*>(m.GetAt(row + n + 1, col))) {
    if (s->GetParent() != &head) break;
    ++n;
  }
  return n;
}

bool LeftEnabled(const ELadderElement* e) {
  auto* c = dynamic_cast<const ELadderElementConnectable*>(e);
  return c && c->IsLeftEnabled();
}

// The pins of the box whose head is at (row, col): EN and ENO on the head
// row; input i on the row the compile reads it from (the head's row + 1 +
// the inputs before it that take a row), output k on the head's row + 1 +
// k (+ 1 for a box whose outputs start a row down), each named as the
// instruction set names it, else INn / OUTn. A pin takes power flow when
// its row's left side is drawn, no data cell stands beside it there, and
// it is EN or a boolean or power-flow input (a word input wired from the
// left takes another box's value, not power).
void BoxPins(const GMatrix& m, const ELadderFunctionHead& head, int row, int col,
             std::vector<Pin>& left, std::vector<Pin>& right) {
  const int below = BoxRows(m, head, row, col);
  const HInstructionDefinition* def = head.GetDefinition();
  std::vector<std::string> in(static_cast<std::size_t>(below + 1)), out(in.size());
  std::vector<char> power(in.size(), 0);
  power[0] = 1;
  in[0] = "EN";
  out[0] = "ENO";
  if (def) {
    int r = 1;
    for (int i = 0; i < def->GetInputOperandCount(); ++i) {
      const HOperandDetails* d = def->GetInputOperandDetails(i);
      if (d && d->IsVirtual()) continue;
      if (r <= below) {
        in[static_cast<std::size_t>(r)] =
            d && *d->GetIdentifier() && std::string(d->GetIdentifier()) != "-"
                ? d->GetIdentifier()
                : "IN" + std::to_string(i + 1);
        const int type = d ? static_cast<int>(d->GetDataType()) : 0;
        power[static_cast<std::size_t>(r)] = type == DT_BIT || type == DT_FLOW;
      }
      ++r;
    }
    const int first = 1 + (def->IsOutputOperandDownOne() ? 1 : 0);
    for (int k = 0; k < def->GetOutputOperandCount(); ++k) {
      const HOperandDetails* d = def->GetOutputOperandDetails(k);
      const int r2 = first + k;
      if (r2 <= below)
        out[static_cast<std::size_t>(r2)] = d && *d->GetIdentifier()
                                                ? d->GetIdentifier()
                                                : "OUT" + std::to_string(k + 1);
    }
  }
  for (int r = 0; r <= below; ++r) {
    const ELadderElement* cell = r == 0 ? &head : m.GetAt(row + r, col);
    const ELadderElement* beside = col > 1 ? m.GetAt(row + r, col - 1) : nullptr;
    const bool flow = power[static_cast<std::size_t>(r)] && LeftEnabled(cell) &&
                      !(beside && beside->GetKind() == LADDER_DATA_INPUT);
    const double dy = kRow * r;
    if (!in[static_cast<std::size_t>(r)].empty() || flow)
      left.push_back({in[static_cast<std::size_t>(r)].empty() ? "IN" : in[static_cast<std::size_t>(r)],
                      "", flow, dy});
    if (!out[static_cast<std::size_t>(r)].empty())
      right.push_back({out[static_cast<std::size_t>(r)], "", r == 0, dy});
  }
}

// The widest row of a box's pin names, left and right.
double PinNamesWidth(const std::vector<Pin>& left, const std::vector<Pin>& right) {
  double widest = 0;
  for (const Pin& l : left) {
    double w = TextWidth(l.name);
    for (const Pin& r : right)
      if (r.dy == l.dy) w += TextWidth(r.name);
    widest = std::max(widest, w);
  }
  for (const Pin& r : right) widest = std::max(widest, TextWidth(r.name));
  return widest;
}

double NeededWidth(const GMatrix& m, int row, const ELadderElement& e, int column,
                   const EVarDecDoc* vars) {
  const Style st = StyleOf(e.GetKind());
  const std::string op = data::MatrixCellOperand(e, vars);
  switch (st.kind) {
    case Kind::kContact:
    case Kind::kCoil:
    case Kind::kData: return TextWidth(op) + 10;
    case Kind::kBox: {
      auto* head = dynamic_cast<const ELadderFunctionHead*>(&e);
      const HInstructionDefinition* def = head ? head->GetDefinition() : nullptr;
      std::vector<Pin> left, right;
      if (head) BoxPins(m, *head, row, column, left, right);
      return std::max({TextWidth(def ? def->Mnemonic() : "?"), TextWidth(op),
                       PinNamesWidth(left, right) + 8}) +
             2 * kBoxInset + 16;
    }
    case Kind::kOutput: return TextWidth(ControlText(CodeOf(e, column, vars))) + 30;
    default: return TextWidth(ControlText(CodeOf(e, column, vars))) + 20;
  }
}

Grid MakeGrid(const GMatrix& m, const EVarDecDoc* vars) {
  Grid g;
  const int rows = m.GetRows(), cols = std::max(m.GetCols(), 2);
  int last = 1;
  g.w.assign(static_cast<std::size_t>(cols), kMinColumn);
  for (int r = 0; r < rows; ++r)
    for (int c = 1; c < m.GetCols(); ++c)
      if (const ELadderElement* e = m.GetAt(r, c)) {
        last = std::max(last, c);
        auto& w = g.w[static_cast<std::size_t>(c)];
        w = std::max(w, NeededWidth(m, r, *e, c, vars));
      }
  g.x.assign(static_cast<std::size_t>(cols), kRailX);
  for (int c = 2; c < cols; ++c)
    g.x[static_cast<std::size_t>(c)] = g.x[static_cast<std::size_t>(c - 1)] +
                                       g.w[static_cast<std::size_t>(c - 1)];
  g.right = g.x[static_cast<std::size_t>(last)] + g.w[static_cast<std::size_t>(last)];
  double y = kTop;
  g.y.resize(static_cast<std::size_t>(rows));
  for (int r = 0; r < rows; ++r) {
    if (r > 0 && m.IsRungStart(r)) y += kRungGap;
    g.y[static_cast<std::size_t>(r)] = y;
    y += kRow;
  }
  return g;
}

void Wire(Page& page, double x1, double y1, double x2, double y2) {
  if (x1 != x2 || y1 != y2) page.wires.push_back({x1, y1, x2, y2});
}

// True when no cell of the row stands right of column col.
bool RowEndsAt(const GMatrix& m, int row, int col) {
  for (int c = col + 1; c < m.GetCols(); ++c)
    if (m.GetAt(row, c)) return false;
  return true;
}

// A wire cell: a line from its middle to each side drawn (enabled), a dot
// where three or four meet.
void DrawShunt(const ELadderElementConnectable& e, double x, double w, double top, Page& page) {
  const double cx = x + w / 2, y = top + kWireDrop;
  int sides = 0;
  if (e.IsLeftEnabled()) Wire(page, x, y, cx, y), ++sides;
  if (e.IsRightEnabled()) Wire(page, cx, y, x + w, y), ++sides;
  if (e.IsTopEnabled()) Wire(page, cx, top + kWireDrop - kRow, cx, y), ++sides;
  if (e.IsBottomEnabled()) Wire(page, cx, y, cx, y + kRow - kWireDrop), ++sides;
  if (sides >= 3) page.joins.push_back({cx, y});
}

std::string Where(int rung, int row, int col) {
  return " (rung " + std::to_string(rung) + ", row " + std::to_string(row) + ", column " +
         std::to_string(col) + ")";
}

void DrawCell(const GMatrix& m, const EVarDecDoc* vars, const Grid& g, int rung, int row, int col,
              Page& page) {
  const ELadderElement* e = m.GetAt(row, col);
  const double x = g.x[static_cast<std::size_t>(col)], w = g.w[static_cast<std::size_t>(col)];
  const double top = g.y[static_cast<std::size_t>(row)], wireY = top + kWireDrop;
  const int kind = e->GetKind();
  if (kind == LADDER_WIRE_SHUNT) {
    DrawShunt(*static_cast<const ELadderElementConnectable*>(e), x, w, top, page);
    return;
  }
  const auto* conn = dynamic_cast<const ELadderElementConnectable*>(e);
  if (kind == LADDER_FUNCTION_SEGMENT) {
    // The box head draws the body; a segment adds the wires of its sides.
    if (conn && conn->IsLeftEnabled()) Wire(page, x, wireY, x + kBoxInset, wireY);
    if (conn && conn->IsRightEnabled()) Wire(page, x + w - kBoxInset, wireY, x + w, wireY);
    return;
  }
  const Style st = StyleOf(kind);
  const std::string code = CodeOf(*e, col, vars);
  Element el;
  el.kind = st.kind;
  el.variant = st.variant;
  el.operand = data::MatrixCellOperand(*e, vars);
  el.title = code + " " + st.name + Where(rung, row, col);
  el.wireY = wireY;
  switch (st.kind) {
    case Kind::kContact:
    case Kind::kCoil:
      el.box = {x + kCellInset, wireY - kSymbolRise, w - 2 * kCellInset, kSymbolHeight};
      // The wire of each side it has.
      if (conn && conn->IsLeftEnabled()) Wire(page, x, wireY, x + kCellInset, wireY);
      if (conn && conn->IsRightEnabled()) Wire(page, x + w - kCellInset, wireY, x + w, wireY);
      if (st.kind == Kind::kCoil && conn && conn->IsRightEnabled() && RowEndsAt(m, row, col))
        Wire(page, x + w, wireY, g.right, wireY);  // on to the right rail
      break;
    case Kind::kBox: {
      const auto* head = static_cast<const ELadderFunctionHead*>(e);
      const HInstructionDefinition* def = head->GetDefinition();
      el.text = def ? def->Mnemonic() : "?";
      const int below = BoxRows(m, *head, row, col);
      BoxPins(m, *head, row, col, el.left, el.right);
      // The rows of a rung are kRow apart: the pins' rows are the cells'.
      const double bottom = g.y[static_cast<std::size_t>(row + below)] + kWireDrop + 14;
      el.body = {x + kBoxInset, wireY - kBoxHead, w - 2 * kBoxInset, bottom - (wireY - kBoxHead)};
      el.box = el.body;
      if (!el.operand.empty()) {
        el.box.y -= kBoxOperand;
        el.box.h += kBoxOperand;
      }
      if (conn && conn->IsLeftEnabled()) Wire(page, x, wireY, x + kBoxInset, wireY);
      if (conn && conn->IsRightEnabled()) Wire(page, x + w - kBoxInset, wireY, x + w, wireY);
      break;
    }
    case Kind::kData:
      el.text = el.operand;
      el.box = {x + kCellInset, wireY - 16, w - 2 * kCellInset, 14};
    {
      // The value's wire to the box beside it (inside that box's column up
      // to its side).
      const int beside = kind == LADDER_DATA_OUTPUT ? col - 1 : col + 1;
      const bool box = dynamic_cast<const ELadderFunction*>(m.GetAt(row, beside)) != nullptr;
      // Under the value only: a value is no wire from the rail.
      const double half = TextWidth(el.text) / 2 + 2;
      if (kind == LADDER_DATA_OUTPUT)
        Wire(page, x - (box ? kBoxInset : 0), wireY, x + w / 2 + half, wireY);
      else
        Wire(page, x + w / 2 - half, wireY, x + w + (box ? kBoxInset : 0), wireY);
      break;
    }
    case Kind::kOutput:
      el.text = ControlText(code);
      el.box = {x + kCellInset, wireY - 12, w - 2 * kCellInset, 24};
      Wire(page, x, wireY, x + kCellInset, wireY);
      break;
    default:
      el.text = ControlText(code);
      el.box = {x + kCellInset, wireY - 12, std::min(w - 2 * kCellInset, TextWidth(el.text) + 16), 24};
      if (st.kind == Kind::kComment) el.box.w = std::min(w - 2 * kCellInset, TextWidth(el.text));
      break;
  }
  page.elements.push_back(std::move(el));
}

bool IsBoxCell(const ELadderElement* e) { return dynamic_cast<const ELadderFunction*>(e) != nullptr; }

}  // namespace

bool FindWiringFault(const GMatrix& m, const EVarDecDoc* vars, WiringFault& fault) {
  auto at = [&](int r, int c) -> const ELadderElement* {
    return r >= 0 && r < m.GetRows() && c >= 1 && c < m.GetCols() ? m.GetAt(r, c) : nullptr;
  };
  auto sides = [](const ELadderElement* e) {
    return dynamic_cast<const ELadderElementConnectable*>(e);
  };
  auto name = [&](const ELadderElement* e, int c) {
    std::string quoted(1, '\'');
    quoted += CodeOf(*e, c, vars);
    quoted += '\'';
    return quoted;
  };
  auto found = [&](int r, int c, unsigned code, const std::string& what) {
    fault = {r, c, code, what};
    return true;
  };
  for (int r = 0; r < m.GetRows(); ++r)
    for (int c = 1; c < m.GetCols(); ++c) {
      const ELadderElement* e = m.GetAt(r, c);
      const auto* s = sides(e);
      if (!s) continue;
      const bool shunt = e->GetKind() == LADDER_WIRE_SHUNT;
      const int kind = e->GetKind();
      // A wire cell joins sides: one side alone ends in its middle.
      if (shunt && s->IsLeftEnabled() + s->IsRightEnabled() + s->IsTopEnabled() +
                           s->IsBottomEnabled() == 1)
        return found(r, c,
                     s->IsTopEnabled() || s->IsBottomEnabled() ? TOLV_DANGLING_VERTICAL
                                                               : TOLV_DANGLING_HORIZONTAL,
                     "the wire " + name(e, c) + " has one side only: it ends in the cell");
      if (s->IsLeftEnabled() && c > 1) {
        const ELadderElement* n = at(r, c - 1);
        const auto* ns = sides(n);
        const bool meets = (ns && ns->IsRightEnabled()) ||
                           (n && IsBoxCell(e) && n->GetKind() == LADDER_DATA_INPUT) ||
                           (n && kind == LADDER_DATA_OUTPUT && IsBoxCell(n));
        if (!meets)
          return found(r, c, TOLV_DANGLING_HORIZONTAL,
                       "the side left of " + name(e, c) + " meets " +
                           (n ? name(n, c - 1) + ", which has no side right" : "an empty cell"));
      }
      if (s->IsRightEnabled() && c + 1 < m.GetCols()) {
        const ELadderElement* n = at(r, c + 1);
        const auto* ns = sides(n);
        // A row may end in a coil (its wire goes on to the right rail) or a
        // box (it takes the flow); another side right must meet something.
        const bool ends = !n && RowEndsAt(m, r, c) && (StyleOf(kind).kind == Kind::kCoil || IsBoxCell(e));
        const bool meets = (ns && ns->IsLeftEnabled()) ||
                           (n && IsBoxCell(e) && n->GetKind() == LADDER_DATA_OUTPUT) ||
                           (n && kind == LADDER_DATA_INPUT && IsBoxCell(n)) || ends;
        if (!meets)
          return found(r, c, TOLV_DANGLING_HORIZONTAL,
                       "the side right of " + name(e, c) + " meets " +
                           (n ? name(n, c + 1) + ", which has no side left" : "an empty cell"));
      }
      for (const bool up : {true, false}) {
        if (!(up ? s->IsTopEnabled() : s->IsBottomEnabled())) continue;
        const std::string side = std::string("the side ") + (up ? "up" : "down") + " of " + name(e, c);
        if (!shunt)
          return found(r, c, TOLV_DANGLING_VERTICAL,
                       side + ": only a wire cell connects up and down");
        const int other = up ? r - 1 : r + 1;
        if (other < 0 || other >= m.GetRows() || m.IsRungStart(up ? r : other))
          return found(r, c, TOLV_DANGLING_VERTICAL, side + " leaves its rung");
        const ELadderElement* n = at(other, c);
        const auto* ns = sides(n);
        if (!n || n->GetKind() != LADDER_WIRE_SHUNT ||
            !(up ? ns->IsBottomEnabled() : ns->IsTopEnabled()))
          return found(r, c, TOLV_DANGLING_VERTICAL,
                       side + " meets " +
                           (n ? name(n, c) + (n->GetKind() == LADDER_WIRE_SHUNT
                                                  ? std::string(", which has no side ") +
                                                        (up ? "down" : "up")
                                                  : std::string(", which is no wire cell"))
                              : std::string("an empty cell")));
      }
    }
  return false;
}

Page LayoutMatrix(const GMatrix& m, const EVarDecDoc* vars, const std::string& name,
                  const std::string& subtitle) {
  Page page;
  page.name = name;
  page.subtitle = subtitle;
  const Grid g = MakeGrid(m, vars);
  int rung = 0;
  // One rail each side, from the first row to the last.
  if (m.GetRows() > 0) {
    const double top = g.y.front(), bottom = g.y.back() + kRow;
    page.rails.push_back({kRailX, top, kRailX, bottom});
    page.rails.push_back({g.right, top, g.right, bottom});
  }
  for (int r = 0; r < m.GetRows(); ++r) {
    if (r == 0 || m.IsRungStart(r)) {
      if (r > 0) ++rung;
      Element label;
      label.kind = Kind::kRungLabel;
      label.text = std::to_string(rung + 1);
      label.title = "rung " + label.text;
      label.wireY = g.y[static_cast<std::size_t>(r)] + kWireDrop;
      label.box = {8, label.wireY - 12, TextWidth(label.text), kLineHeight};
      page.elements.push_back(std::move(label));
    }
    for (int c = 1; c < m.GetCols(); ++c)
      if (m.GetAt(r, c)) DrawCell(m, vars, g, rung + 1, r, c, page);
  }
  double widest = g.right;
  for (const auto& e : page.elements) widest = std::max(widest, e.box.Right());
  page.width = widest + 18;
  page.height = (m.GetRows() > 0 ? g.y.back() + kRow : kTop) + 18;
  return page;
}

}  // namespace draw
