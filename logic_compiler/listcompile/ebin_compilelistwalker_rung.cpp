// ebin_compilelistwalker_rung.cpp - EBin_CompileListWalker: the single-rung
// recompile of a ladder block (W4W). The existing block file is loaded into
// the logic file, the rung's bytes are found through the rung map, the
// rung's instructions are compiled again over them, the highest references
// and checksums of the header are refreshed, and the block file is written
// back with its size unchanged. The byte range of the rung is left in the
// class's two static members for the host.
// Layer: library (logic_compiler).
#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/ebin_blockfile_reader.h"
#include "base/ebin_compilehelper.h"
#include "base/ebin_errorreporter.h"
#include "base/ebin_ids.h"
#include "codegen/ebin_compiler.h"
#include "listcompile/ebin_compilelistwalker.h"
#include "listcompile/ebin_compilelistwalker_faults.h"
#include "lumo/gfile.h"
#include "platform/stagedfile.h"
#include "sorn/sorn.h"

using namespace logic_compiler::list_faults;

namespace {

using logic_compiler::listwalk::kLogicFileGrowBytes;
namespace bf = logic_compiler::blockfile;

using logic_compiler::ebin_ids::kErrorException;
using logic_compiler::ebin_ids::kErrOutOfMemory;
// A block file of the older family holds its preamble, header and at most
// 512000 bytes with the header; a larger file is not one of ours.
constexpr DWORD kMaxBlockFileBytes = bf::kPreambleSize + bf::kExternalCMaxFileSize;
// Rung map: the rung count, the first record's start, and record r at
// kNobRecordBase + 8 x r (records count from 1 after the 48-byte header).
constexpr DWORD kNobRungCount = bf::kNobRungCountPositions[0];
constexpr DWORD kNobFirstRecordStart = bf::kNobHeaderSize;
constexpr DWORD kNobRecordBase = bf::kNobHeaderSize - bf::kNobRecordSize;
// Block file: the code size (header byte 6), the highest references
// (header byte 62), the checksum pair (header bytes 1-3) and the range the
// pair covers (from header byte 8).
constexpr DWORD kCodeSizePosition = bf::kPreambleSize + bf::kHdrCodeSize;
constexpr DWORD kHighestRefPosition = bf::kPreambleSize + bf::kHdrHighestRefs;
constexpr DWORD kGroupsPosition = bf::kPreambleSize + bf::kHdrGroupsHigh;
constexpr int kHighestRefWordsInFile = static_cast<int>(bf::kHeaderHighestRefWords);
constexpr int kHighestRefWordsLoaded = EBin_Compile_Helper::kHighestRefSlots;
constexpr DWORD kChecksumBytePosition = bf::kPreambleSize + bf::kHdrChecksumByte;
constexpr DWORD kChecksumStart = bf::kPreambleSize + bf::kHdrCompany;
// The jumps that end the recompiled part of a rung.
using logic_compiler::ebin_ids::kIdJump;
using logic_compiler::ebin_ids::kIdJumpN;

WORD LE16(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }

}  // namespace

int EBin_CompileListWalker::CompileRung(EBlockDoc* block, unsigned rung, const char* /*text*/) {
  if (!block || !m_core.pReporter || !m_core.pFill || m_core.dwPlcType > kMaxPlcType)
    return InternalError(kNotSetUp);
  m_core.pBlock = block;
  m_core.pFill->pBlockDoc = block;
  m_core.byCheckSum = 0;
  m_core.wCheckSum = 0;
  m_core.bCheckSumsValid = 0;
  m_walk.dwRungStart = 0;
  try {
    return CompileRungGuarded(rung);
  } catch (const CException&) {
  } catch (const std::bad_alloc&) {
  }
  // Unlike a whole compile, no file is removed: the block file on disk is
  // the old one unless it was already written whole.
  m_core.pReporter->ReportError(kErrorException);
  DeleteLogicFile();
  if (m_files.pszNobName && m_files.pNobWriter && !m_files.pNobWriter->CloseFile()) InternalError(kFileFailed);
  return 0;
}

int EBin_CompileListWalker::CloseAfterW4W() {
  // The accessor forgets the logic file it was bound to.
  if (m_files.pLogicAccess) m_files.pLogicAccess->CloseFile();
  DeleteLogicFile();
  if (m_files.pszNobName && m_files.pNobWriter) return CloseNobWriter();
  return 1;
}

