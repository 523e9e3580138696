// logicc_draw.cpp - the "draw" command of the logicc host: ladder diagrams
// as SVG. A block text (.blk) is read as compile reads it, an older-family
// block file (.pdt) decompiled as decompile does and split into rungs by
// the rung map beside it; their instruction lists are drawn by
// draw/ladder_list.h. Any other file is of the newer family: a block
// description (its ladder with its declarations, as vesk-pdt reads them)
// or a ladder matrix text alone (data/matrixtext.h), checked for sides
// that meet nothing and drawn cell by cell by draw/ladder_matrix.h.
// Layer: host (logic_compiler/host).
//
//   logicc draw --cpu NAME [-o OUT.svg | -o DIR] FILE...
//
// One FILE without -o: its SVG on standard output; -o OUT.svg: that file;
// -o DIR (any other name, or several FILEs): DIR/<block>.svg for each and
// DIR/index.html listing them with their drawings. Every file of a run is
// written through a temporary and renamed only when all were drawn.
// Exit status: 0 drawn, 1 an input refused (its errors on standard error),
// 2 usage, an unreadable input or an output that cannot be written.
#include "logicc_draw.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/ebin_format.h"
#include "text/blocktext.h"
#include "data/builder.h"
#include "data/gmatrix.h"
#include "data/matrixtext.h"
#include "decompile/ebin_decompilelistinserter.h"
#include "draw/drawing.h"
#include "draw/ladder_list.h"
#include "draw/ladder_matrix.h"
#include "logicc_cli.h"
#include "platform/stagedfile.h"
#include "sorn/instructionset.h"
#include "sorn/sorn.h"
#include "vesk/evesk_compiler.h"
#include "host/evesk_command.h"

