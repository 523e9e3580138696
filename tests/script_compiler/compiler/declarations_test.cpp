// script_compiler tests: types, scopes, temporaries, prototypes, properties,
// structure types, and the reset of the symbol tables between compiles.
#include "base/msgid.h"
#include "compiler/declfixture.h"
#include "lex/symbolhash_test_access.h"

namespace pvrc::testing {
namespace {

using namespace compiler;

// Parses short declaration sources and inspects the symbols, scopes and types they leave behind.
// declare() runs a source into the global scope, sym() looks a name up, and ids() lists the
// message numbers in order. Tests that need a local scope or a bare lookup open() a text instead
// and call lx.next() first, because the parsers start from the current token. Symbol tables,
// messages and the stop flags are shared state: a new declare() starts with fresh tables, but the
// tables of cases clear the messages themselves.
class DeclarationsTest : public DeclTest {};

TEST_F(DeclarationsTest, VariablesAreNumberedByClass) {
  ASSERT_TRUE(
      declare("number a, b; string s[100], t; variant v; object o; number arr(10); string sa();\n"
              "HWND h; LPSTR p; BOOL f(3); external string ext[5];\n"));
  EXPECT_TRUE(messages().empty());
  // Numbers, strings and variants are counted separately: a, b, h and p take 1 to 4, while s, t
  // and ext take 1 to 3. Arrays count as variants whatever their elements are, so arr, sa and f
  // follow v and o, and v starts at 4 because three system variables come first. The size of an
  // array is its element count, not its bytes.
  struct Row {
    const char* name;
    uint16_t index;
    int32_t size;
  } rows[] = {{"a", 1, 4},    {"b", 2, 4},  {"s", 1, 100}, {"t", 2, 0}, {"v", 4, 4}, {"o", 5, 4},
              {"arr", 6, 10}, {"sa", 7, 0}, {"h", 3, 4},   {"p", 4, 4}, {"f", 8, 3}, {"ext", 3, 5}};
  for (const Row& r : rows) {
    Symbol* s = sym(r.name);
    ASSERT_NE(s, nullptr) << r.name;
    EXPECT_EQ(s->kind(), KindVariable);
    EXPECT_EQ(s->index(), r.index) << r.name;
    EXPECT_EQ(s->size(), r.size) << r.name;
  }
  EXPECT_EQ(global->numbers, 4);
  // Strings are listed in index order by declared size: s has 100, t has none and so 0, ext has 5.
  EXPECT_EQ(global->strings, (std::vector<uint16_t>{100, 0, 5}));
  // LAST_RESULT, NOTHING, Err, then v, o, arr, sa, f.
  std::vector<std::pair<uint16_t, uint16_t>> variants;
  // For an array extra holds the element count, 0 when none was given; for the other variables
  // here it is 0xFFFF.
  for (auto v : global->variants) variants.emplace_back(v.code, v.extra);
  EXPECT_EQ(variants, (std::vector<std::pair<uint16_t, uint16_t>>{{0, 0xFFFF},
                                                                  {0, 0xFFFF},
                                                                  {9, 0xFFFF},
                                                                  {0, 0xFFFF},
                                                                  {9, 0xFFFF},
                                                                  {8195, 10},
                                                                  {8200, 0},
                                                                  {8195, 3}}));
  ASSERT_EQ(global->externals.size(), 4u);
  EXPECT_STREQ(global->externals[3]->name(), "ext");
}

TEST_F(DeclarationsTest, DeclarationErrors) {
  // The lists are compared whole, so a follow-on error after the first fails a case as well. The
  // largest array size accepted is 65534; 65535 would equal the 0xFFFF that marks a variable
  // without an element count.
  struct Case {
    const char* source;
    std::vector<int> errors;
  } cases[] = {
      {"string s[0];", {msg::kInvalidSize}},
      {"number n[10];", {msg::kStringVariableExpected}},
      {"number a(65535);", {msg::kInvalidSize}},
      {"number a(65534);", {}},
      {"string s[10;", {msg::kClosingParenExpected}},
      {"number a(2;", {msg::kClosingParenMissing}},
      {"number a b;", {msg::kCommaOrSemicolonExpected}},
      {"number a, 5;", {msg::kIdentifierExpected}},
      {"number a; string a;", {msg::kAlreadyDefined}},
      {"number LAST_RESULT;", {msg::kAlreadyDefined}},
      {"void v;", {msg::kTypeNotValidHere}},
      {"binary b;", {msg::kTypeNotValidHere}},
      {"Nope x;", {msg::kTypedefNameExpected}},
      {"number s[1+2*3];", {msg::kStringVariableExpected}},
      {"string s[x];", {msg::kUndefinedIdentifier}},
  };
  for (const Case& c : cases) {
    messages().clear();
    declare(c.source);
    EXPECT_EQ(ids(), c.errors) << c.source;
  }
}

TEST_F(DeclarationsTest, LocalsHideGlobalsUntilTheScopeCloses) {
  ASSERT_TRUE(declare("number g; string other;\n"));
  Symbol* g = sym("g");
  Scope local(true);
  open("number g; number g; string other; number __SV__01;\n", "local.rul");
  lx.next();
  // Each call takes one declaration statement. The second one reports the duplicate g and still
  // returns true, so parsing can go on.
  ASSERT_TRUE(local.declarelist(lx, false, false));
  ASSERT_TRUE(local.declarelist(lx, false, false));
  ASSERT_TRUE(local.declarelist(lx, false, false));
  EXPECT_EQ(ids(), std::vector<int>{msg::kAlreadyDefined});  // the second local g
  Symbol* lg = sym("g");
  EXPECT_NE(lg, g);
  EXPECT_TRUE(lg->islocal());
  // Local numbering starts at 1 again, so this index equals that of the global g and only
  // islocal() tells the two apart.
  EXPECT_EQ(lg->index(), 1);
  Tempsym* t = gettemp(local, BaseNumber);
  ASSERT_NE(t, nullptr);
  // Temporaries are entered in the symbol table under their generated names, just like declared
  // variables.
  EXPECT_EQ(sym("__SV__01"), t);
  local.close();
  EXPECT_EQ(sym("g"), g);
  // The system variables fill places 0 to 2 and g place 3, so other is at 4.
  EXPECT_EQ(sym("other"), global->variables[4]);
  // Closing the scope also takes the names of its temporaries out of the table.
  EXPECT_EQ(sym("__SV__01"), nullptr);
}

// A closed function scope emptied for the next function numbers its
// variables and temporaries from 1 again; a temporary of the earlier
// function given back late does not free the new one of its number.
TEST_F(DeclarationsTest, AnEmptiedScopeStartsAgainAndKeepsItsNewTemporaries) {
  ASSERT_TRUE(declare(""));
  Scope local(true);
  open("number a; string s, s2;\n", "first.rul");
  lx.next();
  ASSERT_TRUE(local.declarelist(lx, false, false));
  Tempsym* old = gettemp(local, BaseNumber);
  ASSERT_NE(old, nullptr);
  EXPECT_FALSE(local.reusable());  // a temporary in use
  // The temporary has to be given back before the scope counts as reusable, and empty() is called
  // only after that check.
  ASSERT_TRUE(freetemp(old));
  local.close();
  ASSERT_TRUE(local.reusable());
  local.empty();
  open("string t;\n", "second.rul");
  lx.next();
  ASSERT_TRUE(local.declarelist(lx, false, false));
  ASSERT_EQ(local.variables.size(), 1u);
  EXPECT_EQ(local.variables[0]->index(), 1);
  // The number a of the first function no longer counts, and the second function declares none.
  EXPECT_EQ(local.numbers, 0);
  Tempsym* fresh = gettemp(local, BaseNumber);
  ASSERT_NE(fresh, nullptr);
  // Both temporaries carry number 1 but are different objects, so pointers and not numbers tell
  // them apart.
  EXPECT_NE(fresh, old);
  EXPECT_EQ(fresh->number(), 1);
  // Giving back old must succeed without touching fresh. If temporaries were freed by number, the
  // next gettemp() would hand out fresh a second time.
  ASSERT_TRUE(freetemp(old));
  EXPECT_NE(gettemp(local, BaseNumber), fresh);  // still in use: a second one
  EXPECT_TRUE(messages().empty());
  local.close();
}

TEST_F(DeclarationsTest, TemporaryPools) {
  ASSERT_TRUE(declare(""));
  Tempsym* n1 = gettemp(*global, BaseNumber);
  Tempsym* n2 = gettemp(*global, BaseNumber);
  Tempsym* s1 = gettemp(*global, BaseString);
  Tempsym* v1 = gettemp(*global, BaseVariant);
  // Each class has its own prefix and its own count from 01, so names of different classes cannot
  // collide.
  EXPECT_STREQ(n1->name(), "__SV__01");
  EXPECT_STREQ(n2->name(), "__SV__02");
  EXPECT_STREQ(s1->name(), "__SSV__01");
  EXPECT_STREQ(v1->name(), "__VSV__01");
  EXPECT_EQ(v1->index(), 4);  // after the three system variables
  ASSERT_TRUE(freetemp(n1));
  // A freed temporary is handed out again before a new one is made.
  EXPECT_EQ(gettemp(*global, BaseNumber), n1);
  // n1 and n2 are in use, and the loop takes 30 more, which fills the pool of 32.
  for (int i = 2; i < 32; ++i) ASSERT_NE(gettemp(*global, BaseNumber), nullptr);
  EXPECT_TRUE(messages().empty());
  // One more is a limit of the user's program, never an internal error.
  EXPECT_EQ(gettemp(*global, BaseNumber), nullptr);
  ASSERT_EQ(ids(), std::vector<int>{msg::kLimit});
  EXPECT_NE(messages()[0].text.find("more than 32 number values held at once"), std::string::npos);
  messages().clear();
  // There is no pool for this base type, so the result is nullptr too, but the message names
  // gettemp and not a limit of the program.
  EXPECT_EQ(gettemp(*global, BaseBool), nullptr);
  EXPECT_NE(messages()[0].text.find("gettemp 1"), std::string::npos);
}

TEST_F(DeclarationsTest, PrototypeParameters) {
  std::string sixteen = "prototype F16(", seventeen = "prototype F17(";
  for (int i = 0; i < 16; ++i) sixteen += i ? ", number" : "number";
  for (int i = 0; i < 17; ++i) seventeen += i ? ", number" : "number";
  ASSERT_TRUE(declare(sixteen + ");\n" + seventeen + ");\n"));
  // Sixteen parameters pass without a message; the seventeenth of F17 gives the only one.
  EXPECT_EQ(ids(), std::vector<int>{msg::kParameterMaximum});
  EXPECT_EQ(sym("F16")->type().chain->params->count(), 16);
  // F17 stays in the list despite its error.
  EXPECT_EQ(Prototypes::list().size(), 2u);
}

TEST_F(DeclarationsTest, PrototypeForms) {
  // Messages must match in order and number. A second A.F is found even though B.F was declared in
  // between, and after the faulty "prototype function F();" the parser recovers, so the good
  // prototype behind it adds no message.
  struct Case {
    const char* source;
    std::vector<int> messages;
  } cases[] = {
      {"prototype K.Log(string, ...);", {msg::kByrefAssumed, msg::kCdeclAssumed}},
      {"prototype stdcall K.Log(number, ...);", {msg::kVarargsNotCdecl}},
      {"prototype cdecl Script(number);", {msg::kCallingConventionIgnored}},
      {"prototype K.F(BYVAL string, BYREF number, binary);", {msg::kByrefAssumed}},
      {"prototype F(binary);", {msg::kTypeNotValidHere}},
      {"prototype F number;", {msg::kParameterListExpected}},
      {"prototype (number);", {msg::kFunctionNameExpected}},
      {"prototype F(number number);", {msg::kCommaExpected}},
      {"prototype F(number;", {msg::kClosingParenMissing}},
      {"prototype F(number) x", {msg::kSemicolonExpected, msg::kUnexpectedEnd}},
      {"prototype F(); prototype F();", {msg::kAlreadyDefined}},
      {"prototype A.F(); prototype B.F(); prototype A.F();", {msg::kAlreadyDefined}},
      {"prototype function F();", {msg::kInvalidStatement}},
      {"prototype function F(); prototype G(number);", {msg::kInvalidStatement}},
  };
  for (const Case& c : cases) {
    messages().clear();
    // The cases share the stop flag, so one that sets it would cut the next one short.
    state().stop = false;
    declare(c.source);
    EXPECT_EQ(ids(), c.messages) << c.source;
  }
}

TEST_F(DeclarationsTest, DllFunctionsOfTwoDlls) {
  ASSERT_TRUE(declare("prototype cdecl number A.Get(string); prototype B.Get(BYVAL string);\n"));
  ASSERT_EQ(Prototypes::list().size(), 2u);
  auto* a = asdll(Prototypes::list()[0]);
  auto* b = asdll(Prototypes::list()[1]);
  ASSERT_TRUE(a && b);
  EXPECT_FALSE(a->isstdcall());
  // B.Get names no calling convention and gets stdcall, while A.Get asked for cdecl.
  EXPECT_TRUE(b->isstdcall());
  // A string parameter without BYREF or BYVAL is taken as BYREF, with a message; the BYVAL one of
  // B.Get has no modifier at its head.
  EXPECT_EQ(a->type().chain->params->param(0).headkind(), ModByref);
  EXPECT_EQ(b->type().chain->params->param(0).headkind(), 0);
  // Both functions are called Get, so the newer symbol hides the older and keeps a link to it.
  EXPECT_EQ(b->hidden(), a);
  EXPECT_EQ(ids(), std::vector<int>{msg::kByrefAssumed});
  messages().clear();

  // The tail of the source: qualified and plain calls.
  open("A.Get B.Get Get X.Get\n", "calls.rul");
  bool error = false;
  lx.next();
  // The lookup takes the DLL name, the dot and the function name, and leaves the lexer on the last
  // of them, so one next() reaches the following call.
  EXPECT_EQ(Prototypes::lookup(lx, error), a);
  lx.next();
  EXPECT_EQ(Prototypes::lookup(lx, error), b);
  EXPECT_FALSE(error);
  lx.next();
  EXPECT_EQ(Prototypes::lookup(lx, error), b);  // the newest, with 8101
  EXPECT_EQ(ids(), std::vector<int>{msg::kDllMissing});
}

TEST_F(DeclarationsTest, Properties) {
  ASSERT_TRUE(
      declare("property (get) number Count(string);\nproperty string Name();\n"
              "property (get, get, set) number Bad();\n"));
  // Both messages come from the third declaration: first for the repeated get, then for set.
  EXPECT_EQ(ids(), (std::vector<int>{msg::kAccessMethodAgain, msg::kAccessModifierExpected}));
  ASSERT_NE(sym("get_Count"), nullptr);
  // An access list with only get makes no put_ symbol; Name below has no list and does get one.
  EXPECT_EQ(sym("put_Count"), nullptr);
  EXPECT_TRUE(sym("get_Count")->isget());
  Symbol* put = sym("put_Name");
  ASSERT_NE(put, nullptr);
  EXPECT_TRUE(put->isput());
  EXPECT_EQ(put->type().base(), BaseVoid);
  // Name() has no parameters of its own, so the single one here is the value being assigned, with
  // the type of the property.
  EXPECT_EQ(put->type().chain->params->count(), 1);
  EXPECT_EQ(put->type().chain->params->param(0).base(), BaseString);
}

TEST_F(DeclarationsTest, StructureTypes) {
  ASSERT_TRUE(
      declare("typedef POINT begin number x; number y; end;\n"
              "typedef REC begin string name[20]; POINT pos; POINT POINTER next; end\n"
              "REC r; POINT POINTER pp;\n"));
  EXPECT_TRUE(messages().empty());
  auto* rec = static_cast<Typedefsym*>(sym("REC"));
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->index(), 2);
  // The string takes its 20 bytes, POINT two numbers of 4, and the pointer 4 whatever it points
  // to: 32 in all.
  EXPECT_EQ(rec->size(), 20 + 8 + 4);
  EXPECT_EQ(rec->member("pos")->type().structure(), sym("POINT"));
  EXPECT_EQ(rec->member("nothing"), nullptr);
  EXPECT_TRUE(sym("pp")->type().isnumeric());
  // Only r joins the three system variables; pp is a pointer, hence numeric, and takes no variant.
  ASSERT_EQ(global->variants.size(), 4u);
  EXPECT_EQ(global->variants[3].code, 9);
  EXPECT_EQ(global->variants[3].extra, 1);  // typedef number 2, minus 1

