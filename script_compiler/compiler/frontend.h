// Script compiler (library), compiler layer: FrontEnd, the reset that every
// compile starts with. The symbol tables, the reader and the object writer
// go back to their first state (built-in records, the host's definitions),
// so that an object file never depends on what the process compiled before.
// Defined here, above every table it resets.
#pragma once

namespace pvrc::compiler::FrontEnd {

void reset();
// PvrcDestroy: the tables go back to the built-in records alone (the host's
// definitions go with the heap).
void shutdown();

}  // namespace pvrc::compiler::FrontEnd
