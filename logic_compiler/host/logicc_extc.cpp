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

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "archive/ebin_archivechecksum.h"
#include "base/ebin_blockfile_reader.h"
#include "base/ebin_compilehelper.h"
#include "base/ebin_format.h"
#include "base/ebin_ids.h"
#include "data/builder.h"
#include "listcompile/ebin_compilelistwalker.h"
#include "logicc_cli.h"
#include "lumo/gfile.h"
#include "platform/stagedfile.h"
#include "sorn/hvariable.h"
#include "sorn/instructionset.h"
#include "sorn/sorn.h"
#include "sorn/sorn_extimage.h"
#include "text/blocktext.h"

namespace {

using namespace logicc;
using logic_compiler::ebin_ids::kErrUnrecognisedFile;

// An external C block holds at most this many bytes with its header; a
// larger image file is refused before it is read.
constexpr std::size_t kMaxImageBytes = logic_compiler::blockfile::kExternalCMaxFileSize;
// Project archives are read whole; the library refuses larger ones too.
constexpr std::size_t kMaxArchiveBytes = EBin_ArchiveChecksum::kMaxArchiveBytes;

constexpr char kCompileCUsage[] =
    "usage: logicc compile-c --cpu NAME [-o DIR] [--subroutine] [--periodic]\n"
    "                        [--scheduled] [--keep-refs] [-v] BLOCK-NAME IMAGE\n"
    "  wraps an external C image into DIR/BLOCK-NAME.pdt (DIR made when missing)\n"
    "  -v, --verbose  print the block file written with its checksum pair\n";
constexpr char kRungUsage[] =
    "usage: logicc rung --cpu NAME [-o DIR] [--keep-refs] [-v] FILE RUNG\n"
    "  recompiles rung RUNG (from 1) of the ladder block text FILE into its block\n"
    "  file and rung map compiled before (in DIR, default FILE's folder)\n"
    "  -v, --verbose  print the bytes rewritten and the new checksum pair\n";
constexpr char kZipsumUsage[] =
    "usage: logicc zipsum [--read | --list | --sizes] [-v] ARCHIVE\n"
    "  stamps the checksum field into a project archive; --read prints the\n"
    "  stamped pair, --list and --sizes list the entries\n"
    "  -v, --verbose  print the pair a stamp wrote\n";

constexpr char kInfoUsage[] =
    "usage: logicc info BLOCKFILE...\n"
    "  prints what a compile with --verbose tells of a block file of either\n"
    "  family: its size and its checksum pair (older family, with the\n"
    "  function groups and highest references of its header) or its CRC\n"
    "  (newer family)\n";
// Block files of both families hold at most this many bytes (the number of
// blockfile::kExternalCMaxFileSize, but a cap of this reader's own).
constexpr std::size_t kMaxBlockFileBytes = 512000;
// A rung map holds at most 65,535 records after its header.
constexpr std::size_t kMaxRungMapBytes = logic_compiler::blockfile::kNobHeaderSize +
                                         logic_compiler::blockfile::kNobRecordSize * 65535;

struct Options : CommonOptions {
  std::string mode;
  bool subroutine = false, periodic = false, scheduled = false;
};

std::string BinaryPath(const std::string& dir, const std::string& name, const char* ext) {
  return dir + (dir.empty() || dir.back() == '/' ? "" : "/") + name + "." + ext;
}

int CompileC(const Options& o, const std::vector<std::string>& words) {
  if (words.size() != 2) return UsageError("compile-c", "expected BLOCK-NAME IMAGE");
  const std::string& name = words[0];
  const std::string& imagePath = words[1];
  if (!blocktext::IsBlockName(name))
    return UsageError("compile-c", "'" + name + "': a block name is 1 to " +
                                       std::to_string(blocktext::kMaxNameLength) +
                                       " letters, digits or '_'");
  if (o.out == "-")
    return UsageError("compile-c", "-o names the folder of the block file, not standard output");
  HCpuDefinition* cpu = FindCpu("compile-c", o.cpu);
  if (!cpu) return kExitUsage;
  const std::string dir = o.out.empty() ? std::string(".") : o.out;
  std::string bytes, reason;
  if (!ReadInputHead(imagePath, kMaxImageBytes, bytes, reason))
    return FileError(imagePath == "-" ? "<stdin>" : imagePath, reason);
  // The image is as long as its own header says: bytes past that are no
  // part of it (the block takes the image alone), so a longer file is cut
  // there before its length is weighed.
  if (bytes.size() >= kExternalHeaderSize) {
    CMemFile head(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()), 0);
    GFileReaderWriter reader(&head);
    ExternalBlockHeaderRecord record{};
    if (GetExternalFileHeaderStruct(&reader, &record, 0))
      bytes.resize(static_cast<std::size_t>(sorn::ExternalImageSize(record.lastPageBytes, record.pageCount)));
  }
  if (bytes.size() > kMaxImageBytes)
    return FileError(imagePath == "-" ? "<stdin>" : imagePath,
                     "larger than " + std::to_string(kMaxImageBytes) +
                         " bytes (the most an external C block holds)");
  if (!CheckOutputs({imagePath}, {BinaryPath(dir, name, "pdt")})) return kExitUsage;
  if (!MakeOutputFolder(dir)) return kExitUsage;
  std::vector<BYTE> image(bytes.begin(), bytes.end());

