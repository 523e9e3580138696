// logic_compiler fuzz target: any bytes as a description of one operand of
// a newer-family ladder rung (the declaration behind a box input, its
// place, bit, indirect and modifier marks, the operand details of the box
// pin, a chain of array elements and structure members, a constant) fed
// through the operand encoder, the constant encoder and the SIZEOF and
// ARRAYSIZE inputs. Every operand is encoded or refused with a numbered
// error; the only exception that may leave is the failed verification the
// compiler raises on purpose.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_workfolder.h"
#include "base/ebin_library.h"
#include "data/builder.h"
#include "data/ladder.h"
#include "lumo/gfile.h"
#include "matrix/ebin_compilematrixwalker.h"
#include "mfc/afxres.h"
#include "sorn/hvariable_ref.h"
#include "sorn/sorn.h"
#include "tolv/tolvhost.h"
#include "tolvhelpers/tolvhelpers.h"
#include "vesk/evesk_compiler.h"
#include "vesk/evesk_test_access.h"

namespace {

// Reads the input byte by byte; 0 once it is used up.
class Reader {
 public:
  Reader(const uint8_t* d, size_t n) : d_(d), n_(n) {}
  std::uint8_t Byte() { return i_ < n_ ? d_[i_++] : 0; }
  // Low part first (the operands of | are evaluated in no fixed order).
  std::uint16_t Word() {
    const std::uint8_t low = Byte();
    return static_cast<std::uint16_t>(low | (Byte() << 8));
  }
  std::uint32_t Dword() {
    const std::uint16_t low = Word();
    return low | (static_cast<std::uint32_t>(Word()) << 16);
  }
  bool Bit() { return Byte() & 1; }

 private:
  const uint8_t* d_;
  size_t n_;
  size_t i_ = 0;
};

const std::string& WorkFolder() { return fuzz::WorkFolder("fuzz_vesk_operands_"); }

// The host of the whole run: services, document and target.
struct Host {
  tolv::HostServices* services = tolv::HostServices::Create();
  tolv::Document* document = tolv::Document::Create();
  tolv::Target* target = tolv::Target::Create();
  Host() {
    mfc::SetMessageSink([](const std::string&, const std::string&, UINT) { return IDOK; });
    logic_compiler::ProcessDetach();
    tolv::RegisterHostServicesClass(services);
    logic_compiler::ProcessAttach(logic_compiler::LibraryPath());
    TolvFldMgrHelper::SetTolvDocument(document);
    TolvFldMgrHelper::SetTargetExtension(target);
    sorn::DatabaseReady();
    SornSetInstructionSet(SornGetInstructionSetByName("veskinstr"));
  }
};

constexpr MoxMemoryRangeEnum kAreas[] = {
    MOX_NONE, MOX_I,     MOX_Q,     MOX_AI,   MOX_AQ,    MOX_M,           MOX_R,
    MOX_G,    MOX_T,     MOX_S,     MOX_SA,   MOX_SYM_4096, MOX_SYM_8192, MOX_CONST,
    MOX_SYS,  MOX_GA,    MOX_FAULT, MOX_L,    MOX_P,     MOX_WIRE,        MOX_MISSING,
    MOX_PARAM, MOX_W,    MOX_SYM_40000000, MOX_SYM_80000000};

HVariableEntry Entry(Reader& r) {
  HVariableEntry e;
  static const char* const kNames[] = {"%R00001", "V", "V[8]", "V[1,1]", "I.m~x[2]", "FST_EXE", ""};
  e.m_name = kNames[r.Byte() % 7];
  e.m_scope = "Blk";
  e.m_area = kAreas[r.Byte() % std::size(kAreas)];
  e.m_offset = r.Word();
  e.m_bit = static_cast<int>(r.Byte() % 40) - 2;
  e.m_size = r.Word();
  e.m_kind = static_cast<EProxyOperandType>(r.Byte() % 16);
  e.m_typeCode = r.Byte() % 7;
  e.m_varKind = r.Byte() % 10;
  e.m_dataTypeCode = static_cast<int>(r.Byte() % 50) - 1;
  e.m_dimensionCount = r.Byte() % 3;
  e.m_dimension1 = r.Word();
  e.m_dimension2 = r.Word();
  e.m_alignExempt = r.Bit();
  e.m_cBlockLength = r.Byte() % 4;
  return e;
}

void Details(Reader& r, HOperandDetails& d) {
  d.SetDataType(static_cast<EDataType>(r.Byte() % 42));
  // One read a statement: the arguments of one call are evaluated in no
  // fixed order, and an input must mean the same under every compiler.
  const bool constants = r.Bit();
  d.SetConstantRules(constants, r.Bit());
  d.SetCanBeIndirect(r.Bit());
  d.SetConstantCheck(r.Byte() % 30);
  d.SetInvalidRegion(r.Dword());
  d.SetLengthMultiplier(r.Byte() % 4);
  d.SetArrayLengthCheckBasedOnBitLen(r.Bit());
  d.SetArrayLengthCheckBasedOnParam(r.Byte() % 4);
  d.SetIdentifier(r.Bit() ? "IN" : "instance");
  d.m_sizeReference = r.Byte() % 3;
  d.m_parameterLength = static_cast<std::int16_t>(r.Word());
  d.m_structureTypeName = r.Bit() ? "S" : "";
}

}  // namespace

