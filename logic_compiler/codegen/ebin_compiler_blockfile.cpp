// ebin_compiler_blockfile.cpp - the block-file preamble, block header and
// rung-map ("nob") writers of EBin_Compiler, shared by both generations.
// Layer: library (logic_compiler), internal.
#include <array>
#include <cstring>
#include <string>

#include "base/ebin_ids.h"
#include "base/ebin_language.h"
#include "codegen/ebin_compiler.h"
#include "codegen/ebin_compiler_faults.h"
#include "lumo/gfile.h"
#include "sorn/sorn.h"

namespace {

using namespace logic_compiler::blockfile;
using namespace logic_compiler::encoder_faults;

using logic_compiler::ebin_ids::kErrBlockTooLarge;
using logic_compiler::ebin_ids::kErrorWriteFailed;
using logic_compiler::ebin_ids::kMessageBlockSize;
// Writes the fixed parts of a block file around the encoded instructions, and its rung map.
// WriteBlockHeader puts the preamble and a provisional header in front of the code. After the
// code, FinalizeNobFile completes the rung map, and FinalizeBlockHeader then has the jumps
// patched, checks the size and fills in the fields that were not known at the start. That order
// matters, as the rung map's checksums are taken over the logic file before it is patched. The
// language and the rung-map flag kept in the object link the early steps to the size check at the
// end.
constexpr const char* kSizeSummaryFallback = "Block size: %d bytes";
constexpr std::uint8_t kPreambleType = kBlockMain;  // replaced at finalisation
// The header keeps the size of an LD or IL block (code and header) in 16
// bits, and its rung map the start of each rung counted from the header:
// past this a size or a rung start would wrap and name another place.
constexpr std::uint32_t kMaxSixteenBitBlock = 0xFFFF;

// Stores the low 16 bits with the low byte first, so 0x1234 becomes 34 12. Higher bits are
// dropped.
void PutLE16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

// The length test keeps the copy within the string; the terminator is not copied.
bool CopyMagic(std::uint8_t* dst) {
  if (std::strlen(kMagic) != 4) return false;
  std::memcpy(dst, kMagic, 4);
  return true;
}

// Error 8272 with the size of the block and the limit it passes.
void ReportTooLarge(EBin_ErrorReporter* reporter, std::uint64_t total, const std::string& limit) {
  if (!reporter) return;
  CString text;
  SornFormatError(kErrBlockTooLarge, 0, text, "ss", std::to_string(total).c_str(), limit.c_str());
  reporter->ReportError(kErrBlockTooLarge, text.GetString());
}

}  // namespace

// Must be written at the start of the file, since WriteProgramBlockTypeByte later replaces the
// type byte at absolute position 2. The bytes not set here stay 0.
int EBin_Compiler::WritePreamble() {
  std::array<std::uint8_t, kPreambleSize> pre{};
  pre[0] = 0x00;
  pre[1] = 0x05;
  pre[2] = kPreambleType;
  pre[3] = 0x01;
  if (!CopyMagic(&pre[4])) return InternalError(kMagicNotFourCharacters);
  if (!m_pWriter || !m_pWriter->WriteByteBuffer(pre.data(), pre.size())) {
    if (m_pReporter) m_pReporter->ReportError(kErrorWriteFailed);
    return InternalError(kWriteFailed);
  }
  return 1;
}

// Neither the preamble nor the header is added to the helper's byte count, so that count covers
// the code alone and FinalizeBlockHeader adds the header size itself.
int EBin_Compiler::WriteBlockHeader(std::uint32_t plcType, std::uint32_t language,
                                    std::uint8_t lockStatus) {
  if (language != kLanguageLD && language != kLanguageIL && language != kLanguageExternalC)
    return InternalError(kUnknownLanguage);
  if (plcType == kNoPlcType) return InternalError(kPlcTypeNotAttached);
  if (!m_pHelper) return InternalError(kNoHelper);
  m_dwBlockLanguage = language;
  // Cleared for each new block, so WriteNobHeader has to run after this function for the flag to
  // hold.
  m_bRungMap = false;
  if (!WritePreamble()) return InternalError(kPreambleNotWritten);
  const std::uint8_t* password = m_pHelper->GetPassWordBytes();
  if (!password) return InternalError(kNoPassword);
  std::array<std::uint8_t, kHeaderSize> h{};
  h[0] = 2;
  // No code exists yet, so the size stored here is that of the header alone.
  PutLE16(&h[4], kHeaderSize);
  h[11] = 1;
  h[12] = static_cast<std::uint8_t>(language);
  PutLE16(&h[16], kHeaderSize);
  h[18] = 4;  // software information; h19 stays 0
  h[24] = plcType == kPlcTypeGeneration2 ? 0 : (language == kLanguageExternalC ? 2 : 1);
  h[30] = lockStatus;
  // Copies three bytes with no length test; the helper must supply at least that many.
  std::memcpy(&h[31], password, 3);
  h[39] = m_pHelper->GetPassWordEncryptedByte();
  PutLE16(&h[60], m_pHelper->GetPassWordTimeStampWord());
  // The writer needs no null test here, because WritePreamble has already failed without one.
  if (!m_pWriter->WriteByteBuffer(h.data(), h.size())) {
    if (m_pReporter) m_pReporter->ReportError(kErrorWriteFailed);
    return InternalError(kWriteFailed);
  }
  return 1;
}