  data::Project project(dir.c_str());
  EBlockDoc* block = project.AddBlock(name.c_str(), BLOCK_EXTERNAL_C, !o.subroutine);
  block->SetProjectHasPeriodicSubroutine(o.periodic ? 1 : 0);
  block->GetHeader()->Schedule()->GetScheduleObj()->SetScheduled(o.scheduled ? 1 : 0);
  const EBYTESTREAM stream{image.data(), static_cast<DWORD>(image.size())};
  if (!image.empty()) block->GetHeader()->C()->InitStream(&stream);
  // Standard input is named as every message names it.
  const std::string shown = imagePath == "-" ? "<stdin>" : imagePath;
  NoteOptionsWithoutMeaning(*block, *cpu, shown, "'--");
  tagProxyFillPtrs fill = project.FillPtrs(cpu->GetInstructionSet(), block);

  int ok = 0;
  BYTE cb = 0;
  WORD cw = 0;
  Console console;
  logic_compiler::ReadResult compiled;
  {
    EBin_CompileListWalker walker(&fill, cpu, COMPILE_TYPE_NORMAL, o.keepRefs ? 0 : 1);
    compiled = walker.CompileExternalCBlock(block, imagePath.c_str());
    ok = compiled.Ok() && walker.GetCheckSums(cb, cw);
  }
  const std::string path = project.Folder().GetBinaryName(block).str();
  if (ok) {
    console.Show(shown, false);
    if (g_verbose)
      std::printf("%s: %s, checksums 0x%02X 0x%04X\n", shown.c_str(), path.c_str(), cb, cw);
    return kExitOk;
  }
  console.Show(shown, true);
  // A block file the system refused: the run could not do its job.
  if (console.WriteFailed()) return kExitUsage;
  // A numbered error on the console says it all.
  if (compiled.number != 0) return kExitRefused;
  Diagnostic(shown + ": error: external C block " + name +
             " not compiled: the image header or size is not usable" +
             (g_verbose ? "" : " (--verbose shows the library's report)"));
  return kExitRefused;
}

// The readers info shares (below).
std::span<const std::uint8_t> Span(const std::string& b);
std::string RefusalText(const logic_compiler::ReadResult& read);
BlockLockInfo LockOf(const std::string& b, std::size_t h);

