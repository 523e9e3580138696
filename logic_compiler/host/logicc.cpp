// logicc.cpp - logicc, the command-line host of logic_compiler: it stands in
// for the programming environment that owns the projects. It reads blocks
// in the block text form (blocktext.h) into the document model and compiles
// them for a named CPU definition into block files and rung maps.
// Layer: host (logic_compiler/host).
//
//   logicc compile --cpu NAME [--type 0|2|3] [--keep-refs] [-o DIR | -o FILE.pdt] FILE...
//   logicc format --cpu NAME [-o OUT] FILE
//   logicc decompile --cpu NAME [-o TEXTFILE] BLOCKFILE   (logicc_decompile.cpp)
//   logicc matrix INPUT.txt OUTPUT.blk [BLOCK-NAME]        (logicc_matrix.cpp)
//   logicc walk LADDER.txt                                 (logicc_walk.cpp)
//   logicc draw --cpu NAME [-o OUT.svg | -o DIR] FILE...   (logicc_draw.cpp)
//   logicc compile-c | rung | zipsum ...                   (logicc_extc.cpp)
//   logicc vesk-pdt | vesk-ext ...                         (logicc_vesk.cpp)
//   logicc cpus
//
// Options follow getopt_long (logicc_cli.h); exit status: 0 done, 1 the
// input has mistakes (a block refused), 2 usage, unreadable input, an output
// that cannot be written or an internal failure.
#include <array>
#include <malloc.h>
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "text/blocktext.h"
#include "data/builder.h"
#include "listcompile/ebin_compilelistwalker.h"
#include "logicc_cli.h"
#include "logicc_draw.h"
#include "logicc_extc.h"
#include "logicc_matrix.h"
#include "logicc_vesk.h"
#include "logicc_walk.h"
#include "platform/diagnostics.h"
#include "platform/pages.h"
#include "platform/stagedfile.h"
#include "platform/usage.h"
#include "sorn/instructionset.h"
#include "sorn/sorn.h"

#ifndef PLC_VERSION
#define PLC_VERSION "0"
#endif

namespace logicc {
int Decompile(int argc, char** argv);  // logicc_decompile.cpp
}  // namespace logicc

