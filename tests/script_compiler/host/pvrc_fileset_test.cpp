// script_compiler tests: the files of one pvrc run are one set. Every output
// (objects, make rules) is checked against every input the run reads
// (sources and include files) and against each other before anything is put
// in place; a stop before the last rename keeps every earlier file, one
// after it leaves the finished run's status; -v names what was written;
// names the library's lists cannot carry are refused as usage mistakes.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "hostrun.h"

namespace pvrc::hosttest {
namespace {

const char kGood[] = "number n;\nprogram n = 1; endprogram\n";

class PvrcFileSet : public HostFolderTest {
 protected:
  PvrcFileSet() : HostFolderTest("pvrc-fileset-") {}
  // Every entry of the folder (temporaries included) with its bytes.
  std::vector<std::pair<std::string, std::string>> snapshot() {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& e : fs::directory_iterator(dir_))
      files.emplace_back(e.path().filename().string(),
                         e.is_regular_file() ? read(e.path().filename().string()) : "<folder>");
    std::sort(files.begin(), files.end());
    return files;
  }
};

TEST_F(PvrcFileSet, OutputsThatAreInputsOrTwiceAreRefusedBeforeAnythingIsWritten) {
  put("setup.rh", "number q;\n");
  put("s.rul", "#include \"setup.rh\"\n" + std::string(kGood));
  put("x.d", "number q;\n");
  put("x.rul", "#include \"x.d\"\n" + std::string(kGood));
  put("y.rul", kGood);
  put("y.d", kGood);
  put("l.rul", kGood);
  put("a.obs", "number q;\n");  // an include file that has an object's name
  put("b.rul", "#include \"a.obs\"\n" + std::string(kGood));
  put("a.rul", kGood);
  put("x.src", kGood);
  const struct {
    std::vector<std::string> args;
    std::string reason;
  } cases[] = {
      // The rule file named by -MF, or beside the object, is an include file.
      {{"compile", "-MD", "-MF", "setup.rh", "-o", "s.obs", "s.rul"}, "pvrc: error: setup.rh: would replace"},
      {{"compile", "-MD", "x.rul"}, "pvrc: error: x.d: would replace"},
      // The rule file of the first source is the second source.
      {{"compile", "-MD", "y.rul", "y.d"}, "pvrc: error: y.d: would replace the source y.d"},
      // The rule file is the object.
      {{"compile", "-MD", "-MF", "l.obs", "-o", "l.obs", "l.rul"}, "pvrc: error: l.obs: written twice"},
      // a's object would replace b's include file.
      {{"compile", "b.rul", "a.rul"}, "pvrc: error: a.obs: would replace"},
      {{"compile", "a.rul", "b.rul"}, "pvrc: error: a.obs: would replace"},
      // Two sources, one object name.
      {{"compile", "x.rul", "x.src"}, "pvrc: error: x.obs: written twice by this run (for x.rul and x.src)"},
  };
  for (const auto& c : cases) {
    const auto before = snapshot();
    const Outcome o = run(c.args);
    EXPECT_EQ(o.status, 2) << c.args[2] << o.err;
    EXPECT_NE(o.err.find(c.reason), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("nothing written"), std::string::npos) << o.err;
    EXPECT_EQ(snapshot(), before) << o.err;
  }
}

// A stop at every create and rename point of a compile that writes an
// object and its rule: before the last rename the earlier files stay (130);
// from the first rename on, the run finishes with both files (0). The
// signal is named as the README writes it, or numbered.
TEST_F(PvrcFileSet, StopsAtEveryPointKeepTheSetWhole) {
  put("l.rul", kGood);
  put("l.obs", "earlier object");
  put("l.d", "earlier rule");
  for (const std::string at : {"SIGINT:create:1", "INT:create:2", "2:create:2", "15:create:1"}) {
    const auto before = snapshot();
    const Outcome o = run({"compile", "-MD", "-o", "l.obs", "l.rul"}, {"PLC_TEST_SIGNAL_AT=" + at});
    EXPECT_EQ(o.status, at.rfind("15", 0) == 0 ? 143 : 130) << at << o.err;
    EXPECT_EQ(snapshot(), before) << at;
  }
  for (const std::string at : {"SIGINT:rename:1", "2:rename:2", "SIGTERM:rename:1"}) {
    put("l.obs", "earlier object");
    put("l.d", "earlier rule");
    const Outcome o = run({"compile", "-MD", "-o", "l.obs", "l.rul"}, {"PLC_TEST_SIGNAL_AT=" + at});
    EXPECT_EQ(o.status, 0) << at << o.err;
    EXPECT_EQ(read("l.d"), "l.obs: \\\n  l.rul\n") << at;
    EXPECT_NE(read("l.obs"), "earlier object") << at;
    EXPECT_EQ(snapshot().size(), 3u) << at;  // no temporary left
  }
  // A rule file that cannot be written refuses the run before the object
  // is replaced.
  fs::remove(dir_ / "l.d");
  fs::create_directory(dir_ / "l.d");
  put("l.obs", "earlier object");
  const auto before = snapshot();
  const Outcome o = run({"compile", "-MD", "-o", "l.obs", "l.rul"});
  EXPECT_EQ(o.status, 2);
  EXPECT_NE(o.err.find("pvrc: error: l.d: is a directory"), std::string::npos) << o.err;
  EXPECT_EQ(snapshot(), before);
}

// A link's script, map and debug file come from one link, however many
// links run at once onto them.
TEST_F(PvrcFileSet, ConcurrentLinksLeaveTheFilesOfOne) {
  put("a.rul", "number n;\nprogram n = 1; endprogram\n");
  put("b.rul", "number n, m;\nprogram n = 2; m = 3; endprogram\n");
  ASSERT_EQ(run({"compile", "a.rul", "b.rul"}).status, 0);
  // The files of each link alone, under the names the concurrent runs write.
  for (const std::string which : {"a", "b"}) {
    ASSERT_EQ(run({"link", "-g", "-o", "out.pvx", which + ".obs"}).status, 0);
    fs::copy_file(dir_ / "out.pvx", dir_ / ("r" + which + ".pvx"));
    fs::copy_file(dir_ / "out.dbg", dir_ / ("r" + which + ".dbg"));
  }
  for (int round = 0; round < 6; ++round) {
    std::vector<std::unique_ptr<Child>> children;
    for (int i = 0; i < 6; ++i) {
      Request r;
      r.args = {"link", "-g", "-o", "out.pvx", i % 2 ? "b.obs" : "a.obs"};
      children.push_back(std::make_unique<Child>(dir_, r));
    }
    for (auto& c : children) EXPECT_EQ(c->finish().status, 0);
    const std::string which = read("out.pvx") == read("ra.pvx") ? "ra" : "rb";
    EXPECT_EQ(read("out.pvx"), read(which + ".pvx")) << round;
    EXPECT_EQ(read("out.dbg"), read(which + ".dbg")) << round;
  }
}

TEST_F(PvrcFileSet, VerboseNamesWhatWasWritten) {
  put("a.rul", kGood);
  Outcome c = run({"compile", "-v", "-MD", "-o", "a.obs", "a.rul"});
  EXPECT_EQ(c.status, 0) << c.err;
  EXPECT_EQ(c.out, "wrote a.obs\nwrote a.d\n");
  Outcome l = run({"--verbose", "link", "-g", "-o", "a.pvx", "a.obs"});
  EXPECT_EQ(l.status, 0) << l.err;
  EXPECT_EQ(l.out, "wrote a.pvx\nwrote a.map\nwrote a.dbg\n");
  Outcome b = run({"lib", "--verbose", "-o", "a.obl", "a.obs"});
  EXPECT_EQ(b.status, 0) << b.err;
  EXPECT_EQ(b.out, "wrote a.obl\n");
  // A product on standard output keeps it clean: the names go to standard error.
  Outcome s = run({"compile", "-v", "-o", "-", "a.rul"});
  EXPECT_EQ(s.status, 0) << s.err;
  EXPECT_EQ(s.out, read("a.obs"));
  // Without -v a run that went well says nothing.
  Outcome q = run({"compile", "-o", "a.obs", "a.rul"});
  EXPECT_EQ(q.out + q.err, "");
}

TEST_F(PvrcFileSet, NamesTheListsCannotCarryAreUsageMistakes) {
  put("a.rul", kGood);
  ASSERT_EQ(run({"compile", "a.rul"}).status, 0);
  put("a;b.obs", read("a.obs"));
  const struct {
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      {{"compile", ""}, "pvrc: error: an empty source file name names nothing"},
      {{"link", "-o", "x.pvx", ""}, "pvrc: error: an empty input file name names nothing"},
      {{"link", "-o", "x.pvx", "a.obs", ""}, "pvrc: error: an empty input file name names nothing"},
      {{"lib", "-o", "x.obl", ""}, "pvrc: error: an empty input file name names nothing"},
      {{"link", "-o", "x.pvx", "a;b.obs"},
       "pvrc: error: 'a;b.obs': a file name holding ';' cannot be an input (rename it)"},
      {{"lib", "-o", "x.obl", "a;b.obs"},
       "pvrc: error: 'a;b.obs': a file name holding ';' cannot be an input (rename it)"},
      {{"compile", "--code-page=12345", "a.rul"},
       "pvrc: error: --code-page: 12345 is no code page pvrc reads"},
      {{"compile", "--code-page=0", "a.rul"}, "pvrc: error: --code-page: 0 is no code page pvrc reads"},
  };
  for (const auto& c : cases) {
    const auto before = snapshot();
    const Outcome o = run(c.args);
    EXPECT_EQ(o.status, 2) << o.err;
    EXPECT_EQ(o.err.rfind(c.line, 0), 0u) << o.err;
    EXPECT_EQ(snapshot(), before);
  }
  for (const char* page : {"65001", "932", "1252", "28591"})
    EXPECT_EQ(run({"compile", std::string("--code-page=") + page, "a.rul"}).status, 0) << page;
}

// -MD writes every name as make reads it back: blanks, '#' and ':'
// escaped, '$' doubled.
TEST_F(PvrcFileSet, RuleNamesAreEscapedForMake) {
  put("a:b c#$.rul", kGood);
  Outcome o = run({"compile", "-MD", "-MF", "r.d", "-o", "o:1.obs", "a:b c#$.rul"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(read("r.d"), "o\\:1.obs: \\\n  a\\:b\\ c\\#$$.rul\n");
  if (std::system("command -v make >/dev/null 2>&1") != 0) GTEST_SKIP() << "no make";
  // Read back by make: the object's rule names the source, which is there.
  put("Makefile", "include r.d\n");
  const std::string make = "cd '" + dir_.string() + "' && make -s -q 'o:1.obs'";
  EXPECT_EQ(std::system(make.c_str()), 0);
  fs::remove(dir_ / "a:b c#$.rul");
  EXPECT_NE(std::system((make + " 2>/dev/null").c_str()), 0);
}

}  // namespace
}  // namespace pvrc::hosttest
