// Lumo utility library (platform stand-in): SymbolicFixupList.
#include "lumo/symbolicfixup.h"

#include "lumo/gfile.h"

void SymbolicFixupList::AddFixup(std::uint32_t symbolId, std::uint32_t position,
                                 std::uint32_t flags, std::uint8_t bit) {
  // Entries are kept in call order, duplicates included, and Write puts them out in that order.
  fixups_.push_back({symbolId, position, flags, bit});
}

// Keeps one entry per area: a repeated area gets the new offset but stays in its old place in the
// list.
void SymbolicFixupList::SetHighestRefOffsetPosition(std::uint32_t area, std::uint32_t offset) {
  for (auto& a : areas_)
    if (a.area == area) {
      a.offset = offset;
      return;
    }
  areas_.push_back({area, offset});
}

void SymbolicFixupList::RemoveAll() {
  fixups_.clear();
  areas_.clear();
}

int SymbolicFixupList::Write(GFileReaderWriter& file) const {
  static const BYTE kMagic[4] = {'S', 'F', 'I', 'X'};
  // Both counts go out ahead of the entries. The && chain stops at the first failed write, and
  // bytes written before it stay in the file.
  int ok = file.WriteByteBuffer(kMagic, 4) && file.WriteTwoByteWordByteSwapped(kVersion) &&
           file.WriteTwoByteWordByteSwapped(0) &&
           file.WriteFourByteDwordLowByteFirst(static_cast<DWORD>(fixups_.size())) &&
           file.WriteFourByteDwordLowByteFirst(static_cast<DWORD>(areas_.size()));
  for (const auto& f : fixups_) {
    if (!ok) break;
    // Three zero bytes fill the 13 bytes of fields up to kFixupSize, 16. Two fix-ups and one area
    // thus take 16 + 32 + 8 = 56 bytes.
    static const BYTE kPad[3] = {0, 0, 0};
    ok = file.WriteFourByteDwordLowByteFirst(f.symbolId) &&
         file.WriteFourByteDwordLowByteFirst(f.position) &&
         file.WriteFourByteDwordLowByteFirst(f.flags) && file.WriteOneByte(f.bit) &&
         file.WriteByteBuffer(kPad, 3);
  }
  for (const auto& a : areas_) {
    if (!ok) break;
    ok = file.WriteFourByteDwordLowByteFirst(a.area) &&
         file.WriteFourByteDwordLowByteFirst(a.offset);
  }
  return ok ? 1 : 0;
}
