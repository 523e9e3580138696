// listwalker_road_test.cpp - the block compile road of the list walker:
// golden bytes of whole block files and rung maps in both generations,
// compile types 2 and 3, refusals that leave no files, and the rung-map
// records of the list walk.
#include <gtest/gtest.h>

#include <cstring>
#include <cerrno>
#include <filesystem>
#include <map>

#include "listcompile/blockfile_expect.h"
#include "listcompile/listwalker_fixture.h"
#include "platform/stagedfile.h"

namespace {

using namespace lw_test;
using namespace blockfile_expect;
using data::Bit;
using data::Constant;
using data::Word;

// A whole block file as the layouts say it must be: preamble, header with
// its finalised fields, the code, and the checksum pair computed here.
Bytes ExpectedBlockFile(std::uint8_t blockType, std::uint8_t language, std::uint8_t codeKind,
                        const Bytes& code, std::uint32_t groups,
                        const std::map<MoxMemoryRangeEnum, unsigned>& highest) {
  Header f;
  f.blockType = blockType;
  f.language = language;
  f.codeKind = codeKind;
  f.groups = groups;
  f.highest = highest;
  if (blockType != kMainBlockType) f.byte35 = 0xFF;
  return blockfile_expect::ExpectedBlockFile(f, code);
}

// The rung map: its header (checksums over the logic file from position 120
// as it stood before the block header was finalised) and the records.
Bytes ExpectedRungMap(std::uint8_t language, std::uint8_t codeKind, const Bytes& code,
                      const std::vector<RungRecord>& rungs) {
  Bytes logic(144, 0);
  logic[24 + 12] = language;
  logic[24 + 24] = codeKind;
  logic.insert(logic.end(), code.begin(), code.end());
  Bytes n(48, 0);
  n[2] = 0xFF;
  n[3] = 0x01;
  std::memcpy(&n[4], "VOVA", 4);
  std::uint8_t byte = 0;
  std::uint16_t word = 0;
  Checksums(logic, 120, byte, word);
  n[8] = byte;
  Put16(n, 10, word);
  Put16(n, 24, 1);
  n[28] = 1;
  for (std::size_t at : {26u, 38u, 46u}) Put16(n, at, static_cast<unsigned>(rungs.size()));
  for (const auto& r : rungs) {
    Bytes rec(8);
    Put16(rec, 0, r.start);
    Put16(rec, 2, r.length);
    Put16(rec, 4, r.index);
    Put16(rec, 6, r.tag);
    n.insert(n.end(), rec.begin(), rec.end());
  }
  return n;
}

// A ladder block's list of one rung: contact %I1 and, with `coil`, coil
// %Q1; the builder, to append more.
data::ListBuilder ContactRung(EBlockDoc* b, bool coil = true) {
  data::ListBuilder l(b);
  l.Rung();
  l.Instruction(7, {Bit(MOX_I, 1)});
  if (coil) l.Instruction(13, {}, {Bit(MOX_Q, 1)});
  return l;
}

// ---- golden block files ----------------------------------------------------------------

TEST(ListWalkerGolden, Kvtc3RungOfContactAndCoil) {
  Harness h("MOX-1L");
  EBlockDoc* b = h.Block("RUNG", 1);
  ContactRung(b);
  Result r = h.Compile(b);
  ASSERT_EQ(r.ok, 1);
  EXPECT_EQ(r.log, (std::vector<std::string>{"7 I1:1/1", "13 Q1:1/1", "16"}));
  const Bytes rung = {0x18, 0x00, 0x00, 0x49, 0x00, 0x00};  // LD %I1, ST %Q1
  Bytes code = rung;
  code.insert(code.end(), {0x80, 0x00, 0x00, 0x10});  // END
  EXPECT_EQ(r.pdt, ExpectedBlockFile(18, 1, 1, code, 0x80200000, {{MOX_I, 1}, {MOX_Q, 1}}));
  EXPECT_EQ(r.nob, ExpectedRungMap(1, 1, code, {{120, 6, 1, 2002}}));
  BYTE cb = 0;
  WORD cw = 0;
  ASSERT_EQ(h.walker().GetCheckSums(cb, cw), 1);
  EXPECT_EQ(cb, r.pdt[25]);
  EXPECT_EQ(cw, LE16(r.pdt, 26));
}

TEST(ListWalkerGolden, Kvtc2RungOfContactAndCoilInASubroutine) {
  Harness h("KVTC2-R1L");
  EBlockDoc* b = h.Block("SUB", 1, false);
  ContactRung(b);
  Result r = h.Compile(b);
  ASSERT_EQ(r.ok, 1);
  EXPECT_EQ(r.log, (std::vector<std::string>{"7 I1:1/1", "13 Q1:1/1", "23"}));
  Bytes code = {0x10, 0x00, 0x42, 0x00};        // 12-bit bit addresses
  code.insert(code.end(), {0x80, 0x00, 0x17});  // RET, the subroutine end
  EXPECT_EQ(r.pdt, ExpectedBlockFile(14, 1, 0, code, 0x80000000, {{MOX_I, 1}, {MOX_Q, 1}}));
  EXPECT_EQ(r.nob, ExpectedRungMap(1, 0, code, {{120, 4, 1, 2002}}));
}

TEST(ListWalkerGolden, Kvtc3IlBlockWithAccumulatorHintsAndEnoStore) {
  Harness h("MOX-1L");
  EBlockDoc* b = h.Block("IL", 2);
  data::ListBuilder l(b);
  l.Instruction(7, {Bit(MOX_I, 1)});
  l.Instruction(200, {Word(MOX_R, 1), Word(MOX_R, 2)}, {Word(MOX_R, 3)});
  l.Instruction(13, {}, {Bit(MOX_Q, 1)});
  Result r = h.Compile(b);
  ASSERT_EQ(r.ok, 1);
  EXPECT_EQ(r.log, (std::vector<std::string>{"hint 10 M1001:3/1", "hint 12=4", "hint 11 R9001:3/2",
                                             "hint 12=4", "7 I1:1/1", "200 R1:3/2 R2:3/2 R3:3/2",
                                             "hint 24=0", "13 M1001:1/2", "13 Q1:1/1", "16"}));
  EXPECT_FALSE(r.nobExists);
  const Bytes code = Cat({kAccumulatorRegionHints, {
      0x18, 0x00, 0x00,              // LD %I1
      0x80, 0x02, 0x00, 0x01,        // ADD
      0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x04, 0x00,  // %R1 %R2 %R3
      0x08, 0x18, 0x10, 0x00, 0x00,                          // hint 24: ENO store follows
      0x4A, 0xE8, 0x03,                                      // ST %M1001, the ENO storage bit
      0x49, 0x00, 0x00,                                      // ST %Q1
      0x80, 0x00, 0x00, 0x10}});                               // END
  // The hints track no highest reference; the ENO store does.
  EXPECT_EQ(r.pdt, ExpectedBlockFile(18, 2, 1, code, 0x80200000 | 0x40000000 /* group 2 */,
                                     {{MOX_I, 1}, {MOX_Q, 1}, {MOX_M, 1001}, {MOX_R, 3}}));
}

TEST(ListWalkerGolden, Kvtc3TimerAndDintAndRealSplits) {
  Harness h("MOX-1L");
  EBlockDoc* b = h.Block("FN", 1);
  data::ListBuilder l(b);
  l.Rung();
  l.Instruction(100, {Word(MOX_R, 10, 6), Word(MOX_R, 13)});
  l.Rung();
  l.Instruction(210, {Word(MOX_R, 20, 4), Constant(0x12345, PROXY_OP_DINT_CONST, 4)},
                {Word(MOX_R, 30, 4)});
  l.Rung();
  l.Instruction(220, {Word(MOX_R, 40, 4), Constant(0x3F800000, PROXY_OP_REAL_CONST, 4)},
                {Word(MOX_R, 50, 4)});
  Result r = h.Compile(b);
  ASSERT_EQ(r.ok, 1);
  EXPECT_EQ(r.log,
            (std::vector<std::string>{"100 R10:3/6 R13:3/2 R10:3/6",
                                      "210 R20:3/2 #74565:4/2 R21:3/2 #1:4/2 R30:3/4",
                                      "220 R40:3/2 R41:3/2 #0:4/2 #16256:4/2 R50:3/4", "16"}));
  // Word addresses are byte offsets (2 x (n - 1)) in three bytes, high byte
  // first then the low word; constants are 0x100000 + value.
  const Bytes timer = {0x80, 0x01, 0x00, 0x01, 0x00, 0x12, 0x00,
                       0x00, 0x18, 0x00, 0x00, 0x12, 0x00};
  const Bytes dint = {0x80, 0x02, 0x00, 0x11, 0x00, 0x26, 0x00,  // lo %R20
                      0x10, 0x45, 0x23,                          // lo 0x2345
                      0x00, 0x28, 0x00,                          // hi %R21
                      0x10, 0x01, 0x00,                          // hi 0x0001
                      0x00, 0x3A, 0x00};                         // %R30
  const Bytes real = {0x80, 0x02, 0x00, 0x21, 0x00, 0x4E, 0x00,  // lo %R40
                      0x00, 0x50, 0x00,                          // hi %R41
                      0x10, 0x00, 0x00,                          // lo of 1.0
                      0x10, 0x80, 0x3F,                          // hi of 1.0: 0x3F80
                      0x00, 0x62, 0x00};                         // %R50
  Bytes code = timer;
  code.insert(code.end(), dint.begin(), dint.end());
  code.insert(code.end(), real.begin(), real.end());
  code.insert(code.end(), {0x80, 0x00, 0x00, 0x10});
  EXPECT_EQ(r.pdt, ExpectedBlockFile(18, 1, 1, code, 0x80200000 | 0x40000000 /* group 2 */,
                                     {{MOX_R, 51}}));
  EXPECT_EQ(r.Rungs(),
            (std::vector<RungRecord>{{120, 13, 1, 2002}, {133, 19, 3, 2002}, {152, 19, 5, 2002}}));
}

}  // namespace

