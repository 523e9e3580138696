// diagnostics.h - platform stand-in: the one printer of the hosts'
// diagnostics (logicc, pvrc, motionc), in the forms compilers print them.
// Layer: platform stand-in (the console and message window the originals
// wrote to).
//
// Text (the default), as gcc prints it:
//   FILE:LINE:COL: KIND N: text
//       LINE | the source line
//            |      ^
// KIND is "error", "warning", "fatal error" or "note"; N the message number
// when there is one. A diagnostic without a column underlines the line's
// words; one without a line has no source shown. --no-caret (or
// -fno-diagnostics-show-caret) leaves the source lines out.
// JSON lines (--diagnostics-format=json): one object per diagnostic
//   {"kind":"error","number":8025,"file":"a.rul","line":3,"column":5,"message":"..."}
// SARIF (--diagnostics-format=sarif): one SARIF 2.1.0 log on standard error
// when the host ends, each diagnostic a result (rule id = the number).
//
// A host calls Start once, TakeOptions on its command line, then Emit (or
// EmitLine for a line already in the text form) for each diagnostic; the
// SARIF log is written by Finish, which Start also registers to run at exit.
#pragma once

#include <string>
#include <vector>

namespace platform::diag {

enum class Format { kText, kJson, kSarif };
enum class Kind { kNote, kWarning, kError, kFatal };

// "note", "warning", "error", "fatal error".
const char* KindName(Kind kind);

// An #include of an include chain: the including file (as shown) and the
// line of the #include.
struct IncludedFrom {
  std::string file;
  long line = 0;
};

struct Diagnostic {
  std::string file;  // as shown; empty: about the run (the program's name stands)
  long line = 0;     // from 1; 0: the whole file
  long column = 0;   // from 1 (bytes of the line); 0: the whole line
  Kind kind = Kind::kError;
  long number = -1;  // the message number; negative: none
  std::string text;
  // When `file` is an include file: the chain of #includes that read it,
  // the one of `file` first, the one in the main source last. The text
  // form prints it above the diagnostic, as gcc does, when it differs from
  // the diagnostic before ("In file included from a.h:3," and
  // "                 from main.c:1:"); JSON gives it as "included_from",
  // SARIF as related locations.
  std::vector<IncludedFrom> includedFrom;
};

// The program's name and version (for the prefix of run-wide messages and
// the SARIF tool); registers Finish to run at exit.
void Start(const char* program, const char* version);

// Takes the diagnostic options out of argv (anywhere before "--"):
// --diagnostics-format=text|json|sarif (or with the value as the next
// word), -fdiagnostics-format=text|json|sarif, --no-caret,
// -fno-diagnostics-show-caret, -fdiagnostics-show-caret. argc shrinks by
// what was taken. False with the reason on a bad value.
bool TakeOptions(int& argc, char** argv, std::string& error);

void SetFormat(Format format);
void SetCaret(bool caret);
Format CurrentFormat();

// The text of an input that cannot be read again (standard input), under
// the name its diagnostics show; returns the text as kept (a host that
// hands its own over may read it there).
const std::string& SetSource(const std::string& shown, std::string text);

// Reads "PREFIX: KIND[ N]: text" (PREFIX: FILE, FILE:LINE, FILE:LINE:COL,
// the program's name, or nothing); false for a line of another form.
bool Parse(const std::string& line, Diagnostic& out);

// The diagnostic in the text form, source and caret lines included (when
// on and the source is known); ends in a line feed.
std::string Render(const Diagnostic& d);

// Writes the diagnostic to standard error in the chosen form.
void Emit(const Diagnostic& d);
// A line in the text form: parsed and emitted; a line of another form is
// written as it is in the text form and as a note in the others.
void EmitLine(const std::string& line);
// Every line of a text (as EmitLine).
void EmitLines(const std::string& text);

// Between BeginBatch and EndBatch what is emitted is written a block at a
// time (EndBatch writes the rest).
void BeginBatch();
void EndBatch();

// Writes the SARIF log of the run (once; nothing in the other forms).
void Finish();

// The counts of what was emitted, by kind.
long Count(Kind kind);

// The JSON string of a text (quoted; invalid UTF-8 bytes as U+FFFD).
std::string JsonString(const std::string& text);

}  // namespace platform::diag
