// ebin_blockfile_damage.h - what is wrong with a damaged block file of the
// older family, and where: error 8271 with the field the file's layout
// names (the preamble's magic, the block header's sizes, the block type,
// the checksum pair, the code size, an instruction, the external C image
// header) and its byte offset in the file, e.g. "the block header ends at
// offset 0x90, past the file's end (0x7E)". The header readers and the
// decoders refuse a file through these; every 8271 they put on the
// console carries one such text.
// Layer: library (logic_compiler), base/: internal.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "base/ebin_readresult.h"

namespace logic_compiler::damage {

// An offset or size as the texts give it: "0x1A4"; a byte: "0x07".
std::string Hex(std::uint64_t value);
std::string Byte(std::uint8_t value);

// Error 8271 with what was found wrong, where (a text of this file).
ReadResult Damaged(std::string what);

// The file is empty, or larger than any block file.
std::string FileSize(std::uint64_t size, std::uint64_t limit);
// A field the file ends inside of: "FIELD ends at offset END, past the
// file's end (SIZE)".
std::string PastTheEnd(const std::string& field, std::uint64_t end, std::uint64_t size);
// A field that holds a value no block file has: "FIELD at offset AT is
// VALUE, not EXPECTED".
std::string WrongValue(const char* field, std::uint64_t at, unsigned value, const char* expected);
// Bytes 4 to 7 are no software header's magic, and byte 0 begins no bare
// block header.
std::string UnknownMagic(std::uint32_t magic);
// The code area at codeStart is empty: the file ends there.
std::string NoCode(std::uint64_t codeStart);
// Why the checksum pair of the block header at headerAt does not match the
// file: it is cut or runs on past the end the header's code size gives
// (an LD or IL block), or a byte of it changed.
std::string ChecksumMismatch(std::span<const std::uint8_t> file, std::uint64_t headerAt,
                             bool codeSized, std::uint8_t byte, std::uint16_t word);
// Why the external C image header at imageAt describes no image inside the
// file.
std::string ImageHeader(std::span<const std::uint8_t> file, std::uint64_t imageAt);
// The instruction at offset at (the code begins at codeStart), and what is
// wrong with it: "the instruction at offset 0x1A4 (code offset 0x114) WHAT".
std::string Instruction(std::uint64_t at, std::uint64_t codeStart, const std::string& what);

}  // namespace logic_compiler::damage
