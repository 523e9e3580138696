// script_compiler tests: the statement compiler and the expression compiler,
// table-driven: small sources and the action records and code blocks they
// produce (see compilefixture.h for the text form).
#include "base/msgid.h"
#include "compiler/compilefixture.h"

namespace pvrc::testing {
namespace {

class StatementTest : public CompileTest {};

// Globals: numbers n0 n1 (n, m), strings s0 s1 (s, t), variants v0 to v2
// the system variables, v3 the array a, v4 v, v5 o. Temporaries of the main
// program follow in each class.
constexpr const char* kDeclarations =
    "number n, m; string s[10], t; number a(5); variant v; OBJECT o;";

struct Case {
  const char* statements;
  const char* code;
};

const Case kCases[] = {
    // Assignment forms.
    {"n = m;", "6(n0,n1) 3()"},
    {"n = 5;", "6(n0,#5) 3()"},
    {"s = \"ab\";", "6(s0,'ab') 3()"},
    {"n = 'A';", "6(n0,#65) 3()"},
    {"n += 2;", "7(n0,n0,#2) 3()"},
    {"n -= m;", "15(n0,n0,n1) 3()"},
    {"n *= 3; n /= 2; n %= 2;", "16(n0,n0,#3) 17(n0,n0,#2) 8(n0,n0,#2) 3()"},
    {"n <<= 1; n >>= 1;", "22(n0,n0,#1) 23(n0,n0,#1) 3()"},
    {"n &= 1; n |= 1; n ^= 1;", "18(n0,n0,#1) 19(n0,n0,#1) 20(n0,n0,#1) 3()"},
    {"n++; n--;", "7(n0,n0,#1) 15(n0,n0,#1) 3()"},
    {"n = m + 1;", "7(n0,n1,#1) 3()"},
    {"s[0] = 'a';", "29(s0,#0,#97) 3()"},
    {"n = s[1];", "30(n0,s0,#1) 3()"},
    {"a(1) = 5;", "51(v3,'',#1,#5) 3()"},
    {"n = a(3);", "53(v3,'',#3) 6(n0,v0) 3()"},
    {"o.Name = \"x\";", "51(v5,'Name','x') 3()"},
    {"set o = v;", "52(v5,v4) 3()"},
    {"v = o.Item(1, \"a\");", "53(v5,'Item',#1,'a') 6(v4,v0) 3()"},
    {"o.Child.Name = s;", "53(v5,'Child') 6(v6,v0) 51(v6,'Name',s0) 6(v6,v1) 3()"},
    {"set v = o.Child;", "53(v5,'Child') 6(v6,v0) 52(v4,v6) 6(v6,v1) 3()"},
    {"m = n++;", "6(n2,n0) 7(n0,n0,#1) 6(n1,n2) 3()"},
    {"m = --n;", "15(n0,n0,#1) 6(n2,n0) 6(n1,n2) 3()"},
    {"n = -m; n = ~m; n = !m;", "15(n0,#0,n1) 21(n0,n1,n1) 13(n0,n1,#0) 3()"},
    {"n = s < t; n = s = t; n = s != t;", "9(n0,s0,s1) 13(n0,s0,s1) 14(n0,s0,s1) 3()"},
    {"n = s <= t; n = s > t; n = s >= t;", "11(n0,s0,s1) 10(n0,s0,s1) 12(n0,s0,s1) 3()"},
    {"s = s + t; s = s ^ \"dir\";", "7(s0,s0,s1) 20(s0,s0,'dir') 3()"},
    {"n = (n + 1) * (m - 1);", "7(n2,n0,#1) 15(n3,n1,#1) 16(n0,n2,n3) 3()"},
    {"s = @Msg;", "33[1]('Msg') 6(s0,v0) 3()"},
    // Calls: predefined functions are direct actions; the result stays in
    // LAST_RESULT.
    {"n = StrLengthChars(s);", "40(s0) 6(n0,v0) 3()"},
    {"StrSub(t, s, 1, 2);", "41(s1,s0,#1,#2) 3()"},
    {"NumToStr(s, n + 1);", "7(n2,n0,#1) 45(s0,n2) 3()"},
    {"n = StrFind(s, \"x\") + StrCompare(s, t);",
     "42(s0,'x') 6(n2,v0) 43(s0,s1) 6(n3,v0) 7(n0,n2,n3) 3()"},
    {"UseDLL(\"k.dll\"); UnUseDLL(\"k.dll\"); ExecuteHandler(1);",
     "57('k.dll') 58('k.dll') 48(#1) 3()"},
    {"n = SizeOf(s); Resize(a, 10);", "50(s0) 6(n0,v0) 49(v3,#10) 3()"},
    // if, elseif, else: each branch ends with a jump to the end.
    {"if n then m = 1; endif;", "4(#1,n0) 6(n1,#1) 5(#1) | 3()"},
    {"if n then m = 1; else m = 2; endif;", "4(#1,n0) 6(n1,#1) 5(#2) | 6(n1,#2) 5(#1) | 3()"},
    {"if n = 1 then m = 1; elseif n = 2 then m = 2; else m = 3; endif;",
     "13(n2,n0,#1) 4(#1,n2) 6(n1,#1) 5(#3) | 13(n2,n0,#2) 4(#1,n2) 6(n1,#2) 5(#2) | 6(n1,#3) 5(#1) "
     "| 3()"},
    {"if n goto l; n = 1; l: n = 2;", "4(#1,n0) 5(#2) | 6(n0,#1) | 6(n0,#2) 3()"},
    // switch on numbers and strings, with and without default.
    {"switch (n) case 1, 2: m = 1; case 3: m = 2; default: m = 3; endswitch;",
     "1() 6(n2,n0) | 13(n3,n2,#1) 13(n4,n2,#2) 24(n3,n3,n4) 4(#1,n3) 6(n1,#1) 5(#3) | "
     "13(n3,n2,#3) 4(#1,n3) 6(n1,#2) 5(#2) | 6(n1,#3) | 3()"},
    {"switch (s) case \"a\": n = 1; case \"b\": n = 2; endswitch;",
     "1() 6(s2,s0) | 13(n2,s2,'a') 4(#1,n2) 6(n0,#1) 5(#2) | 13(n2,s2,'b') 4(#1,n2) 6(n0,#2) | "
     "3()"},
    // Loops.
    {"while n < 3 n++; endwhile;", "1() 9(n2,n0,#3) 4(#1,n2) 7(n0,n0,#1) 5(#0) | 3()"},
    {"for n = 1 to 10 m += n; endfor;",
     "6(n0,#1) | 11(n2,n0,#10) 4(#1,n2) 7(n1,n1,n0) 7(n0,n0,#1) 5(#0) | 3()"},
    {"for n = 10 downto m + 1 step 2 m -= 1; endfor;",
     "6(n0,#10) 7(n2,n1,#1) | 12(n3,n0,n2) 4(#1,n3) 15(n1,n1,#1) 15(n0,n0,#2) 5(#0) | 3()"},
    {"repeat n++; until n > 5;", "7(n0,n0,#1) 10(n2,n0,#5) 4(#0,n2) 3()"},
    {"n = 0; repeat n++; until n > 5;", "6(n0,#0) | 7(n0,n0,#1) 10(n2,n0,#5) 4(#0,n2) 3()"},
    // try/catch.
    {"try n = 1; catch n = 2; endcatch;", "54(#1,#2) 6(n0,#1) 55() | 6(n0,#2) 56() | 3()"},
    // goto backward and forward, labels.
    {"n = 0; l: n++; goto l;", "6(n0,#0) | 7(n0,n0,#1) 5(#0) 3()"},
    {"goto l; n = 1; l: n = 2;", "5(#1) 6(n0,#1) | 6(n0,#2) 3()"},
    {"goto l; l: k: n = 2; goto k;", "5(#1) | 6(n0,#2) 5(#0) 3()"},
    // abort, exit, return in the main program, empty statements.
    {"abort; exit;", "2() 3()"},
    {"return;", "37() 3()"},
    {";;", "3()"},
    // A label after a final exit is a jump target: the exit is written.
    {"goto done; exit; done:", "5(#1) 3() | 3()"},
};

TEST_F(StatementTest, ActionsOfEachForm) {
  for (const Case& c : kCases) {
    ASSERT_TRUE(program(kDeclarations, c.statements)) << c.statements << "\n" << dump();
    EXPECT_EQ(code(), c.code) << c.statements;
    EXPECT_TRUE(messages().empty()) << c.statements << "\n" << dump();
  }
}

struct FunctionCase {
  const char* source;
  const char* code;
  std::vector<int> ids;
};

TEST_F(StatementTest, FunctionsAndReturnForms) {
  const FunctionCase cases[] = {
      // Entry 34 with the code length, locals numbered from -101, end 38.
      {"prototype number F(number);\nfunction number F(x) begin return x * 2; end;\n"
       "program F(1); endprogram",
       "34(#34) 39() 16(ln2,ln1,#2) 35(ln2) 38() | 33[2](#1) 3()",
       {}},
      // A return without value in a number function draws 7506 and ends
      // with action 36.
      {"prototype number F(number);\nfunction number F(x) begin return; end;\n"
       "program F(1); endprogram",
       "34(#12) 36() 38() | 33[2](#1) 3()",
       {msg::kMissingReturnValue}},
      {"prototype void V();\nfunction V() begin end;\nprogram V(); endprogram",
       "34(#12) 36() 38() | 33[2]() 3()",
       {}},
      // After a final jump no action 36: the label's block holds the end 38.
      {"prototype void V();\nfunction V() begin goto e; e: end;\nprogram V(); endprogram",
       "34(#19) 5(#1) | 38() | 33[2]() 3()",
       {}},
      // Likewise after an if whose branch returns: its end jump is the last.
      {"prototype number F(number);\nfunction F(a) begin if a then return 1; endif; end;\n"
       "program F(1); endprogram",
       "34(#44) 4(#1,ln1) 39() 35(#1) 5(#1) | 38() | 33[2](#1) 3()",
       {}},
      // A goto forward inside a function is resolved when its label comes.
      {"prototype void V(number);\nfunction V(k) begin if k goto e; k = 1; e: k = 2; end;\n"
       "program V(1); endprogram",
       "34(#61) 4(#1,ln1) 5(#2) | 6(ln1,#1) | 6(ln1,#2) 36() 38() | 33[2](#1) 3()",
       {}},
      // Functions after the main program start their own block; a call of
      // a function defined later is by prototype.
      {"prototype void V(string);\nprogram V(\"a\"); endprogram\n"
       "function V(p) string q; begin q = p; end;",
       "33[2]('a') 3() | 34(#22) 6(ls2,ls1) 36() 38()",
       {}},
      // The variables of a finished function give no name or number to the
      // next one: B's number k is its first, its x the global.
      {"number x;\nprototype void A(number);\nprototype void B();\n"
       "function A(x) string s; number m; begin s = \"a\"; m = x; end;\n"
       "function B() number k; string t; begin k = x; t = \"b\"; x = k; end;\n"
       "program A(1); B(); endprogram",
       "34(#33) 6(ls1,'a') 6(ln2,ln1) 36() 38() | "
       "34(#43) 6(ln1,n0) 6(ls1,'b') 6(n0,ln1) 36() 38() | 33[2](#1) 33[3]() 3()",
       {}},
      // A parameter may hide a global; a variable-argument function gets its
      // extra arguments as a variant array.
      {"number x;\nprototype number F(number, ...);\nfunction number F(x, rest) begin "
       "return x; end;\nprogram x = F(1, 2, 3); endprogram",
       "34(#19) 39() 35(ln1) 38() | 33[2](#1,#2,#3) 6(n0,v0) 3()",
       {}},
  };
  for (const FunctionCase& c : cases) {
    ASSERT_TRUE(compile(c.source)) << c.source << "\n" << dump();
    EXPECT_EQ(code(), c.code) << c.source;
    EXPECT_EQ(ids(), c.ids) << c.source << "\n" << dump();
  }
}

TEST_F(StatementTest, StructuresAndPointers) {
  ASSERT_TRUE(
      compile("typedef P begin number x; string name[10]; end;\nP p; P pointer pp; number n;\n"
              "program p.x = 3; pp->x = 4; p.name = \"a\"; n = p.x; endprogram"))
      << dump();
  // 28: the typedef index (0), then the destination variant temporary.
  EXPECT_EQ(code(),
            "51(v3,'x',#3) 28[0](v4,n0) 51(v4,'x',#4) 6(v4,v1) 51(v3,'name','a') 53(v3,'x') "
            "6(n1,v0) 3()");
  EXPECT_TRUE(messages().empty()) << dump();
  // Compound assignment to a member or a character reads, combines, writes.
  ASSERT_TRUE(
      compile("typedef P begin number x; end;\nP p; string s;\n"
              "program p.x += 2; s[1] -= 1; endprogram"))
      << dump();
  EXPECT_EQ(
      code(),
      "53(v3,'x') 6(n0,v0) 7(n1,n0,#2) 51(v3,'x',n1) 30(n0,s0,#1) 15(n1,n0,#1) 29(s0,#1,n1) 3()");
}

TEST_F(StatementTest, ConstantFolding) {
  struct Fold {
    const char* expression;
    int32_t value;
  } cases[] = {
      {"2 + 3 * 4", 14},
      {"(2 + 3) * 4", 20},
      {"7 / 0", 0},
      {"7 % 0", 0},
      {"1 << 33", 2},
      {"-8 >> 1", -4},
      {"'A' + 1", 66},
      {"10 - 2 - 3", 5},
      {"2 * 3 + 4 * 5", 26},
      {"1 < 2", 1},
      {"2 <= 1", 0},
      {"-1 < 0", 1},
      {"3 = 3", 1},
      {"3 == 4", 0},
      {"3 != 4", 1},
      {"6 & 3", 2},
      {"6 | 3", 7},
      {"6 ^ 3", 5},
      {"2 && 0", 0},
      {"0 || 3", 1},
      {"!0", 1},
      {"~0", -1},
      {"-(2 + 3)", -5},
      {"+7", 7},
      {"0x7FFFFFFF + 1", INT32_MIN},
      {"-2147483647 - 1", INT32_MIN},
      {"(-2147483647 - 1) / -1", INT32_MIN},
      {"(-2147483647 - 1) % -1", 0},
      {"1 + 2 << 1", 6},
      {"1 | 2 & 0", 1},
      {"1 || 0 && 0", 1},
  };
  for (const Fold& f : cases) {
    ASSERT_TRUE(program("number n;", std::string("n = ") + f.expression + ";"))
        << f.expression << dump();
    EXPECT_EQ(code(), "6(n0,#" + std::to_string(f.value) + ") 3()") << f.expression;
  }
}

}  // namespace
}  // namespace pvrc::testing