int Rung(const Options& o, const std::vector<std::string>& words) {
  if (words.size() != 2) return UsageError("rung", "expected FILE RUNG");
  const std::string& file = words[0];
  // A rung number is decimal digits, nothing else (no sign, no blanks).
  const std::string& number = words[1];
  unsigned long rung = 0;
  const bool digits =
      !number.empty() && number.size() <= 9 &&
      std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (digits) rung = std::stoul(number);
  if (!digits || rung == 0 || rung > 0xFFFF)
    return UsageError("rung", "'" + number + "' is not a rung number (1 to 65535)");
  if (file == "-") return UsageError("rung", "the block text is read from a named file");
  HCpuDefinition* cpu = FindCpu("rung", o.cpu);
  if (!cpu) return kExitUsage;
  std::string dir = o.out;
  if (dir.empty()) {
    const auto parent = std::filesystem::path(file).parent_path();
    dir = parent.empty() ? "." : parent.string();
  }
  auto owned = std::make_unique<data::Project>(dir.c_str());
  data::Project& project = *owned;
  EBlockDoc* block = nullptr;
  std::string text, reason;
  if (!ReadInput(file, blocktext::kMaxTextBytes, text, reason)) return FileError(file, reason);
  std::vector<blocktext::Position> lines;
  std::vector<std::uint16_t> columns;
  if (const logic_compiler::ReadResult read =
          blocktext::Read(text, cpu->GetInstructionSet(), project, block, true, &lines, &columns);
      !read.Ok()) {
    Diagnostic(blocktext::Message(read, file));
    return kExitRefused;
  }
  // The rung must be one of the text's rungs; the files it rewrites must
  // exist and be none of the inputs.
  unsigned long rungs = 0;
  EProgramDataList* list = block->ListContent()->GetDataList();
  for (POSITION pos = list->GetHeadPosition(); pos;)
    if (static_cast<ETarvikObject*>(list->GetNext(pos))->GetClassType() == TARVIK_RUNG) ++rungs;
  if (rung > rungs) {
    const std::string why =
        "the block has " + std::to_string(rungs) + (rungs == 1 ? " rung" : " rungs");
    CString text;
    SornFormatError(logic_compiler::ebin_ids::kErrRungPastRungMap, 0, text, "is",
                    static_cast<unsigned>(rung), why.c_str());
    Diagnostic(file + ": error " + std::to_string(logic_compiler::ebin_ids::kErrRungPastRungMap) +
               ": " + text.GetString());
    return kExitRefused;
  }
  const std::string pdt = project.Folder().GetBinaryName(block).str();
  std::string nob = pdt;
  nob.replace(nob.size() - 3, 3, "nob");
  for (const std::string& needed : {pdt, nob})
    if (!platform::IdentityOf(needed))
      return FileError(needed, "no such file (compile the whole block first)");
  if (!CheckOutputs({file}, {pdt})) return kExitUsage;
  // The block file and its rung map are one set from their reading to the
  // block file's rename: no compile puts another set there meanwhile.
  const platform::FolderLock rewriting(dir, true);
  platform::StagedBatch batch;
  // The block file is opened for reading and writing, the rung map read:
  // what the system refuses is said with its reason, and a rung map that
  // belongs to another block file is not used.
  std::string pdtBytes, nobBytes;
  if (const int fd = ::open(pdt.c_str(), O_RDWR | O_CLOEXEC); fd < 0)
    return BlockFileWriteError(pdt, errno);
  else
    ::close(fd);
  const auto rungMapRefused = [&](const std::string& why, int status) {
    CString said;
    SornFormatError(logic_compiler::ebin_ids::kErrRungPastRungMap, 0, said, "is",
                    static_cast<unsigned>(rung), why.c_str());
    Diagnostic(file + ": error " + std::to_string(logic_compiler::ebin_ids::kErrRungPastRungMap) +
               ": " + said.GetString());
    return status;
  };
  if (!ReadInput(pdt, kMaxBlockFileBytes, pdtBytes, reason))
    return rungMapRefused("its block file " + pdt + " cannot be read (" + reason + ")", kExitUsage);
  // The block file is read as info and decompile read it: a damaged one
  // (its checksum pair no longer matching, a header field no compile
  // writes) is refused, never rewritten with fresh checksums as if valid.
  logic_compiler::blockfile::BlockFileFacts facts;
  if (const logic_compiler::ReadResult read =
          logic_compiler::blockfile::ReadBlockFile(Span(pdtBytes), cpu, facts);
      !read.Ok()) {
    Diagnostic(pdt + ": error " + std::to_string(read.number) + ": " + RefusalText(read));
    Diagnostic(file + ": note: rung " + std::to_string(rung) + " not recompiled; " + pdt +
               " is unchanged (compile the whole block)");
    return kExitRefused;
  }
  if (!ReadInput(nob, kMaxRungMapBytes, nobBytes, reason))
    return rungMapRefused("its rung map " + nob + " cannot be read (" + reason + ")", kExitUsage);
  if (const std::string mismatch = RungMapMismatch(nobBytes, pdtBytes); !mismatch.empty())
    return rungMapRefused("the rung map " + nob + " does not belong to " + pdt + " (" + mismatch +
                              "; compile the whole block)",
                          kExitRefused);
  // The recompile keeps the block file's lock: a text that names no lock
  // takes the file's (one that names another is refused, as any change of
  // the header is: a lock changes with a compile of the whole block).
  if (BlockLockInfo lock{}; block->GetHeader()->Lock()->GetBlockLockInfo(&lock) &&
                            !blocktext::HasLock(lock)) {
    lock = LockOf(pdtBytes, facts.headerAt);
    block->GetHeader()->Lock()->SetLockInfoAndConvert(&lock, 0);
  }
  tagProxyFillPtrs fill = project.FillPtrs(cpu->GetInstructionSet(), block);
  int ok = 0;
  BYTE cb = 0;
  WORD cw = 0;
  Console console;
  {
    EBin_CompileListWalker walker(&fill, cpu, COMPILE_TYPE_NORMAL, o.keepRefs ? 0 : 1);
    // A refusal of the compile names the line of its instruction, as
    // compile does.
    ItemPositions positions;
    positions.Set(list, std::move(lines));
    console.SetLocator([&]() {
      const blocktext::Position* at = positions.Find(walker.CurrentItem());
      if (!at) return file;
      bool output = false;
      const int k = walker.CurrentOperand(output);
      return file + ":" + std::to_string(at->line) + ":" +
             std::to_string(blocktext::OperandColumn(*at, columns, k, output));
    });
    ok = walker.CompileRung(block, static_cast<unsigned>(rung), file.c_str()) &&
         walker.GetCheckSums(cb, cw);
    console.SetLocator(nullptr);
  }
  if (ok && !batch.CommitAll()) return BlockFileWriteError(batch.FailedTarget(), batch.Error());
  if (ok) {
    console.Show(file, false);
    // The range rewritten, its last byte included (the walker keeps the
    // first byte after it).
    const auto first =
        static_cast<unsigned>(EBin_CompileListWalker::m_dwStartOfRecompiledRungInPdt);
    const auto end =
        static_cast<unsigned>(EBin_CompileListWalker::m_dwPdtFirstByteNotToBeOverWritten);
    if (g_verbose && first == end)
      std::printf(
          "%s: rung %lu rewritten in %s: no bytes (an empty rung), checksums 0x%02X 0x%04X\n",
          file.c_str(), rung, pdt.c_str(), cb, cw);
    else if (g_verbose)
      std::printf("%s: rung %lu rewritten in %s: bytes %u to %u, checksums 0x%02X 0x%04X\n",
                  file.c_str(), rung, pdt.c_str(), first, end - 1, cb, cw);
    LeaveToExit(owned);
    return kExitOk;
  }
  console.Show(file, true);
  // After the library's numbered error the line is a note on what it left.
  Diagnostic(file + (console.Numbered() ? ": note: rung " : ": error: rung ") + std::to_string(rung) +
             " not recompiled" +
             (console.Refused() || g_verbose ? "" : " (--verbose shows the library's report)") +
             "; " + pdt + " is unchanged (compile the whole block)");
  return console.WriteFailed() ? kExitUsage : kExitRefused;
}