namespace {

using namespace logicc;

constexpr auto kUsage = platform::usage::Join(
    "usage: logicc [--verbose] COMMAND [OPTIONS] ARGUMENTS\n"
    "       logicc --help | --version\n"
    "\n"
    "commands:\n"
    "  compile --cpu NAME [--type 0|2|3] [--keep-refs] [-o DIR | -o FILE.pdt] [-v]\n"
    "          FILE...\n"
    "                 compile block texts into DIR/NAME.pdt (and NAME.nob)\n"
    "  format --cpu NAME [-o OUT] FILE\n"
    "                 print a block text in its canonical form\n"
    "  decompile --cpu NAME [-o TEXTFILE] BLOCKFILE\n"
    "                 a block file of the older family back to block text\n"
    "  compile-c --cpu NAME [-o DIR] [--subroutine] [--periodic] [--scheduled]\n"
    "            [--keep-refs] [-v] BLOCK-NAME IMAGE\n"
    "                 wrap an external C image into DIR/BLOCK-NAME.pdt\n"
    "  rung --cpu NAME [-o DIR] [--keep-refs] [-v] FILE RUNG\n"
    "                 recompile one rung of a compiled ladder block in place\n"
    "  zipsum [--read | --list | --sizes] [-v] ARCHIVE\n"
    "                 stamp (or read) the checksum field of a project archive\n"
    "  info BLOCKFILE...\n"
    "                 size, checksums or CRC and header of block files of either family\n"
    "  matrix [-v] INPUT.txt OUTPUT.blk [BLOCK-NAME]\n"
    "                 build a ladder matrix from placed instructions\n"
    "  walk LADDER.txt\n"
    "                 the matrix walker's view of a ladder drawn as text\n"
    "  vesk-pdt [-o DIR] [-v] BLOCK.txt [BLOCK.il] [BLOCK.txt [BLOCK.il]]...\n"
    "                 newer family: block, link and fix-up files of each block\n"
    "  vesk-ext [-o DIR] [-v] BLOCK.txt IMAGE\n"
    "                 newer family: the .ext package of an external C block\n"
    "  draw --cpu NAME [-o OUT.svg | -o DIR] [-v] FILE...\n"
    "                 ladder diagrams of blocks as SVG (DIR/index.html shows them)\n"
    "  cpus           list the CPU definitions of the instruction database\n"
    "  mnemonics --cpu NAME\n"
    "                 the mnemonics of a CPU's instruction set with their operands\n"
    "\n"
    "'logicc COMMAND --help' describes one command. A FILE of '-' is standard\n"
    "input; '-o -' writes standard output. A run that goes well prints nothing;\n"
    "--verbose (-v) shows what it wrote and the library's internal-error reports.\n"
    "\n"
    "diagnostics (before or after the command):\n",
    platform::usage::kDiagnosticsOptions, platform::usage::kExitStatus);

constexpr char kCompileUsage[] =
    "usage: logicc compile --cpu NAME [--type 0|2|3] [--keep-refs] [-o DIR | -o FILE.pdt]\n"
    "                      [-v] FILE...\n"
    "  --cpu NAME     the CPU definition (logicc cpus lists them; any case)\n"
    "  --type N       0 normal, 2 an IL block compiled as LD, 3 LD-to-IL conversion\n"
    "  --keep-refs    keep the highest references of the existing block file\n"
    "  -o DIR         the folder of the block files (made when missing);\n"
    "                 default: each block text's own folder\n"
    "  -o FILE.pdt    the block file of the one block text given (its rung map\n"
    "                 beside it: FILE.nob; the folder made when missing)\n"
    "  -v, --verbose  print each block file written with its checksum pair\n"
    "                 (logicc info BLOCKFILE tells its size and checksums later)\n"
    "Writes DIR/NAME.pdt and, for a ladder block, DIR/NAME.nob; all files of\n"
    "the run are renamed into place only when every block compiled.\n";

constexpr char kFormatUsage[] =
    "usage: logicc format --cpu NAME [-o OUT] FILE\n"
    "  prints the block text FILE ('-': standard input) in its canonical form\n";

constexpr char kMnemonicsUsage[] =
    "usage: logicc mnemonics --cpu NAME\n"
    "  lists the mnemonics of the CPU's instruction set as the block text writes them:\n"
    "  each with its inputs, then '->' and its outputs (named by the instruction\n"
    "  database where it names them)\n";

constexpr char kCpusUsage[] =
    "usage: logicc cpus\n"
    "  lists the CPU definitions: name, PLC type, block-file limit, instruction set\n"
    "  and 'tests only' for a definition that exists only for the tests\n"
    "  (the first line names the instruction database read)\n";

struct Options : CommonOptions {
  int type = 0;
};

// One block text read for a compile, with the positions of its items.
struct Input {
  std::string file;
  std::string dir;
  std::unique_ptr<data::Project> project;
  EBlockDoc* block = nullptr;
  ItemPositions positions;
  std::vector<std::uint16_t> operandColumns;  // of the instructions' operands
  std::array<blocktext::Position, 3> regionsAt{};  // of the 'accumulators' line's regions
};

// The text of one input: "-" is standard input.
bool ReadText(const std::string& file, std::string& text) {
  std::string reason;
  if (ReadInput(file, blocktext::kMaxTextBytes, text, reason)) return true;
  FileError(file == "-" ? "<stdin>" : file, reason);
  return false;
}

// Reads and checks one block text: kExitOk, kExitRefused for a mistake in
// the text (said at its place), kExitUsage for a text that cannot be read.
int ReadBlock(Input& in, HInstructionSet* set, bool forCompile) {
  std::string text;
  if (!ReadText(in.file, text)) return kExitUsage;
  std::vector<blocktext::Position> lines;
  const std::string shown = in.file == "-" ? "<stdin>" : in.file;
  // Standard input cannot be read again for the source lines of its
  // diagnostics.
  if (in.file == "-") platform::diag::SetSource(shown, text);
  if (const logic_compiler::ReadResult read =
          blocktext::Read(text, set, *in.project, in.block, forCompile, &lines,
                          &in.operandColumns, &in.regionsAt);
      !read.Ok()) {
    Diagnostic(blocktext::Message(read, shown));
    return kExitRefused;
  }
  // Items of the block's list in order, each with its line.
  in.positions.Set(in.block->ListContent()->GetDataList(), std::move(lines));
  return kExitOk;
}

// True when -o names the block file itself ("t/conv.pdt", any case)
// rather than the folder of the block files.
bool NamesBlockFile(const std::string& out) {
  constexpr std::size_t kExtension = 4;  // ".pdt"
  return out.size() >= kExtension &&
         Upper(out.substr(out.size() - kExtension)) == ".PDT";
}

// The folder a path names its file in ("." when it names none).
std::string FolderOf(const std::string& file) {
  const std::size_t slash = file.rfind('/');
  if (file == "-" || slash == std::string::npos) return ".";
  return slash == 0 ? "/" : file.substr(0, slash);
}

// The folder of the block files: -o, else the block text's own folder.
std::string OutputDir(const std::string& file, const Options& o) {
  if (NamesBlockFile(o.out)) return FolderOf(o.out);
  if (!o.out.empty()) return o.out;
  return FolderOf(file);
}

// The regions the LD-to-IL conversion (--type 3) works in: the IL
// accumulators (ENO storage, boolean and integer accumulators) and, apart
// from them, the boolean temporaries. A block text without an
// 'accumulators' line gets %M1001 4 %R9001 4; one whose line names no
// temporaries gets them in its boolean area right after its boolean
// accumulators, eight deep (%M1007 to %M1014 for the default, inside the
// 1024 bits of %M that generation 2 has).
void PrepareConversionRegions(EVarDecDoc& varDec) {
  constexpr BYTE kTemporaryNesting = 8;
  _AccumulatorProxy regions{};
  if (!varDec.GetAccumulatorProxy(regions, ACCUM_TYPE_0)) {
    regions = {4, MOX_M, 1001, 4, MOX_R, 9001};
    varDec.SetAccumulatorProxy(regions, ACCUM_TYPE_0);
  } else {
    _AccumulatorProxy temporaries{};
    if (varDec.GetAccumulatorProxy(temporaries, ACCUM_TYPE_1) &&
        (temporaries.boolArea != regions.boolArea || temporaries.boolStart != regions.boolStart))
      return;
  }
  _AccumulatorProxy temporaries = regions;
  // ENO storage at the start, then one bit per nesting level.
  temporaries.boolStart = static_cast<WORD>(regions.boolStart + regions.boolMaxNesting + 2);
  temporaries.boolMaxNesting = kTemporaryNesting;
  varDec.SetAccumulatorProxy(temporaries, ACCUM_TYPE_1);
}

// Compiles one block read before. Console lines of the compile are shown
// on stdout when it succeeds, on stderr (with the line of the instruction
// they concern) when it fails.
int CompileOne(Input& in, HCpuDefinition* cpu, const Options& o, bool checkOnly = false) {
  const std::string shown = in.file == "-" ? "<stdin>" : in.file;
  if (o.type == COMPILE_TYPE_LD_TO_IL) PrepareConversionRegions(in.project->VarDec());
  NoteOptionsWithoutMeaning(*in.block, *cpu, shown, "'");
  tagProxyFillPtrs fill = in.project->FillPtrs(cpu->GetInstructionSet(), in.block);
  int ok = 0;
  BYTE checksumByte = 0;
  WORD checksumWord = 0;
  std::vector<std::string> where;  // the position of each console line
  Console console;
  {
    EBin_CompileListWalker walker(&fill, cpu, static_cast<ECompileType>(o.type),
                                  o.keepRefs ? 0 : 1);
    console.SetLocator([&]() {
      const blocktext::Position* at = in.positions.Find(walker.CurrentItem());
      if (!at) {
        // A region of the 'accumulators' line (the conversion's defaults
        // have no line).
        int region = walker.RefusedRegion();
        // Under --type 2 the IL is compiled with the line's third region
        // (when it has one) as its boolean accumulators.
        if (o.type == COMPILE_TYPE_IL_AS_LD && region == 1 && in.regionsAt[2].line) region = 3;
        if (region >= 1 && region <= 3 && in.regionsAt[region - 1].line)
          return shown + ":" + std::to_string(in.regionsAt[region - 1].line) + ":" +
                 std::to_string(in.regionsAt[region - 1].column);
        return shown;
      }
      bool output = false;
      const int k = walker.CurrentOperand(output);
      return shown + ":" + std::to_string(at->line) + ":" +
             std::to_string(blocktext::OperandColumn(*at, in.operandColumns, k, output));
    });
    // A check compiles the block to memory: no file is written or removed.
    std::vector<BYTE> image;
    ok = (checkOnly ? walker.CompileBlockImage(in.block, image)
                    : walker.CompileBlock(in.block, in.file.c_str())) &&
         walker.GetCheckSums(checksumByte, checksumWord);
  }
  const std::string path = in.project->Folder().GetBinaryName(in.block).str();
  if (ok) {
    if (checkOnly) return kExitOk;  // nothing written, nothing to tell
    // Quiet when all went well; --verbose tells what was written.
    console.Show(shown, false);
    if (g_verbose)
      std::printf("%s: %s, checksums 0x%02X 0x%04X\n", shown.c_str(), path.c_str(), checksumByte,
                  checksumWord);
    return kExitOk;
  }
  console.Show(shown, true);
  // A file the system refused (a full disk, a file-size limit): the run
  // could not do its job.
  if (console.WriteFailed()) return kExitUsage;
  if (console.Refused()) return kExitRefused;
  if (o.type == COMPILE_TYPE_LD_TO_IL && (console.FirstDebugWhere().empty() || console.FirstDebugWhere() == shown)) {
    // The conversion's own road says what it did not convert.
    Diagnostic(shown + ": error: --type 3: block " + in.block->GetName().GetString() +
               " was not converted from LD to IL");
    return kExitRefused;
  }
  if (console.FirstDebugWhere().empty() || console.FirstDebugWhere() == shown) {
    Diagnostic(shown + ": error: block " + in.block->GetName().GetString() +
               " not compiled: the library failed without a numbered error" +
               (g_verbose ? "" : " (--verbose shows its report)"));
    return kExitUsage;
  }
  // A failure on an item of the text: the item is what the compiler
  // refused (a hint out of its nesting, an operand its builder cannot use).
  const char* what = "the compiler refused this item";
  std::string hint;
  in.positions.ForEach([&](const void* item, const blocktext::Position& at) {
    if (shown + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) !=
            console.FirstDebugWhere() ||
        static_cast<const ETarvikObject*>(item)->GetClassType() != TARVIK_IL_HINT)
      return;
    const auto* h = static_cast<const EILHint*>(item);
    constexpr const char* kNested =
        "a nested-block hint is 'hint 0 N', N 0 to 5 in a boolean nesting, 6 to 15 in an integer "
        "nesting of IL code";
    // A hint of another code is the compiler's own record of what it writes
    // around an instruction: the instruction's line gives it.
    hint = h->GetMajor() == 0
               ? std::string("the compiler refused this hint: ") + kNested
               : "the compiler refused this hint: hint " + std::to_string(h->GetMajor()) + " " +
                     std::to_string(h->GetMinor()) +
                     " is none the compiler takes here: the hints other than code 0 are "
                     "records it writes itself around the instructions that need them (" +
                     kNested + ")";
  });
  if (!hint.empty()) what = hint.c_str();
  Diagnostic(console.FirstDebugWhere() + ": error: " + what + "; block " +
             in.block->GetName().GetString() + " not compiled" +
             (g_verbose ? "" : " (--verbose shows the library's report)"));
  return kExitRefused;
}

}  // namespace

