// motion_compiler CWorkCollection (layer: library).
#include "cworkcollection.h"

namespace motion_compiler {

// The search includes index itself, so a caller moves on by passing the returned index plus one.
std::shared_ptr<COneLine> CWorkCollection::NextLine(long& index) const {
  if (!lines_) {
    index = -1;
    return nullptr;
  }
  if (index == 0) index = 1;
  for (long i = index < 1 ? 1 : index; i <= lines_->Count(); ++i) {
    const auto& line = lines_->Item(i);
    for (const auto& word : *line->ColObjects) {
      // One such word returns the whole line, comment words included.
      if (!word.empty() && word[0] != ';') {
        index = i;
        return line;
      }
    }
  }
  index = -1;
  return nullptr;
}

}  // namespace motion_compiler
