// listwalker_motion_test.cpp - the motion and Modbus TCP builders of the
// list walker in ladder and IL form, as tables: the hints and proxies
// handed to the encoder in order, the refusals, and one block file of a
// ladder find home read through the block text form, byte for byte.
#include <gtest/gtest.h>

#include <utility>

#include "listcompile/builder_cases.h"
#include "listcompile/listwalker_fixture.h"

namespace {

using namespace lw_test;
using namespace builder_cases;

const char* const G3M = "MOX-1M";  // a find home without block, an IL form without IL id

constexpr MoxInstrId kFindHome = 760, kGoHome = 761, kBlending = 762, kJogging = 763,
                     kStopMotion = 764, kModbus = 765, kIlFindHome = 725, kIlGoHome = 726,
                     kIlBlending = 727, kIlJogging = 728, kIlStopMotion = 730, kIlModbus = 744,
                     kNoBlock = 766, kNoIlId = 767;

// The operands of the six blocks, as a ladder holds them (power-flow
// inputs empty) and as an IL block holds them (enable inputs as bits).
std::vector<EOperand> FindHomeIn(EOperand enable) {
  return {R(100, 40), R(50), enable, R(1), R(3, 4), R(5, 4), MB(1)};
}
const std::vector<EOperand> kSixOut = {Q(1), Q(2), Q(3), Q(4), R(20), Q(5)};
const std::vector<EOperand> kFiveOut = {Q(1), Q(2), Q(3), R(20), Q(5)};

TEST(ListWalkerMotionBuilders, LadderForms) {
  RunCases({
      {"find home", G3, 1, N, {{kFindHome, FindHomeIn(F()), kSixOut}}, 1, {"760 R50:2/1 R1:3/10 R3:3/2 R4:3/2 R5:3/2 R6:3/2 M1:1/1 R100:3/40 Q1:1/1 Q2:1/1 Q3:1/1 Q4:1/1 R20:3/2 Q5:1/1"}},
      {"find home with a DINT constant on input 4", G3, 1, N,
       {{kFindHome, {R(100, 40), R(50), F(), R(1), KD(0x12345), R(5, 4), MB(1)}, kSixOut}}, 1, {"760 R50:2/1 R1:3/10 #74565:4/2 #1:4/2 R5:3/2 R6:3/2 M1:1/1 R100:3/40 Q1:1/1 Q2:1/1 Q3:1/1 Q4:1/1 R20:3/2 Q5:1/1"}},
      {"go home", G3, 1, N,
       {{kGoHome, {R(100, 40), R(50), F(), R(1, 4), R(3, 4), R(5, 4)}, kSixOut}}, 1, {"761 R50:2/1 R1:3/2 R2:3/2 R3:3/2 R4:3/2 R5:3/2 R6:3/2 R100:3/40 Q1:1/1 Q2:1/1 Q3:1/1 Q4:1/1 R20:3/2 Q5:1/1"}},
      {"blending", G3, 1, N,
       {{kBlending, {R(100, 40), R(50), F(), R(51), MB(9), R(7)}, kSixOut}}, 1, {"762 R50:2/1 R51:2/1 M9:1/1 R7:3/2 R100:3/40 Q1:1/1 Q2:1/1 Q3:1/1 Q4:1/1 R20:3/2 Q5:1/1"}},
      {"jogging", G3, 1, N,
       {{kJogging, {R(100, 40), R(50), F(), F(), R(1, 4), R(3, 4), R(5, 4)}, kFiveOut}}, 1, {"763 R50:2/1 R1:3/2 R2:3/2 R3:3/2 R4:3/2 R5:3/2 R6:3/2 R100:3/40 Q1:1/1 Q2:1/1 Q3:1/1 R20:3/2 Q5:1/1"}},
      {"stop motion", G3, 1, N,
       {{kStopMotion, {R(100, 40), R(50), F(), MB(2), R(1, 4)}, kFiveOut}}, 1, {"764 R50:2/1 M2:1/1 R1:3/2 R2:3/2 R100:3/40 Q1:1/1 Q2:1/1 Q3:1/1 R20:3/2 Q5:1/1"}},
      {"Modbus TCP read/write", G3, 1, N,
       {{kModbus, {R(100, 24), F(), R(1), R(2), R(3), R(4), R(5), R(6), R(7), R(8)},
         {Q(1), Q(2), Q(3), R(20)}}},
       1, {"765 R1:3/2 R2:3/2 R3:3/2 R4:3/2 R5:3/2 R6:3/2 R7:3/2 R8:3/2 R100:3/24 Q1:1/1 Q2:1/1 Q3:1/1 R20:3/2"}},
  });
}

// In IL the hand-off of a block with ENO stores ENO after it (hint 24 and
// ST to the ENO bit), as for every such function.
TEST(ListWalkerMotionBuilders, IlForms) {
  RunCases({
      {"IL find home", G3, 2, N, {{kIlFindHome, FindHomeIn(I(1)), kSixOut}}, 1, {"hint 35=725", "7 I1:1/1", "760 R50:2/1 R1:3/10 R3:3/2 R4:3/2 R5:3/2 R6:3/2 M1:1/1 R100:3/40 Q1:1/1 Q2:1/1 Q3:1/1 Q4:1/1 R20:3/2 Q5:1/1", "hint 24=0", "13 M1001:1/2"}},
      {"IL go home", G3, 2, N,
       {{kIlGoHome, {R(100, 40), R(50), I(1), R(1, 4), R(3, 4), R(5, 4)}, kSixOut}}, 1, {"hint 36=726", "7 I1:1/1", "761 R50:2/1 R1:3/2 R2:3/2 R3:3/2 R4:3/2 R5:3/2 R6:3/2 R100:3/40 Q1:1/1 Q2:1/1 Q3:1/1 Q4:1/1 R20:3/2 Q5:1/1", "hint 24=0", "13 M1001:1/2"}},
      {"IL blending", G3, 2, N,
       {{kIlBlending, {R(100, 40), R(50), I(1), R(51), MB(9), R(7)}, kSixOut}}, 1, {"hint 37=727", "7 I1:1/1", "762 R50:2/1 R51:2/1 M9:1/1 R7:3/2 R100:3/40 Q1:1/1 Q2:1/1 Q3:1/1 Q4:1/1 R20:3/2 Q5:1/1", "hint 24=0", "13 M1001:1/2"}},
      {"IL jogging: two loads before the function", G3, 2, N,
       {{kIlJogging, {R(100, 40), R(50), I(1), I(2), R(1, 4), R(3, 4), R(5, 4)}, kFiveOut}}, 1, {"hint 38=728", "7 I1:1/1", "7 I2:1/1", "763 R50:2/1 R1:3/2 R2:3/2 R3:3/2 R4:3/2 R5:3/2 R6:3/2 R100:3/40 Q1:1/1 Q2:1/1 Q3:1/1 R20:3/2 Q5:1/1", "hint 24=0", "13 M1001:1/2"}},
      {"IL stop motion", G3, 2, N,
       {{kIlStopMotion, {R(100, 40), R(50), I(1), MB(2), R(1, 4)}, kFiveOut}}, 1, {"hint 39=730", "7 I1:1/1", "764 R50:2/1 M2:1/1 R1:3/2 R2:3/2 R100:3/40 Q1:1/1 Q2:1/1 Q3:1/1 R20:3/2 Q5:1/1", "hint 24=0", "13 M1001:1/2"}},
      {"IL Modbus TCP loads input 1", G3, 2, N,
       {{kIlModbus, {R(100, 24), I(1), R(1), R(2), R(3), R(4), R(5), R(6), R(7), R(8)},
         {Q(1), Q(2), Q(3), R(20)}}},
       1, {"hint 40=744", "7 I1:1/1", "765 R1:3/2 R2:3/2 R3:3/2 R4:3/2 R5:3/2 R6:3/2 R7:3/2 R8:3/2 R100:3/24 Q1:1/1 Q2:1/1 Q3:1/1 R20:3/2", "hint 24=0", "13 M1001:1/2"}},
      {"IL find home compiled as LD: no hint, the load and the function", G3, 2, T2,
       {{kIlFindHome, FindHomeIn(I(1)), kSixOut}}, 1, {"7 I1:1/1", "760 R50:2/1 R1:3/10 R3:3/2 R4:3/2 R5:3/2 R6:3/2 M1:1/1 R100:3/40 Q1:1/1 Q2:1/1 Q3:1/1 Q4:1/1 R20:3/2 Q5:1/1", "13 M1001:1/2"}},
  });
}

TEST(ListWalkerMotionBuilders, Refusals) {
  RunCases({
      {"ladder find home without control block", G3M, 1, N,
       {{kNoBlock, FindHomeIn(F()), kSixOut}}, 0, {}},
      {"IL find home without IL instruction: nothing emitted", G3M, 2, N,
       {{kNoIlId, FindHomeIn(I(1)), kSixOut}}, 0, {}},
      // Operands missing: refused before anything is written.
      {"IL find home with an operand missing", G3, 2, N,
       {{kIlFindHome, FindHomeIn(I(1)), {Q(1), Q(2), Q(3), Q(4), R(20)}}}, 0, {}},
      {"IL jogging with its second enable missing", G3, 2, N,
       {{kIlJogging, {R(100, 40), R(50), I(1)}, kFiveOut}}, 0, {}},
  });
}

}  // namespace
