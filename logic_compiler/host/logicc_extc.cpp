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
#include <map>
#include <string>
#include <vector>

#include "base/ebin_compilehelper.h"
#include "blocktext.h"
#include "data/builder.h"
#include "listcompile/ebin_compilelistwalker.h"
#include "logicc_cli.h"
#include "platform/stagedfile.h"
#include "sorn/instructionset.h"
#include "sorn/sorn.h"

namespace {

using namespace logicc;

// An external C block holds at most 512000 bytes with its header; a larger
// image file is refused before it is read.
constexpr std::size_t kMaxImageBytes = 512000;
// Project archives are read whole; the library refuses larger ones too.
constexpr std::size_t kMaxArchiveBytes = std::size_t{256} << 20;

constexpr char kCompileCUsage[] =
    "usage: logicc compile-c --cpu NAME [-o DIR] [--subroutine] [--periodic]\n"
    "                        [--scheduled] [--keep-refs] BLOCK-NAME IMAGE\n"
    "  wraps an external C image into DIR/BLOCK-NAME.pdt (DIR made when missing)\n";
constexpr char kRungUsage[] =
    "usage: logicc rung --cpu NAME [-o DIR] [--keep-refs] FILE RUNG\n"
    "  recompiles rung RUNG (from 1) of the ladder block text FILE into its block\n"
    "  file and rung map compiled before (in DIR, default FILE's folder)\n";
constexpr char kZipsumUsage[] =
    "usage: logicc zipsum [--read | --list | --sizes] ARCHIVE\n"
    "  stamps the checksum field into a project archive; --read prints the\n"
    "  stamped pair, --list and --sizes list the entries\n";

struct Options : CommonOptions {
  std::string mode;
  bool subroutine = false, periodic = false, scheduled = false;
};

bool ValidBlockName(const std::string& name) {
  if (name.empty() || name.size() > blocktext::kMaxNameLength) return false;
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  return true;
}

std::string BinaryPath(const std::string& dir, const std::string& name, const char* ext) {
  return dir + (dir.empty() || dir.back() == '/' ? "" : "/") + name + "." + ext;
}

int CompileC(const Options& o, const std::vector<std::string>& words) {
  if (words.size() != 2) return UsageError("compile-c", "expected BLOCK-NAME IMAGE");
  const std::string& name = words[0];
  const std::string& imagePath = words[1];
  if (!ValidBlockName(name))
    return UsageError("compile-c", "'" + name + "': a block name is 1 to " +
                                       std::to_string(blocktext::kMaxNameLength) +
                                       " letters, digits or '_'");
  if (o.out == "-")
    return UsageError("compile-c", "-o names the folder of the block file, not standard output");
  HCpuDefinition* cpu = FindCpu("compile-c", o.cpu);
  if (!cpu) return kExitUsage;
  const std::string dir = o.out.empty() ? std::string(".") : o.out;
  std::string bytes, reason;
  if (!ReadInput(imagePath, kMaxImageBytes, bytes, reason))
    return FileError(
        imagePath == "-" ? "<stdin>" : imagePath,
        reason.rfind("larger", 0) == 0 ? reason + " (the most an external C block holds)" : reason);
  if (!CheckOutputs({imagePath}, {BinaryPath(dir, name, "pdt")})) return kExitUsage;
  if (!MakeOutputFolder(dir)) return kExitUsage;
  std::vector<BYTE> image(bytes.begin(), bytes.end());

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
  // Standard input is named as every message names it.
  const std::string shown = imagePath == "-" ? "<stdin>" : imagePath;
  if (ok) {
    console.Show(shown, false);
    if (g_verbose)
      std::printf("%s: %s, checksums 0x%02X 0x%04X\n", shown.c_str(), path.c_str(), cb, cw);
    return kExitOk;
  }
  console.Show(shown, true);
  if (console.Refused()) return kExitRefused;
  Diagnostic(shown + ": error: external C block " + name +
             " not compiled: the image header or size is not usable" +
             (g_verbose ? "" : " (--verbose shows the library's report)"));
  return kExitRefused;
}

int Rung(const Options& o, const std::vector<std::string>& words) {
  if (words.size() != 2) return UsageError("rung", "expected FILE RUNG");
  const std::string& file = words[0];
  char* end = nullptr;
  const unsigned long rung = std::strtoul(words[1].c_str(), &end, 10);
  if (words[1].empty() || *end != '\0' || rung == 0 || rung > 0xFFFF)
    return UsageError("rung", "'" + words[1] + "' is not a rung number (1 to 65535)");
  if (file == "-") return UsageError("rung", "the block text is read from a named file");
  HCpuDefinition* cpu = FindCpu("rung", o.cpu);
  if (!cpu) return kExitUsage;
  std::string dir = o.out;
  if (dir.empty()) {
    const auto parent = std::filesystem::path(file).parent_path();
    dir = parent.empty() ? "." : parent.string();
  }
  data::Project project(dir.c_str());
  EBlockDoc* block = nullptr;
  std::string text, reason, error;
  if (!ReadInput(file, blocktext::kMaxTextBytes, text, reason)) return FileError(file, reason);
  std::vector<blocktext::Position> lines;
  if (!blocktext::Read(text, file, cpu->GetInstructionSet(), project, block, error, true,
                       &lines)) {
    Diagnostic(error);
    return kExitRefused;
  }
  // The rung must be one of the text's rungs; the files it rewrites must
  // exist and be none of the inputs.
  unsigned long rungs = 0;
  EProgramDataList* list = block->ListContent()->GetDataList();
  for (POSITION pos = list->GetHeadPosition(); pos;)
    if (static_cast<ETarvikObject*>(list->GetNext(pos))->GetClassType() == TARVIK_RUNG) ++rungs;
  if (rung > rungs) {
    Diagnostic(file + ": error: rung " + std::to_string(rung) + ": the block has " +
               std::to_string(rungs) + " rung" + (rungs == 1 ? "" : "s"));
    return kExitRefused;
  }
  const std::string pdt = project.Folder().GetBinaryName(block).str();
  std::string nob = pdt;
  nob.replace(nob.size() - 3, 3, "nob");
  for (const std::string& needed : {pdt, nob})
    if (!platform::IdentityOf(needed))
      return FileError(needed, "no such file (compile the whole block first)");
  if (!CheckOutputs({file}, {pdt})) return kExitUsage;
  tagProxyFillPtrs fill = project.FillPtrs(cpu->GetInstructionSet(), block);
  int ok = 0;
  BYTE cb = 0;
  WORD cw = 0;
  Console console;
  {
    EBin_CompileListWalker walker(&fill, cpu, COMPILE_TYPE_NORMAL, o.keepRefs ? 0 : 1);
    // A refusal of the compile names the line of its instruction, as
    // compile does.
    std::map<const void*, blocktext::Position> positions;
    std::size_t k = 0;
    for (POSITION pos = list->GetHeadPosition(); pos && k < lines.size(); ++k)
      positions[list->GetNext(pos)] = lines[k];
    console.SetLocator([&]() {
      const auto found = positions.find(walker.CurrentItem());
      if (found == positions.end()) return file;
      return file + ":" + std::to_string(found->second.line) + ":" +
             std::to_string(found->second.column);
    });
    ok = walker.CompileRung(block, static_cast<unsigned>(rung), file.c_str()) &&
         walker.GetCheckSums(cb, cw);
    console.SetLocator(nullptr);
  }
  if (ok) {
    console.Show(file, false);
    if (g_verbose)
      std::printf("%s: rung %lu rewritten in %s: bytes %u to %u, checksums 0x%02X 0x%04X\n",
                file.c_str(), rung, pdt.c_str(),
                static_cast<unsigned>(EBin_CompileListWalker::m_dwStartOfRecompiledRungInPdt),
                static_cast<unsigned>(EBin_CompileListWalker::m_dwPdtFirstByteNotToBeOverWritten),
                cb, cw);
    return kExitOk;
  }
  console.Show(file, true);
  // After the library's numbered error the line is a note on what it left.
  Diagnostic(file + (console.Numbered() ? ": note: rung " : ": error: rung ") + std::to_string(rung) +
             " not recompiled" +
             (console.Refused() || g_verbose ? "" : " (--verbose shows the library's report)") +
             "; " + pdt + " is unchanged (compile the whole block)");
  return kExitRefused;
}

int ZipSum(const Options& o, const std::vector<std::string>& words) {
  if (words.size() != 1) return UsageError("zipsum", "expected one archive");
  const std::string& archive = words[0];
  if (archive == "-") return UsageError("zipsum", "the archive is a named file, not '-'");
  std::string reason;
  if (!CheckInputSize(archive, kMaxArchiveBytes, reason)) return FileError(archive, reason);
  if (o.mode.empty() && !CheckOutputs({}, {archive})) return kExitUsage;
  EBin_Compile_Helper helper;
  Console console;
  BYTE cb = 0;
  WORD cw = 0;
  int ok = 0;
  using Use = EBin_Compile_Helper::ZipUse;
  const Use use = o.mode.empty() ? Use::kStamp : o.mode == "--read" ? Use::kRead : Use::kList;
  // Problems the library refuses are named before it is asked.
  if (const std::string problem =
          EBin_Compile_Helper::DescribeZippedFileProblem(archive.c_str(), use);
      !problem.empty()) {
    Error(archive + ": " + problem + " (the archive is unchanged)");
    return kExitRefused;
  }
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
  // The archive passed every check: what failed is the file system (the
  // library's console line names the file and the reason).
  for (const auto& l : console.Lines()) Error(l.text);
  if (console.Lines().empty())
    Error(archive + ": not " + (o.mode.empty() ? "stamped" : "read") +
          (g_verbose ? "" : " (--verbose shows the library's report)") +
          " (the archive is unchanged)");
  if (g_verbose) console.Show(archive, true);
  return kExitUsage;
}

}  // namespace

