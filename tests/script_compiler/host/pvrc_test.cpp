// script_compiler tests: the pvrc host as a user of compiler tools meets
// it: the command-line convention (getopt forms, --help and --version,
// named usage errors, "-" and "-o -"), diagnostics on standard error, the
// exit statuses, the messages of the user's language, and every output
// written whole or not at all (never over an input or a device, kept by a
// failed, limited, interrupted or killed run). Runs the built host in child
// processes; skipped when it is absent.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "hostrun.h"
#include "inet/inet_errors.h"
#include "inet/testserver.h"

namespace pvrc::hosttest {
namespace {

const char kGood[] = "number n;\nprogram n = 1; endprogram\n";
const char kBad[] = "number n;\nprogram n = x; endprogram\n";

class PvrcHost : public HostFolderTest {
 protected:
  PvrcHost() : HostFolderTest("pvrc-") {}
  // The files of the folder (temporaries included).
  std::vector<std::string> files() {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
};

std::string firstline(const std::string& text) { return text.substr(0, text.find('\n')); }

TEST_F(PvrcHost, HelpAndVersionGoToStandardOutput) {
  struct Case {
    std::vector<std::string> args;
    const char* usage;
  } cases[] = {
      {{"--help"}, "usage: pvrc [--help] [--version] [--verbose] COMMAND [OPTION]... ARGUMENT..."},
      {{"-h"}, "usage: pvrc [--help] [--version] [--verbose] COMMAND [OPTION]... ARGUMENT..."},
      {{"compile", "--help"}, "usage: pvrc compile [OPTION]... SOURCE..."},
      {{"compile", "a.rul", "-h"}, "usage: pvrc compile [OPTION]... SOURCE..."},
      {{"link", "--help"}, "usage: pvrc link [OPTION]... -o OUTPUT INPUT..."},
      {{"lib", "-h"}, "usage: pvrc lib [OPTION]... -o LIBRARY OBJECT..."},
  };
  for (const Case& c : cases) {
    Outcome o = run(c.args);
    EXPECT_EQ(o.status, 0) << c.args[0];
    EXPECT_EQ(firstline(o.out), c.usage);
    EXPECT_EQ(o.err, "");
  }
  Outcome v = run({"--version"});
  EXPECT_EQ(v.status, 0);
  EXPECT_TRUE(std::regex_match(v.out, std::regex("pvrc [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << v.out;
  // Standard output that takes nothing is an error, not a silent success.
  Request full;
  full.args = {"--help"};
  full.out = Stdout::full;
  Outcome f = run(full);
  EXPECT_EQ(f.status, 2);
  EXPECT_EQ(f.err, "pvrc: error: standard output: No space left on device\n");
}

TEST_F(PvrcHost, UsageErrorsAreNamedAndExitTwo) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
    const char* hint;  // the command of the hint, or "" for pvrc itself
  } cases[] = {
      {{}, "no command given", ""},
      {{"frobnicate"}, "unknown command 'frobnicate'", ""},
      {{"--frob"}, "unknown option '--frob'", ""},
      {{"compile", "--frob=3", "a.rul"}, "unknown option '--frob'", "compile"},
      {{"compile", "-x", "a.rul"}, "unknown option '-x'", "compile"},
      {{"compile"}, "no source file", "compile"},
      {{"compile", "a.rul", "-o"}, "option '-o' needs a value", "compile"},
      {{"compile", "a.rul", "--output"}, "option '--output' needs a value", "compile"},
      {{"compile", "--max-errors", "lots", "a.rul"},
       "--max-errors needs a number from 0 to 65535", "compile"},
      {{"compile", "--max-warnings=70000", "a.rul"},
       "--max-warnings needs a number from 0 to 65535", "compile"},
      {{"compile", "-o", "x.obs", "a.rul", "b.rul"}, "-o names the object of one source",
       "compile"},
      {{"compile", "-"}, "a source read from standard input needs -o and no other source",
       "compile"},
      {{"link", "a.obs"}, "link needs -o OUTPUT", "link"},
      {{"link", "-o", "out.pvx"}, "no input file", "link"},
      {{"link", "-g", "-o", "-", "a.obs"},
       "-o - with -g needs --inline-debug (a debug file needs a name)", "link"},
      {{"link", "--net-deadline=soon", "-o", "x.pvx", "a.obs"},
       "--net-deadline needs a number of seconds (0 to 604800)", "link"},
      {{"lib", "a.obs"}, "lib needs -o LIBRARY", "lib"},
      {{"compile", "-D", "=x", "a.rul"}, "option '-D': the name in '=x' is empty", "compile"},
      {{"compile", "--define==", "a.rul"}, "option '-D': the name in '=' is empty", "compile"},
      {{"compile", "-MD", "-MF", "-", "-o", "-", "a.rul"},
       "-o - and -MF - cannot both write standard output", "compile"},
  };
  for (const Case& c : cases) {
    Outcome o = run(c.args);
    std::string hint = *c.hint ? std::string("pvrc ") + c.hint + " --help" : "pvrc --help";
    EXPECT_EQ(o.status, 2) << c.message;
    EXPECT_EQ(o.err, std::string("pvrc: error: ") + c.message + "\nTry '" + hint +
                         "' for more information.\n");
    EXPECT_EQ(o.out, "");
  }
  Outcome twice = run({"compile", "-D", "A", "-D", "A", "a.rul"});
  EXPECT_EQ(twice.status, 2);
  EXPECT_EQ(twice.err, "pvrc: error: cannot define 'A' (defined already)\n");
}

// An empty value names nothing: every option that takes a value refuses
// it, in each spelling (--NAME=, --NAME "", -C "", gcc's -MF ""), before
// anything is read or written (--flagged "" is no "no --flagged").
TEST_F(PvrcHost, EmptyOptionValuesAreRefusedEverywhere) {
  put("a.rul", kGood);
  const struct {
    const char* command;
    const char* longName;  // null: only the short spelling
    const char* shortName;  // null: none
  } options[] = {
      {"compile", "output", "-o"},   {"compile", "include", "-I"},
      {"compile", "define", "-D"},   {"compile", "max-errors", nullptr},
      {"compile", "max-warnings", nullptr}, {"compile", "warning-level", "-W"},
      {"compile", "flagged", nullptr}, {"compile", "code-page", nullptr},
      {"compile", nullptr, "-MF"},   {"link", "output", "-o"},
      {"link", "net-deadline", nullptr}, {"lib", "output", "-o"},
      {"lib", "net-deadline", nullptr}, {"compile", "diagnostics-format", nullptr},
  };
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
  for (const auto& o : options) {
    std::vector<std::pair<std::vector<std::string>, std::string>> spellings;
    if (o.longName) {
      const std::string name = std::string("--") + o.longName;
      spellings.push_back({{name + "="}, name});
      spellings.push_back({{name, ""}, name});
    }
    if (o.shortName) spellings.push_back({{o.shortName, ""}, o.shortName});
    for (const auto& [words, shown] : spellings) {
      std::vector<std::string> args{o.command};
      args.insert(args.end(), words.begin(), words.end());
      args.push_back("a.rul");
      SCOPED_TRACE(std::string(o.command) + " " + words[0]);
      Outcome r = run(args);
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.err.substr(0, r.err.find('\n')),
                "pvrc: error: option '" + shown + "' needs a value (an empty one names nothing)");
      EXPECT_NE(r.err.find("\nTry 'pvrc "), std::string::npos) << r.err;
      EXPECT_EQ(r.out, "");
    }
  }
  std::vector<std::string> after;
  for (const auto& e : fs::directory_iterator(dir_)) after.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, names);
}

TEST_F(PvrcHost, OptionFormsOfGetopt) {
  put("a.rul", kGood);
  put("-odd.rul", kGood);
  EXPECT_EQ(run({"compile", "--output=x1.obs", "a.rul"}).status, 0);
  EXPECT_EQ(run({"compile", "a.rul", "--output", "x2.obs", "--max-errors=5", "-W3"}).status, 0);
  EXPECT_EQ(run({"compile", "-ox3.obs", "--", "-odd.rul"}).status, 0);
  EXPECT_EQ(read("x1.obs"), read("x2.obs"));
  EXPECT_EQ(read("x1.obs"), read("x3.obs"));
  EXPECT_FALSE(read("x1.obs").empty());
}

using plc_test::SarifProblem;

TEST_F(PvrcHost, DiagnosticsShowTheSourceLineAndCaret) {
  put("bad.rul", kBad);
  put("inc.rul", "#include \"nothere.rh\"\nprogram endprogram\n");
  const std::string caret =
      "bad.rul:2:13: error 8025: 'x' : undefined identifier\n"
      "    2 | program n = x; endprogram\n"
      "      |             ^\n";
  Outcome o = run({"compile", "bad.rul"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.rawerr, caret);
  // Off with either spelling, before or after the command.
  for (const char* off : {"--no-caret", "-fno-diagnostics-show-caret"}) {
    EXPECT_EQ(run({off, "compile", "bad.rul"}).rawerr, o.err) << off;
    EXPECT_EQ(run({"compile", off, "bad.rul"}).rawerr, o.err) << off;
  }
  // A fatal error stops the compile: exit 1, the input's mistake.
  Outcome fatal = run({"compile", "inc.rul"});
  EXPECT_EQ(fatal.status, 1);
  EXPECT_EQ(fatal.rawerr,
            "inc.rul:1:1: fatal error 8511: 'nothere.rh' : cannot open the include file: No such "
            "file or directory\n"
            "    1 | #include \"nothere.rh\"\n"
            "      | ^\n");
}

// Past line 65535 a diagnostic names its true line and shows that line's
// text (the object's debug lines may stop at 65535; the messages do not).
TEST_F(PvrcHost, DiagnosticsPastLine65535NameTheirLine) {
  put("long.rul", "number n;\nprogram\n" + std::string(70000 - 3, '\n') +
                      "  n = x;\n#error far\nendprogram\n");
  Outcome o = run({"compile", "long.rul"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.rawerr,
            "long.rul:70000:7: error 8025: 'x' : undefined identifier\n"
            "70000 |   n = x;\n"
            "      |       ^\n"
            "long.rul:70001:1: error 8114: ' far' : #error\n"
            "70001 | #error far\n"
            "      | ^\n"
            "long.rul:70001:1: fatal error 8519: user-defined fatal error\n"
            "70001 | #error far\n"
            "      | ^\n");
}

// A diagnostic in an include file is preceded by the chain of #includes
// that read the file, as gcc prints it, once for each place in turn; JSON
// gives the chain as "included_from", SARIF as related locations.
TEST_F(PvrcHost, DiagnosticsOfIncludeFilesNameTheirIncludeChain) {
  put("m.rul", "number n;\n#include \"x.rh\"\nprogram\n  n = q;\nendprogram\n");
  put("x.rh", "\n#include \"y.rh\"\nnumber k = ;\nnumber j = ;\n");
  put("y.rh", "number a\nnumber b = 1;\n");
  Outcome o = run({"compile", "--no-caret", "m.rul"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.rawerr,
            "In file included from x.rh:2,\n"
            "                 from m.rul:2:\n"
            "y.rh:2:1: error 8022: comma or semicolon expected\n"
            "In file included from m.rul:2:\n"
            "x.rh:3:10: error 8022: comma or semicolon expected\n"
            "x.rh:4:10: error 8022: comma or semicolon expected\n"
            "m.rul:4:7: error 8025: 'q' : undefined identifier\n");
  Outcome json = run({"--diagnostics-format=json", "compile", "m.rul"});
  EXPECT_NE(json.rawerr.find("\"file\":\"y.rh\",\"line\":2,\"column\":1,\"included_from\":"
                             "[{\"file\":\"x.rh\",\"line\":2},{\"file\":\"m.rul\",\"line\":2}],"),
            std::string::npos)
      << json.rawerr;
  Outcome sarif = run({"--diagnostics-format=sarif", "compile", "m.rul"});
  put("chain.sarif", sarif.rawerr);
  EXPECT_EQ(SarifProblem({dir_ / "chain.sarif"}), "");
  EXPECT_NE(sarif.rawerr.find("\"relatedLocations\":[{\"id\":0,\"physicalLocation\":"
                              "{\"artifactLocation\":{\"uri\":\"x.rh\",\"uriBaseId\":\"SRCROOT\"},"
                              "\"region\":{\"startLine\":2}},\"message\":{\"text\":"
                              "\"in file included from here\"}},{\"id\":1,"),
            std::string::npos)
      << sarif.rawerr;

  // An include loop: the fatal error at the #include past the deepest
  // nesting (80 files) under the whole chain.
  put("in.rul", "#include \"b.rh\"\nprogram endprogram\n");
  put("b.rh", "#include \"c.rh\"\n");
  put("c.rh", "#include \"b.rh\"\n");
  Outcome loop = run({"compile", "--no-caret", "in.rul"});
  EXPECT_EQ(loop.status, 1);
  std::string chain = "In file included from b.rh:1,\n";
  for (int k = 1; k < 79; ++k) chain += k % 2 ? "                 from c.rh:1,\n" : "                 from b.rh:1,\n";
  chain += "                 from in.rul:1:\n";
  EXPECT_EQ(loop.rawerr, chain + "c.rh:1:1: fatal error 8513: too many nested #include files\n");
}

TEST_F(PvrcHost, DiagnosticsAsJsonLinesAndSarif) {
  put("bad.rul", kBad);
  put("inc.rul", "#include \"nothere.rh\"\nprogram endprogram\n");
  put("w.rul", "prototype F();\nfunction F()\nbegin\nend;\nprogram endprogram\n");
  Outcome json = run({"--diagnostics-format=json", "compile", "bad.rul"});
  EXPECT_EQ(json.status, 1);
  EXPECT_EQ(json.rawerr,
            "{\"kind\":\"error\",\"number\":8025,\"file\":\"bad.rul\",\"line\":2,\"column\":13,"
            "\"message\":\"'x' : undefined identifier\",\"program\":\"pvrc\"}\n");
  // A warning, an error and a fatal error, each a result of one log.
  std::vector<fs::path> logs;
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"compile", "--diagnostics-format", "sarif", "-W", "3", "w.rul"},
           {"compile", "--diagnostics-format=sarif", "bad.rul"},
           {"-fdiagnostics-format=sarif", "compile", "inc.rul"},
           {"--diagnostics-format=sarif", "compile", "missing.rul"},
           {"--diagnostics-format=sarif", "compile", "--frob"}}) {
    Outcome o = run(args);
    logs.push_back(dir_ / ("log" + std::to_string(logs.size()) + ".sarif"));
    put(logs.back().filename().string(), o.rawerr);
    EXPECT_NE(o.rawerr.find("\"version\":\"2.1.0\""), std::string::npos);
    EXPECT_NE(o.rawerr.find("\"driver\":{\"name\":\"pvrc\",\"version\":\""), std::string::npos);
  }
  EXPECT_EQ(SarifProblem(logs), "");
  Outcome w = run({"compile", "--diagnostics-format=sarif", "-W", "3", "w.rul"});
  EXPECT_NE(w.rawerr.find("\"ruleId\":\"7503\",\"ruleIndex\":0,\"level\":\"warning\""),
            std::string::npos)
      << w.rawerr;
  Outcome e = run({"compile", "--diagnostics-format=sarif", "bad.rul"});
  EXPECT_NE(e.rawerr.find("\"ruleId\":\"8025\",\"ruleIndex\":0,\"level\":\"error\",\"message\":"
                          "{\"text\":\"'x' : undefined identifier\"},\"locations\":[{\"physicalLocation\":"
                          "{\"artifactLocation\":{\"uri\":\"bad.rul\",\"uriBaseId\":\"SRCROOT\"},"
                          "\"region\":{\"startLine\":2,\"startColumn\":13}}}]"),
            std::string::npos)
      << e.rawerr;
  Outcome f = run({"compile", "--diagnostics-format=sarif", "inc.rul"});
  EXPECT_NE(f.rawerr.find("\"ruleId\":\"8511\""), std::string::npos);
  EXPECT_NE(f.rawerr.find("\"properties\":{\"fatal\":true}"), std::string::npos);
  // A format the host does not know is a usage error.
  Outcome bad = run({"--diagnostics-format=xml", "compile", "bad.rul"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err.substr(0, bad.err.find('\n')),
            "pvrc: error: --diagnostics-format takes text, json or sarif, not 'xml'");
}

// A limit of the object file's layout is the input's mistake: a numbered
// fatal error naming the limit and the line, exit 1, no object file.
TEST_F(PvrcHost, CompilerLimitsAreNumberedErrorsOfTheInput) {
  std::string many;
  for (int i = 0; i < 70000; ++i) many += "prototype F" + std::to_string(i) + "();\n";
  put("proto.rul", many + "program endprogram\n");
  Outcome o = run({"compile", "proto.rul"});
  EXPECT_EQ(o.status, 1);
  EXPECT_TRUE(std::regex_match(o.err, std::regex("proto\\.rul:[0-9]+:1: fatal error 8520: compiler limit "
                                                 "reached: more than 65534 prototypes in one "
                                                 "source\n")))
      << o.err;
  EXPECT_FALSE(fs::exists(dir_ / "proto.obs"));
}

// A call of a function that another object defines, made without
// "external" in the prototype: the message stands at the first call and
// says what is missing; with "external" both objects compile and link.
TEST_F(PvrcHost, CallOfAnotherObjectsFunctionWithoutExternalNamesItAtTheCall) {
  put("lib.rul", "export prototype number Other(number);\n"
                 "function number Other(v)\nbegin\n  return v + 1;\nend;\n");
  const std::string calls = "number g;\nprogram\n  g = 1;\n  g = Other(2) + 1;\n  g = Other(3);\nendprogram\n";
  put("main.rul", "prototype number Other(number);\n" + calls);
  Outcome o = run({"compile", "main.rul"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "main.rul:5:7: error 8092: 'Other' : function called but not defined: declare "
                   "it 'external' when another object defines it\n");
  EXPECT_FALSE(fs::exists(dir_ / "main.obs"));

  put("main.rul", "external prototype number Other(number);\n" + calls);
  Outcome c = run({"compile", "main.rul", "lib.rul"});
  ASSERT_EQ(c.status, 0) << c.err;
  Outcome l = run({"link", "-o", "main.pvx", "main.obs", "lib.obs"});
  EXPECT_EQ(l.status, 0) << l.err;
  EXPECT_TRUE(fs::exists(dir_ / "main.pvx"));
}

// A switch of 20,000 cases on a global: every case reads the value and
// writes the global, and the reference that passes the fix-up table's limit
// of 65,535 is refused at its own line (case 16383's assignment, line
// 32771), not at the end.
TEST_F(PvrcHost, SwitchPastTheFixupLimitIsRefusedAtItsLine) {
  std::string text = "number n;\nprogram\n  n = 3;\n  switch (n)\n";
  for (int i = 0; i < 20000; ++i)
    text += "  case " + std::to_string(i) + ":\n    n = " + std::to_string(i + 1) + ";\n";
  put("cases.rul", text + "  endswitch;\nendprogram\n");
  Outcome o = run({"compile", "cases.rul"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "cases.rul:32771:1: fatal error 8520: compiler limit reached: more than 65535 "
                   "references to global variables, functions and structure types (fix-ups) in "
                   "one source\n");
  EXPECT_FALSE(fs::exists(dir_ / "cases.obs"));
}

// The compile holds the source, the object and the statements under way,
// not every expression it has compiled: its peak size stays under 50 bytes
// per source byte (a source of short statements over local variables held
// some 68 bytes per source byte before).
TEST_F(PvrcHost, PeakMemoryStaysUnder50BytesPerSourceByte) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer's shadow memory counts in the peak";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "the address sanitizer's shadow memory counts in the peak";
#endif
#endif
  std::string text;
  for (int f = 0; text.size() < 4000000; ++f) {
    std::string name = "L" + std::to_string(f);
    text += "prototype number " + name + "();\nfunction number " + name +
            "()\n  number a, b, c, d, e;\nbegin\n";
    for (int i = 0; i < 5000; ++i) text += "  a=a+b*c-d/e;\n";
    text += "  return a;\nend;\n";
  }
  put("big.rul", text + "program\n  L0();\nendprogram\n");
  Outcome o = run({"compile", "big.rul"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_LT(o.peakkb * 1024.0 / static_cast<double>(text.size()), 50.0) << o.peakkb << " KiB";
}

// -MD writes a make rule of the object and every file the compile read,
// so that make compiles again when an include file changes.
TEST_F(PvrcHost, DependencyFilesDriveMake) {
  if (std::system("command -v make >/dev/null 2>&1") != 0) GTEST_SKIP() << "no make";
  fs::create_directories(dir_ / "inc");
  put("inc/defs.rh", "number n;\n");
  put("main.rul", "#include \"defs.rh\"\nprogram n = 1; endprogram\n");
  put("Makefile", "main.obs: main.rul\n\t'" + pvrcpath().string() +
                      "' compile -I inc -MD -o $@ $<\n-include main.d\n");
  const std::string make = "cd '" + dir_.string() + "' && make -s";
  ASSERT_EQ(std::system((make + " >/dev/null 2>&1").c_str()), 0);
  EXPECT_EQ(read("main.d"), "main.obs: \\\n  main.rul \\\n  inc/defs.rh\n");
  // Up to date; a changed include file makes it out of date.
  EXPECT_EQ(std::system((make + " -q").c_str()), 0);
  // The object newer than its source, older than the include file.
  const auto include = fs::last_write_time(dir_ / "inc/defs.rh");
  fs::last_write_time(dir_ / "main.rul", include - std::chrono::seconds(10));
  fs::last_write_time(dir_ / "main.obs", include - std::chrono::seconds(5));
  EXPECT_NE(std::system((make + " -q").c_str()), 0);
  ASSERT_EQ(std::system((make + " >/dev/null 2>&1").c_str()), 0);
  EXPECT_GE(fs::last_write_time(dir_ / "main.obs"), fs::last_write_time(dir_ / "inc/defs.rh"));

  // -MF names the file, gcc's glued spelling too; a failed compile writes none.
  EXPECT_EQ(run({"compile", "-I", "inc", "-MD", "-MFrule.dep", "-o", "x.obs", "main.rul"}).status, 0);
  EXPECT_EQ(read("rule.dep"), "x.obs: \\\n  main.rul \\\n  inc/defs.rh\n");
  put("bad.rul", kBad);
  EXPECT_EQ(run({"compile", "-MD", "bad.rul"}).status, 1);
  EXPECT_FALSE(fs::exists(dir_ / "bad.d"));
  Outcome alone = run({"compile", "-MF", "x.d", "main.rul"});
  EXPECT_EQ(alone.status, 2);
  EXPECT_EQ(alone.err.substr(0, alone.err.find('\n')), "pvrc: error: -MF needs -MD");
}

// -MP (as gcc's) adds a rule without prerequisites for each include file:
// once an include file is deleted and its #include taken out, the next
// make compiles again, where the rule alone stops make at the missing
// file.
TEST_F(PvrcHost, PhonyTargetsLetMakeGoOnWithoutADeletedInclude) {
  if (std::system("command -v make >/dev/null 2>&1") != 0) GTEST_SKIP() << "no make";
  const std::string make = "cd '" + dir_.string() + "' && make -s >/dev/null 2>&1";
  for (const bool phony : {true, false}) {
    SCOPED_TRACE(phony ? "-MP" : "without -MP");
    fs::create_directories(dir_ / "inc");
    put("inc/defs.rh", "#ifndef DEFS\n#define DEFS\nnumber n;\n#endif\n");
    put("inc/more.rh", "#include \"defs.rh\"\n");
    put("main.rul", "#include \"more.rh\"\n#include \"defs.rh\"\nprogram n = 1; endprogram\n");
    put("Makefile", "main.obs: main.rul\n\t'" + pvrcpath().string() + "' compile -I inc -MD" +
                        (phony ? " -MP" : "") + " -o $@ $<\n-include main.d\n");
    fs::remove(dir_ / "main.obs");
    ASSERT_EQ(std::system(make.c_str()), 0);
    if (phony) {
      EXPECT_EQ(read("main.d"),
                "main.obs: \\\n  main.rul \\\n  inc/more.rh \\\n  inc/defs.rh \\\n  inc/defs.rh\n"
                "\ninc/more.rh:\n\ninc/defs.rh:\n");
    }
    // The includes gone, the source without them and newer than the object.
    fs::remove(dir_ / "inc/defs.rh");
    fs::remove(dir_ / "inc/more.rh");
    put("main.rul", "number n;\nprogram n = 2; endprogram\n");
    fs::last_write_time(dir_ / "main.obs",
                        fs::last_write_time(dir_ / "main.rul") - std::chrono::seconds(5));
    EXPECT_EQ(std::system(make.c_str()) == 0, phony);
    if (phony) { EXPECT_EQ(read("main.d"), "main.obs: \\\n  main.rul\n"); }
  }
  Outcome alone = run({"compile", "-MP", "main.rul"});
  EXPECT_EQ(alone.status, 2);
  EXPECT_EQ(alone.err.substr(0, alone.err.find('\n')), "pvrc: error: -MP needs -MD");
}

// A script compiled by pvrc sees pvrc's version in _PARVSCRIPT_VER
// (0xMNN of version M.N), read from the version note pvrc carries.
TEST_F(PvrcHost, ScriptsSeeTheVersionOfPvrc) {
  const std::string version = run({"--version"}).out;  // "pvrc M.N.B\n"
  std::smatch m;
  ASSERT_TRUE(std::regex_match(version, m, std::regex("pvrc ([0-9]+)\\.([0-9]+)[.0-9]*\n")));
  char expected[32];
  std::snprintf(expected, sizeof expected, "0x%d%02d", std::stoi(m[1]), std::stoi(m[2]));
  put("ver.rul", std::string("#if _PARVSCRIPT_VER == ") + expected +
                     "\n#warning right\n#else\n#error wrong\n#endif\nprogram endprogram\n");
  Outcome o = run({"compile", "-W", "3", "ver.rul"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "ver.rul:2:1: warning 7510: ' right' : #warning\n");
}

TEST_F(PvrcHost, WarningLevelIsZeroToThree) {
  put("a.rul", kGood);
  EXPECT_EQ(run({"compile", "-W", "3", "a.rul"}).status, 0);
  Outcome o = run({"compile", "-W", "4", "a.rul"});
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.err.substr(0, o.err.find('\n')), "pvrc: error: -W needs a warning level from 0 to 3");
}

TEST_F(PvrcHost, DiagnosticsGoToStandardErrorInOneFormat) {
  put("bad.rul", kBad);
  put("inc.rul", "#include \"nothere.rh\"\nprogram endprogram\n");
  put("a.rul", kGood);
  put("b.rul", kGood);
  put("w.rul",
      "prototype F();\nprototype G();\nfunction F()\nbegin\nend;\nfunction G()\nbegin\nend;\n"
      "program endprogram\n");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"compile", "bad.rul"}, 1, "bad.rul:2:13: error 8025: 'x' : undefined identifier\n"},
      {{"compile", "missing.rul"},
       2,
       "missing.rul: fatal error 8503: cannot open the script source file: No such file or "
       "directory\n"},
      {{"compile", "inc.rul"},
       1,
       "inc.rul:1:1: fatal error 8511: 'nothere.rh' : cannot open the include file: No such file or "
       "directory\n"},
      {{"compile", "-W", "3", "--max-warnings", "1", "w.rul"},
       1,
       "w.rul:9:1: warning 7503: 'F' : function defined but never called\n"
       "w.rul:9:1: fatal error 8516: maximum number of warnings reached\n"},
      {{"link", "-o", "missing.pvx", "missing.obs"},
       2,
       "missing.obs: error 8522: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    Outcome o = run(c.args);
    EXPECT_EQ(o.status, c.status) << c.err;
    EXPECT_EQ(o.err, c.err);
    EXPECT_EQ(o.out, "");
  }
  // A link error names the object and the symbol.
  ASSERT_EQ(run({"compile", "a.rul", "b.rul"}).status, 0);
  Outcome twice = run({"link", "-o", "ab.pvx", "a.obs", "b.obs"});
  EXPECT_EQ(twice.status, 1);
  EXPECT_EQ(twice.err, "b.obs: error 8410: 'program' : function defined more than once\n");
  // A file named .obl that is no library is named, not an internal error.
  put("notalib.obl", "xx");
  Outcome lib = run({"link", "-o", "n.pvx", "notalib.obl"});
  EXPECT_EQ(lib.status, 2);
  EXPECT_EQ(lib.err, "notalib.obl: error 8522: Not a lib file\n");
}

TEST_F(PvrcHost, MessagesFollowTheLocale) {
  put("bad.rul", kBad);
  struct Case {
    const char* env;
    const char* text;
  } cases[] = {
      {"LANG=C", "undefined identifier"},
      {"LANG=en_GB.UTF-8", "undefined identifier"},
      {"LC_ALL=de_DE.UTF-8", "undefined identifier"},  // no German module: English
      {"LANG=zh_CN.UTF-8", "未定义的标识符"},          // the library's own table
      {"LC_MESSAGES=zh_TW.UTF-8", "未定义的标识符"},
  };
  for (const Case& c : cases) {
    Outcome o = run({"compile", "bad.rul"}, {c.env});
    EXPECT_EQ(o.err, std::string("bad.rul:2:13: error 8025: 'x' : ") + c.text + "\n") << c.env;
  }
}

TEST_F(PvrcHost, SettingsThatNameNothingAreWarnedAbout) {
  put("a.rul", kGood);
  Outcome o = run({"compile", "--flagged=none.ini", "-I", "nodir;.", "-Ia.rul", "a.rul"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err,
            "pvrc: warning: none.ini: No such file or directory (no flagged functions)\n"
            "pvrc: warning: nodir: No such file or directory (include folder not searched)\n"
            "pvrc: warning: a.rul: not a folder (include folder not searched)\n");
  // lib packs objects only.
  Outcome lib = run({"lib", "-o", "x.obl", "a.obs", "a.rul"});
  EXPECT_EQ(lib.status, 1);
  EXPECT_EQ(lib.err, "pvrc: error: a.rul: not an object file (an object library holds only "
                     "objects)\n");
  EXPECT_FALSE(fs::exists(dir_ / "x.obl"));
}

TEST_F(PvrcHost, StandardInputAndOutput) {
  put("a.rul", kGood);
  ASSERT_EQ(run({"compile", "a.rul"}).status, 0);
  std::string object = read("a.obs");
  ASSERT_GT(object.size(), 256u);

  Request in;
  in.args = {"compile", "-o", "in.obs", "-"};
  in.input = kGood;
  EXPECT_EQ(run(in).status, 0);
  EXPECT_EQ(read("in.obs"), object);
  in.input = kBad;
  Outcome bad = run(in);
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err, "<stdin>:2:13: error 8025: 'x' : undefined identifier\n");

  Outcome out = run({"compile", "-o", "-", "a.rul"});
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(out.out, object);
  Request both;
  both.args = {"compile", "-o", "-", "-"};
  both.input = kGood;
  EXPECT_EQ(run(both).out, object);

  ASSERT_EQ(run({"lib", "-o", "a.obl", "a.obs"}).status, 0);
  Outcome lib = run({"lib", "-o", "-", "a.obs"});
  EXPECT_EQ(lib.status, 0);
  EXPECT_EQ(lib.out, read("a.obl"));
  ASSERT_EQ(run({"link", "-o", "a.pvx", "a.obs"}).status, 0);
  Outcome link = run({"link", "-o", "-", "a.obs"});
  EXPECT_EQ(link.status, 0);
  EXPECT_EQ(link.out, read("a.pvx"));
  // "-o -" never makes a file named "-" (nor its map).
  EXPECT_FALSE(fs::exists(dir_ / "-"));
  EXPECT_FALSE(fs::exists(dir_ / "-.map"));

  // Standard output that cannot take the product: exit 2 with the reason.
  for (Stdout broken : {Stdout::closedpipe, Stdout::full}) {
    Request r;
    r.args = {"compile", "-o", "-", "a.rul"};
    r.out = broken;
    Outcome o = run(r);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err, broken == Stdout::full
                         ? "pvrc: error: standard output: No space left on device\n"
                         : "pvrc: error: standard output: Broken pipe\n");
  }
}

// Issue 21 item 1: an output is never an input.
TEST_F(PvrcHost, OutputThatIsAnInputIsRefused) {
  put("big.rul", kGood);
  put("lib.obs", kGood);  // a source that happens to end in .obs
  put("setup.rh", "number n;\n");
  put("main.rul", "#include \"setup.rh\"\nprogram n = 1; endprogram\n");
  fs::create_hard_link(dir_ / "big.rul", dir_ / "hard.obs");
  fs::create_symlink("big.rul", dir_ / "soft.obs");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"compile", "-o", "big.rul", "big.rul"},
       "big.rul: fatal error 8504: cannot write the .obs object file: the object file would replace "
       "the source file\n"},
      {{"compile", "lib.obs"},
       "lib.obs: fatal error 8504: cannot write the .obs object file: the object file would replace "
       "the source file\n"},
      {{"compile", "-o", "hard.obs", "big.rul"},
       "hard.obs: fatal error 8504: cannot write the .obs object file: the object file would replace "
       "the source file\n"},
      {{"compile", "-o", "soft.obs", "big.rul"},
       "soft.obs: fatal error 8504: cannot write the .obs object file: the object file would replace "
       "the source file\n"},
      {{"compile", "-o", "setup.rh", "main.rul"},
       "setup.rh: fatal error 8504: cannot write the .obs object file: the object file would replace "
       "the input " +
           (dir_ / "setup.rh").string() + "\n"},
  };
  for (const Case& c : cases) {
    Outcome o = run(c.args);
    EXPECT_EQ(o.status, 2) << c.err;
    EXPECT_EQ(o.err, c.err);
  }
  EXPECT_EQ(read("big.rul"), kGood);
  EXPECT_EQ(read("lib.obs"), kGood);
  EXPECT_EQ(read("setup.rh"), "number n;\n");
  EXPECT_TRUE(fs::is_symlink(dir_ / "soft.obs"));
  EXPECT_EQ(files(), (std::vector<std::string>{"big.rul", "hard.obs", "lib.obs", "main.rul",
                                               "setup.rh", "soft.obs"}));
}

