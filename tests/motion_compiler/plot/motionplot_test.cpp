// motion_compiler plot tests: the path traced from a compiled program
// (modal G functions, absolute and incremental positions, arcs, dwell,
// subprogram calls, moves out of the plane) and what its SVG carries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "ccompiler.h"
#include "motion_fixtures.h"
#include "plot/motionplot.h"

namespace {

using motion_compiler::plot::Mark;
using motion_compiler::plot::Plane;
using motion_compiler::plot::Point3;
using motion_compiler::plot::Segment;

// The test defaults with the plane selection of G18 and G19 beside G17.
std::shared_ptr<axlion::CControlDefaults> Defaults() {
  auto d = motion_test::MakeDefaults();
  for (const char* g : {"18", "19"}) {
    auto f = std::make_shared<axlion::CGFunction>();
    f->FuncName = g;
    f->GeGroup = 3;
    f->FuncNo = std::stoi(g);
    f->DinGroup = 4;
    d->GFunctions->Add(f);
  }
  return d;
}

std::shared_ptr<axlion::CControlProgram> Compile(const std::string& text) {
  motion_compiler::CCompiler c;
  auto program = std::make_shared<axlion::CControlProgram>();
  c.mObjControlDefaults(Defaults());
  c.mObjControlProgram(program);
  c.Text(automation::Variant(text));
  EXPECT_EQ(c.CompileToCControl(), 0) << text;
  return program;
}

TEST(MotionPlot, TracesModalMovesInThePlane) {
  const auto program = Compile(
      "N10 G00 X10 Y20 Z5\n"
      "N20 G01 X30\n"
      "N30 Y40\n"  // still a feed
      "N40 G91 X-5 Y-5\n"
      "N50 G90 G02 X50 Y40\n"
      "N60 G03 X30 Y40\n"
      "N70 Z-1\n"  // out of the XY plane: a point
      "N80 G04 X1.5\n"
      "N90 L7 P2\n");
  const auto path = motion_compiler::plot::Trace(*program, *motion_test::MakeDefaults(), Plane::kXY);
  struct Expect {
    Segment::Type type;
    double h0, v0, h1, v1;
    int number;
  };
  const Expect expected[] = {
      {Segment::Type::kRapid, 0, 0, 10, 20, 10},   {Segment::Type::kFeed, 10, 20, 30, 20, 20},
      {Segment::Type::kFeed, 30, 20, 30, 40, 30},  {Segment::Type::kFeed, 30, 40, 25, 35, 40},
      {Segment::Type::kArcCw, 25, 35, 50, 40, 50}, {Segment::Type::kArcCcw, 50, 40, 30, 40, 60},
  };
  ASSERT_EQ(path.segments.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const auto& s = path.segments[i];
    const auto& e = expected[i];
    EXPECT_EQ(s.type, e.type) << i;
    EXPECT_DOUBLE_EQ(s.from.h, e.h0) << i;
    EXPECT_DOUBLE_EQ(s.from.v, e.v0) << i;
    EXPECT_DOUBLE_EQ(s.to.h, e.h1) << i;
    EXPECT_DOUBLE_EQ(s.to.v, e.v1) << i;
    EXPECT_EQ(s.number, e.number) << i;
    EXPECT_EQ(s.title.rfind("N" + std::to_string(e.number) + " ", 0), 0u) << s.title;
  }
  EXPECT_NE(path.segments[3].title.find("G91 incremental"), std::string::npos);
  EXPECT_NE(path.segments[4].title.find("half circle over its chord"), std::string::npos);
  ASSERT_EQ(path.marks.size(), 3u);
  EXPECT_EQ(path.marks[0].type, Mark::Type::kAcross);
  EXPECT_EQ(path.marks[0].number, 70);
  EXPECT_EQ(path.marks[1].type, Mark::Type::kDwell);
  EXPECT_EQ(path.marks[1].title, "N80 G04 dwell 1.500 at X30.000 Y40.000 Z-1.000");
  EXPECT_EQ(path.marks[2].type, Mark::Type::kCall);
  EXPECT_EQ(path.marks[2].title, "N90 subprogram call L7 P2 at X30.000 Y40.000 Z-1.000");
}

TEST(MotionPlot, OtherPlanesTakeTheirAxes) {
  const auto program = Compile("N10 G01 X1 Y2 Z3\n");
  const auto d = motion_test::MakeDefaults();
  const struct {
    Plane plane;
    double h, v;
  } cases[] = {{Plane::kXY, 1, 2}, {Plane::kXZ, 1, 3}, {Plane::kYZ, 2, 3}};
  for (const auto& c : cases) {
    const auto path = motion_compiler::plot::Trace(*program, *d, c.plane);
    ASSERT_EQ(path.segments.size(), 1u);
    EXPECT_DOUBLE_EQ(path.segments[0].to.h, c.h);
    EXPECT_DOUBLE_EQ(path.segments[0].to.v, c.v);
  }
  Plane p{};
  EXPECT_TRUE(motion_compiler::plot::ParsePlane("yz", p));
  EXPECT_EQ(p, Plane::kYZ);
  EXPECT_FALSE(motion_compiler::plot::ParsePlane("XX", p));
}

TEST(MotionPlot, SvgNamesEachMoveAndTheStop) {
  const auto program = Compile("N10 G71 G00 X10 Y10\nN20 G01 X20\n");
  const auto path = motion_compiler::plot::Trace(*program, *motion_test::MakeDefaults(), Plane::kXY);
  EXPECT_EQ(path.units, "mm");
  motion_compiler::plot::Stop stop{3, 17, "malformed word <x>"};
  const std::string svg = motion_compiler::plot::WriteSvg(path, Plane::kXY, "p.txt", stop);
  EXPECT_NE(svg.find("data-kind=\"rapid\" data-block=\"N10\""), std::string::npos);
  EXPECT_NE(svg.find("data-kind=\"feed\" data-block=\"N20\""), std::string::npos);
  EXPECT_NE(svg.find("X [mm]"), std::string::npos);
  EXPECT_NE(svg.find("stroke-dasharray"), std::string::npos);
  EXPECT_NE(svg.find("drawn up to line 3, where the program has its first error: error 17: "
                     "malformed word &lt;x&gt;"),
            std::string::npos);
  // An empty path still has axes of some extent.
  const std::string empty =
      motion_compiler::plot::WriteSvg({}, Plane::kXZ, "e.txt", motion_compiler::plot::Stop{});
  EXPECT_NE(empty.find("Z [program units]"), std::string::npos);
  EXPECT_EQ(empty.find("nan"), std::string::npos);
  EXPECT_EQ(empty.find("inf"), std::string::npos);
}

// Points of arcs in each plane against points worked out by hand: the
// half circle over the chord, G02 clockwise seen from +Z (G17), +Y (G18),
// +X (G19), the axis across the plane moving evenly (a helix), and a chord
// with no length in the plane a straight line.
TEST(MotionPlot, ArcPointsInEachPlane) {
  const double h = std::sqrt(0.5) * 10;  // a radius of 10 at 45 degrees
  const struct {
    Plane plane;
    bool cw;
    Point3 from, to;
    double t;
    Point3 want;
  } cases[] = {
      {Plane::kXY, true, {0, 0, 0}, {20, 0, 0}, 0.5, {10, 10, 0}},
      {Plane::kXY, false, {0, 0, 0}, {20, 0, 0}, 0.5, {10, -10, 0}},
      {Plane::kXZ, true, {20, 0, 0}, {40, 0, 0}, 0.5, {30, 0, -10}},
      {Plane::kXZ, true, {20, 0, 0}, {40, 0, 0}, 0.25, {30 - h, 0, -h}},
      {Plane::kXZ, false, {20, 0, 0}, {40, 0, 0}, 0.5, {30, 0, 10}},
      {Plane::kXZ, true, {0, 0, 0}, {0, 0, 20}, 0.5, {10, 0, 10}},
      {Plane::kXZ, true, {0, 0, 0}, {20, 4, 0}, 0.5, {10, 2, -10}},
      {Plane::kYZ, false, {40, 0, 0}, {40, 20, 0}, 0.5, {40, 10, -10}},
      {Plane::kYZ, true, {40, 0, 0}, {40, 20, 0}, 0.5, {40, 10, 10}},
      {Plane::kYZ, true, {0, 0, 0}, {0, 20, 0}, 0.75, {0, 10 + h, h}},
      {Plane::kYZ, true, {0, 0, 0}, {6, 0, 0}, 0.5, {3, 0, 0}},
      {Plane::kYZ, true, {1, 2, 3}, {7, 8, 9}, 1, {7, 8, 9}},
  };
  for (const auto& c : cases) {
    const Point3 p = motion_compiler::plot::ArcPoint(c.from, c.to, c.plane, c.cw, c.t);
    const std::string what = std::string(motion_compiler::plot::PlaneName(c.plane)) +
                             (c.cw ? " G02 t " : " G03 t ") + std::to_string(c.t);
    EXPECT_NEAR(p.x, c.want.x, 1e-9) << what;
    EXPECT_NEAR(p.y, c.want.y, 1e-9) << what;
    EXPECT_NEAR(p.z, c.want.z, 1e-9) << what;
  }
}

// A program with one arc in each plane, plotted in each plane: an arc of
// the plot's plane is a circular arc turning as seen from the plot's side
// (the XZ plot looks from -Y: a G18 G02 arc turns counter-clockwise there),
// the others their projection, whose points reach exactly as far as the
// half circle does and no farther.
TEST(MotionPlot, EachArcIsDrawnInItsOwnPlane) {
  const auto program = Compile(
      "N10 G17 G00 X0 Y0 Z0\n"
      "N20 G02 X20 Y0\n"         // XY, through X10 Y10
      "N30 G18 G02 X40 Z0\n"     // ZX, through X30 Z-10
      "N40 G19 G03 Y20 Z0\n");   // YZ, through Y10 Z-10
  const auto d = Defaults();
  struct Extent {
    double h0, h1, v0, v1;
  };
  const struct {
    Plane plane;
    Extent n20, n30, n40;
    const char* drawn;  // the arc of the plot's own plane as it stands in the SVG
  } cases[] = {
      {Plane::kXY, {0, 20, 0, 10}, {20, 40, 0, 0}, {40, 40, 0, 20}, "N20\".*d=\"M[^\"]*A[^\"]* 0 0 1 "},
      {Plane::kXZ, {0, 20, 0, 0}, {20, 40, -10, 0}, {40, 40, -10, 0}, "N30\".*d=\"M[^\"]*A[^\"]* 0 0 0 "},
      {Plane::kYZ, {0, 10, 0, 0}, {0, 0, -10, 0}, {0, 20, -10, 0}, "N40\".*d=\"M[^\"]*A[^\"]* 0 0 0 "},
  };
  for (const auto& c : cases) {
    const auto path = motion_compiler::plot::Trace(*program, *d, c.plane);
    const std::string plane = motion_compiler::plot::PlaneName(c.plane);
    ASSERT_EQ(path.segments.size(), 3u) << plane;
    const Extent* want[] = {&c.n20, &c.n30, &c.n40};
    for (std::size_t i = 0; i < 3; ++i) {
      const auto& pts = path.segments[i].points;
      ASSERT_FALSE(pts.empty());
      const auto [h0, h1] = std::minmax_element(pts.begin(), pts.end(),
                                                [](auto& a, auto& b) { return a.h < b.h; });
      const auto [v0, v1] = std::minmax_element(pts.begin(), pts.end(),
                                                [](auto& a, auto& b) { return a.v < b.v; });
      const std::string what = plane + " arc " + std::to_string(i);
      EXPECT_NEAR(h0->h, want[i]->h0, 1e-9) << what;
      EXPECT_NEAR(h1->h, want[i]->h1, 1e-9) << what;
      EXPECT_NEAR(v0->v, want[i]->v0, 1e-9) << what;
      EXPECT_NEAR(v1->v, want[i]->v1, 1e-9) << what;
    }
    EXPECT_NE(path.segments[1].title.find("in the ZX plane (G18) seen from +Y"), std::string::npos);
    const std::string svg = motion_compiler::plot::WriteSvg(path, c.plane, "p.txt", {});
    // One circular arc (of the plot's plane), turning as said; the others
    // in straight pieces.
    const std::regex circular("data-kind=\"arc\"[^\n]*d=\"M[^\"A]*A");
    const auto arcs = std::distance(std::sregex_iterator(svg.begin(), svg.end(), circular),
                                    std::sregex_iterator());
    EXPECT_EQ(arcs, 1) << plane;
    EXPECT_TRUE(std::regex_search(svg, std::regex(c.drawn))) << plane;
    // The legend says the rule, and from where this plot looks.
    EXPECT_NE(svg.find("the half circle over its"), std::string::npos);
    EXPECT_NE(svg.find(std::string("This plot looks from ") +
                       (c.plane == Plane::kXZ ? "-Y" : c.plane == Plane::kYZ ? "+X" : "+Z")),
              std::string::npos);
  }
}

// Marks of one point (a dwell, a move across the plane, a subprogram call)
// nest around that point: every one is centred on it.
TEST(MotionPlot, MarksAtOnePointStayOnIt) {
  const auto program = Compile("N10 G01 X5 Y5\nN20 G04 X1\nN30 Z-3\nN40 L7 P2\n");
  const auto path = motion_compiler::plot::Trace(*program, *Defaults(), Plane::kXY);
  ASSERT_EQ(path.marks.size(), 3u);
  const std::string svg = motion_compiler::plot::WriteSvg(path, Plane::kXY, "p.txt", {});
  std::vector<std::pair<double, double>> centres;
  const std::regex circle("<g class=\"mark\"[^\n]*<circle cx=\"([-0-9.]+)\" cy=\"([-0-9.]+)\"");
  const std::regex rect(
      "<g class=\"mark\"[^\n]*<rect x=\"([-0-9.]+)\" y=\"([-0-9.]+)\" width=\"([0-9.]+)\" "
      "height=\"([0-9.]+)\"");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), circle); it != std::sregex_iterator();
       ++it)
    centres.emplace_back(std::stod((*it)[1]), std::stod((*it)[2]));
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), rect); it != std::sregex_iterator(); ++it)
    centres.emplace_back(std::stod((*it)[1]) + std::stod((*it)[3]) / 2,
                         std::stod((*it)[2]) + std::stod((*it)[4]) / 2);
  ASSERT_EQ(centres.size(), 3u) << svg;
  for (const auto& c : centres) {
    EXPECT_NEAR(c.first, centres[0].first, 0.05);
    EXPECT_NEAR(c.second, centres[0].second, 0.05);
  }
}

