// motion_compiler CParser (layer: library): the tokenizer.
#include "cparser.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "numbers.h"

namespace motion_compiler {
namespace {

constexpr int kPastEnd = -1;      // "" beyond the end of the text
constexpr int kPlaceholder = -2;  // none of the separators

constexpr bool IsRunChar(int ch) { return ch == ' ' || ch == '\t' || ch == '\r'; }
// A character that neither ends a word, nor starts a comment, nor is dropped.
constexpr bool IsWordChar(int ch) {
  return ch != ' ' && ch != '\t' && ch != '\r' && ch != '\n' && ch != ';' && ch != kPastEnd;
}

// Character classes of the tokenizer, one table lookup per character.
constexpr uint8_t kWordChar = 1;  // IsWordChar
constexpr uint8_t kLower = 2;     // a to z
constexpr std::array<uint8_t, 256> kClasses = [] {
  std::array<uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    if (IsWordChar(c)) t[c] |= kWordChar;
    if (c >= 'a' && c <= 'z') t[c] |= kLower;
  }
  return t;
}();

}  // namespace

std::string CParser::MidChar(const std::string& text, long position) {
  if (position < 1 || static_cast<std::size_t>(position) > text.size()) return "";
  return std::string(1, text[static_cast<std::size_t>(position - 1)]);
}

// word -> { ch } ( blank | TAB | line feed | end of text )
// ch   -> any character but blank, TAB, CR, LF; ";" takes the rest of the line
std::string CParser::NextToken(long& position, long& lineCounter) const {
  std::string word;
  uint8_t classes = 0;
  ReadToken(position, lineCounter, word, classes);
  return word;
}

