// script_compiler (library), linker layer: LinkModule, the reader of one
// object module and its share of marking, numbering and code copying.
#include "link/linkmodule.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "base/msgid.h"
#include "base/report.h"
#include "files/bytereader.h"
#include "files/exceptions.h"
#include "link/linker.h"
#include "link/outbuffer.h"
#include "objfile/objwriter.h"

namespace pvrc::link {
namespace {

namespace H = objfile::Header;

// Upper-case digits without padding, so 64 gives 0x40. The longest result, 0x and eight digits
// with the closing zero, takes 11 of the 16 chars.
std::string hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", v);
  return text;
}

// A checked reader over the module. The first read that runs past the end
// of the module (or the table's offset outside it) refuses the module: the
// reader keeps that refusal, every later read gives zero or nothing, and
// the module's reader asks (ok, failure) before it uses what was read.
class TableReader {
 public:
  // The reader keeps a reference to the module, the span and the table pointer, so all three must
  // outlive it; the callers here pass string literals as table. A failed seek is recorded like a
  // failed read, so a caller learns of a bad offset at its first ok() test.
  TableReader(const LinkModule& module, std::span<const std::byte> bytes, uint32_t at,
              const char* table)
      : module_(module), r_(bytes), table_(table), size_(bytes.size()) {
    if (!r_.seek(at))
      refuse(std::string(table_) + " at offset " + hex(at) + " lies outside the module (" +
             std::to_string(size_) + " bytes)");
  }
  uint8_t u8() {
    uint8_t v = 0;
    if (!failure_) r_.u8(v);
    check();
    return v;
  }
  uint16_t u16() {
    uint16_t v = 0;
    if (!failure_) r_.u16(v);
    check();
    return v;
  }
  uint32_t u32() {
    uint32_t v = 0;
    if (!failure_) r_.u32(v);
    check();
    return v;
  }
  std::string text(size_t count) {
    std::string v;
    if (!failure_) r_.text(count, v);
    check();
    return v;
  }
  // A name: u16 length (u8 length and a zero byte as written), the bytes.
  std::string name() { return text(u16()); }
  // The count is tested against the bytes left before anything is reserved, so a damaged count
  // cannot ask for a large vector. With 5 bytes left a count of 2 passes and a count of 3 is
  // refused at once, through check(true), as no read has failed yet.
  std::vector<uint16_t> words() {
    uint16_t count = u16();
    std::vector<uint16_t> v;
    if (count > r_.remaining() / 2) check(true);
    if (failure_) return v;
    v.reserve(count);
    for (uint16_t i = 0; i < count; ++i) v.push_back(u16());
    return v;
  }
  // Each name takes at least its two-byte length, hence the same bound as in words(). It is only a
  // lower bound: a count that passes can still run out inside a later name, and the rest of the
  // vector is then filled with empty names. The caller must ask ok() before it uses the result.
  std::vector<std::string> names() {
    uint16_t count = u16();
    if (count > r_.remaining() / 2) check(true);
    std::vector<std::string> v;
    if (failure_) return v;
    v.reserve(count);
    for (uint16_t i = 0; i < count; ++i) v.push_back(name());
    return v;
  }
  size_t offset() const { return r_.offset(); }

  // Everything read so far lay inside the module.
  bool ok() const { return !failure_; }
  // The refusal of the first read that did not (ok() false).
  Failure failure() const { return *failure_; }

 private:
  // Only the first failure is recorded, so the message carries the offset where reading first went
  // wrong. force serves the counts that words() and names() refuse before the underlying reader
  // itself has failed.
  void check(bool force = false) {
    if (!failure_ && (force || r_.failed())) runspast();
  }
  [[gnu::noinline]] void runspast() {
    refuse(std::string(table_) + " runs past the end of the module (" + std::to_string(size_) +
           " bytes) at offset " + hex(static_cast<uint32_t>(r_.offset())));
  }
  void refuse(const std::string& what) { failure_ = module_.bad(what); }
  const LinkModule& module_;
  ByteReader r_;
  // Only the pointer is kept, not a copy of the text.
  const char* table_;
  size_t size_;
  std::optional<Failure> failure_;
};

}  // namespace

// Sums the little-endian count word at the start of each block in the range; bytes 05 01 count 261
// actions. It reads the bytes without a bounds test, relying on readcode having checked that each
// block start leaves room for its word.
uint32_t LinkModule::actions(const CodeRange& r) const {
  auto* data = reinterpret_cast<const uint8_t*>(bytes_.data());
  uint32_t total = 0;
  for (uint32_t b = r.first; b < r.next; ++b)
    total += static_cast<uint32_t>(data[blockstarts[b]] | data[blockstarts[b] + 1] << 8);
  return total;
}

