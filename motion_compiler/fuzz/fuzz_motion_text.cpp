// motion_compiler fuzz target: any text as a motion program, checked against
// the shipped example defaults. The first byte picks the decimal mode; the
// check must end with numbered errors, never a crash, a hang or a run-time
// failure.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "CCompiler.h"
#include "axlion/AxlionJson.h"
#include "axlion/CControlDefaults.h"
#include "axlion/CControlProgram.h"

namespace {

std::shared_ptr<axlion::CControlDefaults> Defaults() {
  const std::string path = PLC_SOURCE_DIR "/examples/motion_compiler/defaults.json";
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string error;
  auto defaults = axlion::json::ParseDefaults(text, path, error);
  if (!defaults) {
    std::fprintf(stderr, "%s\n", error.c_str());
    std::abort();
  }
  return defaults;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const auto defaults = Defaults();
  motion_compiler::CCompiler compiler;
  compiler.mObjControlDefaults(defaults);
  compiler.mObjControlProgram(std::make_shared<axlion::CControlProgram>());
  compiler.mCommaHandle(static_cast<int16_t>(data[0] % 3));
  compiler.Text(automation::Variant(std::string(reinterpret_cast<const char*>(data) + 1, size - 1)));
  if (compiler.CompileToCControl() < 0) std::abort();  // a run-time failure on text alone
  return 0;
}
