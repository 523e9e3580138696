// ebin_archivechecksum.cpp - EBin_ArchiveChecksum: the checksum field of
// project archives (ZIP). A 10-byte extra field holding the company field
// and a block checksum pair is inserted into the archive's first local
// header, every offset the insertion moves is raised by 10, and the pair,
// the entry names and per-entry values are read back for the host.
// Layer: library (logic_compiler), archive/: uses base/ only.
//
// An archive is outside input. It is read whole into memory and examined
// by a checked reader over (data, size): local headers, central directory
// and end record must lie inside the archive and agree with one another,
// or the operation is refused before anything is written. A stamped
// archive is built in memory and then written in one piece: through a
// temporary file renamed into place for the path overloads.
#include "archive/ebin_archivechecksum.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "base/ebin_checksumcalc.h"
#include "base/ebin_compilehelper.h"
#include "base/ebin_ids.h"
#include "base/ebin_language.h"
#include "base/ebin_readresult.h"
#include "lumo/gfile.h"
#include "platform/stagedfile.h"

namespace {

using Bytes = std::vector<BYTE>;
using logic_compiler::ReadResult;

using logic_compiler::Fault;

// Why an operation on an archive fails.
constexpr Fault kNoArchive{"no archive file is given"};
constexpr Fault kNoReporter{"the archive's reporter is not made"};
constexpr Fault kNoMemory{"no memory for the archive"};
constexpr Fault kArchiveNotOpened{"the archive does not open"};
constexpr Fault kArchiveNotRead{"the archive cannot be read whole"};
constexpr Fault kArchiveNotChecked{"the archive's records do not pass their checks"};
constexpr Fault kArchiveNotListed{"the archive's entries cannot be listed"};
constexpr Fault kNoChecksumField{"the archive carries no checksum field"};
constexpr Fault kArchiveNotWritten{"the archive cannot be written back"};
constexpr Fault kArchiveNotReplaced{"the stamped archive cannot take the old one's place"};
constexpr Fault kSeveralNames{"the archive is one file under several names"};

// The internal-error procedure of the archive operations; the failure value 0.
int Fail(EBin_ErrorReporter* reporter, Fault why, int line = __builtin_LINE()) {
  return logic_compiler::InternalError(reporter, 0, why, logic_compiler::kUnitCompileHelper, line);
}

// Record signatures.
constexpr DWORD kSigLocalHeader = 0x04034b50;
constexpr DWORD kSigCentralHeader = 0x02014b50;
constexpr DWORD kSigEndRecord = 0x06054b50;
// Local file header: fixed part and field offsets.
constexpr std::size_t kLocalFixedBytes = 30;
constexpr std::size_t kLocalFlags = 6, kLocalCompressedSize = 18, kLocalNameLength = 26,
                      kLocalExtraLength = 28;
// Central directory file header.
constexpr std::size_t kCentralFixedBytes = 46;
constexpr std::size_t kCentralNameLength = 28, kCentralExtraLength = 30,
                      kCentralCommentLength = 32, kCentralLocalOffset = 42;
// End of central directory record.
constexpr std::size_t kEndFixedBytes = 22;
constexpr std::size_t kEndDiskEntries = 8, kEndTotalEntries = 10, kEndCentralSize = 12,
                      kEndCentralOffset = 16, kEndCommentLength = 20;
// A compressed size of 0 is taken only after a local header with this flag.
constexpr WORD kFlagSizeZeroAllowed = 0x0004;
// The inserted extra field: id, data size, company field, checksum pair.
constexpr WORD kExtraFieldId = 0x5A58;
constexpr WORD kExtraFieldDataSize = 6;
constexpr std::size_t kExtraFieldBytes = 10;
constexpr std::size_t kExtraCompany = 4, kExtraChecksumByte = 7, kExtraChecksumWord = 8;
constexpr std::size_t kCompanyChars = 3;
// The first bytes of an entry's data that GetZippedChecksums lists.
constexpr std::size_t kFirstDataBytes = 4;
constexpr std::size_t kMaxArchiveBytes = EBin_ArchiveChecksum::kMaxArchiveBytes;
// The end record counts the entries of an archive in 16 bits.
constexpr std::size_t kMaxEntries = 0xFFFF;
using logic_compiler::ebin_ids::kMessageArchiveSize;
constexpr char kArchiveSizeFallback[] = "Archive size with checksum field: %u bytes.";
using logic_compiler::ebin_ids::kMessageCompanyField;
constexpr const char* kDefaultCompany = EBin_Compile_Helper::kDefaultCompany;

// Checked little-endian reads over the archive's bytes.
class ArchiveReader {
 public:
  explicit ArchiveReader(std::span<const BYTE> data) : data_(data) {}
  std::size_t size() const { return data_.size(); }
  // n bytes from at lie inside the archive.
  bool Has(std::size_t at, std::size_t n) const {
    return at <= data_.size() && n <= data_.size() - at;
  }
  bool U16(std::size_t at, WORD& v) const {
    if (!Has(at, 2)) return false;
    v = static_cast<WORD>(data_[at] | (data_[at + 1] << 8));
    return true;
  }
  bool U32(std::size_t at, DWORD& v) const {
    if (!Has(at, 4)) return false;
    v = static_cast<DWORD>(data_[at]) | (static_cast<DWORD>(data_[at + 1]) << 8) |
        (static_cast<DWORD>(data_[at + 2]) << 16) | (static_cast<DWORD>(data_[at + 3]) << 24);
    return true;
  }
  const BYTE* At(std::size_t at) const { return data_.data() + at; }

