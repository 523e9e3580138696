// script_compiler tests: trinkle::file, MappedFileView, ByteReader and the
// parv:: exceptions.
#include "files/file.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <filesystem>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "files/bytereader.h"
#include "files/exceptions.h"
#include "files/exceptions_test_access.h"
#include "files/file_test_access.h"
#include "files/mappedview.h"
#include "files/versioninfo.h"

namespace pvrc {
namespace {

// The running test's name goes into the path, so two tests can use the same file name without
// meeting. Call it only from inside a test: current_test_info() is null outside one.
std::string temp(const std::string& name) {
  return ::testing::TempDir() + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
         "-" + name;
}

TEST(File, CopiesShareTheFileUntilTheLastCloses) {
  std::string path = temp("shared.bin");
  std::ofstream(path) << "abc";
  trinkle::file a;
  ASSERT_EQ(a.open(TextString(path), trinkle::file::read_access, trinkle::file::creation::existing),
            0u);
  // The copy is taken while a is open. Closing a must detach only that object, so the reads below
  // still work through b.
  trinkle::file b = a;
  a.close();
  EXPECT_FALSE(trinkle::fileTestAccess::isopen(a));
  ASSERT_TRUE(trinkle::fileTestAccess::isopen(b));
  char c[3] = {};
  EXPECT_EQ(b.read(c, -1), 1u);  // -1 reads one byte
  EXPECT_EQ(c[0], 'a');
  // One byte is gone, so only "bc" is left and a request for ten returns 2.
  EXPECT_EQ(b.read(c, 10), 2u);  // short only at the end
  EXPECT_EQ(b.size(), 3u);
  b.close();
}

TEST(File, OpenFailuresGiveTheErrorCode) {
  trinkle::file f;
  TextString missing(temp("missing.bin"));
  EXPECT_EQ(f.open(missing, trinkle::file::read_access, trinkle::file::creation::existing),
            uint32_t{ENOENT});
  // On Linux a read-only open() of a directory succeeds by itself, so that call alone would not
  // give EISDIR.
  EXPECT_EQ(f.open(TextString(::testing::TempDir()), trinkle::file::read_access,
                   trinkle::file::creation::existing),
            uint32_t{EISDIR});
  // Addresses become internet files, also in capitals (opening sends
  // nothing yet); they cannot be written.
  EXPECT_EQ(f.open(TextString("HTTPS://example.invalid/a.obs"), trinkle::file::read_access,
                   trinkle::file::creation::existing),
            0u);
  EXPECT_TRUE(f.isinternet());
  // f still holds the internet file from the previous open. The refused open must leave it closed,
  // not on the old address, and the read that follows then throws.
  EXPECT_EQ(f.open(TextString("http://example.invalid/a.obs"), trinkle::file::write_access,
                   trinkle::file::creation::always),
            uint32_t{EROFS});
  EXPECT_FALSE(trinkle::fileTestAccess::isopen(f));
  EXPECT_THROW(f.read(nullptr, 1), parv::file_exception);
}

TEST(Exceptions, FileExceptionCarriesPathAndSystemText) {
  try {
    throw parv::file_exception(ENOENT, TextString("/x/a.obs"));
  } catch (const parv::win32_exception& e) {
    EXPECT_EQ(parv::win32_exceptionTestAccess::code(e), uint32_t{ENOENT});
    EXPECT_STREQ(e.what(), std::strerror(ENOENT));
    // EXPECT_EQ on two char pointers compares addresses, not text, so a second what() has to
    // return the very same buffer.
    const char* first = e.what();
    EXPECT_EQ(e.what(), first);  // fetched once
    auto* fe = dynamic_cast<const parv::file_exception*>(&e);
    ASSERT_NE(fe, nullptr);
    EXPECT_STREQ(fe->path().narrow(), "/x/a.obs");
  }
  // Code 0 gives an empty text, where strerror(0) would give a success message.
  EXPECT_STREQ(parv::win32_exception(0).what(), "");
  // The text passed in takes the place of the system text. It is read through one base and the
  // code through the other, so both must lead to what this constructor was given.
  parv::internet_file_exception ie(0x80040000u | 404, TextString("http://h/a"), "HTTP 404");
  const parv::file_exception& asfile = ie;
  const parv::internet_exception& asinternet = ie;
  EXPECT_STREQ(asfile.what(), "HTTP 404");
  EXPECT_EQ(parv::win32_exceptionTestAccess::code(asinternet), 0x80040000u | 404);
}

TEST(MappedFileView, WholeFilePartsAndEmptyFiles) {
  std::string path = temp("view.bin");
  std::ofstream(path) << "0123456789";
  MappedFileView v;
  v.open(TextString(path));
  EXPECT_EQ(v.size(), 10u);
  // Offset 4 with length 3 covers "456". mmap accepts only page-aligned offsets, so data() has to
  // point at the requested byte and not at the start of a page.
  v.open(TextString(path), 4, 3);
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(static_cast<char>(v.data()[0]), '4');
  // Without a length the view runs to the end of the file: 10 - 4 = 6 bytes.
  v.open(TextString(path), 4);
  EXPECT_EQ(v.size(), 6u);
  // 8 + 3 = 11 passes the ten bytes of the file. A range that does not fit throws and is not
  // shortened.
  EXPECT_THROW(v.open(TextString(path), 8, 3), parv::file_exception);
  EXPECT_THROW(v.open(TextString(path), 11), parv::file_exception);

  std::string empty = temp("empty.bin");
  // Opening the stream is enough to create the file with no bytes. mmap refuses a length of zero,
  // yet an empty file must open as an empty view.
  std::ofstream(empty).flush();
  v.open(TextString(empty));
  EXPECT_EQ(v.size(), 0u);
  EXPECT_THROW(v.open(TextString(temp("none.bin"))), parv::file_exception);
}

TEST(ByteReader, ChecksEveryRead) {
  const unsigned char bytes[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07};
  ByteReader r(std::as_bytes(std::span(bytes)));
  uint32_t v32 = 0;
  uint16_t v16 = 0;
  std::string text;
  EXPECT_TRUE(r.u32(v32));
  // The lowest byte comes first: 01 02 03 04 reads as 0x04030201.
  EXPECT_EQ(v32, 0x04030201u);
  EXPECT_TRUE(r.u16(v16));
  EXPECT_EQ(v16, 0x0605);
  EXPECT_FALSE(r.u16(v16));  // one byte left
  EXPECT_TRUE(r.failed());
  // The one byte left would satisfy u8, so this fails only because the earlier failure sticks. The
  // cast merely supplies a byte to write to.
  EXPECT_FALSE(r.u8(*reinterpret_cast<uint8_t*>(&v16)));  // stays failed
  ByteReader s(std::as_bytes(std::span(bytes)));
  // Adding SIZE_MAX to a position would wrap round to a small number, so the length has to be held
  // against the bytes that remain.
  EXPECT_FALSE(s.text(SIZE_MAX, text));  // no overflow past the end
  ByteReader t(std::as_bytes(std::span(bytes)));
  // Position 7 equals the size and is valid as the end; 8 is the first one refused.
  EXPECT_TRUE(t.seek(7));
  EXPECT_FALSE(t.seek(8));
}

// Version information in the Linux forms: the version note pvrc carries,
// the FileVersion line of a message module; a file with neither (or a
// damaged one) answers false.
TEST(VersionInfo, NoteOfAProgramAndLineOfAModule) {
  parv::version_info v;
  EXPECT_FALSE(v.load(TextString("/bin/sh")));
  EXPECT_EQ(v.fileversion(), (std::array<uint16_t, 4>{0, 0, 0, 0}));
  EXPECT_FALSE(v.load(TextString("/no/such/file")));
  EXPECT_TRUE(v.load(TextString(std::string(PLC_SOURCE_DIR) + "/script_compiler/data/script_compiler.ENU")));
  EXPECT_EQ(v.fileversion(), (std::array<uint16_t, 4>{1, 0, 0, 0}));
  // The process id keeps test runs that go on at the same time out of each other's directory.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("versioninfo-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // 65535 is the largest part a uint16_t holds, so 65536 is refused and not wrapped to 0. The
  // other refused rows have three parts, a trailing letter, or the keyword away from the start of
  // its line.
  const struct {
    const char* text;
    bool loads;
    std::array<uint16_t, 4> version;
  } lines[] = {
      {"# module\nFileVersion\t2.3.40.65535\r\n1\tx\n", true, {2, 3, 40, 65535}},
      {"FileVersion\t1.2.3\n", false, {}},
      {"FileVersion\t1.2.3.65536\n", false, {}},
      {"FileVersion\t1.2.3.4x\n", false, {}},
      {"1\tFileVersion\t1.2.3.4\n", false, {}},
  };
  for (const auto& c : lines) {
    // The unnamed stream closes at the end of this statement, so the text is in the file before
    // load reads it.
    std::ofstream(dir / "m.ENU", std::ios::binary) << c.text;
    EXPECT_EQ(v.load(TextString((dir / "m.ENU").string())), c.loads) << c.text;
    if (c.loads) { EXPECT_EQ(v.fileversion(), c.version) << c.text; }
  }
  // The program is looked for in bin next to the data directory. Where it has not been built, this
  // part is skipped and the test can still pass.
  const std::filesystem::path pvrc = std::filesystem::path(PLC_DATA_DIR).parent_path() / "bin/pvrc";
  if (std::filesystem::exists(pvrc)) {
    ASSERT_TRUE(v.load(TextString(pvrc.string())));
    EXPECT_EQ(v.fileversion(), (std::array<uint16_t, 4>{1, 0, 0, 0}));
    // Cut copies of it never read past their end.
    std::ifstream in(pvrc, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // The cuts go from an empty file to one that lacks just its last byte, and even that one must
    // answer false.
    for (size_t size : {size_t{0}, size_t{16}, size_t{64}, bytes.size() / 2, bytes.size() - 1}) {
      std::ofstream(dir / "cut", std::ios::binary) << bytes.substr(0, size);
      EXPECT_FALSE(v.load(TextString((dir / "cut").string()))) << size;
    }
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace pvrc
