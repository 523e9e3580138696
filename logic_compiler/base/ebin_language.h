// logic_compiler (library): the language resource module (a message file
// beside the library named like it with a three-letter language code as
// extension, e.g. "compiler.ENU"), its loading with the locale fall-backs
// and version check, and checked formatting of its texts.
//
// Module file format: UTF-8 text, one entry per line, "<id><TAB><text>";
// the id is a message number, or "FileVersion" for the module's version.
// In texts "\n", "\t" and "\\" stand for a line end, a tab and a
// backslash. Blank lines and lines starting with '#' are ignored.
#pragma once

#include <map>
#include <string>

#include "mfc/afx.h"
#include "platform/datafileresult.h"

namespace logic_compiler {

// The file version of this library, compared with the module's.
inline constexpr const char* kLibraryFileVersion = "1.0.0.1";
// Message texts are loaded into buffers of this many characters (the
// callers' 255- and 256-character buffers).
inline constexpr int kMaxMessageChars = 255;

class LanguageModule {
 public:
  // Parses a module file: the module, or refused when it is missing,
  // unreadable or malformed, with the file, the line of a malformed entry
  // and what is wrong.
  static platform::DataFileRead<LanguageModule> Load(const std::string& path);
  const std::string& Path() const { return path_; }
  const std::string& FileVersion() const { return version_; }
  // Nonzero and the text (cut to maxChars) when the module holds id.
  bool Lookup(unsigned id, std::string& text, int maxChars = kMaxMessageChars) const;

 private:
  std::string path_;
  std::string version_;
  std::map<unsigned, std::string> texts_;
};

// Settings read from the environment:
//   LOGIC_COMPILER_VERSION_LOG     the version-mismatch log (opened only if
//                                  it exists; appended; never created)

// The three-letter code of the user's locale (LC_ALL, LC_MESSAGES, LANG in
// this order; "C" and "POSIX" count as en_US), and of its primary language
// with its default sublanguage. "" when the locale names no known language.
std::string UserLocaleAbbreviation();
std::string PrimaryLanguageAbbreviation();
// The same from a POSIX locale name such as "de_AT.UTF-8".
std::string LocaleAbbreviation(const std::string& posixLocale, bool primaryOnly);

// Loads <directory of libraryPath>/<baseName>.<code> for the user's code,
// then the primary language's code, then "ENU". When all fail and show is
// nonzero, a message box names the last candidate. Checks the module's
// version against this library's. Null when no module was loaded.
LanguageModule* OpenLanguageModule(const char* libraryPath, const char* baseName,
                                   const char* caption, int show);

// The library's loaded module (null when none).
LanguageModule* CurrentLanguageModule();
void SetCurrentLanguageModule(LanguageModule* module);  // takes ownership; null frees

// Message id from the current module into text (cut to kMaxMessageChars);
// false and an empty text when there is no module or no such message.
bool LoadModuleString(unsigned id, CString& text);

// True when every conversion of format takes the argument of the same
// place in kinds, and there are no more conversions than kinds:
//   'i' int (d i u x X o c, no length or h/hh)   'l' long (with l)
//   's' text (s)   'f' double (f F e E g G a A)   'p' pointer (p)
// "%%" is a literal; '*', '$' and 'n' never match.
bool FormatMatches(const char* format, const char* kinds);

// Formats the text of message id with the arguments described by kinds;
// when the module lacks the message, or its conversions do not match,
// formats fallback instead (which must match). Returns the text.
CString FormatModuleMessage(unsigned id, const char* fallback, const char* kinds, ...);

}  // namespace logic_compiler