 private:
  std::span<const BYTE> data_;
};

void Put16(Bytes& b, std::size_t at, WORD v) {
  b[at] = static_cast<BYTE>(v);
  b[at + 1] = static_cast<BYTE>(v >> 8);
}

void Put32(Bytes& b, std::size_t at, DWORD v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<BYTE>(v >> (8 * i));
}

struct LocalEntry {
  std::size_t header = 0;  // position of the local header
  std::size_t name = 0;    // position of the file name
  WORD nameLength = 0;
  DWORD compressedSize = 0;
  DWORD firstBytes = 0;  // the first four bytes of the data, little-endian
};

// An empty entry, named by its 1-based number.
ReadResult EmptyEntry(std::size_t number) {
  return ReadResult::Refused(
      "entry " + std::to_string(number) +
      " is empty (0 bytes of data), which is taken only after an entry flagged with bit 2 "
      "(value 4); leave the empty file out of the archive");
}

// An entry after the first that the walk cannot take: one whose header
// holds its fixed part and a compressed size of 0 (as the size reads while
// the signature is another) is named empty, any other cut off.
ReadResult LaterEntryRefused(const ArchiveReader& r, std::size_t at, std::size_t index,
                             DWORD compressedSize) {
  if (r.Has(at, kLocalFixedBytes) && compressedSize == 0) return EmptyEntry(index + 1);
  return ReadResult::Refused("cut off, or a record that is no entry");
}

// The fields of a local header that every reader checks: the signature,
// the compressed-size rule, a name, and name and extra field inside the
// archive; a refusal names what failed, for the first entry (index 0) in
// words of its own. sizeZeroAllowed carries the flag rule across the walk.
ReadResult ReadLocalHeader(const ArchiveReader& r, std::size_t at, std::size_t index,
                           bool& sizeZeroAllowed, LocalEntry& entry, WORD& extraLength) {
  const bool first = index == 0;
  DWORD sig = 0;
  WORD flags = 0;
  if (!r.U32(at, sig) || sig != kSigLocalHeader) {
    if (first) return ReadResult::Refused("not a ZIP archive (no entry at its start)");
    return LaterEntryRefused(r, at, index, entry.compressedSize);
  }
  if (!r.Has(at, kLocalFixedBytes)) {
    if (first) return ReadResult::Refused("cut off in its first entry");
    return LaterEntryRefused(r, at, index, entry.compressedSize);
  }
  r.U16(at + kLocalFlags, flags);
  r.U32(at + kLocalCompressedSize, entry.compressedSize);
  r.U16(at + kLocalNameLength, entry.nameLength);
  r.U16(at + kLocalExtraLength, extraLength);
  if (flags & kFlagSizeZeroAllowed) sizeZeroAllowed = true;
  if (first && entry.nameLength == 0) return ReadResult::Refused("the first entry has no name");
  if (entry.compressedSize == 0 && !sizeZeroAllowed) return EmptyEntry(index + 1);
  if (entry.nameLength == 0) return LaterEntryRefused(r, at, index, entry.compressedSize);
  entry.header = at;
  entry.name = at + kLocalFixedBytes;
  if (r.Has(entry.name, std::size_t{entry.nameLength} + extraLength)) return ReadResult::Read();
  if (first) return ReadResult::Refused("cut off in its first entry");
  return LaterEntryRefused(r, at, index, entry.compressedSize);
}

// Walks the local headers from the start of the archive. Ends at the
// central directory (central = its position, found) or where an entry's
// data ends at the end of the archive (central = 0). An entry whose data
// runs past the end, a signature that is neither, a header cut off, or
// more entries than the end record can count is refused.
ReadResult WalkLocalHeaders(const ArchiveReader& r, std::vector<LocalEntry>& entries,
                            std::size_t& central) {
  central = 0;
  bool sizeZeroAllowed = false;
  const auto tooMany = [] {
    return ReadResult::Refused("more than " + std::to_string(kMaxEntries) + " entries");
  };
  for (std::size_t at = 0;;) {
    DWORD sig = 0;
    if (!r.U32(at, sig)) {
      if (entries.size() >= kMaxEntries) return tooMany();
      return ReadResult::Refused("cut off, or a record that is no entry");
    }
    if (sig == kSigCentralHeader) {
      central = at;
      return ReadResult::Read();
    }
    if (entries.size() >= kMaxEntries) return tooMany();
    LocalEntry e;
    WORD extraLength = 0;
    if (ReadResult read = ReadLocalHeader(r, at, entries.size(), sizeZeroAllowed, e, extraLength);
        !read.Ok())
      return read;
    const std::size_t data = e.name + e.nameLength + extraLength;
    if (!r.Has(data, e.compressedSize))
      return ReadResult::Refused("cut off, or a record that is no entry");
    // An entry shorter than four bytes gives what it has; nothing beyond
    // its data is read.
    const std::size_t n = std::min<std::size_t>(kFirstDataBytes, e.compressedSize);
    for (std::size_t i = 0; i < n; ++i) e.firstBytes |= DWORD{*r.At(data + i)} << (8 * i);
    entries.push_back(e);
    at = data + e.compressedSize;
    if (at >= r.size()) return ReadResult::Read();
  }
}

// An archive's directory, read or refused with what is wrong: every
// central entry names a local header the walk met, once, under the same
// name; every local entry is listed; the end record counts the entries,
// gives the directory's size and position as they are. When raised is
// given (a copy of the archive), every central-directory offset of a local
// header after the first one and the end record's offset of the directory
// are raised there by kExtraFieldBytes.
ReadResult CheckDirectory(const ArchiveReader& r, const std::vector<LocalEntry>& entries,
                          std::size_t central, Bytes* raised) {
  const auto refused = [](std::string text) { return ReadResult::Refused(std::move(text)); };
  DWORD sig = 0;
  if (!r.U32(central, sig) || sig != kSigCentralHeader) return refused("no central directory");
  std::vector<bool> listed(entries.size(), false);
  std::size_t count = 0;
  std::size_t at = central;
  for (;;) {
    if (!r.U32(at, sig)) return refused("cut off inside the central directory");
    if (sig == kSigEndRecord) break;
    if (sig != kSigCentralHeader)
      return refused("a record other than a directory entry inside the central directory");
    if (!r.Has(at, kCentralFixedBytes)) return refused("cut off inside the central directory");
    WORD n = 0, m = 0, k = 0;
    DWORD local = 0;
    r.U16(at + kCentralNameLength, n);
    r.U16(at + kCentralExtraLength, m);
    r.U16(at + kCentralCommentLength, k);
    r.U32(at + kCentralLocalOffset, local);
    const std::size_t length = kCentralFixedBytes + n + m + k;
    if (!r.Has(at, length)) return refused("cut off inside the central directory");
    // The walk met the local headers in increasing order.
    const auto found = std::lower_bound(
        entries.begin(), entries.end(), local,
        [](const LocalEntry& e, DWORD position) { return e.header < position; });
    if (found == entries.end() || found->header != local)
      return refused("a directory entry names no entry of the archive (offset " +
                     std::to_string(local) + ")");
    const auto index = static_cast<std::size_t>(found - entries.begin());
    if (listed[index])
      return refused("the central directory lists the entry at offset " + std::to_string(local) +
                     " twice (overlapping entries)");
    listed[index] = true;
    const std::string centralName(reinterpret_cast<const char*>(r.At(at + kCentralFixedBytes)), n);
    const std::string localName(reinterpret_cast<const char*>(r.At(found->name)),
                                found->nameLength);
    if (centralName != localName)
      return refused("the local and central names of an entry differ ('" + localName + "' and '" +
                     centralName + "')");
    // The first local header stays at 0: the field goes in after its name.
    if (raised && local != 0) Put32(*raised, at + kCentralLocalOffset, local + kExtraFieldBytes);
    ++count;
    at += length;
  }
  for (std::size_t i = 0; i < listed.size(); ++i)
    if (!listed[i])
      return refused(std::string(i == 0
                                     ? "the first entry"
                                     : "the entry at offset " + std::to_string(entries[i].header)) +
                     " is not listed in the central directory");
  WORD comment = 0, diskEntries = 0, totalEntries = 0;
  DWORD directory = 0, directorySize = 0;
  if (!r.Has(at, kEndFixedBytes) || !r.U16(at + kEndCommentLength, comment) ||
      !r.Has(at + kEndFixedBytes, comment))
    return refused("cut off inside the end record");
  r.U16(at + kEndDiskEntries, diskEntries);
  r.U16(at + kEndTotalEntries, totalEntries);
  r.U32(at + kEndCentralSize, directorySize);
  r.U32(at + kEndCentralOffset, directory);
  if (diskEntries != count || totalEntries != count)
    return refused("the end record counts " + std::to_string(totalEntries) +
                   " entries, the central directory holds " + std::to_string(count));
  if (directorySize != at - central)
    return refused("the end record gives the central directory " + std::to_string(directorySize) +
                   " bytes, it holds " + std::to_string(at - central));
  if (directory != central)
    return refused("the end record places the central directory at " + std::to_string(directory) +
                   ", it starts at " + std::to_string(central));
  if (raised)
    Put32(*raised, at + kEndCentralOffset, static_cast<DWORD>(central + kExtraFieldBytes));
  return ReadResult::Read();
}

// Raises the directory's offsets (CheckDirectory) when the archive passes
// all its checks; nothing is changed otherwise.
bool RaiseDirectoryOffsets(Bytes& archive) {
  if (archive.empty()) return false;
  Bytes raised = archive;
  const ArchiveReader r{std::span<const BYTE>(archive)};
  std::vector<LocalEntry> entries;
  std::size_t central = 0;
  if (!WalkLocalHeaders(r, entries, central).Ok() || central == 0) return false;
  if (!CheckDirectory(r, entries, central, &raised).Ok()) return false;
  archive.swap(raised);
  return true;
}

// The stamped archive: offsets raised, the pair computed over everything
// after the first entry's name, the extra field inserted there.
bool BuildStampedArchive(const Bytes& in, const char (&company)[kCompanyChars], Bytes& out,
                         BYTE& checksumByte, WORD& checksumWord) {
  const ArchiveReader r{std::span<const BYTE>(in)};
  if (in.empty()) return false;
  bool sizeZeroAllowed = false;
  LocalEntry first;
  WORD extraLength = 0;
  if (!ReadLocalHeader(r, 0, 0, sizeZeroAllowed, first, extraLength).Ok() || extraLength != 0)
    return false;
  Bytes raised = in;
  if (!RaiseDirectoryOffsets(raised)) return false;
  const std::size_t at = first.name + first.nameLength;
  logic_compiler::ComputeBlockChecksum(std::span<const BYTE>(raised).subspan(at), checksumByte,
                                       checksumWord);
  Bytes field(kExtraFieldBytes, 0);
  Put16(field, 0, kExtraFieldId);
  Put16(field, 2, kExtraFieldDataSize);
  std::memcpy(&field[kExtraCompany], company, kCompanyChars);
  field[kExtraChecksumByte] = checksumByte;
  Put16(field, kExtraChecksumWord, checksumWord);
  out.clear();
  out.reserve(raised.size() + kExtraFieldBytes);
  out.insert(out.end(), raised.begin(), raised.begin() + static_cast<std::ptrdiff_t>(at));
  out.insert(out.end(), field.begin(), field.end());
  out.insert(out.end(), raised.begin() + static_cast<std::ptrdiff_t>(at), raised.end());
  Put16(out, kLocalExtraLength, static_cast<WORD>(kExtraFieldBytes));
  return true;
}

// The pair from the first local header's extra field.
bool ReadStampedPair(const Bytes& in, BYTE& checksumByte, WORD& checksumWord) {
  const ArchiveReader r{std::span<const BYTE>(in)};
  if (in.empty()) return false;
  bool sizeZeroAllowed = false;
  LocalEntry first;
  WORD extraLength = 0;
  // The pair lies at bytes 7-9 of the field: a shorter field is not ours.
  if (!ReadLocalHeader(r, 0, 0, sizeZeroAllowed, first, extraLength).Ok() ||
      extraLength < kExtraFieldBytes)
    return false;
  const std::size_t field = first.name + first.nameLength;
  checksumByte = *r.At(field + kExtraChecksumByte);
  return r.U16(field + kExtraChecksumWord, checksumWord);
}

// Reads the file from its current position (after rewinding it when asked)
// to its end.
bool ReadArchive(CFile* file, bool rewind, Bytes& bytes) {
  GFileReaderWriter reader(file);
  DWORD size = 0, position = 0;
  if ((rewind && !reader.RewindFile()) || !reader.GetFileSize(size) ||
      !reader.GetFilePosition(position) || position > size || size - position > kMaxArchiveBytes)
    return false;
  bytes.resize(size - position);
  return bytes.empty() ||
         reader.ReadNumberOfBytes(bytes.data(), static_cast<DWORD>(bytes.size())) != 0;
}

// Writes the whole archive over the file from its first byte.
bool WriteArchive(CFile* file, const Bytes& bytes) {
  GFileReaderWriter writer(file);
  return writer.RewindFile() &&
         writer.WriteByteBuffer(bytes.data(), static_cast<DWORD>(bytes.size()));
}

// A step of an operation on an archive named by its path that failed: the
// internal-error procedure for why at line, after the console was told text
// (none when empty).
ReadResult StepFailed(std::string text, Fault why, int line) {
  ReadResult read = logic_compiler::Failed(why, line);
  if (!text.empty()) read.inserts = {std::move(text)};
  return read;
}

// An archive that would not open, in the file layer's words.
// The system's reason goes with the path (OpenArchive keeps it).
thread_local int openError = 0;
ReadResult OpenRefused(const char* path, int line = __builtin_LINE()) {
  std::string text = path ? std::string("Unable to open file ") + path : std::string();
  if (path && openError != 0) text += ": " + platform::ErrorText(openError);
  return StepFailed(std::move(text), kArchiveNotOpened, line);
}

// Writes the archive beside path and renames it into place: a failed write
// never leaves a damaged archive. A failure names the file and the
// system's reason.
ReadResult ReplaceFile(const char* path, const Bytes& bytes, int line = __builtin_LINE()) {
  int error = 0;
  if (platform::WriteWholeFile(path, bytes.data(), bytes.size(), &error)) return ReadResult::Read();
  return StepFailed(std::string(path) + ": " + platform::ErrorText(error), kArchiveNotReplaced,
                    line);
}

// An operation's result, reported once: its text on the console, then the
// internal-error procedure at its line. Returns the result.
ReadResult ReportZipRead(EBin_ErrorReporter* reporter, ReadResult read) {
  if (!read.Text().empty() && reporter) reporter->PostMessageA(read.Text().c_str());
  if (read.Internal())
    logic_compiler::ReportInternalError(reporter, read.sourceLine,
                                        logic_compiler::kUnitCompileHelper, read.reason);
  return read;
}

// An archive that is one file under several names (hard links) is not
// stamped: the rename of a staged copy would leave the other names
// unstamped.
bool HasSeveralLinks(const char* path) {
  struct stat st;
  return path && ::stat(path, &st) == 0 && st.st_nlink > 1;
}

// The company text (message 6107, "MOX" without it) into field, and its
// first three characters, padded with zero bytes, into company.
void LoadCompanyField(CString& field, char (&company)[kCompanyChars]) {
  if (!logic_compiler::LoadModuleString(kMessageCompanyField, field)) field = kDefaultCompany;
  std::memcpy(company, field.GetString(),
              std::min<std::size_t>(kCompanyChars, static_cast<std::size_t>(field.GetLength())));
}

// Closes and frees an archive file; a failing close changes nothing.
struct CloseArchive {
  void operator()(CFile* file) const {
    try {
      file->Close();
    } catch (const CFileException&) {
    }
    delete file;
  }
};
using ArchiveFile = std::unique_ptr<CFile, CloseArchive>;

// Opens path with the class library's flags (the opener hands the file
// over as a raw pointer).
ArchiveFile OpenArchive(const char* path, UINT flags, int report) {
  errno = 0;
  ArchiveFile file(path ? GFileHandler::OpenExistingFile(path, flags, report) : nullptr);
  openError = file ? 0 : errno;
  return file;
}

}  // namespace

