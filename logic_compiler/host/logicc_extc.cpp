// logicc (host): three commands of the older family's compile road.
//
//   logicc compile-c --cpu NAME [-o DIR] [--subroutine] [--periodic]
//                    [--scheduled] [--keep-refs] BLOCK-NAME IMAGE
//       wraps an external C image (an executable whose header gives its
//       length in pages) into DIR/BLOCK-NAME.pdt.
//   logicc rung --cpu NAME [-o DIR] [--keep-refs] FILE RUNG
//       recompiles rung RUNG (counted from 1) of the ladder block text FILE
//       into its block file compiled before, in place; prints the byte range.
//   logicc zipsum [--read | --list | --sizes] ARCHIVE
//       stamps the checksum field into a project archive (ZIP), or reads the
//       stamped pair back, or lists the entries with the first four bytes of
//       their data or with their compressed sizes.
//
// Layer: host (logic_compiler/host).
#include "logicc_extc.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/ebin_compilehelper.h"
#include "blocktext.h"
#include "data/builder.h"
#include "listcompile/ebin_compilelistwalker.h"
#include "sorn/instructionset.h"
#include "sorn/sorn.h"

namespace {

constexpr int kExitOk = 0, kExitRefused = 1, kExitUsage = 2;
// An external C block holds at most 512000 bytes with its header; a larger
// image file is refused before it is read.
constexpr std::uintmax_t kMaxImageBytes = 512000;

int Usage() {
  std::fprintf(stderr,
               "usage: logicc compile-c --cpu NAME [-o DIR] [--subroutine] [--periodic]\n"
               "                        [--scheduled] [--keep-refs] BLOCK-NAME IMAGE\n"
               "       logicc rung --cpu NAME [-o DIR] [--keep-refs] FILE RUNG\n"
               "       logicc zipsum [--read | --list | --sizes] ARCHIVE\n");
  return kExitUsage;
}

struct Options {
  std::string cpu, outDir, mode;
  bool subroutine = false, periodic = false, scheduled = false, keepRefs = false;
  std::vector<std::string> words;
};

bool Parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--cpu" || a == "-o") {
      if (i + 1 >= argc) return false;
      (a == "--cpu" ? o.cpu : o.outDir) = argv[++i];
    } else if (a == "--subroutine") {
      o.subroutine = true;
    } else if (a == "--periodic") {
      o.periodic = true;
    } else if (a == "--scheduled") {
      o.scheduled = true;
    } else if (a == "--keep-refs") {
      o.keepRefs = true;
    } else if (a == "--read" || a == "--list" || a == "--sizes") {
      if (!o.mode.empty()) return false;
      o.mode = a;
    } else if (!a.empty() && a[0] == '-') {
      std::fprintf(stderr, "logicc: unknown option '%s'\n", a.c_str());
      return false;
    } else {
      o.words.push_back(a);
    }
  }
  return true;
}

HCpuDefinition* FindCpu(const std::string& name) {
  if (!sorn::EnsureDatabaseLoaded()) {
    std::fprintf(stderr, "logicc: the instruction database could not be loaded\n");
    return nullptr;
  }
  HCpuDefinition* cpu = name.empty() ? nullptr : SornGetCpuDefinition(name.c_str());
  if (!cpu || !cpu->GetInstructionSet()) {
    std::fprintf(stderr, "logicc: --cpu: unknown CPU definition '%s'\n", name.c_str());
    return nullptr;
  }
  return cpu;
}

bool OutputDirOk(const std::string& dir) {
  if (std::filesystem::is_directory(dir)) return true;
  std::fprintf(stderr, "logicc: -o: '%s' is not a directory\n", dir.c_str());
  return false;
}

// Console lines of the library, gathered while a call runs.
class Console {
 public:
  Console()
      : previous_(sorn::SetConsoleSink([this](const std::string& text, int tab, int code) {
          lines_.push_back({text, tab, code});
        })) {}
  ~Console() { sorn::SetConsoleSink(previous_); }
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;
  // Shows the lines (on stdout after success, on stderr after a failure);
  // true when one of them carried an error number.
  bool Show(const std::string& what, bool failed) const {
    bool numbered = false;
    for (const auto& l : lines_) {
      numbered = numbered || l.code >= 0;
      if (!failed)
        std::printf("%s\n", l.text.c_str());
      else if (l.code >= 0)
        std::fprintf(stderr, "logicc: %s: error %d: %s\n", what.c_str(), l.code, l.text.c_str());
      else
        std::fprintf(stderr, "logicc: %s: %s\n", what.c_str(), l.text.c_str());
    }
    return numbered;
  }

