// ebin_convertld2il.cpp - EBin_CompileListWalker: the LD-to-IL conversion
// (compile type 3), which this library does not do yet: it takes the "not
// handled" road, a line on the console and a failed compile, so that no
// block is compiled as something else.
// Layer: library (logic_compiler), list compiler road.
#include "base/ebin_errorreporter.h"
#include "listcompile/ebin_compilelistwalker.h"

int EBin_CompileListWalker::ConvertLdItemsInListToILProxiesAndPassOn() {
  if (m_pReporter)
    m_pReporter->PostMessageA("LD-to-IL conversion not handled by compiler in debug");
  return InternalError(__LINE__);
}

