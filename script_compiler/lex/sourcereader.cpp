// Script compiler (library), preprocessor and lexer layer: SourceReader.
#include "lex/sourcereader.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>

#include "base/msgid.h"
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

// A stream of a source, its block not yet read.
SourceReader::Stream streamof(FILE* f) {
  SourceReader::Stream in;
  in.file = f;
  in.block = std::make_unique_for_overwrite<char[]>(SourceReader::Stream::kBlock);
  return in;
}

void closestream(SourceReader::Stream& in) {
  if (in.file) std::fclose(in.file);
  in = SourceReader::Stream{};
}

// Keeps at least want bytes (or the rest of the stream) unread in the block.
void fill(SourceReader::Stream& in, std::size_t want) {
  if (in.ended || in.end - in.at >= want) return;
  std::size_t left = in.end - in.at;
  std::memmove(in.block.get(), in.block.get() + in.at, left);
  in.at = 0;
  in.end = left;
  while (!in.ended && in.end < SourceReader::Stream::kBlock) {
    std::size_t got =
        std::fread(in.block.get() + in.end, 1, SourceReader::Stream::kBlock - in.end, in.file);
    in.end += got;
    if (got == 0) in.ended = true;
  }
}

constexpr std::size_t kNone = ~std::size_t{0};

// Copies the bytes at from into line up to the first line feed, carriage
// return or zero byte among the first min(avail, kLineBuffer - 1) and
// returns its place (kNone when there is none). Sixteen bytes at a time
// while sixteen are there (the bytes copied past the one found are left in
// the buffer unused), the last few of the stream one at a time.
std::size_t copyline(char* line, const char* from, std::size_t avail) {
  const std::size_t limit = std::min(avail, SourceReader::kLineBuffer - 1);
  std::size_t i = 0;
#if defined(__SSE2__)
  // The last store starts below kLineBuffer - 1 at a multiple of 16.
  static_assert((SourceReader::kLineBuffer - 1 + 15) / 16 * 16 <=
                SourceReader::kLineBuffer + SourceReader::kLineSlack);
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i zero = _mm_setzero_si128();
  for (; i < limit && i + 16 <= avail; i += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(line + i), v);
    __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)),
                               _mm_cmpeq_epi8(v, zero));
    auto mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
    if (limit - i < 16) mask &= (1u << (limit - i)) - 1;
    if (mask) return i + static_cast<std::size_t>(std::countr_zero(mask));
  }
#endif
  for (; i < limit; ++i) {
    char c = from[i];
    line[i] = c;
    if (c == '\n' || c == '\r' || c == 0) return i;
  }
  return kNone;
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
  // The stream is read a block at a time into the reader's own block: no
  // buffer of the C library between them (its page and a copy saved).
  std::setvbuf(f, nullptr, _IONBF, 0);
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
  s.nextpercent = 0;
  s.tokenseen = false;
  s.expansions = 0;
  s.inexpansion = false;
  s.expend = 0;
  s.expcolumn = s.expgrowth = s.correction = 0;
  s.endofinput = false;
  s.depth = -1;
  sync();
}

int SourceReader::addname(const std::string& path) { return SourceFiles::add(path); }

const char* SourceReader::filename(std::size_t index) { return SourceFiles::name(index); }

const char* SourceReader::currentname() { return filename(state().fileindex); }

Result<> SourceReader::open(const char* path) {
  Reader& s = state();
  std::string full = absolutepath(path ? path : "");
  FILE* f = openread(full);
  if (!f) return Failure{msg::kCannotOpenSource, path ? path : "", {}, platform::ErrorText(errno)};
  close();
  s.in = streamof(f);
  int index = addname(full);
  if (index < 0) {
    closestream(s.in);
    return Failure{msg::kTooManyIncludes, {}, {}, {}};
  }
  s.fileindex = static_cast<uint16_t>(index);
  s.linecount = 0;
  sync();
  std::fseek(f, 0, SEEK_END);
  s.mainsize = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  s.lastpercent = -1;
  s.nextpercent = 0;
  s.length = s.pos = 0;
  s.line[0] = 0;
  s.endofinput = false;
  return Done{};
}

