// Document model "data" (platform stand-in): the block and control-text
// indexer lookups that ladder elements use (by name or comment number).
#include "data/blockdoc.h"

namespace {

// Index of name among names (case-insensitive), or -1.
int FindName(const CStringArray& names, const char* name) {
  if (!name || !*name) return -1;
  for (int i = 0; i < names.GetSize(); ++i)
    if (names.GetAt(i).CompareNoCase(name) == 0) return i;
  return -1;
}

int Found(int at, int& index) {
  if (at < 0) return 0;
  index = at;
  return 1;
}

}  // namespace

int EBlockIndexer::GetIndexOfSubroutineBlock(const char* name, int& index) const {
  if (!name || !*name) return 0;
  return Found(GetIndexOfSubroutineBlock(name), index);
}

int EControlTextIndexer::GetIndexOfLabel(const EBlockDoc* block, const char* name, int& index) const {
  if (!block) return 0;
  return Found(FindName(const_cast<EBlockDoc*>(block)->ControlText()->m_labels, name), index);
}

int EControlTextIndexer::GetIndexOfMcr(const EBlockDoc* block, const char* name, int& index) const {
  if (!block) return 0;
  return Found(FindName(const_cast<EBlockDoc*>(block)->ControlText()->m_mcrs, name), index);
}

int EControlTextIndexer::GetIndexOfComment(const EBlockDoc* block, int comment, int& index) const {
  if (!block) return 0;
  const CStringArray& comments = const_cast<EBlockDoc*>(block)->ControlText()->m_comments;
  return Found(comment >= 0 && comment < comments.GetSize() ? comment : -1, index);
}
