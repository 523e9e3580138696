// blockfile_damage_test.cpp - a damaged block file is refused with error
// 8271 naming what is wrong by the field the file's layout gives it and its
// byte offset: files made from a good one, cut at several places and with
// changed fields, each read through the list inserter.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "decompile/decompile_fixture.h"

namespace {

using codegen_test::Bit;
using decompile_test::BlockWriter;
using decompile_test::Bytes;
using decompile_test::ProjectDir;
using decompile_test::Restamp;

// A generation-3 LD block: LD %I1, AND %M17, ST %Q3 and the end: 144 bytes
// of preamble and header, then four instructions of 3, 3, 3 and 4 bytes.
Bytes Good() {
  BlockWriter w(1);
  w.Add(7, {Bit(MOX_I, 1)}).Add(11, {Bit(MOX_M, 17)}).Add(13, {Bit(MOX_Q, 3)});
  return w.Finish();
}

// The pair stored at offsets 25-27, as the text shows it.
std::string Pair(const Bytes& f) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%02X 0x%04X", f[25], f[26] | (f[27] << 8));
  return text;
}

TEST(BlockFileDamage, EachRefusalNamesTheFieldAndItsOffset) {
  const Bytes good = Good();
  ASSERT_EQ(good.size(), 157u);
  struct Case {
    const char* name;
    std::function<Bytes()> file;
    std::string what;  // the insert of 8271
  };
  const auto cut = [&good](std::size_t n) {
    return Bytes(good.begin(), good.begin() + static_cast<long>(n));
  };
  Bytes changedCode = good;
  changedCode[150] ^= 0x04;
  Bytes restamped = changedCode;
  Restamp(restamped);
  const Case cases[] = {
      {"empty", [] { return Bytes{}; }, "the file is empty"},
      {"cut inside the preamble", [&] { return cut(5); },
       "the preamble's magic ends at offset 0x8, past the file's end (0x5)"},
      {"cut inside the block header", [&] { return cut(100); },
       "the block header ends at offset 0x90, past the file's end (0x64)"},
      {"no code", [&] { return cut(144); },
       "the code area at offset 0x90 is empty: the file ends there"},
      {"cut inside the last instruction", [&] { return cut(156); },
       "the code size at offset 0x1E puts the code's end at 0x9D, but the file ends at 0x9C"},
      {"a byte more",
       [&] {
         Bytes f = good;
         f.push_back(1);
         return f;
       },
       "the code size at offset 0x1E puts the code's end at 0x9D, but the file ends at 0x9E"},
      {"header size",
       [&] {
         Bytes f = good;
         f[28] = 121;
         return f;
       },
       "the block header's size at offset 0x1C is 121, not 120"},
      {"second header size",
       [&] {
         Bytes f = good;
         f[40] = 0;
         f[41] = 1;
         return f;
       },
       "the block header's second size at offset 0x28 is 256, not 120"},
      {"block type",
       [&] {
         Bytes f = good;
         f[2] = 19;
         return f;
       },
       "the block type at offset 0x2 is 19, not 14, 15 or 18"},
      {"a pair of zeros",
       [&] {
         Bytes f = good;
         f[25] = f[26] = f[27] = 0;
         return f;
       },
       "the checksum pair at offset 0x19 (0x00 0x0000) differs from that of the bytes from "
       "offset 0x20 on (" +
           Pair(good) + ")"},
      {"code kind",
       [&] {
         Bytes f = good;
         f[24 + 24] = 3;
         Restamp(f);
         return f;
       },
       "the code kind at offset 0x30 is 3, not 0, 1 or 2"},
      {"a highest reference past its area",
       [&] {
         Bytes f = good;
         f[24 + 62 + 2 * 22] = 0x00;  // %R: 32768 of generation 3's 32767
         f[24 + 62 + 2 * 22 + 1] = 0x80;
         Restamp(f);
         return f;
       },
       "the highest reference of %R at offset 0x82 is 32768, past the area's last reference "
       "%R32767"},
      {"a highest reference of no area",
       [&] {
         Bytes f = good;
         f[24 + 62 + 2 * 3] = 1;
         Restamp(f);
         return f;
       },
       "the highest-reference word at offset 0x5C is 1, not 0 (it stands for no memory area)"},
      {"magic",
       [&] {
         Bytes f = good;
         std::memcpy(&f[4], "ABCD", 4);
         return f;
       },
       "the magic at offset 0x4 (0x41424344) is none of VOVA, C47F and RWFI, and no block "
       "header begins at offset 0x0"},
      {"a changed code byte", [&] { return changedCode; },
       "the checksum pair at offset 0x19 (" + Pair(good) +
           ") differs from that of the bytes from offset 0x20 on (" + Pair(restamped) + ")"},
      {"cut inside an instruction, its pair computed again",
       [&] {
         Bytes f = cut(146);
         Restamp(f);
         return f;
       },
       "the instruction at offset 0x90 (code offset 0x0) runs past the file's end (0x92)"},
      {"a byte no instruction begins with",
       [&] {
         Bytes f = good;
         f[147] = 0x07;
         Restamp(f);
         return f;
       },
       "the instruction at offset 0x93 (code offset 0x3) begins with 0x07, as no instruction does"},
      // 8277 first, then the place.
      {"an unsupported instruction byte",
       [&] {
         Bytes f = good;
         f[150] = 0x75;
         Restamp(f);
         return f;
       },
       "the instruction at offset 0x96 (code offset 0x6) does not read as one this compiler "
       "writes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProjectDir p;
    sorn::ConsoleRecorder console;
    const logic_compiler::ReadResult read = p.Read(1, c.file());
    EXPECT_FALSE(read.Ok());
    EXPECT_FALSE(read.Internal());
    std::vector<std::string> unrecognised;
    for (const auto& l : console.lines())
      if (l.code == 8271) unrecognised.push_back(l.text);
    // One report per file, with the text's insert filled in.
    ASSERT_EQ(unrecognised.size(), 1u);
    EXPECT_EQ(unrecognised[0], "The file is not a recognised block file: " + c.what + ".");
  }
}

// The generation-2 decoder names the bytes it found wrong.
TEST(BlockFileDamage, Generation2RecordsNameTheirBytes) {
  BlockWriter w(0);
  w.Add(7, {Bit(MOX_I, 1)}).Add(26, {codegen_test::Const(7)}).Add(25, {codegen_test::Const(7)});
  const Bytes good = w.Finish();
  // LD %I1 (2 bytes at 0x90), the jump 0x72 and its label record 0xF6 (0x92),
  // the label record 0xF5 (0x98).
  ASSERT_EQ(good[0x92], 0x72);
  ASSERT_EQ(good[0x95], 0xF6);
  struct Case {
    std::size_t at;
    std::uint8_t value;
    std::string what;
  } cases[] = {
      {0x90, 0x09,
       "the instruction at offset 0x90 (code offset 0x0) begins with 0x09, as no "
       "instruction does"},
      {0x95, 0xF5,
       "the instruction at offset 0x92 (code offset 0x2) is a jump followed by 0xF5, "
       "not by its label record 0xF6"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes f = good;
    f[c.at] = c.value;
    Restamp(f);
    ProjectDir p;
    sorn::ConsoleRecorder console;
    EXPECT_EQ(p.Read(0, f).number, 8271u);
    ASSERT_FALSE(console.lines().empty());
    EXPECT_EQ(console.lines().front().text,
              "The file is not a recognised block file: " + c.what + ".");
  }
}

}  // namespace
