// script_compiler (library), base layer: TextString, the wide-character text
// of the file, library, linker and internet layers (the compiler proper works
// on narrow text). It holds UTF-16 and converts to and from the narrow form,
// which on this platform is UTF-8. No operation of a string changes errno, so
// the file layer can build an exception from the errno of a failed call even
// when strings were made or converted in between.
#pragma once

#include <cerrno>
#include <cstddef>
#include <string>
#include <string_view>

namespace pvrc {

// Saves errno when constructed and gives it back when destroyed.
class LastErrorGuard {
 public:
  LastErrorGuard() : saved_(errno) {}
  ~LastErrorGuard() { errno = saved_; }
  LastErrorGuard(const LastErrorGuard&) = delete;
  LastErrorGuard& operator=(const LastErrorGuard&) = delete;

 private:
  int saved_;
};

class TextString {
 public:
  TextString();
  TextString(const char* narrow);                  // null counts as empty
  TextString(std::string_view narrow);
  TextString(const char16_t* wide);
  TextString(std::u16string_view wide);
  TextString(const TextString& other, size_t start, size_t count);  // a range
  TextString(const TextString& other);
  TextString(TextString&& other) noexcept;
  TextString& operator=(const TextString& other);
  TextString& operator=(TextString&& other) noexcept;
  ~TextString();

  friend TextString operator+(const TextString& a, const TextString& b);
  friend TextString operator+(const TextString& a, const char16_t* b);

  // The narrow (UTF-8) form, valid until the string changes or is converted
  // again. The cache grows to ((n / 64) + 1) * 64 bytes for n bytes needed.
  const char* narrow() const;

  std::u16string_view view() const { return text_; }
  size_t length() const { return text_.size(); }
  char16_t operator[](size_t i) const { return text_[i]; }

  // Replaces count code units from start by text.
  void replace(size_t start, size_t count, std::u16string_view text);

  // 0 when equal without regard to case (letters folded to upper case);
  // compares over the shorter length, then by length.
  int equalsnocase(std::u16string_view other) const;

  friend bool operator==(const TextString& a, const TextString& b) {
    return a.text_ == b.text_;
  }

 private:
  friend struct TextStringTestAccess;
  std::u16string text_;
  mutable std::string narrow_;  // cache of the narrow form
  mutable size_t narrowcap_ = 0;
};

// UTF-8 <-> UTF-16. A byte of malformed UTF-8 becomes the lone surrogate
// U+DC80 to U+DCFF and comes back as the same byte, so narrowtext(widen(b))
// gives b for any bytes (file names are bytes). Other lone surrogates
// narrow to U+FFFD.
std::u16string widen(std::string_view utf8);
std::string narrowtext(std::u16string_view utf16);

}  // namespace pvrc
