// Automation run-time error: platform stand-in (layer: platform stand-in).
// The automation runtime reports failures such as a subscript out of range
// or an overflow as a numbered run-time error with a description. This
// header is that error as a C++ exception; it must not include anything of
// the compilers.
#pragma once

#include <stdexcept>
#include <string>

namespace automation {

// The run-time error numbers the stand-ins raise.
enum RuntimeErrorNumber : long {
  kErrInvalidCall = 5,        // invalid procedure call or argument
  kErrOverflow = 6,           // value does not fit its type
  kErrOutOfMemory = 7,        // allocation failed
  kErrSubscript = 9,          // subscript out of range
  kErrTypeMismatch = 13,      // text is not a number
  kErrObjectNotSet = 91,      // object reference is missing
  kErrDuplicateKey = 457,     // key already used in a collection
};

class RuntimeError : public std::runtime_error {
 public:
  RuntimeError(long number, const std::string& description)
      : std::runtime_error(description), number_(number) {}
  long Number() const noexcept { return number_; }

 private:
  long number_;
};

}  // namespace automation
