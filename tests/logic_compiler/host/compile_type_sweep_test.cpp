// compile_type_sweep_test.cpp - every instruction a block text can name, on
// every CPU of the older family the host compiles for, through each compile
// type (0 normal, 2 an IL block compiled as LD, 3 the LD-to-IL conversion),
// in a ladder and an instruction-list block: each case compiles or is
// refused with a number. A compile that fails with no numbered error (what
// logicc shows as "the compiler refused this item", or "failed without a
// numbered error") or with the library's internal report before its number
// is a fault the test names, with the block text it came from. A normal
// compile for the CPUs of the list sets also decompiles to a text that
// compiles to the same bytes.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "base/operand_sweep.h"

namespace {

const char* const kCpus[] = {"MOX-1", "MOX-1L", "KVQ-2", "KVQ-2L", "KVTC2-R1", "KVTC2-R1L"};
const ECompileType kTypes[] = {COMPILE_TYPE_NORMAL, COMPILE_TYPE_IL_AS_LD, COMPILE_TYPE_LD_TO_IL};

// The instructions whose block file documents another text (see the
// operand contract's sweep): compiled, not decompiled.
bool Documented(const HInstructionDefinition& def) { return def.Mnemonic() == std::string("NOP"); }

// The roads whose block files decompile back to the text they came from:
// the normal compile for the CPUs of the list sets (the IL structure of a
// block compiled with type 2 is not in its file, a converted block reads
// back as IL).
bool RoundTrips(const char* cpu, ECompileType type) {
  const std::string name = cpu;
  return type == COMPILE_TYPE_NORMAL && !name.empty() && name.back() == 'L';
}

// One compile of text in-process, as logicc compile does it (the reader
// for a compile, then the list walker), with the library's internal
// reports on the debug channel recorded.
struct Case {
  bool compiled = false;
  unsigned number = 0;    // of a refusal
  bool internal = false;  // an internal report came (before any number)
  std::string console;
};

Case Compile(const char* cpu, const std::string& text, ECompileType type) {
  Case c;
  std::vector<std::string> debug;
  const logic_compiler::DebugSink previous =
      logic_compiler::SetDebugSink([&](const std::string& line) { debug.push_back(line); });
  sweep::Trial t;
  c.compiled = sweep::CompileText(cpu, text, t, type);
  logic_compiler::SetDebugSink(previous);
  c.number = t.number;
  c.console = t.message;
  // The reporter makes an internal report only while no error came before
  // it: one recorded here came before the number (logicc --verbose shows
  // it).
  c.internal = !debug.empty();
  for (const std::string& d : debug) c.console += "\ndebug: " + d;
  return c;
}

// The instructions that compile in a ladder block and that the conversion
// to IL (--type 3) refuses with 8286 on each CPU: the IL forms a ladder
// block takes (the logic_compiler README's 8286 list). Every ladder
// instruction converts.
struct NotConverted {
  const char* cpu;
  const char* mnemonics;  // blank-separated, in the set's order
};
// MOX-1L and KVQ-2L refuse the same instructions.
constexpr const char* kLadderSetNotConverted =
    "XOR XORN XORBLK ILTMR ILTON ANDNBLK ORNBLK XORNBLK JMPC JMPCN ILRET RETC RETCN ILSHIFTW "
    "ILSHIFTB SQRT_RACC ILSER ILBITPOS ILADD2 ILFINDHOME ILGOHOME ILBLENDING ILJOGGING "
    "ILSTOPMOTION ILMBTCPRW ILBITSEQ ILADDR ILMULD ILADDD ILSUB2";
const NotConverted kNotConverted[] = {
    {"MOX-1", ""},
    {"MOX-1L", kLadderSetNotConverted},
    {"KVQ-2", ""},
    {"KVQ-2L", kLadderSetNotConverted},
    {"KVTC2-R1", ""},
    {"KVTC2-R1L",
     "LD_INT ST_INT XOR XORN XORBLK ANDNBLK ORNBLK XORNBLK JMPC JMPCN ILRET RETC RETCN CALC "
     "CALCN ST_DINT ILSHIFTW ILSHIFTB ILBITPOS ILADD2 ILACCADD ILMOVDACC ILADDD ILBITOP ILSUB2"},
};

std::string NotConvertedOn(const char* cpu) {
  for (const NotConverted& n : kNotConverted)
    if (std::string(n.cpu) == cpu) return n.mnemonics;
  return "?";
}

class CompileTypeSweep : public ::testing::TestWithParam<std::tuple<const char*, int>> {};

TEST_P(CompileTypeSweep, EveryInstructionCompilesOrIsRefusedWithANumber) {
  const char* cpu = std::get<0>(GetParam());
  const ECompileType type = kTypes[std::get<1>(GetParam())];
  HInstructionSet* set = SornGetCpuDefinition(cpu)->GetInstructionSet();
  const int generation = set->GetGeneration();
  int compiled = 0, refused = 0;
  std::set<unsigned> numbers;
  std::string notConverted;  // the ladder lines --type 3 refuses with 8286
  for (const HInstructionDefinition* def : set->All()) {
    // The text names the lowest id of a mnemonic.
    if (set->IdOfMnemonic(def->Mnemonic()) != def->GetInstID()) continue;
    std::string line;
    const std::string body = sweep::BaselineBody(*def, generation, line);
    for (const char* language : {"ld", "il"}) {
      const std::string text = sweep::Block(language, sweep::Partner(body, sweep::ParseLine(line)));
      const std::string where = std::string(cpu) + " --type " + std::to_string(type) + " " +
                                language + " block:\n" + text;
      const Case c = Compile(cpu, text, type);
      if (!c.compiled) {
        ++refused;
        numbers.insert(c.number);
        // A ladder block that compiles, which the conversion refuses.
        if (type == COMPILE_TYPE_LD_TO_IL && language == std::string("ld") && c.number == 8286 &&
            Compile(cpu, text, COMPILE_TYPE_NORMAL).compiled) {
          notConverted += (notConverted.empty() ? "" : " ") + std::string(def->Mnemonic());
          // Only an IL form (a complex type) is refused: a ladder
          // instruction the ladder compile takes converts.
          EXPECT_NE(def->GetComplexType(), COMPLEX_SIMPLE)
              << where << "a ladder instruction the conversion refuses";
        }
        if (c.number == 0)
          ADD_FAILURE() << where << "refused without a number: " << c.console;
        else if (c.internal)
          ADD_FAILURE() << where << "an internal report before the number: " << c.console;
        continue;
      }
      ++compiled;
      if (Documented(*def) || !RoundTrips(cpu, type)) continue;
      // The block file reads back to a text that compiles to the same
      // bytes (a converted block as the IL block it became).
      const sweep::Trial trial = sweep::Try(cpu, text, false, type);
      if (trial.end != sweep::End::kRoundTrip)
        ADD_FAILURE() << where << "compiled, but: " << trial.message << "\n" << trial.decompiled;
    }
  }
  if (type == COMPILE_TYPE_LD_TO_IL) { EXPECT_EQ(notConverted, NotConvertedOn(cpu)); }
  std::string seen;
  for (unsigned n : numbers) seen += " " + std::to_string(n);
  std::printf("%s --type %d: %d compiled, %d refused (numbers:%s)\n", cpu, type, compiled, refused,
              seen.c_str());
}

INSTANTIATE_TEST_SUITE_P(Cpus, CompileTypeSweep,
                         ::testing::Combine(::testing::ValuesIn(kCpus), ::testing::Range(0, 3)),
                         [](const auto& info) {
                           std::string name = std::get<0>(info.param);
                           for (char& ch : name)
                             if (ch == '-') ch = '_';
                           return name + "_type" +
                                  std::to_string(kTypes[std::get<1>(info.param)]);
                         });

// The instructions `logicc mnemonics` lists that no block text compiles
// for a CPU of the set, each with its reason (the logic_compiler README
// lists the same).
struct NotCompiled {
  const char* set;
  const char* mnemonic;
  const char* why;
};
const NotCompiled kNotCompiled[] = {
    {"*", "NULL", "the set's empty instruction (id 0): it has no code (8305)"},
    {"*", "CONTACT", "an element of the ladder drawing: it has no code of its own (8305)"},
    {"*", "NCONTACT", "an element of the ladder drawing: it has no code of its own (8305)"},
    {"*", "COIL", "an element of the ladder drawing: it has no code of its own (8305)"},
    {"*", "NCOIL", "an element of the ladder drawing: it has no code of its own (8305)"},
    {"*", "WIRE", "an element of the ladder drawing: it has no code of its own (8305)"},
    {"*", "ROWS", "an element of the ladder drawing: it has no code of its own (8305)"},
    {"*", "SYS351", "a system entry of the set: it has no code of its own (8305)"},
    {"*", "SYS352", "a system entry of the set: it has no code of its own (8305)"},
    {"*", "HINT", "the compiler's own record: a block text writes 'hint MAJOR MINOR' (8305)"},
    {"moxlist", "MOVBOOL46", "the list compiler has no builder for its form (8305)"},
    {"moxinstr", "TMRB", "no control block: its code is TMR's, which a block file cannot tell apart (8291)"},
    {"kvqinstr", "TMRB", "no control block: its code is TMR's, which a block file cannot tell apart (8291)"},
    {"moxlist", "TMRB", "no control block: its code is TMR's, which a block file cannot tell apart (8291)"},
};

bool Listed(const std::string& set, const std::string& mnemonic) {
  for (const NotCompiled& n : kNotCompiled)
    if ((std::string(n.set) == "*" || set == n.set) && mnemonic == n.mnemonic) return true;
  return false;
}

// Bodies besides the sweep's baseline, for instructions whose baseline is
// another set's shape ("@" is the mnemonic).
std::vector<std::string> OtherBodies(const std::string& mnemonic) {
  if (mnemonic == "CALL") return {"LD %I1\nCALL 4\n"};
  if (mnemonic == "ENDMCRN") return {"LD %I1\nMCRN 3\nLD %I2\nST %Q2\nENDMCRN 3\n"};
  if (mnemonic == "TON" || mnemonic == "TMRB") return {"LD %I1\n" + mnemonic + " %R20 %R23\n"};
  if (mnemonic == "ILBITSEQ") return {"LD %I1\nILBITSEQ %R100 %I1 %I2 %R1 %M17 20\n"};
  return {};
}

// Every instruction `logicc mnemonics` lists for a CPU (the first
// definition of each mnemonic in the set's order) compiles for that CPU, in
// a ladder or an instruction-list block, but for those kNotCompiled names;
// and each of those is refused with a number.
TEST(MnemonicsSweep, EveryListedInstructionCompilesForItsCpu) {
  const char* const cpus[] = {"MOX-1",    "MOX-1L",    "KVQ-2",    "KVQ-2L",
                              "KVTC2-R1", "KVTC2-R4", "KVTC2-R1L", "KVTC2-R4L"};
  for (const char* cpu : cpus) {
    HCpuDefinition* definition = SornGetCpuDefinition(cpu);
    ASSERT_NE(definition, nullptr) << cpu;
    HInstructionSet* set = definition->GetInstructionSet();
    const std::string setName = definition->GetDbFilename().GetString();
    const int generation = set->GetGeneration();
    std::set<std::string> seen;
    int compiled = 0;
    for (const HInstructionDefinition* def : set->All()) {
      std::string mnemonic = def->Mnemonic();
      for (char& c : mnemonic) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (mnemonic.empty() || !seen.insert(mnemonic).second) continue;
      // The body first: it fills line, which the partner then reads (the
      // arguments of one call are evaluated in no fixed order).
      std::string line;
      const std::string baseline = sweep::BaselineBody(*def, generation, line);
      std::vector<std::string> bodies = {sweep::Partner(baseline, sweep::ParseLine(line))};
      for (const std::string& other : OtherBodies(mnemonic)) bodies.push_back(other);
      bool ok = false, ilFormWithoutIl = false;
      std::string why;
      for (const std::string& body : bodies) {
        unsigned ldNumber = 0;
        std::string ldText;
        for (const char* language : {"ld", "il"}) {
          const std::string text = sweep::Block(language, body);
          const Case c = Compile(cpu, text, COMPILE_TYPE_NORMAL);
          if (c.compiled) {
            ok = true;
            break;
          }
          if (c.number == 0)
            ADD_FAILURE() << cpu << " " << language << ": refused without a number:\n" << text;
          why += std::string("\n") + language + ": " + c.console;
          if (language == std::string("ld")) ldNumber = c.number, ldText = c.console;
          // An IL form on a CPU that takes no IL block (8273).
          else if (c.number == 8273 && ldNumber == 8305 && ldText.find("an IL form") != std::string::npos)
            ilFormWithoutIl = true;
        }
        if (ok) break;
      }
      if (ilFormWithoutIl && !ok) continue;
      if (ok) {
        ++compiled;
        EXPECT_FALSE(Listed(setName, mnemonic))
            << cpu << ": " << mnemonic << " compiles: drop it from kNotCompiled and the README";
      } else {
        EXPECT_TRUE(Listed(setName, mnemonic))
            << cpu << " (" << setName << "): " << mnemonic << " compiles in no block:" << why;
      }
    }
    std::printf("%s: %d of %zu mnemonics compile\n", cpu, compiled, seen.size());
  }
}

}  // namespace