namespace logicc {

int ReadCompiledBlockText(const std::string& file, HCpuDefinition* cpu,
                          std::unique_ptr<data::Project>& project, EBlockDoc*& block) {
  Input in;
  in.file = file;
  in.dir = FolderOf(file);
  in.project = std::make_unique<data::Project>(in.dir.c_str());
  if (const int read = ReadBlock(in, cpu->GetInstructionSet(), true); read != kExitOk) return read;
  const int status = CompileOne(in, cpu, Options{}, true);
  project = std::move(in.project);
  block = in.block;
  return status;
}

}  // namespace logicc

namespace {

int Compile(const Options& o, const std::vector<std::string>& files) {
  if (files.empty()) return UsageError("compile", "no block text given");
  if (o.out == "-")
    return UsageError("compile", "-o names the folder of the block files, not standard output");
  const bool oneFile = NamesBlockFile(o.out);
  // A block file is named after its block (decompile names the block after
  // the file): -o FILE.pdt takes a block name.
  if (const std::string stem = std::filesystem::path(o.out).stem().string();
      oneFile && !blocktext::IsBlockName(stem))
    return UsageError("compile", "-o " + o.out + ": '" + stem +
                                     "' is not a block name (1 to " +
                                     std::to_string(blocktext::kMaxNameLength) +
                                     " letters, digits or '_'), which a block file's name is");
  if (oneFile && files.size() > 1)
    return UsageError("compile", "-o " + o.out + " names one block file, and " +
                                     std::to_string(files.size()) +
                                     " block texts are given: give -o DIR for several");
  HCpuDefinition* cpu = FindCpu("compile", o.cpu);
  if (!cpu) return kExitUsage;
  // Every input is read and checked before anything is written.
  std::vector<Input> inputs(files.size());
  std::vector<std::string> outputs;
  std::map<std::string, std::string> byOutput;  // output path -> the input that writes it
  int stdinCount = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    Input& in = inputs[i];
    in.file = files[i];
    if (in.file == "-" && ++stdinCount > 1)
      return UsageError("compile", "standard input ('-') given twice");
    in.dir = OutputDir(in.file, o);
    in.project = std::make_unique<data::Project>(in.dir.c_str());
    if (oneFile) in.project->Folder().SetBinaryPath(o.out.c_str());
    if (const int read = ReadBlock(in, cpu->GetInstructionSet(), true); read != kExitOk)
      return read;
    const std::string pdt = in.project->Folder().GetBinaryName(in.block).str();
    std::string nob = pdt;
    nob.replace(nob.size() - 3, 3, "nob");
    const auto [at, added] = byOutput.emplace(pdt, in.file);
    if (!added) {
      Error(in.file + ": block " + in.block->GetName().GetString() + " is also declared by " +
            at->second + ": both would write " + pdt + "; nothing written");
      return kExitUsage;
    }
    outputs.push_back(pdt);
    outputs.push_back(nob);
  }
  if (!CheckOutputs(files, outputs)) return kExitUsage;
  if (!o.out.empty() && !MakeOutputFolder(oneFile ? FolderOf(o.out) : o.out)) return kExitUsage;
  int status = kExitOk;
  platform::StagedBatch batch;
  for (Input& in : inputs) {
    const int s = CompileOne(in, cpu, o);
    if (s > status) status = s;
  }
  if (status != kExitOk) {
    if (batch.Count() > 0) Diagnostic("logicc: note: no block file of this run was written");
    return status;
  }
  if (!batch.CommitAll()) return BlockFileWriteError(batch.FailedTarget(), batch.Error());
  for (Input& in : inputs) LeaveToExit(in.project);
  return kExitOk;
}

