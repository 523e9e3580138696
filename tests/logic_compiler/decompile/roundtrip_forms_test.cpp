// roundtrip_forms_test.cpp - every instruction form the list compiler
// compiles for a generation-2 and a generation-3 CPU, round-tripped two
// ways: compile, decompile, compile again gives the same block file bytes;
// and the decompiled text, compiled and decompiled again, gives the same
// text. The forms that do not round-trip are listed with the stage that
// stops them and why, and every instruction of both instruction sets is
// in one table or the other. The ladder forms also go through the LD-to-IL
// conversion (compile type 3): the converted block decompiles to an IL
// block that compiles to the same bytes, or stands in the table of the
// converted forms with its stage and reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/code_reader.h"
#include "decompile/ebin_decompilelistinserter.h"
// The reader and writer of the text form are compiled into this binary by
// blocktext_test.cpp (host sources are not part of the library).
#include "text/blocktext.h"
#include "listcompile/listwalker_fixture.h"

namespace {

using lw_test::Bytes;
using lw_test::Harness;

// Reads a block text (for compiling unless told otherwise); false with why
// set to the reader's diagnostic.
bool ReadText(const std::string& text, std::string_view file, HInstructionSet* set,
              data::Project& project, EBlockDoc*& block, std::string& why,
              bool forCompile = true) {
  const logic_compiler::ReadResult read = blocktext::Read(text, set, project, block, forCompile);
  if (!read.Ok()) why = blocktext::Message(read, file);
  return read.Ok();
}

constexpr const char* kGen3 = "MOX-1L";
constexpr const char* kGen2 = "KVTC2-R1L";

// How far a block got.
enum Stage {
  kReadFails,
  kCompileFails,
  kDecompileFails,
  kDecompileDrops,
  kRecompileFails,
  kRecompiledDiffers,  // (converted blocks) compiled, but to other bytes
  kRoundTrips
};

const char* StageName(Stage s) {
  switch (s) {
    case kReadFails:
      return "text not read";
    case kCompileFails:
      return "not compiled";
    case kDecompileFails:
      return "not decompiled";
    case kDecompileDrops:
      return "decompiled with instructions left out";
    case kRecompileFails:
      return "decompiled block not compiled";
    case kRecompiledDiffers:
      return "decompiled block compiled to other bytes";
    case kRoundTrips:
      return "round trip";
  }
  return "?";
}

struct Trip {
  Stage stage = kReadFails;
  std::string error;
  Bytes original;     // the block file of the text
  Bytes recompiled;   // of the decompiled block
  Bytes fromText;     // of the decompiled block's text, read back
  std::string text;   // the decompiled block as text
  std::string again;  // that text compiled and decompiled again, as text
  std::vector<MoxInstrId> ids;  // instructions of the text
};

// Decompiles a block file into a new block of h named name.
EBlockDoc* Decompile(Harness& h, const char* cpuName, const std::string& path, const char* name) {
  EBlockDoc* block = h.Block(name, 1);
  HCpuDefinition* cpu = SornGetCpuDefinition(cpuName);
  CList<int, int> indexes;
  EBin_DecompileListInserter inserter(&h.project().VarDec(), &indexes, cpu->GetInstructionSet(),
                                      cpu, &h.project().Folder(), &h.project().BlockIndexer());
  sorn::ConsoleRecorder quiet;
  if (!inserter.DeCompileBlock(block, path.c_str(), &h.project().ControlTextIndexer()).Ok())
    return nullptr;
  // An instruction the decompiler passed over fails the run (logicc exits 1).
  for (const auto& line : quiet.lines())
    if (line.text.find("not dealt with") != std::string::npos) return nullptr;
  return block;
}

std::vector<MoxInstrId> Ids(EBlockDoc* block) {
  std::vector<MoxInstrId> ids;
  EProgramDataList* list = block->ListContent()->GetDataList();
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    auto* item = static_cast<ETarvikObject*>(list->GetNext(pos));
    if (item->GetClassType() == TARVIK_INSTRUCTION)
      ids.push_back(static_cast<EInstruction*>(item)->GetInstructionIndex());
  }
  return ids;
}

// The decompiled block compiled in h (its bytes into t.recompiled), written
// as text (t.text) and that text read and compiled in h2 (t.fromText).
// False, with t.stage kRecompileFails, when a step fails.
bool CompileCopyAndItsText(Harness& h, HInstructionSet* set, EBlockDoc* copy, Harness& h2,
                           Trip& t) {
  t.stage = kRecompileFails;
  lw_test::Result b = h.Compile(copy);
  if (!b.ok) return false;
  t.recompiled = b.pdt;
  if (!blocktext::Write(*copy, set, nullptr, t.text, t.error)) return false;
  EBlockDoc* read = nullptr;
  if (!ReadText(t.text, "decompiled", set, h2.project(), read, t.error)) return false;
  lw_test::Result c = h2.Compile(read);
  if (!c.ok) return false;
  t.fromText = c.pdt;
  return true;
}

// The text "block ORIG main LANGUAGE" with body, round-tripped for cpu.
Trip RoundTrip(const char* cpu, const std::string& body, const char* language = "ld") {
  Trip t;
  HInstructionSet* set = SornGetCpuDefinition(cpu)->GetInstructionSet();
  std::string accumulators = std::string(language) == "il" ? "accumulators %M1001 4 %R9001 4\n" : "";
  const std::string text =
      std::string("block ORIG main ") + language + "\n" + accumulators + "rung\n" + body;

  Harness h(cpu, COMPILE_TYPE_NORMAL, 1, false);
  EBlockDoc* original = nullptr;
  if (!ReadText(text, "form", set, h.project(), original, t.error)) return t;
  t.ids = Ids(original);
  t.stage = kCompileFails;
  lw_test::Result a = h.Compile(original);
  if (!a.ok) return t;
  t.original = a.pdt;

  t.stage = kDecompileFails;
  EBlockDoc* copy = Decompile(h, cpu, h.Path("ORIG", "pdt"), "COPY");
  if (!copy) return t;
  // The decompiler may pass over code it builds nothing from: fewer
  // instructions come back.
  t.stage = kDecompileDrops;
  if (Ids(copy).size() < t.ids.size()) return t;
  // The decompiled text in a project of its own: read, compiled, decompiled.
  Harness h2(cpu, COMPILE_TYPE_NORMAL, 1, false);
  if (!CompileCopyAndItsText(h, set, copy, h2, t)) return t;
  Harness h3(cpu, COMPILE_TYPE_NORMAL, 1, false);
  EBlockDoc* again = Decompile(h3, cpu, h2.Path("COPY", "pdt"), "COPY");
  if (!again || !blocktext::Write(*again, set, nullptr, t.again, t.error)) return t;
  t.stage = kRoundTrips;
  return t;
}

struct Form {
  const char* cpu;
  const char* body;  // instruction lines of one rung (more rungs with "rung")
  const char* language = "ld";
};

