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

using namespace logicc_test;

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
  EXPECT_EQ(r.out, "");  // quiet: -v tells the files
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
  Spit(f / "dangling.lad", "* C:%I1 Q:%Q1\n| -/LT\n");
  const struct {
    std::vector<std::string> args;
    int status;
    std::string error;
  } cases[] = {
      {{"draw", "-o", "out", "motor.blk", "bad.lad"}, 2, "logicc: error: no --cpu given"},
      {{"draw", "--cpu", "MOX-1L", "-o", "out", "motor.blk", "bad.lad"}, 1,
       "bad.lad:1:9: error 13310: unknown cell code \"ZZ\"\n"},
      {{"draw", "--cpu", "MOX-1L", "-o", "out", "bad.blk"}, 1, "bad.blk:2:3: error 8321:"},
      {{"draw", "--cpu", "MOX-1L", "-o", "out", "motor.blk", "motor.blk"}, 2,
       "logicc: error: two files draw the block MOTOR: one drawing each is written\n"},
      {{"draw", "--cpu", "MOX-1L", "motor.blk", "motor.blk"}, 2,
       "logicc: error: several files are drawn into a folder: give -o DIR\n"},
      {{"draw", "--cpu", "MOX-1L", "-o", "motor.blk", "motor.blk"}, 2, "motor.blk"},
      // A wire drawn up into a contact: the compile's dangling vertical.
      {{"draw", "-o", "out", "dangling.lad"}, 1,
       "dangling.lad:2:3: error 13018: Dangling vertical: the side up of '-' meets 'C:%I1', "
       "which is no wire cell; not drawn\n"},
  };
  for (const auto& c : cases) {
    const auto r = Logicc(f, c.args);
    EXPECT_EQ(r.status, c.status) << c.args.back() << "\n" << r.err;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    EXPECT_EQ(f.Names(),
              (std::vector<std::string>{"bad.blk", "bad.lad", "dangling.lad", "motor.blk"}))
        << r.err;
    EXPECT_EQ(Slurp(f / "motor.blk"), kLd);
  }
  // A block text's mistake stands with its source line and caret, as
  // compile prints it.
  const auto drawn = Logicc(f, {"draw", "--cpu", "MOX-1L", "bad.blk"});
  const auto compiled = Logicc(f, {"compile", "--cpu", "MOX-1L", "bad.blk"});
  EXPECT_NE(drawn.rawErr.find("\n    2 |   FROB %I1\n      |   ^"), std::string::npos) << drawn.rawErr;
  EXPECT_EQ(drawn.rawErr, compiled.rawErr);
}

// What a ladder user reads without the manual: a box's pins by the names
// its operands have (the older family's timer: its control block, reset
// and preset), a data-initialisation box's table, a constant as written
// with its type, and a block description's ladder with the names its
// declarations give (the matrix text alone does not know them).
TEST(DrawHost, DrawingsNameWhatTheyShow) {
  Folder f;
  const std::string x = std::string(PLC_SOURCE_DIR) + "/examples/logic_compiler/vesk/";
  for (const char* name : {"press.txt", "press.lad", "batch.lad", "recipe.lad"})
    std::filesystem::copy(x + name, f / name);
  // (The timer's VALUE holds no operand in its code: compile takes '-'.)
  Spit(f / "timer.blk", "block T main ld\nrung\n  LD %I1\n  LD %I2\n  TON %R20 - %R23 -> -\n  ST %Q1\n");
  const auto timer = Logicc(f, {"draw", "--cpu", "MOX-1L", "timer.blk"});
  ASSERT_EQ(timer.status, 0) << timer.err;
  std::vector<std::string> pins;
  for (std::size_t at = timer.out.find("class=\"sm pin\">"); at != std::string::npos;
       at = timer.out.find("class=\"sm pin\">", at + 1)) {
    const std::size_t from = timer.out.find('>', at) + 1;
    pins.push_back(timer.out.substr(from, timer.out.find('<', from) - from));
  }
  EXPECT_EQ(pins, (std::vector<std::string>{"EN", "CONTROL", "RESET", "PRESET", "ENO", "VALUE"}));
  const auto batch = Logicc(f, {"draw", "batch.lad"});
  ASSERT_EQ(batch.status, 0) << batch.err;
  EXPECT_NE(batch.out.find("data-kind=\"box\" data-op=\"#3 =1,2,-3\""), std::string::npos);
  const auto recipe = Logicc(f, {"draw", "recipe.lad"});
  ASSERT_EQ(recipe.status, 0) << recipe.err;
  EXPECT_NE(recipe.out.find("data-op=\"#0,2f1\""), std::string::npos);
  const auto lone = Logicc(f, {"draw", "press.lad"});
  EXPECT_EQ(lone.status, 1);
  EXPECT_EQ(lone.err, "press.lad:2:3: error 13347: no member chains here: \"Cfg.enable\"\n");
  const auto press = Logicc(f, {"draw", "-o", "out", "press.txt"});
  ASSERT_EQ(press.status, 0) << press.err;
  const std::string svg = Slurp(f / "out/Press.svg");
  for (const char* op : {"Cfg.enable", "Cfg.jog", "Cfg.speed", "Cfg.range.high", "Cfg.range.low.15",
                         "Cfg.stops[2]"})
    EXPECT_NE(svg.find(std::string("data-op=\"") + op + "\""), std::string::npos) << op;
  EXPECT_NE(svg.find("(block description press.txt, ladder press.lad)"), std::string::npos);
  // The ladder it names is an input of the run like the description.
  std::filesystem::copy(f / "press.lad", f / "Press.svg");
  std::string described = Slurp(f / "press.txt");
  described.replace(described.find("matrix press.lad"), 16, "matrix Press.svg");
  Spit(f / "press2.txt", described);
  const auto self = Logicc(f, {"draw", "-o", ".", "press2.txt"});
  EXPECT_EQ(self.status, 2);
  EXPECT_NE(self.err.find("is also an input of this run"), std::string::npos) << self.err;
  EXPECT_EQ(Slurp(f / "Press.svg"), Slurp(x + "press.lad"));
}

