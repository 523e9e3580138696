// Script compiler (library), preprocessor and lexer layer: Lexer, which turns
// the line buffer of the SourceReader into tokens, hands directive lines to
// the Preprocessor and expands macros; and ConstExpr, the evaluator of
// integer constant expressions of "#if", "#elif" and the parser.
#pragma once

#include <cstdint>

#include "base/predefined.h"
#include "base/report.h"
#include "base/sourcepos.h"
#include "base/state.h"
#include "lex/symbolhash.h"
#include "lex/tokens.h"

namespace pvrc::lex {

struct Token {
  static constexpr std::size_t kMaxText = 63;  // characters kept of the text
  uint8_t code = TokNone;
  SourcePos pos{};
  char text[kMaxText + 1] = {};
  int32_t number = 0;               // TokNumber
  const uint8_t* string = nullptr;  // TokString, TokAtName: counted string
  HashEntry* entry = nullptr;       // TokIdent and keywords
};

class Lexer {
 public:
  static constexpr int kMaxExpansions = 100;  // macro expansions per line

  Token token;
  // Set while reading the name after "defined(": macros stay unexpanded.
  bool noexpand = false;

  // Reads the next token; crossing lines is the normal case. Without it
  // (directive expressions) the end of the line is the end of input.
  uint8_t next(bool cross = true);
  // Skips tokens until the current one is one of the codes (0 ends the
  // set); reaching the end of input reports unexpected end.
  uint8_t skipto(uint8_t a, uint8_t b = 0, uint8_t c = 0);
  bool intokens(const uint8_t* set) const;
  // Reports 8013 once per process run of the end-reported flag.
  static bool unexpectedend();
  static SourcePos position();

  // Lead-byte test of the source code page: the number of bytes of the
  // character starting with c (1 for single-byte characters).
  static int charlength(unsigned char c);
  // The bytes of the character at p, of which avail are there: under UTF-8
  // only a well-formed sequence is one character (a stray lead byte is one
  // byte and never takes a quote, a line end or the next character with
  // it); never more than avail.
  static std::size_t charlength(const char* p, std::size_t avail);

 private:
  uint8_t endofinput(bool cross);
  // At "__LINE__" or "__FILE__" standing alone: its token; false elsewhere.
  bool filelinetoken(std::size_t start);
  // A name: its token, code what next() returns; false when the name was a
  // macro, expanded in place (the line is read again from start).
  bool nametoken(std::size_t start, uint8_t& code);
  bool rarename(std::size_t start, std::size_t kept, NameKey key, uint8_t& code);
  std::size_t scanname(std::size_t start, NameKey& key);
  void atnametoken(std::size_t start);
  void numbertoken(std::size_t start);
  void stringtoken(std::size_t start);
  uint8_t operatortoken(std::size_t start, uint8_t code, std::size_t n);
  void unknowncharacter(std::size_t start);
  bool comment(bool cross);
  void settext(const char* p, std::size_t n);
  void settextfromline(std::size_t start, std::size_t n);
  void columnbookkeeping(std::size_t start);
};

class ConstExpr {
 public:
  static constexpr int kMaxStack = 10;    // pending (value, operator) pairs
  static constexpr int kMaxNesting = 64;  // parentheses; deeper fails (8050)
  // Evaluates the expression at the current token; the token after it is
  // current afterwards. Sets error on failure.
  static int32_t evaluate(Lexer& lx, bool& error, bool cross);

 private:
  static int32_t expression(Lexer& lx, bool& error, bool cross, int depth);
  static int32_t operand(Lexer& lx, bool& error, bool cross, int depth);
  static int32_t primary(Lexer& lx, bool& error, bool cross, int depth);
};

class Preprocessor {
 public:
  static constexpr std::size_t kMaxText = 255;  // replacement and message texts
  static constexpr std::size_t kMaxWord = 8;    // characters kept of a directive word
  static constexpr std::size_t kMaxFileName = 255;

  // Handles the directive line whose "#" was just read; false when input
  // ended.
  static bool directive(Lexer& lx);
  // Replaces the macro name at [start, end) of the line buffer by its text.
  static bool expand(std::size_t start, std::size_t end, const char* text);

  // Binds a macro named name with text (shared by "define" and the host).
  static bool definemacro(HashEntry* entry, const char* text);
  // The host's definitions (PvrcDefineSym) bound again after a reset.
  static void reapplyhost();
  // Binds one host definition now (PvrcDefineSym); false when the name is
  // bound to a symbol already or the binding fails.
  static bool bindhost(const Predefined::Macro& macro);
};

}  // namespace pvrc::lex