int EBin_Compiler::WriteNobHeader(GFileReaderWriter* nobWriter) {
  if (!nobWriter) return InternalError(kNoRungMapWriter);
  std::array<std::uint8_t, kNobHeaderSize> n{};
  n[2] = 0xFF;
  n[3] = 0x01;
  if (!CopyMagic(&n[4])) return InternalError(kMagicNotFourCharacters);
  PutLE16(&n[24], 1);
  n[28] = 1;  // 32-bit 1
  if (!nobWriter->WriteByteBuffer(n.data(), n.size())) {
    if (m_pReporter) m_pReporter->ReportError(kErrorWriteFailed);
    return InternalError(kRungMapNotWritten);
  }
  // Set once the header is really written; FinalizeBlockHeader uses it to word the size-limit
  // message.
  m_bRungMap = true;
  return 1;
}

// Takes the checksums from the logic file but stores them in the rung map. It has to run before
// FinalizeBlockHeader, which changes bytes in the range they cover.
int EBin_Compiler::FinalizeNobFile(GFileReaderWriter* nobWriter, std::uint32_t rungCount) {
  if (!nobWriter) return InternalError(kNoRungMapWriter);
  if (!m_pWriter) return InternalError(kNoWriter);
  if (!m_pHelper) return InternalError(kNoHelper);
  // Computed before the header is finalised: the range holds the last header
  // bytes as first written and the code before the jump fix-ups.
  std::uint8_t byte = 0;
  std::uint16_t word = 0;
  if (!m_pHelper->ComputeCheckSums(m_pWriter.get(), kNobChecksumStart, byte, word))
    return InternalError(kChecksumRange);
  // The chained tests stop at the first failed step, so no later value is written at a position
  // that was not reached.
  bool ok = nobWriter->SetFilePosition(kNobChecksumByte) && nobWriter->WriteOneByte(byte) &&
            nobWriter->SetFilePosition(kNobChecksumWord) &&
            nobWriter->WriteTwoByteWordByteSwapped(word);
  for (std::uint32_t pos : kNobRungCountPositions)
    ok = ok && nobWriter->SetFilePosition(pos) &&
         nobWriter->WriteTwoByteWordByteSwapped(static_cast<std::uint16_t>(rungCount));
  return ok ? 1 : InternalError(kRungMapNotWritten);
}

// Position 2 is the preamble's type byte, written at first as a placeholder. The call moves the
// file position, so whoever writes next has to set it again.
int EBin_Compiler::WriteProgramBlockTypeByte() {
  if (!m_pWriter) return InternalError(kNoWriter);
  if (!m_pHelper) return InternalError(kNoHelper);
  if (!m_pWriter->SetFilePosition(2) ||
      !m_pWriter->WriteOneByte(static_cast<std::uint8_t>(m_pHelper->GetProgramBlockType())))
    return InternalError(kWriteFailed);
  return 1;
}

