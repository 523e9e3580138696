// logicc host: the newer family's commands. The main host (logicc.cpp)
// hands every argument after the program name here when IsVeskCommand
// accepts the first one:
//   logicc vesk-pdt [-o DIR] BLOCK.txt [BLOCK.il] [BLOCK.txt [BLOCK.il]]...
//                                               .pdt, .lnk and .fix of each block
//                                               (of an ST block: with its IL, the
//                                               word after it ending in .il)
//   logicc vesk-ext [-o DIR] BLOCK.txt IMAGE    .ext of an external C block
// The files go to DIR/logic/LDPROG1/<name>/ (a downloadable block to
// DIR/_MAIN/); DIR defaults to the first description's folder. A run of
// several blocks writes all of their files or none.
#include "logicc_vesk.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "logicc_cli.h"
#include "platform/diagnostics.h"
#include "platform/stagedfile.h"
#include "text/evesk_inputlimits.h"
#include "vesk/evesk_compiler.h"
#include "host/evesk_command.h"

bool IsVeskCommand(const char* name) {
  return name && (std::strcmp(name, "vesk-pdt") == 0 || std::strcmp(name, "vesk-ext") == 0);
}

namespace {

// One block of a vesk-pdt run: its description and, for an ST block, its IL
// (of vesk-ext: the image), each read once here and handed over as bytes,
// so that a pipe or FIFO serves as an input.
struct VeskBlock {
  std::string description, il;
  std::string descriptionBytes, ilBytes;
};

bool IsILText(const std::string& word) {
  return word.size() > 3 && word.compare(word.size() - 3, 3, ".il") == 0;
}

// The block name and the downloadable flag a description gives (the
// library parses the same bytes and reports their mistakes): the first
// "name" line's word, and whether the last "downloadable" line with a word
// has 1 (in the number forms strtol reads). Words are parted by white space
// as a stream reads them; lines by '\n'.
void DescribedBlock(std::string_view text, std::string& name, bool& downloadable) {
  constexpr std::string_view kSpace = " \t\n\v\f\r";
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    // The line's next word (empty when none is left).
    auto word = [&]() {
      const std::size_t from = line.find_first_not_of(kSpace);
      if (from == std::string_view::npos) return std::string_view();
      const std::size_t to = std::min(line.find_first_of(kSpace, from), line.size());
      const std::string_view w = line.substr(from, to - from);
      line.remove_prefix(to);
      return w;
    };
    const std::string_view key = word();
    if (key == "name" && name.empty()) {
      name = word();
    } else if (key == "downloadable") {
      if (const std::string_view flag = word(); !flag.empty())
        downloadable = std::strtol(std::string(flag).c_str(), nullptr, 0) == 1;
    }
  }
}

// The library's lines in the one diagnostic form: "FILE:LINE: text"
// becomes "FILE:LINE: error: text", "error N: text" (or "warning N: ...")
// is the block's and gets the description's name; a file the system
// refused to take is the run's (its text names the file). Returns whether
// a line named a place in an input (a mistake in it, not a file that
// cannot be read); writeFailed tells whether a file could not be written.
bool ShowErrors(const std::string& err, const std::string& description, bool& writeFailed) {
  bool located = false;
  for (std::size_t start = 0; start < err.size();) {
    std::size_t end = err.find('\n', start);
    if (end == std::string::npos) end = err.size();
    const std::string line = err.substr(start, end - start);
    start = end + 1;
    platform::diag::Diagnostic d;
    if (platform::diag::Parse(line, d)) {
      const bool unwritten = logicc::IsWriteFailure(d.number);
      writeFailed = writeFailed || unwritten;
      if (unwritten) d.file.clear();
      else if (d.file.empty()) d.file = description;
      located = located || d.line > 0;
      platform::diag::Emit(d);
      continue;
    }
    const std::size_t colon = line.find(':');
    const std::size_t second = colon == std::string::npos ? colon : line.find(": ", colon + 1);
    const bool place = second != std::string::npos && second > colon + 1 &&
                       line.find_first_not_of("0123456789", colon + 1) == second;
    located = located || place;
    if (place)
      logicc::Diagnostic(line.substr(0, second) + ": error: " + line.substr(second + 2));
    else
      logicc::Diagnostic(line);
  }
  return located;
}

