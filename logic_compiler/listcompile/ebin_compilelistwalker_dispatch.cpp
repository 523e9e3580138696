// ebin_compilelistwalker_dispatch.cpp - EBin_CompileListWalker: the two
// dispatch tables that route an instruction to its builder, by proxy rule
// for simple instructions and by complex type for the rest.
// Layer: library (logic_compiler).
#include "base/ebin_compilehelper.h"
#include "base/ebin_errorreporter.h"
#include "base/ebin_ids.h"
#include "base/ebin_ruletable.h"
#include "codegen/ebin_compiler.h"
#include "listcompile/ebin_compilelistwalker.h"
#include "listcompile/ebin_compilelistwalker_faults.h"

using namespace logic_compiler::list_faults;

namespace {

using logic_compiler::ebin_ids::kComplexCallConditional;
using logic_compiler::ebin_ids::kIdMoveInteger;
using logic_compiler::ebin_ids::kIdMoveWord;
using logic_compiler::ebin_ids::kComplexDintOneInAccumOut;
using logic_compiler::ebin_ids::kComplexDintOneInAccumOutB;
using logic_compiler::ebin_ids::kComplexIlAccumIntCompare;
using logic_compiler::ebin_ids::kComplexIlAccumIntMath;
using logic_compiler::ebin_ids::kComplexIlBitOpLength;
using logic_compiler::ebin_ids::kComplexIlBitOpLengthB;
using logic_compiler::ebin_ids::kComplexIlBitPosition;
using logic_compiler::ebin_ids::kComplexIlBitSequencer;
using logic_compiler::ebin_ids::kComplexIlBitTest;
using logic_compiler::ebin_ids::kComplexIlBlending;
using logic_compiler::ebin_ids::kComplexIlCommRequest;
using logic_compiler::ebin_ids::kComplexIlDirectDintCompare;
using logic_compiler::ebin_ids::kComplexIlDirectDintMath;
using logic_compiler::ebin_ids::kComplexIlDirectDintMulDiv;
using logic_compiler::ebin_ids::kComplexIlDirectDintRange;
using logic_compiler::ebin_ids::kComplexIlDirectDintSearch;
using logic_compiler::ebin_ids::kComplexIlDirectIntCompare;
using logic_compiler::ebin_ids::kComplexIlDirectIntRange;
using logic_compiler::ebin_ids::kComplexIlDirectIntTwoIn;
using logic_compiler::ebin_ids::kComplexIlDirectIntTwoInB;
using logic_compiler::ebin_ids::kComplexIlDirectRealCompare;
using logic_compiler::ebin_ids::kComplexIlDirectRealMath;
using logic_compiler::ebin_ids::kComplexIlDirectSearchByte;
using logic_compiler::ebin_ids::kComplexIlDirectSearchWord;
using logic_compiler::ebin_ids::kComplexIlDrum;
using logic_compiler::ebin_ids::kComplexIlFindHome;
using logic_compiler::ebin_ids::kComplexIlGoHome;
using logic_compiler::ebin_ids::kComplexIlIntTwoInLengthOneOut;
using logic_compiler::ebin_ids::kComplexIlJogging;
using logic_compiler::ebin_ids::kComplexIlMaskCompare;
using logic_compiler::ebin_ids::kComplexIlModbusTcp;
using logic_compiler::ebin_ids::kComplexIlNestedIntCompare;
using logic_compiler::ebin_ids::kComplexIlNestedIntMath;
using logic_compiler::ebin_ids::kComplexIlNot;
using logic_compiler::ebin_ids::kComplexIlPid;
using logic_compiler::ebin_ids::kComplexIlReturn;
using logic_compiler::ebin_ids::kComplexIlScale;
using logic_compiler::ebin_ids::kComplexIlSequenceRecord;
using logic_compiler::ebin_ids::kComplexIlShift;
using logic_compiler::ebin_ids::kComplexIlShiftRegisterBit;
using logic_compiler::ebin_ids::kComplexIlShiftRegisterWord;
using logic_compiler::ebin_ids::kComplexIlStopMotion;
using logic_compiler::ebin_ids::kComplexIlTimerCounter;
using logic_compiler::ebin_ids::kComplexIlTimerCounterB;
using logic_compiler::ebin_ids::kComplexIntOneInAccumOut;
using logic_compiler::ebin_ids::kComplexIntOneInAccumOutB;
using logic_compiler::ebin_ids::kComplexIntOneInAccumOutC;
using logic_compiler::ebin_ids::kComplexIntOneInAccumOutD;
using logic_compiler::ebin_ids::kComplexIntOneInAccumOutE;
using logic_compiler::ebin_ids::kComplexJumpConditional;
using logic_compiler::ebin_ids::kComplexKvtc2DintOneInAccumOut;
using logic_compiler::ebin_ids::kComplexKvtc2DintOneInAccumOutB;
using logic_compiler::ebin_ids::kComplexKvtc2IlAccumIntMath;
using logic_compiler::ebin_ids::kComplexKvtc2IlBitOpLength;
using logic_compiler::ebin_ids::kComplexKvtc2IlBitOpLengthB;
using logic_compiler::ebin_ids::kComplexKvtc2IlBitPosition;
using logic_compiler::ebin_ids::kComplexKvtc2IlBitTest;
using logic_compiler::ebin_ids::kComplexKvtc2IlCommRequest;
using logic_compiler::ebin_ids::kComplexKvtc2IlDirectDintCompare;
using logic_compiler::ebin_ids::kComplexKvtc2IlDirectDintMath;
using logic_compiler::ebin_ids::kComplexKvtc2IlDirectDintRange;
using logic_compiler::ebin_ids::kComplexKvtc2IlDirectDintSearch;
using logic_compiler::ebin_ids::kComplexKvtc2IlDirectIntCompare;
using logic_compiler::ebin_ids::kComplexKvtc2IlDirectIntRange;
using logic_compiler::ebin_ids::kComplexKvtc2IlDirectIntTwoIn;
using logic_compiler::ebin_ids::kComplexKvtc2IlDirectIntTwoInB;
using logic_compiler::ebin_ids::kComplexKvtc2IlDirectSearchByte;
using logic_compiler::ebin_ids::kComplexKvtc2IlDirectSearchWord;
using logic_compiler::ebin_ids::kComplexKvtc2IlMaskCompare;
using logic_compiler::ebin_ids::kComplexKvtc2IlNestedIntMath;
using logic_compiler::ebin_ids::kComplexKvtc2IlShiftRegisterBit;
using logic_compiler::ebin_ids::kComplexKvtc2JumpConditional;
using logic_compiler::ebin_ids::kComplexKvtc2NotBlock;
using logic_compiler::ebin_ids::kComplexKvtc2Xor;
using logic_compiler::ebin_ids::kComplexKvtc2XorBlock;
using logic_compiler::ebin_ids::kComplexLoadEno;
using logic_compiler::ebin_ids::kComplexLoadInt;
using logic_compiler::ebin_ids::kComplexMove;
using logic_compiler::ebin_ids::kComplexNotBlock;
using logic_compiler::ebin_ids::kComplexRealOneInAccumOut;
using logic_compiler::ebin_ids::kComplexRealOneInAccumOutB;
using logic_compiler::ebin_ids::kComplexRealOneInAccumOutC;
using logic_compiler::ebin_ids::kComplexReturnConditional;
using logic_compiler::ebin_ids::kComplexStoreDint;
using logic_compiler::ebin_ids::kComplexStoreInt;
using logic_compiler::ebin_ids::kComplexStoreReal;
using logic_compiler::ebin_ids::kComplexStoreWord;
using logic_compiler::ebin_ids::kComplexXor;
using logic_compiler::ebin_ids::kComplexXorBlock;
using logic_compiler::ebin_ids::kRuleArrayMove;
using logic_compiler::ebin_ids::kRuleArrayMoveBool;
using logic_compiler::ebin_ids::kRuleArrayMoveBytes;
using logic_compiler::ebin_ids::kRuleBitMask;
using logic_compiler::ebin_ids::kRuleBitSequencer;
using logic_compiler::ebin_ids::kRuleBitTest;
using logic_compiler::ebin_ids::kRuleBlending;
using logic_compiler::ebin_ids::kRuleBlockClear;
using logic_compiler::ebin_ids::kRuleBlockMoveDint;
using logic_compiler::ebin_ids::kRuleBlockMoveDword;
using logic_compiler::ebin_ids::kRuleBlockMoveInt;
using logic_compiler::ebin_ids::kRuleBlockMoveReal;
using logic_compiler::ebin_ids::kRuleCall;
using logic_compiler::ebin_ids::kRuleCoil;
using logic_compiler::ebin_ids::kRuleCommRequest;
using logic_compiler::ebin_ids::kRuleComment;
using logic_compiler::ebin_ids::kRuleContact;
using logic_compiler::ebin_ids::kRuleDintCompare;
using logic_compiler::ebin_ids::kRuleDintMulDiv;
using logic_compiler::ebin_ids::kRuleDintOneInOneOut;
using logic_compiler::ebin_ids::kRuleDintRange;
using logic_compiler::ebin_ids::kRuleDintSearch;
using logic_compiler::ebin_ids::kRuleDintTwoInOneOut;
using logic_compiler::ebin_ids::kRuleDoIo;
using logic_compiler::ebin_ids::kRuleDrum;
using logic_compiler::ebin_ids::kRuleEndMcr;
using logic_compiler::ebin_ids::kRuleFindHome;
using logic_compiler::ebin_ids::kRuleFixedBit;
using logic_compiler::ebin_ids::kRuleGoHome;
using logic_compiler::ebin_ids::kRuleIlTimerCounter;
using logic_compiler::ebin_ids::kRuleIlTimerCounterB;
using logic_compiler::ebin_ids::kRuleIntCompare;
using logic_compiler::ebin_ids::kRuleIntOneInLength;
using logic_compiler::ebin_ids::kRuleIntThreeIn;
using logic_compiler::ebin_ids::kRuleIntToBcd;
using logic_compiler::ebin_ids::kRuleIntTwoInOneOut;
using logic_compiler::ebin_ids::kRuleJogging;
using logic_compiler::ebin_ids::kRuleJump;
using logic_compiler::ebin_ids::kRuleKvtc2ArrayMove;
using logic_compiler::ebin_ids::kRuleKvtc2ArrayMoveBool;
using logic_compiler::ebin_ids::kRuleKvtc2ArrayMoveBytes;
using logic_compiler::ebin_ids::kRuleKvtc2BitMask;
using logic_compiler::ebin_ids::kRuleKvtc2BitSequencer;
using logic_compiler::ebin_ids::kRuleKvtc2BitTest;
using logic_compiler::ebin_ids::kRuleKvtc2BlockMoveInt;
using logic_compiler::ebin_ids::kRuleKvtc2Call;
using logic_compiler::ebin_ids::kRuleKvtc2CommRequest;
using logic_compiler::ebin_ids::kRuleKvtc2Counter;
using logic_compiler::ebin_ids::kRuleKvtc2DintCompare;
using logic_compiler::ebin_ids::kRuleKvtc2DintOneInOneOut;
using logic_compiler::ebin_ids::kRuleKvtc2DintRange;
using logic_compiler::ebin_ids::kRuleKvtc2DintSearch;
using logic_compiler::ebin_ids::kRuleKvtc2DintTwoInOneOut;
using logic_compiler::ebin_ids::kRuleKvtc2DoIo;
using logic_compiler::ebin_ids::kRuleKvtc2IlCounter;
using logic_compiler::ebin_ids::kRuleKvtc2IlOnDelayTimer;
using logic_compiler::ebin_ids::kRuleKvtc2IntCompare;
using logic_compiler::ebin_ids::kRuleKvtc2IntLengthNoOut;
using logic_compiler::ebin_ids::kRuleKvtc2IntOneInLength;
using logic_compiler::ebin_ids::kRuleKvtc2IntOneInOneOut;
using logic_compiler::ebin_ids::kRuleKvtc2IntThreeIn;
using logic_compiler::ebin_ids::kRuleKvtc2IntTwoInOneOut;
using logic_compiler::ebin_ids::kRuleKvtc2Jump;
using logic_compiler::ebin_ids::kRuleKvtc2JumpN;
using logic_compiler::ebin_ids::kRuleKvtc2Label;
using logic_compiler::ebin_ids::kRuleKvtc2LabelN;
using logic_compiler::ebin_ids::kRuleKvtc2MaskCompare;
using logic_compiler::ebin_ids::kRuleKvtc2MoveBool;
using logic_compiler::ebin_ids::kRuleKvtc2NonNestedMcr;
using logic_compiler::ebin_ids::kRuleKvtc2NumberedMcr;
using logic_compiler::ebin_ids::kRuleKvtc2Pid;
using logic_compiler::ebin_ids::kRuleKvtc2SearchByte;
using logic_compiler::ebin_ids::kRuleKvtc2SearchWord;
using logic_compiler::ebin_ids::kRuleKvtc2ServiceRequest;
using logic_compiler::ebin_ids::kRuleKvtc2Shift;
using logic_compiler::ebin_ids::kRuleKvtc2ShiftRegisterBit;
using logic_compiler::ebin_ids::kRuleKvtc2ShiftRegisterWord;
using logic_compiler::ebin_ids::kRuleKvtc2Timer;
using logic_compiler::ebin_ids::kRuleLabel;
using logic_compiler::ebin_ids::kRuleMaskCompare;
using logic_compiler::ebin_ids::kRuleMcr;
using logic_compiler::ebin_ids::kRuleModbusTcp;
using logic_compiler::ebin_ids::kRuleMoveBool;
using logic_compiler::ebin_ids::kRuleMoveOne;
using logic_compiler::ebin_ids::kRuleNoOperands;
using logic_compiler::ebin_ids::kRulePid;
using logic_compiler::ebin_ids::kRuleRealCompare;
using logic_compiler::ebin_ids::kRuleRealOneInOneOut;
using logic_compiler::ebin_ids::kRuleRealToInt;
using logic_compiler::ebin_ids::kRuleRealTwoInOneOut;
using logic_compiler::ebin_ids::kRuleScale;
using logic_compiler::ebin_ids::kRuleSearchByte;
using logic_compiler::ebin_ids::kRuleSearchWord;
using logic_compiler::ebin_ids::kRuleSequenceRecord;
using logic_compiler::ebin_ids::kRuleServiceRequest;
using logic_compiler::ebin_ids::kRuleShift;
using logic_compiler::ebin_ids::kRuleShiftRegisterBit;
using logic_compiler::ebin_ids::kRuleShiftRegisterWord;
using logic_compiler::ebin_ids::kRuleStopMotion;
using logic_compiler::ebin_ids::kRuleTimerCounter;
using logic_compiler::ebin_ids::kRuleTransitionCoil;
using logic_compiler::ebin_ids::kRuleTypedTimerCounter;

using Shape = logic_compiler::listwalk::FunctionShape;
using Form = logic_compiler::listwalk::AccumulatorForm;
using Motion = logic_compiler::listwalk::MotionBlock;

}  // namespace