int EBin_CompileListWalker::CompileRungGuarded(unsigned rung) {
  if (m_core.iDebug) {
    CString text;
    text.Format("W4W on Rung Number %d", static_cast<int>(rung));
    SornConsoleOutput(text, 1, -1);
    TimeStampBegin();
  }
  auto* content = static_cast<ETarvikListContent*>(m_core.pBlock->GetBlockContent(1));
  if (!content) return InternalError(kBlockProperty);
  m_core.pList = content->GetDataList();
  m_core.bMainBlock = m_core.pBlock->IsMainBlock();

  DeleteLogicFile();
  if (m_files.pNobWriter && !m_files.pNobWriter->CloseFile()) return InternalError(kFileFailed);

  auto failure = [this](logic_compiler::Fault why, int line = __builtin_LINE()) {
    CloseAfterW4W();
    return InternalError(why, line);
  };
  // Only a ladder block with a rung map can be recompiled rung by rung.
  if (!m_core.pList || !GetBlockLanguage() || m_core.iBlockLanguage != BLOCK_LD || !GetPDTFileName(nullptr) ||
      !GetOutPutCFileAndNobFileForW4W() || !m_files.pLogicAccess)
    return failure(kStepFailed);

  DWORD size0 = 0, size1 = 0, end = 0, boundary = 0;
  int stoppedAtJump = 0;
  // The rung map holds 16-bit rung starts (from the end of the preamble): in
  // a larger block file a start may name another place than its rung, and a
  // rung recompiled there, or the byte range shown for it, would be wrong.
  if (m_files.pLogicAccess->GetFileSize(m_files.pLogicFile.get(), size0) &&
      size0 > bf::kPreambleSize + 0xFFFF) {
    RefuseRungPastRungMap(rung,
                          "the block file holds more than 65535 bytes after its preamble, which "
                          "the rung map's 16-bit rung starts do not reach; compile the whole block");
    return failure(kRefused);
  }
  if (!m_files.pLogicAccess->GetFileSize(m_files.pLogicFile.get(), size0) || !GetOtherClassesNeeded() ||
      !SynchronizePdtNobAndTarvikList(rung, boundary) ||
      !ConvertItemsInRungToProxiesAndPassOn(rung, stoppedAtJump) ||
      !m_files.pLogicAccess->GetFilePosition(m_files.pLogicFile.get(), end) || !FinalizeHeaderForW4W() ||
      !m_files.pLogicAccess->GetFileSize(m_files.pLogicFile.get(), size1))
    return failure(kStepFailed);

  // The new code must end where the old rung ended (or, when the rung's
  // first jump stopped the recompile, not past it: the jump and what
  // follows it stay as they were), and the file must keep its size. A
  // shorter rung would leave the tail of the old code to run; the host
  // then compiles the whole block. The block file on disk is untouched.
  if (end > boundary || size1 != size0 || (!stoppedAtJump && end != boundary)) {
    CString text;
    SornFormatError(logic_compiler::ebin_ids::kErrRungLengthChanged, 0, text, "is", rung,
                    end > boundary ? "longer" : "shorter");
    m_core.pReporter->ReportError(logic_compiler::ebin_ids::kErrRungLengthChanged, text.GetString());
    return failure(kRefused);
  }
  // The rung's jump and what follows it keep their old bytes, and so do
  // the jumps of the other rungs: that holds only when the new code before
  // the jump has the old length and no label moved. A whole compile of the
  // block tells: its code must be the code made here, byte for byte.
  std::vector<BYTE> rungMap;
  if (!MatchesWholeCompile(rung, rungMap)) return failure(kStepFailed);

  if (!WriteRecompiledFiles(rungMap) || !SetInternalCheckSums()) return failure(kStepFailed);
  if (!CloseAfterW4W()) return 0;
  if (m_core.iDebug) TimeStampEnd();
  return 1;
}

void EBin_CompileListWalker::RefuseRungPastRungMap(unsigned rung, const std::string& why) {
  if (!m_core.pReporter) return;
  CString text;
  SornFormatError(logic_compiler::ebin_ids::kErrRungPastRungMap, 0, text, "is", rung, why.c_str());
  m_core.pReporter->ReportError(logic_compiler::ebin_ids::kErrRungPastRungMap, text.GetString());
}

