// Class-library subset (platform stand-in): CFile over a disk file and
// CMemFile over a growable memory buffer. Failures of an open file throw
// CFileException, as in the class library; Open returns FALSE instead.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "mfc/afxobj.h"

class CMemFile;

class CFile : public CObject {
 public:
  enum OpenFlags : UINT {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareDenyNone = 0x0040,
    modeNoInherit = 0x0080,
    modeCreate = 0x1000,
    modeNoTruncate = 0x2000,
    typeText = 0x4000,
    typeBinary = 0x8000,
  };
  enum SeekPosition : UINT { begin = 0, current = 1, end = 2 };

  CFile();
  // Opens path with flags; throws CFileException when it cannot.
  CFile(const char* path, UINT flags);
  ~CFile() override;
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  // Opens path; FALSE (and the cause in error, when given) on failure.
  virtual BOOL Open(const char* path, UINT flags, CFileException* error = nullptr);
  // Bytes read, fewer than count only at the end of the file.
  virtual UINT Read(void* buffer, UINT count);
  virtual void Write(const void* buffer, UINT count);
  // The new position; a position before the start throws badSeek. A
  // position after the end is allowed; the file grows only when written.
  virtual std::uint64_t Seek(std::int64_t offset, UINT from);
  virtual std::uint64_t GetLength() const;
  virtual void SetLength(std::uint64_t length);
  virtual std::uint64_t GetPosition() const;
  virtual void Flush();
  virtual void Close();
  virtual void Abort();
  void SeekToBegin() { Seek(0, begin); }
  std::uint64_t SeekToEnd() { return Seek(0, end); }
  const CString& GetFilePath() const { return m_strFileName; }
  bool IsOpen() const { return m_fd >= 0; }
  // The memory file this is, or null: one load, where the writers and
  // readers of a byte or a word at a time take a memory file's own road.
  CMemFile* AsMemFile() const { return m_memFile; }

  // Removes a file by path; throws CFileException when it cannot.
  static void Remove(const char* path);
  static void Rename(const char* from, const char* to);

 protected:
  int m_fd = -1;
  CString m_strFileName;
  CMemFile* m_memFile = nullptr;  // this, when it is a memory file
};

// Final: the roads through AsMemFile call its members without the virtual
// call.
class CMemFile final : public CFile {
 public:
  explicit CMemFile(UINT growBytes = 1024);
  // A memory file holding a copy of size bytes of buffer.
  CMemFile(const BYTE* buffer, UINT size, UINT growBytes = 0);
  ~CMemFile() override = default;

  BOOL Open(const char*, UINT, CFileException* = nullptr) override { return FALSE; }
  UINT Read(void* buffer, UINT count) override;
  void Write(const void* buffer, UINT count) override;
  std::uint64_t Seek(std::int64_t offset, UINT from) override;
  std::uint64_t GetLength() const override { return data_.size(); }
  void SetLength(std::uint64_t length) override;
  std::uint64_t GetPosition() const override { return pos_; }
  void Flush() override {}
  void Close() override;
  void Abort() override { Close(); }

  // Replaces the content by a copy of size bytes of buffer.
  void Attach(const BYTE* buffer, UINT size, UINT growBytes = 0);
  // Takes bytes as the whole content without copying them, positioned at
  // its end as though they had been written.
  void Adopt(std::vector<BYTE>&& bytes);
  // Takes the content out: a buffer from malloc (free it with free), the
  // file is empty afterwards. Null for an empty file.
  BYTE* Detach();
  // The content, for readers that want it without copying.
  const std::vector<BYTE>& Data() const { return data_; }
  // Appends a few bytes (at most kSmallAppend) at the end of the file when
  // the position is there and the room is made already: the road of a
  // writer that puts down a byte or a word at a time. False, with nothing
  // done, otherwise (Write then takes them).
  static constexpr UINT kSmallAppend = 8;
  bool AppendInRoom(const void* buffer, UINT count) {
    if (count > kSmallAppend || pos_ != data_.size() || data_.capacity() - data_.size() < count ||
        pos_ + count > 0xFFFFFFFFu)
      return false;
    // The room is there: the bytes go in without a check of it a byte.
    const auto* bytes = static_cast<const BYTE*>(buffer);
    data_.insert(data_.end(), bytes, bytes + count);
    pos_ += count;
    return true;
  }
  // Overwrites count bytes at offset at, all of them inside the file, the
  // position kept: the road of a writer that fills in a length or an
  // address it left open. False, with nothing done, when they do not all
  // lie inside the file.
  bool OverwriteAt(std::uint64_t at, const void* buffer, UINT count) {
    if (at > data_.size() || count > data_.size() - at) return false;
    const auto* bytes = static_cast<const BYTE*>(buffer);
    std::copy(bytes, bytes + count, data_.begin() + static_cast<std::ptrdiff_t>(at));
    return true;
  }

 private:
  std::vector<BYTE> data_;
  std::uint64_t pos_ = 0;
  UINT grow_ = 1024;
};
