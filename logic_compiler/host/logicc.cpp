// logicc.cpp - logicc, the command-line host of logic_compiler: it stands in
// for the programming environment that owns the projects. It reads blocks
// in the block text form (blocktext.h) into the document model and compiles
// them for a named CPU definition into block files and rung maps.
// Layer: host (logic_compiler/host).
//
//   logicc compile --cpu NAME [--type 0|2|3] [--keep-refs] [-o DIR] FILE...
//   logicc format --cpu NAME FILE
//   logicc decompile --cpu NAME [-o TEXTFILE] BLOCKFILE   (logicc_decompile.cpp)
//   logicc matrix INPUT.txt OUTPUT.blk [BLOCK-NAME]        (logicc_matrix.cpp)
//   logicc walk LADDER.txt                                 (logicc_walk.cpp)
//   logicc compile-c | rung | zipsum ...                   (logicc_extc.cpp)
//
// Exit status: 0 done, 1 a block was refused by the compiler, 2 usage or a
// block text that cannot be read.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "blocktext.h"
#include "data/builder.h"
#include "listcompile/ebin_compilelistwalker.h"
#include "logicc_extc.h"
#include "logicc_matrix.h"
#include "logicc_vesk.h"
#include "logicc_walk.h"
#include "sorn/instructionset.h"
#include "sorn/sorn.h"

namespace logicc {
int Decompile(int argc, char** argv);  // logicc_decompile.cpp
}  // namespace logicc

namespace {

constexpr int kExitOk = 0, kExitRefused = 1, kExitUsage = 2;

int Usage() {
  std::fprintf(stderr,
               "usage: logicc compile --cpu NAME [--type 0|2|3] [--keep-refs] [-o DIR] FILE...\n"
               "       logicc format --cpu NAME FILE\n"
               "       logicc decompile --cpu NAME [-o TEXTFILE] BLOCKFILE\n"
               "       logicc matrix INPUT.txt OUTPUT.blk [BLOCK-NAME]\n"
               "       logicc walk LADDER.txt\n"
               "       logicc compile-c --cpu NAME [-o DIR] [--subroutine] [--periodic]\n"
               "                        [--scheduled] [--keep-refs] BLOCK-NAME IMAGE\n"
               "       logicc rung --cpu NAME [-o DIR] [--keep-refs] FILE RUNG\n"
               "       logicc zipsum [--read | --list | --sizes] ARCHIVE\n");
  return kExitUsage;
}

struct Options {
  std::string cpu;
  int type = 0;
  bool keepRefs = false;
  std::string outDir;
  std::vector<std::string> files;
};

bool ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--cpu") {
      if (!value(o.cpu)) return false;
    } else if (a == "--type") {
      if (!value(v) || (v != "0" && v != "2" && v != "3")) {
        std::fprintf(stderr, "logicc: --type takes 0, 2 or 3\n");
        return false;
      }
      o.type = v[0] - '0';
    } else if (a == "--keep-refs") {
      o.keepRefs = true;
    } else if (a == "-o") {
      if (!value(o.outDir)) return false;
    } else if (!a.empty() && a[0] == '-') {
      std::fprintf(stderr, "logicc: unknown option '%s'\n", a.c_str());
      return false;
    } else {
      o.files.push_back(a);
    }
  }
  return true;
}

HCpuDefinition* FindCpu(const std::string& name) {
  HCpuDefinition* cpu = name.empty() ? nullptr : SornGetCpuDefinition(name.c_str());
  if (!cpu) {
    std::fprintf(stderr,
                 "logicc: --cpu: unknown CPU definition '%s' (see the [cpus] table of "
                 "sorn_instructions.txt)\n",
                 name.c_str());
    return nullptr;
  }
  if (!cpu->GetInstructionSet()) {
    std::fprintf(stderr, "logicc: CPU '%s' names an instruction set that is not loaded\n",
                 name.c_str());
    return nullptr;
  }
  return cpu;
}

