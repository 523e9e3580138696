// zip_checksum_test.cpp - the checksum field of project archives: stamped
// archives against the same archive built field by field with the field in
// place (offsets from the layout, the pair computed here), the read-back,
// the two listings, and the refusals that leave the archive byte for byte
// as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "archive/ebin_archivechecksum.h"
#include "base/errorreporter_test_access.h"
#include "sorn/sorn.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void Add16(Bytes& b, unsigned v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Add32(Bytes& b, std::uint32_t v) {
  Add16(b, v & 0xFFFF);
  Add16(b, v >> 16);
}
void Set16(Bytes& b, std::size_t at, unsigned v) {
  b.at(at) = static_cast<std::uint8_t>(v);
  b.at(at + 1) = static_cast<std::uint8_t>(v >> 8);
}
void Set32(Bytes& b, std::size_t at, std::uint32_t v) {
  Set16(b, at, v & 0xFFFF);
  Set16(b, at + 2, v >> 16);
}
unsigned Get16(const Bytes& b, std::size_t at) { return b.at(at) | (b.at(at + 1) << 8); }

// The block pair written out from its definition: 128 minus the byte sum,
// and the rotate-left XOR of the little-endian words (odd byte with high 0).
void Pair(const Bytes& b, std::size_t from, std::uint8_t& byte, std::uint16_t& word) {
  std::uint32_t sum = 0;
  std::uint32_t w = 0;
  for (std::size_t i = from; i < b.size(); i += 2) {
    const std::uint32_t v = b[i] | (i + 1 < b.size() ? b[i + 1] << 8 : 0);
    sum += b[i] + (i + 1 < b.size() ? b[i + 1] : 0);
    w = ((w ^ v) << 1 | (w ^ v) >> 15) & 0xFFFF;
  }
  byte = static_cast<std::uint8_t>(0x80 - (sum & 0xFF));
  word = static_cast<std::uint16_t>(w);
}

struct Entry {
  Entry(std::string n, Bytes d, unsigned f = 0, std::string c = "")
      : name(std::move(n)), data(std::move(d)), flags(f), comment(std::move(c)) {}
  std::string name;
  Bytes data;
  unsigned flags;
  std::string comment;  // central-directory comment
};

// An archive of stored entries. With stampExtra the first local header
// carries a 10-byte extra field (id 0x5A58, size 6, "MOX", a zero pair):
// the archive the stamping must give, before its pair is filled in.
Bytes Archive(const std::vector<Entry>& entries, bool stampExtra = false,
              const std::string& archiveComment = "") {
  Bytes b;
  std::vector<std::uint32_t> offsets;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    const bool extra = stampExtra && i == 0;
    offsets.push_back(static_cast<std::uint32_t>(b.size()));
    Add32(b, 0x04034b50);
    Add16(b, 20);
    Add16(b, e.flags);
    Add16(b, 0);       // stored
    Add32(b, 0);       // time and date
    Add32(b, 0x1234);  // crc (not examined)
    Add32(b, static_cast<std::uint32_t>(e.data.size()));
    Add32(b, static_cast<std::uint32_t>(e.data.size()));
    Add16(b, static_cast<unsigned>(e.name.size()));
    Add16(b, extra ? 10 : 0);
    b.insert(b.end(), e.name.begin(), e.name.end());
    if (extra) b.insert(b.end(), {0x58, 0x5A, 6, 0, 'M', 'O', 'X', 0, 0, 0});
    b.insert(b.end(), e.data.begin(), e.data.end());
  }
  const auto central = static_cast<std::uint32_t>(b.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    Add32(b, 0x02014b50);
    Add16(b, 20);
    Add16(b, 20);
    Add16(b, e.flags);
    Add16(b, 0);
    Add32(b, 0);
    Add32(b, 0x1234);
    Add32(b, static_cast<std::uint32_t>(e.data.size()));
    Add32(b, static_cast<std::uint32_t>(e.data.size()));
    Add16(b, static_cast<unsigned>(e.name.size()));
    Add16(b, 0);
    Add16(b, static_cast<unsigned>(e.comment.size()));
    Add16(b, 0);
    Add16(b, 0);
    Add32(b, 0);
    Add32(b, offsets[i]);
    b.insert(b.end(), e.name.begin(), e.name.end());
    b.insert(b.end(), e.comment.begin(), e.comment.end());
  }
  const auto size = static_cast<std::uint32_t>(b.size()) - central;
  Add32(b, 0x06054b50);
  Add16(b, 0);
  Add16(b, 0);
  Add16(b, static_cast<unsigned>(entries.size()));
  Add16(b, static_cast<unsigned>(entries.size()));
  Add32(b, size);
  Add32(b, central);
  Add16(b, static_cast<unsigned>(archiveComment.size()));
  b.insert(b.end(), archiveComment.begin(), archiveComment.end());
  return b;
}

