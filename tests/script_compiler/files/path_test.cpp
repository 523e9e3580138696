// script_compiler tests: path parts, replacing parts, absolute paths.
#include "files/path.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace pvrc {
namespace {

// The directory is what comes before the file name.
TEST(Path, Parts) {
  // Directory and file together spell the whole path, while the extension is the tail of the file
  // name from its last dot, dot included: "a.tar.gz" gives ".gz", and the dot in the folder "x.y"
  // gives none.
  struct Case {
    const char* path;
    const char* directory;
    const char* file;
    const char* extension;
  } cases[] = {
      {"\\\\srv\\sh\\d\\a.obs", "\\\\srv\\sh\\d\\", "a.obs", ".obs"},
      {"\\\\srv", "\\\\srv", "", ""},
      {"\\\\srv\\sh", "\\\\srv\\sh", "", ""},
      {"HTTP://h/lib/a.obl", "HTTP://h/lib/", "a.obl", ".obl"},
      {"http://h", "http://h", "", ""},
      {"c:a.obs", "c:", "a.obs", ".obs"},
      {"c:\\x\\a.obs", "c:\\x\\", "a.obs", ".obs"},
      {"d\\a", "d\\", "a", ""},
      {"/home/u/x.y/a", "/home/u/x.y/", "a", ""},
      {"/home/u/a.tar.gz", "/home/u/", "a.tar.gz", ".gz"},
      {"a.obs", "", "a.obs", ".obs"},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    TextString p(c.path);
    PathPart file = PathFileName(p);
    // The directory is cut from the path as everything before file.start; for "c:a.obs" the file
    // starts at 2, leaving "c:".
    EXPECT_STREQ(TextString(p, 0, file.start).narrow(), c.directory) << c.path;
    // Even an empty file part must sit at the path's end: "\\srv" gives start 5 and length 0.
    EXPECT_EQ(file.start + file.length, p.length()) << c.path;
    EXPECT_STREQ(file.text.narrow(), c.file) << c.path;
    EXPECT_STREQ(PathExtension(p).text.narrow(), c.extension) << c.path;
  }
}

TEST(Path, ReplaceParts) {
  TextString out("/build/out.pvx");
  // replace() changes the string the part was taken from, here out itself.
  PathExtension(out).replace(TextString(".map"));
  EXPECT_STREQ(out.narrow(), "/build/out.map");

  TextString bare("/build/out");
  // With no extension the part is empty and lies at the end, so replacing it appends.
  PathExtension(bare).replace(TextString(".dbg"));
  EXPECT_STREQ(bare.narrow(), "/build/out.dbg");

  // A part that began and ended with a separator keeps them.
  TextString dir("c:\\a\\b\\f.obs");
  PathPart d = PathFileName(dir);
  // Characters 2 to 6 of c:\a\b\f.obs are \a\b\, so start, length and text are set together to
  // match.
  d.start = 2;
  d.length = 5;
  d.text = TextString("\\a\\b\\");
  d.replace(TextString("new"));
  EXPECT_STREQ(dir.narrow(), "c:\\new\\f.obs");

  TextString name("/x/a.obs");
  PathFileName(name).replace(TextString("b.obl"));
  EXPECT_STREQ(name.narrow(), "/x/b.obl");
}

// The sample paths are not created first, so dots and doubled separators must be resolved from the
// text alone.
TEST(Path, FullIsLexical) {
  char buffer[4096];
  ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
  std::string cwd = buffer;
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"/a/b/../c/./d.obs", "/a/c/d.obs"},
      {"/a//b\\c.obs", "/a/b/c.obs"},
      {"/../x", "/x"},
      {"/a/b/", "/a/b/"},
      {"rel/new.obs", cwd + "/rel/new.obs"},
      {"", cwd},
      {"http://host/a/../b.obl", "http://host/a/../b.obl"},
      {"HTTPS://host/x", "HTTPS://host/x"},
      {"httpx/a", cwd + "/httpx/a"},
  };
  for (const Case& c : cases) {
    TextString p(c.in);
    PathFull(p);
    EXPECT_EQ(std::string(p.narrow()), c.out) << c.in;
  }
}

// The scheme counts in either case, but only at the start of the path.
TEST(Path, InternetAddresses) {
  EXPECT_TRUE(PathIsInternet(TextString("HTTPS://h/p")));
  EXPECT_TRUE(PathIsInternet(TextString("http://h")));
  EXPECT_FALSE(PathIsInternet(TextString("c:\\http\\x")));
  EXPECT_FALSE(PathIsInternet(TextString("/http/x")));
  EXPECT_FALSE(PathIsInternet(TextString("ftp://h/x")));
}

}  // namespace
}  // namespace pvrc
