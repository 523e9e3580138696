// Drive-object library, drive-statement collection: platform stand-in.
#include "axlion/ccontroldrivestms.h"

namespace axlion {

std::shared_ptr<CDriveStatement> CControlDriveStms::Add(uint8_t axis, int32_t /*reserved*/,
                                                        int32_t position, int32_t speed,
                                                        uint8_t g1, uint8_t g2, uint8_t g3,
                                                        uint8_t g4, const std::string& key) {
  auto stm = std::make_shared<CDriveStatement>();
  stm->Axis = axis;
  stm->Position = position;
  stm->Speed = speed;
  stm->G1 = g1;
  stm->G2 = g2;
  stm->G3 = g3;
  stm->G4 = g4;
  items_.Add(stm, key);
  return stm;
}

CDriveStatement* CControlDriveStms::AddDefaults(long count) {
  if (count <= 0) return nullptr;
  const auto n = static_cast<std::size_t>(count);
  std::shared_ptr<CDriveStatement[]> block = std::make_shared<CDriveStatement[]>(n);
  items_.Reserve(items_.Count() + count);
  // Each item shares the block's ownership: the block lives as long as any
  // of its drive statements is held.
  for (std::size_t i = 0; i < n; ++i) items_.Add(std::shared_ptr<CDriveStatement>(block, &block[i]));
  return block.get();
}

}  // namespace axlion
