// Script compiler (library), preprocessor and lexer layer: the directive
// lines ("#" and a word: define, undef, if, ifdef, ifndef, elif, else,
// endif, include, error, warning), conditional skipping and macro expansion
// in the line buffer.
#include <cstring>
#include <string>
#include <vector>

#include "base/msgid.h"
#include "base/predefined.h"
#include "lex/lexer.h"
#include "lex/pool.h"
#include "lex/sourcereader.h"

namespace pvrc::lex {

namespace {

using State_ = SourceReader::Reader;

// The line feed is left out because atlineend tests for it; the carriage return counts as a blank,
// so it ends a directive word and is trimmed from the end of a macro text.
bool isspace_(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; }
bool isletter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isnamestart(char c) { return isletter(c) || c == '_'; }
bool isnamechar(char c) { return isnamestart(c) || (c >= '0' && c <= '9'); }
// The length is tested before the character is read, so the scanners below can call this at any
// position, including one past the last character.
bool atlineend(const State_& s, std::size_t p) { return p >= s.length || s.line[p] == '\n'; }

std::size_t skipspace(const State_& s, std::size_t p) {
  while (!atlineend(s, p) && isspace_(s.line[p])) ++p;
  return p;
}

// After a quoted string starting at p: the position after its closing
// quote, or the line end.
std::size_t skipquoted(const State_& s, std::size_t p) {
  // p must stand on the opening quote; only the same kind of quote closes the string, so "it's" in
  // double quotes is one string.
  char q = s.line[p++];
  while (!atlineend(s, p) && s.line[p] != q) {
    // A backslash takes the next character with it, so an escaped quote does not close the string;
    // one that is last on the line takes nothing, which keeps p from passing the line end.
    if (s.line[p] == '\\' && !atlineend(s, p + 1)) ++p;
    ++p;
  }
  return atlineend(s, p) ? p : p + 1;
}

// Position of "*/" at or after p on this line, or npos.
std::size_t commentclose(const State_& s, std::size_t p) {
  for (; p + 1 < s.length; ++p)
    if (s.line[p] == '*' && s.line[p + 1] == '/') return p;
  return std::string::npos;
}

// The end of a directive: the line end, a "//" comment, or a block comment
// left open on this line; strings and closed comments are stepped over.
std::size_t directiveend(const State_& s, std::size_t p) {
  while (!atlineend(s, p)) {
    char c = s.line[p];
    if (c == '"' || c == '\'') {
      p = skipquoted(s, p);
    } else if (c == '/' && p + 1 < s.length && s.line[p + 1] == '/') {
      return p;
    } else if (c == '/' && p + 1 < s.length && s.line[p + 1] == '*') {
      std::size_t close = commentclose(s, p + 2);
      // Stopping at the opening mark leaves the comment unread at s.pos, so that the lexer meets
      // it there and can follow it into later lines.
      if (close == std::string::npos) return p;
      p = close + 2;
    } else {
      ++p;
    }
  }
  return p;
}

std::string readword(const State_& s, std::size_t& p) {
  p = skipspace(s, p);
  std::size_t start = p;
  while (!atlineend(s, p) && !isspace_(s.line[p])) ++p;
  // p has passed the whole word though only 8 characters are kept. The longest known words,
  // "include" and "warning", have 7, so a longer word that is cut can never match one of them.
  return std::string(s.line + start, std::min(p - start, Preprocessor::kMaxWord));
}

std::string readname(const State_& s, std::size_t& p) {
  p = skipspace(s, p);
  // An empty result means that no name starts here; p then stands on the character that was found
  // instead, or on the line end.
  if (atlineend(s, p) || !isnamestart(s.line[p])) return {};
  std::size_t start = p;
  while (!atlineend(s, p) && isnamechar(s.line[p])) ++p;
  // The name is cut to the length the symbol table keeps, but p is already behind all of it, so
  // the surplus characters do not run into the macro's text.
  return std::string(s.line + start, std::min<std::size_t>(p - start, SymbolHash::kMaxName));
}

// The text of a define, error or warning directive from p to the end of
// the line: quotes kept, "//" ends it, a closed block comment is one blank,
// at most 255 characters (8052), trailing blanks removed.
std::string collecttext(const State_& s, std::size_t p) {
  std::string out;
  bool full = false;
  // Characters past the limit are dropped, and the flag keeps the error to one report per text
  // however many are lost.
  auto put = [&](char c) {
    if (out.size() < Preprocessor::kMaxText) {
      out += c;
    } else if (!full) {
      full = true;
      Report::error(msg::kMacroTextTooLarge);
    }
  };
  while (!atlineend(s, p)) {
    char c = s.line[p];
    if (c == '/' && p + 1 < s.length && s.line[p + 1] == '/') break;
    if (c == '/' && p + 1 < s.length && s.line[p + 1] == '*') {
      std::size_t close = commentclose(s, p + 2);
      if (close == std::string::npos) break;
      put(' ');
      p = close + 2;
      continue;
    }
    if (c == '"' || c == '\'') {
      put(c);
      ++p;
      while (!atlineend(s, p) && s.line[p] != c) {
        if (s.line[p] == '\\' && !atlineend(s, p + 1)) put(s.line[p++]);
        put(s.line[p++]);
      }
      if (!atlineend(s, p)) {
        put(c);
        ++p;
      } else {
        Report::error(msg::kStringEndMissing);
      }
      continue;
    }
    put(c);
    ++p;
  }
  while (!out.empty() && (isspace_(out.back()) || out.back() == '\n')) out.pop_back();
  return out;
}

// Accepts null, so the result of a table lookup can be passed in directly; an entry without a
// symbol is no macro either.
bool ismacro(const HashEntry* e) { return e && e->symbol && e->symbol->ismacro(); }

// Preprocessor::condition: the value of the "#if"/"#elif" expression that
// starts at the scan position.
bool condition(Lexer& lx) {
  auto& s = SourceReader::state();
  bool result = false;
  // Reading with false stops at the line end, so an expression cannot draw tokens from the next
  // line.
  if (lx.next(false) == TokEof) {
    Report::error(msg::kIfExpressionMissing);
  } else {
    bool error = false;
    int32_t v = ConstExpr::evaluate(lx, error, false);
    if (!error && lx.token.code != TokEof)
      Report::errornamed(msg::kInvalidIfExpression, lx.token.text);
    // A faulty expression counts as false, so its branch is skipped after the error has been
    // reported.
    result = !error && v != 0;
  }
  // The line end was treated as the end of input for the expression; without this reset the reader
  // would still appear to be at its end when the following lines are read.
  s.endofinput = false;
  s.pos = s.length;  // what the expression left on the line is passed over
  return result;
}

// Preprocessor::skip: passes over the lines of a branch not taken until the
// branch that ends it. False when input ended.
bool skip(Lexer& lx) {
  auto& s = SourceReader::state();
  // Counts the conditionals opened inside the skipped lines; they get no level in s.depth. In "#if
  // 0", "#if 1", "#endif", "#endif" it goes 0, 1, 0, and the last line then ends the skipping.
  int nesting = 0;
  bool incomment = false;
  for (;;) {
    // The stop flag is tested for each line, so a fatal error raised meanwhile ends the skipping
    // as the end of input does.
    if (pvrc::state().stop || !SourceReader::nextline()) return false;
    std::size_t p = 0;
    if (incomment) {
      std::size_t close = commentclose(s, 0);
      if (close == std::string::npos) continue;
      p = close + 2;
      incomment = false;
    } else {
      p = skipspace(s, 0);
      if (!atlineend(s, p) && s.line[p] == '#') {
        ++p;
        std::string word = readword(s, p);
        if (word == "if" || word == "ifdef" || word == "ifndef") {
          ++nesting;
        } else if (word == "endif") {
          if (nesting == 0) {
            // The level closes here because this "#endif" is consumed by the skipping and does not
            // reach directive().
            --s.depth;
            s.pos = directiveend(s, p);
            s.tokenseen = true;
            return true;
          }
          --nesting;
        } else if (word == "elif" && nesting == 0 && !s.taken[s.depth]) {
          // condition reads through the lexer, which starts at s.pos, so the position must be set
          // to just behind the word first. An "#elif" after a taken branch does not get here, and
          // its expression is not evaluated.
          s.pos = p;
          s.tokenseen = true;
          if (condition(lx)) {
            s.taken[s.depth] = true;
            return true;
          }
          if (pvrc::state().stop) return false;
          // The condition was false and has used up its line, so the search goes on with the next
          // one.
          continue;
        } else if (word == "else" && nesting == 0) {
          s.elseseen[s.depth] = true;
          // With an earlier branch taken, "#else" is only noted and skipping continues to
          // "#endif"; otherwise this is the branch to compile.
          if (!s.taken[s.depth]) {
            s.taken[s.depth] = true;
            s.pos = directiveend(s, p);
            s.tokenseen = true;
            return true;
          }
        }
      }
    }
    // Step over strings and comments, so that a comment left open carries
    // on into the next lines.
    while (!atlineend(s, p)) {
      char c = s.line[p];
      if (c == '"' || c == '\'') {
        p = skipquoted(s, p);
      } else if (c == '/' && p + 1 < s.length && s.line[p + 1] == '/') {
        break;
      } else if (c == '/' && p + 1 < s.length && s.line[p + 1] == '*') {
        std::size_t close = commentclose(s, p + 2);
        if (close == std::string::npos) {
          incomment = true;
          break;
        }
        p = close + 2;
      } else {
        ++p;
      }
    }
  }
}

// The caller must have checked s.depth against kMaxConditionals - 1 first, as nothing here bounds
// the index. A depth below zero means that no conditional is open.
bool pushlevel(bool taken) {
  auto& s = SourceReader::state();
  ++s.depth;
  s.taken[s.depth] = taken;
  s.elseseen[s.depth] = false;
  return true;
}

bool include(std::size_t p) {
  auto& s = SourceReader::state();
  p = skipspace(s, p);
  if (atlineend(s, p)) {
    Report::error(msg::kIncludeNameMissing);
    s.pos = s.length;
    return true;
  }
  // Macro names before the file name are expanded in place.
  while (!atlineend(s, p) && isnamestart(s.line[p])) {
    std::size_t start = p;
    std::string name = readname(s, p);
    HashEntry* e = SymbolHash::find(name.c_str());
    // A name that is no macro is put back, and the delimiter test below then rejects it with a
    // fatal error.
    if (!ismacro(e)) {
      p = start;
      break;
    }
    // The limit also ends a macro that expands to itself: after "#define A A", "#include A" would
    // otherwise loop here forever.
    if (s.expansions >= Lexer::kMaxExpansions) {
      Report::fatal(msg::kTooManyExpansions);
      return false;
    }
    ++s.expansions;
    if (!Preprocessor::expand(start, p, e->symbol->text())) return false;
    // Scanning restarts where the name stood, since the text put there may begin with another
    // macro name.
    p = skipspace(s, start);
  }
  char open = atlineend(s, p) ? 0 : s.line[p];
  if (open != '"' && open != '<') {
    Report::fatal(msg::kIncludeDelimiterInvalid);
    return false;
  }
  char close = open == '"' ? '"' : '>';
  // Backslashes have no special meaning in a file name; the first matching delimiter ends it.
  std::size_t start = ++p;
  while (!atlineend(s, p) && s.line[p] != close) ++p;
  if (atlineend(s, p)) {
    Report::fatal(msg::kIncludeDelimiterMissing);
    return false;
  }
  std::string name(s.line + start, std::min(p - start, Preprocessor::kMaxFileName));
  s.pos = s.length;  // the rest of the line goes with it
  return SourceReader::include(name.c_str());
}

}  // namespace

bool Preprocessor::expand(std::size_t start, std::size_t end, const char* text) {
  auto& s = SourceReader::state();
  std::size_t m = std::strlen(text);
  std::size_t n = end - start;
  std::size_t rest = s.length - end;
  // One byte of the buffer is kept for the zero written behind the line.
  if (start + m + rest > SourceReader::kLineBuffer - 1) {
    Report::fatal(msg::kExpansionOverflow);
    return false;
  }
  // The tail moves first, or a longer text would overwrite it; the ranges can overlap, hence
  // memmove. For "x = N;" and a line feed, with N at [4, 5) and the text "100", the two characters
  // behind N move from 5 to 7 and the length goes from 7 to 9.
  std::memmove(s.line + start + m, s.line + end, rest);
  std::memcpy(s.line + start, text, m);
  s.length = start + m + rest;
  s.line[s.length] = 0;
  int growth = static_cast<int>(m) - static_cast<int>(n);
  if (!s.inexpansion) {
    s.inexpansion = true;
    // Only the first expansion records the column, taken before any growth, so later ones keep the
    // place of the outermost name.
    s.expcolumn = static_cast<int>(start) - s.correction;
    s.expend = start + m;
    s.expgrowth = growth;
  } else {
    // A further expansion moves the recorded end by its own growth: an end at 7 becomes 10 when a
    // name of 2 characters gives way to 5. The growth can be negative, so the sum is made in a
    // signed type.
    s.expend = static_cast<std::size_t>(static_cast<long>(s.expend) + growth);
    s.expgrowth += growth;
  }
  return true;
}

bool Preprocessor::definemacro(HashEntry* entry, const char* text) {
  if (!entry) return false;
  // A redefinition replaces the macro; undef then leaves no older one.
  if (ismacro(entry)) SymbolHash::unlink(entry, true);
  // A null text binds an empty macro, whose name then expands to nothing.
  SymbolHash::bindmacro(entry, text ? text : "");
  return true;
}

bool Preprocessor::directive(Lexer& lx) {
  auto& s = SourceReader::state();
  std::size_t p = s.pos;
  std::string word = readword(s, p);
  // A "#" alone on its line is accepted and does nothing.
  if (word.empty()) {
    s.pos = p;
    return true;
  }
  // Taken from the line as it stands now. The "if" and "include" branches may expand macros in the
  // line, which makes this value stale, so they set s.pos themselves and return before it is used.
  std::size_t end = directiveend(s, p);
  if (word == "define") {
    std::size_t namestart = skipspace(s, p);
    std::string name = readname(s, p);
    if (name.empty()) {
      Report::error(msg::kMacroNameMissing);
    } else {
      SourcePos at{SourceReader::currentfile(), static_cast<uint16_t>(namestart),
                   SourceReader::currentline()};
      HashEntry* e = SymbolHash::lookup(name.c_str());
      if (e && e->symbol && !ismacro(e)) {
        Report::errornamed(msg::kAlreadyDeclared, name.c_str());
      } else if (e) {
        // The text starts at the first character that is not blank behind the name. Macros take no
        // parameters: "#define F(x) x" binds F to "(x) x".
        std::string text = collecttext(s, skipspace(s, p));
        // Defining a macro again with the same text gives no warning; with another text it warns
        // at the position of the name and the new text wins.
        if (ismacro(e) && text != e->symbol->text())
          Report::warningnamedat(msg::kMacroRedefined, name.c_str(), at);
        definemacro(e, text.c_str());
      }
    }
  } else if (word == "undef") {
    std::string name = readname(s, p);
    if (name.empty()) {
      Report::error(msg::kMacroNameMissing);
    } else {
      HashEntry* e = SymbolHash::find(name.c_str());
      if (ismacro(e))
        SymbolHash::unlink(e, true);
      else
        Report::errornamed(msg::kNotAMacro, name.c_str());
    }
  } else if (word == "if") {
    // pushlevel raises the depth by one before it stores, so the last depth that may still grow is
    // kMaxConditionals - 2.
    if (s.depth >= SourceReader::kMaxConditionals - 1) {
      Report::fatal(msg::kIfTooDeep);
      return false;
    }
    s.pos = p;
    // The expression is evaluated before the level is pushed; a false value leads straight into
    // skip, which looks for the "#elif", "#else" or "#endif" that ends the branch.
    pushlevel(condition(lx));
    if (pvrc::state().stop) return false;
    if (!s.taken[s.depth]) return skip(lx);
    return true;
  } else if (word == "ifdef" || word == "ifndef") {
    if (s.depth >= SourceReader::kMaxConditionals - 1) {
      Report::fatal(msg::kIfTooDeep);
      return false;
    }
    std::string name = readname(s, p);
    if (name.empty()) {
      Report::error(msg::kMacroNameMissing);
    } else {
      bool defined = ismacro(SymbolHash::find(name.c_str()));
      pushlevel(word == "ifdef" ? defined : !defined);
      if (!s.taken[s.depth]) return skip(lx);
    }
  } else if (word == "elif") {
    if (s.depth < 0) {
      Report::error(msg::kElifWithoutIf);
    } else {
      if (s.elseseen[s.depth]) Report::error(msg::kElifAfterElse);
      // An "#elif" met in normal reading follows a branch that was compiled, so the level is
      // marked as taken and its expression is never evaluated; skip then runs on to the "#endif".
      s.taken[s.depth] = true;
      return skip(lx);
    }
  } else if (word == "else") {
    if (s.depth < 0) {
      Report::error(msg::kElseWithoutIf);
    } else {
      s.elseseen[s.depth] = true;
      // As with "#elif", arriving here means that the branch above was compiled, so the "#else"
      // part is passed over.
      s.taken[s.depth] = true;
      return skip(lx);
    }
  } else if (word == "endif") {
    if (s.depth < 0)
      Report::error(msg::kEndifWithoutIf);
    else
      --s.depth;
  } else if (word == "include") {
    return include(p);
  } else if (word == "error") {
    std::string text = collecttext(s, p);
    Report::errornamed(msg::kUserError, text.c_str());
    // The user's text goes out as an ordinary error first; the fatal one after it stops the
    // compile.
    Report::fatal(msg::kUserFatal);
    return false;
  } else if (word == "warning") {
    std::string text = collecttext(s, p);
    Report::warningnamed(msg::kUserWarning, text.c_str());
  } else {
    Report::errornamed(msg::kUnknownDirective, word.c_str());
    // The whole rest of the line is dropped, so the operands of an unknown directive are not read
    // as source.
    end = s.length;
  }
  s.pos = end;
  return true;
}

void Preprocessor::reapplyhost() {
  for (const Predefined::Macro& m : Predefined::list()) {
    HashEntry* e = SymbolHash::lookup(m.name.c_str());
    // A name that already has a symbol keeps it; the host's macro is then left out without a
    // report.
    if (e && !e->symbol) definemacro(e, m.text.c_str());
  }
}

// PvrcDefineSym: binds the host's macro now; the list of the base layer
// binds it again at the start of every compile.
bool Preprocessor::bindhost(const Predefined::Macro& macro) {
  HashEntry* e = SymbolHash::lookup(macro.name.c_str());
  // Unlike reapplyhost, this tells the caller that the name could not be bound, and an existing
  // macro of that name is not replaced.
  if (!e || e->symbol) return false;
  return definemacro(e, macro.text.c_str());
}

}  // namespace pvrc::lex
