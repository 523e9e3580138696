// Script compiler (library), object file layer: ActionFile.
#include "objfile/objwriter.h"

#include <sys/mman.h>
#include <unistd.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/report.h"
#include "base/sourcefiles.h"
#include "base/sourcepos.h"
#include "base/state.h"
#include "objfile/debuginfo.h"
#include "platform/pages.h"
#include "platform/stagedfile.h"

namespace pvrc::objfile {

namespace {

// A fix-up table entry: the kind byte, then the offset (u32).
constexpr std::size_t kFixupEntry = 5;

// What the fix-up table counts, as the limit message names it.
constexpr const char* kFixupsWhat =
    "references to global variables, functions and structure types (fix-ups) in one source";
// What a code block's action count counts: the records written, one or
// more for each statement (a call's arguments, a condition's parts).
constexpr const char* kActionsWhat =
    "actions in one code block (a function or the program between labels and loops; a "
    "statement compiles to one or more)";

// The sum of n bytes (modulo 2^32). With SSE2 (every x86-64 processor)
// sixteen bytes a step: the sum of absolute differences from zero adds each
// half's eight bytes into a 64-bit lane. Otherwise eight bytes a step: the
// bytes of even and odd places are added in four 16-bit lanes, which 128
// steps cannot overflow (128 * 2 * 255 < 65536), then the lanes are added up.
uint32_t bytesum(const uint8_t* p, std::size_t n) {
  uint32_t sum = 0;
#ifdef __SSE2__
  if (n >= 16) {
    const __m128i zero = _mm_setzero_si128();
    __m128i lanes = zero;
    for (; n >= 16; n -= 16, p += 16)
      lanes = _mm_add_epi64(
          lanes, _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), zero));
    lanes = _mm_add_epi64(lanes, _mm_unpackhi_epi64(lanes, lanes));
    sum = static_cast<uint32_t>(_mm_cvtsi128_si32(lanes));
  }
#endif
  constexpr uint64_t kLow = 0x00FF00FF00FF00FFull;
  while (n >= 8) {
    std::size_t steps = std::min<std::size_t>(n / 8, 128);
    uint64_t lanes = 0;
    for (std::size_t i = 0; i < steps; ++i, p += 8) {
      uint64_t x;
      std::memcpy(&x, p, 8);
      lanes += (x & kLow) + ((x >> 8) & kLow);
    }
    n -= steps * 8;
    lanes = (lanes & 0x0000FFFF0000FFFFull) + ((lanes >> 16) & 0x0000FFFF0000FFFFull);
    sum += static_cast<uint32_t>(lanes) + static_cast<uint32_t>(lanes >> 32);
  }
  for (; n; --n) sum += *p++;
  return sum;
}


// The object as written so far, written to in place by the small writers
// (a byte, a word, a double word at a time). Its memory is address space
// taken from the system and grown where it lies (mremap): no byte is copied
// and no page touched but those written; inside the heap's large pages it is
// a block of the heap instead (see kHeapFirst). Once streamed to a file, it holds
// the newest stretch of the object only: when it fills, all but its last
// kKeep bytes go to the file, so that a compile of any size touches the
// pages of one stretch (each fresh page costs about as much as many
// thousand instructions). A patch of bytes already written goes to the file
// in place. The sum of the bytes written out past the header is kept for
// the checksum.
// Address space a Bytes gave back, kept for the next one rather than
// unmapped: taking pages out of the address space makes every processor the
// program ran on drop its translations, which on a virtual machine costs
// more than a small compile. A compile holds three (body, fix-ups, block
// table); their present pages stay present for the next compile. One larger
// than kMaxSpare goes back to the system.
struct SpareMapping {
  uint8_t* data = nullptr;
  std::size_t capacity = 0;
  std::size_t ready = 0;  // its pages are made up to here
  bool heap = false;      // a block of the heap's large pages
};
struct SpareMappings {
  static constexpr std::size_t kCount = 4;
  static constexpr std::size_t kMaxSpare = std::size_t{4} << 20;
  SpareMapping kept[kCount];
};
// No destructor: what is kept when the program ends goes with it.
constinit SpareMappings g_spares;

