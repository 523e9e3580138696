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

namespace draw {

namespace {

constexpr double kRailX = 64;
constexpr double kTop = 34;
constexpr double kRow = 56;          // a row of the matrix
constexpr double kWireDrop = 34;     // a row's wire below its top
constexpr double kRungGap = 12;
constexpr double kMinColumn = 64;
constexpr double kBoxInset = 6;      // a box's sides inside its column
constexpr double kSymbolRise = 28;
constexpr double kSymbolHeight = 40;
constexpr double kCellInset = 4;     // a symbol's distance from its cell's sides (and the rails)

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

double NeededWidth(const ELadderElement& e, int column, const EVarDecDoc* vars) {
  const Style st = StyleOf(e.GetKind());
  const std::string op = data::MatrixCellOperand(e, vars);
  switch (st.kind) {
    case Kind::kContact:
    case Kind::kCoil:
    case Kind::kData: return TextWidth(op) + 10;
    case Kind::kBox: {
      auto* head = dynamic_cast<const ELadderFunctionHead*>(&e);
      const HInstructionDefinition* def = head ? head->GetDefinition() : nullptr;
      return std::max(TextWidth(def ? def->Mnemonic() : "?"), TextWidth(op)) + 2 * kBoxInset + 16;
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
        w = std::max(w, NeededWidth(*e, c, vars));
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

// The rows a box covers below its head.
int BoxRows(const GMatrix& m, const ELadderFunctionHead& head, int row, int col) {
  int n = 0;
  while (auto* s = dynamic_cast<const ELadderFunctionSegment*>(m.GetAt(row + n + 1, col))) {
    if (s->GetParent() != &head) break;
    ++n;
  }
  return n;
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
      Wire(page, x, wireY, x + kCellInset, wireY);
      Wire(page, x + w - kCellInset, wireY, x + w, wireY);
      if (st.kind == Kind::kCoil && conn && conn->IsRightEnabled())
        Wire(page, x + w, wireY, g.right, wireY);  // on to the right rail
      break;
    case Kind::kBox: {
      const auto* head = static_cast<const ELadderFunctionHead*>(e);
      const HInstructionDefinition* def = head->GetDefinition();
      el.text = def ? def->Mnemonic() : "?";
      const int below = BoxRows(m, *head, row, col);
      const double bottom = g.y[static_cast<std::size_t>(row + below)] + kWireDrop + 14;
      el.box = {x + kBoxInset, wireY - 14, w - 2 * kBoxInset, bottom - (wireY - 14)};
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

}  // namespace

Page LayoutMatrix(const GMatrix& m, const EVarDecDoc* vars, const std::string& name,
                  const std::string& subtitle) {
  Page page;
  page.name = name;
  page.subtitle = subtitle;
  const Grid g = MakeGrid(m, vars);
  int rung = 0, rungStart = 0;
  auto closeRung = [&](int endRow) {
    if (endRow <= rungStart) return;
    const double top = g.y[static_cast<std::size_t>(rungStart)];
    const double bottom = g.y[static_cast<std::size_t>(endRow - 1)] + kRow;
    page.rails.push_back({kRailX, top, kRailX, bottom});
    page.rails.push_back({g.right, top, g.right, bottom});
  };
  for (int r = 0; r < m.GetRows(); ++r) {
    if (r == 0 || m.IsRungStart(r)) {
      if (r > 0) {
        closeRung(r);
        ++rung;
      }
      rungStart = r;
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
  closeRung(m.GetRows());
  double widest = g.right;
  for (const auto& e : page.elements) widest = std::max(widest, e.box.Right());
  page.width = widest + 18;
  page.height = (m.GetRows() > 0 ? g.y.back() + kRow : kTop) + 18;
  return page;
}

}  // namespace draw
