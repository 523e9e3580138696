// script_compiler (library), linker layer: Linker, from the inputs to the
// numbered records (loading, name resolution, use marking, numbering) and the
// road of one link; the outputs are written by linker_output.cpp. Also the
// API's link seam.
#include "link/linker.h"

#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <utility>

#include "base/report.h"
#include "base/state.h"
#include "files/exceptions.h"
#include "files/mappedview.h"
#include "files/path.h"
#include "link/outputfile.h"
#include "link/scrambler.h"
#include "objfile/libarchive.h"

namespace pvrc::link {
namespace {

// The compiler's predefined system names (variables every module may use).
constexpr const char* kSystemNames[] = {"LAST_RESULT", "NOTHING", "Err"};

TextString filename(TextString path) { return PathFileName(path).text; }

TextString withextension(TextString path, const char16_t* extension) {
  PathExtension(path).replace(TextString(extension));
  return path;
}

}  // namespace

Linker::Linker() : errorbase_(state().errors) {}
Linker::~Linker() = default;

void Linker::addobject(const TextString& path) { objects_.push_back(path); }
void Linker::addlibrary(const TextString& path) { libraries_.push_back(path); }

bool Linker::failed() const { return state().errors != errorbase_; }

LinkRecord* Linker::lookup(const std::string& name) const {
  auto it = names_.find(name);
  return it == names_.end() ? nullptr : it->second;
}

// A name not yet registered takes the record. A registered definition that
// the record matches stays in force (a second definition of a script
// function from an object is 8410); a record that does not match is 8407; in
// that case, and when the registered record is only a declaration, the new
// record takes its place.
LinkRecord* Linker::define(LinkRecord* record) {
  auto [it, inserted] = names_.emplace(record->name(), record);
  if (inserted) return record;
  LinkRecord* existing = it->second;
  bool matches = record->matches(*existing, *this);
  if (matches && existing->isdefined()) {
    if (record->isdefined() && !record->mayrepeat() && !record->module->fromlibrary())
      Report::errornamedinfile(msg::kDuplicate, record->module->displayname().narrow(),
                               record->name());
    return existing;
  }
  if (!matches)
    Report::errornamedinfile(msg::kConflict, record->module->displayname().narrow(),
                             record->name());
  it->second = record;
  return record;
}

void Linker::use(LinkRecord& record) {
  LinkRecord* d = record.definition(*this);
  if (!d || !d->isdefined()) {
    Report::errornamedinfile(msg::kUndefined, record.module->displayname().narrow(), record.name());
    return;
  }
  if (d->usecount == 0) pending_.push_back(d);
  if (d->usecount != UINT32_MAX) ++d->usecount;
}

Failure Linker::toomanymodules(const TextString& path) const {
  return Failure{msg::kFileException, parv::shownpath(path).narrow(), {},
                 "too many modules in one link (limit is " + std::to_string(kMaxModules) + ")"};
}

Result<> Linker::addmodule(std::unique_ptr<LinkModule> module, bool withdebug) {
  if (modules_.size() >= kMaxModules) return toomanymodules(module->path());
  modules_.push_back(std::move(module));
  return modules_.back()->read(*this, withdebug);
}

Result<> Linker::loadmodules(bool withdebug) {
  for (const TextString& path : objects_) {
    if (state().stop) return Done{};
    auto view = std::make_shared<MappedFileView>();
    view->open(path);
    auto bytes = view->data();
    if (Result<> r = addmodule(
            std::make_unique<LinkModule>(filename(path), path, view, bytes, false), withdebug);
        !r)
      return r;
  }
  for (const TextString& path : libraries_) {
    if (state().stop) return Done{};
    auto view = std::make_shared<MappedFileView>();
    view->open(path);
    Result<std::vector<LibraryMember>> members = LibraryArchive::parsedirectory(view->data(), path);
    // A refused library ends the link as a bad module does, with the fault
    // its directory reader gave.
    if (!members)
      return Failure{msg::kFileException, parv::shownpath(path).narrow(), {},
                     members.failure().text};
    // A directory of more members than the link takes is refused before
    // any member is read.
    if (members.value().size() > kMaxModules - modules_.size()) return toomanymodules(path);
    TextString library = filename(path);
    for (const LibraryMember& m : members.value()) {
      TextString display = library + u"(" + m.name + u")";
      auto bytes = view->data().subspan(m.offset, m.size);
      if (Result<> r = addmodule(std::make_unique<LinkModule>(display, path, view, bytes, true),
                                 withdebug);
          !r)
        return r;
    }
  }
  return Done{};
}

void Linker::markused() {
  for (const char* name : kSystemNames)
    if (LinkRecord* r = lookup(name)) use(*r);
  for (auto& [name, record] : names_)
    if (record->isexported()) use(*record);
  // Use spreads from each record's first use; a work list in place of
  // recursion keeps deep call chains off the stack.
  while (!pending_.empty()) {
    LinkRecord* r = pending_.back();
    pending_.pop_back();
    r->onfirstuse(*this);
  }
}

bool Linker::number() {
  for (auto& m : modules_) m->number(counters_);
  for (size_t i = 0; i < LinkCounters::kCount; ++i)
    if (counters_.value[i] > kMaxLinkCount)
      Report::errornamedinfile(msg::kTooManyRecords, output_.narrow(),
                               std::string(kCounterNames[i]) + " (limit is " +
                                   std::to_string(kMaxLinkCount) + ")");
  return !failed();
}

bool Linker::link(const TextString& output, bool debug, const TextString* debugpath) {
  output_ = output;
  debug_ = debug;
  const TextString* dbgpath = debug ? debugpath : nullptr;
  TextString mappath = withextension(output, u".map");

  // No output may replace another output or an input.
  struct Named {
    const TextString* path;
    const char* what;
  };
  std::vector<Named> outputs = {{&output, "linked file"}, {&mappath, "map file"}};
  if (dbgpath) outputs.push_back({dbgpath, "debug file"});
  for (size_t i = 0; i < outputs.size(); ++i) {
    for (size_t j = 0; j < i; ++j)
      if (samefile(*outputs[i].path, *outputs[j].path))
        throw parv::file_exception(EINVAL, *outputs[i].path,
                                   std::string("the ") + outputs[i].what + " would replace the " +
                                       outputs[j].what);
    for (const auto* inputs : {&objects_, &libraries_})
      for (const TextString& in : *inputs)
        if (samefile(*outputs[i].path, in))
          throw parv::file_exception(EINVAL, *outputs[i].path,
                                     std::string("the ") + outputs[i].what +
                                         " would replace an input");
  }

  // A stop (PvrcStop) ends the link at the next stage; nothing is written.
  const std::atomic<bool>& stop = state().stop;
  // A module or library the readers refused ends the link, reported here
  // once (8522 with its path).
  if (Result<> loaded = loadmodules(debug); !loaded) {
    Report::failure(loaded.failure());
    return false;
  }
  if (failed() || stop) return false;
  markused();
  if (failed() || stop) return false;
  if (!number() || stop) return false;

  std::vector<uint8_t> linked;
  std::vector<uint8_t> debugfile;
  if (!writelinked(linked, dbgpath)) return false;
  if (dbgpath && !writedebugfile(debugfile)) return false;
  std::string map = writemap();
  OutputScrambler().scramble(linked.data(), linked.size());

  // The batch opens before the outputs are made: their data goes out as
  // each is written, and they are flushed together before the renames.
  OutputBatch batch;
  PendingOutput pvx(output);
  PendingOutput mapfile(mappath);
  std::unique_ptr<PendingOutput> dbg;
  pvx.write(linked);
  if (dbgpath) {
    dbg = std::make_unique<PendingOutput>(*dbgpath);
    dbg->write(debugfile);
  }
  mapfile.write({reinterpret_cast<const uint8_t*>(map.data()), map.size()});

  // Every output is whole on disk before the first takes its place; the
  // linked file goes last, and the folder is flushed once after the
  // renames. Should a rename fail, the outputs renamed before it stay (they
  // are complete), and every earlier file stays otherwise.
  if (stop) return false;
  batch.commit({&mapfile, dbg.get(), &pvx});
  return true;
}

int linkfiles(const std::vector<TextString>& objects, const std::vector<TextString>& libraries,
              const TextString& output, bool debug, const TextString* debugpath) {
  Linker linker;
  for (const TextString& o : objects) linker.addobject(o);
  for (const TextString& l : libraries) linker.addlibrary(l);
  return linker.link(output, debug, debugpath) ? 1 : 0;
}

}  // namespace pvrc::link
