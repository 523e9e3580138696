// motion_compiler plot (layer: library): the path of a motion program and
// its SVG (motionplot.h).
#include "plot/motionplot.h"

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
constexpr int kPlaneXY = 17, kPlaneZX = 18, kPlaneYZ = 19;
constexpr int kInch = 70, kMetric = 71, kAbsolute = 90, kIncremental = 91;
constexpr int kAxisX = 1, kAxisZ = 3;  // the linear axes X Y Z; A B C turn

// The page: a plot area with room for the axes' numbers and the legend.
constexpr double kWidth = 900, kHeight = 700;
constexpr double kLeft = 80, kRight = 190, kTop = 40, kBottom = 90;
constexpr int kGridLines = 10;  // about this many grid lines across the longer side
// The least room between the path and the frame, in grid steps: enough for
// a mark on the path's extreme (a step is some 50 points of the page).
constexpr double kMinMargin = 0.25;
constexpr double kLegendHeight = 460;  // the legend's symbols and its notes on arcs
constexpr int kArcSteps = 32;   // an arc seen out of its plane: straight pieces of the half circle
constexpr double kPi = 3.14159265358979323846;

double Power10(int n) {
  double p = 1;
  for (int i = 0; i < n; ++i) p *= 10;
  return p;
}

std::string Fixed(double v, int decimals) {
  // Room for the largest position (an int32 at no decimals) at the most
  // decimals a defaults file gives (255).
  char buf[320];
  if (std::fabs(v) < 0.5 / Power10(decimals)) v = 0;
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

// Short numbers for the page: at most three decimals, no trailing zeros.
std::string Num(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.3f", std::fabs(v) < 0.0005 ? 0.0 : v);
  std::string s = buf;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

// A grid number: with as many decimals as the grid's step needs (a step of
// 1, 2 or 5 times a power of ten), so that neighbouring lines never read
// alike however small the step; trailing zeros dropped, no "-0".
std::string Label(double v, double step) {
  const int decimals =
      step >= 1 ? 0 : std::min(15, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, std::fabs(v) < step / 2 ? 0.0 : v);
  std::string s = buf;
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  return s;
}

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
  switch (p) {
    case Plane::kXZ: return {1, 3};
    case Plane::kYZ: return {2, 3};
    default: return {1, 2};
  }
}

const char* kAxisLetters = "?XYZ";

// The axes (1-based X Y Z) of the plane an arc turns in, ordered so that
// (first, second, across) is right-handed: G17 X Y Z, G18 Z X Y, G19 Y Z X.
std::array<int, 3> ArcAxes(Plane p) {
  switch (p) {
    case Plane::kXZ: return {3, 1, 2};
    case Plane::kYZ: return {2, 3, 1};
    default: return {1, 2, 3};
  }
}

// G17, G18, G19 and the axis an arc of the plane is seen from.
const char* PlaneG(Plane p) { return p == Plane::kXZ ? "G18" : p == Plane::kYZ ? "G19" : "G17"; }
const char* ArcPlaneName(Plane p) { return p == Plane::kXZ ? "ZX" : PlaneName(p); }
const char* SeenFrom(Plane p) { return p == Plane::kXZ ? "+Y" : p == Plane::kYZ ? "+X" : "+Z"; }
// The plot of a plane looks from this end of the axis across it (its first
// axis to the right, its second up).
const char* PlotSeenFrom(Plane p) { return p == Plane::kXZ ? "-Y" : p == Plane::kYZ ? "+X" : "+Z"; }

double& At(Point3& p, int axis) { return axis == 1 ? p.x : axis == 2 ? p.y : p.z; }
double At(const Point3& p, int axis) { return axis == 1 ? p.x : axis == 2 ? p.y : p.z; }

// The values of t where the arc is at its start, its end, an even step
// between, or at a turning point of one of its plane's axes (a multiple of
// a quarter turn), in order.
std::vector<double> ArcSteps(const Point3& from, const Point3& to, Plane arcPlane,
                             bool clockwise) {
  std::vector<double> ts;
  for (int k = 0; k <= kArcSteps; ++k) ts.push_back(static_cast<double>(k) / kArcSteps);
  const auto [p, q, n] = ArcAxes(arcPlane);
  (void)n;
  const double cp = (At(from, p) + At(to, p)) / 2, cq = (At(from, q) + At(to, q)) / 2;
  if (At(from, p) != At(to, p) || At(from, q) != At(to, q)) {
    const double a0 = std::atan2(At(from, q) - cq, At(from, p) - cp);
    // The angle runs from a0 by half a turn; each quarter-turn angle passed
    // is a turning point.
    for (int k = -4; k <= 4; ++k) {
      const double a = k * kPi / 2;
      const double t = clockwise ? (a0 - a) / kPi : (a - a0) / kPi;
      if (t > 0 && t < 1) ts.push_back(t);
    }
  }
  std::sort(ts.begin(), ts.end());
  ts.erase(std::unique(ts.begin(), ts.end()), ts.end());
  return ts;
}

}  // namespace