class Bytes {
 public:
  Bytes() = default;
  Bytes(const Bytes&) = delete;
  Bytes& operator=(const Bytes&) = delete;
  Bytes(Bytes&& o) noexcept { take(o); }
  Bytes& operator=(Bytes&& o) noexcept {
    if (this != &o) {
      release();
      take(o);
    }
    return *this;
  }
  ~Bytes() { release(); }

  // From now on older bytes go to the file of descriptor fd (appended
  // where it stands); the bytes so far start the file.
  void stream(int fd) { fd_ = fd; }
  // The whole object's length, the part written out included.
  std::size_t size() const { return base_ + size_; }
  // The file offset of the first byte held; those before it are written.
  std::size_t base() const { return base_; }
  uint8_t* data() { return data_; }
  std::size_t held() const { return size_; }
  // Room for n more bytes at the end; their place.
  uint8_t* grow(std::size_t n) {
    if (ready_ - size_ < n) makeroom(n);
    uint8_t* p = data_ + size_;
    size_ += n;
    return p;
  }
  // Longer by zero bytes.
  void extend(std::size_t n) {
    if (n > size()) std::memset(grow(n - size()), 0, n - size());
  }
  // Writes n bytes at the object's offset at (which lies before the end).
  void patch(std::size_t at, const uint8_t* v, std::size_t n) {
    if (at >= base_) {
      std::memcpy(data_ + (at - base_), v, n);
      return;
    }
    patchwritten(at, v, n);
  }
  // The sum of the written-out bytes from offset from on (the checksum's
  // share of them).
  uint32_t writtensum() const { return sum_; }
  // The first failure of a write to the file (errno), 0 while none.
  int error() const { return error_; }

 private:
  static constexpr std::size_t kFirst = std::size_t{1} << 20;  // address space, not memory
  static constexpr std::size_t kAhead = 16384;
  static constexpr std::size_t kFirstAhead = 8192;
  static constexpr std::size_t kStretch = 16384;  // held before older bytes go out
  static constexpr std::size_t kKeep = 4096;      // held after: recent patches stay in memory
  static constexpr std::size_t kUnsummed = Header::kSize;  // the header is summed at close
  // Inside the heap's large pages (platform::HeapInLargePages) a page costs
  // nothing once its large page is made: the memory is a block of the heap,
  // grown as needed, and a longer stretch is held (fewer, larger writes).
  static constexpr std::size_t kHeapFirst = std::size_t{64} << 10;
  static constexpr std::size_t kHeapStretch = std::size_t{64} << 10;

