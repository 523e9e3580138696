// Script compiler (library), object file layer: DebugCollector.
#include "objfile/debuginfo.h"

#include <algorithm>
#include <utility>

namespace pvrc::objfile {

namespace {
// Gathers names and line tables while a compile runs and flattens them into one byte vector at the
// end. The last element of functions_ is the open function, to which addline, setline and
// addlocals apply; before the first beginfunction they add nothing. Each addline is to be followed
// by its setline, which fills in or drops the entry just added. File names are shared by all
// functions through one table, and line entries hold an index into it.
constexpr std::size_t kMaxListed = 0xFFFF;  // counts and lengths are 16 bits
constexpr uint32_t kMaxLine = 0xFFFF;       // the line field is 16 bits

// Folds ASCII letters only; other bytes compare as they are.
char fold(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

void put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}
void putname(std::vector<uint8_t>& out, const std::string& s) {
  // The length written and the bytes copied use the same cut, so a name of 70000 bytes becomes
  // 65535 followed by 65535 bytes and a reader stays in step.
  std::size_t n = std::min(s.size(), kMaxListed);
  put16(out, static_cast<uint32_t>(n));
  out.insert(out.end(), s.begin(), s.begin() + static_cast<long>(n));
}
void putlist(std::vector<uint8_t>& out, const std::vector<std::string>& names) {
  std::size_t n = std::min(names.size(), kMaxListed);
  put16(out, static_cast<uint32_t>(n));
  for (std::size_t i = 0; i < n; ++i) putname(out, names[i]);
}
}  // namespace

bool DebugCollector::NoCase::operator()(const std::string& a, const std::string& b) const {
  // Names that differ only in case are equivalent keys, so they share one index and the table
  // keeps the spelling seen first.
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return fold(x) < fold(y); });
}

void DebugCollector::beginfunction(const char* name) {
  functions_.push_back(Function{name ? name : "", {}, {}});
  actions_ = 0;
}

void DebugCollector::addline() {
  if (functions_.empty()) return;
  // File and line are placeholders until setline runs; only the action number is final here.
  functions_.back().lines.push_back(LineEntry{actions_, 0, 0});
}

void DebugCollector::setline(const char* file, uint32_t sourceline) {
  const auto line = static_cast<uint16_t>(std::min<uint32_t>(sourceline, kMaxLine));
  if (functions_.empty() || functions_.back().lines.empty()) return;
  std::string name = file ? file : "";
  auto it = fileindex_.find(name);
  uint16_t index;
  if (it == fileindex_.end()) {
    // The index is the table size before the push, which is the position the name gets in
    // filenames_.
    index = static_cast<uint16_t>(filenames_.size());
    fileindex_.emplace(name, index);
    filenames_.push_back(name);
  } else {
    index = it->second;
  }
  auto& lines = functions_.back().lines;
  if (lines.size() >= 2) {
    const LineEntry& before = lines[lines.size() - 2];
    if (before.file == index && before.line == line) {
      lines.pop_back();
      return;
    }
  }
  lines.back().file = index;
  lines.back().line = line;
}

void DebugCollector::addlocals(NameLists names) {
  if (!functions_.empty()) functions_.back().locals = std::move(names);
}

void DebugCollector::addglobals(NameLists names) { globals_ = std::move(names); }

std::vector<uint8_t> DebugCollector::write() const {
  std::vector<uint8_t> out;
  // The file list keeps the order of filenames_, since the line entries below refer to it by
  // position.
  putlist(out, filenames_);
  putlist(out, globals_.numbers);
  putlist(out, globals_.strings);
  putlist(out, globals_.variants);
  std::size_t n = std::min(functions_.size(), kMaxListed);
  put16(out, static_cast<uint32_t>(n));
  for (std::size_t i = 0; i < n; ++i) {
    const Function& f = functions_[i];
    putname(out, f.name);
    putlist(out, f.locals.numbers);
    putlist(out, f.locals.strings);
    putlist(out, f.locals.variants);
    std::size_t lines = std::min(f.lines.size(), kMaxListed);
    put16(out, static_cast<uint32_t>(lines));
    for (std::size_t j = 0; j < lines; ++j) {
      put16(out, f.lines[j].file);
      put16(out, f.lines[j].line);
      put32(out, f.lines[j].action);
    }
  }
  return out;
}

}  // namespace pvrc::objfile
