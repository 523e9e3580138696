// checksum_helper_test.cpp - the compile helper's checksums over a file:
// ranges, the stored pair, error 6106 and short counts.
#include <gtest/gtest.h>

#include <string_view>

#include "codegen/codegen_fixture.h"

namespace {

using namespace codegen_test;

// Drives the compile helper's checksum calls over small in-memory files and one disk file,
// comparing results with values worked out by hand. Each test wraps its bytes in a file, usually
// puts a reader over that, and passes a start offset to the helper. The helper keeps the last
// computed pair, so the order of calls within a test matters.
CMemFile* FileOf(std::string_view text) {
  return new CMemFile(reinterpret_cast<const BYTE*>(text.data()), static_cast<UINT>(text.size()));
}

bool Reported(const sorn::ConsoleRecorder& console, int code) {
  for (const auto& l : console.lines())
    if (l.code == code) return true;
  return false;
}

TEST(HelperChecksums, PairOverAFileRangeIsStored) {
  EBin_Compile_Helper helper;  // the host's checksum-only helper
  std::unique_ptr<CMemFile> file(FileOf("xyabc"));
  GFileReaderWriter reader(file.get());
  BYTE byte = 0;
  WORD word = 0;
  EXPECT_EQ(helper.GetCheckSums(byte, word), 0);  // nothing stored yet
  // Offset 2 skips "xy", leaving "abc": the bytes sum to 0x126, and 0x80 - 0x26 gives 0x5A. For
  // the word, 0x6261 rotated left is 0xC4C2, XOR 0x63 is 0xC4A1, rotated again 0x8943.
  ASSERT_EQ(helper.ComputeCheckSums(&reader, 2, byte, word), 1);
  EXPECT_EQ(byte, 0x5A);
  EXPECT_EQ(word, 0x8943);
  BYTE storedByte = 0;
  WORD storedWord = 0;
  ASSERT_EQ(helper.GetCheckSums(storedByte, storedWord), 1);
  EXPECT_EQ(storedByte, 0x5A);
  EXPECT_EQ(storedWord, 0x8943);
  // A second computation replaces the stored pair; start at the end: empty range.
  byte = 0;
  word = 0;
  ASSERT_EQ(helper.ComputeCheckSums(&reader, 5, byte, word), 1);
  EXPECT_EQ(byte, 0x80);
  EXPECT_EQ(word, 0);
  ASSERT_EQ(helper.GetCheckSums(storedByte, storedWord), 1);
  EXPECT_EQ(storedByte, 0x80);
}

TEST(HelperChecksums, BadRangesReport6106) {
  EBin_Compile_Helper helper;
  std::unique_ptr<CMemFile> empty(FileOf("")), abc(FileOf("abc"));
  GFileReaderWriter emptyReader(empty.get()), abcReader(abc.get());
  BYTE byte = 0;
  WORD word = 0;
  {
    sorn::ConsoleRecorder console;
    // An empty file is refused even at offset 0, though a start at the end of a non-empty file is
    // accepted as an empty range.
    EXPECT_EQ(helper.ComputeCheckSums(&emptyReader, 0, byte, word), 0);
    EXPECT_TRUE(Reported(console, 6106));
  }
  {
    // A fresh recorder per block keeps an earlier 6106 from satisfying this check.
    sorn::ConsoleRecorder console;
    EXPECT_EQ(helper.ComputeCheckSums(&abcReader, 4, byte, word), 0);
    EXPECT_TRUE(Reported(console, 6106));
  }
  {
    sorn::ConsoleRecorder console;
    EXPECT_EQ(helper.ComputeAdditiveCheckSum(&abcReader, 4, byte, 0, 1, 1), 0);
    EXPECT_TRUE(Reported(console, 6106));
  }
  EXPECT_EQ(helper.ComputeCheckSums(nullptr, 0, byte, word), 0);
  EXPECT_EQ(helper.GetCheckSums(byte, word), 0);  // a failure stores nothing
}

TEST(HelperChecksums, Additive) {
  EBin_Compile_Helper helper;
  std::unique_ptr<CMemFile> file(FileOf("abc"));
  GFileReaderWriter reader(file.get());
  // A nonzero seedForm gives 0x80 - (seed + sum), zero gives seed - sum: for "abc" and seed 0x10,
  // 0x4A and 0xEA. A count of 0xFFFFFFFF reads to the end.
  struct Case { BYTE seed; DWORD count; int seedForm; int ok; BYTE result; };
  const Case cases[] = {
      {0, 0xFFFFFFFF, 1, 1, 0x5A}, {0, 0xFFFFFFFF, 0, 1, 0xDA}, {0x10, 3, 1, 1, 0x4A},
      {0x10, 3, 0, 1, 0xEA}, {0x10, 0, 1, 1, 0x70}, {0x10, 0, 0, 1, 0x10},
      {0, 4, 1, 0, 0},  // past the end of the file: refused, not truncated
  };
  for (const auto& c : cases) {
    BYTE result = 0;
    // All cases share one reader, so each call must start from its offset argument, not from where
    // the last one stopped.
    EXPECT_EQ(helper.ComputeAdditiveCheckSum(&reader, 0, result, c.seed, c.count, c.seedForm), c.ok);
    if (c.ok) {
      EXPECT_EQ(result, c.result) << int(c.seed) << " " << c.count << " " << c.seedForm;
    }
  }
  // The CFile form leaves the file open where reading stopped.
  BYTE result = 0;
  EXPECT_EQ(helper.ComputeAdditiveCheckSum(file.get(), 1, result, 0, 1, 1), 1);
  EXPECT_EQ(result, static_cast<BYTE>(0x80 - 'b'));
  EXPECT_EQ(file->GetPosition(), 2u);
  // The cast picks the CFile overload, which a bare nullptr would not single out.
  EXPECT_EQ(helper.ComputeAdditiveCheckSum(static_cast<CFile*>(nullptr), 0, result, 0, 1, 1), 0);
  // The additive checksum leaves the stored pair alone.
  WORD word = 0;
  EXPECT_EQ(helper.GetCheckSums(result, word), 0);
}

}  // namespace

namespace {

TEST(HelperChecksums, OverADiskFile) {
  const std::string path = ::testing::TempDir() + "checksum_disk_test.bin";
  {
    // The inner scope closes the file before the reader opens it.
    CFile out(path.c_str(), CFile::modeCreate | CFile::modeWrite);
    out.Write("abcd", 4);
  }
  EBin_Compile_Helper helper;
  GFileReaderWriter reader;
  ASSERT_EQ(reader.OpenAndUseExistingFile(path.c_str(), GFileHandler::kRead), 1);
  BYTE byte = 0;
  WORD word = 0;
  ASSERT_EQ(helper.ComputeCheckSums(&reader, 0, byte, word), 1);
  EXPECT_EQ(byte, 0xF6);
  EXPECT_EQ(word, 0x4143);
  reader.CloseFile();
  CFile::Remove(path.c_str());
}

}  // namespace
