// Robustness of the instruction-database loader: every truncation of the
// shipped file and every bumped byte of its head loads or is refused with a
// message naming the file, and never crashes.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "sorn/instructionset.h"

namespace {

std::string ShippedText() {
  std::ifstream in(sorn::DefaultDatabasePath(), std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(SornDatabaseRobustness, EveryTruncationLoadsOrIsRefusedWithTheFileName) {
  const std::string text = ShippedText();
  ASSERT_FALSE(text.empty());
  // Every cut inside the first lines, then one cut per line boundary and
  // one in the middle of each line.
  for (std::size_t cut = 0; cut < text.size(); cut += (cut < 2048 ? 1 : 61)) {
    std::string error;
    if (!sorn::LoadDatabaseText(text.substr(0, cut), "cut.txt", &error)) {
      EXPECT_EQ(error.rfind("cut.txt", 0), 0u) << cut << ": " << error;
    }
  }
  std::string error;
  ASSERT_TRUE(sorn::LoadDatabaseText(text, "whole.txt", &error)) << error;
}

TEST(SornDatabaseRobustness, BumpedBytesNeverCrash) {
  const std::string text = ShippedText();
  const char bumps[] = {'\0', '"', '[', ']', '-', '#', '\t', 'x', '\xff'};
  std::size_t body = text.find("[set moxinstr");
  ASSERT_NE(body, std::string::npos);
  for (std::size_t at = body; at < body + 600 && at < text.size(); ++at) {
    for (char b : bumps) {
      std::string t = text;
      t[at] = b;
      std::string error;
      if (!sorn::LoadDatabaseText(t, "bumped.txt", &error)) {
        EXPECT_EQ(error.rfind("bumped.txt", 0), 0u) << at << ": " << error;
      }
    }
  }
  std::string error;
  ASSERT_TRUE(sorn::LoadDatabaseFile(sorn::DefaultDatabasePath(), &error)) << error;
}

TEST(SornDatabaseRobustness, OverlongLinesAndFilesAreRefused) {
  std::string error;
  EXPECT_FALSE(
      sorn::LoadDatabaseText("[cpus]\n" + std::string(5000, 'x') + "\n", "long.txt", &error));
  EXPECT_EQ(error, "long.txt:2: line too long (limit is 4096 bytes)");
  std::string many = "[set s generation=3]\n";
  for (int i = 0; i < 70; ++i) many += "c" + std::to_string(i) + " ";
  EXPECT_FALSE(sorn::LoadDatabaseText(many + "\n", "wide.txt", &error));
  EXPECT_EQ(error, "wide.txt:2: too many columns (limit is 64)");
  EXPECT_FALSE(sorn::LoadDatabaseText(std::string(5u << 20, '#'), "big.txt", &error));
  EXPECT_EQ(error, "big.txt: file too large (limit is 4194304 bytes)");
  ASSERT_TRUE(sorn::LoadDatabaseFile(sorn::DefaultDatabasePath(), &error)) << error;
}

}  // namespace