// The frame is the grid's outermost lines; the path (its moves and marks)
// keeps at least a quarter of a grid step from it on every side, also
// where its extreme falls on a grid line. A generated sweep of paths whose
// ends stand on multiples of the grid steps (and next to them).
TEST(MotionPlot, ThePathKeepsAMarginFromTheFrame) {
  const std::regex gridLine("<line class=\"(?:grid|axis)\" x1=\"([-0-9.]+)\" y1=\"([-0-9.]+)\" "
                            "x2=\"([-0-9.]+)\" y2=\"([-0-9.]+)\"");
  const std::regex moveLine("<line class=\"(?:feed|rapid)\" x1=\"([-0-9.]+)\" y1=\"([-0-9.]+)\" "
                            "x2=\"([-0-9.]+)\" y2=\"([-0-9.]+)\"");
  const std::regex scale("data-scale=\"([0-9.]+)\"");
  const std::regex step(">grid ([0-9.]+) ");
  std::mt19937 random(63);
  const double units[] = {1, 2, 5, 10, 25, 100, 1000};
  for (int round = 0; round < 200; ++round) {
    const double unit = units[random() % std::size(units)];
    std::string text;
    const int moves = 1 + static_cast<int>(random() % 3);
    for (int m = 0; m < moves; ++m) {
      // Ends on multiples of the unit, now and then a hair beside one.
      auto coordinate = [&] {
        double v = unit * (static_cast<int>(random() % 21) - 10);
        if (random() % 4 == 0) v += unit / 100;
        return v;
      };
      char line[96];
      std::snprintf(line, sizeof line, "N%d G01 X%.3f Y%.3f\n", 10 * (m + 1), coordinate(),
                    coordinate());
      text += line;
    }
    SCOPED_TRACE(text);
    const auto program = Compile(text);
    const auto path = motion_compiler::plot::Trace(*program, *Defaults(), Plane::kXY);
    const std::string whole = motion_compiler::plot::WriteSvg(path, Plane::kXY, "p.txt", {});
    const std::string svg = whole.substr(0, whole.find("<g class=\"legend\">"));  // the plot
    std::smatch k, g;
    ASSERT_TRUE(std::regex_search(svg, k, scale));
    ASSERT_TRUE(std::regex_search(whole, g, step));
    const double margin = 0.25 * std::stod(g[1]) * std::stod(k[1]) - 0.01;
    double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), gridLine); it != std::sregex_iterator(); ++it)
      for (int end : {1, 3}) {
        left = std::min(left, std::stod((*it)[end]));
        right = std::max(right, std::stod((*it)[end]));
        top = std::min(top, std::stod((*it)[end + 1]));
        bottom = std::max(bottom, std::stod((*it)[end + 1]));
      }
    // The start dot stands on the path too.
    std::vector<std::pair<double, double>> points;
    const std::regex start("<circle class=\"start\" cx=\"([-0-9.]+)\" cy=\"([-0-9.]+)\"");
    std::smatch s;
    ASSERT_TRUE(std::regex_search(svg, s, start));
    points.emplace_back(std::stod(s[1]), std::stod(s[2]));
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), moveLine); it != std::sregex_iterator(); ++it)
      for (int end : {1, 3}) points.emplace_back(std::stod((*it)[end]), std::stod((*it)[end + 1]));
    for (const auto& [x, y] : points) {
      EXPECT_GE(x - left, margin);
      EXPECT_GE(right - x, margin);
      EXPECT_GE(y - top, margin);
      EXPECT_GE(bottom - y, margin);
    }
  }
}

