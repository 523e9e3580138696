// logic_compiler (library): EVesk_Compiler's block file (.pdt): where a
// block's files go, the two header versions and when each is chosen, the
// highest-used map, the CRC-32 and size of the file and its size limit; the
// block file, link file and fix-up file are written together or not at all.
#include <cstdio>
#include <cstring>

#include "base/ebin_compilehelper.h"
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

using namespace logic_compiler;
using namespace logic_compiler::vesk;

namespace {

// Builds the block file in memory as a header followed by the code gathered in the compiler's
// memory file, then puts it on disk with the link and fix-up files. CopyOverMemFile drives the
// work: it has BlockHeaderWriter choose and fill a header, checks the size limit, builds the two
// companion files and stages all three. The header routines leave their CRC in the shared
// BlockFiles record, and the code's CRC continues from it. That record also holds the parameter
// table, labels, rung starts and fix-ups, so these must be filled before CopyOverMemFile runs, and
// forgetBlockFile must have created the record first.
constexpr std::size_t kHeaderLengthOffset = 2;

// The area of a slot of the compile helper's highest-reference table.
MoxMemoryRangeEnum AreaOfSlot(int slot) {
  // Tries each single-bit area value from the lowest up and returns the first that maps to the
  // slot, so the helper's own mapping stays the one source of the pairing. A slot no bit maps to
  // gives MOX_NONE, which the caller skips.
  for (int bit = 0; bit < 32; ++bit) {
    auto area = static_cast<MoxMemoryRangeEnum>(1u << bit);
    if (EBin_Compile_Helper::HighestReferenceSlot(area) == slot) return area;
  }
  return MOX_NONE;
}

// Offsets in these four areas are recorded in the fix-up list when the highest-used map is
// written; other areas get a plain offset.
bool IsSymbolicArea(MoxMemoryRangeEnum area) {
  return area == MOX_SYM_40000000 || area == MOX_SYM_80000000 || area == MOX_SYM_4096 ||
         area == MOX_SYM_8192;
}

// The fixed part shared by both versions up to offset 32, then the name.
void PutNameAndCounts(std::vector<BYTE>& h, int subroutineIndex, const char* name) {
  // Both versions reach this point at offset 28, so the name's length always lands at offset 32.
  // That length counts the terminating zero: "_MAIN" is written as 6.
  Put16(h, static_cast<unsigned>(subroutineIndex));
  Put16(h, 1);
  Put16(h, static_cast<unsigned>(std::strlen(name) + 1));
  PutText(h, name);
}

}  // namespace

// The accessors below dereference m_files without a check, so this has to run before any of them.
void EVesk_Compiler::forgetBlockFile() {
  // The record is made at the first call, the constructor's.
  if (!m_files) m_files = std::make_unique<BlockFiles>();
  m_files->ForgetBlockFile();
}

std::uint32_t EVesk_Compiler::BlockFileSize() const { return m_files->blockFileSize; }

std::uint32_t EVesk_Compiler::BlockFileCRC() const { return m_files->blockFileCRC; }

// Clears what one block's output gathered. The parameter table and target settings in the same
// record are left alone; initializePIT resets those.
void BlockFiles::ForgetBlockFile() {
  blockFileSize = 0;
  blockFileCRC = 0;
  fixups.RemoveAll();
  labels.clear();
  rungStarts.RemoveAll();
}