// ORDER FORMS: every form the list compiler compiles in a ladder block,
// each with the operands of its layout.
const Form kForms[] = {
    // ---- generation 3 -----------------------------------------------------
    {kGen3, "LD %I1\nBLKCLR %R10 8\n"},
    // The timers and counters with their control blocks (three words).
    {kGen3, "LD %I1\nTMRON %R1 %R4\nLD %I2\nTMROFF %R7 %R10\nLD %I3\nTMRP %R13 %R16\n"},
    {kGen3, "LD %I1\nCNTUP %R1 %R4\nLD %I2\nCNTDN %R7 %R10\nLD %I3\nCNTUD %R13 %R16\n"},
    {kGen3, "LD %I1\nRTMON %R1 %R4\nLD %I2\nRTMOFF %R7 %R10\nLD %I3\nRTMP %R13 %R16\n"},
    {kGen3, "LD %I1\nSRCH_DINT %R1 %R2 %R10:4 5 -> - %R20\n"},
    {kGen3, "LD %I1\nSRCH_DINT %R1 %R2 DINT#70000 5 -> - %R20\n"},
    {kGen3, "LD %I1\nBLKMV_INT 1 2 3 4 5 6 -7 -> %R10:14\n"},
    {kGen3, "LD %I1\nBLKMV_REAL REAL#1.5 REAL#2 REAL#3 REAL#4 REAL#5 REAL#6 REAL#-7 -> %R10:28\n"},
    {kGen3, "LD %I1\nBLKMV_DINT DINT#70000 DINT#1 DINT#2 DINT#3 DINT#4 DINT#5 DINT#-6 -> %R10:28\n"},
    {kGen3, "LD %I1\nBLKMV_DW DINT#70000 DINT#1 DINT#2 DINT#3 DINT#4 DINT#5 DINT#-6 -> %R10:28\n"},
    {kGen3, "LD %I1\nAND %M17\nOR %G4\nORN %I2\nANDN %T3\nST %Q1\n"},
    {kGen3, "LDN %I5\nLD %M9\nANDBLK\nLD %I6\nORBLK\nNOT\nSTN %Q2\nPOP\n"},
    {kGen3, "LD %I1\nS %M3\nR %M4\nSTP %Q9\nSTNP %Q10\n"},
    {kGen3, "LD %I1\nEND\nST %Q1\n"},
    {kGen3, "LD %I1\nRET\nST %Q1\n"},
    {kGen3, "LDON\nST %Q5\n"},
    {kGen3, "LDFS\nSTFS\n"},
    {kGen3, "LD %I1\nANDON\nORFS\nORON\nLDNFS\nST %Q1\n"},
    {kGen3, "LD %I1\nTMR %R10 %R13 -> -\n"},
    {kGen3, "CMT 7\n"},
    {kGen3, "LD %I1\nJMP 3\nrung\nLBL 3\nLD %I2\nST %Q2\n"},
    {kGen3, "LD %I1\nMCR 2\nLD %I2\nST %Q2\nENDMCR 2\n"},
    {kGen3, "LD %I1\nEQ %R1 %R2\n"},
    {kGen3, "LD %I1\nSHL %R1 %R2 4 -> - %R4\n"},
    {kGen3, "LD %I1\nBITSET %R1 %R2 3\n"},
    {kGen3, "LD %I1\nMASKCMP %R1 %R2 %R3 %R4 2 -> - %R5 %R6\n"},
    {kGen3, "LD %I1\nADD_DINT %R20:4 DINT#70000 -> %R30:4\n"},
    {kGen3, "LD %I1\nADD_DINT %M17:4 DINT#-1 -> %M49:4\n"},
    {kGen3, "LD %I1\nMUL_DINT %R20:4 %R22:4 -> %R30:4\n"},
    {kGen3, "LD %I1\nMOVE_DINT %R20:4 -> %R30:4\n"},
    {kGen3, "LD %I1\nEQ_DINT %R20:4 DINT#-5\n"},
    {kGen3, "LD %I1\nRANGE_DINT %R20:4 DINT#-5 DINT#100000\n"},
    {kGen3, "LD %I1\nADD_REAL %R40:4 REAL#1.5 -> %R50:4\n"},
    {kGen3, "LD %I1\nEQ_REAL %R40:4 REAL#-2.5\n"},
    {kGen3, "LD %I1\nSQRT_REAL %R40:4 -> %R50:4\n"},
    {kGen3, "LD %I1\nREAL_INT %R40:4 -> %R50\n"},
    {kGen3, "LD %I1\nMOVE_WORD %R1 3 -> %R10\n"},
    {kGen3, "LD %I1\nMOVE_INT %R1 3 -> %R10\n"},
    {kGen3, "LD %I1\nADD %R1 %R2 -> %R3\nSUB %R1 5 -> %R3\n"},
    {kGen3, "LD %I1\nMOVE %R1 5 -> %R3\n"},
    {kGen3, "LD %I1\nRANGE_INT %R1 -5 %R3\n"},
    {kGen3, "LD %I1\nBITPOS %R1 3 -> %R10\n"},
    {kGen3, "LD %I1\nSRCH_WORD %R1 1 %R20 4 -> - %R10\n"},
    {kGen3, "LD %I1\nMOVE_BOOL %I1 16 -> %Q17\nMOVE_BOOL %I1 17 -> %R4\n"},
    // Special functions in their ladder shapes.
    {kGen3, "LD %I1\nSHIFTW - %R1 %R10 10 -> %R20\n"},
    {kGen3, "LD %I1\nSHIFTB - %I1 %M17 20 -> %Q1\nSHIFTB - %R1 %R5 20 -> %R9\n"},
    {kGen3, "LD %I1\nPID %R100 %R1 %R2 -> %R3\n"},
    {kGen3, "LD %I1\nSCALE %R1 %R2 %R3 %R4 %R5 -> %R6\n"},
    {kGen3, "LD %I1\nSVCREQ 7 %R10\n"},
    {kGen3, "LD %I1\nCOMMREQ %R1 %R2 %R3\n"},
    {kGen3, "LD %I1\nARRMOVE_BOOL %M1 1 1 1 20 -> %R1\n"},
    {kGen3, "LD %I1\nDO_IO %AI1 %AI4 %R1\n"},
    // IL blocks: the accumulator regions and nested-block hints.
    {kGen3, "LD %I1\nAND %M17\nST %Q1\n", "il"},
    {kGen3, "LD %I1\nhint 0 0\nLD %I2\nOR %I3\nST %Q1\nhint 0 5\nLDN %I4\nST %Q2\n", "il"},
    // The IL timer behind its hint record, in a ladder and an IL block; it
    // keeps no output in the code, so the text comes back without it.
    {kGen3, "LD %I1\nILTMR %R30 %I2 %R33 -> -\n"},
    // Behind an IL timer a ladder block loads no ENO: a store takes the flow.
    {kGen3, "LD %I1\nILTMR %R30 %I2 %R33 -> -\nST %Q3\nLD %I4\nILTON %R30 %I2 %R33 -> -\nAND %I6\n"
            "ST %Q4\n"},
    {kGen3, "LD %I1\nILTMR %R30:6 %I2 %R33\nST %Q3\n", "il"},
    {kGen3, "LD %I1\nTON %R20 - %R23 -> -\n"},
    {kGen3, "LD %I1\nILTON %R30 %I2 %R33 -> -\nST %Q3\n", "il"},
    {kGen3, "LD %I1\nILCNTUP %R30 %I2 %R33\nST %Q3\nILCNTDN %R40 %I3 %R43\nhint 0 0\nLD %I4\n"
            "ANDBLK\nILCNTUD %R50 %I5 %R53\nST %Q4\n", "il"},
    // The counters in an IL block store their flow as ENO behind them.
    {kGen3, "LD %I1\nCNTUP %R1 %R4\nST %Q1\nCNTDN %R7 %R10\nAND %I2\nST %Q2\n", "il"},
    // The ladder timer in an IL block, as the conversion of a ladder block
    // writes it: the accumulator is its power flow.
    {kGen3, "LD %I1\nTMR %R10:6 %R13\nST %Q3\n", "il"},
    {kGen3, "LD %I1\nILSUB2 %R1 5\nST_INT %R3\n", "il"},
    // Motion and Modbus TCP blocks (power-flow inputs empty).
    {kGen3, "LD %I1\nFINDHOME %R100 %R50 - %R1 %R3:4 %R5:4 %M1 -> %Q1 %Q2 %Q3 %Q4 %R20 %Q5\n"},
    {kGen3, "LD %I1\nGOHOME %R100 %R50 - %R1:4 %R3:4 %R5:4 -> %Q1 %Q2 %Q3 %Q4 %R20 %Q5\n"},
    {kGen3, "LD %I1\nBLENDING %R100 %R50 - %R51 %M9 %R7 -> %Q1 %Q2 %Q3 %Q4 %R20 %Q5\n"},
    {kGen3,
     "LD %I1\nLD %I2\nJOGGING %R100 %R50 - - %R1:4 %R3:4 %R5:4 -> %Q1 %Q2 %Q3 %R20 %Q5\n"},
    {kGen3, "LD %I1\nSTOPMOTION %R100 %R50 - %M2 %R1:4 -> %Q1 %Q2 %Q3 %R20 %Q5\n"},
    {kGen3, "LD %I1\nMBTCPRW %R100 - %R1 %R2 %R3 %R4 %R5 %R6 %R7 %R8 -> %Q1 %Q2 %Q3 %R20\n"},
    // ---- generation 2 -----------------------------------------------------
    {kGen2, "LD %I1\nJMP 3\nrung\nLBL 3\nLD %I2\nST %Q2\n"},
    {kGen2, "LD %I1\nMCR 2\nLD %I2\nST %Q2\n"},
    {kGen2, "LD %I1\nCALL 4\n"},
    {kGen2, "LD %I1\nADD_DINT2 %R1:4 DINT#700 -> %R5:4\n"},
    {kGen2, "LD %I1\nSRCH_DINT %R1 %R2 %R10:4 5 -> - %R20\n"},
    {kGen2, "LD %I1\nBLKMV_INT 1 2 3 4 5 6 -7 -> %R10:14\n"},
    {kGen2, "LD %I1\nAND %M17\nOR %G4\nORN %I2\nANDN %T3\nST %Q1\n"},
    {kGen2, "LDN %I5\nLD %M9\nANDBLK\nLD %I6\nORBLK\nNOT\nSTN %Q2\nPOP\n"},
    {kGen2, "LD %I1\nS %M3\nR %M4\nSTP %Q9\nSTNP %Q10\n"},
    {kGen2, "LD %I1\nEND\nST %Q1\n"},
    {kGen2, "LD %I1\nRET\nST %Q1\n"},
    {kGen2, "LDON\nST %Q5\n"},
    {kGen2, "LDFS\nSTFS\n"},
    {kGen2, "LD %I1\nANDON\nORFS\nORON\nLDNFS\nST %Q1\n"},
    {kGen2, "LD %I1\nTMR %R10 %R13 -> -\nST %Q2\n"},
    {kGen2, "LD %I1\nTMRB %R20 - %R23 -> -\nST %Q2\n"},
    // The timers and counters with their control blocks (three words).
    {kGen2, "LD %I1\nTMRON %R1 %R4\nLD %I2\nTMROFF %R7 %R10\nLD %I3\nTMRP %R13 %R16\n"},
    {kGen2, "LD %I1\nCNTUP %R1 %R4\nLD %I2\nCNTDN %R7 %R10\nLD %I3\nCNTUD %R13 %R16\n"},
    {kGen2, "LD %I1\nRTMON %R1 %R4\nLD %I2\nRTMOFF %R7 %R10\nLD %I3\nRTMP %R13 %R16\n"},
    {kGen2, "LD %I2\nUPCTR %R20 - %R23 -> -\nST %Q2\n"},
    {kGen2, "LD %I2\nUPCTR %R20 - 100 -> -\n"},
    {kGen2, "CMT 7\n"},
    {kGen2, "ENDMCR\n"},
    {kGen2, "LD %I1\nSER %R10\n"},
    {kGen2, "LD %I1\nSCALE %R1 %R2 %R3 %R4 %R5 -> %R6\n"},
    {kGen2, "LD %I1\nMCRN 3\nLD %I2\nST %Q2\nENDMCRN 3\n"},
    {kGen2, "ISCALE %R1 %R2 %R3 %R4 %R5\n", "il"},
    {kGen2, "LD %I1\nILBITSEQ %R100 %I1 %I2 %R1 %M17 20\n", "il"},
    {kGen2, "LD %I1\nADD %R1 %R2 -> %R3\nSUB %R1 5 -> %R3\n"},
    {kGen2, "LD %I1\nADD_DINT3 %R30:4 DINT#700 %R40:4\n"},
    {kGen2, "LD %I1\nMOVE_DINT %R30:4 -> %R40:4\n"},
    {kGen2, "LD %I1\nEQ_DINT %R30:4 DINT#-5\n"},
    {kGen2, "LD %I1\nMOVE_WORD %R1 3 -> %R10\n"},
    {kGen2, "LD %I1\nMOVE_INT %R1 3 -> %R10\n"},
    {kGen2, "LD %I1\nBITSEQ %R1 %R2 3\n"},
    {kGen2, "LD %I1\nEQ %R1 -5\n"},
    {kGen2, "LD %I1\nMASKCMP %R1 %R2 %R3 %R4 2 -> - %R5 %R6\n"},
    {kGen2, "LD %I1\nRANGE_DINT %R30:4 DINT#-5 %R40:4\n"},
    {kGen2, "LD %I1\nRANGE_INT %R1 -5 %R3\n"},
    {kGen2, "LD %I1\nBITPOS %R1 3 -> %R10\n"},
    {kGen2, "LD %I1\nSRCH_WORD %R1 1 %R20 4 -> - %R10\n"},
    // Special functions in their ladder shapes.
    {kGen2, "LD %I1\nSHIFTW - %R1 %R10 10 -> %R20\n"},
    {kGen2, "LD %I1\nPID %R100 %R1 %R2 -> %R3\n"},
    {kGen2, "LD %I1\nSVCREQ 7 %R10\n"},
    {kGen2, "LD %I1\nCOMMREQ %R1 %R2 %R3\n"},
    {kGen2, "LD %I1\nARRMOVE_INT %R1 1 2 3 2 -> %R100\n"},
    {kGen2, "LD %I1\nDO_IO %AI1 %AI4 %R1\n"},
    {kGen2, "LD %I1\nhint 0 2\nLDN %I2\nST %Q1\n", "il"},
    // ---- both generations: IL forms of every hint code and builder, the
    // generation-3 rules of BITSEQ and the array moves, byte operands and
    // bit ranges.
    {kGen3, "LD %I1\nBITSEQB %R100 - - %R1 %M17 20\n"},
    {kGen3, "LD %I1\nSER %R10\n"},
    {kGen3, "LD %I1\nCALL 4\n"},
    {kGen3, "LD %I1\nCALC 4\nCALCN 4\n", "il"},
    {kGen3, "LD %I1\nDRUM %R1 - - %R10 %R20 %R30 12 -> %R40 %Q1 %Q2 %Q3 %M17\n"},
    {kGen3,
     "LD %I1\nISRCH_DINT %R1 %R2 %R10:4 5 -> %R20\nSQRT_RACC %R40:4\n"
     "ICOMMREQ %R1 %R2 %R3\n", "il"},
    {kGen3,
     "ISCALE %R1 %R2 %R3 %R4 %R5\n"
     "IDRUM %R1 %I1 %I2 %R10 %R20 %R30 12 -> %Q1 %Q2 %Q3 %M17\n", "il"},
    {kGen3, "LD %I1\nBITSEQ %R1 %R2 %R3\n"},
    {kGen3, "LD_INT %R1\nST_INT %R2\nST_WORD %R3\n", "il"},
    {kGen3, "LD_INT %R1\nST_DINT %R4:4\nST_REAL %R6:4\n", "il"},
    {kGen3, "LD %I1\nARRMOVE_INT %R1 1 2 3 2 -> %R100\nARRMOVE_DINT %R1 1 2 3 2 -> %R100\n"},
    {kGen3, "LD %I1\nARRMOVE_BYTE %R1 1 2 3 2 -> %R100\nARRMOVE_B8 %R1 1 2 3 2 -> %R100\n"},
    {kGen3, "LD %I1\nSRCH_BYTE %R1 1 %R20 3 -> - %R10\n"},
    {kGen3,
     "ILMASKCMP %R1 %R2 %R3 %R4 2 -> %R10 %R11\nILRANGE_DINT %R1:4 %R3:4 %R5:4\n"
     "ILRANGE_INT %R1 %R2 %R3\nILEQ_REAL %R1:4 REAL#1.5\nILEQ_DINT %R1:4 %R3:4\n"
     "ILEQ %R1 5\n", "il"},
    {kGen3,
     "ILSRCH_BYTE %R1 1 %R20 3 -> %R10\nILSRCH_WORD %R1 1 %R20 4 -> %R10\n"
     "ILBITPOS %R1 3\nILADD2 %R1 %R2\nILADDACC %R3\nhint 0 6\nLD_INT %R4\n"
     "ILADDNEST\nST_INT %R5\n", "il"},
    {kGen3,
     "ILFINDHOME %R100 %R50 %I1 %R1 %R3:4 %R5:4 %M1 -> %Q1 %Q2 %Q3 %Q4 %R20 %Q5\n"
     "ILGOHOME %R100 %R50 %I1 %R1:4 %R3:4 %R5:4 -> %Q1 %Q2 %Q3 %Q4 %R20 %Q5\n"
     "ILBLENDING %R100 %R50 %I1 %R51 %M9 %R7 -> %Q1 %Q2 %Q3 %Q4 %R20 %Q5\n"
     "ILJOGGING %R100 %R50 %I1 %I2 %R1:4 %R3:4 %R5:4 -> %Q1 %Q2 %Q3 %R20 %Q5\n"
     "ILSTOPMOTION %R100 %R50 %I1 %M2 %R1:4 -> %Q1 %Q2 %Q3 %R20 %Q5\n"
     "ILMBTCPRW %R100 %I1 %R1 %R2 %R3 %R4 %R5 %R6 %R7 %R8 -> %Q1 %Q2 %Q3 %R20\n", "il"},
    {kGen3, "LD %I1\nRETC\nLD %I2\nRETCN\nJMPC 3\nJMPCN 3\nLBL 3\nILRET\n", "il"},
    {kGen3,
     "LD %I1\nLD %I2\nXORBLK\nLD %I3\nXORNBLK\nLD %I4\nANDNBLK\nLD %I5\nORNBLK\n"
     "XOR %I6\nXORN %I7\nILNOT\n", "il"},
    {kGen3,
     "LD %I1\nILSER %R100 %I2 %I3\nLD_INT %R7\nILPID %R100 %R1 %R2 %I3 %I4 %I5\n"
     "ILBITSEQ %R100 %I1 %I2 %R1 %M17 20\nILSHIFTW %I1 %R1 %R10 3 -> %R20\n"
     "ILSHIFTB %I1 %M33 %M1 12 -> %M50\nILSHL %R1 3 2 %I4 -> %R20\n", "il"},
    {kGen3,
     "LD_INT %R1\nILEQACC %R2\nhint 0 6\nLD_INT %R2\nILEQNEST\nILMOVACC %R1\n"
     "ILMOVDACC %R1:4\nILADDR %R1:4 %R11:4\nILMULD %R1:4 %R11:4\n"
     "ILADDD %R1:4 %R11:4\nILBITOP %R1 %R10 3\nILBITTST %R1 %R10 3\n"
     "ILBIT2O %R1 %R10 3 -> %R20\nMOVREAL46 %R1 3 -> %R20\n"
     "MOVDINT46 %R1 3 -> %R20\nMOVWORD46 %R1 3 -> %R20\n", "il"},
    {kGen2, "LD %I1\nJMPN 3\nrung\nLBLN 3\nLD %I2\nST %Q2\n"},
    {kGen2, "LD %I1\nMCRN 3\n"},
    {kGen2, "LD %I1\nSHIFTB - %I1 %M17 20 -> %Q1\nSHIFTB - %R1 %R5 20 -> %R9\n"},
    {kGen2, "LD %I1\nBITSEQB %R100 - - %R1 %M17 20\n"},
    {kGen2, "LD %I1\nISRCH_DINT %R1 %R2 %R10:4 5 -> %R20\nICOMMREQ %R1 %R2 %R3\n", "il"},
    {kGen2, "LD %I1\nILTMR %R30 %I2 %R33 -> -\nILUPCTR %R40 %I3 %R43 -> -\n", "il"},
    {kGen2, "LD %I1\nILTMRB %R30 %I2 %R33 -> -\nST %Q3\n", "il"},
    {kGen2, "LD %I1\nILCNTUP %R30 %I2 %R33\nST %Q3\nILCNTDN %R40 %I3 %R43\nST %Q4\n"
            "ILCNTUD %R50 %I5 %R53\nST %Q5\n", "il"},
    {kGen2, "LD %I1\nILSUB2 %R1 5\nST_INT %R3\nILSHIFTW %I1 %R1 %R10 3 -> %R20\n", "il"},
    {kGen2, "LD_INT %R1\nST_INT %R2\nST_DINT %R4:4\n", "il"},
    {kGen2, "LD %I1\nARRMOVE_BOOL %M1 1 1 1 20 -> %R1\n"},
    {kGen2, "LD %I1\nSRCH_BYTE %R1 1 %R20 3 -> - %R10\n"},
    {kGen2, "LD %I1\nMOVE_BOOL %I1 16 -> %Q17\nMOVE_BOOL %I1 17 -> %R4\n"},
    {kGen2,
     "ILMASKCMP %R1 %R2 %R3 %R4 2 -> %R10 %R11\nILRANGE_DINT %R1:4 %R3:4 %R5:4\n"
     "ILRANGE_INT %R1 %R2 %R3\nILEQ_DINT %R1:4 %R3:4\nILEQ %R1 5\n"
     "ILSRCH_BYTE %R1 1 %R20 3 -> %R10\nILSRCH_WORD %R1 1 %R20 4 -> %R10\n"
     "ILBITPOS %R1 3\nILADD2 %R1 %R2\n", "il"},
    {kGen2, "LD %I1\nRETC\nLD %I2\nRETCN\nCALC 4\nCALCN 4\nJMPC 3\nJMPCN 3\nLBL 3\nILRET\n", "il"},
    {kGen2,
     "LD %I1\nLD %I2\nXORBLK\nLD %I3\nXORNBLK\nLD %I4\nANDNBLK\nLD %I5\nORNBLK\n"
     "XOR %I6\nXORN %I7\nILNOT\n", "il"},
    {kGen2,
     "LD_INT %R1\nhint 0 6\nLD_INT %R2\nILNESTADD\nILACCADD %R2\nILMOVDACC %R1:4\n"
     "ILADDD %R1:4 %R11:4\nILBITOP %R1 %R10 3\nILBITTST %R1 %R10 3\n"
     "ILSHIFTB %I1 %R5 %R1 12 -> %R9\nMOVWORD46 %R1 3 -> %R20\n", "il"},
    // The one-word moves, and the ladder functions whose IL forms take the
    // accumulator.
    {kGen3, "LD %I1\nMOVEN %R1 -> %R10\nMOVENW %R2 -> %R11\nMOVE_INT %R1 1 -> %R12\n"},
    {kGen3, "LD %I1\nINT_BCD %R1 -> %R2\nBIT_TEST %R1 %R2 3\nBIT_MASK %R1 %R2 3 -> %R3\n"},
    {kGen2, "LD %I1\nBIT_TEST %R1 %R2 3\n"},
    // (The LD-to-IL road, "--type 3", adds its rows here.)
};

