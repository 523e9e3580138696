// ebin_decompilelistinserter.cpp - the list inserter's driver: construction,
// DeCompileBlock with its decode loop, the checksum queries, reading the
// input into memory, the debug listing and time stamps, the software- and
// block-header readers, the lock record and the external C image.
// Layer: library (logic_compiler).
#include "decompile/ebin_decompilelistinserter.h"

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "base/ebin_blockfile_damage.h"
#include "base/ebin_blockfile_reader.h"
#include "base/ebin_clocktext.h"
#include "base/ebin_ids.h"
#include "decompile/ebin_decompilelistinserter_faults.h"
#include "decompile/ebin_decompiler.h"
#include "lumo/gfile.h"
#include "matrix/ebin_decompilematrixinserter.h"
#include "platform/stagedfile.h"
#include "sorn/sorn.h"

namespace {

using namespace logic_compiler::decompile;
namespace damage = logic_compiler::damage;

constexpr const char* kUnit = logic_compiler::kUnitDecompileListInserter;

using logic_compiler::Failed;
using logic_compiler::Fault;
using logic_compiler::ReadResult;
// A refusal with a numbered error.
ReadResult Refuse(unsigned code) { return ReadResult::Refused(code, 0, {}); }
// A run that stopped for what it reported on its way: no number of its own
// (DeCompileBlock gives back the first numbered error reported).
ReadResult Stopped() { return ReadResult::Refused(0, 0, {}); }

// Why the driver and the header readers cannot go on (the builders' shared
// reasons are in ebin_decompilelistinserter_faults.h).
constexpr Fault kPlcTypeUnknown{"the CPU's PLC type is none the decoders read"};
constexpr Fault kNoBlockFile{"the block file is not there"};
constexpr Fault kBlockFileNotRead{"the block file could not be read where its size allows"};
constexpr Fault kNoFileName{"an output's file name could not be made"};
constexpr Fault kStoppedByException{"the decompile stopped on an exception"};
constexpr Fault kDecodeNotBegun{"the decoder could not begin at the code"};
constexpr Fault kNoChecksums{"no checksums were read"};
constexpr Fault kNoHeaderProperty{"the block header lacks a property the decompile sets"};

using logic_compiler::ebin_ids::kIdHint;
using logic_compiler::ebin_ids::kErrOutOfMemory;
using logic_compiler::ebin_ids::kErrException;

// Block-header offsets (relative to the software header) of the lock record.
using logic_compiler::blockfile::kPlcTypeGeneration2;
using logic_compiler::blockfile::kPlcTypeLast;
constexpr DWORD kHdrLockStatus = 30, kHdrPassword = 31, kHdrLockExtra = 35, kHdrLockEncryption = 39,
                kHdrLockTimeStamp = 60;
using logic_compiler::blockfile::kPreambleTypeAt;

using logic_compiler::blockfile::kLanguageExternalC;
using logic_compiler::blockfile::kLanguageIL;
using logic_compiler::blockfile::kLanguageLD;

constexpr UINT kListingGrowth = 1024;

// The checksums GetCheckSums gives after a run of the matrix test harness.
constexpr BYTE kHarnessChecksumByte = 0x12;
constexpr WORD kHarnessChecksumWord = 0x1234;

bool FileExists(const char* path) { return path && *path && access(path, F_OK) == 0; }

}  // namespace

// ---- construction -------------------------------------------------------

