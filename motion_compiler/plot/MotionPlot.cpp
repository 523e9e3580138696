// motion_compiler plot (layer: library): the path of a motion program and
// its SVG (MotionPlot.h).
#include "plot/MotionPlot.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace motion_compiler::plot {

namespace {

// G functions by their number (the controller's G table gives the numbers;
// their meaning for the path is this).
constexpr int kRapid = 0, kFeed = 1, kArcCw = 2, kArcCcw = 3, kDwell = 4;
constexpr int kInch = 70, kMetric = 71, kAbsolute = 90, kIncremental = 91;
// Trace takes positions only for axis numbers from kAxisX to kAxisZ, so a turning axis moves
// nothing on the plot.
constexpr int kAxisX = 1, kAxisZ = 3;  // the linear axes X Y Z; A B C turn

// The page: a plot area with room for the axes' numbers and the legend.
constexpr double kWidth = 900, kHeight = 700;
// The right margin is wide because the legend stands in it: its symbols start 20 units right of
// the plot area, at x = 900 - 190 + 20 = 730.
constexpr double kLeft = 80, kRight = 190, kTop = 40, kBottom = 90;
constexpr int kGridLines = 10;  // about this many grid lines across the longer side

// Multiplies step by step, which in a double is exact up to 10^22; an n of zero or less gives 1.
double Power10(int n) {
  double p = 1;
  for (int i = 0; i < n; ++i) p *= 10;
  return p;
}

std::string Fixed(double v, int decimals) {
  // Room for the largest position (an int32 at no decimals) at the most
  // decimals a defaults file gives (255).
  char buf[320];
  // A value that would round to zero is made a plain zero, so that no "-0.000" is printed: at 3
  // decimals the limit is 0.0005, and -0.0004 comes out as "0.000".
  if (std::fabs(v) < 0.5 / Power10(decimals)) v = 0;
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

// Short numbers for the page: at most three decimals, no trailing zeros.
std::string Num(double v) {
  // "%.3f" always writes a point, so stripping zeros stops there and never eats into the whole
  // part: 100 goes "100.000", "100.", "100", and 2.5 ends as "2.5".
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.3f", std::fabs(v) < 0.0005 ? 0.0 : v);
  std::string s = buf;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

// Makes text fit for XML content and for double-quoted attributes. Control characters, tab and
// line feed included, become "?", since XML 1.0 forbids most of them; bytes from 0x80 up pass
// unchanged, so UTF-8 text stays whole.
std::string Escape(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c < 0x20 ? '?' : static_cast<char>(c);
    }
  }
  return out;
}

// The two axes (1-based X Y Z) of a plane.
std::array<int, 2> AxesOf(Plane p) {
  // The first axis runs across the page and the second up it. Trace and WriteSvg both take the
  // order from here, so they must be given the same plane for the labels to match the points.
  switch (p) {
    case Plane::kXZ: return {1, 3};
    case Plane::kYZ: return {2, 3};
    default: return {1, 2};
  }
}

// Indexed by the 1-based axis number; the "?" only fills place 0.
const char* kAxisLetters = "?XYZ";

}  // namespace

// Accepts the name in either case. On an unknown name it returns false and leaves plane as it was,
// so a caller's default survives.
bool ParsePlane(const std::string& name, Plane& plane) {
  std::string n;
  // The cast matters: toupper is undefined for a negative char, which a byte above 0x7F can be.
  for (char c : name) n += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (n == "XY") plane = Plane::kXY;
  else if (n == "XZ") plane = Plane::kXZ;
  else if (n == "YZ") plane = Plane::kYZ;
  else return false;
  return true;
}

const char* PlaneName(Plane plane) {
  switch (plane) {
    case Plane::kXZ: return "XZ";
    case Plane::kYZ: return "YZ";
    default: return "XY";
  }
}

