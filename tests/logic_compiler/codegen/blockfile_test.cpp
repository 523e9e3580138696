// blockfile_test.cpp - the block file (preamble, header, code) and the rung
// map, byte for byte, through a whole compile of both generations; size
// limits, block types and the order of the finalisation steps.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/ebin_checksumcalc.h"
#include "base/errorreporter_test_access.h"
#include "codegen/codegen_fixture.h"
#include "codegen/ebin_compiler_faults.h"

namespace {

using namespace codegen_test;

void PutLE16(Bytes& b, std::size_t at, unsigned v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// The 144 bytes of preamble and initial header that WriteBlockHeader writes.
Bytes InitialHead(std::uint8_t language, std::uint8_t codeKind) {
  Bytes b(144, 0);
  b[1] = 0x05;
  b[2] = 18;
  b[3] = 0x01;
  std::memcpy(&b[4], "VOVA", 4);
  b[24 + 0] = 2;
  PutLE16(b, 24 + 4, 120);
  b[24 + 11] = 1;
  b[24 + 12] = language;
  PutLE16(b, 24 + 16, 120);
  b[24 + 18] = 4;
  b[24 + 24] = codeKind;
  return b;
}

// Stamps the checksum pair over position 32 to the end, as the finaliser must.
void StampChecksums(Bytes& b) {
  std::uint8_t byte = 0;
  std::uint16_t word = 0;
  logic_compiler::ComputeBlockChecksum(std::span<const std::uint8_t>(b).subspan(32), byte, word);
  b[25] = byte;
  PutLE16(b, 26, word);
}

bool Posted(const sorn::ConsoleRecorder& console, int code) {
  for (const auto& l : console.lines())
    if (l.code == code) return true;
  return false;
}

TEST(BlockFile, Kvtc3IlBlockExactBytes) {
  Codegen g(1);
  ASSERT_EQ(g.encoder().WriteBlockHeader(1, 2, 0), 1);
  EXPECT_EQ(g.Data(), InitialHead(2, 1));
  ASSERT_EQ(g.Compile(25, {Const(7)}), 1);                 // label at 144
  ASSERT_EQ(g.Compile(15, {}), 1);                         // NOP
  ASSERT_EQ(g.Compile(7, {Bit(MOX_M, 17)}), 1);            // LD %M17
  ASSERT_EQ(g.Compile(26, {Const(7)}), 1);                 // jump back at 153
  EXPECT_EQ(g.From(153), (Bytes{0x09, 0x00, 0x00, 0x07, 0x00}));  // not yet fixed up
  ASSERT_EQ(g.encoder().FinalizeBlockHeader(65536), 1);

  Bytes want = InitialHead(2, 1);
  const Bytes code = {0x08, 0x05, 0x07, 0x00, 0x00, 0x00, 0x1A, 0x10, 0x00,
                      0x09, 0xF5, 0xFF, 0x07, 0x00};  // 144 - 153 - 2 = -11
  want.insert(want.end(), code.begin(), code.end());
  PutLE16(want, 24 + 6, 14);                            // code size
  std::memcpy(&want[24 + 8], g.helper().GetCompanyNameField(), 3);
  PutLE16(want, 24 + 26, 14 + 120);
  PutLE16(want, 24 + 40, 0x8020);                       // groups 0x80200000, high word first
  PutLE16(want, 24 + 42, 0x0000);
  PutLE16(want, 24 + 62 + 2 * 2, 17);                   // highest %M
  StampChecksums(want);
  EXPECT_EQ(g.Data(), want);
  EXPECT_EQ(want[24 + 11], 1);                          // untouched by the company field
}

TEST(BlockFile, LdBlockWithRungMapAndLock) {
  Codegen g(2);
  const BYTE password[3] = {0x11, 0x22, 0x33};
  ASSERT_EQ(g.helper().SetPassWordBytes(password), 1);
  g.helper().SetPassWordEncryptedByte(0x44);
  g.helper().SetPassWordTimeStampWord(0x1234);
  ASSERT_EQ(g.encoder().WriteBlockHeader(2, 1, 3), 1);
  CMemFile nobFile;
  GFileReaderWriter nob(&nobFile);
  ASSERT_EQ(g.encoder().WriteNobHeader(&nob), 1);
  Bytes wantNob(48, 0);
  wantNob[2] = 0xFF;
  wantNob[3] = 0x01;
  std::memcpy(&wantNob[4], "VOVA", 4);
  wantNob[24] = 1;
  wantNob[28] = 1;
  EXPECT_EQ(Bytes(nobFile.Data().begin(), nobFile.Data().end()), wantNob);

  ASSERT_EQ(g.Compile(26, {Const(1)}), 1);                 // forward jump at 144
  ASSERT_EQ(g.Compile(25, {Const(1)}), 1);                 // label at 149
  const BYTE record[8] = {120, 0, 10, 0, 0, 0, 0xD2, 0x07};
  ASSERT_EQ(nob.WriteByteBuffer(record, 8), 1);
  const Bytes beforeFinal = g.Data();
  ASSERT_EQ(g.encoder().FinalizeNobFile(&nob, 0x10001), 1);
  ASSERT_EQ(g.encoder().FinalizeBlockHeader(65536), 1);

  // The rung map's pair covers the logic file from 120 as it stood before the
  // header was finalised: zero displacement, zero sizes.
  std::uint8_t byte = 0;
  std::uint16_t word = 0;
  logic_compiler::ComputeBlockChecksum(std::span<const std::uint8_t>(beforeFinal).subspan(120), byte,
                                       word);
  wantNob[8] = byte;
  PutLE16(wantNob, 10, word);
  for (std::size_t at : {26, 38, 46}) PutLE16(wantNob, at, 1);  // 0x10001 kept to 16 bits
  wantNob.insert(wantNob.end(), record, record + 8);
  EXPECT_EQ(Bytes(nobFile.Data().begin(), nobFile.Data().end()), wantNob);

  const Bytes d = g.Data();
  ASSERT_EQ(d.size(), 154u);
  EXPECT_EQ(d[24 + 12], 1);                     // LD
  EXPECT_EQ(d[24 + 24], 1);                     // generation-3 code
  EXPECT_EQ(d[24 + 30], 3);                     // lock status
  EXPECT_EQ(Bytes(d.begin() + 24 + 31, d.begin() + 24 + 34), (Bytes{0x11, 0x22, 0x33}));
  EXPECT_EQ(d[24 + 39], 0x44);
  EXPECT_EQ(d[24 + 60], 0x34);
  EXPECT_EQ(d[24 + 61], 0x12);
  EXPECT_EQ(Bytes(d.begin() + 145, d.begin() + 147), (Bytes{0x03, 0x00}));  // 149 - 144 - 2
  // The helper keeps the header's pair, computed last.
  BYTE keptByte = 0;
  WORD keptWord = 0;
  ASSERT_EQ(g.helper().GetCheckSums(keptByte, keptWord), 1);
  EXPECT_EQ(keptByte, d[25]);
  EXPECT_EQ(keptWord, d[26] | (d[27] << 8));
}

TEST(BlockFile, Kvtc2JumpTargetIsTheHeaderOffsetPlus4096) {
  Codegen g(0);
  ASSERT_EQ(g.encoder().WriteBlockHeader(0, 2, 0), 1);
  EXPECT_EQ(g.Data(), InitialHead(2, 0));
  ASSERT_EQ(g.Compile(25, {Const(7)}), 1);   // F5 07 00 at 144
  ASSERT_EQ(g.Compile(26, {Const(7)}), 1);   // 72 .. .. F6 07 00 at 147
  ASSERT_EQ(g.encoder().FinalizeBlockHeader(16384), 1);
  const Bytes d = g.Data();
  EXPECT_EQ(g.From(144), (Bytes{0xF5, 0x07, 0x00, 0x72, 0x78, 0x10, 0xF6, 0x07, 0x00}));
  EXPECT_EQ(d[24 + 6], 9);
  EXPECT_EQ(d[24 + 40], 0x00);  // groups 0x80000000
  EXPECT_EQ(d[24 + 41], 0x80);
}

TEST(BlockFile, SizeLimits) {
  struct Case { DWORD extra; int ok; };
  for (const auto& c : {Case{1000 - 120, 1}, Case{1000 - 120 + 1, 0}}) {
    Codegen g(1);
    ASSERT_EQ(g.encoder().WriteBlockHeader(1, 2, 0), 1);
    g.helper().AddThisNumberOfBytesToLogicFileSize(c.extra);
    sorn::ConsoleRecorder console;
    EXPECT_EQ(g.encoder().FinalizeBlockHeader(1000), c.ok) << c.extra;
    // The size summary is posted before the test, also for an oversized block.
    ASSERT_FALSE(console.lines().empty());
    EXPECT_EQ(console.lines()[0].code, -1);
    EXPECT_NE(console.lines()[0].text.find(std::to_string(c.extra + 120)), std::string::npos)
        << console.lines()[0].text;
    EXPECT_EQ(Posted(console, 8272), c.ok == 0);
  }
}

// An LD or IL block keeps its size (h6, and h26 with the header) in 16 bits,
// whatever the CPU allows (KVQ-2L: 131072): 65535 bytes with the header fit,
// one more is refused with 8272 and its reason. An external C block is
// measured against its own maximum only.
TEST(BlockFile, SixteenBitSizeFields) {
  struct Case {
    std::uint32_t language;
    DWORD size;
    int ok;
  };
  const Case cases[] = {
      {1, 65535 - 120, 1},     {1, 65535 - 120 + 1, 0}, {2, 65535 - 120, 1},
      {2, 65535 - 120 + 1, 0}, {2, 95000, 0},           {3, 65535 - 120 + 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.language) + " " + std::to_string(c.size));
    Codegen g(2);
    ASSERT_EQ(g.encoder().WriteBlockHeader(2, c.language, 0), 1);
    if (c.language == 3) g.helper().SetProgramBlockType(PROGRAM_BLOCK_EXTERNAL_C);
    g.helper().AddThisNumberOfBytesToLogicFileSize(c.size);
    sorn::ConsoleRecorder console;
    EXPECT_EQ(g.encoder().FinalizeBlockHeader(131072), c.ok);
    EXPECT_EQ(Posted(console, 8272), c.ok == 0);
    if (!c.ok) {
      bool named = false;
      for (const auto& l : console.lines())
        named =
            named || (l.code == 8272 &&
                      l.text.find(std::to_string(c.size + 120) + " bytes") != std::string::npos &&
                      l.text.find("16-bit") != std::string::npos);
      EXPECT_TRUE(named) << "8272 names the size and the 16-bit fields";
      continue;
    }
    const Bytes d = g.Data();
    if (c.language != 3) { EXPECT_EQ(d[24 + 6] | (d[24 + 7] << 8), static_cast<int>(c.size)); }
    EXPECT_EQ(d[24 + 26] | (d[24 + 27] << 8), static_cast<int>((c.size + 120) & 0xFFFF));
  }
}

// 8272 names the limit that binds and why: the CPU's, or, where the CPU
// allows more than an LD or IL block's 16-bit size fields describe, those
// fields (the rung map's rung starts only for a block that has one); an
// external C block its own.
TEST(BlockFile, TooLargeNamesTheLimitThatBinds) {
  struct Case {
    std::uint32_t language;
    bool rungMap;
    DWORD max, size;
    const char* text;
  };
  const Case cases[] = {
      {1, true, 200, 81,
       "The block takes 201 bytes (header and code), more than the 200 bytes the CPU allows."},
      {1, true, 131072, 70000,
       "The block takes 70120 bytes (header and code), more than 65535, the most its 16-bit "
       "fields describe (the block header's size and the rung map's rung starts), although the "
       "CPU allows 131072."},
      // Past the CPU's limit too: the 16-bit fields still bind first.
      {1, true, 131072, 140000,
       "The block takes 140120 bytes (header and code), more than 65535, the most its 16-bit "
       "fields describe (the block header's size and the rung map's rung starts), although the "
       "CPU allows 131072."},
      {2, false, 131072, 70000,
       "The block takes 70120 bytes (header and code), more than 65535, the most the block "
       "header's 16-bit size fields describe, although the CPU allows 131072."},
      // An IL block compiled as LD (compile type 2) has no rung map either.
      {1, false, 65536, 65416,
       "The block takes 65536 bytes (header and code), more than 65535, the most the block "
       "header's 16-bit size fields describe, although the CPU allows 65536."},
      {3, false, 131072, 600000,
       "The block takes 600120 bytes (header and code), more than the 512000 bytes an external C "
       "block may take."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Codegen g(2);
    ASSERT_EQ(g.encoder().WriteBlockHeader(2, c.language, 0), 1);
    CMemFile nobFile;
    GFileReaderWriter nob(&nobFile);
    if (c.rungMap) { ASSERT_EQ(g.encoder().WriteNobHeader(&nob), 1); }
    if (c.language == 3) g.helper().SetProgramBlockType(PROGRAM_BLOCK_EXTERNAL_C);
    g.helper().AddThisNumberOfBytesToLogicFileSize(c.size);
    sorn::ConsoleRecorder console;
    EXPECT_EQ(g.encoder().FinalizeBlockHeader(c.max), 0);
    std::vector<std::string> refusals;
    for (const auto& l : console.lines())
      if (l.code == 8272) refusals.push_back(l.text);
    EXPECT_EQ(refusals, std::vector<std::string>{c.text});
  }
}

TEST(BlockFile, BlockTypes) {
  struct Case {
    int plcType;
    std::uint32_t language;
    eProgramBlockType type;
    DWORD size;
    std::uint8_t preambleType, codeKind, notMain;
    unsigned codeSizeField;
  };
  const Case cases[] = {
      {1, 2, PROGRAM_BLOCK_SUBROUTINE, 10, 14, 1, 0xFF, 10},
      {1, 1, PROGRAM_BLOCK_MAIN, 10, 18, 1, 0, 10},
      // External C: 16-byte units of the low 16 bits; measured against 512000.
      {1, 3, PROGRAM_BLOCK_EXTERNAL_C, 65536, 15, 2, 0, 0},
      {2, 3, PROGRAM_BLOCK_EXTERNAL_C, 4096 + 15, 15, 2, 0, 256},
      {0, 3, PROGRAM_BLOCK_EXTERNAL_C, 160, 15, 0, 0, 10},
      {0, 1, PROGRAM_BLOCK_MAIN, 0, 18, 0, 0, 0},
  };
  for (const auto& c : cases) {
    Codegen g(c.plcType);
    ASSERT_EQ(g.encoder().WriteBlockHeader(c.plcType, c.language, 0), 1);
    g.helper().SetProgramBlockType(c.type);
    g.helper().AddThisNumberOfBytesToLogicFileSize(c.size);
    sorn::ConsoleRecorder console;
    ASSERT_EQ(g.encoder().FinalizeBlockHeader(1000), 1) << c.type << " " << c.size;
    const Bytes d = g.Data();
    EXPECT_EQ(d[2], c.preambleType);
    EXPECT_EQ(d[24 + 24], c.codeKind);
    EXPECT_EQ(d[24 + 35], c.notMain);
    EXPECT_EQ(d[24 + 6] | (d[24 + 7] << 8), c.codeSizeField);
    EXPECT_EQ(d[24 + 26] | (d[24 + 27] << 8), (c.size + 120) & 0xFFFF);
    // No size summary for an external C block.
    EXPECT_EQ(console.lines().empty(), c.language == 3);
  }
}

TEST(BlockFile, Refusals) {
  namespace faults = logic_compiler::encoder_faults;
  Codegen g(1);
  EXPECT_EQ(g.encoder().WriteBlockHeader(1, 0, 0), 0);
  EXPECT_STREQ(ErrorReporterTestAccess::LastFault(), faults::kUnknownLanguage.text);
  EXPECT_EQ(g.encoder().WriteBlockHeader(1, 4, 0), 0);
  EXPECT_STREQ(ErrorReporterTestAccess::LastFault(), faults::kUnknownLanguage.text);
  EXPECT_EQ(g.encoder().WriteBlockHeader(0xFFFFFFFF, 1, 0), 0);
  EXPECT_STREQ(ErrorReporterTestAccess::LastFault(), faults::kPlcTypeNotAttached.text);
  EXPECT_TRUE(g.Data().empty());
  EXPECT_EQ(g.encoder().WriteNobHeader(nullptr), 0);
  EXPECT_STREQ(ErrorReporterTestAccess::LastFault(), faults::kNoRungMapWriter.text);
  EXPECT_EQ(g.encoder().FinalizeNobFile(nullptr, 1), 0);
  EXPECT_STREQ(ErrorReporterTestAccess::LastFault(), faults::kNoRungMapWriter.text);
  // A jump whose label was never placed fails the finalisation.
  Codegen j(1);
  ASSERT_EQ(j.encoder().WriteBlockHeader(1, 2, 0), 1);
  ASSERT_EQ(j.Compile(26, {Const(9)}), 1);
  EXPECT_EQ(j.encoder().FinalizeBlockHeader(65536), 0);
  EXPECT_STREQ(ErrorReporterTestAccess::LastFault(), faults::kFixupFailed.text);
}

TEST(BlockFile, AttachRestartsTheBlock) {
  Codegen g(1);
  ASSERT_EQ(g.encoder().WriteBlockHeader(1, 2, 0), 1);
  ASSERT_EQ(g.Compile(7, {Bit(MOX_M, 5)}), 1);
  CMemFile next;
  ASSERT_EQ(g.encoder().AttachOutputFile(&next, 1), 1);
  EXPECT_EQ(g.Count(), 0u);
  EXPECT_EQ(g.helper().GetHighestReferenceUsedArray()[2], 0u);
  EXPECT_EQ(g.encoder().AttachOutputFile(nullptr, 1), 0);
  EXPECT_STREQ(ErrorReporterTestAccess::LastFault(), logic_compiler::encoder_faults::kNoLogicFile.text);
}

}  // namespace