int Format(const Options& o, const std::vector<std::string>& files) {
  if (files.size() != 1) return UsageError("format", "expected one block text");
  HCpuDefinition* cpu = FindCpu("format", o.cpu);
  if (!cpu) return kExitUsage;
  Input in;
  in.file = files[0];
  in.project = std::make_unique<data::Project>(".");
  if (!o.out.empty() && !CheckOutputs(files, {o.out})) return kExitUsage;
  if (const int read = ReadBlock(in, cpu->GetInstructionSet(), false); read != kExitOk)
    return read;
  std::string text, error;
  if (!blocktext::Write(*in.block, cpu->GetInstructionSet(), &in.project->VarDec(), text, error)) {
    Diagnostic((in.file == "-" ? "<stdin>" : in.file) + ": error: " + error);
    return kExitRefused;
  }
  if (o.out.empty() || o.out == "-") {
    std::fputs(text.c_str(), stdout);
    return kExitOk;
  }
  int writeError = 0;
  if (!platform::WriteWholeFile(o.out, text.data(), text.size(), &writeError))
    return FileError(o.out, platform::ErrorText(writeError));
  return kExitOk;
}

int Cpus(const std::vector<std::string>& words) {
  if (!words.empty()) return UsageError("cpus", "takes no arguments");
  if (!LoadDatabase()) return kExitUsage;
  std::printf("# %s\n", sorn::DefaultDatabasePath().c_str());
  std::printf("%-12s %-8s %-12s %-16s %s\n", "name", "plc type", "block limit",
              "instruction set", "use");
  for (HCpuDefinition* c : SornAllCpuDefinitions())
    std::printf(c->IsForTests() ? "%-12s %-8d %-12u %-16s tests only\n" : "%-12s %-8d %-12u %s\n",
                c->GetName().GetString(), c->GetPlcType(),
                static_cast<unsigned>(c->GetMaxPdtFileSize()), c->GetDbFilename().GetString());
  return kExitOk;
}

