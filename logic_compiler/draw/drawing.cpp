// drawing.cpp - the SVG and HTML writers of a laid-out page (drawing.h).
// Layer: library (logic_compiler/draw).
#include "draw/drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace draw {

namespace {

// Sizes of the symbols inside an element's rectangle, around its wire.
constexpr double kBarHalf = 10;      // half the height of a contact's bars
constexpr double kBarGap = 6;        // half the distance between the bars
constexpr double kCoilRadius = 10;
constexpr double kOperandRise = 15;  // the operand's baseline above the wire
constexpr double kSmallFont = 10;

// ORDER Kind
constexpr const char* kKindNames[] = {"contact", "coil",    "box",     "output",    "tag",
                                      "comment", "listing", "data",    "rung",      "note"};
static_assert(std::size(kKindNames) == static_cast<std::size_t>(Kind::kNote) + 1);

std::string Num(double v) {
  char buf[32];
  // One decimal is finer than a pixel; "-0" is written "0".
  double r = std::round(v * 10) / 10;
  if (r == 0) r = 0;
  std::snprintf(buf, sizeof buf, "%.1f", r);
  std::string s = buf;
  if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
  return s;
}

void LineTo(std::string& out, double x1, double y1, double x2, double y2, const char* cls) {
  out += "<line class=\"";
  out += cls;
  out += "\" x1=\"" + Num(x1) + "\" y1=\"" + Num(y1) + "\" x2=\"" + Num(x2) + "\" y2=\"" + Num(y2) +
         "\"/>";
}

void Text(std::string& out, double x, double y, const std::string& text, const char* anchor,
          const char* cls = nullptr) {
  out += "<text x=\"" + Num(x) + "\" y=\"" + Num(y) + "\"";
  if (anchor) out += std::string(" text-anchor=\"") + anchor + "\"";
  if (cls) out += std::string(" class=\"") + cls + "\"";
  out += '>';
  out += Escape(text);
  out += "</text>";
}

// The wire stubs from the rectangle's edges to a symbol of half width half.
void Stubs(std::string& out, const Element& e, double half) {
  const double cx = e.box.x + e.box.w / 2;
  if (cx - half > e.box.x) LineTo(out, e.box.x, e.wireY, cx - half, e.wireY, "w");
  if (cx + half < e.box.Right()) LineTo(out, cx + half, e.wireY, e.box.Right(), e.wireY, "w");
}

void Operand(std::string& out, const Element& e) {
  if (!e.operand.empty())
    Text(out, e.box.x + e.box.w / 2, e.wireY - kOperandRise, e.operand, "middle", "op");
}

// The bars' distance from a contact's centre: kBarGap, or wider for a mark
// of several letters ("NF", "TN"), which stands between them clear of both
// (half a bar's stroke and a point of room on each side).
double BarGapFor(const std::string& mark) {
  if (mark.empty() || mark == "/") return kBarGap;
  constexpr double kSmallCharWidth = kCharWidth * kSmallFont / kFontSize;
  return std::max(kBarGap, static_cast<double>(mark.size()) * kSmallCharWidth / 2 + 2);
}

void DrawContact(std::string& out, const Element& e) {
  const double cx = e.box.x + e.box.w / 2, y = e.wireY;
  const double gap = BarGapFor(e.variant);
  Stubs(out, e, gap);
  LineTo(out, cx - gap, y - kBarHalf, cx - gap, y + kBarHalf, "s");
  LineTo(out, cx + gap, y - kBarHalf, cx + gap, y + kBarHalf, "s");
  if (e.variant == "/")
    LineTo(out, cx - kBarGap - 2, y + kBarHalf, cx + kBarGap + 2, y - kBarHalf, "s");
  else if (!e.variant.empty())
    Text(out, cx, y + 4, e.variant, "middle", "sm");
  Operand(out, e);
}

// -( )-: two arcs of a circle of radius kCoilRadius, the wire stubs up to
// them.
void DrawCoil(std::string& out, const Element& e) {
  const double cx = e.box.x + e.box.w / 2, y = e.wireY, r = kCoilRadius;
  constexpr double kRise = 8;  // each arc's ends above and below the wire
  const double gap = std::sqrt(r * r - kRise * kRise);  // its ends' distance from the centre
  // The arcs' outer points lie a radius from the centre, on the wire.
  if (cx - r > e.box.x) LineTo(out, e.box.x, y, cx - r, y, "w");
  if (cx + r < e.box.Right()) LineTo(out, cx + r, y, e.box.Right(), y, "w");
  out += "<path class=\"s\" d=\"M" + Num(cx - gap) + " " + Num(y - kRise) + "A" + Num(r) + " " +
         Num(r) + " 0 0 0 " + Num(cx - gap) + " " + Num(y + kRise) + "M" + Num(cx + gap) + " " +
         Num(y - kRise) + "A" + Num(r) + " " + Num(r) + " 0 0 1 " + Num(cx + gap) + " " +
         Num(y + kRise) + "\"/>";
  if (e.variant == "/")
    LineTo(out, cx - 4, y + 6, cx + 4, y - 6, "s");
  else if (!e.variant.empty())
    Text(out, cx, y + 4, e.variant, "middle", "sm");
  Operand(out, e);
}

// A box: its frame with the head text; each pin's name inside the frame at
// its row, a wire from the frame to the element's edge, and a data pin's
// operand above that wire, outside the frame. A box without pins (a
// matrix's) is its frame and head, its operand below the head.
void DrawBox(std::string& out, const Element& e) {
  const Rect& b = e.body.w > 0 ? e.body : e.box;
  out += "<rect class=\"s box\" x=\"" + Num(b.x) + "\" y=\"" + Num(b.y) + "\" width=\"" +
         Num(b.w) + "\" height=\"" + Num(b.h) + "\"/>";
  Text(out, b.x + b.w / 2, b.y + 14, e.text, "middle", "head");
  if (e.left.empty() && e.right.empty()) {
    if (!e.operand.empty()) Text(out, b.x + b.w / 2, b.y + 14 + kLineHeight, e.operand, "middle", "op");
    return;
  }
  // The box's own operand (an instance) above its frame.
  if (!e.operand.empty()) Text(out, b.x + b.w / 2, b.y - 4, e.operand, "middle", "op");
  for (const Pin& p : e.left) {
    const double y = e.wireY + p.dy;
    if (e.box.x < b.x) LineTo(out, e.box.x, y, b.x, y, "w");
    Text(out, b.x + 4, y + 4, p.name, nullptr, "sm pin");
    if (!p.flow && !p.operand.empty()) Text(out, b.x - 4, y - 4, p.operand, "end", "op");
  }
  for (const Pin& p : e.right) {
    const double y = e.wireY + p.dy;
    if (b.Right() < e.box.Right()) LineTo(out, b.Right(), y, e.box.Right(), y, "w");
    Text(out, b.Right() - 4, y + 4, p.name, "end", "sm pin");
    if (!p.flow && !p.operand.empty()) Text(out, b.Right() + 4, y - 4, p.operand, nullptr, "op");
  }
}

void DrawOutput(std::string& out, const Element& e) {
  const Rect& b = e.box;
  const double top = e.wireY - 10, bottom = e.wireY + 10, tip = b.Right() - 2;
  out += "<path class=\"s tag\" d=\"M" + Num(b.x + 4) + " " + Num(top) + "H" + Num(tip - 10) + "L" +
         Num(tip) + " " + Num(e.wireY) + "L" + Num(tip - 10) + " " + Num(bottom) + "H" +
         Num(b.x + 4) + "Z\"/>";
  LineTo(out, b.x, e.wireY, b.x + 4, e.wireY, "w");
  Text(out, b.x + 8, e.wireY + 4, e.text, nullptr);
}

void DrawTag(std::string& out, const Element& e) {
  const Rect& b = e.box;
  out += "<rect class=\"s tag\" rx=\"6\" x=\"" + Num(b.x) + "\" y=\"" + Num(e.wireY - 10) +
         "\" width=\"" + Num(b.w) + "\" height=\"20\"/>";
  Text(out, b.x + b.w / 2, e.wireY + 4, e.text, "middle");
}

void DrawData(std::string& out, const Element& e) {
  Text(out, e.box.x + e.box.w / 2, e.wireY - 4, e.text, "middle", "op");
}

}  // namespace

