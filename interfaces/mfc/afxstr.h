// Class-library subset (platform stand-in): CString, a byte string with the
// operations the libraries use (formatting, resource strings, slicing).
// Formatting is locale-independent: it never changes the process locale.
#pragma once

#include <cstdarg>
#include <string>

#include "mfc/afxtypes.h"

class CString {
 public:
  CString() = default;
  CString(const char* text) : s_(text ? text : "") {}  // NOLINT: implicit as in the class library
  CString(const char* text, int length)
      : s_(text ? std::string(text, length > 0 ? length : 0) : "") {}
  CString(char c, int repeat = 1) : s_(repeat > 0 ? repeat : 0, c) {}
  CString(const std::string& text) : s_(text) {}  // NOLINT

  CString& operator=(const char* text) {
    s_ = text ? text : "";
    return *this;
  }
  CString& operator+=(const CString& other) {
    s_ += other.s_;
    return *this;
  }
  CString& operator+=(const char* text) {
    if (text) s_ += text;
    return *this;
  }
  CString& operator+=(char c) {
    s_ += c;
    return *this;
  }

  operator const char*() const { return s_.c_str(); }  // NOLINT: the class library's conversion
  const char* GetString() const { return s_.c_str(); }
  const std::string& str() const { return s_; }

  int GetLength() const { return static_cast<int>(s_.size()); }
  bool IsEmpty() const { return s_.empty(); }
  void Empty() { s_.clear(); }
  char GetAt(int index) const { return s_.at(static_cast<size_t>(index)); }
  void SetAt(int index, char c) { s_.at(static_cast<size_t>(index)) = c; }
  char operator[](int index) const { return GetAt(index); }

  // A writable buffer of at least minLength characters; ReleaseBuffer ends
  // the string at newLength, or at its first zero byte when -1.
  char* GetBuffer(int minLength);
  void ReleaseBuffer(int newLength = -1);

  void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void FormatV(const char* format, va_list args);
  // Looks the id up in the class library's string-resource chain; false
  // (and an empty string) when no provider knows it.
  BOOL LoadString(UINT id);

  CString Left(int count) const;
  CString Right(int count) const;
  CString Mid(int first) const;
  CString Mid(int first, int count) const;
  int Find(char c, int start = 0) const;
  int Find(const char* text, int start = 0) const;
  int ReverseFind(char c) const;
  void MakeUpper();
  void MakeLower();
  void TrimLeft();
  void TrimRight();
  void Trim() {
    TrimRight();
    TrimLeft();
  }
  int Replace(const char* from, const char* to);
  int Compare(const char* other) const;
  int CompareNoCase(const char* other) const;

  friend CString operator+(const CString& a, const CString& b) { return CString(a.s_ + b.s_); }
  friend CString operator+(const CString& a, const char* b) { return CString(a.s_ + (b ? b : "")); }
  friend CString operator+(const char* a, const CString& b) { return CString((a ? a : "") + b.s_); }
  friend bool operator==(const CString& a, const CString& b) { return a.s_ == b.s_; }
  friend bool operator==(const CString& a, const char* b) { return a.s_ == (b ? b : ""); }
  friend bool operator!=(const CString& a, const CString& b) { return a.s_ != b.s_; }
  friend bool operator!=(const CString& a, const char* b) { return !(a == b); }
  friend bool operator<(const CString& a, const CString& b) { return a.s_ < b.s_; }

 private:
  std::string s_;
};