// Builds a message for the debug output and then returns the refusal that RefuseNotCompiled
// produces, so the caller passes this result straight up as its own. CreateProxyForSimpleType
// calls it when its table has no row for the rule. The argument names the dispatch that failed and
// is appended to the text as it stands, so it has to bring its own leading spaces.
int EBin_CompileListWalker::PostNotHandled(const char* form) {
  // The three pointers are tested here only for the sake of the message. When one of them is null
  // the text is skipped, but control still reaches the refusal below, so a missing reporter can't
  // turn an instruction without a builder into a success.
  if (Reporter() && Proxy() && Proxy()->definition) {
    CString text;
    Proxy()->definition->GetMnemonic(text);
    text += form;
    // The pieces are joined without a separator, which is why both endings begin with a space.
    // With a mnemonic of ABC, the argument "  [Simple]" and a generation-2 target, the finished
    // text is "ABC  [Simple] KVTC2 not handled by compiler in debug".
    text += Generation2() ? " KVTC2 not handled by compiler in debug"
                          : " KVTC3 not handled by compiler in debug";
    Reporter()->PostMessageA(text.GetString());
  }
  // The instruction set pairs the instruction with a form no builder takes:
  // the user's block cannot be compiled for this CPU, said with a number.
  return RefuseNotCompiled("the list compiler has no builder for its form");
}