// ORDER LIMITS: the instructions of both sets that do not round-trip, with
// the stage that stops them and the reason.
struct Limit {
  const char* cpu;
  const char* language;
  const char* body;
  Stage stage;
  const char* why;
};
const Limit kLimits[] = {
    // Not compiled by the list compiler, so outside the round trip.
    {kGen3, "ld", "NULL\n", kCompileFails, "no code"},
    {kGen3, "ld", "CONTACT %I1\n", kCompileFails, "ladder element without code"},
    {kGen3, "ld", "NCONTACT %I1\n", kCompileFails, "ladder element without code"},
    {kGen3, "ld", "COIL %Q1\n", kCompileFails, "ladder element without code"},
    {kGen3, "ld", "NCOIL %Q1\n", kCompileFails, "ladder element without code"},
    {kGen3, "ld", "SYS351\n", kCompileFails, "no code"},
    {kGen3, "ld", "SYS352\n", kCompileFails, "no code"},
    {kGen3, "ld", "WIRE\n", kCompileFails, "no code"},
    {kGen3, "ld", "ROWS 3\n", kCompileFails, "no code"},
    {kGen3, "ld", "HINT 1 2\n", kCompileFails, "a hint is the compiler's own record"},
    {kGen3, "ld", "TMRB %R1 %R2 -> -\n", kCompileFails,
     "no instance size: its code would be TMR's"},
    {kGen3, "ld", "LD %I1\nNOP\nST %Q1\n", kDecompileDrops,
     "the decompiler adds no NOP to the list (it does nothing: the code keeps its meaning)"},
    {kGen3, "il", "MOVBOOL46 %M1 3 -> %M20\n", kCompileFails,
     "a complex move of a rule no move builder takes"},
    // Generation 2.
    {kGen2, "ld", "NULL\n", kCompileFails, "no code"},
    {kGen2, "ld", "CONTACT %I1\n", kCompileFails, "ladder element without code"},
    {kGen2, "ld", "NCONTACT %I1\n", kCompileFails, "ladder element without code"},
    {kGen2, "ld", "COIL %Q1\n", kCompileFails, "ladder element without code"},
    {kGen2, "ld", "NCOIL %Q1\n", kCompileFails, "ladder element without code"},
    {kGen2, "ld", "SYS351\n", kCompileFails, "no code"},
    {kGen2, "ld", "SYS352\n", kCompileFails, "no code"},
    {kGen2, "ld", "WIRE\n", kCompileFails, "no code"},
    {kGen2, "ld", "ROWS 3\n", kCompileFails, "no code"},
    {kGen2, "ld", "HINT 1 2\n", kCompileFails, "a hint is the compiler's own record"},
    {kGen2, "ld", "LD %I1\nJMP 3\n", kCompileFails, "a jump to a label the block lacks"},
    {kGen2, "ld", "LD %I1\nNOP\nST %Q1\n", kDecompileDrops,
     "the decompiler adds no NOP to the list (it does nothing: the code keeps its meaning)"},
    {kGen2, "ld", "ENDMCR 2\n", kCompileFails,
     "the generation-2 ENDMCR's code holds no number: refused rather than dropped"},
};

std::string Where(const char* cpu, const char* body) {
  return std::string(cpu) + ":\n" + body;
}

