// Platform stand-in: ReadResult, what a reader of outside input (a block
// description, a block text, an IL text, a project archive, a ladder
// matrix text) gives back: read, or refused with its numbered error (0 for
// a refusal whose text has no number), where in the input it stands (line
// and column) and the inserts of its text; or failed inside the library
// (no number, no text: the source line that found it). The reader that
// finds the fault says why, so that no caller works the reason out again.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace platform {

struct [[nodiscard]] ReadResult {
  bool refused = false;
  unsigned number = 0;  // the message number; 0: a refusal without one
  long line = 0;        // 1-based line of a text input; 0 for none
  std::vector<std::string> inserts;
  int sourceLine = 0;   // a failure of the library: the line that found it
  long column = 0;      // 1-based column on line of what was refused; 0 for none
  const char* reason = nullptr;  // a failure of the library: what was wrong (static text)

  bool Ok() const noexcept { return !refused; }
  // Not read for a fault of the library, not of the input.
  bool Internal() const noexcept { return refused && sourceLine != 0; }
  static ReadResult Read() { return {}; }
  // A refusal with its number, line and inserts.
  static ReadResult Refused(unsigned number, long line, std::vector<std::string> inserts) {
    return ReadResult{true, number, line, std::move(inserts)};
  }
  // The same at a column of that line.
  static ReadResult Refused(unsigned number, long line, long column,
                            std::vector<std::string> inserts) {
    ReadResult r = Refused(number, line, std::move(inserts));
    r.column = column;
    return r;
  }
  // A refusal without a number: its whole text is the one insert.
  static ReadResult Refused(std::string text, long line = 0) {
    return Refused(0, line, {std::move(text)});
  }
  // A failure of the library at this source line (nonzero), with what was
  // wrong (a static text, or null).
  static ReadResult Failed(int sourceLine, const char* reason = nullptr) {
    ReadResult r = Refused(0, 0, {});
    r.sourceLine = sourceLine;
    r.reason = reason;
    return r;
  }
  // The text of a refusal without a number.
  const std::string& Text() const {
    static const std::string kNone;
    return inserts.empty() ? kNone : inserts.front();
  }
};

}  // namespace platform
