// ebin_archivechecksum.h - EBin_ArchiveChecksum: the checksum field of
// project archives (ZIP): a 10-byte extra field holding the company field
// and a block checksum pair inserted into the archive's first local
// header, and the pair, the entry names and per-entry values read back.
// Layer: library (logic_compiler), archive/: uses base/ only.
#pragma once

#include <cstddef>
#include <memory>

#include "base/ebin_errorreporter.h"
#include "base/ebin_export.h"
#include "base/ebin_readresult.h"
#include "mfc/afx.h"

class EBIN_EXPORT EBin_ArchiveChecksum {
 public:
  // The largest project archive the archive functions read: it is held in
  // memory twice while it is rewritten (project archives are far smaller),
  // and the limit keeps every raised offset inside the format's 32 bits.
  static constexpr std::size_t kMaxArchiveBytes = std::size_t{256} << 20;

  // Its own reporter (the console's messages and internal errors).
  EBin_ArchiveChecksum();
  ~EBin_ArchiveChecksum();
  EBin_ArchiveChecksum(const EBin_ArchiveChecksum&) = delete;
  EBin_ArchiveChecksum& operator=(const EBin_ArchiveChecksum&) = delete;

  int IncreaseZippedFileDirectoryOffsets(CFile* file);
  int InsertZippedFileExtraFieldValues(CFile* file, BYTE& checksumByte, WORD& checksumWord);
  int InsertZippedFileExtraFieldValues(const char* path, BYTE& checksumByte, WORD& checksumWord);
  int GetMasterChecksumsForQebZipFile(CFile* file, BYTE& checksumByte, WORD& checksumWord);
  int GetMasterChecksumsForQebZipFile(const char* path, BYTE& checksumByte, WORD& checksumWord);
  int GetZippedChecksums(CFile* file, std::unique_ptr<CStringArray>& names,
                         std::unique_ptr<CDWordArray>& values);
  int GetZippedChecksums(const char* path, std::unique_ptr<CStringArray>& names,
                         std::unique_ptr<CDWordArray>& values);
  int GetZippedFileSizes(CFile* file, std::unique_ptr<CStringArray>& names,
                         std::unique_ptr<CDWordArray>& sizes);
  int GetZippedFileSizes(const char* path, std::unique_ptr<CStringArray>& names,
                         std::unique_ptr<CDWordArray>& sizes);
  // The three operations on an archive named by path, each reporting what
  // stopped it once: stamped (the console tells the stamped size), its
  // stamped pair read, or its entries listed (names with their first four
  // data bytes, or with their compressed sizes); else refused with the
  // text the console was told (a file that would not open, a replacement
  // the disk refused; empty for none) and, for a failure of the library or
  // of the archive, the source line of the internal-error procedure. The
  // int overloads above answer these as 1 or 0 (GetZippedFileSizes with a
  // path answers 1 in every case).
  [[nodiscard]] logic_compiler::ReadResult StampZippedFile(const char* path, BYTE& checksumByte,
                                                           WORD& checksumWord);
  [[nodiscard]] logic_compiler::ReadResult ReadZippedStamp(const char* path, BYTE& checksumByte,
                                                           WORD& checksumWord);
  [[nodiscard]] logic_compiler::ReadResult ListZippedFile(const char* path, bool sizes,
                                                          std::unique_ptr<CStringArray>& names,
                                                          std::unique_ptr<CDWordArray>& values);
  // Reads the archive at path for the use (stamping, reading the stamped
  // pair, listing): read, or refused with a short text naming what keeps it
  // from the use (the file's own reason, strerror, when it cannot be read).
  enum class ZipUse { kStamp, kRead, kList };
  [[nodiscard]] static logic_compiler::ReadResult CheckZippedFile(const char* path, ZipUse use);
  // The same for an archive's bytes (no file checks).
  [[nodiscard]] static logic_compiler::ReadResult CheckZippedFile(const BYTE* data,
                                                                  std::size_t size, ZipUse use);

 private:
  std::unique_ptr<EBin_ErrorReporter> m_pReporter;
  // The company text the last stamp or read loaded (message 6107).
  CString m_strCompanyField;
};
