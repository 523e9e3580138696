// Tests of the Lumo stand-in: byte orders, checked reads and seeks, writes
// inside and at the end of a file, and extension changes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "lumo/gfile.h"

namespace {

std::vector<BYTE> Bytes(const CMemFile& f) { return f.Data(); }

// The Normal calls put the high byte first (0x0203 becomes 02 03), the others the low byte first
// (0x0504 becomes 04 05). The values are picked so that a correct file simply counts from 1 to
// 0xD.
TEST(Lumo, WritesInBothByteOrders) {
  CMemFile mem;
  GFileReaderWriter w(&mem);
  ASSERT_TRUE(w.WriteOneByte(0x01));
  ASSERT_TRUE(w.WriteTwoByteWordNormal(0x0203));
  ASSERT_TRUE(w.WriteTwoByteWordByteSwapped(0x0504));
  ASSERT_TRUE(w.WriteFourByteDwordNormal(0x06070809));
  ASSERT_TRUE(w.WriteFourByteDwordLowByteFirst(0x0D0C0B0A));
  EXPECT_EQ(Bytes(mem), (std::vector<BYTE>{1, 2, 3, 4, 5, 6, 7, 8, 9, 0xA, 0xB, 0xC, 0xD}));

  ASSERT_TRUE(w.RewindFile());
  BYTE b = 0;
  WORD n = 0, s = 0;
  DWORD dn = 0, ds = 0;
  // Each read moves the position on, so the reads must follow the order and widths of the writes;
  // && stops at the first one that fails.
  ASSERT_TRUE(w.ReadOneByte(b) && w.ReadTwoByteWordNormal(n) && w.ReadTwoByteWordByteSwapped(s) &&
              w.ReadFourByteDwordNormal(dn) && w.ReadFourByteDwordByteSwapped(ds));
  EXPECT_EQ(b, 1);
  EXPECT_EQ(n, 0x0203);
  EXPECT_EQ(s, 0x0504);
  EXPECT_EQ(dn, 0x06070809u);
  EXPECT_EQ(ds, 0x0D0C0B0Au);
}

TEST(Lumo, ShortReadsAndOutsideSeeksFailWithoutGrowing) {
  const BYTE data[] = {1, 2, 3};
  CMemFile mem(data, 3);
  GFileReaderWriter r(&mem);
  DWORD d = 0;
  EXPECT_FALSE(r.ReadFourByteDwordNormal(d));
  EXPECT_TRUE(r.SetFilePosition(3)) << "the end itself is a position";
  EXPECT_FALSE(r.SetFilePosition(4));
  // From 1, three ahead would be 4, past the end at 3, and is refused. Two ahead then works only
  // because the refused move left the position at 1.
  ASSERT_TRUE(r.SetFilePosition(1));
  EXPECT_FALSE(r.MoveAheadXBytes(3));
  EXPECT_TRUE(r.MoveAheadXBytes(2));
  // Four back from 3 would be -1. The position stays at the end, which is why the one-byte read
  // below finds nothing.
  EXPECT_FALSE(r.MoveBackXBytes(4));
  DWORD size = 0;
  ASSERT_TRUE(r.GetFileSize(size));
  EXPECT_EQ(size, 3u);
  BYTE b = 0;
  EXPECT_FALSE(r.ReadOneByte(b));
}

TEST(Lumo, WritingInsideOverwritesAndAtTheEndExtends) {
  const BYTE data[] = {1, 2, 3, 4};
  CMemFile mem(data, 4);
  GFileReaderWriter w(&mem);
  ASSERT_TRUE(w.SetFilePosition(1));
  ASSERT_TRUE(w.WriteTwoByteWordNormal(0x0909));
  // Position 4 equals the length, so this write appends, while the one at 1 replaced the bytes 2
  // and 3 and kept the size.
  ASSERT_TRUE(w.SetFilePosition(4));
  ASSERT_TRUE(w.WriteOneByte(5));
  EXPECT_EQ(Bytes(mem), (std::vector<BYTE>{1, 9, 9, 4, 5}));
}

// Writes of a few bytes and of many, at the end (taken in place while the
// file has room), inside, and across the end, after seeks anywhere: the
// memory file always holds what a plain byte model holds.
TEST(Lumo, MixedWritesAndSeeksMatchAByteModel) {
  CMemFile mem(16);  // a small step: the room runs out often
  GFileReaderWriter w(&mem);
  std::vector<BYTE> model;
  std::size_t pos = 0;
  // The fixed seed makes every run take the same steps, so a failing step number can be
  // reproduced.
  std::uint32_t seed = 12345;
  // Gives a number from 0 to n - 1; n must not be 0. The unsigned arithmetic wraps by design, and
  // the upper 16 bits are used because the low bits of such a generator repeat quickly. They reach
  // 65535, enough for a model of at most 5000 * 12 = 60000 bytes.
  auto next = [&seed](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  for (int step = 0; step < 5000; ++step) {
    if (next(5) == 0 && !model.empty()) {
      // The + 1 lets the seek land on the end itself as well as on any byte inside.
      pos = next(static_cast<std::uint32_t>(model.size()) + 1);
      ASSERT_TRUE(w.SetFilePosition(static_cast<DWORD>(pos)));
      continue;
    }
    BYTE bytes[12];
    const std::size_t n = 1 + next(12);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<BYTE>(next(256));
    ASSERT_TRUE(w.WriteByteBuffer(bytes, static_cast<DWORD>(n)));
    // Only a write that crosses the end grows the model: with 12 bytes held, 5 bytes at 10 make it
    // 15, while 5 bytes at 3 leave it at 12.
    if (pos + n > model.size()) model.resize(pos + n);
    std::copy(bytes, bytes + n, model.begin() + static_cast<std::ptrdiff_t>(pos));
    pos += n;
    DWORD at = 0;
    ASSERT_TRUE(w.GetFilePosition(at));
    ASSERT_EQ(at, pos) << "step " << step;
  }
  EXPECT_EQ(Bytes(mem), model);
}

TEST(Lumo, DiskFilesOpenExistingOrNew) {
  std::string path = ::testing::TempDir() + "lumo_test_file.bin";
  // A file left by an earlier run would let the open below succeed, so it is removed first.
  std::remove(path.c_str());
  GFileReaderWriter w;
  EXPECT_FALSE(w.OpenAndUseExistingFile(path.c_str(), GFileHandler::kReadWrite)) << "never creates";
  ASSERT_TRUE(w.OpenAndUseNewFile(path.c_str()));
  ASSERT_TRUE(w.WriteZString("ab"));
  // The writer is closed before the second object opens the same path, so that the reader finds
  // the bytes in the file.
  ASSERT_TRUE(w.CloseFile());
  GFileReaderWriter r;
  ASSERT_TRUE(r.OpenAndUseExistingFile(path.c_str(), GFileHandler::kRead));
  BYTE buf[2];
  ASSERT_TRUE(r.ReadNumberOfBytes(buf, 2));
  EXPECT_EQ(buf[1], 'b');
  EXPECT_FALSE(r.WriteOneByte(1)) << "opened for reading";
  r.CloseFile();
  std::remove(path.c_str());
}

TEST(Lumo, TextWriters) {
  CMemFile mem;
  GFileReaderWriter w(&mem);
  ASSERT_TRUE(w.WriteLnZString("a") && w.WriteNewLnZString("b") && w.WriteCRLF() &&
              w.WriteWordAsFilledBase10Text(42));
  // WriteLnZString ends its text with a line feed, WriteNewLnZString starts with one, and
  // WriteCRLF adds a single line feed without a carriage return. The word is padded with zeros to
  // five digits, and no terminating zero is written.
  EXPECT_EQ(std::string(mem.Data().begin(), mem.Data().end()), "a\n\nb\n00042");
  EXPECT_FALSE(w.WriteZString(nullptr));
}

// Only a dot after the last separator starts an extension, so "dir.d/block" gains ".nob" and keeps
// its directory. A path without a file name, or an empty extension, returns 0 and leaves the path
// as it was.
TEST(Lumo, ChangeExtAcceptsBothSeparators) {
  struct Case {
    const char* in;
    const char* ext;
    int ok;
    const char* out;
  } cases[] = {
      {"dir/block.pdt", "nob", 1, "dir/block.nob"},
      {"dir\\block.pdt", "Txt", 1, "dir\\block.Txt"},
      {"dir.d/block", "nob", 1, "dir.d/block.nob"},
      {"dir.d\\block", "nob", 1, "dir.d\\block.nob"},
      {"block", "cex", 1, "block.cex"},
      {"a.b.c", "x", 1, "a.b.x"},
      {"dir/", "x", 0, "dir/"},
      {"", "x", 0, ""},
      {"a.b", "", 0, "a.b"},
  };
  for (const auto& c : cases) {
    CString p = c.in;
    EXPECT_EQ(LumoChangeExt(p, c.ext), c.ok) << c.in;
    EXPECT_EQ(p, c.out) << c.in;
  }
}

TEST(Lumo, InvalidDataExceptionCarriesSourceAndLine) {
  try {
    LumoThrowInvalidDataException("evesk_compiler", 1245);
    // Reached only if nothing was thrown; an exception of another type passes the handler and
    // fails the test too.
    FAIL();
  } catch (const GInvalidDataException& e) {
    EXPECT_EQ(e.Source(), "evesk_compiler");
    EXPECT_EQ(e.Line(), 1245);
  }
}

}  // namespace