// The stamped form of entries: the field in place and its pair computed
// over everything after it.
Bytes Stamped(const std::vector<Entry>& entries, const std::string& comment, std::uint8_t& byte,
              std::uint16_t& word) {
  Bytes b = Archive(entries, true, comment);
  const std::size_t field = 30 + entries[0].name.size();
  Pair(b, field + 10, byte, word);
  b.at(field + 7) = byte;
  Set16(b, field + 8, word);
  return b;
}

Bytes Data(std::size_t n, std::uint8_t seed) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 13);
  return b;
}

class ZipFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("zip_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Write(const Bytes& b, const char* name = "project.zip") {
    const std::string p = (dir_ / name).string();
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    return p;
  }
  static Bytes Read(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Files left in the folder besides the archive.
  std::size_t FileCount() const {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir_),
                                                  std::filesystem::directory_iterator()));
  }
  std::filesystem::path dir_;
};

const std::vector<Entry> kOne = {{"logic/MAIN.pdt", Data(40, 1)}};
const std::vector<Entry> kThree = {{"a.txt", Data(17, 2), 0, "first"},
                                   {"dir/b.bin", Data(300, 3)},
                                   {"c", Data(5, 4), 0, "last entry"}};

TEST_F(ZipFiles, StampedArchiveByLayoutAndReadBack) {
  struct Case {
    const char* what;
    std::vector<Entry> entries;
    std::string comment;
  };
  const Case cases[] = {
      {"one entry", kOne, ""},
      {"three entries with comments", kThree, "project archive"},
      {"an odd range", {{"x", Data(4, 9)}}, "c"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = Write(Archive(c.entries, false, c.comment));
    std::uint8_t byte = 0;
    std::uint16_t word = 0;
    const Bytes expected = Stamped(c.entries, c.comment, byte, word);

    EBin_ArchiveChecksum helper;
    BYTE cb = 0xEE;
    WORD cw = 0xEEEE;
    sorn::ConsoleRecorder console;
    ASSERT_EQ(helper.InsertZippedFileExtraFieldValues(path.c_str(), cb, cw), 1);
    EXPECT_TRUE(Read(path) == expected);
    EXPECT_EQ(cb, byte);
    EXPECT_EQ(cw, word);
    ASSERT_EQ(console.lines().size(), 1u);
    EXPECT_EQ(console.lines()[0].text,
              "Archive size with checksum field: " + std::to_string(expected.size()) + " bytes.");
    EXPECT_EQ(FileCount(), 1u);

    BYTE rb = 0;
    WORD rw = 0;
    ASSERT_EQ(helper.GetMasterChecksumsForQebZipFile(path.c_str(), rb, rw), 1);
    EXPECT_EQ(rb, byte);
    EXPECT_EQ(rw, word);
  }
}

// Only the offsets behind the insertion move: a one-entry archive changes
// only in its end record; in a three-entry archive the second and third
// directory entries change too.
TEST_F(ZipFiles, RaisedOffsetsOfAnOpenFile) {
  for (const auto* entries : {&kOne, &kThree}) {
    const Bytes before = Archive(*entries);
    CMemFile file;
    file.Write(before.data(), static_cast<UINT>(before.size()));
    EBin_ArchiveChecksum helper;
    ASSERT_EQ(helper.IncreaseZippedFileDirectoryOffsets(&file), 1);
    Bytes want = before;
    const std::size_t end = want.size() - 22;
    Set32(want, end + 16, static_cast<std::uint32_t>(Get16(want, end + 16) + 10));
    std::size_t at = Get16(want, end + 16) - 10;
    for (std::size_t i = 0; i < entries->size(); ++i) {
      if (i > 0) Set32(want, at + 42, Get16(want, at + 42) + 10);
      at += 46 + Get16(want, at + 28) + Get16(want, at + 32);
    }
    EXPECT_TRUE(file.Data() == want);
  }
}

TEST_F(ZipFiles, Listings) {
  std::vector<Entry> entries = kThree;
  entries.push_back({"short", Bytes{0xAB, 0xCD}});
  const std::string path = Write(Archive(entries, false, "z"));
  EBin_ArchiveChecksum helper;
  std::unique_ptr<CStringArray> names;
  std::unique_ptr<CDWordArray> values;
  ASSERT_EQ(helper.GetZippedChecksums(path.c_str(), names, values), 1);
  ASSERT_NE(names, nullptr);
  ASSERT_EQ(names->GetSize(), 4);
  ASSERT_EQ(values->GetSize(), 4);
  for (int i = 0; i < 4; ++i) {
    const Bytes& d = entries[static_cast<std::size_t>(i)].data;
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 4 && k < d.size(); ++k) v |= std::uint32_t{d[k]} << (8 * k);
    EXPECT_EQ(std::string(names->GetAt(i).GetString()), entries[static_cast<std::size_t>(i)].name);
    EXPECT_EQ(values->GetAt(i), v) << i;
  }

  ASSERT_EQ(helper.GetZippedFileSizes(path.c_str(), names, values), 1);
  ASSERT_NE(values, nullptr);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(values->GetAt(i), entries[static_cast<std::size_t>(i)].data.size());
}

