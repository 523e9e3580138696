// diagnostics.cpp - platform stand-in: the hosts' diagnostic printer
// (text with source and caret, JSON lines, a SARIF 2.1.0 log).
// Layer: platform stand-in.
#include "platform/diagnostics.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string_view>

#include "platform/options.h"

namespace platform::diag {

namespace {

// A source larger than this is not read for its lines.
constexpr std::size_t kMaxSourceBytes = 64u << 20;
// Source lines are shown up to this many columns.
constexpr std::size_t kMaxShownColumns = 512;
constexpr int kTabStop = 8;

struct Source {
  bool known = false;
  std::string text;
  // A line is found from the one looked up last when the lines are asked
  // for in order, as a host reports most diagnostics; the offset of every
  // line is taken only once an earlier line is asked for.
  std::vector<std::size_t> starts;  // the offset of each line, once taken
  long lastLine = 1;                // the line looked up last
  std::size_t lastBegin = 0;        // its offset
  std::size_t lastFeed = std::string::npos;  // the line feed after it, once found
};

struct State {
  std::string program = "program";
  std::string version = "0";
  Format format = Format::kText;
  bool caret = true;
  bool finished = false;
  std::map<std::string, Source> sources;
  std::vector<Diagnostic> results;  // SARIF: gathered until Finish
  long counts[4] = {};
  // The text form: the file and include chain of the last diagnostic of a
  // file, whose chain a diagnostic of the same place does not repeat.
  std::string lastPlace;
};

State& state() {
  // Never destroyed: it serves Finish at exit and any report made while
  // static objects are destroyed, to the end of the process.
  static State* s = new State;
  return *s;
}

// Written at once, or gathered while a batch is open (a host that reports
// many diagnostics at a time writes them a block at a time). The bytes
// held are put together in place: a run may print a hundred thousand
// diagnostics, and room made for each (as a string's resize makes it,
// filled first) would cost as much again.
int g_batch = 0;
constexpr std::size_t kHeldBytes = 64 * 1024;
struct Held {
  std::unique_ptr<char[]> bytes;
  std::size_t size = 0, capacity = 0;

  // Room for `n` bytes more at the end: what is held is written out first
  // when they would not fit beside it.
  char* room(std::size_t n);
  void flush() {
    if (size != 0) std::fwrite(bytes.get(), 1, size, stderr);
    size = 0;
  }
};
Held g_held;

char* Held::room(std::size_t n) {
  if (size + n <= capacity) return bytes.get() + size;
  flush();
  if (n > capacity) {
    capacity = std::max(kHeldBytes, n);
    bytes = std::make_unique_for_overwrite<char[]>(capacity);
  }
  return bytes.get();
}

void flushheld() { g_held.flush(); }

void write(const std::string& s) {
  if (g_batch == 0) {
    std::fwrite(s.data(), 1, s.size(), stderr);
    return;
  }
  std::memcpy(g_held.room(s.size()), s.data(), s.size());
  g_held.size += s.size();
  if (g_held.size >= kHeldBytes) flushheld();
}

bool readfile(const std::string& path, std::string& text) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st;
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
            static_cast<unsigned long long>(st.st_size) <= kMaxSourceBytes;
  if (ok) {
    text.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < text.size()) {
      const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    text.resize(got);
  }
  ::close(fd);
  return ok;
}

// A source from its first line again.
void restart(Source& s) {
  s.starts.clear();
  s.lastLine = 1;
  s.lastBegin = 0;
  s.lastFeed = std::string::npos;
}

void index(Source& s) {
  s.starts.clear();
  s.starts.push_back(0);
  const char* const text = s.text.data();
  const std::size_t size = s.text.size();
  for (std::size_t i = 0; i < size;) {
    const void* feed = std::memchr(text + i, '\n', size - i);
    if (!feed) break;
    i = static_cast<std::size_t>(static_cast<const char*>(feed) - text) + 1;
    s.starts.push_back(i);
  }
}

// The source last looked up, by its name (the map's own key): the
// diagnostics of a run are mostly about one file.
const std::string* g_lastName = nullptr;
Source* g_lastSource = nullptr;

Source& source(const std::string& file) {
  if (g_lastSource && *g_lastName == file) return *g_lastSource;
  auto [at, added] = state().sources.try_emplace(file);
  if (added && !file.empty() && file != "<stdin>" && file != "-" && readfile(file, at->second.text)) {
    at->second.known = true;
    restart(at->second);
  }
  g_lastName = &at->first;
  g_lastSource = &at->second;
  return at->second;
}

// The length of the span of printable ASCII bytes (0x20 to 0x7E) that
// starts at `text`, at most `size`.
std::size_t plainspan(const char* text, std::size_t size) {
  // Eight bytes a step: the sign bit of each byte of the sums marks a byte
  // below 0x20 or above 0x7E. A borrow or carry may mark a byte above a
  // marked one too, never below, so the lowest mark is the first such byte
  // (the first byte taken as the lowest).
  constexpr uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u;
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t x;
    std::memcpy(&x, text + i, 8);
    if constexpr (std::endian::native == std::endian::big) x = __builtin_bswap64(x);
    const uint64_t below = (x - kOnes * 0x20) & ~x & kHigh;
    const uint64_t above = ((x + kOnes * (0x7F - 0x7E)) | x) & kHigh;
    if (const uint64_t marks = below | above)
      return i + static_cast<std::size_t>(std::countr_zero(marks)) / 8;
  }
  for (; i < size; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c > 0x7E) break;
  }
  return i;
}