int EBin_CompileListWalker::MatchesWholeCompile(unsigned rung, std::vector<BYTE>& rungMap) {
  if (!m_files.pLogicFile || !m_core.pFill || !m_core.pCpu || !m_core.pBlock) return InternalError(kNotSetUp);
  // A second walker compiles the block into memory; it zeroes the static
  // members and the error count on construction, which are kept here.
  const DWORD start = m_dwStartOfRecompiledRungInPdt;
  const DWORD stop = m_dwPdtFirstByteNotToBeOverWritten;
  std::vector<BYTE> whole;
  int compiled = 0;
  {
    // Its console lines (the size summary) are not this recompile's.
    const sorn::ConsoleSink console = sorn::SetConsoleSink([](const std::string&, int, int) {});
    tagProxyFillPtrs fill = *m_core.pFill;
    EBin_CompileListWalker check(&fill, m_core.pCpu, COMPILE_TYPE_NORMAL, m_core.bFreshStart);
    compiled = check.CompileBlockImage(m_core.pBlock, whole, &rungMap);
    sorn::SetConsoleSink(console);
  }
  m_core.pFill->pBlockDoc = m_core.pBlock;
  m_dwStartOfRecompiledRungInPdt = start;
  m_dwPdtFirstByteNotToBeOverWritten = stop;
  EBin_ErrorReporter::iNumberOfErrors = 0;
  const auto length = static_cast<std::size_t>(m_files.pLogicFile->GetLength());
  const std::vector<BYTE>& made = m_files.pLogicFile->Data();
  // The whole file: preamble, header (function groups, checksums) and code
  // must be what a whole compile writes. The highest references are the
  // exception: the recompile keeps those of the old file where they are
  // higher (an edit that drops the highest use of an area), which only
  // claims more memory than the code addresses; one lower than the whole
  // compile's would claim less. The checksum pair then covers the file as
  // written.
  bool same = compiled && whole.size() == length && made.size() >= length && !rungMap.empty();
  for (std::size_t at = 0; same && at < length; ++at) {
    if (at >= kChecksumBytePosition && at < kChecksumBytePosition + 3) continue;
    if (at >= kHighestRefPosition && at < kHighestRefPosition + 2 * kHighestRefWordsInFile) {
      if ((at - kHighestRefPosition) % 2 == 0) same = LE16(&made[at]) >= LE16(&whole[at]);
      continue;
    }
    same = made[at] == whole[at];
  }
  if (same) return 1;
  const unsigned code = compiled ? logic_compiler::ebin_ids::kErrRungDiffersFromWhole
                                 : logic_compiler::ebin_ids::kErrRungBlockFails;
  CString text;
  SornFormatError(code, 0, text, "i", rung);
  m_core.pReporter->ReportError(code, text.GetString());
  return 0;
}

int EBin_CompileListWalker::WriteRecompiledFiles(const std::vector<BYTE>& rungMap) {
  if (!m_files.pszNobName || rungMap.empty()) return InternalError(kNoFileName);
  // The rung map of the whole compile: its records and its checksum pair
  // describe the code now in the block file (the old map's pair covered the
  // old code). It is staged first and renamed after the block file: a
  // failure before the block file is written changes neither file.
  platform::StagedFile map(m_files.pszNobName);
  if (!map.Create() || !map.Write(rungMap.data(), rungMap.size()) || !map.Finish()) {
    ReportWriteFailure(m_files.pszNobName, map.Error());
    return 0;
  }
  if (!CopyOverMemFile()) return 0;
  if (!map.Commit()) {
    // The block file is in place and its rung map is not: no rung map is
    // left that describes another block file.
    ReportWriteFailure(m_files.pszNobName, map.Error());
    platform::RemoveWithBatch(m_files.pszNobName);
    return 0;
  }
  return 1;
}

