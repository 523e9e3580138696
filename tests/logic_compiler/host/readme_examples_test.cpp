// readme_examples_test.cpp - the READMEs' examples work as printed: in the
// first-run section of the top README and the section of each library's own
// README listed below, every ```sh
// block runs (from a folder where build/ and examples/ stand as in the top
// folder) and every ```block block
// (a block in the text form) compiles, for the CPU its fence names after
// "block" (MOX-1L when none). Blocks fenced as ```text are
// synopses and are not run. Another library's section joins by adding its
// name to kSections.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/logicc_run.h"

namespace {

// ORDER README SECTIONS: the "<!-- library sections: NAME -->" markers and
// the README (from the top folder) each stands in.
struct Section {
  const char* name;
  const char* readme;
};
const Section kSections[] = {{"first run", "README.md"},
                             {"logic_compiler", "logic_compiler/README.md"},
                             {"script_compiler", "script_compiler/README.md"},
                             {"motion_compiler", "motion_compiler/README.md"}};

struct Example {
  std::string kind;  // "sh" or "block"
  std::string cpu;   // a block's CPU: the word after "block" on its fence, MOX-1L when none
  std::string body;
  int line = 0;  // of the opening fence
};

// The fenced blocks of one library section of the README.
std::vector<Example> Examples(const std::string& readme, const std::string& section) {
  const std::string marker = "<!-- library sections: " + section + " -->";
  const std::size_t start = readme.find(marker);
  if (start == std::string::npos) return {};
  std::size_t end = readme.find("<!-- library sections:", start + marker.size());
  if (end == std::string::npos) end = readme.size();
  std::vector<Example> examples;
  std::size_t pos = start;
  while ((pos = readme.find("\n```", pos)) != std::string::npos && pos < end) {
    const std::size_t info = pos + 4;
    const std::size_t eol = readme.find('\n', info);
    const std::size_t close = readme.find("\n```", eol);
    if (eol == std::string::npos || close == std::string::npos) break;
    Example e;
    e.kind = readme.substr(info, eol - info);
    if (e.kind.rfind("block ", 0) == 0) {
      e.cpu = e.kind.substr(6);
      e.kind = "block";
    }
    e.body = readme.substr(eol + 1, close - eol);
    e.line = static_cast<int>(std::count(readme.begin(), readme.begin() + pos, '\n')) + 2;
    if (e.kind == "sh" || e.kind == "block") examples.push_back(e);
    pos = close + 4;
  }
  return examples;
}

TEST(ReadmeExamples, EveryExampleOfTheListedSectionsWorksAsPrinted) {
  const std::filesystem::path build = std::filesystem::path(PLC_LOGICC).parent_path().parent_path();
  for (const Section& section : kSections) {
    SCOPED_TRACE(section.name);
    const std::string readme =
        logicc_test::Slurp(std::string(PLC_SOURCE_DIR) + "/" + section.readme);
    ASSERT_FALSE(readme.empty()) << section.readme;
    const std::vector<Example> examples = Examples(readme, section.name);
    EXPECT_FALSE(examples.empty()) << "no examples in the section";
    for (const Example& e : examples) {
      SCOPED_TRACE(std::string(section.readme) + ":" + std::to_string(e.line));
      logicc_test::Folder f;
      std::filesystem::create_directory_symlink(build, f / "build");
      std::filesystem::create_directory_symlink(std::string(PLC_SOURCE_DIR) + "/examples",
                                                f / "examples");
      std::string script;
      if (e.kind == "sh") {
        script = e.body;
      } else {
        logicc_test::Spit(f / "example.blk", e.body);
        script = "build/bin/logicc compile --cpu " + (e.cpu.empty() ? "MOX-1L" : e.cpu) +
                 " -o out example.blk\n";
      }
      logicc_test::Spit(f / "example.sh", "set -e\n" + script);
      const std::string command = "cd '" + f.path() + "' && PLC_DATA_DIR='" + PLC_DATA_DIR +
                                  "' bash example.sh > example.out 2>&1";
      const int status = std::system(command.c_str());
      EXPECT_EQ(status, 0) << e.body << "\n---\n" << logicc_test::Slurp(f / "example.out");
    }
  }
}

}  // namespace
