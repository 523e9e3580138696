// logic_compiler (library): EVesk_Compiler, the newer family's compiler
// object: construction and destruction, the per-block Initialize,
// GetDetails and the byte writer.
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
#include "vesk/files/evesk_blockfiles.h"
#include "vesk/report/evesk_report_helpers.h"
#include "vesk/report/evesk_reports.h"

using namespace logic_compiler;
using namespace logic_compiler::vesk;

namespace {

// Steps of the code memory file's growth: a block file's whole code at
// once, the room made before the first byte.
constexpr UINT kCodeFileGrowth = EVesk_Compiler::kBlockFileLimit;

// Sets the caller's own pointer to null through the reference, so a second call on the same member
// does nothing and the reference is given back once.
template <class I>
void ReleaseAndNull(I*& p) {
  if (p) p->Release();
  p = nullptr;
}

}  // namespace

// The coordinator is borrowed and may be null, which later steps test for. The symbolics interface
// is asked of the document, and Detach passes its counted reference to the raw member, so the
// destructor has to release it.
EVesk_Compiler::EVesk_Compiler(tagBuildCoordinatorVeskStruct* coordinator) {
  m_host.coordinator = coordinator;
  m_host.document = TolvFldMgrHelper::GetTolvDocument();
  if (m_host.document)
    m_host.symbolics = Query<ITolvSymbolics>(m_host.document, IID_ITolvSymbolics).Detach();
  forgetBlockFile();  // makes the output's record
}

EVesk_Compiler::~EVesk_Compiler() {
  // The writer goes first: it works on the code file.
  m_code.codeWriter.reset();
  m_code.codeFile.reset();
  outputPane().Close();
  ReleaseAndNull(m_host.symbolics);
  ReleaseAndNull(m_host.featureUsage);
  ReleaseAndNull(m_host.document);
}

void EVesk_Compiler::takeMainBlockFromName() {
  m_block.isMainBlock =
      m_host.coordinator && m_host.coordinator->blockName.CompareNoCase("_MAIN") == 0;
}

void EVesk_Compiler::markDiagnosticMemory() { m_block.diagnosticReference = true; }

// Keeps the largest end seen: with 40 held, an end of 24 changes nothing and 48 raises it.
// Initialize must have set the field to 0 first, since it starts as 0xFFFF, which no end can
// exceed.
void EVesk_Compiler::raiseTemporaryBytes(std::uint16_t end) {
  if (end > m_block.temporaryBytes) m_block.temporaryBytes = end;
}

// Unlike raiseTemporaryBytes this replaces the value, even with a smaller one.
void EVesk_Compiler::handOverTemporaryBytes(std::uint16_t highWater) {
  m_block.temporaryBytes = highWater;
}

void EVesk_Compiler::enterRung(int rung) { m_block.currentRung = rung; }

void EVesk_Compiler::leaveRungs() { m_block.currentRung = -1; }

// Readies the object for the next block, so one compiler can take several in turn. The error count
// is noted before anything else, so that an error reported in here already counts as the block's
// own.
void EVesk_Compiler::Initialize(bool) {
  m_block.errorsBeforeBlock = m_host.coordinator ? m_host.coordinator->errorCount : 0;
  try {
    outputPane().Open();
    if (m_code.codeFile) {
      m_code.codeFile->Close();
      m_code.codeFile.reset();
    }
    m_code.codeWriter.reset();
    m_code.codeFile = std::make_unique<CMemFile>(kCodeFileGrowth);
    m_code.codeWriter = std::make_unique<GFileReaderWriter>(m_code.codeFile.get());

    m_host.helper.reset();
    m_host.helper = std::make_unique<EBin_Compile_Helper>(SornGetInstructionSet(), 0);
    m_host.helper->Initialize(1);

    forgetBlockFile();
    m_code.byteCount = 0;
    m_block.temporaryBytes = 0;
    m_block.diagnosticReference = false;
    m_block.isParameterized = false;
    m_block.isFunctionBlock = false;
    m_block.extendedHeader = false;
    m_block.refusedNames.clear();
    ++m_block.number;
    // Nothing a previous block left behind is the next one's: the rooms
    // that every block uses start here (the block file's with
    // forgetBlockFile), the ladder's, the boxes' and the IL's where their
    // walk begins.
    m_block.currentRung = -1;

    m_block.type = VESK_BLOCK_LADDER;
    EBlockDoc* block = m_host.coordinator ? m_host.coordinator->pBlockDoc : nullptr;
    if (block && block->GetHeader()) {
      if (auto* basic = static_cast<EBasicProp*>(block->GetHeader()->GetProperties(PROP_BASIC)))
        m_block.type = static_cast<blockType>(basic->GetBlockType());
    }
    const char* name = m_host.coordinator ? m_host.coordinator->blockName.GetString() : "";

    m_block.targetX = false;
    if (m_host.document) {
      Bstr wide(name);
      BSTR text = nullptr;
      if (SUCCEEDED(m_host.document->GetTargetIdentifier(wide.get(), &text)) && text) {
        std::string id = TakeBstr(text);
        // The length test guards index 29: an id must start with the four characters shown and
        // hold 'X' as its 30th; one of 29 characters or fewer leaves the flag false.
        m_block.targetX = id.compare(0, 4, "VXQ#") == 0 && id.size() > 29 && id[29] == 'X';
      }
    }
    // Runs after the flags above are cleared, because building the parameter table sets header
    // flags of the block; clearing them later would lose them.
    initializePIT();
  } catch (const std::bad_alloc&) {
    // Only a lack of memory is caught here. It may strike before the code file or its writer
    // exists, and the byte writer tests both for null.
    ProcessError(true, nullptr, TOLV_BIN_NO_MEMORY, -1, -1, -1, VESK_BLOCK_LADDER, nullptr);
  }
}

