// operand_conservation_sweep_test.cpp - no operand of a block text is lost
// on its way into the code. Every mnemonic of every CPU table (generation 2,
// generation 3 and its larger CPU), on every road (a ladder block, an IL
// block, a ladder block converted to IL, a single rung recompiled into its
// block file), written with operands that are each a value or reference of
// their own; the code the compile writes is read by the tests' own reader
// (base/code_reader.h, from the layout tables, not the decompiler), and each
// operand must be found at its slot of the instruction's code (the slot its
// builder gives that input or output; a DINT or REAL of generation 3 as
// its two words; a boolean input an IL form loads, in a load), or the run
// must be refused with a number (at the operand's place where it concerns
// one) and write no file. A place whose code holds no operand is
// also written with one, which must be refused there. What compiles on a
// ladder or IL block then decompiles and compiles again to the same bytes,
// but for the forms the README names as not coming back.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/ebin_operandcontract.h"
#include "base/operand_sweep.h"
#include "base/code_reader.h"
#include "listcompile/listwalker_fixture.h"

namespace {

using code_reader::Addressed;
using code_reader::CodeRecord;
using lw_test::Bytes;
using lw_test::Harness;
using logic_compiler::OperandSlot;
using logic_compiler::SlotUse;
using sweep::Line;

constexpr const char* kCpus[] = {"MOX-1L", "KVQ-2L", "KVTC2-R1L"};

enum class Road { kLadder, kIl, kConverted, kRung };
constexpr Road kRoads[] = {Road::kLadder, Road::kIl, Road::kConverted, Road::kRung};

const char* RoadName(Road r) {
  switch (r) {
    case Road::kLadder:
      return "ld block";
    case Road::kIl:
      return "il block";
    case Road::kConverted:
      return "--type 3";
    case Road::kRung:
      return "rung recompile";
  }
  return "";
}

// ORDER NOT BACK: the forms the README names as not coming back from their
// block file as the same bytes (the decoders cannot read them).
struct NotBack {
  int generation;
  const char* mnemonic;
};
const NotBack kNotBack[] = {
    {3, "CALL"}, {3, "CALC"}, {3, "CALCN"}, {2, "SER"}, {2, "SCALE"}, {2, "ISCALE"},
    // The decompiler adds no NOP to the list: it does nothing.
    {0, "NOP"},
};

bool ComesBack(int generation, const std::string& mnemonic) {
  for (const NotBack& n : kNotBack)
    if ((n.generation == 0 || n.generation == generation) && mnemonic == n.mnemonic) return false;
  return true;
}

// ---- operands of their own --------------------------------------------------------

using Ref = sweep::Token;
constexpr auto ParseRef = sweep::ParseToken;

bool RegisterArea(const std::string& area) { return area == "R" || area == "AI" || area == "AQ"; }

MoxMemoryRangeEnum AreaOf(const std::string& a) {
  static const std::map<std::string, MoxMemoryRangeEnum> areas = {
      {"I", MOX_I},   {"Q", MOX_Q},   {"AI", MOX_AI}, {"AQ", MOX_AQ}, {"M", MOX_M},
      {"R", MOX_R},   {"G", MOX_G},   {"T", MOX_T},   {"S", MOX_S},   {"SA", MOX_SA},
      {"SB", MOX_SB}, {"SC", MOX_SC}};
  const auto it = areas.find(a);
  return it == areas.end() ? MOX_NONE : it->second;
}

// What the code must hold of one operand of the line.
struct Expect {
  int position = 0;  // among the line's operands (inputs, then outputs)
  bool output = false;
  int declared = -1;  // the document's input or output it is
  std::string text;
  bool memory = false;
  MoxMemoryRangeEnum area = MOX_NONE;
  long ref = 0;
  std::vector<std::uint16_t> words;  // a constant's 16-bit words
};

std::uint16_t Low(std::int64_t v) { return static_cast<std::uint16_t>(v & 0xFFFF); }

// The line with every operand made one of its own: references moved in
// their area by steps that keep a bit area's byte start (a register area
// 24 registers, a bit area 64 bits, the n-th operand of an area n steps);
// constants read as values made distinct numbers of their type. Lengths,
// counts, labels and the numbers of control instructions stay as they are
// (their values are the form's). expects receives what the code must hold.
Line OwnOperands(const HInstructionDefinition& def, int generation, Line line,
                 std::vector<Expect>& expects) {
  std::map<std::string, int> perArea;
  int serial = 0;
  const bool blockMove = def.GetAttribute("in_mustconst") != nullptr;
  for (int pass = 0; pass < 2; ++pass) {
    const bool output = pass == 1;
    const std::size_t held = output ? line.out.size() : line.in.size();
    for (std::size_t k = 0; k < held; ++k) {
      std::string& token = output ? line.out[k] : line.in[k];
      if (token == "-") continue;
      const int declared = logic_compiler::DeclaredIndex(def, line.in.size(), line.out.size(),
                                                         output, static_cast<int>(k));
      OperandSlot slot;
      if (declared < 0 || !logic_compiler::DescribeSlot(def, generation, output, declared, slot))
        continue;
      Expect e;
      e.position = static_cast<int>(output ? line.in.size() + k : k);
      e.output = output;
      e.declared = declared;
      const Ref r = ParseRef(token);
      if (r.memory) {
        const int n = ++perArea[r.area];
        const long moved = r.ref + n * (RegisterArea(r.area) ? 24 : 64);
        token = "%" + r.area + std::to_string(moved) + r.suffix;
        e.memory = true;
        e.area = AreaOf(r.area);
        e.ref = moved;
      } else if (slot.label || slot.length || (!slot.reference && !blockMove)) {
        // kept: its value is the form's
        if (slot.label) continue;
        char* end = nullptr;
        const long v = std::strtol(token.c_str(), &end, 10);
        if (!end || *end) continue;
        e.words = {Low(v)};
      } else if (slot.type == DT_REAL) {
        const float f = 1.1f * static_cast<float>(serial + 2);
        token = "REAL#" + logic_compiler::FloatText(f);
        std::uint32_t bits = 0;
        std::memcpy(&bits, &f, sizeof bits);
        e.words = {Low(bits), Low(bits >> 16)};
      } else if (slot.type == DT_DINT || slot.type == DT_DWORD) {
        const std::int64_t v =
            generation == 3 ? 0x20000LL * (serial + 1) + 1300 + 7 * serial : 1300 + 7 * serial;
        token = "DINT#" + std::to_string(v);
        e.words = {Low(v)};
        if (generation == 3) e.words.push_back(Low(v >> 16));
      } else if (slot.type == DT_BYTE) {
        token = std::to_string(200 + serial);
        e.words = {Low(200 + serial)};
      } else if (slot.constant && !ParseRef(token).memory) {
        token = std::to_string(300 + 7 * serial);
        e.words = {Low(300 + 7 * serial)};
      } else {
        continue;
      }
      ++serial;
      e.text = token;
      expects.push_back(e);
    }
  }
  return line;
}

// ---- one compile ------------------------------------------------------------------

struct Run {
  bool compiled = false;
  unsigned number = 0;   // of a refusal
  int operand = -1;      // the document's input or output a refusal concerns
  bool output = false;
  bool fileWritten = false;
  Bytes pdt;
  std::vector<CodeRecord> records;
  std::string why;
};

Run Compile(const char* cpu, const std::string& text, Road road) {
  Run run;
  HInstructionSet* set = SornGetCpuDefinition(cpu)->GetInstructionSet();
  const ECompileType type = road == Road::kConverted ? COMPILE_TYPE_LD_TO_IL : COMPILE_TYPE_NORMAL;
  Harness h(cpu, type, 1, true);
  if (road == Road::kConverted) {
    _AccumulatorProxy temporaries{8, MOX_M, 1011, 4, MOX_R, 9001};
    h.project().VarDec().SetAccumulatorProxy(temporaries, ACCUM_TYPE_1);
  }
  EBlockDoc* block = nullptr;
  if (const logic_compiler::ReadResult read = blocktext::Read(text, set, h.project(), block, true);
      !read.Ok()) {
    run.number = read.number;
    run.why = blocktext::Message(read, "sweep");
    return run;
  }
  lw_test::Result r = h.Compile(block);
  auto refusal = [&](const lw_test::Result& result) {
    std::string text;
    run.number = sweep::ConsoleNumber(result.console, text);
    run.why = text;
    run.operand = h.walker().CurrentOperand(run.output);
  };
  if (!r.ok) {
    refusal(r);
    run.fileWritten = r.pdtExists;
    return run;
  }
  if (road == Road::kRung) {
    // The same rung recompiled into the block file the whole compile
    // wrote: the same bytes, or a numbered refusal that leaves the file.
    const Bytes whole = r.pdt;
    std::vector<sorn::ConsoleLine> console;
    int ok = 0;
    {
      sorn::ConsoleRecorder recorder;
      ok = h.walker().CompileRung(block, 1, "sweep");
      console = recorder.lines();
    }
    const Bytes after = lw_test::ReadFile(h.Path(block->GetName().str().c_str(), "pdt"));
    if (!ok) {
      lw_test::Result again;
      again.console = console;
      refusal(again);
      run.fileWritten = after != whole;
      return run;
    }
    if (after != whole) {
      run.why = "the recompiled rung gives other bytes than the whole compile";
      return run;
    }
  }
  run.pdt = r.pdt;
  run.compiled = code_reader::ReadCode(r.pdt, 144, set, run.records, run.why);
  if (!run.compiled) run.why = "the code does not read: " + run.why;
  return run;
}

// Whether a read operand is the one expected, or (word 1) the high word of
// its generation-3 split.
bool Is(const Addressed& a, const Expect& e, int word) {
  if (e.memory) {
    const long step = word == 0 ? 0 : code_reader::IsRegisterArea(e.area) ? 1 : 16;
    return a.area == e.area && static_cast<long>(a.ref) == e.ref + step;
  }
  return a.area == MOX_CONST && static_cast<std::size_t>(word) < e.words.size() &&
         Low(a.constant) == e.words[static_cast<std::size_t>(word)];
}

bool IsBitInstruction(const HInstructionDefinition& def) {
  const int rule = static_cast<int>(def.GetProxyRule());
  return def.GetComplexType() == 0 && (rule == 90 || rule == 147 || rule == 148);
}

// Whether the code of def has operand records the reader decodes: a
// function or a bit instruction (jumps, labels, comments and the
// generation-3 MCRs keep their numbers in records of their own).
bool CodeHasOperands(const HInstructionDefinition& def, int generation) {
  const std::uint32_t code = def.GetBinaryCode();
  if (code == 0xFFFFFFFF) return true;  // emitted as another instruction
  if (generation == 3 ? (code & 0x80000000u) != 0 : (code & 0x800000u) != 0) return true;
  // A bit instruction: first byte 0x10-0x6F or 0x90-0xEF.
  const std::uint32_t first = code & 0xFFu;
  return (code & 0xFF00u) == 0 && ((first >= 0x10 && first <= 0x6F) || (first >= 0x90 && first <= 0xEF));
}

// Whether e stands at the output slot of a store from the accumulator
// (the moves the IL stores are emitted as: "acc c o0").
bool StoredFromAccumulator(HInstructionSet* set, const std::vector<CodeRecord>& records,
                           const Expect& e) {
  for (const MoxInstrId store : {233, 235}) {
    HInstructionDefinition* def = nullptr;
    if (!set->QueryByID(store, def) || !def) continue;
    for (const CodeRecord& r : records)
      if (r.function && r.code == def->GetBinaryCode() && r.operands.size() >= 3 &&
          Is(r.operands[2], e, 0))
        return true;
  }
  return false;
}

// Where the code must hold e: empty when it does, else what is wrong. The
// builder's placement (code_reader.h) names e's slot in the code it emits;
// a boolean input an IL form loads first stands in a load; a contact or
// coil holds its bit in its own record.
std::string Misplaced(HInstructionSet* set, const HInstructionDefinition& def, int generation,
                      Road road, const Line& line, const std::vector<CodeRecord>& records,
                      const Expect& e) {
  if (IsBitInstruction(def)) {
    for (const CodeRecord& r : records)
      if (r.bitInstruction && !r.operands.empty() && Is(r.operands[0], e, 0)) return "";
    return "no bit instruction holds it";
  }
  const std::size_t length = line.in.size() > 1 ? 1 : 0;
  const bool oneWord = length < line.in.size() && line.in[length] == "1";
  code_reader::Placement placement;
  if (!code_reader::PlacementOf(def, generation, oneWord, placement))
    return "the tests know no placement of its rule " + std::to_string(def.GetProxyRule()) +
           " (complex type " + std::to_string(def.GetComplexType()) + ")";
  const std::string token = (e.output ? "o" : "i") + std::to_string(e.declared);
  for (const std::string& load : placement.loads)
    if (load == token) {
      for (const CodeRecord& r : records)
        if (r.bitInstruction && !r.operands.empty() && Is(r.operands[0], e, 0)) return "";
      return "no load holds it";
    }
  HInstructionDefinition* emitted = nullptr;
  if (!set->QueryByID(placement.emitted, emitted) || !emitted)
    return "no definition of the emitted id " + std::to_string(placement.emitted);
  const std::uint32_t code = emitted->GetBinaryCode();
  bool anySlot = false, anyRecord = false;
  for (const CodeRecord& r : records) {
    if (!r.function || r.code != code) continue;
    anyRecord = true;
    bool all = true;
    for (std::size_t k = 0; k < placement.slots.size(); ++k) {
      const std::string& slot = placement.slots[k];
      int word = -1;
      if (slot == token) word = 0;
      if (slot == token + "L") word = 0;
      if (slot == token + "H") word = 1;
      if (word < 0) continue;
      anySlot = true;
      if (k >= r.operands.size() || !Is(r.operands[k], e, word)) all = false;
    }
    if (anySlot && all) return "";
  }
  if (!anyRecord) return "no record of the code " + std::to_string(code) + " it emits";
  if (!anySlot) return "the code of its builder has no slot for it";
  // A converted function that leaves its result in the accumulator has
  // its output written by the store behind it (a move from the
  // accumulator: its third slot).
  if (road == Road::kConverted && e.output && StoredFromAccumulator(set, records, e)) return "";
  return "not at its slot";
}

struct Sweep {
  const char* cpu;
  int generation;
  HInstructionSet* set;
  std::vector<std::string> faults;
  int compiled = 0, refused = 0;

