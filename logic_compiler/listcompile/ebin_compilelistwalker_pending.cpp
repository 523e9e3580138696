// ebin_compilelistwalker_pending.cpp - EBin_CompileListWalker: builders the
// dispatch tables name whose instructions this library does not compile
// yet, and the LD-to-IL conversion walk. Each takes the "not handled" road:
// the mnemonic on the console and an internal error, so that no instruction
// is dropped silently. A builder moves out of this file when it is written.
// Layer: library (logic_compiler).
#include "listcompile/ebin_compilelistwalker.h"
#include "base/ebin_errorreporter.h"

int EBin_CompileListWalker::ConvertLdItemsInListToILProxiesAndPassOn() {
  if (m_pReporter)
    m_pReporter->PostMessageA("LD-to-IL conversion not handled by compiler in debug");
  return InternalError(__LINE__);
}