Point3 ArcPoint(const Point3& from, const Point3& to, Plane arcPlane, bool clockwise, double t) {
  if (t <= 0) return from;
  if (t >= 1) return to;
  const auto [p, q, n] = ArcAxes(arcPlane);
  Point3 r;
  At(r, n) = At(from, n) + t * (At(to, n) - At(from, n));
  const double cp = (At(from, p) + At(to, p)) / 2, cq = (At(from, q) + At(to, q)) / 2;
  const double radius = std::hypot(At(to, p) - At(from, p), At(to, q) - At(from, q)) / 2;
  if (radius == 0) {
    At(r, p) = At(from, p);
    At(r, q) = At(from, q);
    return r;
  }
  // Clockwise seen from the positive end of n: the angle from p towards q
  // falls.
  const double a = std::atan2(At(from, q) - cq, At(from, p) - cp) + (clockwise ? -kPi : kPi) * t;
  At(r, p) = cp + radius * std::cos(a);
  At(r, q) = cq + radius * std::sin(a);
  return r;
}

bool ParsePlane(const std::string& name, Plane& plane) {
  std::string n;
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

namespace {

// What holds from block to block while a program is traced: the move
// (G00 to G03, -1 before any), absolute or incremental positions, the
// plane of arcs.
struct Modal {
  int motion = -1;
  bool absolute = true;
  Plane arcPlane = Plane::kXY;  // G17 until G18 or G19
};

// Takes the G functions of a block's drive statements into `modal` (they
// hold for its positions) and `units`; the block's move (G00 to G03, -1 for
// none) and whether it holds a dwell (G04).
int TakeGFunctions(const axlion::CControlDriveStms& drives, Modal& modal, std::string& units,
                   bool& dwell) {
  int moveG = -1;
  for (const auto& d : drives) {
    if (!d) continue;
    const std::array<std::pair<bool, int>, 4> gs{{{d->G1Valid, d->G1},
                                                  {d->G2Valid, d->G2},
                                                  {d->G3Valid, d->G3},
                                                  {d->G4Valid, d->G4}}};
    for (const auto& [valid, g] : gs) {
      if (!valid) continue;
      if (g == kAbsolute) modal.absolute = true;
      if (g == kIncremental) modal.absolute = false;
      if (g == kMetric) units = "mm";
      if (g == kInch) units = "inch";
      if (g == kDwell) dwell = true;
      if (g == kPlaneXY) modal.arcPlane = Plane::kXY;
      if (g == kPlaneZX) modal.arcPlane = Plane::kXZ;
      if (g == kPlaneYZ) modal.arcPlane = Plane::kYZ;
      if (g >= kRapid && g <= kArcCcw) moveG = g;
    }
  }
  return moveG;
}

// The segment of a move from `pos` to `target` (by axis number, 1..3) under
// `modal`, its points on the plot's axes a1 and a2; `how` says which move
// it is.
Segment MoveSegment(const std::array<double, 4>& pos, const std::array<double, 4>& target,
                    const Modal& modal, int a1, int a2, std::string& how) {
  Segment seg;
  switch (modal.motion) {
    case kRapid: seg.type = Segment::Type::kRapid; how = "G00 rapid"; break;
    case kArcCw:
    case kArcCcw: {
      const bool cw = modal.motion == kArcCw;
      const Plane arcPlane = modal.arcPlane;
      seg.type = cw ? Segment::Type::kArcCw : Segment::Type::kArcCcw;
      seg.arcPlane = arcPlane;
      how = std::string(cw ? "G02 arc clockwise" : "G03 arc counter-clockwise") + " in the " +
            ArcPlaneName(arcPlane) + " plane (" + PlaneG(arcPlane) + ") seen from " +
            SeenFrom(arcPlane) +
            " (no centre in the program: drawn as the half circle over its chord)";
      const Point3 a{pos[1], pos[2], pos[3]}, b{target[1], target[2], target[3]};
      for (double t : ArcSteps(a, b, arcPlane, cw)) {
        const Point3 c = ArcPoint(a, b, arcPlane, cw, t);
        seg.points.push_back({At(c, a1), At(c, a2)});
      }
      break;
    }
    case kFeed: seg.type = Segment::Type::kFeed; how = "G01 feed"; break;
    default:
      seg.type = Segment::Type::kFeed;
      how = "no G00 to G03 given yet: drawn as a feed";
      break;
  }
  return seg;
}

}  // namespace

Path Trace(const axlion::CControlProgram& program, const axlion::CControlDefaults& defaults,
           Plane plane) {
  Path path;
  const int decimals = defaults.PositionLimits.Decimals;
  const double scale = Power10(decimals);
  const auto axes = AxesOf(plane);
  const int a1 = axes[0], a2 = axes[1];
  std::array<double, 4> pos{};  // by axis number, 1..3
  Modal modal;
  auto point = [&](const std::array<double, 4>& p) { return Point{p[a1], p[a2]}; };
  auto where = [&](const std::array<double, 4>& p) {
    std::string text = "X";
    text += Fixed(p[1], decimals);
    text += " Y" + Fixed(p[2], decimals) + " Z" + Fixed(p[3], decimals);
    return text;
  };
  for (const auto& s : program) {
    if (!s) continue;
    std::string block = "N";
    block += std::to_string(s->Number);
    const bool optional = s->StepOverValid && s->StepOver;
    const std::string skip = optional ? " (skippable block)" : "";
    int moveG = -1;
    bool dwell = false;
    std::array<double, 4> target = pos;
    if (s->DriveStms) {
      moveG = TakeGFunctions(*s->DriveStms, modal, path.units, dwell);
      for (const auto& d : *s->DriveStms) {
        if (!d || !d->AxisValid || !d->PositionValid || d->Axis < kAxisX || d->Axis > kAxisZ)
          continue;
        const double v = d->Position / scale;
        target[d->Axis] = modal.absolute ? v : pos[d->Axis] + v;
      }
    }
    if (moveG >= 0) modal.motion = moveG;
    if (dwell || s->DwellTimeValid) {
      Mark m;
      m.type = Mark::Type::kDwell;
      m.at = point(pos);
      m.number = s->Number;
      m.title = block + " G04 dwell " + Fixed(s->DwellTime / Power10(defaults.DwellLimits.Decimals),
                                               defaults.DwellLimits.Decimals) +
                " at " + where(pos) + skip;
      m.optional = optional;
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
      m.optional = optional;
      path.marks.push_back(std::move(m));
    }
    if (target == pos) continue;
    const Point from = point(pos), to = point(target);
    std::string how;
    Segment seg = MoveSegment(pos, target, modal, a1, a2, how);
    const std::string title = block + " " + how + " from " + where(pos) + " to " + where(target) +
                              (modal.absolute ? "" : " (G91 incremental)") + skip;
    const bool still = std::all_of(seg.points.begin(), seg.points.end(), [&](const Point& p) {
      return p.h == from.h && p.v == from.v;
    });
    if (from.h == to.h && from.v == to.v && still) {
      // Only the axis out of the plane moves: seen as a point.
      Mark m;
      m.type = Mark::Type::kAcross;
      m.at = from;
      m.number = s->Number;
      m.title = title;
      m.optional = optional;
      path.marks.push_back(std::move(m));
    } else {
      seg.from = from;
      seg.to = to;
      seg.number = s->Number;
      seg.title = title;
      seg.optional = optional;
      path.segments.push_back(std::move(seg));
    }
    pos = target;
  }
  return path;
}

namespace {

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
  const double raw = range / kGridLines;
  const double p = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (m * p >= raw) return m * p;
  return 10 * p;
}

// Where the plot stands on the page: the grid's extent in program units
// (h0 to h1 across, v0 to v1 up), its step, the one scale k of both axes
// and the page's height; X and Y put a point on the page.
struct Frame {
  double h0 = 0, h1 = 0, v0 = 0, v1 = 0, step = 1, k = 1, height = 0;
  double X(double h) const { return kLeft + (h - h0) * k; }
  double Y(double v) const { return kTop + (v1 - v) * k; }
};

Frame FrameOf(const Path& path) {
  Frame f;
  Bounds b;  // the origin, where the program starts, is always shown
  for (const auto& s : path.segments) {
    b.Add(s.from.h, s.from.v);
    b.Add(s.to.h, s.to.v);
    for (const auto& p : s.points) b.Add(p.h, p.v);
  }
  for (const auto& m : path.marks) b.Add(m.at.h, m.at.v);
  // A path without extent along an axis is shown one unit either side.
  if (b.h1 - b.h0 <= 0) b.h0 -= 1, b.h1 += 1;
  if (b.v1 - b.v0 <= 0) b.v0 -= 1, b.v1 += 1;
  const double spanH = b.h1 - b.h0, spanV = b.v1 - b.v0;
  const double step = GridStep(std::max(spanH, spanV));
  f.step = step;
  f.h0 = std::floor(b.h0 / step) * step, f.h1 = std::ceil(b.h1 / step) * step;
  f.v0 = std::floor(b.v0 / step) * step, f.v1 = std::ceil(b.v1 / step) * step;
  // A path whose extreme falls on (or next to) a grid line would lie on the
  // frame: the grid goes a step further there.
  const double margin = kMinMargin * step;
  if (b.h0 - f.h0 < margin) f.h0 -= step;
  if (f.h1 - b.h1 < margin) f.h1 += step;
  if (b.v0 - f.v0 < margin) f.v0 -= step;
  if (f.v1 - b.v1 < margin) f.v1 += step;
  const double h0 = f.h0, h1 = f.h1, v0 = f.v0, v1 = f.v1;
  const double plotW = kWidth - kLeft - kRight, plotH = kHeight - kTop - kBottom;
  // One scale for both axes: an arc stays round.
  const double k = f.k = std::min(plotW / std::max(h1 - h0, step), plotH / std::max(v1 - v0, step));
  // The page ends below the plot (with room for the legend beside it).
  f.height = std::max(kTop + (v1 - v0) * k + kBottom, kTop + kLegendHeight);
  return f;
}

// The grid with its numbers, the axes' names and units, the start point.
void WriteGrid(std::string& out, const Frame& f, Plane plane, const std::string& unit) {
  const double h0 = f.h0, h1 = f.h1, v0 = f.v0, v1 = f.v1, step = f.step;
  const auto X = [&](double h) { return f.X(h); };
  const auto Y = [&](double v) { return f.Y(v); };
  const auto [a1, a2] = AxesOf(plane);
  const int maxLines = 200;  // a grid step found above never gives more
  // Each line at its own multiple of the step (no sum of steps drifting).
  int n = 0;
  for (double h = h0; h <= h1 + step / 2 && n < maxLines; h = h0 + step * ++n) {
    out += "<line class=\"" + std::string(std::fabs(h) < step / 2 ? "axis" : "grid") + "\" x1=\"" +
           Num(X(h)) + "\" y1=\"" + Num(Y(v0)) + "\" x2=\"" + Num(X(h)) + "\" y2=\"" + Num(Y(v1)) +
           "\"/><text x=\"" + Num(X(h)) + "\" y=\"" + Num(Y(v0) + 16) +
           "\" text-anchor=\"middle\">" + Label(h, step) + "</text>";
  }
  n = 0;
  for (double v = v0; v <= v1 + step / 2 && n < maxLines; v = v0 + step * ++n) {
    out += "<line class=\"" + std::string(std::fabs(v) < step / 2 ? "axis" : "grid") + "\" x1=\"" +
           Num(X(h0)) + "\" y1=\"" + Num(Y(v)) + "\" x2=\"" + Num(X(h1)) + "\" y2=\"" + Num(Y(v)) +
           "\"/><text x=\"" + Num(X(h0) - 6) + "\" y=\"" + Num(Y(v) + 4) +
           "\" text-anchor=\"end\">" + Label(v, step) + "</text>";
  }
  out += "</g>\n";
  out += "<text x=\"" + Num((X(h0) + X(h1)) / 2) + "\" y=\"" + Num(Y(v0) + 36) +
         "\" text-anchor=\"middle\" class=\"unit\">" + kAxisLetters[a1] + " [" + unit + "]</text>\n";
  out += "<text x=\"" + Num(X(h0) - 50) + "\" y=\"" + Num((Y(v0) + Y(v1)) / 2) +
         "\" text-anchor=\"middle\" class=\"unit\" transform=\"rotate(-90 " + Num(X(h0) - 50) + " " +
         Num((Y(v0) + Y(v1)) / 2) + ")\">" + kAxisLetters[a2] + " [" + unit + "]</text>\n";
  out += "<circle class=\"start\" cx=\"" + Num(X(0)) + "\" cy=\"" + Num(Y(0)) +
         "\" r=\"4\"><title>start X0 Y0 Z0</title></circle>\n";
}

// Each move a <g> with its block and title: a line, or an arc.
void WriteSegments(std::string& out, const Frame& f, const Path& path, Plane plane) {
  const auto X = [&](double h) { return f.X(h); };
  const auto Y = [&](double v) { return f.Y(v); };
  for (const auto& s : path.segments) {
    const bool arc = s.type == Segment::Type::kArcCw || s.type == Segment::Type::kArcCcw;
    const char* kind = s.type == Segment::Type::kRapid ? "rapid" : arc ? "arc" : "feed";
    out += "<g class=\"seg\" data-kind=\"" + std::string(kind) + "\" data-block=\"N" +
           std::to_string(s.number) + "\"" + (s.optional ? " data-optional=\"1\"" : "") +
           "><title>" + Escape(s.title) + "</title>";
    // The shape: the element and its geometry, drawn once more beneath as
    // a broad pale band when the block is skippable.
    std::string element, geometry;
    if (arc && s.arcPlane == plane && s.points.size() > 2) {
      // In its own plane: a circular arc, turning on the page as its middle
      // point says (y grows downwards, so a turn clockwise on the page has
      // a positive cross product and is sweep 1).
      const Point& m = s.points[s.points.size() / 2];
      const double ax = X(s.from.h), ay = Y(s.from.v), mx = X(m.h), my = Y(m.v);
      const double bx = X(s.to.h), by = Y(s.to.v);
      const bool sweep = (mx - ax) * (by - my) - (my - ay) * (bx - mx) > 0;
      const double r = std::hypot(bx - ax, by - ay) / 2;
      element = "path";
      geometry = "d=\"M" + Num(ax) + " " + Num(ay) + "A" + Num(r) + " " + Num(r) + " 0 0 " +
                 (sweep ? "1 " : "0 ") + Num(bx) + " " + Num(by) + "\"";
    } else if (arc) {
      // Seen out of its plane: the half circle's projection, in pieces.
      element = "path";
      geometry = "d=\"M" + Num(X(s.from.h)) + " " + Num(Y(s.from.v));
      for (std::size_t i = 1; i < s.points.size(); ++i) {
        geometry += 'L';
        geometry += Num(X(s.points[i].h)) + " " + Num(Y(s.points[i].v));
      }
      geometry += "\"";
    } else {
      element = "line";
      geometry = "x1=\"" + Num(X(s.from.h)) + "\" y1=\"" + Num(Y(s.from.v)) + "\" x2=\"" +
                 Num(X(s.to.h)) + "\" y2=\"" + Num(Y(s.to.v)) + "\"";
    }
    if (s.optional) out += "<" + element + " class=\"optional\" " + geometry + "/>";
    out += "<" + element + " class=\"" + kind + "\" " + geometry + "/></g>\n";
  }
}

// Marks stand on their point; marks at one point nest there, each later
// one a size larger, drawn under the ones before it, so that all stay
// seen and none leaves the point.
void WriteMarks(std::string& out, const Frame& f, const Path& path) {
  const auto X = [&](double h) { return f.X(h); };
  const auto Y = [&](double v) { return f.Y(v); };
  std::vector<int> ring(path.marks.size(), 0);
  for (std::size_t i = 0; i < path.marks.size(); ++i)
    for (std::size_t j = 0; j < i; ++j)
      if (std::fabs(X(path.marks[j].at.h) - X(path.marks[i].at.h)) < 8 &&
          std::fabs(Y(path.marks[j].at.v) - Y(path.marks[i].at.v)) < 8)
        ++ring[i];
  std::vector<std::size_t> order(path.marks.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return ring[a] > ring[b]; });
  for (std::size_t i : order) {
    const Mark& m = path.marks[i];
    const double x = X(m.at.h), y = Y(m.at.v), grow = 6.0 * ring[i];
    const char* kind = m.type == Mark::Type::kDwell ? "dwell" : m.type == Mark::Type::kCall ? "call" : "across";
    out += "<g class=\"mark\" data-kind=\"" + std::string(kind) + "\" data-block=\"N" +
           std::to_string(m.number) + "\"" + (m.optional ? " data-optional=\"1\"" : "") +
           "><title>" + Escape(m.title) + "</title>";
    // A mark of a skippable block has a dashed outline (a band behind it
    // would hide the marks nested around it).
    const std::string dashed = m.optional ? " stroke-dasharray=\"3 2\"" : "";
    if (m.type == Mark::Type::kDwell)
      out += "<circle cx=\"" + Num(x) + "\" cy=\"" + Num(y) + "\" r=\"" + Num(7 + grow) +
             "\" fill=\"#f5b041\" stroke=\"#000\"" + dashed + "/>";
    else if (m.type == Mark::Type::kCall)
      out += "<rect x=\"" + Num(x - 7 - grow) + "\" y=\"" + Num(y - 7 - grow) + "\" width=\"" +
             Num(14 + 2 * grow) + "\" height=\"" + Num(14 + 2 * grow) +
             "\" fill=\"#af7ac5\" stroke=\"#000\"" + dashed + "/>";
    else
      out += "<circle cx=\"" + Num(x) + "\" cy=\"" + Num(y) + "\" r=\"" + Num(5 + grow) +
             "\" fill=\"" + (grow > 0 ? "#fff" : "none") +
             "\" stroke=\"#000\" stroke-width=\"2\"" + dashed + "/>";
    out += "</g>\n";
  }
}