// Writes a 16-bit count, then six bytes per used area: the segment selector, a zero and a 32-bit
// offset of the highest byte used. A null table writes a count of 0 and nothing more.
void BlockFiles::PutHighestUsedMap(std::vector<BYTE>& h, const DWORD* table,
                                   ITolvSymbolics* symbolics) {
  // The count is known only after the loop, since unused, unmapped and unconfirmed areas are left
  // out, so its place is kept here and patched at the end.
  const std::size_t countAt = h.size();
  Put16(h, 0);
  unsigned count = 0;
  for (int slot = 0; table && slot < EBin_Compile_Helper::kHighestRefSlots; ++slot) {
    const DWORD entry = table[slot];
    if (entry == 0) continue;
    MoxMemoryRangeEnum area = AreaOfSlot(slot);
    if (area == MOX_NONE) continue;
    // For these two areas a nonzero table entry is not enough: the symbolics must confirm a
    // highest-used entry. No interface, a failed call or an answer of 0 leaves the area out of the
    // map and the count.
    if (area == MOX_SYM_4096 || area == MOX_SYM_8192) {
      std::int32_t answer = 0;
      if (!symbolics || FAILED(symbolics->AreaHasHighestUsedEntry(area, &answer)) ||
          answer == 0)
        continue;
    }
    Put8(h, getSegSelector(area));
    Put8(h, 0);
    // The position must be taken here, after the selector and zero bytes and before the offset is
    // written, so that it points at the offset itself. As the header opens the block file, it is
    // also a position in that file.
    if (IsSymbolicArea(area))
      fixups.SetHighestRefOffsetPosition(area, static_cast<std::uint32_t>(h.size()));
    // Table entries count from 1, and 0 was skipped above, so the subtraction cannot wrap. Bit
    // entry 17 gives byte (17 - 1) / 8 = 2; word entry 10 gives (10 - 1) * 2 + 1 = 19, the second
    // byte of that word.
    Put32(h, IsBitMemoryArea(area) ? (entry - 1) / 8 : (entry - 1) * 2 + 1);
    ++count;
  }
  Patch16(h, countAt, count);
}

void BlockHeaderWriter::PutHighestUsedMap(std::vector<BYTE>& h) {
  EBin_Compile_Helper* helper = compiler_.helper();
  files_.PutHighestUsedMap(h, helper ? helper->GetHighestReferenceUsedArray() : nullptr,
                           compiler_.iSymbolics());
}

// Returns the header's length, or 0 when the header is refused. On success it also leaves the
// header's CRC in files_.blockFileCRC, which CopyOverMemFile needs as the starting value for the
// code's CRC.
std::uint32_t BlockHeaderWriter::BlockHeader(std::vector<BYTE>& h) {
  const int subroutineIndex = compiler_.BlockIndex();
  // Version 1 holds only plain ladder blocks. The output count includes the Y0 entry that
  // initializePIT appends, so 8 here means seven outputs of the block's own. A parameterized block
  // with 8 inputs goes to version 2; for a block that is not parameterized the counts do not
  // matter.
  const bool version1 =
      flags_.type == VESK_BLOCK_LADDER && !flags_.isFunctionBlock && !flags_.extendedHeader &&
      (!flags_.isParameterized || (files_.inputCount <= 7 && files_.outputCount <= 8));
  if (!version1) return BlockHeaderV2(h, subroutineIndex);

  tagBuildCoordinatorVeskStruct* coordinator = compiler_.coordinator();
  const char* name = coordinator ? coordinator->blockName.GetString() : "";
  h.clear();
  Put8(h, 1);
  Put8(h, 0);
  Put16(h, 0);  // header length
  Put16(h, 1);
  Put16(h, compiler_.TemporaryBytes());
  Put8(h, flags_.diagnosticReference ? 1 : 0);
  Put8(h, flags_.isParameterized ? 1 : 0);
  // Ten bytes are written so far; 18 zeros bring the header to offset 28, where PutNameAndCounts
  // expects to start.
  h.resize(h.size() + 18, 0);
  PutNameAndCounts(h, subroutineIndex, name);
  PutHighestUsedMap(h);
  bool feature7 = false;
  Put16(h, static_cast<unsigned>(files_.inputs.size()));
  for (const auto& e : files_.inputs)
    EmitParameterEntry(h, e, flags_.isParameterized, feature7, false);
  Put16(h, static_cast<unsigned>(files_.outputs.size()));
  for (const auto& e : files_.outputs)
    EmitParameterEntry(h, e, flags_.isParameterized, feature7, false);
  // Checked before the length is patched in, because the length field is only 16 bits wide.
  if (!HeaderFits(compiler_, h.size(), name, VESK_BLOCK_LADDER)) return 0;
  Patch16(h, kHeaderLengthOffset, static_cast<unsigned>(h.size()));
  // The CRC has to follow the patch, since it covers the header length field too.
  files_.blockFileCRC = SornComputeCRC32(h.data(), static_cast<DWORD>(h.size()), 0xFFFFFFFFu);
  // Set by EmitParameterEntry while the tables were written, and reported once per block, only
  // after the header is accepted.
  if (feature7) {
    CString context = TolvFldMgrHelper::FormatErrorContext(name, 0, 0, 0);
    context = context.Left(context.GetLength() > 5 ? context.GetLength() - 5 : 0) + "P\\P";
    compiler_.usingFeature(7, subroutineIndex, context, VESK_BLOCK_LADDER);
  }
  return static_cast<std::uint32_t>(h.size());
}

