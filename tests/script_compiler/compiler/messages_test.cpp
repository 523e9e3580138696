// script_compiler tests: the messages of the compile driver, the statement
// compiler, the expression compiler and the built-ins, table-driven: a small
// source, the ids it must report (in order, nothing else) and whether an
// object file is written.
#include "base/msgid.h"
#include "compiler/compilefixture.h"

namespace pvrc::testing {

// Compiles small sources and checks what the compiler says about each one and whether it still
// produces an object. Most of the checking is done by one loop over a constant table, where each
// row goes through the fixture's compile() and the reported ids are then read back with ids(). The
// remaining tests cover what a row can't express: a changed warning level, a function flagged
// through an ini file, and the line, column, text and file of a message. The compile has to come
// first in each check, because ids(), has() and messages() report on the compile just run.
class MessageTest : public CompileTest {};

namespace {

// One row of the table. Rows are brace-initialised by position, so the order of the three fields
// is part of every row: a new field belongs at the end, or all the rows have to be rewritten.
struct Case {
  // Points at a string literal, which lives as long as the program, so nothing here owns or frees
  // it. Long sources are split into adjacent literals that the language joins; line breaks exist
  // only where the text has \n.
  const char* source;
  // Repeats count: the row with n = s + 1 and n = 1 + s lists kStringExpected twice, once for each
  // statement. An empty list demands a compile with no message at all, warnings included.
  std::vector<int> ids;
  // Kept apart from the ids because a message does not have to cost the object. The rows for
  // kUnusedFunction, kMissingReturnValue and kByrefAssumed with kLiteralPassedByref expect both
  // messages and an object.
  bool object;
};

// Ids stand in the order they are reported, which is not always source order: in "goto l; l;" the
// goto comes first, yet kColonExpected precedes kUndefinedLabel, since a label can only be found
// missing later on. One mistake may also yield several ids, as "function F() x = 1;" does with
// four. A row that defines a function and expects an object needs to use it or declare it
// external; otherwise kUnusedFunction joins the list, as the second row shows. That is why many
// rows end with a call such as F(1, 2) that has nothing to do with their subject.
const Case kCases[] = {
    // Driver: main programs, end-of-compile checks.
    {"program endprogram\nprogram endprogram", {msg::kSecondProgram}, false},
    {"prototype F();\nfunction F() begin end;\nprogram endprogram", {msg::kUnusedFunction}, true},
    {"external prototype F();\nfunction F() begin end;\nprogram endprogram", {}, true},
    {"prototype F();\nprogram F(); endprogram", {msg::kCalledNotDefined}, false},
    {"external prototype F();\nprogram F(); endprogram", {}, true},
    {"program", {msg::kUnexpectedEnd}, false},
    {"number LAST_RESULT;\nprogram endprogram", {msg::kAlreadyDefined}, false},
    // Function definitions.
    {"function F() begin end;", {msg::kNoPrototype}, false},
    {"number F;\nfunction F() begin end;", {msg::kAlreadyDeclared}, false},
    {"prototype K.F();\nfunction F() begin end;", {msg::kDeclaredAsDllFunction}, false},
    {"prototype F();\nfunction F() begin end;\nfunction F() begin end;\nprogram F(); endprogram",
     {msg::kFunctionAlreadyDefined},
     false},
    {"prototype number F();\nfunction string F() begin end;", {msg::kReturnTypeMismatch}, false},
    {"prototype F(number);\nfunction F begin end;", {msg::kParenAfterFunctionName}, false},
    {"prototype F(number);\nfunction F(a, b) begin end;\nprogram F(1); endprogram",
     {msg::kTooManyParameters},
     false},
    {"prototype F(number, number);\nfunction F(a) begin end;\nprogram F(1, 2); endprogram",
     {msg::kIncompleteParameters},
     false},
    {"prototype F();\nfunction F() external number x; begin end;\nprogram F(); endprogram",
     {msg::kLocalExternal},
     false},
    {"prototype F();\nfunction F() x = 1; end;\nprogram F(); endprogram",
     {msg::kTypedefNameExpected, msg::kIdentifierExpected, msg::kCommaOrSemicolonExpected,
      msg::kBeginMissing},
     false},
    {"prototype F();\nfunction F() begin end\nprogram F(); endprogram",
     {msg::kSemicolonExpected},
     false},
    {"prototype void F();\nfunction F() begin goto nowhere; end;\nprogram F(); endprogram",
     {msg::kUndefinedLabel},
     false},
    // Returns.
    {"prototype number F();\nfunction number F() begin return; end;\nprogram F(); endprogram",
     {msg::kMissingReturnValue},
     true},
    {"program return 1; endprogram", {msg::kProgramReturnsValue}, false},
    {"prototype void F();\nfunction F() begin return 1; end;\nprogram F(); endprogram",
     {msg::kVoidReturnsValue},
     false},
    {"prototype number F();\nfunction F() begin return \"ab\"; end;\nprogram F(); endprogram",
     {msg::kNumberExpected},
     false},
    {"prototype string F();\nfunction F() begin return 1; end;\nprogram F(); endprogram",
     {msg::kStringExpected},
     false},
    // Names qualified by their DLL, function pointers, structures in the
    // wrong place.
    {"prototype K.F();\nprogram K; endprogram", {msg::kDllNameDotMissing}, false},
    {"prototype K.F();\nprogram K.; endprogram", {msg::kIdentifierExpected}, false},
    {"prototype K.F();\nnumber G;\nprogram K.G(); endprogram",
     {msg::kDllFunctionNameExpected},
     false},
    {"prototype K.F(); prototype L.G();\nprogram L.F(); endprogram", {msg::kNotInThisDll}, false},
    {"prototype K.F(); prototype L.F();\nprogram L.F(); endprogram", {}, true},
    {"prototype function K.F();\nprogram endprogram",
     {msg::kInvalidStatement, msg::kDllForFunctionPointer},
     false},
    {"prototype F();\nF x;\nprogram endprogram", {msg::kFunctionPointerDirect}, false},
    {"typedef T begin number a; end;\nprototype F(T);\nprogram endprogram",
     {msg::kTypedefObjectNotAllowed},
     false},
    // Statements.
    {"number n;\nprogram try l: n = 1; catch endcatch; endprogram", {msg::kLabelInTry}, false},
    {"number n;\nprogram try goto l; catch endcatch; l: endprogram", {msg::kGotoInTry}, false},
    {"number n;\nprogram try if n goto l; catch endcatch; l: endprogram", {msg::kGotoInTry}, false},
    {"number n;\nprogram l: n = 1; l: n = 2; endprogram", {msg::kLabelAlreadyDefined}, false},
    {"number n, m;\nprogram for n = 1 to m + 1 l: endfor; endprogram", {msg::kLabelInFor}, false},
    {"number n;\nprogram n: endprogram", {msg::kAlreadyDefined}, false},
    {"program x = 1; endprogram", {msg::kUndefinedIdentifier}, false},
    {"program goto l; l; endprogram", {msg::kColonExpected, msg::kUndefinedLabel}, false},
    {"program 5 = 1; endprogram", {msg::kInvalidStatement}, false},
    {"program call x; endprogram", {msg::kInvalidStatement}, false},
    {"string s;\nprogram switch (s) case 1: endswitch; endprogram",
     {msg::kStringConstantExpected},
     false},
    {"number n;\nprogram switch (n) case 1 n = 1; endswitch; endprogram",
     {msg::kColonExpected},
     false},
    {"number n;\nprogram switch n) case 1: endswitch; endprogram", {msg::kParenAfterSwitch}, false},
    {"number n;\nprogram switch (n case 1: endswitch; endprogram",
     {msg::kCloseParenAfterSwitch},
     false},
    {"number n;\nprogram switch (n) n = 1; endswitch; endprogram", {msg::kCaseMissing}, false},
    {"number n;\nprogram switch (n) default: default: endswitch; endprogram",
     {msg::kSecondDefault},
     false},
    {"number n;\nprogram switch (n) case 1: case 2: n = 1; endswitch; endprogram",
     {msg::kEmptyCase},
     false},
    {"number n;\nprogram for n 1 to 2 endfor; endprogram", {msg::kAssignMissing}, false},
    {"number n;\nprogram for n = 1 until 2 endfor; endprogram", {msg::kToMissing}, false},
    {"string s;\nprogram for s = 1 to 2 endfor; endprogram", {msg::kNumberExpected}, false},
    {"number n;\nprogram if n m = 1; endif; endprogram",
     {msg::kThenMissing, msg::kUndefinedIdentifier},
     false},
    {"number n;\nprogram if n then else else endif; endprogram", {msg::kSecondElse}, false},
    {"number n;\nprogram if n then else elseif n then endif; endprogram",
     {msg::kElseifAfterElse},
     false},
    {"program then; endprogram", {msg::kNotInIf}, false},
    {"program endfor; endprogram", {msg::kNotInFor}, false},
    {"program until; endprogram", {msg::kNotInRepeat}, false},
    {"program endwhile; endprogram", {msg::kNotInWhile}, false},
    {"program case 1: 2; exit; endprogram", {}, true},
    {"number n;\nprogram n = 1 endprogram", {msg::kSemicolonExpected, msg::kUnexpectedEnd}, false},
    {"program StrLengthChars; endprogram", {msg::kArgumentMissing}, false},
    {"string s;\nprogram set s = 1; endprogram", {msg::kObjectExpected}, false},
    {"variant v;\nprogram set v 1; endprogram", {msg::kInvalidStatement}, false},
    {"program set x = 1; endprogram", {msg::kUndefinedIdentifier}, false},
    {"typedef P begin number x; end;\nP p;\nprogram p = 1; endprogram",
     {msg::kInvalidAssignment},
     false},
    {"prototype void V();\nfunction V() begin end;\nnumber n;\nprogram n = V(); endprogram",
     {msg::kInvalidAssignment},
     false},
    {"string s;\nprogram s += \"a\"; endprogram", {msg::kNumberExpected}, false},
    {"number n; string s;\nprogram n = \"ab\"; s = 1; endprogram",
     {msg::kNumberExpected, msg::kStringExpected},
     false},
    // Expressions.
    {"number n; string s;\nprogram n = s + 1; n = 1 + s; endprogram",
     {msg::kStringExpected, msg::kStringExpected},
     false},
    {"prototype void V();\nfunction V() begin end;\nnumber n;\nprogram n = V() + 1; V(); "
     "endprogram",
     {msg::kVoidInExpression},
     false},
    {"prototype number F(number, number);\nfunction F(a, b) begin end;\nnumber n;\n"
     "program n = F(1); n = F(1, 2, 3); n = F; endprogram",
     {msg::kIncompleteArguments, msg::kTooManyArguments, msg::kFunctionNotCalled},
     false},
    {"number n;\nprogram n = ; endprogram", {msg::kExpressionMissing}, false},
    {"number n;\nprogram n = 1 +; endprogram", {msg::kExpressionMissing}, false},
    {"number n;\nprogram n = (1 + 2; endprogram", {msg::kUnbalancedParens}, false},
    {"number n;\nprogram n = StrLengthChars(\"a\"; n = 2; endprogram",
     {msg::kClosingParenMissing},
     false},
    {"number n;\nprogram n = StrFind(\"a\" \"b\"); endprogram", {msg::kCommaExpected}, false},
    {"number n;\nprogram n = &5; n = *n; endprogram", {msg::kAddressOfVariableOnly}, false},
    {"number n; string s;\nprogram n = *s; endprogram", {msg::kNumericVariableExpected}, false},
    {"number n; string s;\nprogram n = s[\"xy\"]; n = n[1]; endprogram",
     {msg::kNumberExpected, msg::kStringVariableExpected},
     false},
    {"number n; string s;\nprogram n = s[1; endprogram", {msg::kClosingParenExpected}, false},
    {"typedef P begin number x; end;\nP p; number n;\nprogram n = p.y; endprogram",
     {msg::kMemberNotFound},
     false},
    {"number n;\nprogram n = n.y; endprogram", {msg::kTypedefTypeExpected}, false},
    {"number n;\nprogram n = n->y; endprogram", {msg::kTypedefPointerExpected}, false},
    {"typedef P begin number x; end;\nP p; number n;\nprogram n = p; endprogram",
     {msg::kMemberMissing},
     false},
    {"number a(3), n;\nprogram n = a; endprogram", {msg::kArrayWithoutSubscript}, false},
    {"number n;\nprogram n = n(1); endprogram", {msg::kFunctionTypeExpected}, false},
    {"variant v;\nprogram StrLengthChars(\"a\"); v(1, 2) = 1; endprogram", {}, true},
    {"number a(3);\nprogram a(1, 2) = 1; endprogram", {msg::kClosingParenMissing}, false},
    {"number n;\nprogram n = x; endprogram", {msg::kUndefinedIdentifier}, false},
    {"typedef P begin number x; end;\nnumber n;\nprogram n = P; endprogram",
     {msg::kInvalidIdentifierUse},
     false},
    {"number n;\nprogram n = ++5; endprogram", {msg::kNumericVariableExpected}, false},
    // Arguments.
    {"string s;\nprogram StrSub(\"x\", s, 1, 2); StrSub(s, s, 1, 2); endprogram",
     {msg::kStringVariableExpected},
     false},
    {"number n;\nprogram StrToNum(5, \"1\"); StrToNum(n, \"1\"); endprogram",
     {msg::kNumericVariableExpected},
     false},
    {"number n;\nprogram n = StrLengthChars(1); endprogram", {msg::kStringExpected}, false},
    {"string s;\nprogram ExecuteHandler(s); endprogram", {msg::kNumberExpected}, false},
    {"prototype K.F(string);\nprogram K.F(\"x\"); endprogram",
     {msg::kByrefAssumed, msg::kLiteralPassedByref},
     true},
    {"prototype void F(OBJECT);\nfunction F(o) begin end;\nprogram F(1); endprogram",
     {msg::kObjectExpected},
     false},
    // Built-ins.
    {"string s; number n;\nprogram n = SizeOf(s, 1); endprogram", {msg::kTooManyArguments}, false},
    {"number n;\nprogram n = SizeOf(3); endprogram", {msg::kVariableExpected}, false},
    {"number a(2); string s;\nprogram Resize(a, s); endprogram", {msg::kNumberExpected}, false},
    {"number a(2);\nprogram Resize(a, 1, 2); endprogram", {msg::kTooManyArguments}, false},
    {"program Handler(1, here); here: Handler(2, -1); endprogram", {}, true},
    {"prototype F();\nfunction F() begin Handler(1, lab); lab: end;\nprogram F(); endprogram",
     {msg::kHandlerOutsideProgram},
     false},
    {"program Handler(1, 5); endprogram", {msg::kLabelExpected}, false},
    {"number n;\nprogram Handler(1, n); endprogram", {msg::kLabelExpected}, false},
    {"prototype F();\nprogram l: F(); endprogram\nfunction F() begin goto l; end;",
     {msg::kLabelNotInFunction},
     false},
    {"prototype number Q();\nfunction Q() begin return 1; end;\nprogram HandlerEx(1, Q); "
     "HandlerEx(2, -1); endprogram",
     {},
     true},
    {"prototype P(number);\nfunction P(x) begin end;\nprogram HandlerEx(1, P); endprogram",
     {msg::kInvalidFunction},
     false},
    {"prototype K.Beep(number);\nprogram HandlerEx(1, K.Beep); endprogram",
     {msg::kDllHandler},
     false},
    {"number n;\nprogram HandlerEx(1, n); endprogram", {msg::kFunctionTypeExpected}, false},
    {"prototype B1(string);\nprototype void B3(string, string);\nstring s;\n"
     "function B1(a) begin end;\nfunction B3(a, b) begin end;\n"
     "program BindVariable(s, B1, B3); endprogram",
     {},
     true},
    {"prototype B1(string);\nprototype number B2(string, string);\nstring s;\n"
     "function B1(a) begin end;\nfunction B2(a, b) begin end;\n"
     "program BindVariable(s, B1, B2); endprogram",
     {msg::kInvalidFunction},
     false},
    {"prototype B1(string);\nstring s;\nfunction B1(a) begin end;\n"
     "program BindVariable(s, B1, B1, 1); endprogram",
     {msg::kInvalidFunction, msg::kTooManyArguments},
     false},
    {"prototype K.B(string);\nstring s;\nprogram BindVariable(s, K.B, K.B); endprogram",
     {msg::kByrefAssumed, msg::kInvalidFunction, msg::kInvalidFunction},
     false},
    {"program BindVariable(1, x, y); endprogram",
     {msg::kVariableExpected, msg::kFunctionTypeExpected, msg::kFunctionTypeExpected},
     false},
};

}  // namespace

// Runs all rows in one process, one compile after another, so a row also fails if something left
// by an earlier row leaks into it. The checks are EXPECT, not ASSERT: a wrong row is reported and
// the loop carries on with the next.
TEST_F(MessageTest, TableOfSourcesAndTheirMessages) {
  // Taken by reference, as a copy of the row would copy its vector of ids too.
  for (const Case& c : kCases) {
    // The source is streamed into the failure text because all rows share this line, and the line
    // number alone would not tell which row failed. dump() is added to show what came out instead.
    EXPECT_EQ(compile(c.source), c.object) << c.source << "\n" << dump();
    // Compares whole vectors, so a missing, extra or reordered id fails the row. For "n = 1
    // endprogram" the result must be exactly kSemicolonExpected followed by kUnexpectedEnd.
    EXPECT_EQ(ids(), c.ids) << c.source << "\n" << dump();
  }
}

// Compiles one source at five warning levels to pin down where the warning starts, on both sides
// of the threshold.
TEST_F(MessageTest, UnusedFunctionOnlyAtWarningLevelThree) {
  // F has a body, is not called and is not external. Each of these matters: a call or an external
  // prototype would silence the warning at every level, and the loop would then fail from level 3
  // on.
  const char* source = "prototype F();\nfunction F() begin end;\nprogram endprogram";
  for (uint16_t level : {0, 1, 2, 3, 4}) {
    // Set before the compile, since the level has to be in place while the source is being read
    // and checked.
    state().settings.warninglevel = level;
    // The object is expected at every level, so the level decides only whether the warning is
    // shown, not whether the compile succeeds.
    EXPECT_TRUE(compile(source));
    // The expected value is computed from the level: false for 0, 1 and 2, true for 3 and 4.
    // Streaming the level names the failing round.
    EXPECT_EQ(has(msg::kUnusedFunction), level >= 3) << level;
  }
}

// Three faulty statements in a row show that the compiler recovers at each one. The last has a
// different fault, so its id proves that the statements after the broken parentheses are still
// compiled properly.
TEST_F(MessageTest, UnclosedParenthesisIsASyntaxErrorAndTheCompileGoesOn) {
  // Each statement is reported on its own; no internal error ends the compile.
  EXPECT_FALSE(program("number n;", "n = (1 + 2;\nn = ((3;\nn = x;"));
  // The second statement opens two parentheses and closes neither, but counts once: the report is
  // per statement, not per parenthesis.
  EXPECT_EQ(ids(), (std::vector<int>{msg::kUnbalancedParens, msg::kUnbalancedParens,
                                     msg::kUndefinedIdentifier}))
      << dump();
  // The list above already rules this id out, but as an EXPECT it does not stop the test, so this
  // line says separately whether a failure there came from an internal error.
  EXPECT_FALSE(has(msg::kInternal));
}

// Puts the fault on the second statement, behind an indent, so that neither line nor column can be
// right by accident.
TEST_F(MessageTest, MessagesCarryTheirPositions) {
  EXPECT_FALSE(program("number n;", "n = 1;\n  n = x;"));
  // An ASSERT, because the lines below index the first message and would read past the end of an
  // empty list.
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0].id, msg::kUndefinedIdentifier);
  EXPECT_EQ(messages()[0].line, 4);
  // Columns count from 1 and include the indent: two spaces, n at 3, = at 5, x at 7. The position
  // is that of the unknown name, not of the statement's start.
  EXPECT_EQ(messages()[0].column, 7);
  // The offending name is quoted in front of the message text, so changing the wording of this
  // message or its separator breaks the comparison.
  EXPECT_EQ(messages()[0].text, "'x' : 未定义的标识符");
  // The file is given with its full path in the test's directory, not as the bare name.
  EXPECT_EQ(messages()[0].file, path("main.rul"));
}