EBin_DecompileListInserter::EBin_DecompileListInserter(EVarDecDoc* varDec,
                                                       CList<int, int>* indexList,
                                                       HInstructionSet* set, HCpuDefinition* cpu,
                                                       EFolderDoc* folder,
                                                       EBlockIndexer* blockIndexer)
    : m_pInstructionSet(set),
      m_pVarDecDoc(varDec),
      m_pIndexList(indexList),
      m_pBlockIndexer(blockIndexer),
      m_pFolderDoc(folder) {
  m_nDecompTextFile = SornRegGetDebugInt("DecompTextFile", 0);
  m_nDecompTestHarness = SornRegGetDebugInt("DecompTestHarness", 0);
  m_dTwoPow23 = std::pow(2.0, 23);
  if (!set || !varDec || !folder || !cpu) {
    InternalError(kNullArgument);
    return;
  }
  m_pCpuDefinition = cpu;
  m_nPlcType = cpu->GetPlcType();
  try {
    m_pReporter = std::make_unique<EBin_ErrorReporter>();
    m_pHelper =
        std::make_unique<EBin_Compile_Helper>(set, m_nPlcType != kPlcTypeGeneration2 ? 1 : 0);
    if (m_nPlcType == kPlcTypeGeneration2)
      m_pDecoder = std::make_unique<EBin2_DeCompiler>(m_pHelper.get());
    else
      m_pDecoder = std::make_unique<EBin_DeCompiler>(m_pHelper.get());
    m_pInputReader = std::make_unique<GFileReaderWriter>();
    m_pVarDecExpert = std::make_unique<EVarDecDocExpertDecompile>(m_pVarDecDoc, m_pIndexList);
    if (m_nDecompTextFile) m_pDebugWriter = std::make_unique<GFileReaderWriter>();
  } catch (const std::bad_alloc&) {
    logic_compiler::ReportOutOfMemory(m_pReporter.get());
    // Freed in this order: the decoder uses the helper.
    m_pDebugWriter.reset();
    m_pVarDecExpert.reset();
    m_pInputReader.reset();
    m_pDecoder.reset();
    m_pHelper.reset();
    m_pReporter.reset();
    return;
  }
  m_pHelper->CreateInstructionProxy(m_pInstructionProxy);
  m_pHelper->CreateInstructionProxy(m_pLookAheadProxy);
  if (!m_pInstructionProxy || !m_pLookAheadProxy || !m_pHelper->Initialize(1))
    InternalError(kNotSetUp);
}

EBin_DecompileListInserter::~EBin_DecompileListInserter() {
  // Freed in this order: the files are closed before their readers go, the
  // decoder uses the helper, and the proxies go back to the helper before
  // the helper goes.
  CloseOpenFiles();
  m_pInputReader.reset();
  m_pDecoder.reset();
  m_pReporter.reset();
  m_pVarDecExpert.reset();
  m_pDebugWriter.reset();
  if (m_pHelper) {
    if (m_pInstructionProxy) m_pHelper->DestroyInstructionProxy(m_pInstructionProxy);
    if (m_pLookAheadProxy) m_pHelper->DestroyInstructionProxy(m_pLookAheadProxy);
    m_pHelper.reset();
  } else {
    InternalError(kNotSetUp);
  }
}

int EBin_DecompileListInserter::InternalError(logic_compiler::Fault why, int line) {
  return logic_compiler::InternalError(m_pReporter.get(), 0, why, kUnit, line);
}

int EBin_DecompileListInserter::ReportCode(unsigned code) {
  if (m_pReporter) m_pReporter->ReportError(code);
  return 0;
}

ReadResult EBin_DecompileListInserter::Reported(ReadResult read) {
  return logic_compiler::ReportRead(m_pReporter.get(), std::move(read), kUnit);
}

ReadResult EBin_DecompileListInserter::Outcome(int ok) {
  return ok ? ReadResult::Read() : Stopped();
}

void EBin_DecompileListInserter::CloseOpenFiles() {
  if (m_pDebugWriter) m_pDebugWriter->CloseFile();
  m_pDebugMemFile.reset();
  if (m_pInputReader) m_pInputReader->CloseFile();
  m_pInputMemFile.reset();
}

// ---- the public entries -------------------------------------------------

ReadResult EBin_DecompileListInserter::DeCompileBlock(EBlockDoc* block, const char* binaryPath,
                                                      EControlTextIndexer* indexer) {
  // The parts report as they go; what stopped the run is the first
  // numbered error among their reports.
  return logic_compiler::WithFirstNumber(DeCompile(block, binaryPath, indexer));
}

