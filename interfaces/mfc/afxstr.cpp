// Class-library subset (platform stand-in): CString.
#include "mfc/afxstr.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "mfc/afxres.h"

// Carries out the buffer access, formatting, slicing, searching and comparing of a byte string
// held in one std::string, s_. Slices return new strings, while formatting, resource loading, case
// changes, trimming and replacing rewrite s_. A caller that writes through GetBuffer calls
// ReleaseBuffer afterwards, since until then the length still counts the padding.
char* CString::GetBuffer(int minLength) {
  if (minLength > 0 && s_.size() < static_cast<size_t>(minLength))
    s_.resize(static_cast<size_t>(minLength));
  return s_.data();
}

void CString::ReleaseBuffer(int newLength) {
  if (newLength < 0) {
    // The zero bytes that GetBuffer pads with mark the end here: "abc" grown to 10 and left
    // untouched returns to length 3.
    s_.resize(std::strlen(s_.c_str()));
  } else if (static_cast<size_t>(newLength) <= s_.size()) {
    s_.resize(static_cast<size_t>(newLength));
  }
}

void CString::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(format, args);
  va_end(args);
}

void CString::FormatV(const char* format, va_list args) {
  if (!format) {
    s_.clear();
    return;
  }
  // Most texts fit a buffer on the stack: formatted once; a longer one is
  // formatted again into room of its measured size.
  char small[256];
  va_list copy;
  // The first pass uses up the list it is given, so it gets a copy and args stays fresh for the
  // second.
  va_copy(copy, args);
  int n = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (n < 0) {
    s_.clear();
    return;
  }
  // n leaves out the terminator: 255 characters still fit, 256 take the second pass.
  if (static_cast<size_t>(n) < sizeof small) {
    s_.assign(small, static_cast<size_t>(n));
    return;
  }
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(out.data(), out.size(), format, args);
  out.resize(static_cast<size_t>(n));
  // s_ is replaced only after formatting, so an argument may point into this string's own text.
  s_ = std::move(out);
}

BOOL CString::LoadString(UINT id) {
  std::string text;
  if (!mfc::LookupString(id, text)) {
    s_.clear();
    return FALSE;
  }
  s_ = std::move(text);
  return TRUE;
}

CString CString::Left(int count) const {
  if (count <= 0) return CString();
  return CString(s_.substr(0, static_cast<size_t>(count)));
}

CString CString::Right(int count) const {
  if (count <= 0) return CString();
  // Without the clamp the subtraction below would wrap: for "abc" and 5, n is 3 and the whole
  // string returns.
  size_t n = std::min(s_.size(), static_cast<size_t>(count));
  return CString(s_.substr(s_.size() - n));
}

CString CString::Mid(int first) const {
  if (first < 0) first = 0;
  if (static_cast<size_t>(first) >= s_.size()) return CString();
  return CString(s_.substr(static_cast<size_t>(first)));
}

CString CString::Mid(int first, int count) const {
  if (first < 0) first = 0;
  if (count <= 0 || static_cast<size_t>(first) >= s_.size()) return CString();
  return CString(s_.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

int CString::Find(char c, int start) const {
  if (start < 0 || static_cast<size_t>(start) >= s_.size()) return -1;
  size_t p = s_.find(c, static_cast<size_t>(start));
  return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::Find(const char* text, int start) const {
  // Unlike the character search, a start equal to the length is accepted, so an empty text is
  // found at the end.
  if (!text || start < 0 || static_cast<size_t>(start) > s_.size()) return -1;
  size_t p = s_.find(text, static_cast<size_t>(start));
  return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::ReverseFind(char c) const {
  size_t p = s_.rfind(c);
  return p == std::string::npos ? -1 : static_cast<int>(p);
}

void CString::MakeUpper() {
  for (char& c : s_) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

void CString::MakeLower() {
  for (char& c : s_) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

void CString::TrimLeft() {
  size_t i = 0;
  while (i < s_.size() && std::isspace(static_cast<unsigned char>(s_[i]))) ++i;
  s_.erase(0, i);
}

void CString::TrimRight() {
  while (!s_.empty() && std::isspace(static_cast<unsigned char>(s_.back()))) s_.pop_back();
}

int CString::Replace(const char* from, const char* to) {
  // An empty pattern would match at every position and the loop would never end.
  if (!from || !*from) return 0;
  std::string repl = to ? to : "";
  size_t flen = std::strlen(from);
  int count = 0;
  // The search resumes behind the inserted text, so replacing "a" with "aa" in "aba" ends with
  // "aabaa" and count 2.
  for (size_t p = s_.find(from); p != std::string::npos; p = s_.find(from, p + repl.size())) {
    s_.replace(p, flen, repl);
    ++count;
  }
  return count;
}

int CString::Compare(const char* other) const {
  // Stops at the first zero byte, whereas operator== between two CStrings compares their full
  // lengths.
  int r = std::strcmp(s_.c_str(), other ? other : "");
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int CString::CompareNoCase(const char* other) const {
  const char* a = s_.c_str();
  const char* b = other ? other : "";
  for (;; ++a, ++b) {
    int ca = std::tolower(static_cast<unsigned char>(*a));
    int cb = std::tolower(static_cast<unsigned char>(*b));
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
}
