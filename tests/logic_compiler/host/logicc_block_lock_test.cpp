// logicc_block_lock_test.cpp - a block's lock (status, three password
// bytes, encrypted byte, time stamp) goes from the block text's lock item
// into the block file's header at its bytes, comes back through decompile,
// is shown by info and is kept by a rung recompile; the block file's name
// is a block name on both roads; an external C image is as long as its own
// header says.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "host/logicc_run.h"

namespace {

using namespace logicc_test;

// The block file's layout: a 24-byte preamble, then the header; the lock
// lies at header bytes 30 (status), 31-33 (password), 39 (encrypted byte)
// and 60-61 (time stamp, low byte first); the checksum pair covers the
// file from header byte 8 on.
constexpr std::size_t kHeader = 24;
std::uint8_t Byte(const std::string& file, std::size_t headerOffset) {
  return static_cast<std::uint8_t>(file.at(kHeader + headerOffset));
}

const std::string kLock = "lock 1 16#0A 16#0B 16#C0 16#5F 16#1234\n";
const std::string kRungs =
    "rung\n  LD %I1\n  AND %I2\n  ST %Q1\n"
    "rung\n  LD %I3\n  ST %Q2\n";

TEST(LogiccBlockLock, TheLockItemLandsInTheHeaderAndComesBack) {
  Folder f;
  Spit(f / "b.blk", "block B main ld\n" + kLock + kRungs);
  Spit(f / "u.blk", "block U main ld\n" + kRungs);
  for (const char* cpu : {"MOX-1L", "KVTC2-R1L"}) {
    SCOPED_TRACE(cpu);
    Outcome r = Logicc(f, {"compile", "--cpu", cpu, "b.blk", "u.blk"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string locked = Slurp(f / "B.pdt"), plain = Slurp(f / "U.pdt");
    EXPECT_EQ(Byte(locked, 30), 1);
    EXPECT_EQ(Byte(locked, 31), 0x0A);
    EXPECT_EQ(Byte(locked, 32), 0x0B);
    EXPECT_EQ(Byte(locked, 33), 0xC0);
    EXPECT_EQ(Byte(locked, 39), 0x5F);
    EXPECT_EQ(Byte(locked, 60), 0x34);
    EXPECT_EQ(Byte(locked, 61), 0x12);
    // Nothing else differs from the unlocked block but the checksum pair.
    ASSERT_EQ(locked.size(), plain.size());
    for (std::size_t at = 0; at < locked.size(); ++at) {
      const std::size_t h = at - kHeader;
      const bool lockByte = at >= kHeader && (h == 30 || h == 31 || h == 32 || h == 33 ||
                                              h == 39 || h == 60 || h == 61);
      const bool checksum = at >= kHeader + 1 && at <= kHeader + 3;
      if (!lockByte && !checksum) { EXPECT_EQ(locked[at], plain[at]) << "byte " << at; }
    }
    // decompile writes the lock item, compile takes it back to the same bytes.
    r = Logicc(f, {"decompile", "--cpu", cpu, "-o", "back.blk", "B.pdt"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(Slurp(f / "back.blk"), kLock)) << Slurp(f / "back.blk");
    r = Logicc(f, {"compile", "--cpu", cpu, "-o", "again/B.pdt", "back.blk"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Slurp(f / "again/B.pdt"), locked);
    // An unlocked block's text has no lock item.
    r = Logicc(f, {"decompile", "--cpu", cpu, "U.pdt"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(Has(r.out, "\nlock")) << r.out;
    // info shows the lock as the text writes it, and nothing for no lock.
    r = Logicc(f, {"info", "B.pdt", "U.pdt"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find(kLock), r.out.rfind(kLock)) << r.out;
    EXPECT_LT(r.out.find(kLock), r.out.find("U.pdt")) << r.out;
  }
}

// A rung recompile keeps the file's lock whether the text names it or not;
// a text naming another lock is refused (the header would change) and the
// file stays as it was.
TEST(LogiccBlockLock, ARungRecompileKeepsTheLock) {
  Folder f;
  Spit(f / "b.blk", "block B main ld\n" + kLock + kRungs);
  ASSERT_EQ(Logicc(f, {"compile", "--cpu", "MOX-1L", "b.blk"}).status, 0);
  const std::string before = Slurp(f / "B.pdt");
  Spit(f / "b.blk", "block B main ld\n" + kLock +
                        "rung\n  LD %I1\n  AND %I2\n  ST %Q1\nrung\n  LD %I4\n  ST %Q2\n");
  Outcome r = Logicc(f, {"rung", "--cpu", "MOX-1L", "b.blk", "2"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string after = Slurp(f / "B.pdt");
  EXPECT_NE(after, before);
  for (std::size_t h : {30u, 31u, 32u, 33u, 39u, 60u, 61u}) EXPECT_EQ(Byte(after, h), Byte(before, h));
  // The text without its lock item: the file's lock stays.
  Spit(f / "b.blk", "block B main ld\nrung\n  LD %I1\n  AND %I2\n  ST %Q1\nrung\n  LD %I5\n  ST %Q2\n");
  r = Logicc(f, {"rung", "--cpu", "MOX-1L", "b.blk", "2"});
  ASSERT_EQ(r.status, 0) << r.err;
  after = Slurp(f / "B.pdt");
  for (std::size_t h : {30u, 31u, 32u, 33u, 39u, 60u, 61u}) EXPECT_EQ(Byte(after, h), Byte(before, h));
  // Another lock: refused, the file unchanged.
  Spit(f / "b.blk", "block B main ld\nlock 2 1 2 3 4 5\n" + kRungs);
  r = Logicc(f, {"rung", "--cpu", "MOX-1L", "b.blk", "2"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(Has(r.err, "error 8302")) << r.err;
  EXPECT_EQ(Slurp(f / "B.pdt"), after);
}

TEST(LogiccBlockLock, LockItemsOutsideTheirRangeAreRefusedAtTheirField) {
  struct Case {
    const char* line;
    const char* where;  // "b.blk:2:COL: error 8320: "
    const char* message;
  } cases[] = {
      {"lock 256 1 2 3 4 5", "b.blk:2:6: error 8320: ", "the lock status must be 0 to 255"},
      {"lock 1 1 16#100 3 4 5", "b.blk:2:10: error 8320: ", "a password byte must be 0 to 255"},
      {"lock 1 1 2 3 -1 5", "b.blk:2:14: error 8320: ", "the encrypted byte must be 0 to 255"},
      {"lock 1 1 2 3 4 65536", "b.blk:2:16: error 8320: ", "the time stamp must be 0 to 65535"},
      {"lock 1 2 3", "b.blk:2:1: error 8320: ", "expected 'lock STATUS"},
      {"lock 0 0 0 0 0 0", "b.blk:2:1: error 8320: ", "a lock of all zeros is no lock"},
      {"lock 1 2 3 4 5 6\nlock 1 2 3 4 5 6", "b.blk:3:1: error 8320: ", "a second 'lock' line"},
  };
  Folder f;
  for (const Case& c : cases) {
    Spit(f / "b.blk", std::string("block B main ld\n") + c.line + "\n" + kRungs);
    const Outcome r = Logicc(f, {"compile", "--cpu", "MOX-1L", "b.blk"});
    EXPECT_EQ(r.status, 1) << c.line;
    EXPECT_TRUE(Has(r.err, std::string(c.where) + "The block text is not understood here: " +
                                c.message))
        << c.line << "\n"
        << r.err;
    EXPECT_FALSE(std::filesystem::exists(f / "B.pdt"));
  }
}

// A block file's name is its block's name: compile -o takes a block name
// only, and decompile names the block after its file or refuses the file.
TEST(LogiccBlockLock, TheBlockFilesNameIsABlockName) {
  Folder f;
  Spit(f / "b.blk", "block B main ld\n" + kRungs);
  Outcome r = Logicc(f, {"compile", "--cpu", "MOX-1L", "-o", "a-b.pdt", "b.blk"});
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(Has(r.err, "'a-b' is not a block name")) << r.err;
  EXPECT_FALSE(std::filesystem::exists(f / "a-b.pdt"));
  ASSERT_EQ(Logicc(f, {"compile", "--cpu", "MOX-1L", "-o", "a_b.pdt", "b.blk"}).status, 0);
  r = Logicc(f, {"decompile", "--cpu", "MOX-1L", "-o", "back.blk", "a_b.pdt"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(Has(Slurp(f / "back.blk"), "block a_b main ld\n")) << Slurp(f / "back.blk");
  ASSERT_EQ(Logicc(f, {"compile", "--cpu", "MOX-1L", "-o", "again", "back.blk"}).status, 0);
  EXPECT_EQ(Slurp(f / "again/a_b.pdt"), Slurp(f / "a_b.pdt"));
  std::filesystem::copy_file(f / "a_b.pdt", f / "a-b.pdt");
  r = Logicc(f, {"decompile", "--cpu", "MOX-1L", "a-b.pdt"});
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(Has(r.err, "a-b.pdt: the file name 'a-b' is not a block name")) << r.err;
  EXPECT_TRUE(r.out.empty());
  // draw reads a block file back as decompile does: the same name check.
  r = Logicc(f, {"draw", "--cpu", "MOX-1L", "-o", "a.svg", "a-b.pdt"});
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(Has(r.err, "a-b.pdt: the file name 'a-b' is not a block name")) << r.err;
  EXPECT_FALSE(std::filesystem::exists(f / "a.svg"));
}

// An image file longer than its header says is cut to the header's length
// before its length is weighed; one whose header says more than a block
// holds is refused.
TEST(LogiccBlockLock, AnImageIsAsLongAsItsHeaderSays) {
  Folder f;
  // Three pages, 100 bytes in the last: 1124 bytes of image.
  std::string image(600000, '\x5A');
  image[0] = 'M';
  image[1] = 'Z';
  image[2] = 100, image[3] = 0;
  image[4] = 3, image[5] = 0;
  Spit(f / "big.img", image);
  Spit(f / "exact.img", image.substr(0, 1124));
  Outcome r = Logicc(f, {"compile-c", "--cpu", "MOX-1L", "-o", "a", "IMG", "big.img"});
  ASSERT_EQ(r.status, 0) << r.err;
  r = Logicc(f, {"compile-c", "--cpu", "MOX-1L", "-o", "b", "IMG", "exact.img"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string cut = Slurp(f / "a/IMG.pdt");
  EXPECT_EQ(cut, Slurp(f / "b/IMG.pdt"));
  EXPECT_EQ(cut.size(), 24u + 120u + 1124u);
  // A header of 1001 pages (512512 bytes) in a file as long: too large.
  image[2] = 0, image[4] = static_cast<char>(1001 & 0xFF), image[5] = static_cast<char>(1001 >> 8);
  Spit(f / "huge.img", image);
  r = Logicc(f, {"compile-c", "--cpu", "MOX-1L", "-o", "c", "IMG", "huge.img"});
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(Has(r.err, "huge.img: larger than 512000 bytes")) << r.err;
  EXPECT_FALSE(std::filesystem::exists(f / "c/IMG.pdt"));
}

}  // namespace