EBin_ArchiveChecksum::EBin_ArchiveChecksum() {
  m_pReporter.reset(new (std::nothrow) EBin_ErrorReporter());
  if (!m_pReporter) logic_compiler::ReportOutOfMemory(nullptr);
}

EBin_ArchiveChecksum::~EBin_ArchiveChecksum() = default;

int EBin_ArchiveChecksum::IncreaseZippedFileDirectoryOffsets(CFile* file) {
  if (!file) return Fail(m_pReporter.get(), kNoArchive);
  if (!m_pReporter) return Fail(m_pReporter.get(), kNoReporter);
  try {
    Bytes archive;
    if (!ReadArchive(file, true, archive)) return Fail(m_pReporter.get(), kArchiveNotRead);
    if (!RaiseDirectoryOffsets(archive)) return Fail(m_pReporter.get(), kArchiveNotChecked);
    if (!WriteArchive(file, archive)) return Fail(m_pReporter.get(), kArchiveNotWritten);
  } catch (const std::bad_alloc&) {
    return Fail(m_pReporter.get(), kNoMemory);
  }
  return 1;
}

int EBin_ArchiveChecksum::InsertZippedFileExtraFieldValues(CFile* file, BYTE& checksumByte,
                                                          WORD& checksumWord) {
  checksumByte = 0;
  checksumWord = 0;
  if (!file) return Fail(m_pReporter.get(), kNoArchive);
  if (!m_pReporter) return Fail(m_pReporter.get(), kNoReporter);
  char company[kCompanyChars] = {};
  LoadCompanyField(m_strCompanyField, company);
  Bytes stamped;
  BYTE b = 0;
  WORD w = 0;
  try {
    Bytes archive;
    if (!ReadArchive(file, true, archive)) return Fail(m_pReporter.get(), kArchiveNotRead);
    if (!BuildStampedArchive(archive, company, stamped, b, w))
      return Fail(m_pReporter.get(), kArchiveNotChecked);
  } catch (const std::bad_alloc&) {
    return Fail(m_pReporter.get(), kNoMemory);
  }
  if (!WriteArchive(file, stamped)) return Fail(m_pReporter.get(), kArchiveNotWritten);
  checksumByte = b;
  checksumWord = w;
  const CString text = logic_compiler::FormatModuleMessage(
      kMessageArchiveSize, kArchiveSizeFallback, "i", static_cast<int>(stamped.size()));
  m_pReporter->PostMessageA(text.GetString());
  return 1;
}

