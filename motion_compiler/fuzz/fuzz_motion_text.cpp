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

#include "ccompiler.h"
#include "shippeddefaults.h"
#include "axlion/axlionjson.h"
#include "axlion/ccontroldefaults.h"
#include "axlion/ccontrolprogram.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const auto defaults = ShippedDefaults();
  motion_compiler::CCompiler compiler;
  compiler.mObjControlDefaults(defaults);
  compiler.mObjControlProgram(std::make_shared<axlion::CControlProgram>());
  compiler.mCommaHandle(static_cast<int16_t>(data[0] % 3));
  compiler.Text(automation::Variant(std::string(reinterpret_cast<const char*>(data) + 1, size - 1)));
  compiler.CompileToCControl();
  if (!compiler.RunTimeFailure().empty()) std::abort();  // a run-time failure on text alone
  return 0;
}