ReadResult EBin_DecompileListInserter::DeCompile(EBlockDoc* block, const char* binaryPath,
                                                 EControlTextIndexer* indexer) {
  if (!m_pHelper || !m_pDecoder || !m_pInputReader || !m_pReporter)
    return Reported(Failed(kNotSetUp));
  if (!indexer || !block) return Reported(Failed(kNullArgument));
  m_pControlTextIndexer = indexer;
  m_pBlockDoc = block;
  if (m_nDecompTestHarness) return Outcome(ExploreVorn(block));
  if (m_nPlcType < 0 || m_nPlcType > kPlcTypeLast) return Reported(Failed(kPlcTypeUnknown));

  m_dwSoftwareHeaderSize = 0;
  m_dwBlockHeaderSize = 0;
  m_pszBinaryPath = nullptr;
  m_pProgramList = nullptr;
  m_pszDebugTextFileName = nullptr;
  m_pDebugMemFile = nullptr;
  if (m_nDecompTextFile) TimeStampBegin();
  if (!m_pHelper->HelperIsInitialized(0)) m_pHelper->Initialize(0);
  m_ProxySetInfo = {m_pVarDecExpert.get(), m_pIndexList, m_pBlockDoc, m_pInstructionSet};

  try {
    m_strBinaryPath = FileExists(binaryPath)
                          ? CString(binaryPath)
                          : (m_pFolderDoc ? m_pFolderDoc->GetBinaryName(block) : CString());
    if (!FileExists(m_strBinaryPath)) return Reported(Failed(kNoBlockFile));
    m_pszBinaryPath = m_strBinaryPath;

    if (m_nDecompTextFile && m_pDebugWriter) {
      m_strDebugTextFileName = m_pFolderDoc->GetBinaryName(block);
      if (!LumoChangeExt(m_strDebugTextFileName, "Txt")) return Reported(Failed(kNoFileName));
      m_pszDebugTextFileName = m_strDebugTextFileName;
      m_pDebugMemFile = std::make_unique<CMemFile>(kListingGrowth);
      if (!m_pDebugWriter->SetCurrentFile(m_pDebugMemFile.get())) {
        m_pDebugMemFile.reset();
        return Failed(kListingNotWritten);
      }
      char version[64];
      std::snprintf(version, sizeof version, "\tKell Decompiler Version # = %d",
                    kDecompilerVersion);
      const CString attempt = CString("Attempting to decompile ") + m_pszBinaryPath;
      if (!m_pHelper->DebugTextLineOutput(m_pDebugWriter.get(), " ") ||
          !m_pHelper->DebugTextLineOutput(m_pDebugWriter.get(), attempt) ||
          !m_pHelper->DebugTextLineOutput(m_pDebugWriter.get(), " ") ||
          !m_pHelper->DebugTextLineOutput(m_pDebugWriter.get(), version) ||
          !m_pHelper->DebugTextLineOutput(m_pDebugWriter.get(), " ")) {
        CloseOpenFiles();
        return Reported(Failed(kListingNotWritten));
      }
    }

    if (ReadResult read = Reported(SetUpInputMemFile(m_pszBinaryPath)); !read.Ok()) {
      CloseOpenFiles();
      return read;
    }
    ReadResult result = DecompileLoadedFile();
    CloseOpenFiles();
    if (result.Ok() && m_nDecompTextFile) TimeStampEnd();
    return result;
  } catch (const std::bad_alloc&) {
    ReportCode(kErrOutOfMemory);
  } catch (const CException&) {
    ReportCode(kErrException);
  }
  CloseOpenFiles();
  return Reported(Failed(kStoppedByException));
}

ReadResult EBin_DecompileListInserter::ReadHeaders() {
  // The frame is read as every reader of a block file reads it; the steps
  // after it take what it found and write the listing's lines.
  ReadResult read = ReadBlockFrame();
  if (read.Ok()) read = GetPLCType();
  if (read.Ok()) read = GetBlockLanguage();
  if (read.Ok()) read = GetBlockType();
  if (read.Ok()) read = GetLockStatus();
  return Reported(std::move(read));
}

