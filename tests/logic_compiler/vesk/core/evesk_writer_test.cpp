// Newer-family compiler: the object's lifecycle and its byte writer.
#include "vesk/evesk_fixture.h"

#include <algorithm>
#include <iterator>

using namespace vesk_test;

namespace {

// Exercises the compiler object from construction through Initialize to destruction, and the
// writer that puts bytes into a block's code. The tests set fields of State() directly to bring
// about a condition, call an operation, then read back Code(), the state and what the fixture's
// host and target recorded. A written byte goes to the code, goes to a staging buffer or is
// dropped, and the direct flag overrides the last two. Initialize must come before any writing
// because it gives the fresh code; two tests leave it out on purpose to pin down what the object
// does before it.
class VeskWriter : public VeskFixture {};

// The size picks the tag and the number of value bytes, lowest byte first: 0x1234 with size 2
// gives tag 04, then 34 12. The flag matters in the one-byte cases, where true gives tag 02 and
// false 03.
TEST_F(VeskWriter, WriteConstantTagsAndValueBytes) {
  struct Case {
    std::uint64_t value;
    int size;
    bool flag;
    Bytes bytes;
  } cases[] = {
      {0x1234, 2, false, {0x04, 0x34, 0x12}},
      {7, 1, true, {0x02, 0x07}},
      {7, 1, false, {0x03, 0x07}},
      {1, 4, false, {0x05, 0x01, 0x00, 0x00, 0x00}},
      {0xFFFFFFFF12345678ull, 3, false, {0x05, 0x78, 0x56, 0x34, 0x12}},  // any other size is 4
      {0x0102030405060708ull, 8, false, {0x10, 8, 7, 6, 5, 4, 3, 2, 1}},
  };
  for (const auto& c : cases) {
    // Starts each case with empty code and a zero byte count, so both checks see this constant
    // alone. The features recorded by the target outlast it, which lets one check after the loop
    // cover all the cases.
    Compiler().Initialize(false);
    ASSERT_TRUE(Compiler().writeConstant(c.value, c.size, c.flag));
    EXPECT_EQ(Code(), c.bytes) << "size " << c.size;
    EXPECT_EQ(State().m_byteCount, c.bytes.size());
  }
  // Only the 8-byte constant reports feature 69, with the block's index.
  ASSERT_EQ(target_->FeatureNumbers(), (std::vector<std::uint32_t>{69}));
  EXPECT_EQ(target_->features[0].blockIndex, 1);
  EXPECT_EQ(target_->features[0].context, "7\\Blk");
}

TEST_F(VeskWriter, DiscardOutputWritesOnlyDirectBytes) {
  Compiler().Initialize(false);
  State().m_discardOutput = true;
  const BYTE b[2] = {0xAA, 0xBB};
  // The write reports success although the bytes are dropped, so a caller cannot tell from the
  // result that nothing was stored.
  EXPECT_TRUE(Compiler().WriteByteBuffer(b, 2, false));
  EXPECT_TRUE(Code().empty());
  EXPECT_EQ(State().m_byteCount, 0u);
  EXPECT_TRUE(Compiler().IsRedirected());
  EXPECT_TRUE(Compiler().WriteByteBuffer(b, 1, true));
  EXPECT_EQ(Code(), (Bytes{0xAA}));
  EXPECT_EQ(State().m_byteCount, 1u);
  EXPECT_FALSE(Compiler().RemoveLastByte(nullptr))
      << "nothing is removed while output is discarded";
}

TEST_F(VeskWriter, StagingBufferTakesBytesUntilItOverflows) {
  Compiler().Initialize(false);
  BYTE staging[4] = {};
  State().m_stagingBuffer = staging;
  // The capacity must match the array's length, as the writer has only this number to tell when
  // the buffer is full.
  State().m_stagingCapacity = 4;
  const BYTE b[3] = {1, 2, 3};
  EXPECT_TRUE(Compiler().WriteByteBuffer(b, 3, false));
  EXPECT_EQ(State().m_stagingUsed, 3u);
  EXPECT_EQ(State().m_byteCount, 0u) << "staged bytes are counted when flushed";
  unsigned char removed = 0;
  EXPECT_TRUE(Compiler().RemoveLastByte(&removed));
  EXPECT_EQ(removed, 3);
  EXPECT_FALSE(Compiler().WriteByteBuffer(b, 3, false)) << "2 + 3 bytes exceed the capacity of 4";
  EXPECT_TRUE(State().m_stagingOverflow);
  // One byte would fit, since 2 + 1 is within 4, but the overflow flag stays set and refuses it.
  EXPECT_FALSE(Compiler().WriteByteBuffer(b, 1, false))
      << "an overflowed buffer takes nothing more";
  EXPECT_TRUE(Compiler().WriteByteBuffer(b, 1, true)) << "a direct write goes to the code";
  EXPECT_EQ(Code(), (Bytes{1}));
  // The state holds a pointer to an array local to this test, so it is detached before the array
  // goes out of scope.
  State().m_stagingBuffer = nullptr;
}

TEST_F(VeskWriter, RemoveLastByteStepsBackAndTheNextWriteReplacesIt) {
  Compiler().Initialize(false);
  unsigned char removed = 0;
  EXPECT_FALSE(Compiler().RemoveLastByte(&removed)) << "empty code";
  // The count is unsigned, so a step back from zero would wrap to a huge value.
  EXPECT_EQ(State().m_byteCount, 0u);
  const BYTE b[3] = {0x11, 0x22, 0x33};
  ASSERT_TRUE(Compiler().WriteByteBuffer(b, 3, false));
  EXPECT_TRUE(Compiler().RemoveLastByte(&removed));
  EXPECT_EQ(removed, 0x33);
  EXPECT_EQ(State().m_byteCount, 2u);
  EXPECT_EQ(Code(), (Bytes{0x11, 0x22}));
  const BYTE c = 0x44;
  ASSERT_TRUE(Compiler().WriteByteBuffer(&c, 1, false));
  EXPECT_EQ(Code(), (Bytes{0x11, 0x22, 0x44}));
}

TEST_F(VeskWriter, CheckStacksPassesAt254AndFailsAt255) {
  Compiler().Initialize(false);
  State().m_flowDepth = 254;
  State().m_heldFlowDepth = 254;
  EXPECT_TRUE(Compiler().checkStacks(3, 4));
  EXPECT_FALSE(State().m_abortRung);
  EXPECT_EQ(coord_.errorCount, 0);
  // Puts one depth at 255 and the other at 0 in each pass, so either counter has to trip the limit
  // by itself.
  for (int which = 0; which < 2; ++which) {
    State().m_flowDepth = which == 0 ? 255 : 0;
    State().m_heldFlowDepth = which == 1 ? 255 : 0;
    // Cleared so that the second pass proves its own abort and does not see the one left by the
    // first.
    State().m_abortRung = false;
    EXPECT_FALSE(Compiler().checkStacks(3, 4));
    EXPECT_TRUE(State().m_abortRung);
  }
  EXPECT_EQ(ErrorCodes(), (std::vector<long>{8142, 8142}));
  // The context is the block's name, then the two numbers given to checkStacks, then 0.
  EXPECT_EQ(host_->errors[0].context, "Blk\\3\\4\\0");
  EXPECT_EQ(coord_.errorCount, 2);
}

TEST_F(VeskWriter, ConstructionHoldsDocumentAndSymbolicsAndTheDestructorClosesThePane) {
  // Taken as a baseline because the fixture may hold references of its own; only the difference
  // counts below.
  const int before = tolv::LiveReferences();
  {
    EVesk_Compiler compiler(&coord_);
    EXPECT_EQ(compiler.iDoc(), static_cast<ITolvDocument*>(doc_));
    EXPECT_EQ(compiler.iSymbolics(), static_cast<ITolvSymbolics*>(doc_));
    compiler.Initialize(false);
    // The repeat must open no second pane and leave no extra reference behind, which the counts
    // below would show.
    compiler.Initialize(false);
    ASSERT_EQ(host_->panes.size(), 1u) << "the pane is opened once per object";
    EXPECT_EQ(host_->panes[0].name, "Logic Compiler");
    EXPECT_TRUE(host_->panes[0].open);
    EXPECT_EQ(tolv::LiveReferences(), before + 3)
        << "document, symbolics and feature usage are held";
  }
  EXPECT_FALSE(host_->panes[0].open);
  EXPECT_EQ(tolv::LiveReferences(), before);
}

// Dirties several kinds of per-block state first, since anything that survived the second
// Initialize would leak from one block into the next.
TEST_F(VeskWriter, SecondInitializeGivesFreshCodeAndResetsBlockState) {
  Compiler().Initialize(false);
  const BYTE b[2] = {9, 9};
  Compiler().WriteByteBuffer(b, 2, false);
  State().m_labels["L1"] = std::make_unique<LabelEntry>(LabelEntry{1, 2, 3, 1});
  State().m_rungStarts.Add(5);
  State().m_fixups.AddFixup(1, 2, 3, 4);
  State().m_isParameterized = true;
  Compiler().Initialize(false);
  EXPECT_TRUE(Code().empty());
  EXPECT_EQ(State().m_byteCount, 0u);
  EXPECT_TRUE(State().m_labels.empty()) << "labels of the previous block";
  EXPECT_EQ(State().m_rungStarts.GetSize(), 0) << "rung starts of the previous block";
  EXPECT_TRUE(State().m_fixups.Fixups().empty());
  EXPECT_FALSE(State().m_isParameterized);
}

TEST_F(VeskWriter, InitializeReadsBlockTypeAndTargetIdentifier) {
  block_->GetHeader()->Basic()->SetBlockType(9);
  // The prefix takes 4 characters and the zeros 25, so the X stands at index 29. Both the prefix
  // and that character decide the flag: the cases below change one at a time and each turns it
  // off.
  std::string id = "VXQ#" + std::string(25, '0') + "X";
  doc_->targetIdentifiers["Blk"] = id;
  Compiler().Initialize(false);
  EXPECT_EQ(State().m_blockType, VESK_BLOCK_TYPE_9);
  EXPECT_TRUE(State().m_targetX);
  doc_->targetIdentifiers["Blk"] = "VXQ#" + std::string(25, '0') + "Y";
  Compiler().Initialize(false);
  EXPECT_FALSE(State().m_targetX);
  doc_->targetIdentifiers["Blk"] = "ABC#" + std::string(25, '0') + "X";
  Compiler().Initialize(false);
  EXPECT_FALSE(State().m_targetX);
}

TEST_F(VeskWriter, EntryOperationsBeforeInitializeDoNothing) {
  // Both start as true so that a call that wrote false to either would be noticed.
  bool started = true, ok = true;
  EXPECT_FALSE(Compiler().CheckAndCompileSTBlock(started, ok));
  EXPECT_TRUE(started);
  EXPECT_TRUE(ok);
  EXPECT_EQ(State().m_codeFile, nullptr);
}

TEST_F(VeskWriter, GetDetailsGivesHighestLAndPAndWritesTheSummaryUnlessQuiet) {
  Compiler().Initialize(false);
  // The figures are planted rather than compiled, so the test covers only how they are handed out.
  State().m_helper->SetHighestReferenceUsed(MOX_L, 12);
  State().m_helper->SetHighestReferenceUsed(MOX_P, 0x1234);
  State().m_blockFileCRC = 0xDEADBEEF;
  State().m_blockFileSize = 77;
  short l = 0, p = 0;
  unsigned long crc = 0, size = 0;
  EXPECT_TRUE(Compiler().GetDetails(l, p, crc, size, true));
  EXPECT_EQ(l, 12);
  EXPECT_EQ(p, 0x1234);
  EXPECT_EQ(crc, 0xDEADBEEFul);
  EXPECT_EQ(size, 77ul);
  // Checked between the two calls, so the single line found later can only come from the one that
  // is not quiet.
  EXPECT_TRUE(host_->AllLines().empty());
  EXPECT_TRUE(Compiler().GetDetails(l, p, crc, size, false));
  EXPECT_EQ(host_->AllLines(), (std::vector<std::string>{"Block size: 77 bytes. in block Blk"}));
}

TEST_F(VeskWriter, GetDetailsWithoutHelperGivesZeros) {
  // Nonzero starting values show that the zeros are really written and not just left over.
  short l = 5, p = 5;
  unsigned long crc = 1, size = 1;
  EXPECT_TRUE(Compiler().GetDetails(l, p, crc, size, true));
  EXPECT_EQ(l, 0);
  EXPECT_EQ(p, 0);
}

}  // namespace
