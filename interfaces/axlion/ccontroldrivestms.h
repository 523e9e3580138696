// Drive-object library, drive-statement collection: platform stand-in
// (layer: platform stand-in). A 1-based collection of CDriveStatement that
// Add fills and returns.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "axlion/cdrivestatement.h"
#include "axlion/statementlist.h"

namespace axlion {

class CControlDriveStms : public StatementList<CDriveStatement> {
 public:
  // Appends a drive statement with these values (flags False) and returns
  // it. The second argument is passed through by callers as 0 and kept.
  std::shared_ptr<CDriveStatement> Add(uint8_t axis, int32_t reserved, int32_t position,
                                       int32_t speed, uint8_t g1, uint8_t g2, uint8_t g3,
                                       uint8_t g4, const std::string& key = {});
  // Appends `count` drive statements with default values (flags False),
  // made in one allocation that they share, and returns the first (the
  // others follow it in memory): for a builder that knows all drive
  // statements of a block at once.
  CDriveStatement* AddDefaults(long count);
  std::shared_ptr<CDriveStatement>& Item(long index) { return items_.Item(index); }
  const std::shared_ptr<CDriveStatement>& Item(long index) const { return items_.Item(index); }
};

}  // namespace axlion
