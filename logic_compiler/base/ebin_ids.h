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

}  // namespace logic_compiler::ebin_ids