namespace {

using namespace logicc;

constexpr char kUsage[] =
    "usage: logicc draw --cpu NAME [-o OUT.svg | -o DIR] [-v] FILE...\n"
    "  draws ladder diagrams as SVG: a block text (.blk) or an older-family block\n"
    "  file (.pdt, rung by rung as its rung map .nob beside it has them) for the\n"
    "  CPU NAME, or of the newer family (any other file; --cpu is then not\n"
    "  needed) a block description (its ladder with its declarations) or a\n"
    "  ladder matrix text alone; a side that meets nothing is refused. One FILE\n"
    "  without -o: the SVG on standard output; -o OUT.svg: that file; -o DIR:\n"
    "  DIR/BLOCK.svg for each FILE and DIR/index.html showing them all\n"
    "  -v, --verbose  print the files written\n";

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// One operand of an instruction as the block text spells it; a power-flow
// position without memory is "-".
bool OperandText(const _OperandProxy& op, int requiresFlow, std::string& text) {
  if (blocktext::FormatOperand(op, text)) return true;
  if (requiresFlow && op.area == MOX_NONE) {
    text = "-";
    return true;
  }
  return false;
}

// The operands of an instruction's inputs (or outputs) pin by pin, with
// the pins' names: where the instruction holds fewer operands than its
// definition has pins, the power-flow pins are the ones left out (those
// the definition says take power flow, or boolean ones: a decompiled
// generation-2 counter holds no operand for its boolean reset), and stand
// as "-". False (with error) for an operand the text cannot spell.
bool PinsOf(EInstruction& ins, const HInstructionDefinition& def, bool outputs,
            std::vector<std::string>& texts, std::vector<std::string>& names,
            std::string& error) {
  const int declared = outputs ? def.GetOutputOperandCount() : def.GetInputOperandCount();
  const int held = outputs ? ins.GetOutputOperandCount() : ins.GetInputOperandCount();
  int missing = declared - held;
  auto flow = [&](int pin) {
    return pin < declared && (outputs ? def.DoesThisOutputOperandRequireFlow(pin)
                                      : def.DoesThisInputOperandRequireFlow(pin));
  };
  auto leftOut = [&](int pin) {
    const HOperandDetails* d =
        pin >= declared ? nullptr
                        : outputs ? def.GetOutputOperandDetails(pin) : def.GetInputOperandDetails(pin);
    return flow(pin) || (d && d->GetDataType() == DT_BIT);
  };
  std::string text;
  for (int pin = 0, k = 0; k < held; ++pin) {
    const HOperandDetails* details =
        pin < declared ? (outputs ? def.GetOutputOperandDetails(pin) : def.GetInputOperandDetails(pin))
                       : nullptr;
    names.push_back(details && details->GetIdentifier() ? Upper(details->GetIdentifier()) : "");
    if (missing > 0 && leftOut(pin)) {
      --missing;
      texts.push_back("-");
      continue;
    }
    const _OperandProxy op = (outputs ? ins.GetNthOutputOperand(k) : ins.GetNthInputOperand(k))->Proxy();
    if (!OperandText(op, flow(pin), text)) {
      error = std::string(outputs ? "output " : "input ") + std::to_string(k) + " has no text form";
      return false;
    }
    texts.push_back(text);
    ++k;
  }
  return true;
}

// The block's list as the drawing takes it; false (with error) for an item
// the text form cannot spell.
bool ListOf(EBlockDoc& block, HInstructionSet* set, draw::ListBlock& out, std::string& error) {
  out.name = static_cast<const char*>(block.GetName());
  out.il = block.GetHeader()->Basic()->GetBlockType() == BLOCK_IL;
  EProgramDataList* list = block.ListContent()->GetDataList();
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    auto* item = static_cast<ETarvikObject*>(list->GetNext(pos));
    draw::ListItem it;
    const bool drawn = VisitTarvikItem(
        item, TarvikOverloads{
                  [&](ERung*) {
                    it.type = draw::ListItem::Type::kRung;
                    return true;
                  },
                  [&](EFloatingComment* comment) {
                    it.type = draw::ListItem::Type::kComment;
                    it.number = comment->GetCommentIndex();
                    return true;
                  },
                  [&](EILHint* hint) {
                    it.type = draw::ListItem::Type::kHint;
                    it.number = hint->GetMajor();
                    it.minor = hint->GetMinor();
                    return true;
                  },
                  [&](EInstruction* ins) {
                    HInstructionDefinition* def = nullptr;
                    if (!set->QueryByID(ins->GetInstructionIndex(), def) || !def) {
                      error = "instruction id " + std::to_string(ins->GetInstructionIndex()) +
                              " is not in the instruction set";
                      return false;
                    }
                    it.mnemonic = Upper(def->Mnemonic());
                    if (!PinsOf(*ins, *def, false, it.inputs, it.inputNames, error) ||
                        !PinsOf(*ins, *def, true, it.outputs, it.outputNames, error)) {
                      error = it.mnemonic + ": " + error;
                      return false;
                    }
                    // A fixed-bit form shows the system bit the list compiler codes it on.
                    if (const auto* fixed =
                            logic_compiler::format::FindFixedBit(ins->GetInstructionIndex());
                        fixed && def->GetProxyRule() == logic_compiler::ebin_ids::kRuleFixedBit &&
                        it.inputs.empty() && it.outputs.empty())
                      it.fixedBit = "%S" + std::to_string(fixed->offset);
                    return true;
                  },
                  [&](ETarvikObject* other) {
                    error = "an item of class " + std::to_string(other->GetClassType()) +
                            " has no drawing";
                    return false;
                  }});
    if (!drawn) return false;
    out.items.push_back(std::move(it));
  }
  return true;
}

// A drawn block: its page, ready to be written.
struct Drawn {
  std::string name, subtitle, svg;
  std::string alsoRead;  // a further input (a description's matrix text)
};

// A block text is drawn only when compile takes it: read and compiled as
// compile does (nothing written), refused with compile's own messages.
int DrawBlockText(const std::string& file, HCpuDefinition* cpu, Drawn& out) {
  HInstructionSet* set = cpu->GetInstructionSet();
  std::string error;
  std::unique_ptr<data::Project> project;
  EBlockDoc* block = nullptr;
  if (const int status = ReadCompiledBlockText(file, cpu, project, block); status != kExitOk)
    return status;
  draw::ListBlock list;
  if (!ListOf(*block, set, list, error)) {
    Diagnostic(file + ": error: " + error);
    return kExitRefused;
  }
  list.subtitle = std::string(list.il ? "IL" : "LD") + " block text " +
                  std::filesystem::path(file).filename().string();
  out = {list.name, list.subtitle, draw::WriteSvg(draw::LayoutList(list)), {}};
  return kExitOk;
}

