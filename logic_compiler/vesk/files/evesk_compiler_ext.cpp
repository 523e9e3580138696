// logic_compiler (library): EVesk_Compiler's packaging of an external C
// block (.ext): the block's ready-made image, a header with its name and
// parameter table, the image length; with the package's CRC-32, its
// firmware features and size limit.
#include <cstring>

#include "base/ebin_ids.h"
#include "base/ebin_language.h"
#include "data/blockdoc.h"
#include "lumo/gfile.h"
#include "mfc/afxfile.h"
#include "platform/stagedfile.h"
#include "sorn/sorn.h"
#include "sorn/sorn_vesk.h"
#include "tolvhelpers/tolvhelpers.h"
#include "vesk/evesk_compiler.h"
#include "vesk/evesk_compiler_internal.h"
#include "vesk/files/evesk_blockfiles.h"
#include "vesk/files/evesk_paths.h"
#include "vesk/report/evesk_report_helpers.h"
#include "vesk/report/evesk_reports.h"

using namespace logic_compiler;
using namespace logic_compiler::vesk;

namespace {
// Packages an external C block as its stored image, a header with name and parameter table, and a
// closing 32-bit image length. ProcessExternalCBlock runs the work under a fault guard; the
// implementation rebuilds the parameter table first, because CBlockHeader reads it to pick the
// entry form. One CRC runs through image, header and length in that order, and is handed back
// through the caller's reference. The package reaches disk only after the error, refused-name and
// size checks have passed.
constexpr unsigned char kFirstExtendedType =
    9;  // a parameter type from here on needs the extended header
constexpr unsigned long kFeatureCLoader = 67;
constexpr unsigned long kFeatureExtendedCHeader = 84;
}  // namespace

// Takes the CRC so far in crc and continues it over the header. On false, crc is unchanged,
// because the refusal returns before the CRC line.
bool BlockHeaderWriter::CBlockHeader(std::vector<BYTE>& h, unsigned long& crc) {
  tagBuildCoordinatorVeskStruct* coordinator = compiler_.coordinator();
  const char* name = coordinator ? coordinator->blockName.GetString() : "";
  const int subroutineIndex = compiler_.BlockIndex();
  const CString context = TolvFldMgrHelper::FormatErrorContext(name, 0, 0, 0);
  // Decided afresh from the entry types: the flag may arrive set by initializePIT for reasons that
  // do not count here, such as a function block subtype.
  flags_.extendedHeader = false;
  for (const auto* table : {&files_.inputs, &files_.outputs}) {
    for (const auto& e : *table)
      if (e.type >= kFirstExtendedType) {
        flags_.extendedHeader = true;
        compiler_.usingFeature(kFeatureExtendedCHeader, subroutineIndex, context,
                               VESK_BLOCK_EXTERNAL_C);
        // Leaves only the inner loop; the test after it ends the outer one. Together they keep the
        // feature from being reported more than once per block.
        break;
      }
    if (flags_.extendedHeader) break;
  }
  h.clear();
  // The version tells which entry form follows, so it has to agree with the branch taken in both
  // loops below: EntryV2 for 2, EmitParameterEntry for 1.
  Put8(h, flags_.extendedHeader ? 2 : 1);
  Put8(h, 0);
  Put16(h, 0);
  Put16(h, static_cast<unsigned>(subroutineIndex));
  Put16(h, 1);
  Put16(h, static_cast<unsigned>(std::strlen(name) + 1));
  PutText(h, name);
  bool feature7 = false, answered = true;
  Put16(h, static_cast<unsigned>(files_.inputs.size()));
  for (const auto& e : files_.inputs) {
    if (flags_.extendedHeader)
      answered = EntryV2(h, e) != 0 && answered;
    else
      EmitParameterEntry(h, e, flags_.isParameterized, feature7, true);
  }
  Put16(h, static_cast<unsigned>(files_.outputs.size()));
  for (const auto& e : files_.outputs) {
    if (flags_.extendedHeader)
      answered = EntryV2(h, e) != 0 && answered;
    else
      EmitParameterEntry(h, e, flags_.isParameterized, feature7, true);
  }
  if (!answered || !HeaderFits(compiler_, h.size(), name, VESK_BLOCK_EXTERNAL_C)) return false;
  crc = SornComputeCRC32(h.data(), static_cast<DWORD>(h.size()), static_cast<DWORD>(crc));
  // Only EmitParameterEntry can set this, so a version 2 header does not report feature 7.
  if (feature7) compiler_.usingFeature(7, subroutineIndex, context, VESK_BLOCK_EXTERNAL_C);
  return true;
}

bool EVesk_Compiler::ProcessExternalCBlock(unsigned long& crc) {
  // A run that yields no value counts as a failed block.
  return RunReportingFaults([&] { return ProcessExternalCBlockImpl(crc); }).value_or(false);
}