int EBin_ArchiveChecksum::InsertZippedFileExtraFieldValues(const char* path, BYTE& checksumByte,
                                                          WORD& checksumWord) {
  return StampZippedFile(path, checksumByte, checksumWord).Ok() ? 1 : 0;
}

ReadResult EBin_ArchiveChecksum::StampZippedFile(const char* path, BYTE& checksumByte,
                                                WORD& checksumWord) {
  checksumByte = 0;
  checksumWord = 0;
  Bytes stamped;
  BYTE b = 0;
  WORD w = 0;
  const auto stamp = [&]() {
    if (!m_pReporter) return logic_compiler::Failed(kNoReporter);
    if (HasSeveralLinks(path)) return logic_compiler::Failed(kSeveralNames);
    ArchiveFile file = OpenArchive(path, CFile::modeReadWrite, 0);
    if (!file) return OpenRefused(path);
    char company[kCompanyChars] = {};
    LoadCompanyField(m_strCompanyField, company);
    const Fault* why = nullptr;
    try {
      Bytes archive;
      if (!ReadArchive(file.get(), true, archive))
        why = &kArchiveNotRead;
      else if (!BuildStampedArchive(archive, company, stamped, b, w))
        why = &kArchiveNotChecked;
    } catch (const std::bad_alloc&) {
      why = &kNoMemory;
    }
    file.reset();
    if (why) return logic_compiler::Failed(*why);
    return ReplaceFile(path, stamped);
  };
  if (ReadResult read = stamp(); !read.Ok()) return ReportZipRead(m_pReporter.get(), std::move(read));
  checksumByte = b;
  checksumWord = w;
  const CString text = logic_compiler::FormatModuleMessage(
      kMessageArchiveSize, kArchiveSizeFallback, "i", static_cast<int>(stamped.size()));
  m_pReporter->PostMessageA(text.GetString());
  return ReadResult::Read();
}

