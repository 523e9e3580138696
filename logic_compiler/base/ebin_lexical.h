// logic_compiler (library): the low-level pieces the text readers share
// (the host's block text, the block description, the IL text and the
// matrix harness) and the newer family's name comparisons: byte classes
// of the C locale, case folding, lines with their numbers, and the
// blank-separated words of a line with their columns. Each reader keeps
// its own grammar above these.
// Layer: library (logic_compiler), base/: uses nothing of the library.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

// Whether a and b, each up to its first null, are the same text in any
// letter case (ASCII letters, as the C locale folds them); false when
// either is null. The newer family compares the names of pins, members and
// MCR labels so.
constexpr bool SameNoCase(const char* a, const char* b) {
  if (!a || !b) return false;
  for (;; ++a, ++b) {
    if (UpperAscii(*a) != UpperAscii(*b)) return false;
    if (!*a) return true;
  }
}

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
  // The next line as Next gives it, with its words appended to words as
  // SplitWords(line, words, comment) appends them. A line of fewer than 64
  // bytes whose end lies sixteen bytes or more before the text's is taken
  // sixteen bytes a step with the processor's 128-bit instructions where it
  // has them: its end and its words from the bits of its blanks.
  template <class Words>
  bool NextWords(std::string_view& line, Words& words, WordComment comment) {
#ifdef __SSE2__
    if (next_ < text_.size()) {
      const char* const start = text_.data() + next_;
      const std::size_t rest = text_.size() - next_;
      std::uint64_t blanks = 0;
      std::size_t length = kNoEnd;
      for (std::size_t at = 0; at < 64 && rest - at >= 16; at += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(start + at));
        // ' ', or '\t' to '\r' (9 to 13: the byte less 9 is at most 4).
        const __m128i control = _mm_sub_epi8(bytes, _mm_set1_epi8(9));
        const __m128i blank =
            _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')),
                         _mm_cmpeq_epi8(_mm_min_epu8(control, _mm_set1_epi8(4)), control));
        blanks |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(blank)))
                  << at;
        const auto feeds = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))));
        if (feeds) {
          length = at + static_cast<std::size_t>(std::countr_zero(feeds));
          break;
        }
      }
      if (length < 64) {
        line = text_.substr(next_, length);
        next_ += length + 1;
        ++number_;
        // The line's bytes that are no blank: each run of them is a word.
        std::uint64_t word = ~blanks & ((std::uint64_t{1} << length) - 1);
        while (word) {
          const int first = std::countr_zero(word);
          if (comment == WordComment::kAtWordStart && start[first] == '#') break;
          // The run ends at the next blank, at the latest at the line's end.
          const int end = first + std::countr_zero(~(word >> first));
          words.emplace_back(start + first, static_cast<std::size_t>(end - first));
          word &= ~std::uint64_t{0} << end;
        }
        return true;
      }
    }
#endif
    if (!Next(line)) return false;
    SplitWords(line, words, comment);
    return true;
  }
  int Number() const { return number_; }

 private:
  static constexpr std::size_t kNoEnd = ~std::size_t{0};
  std::string_view text_;
  std::size_t next_ = 0;
  int number_ = 0;
};

// The 1-based column of a word (a view into line) in its line.
inline int Column(std::string_view line, std::string_view word) {
  return static_cast<int>(word.data() - line.data()) + 1;
}

}  // namespace logic_compiler::lexical
