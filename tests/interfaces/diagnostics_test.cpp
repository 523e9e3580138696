// Tests of the hosts' diagnostic printer (platform/diagnostics.h): reading
// the text form back, the source line and caret under a diagnostic, JSON
// strings. The JSON and SARIF forms are checked through the hosts.
#include "platform/diagnostics.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::diag::Diagnostic;
using platform::diag::Kind;

TEST(Diagnostics, ParsesEveryFormTheHostsPrint) {
  platform::diag::Start("prog", "1.0");
  const struct {
    const char* line;
    const char* file;
    long line_, column;
    Kind kind;
    long number;
    const char* text;
  } cases[] = {
      {"a.rul:3:5: error 8025: 'x' : undefined", "a.rul", 3, 5, Kind::kError, 8025, "'x' : undefined"},
      {"b.rul:1:1: fatal error 8511: no file", "b.rul", 1, 1, Kind::kFatal, 8511, "no file"},
      {"p.txt:6: error 14: two G", "p.txt", 6, 0, Kind::kError, 14, "two G"},
      {"w.rul:9:1: warning 7503: never called", "w.rul", 9, 1, Kind::kWarning, 7503, "never called"},
      {"x.blk:4:2: error: unknown mnemonic 'FOO'", "x.blk", 4, 2, Kind::kError, -1, "unknown mnemonic 'FOO'"},
      {"m.obs: error 8410: twice", "m.obs", 0, 0, Kind::kError, 8410, "twice"},
      {"prog: error: out: No such file", "", 0, 0, Kind::kError, -1, "out: No such file"},
      {"prog: note: nothing written", "", 0, 0, Kind::kNote, -1, "nothing written"},
      {"error 13010: unknown block", "", 0, 0, Kind::kError, 13010, "unknown block"},
      // A colon in a file name stays part of it.
      {"c:d.txt:2:7: error 5: x: y", "c:d.txt", 2, 7, Kind::kError, 5, "x: y"},
  };
  for (const auto& c : cases) {
    Diagnostic d;
    ASSERT_TRUE(platform::diag::Parse(c.line, d)) << c.line;
    EXPECT_EQ(d.file, c.file) << c.line;
    EXPECT_EQ(d.line, c.line_) << c.line;
    EXPECT_EQ(d.column, c.column) << c.line;
    EXPECT_EQ(d.kind, c.kind) << c.line;
    EXPECT_EQ(d.number, c.number) << c.line;
    EXPECT_EQ(d.text, c.text) << c.line;
    // The text form gives the line back (a line without a place gets the
    // program's name).
    platform::diag::SetCaret(false);
    const std::string line = c.line;
    EXPECT_EQ(platform::diag::Render(d), (line.rfind("error", 0) == 0 ? "prog: " : "") + line + "\n");
    platform::diag::SetCaret(true);
  }
  for (const char* other : {"Try 'prog --help'.", "a.txt: 3 errors found", "x: errors: 3",
                            "x: error 12a: y", ""}) {
    Diagnostic d;
    EXPECT_FALSE(platform::diag::Parse(other, d)) << other;
  }
}

// The source line is measured eight bytes at a time: a line ended by a
// carriage return, a control byte after the first eight bytes, and a last
// line without a line feed are each shown whole and no further.
TEST(Diagnostics, SourceLinesOfManyBytesEndWhereTheyEnd) {
  platform::diag::Start("prog", "1.0");
  platform::diag::SetCaret(true);
  platform::diag::SetSource("w.txt",
                            "N1 G01 X1.500 Y2\r\nN2 G01 X1.500\x01Y2 F1\nN3 G01 X1.500 Y2 F100.00");
  Diagnostic d;
  d.file = "w.txt";
  d.number = 12;
  const struct {
    long line;
    const char* shown;
  } cases[] = {
      {1, "    1 | N1 G01 X1.500 Y2\n      | ^~~~~~~~~~~~~~~~\n"},
      {2, "    2 | N2 G01 X1.500?Y2 F1\n      | ^~~~~~~~~~~~~~~~~~~\n"},
      {3, "    3 | N3 G01 X1.500 Y2 F100.00\n      | ^~~~~~~~~~~~~~~~~~~~~~~~\n"},
  };
  for (const auto& c : cases) {
    d.line = c.line;
    EXPECT_EQ(platform::diag::Render(d),
              "w.txt:" + std::to_string(c.line) + ": error 12: \n" + c.shown);
  }
}