ReadResult EBin_DecompileListInserter::DecompileLoadedFile() {
  if (ReadResult read = ReadHeaders(); !read.Ok()) return read;
  auto* content = dynamic_cast<ETarvikListContent*>(m_pBlockDoc->GetBlockContent(1));
  m_pProgramList = content ? content->GetDataList() : nullptr;
  if (!m_pProgramList) return Reported(Failed(kNotSetUp));
  if (m_byBlockLanguage == kLanguageExternalC) return Reported(CreateCBlock());
  m_nIntLevel = -1;
  m_bAlwaysOnDropped = false;

  CFile* input = nullptr;
  if (!m_pInputReader->GetCurrentFile(input) || !input ||
      !m_pDecoder->BeginDecode(input, m_dwCodeStart, m_bHas24ByteHeader))
    return Reported(Failed(kDecodeNotBegun));
  if (m_pItemOffsets) m_pItemOffsets->clear();
  while (!m_pDecoder->IsAtEndOfCode() && m_pProgramList) {
    DWORD at = 0, after = 0;
    if (!m_pDecoder->GetReadPosition(at) ||
        !m_pHelper->SetThisInstructionProxyForThisId(0, m_pInstructionProxy) ||
        !m_pDecoder->DecodeNextInstruction(m_pInstructionProxy) ||
        !m_pDecoder->GetReadPosition(after) || !CreateInstruction(m_pInstructionProxy) ||
        !NoteExpansionRecords(after)) {
      // The compiler writes every record in one fixed shape, and every hint
      // record and expansion of an IL block too: code that is not of that
      // shape (a byte no record begins with, an address in no memory area,
      // records that contradict the code, a region outside memory, a record
      // cut off by the end) is a damaged file, not a fault of this library.
      // (A numbered error reported before, such as running out of memory,
      // stays the run's number.)
      m_pDecoder->ReportUnreadInstruction(at);
      return Stopped();
    }
    if (m_pItemOffsets) {
      // The items this instruction added (a builder may also take back or
      // merge the one before it).
      const auto count = static_cast<std::size_t>(m_pProgramList->GetCount());
      if (m_pItemOffsets->size() > count) m_pItemOffsets->resize(count);
      while (m_pItemOffsets->size() < count) m_pItemOffsets->push_back(at - m_dwSoftwareHeaderSize);
    }
  }
  // A listing the disk refuses is reported where it was written.
  return Outcome(!m_nDecompTextFile || WriteDebugTextFileToDisk(m_pszDebugTextFileName));
}

// The records a builder read on behind the instruction at `from` (an
// expansion's steps) name the first integer accumulator as the compile's
// use of it does: one that names it loads it (a hint declares, and loads
// nothing).
int EBin_DecompileListInserter::NoteExpansionRecords(DWORD from) {
  DWORD end = 0;
  if (m_nIntLevel >= 0 || m_wIntAccumMaxNesting == 0 || !m_pDecoder->GetReadPosition(end))
    return 1;
  for (DWORD at = from; at < end && m_nIntLevel < 0;) {
    if (!m_pDecoder->SetReadPosition(at) ||
        !m_pHelper->SetThisInstructionProxyForThisId(0, m_pLookAheadProxy) ||
        !m_pDecoder->DecodeNextInstruction(m_pLookAheadProxy) || !m_pDecoder->GetReadPosition(at))
      return InternalError(kDecodeNotBegun);
    // A hint names the regions; it loads nothing.
    if (m_pLookAheadProxy->id == kIdHint) continue;
    for (int k = 0; k < m_pLookAheadProxy->operandCount && k < kMaxProxyOperands; ++k) {
      const _OperandProxy* op = m_pLookAheadProxy->operands[k];
      if (op && op->area == m_dwIntAccumArea &&
          static_cast<WORD>(op->value & 0xFFFF) == m_wIntAccumStart)
        m_nIntLevel = 0;
    }
  }
  return m_pDecoder->SetReadPosition(end) ? 1 : InternalError(kDecodeNotBegun);
}

