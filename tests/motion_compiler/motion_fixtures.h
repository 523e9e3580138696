// motion_compiler tests: shared fixtures (layer: tests). Controller defaults
// with 3 position decimals and 2 speed decimals, and a small G table.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ccompiler.h"
#include "axlion/ccontroldefaults.h"
#include "axlion/ccontrolprogram.h"

namespace motion_test {

inline axlion::CValueLimits Limits(int64_t min, int64_t max, uint8_t decimals) {
  axlion::CValueLimits l;
  l.Minimum = min;
  l.Maximum = max;
  l.Decimals = decimals;
  return l;
}

struct GRow {
  const char* name;
  int32_t geGroup, funcNo, dinGroup;
};

// Adds a G function to the defaults for each row, in order.
inline void AddGFunctions(axlion::CControlDefaults& d, std::initializer_list<GRow> rows) {
  for (const GRow& r : rows) {
    auto f = std::make_shared<axlion::CGFunction>();
    f->FuncName = r.name;
    f->GeGroup = r.geGroup;
    f->FuncNo = r.funcNo;
    f->DinGroup = r.dinGroup;
    d.GFunctions->Add(f);
  }
}

inline std::shared_ptr<axlion::CControlDefaults> MakeDefaults() {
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
  AddGFunctions(*d, {
                       {"00", 1, 0, 1},  {"01", 1, 1, 1},  {"02", 1, 2, 1},  {"03", 1, 3, 1},
                       {"04", 1, 4, 2},  {"90", 2, 90, 3}, {"91", 2, 91, 3}, {"17", 3, 17, 4},
                       {"70", 4, 70, 5}, {"71", 4, 71, 0},
                   });
  return d;
}

// (line, error number) pairs of a check.
using Errors = std::vector<std::pair<long, long>>;

inline Errors ErrorsOf(const motion_compiler::CCompiler& c) {
  Errors out;
  for (const auto& e : *c.mErrorCollection()) out.emplace_back(e->m_ErrorLine, e->m_ErrorNumber);
  return out;
}

}  // namespace motion_test
