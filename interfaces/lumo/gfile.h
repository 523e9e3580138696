// Lumo utility library (platform stand-in): GFileHandler and
// GFileReaderWriter, byte-order-aware reads and writes over a disk file or
// an in-memory file (any CFile). Every operation returns nonzero on success.
// "...ByteSwapped" and "...LowByteFirst" are least significant byte first,
// "...Normal" most significant byte first. A short read fails; a seek
// outside the file fails and never grows it; writing inside the file
// overwrites, at its end extends.
#pragma once

#include <cstdint>
#include <memory>

#include "mfc/afx.h"

namespace lumo {

// Where the file layer's own messages ("Unable to open file ...") go. The
// file layer sits below the instruction-set library, which points this at
// its console when it is loaded; until then the messages go nowhere.
using MessageSink = void (*)(const char* text);
void SetMessageSink(MessageSink sink);

}  // namespace lumo

class GFileHandler : public CObject {
 public:
  // Open modes of OpenAndUseExistingFile.
  enum Mode { kRead = 0, kWrite = 1, kReadWrite = 2 };

  GFileHandler() = default;
  // Bound to file (not owned).
  explicit GFileHandler(CFile* file) : file_(file) {}
  ~GFileHandler() override;
  GFileHandler(const GFileHandler&) = delete;
  GFileHandler& operator=(const GFileHandler&) = delete;

  // Opens an existing file (mode 0 read, 1 write, 2 read and write) and
  // makes it the current file, owned by this object. It is never created.
  int OpenAndUseExistingFile(const char* path, int mode);
  // Creates (or truncates) a file for reading and writing; current, owned.
  int OpenAndUseNewFile(const char* path);
  // Opens an existing file with the class library's flags and returns it,
  // or null. With report nonzero a failure is written to the host console.
  // The file is handed over as a raw pointer, which the caller deletes: the
  // class library's callers keep their files that way (the archive reader
  // takes it into a unique_ptr at once).
  static CFile* OpenExistingFile(const char* path, UINT flags, int report);
  // Closes and releases an owned file; forgets a borrowed one.
  int CloseFile();

  // Binds a borrowed file (not owned; a previous owned file is closed).
  int SetCurrentFile(CFile* file);
  int GetCurrentFile(CFile*& file) const;
  CFile* CurrentFile() const { return file_; }

  int RewindFile();
  int GetFileSize(DWORD& size);
  int GetFileSize(CFile* file, DWORD& size);
  // A memory file's position is read in place (an encoder asks it for every
  // field it fills in later); any other file's through its checks.
  int GetFilePosition(DWORD& position) {
    if (CMemFile* const memory = file_ ? file_->AsMemFile() : nullptr) {
      const std::uint64_t at = memory->GetPosition();
      if (at > 0xFFFFFFFFu) return 0;
      position = static_cast<DWORD>(at);
      return 1;
    }
    return GetFilePosition(file_, position);
  }
  int GetFilePosition(CFile* file, DWORD& position);
  // Positions inside the file only: 0 to the file size.
  int SetFilePosition(DWORD position);
  int SetFilePosition(CFile* file, DWORD position);
  // Moves forward by count bytes, not past the end of the file.
  int MoveAheadXBytes(DWORD count);
  // Moves back by count bytes, not before the start.
  int MoveBackXBytes(DWORD count);
  // The system's error number of the last write the file refused (0 none).
  int LastError() const { return lastError_; }

 protected:
  CFile* file_ = nullptr;             // the current file, owned or borrowed
  std::unique_ptr<CFile> ownedFile_;  // the current file when it is owned
  int lastError_ = 0;
};

class GFileReaderWriter : public GFileHandler {
 public:
  GFileReaderWriter() = default;
  explicit GFileReaderWriter(CFile* file) : GFileHandler(file) {}

  int ReadOneByte(BYTE& value);
  int ReadTwoByteWordByteSwapped(WORD& value);
  int ReadTwoByteWordNormal(WORD& value);
  int ReadFourByteDwordByteSwapped(DWORD& value);
  int ReadFourByteDwordLowByteFirst(DWORD& value) { return ReadFourByteDwordByteSwapped(value); }
  int ReadFourByteDwordNormal(DWORD& value);
  // Exactly count bytes or failure (the position is then unspecified).
  int ReadNumberOfBytes(void* buffer, DWORD count);
  int ReadNumberOfBytes(CFile* file, void* buffer, DWORD count);

  int WriteOneByte(BYTE value) { return WriteByteBuffer(&value, 1); }
  int WriteTwoByteWordByteSwapped(WORD value) {
    const BYTE b[2] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8)};
    return WriteByteBuffer(b, 2);
  }
  int WriteTwoByteWordNormal(WORD value);
  int WriteFourByteDwordByteSwapped(DWORD value);
  int WriteFourByteDwordLowByteFirst(DWORD value) { return WriteFourByteDwordByteSwapped(value); }
  int WriteFourByteDwordNormal(DWORD value);
  // A few bytes at the end of a memory file with room there are taken in
  // place, without the calls of the general road (an encoder writes a byte
  // or a word at a time); everything else goes through WriteByteBuffer(file).
  int WriteByteBuffer(const void* buffer, DWORD count) {
    if (CMemFile* const memory = file_ && buffer ? file_->AsMemFile() : nullptr;
        memory && memory->AppendInRoom(buffer, count))
      return 1;
    return WriteByteBuffer(file_, buffer, count);
  }
  int WriteByteBuffer(CFile* file, const void* buffer, DWORD count);

  // Text for listings and logs; a line end is "\n".
  int WriteZString(const char* text);           // the characters
  int WriteLnZString(const char* text);         // the characters, then a line end
  int WriteNewLnZString(const char* text);      // a line end, then the characters
  int WriteCRLF();                              // a line end
  int WriteWordAsFilledBase10Text(WORD value);  // five digits, zero-filled
};

// Changes the extension of path to ext (without the dot): the part after
// the last '.' of the last path element, either separator counting; a path
// without extension gets one. 0 for an empty path, a null or empty ext, or a
// path ending in a separator.
int LumoChangeExt(CString& path, const char* ext);

// The utility library's invalid-data exception.
class GInvalidDataException : public CException {
 public:
  GInvalidDataException(const char* source, int line)
      : source_(source ? source : ""), line_(line) {}
  const char* what() const noexcept override { return "invalid data"; }
  const CString& Source() const { return source_; }
  int Line() const { return line_; }

 private:
  CString source_;
  int line_;
};

[[noreturn]] void LumoThrowInvalidDataException(const char* source, int line);
