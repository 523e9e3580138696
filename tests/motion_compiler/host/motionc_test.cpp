// motion_compiler tests: the motionc host run as a user runs it: the
// command line (getopt_long options, --help, --version, "-" streams), the
// diagnostics in the text as given, outputs that never replace an input and
// never stand half-written, reading bounded before it starts, standard
// output failures, concurrent runs. Runs the built host in a child process;
// skipped when it is absent.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "axlion/axlionjson.h"

#include "../../diagnostic_lines.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;  // exit status, 128 + signal number when a signal ended it
  std::string out, err;  // err without the source lines under diagnostics
  std::string rawErr;    // err as written
};

using plc_test::WithoutSourceLines;


std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The first line of a text, without its line feed.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

class Motionc : public ::testing::Test {
 protected:
  void SetUp() override {
    motionc_ = fs::path(PLC_DATA_DIR).parent_path() / "bin" / "motionc";
    if (!fs::exists(motionc_)) GTEST_SKIP() << "motionc not built";
    dir_ = fs::path(::testing::TempDir()) /
           ("motionc-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    defaults_ = (fs::path(PLC_SOURCE_DIR) / "examples/motion_compiler/defaults.json").string();
    fs::copy_file(defaults_, dir_ / "defaults.json");
    WriteFile(dir_ / "p.txt", "N10 G01 X1.5 Y2 F100\nN20 G04 X1\nN30 L5 P2\n");
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // Starts motionc in the test's folder with the arguments; standard input
  // from `input`, standard output and error to files (or standard output to
  // `outFd` when given); `inChild` runs in the child before the host starts.
  pid_t Start(const std::vector<std::string>& args, const std::string& tag,
              const std::string& input = "", int outFd = -1,
              const std::function<void()>& inChild = {}) {
    WriteFile(dir_ / (tag + ".in"), input);
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (::chdir(dir_.c_str()) != 0) ::_exit(126);
      const int in = ::open((tag + ".in").c_str(), O_RDONLY);
      const int out = outFd >= 0 ? outFd : ::open((tag + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = ::open((tag + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(in, 0);
      ::dup2(out, 1);
      ::dup2(err, 2);
      if (inChild) inChild();
      std::vector<char*> argv{const_cast<char*>(motionc_.c_str())};
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(motionc_.c_str(), argv.data());
      ::_exit(127);
    }
    return pid;
  }
  Outcome Finish(pid_t pid, const std::string& tag) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    Outcome r;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = ReadFile(dir_ / (tag + ".out"));
    r.rawErr = ReadFile(dir_ / (tag + ".err"));
    r.err = WithoutSourceLines(r.rawErr);
    fs::remove(dir_ / (tag + ".in"));
    fs::remove(dir_ / (tag + ".out"));
    fs::remove(dir_ / (tag + ".err"));
    return r;
  }
  Outcome Run(const std::vector<std::string>& args, const std::string& input = "",
              const std::function<void()>& inChild = {}) {
    return Finish(Start(args, "run", input, -1, inChild), "run");
  }

  // The names in the test's folder, for "nothing else was left behind".
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path motionc_, dir_;
  std::string defaults_;
};

TEST_F(Motionc, HelpAndVersionGoToStandardOutput) {
  const struct {
    std::vector<std::string> args;
    std::string first;
  } cases[] = {
      {{"--help"}, "usage: motionc [-v] COMMAND [OPTIONS] INPUT"},
      {{"-h"}, "usage: motionc [-v] COMMAND [OPTIONS] INPUT"},
      {{"check", "--help"}, "usage: motionc check [--defaults FILE] [--comma 0|1|2] [-v] PROGRAM.txt"},
      {{"plot", "--help"}, "usage: motionc plot [--defaults FILE] [--comma 0|1|2] [--plane XY|XZ|YZ] [-o PLOT.svg]"},
      {{"compile", "-h"}, "usage: motionc compile [--defaults FILE] [--comma 0|1|2] [-o PROGRAM.json] [--pretty]"},
      {{"totext", "--defaults", "x", "--help"}, "usage: motionc totext [--defaults FILE] [-o PROGRAM.txt] [-v] PROGRAM.json"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const Outcome r = Run(c.args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(FirstLine(r.out), c.first);
    EXPECT_EQ(r.err, "");
  }
  const Outcome v = Run({"--version"});
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.out.rfind("motionc ", 0), 0u);
  EXPECT_EQ(v.out.back(), '\n');
}

TEST_F(Motionc, UsageMistakesAreNamedAndExitTwo) {
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{}, "no command given"},
      {{"--frob"}, "unknown option '--frob'"},
      {{"frob"}, "unknown command 'frob'"},
      {{"compile", "--frob=2", "p.txt"}, "unknown option '--frob'"},
      {{"compile", "--pretty=1", "p.txt"}, "option '--pretty' takes no value"},
      {{"check", "-x", "p.txt"}, "unknown option '-x'"},
      {{"check", "-o", "out", "--defaults", "defaults.json", "p.txt"}, "unknown option '-o'"},
      {{"check", "p.txt", "--defaults"}, "option '--defaults' needs a value"},
      {{"compile", "--defaults", "defaults.json", "p.txt", "-o"}, "option '-o' needs a value"},
      {{"check", "--defaults", "defaults.json", "--comma", "3", "p.txt"}, "--comma takes 0, 1 or 2"},
      {{"check", "--defaults", "defaults.json"}, "no input file given"},
      {{"check", "--defaults", "defaults.json", "p.txt", "q.txt"}, "more than one input file ('q.txt')"},
      {{"compile", "--defaults", "defaults.json", "-"}, "give the program object file with -o"},
      {{"check", "--defaults", "defaults.json", ""}, "an empty input file name names nothing"},
      {{"plot", "--comma", "x", "p.txt"}, "--comma takes 0, 1 or 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const Outcome r = Run(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(FirstLine(r.err), "motionc: error: " + c.message);
    // The hint as the other hosts give it.
    EXPECT_NE(r.err.find("--help' for more information.\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Try 'motionc"), std::string::npos);
    EXPECT_EQ(r.out, "");
  }
}

// An empty value names nothing: every option that takes a value refuses
// it, in each spelling (--NAME=, --NAME "", -C ""), before anything is read
// or written; --defaults "" is never the shipped defaults.
TEST_F(Motionc, EmptyOptionValuesAreRefusedEverywhere) {
  const struct {
    const char* command;
    const char* longName;
    char shortName;  // 0: none
  } options[] = {
      {"check", "defaults", 0},   {"check", "comma", 0},     {"compile", "defaults", 0},
      {"compile", "comma", 0},    {"compile", "output", 'o'}, {"totext", "defaults", 0},
      {"totext", "output", 'o'},  {"plot", "defaults", 0},   {"plot", "plane", 0},
      {"plot", "output", 'o'},    {"plot", "comma", 0},     {"check", "diagnostics-format", 0},
  };
  Run({"--version"});  // the run's own files are there before the names are taken
  const auto before = Names();
  for (const auto& o : options) {
    const std::string name = std::string("--") + o.longName;
    std::vector<std::pair<std::vector<std::string>, std::string>> spellings = {
        {{name + "="}, name}, {{name, ""}, name}};
    if (o.shortName)
      spellings.push_back({{std::string("-") + o.shortName, ""}, std::string("-") + o.shortName});
    for (const auto& [words, shown] : spellings) {
      std::vector<std::string> args{o.command};
      args.insert(args.end(), words.begin(), words.end());
      args.push_back("p.txt");
      SCOPED_TRACE(std::string(o.command) + " " + words[0]);
      const Outcome r = Run(args);
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(FirstLine(r.err),
                "motionc: error: option '" + shown + "' needs a value (an empty one names nothing)");
      EXPECT_EQ(r.out, "");
    }
  }
  EXPECT_EQ(Names(), before);
}

// Without --defaults the shipped defaults of the data folder are read
// (PLC_DATA_DIR, else beside the host, else the installation's library
// folder), which are the example's defaults.
TEST_F(Motionc, WithoutDefaultsTheShippedOnesAreRead) {
  for (const char* command : {"check", "compile", "plot"}) {
    SCOPED_TRACE(command);
    const std::string out = std::string(command) + ".out";
    std::vector<std::string> with{command, "--defaults", "defaults.json", "p.txt"};
    std::vector<std::string> without{command, "p.txt"};
    if (std::string(command) != "check") {
      with.insert(with.end() - 1, {"-o", "with." + out});
      without.insert(without.end() - 1, {"-o", "without." + out});
    }
    const Outcome a = Run(with), b = Run(without);
    EXPECT_EQ(a.status, 0) << a.err;
    EXPECT_EQ(b.status, 0) << b.err;
    EXPECT_EQ(b.out, a.out);
    EXPECT_EQ(b.err, a.err);
    if (std::string(command) != "check") {
      EXPECT_EQ(ReadFile(dir_ / ("without." + out)), ReadFile(dir_ / ("with." + out)));
    }
  }
  // A data folder without them: the file that is missing is named.
  const std::string empty = (dir_ / "data").string();
  fs::create_directories(empty);
  const Outcome r = Run({"check", "p.txt"}, "", [&] { ::setenv("PLC_DATA_DIR", empty.c_str(), 1); });
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "motionc: error: " + empty + "/motionc_defaults.json: No such file or directory\n");
}

TEST_F(Motionc, OptionsTakeBothSpellingsAndDoubleDashEndsThem) {
  WriteFile(dir_ / "-dash.txt", "N1 X1\n");
  const Outcome a = Run({"check", "--defaults=defaults.json", "--comma=2", "--", "-dash.txt"});
  EXPECT_EQ(a.status, 0) << a.err;
  EXPECT_EQ(a.out, "N1 X1.000\n");
  const Outcome b = Run({"check", "-dash.txt"});
  EXPECT_EQ(b.status, 2);
  EXPECT_EQ(FirstLine(b.err), "motionc: error: unknown option '-d'");
}

// Each error at its line and, for an error of one word, that word's column
// in the text as given (blank-only lines count there though the normal form
// drops them); a malformed word is named.
TEST_F(Motionc, DiagnosticsGiveLineColumnAndTheMalformedWord) {
  const std::string program =
      "N1 W10\r\n"
      "N2 G01 I5 J5\n"
      "   \n"
      "N3 S100\n"
      "\tN4  X 5\n"
      "N5 X1.23456\n"
      "N6 G55\n"
      "N7 G04\n"
      "N8 X1 ;ok\n"
      "N9 X1 Y2;c\n";
  WriteFile(dir_ / "e.txt", program);
  const Outcome r = Run({"check", "--defaults", "defaults.json", "e.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "e.txt:1:4: error 17: malformed word 'W10'\n"
            "e.txt:2:8: error 17: malformed word 'I5'\n"
            "e.txt:4:4: error 17: malformed word 'S100'\n"
            "e.txt:5:6: error 17: malformed word 'X'\n"
            "e.txt:6:4: error 30: more decimals than configured in an axis position\n"
            "e.txt:7:4: error 4: G number too long, above 254 or not a G function of the controller\n"
            "e.txt:8: error 18: dwell block (G04) without dwell time X\n"
            "e.txt:10:7: error 17: malformed word 'Y2;c'\n");
  EXPECT_EQ(r.out,
            "N1 W10\nN2 G01 I5 J5\nN3 S100\nN4 X 5\nN5 X1.23456\nN6 G55\nN7 G04\n"
            "N8 X1.000 ;ok\nN9 X1.000 Y2;C\n");
  // The same program on standard input names it so.
  const Outcome s = Run({"check", "--defaults", "defaults.json", "-"}, program);
  EXPECT_EQ(s.status, 1);
  EXPECT_EQ(FirstLine(s.err), "<stdin>:1:4: error 17: malformed word 'W10'");
  EXPECT_EQ(s.out, r.out);
}

TEST_F(Motionc, StandardStreamsStandForFiles) {
  const Outcome file = Run({"compile", "--defaults", "defaults.json", "-o", "p.json", "p.txt"});
  ASSERT_EQ(file.status, 0) << file.err;
  // compile writes the program object and prints nothing.
  EXPECT_EQ(file.out, "");
  EXPECT_EQ(file.err, "");
  const std::string json = ReadFile(dir_ / "p.json");
  // -o - writes the program object on standard output in place of the
  // normal form, and creates no file named "-".
  const Outcome out = Run({"compile", "--defaults", "defaults.json", "-o", "-", "p.txt"});
  EXPECT_EQ(out.status, 0) << out.err;
  EXPECT_EQ(out.out, json);
  EXPECT_FALSE(fs::exists(dir_ / "-"));
  // - reads standard input.
  const Outcome in = Run({"compile", "--defaults", "defaults.json", "-o", "q.json", "-"},
                         ReadFile(dir_ / "p.txt"));
  EXPECT_EQ(in.status, 0) << in.err;
  EXPECT_EQ(ReadFile(dir_ / "q.json"), json);
  const Outcome text = Run({"totext", "--defaults", "defaults.json", "-"}, json);
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out, "N10 G01 X1.500 Y2.000 F100.00 \r\nN20 G04 X1.000 \r\nN30 P2 L5 \r\n");
  const Outcome toFile = Run({"totext", "--defaults", "defaults.json", "-o", "back.txt", "p.json"});
  EXPECT_EQ(toFile.status, 0) << toFile.err;
  EXPECT_EQ(toFile.out, "");
  EXPECT_EQ(ReadFile(dir_ / "back.txt"), text.out);
  // File names are bytes: one that is no UTF-8 names the file it says.
  const std::string odd = "out\xff\xfe.json";
  const Outcome bytes = Run({"compile", "--defaults", "defaults.json", "-o", odd, "p.txt"});
  EXPECT_EQ(bytes.status, 0) << bytes.err;
  EXPECT_EQ(ReadFile(dir_ / odd), json);
}

// The largest valid program (254 blocks): a compact file under 40 KB, an
// indented one on request that reads to the same program, and text ->
// program -> text -> program gives the same file.
TEST_F(Motionc, LargestProgramRoundTripsThroughACompactFile) {
  fs::copy_file(fs::path(PLC_SOURCE_DIR) / "examples/motion_compiler/largest_valid.txt",
                dir_ / "big.txt");
  const Outcome a = Run({"compile", "--defaults", "defaults.json", "big.txt"});
  ASSERT_EQ(a.status, 0) << a.err;
  const std::string json = ReadFile(dir_ / "big.json");
  EXPECT_LT(json.size(), 40u * 1024u);
  EXPECT_EQ(json.find(' '), std::string::npos);
  EXPECT_EQ(json.find('\n'), json.size() - 1);
  const auto program = axlion::json::ParseProgram(json);
  ASSERT_TRUE(program) << program.Refused().Message("big.json");
  EXPECT_EQ(program.Value()->Count(), 254);

  const Outcome text = Run({"totext", "--defaults", "defaults.json", "-o", "again.txt", "big.json"});
  ASSERT_EQ(text.status, 0) << text.err;
  const Outcome again =
      Run({"compile", "--defaults", "defaults.json", "--pretty", "-o", "again.json", "again.txt"});
  ASSERT_EQ(again.status, 0) << again.err;
  const std::string pretty = ReadFile(dir_ / "again.json");
  EXPECT_NE(pretty.find("\n  {\n    \"Number\": 1,\n"), std::string::npos);
  const auto back = axlion::json::ParseProgram(pretty);
  ASSERT_TRUE(back) << back.Refused().Message("again.json");
  EXPECT_EQ(axlion::json::WriteProgram(*back.Value()), json);
  const Outcome last = Run({"totext", "--defaults", "defaults.json", "again.json"});
  EXPECT_EQ(last.out, ReadFile(dir_ / "again.txt"));
}

TEST_F(Motionc, AnOutputIsNeverAnInput) {
  ASSERT_EQ(::link((dir_ / "p.txt").c_str(), (dir_ / "hard.txt").c_str()), 0);
  fs::create_symlink("defaults.json", dir_ / "soft.json");
  const std::string program = ReadFile(dir_ / "p.txt");
  const std::string defaults = ReadFile(dir_ / "defaults.json");
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"compile", "--defaults", "defaults.json", "-o", "p.txt", "p.txt"},
       "p.txt: is also an input (p.txt); give another output"},
      {{"compile", "--defaults", "defaults.json", "-o", "hard.txt", "p.txt"},
       "hard.txt: is also an input (p.txt); give another output"},
      {{"compile", "--defaults", "defaults.json", "-o", "defaults.json", "p.txt"},
       "defaults.json: is also an input (defaults.json); give another output"},
      {{"compile", "--defaults", "defaults.json", "-o", "soft.json", "p.txt"},
       "soft.json: is also an input (defaults.json); give another output"},
      {{"totext", "--defaults", "defaults.json", "-o", "soft.json", "p.txt"},
       "soft.json: is also an input (defaults.json); give another output"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const Outcome r = Run(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "motionc: error: " + c.message + "\n");
    EXPECT_EQ(ReadFile(dir_ / "p.txt"), program);
    EXPECT_EQ(ReadFile(dir_ / "defaults.json"), defaults);
    EXPECT_TRUE(fs::is_symlink(dir_ / "soft.json"));
  }
  // Standard input is an input too.
  const Outcome r = Run({"compile", "--defaults", "defaults.json", "-o", "run.in", "-"}, program);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "motionc: error: run.in: is also an input (<stdin>); give another output\n");
}