// True when every byte of the line shows as itself in a column of its own
// (printable ASCII, the common line): displayline would change nothing.
bool plainline(std::string_view line) {
  return plainspan(line.data(), line.size()) == line.size();
}

// The bytes of line `line` (from 1) without its line end, as a view into
// the kept source text; false when the source or the line is unknown (an
// empty last line after the last line feed is none).
// With `plain`, also whether every byte of the line is printable ASCII.
bool sourceview(const std::string& file, long line, std::string_view& out, bool* plain = nullptr) {
  Source& s = source(file);
  if (!s.known || line < 1) return false;
  const char* const text = s.text.data();
  const std::size_t size = s.text.size();
  if (s.starts.empty() && line < s.lastLine) index(s);
  std::size_t begin = 0;
  if (s.starts.empty()) {
    // On from the line looked up last, a line feed at a time.
    while (s.lastLine < line) {
      std::size_t at = s.lastFeed;
      if (at == std::string::npos) {
        const void* feed = std::memchr(text + s.lastBegin, '\n', size - s.lastBegin);
        if (!feed) return false;
        at = static_cast<std::size_t>(static_cast<const char*>(feed) - text);
      }
      s.lastBegin = at + 1;
      s.lastFeed = std::string::npos;
      ++s.lastLine;
    }
    begin = s.lastBegin;
    if (begin >= size) return false;  // after the last line feed
  } else {
    const auto at = static_cast<std::size_t>(line);
    if (at > s.starts.size()) return false;
    begin = s.starts[at - 1];
    if (begin >= size && at == s.starts.size()) return false;
  }
  // Up to the line feed that ends the line, or to the end. The common line
  // of printable ASCII is measured and found plain at once.
  std::size_t end = size;
  const void* feed = nullptr;
  if (plain) {
    end = begin + plainspan(text + begin, size - begin);
    if (end < size && text[end] == '\n') feed = text + end;
  }
  if (!plain || (end < size && !feed)) {
    feed = std::memchr(text + end, '\n', size - end);
    end = feed ? static_cast<std::size_t>(static_cast<const char*>(feed) - text) : size;
    if (plain) *plain = false;
  } else {
    *plain = true;
  }
  if (feed && s.starts.empty()) s.lastFeed = end;  // where the next line begins
  if (end > begin && s.text[end - 1] == '\r') --end;
  out = std::string_view(s.text).substr(begin, end - begin);
  if (plain && !*plain) *plain = plainline(out);
  return true;
}

bool sourceline(const std::string& file, long line, std::string& out) {
  std::string_view view;
  if (!sourceview(file, line, view)) return false;
  out.assign(view);
  return true;
}

