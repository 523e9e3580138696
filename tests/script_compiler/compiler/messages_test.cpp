// script_compiler tests: the messages of the compile driver, the statement
// compiler, the expression compiler and the built-ins, table-driven: a small
// source, the ids it must report (in order, nothing else) and whether an
// object file is written.
#include "compiler/compilefixture.h"

namespace pvrc::testing {

class MessageTest : public CompileTest {};

namespace {

struct Case {
  const char* source;
  std::vector<int> ids;
  bool object;
};

const Case kCases[] = {
    // Driver: main programs, end-of-compile checks.
    {"program endprogram\nprogram endprogram", {8001}, false},
    {"prototype F();\nfunction F() begin end;\nprogram endprogram", {7503}, true},
    {"external prototype F();\nfunction F() begin end;\nprogram endprogram", {}, true},
    {"prototype F();\nprogram F(); endprogram", {8092}, false},
    {"external prototype F();\nprogram F(); endprogram", {}, true},
    {"program", {8013}, false},
    {"number LAST_RESULT;\nprogram endprogram", {8014}, false},
    // Function definitions.
    {"function F() begin end;", {8003}, false},
    {"number F;\nfunction F() begin end;", {8004}, false},
    {"prototype K.F();\nfunction F() begin end;", {8005}, false},
    {"prototype F();\nfunction F() begin end;\nfunction F() begin end;\nprogram F(); endprogram",
     {8124},
     false},
    {"prototype number F();\nfunction string F() begin end;", {8115}, false},
    {"prototype F(number);\nfunction F begin end;", {8006}, false},
    {"prototype F(number);\nfunction F(a, b) begin end;\nprogram F(1); endprogram", {8009}, false},
    {"prototype F(number, number);\nfunction F(a) begin end;\nprogram F(1, 2); endprogram",
     {8121},
     false},
    {"prototype F();\nfunction F() external number x; begin end;\nprogram F(); endprogram",
     {8113},
     false},
    {"prototype F();\nfunction F() x = 1; end;\nprogram F(); endprogram",
     {8017, 8008, 8022, 8011},
     false},
    {"prototype F();\nfunction F() begin end\nprogram F(); endprogram", {8012}, false},
    {"prototype void F();\nfunction F() begin goto nowhere; end;\nprogram F(); endprogram",
     {8016},
     false},
    // Returns.
    {"prototype number F();\nfunction number F() begin return; end;\nprogram F(); endprogram",
     {7506},
     true},
    {"program return 1; endprogram", {8087}, false},
    {"prototype void F();\nfunction F() begin return 1; end;\nprogram F(); endprogram",
     {8117},
     false},
    {"prototype number F();\nfunction F() begin return \"ab\"; end;\nprogram F(); endprogram",
     {8038},
     false},
    {"prototype string F();\nfunction F() begin return 1; end;\nprogram F(); endprogram",
     {8039},
     false},
    // Names qualified by their DLL, function pointers, structures in the
    // wrong place.
    {"prototype K.F();\nprogram K; endprogram", {8098}, false},
    {"prototype K.F();\nprogram K.; endprogram", {8008}, false},
    {"prototype K.F();\nnumber G;\nprogram K.G(); endprogram", {8099}, false},
    {"prototype K.F(); prototype L.G();\nprogram L.F(); endprogram", {8100}, false},
    {"prototype K.F(); prototype L.F();\nprogram L.F(); endprogram", {}, true},
    {"prototype function K.F();\nprogram endprogram", {8079, 8102}, false},
    {"prototype F();\nF x;\nprogram endprogram", {8107}, false},
    {"typedef T begin number a; end;\nprototype F(T);\nprogram endprogram", {8018}, false},
    // Statements.
    {"number n;\nprogram try l: n = 1; catch endcatch; endprogram", {8127}, false},
    {"number n;\nprogram try goto l; catch endcatch; l: endprogram", {8128}, false},
    {"number n;\nprogram try if n goto l; catch endcatch; l: endprogram", {8128}, false},
    {"number n;\nprogram l: n = 1; l: n = 2; endprogram", {8077}, false},
    {"number n, m;\nprogram for n = 1 to m + 1 l: endfor; endprogram", {8078}, false},
    {"number n;\nprogram n: endprogram", {8014}, false},
    {"program x = 1; endprogram", {8025}, false},
    {"program goto l; l; endprogram", {8071, 8016}, false},
    {"program 5 = 1; endprogram", {8079}, false},
    {"program call x; endprogram", {8079}, false},
    {"string s;\nprogram switch (s) case 1: endswitch; endprogram", {8070}, false},
    {"number n;\nprogram switch (n) case 1 n = 1; endswitch; endprogram", {8071}, false},
    {"number n;\nprogram switch n) case 1: endswitch; endprogram", {8082}, false},
    {"number n;\nprogram switch (n case 1: endswitch; endprogram", {8083}, false},
    {"number n;\nprogram switch (n) n = 1; endswitch; endprogram", {8084}, false},
    {"number n;\nprogram switch (n) default: default: endswitch; endprogram", {8075}, false},
    {"number n;\nprogram switch (n) case 1: case 2: n = 1; endswitch; endprogram", {8076}, false},
    {"number n;\nprogram for n 1 to 2 endfor; endprogram", {8085}, false},
    {"number n;\nprogram for n = 1 until 2 endfor; endprogram", {8086}, false},
    {"string s;\nprogram for s = 1 to 2 endfor; endprogram", {8038}, false},
    {"number n;\nprogram if n m = 1; endif; endprogram", {8073, 8025}, false},
    {"number n;\nprogram if n then else else endif; endprogram", {8074}, false},
    {"number n;\nprogram if n then else elseif n then endif; endprogram", {8072}, false},
    {"program then; endprogram", {8088}, false},
    {"program endfor; endprogram", {8089}, false},
    {"program until; endprogram", {8090}, false},
    {"program endwhile; endprogram", {8091}, false},
    {"program case 1: 2; exit; endprogram", {}, true},
    {"number n;\nprogram n = 1 endprogram", {8012, 8013}, false},
    {"program StrLengthChars; endprogram", {8080}, false},
    {"string s;\nprogram set s = 1; endprogram", {8125}, false},
    {"variant v;\nprogram set v 1; endprogram", {8079}, false},
    {"program set x = 1; endprogram", {8025}, false},
    {"typedef P begin number x; end;\nP p;\nprogram p = 1; endprogram", {8081}, false},
    {"prototype void V();\nfunction V() begin end;\nnumber n;\nprogram n = V(); endprogram",
     {8081},
     false},
    {"string s;\nprogram s += \"a\"; endprogram", {8038}, false},
    {"number n; string s;\nprogram n = \"ab\"; s = 1; endprogram", {8038, 8039}, false},
    // Expressions.
    {"number n; string s;\nprogram n = s + 1; n = 1 + s; endprogram", {8039, 8039}, false},
    {"prototype void V();\nfunction V() begin end;\nnumber n;\nprogram n = V() + 1; V(); "
     "endprogram",
     {8118},
     false},
    {"prototype number F(number, number);\nfunction F(a, b) begin end;\nnumber n;\n"
     "program n = F(1); n = F(1, 2, 3); n = F; endprogram",
     {8040, 8036, 8031},
     false},
    {"number n;\nprogram n = ; endprogram", {8034}, false},
    {"number n;\nprogram n = 1 +; endprogram", {8034}, false},
    {"number n;\nprogram n = (1 + 2; endprogram", {8030}, false},
    {"number n;\nprogram n = StrLengthChars(\"a\"; n = 2; endprogram", {8010}, false},
    {"number n;\nprogram n = StrFind(\"a\" \"b\"); endprogram", {8007}, false},
    {"number n;\nprogram n = &5; n = *n; endprogram", {8047}, false},
    {"number n; string s;\nprogram n = *s; endprogram", {8046}, false},
    {"number n; string s;\nprogram n = s[\"xy\"]; n = n[1]; endprogram", {8038, 8126}, false},
    {"number n; string s;\nprogram n = s[1; endprogram", {8023}, false},
    {"typedef P begin number x; end;\nP p; number n;\nprogram n = p.y; endprogram", {8045}, false},
    {"number n;\nprogram n = n.y; endprogram", {8044}, false},
    {"number n;\nprogram n = n->y; endprogram", {8043}, false},
    {"typedef P begin number x; end;\nP p; number n;\nprogram n = p; endprogram", {8032}, false},
    {"number a(3), n;\nprogram n = a; endprogram", {8033}, false},
    {"number n;\nprogram n = n(1); endprogram", {8041}, false},
    {"variant v;\nprogram StrLengthChars(\"a\"); v(1, 2) = 1; endprogram", {}, true},
    {"number a(3);\nprogram a(1, 2) = 1; endprogram", {8010}, false},
    {"number n;\nprogram n = x; endprogram", {8025}, false},
    {"typedef P begin number x; end;\nnumber n;\nprogram n = P; endprogram", {8026}, false},
    {"number n;\nprogram n = ++5; endprogram", {8046}, false},
    // Arguments.
    {"string s;\nprogram StrSub(\"x\", s, 1, 2); StrSub(s, s, 1, 2); endprogram", {8126}, false},
    {"number n;\nprogram StrToNum(5, \"1\"); StrToNum(n, \"1\"); endprogram", {8046}, false},
    {"number n;\nprogram n = StrLengthChars(1); endprogram", {8039}, false},
    {"string s;\nprogram ExecuteHandler(s); endprogram", {8038}, false},
    {"prototype K.F(string);\nprogram K.F(\"x\"); endprogram", {7507, 7511}, true},
    {"prototype void F(OBJECT);\nfunction F(o) begin end;\nprogram F(1); endprogram",
     {8125},
     false},
    // Built-ins.
    {"string s; number n;\nprogram n = SizeOf(s, 1); endprogram", {8036}, false},
    {"number n;\nprogram n = SizeOf(3); endprogram", {8037}, false},
    {"number a(2); string s;\nprogram Resize(a, s); endprogram", {8038}, false},
    {"number a(2);\nprogram Resize(a, 1, 2); endprogram", {8036}, false},
    {"program Handler(1, here); here: Handler(2, -1); endprogram", {}, true},
    {"prototype F();\nfunction F() begin Handler(1, lab); lab: end;\nprogram F(); endprogram",
     {8129},
     false},
    {"program Handler(1, 5); endprogram", {8035}, false},
    {"number n;\nprogram Handler(1, n); endprogram", {8035}, false},
    {"prototype F();\nprogram l: F(); endprogram\nfunction F() begin goto l; end;", {8094}, false},
    {"prototype number Q();\nfunction Q() begin return 1; end;\nprogram HandlerEx(1, Q); "
     "HandlerEx(2, -1); endprogram",
     {},
     true},
    {"prototype P(number);\nfunction P(x) begin end;\nprogram HandlerEx(1, P); endprogram",
     {8131},
     false},
    {"prototype K.Beep(number);\nprogram HandlerEx(1, K.Beep); endprogram", {8130}, false},
    {"number n;\nprogram HandlerEx(1, n); endprogram", {8041}, false},
    {"prototype B1(string);\nprototype void B3(string, string);\nstring s;\n"
     "function B1(a) begin end;\nfunction B3(a, b) begin end;\n"
     "program BindVariable(s, B1, B3); endprogram",
     {},
     true},
    {"prototype B1(string);\nprototype number B2(string, string);\nstring s;\n"
     "function B1(a) begin end;\nfunction B2(a, b) begin end;\n"
     "program BindVariable(s, B1, B2); endprogram",
     {8131},
     false},
    {"prototype B1(string);\nstring s;\nfunction B1(a) begin end;\n"
     "program BindVariable(s, B1, B1, 1); endprogram",
     {8131, 8036},
     false},
    {"prototype K.B(string);\nstring s;\nprogram BindVariable(s, K.B, K.B); endprogram",
     {7507, 8131, 8131},
     false},
    {"program BindVariable(1, x, y); endprogram", {8037, 8041, 8041}, false},
};

}  // namespace

TEST_F(MessageTest, TableOfSourcesAndTheirMessages) {
  for (const Case& c : kCases) {
    EXPECT_EQ(compile(c.source), c.object) << c.source << "\n" << dump();
    EXPECT_EQ(ids(), c.ids) << c.source << "\n" << dump();
  }
}

TEST_F(MessageTest, UnusedFunctionOnlyAtWarningLevelThree) {
  const char* source = "prototype F();\nfunction F() begin end;\nprogram endprogram";
  for (uint16_t level : {0, 1, 2, 3, 4}) {
    state().settings.warninglevel = level;
    EXPECT_TRUE(compile(source));
    EXPECT_EQ(has(7503), level >= 3) << level;
  }
}

TEST_F(MessageTest, UnclosedParenthesisIsASyntaxErrorAndTheCompileGoesOn) {
  // Each statement is reported on its own; no internal error ends the compile.
  EXPECT_FALSE(program("number n;", "n = (1 + 2;\nn = ((3;\nn = x;"));
  EXPECT_EQ(ids(), (std::vector<int>{8030, 8030, 8025})) << dump();
  EXPECT_FALSE(has(9001));
}

TEST_F(MessageTest, MessagesCarryTheirPositions) {
  EXPECT_FALSE(program("number n;", "n = 1;\n  n = x;"));
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0].id, 8025);
  EXPECT_EQ(messages()[0].line, 4);
  EXPECT_EQ(messages()[0].column, 7);
  EXPECT_EQ(messages()[0].text, "'x' : 未定义的标识符");
  EXPECT_EQ(messages()[0].file, path("main.rul"));
}

TEST_F(MessageTest, FlaggedCallStatements) {
  std::string ini = path("flagged.ini");
  std::ofstream(ini) << "[function0]\nfunction=StrFind\nwarning=avoid %s\n";
  ASSERT_EQ(PvrcSetInfo(nullptr, 6, reinterpret_cast<intptr_t>(ini.c_str())), 1);
  // A call statement draws the warning; a call inside an expression not.
  EXPECT_TRUE(program("number n;", "StrFind(\"a\", \"b\");\nn = StrFind(\"a\", \"b\");"));
  ASSERT_EQ(ids(), std::vector<int>{7512}) << dump();
  EXPECT_EQ(messages()[0].text, "avoid StrFind");
  EXPECT_EQ(messages()[0].line, 3);
}

}  // namespace pvrc::testing
