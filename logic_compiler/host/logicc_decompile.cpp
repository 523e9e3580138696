// logicc_decompile.cpp - the "decompile" command of the logicc host: reads
// a block file of the older family for a named CPU definition into the
// document model through the list inserter and prints the block in the
// block text form (blocktext.h).
// Layer: host (logic_compiler/host).
//
//   logicc decompile --cpu NAME [-o TEXTFILE] BLOCKFILE
//
// The block is named after the file (its stem); it is a subroutine when the
// file's preamble says so, else the main block. Exit status: 0 done, 1 the
// decompiler refused the file (its numbered errors on standard error) or
// skipped instructions it does not deal with (the text lacks them), 2
// usage, an unreadable file or a block the text form cannot hold (an
// external C image).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "blocktext.h"
#include "data/builder.h"
#include "decompile/ebin_decompilelistinserter.h"
#include "platform/stagedfile.h"
#include "sorn/instructionset.h"
#include "sorn/sorn.h"

namespace logicc {

namespace {

constexpr int kExitOk = 0, kExitRefused = 1, kExitUsage = 2;

// Preamble fields that name the block's kind (the 24-byte software header).
constexpr std::size_t kPreambleMagic = 4, kPreambleBlockType = 2, kPreambleSize = 24;
constexpr unsigned char kSubroutineType = 14;

int Usage() {
  std::fprintf(stderr, "usage: logicc decompile --cpu NAME [-o TEXTFILE] BLOCKFILE\n");
  return kExitUsage;
}

// Whether the file's preamble names a subroutine block; false for a main
// block, for a file without the 24-byte preamble, and for a short file
// (which the decompiler then refuses).
bool IsSubroutineFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char head[kPreambleSize] = {};
  if (!in.read(head, sizeof head)) return false;
  const std::string magic(head + kPreambleMagic, 4);
  return (magic == "VOVA" || magic == "C47F") &&
         static_cast<unsigned char>(head[kPreambleBlockType]) == kSubroutineType;
}

}  // namespace

// The decompile command: argv[0] is the program, argv[1] "decompile".
int Decompile(int argc, char** argv) {
  std::string cpuName, out, file;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if ((a == "--cpu" || a == "-o") && i + 1 < argc) {
      (a == "--cpu" ? cpuName : out) = argv[++i];
    } else if (!a.empty() && a[0] == '-') {
      std::fprintf(stderr, "logicc: unknown option '%s'\n", a.c_str());
      return Usage();
    } else if (file.empty()) {
      file = a;
    } else {
      return Usage();
    }
  }
  if (file.empty() || cpuName.empty()) return Usage();
  HCpuDefinition* cpu = SornGetCpuDefinition(cpuName.c_str());
  if (!cpu || !cpu->GetInstructionSet()) {
    std::fprintf(stderr,
                 "logicc: --cpu: unknown CPU definition '%s' (see the [cpus] table of "
                 "sorn_instructions.txt)\n",
                 cpuName.c_str());
    return kExitUsage;
  }
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    std::fprintf(stderr, "logicc: %s: no such block file\n", file.c_str());
    return kExitUsage;
  }
  std::string dir = std::filesystem::path(file).parent_path().string();
  if (dir.empty()) dir.push_back('.');  // assigning "." draws a false -Wrestrict from g++ 12
  const std::string name = std::filesystem::path(file).stem().string();
  if (name.empty() || name.size() > blocktext::kMaxNameLength) {
    std::fprintf(stderr, "logicc: %s: the file name is not a block name\n", file.c_str());
    return kExitUsage;
  }

  data::Project project(dir.c_str());
  EBlockDoc* block = project.AddBlock(name.c_str(), BLOCK_LD, !IsSubroutineFile(file));
  HInstructionSet* set = cpu->GetInstructionSet();
  CList<int, int> indexes;
  std::vector<sorn::ConsoleLine> lines;
  auto previous = sorn::SetConsoleSink([&lines](const std::string& text, int tab, int code) {
    lines.push_back({text, tab, code});
  });
  int ok = 0;
  {
    EBin_DecompileListInserter inserter(&project.VarDec(), &indexes, set, cpu, &project.Folder(),
                                        &project.BlockIndexer());
    ok = inserter.DeCompileBlock(block, file.c_str(), &project.ControlTextIndexer());
  }
  sorn::SetConsoleSink(previous);
  if (!ok) {
    bool numbered = false;
    for (const auto& l : lines) {
      numbered = numbered || l.code >= 0;
      if (l.code >= 0)
        std::fprintf(stderr, "logicc: %s: error %d: %s\n", file.c_str(), l.code, l.text.c_str());
      else
        std::fprintf(stderr, "logicc: %s: %s\n", file.c_str(), l.text.c_str());
    }
    std::fprintf(stderr, "logicc: %s: not decompiled%s\n", file.c_str(),
                 numbered ? "" : " (internal error)");
    return kExitRefused;
  }
  // Instructions the decompiler skipped are reported on the console and
  // counted: the text is still printed, and the exit status says that it
  // lacks them.
  for (const auto& l : lines)
    std::fprintf(stderr, "logicc: %s: %s\n", file.c_str(), l.text.c_str());
  const int status = EBin_ErrorReporter::iNumberOfErrors > 0 ? kExitRefused : kExitOk;
  if (block->GetHeader()->Basic()->GetBlockType() == BLOCK_EXTERNAL_C) {
    EBYTESTREAM image{};
    block->GetHeader()->C()->GetBinary(image);
    std::fprintf(
        stderr,
        "logicc: %s: an external C block (image of %u bytes): the text form holds no image\n",
        file.c_str(), static_cast<unsigned>(image.dwSize));
    return kExitUsage;
  }
  std::string error;
  if (out.empty()) {
    // Standard output cannot be taken back: the block is checked for a text
    // form first (pieces dropped), then written piece by piece.
    const auto drop = [](std::string_view) { return true; };
    const auto print = [](std::string_view piece) {
      std::fwrite(piece.data(), 1, piece.size(), stdout);  // unchecked, as standard output always was
      return true;
    };
    if (!blocktext::Write(*block, set, &project.VarDec(), drop, error) ||
        !blocktext::Write(*block, set, &project.VarDec(), print, error)) {
      std::fprintf(stderr, "logicc: %s: %s\n", file.c_str(), error.c_str());
      return kExitUsage;
    }
    return status;
  }
  // Written piece by piece beside the target and renamed into place: never
  // a half-written text file left as if good.
  platform::StagedFile o(out);
  const bool created = o.Create();
  bool refused = false;  // the file took no more
  const auto put = [&o, &refused](std::string_view piece) {
    refused = !o.Write(piece);
    return !refused;
  };
  // Without a file to write to, a block without a text form still says so.
  const bool formed =
      created ? blocktext::Write(*block, set, &project.VarDec(), put, error) || refused
              : blocktext::Write(
                    *block, set, &project.VarDec(), [](std::string_view) { return true; }, error);
  if (!created || !formed || refused || !o.Commit()) {
    o.Discard();
    if (formed)
      std::fprintf(stderr, "logicc: -o: cannot write '%s': %s\n", out.c_str(),
                   o.ErrorMessage().c_str());
    else
      std::fprintf(stderr, "logicc: %s: %s\n", file.c_str(), error.c_str());
    return kExitUsage;
  }
  return status;
}

}  // namespace logicc