TEST(RoundTripForms, CompileDecompileCompileGivesTheSameBytes) {
  for (const Form& f : kForms) {
    Trip t = RoundTrip(f.cpu, f.body, f.language);
    if (t.stage != kRoundTrips) {
      ADD_FAILURE() << Where(f.cpu, f.body) << "stopped: " << StageName(t.stage) << " " << t.error
                    << "\ndecompiled:\n" << t.text;
      continue;
    }
    EXPECT_FALSE(t.original.empty());
    EXPECT_EQ(t.original, t.recompiled) << Where(f.cpu, f.body) << "decompiled:\n" << t.text;
    EXPECT_EQ(t.original, t.fromText) << Where(f.cpu, f.body) << "decompiled:\n" << t.text;
    EXPECT_EQ(t.text, t.again) << Where(f.cpu, f.body);
  }
}

TEST(RoundTripForms, TheFormsThatDoNotRoundTripStopWhereExpected) {
  for (const Limit& l : kLimits) {
    Trip t = RoundTrip(l.cpu, l.body, l.language);
    EXPECT_EQ(t.stage, l.stage) << Where(l.cpu, l.body) << "got: " << StageName(t.stage) << " "
                                << t.error << " (expected because: " << l.why << ")";
  }
}

// Every instruction of the CPU's set is in a form or a limit.
void ExpectEveryInstructionClassified(const char* cpuName) {
  HInstructionSet* set = SornGetCpuDefinition(cpuName)->GetInstructionSet();
  std::set<MoxInstrId> seen;
  auto collect = [&](const char* language, const char* body) {
    const std::string text = std::string("block X main ") + language + "\nrung\n" + body;
    Harness h(cpuName, COMPILE_TYPE_NORMAL, 1, false);
    EBlockDoc* block = nullptr;
    std::string error;
    ASSERT_TRUE(ReadText(text, "form", set, h.project(), block, error, false)) << error;
    for (MoxInstrId id : Ids(block)) seen.insert(id);
  };
  for (const Form& f : kForms)
    if (std::string(f.cpu) == cpuName) collect(f.language, f.body);
  for (const Limit& l : kLimits)
    if (std::string(l.cpu) == cpuName) collect(l.language, l.body);
  for (const HInstructionDefinition* def : set->All())
    EXPECT_TRUE(seen.count(def->GetInstID()))
        << cpuName << ": " << def->Mnemonic() << " (" << def->GetInstID()
        << ") is in no round-trip form and no limit";
}

TEST(RoundTripForms, EveryInstructionOfBothSetsIsCovered) {
  ExpectEveryInstructionClassified(kGen3);
  ExpectEveryInstructionClassified(kGen2);
}

// The generation-2 counter, the fault this table was built for: the
// decompiler rebuilds it as (instance block, preset), and the compiler
// reads that shape to the bytes of the full (block, power flow, preset ->
// output) layout.
TEST(RoundTripForms, Generation2CounterAsTheDecompilerRebuildsIt) {
  Trip t = RoundTrip(kGen2, "LD %I2\nUPCTR %R20 - %R23 -> -\nST %Q2\n");
  ASSERT_EQ(t.stage, kRoundTrips) << t.error;
  EXPECT_EQ(t.text, "block COPY main ld\n  LD %I2\n  UPCTR %R20:6 %R23\n  ST %Q2\n");
  EXPECT_EQ(t.original, t.recompiled);
  // The same counter written in the decompiled shape by hand.
  Trip hand = RoundTrip(kGen2, "LD %I2\nUPCTR %R20 %R23\nST %Q2\n");
  ASSERT_EQ(hand.stage, kRoundTrips) << hand.error;
  EXPECT_EQ(hand.original, t.original);
}

// Forms whose code leaves operands out come back in the shape the code
// keeps; a power-flow position the decompiler passes over is written "-".
TEST(RoundTripForms, DecompiledShapesInTheTextForm) {
  struct Case {
    const char* cpu;
    const char* body;
    const char* text;  // the decompiled instruction lines
  } cases[] = {
      {kGen3, "LD %I1\nSRCH_DINT %R1 %R2 %R10:4 5 -> - %R20\n",
       "  LD %I1\n  SRCH_DINT %R1 %R2 %R10:4 5 -> %R20\n"},
      {kGen2, "LD %I1\nSRCH_DINT %R1 %R2 %R10:4 5 -> - %R20\n",
       "  LD %I1\n  SRCH_DINT %R1 %R2 %R10:4 5 -> %R20\n"},
      {kGen2, "LD %I1\nTMRB %R20 - %R23 -> -\n", "  LD %I1\n  TMRB %R20:6 - %R23\n"},
      {kGen2, "ENDMCR\n", "  ENDMCR\n"},
      {kGen3, "LD %I1\nSHL %R1 %R2 4 -> - %R4\n", "  LD %I1\n  SHL %R1 %R2 4 -> %R4\n"},
      {kGen3, "LD %I1\nMASKCMP %R1 %R2 %R3 %R4 2 -> - %R5 %R6\n",
       "  LD %I1\n  MASKCMP %R1 %R2 %R3 %R4 2 -> %R5 %R6\n"},
      // An end inside the code is kept (the code behind it would run).
      {kGen3, "LD %I1\nEND\nRET\nST %Q1\n", "  LD %I1\n  END\n  RET\n  ST %Q1\n"},
      {kGen3, "LD %I1\nSRCH_WORD %R1 1 %R20 4 -> - %R10\n",
       "  LD %I1\n  SRCH_WORD %R1 1 %R20 4 -> %R10\n"},
      // A 16-bit constant is spelled by the type of its input: signed for
      // an INT, unsigned for a WORD.
      {kGen3, "LD %I1\nADD %R1 -5 -> %R2\n", "  LD %I1\n  ADD %R1 -5 -> %R2\n"},
      {kGen2, "LD %I1\nADD %R1 -32768 -> %R2\n", "  LD %I1\n  ADD %R1 -32768 -> %R2\n"},
      {kGen3, "LD %I1\nADD %R1 32767 -> %R2\n", "  LD %I1\n  ADD %R1 32767 -> %R2\n"},
      {kGen3, "LD %I1\nSHL 65535 %R2 1 -> - %R4\n", "  LD %I1\n  SHL 65535 %R2 1 -> %R4\n"},
      {kGen2, "LD %I1\nSRCH_WORD %R1 1 %R20 4 -> - %R10\n",
       "  LD %I1\n  SRCH_WORD %R1 1 %R20 4 -> %R10\n"},
  };
  for (const Case& c : cases) {
    Trip t = RoundTrip(c.cpu, c.body);
    ASSERT_EQ(t.stage, kRoundTrips) << Where(c.cpu, c.body) << t.error;
    EXPECT_EQ(t.text, std::string("block COPY main ld\n") + c.text) << Where(c.cpu, c.body);
    EXPECT_EQ(t.original, t.recompiled) << Where(c.cpu, c.body);
  }
}

// The shorter shapes are read only as the decompiler writes them; any
// other operand count is still refused by the reader with its line.
TEST(RoundTripForms, TheTextFormReadsOnlyTheDecompiledShapes) {
  struct Case {
    const char* cpu;
    const char* line;
    bool read;
  } cases[] = {
      {kGen3, "SRCH_DINT %R1 %R2 %R10:4 5 -> %R20", true},
      {kGen3, "SRCH_DINT %R1 %R2 %R10:4 5", false},
      {kGen2, "UPCTR %R20 %R23", true},
      {kGen2, "UPCTR %R20 - %R23 -> %R24", true},
      {kGen2, "UPCTR %R20 - %R23", true},  // a counter without its output
      {kGen2, "UPCTR %R20 %R23 -> %R24", false},
      {kGen2, "UPCTR %R20", false},
      {kGen2, "TMR %R20 %R23", true},
      {kGen2, "TMR %R20", false},
      {kGen2, "ENDMCR", true},
      {kGen2, "ENDMCR 2", true},  // read; the compile refuses the number
      {kGen2, "ADD %R1 %R2", false},
      {kGen3, "ENDMCR", false},  // generation 3 compiles its operand
      {kGen3, "SHL %R1 %R2 4 -> %R4", true},
      {kGen3, "SHL %R1 %R2 -> %R4", false},
      {kGen3, "SHL %R1 %R2 4", false},
      {kGen3, "MASKCMP %R1 %R2 %R3 %R4 2 -> %R5 %R6", true},
      {kGen3, "MASKCMP %R1 %R2 %R3 %R4 2 -> %R5", false},
      {kGen3, "SRCH_WORD %R1 1 %R20 4 -> %R10", true},
      {kGen3, "SRCH_WORD %R1 1 %R20 4", false},
      {kGen2, "SRCH_BYTE %R1 1 %R20 3 -> %R10", true},
      {kGen2, "ARRMOVE_INT %R1 1 2 3 2", false},
  };
  for (const Case& c : cases) {
    Harness h(c.cpu, COMPILE_TYPE_NORMAL, 1, false);
    EBlockDoc* block = nullptr;
    std::string error;
    const bool read = ReadText(std::string("block X main ld\n") + c.line + "\n", "t",
                                      SornGetCpuDefinition(c.cpu)->GetInstructionSet(),
                                      h.project(), block, error);
    EXPECT_EQ(read, c.read) << c.cpu << ": " << c.line << " " << error;
    if (!c.read) {
      EXPECT_EQ(error.rfind("t:2:", 0), 0u) << error;
    }
  }
}

// The header's checksum pair made right again after a byte of the code was
// changed (the 24-byte software header, then the block header: the byte at
// 1, the word at 2, over the bytes from the company field at 8).
void Reseal(Bytes& file) {
  std::uint8_t byte = 0;
  std::uint16_t word = 0;
  lw_test::Checksums(file, 24 + 8, byte, word);
  file[24 + 1] = byte;
  file[24 + 2] = static_cast<std::uint8_t>(word & 0xFF);
  file[24 + 3] = static_cast<std::uint8_t>(word >> 8);
}

// A generation-2 timer whose code carries a timer type that no timer of
// its code has cannot come back as the right timer: the decompile fails
// rather than list another timer.
TEST(RoundTripForms, Generation2TimerOfAnUnknownTypeIsRefused) {
  Harness h(kGen2, COMPILE_TYPE_NORMAL, 1, false);
  HInstructionSet* set = SornGetCpuDefinition(kGen2)->GetInstructionSet();
  EBlockDoc* block = nullptr;
  std::string error;
  ASSERT_TRUE(ReadText("block ORIG main ld\nrung\n  LD %I1\n  TMRB %R20 - %R23 -> -\n",
                              "t", set, h.project(), block, error))
      << error;
  lw_test::Result r = h.Compile(block);
  ASSERT_EQ(r.ok, 1);
  // The code of TMRB: 0x80 0x03 0x01, then the timer type as a constant
  // word operand (high byte 0x01, LE16 2).
  const Bytes type = {0x80, 0x03, 0x01, 0x01, 0x02, 0x00};
  Bytes file = r.pdt;
  auto at = std::search(file.begin(), file.end(), type.begin(), type.end());
  ASSERT_NE(at, file.end());
  at[4] = 0x09;  // type 9: no timer of this code has it
  Reseal(file);
  const std::string path = h.Path("BAD", "pdt");
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  }
  EXPECT_EQ(Decompile(h, kGen2, path, "COPY"), nullptr);
}