// Issue 21 items 2 and 3: a device, FIFO or folder is never replaced; a
// link to a regular file is written through, and stays a link.
TEST_F(PvrcHost, OutputThatIsNoRegularFileIsRefused) {
  put("a.rul", kGood);
  ASSERT_EQ(run({"compile", "a.rul"}).status, 0);
  ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  fs::create_directory(dir_ / "folder");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"compile", "-o", "fifo", "a.rul"},
       "fifo: fatal error 8504: cannot write the .obs object file: is not a regular file\n"},
      {{"compile", "-o", "folder", "a.rul"},
       "folder: fatal error 8504: cannot write the .obs object file: is a directory\n"},
      {{"link", "-o", "fifo", "a.obs"}, "fifo: error 8522: is not a regular file\n"},
      {{"lib", "-o", "folder", "a.obs"}, "folder: error 8522: is a directory\n"},
  };
  for (const Case& c : cases) {
    Outcome o = run(c.args);
    EXPECT_EQ(o.status, 2) << c.err;
    EXPECT_EQ(o.err, c.err);
  }
  struct stat st;
  ASSERT_EQ(lstat((dir_ / "fifo").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_TRUE(fs::is_directory(dir_ / "folder"));

  put("target.obs", "old");
  fs::create_symlink("target.obs", dir_ / "link.obs");
  EXPECT_EQ(run({"compile", "-o", "link.obs", "a.rul"}).status, 0);
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.obs"));
  EXPECT_EQ(read("target.obs"), read("a.obs"));
}

// Issue 21 item 3: concurrent runs onto one output never mix their files:
// after every round the object is whole and one of the runs' own.
TEST_F(PvrcHost, ConcurrentCompilesLeaveOneWholeObject) {
  constexpr int kRuns = 8, kRounds = 6;
  std::vector<std::string> objects;
  for (int i = 0; i < kRuns; ++i) {
    std::string source = "number n;\nprogram\n";
    for (int k = 0; k <= i * 20; ++k) source += "n = n + " + std::to_string(k) + ";\n";
    source += "endprogram\n";
    std::string name = "s" + std::to_string(i) + ".rul";
    put(name, source);
    ASSERT_EQ(run({"compile", "-o", "ref.obs", name}).status, 0);
    objects.push_back(read("ref.obs"));
  }
  for (int round = 0; round < kRounds; ++round) {
    std::vector<std::unique_ptr<Child>> children;
    for (int i = 0; i < kRuns; ++i) {
      Request r;
      r.args = {"compile", "-o", "out.obs", "s" + std::to_string(i) + ".rul"};
      children.push_back(std::make_unique<Child>(dir_, r));
    }
    for (auto& child : children) EXPECT_EQ(child->finish().status, 0) << round;
    std::string got = read("out.obs");
    EXPECT_NE(std::find(objects.begin(), objects.end(), got), objects.end()) << round;
  }
  for (const std::string& f : files()) EXPECT_NE(f[0], '.') << f;  // no temporary left
}

// Issue 21 items 4 and 5: a failed run keeps earlier outputs; a file-size
// limit is reported as such and leaves no cut file.
TEST_F(PvrcHost, FailedRunsKeepEarlierOutputs) {
  put("a.rul", kGood);
  ASSERT_EQ(run({"compile", "-o", "out.obs", "a.rul"}).status, 0);
  ASSERT_EQ(run({"link", "-o", "out.pvx", "out.obs"}).status, 0);
  const std::string object = read("out.obs"), linked = read("out.pvx"), map = read("out.map");
  put("a.rul", kBad);
  EXPECT_EQ(run({"compile", "-o", "out.obs", "a.rul"}).status, 1);
  EXPECT_EQ(read("out.obs"), object);
  put("twice.obs", object);
  EXPECT_EQ(run({"link", "-o", "out.pvx", "out.obs", "twice.obs"}).status, 1);
  EXPECT_EQ(read("out.pvx"), linked);
  EXPECT_EQ(read("out.map"), map);

  put("a.rul", kGood);
  Request limited;
  limited.args = {"compile", "-o", "out.obs", "a.rul"};
  limited.filesizelimit = 100;  // an object is 256 bytes at least
  put("out.obs", "earlier");
  Outcome o = run(limited);
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.err, "out.obs: fatal error 8501: input/output error while writing a file: File too large\n");
  EXPECT_EQ(read("out.obs"), "earlier");
  limited.args = {"link", "-o", "out.pvx", "twice.obs"};
  Outcome l = run(limited);
  EXPECT_EQ(l.status, 2);
  EXPECT_NE(l.err.find(": File too large\n"), std::string::npos) << l.err;
  EXPECT_EQ(read("out.pvx"), linked);
  // No temporary is left behind.
  EXPECT_EQ(files(), (std::vector<std::string>{"a.rul", "out.map", "out.obs", "out.pvx",
                                               "twice.obs"}));
}

