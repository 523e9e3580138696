// script_compiler (library), linker layer: what Linker writes once the
// records are numbered: the linked script file (header, variables, typedefs,
// prototypes, block table, code, debug information), the debug body and the
// debug file, and the map file. Everything is built in memory; Linker::link
// scrambles the linked file and writes the three files.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>

#include "base/report.h"
#include "files/exceptions.h"
#include "link/linker.h"

namespace pvrc::link {
namespace {

// Names and lists of the debug body carry 16-bit lengths and counts.
constexpr size_t kMaxDebugList = 0xFFFF;

void putname(OutBuffer& out, std::string_view name) {
  out.u16(static_cast<uint16_t>(name.size()));
  out.text(name);
}

// Overwrites bytes already in the buffer and does not grow it, so the caller must have reserved
// the area. The rest of the field keeps its zeros: the four bytes of Pvx::kSignature leave bytes 4
// and 5 zero before the maker text at 6.
void putfixedtext(OutBuffer& out, size_t at, std::string_view text) {
  std::memcpy(out.data().data() + at, text.data(), text.size());
}

// Takes the number from the definition, not from the referring record, because Linker::use counts
// uses on the definition. A missing definition here means marking went wrong, hence logic_error
// and not a reported link error.
uint16_t outindexof(LinkRecord* record, Linker& linker) {
  LinkRecord* d = record ? record->definition(linker) : nullptr;
  if (!d) throw std::logic_error("used record without definition");
  return d->outindex;
}

}  // namespace

void Linker::writevariables(OutBuffer& out) {
  out.u16(static_cast<uint16_t>(counters_[LinkCounters::Numbers]));
  out.u16(static_cast<uint16_t>(counters_[LinkCounters::Variants]));
  // These entries carry no index, so a variant is known by its position alone. The walk must
  // therefore keep the order in which number() gave out the indexes.
  for (auto& m : modules_)
    for (VariableRecord* v : m->variants) {
      if (!v->usecount) continue;
      out.u16(v->type);
      out.u16(v->typedef_ ? outindexof(v->typedef_, *this) : v->extra);
    }
  out.u16(static_cast<uint16_t>(counters_[LinkCounters::Strings]));
  out.u16(static_cast<uint16_t>(counters_[LinkCounters::SizedStrings]));
  for (auto& m : modules_)
    for (VariableRecord* s : m->strings)
      if (s->usecount && s->size) {
        // Strings without a size are left out of this list, so position says nothing here and each
        // entry names its string by index.
        out.u16(s->outindex);
        out.u16(s->size);
      }
}

void Linker::writetypedefs(OutBuffer& out) {
  out.u16(static_cast<uint16_t>(counters_[LinkCounters::Typedefs]));
  for (auto& m : modules_)
    for (TypedefRecord* t : m->typedefs) {
      if (!t->usecount) continue;
      out.u16(static_cast<uint16_t>(t->fields.size()));
      for (const TypedefRecord::Field& f : t->fields) {
        out.u8(f.code);
        // For a structure field this slot holds the index of the nested typedef in place of a
        // size.
        out.u16(f.code == kFieldStructure ? outindexof(f.nested, *this)
                                          : static_cast<uint16_t>(f.size));
        putname(out, f.name);
      }
    }
}

void Linker::writeprototypes(OutBuffer& out) {
  out.u16(static_cast<uint16_t>(counters_[LinkCounters::Prototypes]));
  for (auto& m : modules_)
    for (FunctionRecord* f : m->sorted)
      if (f->usecount) f->write(out);
}

void Linker::writecode(OutBuffer& out, std::vector<uint32_t>& offsets) {
  for (auto& m : modules_) m->writecode(out, offsets, *this);
}

// Reserves the header as zeros, then patches in each section's offset just before that section is
// appended. The result is assigned at the very end, so a false return or an exception leaves the
// caller's vector untouched.
bool Linker::writelinked(std::vector<uint8_t>& result, const TextString* debugpath) {
  OutBuffer out;
  out.zeros(Pvx::kHeaderSize);
  out.patch32(Pvx::kVariablesAt, static_cast<uint32_t>(out.size()));
  writevariables(out);
  out.patch32(Pvx::kTypedefsAt, static_cast<uint32_t>(out.size()));
  writetypedefs(out);
  out.patch32(Pvx::kPrototypesAt, static_cast<uint32_t>(out.size()));
  writeprototypes(out);

  size_t table = out.size();
  out.patch32(Pvx::kBlockTableAt, static_cast<uint32_t>(table));
  uint32_t blocks = counters_[LinkCounters::Blocks];
  out.u16(static_cast<uint16_t>(blocks));
  // The offsets are known only once the code has been copied, so the table is reserved here and
  // filled afterwards.
  out.zeros(size_t{4} * blocks);
  std::vector<uint32_t> offsets;
  writecode(out, offsets);
  // The table was sized from the counter; one offset more would be patched over the code that
  // follows it.
  if (offsets.size() != blocks) throw std::logic_error("block count differs from the code copied");
  // The 2 skips the block count: with the table at 200, the offset of block 3 goes to 200 + 2 + 12
  // = 214.
  for (size_t i = 0; i < offsets.size(); ++i) out.patch32(table + 2 + 4 * i, offsets[i]);

  putfixedtext(out, 0, Pvx::kSignature);
  putfixedtext(out, Pvx::kMakerAt, kMakerText);

  // Without debug data the offset at kDebugAt stays zero from the reserved header.
  if (debug_) {
    out.patch32(Pvx::kDebugAt, static_cast<uint32_t>(out.size()));
    if (!debugpath) {
      out.u8(Pvx::kDebugInline);
      if (!writeinlinedebug(out)) return false;
    } else {
      std::string_view path = debugpath->narrow();
      if (path.size() > kMaxDebugList)
        throw parv::file_exception(ENAMETOOLONG, *debugpath, "debug file path too long (limit is 65535 bytes)");
      out.u8(Pvx::kDebugSeparate);
      putname(out, path);
    }
  }
  // The offsets above were already cut to 32 bits; throwing here keeps a file with wrapped offsets
  // from being written.
  if (out.size() > UINT32_MAX)
    throw parv::file_exception(EFBIG, output_, "linked file larger than 4 GiB (offsets are 32 bits)");
  result = std::move(out.data());
  return true;
}

bool Linker::writeinlinedebug(OutBuffer& out) {
  size_t at = out.size();
  out.u32(0);
  out.u16(1);
  if (!writedebug(out)) return false;
  // The length leaves out its own four bytes but counts the 16-bit 1 after it: from 1000 to 1056
  // it is 52.
  out.patch32(at, static_cast<uint32_t>(out.size() - at - 4));
  return true;
}

bool Linker::writedebugfile(std::vector<uint8_t>& result) {
  OutBuffer out;
  out.zeros(Dbg::kHeaderSize);
  putfixedtext(out, 0, Dbg::kSignature);
  putfixedtext(out, Dbg::kTextAt, kDebugText);
  out.patch16(Dbg::kVersionAt, 1);
  if (!writedebug(out)) return false;
  result = std::move(out.data());
  return true;
}

// The file list and the record count come before the records in the output, so the records are
// gathered in a buffer of their own. The failure return happens before anything is added to out.
bool Linker::writedebug(OutBuffer& out) {
  // Function records first: they decide the merged file list.
  std::vector<std::string> files;
  // Names differing only in case share one entry, and the first spelling met is the one written.
  std::map<std::string, uint16_t, NoCaseLess> fileindex;
  OutBuffer records;
  uint32_t count = 0;
  uint32_t base = 0;  // actions of the linked code before the function
  for (auto& m : modules_) {
    size_t k = 0;  // the k-th record belongs to the k-th defined function
    for (FunctionRecord* f : m->sorted) {
      // Must come before the cast, which is valid only for script functions.
      if (f->flags & kProtoDll) continue;
      auto* s = static_cast<ScriptFunctionRecord*>(f);
      if (s->range < 0) continue;
      // Counts unused functions too, since the module's debug list holds them. With A, B and C
      // defined and B unused, C still takes record 2.
      size_t record = k++;
      if (!s->usecount) continue;
      const LinkModule::CodeRange& range = m->ranges[static_cast<size_t>(s->range)];
      if (m->hasdebug && record < m->debug.functions.size()) {
        const ModuleDebug::Function& d = m->debug.functions[record];
        putname(records, d.name);
        for (const auto* list : {&d.locals.numbers, &d.locals.strings, &d.locals.variants}) {
          records.u16(static_cast<uint16_t>(list->size()));
          for (const std::string& n : *list) putname(records, n);
        }
        records.u16(static_cast<uint16_t>(d.lines.size()));
        for (const ModuleDebug::Line& line : d.lines) {
          const std::string& file = m->debug.files[line.file];
          // The index offered is the next free one; if the file is already known, emplace keeps
          // the old index and adds nothing.
          auto [it, added] = fileindex.emplace(file, static_cast<uint16_t>(files.size()));
          if (added) {
            if (files.size() >= kMaxDebugList) {
              Report::errornamedinfile(msg::kTooManyRecords, output_.narrow(),
                                       "debug source files (limit is 65535)");
              return false;
            }
            files.push_back(file);
          }
          // Turns an action number within the function into one within the whole linked code: with
          // 120 actions before it, action 7 becomes 127.
          records.u32(base + line.action);
          records.u16(it->second);
          records.u16(line.line);
        }
        ++count;
      }
      // Runs even for a used function without debug data, because its code is still copied. Unused
      // functions have left the loop earlier and add nothing.
      base += m->actions(range);
    }
  }

  out.u16(static_cast<uint16_t>(files.size()));
  for (const std::string& f : files) putname(out, f);

  using Lists = ModuleDebug::NameLists;
  struct Class {
    std::vector<VariableRecord*> LinkModule::*records;
    std::vector<std::string> Lists::*names;
    LinkCounters::Index counter;
  };
  // Pointers to members let one loop write all three classes; their order here is the order in the
  // output.
  static constexpr Class kClasses[] = {
      {&LinkModule::numbers, &Lists::numbers, LinkCounters::Numbers},
      {&LinkModule::strings, &Lists::strings, LinkCounters::Strings},
      {&LinkModule::variants, &Lists::variants, LinkCounters::Variants},
  };
  for (const Class& c : kClasses) {
    out.u16(static_cast<uint16_t>(counters_[c.counter]));
    for (auto& m : modules_) {
      const std::vector<VariableRecord*>& vars = (*m).*c.records;
      const std::vector<std::string>& names = m->debug.globals.*c.names;
      // k also passes over unused variables, as names are matched by position. A missing name is
      // written empty so that the number of names still agrees with the count above.
      for (size_t k = 0; k < vars.size(); ++k)
        if (vars[k]->usecount) putname(out, m->hasdebug && k < names.size() ? names[k] : "");
    }
  }

  out.u32(count);
  out.bytes(std::as_bytes(std::span(records.data())));
  return true;
}

std::string Linker::writemap() const {
  std::vector<const LinkRecord*> functions, others;
  for (const auto& [name, record] : names_)
    if (record->usecount) (record->kind() == KindFunction ? functions : others).push_back(record);
  // names_ is ordered without regard to case, while this compares bytes, so "Zeta" comes before
  // "alpha" in the map.
  auto byname = [](const LinkRecord* a, const LinkRecord* b) { return a->name() < b->name(); };
  std::sort(functions.begin(), functions.end(), byname);
  std::sort(others.begin(), others.end(), byname);

  std::string map;
  auto section = [&map](const char* heading, const std::vector<const LinkRecord*>& list) {
    map += heading;
    map += '\n';
    unsigned n = 0;
    for (const LinkRecord* r : list) {
      std::string number = std::to_string(++n);
      map += number;
      // The test keeps the unsigned subtraction from wrapping: 12 gets two blanks, 12345 none. The
      // name column below does the same at 50.
      map.append(number.size() < 4 ? 4 - number.size() : 0, ' ');
      map += ' ';
      map += r->name();
      map.append(r->name().size() < 50 ? 50 - r->name().size() : 0, ' ');
      map += ' ';
      map += r->module->displayname().narrow();
      map += '\n';
    }
  };
  section(kMapFunctions, functions);
  map += "\n\n";
  section(kMapVariables, others);
  return map;
}

}  // namespace pvrc::link
