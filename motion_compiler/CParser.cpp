// motion_compiler CParser (layer: library): the tokenizer.
#include "CParser.h"

#include <algorithm>
#include <vector>

#include "Numbers.h"

namespace motion_compiler {
namespace {

constexpr int kPastEnd = -1;      // "" beyond the end of the text
constexpr int kPlaceholder = -2;  // none of the separators

bool IsRunChar(int ch) { return ch == ' ' || ch == '\t' || ch == '\r'; }
// A character that neither ends a word, nor starts a comment, nor is dropped.
bool IsWordChar(int ch) {
  return ch != ' ' && ch != '\t' && ch != '\r' && ch != '\n' && ch != ';' && ch != kPastEnd;
}

}  // namespace

std::string CParser::MidChar(const std::string& text, long position) {
  if (position < 1 || static_cast<std::size_t>(position) > text.size()) return "";
  return std::string(1, text[static_cast<std::size_t>(position - 1)]);
}

// word -> { ch } ( blank | TAB | line feed | end of text )
// ch   -> any character but blank, TAB, CR, LF; ";" takes the rest of the line
std::string CParser::NextToken(long& position, long& lineCounter) const {
  const long length = static_cast<long>(source_.size());
  auto at = [&](long pos) -> int {
    if (pos < 1 || pos > length) return kPastEnd;
    return static_cast<unsigned char>(source_[static_cast<std::size_t>(pos - 1)]);
  };
  std::string word;
  int ch = kPlaceholder;
  for (;;) {
    // 1. A separator was read or the text is used up: the word is complete.
    if (ch == '\n' || ch == ' ' || ch == '\t' || position > length) {
      if (position >= length) lineCounter = -1;
      return word;
    }
    // 2. Next character.
    ++position;
    ch = at(position);
    if (ch == ' ' || ch == '\t') {
      // 3. Pass over the run of blanks, TABs and CRs; the character after
      // it is read again by the next call.
      long p = position;
      while (p + 1 <= length && IsRunChar(at(p + 1))) ++p;
      position = p;
      continue;
    }
    if (ch == ';') {
      // 4. The rest of the line is one comment word.
      word += ';';
      for (;;) {
        ++position;
        ch = at(position);
        if (ch == kPastEnd || ch == '\n') break;
        if (ch != '\r') word += static_cast<char>(ch);
      }
      if (ch == '\n')
        ++lineCounter;
      else
        --position;
      continue;
    }
    // 5. Anything else.
    if (ch == '\r') continue;
    if (ch == '\n') {
      ++lineCounter;
      continue;
    }
    if (ch == kPastEnd) continue;
    // The run of ordinary characters that starts here goes in at once.
    long end = position;
    while (end + 1 <= length && IsWordChar(at(end + 1))) ++end;
    word.append(source_, static_cast<std::size_t>(position - 1),
                static_cast<std::size_t>(end - position + 1));
    position = end;
  }
}

int CParser::Parse() {
  if (!lines_) return 0;
  lines_->Clear();
  // A line is added at every line feed.
  lines_->Reserve(static_cast<long>(std::count(source_.begin(), source_.end(), '\n')));
  long counter = 1;
  long position = 0;
  long lineNumber = 1;
  // The words of the line being read, gathered here so that each line's
  // collection is made once at its final size.
  std::vector<std::string> words;
  const long length = static_cast<long>(source_.size());
  while (position < length) {
    std::string word = NextToken(position, counter);
    if (word.empty() || word[0] != ';')
      for (char& c : word)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    words.push_back(std::move(word));
    if (counter != lineNumber) {
      // What RemoveEmpty does, done here: empty words beside real words
      // go, and a line left without words is not added.
      if (words.size() > 1)
        words.erase(std::remove_if(words.begin(), words.end(),
                                   [](const std::string& w) { return w.empty(); }),
                    words.end());
      if (!words.empty()) {
        auto line = std::make_shared<COneLine>();
        line->LineNumber = lineNumber;
        line->ColObjects->Reserve(static_cast<long>(words.size()));
        for (auto& w : words) line->ColObjects->Add(std::move(w));
        lines_->Add(std::move(line));
      }
      words.clear();
      lineNumber = counter;
    }
  }
  // The unfinished line is dropped.
  return 0;
}

void CParser::RemoveEmpty() {
  if (!lines_) return;
  for (auto& line : *lines_) {
    if (line->ColObjects->Count() > 1)
      line->ColObjects->RemoveIf([](const std::string& w) { return w.empty(); });
  }
  lines_->RemoveIf([](const std::shared_ptr<COneLine>& l) { return l->ColObjects->Count() == 0; });
}

void CParser::RebuildText() {
  source_.clear();
  if (!lines_) return;
  for (const auto& line : *lines_) {
    if (line->ColObjects->Count() == 0) {
      source_ += '\n';
      continue;
    }
    for (const auto& word : *line->ColObjects) {
      source_ += word;
      source_ += ' ';
    }
    source_.back() = '\n';
  }
}

}  // namespace motion_compiler