  void Fault(const std::string& what) { faults.push_back(what); }

  void Instruction(const HInstructionDefinition& def) {
    std::string baselineLine;
    const std::string body = sweep::BaselineBody(def, generation, baselineLine);
    if (baselineLine.empty()) return;
    std::vector<Expect> expects;
    const Line own = OwnOperands(def, generation, sweep::ParseLine(baselineLine), expects);
    std::string ownBody = body;
    ownBody.replace(ownBody.find(baselineLine), baselineLine.size(), own.Text());
    ownBody = sweep::Partner(ownBody, own);
    for (Road road : kRoads) {
      const char* language = road == Road::kIl ? "il" : "ld";
      const std::string text = sweep::Block(language, ownBody);
      const std::string where =
          std::string(cpu) + " " + RoadName(road) + " " + def.Mnemonic() + "\n" + text;
      Check(def, road, text, own, expects, where);
      // Each place the form leaves empty ('-': a power flow, an output the
      // code does not hold), written with an operand of its own: the code
      // holds it, or the run is refused there.
      for (int p = 0; p < static_cast<int>(own.in.size() + own.out.size()); ++p) {
        const bool output = p >= static_cast<int>(own.in.size());
        const int k = output ? p - static_cast<int>(own.in.size()) : p;
        if ((output ? own.out[k] : own.in[k]) != "-") continue;
        const int declared =
            logic_compiler::DeclaredIndex(def, own.in.size(), own.out.size(), output, k);
        OperandSlot slot;
        if (declared < 0 || !logic_compiler::DescribeSlot(def, generation, output, declared, slot))
          continue;
        Line with = own;
        Expect e;
        e.position = p;
        e.output = output;
        e.declared = declared;
        e.memory = true;
        e.area = slot.type == DT_BIT ? MOX_M : MOX_R;
        e.ref = slot.type == DT_BIT ? 977 : 7777;
        e.text = (slot.type == DT_BIT ? "%M" : "%R") + std::to_string(e.ref);
        (output ? with.out[k] : with.in[k]) = e.text;
        std::string b = ownBody;
        b.replace(b.find(own.Text()), own.Text().size(), with.Text());
        const std::string filled = sweep::Block(language, b);
        const Run run = Compile(cpu, filled, road);
        const std::string at = std::string(cpu) + " " + RoadName(road) + " " + def.Mnemonic() +
                               "\n" + filled + ": " + e.text + " at " +
                               (output ? "output " : "input ") + std::to_string(k + 1);
        if (run.compiled) {
          ++compiled;
          if (CodeHasOperands(def, generation)) {
            const std::string wrong = Misplaced(set, def, generation, road, with, run.records, e);
            if (!wrong.empty()) Fault(at + " compiled, and " + wrong);
          }
        } else if (run.number == 0 || run.fileWritten) {
          Fault(at + ": refused without a number or with a file written: " + run.why);
        } else if (run.operand >= 0 && (run.operand != k || run.output != output)) {
          Fault(at + ": refused at another operand: " + run.why);
        } else {
          ++refused;
        }
      }
    }
  }

