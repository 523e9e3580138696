// datafileresult.h - platform stand-in: what a reader of the system's own
// data files (the instruction database and its image, the IL rule table,
// the message and language modules) gives back.
// Layer: platform stand-in, below both families' libraries.
//
// Read, or refused with the message number where the refusal has one, the
// place (the file, or the name standing for a text, and the line) and what
// is wrong. The reader says why and reports nothing; its caller reports
// what the result carries, once, and works nothing out again. The shape is
// the one of the libraries' readers of outside input (a number, a line, the
// text), with the file named: a data file's message names it.
#pragma once

#include <memory>
#include <string>
#include <utility>

namespace platform {

struct [[nodiscard]] DataFileResult {
  // The line of a fault no line names (a fault of the whole file, or of a
  // text without lines such as an image).
  static constexpr long kNoLine = -1;

  bool refused = false;
  unsigned number = 0;  // the message number; 0: a refusal without one
  std::string file;     // the file, or the name standing for a text; empty for none
  // The 1-based line, as the reader counts it: a reader that names a line
  // in every message gives a fault of the whole text as line 0.
  long line = kNoLine;
  std::string text;  // what is wrong

  bool Ok() const noexcept { return !refused; }
  explicit operator bool() const noexcept { return Ok(); }
  static DataFileResult Read() { return {}; }
  static DataFileResult Refused(std::string file, long line, std::string text,
                                unsigned number = 0) {
    return DataFileResult{true, number, std::move(file), line, std::move(text)};
  }
  // The message of a refusal: "FILE:LINE: TEXT", "FILE: TEXT" without a
  // line, the text alone without a file; empty when read.
  std::string Message() const {
    if (!refused) return std::string();
    if (file.empty()) return text;
    std::string message = file;
    if (line != kNoLine) message.append(":").append(std::to_string(line));
    return message.append(": ").append(text);
  }
};

// An object read from a data file (never null when read), or the refusal.
template <class T>
class [[nodiscard]] DataFileRead {
 public:
  DataFileRead(std::unique_ptr<T> value) : value_(std::move(value)) {}  // NOLINT: implicit
  DataFileRead(DataFileResult refused) : result_(std::move(refused)) {}  // NOLINT: implicit

  bool Ok() const noexcept { return value_ != nullptr; }
  explicit operator bool() const noexcept { return Ok(); }
  // The object read; null when refused.
  T* Get() const noexcept { return value_.get(); }
  // The object, handed over (null when refused).
  std::unique_ptr<T> Take() noexcept { return std::move(value_); }
  // Why it was refused; Ok() when read.
  const DataFileResult& Result() const noexcept { return result_; }

 private:
  std::unique_ptr<T> value_;
  DataFileResult result_;
};

}  // namespace platform
