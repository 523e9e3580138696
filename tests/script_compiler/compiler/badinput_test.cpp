// script_compiler tests: hostile and large sources. Nothing a source holds
// crashes the compiler or leaves an object file after errors; nesting is
// capped; a large generated script compiles in time proportional to it.
#include <chrono>
#include <random>

#include "base/msgid.h"
#include "compiler/compilefixture.h"

namespace pvrc::testing {
namespace {

// Runs generated sources through the fixture's compile(), which writes the text to disk, calls
// PvrcCompile and returns whether an object file appeared. Each test then reads the messages of
// that one run. The random tests accept whatever errors come and assert that no internal error was
// raised and that errors exclude an object file. The limit tests also match the wording of the
// message, and the timing test compares two sizes of one generated script. Fixed random seeds let
// a failing round come back with the same text.
class BadInputTest : public CompileTest {
 protected:
  // The text of the first message numbered id ("" when there is none).
  std::string textof(int id) const {
    for (const auto& m : messages())
      if (m.id == id) return m.text;
    // With no match the empty string makes find() return npos, so a check on the wording fails and
    // does not pass by accident.
    return {};
  }
  // compile() clears the messages first, so the answer covers the latest run alone.
  bool internalerror() const {
    for (const auto& m : messages())
      if (m.id == msg::kInternal) return true;
    return false;
  }
};

TEST_F(BadInputTest, TokenSoupNeverCrashesAndLeavesNoObjectAfterErrors) {
  // clang-format off
  const char* pieces[] = {
      "program", "endprogram", "function", "begin", "end", "if", "then", "else", "elseif",
      "endif", "while", "endwhile", "for", "to", "downto", "step", "endfor", "repeat", "until",
      "switch", "case", "default", "endswitch", "try", "catch", "endcatch", "return", "goto",
      "set", "abort", "exit", "typedef", "prototype", "property", "external", "export", "number",
      "string", "OBJECT", "variant", "void", "n", "s", "o", "F", "lab", "x", "1", "-1", "\"t\"",
      "'c'", "@Msg", "(", ")", "[", "]", ",", ";", ":", ".", "->", "=", "+=", "++", "--", "+",
      "-", "*", "/", "%", "<<", "^", "&&", "||", "!", "~", "&", "SizeOf", "Resize", "Handler",
      "HandlerEx", "BindVariable", "StrSub", "LAST_RESULT", "Err", "K", "K.Beep", "pointer",
      "...", "BYREF",
  };
  // clang-format on
  const std::string prelude =
      "number n; string s; OBJECT o;\nprototype number F(number);\nprototype K.Beep(number);\n";
  // One generator serves all rounds, so the text of a round depends on the rounds before it.
  std::mt19937 rng(8);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
  for (int round = 0; round < 400; ++round) {
    std::string text = prelude;
    int length = 5 + static_cast<int>(rng() % 60);
    // Every third round opens a program block, which puts its pieces where statements are read;
    // the others begin among the declarations.
    if (round % 3 == 0) text += "program\n";
    for (int i = 0; i < length; ++i) {
      text += pieces[pick(rng)];
      // A separator follows each piece so that neighbours such as n and s do not fuse into one
      // identifier.
      text += (rng() % 7 == 0) ? "\n" : " ";
    }
    bool written = compile(text);
    EXPECT_FALSE(internalerror()) << text << "\n" << dump();
    // The check goes one way: a round may happen to be valid and write its object file.
    if (state().errors != 0) {
      EXPECT_FALSE(written) << text;
    }
  }
}

// Nesting past 200 levels (parentheses, calls, statements) ends the compile
// at the limit (8520, naming it), never as a syntax error; 200 levels are
// fine.
TEST_F(BadInputTest, DeepNestingEndsAtTheNamedLimit) {
  // A failed ASSERT_TRUE leaves only this lambda, so the remaining shapes are still tried.
  auto limited = [&](const std::string& text) {
    EXPECT_FALSE(compile(text));
    ASSERT_TRUE(has(msg::kLimit)) << dump().substr(0, 2000);
    EXPECT_FALSE(has(msg::kSyntaxError)) << dump().substr(0, 2000);
    EXPECT_NE(textof(msg::kLimit).find(
                  "more than 200 levels of nested parentheses, calls, indices and statements"),
              std::string::npos)
        << textof(msg::kLimit);
  };
  std::string parens = "number n;\nprogram n =\n";
  // 50 rows of 100 make 5000 open parentheses that are not closed, so reading on to the semicolon
  // would meet a syntax error.
  for (int i = 0; i < 50; ++i) parens += std::string(100, '(') + "\n";
  parens += "1;\nendprogram\n";
  limited(parens);
  // These parentheses balance, so the source is well formed and the depth alone, just past the
  // cap, can reject it.
  limited("number n;\nprogram n = " + std::string(201, '(') + "1" + std::string(201, ')') +
          ";\nendprogram\n");
  std::string calls = "number n;\nprogram n = ";
  for (int i = 0; i < 3000; ++i) calls += "StrLengthChars(\n";
  calls += "\"\";\nendprogram\n";
  limited(calls);
  std::string ifs = "number n;\nprogram\n";
  for (int i = 0; i < 3000; ++i) ifs += "if n then\n";
  ifs += "n = 1;\nendprogram\n";
  limited(ifs);
  // Well within the limit, nesting compiles.
  std::string fine = "number n;\nprogram\n";
  for (int i = 0; i < 50; ++i) fine += "if n then\n";
  for (int i = 0; i < 50; ++i) fine += "endif;\n";
  fine += "endprogram\n";
  EXPECT_TRUE(compile(fine)) << dump();
  EXPECT_TRUE(compile("number n;\nprogram n = " + std::string(150, '(') + "1" +
                      std::string(150, ')') + ";\nendprogram\n"))
      << dump().substr(0, 2000);
}

// Call results held at once past the temporaries of one kind (32): a
// numbered limit of the user's program, never an internal error; 32 fit.
TEST_F(BadInputTest, CallResultsHeldAtOnceEndAtTheNamedLimit) {
  // Depth 2 gives G(G(1, 1), G(G(1, 1), 1)). The result of each inner G(1, 1) must be kept while
  // the second argument is evaluated, so the held results grow with the depth.
  auto nested = [](int depth) {
    std::string text = "prototype number G(number, number);\nnumber n;\nprogram n = ";
    for (int i = 0; i < depth; ++i) text += "G(G(1, 1), ";
    text += "1";
    for (int i = 0; i < depth; ++i) text += ")";
    return text + ";\nendprogram\nfunction number G(a, b)\nbegin\n  return a + b;\nend;\n";
  };
  // Depth 40 needs more than 32 held results yet stays far below 200 nesting levels, so the
  // temporaries run out first.
  EXPECT_FALSE(compile(nested(40)));
  EXPECT_FALSE(has(msg::kInternal)) << dump().substr(0, 2000);
  ASSERT_TRUE(has(msg::kLimit)) << dump().substr(0, 2000);
  EXPECT_NE(textof(msg::kLimit).find("more than 32 number values held at once"), std::string::npos)
      << textof(msg::kLimit);
  EXPECT_TRUE(compile(nested(10))) << dump().substr(0, 2000);
}

TEST_F(BadInputTest, ManyErrorsWithoutLimitExhaustNoTemporaries) {
  std::string text = "number n;\nstring s;\nprogram\n";
  // Each round adds two faulty statements, and 500 rounds must give exactly 1000 errors, one for
  // each statement. Temporaries kept by abandoned expressions would use up the pool of 32 long
  // before the end.
  for (int i = 0; i < 500; ++i) text += "n = (n + 1) * (n + y;\ns = s + 1;\n";
  text += "endprogram\n";
  EXPECT_FALSE(compile(text));
  EXPECT_FALSE(has(msg::kInternal)) << dump().substr(0, 2000);
  EXPECT_EQ(state().errors, 1000u);
}

TEST_F(BadInputTest, StopDuringACompileEndsItWithoutAnObjectFile) {
  std::string text = "number n;\nprogram\n";
  for (int i = 0; i < 2000; ++i) text += "n = n + 1;\n";
  text += "endprogram\n";
  // The stop is requested from inside the running compile, at the first report of 50 percent or
  // more, and again at later ones.
  state().progress = [](void*, intptr_t, int percent, int) {
    if (percent >= 50) PvrcStop();
    return 0;
  };
  EXPECT_FALSE(compile(text));
  // The source does have its endprogram, so a stop must not be reported as a source that ended too
  // early.
  EXPECT_FALSE(has(msg::kUnexpectedEnd));
}

TEST_F(BadInputTest, LargeGeneratedScriptCompilesInLinearTime) {
  // Prototypes, bodies and calls all grow with the function count, so the work of each part should
  // grow evenly with it.
  auto source = [](int functions) {
    std::string text = "number total;\nstring name[64];\n";
    for (int f = 0; f < functions; ++f)
      text += "prototype number F" + std::to_string(f) + "(number, string);\n";
    for (int f = 0; f < functions; ++f) {
      std::string id = std::to_string(f);
      text += "function number F" + id + "(a, b)\n  number i;\nbegin\n";
      text +=
          "  for i = 1 to a step 2\n    if i % 3 = 0 then\n      total += i;\n    elseif i = 7 "
          "then\n"
          "      goto done;\n    else\n      b = b + \"x\";\n    endif;\n  endfor;\n";
      text += "  switch (a)\n  case 1, 2: total = total * 2;\n  default: total--;\n  endswitch;\n";
      text += "done:\n  return total + StrLengthChars(b);\nend;\n";
    }
    text += "program\n";
    for (int f = 0; f < functions; ++f) text += "  total = F" + std::to_string(f) + "(10, name);\n";
    text += "endprogram\n";
    return text;
  };
  auto timed = [&](int functions) {
    std::string text = source(functions);
    // The text is built before the clock starts; the file writing and reading inside compile() are
    // timed as well.
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(compile(text)) << dump().substr(0, 2000);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  double small = timed(500);  // about 12,000 lines
  // The next compile() replaces the bytes that u16() reads, so the block count is saved here.
  uint16_t smallblocks = u16(98);
  double large = timed(2000);  // about 48,000 lines
  // One block does not depend on the number of functions; the others must grow by 2000 / 500 = 4.
  EXPECT_EQ(u16(98) - 1, (smallblocks - 1) * 4);
  // Four times the source takes about four times as long; allow for noise.
  EXPECT_LT(large, small * 10 + 0.5) << small << " " << large;
}

}  // namespace
}  // namespace pvrc::testing

namespace pvrc::testing {
namespace {

// The example scripts, cut and shuffled: words dropped, doubled and swapped.
TEST_F(BadInputTest, MutatedExampleScripts) {
  std::string dir = std::string(PLC_SOURCE_DIR) + "/examples/script_compiler/";
  state().settings.includepath = nullptr;
  // The header goes beside main.rul, and the working directory moves there too, because no include
  // path is set.
  std::filesystem::copy_file(dir + "setup.rh", path("setup.rh"));
  std::filesystem::current_path(dir_);
  std::mt19937 rng(99);
  for (const char* name : {"setup.rul", "library.rul"}) {
    std::ifstream in(dir + name);
    std::string original((std::istreambuf_iterator<char>(in)), {});
    // The untouched script must compile first, or the mutations would start from a source that is
    // already broken.
    ASSERT_TRUE(compile(original)) << name << "\n" << dump();
    std::vector<std::string> words;
    std::size_t p = 0;
    while (p < original.size()) {
      std::size_t q = original.find_first_of(" \n", p);
      if (q == std::string::npos) q = original.size();
      // Each word keeps its separator, so "a b\nc" splits into "a ", "b\n" and "c", and joining
      // the words restores the text. For the last word substr() clips the count at the end of the
      // string.
      words.push_back(original.substr(p, q + 1 - p));
      p = q + 1;
    }
    for (int round = 0; round < 150; ++round) {
      // Every round edits a new copy, so damage does not add up. At most four words are erased,
      // which keeps the modulo below from dividing by zero as long as a script has more than four.
      std::vector<std::string> w = words;
      for (int edits = 1 + static_cast<int>(rng() % 4); edits > 0; --edits) {
        std::size_t i = rng() % w.size();
        std::size_t j = rng() % w.size();
        switch (rng() % 3) {
          case 0:
            w.erase(w.begin() + static_cast<long>(i));
            break;
          case 1:
            w.insert(w.begin() + static_cast<long>(i), w[j]);
            break;
          default:
            std::swap(w[i], w[j]);
            break;
        }
      }
      std::string text;
      for (const auto& s : w) text += s;
      bool written = compile(text);
      EXPECT_FALSE(internalerror()) << text << "\n" << dump();
      if (state().errors != 0) {
        EXPECT_FALSE(written);
      }
    }
  }
  // The working directory leaves dir_ before TearDown deletes it.
  std::filesystem::current_path(std::filesystem::temp_directory_path());
}

}  // namespace
}  // namespace pvrc::testing
