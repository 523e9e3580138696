// script_compiler (library), API layer: the process-wide compiler state and
// the file-name table of the sources.
#include "api/state.h"

#include <string>
#include <vector>

#include "api/sourcefiles.h"

namespace pvrc {
namespace {

// The object whose address is the compiler handle.
char g_handleobject;

struct SourceFile {
  std::string name;
  int includer;   // -1: the main source
  unsigned line;  // of the #include in the includer
};

std::vector<SourceFile>& names() {
  static std::vector<SourceFile> table;
  return table;
}

}  // namespace

void* handle() { return &g_handleobject; }

void progress(int percent) {
  CompilerState& s = state();
  if (s.progress) s.progress(handle(), s.settings.cookie, percent, 0);
}

namespace SourceFiles {

int add(std::string_view path, int includer, unsigned line) {
  auto& t = names();
  if (t.size() >= kMaxFiles) return -1;
  if (includer >= static_cast<int>(t.size())) includer = -1;
  t.push_back({std::string(path), includer, line});
  return static_cast<int>(t.size() - 1);
}

const char* name(size_t index) {
  const auto& t = names();
  if (index >= t.size() || index >= kMaxFiles) return "";
  return t[index].name.c_str();
}

bool includedfrom(size_t index, size_t& includer, unsigned& line) {
  const auto& t = names();
  if (index >= t.size() || t[index].includer < 0) return false;
  includer = static_cast<size_t>(t[index].includer);
  line = t[index].line;
  return true;
}

size_t count() { return names().size(); }

void clear() { names().clear(); }

}  // namespace SourceFiles
}  // namespace pvrc