// Lets an ini file attach a warning to a built-in function, then calls that function once as a
// statement and once inside an expression.
TEST_F(MessageTest, FlaggedCallStatements) {
  // Held in a named string so that the pointer passed on below stays valid for the rest of the
  // test.
  std::string ini = path("flagged.ini");
  // The stream is a temporary, destroyed at the end of this statement. That flushes and closes the
  // file, so its text is complete before the path is handed over.
  std::ofstream(ini) << "[function0]\nfunction=StrFind\nwarning=avoid %s\n";
  // The path travels as an integer through the general setting call. If the call is refused the
  // test stops here, as every later check depends on it.
  ASSERT_EQ(PvrcSetInfo(nullptr, 6, reinterpret_cast<intptr_t>(ini.c_str())), 1);
  // A call statement draws the warning; a call inside an expression not.
  EXPECT_TRUE(program("number n;", "StrFind(\"a\", \"b\");\nn = StrFind(\"a\", \"b\");"));
  // Two calls but one id, and program() above still returned true: the flag is a warning and
  // leaves the object alone.
  ASSERT_EQ(ids(), std::vector<int>{msg::kFlaggedFunction}) << dump();
  // The text is the ini file's own, with %s replaced by the function's name and nothing added
  // around it.
  EXPECT_EQ(messages()[0].text, "avoid StrFind");
  EXPECT_EQ(messages()[0].line, 3);
}

}  // namespace pvrc::testing
