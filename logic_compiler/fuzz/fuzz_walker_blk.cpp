// logic_compiler fuzz target: any bytes as a block header file (".blk").
// The reader refuses the bytes with a file exception naming the file, or
// reads them; what it reads writes back to the very same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "data/blockdoc.h"
#include "mfc/afxfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EBlockHeader header;
  try {
    header.ReadFromBytes(data, size, "fuzz.blk");
  } catch (const CFileException& e) {
    if (std::strcmp(e.m_strFileName, "fuzz.blk") != 0) std::abort();
    if (e.m_cause != CFileException::endOfFile && e.m_cause != CFileException::invalidFile) std::abort();
    return 0;
  }
  const std::vector<BYTE> written = header.WriteToBytes();
  if (written.size() != size || (size && std::memcmp(written.data(), data, size) != 0)) std::abort();
  return 0;
}