// The legend names what the drawing shows: the start dot as it stands on
// the plot, and skippable blocks, whose moves lie over a pale band and
// whose marks have a dashed outline (a feed of a skippable block is no
// longer drawn like any feed); the other blocks are not marked.
TEST(MotionPlot, SkippableBlocksAndTheStartAreMarked) {
  const auto program = Compile(
      "N10 G01 X10\n"
      "/ N20 X20\n"
      "/ N30 G04 X1\n"
      "N40 X30\n");
  const auto path = motion_compiler::plot::Trace(*program, *Defaults(), Plane::kXY);
  ASSERT_EQ(path.segments.size(), 3u);
  EXPECT_FALSE(path.segments[0].optional);
  EXPECT_TRUE(path.segments[1].optional);
  EXPECT_FALSE(path.segments[2].optional);
  ASSERT_EQ(path.marks.size(), 1u);
  EXPECT_TRUE(path.marks[0].optional);
  const std::string svg = motion_compiler::plot::WriteSvg(path, Plane::kXY, "p.txt", {});
  // Each block's group as written: one line each.
  auto group = [&](const std::string& block) {
    const std::size_t at = svg.find("data-block=\"" + block + "\"");
    return at == std::string::npos ? std::string() : svg.substr(at, svg.find('\n', at) - at);
  };
  for (const char* plain : {"N10", "N40"}) {
    EXPECT_EQ(group(plain).find("optional"), std::string::npos) << plain;
    EXPECT_EQ(group(plain).find("dasharray"), std::string::npos) << plain;
  }
  const std::string n20 = group("N20");
  EXPECT_NE(n20.find("data-optional=\"1\""), std::string::npos) << n20;
  // The band beneath, then the feed, over the same two ends.
  std::smatch m;
  ASSERT_TRUE(std::regex_search(
      n20, m,
      std::regex("<line class=\"optional\" (x1=[^/]*)/><line class=\"feed\" (x1=[^/]*)/>")))
      << n20;
  EXPECT_EQ(m[1].str(), m[2].str());
  const std::string n30 = group("N30");
  EXPECT_NE(n30.find("data-optional=\"1\""), std::string::npos) << n30;
  EXPECT_NE(n30.find("stroke-dasharray=\"3 2\""), std::string::npos) << n30;
  // The legend: the start dot in the form it has on the plot, and both
  // marks of skippable blocks.
  const std::size_t legend = svg.find("<g class=\"legend\">");
  ASSERT_NE(legend, std::string::npos);
  const std::string key = svg.substr(legend);
  EXPECT_NE(key.find("<circle class=\"start\""), std::string::npos);
  EXPECT_NE(key.find(">start X0 Y0 Z0<"), std::string::npos);
  EXPECT_NE(key.find("<line class=\"optional\""), std::string::npos);
  EXPECT_NE(key.find(">skippable move (/)<"), std::string::npos);
  EXPECT_NE(key.find(">skippable mark (/)<"), std::string::npos);
  EXPECT_NE(svg.substr(0, legend).find("<circle class=\"start\""), std::string::npos);
}

}  // namespace

