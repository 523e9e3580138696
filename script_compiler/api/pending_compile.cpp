// script_compiler (library), API layer: stands in for the compile driver
// until it is built; the driver layer defines seams::compile and this file
// goes. Reports that there is no compiler.
#include "api/report.h"
#include "api/seams.h"

namespace pvrc::seams {

void compile(const TextString&, const TextString&, const TextString&, uint32_t) {
  Report::internal("PvrcCompile: the compiler is not built yet");
}

}  // namespace pvrc::seams