  void Check(const HInstructionDefinition& def, Road road, const std::string& text,
             const Line& own, const std::vector<Expect>& expects, const std::string& where) {
    const Run run = Compile(cpu, text, road);
    if (!run.compiled) {
      if (run.number == 0) {
        Fault(where + ": refused without a number: " + run.why);
      } else if (run.fileWritten) {
        Fault(where + ": refused (" + std::to_string(run.number) + ") but a file was written");
      } else if (run.operand >= static_cast<int>(run.output ? own.out.size() : own.in.size())) {
        Fault(where + ": refused at an operand the line does not hold");
      }
      ++refused;
      return;
    }
    ++compiled;
    std::string lost;
    if (CodeHasOperands(def, generation))
      for (const Expect& e : expects)
        if (const std::string wrong = Misplaced(set, def, generation, road, own, run.records, e);
            !wrong.empty())
          lost += " " + e.text + " (" + wrong + ")";
    if (!lost.empty())
      Fault(where + ": compiled, and the code does not hold at its slot" + lost);
    // Compile, decompile, compile: the same bytes.
    if (road != Road::kLadder && road != Road::kIl) return;
    if (!ComesBack(generation, def.Mnemonic())) return;
    const std::string back = sweep::DecompiledText(cpu, run.pdt);
    if (back.empty()) {
      Fault(where + ": compiled, but the block file does not decompile");
      return;
    }
    sweep::Trial again;
    if (!sweep::CompileText(cpu, back, again) || again.bytes != run.pdt)
      Fault(where + ": decompiled as\n" + back + "which compiles to other bytes (" +
            again.message + ")");
  }

  void All() {
    for (const HInstructionDefinition* def : set->All()) {
      if (set->IdOfMnemonic(def->Mnemonic()) != def->GetInstID()) continue;
      Instruction(*def);
    }
  }
};

class OperandConservation : public ::testing::TestWithParam<const char*> {};

TEST_P(OperandConservation, EveryOperandReachesItsCodeOrIsRefusedThere) {
  const char* cpu = GetParam();
  HInstructionSet* set = SornGetCpuDefinition(cpu)->GetInstructionSet();
  Sweep s{cpu, set->GetGeneration(), set, {}, 0, 0};
  s.All();
  for (const std::string& f : s.faults) ADD_FAILURE() << f;
  EXPECT_GT(s.compiled, 300);
  std::printf("%s: %d compiled, %d refused\n", cpu, s.compiled, s.refused);
}

INSTANTIATE_TEST_SUITE_P(Cpus, OperandConservation, ::testing::ValuesIn(kCpus));

}  // namespace