// ---- info -------------------------------------------------------------------------

std::uint32_t Little16(const std::string& b, std::size_t at) {
  return static_cast<std::uint8_t>(b[at]) |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 1])) << 8;
}

// The older family's block file: a software header (the 24-byte preamble,
// "VOVA" at byte 4, or another the reader knows), the 120-byte header, the
// code. Header offsets: the function groups (40), the highest references
// (62); the block's lock: status and the three password bytes (30-33), the
// encrypted byte (39), the time stamp (60, low byte first).
constexpr std::size_t kGroupsAt = 40, kHighestAt = 62;
constexpr std::size_t kLockAt = 30, kLockEncryptedAt = 39, kLockStampAt = 60;

// Whether b begins as an older-family block file does (its magic at byte
// 4): the reader of block files then says what it makes of the file.
bool OlderFamilyFile(const std::string& b) {
  return b.size() >= 8 && (b.compare(4, 4, "VOVA") == 0 || b.compare(4, 4, "C47F") == 0 ||
                           b.compare(4, 4, "RWFI") == 0);
}

std::span<const std::uint8_t> Span(const std::string& b) {
  return {reinterpret_cast<const std::uint8_t*>(b.data()), b.size()};
}

// The text of a numbered refusal of the reader of block files.
std::string RefusalText(const logic_compiler::ReadResult& read) {
  CString text;
  if (read.inserts.empty())
    SornFormatError(read.number, 0, text, "");
  else
    SornFormatError(read.number, 0, text, "s", read.inserts.front().c_str());
  return text.GetString();
}