// The mnemonics of a CPU's instruction set, in the order of their ids, each
// once (the block text reads the first definition of a mnemonic), with the
// operand shape the block text takes: "ADD IN1 IN2 -> Q".
int Mnemonics(const Options& o, const std::vector<std::string>& words) {
  if (!words.empty()) return UsageError("mnemonics", "takes no arguments besides --cpu NAME");
  HCpuDefinition* cpu = FindCpu("mnemonics", o.cpu);
  if (!cpu) return kExitUsage;
  HInstructionSet* set = cpu->GetInstructionSet();
  std::printf("# %s: instruction set %s (generation %d)\n", cpu->GetName().GetString(),
              cpu->GetDbFilename().GetString(), set->GetGeneration());
  std::map<std::string, bool> seen;
  std::string out;
  for (const HInstructionDefinition* d : set->All()) {
    const std::string mnemonic = Upper(d->Mnemonic());
    if (mnemonic.empty() || !seen.emplace(mnemonic, true).second) continue;
    std::string line = mnemonic;
    const auto operand = [&](const HOperandDetails* details, const char* kind, int k) {
      const char* id = details ? details->GetIdentifier() : "";
      line += ' ';
      line += id && *id ? Upper(id) : std::string(kind) + std::to_string(k + 1);
    };
    for (int k = 0; k < d->GetInputOperandCount(); ++k)
      operand(d->GetInputOperandDetails(k), "IN", k);
    if (d->GetOutputOperandCount() > 0) line += " ->";
    for (int k = 0; k < d->GetOutputOperandCount(); ++k)
      operand(d->GetOutputOperandDetails(k), "OUT", k);
    out += line + "\n";
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return kExitOk;
}

// compile, format, cpus and mnemonics.
int BlockCommand(const std::string& command, int argc, char** argv) {
  Options o;
  o.command = command.c_str();
  const char* usage = command == "compile"     ? kCompileUsage
                      : command == "format"    ? kFormatUsage
                      : command == "mnemonics" ? kMnemonicsUsage
                                               : kCpusUsage;
  CommandLine line{command.c_str(), usage, {}, nullptr};
  constexpr int kOptionType = 0x200;
  if (command == "mnemonics") {
    line.options = CommonOptionTable(false);
  } else if (command != "cpus") {
    line.options = CommonOptionTable(command == "compile");
    if (command == "compile")
      line.options.push_back({"type", required_argument, nullptr, kOptionType});
  }
  line.handle = [&](int id, const char* arg) {
    if (HandleCommonOption(id, arg, o)) return true;
    if (id != kOptionType) return false;
    for (const ECompileType type :
         {COMPILE_TYPE_NORMAL, COMPILE_TYPE_IL_AS_LD, COMPILE_TYPE_LD_TO_IL}) {
      if (std::to_string(type) == arg) {
        o.type = type;
        return true;
      }
    }
    UsageError(command, std::string("--type takes 0, 2 or 3, not '") + arg + "'");
    return false;
  };
  std::vector<std::string> words;
  const int parsed = Parse(line, argc, argv, words);
  if (parsed >= 0) return parsed;
  if (command == "compile") return Compile(o, words);
  if (command == "format") return Format(o, words);
  if (command == "mnemonics") return Mnemonics(o, words);
  return Cpus(words);
}

// A command that writes one file (or a file and its debug companions)
// through whatever code: its files are renamed into place together when the
// command has done its job (status 0, or 1 with what it wrote), and a stop
// that comes while they are renamed finds the run over, which ends with its
// own status. A run that fails (status 2) leaves every earlier file.
int InOneSet(const std::function<int()>& command) {
  platform::StagedBatch batch;
  const int status = command();
  if (batch.Count() == 0 || status == kExitUsage) return status;
  if (!batch.CommitAll()) return FileError(batch.FailedTarget(), platform::ErrorText(batch.Error()));
  return status;
}

int Main(int argc, char** argv) {
  // The host's own options stand before the command word.
  int first = 1;
  for (; first < argc && argv[first][0] == '-'; ++first) {
    const std::string a = argv[first];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage.data(), stdout);
      return kExitOk;
    }
    if (a == "--version") {
      std::printf("logicc %s\n", PLC_VERSION);
      return kExitOk;
    }
    if (a == "--verbose" || a == "-v") {
      g_verbose = true;
      continue;
    }
    if (a == "--") {
      ++first;
      break;
    }
    return UsageError("", "unknown option '" + a + "'");
  }
  if (first >= argc) return UsageError("", "no command given");
  const std::string command = argv[first];
  argc -= first;
  argv += first;
  // Whatever the command makes lands in large pages (a text read, its
  // documents, the files being made).
  platform::HeapInLargePages(kLargePageHeapBytes);
  if (IsVeskCommand(argv[0])) return LogiccVeskMain(argc, argv);
  if (command == "decompile") return InOneSet([&] { return Decompile(argc, argv); });
  if (command == "matrix") return LogiccMatrixCommand(argc, argv);
  if (command == "walk") return InOneSet([&] { return LogiccWalkCommand(argc, argv); });
  if (command == "draw") return LogiccDrawCommand(argc, argv);
  if (IsExtcCommand(argv[0])) return InOneSet([&] { return LogiccExtcCommand(argc, argv); });
  if (command == "format") return InOneSet([&] { return BlockCommand(command, argc, argv); });
  if (command == "compile" || command == "cpus" || command == "mnemonics")
    return BlockCommand(command, argc, argv);
  return UsageError("", "unknown command '" + command + "'");
}

}  // namespace