// A table entry: the kind byte, then the offset (u32).
constexpr std::size_t kFixupEntry = 5;

// Decodes entry i on each call instead of holding the whole table in memory. The 2 skips the
// table's count word, so entry 3 starts at fixupsat_ + 17. i must be below fixupcount(). The top
// byte is widened to uint32_t before the shift, as a value of 0x80 or more shifted by 24 would not
// fit an int.
LinkModule::Fixup LinkModule::fixup(std::size_t i) const {
  // An empty copy means that the module's own table is in order, or has no entries; fixupcount()
  // makes the same test, and the two must agree.
  if (!sortedfixups_.empty()) return sortedfixups_[i];
  const auto* at = reinterpret_cast<const uint8_t*>(bytes_.data()) + fixupsat_ + 2 + i * kFixupEntry;
  return Fixup{static_cast<uint32_t>(at[1] | at[2] << 8 | at[3] << 16 | uint32_t{at[4]} << 24), at[0]};
}

// A binary search for the lower bound, which needs the ascending order that fixup() gives. For
// offsets 70, 80, 80, 90 a search for 80 returns 1, the first of the equal ones, and a search for
// 91 returns 4, the count, so callers must test the result against fixupcount().
std::size_t LinkModule::firstfixup(uint32_t offset) const {
  std::size_t low = 0, high = fixupcount();
  while (low < high) {
    std::size_t mid = low + (high - low) / 2;
    if (fixup(mid).offset < offset)
      low = mid + 1;
    else
      high = mid;
  }
  return low;
}

LinkModule::LinkModule(TextString displayname, TextString path,
                       std::shared_ptr<const MappedFileView> view,
                       std::span<const std::byte> bytes, bool fromlibrary)
    : displayname_(std::move(displayname)),
      path_(std::move(path)),
      view_(std::move(view)),
      bytes_(bytes),
      fromlibrary_(fromlibrary) {}

Failure LinkModule::bad(const std::string& what) const {
  return Failure{msg::kFileException, parv::shownpath(path_).narrow(), {},
                 std::string("bad object module ") + displayname_.narrow() + ": " + what};
}

// The module owns its records through owned_, while the lists hold plain pointers. Those pointers
// stay valid when owned_ grows, since only the unique_ptrs move and not the records. Each record
// gets this module as its first constructor argument.
template <class R, class... A>
R* LinkModule::make(A&&... args) {
  auto owned = std::make_unique<R>(this, std::forward<A>(args)...);
  R* r = owned.get();
  owned_.push_back(std::move(owned));
  return r;
}

// The order of the steps matters: variants refer to typedefs, externs name variables that must
// exist, and the fix-up check looks indexes up in all of those lists. readcode comes after
// readfixups because it ends by testing the fix-ups against the function ranges. Prototypes,
// typedefs and externs go to the linker as they are read, so a module refused at a later step has
// already registered some records.
Result<> LinkModule::read(Linker& linker, bool withdebug) {
  spans_.clear();
  if (Result<> r = readheader(); !r) return r;
  if (Result<> r = readprototypes(linker); !r) return r;
  if (Result<> r = readtypedefs(linker); !r) return r;
  if (Result<> r = readvariables(); !r) return r;
  if (Result<> r = readexterns(linker); !r) return r;
  if (Result<> r = readfixups(); !r) return r;
  if (Result<> r = readcode(); !r) return r;
  if (withdebug && debugat_ != 0)
    if (Result<> r = readdebug(); !r) return r;
  return checklayout(withdebug);
}

// The tables read lie one after the other from the end of the code to the
// end of the module: a table offset moved (in a module whose checksum was
// made anew, or that has none) never reads other bytes as a table.
Result<> LinkModule::checklayout(bool debugread) const {
  std::vector<std::pair<std::size_t, std::size_t>> spans = spans_;
  // A debug section not read stands where it is written, before the block table.
  if (!debugread && debugat_ != 0) spans.push_back({debugat_, blocktableat_});
  std::sort(spans.begin(), spans.end());
  // The first table must start right after the trailing count word. If at is 100, spans [100,140)
  // and [140,160) pass; a second span starting at 150 is a gap reported at 140, and one starting
  // at 130 an overlap reported at 130.
  std::size_t at = codeend_ + 2;
  for (const auto& [start, end] : spans) {
    if (start != at)
      return bad("the tables do not follow each other (" + std::string(start < at ? "a table overlaps" : "a gap") +
                 " at offset " + hex(static_cast<uint32_t>(std::min(start, at))) + ")");
    at = end;
  }
  if (at != bytes_.size())
    return bad(std::to_string(bytes_.size() - std::min(at, bytes_.size())) +
               " bytes after the block table");
  return Done{};
}