TEST_F(Motionc, OutputsThatAreNoRegularFilesAreRefused) {
  fs::create_directory(dir_ / "folder");
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0644), 0);
  for (const auto& [name, why] : {std::pair<std::string, std::string>{"folder", "is a directory"},
                                  {"fifo", "is not a regular file"}}) {
    const Outcome r = Run({"compile", "--defaults", "defaults.json", "-o", name, "p.txt"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "motionc: error: " + name + ": " + why + "\n");
  }
  EXPECT_TRUE(fs::is_directory(dir_ / "folder"));
  EXPECT_TRUE(fs::is_fifo(dir_ / "fifo"));
  // A link to a regular file: the file is replaced, the link stays.
  WriteFile(dir_ / "target.json", "old");
  fs::create_symlink("target.json", dir_ / "link.json");
  const Outcome r = Run({"compile", "--defaults", "defaults.json", "-o", "link.json", "p.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.json"));
  EXPECT_EQ(ReadFile(dir_ / "target.json").substr(0, 2), "[{");
}

// din.json: the shipped defaults with DIN group 21 where they have 1 (a
// run-time failure of the check at a block of that group).
void WriteDinGroup21Defaults(const fs::path& dir) {
  std::string dinDefaults = ReadFile(dir / "defaults.json");
  for (std::size_t at; (at = dinDefaults.find("\"DinGroup\": 1}")) != std::string::npos;)
    dinDefaults.replace(at, 14, "\"DinGroup\": 21}");
  WriteFile(dir / "din.json", dinDefaults);
}

