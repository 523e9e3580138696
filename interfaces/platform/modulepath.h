// modulepath.h - platform stand-in: the file of the module that holds some
// code (the originals asked the system for their module's file name).
// Layer: platform stand-in.
#pragma once

#include <string>

namespace platform {

// The path of the shared library or program that holds address: the loader's
// name for it, or the running program's own file when the loader names it
// without a folder or does not know it (a statically linked program).
// Empty when neither is known.
std::string ModulePath(const void* address);

}  // namespace platform
