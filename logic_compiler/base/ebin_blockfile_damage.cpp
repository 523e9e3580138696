// ebin_blockfile_damage.cpp - the texts of error 8271 that say what is
// wrong with a damaged block file, by field and offset.
// Layer: library (logic_compiler), internal.
#include "base/ebin_blockfile_damage.h"

#include <cstdio>

#include "base/ebin_checksumcalc.h"
#include "base/ebin_format.h"
#include "base/ebin_ids.h"
#include "sorn/sorn.h"

namespace logic_compiler::damage {

namespace {

using logic_compiler::ebin_ids::kErrUnrecognisedFile;
namespace bf = logic_compiler::blockfile;

// Reads a little-endian 16-bit value: bytes 34 12 give 0x1234. A field that the file's end cuts
// through reads as 0, so callers can't tell a missing field from a stored zero.
std::uint32_t Le16(std::span<const std::uint8_t> file, std::uint64_t at) {
  return at + 2 <= file.size() ? file[at] | (std::uint32_t{file[at + 1]} << 8) : 0;
}

}  // namespace

// 24 characters hold the longest result: the prefix, 16 digits and the terminator.
std::string Hex(std::uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
  return text;
}

std::string Byte(std::uint8_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", value);
  return text;
}

ReadResult Damaged(std::string what) {
  return ReadResult::Refused(kErrUnrecognisedFile, 0, {std::move(what)});
}

// Only zero is tested; any other size is reported as too large, so call this only once the size
// has been refused.
std::string FileSize(std::uint64_t size, std::uint64_t limit) {
  if (size == 0) return "the file is empty";
  return "the file holds " + std::to_string(size) + " bytes, more than a block file may (" +
         std::to_string(limit) + ")";
}

// `end` is exclusive, the offset just after the field's last byte.
std::string PastTheEnd(const std::string& field, std::uint64_t end, std::uint64_t size) {
  return field + " ends at offset " + Hex(end) + ", past the file's end (" + Hex(size) + ")";
}

std::string WrongValue(const char* field, std::uint64_t at, unsigned value, const char* expected) {
  return std::string(field) + " at offset " + Hex(at) + " is " + std::to_string(value) + ", not " +
         expected;
}

// Padded to eight digits, unlike Hex, so that leading zero bytes of the magic stay visible.
std::string UnknownMagic(std::uint32_t magic) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%08X", magic);
  return std::string("the magic at offset ") + Hex(bf::kPreambleMagicAt) + " (" + text +
         ") is none of VOVA, C47F and RWFI, and no block header begins at offset 0x0";
}

std::string NoCode(std::uint64_t codeStart) {
  return "the code area at offset " + Hex(codeStart) + " is empty: the file ends there";
}

std::string ChecksumMismatch(std::span<const std::uint8_t> file, std::uint64_t headerAt,
                             bool codeSized, std::uint8_t byte, std::uint16_t word) {
  // The header's code size tells where the code ends: a file cut short
  // (or run on) is named by it rather than by the sum it no longer has.
  const std::uint64_t sizeAt = headerAt + bf::kHdrCodeSize;
  // Summed in 64 bits, so a large header offset can't wrap. If the size field itself is cut off,
  // it counts as 0.
  const std::uint64_t codeEnd = headerAt + bf::kHeaderSize + Le16(file, sizeAt);
  if (codeSized && codeEnd != file.size())
    return "the code size at offset " + Hex(sizeAt) + " puts the code's end at " + Hex(codeEnd) +
           ", but the file ends at " + Hex(file.size());
  const std::uint64_t from = headerAt + bf::kHdrCompany;
  std::uint8_t b = 0;
  std::uint16_t w = 0;
  // subspan needs a start within the file; when the header is cut before that point, the sum shown
  // stays 0x00 0x0000.
  if (from <= file.size()) logic_compiler::ComputeBlockChecksum(file.subspan(from), b, w);
  char text[96];
  std::snprintf(text, sizeof text, " (0x%02X 0x%04X) differs from that of the bytes from ", byte,
                word);
  char own[32];
  std::snprintf(own, sizeof own, " on (0x%02X 0x%04X)", b, w);
  return "the checksum pair at offset " + Hex(headerAt + bf::kHdrChecksumByte) + text + "offset " +
         Hex(from) + own;
}

std::string ImageHeader(std::span<const std::uint8_t> file, std::uint64_t imageAt) {
  const std::uint64_t size = file.size();
  // Testing imageAt first keeps the unsigned subtraction from wrapping.
  if (imageAt > size || size - imageAt < kExternalHeaderSize)
    return PastTheEnd("the external C image header", imageAt + kExternalHeaderSize, size);
  const std::uint32_t lastPage = Le16(file, imageAt + 2), pages = Le16(file, imageAt + 4);
  if (lastPage >= kExternalPageSize)
    return WrongValue("the image header's last-page count", imageAt + 2, lastPage, "below 512");
  if (pages == 0) return WrongValue("the image header's page count", imageAt + 4, 0, "1 or more");
  std::uint64_t image = std::uint64_t{pages} * kExternalPageSize;
  // A last-page count of 0 means the last page is full. Otherwise 3 pages with a count of 100 give
  // 1536 - 512 + 100 = 1124 bytes. The checks above keep this from going below zero.
  if (lastPage != 0) image = image - kExternalPageSize + lastPage;
  // Reached by elimination, without comparing the image's end to the size: the caller must already
  // have found that the image doesn't fit.
  return PastTheEnd("the image the header at offset " + Hex(imageAt) + " describes",
                    imageAt + image, size);
}

// The code offset is relative to codeStart: 0x1A4 with code at 0x90 gives 0x114. An offset before
// the code shows 0 instead of a wrapped difference.
std::string Instruction(std::uint64_t at, std::uint64_t codeStart, const std::string& what) {
  return "the instruction at offset " + Hex(at) + " (code offset " +
         Hex(at >= codeStart ? at - codeStart : 0) + ") " + what;
}

}  // namespace logic_compiler::damage
