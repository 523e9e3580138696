// TolvHelpers library (platform stand-in): TolvFldMgrHelper.
#include "tolvhelpers/tolvhelpers.h"

namespace {

// These pointers are shared by the static helpers below; a non-null one owns one reference, held
// until a setter replaces it.
ITolvDocument* g_document = nullptr;
ITolvTarget* g_target = nullptr;
std::int32_t g_helperTarget = 0;

template <class I>
I* NewReference(I* p) {
  if (p) p->AddRef();
  return p;
}

template <class I>
void Keep(I*& slot, I* p) {
  // The new reference is taken before the old one is dropped: storing the same object again could
  // otherwise destroy it when the slot holds its last reference.
  if (p) p->AddRef();
  if (slot) slot->Release();
  slot = p;
}

}  // namespace

// The caller must release what it gets; the slot keeps its own reference.
ITolvDocument* TolvFldMgrHelper::GetTolvDocument() { return NewReference(g_document); }
ITolvTarget* TolvFldMgrHelper::GetTargetExtension() { return NewReference(g_target); }
std::int32_t TolvFldMgrHelper::GetHelperTarget() { return g_helperTarget; }

CString TolvFldMgrHelper::FormatErrorContext(const char* blockName, int row, int column, int n) {
  CString s;
  // A null name becomes empty text, so null, 3, 5, 0 gives "\3\5\0".
  s.Format("%s\\%d\\%d\\%d", blockName ? blockName : "", row, column, n);
  return s;
}

CString TolvFldMgrHelper::GetTolvBlockContextString(int kind, const char* blockName, bool) {
  CString s;
  // The unnamed flag has no effect on the text.
  s.Format("%d\\%s", kind, blockName ? blockName : "");
  return s;
}

void TolvFldMgrHelper::SetTolvDocument(ITolvDocument* document) { Keep(g_document, document); }
void TolvFldMgrHelper::SetTargetExtension(ITolvTarget* target) { Keep(g_target, target); }
void TolvFldMgrHelper::SetHelperTarget(std::int32_t target) { g_helperTarget = target; }
