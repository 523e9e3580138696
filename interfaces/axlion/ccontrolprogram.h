// Drive-object library, control program: platform stand-in (layer: platform
// stand-in). A 1-based collection of CControlStatement; Add builds a
// statement from its values, Remove closes the gap.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "axlion/ccontrolstatement.h"
#include "axlion/statementlist.h"

namespace axlion {

class CControlProgram : public StatementList<CControlStatement> {
 public:
  // Appends a statement with these values (flags False) and returns it. The
  // drive-statement collection is shared, not copied.
  std::shared_ptr<CControlStatement> Add(uint8_t number, uint8_t stepOver, int32_t dwellTime,
                                         std::shared_ptr<CControlDriveStms> driveStms,
                                         int32_t pathSpeed, uint8_t m1, uint8_t m2, uint8_t m3,
                                         uint8_t d, int32_t subProg, int32_t loopCount,
                                         const std::string& key = {});
  std::shared_ptr<CControlStatement>& item(long index) { return items_.Item(index); }
  const std::shared_ptr<CControlStatement>& item(long index) const { return items_.Item(index); }
};

}  // namespace axlion
