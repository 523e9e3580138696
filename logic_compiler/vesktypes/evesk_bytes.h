// evesk_bytes.h - what every folder of the newer family writes its files
// with: little-endian appends and patches of byte buffers, output files
// written under a temporary name, and the parts of a block path.
// Layer: library (logic_compiler), vesktypes/: the lowest vesk folder, so
// that every other one calls down into it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "mfc/afx.h"
#include "platform/stagedfile.h"

namespace logic_compiler::vesk {

// Little-endian appends.
void Put8(std::vector<BYTE>& b, unsigned v);
void Put16(std::vector<BYTE>& b, unsigned v);
void Put32(std::vector<BYTE>& b, std::uint32_t v);
void Patch16(std::vector<BYTE>& b, std::size_t at, unsigned v);
void Patch32(std::vector<BYTE>& b, std::size_t at, std::uint32_t v);
void PutText(std::vector<BYTE>& b, const char* text);  // with its terminating zero
// Four little-endian bytes at b.
void PutLe32(BYTE* b, std::uint32_t v);
// The low bytes of v, little-endian, at b[at]; the index after them.
std::uint32_t PutLe(BYTE* b, std::uint32_t at, std::uint32_t v, int bytes);
// A file written under a unique temporary beside path and renamed to path
// by Commit; the temporary is removed when the object is destroyed without
// Commit.
class StagedFile {
 public:
  explicit StagedFile(const CString& path) : path_(path), file_(path.GetString()) {}
  // Writes the whole content; false when the file cannot be created or
  // written (nothing is left).
  bool Write(const std::vector<BYTE>& bytes) { return Write(bytes.data(), bytes.size()); }
  bool Write(const void* data, std::size_t size);
  bool Commit() { return file_.Commit(); }
  const CString& Path() const { return path_; }
  // The path and the system's reason of a failure, for a message.
  CString PathAndReason() const {
    return file_.Error() ? path_ + ": " + platform::ErrorText(file_.Error()).c_str() : path_;
  }

 private:
  CString path_;
  platform::StagedFile file_;
};

// The parts of a block path: the folder (up to and including its last
// separator) and the file name without its extension (a dot in a folder
// name is not an extension).
void SplitBlockPath(const CString& blockPath, CString& folder, CString& name);

}  // namespace logic_compiler::vesk