// Room for a number in decimal (a long's digits and sign).
constexpr std::size_t kNumberRoom = 24;

// Writes a diagnostic's bytes at a place with room enough made before:
// a run may print a hundred thousand of them, each put together in place.
class Writer {
 public:
  explicit Writer(char* at) : at_(at) {}
  char* at() const { return at_; }
  void put(char c) { *at_++ = c; }
  void put(std::string_view s) {
    if (!s.empty()) std::memcpy(at_, s.data(), s.size());
    at_ += s.size();
  }
  void fill(std::size_t n, char c) {
    if (n != 0) std::memset(at_, c, n);
    at_ += n;
  }
  // A number in decimal.
  void number(long n) {
    char digits[kNumberRoom];
    put(std::string_view(digits, static_cast<std::size_t>(
                                     std::to_chars(digits, digits + sizeof digits, n).ptr - digits)));
  }

 private:
  char* at_;
};

// Length of the UTF-8 sequence starting at s[i]; 0 when it is invalid.
std::size_t utf8length(const std::string& s, std::size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (n == 0 || c == 0xC0 || c == 0xC1 || c > 0xF4 || i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
  return n;
}

// The line as shown (tabs expanded, control characters and invalid bytes
// as '?') and the display column where each byte starts.
void displayline(const std::string& line, std::string& shown, std::vector<std::size_t>& columns) {
  shown.clear();
  columns.assign(line.size() + 1, 0);
  std::size_t col = 0;
  for (std::size_t i = 0; i < line.size();) {
    columns[i] = col;
    const unsigned char c = static_cast<unsigned char>(line[i]);
    if (c == '\t') {
      const std::size_t to = (col / kTabStop + 1) * kTabStop;
      shown.append(to - col, ' ');
      col = to;
      ++i;
      continue;
    }
    std::size_t n = utf8length(line, i);
    if (n == 0 || c < 0x20 || c == 0x7F) {
      shown += '?';
      n = 1;
    } else {
      shown.append(line, i, n);
    }
    for (std::size_t k = 1; k < n; ++k) columns[i + k] = col;
    col += 1;
    i += n;
  }
  columns[line.size()] = col;
}

// The source line under a diagnostic as shown and where the mark goes
// under it.
struct Caret {
  std::string_view text;      // the line as shown, cut to what is shown
  std::size_t from = 0, to = 0;  // the mark's first and last column
  std::string display;        // the line as shown when it is not plain (text views it)
};

// The caret of a diagnostic; false when there is none: the source or the
// line is unknown, a line of blanks has no words to underline, or the mark
// stands past what is shown.
bool caretof(const Diagnostic& d, Caret& c) {
  std::string_view line;
  bool plain = false;
  if (!sourceview(d.file, d.line, line, &plain)) return false;
  std::vector<std::size_t> columns;
  if (!plain) displayline(std::string(line), c.display, columns);
  const auto column = [&](std::size_t byte) { return plain ? byte : columns[byte]; };
  // Where the mark goes: the column, or the line's words for a diagnostic
  // of the whole line.
  if (d.column > 0) {
    const std::size_t byte = std::min(static_cast<std::size_t>(d.column - 1), line.size());
    c.from = c.to = column(byte);
  } else {
    const auto blank = [](char ch) { return ch == ' ' || ch == '\t'; };
    std::size_t first = 0, last = line.size();
    while (first < line.size() && blank(line[first])) ++first;
    if (first == line.size()) return false;
    while (blank(line[last - 1])) --last;
    c.from = column(first);
    c.to = column(last - 1);
  }
  if (c.from > kMaxShownColumns) return false;
  c.text = plain ? line : std::string_view(c.display);
  if (c.text.size() > kMaxShownColumns * 4) c.text = c.text.substr(0, kMaxShownColumns * 4);
  return true;
}

std::string_view kindview(Kind kind) {
  switch (kind) {
    case Kind::kNote: return "note";
    case Kind::kWarning: return "warning";
    case Kind::kFatal: return "fatal error";
    case Kind::kError: break;
  }
  return "error";
}

// A diagnostic in the text form: what it shows and the room it takes at
// most.
struct Parts {
  std::string_view prefix, kind;
  bool where = false, marked = false;
  Caret caret;
  std::size_t tildes = 0;
  std::size_t room = 0;
};

void partsof(const Diagnostic& d, Parts& p) {
  p.prefix = d.file.empty() ? std::string_view(state().program) : std::string_view(d.file);
  p.where = !d.file.empty() && d.line > 0;
  p.marked = state().caret && p.where && caretof(d, p.caret);
  p.kind = kindview(d.kind);
  p.room = p.prefix.size() + 2 * (1 + kNumberRoom) + 2 + p.kind.size() + 1 + kNumberRoom + 2 +
           d.text.size() + 1;
  // "%5ld | " (the line is above zero here), the line, then the mark under
  // it: the mark's gutter is as wide as the number, which may pass five
  // digits.
  if (p.marked) {
    const Caret& c = p.caret;
    if (c.to > c.from) p.tildes = std::min(c.to, kMaxShownColumns) - c.from;
    p.room += kNumberRoom + 3 + c.text.size() + 1 + kNumberRoom + 1 + 2 + c.from + 1 + p.tildes + 1;
  }
}

// Writes the diagnostic in the text form at `at`, which has p.room bytes:
// FILE:LINE:COL (the program's name for a run-wide message), kind, number
// and text, then the source line and the mark under it when they are
// shown. Returns the end of what was written.
char* renderat(const Diagnostic& d, const Parts& p, char* at) {
  Writer w(at);
  w.put(p.prefix);
  // The line's number, shown twice with its source line.
  char digits[kNumberRoom];
  std::string_view line;
  if (p.where) {
    line = std::string_view(digits, static_cast<std::size_t>(
                                        std::to_chars(digits, digits + sizeof digits, d.line).ptr - digits));
    w.put(':');
    w.put(line);
    if (d.column > 0) {
      w.put(':');
      w.number(d.column);
    }
  }
  w.put(": ");
  w.put(p.kind);
  if (d.number >= 0) {
    w.put(' ');
    w.number(d.number);
  }
  w.put(": ");
  w.put(d.text);
  w.put('\n');
  if (p.marked) {
    // "%5ld": the mark's gutter is as wide as the number.
    const std::size_t gutter = std::max<std::size_t>(line.size(), 5);
    w.fill(gutter - line.size(), ' ');
    w.put(line);
    w.put(" | ");
    w.put(p.caret.text);
    w.put('\n');
    w.fill(gutter + 1, ' ');
    w.put("| ");
    w.fill(p.caret.from, ' ');
    w.put('^');
    w.fill(p.tildes, '~');
    w.put('\n');
  }
  return w.at();
}

// Appends the diagnostic in the text form to `out`.
void renderinto(const Diagnostic& d, std::string& out) {
  Parts p;
  partsof(d, p);
  const std::size_t old = out.size();
  out.resize(old + p.room);
  char* const end = renderat(d, p, out.data() + old);
  out.resize(static_cast<std::size_t>(end - out.data()));
}

// Adds the diagnostic in the text form to what is held.
void renderheld(const Diagnostic& d) {
  Parts p;
  partsof(d, p);
  char* const at = g_held.room(p.room);
  g_held.size = static_cast<std::size_t>(renderat(d, p, at) - g_held.bytes.get());
  if (g_held.size >= kHeldBytes) flushheld();
}

// The column in code points (SARIF's unit here) of a byte column.
long codepointcolumn(const Diagnostic& d) {
  std::string line;
  if (d.column <= 0 || !sourceline(d.file, d.line, line)) return d.column;
  long col = 1;
  const std::size_t byte = std::min(static_cast<std::size_t>(d.column - 1), line.size());
  for (std::size_t i = 0; i < byte;) {
    const std::size_t n = utf8length(line, i);
    i += n ? n : 1;
    ++col;
  }
  return col + (d.column - 1 - static_cast<long>(byte));
}

// The include chain's lines above a diagnostic of the text form, as gcc
// prints them; empty when the diagnostic before was of the same file and
// chain, or the diagnostic names no file.
std::string chainlines(const Diagnostic& d) {
  if (d.file.empty()) return {};
  std::string place = d.file;
  for (const IncludedFrom& i : d.includedFrom) {
    place += '\0';
    place += i.file;
    place += ':';
    place += std::to_string(i.line);
  }
  State& s = state();
  if (place == s.lastPlace) return {};
  s.lastPlace = std::move(place);
  std::string out;
  for (std::size_t k = 0; k < d.includedFrom.size(); ++k) {
    out += k == 0 ? "In file included from " : "                 from ";
    out += d.includedFrom[k].file + ":" + std::to_string(d.includedFrom[k].line);
    out += k + 1 == d.includedFrom.size() ? ":\n" : ",\n";
  }
  return out;
}

std::string jsonline(const Diagnostic& d) {
  std::string out = "{\"kind\":";
  out += JsonString(KindName(d.kind));
  if (d.number >= 0) out += ",\"number\":" + std::to_string(d.number);
  if (!d.file.empty()) {
    out += ",\"file\":" + JsonString(d.file);
    if (d.line > 0) out += ",\"line\":" + std::to_string(d.line);
    if (d.line > 0 && d.column > 0) out += ",\"column\":" + std::to_string(d.column);
    if (!d.includedFrom.empty()) {
      out += ",\"included_from\":[";
      for (std::size_t k = 0; k < d.includedFrom.size(); ++k)
        out += std::string(k ? "," : "") + "{\"file\":" + JsonString(d.includedFrom[k].file) +
               ",\"line\":" + std::to_string(d.includedFrom[k].line) + "}";
      out += ']';
    }
  }
  out += ",\"message\":" + JsonString(d.text) + ",\"program\":" + JsonString(state().program) + "}\n";
  return out;
}

// A path as a URI reference: unreserved bytes and '/' as they are, every
// other byte percent-encoded.
std::string uriencode(const std::string& path) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string currentfolder() {
  char buffer[4096];
  if (!::getcwd(buffer, sizeof buffer)) return {};
  std::string f = buffer;
  if (f.empty() || f.back() != '/') f += '/';
  return f;
}

std::string sarif() {
  const State& s = state();
  std::string out =
      "{\"$schema\":\"https://json.schemastore.org/sarif-2.1.0.json\",\"version\":\"2.1.0\","
      "\"runs\":[{\"tool\":{\"driver\":{\"name\":" +
      JsonString(s.program) + ",\"version\":" + JsonString(s.version) + ",\"rules\":[";
  std::map<long, std::size_t> rules;
  for (const Diagnostic& d : s.results)
    if (d.number >= 0) rules.emplace(d.number, 0);
  std::size_t n = 0;
  for (auto& [number, at] : rules) {
    if (n) out += ',';
    at = n++;
    out += "{\"id\":\"" + std::to_string(number) + "\"}";
  }
  out += "]}}";
  const std::string cwd = currentfolder();
  if (!cwd.empty())
    out += ",\"originalUriBaseIds\":{\"SRCROOT\":{\"uri\":" + JsonString("file://" + uriencode(cwd)) +
           "}}";
  out += ",\"columnKind\":\"unicodeCodePoints\",\"results\":[";
  bool first = true;
  for (const Diagnostic& d : s.results) {
    if (!first) out += ',';
    first = false;
    out += '{';
    if (d.number >= 0)
      out += "\"ruleId\":\"" + std::to_string(d.number) + "\",\"ruleIndex\":" +
             std::to_string(rules[d.number]) + ',';
    const char* level = d.kind == Kind::kNote ? "note" : d.kind == Kind::kWarning ? "warning" : "error";
    out += "\"level\":\"" + std::string(level) + "\",\"message\":{\"text\":" + JsonString(d.text) + '}';
    // A file, and a line when there is one, as a physical location.
    const auto physical = [&](const std::string& file, long line, long column) {
      out += "\"physicalLocation\":{\"artifactLocation\":{\"uri\":";
      if (file[0] == '/')
        out += JsonString("file://" + uriencode(file)) + '}';
      else
        out += JsonString(uriencode(file)) + (cwd.empty() ? "}" : ",\"uriBaseId\":\"SRCROOT\"}");
      if (line > 0) {
        out += ",\"region\":{\"startLine\":" + std::to_string(line);
        if (column > 0) out += ",\"startColumn\":" + std::to_string(column);
        out += '}';
      }
      out += '}';
    };
    if (!d.file.empty()) {
      out += ",\"locations\":[{";
      physical(d.file, d.line, d.line > 0 && d.column > 0 ? codepointcolumn(d) : 0);
      out += "}]";
      // The include chain: each #include that read the file.
      for (std::size_t k = 0; k < d.includedFrom.size(); ++k) {
        out += k ? ",{" : ",\"relatedLocations\":[{";
        out += "\"id\":" + std::to_string(k) + ',';
        physical(d.includedFrom[k].file, d.includedFrom[k].line, 0);
        out += ",\"message\":{\"text\":\"in file included from here\"}}";
      }
      if (!d.includedFrom.empty()) out += ']';
    }
    if (d.kind == Kind::kFatal) out += ",\"properties\":{\"fatal\":true}";
    out += '}';
  }
  out += "]}]}\n";
  return out;
}

bool alldigits(const std::string& s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos && s.size() < 10;
}

// "KIND[ N]: text" at line[start...]: the kind, number and text into d.
bool parsekind(const std::string& line, std::size_t start, Diagnostic& d) {
  static const struct {
    const char* word;
    Kind kind;
  } kinds[] = {{"fatal error", Kind::kFatal}, {"error", Kind::kError},
               {"warning", Kind::kWarning}, {"note", Kind::kNote}};
  for (const auto& k : kinds) {
    const std::size_t len = std::strlen(k.word);
    if (line.compare(start, len, k.word) != 0) continue;
    std::size_t p = start + len;
    long number = -1;
    if (p < line.size() && line[p] == ' ') {
      const std::size_t colon = line.find(':', p + 1);
      if (colon == std::string::npos || !alldigits(line.substr(p + 1, colon - p - 1))) return false;
      number = std::strtol(line.c_str() + p + 1, nullptr, 10);
      p = colon;
    }
    if (p >= line.size() || line[p] != ':') return false;
    ++p;
    if (p < line.size() && line[p] == ' ') ++p;
    d = Diagnostic{};
    d.kind = k.kind;
    d.number = number;
    d.text = line.substr(p);
    return true;
  }
  return false;
}

// The value of the diagnostic-format option `name` (as written).
bool takevalue(const std::string& name, const std::string& value, std::string& error) {
  if (value.empty()) {
    error = EmptyValueText(name);
    return false;
  }
  if (value == "text") SetFormat(Format::kText);
  else if (value == "json") SetFormat(Format::kJson);
  else if (value == "sarif" || value == "sarif-stderr") SetFormat(Format::kSarif);
  else {
    error = "--diagnostics-format takes text, json or sarif, not '" + value + "'";
    return false;
  }
  return true;
}

}  // namespace