bool IsExtcCommand(const char* command) {
  return command && (std::strcmp(command, "compile-c") == 0 || std::strcmp(command, "rung") == 0 ||
                     std::strcmp(command, "zipsum") == 0);
}

int LogiccExtcCommand(int argc, char** argv) {
  const std::string command = argv[0];
  Options o;
  o.command = command.c_str();
  CommandLine line{command.c_str(),
                   command == "compile-c" ? kCompileCUsage
                   : command == "rung"    ? kRungUsage
                                          : kZipsumUsage,
                   {},
                   nullptr};
  // Ids of the options of these commands (none has a short form).
  constexpr int kRead = 0x200, kList = 0x201, kSizes = 0x202, kSubroutine = 0x203,
                kPeriodic = 0x204, kScheduled = 0x205;
  if (command == "zipsum") {
    line.options = {{"read", no_argument, nullptr, kRead},
                    {"list", no_argument, nullptr, kList},
                    {"sizes", no_argument, nullptr, kSizes}};
  } else {
    line.options = CommonOptionTable(true);
    if (command == "compile-c") {
      line.options.push_back({"subroutine", no_argument, nullptr, kSubroutine});
      line.options.push_back({"periodic", no_argument, nullptr, kPeriodic});
      line.options.push_back({"scheduled", no_argument, nullptr, kScheduled});
    }
  }
  line.handle = [&](int id, const char* arg) {
    if (HandleCommonOption(id, arg, o)) return true;
    switch (id) {
      case kSubroutine:
        o.subroutine = true;
        return true;
      case kPeriodic:
        o.periodic = true;
        return true;
      case kScheduled:
        o.scheduled = true;
        return true;
      case kRead:
      case kList:
      case kSizes: {
        const std::string mode = id == kRead ? "--read" : id == kList ? "--list" : "--sizes";
        if (!o.mode.empty() && o.mode != mode) {
          UsageError(command, o.mode + " and " + mode + " exclude each other");
          return false;
        }
        o.mode = mode;
        return true;
      }
    }
    return false;
  };
  std::vector<std::string> words;
  if (const int parsed = Parse(line, argc, argv, words); parsed >= 0) return parsed;
  if (command == "compile-c") return CompileC(o, words);
  if (command == "rung") return Rung(o, words);
  return ZipSum(o, words);
}
