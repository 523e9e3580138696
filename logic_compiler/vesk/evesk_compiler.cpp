// logic_compiler (library): EVesk_Compiler, the newer family's compiler
// object: construction and destruction, the per-block Initialize,
// GetDetails and the byte writer; the patches of the code through its
// writer (evesk_compiler_internal.h).
#include "vesk/evesk_compiler.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "base/ebin_compilehelper.h"
#include "base/ebin_datatypes.h"
#include "base/ebin_ids.h"
#include "base/ebin_language.h"
#include "base/ebin_library.h"
#include "data/blockdoc.h"
#include "lumo/gfile.h"
#include "mfc/afxfile.h"
#include "sorn/instructionset.h"
#include "sorn/sorn_vesk.h"
#include "tolvhelpers/tolvhelpers.h"
#include "vesk/evesk_compiler_internal.h"

namespace logic_compiler::vesk {

std::uint32_t WriterPosition(GFileReaderWriter* writer) {
  DWORD position = 0;
  if (writer) writer->GetFilePosition(position);
  return position;
}
// Overwrites bytes already written and leaves the writer's position where it was, so that the code
// goes on at its end after a patch. On the writer's road each step runs only when the one before
// it succeeded.
bool PatchAt(GFileReaderWriter* writer, std::uint32_t at, const BYTE* bytes, unsigned size) {
  // Bytes inside a memory file are overwritten in place, the position kept
  // (the writer's road seeks there and back through its checks, which such
  // a patch passes).
  if (CMemFile* const memory = writer && bytes && writer->CurrentFile()
                                   ? writer->CurrentFile()->AsMemFile()
                                   : nullptr) {
    if (memory->GetPosition() <= 0xFFFFFFFFu && memory->OverwriteAt(at, bytes, size))
      return true;
  }
  DWORD back = 0;
  return writer && writer->GetFilePosition(back) && writer->SetFilePosition(at) &&
         writer->WriteByteBuffer(bytes, size) && writer->SetFilePosition(back);
}
// The length leaves out its own two bytes: a field at 100 and an end at 112 give 10, written as 0A
// 00. The end must lie at least two bytes past the field and the frame within 65535 bytes, as only
// the low 16 bits are kept.
bool PatchFrameLength(GFileReaderWriter* writer, std::uint32_t lengthAt, std::uint32_t end) {
  const std::uint16_t length = static_cast<std::uint16_t>(end - lengthAt - 2);
  const BYTE bytes[2] = {static_cast<BYTE>(length & 0xFF), static_cast<BYTE>(length >> 8)};
  return PatchAt(writer, lengthAt, bytes, 2);
}

}  // namespace logic_compiler::vesk

using namespace logic_compiler;
using namespace logic_compiler::vesk;

namespace {

// Steps of the code memory file's growth: a block file's whole code at
// once, the room made before the first byte.
constexpr UINT kCodeFileGrowth = EVesk_Compiler::kBlockFileLimit;

template <class I>
void ReleaseAndNull(I*& p) {
  if (p) p->Release();
  p = nullptr;
}

}  // namespace

EVesk_Compiler::EVesk_Compiler(tagBuildCoordinatorVeskStruct* coordinator)
    : m_coordinator(coordinator) {
  m_document = TolvFldMgrHelper::GetTolvDocument();
  if (m_document) m_symbolics = Query<ITolvSymbolics>(m_document, IID_ITolvSymbolics).Detach();
}

EVesk_Compiler::~EVesk_Compiler() {
  // The writer goes first: it works on the code file.
  m_codeWriter.reset();
  m_codeFile.reset();
  m_labels.clear();
  // -1 stands for no open pane. The number is dropped even when the host's output window cannot be
  // had.
  if (m_outputPane != -1) {
    if (auto window = HostInterface<ITolvOutputWindow>(IID_ITolvOutputWindow))
      window->ClosePane(m_outputPane);
    m_outputPane = -1;
  }
  ReleaseAndNull(m_symbolics);
  ReleaseAndNull(m_featureUsage);
  ReleaseAndNull(m_document);
}

void EVesk_Compiler::ResetBlockState() {
  // Everything a previous block left behind: labels, rung starts, MCRs,
  // loops, jumps, paths and data flow belong to that block only.
  m_labels.clear();
  m_rungStarts.RemoveAll();
  m_pendingEndMcrNames.RemoveAll();
  // Holds the names of the list above in lower case for lookup, so the two have to be emptied
  // together.
  m_endMcrNameKeys.clear();
  m_openMcrs.clear();
  m_pendingEndMcrs.clear();
  m_pathStack.clear();
  m_branchStack.clear();
  m_shortCircuitStack.clear();
  m_pendingJumps.clear();
  m_closedForLoops.clear();
  m_openForLoops.clear();
  m_producedDataFlows.clear();
  m_pendingDataFlows.clear();
  m_inOutPatchPositions.clear();
  m_ilInOutTemps.clear();
  m_ilLabelOffsets.RemoveAll();
  m_ilPendingJumps.clear();
  m_abortRung = false;
  m_currentRung = -1;
  m_calledBlockIndex = -1;
  m_contCoilRow = m_contCoilColumn = m_contCoilRung = -1;
  // Until a new block file is written, GetDetails reports size 0; the CRC that goes with it is
  // cleared in Initialize.
  m_blockFileSize = 0;
}