// The legend, right of the plot: the kinds of moves and marks, and how
// arcs are drawn.
void WriteLegend(std::string& out, Plane plane) {
  const auto [a1, a2] = AxesOf(plane);
  const double lx = kWidth - kRight + 20;
  double ly = kTop + 10;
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
  legend("<circle cx=\"" + Num(lx + 13) + "\" cy=\"" + Num(ly) +
             "\" r=\"5\" fill=\"none\" stroke=\"#000\" stroke-width=\"2\"/>",
         std::string("move along ") + kAxisLetters[6 - a1 - a2]);
  legend("<circle class=\"start\" cx=\"" + Num(lx + 13) + "\" cy=\"" + Num(ly) + "\" r=\"4\"/>",
         "start X0 Y0 Z0");
  legend("<line class=\"optional\" x1=\"" + Num(lx) + "\" y1=\"" + Num(ly) + "\" x2=\"" +
             Num(lx + 26) + "\" y2=\"" + Num(ly) + "\"/><line class=\"feed\" x1=\"" + Num(lx) +
             "\" y1=\"" + Num(ly) + "\" x2=\"" + Num(lx + 26) + "\" y2=\"" + Num(ly) + "\"/>",
         "skippable move (/)");
  legend("<circle cx=\"" + Num(lx + 13) + "\" cy=\"" + Num(ly) +
             "\" r=\"7\" fill=\"#fff\" stroke=\"#000\" stroke-dasharray=\"3 2\"/>",
         "skippable mark (/)");
  // How arcs are drawn, in words (the titles say it of each arc).
  const std::string own = PlaneG(plane);
  const std::string others = plane == Plane::kXY ? "G18, G19" : plane == Plane::kXZ ? "G17, G19" : "G17, G18";
  const std::string notes[] = {
      "Arcs: the program gives",
      "no centre, so an arc is",
      "the half circle over its",
      "chord, in the plane of",
      "G17 (XY), G18 (ZX) or",
      "G19 (YZ), G17 until one",
      "is given. G02 clockwise,",
      "G03 counter-clockwise,",
      "seen from +Z, +Y, +X.",
      std::string("This plot looks from ") + PlotSeenFrom(plane) + ":",
      own + (plane == Plane::kXZ ? " arcs turn reversed" : " arcs turn as named;"),
      plane == Plane::kXZ ? "(G02 counter-clockwise);" : "",
      others + " arcs show as",
      "their projection.",
  };
  ly += 4;
  for (const std::string& note : notes) {
    if (note.empty()) continue;
    out += "<text class=\"note\" x=\"" + Num(lx) + "\" y=\"" + Num(ly) + "\" font-size=\"11\">" +
           Escape(note) + "</text>";
    ly += 15;
  }
  out += "</g>\n";
}

}  // namespace