namespace {

// The grid's numbers read as the lines they stand at, however small the
// span: each one once, one step apart, and the step named is no "0".
TEST(MotionPlot, GridNumbersOfTinySpansStayApart) {
  const std::regex across("text-anchor=\"middle\">([-0-9.]+)</text>");
  const std::regex up("text-anchor=\"end\">([-0-9.]+)</text>");
  const std::regex step(">grid ([-0-9.]+) ");
  for (const char* moves : {"N10 G01 X0.005 Y0.005\n", "N10 G01 X0.001 Y0.001\n", "N10 G01 X0.001\n",
                            "N10 G01 X0.002 Y-0.003\n", "N10 G01 X12.345 Y0.002\n",
                            "N10 G01 X5000 Y-3000\n"}) {
    SCOPED_TRACE(moves);
    const auto program = Compile(moves);
    const auto path = motion_compiler::plot::Trace(*program, *Defaults(), Plane::kXY);
    const std::string svg = motion_compiler::plot::WriteSvg(path, Plane::kXY, "p.txt", {});
    const std::string grid = svg.substr(0, svg.find("</g>"));
    std::smatch s;
    ASSERT_TRUE(std::regex_search(svg, s, step));
    const double gridStep = std::stod(s[1]);
    EXPECT_GT(gridStep, 0);
    for (const std::regex* labels : {&across, &up}) {
      std::vector<std::string> texts;
      for (auto it = std::sregex_iterator(grid.begin(), grid.end(), *labels); it != std::sregex_iterator(); ++it)
        texts.push_back((*it)[1]);
      ASSERT_GE(texts.size(), 2u);
      for (std::size_t i = 1; i < texts.size(); ++i) {
        const double gap = std::fabs(std::stod(texts[i]) - std::stod(texts[i - 1]));
        EXPECT_NEAR(gap, gridStep, gridStep * 1e-6) << texts[i - 1] << " " << texts[i];
        EXPECT_NE(texts[i], "-0");
      }
    }
  }
}

}  // namespace
