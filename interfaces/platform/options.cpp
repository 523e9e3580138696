// options.cpp - platform stand-in: the hosts' rule for empty option values.
#include "platform/options.h"

namespace platform {

std::string EmptyValueText(std::string_view name) {
  return "option '" + std::string(name) + "' needs a value (an empty one names nothing)";
}

std::string EmptyValueProblem(const option* table, int longIndex, int code, const char* value) {
  if (!value || *value) return {};
  if (longIndex >= 0 && table) return EmptyValueText(std::string("--") + table[longIndex].name);
  return EmptyValueText(std::string("-") + static_cast<char>(code));
}

}  // namespace platform
