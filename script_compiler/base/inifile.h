// script_compiler (library), base layer: a reader of ini files as the flagged-
// function list uses them: "[section]" lines, "key=value" lines, ";" comment
// lines; section and key names compared without regard to case; values with
// surrounding blanks removed; the first section of a name and the first key
// of a name in it count.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pvrc {

class IniFile {
 public:
  // Parses text; never fails (lines that are neither are ignored).
  static IniFile parse(std::string_view text);
  // Reads and parses a file; a missing or unreadable file gives an empty ini.
  static IniFile load(const char* path);

  // The value of key in section, cut to maxbytes on a UTF-8 boundary.
  std::optional<std::string> get(std::string_view section, std::string_view key,
                                 size_t maxbytes) const;

 private:
  struct Entry {
    std::string section, key, value;
  };
  std::vector<Entry> entries_;
};

}  // namespace pvrc
