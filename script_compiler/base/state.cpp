// script_compiler (library), base layer: the process-wide compiler state and
// the file-name table of the sources.
#include "base/state.h"

#include <string>
#include <vector>

#include "base/sourcefiles.h"

namespace pvrc {
namespace {

// The object whose address is the compiler handle.
char g_handleobject;

std::vector<std::string>& names() {
  static std::vector<std::string> table;
  return table;
}

}  // namespace

void* handle() { return &g_handleobject; }

void progress(int percent) {
  CompilerState& s = state();
  if (s.progress) s.progress(handle(), s.settings.cookie, percent, 0);
}

namespace SourceFiles {

int add(std::string_view path) {
  auto& t = names();
  if (t.size() >= kMaxFiles) return -1;
  t.emplace_back(path);
  return static_cast<int>(t.size() - 1);
}

const char* name(size_t index) {
  const auto& t = names();
  if (index >= t.size() || index >= kMaxFiles) return "";
  return t[index].c_str();
}

size_t count() { return names().size(); }

void clear() { names().clear(); }

}  // namespace SourceFiles
}  // namespace pvrc
