// damaged_files_test.cpp - block files damaged after the checksums: a byte
// of the code changed (to a few values each) or the file cut at every
// length, and the header's checksum pair computed again over the damaged
// bytes, so that the damage reaches the decoders. Each decompile either
// reads a block the text form can hold, or refuses the file with error
// 8271 (8277 for a byte no instruction begins with; 8271 too for a REAL
// constant made a NaN or an infinity); never an internal failure without
// a number, and never one of the list inserter's internal failures on the
// way to the refusal (code that contradicts itself is damage, not a fault
// of the library). Operands changed by one and two bytes go further: the
// file is refused, or its text compiles to the file's code again.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "base/code_reader.h"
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

// ---- operands changed: refused, or read back as text that gives the code ----------

// Where an operand lies in a record: its first byte and its form (W a word
// address, B a bit address of generation 3's bit instruction or function,
// b generation 2's bit instruction, H a hint's value, whose bytes are
// generation 3's three address bytes and generation 2's first address
// byte, its second lead and its two low bytes).
struct OperandPlace {
  std::size_t at;
  char form;
};

// The operand places of the code of `file` (the tests' reader cuts it).
std::vector<OperandPlace> OperandPlaces(const char* cpu, const Bytes& file) {
  HInstructionSet* set = SornGetCpuDefinition(cpu)->GetInstructionSet();
  const bool g3 = set->GetGeneration() == 3;
  std::vector<code_reader::CodeRecord> records;
  std::string why;
  EXPECT_TRUE(code_reader::ReadCode(file, kCodeStart, set, records, why)) << why;
  std::vector<OperandPlace> places;
  for (const code_reader::CodeRecord& r : records) {
    if (r.bitInstruction) {
      places.push_back({r.at, g3 ? 'B' : 'b'});
    } else if (r.hint) {
      places.push_back({r.at + 2, 'H'});
    } else if (r.function) {
      std::size_t at = r.at + (g3 ? 4 : 3);
      for (const char* c = code_reader::RuleLayout(r.rule, g3); c && *c; ++c) {
        const std::size_t width = *c == 'x' ? 1 : *c == 'C' || *c == 't' ? 2 : 3;
        if (*c == 'W' || *c == 'B' || *c == 'A') places.push_back({at, 'W'});
        at += width;
      }
    }
  }
  return places;
}

