// Newer-family compiler: packaging of external C blocks (.ext) and the
// output path helpers.
#include <cerrno>
#include <cstring>

#include "vesk/evesk_fixture.h"
#include "vesk/files/evesk_paths.h"

using namespace vesk_test;

namespace {

// Packages a block's external C image through the compiler and compares the .ext bytes, CRC,
// requested features and error codes with hand-worked values. A test adds parameters, stores an
// image with SetImage and then calls Package, which initializes the compiler before writing, so
// whatever belongs in the header has to be on the block by then. A package is the image, a header
// and a four-byte image length, and the CRC runs over them in that order. The VeskPaths tests
// further down work in a temporary directory of their own and need no compiler.
class VeskExt : public VeskFixture {
 protected:
  void SetImage(const Bytes& image) {
    // Tests pass temporaries such as Bytes{9}, which are gone before Package runs, so the pointer
    // in this descriptor must not be needed once InitStream has returned.
    EBYTESTREAM s{image.data(), static_cast<DWORD>(image.size())};
    block_->GetHeader()->C()->InitStream(&s);
  }
  bool Package(unsigned long& crc) {
    // Running Initialize on each call lets a test change parameters or sizes and package again.
    // Names refused during this step come to light as a false result from the next call.
    Compiler().Initialize(false);
    return Compiler().ProcessExternalCBlock(crc);
  }
  // An image with a valid external header; bit 0 of the word at offset 6
  // asks for feature 67.
  static Bytes ValidImage(bool feature) {
    // The size words must agree with the vector: one full page of 512 bytes plus 88 gives 600.
    // Changing the length means changing bytes 2 to 5 as well.
    Bytes image(600, 0x11);
    image[0] = 0x4D;
    image[1] = 0x5A;
    image[2] = 88;  // 88 bytes of the second page
    image[3] = 0;
    image[4] = 2;
    image[5] = 0;
    image[6] = feature ? 1 : 0;
    image[7] = 0;
    return image;
  }
};

TEST_F(VeskExt, PackageLayoutAndCrc) {
  UseBlock("Cb");
  const Bytes image = {1, 2, 3, 4, 5};
  SetImage(image);
  unsigned long crc = 0;
  ASSERT_TRUE(Package(crc));
  const Bytes ext = ReadFile(Base("Cb") + ".ext");
  Bytes expected = image;
  // Five image bytes, 34 header bytes and 4 length bytes make the 43 in the host's message. The Y0
  // entry starts with 0x0F = 15, which leaves out the length word itself, so the entry takes 17
  // bytes.
  expected.insert(expected.end(),
                  {0x01, 0x00, 0x00, 0x00,                                // version 1
                   0x02, 0x00,                                            // subroutine index
                   0x01, 0x00, 0x03, 0x00, 'C',  'b',  0x00, 0x00, 0x00,  // no inputs
                   0x01, 0x00,  // Y0 in C-block form, mode 3
                   0x0F, 0x00, 0x00, 0x00, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01,
                   0x00, 0x03, 0x00, 'Y',  '0',  0x00, 0x05, 0x00, 0x00, 0x00});  // image length
  EXPECT_EQ(ext, expected);
  EXPECT_EQ(crc, ReferenceCrc(ext)) << "image, header and length chained equal one pass";
  EXPECT_EQ(host_->AllLines(),
            (std::vector<std::string>{"External C package size: 43 bytes. in external block Cb"}));
  EXPECT_TRUE(target_->FeatureNumbers().empty());
  EXPECT_FALSE(Exists(Base("Cb") + ".pdt")) << "no byte code, link or fix-up file";
  EXPECT_FALSE(Exists(Base("Cb") + ".lnk"));
}

TEST_F(VeskExt, ExtendedTypesGiveVersionTwoAndFeature84Once) {
  SetSubType(1);
  AddParm("A", "B", 10, 11)->typeName = "T";  // input type 10 -> entries 128/129 (above 8)
  AddParm("C", "D", 2, 12)->outputExtraTypeGUID = "{G}";
  SetImage(Bytes{9});
  unsigned long crc = 0;
  // The host that does not know T's instance sizes: A is refused, once.
  EXPECT_FALSE(Package(crc));
  EXPECT_EQ(ErrorCodes(), (std::vector<long>{TOLV_VESK_NO_PARAMETER_INSTANCE_SIZES}));
  EXPECT_FALSE(Exists(Base() + ".ext"));
  host_->errors.clear();
  target_->features.clear();
  // The retry keeps the same parameters; the sizes are the one thing that was absent. A first size
  // of 0 still counts as known.
  doc_->instanceSizes["T"] = {0, 6};
  ASSERT_TRUE(Package(crc));
  const Bytes ext = ReadFile(Base() + ".ext");
  // The image is one byte long, so index 1 is the low byte of the version that opens the header.
  EXPECT_EQ(ext.at(1), 2) << "version 2";
  EXPECT_EQ(target_->FeatureNumbers(), (std::vector<std::uint32_t>{84}));
  EXPECT_EQ(crc, ReferenceCrc(ext));
}

TEST_F(VeskExt, FeatureSevenAndTheLibrarysFeature67) {
  SetSubType(1);
  AddParm("A", "", 4, 0);  // parameter type 4 converts to type 1
  SetImage(ValidImage(true));
  unsigned long crc = 0;
  ASSERT_TRUE(Package(crc));
  // The order is part of the check: the image's request is recorded ahead of the one caused by the
  // parameter type.
  EXPECT_EQ(target_->FeatureNumbers(), (std::vector<std::uint32_t>{67, 7}));
  // The doubled backslashes make this the visible characters \0 three times, not NUL bytes.
  EXPECT_EQ(target_->features[0].context, "Blk\\0\\0\\0");
  SetImage(ValidImage(false));
  // Features pile up on the target across calls, so without this the 67 of the first package would
  // still be listed.
  target_->features.clear();
  ASSERT_TRUE(Package(crc));
  EXPECT_EQ(target_->FeatureNumbers(), (std::vector<std::uint32_t>{7}));
}

TEST_F(VeskExt, SizeLimitOnlyWithTheFlag) {
  // Package = image + header (35 bytes for "Blk" without parameters) + 4.
  const std::uint32_t overhead = 14 + 2 + 2 + 17 + 4;
  for (bool flag : {false, true}) {
    for (std::uint32_t extra : {0u, 1u}) {
      block_->GetHeader()->Basic()->SetSizeLimitFlag(flag ? 1 : 0);
      // With 39 bytes of overhead, extra 0 gives a package of exactly 0x40000 = 262144 bytes,
      // which the flag still allows; one byte more is refused. Without the flag both sizes pass.
      SetImage(Bytes(0x40000 - overhead + extra, 0));
      host_->errors.clear();
      // A package left by an earlier pass would make the Exists check below meaningless.
      std::filesystem::remove_all(dir_ + "/logic");
      unsigned long crc = 0;
      const bool ok = Package(crc);
      EXPECT_EQ(ok, !flag || extra == 0) << flag << "+" << extra;
      EXPECT_EQ(Exists(Base() + ".ext"), ok);
      if (!ok) {
        EXPECT_EQ(ErrorCodes(), (std::vector<long>{TOLV_BINARY_FILE_TOO_LARGE}));
        EXPECT_NE(crc, 0ul) << "the CRC is handed back also on failure";
      }
    }
  }
}

TEST_F(VeskExt, WithoutImageStillPackagesAnEmptyImage) {
  unsigned long crc = 7;
  ASSERT_TRUE(Package(crc));
  // No SetImage call was made, so what remains is the 35-byte header and the 4-byte length, 39 in
  // all.
  EXPECT_EQ(ReadFile(Base() + ".ext").size(), 14u + 2 + 2 + 17 + 4);
}

TEST_F(VeskExt, AHeaderBeyondItsSixteenBitLengthIsRefused) {
  // 1500 entries of 44 bytes do not fit a header whose length is 16 bits.
  for (int i = 0; i < 1500; ++i)
    AddParm((std::string(26, 'p') + std::to_string(10000 + i)).c_str(), "", 2, 0);
  SetImage(Bytes{1});
  unsigned long crc = 0;
  EXPECT_FALSE(Package(crc));
  EXPECT_FALSE(Exists(Base() + ".ext"));
  EXPECT_EQ(ErrorCodes(), (std::vector<long>{TOLV_BINARY_FILE_TOO_LARGE}));
}

TEST_F(VeskExt, ARefusedParameterMakesNoPackage) {
  // Forty characters exceed the 31 that an entry name can hold. The whole package has to fail,
  // since a header lacking one parameter would no longer match the block.
  AddParm(std::string(40, 'n').c_str(), "", 2, 0);
  SetImage(Bytes{1});
  unsigned long crc = 0;
  EXPECT_FALSE(Package(crc));
  EXPECT_FALSE(Exists(Base() + ".ext"));
}

TEST_F(VeskExt, AFolderThatCannotBeMadeIsReported) {
  // A regular file stands where the block's folder should be, so no output folder can be created
  // beneath it.
  std::ofstream(dir_ + "/plain").put('x');
  coord_.blockPath = CString((dir_ + "/plain/Blk.blk").c_str());
  SetImage(Bytes{1});
  unsigned long crc = 0;
  EXPECT_FALSE(Package(crc));
  // The CRC covers the image byte alone, which shows that the image is counted before the folder
  // is needed and the header is not yet included.
  EXPECT_EQ(crc, ReferenceCrc(Bytes{1}));
  EXPECT_EQ(ErrorCodes(), (std::vector<long>{TOLV_OUTPUT_PATH_FAILED}));
}

// ---- output paths ---------------------------------------------------------------

class VeskPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X characters in place, so the template has to be a writable array.
    char tmpl[] = "/tmp/vesk_paths_XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string dir_;
};