const char* KindName(Kind kind) { return kindview(kind).data(); }

void Start(const char* program, const char* version) {
  State& s = state();
  s.program = program;
  s.version = version;
  static bool registered = false;
  if (!registered) std::atexit(Finish);
  registered = true;
}

bool TakeOptions(int& argc, char** argv, std::string& error) {
  int out = 1;
  bool ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (ended) {
      argv[out++] = argv[i];
      continue;
    }
    if (a == "--") ended = true;
    static const std::string kLong = "--diagnostics-format", kGcc = "-fdiagnostics-format";
    if (a == kLong || a == kGcc) {
      if (i + 1 >= argc) {
        error = "option '" + a + "' needs a value";
        return false;
      }
      if (!takevalue(a, argv[++i], error)) return false;
      continue;
    }
    if (a.rfind(kLong + "=", 0) == 0 || a.rfind(kGcc + "=", 0) == 0) {
      const std::size_t equals = a.find('=');
      if (!takevalue(a.substr(0, equals), a.substr(equals + 1), error)) return false;
      continue;
    }
    if (a == "--no-caret" || a == "-fno-diagnostics-show-caret") {
      SetCaret(false);
      continue;
    }
    if (a == "-fdiagnostics-show-caret") {
      SetCaret(true);
      continue;
    }
    argv[out++] = argv[i];
  }
  argc = out;
  argv[argc] = nullptr;
  return true;
}