int EBin_ArchiveChecksum::GetMasterChecksumsForQebZipFile(CFile* file, BYTE& checksumByte,
                                                         WORD& checksumWord) {
  if (!file) return Fail(m_pReporter.get(), kNoArchive);
  if (!m_pReporter) return Fail(m_pReporter.get(), kNoReporter);
  try {
    Bytes archive;
    BYTE b = 0;
    WORD w = 0;
    if (!ReadArchive(file, false, archive)) return Fail(m_pReporter.get(), kArchiveNotRead);
    if (!ReadStampedPair(archive, b, w)) return Fail(m_pReporter.get(), kNoChecksumField);
    checksumByte = b;
    checksumWord = w;
  } catch (const std::bad_alloc&) {
    return Fail(m_pReporter.get(), kNoMemory);
  }
  return 1;
}

int EBin_ArchiveChecksum::GetMasterChecksumsForQebZipFile(const char* path, BYTE& checksumByte,
                                                         WORD& checksumWord) {
  return ReadZippedStamp(path, checksumByte, checksumWord).Ok() ? 1 : 0;
}

ReadResult EBin_ArchiveChecksum::ReadZippedStamp(const char* path, BYTE& checksumByte,
                                                WORD& checksumWord) {
  const auto read = [&]() {
    ArchiveFile file = OpenArchive(path, CFile::modeReadWrite, 0);
    if (!file) return OpenRefused(path);
    if (!m_pReporter) return logic_compiler::Failed(kNoReporter);
    try {
      Bytes archive;
      BYTE b = 0;
      WORD w = 0;
      if (!ReadArchive(file.get(), false, archive)) return logic_compiler::Failed(kArchiveNotRead);
      if (!ReadStampedPair(archive, b, w)) return logic_compiler::Failed(kNoChecksumField);
      checksumByte = b;
      checksumWord = w;
    } catch (const std::bad_alloc&) {
      return logic_compiler::Failed(kNoMemory);
    }
    return ReadResult::Read();
  };
  return ReportZipRead(m_pReporter.get(), read());
}

