// codegen_fixture.h - test fixture of the older family's code generation: a
// compile helper, an encoder of the CPU's generation bound to an in-memory
// logic file, and one working instruction proxy.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "base/ebin_compilehelper.h"
#include "base/proxy_operand.h"
#include "codegen/ebin_compiler.h"
#include "lumo/gfile.h"
#include "sorn/instructionset.h"
#include "sorn/sorn.h"

namespace codegen_test {

using Bytes = std::vector<std::uint8_t>;

using proxy_test::Const;

inline _OperandProxy Bit(MoxMemoryRangeEnum area, int reference) {
  return proxy_test::Operand(area, reference, PROXY_OP_BOOL, 1);
}

inline _OperandProxy Word(MoxMemoryRangeEnum area, int reference, std::uint32_t size = 2,
                          EProxyOperandType kind = PROXY_OP_WORD) {
  return proxy_test::Operand(area, reference, kind, size);
}

// plcType 0: generation 2 (EBin2_Compiler); 1 or 2: generation 3.
class Codegen {
 public:
  explicit Codegen(int plcType) : plcType_(plcType) {
    HCpuDefinition* cpu = SornGetCpuDefinitionForPlcType(plcType);
    EXPECT_NE(cpu, nullptr);
    set_ = cpu ? cpu->GetInstructionSet() : nullptr;
    EXPECT_NE(set_, nullptr);
    helper_ = std::make_unique<EBin_Compile_Helper>(set_, plcType != 0 ? 1 : 0);
    EXPECT_EQ(helper_->Initialize(1), 1);
    if (plcType != 0) encoder_ = std::make_unique<EBin_Compiler>(helper_.get());
    else encoder_ = std::make_unique<EBin2_Compiler>(helper_.get());
    EXPECT_EQ(encoder_->AttachOutputFile(&file_, static_cast<std::uint32_t>(plcType)), 1);
    helper_->CreateInstructionProxy(proxy_);
    EXPECT_NE(proxy_, nullptr);
  }
  ~Codegen() {
    if (proxy_) helper_->DestroyInstructionProxy(proxy_);
  }

  // Readies the working proxy for id with these operands.
  _InstructionProxy* Set(MoxInstrId id, std::initializer_list<_OperandProxy> operands) {
    EXPECT_EQ(helper_->SetThisInstructionProxyForThisId(id, proxy_), 1) << id;
    int i = 0;
    for (const auto& op : operands) *proxy_->operands[i++] = op;
    proxy_->operandCount = i;
    return proxy_;
  }
  int Compile(MoxInstrId id, std::initializer_list<_OperandProxy> operands) {
    return encoder_->CompileInstructionProxy(Set(id, operands));
  }

  Bytes Data() const { return Bytes(file_.Data().begin(), file_.Data().end()); }
  // Bytes written from position from on.
  Bytes From(std::size_t from) const {
    const auto& d = file_.Data();
    return from < d.size() ? Bytes(d.begin() + static_cast<std::ptrdiff_t>(from), d.end()) : Bytes();
  }
  std::uint32_t Count() const { return helper_->GetNumberBytesWrittenToLogicFile(); }

  int plcType() const { return plcType_; }
  EBin_Compile_Helper& helper() { return *helper_; }
  EBin_Compiler& encoder() { return *encoder_; }
  CMemFile& file() { return file_; }
  _InstructionProxy* proxy() { return proxy_; }

 private:
  int plcType_;
  HInstructionSet* set_ = nullptr;
  CMemFile file_;
  std::unique_ptr<EBin_Compile_Helper> helper_;
  std::unique_ptr<EBin_Compiler> encoder_;
  _InstructionProxy* proxy_ = nullptr;
};

}  // namespace codegen_test
