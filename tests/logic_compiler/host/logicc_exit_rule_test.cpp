// logicc_exit_rule_test.cpp - the exit status of a refusal by each reader
// of a user's input, on each command that reads it: a mistake in an
// input's content is 1, with its number at its place; a file that cannot be
// read (missing, too large to be read) is 2. Each refusal is a diagnostic
// of the one form: under --diagnostics-format=json every line of standard
// error is an object and one of them is the error.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/logicc_run.h"

namespace {

using namespace logicc_test;

std::string Examples() { return std::string(PLC_SOURCE_DIR) + "/examples/logic_compiler"; }

TEST(LogiccExitRule, ContentMistakesAreOneUnreadableFilesTwo) {
  Folder f;
  Spit(f / "bad.blk", "block A main ld\nrung\n  FROB %I1\n");
  Spit(f / "st.txt", "name S\ntype 8\n");
  Spit(f / "st2.txt", "name T\ntype 8\n");
  Spit(f / "bad.il", "return\nfrob\n");
  Spit(f / "big.il", std::string((1u << 20) + 1, '\n'));
  Spit(f / "big.txt", "name S\n" + std::string(1u << 20, '\n'));
  Spit(f / "bad.txt", "name A\nfrob\n");
  Spit(f / "nomatrix.txt", "name L\nmatrix nosuch.lad\n");
  Spit(f / "bad.lad", "* ZZ\n");
  Spit(f / "bad.harness", "rung 1, row 1, col 1\nfrob\n");
  Spit(f / "bad.zip", "PK\3\4junk");
  Spit(f / "bad.pdt", "junk");
  std::filesystem::copy_file(Examples() + "/vesk/filter.txt", f / "filter.txt");
  const struct {
    std::vector<std::string> args;
    int status;
    std::string where;  // how the error line starts
  } cases[] = {
      // Block texts.
      {{"compile", "--cpu", "MOX-1L", "bad.blk"}, 1, "bad.blk:3:3: error 8321: "},
      {{"format", "--cpu", "MOX-1L", "bad.blk"}, 1, "bad.blk:3:3: error 8321: "},
      {{"rung", "--cpu", "MOX-1L", "bad.blk", "1"}, 1, "bad.blk:3:3: error 8321: "},
      {{"draw", "--cpu", "MOX-1L", "bad.blk"}, 1, "bad.blk:3:3: error 8321: "},
      {{"compile", "--cpu", "MOX-1L", "none.blk"}, 2, "logicc: error: none.blk: "},
      // IL texts.
      {{"vesk-pdt", "-o", "out", "st.txt", "bad.il"}, 1, "bad.il:2:1: error 13180: "},
      {{"vesk-pdt", "-o", "out", "st2.txt", "st.txt", "bad.il"}, 1,
       "bad.il:2:1: error 13180: "},
      {{"vesk-pdt", "-o", "out", "st.txt", "big.il"}, 2,
       "logicc: error: big.il: larger than 1048576 bytes"},
      {{"vesk-pdt", "-o", "out", "st.txt", "none.il"}, 2, "logicc: error: none.il: "},
      // Block descriptions and the matrix they name.
      {{"vesk-pdt", "-o", "out", "bad.txt"}, 1, "bad.txt:2: error 13401: "},
      {{"vesk-ext", "-o", "out", "bad.txt", "bad.pdt"}, 1, "bad.txt:2: error 13401: "},
      {{"draw", "--cpu", "MOX-1L", "bad.txt"}, 1, "bad.txt:2: error 13401: "},
      {{"vesk-pdt", "-o", "out", "big.txt"}, 2,
       "logicc: error: big.txt: larger than 1048576 bytes"},
      {{"vesk-pdt", "-o", "out", "nomatrix.txt"}, 2, "nosuch.lad: error: No such file"},
      {{"vesk-ext", "-o", "out", "filter.txt", "none.bin"}, 2, "logicc: error: none.bin: "},
      // Matrix texts, harness texts.
      {{"walk", "bad.lad"}, 1, "bad.lad:1:3: error 13310: "},
      {{"draw", "--cpu", "MOX-1L", "bad.lad"}, 1, "bad.lad:1:3: error 13310: "},
      {{"walk", "none.lad"}, 2, "logicc: error: none.lad: "},
      {{"matrix", "bad.harness", "o.blk"}, 1, "bad.harness:2: error 8321: "},
      {{"matrix", "none.harness", "o.blk"}, 2, "logicc: error: none.harness: "},
      // Archives, block files, images.
      {{"zipsum", "bad.zip"}, 1, "logicc: error: bad.zip: cut off"},
      {{"zipsum", "--list", "bad.zip"}, 1, "logicc: error: bad.zip: cut off"},
      {{"zipsum", "none.zip"}, 2, "logicc: error: none.zip: "},
      {{"decompile", "--cpu", "MOX-1L", "bad.pdt"}, 1, "bad.pdt: error 8271: "},
      {{"info", "bad.pdt"}, 1, "bad.pdt: error 8271: "},
      {{"info", "none.pdt"}, 2, "logicc: error: none.pdt: "},
      {{"compile-c", "--cpu", "MOX-1L", "-o", "ext", "M", "bad.pdt"}, 1, "bad.pdt: error: "},
  };
  for (const auto& c : cases) {
    std::string what;
    for (const auto& a : c.args) what += a + " ";
    SCOPED_TRACE(what);
    const Outcome r = Logicc(f, c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_TRUE(r.err.rfind(c.where, 0) == 0 || r.err.find("\n" + c.where) != std::string::npos)
        << r.err;
    std::vector<std::string> json{"--diagnostics-format=json"};
    json.insert(json.end(), c.args.begin(), c.args.end());
    const Outcome j = Logicc(f, json);
    EXPECT_EQ(j.status, c.status);
    EXPECT_NE(j.rawErr.find("{\"kind\":\"error\""), std::string::npos) << j.rawErr;
    for (std::size_t at = 0; at < j.rawErr.size(); at = j.rawErr.find('\n', at) + 1)
      EXPECT_EQ(j.rawErr.compare(at, 9, "{\"kind\":\""), 0) << j.rawErr;
  }
  EXPECT_FALSE(std::filesystem::exists(f / "out"));
}

}  // namespace
