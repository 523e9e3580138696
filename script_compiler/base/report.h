// script_compiler (library), base layer: the diagnostics service. Every layer
// reports numbered warnings, errors and fatal errors through these functions;
// each looks up the text of its id, delivers one message callback and counts
// it against the limits of the settings.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/msgid.h"
#include "base/result.h"
#include "base/sourcepos.h"

namespace pvrc {

namespace Report {

// A composed text ("'name' : text", a flagged-function template with its
// name filled in) is cut, on a UTF-8 character boundary, at this many bytes;
// names are at most 255 characters and ini templates 4095, so only a template
// repeating "%s" many times can get near it.
inline constexpr size_t kMaxComposed = 8192;

// The text of a message id from the message module (the host's, when it
// gave one to PvrcCreate, else the library's own table); an id without text
// gives the text of 8097, and failing that "unknown error".
std::string text(int id);

// Error forms: true, or false when the report reached the maximum errors or
// the compile is stopped (the compile must end).
bool error(int id);                                      // current file and line, column 1
bool errorat(int id, SourcePos pos);                     // position, column + 1
bool errornamed(int id, std::string_view name);          // "'name' : text"
bool errornamedat(int id, std::string_view name, SourcePos pos);
// "'name' : text: detail" at the position; a text that ends in ":" takes
// the detail after a blank.
bool errornamedat(int id, std::string_view name, SourcePos pos, std::string_view detail);
bool errorinfile(int id, std::string_view path);         // path, line 0, column 0
bool errornamedinfile(int id, std::string_view path, std::string_view name);

// Warning forms: delivered and counted only when warningenabled(id).
bool warningat(int id, SourcePos pos);
bool warningnamed(int id, std::string_view name);
bool warningnamedat(int id, std::string_view name, SourcePos pos);

// Fatal forms: delivered even while stopped, counted as errors, set the stop
// flag and the end-reported flag; always return false.
bool fatal(int id);
bool internal(std::string_view name);                    // 9001 "text : name"
// A limit of the compiler reached by the input (too many statements,
// variables, prototypes, code blocks): fatal 8520 at the current line,
// "compiler limit reached: more than `most` `what`". A mistake of the
// input, not an internal error.
bool limit(std::string_view what, unsigned long most);
bool fileexception(std::string_view path, std::string_view text);  // 8522
// A fatal report about a whole file (the source, the object file): the path
// as file, line 0, column 0, and the text followed by ": reason" (the
// system's text of what failed). With flags bit 7 the path moves into the
// text ("'path' : text: reason") and the file is null.
bool fatalinfile(int id, std::string_view path, std::string_view reason);
// A fatal report at the current position naming a file in the text:
// "'name' : text: reason" (an include file that cannot be opened).
bool fatalnamed(int id, std::string_view name, std::string_view reason);

// What a reader gave back as its failure (base/result.h), fatal: 8522 with
// its file and text as fileexception does; another id about a file as
// fatalinfile does; an id without a file at the current place.
bool failure(const Failure& f);

// Warning 7512 for a call of a function listed in the flagged-function ini.
bool flagged(std::string_view function, SourcePos pos);

// The warning filter of the warning level.
bool warningenabled(int id);

// Cuts text to at most max bytes without splitting a UTF-8 sequence.
void cututf8(std::string& text, size_t max);

}  // namespace Report
}  // namespace pvrc