// The builder of each proxy rule (98 rule values onto 67 builders, a builder
// a function or a form with its data), in rising order of the rule; a rule
// outside the table is posted as not handled.
// Long as a table is: one row a rule, no logic between them.
int EBin_CompileListWalker::CreateProxyForSimpleType() {
  // The proxy and its definition are dereferenced below to fetch the rule. The encoder isn't used
  // in this function itself; testing it here stops the dispatch before a builder has started to
  // fill slots or pass off instructions. The helper is not part of this test, and
  // CreateProxyForBooleanFixedBit checks it for itself.
  if (!Proxy() || !Proxy()->definition || !Encoder()) return InternalError(kNotSetUp);
  using W = EBin_CompileListWalker;
  // A function's operand shape: the row of its builder.
  static constexpr auto kShape = &W::BuildFunctionShape;
  // Every row holds a member function without parameters, so a builder that takes data is wrapped
  // in Build, which fixes the data as template arguments: kRuleMoveBool becomes LdMoveBoolForm
  // with 0 and kRuleKvtc2MoveBool the same function with 1. Rows follow the numeric value of the
  // rule, not its name or generation, which is why kRuleJump stands among the KVTC2 rows. The IL
  // timer and counter rules have no row here, because CreateProxyForIlTimerCounterByRule handles
  // them after the complex dispatch.
  static constexpr logic_compiler::RuleEntry<int (W::*)()> kBuilders[] = {
      {kRuleKvtc2ArrayMove, &W::CreateProxyForNormalArrayMove},
      {kRuleKvtc2ArrayMoveBool, &W::Build<&W::ArrayMoveBoolForm, 1>},
      {kRuleKvtc2ArrayMoveBytes, &W::CreateProxyForNormalArrayMove},
      {kRuleKvtc2BlockMoveInt, &W::CreateProxyForKvtc2LDIntegerBlockMove},
      {kRuleKvtc2Call, &W::Build<&W::BuildFunctionShape, Shape::kKvtc2Call>},
      {kRuleJump, &W::CreateProxyForKVTC3Control},
      {kRuleKvtc2CommRequest, &W::CreateProxyForCommunicationRequestForm},
      {kRuleKvtc2Counter, &W::CreateProxyForKvtc2LdCounter},
      {kRuleKvtc2DoIo, &W::CreateProxyForDoIo},
      {kRuleKvtc2IntCompare, &W::Build<kShape, Shape::kTwoIntegersNoOutput>},
      {kRuleKvtc2IntThreeIn, &W::BuildKvtc2ThreeInputShape},
      {kRuleKvtc2DintSearch, &W::Build<&W::CreateProxyForDintSearchForm, 0>},
      {kRuleKvtc2SearchWord, &W::Build<&W::LdSearchForm, 0>},
      {kRuleKvtc2SearchByte, &W::Build<&W::LdSearchForm, 1>},
      {kRuleKvtc2DintRange, &W::Build<kShape, Shape::kKvtc2DintRange>},
      {kRuleKvtc2BitTest, &W::Build<kShape, Shape::kBitTestSetClear>},
      {kRuleKvtc2BitSequencer, &W::CreateProxyForLDBitSequencer},
      {kRuleKvtc2BitMask, &W::Build<kShape, Shape::kRotate>},
      {kRuleKvtc2DintCompare, &W::Build<kShape, Shape::kKvtc2TwoDintsNoOutput>},
      {kRuleKvtc2MaskCompare, &W::Build<kShape, Shape::kKvtc2MaskCompare>},
      {kRuleKvtc2IntTwoInOneOut, &W::Build<kShape, Shape::kKvtc2TwoIntegersOneOutput>},
      {kRuleKvtc2DintTwoInOneOut, &W::Build<kShape, Shape::kKvtc2TwoDintsOneOutput>},
      {kRuleKvtc2IntLengthNoOut, &W::Build<kShape, Shape::kKvtc2LengthNoOutput>},
      {kRuleKvtc2IntOneInLength, &W::Build<kShape, Shape::kKvtc2LengthOneOutput>},
      {kRuleKvtc2MoveBool, &W::Build<&W::LdMoveBoolForm, 1>},
      {kRuleKvtc2Shift, &W::Build<kShape, Shape::kShift>},
      {kRuleKvtc2IntOneInOneOut, &W::Build<kShape, Shape::kIntegerInOut>},
      {kRuleKvtc2DintOneInOneOut, &W::Build<kShape, Shape::kKvtc2DintInOut>},
      {kRuleKvtc2Jump, &W::CreatProxyForKvtc2Jump},
      {kRuleKvtc2JumpN, &W::CreatProxyForKvtc2Jump},
      {kRuleKvtc2Label, &W::CreatProxyForKvtc2Label},
      {kRuleKvtc2LabelN, &W::CreatProxyForKvtc2Label},
      {kRuleKvtc2NumberedMcr, &W::CreateProxyForKVTC2McrN},
      {kRuleKvtc2NonNestedMcr, &W::Build<&W::BuildFunctionShape, Shape::kKvtc2NonNestedMcr>},
      {kRuleKvtc2Pid, &W::CreateProxyForLdPid},
      {kRuleKvtc2ShiftRegisterBit, &W::CreateProxyForShiftRegisterBit},
      {kRuleKvtc2ShiftRegisterWord, &W::CreateProxyForShiftRegisterWord},
      {kRuleKvtc2ServiceRequest, &W::Build<kShape, Shape::kTwoIntegersNoOutput>},
      {kRuleKvtc2Timer, &W::CreateProxyForKvtc2LdTimer},
      {kRuleArrayMove, &W::CreateProxyForNormalArrayMove},
      {kRuleArrayMoveBool, &W::Build<&W::ArrayMoveBoolForm, 0>},
      {kRuleArrayMoveBytes, &W::CreateProxyForNormalArrayMove},
      {kRuleBlockMoveInt, &W::CreateProxyForLDIntegerBlockMove},
      {kRuleBlockMoveReal, &W::Build<&W::CreateProxyForBlockMoveOf32Bit, 1>},
      {kRuleLabel, &W::CreateProxyForKVTC3Control},
      {kRuleMcr, &W::CreateProxyForKVTC3Control},
      {kRuleCommRequest, &W::CreateProxyForCommunicationRequestForm},
      {kRuleTimerCounter, &W::CreateProxyForStandardTimerCounter},
      {kRuleDoIo, &W::CreateProxyForDoIo},
      {kRuleDrum, &W::CreateProxyForSarnLdDrum},
      {kRuleFixedBit, &W::CreateProxyForBooleanFixedBit},
      {kRuleContact, &W::CreateProxyForBooleanContact},
      {kRuleIntCompare, &W::Build<kShape, Shape::kTwoIntegersNoOutput>},
      {kRuleIntThreeIn, &W::Build<kShape, Shape::kThreeIntegers>},
      {kRuleDintSearch, &W::Build<&W::CreateProxyForDintSearchForm, 0>},
      {kRuleSearchWord, &W::Build<&W::LdSearchForm, 0>},
      {kRuleSearchByte, &W::Build<&W::LdSearchForm, 1>},
      {kRuleDintRange, &W::Build<kShape, Shape::kDintRange>},
      {kRuleBitTest, &W::Build<kShape, Shape::kBitTestSetClear>},
      {kRuleBitSequencer, &W::CreateProxyForLDBitSequencer},
      {kRuleBitMask, &W::Build<kShape, Shape::kRotate>},
      {kRuleRealCompare, &W::Build<kShape, Shape::kTwoRealsNoOutput>},
      {kRuleDintCompare, &W::Build<kShape, Shape::kTwoDintsNoOutput>},
      {kRuleMaskCompare, &W::Build<kShape, Shape::kMaskCompare>},
      {kRuleIntTwoInOneOut, &W::Build<kShape, Shape::kTwoIntegersOneOutput>},
      {kRuleDintMulDiv, &W::Build<kShape, Shape::kDintMulDiv>},
      {kRuleRealTwoInOneOut, &W::Build<kShape, Shape::kTwoRealsOneOutput>},
      {kRuleDintTwoInOneOut, &W::Build<kShape, Shape::kTwoDintsOneOutput>},
      {kRuleMoveOne, &W::Build<kShape, Shape::kIntegerInOut>},
      {kRuleBlockClear, &W::CreateProxyForBlockClear},
      {kRuleIntOneInLength, &W::Build<kShape, Shape::kLengthOneOutput>},
      {kRuleMoveBool, &W::Build<&W::LdMoveBoolForm, 0>},
      {kRuleShift, &W::Build<kShape, Shape::kShift>},
      {kRuleIntToBcd, &W::Build<kShape, Shape::kIntegerInOut>},
      {kRuleDintOneInOneOut, &W::Build<kShape, Shape::kDintInOut>},
      {kRuleRealOneInOneOut, &W::Build<kShape, Shape::kRealInOut>},
      {kRuleEndMcr, &W::CreateProxyForKVTC3Control},
      {kRuleCall, &W::CreateProxyForKVTC3Control},
      {kRuleRealToInt, &W::Build<kShape, Shape::kRealToWord>},
      {kRuleComment, &W::CreateProxyForKVTC3Control},
      {kRuleNoOperands, &W::CreateProxyForInstructionWithNoOperands},
      {kRuleCoil, &W::CreateProxyForBooleanCoil},
      {kRuleTransitionCoil, &W::CreateProxyForBooleanCoil},
      {kRulePid, &W::CreateProxyForLdPid},
      {kRuleScale, &W::Build<kShape, Shape::kScale>},
      {kRuleSequenceRecord, &W::Build<kShape, Shape::kOneWord>},
      {kRuleShiftRegisterBit, &W::CreateProxyForShiftRegisterBit},
      {kRuleShiftRegisterWord, &W::CreateProxyForShiftRegisterWord},
      {kRuleServiceRequest, &W::Build<kShape, Shape::kTwoIntegersNoOutput>},
      {kRuleTypedTimerCounter, &W::CreateProxyForStandardTimerCounter},
      {kRuleBlockMoveDint, &W::Build<&W::CreateProxyForBlockMoveOf32Bit, 0>},
      {kRuleBlockMoveDword, &W::Build<&W::CreateProxyForBlockMoveOf32Bit, 0>},
      {kRuleFindHome, &W::Build<&W::CreateProxyForMotionLadder, Motion::kFindHome>},
      {kRuleGoHome, &W::Build<&W::CreateProxyForMotionLadder, Motion::kGoHome>},
      {kRuleBlending, &W::Build<&W::CreateProxyForMotionLadder, Motion::kBlending>},
      {kRuleJogging, &W::Build<&W::CreateProxyForMotionLadder, Motion::kJogging>},
      {kRuleStopMotion, &W::Build<&W::CreateProxyForMotionLadder, Motion::kStopMotion>},
      {kRuleModbusTcp, &W::Build<&W::CreateProxyForMotionLadder, Motion::kModbusTcp>},
  };
  // The table is constexpr, so its order is tested while compiling: a row put in the wrong place
  // or a rule entered twice stops the build. The test says nothing about completeness. A rule that
  // has no row still compiles and shows up only at run time, when the lookup finds nothing and
  // PostNotHandled refuses the instruction.
  static_assert(logic_compiler::RuleTableSorted(kBuilders), "rules in rising order, each once");
  // The index is computed from kBuilders at compile time, so a new row needs no second edit here.
  // Being static constexpr, it is also not rebuilt for each instruction that passes through the
  // dispatch.
  static constexpr auto kByRule = logic_compiler::RuleIndex<256>(kBuilders);
  // The key is the proxy rule of the definition, not the instruction's id, so instructions with
  // the same rule share one builder. A builder that must tell them apart looks at the id itself:
  // CreateProxyForBooleanFixedBit uses it to find the offset of the bit, and
  // CreateProxyForKVTC3Control to decide whether IL needs an always-on load in front. Giving a
  // further control rule that builder therefore doesn't give its instruction the load.
  const auto* row =
      logic_compiler::FindRule(kBuilders, kByRule, Proxy()->definition->GetProxyRule());
  // A null row means that the rule isn't in the table. Otherwise the builder runs on this same
  // walker, and its result is returned unchanged, so a failure inside it reaches the caller as it
  // was reported. The parentheses around the member access are required, because a call binds
  // tighter than the ->* operator.
  return row ? (this->*row->build)() : PostNotHandled("  [Simple]");
}