// Starts a block afresh: a new code file, writer and operand helper, then the cleared counters and
// lists, then the block's type, name and target. The parameter table comes last, when all of these
// are set.
void EVesk_Compiler::Initialize(bool) {
  m_errorsBeforeBlock = m_coordinator ? m_coordinator->errorCount : 0;
  try {
    OpenOutputPane();
    if (m_codeFile) {
      m_codeFile->Close();
      m_codeFile.reset();
    }
    m_codeWriter.reset();
    m_codeFile = std::make_unique<CMemFile>(kCodeFileGrowth);
    // The writer works on a bare pointer to the file, so the file is made first and must outlive
    // it.
    m_codeWriter = std::make_unique<GFileReaderWriter>(m_codeFile.get());

    m_helper.reset();
    m_helper = std::make_unique<EBin_Compile_Helper>(SornGetInstructionSet(), 0);
    m_helper->Initialize(1);

    m_blockFileCRC = 0;
    m_byteCount = 0;
    m_dataFlowHighWater = 0;
    m_dataFlowTop = 0;
    m_diagnosticReference = false;
    m_dataFlowOnPath = false;
    m_isParameterized = false;
    m_isFunctionBlock = false;
    m_extendedHeader = false;
    m_fixups.RemoveAll();
    // The texts object is kept from block to block; just the answers it collected for symbolic
    // operands are dropped.
    if (m_featureTexts) m_featureTexts->symbolic.ForgetAnswers();
    ResetBlockState();

    // Ladder stays the type when the coordinator, the block document, its header or the basic
    // property is missing.
    m_blockType = VESK_BLOCK_LADDER;
    EBlockDoc* block = m_coordinator ? m_coordinator->pBlockDoc : nullptr;
    if (block && block->GetHeader()) {
      if (auto* basic = static_cast<EBasicProp*>(block->GetHeader()->GetProperties(PROP_BASIC)))
        m_blockType = static_cast<blockType>(basic->GetBlockType());
    }
    const char* name = m_coordinator ? m_coordinator->blockName.GetString() : "";
    m_blockNameW = std::u16string();
    {
      Bstr wide(name);
      // The length comes from the BSTR and the characters are copied, so the name outlives the
      // temporary.
      m_blockNameW.assign(wide.get(), SysStringLen(wide.get()));
    }

    m_targetX = false;
    if (m_document) {
      Bstr wide(name);
      BSTR text = nullptr;
      if (SUCCEEDED(m_document->GetTargetIdentifier(wide.get(), &text)) && text) {
        std::string id = TakeBstr(text);
        m_targetX = id.compare(0, 4, "VXQ#") == 0 && id.size() > 29 && id[29] == 'X';
      }
    }
    initializePIT();
  } catch (const std::bad_alloc&) {
    ProcessError(true, nullptr, TOLV_BIN_NO_MEMORY, -1, -1, -1, VESK_BLOCK_LADDER, nullptr);
  }
}

bool EVesk_Compiler::GetDetails(short& highestL, short& highestP, unsigned long& crc,
                                unsigned long& size, bool quiet) {
  highestL = highestP = 0;
  if (m_helper) {
    if (const DWORD* t = m_helper->GetHighestReferenceUsedArray()) {
      // Entries 20 and 21 are cut to their low 16 bits; without a helper or a table both results
      // stay 0.
      highestL = static_cast<short>(t[20] & 0xFFFF);
      highestP = static_cast<short>(t[21] & 0xFFFF);
    }
  }
  crc = m_blockFileCRC;
  size = m_blockFileSize;
  if (!quiet) {
    CString line = FormatModuleMessage(ebin_ids::kMessageBlockSize, "Block size: %u bytes.", "i",
                                       static_cast<int>(m_blockFileSize));
    const char* name = m_coordinator ? m_coordinator->blockName.GetString() : "";
    unsigned id = m_blockType == VESK_BLOCK_TYPE_8   ? ebin_ids::kMessageInFunctionBlock
                  : m_blockType == VESK_BLOCK_TYPE_9 ? ebin_ids::kMessageInStructuredText
                                                     : ebin_ids::kMessageInBlock;
    line += FormatPositional(id, " in block %1", {CString(name)});
    WritePaneLine(line);
  }
  return true;
}

// ---- byte writer ------------------------------------------------------------------