  // S can hold a pointer to itself because a pointer has a fixed size, while an S inside S would
  // have no end. Many cases reuse the name S, which works because declare() drops the symbols of
  // the source before.
  struct Case {
    const char* source;
    std::vector<int> errors;
  } cases[] = {
      {"typedef S begin number a; string a[2]; end;", {msg::kMemberAlreadyDefined}},
      {"typedef S begin string s; end;", {msg::kTypedefStringSize}},
      {"typedef S begin S inner; end;", {msg::kTypedefContainsItself}},
      {"typedef S begin S POINTER next; end;", {}},
      {"typedef begin number a; end; number after;", {msg::kTypedefNameExpected}},
      {"typedef S number a; end;", {msg::kBeginMissingAfterTypedef}},
      {"typedef S begin number a;", {msg::kUnexpectedEnd}},
      {"number S; typedef S begin end;", {msg::kAlreadyDefined}},
      {"end; number x;", {msg::kTypeExpected}},
  };
  for (const Case& c : cases) {
    messages().clear();
    // One case ends inside a typedef. The flag is cleared so that an end reported in one case does
    // not silence the report in another.
    state().endreported = false;
    declare(c.source);
    EXPECT_EQ(ids(), c.errors) << c.source;
  }
}

TEST_F(DeclarationsTest, TypeTestsAndEquality) {
  // A Type is a base with a chain of modifiers in front of it; nullptr is the empty chain.
  Type number{nullptr, BaseNumber};
  Type str{nullptr, BaseString};
  Type sized = str;
  // addstringsize() changes the type it is called on, whereas with() returns a new type and leaves
  // number and sized as they were.
  ASSERT_TRUE(sized.addstringsize(40));
  EXPECT_TRUE(number.isnumeric());
  EXPECT_TRUE(sized.isstring());
  EXPECT_EQ(sized.size(), 40);
  EXPECT_TRUE(Type::equal(str, sized));  // sizes are not compared
  // Array sizes do take part in the comparison, unlike string sizes.
  EXPECT_FALSE(Type::equal(number.with(ModArray, 3), number.with(ModArray, 4)));
  EXPECT_TRUE(Type::equal(number.with(ModArray, 3), number.with(ModArray, 3)));
  EXPECT_TRUE(sized.with(ModArray, 2).isaggregate());
  // The outermost modifier decides: an array of strings is an aggregate and no longer a string.
  EXPECT_FALSE(sized.with(ModArray, 2).isstring());
  Type obj{Type::objectnode(), BaseVariant};
  EXPECT_TRUE(obj.isaggregate());
  EXPECT_TRUE(Type(number).with(ModPointer).isnumeric());
  // A string size on a number is an error of the calling code, so it fails with an internal error.
  EXPECT_FALSE(number.addstringsize(4));
  EXPECT_EQ(ids(), std::vector<int>{msg::kInternal});
}

// An object must not depend on what the process compiled before it: a
// second compile of the same declarations finds no stale names, and the
// system variables get their first indices again.
TEST_F(DeclarationsTest, ResetBetweenCompiles) {
  // This definition comes from the host and not from a source, so it has to outlive every reset
  // below.
  ASSERT_EQ(PvrcDefineSym(nullptr, "FROM_HOST=7"), 1);
  const std::string header =
      "#define LOCAL_MACRO 1\ntypedef T begin number a; end;\nprototype F(number);\n"
      "export number shared;\n";
  ASSERT_TRUE(declare(header));
  EXPECT_TRUE(messages().empty());
  Symbol* first = sym("LAST_RESULT");
  // The index is copied now because the second declare() rebuilds the symbols and first is not
  // used after it.
  uint16_t firstindex = first->index();
  ASSERT_TRUE(declare("number extra;\n" + header));
  // Names left over from the first run would show up here as already defined.
  EXPECT_TRUE(messages().empty()) << ids().size();
  EXPECT_EQ(sym("LAST_RESULT")->index(), firstindex);
  EXPECT_EQ(Prototypes::list().size(), 1u);
  EXPECT_EQ(Typedefs::list().size(), 1u);
  compiler::FrontEnd::reset();
  EXPECT_EQ(sym("LOCAL_MACRO"), nullptr);
  EXPECT_EQ(sym("F"), nullptr);
  ASSERT_NE(sym("FROM_HOST"), nullptr);
  EXPECT_STREQ(sym("FROM_HOST")->text(), "7");
  // What remains is the built-in names and the one symbol of the host.
  EXPECT_EQ(lex::SymbolHashTestAccess::size(), lex::SymbolHash::kBuiltins + 1);
}

// Token soup: every declaration parser gets past what it cannot use, and
// the input ends without a hang or a crash.
TEST_F(DeclarationsTest, TokenSoupNeverStalls) {
  const char* words[] = {
      "typedef", "prototype", "property", "begin",  "end",     ";", ",",     "(",    ")",
      "[",       "]",         "number",   "string", "x",       "A", ".",     "...",  "BYREF",
      "get",     "external",  "export",   "cdecl",  "POINTER", "1", "\"s\"", "void", "T"};
  uint32_t seed = 7;
  for (int round = 0; round < 200; ++round) {
    // T is a real type, so the soup can also form valid declarations with it.
    std::string source = "typedef T begin number a; end;\n";
    for (int i = 0; i < 60; ++i) {
      seed = seed * 1103515245u + 12345u;
      // The index uses the upper bits of the seed, since the lowest bits of such a generator
      // repeat after very few steps.
      source += words[(seed >> 16) % std::size(words)];
      source += (seed & 0x100) ? "\n" : " ";
    }
    messages().clear();
    state().stop = false;
    state().endreported = false;
    declare(source);
    // A failure raised anywhere in the test so far ends it here and prints the source of this
    // round.
    ASSERT_FALSE(::testing::Test::HasFailure()) << source;
  }
}

}  // namespace
}  // namespace pvrc::testing
