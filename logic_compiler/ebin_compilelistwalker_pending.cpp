// ebin_compilelistwalker_pending.cpp - EBin_CompileListWalker: builders the
// dispatch tables name whose instructions this library does not compile
// yet, and the LD-to-IL conversion walk. Each takes the "not handled" road:
// the mnemonic on the console and an internal error, so that no instruction
// is dropped silently. A builder moves out of this file when it is written.
// Layer: library (logic_compiler).
#include "ebin_compilelistwalker.h"
#include "ebin_errorreporter.h"

int EBin_CompileListWalker::ConvertLdItemsInListToILProxiesAndPassOn() {
  if (m_pReporter)
    m_pReporter->PostMessageA("LD-to-IL conversion not handled by compiler in debug");
  return InternalError(__LINE__);
}

int EBin_CompileListWalker::CreateProxyForBlendingInstruction() { return BuilderNotBuiltYet(); }
int EBin_CompileListWalker::CreateProxyForFindHomeInstruction() { return BuilderNotBuiltYet(); }
int EBin_CompileListWalker::CreateProxyForGoHomeInstruction() { return BuilderNotBuiltYet(); }
int EBin_CompileListWalker::CreateProxyForILModbusTCPRW() { return BuilderNotBuiltYet(); }
int EBin_CompileListWalker::CreateProxyForILStopMotion() { return BuilderNotBuiltYet(); }
int EBin_CompileListWalker::CreateProxyForIlBlending() { return BuilderNotBuiltYet(); }
int EBin_CompileListWalker::CreateProxyForIlFindHome() { return BuilderNotBuiltYet(); }
int EBin_CompileListWalker::CreateProxyForIlGoHome() { return BuilderNotBuiltYet(); }
int EBin_CompileListWalker::CreateProxyForIlJogging() { return BuilderNotBuiltYet(); }
int EBin_CompileListWalker::CreateProxyForJoggingInstruction() { return BuilderNotBuiltYet(); }
int EBin_CompileListWalker::CreateProxyForModbusTCPRW() { return BuilderNotBuiltYet(); }
int EBin_CompileListWalker::CreateProxyForStopMotion() { return BuilderNotBuiltYet(); }
