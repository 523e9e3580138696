// logicc_damaged_files_test.cpp - a damaged block file is refused alike by
// every command that reads one: info, decompile and rung refuse it with the
// same number and text, and rung never writes it back with fresh checksums;
// the earlier block file a compile keeps the highest references of
// (--keep-refs) is read the same way, as a block file of the CPU compiled
// for, with each highest reference inside its area.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "base/ebin_checksumcalc.h"
#include "host/logicc_run.h"

namespace {

using namespace logicc_test;

constexpr std::size_t kHeader = 24;  // the header's first byte in the file

// The header's checksum pair computed again over the file's bytes, as a
// tool that edits a block file would.
void Reseal(std::string& file) {
  std::uint8_t b = 0;
  std::uint16_t w = 0;
  logic_compiler::ComputeBlockChecksum(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(file.data()) + 32,
                                    file.size() - 32),
      b, w);
  file[kHeader + 1] = static_cast<char>(b);
  file[kHeader + 2] = static_cast<char>(w & 0xFF);
  file[kHeader + 3] = static_cast<char>(w >> 8);
}

void PutWord(std::string& file, std::size_t headerOffset, unsigned value) {
  file[kHeader + headerOffset] = static_cast<char>(value & 0xFF);
  file[kHeader + headerOffset + 1] = static_cast<char>(value >> 8);
}

// A command's refusal of the block file named: the line after "FILE: error".
std::string RefusalLine(const std::string& err, const std::string& file) {
  const std::string head = file + ": error";
  const std::size_t at = err.find(head);
  if (at == std::string::npos) return "";
  const std::size_t from = at + head.size();
  return err.substr(from, err.find('\n', from) - from);
}

const std::string kBlock =
    "block B main ld\nrung\n  LD %I1\n  AND %I2\n  ST %Q1\nrung\n  LD %I3\n  ADD %R1 %R2 -> %R3\n";

// The lock status (header byte 30) and the %SC highest reference (byte 76)
// changed: info and decompile refuse the file; so does rung, which leaves
// it and its rung map as they were.
TEST(LogiccDamagedFiles, RungRefusesWhatInfoAndDecompileRefuse) {
  Folder f;
  Spit(f / "b.blk", kBlock);
  ASSERT_EQ(Logicc(f, {"compile", "--cpu", "MOX-1L", "b.blk"}).status, 0);
  const std::string good = Slurp(f / "B.pdt"), map = Slurp(f / "B.nob");
  std::string damaged = good;
  damaged[kHeader + 30] = 7;
  damaged[kHeader + 76] = 80;
  Spit(f / "B.pdt", damaged);
  const Outcome info = Logicc(f, {"info", "B.pdt"});
  const Outcome decompile = Logicc(f, {"decompile", "--cpu", "MOX-1L", "B.pdt"});
  const Outcome rung = Logicc(f, {"rung", "--cpu", "MOX-1L", "b.blk", "1"});
  for (const Outcome* r : {&info, &decompile, &rung}) EXPECT_EQ(r->status, 1) << r->err;
  const std::string said = RefusalLine(info.err, "B.pdt");
  EXPECT_EQ(said.rfind(" 8271: The file is not a recognised block file: the checksum pair at "
                       "offset 0x19",
                       0),
            0u)
      << info.err;
  EXPECT_EQ(RefusalLine(decompile.err, "B.pdt"), said) << decompile.err;
  EXPECT_EQ(RefusalLine(rung.err, "./B.pdt"), said) << rung.err;
  EXPECT_TRUE(Has(rung.err, "b.blk: note: rung 1 not recompiled; ./B.pdt is unchanged"))
      << rung.err;
  EXPECT_EQ(Slurp(f / "B.pdt"), damaged);
  EXPECT_EQ(Slurp(f / "B.nob"), map);
}

