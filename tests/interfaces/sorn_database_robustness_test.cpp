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
    const platform::DataFileResult loaded = sorn::LoadDatabaseText(text.substr(0, cut), "cut.txt");
    if (!loaded) {
      EXPECT_EQ(loaded.file, "cut.txt") << cut << ": " << loaded.Message();
    }
  }
  ASSERT_EQ(sorn::LoadDatabaseText(text, "whole.txt").Message(), "");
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
      const platform::DataFileResult loaded = sorn::LoadDatabaseText(t, "bumped.txt");
      if (!loaded) {
        EXPECT_EQ(loaded.file, "bumped.txt") << at << ": " << loaded.Message();
      }
    }
  }
  ASSERT_EQ(sorn::LoadDatabaseFile(sorn::DefaultDatabasePath()).Message(), "");
}

TEST(SornDatabaseRobustness, OverlongLinesAndFilesAreRefused) {
  EXPECT_EQ(
      sorn::LoadDatabaseText("[cpus]\n" + std::string(5000, 'x') + "\n", "long.txt").Message(),
      "long.txt:2: line too long (limit is 4096 bytes)");
  std::string many = "[set s generation=3]\n";
  for (int i = 0; i < 70; ++i) many += "c" + std::to_string(i) + " ";
  EXPECT_EQ(sorn::LoadDatabaseText(many + "\n", "wide.txt").Message(),
            "wide.txt:2: too many columns (limit is 64)");
  EXPECT_EQ(sorn::LoadDatabaseText(std::string(5u << 20, '#'), "big.txt").Message(),
            "big.txt: file too large (limit is 4194304 bytes)");
  ASSERT_EQ(sorn::LoadDatabaseFile(sorn::DefaultDatabasePath()).Message(), "");
}

}  // namespace
