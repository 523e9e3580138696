// script_compiler tests: the object library archive: exact bytes, round trip,
// refusal of other formats, and every truncation of a library.
#include "objfile/libarchive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "base/msgid.h"
#include "base/state.h"
#include "files/exceptions.h"
#include "files/exceptions_test_access.h"
#include "platform/stagedfile.h"

namespace pvrc {
namespace {

namespace fs = std::filesystem;

// Runs LibraryArchive in both directions against real files in a folder that each test has to
// itself. A test makes its inputs with put, names them with add, and write produces the library;
// read then loads it and bytes hands it to parsedirectory, which yields either the member list or
// a failure with an id, a text and a file. The parser tests also feed it altered or handmade
// bytes, with no writer involved. The stop flag and the staged-file fault live outside the
// fixture, so SetUp does not reset them.
class LibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) /
           (std::string("lib-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what a run that died before TearDown may have left, since entries counts whatever
    // lies in the folder.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string put(const std::string& name, const std::string& bytes) {
    fs::path p = dir_ / name;
    fs::create_directories(p.parent_path());
    // The stream is a temporary and closes at the end of this statement, so the bytes are in the
    // file before the caller gets its path.
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }
  std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Counts regular files directly in dir_; subfolders, their contents and FIFOs add nothing.
  size_t entries() {
    size_t n = 0;
    for (auto& e : fs::directory_iterator(dir_)) n += e.is_regular_file();
    return n;
  }
  // The result is a view into s, so the string must outlive its use; callers pass named strings,
  // not the result of read directly.
  static std::span<const std::byte> bytes(const std::string& s) {
    return std::as_bytes(std::span(s.data(), s.size()));
  }

  fs::path dir_;
};

TEST_F(LibraryTest, OneMemberLayoutByteForByte) {
  std::string member = put("a.obs", "ABCDE");
  std::string out = (dir_ / "one.obl").string();
  LibraryArchive lib;
  lib.add(TextString(member));
  lib.write(TextString(out));
  // The length 32 is given because the text holds zero bytes, at which the plain constructor would
  // stop. The literal is split after escapes because "\x00a" would read the letter as another hex
  // digit. The entry takes 2 + 5 + 4 + 4 = 15 bytes, so the data starts at 12 + 15 = 27.
  const std::string want(
      "pOdA" "\x01\x00\x00\x00" "\x01\x00\x00\x00"   // signature, version, count
      "\x05\x00" "a.obs" "\x1B\x00\x00\x00" "\x05\x00\x00\x00"  // offset 27, size 5
      "ABCDE",
      32);
  EXPECT_EQ(read(out), want);
  EXPECT_EQ(read(out).size(), 12u + 15u + 5u);
  struct stat st;
  ASSERT_EQ(stat(out.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(LibraryTest, RoundTripKeepsOrderAndSameNames) {
  std::string a = put("x/m.obs", "first");
  std::string b = put("y/m.obs", "");
  std::string c = put("y/c.obs", std::string(1000, 'c'));
  std::string out = (dir_ / "lib.obl").string();
  LibraryArchive lib;
  for (auto& p : {a, b, c}) lib.add(TextString(p));
  lib.write(TextString(out));

  std::string all = read(out);
  auto directory = LibraryArchive::parsedirectory(bytes(all), TextString(out));
  ASSERT_TRUE(directory);
  const std::vector<LibraryMember>& members = directory.value();
  ASSERT_EQ(members.size(), 3u);
  EXPECT_STREQ(members[0].name.narrow(), "m.obs");
  EXPECT_STREQ(members[1].name.narrow(), "m.obs");
  // Members come back in the order of add, not sorted, and the folder part of the path is dropped.
  EXPECT_STREQ(members[2].name.narrow(), "c.obs");
  EXPECT_EQ(all.substr(members[0].offset, members[0].size), "first");
  EXPECT_EQ(members[1].size, 0u);
  EXPECT_EQ(all.substr(members[2].offset, members[2].size), std::string(1000, 'c'));
  // All three names have five characters, so each entry is 15 bytes and the first data byte is at
  // 57.
  EXPECT_EQ(members[0].offset, 12u + 3 * 15);
}

TEST_F(LibraryTest, OtherFormatsAreNotALibFile) {
  std::string good("pOdA\x01\x00\x00\x00\x00\x00\x00\x00", 12);
  EXPECT_TRUE(LibraryArchive::checkheader(bytes(good)));
  std::string badsig = good, version2 = good;
  badsig[0] = 'P';
  version2[4] = 2;
  // Besides the wrong signature and version, two inputs are shorter than the 12-byte header: five
  // correct bytes, and none at all.
  for (const std::string& s : {badsig, version2, std::string("pOdA\x01", 5), std::string()}) {
    auto m = LibraryArchive::parsedirectory(bytes(s), TextString("/l.obl"));
    ASSERT_FALSE(m) << "accepted";
    EXPECT_EQ(m.failure().id, msg::kFileException);
    EXPECT_EQ(m.failure().text, "Not a lib file");
    EXPECT_EQ(m.failure().file, "/l.obl");
  }
  // Twelve bytes with a count of zero are a valid, empty library, so the refusals above come from
  // the changed bytes alone.
  auto m = LibraryArchive::parsedirectory(bytes(good), TextString("/l.obl"));
  ASSERT_TRUE(m);
  EXPECT_TRUE(m.value().empty());
}

TEST_F(LibraryTest, EveryTruncationIsRefusedCleanly) {
  std::string out = (dir_ / "t.obl").string();
  LibraryArchive lib;
  lib.add(TextString(put("a.obs", "12345")));
  lib.add(TextString(put("bb.obs", "678")));
  lib.write(TextString(out));
  std::string whole = read(out);
  // The library is 12 + 15 + 16 + 5 + 3 = 51 bytes. Cuts below 43 damage the header or directory;
  // from 43 on the directory is whole and only member data is short, down to one missing byte at
  // 50.
  for (size_t n = 0; n < whole.size(); ++n) {
    std::string cut = whole.substr(0, n);
    auto m = LibraryArchive::parsedirectory(bytes(cut), TextString(out));
    ASSERT_FALSE(m) << n;
    EXPECT_EQ(m.failure().file, out);
    if (n < 12) { EXPECT_EQ(m.failure().text, "Not a lib file"); }
  }
}

TEST_F(LibraryTest, BumpedHeaderAndDirectoryBytesNeverReadOutside) {
  std::string out = (dir_ / "b.obl").string();
  LibraryArchive lib;
  lib.add(TextString(put("a.obs", "12345")));
  lib.add(TextString(put("bb.obs", "678")));
  lib.write(TextString(out));
  const std::string whole = read(out);
  const size_t directoryend = 12 + 15 + 16;
  for (size_t i = 0; i < directoryend; ++i) {
    // Added modulo 256: one up, the top bit flipped, and one down (0xFF).
    for (int delta : {1, 0x80, 0xFF}) {
      std::string bumped = whole;
      bumped[i] = static_cast<char>(bumped[i] + delta);
      auto m = LibraryArchive::parsedirectory(bytes(bumped), TextString(out));
      if (!m) continue;  // refused with the format's message
      // A changed name letter or a smaller size may still parse, so acceptance is fine as long as
      // each member stays inside the file. The sum is taken in 64 bits, as 4294967295 + 2 would
      // wrap to 1 in 32 bits and seem to fit.
      for (const LibraryMember& member : m.value())
        EXPECT_LE(uint64_t{member.offset} + member.size, bumped.size()) << i << " " << delta;
    }
  }
}

TEST_F(LibraryTest, DirectoryPointingOutsideIsRefused) {
  // The second case misses by one byte: 24 + 2 = 26 in a file of 25. The third would pass if
  // offset plus size wrapped. In the fourth, a name of 255 bytes starts at offset 14 of a 23-byte
  // file.
  struct Case {
    std::string bytes;
    const char* what;
  } cases[] = {
      {std::string("pOdA\x01\x00\x00\x00\xFF\xFF\xFF\xFF", 12),
       "library directory of 4294967295 members runs past the end of the file (12 bytes)"},
      {std::string("pOdA\x01\x00\x00\x00\x01\x00\x00\x00" "\x01\x00" "a" "\x18\x00\x00\x00"
                   "\x02\x00\x00\x00" "xy", 25),
       "library member 0 (offset 24, size 2) lies outside the file (25 bytes)"},
      {std::string("pOdA\x01\x00\x00\x00\x01\x00\x00\x00" "\x01\x00" "a" "\xFF\xFF\xFF\xFF"
                   "\x02\x00\x00\x00" "xy", 25),
       "library member 0 (offset 4294967295, size 2) lies outside the file (25 bytes)"},
      {std::string("pOdA\x01\x00\x00\x00\x01\x00\x00\x00" "\xFF\x00" "a" "\x00\x00\x00\x00"
                   "\x00\x00\x00\x00", 23),
       "library directory entry 0 runs past the end of the file at offset 14"},
  };
  for (const Case& c : cases) {
    auto m = LibraryArchive::parsedirectory(bytes(c.bytes), TextString("/l.obl"));
    ASSERT_FALSE(m) << "accepted: " << c.what;
    EXPECT_EQ(m.failure().text, c.what);
  }
}

TEST_F(LibraryTest, OutputThatIsAnInputIsRefusedAndKept) {
  std::string a = put("a.obs", "keep me");
  LibraryArchive lib;
  lib.add(TextString(a));
  EXPECT_THROW(lib.write(TextString(a)), parv::file_exception);
  EXPECT_EQ(read(a), "keep me");
  // The same file under another name.
  fs::create_symlink(a, dir_ / "alias.obs");
  // The path differs from the input's as text, so comparing names alone would not catch it.
  EXPECT_THROW(lib.write(TextString((dir_ / "alias.obs").string())), parv::file_exception);
  EXPECT_EQ(read(a), "keep me");
}

TEST_F(LibraryTest, FailedWriteLeavesNothingBehind) {
  std::string out = (dir_ / "old.obl").string();
  put("old.obl", "previous library");
  LibraryArchive lib;
  lib.add(TextString(put("a.obs", "x")));
  // This add stands outside the try: a missing input is reported by write, not here.
  lib.add(TextString((dir_ / "missing.obs").string()));
  try {
    lib.write(TextString(out));
    ADD_FAILURE() << "written";
  } catch (const parv::file_exception& e) {
    EXPECT_EQ(parv::win32_exceptionTestAccess::code(e), uint32_t{ENOENT});
    // The exception names the input that could not be read, not the library being written.
    EXPECT_STREQ(e.path().narrow(), (dir_ / "missing.obs").c_str());
  }
  EXPECT_EQ(read(out), "previous library");  // untouched
  EXPECT_EQ(entries(), 2u);                   // no temporary left
}

// The library is staged: a rename that fails or a stop keeps an earlier
// library; a FIFO or a folder under the output's name is never replaced.
TEST_F(LibraryTest, EarlierLibraryStaysAndDevicesAreRefused) {
  std::string out = put("old.obl", "previous library");
  LibraryArchive lib;
  lib.add(TextString(put("a.obs", "x")));
  platform::SetStagedFileFault(platform::StagedStep::kCommit, EIO);
  try {
    lib.write(TextString(out));
    ADD_FAILURE() << "written";
  } catch (const parv::file_exception& e) {
    EXPECT_STREQ(e.path().narrow(), out.c_str());
    EXPECT_STREQ(e.what(), "Input/output error");
  }
  EXPECT_EQ(read(out), "previous library");
  state().stop = true;
  // A stop is reported as false, without an exception. EXPECT rather than ASSERT lets the next
  // line clear the flag even when this check fails.
  EXPECT_FALSE(lib.write(TextString(out)));
  state().stop = false;
  EXPECT_EQ(read(out), "previous library");
  EXPECT_EQ(entries(), 2u);  // no temporary left

  ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  fs::create_directory(dir_ / "folder");
  for (const char* name : {"fifo", "folder"}) {
    try {
      lib.write(TextString((dir_ / name).string()));
      ADD_FAILURE() << name;
    } catch (const parv::file_exception& e) {
      // Both names begin with f, so the second letter tells fifo from folder.
      EXPECT_STREQ(e.what(), *name == 'f' && name[1] == 'i' ? "is not a regular file"
                                                            : "is a directory");
    }
  }
  struct stat st;
  // lstat looks at the entry itself without opening it; opening a FIFO can block until another
  // process opens its other end.
  ASSERT_EQ(lstat((dir_ / "fifo").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

}  // namespace
}  // namespace pvrc
