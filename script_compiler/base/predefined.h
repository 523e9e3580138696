// script_compiler (library), base layer: the macros the host predefines with
// PvrcDefineSym. The list lives outside the private heap so that the symbol
// tables can be rebuilt from it at the start of each compile.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pvrc::Predefined {

// Names longer than this are cut (the symbol table keeps 63 characters).
inline constexpr size_t kMaxNameLength = 63;

struct Macro {
  std::string name;
  std::string text;
};

// Splits "NAME" or "NAME=text": the name is cut to kMaxNameLength, the text
// is everything after the first "=", blanks included.
Macro split(std::string_view definition);

// The host's definitions, in the order given.
const std::vector<Macro>& list();
const Macro* find(std::string_view name);
void add(Macro macro);
void clear();

}  // namespace pvrc::Predefined