TEST_F(VeskPaths, CreatesEveryMissingParent) {
  std::filesystem::create_directory(dir_ + "/a");
  // Slash and trailing backslash are mixed on purpose: both separate folders, and the last one
  // must not end up in the name "c".
  CreateDirectoryPath(CString((dir_ + "/a/b/c\\").c_str()));
  EXPECT_TRUE(std::filesystem::is_directory(dir_ + "/a/b/c"));
  EXPECT_TRUE(IsExistingDirectory(CString((dir_ + "/a/b").c_str())));
  // Existing folders are left alone, with or without trailing backslash.
  EXPECT_NO_THROW(CreateDirectoryPath(CString((dir_ + "/a").c_str())));
  EXPECT_NO_THROW(CreateDirectoryPath(CString((dir_ + "/a\\").c_str())));
}

// A relative path's first name and short names are made like any other
// folder (a mend: they were left unmade, and a relative output folder
// failed); a root, a drive, "." and ".." are not made.
TEST_F(VeskPaths, RelativeAndShortPathsAreMadeRootsAndDrivesAreNot) {
  // The working directory belongs to the whole process, so it is saved here and restored before
  // the test ends.
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir_);
  // "ab" and "zq9" are as long as "C:" and "C:\", so a drive cannot be told from a folder by
  // length.
  for (const char* path : {"ab", "zq9", "rel1/a", "./x/y"}) {
    EXPECT_NO_THROW(CreateDirectoryPath(path)) << path;
    EXPECT_TRUE(std::filesystem::is_directory(dir_ + "/" + path)) << path;
  }
  for (const char* path : {"/", "C:", "C:\\", ".", "..", "  \".\"  "})
    EXPECT_NO_THROW(CreateDirectoryPath(path)) << path;
  std::filesystem::current_path(before);
  // "C:" is a legal folder name on this system, so the count would expose a drive or a quoted dot
  // made by mistake.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_),
                          std::filesystem::directory_iterator()),
            4);  // ab, zq9, rel1, x, and no other
}

