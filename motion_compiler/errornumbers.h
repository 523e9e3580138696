// motion_compiler error numbers (layer: library): every number a check of a
// motion program reports (CError::m_ErrorNumber), named once; the checks,
// the fast reader of plain blocks and the host's texts use these names. The
// numbers are those of the controller's error list (1, 3 and 26 are none).
#pragma once

#include <cstdint>

namespace motion_compiler::err {

inline constexpr int16_t kNone = 0;
// block number too long, above 254 or outside its limits
inline constexpr int16_t kBlockNumber = 2;
// G number too long, above 254 or not a G function of the controller
inline constexpr int16_t kGFunction = 4;
inline constexpr int16_t kPosition = 5;  // axis position too long or outside its limits
// path speed or axis feed too long or outside its limits
inline constexpr int16_t kSpeed = 6;
inline constexpr int16_t kDwellTime = 7;          // dwell time outside its limits
inline constexpr int16_t kSubProgram = 8;         // subprogram number L too long or outside
inline constexpr int16_t kLoopCount = 9;          // loop count P too long or outside its limits
inline constexpr int16_t kDValue = 10;            // D value too long or outside its limits
inline constexpr int16_t kMWithoutDigit = 11;     // M must be followed by 1, 2 or 3
inline constexpr int16_t kNumberUsed = 12;        // block number already used by an earlier block
inline constexpr int16_t kTooManyDrives = 13;     // more than 20 drive statements in one block
inline constexpr int16_t kDinGroupTwice = 14;     // two G functions of one DIN group in one block
inline constexpr int16_t kPathSpeedTwice = 15;    // path speed F given twice in one block
inline constexpr int16_t kNoBlockNumber = 16;     // block without block number
inline constexpr int16_t kMalformedWord = 17;     // malformed word
inline constexpr int16_t kDwellWithoutTime = 18;  // dwell block (G04) without dwell time X
// M1= (M2=, M3=: the next two) value too long or outside the M limits
inline constexpr int16_t kM1Value = 19;
inline constexpr int16_t kM2Value = 20;
inline constexpr int16_t kM3Value = 21;
inline constexpr int16_t kNumberTwice = 22;      // block number N given twice in one block
inline constexpr int16_t kSubProgramTwice = 23;  // subprogram L given twice in one block
inline constexpr int16_t kLoopCountTwice = 24;   // loop count P given twice in one block
inline constexpr int16_t kDTwice = 25;           // D given twice in one block
// M1= (M2=, M3=: the next two) given twice in one block
inline constexpr int16_t kM1Twice = 27;
inline constexpr int16_t kM2Twice = 28;
inline constexpr int16_t kM3Twice = 29;
// more decimals than configured in an axis position
inline constexpr int16_t kPositionDecimals = 30;
// more decimals than configured in a path speed or feed
inline constexpr int16_t kSpeedDecimals = 31;
// the last block of the program is a skippable block (/)
inline constexpr int16_t kLastBlockSkippable = 32;
inline constexpr int16_t kCallWithoutLoopCount = 33;  // subprogram call (L) without loop count P
inline constexpr int16_t kCallWithD = 34;             // subprogram call (L) with a D value
inline constexpr int16_t kCallWithM = 35;             // subprogram call (L) with an M function
inline constexpr int16_t kCallWithG = 36;             // subprogram call (L) with a G function
inline constexpr int16_t kCallWithPosition = 37;      // subprogram call (L) with an axis position
// subprogram call (L) with a path speed or feed
inline constexpr int16_t kCallWithSpeed = 38;
inline constexpr int16_t kDwellWithD = 39;          // dwell block (G04) with a D value
inline constexpr int16_t kDwellWithCall = 40;       // dwell block (G04) with a subprogram call L
inline constexpr int16_t kDwellWithLoopCount = 41;  // dwell block (G04) with a loop count P
inline constexpr int16_t kDwellWithPosition = 42;   // dwell block (G04) with another axis position
inline constexpr int16_t kDwellWithSpeed = 43;      // dwell block (G04) with a path speed or feed

// M1=, M2= and M3= are reported as the first number plus 0, 1 or 2.
static_assert(kM2Value == kM1Value + 1 && kM3Value == kM1Value + 2);
static_assert(kM2Twice == kM1Twice + 1 && kM3Twice == kM1Twice + 2);

}  // namespace motion_compiler::err