namespace {

// The two listings: names and, per entry, its first data bytes or its
// compressed size. Both arrays are made here and handed to the caller.
bool ListEntries(CFile* file, bool sizes, std::unique_ptr<CStringArray>& names,
                 std::unique_ptr<CDWordArray>& values) {
  names = std::make_unique<CStringArray>();
  values = std::make_unique<CDWordArray>();
  Bytes archive;
  if (!ReadArchive(file, false, archive) || archive.empty()) return false;
  const ArchiveReader r{std::span<const BYTE>(archive)};
  std::vector<LocalEntry> entries;
  std::size_t central = 0;
  if (!WalkLocalHeaders(r, entries, central).Ok()) return false;
  for (const auto& e : entries) {
    // A name ends at its first zero byte, as in a cleared name buffer.
    const char* text = reinterpret_cast<const char*>(r.At(e.name));
    const auto length = static_cast<int>(std::find(text, text + e.nameLength, '\0') - text);
    names->Add(CString(text, length));
    values->Add(sizes ? e.compressedSize : e.firstBytes);
  }
  return true;
}

void DropLists(std::unique_ptr<CStringArray>& names, std::unique_ptr<CDWordArray>& values) {
  names.reset();
  values.reset();
}

// A listing on an open archive: read with both arrays, or failed with
// neither (not reported).
ReadResult ListArchive(const EBin_ErrorReporter* reporter, CFile* file, bool sizes,
                       std::unique_ptr<CStringArray>& names, std::unique_ptr<CDWordArray>& values) {
  names.reset();
  values.reset();
  if (!file) return logic_compiler::Failed(kNoArchive);
  if (!reporter) return logic_compiler::Failed(kNoReporter);
  const Fault* why = nullptr;
  try {
    if (!ListEntries(file, sizes, names, values)) why = &kArchiveNotListed;
  } catch (const std::bad_alloc&) {
    why = &kNoMemory;
  }
  if (!why) return ReadResult::Read();
  DropLists(names, values);
  return logic_compiler::Failed(*why);
}

}  // namespace