// The lock fields of the older-family block header at h in b.
BlockLockInfo LockOf(const std::string& b, std::size_t h) {
  BlockLockInfo lock{};
  lock.status = static_cast<std::uint8_t>(b[h + kLockAt]);
  for (std::size_t k = 0; k < 3; ++k) lock.password[k] = static_cast<BYTE>(b[h + kLockAt + 1 + k]);
  lock.encryptedByte = static_cast<BYTE>(b[h + kLockEncryptedAt]);
  lock.timeStamp = static_cast<WORD>(Little16(b, h + kLockStampAt));
  return lock;
}

// The newer family's block file: its header's length at byte 2, the CRC
// over the whole file.
bool NewerFamilyFile(const std::string& b) {
  if (b.size() < 4) return false;
  const std::uint32_t header = Little16(b, 2);
  return header >= 4 && header <= b.size() && b.compare(4, 4, "VOVA") != 0;
}

int InfoOne(const std::string& file) {
  std::string bytes, reason;
  if (!ReadInput(file, kMaxBlockFileBytes, bytes, reason)) return FileError(file, reason);
  std::string out;
  char line[160];
  if (OlderFamilyFile(bytes)) {
    // Read as decompile and rung read it: a file they refuse is refused
    // here too, with the same number and text.
    logic_compiler::blockfile::BlockFileFacts facts;
    if (const logic_compiler::ReadResult read =
            logic_compiler::blockfile::ReadBlockFile(Span(bytes), nullptr, facts);
        !read.Ok()) {
      Diagnostic(file + ": error " + std::to_string(read.number) + ": " + RefusalText(read));
      return kExitRefused;
    }
    const std::size_t h = facts.headerAt;
    out += file + ": block file of the older family\n";
    // The size the compile tells: the header and the code, without the preamble.
    std::snprintf(line, sizeof line, "Block size: %zu bytes.\n", bytes.size() - h);
    out += line;
    std::snprintf(line, sizeof line, "checksums 0x%02X 0x%04X\n", facts.checksumByte,
                  facts.checksumWord);
    out += line;
    std::snprintf(line, sizeof line, "function groups 0x%04X%04X\n", Little16(bytes, h + kGroupsAt),
                  Little16(bytes, h + kGroupsAt + 2));
    out += line;
    // A locked block's lock, as its block text writes it.
    out += blocktext::LockLine(LockOf(bytes, h));
    for (std::uint32_t bit = 1; bit != 0; bit <<= 1) {
      const auto area = static_cast<MoxMemoryRangeEnum>(bit);
      const int slot = EBin_Compile_Helper::HighestReferenceSlot(area);
      const char* letters = HVariableEntry::AreaLetters(area);
      if (slot < 0 || !letters || !*letters) continue;
      const std::size_t at = h + kHighestAt + 2 * static_cast<std::size_t>(slot);
      if (at + 2 > facts.codeStart) continue;
      if (const std::uint32_t highest = Little16(bytes, at)) {
        std::snprintf(line, sizeof line, "highest %%%s%u\n", letters, highest);
        out += line;
      }
    }
  } else if (NewerFamilyFile(bytes)) {
    out += file + ": block file of the newer family\n";
    std::snprintf(line, sizeof line, "Block size: %zu bytes.\n", bytes.size());
    out += line;
    std::snprintf(line, sizeof line, "crc 0x%08lX\n",
                  static_cast<unsigned long>(SornComputeCRC32(
                      bytes.data(), static_cast<DWORD>(bytes.size()), 0xFFFFFFFFu)));
    out += line;
  } else {
    Diagnostic(file + ": error " + std::to_string(kErrUnrecognisedFile) +
               ": The file is not a recognised block file.");
    return kExitRefused;
  }
  if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0)
    return FileError("<stdout>", std::strerror(errno));
  return kExitOk;
}

