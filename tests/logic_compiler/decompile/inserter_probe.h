// inserter_probe.h - test helpers (test layer) for the list inserter's
// builders: the inserter with a block attached as if a decompile were
// running, and a fixture that opens one for a CPU with a proxy filled as a
// decoder leaves it.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <vector>

#include "decompile/decompile_fixture.h"
#include "decompile/ebin_decompilelistinserter.h"

namespace inserter_probe {

// A probe for a group of builders derives from this one and makes those
// builders public.
class InserterProbe : public EBin_DecompileListInserter {
 public:
  using EBin_DecompileListInserter::EBin_DecompileListInserter;
  void Attach(EBlockDoc* block, EControlTextIndexer* texts, BYTE language) {
    m_pBlockDoc = block;
    m_pControlTextIndexer = texts;
    m_pProgramList = block->ListContent()->GetDataList();
    m_byBlockLanguage = language;
    m_ProxySetInfo = {m_pVarDecExpert.get(), m_pIndexList, m_pBlockDoc, m_pInstructionSet};
  }
  EBin_Compile_Helper* helper() { return m_pHelper.get(); }
  void SetIntAccumulator(DWORD area, WORD start, WORD nesting) {
    m_dwIntAccumArea = area;
    m_wIntAccumStart = start;
    m_wIntAccumMaxNesting = nesting;
  }
};

template <class Probe>
class InserterFixture : public ::testing::Test {
 protected:
  // A fresh probe of the CPU attached to the directory's block in the
  // language, and its proxy; the previous probe's proxy is given back.
  void Open(const char* cpuName, BYTE language = 1) {
    if (probe_ && proxy_) probe_->helper()->DestroyInstructionProxy(proxy_);
    proxy_ = nullptr;
    cpu_ = SornGetCpuDefinition(cpuName);
    ASSERT_NE(cpu_, nullptr);
    probe_ = std::make_unique<Probe>(&dir_.project().VarDec(), &indexes_,
                                     cpu_->GetInstructionSet(), cpu_, &dir_.project().Folder(),
                                     &dir_.project().BlockIndexer());
    probe_->Attach(dir_.block(), &dir_.project().ControlTextIndexer(), language);
    probe_->helper()->CreateInstructionProxy(proxy_);
  }
  void TearDown() override {
    if (probe_ && proxy_) probe_->helper()->DestroyInstructionProxy(proxy_);
  }

  // The proxy as a decoder leaves it: id, definition and operands.
  _InstructionProxy* Decoded(MoxInstrId id, const std::vector<_OperandProxy>& operands) {
    EXPECT_EQ(probe_->helper()->SetThisInstructionProxyForThisId(id, proxy_), 1) << id;
    int i = 0;
    for (const auto& op : operands) *proxy_->operands[i++] = op;
    proxy_->operandCount = i;
    return proxy_;
  }
  EInstruction* Last() {
    EProgramDataList* l = dir_.list();
    return l->IsEmpty() ? nullptr : static_cast<EInstruction*>(l->GetTail());
  }
  std::size_t Listed() { return dir_.Instructions().size(); }

  decompile_test::ProjectDir dir_;
  CList<int, int> indexes_;
  HCpuDefinition* cpu_ = nullptr;
  std::unique_ptr<Probe> probe_;
  _InstructionProxy* proxy_ = nullptr;
};

}  // namespace inserter_probe
