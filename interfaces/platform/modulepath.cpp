// modulepath.cpp - platform stand-in: the file of the module that holds code.
#include "platform/modulepath.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/auxv.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace platform {
namespace {
// The data folder of an installation seen from the folder of the hosts.
#ifdef PLC_DATA_FROM_BIN
constexpr const char* kDataFromModule = PLC_DATA_FROM_BIN;
#else
constexpr const char* kDataFromModule = "../lib";
#endif
// The file at path with every symbolic link of it resolved (a host run
// through a link finds its data beside the file it is); the path as given
// when it cannot be resolved.
std::string Resolved(const char* path) {
  char* real = ::realpath(path, nullptr);
  if (!real) return path;
  std::string file(real);
  std::free(real);
  return file;
}

// The running program's own file, asked of the system once: a host asks
// for its data files' folder several times a run, and the answer does not
// change while it runs. The system's link names the file itself; without
// it, the name the program was started by, resolved.
const std::string& ProgramFile() {
  static const std::string file = [] {
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) return std::string(self, static_cast<std::size_t>(n));
    const auto* started = reinterpret_cast<const char*>(::getauxval(AT_EXECFN));
    return started && std::strchr(started, '/') ? Resolved(started) : std::string();
  }();
  return file;
}

}  // namespace

std::string ModulePath(const void* address) {
  Dl_info info{};
  link_map* map = nullptr;
  // The loader names the program itself as it was started (a bare name, a
  // relative path or a symbolic link): its own file is asked of the system.
  // A shared library is named by the path it was loaded from.
  if (::dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) &&
      info.dli_fname && std::strchr(info.dli_fname, '/') && map && map->l_name &&
      map->l_name[0] != '\0')
    return Resolved(info.dli_fname);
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