  [[gnu::noinline]] void makeroom(std::size_t n) {
    if (fd_ >= 0 && !error_ && size_ >= (heap_ ? kHeapStretch : kStretch) - kKeep) writeout();
    if (ready_ - size_ < n) prepare(size_ + n);
  }
  // Writes all but the last kKeep bytes.
  void writeout() {
    std::size_t out = size_ > kKeep ? size_ - kKeep : 0;
    if (out == 0) return;
    std::size_t from = base_ < kUnsummed ? std::min(kUnsummed - base_, out) : 0;
    if (!writeall(data_, out)) return;
    sum_ += bytesum(data_ + from, out - from);
    std::memmove(data_, data_ + out, size_ - out);
    base_ += out;
    size_ -= out;
  }
  bool writeall(const uint8_t* p, std::size_t n) {
    while (n) {
      ssize_t w = ::write(fd_, p, n);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        error_ = w < 0 ? errno : EIO;
        return false;
      }
      p += w;
      n -= static_cast<std::size_t>(w);
    }
    return true;
  }
  void patchwritten(std::size_t at, const uint8_t* v, std::size_t n) {
    if (error_) return;
    uint8_t old[8];
    errno = 0;
    if (n > sizeof old || ::pread(fd_, old, n, static_cast<off_t>(at)) != static_cast<ssize_t>(n) ||
        ::pwrite(fd_, v, n, static_cast<off_t>(at)) != static_cast<ssize_t>(n)) {
      error_ = errno ? errno : EIO;
      return;
    }
    for (std::size_t i = 0; i < n; ++i)
      if (at + i >= kUnsummed) sum_ += static_cast<uint32_t>(v[i]) - old[i];
  }
  // Makes the memory up to need (and a stretch beyond) ready to write: its
  // pages are made in one call rather than by a fault each, which costs
  // about twice as much (where the system cannot, the faults make them).
  void prepare(std::size_t need) {
    if (need > capacity_) reserve(need);
    if (ready_ >= need) return;  // a kept mapping's pages are present
    std::size_t from = ready_;
    // Small stretches first (most objects are small), doubling to kAhead.
    std::size_t step = std::clamp(ready_, kFirstAhead, kAhead);
    std::size_t to = std::min(capacity_, (need + step - 1) / step * step);
    if (to > from) platform::MakePagesPresent(data_ + from, to - from);
    ready_ = to;
  }
  void reserve(std::size_t need) {
    if (!data_ && takespare(need)) return;
    if (heap_ || !data_) {
      std::size_t capacity = std::max({need, capacity_ * 2, kHeapFirst});
      void* p = heap_ ? std::realloc(data_, capacity) : std::malloc(capacity);
      if (!p) throw std::bad_alloc();
      if (heap_ || platform::InLargePages(p, capacity)) {
        data_ = static_cast<uint8_t*>(p);
        capacity_ = ready_ = capacity;
        heap_ = true;
        return;
      }
      std::free(p);  // outside the large pages: address space of its own
    }
    std::size_t capacity = std::max({need, capacity_ * 2, kFirst});
    capacity = (capacity + kFirst - 1) / kFirst * kFirst;
    void* p = data_ ? ::mremap(data_, capacity_, capacity, MREMAP_MAYMOVE)
                    : ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE,
                             MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    data_ = static_cast<uint8_t*>(p);
    capacity_ = capacity;
  }
  void take(Bytes& o) {
    heap_ = o.heap_;
    data_ = o.data_;
    size_ = o.size_;
    ready_ = o.ready_;
    capacity_ = o.capacity_;
    base_ = o.base_;
    sum_ = o.sum_;
    fd_ = o.fd_;
    error_ = o.error_;
    o.data_ = nullptr;
    o.heap_ = false;
    o.size_ = o.ready_ = o.capacity_ = o.base_ = 0;
    o.sum_ = 0;
    o.fd_ = -1;
    o.error_ = 0;
  }
  // Takes a kept mapping of at least need bytes; false when none is kept.
  bool takespare(std::size_t need) {
    for (SpareMapping& m : g_spares.kept) {
      if (!m.data || m.capacity < need) continue;
      data_ = m.data;
      capacity_ = m.capacity;
      ready_ = m.ready;
      heap_ = m.heap;
      m = SpareMapping{};
      return true;
    }
    return false;
  }
  void release() {
    if (data_ && !keep()) {
      if (heap_)
        std::free(data_);
      else
        ::munmap(data_, capacity_);
    }
    data_ = nullptr;
    heap_ = false;
    size_ = ready_ = capacity_ = base_ = 0;
    sum_ = 0;
    fd_ = -1;
    error_ = 0;
  }
  // Hands the mapping to the kept ones; false when it is not kept.
  bool keep() {
    if (capacity_ > SpareMappings::kMaxSpare) return false;
    for (SpareMapping& m : g_spares.kept) {
      if (m.data) continue;
      m = SpareMapping{data_, capacity_, ready_, heap_};
      return true;
    }
    return false;
  }
  uint8_t* data_ = nullptr;
  bool heap_ = false;      // a block of the heap's large pages, not a mapping
  std::size_t size_ = 0;   // bytes held, from file offset base_
  std::size_t ready_ = 0;  // size_ <= ready_ <= capacity_
  std::size_t capacity_ = 0;
  std::size_t base_ = 0;
  uint32_t sum_ = 0;
  int fd_ = -1;
  int error_ = 0;
};

