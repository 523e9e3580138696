// logicc host: the newer family's commands. The main host (logicc.cpp)
// hands every argument after the program name here when IsVeskCommand
// accepts the first one:
//   logicc vesk-pdt [-o DIR] BLOCK.txt [BLOCK.il]
//                                               .pdt, .lnk and .fix of a block
//                                               (of an ST block: with its IL)
//   logicc vesk-ext [-o DIR] BLOCK.txt IMAGE    .ext of an external C block
// The files go to DIR/logic/LDPROG1/<name>/ (a downloadable block to
// DIR/_MAIN/); DIR defaults to the description's folder.
#include "logicc_vesk.h"

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "logicc_cli.h"
#include "vesk/evesk_compiler.h"

bool IsVeskCommand(const char* name) {
  return name && (std::strcmp(name, "vesk-pdt") == 0 || std::strcmp(name, "vesk-ext") == 0);
}

int LogiccVeskMain(int argc, char** argv) {
  using namespace logicc;
  const std::string command = argv[0];
  static constexpr char kPdtUsage[] =
      "usage: logicc vesk-pdt [-o DIR] BLOCK.txt [BLOCK.il]\n"
      "  writes DIR/logic/LDPROG1/<name>/<name>.pdt, .lnk and .fix (DIR defaults\n"
      "  to the description's folder)\n";
  static constexpr char kExtUsage[] =
      "usage: logicc vesk-ext [-o DIR] BLOCK.txt IMAGE\n"
      "  writes DIR/logic/LDPROG1/<name>/<name>.ext\n";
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
  if (ext ? words.size() != 2 : (words.empty() || words.size() > 2))
    return UsageError(command, ext ? "expected BLOCK.txt IMAGE" : "expected BLOCK.txt [BLOCK.il]");
  if (outDir == "-") return UsageError(command, "-o names a folder, not standard output");
  for (const std::string& w : words)
    if (w == "-") return UsageError(command, "the inputs are named files, not '-'");
  // The library is handed an absolute folder: it builds the paths of its
  // outputs from it.
  if (outDir.empty()) {
    const std::size_t slash = words[0].rfind('/');
    outDir = slash == std::string::npos ? "." : slash == 0 ? "/" : words[0].substr(0, slash);
  }
  // The inputs are measured before the library reads them (a description
  // is a few lines, an image at most a package's size and more).
  constexpr std::size_t kMaxInputBytes = 16u << 20;
  for (const std::string& w : words) {
    std::string reason;
    if (!CheckInputSize(w, kMaxInputBytes, reason)) return FileError(w, reason);
  }
  // The files the library will write (DIR/logic/LDPROG1/NAME/NAME.pdt,
  // .lnk, .fix or .ext; a downloadable block's DIR/_MAIN/_MAIN.*) are
  // compared with the inputs before anything is written.
  std::string text, reason, name;
  if (ReadInput(words[0], kMaxInputBytes, text, reason)) {
    std::istringstream lines(text);
    for (std::string line, key; std::getline(lines, line);) {
      std::istringstream fields(line);
      if (fields >> key && key == "name") {
        fields >> name;
        break;
      }
    }
  }
  if (!name.empty()) {
    std::vector<std::string> outputs;
    for (const std::string& base :
         {outDir + "/logic/LDPROG1/" + name + "/" + name, outDir + "/_MAIN/_MAIN"})
      for (const char* ext : {".pdt", ".lnk", ".fix", ".ext"}) outputs.push_back(base + ext);
    if (!CheckOutputs(words, outputs)) return kExitUsage;
  }
  if (!MakeOutputFolder(outDir)) return kExitUsage;
  outDir = Absolute(outDir);
  std::vector<std::string> args{command, "-o", outDir};
  args.insert(args.end(), words.begin(), words.end());
  std::vector<const char*> pointers;
  for (const std::string& a : args) pointers.push_back(a.c_str());
  std::string out, err;
  const int code = VeskCommand(static_cast<int>(pointers.size()), pointers.data(), out, err);
  std::fputs(out.c_str(), stdout);
  // The library's lines in the one diagnostic form: "FILE:LINE: text"
  // becomes "FILE:LINE: error: text", "error N: text" is the block's and
  // gets the description's name.
  for (std::size_t start = 0; start < err.size();) {
    std::size_t end = err.find('\n', start);
    if (end == std::string::npos) end = err.size();
    const std::string line = err.substr(start, end - start);
    start = end + 1;
    const std::size_t colon = line.find(':');
    const std::size_t second = colon == std::string::npos ? colon : line.find(": ", colon + 1);
    const bool located = second != std::string::npos && second > colon + 1 &&
                         line.find_first_not_of("0123456789", colon + 1) == second;
    if (line.rfind("error ", 0) == 0)
      std::fprintf(stderr, "%s: %s\n", words[0].c_str(), line.c_str());
    else if (located && line.compare(second + 2, 6, "error ") != 0)
      std::fprintf(stderr, "%s: error: %s\n", line.substr(0, second).c_str(),
                   line.c_str() + second + 2);
    else
      std::fprintf(stderr, "%s\n", line.c_str());
  }
  return code;
}