// Whether the file's preamble names a subroutine (as decompile reads it).
bool IsSubroutineFile(const std::string& path) {
  namespace bf = logic_compiler::blockfile;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  unsigned char head[bf::kPreambleSize] = {};
  const bool full = std::fread(head, 1, bf::kPreambleSize, f) == bf::kPreambleSize;
  std::fclose(f);
  const std::string magic(reinterpret_cast<const char*>(head) + bf::kPreambleMagicAt, 4);
  return full && (magic == bf::kMagic || magic == "C47F") &&
         head[bf::kPreambleTypeAt] == bf::kBlockSubroutine;
}

// The rung starts a rung map holds (counted as the decompiler counts its
// items' offsets), when it is one: a header of 48 bytes with the rung count
// at byte 26, then per rung its start, its length, an item number and the
// tag 2002, each two bytes, least significant first; each rung starting
// where the one before ends. Empty when the file is none of that.
std::vector<DWORD> RungStarts(const std::string& bytes) {
  namespace bf = logic_compiler::blockfile;
  constexpr std::size_t kHeader = bf::kNobHeaderSize, kCount = bf::kNobRungCountPositions[0],
                        kRecord = bf::kNobRecordSize;
  constexpr unsigned kTag = bf::kRungRecordTag;
  auto word = [&](std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(bytes[at])) |
           static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 1])) << 8;
  };
  if (bytes.size() < kHeader) return {};
  const std::size_t count = word(kCount);
  if (count == 0 || bytes.size() != kHeader + kRecord * count) return {};
  std::vector<DWORD> starts;
  DWORD next = 0;
  for (std::size_t r = 0; r < count; ++r) {
    const std::size_t at = kHeader + kRecord * r;
    const DWORD start = word(at), length = word(at + 2);
    if (word(at + 6) != kTag || length == 0 || (r > 0 && start != next)) return {};
    starts.push_back(start);
    next = start + length;
  }
  return starts;
}

// Rung marks put into a decompiled block's list where the rung map beside
// the block file (the same name with ".nob") says its rungs start: each
// start must be where an item's code starts. What the subtitle says of it.
std::string MarkRungs(const std::string& file, const std::vector<DWORD>& offsets,
                      draw::ListBlock& list) {
  std::string nob = file;
  nob.replace(nob.size() - 3, 3, "nob");
  const std::string shown = std::filesystem::path(nob).filename().string();
  std::string bytes, reason;
  if (!std::filesystem::exists(nob)) return "no rung map beside it: drawn as one rung";
  constexpr std::size_t kMaxRungMapBytes = 48 + 8 * 65535;
  if (!ReadInput(nob, kMaxRungMapBytes, bytes, reason))
    return "its rung map " + shown + " cannot be read (" + reason + "): drawn as one rung";
  // A rung map of another block file (another compile's, another
  // version's) is not used.
  std::string pdt;
  if (!ReadInput(file, kMaxDecompiledFileBytes, pdt, reason))
    return "its rung map " + shown + " is not checked (" + reason + "): drawn as one rung";
  if (const std::string mismatch = RungMapMismatch(bytes, pdt); !mismatch.empty())
    return "its rung map " + shown + " belongs to another block file (" + mismatch +
           "): drawn as one rung";
  const std::vector<DWORD> starts = RungStarts(bytes);
  std::vector<std::size_t> at;  // the item each rung starts with
  for (std::size_t i = 0, r = 0; i < offsets.size() && r < starts.size(); ++i) {
    if (offsets[i] > starts[r]) break;
    if (offsets[i] == starts[r] && (i == 0 || offsets[i - 1] != offsets[i])) {
      at.push_back(i);
      ++r;
    }
  }
  if (starts.empty() || at.size() != starts.size() || at[0] != 0 ||
      offsets.size() != list.items.size())
    return "its rung map " + shown + " does not fit it: drawn as one rung";
  std::vector<draw::ListItem> items;
  draw::ListItem mark;
  mark.type = draw::ListItem::Type::kRung;
  for (std::size_t i = 0, r = 0; i < list.items.size(); ++i) {
    if (r < at.size() && at[r] == i) {
      items.push_back(mark);
      ++r;
    }
    items.push_back(std::move(list.items[i]));
  }
  list.items = std::move(items);
  return "rungs from " + shown;
}