// The block file in memory read through the one reader of block files
// (base/ebin_blockfile_reader.h): the software and block headers' sizes,
// the code kind against this CPU, the language, the block type, the code's
// presence, the checksum pair over the file (a file cut short, even at the
// end of an instruction or right after its headers, or with a changed
// byte no longer matches it and is refused before its code is read) and
// the highest references.
ReadResult EBin_DecompileListInserter::ReadBlockFrame() {
  if (!m_pInputReader || !m_pCpuDefinition) return Failed(kNotSetUp);
  DWORD size = 0;
  if (!m_pInputReader->GetFileSize(size)) return Failed(kBlockFileNotRead);
  // Read where the file was read into memory (the reader's current file),
  // not copied out of it. The reader is left past the bytes, where reading
  // them would have left it.
  CFile* current = nullptr;
  const bool held = m_pInputReader->GetCurrentFile(current) && current == m_pInputMemFile.get();
  const std::vector<BYTE>* bytes = held ? &m_pInputMemFile->Data() : nullptr;
  if (!bytes || bytes->size() != size || !m_pInputReader->SetFilePosition(size))
    return Failed(kBlockFileNotRead);
  logic_compiler::blockfile::BlockFileFacts facts;
  if (ReadResult read = logic_compiler::blockfile::ReadBlockFile(*bytes, m_pCpuDefinition, facts);
      !read.Ok())
    return read;
  m_dwSoftwareHeaderSize = facts.headerAt;
  m_dwBlockHeaderSize = kBlockHeaderSize;
  m_dwCodeStart = facts.codeStart;
  m_bHas24ByteHeader = facts.preamble ? 1 : 0;
  m_byHeaderChecksum = facts.checksumByte;
  m_wHeaderChecksum = facts.checksumWord;
  m_byBlockLanguage = facts.language;
  m_bySoftwareInfo1 = facts.softwareInfo1;
  m_bySoftwareInfo2 = facts.softwareInfo2;
  if (m_pHelper) m_pHelper->SetSoftwareHeaderSize(m_dwSoftwareHeaderSize);
  return ReadResult::Read();
}

int EBin_DecompileListInserter::GetCheckSums(BYTE& checksumByte, WORD& checksumWord) {
  if (m_byHeaderChecksum == 0 && m_wHeaderChecksum == 0) return InternalError(kNoChecksums);
  checksumByte = m_byHeaderChecksum;
  checksumWord = m_wHeaderChecksum;
  return 1;
}

int EBin_DecompileListInserter::GetCheckSumsWithoutDecompile(EBlockDoc* block,
                                                             const char* binaryPath,
                                                             BYTE& checksumByte,
                                                             WORD& checksumWord) {
  if (!m_pFolderDoc) return InternalError(kNotSetUp);
  if (!block) return InternalError(kNullArgument);
  std::unique_ptr<GFileReaderWriter> reader;
  try {
    reader = std::make_unique<GFileReaderWriter>();
  } catch (const std::bad_alloc&) {
    return ReportCode(kErrOutOfMemory);
  }
  m_dwSoftwareHeaderSize = 0;
  m_dwBlockHeaderSize = 0;
  m_pszBinaryPath = nullptr;
  m_pProgramList = nullptr;
  if (m_pHelper && !m_pHelper->HelperIsInitialized(1)) m_pHelper->Initialize(1);
  m_pBlockDoc = block;
  int ok = 0;
  try {
    m_strBinaryPath =
        FileExists(binaryPath) ? CString(binaryPath) : m_pFolderDoc->GetBinaryName(block);
    m_pszBinaryPath = m_strBinaryPath;
    // The frame as every reader of a block file reads it; the pair is
    // handed out as stored (no decompile checks it against the code).
    DWORD size = 0;
    std::vector<BYTE> bytes;
    logic_compiler::blockfile::BlockFileFacts facts;
    ReadResult read = ReadResult::Read();
    if (!reader->OpenAndUseExistingFile(m_pszBinaryPath, GFileHandler::kRead)) {
      InternalError(kNoBlockFile);
    } else if (!reader->GetFileSize(size)) {
      read = Failed(kBlockFileNotRead);
    } else if (size == 0 || size > logic_compiler::blockfile::kMaxReadBlockFile) {
      read = damage::Damaged(damage::FileSize(size, logic_compiler::blockfile::kMaxReadBlockFile));
    } else if (bytes.resize(size),
               !reader->SetFilePosition(0) || !reader->ReadNumberOfBytes(bytes.data(), size)) {
      read = Failed(kBlockFileNotRead);
    } else if (read = logic_compiler::blockfile::ReadFrame(bytes, facts); read.Ok()) {
      m_dwSoftwareHeaderSize = facts.headerAt;
      m_dwBlockHeaderSize = kBlockHeaderSize;
      m_byHeaderChecksum = facts.checksumByte;
      m_wHeaderChecksum = facts.checksumWord;
      checksumByte = m_byHeaderChecksum;
      checksumWord = m_wHeaderChecksum;
      ok = 1;
    }
    if (!read.Ok()) read = Reported(std::move(read));
  } catch (const std::bad_alloc&) {
    ReportCode(kErrOutOfMemory);
  } catch (const CException&) {
    ReportCode(kErrException);
    InternalError(kStoppedByException);
  }
  reader->CloseFile();
  reader.reset();
  m_pszBinaryPath = nullptr;
  return ok;
}