// A block file is drawn rung by rung as the rung map beside it has them
// (the same rungs as its block text), a timer's reset path from the rail on
// the reset's row; without a rung map, or with one that does not fit the
// block file, it is one rung, and the subtitle says why.
TEST(DrawHost, ABlockFileIsDrawnRungByRungFromItsRungMap) {
  Folder f;
  const std::string x = std::string(PLC_SOURCE_DIR) + "/examples/logic_compiler/";
  std::filesystem::copy(x + "ld_to_il.blk", f / "press.blk");
  std::filesystem::copy(x + "ld_rungs.blk", f / "conveyor.blk");
  ASSERT_EQ(Logicc(f, {"compile", "--cpu", "MOX-1L", "-o", "PRESS.pdt", "press.blk"}).status, 0);
  ASSERT_EQ(Logicc(f, {"compile", "--cpu", "MOX-1L", "-o", "CONVEYOR.pdt", "conveyor.blk"}).status, 0);
  // The conveyor's block file draws as its text does (the drawings differ
  // in their subtitles only).
  auto body = [](const std::string& svg) { return svg.substr(svg.find("<g class=\"rails\">")); };
  const auto text = Logicc(f, {"draw", "--cpu", "MOX-1L", "conveyor.blk"});
  const auto file = Logicc(f, {"draw", "--cpu", "MOX-1L", "CONVEYOR.pdt"});
  ASSERT_EQ(file.status, 0) << file.err;
  EXPECT_NE(file.out.find("decompiled; rungs from CONVEYOR.nob"), std::string::npos);
  EXPECT_EQ(body(file.out), body(text.out));
  // The press's three rungs; its timer's reset (%I8) comes to the pin IN2
  // on a row of its own, as in the text's drawing (the block file holds no
  // timer output: the box is narrower).
  const auto press = Logicc(f, {"draw", "--cpu", "MOX-1L", "PRESS.pdt"});
  ASSERT_EQ(press.status, 0) << press.err;
  EXPECT_NE(press.out.find("<title>rung 3</title>"), std::string::npos);
  EXPECT_NE(press.out.find("data-flow-in=\"140 374;140 430\""), std::string::npos);
  EXPECT_NE(Logicc(f, {"draw", "--cpu", "MOX-1L", "press.blk"}).out.find("data-flow-in=\"140 374;140 430\""),
            std::string::npos);

  // A rung start moved into an instruction: the map does not fit.
  std::string nob = Slurp(f / "PRESS.nob");
  ASSERT_GE(nob.size(), 64u);
  const std::string own = nob;
  ++nob[48 + 2];  // the first rung one byte longer
  ++nob[56];      // the second one byte later
  --nob[56 + 2];  // and one byte shorter: the rungs still end where the code does
  Spit(f / "PRESS.nob", nob);
  const auto moved = Logicc(f, {"draw", "--cpu", "MOX-1L", "PRESS.pdt"});
  ASSERT_EQ(moved.status, 0) << moved.err;
  EXPECT_NE(moved.out.find("its rung map PRESS.nob does not fit it: drawn as one rung"),
            std::string::npos);
  EXPECT_EQ(moved.out.find("<title>rung 2</title>"), std::string::npos);
  // A rung map whose rungs do not end where the block's code ends is
  // another block file's (another version's): not used.
  nob = own;
  ++nob[56 + 2];
  Spit(f / "PRESS.nob", nob);
  const auto foreign = Logicc(f, {"draw", "--cpu", "MOX-1L", "PRESS.pdt"});
  ASSERT_EQ(foreign.status, 0) << foreign.err;
  EXPECT_NE(foreign.out.find("its rung map PRESS.nob belongs to another block file"),
            std::string::npos);
  EXPECT_EQ(foreign.out.find("<title>rung 2</title>"), std::string::npos);
  std::filesystem::remove(f / "PRESS.nob");
  const auto lone = Logicc(f, {"draw", "--cpu", "MOX-1L", "PRESS.pdt"});
  ASSERT_EQ(lone.status, 0) << lone.err;
  EXPECT_NE(lone.out.find("no rung map beside it: drawn as one rung"), std::string::npos);
  EXPECT_EQ(lone.out.find("<title>rung 2</title>"), std::string::npos);
}

