// extc_block_test.cpp - the external C block road of the list walker: the
// block file built field by field against the layout (image sizes from the
// image's page fields, pieces, groups, block types, code kinds), the
// refusals that leave no file behind, and the round trip through the
// decompiler back to the image.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "decompile/ebin_decompilelistinserter.h"
#include "listcompile/blockfile_expect.h"
#include "listcompile/ebin_compilelistwalker_faults.h"
#include "listcompile/listwalker_fixture.h"

namespace {

using namespace lw_test;
using namespace blockfile_expect;

// An executable image of streamBytes bytes whose header gives pages and the
// bytes of its last page; the rest is a pattern that shows misplaced bytes.
Bytes Image(unsigned pages, unsigned lastPage, std::size_t streamBytes) {
  Bytes b(streamBytes);
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 7 + 3);
  b.at(0) = 'M';
  b.at(1) = 'Z';
  Put16(b, 2, lastPage);
  Put16(b, 4, pages);
  return b;
}

// The block file of an external C block as the layout says it must be.
Bytes ExpectedBlockFile(std::uint8_t codeKind, const Bytes& code, std::uint32_t groups) {
  Header f;
  f.blockType = 15;
  f.language = 3;
  f.codeKind = codeKind;
  f.groups = groups;
  f.codeSizeField = static_cast<unsigned>((code.size() & 0xFFFF) >> 4);  // in paragraphs
  return blockfile_expect::ExpectedBlockFile(f, code);
}

struct CResult {
  int ok = 0;
  bool pdtExists = false, nobExists = false;
  Bytes pdt;
  std::vector<sorn::ConsoleLine> console;
  bool Posted(int code) const {
    for (const auto& l : console)
      if (l.code == code) return true;
    return false;
  }
};

EBlockDoc* CBlock(Harness& h, const char* name, const Bytes& image, bool main = true) {
  EBlockDoc* b = h.Block(name, BLOCK_EXTERNAL_C, main);
  if (!image.empty()) {
    const EBYTESTREAM s{image.data(), static_cast<DWORD>(image.size())};
    EXPECT_EQ(b->GetHeader()->C()->InitStream(&s), 1);
  }
  return b;
}

CResult CompileC(Harness& h, EBlockDoc* block) {
  CResult r;
  {
    sorn::ConsoleRecorder console;
    r.ok = h.walker().CompileExternalCBlock(block, nullptr).Ok();
    r.console = console.lines();
  }
  const std::string name = block->GetName().str();
  r.pdtExists = std::filesystem::exists(h.Path(name.c_str(), "pdt"));
  r.nobExists = std::filesystem::exists(h.Path(name.c_str(), "nob"));
  if (r.pdtExists) r.pdt = ReadFile(h.Path(name.c_str(), "pdt"));
  return r;
}

Bytes Head(const Bytes& b, std::size_t n) { return Bytes(b.begin(), b.begin() + n); }

TEST(ExternalCBlock, BlockFileByLayout) {
  struct Case {
    const char* cpu;
    unsigned pages, lastPage;
    std::size_t stream;
    std::size_t code;  // the image bytes the block file holds
    std::uint8_t codeKind;
  };
  const Case cases[] = {
      {"MOX-1L", 3, 100, 1124, 1124, 2},    // 3 x 512 + 100 - 512, one piece
      {"MOX-1L", 16, 0, 8192, 8192, 2},     // two full pieces of 4096
      {"MOX-1L", 9, 0, 4608, 4608, 2},      // a piece and a rest of 512
      {"MOX-1L", 3, 100, 1500, 1124, 2},    // a longer stream is cut to the header's size
      {"MOX-1T", 3, 0, 1536, 1536, 2},      // measured against 512000, not the CPU's 200
      {"KVTC2-R4L", 2, 0, 1024, 1024, 0},   // PLC type 0: code kind 0, no rack-code rule
      {"KVQ-2L", 128, 0, 65536, 65536, 2},  // h6 keeps (size AND 0xFFFF) >> 4: 0
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.cpu) + " " + std::to_string(c.pages) + "/" +
                 std::to_string(c.lastPage));
    Harness h(c.cpu, COMPILE_TYPE_NORMAL, 1, false);
    const Bytes image = Image(c.pages, c.lastPage, c.stream);
    CResult r = CompileC(h, CBlock(h, "EXT", image));
    ASSERT_EQ(r.ok, 1);
    EXPECT_FALSE(r.nobExists);
    const Bytes expected = ExpectedBlockFile(c.codeKind, Head(image, c.code), 0x00280000);
    ASSERT_EQ(r.pdt.size(), expected.size());
    EXPECT_TRUE(r.pdt == expected);
    BYTE cb = 0;
    WORD cw = 0;
    ASSERT_EQ(h.walker().GetCheckSums(cb, cw), 1);
    EXPECT_EQ(cb, expected[25]);
    EXPECT_EQ(cw, LE16(expected, 26));
  }
}

