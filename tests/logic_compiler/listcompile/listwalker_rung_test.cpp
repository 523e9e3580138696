// listwalker_rung_test.cpp - the single-rung recompile of a ladder block: an
// unchanged rung rewrites identical bytes, a changed operand gives the block
// file a whole compile of the changed block gives, the rung's first jump
// ends the recompile, and every refusal leaves block file and rung map as
// they were.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>

#include "listcompile/listwalker_fixture.h"
#include "platform/stagedfile.h"

namespace {

using namespace lw_test;
using data::Bit;
using data::Constant;

struct RungResult {
  int ok = 0;
  Bytes pdt, nob;
  std::vector<sorn::ConsoleLine> console;
};

RungResult Recompile(Harness& h, EBlockDoc* block, unsigned rung, const char* name = "LAD") {
  RungResult r;
  {
    sorn::ConsoleRecorder console;
    r.ok = h.walker().CompileRung(block, rung, "ignored");
    r.console = console.lines();
  }
  r.pdt = ReadFile(h.Path(name, "pdt"));
  r.nob = ReadFile(h.Path(name, "nob"));
  return r;
}

// Three rungs of a contact and a coil; the variant changes rung 2 (or 3).
enum class Variant { kSame, kOutput7, kLonger, kShorter, kComment, kHint, kLastEmptied };

void Build(EBlockDoc* b, Variant v) {
  data::ListBuilder l(b);
  l.Rung();
  l.Instruction(7, {Bit(MOX_I, 1)});
  l.Instruction(13, {}, {Bit(MOX_Q, 1)});
  l.Rung();
  if (v == Variant::kComment) l.Comment(1);
  if (v == Variant::kHint) l.Hint(0, 1);
  if (v != Variant::kShorter) l.Instruction(7, {Bit(MOX_I, 2)});
  if (v == Variant::kLonger) l.Instruction(7, {Bit(MOX_I, 4)});
  l.Instruction(13, {}, {Bit(MOX_Q, v == Variant::kOutput7 ? 7 : 2)});
  l.Rung();
  if (v == Variant::kLastEmptied) return;
  l.Instruction(7, {Bit(MOX_I, 3)});
  l.Instruction(13, {}, {Bit(MOX_Q, 3)});
}

TEST(SingleRungRecompile, UnchangedRungRewritesIdenticalBytes) {
  for (const char* cpu : {"MOX-1L", "KVTC2-R1L"}) {
    SCOPED_TRACE(cpu);
    Harness h(cpu, COMPILE_TYPE_NORMAL, 1, false);
    EBlockDoc* b = h.Block("LAD", 1);
    Build(b, Variant::kSame);
    Result full = h.Compile(b);
    ASSERT_EQ(full.ok, 1);
    const auto rungs = full.Rungs();
    ASSERT_EQ(rungs.size(), 3u);
    for (unsigned r = 1; r <= 3; ++r) {
      SCOPED_TRACE(r);
      RungResult w = Recompile(h, b, r);
      ASSERT_EQ(w.ok, 1);
      EXPECT_TRUE(w.pdt == full.pdt);
      EXPECT_TRUE(w.nob == full.nob);
      EXPECT_EQ(EBin_CompileListWalker::m_dwStartOfRecompiledRungInPdt, rungs[r - 1].start + 24);
      EXPECT_EQ(EBin_CompileListWalker::m_dwPdtFirstByteNotToBeOverWritten,
                rungs[r - 1].start + 24 + rungs[r - 1].length);
      BYTE cb = 0;
      WORD cw = 0;
      ASSERT_EQ(h.walker().GetCheckSums(cb, cw), 1);
      EXPECT_EQ(cb, full.pdt[25]);
      EXPECT_EQ(cw, LE16(full.pdt, 26));
    }
  }
}

TEST(SingleRungRecompile, ChangedOperandGivesTheWholeCompilesBlockFile) {
  for (const char* cpu : {"MOX-1L", "KVTC2-R1L"}) {
    SCOPED_TRACE(cpu);
    Harness h(cpu, COMPILE_TYPE_NORMAL, 1, false);
    ASSERT_EQ(h.Compile([&] {
                EBlockDoc* b = h.Block("LAD", 1);
                Build(b, Variant::kSame);
                return b;
              }())
                  .ok,
              1);
    const Bytes nobBefore = ReadFile(h.Path("LAD", "nob"));
    EBlockDoc* changed = h.Block("LAD", 1);
    Build(changed, Variant::kOutput7);
    RungResult w = Recompile(h, changed, 2);
    ASSERT_EQ(w.ok, 1);

    Harness whole(cpu, COMPILE_TYPE_NORMAL, 1, false);
    EBlockDoc* again = whole.Block("LAD", 1);
    Build(again, Variant::kOutput7);
    Result r = whole.Compile(again);
    ASSERT_EQ(r.ok, 1);
    EXPECT_TRUE(w.pdt == r.pdt);
    // The rung map's checksum pair describes the new code: the rung map is
    // the whole compile's.
    EXPECT_TRUE(w.nob == r.nob);
    EXPECT_NE(Bytes(w.nob.begin() + 8, w.nob.begin() + 12),
              Bytes(nobBefore.begin() + 8, nobBefore.begin() + 12));
  }
}

// An edit that lowers a highest reference (rung 3's coil %Q3 becomes %Q1)
// keeps the old, higher one: the block file differs from a whole compile
// only in that header word and in the checksum pair, which covers the file
// as written. The rung map is the whole compile's.
TEST(SingleRungRecompile, ALoweredHighestReferenceKeepsTheOldOne) {
  auto build = [](EBlockDoc* b, int lastCoil) {
    data::ListBuilder l(b);
    for (int k = 1; k <= 3; ++k) {
      l.Rung();
      l.Instruction(7, {Bit(MOX_I, k)});
      l.Instruction(13, {}, {Bit(MOX_Q, k == 3 ? lastCoil : k)});
    }
  };
  for (const char* cpu : {"MOX-1L", "KVTC2-R1L"}) {
    SCOPED_TRACE(cpu);
    Harness h(cpu, COMPILE_TYPE_NORMAL, 1, false);
    EBlockDoc* b = h.Block("LAD", 1);
    build(b, 3);
    const Result before = h.Compile(b);
    ASSERT_EQ(before.ok, 1);
    EBlockDoc* edited = h.Block("LAD", 1);
    build(edited, 1);
    RungResult w = Recompile(h, edited, 3);
    ASSERT_EQ(w.ok, 1);

    Harness whole(cpu, COMPILE_TYPE_NORMAL, 1, false);
    EBlockDoc* again = whole.Block("LAD", 1);
    build(again, 1);
    const Result r = whole.Compile(again);
    ASSERT_EQ(r.ok, 1);
    ASSERT_EQ(w.pdt.size(), r.pdt.size());
    const std::size_t q =
        24 + 62 + 2 * static_cast<std::size_t>(EBin_Compile_Helper::HighestReferenceSlot(MOX_Q));
    EXPECT_EQ(LE16(r.pdt, q), 2u);
    EXPECT_EQ(LE16(w.pdt, q), 3u);
    for (std::size_t at = 0; at < w.pdt.size(); ++at)
      if ((at < 25 || at > 27) && at != q) { EXPECT_EQ(w.pdt[at], r.pdt[at]) << at; }
    std::uint8_t byte = 0;
    std::uint16_t word = 0;
    Checksums(w.pdt, 32, byte, word);
    EXPECT_EQ(w.pdt[25], byte);
    EXPECT_EQ(LE16(w.pdt, 26), word);
    EXPECT_TRUE(w.nob == r.nob);
  }
}

// The two files are replaced whole, the rung map after the block file: a
// rung map that cannot be staged leaves both as they were; one that cannot
// take its place after the block file did is removed, so that no rung map
// describes another block file.
TEST(SingleRungRecompile, TheRungMapIsWrittenWithTheBlockFile) {
  Harness h("MOX-1L", COMPILE_TYPE_NORMAL, 1, false);
  EBlockDoc* b = h.Block("LAD", 1);
  Build(b, Variant::kSame);
  const Result full = h.Compile(b);
  ASSERT_EQ(full.ok, 1);
  EBlockDoc* edited = h.Block("LAD", 1);
  Build(edited, Variant::kOutput7);

  platform::SetStagedFileFault(platform::StagedStep::kCreate, ENOSPC);
  RungResult staged = Recompile(h, edited, 2);
  platform::SetStagedFileFault(platform::StagedStep::kCreate, 0);
  EXPECT_EQ(staged.ok, 0);
  EXPECT_TRUE(staged.pdt == full.pdt);
  EXPECT_TRUE(staged.nob == full.nob);

  platform::SetStagedFileFault(platform::StagedStep::kCommit, ENOSPC, 1);
  RungResult renamed = Recompile(h, edited, 2);
  platform::SetStagedFileFault(platform::StagedStep::kCommit, 0);
  EXPECT_EQ(renamed.ok, 0);
  EXPECT_FALSE(renamed.pdt == full.pdt);
  EXPECT_FALSE(std::filesystem::exists(h.Path("LAD", "nob")));
}

// The rung's first jump ends the recompile: the contacts before it are
// compiled again, the jump and everything after it keep their old bytes.
// That is sound only while the result is what a whole compile gives: the
// code before the jump keeps its length (else the jump's bytes would be
// overwritten, or old code left before it), no label moves (the jumps of
// the block keep their old displacements) and nothing after the jump
// changed (it would be silently dropped). Each of those is refused with
// both files as they were.
TEST(SingleRungRecompile, TheFirstJumpEndsTheRecompile) {
  // contact 0 leaves the second contact out (the code before the jump
  // shorter); extra adds one more (longer); label 2 moves the label.
  auto build = [](EBlockDoc* b, int contact, int coil, bool extra = false, int labelRung = 2) {
    data::ListBuilder l(b);
    l.Rung();
    if (labelRung == 1) l.Instruction(25, {Constant(7)});
    if (contact) l.Instruction(7, {Bit(MOX_I, contact)});
    l.Instruction(7, {Bit(MOX_I, 2)});
    if (extra) l.Instruction(11, {Bit(MOX_I, 4)});
    l.Instruction(26, {Constant(7)});
    l.Instruction(13, {}, {Bit(MOX_Q, coil)});
    l.Rung();
    if (labelRung == 2) l.Instruction(25, {Constant(7)});
    l.Instruction(7, {Bit(MOX_I, 3)});
    l.Instruction(13, {}, {Bit(MOX_Q, 3)});
  };
  for (const char* cpu : {"MOX-1L", "KVTC2-R1L"}) {
    SCOPED_TRACE(cpu);
    Harness h(cpu, COMPILE_TYPE_NORMAL, 1, false);
    EBlockDoc* b = h.Block("LAD", 1);
    build(b, 1, 1);
    ASSERT_EQ(h.Compile(b).ok, 1);
    const Bytes pdt = ReadFile(h.Path("LAD", "pdt")), nob = ReadFile(h.Path("LAD", "nob"));

    EBlockDoc* changed = h.Block("LAD", 1);
    build(changed, 5, 1);  // the contact before the jump changes
    RungResult w = Recompile(h, changed, 1);
    ASSERT_EQ(w.ok, 1);
    Harness whole(cpu, COMPILE_TYPE_NORMAL, 1, false);
    EBlockDoc* only = whole.Block("LAD", 1);
    build(only, 5, 1);
    Result r = whole.Compile(only);
    ASSERT_EQ(r.ok, 1);
    EXPECT_TRUE(w.pdt == r.pdt);
    EXPECT_TRUE(w.nob == r.nob);

    struct Refused {
      const char* what;
      std::function<void(EBlockDoc*)> build;
    } refused[] = {
        {"an instruction added before the jump", [&](EBlockDoc* c) { build(c, 1, 1, true); }},
        {"an instruction removed before the jump", [&](EBlockDoc* c) { build(c, 0, 1); }},
        {"the coil after the jump changed", [&](EBlockDoc* c) { build(c, 1, 6); }},
        {"the label moved into the rung", [&](EBlockDoc* c) { build(c, 1, 1, false, 1); }},
    };
    for (const auto& c : refused) {
      SCOPED_TRACE(c.what);
      Harness again(cpu, COMPILE_TYPE_NORMAL, 1, false);
      EBlockDoc* first = again.Block("LAD", 1);
      build(first, 1, 1);
      ASSERT_EQ(again.Compile(first).ok, 1);
      EBlockDoc* edited = again.Block("LAD", 1);
      c.build(edited);
      RungResult bad = Recompile(again, edited, 1);
      EXPECT_EQ(bad.ok, 0);
      EXPECT_TRUE(bad.pdt == pdt);
      EXPECT_TRUE(bad.nob == nob);
      bool named = false;
      for (const auto& line : bad.console)
        named = named || line.text.find("Rung 1 cannot be recompiled alone") != std::string::npos;
      EXPECT_TRUE(named);
    }
  }
}

TEST(SingleRungRecompile, RefusalsLeaveBothFilesAsTheyWere) {
  struct Case {
    const char* what;
    Variant variant;
    unsigned rung;
    std::function<void(Harness&)> before;  // after the whole compile
  };
  const Case cases[] = {
      {"rung 0", Variant::kSame, 0, nullptr},
      {"rung above the rung count", Variant::kSame, 4, nullptr},
      {"a longer rung", Variant::kLonger, 2, nullptr},
      {"a shorter rung", Variant::kShorter, 2, nullptr},
      {"a rung holding a comment", Variant::kComment, 2, nullptr},
      {"a rung holding a hint", Variant::kHint, 2, nullptr},
      {"the last marker is the last item", Variant::kLastEmptied, 3, nullptr},
      {"no rung map", Variant::kSame, 2,
       [](Harness& h) { std::filesystem::remove(h.Path("LAD", "nob")); }},
      {"compile type 2", Variant::kSame, 2,
       [](Harness& h) { h.Reset(COMPILE_TYPE_IL_AS_LD, 1); }},
      {"compile type 3", Variant::kSame, 2,
       [](Harness& h) { h.Reset(COMPILE_TYPE_LD_TO_IL, 1); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Harness h("MOX-1L", COMPILE_TYPE_NORMAL, 1, false);
    EBlockDoc* b = h.Block("LAD", 1);
    Build(b, Variant::kSame);
    Result full = h.Compile(b);
    ASSERT_EQ(full.ok, 1);
    if (c.before) c.before(h);
    EBlockDoc* edited = h.Block("LAD", 1);
    Build(edited, c.variant);
    const bool nobThere = std::filesystem::exists(h.Path("LAD", "nob"));
    RungResult w = Recompile(h, edited, c.rung);
    EXPECT_EQ(w.ok, 0);
    EXPECT_TRUE(w.pdt == full.pdt);
    if (nobThere) {
      EXPECT_TRUE(w.nob == full.nob);
    }
    EXPECT_FALSE(std::filesystem::exists(h.Path("LAD", "pdt.~new")));
    if (c.variant == Variant::kComment || c.variant == Variant::kHint) {
      bool numbered = false;
      for (const auto& line : w.console)
        numbered = numbered || (line.code == 8310 &&
                                line.text.find("Rung 2 cannot be recompiled alone: it holds") == 0);
      EXPECT_TRUE(numbered);
    }
    BYTE cb = 0;
    WORD cw = 0;
    EXPECT_EQ(h.walker().GetCheckSums(cb, cw), 0);
  }
}

// A block file damaged after its compile (the lock status changed; its
// checksum pair no longer matches) is refused with 8271 as the decompiler
// refuses it, and is not written back with fresh checksums.
TEST(SingleRungRecompile, ADamagedBlockFileIsRefused) {
  Harness h("MOX-1L", COMPILE_TYPE_NORMAL, 1, false);
  EBlockDoc* b = h.Block("LAD", 1);
  Build(b, Variant::kSame);
  ASSERT_EQ(h.Compile(b).ok, 1);
  Bytes damaged = ReadFile(h.Path("LAD", "pdt"));
  damaged[24 + 30] = 7;
  {
    std::ofstream out(h.Path("LAD", "pdt"), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(damaged.data()),
              static_cast<std::streamsize>(damaged.size()));
  }
  RungResult w = Recompile(h, b, 2);
  EXPECT_EQ(w.ok, 0);
  EXPECT_TRUE(w.pdt == damaged);
  bool numbered = false;
  for (const auto& line : w.console)
    numbered =
        numbered || (line.code == 8271 && line.text.find("LAD.pdt: the checksum pair at "
                                                         "offset 0x19") != std::string::npos);
  EXPECT_TRUE(numbered);
}

TEST(SingleRungRecompile, AnInstructionListBlockIsRefused) {
  Harness h("MOX-1L", COMPILE_TYPE_NORMAL, 1, false);
  EBlockDoc* b = h.Block("IL", 2);
  data::ListBuilder l(b);
  l.Instruction(7, {Bit(MOX_I, 1)});
  l.Instruction(13, {}, {Bit(MOX_Q, 1)});
  Result full = h.Compile(b);
  ASSERT_EQ(full.ok, 1);
  EXPECT_EQ(h.walker().CompileRung(b, 1, nullptr), 0);
  EXPECT_TRUE(ReadFile(h.Path("IL", "pdt")) == full.pdt);
}

TEST(SingleRungRecompile, DebugLineNamesTheRung) {
  Harness h("MOX-1L", COMPILE_TYPE_NORMAL, 1, false);
  EBlockDoc* b = h.Block("LAD", 1);
  Build(b, Variant::kSame);
  sorn::SetDebugIntOverride("DecompTextFile", 1);
  const int ok = h.Compile(b).ok;
  RungResult w = Recompile(h, b, 2);
  sorn::ClearDebugIntOverrides();
  ASSERT_EQ(ok, 1);
  ASSERT_EQ(w.ok, 1);
  ASSERT_FALSE(w.console.empty());
  EXPECT_EQ(w.console[0].text, "W4W on Rung Number 2");
}

}  // namespace

namespace {

// A rung whose function changes for one of the same length (a timer for an
// add, as in rung 2 here): the header's function groups must take the new
// function's group. The recompile either gives exactly the block file a
// whole compile of the changed block gives, or is refused and changes
// nothing; it never leaves the old groups with the new code.
TEST(SingleRungRecompile, ANewFunctionGetsItsGroupOrTheRungIsRefused) {
  auto build = [](EBlockDoc* b, bool add) {
    data::ListBuilder l(b);
    l.Rung();
    l.Instruction(7, {Bit(MOX_I, 1)});
    l.Instruction(13, {}, {Bit(MOX_Q, 1)});
    l.Rung();
    l.Instruction(7, {Bit(MOX_I, 2)});
    if (add)
      l.Instruction(200, {data::Word(MOX_R, 10), data::Word(MOX_R, 13)}, {data::Word(MOX_R, 14)});
    else
      l.Instruction(100, {data::Word(MOX_R, 10, 6), data::Word(MOX_R, 13)});
  };
  Harness h("MOX-1L", COMPILE_TYPE_NORMAL, 1, false);
  EBlockDoc* b = h.Block("LAD", 1);
  build(b, false);
  Result before = h.Compile(b);
  ASSERT_EQ(before.ok, 1);
  Harness whole("MOX-1L", COMPILE_TYPE_NORMAL, 1, false);
  EBlockDoc* w = whole.Block("LAD", 1);
  build(w, true);
  Result after = whole.Compile(w);
  ASSERT_EQ(after.ok, 1);
  ASSERT_NE(Bytes(before.pdt.begin() + 64, before.pdt.begin() + 68),
            Bytes(after.pdt.begin() + 64, after.pdt.begin() + 68))
      << "the two blocks need other function groups";

  EBlockDoc* edited = h.Block("LAD", 1);
  build(edited, true);
  RungResult r = Recompile(h, edited, 2);
  if (r.ok) {
    EXPECT_TRUE(r.pdt == after.pdt);
  } else {
    EXPECT_TRUE(r.pdt == before.pdt);
    EXPECT_TRUE(r.nob == before.nob);
  }
}

}  // namespace