int DrawBlockFile(const std::string& file, HCpuDefinition* cpu, Drawn& out) {
  std::string dir, name;
  if (const int status = BlockFileToRead(file, dir, name); status != kExitOk) return status;
  // The block file and its rung map are read as one set: a compile that
  // puts its files in this folder waits until both are read.
  const platform::FolderLock reading(dir, false);
  data::Project project(dir.c_str());
  EBlockDoc* block = project.AddBlock(name.c_str(), BLOCK_LD, !IsSubroutineFile(file));
  HInstructionSet* set = cpu->GetInstructionSet();
  Console console;
  std::vector<DWORD> offsets;
  const logic_compiler::ReadResult read = DecompileBlockFile(project, block, cpu, file, &offsets);
  if (!read.Ok() || EBin_ErrorReporter::iNumberOfErrors > 0) {
    // A block the decompiler refused or read only in part is not drawn:
    // the drawing would lack what it skipped.
    console.Show(file, true);
    Diagnostic(file + ": error: not drawn: the block file was not decompiled whole");
    return kExitRefused;
  }
  const int type = block->GetHeader()->Basic()->GetBlockType();
  if (type != BLOCK_LD && type != BLOCK_IL) {
    Diagnostic(file + ": error: not drawn: only LD and IL blocks have a drawing");
    return kExitRefused;
  }
  draw::ListBlock list;
  std::string error;
  if (!ListOf(*block, set, list, error)) {
    Diagnostic(file + ": error: " + error);
    return kExitRefused;
  }
  list.subtitle = std::string(list.il ? "IL" : "LD") + " block file " +
                  std::filesystem::path(file).filename().string() + ", decompiled";
  // A ladder block is drawn rung by rung as its rung map has them.
  if (!list.il) list.subtitle += "; " + MarkRungs(file, offsets, list);
  out = {list.name, list.subtitle, draw::WriteSvg(draw::LayoutList(list)), {}};
  return kExitOk;
}

// A matrix drawn: refused at the first side that meets nothing (it would
// be drawn as a wire into the air or through an element), at its cell.
int DrawMatrix(const std::string& name, const GMatrix& matrix, const EVarDecDoc* vars,
               const std::string& file, std::string_view text, const std::string& subtitle,
               Drawn& out) {
  if (draw::WiringFault fault; draw::FindWiringFault(matrix, vars, fault)) {
    long line = 0, column = 0;
    std::string where = file;
    if (data::MatrixTextCellPlace(text, fault.row, fault.column, line, column))
      where += ":" + std::to_string(line) + (column > 0 ? ":" + std::to_string(column) : "");
    bool found = false;
    std::string said = sorn::ErrorText(fault.code, found);
    if (!said.empty() && said.back() == '.') said.pop_back();
    Diagnostic(where + ": error " + std::to_string(fault.code) + ": " + said + ": " + fault.what +
               "; not drawn");
    return kExitRefused;
  }
  out = {name, subtitle, draw::WriteSvg(draw::LayoutMatrix(matrix, vars, name, subtitle)), {}};
  return kExitOk;
}

// Whether a newer-family text is a block description rather than a
// matrix text: its first line that is neither blank nor a comment starts
// with a word of its own, not a row mark ('*', '|') or "cols".
bool IsBlockDescription(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    const std::size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string_view::npos || line[first] == '#') continue;
    line.remove_prefix(first);
    return line[0] != '*' && line[0] != '|' && line.substr(0, 4) != "cols";
  }
  return false;
}

// A newer-family ladder: a matrix text alone (its names declared as plain
// variables) or the ladder of a block description with its declarations.
int DrawNewerFamily(const std::string& file, Drawn& out) {
  std::string text, reason;
  if (!ReadInput(file, data::kMaxMatrixTextBytes, text, reason)) return FileError(file, reason);
  if (!LoadDatabase()) return kExitUsage;
  const std::string shown = std::filesystem::path(file).filename().string();
  if (IsBlockDescription(text)) {
    std::string err;
    const int status = VeskDescribedLadder(
        {file, std::move(text)},
        [&](const std::string& name, const GMatrix& matrix, const EVarDecDoc* vars,
            const std::string& matrixPath, std::string_view matrixText) {
          const std::string subtitle =
              "block description " + shown + ", ladder " +
              std::filesystem::path(matrixPath).filename().string();
          const int drawn = DrawMatrix(name, matrix, vars, matrixPath, matrixText, subtitle, out);
          out.alsoRead = matrixPath;
          return drawn;
        },
        err);
    for (std::size_t start = 0; start < err.size();) {
      const std::size_t end = std::min(err.find('\n', start), err.size());
      if (end > start) Diagnostic(err.substr(start, end - start));
      start = end + 1;
    }
    return status;
  }
  HInstructionSet* set = SornGetInstructionSetByName("veskinstr");
  if (!set) {
    Error("the instruction database has no newer-family set");
    return kExitUsage;
  }
  SornSetInstructionSet(set);
  std::string name = std::filesystem::path(file).stem().string();
  if (name.empty()) name = "LADDER";
  data::Project project(".");
  GMatrix matrix;
  data::MatrixTextContext context{set, &project.VarDec(), name.c_str()};
  if (const platform::ReadResult read = data::ReadMatrixText(text, matrix, context); !read.Ok()) {
    Diagnostic(data::MatrixTextDiagnostic(file, read));
    return kExitRefused;
  }
  return DrawMatrix(name, matrix, &project.VarDec(), file, text, "ladder matrix text " + shown, out);
}

}  // namespace

