// script_compiler (fuzz target): the linker's object module reader and the
// writers behind it, in memory. The input is one object module, or two when
// it holds the separator "||||" (the first occurrence splits it); each is
// read with debug data, then use marking, numbering and every output run.
// Looks for crashes, reads outside the module and hangs; the result is not
// judged. Run by make test (scripts/fuzz.sh, seeds in fuzz/corpus/fuzz_link/);
// the binary also replays files named on its command line.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "base/state.h"
#include "link/linker.h"

namespace {

void linkbytes(std::span<const std::byte> bytes) {
  using namespace pvrc;
  state().errors = 0;
  state().stop = false;
  state().settings.maxerrors = 0;
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  size_t split = text.find("||||");
  std::vector<std::span<const std::byte>> parts;
  if (split == std::string_view::npos) {
    parts.push_back(bytes);
  } else {
    parts.push_back(bytes.first(split));
    parts.push_back(bytes.subspan(split + 4));
  }
  try {
    link::Linker linker;
    int n = 0;
    for (auto part : parts) {
      TextString name(n++ == 0 ? "a.obs" : "b.obs");
      // A bad module is refused with its fault: a result, not a find.
      if (!linker.addmodule(std::make_unique<link::LinkModule>(name, name, nullptr, part, false),
                            true))
        return;
    }
    if (linker.failed()) return;
    linker.markused();
    if (linker.failed() || !linker.number()) return;
    std::vector<uint8_t> out;
    linker.writelinked(out, nullptr);
    linker.writedebugfile(out);
    (void)linker.writemap();
  } catch (const std::exception&) {
    // The file layer's faults are exceptions; they are results, not finds.
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  linkbytes({reinterpret_cast<const std::byte*>(data), size});
  return 0;
}
