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

#include "base/ebin_format.h"
#include "base/ebin_ids.h"
#include "text/blocktext.h"
#include "data/builder.h"
#include "decompile/ebin_decompilelistinserter.h"
#include "logicc_cli.h"
#include "platform/stagedfile.h"
#include "sorn/instructionset.h"
#include "sorn/sorn.h"

namespace logicc {

namespace {

constexpr char kUsage[] =
    "usage: logicc decompile --cpu NAME [-o TEXTFILE] BLOCKFILE\n"
    "  prints the block text of a block file of the older family (or writes\n"
    "  it to TEXTFILE; '-o -' is standard output)\n";

namespace bf = logic_compiler::blockfile;

// Whether the file's preamble names a subroutine block; false for a main
// block, for a file without the 24-byte preamble, and for a short file
// (which the decompiler then refuses).
bool IsSubroutineFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char head[bf::kPreambleSize] = {};
  if (!in.read(head, sizeof head)) return false;
  const std::string magic(head + bf::kPreambleMagicAt, 4);
  return (magic == bf::kMagic || magic == "C47F") &&
         static_cast<unsigned char>(head[bf::kPreambleTypeAt]) == bf::kBlockSubroutine;
}

// An external C block has no text form: -o FILE takes its image.
int WriteExternalCImage(EBlockDoc* block, const std::string& file, const std::string& out,
                        int status) {
  EBYTESTREAM image{};
  block->GetHeader()->C()->GetBinary(image);
  // The text form holds no image: -o FILE takes the image itself.
  if (out.empty() || out == "-") {
    Diagnostic(file + ": error: an external C block (image of " + std::to_string(image.dwSize) +
               " bytes): the text form holds no image; -o FILE writes the image");
    return kExitUsage;
  }
  int writeError = 0;
  if (!platform::WriteWholeFile(out, image.pBytes, image.dwSize, &writeError))
    return FileError(out, platform::ErrorText(writeError));
  return status;
}

// A decompiled block the text form cannot hold (an operand or item no
// compile writes there): the block file is damaged, refused by number.
int NoTextForm(const std::string& file, const std::string& why) {
  CString text;
  SornFormatError(logic_compiler::ebin_ids::kErrUnrecognisedFile, 0, text, "s",
                  (why + ", which no compile writes").c_str());
  Diagnostic(file + ": error " + std::to_string(logic_compiler::ebin_ids::kErrUnrecognisedFile) +
             ": " + text.GetString());
  return kExitRefused;
}

// The block text to standard output or to the file out (status: the exit
// status of the decompile so far).
int WriteBlockText(EBlockDoc& block, HInstructionSet* set, const EVarDecDoc* varDec,
                   const std::string& file, const std::string& out, int status) {
  // A text that lacks skipped instructions is no file of this run: a later
  // compile of it would give other code.
  if (status != kExitOk && !out.empty() && out != "-") {
    Diagnostic(file + ": error: instructions were skipped; " + out + " not written");
    return status;
  }
  std::string error;
  if (out.empty() || out == "-") {
    // Standard output cannot be taken back: the block is checked for a text
    // form first (pieces dropped), then written piece by piece.
    const auto drop = [](std::string_view) { return true; };
    // A piece standard output does not take ends the run (Finish says why).
    const auto print = [](std::string_view piece) {
      return std::fwrite(piece.data(), 1, piece.size(), stdout) == piece.size();
    };
    if (!blocktext::Write(block, set, varDec, drop, error)) return NoTextForm(file, error);
    if (!blocktext::Write(block, set, varDec, print, error)) return kExitUsage;
    return status;
  }
  // Written piece by piece beside the target and renamed into place: never
  // a half-written text file left as if good.
  platform::StagedFile text(out);
  const bool created = text.Create();
  bool refused = false;  // the file took no more
  const auto put = [&text, &refused](std::string_view piece) {
    refused = !text.Write(piece);
    return !refused;
  };
  // Without a file to write to, a block without a text form still says so.
  const bool formed = created
                          ? blocktext::Write(block, set, varDec, put, error) || refused
                          : blocktext::Write(
                                block, set, varDec, [](std::string_view) { return true; }, error);
  if (!created || !formed || refused || !text.Commit()) {
    text.Discard();
    if (!formed) return NoTextForm(file, error);
    FileError(out, text.ErrorMessage());
    return kExitUsage;
  }
  return status;
}

}  // namespace

