// Fuzz target of the IL text form of structured-text blocks: any bytes are
// read into a block or refused with a message; what is read is compiled by
// the newer family's IL compile (in memory, no files), which either
// succeeds or reports. The same bytes then go through logicc's vesk-pdt
// road beside a block description that declares variables, arrays,
// structures, a function-block instance, parameters and a called block,
// so that every operand expression and call form is reached; the road
// writes the block's files or refuses (exit code 1 or 2), nothing else.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_workfolder.h"
#include "data/builder.h"
#include "lumo/gfile.h"
#include "mfc/afxres.h"
#include "vesk/evesk_compiler.h"
#include "host/evesk_command.h"

namespace {

constexpr const char* kDescription =
    "name Fuzz\ntype 9\nsubtype 1\nparam Level Out 7 16\ninput Run 1 1\n"
    "struct Point\nmember Point x INT 0\nmember Point y INT 2\nmember Point on BOOL 4 3\n"
    "fbtype Pulse\n"
    "var Speed INT %R5\nvar Flags WORD %R6\nvar Start BOOL %M10\nvar MX WORD %M4\n"
    "var Table INT %R100 [10]\nvar Bytes BYTE %R300 [4]\nvar Grid DINT %R200 [3,4]\n"
    "var I INT %R7\nvar F REAL %R8\nvar Pos Point %R20\nvar Pts Point %R40 [3]\n"
    "var Count DINT symbolic\nvar Done BOOL symbolic\nvar FST_EXE BOOL %S8\n"
    "var Ptr DINT %W3\nvar Inst Pulse %R50\nblock Pump 2 1\n";

// The folder of the description, the IL and the block's files.
const std::string& WorkFolder() {
  return fuzz::WorkFolder("fuzz_il_text_", [](const std::string& folder) {
    std::ofstream(folder + "/fuzz.txt") << kDescription;
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    mfc::SetMessageSink([](const std::string&, const std::string&, UINT) { return IDOK; });
    return true;
  }();
  (void)quiet;
  const std::string text(reinterpret_cast<const char*>(data), size);
  {
    data::Project project("/nonexistent-fuzz-folder");
    EBlockDoc* block = project.AddBlock("Fuzz", BLOCK_LD, false);
    if (logic_compiler::vesk::ReadILText(text, block, nullptr).Ok()) {
      tagBuildCoordinatorVeskStruct coordinator;
      coordinator.pBlockDoc = block;
      coordinator.pBlockIndexer = &project.BlockIndexer();
      coordinator.blockName = "Fuzz";
      EVesk_Compiler compiler(&coordinator);
      compiler.Initialize(false);
      bool started = false;
      try {
        compiler.CompileILGeneratedTarvikList(block->ListContent()->GetDataList(),
                                              block->ControlText(), started);
      } catch (const GInvalidDataException&) {
        // a failed verification abandons the block: the expected way out
      }
    }
  }
  const std::string il = WorkFolder() + "/fuzz.il", description = WorkFolder() + "/fuzz.txt";
  std::ofstream(il, std::ios::binary | std::ios::trunc)
      .write(text.data(), static_cast<std::streamsize>(text.size()));
  std::string out, err;
  const char* argv[] = {"vesk-pdt", "-o", WorkFolder().c_str(), description.c_str(), il.c_str()};
  const int code = VeskCommand(5, argv, out, err);
  if (code < 0 || code > 2) std::abort();
  std::error_code ignored;
  std::filesystem::remove_all(WorkFolder() + "/logic", ignored);
  return 0;
}