// A run that fails leaves the earlier output as it was and no temporary
// behind: errors in the program, a run-time failure, a file-size limit
// (EFBIG, reported), a folder that does not exist.
TEST_F(Motionc, AFailedRunLeavesTheEarlierOutput) {
  WriteFile(dir_ / "out.json", "earlier");
  WriteFile(dir_ / "bad.txt", "N1 X1\nN1 X2\n");
  WriteDinGroup21Defaults(dir_);
  fs::copy_file(fs::path(PLC_SOURCE_DIR) / "examples/motion_compiler/largest_valid.txt",
                dir_ / "big.txt");
  const auto before = Names();

  Outcome r = Run({"compile", "--defaults", "defaults.json", "-o", "out.json", "bad.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "bad.txt:2: error 12: block number already used by an earlier block\n"
            "motionc: error: out.json: not written: 1 error found\n");

  r = Run({"compile", "--defaults", "din.json", "-o", "out.json", "p.txt"});
  EXPECT_EQ(r.status, 1);  // the defaults' mistake
  EXPECT_NE(r.err.find("motionc: error: p.txt: run-time error 9: Subscript out of range"),
            std::string::npos);

  // The normal form goes where no limit holds.
  const int null = ::open("/dev/null", O_WRONLY);
  r = Finish(Start({"compile", "--defaults", "defaults.json", "-o", "out.json", "big.txt"}, "fsize",
                   "", null,
                   [] {
                     const rlimit limit{4096, 4096};
                     ::setrlimit(RLIMIT_FSIZE, &limit);
                   }),
             "fsize");
  ::close(null);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "motionc: error: out.json: File too large\n");

  r = Run({"compile", "--defaults", "defaults.json", "-o", "no/such/out.json", "p.txt"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "motionc: error: no/such/out.json: No such file or directory\n");

  EXPECT_EQ(ReadFile(dir_ / "out.json"), "earlier");
  EXPECT_EQ(Names(), before);
}

// A run-time failure of the check (the defaults' DIN group 21) ends it
// where it stands: the errors it found before, in order, then the
// library's message box and the failure; exit 1 (the defaults' mistake),
// nothing written, on every command that checks.
TEST_F(Motionc, ARunTimeFailureFollowsTheErrorsFoundBeforeIt) {
  WriteDinGroup21Defaults(dir_);
  // Two errors, then a block of the first DIN group, then one more error
  // the check never reaches.
  WriteFile(dir_ / "bad.txt", "N1 X1\nN1 X2\nN3 X3.5 Y1.5555\nN4 G01 X1\nN4 X2\n");
  const std::string expected =
      "bad.txt:2: error 12: block number already used by an earlier block\n"
      "bad.txt:3:9: error 30: more decimals than configured in an axis position\n"
      "motionc: note: File:: CompileChecking  CCompiler \n"
      " Error: 9\n"
      "Subscript out of range\n"
      "motionc: error: bad.txt: run-time error 9: Subscript out of range\n";
  Run({"--version"});
  const auto before = Names();
  for (const char* command : {"check", "compile", "plot"}) {
    SCOPED_TRACE(command);
    std::vector<std::string> args{command, "--defaults", "din.json", "bad.txt"};
    if (std::string(command) != "check") args.insert(args.end() - 1, {"-o", "out"});
    const Outcome r = Run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, expected);
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(Names(), before);
}

TEST_F(Motionc, ReadingIsBoundedBeforeItStarts) {
  // A sparse file above the 8 MiB limit is refused by its size.
  {
    std::ofstream big(dir_ / "huge.txt");
  }
  fs::resize_file(dir_ / "huge.txt", (8u << 20) + 1);
  fs::create_directory(dir_ / "folder");
  const struct {
    std::string input;
    std::string message;
  } cases[] = {
      {"huge.txt", "huge.txt: too large (the limit is 8388608 bytes)"},
      {"/dev/zero", "/dev/zero: too large (the limit is 8388608 bytes)"},
      {"folder", "folder: Is a directory"},
      {"missing.txt", "missing.txt: No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const Outcome r = Run({"check", "--defaults", "defaults.json", c.input});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "motionc: error: " + c.message + "\n");
    EXPECT_EQ(r.out, "");
  }
  const Outcome r = Run({"check", "--defaults", "missing.json", "p.txt"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "motionc: error: missing.json: No such file or directory\n");
}

TEST_F(Motionc, StandardOutputThatCannotBeWrittenFailsTheRun) {
  const int full = ::open("/dev/full", O_WRONLY);
  if (full < 0) GTEST_SKIP() << "no /dev/full";
  Outcome r = Finish(Start({"check", "--defaults", "defaults.json", "p.txt"}, "full", "", full), "full");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "motionc: error: standard output: No space left on device\n");
  ::close(full);

  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  ::close(pipeFds[0]);  // nobody reads
  ASSERT_EQ(Run({"compile", "--defaults", "defaults.json", "p.txt"}).status, 0);
  r = Finish(Start({"totext", "--defaults", "defaults.json", "p.json"}, "pipe", "", pipeFds[1]), "pipe");
  ::close(pipeFds[1]);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "motionc: error: standard output: Broken pipe\n");
}

// Eight compiles to one output at once, a fixed number of rounds: every
// round ends with one complete program file and no temporary.
TEST_F(Motionc, ConcurrentCompilesLeaveACompleteFile) {
  constexpr int kRounds = 12;
  constexpr int kRuns = 8;
  fs::copy_file(fs::path(PLC_SOURCE_DIR) / "examples/motion_compiler/largest_valid.txt",
                dir_ / "big.txt");
  ASSERT_EQ(Run({"compile", "--defaults", "defaults.json", "-o", "expected.json", "big.txt"}).status, 0);
  const std::string expected = ReadFile(dir_ / "expected.json");
  for (int round = 0; round < kRounds; ++round) {
    std::vector<pid_t> pids;
    for (int k = 0; k < kRuns; ++k)
      pids.push_back(Start({"compile", "--defaults", "defaults.json", "-o", "out.json", "big.txt"},
                           "c" + std::to_string(k)));
    for (int k = 0; k < kRuns; ++k) EXPECT_EQ(Finish(pids[k], "c" + std::to_string(k)).status, 0);
    ASSERT_EQ(ReadFile(dir_ / "out.json"), expected) << "round " << round;
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"big.txt", "defaults.json", "expected.json",
                                               "out.json", "p.txt"}));
}