// ---- input and listing --------------------------------------------------

ReadResult EBin_DecompileListInserter::SetUpInputMemFile(const char* path) {
  if (!m_pInputReader || !path || m_pInputMemFile) return Failed(kNotSetUp);
  GFileReaderWriter disk;
  DWORD size = 0;
  if (!disk.OpenAndUseExistingFile(path, GFileHandler::kRead) || !disk.GetFileSize(size))
    return Failed(kBlockFileNotRead);
  // An empty file is no block file; refused before it is read: no block
  // file is this large.
  if (size == 0 || size > kMaxBlockFileSize) {
    disk.CloseFile();
    return damage::Damaged(damage::FileSize(size, kMaxBlockFileSize));
  }
  std::vector<BYTE> buffer;
  try {
    m_pInputMemFile = std::make_unique<CMemFile>(kListingGrowth);
    buffer.resize(size);
  } catch (const std::bad_alloc&) {
    m_pInputMemFile.reset();
    return Failed(kBlockFileNotRead);
  }
  const bool ok = disk.ReadNumberOfBytes(buffer.data(), size) &&
                  m_pInputReader->SetCurrentFile(m_pInputMemFile.get()) &&
                  (m_pInputMemFile->Adopt(std::move(buffer)), true);  // bytes kept, not copied
  disk.CloseFile();
  if (!ok) {
    m_pInputReader->CloseFile();
    m_pInputMemFile.reset();
    return Failed(kBlockFileNotRead);
  }
  return ReadResult::Read();
}

int EBin_DecompileListInserter::WriteDebugTextFileToDisk(const char* name) {
  if (!m_pDebugWriter || !name || !m_pDebugMemFile) return 1;
  const std::vector<BYTE>& bytes = m_pDebugMemFile->Data();
  if (bytes.empty()) return InternalError(kListingNotWritten);
  // Written beside its target and renamed into place: never a half-written
  // listing under its name. The disk's refusal is the system's.
  int error = 0;
  if (platform::WriteWholeFile(name, bytes.data(), bytes.size(), &error)) return 1;
  logic_compiler::ReportWriteFailure(m_pReporter.get(), name, error);
  return 0;
}

int EBin_DecompileListInserter::TimeStampBegin() {
  if (!m_pReporter) return InternalError(kNotSetUp);
  m_pReporter->PostMessageA(CString("___Started Decompile @ ") +
                            logic_compiler::LocalMinutesSeconds());
  return 1;
}

int EBin_DecompileListInserter::TimeStampEnd() {
  if (!m_pReporter) return InternalError(kNotSetUp);
  m_pReporter->PostMessageA(CString("___Finished Decompile @ ") +
                            logic_compiler::LocalMinutesSeconds());
  return 1;
}

// ---- header readers -----------------------------------------------------

ReadResult EBin_DecompileListInserter::GetPLCType() {
  if (!m_pInputReader || !m_pCpuDefinition) return Failed(kNotSetUp);
  // The code kind matches this CPU (ReadBlockFrame refused another's).
  m_pHelper->SetKvtcFileType(m_nPlcType);
  if (!m_nDecompTextFile || !m_pDebugWriter || !m_pDebugMemFile) return ReadResult::Read();
  const char* text = m_nPlcType == kPlcTypeGeneration2 ? "   For an KTVC2"
                     : m_nPlcType <= kPlcTypeLast      ? "   For an KTVC3"
                                                       : "   For an Unknown PLC type";
  if (!m_pHelper->DebugTextLineOutput(m_pDebugWriter.get(), text))
    return Failed(kListingNotWritten);
  if (m_nPlcType < 0 || m_nPlcType > kPlcTypeLast) return Failed(kPlcTypeUnknown);
  if (!m_pHelper->DebugTextLineOutput(m_pDebugWriter.get(), "  "))
    return Failed(kListingNotWritten);
  return ReadResult::Read();
}

