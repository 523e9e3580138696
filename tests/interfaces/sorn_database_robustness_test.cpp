// Robustness of the instruction-database loader: each truncation of the
// shipped file and each bumped byte of its head tried here (the cuts and
// bumps chosen below) loads or is refused with a message naming the file,
// and never crashes.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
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
  // Every cut inside the head (the comments of its first 2 KB), a cut every
  // 157 bytes past it (a prime, so that over the file's rows the cuts fall
  // at every place of a line, its ends among them), and at the start, after
  // the bracket, the middle, the end and past the end of each section line.
  std::set<std::size_t> cuts;
  for (std::size_t cut = 0; cut < text.size(); cut += (cut < 2048 ? 1 : 157)) cuts.insert(cut);
  for (std::size_t at = text.find("\n["); at != std::string::npos; at = text.find("\n[", at + 1)) {
    const std::size_t end = text.find('\n', at + 1);
    if (end == std::string::npos) break;
    for (std::size_t cut : {at + 1, at + 2, (at + end) / 2, end, end + 1}) cuts.insert(cut);
  }
  for (std::size_t cut : cuts) {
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
  // Each place of the head bumped to three of the bytes, in turn by its
  // index, so that every bump falls on a third of the places, of every kind
  // (each bump a full load).
  for (std::size_t at = body; at < body + 600 && at < text.size(); ++at) {
    for (std::size_t k = (at - body) % 3; k < std::size(bumps); k += 3) {
      const char b = bumps[k];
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
