// damaged_files_test.cpp - block files damaged after the checksums: a byte
// of the code changed (to a few values each) or the file cut at every
// length, and the header's checksum pair computed again over the damaged
// bytes, so that the damage reaches the decoders. Each decompile either
// reads a block the text form can hold, or refuses the file with error
// 8271 (8277 for a byte no instruction begins with; 8271 too for a REAL
// constant made a NaN or an infinity); never an internal failure without
// a number, and never one of the list inserter's internal failures on the
// way to the refusal (code that contradicts itself is damage, not a fault
// of the library).
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "base/operand_sweep.h"

namespace {

using lw_test::Bytes;

constexpr std::size_t kPreamble = 24, kCodeStart = 24 + 120;

// The header's checksum pair over the bytes from the company field on.
void Reseal(Bytes& file) {
  std::uint8_t byte = 0;
  std::uint16_t word = 0;
  lw_test::Checksums(file, kPreamble + 8, byte, word);
  file[kPreamble + 1] = byte;
  file[kPreamble + 2] = static_cast<std::uint8_t>(word & 0xFF);
  file[kPreamble + 3] = static_cast<std::uint8_t>(word >> 8);
}

enum class Outcome { kRead, kRefused, kFault };

// The decompile of bytes for cpu, in process: read (and the text form
// holds the block), refused with 8271, or anything else (why says what).
Outcome Decompile(const char* cpu, const Bytes& bytes, std::string& why) {
  const std::string path = sweep::Folder() + "/D.pdt";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  HCpuDefinition* def = SornGetCpuDefinition(cpu);
  data::Project project(sweep::Folder().c_str());
  EBlockDoc* block = project.AddBlock("D", 1, true);
  CList<int, int> indexes;
  std::vector<std::string> debug;
  const logic_compiler::DebugSink previous =
      logic_compiler::SetDebugSink([&](const std::string& line) { debug.push_back(line); });
  logic_compiler::ReadResult read;
  {
    sorn::ConsoleRecorder quiet;
    EBin_DecompileListInserter inserter(&project.VarDec(), &indexes, def->GetInstructionSet(), def,
                                        &project.Folder(), &project.BlockIndexer());
    read = inserter.DeCompileBlock(block, path.c_str(), &project.ControlTextIndexer());
  }
  logic_compiler::SetDebugSink(previous);
  for (const std::string& d : debug)
    if (d.find(logic_compiler::kUnitDecompileListInserter) != std::string::npos) {
      why = "the list inserter reported an internal failure: " + d;
      return Outcome::kFault;
    }
  if (!read.Ok()) {
    if (read.number == 8271 || read.number == 8277) return Outcome::kRefused;
    why = "refused with " + std::to_string(read.number);
    for (const std::string& d : debug) why += "\ndebug: " + d;
    return Outcome::kFault;
  }
  std::string text, error;
  if (!blocktext::Write(*block, def->GetInstructionSet(), &project.VarDec(), text, error)) {
    why = "read, but the text form cannot hold it: " + error;
    return Outcome::kFault;
  }
  return Outcome::kRead;
}

struct Source {
  const char* cpu;
  const char* text;
  ECompileType type = COMPILE_TYPE_NORMAL;
};

// Blocks of both generations, ladder and IL, and a converted one.
const Source kSources[] = {
    {"MOX-1L",
     "block T main ld\nrung\nLD %I1\nANDN %M9\nADD %R1 %R2 -> %R3\nST %Q1\n"
     "rung\nLD %I2\nTMR %R10 %R13\nMOVE_WORD %R20 3 -> %R30\n"},
    {"MOX-1L",
     "block T main il\naccumulators %M1001 4 %R9001 4\nLD %I1\nhint 0 0\nLD %I2\nOR %I3\n"
     "ANDBLK\nILSUB2 %R1 5\nST_INT %R3\nJMPC 3\nLBL 3\nST %Q1\n"},
    {"KVTC2-R1L",
     "block T main ld\nrung\nLD %I1\nAND %M9\nADD %R1 %R2 -> %R3\nST %Q1\n"
     "rung\nLD %I2\nTMR %R10 %R13\nJMP 3\nrung\nLBL 3\nST %Q2\n"},
    {"KVTC2-R1L",
     "block T main il\naccumulators %M1001 4 %R9001 4\nLD %I1\nILSUB2 %R1 5\nST_INT %R3\n"
     "ILTMR %R30 %I2 %R33\nST %Q1\n"},
    {"MOX-1L", "block T main ld\nrung\nLD %I1\nADD %R1 %R2 -> %R3\nST %Q1\n",
     COMPILE_TYPE_LD_TO_IL},
    // REAL constants: a damaged half may make a NaN or an infinity, which
    // no compile writes and no text holds.
    {"MOX-1L",
     "block T main ld\nrung\nLD %I1\nADD_REAL %R40:4 REAL#1.5 -> %R50:4\nEQ_REAL %R40:4 REAL#-2.5\n"
     "ST %Q1\nrung\nLD %I2\nBLKMV_REAL REAL#1.5 REAL#2 REAL#3 REAL#4 REAL#5 REAL#6 REAL#-7 -> "
     "%R10:28\n"},
    {"MOX-1L",
     "block T main il\naccumulators %M1001 4 %R9001 4\nLD %I1\nILADDR %R40:4 REAL#1.5\n"
     "ST_REAL %R50:4\n"},
};

TEST(DamagedFiles, ChangedBytesWithTheirChecksumsDecompileOrAreRefusedWith8271) {
  int read = 0, refused = 0;
  for (const Source& s : kSources) {
    sweep::Trial t;
    ASSERT_TRUE(sweep::CompileText(s.cpu, s.text, t, s.type)) << s.text << t.message;
    std::string why;
    ASSERT_EQ(Decompile(s.cpu, t.bytes, why), Outcome::kRead) << s.text << why;
    for (std::size_t at = kCodeStart; at < t.bytes.size(); ++at)
      for (std::uint8_t value : {0x00, 0x01, 0x7F, 0x80, 0xF7, 0xFF}) {
        if (t.bytes[at] == value) continue;
        Bytes damaged = t.bytes;
        damaged[at] = value;
        Reseal(damaged);
        switch (Decompile(s.cpu, damaged, why)) {
          case Outcome::kRead: ++read; break;
          case Outcome::kRefused: ++refused; break;
          case Outcome::kFault:
            ADD_FAILURE() << s.cpu << " " << s.text << "byte " << at << " := " << int{value}
                          << ": " << why;
        }
      }
  }
  // Both ends are reached: the sweep damages what the decoders read.
  EXPECT_GT(read, 0);
  EXPECT_GT(refused, 0);
}

TEST(DamagedFiles, FilesCutAtEveryLengthWithTheirChecksumsDecompileOrAreRefusedWith8271) {
  for (const Source& s : kSources) {
    sweep::Trial t;
    ASSERT_TRUE(sweep::CompileText(s.cpu, s.text, t, s.type)) << s.text << t.message;
    for (std::size_t length = kCodeStart; length < t.bytes.size(); ++length) {
      Bytes cut(t.bytes.begin(), t.bytes.begin() + static_cast<long>(length));
      Reseal(cut);
      std::string why;
      EXPECT_NE(Decompile(s.cpu, cut, why), Outcome::kFault)
          << s.cpu << " " << s.text << "cut at " << length << ": " << why;
    }
  }
}

}  // namespace
