// logic_compiler (library): EVesk_Compiler's hand-over of a structured-text
// block's instruction list to the IL compiler. The IL compile itself is not
// part of this build yet: an empty list compiles to nothing; a list with
// items is refused with an error.
#include "data/tarvik.h"
#include "evesk_compiler.h"

bool EVesk_Compiler::CompileILGeneratedTarvikList(EProgramDataList* list, EControlTextContent*,
                                                  bool& started) {
  started = true;
  m_ilUnresolvedJumps = 0;
  m_ilTemps.Reset();
  if (!list || list->GetCount() == 0) return true;
  ProcessError(
      true,
      "Structured-text blocks with instructions cannot be compiled for this controller family yet.",
      TOLV_INST_NOT_SUPPORTED, -1, -1, -1, VESK_BLOCK_LADDER, nullptr);
  return false;
}
