// ebin_compilelistwalker_dispatch.cpp - EBin_CompileListWalker: the two
// dispatch tables that route an instruction to its builder, by proxy rule
// for simple instructions and by complex type for the rest.
// Layer: library (logic_compiler).
#include "base/ebin_compilehelper.h"
#include "base/ebin_errorreporter.h"
#include "codegen/ebin_compiler.h"
#include "listcompile/ebin_compilelistwalker.h"

namespace {

// Complex types whose builder is chosen again by proxy rule.
constexpr int kComplexTimerCounter = 11, kComplexTimerCounter2 = 68;
// Proxy rules of that second dispatch.
constexpr int kRuleKvtc2IlCounter = 11, kRuleKvtc2IlOnDtr = 12, kRuleIlTimerCounter = 88,
              kRuleIlTimerCounter2 = 89;

}  // namespace

int EBin_CompileListWalker::PostNotHandled(const char* form) {
  if (m_pReporter && m_pProxy && m_pProxy->definition) {
    CString text;
    m_pProxy->definition->GetMnemonic(text);
    text += form;
    text += Generation2() ? " KVTC2 not handled by compiler in debug"
                          : " KVTC3 not handled by compiler in debug";
    m_pReporter->PostMessageA(text.GetString());
  }
  return InternalError(__LINE__);
}

// ORDER PROXY RULES: 98 rule values onto 72 builders.
int EBin_CompileListWalker::CreateProxyForSimpleType() {
  if (!m_pProxy || !m_pProxy->definition || !m_pEncoder) return InternalError(__LINE__);
  const int r = m_pProxy->definition->GetProxyRule();
  switch (r) {
    case 0:
    case 2:
    case 73:
    case 75:
      return CreateProxyForNormalArrayMove();
    case 1:
      return CreateProxyForKvtc2ArrayMoveBool();
    case 3:
      return CreateProxyForKvtc2LDIntegerBlockMove();
    case 5:
      return CreateProxyForKVTC2Call();
    case 6:
    case 79:
    case 80:
    case 132:
    case 135:
    case 142:
      return CreateProxyForKVTC3Control();
    case 7:
      return CreateProxyForKvtc2CommunicationRequest();
    case 8:
      return CreateProxyForKvtc2LdCounter();
    case 9:
    case 83:
      return CreateProxyForDoIo();
    case 13:
    case 91:
      return CreateProxyForLdInt2Input0Output();
    case 14:
    case 92:
      return CreateProxyForNormalThreeIntegerInput();
    case 15:
      return CreateProxyForKvtc2LdDintSearch();
    case 17:
    case 95:
      return CreateProxyForNormalSearch16();
    case 18:
    case 96:
      return CreateProxyForNormalSearch8();
    case 21:
      return CreateProxyForKvtc2ThreeDintInput();
    case 22:
    case 100:
      return CreateProxyForNormalBitTestSetClr();
    case 23:
    case 101:
      return CreateProxyForLDBitSequencer();
    case 24:
    case 102:
      return CreateProxyForNormalRotateWord();
    case 27:
      return CreateProxyForKvtc2LD2Input0OutputDint();
    case 28:
      return CreateProxyForKvtc2MaskCompare();
    case 29:
      return CreateProxyForKvtc2LdInteger2Input1Output();
    case 30:
      return CreateProxyForKvtc2LdDint2Input1Output();
    case 35:
      return CreateProxyForKvtc2LdIntLength1Input0Output();
    case 36:
      return CreateProxyForKvtc2LdInteger1InputLength1Output();
    case 37:
      return CreateProxyForKvtc2LdMoveBool();
    case 41:
    case 125:
      return CreateProxyForNormalShiftLeftOrRight();
    case 42:
    case 117:
    case 126:
      return CreateProxyForNormalInputOutputInteger();
    case 43:
      return CreateProxyForKvtc2InputOutputDint();
    case 48:
    case 49:
      return CreatProxyForKvtc2Jump();
    case 50:
    case 51:
      return CreatProxyForKvtc2Label();
    case 56:
      return CreateProxyForKVTC2McrN();
    case 57:
      return CreateProxyForKVTC2NonNestedMcr();
    case 59:
    case 149:
      return CreateProxyForLdPid();
    case 62:
      return CreateProxyForKvtc2ShiftRegisterBit();
    case 64:
    case 158:
      return CreateProxyForShiftRegisterWord();
    case 66:
    case 160:
      return CreateProxyForServiceRequest();
    case 71:
      return CreateProxyForKvtc2LdTimer();
    case 74:
      return CreateProxyForArrayMoveBool();
    case 77:
      return CreateProxyForLDIntegerBlockMove();
    case 78:
      return CreateProxyForLDRealBlockMove();
    case 81:
      return CreateProxyForCommunicationRequest();
    case 82:
    case 165:
      return CreateProxyForStandardTimerCounter();
    case 84:
      return CreateProxyForSarnLdDrum();
    case 86:
      return CreateProxyForBooleanFixedBit();
    case 90:
      return CreateProxyForBooleanContact();
    case 93:
      return CreateProxyForLdDintSearch();
    case 99:
      return CreateProxyForNormalThreeDintInput();
    case 104:
      return CreateProxyForTwoInputNoOutputReal();
    case 105:
      return CreateProxyForLD2Input0OutputDint();
    case 106:
      return CreateProxyForMaskCompare();
    case 107:
      return CreateProxyForLd2Input1Output();
    case 108:
      return CreateProxyForLDDintMulDivMod();
    case 109:
      return CreateProxyForTwoInputOneOutputReal();
    case 110:
      return CreateProxyForLD2Input1OutputDint();
    case 119:
      return CreateProxyForBlockClear();
    case 120:
      return CreateProxyForLd1InputLength1Output();
    case 121:
      return CreateProxyForLdMoveBool();
    case 127:
      return CreateProxyForNormalInputOutputDint();
    case 128:
      return CreateProxyForOneInputOneOutputReal();
    case 138:
      return CreateProxyForOneRealInputOne16BitOutput();
    case 145:
      return CreateProxyForInstructionWithNoOperands();
    case 147:
      return CreateProxyForBooleanCoil();
    case 148:
      return CreateProxyForTransitionCoil();
    case 152:
      return CreateProxyForNormalScale16();
    case 154:
      return CreateProxyForLdSER();
    case 156:
      return CreateProxyForShiftRegisterBit();
    case 168:
    case 169:
      return CreateProxyForLDDintOrDWordBlockMove();
    case 172:
      return CreateProxyForFindHomeInstruction();
    case 173:
      return CreateProxyForGoHomeInstruction();
    case 174:
      return CreateProxyForBlendingInstruction();
    case 175:
      return CreateProxyForJoggingInstruction();
    case 180:
      return CreateProxyForStopMotion();
    case 182:
      return CreateProxyForModbusTCPRW();
    default:
      return PostNotHandled("  [Simple]");
  }
}

