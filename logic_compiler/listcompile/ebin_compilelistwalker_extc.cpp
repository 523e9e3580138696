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
#include "lumo/gfile.h"
#include "sorn/sorn.h"

namespace {

using logic_compiler::ebin_ids::kErrorException;
// The image is copied into the logic file in pieces of this many bytes.
constexpr DWORD kCopyPiece = 4096;
constexpr int kLanguageExternalC = 3;

void RemoveQuietly(const char* path) {
  if (!path || !*path) return;
  try {
    CFile::Remove(path);
  } catch (const CFileException&) {
  }
}

}  // namespace

int EBin_CompileListWalker::CompileExternalCBlock(EBlockDoc* block, const char* /*text*/) {
  if (!block || !m_pReporter || !m_pFill) return InternalError(__LINE__);
  m_pBlock = block;
  m_pFill->pBlockDoc = block;
  m_iDebug = SornRegGetDebugInt("DecompTextFile", 0);
  m_bMainBlock = m_bTimedInterrupt = m_bIoInterrupt = m_bRungRecordOpen = 0;
  m_byCheckSum = 0;
  m_wCheckSum = 0;
  m_bCheckSumsValid = 0;
  m_dwRungStart = 0;
  // A failure of this compile never removes the files of an earlier one.
  m_pszBinaryName = nullptr;
  m_pszNobName = nullptr;

  try {
    return CompileExternalCBlockGuarded();
  } catch (const CException&) {
  } catch (const std::bad_alloc&) {
  }
  m_pReporter->ReportError(kErrorException);
  DeleteLogicFile();
  RemoveQuietly(m_pszBinaryName);
  return 0;
}

int EBin_CompileListWalker::CompileExternalCBlockGuarded() {
  if (m_iDebug) TimeStampBegin();
  EBlockHeader* header = m_pBlock->GetHeader();
  if (!header) return InternalError(__LINE__);
  auto* cprop = static_cast<ECProp*>(header->GetProperties(PROP_C));
  if (!cprop) return InternalError(__LINE__);
  // An empty property leaves the stream empty: HandleExternalBlock refuses it.
  EBYTESTREAM image{};
  cprop->GetBinary(image);

  m_bMainBlock = m_pBlock->IsMainBlock();
  if (m_dwPlcType == 2 && !m_bMainBlock) {
    auto* schedule = static_cast<EScheduleProp*>(header->GetProperties(PROP_SCHEDULE));
    if (!schedule) return InternalError(__LINE__);
    EScheduleObject* object = schedule->GetScheduleObj();
    if (!object) return InternalError(__LINE__);
    m_bTimedInterrupt = m_bIoInterrupt = object->IsScheduled();
  } else if (m_dwPlcType != 2) {
    m_bPeriodicSubroutine = m_pBlock->ProjectHasPeriodicSubroutine();
  }

  DeleteLogicFile();

  if (!GetBlockLanguage() || m_iBlockLanguage != kLanguageExternalC || !GetPDTFileName(nullptr) ||
      !GetLockStatus() || !GetOutPutCFile() || !GetOtherClassesNeeded()) {
    DeleteLogicFile();
    return InternalError(__LINE__);
  }
  if (!InitializeHeader() || !HandleExternalBlock(&image) || !FinalizeHeader() ||
      !CopyOverMemFile() || !SetInternalCheckSums()) {
    DeleteLogicFile();
    return InternalError(__LINE__);
  }
  DeleteLogicFile();
  if (m_iDebug) TimeStampEnd();
  return 1;
}

int EBin_CompileListWalker::HandleExternalBlock(const EBYTESTREAM* image) {
  if (!image || !m_pLogicAccess || !m_pLogicFile || !m_pHelper) return InternalError(__LINE__);
  if (!image->pBytes || image->dwSize == 0) return InternalError(__LINE__);

  CMemFile source(image->pBytes, image->dwSize, 0);
  GFileReaderWriter reader(&source);
  ExternalBlockHeaderRecord record{};
  // The image's own header (a DOS executable's page fields) says how long
  // the image is; it must describe an image that lies inside the stream.
  if (!GetExternalFileHeaderStruct(&reader, &record, 0) || !reader.RewindFile())
    return InternalError(__LINE__);
  if (record.pageCount == 0 && record.lastPageBytes != 0) return InternalError(__LINE__);
  DWORD size = DWORD{record.pageCount} * kExternalPageSize;
  if (record.lastPageBytes != 0) size = size + record.lastPageBytes - kExternalPageSize;
  if (!m_pHelper->SetFunctionGroupsForExternalCBlock()) return InternalError(__LINE__);

  std::array<BYTE, kCopyPiece> piece{};
  for (DWORD left = size; left > 0;) {
    const DWORD n = std::min(left, kCopyPiece);
    if (!reader.ReadNumberOfBytes(piece.data(), n) ||
        !m_pLogicAccess->WriteByteBuffer(m_pLogicFile.get(), piece.data(), n))
      return InternalError(__LINE__);
    m_pHelper->AddThisNumberOfBytesToLogicFileSize(n);
    left -= n;
  }
  m_pHelper->SetProgramBlockType(PROGRAM_BLOCK_EXTERNAL_C);
  return 1;
}
