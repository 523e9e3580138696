// Script compiler (library), compiler layer: Emit, the compiler's records as
// the object file holds them: a symbol as an action's operand, the variable
// tables of a scope, the extern, prototype and structure type tables, the
// release of aggregate temporaries, and the names of a scope for the debug
// information. They write through the object writer (objfile/objwriter.h),
// which knows the file and nothing of the compiler.
#pragma once

#include <cstdint>

#include "objfile/debuginfo.h"

namespace pvrc::compiler {

class Scope;
class Symbol;
class Tempsym;
struct Type;

namespace Emit {

// The operand of a variable, temporary, label or script function.
bool putsymbol(Symbol* sym);
// A function's variable tables (after its code).
bool putlocals(const Scope& scope);
// With a temporary: queues it for release; without: writes the release
// actions of the queued temporaries (NOTHING assigned to each).
bool releasetemps(Tempsym* temp);
// Drops the queue (every compile starts without one).
void reset();

// End of the compile, in this order (after ActionFile::storeblockcount).
bool putglobals(const Scope& global);
bool putprototypes();
bool puttypedefs();

// The type code of a prototype's result or parameter or of a member.
uint8_t typecode(const Type& type);

// The debug name lists of a scope: the k-th name of a class is the name of
// the k-th variable of that class.
objfile::DebugCollector::NameLists debugnames(const Scope& scope);

}  // namespace Emit

}  // namespace pvrc::compiler
