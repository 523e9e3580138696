// script_compiler (library), API layer: stands in for the linker until it is
// built; the linker layer defines seams::link and this file goes. Reports that
// there is no linker.
#include "api/report.h"
#include "api/seams.h"

namespace pvrc::seams {

int link(const std::vector<TextString>&, const std::vector<TextString>&, const TextString&,
         bool, const TextString*) {
  Report::internal("PvrcLink: the linker is not built yet");
  return 0;
}

}  // namespace pvrc::seams
