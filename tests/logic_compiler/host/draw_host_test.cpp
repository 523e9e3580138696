// logicc draw as a user runs it: one drawing on standard output or in a
// file, several in a folder with their index, and the refusals (a text the
// reader refuses, a name drawn twice, several files without a folder, an
// output that is an input) that leave no file behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/logicc_run.h"

namespace {

using logicc_test::Folder;
using logicc_test::Logicc;
using logicc_test::Slurp;
using logicc_test::Spit;

constexpr char kLd[] = "block MOTOR main ld\nrung\n  LD %I1\n  ANDN %I2\n  ST %Q1\n";
constexpr char kLad[] = "* C:%I1 -/LRB Q:%Q1\n| C:%I2 -/LT\n";

TEST(DrawHost, OneDrawingOnStandardOutputOrInItsFile) {
  Folder f;
  Spit(f / "motor.blk", kLd);
  const auto printed = Logicc(f, {"draw", "--cpu", "MOX-1L", "motor.blk"});
  ASSERT_EQ(printed.status, 0) << printed.err;
  EXPECT_EQ(printed.out.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg ", 0), 0u);
  EXPECT_NE(printed.out.find("<title>ANDN %I2</title>"), std::string::npos);
  EXPECT_NE(printed.out.find("data-kind=\"coil\" data-op=\"%Q1\""), std::string::npos);
  const auto written = Logicc(f, {"draw", "--cpu", "MOX-1L", "-o", "m.svg", "motor.blk"});
  ASSERT_EQ(written.status, 0) << written.err;
  EXPECT_EQ(Slurp(f / "m.svg"), printed.out);
  EXPECT_EQ(f.Names(), (std::vector<std::string>{"m.svg", "motor.blk"}));
}

TEST(DrawHost, SeveralDrawingsInAFolderWithTheirIndex) {
  Folder f;
  Spit(f / "motor.blk", kLd);
  Spit(f / "belt.lad", kLad);
  const auto r = Logicc(f, {"draw", "--cpu", "MOX-1L", "-o", "out", "motor.blk", "belt.lad"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "out/index.html: 2 drawings\n");
  const std::string index = Slurp(f / "out/index.html");
  EXPECT_NE(index.find("<a href=\"MOTOR.svg\">MOTOR.svg</a>"), std::string::npos);
  EXPECT_NE(index.find("<a href=\"belt.svg\">belt.svg</a>"), std::string::npos);
  // The drawings stand in the index as written in their files.
  const std::string belt = Slurp(f / "out/belt.svg");
  EXPECT_NE(index.find(belt.substr(belt.find('\n') + 1)), std::string::npos);
  EXPECT_NE(belt.find("<title>C:%I2 contact (rung 1, row 1, column 1)</title>"), std::string::npos);
}

TEST(DrawHost, RefusalsLeaveNoFile) {
  Folder f;
  Spit(f / "motor.blk", kLd);
  Spit(f / "bad.lad", "* C:%I1 ZZ:%I2\n");
  Spit(f / "bad.blk", "block B main ld\n  FROB %I1\n");
  const struct {
    std::vector<std::string> args;
    int status;
    std::string error;
  } cases[] = {
      {{"draw", "-o", "out", "motor.blk", "bad.lad"}, 2, "logicc: error: no --cpu given"},
      {{"draw", "--cpu", "MOX-1L", "-o", "out", "motor.blk", "bad.lad"}, 1,
       "bad.lad:1:2: error: unknown cell code \"ZZ\"\n"},
      {{"draw", "--cpu", "MOX-1L", "-o", "out", "bad.blk"}, 1, "bad.blk:2:3: error 8321:"},
      {{"draw", "--cpu", "MOX-1L", "-o", "out", "motor.blk", "motor.blk"}, 2,
       "logicc: error: two files draw the block MOTOR: one drawing each is written\n"},
      {{"draw", "--cpu", "MOX-1L", "motor.blk", "motor.blk"}, 2,
       "logicc: error: several files are drawn into a folder: give -o DIR\n"},
      {{"draw", "--cpu", "MOX-1L", "-o", "motor.blk", "motor.blk"}, 2, "motor.blk"},
  };
  for (const auto& c : cases) {
    const auto r = Logicc(f, c.args);
    EXPECT_EQ(r.status, c.status) << c.args.back() << "\n" << r.err;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    EXPECT_EQ(f.Names(), (std::vector<std::string>{"bad.blk", "bad.lad", "motor.blk"})) << r.err;
    EXPECT_EQ(Slurp(f / "motor.blk"), kLd);
  }
}

}  // namespace