// Walks the blocks in program order, carrying the position, the G function of movement and the
// absolute or incremental mode from one block to the next. Each block can add a dwell mark, a call
// mark and one move. Calls are only marked: the walk goes straight on with the next block of the
// same program.
Path Trace(const axlion::CControlProgram& program, const axlion::CControlDefaults& defaults,
           Plane plane) {
  Path path;
  const int decimals = defaults.PositionLimits.Decimals;
  const double scale = Power10(decimals);
  const auto axes = AxesOf(plane);
  const int a1 = axes[0], a2 = axes[1];
  // Place 0 is never written, so it stays 0 and cannot disturb the comparison of whole arrays
  // below.
  std::array<double, 4> pos{};  // by axis number, 1..3
  int motion = -1;              // no G00 to G03 in force yet
  bool absolute = true;
  auto point = [&](const std::array<double, 4>& p) { return Point{p[a1], p[a2]}; };
  auto where = [&](const std::array<double, 4>& p) {
    return "X" + Fixed(p[1], decimals) + " Y" + Fixed(p[2], decimals) + " Z" + Fixed(p[3], decimals);
  };
  for (const auto& s : program) {
    if (!s) continue;
    const std::string block = "N" + std::to_string(s->Number);
    // A skippable block is still traced like the others; only its titles say that it may be
    // skipped.
    const std::string skip = s->StepOverValid && s->StepOver ? " (skippable block)" : "";
    int moveG = -1;
    bool dwell = false;
    // Starting from the current position lets axes the block does not name keep their place.
    std::array<double, 4> target = pos;
    if (s->DriveStms) {
      // The block's G functions first: they hold for its positions.
      for (const auto& d : *s->DriveStms) {
        if (!d) continue;
        // A statement carries up to four G functions, each with its own valid flag. They are taken
        // in order, so of two that contradict each other in a block the last holds.
        const std::array<std::pair<bool, int>, 4> gs{{{d->G1Valid, d->G1},
                                                      {d->G2Valid, d->G2},
                                                      {d->G3Valid, d->G3},
                                                      {d->G4Valid, d->G4}}};
        for (const auto& [valid, g] : gs) {
          if (!valid) continue;
          if (g == kAbsolute) absolute = true;
          if (g == kIncremental) absolute = false;
          if (g == kMetric) path.units = "mm";
          if (g == kInch) path.units = "inch";
          if (g == kDwell) dwell = true;
          // The range test relies on G00 to G03 being the consecutive numbers 0 to 3.
          if (g >= kRapid && g <= kArcCcw) moveG = g;
        }
      }
      for (const auto& d : *s->DriveStms) {
        if (!d || !d->AxisValid || !d->PositionValid || d->Axis < kAxisX || d->Axis > kAxisZ)
          continue;
        // Positions are integers scaled by the decimals of the defaults: 12500 at 3 decimals is
        // 12.5.
        const double v = d->Position / scale;
        // Increments are added to the position before the block: from 10, a G91 value of 2.5 leads
        // to 12.5. Within a block the last statement for an axis decides.
        target[d->Axis] = absolute ? v : pos[d->Axis] + v;
      }
    }
    // Taken over even when the block has no positions, so that a G01 alone in a block governs the
    // moves after it.
    if (moveG >= 0) motion = moveG;
    // Dwell and call marks are made before pos moves on, so they sit where the block starts, not
    // at its target. Dwell times have decimals of their own, apart from those of positions.
    if (dwell || s->DwellTimeValid) {
      Mark m;
      m.type = Mark::Type::kDwell;
      m.at = point(pos);
      m.number = s->Number;
      m.title = block + " G04 dwell " + Fixed(s->DwellTime / Power10(defaults.DwellLimits.Decimals),
                                               defaults.DwellLimits.Decimals) +
                " at " + where(pos) + skip;
      path.marks.push_back(std::move(m));
    }
    if (s->SubProgValid) {
      Mark m;
      m.type = Mark::Type::kCall;
      m.at = point(pos);
      m.number = s->Number;
      m.title = block + " subprogram call L" + std::to_string(s->SubProg) +
                (s->LoopCountValid ? " P" + std::to_string(s->LoopCount) : "") + " at " +
                where(pos) + skip;
      path.marks.push_back(std::move(m));
    }
    // Exact comparison works here because unnamed axes are copies of pos. A block that names the
    // position already reached draws nothing either.
    if (target == pos) continue;
    const Point from = point(pos), to = point(target);
    std::string how;
    Segment seg;
    // The type picks the line style and how goes into the title; an arc or a move without a G
    // function says there how it was drawn.
    switch (motion) {
      case kRapid: seg.type = Segment::Type::kRapid; how = "G00 rapid"; break;
      case kArcCw:
      case kArcCcw:
        seg.type = motion == kArcCw ? Segment::Type::kArcCw : Segment::Type::kArcCcw;
        how = motion == kArcCw ? "G02 arc clockwise" : "G03 arc counter-clockwise";
        how += " (no centre in the program: drawn as the half circle over its chord)";
        break;
      case kFeed: seg.type = Segment::Type::kFeed; how = "G01 feed"; break;
      default:
        seg.type = Segment::Type::kFeed;
        how = "no G00 to G03 given yet: drawn as a feed";
        break;
    }
    const std::string title = block + " " + how + " from " + where(pos) + " to " + where(target) +
                              (absolute ? "" : " (G91 incremental)") + skip;
    // A move that changes neither axis of the plane has no length on the page, so it becomes a
    // mark. In the XY plane that is a move of Z alone.
    if (from.h == to.h && from.v == to.v) {
      // Only the axis out of the plane moves: seen as a point.
      Mark m;
      m.type = Mark::Type::kAcross;
      m.at = from;
      m.number = s->Number;
      m.title = title;
      path.marks.push_back(std::move(m));
    } else {
      seg.from = from;
      seg.to = to;
      seg.number = s->Number;
      seg.title = title;
      path.segments.push_back(std::move(seg));
    }
    // Must stay last: the titles and the segment's start above still need the old position.
    pos = target;
  }
  return path;
}

