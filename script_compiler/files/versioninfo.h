// script_compiler (library), file layer: parv::version_info, the version
// resource of a file. Executables and libraries on this platform carry none,
// so load() reports false and callers take their "no version" road.
#pragma once

#include <array>
#include <cstdint>

#include "base/textstring.h"

namespace parv {

class version_info {
 public:
  // Size of the fixed file-information block of a version resource.
  static constexpr size_t kFixedSize = 52;

  bool load(const pvrc::TextString& file);

  // File version: major, minor, build, revision (zeros without a resource).
  std::array<uint16_t, 4> fileversion() const;

 private:
  std::array<uint8_t, kFixedSize> fixed_{};
};

}  // namespace parv
