// operand_sweep.h - the trial of one block text for the operand contract's
// tests: read, compile, decompile and compile again. Each trial ends in a
// numbered refusal (of the reader or the compiler) or a round trip (the
// decompiled text compiles to the same bytes and decompiles to itself);
// anything else (an internal error, a refusal without a number, a block
// file that does not decompile) is a fault the trial names.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sstream>
#include <vector>

#include "base/ebin_operandcontract.h"

#include "decompile/ebin_decompilelistinserter.h"
// The reader and writer of the text form are compiled into this binary by
// blocktext_test.cpp (host sources are not part of the library).
#include "text/blocktext.h"
#include "listcompile/listwalker_fixture.h"

namespace sweep {

enum class End {
  kRefused,     // a numbered refusal
  kRoundTrip,   // compiled, decompiled, compiled again to the same bytes
  kFault,       // anything else
};

struct Trial {
  End end = End::kFault;
  unsigned number = 0;        // of a refusal
  std::string message;        // the refusal's text, or what went wrong
  std::string decompiled;     // the decompiled block as text (a round trip)
  lw_test::Bytes bytes;       // the block file
};

// The first numbered console line of a compile, or 0.
inline unsigned ConsoleNumber(const std::vector<sorn::ConsoleLine>& lines, std::string& text) {
  for (const auto& l : lines)
    if (l.code > 0) {
      text = l.text;
      return static_cast<unsigned>(l.code);
    }
  text.clear();
  for (const auto& l : lines) text += l.text + "\n";
  return 0;
}

// A folder of the test process for the block files the trials decompile.
inline const std::string& Folder() {
  static const std::string dir = [] {
    auto p = std::filesystem::temp_directory_path() /
             ("operand_sweep_" + std::to_string(::getpid()));
    std::filesystem::create_directories(p);
    return p.string();
  }();
  return dir;
}

// Compiles text (a whole block text) for cpu in a project of its own, the
// block file into t.bytes (no file written), with compile type `type`; the
// LD-to-IL conversion (type 3) keeps its boolean temporaries behind the
// accumulators, as logicc places them.
inline bool CompileText(const char* cpu, const std::string& text, Trial& t,
                        ECompileType type = COMPILE_TYPE_NORMAL) {
  HCpuDefinition* def = SornGetCpuDefinition(cpu);
  HInstructionSet* set = def->GetInstructionSet();
  data::Project project(Folder().c_str());
  _AccumulatorProxy regions{4, MOX_M, 1001, 4, MOX_R, 9001};
  project.VarDec().SetAccumulatorProxy(regions, ACCUM_TYPE_0);
  if (type == COMPILE_TYPE_LD_TO_IL) regions.boolStart = 1007, regions.boolMaxNesting = 8;
  project.VarDec().SetAccumulatorProxy(regions, ACCUM_TYPE_1);
  EBlockDoc* block = nullptr;
  if (const logic_compiler::ReadResult read = blocktext::Read(text, set, project, block, true);
      !read.Ok()) {
    t.number = read.number;
    t.message = blocktext::Message(read, "case");
    t.end = t.number ? End::kRefused : End::kFault;
    if (!t.number) t.message = "the reader refused without a number: " + t.message;
    return false;
  }
  // A text's accumulator line names no temporaries: the conversion takes
  // eight right after the boolean accumulators, as logicc gives them.
  if (type == COMPILE_TYPE_LD_TO_IL && project.VarDec().GetAccumulatorProxy(regions, ACCUM_TYPE_0)) {
    _AccumulatorProxy temporaries{};
    if (project.VarDec().GetAccumulatorProxy(temporaries, ACCUM_TYPE_1) &&
        temporaries.boolArea == regions.boolArea && temporaries.boolStart == regions.boolStart) {
      temporaries.boolStart = static_cast<WORD>(regions.boolStart + regions.boolMaxNesting + 2);
      temporaries.boolMaxNesting = 8;
      project.VarDec().SetAccumulatorProxy(temporaries, ACCUM_TYPE_1);
    }
  }
  tagProxyFillPtrs fill = project.FillPtrs(set, block);
  std::vector<BYTE> image;
  int ok = 0;
  std::vector<sorn::ConsoleLine> console;
  {
    sorn::ConsoleRecorder recorder;
    EBin_CompileListWalker walker(&fill, def, type, 1);
    ok = walker.CompileBlockImage(block, image);
    console = recorder.lines();
  }
  if (!ok) {
    t.number = ConsoleNumber(console, t.message);
    t.end = t.number ? End::kRefused : End::kFault;
    if (!t.number) t.message = "the compiler refused without a number: " + t.message;
    return false;
  }
  t.bytes.assign(image.begin(), image.end());
  return true;
}

// A block file's bytes decompiled as text ("" when they do not decompile
// or an instruction was passed over).
inline std::string DecompiledText(const char* cpu, const lw_test::Bytes& bytes) {
  const std::string path = Folder() + "/T.pdt";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  HCpuDefinition* def = SornGetCpuDefinition(cpu);
  data::Project project(Folder().c_str());
  EBlockDoc* copy = project.AddBlock("T", 1, true);
  CList<int, int> indexes;
  EBin_DecompileListInserter inserter(&project.VarDec(), &indexes, def->GetInstructionSet(), def,
                                      &project.Folder(), &project.BlockIndexer());
  sorn::ConsoleRecorder quiet;
  if (!inserter.DeCompileBlock(copy, path.c_str(), &project.ControlTextIndexer()).Ok()) return "";
  for (const auto& line : quiet.lines())
    if (line.text.find("not dealt with") != std::string::npos) return "";
  std::string text, error;
  if (!blocktext::Write(*copy, def->GetInstructionSet(), &project.VarDec(), text, error)) return "";
  return text;
}

// The whole trial of a block text; with full, also that the decompiled
// text decompiles to itself after its compile. The decompiled text is
// compiled with the same type, an LD block converted to IL (type 3) as the
// IL block it became.
inline Trial Try(const char* cpu, const std::string& text, bool full = true,
                 ECompileType type = COMPILE_TYPE_NORMAL) {
  Trial t;
  if (!CompileText(cpu, text, t, type)) return t;
  t.decompiled = DecompiledText(cpu, t.bytes);
  if (t.decompiled.empty()) {
    t.message = "compiled, but the block file does not decompile";
    return t;
  }
  Trial again;
  if (!CompileText(cpu, t.decompiled, again,
                   type == COMPILE_TYPE_LD_TO_IL ? COMPILE_TYPE_NORMAL : type)) {
    t.message = "the decompiled text does not compile: " + again.message;
    return t;
  }
  if (again.bytes != t.bytes) {
    t.message = "the decompiled text compiles to other bytes";
    return t;
  }
  if (full && DecompiledText(cpu, again.bytes) != t.decompiled) {
    t.message = "the decompiled text does not decompile to itself";
    return t;
  }
  t.end = End::kRoundTrip;
  return t;
}

// ---- baselines: one compilable body per instruction ------------------------------

// ---- one line -------------------------------------------------------------------

struct Line {
  std::string mnemonic;
  std::vector<std::string> in, out;
  std::string Text() const {
    std::string s = mnemonic;
    for (const auto& o : in) s += " " + o;
    if (!in.empty() && !out.empty()) s += " ->";
    for (const auto& o : out) s += " " + o;
    return s;
  }
};
// An operand token of the text form taken apart: %AREA REF SUFFIX.
struct Token {
  std::string area;
  long ref = 0;
  std::string suffix;  // ":4", ":X16", ":B3" or ""
  bool memory = false;
};

inline Token ParseToken(const std::string& text) {
  Token t;
  if (text.size() < 2 || text[0] != '%') return t;
  std::size_t p = 1;
  while (p < text.size() && std::isupper(static_cast<unsigned char>(text[p]))) ++p;
  std::size_t q = p;
  while (q < text.size() && std::isdigit(static_cast<unsigned char>(text[q]))) ++q;
  if (q == p) return t;
  t.area = text.substr(1, p - 1);
  t.ref = std::stol(text.substr(p, q - p));
  t.suffix = text.substr(q);
  t.memory = true;
  return t;
}

inline Line ParseLine(const std::string& text) {
  Line l;
  std::istringstream in(text);
  in >> l.mnemonic;
  bool outputs = false;
  for (std::string w; in >> w;) {
    if (w == "->") {
      outputs = true;
      continue;
    }
    (outputs ? l.out : l.in).push_back(w);
  }
  return l;
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// ---- baselines --------------------------------------------------------------------

// ORDER BASELINES: operand lines of the instructions whose generated
// operands (bits, registers, "-" at power flow) do not compile: lengths and
// counts are constants, labels need their jumps, the IL forms their
// accumulator. Each baseline must round-trip.
struct Baseline {
  int generation;  // 0 both, else 2 or 3
  const char* mnemonic;
  const char* language;
  const char* body;  // the block's lines; "@" stands for the instruction line itself
};
const Baseline kBaselines[] = {
    // Flow: labels, jumps and their numbers.
    {0, "CMT", "ld", "CMT 7\n"},
    {0, "LBL", "ld", "LD %I1\nJMP @L\nrung\n@\nLD %I2\nST %Q2\n"},
    {0, "JMP", "ld", "LD %I1\n@\nrung\nLBL @L\nLD %I2\nST %Q2\n"},
    {2, "LBLN", "ld", "LD %I1\nJMPN @L\nrung\n@\nLD %I2\nST %Q2\n"},
    {2, "JMPN", "ld", "LD %I1\n@\nrung\nLBLN @L\nLD %I2\nST %Q2\n"},
    {0, "JMPC", "il", "LD %I1\n@\nLBL @L\nLD %I2\nST %Q2\n"},
    {0, "JMPCN", "il", "LD %I1\n@\nLBL @L\nLD %I2\nST %Q2\n"},
    {0, "MCR", "ld", "LD %I1\nMCR 2\nLD %I2\nST %Q2\n"},
    {3, "ENDMCR", "ld", "LD %I1\nMCR 2\nLD %I2\nST %Q2\nENDMCR 2\n"},
    {2, "CALL", "ld", "LD %I1\nCALL 4\n"},
    {2, "MCRN", "ld", "LD %I1\nMCRN 3\n"},
    {0, "CALC", "il", "LD %I1\nCALC 4\n"},
    {0, "CALCN", "il", "LD %I1\nCALCN 4\n"},
    // Lengths, counts and the block moves' constants.
    {0, "BLKMV_INT", "ld", "LD %I1\nBLKMV_INT 1 2 3 4 5 6 -7 -> %R10:14\n"},
    {3, "BLKMV_REAL", "ld",
     "LD %I1\nBLKMV_REAL REAL#1.5 REAL#2 REAL#3 REAL#4 REAL#5 REAL#6 REAL#-7 -> %R10:28\n"},
    {3, "BLKMV_DINT", "ld",
     "LD %I1\nBLKMV_DINT DINT#70000 DINT#1 DINT#2 DINT#3 DINT#4 DINT#5 DINT#-6 -> %R10:28\n"},
    {3, "BLKMV_DW", "ld",
     "LD %I1\nBLKMV_DW DINT#70000 DINT#1 DINT#2 DINT#3 DINT#4 DINT#5 DINT#-6 -> %R10:28\n"},
    {3, "BLKCLR", "ld", "LD %I1\nBLKCLR %R10 8\n"},
    {0, "SRCH_DINT", "ld", "LD %I1\nSRCH_DINT %R1 %R2 %R10:4 5 -> - %R20\n"},
    {0, "SHL", "ld", "LD %I1\nSHL %R1 %R2 4 -> - %R4\n"},
    {0, "BITSET", "ld", "LD %I1\nBITSET %R1 %R2 3\n"},
    {0, "MASKCMP", "ld", "LD %I1\nMASKCMP %R1 %R2 %R3 %R4 2 -> - %R5 %R6\n"},
    {0, "MOVE_WORD", "ld", "LD %I1\nMOVE_WORD %R1 3 -> %R10\n"},
    {0, "MOVE_INT", "ld", "LD %I1\nMOVE_INT %R1 3 -> %R10\n"},
    {0, "MOVE", "ld", "LD %I1\nMOVE %R1 5 -> %R3\n"},
    {0, "BITPOS", "ld", "LD %I1\nBITPOS %R1 3 -> %R10\n"},
    {0, "SRCH_WORD", "ld", "LD %I1\nSRCH_WORD %R1 1 %R20 4 -> - %R10\n"},
    {0, "SRCH_BYTE", "ld", "LD %I1\nSRCH_BYTE %R1 1 %R20 3 -> - %R10\n"},
    {0, "MOVE_BOOL", "ld", "LD %I1\nMOVE_BOOL %I1 16 -> %Q17\n"},
    {0, "SHIFTW", "ld", "LD %I1\nSHIFTW - %R1 %R10 10 -> %R20\n"},
    {0, "SHIFTB", "ld", "LD %I1\nSHIFTB - %I1 %M17 20 -> %Q1\n"},
    {0, "SVCREQ", "ld", "LD %I1\nSVCREQ 7 %R10\n"},
    {0, "ARRMOVE_BOOL", "ld", "LD %I1\nARRMOVE_BOOL %M1 1 1 1 20 -> %R1\n"},
    {0, "ARRMOVE_INT", "ld", "LD %I1\nARRMOVE_INT %R1 1 2 3 2 -> %R100\n"},
    {3, "ARRMOVE_DINT", "ld", "LD %I1\nARRMOVE_DINT %R1 1 2 3 2 -> %R100\n"},
    {3, "ARRMOVE_BYTE", "ld", "LD %I1\nARRMOVE_BYTE %R1 1 2 3 2 -> %R100\n"},
    {3, "ARRMOVE_B8", "ld", "LD %I1\nARRMOVE_B8 %R1 1 2 3 2 -> %R100\n"},
    {0, "DO_IO", "ld", "LD %I1\nDO_IO %AI1 %AI4 %R1\n"},
    {0, "BITSEQB", "ld", "LD %I1\nBITSEQB %R100 - - %R1 %M17 20\n"},
    {3, "DRUM", "ld", "LD %I1\nDRUM %R1 - - %R10 %R20 %R30 12 -> %R40 %Q1 %Q2 %Q3 %M17\n"},
    {3, "PID", "ld", "LD %I1\nPID %R100 %R1 %R2 -> %R3\n"},
    {0, "BIT_TEST", "ld", "LD %I1\nBIT_TEST %R1 %R2 3\n"},
    {3, "BIT_MASK", "ld", "LD %I1\nBIT_MASK %R1 %R2 3 -> %R3\n"},
    {3, "MOVREAL46", "il", "MOVREAL46 %R1 3 -> %R20\n"},
    {3, "MOVDINT46", "il", "MOVDINT46 %R1 3 -> %R20\n"},
    {0, "MOVWORD46", "il", "MOVWORD46 %R1 3 -> %R20\n"},
    {3, "TON", "ld", "LD %I1\nTON %R20 - %R23 -> -\n"},
    {2, "TMRB", "ld", "LD %I1\nTMRB %R20 - %R23 -> -\nST %Q2\n"},
    {2, "UPCTR", "ld", "LD %I2\nUPCTR %R20 - %R23 -> -\nST %Q2\n"},
    {2, "BITSEQ", "ld", "LD %I1\nBITSEQ %R1 %R2 3\n"},
    {2, "ADD_DINT2", "ld", "LD %I1\nADD_DINT2 %R1:4 DINT#700 -> %R5:4\n"},
    // The IL forms, behind what they take from the accumulator.
    {0, "LD_INT", "il", "LD_INT %R1\nST_INT %R2\n"},
    {0, "ST_INT", "il", "LD_INT %R1\nST_INT %R2\n"},
    {3, "ST_WORD", "il", "LD_INT %R1\nST_WORD %R3\n"},
    {0, "ST_DINT", "il", "LD_INT %R1\nST_DINT %R4:4\n"},
    {3, "ST_REAL", "il", "LD_INT %R1\nST_REAL %R6:4\n"},
    {0, "ISRCH_DINT", "il", "LD %I1\nISRCH_DINT %R1 %R2 %R10:4 5 -> %R20\n"},
    {3, "SQRT_RACC", "il", "LD %I1\nSQRT_RACC %R40:4\n"},
    {3, "ISCALE", "il", "ISCALE %R1 %R2 %R3 %R4 %R5\n"},
    {3, "IDRUM", "il", "IDRUM %R1 %I1 %I2 %R10 %R20 %R30 12 -> %Q1 %Q2 %Q3 %M17\n"},
    {0, "ILMASKCMP", "il", "ILMASKCMP %R1 %R2 %R3 %R4 2 -> %R10 %R11\n"},
    {0, "ILSRCH_BYTE", "il", "ILSRCH_BYTE %R1 1 %R20 3 -> %R10\n"},
    {0, "ILSRCH_WORD", "il", "ILSRCH_WORD %R1 1 %R20 4 -> %R10\n"},
    {0, "ILBITPOS", "il", "ILBITPOS %R1 3\n"},
    {3, "ILADDACC", "il", "LD_INT %R1\nILADDACC %R3\n"},
    {3, "ILADDNEST", "il", "LD_INT %R1\nhint 0 6\nLD_INT %R4\nILADDNEST\nST_INT %R5\n"},
    {3, "ILEQACC", "il", "LD_INT %R1\nILEQACC %R2\n"},
    {3, "ILEQNEST", "il", "LD_INT %R1\nhint 0 6\nLD_INT %R2\nILEQNEST\n"},
    {3, "ILMOVACC", "il", "LD_INT %R1\nILMOVACC %R1\n"},
    {3, "ILMOVDACC", "il", "LD_INT %R1\nILMOVDACC %R1:4\n"},
    {2, "ILACCADD", "il", "LD_INT %R1\nILACCADD %R2\n"},
    {2, "ILNESTADD", "il", "LD_INT %R1\nhint 0 6\nLD_INT %R2\nILNESTADD\n"},
    {0, "ILBITOP", "il", "LD_INT %R1\nILBITOP %R1 %R10 3\n"},
    {0, "ILBITTST", "il", "LD_INT %R1\nILBITTST %R1 %R10 3\n"},
    {3, "ILBIT2O", "il", "LD_INT %R1\nILBIT2O %R1 %R10 3 -> %R20\n"},
    {0, "ILSHIFTW", "il", "LD %I1\nILSHIFTW %I1 %R1 %R10 3 -> %R20\n"},
    {3, "ILSHIFTB", "il", "LD %I1\nILSHIFTB %I1 %M33 %M1 12 -> %M50\n"},
    {2, "ILSHIFTB", "il", "LD %I1\nILSHIFTB %I1 %R5 %R1 12 -> %R9\n"},
    {3, "ILSHL", "il", "LD %I1\nILSHL %R1 3 2 %I4 -> %R20\n"},
    {3, "ILBITSEQ", "il", "LD %I1\nILBITSEQ %R100 %I1 %I2 %R1 %M17 20\n"},
};

// The generated operand of a slot: "-" at power flow, bits, registers.
inline std::string GeneratedOperand(const logic_compiler::OperandSlot& slot, int serial) {
  using logic_compiler::SlotUse;
  if (slot.use == SlotUse::kPowerFlow || slot.use == SlotUse::kNotHeld ||
      slot.use == SlotUse::kNotEncoded)
    return "-";
  if (slot.label) return "3";
  if (slot.type == 1) return (slot.output ? "%Q" : "%M") + std::to_string(1 + 16 * serial);
  return "%R" + std::to_string(101 + 20 * serial);
}


// A body's partner label or jump ("@L") takes the label of the line.
inline std::string Partner(std::string body, const Line& line) {
  if (const std::size_t at = body.find("@L"); at != std::string::npos && !line.in.empty())
    body.replace(at, 2, line.in[0]);
  return body;
}


// The baseline body of def for a CPU of generation: a table's, or "LD %I1"
// and the generated line (operands by GeneratedOperand); line receives the
// instruction's own line.
inline const Baseline* BaselineOf(const HInstructionDefinition& def, int generation) {
  for (const Baseline& b : kBaselines)
    if ((b.generation == 0 || b.generation == generation) && def.Mnemonic() == std::string(b.mnemonic))
      return &b;
  return nullptr;
}

inline std::string BaselineBody(const HInstructionDefinition& def, int generation,
                                std::string& line) {
  if (const Baseline* b = BaselineOf(def, generation)) {
    std::string body = b->body;
    if (const std::size_t at = body.find("@\n"); at != std::string::npos)
      body.replace(at, 1, std::string(def.Mnemonic()) + " 3");
    for (const std::string& l : Lines(body))
      if (ParseLine(l).mnemonic == def.Mnemonic()) line = l;
    return body;
  }
  Line l;
  l.mnemonic = def.Mnemonic();
  int serial = 0;
  bool any = false;
  for (int pass = 0; pass < 2; ++pass) {
    const bool output = pass == 1;
    const int n = output ? def.GetOutputOperandCount() : def.GetInputOperandCount();
    for (int k = 0; k < n; ++k) {
      logic_compiler::OperandSlot slot;
      logic_compiler::DescribeSlot(def, generation, output, k, slot);
      if (slot.use != logic_compiler::SlotUse::kNotHeld &&
          slot.use != logic_compiler::SlotUse::kNotEncoded)
        any = true;
      (output ? l.out : l.in).push_back(GeneratedOperand(slot, serial++));
    }
  }
  if (!any) l.in.clear(), l.out.clear();
  line = l.Text();
  return "LD %I1\n" + line + "\n";
}

inline std::string Block(const char* language, const std::string& body) {
  return std::string("block T main ") + language + "\naccumulators %M1001 4 %R9001 4\nrung\n" +
         body;
}

}  // namespace sweep