Result<> LinkModule::readheader() {
  // This test must come first: the u16at and u32at helpers below ignore the results of seek and
  // read, and would give 0 for a field that is not there.
  if (bytes_.size() < H::kSize)
    return bad("the header is truncated (" + std::to_string(bytes_.size()) + " bytes, it takes " +
        std::to_string(H::kSize) + ")");
  ByteReader r(bytes_);
  auto u16at = [&](uint32_t at) {
    uint16_t v = 0;
    r.seek(at);
    r.u16(v);
    return v;
  };
  auto u32at = [&](uint32_t at) {
    uint32_t v = 0;
    r.seek(at);
    r.u32(v);
    return v;
  };
  if (u16at(0) != H::kSignature1 || u16at(2) != H::kSignature2) return bad("not an object file");
  if (uint16_t size = u16at(H::kHeaderSizeAt); size != H::kSize)
    return bad("header size " + std::to_string(size) + " (expected " + std::to_string(H::kSize) + ")");
  // The flag says whether the checksum is there: 0x1234 or 0, nothing else
  // (a flag that changed is damage, and hides a checksum only when it
  // became 0 and the sum with it).
  const uint16_t flag = u16at(H::kChecksumFlagAt);
  const uint32_t stored = u32at(H::kChecksumAt);
  if (flag != H::kChecksumFlag && flag != 0)
    return bad("checksum flag " + hex(flag) + " (" + hex(H::kChecksumFlag) + " or 0)");
  if (flag == 0 && stored != 0)
    return bad("checksum " + hex(stored) + " stored without its flag");
  if (flag == H::kChecksumFlag) {
    auto* data = reinterpret_cast<const uint8_t*>(bytes_.data());
    uint32_t sum = objfile::ActionFile::checksum(data, bytes_.size());
    if (sum != stored)
      return bad("checksum " + hex(sum) + " does not match the stored " + hex(stored));
  }
  blockcount = u16at(H::kBlockCountAt);
  numbercount = u16at(H::kNumbersAt);
  struct Table {
    uint32_t* field;
    uint32_t at;
    const char* name;
  };
  const Table tables[] = {
      {&stringsat_, H::kStringsAt, "string table"},
      {&variantsat_, H::kVariantsAt, "variant table"},
      {&externsat_, H::kExternsAt, "extern table"},
      {&prototypesat_, H::kPrototypesAt, "prototype table"},
      {&typedefsat_, H::kTypedefsAt, "typedef table"},
      {&fixupsat_, H::kFixupsAt, "fix-up table"},
      {&debugat_, H::kDebugAt, "debug section"},
      {&blocktableat_, H::kBlockTableAt, "block table"},
  };
  // Only the debug section may be absent, shown by offset 0; an offset of 0 for another table is
  // refused. An offset equal to the module's size passes here, and a table that then has to read
  // something is refused by its TableReader.
  for (const Table& t : tables) {
    *t.field = u32at(t.at);
    if (t.field == &debugat_ && debugat_ == 0) continue;
    if (*t.field < H::kSize || *t.field > bytes_.size())
      return bad(std::string(t.name) + " offset " + hex(*t.field) + " lies outside the module (" +
          std::to_string(bytes_.size()) + " bytes)");
  }
  // The code ends with the count word of the block left open at the end.
  if (variantsat_ < H::kSize + 2)
    return bad("variant table offset " + hex(variantsat_) + " leaves no room for the code");
  // The end of the code is not stored as such but derived from the variant table, which must
  // therefore follow the code directly. With the variant table at 0x100 the trailing count word
  // lies at 0xFE.
  codeend_ = variantsat_ - 2;
  return Done{};
}

