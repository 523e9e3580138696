// ebin_compilelistwalker_extc.cpp - EBin_CompileListWalker: an external C
// block, whose code is an executable image kept in the block's C property,
// wrapped into a block file: preamble, block header with language 3, then
// the image itself as the code area. No instruction list, no end
// instruction, no rung map.
// Layer: library (logic_compiler).
#include <algorithm>
#include <array>
#include <new>

#include "base/ebin_compilehelper.h"
#include "base/ebin_errorreporter.h"
#include "base/ebin_ids.h"
#include "codegen/ebin_compiler.h"
#include "listcompile/ebin_compilelistwalker.h"
#include "listcompile/ebin_compilelistwalker_faults.h"
#include "lumo/gfile.h"
#include "sorn/sorn.h"
#include "sorn/sorn_extimage.h"

using namespace logic_compiler::list_faults;

namespace {

using logic_compiler::kUnitListWalker;
using logic_compiler::ReadResult;
using logic_compiler::blockfile::kPlcTypeScheduling;
using logic_compiler::ebin_ids::kErrorException;
// The image is copied into the logic file in pieces of this many bytes.
constexpr DWORD kCopyPiece = 4096;

}  // namespace

ReadResult EBin_CompileListWalker::CompileExternalCBlock(EBlockDoc* block, const char* /*text*/) {
  if (!block || !m_core.pReporter || !m_core.pFill) {
    InternalError(kNotSetUp);
    return logic_compiler::WithFirstNumber(logic_compiler::Failed(kNotSetUp));
  }
  m_core.pBlock = block;
  m_core.pFill->pBlockDoc = block;
  m_core.iDebug = SornRegGetDebugInt("DecompTextFile", 0);
  ResetRungRecord();
  ResetBlockState();

  // The steps report as they go: a failure is refused with the first
  // numbered error among their reports.
  try {
    return logic_compiler::WithFirstNumber(CompileExternalCBlockGuarded());
  } catch (const CException&) {
  } catch (const std::bad_alloc&) {
  }
  m_core.pReporter->ReportError(kErrorException);
  DeleteLogicFile();
  RemoveQuietly(m_files.pszBinaryName);
  return logic_compiler::WithFirstNumber(logic_compiler::Failed(kException));
}

ReadResult EBin_CompileListWalker::CompileExternalCBlockGuarded() {
  // A step that failed: the internal-error procedure for its reason, at its line.
  const auto failed = [this](logic_compiler::Fault why, int line = __builtin_LINE()) {
    InternalError(why, line);
    return logic_compiler::Failed(why, line);
  };
  if (m_core.iDebug) TimeStampBegin();
  EBlockHeader* header = m_core.pBlock->GetHeader();
  if (!header) return failed(kBlockProperty);
  auto* cprop = static_cast<ECProp*>(header->GetProperties(PROP_C));
  if (!cprop) return failed(kBlockProperty);
  // An empty property leaves the stream empty: HandleExternalBlock refuses it.
  EBYTESTREAM image{};
  cprop->GetBinary(image);

  if (!ReadBlockScheduling(header)) return failed(kBlockProperty);

  DeleteLogicFile();

  if (!GetBlockLanguage() || m_core.iBlockLanguage != BLOCK_EXTERNAL_C) {
    DeleteLogicFile();
    return failed(kNotExternalC);
  }
  if (!GetPDTFileName(nullptr) || !GetLockStatus() || !GetOutPutCFile() ||
      !GetOtherClassesNeeded()) {
    DeleteLogicFile();
    return failed(kStepFailed);
  }
  // The image reader's result is reported here, once, as the walker's
  // internal errors are.
  if (!InitializeHeader() ||
      !logic_compiler::ReportRead(m_core.pReporter.get(), HandleExternalBlock(&image), kUnitListWalker)
           .Ok() ||
      !FinalizeHeader() || !CopyOverMemFile() || !SetInternalCheckSums()) {
    DeleteLogicFile();
    return failed(kStepFailed);
  }
  DeleteLogicFile();
  if (m_core.iDebug) TimeStampEnd();
  return ReadResult::Read();
}

ReadResult EBin_CompileListWalker::HandleExternalBlock(const EBYTESTREAM* image) {
  if (!image || !m_files.pLogicAccess || !m_files.pLogicFile || !m_core.pHelper)
    return logic_compiler::Failed(kNotSetUp);
  // An empty image, one whose header is cut off or names no length, or one
  // shorter than its header says, is refused here.
  if (!image->pBytes || image->dwSize == 0) return logic_compiler::Failed(kImageEmpty);

  CMemFile source(image->pBytes, image->dwSize, 0);
  GFileReaderWriter reader(&source);
  ExternalBlockHeaderRecord record{};
  // The image's own header (a DOS executable's page fields) says how long
  // the image is; it must describe an image that lies inside the stream.
  if (!GetExternalFileHeaderStruct(&reader, &record, 0) || !reader.RewindFile())
    return logic_compiler::Failed(kImageHeader);
  if (record.pageCount == 0 && record.lastPageBytes != 0)
    return logic_compiler::Failed(kImageHeader);
  const auto size = static_cast<DWORD>(sorn::ExternalImageSize(record.lastPageBytes, record.pageCount));
  if (!m_core.pHelper->SetFunctionGroupsForExternalCBlock())
    return logic_compiler::Failed(kHelperRefused);

  std::array<BYTE, kCopyPiece> piece{};
  for (DWORD left = size; left > 0;) {
    const DWORD n = std::min(left, kCopyPiece);
    if (!reader.ReadNumberOfBytes(piece.data(), n)) return logic_compiler::Failed(kImageCut);
    if (!m_files.pLogicAccess->WriteByteBuffer(m_files.pLogicFile.get(), piece.data(), n))
      return logic_compiler::Failed(kFileFailed);
    m_core.pHelper->AddThisNumberOfBytesToLogicFileSize(n);
    left -= n;
  }
  m_core.pHelper->SetProgramBlockType(PROGRAM_BLOCK_EXTERNAL_C);
  return ReadResult::Read();
}