TEST_F(ZipFiles, MissingArchiveSizesAnswerOneWithNoLists) {
  EBin_ArchiveChecksum helper;
  std::unique_ptr<CStringArray> names;
  std::unique_ptr<CDWordArray> sizes;
  sorn::ConsoleRecorder console;
  EXPECT_EQ(helper.GetZippedFileSizes((dir_ / "none.zip").c_str(), names, sizes), 1);
  EXPECT_EQ(names, nullptr);
  EXPECT_EQ(sizes, nullptr);
  EXPECT_TRUE(console.lines().empty());
  EXPECT_EQ(helper.GetZippedChecksums((dir_ / "none.zip").c_str(), names, sizes), 0);
  EXPECT_EQ(names, nullptr);
}

TEST_F(ZipFiles, SizeZeroNeedsTheFlag) {
  std::vector<Entry> entries = {{"empty", Bytes{}, 0}, {"b", Data(8, 1)}};
  EBin_ArchiveChecksum helper;
  BYTE cb = 0;
  WORD cw = 0;
  const std::string path = Write(Archive(entries));
  EXPECT_EQ(helper.InsertZippedFileExtraFieldValues(path.c_str(), cb, cw), 0);
  // Flag bit 2 in an earlier header allows a later empty entry.
  entries = {{"a", Data(8, 1), 4}, {"empty", Bytes{}, 0}};
  const std::string ok = Write(Archive(entries), "ok.zip");
  EXPECT_EQ(helper.InsertZippedFileExtraFieldValues(ok.c_str(), cb, cw), 1);
}

