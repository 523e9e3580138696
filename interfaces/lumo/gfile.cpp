// Lumo utility library (platform stand-in): GFileHandler and
// GFileReaderWriter. No exception leaves these operations: a failure of the
// underlying file is a 0 result.
#include "lumo/gfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

// The static inside the function is set up on first use, so a sink may be registered even while
// other files' static objects are still being built. Setter and readers share this one slot.
lumo::MessageSink& MessageSinkSlot() {
  static lumo::MessageSink sink = nullptr;
  return sink;
}

// Files beyond 32-bit positions are refused: every position here is a DWORD.
constexpr std::uint64_t kMaxFileSize = std::numeric_limits<DWORD>::max();

// Runs f and passes on its result; a class library exception or a failed allocation becomes 0. The
// lambdas given to it set their output only after the last check, so a failure leaves the caller's
// variable as it was.
template <class F>
int Guard(F&& f) {
  try {
    return f();
  } catch (const CException&) {
    return 0;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

}  // namespace

void lumo::SetMessageSink(MessageSink sink) { MessageSinkSlot() = sink; }

// Abort closes without throwing, which a destructor needs, but it also hides a failed close. Call
// CloseFile first where that result matters. A borrowed file is left open.
GFileHandler::~GFileHandler() {
  if (ownedFile_) ownedFile_->Abort();
}

// The previous file is closed before anything is checked, so a bad mode or a failed open leaves no
// current file.
int GFileHandler::OpenAndUseExistingFile(const char* path, int mode) {
  CloseFile();
  UINT flags = CFile::typeBinary | CFile::shareDenyNone;
  if (mode == kWrite)
    flags |= CFile::modeWrite;
  else if (mode == kReadWrite)
    flags |= CFile::modeReadWrite;
  else if (mode != kRead)
    return 0;
  std::unique_ptr<CFile> f(new (std::nothrow) CFile());
  if (!f || !f->Open(path, flags)) return 0;
  // Ownership is taken only after a successful open; file_ is then just a second pointer to the
  // owned object.
  ownedFile_ = std::move(f);
  file_ = ownedFile_.get();
  return 1;
}

int GFileHandler::OpenAndUseNewFile(const char* path) {
  CloseFile();
  std::unique_ptr<CFile> f(new (std::nothrow) CFile());
  if (!f || !f->Open(path, CFile::modeCreate | CFile::modeReadWrite | CFile::typeBinary)) return 0;
  ownedFile_ = std::move(f);
  file_ = ownedFile_.get();
  return 1;
}

CFile* GFileHandler::OpenExistingFile(const char* path, UINT flags, int report) {
  std::unique_ptr<CFile> f(new (std::nothrow) CFile());
  if (!f) return nullptr;
  CFileException e;
  // modeCreate is masked out of the caller's flags, so a missing file is an error and an existing
  // one is not truncated.
  if (!f->Open(path, (flags & ~static_cast<UINT>(CFile::modeCreate)) | CFile::typeBinary, &e)) {
    if (report) {
      CString text;
      text.Format("Unable to open file %s", path ? path : "(null)");
      if (MessageSinkSlot()) MessageSinkSlot()(text.GetString());
    }
    return nullptr;
  }
  return f.release();  // the caller's, as above
}

// Close may throw, for instance when the last data cannot be written. The result is then 0, but
// the object is still deleted and file_ cleared, so a second call finds nothing to close and
// returns 1.
int GFileHandler::CloseFile() {
  int ok = 1;
  if (ownedFile_) {
    ok = Guard([&] {
      ownedFile_->Close();
      return 1;
    });
    ownedFile_.reset();
  }
  file_ = nullptr;
  return ok;
}

// The file passed in must not be the one owned here, because CloseFile deletes that first. Null
// just unbinds and gives 0.
int GFileHandler::SetCurrentFile(CFile* file) {
  CloseFile();
  file_ = file;
  return file ? 1 : 0;
}

int GFileHandler::GetCurrentFile(CFile*& file) const {
  file = file_;
  return file ? 1 : 0;
}

int GFileHandler::RewindFile() { return SetFilePosition(0); }

int GFileHandler::GetFileSize(DWORD& size) { return GetFileSize(file_, size); }

int GFileHandler::GetFileSize(CFile* file, DWORD& size) {
  if (!file) return 0;
  return Guard([&] {
    std::uint64_t n = file->GetLength();
    if (n > kMaxFileSize) return 0;
    size = static_cast<DWORD>(n);
    return 1;
  });
}

int GFileHandler::GetFilePosition(CFile* file, DWORD& position) {
  if (!file) return 0;
  return Guard([&] {
    std::uint64_t p = file->GetPosition();
    if (p > kMaxFileSize) return 0;
    position = static_cast<DWORD>(p);
    return 1;
  });
}

int GFileHandler::SetFilePosition(DWORD position) { return SetFilePosition(file_, position); }

int GFileHandler::SetFilePosition(CFile* file, DWORD position) {
  if (!file) return 0;
  return Guard([&] {
    // Checked here because CFile itself lets a seek go past the end. In a file of 10 bytes,
    // position 10 is accepted, ready for appending, and 11 is refused.
    if (position > file->GetLength()) return 0;
    file->Seek(position, CFile::begin);
    return 1;
  });
}

int GFileHandler::MoveAheadXBytes(DWORD count) {
  DWORD pos = 0;
  if (!GetFilePosition(pos)) return 0;
  // Compared by subtraction because pos + count could wrap in 32 bits: from 0xFFFFFFF0, a count of
  // 0x20 would land at 0x10.
  if (count > kMaxFileSize - pos) return 0;
  return SetFilePosition(pos + count);
}

int GFileHandler::MoveBackXBytes(DWORD count) {
  DWORD pos = 0;
  // Without the count test, going back 5 from position 4 would wrap to a huge position.
  if (!GetFilePosition(pos) || count > pos) return 0;
  return SetFilePosition(pos - count);
}

// ---------------------------------------------------------------------------

int GFileReaderWriter::ReadNumberOfBytes(void* buffer, DWORD count) {
  return ReadNumberOfBytes(file_, buffer, count);
}

int GFileReaderWriter::ReadNumberOfBytes(CFile* file, void* buffer, DWORD count) {
  if (!file || (!buffer && count)) return 0;
  return Guard([&] { return file->Read(buffer, count) == count ? 1 : 0; });
}

int GFileReaderWriter::ReadOneByte(BYTE& value) { return ReadNumberOfBytes(&value, 1); }

int GFileReaderWriter::ReadTwoByteWordByteSwapped(WORD& value) {
  BYTE b[2];
  if (!ReadNumberOfBytes(b, 2)) return 0;
  // The bytes 34 12 give 0x1234; value is untouched when the read fails.
  value = static_cast<WORD>(b[0] | (b[1] << 8));
  return 1;
}

int GFileReaderWriter::ReadTwoByteWordNormal(WORD& value) {
  BYTE b[2];
  if (!ReadNumberOfBytes(b, 2)) return 0;
  value = static_cast<WORD>((b[0] << 8) | b[1]);
  return 1;
}

int GFileReaderWriter::ReadFourByteDwordByteSwapped(DWORD& value) {
  BYTE b[4];
  if (!ReadNumberOfBytes(b, 4)) return 0;
  // Each byte is widened to DWORD before the shift, since a byte promoted to int could be shifted
  // into the sign bit by 24.
  value = DWORD{b[0]} | (DWORD{b[1]} << 8) | (DWORD{b[2]} << 16) | (DWORD{b[3]} << 24);
  return 1;
}

int GFileReaderWriter::ReadFourByteDwordNormal(DWORD& value) {
  BYTE b[4];
  if (!ReadNumberOfBytes(b, 4)) return 0;
  value = (DWORD{b[0]} << 24) | (DWORD{b[1]} << 16) | (DWORD{b[2]} << 8) | DWORD{b[3]};
  return 1;
}

int GFileReaderWriter::WriteByteBuffer(CFile* file, const void* buffer, DWORD count) {
  if (!file || (!buffer && count)) return 0;
  // A memory file with room at its end takes a few bytes in place, without
  // the calls of the general road (an encoder writes a byte or a word at a
  // time); its size stays below kMaxFileSize there.
  if (CMemFile* const memory = file->AsMemFile(); memory && memory->AppendInRoom(buffer, count))
    return 1;
  // Guard is not used here because the system's error number has to be kept for LastError.
  // CFileException must be caught before its base CException, or the number would be lost.
  try {
    if (file->GetPosition() + count > kMaxFileSize) return 0;
    file->Write(buffer, count);
    return 1;
  } catch (const CFileException& e) {
    // EIO stands in when the exception carries no positive system error, so a refused write never
    // records 0. A later successful write does not clear the number.
    lastError_ = e.m_lOsError > 0 ? static_cast<int>(e.m_lOsError) : EIO;
    return 0;
  } catch (const CException&) {
    return 0;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

int GFileReaderWriter::WriteTwoByteWordNormal(WORD value) {
  BYTE b[2] = {static_cast<BYTE>(value >> 8), static_cast<BYTE>(value)};
  return WriteByteBuffer(b, 2);
}

int GFileReaderWriter::WriteFourByteDwordByteSwapped(DWORD value) {
  BYTE b[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8),
               static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 24)};
  return WriteByteBuffer(b, 4);
}

int GFileReaderWriter::WriteFourByteDwordNormal(DWORD value) {
  BYTE b[4] = {static_cast<BYTE>(value >> 24), static_cast<BYTE>(value >> 16),
               static_cast<BYTE>(value >> 8), static_cast<BYTE>(value)};
  return WriteByteBuffer(b, 4);
}

int GFileReaderWriter::WriteZString(const char* text) {
  if (!text) return 0;
  return WriteByteBuffer(text, static_cast<DWORD>(std::strlen(text)));
}

int GFileReaderWriter::WriteCRLF() { return WriteByteBuffer("\n", 1); }

int GFileReaderWriter::WriteLnZString(const char* text) {
  return WriteZString(text) && WriteCRLF() ? 1 : 0;
}

int GFileReaderWriter::WriteNewLnZString(const char* text) {
  // The line end goes out first, so a null text returns 0 with the line end already written.
  return WriteCRLF() && WriteZString(text) ? 1 : 0;
}

int GFileReaderWriter::WriteWordAsFilledBase10Text(WORD value) {
  // A WORD has at most five digits (65535), so the buffer has room for them and the terminator; 42
  // becomes "00042".
  char buf[8];
  std::snprintf(buf, sizeof buf, "%05u", static_cast<unsigned>(value));
  return WriteZString(buf);
}

// ---------------------------------------------------------------------------

int LumoChangeExt(CString& path, const char* ext) {
  if (path.IsEmpty() || !ext || !*ext) return 0;
  std::string p = path.str();
  std::size_t sep = p.find_last_of("/\\");
  std::size_t nameStart = sep == std::string::npos ? 0 : sep + 1;
  if (nameStart >= p.size()) return 0;
  // The search covers the whole path, so a dot before nameStart belongs to a directory: "a.b/c"
  // with "txt" becomes "a.b/c.txt", not "a.txt".
  std::size_t dot = p.rfind('.');
  if (dot == std::string::npos || dot < nameStart)
    p += '.';
  else
    p.resize(dot + 1);
  p += ext;
  path = p.c_str();
  return 1;
}

void LumoThrowInvalidDataException(const char* source, int line) {
  throw GInvalidDataException(source, line);
}