// A function fix-up names its target by position in this table, so each record is pushed to
// prototypes, whether or not it has a name or any code. Dropping one would shift the index of
// those after it.
Result<> LinkModule::readprototypes(Linker& linker) {
  TableReader r(*this, bytes_, prototypesat_, "prototype table");
  uint16_t count = r.u16();
  if (!r.ok()) return r.failure();
  // A record takes at least its flag byte: a count past the table's end
  // is refused at its first missing record, before much is reserved.
  std::size_t expected = std::min<std::size_t>(count, bytes_.size() - prototypesat_);
  prototypes.reserve(prototypes.size() + expected);
  owned_.reserve(owned_.size() + expected);
  for (uint16_t i = 0; i < count; ++i) {
    uint8_t flags = r.u8();
    if (!r.ok()) return r.failure();
    if (flags & kProtoDll) {
      auto* d = make<DllFunctionRecord>();
      d->flags = flags;
      d->returntype = r.u8();
      d->dllname = r.name();
      d->functionname = r.name();
      r.u16();  // function number word: a DLL function has no code
      d->params = r.words();
      if (!r.ok()) return r.failure();
      // DLL functions are registered under both names joined, so a.dll and f give a.dll.f, and
      // equal function names from different DLLs stay apart.
      d->name_ = d->dllname + "." + d->functionname;
      // The record counts as defined only when the linker gives back this very record and not
      // another one for the same name.
      d->defined = linker.define(d) == d;
      prototypes.push_back(d);
      continue;
    }
    auto* s = make<ScriptFunctionRecord>();
    s->flags = flags;
    prototypes.push_back(s);
    if (flags & kProtoUnusedExternal) continue;  // the flag byte is the whole record
    s->returntype = r.u8();
    // The text is read and dropped only to move the reader on to the function name.
    r.text(r.u16());  // DLL name: empty for script functions
    s->name_ = r.name();
    s->number = r.u16();
    s->params = r.words();
    if (!r.ok()) return r.failure();
    // A function without a name is not offered to the linker, but it keeps its place in prototypes
    // and can still be reached by this module's fix-ups.
    if (!s->name_.empty()) linker.define(s);
  }
  spans_.push_back({prototypesat_, r.offset()});
  return Done{};
}

Result<> LinkModule::readtypedefs(Linker& linker) {
  TableReader r(*this, bytes_, typedefsat_, "typedef table");
  uint16_t count = r.u16();
  if (!r.ok()) return r.failure();
  for (uint16_t i = 0; i < count; ++i) {
    auto* t = make<TypedefRecord>();
    t->name_ = r.name();
    uint16_t fields = r.u16();
    if (!r.ok()) return r.failure();
    for (uint16_t f = 0; f < fields; ++f) {
      TypedefRecord::Field field;
      field.code = r.u8();
      // The word is kept signed, but for a structure field it is a typedef index. The cast back to
      // uint16_t below restores it unchanged: 0xFFFE is held as -2 and comes back as 0xFFFE.
      field.size = static_cast<int16_t>(r.u16());
      field.name = r.name();
      if (!r.ok()) return r.failure();
      if (field.code == kFieldStructure) {
        // A structure holds only structures declared before it.
        auto nested = static_cast<uint16_t>(field.size);
        // Typedef 2 may hold only 0 or 1. Those are already in typedefs, so the lookup below stays
        // in range, and no structure can contain itself, directly or through others.
        if (nested >= i)
          return bad("typedef " + std::to_string(i) + " field " + std::to_string(f) + " names typedef " +
              std::to_string(nested) + ", which is not an earlier typedef");
        field.nested = typedefs[nested];
      }
      t->fields.push_back(std::move(field));
    }
    typedefs.push_back(t);

    // A different typedef of a registered name is renamed T2, T23, T234...
    std::string name = t->name_;
    // The loop ends in one of three ways. A free name is taken and registered; a matching typedef
    // lends its name and t is not registered; at the limit an error is reported and t keeps the
    // name it was read with, while reading goes on. In each case t already stands in typedefs, so
    // its index holds.
    for (unsigned attempt = 2;; ++attempt) {
      LinkRecord* e = linker.lookup(name);
      if (!e) {
        t->name_ = name;
        t->defined = true;
        linker.define(t);
        break;
      }
      if (t->matches(*e, linker)) {
        t->name_ = name;  // resolves to the registered typedef by name
        break;
      }
      if (attempt > kMaxTypedefRenames) {
        Report::errornamedinfile(msg::kTooManyRecords, displayname_.narrow(),
                                 t->name_ + ": different typedefs of one name (limit is " +
                                     std::to_string(kMaxTypedefRenames) + ")");
        break;
      }
      name += std::to_string(attempt);
    }
  }
  spans_.push_back({typedefsat_, r.offset()});
  return Done{};
}

