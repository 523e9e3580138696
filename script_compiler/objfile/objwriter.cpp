// Script compiler (library), object file layer: ActionFile.
#include "objfile/objwriter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <sys/mman.h>

#include "base/report.h"
#include "base/sourcefiles.h"
#include "base/sourcepos.h"
#include "base/state.h"
#include "compiler/prototypes.h"
#include "compiler/scope.h"
#include "compiler/symbol.h"
#include "lex/pool.h"
#include "objfile/debuginfo.h"
#include "platform/stagedfile.h"

namespace pvrc::objfile {

namespace {

constexpr const char* kMaker = "script_compiler object writer";
// What the fix-up table counts, as the limit message names it.
constexpr const char* kFixupsWhat =
    "references to global variables, functions and structure types (fix-ups) in one source";

// The object as written so far, written to in place by the small writers
// (a byte, a word, a double word at a time). Its memory is address space
// taken from the system and grown where it lies (mremap): no byte is copied
// and no page touched but those written, where growing by copying touched
// every page of each smaller copy as well (page faults were a tenth of a
// compile's time).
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

  std::size_t size() const { return size_; }
  uint8_t* data() { return data_; }
  uint8_t& operator[](std::size_t i) { return data_[i]; }
  // Room for n more bytes at the end; their place.
  uint8_t* grow(std::size_t n) {
    if (ready_ - size_ < n) prepare(size_ + n);
    uint8_t* p = data_ + size_;
    size_ += n;
    return p;
  }
  // Longer by zero bytes, or shorter.
  void resize(std::size_t n) {
    if (n > size_)
      std::memset(grow(n - size_), 0, n - size_);
    else
      size_ = n;
  }

