// ebin_clocktext.h - the local time as the debug traces of the list
// compiler, the matrix walker and the list inserter stamp their start and
// end with ("___Started Compile @ 12:34.").
// Layer: library (logic_compiler), base/.
#pragma once

#include <ctime>

#include "mfc/afxstr.h"

namespace logic_compiler {

// "mm:ss" of the local time now.
inline CString LocalMinutesSeconds() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16] = {};
  std::strftime(text, sizeof text, "%M:%S", &local);
  return CString(text);
}

}  // namespace logic_compiler