// Issue 21 item 6: Ctrl-C (and SIGTERM) stop a compile with 128 + the
// signal's number and keep the earlier object; a killed compile leaves no
// cut or empty object under the final name.
TEST_F(PvrcHost, StoppedCompileKeepsTheEarlierObject) {
  struct Case {
    int signal;
    int status;
  } cases[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGKILL, 137}};
  for (const Case& c : cases) {
    put("out.obs", "earlier object");
    Request r;
    r.args = {"compile", "-o", "out.obs", "-"};
    r.input = "number n;\nprogram\n";  // the rest never comes
    r.keepinput = true;
    Child child(dir_, r);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    child.signal(c.signal);
    Outcome o = child.finish();
    EXPECT_EQ(o.status, c.status) << c.signal;
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(read("out.obs"), "earlier object") << c.signal;
  }
}

// The exit status says what became of the files: a signal that comes
// after the output was renamed into place leaves the finished run's 0; one
// that comes while it is still a temporary stops the run with 128 + its
// number and the earlier file kept. The seam raises the signal at an exact
// step instead of racing it against the run.
TEST_F(PvrcHost, AStopSaysWhatBecameOfTheFiles) {
  put("a.rul", kGood);
  ASSERT_EQ(run({"compile", "-o", "a.obs", "a.rul"}).status, 0);
  struct Case {
    const char* command;
    const char* at;
    int status;
    bool replaced;
  } cases[] = {
      {"compile", "2:create:1", 130, false}, {"compile", "15:create:1", 143, false},
      {"compile", "2:rename:1", 0, true},    {"compile", "15:rename:1", 0, true},
      {"link", "2:create:1", 130, false},    {"link", "15:create:2", 143, false},
      {"link", "2:rename:1", 0, true},       {"link", "2:rename:2", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.at);
    const std::string out = std::string(c.command) == "link" ? "out.pvx" : "out.obs";
    put(out, "earlier");
    const std::vector<std::string> args =
        std::string(c.command) == "link" ? std::vector<std::string>{"link", "-o", out, "a.obs"}
                                         : std::vector<std::string>{"compile", "-o", out, "a.rul"};
    Outcome o = run(args, {std::string("PLC_TEST_SIGNAL_AT=") + c.at});
    EXPECT_EQ(o.status, c.status) << o.err;
    EXPECT_EQ(read(out) != "earlier", c.replaced);
    for (const std::string& f : files()) EXPECT_NE(f.front(), '.') << "a temporary is left: " << f;
  }
}

