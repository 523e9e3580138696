// Lumo utility library (platform stand-in): SymbolicFixupList, the places
// in a newer-family block file that the project linker patches with the
// addresses of symbolic variables, and the header offsets of the highest
// values of the symbolic memory areas.
//
// Fix-up file format of this stand-in (little-endian):
//   0   4  "SFIX"
//   4   2  version 1
//   6   2  0
//   8   4  fix-up count F
//   12  4  area count A
//   16  16 x F  fix-ups: u32 symbol id, u32 code position, u32 flags,
//               u8 bit, 3 bytes 0
//   ..  8 x A   areas: u32 memory area, u32 file offset of its highest value
#pragma once

#include <cstdint>
#include <vector>

#include "mfc/afx.h"

class GFileReaderWriter;

class SymbolicFixupList {
 public:
  struct Fixup {
    std::uint32_t symbolId;
    std::uint32_t position;
    std::uint32_t flags;
    std::uint8_t bit;
  };
  struct AreaOffset {
    std::uint32_t area;
    std::uint32_t offset;
  };
  static constexpr std::uint16_t kVersion = 1;
  static constexpr std::uint32_t kHeaderSize = 16;
  static constexpr std::uint32_t kFixupSize = 16;
  static constexpr std::uint32_t kAreaSize = 8;

  void AddFixup(std::uint32_t symbolId, std::uint32_t position, std::uint32_t flags,
                std::uint8_t bit);
  // Records (or replaces) the file offset of an area's highest-used value.
  void SetHighestRefOffsetPosition(std::uint32_t area, std::uint32_t offset);
  void RemoveAll();
  // Writes the list at the writer's position; nonzero when every write
  // succeeded.
  int Write(GFileReaderWriter& file) const;
  const std::vector<Fixup>& Fixups() const { return fixups_; }
  const std::vector<AreaOffset>& Areas() const { return areas_; }

 private:
  std::vector<Fixup> fixups_;
  std::vector<AreaOffset> areas_;
};
