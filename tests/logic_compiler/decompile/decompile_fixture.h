// decompile_fixture.h - test rigs of the decompiler: a decoder over code
// bytes held in memory, and a project folder in a temporary directory with
// block files written by the encoders of both generations.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/ebin_checksumcalc.h"
#include "codegen/codegen_fixture.h"
#include "data/builder.h"
#include "decompile/ebin_decompilelistinserter.h"
#include "decompile/ebin_decompiler.h"
#include "lumo/gfile.h"
#include "sorn/sorn.h"

namespace decompile_test {

using codegen_test::Bytes;

// A decoder of the CPU's generation over code bytes (code at offset start).
class DecoderRig {
 public:
  DecoderRig(int plcType, const Bytes& bytes, bool has24 = false, DWORD start = 0) {
    HCpuDefinition* cpu = SornGetCpuDefinitionForPlcType(plcType);
    EXPECT_NE(cpu, nullptr);
    helper_ = std::make_unique<EBin_Compile_Helper>(cpu->GetInstructionSet(), plcType != 0);
    EXPECT_EQ(helper_->Initialize(1), 1);
    helper_->SetKvtcFileType(plcType);
    helper_->SetSoftwareHeaderSize(has24 ? 24 : 0);
    if (!bytes.empty()) file_.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    if (plcType == 0)
      decoder_ = std::make_unique<EBin2_DeCompiler>(helper_.get());
    else
      decoder_ = std::make_unique<EBin_DeCompiler>(helper_.get());
    begun_ = decoder_->BeginDecode(&file_, start, has24 ? 1 : 0);
    helper_->CreateInstructionProxy(proxy_);
  }
  ~DecoderRig() { helper_->DestroyInstructionProxy(proxy_); }

  int Next() { return decoder_->DecodeNextInstruction(proxy_); }
  int Peek() { return decoder_->PeekNextInstruction(proxy_); }
  bool AtEnd() { return decoder_->IsAtEndOfCode() != 0; }
  DWORD Position() const { return static_cast<DWORD>(file_.GetPosition()); }
  _InstructionProxy* proxy() { return proxy_; }
  _OperandProxy& op(int i) { return *proxy_->operands[i]; }
  EBin_Compile_Helper& helper() { return *helper_; }
  EBin_DeCompiler& decoder() { return *decoder_; }
  int begun() const { return begun_; }

  // What the helper makes of a bit or word address (the decoder's source
  // of operands).
  _OperandProxy BitAt(DWORD address) {
    _OperandProxy o{};
    _OperandProxy* p = &o;
    EXPECT_EQ(helper_->DecipherBitOffsetFromPlc(p, address), 1);
    return o;
  }
  _OperandProxy WordAt(DWORD address) {
    _OperandProxy o{};
    _OperandProxy* p = &o;
    EXPECT_EQ(helper_->DecipherWordOffsetFromPlc(p, address), 1);
    return o;
  }

 private:
  std::unique_ptr<EBin_Compile_Helper> helper_;
  CMemFile file_;
  std::unique_ptr<EBin_DeCompiler> decoder_;
  _InstructionProxy* proxy_ = nullptr;
  int begun_ = 0;
};

inline bool SameOperand(const _OperandProxy& a, const _OperandProxy& b) {
  return a.area == b.area && a.kind == b.kind && (a.value & 0xFFFF) == (b.value & 0xFFFF);
}

// A temporary project folder holding one block "B1".
class ProjectDir {
 public:
  ProjectDir() {
    char pattern[] = "/tmp/decompile_testXXXXXX";
    const char* made = mkdtemp(pattern);
    EXPECT_NE(made, nullptr);
    dir_ = made ? made : "/tmp";
    project_ = std::make_unique<data::Project>(dir_.c_str());
    block_ = project_->AddBlock("B1", 1, true);
  }
  ~ProjectDir() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  std::string BlockPath() const { return project_->Folder().GetBinaryName(block_).GetString(); }
  void Write(const std::string& path, const Bytes& bytes) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  data::Project& project() { return *project_; }
  EBlockDoc* block() { return block_; }
  EProgramDataList* list() { return block_->ListContent()->GetDataList(); }

  // A fresh inserter for the CPU of the PLC type.
  std::unique_ptr<EBin_DecompileListInserter> Inserter(int plcType, HCpuDefinition* cpu = nullptr) {
    if (!cpu) cpu = SornGetCpuDefinitionForPlcType(plcType);
    return std::make_unique<EBin_DecompileListInserter>(
        &project_->VarDec(), &indexList_, cpu->GetInstructionSet(), cpu, &project_->Folder(),
        &project_->BlockIndexer());
  }
  // The file decompiled as the block: the result, or 1 read and 0 not.
  logic_compiler::ReadResult Read(int plcType, const Bytes& file, HCpuDefinition* cpu = nullptr) {
    Write(BlockPath(), file);
    auto inserter = Inserter(plcType, cpu);
    return inserter->DeCompileBlock(block_, nullptr, &project_->ControlTextIndexer());
  }
  int Decompile(int plcType, const Bytes& file, HCpuDefinition* cpu = nullptr) {
    return Read(plcType, file, cpu).Ok() ? 1 : 0;
  }

  std::vector<EInstruction*> Instructions() {
    std::vector<EInstruction*> out;
    EProgramDataList* l = list();
    for (POSITION pos = l->GetHeadPosition(); pos;) {
      auto* item = static_cast<ETarvikObject*>(l->GetNext(pos));
      if (item->GetClassType() == TARVIK_INSTRUCTION)
        out.push_back(static_cast<EInstruction*>(item));
    }
    return out;
  }

 private:
  std::string dir_;
  std::unique_ptr<data::Project> project_;
  EBlockDoc* block_ = nullptr;
  CList<int, int> indexList_;
};

// Writes the checksum pair of a block file behind the 24-byte software
// header again (from the company field, byte 32, to the end), after a test
// changed its bytes on purpose: the decompiler refuses a file whose pair
// does not match.
inline void Restamp(Bytes& f) {
  if (f.size() < 32) return;
  std::uint8_t b = 0;
  std::uint16_t w = 0;
  logic_compiler::ComputeBlockChecksum(std::span<const std::uint8_t>(f.data() + 32, f.size() - 32),
                                       b, w);
  f[25] = b;
  f[26] = static_cast<std::uint8_t>(w & 0xFF);
  f[27] = static_cast<std::uint8_t>(w >> 8);
}

// A block file written by the encoders: header, the instructions, the end
// instruction, the finalised header.
class BlockWriter {
 public:
  BlockWriter(int plcType, std::uint32_t language = 1) : g_(plcType) {
    ok_ = g_.encoder().WriteBlockHeader(static_cast<std::uint32_t>(plcType), language, 0) == 1;
  }
  BlockWriter& Add(MoxInstrId id, std::initializer_list<_OperandProxy> operands) {
    ok_ = ok_ && g_.Compile(id, operands) == 1;
    return *this;
  }
  Bytes Finish() {
    ok_ = ok_ && g_.Compile(16, {}) == 1 && g_.encoder().FinalizeBlockHeader(0x100000) == 1;
    EXPECT_TRUE(ok_);
    return g_.Data();
  }
  codegen_test::Codegen& codegen() { return g_; }

 private:
  codegen_test::Codegen g_;
  bool ok_ = false;
};

}  // namespace decompile_test