int EBin_ArchiveChecksum::GetZippedChecksums(CFile* file, std::unique_ptr<CStringArray>& names,
                                            std::unique_ptr<CDWordArray>& values) {
  return ReportZipRead(m_pReporter.get(), ListArchive(m_pReporter.get(), file, false, names, values))
                 .Ok()
             ? 1
             : 0;
}

int EBin_ArchiveChecksum::GetZippedChecksums(const char* path, std::unique_ptr<CStringArray>& names,
                                            std::unique_ptr<CDWordArray>& values) {
  return ListZippedFile(path, false, names, values).Ok() ? 1 : 0;
}

int EBin_ArchiveChecksum::GetZippedFileSizes(CFile* file, std::unique_ptr<CStringArray>& names,
                                            std::unique_ptr<CDWordArray>& sizes) {
  return ReportZipRead(m_pReporter.get(), ListArchive(m_pReporter.get(), file, true, names, sizes))
                 .Ok()
             ? 1
             : 0;
}

int EBin_ArchiveChecksum::GetZippedFileSizes(const char* path, std::unique_ptr<CStringArray>& names,
                                            std::unique_ptr<CDWordArray>& sizes) {
  // The host tells a failed listing by the null arrays: this overload
  // answers 1 in every case.
  static_cast<void>(ListZippedFile(path, true, names, sizes));
  return 1;
}