// A generation-3 typed timer whose code is its own (none of the three timer
// families) is read by its code only when the timer type its code carries is
// the instruction's: another type is refused, never listed as TON.
TEST(RoundTripForms, Generation3TimerOfItsOwnCodeNeedsItsTimerType) {
  Harness h(kGen3, COMPILE_TYPE_NORMAL, 1, false);
  HInstructionSet* set = SornGetCpuDefinition(kGen3)->GetInstructionSet();
  EBlockDoc* block = nullptr;
  std::string error;
  ASSERT_TRUE(ReadText("block ORIG main ld\nrung\n  LD %I1\n  TON %R20 - %R23 -> -\n",
                              "t", set, h.project(), block, error))
      << error;
  lw_test::Result r = h.Compile(block);
  ASSERT_EQ(r.ok, 1);
  // The code of TON, 0x80010002, then its timer type 3 as an LE16.
  const Bytes type = {0x80, 0x01, 0x00, 0x02, 0x03, 0x00};
  Bytes file = r.pdt;
  auto at = std::search(file.begin(), file.end(), type.begin(), type.end());
  ASSERT_NE(at, file.end());
  EXPECT_NE(Decompile(h, kGen3, h.Path("ORIG", "pdt"), "COPY"), nullptr);
  at[4] = 0x09;
  Reseal(file);
  const std::string path = h.Path("BAD", "pdt");
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  }
  CList<int, int> indexes;
  EBin_DecompileListInserter inserter(&h.project().VarDec(), &indexes, set,
                                      SornGetCpuDefinition(kGen3), &h.project().Folder(),
                                      &h.project().BlockIndexer());
  sorn::ConsoleRecorder console;
  EXPECT_EQ(inserter
                .DeCompileBlock(h.Block("COPY2", 1), path.c_str(),
                                &h.project().ControlTextIndexer())
                .number,
            8271u);
  bool unrecognised = false;
  for (const auto& line : console.lines()) unrecognised = unrecognised || line.code == 8271;
  EXPECT_TRUE(unrecognised);
}

// A damaged IL block (a hint value that contradicts the code behind it, an
// accumulator region outside memory, a hint record cut off by the end of
// the file) is refused as an unrecognised block file, never read into a
// list that lacks an instruction.
TEST(RoundTripForms, DamagedIlBlocksAreRefusedWith8271) {
  Harness h(kGen3, COMPILE_TYPE_NORMAL, 1, false);
  HInstructionSet* set = SornGetCpuDefinition(kGen3)->GetInstructionSet();
  EBlockDoc* block = nullptr;
  std::string error;
  ASSERT_TRUE(ReadText("block ORIG main il\naccumulators %M1001 4 %R9001 4\n"
                              "  LD %I1\n  ILSER %R100 %I2 %I3\n  ST %Q1\n",
                              "t", set, h.project(), block, error))
      << error;
  lw_test::Result r = h.Compile(block);
  ASSERT_EQ(r.ok, 1);
  // Hint records of generation 3, in the code behind the 24-byte preamble
  // and the 120-byte header: 0x08, the code, then the value as a
  // three-byte word operand.
  constexpr long kCodeStart = 24 + 120;
  const auto hint = [&](std::uint8_t code) {
    const Bytes lead = {0x08, code};
    auto at = std::search(r.pdt.begin() + kCodeStart, r.pdt.end(), lead.begin(), lead.end());
    EXPECT_NE(at, r.pdt.end()) << int{code};
    return static_cast<std::size_t>(at - r.pdt.begin());
  };
  struct Case {
    const char* name;
    Bytes file;
  };
  std::vector<Case> cases;
  Bytes value = r.pdt;
  value[hint(28) + 3] ^= 0x01;  // the SER's IL id, one off
  cases.push_back({"hint value that contradicts the function", value});
  Bytes region = r.pdt;
  region[hint(10) + 2] = 0xFF;  // the boolean region in no memory area
  cases.push_back({"accumulator region outside memory", region});
  cases.push_back({"hint record cut off by the end",
                   Bytes(r.pdt.begin(), r.pdt.begin() + static_cast<long>(hint(28) + 5))});
  for (const Case& c : cases) {
    const std::string path = h.Path("BAD", "pdt");
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(c.file.data()),
                static_cast<std::streamsize>(c.file.size()));
    }
    EBlockDoc* copy = h.Block("COPY", 1);
    HCpuDefinition* cpu = SornGetCpuDefinition(kGen3);
    CList<int, int> indexes;
    EBin_DecompileListInserter inserter(&h.project().VarDec(), &indexes, set, cpu,
                                        &h.project().Folder(), &h.project().BlockIndexer());
    sorn::ConsoleRecorder console;
    EXPECT_EQ(inserter.DeCompileBlock(copy, path.c_str(), &h.project().ControlTextIndexer()).number,
              8271u)
        << c.name;
    bool unrecognised = false;
    for (const auto& line : console.lines()) unrecognised = unrecognised || line.code == 8271;
    EXPECT_TRUE(unrecognised) << c.name;
  }
}

// Where the decoder cannot read back what the compiler would write, the
// compiler refuses it with a numbered error: a boolean accumulator region
// that does not start on a byte's first bit (the hint carries the word
// that holds it), a generation-3 BOOL function operand beyond the bits a
// word address reaches, and the generation-2 numbered jump under a code
// other than 0x70 (its word would hold the label's position, not its
// number). The one-byte label record of id 344 is read back.
TEST(RoundTripForms, TheCompilerRefusesWhatTheDecoderCannotReadBack) {
  struct Case {
    const char* cpu;
    const char* text;
    int ok;
    int code;  // numbered error of a refusal, -1 none
  } cases[] = {
      {kGen3, "block A main il\naccumulators %M1009 4 %R9001 4\n  LD %I1\n  ST %Q1\n", 1, -1},
      {kGen3, "block A main il\naccumulators %M1005 4 %R9001 4\n  LD %I1\n  ST %Q1\n", 0, 8284},
      {kGen3, "block A main ld\n  LD %I1\n  MOVE_BOOL %M4096 16 -> %Q17\n", 1, -1},
      {kGen3, "block A main ld\n  LD %I1\n  MOVE_BOOL %M4097 16 -> %Q17\n", 0, 8285},
      {"KVTC2-R1X", "block A main ld\n  LD %I1\n  JMPN71 3\n  LBLN 3\n", 0, -1},
  };
  for (const Case& c : cases) {
    Harness h(c.cpu, COMPILE_TYPE_NORMAL, 1, false);
    EBlockDoc* block = nullptr;
    std::string error;
    ASSERT_TRUE(ReadText(c.text, "t", SornGetCpuDefinition(c.cpu)->GetInstructionSet(),
                                h.project(), block, error))
        << error;
    lw_test::Result r = h.Compile(block);
    EXPECT_EQ(r.ok, c.ok) << c.text;
    if (c.code >= 0) {
      EXPECT_TRUE(r.Posted(static_cast<unsigned>(c.code))) << c.text;
    }
    if (c.ok) {
      Trip t = RoundTrip(c.cpu, std::string(c.text).substr(std::string(c.text).find("  LD")),
                         std::string(c.text).find(" il\n") != std::string::npos ? "il" : "ld");
      EXPECT_EQ(t.stage, kRoundTrips) << c.text;
    }
  }
}

// ---- LD blocks converted to IL (compile type 3) ---------------------------

// An LD block compiled with compile type 3 (its temporaries at %M1011),
// decompiled (an IL block), the decompiled block compiled as it stands and
// its text compiled again: the same block file each time.
Trip ConvertedRoundTrip(const char* cpu, const std::string& body) {
  Trip t;
  HInstructionSet* set = SornGetCpuDefinition(cpu)->GetInstructionSet();
  Harness h(cpu, COMPILE_TYPE_LD_TO_IL, 1, false);
  _AccumulatorProxy temporaries{8, MOX_M, 1011, 4, MOX_R, 9001};
  h.project().VarDec().SetAccumulatorProxy(temporaries, ACCUM_TYPE_1);
  EBlockDoc* original = nullptr;
  if (!ReadText(std::string("block ORIG main ld\nrung\n") + body, "form", set, h.project(),
                       original, t.error))
    return t;
  t.ids = Ids(original);
  t.stage = kCompileFails;
  lw_test::Result a = h.Compile(original);
  if (!a.ok) {
    for (const auto& l : a.console) t.error += " " + l.text;
    return t;
  }
  t.original = a.pdt;
  t.stage = kDecompileFails;
  EBlockDoc* copy = Decompile(h, cpu, h.Path("ORIG", "pdt"), "COPY");
  if (!copy) return t;
  t.stage = kDecompileDrops;
  if (Ids(copy).empty() && !t.ids.empty()) return t;
  h.Reset(COMPILE_TYPE_NORMAL, 1);
  Harness h2(cpu, COMPILE_TYPE_NORMAL, 1, false);
  if (!CompileCopyAndItsText(h, set, copy, h2, t)) return t;
  t.stage = t.original == t.recompiled && t.original == t.fromText ? kRoundTrips
                                                                   : kRecompiledDiffers;
  return t;
}

struct ConvertedLimit {
  const char* cpu;
  const char* body;
  Stage stage;
  const char* why;
};

// ORDER CONVERTED LIMITS: the ladder forms (those of kForms and the
// multi-input shapes the conversion needs) that do not come back through
// the conversion, the stage that stops them and why.
const ConvertedLimit kConvertedLimits[] = {
    {kGen3, "LD %I1\nBITSEQB %R100 - - %R1 %M17 20\n", kCompileFails,
     "8287: the box takes a further boolean input the rung does not give (the shapes with one sub-expression per input are below)"},
    {kGen3, "LD %I1\nTON %R20 - %R23 -> -\n", kCompileFails,
     "8287: the box takes a further boolean input the rung does not give (the shapes with one sub-expression per input are below)"},
    {kGen3, "LD %I1\nDRUM %R1 - - %R10 %R20 %R30 12 -> %R40 %Q1 %Q2 %Q3 %M17\n", kCompileFails,
     "8287: the box takes a further boolean input the rung does not give (the shapes with one sub-expression per input are below)"},
    {kGen2, "LD %I1\nSHIFTB - %I1 %M17 20 -> %Q1\nSHIFTB - %R1 %R5 20 -> %R9\n", kCompileFails,
     "8287: the box takes a further boolean input the rung does not give (the shapes with one sub-expression per input are below)"},
    {kGen2, "LD %I1\nBITSEQB %R100 - - %R1 %M17 20\n", kCompileFails,
     "8287: the box takes a further boolean input the rung does not give (the shapes with one sub-expression per input are below)"},
    {kGen3, "LD %I1\nMOVEN %R1 -> %R10\nMOVENW %R2 -> %R11\nMOVE_INT %R1 1 -> %R12\n",
     kRecompileFails,
     "the one-word moves convert into the integer accumulator, which no IL form of them reads: the decompiled move names the accumulator (8305)"},
    {kGen3, "LD %I1\nSHL %R1 %R2 4 -> - %R4\n", kRecompileFails,
     "its IL form ILSHL takes the bit it shifts in as an operand, which the ladder box has not (8323)"},
    {kGen3, "LD %I1\nREAL_INT %R40:4 -> %R50\n", kDecompileFails,
     "no IL form takes a REAL into the integer accumulator: the decompiler does not take the cast"},
    {kGen3, "LD %I1\nSHIFTW - %R1 %R10 10 -> %R20\n", kCompileFails,
     "8287: the box takes a further boolean input the rung does not give (the shapes with one sub-expression per input are below)"},
    {kGen3, "LD %I1\nSHIFTB - %I1 %M17 20 -> %Q1\nSHIFTB - %R1 %R5 20 -> %R9\n", kCompileFails,
     "8287: the box takes a further boolean input the rung does not give (the shapes with one sub-expression per input are below)"},
    {kGen3, "LD %I1\nILTMR %R30 %I2 %R33 -> -\n", kCompileFails,
     "8286: an IL form in a ladder block: the conversion takes ladder elements"},
    {kGen3, "LD %I1\nILTMR %R30 %I2 %R33 -> -\nST %Q3\nLD %I4\nILTON %R30 %I2 %R33 -> -\nAND %I6\n"
            "ST %Q4\n", kCompileFails,
     "8286: an IL form in a ladder block: the conversion takes ladder elements"},
    {kGen2, "LD %I1\nTMRB %R20 - %R23 -> -\nST %Q2\n", kCompileFails,
     "8287: the box takes a further boolean input the rung does not give (the shapes with one sub-expression per input are below)"},
    {kGen2, "LD %I2\nUPCTR %R20 - %R23 -> -\nST %Q2\n", kCompileFails,
     "8287: the box takes a further boolean input the rung does not give (the shapes with one sub-expression per input are below)"},
    {kGen2, "LD %I2\nUPCTR %R20 - 100 -> -\n", kCompileFails,
     "8287: the box takes a further boolean input the rung does not give (the shapes with one sub-expression per input are below)"},
    {kGen2, "LD %I1\nADD_DINT3 %R30:4 DINT#700 %R40:4\n", kDecompileFails,
     "no IL form reads its code: the decompiler does not take it (8271)"},
    {kGen2, "LD %I1\nSHIFTW - %R1 %R10 10 -> %R20\n", kCompileFails,
     "8287: the box takes a further boolean input the rung does not give (the shapes with one sub-expression per input are below)"},
};