// Numbers have no table of their own, only a count in the header. The records made here are
// nameless, and readexterns later names those that are shared.
Result<> LinkModule::readvariables() {
  for (uint16_t i = 0; i < numbercount; ++i) numbers.push_back(make<VariableRecord>(KindNumber));

  TableReader v(*this, bytes_, variantsat_, "variant table");
  uint16_t count = v.u16();
  if (!v.ok()) return v.failure();
  for (uint16_t i = 0; i < count; ++i) {
    auto* rec = make<VariableRecord>(KindVariant);
    rec->type = v.u16();
    rec->extra = v.u16();
    if (!v.ok()) return v.failure();
    // For a structure, extra is a typedef index, or kNoTypedef when none is known; for other types
    // it is stored as read without being looked up.
    if (rec->type == kVariantStructure && rec->extra != kNoTypedef) {
      if (rec->extra >= typedefs.size())
        return bad("variant " + std::to_string(i) + " names typedef " + std::to_string(rec->extra) +
            " of " + std::to_string(typedefs.size()));
      rec->typedef_ = typedefs[rec->extra];
    }
    variants.push_back(rec);
  }

  TableReader s(*this, bytes_, stringsat_, "string table");
  uint16_t strings_count = s.u16();
  uint16_t sized = s.u16();
  if (!s.ok()) return s.failure();
  // Each string gets a record, but the table lists sizes only for some of them, as index and size
  // pairs. The others keep the size they were made with.
  for (uint16_t i = 0; i < strings_count; ++i) strings.push_back(make<VariableRecord>(KindString));
  for (uint16_t i = 0; i < sized; ++i) {
    uint16_t index = s.u16();
    uint16_t size = s.u16();
    if (!s.ok()) return s.failure();
    if (index >= strings.size())
      return bad("string size entry " + std::to_string(i) + " names string " + std::to_string(index) +
          " of " + std::to_string(strings.size()));
    strings[index]->size = size;
  }
  spans_.push_back({variantsat_, v.offset()});
  spans_.push_back({stringsat_, s.offset()});
  return Done{};
}

Result<> LinkModule::readexterns(Linker& linker) {
  TableReader r(*this, bytes_, externsat_, "extern table");
  uint16_t count = r.u16();
  if (!r.ok()) return r.failure();
  for (uint16_t i = 0; i < count; ++i) {
    uint8_t cls = r.u8();
    uint16_t index = r.u16();
    std::string name = r.name();
    if (!r.ok()) return r.failure();
    // The extern classes are the fix-up kinds of the variable classes.
    std::vector<VariableRecord*>* list = cls == objfile::FixVariant  ? &variants
                                         : cls == objfile::FixString ? &strings
                                         : cls == objfile::FixNumber ? &numbers
                                                                     : nullptr;
    // An unknown class is reported and its entry skipped, not refused. The entry has been read
    // whole by now, so the reader already stands at the next one.
    if (!list) {
      Report::errorinfile(msg::kBadExternClass, displayname_.narrow());
      continue;
    }
    if (index >= list->size())
      return bad("extern " + std::to_string(i) + " names variable " + std::to_string(index) + " of " +
          std::to_string(list->size()) + " in class " + std::to_string(cls));
    VariableRecord* rec = (*list)[index];
    // A variable takes at most one name. An entry with an empty name changes nothing, so the
    // variable stays private to this module.
    if (!rec->name_.empty()) return bad("extern " + std::to_string(i) + " names a variable twice");
    if (name.empty()) continue;
    rec->name_ = std::move(name);
    if (linker.define(rec) != rec) rec->defined = false;  // an alias of the earlier extern
  }
  spans_.push_back({externsat_, r.offset()});
  return Done{};
}

// The index is read from the code itself, little-endian. A null result means that the two bytes do
// not fit in the module, the index is beyond its list or the kind is unknown. readfixups refuses
// entries that give null, which is why markcode and writecode use the result without a test. The
// size is compared before the subtraction so that it cannot wrap.
LinkRecord* LinkModule::fixuptarget(uint8_t kind, uint32_t offset) const {
  if (offset > bytes_.size() || bytes_.size() - offset < 2) return nullptr;
  const auto* at = reinterpret_cast<const uint8_t*>(bytes_.data()) + offset;
  const auto index = static_cast<uint16_t>(at[0] | at[1] << 8);
  auto pick = [index](auto& list) -> LinkRecord* {
    return index < list.size() ? list[index] : nullptr;
  };
  switch (kind) {
    case objfile::FixFunction: return pick(prototypes);
    case objfile::FixVariant: return pick(variants);
    case objfile::FixString: return pick(strings);
    case objfile::FixNumber: return pick(numbers);
    case objfile::FixTypedef: return pick(typedefs);
    default: return nullptr;
  }
}