int main(int argc, char** argv) {
  // Buffers of up to 32 MB (a block text, the block file and rung map being
  // made) come from the heap, and what a run frees (the text once it is
  // read) serves what it makes next, rather than each being mapped and
  // unmapped on its own: a page made costs the system as much as thousands
  // of instructions. The heap is not given back while the run lasts (its
  // peak is the same).
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  platform::diag::Start("logicc", PLC_VERSION);
  // A write to a closed pipe fails with EPIPE (and is reported) instead of
  // ending the host silently; a file-size limit shows as EFBIG.
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
  // A stop (Ctrl-C) leaves no temporary of a block file or rung map behind.
  platform::RemoveTemporariesOnStop();
  // A run that fails changes nothing: the folders it made for its outputs
  // (the host's and the library's) go again.
  platform::FolderRecord folders;
  int status = kExitUsage;
  try {
    std::string error;
    status = platform::diag::TakeOptions(argc, argv, error) ? Main(argc, argv)
                                                             : UsageError("", error);
  } catch (const std::bad_alloc&) {
    Error(platform::ErrorText(ENOMEM));
    status = kExitUsage;
  } catch (const std::exception& e) {
    Error(std::string("internal failure: ") + e.what());
    status = kExitUsage;
  }
  status = Finish(status);
  if (status == kExitOk) folders.Keep();
  return status;
}
