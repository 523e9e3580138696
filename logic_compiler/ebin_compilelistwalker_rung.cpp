// ebin_compilelistwalker_rung.cpp - EBin_CompileListWalker: the single-rung
// recompile of a ladder block into its existing block file.
// Layer: library (logic_compiler).
#include "ebin_compilelistwalker.h"
#include "ebin_errorreporter.h"

int EBin_CompileListWalker::CompileRung(EBlockDoc* block, unsigned /*rung*/, const char* /*text*/) {
  if (!block || !m_pReporter) return InternalError(__LINE__);
  m_pReporter->PostMessageA("Single-rung recompile is not handled by this compiler.");
  return InternalError(__LINE__);
}