void SourceReader::close() {
  Reader& s = state();
  closestream(s.in);
  for (auto& saved : s.stack) closestream(saved.in);
  s.stack.clear();
}

bool SourceReader::readline() {
  Reader& s = state();
  for (;;) {
    Stream& in = s.in;
    if (!in.file) return false;
    // A line, its line end and the byte after a carriage return are in the
    // block (or the stream ends before).
    fill(in, kLineBuffer + 1);
    // A UTF-8 byte-order mark at the start of a file (editors write one) is
    // no text of it.
    if (in.consumed == 0 && in.at == 0 && in.end >= 3 &&
        std::memcmp(in.block.get(), "\xEF\xBB\xBF", 3) == 0) {
      in.at = 3;
      in.consumed = 3;
    }
    const char* from = in.block.get() + in.at;
    std::size_t avail = in.end - in.at;
    std::size_t n = 0;
    bool newline = false;
    // The common line: a line feed (or a carriage return and a line feed)
    // within the buffer's length, no zero byte and no other carriage return
    // before it. Copied while it is searched.
    std::size_t k = copyline(s.line, from, avail);
    std::size_t kept = 0, text = 0;  // characters kept; bytes before the line feed
    bool common = false;
    if (k != kNone && from[k] == '\n') {
      kept = text = k;
      common = true;
    } else if (k != kNone && from[k] == '\r' && k + 1 < avail && from[k + 1] == '\n') {
      kept = k;
      text = k + 1;
      common = true;
    }
    if (common) {
      s.line[kept] = '\n';
      n = kept + 1;
      newline = true;
      in.at += text + 1;
    } else {
      // Byte by byte: a carriage return alone stays, a zero byte is refused
      // at its place (in a string too: the line buffer cannot hold it) and
      // read as a blank, a line longer than the buffer is cut.
      while (n < kLineBuffer - 1) {
        if (in.at == in.end) break;
        int c = static_cast<unsigned char>(in.block[in.at++]);
        if (c == '\r' && in.at < in.end && in.block[in.at] == '\n') {
          ++in.at;
          c = '\n';
        }
        if (c == 0) {
          Report::errornamedat(msg::kUnknownCharacter, "0x00",
                               SourcePos{currentfile(), static_cast<uint16_t>(n), s.linecount + 1});
          c = ' ';
        }
        s.line[n++] = static_cast<char>(c);
        if (c == '\n') {
          newline = true;
          break;
        }
      }
    }
    in.consumed += static_cast<long>(in.block.get() + in.at - from);
    if (n == 0) {
      // End of this stream.
      if (s.stack.empty()) return false;
      closestream(in);
      auto saved = std::move(s.stack.back());
      s.stack.pop_back();
      s.in = std::move(saved.in);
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
        Report::errorat(msg::kLineTooLong, SourcePos{currentfile(), 0, s.linecount + 1});
        s.line[n - 1] = '\n';
      }
    }
    s.line[n] = 0;
    s.length = n;
    ++s.linecount;
    sync();
    if (s.stack.empty() && s.mainsize > 0 && in.consumed >= s.nextpercent) {
      long long percent = (static_cast<long long>(in.consumed) * 100) / s.mainsize;
      if (percent != s.lastpercent) {
        s.lastpercent = static_cast<int>(percent);
        progress(static_cast<int>(percent));
      }
      // The percentage stays until the bytes taken reach its next step.
      s.nextpercent = static_cast<long>(((percent + 1) * s.mainsize + 99) / 100);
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
  // The #include's place, for the chain of an include file's diagnostics.
  int index = SourceFiles::add(found, s.fileindex, currentline());
  if (index < 0) {
    std::fclose(f);
    Report::fatal(msg::kTooManyIncludes);
    return false;
  }
  s.stack.push_back({std::move(s.in), s.fileindex, s.linecount});
  s.in = streamof(f);
  s.linecount = 0;
  s.fileindex = static_cast<uint16_t>(index);
  sync();
  return true;
}

}  // namespace pvrc::lex
