// ebin_ids.h - the instruction ids, proxy rules, element kinds and message
// numbers the compilers compare against, named once for the whole library.
// A file takes the names it uses with using-declarations.
// Layer: library (logic_compiler), internal; no platform headers, no I/O.
#pragma once

#include "sorn/sorn_types.h"

namespace logic_compiler::ebin_ids {

// Boolean list instructions.
inline constexpr MoxInstrId kIdLoad = 7, kIdLoadNot = 8, kIdOr = 9, kIdAnd = 11, kIdAndNot = 12,
                            kIdStore = 13, kIdNop = 15, kIdAndBlock = 19, kIdOrBlock = 20,
                            kIdNot = 21, kIdPop = 22;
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
// The second forms of the normally-open and normally-closed contacts.
inline constexpr MoxInstrId kIdContactOpenB = 338, kIdContactClosedB = 339;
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
// Calls of parameterised blocks (548..554: their parameter types come from
// the called block) and the further block-call forms (584..597).
inline constexpr bool IsParameterizedBlockCall(int id) { return id >= 548 && id <= 554; }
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
// The IEC transition contacts and coils (600..603).
inline constexpr bool IsIecTransition(int id) { return id >= 600 && id <= 603; }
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
// SIZEOF, ARRAYSIZE, and ARRAYSIZE of the first or the second dimension.
inline constexpr MoxInstrId kIdSizeOf = 736, kIdArraySize = 737, kIdArraySizeFirst = 741,
                            kIdArraySizeSecond = 742;


// Proxy rules of the two timer and counter forms, and of the generation-2
// ladder timers whose code several timers share.
inline constexpr int kRuleTimerCounter = 82, kRuleTypedTimerCounter = 165, kRuleKvtc2Timer = 71;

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

// The ranges of ladder element kinds: contacts, coils, wires, function boxes
// (heads and segments) and data cells.
inline constexpr bool IsContactKind(int kind) { return kind >= 1 && kind <= 12; }
inline constexpr bool IsCoilKind(int kind) { return kind >= 21 && kind <= 40; }
inline constexpr bool IsWireKind(int kind) { return kind >= 60 && kind <= 70; }
inline constexpr bool IsFunctionKind(int kind) { return kind >= 80 && kind <= 90; }
inline constexpr bool IsDataKind(int kind) { return kind >= 100 && kind <= 110; }

// The message of an exception caught while compiling.
inline constexpr unsigned kErrorException = 8279;
// Messages of the language module: the text a call is named by ("CALL")
// and the internal error (the line and the source name).
inline constexpr unsigned kMessageCallText = 7614, kMessageInternalError = 8519;

}  // namespace logic_compiler::ebin_ids
