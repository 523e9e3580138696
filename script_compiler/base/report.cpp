// script_compiler (library), base layer: the diagnostics service.
#include "base/report.h"

#include <string>

#include "base/flagged.h"
#include "base/messages.h"
#include "base/msgid.h"
#include "base/sourcefiles.h"
#include "base/state.h"
#include "platform/stringmodule.h"

namespace pvrc::Report {
namespace {

// Text of an unknown id when even the syntax-error text is missing.
constexpr const char* kUnknownError = "unknown error";

// The place a message names, handed down to deliver. The file pointer is borrowed, so the forms
// that take a path keep their own copy alive until the report returns.
struct Where {
  const char* file;
  int line;
  int column;
  int source = -1;  // the index of a source file, -1 for another file or none
};

Where current() {
  const CompilerState& s = state();
  return {SourceFiles::name(s.currentfile), static_cast<int>(s.currentline), 1, s.currentfile};
}

// Source columns count from 0 and reported ones from 1, so column 0 is delivered as 1.
Where at(SourcePos pos) {
  return {SourceFiles::name(pos.file), static_cast<int>(pos.line), pos.column + 1, pos.file};
}

std::string named(std::string_view name, const std::string& text) {
  std::string out;
  // The 5 covers the opening quote and the four characters that follow the name.
  out.reserve(name.size() + text.size() + 5);
  out += '\'';
  out += name;
  out += "' : ";
  out += text;
  cututf8(out, kMaxComposed);
  return out;
}

// Without a callback nothing is sent, but the callers still count the report and apply the limits.
void deliver(int id, const Where& w, const std::string& text) {
  CompilerState& s = state();
  if (!s.message) return;
  // Holds the source index only while the callback runs; it is -1 for a path outside the source
  // list and for a report without a file.
  s.messagefile = w.file ? w.source : -1;
  s.message(handle(), s.settings.cookie, id, w.file, text.c_str(), w.line, w.column, 0);
  s.messagefile = -1;
}

bool reportfatal(int id, const Where& w, const std::string& text);

// Delivers and counts an error; the limit ends the compile with 8516.
bool reporterror(int id, const Where& w, const std::string& text) {
  CompilerState& s = state();
  if (s.stop) return false;
  deliver(id, w, text);
  ++s.errors;
  // A maximum of 0 means no limit. With 3, the third error is delivered first, then the fatal
  // report follows and raises the count to 4.
  if (s.settings.maxerrors != 0 && s.errors == s.settings.maxerrors) {
    fatal(msg::kTooManyErrors);
    return false;
  }
  return true;
}

bool reportwarning(int id, const Where& w, const std::string& text) {
  CompilerState& s = state();
  // Tested before the stop flag, so a filtered warning returns true even in a stopped compile and
  // is neither delivered nor counted.
  if (!warningenabled(id)) return true;
  if (s.stop) return false;
  deliver(id, w, text);
  ++s.warnings;
  if (s.settings.maxwarnings != 0 && s.warnings == s.settings.maxwarnings) {
    // The id stays 8516; the text says that warnings reached their maximum.
    Where where = current();
    if (s.flags & kFlagFatalNoPosition) where = {nullptr, 0, 0};
    // Calls reportfatal directly because fatal would look up the text by the same id it reports,
    // and here the two differ. The report adds one to the errors, not to the warnings.
    reportfatal(msg::kTooManyErrors, where, Report::text(msg::kTooManyWarningsText));
    return false;
  }
  return true;
}

// Fatal reports are delivered even while stopped and stop the compile.
bool reportfatal(int id, const Where& w, const std::string& text) {
  CompilerState& s = state();
  deliver(id, w, text);
  ++s.errors;
  s.stop = true;
  s.endreported = true;
  return false;
}

}  // namespace

void cututf8(std::string& text, size_t max) {
  if (text.size() <= max) return;
  // The byte at cut is the first one dropped. For "ab" plus a three-byte character and a max of 4,
  // cut steps from 4 to 2 and leaves "ab"; if that byte starts a character, nothing more is lost.
  size_t cut = max;
  // Step back over continuation bytes to the start of the cut character.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  text.resize(cut);
}

namespace {
// A text of the message module: the host's module when it gave one.
const char* lookup(int id) {
  // A host module replaces the built-in table entirely: an id it lacks is not looked up there.
  // Negative ids are refused before the cast would turn them into large unsigned values.
  if (const auto* m = static_cast<const platform::StringModule*>(state().messagemodule))
    return id < 0 ? nullptr : m->Find(static_cast<unsigned>(id));
  return Messages::find(id);
}

std::string withreason(std::string text, std::string_view reason) {
  if (!reason.empty()) {
    text += ": ";
    text += reason;
  }
  cututf8(text, kMaxComposed);
  return text;
}
}  // namespace

std::string text(int id) {
  if (const char* t = lookup(id)) return t;
  if (const char* t = lookup(msg::kSyntaxError)) return t;
  return kUnknownError;
}

bool error(int id) { return reporterror(id, current(), text(id)); }
bool errorat(int id, SourcePos pos) { return reporterror(id, at(pos), text(id)); }
bool errornamed(int id, std::string_view name) {
  return reporterror(id, current(), named(name, text(id)));
}
bool errornamedat(int id, std::string_view name, SourcePos pos) {
  return reporterror(id, at(pos), named(name, text(id)));
}
bool errornamedat(int id, std::string_view name, SourcePos pos, std::string_view detail) {
  std::string t = text(id);
  // A text such as "function called but not defined:" already has its colon, so only a blank is
  // added before the detail.
  t += !t.empty() && t.back() == ':' ? " " : ": ";
  t += detail;
  return reporterror(id, at(pos), named(name, t));
}
bool errorinfile(int id, std::string_view path) {
  // A string_view need not end in a null character, so the copy supplies the C string the callback
  // receives.
  std::string p(path);
  return reporterror(id, {p.c_str(), 0, 0}, text(id));
}
bool errornamedinfile(int id, std::string_view path, std::string_view name) {
  std::string p(path);
  return reporterror(id, {p.c_str(), 0, 0}, named(name, text(id)));
}

bool warningat(int id, SourcePos pos) { return reportwarning(id, at(pos), text(id)); }
bool warningnamed(int id, std::string_view name) {
  return reportwarning(id, current(), named(name, text(id)));
}
bool warningnamedat(int id, std::string_view name, SourcePos pos) {
  return reportwarning(id, at(pos), named(name, text(id)));
}

bool fatal(int id) {
  Where w = current();
  if (state().flags & kFlagFatalNoPosition) w = {nullptr, 0, 0};
  return reportfatal(id, w, text(id));
}

bool fatalinfile(int id, std::string_view path, std::string_view reason) {
  std::string p(path);
  if (state().flags & kFlagFatalNoPosition)
    return reportfatal(id, {nullptr, 0, 0}, withreason(named(path, text(id)), reason));
  return reportfatal(id, {p.c_str(), 0, 0}, withreason(text(id), reason));
}

bool fatalnamed(int id, std::string_view name, std::string_view reason) {
  Where w = current();
  if (state().flags & kFlagFatalNoPosition) w = {nullptr, 0, 0};
  return reportfatal(id, w, withreason(named(name, text(id)), reason));
}

// Unlike fatal, this keeps the current position even when kFlagFatalNoPosition is set.
bool internal(std::string_view name) {
  std::string t = text(msg::kInternal);
  t += " : ";
  t += name;
  cututf8(t, kMaxComposed);
  return reportfatal(msg::kInternal, current(), t);
}

bool limit(std::string_view what, unsigned long most) {
  // For "variables" and 100 the text ends in ": more than 100 variables".
  std::string t = text(msg::kLimit);
  t += ": more than " + std::to_string(most) + " ";
  t += what;
  cututf8(t, kMaxComposed);
  Where w = current();
  if (state().flags & kFlagFatalNoPosition) w = {nullptr, 0, 0};
  return reportfatal(msg::kLimit, w, t);
}

bool fileexception(std::string_view path, std::string_view what) {
  std::string p(path);
  std::string t(what);
  cututf8(t, kMaxComposed);
  return reportfatal(msg::kFileException, {p.c_str(), 0, 0}, t);
}

bool failure(const Failure& f) {
  // Must come first: the text of this id is the whole message, while fatalinfile would append it
  // as a reason to a looked-up text.
  if (f.id == msg::kFileException) return fileexception(f.file, f.text);
  if (!f.file.empty()) return fatalinfile(f.id, f.file, f.text);
  return fatal(f.id);
}

bool flagged(std::string_view function, SourcePos pos) {
  const std::string* templ = FlaggedFunctions::find(function);
  // An unlisted function or a filtered warning counts as success, and the template is then not
  // formatted.
  if (!templ || !warningenabled(msg::kFlaggedFunction)) return true;
  std::string t = FlaggedFunctions::format(*templ, function);
  cututf8(t, kMaxComposed);
  return reportwarning(msg::kFlaggedFunction, at(pos), t);
}

// Level 0 drops every warning, level 1 passes only 7504 and 7512, level 2 drops only 7501 and
// 7503, and higher levels pass all.
bool warningenabled(int id) {
  uint16_t level = state().settings.warninglevel;
  switch (level) {
    case 0:
      return false;
    case 1:
      return id == msg::kLevelOneWarning || id == msg::kFlaggedFunction;
    case 2:
      return id != msg::kMacroRedefined && id != msg::kUnusedFunction;
    default:
      return true;
  }
}

}  // namespace pvrc::Report
