// drawing.h - the picture of one block as the ladder layouts leave it: the
// elements (contacts, coils, boxes, tags, texts) each with the rectangle it
// covers, texts included, and the wires between them; written as SVG, and
// several pages listed in an HTML index. Every number the picture holds is
// decided here or by a layout, never by the writer, so that the rectangles
// a test checks for overlaps are those drawn.
// Layer: library (logic_compiler/draw); includes nothing of the library.
#pragma once

#include <string>
#include <vector>

namespace draw {

// Text metrics of the one font the pictures use (a monospaced face at
// kFontSize): every character is as wide as kCharWidth at most, so a text
// of n characters fits in n * kCharWidth.
inline constexpr double kFontSize = 12;
inline constexpr double kCharWidth = 7.4;  // 0.6 em of the monospaced faces, and a little room
inline constexpr double kLineHeight = 16;

// The width of a text on the page.
double TextWidth(const std::string& text);

struct Rect {
  double x = 0, y = 0, w = 0, h = 0;
  double Right() const { return x + w; }
};

// What an element is; the writer draws each kind its own way.
enum class Kind {
  kContact,    // -| |-; variant "" open, "/" closed, else a letter ("P", "N", ...)
  kCoil,       // -( )-; variant "" normal, "/" negated, else a letter ("S", "R", ...)
  kBox,        // a function box: its frame, head text and pins (names inside, operands out)
  kOutput,     // a jump, MCR or call taking the rung's flow: a tag with an arrow
  kTag,        // a label, end of MCR or an instruction standing alone
  kComment,    // a comment's text
  kListing,    // one line of an instruction listing
  kData,       // a data cell of a box (newer family): an operand or constant
  kRungLabel,  // the number of a rung beside the left rail
  kNote,       // a note of the drawing (why a rung is drawn as a list)
};

// The name of a kind as it stands in the picture's data-kind attribute.
const char* KindName(Kind kind);

// A pin of a box: its name stands inside the frame, its operand outside on
// the pin's wire; a power-flow pin (flow) has no operand, a path's wire
// comes to it. dy: the pin's row below the element's wire, the row of EN
// and ENO (dy 0).
struct Pin {
  std::string name, operand;
  bool flow = false;
  double dy = 0;
};

struct Element {
  Kind kind = Kind::kTag;
  std::string variant;             // see Kind
  std::string text;                // the symbol's own text: box head, tag, listing line
  std::string operand;             // the operand written above a contact or coil, or in a tag
  std::vector<Pin> left, right;    // a box's pins: inputs (EN first), outputs (ENO first)
  Rect body;                       // a box's frame (inside box, which holds its pins' operands)
  std::string title;               // instruction and operands, shown on hover
  Rect box;                        // everything the element draws lies inside
  double wireY = 0;                // where the rung's wire enters and leaves
  int depth = 0;                   // a listing line's nesting
};

struct Line {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

struct Page {
  std::string name;      // the block
  std::string subtitle;  // what it was drawn from
  double width = 0, height = 0;
  std::vector<Element> elements;
  std::vector<Line> wires;
  std::vector<Line> rails;
  std::vector<Line> nesting;  // the bars of an IL listing's nested stretches
  struct Dot {
    double x = 0, y = 0;
  };
  std::vector<Dot> joins;  // where three or more wires meet
};

// The SVG document of a page. Each element is a group with data-kind,
// data-op, data-bbox (its box) and data-wire (its wireY); a box with pins
// also lists where the wires of its power-flow inputs end, data-flow-in
// ("x y;x y...", EN first, on the box's left edge), and where its power
// flow leaves, data-flow-out ("x y", on its right edge).
std::string WriteSvg(const Page& page);

// An HTML page that lists the blocks drawn and shows each drawing in order
// (svg: the drawing's SVG document, shown in the page; file: its own file,
// linked).
struct IndexEntry {
  std::string name, file, subtitle, svg;
};
std::string WriteIndex(const std::string& title, const std::vector<IndexEntry>& entries);

// Text made safe for XML content and attribute values.
std::string Escape(const std::string& text);

}  // namespace draw
