// modulepath.cpp - platform stand-in: the file of the module that holds code.
#include "platform/modulepath.h"

#include <dlfcn.h>
#include <unistd.h>

namespace platform {

std::string ModulePath(const void* address) {
  Dl_info info{};
  if (dladdr(address, &info) && info.dli_fname && std::string(info.dli_fname).find('/') !=
                                                        std::string::npos)
    return info.dli_fname;
  char self[4096];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  return n > 0 ? std::string(self, static_cast<std::size_t>(n)) : std::string();
}

}  // namespace platform