TEST(Diagnostics, SourceLineAndCaretAsGccPrintsThem) {
  platform::diag::Start("prog", "1.0");
  platform::diag::SetCaret(true);
  platform::diag::SetSource("s.txt", "first\n\tLD  %I1\r\nN4 G01 G02 X1\n  \xC3\xA4x = 1;\nshort\n");
  Diagnostic d;
  d.file = "s.txt";
  d.number = 7;
  // A tab is shown as blanks to the next multiple of eight; the caret
  // stands under the column's character.
  d.line = 2;
  d.column = 5;
  EXPECT_EQ(platform::diag::Render(d),
            "s.txt:2:5: error 7: \n"
            "    2 |         LD  %I1\n"
            "      |            ^\n");
  // A diagnostic of the whole line underlines its words.
  d.line = 3;
  d.column = 0;
  EXPECT_EQ(platform::diag::Render(d),
            "s.txt:3: error 7: \n"
            "    3 | N4 G01 G02 X1\n"
            "      | ^~~~~~~~~~~~~\n");
  // A character of several bytes takes one column.
  d.line = 4;
  d.column = 5;
  EXPECT_EQ(platform::diag::Render(d),
            "s.txt:4:5: error 7: \n"
            "    4 |   \xC3\xA4x = 1;\n"
            "      |    ^\n");
  // A column past the end marks the end of the line.
  d.line = 5;
  d.column = 40;
  EXPECT_EQ(platform::diag::Render(d),
            "s.txt:5:40: error 7: \n"
            "    5 | short\n"
            "      |      ^\n");
  // A line number of six digits widens the gutter of both lines.
  std::string many;
  for (int i = 1; i < 100000; ++i) many += "\n";
  platform::diag::SetSource("big.txt", many + "  N1 X1\n");
  d.file = "big.txt";
  d.line = 100000;
  d.column = 6;
  EXPECT_EQ(platform::diag::Render(d),
            "big.txt:100000:6: error 7: \n"
            "100000 |   N1 X1\n"
            "       |      ^\n");
  d.file = "s.txt";
  // A line the source does not have, a file never read: no source lines.
  d.line = 9;
  d.column = 40;
  EXPECT_EQ(platform::diag::Render(d), "s.txt:9:40: error 7: \n");
  d.file = "no/such/file.txt";
  d.line = 1;
  EXPECT_EQ(platform::diag::Render(d), "no/such/file.txt:1:40: error 7: \n");
  // --no-caret leaves them out.
  d.file = "s.txt";
  platform::diag::SetCaret(false);
  EXPECT_EQ(platform::diag::Render(d), "s.txt:1:40: error 7: \n");
  platform::diag::SetCaret(true);
}

TEST(Diagnostics, SourceLinesInAnyOrderAndEveryByteAsShown) {
  platform::diag::Start("prog", "1.0");
  platform::diag::SetCaret(true);
  // Lines are asked for in order, then back and forth, then past the end;
  // every byte of a long line stands for itself or as '?', wherever it is
  // in the line.
  std::string text;
  for (int i = 1; i <= 40; ++i) text += "N" + std::to_string(i) + " X1.000 Y2.000 Z3.000 F4.00\n";
  platform::diag::SetSource("o.txt", text);
  Diagnostic d;
  d.file = "o.txt";
  d.number = 12;
  const auto expected = [](long line) {
    const std::string n = std::to_string(line);
    const std::string source = "N" + n + " X1.000 Y2.000 Z3.000 F4.00";
    return "o.txt:" + n + ": error 12: \n" + std::string(5 - n.size(), ' ') + n + " | " + source +
           "\n      | ^" + std::string(source.size() - 1, '~') + "\n";
  };
  for (long line : {1, 2, 3, 17, 40, 39, 5, 40, 1, 23}) {
    d.line = line;
    EXPECT_EQ(platform::diag::Render(d), expected(line)) << line;
  }
  d.line = 41;  // the empty line after the last line feed is none
  EXPECT_EQ(platform::diag::Render(d), "o.txt:41: error 12: \n");
  platform::diag::SetSource("o.txt", text);  // anew: found from the start again
  for (long line : {41, 40, 2}) {
    d.line = line;
    EXPECT_EQ(platform::diag::Render(d), line == 41 ? "o.txt:41: error 12: \n" : expected(line));
  }

  const std::string plain = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  d.file = "b.txt";
  d.line = 1;
  d.column = 1;
  for (int c : {0x00, 0x01, 0x1F, 0x20, 0x7E, 0x7F, 0x80, 0xFF}) {
    for (std::size_t at = 0; at < plain.size(); at += 3) {
      std::string line = plain;
      line[at] = static_cast<char>(c);
      platform::diag::SetSource("b.txt", line);
      std::string shown = plain;
      shown[at] = c >= 0x20 && c <= 0x7E ? static_cast<char>(c) : '?';
      EXPECT_EQ(platform::diag::Render(d), "b.txt:1:1: error 12: \n    1 | " + shown + "\n      | ^\n")
          << c << " at " << at;
    }
  }
}

TEST(Diagnostics, TakesItsOptionsOffTheCommandLine) {
  std::string a0 = "prog", a1 = "--no-caret", a2 = "compile", a3 = "--diagnostics-format",
              a4 = "json", a5 = "x", a6 = "--", a7 = "--no-caret";
  char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), a4.data(),
                  a5.data(), a6.data(), a7.data(), nullptr};
  int argc = 8;
  std::string error;
  ASSERT_TRUE(platform::diag::TakeOptions(argc, argv, error));
  ASSERT_EQ(argc, 5);
  EXPECT_EQ(std::string(argv[1]), "compile");
  EXPECT_EQ(std::string(argv[2]), "x");
  EXPECT_EQ(std::string(argv[3]), "--");
  EXPECT_EQ(std::string(argv[4]), "--no-caret");  // after "--": a word
  EXPECT_EQ(platform::diag::CurrentFormat(), platform::diag::Format::kJson);
  std::string b0 = "prog", b1 = "-fdiagnostics-format=xml";
  char* bad[] = {b0.data(), b1.data(), nullptr};
  argc = 2;
  EXPECT_FALSE(platform::diag::TakeOptions(argc, bad, error));
  EXPECT_EQ(error, "--diagnostics-format takes text, json or sarif, not 'xml'");
  platform::diag::SetFormat(platform::diag::Format::kText);
  platform::diag::SetCaret(true);
}

TEST(Diagnostics, JsonStringsAreValidUtf8) {
  EXPECT_EQ(platform::diag::JsonString("a\"b\\c\n\x01"), "\"a\\\"b\\\\c\\n\\u0001\"");
  EXPECT_EQ(platform::diag::JsonString("\xC3\xA4"), "\"\xC3\xA4\"");
  // Bytes that are no UTF-8 become U+FFFD.
  EXPECT_EQ(platform::diag::JsonString("x\xFFy\xC3"), "\"x\xEF\xBF\xBDy\xEF\xBF\xBD\"");
}

}  // namespace
