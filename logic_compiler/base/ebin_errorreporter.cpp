// logic_compiler (library): EBin_ErrorReporter and the internal-error
// procedure.
#include "base/ebin_errorreporter.h"

#include "base/ebin_ids.h"
#include "base/ebin_language.h"
#include "platform/stagedfile.h"
#include "sorn/sorn.h"
#include "sorn/tolv_errors.h"

// Carries the library's errors to the console, the debug channel or a message box. The three
// statics below are shared by the whole process, so constructing a reporter also clears what
// earlier ones had counted. Errors with a code pass through NoteNumber, which keeps the first one;
// WithFirstNumber later puts that number on a result that has none. ReportRead chooses the route
// for a ReadResult, and ReportInternalError stays silent once anything has been counted.
int EBin_ErrorReporter::iNumberOfErrors = 0;
unsigned EBin_ErrorReporter::s_firstErrorNumber = 0;
const char* EBin_ErrorReporter::s_lastFault = nullptr;

namespace {
// The console tab of the compiler.
constexpr int kConsoleTab = 1;
// Codes of console lines that carry none.
constexpr int kNoCode = -1;
using logic_compiler::ebin_ids::kErrOutOfMemory;
using logic_compiler::ebin_ids::kMessageInternalError;
// Used when message 8519 of the module does not take (int, text).
constexpr const char* kInternalErrorFallback = "Internal error at line %d of %s.";

// The sink is a function-local static, so it is constructed on first use, even when a host sets it
// during static initialisation. The reference lets SetDebugSink replace it in place.
logic_compiler::DebugSink& DebugChannel() {
  static logic_compiler::DebugSink sink;
  return sink;
}

void ToDebugChannel(const std::string& text) {
  if (DebugChannel()) DebugChannel()(text);
}
}  // namespace

EBin_ErrorReporter::EBin_ErrorReporter() {
  iNumberOfErrors = 0;
  s_firstErrorNumber = 0;
  s_lastFault = nullptr;
}

// Zero means none noted yet, so after 8270 a later 8286 changes nothing until a constructor clears
// the number.
void EBin_ErrorReporter::NoteNumber(unsigned code) {
  if (s_firstErrorNumber == 0) s_firstErrorNumber = code;
}

EBin_ErrorReporter::~EBin_ErrorReporter() = default;

void EBin_ErrorReporter::PostMessageA(const char* text) {
  if (!text) return;
  SornConsoleOutput(text, kConsoleTab, kNoCode);
}

void EBin_ErrorReporter::PostMessageA(unsigned id) {
  CString text;
  if (!text.LoadString(id))
    text = "  Resource File is Not Loaded and an attempt to post a message has occurred";
  SornConsoleOutput(text, kConsoleTab, kNoCode);
}

void EBin_ErrorReporter::ReportError(const char* text) {
  if (!text) return;
  SornConsoleOutput(text, kConsoleTab, kNoCode);
  ++iNumberOfErrors;
}

void EBin_ErrorReporter::ReportError(unsigned code) {
  CString text;
  SornCreateError(code, 0, text);
  SornConsoleOutput(text, kConsoleTab, static_cast<int>(code));
  NoteNumber(code);
  ++iNumberOfErrors;
}

void EBin_ErrorReporter::ReportError(unsigned code, const char* text) {
  CString own;
  // The text is looked up only when the caller brings none; own must outlive the pointer taken
  // from it on the next line.
  if (!text) SornCreateError(code, 0, own);
  SornConsoleOutput(text ? text : own.GetString(), kConsoleTab, static_cast<int>(code));
  NoteNumber(code);
  ++iNumberOfErrors;
}

void EBin_ErrorReporter::ReportDebugError(const char* text) {
  // Counted before the null test, so a null text still counts here, unlike in ReportError.
  ++iNumberOfErrors;
  if (text) ToDebugChannel(text);
}

void EBin_ErrorReporter::ReportDebugError(unsigned code) {
  ++iNumberOfErrors;
  ToDebugChannel("debug error " + std::to_string(code));
}

// The post-increment compares the old count: from 0 it returns 1 and leaves 1, and the next call
// returns 0 and leaves 2.
int EBin_ErrorReporter::FirstError() { return iNumberOfErrors++ == 0 ? 1 : 0; }

namespace logic_compiler {

void ReportInternalError(EBin_ErrorReporter* reporter, int line, const char* unit,
                         const char* reason) {
  // Noted before the early return, so a fault whose report is suppressed still replaces the last
  // reason.
  if (reason) EBin_ErrorReporter::NoteFault(reason);
  if (reporter && !reporter->FirstError()) return;
  CString format;
  CString text;
  if (LoadModuleString(kMessageInternalError, format)) {
    // The module's text is a format: use it only when it takes our two
    // arguments, else our own.
    const char* used = FormatMatches(format, "is") ? format.GetString() : kInternalErrorFallback;
    text.Format(used, line, unit ? unit : "");
  }
  if (reason) {
    // The reason follows the sentence: "... of ebin_compiler: <reason>."
    std::string own = text.GetString();
    // The full stop gives way to the colon. If the module string did not load, the text is empty
    // and the reason stands alone.
    if (!own.empty() && own.back() == '.') own.pop_back();
    own += own.empty() ? "" : ": ";
    own += reason;
    own += '.';
    text = own.c_str();
  }
  if (reporter) {
    reporter->ReportDebugError(text);
  } else {
    ToDebugChannel(text.GetString());
    AfxMessageBox(text, MB_OK);
  }
}

ReadResult ReportRead(EBin_ErrorReporter* reporter, ReadResult read, const char* unit) {
  if (read.Internal()) {
    ReportInternalError(reporter, read.sourceLine, unit, read.reason);
  } else if (read.refused && reporter) {
    if (read.number == 0) {
      // This overload notes no number, so WithFirstNumber cannot pick this refusal up later.
      reporter->ReportError(read.Text().c_str());
    } else if (read.inserts.empty()) {
      reporter->ReportError(read.number);
    } else {
      CString text;
      SornFormatError(read.number, 0, text, "s", read.inserts.front().c_str());
      reporter->ReportError(read.number, text.GetString());
    }
  }
  return read;
}

ReadResult WithFirstNumber(ReadResult read) {
  if (read.Ok() || read.number != 0) return read;
  if (const unsigned number = EBin_ErrorReporter::FirstErrorNumber(); number != 0)
    return ReadResult::Refused(number, 0, {});
  return read;
}

DebugSink SetDebugSink(DebugSink sink) {
  // A moved-from std::function has an unspecified value, so the assignment must follow before the
  // channel is used again.
  DebugSink previous = std::move(DebugChannel());
  DebugChannel() = std::move(sink);
  return previous;
}

void ReportOutOfMemory(EBin_ErrorReporter* reporter) {
  if (reporter)
    reporter->ReportError(kErrOutOfMemory);
  else
    AfxMessageBox(kErrOutOfMemory, MB_OK);
}

// Path and reason are joined into one insert because ReportRead passes on only the first.
ReadResult WriteRefused(const char* path, int error) {
  return ReadResult::Refused(TOLV_OUTPUT_FILE_WRITE_FAILED, 0,
                             {std::string(path ? path : "") + ": " + platform::ErrorText(error)});
}

void ReportWriteFailure(EBin_ErrorReporter* reporter, const char* path, int error) {
  static_cast<void>(ReportRead(reporter, WriteRefused(path, error), nullptr));
}

}  // namespace logic_compiler
