// script_compiler (library), object layer: the object library archive.
#include "objfile/libarchive.h"

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/msgid.h"
#include "base/state.h"
#include "files/bytereader.h"
#include "files/exceptions.h"
#include "files/file.h"
#include "files/mappedview.h"
#include "files/path.h"
#include "platform/stagedfile.h"

namespace pvrc {
namespace {

// Every offset and size of the format is 32 bits.
constexpr uint64_t kMaxLibrarySize = 0xFFFFFFFFu;
// A member name is stored with a 16-bit length.
constexpr size_t kMaxMemberName = 0xFFFF;

// The header and directory as they are written (little-endian).
struct OutBytes {
  std::vector<uint8_t> data;
  // Copies the value as it lies in memory, which is little-endian only because of the assertion
  // below.
  void u16(uint16_t v) { bytes(&v, 2); }
  void u32(uint32_t v) { bytes(&v, 4); }
  void bytes(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    data.insert(data.end(), b, b + n);
  }
};
static_assert(std::endian::native == std::endian::little, "the format is little-endian");

// For refusals decided here rather than by the system, hence the fixed EINVAL; writefailed carries
// a system error instead.
[[noreturn]] void bad(const TextString& path, const std::string& what) {
  throw parv::file_exception(EINVAL, path, what);
}

[[noreturn]] void writefailed(const TextString& path, int error) {
  throw parv::file_exception(static_cast<uint32_t>(error), path, platform::ErrorText(error));
}

}  // namespace

void LibraryArchive::add(const TextString& path) { paths_.push_back(path); }

bool LibraryArchive::checkheader(std::span<const std::byte> header) {
  ByteReader r(header);
  uint32_t signature = 0, version = 0;
  // Input shorter than eight bytes makes a read fail and gives false, so callers may pass a header
  // of any length.
  if (!r.u32(signature) || !r.u32(version)) return false;
  return signature == kLibrarySignature && version == kLibraryVersion;
}

bool LibraryArchive::write(const TextString& output) {
  // Inputs are compared with the output before anything is opened or created.
  for (const TextString& in : paths_)
    if (samefile(in, output))
      throw parv::file_exception(EINVAL, output, "the library is also one of its inputs");
  if (std::string problem = platform::OutputPathProblem(output.narrow()); !problem.empty())
    bad(output, problem);

  std::vector<std::string> names;
  uint64_t directory = 0;
  for (TextString in : paths_) {
    std::string name = PathFileName(in).text.narrow();
    if (name.size() > kMaxMemberName) bad(in, "member file name too long (limit is 65535 bytes)");
    // An entry takes its name plus 10 fixed bytes, so "a.obj" adds 15.
    directory += name.size() + kLibraryEntryFixedSize;
    names.push_back(std::move(name));
  }
  // The sum is kept in 64 bits, so a directory too large for the format shows as a large number
  // instead of wrapping.
  if (paths_.size() > 0xFFFFFFFFu || kLibraryHeaderSize + directory > kMaxLibrarySize)
    bad(output, "too many library members");

  // Every member is mapped first, so that the directory is known before a
  // byte is written; the library is then written front to back into a
  // temporary that replaces the output only when it is whole.
  std::vector<std::unique_ptr<MappedFileView>> views;
  uint64_t total = kLibraryHeaderSize + directory;
  for (const TextString& in : paths_) {
    auto view = std::make_unique<MappedFileView>();
    view->open(in);
    total += view->size();
    // Checked after each member, so the loop stops at the first one that passes the limit. Once it
    // ends, every offset and size fits the 32-bit casts below.
    if (total > kMaxLibrarySize) bad(output, "library larger than 4 GiB (offsets are 32 bits)");
    views.push_back(std::move(view));
  }

  OutBytes head;
  head.u32(kLibrarySignature);
  head.u32(kLibraryVersion);
  head.u32(static_cast<uint32_t>(paths_.size()));
  // Offsets count from the start of the file, and the first member follows the directory. With
  // a.obj of 100 bytes and b.obj of 50, the directory takes 30 bytes, so the members lie at 42 and
  // 142 and the file ends at 192.
  uint64_t offset = kLibraryHeaderSize + directory;
  for (size_t i = 0; i < names.size(); ++i) {
    head.u16(static_cast<uint16_t>(names[i].size()));
    head.bytes(names[i].data(), names[i].size());
    head.u32(static_cast<uint32_t>(offset));
    head.u32(static_cast<uint32_t>(views[i]->size()));
    offset += views[i]->size();
  }

  platform::StagedFile f(output.narrow());
  if (!f.Create() || !f.Write(head.data.data(), head.data.size())) writefailed(output, f.Error());
  // The members must go out in the order of the directory, because the offsets were summed in that
  // order and nothing is written between them.
  for (const auto& view : views)
    if (!f.Write(view->data().data(), view->size())) writefailed(output, f.Error());
  if (!f.Finish()) writefailed(output, f.Error());
  // A stop that came while the library was written keeps the old one.
  if (state().stop) return false;
  // Commit comes last, after Finish and the stop test, as it is the step that replaces the output.
  if (!f.Commit()) writefailed(output, f.Error());
  return true;
}

Result<std::vector<LibraryMember>> LibraryArchive::parsedirectory(std::span<const std::byte> bytes,
                                                                  const TextString& library) {
  // Faults in the bytes come back as a Failure value, whereas write throws.
  auto refused = [&](std::string what) {
    return Failure{msg::kFileException, library.narrow(), {}, std::move(what)};
  };
  if (bytes.size() < kLibraryHeaderSize || !checkheader(bytes)) return refused(kNotALibFile);
  ByteReader r(bytes);
  uint32_t signature, version, count;
  // These reads cannot run short, as the size test above guarantees the 12 header bytes.
  r.u32(signature);
  r.u32(version);
  r.u32(count);
  // Every entry needs at least 10 bytes, so a file of 100 bytes can hold at most 88 / 10 = 8
  // members and a count of 9 is refused before the loop. Dividing the space avoids multiplying a
  // count that comes from the file.
  if (count > (bytes.size() - kLibraryHeaderSize) / kLibraryEntryFixedSize)
    return refused("library directory of " + std::to_string(count) +
                   " members runs past the end of the file (" + std::to_string(bytes.size()) +
                   " bytes)");
  std::vector<LibraryMember> out;
  for (uint32_t i = 0; i < count; ++i) {
    uint16_t length = 0;
    std::string name;
    LibraryMember m;
    // The count test allowed for empty names only, so an entry with a long name can still run past
    // the end, and each read is tested.
    if (!r.u16(length) || !r.text(length, name) || !r.u32(m.offset) || !r.u32(m.size))
      return refused("library directory entry " + std::to_string(i) +
                     " runs past the end of the file at offset " + std::to_string(r.offset()));
    // Added in 64 bits, since offset 0xFFFFFFF0 with size 0x20 would wrap to 0x10 in 32 bits and
    // pass. A member that ends exactly at the end of the file is accepted.
    if (uint64_t{m.offset} + m.size > bytes.size())
      return refused("library member " + std::to_string(i) + " (offset " +
                     std::to_string(m.offset) + ", size " + std::to_string(m.size) +
                     ") lies outside the file (" + std::to_string(bytes.size()) + " bytes)");
    m.name = TextString(name);
    out.push_back(std::move(m));
  }
  return out;
}

}  // namespace pvrc
