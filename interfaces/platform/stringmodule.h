// stringmodule.h - platform stand-in: a module of message texts.
// Layer: platform stand-in (the originals load a resource-only module and
// read texts from its string table by id; a library given such a module
// handle takes its texts from it).
//
// A module is a UTF-8 text file, one entry per line, "<id><TAB><text>";
// ids are 0 to 65535 (string table ids are 16 bits). In texts "\n", "\t"
// and "\\" stand for a line end, a tab and a backslash. Blank lines and
// lines starting with '#' are ignored. The file is checked whole when it is
// loaded; a module that loads is never changed afterwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/datafileresult.h"

namespace platform {

class StringModule {
 public:
  // A module file is a table of a few thousand short texts at most.
  static constexpr std::size_t kMaxFileBytes = std::size_t{1} << 20;
  static constexpr std::size_t kMaxLineBytes = 4096;
  static constexpr unsigned kMaxId = 65535;

  // Reads and checks a module file: the module, or refused when it cannot
  // be used, with the file and what is wrong (the system's text for a file
  // that cannot be read, without a line; a malformed entry with its line,
  // a fault of the whole text with line 0).
  static DataFileRead<StringModule> Load(const std::string& path);
  // The same over text already read; name stands for the file.
  static DataFileRead<StringModule> Parse(std::string_view text, const std::string& name);

  // The text of id, or null when the module holds none.
  const char* Find(unsigned id) const;
  std::size_t Count() const { return texts_.size(); }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  std::vector<std::pair<unsigned, std::string>> texts_;  // sorted by id
};

// The three-letter language codes a message module is looked for under, in
// order, for a POSIX locale name such as "de_AT.UTF-8": the language and
// territory, then the language's own; "C" and "POSIX" are US English.
// Empty for a language without a code here.
std::vector<std::string> LanguageCodes(const std::string& locale);

// The locale that names the language of messages: LC_ALL, LC_MESSAGES,
// LANG (the first that is set and not empty), else "C".
std::string MessageLocale();

}  // namespace platform
