// script_compiler tests: what each command of pvrc says when it goes well
// (nothing: its files are its product) and when the system refuses one of
// its files (a file-size limit, as a full disk): exit 2, the file and the
// system's reason, every earlier file as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "hostrun.h"

namespace pvrc::hosttest {
namespace {

class PvrcOutcomes : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(pvrcpath())) GTEST_SKIP() << "pvrc not built";
    dir_ = fs::path(::testing::TempDir()) /
           ("pvrc-outcomes-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    std::ofstream(dir_ / "a.rul") << "number n;\nprogram n = 1; endprogram\n";
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  // Every file of the folder with its bytes.
  std::vector<std::pair<std::string, std::string>> snapshot() const {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& e : fs::directory_iterator(dir_)) {
      std::ifstream in(e.path(), std::ios::binary);
      files.emplace_back(e.path().filename().string(),
                         std::string(std::istreambuf_iterator<char>(in), {}));
    }
    std::sort(files.begin(), files.end());
    return files;
  }
  fs::path dir_;
};

TEST_F(PvrcOutcomes, EveryCommandIsQuietAndARefusedFileEndsItAlike) {
  const std::vector<std::vector<std::string>> commands = {
      {"compile", "-MD", "-o", "a.obs", "a.rul"},
      {"lib", "-o", "a.obl", "a.obs"},
      {"link", "-g", "-o", "a.pvx", "a.obs"},
  };
  for (const auto& args : commands) {
    Request run;
    run.args = args;
    const Outcome r = runhost(dir_, run);
    EXPECT_EQ(r.status, 0) << args[0] << r.err;
    EXPECT_EQ(r.out, "") << args[0];
    EXPECT_EQ(r.err, "") << args[0];
  }
  const struct {
    std::vector<std::string> args;
    std::string line;
  } refused[] = {
      {commands[0], "a.obs: fatal error 8501: input/output error while writing a file: File too large\n"},
      {commands[1], "a.obl: error 8522: File too large\n"},
      {commands[2], "a.pvx: error 8522: File too large\n"},
  };
  for (const auto& c : refused) {
    const auto before = snapshot();
    Request run;
    run.args = c.args;
    run.filesizelimit = 40;
    const Outcome r = runhost(dir_, run);
    EXPECT_EQ(r.status, 2) << c.args[0];
    EXPECT_EQ(r.err, c.line) << c.args[0];
    EXPECT_EQ(snapshot(), before) << c.args[0];
  }
}

}  // namespace
}  // namespace pvrc::hosttest
