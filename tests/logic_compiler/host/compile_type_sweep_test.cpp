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

class CompileTypeSweep : public ::testing::TestWithParam<std::tuple<const char*, int>> {};

TEST_P(CompileTypeSweep, EveryInstructionCompilesOrIsRefusedWithANumber) {
  const char* cpu = std::get<0>(GetParam());
  const ECompileType type = kTypes[std::get<1>(GetParam())];
  HInstructionSet* set = SornGetCpuDefinition(cpu)->GetInstructionSet();
  const int generation = set->GetGeneration();
  int compiled = 0, refused = 0;
  std::set<unsigned> numbers;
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

}  // namespace