// Follows the same outline as version 1 but adds the parameter CRC, the call word and, for a
// function block, two instance entries. Its parameter entries come from EntryV2, which may refuse
// one, so a 0 result can mean an unanswered host query as well as a header that is too long.
std::uint32_t BlockHeaderWriter::BlockHeaderV2(std::vector<BYTE>& h, int subroutineIndex) {
  tagBuildCoordinatorVeskStruct* coordinator = compiler_.coordinator();
  const char* name = coordinator ? coordinator->blockName.GetString() : "";
  const bool downloadable = coordinator && coordinator->downloadable;
  // A downloadable block reports neither feature 18 nor 19 and is written with subroutine index 0
  // instead of its own.
  if (!downloadable) {
    CString context = TolvFldMgrHelper::GetTolvBlockContextString(7, name, true) + "\\P\\P";
    if (flags_.isFunctionBlock)
      compiler_.usingFeature(19, subroutineIndex, context, flags_.type);
    else if (flags_.isParameterized &&
             (files_.inputCount > 7 || files_.outputCount > 8 || flags_.extendedHeader))
      compiler_.usingFeature(18, subroutineIndex, context, flags_.type);
  } else {
    subroutineIndex = 0;
  }
  if (flags_.type == VESK_BLOCK_TYPE_8)
    compiler_.usingFeature(20, subroutineIndex,
                           TolvFldMgrHelper::GetTolvBlockContextString(13, name, true), flags_.type);
  else if (flags_.type == VESK_BLOCK_TYPE_9)
    compiler_.usingFeature(37, subroutineIndex,
                           TolvFldMgrHelper::GetTolvBlockContextString(14, name, true), flags_.type);

  h.clear();
  Put8(h, 2);
  Put8(h, 0);
  Put16(h, 0);  // header length
  Put16(h, 1);
  Put16(h, compiler_.TemporaryBytes());
  Put8(h, flags_.diagnosticReference ? 1 : 0);
  // The order of the tests matters: downloadable wins over function block, which wins over
  // parameterized. ReadBlockKind can set the last two together.
  Put8(h, downloadable ? 4 : flags_.isFunctionBlock ? 2 : flags_.isParameterized ? 1 : 0);
  Put16(h, 0);
  Put8(h, flags_.type == VESK_BLOCK_TYPE_8 ? 1 : flags_.type == VESK_BLOCK_TYPE_9 ? 2 : 0);
  Put32(h, static_cast<std::uint32_t>(ParameterCRC(coordinator ? coordinator->pBlockDoc : nullptr,
                                                   flags_.isFunctionBlock, flags_.targetX)));
  // The fields above take 17 bytes; 9 zeros and the 16-bit call word bring the header to offset
  // 28, as in version 1.
  h.resize(h.size() + 9, 0);
  Put16(h, coordinator ? coordinator->callWord : 0);
  PutNameAndCounts(h, subroutineIndex, name);
  PutHighestUsedMap(h);
  // Every entry is written, so that each one the host leaves unanswered
  // is named; then the header is refused.
  bool answered = true;
  Put16(h, static_cast<unsigned>(files_.inputs.size()));
  // EntryV2 stands to the left of the && so that it runs for each entry; with the operands
  // swapped, the first refusal would keep the later entries from being tried and reported.
  for (const auto& e : files_.inputs) answered = EntryV2(h, e) != 0 && answered;
  Put16(h, static_cast<unsigned>(files_.outputs.size()));
  for (const auto& e : files_.outputs) answered = EntryV2(h, e) != 0 && answered;
  Put16(h, flags_.isFunctionBlock ? 2 : 0);
  if (flags_.isFunctionBlock) {
    std::uint32_t first = 0, second = 0;
    Bstr block(name);
    ITolvSymbolics* symbolics = compiler_.iSymbolics();
    // RefuseUnanswered returns 0, so this reports the block and makes answered false. The two
    // entries below are still appended, with sizes of 0, but the header is then refused and they
    // reach no file.
    if (!symbolics || FAILED(symbolics->GetInstanceSizes(block.get(), &first, &second)))
      answered = RefuseUnanswered(TOLV_VESK_NO_BLOCK_INSTANCE_SIZES, name, "") != 0;
    tagVeskPitEntry instance{};
    instance.passingMode = kPassInstance;
    instance.type = VESK_PARAM_INSTANCE_FIRST;
    instance.length = first;
    EntryV2(h, instance);
    instance.type = VESK_PARAM_INSTANCE_SECOND;
    instance.length = second;
    EntryV2(h, instance);
  }
  // A refusal leaves blockFileCRC untouched, and the partly filled buffer must not be used.
  if (!answered || !HeaderFits(compiler_, h.size(), name, VESK_BLOCK_LADDER)) return 0;
  Patch16(h, kHeaderLengthOffset, static_cast<unsigned>(h.size()));
  files_.blockFileCRC = SornComputeCRC32(h.data(), static_cast<DWORD>(h.size()), 0xFFFFFFFFu);
  return static_cast<std::uint32_t>(h.size());
}