 private:
  std::vector<sorn::ConsoleLine> lines_;
  sorn::ConsoleSink previous_;
};

bool ValidBlockName(const std::string& name) {
  if (name.empty() || name.size() > blocktext::kMaxNameLength) return false;
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  return true;
}

int CompileC(const Options& o) {
  if (o.words.size() != 2) return Usage();
  const std::string& name = o.words[0];
  const std::string& imagePath = o.words[1];
  if (!ValidBlockName(name)) {
    std::fprintf(stderr, "logicc: '%s': a block name is 1 to %zu letters, digits or '_'\n",
                 name.c_str(), blocktext::kMaxNameLength);
    return kExitUsage;
  }
  HCpuDefinition* cpu = FindCpu(o.cpu);
  const std::string dir = o.outDir.empty() ? std::string(".") : o.outDir;
  if (!cpu || !OutputDirOk(dir)) return kExitUsage;
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(imagePath, ec);
  if (ec || size > kMaxImageBytes) {
    std::fprintf(stderr, "logicc: %s: %s\n", imagePath.c_str(),
                 ec ? "cannot read the image" : "larger than an external C block can hold");
    return kExitUsage;
  }
  std::ifstream in(imagePath, std::ios::binary);
  std::vector<BYTE> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) {
    std::fprintf(stderr, "logicc: %s: cannot read the image\n", imagePath.c_str());
    return kExitUsage;
  }

  data::Project project(dir.c_str());
  EBlockDoc* block = project.AddBlock(name.c_str(), BLOCK_EXTERNAL_C, !o.subroutine);
  block->SetProjectHasPeriodicSubroutine(o.periodic ? 1 : 0);
  block->GetHeader()->Schedule()->GetScheduleObj()->SetScheduled(o.scheduled ? 1 : 0);
  const EBYTESTREAM stream{image.data(), static_cast<DWORD>(image.size())};
  if (!image.empty()) block->GetHeader()->C()->InitStream(&stream);
  tagProxyFillPtrs fill = project.FillPtrs(cpu->GetInstructionSet(), block);

  int ok = 0;
  BYTE cb = 0;
  WORD cw = 0;
  Console console;
  {
    EBin_CompileListWalker walker(&fill, cpu, COMPILE_TYPE_NORMAL, o.keepRefs ? 0 : 1);
    ok = walker.CompileExternalCBlock(block, imagePath.c_str()) && walker.GetCheckSums(cb, cw);
  }
  const std::string path = project.Folder().GetBinaryName(block).str();
  if (ok) {
    console.Show(imagePath, false);
    std::printf("%s: %s, checksums 0x%02X 0x%04X\n", imagePath.c_str(), path.c_str(), cb, cw);
    return kExitOk;
  }
  const bool numbered = console.Show(imagePath, true);
  std::fprintf(stderr, "logicc: %s: external C block %s not compiled%s\n", imagePath.c_str(),
               name.c_str(), numbered ? "" : " (the image header or size is not usable)");
  return kExitRefused;
}

