// Drive-object library, JSON files: a pull reader of JSON text (layer:
// platform stand-in). The program file reader walks the text with it value
// by value, taking what it expects where it expects it, so that no document
// tree is built. Every syntax error is thrown as JsonCursor::SyntaxError
// with the line and column where it stands; nesting deeper than the limit
// given is refused as such.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace axlion::json {

class JsonCursor {
 public:
  enum class Kind { kObject, kArray, kString, kNumber, kTrue, kFalse, kNull };

  // What is wrong, and the 1-based line and column where it stands.
  struct SyntaxError {
    std::string what;
    long line;
    long column;
  };
  struct TooDeep {};

  JsonCursor(std::string_view text, int maxDepth);

  // The kind of the value that comes next (blanks skipped); a syntax error
  // where no value can begin.
  Kind Peek();

  // Objects: Begin, then NextMember for each member (false at the closing
  // brace), reading the member's value after each.
  void BeginObject();
  bool NextMember(std::string& key);
  // Arrays: Begin, then NextItem before each item (false at the closing
  // bracket), reading the item after each.
  void BeginArray();
  bool NextItem();

  // A number; true with its value when it is an integer that fits 64 bits.
  bool Integer(int64_t& value);
  bool Boolean();  // true or false
  std::string String();
  void Null();
  // Any value, nested ones included.
  void Skip();

  // After the document's value: nothing but blanks may follow.
  void Finish();

 private:
  [[noreturn]] void Fail(const std::string& what) const;
  void SkipBlanks();
  bool Take(char c);
  void Expect(char c, const char* what);
  void Word(std::string_view word);
  void Enter();
  void ReadString(std::string& out);

  std::string_view text_;
  std::size_t at_ = 0;
  int maxDepth_;
  // For each open object or array: whether its first member or item is
  // still to come.
  std::vector<bool> first_;
  // For each open object or array: the member names read so far (none for
  // an array); a name read twice is refused.
  std::vector<std::unordered_set<std::string>> names_;
};

}  // namespace axlion::json