ReadResult EBin_ArchiveChecksum::ListZippedFile(const char* path, bool sizes,
                                               std::unique_ptr<CStringArray>& names,
                                               std::unique_ptr<CDWordArray>& values) {
  names.reset();
  values.reset();
  ArchiveFile file = OpenArchive(path, CFile::modeRead, 0);
  // A listing of sizes says nothing of an archive that would not open.
  if (!file)
    return sizes ? ReadResult::Refused(0, 0, {})
                 : ReportZipRead(m_pReporter.get(), OpenRefused(path));
  ReadResult read = ListArchive(m_pReporter.get(), file.get(), sizes, names, values);
  file.reset();
  return ReportZipRead(m_pReporter.get(), std::move(read));
}

ReadResult EBin_ArchiveChecksum::CheckZippedFile(const char* path, ZipUse use) {
  const auto refused = [](std::string text) { return ReadResult::Refused(std::move(text)); };
  if (!path) return refused("no archive");
  struct stat st;
  if (::stat(path, &st) != 0) return refused(platform::ErrorText(errno));
  if (!S_ISREG(st.st_mode)) return refused("not a regular file");
  if (static_cast<std::uintmax_t>(st.st_size) > kMaxArchiveBytes)
    return refused("larger than " + std::to_string(kMaxArchiveBytes) + " bytes");
  if (use == ZipUse::kStamp && st.st_nlink > 1)
    return refused("the archive has " + std::to_string(st.st_nlink) +
                   " names (hard links): a stamped copy would leave the others unstamped");
  Bytes archive;
  try {
    ArchiveFile file = OpenArchive(path, CFile::modeRead, 0);
    if (!file) return refused(platform::ErrorText(EACCES));
    const bool read = ReadArchive(file.get(), false, archive);
    file.reset();
    if (!read) return refused("cannot be read");
  } catch (const std::bad_alloc&) {
    return refused(platform::ErrorText(ENOMEM));
  }
  return CheckZippedFile(archive.data(), archive.size(), use);
}

ReadResult EBin_ArchiveChecksum::CheckZippedFile(const BYTE* data, std::size_t size, ZipUse use) {
  const auto refused = [](std::string text) { return ReadResult::Refused(std::move(text)); };
  const ArchiveReader r{std::span<const BYTE>(data, size)};
  if (size == 0) return refused("empty");
  if (size > kMaxArchiveBytes)
    return refused("larger than " + std::to_string(kMaxArchiveBytes) + " bytes");
  bool sizeZeroAllowed = false;
  LocalEntry first;
  WORD extraLength = 0;
  if (ReadResult read = ReadLocalHeader(r, 0, 0, sizeZeroAllowed, first, extraLength); !read.Ok())
    return read;
  WORD fieldId = 0;
  const bool stamped = extraLength >= kExtraFieldBytes &&
                       r.U16(first.name + first.nameLength, fieldId) && fieldId == kExtraFieldId;
  if (use == ZipUse::kStamp && stamped)
    return refused("already stamped (its first entry holds the checksum field)");
  if (use == ZipUse::kStamp && extraLength != 0)
    return refused("the first entry has extra fields (zip -X makes archives without them)");
  if (use == ZipUse::kRead && !stamped)
    return refused("not stamped (no checksum field in its first entry)");
  std::vector<LocalEntry> entries;
  std::size_t central = 0;
  if (ReadResult read = WalkLocalHeaders(r, entries, central); !read.Ok()) return read;
  if (central == 0)
    return use == ZipUse::kStamp ? refused("no central directory (cut off?)") : ReadResult::Read();
  return CheckDirectory(r, entries, central, nullptr);
}
