// Tests of the byte writer of the newer family: the exact bytes of the
// little-endian appends and patches, the refusal of a patch past the end,
// and the parts of block paths.
#include "vesktypes/evesk_bytes.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

using logic_compiler::vesk::Patch16;
using logic_compiler::vesk::Patch32;
using logic_compiler::vesk::Put16;
using logic_compiler::vesk::Put32;
using logic_compiler::vesk::Put8;
using logic_compiler::vesk::PutLe;
using logic_compiler::vesk::PutLe32;
using logic_compiler::vesk::PutText;
using logic_compiler::vesk::SplitBlockPath;
using Bytes = std::vector<BYTE>;

TEST(VeskBytes, AppendsAndPatchesAreLittleEndian) {
  Bytes b;
  Put8(b, 0x1FF);  // only the low byte
  Put16(b, 0x12345);
  Put32(b, 0xA1B2C3D4u);
  PutText(b, "ab");
  PutText(b, nullptr);
  EXPECT_EQ(b, (Bytes{0xFF, 0x45, 0x23, 0xD4, 0xC3, 0xB2, 0xA1, 'a', 'b', 0, 0}));
  Patch16(b, 1, 0xBEEF);
  Patch32(b, 3, 0x01020304u);
  EXPECT_EQ(b, (Bytes{0xFF, 0xEF, 0xBE, 0x04, 0x03, 0x02, 0x01, 'a', 'b', 0, 0}));
  EXPECT_THROW(Patch16(b, b.size() - 1, 0), std::out_of_range) << "no byte past the end";

  BYTE raw[6] = {};
  EXPECT_EQ(PutLe(raw, 1, 0x00C0FFEEu, 3), 4u);
  PutLe32(raw + 2, 0x11223344u);
  EXPECT_EQ(Bytes(raw, raw + 6), (Bytes{0x00, 0xEE, 0x44, 0x33, 0x22, 0x11}));
}

TEST(VeskBytes, BlockPathSplitsIntoFolderAndNameWithoutExtension) {
  const struct {
    const char* path;
    const char* folder;
    const char* name;
  } cases[] = {
      {"out/dir/BLOCK.pdt", "out/dir/", "BLOCK"},
      {"C:\\proj\\B1.x.pdt", "C:\\proj\\", "B1.x"},
      {"my.dir/BLOCK", "my.dir/", "BLOCK"},  // a dot of a folder is no extension
      {"BLOCK.pdt", "", "BLOCK"},
      {"dir/", "dir/", ""},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    CString folder("x"), name("y");
    SplitBlockPath(CString(c.path), folder, name);
    EXPECT_STREQ(folder.GetString(), c.folder) << c.path;
    EXPECT_STREQ(name.GetString(), c.name) << c.path;
  }
}

}  // namespace