int EBin_CompileListWalker::GetOutPutCFileAndNobFileForW4W() {
  if (!m_files.pszBinaryName || !m_core.pReporter) return InternalError(kNotSetUp);
  m_files.pLogicAccess.reset();
  m_files.pNobWriter.reset();

  m_files.pLogicAccess.reset(new (std::nothrow) GFileReaderWriter());
  std::unique_ptr<GFileReaderWriter> local(new (std::nothrow) GFileReaderWriter());
  m_files.pNobWriter.reset(new (std::nothrow) GFileReaderWriter());
  m_files.pLogicFile.reset(new (std::nothrow) CMemFile(kLogicFileGrowBytes));
  // Every failure below drops the files of the recompile.
  auto dropAll = [&] {
    m_files.pLogicAccess.reset();
    m_files.pNobWriter.reset();
    DeleteLogicFile();
  };
  if (!m_files.pLogicAccess || !local || !m_files.pNobWriter || !m_files.pLogicFile) {
    m_core.pReporter->ReportError(kErrOutOfMemory);
    dropAll();
    return 0;
  }

  DWORD size = 0;
  if (!local->OpenAndUseExistingFile(m_files.pszBinaryName, GFileHandler::kReadWrite) ||
      !local->GetFileSize(size) || size == 0 || size > kMaxBlockFileBytes) {
    local->CloseFile();
    dropAll();
    return InternalError(kFileFailed);
  }
  std::vector<BYTE> buffer;
  try {
    buffer.resize(size);
  } catch (const std::bad_alloc&) {
    local->CloseFile();
    dropAll();
    return InternalError(kFileFailed);
  }
  if (!local->ReadNumberOfBytes(buffer.data(), size) ||
      !m_files.pLogicAccess->WriteByteBuffer(m_files.pLogicFile.get(), buffer.data(), size)) {
    local->CloseFile();
    dropAll();
    return InternalError(kFileFailed);
  }
  local->CloseFile();
  local.reset();
  // The block file is read as the decompiler reads it: a damaged one (its
  // checksum pair no longer matching, a header field no compile writes,
  // another CPU's) is refused here, never rewritten with fresh checksums.
  logic_compiler::blockfile::BlockFileFacts facts;
  if (logic_compiler::ReadResult read =
          logic_compiler::blockfile::ReadBlockFile(buffer, m_core.pCpu, facts);
      !read.Ok()) {
    static_cast<void>(logic_compiler::ReportRead(
        m_core.pReporter.get(),
        logic_compiler::blockfile::NamingTheFile(std::move(read), m_files.pszBinaryName), nullptr));
    dropAll();
    return InternalError(kRefused);
  }

  if (!m_files.pszNobName || !m_files.pNobWriter->OpenAndUseExistingFile(m_files.pszNobName, GFileHandler::kRead)) {
    dropAll();
    return InternalError(kFileFailed);
  }
  return m_files.pLogicFile && m_files.pLogicAccess && m_files.pNobWriter ? 1 : 0;
}

