// modulepath.h - platform stand-in: the file of the module that holds some
// code (the originals asked the system for their module's file name).
// Layer: platform stand-in.
#pragma once

#include <string>

namespace platform {

// The path of the shared library or program that holds address, symbolic
// links resolved: the file the loader loaded the library from, or, for the
// program's own code, the program's file however it was started (through
// a link, by a bare or a relative name; a statically linked program).
// Empty when neither is known.
std::string ModulePath(const void* address);

// The folder of the data files of the module that holds address (a library,
// or a host that carries a library's code): PLC_DATA_DIR when it is set;
// else the module's own folder when it holds the file `marker` (the build
// tree puts the data files beside the libraries and the hosts); else the
// folder an installation puts them in, seen from the module's folder
// (bin/ -> the library folder), when that holds it. Empty when none does.
std::string DataFolder(const void* address, const char* marker);

}  // namespace platform
