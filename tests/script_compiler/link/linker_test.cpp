// script_compiler tests: the linker end to end through PvrcLink: exact bytes
// of a linked file and its map, resolution across modules and libraries, use
// marking, typedef renaming, the numbered errors, and the outputs' safety
// (earlier outputs kept by a failed link, outputs that would replace each other or
// an input).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/msgid.h"
#include "link/linker.h"
#include "linkfixture.h"
#include "platform/stagedfile.h"

namespace pvrc::testing {
namespace {

// a.obs: main (exported, block 0) calls helper (external, in b.obs) and uses
// number 0; cb (external, block 1) is called from b.obs.
// b.obs: helper (block 0) calls cb and uses string 0 (size 40); dead (block 1)
// is called by nobody.
void twomodules(ObjectBuilder& a, ObjectBuilder& b) {
  a.function("main", 0x0A, 0);
  uint16_t helper = a.function("helper");
  a.protos[helper].params = {0x0306};
  a.function("cb", 0x02, 1);
  a.numbers = 1;
  a.block();
  a.call(helper);
  a.usevar(3, 0);
  a.block();
  a.literal(5);

  uint16_t h = b.function("helper", 0x02, 0);
  b.protos[h].params = {0x0306};
  uint16_t cb = b.function("cb");
  b.function("", 0x02, 1);
  b.strings = 1;
  b.sizes = {{0, 40}};
  b.block();
  b.call(cb);
  b.usevar(2, 0);
  b.block();
  b.literal(7);
}

std::string padded(const std::string& number, const std::string& name, const std::string& module) {
  std::string line = number + std::string(4 - number.size(), ' ') + " " + name;
  line += std::string(name.size() < 50 ? 50 - name.size() : 0, ' ');
  return line + " " + module + "\n";
}

TEST_F(LinkTest, TwoModulesCallingEachOtherGiveExactBytes) {
  ObjectBuilder a, b;
  twomodules(a, b);
  put("a.obs", a.build());
  put("b.obs", b.build());
  ASSERT_EQ(link({"a.obs", "b.obs"}), 1);
  EXPECT_TRUE(messages().empty());

  Bytes want;
  want.b.assign(124, '\0');
  std::memcpy(&want.b[0], "aLuZ", 4);
  std::memcpy(&want.b[6], link::kMakerText, std::strlen(link::kMakerText));
  want.at32(104, 124);
  // Variables: 1 number, 0 variants, 1 string, 1 sized (output 0, size 40).
  want.u16(1), want.u16(0), want.u16(1), want.u16(1), want.u16(0), want.u16(40);
  want.at32(112, static_cast<uint32_t>(want.size()));
  want.u16(0);  // typedefs
  want.at32(108, static_cast<uint32_t>(want.size()));
  want.u16(3);
  want.u8(0x0A), want.u8(8), want.u16(0), want.name16("main"), want.u16(0), want.u16(0);
  want.u8(0x02), want.u8(8), want.u16(0), want.u16(0), want.u16(1), want.u16(0);
  want.u8(0x02), want.u8(8), want.u16(0), want.u16(0), want.u16(2), want.u16(1), want.u16(0x0306);
  want.at32(116, static_cast<uint32_t>(want.size()));
  size_t table = want.size();
  want.u16(3), want.u32(0), want.u32(0), want.u32(0);
  want.at32(table + 2, static_cast<uint32_t>(want.size()));
  want.u16(2), want.u16(32), want.u16(2), want.u16(0);  // call helper: prototype 2
  want.u16(6), want.u16(1), want.u8(5), want.u16(0);    // number 0
  want.at32(table + 6, static_cast<uint32_t>(want.size()));
  want.u16(1), want.u16(1), want.u16(1), want.u8(7), want.u32(5);
  want.at32(table + 10, static_cast<uint32_t>(want.size()));
  want.u16(2), want.u16(32), want.u16(1), want.u16(0);  // call cb: prototype 1
  want.u16(6), want.u16(1), want.u8(4), want.u16(0);    // string 0
  EXPECT_EQ(linked().b, want.b);

  EXPECT_EQ(read("out.map"), std::string("***** External Functions *****\n") +
                                 padded("1", "cb", "a.obs") + padded("2", "helper", "b.obs") +
                                 padded("3", "main", "a.obs") +
                                 "\n\n***** External Variables *****\n");
  EXPECT_FALSE(fs::exists(path("out.dbg")));
}

TEST_F(LinkTest, ScrambledOnDiskAndDescrambledBack) {
  ObjectBuilder a, b;
  twomodules(a, b);
  put("a.obs", a.build());
  put("b.obs", b.build());
  ASSERT_EQ(link({"a.obs", "b.obs"}), 1);
  std::string disk = read("out.pvx");
  EXPECT_NE(disk.substr(0, 4), "aLuZ");
  for (size_t i = 0; i < 4; ++i) EXPECT_NE(disk[i], "aLuZ"[i]) << i;
  EXPECT_EQ(linked().text(0, 6), std::string("aLuZ\0\0", 6));

  // Every byte value at every position comes back through the rule.
  std::vector<uint8_t> all(256 * 3);
  for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<uint8_t>(i);
  std::vector<uint8_t> copy = all;
  link::OutputScrambler().scramble(copy.data(), copy.size());
  descramble(copy.data(), 100);
  descramble(copy.data() + 100, copy.size() - 100, 100);
  EXPECT_EQ(copy, all);

  // Scrambled in pieces that end on and off the position's cycle of 251:
  // the same bytes as at once.
  std::vector<uint8_t> whole = all, pieces = all;
  link::OutputScrambler().scramble(whole.data(), whole.size());
  link::OutputScrambler p;
  const size_t cuts[] = {1, 250, 251, 3, 0};
  size_t at = 0;
  for (size_t n : cuts) {
    p.scramble(pieces.data() + at, n);
    at += n;
  }
  p.scramble(pieces.data() + at, pieces.size() - at);
  EXPECT_EQ(pieces, whole);
  EXPECT_EQ(link::OutputScramblerTestAccess::position(p), all.size());
}

TEST_F(LinkTest, UnusedFunctionsAndUnreferencedMembersAreDropped) {
  ObjectBuilder main, used, unused;
  uint16_t f = main.function("Lib_Used");
  main.function("program", 0x0A, 0);
  main.block();
  main.call(f);
  used.function("lib_used", 0x02, 0);
  used.function("lib_alsohere", 0x02, 1);  // same member, never called
  used.block();
  used.literal(1);
  used.block();
  used.literal(2);
  unused.function("lib_unused", 0x02, 0);
  unused.block();
  unused.literal(3);
  put("main.obs", main.build());
  library("tools.OBL", {{"used.obs", used.build()}, {"unused.obs", unused.build()}});
  ASSERT_EQ(link({"main.obs", "tools.OBL"}), 1) << (messages().empty() ? "" : messages()[0].text);

  PvxReader pvx = linked();
  auto protos = pvx.prototypes();
  ASSERT_EQ(protos.size(), 2u);
  EXPECT_EQ(protos[0].name, "program");
  EXPECT_EQ(protos[1].name, "");  // not exported: no name in the linked file
  EXPECT_EQ(protos[1].number, 1u);
  ASSERT_EQ(pvx.blocks().size(), 2u);
  EXPECT_EQ(pvx.b.size(), pvx.blocks()[1] + 11u);  // one literal action: the used one
  EXPECT_EQ(pvx.u32(pvx.blocks()[1] + 7), 1u);
  std::string map = read("out.map");
  EXPECT_NE(map.find("lib_used" + std::string(42, ' ') + " tools.OBL(used.obs)\n"), std::string::npos);
  EXPECT_EQ(map.find("lib_unused"), std::string::npos);
  EXPECT_EQ(map.find("lib_alsohere"), std::string::npos);
}

TEST_F(LinkTest, DuplicateDefinitions) {
  ObjectBuilder one, two;
  one.function("Shared", 0x0A, 0);
  one.block();
  one.literal(1);
  two.function("SHARED", 0x0A, 0);
  two.block();
  two.literal(2);
  put("one.obs", one.build());
  put("two.obs", two.build());

  // Two objects: 8410 once, naming the second module; nothing is written.
  EXPECT_EQ(link({"one.obs", "two.obs"}), 0);
  ASSERT_EQ(ids(), std::vector<int>{msg::kDuplicate});
  EXPECT_EQ(messages()[0].file, "two.obs");
  EXPECT_EQ(messages()[0].text, "'SHARED' : 函数超过一个定义");
  EXPECT_FALSE(fs::exists(path("out.pvx")));
  EXPECT_FALSE(fs::exists(path("out.map")));

  // Two library members: no message, the first definition stays.
  messages().clear();
  library("both.obl", {{"one.obs", one.build()}, {"two.obs", two.build()}});
  ASSERT_EQ(link({"both.obl"}), 1);
  EXPECT_TRUE(messages().empty());
  PvxReader pvx = linked();
  ASSERT_EQ(pvx.blocks().size(), 1u);
  EXPECT_EQ(pvx.u32(pvx.blocks()[0] + 7), 1u);
  EXPECT_NE(read("out.map").find("both.obl(one.obs)"), std::string::npos);
}

TEST_F(LinkTest, UndefinedFunctionNamesTheCallingModule) {
  ObjectBuilder caller;
  uint16_t missing = caller.function("Missing");
  caller.function("program", 0x0A, 0);
  caller.block();
  caller.call(missing);
  put("caller.obs", caller.build());
  EXPECT_EQ(link({"caller.obs"}), 0);
  ASSERT_EQ(ids(), std::vector<int>{msg::kUndefined});
  EXPECT_EQ(messages()[0].file, "caller.obs");
  EXPECT_EQ(messages()[0].text, "'Missing' : 没有对函数作出定义");
  EXPECT_EQ(messages()[0].line, 0);
  EXPECT_FALSE(fs::exists(path("out.pvx")));
}

TEST_F(LinkTest, ExternVariablesAndTypedefsResolveByName) {
  // Each module: typedef T (two modules agree, a third differs twice over),
  // an extern variant of it, an extern number "Count" in any letter case.
  auto module = [](const std::string& fname, int16_t size, const std::string& function) {
    ObjectBuilder o;
    o.typedefs = {{"T", {{3, size, fname}}}};
    o.variants = {{9, 0}};
    o.numbers = 1;
    o.externs = {{1, 0, "Var_" + fname}, {3, 0, fname == "x" ? "count" : "COUNT"}};
    o.function(function, 0x0A, 0);
    o.block();
    o.usevar(1, 0);
    o.usevar(3, 0);
    return o;
  };
  put("a.obs", module("x", 1, "fa").build());
  put("b.obs", module("x", 1, "fb").build());  // same T: no rename; same Var_x, Count
  put("c.obs", module("y", 1, "fc").build());  // another T: T2
  put("d.obs", module("z", 4, "fd").build());  // yet another: T23
  ASSERT_EQ(link({"a.obs", "b.obs", "c.obs", "d.obs"}), 1)
      << (messages().empty() ? "" : messages()[0].text);

  PvxReader pvx = linked();
  size_t vars = pvx.u32(104);
  EXPECT_EQ(pvx.u16(vars), 1u);      // one number: Count in every module
  EXPECT_EQ(pvx.u16(vars + 2), 3u);  // variants Var_x (shared), Var_y, Var_z
  EXPECT_EQ(pvx.u16(vars + 4), 9u);
  EXPECT_EQ(pvx.u16(vars + 6), 0u);  // typedef output index
  EXPECT_EQ(pvx.u16(vars + 10), 1u);
  EXPECT_EQ(pvx.u16(vars + 14), 2u);
  size_t types = pvx.u32(112);
  EXPECT_EQ(pvx.u16(types), 3u);
  std::string map = read("out.map");
  std::string variables = map.substr(map.find("***** External Variables"));
  // Case-sensitive name order; the first spelling of a name stays.
  EXPECT_EQ(variables, "***** External Variables *****\n" + padded("1", "T", "a.obs") +
                           padded("2", "T2", "c.obs") + padded("3", "T23", "d.obs") +
                           padded("4", "Var_x", "a.obs") + padded("5", "Var_y", "c.obs") +
                           padded("6", "Var_z", "d.obs") + padded("7", "count", "a.obs"));
}

TEST_F(LinkTest, ConflictingDefinitionsAndBadExternClass) {
  ObjectBuilder a, b;
  a.numbers = 1;
  a.externs = {{3, 0, "Shared"}};
  b.strings = 1;
  b.externs = {{2, 0, "shared"}, {7, 0, "odd"}};
  put("a.obs", a.build());
  put("b.obs", b.build());
  EXPECT_EQ(link({"a.obs", "b.obs"}), 0);
  EXPECT_EQ(ids(), (std::vector<int>{msg::kConflict, msg::kBadExternClass}));
  EXPECT_EQ(messages()[0].text, "'shared' : 和先前的定义冲突");
  EXPECT_EQ(messages()[1].file, "b.obs");
  EXPECT_EQ(messages()[1].text, "无效的外部类型");
}

TEST_F(LinkTest, DllFunctionsAreSharedAndMapped) {
  ObjectBuilder a, b;
  uint16_t da = a.dllfunction("KERNEL32", "Sleep");
  a.function("program", 0x0A, 0);
  a.block();
  a.call(da);
  uint16_t db = b.dllfunction("kernel32", "sleep");
  b.function("other", 0x0A, 0);
  b.block();
  b.call(db);
  put("a.obs", a.build());
  put("b.obs", b.build());
  ASSERT_EQ(link({"a.obs", "b.obs"}), 1);
  auto protos = linked().prototypes();
  ASSERT_EQ(protos.size(), 3u);  // one DLL record for both, after a's program
  EXPECT_EQ(protos[0].name, "program");
  EXPECT_EQ(protos[1].flags, 0x01u);
  EXPECT_EQ(protos[1].dll, "KERNEL32");
  EXPECT_EQ(protos[1].name, "Sleep");
  EXPECT_EQ(protos[1].number, 0xFFFFu);
  EXPECT_EQ(protos[2].name, "other");
  EXPECT_NE(read("out.map").find(padded("1", "KERNEL32.Sleep", "a.obs")), std::string::npos);
}

// Nothing exported: nothing is kept, and the block table counts 0.
TEST_F(LinkTest, NoUsedFunctionGivesAnEmptyBlockTable) {
  ObjectBuilder o;
  o.function("helper", 0x02, 0);
  o.numbers = 1;
  o.externs = {{3, 0, "Unused"}};
  o.block();
  o.usevar(3, 0);
  put("o.obs", o.build());
  ASSERT_EQ(link({"o.obs"}), 1);
  PvxReader pvx = linked();
  EXPECT_EQ(pvx.u16(pvx.u32(104)), 0u);  // no number variable kept
  EXPECT_EQ(pvx.u16(pvx.u32(108)), 0u);  // no prototype
  EXPECT_EQ(pvx.u16(pvx.u32(116)), 0u);
  EXPECT_EQ(pvx.b.size(), pvx.u32(116) + 2u);
  EXPECT_EQ(read("out.map"),
            "***** External Functions *****\n\n\n***** External Variables *****\n");
}

TEST_F(LinkTest, TooManyBlocksIsAnError) {
  ObjectBuilder o;
  o.function("program", 0x0A, 0);
  for (int i = 0; i < 0xFFFF; ++i) o.block();
  o.checksum = false;
  put("big.obs", o.build());
  EXPECT_EQ(link({"big.obs"}), 0);
  ASSERT_EQ(ids(), std::vector<int>{msg::kTooManyRecords});
  EXPECT_EQ(messages()[0].text, "'blocks (limit is 65534)' : 链接的项目太多");
  EXPECT_FALSE(fs::exists(path("out.pvx")));
}

// Outputs that would replace each other or an input are refused with 8522
// before anything is read or written.
TEST_F(LinkTest, CollidingOutputsAreRefused) {
  ObjectBuilder o;
  o.function("program", 0x0A, 0);
  o.block();
  std::string object = o.build();
  put("in.obs", object);
  struct Case {
    const char* output;
    uint32_t flags;
    const char* text;
  } cases[] = {
      {"out.map", 0, "the map file would replace the linked file"},
      {"out.dbg", 1, "the debug file would replace the linked file"},
      {"in.obs", 0, "the linked file would replace an input"},
      {"in.pvx", 0, ""},  // no collision: in.map is no input
  };
  for (const Case& c : cases) {
    messages().clear();
    int result = link({"in.obs"}, c.output, c.flags);
    if (!*c.text) {
      EXPECT_EQ(result, 1) << c.output;
      continue;
    }
    EXPECT_EQ(result, 0) << c.output;
    ASSERT_EQ(ids(), std::vector<int>{msg::kFileException}) << c.output;
    EXPECT_EQ(messages()[0].text, c.text);
  }
  EXPECT_EQ(read("in.obs"), object);
  // An input named like the map file of the output.
  put("prog.map", object);
  messages().clear();
  PvrcLink(nullptr, path("prog.map").c_str(), path("prog.pvx").c_str(), 0);
  EXPECT_EQ(ids(), std::vector<int>{msg::kFileException});
  EXPECT_EQ(read("prog.map"), object);
}

// A failed link leaves every earlier output as it was: the outputs are
// staged, all written before the first takes its place (issue 21 item 5).
TEST_F(LinkTest, FailedLinkKeepsEarlierOutputs) {
  auto object = [](uint32_t value) {
    ObjectBuilder o;
    o.function("program", 0x0A, 0);
    o.block();
    o.literal(value);
    return o.build();
  };
  put("good.obs", object(9));
  ASSERT_EQ(link({"good.obs"}, "out.pvx", PVRC_FLAG_DEBUG), 1);
  const std::string pvx = read("out.pvx"), map = read("out.map"), dbg = read("out.dbg");
  auto others = [this] {
    size_t n = 0;
    for (auto& e : fs::directory_iterator(dir_)) n += e.path().filename().string()[0] == '.';
    return n;
  };
  put("good.obs", object(10));

  // The second output cannot be written (a full disk): nothing changes.
  platform::SetStagedFileFault(platform::StagedStep::kWrite, ENOSPC, 1);
  messages().clear();
  EXPECT_EQ(link({"good.obs"}, "out.pvx", PVRC_FLAG_DEBUG), 0);
  ASSERT_EQ(ids(), std::vector<int>{msg::kFileException});
  EXPECT_EQ(messages()[0].file, path("out.dbg"));
  EXPECT_EQ(messages()[0].text, "No space left on device");
  EXPECT_EQ(read("out.pvx"), pvx);
  EXPECT_EQ(read("out.map"), map);
  EXPECT_EQ(read("out.dbg"), dbg);
  EXPECT_EQ(others(), 0u);

  // The map file's name is held by a folder: refused before a byte is
  // written.
  fs::rename(path("out.map"), path("saved.map"));
  fs::create_directories(path("out.map"));
  messages().clear();
  EXPECT_EQ(link({"good.obs"}, "out.pvx", PVRC_FLAG_DEBUG), 0);
  ASSERT_EQ(ids(), std::vector<int>{msg::kFileException});
  EXPECT_EQ(messages()[0].text, "is a directory");
  EXPECT_EQ(read("out.pvx"), pvx);
  fs::remove(path("out.map"));
  fs::rename(path("saved.map"), path("out.map"));

  // The linked file's rename fails after the map and debug files took
  // their places: those stay (whole and new), the linked file stays old.
  platform::SetStagedFileFault(platform::StagedStep::kCommit, EIO, 2);
  messages().clear();
  EXPECT_EQ(link({"good.obs"}, "out.pvx", PVRC_FLAG_DEBUG), 0);
  ASSERT_EQ(ids(), std::vector<int>{msg::kFileException});
  EXPECT_EQ(messages()[0].file, path("out.pvx"));
  EXPECT_EQ(read("out.pvx"), pvx);
  EXPECT_EQ(read("out.map"), map);  // the same program: the same map
  EXPECT_EQ(others(), 0u);

  messages().clear();
  EXPECT_EQ(link({"good.obs"}), 1);
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(linked().u32(linked().blocks()[0] + 7), 10u);
}

// The outputs take their places in one batch (map, debug, linked file): a
// failed rename names its own output, the outputs renamed before it are
// put back, so that every output stays as it was, and no temporary is left.
TEST_F(LinkTest, AFailedRenameNamesItsOutput) {
  ObjectBuilder o;
  o.function("program", 0x0A, 0);
  o.block();
  o.literal(9);
  put("good.obs", o.build());
  struct Case {
    int skip;          // commits that succeed first
    const char* file;  // the output the failure names
  } cases[] = {{0, "out.map"}, {1, "out.dbg"}, {2, "out.pvx"}};
  const char* names[] = {"out.map", "out.dbg", "out.pvx"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    for (const char* name : names) put(name, std::string("earlier ") + name);
    platform::SetStagedFileFault(platform::StagedStep::kCommit, EIO, c.skip);
    messages().clear();
    EXPECT_EQ(link({"good.obs"}, "out.pvx", PVRC_FLAG_DEBUG), 0);
    ASSERT_EQ(ids(), std::vector<int>{msg::kFileException});
    EXPECT_EQ(messages()[0].file, path(c.file));
    EXPECT_EQ(messages()[0].text, "Input/output error");
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(read(names[i]), std::string("earlier ") + names[i]) << names[i];
    for (auto& e : fs::directory_iterator(dir_))
      EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
  }
}

// The linked file's maker text is the object writer's.
TEST_F(LinkTest, MakerTextIsTheObjectWriters) {
  std::string obj = path("maker.obs");
  ASSERT_TRUE(objfile::ActionFile::open(obj.c_str(), 0));
  objfile::ActionFile::storeblockcount();
  ASSERT_TRUE(objfile::ActionFile::close());
  std::string header = read("maker.obs");
  ASSERT_GE(header.size(), 96u);
  EXPECT_STREQ(header.c_str() + objfile::Header::kMakerAt, link::kMakerText);
}

}  // namespace
}  // namespace pvrc::testing