int Rung(const Options& o) {
  if (o.words.size() != 2) return Usage();
  const std::string& file = o.words[0];
  char* end = nullptr;
  const unsigned long rung = std::strtoul(o.words[1].c_str(), &end, 10);
  if (o.words[1].empty() || *end != '\0' || rung == 0 || rung > 0xFFFF) {
    std::fprintf(stderr, "logicc: rung: '%s' is not a rung number (1 to 65535)\n",
                 o.words[1].c_str());
    return kExitUsage;
  }
  HCpuDefinition* cpu = FindCpu(o.cpu);
  if (!cpu) return kExitUsage;
  std::string dir = o.outDir;
  if (dir.empty()) {
    const auto parent = std::filesystem::path(file).parent_path();
    dir = parent.empty() ? "." : parent.string();
  }
  if (!OutputDirOk(dir)) return kExitUsage;
  data::Project project(dir.c_str());
  EBlockDoc* block = nullptr;
  std::string error;
  if (!blocktext::ReadFile(file, cpu->GetInstructionSet(), project, block, error, true)) {
    std::fprintf(stderr, "logicc: %s\n", error.c_str());
    return kExitUsage;
  }
  tagProxyFillPtrs fill = project.FillPtrs(cpu->GetInstructionSet(), block);
  int ok = 0;
  BYTE cb = 0;
  WORD cw = 0;
  Console console;
  {
    EBin_CompileListWalker walker(&fill, cpu, COMPILE_TYPE_NORMAL, o.keepRefs ? 0 : 1);
    ok = walker.CompileRung(block, static_cast<unsigned>(rung), file.c_str()) &&
         walker.GetCheckSums(cb, cw);
  }
  const std::string path = project.Folder().GetBinaryName(block).str();
  if (ok) {
    console.Show(file, false);
    std::printf("%s: rung %lu rewritten in %s: bytes %u to %u, checksums 0x%02X 0x%04X\n",
                file.c_str(), rung, path.c_str(),
                static_cast<unsigned>(EBin_CompileListWalker::m_dwStartOfRecompiledRungInPdt),
                static_cast<unsigned>(EBin_CompileListWalker::m_dwPdtFirstByteNotToBeOverWritten),
                cb, cw);
    return kExitOk;
  }
  const bool numbered = console.Show(file, true);
  std::fprintf(stderr,
               "logicc: %s: rung %lu not recompiled%s; %s is unchanged (compile the whole "
               "block)\n",
               file.c_str(), rung, numbered ? "" : " (internal error)", path.c_str());
  return kExitRefused;
}

int ZipSum(const Options& o) {
  if (o.words.size() != 1) return Usage();
  const std::string& archive = o.words[0];
  EBin_Compile_Helper helper;
  Console console;
  BYTE cb = 0;
  WORD cw = 0;
  int ok = 0;
  if (o.mode.empty()) {
    ok = helper.InsertZippedFileExtraFieldValues(archive.c_str(), cb, cw);
    if (ok) {
      console.Show(archive, false);
      std::printf("%s: checksum field stamped: 0x%02X 0x%04X\n", archive.c_str(), cb, cw);
    }
  } else if (o.mode == "--read") {
    ok = helper.GetMasterChecksumsForQebZipFile(archive.c_str(), cb, cw);
    if (ok) std::printf("%s: checksums 0x%02X 0x%04X\n", archive.c_str(), cb, cw);
  } else {
    CStringArray* names = nullptr;
    CDWordArray* values = nullptr;
    if (o.mode == "--list")
      ok = helper.GetZippedChecksums(archive.c_str(), names, values);
    else
      ok = helper.GetZippedFileSizes(archive.c_str(), names, values) && names;
    if (ok) {
      for (int i = 0; i < names->GetSize(); ++i)
        std::printf(o.mode == "--list" ? "0x%08X  %s\n" : "%10u  %s\n",
                    static_cast<unsigned>(values->GetAt(i)), names->GetAt(i).GetString());
    }
    delete names;
    delete values;
  }
  if (ok) return kExitOk;
  console.Show(archive, true);
  std::fprintf(stderr,
               "logicc: %s: refused: not an archive whose first entry, directory and end record "
               "the checksum field can be %s (the archive is unchanged)\n",
               archive.c_str(), o.mode.empty() ? "stamped into" : "read from");
  return kExitRefused;
}

}  // namespace

bool IsExtcCommand(const char* command) {
  return command && (std::strcmp(command, "compile-c") == 0 || std::strcmp(command, "rung") == 0 ||
                     std::strcmp(command, "zipsum") == 0);
}

int LogiccExtcCommand(int argc, char** argv) {
  Options o;
  if (!Parse(argc, argv, o)) return Usage();
  const std::string command = argv[0];
  if (command == "compile-c") return CompileC(o);
  if (command == "rung") return Rung(o);
  return ZipSum(o);
}