// Patches the jumps, tests the size, fills in the header fields and takes the checksums last. On
// failure it returns at once, leaving the fields written so far in the file.
int EBin_Compiler::FinalizeBlockHeader(std::uint32_t maxFileSize) {
  if (m_dwHeaderPosition == 0) return InternalError(kNoHeaderPosition);
  if (!m_pWriter) return InternalError(kNoWriter);
  if (!m_pHelper) return InternalError(kNoHelper);
  const auto type = static_cast<std::uint32_t>(m_pHelper->GetProgramBlockType());
  if (type == kBlockExternalC) maxFileSize = kExternalCMaxFileSize;
  if (!m_pHelper->DoJumpLabelFixupInPdt(m_pWriter.get())) return InternalError(kFixupFailed);
  if (!WriteProgramBlockTypeByte()) return InternalError(kWriteFailed);
  const std::uint32_t size = m_pHelper->GetNumberBytesWrittenToLogicFile();
  // The sum is 64 bits wide, so adding the header cannot wrap a very large size to a small one
  // that would pass the limit.
  const std::uint64_t total = std::uint64_t{size} + kHeaderSize;
  const bool program = m_dwBlockLanguage == kLanguageLD || m_dwBlockLanguage == kLanguageIL;
  if (program) {
    // Shown before the size test, so an oversized block still shows its size.
    const CString text = logic_compiler::FormatModuleMessage(
        kMessageBlockSize, kSizeSummaryFallback, "i", static_cast<int>(total));
    if (m_pReporter) m_pReporter->PostMessageA(text.GetString());
  }
  // The limit that binds, named: an LD or IL block stops at what its 16-bit
  // size fields describe even where the CPU allows more (KVQ-2L: 131072);
  // an external C block has its own.
  const bool sixteenBits = program && maxFileSize > kMaxSixteenBitBlock;
  const std::string limit =
      type == kBlockExternalC
          ? "the " + std::to_string(maxFileSize) + " bytes an external C block may take"
      : !sixteenBits
          ? "the " + std::to_string(maxFileSize) + " bytes the CPU allows"
          : std::string("65535, the most ") +
                (m_bRungMap ? "its 16-bit fields describe (the block header's size and the "
                              "rung map's rung starts)"
                            : "the block header's 16-bit size fields describe") +
                ", although the CPU allows " + std::to_string(maxFileSize);
  // Lowered after the text is built, because the text still quotes the CPU's own limit.
  if (sixteenBits) maxFileSize = kMaxSixteenBitBlock;
  // This first test covers the code alone, before its size field is written. The total with the
  // header is tested further down: with a limit of 65535, a code size of 65535 passes here and
  // fails there.
  if (size > maxFileSize) {
    ReportTooLarge(m_pReporter.get(), total, limit);
    return InternalError(kBlockTooLarge);
  }
  const std::uint32_t h = m_dwHeaderPosition;
  // An external C block stores its code size in units of 16 bytes, so 0x2340 bytes are stored as
  // 0x234; the other types store plain bytes.
  const std::uint32_t codeSizeField = type == kBlockExternalC ? (size & 0xFFFF) >> 4 : size;
  if (!m_pWriter->SetFilePosition(h + kHdrCodeSize) ||
      !m_pWriter->WriteTwoByteWordByteSwapped(static_cast<std::uint16_t>(codeSizeField)))
    return InternalError(kWriteFailed);
  const char* company = m_pHelper->GetCompanyNameField();
  // Exactly three characters are written, so a shorter or longer name is refused rather than
  // padded or cut.
  if (!company || std::strlen(company) != 3) return InternalError(kNoCompanyField);
  if (!m_pWriter->SetFilePosition(h + kHdrCompany) ||
      !m_pWriter->WriteByteBuffer(reinterpret_cast<const std::uint8_t*>(company), 3))
    return InternalError(kWriteFailed);
  if (total > maxFileSize) {
    ReportTooLarge(m_pReporter.get(), total, limit);
    return InternalError(kBlockTooLarge);
  }
  if (!m_pWriter->SetFilePosition(h + kHdrTotalSize) ||
      !m_pWriter->WriteTwoByteWordByteSwapped(static_cast<std::uint16_t>(total)))
    return InternalError(kWriteFailed);
  // Other block types get the 0xFF mark; a main or external C block keeps the byte
  // WriteBlockHeader put there.
  if (type != kBlockMain && type != kBlockExternalC) {
    if (!m_pWriter->SetFilePosition(h + kHdrNotMain) || !m_pWriter->WriteOneByte(0xFF))
      return InternalError(kWriteFailed);
  }
  const std::uint32_t groups = m_pHelper->GetFunctionGroupsNeeded();
  // The 32-bit group mask goes out as two words, the high one first. The second write relies on
  // the file position having moved past the first.
  if (!m_pWriter->SetFilePosition(h + kHdrGroupsHigh) ||
      !m_pWriter->WriteTwoByteWordByteSwapped(static_cast<std::uint16_t>(groups >> 16)) ||
      !m_pWriter->WriteTwoByteWordByteSwapped(static_cast<std::uint16_t>(groups & 0xFFFF)))
    return InternalError(kWriteFailed);
  const std::uint32_t* highest = m_pHelper->GetHighestReferenceUsedArray();
  if (!highest) return InternalError(kNoHighestReferences);
  std::array<std::uint8_t, 2 * kHeaderHighestRefWords> refs{};
  // Word i goes to byte 2 * i, cut to 16 bits. The helper's array must hold at least
  // kHeaderHighestRefWords entries.
  for (std::uint32_t i = 0; i < kHeaderHighestRefWords; ++i) PutLE16(&refs[2 * i], highest[i]);
  if (!m_pWriter->SetFilePosition(h + kHdrHighestRefs) ||
      !m_pWriter->WriteByteBuffer(refs.data(), refs.size()))
    return InternalError(kWriteFailed);
  std::uint8_t byte = 0;
  std::uint16_t word = 0;
  // Taken last, so that the patched jumps and the finished fields count wherever they fall in the
  // range. The word is written directly after the byte, without a new seek.
  if (!m_pHelper->ComputeCheckSums(m_pWriter.get(), kBlockChecksumStart, byte, word))
    return InternalError(kChecksumRange);
  if (!m_pWriter->SetFilePosition(h + kHdrChecksumByte) || !m_pWriter->WriteOneByte(byte) ||
      !m_pWriter->WriteTwoByteWordByteSwapped(word))
    return InternalError(kWriteFailed);
  return 1;
}
