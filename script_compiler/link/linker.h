// script_compiler (library), linker layer: Linker, which turns object files
// and object libraries into one linked script file (".pvx") with its debug
// information and map file. Records are resolved by name across modules
// (names compared without regard to case), kept only when reachable from the
// exported functions and the system names, numbered, and written.
// Builds on the base, file and object layers; of the layers above, only the
// API calls it (linkfiles, PvrcLink's road).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/msgid.h"
#include "base/textstring.h"
#include "link/linkmodule.h"
#include "link/linkrecord.h"
#include "link/outbuffer.h"
#include "objfile/objwriter.h"

namespace pvrc::link {

// Every index and count of the linked file is 16 bits, and 0xFFFF marks a
// function without code: a counter may reach at most this. (The object
// file's objfile::kMaxIndexed is the same number for its own indexed tables.)
inline constexpr uint32_t kMaxLinkCount = 0xFFFE;

// Modules in one link. Library members may overlap, so a small hostile
// library can name any number of them; real links have a few hundred.
inline constexpr size_t kMaxModules = 0xFFFF;

// A typedef whose name is taken by a different one is renamed T2, T23,
// T234...; the name grows with every attempt, and real programs need a few.
inline constexpr unsigned kMaxTypedefRenames = 255;

// Linked file header (before scrambling).
namespace Pvx {
inline constexpr uint32_t kHeaderSize = 124;
inline constexpr const char* kSignature = "aLuZ";  // then two zero bytes
inline constexpr uint32_t kMakerAt = 6;
inline constexpr uint32_t kMakerSize = objfile::Header::kMakerSize;  // the object header's
inline constexpr uint32_t kIdentityAt = 86;
inline constexpr uint32_t kVariablesAt = 104;
inline constexpr uint32_t kPrototypesAt = 108;
inline constexpr uint32_t kTypedefsAt = 112;
inline constexpr uint32_t kBlockTableAt = 116;
inline constexpr uint32_t kDebugAt = 120;
inline constexpr uint8_t kDebugInline = 1;
inline constexpr uint8_t kDebugSeparate = 0;
}  // namespace Pvx

// Debug file header.
namespace Dbg {
inline constexpr uint32_t kHeaderSize = 118;
inline constexpr const char* kSignature = "kUtZ";  // then one zero byte
inline constexpr uint32_t kTextAt = 5;
inline constexpr uint32_t kTextSize = 95;
inline constexpr uint32_t kIdentityAt = 100;
inline constexpr uint32_t kVersionAt = 116;
inline constexpr uint32_t kIdentitySize = 16;
}  // namespace Dbg

// The maker text of linked files (the object writer's).
inline constexpr const char* kMakerText = objfile::Header::kMakerText;
// The text of debug files.
inline constexpr const char* kDebugText = "script_compiler debug information";

// Map file headings.
inline constexpr const char* kMapFunctions = "***** External Functions *****";
inline constexpr const char* kMapVariables = "***** External Variables *****";

class Linker {
 public:
  Linker();
  ~Linker();
  Linker(const Linker&) = delete;
  Linker& operator=(const Linker&) = delete;

  void addobject(const TextString& path);
  void addlibrary(const TextString& path);

  // The whole road: load, mark, number, write. True when the linked file was
  // written; false when errors were counted (nothing is written then). A bad
  // module and a ".obl" that is no library ("Not a lib file") are reported
  // here (8522 naming the file); file faults and colliding outputs throw
  // parv::file_exception naming the file. A failed or stopped link
  // (PvrcStop) leaves every earlier output as it was.
  bool link(const TextString& output, bool debug, const TextString* debugpath);

  // Enters a named record (rules in the source) and returns the record that
  // stays registered.
  LinkRecord* define(LinkRecord* record);
  LinkRecord* lookup(const std::string& name) const;
  // Marks the record's definition used; the targets it reaches are marked
  // by markused's work list, not by recursion.
  void use(LinkRecord& record);

  // Errors counted since this link began.
  bool failed() const;

  // Output pieces, built in memory (also used by the tests). The debug
  // writers return false after reporting a list too long for its count.
  void writevariables(OutBuffer& out);
  void writetypedefs(OutBuffer& out);
  void writeprototypes(OutBuffer& out);
  void writecode(OutBuffer& out, std::vector<uint32_t>& offsets);
  bool writedebug(OutBuffer& out);
  bool writeinlinedebug(OutBuffer& out);
  bool writedebugfile(std::vector<uint8_t>& out);
  std::string writemap() const;
  // The linked file before scrambling; debug data inline when debug is on
  // and debugpath is null.
  bool writelinked(std::vector<uint8_t>& out, const TextString* debugpath);


  // Stages of link, exposed for the tests and the fuzz target. A module or
  // library the readers refuse is given back, not reported (link reports it).
  [[nodiscard]] Result<> addmodule(std::unique_ptr<LinkModule> module, bool withdebug);
  [[nodiscard]] Result<> loadmodules(bool withdebug);
  void markused();
  bool number();

 private:
  // The refusal of a module past kMaxModules, naming the file that brought it.
  [[nodiscard]] Failure toomanymodules(const TextString& path) const;
  struct NoCaseLess {
    bool operator()(const std::string& a, const std::string& b) const {
      return comparenocase(a, b) < 0;
    }
  };
  std::vector<TextString> objects_, libraries_;
  std::vector<std::unique_ptr<LinkModule>> modules_;
  std::map<std::string, LinkRecord*, NoCaseLess> names_;
  LinkCounters counters_;
  std::vector<LinkRecord*> pending_;  // used records whose first use is not spread yet
  uint32_t errorbase_ = 0;
  bool debug_ = false;
  TextString output_;
};

// PvrcLink's road: links objects and libraries into the output. debugpath
// is null without debug data or with inline debug data. Returns the
// linker's result byte (1 written, 0 not). May throw. The error count is
// not reset for a link: judge the link by the errors counted since it
// began, state().errors - state().linkerrorbase. PvrcLink clears a stop
// left by an earlier compile so that the link's own errors are delivered
// and counted.
int linkfiles(const std::vector<TextString>& objects, const std::vector<TextString>& libraries,
              const TextString& output, bool debug, const TextString* debugpath);

}  // namespace pvrc::link