struct FileState {
  // The object goes to a temporary beside its target and replaces the
  // target only when it is complete (a stopped, failed or killed compile
  // leaves an earlier object as it was).
  std::unique_ptr<platform::StagedFile> file;
  std::string path;
  // The object as written so far, header included (index = file offset):
  // kept in memory so that patches cost no seek and the file is written
  // once at close.
  Bytes body;
  uint8_t header[Header::kSize] = {};
  uint32_t offset = 0;
  uint32_t flags = 0;
  // The fix-up table's entries as written (a kind byte, then the offset),
  // made up as the code is; its pages are made a stretch at a time.
  Bytes fixups;
  std::size_t fixupcount = 0;
  // The block table as written: the offset of each closed block's count
  // word (u32).
  Bytes blocktable;
  CodeBlocks blocks;
  DebugCollector* collector = nullptr;
};

FileState& st() {
  static FileState s;
  return s;
}

// Drops the temporary; the target stays as it was.
void closefile() {
  FileState& s = st();
  if (s.file) s.file->Discard();
  s.file.reset();
  s.body = {};
}

// A write of the object failed: named with the system's reason.
bool fail(int error) {
  std::string path = st().path;
  closefile();
  Report::fatalinfile(msg::kFileIo, path, platform::ErrorText(error));
  return false;
}

// The input (source or include file) the object would replace, or "".
std::string inputreplaced(const std::string& object) {
  for (size_t i = 0; i < SourceFiles::count(); ++i) {
    const char* input = SourceFiles::name(i);
    if (*input && platform::SameFile(object, input)) return input;
  }
  return {};
}

// The place of the next n bytes of the object, or null when none is open.
[[gnu::always_inline]] inline uint8_t* put(FileState& s, std::size_t n) {
  if (!s.file) return nullptr;
  s.offset += static_cast<uint32_t>(n);
  return s.body.grow(n);
}

bool writebytes(FileState& s, const void* data, std::size_t n) {
  uint8_t* p = put(s, n);
  if (!p) return false;
  if (n) std::memcpy(p, data, n);
  return true;
}
[[gnu::always_inline]] inline bool w8(FileState& s, uint8_t v) {
  uint8_t* p = put(s, 1);
  if (!p) return false;
  p[0] = v;
  return true;
}
[[gnu::always_inline]] inline bool w16(FileState& s, uint16_t v) {
  uint8_t* p = put(s, 2);
  if (!p) return false;
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  return true;
}
bool writebytes(const void* data, std::size_t n) { return writebytes(st(), data, n); }
bool w8(uint8_t v) { return w8(st(), v); }
bool w16(uint16_t v) { return w16(st(), v); }
bool wname(const char* name) {
  std::size_t n = std::strlen(name);
  if (n > 255) n = 255;
  return w8(static_cast<uint8_t>(n)) && w8(0) && writebytes(name, n);
}

