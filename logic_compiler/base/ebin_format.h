// ebin_format.h - the older family's block-file layout (preamble, block
// header, rung map), the hint codes the list compiler writes in front of the
// instructions they describe, generation 2's extension and hint records, and
// the facts of the instruction set the list compiler and the decompiler both
// rely on; named once for the encoders, the list compiler, the decompiler
// and the host.
// Layer: library (logic_compiler), base/: internal; of the platform
// stand-ins only the instruction set's types.
#pragma once

#include <cstdint>

#include "base/ebin_ids.h"
#include "sorn/sorn_types.h"

// Block-file layout of the older family (all multi-byte fields least
// significant byte first unless stated).
namespace logic_compiler::blockfile {
inline constexpr std::uint32_t kPreambleSize = 24;
inline constexpr std::uint32_t kHeaderSize = 120;
inline constexpr std::uint32_t kCodeStart = kPreambleSize + kHeaderSize;  // 144
inline constexpr std::uint32_t kNobHeaderSize = 48;
inline constexpr std::uint32_t kNobRecordSize = 8;
inline constexpr char kMagic[] = "VOVA";
// Preamble fields: the program block type byte and the magic's four bytes.
inline constexpr std::uint32_t kPreambleTypeAt = 2, kPreambleMagicAt = 4;
// An external C block is measured against this size, whatever the CPU allows.
inline constexpr std::uint32_t kExternalCMaxFileSize = 512000;
// Header offsets (file position = 24 + offset).
inline constexpr std::uint32_t kHdrChecksumByte = 1, kHdrChecksumWord = 2, kHdrCodeSize = 6,
                               kHdrCompany = 8, kHdrTotalSize = 26, kHdrNotMain = 35,
                               kHdrGroupsHigh = 40, kHdrGroupsLow = 42, kHdrHighestRefs = 62;
// Highest-reference words stored in the header (entries 0-28 of the table).
inline constexpr std::uint32_t kHeaderHighestRefWords = 29;
// Program block types.
inline constexpr std::uint8_t kBlockSubroutine = PROGRAM_BLOCK_SUBROUTINE,
                              kBlockExternalC = PROGRAM_BLOCK_EXTERNAL_C,
                              kBlockMain = PROGRAM_BLOCK_MAIN;
// PLC types of the CPU definitions (HCpuDefinition::GetPlcType): 0 a
// generation-2 coprocessor, 1 and 2 generation 3; a CPU of type 2 schedules
// its blocks (timed and I/O interrupts).
inline constexpr int kPlcTypeGeneration2 = 0, kPlcTypeScheduling = 2, kPlcTypeLast = 2;
// Block languages (the block document's EBlockLanguage values).
inline constexpr std::uint32_t kLanguageLD = 1, kLanguageIL = 2, kLanguageExternalC = 3;
// Rung-map positions.
inline constexpr std::uint32_t kNobChecksumByte = 8, kNobChecksumWord = 10;
inline constexpr std::uint32_t kNobRungCountPositions[] = {26, 38, 46};
// The tag word that ends every rung record (start, length, item, tag).
inline constexpr std::uint16_t kRungRecordTag = 2002;
// The rung-map checksum covers the logic file from this position on.
inline constexpr std::uint32_t kNobChecksumStart = 120;
// The block checksum covers the logic file from the company field on.
inline constexpr std::uint32_t kBlockChecksumStart = kPreambleSize + kHdrCompany;  // 32
}  // namespace logic_compiler::blockfile

// The records of generation 2's code besides instructions: extension records
// 0xF0 + n (n below 16) and the hint record, led by kHintLead.
namespace logic_compiler::blockfile::gen2 {
inline constexpr std::uint8_t kExtensionBase = 0xF0;
inline constexpr std::uint8_t kExtensionLimit = 16;
inline constexpr std::uint8_t kExtLabel344 = 2, kExtLabel = 5, kExtJumpLabel = 6;
inline constexpr std::uint8_t kHintLead = 0xF7;
}  // namespace logic_compiler::blockfile::gen2

// Hint codes written by the list compiler in front of the instructions they
// describe. Codes 1-7, 16, 34 and above 40 are never written.
enum EHintCode : std::uint8_t {
  kHintNestedBlock = 0,
  kHintXorSequence = 8,
  kHintIlNot = 9,
  kHintBoolAccumulatorStart = 10,
  kHintIntAccumulatorStart = 11,
  kHintAccumulatorMaxNesting = 12,
  kHintIlTimerCounter = 13,
  kHintIlShiftRegister = 14,
  kHintIlShiftWord = 15,
  kHintIlBitSequencer = 17,
  kHintIlStoreDint = 18,
  kHintIlStoreReal = 19,
  kHintIlLoadEno = 20,
  kHintConditionalJump = 21,
  kHintIlReturn = 22,
  kHintConditionalCall = 23,
  kHintStoreEnoAfterFunction = 24,
  kHintNotBlock = 25,
  kHintXorBlock = 26,
  kHintIlPid = 27,
  kHintIlSer = 28,
  kHintConditionalReturn = 29,
  kHintConversionLabel = 30,
  kHintIlDrum = 31,
  kHintIlScale = 32,
  kHintBoolAccumulatorFromEno = 33,
  kHintFindHome = 35,
  kHintGoHome = 36,
  kHintBlending = 37,
  kHintJogging = 38,
  kHintStopMotion = 39,
  kHintModbusTcp = 40,
};

namespace logic_compiler::format {
// The always-on system bit (%S7) an IL block loads to start its processing.
inline constexpr std::uint16_t kAlwaysOnOffset = 7;
// The first-scan system bit (%S32).
inline constexpr std::uint16_t kFirstScanOffset = 32;
// The fixed-bit forms: list instructions without an operand that stand for
// a system bit of %S, each coded as the plain instruction on that bit. The
// list compiler codes them by this table, and logicc draw shows the bit
// each one reads or writes from it.
struct FixedBitForm {
  MoxInstrId listId;   // the list instruction (LDON, ...)
  MoxInstrId emitted;  // the instruction it is coded as
  std::uint16_t offset;  // the bit of %S
};
inline constexpr FixedBitForm kFixedBits[] = {
    {56, ebin_ids::kIdLoad, kFirstScanOffset},    {57, ebin_ids::kIdStore, kFirstScanOffset},
    {58, ebin_ids::kIdLoad, kAlwaysOnOffset},     {59, ebin_ids::kIdAnd, kAlwaysOnOffset},
    {60, ebin_ids::kIdOr, kFirstScanOffset},      {66, ebin_ids::kIdLoadNot, kFirstScanOffset},
    {182, ebin_ids::kIdOr, kAlwaysOnOffset},
};
// The fixed-bit form of a list instruction; null for an id of none.
constexpr const FixedBitForm* FindFixedBit(MoxInstrId listId) {
  for (const FixedBitForm& f : kFixedBits)
    if (f.listId == listId) return &f;
  return nullptr;
}
// Accumulator effects of an instruction definition that take the boolean
// accumulator.
inline constexpr int kAccumTakesBoolFirst = 10, kAccumTakesBoolLast = 12;
inline constexpr bool TakesBooleanAccumulator(int effect) {
  return effect >= kAccumTakesBoolFirst && effect <= kAccumTakesBoolLast;
}
}  // namespace logic_compiler::format