bool EVesk_Compiler::ProcessExternalCBlockImpl(unsigned long& crc) {
  outputPane().Open();
  m_block.type = VESK_BLOCK_EXTERNAL_C;
  // Taken before initializePIT, so that errors reported while the table is built also stop the
  // package at the check further down.
  const int errorsBefore = coordinator() ? coordinator()->errorCount : 0;
  initializePIT();
  m_block.currentRung = -1;
  EBlockDoc* block = coordinator() ? coordinator()->pBlockDoc : nullptr;
  EBlockHeader* header = block ? block->GetHeader() : nullptr;
  auto* cprop = header ? static_cast<ECProp*>(header->GetProperties(PROP_C)) : nullptr;
  // A non-null property implies a coordinator, block and header, which is why the code below uses
  // them without further checks.
  if (!cprop) return false;
  EBYTESTREAM image{};
  cprop->GetBinary(image);
  // From here crc holds the CRC of the image alone, and keeps it if the header is refused; the
  // full value is stored only after the length has been added.
  crc = SornComputeCRC32(image.pBytes, image.dwSize, 0xFFFFFFFFu);

  const char* name = coordinator()->blockName.GetString();
  {
    CMemFile memory(image.pBytes, image.dwSize);
    bool usesFeature = false;
    SornIsValidCBlock(&memory, 7, usesFeature);
    if (usesFeature)
      usingFeature(kFeatureCLoader, BlockIndex(),
                   TolvFldMgrHelper::FormatErrorContext(name, 0, 0, 0), VESK_BLOCK_EXTERNAL_C);
  }

  CString folder, stem;
  SplitBlockPath(coordinator()->blockPath, folder, stem);
  CString blockFolder = folder + "logic/LDPROG1/" + stem;
  // The folders made for the package go again when it is not written
  // (declared before the file, so that its temporary goes first).
  platform::FolderRecord folders;
  CreateDirectoryPath(blockFolder);
  StagedFile file(blockFolder + "/" + stem + ".ext");

  // An image of 1000 bytes and a header of 60 make a package of 1064 bytes whose last four hold
  // 1000, the offset at which the header starts.
  std::vector<BYTE> package(image.pBytes, image.pBytes + image.dwSize);
  std::vector<BYTE> cheader;
  unsigned long running = crc;
  const HeaderFlags flags{m_block.type,           m_block.isParameterized,
                          m_block.isFunctionBlock, m_block.extendedHeader,
                          m_block.diagnosticReference, m_block.targetX};
  BlockHeaderWriter writer(*this, *m_files, flags, m_block.currentRung);
  const bool written = writer.CBlockHeader(cheader, running);
  // The writer works on its own copy of the flags, so its decision is carried back here, before
  // the refusal can return.
  m_block.extendedHeader = writer.Extended();
  if (!written) return false;
  package.insert(package.end(), cheader.begin(), cheader.end());
  std::vector<BYTE> tail;
  Put32(tail, image.dwSize);
  // The length is part of the checked data, so the CRC covers the whole package.
  running = SornComputeCRC32(tail.data(), 4, static_cast<DWORD>(running));
  package.insert(package.end(), tail.begin(), tail.end());
  crc = running;

  // A parameter table with refused entries makes no package (a name too
  // long was said once, by the table built at Initialize or here).
  if (coordinator()->errorCount > errorsBefore || !m_block.refusedNames.empty()) return false;
  auto* basic = static_cast<EBasicProp*>(header->GetProperties(PROP_BASIC));
  // The limit applies only when the block's basic property asks for it, and it counts header and
  // trailing length as well as the image.
  if (basic && basic->GetSizeLimitFlag() && package.size() > kExternalPackageLimit) {
    CString text;
    SornFormatError(TOLV_BINARY_FILE_TOO_LARGE, 0, text, "su",
                    (coordinator()->blockName + ".ext").GetString(),
                    static_cast<unsigned>(kExternalPackageLimit));
    ProcessError(true, text, TOLV_BINARY_FILE_TOO_LARGE, -1, -1, -1, VESK_BLOCK_EXTERNAL_C,
                 nullptr);
    return false;
  }
  // Commit is tried only after a successful write; either failure gives the same message, with the
  // reason the staged file holds.
  if (!file.Write(package) || !file.Commit()) {
    CString text;
    SornFormatError(TOLV_OUTPUT_FILE_WRITE_FAILED, 0, text, "s", file.PathAndReason().GetString());
    ProcessError(true, text, TOLV_OUTPUT_FILE_WRITE_FAILED, -1, -1, -1, VESK_BLOCK_EXTERNAL_C,
                 nullptr);
    return false;
  }
  CString line =
      FormatModuleMessage(ebin_ids::kMessagePackageSize, "External C package size: %u bytes.", "i",
                          static_cast<int>(package.size()));
  line +=
      FormatPositional(ebin_ids::kMessageInExternalBlock, " in external block %1", {CString(name)});
  outputPane().WriteLine(line);
  folders.Keep();
  return true;
}
