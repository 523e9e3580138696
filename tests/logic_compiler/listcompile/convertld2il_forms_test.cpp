// convertld2il_forms_test.cpp - every form the LD-to-IL conversion writes,
// generated from the instruction sets: each instruction of each CPU's set
// in a ladder rung (its generated operands, and as many further boolean
// sub-expressions as the box takes), converted with compile type 3. What
// converts is read by the tests' own reader of the code (base/
// code_reader.h): every record has the layout of its code's rule, and every
// operand the line names is found in the code. Then the block file is
// decompiled, and the decompiled IL text compiles to the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/operand_sweep.h"
#include "base/code_reader.h"
#include "text/blocktext.h"

namespace {

using code_reader::Addressed;
using code_reader::CodeRecord;

constexpr std::size_t kCodeStart = 24 + 120;

// The references and plain constants a line names (a DINT, REAL, label or
// power-flow position is not looked for).
std::vector<Addressed> NamedOperands(const sweep::Line& line) {
  std::vector<Addressed> named;
  auto add = [&](const std::string& text) {
    if (text == "-" || text.find('#') != std::string::npos) return;
    _OperandProxy op{};
    std::string error;
    if (!blocktext::ParseOperand(text, op, error)) return;
    Addressed a;
    a.area = op.area;
    if (op.area == MOX_CONST)
      a.constant = static_cast<std::int16_t>(op.value & 0xFFFF);
    else
      a.ref = op.value & 0xFFFF;
    named.push_back(a);
  };
  for (const auto& o : line.in) add(o);
  for (const auto& o : line.out) add(o);
  return named;
}

bool Found(const std::vector<CodeRecord>& records, const Addressed& want) {
  for (const CodeRecord& r : records) {
    if (r.hint) continue;
    for (const Addressed& a : r.operands) {
      if (a.area != want.area) continue;
      if (want.area == MOX_CONST ? a.constant == want.constant : a.ref == want.ref) return true;
    }
  }
  return false;
}

struct Converted {
  bool compiled = false;
  unsigned number = 0;
  std::string text;  // the block text compiled
  sweep::Line line;  // the instruction's own line
  lw_test::Bytes bytes;
};

// The instruction's generated body converted; a box that takes further
// boolean inputs is given them as sub-expressions of their own after the
// power flow, one more each time the conversion says the rung gives too
// few.
Converted Convert(const char* cpu, const HInstructionDefinition& def, int generation) {
  Converted c;
  std::string own;
  const std::string body = sweep::BaselineBody(def, generation, own);
  c.line = sweep::ParseLine(own);
  std::string inputs;
  for (int extra = 0; extra <= 3; ++extra) {
    c.text = sweep::Block("ld", sweep::Partner(inputs + body, c.line));
    sweep::Trial t;
    c.compiled = sweep::CompileText(cpu, c.text, t, COMPILE_TYPE_LD_TO_IL);
    c.number = t.number;
    c.bytes = t.bytes;
    if (c.compiled || t.number != 8287) break;
    inputs += "LD %I" + std::to_string(40 + extra) + "\n";
  }
  return c;
}

// The converted forms no IL text gives back: the decompiler refuses the
// block, or the text it gives is refused by the compile with a number;
// never a text that compiles to other bytes. (A form not listed comes
// back to the same bytes.)
struct NotReadBack {
  int generation;
  const char* mnemonic;
  const char* why;
};
const NotReadBack kNotReadBack[] = {
    {3, "REAL_INT", "no IL form takes a REAL into the integer accumulator"},
    {3, "MOVEN", "the one-word move into the integer accumulator has no IL form"},
    {3, "MOVENW", "the one-word move into the integer accumulator has no IL form"},
    {3, "SHL", "its IL form ILSHL takes the bit it shifts in as an operand"},
    {2, "ADD_DINT3", "no IL form reads its code"},
    // The test set's SERX shares SER's code.
    {3, "SER", "MOX-1C only: read back as the test set's SERX"},
};

// The generation-2 bit test comes back as ILBITTST, whose compile records
// its first word where the ladder form records its whole reach: the code
// comes back, the header may differ.
bool CodeComesBack(const Converted& c, const char* cpu) {
  const std::string text = sweep::DecompiledText(cpu, c.bytes);
  sweep::Trial again;
  if (text.empty() || !sweep::CompileText(cpu, text, again)) return false;
  return again.bytes.size() == c.bytes.size() &&
         std::equal(c.bytes.begin() + kCodeStart, c.bytes.end(), again.bytes.begin() + kCodeStart);
}

const NotReadBack* Listed(const char* cpu, const HInstructionDefinition& def, int generation) {
  for (const NotReadBack& n : kNotReadBack)
    if (n.generation == generation && def.Mnemonic() == std::string(n.mnemonic) &&
        (std::string(n.mnemonic) != "SER" || std::string(cpu) == "MOX-1C"))
      return &n;
  return nullptr;
}

class ConvertedForms : public ::testing::TestWithParam<const char*> {};

TEST_P(ConvertedForms, EveryConvertedFormHasItsRulesLayoutAndComesBackToTheSameBytes) {
  const char* cpu = GetParam();
  HInstructionSet* set = SornGetCpuDefinition(cpu)->GetInstructionSet();
  const int generation = set->GetGeneration();
  int converted = 0;
  for (const HInstructionDefinition* def : set->All()) {
    if (set->IdOfMnemonic(def->Mnemonic()) != def->GetInstID()) continue;
    const Converted c = Convert(cpu, *def, generation);
    const std::string where = std::string(cpu) + " --type 3:\n" + c.text;
    if (!c.compiled) {
      EXPECT_NE(c.number, 0u) << where << "refused without a number";
      continue;
    }
    ++converted;
    std::vector<CodeRecord> records;
    std::string why;
    ASSERT_TRUE(code_reader::ReadCode(c.bytes, kCodeStart, set, records, why)) << where << why;
    // Every operand the ladder compile of the same rung writes, the
    // conversion writes too (its own operands besides).
    sweep::Trial ladder;
    std::vector<CodeRecord> ladderRecords;
    if (sweep::CompileText(cpu, c.text, ladder)) {
      ASSERT_TRUE(code_reader::ReadCode(ladder.bytes, kCodeStart, set, ladderRecords, why))
          << where << why;
      for (const Addressed& want : NamedOperands(c.line))
        if (Found(ladderRecords, want)) {
          EXPECT_TRUE(Found(records, want))
              << where << "the converted code holds no operand " << lw_test::AreaName(want.area)
              << (want.area == MOX_CONST ? want.constant : static_cast<std::int32_t>(want.ref));
        }
    }
    // (The decompiler adds no NOP to the list: it does nothing.)
    if (def->Mnemonic() == std::string("NOP")) continue;
    const sweep::Trial t = sweep::Try(cpu, c.text, false, COMPILE_TYPE_LD_TO_IL);
    if (const NotReadBack* n = Listed(cpu, *def, generation)) {
      const bool refused = t.message == "compiled, but the block file does not decompile" ||
                           t.message.rfind("the decompiled text does not compile", 0) == 0;
      EXPECT_TRUE(refused) << where << "listed (" << n->why << "), but: " << t.message;
      continue;
    }
    if (generation == 2 && def->Mnemonic() == std::string("BIT_TEST") &&
        t.end != sweep::End::kRoundTrip) {
      EXPECT_TRUE(CodeComesBack(c, cpu)) << where << t.message << "\n" << t.decompiled;
      continue;
    }
    EXPECT_EQ(t.end, sweep::End::kRoundTrip) << where << t.message << "\n" << t.decompiled;
  }
  EXPECT_GT(converted, 20) << cpu;
}

INSTANTIATE_TEST_SUITE_P(Cpus, ConvertedForms,
                         ::testing::Values("MOX-1L", "KVQ-2L", "KVTC2-R1L", "MOX-1C"),
                         [](const auto& info) {
                           std::string name = info.param;
                           for (char& ch : name)
                             if (ch == '-') ch = '_';
                           return name;
                         });

}  // namespace