// A contact or coil of a fixed system bit (the list compiler codes LDON as
// LD %S7, LDFS as LD %S32, ...) shows that bit as its operand, as one of an
// operand would, on both generations.
TEST(DrawHost, FixedBitFormsShowTheirSystemBit) {
  Folder f;
  Spit(f / "g3.blk",
       "block FIX main ld\nrung\n  LDFS\n  STFS\nrung\n  LDON\n  ANDON\n  ORFS\n  ORON\n"
       "  ST %Q1\nrung\n  LDNFS\n  ST %Q2\n");
  Spit(f / "g2.blk", "block FIX main ld\nrung\n  LDFS\n  STFS\nrung\n  LDON\n  ORFS\n  ST %Q1\n");
  const struct {
    const char* cpu;
    const char* file;
    std::vector<std::string> elements;  // kind, variant and operand of each, in order
  } cases[] = {
      {"MOX-1L",
       "g3.blk",
       {"contact %S32 LDFS", "coil %S32 STFS", "contact %S7 LDON", "contact %S7 ANDON",
        "contact %S32 ORFS", "contact %S7 ORON", "coil %Q1 ST %Q1", "contact/ %S32 LDNFS",
        "coil %Q2 ST %Q2"}},
      {"KVTC2-R1L", "g2.blk", {"contact %S32 LDFS", "coil %S32 STFS", "contact %S7 LDON",
                               "contact %S32 ORFS", "coil %Q1 ST %Q1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cpu);
    const auto r = Logicc(f, {"draw", "--cpu", c.cpu, c.file});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> elements;
    const std::string kKind = "data-kind=\"";
    for (std::size_t at = r.out.find(kKind); at != std::string::npos; at = r.out.find(kKind, at + 1)) {
      const std::size_t end = r.out.find('>', at);
      const std::string head = r.out.substr(at, end - at);
      const auto attribute = [&](const std::string& name) {
        const std::size_t from = head.find(name + "=\"");
        if (from == std::string::npos) return std::string();
        const std::size_t start = from + name.size() + 2;
        return head.substr(start, head.find('"', start) - start);
      };
      const std::string kind = attribute("data-kind");
      if (kind != "contact" && kind != "coil") continue;
      const std::size_t title = r.out.find("<title>", end) + 7;
      elements.push_back(kind + attribute("data-variant") + " " + attribute("data-op") + " " +
                         r.out.substr(title, r.out.find("</title>", title) - title));
    }
    EXPECT_EQ(elements, c.elements);
  }
}

// A zero byte in a block description's line (a matrix file name cut at
// it, `matrix c.lad\0.junk`, once drew c.lad) stops draw as it stops
// vesk-pdt: at its line, its column named, nothing written.
TEST(DrawHost, AZeroByteInADescriptionIsRefusedAtItsLine) {
  Folder f;
  Spit(f / "c.lad", kLad);
  Spit(f / "z.txt", std::string("name Z\nmatrix c.lad\0.junk\n", 26));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"draw", "-o", "out", "z.txt"},
        std::vector<std::string>{"vesk-pdt", "-o", "out", "z.txt"}}) {
    const auto r = Logicc(f, args);
    EXPECT_EQ(r.status, 1) << args[0];  // a mistake in the input
    EXPECT_NE(r.err.find("z.txt:2: error 13436: the line holds a zero byte at column 13"),
              std::string::npos)
        << args[0] << "\n" << r.err;
    EXPECT_EQ(f.Names(), (std::vector<std::string>{"c.lad", "z.txt"})) << args[0];
  }
}

}  // namespace

