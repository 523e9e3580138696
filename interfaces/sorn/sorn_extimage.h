// sorn_extimage.h - the length of an external C image as its own header
// (a DOS executable's page fields) describes it, for the header reader of
// the instruction-set library and for the readers of an image file.
#pragma once

#include <cstdint>

namespace sorn {

// The image is pageCount pages of 512 bytes, the last one holding
// lastPageBytes of them (0: all 512).
inline constexpr std::uint64_t ExternalImageSize(std::uint16_t lastPageBytes,
                                                 std::uint16_t pageCount) {
  constexpr std::uint64_t kPage = 512;
  const std::uint64_t pages = std::uint64_t{pageCount} * kPage;
  return lastPageBytes == 0 ? pages : pages + lastPageBytes - kPage;
}

}  // namespace sorn