int LogiccDrawCommand(int argc, char** argv) {
  CommonOptions o;
  CommandLine line{"draw", kUsage, CommonOptionTable(false),
                   [&](int id, const char* arg) { return HandleCommonOption(id, arg, o); }};
  std::vector<std::string> files;
  if (const int parsed = Parse(line, argc, argv, files); parsed >= 0) return parsed;
  if (files.empty()) return UsageError("draw", "expected a file to draw");
  for (const auto& f : files)
    if (f == "-") return UsageError("draw", "the files to draw are named files, not '-'");
  const bool toStdout = o.out.empty() || o.out == "-";
  const bool oneSvg = !toStdout && EndsWith(Lower(o.out), ".svg");
  if (files.size() > 1 && (toStdout || oneSvg))
    return UsageError("draw", "several files are drawn into a folder: give -o DIR");
  HCpuDefinition* cpu = nullptr;
  std::vector<Drawn> drawn(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string kind = Lower(std::filesystem::path(files[i]).extension().string());
    if ((kind == ".blk" || kind == ".pdt") && !cpu) {
      cpu = FindCpu("draw", o.cpu);
      if (!cpu) return kExitUsage;
    }
    const int status = kind == ".blk"   ? DrawBlockText(files[i], cpu, drawn[i])
                       : kind == ".pdt" ? DrawBlockFile(files[i], cpu, drawn[i])
                                        : DrawNewerFamily(files[i], drawn[i]);
    if (status != kExitOk) return status;
  }
  if (toStdout) {
    std::fwrite(drawn[0].svg.data(), 1, drawn[0].svg.size(), stdout);
    return kExitOk;
  }
  std::vector<std::string> outputs;
  std::set<std::string> names;
  std::vector<draw::IndexEntry> entries;
  for (const auto& d : drawn) {
    if (!oneSvg && !names.insert(d.name).second) {
      Error("two files draw the block " + d.name + ": one drawing each is written");
      return kExitUsage;
    }
    entries.push_back({d.name, d.name + ".svg", d.subtitle, d.svg});
    outputs.push_back(oneSvg ? o.out : o.out + "/" + d.name + ".svg");
  }
  if (!oneSvg) outputs.push_back(o.out + "/index.html");
  std::vector<std::string> inputs = files;
  for (const auto& d : drawn)
    if (!d.alsoRead.empty()) inputs.push_back(d.alsoRead);
  if (!CheckOutputs(inputs, outputs)) return kExitUsage;
  if (!oneSvg && !MakeOutputFolder(o.out)) return kExitUsage;
  platform::StagedBatch batch;
  int error = 0;
  for (std::size_t i = 0; i < drawn.size(); ++i)
    if (!platform::WriteWholeFile(outputs[i], drawn[i].svg.data(), drawn[i].svg.size(), &error))
      return FileError(outputs[i], platform::ErrorText(error));
  if (!oneSvg) {
    const std::string index = draw::WriteIndex("Ladder diagrams", entries);
    if (!platform::WriteWholeFile(outputs.back(), index.data(), index.size(), &error))
      return FileError(outputs.back(), platform::ErrorText(error));
  }
  if (!batch.CommitAll()) return FileError(batch.FailedTarget(), platform::ErrorText(batch.Error()));
  // Quiet when all went well; --verbose tells what was written.
  if (g_verbose)
    for (const std::string& written : outputs) std::printf("%s\n", written.c_str());
  return kExitOk;
}
