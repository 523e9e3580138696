// The compile of a described block, the library's interface on parsed
// input: a description read with the library's reader and compiled writes
// what logicc's vesk-pdt and vesk-ext write for the same files (the same
// report, diagnostics and bytes, for the shipped examples and refused
// blocks alike), and inputs the road does not take are refused.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "host/evesk_command.h"
#include "text/evesk_description.h"
#include "text/evesk_inputlimits.h"
#include "vesk/run/evesk_run.h"

namespace {

namespace vesk = logic_compiler::vesk;
namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Every file under folder, by its path from there, with its bytes.
std::map<std::string, std::string> FilesUnder(const fs::path& folder) {
  std::map<std::string, std::string> files;
  if (!fs::exists(folder)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file())
      files[fs::relative(entry.path(), folder).string()] = ReadFile(entry.path());
  return files;
}

class VeskRun : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vesk_run_XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  void TearDown() override { fs::remove_all(dir_); }
  struct Outcome {
    int status = 0;
    std::string out, err;
    std::map<std::string, std::string> files;
  };
  // The command on the inputs, into a folder of its own.
  Outcome Command(const std::string& command, const std::vector<VeskCommandInput>& inputs) {
    Outcome o;
    const std::string folder = dir_ + "/command";
    fs::remove_all(folder);
    o.status = VeskCommandOnInputs(command, folder, inputs, o.out, o.err);
    o.files = FilesUnder(folder);
    return o;
  }
  // The description read, then compiled through the library's interface.
  Outcome Parsed(const std::string& command, const std::vector<VeskCommandInput>& inputs) {
    Outcome o;
    const std::string folder = dir_ + "/parsed";
    fs::remove_all(folder);
    vesk::BlockDescription desc;
    const logic_compiler::ReadResult read = vesk::ReadBlockDescription(inputs[0].bytes, desc);
    if (!read.Ok()) {
      o.status = 2;
      o.err = vesk::DescriptionRefusal(inputs[0].path, read.line, read.number, read.inserts);
      return o;
    }
    vesk::VeskSources sources;
    sources.descriptionPath = inputs[0].path;
    if (inputs.size() == 2) (command == "vesk-ext" ? sources.image : sources.il) = &inputs[1];
    vesk::VeskOptions options;
    options.outDir = folder;
    o.status = vesk::CompileDescribedBlock(desc, sources, options, o.out, o.err);
    o.files = FilesUnder(folder);
    return o;
  }
  std::string dir_;
};

TEST_F(VeskRun, AParsedDescriptionCompilesAsTheCommandDoes) {
  const std::string examples = std::string(PLC_SOURCE_DIR) + "/examples/logic_compiler/vesk/";
  struct Case {
    const char* command;
    std::vector<std::string> files;
  } cases[] = {
      {"vesk-pdt", {"pump.txt"}},
      {"vesk-pdt", {"motor_fb.txt"}},
      {"vesk-pdt", {"conveyor.txt"}},
      {"vesk-pdt", {"tank.txt", "tank.il"}},
      {"vesk-pdt", {"mixer.txt", "mixer.il"}},
      {"vesk-ext", {"filter.txt", "filter.bin"}},
      {"vesk-pdt", {"filter.txt"}},       // an external C block on the .pdt road: refused
      {"vesk-pdt", {"conveyor.txt", "tank.il"}},  // a ladder block with IL: refused
  };
  for (const Case& c : cases) {
    std::vector<VeskCommandInput> inputs;
    for (const std::string& f : c.files) inputs.push_back({examples + f, ReadFile(examples + f)});
    const Outcome command = Command(c.command, inputs);
    const Outcome parsed = Parsed(c.command, inputs);
    const std::string what = std::string(c.command) + " " + c.files[0];
    EXPECT_EQ(parsed.status, command.status) << what << "\n" << command.err;
    EXPECT_EQ(parsed.err, command.err) << what;
    EXPECT_EQ(parsed.out.size(), command.out.size()) << what;
    EXPECT_EQ(parsed.files, command.files) << what;
    EXPECT_EQ(command.files.empty(), command.status != 0) << what;
  }
}

TEST_F(VeskRun, InputsTheRoadDoesNotTakeAreRefused) {
  vesk::BlockDescription desc;
  ASSERT_TRUE(vesk::ReadBlockDescription("name A\ntype 9\n", desc).Ok());
  const vesk::VeskInput il{"a.il", "return\n"}, image{"a.bin", "x"};
  vesk::VeskOptions options;
  options.outDir = dir_;
  std::string out, err;
  vesk::VeskSources both{dir_ + "/a.txt", &il, &image};
  EXPECT_EQ(vesk::CompileDescribedBlock(desc, both, options, out, err), 2);
  EXPECT_NE(err.find("an IL text and a C image"), std::string::npos) << err;
  err.clear();
  const vesk::VeskInput large{"big.il", std::string(kVeskMaxTextBytes + 1, '#')};
  vesk::VeskSources tooLarge{dir_ + "/a.txt", &large, nullptr};
  EXPECT_EQ(vesk::CompileDescribedBlock(desc, tooLarge, options, out, err), 2);
  EXPECT_EQ(err, "big.il: error: larger than " + std::to_string(kVeskMaxTextBytes) + " bytes\n");
  EXPECT_FALSE(fs::exists(dir_ + "/logic"));
}

// A relative output folder is made with every missing folder, as the
// host's -o makes it (the first name of the path too, short names too); a
// folder that cannot be made is 13902 about that folder, not about a rung.
TEST_F(VeskRun, RelativeOutputFoldersAreMadeWhole) {
  const std::string examples = std::string(PLC_SOURCE_DIR) + "/examples/logic_compiler/vesk/";
  vesk::BlockDescription desc;
  ASSERT_TRUE(vesk::ReadBlockDescription(ReadFile(examples + "conveyor.txt"), desc).Ok());
  const fs::path before = fs::current_path();
  fs::current_path(dir_);
  struct Back {
    fs::path to;
    ~Back() { fs::current_path(to); }
  } back{before};
  std::ofstream(dir_ + "/plain") << "a file";
  for (const char* folder : {"rel1/a", "./x/y", "ab", "/cd", "e/f/g/h/"}) {
    vesk::VeskOptions options;
    options.outDir = folder[0] == '/' ? dir_ + folder : folder;
    vesk::VeskSources sources;
    sources.descriptionPath = examples + "conveyor.txt";
    std::string out, err;
    EXPECT_EQ(vesk::CompileDescribedBlock(desc, sources, options, out, err), 0) << folder << err;
    EXPECT_EQ(FilesUnder(options.outDir).size(), 3u) << folder;
  }
  vesk::VeskOptions options;
  options.outDir = "plain/sub";
  vesk::VeskSources sources;
  sources.descriptionPath = examples + "conveyor.txt";
  std::string out, err;
  // (The block's error: logicc makes it exit 2, a file that cannot be written.)
  EXPECT_EQ(vesk::CompileDescribedBlock(desc, sources, options, out, err), 1) << err;
  EXPECT_EQ(err, "error 13902: Unable to create the output folder plain: Not a directory.\n");
  EXPECT_EQ(err.find("rung"), std::string::npos) << err;
}

}  // namespace