// An object given through a pipe is read to its end: a pipe tells no size.
TEST_F(PvrcHost, ObjectsThroughAPipeAreLinkedAndPacked) {
  put("a.rul", kGood);
  ASSERT_EQ(run({"compile", "-o", "a.obs", "a.rul"}).status, 0);
  ASSERT_EQ(run({"link", "-o", "file.pvx", "a.obs"}).status, 0);
  for (const char* command : {"link", "lib"}) {
    Request r;
    r.args = {command, "-o", std::string("piped.") + command, "/dev/stdin"};
    r.input = read("a.obs");
    Outcome o = run(r);
    EXPECT_EQ(o.status, 0) << command << ": " << o.err;
  }
  EXPECT_EQ(read("piped.link"), read("file.pvx"));
}

// Issue 21 item 11: file names are bytes.
TEST_F(PvrcHost, FileNamesAreBytes) {
  put("src\xE9.rul", kGood);
  EXPECT_EQ(run({"compile", "src\xE9.rul"}).status, 0);
  EXPECT_TRUE(fs::exists(dir_ / "src\xE9.obs"));
  EXPECT_EQ(run({"compile", "-o", "out\xFF.obs", "src\xE9.rul"}).status, 0);
  EXPECT_TRUE(fs::exists(dir_ / "out\xFF.obs"));
  EXPECT_EQ(run({"link", "-o", "l\xFE.pvx", "out\xFF.obs"}).status, 0);
  EXPECT_TRUE(fs::exists(dir_ / "l\xFE.map"));
  EXPECT_EQ(files(), (std::vector<std::string>{"l\xFE.map", "l\xFE.pvx", "out\xFF.obs",
                                               "src\xE9.obs", "src\xE9.rul"}));
  put("bad\xE9.rul", kBad);
  EXPECT_EQ(run({"compile", "bad\xE9.rul"}).err,
            "bad\xE9.rul:2:13: error 8025: 'x' : undefined identifier\n");
}