void CParser::ReadToken(long& position, long& lineCounter, std::string& word,
                        uint8_t& classes) const {
  const char* const text = source_.data();
  const long length = static_cast<long>(source_.size());
  auto at = [&](long pos) -> int {
    if (pos < 1 || pos > length) return kPastEnd;
    return static_cast<unsigned char>(text[pos - 1]);
  };
  word.clear();
  int ch = kPlaceholder;
  for (;;) {
    // 1. A separator was read or the text is used up: the word is complete.
    if (ch == '\n' || ch == ' ' || ch == '\t' || position > length) {
      if (position >= length) lineCounter = -1;
      return;
    }
    // 2. Next character.
    ++position;
    ch = at(position);
    if (ch == ' ' || ch == '\t') {
      // 3. Pass over the run of blanks, TABs and CRs; the character after
      // it is read again by the next call.
      while (position < length && IsRunChar(static_cast<unsigned char>(text[position]))) ++position;
      continue;
    }
    if (ch == ';') {
      // 4. The rest of the line is one comment word, its CRs left out.
      word += ';';
      long end = position;
      while (end < length && text[end] != '\n') {
        const long from = end;
        while (end < length && text[end] != '\n' && text[end] != '\r')
          classes |= kClasses[static_cast<unsigned char>(text[end++])];
        word.append(text + from, static_cast<std::size_t>(end - from));
        if (end < length && text[end] == '\r') ++end;
      }
      position = end;
      if (end < length) {
        // The line feed ends the word and the line.
        ++position;
        ch = '\n';
        ++lineCounter;
      } else {
        ch = kPastEnd;
      }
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
    classes |= kClasses[static_cast<unsigned char>(ch)];
    for (; end < length; ++end) {
      const uint8_t c = kClasses[static_cast<unsigned char>(text[end])];
      if (!(c & kWordChar)) break;
      classes |= c;
    }
    word.append(text + (position - 1), static_cast<std::size_t>(end - position + 1));
    position = end;
  }
}

// The common word, read as ReadToken reads it: a run of ordinary
// characters ended by a blank or TAB (with the run of blanks, TABs and CRs
// after it), a line feed or the end of the text. Anything else (a CR or a
// ";" after the run, no ordinary character first) is left to ReadToken:
// false, with nothing changed.
bool CParser::ReadPlainWord(long& position, long& lineCounter, std::size_t& from,
                            std::size_t& size, uint8_t& classes) const {
  const char* const text = source_.data();
  const long length = static_cast<long>(source_.size());
  if (position < 0 || position >= length) return false;
  long end = position;
  uint8_t c = 0, seen = 0;
  while (end < length && ((c = kClasses[static_cast<unsigned char>(text[end])]) & kWordChar)) {
    seen |= c;
    ++end;
  }
  if (end == position) return false;
  long next;
  long counter = lineCounter;
  if (end == length) {
    next = length + 1;  // ReadToken reads one step past the end
  } else if (text[end] == ' ' || text[end] == '\t') {
    next = end + 1;
    while (next < length && IsRunChar(static_cast<unsigned char>(text[next]))) ++next;
  } else if (text[end] == '\n') {
    next = end + 1;
    ++counter;
  } else {
    return false;
  }
  if (next >= length) counter = -1;
  from = static_cast<std::size_t>(position);
  size = static_cast<std::size_t>(end - position);
  classes |= seen;
  position = next;
  lineCounter = counter;
  return true;
}

int CParser::Parse() {
  if (!lines_) return 0;
  // The lines of an earlier Parse that only the collection holds would go
  // now: they are kept and refilled, so that a parser used again and again
  // (the check works through a long text piece by piece) makes no new ones.
  // A refilled line's words are replaced in place (Replace also drops any
  // key an item had), the ones it has too many removed.
  for (auto& line : *lines_)
    if (line && line.use_count() == 1 && line->ColObjects && line->ColObjects.use_count() == 1)
      spare_.push_back(std::move(line));
  lines_->Clear();
  // A line is added at every line feed.
  lines_->Reserve(static_cast<long>(std::count(source_.begin(), source_.end(), '\n')));
  long counter = 1;
  long position = 0;
  long lineNumber = 1;
  std::shared_ptr<COneLine> line;  // the line being read
  long count = 0;                  // its words so far
  const long length = static_cast<long>(source_.size());
  while (position < length) {
    if (!line) {
      if (spare_.empty()) {
        line = std::make_shared<COneLine>();
      } else {
        line = std::move(spare_.back());
        spare_.pop_back();
      }
    }
    WordCollection& words = *line->ColObjects;
    uint8_t classes = 0;
    std::size_t from = 0, size = 0;
    std::string word;
    if (ReadPlainWord(position, counter, from, size, classes))
      word.assign(source_, from, size);
    else
      ReadToken(position, counter, word, classes);
    if ((classes & kLower) && word[0] != ';')
      for (char& c : word)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (count < words.Count())
      words.Replace(count + 1, std::move(word));
    else
      words.Add(std::move(word));
    ++count;
    if (counter != lineNumber) {
      for (long k = words.Count(); k > count; --k) words.Remove(k);
      // What RemoveEmpty does, done here: empty words beside real words
      // go, and a line left without words is not added.
      if (count > 1) words.RemoveIf([](const std::string& w) { return w.empty(); });
      if (words.Count() != 0) {
        line->LineNumber = lineNumber;
        lines_->Add(std::move(line));
        line.reset();
      }
      count = 0;
      lineNumber = counter;
    }
  }
  // The unfinished line is dropped (it holds no word of this text).
  if (line) spare_.push_back(std::move(line));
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
  // Measured first, so that the text is made at its size and each word
  // copied once into place.
  std::size_t size = 0;
  for (const auto& line : *lines_) {
    size += line->ColObjects->Count() == 0 ? 1 : 0;
    for (const auto& word : *line->ColObjects) size += word.size() + 1;
  }
  source_.resize(size);
  char* out = source_.data();
  for (const auto& line : *lines_) {
    if (line->ColObjects->Count() == 0) {
      *out++ = '\n';
      continue;
    }
    for (const auto& word : *line->ColObjects) {
      out = std::copy(word.begin(), word.end(), out);
      *out++ = ' ';
    }
    out[-1] = '\n';
  }
}

long CParser::WordColumn(std::string_view line, long word) {
  long seen = 0;
  bool inWord = false;
  for (std::size_t p = 0; p < line.size(); ++p) {
    const char c = line[p];
    if (c == '\r') continue;  // dropped wherever it stands
    if (c == ' ' || c == '\t') {
      inWord = false;
      continue;
    }
    if (!inWord) {
      inWord = true;
      if (++seen == word) return static_cast<long>(p) + 1;
    }
    if (c == ';') break;  // the rest of the line belongs to this word
  }
  return 0;
}

}  // namespace motion_compiler