// The decompile command: argv[0] is "decompile".
int Decompile(int argc, char** argv) {
  CommonOptions o;
  o.command = "decompile";
  CommandLine line{"decompile", kUsage, CommonOptionTable(false),
                   [&](int id, const char* arg) { return HandleCommonOption(id, arg, o); }};
  std::vector<std::string> words;
  if (const int parsed = Parse(line, argc, argv, words); parsed >= 0) return parsed;
  if (words.size() != 1) return UsageError("decompile", "expected one block file");
  const std::string file = words[0];
  if (file == "-") return UsageError("decompile", "the block file is a named file, not '-'");
  HCpuDefinition* cpu = FindCpu("decompile", o.cpu);
  const std::string& out = o.out;
  if (!cpu) return kExitUsage;
  std::string dir, name;
  if (const int status = BlockFileToRead(file, dir, name); status != kExitOk) return status;
  // The listing and image copy the decompiler writes beside the block file
  // with DecompTextFile set are outputs as well.
  std::vector<std::string> outputs{out.empty() ? "-" : out};
  if (SornRegGetDebugInt("DecompTextFile", 0)) {
    outputs.push_back(dir + "/" + name + ".Txt");
    outputs.push_back(dir + "/" + name + ".cex");
  }
  if (!CheckOutputs({file}, outputs)) return kExitUsage;

  data::Project project(dir.c_str());
  EBlockDoc* block = project.AddBlock(name.c_str(), BLOCK_LD, !IsSubroutineFile(file));
  HInstructionSet* set = cpu->GetInstructionSet();
  Console console;
  const logic_compiler::ReadResult read = DecompileBlockFile(project, block, cpu, file);
  if (!read.Ok()) {
    console.Show(file, true);
    // A listing or image copy the system refused: the run could not do
    // its job (the block file itself was read).
    if (console.WriteFailed()) return kExitUsage;
    if (read.number != 0) {
      Diagnostic(file + ": error: not decompiled");
      return kExitRefused;
    }
    Diagnostic(file + ": error: not decompiled: the library failed without a numbered error" +
               (g_verbose ? "" : " (--verbose shows its report)"));
    return kExitUsage;
  }
  // Instructions the decompiler skipped are reported on the console and
  // counted: the text is still printed, and the exit status says that it
  // lacks them.
  for (const auto& l : console.Lines()) Diagnostic(file + ": " + l.text);
  const int status = EBin_ErrorReporter::iNumberOfErrors > 0 ? kExitRefused : kExitOk;
  if (block->GetHeader()->Basic()->GetBlockType() == BLOCK_EXTERNAL_C)
    return WriteExternalCImage(block, file, out, status);
  return WriteBlockText(*block, set, &project.VarDec(), file, out, status);
}

int BlockFileToRead(const std::string& file, std::string& dir, std::string& name) {
  std::string reason;
  if (!CheckInputSize(file, kMaxDecompiledFileBytes, reason)) return FileError(file, reason);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return FileError(file, "not a regular file");
  dir = std::filesystem::path(file).parent_path().string();
  if (dir.empty()) dir.push_back('.');  // assigning "." draws a false -Wrestrict from g++ 12
  name = std::filesystem::path(file).stem().string();
  if (!blocktext::IsBlockName(name))
    return FileError(file, "the file name '" + name + "' is not a block name (1 to " +
                               std::to_string(blocktext::kMaxNameLength) +
                               " letters, digits or '_'): rename the file");
  return kExitOk;
}

logic_compiler::ReadResult DecompileBlockFile(data::Project& project, EBlockDoc* block,
                                              HCpuDefinition* cpu, const std::string& file,
                                              std::vector<DWORD>* offsets) {
  CList<int, int> indexes;
  EBin_DecompileListInserter inserter(&project.VarDec(), &indexes, cpu->GetInstructionSet(), cpu,
                                      &project.Folder(), &project.BlockIndexer());
  if (offsets) inserter.SetItemOffsets(offsets);
  return inserter.DeCompileBlock(block, file.c_str(), &project.ControlTextIndexer());
}

}  // namespace logicc