const ConvertedLimit* FindConvertedLimit(const char* cpu, const char* body) {
  for (const ConvertedLimit& l : kConvertedLimits)
    if (std::string(l.cpu) == cpu && std::string(l.body) == body) return &l;
  return nullptr;
}

// The shapes the conversion takes for boxes with further boolean inputs:
// each input its own sub-expression after the power flow.
const Form kConvertedOnlyForms[] = {
    {kGen3, "LD %I1\nLD %I2\nOR %I3\nANDBLK\nLD %I4\nANDN %I5\nORBLK\nST %Q1\nSTN %Q2\n"},
    {kGen2, "LD %I1\nLD %I2\nOR %I3\nANDBLK\nLD %I4\nANDN %I5\nORBLK\nST %Q1\nSTN %Q2\n"},
    {kGen3, "LD %I1\nLD %I2\nTON %R20 - %R23 -> -\nST %Q1\n"},
    // The counters with their resets: their IL forms take the reset as an
    // operand.
    {kGen3, "LD %I1\nLD %I2\nCNTUP %R1 %R4\nST %Q1\nLD %I3\nLD %I4\nCNTDN %R7 %R10\nLD %I5\n"
            "LD %I6\nCNTUD %R13 %R16\nAND %I7\nST %Q2\n"},
    {kGen2, "LD %I1\nLD %I2\nCNTUP %R1 %R4\nST %Q1\nLD %I3\nLD %I4\nCNTDN %R7 %R10\nLD %I5\n"
            "LD %I6\nCNTUD %R13 %R16\nAND %I7\nST %Q2\n"},
    // The ladder timer converts without a hint; its ENO is loaded behind it
    // when a coil follows.
    {kGen3, "LD %I1\nAND %I2\nTMR %R10 %R13 -> -\nST %Q1\n"},
    {kGen2, "LD %I1\nAND %I2\nTMR %R10 %R13 -> -\nST %Q1\nAND %I3\nST %Q2\n"},
    {kGen3, "LD %I1\nLD %I2\nSHIFTW - %R1 %R10 10 -> %R20\n"},
    {kGen3, "LD %I1\nLD %I2\nSHIFTB - %I1 %M17 20 -> %Q1\n"},
    {kGen3, "LD %I1\nLD %I2\nLD %I3\nBITSEQB %R100 - - %R1 %M17 20\n"},
    {kGen3, "LD %I1\nLD %I2\nLD %I3\nDRUM %R1 - - %R10 %R20 %R30 12 -> %R40 %Q1 %Q2 %Q3 %M17\n"},
    {kGen2, "LD %I1\nLD %I2\nLD %I3\nBITSEQB %R100 - - %R1 %M17 20\n"},
    {kGen2, "LD %I1\nLD %I2\nTMRB %R20 - %R23 -> -\nST %Q2\n"},
    {kGen2, "LD %I1\nLD %I2\nUPCTR %R20 - %R23 -> -\nST %Q2\n"},
    {kGen2, "LD %I1\nLD %I2\nSHIFTW - %R1 %R10 10 -> %R20\n"},
    // The PID and record of the conversion's test set, whose hints name the
    // IL forms the decoder reads (336, 343).
    {"MOX-1C", "LD %I1\nLD %I2\nLD %I3\nLD %I4\nPIDX %R100 %R1 %R2 -> %R3\nST %Q1\n"},
    {"MOX-1C", "LD %I1\nLD %I2\nLD %I3\nSERX %R10\n"},
    // The scale with a word result (the IL scale 350, its store a word's).
    {"MOX-1C", "LD %I1\nSCALEW %R1 %R2 %R3 %R4 %R5 -> %R6\n"},
};

// Every ladder form either round-trips through the conversion or stands
// in the table above with the stage that stops it.
TEST(RoundTripForms, ConvertedLadderFormsRoundTripOrStopWhereListed) {
  std::vector<Form> forms;
  for (const Form& f : kForms)
    if (std::string(f.language) == "ld") forms.push_back(f);
  for (const Form& f : kConvertedOnlyForms) forms.push_back(f);
  for (const Form& f : forms) {
    Trip t = ConvertedRoundTrip(f.cpu, f.body);
    const ConvertedLimit* limit = FindConvertedLimit(f.cpu, f.body);
    if (limit) {
      EXPECT_EQ(t.stage, limit->stage) << Where(f.cpu, f.body) << "got: " << StageName(t.stage)
                                       << " " << t.error << " (listed because: " << limit->why
                                       << ")";
      continue;
    }
    if (t.stage != kRoundTrips) {
      ADD_FAILURE() << Where(f.cpu, f.body) << "stopped: " << StageName(t.stage) << " "
                    << t.error << "\ndecompiled:\n" << t.text;
      continue;
    }
    EXPECT_EQ(t.original, t.recompiled) << Where(f.cpu, f.body) << "decompiled:\n" << t.text;
    EXPECT_EQ(t.original, t.fromText) << Where(f.cpu, f.body) << "decompiled:\n" << t.text;
  }
}

}  // namespace

// ---- operands at their areas' ends, constants at their types' limits --------------

// The instruction lines of the text as the text form writes them (one
// block read and written by the text form), without the block line.
std::string Formatted(const char* cpu, const std::string& body) {
  HInstructionSet* set = SornGetCpuDefinition(cpu)->GetInstructionSet();
  Harness h(cpu, COMPILE_TYPE_NORMAL, 1, false);
  EBlockDoc* block = nullptr;
  std::string error, text;
  if (!ReadText("block COPY main ld\nrung\n" + body, "form", set, h.project(), block,
                       error) ||
      !blocktext::Write(*block, set, nullptr, text, error))
    return "(not read: " + error + ")";
  // Rung markers do not come back from a block file.
  for (std::size_t at; (at = text.find("rung\n")) != std::string::npos;) text.erase(at, 5);
  return text;
}

// One form with "@" standing for the value under test: the compile either
// refuses it (the value does not fit where it goes) or the block file
// decompiles to the text written (format(text) == decompile(compile(text)))
// and compiles again to the same bytes. fits says which of the two the
// value must give.
struct LimitCase {
  const char* cpu;
  const char* form;
  std::string value;
  bool fits;
};

std::vector<LimitCase> LimitCorpus() {
  std::vector<LimitCase> c;
  auto around = [&](const char* cpu, const char* form, long long last, const char* suffix = "") {
    // The last unit that fits, and one past it; the first unit.
    for (long long v : {1LL, last - 1, last, last + 1})
      if (v >= 1)
        c.push_back({cpu, form, std::to_string(v) + suffix, v <= last});
  };
  // Bits of the bit areas (generation 3: %SA 128 bits; generation 2 after
  // its bit space: %I and %Q 512, %M 1024, %T 256, %G 1280, %S 128).
  around(kGen3, "LD %SA@\nST %Q1\n", 128);
  around(kGen3, "LD %I1\nST %SC@\n", 128);
  around(kGen2, "LD %I@\nST %Q1\n", 512);
  around(kGen2, "LD %I1\nST %Q@\n", 512);
  around(kGen2, "LD %M@\nST %Q1\n", 1024);
  around(kGen2, "LD %T@\nST %Q1\n", 256);
  around(kGen2, "LD %G@\nST %Q1\n", 1280);
  around(kGen2, "LD %S@\nST %Q1\n", 128);
  // Registers, single and double (generation 2: %R 10240, %AI 5632, %AQ
  // 512; generation 3: the reference limit 32767).
  around(kGen2, "LD %I1\nADD %R@ %R1 -> %R2\n", 10240);
  around(kGen2, "LD %I1\nADD %AI@ %R1 -> %R2\n", 5632);
  around(kGen2, "LD %I1\nADD %R1 %R2 -> %AQ@\n", 512);
  around(kGen2, "LD %I1\nADD_DINT2 %R@:4 DINT#7 -> %R5:4\n", 10239);
  around(kGen2, "LD %I1\nADD_DINT2 %AI@:4 DINT#7 -> %R5:4\n", 5631);
  // (Generation 3 passes a DINT as two words: the high word of %R32767:4
  // would be %R32768, past the references an operand carries.)
  around(kGen3, "LD %I1\nADD_DINT %R@:4 DINT#7 -> %R30:4\n", 32766);
  // Words of bit areas: a byte start, and the last word that fits (%SA of
  // generation 3 holds 128 bits: %SA113 is its last word; %SA121 runs past).
  c.push_back({kGen3, "LD %I1\nADD %SA@:2 %R1 -> %R2\n", "113", true});
  c.push_back({kGen3, "LD %I1\nADD %SA@:2 %R1 -> %R2\n", "121", false});
  c.push_back({kGen3, "LD %I1\nADD %SA@:2 %R1 -> %R2\n", "2", false});  // inside a byte
  c.push_back({kGen2, "LD %I1\nADD %I@:2 %R1 -> %R2\n", "497", true});
  c.push_back({kGen2, "LD %I1\nADD %I@:2 %R1 -> %R2\n", "505", false});
  c.push_back({kGen2, "LD %I1\nADD %S@:2 %R1 -> %R2\n", "113", true});
  c.push_back({kGen2, "LD %I1\nADD %S@:2 %R1 -> %R2\n", "129", false});
  c.push_back({kGen3, "LD %I1\nARRMOVE_BYTE %M1 1 2 3 3 -> %M@\n", "97", true});
  c.push_back({kGen3, "LD %I1\nARRMOVE_BYTE %M1 1 2 3 3 -> %M@\n", "100", false});
  // Bit strings: 16 bits from the last bit that fits.
  c.push_back({kGen3, "LD %I1\nMOVE_BOOL %I1 16 -> %SA@\n", "113", true});
  c.push_back({kGen3, "LD %I1\nMOVE_BOOL %I1 16 -> %SA@\n", "114", false});
  // Constants: 16 bits by the type of their input (an INT -32768 to 32767, a
  // WORD 0 to 65535: the text form spells the bits by that type, so a value
  // outside it would come back as another number), DINT of generation 3 (32
  // bits), DINT of generation 2 (the 16 bits its code holds).
  for (long long v : {-32769LL, -32768LL, -32767LL, -1LL, 0LL, 32766LL, 32767LL, 32768LL, 65535LL,
                      65536LL})
    c.push_back({kGen3, "LD %I1\nADD %R1 @ -> %R2\n", std::to_string(v),
                 v >= -32768 && v <= 32767});
  for (long long v : {-1LL, 0LL, 65535LL, 65536LL})
    c.push_back({kGen3, "LD %I1\nMOVE_WORD @ 1 -> %R10\n", std::to_string(v),
                 v >= 0 && v <= 65535});
  for (long long v : {-2147483649LL, -2147483648LL, -2147483647LL, 2147483646LL, 2147483647LL,
                      2147483648LL})
    c.push_back({kGen3, "LD %I1\nADD_DINT %R20:4 DINT#@ -> %R30:4\n", std::to_string(v),
                 v >= INT32_MIN && v <= INT32_MAX});
  for (long long v : {-32769LL, -32768LL, -32767LL, 32766LL, 32767LL, 32768LL, 40000LL})
    c.push_back({kGen2, "LD %I1\nADD_DINT2 %R20:4 DINT#@ -> %R30:4\n", std::to_string(v),
                 v >= -32768 && v <= 32767});
  return c;
}

