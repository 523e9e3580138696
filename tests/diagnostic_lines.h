// What the host tests of all three libraries share about the diagnostics
// the hosts print.
#pragma once

#include <cstddef>
#include <string>

namespace plc_test {

// The diagnostics of a standard error without the source and caret lines
// printed under them ("    3 | text", "      |   ^"): what the tests of
// the messages compare; the raw text stays for the tests of those lines.
inline std::string WithoutSourceLines(const std::string& err) {
  std::string kept;
  for (std::size_t start = 0; start < err.size();) {
    std::size_t end = err.find('\n', start);
    end = end == std::string::npos ? err.size() : end + 1;
    const std::string line = err.substr(start, end - start);
    start = end;
    const bool source = line.size() >= 8 && line.compare(5, 3, " | ") == 0 &&
                        line.find_first_not_of(" 0123456789") == 6;
    const bool caret = line.rfind("      |", 0) == 0;
    if (!source && !caret) kept += line;
  }
  return kept;
}

}  // namespace plc_test
