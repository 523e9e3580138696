// motion_compiler plot tests: the path traced from a compiled program
// (modal G functions, absolute and incremental positions, arcs, dwell,
// subprogram calls, moves out of the plane) and what its SVG carries.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CCompiler.h"
#include "MotionFixtures.h"
#include "plot/MotionPlot.h"

namespace {

using motion_compiler::plot::Mark;
using motion_compiler::plot::Plane;
using motion_compiler::plot::Segment;

// Runs one program text through a compiler of its own, so no modal state carries over between
// calls. A non-zero result is reported with the text but doesn't end the test: EXPECT_EQ goes on,
// and the caller still gets the program object, however much of it was filled.
std::shared_ptr<axlion::CControlProgram> Compile(const std::string& text) {
  motion_compiler::CCompiler c;
  auto program = std::make_shared<axlion::CControlProgram>();
  c.mObjControlDefaults(motion_test::MakeDefaults());
  c.mObjControlProgram(program);
  c.Text(automation::Variant(text));
  EXPECT_EQ(c.CompileToCControl(), 0) << text;
  return program;
}

TEST(MotionPlot, TracesModalMovesInThePlane) {
  // Each block leans on the ones before it. N20 gives no Y and so stays at Y20, and N40 steps back
  // by 5 from X30 Y40 to X25 Y35. The G90 in N50 matters: under G91 its X50 Y40 would end at X75
  // Y75.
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
  // Every row starts where the one above ends, the first at the origin. N70 to N90 have no row
  // because they yield marks.
  const Expect expected[] = {
      {Segment::Type::kRapid, 0, 0, 10, 20, 10},   {Segment::Type::kFeed, 10, 20, 30, 20, 20},
      {Segment::Type::kFeed, 30, 20, 30, 40, 30},  {Segment::Type::kFeed, 30, 40, 25, 35, 40},
      {Segment::Type::kArcCw, 25, 35, 50, 40, 50}, {Segment::Type::kArcCcw, 50, 40, 30, 40, 60},
  };
  // Must stop the test on a mismatch, since the loop indexes the segments by the expected count.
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
    // rfind from position 0 can match only at the start, and the trailing space keeps N10 from
    // matching N100.
    EXPECT_EQ(s.title.rfind("N" + std::to_string(e.number) + " ", 0), 0u) << s.title;
  }
  EXPECT_NE(path.segments[3].title.find("G91 incremental"), std::string::npos);
  // N50 gives an end point but no radius or centre.
  EXPECT_NE(path.segments[4].title.find("half circle over its chord"), std::string::npos);
  ASSERT_EQ(path.marks.size(), 3u);
  EXPECT_EQ(path.marks[0].type, Mark::Type::kAcross);
  EXPECT_EQ(path.marks[0].number, 70);
  EXPECT_EQ(path.marks[1].type, Mark::Type::kDwell);
  // The X1.5 of a G04 block is the dwell time, so X remains 30. Z-1 comes from N70, though this
  // plane doesn't show it.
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
  // The same program is traced three times, and each trace has to start again from zero.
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
  // Filled by hand: the program above compiles and has only two lines. The angle brackets are
  // there to be escaped in the SVG text.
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
  // With no G71 traced, the axis title falls back to a neutral unit.
  EXPECT_NE(empty.find("Z [program units]"), std::string::npos);
  // A path of zero extent could turn a scale into a division by zero, which would print as nan or
  // inf.
  EXPECT_EQ(empty.find("nan"), std::string::npos);
  EXPECT_EQ(empty.find("inf"), std::string::npos);
}

}  // namespace