void SetFormat(Format format) { state().format = format; }
void SetCaret(bool caret) { state().caret = caret; }
Format CurrentFormat() { return state().format; }

const std::string& SetSource(const std::string& shown, std::string text) {
  Source& s = state().sources[shown];
  s.known = true;
  s.text = std::move(text);
  restart(s);
  return s.text;
}

bool Parse(const std::string& line, Diagnostic& out) {
  Diagnostic d;
  if (parsekind(line, 0, d)) {
    out = std::move(d);
    return true;
  }
  for (std::size_t at = line.find(": "); at != std::string::npos; at = line.find(": ", at + 1)) {
    if (!parsekind(line, at + 2, d)) continue;
    // FILE:LINE:COL or FILE:LINE at the end of the prefix.
    std::string where = line.substr(0, at);
    for (int part = 0; part < 2; ++part) {
      const std::size_t colon = where.rfind(':');
      if (colon == std::string::npos || !alldigits(where.substr(colon + 1))) break;
      d.column = d.line;
      d.line = std::strtol(where.c_str() + colon + 1, nullptr, 10);
      where.resize(colon);
    }
    if (d.line == 0) d.column = 0;
    if (where == state().program) where.clear();
    d.file = where;
    out = std::move(d);
    return true;
  }
  return false;
}

