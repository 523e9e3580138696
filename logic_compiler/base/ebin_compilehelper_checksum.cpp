// ebin_compilehelper_checksum.cpp - EBin_Compile_Helper: the block checksum
// pair and the additive byte checksum over a file range.
// Layer: library (logic_compiler).
#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <span>

#include "base/ebin_checksumcalc.h"
#include "base/ebin_compilehelper.h"
#include "base/ebin_compilehelper_faults.h"
#include "base/ebin_ids.h"
#include "lumo/gfile.h"

namespace {

using namespace logic_compiler::compile_helper;

using logic_compiler::ebin_ids::kErrorBadRange;
// A count of this value means: up to the end of the file.
constexpr DWORD kToEndOfFile = 0xFFFFFFFF;
// Bytes read per call while summing a range.
constexpr DWORD kChunk = 4096;

// Size and start checks of both checksums: the file size must be readable
// and non-zero and the start must lie inside the file (or at its end).
// Reports 6106 itself; the size on success.
bool PrepareRange(EBin_ErrorReporter* reporter, GFileReaderWriter* file, DWORD start, DWORD& size) {
  size = 0;
  if (!file->GetFileSize(size) || size == 0 || size < start || !file->SetFilePosition(start)) {
    reporter->ReportError(kErrorBadRange);
    return false;
  }
  return true;
}

// Reads count bytes from the current position in chunks and hands each to
// add; false on a short read.
template <class Add>
bool ReadRange(GFileReaderWriter* file, DWORD count, Add add) {
  std::array<std::uint8_t, kChunk> buffer;
  for (DWORD left = count; left > 0;) {
    const DWORD n = std::min(left, kChunk);
    if (!file->ReadNumberOfBytes(buffer.data(), n)) return false;
    add(std::span<const std::uint8_t>(buffer.data(), n));
    left -= n;
  }
  return true;
}

}  // namespace

int EBin_Compile_Helper::ComputeCheckSums(GFileReaderWriter* file, DWORD start, BYTE& checksumByte,
                                          WORD& checksumWord) {
  if (!file) return Fail(m_pReporter.get(), kNoArgument);
  if (!m_pReporter) return Fail(m_pReporter.get(), kNotInitialized);
  DWORD size = 0;
  if (!PrepareRange(m_pReporter.get(), file, start, size)) return 0;
  logic_compiler::BlockChecksum sum(checksumByte, checksumWord);
  if (!ReadRange(file, size - start, [&](auto bytes) { sum.Add(bytes); }))
    return Fail(m_pReporter.get(), kFileEndsEarly);
  sum.Finish(checksumByte, checksumWord);
  m_bCheckSumsValid = 1;
  m_byCheckSum = checksumByte;
  m_wCheckSum = checksumWord;
  return 1;
}

int EBin_Compile_Helper::ComputeAdditiveCheckSum(GFileReaderWriter* file, DWORD start, BYTE& result,
                                                 BYTE seed, DWORD count, int seedForm) {
  if (!file) return Fail(m_pReporter.get(), kNoArgument);
  if (!m_pReporter) return Fail(m_pReporter.get(), kNotInitialized);
  DWORD size = 0;
  if (!PrepareRange(m_pReporter.get(), file, start, size)) return 0;
  if (count == kToEndOfFile) count = size - start;
  logic_compiler::AdditiveChecksum sum(seed, seedForm != 0);
  // A count that runs past the end of the file fails on the short read.
  if (!ReadRange(file, count, [&](auto bytes) { sum.Add(bytes); }))
    return Fail(m_pReporter.get(), kFileEndsEarly);
  result = sum.Result();
  return 1;
}

int EBin_Compile_Helper::ComputeAdditiveCheckSum(CFile* file, DWORD start, BYTE& result, BYTE seed,
                                                 DWORD count, int seedForm) {
  if (!file) return Fail(m_pReporter.get(), kNoArgument);
  std::unique_ptr<GFileReaderWriter> reader;
  try {
    reader = std::make_unique<GFileReaderWriter>(file);
  } catch (const std::bad_alloc&) {
    logic_compiler::ReportOutOfMemory(m_pReporter.get());
    return 0;
  }
  return ComputeAdditiveCheckSum(reader.get(), start, result, seed, count, seedForm);
}
