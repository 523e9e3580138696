// script_compiler (library), object layer: the object library archive.
#include "objfile/libarchive.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "files/bytereader.h"
#include "files/exceptions.h"
#include "files/file.h"
#include "files/mappedview.h"
#include "files/path.h"

namespace pvrc {
namespace {

// Every offset and size of the format is 32 bits.
constexpr uint64_t kMaxLibrarySize = 0xFFFFFFFFu;
// A member name is stored with a 16-bit length.
constexpr size_t kMaxMemberName = 0xFFFF;
// Permissions of a written library (the temporary file starts private).
constexpr mode_t kLibraryMode = 0644;

[[noreturn]] void bad(const TextString& path, const std::string& what) {
  throw parv::file_exception(EINVAL, path, what);
}

// Removes the temporary file unless the library was renamed into place.
class TempFile {
 public:
  explicit TempFile(const TextString& output) {
    std::string name = std::string(output.narrow()) + ".XXXXXX";
    int fd = mkstemp(name.data());
    if (fd < 0) throw parv::file_exception(output);
    fchmod(fd, kLibraryMode);
    ::close(fd);
    path_ = TextString(name);
  }
  ~TempFile() {
    LastErrorGuard guard;
    if (!kept_) std::remove(path_.narrow());
  }
  const TextString& path() const { return path_; }
  void keep() { kept_ = true; }

 private:
  TextString path_;
  bool kept_ = false;
};

}  // namespace

void LibraryArchive::add(const TextString& path) { paths_.push_back(path); }

bool LibraryArchive::checkheader(std::span<const std::byte> header) {
  ByteReader r(header);
  uint32_t signature = 0, version = 0;
  if (!r.u32(signature) || !r.u32(version)) return false;
  return signature == kLibrarySignature && version == kLibraryVersion;
}

void LibraryArchive::write(const TextString& output) {
  for (const TextString& in : paths_)
    if (samefile(in, output))
      throw parv::file_exception(EINVAL, output, "the library is also one of its inputs");

  std::vector<std::string> names;
  uint64_t directory = 0;
  for (TextString in : paths_) {
    std::string name = PathFileName(in).text.narrow();
    if (name.size() > kMaxMemberName) bad(in, "member file name too long (limit is 65535 bytes)");
    directory += name.size() + kLibraryEntryFixedSize;
    names.push_back(std::move(name));
  }
  if (paths_.size() > 0xFFFFFFFFu || kLibraryHeaderSize + directory > kMaxLibrarySize)
    bad(output, "too many library members");

  TempFile temp(output);
  trinkle::file f;
  if (uint32_t e = f.open(temp.path(), trinkle::file::write_access, trinkle::file::creation::always))
    throw parv::file_exception(e, output);
  f.seek(static_cast<int64_t>(kLibraryHeaderSize + directory), trinkle::file::origin::begin);

  std::vector<uint32_t> offsets, sizes;
  uint64_t offset = kLibraryHeaderSize + directory;
  for (const TextString& in : paths_) {
    MappedFileView view;
    view.open(in);
    if (offset + view.size() > kMaxLibrarySize)
      bad(output, "library larger than 4 GiB (offsets are 32 bits)");
    offsets.push_back(static_cast<uint32_t>(offset));
    sizes.push_back(static_cast<uint32_t>(view.size()));
    if (view.size()) f.write(view.data().data(), view.size());
    offset += view.size();
  }

  f.seek(0, trinkle::file::origin::begin);
  f.writeu32(kLibrarySignature);
  f.writeu32(kLibraryVersion);
  f.writeu32(static_cast<uint32_t>(paths_.size()));
  for (size_t i = 0; i < names.size(); ++i) {
    f.writeu16(static_cast<uint16_t>(names[i].size()));
    if (!names[i].empty()) f.write(names[i].data(), names[i].size());
    f.writeu32(offsets[i]);
    f.writeu32(sizes[i]);
  }
  f.close();
  if (std::rename(temp.path().narrow(), output.narrow()) != 0) throw parv::file_exception(output);
  temp.keep();
}

void LibraryArchive::parsedirectory(std::span<const std::byte> bytes, const TextString& library,
                                    std::vector<LibraryMember>& out) {
  if (bytes.size() < kLibraryHeaderSize || !checkheader(bytes))
    throw std::runtime_error(kNotALibFile);
  ByteReader r(bytes);
  uint32_t signature, version, count;
  r.u32(signature);
  r.u32(version);
  r.u32(count);
  if (count > (bytes.size() - kLibraryHeaderSize) / kLibraryEntryFixedSize)
    bad(library, "library directory of " + std::to_string(count) +
                     " members runs past the end of the file (" + std::to_string(bytes.size()) +
                     " bytes)");
  for (uint32_t i = 0; i < count; ++i) {
    uint16_t length = 0;
    std::string name;
    LibraryMember m;
    if (!r.u16(length) || !r.text(length, name) || !r.u32(m.offset) || !r.u32(m.size))
      bad(library, "library directory entry " + std::to_string(i) +
                       " runs past the end of the file at offset " + std::to_string(r.offset()));
    if (uint64_t{m.offset} + m.size > bytes.size())
      bad(library, "library member " + std::to_string(i) + " (offset " +
                       std::to_string(m.offset) + ", size " + std::to_string(m.size) +
                       ") lies outside the file (" + std::to_string(bytes.size()) + " bytes)");
    m.name = TextString(name);
    out.push_back(std::move(m));
  }
}

void LibraryArchive::readdirectory(const TextString& library, std::vector<LibraryMember>& out) {
  MappedFileView view;
  view.open(library);
  parsedirectory(view.data(), library, out);
}

}  // namespace pvrc
