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
// Flow: comments, labels, jumps, the master control relay and calls.
inline constexpr MoxInstrId kIdComment = 24, kIdLabel = 25, kIdJump = 26, kIdMcr = 27,
                            kIdEndMcr = 28, kIdCall = 29;
// A hint record and the always-on load.
inline constexpr MoxInstrId kIdHint = 55, kIdLoadAlwaysOn = 58;
// IL conditional jumps.
inline constexpr MoxInstrId kIdIlJumpTrue = 174, kIdIlJumpFalse = 175;
// The word move.
inline constexpr MoxInstrId kIdMoveWord = 233;
// The instruction whose third operand may be the constant area.
inline constexpr MoxInstrId kIdDoIo = 261;
// The numbered flow forms of generation 2.
inline constexpr MoxInstrId kIdMcrN = 331, kIdEndMcrN = 332, kIdJumpN = 333, kIdLabelN = 344;
// The second forms of the normally-open and normally-closed contacts.
inline constexpr MoxInstrId kIdContactOpenB = 338, kIdContactClosedB = 339;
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

// Proxy rules of the two timer and counter forms.
inline constexpr int kRuleTimerCounter = 82, kRuleTypedTimerCounter = 165;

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
