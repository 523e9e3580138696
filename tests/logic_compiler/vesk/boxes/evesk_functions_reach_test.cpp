// Newer-family boxes: which of the input rules a box of the shipped
// instruction set can reach at a wired pin. The logic compiler README
// names the rules no box can reach and why; these checks hold the set to
// that, so a row that makes one reachable fails here and needs its own
// drawing test.
#include <gtest/gtest.h>

#include <string>

#include "sorn/instructionset.h"
#include "sorn/sorn_types.h"

namespace {

TEST(VeskBoxReach, NoInputOfTheSetRefusesAFlowOrNeedsAConstantOnARow) {
  HInstructionSet* set = SornGetInstructionSetByName("veskinstr");
  ASSERT_NE(set, nullptr);
  int inputs = 0, mustBeConstant = 0;
  for (const HInstructionDefinition* def : set->All()) {
    // A box is compiled only with a binary code (one without is refused
    // at its cell with 13036, before any input).
    if (!def || !(def->IsFunction() || def->IsFunctionBlock()) ||
        def->GetBinaryCode() == 0xFFFFFFFFu)
      continue;
    const std::string box = def->GetLDStr().GetString();
    for (int i = 0; i < def->GetInputOperandCount(); ++i) {
      const HOperandDetails* d = def->GetInputOperandDetails(i);
      if (!d) continue;
      ++inputs;
      // 13061 (an input that cannot take a flow): no input is marked so.
      EXPECT_TRUE(d->CanBeFlow()) << box << " input " << i;
      // 13058 at a wired pin: an input that takes a constant only has no
      // row of its own (the length of a data-initialisation box, taken
      // from its head).
      if (d->MustBeConstant()) {
        ++mustBeConstant;
        EXPECT_TRUE(d->IsVirtual()) << box << " input " << i;
      }
      // 13053 (a power flow of more than one bit): a flow or bit input is
      // one bit, its length fixed at one.
      if (const int type = static_cast<int>(d->GetDataType());
          type == DT_FLOW || type == DT_BIT || type == DT_BOOL) {
        EXPECT_EQ(d->GetLength(), 1) << box << " input " << i;
        EXPECT_FALSE(d->ArrayLengthCheckBasedOnLen()) << box << " input " << i;
      }
    }
  }
  // The scan saw the set's boxes, and the inputs the rule of 13058 is about.
  EXPECT_GT(inputs, 100);
  EXPECT_GT(mustBeConstant, 0);
}

}  // namespace
