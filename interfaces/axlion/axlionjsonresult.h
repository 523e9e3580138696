// Drive-object library, JSON files: what the readers of the defaults file
// and the program file give back (layer: platform stand-in): the object
// read, or the numbered refusal with its place in the file and the inserts
// of its text. The reader that finds the fault says why; the caller reports
// what the result carries, once, and works nothing out again.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace axlion::json {

// The refusals, numbered; each number has one text (Refusal::Text), the
// inserts in the order given.
enum class Problem : int {
  kNone = 0,
  kNotJson = 1,              // not valid JSON: DETAIL at line L, column C (DETAIL)
  kTooDeep = 2,              // nested deeper than N levels (N)
  kExpectedObject = 3,       // expected an object
  kExpectedArray = 4,        // expected an array
  kExpectedStatements = 5,   // expected an array of statements
  kExpectedArrayOrNull = 6,  // expected an array or null
  kExpectedString = 7,       // expected a string
  kExpectedInteger = 8,      // expected an integer from MIN to MAX (MIN, MAX)
  kExpectedFlag = 9,         // expected true or false
  kMissing = 10,             // missing
  kUnknownField = 11,        // unknown field
  // Not the file's fault: the reader failed (no memory); its reason (REASON).
  kFailed = 12,
};

// A refusal and where in the file it stands.
struct Refusal {
  Problem number = Problem::kNone;
  // The field path ("[3].DriveStms[0].Axis", "AxisNames.Names[2]"); empty
  // for the whole document (and for kFailed, which has no place).
  std::string field;
  // The 1-based line and column of a syntax error (kNotJson); 0 for others.
  long line = 0;
  long column = 0;
  std::vector<std::string> inserts;

  // "FIELD: problem", "(document): problem" for the whole document, the
  // reason alone for kFailed.
  std::string Text() const;
  // The message naming the file: "FILE: " and the text.
  std::string Message(const std::string& fileName) const { return fileName + ": " + Text(); }
};

// The object read (never null), or the refusal.
template <class T>
class [[nodiscard]] ReadResult {
 public:
  ReadResult(std::shared_ptr<T> value) : value_(std::move(value)) {}  // NOLINT: implicit
  ReadResult(Refusal refusal) : refusal_(std::move(refusal)) {}       // NOLINT: implicit

  bool Ok() const noexcept { return value_ != nullptr; }
  explicit operator bool() const noexcept { return Ok(); }
  // The object read; null when refused.
  const std::shared_ptr<T>& Value() const noexcept { return value_; }
  // Why it was refused; number kNone when read.
  const Refusal& Refused() const noexcept { return refusal_; }

 private:
  std::shared_ptr<T> value_;
  Refusal refusal_;
};

}  // namespace axlion::json
