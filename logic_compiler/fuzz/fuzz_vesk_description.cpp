// logic_compiler fuzz target: any bytes as a newer-family block description
// of the logicc host's vesk-pdt command, as the description and C image
// of vesk-ext, and as the matrix text of a ladder block. The reader takes
// the block or refuses it with its line (exit code 2); the compile writes
// the block's files or reports why not (exit code 1); nothing else may
// happen.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_workfolder.h"
#include "mfc/afxres.h"
#include "vesk/evesk_compiler.h"
#include "host/evesk_command.h"

namespace {

// The folder that receives the description and the block's files.
const std::string& WorkFolder() { return fuzz::WorkFolder("fuzz_vesk_description_"); }

void Run(const char* command, const std::string& description, const std::string* image) {
  std::string out, err;
  const char* argv[] = {command, "-o", WorkFolder().c_str(), description.c_str(),
                        image ? image->c_str() : nullptr};
  const int code = VeskCommand(image ? 5 : 4, argv, out, err);
  if (code < 0 || code > 2) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    mfc::SetMessageSink([](const std::string&, const std::string&, UINT) { return IDOK; });
    return true;
  }();
  (void)quiet;
  const std::string description = WorkFolder() + "/block.txt";
  std::ofstream(description, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  Run("vesk-pdt", description, nullptr);
  Run("vesk-ext", description, &description);
  // The same bytes as a ladder block's matrix text.
  const std::string ladder = WorkFolder() + "/ladder.txt";
  std::ofstream(ladder, std::ios::binary | std::ios::trunc) << "name Ladder\ntype 1\nmatrix block.txt\n";
  Run("vesk-pdt", ladder, nullptr);
  std::error_code ignored;
  std::filesystem::remove_all(WorkFolder() + "/logic", ignored);
  std::filesystem::remove_all(WorkFolder() + "/_MAIN", ignored);
  return 0;
}
