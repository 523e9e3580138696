// motion_compiler CParser (layer: library): the tokenizer. Splits a program
// text into lines of words (blank, TAB and line feed end a word; ";" makes
// the rest of the line one comment word; carriage returns are dropped;
// words other than comments are upper-cased) and rebuilds the text from the
// words in normal form.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "coneline.h"
#include "motionexport.h"

namespace motion_compiler {

class MOTION_COMPILER_API CParser {
 public:
  const std::string& SourceText() const noexcept { return source_; }
  void SourceText(std::string text) { source_ = std::move(text); }
  // The line collection Parse fills (null until the caller gives one).
  const std::shared_ptr<LineCollection>& Lines() const noexcept { return lines_; }
  void Lines(std::shared_ptr<LineCollection> lines) { lines_ = std::move(lines); }

  // Fills Lines from SourceText; always 0. Without a line collection it
  // does nothing.
  int Parse();
  // The next word after `position` characters consumed. Raises the line
  // counter at each line feed and sets it to -1 when the word ends the text.
  std::string NextToken(long& position, long& lineCounter) const;
  // The character at the 1-based position, "" beyond the end (test access).
  static std::string MidChar(const std::string& text, long position);
  // Drops empty words beside real words, then lines left without words.
  void RemoveEmpty();
  // SourceText := every line's words joined by one blank, each line ended
  // by a line feed.
  void RebuildText();

  // The 1-based column (in bytes) at which the word-th word (1-based, as
  // Parse collects the words of a line, empty words left out) begins in
  // `line`, one line of a source text without its line feed; 0 when the
  // line has fewer words.
  static long WordColumn(std::string_view line, long word);

 private:
  // NextToken into a word buffer the caller keeps; the classes of the
  // word's characters are added to `classes`.
  void ReadToken(long& position, long& lineCounter, std::string& word, uint8_t& classes) const;
  // ReadToken for the common word only, which stands in the text as it is
  // (`size` characters from the 0-based `from`); false (nothing read) for
  // any other.
  bool ReadPlainWord(long& position, long& lineCounter, std::size_t& from, std::size_t& size,
                     uint8_t& classes) const;

  std::string source_;
  std::shared_ptr<LineCollection> lines_;
  // Lines of the previous Parse that nobody else held: refilled by the next
  // Parse in place of new ones.
  std::vector<std::shared_ptr<COneLine>> spare_;
};

}  // namespace motion_compiler
