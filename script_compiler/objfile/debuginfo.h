// Script compiler (library), object file layer: DebugCollector, which
// gathers the debug information of one compile (file names, global and
// local variable names, one line table per program or function) and writes
// it as the object file's debug section.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace pvrc::objfile {

class DebugCollector {
 public:
  struct NameLists {
    std::vector<std::string> numbers, strings, variants;
  };
  struct LineEntry {
    uint32_t action;
    uint16_t file;
    uint16_t line;
  };
  struct Function {
    std::string name;
    NameLists locals;
    std::vector<LineEntry> lines;
  };

  // Opens the record of "program" or of a function; actions count from 0.
  void beginfunction(const char* name);
  // A statement starts: a line entry with the current action number...
  void addline();
  // ...and its place; a second statement on the line of the entry before
  // drops the new entry. The section's line field is 16 bits: a line past
  // 65535 is written as 65535 (diagnostics keep the true line).
  void setline(const char* file, uint32_t line);
  // The names of the variables of the open function and of the global
  // scope (compiler::Emit::debugnames makes them).
  void addlocals(NameLists names);
  void addglobals(NameLists names);
  void countaction() { ++actions_; }

  std::vector<uint8_t> write() const;

 private:
  struct NoCase {
    bool operator()(const std::string& a, const std::string& b) const;
  };
  uint32_t actions_ = 0;
  std::map<std::string, uint16_t, NoCase> fileindex_;
  std::vector<std::string> filenames_;
  NameLists globals_;
  std::vector<Function> functions_;
};

}  // namespace pvrc::objfile
