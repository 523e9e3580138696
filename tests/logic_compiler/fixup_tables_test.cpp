// fixup_tables_test.cpp - label and jump tables and the jump target rule.
#include <gtest/gtest.h>

#include "ebin_jumplabeltables.h"

namespace {

// A label number with no record reads back as position 0, so 0 stands for "not recorded".
TEST(JumpLabelTables, LastLabelWinsAndUnknownIsZero) {
  ebin::JumpLabelTables t;
  EXPECT_FALSE(t.HasLabels());
  t.SaveLabel(7, 180);
  t.SaveLabel(3, 150);
  // Saving label 7 again replaces its 180 and leaves label 3 at 150.
  t.SaveLabel(7, 200);
  EXPECT_TRUE(t.HasLabels());
  EXPECT_EQ(t.LabelPosition(7), 200u);
  EXPECT_EQ(t.LabelPosition(3), 150u);
  EXPECT_EQ(t.LabelPosition(5), 0u);       // between recorded numbers
  EXPECT_EQ(t.LabelPosition(65535), 0u);   // beyond the table
  // The lookup of 65535 gave 0 just above; once saved, the same number is found.
  t.SaveLabel(65535, 9);
  EXPECT_EQ(t.LabelPosition(65535), 9u);
  // Jumps keep the order they were saved in, counted from 0, so index 1 is label 3 at 160.
  t.SaveJump(7, 150);
  t.SaveJump(3, 160);
  ASSERT_EQ(t.JumpCount(), 2u);
  EXPECT_EQ(t.JumpPosition(1), 160u);
  EXPECT_EQ(t.JumpLabel(1), 3u);
  t.Clear();
  EXPECT_FALSE(t.HasJumps());
  EXPECT_FALSE(t.HasLabels());
  EXPECT_EQ(t.LabelPosition(7), 0u);
}

TEST(JumpLabelTables, TargetFieldOfBothGenerations) {
  // With gen3 the field is label - jump - 2 as a signed 16-bit value: 180 - 150 - 2 = 28.
  // Otherwise it is label + 4072, unsigned, whatever the jump. An empty field means the result
  // does not fit 16 bits.
  struct Case { bool gen3; std::uint32_t jump, label; std::optional<std::uint16_t> field; };
  const Case cases[] = {
      {true, 150, 180, 28},                  // worked example
      {false, 150, 180, 4252},               // 180 + 4072 = 0x109C
      {true, 200, 150, 0xFFCC},              // backward: -52 in two's complement
      {true, 144, 144 + 32767 + 2, 32767},   // largest forward displacement
      {true, 144, 144 + 32768 + 2, std::nullopt},
      {true, 144 + 32766, 144, 0x8000},       // largest backward displacement
      {true, 144 + 32767, 144, std::nullopt},
      {false, 150, 0xFFFF - 4072, 0xFFFF},
      {false, 150, 0x10000 - 4072, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ebin::JumpTargetField(c.gen3, c.jump, c.label), c.field)
        << c.gen3 << " " << c.jump << " " << c.label;
}

}  // namespace