TEST(RoundTripForms, OperandsAndConstantsAtTheirLimitsComeBackAsWrittenOrAreRefused) {
  for (const LimitCase& c : LimitCorpus()) {
    std::string body = c.form;
    body.replace(body.find('@'), 1, c.value);
    Trip t = RoundTrip(c.cpu, body);
    const std::string where = Where(c.cpu, body.c_str());
    if (!c.fits) {
      EXPECT_TRUE(t.stage == kReadFails || t.stage == kCompileFails)
          << where << "compiled, but the value does not fit: " << StageName(t.stage)
          << "\ndecompiled:\n" << t.text;
      continue;
    }
    ASSERT_EQ(t.stage, kRoundTrips) << where << StageName(t.stage) << " " << t.error;
    EXPECT_EQ(t.text, Formatted(c.cpu, body)) << where;
    EXPECT_EQ(t.original, t.recompiled) << where;
  }
}

// ---- every block text the project ships ------------------------------------------

// The block texts of the examples and the tests, each tried for both
// generations: the compile refuses it, or the block file decompiles to the
// text written (format(text) == decompile(compile(text))) and compiles
// again to the same bytes. What does not come back in a block file is left
// out of both sides: rung markers and comments.
namespace {

std::vector<std::string> ShippedBlockTexts() {
  std::vector<std::string> files;
  for (const char* folder : {"/examples", "/tests"}) {
    const std::filesystem::path root = std::string(PLC_SOURCE_DIR) + folder;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root))
      if (e.is_regular_file() && e.path().extension() == ".blk") files.push_back(e.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// ORDER FILE EXCEPTIONS: the lines of the shipped texts that compile but
// cannot come back as written, each with what comes back and why. The
// comparison puts the decompiled line in place of the written one; a line
// no shipped text holds any more fails the test (drop it then). Keep this
// table small: a difference that is not a property of the block file is a
// fault to mend, not an exception.
struct LineException {
  const char* cpu;  // nullptr: both generations
  const char* written;
  const char* back;
  const char* why;
};
const LineException kLineExceptions[] = {
    {nullptr, "accumulators %M1001 4 %R9001 4 %M1101 8", "accumulators %M1001 4 %R9001 4",
     "the temporaries' region reaches a block file only through the LD-to-IL conversion"},
    {nullptr, "  UPCTR %R20:6 - %R23", "  UPCTR %R20:6 %R23",
     "a generation-2 counter's code does not hold its power-flow input"},
    {nullptr, "  BLKMV_INT 1 2 3 4 5 6 -7 -> %R10", "  BLKMV_INT 1 2 3 4 5 6 -7 -> %R10:14",
     "the decompiler gives the destination the 14 bytes the block move writes"},
    {nullptr, "  SRCH_DINT %R30 %R40 DINT#70000 5 -> - %R50", "  SRCH_DINT %R30 %R40 DINT#70000 5 -> %R50",
     "a search's found flag is not in its code"},
    {nullptr, "  SRCH_WORD %R1 1 %R20 4 -> - %R10", "  SRCH_WORD %R1 1 %R20 4 -> %R10", "as SRCH_DINT"},
    {nullptr, "  comment 1", "  CMT 1", "a comment record comes back as the instruction CMT"},
};

// The text as the decompiler gives it back: rung markers dropped, the
// lines of the exception table replaced (their uses counted).
std::string AsItComesBack(const std::string& formatted, const char* cpu, std::vector<int>& used) {
  std::string out;
  std::istringstream in(formatted);
  for (std::string line; std::getline(in, line);) {
    if (line == "rung") continue;
    for (std::size_t i = 0; i < std::size(kLineExceptions); ++i)
      if (line == kLineExceptions[i].written &&
          (!kLineExceptions[i].cpu || std::string(kLineExceptions[i].cpu) == cpu)) {
        line = kLineExceptions[i].back;
        ++used[i];
        break;
      }
    out += line + "\n";
  }
  return out;
}

}  // namespace

TEST(RoundTripForms, EveryShippedBlockTextComesBackAsWrittenOrIsRefused) {
  const std::vector<std::string> files = ShippedBlockTexts();
  ASSERT_GE(files.size(), 10u) << "the examples' block texts were not found";
  std::vector<int> used(std::size(kLineExceptions), 0);
  int compiled = 0;
  for (const std::string& path : files) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    for (const char* cpu : {kGen3, kGen2}) {
      const std::string where = path + " (" + cpu + ")";
      HInstructionSet* set = SornGetCpuDefinition(cpu)->GetInstructionSet();
      Harness h(cpu, COMPILE_TYPE_NORMAL, 1, false);
      EBlockDoc* block = nullptr;
      std::string error, formatted;
      if (!ReadText(text.str(), path, set, h.project(), block, error)) continue;
      ASSERT_TRUE(blocktext::Write(*block, set, &h.project().VarDec(), formatted, error))
          << where << error;
      lw_test::Result a = h.Compile(block);
      if (!a.ok) continue;  // refused
      ++compiled;
      const std::string name = block->GetName().GetString();
      Harness h2(cpu, COMPILE_TYPE_NORMAL, 1, false);
      EBlockDoc* copy = h2.project().AddBlock(name.c_str(), 1, block->IsMainBlock() != 0);
      CList<int, int> indexes;
      EBin_DecompileListInserter inserter(&h2.project().VarDec(), &indexes, set,
                                          SornGetCpuDefinition(cpu), &h2.project().Folder(),
                                          &h2.project().BlockIndexer());
      sorn::ConsoleRecorder console;
      std::string back;
      ASSERT_TRUE(inserter
                      .DeCompileBlock(copy, h.Path(name.c_str(), "pdt").c_str(),
                                      &h2.project().ControlTextIndexer())
                      .Ok())
          << where << " compiled but did not decompile";
      for (const auto& line : console.lines())
        EXPECT_EQ(line.text.find("not dealt with"), std::string::npos) << where << line.text;
      ASSERT_TRUE(blocktext::Write(*copy, set, &h2.project().VarDec(), back, error))
          << where << error;
      EXPECT_EQ(AsItComesBack(formatted, cpu, used), back) << where;
      Harness h3(cpu, COMPILE_TYPE_NORMAL, 1, false);
      EBlockDoc* again = nullptr;
      ASSERT_TRUE(ReadText(back, "decompiled", set, h3.project(), again, error))
          << where << error;
      lw_test::Result b = h3.Compile(again);
      ASSERT_TRUE(b.ok) << where;
      EXPECT_EQ(a.pdt, b.pdt) << where;
    }
  }
  EXPECT_GE(compiled, 10);
  for (std::size_t i = 0; i < std::size(kLineExceptions); ++i)
    EXPECT_GT(used[i], 0) << "no shipped text holds \"" << kLineExceptions[i].written
                          << "\" any more: drop its exception";
}


// ---- every form of the round-trip table, compared as text ---------------------------

namespace {

// The text of a form as the text form writes it, without its rung markers.
std::string FormattedForm(const Form& f) {
  HInstructionSet* set = SornGetCpuDefinition(f.cpu)->GetInstructionSet();
  Harness h(f.cpu, COMPILE_TYPE_NORMAL, 1, false);
  EBlockDoc* block = nullptr;
  std::string error, text;
  if (!ReadText(std::string("block COPY main ") + f.language + "\nrung\n" + f.body, "form",
                       set, h.project(), block, error) ||
      !blocktext::Write(*block, set, nullptr, text, error))
    return "(not read: " + error + ")";
  for (std::size_t at; (at = text.find("rung\n")) != std::string::npos;) text.erase(at, 5);
  return text;
}

// ORDER FORM EXCEPTIONS: the lines of the round-trip table that come back
// otherwise, each because the block file does not hold what differs.
const LineException kFormLineExceptions[] = {
    {nullptr, "  TMR %R10:6 %R13 -> -", "  TMR %R10:6 %R13",
     "a control block comes back with its instance size, the size its plain spelling takes; the code does not hold this output"},
    {nullptr, "  TON %R20:6 - %R23 -> -", "  TON %R20:6 - %R23",
     "as TMR"},
    {nullptr, "  TMRB %R20:6 - %R23 -> -", "  TMRB %R20:6 - %R23",
     "as TMR"},
    {nullptr, "  UPCTR %R20:6 - %R23 -> -", "  UPCTR %R20:6 %R23",
     "as TMR; nor its power-flow input"},
    {nullptr, "  UPCTR %R20:6 - 100 -> -", "  UPCTR %R20:6 100",
     "as UPCTR"},
    {nullptr, "  ILTMR %R30:6 %I2 %R33 -> -", "  ILTMR %R30:6 %I2 %R33",
     "as TMR"},
    {nullptr, "  ILTON %R30:6 %I2 %R33 -> -", "  ILTON %R30:6 %I2 %R33",
     "as TMR"},
    {nullptr, "  ILTMRB %R30:6 %I2 %R33 -> -", "  ILTMRB %R30:6 %I2 %R33",
     "as TMR"},
    {nullptr, "  ILUPCTR %R40:6 %I3 %R43 -> -", "  ILUPCTR %R40:6 %I3 %R43",
     "as TMR"},
    {nullptr, "  SRCH_DINT %R1 %R2 %R10:4 5 -> - %R20", "  SRCH_DINT %R1 %R2 %R10:4 5 -> %R20",
     "a search's found flag is not in its code"},
    {nullptr, "  SRCH_DINT %R1 %R2 DINT#70000 5 -> - %R20", "  SRCH_DINT %R1 %R2 DINT#70000 5 -> %R20",
     "as SRCH_DINT"},
    {nullptr, "  SRCH_WORD %R1 1 %R20 4 -> - %R10", "  SRCH_WORD %R1 1 %R20 4 -> %R10",
     "as SRCH_DINT"},
    {nullptr, "  SRCH_BYTE %R1 1 %R20 3 -> - %R10", "  SRCH_BYTE %R1 1 %R20 3 -> %R10",
     "as SRCH_DINT"},
    {nullptr, "  MASKCMP %R1 %R2 %R3 %R4 2 -> - %R5 %R6", "  MASKCMP %R1 %R2 %R3 %R4 2 -> %R5 %R6",
     "the first output is not in the code"},
    {nullptr, "  SHL %R1 %R2 4 -> - %R4", "  SHL %R1 %R2 4 -> %R4",
     "as MASKCMP"},
    {nullptr, "  ANDON", "  AND %S7",
     "a fixed bit is coded as the load or logic of its system bit"},
    {nullptr, "  ORON", "  OR %S7",
     "a fixed bit is coded as the load or logic of its system bit"},
    {nullptr, "  ORFS", "  OR %S32",
     "a fixed bit is coded as the load or logic of its system bit"},
    {nullptr, "  LDNFS", "  LDN %S32",
     "a fixed bit is coded as the load or logic of its system bit"},
    {nullptr, "  ICOMMREQ %R1 %R2 %R3", "  COMMREQ %R1 %R2 %R3",
     "the IL form's id is not in the code"},
    {nullptr, "  MOVEN %R1 -> %R10", "  MOVE_INT %R1 1 -> %R10",
     "a one-word move is coded as the move of one element"},
    {nullptr, "  MOVENW %R2 -> %R11", "  MOVE_WORD %R2 1 -> %R11",
     "as MOVEN"},
    {kGen3, "  ILEQ %R1 5", "  EQ %R1 5",
     "an IL-direct compare before no instruction that takes the boolean is the code of its ladder form"},
};

}  // namespace

