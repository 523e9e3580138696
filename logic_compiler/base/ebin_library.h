// logic_compiler (library): load and unload. A constructor/destructor pair
// of the shared library calls ProcessAttach and ProcessDetach; tests call
// them directly.
#pragma once

#include "base/ebin_export.h"

class ITolvHostServices;

namespace logic_compiler {

// Process attach: registers the library's string provider (the language
// module) in the class library's chain, creates the TolvHostServices
// object, and loads the language module ("compiler", caption "Logic
// Compiler", show 1) unless one is loaded. libraryPath names the library
// file; its directory is searched. Always 1 here (the registration cannot
// fail).
EBIN_EXPORT int ProcessAttach(const char* libraryPath);
// Process detach: frees the language module, leaves the chain, releases
// the host-services object. 1.
EBIN_EXPORT int ProcessDetach();

// The host-services object made again from the class registered now (a
// host that puts its own services in place for a while), the rest of the
// load kept: the language module and the string provider.
EBIN_EXPORT void RenewHostServices();
// The host-services object of the load, or null.
EBIN_EXPORT ITolvHostServices* HostServices();

// The path of this library as the loader knows it; $PLC_DATA_DIR, when set,
// stands for its directory (tests and uninstalled builds).
EBIN_EXPORT const char* LibraryPath();

}  // namespace logic_compiler
