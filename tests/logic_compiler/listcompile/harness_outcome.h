// Tests: one block text read and compiled by the list walker's own helper
// and encoder, and what came of it: the block file, or the refusal's
// number, operand and item (the sweeps over operand reach and the
// accumulator regions share it).
#pragma once

#include <string>

#include "base/operand_sweep.h"
#include "listcompile/listwalker_fixture.h"
#include "sorn/instructionset.h"
#include "text/blocktext.h"

namespace lw_test {

struct HarnessOutcome {
  bool compiled = false;
  unsigned number = 0;
  int operand = -1;
  bool output = false;
  std::string mnemonic;  // of the item a refusal concerns
  bool fileWritten = false;
  Bytes pdt;
  std::string console;
};

// Reads text for cpu and compiles it (converted: a ladder block converted
// to IL); a refusal of the helper is located at its operand.
inline HarnessOutcome CompileInHarness(const char* cpu, bool converted, const std::string& text) {
  HarnessOutcome o;
  HInstructionSet* set = SornGetCpuDefinition(cpu)->GetInstructionSet();
  Harness h(cpu, converted ? COMPILE_TYPE_LD_TO_IL : COMPILE_TYPE_NORMAL, 1, false);
  EBlockDoc* block = nullptr;
  if (const logic_compiler::ReadResult read = blocktext::Read(text, set, h.project(), block, true);
      !read.Ok()) {
    o.number = read.number;
    o.console = blocktext::Message(read, "sweep");
    return o;
  }
  const Result r = h.Compile(block);
  if (r.ok) {
    o.compiled = true;
    o.pdt = r.pdt;
    return o;
  }
  o.number = sweep::ConsoleNumber(r.console, o.console);
  o.operand = h.walker().CurrentOperand(o.output);
  if (const auto* item = static_cast<const ETarvikObject*>(h.walker().CurrentItem());
      item && item->GetClassType() == TARVIK_INSTRUCTION) {
    HInstructionDefinition* def = nullptr;
    if (set->QueryByID(static_cast<const EInstruction*>(item)->GetInstructionIndex(), def) && def)
      o.mnemonic = def->Mnemonic();
  }
  o.fileWritten = r.pdtExists;
  return o;
}

}  // namespace lw_test