// format(text) == decompile(compile(text)) for every form of the table,
// but for the lines above: a size the decompiler spells differently from
// what the compile addresses, or one it writes that the compile never
// sets, fails here.
TEST(RoundTripForms, EveryFormComesBackAsFormatted) {
  std::vector<int> used(std::size(kFormLineExceptions), 0);
  for (const Form& f : kForms) {
    Trip t = RoundTrip(f.cpu, f.body, f.language);
    if (t.stage != kRoundTrips) continue;  // (the byte round trip above names it)
    std::string want;
    std::istringstream in(FormattedForm(f));
    for (std::string line; std::getline(in, line);) {
      for (std::size_t i = 0; i < std::size(kFormLineExceptions); ++i)
        if (line == kFormLineExceptions[i].written &&
            (!kFormLineExceptions[i].cpu || std::string(kFormLineExceptions[i].cpu) == f.cpu)) {
          line = kFormLineExceptions[i].back;
          ++used[i];
          break;
        }
      if (!line.empty()) want += line + "\n";
    }
    EXPECT_EQ(want, t.text) << Where(f.cpu, f.body);
  }
  for (std::size_t i = 0; i < std::size(kFormLineExceptions); ++i)
    EXPECT_GT(used[i], 0) << "no form holds \"" << kFormLineExceptions[i].written
                          << "\" any more: drop its exception";
}


namespace {

// ---- highest references against what the code addresses -------------------------
//
// Every form of the tables above, compiled normally and (a ladder form)
// converted to IL: the block header's highest reference of each area must
// reach the last unit the code addresses there. The code is read by the
// tests' own reader (base/code_reader.h, from the layout tables), not by
// the library's decoder. What an operand covers from its
// address is told by the instruction: one unit, a move's length in words,
// a shift register's length, two words of a DINT or REAL result in the
// integer accumulator. A converted block must give every area the highest
// reference the normal compile gives it, raised only by the conversion's
// own accumulators, ENO bit and temporaries.

using code_reader::Addressed;
using code_reader::AreaBase;
using code_reader::CodeRecord;
using code_reader::IsRegisterArea;
using code_reader::kBases;

// The last unit (bit of a bit area, register of a register area) each area's
// operands reach, by what the instruction does with them; the integer
// accumulator region is %R9001 with 4 levels.
using Reach = std::map<MoxMemoryRangeEnum, std::uint32_t>;

// (The fixed system bit %S32, the first scan, is the controller's own: no
// header counts it.)
void Raise(Reach& reach, MoxMemoryRangeEnum area, std::uint32_t last) {
  if (area == MOX_CONST || area == MOX_NONE || (area == MOX_S && last == 32)) return;
  reach[area] = std::max(reach[area], last);
}

bool InAccumulator(const Addressed& a) { return a.area == MOX_R && a.ref >= 9001 && a.ref <= 9004; }

// Only the operands `counted` takes count (all when it is empty).
Reach WhatTheCodeAddresses(const std::vector<CodeRecord>& records, HInstructionSet* set,
                           const std::function<bool(const Addressed&)>& counted = {}) {
  Reach reach;
  for (const CodeRecord& record : records) {
    if (record.hint) continue;  // hints raise no highest reference
    const CodeRecord& r = record;
    const std::vector<Addressed>& ops = r.operands;
    HInstructionDefinition* def = nullptr;
    if (r.id >= 0) set->QueryByID(r.id, def);
    // Units of each operand: a bit; a register; a byte of a bit area.
    std::vector<std::uint32_t> units(ops.size(), 1);
    for (std::size_t k = 0; k < ops.size(); ++k)
      if (!ops[k].bit && !IsRegisterArea(ops[k].area)) units[k] = 8;
    const MoxInstrId own = def ? def->GetInstID() : r.id;
    auto constantAt = [&](std::size_t k) {
      return k < ops.size() && ops[k].area == MOX_CONST ? ops[k].constant : 0;
    };
    if ((own == 233 || own == 235) && constantAt(1) > 0) {
      // a move of L words: from its source, to its destination
      const auto words = static_cast<std::uint32_t>(constantAt(1));
      for (std::size_t k : {std::size_t{0}, std::size_t{2}})
        if (k < ops.size())
          units[k] = ops[k].bit || IsRegisterArea(ops[k].area) ? words : 16 * words;
    }
    if ((own == 267 || own == 269) && constantAt(2) > 0 && ops.size() > 1 && !ops[1].bit)
      // a word shift register: its register holds L words
      units[1] = static_cast<std::uint32_t>(constantAt(2)) *
                 (IsRegisterArea(ops[1].area) ? 1 : 16);
    if ((own == 268 || own == 270) && constantAt(2) > 0 && ops.size() > 1) {
      // a bit shift register: L bits, in a register area the words holding them
      const auto bits = static_cast<std::uint32_t>(constantAt(2));
      units[1] = IsRegisterArea(ops[1].area) ? (bits + 15) / 16 : bits;
    }
    // A DINT or REAL in the integer accumulator takes two of its registers.
    EDataType result = def ? def->GetDataType() : static_cast<EDataType>(0);
    if (def && def->GetOutputOperandCount() > 0) def->GetOutputOperandDataType(0, result);
    const bool wide = result == 6 || result == 28;
    for (std::size_t k = 0; k < ops.size(); ++k) {
      if (wide && InAccumulator(ops[k]) && !(own == 233 || own == 235)) units[k] = 2;
      if (!counted || counted(ops[k])) Raise(reach, ops[k].area, ops[k].ref + units[k] - 1);
    }
  }
  return reach;
}

// The header's highest reference of an area.
std::uint32_t HeaderHighest(const Bytes& pdt, MoxMemoryRangeEnum area) {
  const int slot = EBin_Compile_Helper::HighestReferenceSlot(area);
  if (slot < 0 || slot >= 29) return 0;
  return lw_test::LE16(pdt, 24 + 62 + 2 * static_cast<std::size_t>(slot));
}

// The conversion's own operands: the ENO bit and boolean accumulators, the
// integer accumulators, the boolean temporaries and the always-on bit.
bool ConversionOwn(const Addressed& a) {
  return InAccumulator(a) || (a.area == MOX_M && a.ref >= 1001 && a.ref <= 1018) ||
         (a.area == MOX_S && a.ref == 7);
}

struct Compiled {
  bool ok = false;
  Bytes pdt;
  std::vector<CodeRecord> records;
  std::string why;
};

Compiled CompileForm(const char* cpu, const std::string& body, const char* language,
                     ECompileType type) {
  Compiled c;
  HInstructionSet* set = SornGetCpuDefinition(cpu)->GetInstructionSet();
  Harness h(cpu, type, 1, true);
  _AccumulatorProxy temporaries{8, MOX_M, 1011, 4, MOX_R, 9001};
  if (type == COMPILE_TYPE_LD_TO_IL)
    h.project().VarDec().SetAccumulatorProxy(temporaries, ACCUM_TYPE_1);
  const std::string accumulators =
      std::string(language) == "il" ? "accumulators %M1001 4 %R9001 4\n" : "";
  EBlockDoc* block = nullptr;
  if (!ReadText(std::string("block ORIG main ") + language + "\n" + accumulators +
                           "rung\n" + body,
                       "form", set, h.project(), block, c.why))
    return c;
  const lw_test::Result r = h.Compile(block);
  if (!r.ok) return c;
  c.pdt = r.pdt;
  c.ok = code_reader::ReadCode(r.pdt, 144, set, c.records, c.why);
  if (!c.ok) ADD_FAILURE() << Where(cpu, body.c_str()) << c.why;
  return c;
}

TEST(RoundTripForms, TheHeadersHighestReferencesReachWhatTheCodeAddresses) {
  std::vector<Form> forms(std::begin(kForms), std::end(kForms));
  forms.insert(forms.end(), std::begin(kConvertedOnlyForms), std::end(kConvertedOnlyForms));
  int checked = 0, converted = 0;
  for (const Form& f : forms) {
    HInstructionSet* set = SornGetCpuDefinition(f.cpu)->GetInstructionSet();
    auto reachesTheCode = [&](const Compiled& c, const char* road) {
      for (const auto& [area, last] : WhatTheCodeAddresses(c.records, set))
        EXPECT_GE(HeaderHighest(c.pdt, area), last)
            << Where(f.cpu, f.body) << road << ", area " << lw_test::AreaName(area);
    };
    const Compiled normal = CompileForm(f.cpu, f.body, f.language, COMPILE_TYPE_NORMAL);
    if (!normal.ok) continue;
    ++checked;
    reachesTheCode(normal, "compiled");
    if (std::string(f.language) != "ld") continue;
    const Compiled il = CompileForm(f.cpu, f.body, f.language, COMPILE_TYPE_LD_TO_IL);
    if (!il.ok) continue;
    ++converted;
    reachesTheCode(il, "converted");
    // The conversion's own operands raise the references the normal compile
    // gives, and nothing else does.
    const Reach added = WhatTheCodeAddresses(il.records, set, ConversionOwn);
    for (const AreaBase& b : kBases) {
      const auto found = added.find(b.area);
      const std::uint32_t want =
          std::max(HeaderHighest(normal.pdt, b.area), found == added.end() ? 0u : found->second);
      EXPECT_EQ(HeaderHighest(il.pdt, b.area), want)
          << Where(f.cpu, f.body) << "converted against normal, area " << lw_test::AreaName(b.area);
    }
  }
  EXPECT_GT(checked, 100);
  EXPECT_GT(converted, 40);
}

}  // namespace