std::string Render(const Diagnostic& d) {
  std::string out;
  renderinto(d, out);
  return out;
}

void Emit(const Diagnostic& d) {
  State& s = state();
  ++s.counts[static_cast<int>(d.kind)];
  switch (s.format) {
    case Format::kText:
      if (const std::string chain = chainlines(d); !chain.empty()) write(chain);
      if (g_batch == 0) {
        write(Render(d));
      } else {
        renderheld(d);
      }
      break;
    case Format::kJson: write(jsonline(d)); break;
    case Format::kSarif:
      if (s.finished) write(Render(d));
      else s.results.push_back(d);
      break;
  }
}

void EmitLine(const std::string& line) {
  Diagnostic d;
  if (Parse(line, d)) {
    Emit(d);
    return;
  }
  if (state().format == Format::kText) {
    write(line + "\n");
    return;
  }
  d = Diagnostic{};
  d.kind = Kind::kNote;
  d.text = line;
  Emit(d);
}

void EmitLines(const std::string& text) {
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    EmitLine(text.substr(start, end - start));
    start = end + 1;
  }
}

void Finish() {
  State& s = state();
  if (s.finished) return;
  s.finished = true;
  g_batch = 0;
  flushheld();
  if (s.format == Format::kSarif) {
    std::fflush(stdout);
    write(sarif());
  }
  std::fflush(stderr);
}

void BeginBatch() { ++g_batch; }

void EndBatch() {
  if (g_batch > 0 && --g_batch == 0) flushheld();
}

long Count(Kind kind) { return state().counts[static_cast<int>(kind)]; }

std::string JsonString(const std::string& text) {
  static const char hex[] = "0123456789abcdef";
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
      ++i;
    } else if (c == '\n') {
      out += "\\n";
      ++i;
    } else if (c == '\t') {
      out += "\\t";
      ++i;
    } else if (c == '\r') {
      out += "\\r";
      ++i;
    } else if (c < 0x20 || c == 0x7F) {
      out += "\\u00";
      out += hex[c >> 4];
      out += hex[c & 15];
      ++i;
    } else {
      const std::size_t n = utf8length(text, i);
      if (n == 0) {
        out += "\xEF\xBF\xBD";
        ++i;
      } else {
        out.append(text, i, n);
        i += n;
      }
    }
  }
  return out + "\"";
}

}  // namespace platform::diag
