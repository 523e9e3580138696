// evesk_bytes.cpp - little-endian buffers, staged output files and block
// paths of the newer family.
#include "vesktypes/evesk_bytes.h"

#include <string>


namespace logic_compiler::vesk {

void Put8(std::vector<BYTE>& b, unsigned v) { b.push_back(static_cast<BYTE>(v & 0xFF)); }
void Put16(std::vector<BYTE>& b, unsigned v) {
  const BYTE bytes[2] = {static_cast<BYTE>(v & 0xFF), static_cast<BYTE>((v >> 8) & 0xFF)};
  b.insert(b.end(), bytes, bytes + 2);
}
void Put32(std::vector<BYTE>& b, std::uint32_t v) {
  const BYTE bytes[4] = {static_cast<BYTE>(v & 0xFF), static_cast<BYTE>((v >> 8) & 0xFF),
                         static_cast<BYTE>((v >> 16) & 0xFF), static_cast<BYTE>(v >> 24)};
  b.insert(b.end(), bytes, bytes + 4);
}
// Overwrites two bytes already in the buffer and never grows it; at() throws std::out_of_range
// when the position lies past the end.
void Patch16(std::vector<BYTE>& b, std::size_t at, unsigned v) {
  b.at(at) = static_cast<BYTE>(v & 0xFF);
  b.at(at + 1) = static_cast<BYTE>((v >> 8) & 0xFF);
}
void Patch32(std::vector<BYTE>& b, std::size_t at, std::uint32_t v) {
  // Low half first keeps the order little-endian: 0x12345678 is stored as 78 56 34 12.
  Patch16(b, at, v & 0xFFFF);
  Patch16(b, at + 2, v >> 16);
}
std::uint32_t PutLe(BYTE* b, std::uint32_t at, std::uint32_t v, int bytes) {
  // Keep bytes at 4 or less, since v has only 32 bits to shift out. The caller must provide the
  // room in b.
  for (int i = 0; i < bytes; ++i) b[at++] = static_cast<BYTE>(v >> (8 * i));
  return at;
}
void PutLe32(BYTE* b, std::uint32_t v) { PutLe(b, 0, v, 4); }
void PutText(std::vector<BYTE>& b, const char* text) {
  // A null text is written as an empty one, just the terminating zero.
  for (const char* p = text ? text : ""; *p; ++p) b.push_back(static_cast<BYTE>(*p));
  b.push_back(0);
}

bool StagedFile::Write(const void* data, std::size_t size) {
  // Each step runs only if the one before succeeded, and any failure discards the temporary.
  // Success still leaves the file under its temporary name until Commit.
  const bool ok = file_.Create() && file_.Write(data, size) && file_.Finish();
  if (!ok) file_.Discard();
  return ok;
}

void SplitBlockPath(const CString& blockPath, CString& folder, CString& name) {
  const std::string& p = blockPath.str();
  std::size_t sep = p.find_last_of("\\/");
  std::size_t start = sep == std::string::npos ? 0 : sep + 1;
  std::size_t dot = p.rfind('.');
  // Only a dot at or after the name's start ends the stem: "a.b/MAIN" keeps its whole name, while
  // "a.b/MAIN.x" gives folder "a.b/" and name "MAIN".
  std::string stem = (dot != std::string::npos && dot >= start) ? p.substr(0, dot) : p;
  folder = CString(stem.substr(0, start));
  name = CString(stem.substr(start));
}

}  // namespace logic_compiler::vesk