Result<> LinkModule::readfixups() {
  TableReader r(*this, bytes_, fixupsat_, "fix-up table");
  uint16_t count = r.u16();
  if (!r.ok()) return r.failure();
  // Each entry is checked here; the table is then read where it lies, or
  // from a sorted copy when it is out of order. A table that lies whole
  // inside the module is read straight from its bytes.
  const bool whole = count <= (bytes_.size() - r.offset()) / kFixupEntry;
  const auto* entry = reinterpret_cast<const uint8_t*>(bytes_.data()) + r.offset();
  bool sorted = true;
  uint32_t last = 0;
  for (uint16_t i = 0; i < count; ++i, entry += kFixupEntry) {
    uint8_t kind;
    uint32_t offset;
    if (whole) {
      kind = entry[0];
      offset = static_cast<uint32_t>(entry[1] | entry[2] << 8 | entry[3] << 16 |
                                     uint32_t{entry[4]} << 24);
    } else {
      kind = r.u8();
      offset = r.u32();
      if (!r.ok()) return r.failure();
    }
    if (kind > objfile::FixTypedef)
      return bad("fix-up " + std::to_string(i) + " has kind " + std::to_string(kind));
    // Both bytes of the index must lie before the trailing count word: with codeend_ at 0x100 the
    // last accepted offset is 0xFE.
    if (offset < H::kSize || offset > codeend_ - 2)
      return bad("fix-up " + std::to_string(i) + " at offset " + hex(offset) + " lies outside the code (" +
          hex(H::kSize) + " to " + hex(codeend_) + ")");
    if (!fixuptarget(kind, offset))
      return bad("fix-up " + std::to_string(i) + " at offset " + hex(offset) + " names an index beyond its table");
    if (i > 0 && offset < last) sorted = false;
    last = offset;
  }
  rawfixups_ = count;
  // This must be empty before the copy below is made, since fixup(i) reads the module's table only
  // while it is. For the same reason the sorted entries are gathered in a local vector and moved
  // in at the end.
  sortedfixups_.clear();
  if (!sorted) {
    // A compiler writes them in order; only another order is copied and
    // sorted (stable: entries of one offset keep their order).
    std::vector<Fixup> copy;
    copy.reserve(count);
    for (uint16_t i = 0; i < count; ++i) copy.push_back(fixup(i));
    std::stable_sort(copy.begin(), copy.end(),
                     [](const Fixup& a, const Fixup& b) { return a.offset < b.offset; });
    sortedfixups_ = std::move(copy);
  }
  // The direct path leaves the reader just behind the count word, so the table's end is worked
  // out: 3 entries end 15 bytes further on.
  spans_.push_back({fixupsat_, whole ? r.offset() + std::size_t{count} * kFixupEntry : r.offset()});
  return Done{};
}

