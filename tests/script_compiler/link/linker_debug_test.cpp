// script_compiler tests: debug information of a link: the debug body (merged
// file list, global name lists with empty names for modules without debug
// data, function records with action numbers over the whole linked code),
// inline in the linked file or in a separate debug file.
#include <gtest/gtest.h>

#include <string>

#include "link/linker.h"
#include "linkfixture.h"

namespace pvrc::testing {
namespace {

class LinkDebugTest : public LinkTest {
 protected:
  // b.obs (no debug data): "other" (exported, 3 actions) uses number 0.
  // a.obs: program (exported, block 0: calls cb, uses number 1), dead
  // (block 1, never called), cb (block 2, called); a record per function.
  void SetUp() override {
    LinkTest::SetUp();
    ObjectBuilder b;
    b.function("other", 0x0A, 0);
    b.numbers = 1;
    b.block();
    b.usevar(3, 0);
    b.literal(1);
    b.literal(2);
    put("b.obs", b.build());

    ObjectBuilder a;
    a.function("program", 0x0A, 0);
    a.function("", 0x02, 1);
    uint16_t cb = a.function("cb", 0x02, 2);
    a.numbers = 2;
    a.block();
    a.call(cb);
    a.usevar(3, 1);
    a.block();
    a.literal(3);
    a.block();
    a.literal(4);
    a.withdebug = true;
    a.debug.files = {"a.rul", "INC.H", "A.RUL", "dead.rul"};
    a.debug.numbers = {"n0", "n1"};
    a.debug.functions = {
        {"program", {"i"}, {}, {}, {{1, 5, 0}, {0, 6, 1}}},
        {"dead", {}, {}, {}, {{3, 1, 0}}},
        {"cb", {}, {}, {}, {{2, 20, 0}}},
    };
    put("a.obs", a.build());
  }

  // The debug body the link must give.
  static std::string body() {
    Bytes d;
    d.u16(2), d.name16("INC.H"), d.name16("a.rul");  // files of kept entries, merged
    d.u16(2), d.name16(""), d.name16("n1");          // numbers: b's unnamed, a's n1
    d.u16(0);                                        // strings
    d.u16(0);                                        // variants
    d.u32(2);
    d.name16("program");
    d.u16(1), d.name16("i"), d.u16(0), d.u16(0);
    d.u16(2);
    d.u32(3), d.u16(0), d.u16(5);  // after other's 3 actions
    d.u32(4), d.u16(1), d.u16(6);
    d.name16("cb");
    d.u16(0), d.u16(0), d.u16(0);
    d.u16(1);
    d.u32(5), d.u16(1), d.u16(20);  // "A.RUL" is "a.rul"
    return d.b;
  }
};

TEST_F(LinkDebugTest, InlineDebugData) {
  ASSERT_EQ(link({"b.obs", "a.obs"}, "out.pvx", PVRC_FLAG_DEBUG | PVRC_FLAG_INLINE_DEBUG), 1)
      << (messages().empty() ? "" : messages()[0].text);
  PvxReader pvx = linked();
  size_t at = pvx.u32(120);
  ASSERT_NE(at, 0u);
  EXPECT_EQ(pvx.u8(at), 1u);
  EXPECT_EQ(pvx.u32(at + 1), pvx.b.size() - at - 1 - 4);
  EXPECT_EQ(pvx.u16(at + 5), 1u);
  EXPECT_EQ(pvx.b.substr(at + 7), body());
  EXPECT_FALSE(fs::exists(path("out.dbg")));
}

TEST_F(LinkDebugTest, SeparateDebugFile) {
  ASSERT_EQ(link({"b.obs", "a.obs"}, "out.pvx", PVRC_FLAG_DEBUG), 1);
  PvxReader pvx = linked();
  size_t at = pvx.u32(120);
  std::string dbg = path("out.dbg");
  EXPECT_EQ(pvx.u8(at), 0u);
  EXPECT_EQ(pvx.u16(at + 1), dbg.size());
  EXPECT_EQ(pvx.b.substr(at + 3), dbg);

  Bytes header;
  header.b.assign(118, '\0');
  std::memcpy(&header.b[0], "kUtZ", 4);
  std::memcpy(&header.b[5], link::kDebugText, std::strlen(link::kDebugText));
  header.at16(116, 1);
  EXPECT_EQ(read("out.dbg"), header.b + body());
}

TEST_F(LinkDebugTest, WithoutDebugTheFileEndsAfterTheCode) {
  ASSERT_EQ(link({"b.obs", "a.obs"}), 1);
  PvxReader pvx = linked();
  EXPECT_EQ(pvx.u32(120), 0u);
  auto blocks = pvx.blocks();
  ASSERT_EQ(blocks.size(), 3u);  // other, program, cb
  EXPECT_EQ(pvx.b.size(), blocks[2] + 2 + 9u);
  EXPECT_FALSE(fs::exists(path("out.dbg")));
}

}  // namespace
}  // namespace pvrc::testing