// The builder of each complex type (90 complex types onto 67 builders, a
// builder a function or a form with its data), in rising order of the type;
// the timer and counter types choose theirs by rule.
// Long as a table is: one row a type, no logic between them.
int EBin_CompileListWalker::CreateProxyForComplexType() {
  // Code further down relies on this test. CreateProxyForIlTimerCounterByRule reads the definition
  // without checking it again, and ReadIlTimerCounterInputs calls the encoder directly to emit its
  // hint. Removing one of the three conditions would let a null pointer reach them.
  if (!Proxy() || !Proxy()->definition || !Encoder()) return InternalError(kNotSetUp);
  using W = EBin_CompileListWalker;
  // The template arguments belong to the builder they are given to, and their order differs
  // between builders. For IlLengthBitOp the first number is 1 in the KVTC2 rows and the second is
  // 1 in the bit test rows, so the KVTC2 bit test is 1, 1 and the KVTC3 one 0, 1. For
  // IlDirectTwoInputsIntoAccumulator it is the second number that is 1 in the KVTC2 rows, and the
  // first marks the bit position rows. Copying a pair from one builder to another would mix up the
  // two meanings.
  static constexpr logic_compiler::RuleEntry<int (W::*)()> kBuilders[] = {
      {kComplexXorBlock, &W::CreateProxyForComplexXorBlock},
      {kComplexKvtc2XorBlock, &W::CreateProxyForComplexXorBlock},
      {kComplexXor, &W::CreateProxyForComplexXor},
      {kComplexKvtc2Xor, &W::CreateProxyForComplexXor},
      {kComplexRealOneInAccumOut, &W::Build<&W::BuildAccumulatorForm, Form::kRealIn>},
      {kComplexKvtc2DintOneInAccumOut, &W::Build<&W::BuildAccumulatorForm, Form::kKvtc2DintIn>},
      {kComplexDintOneInAccumOut, &W::Build<&W::BuildAccumulatorForm, Form::kDintIn>},
      {kComplexIntOneInAccumOut, &W::Build<&W::BuildAccumulatorForm, Form::kIntegerIn>},
      {kComplexIntOneInAccumOutB, &W::Build<&W::BuildAccumulatorForm, Form::kIntegerIn>},
      {kComplexIlTimerCounter, &W::CreateProxyForIlTimerCounterByRule},
      {kComplexStoreWord, &W::Build<&W::ComplexWordMove, kIdMoveWord, 1>},
      {kComplexStoreReal, &W::Build<&W::ComplexDoubleStore, kHintIlStoreReal>},
      {kComplexStoreInt, &W::Build<&W::ComplexWordMove, kIdMoveInteger, 1>},
      {kComplexStoreDint, &W::Build<&W::ComplexDoubleStore, kHintIlStoreDint>},
      {kComplexIlShiftRegisterWord, &W::CreateProxyForILShiftRegisterWord},
      {kComplexKvtc2IlShiftRegisterBit, &W::CreateProxyForKvtc2ILShiftRegisterBit},
      {kComplexIlShiftRegisterBit, &W::CreateProxyForILShiftRegisterBit},
      {kComplexIlSequenceRecord, &W::CreateProxyForIlSeqEventRecord},
      {kComplexIlDirectDintSearch, &W::Build<&W::CreateProxyForDintSearchForm, 1>},
      {kComplexIlDirectSearchByte, &W::Build<&W::IlDirectSearch, 1>},
      {kComplexKvtc2IlDirectDintSearch, &W::Build<&W::CreateProxyForDintSearchForm, 1>},
      {kComplexKvtc2IlDirectSearchByte, &W::Build<&W::IlDirectSearch, 1>},
      {kComplexIlDirectSearchWord, &W::Build<&W::IlDirectSearch, 0>},
      {kComplexKvtc2IlDirectSearchWord, &W::Build<&W::IlDirectSearch, 0>},
      {kComplexIlScale, &W::CreateProxyForILScale16},
      {kComplexRealOneInAccumOutB, &W::Build<&W::BuildAccumulatorForm, Form::kRealIn>},
      {kComplexIntOneInAccumOutC, &W::Build<&W::BuildAccumulatorForm, Form::kIntegerIn>},
      {kComplexIntOneInAccumOutD, &W::Build<&W::BuildAccumulatorForm, Form::kIntegerIn>},
      {kComplexKvtc2DintOneInAccumOutB, &W::Build<&W::BuildAccumulatorForm, Form::kKvtc2DintIn>},
      {kComplexDintOneInAccumOutB, &W::Build<&W::BuildAccumulatorForm, Form::kDintIn>},
      {kComplexIlReturn, &W::CreateProxyForIlReturn},
      {kComplexIlAccumIntCompare, &W::Build<&W::BuildAccumulatorForm, Form::kIntegerRelational>},
      {kComplexIlDirectDintRange, &W::CreateProxyForIlDirectDintRange},
      {kComplexKvtc2IlDirectDintRange, &W::CreateProxyForKvtc2IlDirectDintRange},
      {kComplexIlDirectIntRange, &W::CreateProxyForIlDirectIntegerRange},
      {kComplexKvtc2IlDirectIntRange, &W::CreateProxyForIlDirectIntegerRange},
      {kComplexIlPid, &W::CreateProxyForIlPid},
      {kComplexNotBlock, &W::CreateProxyForComplexNotBlock},
      {kComplexRealOneInAccumOutC, &W::Build<&W::BuildAccumulatorForm, Form::kRealIn>},
      {kComplexIlNot, &W::CreateProxyForIlComplexBooleanNot},
      {kComplexIlNestedIntCompare, &W::Build<&W::BuildAccumulatorForm, Form::kIntegerNestedRelational>},
      {kComplexKvtc2IlNestedIntMath, &W::Build<&W::BuildAccumulatorForm, Form::kKvtc2IntegerNestedMath>},
      {kComplexIlNestedIntMath, &W::Build<&W::BuildAccumulatorForm, Form::kIntegerNestedMath>},
      {kComplexMove, &W::CreateProxyForComplexMove},
      {kComplexIlDirectRealMath, &W::CreateProxyForMathRealDirect},
      {kComplexKvtc2IlDirectIntTwoIn, &W::Build<&W::IlDirectTwoInputsIntoAccumulator, 0, 1>},
      {kComplexIlDirectIntTwoIn, &W::Build<&W::IlDirectTwoInputsIntoAccumulator, 0, 0>},
      {kComplexKvtc2IlAccumIntMath, &W::Build<&W::BuildAccumulatorForm, Form::kKvtc2IntegerMath>},
      {kComplexIlAccumIntMath, &W::Build<&W::BuildAccumulatorForm, Form::kIntegerMath>},
      {kComplexIlDirectDintMath, &W::CreateProxyForMathDintDirect},
      {kComplexIlDirectDintMulDiv, &W::CreateProxyForILDintMulDivModDirect},
      {kComplexKvtc2IlDirectDintMath, &W::CreateProxyForKvtc2MathDintDirect},
      {kComplexKvtc2IlMaskCompare, &W::Build<&W::IlMaskCompareForm, 0, 1>},
      {kComplexIlMaskCompare, &W::Build<&W::IlMaskCompareForm, 1, 0>},
      {kComplexLoadInt, &W::Build<&W::ComplexWordMove, kIdMoveInteger, 0>},
      {kComplexLoadEno, &W::CreateAnIlLoadEno},
      {kComplexJumpConditional, &W::Build<&W::ConditionalCallOrJump, 0>},
      {kComplexKvtc2JumpConditional, &W::Build<&W::ConditionalCallOrJump, 0>},
      {kComplexIlDrum, &W::CreateProxyForForSarnIlDrum},
      {kComplexIlDirectRealCompare, &W::CreateProxyForDirectRealRelational},
      {kComplexIlDirectIntCompare, &W::Build<&W::IlDirectTwoInputs, 2>},
      {kComplexIlDirectDintCompare, &W::CreateProxyForDirectDintRelational},
      {kComplexKvtc2IlDirectIntCompare, &W::Build<&W::IlDirectTwoInputs, 2>},
      {kComplexKvtc2IlDirectDintCompare, &W::Build<&W::IlDirectTwoInputs, 4>},
      {kComplexIlTimerCounterB, &W::CreateProxyForIlTimerCounterByRule},
      {kComplexReturnConditional, &W::CreateProxyForIlConditionalReturn},
      {kComplexCallConditional, &W::Build<&W::ConditionalCallOrJump, 1>},
      {kComplexKvtc2IlCommRequest, &W::CreateProxyForCommunicationRequestForm},
      {kComplexIlCommRequest, &W::CreateProxyForCommunicationRequestForm},
      {kComplexKvtc2IlBitTest, &W::Build<&W::IlLengthBitOp, 1, 1>},
      {kComplexIlBitTest, &W::Build<&W::IlLengthBitOp, 0, 1>},
      {kComplexIlShift, &W::CreateProxyForILShift},
      {kComplexKvtc2IlBitOpLength, &W::Build<&W::IlLengthBitOp, 1, 0>},
      {kComplexIlBitOpLength, &W::Build<&W::IlLengthBitOp, 0, 0>},
      {kComplexIlBitSequencer, &W::CreateProxyForIlBitSequencer},
      {kComplexIlIntTwoInLengthOneOut, &W::CreateProxyForILTwoInputLenOneOutputInteger},
      {kComplexKvtc2IlBitPosition, &W::Build<&W::IlDirectTwoInputsIntoAccumulator, 1, 1>},
      {kComplexIlBitPosition, &W::Build<&W::IlDirectTwoInputsIntoAccumulator, 1, 0>},
      {kComplexKvtc2IlDirectIntTwoInB, &W::Build<&W::IlDirectTwoInputsIntoAccumulator, 0, 1>},
      {kComplexIlDirectIntTwoInB, &W::Build<&W::IlDirectTwoInputsIntoAccumulator, 0, 0>},
      {kComplexIntOneInAccumOutE, &W::Build<&W::BuildAccumulatorForm, Form::kIntegerIn>},
      {kComplexKvtc2IlBitOpLengthB, &W::Build<&W::IlLengthBitOp, 1, 0>},
      {kComplexIlBitOpLengthB, &W::Build<&W::IlLengthBitOp, 0, 0>},
      {kComplexKvtc2NotBlock, &W::CreateProxyForComplexNotBlock},
      {kComplexIlFindHome, &W::Build<&W::CreateProxyForMotionIl, Motion::kFindHome>},
      {kComplexIlGoHome, &W::Build<&W::CreateProxyForMotionIl, Motion::kGoHome>},
      {kComplexIlBlending, &W::Build<&W::CreateProxyForMotionIl, Motion::kBlending>},
      {kComplexIlJogging, &W::Build<&W::CreateProxyForMotionIl, Motion::kJogging>},
      {kComplexIlStopMotion, &W::Build<&W::CreateProxyForMotionIl, Motion::kStopMotion>},
      {kComplexIlModbusTcp, &W::Build<&W::CreateProxyForMotionIl, Motion::kModbusTcp>},
  };
  // Only the keys have to differ; several types may name the same builder. The five types
  // kComplexIntOneInAccumOut and its B to E variants all lead to BuildAccumulatorForm with
  // Form::kIntegerIn, yet they are separate rows at separate places, since the order goes by the
  // value of the type. A new variant must be placed by its value too, not beside its relatives.
  static_assert(logic_compiler::RuleTableSorted(kBuilders),
                "complex types in rising order, each once");
  // This index belongs to the complex table alone. Rules and complex types are separate keys, so a
  // position taken from the rule index of CreateProxyForSimpleType would point at an unrelated row
  // here. Keeping both tables and both indexes local to their functions prevents such a mix.
  static constexpr auto kByType = logic_compiler::RuleIndex<256>(kBuilders);
  // The lookup goes by complex type, and for nearly all rows that settles the builder. The two IL
  // timer and counter types are the exception: their row leads to
  // CreateProxyForIlTimerCounterByRule, which asks the same definition for its proxy rule and
  // chooses again.
  const auto* row =
      logic_compiler::FindRule(kBuilders, kByType, Proxy()->definition->GetComplexType());
  // A type without a row is refused with the same words that PostNotHandled uses, but without the
  // posted debug message, so nothing is posted here that names the form. As in the simple
  // dispatch, the result of a builder that was found is handed back unchanged.
  return row ? (this->*row->build)()
             : RefuseNotCompiled("the list compiler has no builder for its form");
}

