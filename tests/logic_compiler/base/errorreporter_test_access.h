// errorreporter_test_access.h - the tests' way to the reason of the last
// internal failure that named one (null for none) since the last reporter
// was constructed. Tests only; the reporter names this struct its friend.
#pragma once

#include "base/ebin_errorreporter.h"

struct ErrorReporterTestAccess {
  static const char* LastFault() { return EBin_ErrorReporter::s_lastFault; }
};
