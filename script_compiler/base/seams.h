// script_compiler (library), base layer: what the exported functions hand on
// to the layers built on the shell. Each is one function, defined by the layer
// that owns it (the compiler, the linker).
#pragma once

#include <cstdint>
#include <vector>

#include "base/textstring.h"

namespace pvrc::seams {

// Compiles one source file into an object file (the compile driver). Paths
// are absolute; the debug path is derived from the object path. Busy, stop
// and counters are set up by PvrcCompile before the call. May throw.
void compile(const TextString& source, const TextString& object, const TextString& debug,
             uint32_t flags);

// Links objects and libraries into the output (the linker). debugpath is null
// without debug data or with inline debug data. Returns the linker's result
// byte (1 written, 0 not). May throw. The error count is not reset for a
// link: judge the link by the errors counted since it began,
// state().errors - state().linkerrorbase. PvrcLink clears a stop left by an
// earlier compile so that the link's own errors are delivered and counted.
int link(const std::vector<TextString>& objects, const std::vector<TextString>& libraries,
         const TextString& output, bool debug, const TextString* debugpath);

}  // namespace pvrc::seams
