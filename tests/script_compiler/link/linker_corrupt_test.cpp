// script_compiler tests: hostile objects and libraries. Every truncation and
// every bumped byte is refused with a message (8522 naming the file), never
// read past its buffer; the checksum catches any changed byte; each kind of
// bad table entry is a named case with its exact text.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/msgid.h"
#include "link/linker.h"
#include "linkfixture.h"

namespace pvrc::testing {
namespace {

// A module that touches every table: typedefs (one nested), a variant of a
// typedef, a sized string, externs, a DLL function, two functions, debug data.
ObjectBuilder fullmodule() {
  ObjectBuilder o;
  o.typedefs = {{"Inner", {{3, 1, "x"}}}, {"Outer", {{9, 0, "in"}, {0, 20, "s"}}}};
  o.variants = {{9, 1}, {8195, 4}};
  o.strings = 2;
  o.sizes = {{1, 30}};
  o.numbers = 1;
  o.externs = {{1, 0, "V"}, {2, 1, "S"}, {3, 0, "N"}};
  uint16_t dll = o.dllfunction("user32", "MessageBoxA");
  o.function("program", 0x0A, 0);
  uint16_t f = o.function("helper", 0x02, 1);
  o.block();
  o.call(f);
  o.call(dll);
  o.usevar(1, 0);
  o.usevar(1, 1);
  o.usevar(2, 1);
  o.block();
  o.usevar(3, 0);
  o.withdebug = true;
  o.debug.files = {"m.rul"};
  o.debug.numbers = {"N"};
  o.debug.functions = {{"program", {}, {}, {}, {{0, 1, 0}}}, {"helper", {}, {}, {}, {{0, 9, 0}}}};
  return o;
}

class LinkCorruptTest : public LinkTest {
 protected:
  // Links one object with debug data; 1 or 0.
  int linkone(const std::string& bytes) {
    put("m.obs", bytes);
    messages().clear();
    return link({"m.obs"}, "out.pvx", PVRC_FLAG_DEBUG | PVRC_FLAG_INLINE_DEBUG);
  }
};

TEST_F(LinkCorruptTest, FullModuleLinks) {
  ASSERT_EQ(linkone(fullmodule().build()), 1) << messages()[0].text;
  auto protos = linked().prototypes();
  ASSERT_EQ(protos.size(), 3u);
  EXPECT_EQ(protos[2].dll, "user32");
}

TEST_F(LinkCorruptTest, EveryTruncationIsRefused) {
  ObjectBuilder o = fullmodule();
  o.checksum = false;  // let every table reader meet the end
  std::string whole = o.build();
  for (size_t n = 0; n < whole.size(); ++n) {
    EXPECT_EQ(linkone(whole.substr(0, n)), 0) << n;
    ASSERT_EQ(ids(), std::vector<int>{msg::kFileException}) << n;
    EXPECT_EQ(messages()[0].file, path("m.obs"));
    EXPECT_EQ(messages()[0].text.rfind("bad object module m.obs: ", 0), 0u) << messages()[0].text;
  }
  EXPECT_FALSE(fs::exists(path("out.pvx")));
}

// With a checksum, any changed byte outside the checksum flag is caught.
TEST_F(LinkCorruptTest, ChecksumCatchesEveryBumpedByte) {
  std::string whole = fullmodule().build();
  for (size_t i = 0; i < whole.size(); ++i) {
    // The flag (without it nothing is verified) and the zero word after it
    // are not summed.
    if (i >= 108 && i < 112) continue;
    std::string bumped = whole;
    bumped[i] = static_cast<char>(bumped[i] + 1);
    EXPECT_EQ(linkone(bumped), 0) << i;
    ASSERT_FALSE(messages().empty()) << i;
    EXPECT_EQ(messages()[0].id, msg::kFileException) << i;
  }
}

// Without a checksum, bumped bytes anywhere give a link or a message: no
// crash, no read outside the module.
TEST_F(LinkCorruptTest, BumpedBytesWithoutChecksumAreSafe) {
  ObjectBuilder o = fullmodule();
  o.checksum = false;
  std::string whole = o.build();
  for (size_t i = 0; i < whole.size(); ++i) {
    for (int delta : {1, 0x80}) {
      std::string bumped = whole;
      bumped[i] = static_cast<char>(bumped[i] + delta);
      if (linkone(bumped) == 0) {
        EXPECT_FALSE(messages().empty()) << i;
      }
    }
  }
}

// Random damage (a fixed seed, so a failure replays): several bytes
// overwritten at once, or a table offset aimed elsewhere in the module.
TEST_F(LinkCorruptTest, RandomDamageIsSafe) {
  ObjectBuilder o = fullmodule();
  o.checksum = false;
  std::string whole = o.build();
  std::mt19937 random(20261214);
  for (int round = 0; round < 1500; ++round) {
    std::string bad = whole;
    int edits = 1 + static_cast<int>(random() % 6);
    for (int e = 0; e < edits; ++e) {
      size_t at = random() % bad.size();
      if (random() % 3 == 0 && bad.size() > 4) {
        uint32_t target = static_cast<uint32_t>(random() % bad.size());
        size_t field = 120 + 4 * (random() % 8);  // one of the table offsets
        for (int k = 0; k < 4; ++k) bad[field + k] = static_cast<char>(target >> (8 * k));
      } else {
        bad[at] = static_cast<char>(random());
      }
    }
    if (linkone(bad) == 0) {
      EXPECT_FALSE(messages().empty()) << round;
    }
  }
}

// A damaged member is named by its library and member.
TEST_F(LinkCorruptTest, DamagedLibraryMemberIsNamed) {
  std::string member = fullmodule().build();
  member[300] = static_cast<char>(member[300] ^ 1);
  library("tools.obl", {{"good.obs", fullmodule().build()}, {"m.obs", member}});
  EXPECT_EQ(link({"tools.obl"}), 0);
  ASSERT_EQ(ids(), std::vector<int>{msg::kFileException});
  EXPECT_EQ(messages()[0].file, path("tools.obl"));
  EXPECT_EQ(messages()[0].text.rfind("bad object module tools.obl(m.obs): checksum", 0), 0u)
      << messages()[0].text;
}

// Members may overlap; a directory naming one object 65536 times is
// refused before the modules use up memory.
TEST_F(LinkCorruptTest, TooManyModulesAreRefused) {
  std::string object = fullmodule().build();
  Bytes l;
  l.u32(0x41644F70);
  l.u32(1);
  const uint32_t count = 0x10000;
  l.u32(count);
  uint32_t at = 12 + count * 10;
  for (uint32_t i = 0; i < count; ++i) {
    l.u16(0);
    l.u32(at);
    l.u32(static_cast<uint32_t>(object.size()));
  }
  put("many.obl", l.b + object);
  EXPECT_EQ(link({"many.obl"}), 0);
  ASSERT_EQ(ids(), std::vector<int>{msg::kFileException});
  EXPECT_EQ(messages()[0].text, "too many modules in one link (limit is 65535)");
}

TEST_F(LinkCorruptTest, EveryLibraryTruncationIsRefused) {
  library("whole.obl", {{"m.obs", fullmodule().build()}});
  std::string whole = read("whole.obl");
  for (size_t n = 0; n < whole.size(); ++n) {
    put("cut.obl", whole.substr(0, n));
    messages().clear();
    EXPECT_EQ(link({"cut.obl"}), 0) << n;
    ASSERT_EQ(messages().size(), 1u) << n;
    // A cut header is no library: a file error naming the library, as is
    // every cut after it (never the internal error 9001).
    EXPECT_EQ(messages()[0].id, msg::kFileException) << n;
    EXPECT_EQ(messages()[0].file, path("cut.obl")) << n;
    if (n < 12) {
      EXPECT_EQ(messages()[0].text, "Not a lib file") << n;
    }
  }
}

TEST_F(LinkCorruptTest, BadEntriesAreNamed) {
  struct Case {
    const char* name;
    void (*spoil)(ObjectBuilder&);
    const char* text;  // after "bad object module m.obs: "
  } cases[] = {
      {"fix-up kind", [](ObjectBuilder& o) { o.extrafixups = {{5, 258}}; },
       "fix-up 6 has kind 5"},
      {"fix-up in the header", [](ObjectBuilder& o) { o.extrafixups = {{3, 100}}; },
       "fix-up 6 at offset 0x64 lies outside the code (0x100 to 0x12C)"},
      {"fix-up index", [](ObjectBuilder& o) { o.extrafixups = {{4, 258}}; },
       "fix-up 6 at offset 0x102 names an index beyond its table"},
      {"extern index", [](ObjectBuilder& o) { o.externs[2].index = 1; },
       "extern 2 names variable 1 of 1 in class 3"},
      {"extern twice", [](ObjectBuilder& o) { o.externs.push_back({3, 0, "N2"}); },
       "extern 3 names a variable twice"},
      {"nested typedef", [](ObjectBuilder& o) { o.typedefs[0].fields[0] = {9, 1, "x"}; },
       "typedef 0 field 0 names typedef 1, which is not an earlier typedef"},
      {"variant typedef", [](ObjectBuilder& o) { o.variants[0].second = 2; },
       "variant 0 names typedef 2 of 2"},
      {"string size", [](ObjectBuilder& o) { o.sizes[0].first = 2; },
       "string size entry 0 names string 2 of 2"},
      {"function block", [](ObjectBuilder& o) { o.protos[2].number = 2; },
       "function helper starts at block 2 of 2"},
      {"shared block", [](ObjectBuilder& o) { o.protos[2].number = 0; },
       "two functions start at block 0"},
      {"debug file index", [](ObjectBuilder& o) { o.debug.functions[1].lines[0][0] = 1; },
       "debug line entry of helper names file 1 of 1"},
  };
  for (const Case& c : cases) {
    ObjectBuilder o = fullmodule();
    c.spoil(o);
    EXPECT_EQ(linkone(o.build()), 0) << c.name;
    ASSERT_EQ(ids(), std::vector<int>{msg::kFileException}) << c.name;
    EXPECT_EQ(messages()[0].text, std::string("bad object module m.obs: ") + c.text) << c.name;
  }
}

TEST_F(LinkCorruptTest, HeaderFaultsAreNamed) {
  std::string whole = fullmodule().build();
  struct Case {
    size_t at;
    uint32_t value;
    bool wide;
    const char* text;
  } cases[] = {
      {0, 0x4F49, false, "not an object file"},
      {96, 255, false, "header size 255 (expected 256)"},
      {112, 0, true, "checksum 0x"},  // prefix: the sum follows
      {128, 0x100, true, "variant table offset 0x100 leaves no room for the code"},
      {140, 0xFFFFFF, true, "typedef table offset 0xFFFFFF lies outside the module"},
      {216, 0x10, true, "block table offset 0x10 lies outside the module"},
  };
  for (const Case& c : cases) {
    Bytes b;
    b.b = whole;
    if (c.wide) b.at32(c.at, c.value); else b.at16(c.at, c.value);
    if (c.at != 112) {  // keep the checksum right for the other faults
      b.at32(112, 0);
      b.at32(112, objfile::ActionFile::checksum(reinterpret_cast<const uint8_t*>(b.b.data()), b.size()));
    }
    EXPECT_EQ(linkone(b.b), 0) << c.at;
    ASSERT_EQ(ids(), std::vector<int>{msg::kFileException}) << c.at;
    std::string text = messages()[0].text;
    EXPECT_EQ(text.rfind(std::string("bad object module m.obs: ") + c.text, 0), 0u) << text;
  }
}

// Every word of the header and every flag value changed, with the checksum
// recomputed (damage the sum cannot show) or left as it was: the object is
// refused as damaged (8522), or it links to the very bytes of the undamaged
// object. Only 0x1234 and 0 are flags; a sum without its flag is damage.
TEST_F(LinkCorruptTest, EveryHeaderWordChangedIsRefusedOrLinksAlike) {
  const std::string whole = fullmodule().build();
  ASSERT_EQ(linkone(whole), 1);
  const std::string reference = read("out.pvx");
  auto sumof = [](const Bytes& b) {
    Bytes copy = b;
    copy.at32(112, 0);
    return objfile::ActionFile::checksum(reinterpret_cast<const uint8_t*>(copy.b.data()), copy.size());
  };
  auto check = [&](const Bytes& b, const std::string& what) {
    fs::remove(path("out.pvx"));
    if (linkone(b.b) == 0) {
      ASSERT_FALSE(messages().empty()) << what;
      EXPECT_EQ(messages()[0].id, msg::kFileException) << what;
    } else {
      EXPECT_EQ(read("out.pvx"), reference) << what << " links to other bytes";
    }
  };
  for (size_t at = 0; at < 256; at += 2) {
    const uint16_t old = static_cast<uint16_t>(static_cast<uint8_t>(whole[at]) |
                                               static_cast<uint8_t>(whole[at + 1]) << 8);
    for (uint16_t value : {uint16_t(old + 1), uint16_t(old - 1), uint16_t(old ^ 0x8000),
                           uint16_t(old ^ 0x0100), uint16_t(0), uint16_t(0xFFFF)}) {
      if (value == old) continue;
      for (bool resum : {false, true}) {
        Bytes b;
        b.b = whole;
        b.at16(at, value);
        // The sum made anew over the damaged bytes, where a flag asks for one.
        if (resum && at != 112 && at != 114 && b.b[108] == '\x34' && b.b[109] == '\x12')
          b.at32(112, sumof(b));
        check(b, "word " + std::to_string(at) + " = " + std::to_string(value) +
                     (resum ? " (sum made anew)" : ""));
      }
    }
  }
  // Every flag but the two, and a flag cleared over a sum that is there.
  for (uint32_t flag = 0; flag <= 0xFFFF; flag += 0x101) {
    Bytes b;
    b.b = whole;
    b.at16(108, flag);
    if (flag == 0x1234) continue;
    check(b, "flag " + std::to_string(flag));
    EXPECT_EQ(linkone(b.b), 0) << flag;
  }
  for (uint16_t flag : {0x1235, 0x1334, 0x0234, 0x9234, 0}) {
    Bytes b;
    b.b = whole;
    b.at16(108, flag);
    EXPECT_EQ(linkone(b.b), 0) << flag;
    ASSERT_EQ(ids(), std::vector<int>{msg::kFileException}) << flag;
  }
  // An object without a checksum (flag and sum 0) links.
  ObjectBuilder plain = fullmodule();
  plain.checksum = false;
  EXPECT_EQ(linkone(plain.build()), 1);
}

// Block offsets out of order are refused.
TEST_F(LinkCorruptTest, BlockTableOutOfOrder) {
  ObjectBuilder o = fullmodule();
  o.checksum = false;
  Bytes b;
  b.b = o.build();
  size_t table = PvxReader(b.b).u32(216);
  b.at32(table + 4, PvxReader(b.b).u32(table));  // block 1 at block 0
  EXPECT_EQ(linkone(b.b), 0);
  ASSERT_EQ(ids(), std::vector<int>{msg::kFileException});
  EXPECT_EQ(messages()[0].text.find("block 1 at offset 0x100 is out of order"), 25u);
}

// The module reader gives its refusal back (8522, the path, the text) and
// reports nothing: the link reports it, once. Every cut of the module
// stops the reader at its first fault, with the text the link prints.
TEST_F(LinkCorruptTest, ReaderGivesItsRefusalBack) {
  ObjectBuilder o = fullmodule();
  o.checksum = false;
  const std::string whole = o.build();
  for (size_t n = 0; n < whole.size(); n += 7) {
    const std::string cut = whole.substr(0, n);
    messages().clear();
    link::Linker linker;
    Result<> read = linker.addmodule(
        std::make_unique<link::LinkModule>(
            TextString("m.obs"), TextString("/in/m.obs"), nullptr,
            std::span<const std::byte>(reinterpret_cast<const std::byte*>(cut.data()), cut.size()),
            false),
        true);
    ASSERT_FALSE(read) << n;
    EXPECT_EQ(read.failure().id, msg::kFileException) << n;
    EXPECT_EQ(read.failure().file, "/in/m.obs") << n;
    EXPECT_TRUE(messages().empty()) << n;
    EXPECT_FALSE(linker.failed()) << n;
    EXPECT_EQ(linkone(cut), 0) << n;
    ASSERT_EQ(messages().size(), 1u) << n;
    EXPECT_EQ(messages()[0].text, read.failure().text) << n;
  }
}

}  // namespace
}  // namespace pvrc::testing