TEST_F(VeskPaths, AFolderThatCannotBeMadeThrowsTheFileException) {
  std::ofstream(dir_ + "/file").put('x');
  const std::string bad = dir_ + "/file/sub";
  try {
    CreateDirectoryPath(CString(bad.c_str()));
    FAIL() << "no exception";
  } catch (const CFileException& e) {
    EXPECT_EQ(e.m_cause, CFileException::badPath);
    EXPECT_EQ(e.m_lOsError, ENOTDIR) << "the system's reason goes with it";
    // Parents are handled first, so the failure is met at "file", one level above the path asked
    // for.
    EXPECT_EQ(std::string(e.m_strFileName), dir_ + "/file") << "the first folder that cannot be made";
  }
}

TEST_F(VeskPaths, APathLongerThanTheSystemTakesIsRefusedWithoutDescendingItsParents) {
  std::string deep = dir_;
  while (deep.size() < 200000) deep += "/d";
  // About 100000 levels would be far too deep to walk parent by parent. The exception therefore
  // names the full path, unlike the previous test, and nothing is created.
  try {
    CreateDirectoryPath(CString(deep.c_str()));
    FAIL() << "no exception";
  } catch (const CFileException& e) {
    EXPECT_EQ(e.m_cause, CFileException::badPath);
    EXPECT_EQ(std::string(e.m_strFileName), deep);
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/d"));
}

TEST_F(VeskPaths, HelperFunctions) {
  struct Case {
    const char* in;
    const char* out;
  } unquote[] = {{"  \"x y\" ", "x y"}, {"\"x", "x"}, {"abc  ", "abc"}, {"", ""}, {"\"\"", ""}};
  for (const auto& c : unquote) {
    // The helper edits its argument, so each literal is copied to a writable buffer. An opening
    // quote without its partner is removed too.
    char buffer[32];
    std::strcpy(buffer, c.in);
    EXPECT_STREQ(TrimAndUnquote(buffer), c.out) << c.in;
  }
  struct Parent {
    const char* in;
    // The cut falls at the last slash, backslash or colon, so "C:" becomes "C". A name without any
    // of them comes back unchanged, so a loop climbing to the parent cannot wait for an empty
    // string.
    const char* out;
  } parents[] = {{"C:\\a/b", "C:\\a"}, {"C:", "C"}, {"abc", "abc"}, {"/x/y", "/x"}, {"/x", ""}};
  for (const auto& p : parents) EXPECT_EQ(std::string(GetParentPath(p.in)), p.out) << p.in;
  char blanks[] = "a b   ";
  TrimTrailingBlanks(blanks);
  EXPECT_STREQ(blanks, "a b");
}

}  // namespace
