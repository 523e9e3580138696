// ebin_blockfile_reader.cpp - the frame of an older-family block file,
// read and checked field by field in the order the fields depend on.
// Layer: library (logic_compiler), internal.
#include "base/ebin_blockfile_reader.h"

#include <cstring>
#include <string>

#include "base/ebin_blockfile_damage.h"
#include "base/ebin_checksumcalc.h"
#include "base/ebin_compilehelper.h"
#include "base/ebin_format.h"
#include "base/ebin_ids.h"
#include "base/ebin_operandcontract.h"
#include "sorn/instructionset.h"
#include "sorn/sorn.h"

namespace logic_compiler::blockfile {

namespace {

using ebin_ids::kErrLanguage;
using ebin_ids::kErrUnsupportedBlock;
using ebin_ids::kErrWrongCpu;

// Software headers: the 24-byte preamble ("VOVA" or "C47F" at byte 4) and
// the 102-byte "RWFILE" header of version 8 or later; a file without one
// begins with its block header (byte 0 is 2, or byte 4 is 0x78).
constexpr std::uint32_t kLongHeader = 102;
constexpr char kRwfile[] = "RWFILE";
constexpr unsigned kMinLongHeaderVersion = 8;
constexpr std::uint8_t kBareHeaderFirstByte = 2, kBareHeaderAltByte4 = 0x78;
// Block-header offsets not named in ebin_format.h.
constexpr std::uint32_t kHdrSize = 4, kHdrLanguage = 12, kHdrIlAsLd = 13, kHdrSize2 = 16,
                        kHdrSoftwareInfo1 = 18, kHdrSoftwareInfo2 = 19, kHdrCodeKind = 24;
// Software information 2 in byte 18 reads an IL block as LD.
constexpr std::uint8_t kSoftwareInfoIlAsLd = 2;
// Code kinds: generation 2, generation 3 (LD and IL), generation 3's
// external C block.
constexpr std::uint8_t kCodeKindGeneration2 = 0, kCodeKindLast = 2;

unsigned Le16(std::span<const std::uint8_t> file, std::uint64_t at) {
  return file[at] | (unsigned{file[at + 1]} << 8);
}

bool MagicIs(std::span<const std::uint8_t> file, const char* magic) {
  const std::size_t n = std::strlen(magic);
  return file.size() >= kPreambleMagicAt + n &&
         std::memcmp(file.data() + kPreambleMagicAt, magic, n) == 0;
}

// Whether cpu's code is generation 3: its instruction database is one of
// generation 3's.
bool Generation3Cpu(const HCpuDefinition& cpu) {
  const CString db = cpu.GetDbFilename();
  const HInstructionSet* set = cpu.GetInstructionSet();
  return db == "moxinstr" || db == "kvqinstr" || (set && set->GetGeneration() == 3);
}

// The code kind against the CPU: generation 2's code only for a CPU of
// PLC type 0, generation 3's only for a generation-3 one.
ReadResult CheckCodeKind(std::span<const std::uint8_t> file, const HCpuDefinition* cpu,
                         BlockFileFacts& facts) {
  const std::uint64_t at = facts.headerAt + kHdrCodeKind;
  facts.codeKind = file[at];
  if (facts.codeKind > kCodeKindLast)
    return damage::Damaged(damage::WrongValue("the code kind", at, facts.codeKind, "0, 1 or 2"));
  facts.generation3 = facts.codeKind != kCodeKindGeneration2;
  if (!cpu) return ReadResult::Read();
  const bool generation2Cpu = cpu->GetPlcType() == kPlcTypeGeneration2;
  const bool known3 = Generation3Cpu(*cpu);
  if (!facts.generation3 && (!generation2Cpu || known3))
    return ReadResult::Refused(kErrWrongCpu, 0, {});
  if (facts.generation3 && (generation2Cpu || !known3))
    return ReadResult::Refused(kErrWrongCpu, 0, {});
  facts.generation3 = !generation2Cpu;
  return ReadResult::Read();
}

// The language: an IL header read as LD (its IL-as-LD byte, a long header,
// or software information 2), a long header's 0 as LD; 0 or above 3 is
// none the compiler writes.
ReadResult ReadLanguage(std::span<const std::uint8_t> file, BlockFileFacts& facts) {
  const std::uint32_t h = facts.headerAt;
  facts.softwareInfo1 = file[h + kHdrSoftwareInfo1];
  facts.softwareInfo2 = file[h + kHdrSoftwareInfo2];
  std::uint8_t language = file[h + kHdrLanguage];
  if (language == kLanguageIL && (file[h + kHdrIlAsLd] != 0 || MagicIs(file, kRwfile) ||
                                  facts.softwareInfo1 == kSoftwareInfoIlAsLd))
    language = kLanguageLD;
  if (language == 0 && h == kLongHeader) language = kLanguageLD;
  if (language == 0 || language > kLanguageExternalC)
    return ReadResult::Refused(kErrLanguage, 0, {});
  facts.language = language;
  return ReadResult::Read();
}

// The program block type of the preamble: main, subroutine or external C.
ReadResult CheckBlockType(std::span<const std::uint8_t> file, const BlockFileFacts& facts) {
  if (!facts.preamble) return ReadResult::Read();
  const std::uint8_t type = file[kPreambleTypeAt];
  if (type == kBlockSubroutine || type == kBlockExternalC || type == kBlockMain)
    return ReadResult::Read();
  return damage::Damaged(
      damage::WrongValue("the block type", kPreambleTypeAt, type, "14, 15 or 18"));
}

// The code is there, and the checksum pair behind the preamble matches
// everything from the company field on: a file cut short (even at the end
// of an instruction) or with a changed byte no longer does.
ReadResult CheckChecksums(std::span<const std::uint8_t> file, const BlockFileFacts& facts) {
  const bool external = facts.language == kLanguageExternalC;
  if (!external && file.size() <= facts.codeStart)
    return damage::Damaged(damage::NoCode(facts.codeStart));
  if (!facts.preamble) return ReadResult::Read();
  std::uint8_t b = 0;
  std::uint16_t w = 0;
  ComputeBlockChecksum(file.subspan(facts.headerAt + kHdrCompany), b, w);
  if (b == facts.checksumByte && w == facts.checksumWord) return ReadResult::Read();
  return damage::Damaged(damage::ChecksumMismatch(file, facts.headerAt, !external,
                                                  facts.checksumByte, facts.checksumWord));
}

// Each highest reference of the header names at most the last unit of its
// area; a word of no area is 0. A compile records no other.
ReadResult CheckHighestReferences(std::span<const std::uint8_t> file, const BlockFileFacts& facts) {
  bool ofArea[kHeaderHighestRefWords] = {};
  for (int bit = 0; bit < 32; ++bit) {
    const auto area = static_cast<MoxMemoryRangeEnum>(1u << bit);
    const int slot = EBin_Compile_Helper::HighestReferenceSlot(area);
    if (slot < 0 || static_cast<std::uint32_t>(slot) >= kHeaderHighestRefWords) continue;
    const std::uint64_t at =
        facts.headerAt + kHdrHighestRefs + 2 * static_cast<std::uint64_t>(slot);
    const unsigned highest = Le16(file, at);
    const DWORD last = EBin_Compile_Helper::HighestReferenceOfArea(area, facts.generation3);
    ofArea[slot] = last != 0;
    if (last == 0 || highest <= last) continue;
    return damage::Damaged("the highest reference of " + AreaText(area) + " at offset " +
                           damage::Hex(at) + " is " + std::to_string(highest) +
                           ", past the area's last reference " +
                           ReferenceText(area, static_cast<std::int64_t>(last)));
  }
  for (std::uint32_t slot = 0; slot < kHeaderHighestRefWords; ++slot) {
    const std::uint64_t at = facts.headerAt + kHdrHighestRefs + 2 * std::uint64_t{slot};
    if (const unsigned value = Le16(file, at); !ofArea[slot] && value != 0)
      return damage::Damaged(damage::WrongValue("the highest-reference word", at, value,
                                                "0 (it stands for no memory area)"));
  }
  return ReadResult::Read();
}

}  // namespace

ReadResult ReadFrame(std::span<const std::uint8_t> file, BlockFileFacts& facts) {
  facts = BlockFileFacts{};
  const std::uint64_t size = file.size();
  if (size == 0 || size > kMaxReadBlockFile)
    return damage::Damaged(damage::FileSize(size, kMaxReadBlockFile));
  // The magic field must be there to be read at all.
  if (size < 8) return damage::Damaged(damage::PastTheEnd("the preamble's magic", 8, size));
  if (MagicIs(file, kMagic) || MagicIs(file, "C47F")) {
    facts.headerAt = kPreambleSize;
    facts.preamble = true;
  } else if (MagicIs(file, "RWFI")) {
    facts.headerAt = kLongHeader;
    if (size < 12)
      return damage::Damaged(damage::PastTheEnd("the software header's version word", 12, size));
    if (Le16(file, 10) < kMinLongHeaderVersion)
      return ReadResult::Refused(kErrUnsupportedBlock, 0, {});
  } else if (file[0] != kBareHeaderFirstByte && file[4] != kBareHeaderAltByte4) {
    const std::uint32_t magic = (std::uint32_t{file[4]} << 24) | (std::uint32_t{file[5]} << 16) |
                                (std::uint32_t{file[6]} << 8) | file[7];
    return damage::Damaged(damage::UnknownMagic(magic));
  }
  facts.codeStart = facts.headerAt + kHeaderSize;
  // Both headers must be in the file before any of their fields is read.
  if (size < facts.codeStart)
    return damage::Damaged(damage::PastTheEnd("the block header", facts.codeStart, size));
  if (const unsigned s = Le16(file, facts.headerAt + kHdrSize); s != kHeaderSize)
    return damage::Damaged(
        damage::WrongValue("the block header's size", facts.headerAt + kHdrSize, s, "120"));
  if (const unsigned s = Le16(file, facts.headerAt + kHdrSize2); s != kHeaderSize)
    return damage::Damaged(
        damage::WrongValue("the block header's second size", facts.headerAt + kHdrSize2, s, "120"));
  facts.checksumByte = file[facts.headerAt + kHdrChecksumByte];
  facts.checksumWord = static_cast<std::uint16_t>(Le16(file, facts.headerAt + kHdrChecksumWord));
  return ReadResult::Read();
}

ReadResult ReadBlockFile(std::span<const std::uint8_t> file, const HCpuDefinition* cpu,
                         BlockFileFacts& facts) {
  ReadResult read = ReadFrame(file, facts);
  if (read.Ok()) read = CheckCodeKind(file, cpu, facts);
  if (read.Ok()) read = ReadLanguage(file, facts);
  if (read.Ok()) read = CheckBlockType(file, facts);
  if (read.Ok()) read = CheckChecksums(file, facts);
  if (read.Ok()) read = CheckHighestReferences(file, facts);
  return read;
}

ReadResult NamingTheFile(ReadResult read, const std::string& file) {
  if (read.number == ebin_ids::kErrUnrecognisedFile && !read.inserts.empty())
    read.inserts.front() = file + ": " + read.inserts.front();
  return read;
}

}  // namespace logic_compiler::blockfile
