// motion_compiler plot (layer: library, its own folder; includes the
// drive-object stand-ins only, nothing else of the library): the path of a
// compiled motion program in one plane, as SVG. Trace runs the program's
// control statements as the controller would move: G90/G91 absolute or
// incremental positions, G00 rapid, G01 feed, G02/G03 arcs, G04 dwell, a
// subprogram call L with its loop count P; WriteSvg draws the result with
// scaled axes, a grid and units, each segment with its block number.
//
// The program text has no words for an arc's centre or radius, so an arc
// is drawn as the half circle over its chord in the plane G17 (XY), G18
// (ZX) or G19 (YZ) selects (G17 until one is given), the axis across that
// plane moving evenly with it (a helix). G02 turns clockwise and G03
// counter-clockwise as seen looking from the positive end of that axis
// (+Z, +Y, +X), as ISO 6983 has it. An arc is drawn in its own plane and
// seen in the plot's: there it is a circular arc (the XZ plot looks from
// -Y, so a G18 G02 arc shows counter-clockwise there), elsewhere the
// projection of the half circle. Title and legend say so.
#pragma once

#include <string>
#include <vector>

#include "axlion/ccontroldefaults.h"
#include "axlion/ccontrolprogram.h"

namespace motion_compiler::plot {

enum class Plane { kXY, kXZ, kYZ };

// "XY", "XZ", "YZ"; false for another name.
bool ParsePlane(const std::string& name, Plane& plane);
const char* PlaneName(Plane plane);

struct Point {
  double h = 0, v = 0;  // along the plane's first and second axis, in program units
};

// A position in space, in program units.
struct Point3 {
  double x = 0, y = 0, z = 0;
};

// The point of the arc from `from` to `to` in arcPlane (kXY for G17, kXZ
// for G18, kYZ for G19) at t (0 its start, 1 its end): the half circle over
// the chord's projection into the plane, clockwise or not as seen from the
// positive end of the axis across the plane, that axis moving linearly
// with t. An arc whose chord in its plane has no length is the straight
// line between its ends.
Point3 ArcPoint(const Point3& from, const Point3& to, Plane arcPlane, bool clockwise, double t);

struct Segment {
  enum class Type { kRapid, kFeed, kArcCw, kArcCcw };
  Type type = Type::kFeed;
  Point from, to;
  int number = 0;  // block number N
  std::string title;
  bool optional = false;  // of a skippable block ("/"): the controller may leave it out
  // An arc: the plane it turns in and its path as seen in the plot's plane,
  // from `from` to `to` (its turning points on each axis included, so that
  // the points hold its extent).
  Plane arcPlane = Plane::kXY;
  std::vector<Point> points;
};

// Something that happens at one point: a dwell, a subprogram call, or a
// move along the axis out of the plane (seen as a point).
struct Mark {
  enum class Type { kDwell, kCall, kAcross };
  Type type = Type::kDwell;
  Point at;
  int number = 0;
  std::string title;
  bool optional = false;  // of a skippable block ("/")
};

struct Path {
  std::vector<Segment> segments;
  std::vector<Mark> marks;
  std::string units;  // "mm", "inch" or "" (the program names none)
};

// The path of program in plane; positions are scaled by the defaults'
// position decimals, dwell times by the dwell decimals.
Path Trace(const axlion::CControlProgram& program, const axlion::CControlDefaults& defaults,
           Plane plane);

// Where the drawing stopped: the program's first error (line 0: none).
struct Stop {
  long line = 0;
  long number = 0;
  std::string text;
};

// The SVG document of a path.
std::string WriteSvg(const Path& path, Plane plane, const std::string& name, const Stop& stop);

}  // namespace motion_compiler::plot