namespace {

// The files of the current block: base path without extension, and the
// folder made for it. False (reported) when the folder cannot be made.
bool PrepareBlockPaths(tagBuildCoordinatorVeskStruct* coordinator, bool downloadable,
                       CString& base) {
  // False comes only from a missing coordinator. A folder that cannot be made leaves as the file
  // exception CreateDirectoryPath throws.
  if (!coordinator) return false;
  CString folder, name;
  SplitBlockPath(coordinator->blockPath, folder, name);
  CString blockFolder;
  // A downloadable block gets the fixed path _MAIN/_MAIN under its folder, whatever it is called.
  // Another block named AB gets logic/LDPROG1/AB/AB; the callers add the extensions.
  if (downloadable) {
    blockFolder = folder + "_MAIN";
    CreateDirectoryPath(blockFolder);
    base = blockFolder + "/_MAIN";
  } else {
    blockFolder = folder + "logic/LDPROG1/" + name;
    CreateDirectoryPath(blockFolder);
    base = blockFolder + "/" + name;
  }
  return true;
}

}  // namespace

// Returns true only when all three files stand in place. The order is header, size limit,
// companion files in memory, then disk, so a refusal in the first three steps writes no file.
bool EVesk_Compiler::CopyOverMemFile() {
  if (!codeFile() || !coordinator()) return false;
  // The memory file gives its content up, on every way out; it is read in
  // place until then.
  const std::vector<BYTE>& body = codeFile()->Data();
  // A destructor does this so that an early return or an exception empties the memory file as
  // well, and the next block does not append to old code.
  struct GiveUp {
    CMemFile& file;
    ~GiveUp() { file.SetLength(0); }
  } giveUp{*codeFile()};

  const bool downloadable = coordinator()->downloadable;
  CString folder, name;
  SplitBlockPath(coordinator()->blockPath, folder, name);
  // The folders made for the block's files go again when they are not
  // written (declared before the files, so that their temporaries go first).
  platform::FolderRecord folders;
  CString base;
  if (!PrepareBlockPaths(coordinator(), downloadable, base)) return false;
  // The header routines read the name from the coordinator, so it is swapped for the header's sake
  // and put back before the refusal check below can return.
  CString savedName = coordinator()->blockName;
  if (downloadable) {
    coordinator()->blockName = "_MAIN";
    // Rules out version 1 in BlockHeader, which alone could not mark the block as downloadable.
    m_block.extendedHeader = true;
  }

  std::vector<BYTE> header;
  const HeaderFlags flags{m_block.type,           m_block.isParameterized,
                          m_block.isFunctionBlock, m_block.extendedHeader,
                          m_block.diagnosticReference, m_block.targetX};
  const std::uint32_t headerLength =
      BlockHeaderWriter(*this, *m_files, flags, m_block.currentRung).BlockHeader(header);
  // The header's CRC is the starting value here, so the result equals one CRC over header and code
  // in file order.
  if (headerLength > 0)
    m_files->blockFileCRC =
        SornComputeCRC32(body.data(), static_cast<DWORD>(body.size()), m_files->blockFileCRC);
  m_files->blockFileSize = static_cast<std::uint32_t>(body.size()) + headerLength;
  if (downloadable) coordinator()->blockName = savedName;
  if (headerLength == 0) return false;

  std::uint32_t limit = kBlockFileLimit;
  {
    ComPtr<ITolvTarget> target;
    target.Attach(TolvFldMgrHelper::GetTargetExtension());
    // Starts at 1 so that a failed query keeps the general limit; only an answered 0 together with
    // the block name, compared without regard to case, selects the other one.
    std::int32_t sizeClass = 1;
    if (target && SUCCEEDED(target->QuerySizeClass(&sizeClass)) && sizeClass == 0 &&
        name.CompareNoCase("Local_User_Logic") == 0)
      limit = kLocalUserLogicLimit;
  }
  // Header and code count together, and a file of exactly the limit is accepted.
  if (m_files->blockFileSize > limit) {
    CString text;
    SornFormatError(TOLV_BINARY_FILE_TOO_LARGE, 0, text, "su", (name + ".pdt").GetString(), limit);
    ProcessError(true, text, TOLV_BINARY_FILE_TOO_LARGE, -1, -1, -1, VESK_BLOCK_LADDER, nullptr);
    return false;
  }

  std::vector<BYTE> link;
  if (std::string tooLong; !m_files->BuildLinkFile(link, tooLong)) {
    CString text;
    SornFormatError(TOLV_NAME_TOO_LONG, 0, text, "s", tooLong.c_str());
    ProcessError(true, text, TOLV_NAME_TOO_LONG, -1, -1, -1, VESK_BLOCK_LADDER, nullptr);
    return false;
  }
  std::vector<BYTE> fixups;
  if (!m_files->BuildFixupFile(fixups)) return false;

  StagedFile pdt(base + ".pdt"), lnk(base + ".lnk"), fix(base + ".fix");
  std::vector<BYTE> file;
  file.reserve(header.size() + body.size());
  // The header must come first: the highest-reference fix-up positions were taken as offsets from
  // its start.
  file = header;
  file.insert(file.end(), body.begin(), body.end());
  // The block file's failure names the file; the link and fix-up files'
  // failures are the validation error their writers report.
  auto refuse = [this, &pdt](const StagedFile& staged) {
    if (&staged != &pdt) {
      ProcessError(true, nullptr, TOLV_UNKNOWN_VALIDATION_ERROR, -1, -1, -1, VESK_BLOCK_LADDER,
                   nullptr);
      return false;
    }
    CString text;
    SornFormatError(TOLV_OUTPUT_FILE_WRITE_FAILED, 0, text, "s", staged.PathAndReason().GetString());
    ProcessError(true, text, TOLV_OUTPUT_FILE_WRITE_FAILED, -1, -1, -1, VESK_BLOCK_LADDER, nullptr);
    return false;
  };
  // All three are written before the first is committed, so a write that fails on the last file
  // has not yet put any of them in place.
  for (auto* staged : {&pdt, &lnk, &fix}) {
    const std::vector<BYTE>& bytes = staged == &pdt ? file : staged == &lnk ? link : fixups;
    if (!staged->Write(bytes)) return refuse(*staged);
  }
  // A file that cannot take its place takes the files placed before it
  // away again: the block's files stand together or not at all.
  std::vector<const StagedFile*> placed;
  for (auto* staged : {&pdt, &lnk, &fix}) {
    if (!staged->Commit()) {
      for (const StagedFile* done : placed) std::remove(done->Path().GetString());
      return refuse(*staged);
    }
    placed.push_back(staged);
  }
  // Reached only once the three commits have succeeded; on earlier exits the record takes away the
  // folders it saw made.
  folders.Keep();
  return true;
}
