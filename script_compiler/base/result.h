// script_compiler (library), base layer: Result, what a reader of outside
// input (a source file, an object library's directory) or the object writer
// gives back: its value, or the numbered failure with everything its message
// needs, so that the caller reports what it carries and never works out the
// reason afterwards (errno read again, a header tested a second time).
// Includes nothing of the compiler but the source position.
#pragma once

#include <string>
#include <utility>
#include <variant>

#include "base/sourcepos.h"

namespace pvrc {

// A numbered failure: the message id (base/msgid.h), the file it is about
// (as its message names it; empty for none), its place in the sources (line
// 0 for none) and the insert of its text (the reason or the name).
struct Failure {
  int id = 0;
  std::string file;
  SourcePos pos{};
  std::string text;
};

// The value of a read that needs none.
struct Done {};

template <class T = Done>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}            // NOLINT: implicit
  Result(Failure failure) : v_(std::in_place_index<1>, std::move(failure)) {}  // NOLINT

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(v_); }
  const T& value() const { return std::get<0>(v_); }
  T* operator->() { return &value(); }
  const Failure& failure() const { return std::get<1>(v_); }

 private:
  std::variant<T, Failure> v_;
};

}  // namespace pvrc