namespace {

// The box starts as the single point 0, 0 and only grows, which is what keeps the origin inside
// it.
struct Bounds {
  double h0 = 0, h1 = 0, v0 = 0, v1 = 0;
  void Add(double h, double v) {
    h0 = std::min(h0, h);
    h1 = std::max(h1, h);
    v0 = std::min(v0, v);
    v1 = std::max(v1, v);
  }
};

// A grid step of 1, 2 or 5 times a power of ten, about kGridLines across.
double GridStep(double range) {
  // The range must be above zero for the logarithm; WriteSvg sees to that by widening an empty
  // extent first. A range of 37 gives raw 3.7 and p 1, so the step is 5; a range of 120 gives raw
  // 12 and p 10, so the step is 20.
  const double raw = range / kGridLines;
  const double p = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (m * p >= raw) return m * p;
  return 10 * p;
}

}  // namespace

// Works in three stages: the bounds of all that is drawn, the scale and page mapping from them,
// then the text from back to front, so that marks lie over moves and moves over the grid. Texts
// from outside go through Escape, as a bare "<" or "&" would break the XML.
std::string WriteSvg(const Path& path, Plane plane, const std::string& name, const Stop& stop) {
  Bounds b;  // the origin, where the program starts, is always shown
  for (const auto& s : path.segments) {
    b.Add(s.from.h, s.from.v);
    b.Add(s.to.h, s.to.v);
    if (s.type == Segment::Type::kArcCw || s.type == Segment::Type::kArcCcw) {
      // The half circle has its centre in the middle of the chord and half the chord as radius.
      // The box of the full circle is added, whichever side the arc takes: from 0, 0 to 10, 0 that
      // is 0 to 10 across and -5 to 5 up.
      const double ch = (s.from.h + s.to.h) / 2, cv = (s.from.v + s.to.v) / 2;
      const double r = std::hypot(s.to.h - s.from.h, s.to.v - s.from.v) / 2;
      b.Add(ch - r, cv - r);
      b.Add(ch + r, cv + r);
    }
  }
  for (const auto& m : path.marks) b.Add(m.at.h, m.at.v);
  // A path without extent along an axis is shown one unit either side.
  if (b.h1 - b.h0 <= 0) b.h0 -= 1, b.h1 += 1;
  if (b.v1 - b.v0 <= 0) b.v0 -= 1, b.v1 += 1;
  const double spanH = b.h1 - b.h0, spanV = b.v1 - b.v0;
  const double step = GridStep(std::max(spanH, spanV));
  // Rounded outwards to whole steps, so the plot's edges are grid lines: with a step of 5, bounds
  // of -3 and 37 become -5 and 40.
  const double h0 = std::floor(b.h0 / step) * step, h1 = std::ceil(b.h1 / step) * step;
  const double v0 = std::floor(b.v0 / step) * step, v1 = std::ceil(b.v1 / step) * step;
  const double plotW = kWidth - kLeft - kRight, plotH = kHeight - kTop - kBottom;
  // One scale for both axes: an arc stays round.
  const double k = std::min(plotW / std::max(h1 - h0, step), plotH / std::max(v1 - v0, step));
  // The page ends below the plot (with room for the legend beside it).
  const double height = std::max(kTop + (v1 - v0) * k + kBottom, kTop + 200);
  // X and Y turn program units into page units. Y is flipped because the page counts downwards: v1
  // lands on the top margin at 40, and smaller values lie below it.
  auto X = [&](double h) { return kLeft + (h - h0) * k; };
  auto Y = [&](double v) { return kTop + (v1 - v) * k; };
  const auto [a1, a2] = AxesOf(plane);
  const std::string unit = path.units.empty() ? "program units" : path.units;

  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Num(kWidth) + "\" height=\"" +
         Num(height) + "\" viewBox=\"0 0 " + Num(kWidth) + " " + Num(height) +
         "\" font-family=\"DejaVu Sans, Liberation Sans, sans-serif\" font-size=\"12\" "
         "data-plane=\"" + PlaneName(plane) + "\">\n";
  out += "<title>" + Escape(name) + " (" + PlaneName(plane) + ")</title>\n";
  out +=
      "<style>.grid{stroke:#e3e3e3}.axis{stroke:#888}.rapid{stroke:#c0392b;stroke-width:1.5;"
      "stroke-dasharray:6 4;fill:none}.feed{stroke:#1f4e9b;stroke-width:2;fill:none}"
      ".arc{stroke:#1e8449;stroke-width:2;fill:none}.err{fill:#b03a2e}"
      ".grid text{stroke:none;fill:#444}</style>\n";
  out += "<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n";
  out += "<text x=\"" + Num(kLeft) + "\" y=\"24\" font-weight=\"bold\">" + Escape(name) + ": path in the " +
         PlaneName(plane) + " plane</text>\n<g class=\"grid\">";
  const int maxLines = 200;  // a grid step found above never gives more
  int n = 0;
  // The half step of slack keeps the last line when repeated adding has drifted slightly past h1.
  // For the same reason the zero line is found by being nearer to 0 than half a step, not by
  // equality.
  for (double h = h0; h <= h1 + step / 2 && n < maxLines; h += step, ++n) {
    out += "<line class=\"" + std::string(std::fabs(h) < step / 2 ? "axis" : "grid") + "\" x1=\"" +
           Num(X(h)) + "\" y1=\"" + Num(Y(v0)) + "\" x2=\"" + Num(X(h)) + "\" y2=\"" + Num(Y(v1)) +
           "\"/><text x=\"" + Num(X(h)) + "\" y=\"" + Num(Y(v0) + 16) +
           "\" text-anchor=\"middle\">" + Num(h) + "</text>";
  }
  n = 0;
  for (double v = v0; v <= v1 + step / 2 && n < maxLines; v += step, ++n) {
    out += "<line class=\"" + std::string(std::fabs(v) < step / 2 ? "axis" : "grid") + "\" x1=\"" +
           Num(X(h0)) + "\" y1=\"" + Num(Y(v)) + "\" x2=\"" + Num(X(h1)) + "\" y2=\"" + Num(Y(v)) +
           "\"/><text x=\"" + Num(X(h0) - 6) + "\" y=\"" + Num(Y(v) + 4) +
           "\" text-anchor=\"end\">" + Num(v) + "</text>";
  }
  out += "</g>\n";
  out += "<text x=\"" + Num((X(h0) + X(h1)) / 2) + "\" y=\"" + Num(Y(v0) + 36) +
         "\" text-anchor=\"middle\" class=\"unit\">" + kAxisLetters[a1] + " [" + unit + "]</text>\n";
  // The label is turned about its own anchor point, so the rotation must repeat the same x and y.
  out += "<text x=\"" + Num(X(h0) - 50) + "\" y=\"" + Num((Y(v0) + Y(v1)) / 2) +
         "\" text-anchor=\"middle\" class=\"unit\" transform=\"rotate(-90 " + Num(X(h0) - 50) + " " +
         Num((Y(v0) + Y(v1)) / 2) + ")\">" + kAxisLetters[a2] + " [" + unit + "]</text>\n";
  out += "<circle cx=\"" + Num(X(0)) + "\" cy=\"" + Num(Y(0)) +
         "\" r=\"4\" fill=\"#000\"><title>start X0 Y0 Z0</title></circle>\n";
  for (const auto& s : path.segments) {
    const bool arc = s.type == Segment::Type::kArcCw || s.type == Segment::Type::kArcCcw;
    const char* kind = s.type == Segment::Type::kRapid ? "rapid" : arc ? "arc" : "feed";
    // The title child is what a viewer shows as a tooltip; the data attributes tie the shape to
    // its block number.
    out += "<g class=\"seg\" data-kind=\"" + std::string(kind) + "\" data-block=\"N" +
           std::to_string(s.number) + "\"><title>" + Escape(s.title) + "</title>";
    if (arc) {
      // The radius is measured on the page, after scaling. An arc of exactly half a circle makes
      // the large-arc flag indifferent, so only the sweep flag chooses the side.
      const double r = std::hypot(X(s.to.h) - X(s.from.h), Y(s.to.v) - Y(s.from.v)) / 2;
      // On the page y grows downwards: a clockwise turn as seen is sweep 1.
      out += "<path class=\"arc\" d=\"M" + Num(X(s.from.h)) + " " + Num(Y(s.from.v)) + "A" +
             Num(r) + " " + Num(r) + " 0 0 " + (s.type == Segment::Type::kArcCw ? "1 " : "0 ") +
             Num(X(s.to.h)) + " " + Num(Y(s.to.v)) + "\"/>";
    } else {
      out += "<line class=\"" + std::string(kind) + "\" x1=\"" + Num(X(s.from.h)) + "\" y1=\"" +
             Num(Y(s.from.v)) + "\" x2=\"" + Num(X(s.to.h)) + "\" y2=\"" + Num(Y(s.to.v)) + "\"/>";
    }
    out += "</g>\n";
  }
  // Marks at one point stand side by side to its right, each joined to it.
  std::vector<std::pair<double, double>> taken;
  for (const auto& m : path.marks) {
    const double px = X(m.at.h), py = Y(m.at.v);
    int before = 0;
    for (const auto& [tx, ty] : taken)
      if (std::fabs(tx - px) < 8 && std::fabs(ty - py) < 8) ++before;
    // The true point is stored, not the shifted one, so later marks count all the earlier ones
    // there: three marks at one point get shifts of 0, 18 and 36.
    taken.emplace_back(px, py);
    const double x = px + 18.0 * before, y = py;
    const char* kind = m.type == Mark::Type::kDwell ? "dwell" : m.type == Mark::Type::kCall ? "call" : "across";
    out += "<g class=\"mark\" data-kind=\"" + std::string(kind) + "\" data-block=\"N" +
           std::to_string(m.number) + "\"><title>" + Escape(m.title) + "</title>";
    if (before > 0)
      out += "<line x1=\"" + Num(px) + "\" y1=\"" + Num(py) + "\" x2=\"" + Num(x) + "\" y2=\"" +
             Num(y) + "\" stroke=\"#000\" stroke-dasharray=\"2 2\"/>";
    if (m.type == Mark::Type::kDwell)
      out += "<circle cx=\"" + Num(x) + "\" cy=\"" + Num(y) +
             "\" r=\"7\" fill=\"#f5b041\" stroke=\"#000\"/>";
    else if (m.type == Mark::Type::kCall)
      out += "<rect x=\"" + Num(x - 7) + "\" y=\"" + Num(y - 7) +
             "\" width=\"14\" height=\"14\" fill=\"#af7ac5\" stroke=\"#000\"/>";
    else
      out += "<circle cx=\"" + Num(x) + "\" cy=\"" + Num(y) +
             "\" r=\"5\" fill=\"none\" stroke=\"#000\" stroke-width=\"2\"/>";
    out += "</g>\n";
  }
  // The legend, right of the plot.
  const double lx = kWidth - kRight + 20;
  double ly = kTop + 10;
  // Each caller builds its symbol from ly before the call, and the call then moves ly down 22 for
  // the next entry. The text is written unescaped, so it must hold no markup characters.
  auto legend = [&](const std::string& symbol, const std::string& text) {
    out += symbol + "<text x=\"" + Num(lx + 34) + "\" y=\"" + Num(ly + 4) + "\">" + text + "</text>";
    ly += 22;
  };
  out += "<g class=\"legend\">";
  legend("<line class=\"rapid\" x1=\"" + Num(lx) + "\" y1=\"" + Num(ly) + "\" x2=\"" + Num(lx + 26) +
             "\" y2=\"" + Num(ly) + "\"/>",
         "rapid (G00)");
  legend("<line class=\"feed\" x1=\"" + Num(lx) + "\" y1=\"" + Num(ly) + "\" x2=\"" + Num(lx + 26) +
             "\" y2=\"" + Num(ly) + "\"/>",
         "feed (G01)");
  legend("<path class=\"arc\" d=\"M" + Num(lx) + " " + Num(ly + 4) + "A13 13 0 0 1 " + Num(lx + 26) +
             " " + Num(ly + 4) + "\"/>",
         "arc (G02, G03)");
  legend("<circle cx=\"" + Num(lx + 13) + "\" cy=\"" + Num(ly) +
             "\" r=\"7\" fill=\"#f5b041\" stroke=\"#000\"/>",
         "dwell (G04)");
  legend("<rect x=\"" + Num(lx + 6) + "\" y=\"" + Num(ly - 7) +
             "\" width=\"14\" height=\"14\" fill=\"#af7ac5\" stroke=\"#000\"/>",
         "subprogram (L)");
  // The axis numbers 1, 2 and 3 add up to 6, so taking away the two of the plane leaves the third:
  // for XZ, 6 - 1 - 3 = 2, which is Y.
  legend("<circle cx=\"" + Num(lx + 13) + "\" cy=\"" + Num(ly) +
             "\" r=\"5\" fill=\"none\" stroke=\"#000\" stroke-width=\"2\"/>",
         std::string("move along ") + kAxisLetters[6 - a1 - a2]);
  out += "</g>\n";
  // The count covers segments only; moves across the plane are marks and are not in it.
  out += "<text x=\"" + Num(kLeft) + "\" y=\"" + Num(height - 30) + "\">grid " + Num(step) + " " +
         unit + "; " + std::to_string(path.segments.size()) + " moves drawn</text>\n";
  // A line of 0 means that there is no error to report, and the note is left out.
  if (stop.line > 0)
    out += "<text class=\"err\" data-error=\"" + std::to_string(stop.number) + "\" x=\"" +
           Num(kLeft) + "\" y=\"" + Num(height - 12) + "\">drawn up to line " +
           std::to_string(stop.line) + ", where the program has its first error: error " +
           std::to_string(stop.number) + ": " + Escape(stop.text) + "</text>\n";
  out += "</svg>\n";
  return out;
}

}  // namespace motion_compiler::plot
