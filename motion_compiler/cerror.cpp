// motion_compiler CError (layer: library). The class has no behaviour
// beyond its values; this source keeps one source per class.
#include "cerror.h"

namespace motion_compiler {
static_assert(sizeof(CError) == 4 * sizeof(int32_t));
}  // namespace motion_compiler