namespace {

// ---- compile types -------------------------------------------------------------------

void IlBlockWithFunction(EBlockDoc* b) {
  data::ListBuilder l(b);
  l.Instruction(7, {Bit(MOX_I, 1)});
  l.Instruction(200, {Word(MOX_R, 1), Word(MOX_R, 2)}, {Word(MOX_R, 3)});
  l.Instruction(13, {}, {Bit(MOX_Q, 1)});
}

TEST(ListWalkerCompileTypes, IlBlockUnderType2IsWrittenAsLdWithoutHintsOrRungMap) {
  Harness h("MOX-1L", COMPILE_TYPE_IL_AS_LD);
  EBlockDoc* b = h.Block("IL2", 2);
  IlBlockWithFunction(b);
  Result r = h.Compile(b);
  ASSERT_EQ(r.ok, 1);
  EXPECT_EQ(r.pdt.at(24 + 12), 1);  // language LD in the header
  EXPECT_FALSE(r.nobExists);
  // Still IL mode: the ENO store follows the function, but no hint reaches
  // the file.
  EXPECT_EQ(r.log, (std::vector<std::string>{"7 I1:1/1", "200 R1:3/2 R2:3/2 R3:3/2", "13 M1001:1/2",
                                             "13 Q1:1/1", "16"}));
}

TEST(ListWalkerCompileTypes, LdBlockUnderType3IsWrittenAsIlWithoutRungMap) {
  Harness h("MOX-1L", COMPILE_TYPE_LD_TO_IL);
  EBlockDoc* empty = h.Block("EMPTY", 1);
  Result r = h.Compile(empty);
  ASSERT_EQ(r.ok, 1);
  EXPECT_EQ(r.pdt.at(24 + 12), 2);
  EXPECT_FALSE(r.nobExists);
  EXPECT_EQ(r.log, (std::vector<std::string>{"hint 10 M1001:3/1", "hint 12=4", "hint 11 R9001:3/2",
                                             "hint 12=4", "16"}));

  // A contact converts to its IL load; still no rung map.
  EBlockDoc* b = h.Block("RUNGS", 1);
  data::ListBuilder(b).Instruction(7, {Bit(MOX_I, 1)});
  r = h.Compile(b);
  EXPECT_EQ(r.ok, 1);
  EXPECT_EQ(WithoutEnd(r.log).back(), "7 I1:1/1");
  EXPECT_TRUE(r.pdtExists);
  EXPECT_FALSE(r.nobExists);
}

TEST(ListWalkerRefusals, IlForAKvtc2CpuWithRackCode4Is8273) {
  struct Case {
    int language;
    ECompileType type;
    int ok;
  } cases[] = {
      {2, COMPILE_TYPE_NORMAL, 0},    // IL refused
      {1, COMPILE_TYPE_LD_TO_IL, 0},  // LD converted to IL refused
      {2, COMPILE_TYPE_IL_AS_LD, 1},  // IL compiled as LD passes
      {1, COMPILE_TYPE_NORMAL, 1},
  };
  for (const auto& c : cases) {
    Harness h("KVTC2-R4L", c.type);
    EBlockDoc* b = h.Block("B", c.language);
    Result r = h.Compile(b);
    EXPECT_EQ(r.ok, c.ok) << c.language << " " << c.type;
    EXPECT_EQ(r.Posted(8273), c.ok == 0) << c.language << " " << c.type;
    EXPECT_EQ(r.pdtExists, c.ok == 1);
    if (!c.ok) {
      EXPECT_FALSE(r.nobExists);
    }
  }
}

TEST(ListWalkerRefusals, SizeLimit8272LeavesNoFiles) {
  Harness h("MOX-1T");  // 200 bytes allowed
  EBlockDoc* b = h.Block("BIG", 1);
  data::ListBuilder l(b);
  l.Rung();
  for (int i = 1; i <= 40; ++i) l.Instruction(7, {Bit(MOX_I, i)});
  Result r = h.Compile(b);
  EXPECT_EQ(r.ok, 0);
  EXPECT_TRUE(r.Posted(8272));
  EXPECT_FALSE(r.pdtExists);
  EXPECT_FALSE(r.nobExists);
  BYTE cb = 0;
  WORD cw = 0;
  EXPECT_EQ(h.walker().GetCheckSums(cb, cw), 0);
}

// KVQ-2L allows 131072 bytes, but the header keeps the block's size and the
// rung map its rung starts in 16 bits. The largest block that fits, 65535
// bytes with its header, gets sizes and rung starts that name its own
// bytes; one rung more is refused with 8272 and leaves no files.
TEST(ListWalkerRefusals, ABlockPastTheSixteenBitFieldsIsRefused) {
  // plain rungs of LD/ST and rungs that add a comment to them
  auto build = [](EBlockDoc* b, int plain, int commented) {
    data::ListBuilder l(b);
    for (int k = 0; k < plain + commented; ++k) {
      l.Rung();
      l.Instruction(7, {Bit(MOX_I, 1)});
      l.Instruction(13, {}, {Bit(MOX_Q, 1)});
      if (k >= plain) l.Comment(5);
    }
  };
  auto codeSize = [&](int plain, int commented) {
    Harness h("KVQ-2L");
    EBlockDoc* b = h.Block("SIZE", 1);
    build(b, plain, commented);
    const Result r = h.Compile(b);
    EXPECT_EQ(r.ok, 1);
    return static_cast<int>(LE16(r.pdt, 24 + 6));
  };
  const int end = codeSize(0, 0);
  const int plainBytes = codeSize(1, 0) - end, commentedBytes = codeSize(0, 1) - end;
  // plain x plainBytes + commented x commentedBytes + end = 65535 - 120
  int plain = -1, commented = 0;
  for (; commented < plainBytes && plain < 0; ++commented)
    if ((65415 - end - commented * commentedBytes) % plainBytes == 0)
      plain = (65415 - end - commented * commentedBytes) / plainBytes;
  --commented;
  ASSERT_GE(plain, 0) << plainBytes << " " << commentedBytes << " " << end;

  Harness h("KVQ-2L");
  EBlockDoc* b = h.Block("EDGE", 1);
  build(b, plain, commented);
  const Result r = h.Compile(b);
  ASSERT_EQ(r.ok, 1);
  ASSERT_EQ(r.pdt.size(), 24u + 65535u);
  EXPECT_EQ(LE16(r.pdt, 24 + 6), 65415u);
  EXPECT_EQ(LE16(r.pdt, 24 + 26), 65535u);
  const std::vector<RungRecord> rungs = r.Rungs();
  ASSERT_EQ(rungs.size(), static_cast<std::size_t>(plain + commented));
  unsigned at = 120;
  for (std::size_t k = 0; k < rungs.size(); ++k) {
    ASSERT_EQ(rungs[k].start, at) << k;
    // every rung starts with its LD, as the first one does
    ASSERT_EQ(r.pdt[24 + at], r.pdt[144]) << k;
    at += rungs[k].length;
  }
  EXPECT_EQ(at + end, 65535u);

  Harness more("KVQ-2L");
  EBlockDoc* bigger = more.Block("EDGE", 1);
  build(bigger, plain + 1, commented);
  const Result refused = more.Compile(bigger);
  EXPECT_EQ(refused.ok, 0);
  EXPECT_TRUE(refused.Posted(8272));
  EXPECT_FALSE(refused.pdtExists);
  EXPECT_FALSE(refused.nobExists);
}

TEST(ListWalkerRefusals, AFailedRecompileKeepsTheOldBlockFileAndItsRungMap) {
  Harness h("MOX-1L");
  EBlockDoc* b = h.Block("KEEP", 1);
  data::ListBuilder l = ContactRung(b, false);
  Result first = h.Compile(b);
  ASSERT_EQ(first.ok, 1);
  ASSERT_TRUE(first.nobExists);
  l.Instruction(0);  // id 0: refused
  Result second = h.Compile(b);
  EXPECT_EQ(second.ok, 0);
  EXPECT_EQ(second.pdt, first.pdt);
  ASSERT_TRUE(second.nobExists);
  EXPECT_EQ(second.nob, first.nob);
}

// ---- mended faults ----------------------------------------------------------------------

TEST(ListWalkerMends, TheBlockFileIsReplacedWholeOrNotAtAll) {
  Harness h("MOX-1L");
  EBlockDoc* b = h.Block("WHOLE", 1);
  data::ListBuilder l = ContactRung(b, false);
  Result first = h.Compile(b);
  ASSERT_EQ(first.ok, 1);
  // The temporary file cannot be created, or the disk fills while it is
  // written, or it cannot take the block file's place: the compile fails
  // and the block file on disk stays as it was, with no temporary beside it.
  l.Instruction(13, {}, {Bit(MOX_Q, 1)});
  for (platform::StagedStep step :
       {platform::StagedStep::kCreate, platform::StagedStep::kWrite, platform::StagedStep::kCommit}) {
    platform::SetStagedFileFault(step, ENOSPC);
    Result second = h.Compile(b);
    platform::SetStagedFileFault(step, 0);
    EXPECT_EQ(second.ok, 0);
    EXPECT_EQ(second.pdt, first.pdt);
    for (const auto& entry : std::filesystem::directory_iterator(
             std::filesystem::path(h.Path("WHOLE", "pdt")).parent_path()))
      EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
  }
}

TEST(ListWalkerMends, AStaleRungMapIsRemovedByACompileThatWritesNone) {
  Harness h("MOX-1L");
  EBlockDoc* b = h.Block("STALE", 1);
  data::ListBuilder(b).Rung();
  ASSERT_TRUE(h.Compile(b).nobExists);
  h.Reset(COMPILE_TYPE_LD_TO_IL, 1);
  EBlockDoc* again = h.Block("STALE", 1);  // the same block name, empty
  Result r = h.Compile(again);
  ASSERT_EQ(r.ok, 1);
  EXPECT_FALSE(r.nobExists);
}

// One walker compiling a block with a jump and then a block without: the
// second block's code must not get the first block's jump fix-ups.
// (Generation 3: the generation-2 jump builders are not part of the walker yet.)
TEST(ListWalkerMends, JumpsAndLabelsOfAnEarlierBlockStayWithIt) {
  for (const char* cpu : {"MOX-1L"}) {
    Harness h(cpu);
    EBlockDoc* jumps = h.Block("JUMPS", 1);
    data::ListBuilder l(jumps);
    l.Rung();
    for (int i = 0; i < 8; ++i) l.Instruction(7, {Bit(MOX_I, 1)});
    l.Instruction(26, {Constant(7)});
    l.Instruction(25, {Constant(7)});
    ASSERT_EQ(h.Compile(jumps).ok, 1) << cpu;
    auto build = [](EBlockDoc* b) {
      data::ListBuilder p(b);
      p.Rung();
      for (int i = 0; i < 8; ++i) p.Instruction(7, {Bit(MOX_I, 1)});
      p.Instruction(13, {}, {Bit(MOX_Q, 1)});
    };
    EBlockDoc* plain = h.Block("PLAIN", 1);
    build(plain);
    Result second = h.Compile(plain);
    ASSERT_EQ(second.ok, 1) << cpu;
    Harness fresh(cpu);
    EBlockDoc* alone = fresh.Block("PLAIN", 1);
    build(alone);
    Result first = fresh.Compile(alone);
    ASSERT_EQ(first.ok, 1) << cpu;
    EXPECT_EQ(second.pdt, first.pdt) << cpu;
    // A jump to a label that only the earlier block placed is refused.
    EBlockDoc* dangling = h.Block("DANGLING", 1);
    data::ListBuilder d(dangling);
    d.Rung();
    d.Instruction(26, {Constant(7)});
    EXPECT_EQ(h.Compile(dangling).ok, 0) << cpu;
  }
}

TEST(ListWalkerMends, AChecksumPairOfZeroIsAValidPair) {
  Harness h("MOX-1L");
  BYTE cb = 1;
  WORD cw = 1;
  EXPECT_EQ(h.walker().GetCheckSums(cb, cw), 0);  // no compile yet
  ListWalkerTestAccess::ForceCheckSums(h.walker(), 0, 0);
  EXPECT_EQ(h.walker().GetCheckSums(cb, cw), 1);
  EXPECT_EQ(cb, 0);
  EXPECT_EQ(cw, 0);
}

// ---- the walk ---------------------------------------------------------------------------

TEST(ListWalkerWalk, RungMarkersOnlyGiveEmptyRecords) {
  Harness h("MOX-1L");
  EBlockDoc* b = h.Block("MARKS", 1);
  data::ListBuilder l(b);
  l.Rung();
  l.Comment(3);  // class 244 adds code to its rung
  l.Rung();
  l.Rung();
  Result r = h.Compile(b);
  ASSERT_EQ(r.ok, 1);
  EXPECT_EQ(r.log, (std::vector<std::string>{"24 #3:4/2", "16"}));
  EXPECT_EQ(r.Rungs(),
            (std::vector<RungRecord>{{120, 5, 1, 2002}, {125, 0, 3, 2002}, {125, 0, 4, 2002}}));
  EXPECT_EQ(LE16(r.nob, 26), 3u);
}

TEST(ListWalkerWalk, AnEndItemOrAnInstructionWithoutBuilderStopsTheBlock) {
  struct Case {
    const char* name;
    MoxInstrId id;  // -1: the end item
    const char* console;
  } cases[] = {
      {"end item", -1, nullptr},
      // An instruction the list compiler has no code or builder for is the
      // user's: refused with a number.
      {"id 0", 0, "NULL cannot be compiled here: it has no code of its own in this CPU's "
                  "instruction set."},
      {"complex type 88", 903, "CPLX88 cannot be compiled here: the older family's list compiler "
                               "does not compile its form."},
      {"complex type 5", 902, "CPLX5 cannot be compiled here: the list compiler has no builder "
                              "for its form."},
      {"unlisted rule", 900, "NORULE  [Simple] KVTC3 not handled by compiler in debug"},
      {"PID without a control block", 901,
       "LDPID has no control block size in this CPU's instruction set: it cannot be compiled "
       "for this CPU."},
  };
  for (const auto& c : cases) {
    Harness h("MOX-1X");
    EBlockDoc* b = h.Block("STOP", 1);
    data::ListBuilder l(b);
    l.Rung();
    if (c.id < 0)
      b->ListContent()->GetDataList()->AddItem(new EEndItem());
    else
      l.Instruction(c.id);
    l.Instruction(7, {Bit(MOX_I, 1)});
    Result r = h.Compile(b);
    EXPECT_EQ(r.ok, 0) << c.name;
    EXPECT_TRUE(r.log.empty()) << c.name;  // nothing after the failing item
    EXPECT_FALSE(r.pdtExists) << c.name;
    EXPECT_FALSE(r.nobExists) << c.name;
    if (c.console)
      EXPECT_TRUE(r.PostedText(c.console)) << c.name;
    else
      EXPECT_TRUE(r.console.empty()) << c.name;
  }
}

TEST(ListWalkerWalk, UnlistedRuleOnGeneration2NamesKvtc2) {
  Harness h("KVTC2-R1X");
  EBlockDoc* b = h.Block("HINT", 1);
  data::ListBuilder(b).Instruction(911);  // a function of rule 4: no builder
  Result r = h.Compile(b);
  EXPECT_EQ(r.ok, 0);
  EXPECT_TRUE(r.PostedText("NORULE2  [Simple] KVTC2 not handled by compiler in debug"));
  EXPECT_TRUE(r.Posted(8305));
}

TEST(ListWalkerWalk, AHintInstructionIsTheCompilersOwnRecord) {
  for (const char* cpu : {"MOX-1L", "KVTC2-R1L"}) {
    Harness h(cpu);
    EBlockDoc* b = h.Block("HINT", 1);
    data::ListBuilder(b).Instruction(55, {Constant(1), Constant(2)});
    Result r = h.Compile(b);
    EXPECT_EQ(r.ok, 0) << cpu;
    EXPECT_TRUE(r.Posted(8305)) << cpu;
  }
}

TEST(ListWalkerWalk, FreshStartZeroKeepsTheHighestReferencesOfTheOldFile) {
  Harness h("MOX-1L", COMPILE_TYPE_NORMAL, 0);
  EBlockDoc* b = h.Block("REFS", 1);
  data::ListBuilder l(b);
  l.Rung();
  l.Instruction(7, {Bit(MOX_M, 40)});
  // No block file yet: the first compile needs the fresh-start flag.
  EXPECT_EQ(h.Compile(b).ok, 0);
  h.Reset(COMPILE_TYPE_NORMAL, 1);
  ASSERT_EQ(h.Compile(b).ok, 1);

  h.Reset(COMPILE_TYPE_NORMAL, 0);
  EBlockDoc* smaller = h.Block("REFS", 1);
  data::ListBuilder s(smaller);
  s.Rung();
  s.Instruction(7, {Bit(MOX_M, 2)});
  Result r = h.Compile(smaller);
  ASSERT_EQ(r.ok, 1);
  const auto slot = static_cast<std::size_t>(EBin_Compile_Helper::HighestReferenceSlot(MOX_M));
  EXPECT_EQ(LE16(r.pdt, 86 + 2 * slot), 40u);
  EXPECT_EQ(r.Rungs(), (std::vector<RungRecord>{{120, 3, 0, 2002}}));  // list index 0
}

TEST(ListWalkerWalk, CommentAndHintItems) {
  struct Case {
    const char* name;
    int language;
    ECompileType type;
    int major, minor;
    int ok;
    std::vector<std::string> log;
  } cases[] = {
      {"boolean nesting", 2, COMPILE_TYPE_NORMAL, 0, 3, 1, {"hint 0=3"}},
      {"integer nesting", 2, COMPILE_TYPE_NORMAL, 0, 6, 0, {"hint 0=6"}},  // integer level -1:
                                                                           // refused
      {"minor 16", 2, COMPILE_TYPE_NORMAL, 0, 16, 0, {"hint 0=16"}},
      {"major 1", 2, COMPILE_TYPE_NORMAL, 1, 0, 0, {}},
      {"type 2 writes none", 2, COMPILE_TYPE_IL_AS_LD, 1, 16, 1, {}},
  };
  for (const auto& c : cases) {
    Harness h("MOX-1L", c.type);
    EBlockDoc* b = h.Block("H", c.language);
    data::ListBuilder(b).Hint(c.major, c.minor);
    Result r = h.Compile(b);
    EXPECT_EQ(r.ok, c.ok) << c.name;
    std::vector<std::string> log;
    for (const auto& s : r.log)
      if (s.rfind("hint 1", 0) != 0) log.push_back(s);  // without the accumulator hints
    EXPECT_EQ(WithoutEnd(log), c.log) << c.name;
  }
}

TEST(ListWalkerWalk, TimeStampsWithTheDebugInteger) {
  sorn::SetDebugIntOverride("DecompTextFile", 1);
  Harness h("MOX-1L");
  Result r = h.Compile(h.Block("T", 1));
  sorn::ClearDebugIntOverrides();
  ASSERT_EQ(r.ok, 1);
  ASSERT_GE(r.console.size(), 2u);
  EXPECT_EQ(r.console.front().text.rfind("___Started Compile @ ", 0), 0u);
  EXPECT_EQ(r.console.back().text.rfind("___Finished Compile @ ", 0), 0u);
}

}  // namespace