// The damages of one place: its bytes after the first (the address's low
// part, or a hint's value) set to values near the accumulator regions, the
// system bits and the hints' codes, one byte and two at a time.
std::vector<std::pair<std::size_t, Bytes>> DamagesOf(const Bytes& file, const OperandPlace& p,
                                                     bool g3) {
  std::vector<std::pair<std::size_t, Bytes>> out;
  const auto low16 = [](std::uint32_t v) {
    return Bytes{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
  };
  if (p.form == 'H') {
    // A hint's value: its address's first byte (a constant's, or a
    // region's area), and its low byte.
    for (std::uint8_t v : {0, 6, 15, 16, 17, 33, 40, 41}) out.push_back({p.at, Bytes{v}});
    for (std::uint8_t v : {0, 1, 5, 6, 15, 16, 255}) out.push_back({p.at + (g3 ? 1 : 3), Bytes{v}});
    return out;
  }
  // A bit instruction's first byte holds its area in its low bits: each
  // other area (the always-on %S7 read as %M391 is one of them).
  if (p.form == 'b' || p.form == 'B')
    for (std::uint8_t a = 0; a < 8; ++a)
      out.push_back({p.at, Bytes{static_cast<std::uint8_t>((file[p.at] & 0xF8) | a)}});
  if (p.form == 'b') {
    // Generation 2's bit: the low byte of the bit address.
    for (std::uint8_t v : {0x00, 0x06, 0x07, 0x1F, 0x20, 0xE8, 0xEF, 0xF0})
      out.push_back({p.at + 1, Bytes{v}});
    return out;
  }
  // A word address (the low 16 bits after its first byte) or generation 3's
  // bit address: the references around %R9001-%R9007 and %M1001-%M1016 of
  // the regions, and the system bits.
  std::vector<std::uint32_t> targets;
  if (p.form == 'W') {
    for (std::uint32_t r = 9000; r <= 9007; ++r) targets.push_back(g3 ? 2 * (r - 1) : 0x10 + 2 * (r - 1));
    for (std::uint32_t r : {993u, 1001u, 1009u}) targets.push_back(g3 ? (r - 1) / 8 : 0x8090 + (r - 1) / 8);
  } else {
    for (std::uint32_t r = 1000; r <= 1010; ++r) targets.push_back(r - 1);
    for (std::uint32_t r : {7u, 32u}) targets.push_back(0x180 + r - 1);
  }
  for (std::uint32_t v : targets) {
    const Bytes two = low16(v);
    out.push_back({p.at + 1, two});
    out.push_back({p.at + 1, Bytes{two[0]}});
  }
  out.push_back({p.at + 1, Bytes{static_cast<std::uint8_t>(file[p.at + 1] ^ 0x01)}});
  out.push_back({p.at + 2, Bytes{static_cast<std::uint8_t>(file[p.at + 2] ^ 0x80)}});
  return out;
}

const Source kOperandSources[] = {
    {"MOX-1L",
     "block T main il\naccumulators %M1001 4 %R9001 4\nLD %I1\nILADD2 %R1 %R2\nST_INT %R3\n"
     "LD %I1\nILEQ %R1 %R2\nST %Q1\nLD_INT %R1\nhint 0 6\nLD_INT %R4\nILADDNEST\nST_INT %R5\n"
     "LD %I2\nhint 0 0\nLD %I3\nOR %I4\nANDBLK\nST %Q2\nLD %I5\nILEQ_DINT %R6:4 %R10:4\nANDN %I6\n"
     "ST %Q3\n"},
    {"KVTC2-R1L",
     "block T main il\naccumulators %M1001 4 %R9001 4\nLD %I1\nILADD2 %R1 %R2\nST_INT %R3\n"
     "LD %I1\nILEQ %R1 %R2\nST %Q1\nLD %I2\nhint 0 0\nLD %I3\nOR %I4\nANDBLK\nST %Q2\n"
     "ILTMR %R30 %I2 %R33\nST %Q4\n"},
    {"MOX-1L",
     "block T main ld\nrung\nLD %I1\nADD %R1 %R2 -> %R3\nST %Q1\nrung\nLD %I2\n"
     "EQ %R1 %R2\nST %Q2\nrung\nLD %I3\nTMR %R10 %R13\nMOVE_WORD %R20 3 -> %R30\n"},
    {"KVTC2-R1L",
     "block T main ld\nrung\nLD %I1\nADD %R1 %R2 -> %R3\nST %Q1\nrung\nLD %I2\n"
     "EQ %R1 %R2\nST %Q2\nrung\nLD %I3\nTMR %R10 %R13\n"},
};

enum class Reading { kRefused, kGivesTheCode, kRefusedText, kOtherCode, kFault };

// A damaged file decompiled in process, and its text compiled again: refused
// (8271/8277), or read as a text whose compile gives the file's code (its
// header aside), or a wrong reading (text holds what says which).
Reading ReadBack(const char* cpu, const Bytes& damaged, std::string& text) {
  std::string why;
  switch (Decompile(cpu, damaged, why)) {
    case Outcome::kFault: text = why; return Reading::kFault;
    case Outcome::kRefused: return Reading::kRefused;
    case Outcome::kRead: break;
  }
  text = sweep::DecompiledText(cpu, damaged);
  sweep::Trial again;
  if (!sweep::CompileText(cpu, text, again)) {
    text = "the text is refused: " + again.message + "\n" + text;
    return Reading::kRefusedText;
  }
  const bool same = again.bytes.size() == damaged.size() &&
                    std::equal(damaged.begin() + kCodeStart, damaged.end(),
                               again.bytes.begin() + kCodeStart);
  if (same) return Reading::kGivesTheCode;
  text = "the text compiles to other code\n" + text;
  return Reading::kOtherCode;
}

// One and two operand bytes of compiled IL and ladder blocks changed, the
// checksum pair computed again: each file is refused, or decompiles to a
// text whose compile gives the file's code again.
TEST(DamagedFiles, ChangedOperandsAreRefusedOrReadAsTextThatGivesTheCode) {
  int read = 0, refused = 0;
  std::map<std::string, int> wrong;  // wrong readings per source; the first few shown
  for (const Source& s : kOperandSources) {
    sweep::Trial t;
    ASSERT_TRUE(sweep::CompileText(s.cpu, s.text, t, s.type)) << s.text << t.message;
    const bool g3 = SornGetCpuDefinition(s.cpu)->GetInstructionSet()->GetGeneration() == 3;
    for (const OperandPlace& p : OperandPlaces(s.cpu, t.bytes))
      for (const auto& [at, bytes] : DamagesOf(t.bytes, p, g3)) {
        if (at + bytes.size() > t.bytes.size()) continue;
        Bytes damaged = t.bytes;
        std::copy(bytes.begin(), bytes.end(), damaged.begin() + static_cast<long>(at));
        if (damaged == t.bytes) continue;
        Reseal(damaged);
        std::string text;
        const Reading r = ReadBack(s.cpu, damaged, text);
        if (r == Reading::kRefused) {
          ++refused;
          continue;
        }
        if (r == Reading::kGivesTheCode) {
          ++read;
          continue;
        }
        if (++wrong[s.text] <= 3)
          ADD_FAILURE() << s.cpu << " offset " << at << " := " << int{bytes[0]}
                        << (bytes.size() > 1 ? " " + std::to_string(bytes[1]) : std::string())
                        << ": " << text;
      }
  }
  for (const auto& [source, n] : wrong) ADD_FAILURE() << n << " wrong readings of\n" << source;
  // Both ends are reached: the sweep damages what the decoders read.
  EXPECT_GT(read, 0);
  EXPECT_GT(refused, 0);
}

// The damages found by hand: an ADD's output moved into the integer
// accumulators (%R9002: its compile adds into %R9001), the always-on load
// before a compare turned into a load of %M391 (the compile loads %S7 there
// again), and a nested-block hint of 16 (the compile writes 0 to 15). Each
// is refused.
TEST(DamagedFiles, ReportedDamagesOfIlBlocksAreRefused) {
  const char* cpu = "MOX-1L";
  const char* text =
      "block T main il\naccumulators %M1001 4 %R9001 4\nLD %I1\nILADD2 %R1 %R2\nST_INT %R3\n"
      "LD %I1\nILEQ %R1 %R2\nST %Q1\nLD %I2\nhint 0 0\nLD %I3\nOR %I4\nANDBLK\nST %Q2\n";
  sweep::Trial t;
  ASSERT_TRUE(sweep::CompileText(cpu, text, t)) << t.message;
  HInstructionSet* set = SornGetCpuDefinition(cpu)->GetInstructionSet();
  std::vector<code_reader::CodeRecord> records;
  std::string why;
  ASSERT_TRUE(code_reader::ReadCode(t.bytes, kCodeStart, set, records, why)) << why;
  const auto mnemonic = [&](const code_reader::CodeRecord& r) {
    HInstructionDefinition* def = nullptr;
    return r.id >= 0 && set->QueryByID(r.id, def) && def ? std::string(def->Mnemonic())
                                                         : std::string();
  };
  std::size_t addOutput = 0, alwaysOnBeforeEq = 0, nestedHint = 0;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const code_reader::CodeRecord& r = records[i];
    // ADD's three word operands behind its 4-byte code; the output's low
    // 16 bits behind its first byte.
    if (r.function && mnemonic(r) == "ADD") addOutput = r.at + 4 + 2 * 3 + 1;
    if (r.bitInstruction && i + 1 < records.size() && mnemonic(records[i + 1]) == "EQ")
      alwaysOnBeforeEq = r.at;
    // A hint: 0x08, its code (0 a nested block), its value's three address
    // bytes (the low 16 bits last).
    if (r.hint && t.bytes[r.at + 1] == 0) nestedHint = r.at + 3;
  }
  ASSERT_NE(addOutput * alwaysOnBeforeEq * nestedHint, 0u);
  ASSERT_EQ(t.bytes[addOutput] | t.bytes[addOutput + 1] << 8, 2 * (9001 - 1));  // %R9001
  ASSERT_EQ(t.bytes[nestedHint], 0);
  struct Damage {
    const char* what;
    std::size_t at;
    Bytes bytes;
  } damages[] = {
      {"ADD -> %R9002", addOutput, {0x52, 0x46}},  // 2 * (9002 - 1)
      {"LD %S7 -> LD %M391", alwaysOnBeforeEq,
       {static_cast<std::uint8_t>((t.bytes[alwaysOnBeforeEq] & 0xF8) | 2)}},
      {"hint 0 16", nestedHint, {16}},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    Bytes damaged = t.bytes;
    std::copy(d.bytes.begin(), d.bytes.end(), damaged.begin() + static_cast<long>(d.at));
    ASSERT_NE(damaged, t.bytes);
    Reseal(damaged);
    std::string read;
    EXPECT_EQ(ReadBack(cpu, damaged, read), Reading::kRefused) << read;
  }
}

// The units right past the regions the compile guards are the block's
// own: an operand there compiles, and its file reads back as its text.
TEST(DamagedFiles, OperandsBesideTheRegionsReadBack) {
  for (const char* cpu : {"MOX-1L", "KVTC2-R1L"})
    for (const char* store : {"ST_INT %R9007", "ST_INT %R9008", "ST_DINT %R9007:4", "ST %M1007"}) {
      const std::string text = std::string("block T main il\naccumulators %M1001 4 %R9001 4\n") +
                               "LD %I1\nILADD2 %R1 %R2\nST_INT %R3\n" +
                               (cpu[0] == 'M' ? "LD_INT %R1\nhint 0 6\nLD_INT %R4\nILADDNEST\n"
                                                "ST_INT %R5\n"
                                              : "") +
                               "LD %I2\n" + store + "\n";
      SCOPED_TRACE(std::string(cpu) + " " + store);
      sweep::Trial t;
      ASSERT_TRUE(sweep::CompileText(cpu, text, t)) << t.message;
      std::string read;
      EXPECT_EQ(ReadBack(cpu, t.bytes, read), Reading::kGivesTheCode) << read;
    }
}

}  // namespace