int Info(const std::vector<std::string>& words) {
  if (words.empty()) return UsageError("info", "expected a block file");
  int status = kExitOk;
  for (const std::string& file : words) {
    if (file == "-") return UsageError("info", "the block file is a named file, not '-'");
    status = std::max(status, InfoOne(file));
  }
  return status;
}

int ZipSum(const Options& o, const std::vector<std::string>& words) {
  if (words.size() != 1) return UsageError("zipsum", "expected one archive");
  const std::string& archive = words[0];
  if (archive == "-") return UsageError("zipsum", "the archive is a named file, not '-'");
  std::string reason;
  if (!CheckInputSize(archive, kMaxArchiveBytes, reason)) return FileError(archive, reason);
  if (o.mode.empty() && !CheckOutputs({}, {archive})) return kExitUsage;
  EBin_ArchiveChecksum helper;
  Console console;
  BYTE cb = 0;
  WORD cw = 0;
  logic_compiler::ReadResult done;
  using Use = EBin_ArchiveChecksum::ZipUse;
  const Use use = o.mode.empty() ? Use::kStamp : o.mode == "--read" ? Use::kRead : Use::kList;
  // Problems the library refuses are named before it is asked.
  if (const logic_compiler::ReadResult read =
          EBin_ArchiveChecksum::CheckZippedFile(archive.c_str(), use);
      !read.Ok()) {
    Error(archive + ": " + read.Text() + " (the archive is unchanged)");
    return kExitRefused;
  }
  if (o.mode.empty()) {
    done = helper.StampZippedFile(archive.c_str(), cb, cw);
    if (done.Ok()) {
      console.Show(archive, false);
      if (g_verbose)
        std::printf("%s: checksum field stamped: 0x%02X 0x%04X\n", archive.c_str(), cb, cw);
    }
  } else if (o.mode == "--read") {
    done = helper.ReadZippedStamp(archive.c_str(), cb, cw);
    if (done.Ok()) std::printf("%s: checksums 0x%02X 0x%04X\n", archive.c_str(), cb, cw);
  } else {
    std::unique_ptr<CStringArray> names;
    std::unique_ptr<CDWordArray> values;
    done = helper.ListZippedFile(archive.c_str(), o.mode == "--sizes", names, values);
    if (done.Ok()) {
      for (int i = 0; i < names->GetSize(); ++i)
        std::printf(o.mode == "--list" ? "0x%08X  %s\n" : "%10u  %s\n",
                    static_cast<unsigned>(values->GetAt(i)), names->GetAt(i).GetString());
    }
  }
  if (done.Ok()) return kExitOk;
  // The archive passed every check: what failed is the file system (the
  // result's text names the file and the reason).
  if (!done.Text().empty())
    Error(done.Text());
  else
    Error(archive + ": not " + (o.mode.empty() ? "stamped" : "read") +
          (g_verbose ? "" : " (--verbose shows the library's report)") +
          " (the archive is unchanged)");
  if (g_verbose) console.Show(archive, true);
  return kExitUsage;
}

}  // namespace

bool IsExtcCommand(const char* command) {
  return command && (std::strcmp(command, "compile-c") == 0 || std::strcmp(command, "rung") == 0 ||
                     std::strcmp(command, "zipsum") == 0 || std::strcmp(command, "info") == 0);
}

int LogiccExtcCommand(int argc, char** argv) {
  const std::string command = argv[0];
  Options o;
  o.command = command.c_str();
  CommandLine line{command.c_str(),
                   command == "compile-c" ? kCompileCUsage
                   : command == "rung"    ? kRungUsage
                   : command == "info"    ? kInfoUsage
                                          : kZipsumUsage,
                   {},
                   nullptr};
  // Ids of the options of these commands (none has a short form).
  constexpr int kRead = 0x200, kList = 0x201, kSizes = 0x202, kSubroutine = 0x203,
                kPeriodic = 0x204, kScheduled = 0x205;
  if (command == "info") {
    line.options = {};
  } else if (command == "zipsum") {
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
  if (command == "info") return Info(words);
  return ZipSum(o, words);
}
