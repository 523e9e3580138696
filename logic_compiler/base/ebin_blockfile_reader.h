// ebin_blockfile_reader.h - the one reader of an older-family block file's
// frame: its size, software header, block header, code kind, language,
// block type, checksum pair and highest references. The decompiler,
// `logicc info`, the single-rung recompile and a compile that keeps the
// highest references of the earlier file all read a block file through
// it, so that what one of them refuses as damaged, the others refuse too,
// with the same error 8271 text (ebin_blockfile_damage.h).
// Layer: library (logic_compiler), base/: internal.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "base/ebin_readresult.h"

class HCpuDefinition;

namespace logic_compiler::blockfile {

// What the frame of a block file says.
struct BlockFileFacts {
  std::uint32_t headerAt = 0;   // size of the software header: 0, 24 (VOVA, C47F) or 102 (RWFILE)
  std::uint32_t codeStart = 0;  // headerAt + 120
  bool preamble = false;        // the 24-byte software header, which a checksum pair goes with
  std::uint8_t checksumByte = 0;
  std::uint16_t checksumWord = 0;
  // Header byte 24: 0 generation 2, 1 or 2 generation 3.
  std::uint8_t codeKind = 0;
  // As read: 1 LD (an IL header read as LD included), 2 IL, 3 external C.
  std::uint8_t language = 0;
  std::uint8_t softwareInfo1 = 0, softwareInfo2 = 0;  // header bytes 18 and 19
  // Of the CPU asked for, or else of the code kind.
  bool generation3 = false;
};

// The largest block file read: the largest external C block behind the
// longest headers.
inline constexpr std::uint32_t kMaxReadBlockFile = 512000 + 102 + 120;

// The software and block headers' sizes (the first fields every reader
// needs): error 8271 for a file of no block file's size, with no known
// software header, or with a block header of another size; 8277 for a
// long header of a version below 8.
ReadResult ReadFrame(std::span<const std::uint8_t> file, BlockFileFacts& facts);

// The whole frame of a block file for cpu (null: any CPU; the code kind
// then names the generation): ReadFrame, then the code kind (8276 for
// another CPU's file, 8271 for a kind no compile writes), the language
// (8283), the block type of the preamble, the code's presence, the
// checksum pair over the file, and each highest reference of the header
// inside its memory area (8271 each).
ReadResult ReadBlockFile(std::span<const std::uint8_t> file, const HCpuDefinition* cpu,
                         BlockFileFacts& facts);

// The refusal read with the file named in its text (an 8271 insert gets
// "FILE: " in front), for a reader whose message names no file of its own.
ReadResult NamingTheFile(ReadResult read, const std::string& file);

}  // namespace logic_compiler::blockfile