 private:
  static constexpr std::size_t kFirst = std::size_t{1} << 20;  // address space, not memory
  static constexpr std::size_t kAhead = 65536;
  // Makes the memory up to need (and a stretch beyond) ready to write: its
  // pages are made in one call rather than by a fault each, which costs
  // about twice as much (where the system cannot, the faults make them).
  [[gnu::noinline]] void prepare(std::size_t need) {
    if (need > capacity_) reserve(need);
    std::size_t from = ready_;
    std::size_t to = std::min(capacity_, (need + kAhead - 1) / kAhead * kAhead);
#ifdef MADV_POPULATE_WRITE
    if (to > from) ::madvise(data_ + from, to - from, MADV_POPULATE_WRITE);
#endif
    ready_ = to;
  }
  void reserve(std::size_t need) {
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
    data_ = o.data_;
    size_ = o.size_;
    ready_ = o.ready_;
    capacity_ = o.capacity_;
    o.data_ = nullptr;
    o.size_ = o.ready_ = o.capacity_ = 0;
  }
  void release() {
    if (data_) ::munmap(data_, capacity_);
    data_ = nullptr;
    size_ = ready_ = capacity_ = 0;
  }
  uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t ready_ = 0;  // size_ <= ready_ <= capacity_
  std::size_t capacity_ = 0;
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
  std::vector<std::pair<uint32_t, uint8_t>> fixups;
  CodeBlocks blocks;
  std::vector<compiler::Tempsym*> releases;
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
[[gnu::always_inline]] inline bool w32(FileState& s, uint32_t v) {
  uint8_t* p = put(s, 4);
  if (!p) return false;
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
  return true;
}
bool writebytes(const void* data, std::size_t n) { return writebytes(st(), data, n); }
bool w8(uint8_t v) { return w8(st(), v); }
bool w16(uint16_t v) { return w16(st(), v); }
bool w32(uint32_t v) { return w32(st(), v); }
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

// The class of a variable: its operand tag and fix-up kind.
bool varclass(const compiler::Type& t, uint8_t& tag, uint8_t& kind) {
  if (t.isaggregate()) {
    tag = TagVariant;
    kind = FixVariant;
  } else if (t.isnumeric()) {
    tag = TagNumber;
    kind = FixNumber;
  } else if (t.isstring()) {
    tag = TagString;
    kind = FixString;
  } else {
    return false;
  }
  return true;
}

bool putvarianttable(const compiler::Scope& scope, bool fixups) {
  if (scope.variants.size() > kMaxCount)
    return Report::limit("structure and array variables in one function", kMaxCount);
  if (!w16(static_cast<uint16_t>(scope.variants.size()))) return false;
  for (const auto& v : scope.variants) {
    if (!w16(v.code)) return false;
    if (fixups && v.code == 9 && v.extra != 0xFFFF &&
        !ActionFile::putfixup(st().offset, FixTypedef))
      return false;
    if (!w16(v.extra)) return false;
  }
  return true;
}

bool putstringtable(const compiler::Scope& scope) {
  if (!w16(static_cast<uint16_t>(scope.strings.size()))) return false;
  uint32_t countat = st().offset;
  if (!w16(0)) return false;
  uint16_t sized = 0;
  for (std::size_t i = 0; i < scope.strings.size(); ++i) {
    if (scope.strings[i] == 0) continue;
    if (!w16(static_cast<uint16_t>(i)) || !w16(scope.strings[i])) return false;
    ++sized;
  }
  return sized == 0 || ActionFile::patch16(countat, sized);
}

}  // namespace

bool ActionFile::open(const char* path, uint32_t flags, std::string* why) {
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
  if (!s.file) {
    if (why) *why = problem;
    return false;
  }
  s.path = path;
  s.flags = flags;
  // Room for every fix-up a source may have (address space until used), so
  // that the table is never copied as it grows.
  s.fixups.reserve(kMaxCount);
  h16(0, Header::kSignature1);
  h16(2, Header::kSignature2);
  std::memcpy(s.header + Header::kVersionAt, Header::kVersion, std::strlen(Header::kVersion));
  static_assert(sizeof("script_compiler object writer") <= Header::kMakerSize);
  std::memcpy(s.header + Header::kMakerAt, kMaker, std::strlen(kMaker));
  h16(Header::kHeaderSizeAt, Header::kSize);
  h16(Header::kMagic665At, 665);
  h32(Header::kOneAt, 1);
  h32(Header::kFirstBlockAt, Header::kSize);
  if (!writebytes(s.header, Header::kSize) || !w16(0)) return false;
  s.blocks.open = Header::kSize;
  return true;
}

bool ActionFile::isopen() { return st().file != nullptr; }
const std::string& ActionFile::path() { return st().path; }
uint32_t ActionFile::offset() { return st().offset; }
CodeBlocks& ActionFile::blocks() { return st().blocks; }
void ActionFile::setcollector(DebugCollector* collector) { st().collector = collector; }

namespace {
bool putfixup(FileState& s, uint32_t offset, uint8_t kind) {
  // Refused at the reference that passes the limit, so the message names
  // its line and the compile ends before the rest of the source is read.
  if (s.fixups.size() >= kMaxCount) return Report::limit(kFixupsWhat, kMaxCount);
  s.fixups.emplace_back(offset, kind);
  return true;
}
}  // namespace

bool ActionFile::putfixup(uint32_t offset, uint8_t kind) {
  return objfile::putfixup(st(), offset, kind);
}

bool ActionFile::putaction(uint16_t opcode, uint16_t second, uint16_t target) {
  if (opcode > kMaxOpcode) return Report::internal("putaction");
  FileState& s = st();
  if (!w16(s, opcode)) return false;
  if (opcode == 28 && !objfile::putfixup(s, s.offset, FixTypedef)) return false;
  if ((opcode == 32 || opcode == 33) && !objfile::putfixup(s, s.offset, FixFunction)) return false;
  if (!w16(s, second)) return false;
  if (target != 0) {
    if (!objfile::putfixup(s, s.offset, FixNumber)) return false;
    if (!w16(s, static_cast<uint16_t>(target - 1))) return false;
  }
  s.header[Header::kBitmapAt + opcode / 8] |= static_cast<uint8_t>(1u << (opcode % 8));
  return true;
}

bool ActionFile::putsymbol(compiler::Symbol* sym) {
  using namespace compiler;
  FileState& s = st();
  if (!sym) return Report::internal("Action::put");
  switch (sym->kind()) {
    case KindVariable:
    case KindTemporary: {
      uint8_t tag, kind;
      if (!varclass(sym->type(), tag, kind)) return Report::internal("Action::put");
      if (!w8(s, tag)) return false;
      if (sym->islocal())
        return w16(s, static_cast<uint16_t>(-100 - static_cast<int>(sym->index())));
      if (!objfile::putfixup(s, s.offset, kind)) return false;
      return w16(s, static_cast<uint16_t>(sym->index() - 1));
    }
    case KindLabel: {
      auto* label = static_cast<Labelsym*>(sym);
      if (!w8(s, TagInteger)) return false;
      if (label->defined())
        return w32(s, static_cast<uint32_t>(label->block() - static_cast<int32_t>(s.blocks.count)));
      label->addreference(s.offset, static_cast<uint16_t>(s.blocks.count));
      return w32(s, 0xFFFFFFFFu);
    }
    case KindFunction:
      if (sym->index() == 0) break;
      if (!w8(s, TagInteger)) return false;
      if (!objfile::putfixup(s, s.offset, FixFunction)) return false;
      return w32(s, static_cast<uint32_t>(sym->index() - 1));
    default:
      break;
  }
  return Report::internal("Action::put");
}

bool ActionFile::putnumber(int32_t value) {
  FileState& s = st();
  return w8(s, TagInteger) && w32(s, static_cast<uint32_t>(value));
}

bool ActionFile::putstring(const uint8_t* counted) {
  if (!counted) return true;
  FileState& s = st();
  return w8(s, TagStringLiteral) && w8(s, counted[0]) && w8(s, 0) &&
         writebytes(s, counted + 1, counted[0]);
}

bool ActionFile::putword(uint16_t value) { return w16(value); }

bool ActionFile::patch32(uint32_t offset, uint32_t value) {
  FileState& s = st();
  if (!s.file) return false;
  if (s.body.size() < std::size_t{offset} + 4) s.body.resize(std::size_t{offset} + 4);
  for (int i = 0; i < 4; ++i) s.body[offset + i] = static_cast<uint8_t>(value >> (8 * i));
  return true;
}

bool ActionFile::patch16(uint32_t offset, uint16_t value) {
  FileState& s = st();
  if (!s.file) return false;
  if (s.body.size() < std::size_t{offset} + 2) s.body.resize(std::size_t{offset} + 2);
  s.body[offset] = static_cast<uint8_t>(value);
  s.body[offset + 1] = static_cast<uint8_t>(value >> 8);
  return true;
}

bool ActionFile::countaction(uint32_t argument) {
  FileState& s = st();
  if (s.blocks.actions >= kMaxCount)
    return Report::limit("statements in one code block (a function or the program between labels and loops)", kMaxCount);
  ++s.blocks.actions;
  s.blocks.lastarg = argument;
  if (s.collector && pvrc::state().errors == 0) s.collector->countaction();
  return true;
}

bool ActionFile::newblock() {
  FileState& s = st();
  CodeBlocks& b = s.blocks;
  if (b.actions == 0) return true;
  if (b.count >= kMaxCount) return Report::limit("code blocks in one source", kMaxCount);
  ++b.count;
  if (!patch16(b.open, static_cast<uint16_t>(b.actions))) return false;
  b.offsets.push_back(b.open);
  b.open = s.offset;
  b.actions = 0;
  return w16(0);
}

bool ActionFile::putlocals(const compiler::Scope& scope) {
  return w16(scope.numbers) && putvarianttable(scope, true) && putstringtable(scope);
}

bool ActionFile::releasetemps(compiler::Tempsym* temp) {
  FileState& s = st();
  if (temp) {
    s.releases.push_back(temp);
    return true;
  }
  if (s.releases.empty()) return true;
  lex::HashEntry* e = lex::SymbolHash::find("NOTHING");
  compiler::Symbol* nothing = e ? e->symbol : nullptr;
  if (!nothing || nothing->kind() != compiler::KindVariable) {
    s.releases.clear();
    return Report::internal("freetemp 1");
  }
  std::vector<compiler::Tempsym*> queue;
  queue.swap(s.releases);
  for (compiler::Tempsym* t : queue) {
    // Move (result slot 1): the temporary, then NOTHING.
    if (!putaction(6, 2, 0) || !putsymbol(t) || !putsymbol(nothing) || !countaction(6))
      return false;
  }
  return true;
}

void ActionFile::storeblockcount() {
  h16(Header::kBlockCountAt, static_cast<uint16_t>(st().blocks.count));
}

bool ActionFile::putglobals(const compiler::Scope& global) {
  FileState& s = st();
  h16(Header::kNumbersAt, global.numbers);
  h32(Header::kVariantsAt, s.offset);
  if (!putvarianttable(global, false)) return false;
  h32(Header::kStringsAt, s.offset);
  if (!putstringtable(global)) return false;
  h32(Header::kExternsAt, s.offset);
  if (global.externals.size() > kMaxCount) return Report::limit("external variables", kMaxCount);
  if (!w16(static_cast<uint16_t>(global.externals.size()))) return false;
  for (compiler::Symbol* sym : global.externals) {
    uint8_t tag, kind;
    if (!sym || !varclass(sym->type(), tag, kind)) return Report::internal("putexterntable");
    // Extern classes: 1 variant, 2 string, 3 number (the fix-up kinds).
    if (!w8(kind) || !w16(static_cast<uint16_t>(sym->index() - 1)) || !wname(sym->name()))
      return false;
  }
  return true;
}

uint8_t ActionFile::typecode(const compiler::Type& type) {
  using namespace compiler;
  uint16_t head = type.headkind();
  if (head == ModPointer || head == 5) return 5;
  switch (type.base()) {
    case BaseChar:
      return 1;
    case BaseShort:
      return 2;
    case BaseInt:
      return 3;
    case BaseNumber:
      return 4;
    case BaseString:
      return 0;
    case BaseBool:
      return 6;
    case BaseHwnd:
      return 7;
    case BaseVariant:
      return 10;
    case BaseBinary:
      return 11;
    case BaseWstring:
      return 12;
    default:
      return 8;
  }
}

bool ActionFile::putprototypes() {
  using namespace compiler;
  FileState& s = st();
  h32(Header::kPrototypesAt, s.offset);
  auto& list = Prototypes::list();
  if (!w16(static_cast<uint16_t>(list.size()))) return false;
  for (Symbol* sym : list) {
    if (!sym || sym->kind() != KindFunction || sym->type().headkind() != ModFunction)
      return Report::internal("putprototypes");
    Dllfuncsym* dll = asdll(sym);
    uint32_t value = dll ? 0 : sym->value();
    bool defined = value & kFuncDefined;
    if (!dll && sym->isexternal() && (value & 0xE0000000u) == 0) {
      if (!w8(0x04)) return false;
      continue;
    }
    uint8_t flags = dll ? 0x01 : 0x02;
    if (!dll && sym->isexported()) flags |= 0x08;
    if (dll && !sym->isstdcall()) flags |= 0x10;
    if (sym->isget()) flags |= 0x20;
    if (sym->isput()) flags |= 0x40;
    if (sym->isvarargs()) flags |= 0x80;
    Type type = sym->type();
    const ParamList* params = type.chain->params;
    const char* dllname = dll ? dll->text() : "";
    std::size_t dlllen = std::strlen(dllname);
    if (!w8(flags) || !w8(typecode(type.rest())) || !w8(static_cast<uint8_t>(dlllen)) || !w8(0))
      return false;
    uint16_t number = defined ? static_cast<uint16_t>(value & 0xFFFF) : 0xFFFF;
    if (dll) {
      if (!writebytes(dllname, dlllen) || !wname(sym->name()) || !w16(0xFFFF)) return false;
    } else if (sym->isexternal()) {
      if (!wname(sym->name()) || !w16(number)) return false;
    } else {
      if (!w8(0) || !w8(0) || !w16(number)) return false;
    }
    uint16_t count = params ? params->count() : 0;
    if (!w16(count)) return false;
    for (uint16_t i = 0; i < count; ++i) {
      Type p = params->param(i);
      bool byref = p.headkind() == ModByref;
      Type v = p.unref();
      uint8_t kind;
      if (v.isnumeric())
        kind = byref ? 3 : 6;
      else if (v.isstring())
        kind = byref ? 2 : 5;
      else if (v.isaggregate())
        kind = byref ? 4 : 7;
      else
        return Report::internal("putprototypes");
      if (!w8(typecode(p)) || !w8(kind)) return false;
    }
  }
  return true;
}

bool ActionFile::puttypedefs() {
  using namespace compiler;
  FileState& s = st();
  h32(Header::kTypedefsAt, s.offset);
  auto& list = Typedefs::list();
  if (!w16(static_cast<uint16_t>(list.size()))) return false;
  for (Typedefsym* t : list) {
    MemberScope* members = t ? t->members() : nullptr;
    if (!members) return Report::internal("puttypedefs");
    if (!wname(t->name()) || !w16(static_cast<uint16_t>(members->variables.size()))) return false;
    for (Symbol* f : members->variables) {
      if (!f) return Report::internal("puttypedefs");
      Type ft = f->type();
      uint8_t code;
      int16_t size;
      if (ft.headkind() == ModStructure) {
        code = 9;
        size = static_cast<int16_t>(ft.chain->structure->index() - 1);
      } else {
        code = typecode(ft);
        size = ft.isnumeric() ? 1 : static_cast<int16_t>(ft.size());
      }
      if (!w8(code) || !w16(static_cast<uint16_t>(size)) || !wname(f->name())) return false;
    }
  }
  return true;
}

bool ActionFile::putfixuptable() {
  FileState& s = st();
  h32(Header::kFixupsAt, s.offset);
  if (s.fixups.size() > kMaxCount) return Report::limit(kFixupsWhat, kMaxCount);
  if (!w16(static_cast<uint16_t>(s.fixups.size()))) return false;
  for (const auto& [offset, kind] : s.fixups)
    if (!w8(kind) || !w32(offset)) return false;
  return true;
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
  for (uint32_t o : s.blocks.offsets)
    if (!w32(o)) return false;
  return true;
}

namespace {

// The sum of n bytes (modulo 2^32), eight bytes a step: the bytes of even
// and odd places are added in four 16-bit lanes, which 128 steps cannot
// overflow (128 * 2 * 255 < 65536), then the lanes are added up.
uint32_t bytesum(const uint8_t* p, std::size_t n) {
  constexpr uint64_t kLow = 0x00FF00FF00FF00FFull;
  uint32_t sum = 0;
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

}  // namespace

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
  if (!(s.flags & kFlagNoChecksum)) {
    uint32_t sum = bytesum(s.header, Header::kSize) +
                   bytesum(s.body.data() + Header::kSize, s.body.size() - Header::kSize);
    h16(Header::kChecksumFlagAt, Header::kChecksumFlag);
    h32(Header::kChecksumAt, sum);
  }
  std::memcpy(s.body.data(), s.header, Header::kSize);
  if (!s.file->Write(s.body.data(), s.body.size()) || !s.file->Finish())
    return fail(s.file->Error());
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