// The host is linked statically and loads the internet library at run
// time: an object read from an http address links to the same bytes as
// the local file, and an https address goes through its handshake (the
// system does not know the test authority, so the certificate is refused
// by its numbered error).
TEST_F(PvrcHost, InternetAddressesAreRead) {
  inettest::Certificates certs;
  ASSERT_TRUE(certs.make((dir_ / "certs").string())) << "openssl could not make the certificates";
  fs::create_directories(dir_ / "root");
  put("a.rul", kGood);
  ASSERT_EQ(run({"compile", "-o", "root/a.obs", "a.rul"}).status, 0);
  ASSERT_EQ(run({"link", "-o", "local.pvx", "root/a.obs"}).status, 0);
  inettest::TestServer server;
  ASSERT_TRUE(server.start((dir_ / "root").string(), (dir_ / "requests.log").string(),
                           {{"good", certs.goodcert, certs.goodkey}}))
      << "the test server did not start (python3 needed)";
  const std::vector<std::string> noproxy = {"http_proxy=", "https_proxy=", "HTTPS_PROXY="};
  const Outcome plain = run({"link", "-o", "net.pvx", server.base() + "/files/a.obs"}, noproxy);
  EXPECT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(plain.err, "");
  EXPECT_EQ(read("net.pvx"), read("local.pvx"));
  // A deadline that runs out is named as the user sets it: the option.
  const Outcome slow =
      run({"link", "--net-deadline=1", "-o", "slow.pvx", server.base() + "/trickle/a.obs"}, noproxy);
  EXPECT_EQ(slow.status, 2) << slow.err;
  EXPECT_NE(slow.err.find("(not finished within 1 s; the deadline is set with --net-deadline)"),
            std::string::npos)
      << slow.err;
  EXPECT_EQ(slow.err.find("PvrcSetInfo"), std::string::npos) << slow.err;
  EXPECT_FALSE(fs::exists(dir_ / "slow.pvx"));
  const std::string secure = server.base("good") + "/files/a.obs";
  const Outcome tls = run({"link", "-o", "tls.pvx", secure}, noproxy);
  EXPECT_EQ(tls.status, 2) << tls.err;  // an input that cannot be read
  EXPECT_EQ(tls.err.rfind(secure + ": error 8522: " +
                              parv::inet::errortext(parv::inet::kCertUntrusted),
                          0),
            0u)
      << tls.err;
  EXPECT_FALSE(fs::exists(dir_ / "tls.pvx"));
}

