// Tests of the Sorn stand-in's services: console, debug integers, CRC32 and
// the external C image header.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "lumo/gfile.h"
#include "sorn/sorn.h"
#include "sorn/sorn_ladder.h"

namespace {

TEST(SornServices, ConsoleLinesAreRecorded) {
  sorn::ConsoleRecorder rec;
  SornConsoleOutput("one", 1, -1);
  // A null text adds no line even though its code is 5: three calls leave two records, so "two"
  // sits at index 1.
  SornConsoleOutput(nullptr, 1, 5);
  SornConsoleOutput("two", 1, 8270);
  ASSERT_EQ(rec.lines().size(), 2u);
  EXPECT_EQ(rec.lines()[1].text, "two");
  EXPECT_EQ(rec.lines()[1].code, 8270);
}

TEST(SornServices, DebugIntegersComeFromTheEnvironment) {
  ::setenv("SornTestDebugInt", "0x10", 1);
  EXPECT_EQ(SornRegGetDebugInt("SornTestDebugInt", 0), 16);
  ::setenv("SornTestDebugInt", "12abc", 1);
  // Trailing letters spoil the whole value: "12abc" gives the fallback 0, not the leading 12.
  EXPECT_EQ(SornRegGetDebugInt("SornTestDebugInt", 0), 0);
  ::unsetenv("SornTestDebugInt");
  // The fallback is 3 here so that an unset variable can be told from one read as 0.
  EXPECT_EQ(SornRegGetDebugInt("SornTestDebugInt", 3), 3);
  // The variable is unset by now, so the 7 can come from nowhere but the override. Overrides
  // outlive the call that sets them, hence the clearing below.
  sorn::SetDebugIntOverride("SornTestDebugInt", 7);
  EXPECT_EQ(SornRegGetDebugInt("SornTestDebugInt", 0), 7);
  sorn::ClearDebugIntOverrides();
  EXPECT_EQ(SornRegGetDebugInt("SornTestDebugInt", 0), 0);
}

TEST(SornServices, Crc32MatchesTheStandardCheckValue) {
  // The standard check: "123456789" gives 0xCBF43926 after the final inversion.
  EXPECT_EQ(~SornComputeCRC32("123456789", 9, 0xFFFFFFFFu), 0xCBF43926u);
  // Chaining through the seed equals one pass.
  DWORD part = SornComputeCRC32("1234", 4, 0xFFFFFFFFu);
  // The function returns the running remainder without a final inversion, so the first part's
  // result serves directly as the next seed; inverting it in between would break the chain.
  EXPECT_EQ(SornComputeCRC32("56789", 5, part), SornComputeCRC32("123456789", 9, 0xFFFFFFFFu));
}

TEST(SornServices, Crc32OfLongRunsMatchesTheBitwiseRemainder) {
  // Long runs take a faster road than short ones: every length around its
  // steps, at every alignment, against the remainder computed bit by bit.
  std::vector<BYTE> bytes(1200);
  // A fixed start value gives the same bytes on each run, so a failure can be repeated. The shift
  // takes higher bits because the low bits of such a generator repeat after short periods.
  std::uint32_t state = 12345;
  for (BYTE& b : bytes) b = static_cast<BYTE>((state = state * 1103515245u + 12345u) >> 16);
  // The reference works least significant bit first with the reflected CRC-32 polynomial. It
  // inverts nothing at either end, as the seed and result of the tested function are raw too.
  auto bitwise = [&](std::uint32_t crc, std::size_t at, std::size_t length) {
    for (std::size_t i = at; i < at + length; ++i) {
      crc ^= bytes[i];
      for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    return crc;
  };
  // Lengths go up by 1 as far as 300, then by 61: 299, 300, 361, and so on to 1154, the last that
  // fits the 1200 bytes.
  for (std::size_t at : {0u, 1u, 7u})
    for (std::size_t length = 0; length + at <= bytes.size(); length += length < 300 ? 1 : 61)
      for (DWORD seed : {0u, 0xFFFFFFFFu, 0x89ABCDEFu})
        ASSERT_EQ(SornComputeCRC32(bytes.data() + at, static_cast<DWORD>(length), seed),
                  bitwise(seed, at, length))
            << "length " << length << " at " << at << " seed " << seed;
}

// Builds a bare 28-byte DOS header with both counts little-endian. The image size is (pages - 1) *
// 512 + lastPage, where a lastPage of 0 means a full page: (100, 1) is 100 bytes, (0, 2) is 1024.
std::vector<BYTE> Header(WORD lastPage, WORD pages) {
  std::vector<BYTE> h(28, 0);
  h[0] = 'M';
  h[1] = 'Z';
  h[2] = static_cast<BYTE>(lastPage);
  h[3] = static_cast<BYTE>(lastPage >> 8);
  h[4] = static_cast<BYTE>(pages);
  h[5] = static_cast<BYTE>(pages >> 8);
  return h;
}

TEST(SornServices, ExternalHeaderIsReadOnlyFromACompleteImage) {
  struct Case {
    std::vector<BYTE> bytes;
    DWORD offset;
    int ok;
  } cases[] = {
      {std::vector<BYTE>(27, 0), 0, 0},  // shorter than the header
      {[] {
         auto h = Header(100, 1);
         h.resize(100);
         return h;
       }(),
       0, 1},
      {[] {
         auto h = Header(100, 1);
         h.resize(99);
         return h;
       }(),
       0, 0},  // image runs past the end
      {[] {
         auto h = Header(0, 2);
         h.resize(1024);
         return h;
       }(),
       0, 1},
      {[] {
         // The buffer is larger than one full page, so the refusal must come from the count and
         // not from a short file.
         auto h = Header(512, 1);
         h.resize(1024);
         return h;
       }(),
       0, 0},  // last-page count too large
      {[] {
         auto h = Header(10, 0);
         h.resize(1024);
         return h;
       }(),
       0, 0},  // no pages
      {[] {
         // The image is measured from the offset: 28 bytes starting at 4 end exactly at the
         // buffer's 32.
         auto h = std::vector<BYTE>(4, 0);
         auto x = Header(28, 1);
         h.insert(h.end(), x.begin(), x.end());
         return h;
       }(),
       4, 1},
      {Header(28, 1), 1, 0},  // header begins past where it fits
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    CMemFile mem(cases[i].bytes.data(), static_cast<UINT>(cases[i].bytes.size()));
    GFileReaderWriter reader(&mem);
    ExternalBlockHeaderRecord rec{};
    EXPECT_EQ(GetExternalFileHeaderStruct(&reader, &rec, cases[i].offset), cases[i].ok)
        << "case " << i;
  }
  EXPECT_EQ(GetExternalFileHeaderStruct(nullptr, nullptr, 0), 0);
}

}  // namespace

namespace {

TEST(SornServices, ErrorTextsAreFormatsOnlyWhenTheyTakeTheArguments) {
  // This replaces the database shared by the whole binary. The checks that follow are EXPECTs, so
  // a failing one still reaches the reload at the end.
  ASSERT_EQ(sorn::LoadDatabaseText("[errors]\ncode text\n1 \"bad %s at %d\"\n2 \"count %d\"\n", "t")
                .Message(),
            "");
  CString text;
  // The letters give the argument types, here a string and an integer, which fit %s and %d in that
  // order. Text 2 wants an integer but gets a string, so it comes back unformatted.
  SornFormatError(1, 0, text, "si", "x", 5);
  EXPECT_EQ(text, "bad x at 5");
  SornFormatError(2, 0, text, "s", "x");
  EXPECT_EQ(text, "count %d") << "a text that does not take the arguments is not a format";
  ASSERT_EQ(sorn::LoadDatabaseFile(sorn::DefaultDatabasePath()).Message(), "");
}

}  // namespace

// The ASCII text of a data-initialisation table: characters as they
// stand, '$' escapes as in IEC 61131-3 strings; anything else is named
// with its position.
TEST(SornServices, AsciiTextConvertsItsEscapesOrNamesTheFirstBadOne) {
  struct Case {
    const char* text;
    std::string bytes;  // converted
    int position;       // -1: converts
  };
  // A refused row's position is that of the '$' opening the bad escape, not of the character after
  // it: "A$4" gives 1. Hex digits may be of either case, and raw control characters and bytes from
  // 0x80 are refused.
  const Case cases[] = {
      {"", "", -1},
      {"AB", "AB", -1},
      {"$$$'", "$'", -1},
      {"$L$N$P$R$T", "\x0A\x0A\x0C\x0D\x09", -1},
      {"$l$r$t", "\x0A\x0D\x09", -1},
      {"$41$7e$2F", "A~/", -1},
      {"A$", "", 1},
      {"A$4", "", 1},
      {"$G1", "", 0},
      {"AB\tC", "", 2},
      {"\x80", "", 0},
  };
  for (const Case& c : cases) {
    HConvException exception;
    // Without an output buffer the call just measures, returning the converted length or -1.
    const int length = SornConvAsciiToBinary(c.text, &exception, nullptr);
    if (c.position >= 0) {
      EXPECT_EQ(length, -1) << c.text;
      EXPECT_EQ(exception.position, c.position) << c.text;
      EXPECT_FALSE(exception.what.empty()) << c.text;
      continue;
    }
    // This must stop the test on a mismatch, since the buffer for the second call is sized from
    // the expected bytes and a longer result would overrun it.
    ASSERT_EQ(length, static_cast<int>(c.bytes.size())) << c.text;
    std::string out(c.bytes.size(), '\0');
    EXPECT_EQ(SornConvAsciiToBinary(c.text, nullptr, reinterpret_cast<BYTE*>(out.data())), length);
    EXPECT_EQ(out, c.bytes) << c.text;
  }
}