using plc_test::SarifProblem;

TEST_F(Motionc, DiagnosticsWithSourceLinesJsonAndSarif) {
  WriteFile(dir_ / "e.txt", "N1 X1\nN2 G01 W10\n\tN3 G04\n");
  const Outcome r = Run({"check", "--defaults", "defaults.json", "e.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.rawErr,
            "e.txt:2:8: error 17: malformed word 'W10'\n"
            "    2 | N2 G01 W10\n"
            "      |        ^\n"
            "e.txt:3: error 18: dwell block (G04) without dwell time X\n"
            "    3 |         N3 G04\n"
            "      |         ^~~~~~\n");
  for (const char* off : {"--no-caret", "-fno-diagnostics-show-caret"})
    EXPECT_EQ(Run({"check", off, "--defaults", "defaults.json", "e.txt"}).rawErr, r.err) << off;
  // Standard input shows its lines too.
  const Outcome in = Run({"check", "--defaults", "defaults.json", "-"}, ReadFile(dir_ / "e.txt"));
  EXPECT_NE(in.rawErr.find("<stdin>:2:8: error 17: malformed word 'W10'\n    2 | N2 G01 W10\n"),
            std::string::npos)
      << in.rawErr;
  const Outcome json = Run({"--diagnostics-format=json", "check", "--defaults", "defaults.json", "e.txt"});
  EXPECT_EQ(FirstLine(json.rawErr),
            "{\"kind\":\"error\",\"number\":17,\"file\":\"e.txt\",\"line\":2,\"column\":8,"
            "\"message\":\"malformed word 'W10'\",\"program\":\"motionc\"}");
  const Outcome sarif = Run({"check", "--diagnostics-format", "sarif", "--defaults", "defaults.json", "e.txt"});
  EXPECT_EQ(sarif.status, 1);
  WriteFile(dir_ / "log.sarif", sarif.rawErr);
  EXPECT_NE(sarif.rawErr.find("\"ruleId\":\"17\""), std::string::npos) << sarif.rawErr;
  EXPECT_NE(sarif.rawErr.find("\"region\":{\"startLine\":2,\"startColumn\":8}"), std::string::npos);
  // A usage mistake is a result without a place.
  const Outcome usage = Run({"--diagnostics-format=sarif", "check", "--comma", "3", "e.txt"});
  EXPECT_EQ(usage.status, 2);
  WriteFile(dir_ / "usage.sarif", usage.rawErr);
  EXPECT_EQ(SarifProblem({dir_ / "log.sarif", dir_ / "usage.sarif"}), "");
}

// The library's message box of a run-time failure is a note of the log like
// every other diagnostic: JSON lines stay objects, the SARIF log stays valid.
TEST_F(Motionc, ARunTimeFailureKeepsJsonAndSarifLogsValid) {
  WriteDinGroup21Defaults(dir_);
  WriteFile(dir_ / "bad.txt", "N1 X1\nN1 X2\nN3 X3.5 Y1.5555\nN4 G01 X1\n");
  const Outcome json =
      Run({"--diagnostics-format=json", "check", "--defaults", "din.json", "bad.txt"});
  EXPECT_EQ(json.status, 1);
  std::vector<std::string> kinds;
  for (std::size_t at = 0; at < json.rawErr.size(); at = json.rawErr.find('\n', at) + 1) {
    ASSERT_EQ(json.rawErr.compare(at, 9, "{\"kind\":\""), 0) << json.rawErr;
    kinds.push_back(json.rawErr.substr(at + 9, json.rawErr.find('"', at + 9) - at - 9));
  }
  EXPECT_EQ(kinds, (std::vector<std::string>{"error", "error", "note", "error"}));
  EXPECT_NE(json.rawErr.find("{\"kind\":\"note\",\"message\":\"File:: CompileChecking  CCompiler "
                             "\\n Error: 9\\nSubscript out of range\""),
            std::string::npos)
      << json.rawErr;
  const Outcome sarif =
      Run({"--diagnostics-format=sarif", "compile", "--defaults", "din.json", "-o", "o.json",
           "bad.txt"});
  EXPECT_EQ(sarif.status, 1);
  EXPECT_NE(sarif.rawErr.find("\"level\":\"note\""), std::string::npos) << sarif.rawErr;
  WriteFile(dir_ / "failure.sarif", sarif.rawErr);
  EXPECT_EQ(SarifProblem({dir_ / "failure.sarif"}), "");
}

TEST_F(Motionc, ExitStatusSaysWhoseFault) {
  WriteFile(dir_ / "e.txt", "N1 X1\nN1 X2\n");
  WriteFile(dir_ / "bad.json", "{\"NumberLimits\": 3}");
  const struct {
    std::vector<std::string> args;
    int status;
    std::string first;
  } cases[] = {
      {{"check", "--defaults", "defaults.json", "p.txt"}, 0, ""},
      {{"check", "--defaults", "defaults.json", "e.txt"}, 1,
       "e.txt:2: error 12: block number already used by an earlier block"},
      {{"check", "--defaults", "bad.json", "p.txt"}, 1, ""},
      {{"totext", "--defaults", "defaults.json", "bad.json"}, 1, ""},
      {{"check", "--defaults", "none.json", "p.txt"}, 2,
       "motionc: error: none.json: No such file or directory"},
      {{"check", "--defaults", "-", "-"}, 2,
       "motionc: error: the defaults and the input cannot both be standard input ('-')"},
      {{"compile", "--defaults", "defaults.json", "-o", "-", "e.txt"}, 1,
       "e.txt:2: error 12: block number already used by an earlier block"},
  };
  for (const auto& c : cases) {
    const Outcome r = Run(c.args);
    EXPECT_EQ(r.status, c.status) << c.args[2] << " " << c.args.back() << "\n" << r.err;
    if (!c.first.empty()) {
      EXPECT_EQ(FirstLine(r.err), c.first);
    }
  }
  // Errors with the program object meant for standard output name it.
  const Outcome out = Run({"compile", "--defaults", "defaults.json", "-o", "-", "e.txt"});
  EXPECT_EQ(out.out, "");
  EXPECT_NE(out.err.find("motionc: error: standard output: not written: 1 error found"),
            std::string::npos)
      << out.err;
}

// Each refusal of a defaults file (check --defaults) and of a program file
// (totext): the reader's number and place, and the host's one line naming
// the file, exit status 1, nothing on standard output.
TEST_F(Motionc, MalformedJsonFilesAreRefusedWithTheirNumberAndPlace) {
  using axlion::json::Problem;
  const std::string good = ReadFile(dir_ / "defaults.json");
  auto replace = [&](const std::string& from, const std::string& to) {
    std::string s = good;
    const auto at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? s : s.replace(at, from.size(), to);
  };
  const std::string kError = "motionc: error: bad.json: ";
  const struct {
    bool defaults;  // a defaults file, else a program file
    std::string text;
    Problem number;
    std::string field;
    long line, column;
    std::string err;
  } cases[] = {
      {true, "{", Problem::kNotJson, "", 1, 2,
       kError + "(document): not valid JSON: unexpected end of input; expected a value at line "
                "1, column 2"},
      {true, std::string(40, '['), Problem::kTooDeep, "", 0, 0,
       kError + "(document): nested deeper than 16 levels"},
      {true, "[]", Problem::kExpectedObject, "", 0, 0, kError + "(document): expected an object"},
      {true, replace(R"("Decimals": 3})", R"("Decimals": -1})"), Problem::kExpectedInteger,
       "PositionLimits.Decimals", 0, 0,
       kError + "PositionLimits.Decimals: expected an integer from 0 to 255"},
      {true, replace(R"("Y", "Z")", R"("Y", 3)"), Problem::kExpectedString, "AxisNames.Names[2]",
       0, 0, kError + "AxisNames.Names[2]: expected a string"},
      {true, replace(R"("GFunctions": [)", R"("GFunctions": 1, "x": [)"), Problem::kExpectedArray,
       "GFunctions", 0, 0, kError + "GFunctions: expected an array"},
      {true, replace(R"("DLimits")", R"("DLimit")"), Problem::kMissing, "DLimits", 0, 0,
       kError + "DLimits: missing"},
      {false, "[{}] x", Problem::kNotJson, "", 1, 6,
       kError + "(document): not valid JSON: unexpected text after the document at line 1, "
                "column 6"},
      {false, "{}", Problem::kExpectedStatements, "", 0, 0,
       kError + "(document): expected an array of statements"},
      {false, "[1]", Problem::kExpectedObject, "[0]", 0, 0, kError + "[0]: expected an object"},
      {false, R"([{"DriveStms": 5}])", Problem::kExpectedArrayOrNull, "[0].DriveStms", 0, 0,
       kError + "[0].DriveStms: expected an array or null"},
      {false, R"([{}, {"Number": 256}])", Problem::kExpectedInteger, "[1].Number", 0, 0,
       kError + "[1].Number: expected an integer from 0 to 255"},
      {false, R"([{"NumberValid": 1}])", Problem::kExpectedFlag, "[0].NumberValid", 0, 0,
       kError + "[0].NumberValid: expected true or false"},
      {false, R"([{"DriveStms": [{"Axes": 1}]}])", Problem::kUnknownField,
       "[0].DriveStms[0].Axes", 0, 0, kError + "[0].DriveStms[0].Axes: unknown field"},
      // An axis is one of the six, 1 to 6, given or not at all.
      {false, R"([{"Number":10,"DriveStms":[{"Axis":7,"Position":5}]}])", Problem::kExpectedInteger,
       "[0].DriveStms[0].Axis", 0, 0, kError + "[0].DriveStms[0].Axis: expected an integer from 1 to 6"},
      {false, R"([{"Number":10,"DriveStms":[{"Axis":0,"Position":5}]}])", Problem::kExpectedInteger,
       "[0].DriveStms[0].Axis", 0, 0, kError + "[0].DriveStms[0].Axis: expected an integer from 1 to 6"},
      {false, R"([{"Number":10,"DriveStms":[{"Axis":255}]}])", Problem::kExpectedInteger,
       "[0].DriveStms[0].Axis", 0, 0, kError + "[0].DriveStms[0].Axis: expected an integer from 1 to 6"},
      // A member given twice has no one value, in either file.
      {false, R"([{"Number":10,"Number":20}])", Problem::kNotJson, "", 1, 15,
       kError + "(document): not valid JSON: member \"Number\" given twice at line 1, column 15"},
      {true, replace(R"("DLimits")", R"("DLimits": 1, "DLimits")"), Problem::kNotJson, "", 0, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    const axlion::json::Refusal r = c.defaults ? axlion::json::ParseDefaults(c.text).Refused()
                                               : axlion::json::ParseProgram(c.text).Refused();
    EXPECT_EQ(r.number, c.number);
    EXPECT_EQ(r.field, c.field);
    if (!c.err.empty()) {  // a place in the middle of a file: the number and the text's start
      EXPECT_EQ(r.line, c.line);
      EXPECT_EQ(r.column, c.column);
    }
    WriteFile(dir_ / "bad.json", c.text);
    const Outcome o = c.defaults ? Run({"check", "--defaults", "bad.json", "p.txt"})
                                 : Run({"totext", "--defaults", "defaults.json", "bad.json"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    if (!c.err.empty()) EXPECT_EQ(o.rawErr, c.err + "\n");
    else EXPECT_NE(o.rawErr.find("member \"DLimits\" given twice"), std::string::npos) << o.rawErr;
    EXPECT_EQ(o.rawErr, "motionc: error: " + r.Message("bad.json") + "\n");
  }
  // Standard input is named as such.
  const Outcome in = Run({"totext", "--defaults", "defaults.json", "-"}, "{}");
  EXPECT_EQ(in.status, 1);
  EXPECT_EQ(in.rawErr, "motionc: error: <stdin>: (document): expected an array of statements\n");
}

}  // namespace

namespace {

// plot: the SVG beside the input (or at -o), up to the first error of a
// program with errors (named in it, reported as check reports it, exit 1);
// usage mistakes leave nothing.
TEST_F(Motionc, PlotDrawsUpToTheFirstError) {
  const Outcome r = Run({"plot", "--defaults", "defaults.json", "p.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string svg = ReadFile(dir_ / "p.svg");
  EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
  EXPECT_NE(svg.find("data-kind=\"feed\" data-block=\"N10\""), std::string::npos);
  EXPECT_NE(svg.find("data-kind=\"dwell\" data-block=\"N20\""), std::string::npos);
  EXPECT_NE(svg.find("data-kind=\"call\" data-block=\"N30\""), std::string::npos);
  EXPECT_EQ(svg.find("first error"), std::string::npos);

  WriteFile(dir_ / "e.txt", "N10 G00 X5 Y5\nN20 G01 X10\nN30 Q1\nN40 G01 X20\n");
  const Outcome e = Run({"plot", "--defaults", "defaults.json", "--plane", "xz", "-o", "e.svg", "e.txt"});
  EXPECT_EQ(e.status, 1);
  EXPECT_EQ(e.err, "e.txt:3:5: error 17: malformed word 'Q1'\n");
  const std::string drawn = ReadFile(dir_ / "e.svg");
  EXPECT_NE(drawn.find("data-block=\"N20\""), std::string::npos);
  EXPECT_EQ(drawn.find("data-block=\"N40\""), std::string::npos);
  EXPECT_NE(drawn.find("drawn up to line 3, where the program has its first error: error 17: "
                       "malformed word"),
            std::string::npos);
  EXPECT_NE(drawn.find("data-plane=\"XZ\""), std::string::npos);

  const Outcome bad = Run({"plot", "--defaults", "defaults.json", "--plane", "XQ", "-o", "b.svg", "p.txt"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("--plane takes XY, XZ or YZ"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir_ / "b.svg"));
  const Outcome self = Run({"plot", "--defaults", "defaults.json", "-o", "p.txt", "p.txt"});
  EXPECT_EQ(self.status, 2);
}

// Every command: quiet when it writes its product to a file, and a file
// the system refuses (a file-size limit, as a full disk) ends it with exit
// 2, the file and the system's reason, the earlier file kept.
TEST_F(Motionc, EveryCommandIsQuietAndARefusedFileEndsItAlike) {
  const struct {
    std::vector<std::string> args;
    bool product;  // printed on standard output
  } cases[] = {
      {{"compile", "--defaults", "defaults.json", "-o", "o.json", "p.txt"}, false},
      {{"totext", "--defaults", "defaults.json", "-o", "t.txt", "o.json"}, false},
      {{"plot", "--defaults", "defaults.json", "-o", "p.svg", "p.txt"}, false},
      {{"check", "--defaults", "defaults.json", "p.txt"}, true},
      {{"totext", "--defaults", "defaults.json", "o.json"}, true},
  };
  for (const auto& c : cases) {
    const Outcome r = Run(c.args);
    EXPECT_EQ(r.status, 0) << c.args[0] << r.err;
    EXPECT_EQ(r.err, "") << c.args[0];
    EXPECT_EQ(!r.out.empty(), c.product) << c.args[0];
  }
  const auto before = Names();
  for (const auto& c : cases) {
    if (c.product) continue;
    const std::string file = c.args[4];
    const std::string earlier = ReadFile(dir_ / file);
    // Standard error is a file too: the limit holds its one line.
    const Outcome r = Run(c.args, "", [] {
      const rlimit limit{40, 40};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    EXPECT_EQ(r.status, 2) << file;
    EXPECT_EQ(r.err, "motionc: error: " + file + ": File too large\n");
    EXPECT_EQ(ReadFile(dir_ / file), earlier);
  }
  EXPECT_EQ(Names(), before);
}

// A stop at the create or the rename of each command's output: before the
// rename the earlier file stays and the run ends by the signal; at the
// rename (the last one) the run is done and ends with its own status. The
// signal is given by name, as the README writes it, or by number.
TEST_F(Motionc, AStopKeepsTheEarlierFileOrEndsTheRunDone) {
  ASSERT_EQ(Run({"compile", "--defaults", "defaults.json", "-o", "o.json", "p.txt"}).status, 0);
  const std::vector<std::vector<std::string>> commands = {
      {"compile", "--defaults", "defaults.json", "-o", "out", "p.txt"},
      {"totext", "--defaults", "defaults.json", "-o", "out", "o.json"},
      {"plot", "--defaults", "defaults.json", "-o", "out", "p.txt"},
  };
  for (const auto& args : commands) {
    SCOPED_TRACE(args[0]);
    for (const std::string at : {"SIGINT:create:1", "15:create:1", "HUP:create:1"}) {
      WriteFile(dir_ / "out", "earlier");
      const auto before = Names();
      const Outcome r = Run(args, "", [at] { ::setenv("PLC_TEST_SIGNAL_AT", at.c_str(), 1); });
      EXPECT_EQ(r.status, at[0] == '1' ? 143 : at[0] == 'H' ? 129 : 130) << at;
      EXPECT_EQ(ReadFile(dir_ / "out"), "earlier") << at;
      EXPECT_EQ(Names(), before) << at;
    }
    for (const std::string at : {"SIGINT:rename:1", "SIGTERM:rename:1"}) {
      WriteFile(dir_ / "out", "earlier");
      const Outcome r = Run(args, "", [at] { ::setenv("PLC_TEST_SIGNAL_AT", at.c_str(), 1); });
      EXPECT_EQ(r.status, 0) << at << r.err;
      EXPECT_NE(ReadFile(dir_ / "out"), "earlier") << at;
    }
  }
}

// -v names the file written; without it a run that went well is quiet.
TEST_F(Motionc, VerboseNamesTheFileWritten) {
  Outcome r = Run({"compile", "-v", "--defaults", "defaults.json", "-o", "o.json", "p.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "wrote o.json\n");
  r = Run({"totext", "--verbose", "--defaults", "defaults.json", "-o", "t.txt", "o.json"});
  EXPECT_EQ(r.out, "wrote t.txt\n");
  r = Run({"plot", "-v", "--defaults", "defaults.json", "-o", "p.svg", "p.txt"});
  EXPECT_EQ(r.out, "wrote p.svg\n");
  r = Run({"compile", "--defaults", "defaults.json", "-o", "o.json", "p.txt"});
  EXPECT_EQ(r.out + r.err, "");
  // Before the command too, as the other hosts take it; check writes no file.
  r = Run({"-v", "compile", "--defaults", "defaults.json", "-o", "o.json", "p.txt"});
  EXPECT_EQ(r.out, "wrote o.json\n");
  r = Run({"--verbose", "plot", "--defaults", "defaults.json", "-o", "p.svg", "p.txt"});
  EXPECT_EQ(r.out, "wrote p.svg\n");
  const Outcome quiet = Run({"check", "--defaults", "defaults.json", "p.txt"});
  for (const auto& args : {std::vector<std::string>{"-v", "check", "--defaults", "defaults.json", "p.txt"},
                           std::vector<std::string>{"check", "--verbose", "--defaults", "defaults.json", "p.txt"}}) {
    r = Run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, quiet.out);
  }
  // compile's help promises no normal form, plot's the block numbers where they are.
  const Outcome help = Run({"compile", "--help"});
  EXPECT_EQ(help.out.find("in place of the normal form"), std::string::npos);
  EXPECT_NE(help.out.find("-v, --verbose"), std::string::npos);
  EXPECT_NE(Run({"plot", "--help"}).out.find("block number\nand end points are in its tooltip"),
            std::string::npos);
}

// Every option that changes how a program text reads belongs to every
// command that reads one (check, compile, plot; totext reads a program
// object): --comma cuts or rounds surplus decimals alike, and plot draws
// what check reads, its normal form plotted as it stands.
TEST_F(Motionc, EveryCommandThatReadsAProgramTakesItsReadingOptions) {
  const std::string program = "N10 G01 X1.23456 Y2 F100\nN20 X2.5\nN30 G00 X0.12345 Y0\n";
  for (const char* command : {"check", "compile", "plot"}) {
    for (const char* comma : {"", "0", "1", "2"}) {
      SCOPED_TRACE(std::string(command) + " --comma " + comma);
      std::vector<std::string> args{command, "--defaults", "defaults.json"};
      if (*comma) args.insert(args.end(), {"--comma", comma});
      if (std::string(command) != "check") args.insert(args.end(), {"-o", "-"});
      args.push_back("-");
      const Outcome r = Run(args, program);
      const bool surplusIsError = !*comma || *comma == '0';
      EXPECT_EQ(r.status, surplusIsError ? 1 : 0) << r.err;
      EXPECT_EQ(r.err.find("error 30") != std::string::npos, surplusIsError) << r.err;
      if (std::string(command) != "plot" || surplusIsError) continue;
      const Outcome normal = Run({"check", "--defaults", "defaults.json", "--comma", comma, "-"}, program);
      const Outcome plotted =
          Run({"plot", "--defaults", "defaults.json", "-o", "-", "-"}, normal.out);
      EXPECT_EQ(plotted.status, 0) << plotted.err;
      EXPECT_EQ(r.out, plotted.out);
    }
  }
  // totext reads no program text: --comma is no option of it.
  const Outcome t = Run({"totext", "--comma", "1", "--defaults", "defaults.json", "o.json"});
  EXPECT_EQ(t.status, 2);
  EXPECT_EQ(FirstLine(t.err), "motionc: error: unknown option '--comma'");
}

// Run through a symbolic link, or copied with its data files to another
// folder (as the build tree places them: beside the host), motionc finds
// the shipped defaults beside the file it is, without PLC_DATA_DIR.
TEST_F(Motionc, ThroughALinkAndFromAMovedTreeTheShippedDefaultsAreFound) {
  const Outcome given = Run({"check", "--defaults", "defaults.json", "p.txt"});
  ASSERT_EQ(given.status, 0) << given.err;
  const fs::path built = motionc_;
  fs::create_directories(dir_ / "links");
  fs::create_symlink(built, dir_ / "links" / "motionc");
  fs::create_directories(dir_ / "moved");
  fs::copy_file(built, dir_ / "moved" / "motionc");
  fs::copy_file(built.parent_path() / "motionc_defaults.json", dir_ / "moved" / "motionc_defaults.json");
  fs::create_symlink(dir_ / "moved" / "motionc", dir_ / "links" / "moved-motionc");
  for (const fs::path& host : {dir_ / "links" / "motionc", dir_ / "moved" / "motionc",
                               dir_ / "links" / "moved-motionc"}) {
    SCOPED_TRACE(host.string());
    motionc_ = host;
    const Outcome r = Run({"check", "p.txt"}, "", [] { ::unsetenv("PLC_DATA_DIR"); });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, given.out);
  }
  motionc_ = built;
  // The moved tree reads its own defaults, not the build's.
  WriteFile(dir_ / "moved" / "motionc_defaults.json", "{");
  motionc_ = dir_ / "links" / "moved-motionc";
  const Outcome own = Run({"check", "p.txt"}, "", [] { ::unsetenv("PLC_DATA_DIR"); });
  motionc_ = built;
  EXPECT_EQ(own.status, 1);
  EXPECT_NE(own.err.find(dir_ / "moved" / "motionc_defaults.json"), std::string::npos) << own.err;
}

// A UTF-8 byte-order mark at the start of a program or JSON file (editors
// write one) is skipped: the run gives what it gives without it.
TEST_F(Motionc, AByteOrderMarkAtTheStartIsSkipped) {
  const std::string program = ReadFile(dir_ / "p.txt");
  WriteFile(dir_ / "bom.txt", "\xEF\xBB\xBF" + program);
  WriteFile(dir_ / "bom.json", "\xEF\xBB\xBF" + ReadFile(dir_ / "defaults.json"));
  const Outcome plain = Run({"check", "--defaults", "defaults.json", "p.txt"});
  const Outcome marked = Run({"check", "--defaults", "bom.json", "bom.txt"});
  EXPECT_EQ(marked.status, 0) << marked.err;
  EXPECT_EQ(marked.out, plain.out);
  ASSERT_EQ(Run({"compile", "--defaults", "defaults.json", "-o", "o.json", "p.txt"}).status, 0);
  WriteFile(dir_ / "bom.o.json", "\xEF\xBB\xBF" + ReadFile(dir_ / "o.json"));
  const Outcome text = Run({"totext", "--defaults", "defaults.json", "bom.o.json"});
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out, Run({"totext", "--defaults", "defaults.json", "o.json"}).out);
}

}  // namespace
