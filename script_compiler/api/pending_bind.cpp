// script_compiler (library), API layer: stands in for the preprocessor's
// binding of predefined macros until the preprocessor layer provides
// Predefined::bind; delete this file then. Accepts every name that the host
// has not predefined already (PvrcDefineSym checks that).
#include "api/predefined.h"

namespace pvrc::Predefined {

bool bind(const Macro&) { return true; }

}  // namespace pvrc::Predefined
