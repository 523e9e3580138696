// Fuzz target of the instruction database image reader: the image of the
// shipped text with the input written over it (its first four bytes give
// the place, a fifth byte a cut), sealed so that its hash passes. The image
// loads or is refused, and every set it names is made, without reading past
// its end.
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "sorn/instructionset.h"

namespace {

struct Shipped {
  std::string text, image;
};

const Shipped& Get() {
  static const Shipped shipped = [] {
    Shipped s;
    std::ifstream in(std::string(PLC_SOURCE_DIR) + "/interfaces/sorn/data/sorn_instructions.txt",
                     std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    s.text = text.str();
    // Refused (not the shipped text): no image, and every input is skipped.
    (void)sorn::MakeDatabaseImage(s.text, "shipped", &s.image);
    return s;
  }();
  return shipped;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Shipped& shipped = Get();
  if (size < 5 || shipped.image.empty()) return 0;
  std::string image = shipped.image;
  const std::size_t at = (data[0] | data[1] << 8 | data[2] << 16 | std::size_t{data[3]} << 24) %
                         image.size();
  const std::size_t n = std::min(size - 5, image.size() - at);
  image.replace(at, n, reinterpret_cast<const char*>(data + 5), n);
  if (data[4] & 1) image.resize(at + n);
  if (!sorn::LoadDatabaseImage(sorn::SealDatabaseImage(image), shipped.text)) return 0;
  for (HCpuDefinition* cpu : SornAllCpuDefinitions())
    if (HInstructionSet* set = cpu->GetInstructionSet()) (void)set->All();
  return 0;
}