namespace {

// An exception during the compile is 8279 and, like every failure, leaves
// the earlier block file and rung map as they were.
TEST(ListWalkerRefusals, AnExceptionDuringTheCompileIs8279AndKeepsBothFiles) {
  Harness h("MOX-1L");
  EBlockDoc* b = h.Block("THROW", 1);
  ContactRung(b);
  const Result first = h.Compile(b);
  ASSERT_EQ(first.ok, 1);
  ASSERT_TRUE(first.pdtExists && first.nobExists);
  h.Reset(COMPILE_TYPE_NORMAL, 1, 13);  // the encoder throws at the store
  Result r = h.Compile(b);
  EXPECT_EQ(r.ok, 0);
  EXPECT_TRUE(r.Posted(8279));
  EXPECT_TRUE(r.pdtExists && r.nobExists);
  EXPECT_EQ(r.pdt, first.pdt);
  EXPECT_EQ(r.nob, first.nob);
}

}  // namespace

namespace {

TEST(ListWalkerCompileTypes, ScheduleAndPeriodicFlagsReachTheFunctionGroups) {
  struct Case {
    const char* cpu;
    bool main, scheduled, periodic;
    std::uint32_t groups;  // header bytes 40-43: high word, then low word
  } cases[] = {
      {"KVQ-2L", false, true, false,
       0x80200000 | 0x00020000},                   // scheduled subroutine: interrupt group
      {"KVQ-2L", false, false, true, 0x80200000},  // PLC type 2 ignores the periodic flag
      {"KVQ-2L", true, true, false, 0x80200000},   // the main block is never scheduled
      {"MOX-1L", true, false, true, 0x80200000 | 0x02000000},  // periodic subroutine in the project
      {"MOX-1L", false, true, false, 0x80200000},              // PLC type 1 ignores the schedule
  };
  for (const auto& c : cases) {
    Harness h(c.cpu);
    EBlockDoc* b = h.Block("G", 1, c.main);
    b->GetHeader()->Schedule()->GetScheduleObj()->SetScheduled(c.scheduled ? 1 : 0);
    b->SetProjectHasPeriodicSubroutine(c.periodic ? 1 : 0);
    Result r = h.Compile(b);
    ASSERT_EQ(r.ok, 1) << c.cpu;
    EXPECT_EQ((LE16(r.pdt, 24 + 40) << 16) | LE16(r.pdt, 24 + 42), c.groups)
        << c.cpu << " main " << c.main << " scheduled " << c.scheduled << " periodic "
        << c.periodic;
  }
}

}  // namespace
