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

#include "base/ebin_checksumcalc.h"
#include "base/ebin_clocktext.h"
#include "base/ebin_ids.h"
#include "decompile/ebin_blockfile_damage.h"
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

using logic_compiler::ebin_ids::kErrOutOfMemory;
using logic_compiler::ebin_ids::kErrException;
using logic_compiler::ebin_ids::kErrWrongCpu;
using logic_compiler::ebin_ids::kErrUnsupportedBlock;
using logic_compiler::ebin_ids::kErrLanguage;

// Software headers, as four bytes read most significant first.
constexpr DWORD kMagicVova = 0x564F5641;  // "VOVA"
constexpr DWORD kMagicC47f = 0x43343746;  // "C47F"
constexpr DWORD kMagicRwfi = 0x52574649;  // "RWFI"
constexpr char kRwfile[] = "RWFILE";
// The 102-byte header's version word must be at least this.
constexpr WORD kMinLongHeaderVersion = 8;
// A file without software header starts with this byte, or has this one
// at offset 4.
constexpr BYTE kBareHeaderFirstByte = 2, kBareHeaderAltByte4 = 0x78;

// Block-header offsets (relative to the software header).
using logic_compiler::blockfile::kHdrChecksumByte;
using logic_compiler::blockfile::kHdrChecksumWord;
using logic_compiler::blockfile::kHdrCompany;
using logic_compiler::blockfile::kPlcTypeGeneration2;
using logic_compiler::blockfile::kPlcTypeLast;
constexpr DWORD kHdrSize = 4, kHdrLanguage = 12, kHdrIlAsLd = 13, kHdrSize2 = 16,
                kHdrSoftwareInfo1 = 18, kHdrSoftwareInfo2 = 19, kHdrCodeGeneration = 24,
                kHdrLockStatus = 30, kHdrPassword = 31, kHdrLockExtra = 35, kHdrLockEncryption = 39,
                kHdrLockTimeStamp = 60;
using logic_compiler::blockfile::kPreambleTypeAt;

using logic_compiler::blockfile::kLanguageExternalC;
using logic_compiler::blockfile::kLanguageIL;
using logic_compiler::blockfile::kLanguageLD;
constexpr BYTE kSoftwareInfoIlAsLd = 2;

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
  ReadResult read = GetHeaderSizes(nullptr);
  if (read.Ok()) read = SetInternalCheckSums(nullptr);
  if (read.Ok()) read = GetPLCType();
  if (read.Ok()) read = GetBlockLanguage();
  if (read.Ok()) read = GetSoftwareInfo();
  if (read.Ok()) read = GetBlockType();
  if (read.Ok()) read = GetLockStatus();
  return Reported(std::move(read));
}