TEST(ExternalCBlock, GroupsOfPeriodicAndScheduledBlocks) {
  {
    Harness h("MOX-1L", COMPILE_TYPE_NORMAL, 1, false);
    const Bytes image = Image(2, 0, 1024);
    EBlockDoc* b = CBlock(h, "SUB", image, false);
    b->SetProjectHasPeriodicSubroutine(1);
    CResult r = CompileC(h, b);
    ASSERT_EQ(r.ok, 1);
    // A subroutine of type 15 keeps h35 at 0.
    EXPECT_TRUE(r.pdt == ExpectedBlockFile(2, image, 0x02280000));
  }
  {
    Harness h("KVQ-2L", COMPILE_TYPE_NORMAL, 1, false);
    const Bytes image = Image(2, 0, 1024);
    EBlockDoc* b = CBlock(h, "INT", image, false);
    b->GetHeader()->Schedule()->GetScheduleObj()->SetScheduled(1);
    CResult r = CompileC(h, b);
    ASSERT_EQ(r.ok, 1);
    EXPECT_TRUE(r.pdt == ExpectedBlockFile(2, image, 0x002A0000));
  }
}

TEST(ExternalCBlock, RefusalsLeaveNoBlockFile) {
  struct Case {
    const char* what;
    int language;
    Bytes image;
    int error;  // a numbered error, or 0 for an internal error only
    const char* fault;  // the internal error's reason, or null
  };
  namespace faults = logic_compiler::list_faults;
  const Case cases[] = {
      {"stream shorter than its header says", BLOCK_EXTERNAL_C, Image(3, 100, 1100), 0,
       faults::kImageHeader.text},
      {"no image", BLOCK_EXTERNAL_C, Bytes{}, 0, faults::kImageEmpty.text},
      {"image header cut off", BLOCK_EXTERNAL_C, Bytes{'M', 'Z', 0, 0}, 0,
       faults::kImageHeader.text},
      {"last page of 512 bytes", BLOCK_EXTERNAL_C, Image(3, 512, 2000), 0,
       faults::kImageHeader.text},
      {"ladder block with an image", BLOCK_LD, Image(2, 0, 1024), 0, faults::kNotExternalC.text},
      {"image plus header above 512000", BLOCK_EXTERNAL_C, Image(1000, 0, 512000), 8272, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Harness h("MOX-1L", COMPILE_TYPE_NORMAL, 1, false);
    EBlockDoc* b = h.Block("EXT", c.language, true);
    if (!c.image.empty()) {
      const EBYTESTREAM s{c.image.data(), static_cast<DWORD>(c.image.size())};
      ASSERT_EQ(b->GetHeader()->C()->InitStream(&s), 1);
    }
    lw_test::DebugCapture debug;
    CResult r = CompileC(h, b);
    EXPECT_EQ(r.ok, 0);
    EXPECT_FALSE(r.pdtExists);
    EXPECT_FALSE(r.nobExists);
    if (c.error) {
      EXPECT_TRUE(r.Posted(c.error));
    }
    if (c.fault) {
      EXPECT_TRUE(debug.Names({c.fault}, logic_compiler::kUnitListWalker)) << debug.text();
    }
    BYTE cb = 0;
    WORD cw = 0;
    EXPECT_EQ(h.walker().GetCheckSums(cb, cw), 0);
  }
}

TEST(ExternalCBlock, OversizedImageLeavesTheEarlierBlockFileAsItWas) {
  Harness h("MOX-1L", COMPILE_TYPE_NORMAL, 1, false);
  const Bytes small = Image(2, 0, 1024);
  EBlockDoc* b = CBlock(h, "EXT", small);
  ASSERT_EQ(CompileC(h, b).ok, 1);
  const Bytes before = ReadFile(h.Path("EXT", "pdt"));
  const Bytes large = Image(1000, 0, 512000);
  const EBYTESTREAM s{large.data(), static_cast<DWORD>(large.size())};
  ASSERT_EQ(b->GetHeader()->C()->InitStream(&s), 1);
  CResult r = CompileC(h, b);
  EXPECT_EQ(r.ok, 0);
  EXPECT_TRUE(r.Posted(8272));
  EXPECT_TRUE(r.pdt == before);
  EXPECT_FALSE(std::filesystem::exists(h.Path("EXT", "pdt.~new")));
}

// Compiled, then decompiled: the block comes back as an external C block
// holding the image as far as its header says.
TEST(ExternalCBlock, DecompiledBackToTheImage) {
  for (const char* cpu : {"MOX-1L", "KVTC2-R1L"}) {
    SCOPED_TRACE(cpu);
    Harness h(cpu, COMPILE_TYPE_NORMAL, 1, false);
    const Bytes image = Image(5, 300, 2600);  // 2348 bytes by its header
    ASSERT_EQ(CompileC(h, CBlock(h, "EXT", image)).ok, 1);

    HCpuDefinition* def = SornGetCpuDefinition(cpu);
    ASSERT_NE(def, nullptr);
    EBlockDoc* back = h.project().AddBlock("EXT", BLOCK_LD, true);
    CList<int, int> indexes;
    EBin_DecompileListInserter inserter(&h.project().VarDec(), &indexes, def->GetInstructionSet(),
                                        def, &h.project().Folder(), &h.project().BlockIndexer());
    sorn::ConsoleRecorder console;
    ASSERT_TRUE(inserter.DeCompileBlock(back, nullptr, &h.project().ControlTextIndexer()).Ok());
    EXPECT_EQ(back->GetHeader()->Basic()->GetBlockType(), BLOCK_EXTERNAL_C);
    EBYTESTREAM s{};
    ASSERT_EQ(back->GetHeader()->C()->GetBinary(s), 1);
    EXPECT_TRUE(Bytes(s.pBytes, s.pBytes + s.dwSize) == Head(image, 2348));
  }
}

}  // namespace
