// Script compiler (library), preprocessor and lexer layer: SourceReader, the
// line reader over the main source file and its nested include files. It
// owns the one line buffer that the preprocessor edits and the lexer scans,
// the include stack and the file-name table that source positions refer to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/report.h"
#include "base/result.h"
#include "base/sourcefiles.h"
#include "base/sourcepos.h"
#include "base/state.h"

namespace pvrc::lex {

class SourceReader {
 public:
  static constexpr std::size_t kLineBuffer = 1024;  // one line and its zero byte
  // Bytes the line buffer holds past its last character: the lexer copies a
  // name's 63 kept characters and a number's text in whole words without
  // testing where the line ends.
  static constexpr std::size_t kLineSlack = 64;
  static constexpr std::size_t kMaxIncludes = 80;  // nested include files
  static constexpr std::size_t kMaxFiles = SourceFiles::kMaxFiles;
  static constexpr int kMaxConditionals = 10;          // nested #if levels
  static constexpr std::size_t kMaxIncludePath = 256;  // directory + name + 1 stays below

  // Opens the main source; when it cannot be opened, the failure: 8503
  // naming the file with the system's reason (or 8513 when the table of
  // file names is full).
  static Result<> open(const char* path);
  // Closes the current stream and every stream on the include stack.
  static void close();
  // Reads the next line into the buffer and resets the per-line state.
  static bool nextline();
  // Searches and opens an include file and makes it current (fatal reports
  // 8511, 8512, 8513, 8517 on failure). The caller ends the current line.
  static bool include(const char* name);

  // The file-name table (SourceFiles); -1 when it is full.
  static int addname(const std::string& path);
  static const char* filename(std::size_t index);  // "" when unknown
  static const char* currentname();
  static uint16_t currentfile();
  static uint32_t currentline();

  // Back to no file, no names, no state (start of each compile).
  static void reset();

  // One open source: its stream and the bytes read ahead of the scan in
  // blocks (a line is cut from the block, not read a byte at a time).
  struct Stream {
    static constexpr std::size_t kBlock = 16384;
    FILE* file = nullptr;
    std::unique_ptr<char[]> block;
    std::size_t at = 0;   // next unread byte of the block
    std::size_t end = 0;  // bytes in the block
    long consumed = 0;    // bytes of the stream taken as lines so far
    bool ended = false;   // the stream has no more bytes past the block
  };

  // The per-line and conditional state the lexer and preprocessor share.
  struct Reader {
    Stream in;
    struct Saved {
      Stream in;
      uint16_t index;
      uint32_t line;
    };
    std::vector<Saved> stack;
    // line[length] is always zero and no character before it is: a scan
    // stops at the zero without testing the length.
    char line[kLineBuffer + kLineSlack] = {};
    std::size_t length = 0;  // characters in the line buffer
    std::size_t pos = 0;     // scan position
    uint32_t linecount = 0;
    uint16_t fileindex = 0;
    // The current file and line as a token's position takes them (column
    // 0), kept in step with fileindex and linecount.
    SourcePos here{};
    long mainsize = 0;
    int lastpercent = -1;
    long nextpercent = 0;  // bytes of the main file at which it may move on
    bool tokenseen = false;
    int expansions = 0;
    // Macro expansion columns: the inserted region ends at expend; tokens
    // inside it report expcolumn; correction applies after it.
    bool inexpansion = false;
    std::size_t expend = 0;
    int expcolumn = 0;
    int expgrowth = 0;
    int correction = 0;
    bool endofinput = false;
    int depth = -1;  // conditional levels open, -1 none
    bool taken[kMaxConditionals] = {};
    bool elseseen[kMaxConditionals] = {};
  };
  // Inline: the lexer asks for it on every character class it tests.
  static Reader& state() { return reader_; }

 private:
  // Made before the program starts (no guard on each use); it owns no
  // stream when the program ends.
  static Reader reader_;
  static bool readline();
  // Keeps the diagnostics' current file and line in step with the reader.
  static void sync() {
    pvrc::state().currentfile = reader_.fileindex;
    pvrc::state().currentline = reader_.linecount;
    reader_.here = SourcePos{currentfile(), 0, currentline()};
  }
};

inline constinit SourceReader::Reader SourceReader::reader_{};

// Inline: asked for the position of every token.
inline uint16_t SourceReader::currentfile() { return state().fileindex; }
inline uint32_t SourceReader::currentline() { return state().linecount; }

}  // namespace pvrc::lex