double TextWidth(const std::string& text) {
  // Characters, not bytes: a UTF-8 continuation byte adds no width.
  double n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n * kCharWidth;
}

const char* KindName(Kind kind) { return kKindNames[static_cast<std::size_t>(kind)]; }

std::string Escape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default:
        // Control characters have no place in XML 1.0: shown as '?'.
        if (c < 0x20 && c != '\t' && c != '\n') out += '?';
        else out += static_cast<char>(c);
    }
  }
  return out;
}

std::string WriteSvg(const Page& page) {
  std::string out;
  out.reserve(4096 + page.elements.size() * 400);
  const std::string heading =
      page.name + (page.subtitle.empty() ? "" : "  (" + page.subtitle + ")");
  const std::string w = Num(std::max(page.width, 16 + TextWidth(heading))), h = Num(page.height);
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "\" height=\"" + h +
         "\" viewBox=\"0 0 " + w + " " + h +
         "\" font-family=\"DejaVu Sans Mono, Liberation Mono, monospace\" font-size=\"" +
         Num(kFontSize) + "\" data-block=\"" + Escape(page.name) + "\">\n";
  out += "<title>" + Escape(page.name) + "</title>\n";
  out +=
      "<style>.w,.s,.r{stroke:#000;fill:none}.w{stroke-width:1.5}.s{stroke-width:2}"
      ".r{stroke-width:4}.n{stroke:#4a6fa5;stroke-width:2;fill:none}.box{fill:#f4f7fb}"
      ".tag{fill:#fdf6e3}.op{fill:#1a4f8b}.sm{font-size:" +
      Num(kSmallFont) +
      "px}.head{font-weight:bold}.cmt{fill:#2e7d32;font-style:italic}"
      ".note{fill:#b03a2e;font-style:italic}.lst{fill:#000}</style>\n";
  out += "<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n";
  Text(out, 8, 18, heading, nullptr, "head");
  out += "\n<g class=\"rails\">";
  for (const Line& l : page.rails) LineTo(out, l.x1, l.y1, l.x2, l.y2, "r");
  out += "</g>\n<g class=\"wires\">";
  for (const Line& l : page.wires) LineTo(out, l.x1, l.y1, l.x2, l.y2, "w");
  for (const auto& d : page.joins)
    out += "<circle cx=\"" + Num(d.x) + "\" cy=\"" + Num(d.y) + "\" r=\"3\" fill=\"#000\"/>";
  for (const Line& l : page.nesting) LineTo(out, l.x1, l.y1, l.x2, l.y2, "n");
  out += "</g>\n";
  for (const Element& e : page.elements) {
    const Rect& b = e.box;
    out += "<g class=\"el\" data-kind=\"";
    out += KindName(e.kind);
    out += "\"";
    if (!e.variant.empty()) out += " data-variant=\"" + Escape(e.variant) + "\"";
    if (!e.operand.empty()) out += " data-op=\"" + Escape(e.operand) + "\"";
    out += " data-bbox=\"" + Num(b.x) + " " + Num(b.y) + " " + Num(b.w) + " " + Num(b.h) + "\"";
    out += " data-wire=\"" + Num(e.wireY) + "\"";
    if (e.kind == Kind::kBox && !e.left.empty()) {
      std::string flows;
      for (const Pin& p : e.left)
        if (p.flow) {
          if (!flows.empty()) flows += ';';
          flows += Num(b.x) + " " + Num(e.wireY + p.dy);
        }
      out += " data-flow-in=\"" + flows + "\" data-flow-out=\"" + Num(b.Right()) + " " +
             Num(e.wireY) + "\"";
    }
    out += ">";
    if (!e.title.empty()) out += "<title>" + Escape(e.title) + "</title>";
    switch (e.kind) {
      case Kind::kContact: DrawContact(out, e); break;
      case Kind::kCoil: DrawCoil(out, e); break;
      case Kind::kBox: DrawBox(out, e); break;
      case Kind::kOutput: DrawOutput(out, e); break;
      case Kind::kTag: DrawTag(out, e); break;
      case Kind::kData: DrawData(out, e); break;
      case Kind::kComment: Text(out, b.x, e.wireY + 4, e.text, nullptr, "cmt"); break;
      case Kind::kNote: Text(out, b.x, e.wireY + 4, e.text, nullptr, "note"); break;
      case Kind::kListing: Text(out, b.x, e.wireY + 4, e.text, nullptr, "lst"); break;
      case Kind::kRungLabel: Text(out, b.x, e.wireY + 4, e.text, nullptr); break;
    }
    out += "</g>\n";
  }
  out += "</svg>\n";
  return out;
}