// What the library tells of a block that went well: its warnings always
// (on standard error), the rest (features, transitions, coils, the CRC)
// with --verbose, each line after `lead`. Of a block that failed with no
// error said (the library puts an internal error on its output pane as a
// plain line), every line is an error of the description.
void ShowOutput(const std::string& out, const std::string& lead, const std::string& description,
                bool failedUnsaid) {
  std::string lines;
  if (logicc::g_verbose) lines.reserve(out.size());
  for (std::size_t start = 0; start < out.size();) {
    std::size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    const std::string_view line(out.data() + start, end - start);
    start = end + 1;
    // A diagnostic has a ':' after its kind: a line without one (a feature
    // line, most of them) is no diagnostic and is not parsed.
    platform::diag::Diagnostic d;
    if (line.find(':') != std::string_view::npos && platform::diag::Parse(std::string(line), d)) {
      if (d.file.empty()) d.file = description;
      platform::diag::Emit(d);
    } else if (failedUnsaid && !line.empty()) {
      platform::diag::Diagnostic e;
      e.file = description;
      e.text = line;
      platform::diag::Emit(e);
    } else if (logicc::g_verbose) {
      lines.append(lead).append(line).append("\n");
    }
  }
  std::fwrite(lines.data(), 1, lines.size(), stdout);
}

// A file of the run the system refused to take when the batch puts them in
// place: the library's form of it ("logicc: error 13900: Unable to write
// the output file FILE: REASON."), exit 2.
int VeskWriteError(const std::string& path, int error) {
  CString text;
  SornFormatError(TOLV_OUTPUT_FILE_WRITE_FAILED, 0, text, "s",
                  (path + ": " + platform::ErrorText(error)).c_str());
  logicc::Diagnostic("logicc: error " + std::to_string(TOLV_OUTPUT_FILE_WRITE_FAILED) + ": " +
                     text.GetString());
  return logicc::kExitUsage;
}

// What a step below returns to go on (any other value is the run's exit
// status).
constexpr int kGoOn = -1;

// The blocks the words name: of vesk-ext the description and its image,
// of vesk-pdt each description with the IL text (.il) that follows it.
int BlocksOfWords(const std::string& command, bool ext, const std::vector<std::string>& words,
                  std::vector<VeskBlock>& blocks) {
  if (ext) {
    blocks.push_back({words[0], words[1], {}, {}});
    return kGoOn;
  }
  for (const std::string& w : words) {
    if (!IsILText(w)) {
      blocks.push_back({w, {}, {}, {}});
      continue;
    }
    if (blocks.empty() || !blocks.back().il.empty())
      return logicc::UsageError(command,
                                w + ": an IL text (.il) follows the description of its block");
    blocks.back().il = w;
  }
  return kGoOn;
}

// Each input read once, here, measured by the library's limits before it
// is read (a description or IL text is a few pages, an image at most a
// package's size and more).
int ReadBlocks(std::vector<VeskBlock>& blocks, bool ext) {
  for (VeskBlock& b : blocks) {
    std::string reason;
    if (!logicc::ReadInput(b.description, kVeskMaxTextBytes, b.descriptionBytes, reason))
      return logicc::FileError(b.description, reason);
    if (!b.il.empty() && !logicc::ReadInput(b.il, ext ? kVeskMaxImageBytes : kVeskMaxTextBytes,
                                            b.ilBytes, reason))
      return logicc::FileError(b.il, reason);
  }
  return kGoOn;
}

// The files the library will write (DIR/logic/LDPROG1/NAME/NAME.pdt,
// .lnk, .fix or .ext; a downloadable block's DIR/_MAIN/_MAIN.*) are
// compared with the inputs before anything is written; two descriptions
// of one block are refused.
int CheckBlockOutputs(const std::vector<VeskBlock>& blocks, const std::string& outDir,
                      const std::vector<std::string>& words) {
  std::vector<std::string> outputs;
  std::map<std::string, std::string> byTarget;  // the block's folder -> its description
  for (const VeskBlock& b : blocks) {
    std::string name;
    bool downloadable = false;
    DescribedBlock(b.descriptionBytes, name, downloadable);
    if (name.empty()) continue;
    for (const char* suffix : {".pdt", ".lnk", ".fix", ".ext"})
      outputs.push_back(outDir + "/logic/LDPROG1/" + name + "/" + name + suffix);
    const std::string target = downloadable ? "_MAIN" : "logic/LDPROG1/" + name;
    const auto [at, added] = byTarget.emplace(target, b.description);
    if (!added) {
      logicc::Error(b.description + ": block " + name + " is also described by " + at->second +
                    ": both would write " + outDir + "/" + target + "; nothing written");
      return logicc::kExitUsage;
    }
  }
  if (!byTarget.empty())
    for (const char* suffix : {".pdt", ".lnk", ".fix", ".ext"})
      outputs.push_back(outDir + "/_MAIN/_MAIN" + suffix);
  if (!logicc::CheckOutputs(words, outputs)) return logicc::kExitUsage;
  return kGoOn;
}