ReadResult EBin_DecompileListInserter::GetBlockLanguage() {
  // The language as ReadBlockFrame read it (an IL header read as LD is LD).
  if (!m_pBlockDoc || !m_pInputReader) return Failed(kNotSetUp);
  if (m_nDecompTextFile && m_pDebugWriter && m_pDebugMemFile) {
    bool ok = true;
    switch (m_byBlockLanguage) {
      case kLanguageIL:
        ok =
            m_pHelper->DebugTextLineOutput(m_pDebugWriter.get(),
                                           "   Block is written in IL Language") &&
            m_pHelper->DebugTextLineOutput(m_pDebugWriter.get(), " ") &&
            m_pHelper->DebugTextLineOutput(
                m_pDebugWriter.get(),
                "   Note: the IL block's structure is rebuilt from the hint") &&
            m_pHelper->DebugTextLineOutput(
                m_pDebugWriter.get(), "   records the compiler wrote; rung markers and comments") &&
            m_pHelper->DebugTextLineOutput(m_pDebugWriter.get(),
                                           "   of the source are not in the block file.") &&
            m_pHelper->DebugTextLineOutput(m_pDebugWriter.get(), " ");
        break;
      case kLanguageLD:
        ok = m_pHelper->DebugTextLineOutput(m_pDebugWriter.get(),
                                            "   Block is written in LD Language") &&
             m_pHelper->DebugTextLineOutput(m_pDebugWriter.get(), " ");
        break;
      default:
        ok = m_pHelper->DebugTextLineOutput(m_pDebugWriter.get(),
                                            "   Block is written as an External C Block") &&
             m_pHelper->DebugTextLineOutput(m_pDebugWriter.get(), " ");
        break;
    }
    if (!ok) return Failed(kListingNotWritten);
  }
  EBlockHeader* header = m_pBlockDoc->GetHeader();
  auto* basic = header ? dynamic_cast<EBasicProp*>(header->GetProperties(PROP_BASIC)) : nullptr;
  if (!basic) return Failed(kNoHeaderProperty);
  basic->SetBlockType(m_byBlockLanguage);
  return ReadResult::Read();
}

ReadResult EBin_DecompileListInserter::GetBlockType() {
  // The preamble's block type, which ReadBlockFrame found to be one of
  // the three, named in the listing.
  if (!m_bHas24ByteHeader) return ReadResult::Read();
  if (!m_pInputReader) return Failed(kNotSetUp);
  BYTE type = 0;
  if (!m_pInputReader->SetFilePosition(kPreambleTypeAt) || !m_pInputReader->ReadOneByte(type))
    return Failed(kBlockFileNotRead);
  const char* text = type == PROGRAM_BLOCK_SUBROUTINE   ? "   For a Subroutine Block"
                     : type == PROGRAM_BLOCK_EXTERNAL_C ? "   For a External C Block"
                     : type == PROGRAM_BLOCK_MAIN       ? "   For a Main Block"
                                                        : nullptr;
  if (m_nDecompTextFile && m_pDebugWriter && m_pDebugMemFile &&
      !m_pHelper->DebugTextLineOutput(m_pDebugWriter.get(),
                                      text ? text : "   For an unknown type Block"))
    return Failed(kListingNotWritten);
  // An unknown block type refuses the file whether the listing is on or not.
  return text ? ReadResult::Read()
              : damage::Damaged(
                    damage::WrongValue("the block type", kPreambleTypeAt, type, "14, 15 or 18"));
}