// The folder of the block files: -o, else the block text's own folder.
std::string OutputDir(const std::string& file, const Options& o) {
  if (!o.outDir.empty()) return o.outDir;
  const std::filesystem::path parent = std::filesystem::path(file).parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

// The regions the LD-to-IL conversion (--type 3) works in: the IL
// accumulators (ENO storage, boolean and integer accumulators) and, apart
// from them, the boolean temporaries. A block text without an
// 'accumulators' line gets %M1001 4 %R9001 4 and temporaries %M1101 8; one
// whose line names no temporaries gets them in its boolean area right
// after its boolean accumulators, eight deep.
void PrepareConversionRegions(EVarDecDoc& varDec) {
  constexpr BYTE kTemporaryNesting = 8;
  _AccumulatorProxy regions{};
  if (!varDec.GetAccumulatorProxy(regions, ACCUM_TYPE_0)) {
    regions = {4, MOX_M, 1001, 4, MOX_R, 9001};
    varDec.SetAccumulatorProxy(regions, ACCUM_TYPE_0);
    _AccumulatorProxy temporaries = regions;
    temporaries.boolStart = 1101;
    temporaries.boolMaxNesting = kTemporaryNesting;
    varDec.SetAccumulatorProxy(temporaries, ACCUM_TYPE_1);
    return;
  }
  _AccumulatorProxy temporaries{};
  if (varDec.GetAccumulatorProxy(temporaries, ACCUM_TYPE_1) &&
      (temporaries.boolArea != regions.boolArea || temporaries.boolStart != regions.boolStart))
    return;
  temporaries = regions;
  // ENO storage at the start, then one bit per nesting level.
  temporaries.boolStart = static_cast<WORD>(regions.boolStart + regions.boolMaxNesting + 2);
  temporaries.boolMaxNesting = kTemporaryNesting;
  varDec.SetAccumulatorProxy(temporaries, ACCUM_TYPE_1);
}

// Compiles one block file; console lines of the compile are collected and
// shown on stdout when it succeeds, on stderr when it fails.
int CompileOne(const std::string& file, HCpuDefinition* cpu, const Options& o) {
  const std::string dir = OutputDir(file, o);
  data::Project project(dir.c_str());
  HInstructionSet* set = cpu->GetInstructionSet();
  EBlockDoc* block = nullptr;
  std::string error;
  if (!blocktext::ReadFile(file, set, project, block, error, /*forCompile=*/true)) {
    std::fprintf(stderr, "logicc: %s\n", error.c_str());
    return kExitUsage;
  }
  if (o.type == COMPILE_TYPE_LD_TO_IL) PrepareConversionRegions(project.VarDec());
  tagProxyFillPtrs fill = project.FillPtrs(set, block);
  std::vector<sorn::ConsoleLine> lines;
  auto previous = sorn::SetConsoleSink([&lines](const std::string& text, int tab, int code) {
    lines.push_back({text, tab, code});
  });
  int ok = 0;
  BYTE checksumByte = 0;
  WORD checksumWord = 0;
  {
    EBin_CompileListWalker walker(&fill, cpu, static_cast<ECompileType>(o.type),
                                  o.keepRefs ? 0 : 1);
    ok =
        walker.CompileBlock(block, file.c_str()) && walker.GetCheckSums(checksumByte, checksumWord);
  }
  sorn::SetConsoleSink(previous);
  const std::string path = project.Folder().GetBinaryName(block).str();
  if (ok) {
    for (const auto& l : lines) std::printf("%s\n", l.text.c_str());
    std::printf("%s: %s, checksums 0x%02X 0x%04X\n", file.c_str(), path.c_str(), checksumByte,
                checksumWord);
    return kExitOk;
  }
  bool numbered = false;
  for (const auto& l : lines) {
    if (l.code >= 0) {
      numbered = true;
      std::fprintf(stderr, "logicc: %s: error %d: %s\n", file.c_str(), l.code, l.text.c_str());
    } else {
      std::fprintf(stderr, "logicc: %s: %s\n", file.c_str(), l.text.c_str());
    }
  }
  std::fprintf(stderr, "logicc: %s: block %s not compiled%s\n", file.c_str(),
               block->GetName().GetString(), numbered ? "" : " (internal error)");
  return kExitRefused;
}

int Compile(const Options& o) {
  if (o.files.empty()) return Usage();
  HCpuDefinition* cpu = FindCpu(o.cpu);
  if (!cpu) return kExitUsage;
  if (!o.outDir.empty() && !std::filesystem::is_directory(o.outDir)) {
    std::fprintf(stderr, "logicc: -o: '%s' is not a directory\n", o.outDir.c_str());
    return kExitUsage;
  }
  int status = kExitOk;
  for (const auto& f : o.files) {
    const int s = CompileOne(f, cpu, o);
    if (s > status) status = s;
  }
  return status;
}

int Format(const Options& o) {
  if (o.files.size() != 1) return Usage();
  HCpuDefinition* cpu = FindCpu(o.cpu);
  if (!cpu) return kExitUsage;
  data::Project project(".");
  EBlockDoc* block = nullptr;
  std::string error, text;
  if (!blocktext::ReadFile(o.files[0], cpu->GetInstructionSet(), project, block, error) ||
      !blocktext::Write(*block, cpu->GetInstructionSet(), &project.VarDec(), text, error)) {
    std::fprintf(stderr, "logicc: %s\n", error.c_str());
    return kExitUsage;
  }
  std::fputs(text.c_str(), stdout);
  return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  if (IsVeskCommand(argv[1])) return LogiccVeskMain(argc - 1, argv + 1);
  const std::string command = argv[1];
  if (command == "decompile") return logicc::Decompile(argc, argv);
  if (command == "matrix") return LogiccMatrixCommand(argc - 2, argv + 2);
  if (command == "walk") return LogiccWalkCommand(argc - 2, argv + 2);
  if (IsExtcCommand(argv[1])) return LogiccExtcCommand(argc - 1, argv + 1);
  Options o;
  if (!ParseOptions(argc, argv, o)) return Usage();
  if (!sorn::EnsureDatabaseLoaded()) {
    std::fprintf(stderr, "logicc: the instruction database could not be loaded\n");
    return kExitUsage;
  }
  if (command == "compile") return Compile(o);
  if (command == "format") return Format(o);
  return Usage();
}
