// modulepath.cpp - platform stand-in: the file of the module that holds code.
#include "platform/modulepath.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {
namespace {
// The data folder of an installation seen from the folder of the hosts.
#ifdef PLC_DATA_FROM_BIN
constexpr const char* kDataFromModule = PLC_DATA_FROM_BIN;
#else
constexpr const char* kDataFromModule = "../lib";
#endif
// The running program's own file, asked of the system once: a host asks
// for its data files' folder several times a run, and the answer does not
// change while it runs.
const std::string& ProgramFile() {
  static const std::string file = [] {
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    return n > 0 ? std::string(self, static_cast<std::size_t>(n)) : std::string();
  }();
  return file;
}

}  // namespace

std::string ModulePath(const void* address) {
  Dl_info info{};
  if (dladdr(address, &info) && info.dli_fname && std::string(info.dli_fname).find('/') !=
                                                        std::string::npos)
    return info.dli_fname;
  return ProgramFile();
}

std::string DataFolder(const void* address, const char* marker) {
  if (const char* env = std::getenv("PLC_DATA_DIR"); env && *env) return env;
  const std::string p = ModulePath(address);
  const std::size_t slash = p.rfind('/');
  if (slash == std::string::npos) return {};
  const std::string dir = p.substr(0, slash);
  for (const std::string& candidate : {dir, dir + "/" + kDataFromModule})
    if (::access((candidate + "/" + marker).c_str(), R_OK) == 0) return candidate;
  return {};
}

}  // namespace platform