Result<> LinkModule::readcode() {
  // The sort works on a second list, because prototypes must keep the file order that the fix-up
  // indexes refer to. Functions with equal numbers stay in file order.
  sorted = prototypes;
  std::stable_sort(sorted.begin(), sorted.end(), [](const FunctionRecord* a, const FunctionRecord* b) {
    return a->number < b->number;
  });
  TableReader r(*this, bytes_, blocktableat_, "block table");
  std::vector<uint32_t>& offsets = blockstarts;
  offsets.clear();
  offsets.reserve(blockcount + 1u);
  // The block table has no count word of its own; its length comes from the header's block count.
  if (r.ok() && blockcount <= (bytes_.size() - r.offset()) / 4) {
    // The table lies whole inside the module: read straight from its bytes.
    const auto* at = reinterpret_cast<const uint8_t*>(bytes_.data()) + r.offset();
    for (uint16_t i = 0; i < blockcount; ++i, at += 4)
      offsets.push_back(static_cast<uint32_t>(at[0] | at[1] << 8 | at[2] << 16 | uint32_t{at[3]} << 24));
  } else {
    for (uint16_t i = 0; i < blockcount; ++i) offsets.push_back(r.u32());
    if (!r.ok()) return r.failure();
  }
  // The extra last element lets end() work for a range that reaches the last block, where next
  // equals blockcount.
  offsets.push_back(codeend_);
  spans_.push_back({blocktableat_, std::size_t{blocktableat_} + std::size_t{blockcount} * 4});
  for (size_t i = 0; i < blockcount; ++i) {
    uint32_t low = i == 0 ? H::kSize : offsets[i - 1] + 2;
    // Each block is at least its count word, and the next one follows it.
    if (offsets[i] < low || offsets[i] > codeend_ - 2)
      return bad("block " + std::to_string(i) + " at offset " + hex(offsets[i]) +
          " is out of order or outside the code (" + hex(H::kSize) + " to " + hex(codeend_) + ")");
  }

  std::vector<ScriptFunctionRecord*> defined;
  defined.reserve(sorted.size());
  for (FunctionRecord* f : sorted)
    if (!(f->flags & kProtoDll) && f->number != kNoFunction)
      defined.push_back(static_cast<ScriptFunctionRecord*>(f));
  for (ScriptFunctionRecord* f : defined)
    if (f->number >= blockcount)
      return bad("function " + f->name_ + " starts at block " + std::to_string(f->number) + " of " +
          std::to_string(blockcount));
  ranges.reserve(ranges.size() + defined.size());
  for (size_t k = 0; k < defined.size(); ++k) {
    uint32_t first = defined[k]->number;
    // A function's blocks run up to the first block of the next function, and the last one takes
    // the rest. Functions starting at 0, 3 and 5 of 8 blocks get [0,3), [3,5) and [5,8). As the
    // list is sorted, an empty range can only come from two equal starts, or from none of the
    // blocks being left.
    uint32_t next = k + 1 < defined.size() ? defined[k + 1]->number : blockcount;
    if (next <= first)
      return bad("two functions start at block " + std::to_string(first));
    defined[k]->range = static_cast<int>(ranges.size());
    ranges.push_back(CodeRange{first, next});
  }
  return checkcodefixups();
}

// A fix-up rewrites two bytes; both must lie in the function it belongs to.
// The ranges come in the order of their blocks and the fix-ups by offset:
// each range's fix-ups are found by going on from where the range before
// stopped rather than by a search.
Result<> LinkModule::checkcodefixups() {
  const std::size_t count = fixupcount();
  std::size_t from = 0;
  uint32_t previous = 0;
  for (const CodeRange& range : ranges) {
    uint32_t last = end(range);
    const uint32_t first = start(range);
    if (first < previous) from = 0;  // never so, as readcode made them
    previous = first;
    while (from < count && fixup(from).offset < first) ++from;
    // A separate index is used so that from stays at this range's first fix-up; the skip at the
    // top of the next round then passes over the ones seen here. Fix-ups before the first
    // function's code are skipped as well.
    for (std::size_t i = from; i < count; ++i) {
      uint32_t at = fixup(i).offset;
      if (at >= last) break;
      // With a function ending at 0x80, a fix-up at 0x7E is the last that fits; one at 0x7F would
      // also change the byte at 0x80. writecode relies on this, as it patches a copy that ends
      // where the function does.
      if (at + 2 > last)
        return bad("fix-up at offset " + hex(at) + " crosses the end of its function at " + hex(last));
    }
  }
  return Done{};
}

Result<> LinkModule::readdebug() {
  TableReader r(*this, bytes_, debugat_, "debug section");
  // The file names come first, so that each line entry below can be tested against them. The lists
  // need no test of their own, since the reader keeps a failure until the ok() after the count.
  debug.files = r.names();
  debug.globals.numbers = r.names();
  debug.globals.strings = r.names();
  debug.globals.variants = r.names();
  uint16_t count = r.u16();
  if (!r.ok()) return r.failure();
  for (uint16_t i = 0; i < count; ++i) {
    ModuleDebug::Function f;
    f.name = r.name();
    f.locals.numbers = r.names();
    f.locals.strings = r.names();
    f.locals.variants = r.names();
    uint16_t lines = r.u16();
    if (!r.ok()) return r.failure();
    for (uint16_t j = 0; j < lines; ++j) {
      ModuleDebug::Line line;
      line.file = r.u16();
      line.line = r.u16();
      line.action = r.u32();
      if (!r.ok()) return r.failure();
      if (line.file >= debug.files.size())
        return bad("debug line entry of " + f.name + " names file " + std::to_string(line.file) + " of " +
            std::to_string(debug.files.size()));
      f.lines.push_back(line);
    }
    debug.functions.push_back(std::move(f));
  }
  // Set only once the whole section has been read, so a refusal part way leaves it false even
  // though debug is partly filled.
  hasdebug = true;
  spans_.push_back({debugat_, r.offset()});
  return Done{};
}

