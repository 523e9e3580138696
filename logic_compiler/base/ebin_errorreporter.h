// logic_compiler (library): EBin_ErrorReporter, the error and message
// reporter with the process-wide error count, and the internal-error
// procedure every class of the library follows.
#pragma once

#include <functional>
#include <string>

#include "base/ebin_export.h"
#include "mfc/afx.h"

class EBIN_EXPORT EBin_ErrorReporter : public CObject {
 public:
  // Sets the process-wide count to 0.
  EBin_ErrorReporter();
  ~EBin_ErrorReporter() override;

  // A console line with code -1; a null text does nothing. Counts nothing.
  void PostMessageA(const char* text);
  // The string resource id (class-library chain), or the "not loaded" text.
  void PostMessageA(unsigned id);
  // A console line with code -1; counts one. A null text does nothing.
  void ReportError(const char* text);
  // The code's text from the instruction-set library, a console line with
  // the code; counts one.
  void ReportError(unsigned code);
  // A console line with the code and text, the code's text of the
  // instruction-set library with its inserts filled in (SornFormatError);
  // counts one. A null text gives the code's text as it stands.
  void ReportError(unsigned code, const char* text);
  // Counts one; shows nothing on the console. The text (or "debug error
  // N") goes to the debug channel when a host listens (SetDebugSink).
  void ReportDebugError(const char* text);
  void ReportDebugError(unsigned code);
  // Nonzero when the count was 0 before the call; always counts one.
  int FirstError();

  // Errors counted since the last reporter was constructed.
  static int iNumberOfErrors;
};

namespace logic_compiler {

// Source unit names of the internal-error procedure.
inline constexpr const char* kUnitCompileHelper = "ebin_compilehelper";
inline constexpr const char* kUnitCompiler = "ebin_compiler";
inline constexpr const char* kUnitListWalker = "ebin_compilelistwalker";
inline constexpr const char* kUnitConvertLd2Il = "ebin_convertld2il";

// The internal-error procedure: with a reporter and FirstError 0, nothing
// more; else message 8519 of the language module formatted with the line
// and the unit goes to ReportDebugError, or to a message box without a
// reporter.
void ReportInternalError(EBin_ErrorReporter* reporter, int line, const char* unit);

// The procedure, then failure: `return InternalError(m_pReporter, 0,
// __LINE__, kUnitCompileHelper);`
template <class T>
T InternalError(EBin_ErrorReporter* reporter, T failure, int line, const char* unit) {
  ReportInternalError(reporter, line, unit);
  return failure;
}

// Out of memory: error 8270 through the reporter, or string resource 8270
// in a message box without one.
void ReportOutOfMemory(EBin_ErrorReporter* reporter);

// A file the disk refused (full, file-size limit, no room in the folder)
// that is not the block file itself (a listing, an image copy): error
// 13900, "Unable to write the output file PATH: REASON." with the system's
// reason for `error` (an errno value). Nothing without a reporter.
void ReportWriteFailure(EBin_ErrorReporter* reporter, const char* path, int error);

// The debug channel: where a host hears the reports the console does not
// show (internal errors and the like), e.g. to print them on request. A
// null sink (the default) drops them. Returns the sink it replaces.
using DebugSink = std::function<void(const std::string& text)>;
EBIN_EXPORT DebugSink SetDebugSink(DebugSink sink);

}  // namespace logic_compiler
