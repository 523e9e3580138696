// fuzz_zip_checksum.cpp - libFuzzer target of the project-archive reader
// (logic_compiler, fuzz target): the bytes are an archive held in an
// in-memory file; the listings, the read-back and the stamping run over it.
// Any bytes must end in a refusal or a result; a stamped archive must give
// back the pair it was stamped with, and a refused one must stay unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "archive/ebin_archivechecksum.h"
#include "mfc/afxfile.h"
#include "sorn/sorn.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    sorn::SetConsoleSink([](const std::string&, int, int) {});
    return true;
  }();
  (void)quiet;
  EBin_ArchiveChecksum helper;
  CMemFile file(data, static_cast<UINT>(size));

  std::unique_ptr<CStringArray> names;
  std::unique_ptr<CDWordArray> values;
  if (helper.GetZippedChecksums(&file, names, values) != (names != nullptr)) std::abort();
  file.SeekToBegin();
  if (helper.GetZippedFileSizes(&file, names, values) != (values != nullptr)) std::abort();
  file.SeekToBegin();
  BYTE b = 0;
  WORD w = 0;
  helper.GetMasterChecksumsForQebZipFile(&file, b, w);

  const std::vector<BYTE> before(file.Data());
  // The host names the problem before it stamps: whatever the stamping
  // refuses has a name, and what has none is stamped.
  const bool named = !EBin_ArchiveChecksum::CheckZippedFile(before.data(), before.size(),
                                                           EBin_ArchiveChecksum::ZipUse::kStamp)
                          .Ok();
  if (!helper.InsertZippedFileExtraFieldValues(&file, b, w)) {
    if (file.Data() != before || !named) std::abort();
    return 0;
  }
  if (named) std::abort();
  if (file.Data().size() != before.size() + 10) std::abort();
  file.SeekToBegin();
  BYTE rb = 0;
  WORD rw = 0;
  if (!helper.GetMasterChecksumsForQebZipFile(&file, rb, rw) || rb != b || rw != w) std::abort();
  return 0;
}