ReadResult EBin_DecompileListInserter::DecompileLoadedFile() {
  if (ReadResult read = ReadHeaders(); !read.Ok()) return read;
  auto* content = dynamic_cast<ETarvikListContent*>(m_pBlockDoc->GetBlockContent(1));
  m_pProgramList = content ? content->GetDataList() : nullptr;
  if (!m_pProgramList) return Reported(Failed(kNotSetUp));

  if (ReadResult read = Reported(CheckBlockChecksums()); !read.Ok()) return read;
  if (m_byBlockLanguage == kLanguageExternalC) return Reported(CreateCBlock());

  CFile* input = nullptr;
  if (!m_pInputReader->GetCurrentFile(input) || !input ||
      !m_pDecoder->BeginDecode(input, m_dwCodeStart, m_bHas24ByteHeader))
    return Reported(Failed(kDecodeNotBegun));
  if (m_pItemOffsets) m_pItemOffsets->clear();
  while (!m_pDecoder->IsAtEndOfCode() && m_pProgramList) {
    DWORD at = 0;
    if (!m_pDecoder->GetReadPosition(at) ||
        !m_pHelper->SetThisInstructionProxyForThisId(0, m_pInstructionProxy) ||
        !m_pDecoder->DecodeNextInstruction(m_pInstructionProxy) ||
        !CreateInstruction(m_pInstructionProxy)) {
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

// A block file behind the 24-byte software header carries the checksum
// pair of everything from the company field on: a file cut short (even at
// the end of an instruction, or right after its headers) or with a changed
// byte no longer matches it and is refused before its code is read, rather
// than read as a shorter or other block (a pair of zeros stands for no
// checksums). A block file always ends with its end instruction, so one
// without code is refused too.
ReadResult EBin_DecompileListInserter::CheckBlockChecksums() {
  if (!m_pInputReader) return Failed(kNotSetUp);
  DWORD size = 0;
  if (!m_pInputReader->GetFileSize(size)) return Failed(kBlockFileNotRead);
  if (m_byBlockLanguage != kLanguageExternalC && size <= m_dwCodeStart)
    return damage::Damaged(damage::NoCode(m_dwCodeStart));
  // A pair of zeros stands for no checksums (as GetCheckSums has it).
  if (!m_bHas24ByteHeader || (m_byHeaderChecksum == 0 && m_wHeaderChecksum == 0))
    return ReadResult::Read();
  const DWORD start = m_dwSoftwareHeaderSize + kHdrCompany;
  if (size < start) return damage::Damaged(damage::PastTheEnd("the block header", start, size));
  // Summed where the file was read into memory (the reader's current file),
  // not copied out of it: a block file is 64 KiB, and the copy's pages would
  // be fresh ones. The reader is left past the bytes, where reading them
  // would have left it.
  CFile* current = nullptr;
  const bool held = m_pInputReader->GetCurrentFile(current) && current == m_pInputMemFile.get();
  const std::vector<BYTE>* bytes = held ? &m_pInputMemFile->Data() : nullptr;
  if (!bytes || bytes->size() != size || !m_pInputReader->SetFilePosition(size))
    return Failed(kBlockFileNotRead);
  std::uint8_t b = 0;
  std::uint16_t w = 0;
  logic_compiler::ComputeBlockChecksum(std::span<const BYTE>(*bytes).subspan(start), b, w);
  if (b != m_byHeaderChecksum || w != m_wHeaderChecksum)
    return damage::Damaged(damage::ChecksumMismatch(*bytes, m_dwSoftwareHeaderSize,
                                                    m_byBlockLanguage != kLanguageExternalC,
                                                    m_byHeaderChecksum, m_wHeaderChecksum));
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
    ReadResult read = ReadResult::Read();
    if (!reader->OpenAndUseExistingFile(m_pszBinaryPath, GFileHandler::kRead)) {
      InternalError(kNoBlockFile);
    } else if (!(read = GetHeaderSizes(reader.get())).Ok() ||
               !(read = SetInternalCheckSums(reader.get())).Ok()) {
      read = Reported(std::move(read));
    } else {
      checksumByte = m_byHeaderChecksum;
      checksumWord = m_wHeaderChecksum;
      ok = 1;
    }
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

ReadResult EBin_DecompileListInserter::GetHeaderSizes(GFileReaderWriter* reader) {
  if (!reader) reader = m_pInputReader.get();
  if (!reader) return Failed(kNotSetUp);
  DWORD fileSize = 0;
  DWORD magic = 0;
  if (!reader->GetFileSize(fileSize)) return Failed(kBlockFileNotRead);
  // The magic field must be there to be read at all.
  if (fileSize < 8) return damage::Damaged(damage::PastTheEnd("the preamble's magic", 8, fileSize));
  if (!reader->SetFilePosition(4) || !reader->ReadFourByteDwordNormal(magic))
    return Failed(kBlockFileNotRead);
  m_dwBlockHeaderSize = kBlockHeaderSize;
  m_dwSoftwareHeaderSize = 0;
  if (magic == kMagicVova || magic == kMagicC47f) {
    m_dwSoftwareHeaderSize = kShortSoftwareHeader;
    m_bHas24ByteHeader = 1;
  } else if (magic == kMagicRwfi) {
    m_dwSoftwareHeaderSize = kLongSoftwareHeader;
    m_bHas24ByteHeader = 0;
    WORD ignored = 0, version = 0;
    if (fileSize < 12)
      return damage::Damaged(
          damage::PastTheEnd("the software header's version word", 12, fileSize));
    if (!reader->SetFilePosition(8) || !reader->ReadTwoByteWordByteSwapped(ignored) ||
        !reader->ReadTwoByteWordByteSwapped(version))
      return Failed(kBlockFileNotRead);
    if (version < kMinLongHeaderVersion) return Refuse(kErrUnsupportedBlock);
  } else {
    BYTE first = 0, fourth = 0;
    if (!reader->SetFilePosition(0) || !reader->ReadOneByte(first) || !reader->SetFilePosition(4) ||
        !reader->ReadOneByte(fourth))
      return Failed(kBlockFileNotRead);
    if (first != kBareHeaderFirstByte && fourth != kBareHeaderAltByte4)
      return damage::Damaged(damage::UnknownMagic(magic));
  }
  m_dwCodeStart = m_dwSoftwareHeaderSize + m_dwBlockHeaderSize;
  // Both headers must be in the file before any of their fields is read.
  if (fileSize < m_dwCodeStart)
    return damage::Damaged(damage::PastTheEnd("the block header", m_dwCodeStart, fileSize));
  WORD size1 = 0, size2 = 0;
  if (!reader->SetFilePosition(m_dwSoftwareHeaderSize + kHdrSize) ||
      !reader->ReadTwoByteWordByteSwapped(size1) ||
      !reader->SetFilePosition(m_dwSoftwareHeaderSize + kHdrSize2) ||
      !reader->ReadTwoByteWordByteSwapped(size2))
    return Failed(kBlockFileNotRead);
  if (size1 != kBlockHeaderSize)
    return damage::Damaged(damage::WrongValue("the block header's size",
                                              m_dwSoftwareHeaderSize + kHdrSize, size1, "120"));
  if (size2 != kBlockHeaderSize)
    return damage::Damaged(damage::WrongValue("the block header's second size",
                                              m_dwSoftwareHeaderSize + kHdrSize2, size2, "120"));
  if (m_pHelper) m_pHelper->SetSoftwareHeaderSize(m_dwSoftwareHeaderSize);
  return ReadResult::Read();
}

ReadResult EBin_DecompileListInserter::SetInternalCheckSums(GFileReaderWriter* reader) {
  if (!reader) reader = m_pInputReader.get();
  if (!reader) return Failed(kNotSetUp);
  BYTE b = 0;
  WORD w = 0;
  if (!reader->SetFilePosition(m_dwSoftwareHeaderSize + kHdrChecksumByte) ||
      !reader->ReadOneByte(b) ||
      !reader->SetFilePosition(m_dwSoftwareHeaderSize + kHdrChecksumWord) ||
      !reader->ReadTwoByteWordByteSwapped(w))
    return Failed(kBlockFileNotRead);
  m_byHeaderChecksum = b;
  m_wHeaderChecksum = w;
  return ReadResult::Read();
}

ReadResult EBin_DecompileListInserter::GetPLCType() {
  if (!m_pInputReader || !m_pCpuDefinition) return Failed(kNotSetUp);
  // The generation-3 databases: the two named ones, and the sets the
  // database derives from them (which carry their generation).
  const CString db = m_pCpuDefinition->GetDbFilename();
  const HInstructionSet* cpuSet = m_pCpuDefinition->GetInstructionSet();
  const bool known =
      db == "moxinstr" || db == "kvqinstr" || (cpuSet && cpuSet->GetGeneration() == 3);
  BYTE generation = 0;
  if (!m_pInputReader->SetFilePosition(m_dwSoftwareHeaderSize + kHdrCodeGeneration) ||
      !m_pInputReader->ReadOneByte(generation))
    return Failed(kBlockFileNotRead);
  if (generation == 0 && (m_nPlcType != kPlcTypeGeneration2 || known)) return Refuse(kErrWrongCpu);
  if (generation == 1 && (m_nPlcType == kPlcTypeGeneration2 || !known)) return Refuse(kErrWrongCpu);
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

ReadResult EBin_DecompileListInserter::GetSoftwareInfo() {
  if (!m_pInputReader) return Failed(kNotSetUp);
  BYTE info1 = 0, info2 = 0;
  if (!m_pInputReader->SetFilePosition(m_dwSoftwareHeaderSize + kHdrSoftwareInfo1) ||
      !m_pInputReader->ReadOneByte(info1) ||
      !m_pInputReader->SetFilePosition(m_dwSoftwareHeaderSize + kHdrSoftwareInfo2) ||
      !m_pInputReader->ReadOneByte(info2))
    return Failed(kBlockFileNotRead);
  m_bySoftwareInfo1 = info1;
  m_bySoftwareInfo2 = info2;
  return ReadResult::Read();
}

ReadResult EBin_DecompileListInserter::GetBlockLanguage() {
  if (!m_pBlockDoc || !m_pInputReader) return Failed(kNotSetUp);
  BYTE language = 0;
  if (!m_pInputReader->SetFilePosition(m_dwSoftwareHeaderSize + kHdrLanguage) ||
      !m_pInputReader->ReadOneByte(language))
    return Failed(kBlockFileNotRead);
  m_byBlockLanguage = language;
  if (m_byBlockLanguage == kLanguageIL) {
    BYTE ilAsLd = 0;
    char six[6] = {};
    if (!m_pInputReader->SetFilePosition(m_dwSoftwareHeaderSize + kHdrIlAsLd) ||
        !m_pInputReader->ReadOneByte(ilAsLd) || !m_pInputReader->SetFilePosition(4) ||
        !m_pInputReader->ReadNumberOfBytes(six, sizeof six))
      return Failed(kBlockFileNotRead);
    if (ilAsLd != 0 || std::memcmp(six, kRwfile, sizeof six) == 0) {
      m_byBlockLanguage = kLanguageLD;
    } else {
      if (ReadResult read = GetSoftwareInfo(); !read.Ok()) return read;
      if (m_bySoftwareInfo1 == kSoftwareInfoIlAsLd) m_byBlockLanguage = kLanguageLD;
    }
  }
  if (m_byBlockLanguage == 0 && m_dwSoftwareHeaderSize == kLongSoftwareHeader)
    m_byBlockLanguage = kLanguageLD;
  // A language still 0 is no language this compiler writes, as is one above
  // external C.
  if (m_byBlockLanguage == 0 || m_byBlockLanguage > kLanguageExternalC) return Refuse(kErrLanguage);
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
  // A pair of zeros stands for no checksums (as GetCheckSums has it).
  if (!m_bHas24ByteHeader || (m_byHeaderChecksum == 0 && m_wHeaderChecksum == 0)) return ReadResult::Read();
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