ReadResult EBin_DecompileListInserter::GetLockStatus() {
  if (!m_pInputReader || !m_pBlockDoc) return Failed(kNotSetUp);
  const DWORD h = m_dwSoftwareHeaderSize;
  BYTE status = 0, extra = 0, encryption = 0;
  BYTE password[3] = {};
  WORD stamp = 0;
  if (!m_pInputReader->SetFilePosition(h + kHdrLockStatus) ||
      !m_pInputReader->ReadOneByte(status) ||
      !m_pInputReader->ReadNumberOfBytes(password, sizeof password) ||
      !m_pInputReader->SetFilePosition(h + kHdrLockExtra) || !m_pInputReader->ReadOneByte(extra) ||
      !m_pInputReader->SetFilePosition(h + kHdrLockEncryption) ||
      !m_pInputReader->ReadOneByte(encryption) ||
      !m_pInputReader->SetFilePosition(h + kHdrLockTimeStamp) ||
      !m_pInputReader->ReadTwoByteWordByteSwapped(stamp))
    return Failed(kBlockFileNotRead);
  static_assert(kHdrPassword == kHdrLockStatus + 1, "the password follows the status byte");
  m_dwLockStatus = status;
  EBlockHeader* header = m_pBlockDoc->GetHeader();
  auto* lock = header ? dynamic_cast<ELockProp*>(header->GetProperties(PROP_LOCK)) : nullptr;
  if (!lock) return Failed(kNoHeaderProperty);
  BlockLockInfo info{};
  if (!lock->GetBlockLockInfo(&info)) info = BlockLockInfo{};
  info.reserved = 0;
  info.status = m_dwLockStatus;
  info.encryptedByte = encryption;
  std::memcpy(info.password, password, sizeof password);
  info.timeStamp = stamp;
  lock->SetLockInfoAndConvert(&info, extra);
  return ReadResult::Read();
}

ReadResult EBin_DecompileListInserter::CreateCBlock() {
  if (!m_pProgramList || !m_pInputReader) return Failed(kNotSetUp);
  ExternalBlockHeaderRecord record{};
  // What the image header gets wrong, read from the file in memory.
  const auto imageRefused = [this] {
    static const std::vector<BYTE> kNone;
    return damage::Damaged(
        damage::ImageHeader(m_pInputMemFile ? m_pInputMemFile->Data() : kNone, m_dwCodeStart));
  };
  // The image header must describe an image inside the file (a last-page
  // count below 512, at least one page): anything else is a damaged file.
  if (!GetExternalFileHeaderStruct(m_pInputReader.get(), &record, m_dwCodeStart))
    return imageRefused();
  if (!m_pInputReader->SetFilePosition(m_dwCodeStart)) return Failed(kBlockFileNotRead);
  DWORD size = DWORD{record.pageCount} * kExternalPageSize;
  if (record.lastPageBytes != 0) size = size + record.lastPageBytes - kExternalPageSize;
  DWORD fileSize = 0;
  if (!m_pInputReader->GetFileSize(fileSize)) return Failed(kBlockFileNotRead);
  if (record.lastPageBytes >= kExternalPageSize || size == 0 || fileSize < m_dwCodeStart ||
      size > fileSize - m_dwCodeStart)
    return imageRefused();
  std::vector<BYTE> image;
  try {
    image.resize(size);
  } catch (const std::bad_alloc&) {
    return Refuse(kErrOutOfMemory);
  }
  if (!m_pInputReader->ReadNumberOfBytes(image.data(), size)) return Failed(kBlockFileNotRead);
  EBlockHeader* header = m_pBlockDoc->GetHeader();
  auto* c = header ? dynamic_cast<ECProp*>(header->GetProperties(PROP_C)) : nullptr;
  const EBYTESTREAM stream{image.data(), size};
  if (!c || !c->InitStream(&stream)) return Failed(kNoHeaderProperty);
  if (m_nDecompTextFile) {
    if (!m_pszBinaryPath) return Failed(kNotSetUp);
    CString copy = m_pszBinaryPath;
    if (!LumoChangeExt(copy, "cex")) return Failed(kNoFileName);
    // The image the disk refuses (full, file-size limit) is named with the
    // system's reason.
    if (int error = 0; !platform::WriteWholeFile(copy.GetString(), image.data(), size, &error))
      return logic_compiler::WriteRefused(copy.GetString(), error);
  }
  return ReadResult::Read();
}

int EBin_DecompileListInserter::ExploreVorn(EBlockDoc* block) {
  // A harness run hands out these checksums (GetCheckSums).
  m_byHeaderChecksum = kHarnessChecksumByte;
  m_wHeaderChecksum = kHarnessChecksumWord;
  // Both exist here (DeCompileBlock checks them), so the harness uses them as they are.
  return logic_compiler::RunMatrixTestHarness(block, m_pVarDecDoc, m_pIndexList, m_pInstructionSet,
                                              m_pFolderDoc, m_pBlockIndexer, m_pControlTextIndexer,
                                              m_pReporter, m_pHelper)
                 .Ok()
             ? 1
             : 0;
}
