// logic_compiler (library): EBin_ErrorReporter, the error and message
// reporter with the process-wide error count, and the internal-error
// procedure every class of the library follows.
#pragma once

#include <functional>
#include <string>

#include "base/ebin_export.h"
#include "base/ebin_readresult.h"
#include "mfc/afx.h"

class EBIN_EXPORT EBin_ErrorReporter : public CObject {
 public:
  // Sets the process-wide count to 0 (and forgets the first number).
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

  // The number of the first numbered error any reporter put on the console
  // since the count was last set to 0; 0 for none.
  static unsigned FirstErrorNumber() { return s_firstErrorNumber; }

  // Errors counted since the last reporter was constructed.
  static int iNumberOfErrors;

  // Keeps the reason of an internal failure that names one, until the next
  // reporter is constructed: the tests read it (through their access struct)
  // after a state no input should bring about.
  static void NoteFault(const char* reason) { s_lastFault = reason; }

 private:
  friend struct ErrorReporterTestAccess;
  static void NoteNumber(unsigned code);
  static unsigned s_firstErrorNumber;
  static const char* s_lastFault;
};

namespace logic_compiler {

// Source unit names of the internal-error procedure.
inline constexpr const char* kUnitCompileHelper = "ebin_compilehelper";
inline constexpr const char* kUnitCompiler = "ebin_compiler";
inline constexpr const char* kUnitListWalker = "ebin_compilelistwalker";
inline constexpr const char* kUnitConvertLd2Il = "ebin_convertld2il";

// Why an operation of the library cannot go on: a state no input should
// bring about (a null pointer, a table not made, an id the instruction set
// does not know, a rule with no builder). Each unit names its reasons once,
// as constants beside the code that meets them
// (`constexpr Fault kNoWriter{"the code writer is not open"};`), and a
// failure names one: `return InternalError(kNoWriter);`. The text says
// what was wrong, in a few words, without a full stop.
struct Fault {
  const char* text;
};

// The internal-error procedure: with a reporter and FirstError 0, nothing
// more; else message 8519 of the language module formatted with the line
// and the unit goes to ReportDebugError, or to a message box without a
// reporter. A reason (may be null) follows the module's text
// ("... at line 12 of ebin_compiler: the code writer is not open.") and is
// kept for the tests as the reporter's last fault.
void ReportInternalError(EBin_ErrorReporter* reporter, int line, const char* unit,
                         const char* reason = nullptr);

// The procedure, then failure, at a line the caller fixes:
// `return InternalError(m_pReporter, 0, kLineMatrixCountZero, kUnitMatrixWalker);`
template <class T>
T InternalError(EBin_ErrorReporter* reporter, T failure, int line, const char* unit) {
  ReportInternalError(reporter, line, unit);
  return failure;
}

// The procedure for a named reason, then failure; the line is the caller's:
// `return InternalError(m_pReporter, 0, kNoTable, kUnitCompileHelper);`
template <class T>
T InternalError(EBin_ErrorReporter* reporter, T failure, Fault why, const char* unit,
                int line = __builtin_LINE()) {
  ReportInternalError(reporter, line, unit, why.text);
  return failure;
}

// A read that failed inside the library for a named reason, at the
// caller's line: `return Failed(kNoBlock);`.
inline ReadResult Failed(Fault why, int line = __builtin_LINE()) {
  return ReadResult::Failed(line, why.text);
}

// Out of memory: error 8270 through the reporter, or string resource 8270
// in a message box without one.
void ReportOutOfMemory(EBin_ErrorReporter* reporter);

// A read's refusal through the reporter: its numbered error (a message
// that takes one text insert, "%s", gets its first insert), its text (a
// refusal without a number) or, for a failure of the library, the
// internal-error procedure with its source line and unit. A refusal goes
// nowhere without a reporter; a read is not reported. Returns the result,
// to be given back.
ReadResult ReportRead(EBin_ErrorReporter* reporter, ReadResult read, const char* unit);

// The result of a run whose parts report as they go (a decoder deep in a
// loop, a builder): a refusal without a number or a failure of the
// library becomes the refusal of the first numbered error put on the
// console since the count was set to 0, when there is one (the error the
// run stopped for: what failed after it followed from it).
ReadResult WithFirstNumber(ReadResult read);

// A file the disk refused (full, file-size limit, no room in the folder)
// that is not the block file itself (a listing, an image copy): error
// 13900, "Unable to write the output file PATH: REASON." with the system's
// reason for `error` (an errno value). ReportWriteFailure reports it
// (nothing without a reporter).
ReadResult WriteRefused(const char* path, int error);
void ReportWriteFailure(EBin_ErrorReporter* reporter, const char* path, int error);

// The debug channel: where a host hears the reports the console does not
// show (internal errors and the like), e.g. to print them on request. A
// null sink (the default) drops them. Returns the sink it replaces.
using DebugSink = std::function<void(const std::string& text)>;
EBIN_EXPORT DebugSink SetDebugSink(DebugSink sink);

}  // namespace logic_compiler