void h16(uint32_t at, uint16_t v) {
  st().header[at] = static_cast<uint8_t>(v);
  st().header[at + 1] = static_cast<uint8_t>(v >> 8);
}
void h32(uint32_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) st().header[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

Result<> ActionFile::open(const char* path, uint32_t flags) {
  FileState& s = st();
  closefile();
  s = FileState{};
  std::string problem = platform::OutputPathProblem(path ? path : "");
  if (problem.empty()) {
    auto file = std::make_unique<platform::StagedFile>(path);
    if (file->Create())
      s.file = std::move(file);
    else
      problem = file->ErrorMessage();
  }
  if (!s.file) return Failure{msg::kCannotOpenObject, path ? path : "", {}, problem};
  s.path = path;
  s.flags = flags;
  h16(0, Header::kSignature1);
  h16(2, Header::kSignature2);
  std::memcpy(s.header + Header::kVersionAt, Header::kVersion, std::strlen(Header::kVersion));
  static_assert(std::char_traits<char>::length(Header::kMakerText) < Header::kMakerSize);
  std::memcpy(s.header + Header::kMakerAt, Header::kMakerText, std::strlen(Header::kMakerText));
  h16(Header::kHeaderSizeAt, Header::kSize);
  h16(Header::kMagic665At, 665);
  h32(Header::kOneAt, 1);
  h32(Header::kFirstBlockAt, Header::kSize);
  // Writes to memory only, so they cannot fail with the file open.
  static_cast<void>(writebytes(s.header, Header::kSize) && w16(0));
  s.body.stream(s.file->Descriptor());
  s.blocks.open = Header::kSize;
  return Done{};
}

bool ActionFile::isopen() { return st().file != nullptr; }
uint32_t ActionFile::offset() { return st().offset; }
CodeBlocks& ActionFile::blocks() { return st().blocks; }
void ActionFile::setcollector(DebugCollector* collector) { st().collector = collector; }

namespace {
bool putfixup(FileState& s, uint32_t offset, uint8_t kind) {
  // Refused at the reference that passes the limit, so the message names
  // its line and the compile ends before the rest of the source is read.
  if (s.fixupcount >= kMaxFixups) return Report::limit(kFixupsWhat, kMaxFixups);
  uint8_t* p = s.fixups.grow(kFixupEntry);
  p[0] = kind;
  for (int i = 0; i < 4; ++i) p[1 + i] = static_cast<uint8_t>(offset >> (8 * i));
  ++s.fixupcount;
  return true;
}
}  // namespace

bool ActionFile::putfixup(uint32_t offset, uint8_t kind) {
  return objfile::putfixup(st(), offset, kind);
}

bool ActionFile::putaction(uint16_t opcode, uint16_t second, uint16_t target) {
  if (opcode > kMaxOpcode) return Report::internal("putaction");
  FileState& s = st();
  if (!s.file) return false;
  // The opcode, the second word and the target's word when there is one,
  // written at once; the fix-ups name the words after the opcode.
  const uint32_t at = s.offset;
  if (opcode == kOpStructDeref && !objfile::putfixup(s, at + 2, FixTypedef)) return false;
  if ((opcode == kOpDllCall || opcode == kOpScriptCall) &&
      !objfile::putfixup(s, at + 2, FixFunction))
    return false;
  if (target != 0 && !objfile::putfixup(s, at + 4, FixNumber)) return false;
  uint8_t* p = put(s, target != 0 ? 6 : 4);
  p[0] = static_cast<uint8_t>(opcode);
  p[1] = static_cast<uint8_t>(opcode >> 8);
  p[2] = static_cast<uint8_t>(second);
  p[3] = static_cast<uint8_t>(second >> 8);
  if (target != 0) {
    const auto word = static_cast<uint16_t>(target - 1);
    p[4] = static_cast<uint8_t>(word);
    p[5] = static_cast<uint8_t>(word >> 8);
  }
  s.header[Header::kBitmapAt + opcode / 8] |= static_cast<uint8_t>(1u << (opcode % 8));
  return true;
}

bool ActionFile::putbyte(uint8_t value) { return w8(value); }
bool ActionFile::putword(uint16_t value) { return w16(value); }
bool ActionFile::putname(const char* name) { return wname(name); }
bool ActionFile::putbytes(const void* data, std::size_t n) { return writebytes(data, n); }
void ActionFile::setheader16(uint32_t at, uint16_t value) { h16(at, value); }
void ActionFile::setheader32(uint32_t at, uint32_t value) { h32(at, value); }

bool ActionFile::patch32(uint32_t offset, uint32_t value) {
  FileState& s = st();
  if (!s.file) return false;
  s.body.extend(std::size_t{offset} + 4);
  uint8_t v[4];
  for (int i = 0; i < 4; ++i) v[i] = static_cast<uint8_t>(value >> (8 * i));
  s.body.patch(offset, v, 4);
  return true;
}

bool ActionFile::patch16(uint32_t offset, uint16_t value) {
  FileState& s = st();
  if (!s.file) return false;
  s.body.extend(std::size_t{offset} + 2);
  const uint8_t v[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
  s.body.patch(offset, v, 2);
  return true;
}

bool ActionFile::countaction(uint32_t argument) {
  FileState& s = st();
  if (s.blocks.actions >= kMaxActions)
    return Report::limit(kActionsWhat, kMaxActions);
  ++s.blocks.actions;
  s.blocks.lastarg = argument;
  if (s.collector && pvrc::state().errors == 0) s.collector->countaction();
  return true;
}

bool ActionFile::newblock() {
  FileState& s = st();
  CodeBlocks& b = s.blocks;
  if (b.actions == 0) return true;
  if (b.count >= kMaxIndexed) return Report::limit("code blocks in one source", kMaxIndexed);
  ++b.count;
  if (!patch16(b.open, static_cast<uint16_t>(b.actions))) return false;
  uint8_t* p = s.blocktable.grow(4);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(b.open >> (8 * i));
  b.open = s.offset;
  b.actions = 0;
  return w16(0);
}

void ActionFile::storeblockcount() {
  h16(Header::kBlockCountAt, static_cast<uint16_t>(st().blocks.count));
}

bool ActionFile::putfixuptable() {
  FileState& s = st();
  h32(Header::kFixupsAt, s.offset);
  if (s.fixupcount > kMaxFixups) return Report::limit(kFixupsWhat, kMaxFixups);
  if (!w16(static_cast<uint16_t>(s.fixupcount))) return false;
  return writebytes(s.fixups.data(), s.fixups.held());
}

bool ActionFile::putdebuginfo(DebugCollector* collector, bool noerrors) {
  FileState& s = st();
  h32(Header::kDebugAt, 0);
  if (!noerrors || !collector) return true;
  h32(Header::kDebugAt, s.offset);
  std::vector<uint8_t> bytes = collector->write();
  return writebytes(bytes.data(), bytes.size());
}

bool ActionFile::putblocktable() {
  FileState& s = st();
  h32(Header::kBlockTableAt, s.offset);
  return writebytes(s.blocktable.data(), s.blocktable.held());
}


uint32_t ActionFile::checksum(const uint8_t* data, std::size_t size) {
  static_assert(Header::kChecksumFlagAt < Header::kChecksumAt + 4);
  // Every byte but those of the flag and the checksum (108 to 115).
  std::size_t skipfrom = std::min<std::size_t>(Header::kChecksumFlagAt, size);
  std::size_t skipto = std::min<std::size_t>(Header::kChecksumAt + 4, size);
  return bytesum(data, skipfrom) + bytesum(data + skipto, size - skipto);
}

bool ActionFile::close() {
  FileState& s = st();
  if (!s.file) return false;
  Bytes& b = s.body;
  if (!(s.flags & kFlagNoChecksum)) {
    // The header's bytes as they will stand, then the rest: written out
    // already, and held.
    std::size_t from = b.base() < Header::kSize ? Header::kSize - b.base() : 0;
    uint32_t sum = bytesum(s.header, Header::kSize) + b.writtensum() +
                   bytesum(b.data() + from, b.held() - from);
    h16(Header::kChecksumFlagAt, Header::kChecksumFlag);
    h32(Header::kChecksumAt, sum);
  }
  if (b.error()) return fail(b.error());
  // An object held whole is written at once with its header; otherwise the
  // header takes its place at the start of the file.
  const bool whole = b.base() == 0;
  if (whole) std::memcpy(b.data(), s.header, Header::kSize);
  if (!s.file->Write(b.data(), b.held())) return fail(s.file->Error());
  if (!whole) {
    errno = 0;
    if (::pwrite(s.file->Descriptor(), s.header, Header::kSize, 0) !=
        static_cast<ssize_t>(Header::kSize))
      return fail(errno ? errno : EIO);
  }
  if (!s.file->Finish()) return fail(s.file->Error());
  s.body = {};
  // A stop that came while the tables were written still keeps the old
  // object; so does an object that would replace a file the compile read.
  if (pvrc::state().stop) {
    closefile();
    return false;
  }
  if (std::string input = inputreplaced(s.path); !input.empty()) {
    std::string path = s.path;
    closefile();
    Report::fatalinfile(msg::kCannotOpenObject, path,
                        "the object file would replace the input " + input);
    return false;
  }
  if (!s.file->Commit()) return fail(s.file->Error());
  s.file.reset();
  return true;
}

void ActionFile::discard() { closefile(); }

}  // namespace pvrc::objfile
