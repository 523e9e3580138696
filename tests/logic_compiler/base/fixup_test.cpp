// fixup_test.cpp - label and jump recording and the jump target fix-up of
// both generations, including targets too far for the 16-bit field.
#include <gtest/gtest.h>

#include "base/ebin_jumptarget.h"
#include "codegen/codegen_fixture.h"

namespace {

using namespace codegen_test;

// A helper of one generation and a zero-filled logic file of n bytes.
struct FixupFixture {
  FixupFixture(bool gen3, std::size_t n)
      : helper(SornGetCpuDefinitionForPlcType(gen3 ? 1 : 0)->GetInstructionSet(), gen3 ? 1 : 0),
        file(std::vector<BYTE>(n, 0).data(), static_cast<UINT>(n)),
        writer(&file) {
    EXPECT_EQ(helper.Initialize(1), 1);
  }
  Bytes At(std::size_t pos, std::size_t n) const {
    return Bytes(file.Data().begin() + pos, file.Data().begin() + pos + n);
  }
  EBin_Compile_Helper helper;
  CMemFile file;
  GFileReaderWriter writer;
};

TEST(JumpFixup, WorkedExample) {
  struct Case { bool gen3; Bytes field; };
  for (const auto& c : {Case{true, {0x1C, 0x00}}, Case{false, {0x9C, 0x10}}}) {
    FixupFixture f(c.gen3, 200);
    ASSERT_EQ(f.helper.SaveJumpPositionInPdt(7, 150), 1);
    ASSERT_EQ(f.helper.SaveLabelPositionInPdt(7, 180), 1);
    EXPECT_EQ(f.helper.DoJumpLabelFixupInPdt(&f.writer), 1);
    EXPECT_EQ(f.At(151, 2), c.field) << c.gen3;
  }
}

TEST(JumpFixup, BackwardJumpAndLastLabelWins) {
  FixupFixture f(true, 300);
  f.helper.SaveLabelPositionInPdt(3, 150);
  f.helper.SaveLabelPositionInPdt(3, 160);   // the later position wins
  f.helper.SaveJumpPositionInPdt(3, 250);
  EXPECT_EQ(f.helper.DoJumpLabelFixupInPdt(&f.writer), 1);
  EXPECT_EQ(f.At(251, 2), (Bytes{0xA4, 0xFF}));  // 160 - 250 - 2 = -92
}

TEST(JumpFixup, NothingToDoWithoutJumps) {
  FixupFixture f(true, 200);
  f.helper.SaveLabelPositionInPdt(1, 150);
  EXPECT_EQ(f.helper.DoJumpLabelFixupInPdt(&f.writer), 1);
  EXPECT_EQ(f.file.Data(), std::vector<BYTE>(200, 0));
}

TEST(JumpFixup, Refusals) {
  {  // jumps but no label at all
    FixupFixture f(true, 200);
    f.helper.SaveJumpPositionInPdt(1, 150);
    EXPECT_EQ(f.helper.DoJumpLabelFixupInPdt(&f.writer), 0);
  }
  {  // a label number above every recorded one: never read outside the table
    FixupFixture f(false, 200);
    f.helper.SaveLabelPositionInPdt(1, 160);
    f.helper.SaveJumpPositionInPdt(65535, 150);
    EXPECT_EQ(f.helper.DoJumpLabelFixupInPdt(&f.writer), 0);
  }
  {  // the first jump is fixed, the second's label is missing
    FixupFixture f(true, 200);
    f.helper.SaveLabelPositionInPdt(2, 180);
    f.helper.SaveJumpPositionInPdt(2, 150);
    f.helper.SaveJumpPositionInPdt(1, 160);
    EXPECT_EQ(f.helper.DoJumpLabelFixupInPdt(&f.writer), 0);
    EXPECT_EQ(f.At(151, 2), (Bytes{0x1C, 0x00}));
  }
  {  // a jump whose field lies past the end of the file
    FixupFixture f(true, 100);
    f.helper.SaveLabelPositionInPdt(1, 50);
    f.helper.SaveJumpPositionInPdt(1, 150);
    EXPECT_EQ(f.helper.DoJumpLabelFixupInPdt(&f.writer), 0);
    EXPECT_EQ(f.file.GetLength(), 100u);
  }
  {  // a null file
    FixupFixture f(true, 10);
    f.helper.SaveLabelPositionInPdt(1, 5);
    f.helper.SaveJumpPositionInPdt(1, 2);
    EXPECT_EQ(f.helper.DoJumpLabelFixupInPdt(nullptr), 0);
  }
}

TEST(JumpFixup, FarTargetsAreRefusedNotCut) {
  struct Case { bool gen3; DWORD jump, label; int ok; };
  const Case cases[] = {
      {true, 144, 144 + 32767 + 2, 1},    // largest forward displacement
      {true, 144, 144 + 32768 + 2, 0},
      {true, 144 + 32766, 144, 1},        // largest backward displacement (-32768)
      {true, 144 + 32767, 144, 0},
      {false, 144, 0xFFFF - 4072, 1},     // the field's largest value
      {false, 144, 0x10000 - 4072, 0},
  };
  for (const auto& c : cases) {
    FixupFixture f(c.gen3, 70000);
    f.helper.SaveLabelPositionInPdt(1, c.label);
    f.helper.SaveJumpPositionInPdt(1, c.jump);
    sorn::ConsoleRecorder console;
    EXPECT_EQ(f.helper.DoJumpLabelFixupInPdt(&f.writer), c.ok) << c.jump << " " << c.label;
    EXPECT_EQ(f.At(c.jump + 1, 2) != Bytes({0, 0}), c.ok == 1) << c.jump << " " << c.label;
    // Too large a block is the user's: a numbered error, no internal error.
    ASSERT_EQ(console.lines().size(), c.ok ? 0u : 1u);
    if (!c.ok) {
      EXPECT_EQ(console.lines()[0].code, 8289);
    }
  }
}

TEST(JumpFixup, TablesAreDroppedByAFullInitialize) {
  FixupFixture f(true, 200);
  f.helper.SaveJumpPositionInPdt(1, 150);
  ASSERT_EQ(f.helper.Initialize(1), 1);
  EXPECT_EQ(f.helper.DoJumpLabelFixupInPdt(&f.writer), 1);  // no jump left
}

}  // namespace
