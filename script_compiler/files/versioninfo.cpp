// script_compiler (library), file layer: parv::version_info. Files on this
// platform carry no version resource; the version of a file is found in
// one of two forms of our own:
// - a program or library (ELF): a note section ".note.plc.version" holding
//   one note of owner "PLC", type 1, whose description is the version as
//   four little-endian 16-bit words (major, minor, build, revision); pvrc
//   carries one, written from the project's version when it is built;
// - a text file such as a message module: a line "FileVersion<TAB>a.b.c.d"
//   among its first lines (each part 0 to 65535).
// A file with neither answers false, as for a file without a resource.
#include "files/versioninfo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <string_view>

namespace parv {

namespace {

constexpr char kNoteSection[] = ".note.plc.version";
constexpr char kNoteOwner[] = "PLC";
constexpr uint32_t kNoteType = 1;
// A version line is looked for in this many bytes of a text file.
constexpr size_t kTextHead = 64 * 1024;
// Section headers and names read from an ELF file: at most this many bytes.
constexpr size_t kMaxTable = 4u << 20;

class Fd {
 public:
  explicit Fd(const char* path) : fd_(::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  // Reads size bytes at offset whole; false past the end or on failure.
  bool read(uint64_t offset, void* to, size_t size) const {
    if (offset > static_cast<uint64_t>(size_) || size > size_ - offset) return false;
    size_t got = 0;
    while (got < size) {
      ssize_t n = ::pread(fd_, static_cast<char*>(to) + got, size - got,
                          static_cast<off_t>(offset + got));
      if (n <= 0) return false;
      got += static_cast<size_t>(n);
    }
    return true;
  }
  bool open() {
    struct stat st;
    if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    size_ = static_cast<uint64_t>(st.st_size);
    return true;
  }
  uint64_t size() const { return size_; }

 private:
  int fd_;
  uint64_t size_ = 0;
};

uint64_t little(const uint8_t* p, size_t n) {
  uint64_t v = 0;
  for (size_t i = n; i-- > 0;) v = v << 8 | p[i];
  return v;
}

// The version note of an ELF file (little-endian, 32 or 64 bits).
bool elfversion(const Fd& f, std::array<uint16_t, 4>& out) {
  uint8_t h[64];
  if (!f.read(0, h, 52) || std::memcmp(h, "\x7f" "ELF", 4) != 0 || h[5] != 1) return false;
  const bool wide = h[4] == 2;
  if (!wide && h[4] != 1) return false;
  if (wide && !f.read(0, h, 64)) return false;
  const uint64_t shoff = wide ? little(h + 40, 8) : little(h + 32, 4);
  const size_t shentsize = little(h + (wide ? 58 : 46), 2);
  const size_t shnum = little(h + (wide ? 60 : 48), 2);
  const size_t shstrndx = little(h + (wide ? 62 : 50), 2);
  if (shentsize < (wide ? 64u : 40u) || shnum == 0 || shstrndx >= shnum ||
      shnum * shentsize > kMaxTable)
    return false;
  std::string table(shnum * shentsize, '\0');
  if (!f.read(shoff, table.data(), table.size())) return false;
  auto field = [&](size_t index, size_t at32, size_t at64) {
    const auto* p = reinterpret_cast<const uint8_t*>(table.data()) + index * shentsize;
    return wide ? little(p + at64, 8) : little(p + at32, 4);
  };
  auto offset = [&](size_t i) { return field(i, 16, 24); };
  auto size = [&](size_t i) { return field(i, 20, 32); };
  auto nameat = [&](size_t i) {
    const auto* p = reinterpret_cast<const uint8_t*>(table.data()) + i * shentsize;
    return little(p, 4);
  };
  if (size(shstrndx) > kMaxTable) return false;
  std::string names(size(shstrndx), '\0');
  if (!f.read(offset(shstrndx), names.data(), names.size())) return false;
  for (size_t i = 0; i < shnum; ++i) {
    const uint64_t n = nameat(i);
    if (n >= names.size() ||
        std::string_view(names.c_str() + n, strnlen(names.c_str() + n, names.size() - n)) !=
            kNoteSection)
      continue;
    // One note: namesz, descsz, type, the name padded to 4, the description.
    uint8_t note[12 + 4 + 8];
    if (size(i) < sizeof note || !f.read(offset(i), note, sizeof note)) return false;
    if (little(note, 4) != sizeof kNoteOwner || little(note + 4, 4) != 8 ||
        little(note + 8, 4) != kNoteType || std::memcmp(note + 12, kNoteOwner, sizeof kNoteOwner) != 0)
      return false;
    for (size_t k = 0; k < 4; ++k) out[k] = static_cast<uint16_t>(little(note + 16 + 2 * k, 2));
    return true;
  }
  return false;
}

// The "FileVersion<TAB>a.b.c.d" line of a text file.
bool textversion(const Fd& f, std::array<uint16_t, 4>& out) {
  std::string head(static_cast<size_t>(std::min<uint64_t>(f.size(), kTextHead)), '\0');
  if (!f.read(0, head.data(), head.size())) return false;
  static const std::string kKey = "FileVersion\t";
  for (size_t at = 0; at < head.size();) {
    size_t end = head.find('\n', at);
    if (end == std::string::npos) end = head.size();
    if (head.compare(at, kKey.size(), kKey) == 0) {
      std::array<uint16_t, 4> v{};
      size_t p = at + kKey.size();
      for (size_t k = 0; k < 4; ++k) {
        unsigned long n = 0;
        size_t digits = 0;
        while (p < end && head[p] >= '0' && head[p] <= '9' && digits < 6) {
          n = n * 10 + static_cast<unsigned>(head[p++] - '0');
          ++digits;
        }
        if (digits == 0 || n > 0xFFFF) return false;
        v[k] = static_cast<uint16_t>(n);
        if (k < 3 && (p >= end || head[p++] != '.')) return false;
      }
      if (p < end && head[p] == '\r') ++p;
      if (p != end) return false;
      out = v;
      return true;
    }
    at = end + 1;
  }
  return false;
}

}  // namespace

bool version_info::load(const pvrc::TextString& file) {
  fixed_.fill(0);
  Fd f(file.narrow());
  if (!f.open()) return false;
  std::array<uint16_t, 4> v{};
  if (!elfversion(f, v) && !textversion(f, v)) return false;
  // The fixed block as a version resource has it: the signature, then the
  // version as two 32-bit halves at offsets 8 (major, minor) and 12.
  const uint32_t signature = 0xFEEF04BD;
  for (size_t k = 0; k < 4; ++k) fixed_[k] = static_cast<uint8_t>(signature >> (8 * k));
  auto put = [this](size_t at, uint16_t value) {
    fixed_[at] = static_cast<uint8_t>(value);
    fixed_[at + 1] = static_cast<uint8_t>(value >> 8);
  };
  put(10, v[0]);
  put(8, v[1]);
  put(14, v[2]);
  put(12, v[3]);
  return true;
}

std::array<uint16_t, 4> version_info::fileversion() const {
  // The fixed block holds the version as two little-endian 32-bit halves at
  // offsets 8 (most significant) and 12.
  auto word = [this](size_t at) {
    return static_cast<uint16_t>(fixed_[at] | fixed_[at + 1] << 8);
  };
  return {word(10), word(8), word(14), word(12)};
}

}  // namespace parv
