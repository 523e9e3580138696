// ebin_ids.h - the instruction ids, proxy rules, element kinds and message
// numbers the compilers compare against, named once for the whole library.
// A file takes the names it uses with using-declarations.
// Layer: library (logic_compiler), internal; no platform headers, no I/O.
#pragma once

#include "sorn/sorn_types.h"

namespace logic_compiler::ebin_ids {

// The ladder contacts and coils: normally open and closed.
inline constexpr MoxInstrId kIdContact = 1, kIdContactNot = 2, kIdCoil = 3, kIdCoilNot = 4;
// Boolean list instructions.
inline constexpr MoxInstrId kIdLoad = 7, kIdLoadNot = 8, kIdOr = 9, kIdAnd = 11, kIdAndNot = 12,
                            kIdStore = 13, kIdNop = 15, kIdAndBlock = 19, kIdOrBlock = 20,
                            kIdNot = 21, kIdPop = 22;
// The further bit instructions: OR NOT, store NOT, set, reset, and the
// stores on the rising and on the falling edge.
inline constexpr MoxInstrId kIdOrNot = 10, kIdStoreNot = 14, kIdSet = 17, kIdReset = 18,
                            kIdStoreRising = 30, kIdStoreFalling = 31;
// The timer and counter family of generation 3: on-delay, off-delay and
// pulse timers, up, down and up-down counters, and the retentive timers.
inline constexpr MoxInstrId kIdTimerOn = 33, kIdTimerOff = 34, kIdTimerPulse = 35,
                            kIdCountUp = 36, kIdCountDown = 37, kIdCountUpDown = 38,
                            kIdRetentiveOn = 39, kIdRetentiveOff = 40, kIdRetentivePulse = 41;
// The ends the compiler puts behind a main block and a subroutine.
inline constexpr MoxInstrId kIdEndMain = 16, kIdEndSubroutine = 23;
// Flow: comments, labels, jumps, the master control relay and calls.
inline constexpr MoxInstrId kIdComment = 24, kIdLabel = 25, kIdJump = 26, kIdMcr = 27,
                            kIdEndMcr = 28, kIdCall = 29;
// A hint record, the first-scan load and store, and the always-on load.
inline constexpr MoxInstrId kIdHint = 55, kIdLoadSecondBit = 56, kIdStoreSecondBit = 57,
                            kIdLoadAlwaysOn = 58;
// IL boolean forms: the XOR pair, the XOR block pair, the NOT block pair,
// the IL NOT, the IL load of ENO, returns and calls.
inline constexpr MoxInstrId kIdIlXorA = 62, kIdIlXorB = 63, kIdIlXorBlockA = 64,
                            kIdIlXorBlockB = 157, kIdIlNotBlockA = 155, kIdIlNotBlockB = 156,
                            kIdIlNot = 173, kIdIlLoadEno = 65, kIdIlReturn = 176,
                            kIdIlCondReturnA = 177, kIdIlCondReturnB = 178, kIdIlCallA = 179,
                            kIdIlCallB = 180;
// IL conditional jumps.
inline constexpr MoxInstrId kIdIlJumpTrue = 174, kIdIlJumpFalse = 175;
// The word and INT moves (the stores of the integer accumulator), their
// one-word forms, and the IL load and stores of the integer accumulator.
inline constexpr MoxInstrId kIdMoveWord = 233, kIdMoveInteger = 235, kIdMoveOneWord = 230,
                            kIdMoveOneInteger = 52;
inline constexpr MoxInstrId kIdIlLoadInt = 53, kIdIlStoreInt = 54, kIdIlStoreWord = 303,
                            kIdIlStoreDint = 206, kIdIlStoreReal = 207;
// The IL forms a hint names: timers and counters (a range), shift
// registers, the word shift, PID, sequence-event record, scale and drum.
inline constexpr MoxInstrId kIdIlTimerFirst = 147, kIdIlTimerLast = 151;
// Generation 2 numbers its IL counters with a reset after its IL timers.
inline constexpr MoxInstrId kIdKvtc2IlTimerLast = 152;
inline constexpr MoxInstrId kIdIlShiftRegisterWord = 269, kIdIlShiftRegisterBit = 270;
inline constexpr MoxInstrId kIdIlShiftWordA = 197, kIdIlShiftWordB = 198;
inline constexpr MoxInstrId kIdIlPidA = 336, kIdIlPidB = 337, kIdIlSer = 343;
inline constexpr MoxInstrId kIdIlScaleA = 348, kIdIlScaleB = 350, kIdIlDrum = 346;
// The ladder shift registers.
inline constexpr MoxInstrId kIdShiftRegisterWord = 267, kIdShiftRegisterBit = 268;
// The block-clear-like instruction whose first operand is sized by its count.
inline constexpr MoxInstrId kIdSizedByCount = 266;
// The instruction whose third operand may be the constant area.
inline constexpr MoxInstrId kIdDoIo = 261;
// The numbered flow forms of generation 2.
inline constexpr MoxInstrId kIdMcrN = 331, kIdEndMcrN = 332, kIdJumpN = 333, kIdLabelN = 344;
// The fault and no-fault contacts.
inline constexpr MoxInstrId kIdFaultContact = 338, kIdNoFaultContact = 339;
// Ladder drawing: a wire, an empty cell, a data cell, the wires of an
// element already placed (the right-hand wire) and a rung's row count.
inline constexpr MoxInstrId kIdWire = 351, kIdEmptyCell = 352, kIdDataCell = 353,
                            kIdRightWire = 546, kIdRowCount = 547;
// Block calls: 598 also passes in-out parameters.
inline constexpr MoxInstrId kIdBlockCallInOut = 598, kIdBlockCall = 599;
// Moves between a structure and a flat area: 739 takes a structure at IN,
// 740 gives one at Q.
inline constexpr MoxInstrId kIdMoveStructToFlat = 739, kIdMoveFlatToStruct = 740;

// The drum sequencer box and the FOR box.
inline constexpr MoxInstrId kIdDrum = 345, kIdFor = 528;
// The function blocks that take boolean inputs of the rung beside their
// power flow, by how many. One: the counters, four further blocks, the
// shift registers, and the timers and the counter with reset of the shipped
// database. Two: the sequence-of-events record, a further block, the drum
// box, and the bit sequencer with reset and the drum of the shipped
// database. Three: the two PID forms.
inline constexpr MoxInstrId kIdOneBooleanInputA = 42, kIdOneBooleanInputB = 43,
                            kIdOneBooleanInputC = 162, kIdOneBooleanInputD = 163;
inline constexpr MoxInstrId kIdResetTimer = 101, kIdResetTimerOnDelay = 102,
                            kIdKvtc2ResetCounter = 120;
inline constexpr MoxInstrId kIdSequenceRecord = 170, kIdTwoBooleanInputs = 342;
inline constexpr MoxInstrId kIdResetBitSequencer = 301, kIdDrumSequencer = 317;
inline constexpr MoxInstrId kIdPidA = 334, kIdPidB = 335;
// The data-initialisation boxes: numeric tables of 2-byte items (word,
// integer, unsigned), of 4-byte items (double word, real, double word of
// words) and of 8-byte items, and the tables of communication records,
// ASCII text and zeros.
inline constexpr MoxInstrId kIdDataInitWord = 555, kIdDataInitDword = 556, kIdDataInitInt = 557,
                            kIdDataInitUint = 558, kIdDataInitReal = 559, kIdDataInitComm = 560,
                            kIdDataInitAscii = 561, kIdDataInitZeros = 562,
                            kIdDataInitDwordWords = 583, kIdDataInitLong = 733;
inline constexpr bool IsDataInit(int id) {
  return (id >= kIdDataInitWord && id <= kIdDataInitZeros) || id == kIdDataInitDwordWords ||
         id == kIdDataInitLong;
}
// A block call that is also a block call in IL (the first of the block-call
// forms 584..597).
inline constexpr MoxInstrId kIdBlockCallForm = 584;
// The further block-call forms (584..597); the calls of parameterised
// blocks are IsParameterizedBlockCall below.
inline constexpr bool IsBlockCallForm(int id) { return id >= kIdBlockCallForm && id <= 597; }
// The timers and counters with a three-word instance (363..373 and
// 616..618); of them, 365..373 and 616..618 are the legacy timers a
// function block is warned about.
inline constexpr bool IsInstanceTimerCounter(int id) {
  return (id >= 363 && id <= 373) || (id >= 616 && id <= 618);
}
inline constexpr bool IsLegacyTimer(int id) {
  return (id >= 365 && id <= 373) || (id >= 616 && id <= 618);
}
// The IEC transition contacts and coils, each normally open and closed.
inline constexpr MoxInstrId kIdIecTransitionContact = 600, kIdIecTransitionContactNot = 601,
                            kIdIecTransitionCoil = 602, kIdIecTransitionCoilNot = 603;
inline constexpr bool IsIecTransition(int id) {
  return id >= kIdIecTransitionContact && id <= kIdIecTransitionCoilNot;
}
// The copies whose memory a size reference measures: the memory copy, its
// second form and the copy whose IN takes its size from the output one row
// above.
inline constexpr MoxInstrId kIdCopyMemory = 636, kIdCopyMemoryB = 637, kIdCopyOutputAbove = 738;
inline constexpr bool IsSizedCopy(int id) {
  return id == kIdCopyMemory || id == kIdCopyMemoryB || id == kIdCopyOutputAbove;
}
// The box that tells whether an argument is present: a parameter handed
// to it is not checked for alignment.
inline constexpr MoxInstrId kIdArgumentPresent = 633;
// Two boxes our instruction database has no rows for: in a function block
// their instance is to be one of the block's members (else a warning).
inline constexpr MoxInstrId kIdMemberInstanceBox = 634, kIdMemberInstanceBoxB = 635;
// The function-block instructions: the run kIdFunctionBlockFirst to
// kIdFunctionBlockLast and the pair kIdFunctionBlockLateA, kIdFunctionBlockLateB.
inline constexpr MoxInstrId kIdFunctionBlockFirst = 638, kIdFunctionBlockLast = 691,
                            kIdFunctionBlockLateA = 731, kIdFunctionBlockLateB = 732;

// Segment selectors of the newer family's operand encoding that the code
// compares against. Those of areas are the table of
// logic_compiler::vesk::getSegSelector (the two symbolic areas whose members are
// counted in bits and in bytes among them); the others are chosen by the
// operand: a member of a function-block instance (counted in bits, or in
// bytes), the alarm and diagnostic contacts' areas, a first-scan bit, and
// none. A file takes them all with
// `using namespace logic_compiler::ebin_ids::selectors`.
namespace selectors {
inline constexpr unsigned char kSelectorL = 0, kSelectorFirstScan = 1, kSelectorParameter = 2,
                               kSelectorP = 4, kSelectorInstance = 5, kSelectorWire = 7,
                               kSelectorInstanceBytes = 9, kSelectorSymbolicBits = 31,
                               kSelectorSymbolicBytes = 33, kSelectorAlarmAI = 40,
                               kSelectorAlarmAQ = 42, kSelectorDiagnostic4096 = 45,
                               kSelectorAlarm8192 = 47, kSelectorDiagnosticI = 110,
                               kSelectorDiagnosticQ = 112, kSelectorFault = 188,
                               kSelectorNone = 0xFF;
}  // namespace selectors

// SIZEOF, ARRAYSIZE, and ARRAYSIZE of the first or the second dimension.
inline constexpr MoxInstrId kIdSizeOf = 736, kIdArraySize = 737, kIdArraySizeFirst = 741,
                            kIdArraySizeSecond = 742;

// The newer family's own ladder elements (its instruction set replaces
// 56 and 57, the first-scan forms of the list sets, by the continuation
// contact and coil): the contact and coil that continue a rung on the next
// row, the high and low alarm contacts, and the contacts of the positive
// and the negative transition.
inline constexpr MoxInstrId kIdContinuationContact = 56, kIdContinuationCoil = 57;
inline constexpr MoxInstrId kIdHighAlarmContact = 340, kIdLowAlarmContact = 341;
inline constexpr MoxInstrId kIdRisingContact = 354, kIdFallingContact = 355;
// The call of a subroutine with parameters. It and 548..554 call a
// parameterised block, whose header gives their parameters' types.
inline constexpr MoxInstrId kIdParameterizedCall = 527;
inline constexpr bool IsParameterizedBlockCall(int id) {
  return id == kIdParameterizedCall || (id >= 548 && id <= 554);
}
// The empty rung and the end and exit of a FOR loop.
inline constexpr MoxInstrId kIdEmptyRung = 545, kIdEndFor = 539, kIdExitFor = 540;

// Proxy rules of the two timer and counter forms, and of the generation-2
// ladder timers whose code several timers share.
inline constexpr int kRuleTimerCounter = 82, kRuleTypedTimerCounter = 165, kRuleKvtc2Timer = 71;
// Proxy rules of the IL timers and counters (complex types
// kComplexIlTimerCounter and kComplexIlTimerCounterB): the generation-2 IL
// counter and on-delay timer, and the two generation-3 forms.
inline constexpr int kRuleKvtc2IlCounter = 11, kRuleKvtc2IlOnDelayTimer = 12,
                     kRuleIlTimerCounter = 88, kRuleIlTimerCounterB = 89;

// Proxy rules of the boolean instructions and of flow: contacts, coils, the
// transition coils, the fixed bits (first scan, always on), hint records,
// and the jump, label, MCR, end of MCR, call and comment of generation 3.
inline constexpr int kRuleContact = 90, kRuleCoil = 147, kRuleTransitionCoil = 148,
                     kRuleFixedBit = 86, kRuleHint = 87;
inline constexpr int kRuleJump = 6, kRuleMcr = 80, kRuleEndMcr = 132, kRuleCall = 135,
                     kRuleComment = 142;

// Proxy rules of the generation-3 functions, by the operands their code
// carries (W a word operand, C a word constant).
inline constexpr int kRuleNoOperands = 145;                                     // none
inline constexpr int kRuleLabel = 79, kRuleSequenceRecord = 154;                // W
inline constexpr int kRuleIntCompare = 91, kRuleMoveOne = 117, kRuleIntToBcd = 126,
                     kRuleServiceRequest = 160;                                 // W W
inline constexpr int kRuleCommRequest = 81, kRuleDoIo = 83, kRuleIntThreeIn = 92,
                     kRuleBitTest = 100, kRuleIntTwoInOneOut = 107, kRuleIntOneInLength = 120,
                     kRuleMoveBool = 121, kRuleDintOneInOneOut = 127,
                     kRuleRealOneInOneOut = 128, kRuleThreeWords = 130,
                     kRuleRealToInt = 138;                                      // W x 3
inline constexpr int kRuleBitSequencer = 101, kRuleBitMask = 102, kRuleRealCompare = 104,
                     kRuleDintCompare = 105, kRuleShift = 125, kRulePid = 149,
                     kRuleShiftRegisterBit = 156, kRuleShiftRegisterWord = 158;  // W x 4
inline constexpr int kRuleSearchWord = 95, kRuleSearchByte = 96, kRuleDintMulDiv = 108,
                     kRuleRealTwoInOneOut = 109, kRuleDintTwoInOneOut = 110;    // W x 5
inline constexpr int kRuleArrayMove = 73, kRuleArrayMoveBool = 74, kRuleArrayMoveBytes = 75,
                     kRuleDintSearch = 93, kRuleDintRange = 99, kRuleScale = 152;  // W x 6
inline constexpr int kRuleMaskCompare = 106;                                    // W x 7
inline constexpr int kRuleDrum = 84, kRuleStopMotion = 180;                     // W x 10
inline constexpr int kRuleBlending = 174;                                       // W x 11
inline constexpr int kRuleJogging = 175, kRuleModbusTcp = 182;                  // W x 13
inline constexpr int kRuleFindHome = 172, kRuleGoHome = 173;                    // W x 14
inline constexpr int kRuleMoveWordLength = 115;                                 // W C W
inline constexpr int kRuleMoveRealLength = 140, kRuleMoveDintLength = 170,
                     kRuleMoveDwordLength = 171;                                // W W C W
inline constexpr int kRuleBlockMoveInt = 77;                                    // W, C x 7
inline constexpr int kRuleBlockMoveReal = 78, kRuleBlockMoveDint = 168,
                     kRuleBlockMoveDword = 169;                                 // W, C x 14
inline constexpr int kRuleBlockClear = 119;  // a byte and a word skipped, C, W

// Proxy rules of generation 2 (KVTC2). Most are the generation-2 twin of
// the generation-3 rule of the same name without Kvtc2.
inline constexpr int kRuleKvtc2ArrayMove = 0, kRuleKvtc2ArrayMoveBool = 1,
                     kRuleKvtc2ArrayMoveBytes = 2, kRuleKvtc2BlockMoveInt = 3;
inline constexpr int kRuleKvtc2Call = 5, kRuleKvtc2CommRequest = 7, kRuleKvtc2Counter = 8,
                     kRuleKvtc2DoIo = 9, kRuleKvtc2Hint = 10;
inline constexpr int kRuleKvtc2IntCompare = 13, kRuleKvtc2IntThreeIn = 14,
                     kRuleKvtc2DintSearch = 15, kRuleKvtc2SearchWord = 17,
                     kRuleKvtc2SearchByte = 18, kRuleKvtc2DintRange = 21, kRuleKvtc2BitTest = 22,
                     kRuleKvtc2BitSequencer = 23, kRuleKvtc2BitMask = 24,
                     kRuleKvtc2DintCompare = 27, kRuleKvtc2MaskCompare = 28,
                     kRuleKvtc2IntTwoInOneOut = 29, kRuleKvtc2DintTwoInOneOut = 30;
// Two INT inputs, the first sized by the second (a length), no output; one
// INT input and a length with one output (also the word and INT moves with
// a length); the BOOL move.
inline constexpr int kRuleKvtc2IntLengthNoOut = 35, kRuleKvtc2IntOneInLength = 36,
                     kRuleKvtc2MoveBool = 37;
inline constexpr int kRuleKvtc2Shift = 41, kRuleKvtc2IntOneInOneOut = 42,
                     kRuleKvtc2DintOneInOneOut = 43;
// Jumps and labels: the plain form and the numbered form (JMPN, LBLN).
inline constexpr int kRuleKvtc2Jump = 48, kRuleKvtc2JumpN = 49, kRuleKvtc2Label = 50,
                     kRuleKvtc2LabelN = 51;
// The MCR and end of MCR with a number, and the non-nested MCR.
inline constexpr int kRuleKvtc2NumberedMcr = 56, kRuleKvtc2NonNestedMcr = 57;
inline constexpr int kRuleKvtc2Pid = 59, kRuleKvtc2ShiftRegisterBit = 62,
                     kRuleKvtc2ShiftRegisterWord = 64, kRuleKvtc2ServiceRequest = 66;

// Complex types (the IL forms). Kvtc2 names the generation-2 form; a
// letter tells apart the further types of one form.
// XOR of blocks and of operands, the NOT of a block and the IL NOT.
inline constexpr int kComplexXorBlock = 1, kComplexKvtc2XorBlock = 2, kComplexXor = 3,
                     kComplexKvtc2Xor = 4, kComplexNotBlock = 40, kComplexKvtc2NotBlock = 87,
                     kComplexIlNot = 42;
// A function of one input whose result goes to the integer accumulator:
// REAL, DINT and INT.
inline constexpr int kComplexRealOneInAccumOut = 6, kComplexRealOneInAccumOutB = 28,
                     kComplexRealOneInAccumOutC = 41;
inline constexpr int kComplexKvtc2DintOneInAccumOut = 7, kComplexKvtc2DintOneInAccumOutB = 31,
                     kComplexDintOneInAccumOut = 8, kComplexDintOneInAccumOutB = 32;
inline constexpr int kComplexIntOneInAccumOut = 9, kComplexIntOneInAccumOutB = 10,
                     kComplexIntOneInAccumOutC = 29, kComplexIntOneInAccumOutD = 30,
                     kComplexIntOneInAccumOutE = 84;
// The IL timers and counters, dispatched again by proxy rule.
inline constexpr int kComplexIlTimerCounter = 11, kComplexIlTimerCounterB = 68;
// Stores of the integer accumulator (word, REAL, INT, DINT) and its load.
inline constexpr int kComplexStoreWord = 12, kComplexStoreReal = 13, kComplexStoreInt = 14,
                     kComplexStoreDint = 15, kComplexLoadInt = 57;
// The IL load of ENO.
inline constexpr int kComplexLoadEno = 58;
// The IL forms of the functions with a control block or boolean inputs.
inline constexpr int kComplexIlShiftRegisterWord = 16, kComplexKvtc2IlShiftRegisterBit = 17,
                     kComplexIlShiftRegisterBit = 18, kComplexIlSequenceRecord = 19,
                     kComplexIlScale = 26, kComplexIlPid = 39, kComplexIlDrum = 61,
                     kComplexIlBitSequencer = 78;
// IL-direct searches and ranges.
inline constexpr int kComplexIlDirectDintSearch = 20, kComplexKvtc2IlDirectDintSearch = 22,
                     kComplexIlDirectSearchByte = 21, kComplexKvtc2IlDirectSearchByte = 23,
                     kComplexIlDirectSearchWord = 24, kComplexKvtc2IlDirectSearchWord = 25;
inline constexpr int kComplexIlDirectDintRange = 35, kComplexKvtc2IlDirectDintRange = 36,
                     kComplexIlDirectIntRange = 37, kComplexKvtc2IlDirectIntRange = 38;
// IL flow: the return, the conditional jump, return and call.
inline constexpr int kComplexIlReturn = 33, kComplexJumpConditional = 59,
                     kComplexKvtc2JumpConditional = 60, kComplexReturnConditional = 69,
                     kComplexCallConditional = 70;
// IL compares: of the accumulator, nested, and direct (REAL, INT, DINT).
inline constexpr int kComplexIlAccumIntCompare = 34, kComplexIlNestedIntCompare = 43,
                     kComplexIlDirectRealCompare = 62, kComplexIlDirectIntCompare = 63,
                     kComplexKvtc2IlDirectIntCompare = 66, kComplexIlDirectDintCompare = 64,
                     kComplexKvtc2IlDirectDintCompare = 67;
// IL math: nested, direct with two INT inputs, on the accumulator, REAL
// and DINT direct, the DINT multiply and divide.
inline constexpr int kComplexKvtc2IlNestedIntMath = 44, kComplexIlNestedIntMath = 45,
                     kComplexKvtc2IlDirectIntTwoIn = 48, kComplexKvtc2IlDirectIntTwoInB = 82,
                     kComplexIlDirectIntTwoIn = 49, kComplexIlDirectIntTwoInB = 83,
                     kComplexKvtc2IlAccumIntMath = 50, kComplexIlAccumIntMath = 51,
                     kComplexIlDirectRealMath = 47, kComplexIlDirectDintMath = 52,
                     kComplexIlDirectDintMulDiv = 53, kComplexKvtc2IlDirectDintMath = 54;
// The moves (dispatched again by proxy rule).
inline constexpr int kComplexMove = 46;
// IL mask compares, communication requests, bit tests, the shift, the bit
// operations on words with a length, the word function of two inputs and
// a length, and the bit position.
inline constexpr int kComplexKvtc2IlMaskCompare = 55, kComplexIlMaskCompare = 56,
                     kComplexKvtc2IlCommRequest = 71, kComplexIlCommRequest = 72,
                     kComplexKvtc2IlBitTest = 73, kComplexIlBitTest = 74, kComplexIlShift = 75,
                     kComplexKvtc2IlBitOpLength = 76, kComplexKvtc2IlBitOpLengthB = 85,
                     kComplexIlBitOpLength = 77, kComplexIlBitOpLengthB = 86,
                     kComplexIlIntTwoInLengthOneOut = 79, kComplexKvtc2IlBitPosition = 80,
                     kComplexIlBitPosition = 81;
// IL motion and Modbus TCP.
inline constexpr int kComplexIlFindHome = 89, kComplexIlGoHome = 90, kComplexIlBlending = 91,
                     kComplexIlJogging = 92, kComplexIlStopMotion = 93, kComplexIlModbusTcp = 94;

// LD-to-IL conversion types, by the row of the conversion's dispatch that
// takes them. Kvtc2 names the generation-2 types; a letter tells apart the
// further types of one row.
// Coils: a store of the power flow, after the pending conversion label.
inline constexpr int kConvCoil = 4, kConvCoilB = 5, kConvCoilC = 13, kConvCoilD = 14,
                     kConvCoilE = 23, kConvCoilF = 53, kConvKvtc2Coil = 168, kConvKvtc2CoilB = 169,
                     kConvKvtc2CoilC = 177, kConvKvtc2CoilD = 178, kConvKvtc2CoilE = 187,
                     kConvKvtc2CoilF = 216;
// Timers and counters of the ladder.
inline constexpr int kConvTimerCounter = 6, kConvTimerCounterB = 7, kConvTimerCounterC = 8,
                     kConvTimerCounterD = 72, kConvTimerCounterE = 73, kConvTimerCounterF = 74,
                     kConvKvtc2Timer = 170, kConvKvtc2TimerB = 171, kConvKvtc2TimerC = 172,
                     kConvKvtc2TimerD = 235, kConvKvtc2TimerE = 236, kConvKvtc2TimerF = 237;
// Service requests, skipped by a conversion jump when the power flow is off.
inline constexpr int kConvServiceRequest = 24, kConvKvtc2ServiceRequest = 188;
// Instructions without operands.
inline constexpr int kConvNoOperands = 65, kConvNoOperandsB = 122, kConvNoOperandsC = 157,
                     kConvKvtc2NoOperands = 228, kConvKvtc2NoOperandsB = 288,
                     kConvKvtc2NoOperandsC = 321;
// Loads and stores of the fixed bits (first scan, always on).
inline constexpr int kConvFixedBit = 66, kConvFixedBitB = 101, kConvKvtc2FixedBit = 229,
                     kConvKvtc2FixedBitB = 265;
// Contacts.
inline constexpr int kConvContact = 67, kConvContactB = 68, kConvContactC = 102,
                     kConvContactD = 103, kConvContactE = 158, kConvContactF = 159,
                     kConvKvtc2Contact = 230, kConvKvtc2ContactB = 231, kConvKvtc2ContactC = 266,
                     kConvKvtc2ContactD = 267, kConvKvtc2ContactE = 322, kConvKvtc2ContactF = 323;
// The call and the MCR of generation 3, behind a conversion jump.
inline constexpr int kConvCallOrMcr = 88, kConvCallOrMcrB = 136;
// The mask compares, behind a conversion jump and an always-on load.
inline constexpr int kConvMaskCompare = 89, kConvMaskCompareB = 90, kConvKvtc2MaskCompare = 253,
                     kConvKvtc2MaskCompareB = 254;
// The contact and coil that continue a rung on the next row, and the store
// and load of the boolean temporaries.
inline constexpr int kConvContinuationContact = 99, kConvKvtc2ContinuationContact = 263,
                     kConvContinuationCoil = 133, kConvKvtc2ContinuationCoil = 298,
                     kConvStoreTemporary = 100, kConvKvtc2StoreTemporary = 264,
                     kConvLoadTemporary = 121, kConvKvtc2LoadTemporary = 287;
// Control instructions without power flow (comment, label, end of MCR).
inline constexpr int kConvControl = 104, kConvControlB = 120, kConvControlC = 135,
                     kConvKvtc2Control = 300;
// Jumps, converted to the IL jump on true.
inline constexpr int kConvJump = 106, kConvKvtc2Jump = 270, kConvKvtc2JumpB = 271;
// Functions of three INT inputs (the bit sequencer among them), behind a
// conversion jump.
inline constexpr int kConvIntThreeIn = 124, kConvIntThreeInB = 141, kConvIntThreeInC = 142,
                     kConvIntThreeInD = 145, kConvKvtc2IntThreeIn = 289,
                     kConvKvtc2IntThreeInB = 306, kConvKvtc2IntThreeInC = 307,
                     kConvKvtc2IntThreeInD = 310;
// Block moves, block clear and the BOOL array move, behind a conversion jump.
inline constexpr int kConvBlockMoveInt = 137, kConvBlockMoveIntB = 139, kConvBlockMoveReal = 138,
                     kConvBlockClear = 140, kConvArrayMoveBool = 155, kConvKvtc2BlockMoveInt = 302,
                     kConvKvtc2BlockMoveIntB = 304, kConvKvtc2ArrayMoveBool = 319;
// Generation-2 flow: the MCR, and the numbered MCR converted as the MCR;
// the label, and the numbered label converted as the label; the end of
// MCR, and the numbered end converted as the end; the call.
inline constexpr int kConvKvtc2Mcr = 251, kConvKvtc2McrN = 252, kConvKvtc2Label = 268,
                     kConvKvtc2LabelN = 269, kConvKvtc2EndMcr = 285, kConvKvtc2EndMcrN = 286,
                     kConvKvtc2Call = 301;
// The 16-bit scale, converted to its IL-direct form.
inline constexpr int kConvScale = 50;
// The function blocks converted to their IL forms: the word shift, PID,
// the sequence-of-events record, the bit sequencer, the timer and counter
// resets of generation 3 and the counters and timer resets of generation 2,
// the shift registers and the drum.
inline constexpr int kConvShift = 21, kConvShiftB = 22, kConvKvtc2Shift = 185,
                     kConvKvtc2ShiftB = 186;
inline constexpr int kConvPid = 61, kConvPidB = 62, kConvKvtc2Pid = 224, kConvKvtc2PidB = 225;
inline constexpr int kConvSequenceRecord = 25, kConvBitSequencer = 143,
                     kConvKvtc2BitSequencer = 308;
inline constexpr int kConvResetTimerCounter = 69, kConvResetTimerCounterB = 70,
                     kConvResetTimerCounterC = 71, kConvResetTimerCounterD = 130,
                     kConvResetTimerCounterE = 131;
inline constexpr int kConvKvtc2Counter = 295, kConvKvtc2CounterB = 296,
                     kConvKvtc2ResetTimer = 232, kConvKvtc2ResetTimerB = 233,
                     kConvKvtc2ResetTimerC = 234;
inline constexpr int kConvShiftRegisterWord = 19, kConvKvtc2ShiftRegisterWord = 183,
                     kConvShiftRegisterBit = 20, kConvKvtc2ShiftRegisterBit = 184;
inline constexpr int kConvDrum = 123;
// Generation 2: two INT inputs, the first sized by the second, behind a
// conversion jump.
inline constexpr int kConvKvtc2IntLengthNoOut = 305;
// The LD-to-IL conversions of the direct shape, whose IL form needs no store
// afterwards. The REAL, 16-bit and BOOL moves, behind a conversion jump.
inline constexpr int kConvMoveReal = 83;
inline constexpr int kConvMove16 = 82, kConvMove16B = 84;
inline constexpr int kConvKvtc2Move16 = 245, kConvKvtc2Move16B = 247;
inline constexpr int kConvMoveBool = 85;
inline constexpr int kConvKvtc2MoveBool = 248;
// The 16-bit, 8-bit and 32-bit searches, behind a conversion jump and an
// always-on load; the result stays in the boolean accumulator.
inline constexpr int kConvSearch16 = 26, kConvSearch16B = 27, kConvSearch16C = 30,
                     kConvSearch16D = 31, kConvSearch16E = 34, kConvSearch16F = 35,
                     kConvSearch16G = 38, kConvSearch16H = 39, kConvSearch16I = 42,
                     kConvSearch16J = 43, kConvSearch16K = 46, kConvSearch16L = 47,
                     kConvKvtc2Search16 = 190, kConvKvtc2Search16B = 191, kConvKvtc2Search16C = 194,
                     kConvKvtc2Search16D = 195, kConvKvtc2Search16E = 198,
                     kConvKvtc2Search16F = 199, kConvKvtc2Search16G = 202,
                     kConvKvtc2Search16H = 203, kConvKvtc2Search16I = 206,
                     kConvKvtc2Search16J = 207, kConvKvtc2Search16K = 210,
                     kConvKvtc2Search16L = 211;
inline constexpr int kConvSearch8 = 29, kConvSearch8B = 33, kConvSearch8C = 37, kConvSearch8D = 41,
                     kConvSearch8E = 45, kConvSearch8F = 49, kConvKvtc2Search8 = 193,
                     kConvKvtc2Search8B = 197, kConvKvtc2Search8C = 201, kConvKvtc2Search8D = 205,
                     kConvKvtc2Search8E = 209, kConvKvtc2Search8F = 213;
inline constexpr int kConvSearch32 = 28, kConvSearch32B = 32, kConvSearch32C = 36,
                     kConvSearch32D = 40, kConvSearch32E = 44, kConvSearch32F = 48;
inline constexpr int kConvKvtc2Search32 = 192, kConvKvtc2Search32B = 196, kConvKvtc2Search32C = 200,
                     kConvKvtc2Search32D = 204, kConvKvtc2Search32E = 208,
                     kConvKvtc2Search32F = 212;
// The INT, DINT and REAL comparisons, their result in the boolean accumulator.
inline constexpr int kConvIntCompare = 77, kConvIntCompareB = 92, kConvIntCompareC = 97,
                     kConvIntCompareD = 110, kConvIntCompareE = 113, kConvIntCompareF = 118,
                     kConvKvtc2IntCompare = 240, kConvKvtc2IntCompareB = 256,
                     kConvKvtc2IntCompareC = 261, kConvKvtc2IntCompareD = 275,
                     kConvKvtc2IntCompareE = 278, kConvKvtc2IntCompareF = 283;
inline constexpr int kConvKvtc2DintCompare = 241, kConvKvtc2DintCompareB = 257,
                     kConvKvtc2DintCompareC = 262, kConvKvtc2DintCompareD = 276,
                     kConvKvtc2DintCompareE = 279, kConvKvtc2DintCompareF = 284;
inline constexpr int kConvDintCompare = 78, kConvDintCompareB = 93, kConvDintCompareC = 98,
                     kConvDintCompareD = 111, kConvDintCompareE = 114, kConvDintCompareF = 119;
inline constexpr int kConvRealCompare = 76, kConvRealCompareB = 91, kConvRealCompareC = 96,
                     kConvRealCompareD = 109, kConvRealCompareE = 112, kConvRealCompareF = 117;
// The 16-bit and DINT ranges.
inline constexpr int kConvRange16 = 57, kConvRange16B = 58, kConvKvtc2Range16 = 220,
                     kConvKvtc2Range16B = 221;
inline constexpr int kConvKvtc2DintRange = 222;
inline constexpr int kConvDintRange = 59;
// Word functions of three inputs and one output.
inline constexpr int kConvWordThreeIn = 51, kConvWordThreeInB = 52, kConvKvtc2WordThreeIn = 214,
                     kConvKvtc2WordThreeInB = 215;
// The 8- and 16-bit array moves and the DINT array move, with the ENO reload.
inline constexpr int kConvArrayMove = 151, kConvArrayMoveB = 152, kConvArrayMoveC = 154,
                     kConvKvtc2ArrayMove = 315, kConvKvtc2ArrayMoveB = 316,
                     kConvKvtc2ArrayMoveC = 318;
inline constexpr int kConvArrayMoveDint = 153, kConvKvtc2ArrayMoveDint = 317;
// Communication requests, skipped by a conversion jump when the power flow is off.
inline constexpr int kConvCommRequest = 134, kConvKvtc2CommRequest = 299;
// The LD-to-IL conversions of the direct-store shape, whose result goes from
// the integer accumulator to the LD output. Casts: 16 bits, DINT and REAL to
// REAL, DINT, INT and WORD, WORD to INT and INT to WORD.
inline constexpr int kConvCast16ToReal = 1, kConvCast16ToRealB = 107, kConvCast16ToRealC = 146;
inline constexpr int kConvCastDintToReal = 128;
inline constexpr int kConvCastRealToDint = 3, kConvCastRealToDintB = 56;
inline constexpr int kConvCastRealToInt = 2, kConvCastRealToIntB = 55;
inline constexpr int kConvCastRealToWord = 54;
inline constexpr int kConvCastWordToInt = 147, kConvKvtc2CastWordToInt = 312;
inline constexpr int kConvCastIntToWord = 108, kConvKvtc2CastIntToWord = 273;
// Functions of one input and one output: INT, WORD, DINT and REAL.
inline constexpr int kConvIntOneInOneOut = 16;
inline constexpr int kConvWordOneInOneOut = 75;
inline constexpr int kConvDintOneInOneOut = 17;
inline constexpr int kConvRealOneInOneOut = 9, kConvRealOneInOneOutB = 15,
                     kConvRealOneInOneOutC = 18, kConvRealOneInOneOutD = 60,
                     kConvRealOneInOneOutE = 94, kConvRealOneInOneOutF = 95,
                     kConvRealOneInOneOutG = 115, kConvRealOneInOneOutH = 129,
                     kConvRealOneInOneOutI = 132, kConvRealOneInOneOutJ = 149,
                     kConvRealOneInOneOutK = 150, kConvRealOneInOneOutL = 163;
inline constexpr int kConvKvtc2IntOneInOneOut = 180;
inline constexpr int kConvKvtc2WordOneInOneOut = 238;
inline constexpr int kConvKvtc2DintOneInOneOut = 181;
// Functions of two inputs and one output: INT, WORD, DINT (its inputs read
// low-low or low-high) and REAL.
inline constexpr int kConvIntTwoInOneOut = 11, kConvIntTwoInOneOutB = 80, kConvIntTwoInOneOutC = 86,
                     kConvIntTwoInOneOutD = 126, kConvIntTwoInOneOutE = 144,
                     kConvIntTwoInOneOutF = 161;
inline constexpr int kConvWordTwoInOneOut = 0, kConvWordTwoInOneOutB = 63,
                     kConvWordTwoInOneOutC = 156;
inline constexpr int kConvDintTwoInOneOutLoLo = 12, kConvDintTwoInOneOutLoLoB = 162;
inline constexpr int kConvDintTwoInOneOutLoHi = 81, kConvDintTwoInOneOutLoHiB = 87,
                     kConvDintTwoInOneOutLoHiC = 127;
inline constexpr int kConvRealTwoInOneOut = 10, kConvRealTwoInOneOutB = 79,
                     kConvRealTwoInOneOutC = 116, kConvRealTwoInOneOutD = 125,
                     kConvRealTwoInOneOutE = 160;
inline constexpr int kConvKvtc2IntTwoInOneOut = 175, kConvKvtc2IntTwoInOneOutB = 243,
                     kConvKvtc2IntTwoInOneOutC = 249, kConvKvtc2IntTwoInOneOutD = 291,
                     kConvKvtc2IntTwoInOneOutE = 309, kConvKvtc2IntTwoInOneOutF = 325;
inline constexpr int kConvKvtc2WordTwoInOneOut = 164, kConvKvtc2WordTwoInOneOutB = 226,
                     kConvKvtc2WordTwoInOneOutC = 320;
inline constexpr int kConvKvtc2DintTwoInOneOut = 176, kConvKvtc2DintTwoInOneOutB = 244,
                     kConvKvtc2DintTwoInOneOutC = 250, kConvKvtc2DintTwoInOneOutD = 292,
                     kConvKvtc2DintTwoInOneOutE = 326;

// The ranges of ladder element kinds: contacts, coils, wires, function boxes
// (heads and segments), data cells and controls (calls, jumps, MCRs, labels,
// comments and the ends of FOR loops).
inline constexpr bool IsContactKind(int kind) { return kind >= 1 && kind <= 12; }
inline constexpr bool IsCoilKind(int kind) { return kind >= 21 && kind <= 40; }
inline constexpr bool IsWireKind(int kind) { return kind >= 60 && kind <= 70; }
inline constexpr bool IsFunctionKind(int kind) { return kind >= 80 && kind <= 90; }
inline constexpr bool IsDataKind(int kind) { return kind >= 100 && kind <= 110; }
inline constexpr bool IsControlKind(int kind) { return kind >= 120 && kind <= 130; }

// The message of an exception caught while compiling.
inline constexpr unsigned kErrorException = 8279;
// Messages of the language module: the text a call is named by ("CALL")
// and the internal error (the line and the source name).
inline constexpr unsigned kMessageCallText = 7614, kMessageInternalError = 8519;
// The further texts error 12549 (not supported in a downloadable block)
// names what a downloadable block may not use by: the first-scan system
// bit, a system variable, a memory area.
inline constexpr unsigned kMessageDlbFirstScanBit = 7611, kMessageDlbSystemVariable = 7612,
                          kMessageDlbMemoryArea = 7613;
// Other texts of the language module: the company field of a block file
// ("MOX" without it), the size lines of a block file and of an archive, and
// the names the decompiler gives to labels, comments, subroutines and MCRs
// a block leaves unnamed.
inline constexpr unsigned kMessageCompanyField = 6107;
inline constexpr unsigned kMessageBlockSize = 8534, kMessageArchiveSize = 8536;
inline constexpr unsigned kMessageDefaultLabel = 7591, kMessageDefaultComment = 7592,
                          kMessageDefaultSubroutine = 7593, kMessageDefaultMcr = 7610;
// The newer family's size line of an external C package (-v).
inline constexpr unsigned kMessagePackageSize = 8537;
// Where a newer-family message was raised, added to its text: a rung of a
// block, a block, an external block, a function block, a row of one, a
// structured-text block.
inline constexpr unsigned kMessageInRung = 7594, kMessageInBlock = 7595,
                          kMessageInExternalBlock = 7596, kMessageInFunctionBlock = 7597,
                          kMessageInStructuredText = 7598, kMessageInFunctionBlockRow = 7599;

// The older family's message numbers a file reports by name (the texts are
// the message table's; the reporter's own header names those with inserts).
inline constexpr unsigned kErrorBadRange = 6106;
inline constexpr unsigned kErrOutOfMemory = 8270;
inline constexpr unsigned kErrUnrecognisedFile = 8271;
inline constexpr unsigned kErrBlockTooLarge = 8272;  // (text size, text limit)
inline constexpr unsigned kErrorIlNotSupported = 8273;
inline constexpr unsigned kErrorWriteFailed = 8274;
inline constexpr unsigned kErrException = 8275;
inline constexpr unsigned kErrWrongCpu = 8276;
inline constexpr unsigned kErrUnsupportedBlock = 8277;
inline constexpr unsigned kErrXorUnderType2 = 8280;
inline constexpr unsigned kErrNotBlockUnderType2 = 8281;
inline constexpr unsigned kErrNotUnderType2 = 8282;
inline constexpr unsigned kErrLanguage = 8283;
inline constexpr unsigned kErrBoolRegionStart = 8284;
inline constexpr unsigned kErrFunctionBitOutOfReach = 8285;
inline constexpr unsigned kErrInvalidInstruction = 8286;
inline constexpr unsigned kErrTooFewBooleanInputs = 8287;
inline constexpr unsigned kErrTemporariesExhausted = 8288;
inline constexpr unsigned kErrJumpOutOfReach = 8289;

// Numbered refusals of the older family's compile of a user's block (their
// texts, printf-style, are in the instruction-set library's error table).
inline constexpr unsigned kErrJumpWithoutLabel = 8290;      // (int label, int label)
inline constexpr unsigned kErrNoControlBlockSize = 8291;    // (text mnemonic)
inline constexpr unsigned kErrReferencePastArea = 8292;     // (text ref, text area, int, text unit)
inline constexpr unsigned kErrRegisterForBit = 8293;        // (text ref)
inline constexpr unsigned kErrOperandRunsPastArea = 8294;   // (text ref, text unit, text last, ...)
inline constexpr unsigned kErrConstantTooWide = 8295;       // (text constant, text range)
inline constexpr unsigned kErrBitsNotOnByte = 8296;         // (text ref, text below, text above)
inline constexpr unsigned kErrDoIoTwoAreas = 8297;          // no inserts
inline constexpr unsigned kErrNoEarlierBlockFile = 8298;    // (text file)
inline constexpr unsigned kErrRungPastRungMap = 8299;       // (int rung, text why)
inline constexpr unsigned kErrRungLengthChanged = 8300;     // (int rung, text longer/shorter)
inline constexpr unsigned kErrRungBlockFails = 8301;        // (int rung)
inline constexpr unsigned kErrRungDiffersFromWhole = 8302;  // (int rung)
// The operand contract (base/ebin_operandcontract.h): a constant that does
// not fit its slot, an operand that cannot stand at its slot, an
// instruction the list compiler cannot compile where it stands (no code of
// its own, no builder, the other block language), a conversion to IL that
// finds no label number left for its own labels, DO_IO ends in reverse.
inline constexpr unsigned kErrConstantDoesNotFit = 8303;  // (text constant, slot, mnemonic, why)
inline constexpr unsigned kErrOperandCannotStand = 8304;  // (text operand, slot, mnemonic, why)
inline constexpr unsigned kErrNotCompiledForCpu = 8305;   // (text mnemonic, text why)
inline constexpr unsigned kErrNoConversionLabel = 8306;   // (text who, int highest, int last)
inline constexpr unsigned kErrDoIoReversed = 8307;        // (text first, text last)
inline constexpr unsigned kErrRungHoldsRecord = 8310;     // (int rung, text what)
inline constexpr unsigned kErrSizeNotAsWritten = 8311;    // (text ref, int, text, int, text)
inline constexpr unsigned kErrLengthNotConstant = 8312;   // (text ref, text mnemonic)
inline constexpr unsigned kErrConstantOutOfRange = 8313;  // (text constant, text range)
inline constexpr unsigned kErrOperandOutOfRange = 8314;   // (text operand, text range)
inline constexpr unsigned kErrDoIoEndNotLastBit = 8325;   // (text ref, text below, text above)
// The block text reader's mistakes (the host's text form of a block).
inline constexpr unsigned kErrTextNotUnderstood = 8320;  // (text problem)
inline constexpr unsigned kErrUnknownMnemonic = 8321;    // (text mnemonic)
inline constexpr unsigned kErrOperandNotRead = 8322;     // (text problem)
inline constexpr unsigned kErrOperandCount = 8323;       // (text problem)

}  // namespace logic_compiler::ebin_ids