namespace {

// A block text is read and judged as compile judges it: the same
// refusal with the same numbers and ranges, or a drawing of what compile
// takes (with the ladder the list means, or its list with a note).
TEST(DrawHost, ABlockTextIsJudgedAsCompileJudgesIt) {
  const struct {
    const char* cpu;
    const char* body;
    const char* drawn;  // in the SVG when both take it; nullptr: both refuse
  } cases[] = {
      {"KVTC2-R1L", "  LD %I1\n  UPCTR %R20 - %R23 -> %R24\n  ST %Q1\n", nullptr},
      {"MOX-1L", "  LD %I1\n  ADD %R40000 %R2 -> %R3\n  ST %Q1\n", nullptr},
      {"MOX-1L", "  LD %I1\n  ADD %R0 %R2 -> %R3\n  ST %Q1\n", nullptr},
      {"MOX-1L", "  LD %I1\n  LD %I2\n  XORBLK\n  ST %Q2\n",
       "drawn as its list: XORBLK: an exclusive or, which a ladder draws only by repeating its "
       "paths"},
      {"MOX-1L", "  LD %I1\n  XOR %I2\n  ST %Q2\n", "drawn as its list: XOR %I2: an exclusive or"},
      {"MOX-1L", "  LD %I1\n  LD %I2\n  ANDNBLK\n  ST %Q2\n", "<title>ANDNBLK</title>"},
      {"MOX-1L", "  LD %I1\n  LD %I2\n  NOT\n  ST %Q2\n",
       "LD %I1: the list takes the flow of this path to no output (it ends unused)"},
      // Both paths of the timer start at the rail: drawn as a ladder.
      {"MOX-1L", "  LD %I1\n  LD %I4\n  TON %R11 - %R13\n  OR %I2\n  ST %Q1\n",
       "<title>TON %R11:6 - %R13</title>"},
  };
  for (const auto& c : cases) {
    Folder f;
    Spit(f / "b.blk", std::string("block B main ld\naccumulators %M1001 4 %R9001 4\nrung\n") + c.body);
    const auto compiled = Logicc(f, {"compile", "--cpu", c.cpu, "-o", "o", "b.blk"});
    const auto drawn = Logicc(f, {"draw", "--cpu", c.cpu, "b.blk"});
    EXPECT_EQ(drawn.status, compiled.status) << c.body << compiled.err << drawn.err;
    if (!c.drawn) {
      EXPECT_EQ(compiled.status, 1) << c.body;
      EXPECT_EQ(drawn.err, compiled.err) << c.body;
      EXPECT_EQ(drawn.out, "");
    } else {
      EXPECT_EQ(compiled.status, 0) << c.body << compiled.err;
      EXPECT_EQ(drawn.err, "") << c.body;
      EXPECT_NE(drawn.out.find(c.drawn), std::string::npos) << c.body;
      if (std::string(c.drawn).find("drawn as") == std::string::npos) {
        EXPECT_EQ(drawn.out.find("drawn as its list"), std::string::npos) << c.body;
      }
    }
  }
}

}  // namespace

namespace {

// A description of a block without a ladder says what the block is.
TEST(DrawHost, ABlockWithoutALadderSaysWhatItIs) {
  Folder f;
  Spit(f / "mixer.txt", "name Mixer\ntype 9\n");
  const auto r = Logicc(f, {"draw", "mixer.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "mixer.txt: error 13432: only a ladder block (type 1) has a matrix: block Mixer is a "
            "structured-text block (type 9), which has no ladder to draw\n");
}

}  // namespace
