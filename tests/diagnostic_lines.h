// What the host tests of all three libraries share about the diagnostics
// the hosts print: their lines, and the SARIF logs checked against the
// schema.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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

// Checks SARIF logs against the SARIF 2.1.0 schema shipped with the tests
// (python3-jsonschema, installed by scripts/setup.sh test), all in one run
// of the validator: "" when all are valid, else the validator's reasons.
inline std::string SarifProblem(const std::vector<std::filesystem::path>& logs) {
  const std::string script = std::string(PLC_SOURCE_DIR) + "/tests/interfaces/data/validate_sarif.py";
  const std::string why = logs.at(0).string() + ".why";
  std::string files;
  for (const std::filesystem::path& log : logs) files += " '" + log.string() + "'";
  const std::string command =
      "for py in python3 /usr/bin/python3; do if $py -c 'import jsonschema' 2>/dev/null; then "
      "exec $py '" + script + "'" + files + " 2>'" + why +
      "'; fi; done; echo 'no python3-jsonschema' >'" + why + "'; exit 3";
  if (std::system(command.c_str()) == 0) return "";
  std::ifstream in(why, std::ios::binary);
  return "invalid SARIF log: " + std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace plc_test