// Long by design: one input drawn into an operand and its details, then
// through each operand check in turn, in the order a compile runs them.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Host host;
  // What the host keeps of earlier inputs goes: a long run would otherwise
  // hold every error of every input.
  host.services->errors.clear();
  host.services->diagnostics.clear();
  for (auto& pane : host.services->panes) pane.lines.clear();
  Reader r(data, size);
  data::Project project(WorkFolder().c_str());
  project.AddBlock("Other", BLOCK_LD, false);
  EBlockDoc* block = project.AddBlock("Blk", BLOCK_LD, false);
  block->LadderText()->m_text = "* - B:ADD - Q:%Q1\n| I:%R1 S O:%R3\n| I:%R2 S\n";
  block->LadderText()->m_pVarDecDoc = &project.VarDec();
  tagProxyFillPtrs fill = project.FillPtrs(SornGetInstructionSet(), nullptr);
  EBin_CompileMatrixWalker walker(&fill);
  GMatrix* matrix = nullptr;
  if (walker.Initialize(block, matrix) != 1 || !matrix) return 0;
  tagBuildCoordinatorVeskStruct coordinator;
  coordinator.pBlockDoc = block;
  coordinator.pBlockIndexer = &project.BlockIndexer();
  coordinator.pVarDecDoc = &project.VarDec();
  coordinator.pFolderDoc = &project.Folder();
  coordinator.blockName = "Blk";
  coordinator.downloadable = r.Bit();
  EVesk_Compiler compiler(&coordinator);
  compiler.Initialize(false);
  EVesk_CompilerTestAccess(compiler).m_matrixWalker = &walker;

  auto* cell = dynamic_cast<ELadderDataInput*>(matrix->GetAt(1, 1));
  auto* segment = dynamic_cast<ELadderFunctionSegment*>(matrix->GetAt(1, 2));
  if (!cell || !segment) return 0;
  HOperandDetails details;
  Details(r, details);
  segment->SetOperandDetails(&details, nullptr);

  // The declaration, its reference flags and modifier.
  HVARINDEX vi = 0;
  SornVarIndexInit(vi, project.VarDec().AddVariableEntry(Entry(r)), 0);
  vi |= r.Byte() & (kVarIndexIndirect | kVarIndexPSB | kVarIndexUDFB | kVarIndexModifier);
  if (vi & kVarIndexUDFB) {
    const int kind = r.Byte() % 4;
    const WORD offset = r.Word();
    SornVarIndexInitForUDFB(vi, kind, offset, r.Byte(), 0);
  }
  HVariableModifier modifier;
  modifier.bitNumber = static_cast<int>(r.Byte() % 40) - 2;
  cell->SetModifier(modifier);
  cell->SetFBFlag(r.Byte() % 3);
  cell->SetPartialFlag(r.Bit());

  // A chain of extended declarations above it.
  std::vector<std::unique_ptr<HVariable>> chain;
  auto base = std::make_unique<HVariable>();
  base->m_declIndex = vi;
  base->m_elementSize = r.Byte();
  base->m_elementSizeInBits = r.Bit();
  base->m_dimensionCount = r.Byte() % 3;
  base->m_dimension1 = r.Word();
  chain.push_back(std::move(base));
  const int links = r.Byte() % 24;
  for (int i = 0; i < links; ++i) {
    HVariable* below = chain.back().get();
    if (r.Bit()) {
      auto a = std::make_unique<HVariableIndexArrayRef>();
      a->m_base = below;
      a->m_index.kind = static_cast<HOperandData::Kind>(r.Byte() % 3);
      a->m_index.sizeCode = r.Byte() % 8 == 7 ? 0xFF : r.Byte() % 8;
      a->m_index.index = vi;
      a->m_index.constant.SetData(r.Dword());
      a->m_index.constant.SetSize(1 << (r.Byte() % 4));
      a->m_index.constant.SetSigned(r.Bit());
      a->m_dimensionCheck = r.Bit();
      a->m_elementSize = r.Word();
      chain.push_back(std::move(a));
    } else {
      auto m = std::make_unique<HStructRef>();
      m->m_base = below;
      m->m_structureType = "S";
      m->m_memberName = "m";
      m->m_width = static_cast<std::int16_t>(r.Word());
      m->m_memberKnown = r.Bit();
      chain.push_back(std::move(m));
    }
    chain.back()->m_declIndex = 0x100 | kVarIndexExtended | (r.Byte() & kVarIndexModifier);
    if (r.Byte() % 8 == 0) chain.back()->m_enclosing = chain[r.Byte() % chain.size()].get();
  }
  if (links) {
    cell->SetDeclIndex(chain.back()->m_declIndex);
    cell->SetExEntry(chain.back().get());
  } else {
    cell->SetDeclIndex(vi);
  }
  ELadderConstant constant;
  const std::uint32_t low = r.Dword();
  constant.SetData(low | (static_cast<std::uint64_t>(r.Dword()) << 32));
  constant.SetSize(1 << (r.Byte() % 4));
  constant.SetFormat(r.Byte() % 12);
  constant.SetSigned(r.Bit());
  if (r.Bit()) cell->SetConstant(&constant, false);

  try {
    switch (r.Byte() % 4) {
      case 0:
        compiler.processOperand(cell, r.Bit(), 1, 1);
        break;
      case 1:
        compiler.processConstant(cell, 1, 1);
        break;
      case 2:
        compiler.processSIZEOFInputOperand(cell, true, 1, 1, nullptr, nullptr);
        break;
      default:
        compiler.processARRAYSIZEInputOperand(737 + r.Byte() % 6, cell, true, 1, 1, nullptr,
                                              nullptr);
        break;
    }
  } catch (const GInvalidDataException&) {
    // A failed verification: the compile of the block ends here.
  }
  cell->SetExEntry(nullptr);
  segment->SetOperandDetails(nullptr, nullptr);
  EVesk_CompilerTestAccess(compiler).m_matrixWalker = nullptr;
  return 0;
}
