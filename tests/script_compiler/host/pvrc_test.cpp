// script_compiler tests: the pvrc host: exit statuses, usage errors and the
// one-line diagnostic format. Runs the built host; skipped when it is absent.
#include <gtest/gtest.h>
#include <unistd.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status;
  std::string out;
};

class PvrcHost : public ::testing::Test {
 protected:
  void SetUp() override {
    pvrc_ = fs::path(PLC_DATA_DIR).parent_path() / "bin" / "pvrc";
    if (!fs::exists(pvrc_)) GTEST_SKIP() << "pvrc not built";
    dir_ = fs::path(::testing::TempDir()) /
           (std::string("pvrc-") + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  Outcome run(const std::string& args) {
    std::string command = "cd '" + dir_.string() + "' && '" + pvrc_.string() + "' " + args + " 2>&1";
    FILE* p = popen(command.c_str(), "r");
    Outcome r{-1, {}};
    if (!p) return r;
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, p)) r.out.append(buffer, n);
    int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
  }
  void put(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }

  fs::path pvrc_, dir_;
};

TEST_F(PvrcHost, UsageErrorsExitTwo) {
  const char* cases[] = {
      "",
      "frobnicate",
      "compile",
      "compile --bogus a.rul",
      "compile -o x.obs a.rul b.rul",
      "compile --max-errors lots a.rul",
      "compile --max-warnings 70000 a.rul",
      "compile -I",
      "link a.obs",
      "link -o out.pvx",
      "lib a.obs",
      "compile -D A -D A a.rul",
  };
  for (const char* args : cases) EXPECT_EQ(run(args).status, 2) << args;
  Outcome help = run("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("pvrc lib -o LIBRARY INPUT..."), std::string::npos);
}

TEST_F(PvrcHost, LibBuildsAndReportsFileErrors) {
  put("a.obs", "ABCDE");
  Outcome ok = run("lib -o out.obl a.obs");
  EXPECT_EQ(ok.status, 0) << ok.out;
  EXPECT_EQ(ok.out, "");
  EXPECT_EQ(fs::file_size(dir_ / "out.obl"), 32u);

  Outcome missing = run("lib -o out2.obl missing.obs");
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, (dir_ / "missing.obs").string() +
                             ":0:0: error 8522: No such file or directory\n");
  EXPECT_FALSE(fs::exists(dir_ / "out2.obl"));

  EXPECT_EQ(run("lib -o a.obs a.obs").status, 1);
  EXPECT_EQ(fs::file_size(dir_ / "a.obs"), 5u);
}

TEST_F(PvrcHost, CompileAndLinkFailuresExitOne) {
  Outcome c = run("compile missing.rul");
  EXPECT_EQ(c.status, 1);
  EXPECT_NE(c.out.find("error"), std::string::npos);
  EXPECT_EQ(run("link -o out.pvx missing.obs").status, 1);
}

}  // namespace

namespace {

// Only the twelve Pvrc* functions leave the shared library.
TEST(ScriptCompilerLibrary, ExportsOnlyTheApi) {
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
