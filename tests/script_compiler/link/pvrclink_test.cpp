// script_compiler tests: `pvrc link`, the host's road into the linker:
// exit 0 and the three outputs for a good link with debug data, exit 2 and
// no output for one whose files are wrong.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "linkfixture.h"

namespace pvrc::testing {
namespace {

class PvrcLinkHost : public LinkTest {
 protected:
  int run(const std::string& args) {
    fs::path pvrc = fs::path(PLC_DATA_DIR).parent_path() / "bin" / "pvrc";
    if (!fs::exists(pvrc)) return -2;
    std::string command =
        "cd '" + dir_.string() + "' && '" + pvrc.string() + "' " + args + " >/dev/null 2>&1";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_F(PvrcLinkHost, LinksAndRefuses) {
  ObjectBuilder o;
  o.function("program", 0x0A, 0);
  o.block();
  o.literal(1);
  put("in.obs", o.build());
  int status = run("link -g -o out.pvx in.obs");
  if (status == -2) GTEST_SKIP() << "pvrc not built";
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(fs::exists(path("out.pvx")));
  EXPECT_TRUE(fs::exists(path("out.map")));
  EXPECT_TRUE(fs::exists(path("out.dbg")));

  EXPECT_EQ(run("link --inline-debug -g -o inline.pvx in.obs"), 0);
  EXPECT_FALSE(fs::exists(path("inline.dbg")));
  EXPECT_EQ(linked("inline.pvx").u8(linked("inline.pvx").u32(120)), 1u);

  // An output that would replace another and an input that cannot be read
  // are no refusal of the input but a failure (exit 2).
  EXPECT_EQ(run("link -o x.map in.obs"), 2);
  EXPECT_EQ(run("link -o y.pvx missing.obs"), 2);
  EXPECT_FALSE(fs::exists(path("x.map")));
  EXPECT_FALSE(fs::exists(path("y.pvx")));
}

}  // namespace
}  // namespace pvrc::testing
