// Script compiler (library), preprocessor and lexer layer: SourceReader.
#include "lex/sourcereader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "api/msgid.h"
#include "platform/stagedfile.h"

namespace pvrc::lex {

namespace {

// The path as this platform opens it: both separators are accepted in
// scripts, made absolute against the current directory.
std::string absolutepath(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(path, ec);
  if (ec) return path;
  return p.lexically_normal().string();
}

FILE* openread(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return nullptr;
  // A directory opens on this platform but cannot be read as a source.
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    std::fclose(f);
    errno = EISDIR;
    return nullptr;
  }
  return f;
}

}  // namespace

void SourceReader::reset() {
  close();
  Reader& s = state();
  SourceFiles::clear();
  s.length = s.pos = 0;
  s.line[0] = 0;
  s.linecount = 0;
  s.fileindex = 0;
  s.mainsize = 0;
  s.lastpercent = -1;
  s.tokenseen = false;
  s.expansions = 0;
  s.inexpansion = false;
  s.expend = 0;
  s.expcolumn = s.expgrowth = s.correction = 0;
  s.endofinput = false;
  s.depth = -1;
  sync();
}

void SourceReader::sync() {
  const Reader& s = state();
  pvrc::state().currentfile = s.fileindex;
  pvrc::state().currentline = s.linecount;
}

int SourceReader::addname(const std::string& path) { return SourceFiles::add(path); }

const char* SourceReader::filename(std::size_t index) { return SourceFiles::name(index); }

std::size_t SourceReader::filecount() { return SourceFiles::count(); }
const char* SourceReader::currentname() { return filename(state().fileindex); }
uint16_t SourceReader::currentfile() { return state().fileindex; }

uint16_t SourceReader::currentline() {
  // Positions carry 16-bit lines; longer sources stay at the last one.
  uint32_t l = state().linecount;
  return static_cast<uint16_t>(l > 0xFFFF ? 0xFFFF : l);
}

bool SourceReader::open(const char* path) {
  Reader& s = state();
  std::string full = absolutepath(path ? path : "");
  FILE* f = openread(full);
  if (!f) return false;
  close();
  s.file = f;
  int index = addname(full);
  if (index < 0) {
    std::fclose(f);
    Report::fatal(msg::kTooManyIncludes);
    return false;
  }
  s.fileindex = static_cast<uint16_t>(index);
  s.linecount = 0;
  sync();
  std::fseek(f, 0, SEEK_END);
  s.mainsize = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  s.lastpercent = -1;
  s.length = s.pos = 0;
  s.line[0] = 0;
  s.endofinput = false;
  return true;
}

void SourceReader::close() {
  Reader& s = state();
  if (s.file) std::fclose(s.file);
  s.file = nullptr;
  for (auto& saved : s.stack)
    if (saved.file) std::fclose(saved.file);
  s.stack.clear();
}

bool SourceReader::readline() {
  Reader& s = state();
  for (;;) {
    if (!s.file) return false;
    std::size_t n = 0;
    bool newline = false;
    while (n < kLineBuffer - 1) {
      // The reader's streams are its own and read by one thread.
      int c = getc_unlocked(s.file);
      if (c == EOF) break;
      if (c == '\r') {
        int d = getc_unlocked(s.file);
        if (d == '\n')
          c = '\n';
        else if (d != EOF)
          std::ungetc(d, s.file);
      }
      // A zero byte would end the line for every scanner: keep it visible
      // as an unknown character instead.
      if (c == 0) c = 0x01;
      s.line[n++] = static_cast<char>(c);
      if (c == '\n') {
        newline = true;
        break;
      }
    }
    if (n == 0) {
      // End of this stream.
      if (s.stack.empty()) return false;
      std::fclose(s.file);
      auto saved = s.stack.back();
      s.stack.pop_back();
      s.file = saved.file;
      s.fileindex = saved.index;
      s.linecount = saved.line;
      sync();
      continue;
    }
    if (!newline) {
      if (n < kLineBuffer - 1) {
        s.line[n++] = '\n';  // last line without its line end
      } else {
        // Reported on the line being read, before the counter moves to it.
        uint32_t l = s.linecount + 1;
        Report::errorat(
            msg::kLineTooLong,
            SourcePos{currentfile(), 0, static_cast<uint16_t>(l > 0xFFFF ? 0xFFFF : l)});
        s.line[n - 1] = '\n';
      }
    }
    s.line[n] = 0;
    s.length = n;
    ++s.linecount;
    sync();
    if (s.stack.empty() && s.mainsize > 0) {
      long offset = std::ftell(s.file);
      int percent = static_cast<int>((static_cast<long long>(offset) * 100) / s.mainsize);
      if (percent != s.lastpercent) {
        s.lastpercent = percent;
        progress(percent);
      }
    }
    return true;
  }
}

bool SourceReader::nextline() {
  if (!readline()) return false;
  Reader& s = state();
  s.pos = 0;
  s.tokenseen = false;
  s.expansions = 0;
  s.inexpansion = false;
  s.correction = 0;
  return true;
}

bool SourceReader::include(const char* name) {
  Reader& s = state();
  std::size_t namelen = std::strlen(name);
  FILE* f = nullptr;
  std::string found;
  const char* list = pvrc::state().settings.includepath;
  if (list) {
    const char* p = list;
    for (;;) {
      while (*p == ';') ++p;
      const char* start = p;
      while (*p && *p != ';') ++p;
      std::size_t dirlen = static_cast<std::size_t>(p - start);
      if (dirlen == 0) break;
      if (dirlen + namelen + 1 >= kMaxIncludePath) {
        Report::fatal(msg::kIncludePathTooLong);
        return false;
      }
      std::string candidate(start, dirlen);
      char last = candidate.back();
      if (last != '\\' && last != '/' && last != ':') candidate += '/';
      candidate += name;
      candidate = absolutepath(candidate);
      f = openread(candidate);
      if (f) {
        found = candidate;
        break;
      }
    }
  }
  if (!f) {
    found = absolutepath(name);
    f = openread(found);
    if (!f) {
      Report::fatalnamed(msg::kCannotOpenInclude, name, platform::ErrorText(errno));
      return false;
    }
  }
  if (s.stack.size() >= kMaxIncludes) {
    std::fclose(f);
    Report::fatal(msg::kIncludesTooDeep);
    return false;
  }
  int index = addname(found);
  if (index < 0) {
    std::fclose(f);
    Report::fatal(msg::kTooManyIncludes);
    return false;
  }
  s.stack.push_back({s.file, s.fileindex, s.linecount});
  s.file = f;
  s.linecount = 0;
  s.fileindex = static_cast<uint16_t>(index);
  sync();
  return true;
}

}  // namespace pvrc::lex
