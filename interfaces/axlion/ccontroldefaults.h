// Drive-object library, controller defaults: platform stand-in (layer:
// platform stand-in). Limits and decimals of every value of a motion
// program, the axis names and the G-function table of the controller.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "automation/collection.h"

namespace axlion {

// Limits of one quantity. Minimum and Maximum are scaled integers: a value
// with Decimals d stands for the integer value times ten to the power d.
class CValueLimits {
 public:
  int64_t Minimum = 0;
  int64_t Maximum = 0;
  uint8_t Decimals = 0;
};

// One G function of the controller.
class CGFunction {
 public:
  std::string FuncName;  // the G number as written, e.g. "01"
  int32_t GeGroup = 0;   // 1 to 4
  int32_t FuncNo = 0;
  int32_t DinGroup = 0;  // 0 to 20
};

// An array of axis names with its lower bound, as a Variant array carries it.
struct AxisNameArray {
  int32_t LowerBound = 1;
  std::vector<std::string> Names;
};

using GFunctionCollection = automation::Collection<std::shared_ptr<CGFunction>>;

class CControlDefaults {
 public:
  CValueLimits NumberLimits;
  CValueLimits MLimits;
  CValueLimits DLimits;
  CValueLimits LoopCountLimits;
  CValueLimits SubProgLimits;
  CValueLimits SpeedLimits;
  CValueLimits DwellLimits;
  CValueLimits PositionLimits;
  AxisNameArray AxisNames;
  std::shared_ptr<GFunctionCollection> GFunctions = std::make_shared<GFunctionCollection>();
};

}  // namespace axlion