// Compiles the blocks in turn into the absolute folder outDir and shows
// what the library said of each. Several blocks are written together: a
// refused block leaves every file of the run as it was. One block stands
// alone: what the library placed (its files together) is placed, also
// when it reported errors. Either way the files are placed by one batch,
// which makes them lasting in one step and flushes their folder once. The
// blocks' texts are handed to the library (blocks keeps their names).
int CompileBlocks(const std::string& command, const std::string& outDir,
                  std::vector<VeskBlock>& blocks) {
  using namespace logicc;
  platform::StagedBatch batch;
  int status = kExitOk;
  for (VeskBlock& b : blocks) {
    // Each block's texts are handed over, not copied: they are not read again.
    std::vector<VeskCommandInput> inputs;
    inputs.push_back({b.description, std::move(b.descriptionBytes)});
    if (!b.il.empty()) inputs.push_back({b.il, std::move(b.ilBytes)});
    std::string out, err;
    // The run ends after its blocks: their documents go with the process.
    const int code = VeskCommandOnInputs(command, outDir, inputs, out, err, true);
    // Each line of a run of several blocks says which block it is about.
    ShowOutput(out, blocks.size() == 1 ? std::string() : b.description + ": ", b.description,
               code != kExitOk && err.empty());
    // A mistake at a place in an input (a line of the description, the IL
    // or the matrix) is the input's, not a failure of the run.
    bool writeFailed = false;
    const bool located = ShowErrors(err, b.description, writeFailed);
    status = std::max(status, writeFailed                       ? kExitUsage
                              : code == kExitUsage && located ? kExitRefused
                                                              : code);
  }
  if (status != kExitOk && blocks.size() > 1) {
    if (batch.Count() > 0) Diagnostic("logicc: note: no block file of this run was written");
    return status;
  }
  if (!batch.CommitAll()) return VeskWriteError(batch.FailedTarget(), batch.Error());
  return status;
}

}  // namespace

int LogiccVeskMain(int argc, char** argv) {
  using namespace logicc;
  const std::string command = argv[0];
  static constexpr char kPdtUsage[] =
      "usage: logicc vesk-pdt [-o DIR] [-v] BLOCK.txt [BLOCK.il] [BLOCK.txt [BLOCK.il]]...\n"
      "  writes DIR/logic/LDPROG1/<name>/<name>.pdt, .lnk and .fix of each block (DIR\n"
      "  defaults to the first description's folder); the word after a description\n"
      "  is its IL when it ends in .il\n"
      "  -v, --verbose  print what the compile reports of each block (size,\n"
      "                 features, CRC)\n";
  static constexpr char kExtUsage[] =
      "usage: logicc vesk-ext [-o DIR] [-v] BLOCK.txt IMAGE\n"
      "  writes DIR/logic/LDPROG1/<name>/<name>.ext\n"
      "  -v, --verbose  print what the compile reports of the package\n";
  std::string outDir;
  CommandLine line{command.c_str(),
                   command == "vesk-ext" ? kExtUsage : kPdtUsage,
                   {{"output", required_argument, nullptr, 'o'}},
                   [&](int, const char* arg) {
                     outDir = arg;
                     return true;
                   }};
  std::vector<std::string> words;
  if (const int parsed = Parse(line, argc, argv, words); parsed >= 0) return parsed;
  const bool ext = command == "vesk-ext";
  if (ext ? words.size() != 2 : words.empty())
    return UsageError(command, ext ? "expected BLOCK.txt IMAGE" : "expected BLOCK.txt [BLOCK.il]");
  if (outDir == "-") return UsageError(command, "-o names a folder, not standard output");
  for (const std::string& w : words)
    if (w == "-") return UsageError(command, "the inputs are named files, not '-'");
  std::vector<VeskBlock> blocks;
  if (const int status = BlocksOfWords(command, ext, words, blocks); status != kGoOn)
    return status;
  // The library is handed an absolute folder: it builds the paths of its
  // outputs from it.
  if (outDir.empty()) {
    const std::size_t slash = words[0].rfind('/');
    outDir = slash == std::string::npos ? "." : slash == 0 ? "/" : words[0].substr(0, slash);
  }
  if (const int status = ReadBlocks(blocks, ext); status != kGoOn) return status;
  if (const int status = CheckBlockOutputs(blocks, outDir, words); status != kGoOn) return status;
  if (!MakeOutputFolder(outDir)) return kExitUsage;
  return CompileBlocks(command, Absolute(outDir), blocks);
}
