// logic_compiler (library): the low-level pieces the text readers share
// (the host's block text, the block description, the IL text and the
// matrix harness): byte classes of the C locale, case folding, lines with
// their numbers, and the blank-separated words of a line with their
// columns. Each reader keeps its own grammar above these.
// Layer: library (logic_compiler), base/: uses nothing of the library.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace logic_compiler::lexical {

// Byte classes as the C locale has them (the hosts never set another),
// inline rather than a library call a byte.
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsHexDigit(char c) {
  return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
constexpr bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool IsLetter(char c) { return IsUpper(c) || (c >= 'a' && c <= 'z'); }
constexpr char UpperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The blanks of isspace: ' ', '\t', '\n', '\v', '\f', '\r', by byte.
inline constexpr auto kSpaceBytes = [] {
  std::array<bool, 256> space{};
  for (const unsigned char c : {' ', '\t', '\n', '\v', '\f', '\r'}) space[c] = true;
  return space;
}();
constexpr bool IsSpace(char c) { return kSpaceBytes[static_cast<unsigned char>(c)]; }

// text in upper case (ASCII letters only, as toupper in the C locale).
inline std::string Upper(std::string_view text) {
  std::string s(text);
  for (char& c : s) c = UpperAscii(c);
  return s;
}

// Whether word is upper (already in upper case) in any letter case.
constexpr bool SameUpper(std::string_view word, std::string_view upper) {
  if (word.size() != upper.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (UpperAscii(word[i]) != upper[i]) return false;
  return true;
}

// The lines of a text, each without its '\n' (the last may have none; a
// text that ends in '\n' has no empty line after it), and the number of
// the line last given (1 for the first).
class Lines {
 public:
  // A UTF-8 byte-order mark at the start of the text (editors write one) is
  // no text of its first line.
  explicit Lines(std::string_view text)
      : text_(text), next_(text.starts_with("\xEF\xBB\xBF") ? 3 : 0) {}
  bool Next(std::string_view& line) {
    if (next_ >= text_.size()) return false;
    const std::size_t rest = text_.size() - next_;
    const void* const stop = std::memchr(text_.data() + next_, '\n', rest);
    const std::size_t length =
        stop ? static_cast<std::size_t>(static_cast<const char*>(stop) - (text_.data() + next_))
             : rest;
    line = text_.substr(next_, length);
    next_ += length + 1;
    ++number_;
    return true;
  }
  int Number() const { return number_; }

 private:
  std::string_view text_;
  std::size_t next_ = 0;
  int number_ = 0;
};

// The line up to its first '#' (a comment to the line's end).
constexpr std::string_view BeforeComment(std::string_view line) {
  const std::size_t hash = line.find('#');
  return hash == std::string_view::npos ? line : line.substr(0, hash);
}

// Whether a '#' that starts a word starts a comment to the line's end (a
// '#' inside a word belongs to it: 16#FF, INT#5).
enum class WordComment : std::uint8_t { kNone, kAtWordStart };

// The words of a line parted by blanks, appended to words (views into the
// line; Words has emplace_back(const char*, size_t)).
template <class Words>
void SplitWords(std::string_view line, Words& words, WordComment comment = WordComment::kNone) {
  const char* at = line.data();
  const char* const last = at + line.size();
  for (;;) {
    while (at != last && IsSpace(*at)) ++at;
    if (at == last || (comment == WordComment::kAtWordStart && *at == '#')) return;
    const char* end = at + 1;
    while (end != last && !IsSpace(*end)) ++end;
    words.emplace_back(at, static_cast<std::size_t>(end - at));
    at = end;
  }
}

// The 1-based column of a word (a view into line) in its line.
inline int Column(std::string_view line, std::string_view word) {
  return static_cast<int>(word.data() - line.data()) + 1;
}

}  // namespace logic_compiler::lexical