bool EVesk_Compiler::GetDetails(short& highestL, short& highestP, unsigned long& crc,
                                unsigned long& size, bool quiet) {
  highestL = highestP = 0;
  if (m_host.helper) {
    if (const DWORD* t = m_host.helper->GetHighestReferenceUsedArray()) {
      highestL = static_cast<short>(t[20] & 0xFFFF);
      highestP = static_cast<short>(t[21] & 0xFFFF);
    }
  }
  crc = BlockFileCRC();
  size = BlockFileSize();
  if (!quiet) {
    CString line = FormatModuleMessage(ebin_ids::kMessageBlockSize, "Block size: %u bytes.", "i",
                                       static_cast<int>(BlockFileSize()));
    const char* name = m_host.coordinator ? m_host.coordinator->blockName.GetString() : "";
    unsigned id = m_block.type == VESK_BLOCK_TYPE_8   ? ebin_ids::kMessageInFunctionBlock
                  : m_block.type == VESK_BLOCK_TYPE_9 ? ebin_ids::kMessageInStructuredText
                                                      : ebin_ids::kMessageInBlock;
    line += FormatPositional(id, " in block %1", {CString(name)});
    outputPane().WriteLine(line);
  }
  return true;
}

// ---- byte writer ------------------------------------------------------------------

bool EVesk_Compiler::RemoveLastByte(unsigned char* removed) {
  // Staged bytes are taken back by lowering the count: with 5 used, the byte at index 4 is
  // returned and the next write overwrites it. Discarded output kept no byte, so there is nothing
  // to give back.
  if (m_staging.stagingBuffer || m_staging.discardOutput) {
    if (m_staging.discardOutput || m_staging.stagingUsed == 0) return false;
    --m_staging.stagingUsed;
    if (removed) *removed = m_staging.stagingBuffer[m_staging.stagingUsed];
    return true;
  }
  if (m_code.byteCount == 0 || !m_code.codeWriter || !m_code.codeWriter->CurrentFile())
    return false;
  DWORD position = 0;
  if (!m_code.codeWriter->GetFilePosition(position)) return false;
  // Asked before the move back, which changes the writer's position. With position and length both
  // 100 the file is cut to 99; in the middle of the code the length stays.
  const bool atEnd = position == m_code.codeFile->GetLength();
  if (!m_code.codeWriter->MoveBackXBytes(1)) return false;
  if (removed) {
    BYTE b = 0;
    // Reading steps past the byte again, so a second move back is needed for the next write to
    // land on it.
    if (!m_code.codeWriter->ReadOneByte(b) || !m_code.codeWriter->MoveBackXBytes(1)) return false;
    *removed = b;
  }
  // The next write replaces the byte; at the end of the code it is cut
  // off so that the code's length no longer counts it.
  if (atEnd) m_code.codeFile->SetLength(position - 1);
  --m_code.byteCount;
  return true;
}

// Writes a form byte and then the value, low byte first: 0x1234 at size 2 becomes 04 34 12. The
// flag matters at size 1 only, and a size other than 1, 2 or 8 is written as four bytes under 05.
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
  if (size == 8) {
    CString context = TolvFldMgrHelper::GetTolvBlockContextString(
        7, m_host.coordinator ? m_host.coordinator->blockName.GetString() : "", true);
    usingFeature(69, BlockIndex(), context, m_block.type);
  }
  return ok;
}