bool EVesk_Compiler::writeBytesSlow(const void* data, unsigned length, bool direct) {
  // A direct write passes by both discarding and staging and goes to the code file, even while an
  // operand is being staged.
  if (!direct) {
    if (m_discardOutput) return true;
    if (m_stagingBuffer) {
      // Comparing with the room left avoids an overflow of the sum: a capacity of 16 with 10 used
      // refuses 7 bytes. The overflow mark sticks, so a later short write is refused as well,
      // leaving no gap in the staged bytes.
      if (m_stagingOverflow || length > m_stagingCapacity - m_stagingUsed) {
        m_stagingOverflow = true;
        return false;
      }
      if (length) std::memcpy(m_stagingBuffer + m_stagingUsed, data, length);
      m_stagingUsed += length;
      return true;
    }
  }
  // Null data is accepted for an empty write only.
  if (!m_codeWriter || (length && !data)) return false;
  if (!m_codeWriter->WriteByteBuffer(data, length)) return false;
  // Counted once the whole write succeeded, so the counter follows the bytes in the code; staged
  // and discarded bytes are not in it.
  m_byteCount += length;
  return true;
}

bool EVesk_Compiler::RemoveLastByte(unsigned char* removed) {
  if (m_stagingBuffer || m_discardOutput) {
    if (m_discardOutput || m_stagingUsed == 0) return false;
    --m_stagingUsed;
    if (removed) *removed = m_stagingBuffer[m_stagingUsed];
    return true;
  }
  if (m_byteCount == 0 || !m_codeWriter || !m_codeWriter->CurrentFile()) return false;
  DWORD position = 0;
  if (!m_codeWriter->GetFilePosition(position)) return false;
  const bool atEnd = position == m_codeFile->GetLength();
  if (!m_codeWriter->MoveBackXBytes(1)) return false;
  if (removed) {
    BYTE b = 0;
    if (!m_codeWriter->ReadOneByte(b) || !m_codeWriter->MoveBackXBytes(1)) return false;
    *removed = b;
  }
  // The next write replaces the byte; at the end of the code it is cut
  // off so that the code's length no longer counts it.
  if (atEnd) m_codeFile->SetLength(position - 1);
  --m_byteCount;
  return true;
}

// The form byte goes first, then the value from its low byte up: 1 at size 4 gives 05 01 00 00 00.
// At size 1 the flag chooses 02 or 03, and the value's higher bytes are dropped.
bool EVesk_Compiler::writeConstant(std::uint64_t value, int size, bool flag) {
  BYTE bytes[9];
  unsigned count;
  switch (size) {
    case 1:
      bytes[0] = flag ? 0x02 : 0x03;
      count = 1;
      break;
    case 2:
      bytes[0] = 0x04;
      count = 2;
      break;
    case 8:
      bytes[0] = 0x10;
      count = 8;
      break;
    default:
      bytes[0] = 0x05;
      count = 4;
      break;
  }
  for (unsigned i = 0; i < count; ++i) bytes[1 + i] = static_cast<BYTE>((value >> (8 * i)) & 0xFF);
  bool ok = WriteByteBuffer(bytes, count + 1, false);
  // The feature is reported whether or not the bytes were written; the result speaks for the write
  // alone.
  if (size == 8) {
    CString context = TolvFldMgrHelper::GetTolvBlockContextString(
        7, m_coordinator ? m_coordinator->blockName.GetString() : "", true);
    usingFeature(69, BlockIndex(), context, m_blockType);
  }
  return ok;
}

// A type without a width of its own counts as a word.
int EVesk_Compiler::getByteLength(EDataType type) { return datatypes::ElementBytes(type, 2); }

// A type without a width of its own counts as 16 bits, in step with the two bytes of
// getByteLength.
int EVesk_Compiler::getBitLength(EDataType type) { return datatypes::ElementBits(type, 16); }

int IsFunctionBlockInstruction(int id) {
  using namespace logic_compiler::ebin_ids;
  return (id >= kIdFunctionBlockFirst && id <= kIdFunctionBlockLast) ||
         id == kIdFunctionBlockLateA || id == kIdFunctionBlockLateB;
}

bool isLeadingInputFunction(MoxInstrId id) { return IsFunctionBlockInstruction(id) != 0; }

// Gives the input that is compiled first, or -1 for none. Among the ids isLeadingInputFunction
// accepts, 638 gives 1, 660 gives 3, 675 gives 4 and 662 gives 5.
void getLeadingInputIndex(MoxInstrId id, int& index) {
  static constexpr int kOne[] = {638, 639, 644, 646, 647, 651, 652, 654, 655, 685, 686, 688, 691};
  static constexpr int kThree[] = {660, 661, 676, 677, 679, 681, 682};
  index = -1;
  // Has to return here, since the last line turns a -1 that is still standing into 2.
  if (!isLeadingInputFunction(id) || id == 674) return;
  for (int v : kOne)
    if (v == id) index = 1;
  for (int v : kThree)
    if (v == id) index = 3;
  if (id == 663 || id == 675) index = 4;
  if (id == 662) index = 5;
  if (index == -1) index = 2;  // every other leading-input id
}