// The second dispatch of the IL timer and counter types, by proxy rule.
int EBin_CompileListWalker::CreateProxyForIlTimerCounterByRule() {
  // The complex type says only that the instruction is an IL timer or counter. The rule is needed
  // as well, because the three builders leave their operands in different orders and numbers.
  // There is no null test here: in this dispatch the function is reached through a row of
  // CreateProxyForComplexType, which has already checked the proxy and its definition. A direct
  // call from elsewhere would have to guarantee the same.
  const int rule = Proxy()->definition->GetProxyRule();
  // All three builders read block, enable and preset through ReadIlTimerCounterInputs, but name
  // different slots for them: 0, 1, 2 for the standard form, 2, 0, 1 for the on-delay timer and 1,
  // 0, 2 for the KVTC2 counter. A rule sent to the wrong case would still find its inputs, but the
  // instruction would be passed off with the operands in the wrong places.
  switch (rule) {
    // The counter reads its block into slot 1, the enable bit into slot 0 and the preset into slot
    // 2. Once the enable bit has been loaded, slot 0 is free and the preset is copied over it. The
    // instruction is then passed off with two operands, preset and block, which is the order
    // CreateProxyForKvtc2LdCounter uses as well.
    case kRuleKvtc2IlCounter:
      return CreateProxyForKvtc2ILCounter();
    // This form has a timer type constant as its first operand, but slot 0 is needed for the
    // enable bit while the inputs are read. The constant therefore waits in slot 7 and is copied
    // to slot 0 only after the bit has been loaded. The result is type, preset, block in slots 0
    // to 2, as in CreateProxyForKvtc2LdTimer. Moving the constant earlier would have the reading
    // of the enable bit overwrite it.
    case kRuleKvtc2IlOnDelayTimer:
      return CreateProxyForKvtc2ILOnDtr();
    // Both rules use one builder, which ends with the operands block, preset, block, like
    // CreateProxyForStandardTimerCounter. It starts from block, enable, preset in slots 0 to 2,
    // copies slot 2 to slot 1 and then slot 0 to slot 2. The order of these copies matters: if the
    // block went to slot 2 first, the preset would be lost and all three operands would be the
    // block.
    case kRuleIlTimerCounter:
    case kRuleIlTimerCounterB:
      // The flow behind the instruction is treated differently from the two cases above. Those end
      // in FinishKvtc2TimerCounter with 1, which adds the always-on AND, stores ENO and loads it
      // again if the next instruction needs a boolean input. This builder does not call it; it
      // only loads ENO, and only in IL mode with such an instruction following.
      return CreateProxyForILTimerCounter();
    // A ladder rule such as kRuleTimerCounter lands here when it is paired with an IL type. It
    // isn't passed on to the ladder builder, because the inputs are laid out differently: the IL
    // forms read input 1 as the enable bit and input 2 as the preset, while
    // CreateProxyForStandardTimerCounter takes the preset from input 1 unless the definition
    // requires flow there.
    default:
      // A new IL timer or counter rule needs a case in this switch. A row for it in the simple
      // table would not help, since an instruction that arrives here by its complex type never
      // consults that table.
      return RefuseNotCompiled("the list compiler has no builder for its form");
  }
}