void LinkModule::markcode(const ScriptFunctionRecord& function, Linker& linker) {
  if (function.range < 0) return;
  const CodeRange& range = ranges[static_cast<size_t>(function.range)];
  const uint32_t last = end(range);
  const std::size_t count = fixupcount();
  // Starts at the first fix-up inside the function and stops at the first one past its end. A
  // record named by several fix-ups is passed to use once for each of them.
  for (std::size_t i = firstfixup(start(range)); i < count; ++i) {
    Fixup f = fixup(i);
    if (f.offset >= last) break;
    linker.use(*fixuptarget(f.kind, f.offset));
  }
}

// The counters run on from module to module, so this must be called after use counts are settled,
// and in the order in which the code will be written. Unused records get no number and leave no
// gap.
void LinkModule::number(LinkCounters& counters) {
  LinkCounters before = counters;
  for (FunctionRecord* f : sorted) {
    if (!f->usecount) continue;
    f->outindex = static_cast<uint16_t>(counters[LinkCounters::Prototypes]++);
    if (f->flags & kProtoDll) continue;
    auto* s = static_cast<ScriptFunctionRecord*>(f);
    if (s->range < 0) continue;
    // From here on number is the function's first block in the output, no longer in the module.
    // With 10 blocks counted so far, a function with range [3,5) gets number 10 and the counter
    // goes to 12. The module's own blocks are still found through ranges.
    s->number = static_cast<uint16_t>(counters[LinkCounters::Blocks]);
    const CodeRange& range = ranges[static_cast<size_t>(s->range)];
    counters[LinkCounters::Blocks] += range.next - range.first;
  }
  for (VariableRecord* v : numbers)
    if (v->usecount) v->outindex = static_cast<uint16_t>(counters[LinkCounters::Numbers]++);
  for (VariableRecord* v : variants)
    if (v->usecount) v->outindex = static_cast<uint16_t>(counters[LinkCounters::Variants]++);
  for (VariableRecord* v : strings) {
    if (!v->usecount) continue;
    v->outindex = static_cast<uint16_t>(counters[LinkCounters::Strings]++);
    if (v->size) ++counters[LinkCounters::SizedStrings];
  }
  for (TypedefRecord* t : typedefs)
    if (t->usecount) t->outindex = static_cast<uint16_t>(counters[LinkCounters::Typedefs]++);
  // What this module added to each counter: from 10 to 12 blocks gives a share of 2.
  for (size_t i = 0; i < LinkCounters::kCount; ++i) share.value[i] = counters.value[i] - before.value[i];
}

void LinkModule::writecode(OutBuffer& out, std::vector<uint32_t>& offsets, Linker& linker) const {
  // Walks sorted under the same conditions as number(), so the offsets are appended in the order
  // in which the blocks were numbered. A change to the skip tests in one must be made in the
  // other.
  for (const FunctionRecord* f : sorted) {
    if (!f->usecount || (f->flags & kProtoDll)) continue;
    auto* s = static_cast<const ScriptFunctionRecord*>(f);
    if (s->range < 0) continue;
    const CodeRange& range = ranges[static_cast<size_t>(s->range)];
    const uint32_t first = start(range);
    const uint32_t last = end(range);
    size_t base = out.size();
    out.bytes(bytes_.subspan(first, last - first));
    // A block keeps its distance from the function's start: with the function at 0x40 in the
    // module and 0x200 in out, a block at 0x52 is recorded at 0x212.
    for (uint32_t b = range.first; b < range.next; ++b)
      offsets.push_back(static_cast<uint32_t>(base + (blockstarts[b] - first)));
    const std::size_t count = fixupcount();
    for (std::size_t i = firstfixup(first); i < count; ++i) {
      Fixup f = fixup(i);
      if (f.offset >= last) break;
      // The index is looked up in the module's unchanged bytes, not in the copy being patched. The
      // definition may belong to another module, so number() must have run for the modules
      // concerned before any code is written.
      LinkRecord* d = fixuptarget(f.kind, f.offset)->definition(linker);
      // Thrown and not returned as a Failure, since it marks a broken step in the linker's own
      // sequence and not a fault in the module's bytes.
      if (!d) throw std::logic_error("fix-up target without definition");
      out.patch16(base + (f.offset - first), d->outindex);
    }
  }
}

}  // namespace pvrc::link
