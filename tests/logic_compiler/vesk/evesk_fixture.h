// evesk_fixture.h - test fixture of the newer-family compiler: the
// stand-in host (host services, document, target) installed as the load's
// host, a project with one block in a temporary folder, a coordinator
// record and the compiler; at the end every stand-in reference taken must
// have been given back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/ebin_compilehelper.h"
#include "base/ebin_library.h"
#include "data/blockdoc.h"
#include "data/builder.h"
#include "mfc/afxfile.h"
#include "tolv/tolvhost.h"
#include "tolvhelpers/tolvhelpers.h"
#include "vesk/evesk_compiler.h"
#include "vesk/evesk_test_access.h"

namespace vesk_test {

using Bytes = std::vector<std::uint8_t>;

// CRC-32 computed bit by bit (reflected, polynomial 0xEDB88320, no final
// inversion), independent of the library's table.
inline std::uint32_t ReferenceCrc(const Bytes& data, std::uint32_t crc = 0xFFFFFFFFu) {
  for (std::uint8_t b : data) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ ((crc & 1) ? 0xEDB88320u : 0);
  }
  return crc;
}

inline Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool Exists(const std::string& path) { return std::filesystem::exists(path); }

// No writer's temporary (a hidden file beside its target) is left anywhere
// under folder.
inline bool NoTemporariesUnder(const std::string& folder) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ec))
    if (entry.path().filename().string().front() == '.') return false;
  return true;
}

inline Bytes Slice(const Bytes& b, std::size_t from, std::size_t count) {
  return Bytes(b.begin() + static_cast<long>(from), b.begin() + static_cast<long>(from + count));
}

class VeskFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    baseline_ = tolv::LiveReferences();
    host_ = tolv::HostServices::Create();
    logic_compiler::ProcessDetach();
    tolv::RegisterHostServicesClass(host_);
    logic_compiler::ProcessAttach(logic_compiler::LibraryPath());
    doc_ = tolv::Document::Create();
    target_ = tolv::Target::Create();
    TolvFldMgrHelper::SetTolvDocument(doc_);
    TolvFldMgrHelper::SetTargetExtension(target_);
    char tmpl[] = "/tmp/vesk_test_XXXXXX";
    dir_ = mkdtemp(tmpl);
    project_ = std::make_unique<data::Project>(dir_.c_str());
    project_->AddBlock("Other", BLOCK_LD, false);  // index 0: our block gets index 1
    UseBlock("Blk");
  }

  void TearDown() override {
    compiler_.reset();
    TolvFldMgrHelper::SetTolvDocument(nullptr);
    TolvFldMgrHelper::SetTargetExtension(nullptr);
    doc_->Release();
    target_->Release();
    logic_compiler::ProcessDetach();
    tolv::RegisterHostServicesClass(nullptr);
    host_->Release();
    logic_compiler::ProcessAttach(logic_compiler::LibraryPath());
    EXPECT_EQ(tolv::LiveReferences(), baseline_) << "every stand-in reference taken is given back";
    std::filesystem::remove_all(dir_);
  }

  // Makes name the block of the coordinator (a new block of the project).
  EBlockDoc* UseBlock(const char* name, bool isMain = false) {
    block_ = project_->AddBlock(name, BLOCK_LD, isMain);
    coord_.pBlockDoc = block_;
    coord_.pBlockIndexer = &project_->BlockIndexer();
    coord_.pVarDecDoc = &project_->VarDec();
    coord_.pFolderDoc = &project_->Folder();
    coord_.blockName = name;
    coord_.blockPath = CString((dir_ + "/" + name + ".blk").c_str());
    return block_;
  }

  EVesk_Compiler& Compiler() {
    if (!compiler_) compiler_ = std::make_unique<EVesk_Compiler>(&coord_);
    return *compiler_;
  }

  // The compiler's private state, for the tests.
  EVesk_CompilerTestAccess State() { return EVesk_CompilerTestAccess(Compiler()); }

  // Initialize, then the ST entry; the result of the entry.
  bool CompileST(bool* okOut = nullptr) {
    Compiler().Initialize(false);
    bool started = false, ok = false;
    bool r = Compiler().CheckAndCompileSTBlock(started, ok);
    if (okOut) *okOut = ok;
    return r;
  }

  Bytes Code() const {
    const auto& d = EVesk_CompilerTestAccess(*compiler_).m_codeFile->Data();
    return Bytes(d.begin(), d.end());
  }

  std::string Base(const char* name = "Blk") const {
    return dir_ + "/logic/LDPROG1/" + name + "/" + name;
  }

  EBlockParmType* AddParm(const char* in, const char* out, BYTE inType, BYTE outType,
                          short length = 16, BYTE passingKind = 0) {
    auto* p = new EBlockParmType(in, out);
    p->inputType = inType;
    p->outputType = outType;
    p->inputLength = length;
    p->outputLength = length;
    p->inputPassingKind = passingKind;
    block_->GetHeader()->CreateParms()->GetParmArray()->Add(p);
    return p;
  }

  void SetSubType(int subType) { block_->GetHeader()->Basic()->SetBlockSubType(subType); }

  std::vector<long> ErrorCodes() const {
    std::vector<long> codes;
    for (const auto& e : host_->errors) codes.push_back(e.code);
    return codes;
  }

  int baseline_ = 0;
  tolv::HostServices* host_ = nullptr;
  tolv::Document* doc_ = nullptr;
  tolv::Target* target_ = nullptr;
  std::string dir_;
  std::unique_ptr<data::Project> project_;
  EBlockDoc* block_ = nullptr;
  tagBuildCoordinatorVeskStruct coord_;
  std::unique_ptr<EVesk_Compiler> compiler_;
};

}  // namespace vesk_test