// pvrc run through a symbolic link finds its message modules beside the
// file it is; a pvrc moved away from them prints the English texts it
// carries (a Chinese locale keeps the library's own).
TEST_F(PvrcHost, MessagesThroughALinkAndFromAMovedHost) {
  put("bad.rul", kBad);
  fs::create_directories(dir_ / "links");
  fs::create_symlink(pvrcpath(), dir_ / "links" / "pvrc");
  fs::create_directories(dir_ / "moved");
  fs::copy_file(pvrcpath(), dir_ / "moved" / "pvrc");
  fs::create_symlink(dir_ / "moved" / "pvrc", dir_ / "links" / "moved-pvrc");
  const std::string english = "bad.rul:2:13: error 8025: 'x' : undefined identifier\n";
  const struct {
    std::string program, lang, err;
  } cases[] = {
      {(dir_ / "links" / "pvrc").string(), "LANG=C", english},
      {"links/pvrc", "LANG=de_DE.UTF-8", english},  // no German module: English
      {(dir_ / "moved" / "pvrc").string(), "LANG=C", english},
      {(dir_ / "links" / "moved-pvrc").string(), "LANG=en_GB.UTF-8", english},
      {(dir_ / "moved" / "pvrc").string(), "LANG=zh_CN.UTF-8",
       "bad.rul:2:13: error 8025: 'x' : \u672a\u5b9a\u4e49\u7684\u6807\u8bc6\u7b26\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program + " " + c.lang);
    Request r;
    r.program = c.program;
    r.args = {"compile", "bad.rul"};
    r.env = {c.lang};
    const Outcome o = run(r);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, c.err);
  }
}