// Every header byte from the highest references on, and every lock byte,
// changed on a CPU of each generation: rung refuses each file and leaves
// it as it was, and info refuses each one too.
TEST(LogiccDamagedFiles, NoDamagedHeaderByteIsStampedValid) {
  for (const char* cpu : {"MOX-1L", "KVTC2-R1L"}) {
    SCOPED_TRACE(cpu);
    Folder f;
    Spit(f / "b.blk", kBlock);
    ASSERT_EQ(Logicc(f, {"compile", "--cpu", cpu, "b.blk"}).status, 0);
    const std::string good = Slurp(f / "B.pdt");
    std::vector<std::size_t> places = {30, 31, 32, 33, 39, 60, 61};
    for (std::size_t h = 62; h < 120; ++h) places.push_back(h);
    std::vector<std::string> infoArgs = {"info"};
    for (std::size_t h : places) {
      std::string damaged = good;
      damaged[kHeader + h] = static_cast<char>(damaged[kHeader + h] ^ 0x40);
      const std::string name = "D" + std::to_string(h) + ".pdt";
      Spit(f / name, damaged);
      infoArgs.push_back(name);
      Spit(f / "B.pdt", damaged);
      const Outcome r = Logicc(f, {"rung", "--cpu", cpu, "b.blk", "2"});
      EXPECT_EQ(r.status, 1) << "header byte " << h << ": " << r.err;
      EXPECT_TRUE(Has(r.err, "./B.pdt: error 8271: ")) << "header byte " << h << ": " << r.err;
      EXPECT_EQ(Slurp(f / "B.pdt"), damaged) << "header byte " << h;
    }
    const Outcome info = Logicc(f, infoArgs);
    EXPECT_EQ(info.status, 1);
    for (std::size_t k = 1; k < infoArgs.size(); ++k)
      EXPECT_TRUE(Has(info.err, infoArgs[k] + ": error 8271: ")) << infoArgs[k] << info.err;
    EXPECT_EQ(info.out, "");
  }
}

