// motion_compiler fuzz target: any text as a motion program. The first byte
// picks the decimal mode; the check must end with numbered errors, never a
// crash, a hang or a run-time failure.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "CCompiler.h"
#include "axlion/CControlDefaults.h"
#include "axlion/CControlProgram.h"

namespace {

axlion::CValueLimits Limits(int64_t min, int64_t max, uint8_t decimals) {
  axlion::CValueLimits l;
  l.Minimum = min;
  l.Maximum = max;
  l.Decimals = decimals;
  return l;
}

std::shared_ptr<axlion::CControlDefaults> Defaults() {
  auto d = std::make_shared<axlion::CControlDefaults>();
  d->NumberLimits = Limits(0, 254, 0);
  d->PositionLimits = Limits(-99999999, 99999999, 3);
  d->SpeedLimits = Limits(0, 99999999, 2);
  d->DwellLimits = Limits(0, 99999, 3);
  d->MLimits = Limits(0, 99, 0);
  d->DLimits = Limits(0, 99, 0);
  d->LoopCountLimits = Limits(1, 9999, 0);
  d->SubProgLimits = Limits(1, 99, 0);
  d->AxisNames.LowerBound = 1;
  d->AxisNames.Names = {"X", "Y", "Z", "A", "B", "C"};
  struct Row { const char* name; int32_t ge, no, din; };
  const Row rows[] = {{"00", 1, 0, 1}, {"01", 1, 1, 1}, {"02", 1, 2, 1}, {"03", 1, 3, 1},
                      {"04", 1, 4, 2}, {"90", 2, 90, 3}, {"91", 2, 91, 3}, {"17", 3, 17, 4},
                      {"70", 4, 70, 5}, {"71", 4, 71, 0}};
  for (const auto& r : rows) {
    auto f = std::make_shared<axlion::CGFunction>();
    f->FuncName = r.name;
    f->GeGroup = r.ge;
    f->FuncNo = r.no;
    f->DinGroup = r.din;
    d->GFunctions->Add(f);
  }
  return d;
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
