// A file's bytes read whole: exact bytes and size, the limit, a file that
// cannot be opened, a pipe that tells no size; and a memory file taking
// bytes as its own.
#include "platform/filebytes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "mfc/afxfile.h"

namespace {

namespace fs = std::filesystem;

// Each test works in a fresh directory of its own, so fixed names such as "f0" or "fifo" can't
// meet leftovers or another run.
class FileBytesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/filebytesXXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    dir_ = name;
  }
  void TearDown() override { fs::remove_all(dir_); }
  // The unnamed stream is destroyed at the end of its statement, which flushes and closes the file
  // before the path is handed back.
  std::string Put(const std::string& name, const std::string& text) const {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  std::string dir_;
};

// An empty result is answered without looking at data, so the helper needs no buffer when size is
// 0.
std::string Text(const platform::FileBytes& bytes) {
  return bytes.size ? std::string(bytes.data.get(), bytes.size) : std::string();
}

TEST_F(FileBytesTest, ReadsRegularFilesWholeUpToTheLimit) {
  std::string big(200000, '\0');
  // The pattern repeats every 23 bytes, which divides no power of two, so a block of such a size
  // read twice, dropped or misplaced shows up in the comparison.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 23);
  struct Case {
    std::string text;
    std::size_t limit;
    int error;
  } cases[] = {
      {"", 10, 0},
      {"rung 1\n", 7, 0},       // exactly at the limit
      {"rung 1\nx", 7, EFBIG},  // one byte above it
      {big, big.size(), 0},
      {big, 1000, EFBIG},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string path = Put("f" + std::to_string(n++), c.text);
    platform::FileBytes bytes;
    EXPECT_EQ(platform::ReadFileBytes(path, c.limit, bytes), c.error) << path;
    if (c.error == 0) { EXPECT_EQ(Text(bytes), c.text) << path; }
    // A refused file still reports a size above the limit: 8 bytes against 7, for instance.
    if (c.error == EFBIG) { EXPECT_GT(bytes.size, c.limit) << path; }
  }
  platform::FileBytes none;
  EXPECT_EQ(platform::ReadFileBytes(dir_ + "/missing", 10, none), ENOENT);
  EXPECT_EQ(none.size, 0u);
}

TEST_F(FileBytesTest, ReadsAPipeThatTellsNoSizeToItsEnd) {
  const std::string fifo = dir_ + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string text(150000, 'x');  // more than one step
  text += "end";
  // Opening a fifo waits for the other end, so the writer needs its own thread. Destroying the
  // stream closes its end, which is how the reader learns that the data is over.
  std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << text; });
  platform::FileBytes bytes;
  const int error = platform::ReadFileBytes(fifo, 1u << 20, bytes);
  writer.join();
  EXPECT_EQ(error, 0);
  EXPECT_EQ(Text(bytes), text);
}

TEST(MemFileAdopt, TakesTheBytesAsWrittenAndReadsThemBack) {
  CMemFile file(16);
  std::vector<BYTE> bytes = {1, 2, 3, 4, 5};
  file.Adopt(std::move(bytes));
  EXPECT_EQ(file.GetLength(), 5u);
  EXPECT_EQ(file.GetPosition(), 5u);  // where writing them would leave it
  const BYTE more = 6;
  // The write continues at position 5, so the sixth byte follows the adopted ones instead of
  // overwriting them.
  file.Write(&more, 1);
  EXPECT_EQ(file.Data(), (std::vector<BYTE>{1, 2, 3, 4, 5, 6}));
  file.Seek(1, CFile::begin);
  BYTE two[2] = {};
  EXPECT_EQ(file.Read(two, 2), 2u);
  EXPECT_EQ(two[0], 2);
  EXPECT_EQ(two[1], 3);
}

}  // namespace
