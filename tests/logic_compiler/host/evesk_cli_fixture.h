// Fixture of the newer family's command-line tests: block B of a block
// description (and its ladder or IL text) compiled by `logicc vesk-pdt`
// into a folder of its own, and the code of the block file it wrote.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "vesk/evesk_compiler.h"
#include "host/evesk_command.h"

namespace vesk_cli_test {

using Bytes = std::vector<unsigned char>;

class VeskCliBlock : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vesk_cli_block_XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Runs vesk-pdt on files into an empty output folder; the exit status.
  int Run(const std::vector<std::string>& files) {
    std::filesystem::remove_all(dir_ + "/logic");
    std::vector<const char*> argv{"vesk-pdt", "-o", dir_.c_str()};
    for (const std::string& f : files) argv.push_back(f.c_str());
    out_.clear();
    err_.clear();
    return VeskCommand(static_cast<int>(argv.size()), argv.data(), out_, err_);
  }
  // Ladder block B of the description lines desc whose rungs are ladder.
  int Ladder(const std::string& desc, const std::string& ladder) {
    std::ofstream(dir_ + "/b.lad", std::ios::binary) << ladder;
    std::ofstream(dir_ + "/b.txt", std::ios::binary) << "name B\nmatrix b.lad\n" + desc;
    return Run({dir_ + "/b.txt"});
  }
  // Structured-text block B (type 9) of the description lines desc with
  // the IL text il.
  int IL(const std::string& desc, const std::string& il) {
    std::ofstream(dir_ + "/b.il", std::ios::binary) << il;
    std::ofstream(dir_ + "/b.txt", std::ios::binary) << "name B\ntype 9\n" + desc;
    return Run({dir_ + "/b.txt", dir_ + "/b.il"});
  }
  // The code between the block's start and end byte.
  Bytes Body() const {
    std::ifstream in(dir_ + "/logic/LDPROG1/B/B.pdt", std::ios::binary);
    const std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (s.size() < 4) return {};
    const std::size_t header =
        static_cast<unsigned char>(s[2]) | (static_cast<unsigned char>(s[3]) << 8);
    if (header + 2 > s.size()) return {};
    return Bytes(s.begin() + static_cast<long>(header) + 1, s.end() - 1);
  }
  bool Written() const { return std::filesystem::exists(dir_ + "/logic/LDPROG1/B/B.pdt"); }
  // A refused case: exit 1, the error on standard error, no block file.
  void ExpectRefused(int rc, const char* error, const char* what) const {
    EXPECT_EQ(rc, 1) << what << "\n" << err_;
    EXPECT_NE(err_.find(error), std::string::npos) << what << "\n" << err_;
    EXPECT_FALSE(Written()) << what;
  }
  // A case's run as the case expects it: refused with error when the case
  // names one, else done; whether it was done, so that the case's own
  // checks of the files follow.
  bool DoneAsExpected(int rc, const char* error, const char* what) const {
    if (error) {
      ExpectRefused(rc, error, what);
      return false;
    }
    EXPECT_EQ(rc, 0) << what << "\n" << err_;
    return rc == 0;
  }
  // The command gives the library's internal-error lines on its standard
  // output (the host shows them on standard error).
  bool NoInternalError() const {
    return err_.find("nternal") == std::string::npos && out_.find("nternal") == std::string::npos;
  }
  // A numbered error at the diagnostic's place, file:line:column.
  bool NumberedAt(const std::string& place) const {
    const std::size_t at = err_.find(place + ": error ");
    if (at == std::string::npos) return false;
    const std::size_t digit = at + place.size() + 8;
    return digit < err_.size() && err_[digit] >= '1' && err_[digit] <= '9';
  }
  static bool Contains(const Bytes& body, const Bytes& part) {
    return std::search(body.begin(), body.end(), part.begin(), part.end()) != body.end();
  }

  std::string dir_, out_, err_;
};

}  // namespace vesk_cli_test