// -MF - writes the make rule on standard output, as gcc does, once the
// object is in place; no file "-" is made, and -v goes to standard error.
TEST_F(PvrcHost, TheRuleOfMFDashGoesToStandardOutput) {
  put("l.rul", kGood);
  Outcome o = run({"compile", "-v", "-MD", "-MF", "-", "-o", "l.obs", "l.rul"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "l.obs: \\\n  l.rul\n");
  EXPECT_EQ(o.err, "wrote l.obs\n");
  EXPECT_TRUE(fs::exists(dir_ / "l.obs"));
  EXPECT_FALSE(fs::exists(dir_ / "-"));
  o = run({"compile", "-MD", "-MP", "-MF-", "l.rul"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "l.obs: \\\n  l.rul\n");
  // A source with errors writes no rule.
  put("bad.rul", kBad);
  o = run({"compile", "-MD", "-MF", "-", "bad.rul"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(files(), (std::vector<std::string>{"bad.rul", "l.obs", "l.rul"}));
}

// The fix-up table's count holds 65,535: a source with exactly that many
// references to globals is compiled, and its object says so; one more is
// the limit, named as such.
TEST_F(PvrcHost, ASourceWith65535GlobalReferencesIsCompiled) {
  // Three functions of assignments to a global, each one reference, and
  // the program's calls of them; the program's own assignments make up
  // the count, measured first.
  const auto source = [](int extra) {
    std::string text = "number n;\nprototype A();\nprototype B();\nprototype C();\n";
    for (const char* f : {"A", "B", "C"}) {
      text += std::string("function ") + f + "()\nbegin\n";
      for (int i = 0; i < 20000; ++i) text += "  n = 1;\n";
      text += "end;\n";
    }
    text += "program\n  A(); B(); C();\n";
    for (int i = 0; i < extra; ++i) text += "  n = 2;\n";
    return text + "endprogram\n";
  };
  const auto fixups = [&](const std::string& object) {
    const std::string bytes = read(object);
    if (bytes.size() < 148) return -1L;
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const std::size_t table = at(144) | at(145) << 8 | at(146) << 16 | std::size_t{at(147)} << 24;
    return table + 2 <= bytes.size() ? static_cast<long>(at(table) | at(table + 1) << 8) : -1L;
  };
  put("probe.rul", source(0));
  ASSERT_EQ(run({"compile", "probe.rul"}).status, 0);
  const long probe = fixups("probe.obs");
  ASSERT_GT(probe, 60000);
  const int extra = static_cast<int>(65535 - probe);
  put("full.rul", source(extra));
  Outcome o = run({"compile", "full.rul"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(fixups("full.obs"), 65535);
  put("over.rul", source(extra + 1));
  o = run({"compile", "over.rul"});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("fatal error 8520: compiler limit reached: more than 65535 references to "
                       "global variables, functions and structure types (fix-ups) in one source"),
            std::string::npos)
      << o.err;
  EXPECT_FALSE(fs::exists(dir_ / "over.obs"));
}

}  // namespace
}  // namespace pvrc::hosttest

namespace {

// Only the twelve Pvrc* functions leave the shared library.
TEST(ScriptCompilerLibrary, ExportsOnlyTheApi) {
  namespace fs = std::filesystem;
  fs::path lib = fs::path(PLC_DATA_DIR) / "libscript_compiler.so";
  if (!fs::exists(lib)) GTEST_SKIP() << "library not built";
  std::string command = "nm -D --defined-only '" + lib.string() + "' 2>/dev/null";
  FILE* p = popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::vector<std::string> names;
  char line[1024];
  while (fgets(line, sizeof line, p)) {
    std::string l(line);
    names.push_back(l.substr(l.rfind(' ') + 1, l.find_last_not_of("\n") - l.rfind(' ')));
  }
  if (pclose(p) != 0 && names.empty()) GTEST_SKIP() << "nm not available";
  std::sort(names.begin(), names.end());
  std::vector<std::string> want = {
      "PvrcCompile",       "PvrcCreate",       "PvrcCreateLib", "PvrcDefineSym",
      "PvrcDestroy",       "PvrcGetErrorCount", "PvrcGetWarnCount", "PvrcLink",
      "PvrcQueryInfo",     "PvrcSetInfo",      "PvrcSetPfn",    "PvrcStop"};
  EXPECT_EQ(names, want);
}

}  // namespace
