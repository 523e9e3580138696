// Drive-object library, JSON files: making the refusals of a malformed file
// and the field paths they name (layer: platform stand-in), shared by the
// readers of the defaults file and the program file. A reader throws the
// Refusal where it finds the fault and returns it as its result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <utility>

#include "axlion/axlionjson.h"
#include "axlion/axlionjsonresult.h"
#include "axlion/jsoncursor.h"

namespace axlion::json {

inline std::string Join(const std::string& path, const std::string& key) {
  return path.empty() ? key : path + "." + key;
}

inline std::string Index(const std::string& path, std::size_t i) {
  return path + "[" + std::to_string(i) + "]";
}

// A refusal of the field (empty: the whole document) without inserts.
inline Refusal Refused(Problem number, std::string field) {
  Refusal r;
  r.number = number;
  r.field = std::move(field);
  return r;
}

inline Refusal NotAnInteger(const std::string& field, int64_t minimum, int64_t maximum) {
  Refusal r = Refused(Problem::kExpectedInteger, field);
  r.inserts = {std::to_string(minimum), std::to_string(maximum)};
  return r;
}

// A syntax error of the text, at its line and column.
inline Refusal NotJson(const JsonCursor::SyntaxError& e) {
  Refusal r = Refused(Problem::kNotJson, "");
  r.line = e.line;
  r.column = e.column;
  r.inserts = {e.what};
  return r;
}

inline Refusal TooDeep() {
  Refusal r = Refused(Problem::kTooDeep, "");
  r.inserts = {std::to_string(kMaxDepth)};
  return r;
}

// A failure of the reader, not of the file (no memory): its reason.
inline Refusal Failed(const std::exception& e) {
  Refusal r = Refused(Problem::kFailed, "");
  r.inserts = {e.what()};
  return r;
}

}  // namespace axlion::json
