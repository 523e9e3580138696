// script_compiler (library), base layer: the host's predefined macros.
#include "base/predefined.h"

namespace pvrc::Predefined {
namespace {

// Holds the host's macro definitions in one function-local vector, built on first use, that the
// functions below read and change; add may move its elements, so a pointer from find must not be
// kept across add or clear.
std::vector<Macro>& macros() {
  static std::vector<Macro> m;
  return m;
}

}  // namespace

Macro split(std::string_view definition) {
  size_t eq = definition.find('=');
  std::string_view name = definition.substr(0, eq);
  std::string_view text =
      eq == std::string_view::npos ? std::string_view{} : definition.substr(eq + 1);
  if (name.size() > kMaxNameLength) name = name.substr(0, kMaxNameLength);
  return {std::string(name), std::string(text)};
}

const std::vector<Macro>& list() { return macros(); }

// Add keeps duplicates, and the earliest one is returned.
const Macro* find(std::string_view name) {
  for (const Macro& m : macros())
    if (m.name == name) return &m;
  return nullptr;
}

void add(Macro macro) { macros().push_back(std::move(macro)); }

void clear() { macros().clear(); }

}  // namespace pvrc::Predefined