namespace {

// A name as a piece of a link: every byte but letters, digits and "-._~"
// percent-encoded, so that a '?', '#', '%' or blank in a file name (or a
// byte of a multi-byte character) reaches the file itself.
std::string LinkPiece(const std::string& name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : name) {
    const auto b = static_cast<unsigned char>(c);
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' ||
        b == '.' || b == '_' || b == '~') {
      out += c;
    } else {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

}  // namespace

std::string WriteIndex(const std::string& title, const std::vector<IndexEntry>& entries) {
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
      Escape(title) +
      "</title>\n<style>body{font-family:sans-serif;margin:16px}section{margin:24px 0}"
      "img{border:1px solid #ccc;max-width:100%}</style>\n</head>\n<body>\n<h1>" +
      Escape(title) + "</h1>\n<ul>\n";
  for (const auto& e : entries)
    out += "<li><a href=\"#" + LinkPiece(e.name) + "\">" + Escape(e.name) + "</a>" +
           (e.subtitle.empty() ? "" : " (" + Escape(e.subtitle) + ")") + "</li>\n";
  out += "</ul>\n";
  // The drawings stand in the page itself, so that their elements (and
  // their titles) are part of what a browser shows and finds; each links
  // its own file.
  for (const auto& e : entries) {
    std::string svg = e.svg;
    if (svg.rfind("<?xml", 0) == 0) svg.erase(0, svg.find('\n') + 1);
    out += "<section id=\"" + Escape(e.name) + "\">\n<h2>" + Escape(e.name) + "</h2>\n<p><a href=\"" +
           LinkPiece(e.file) + "\">" + Escape(e.file) + "</a></p>\n" + svg + "</section>\n";
  }
  out += "</body>\n</html>\n";
  return out;
}

}  // namespace draw