int EBin_CompileListWalker::SynchronizePdtNobAndTarvikList(unsigned rung, DWORD& boundary) {
  if (!m_files.pNobWriter || !m_files.pLogicFile || !m_files.pLogicAccess || !m_core.pHelper || !m_core.pList)
    return InternalError(kNotSetUp);
  boundary = 0;

  const std::uint64_t record = std::uint64_t{kNobRecordBase} + std::uint64_t{8} * rung;
  WORD count = 0, first = 0, start = 0, length = 0, index = 0;
  if (!m_files.pNobWriter->SetFilePosition(kNobRungCount) ||
      !m_files.pNobWriter->ReadTwoByteWordByteSwapped(count))
    return InternalError(kFileFailed);
  // A rung the map holds no record of is the caller's number, told.
  if (rung > count) {
    RefuseRungPastRungMap(rung, "the rung map holds " + std::to_string(count) +
                                    (count == 1 ? " rung" : " rungs"));
    return InternalError(kRefused);
  }
  if (record > 0xFFFFFFFFu || !m_files.pNobWriter->SetFilePosition(kNobFirstRecordStart) ||
      !m_files.pNobWriter->ReadTwoByteWordByteSwapped(first) ||
      !m_files.pNobWriter->SetFilePosition(static_cast<DWORD>(record)) ||
      !m_files.pNobWriter->ReadTwoByteWordByteSwapped(start) ||
      !m_files.pNobWriter->ReadTwoByteWordByteSwapped(length) ||
      !m_files.pNobWriter->ReadTwoByteWordByteSwapped(index))
    return InternalError(kFileFailed);
  // Rung 0 reads header bytes as a record and fails here. (An empty rung
  // has a record of length 0: recompiled, it stays empty or is refused as
  // longer.)
  if (rung == 0 || start < bf::kHeaderSize) return InternalError(kRungMapDamaged);
  // A block with code before its first rung: that code lies in no rung,
  // and the first rung does not start where the code does.
  if (first != bf::kHeaderSize) {
    RefuseRungPastRungMap(rung,
                          "the block's code before its first rung lies in no rung of the "
                          "rung map; compile the whole block");
    return InternalError(kRefused);
  }

  const DWORD s = DWORD{start} + bf::kPreambleSize;
  boundary = s + length;
  m_dwStartOfRecompiledRungInPdt = s;
  m_dwPdtFirstByteNotToBeOverWritten = boundary;

  m_rung.dwOldCodeSize = 0;
  BYTE raw[2 * kHighestRefWordsInFile] = {};
  if (!m_files.pLogicAccess->SetFilePosition(m_files.pLogicFile.get(), kCodeSizePosition) ||
      !m_files.pLogicAccess->ReadNumberOfBytes(m_files.pLogicFile.get(), raw, 2) ||
      !m_files.pLogicAccess->SetFilePosition(m_files.pLogicFile.get(), kHighestRefPosition))
    return InternalError(kFileFailed);
  const DWORD codeSize = LE16(raw);
  if (codeSize == 0) return InternalError(kRungMapDamaged);
  m_rung.dwOldCodeSize = codeSize;
  // The rung must lie inside the code area, which runs from the end of the
  // header for code-size bytes: a rung map that does not belong to this
  // block file would otherwise let the rung overwrite the end instruction.
  if (codeSize + bf::kCodeStart <= s || boundary > codeSize + bf::kCodeStart)
    return InternalError(kRungMapDamaged);

  WORD words[kHighestRefWordsLoaded] = {};
  if (!m_files.pLogicAccess->ReadNumberOfBytes(m_files.pLogicFile.get(), raw, sizeof raw))
    return InternalError(kFileFailed);
  for (int i = 0; i < kHighestRefWordsInFile; ++i) words[i] = LE16(&raw[2 * i]);
  if (!m_core.pHelper->SetHighestReferenceUsedArray(words) ||
      !m_files.pLogicAccess->SetFilePosition(m_files.pLogicFile.get(), s))
    return InternalError(kFileFailed);

  // To the rung's marker; every label, MCR and jump before it is named to
  // the control-text indexer on the way, in list order.
  POSITION pos = m_core.pList->GetHeadPosition();
  if (!pos) return InternalError(kNoItem);
  unsigned passed = 0;
  while (pos) {
    auto* item = static_cast<ETarvikObject*>(m_core.pList->GetAt(pos));
    pos = EProgramDataList::NextOf(pos);
    if (!item) return InternalError(kNoItem);
    if (item->GetClassType() == TARVIK_INSTRUCTION) {
      auto* instruction = static_cast<EInstruction*>(item);
      const bool mcr = instruction->IsMCR() != 0;
      if (mcr || instruction->IsLabelInstruction() || instruction->IsJump()) {
        EOperand* operand = instruction->GetNthInputOperand(0);
        if (operand && m_core.pFill && m_core.pFill->pControlTextIndexer) {
          int answer = -1;
          if (mcr)
            m_core.pFill->pControlTextIndexer->GetIndexOfMcr(m_core.pBlock, operand->GetVarIndex(), answer);
          else
            m_core.pFill->pControlTextIndexer->GetIndexOfLabel(m_core.pBlock, operand->GetVarIndex(),
                                                          answer);
        }
      }
    } else if (item->GetClassType() == TARVIK_RUNG && ++passed == rung) {
      m_walk.posCurrent = m_walk.posNext = pos;
      return 1;
    }
  }
  return InternalError(kRungNotInList);
}