std::string WriteSvg(const Path& path, Plane plane, const std::string& name, const Stop& stop) {
  const Frame f = FrameOf(path);
  const double height = f.height, step = f.step;
  const auto X = [&](double h) { return f.X(h); };
  const auto Y = [&](double v) { return f.Y(v); };
  const double k = f.k;
  const std::string unit = path.units.empty() ? "program units" : path.units;

  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Num(kWidth) + "\" height=\"" +
         Num(height) + "\" viewBox=\"0 0 " + Num(kWidth) + " " + Num(height) +
         "\" font-family=\"DejaVu Sans, Liberation Sans, sans-serif\" font-size=\"12\" "
         "data-plane=\"" + PlaneName(plane) + "\" data-scale=\"" + Num(k) +
         "\" data-origin=\"" + Num(X(0)) + " " + Num(Y(0)) + "\">\n";
  out += "<title>" + Escape(name) + " (" + PlaneName(plane) + ")</title>\n";
  out +=
      "<style>.grid{stroke:#e3e3e3}.axis{stroke:#888}.rapid{stroke:#c0392b;stroke-width:1.5;"
      "stroke-dasharray:6 4;fill:none}.feed{stroke:#1f4e9b;stroke-width:2;fill:none}"
      ".arc{stroke:#1e8449;stroke-width:2;fill:none}.err{fill:#b03a2e}.start{fill:#000}"
      ".optional{stroke:#f7dc6f;stroke-width:10;stroke-linecap:round;fill:none}"
      ".grid text{stroke:none;fill:#444}</style>\n";
  out += "<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n";
  out += "<text x=\"" + Num(kLeft) + "\" y=\"24\" font-weight=\"bold\">" + Escape(name) + ": path in the " +
         PlaneName(plane) + " plane</text>\n<g class=\"grid\">";
  WriteGrid(out, f, plane, unit);
  WriteSegments(out, f, path, plane);
  WriteMarks(out, f, path);
  WriteLegend(out, plane);
  out += "<text x=\"" + Num(kLeft) + "\" y=\"" + Num(height - 30) + "\">grid " + Label(step, step / 10) + " " +
         unit + "; " + std::to_string(path.segments.size()) + " moves drawn</text>\n";
  if (stop.line > 0)
    out += "<text class=\"err\" data-error=\"" + std::to_string(stop.number) + "\" x=\"" +
           Num(kLeft) + "\" y=\"" + Num(height - 12) + "\">drawn up to line " +
           std::to_string(stop.line) + ", where the program has its first error: error " +
           std::to_string(stop.number) + ": " + Escape(stop.text) + "</text>\n";
  out += "</svg>\n";
  return out;
}

}  // namespace motion_compiler::plot
