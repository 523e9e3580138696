// script_compiler (library), file layer: parv::version_info. Files on this
// platform carry no version resource: load() always takes the "none" road.
#include "files/versioninfo.h"

namespace parv {

bool version_info::load(const pvrc::TextString&) {
  fixed_.fill(0);
  translations_.clear();
  return false;
}

std::array<uint16_t, 4> version_info::fileversion() const {
  // The fixed block holds the version as two little-endian 32-bit halves at
  // offsets 8 (most significant) and 12.
  auto word = [this](size_t at) {
    return static_cast<uint16_t>(fixed_[at] | fixed_[at + 1] << 8);
  };
  return {word(10), word(8), word(14), word(12)};
}

}  // namespace parv