// Each damaged archive is refused by every operation that reads it, and
// the stamping leaves it byte for byte as it was, with no temporary file.
TEST_F(ZipFiles, RefusalsLeaveTheArchiveAsItWas) {
  const Bytes good = Archive(kThree, false, "c");
  const std::size_t central = good.size() - 22 - 1 - (46 * 3 + 5 + 5 + 9 + 1 + 10);
  auto cut = [&](std::size_t n) { return Bytes(good.begin(), good.begin() + n); };
  auto patched16 = [&](std::size_t at, unsigned v) {
    Bytes b = good;
    Set16(b, at, v);
    return b;
  };
  auto patched32 = [&](std::size_t at, std::uint32_t v) {
    Bytes b = good;
    Set32(b, at, v);
    return b;
  };
  struct Case {
    const char* what;
    Bytes archive;
    bool listable;  // the listings walk only the local headers
    bool raisable = false;  // a sound archive that only the stamping refuses
    const char* problem = nullptr;  // the start of what CheckZippedFile names
  };
  const std::size_t end = good.size() - 23;
  Bytes renamed = good;
  renamed.at(central + 46) = 'A';  // "a.txt" listed as "A.txt"
  const Case cases[] = {
      {"empty archive", Bytes{}, false},
      {"first entry already has an extra field", Archive(kThree, true, "c"), true, true},
      {"cut inside the first local header", cut(20), false},
      {"cut inside the first entry's data", cut(40), false},
      {"no central directory", cut(central), true},
      {"cut inside the central directory", cut(central + 50), true},
      {"no end record", cut(good.size() - 23), true},
      {"end record's comment cut off", cut(good.size() - 1), true},
      {"a name of length 0", patched16(26, 0), false},
      {"an unknown local signature", patched32(0, 0x08074b50), false},
      {"an entry's data past the end", patched32(18, 0x7FFFFFF0), false},
      {"a directory entry naming no local header", patched32(central + 46 + 5 + 5 + 42, 7), true},
      {"end record naming another directory", patched32(good.size() - 23 + 16, 3), true},
      {"a zip64 record inside the directory", patched32(central + 46 + 5 + 5, 0x06064b50), true},
      // A directory that contradicts the entries, as unzip -t refuses it.
      {"the second central entry names the first local header again",
       patched32(central + 46 + 5 + 5 + 42, 0), true, false,
       "the central directory lists the entry at offset 0 twice"},
      {"the end record counts one entry more",
       [&] {
         Bytes b = patched16(end + 8, 4);
         Set16(b, end + 10, 4);
         return b;
       }(),
       true, false, "the end record counts 4 entries, the central directory holds 3"},
      {"the end record gives the directory a wrong size", patched32(end + 12, 7), true, false,
       "the end record gives the central directory 7 bytes"},
      {"local and central names differ", renamed, true, false,
       "the local and central names of an entry differ ('a.txt' and 'A.txt')"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = Write(c.archive);
    EBin_ArchiveChecksum helper;
    BYTE cb = 0;
    WORD cw = 0;
    EXPECT_EQ(helper.InsertZippedFileExtraFieldValues(path.c_str(), cb, cw), 0);
    EXPECT_TRUE(Read(path) == c.archive);
    EXPECT_EQ(FileCount(), 1u);
    if (c.problem) {
      const std::string problem =
          EBin_ArchiveChecksum::CheckZippedFile(path.c_str(), EBin_ArchiveChecksum::ZipUse::kStamp)
              .Text();
      EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << problem;
    }

    CMemFile file;
    if (!c.archive.empty()) file.Write(c.archive.data(), static_cast<UINT>(c.archive.size()));
    if (!c.raisable) {
      EXPECT_EQ(helper.IncreaseZippedFileDirectoryOffsets(&file), 0);
      EXPECT_STREQ(ErrorReporterTestAccess::LastFault(),
                   "the archive's records do not pass their checks");
      EXPECT_TRUE(file.Data() == c.archive);
    }
    file.SeekToBegin();
    EXPECT_EQ(helper.InsertZippedFileExtraFieldValues(&file, cb, cw), 0);
    EXPECT_TRUE(file.Data() == c.archive);

    std::unique_ptr<CStringArray> names;
    std::unique_ptr<CDWordArray> values;
    EXPECT_EQ(helper.GetZippedChecksums(path.c_str(), names, values), c.listable ? 1 : 0);
    EXPECT_EQ(names != nullptr, c.listable);
  }
}

TEST_F(ZipFiles, ReadBackNeedsAWholeField) {
  EBin_ArchiveChecksum helper;
  BYTE cb = 0;
  WORD cw = 0;
  EXPECT_EQ(helper.GetMasterChecksumsForQebZipFile(Write(Archive(kOne)).c_str(), cb, cw), 0);
  EXPECT_STREQ(ErrorReporterTestAccess::LastFault(), "the archive carries no checksum field");
  // A first extra field of 4 bytes: the pair would be read from the data.
  Bytes b = Archive(kOne, true);
  Set16(b, 28, 4);
  EBin_ErrorReporter::NoteFault(nullptr);
  EXPECT_EQ(helper.GetMasterChecksumsForQebZipFile(Write(b, "short.zip").c_str(), cb, cw), 0);
  EXPECT_STREQ(ErrorReporterTestAccess::LastFault(), "the archive carries no checksum field");
  // A file that is not there does not open; a null file is no archive.
  EXPECT_EQ(helper.GetMasterChecksumsForQebZipFile((dir_ / "none.zip").c_str(), cb, cw), 0);
  EXPECT_STREQ(ErrorReporterTestAccess::LastFault(), "the archive does not open");
  EXPECT_EQ(helper.GetMasterChecksumsForQebZipFile(static_cast<CFile*>(nullptr), cb, cw), 0);
  EXPECT_STREQ(ErrorReporterTestAccess::LastFault(), "no archive file is given");
}


// What CheckZippedFile refuses an archive with, "" when it reads it.
std::string Problem(const char* path, EBin_ArchiveChecksum::ZipUse use) {
  const logic_compiler::ReadResult read = EBin_ArchiveChecksum::CheckZippedFile(path, use);
  EXPECT_EQ(read.number, 0u);  // the archive's refusals have texts of their own
  return read.Ok() ? std::string() : read.Text();
}

// What each use of an archive needs is named: a sound archive has nothing
// to say.
TEST_F(ZipFiles, WhatEachUseNeedsIsNamed) {
  const Bytes good = Archive(kThree);
  const std::string path = Write(good);
  using Use = EBin_ArchiveChecksum::ZipUse;
  EXPECT_TRUE(EBin_ArchiveChecksum::CheckZippedFile(path.c_str(), Use::kStamp).Ok());
  EXPECT_EQ(Problem(path.c_str(), Use::kRead),
            "not stamped (no checksum field in its first entry)");
  const std::string extra = Write(Archive(kThree, true), "extra.zip");
  EXPECT_EQ(Problem(extra.c_str(), Use::kStamp),
            "already stamped (its first entry holds the checksum field)");
  Bytes otherField = Archive(kThree, true);
  otherField.at(30 + 5) = 0x55;  // another extra field's id
  const std::string other = Write(otherField, "other.zip");
  EXPECT_EQ(Problem(other.c_str(), Use::kStamp),
            "the first entry has extra fields (zip -X makes archives without them)");
  // An empty entry, first or later, is named as such (not as a cut archive).
  const std::string emptyFirst = Write(Archive({{"e", Bytes()}, {"a", Data(4, 1)}}), "e1.zip");
  EXPECT_EQ(Problem(emptyFirst.c_str(), Use::kStamp)
                .rfind("entry 1 is empty (0 bytes of data)", 0),
            0u);
  const std::string emptyLater = Write(Archive({{"a", Data(4, 1)}, {"e", Bytes()}}), "e2.zip");
  EXPECT_EQ(Problem(emptyLater.c_str(), Use::kStamp)
                .rfind("entry 2 is empty (0 bytes of data)", 0),
            0u);
  const std::string cut = Write(Bytes(good.begin(), good.begin() + 40), "cut.zip");
  EXPECT_EQ(Problem(cut.c_str(), Use::kList),
            "cut off, or a record that is no entry");
  EXPECT_EQ(
      Problem((dir_ / "missing.zip").c_str(), Use::kList),
      "No such file or directory");
}

// Stamping keeps what the archive is: its mode, and the file a symbolic
// link names (the link stays a link); an archive under several names is
// refused, since a stamped copy would leave the other names unstamped.
TEST_F(ZipFiles, StampingKeepsModeAndLinks) {
  const Bytes good = Archive(kOne);
  const std::string path = Write(good);
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  const std::string link = (dir_ / "link.zip").string();
  ASSERT_EQ(::symlink("project.zip", link.c_str()), 0);
  EBin_ArchiveChecksum helper;
  BYTE cb = 0;
  WORD cw = 0;
  ASSERT_EQ(helper.InsertZippedFileExtraFieldValues(link.c_str(), cb, cw), 1);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  std::uint8_t byte = 0;
  std::uint16_t word = 0;
  EXPECT_TRUE(Read(path) == Stamped(kOne, "", byte, word));
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  const std::string twice = Write(good, "twice.zip");
  const std::string other = (dir_ / "other.zip").string();
  ASSERT_EQ(::link(twice.c_str(), other.c_str()), 0);
  EXPECT_EQ(helper.InsertZippedFileExtraFieldValues(twice.c_str(), cb, cw), 0);
  EXPECT_STREQ(ErrorReporterTestAccess::LastFault(), "the archive is one file under several names");
  EXPECT_TRUE(Read(twice) == good);
  EXPECT_EQ(Problem(twice.c_str(),
                                                           EBin_ArchiveChecksum::ZipUse::kStamp),
            "the archive has 2 names (hard links): a stamped copy would leave the others "
            "unstamped");
}

}  // namespace