// The highest references rewritten with their pair computed again: one
// past its area, or in a word of no area, is refused by all three; one
// inside its area is read (a compile of a larger block, or one keeping the
// references of an earlier file, writes such a file, and the recompile
// keeps it).
TEST(LogiccDamagedFiles, HighestReferencesAreReadAgainstTheirAreas) {
  struct Case {
    const char* cpu;
    std::size_t word;  // header offset
    unsigned value;
    const char* said;  // the text of 8271, or "" when read
  };
  const Case cases[] = {
      {"MOX-1L", 62 + 2 * 22, 20000, ""},  // %R20000 of 32767
      {"KVTC2-R1L", 62 + 2 * 22, 10240, ""},
      {"KVTC2-R1L", 62 + 2 * 22, 20000,
       "the highest reference of %R at offset 0x82 is 20000, past the area's last reference "
       "%R10240"},
      {"KVTC2-R1L", 62 + 2 * 4, 129,
       "the highest reference of %S at offset 0x5E is 129, past the area's last reference %S128"},
      {"MOX-1L", 62 + 2 * 3, 1,
       "the highest-reference word at offset 0x5C is 1, not 0 (it stands for no memory area)"},
      {"MOX-1L", 62 + 2 * 20, 5,  // %L: no address of this family's code
       "the highest-reference word at offset 0x7E is 5, not 0 (it stands for no memory area)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cpu) + " word " + std::to_string(c.word));
    Folder f;
    Spit(f / "b.blk", kBlock);
    ASSERT_EQ(Logicc(f, {"compile", "--cpu", c.cpu, "b.blk"}).status, 0);
    std::string file = Slurp(f / "B.pdt");
    PutWord(file, c.word, c.value);
    Reseal(file);
    Spit(f / "B.pdt", file);
    const Outcome info = Logicc(f, {"info", "B.pdt"});
    const Outcome decompile = Logicc(f, {"decompile", "--cpu", c.cpu, "B.pdt"});
    const Outcome rung = Logicc(f, {"rung", "--cpu", c.cpu, "b.blk", "2"});
    if (*c.said == '\0') {
      EXPECT_EQ(info.status, 0) << info.err;
      EXPECT_EQ(decompile.status, 0) << decompile.err;
      EXPECT_EQ(rung.status, 0) << rung.err;
      continue;
    }
    const std::string line =
        std::string(" 8271: The file is not a recognised block file: ") + c.said + ".";
    EXPECT_EQ(RefusalLine(info.err, "B.pdt"), line) << info.err;
    EXPECT_EQ(RefusalLine(decompile.err, "B.pdt"), line) << decompile.err;
    EXPECT_EQ(RefusalLine(rung.err, "./B.pdt"), line) << rung.err;
    EXPECT_EQ(Slurp(f / "B.pdt"), file);
  }
}

// --keep-refs reads the earlier block file as a block file of the CPU
// compiled for: any other file is refused at the block text, names the
// earlier file, and leaves it as it was; a block file of the CPU gives its
// highest references to the new one.
TEST(LogiccDamagedFiles, KeptReferencesComeFromABlockFileOfTheSameCpu) {
  Folder f;
  Spit(f / "b.blk", "block B main ld\nrung\n  LD %I1\n  ST %Q1\n");
  Spit(f / "big.blk", "block B main ld\nrung\n  LD %I1\n  ST %Q1\n  MOVE_WORD %R1 1 -> %R900\n");
  ASSERT_EQ(Logicc(f, {"compile", "--cpu", "MOX-1L", "-o", "g3/B.pdt", "big.blk"}).status, 0);
  ASSERT_EQ(Logicc(f, {"compile", "--cpu", "KVTC2-R1L", "-o", "g2/B.pdt", "big.blk"}).status, 0);
  std::string past = Slurp(f / "g2/B.pdt");
  PutWord(past, 62 + 2 * 22, 20000);
  Reseal(past);
  struct Case {
    const char* name;
    std::string earlier;
    const char* said;
  };
  const Case cases[] = {
      {"200 bytes of 0xFF", std::string(200, '\xFF'),
       "error 8271: The file is not a recognised block file: the earlier block file ./B.pdt (its "
       "highest references to be kept): the magic at offset 0x4 (0xFFFFFFFF) is none of VOVA, "
       "C47F and RWFI"},
      {"a generation-3 block file", Slurp(f / "g3/B.pdt"),
       "error 8276: The block file was generated for a different CPU or instruction database."},
      {"%R20000 on generation 2", past,
       "error 8271: The file is not a recognised block file: the earlier block file ./B.pdt (its "
       "highest references to be kept): the highest reference of %R at offset 0x82 is 20000, "
       "past the area's last reference %R10240."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Spit(f / "B.pdt", c.earlier);
    const Outcome r = Logicc(f, {"compile", "--cpu", "KVTC2-R1L", "--keep-refs", "b.blk"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Has(r.err, "b.blk: ")) << r.err;
    EXPECT_TRUE(Has(r.err, c.said)) << r.err;
    EXPECT_EQ(Slurp(f / "B.pdt"), c.earlier);
  }
  // The generation-2 file of the larger block: its %R900 is kept.
  std::filesystem::copy_file(f / "g2/B.pdt", f / "B.pdt",
                             std::filesystem::copy_options::overwrite_existing);
  const Outcome kept = Logicc(f, {"compile", "--cpu", "KVTC2-R1L", "--keep-refs", "b.blk"});
  ASSERT_EQ(kept.status, 0) << kept.err;
  const std::string file = Slurp(f / "B.pdt");
  EXPECT_EQ(static_cast<std::uint8_t>(file[kHeader + 62 + 2 * 22]) |
                static_cast<std::uint8_t>(file[kHeader + 62 + 2 * 22 + 1]) << 8,
            900);
}

}  // namespace