int EBin_CompileListWalker::ConvertItemsInRungToProxiesAndPassOn(unsigned rung,
                                                                 int& stoppedAtJump) {
  stoppedAtJump = 0;
  if (!m_walk.posNext || !m_core.pList) return InternalError(kNoItem);
  m_walk.posCurrent = m_walk.posNext;
  if (!m_core.pList->GetAt(m_walk.posCurrent)) return InternalError(kNoItem);
  m_walk.posNext = EProgramDataList::NextOf(m_walk.posCurrent);
  for (;;) {
    auto* item = static_cast<ETarvikObject*>(m_core.pList->GetAt(m_walk.posCurrent));
    // Refused with the user's rung named: only a whole compile writes
    // these records.
    auto refuse = [&](const char* what) {
      CString text;
      SornFormatError(logic_compiler::ebin_ids::kErrRungHoldsRecord, 0, text, "is", rung, what);
      m_core.pReporter->ReportError(logic_compiler::ebin_ids::kErrRungHoldsRecord, text.GetString());
      return 0;
    };
    constexpr int kGoOn = -1;
    const int done = VisitTarvikItem(
        item, TarvikOverloads{
                  [&](EEndItem*) { return InternalError(kItemNotTaken); },
                  [&](EILHint*) { return refuse("an IL hint"); },
                  [&](EFloatingComment*) { return refuse("a comment"); },
                  [&](EInstruction* instruction) {
                    const MoxInstrId id = instruction->GetInstructionIndex();
                    if (id == kIdJump || id == kIdJumpN) {
                      stoppedAtJump = 1;
                      return 1;
                    }
                    return CreateProxyForCurrentTarvikInstruction(instruction) ? kGoOn : 0;
                  },
                  [](ERung*) { return 1; },
                  [](ETarvikObject*) { return kGoOn; }});
    if (done != kGoOn) return done;
    m_walk.posCurrent = m_walk.posNext;
    if (!m_walk.posCurrent || !m_core.pList->GetAt(m_walk.posCurrent)) return 1;
    m_walk.posNext = EProgramDataList::NextOf(m_walk.posCurrent);
  }
}

int EBin_CompileListWalker::FinalizeHeaderForW4W() {
  if (!m_files.pLogicAccess || !m_files.pLogicFile || !m_core.pHelper) return InternalError(kNotSetUp);
  const DWORD* highest = m_core.pHelper->GetHighestReferenceUsedArray();
  if (!highest) return InternalError(kHelperRefused);
  BYTE raw[2 * kHighestRefWordsInFile] = {};
  for (int i = 0; i < kHighestRefWordsInFile; ++i) {
    raw[2 * i] = static_cast<BYTE>(highest[i]);
    raw[2 * i + 1] = static_cast<BYTE>(highest[i] >> 8);
  }
  // The function groups of the recompiled rung join those of the header: a
  // rung that gains a function needs its group in the controller.
  BYTE old[4] = {};
  if (!m_files.pLogicAccess->SetFilePosition(m_files.pLogicFile.get(), kGroupsPosition) ||
      !m_files.pLogicAccess->ReadNumberOfBytes(m_files.pLogicFile.get(), old, sizeof old))
    return InternalError(kFileFailed);
  const DWORD groups = ((DWORD{LE16(old)} << 16) | LE16(old + 2)) |
                       m_core.pHelper->GetFunctionGroupsNeeded();
  const BYTE merged[4] = {static_cast<BYTE>(groups >> 16), static_cast<BYTE>(groups >> 24),
                          static_cast<BYTE>(groups), static_cast<BYTE>(groups >> 8)};
  BYTE checksumByte = 0;
  WORD checksumWord = 0;
  if (!m_files.pLogicAccess->SetCurrentFile(m_files.pLogicFile.get()) ||
      !m_files.pLogicAccess->SetFilePosition(kGroupsPosition) ||
      !m_files.pLogicAccess->WriteByteBuffer(merged, sizeof merged) ||
      !m_files.pLogicAccess->SetFilePosition(kHighestRefPosition) ||
      !m_files.pLogicAccess->WriteByteBuffer(raw, sizeof raw) ||
      !m_core.pHelper->ComputeCheckSums(m_files.pLogicAccess.get(), kChecksumStart, checksumByte,
                                   checksumWord) ||
      !m_files.pLogicAccess->SetFilePosition(kChecksumBytePosition) ||
      !m_files.pLogicAccess->WriteOneByte(checksumByte) ||
      !m_files.pLogicAccess->WriteTwoByteWordByteSwapped(checksumWord))
    return InternalError(kFileFailed);
  return 1;
}