// ORDER COMPLEX TYPES: 88 complex types onto 68 builders, and the second
// dispatch of the timer and counter types.
int EBin_CompileListWalker::CreateProxyForComplexType() {
  if (!m_pProxy || !m_pProxy->definition || !m_pEncoder) return InternalError(__LINE__);
  const int r = m_pProxy->definition->GetProxyRule();
  const int c = m_pProxy->definition->GetComplexType();
  switch (c) {
    case 1:
    case 2:
      return CreateProxyForComplexXorBlock();
    case 3:
    case 4:
      return CreateProxyForComplexXor();
    case 6:
    case 28:
    case 41:
      return CreateProxyForOneInputAccumOutReal();
    case 7:
    case 31:
      return CreateProxyForKvtc2OneInputAccumOutDint();
    case 8:
    case 32:
      return CreateProxyForOneInputAccumOutDint();
    case 9:
    case 10:
    case 29:
    case 30:
    case 84:
      return CreateProxyForOneInputAccumOutInt();
    case 12:
      return CreateProxyForComplexWordStore();
    case 13:
      return CreateProxyForComplexRealStore();
    case 14:
      return CreateProxyForComplexIntegerStore();
    case 15:
      return CreateProxyForComplexDintStore();
    case 16:
      return CreateProxyForILShiftRegisterWord();
    case 17:
      return CreateProxyForKvtc2ILShiftRegisterBit();
    case 18:
      return CreateProxyForILShiftRegisterBit();
    case 19:
      return CreateProxyForIlSeqEventRecord();
    case 20:
      return CreateProxyForIlDirectDintSearch();
    case 21:
    case 23:
      return CreateProxyForIlDirectSearch8();
    case 22:
      return CreateProxyForKvtc2IlDirectDintSearch();
    case 24:
    case 25:
      return CreateProxyForIlDirectSearch16();
    case 26:
      return CreateProxyForILScale16();
    case 33:
      return CreateProxyForIlReturn();
    case 34:
      return CreateProxyForIlAccumIntegerRelational();
    case 35:
      return CreateProxyForIlDirectDintRange();
    case 36:
      return CreateProxyForKvtc2IlDirectDintRange();
    case 37:
    case 38:
      return CreateProxyForIlDirectIntegerRange();
    case 39:
      return CreateProxyForIlPid();
    case 40:
    case 87:
      return CreateProxyForComplexNotBlock();
    case 42:
      return CreateProxyForIlComplexBooleanNot();
    case 43:
      return CreateProxyForILIntegerNestedRelational();
    case 44:
      return CreateProxyForKvtc2ILIntegerNestedMath();
    case 45:
      return CreateProxyForILIntegerNestedMath();
    case 46:
      return CreateProxyForComplexMove();
    case 47:
      return CreateProxyForMathRealDirect();
    case 48:
    case 82:
      return CreateProxyForKvtc2ILTwoIntegerInputDirect();
    case 49:
    case 83:
      return CreateProxyForILTwoIntegerInputDirect();
    case 50:
      return CreateProxyForKvtc2ILIntegerAccumulatorMath();
    case 51:
      return CreateProxyForILIntegerAccumulatorMath();
    case 52:
      return CreateProxyForMathDintDirect();
    case 53:
      return CreateProxyForILDintMulDivModDirect();
    case 54:
      return CreateProxyForKvtc2MathDintDirect();
    case 55:
      return CreateProxyForKvtc2ILMaskCompare();
    case 56:
      return CreateProxyForILMaskCompare();
    case 57:
      return CreateProxyForComplexIntegerLoad();
    case 58:
      return CreateAnIlLoadEno();
    case 59:
    case 60:
      return CreateJumpConditionalByProxy();
    case 61:
      return CreateProxyForForSarnIlDrum();
    case 62:
      return CreateProxyForDirectRealRelational();
    case 63:
    case 66:
      return CreateProxyForDirectIntegerRelational();
    case 64:
      return CreateProxyForDirectDintRelational();
    case 67:
      return CreateProxyForKvtc2DirectDintRelational();
    case 69:
      return CreateProxyForIlConditionalReturn();
    case 70:
      return CreateCallConditionalByProxy();
    case 71:
      return CreateProxyForKvtc2CommunicationRequest();
    case 72:
      return CreateProxyForCommunicationRequest();
    case 73:
      return CreateProxyForKvtc2ILBitTest();
    case 74:
      return CreateProxyForILBitTest();
    case 75:
      return CreateProxyForILShift();
    case 76:
    case 85:
      return CreateProxyForKvtc2ILTwoInputLengthBitOp();
    case 77:
    case 86:
      return CreateProxyForILTwoInputLengthBitOp();
    case 78:
      return CreateProxyForIlBitSequencer();
    case 79:
      return CreateProxyForILTwoInputLenOneOutputInteger();
    case 80:
      return CreateProxyForKvtc2ILBitPos();
    case 81:
      return CreateProxyForILBitPos();
    case 89:
      return CreateProxyForIlFindHome();
    case 90:
      return CreateProxyForIlGoHome();
    case 91:
      return CreateProxyForIlBlending();
    case 92:
      return CreateProxyForIlJogging();
    case 93:
      return CreateProxyForILStopMotion();
    case 94:
      return CreateProxyForILModbusTCPRW();
    case kComplexTimerCounter:
    case kComplexTimerCounter2:
      switch (r) {
        case kRuleKvtc2IlCounter:
          return CreateProxyForKvtc2ILCounter();
        case kRuleKvtc2IlOnDtr:
          return CreateProxyForKvtc2ILOnDtr();
        case kRuleIlTimerCounter:
        case kRuleIlTimerCounter2:
          return CreateProxyForILTimerCounter();
        default:
          return InternalError(__LINE__);
      }
    default:
      return InternalError(__LINE__);
  }
}
