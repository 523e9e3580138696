// Drive-object library, JSON files: the refusal of a malformed file and the
// field paths it names (layer: platform stand-in), shared by the readers of
// the defaults file and the program file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace axlion::json {

// A refusal: the field path and what is wrong with it.
struct Refused {
  std::string field;
  std::string problem;
};

inline std::string Join(const std::string& path, const std::string& key) {
  return path.empty() ? key : path + "." + key;
}

inline std::string Index(const std::string& path, std::size_t i) {
  return path + "[" + std::to_string(i) + "]";
}

inline Refused NotAnInteger(const std::string& field, int64_t minimum, int64_t maximum) {
  return Refused{field, "expected an integer from " + std::to_string(minimum) + " to " +
                            std::to_string(maximum)};
}

}  // namespace axlion::json
