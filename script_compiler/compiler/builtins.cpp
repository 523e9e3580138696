// Script compiler (library), compiler layer: predefined names and built-in
// functions.
#include "compiler/builtins.h"

#include <cstring>

#include "base/msgid.h"
#include "base/report.h"
#include "compiler/prototypes.h"
#include "compiler/scope.h"
#include "lex/pool.h"
#include "lex/symbolhash.h"

namespace pvrc::compiler {

namespace {

// Code-word kinds (first word).
constexpr uint16_t kWordConstant = 0;
constexpr uint16_t kWordVariable = 1;
constexpr uint16_t kWordFunction = 2;
constexpr uint16_t kMaxPredefinedParams = 16;  // parameters a code-word record describes

struct BuiltinName {
  const char* name;
  uint16_t id;
  Builtin::Which which;
};
// ORDER BUILTIN: compared in this order.
constexpr BuiltinName kBuiltins[] = {
    {"SizeOf", 50, Builtin::SizeOf},
    {"Resize", 49, Builtin::Resize},
    {"Handler", 46, Builtin::Handler},
    {"HandlerEx", 47, Builtin::HandlerEx},
    {"BindVariable", 59, Builtin::BindVariable},
};

// Gives 0 for a built-in that has no row in the table, so a new Which value needs its row there
// too.
uint16_t idof(Builtin::Which w) {
  for (const BuiltinName& b : kBuiltins)
    if (b.which == w) return b.id;
  return 0;
}

// Returns false so that a check can report and fail in one expression.
bool report(int id, const Operand& arg) {
  Report::errorat(id, arg.pos);
  return false;
}

// Null when the type is not headed by a function; the callers below read null as no parameters.
const ParamList* paramsof(Symbol* s) {
  Type t = s->type();
  return t.headkind() == ModFunction ? t.chain->params : nullptr;
}

bool isfunctionref(const Operand& arg) {
  return (arg.flags & SrcSymbol) && arg.sym && arg.sym->kind() == KindFunction;
}

// Handler and HandlerEx take the constant -1 in place of a label or function.
bool isminusone(const Operand& arg) { return arg.isconstnumber() && arg.number == -1; }

}  // namespace

Builtin::Builtin(const Type& t, Which which) : Funcsym(t, idof(which), false), which_(which) {
  variety_ = BuiltIn;
}

// Argument positions count from 0. A case that returns has settled its position; one that breaks,
// such as argument 0 of Handler, goes on to the normal check at the end.
bool Builtin::checkargs(Operand& arg, int i, const char* name) {
  bool dummy = false;
  switch (which_) {
    case SizeOf:
      if (i == 0) return arg.isvariable() || report(msg::kVariableExpected, arg);
      Report::errornamedat(msg::kTooManyArguments, name, arg.pos);
      return false;
    case Resize:
      if (i == 0) return arg.isvariable() || report(msg::kVariableExpected, arg);
      if (i == 1) {
        if (arg.isnumeric() || arg.isvariant()) return true;
        Report::error(msg::kNumberExpected);
        return false;
      }
      if (i == 2) {
        Report::errornamedat(msg::kTooManyArguments, name, arg.pos);
        return false;
      }
      // The surplus was already reported at argument 2, so further ones pass without repeating the
      // message.
      return true;
    case Handler:
      if (i == 1) {
        if (isminusone(arg)) return true;
        if ((arg.flags & SrcSymbol) && arg.sym && arg.sym->kind() == KindLabel) {
          // A label is accepted only while no function is being compiled.
          if (context().function) return report(msg::kHandlerOutsideProgram, arg);
          return true;
        }
        return report(msg::kLabelExpected, arg);
      }
      break;
    case HandlerEx:
      if (i == 1) {
        if (isminusone(arg)) return true;
        if (!isfunctionref(arg)) return report(msg::kFunctionTypeExpected, arg);
        // Tested before asscript so that a DLL function gets its own message rather than the
        // general one.
        if (asdll(arg.sym)) return report(msg::kDllHandler, arg);
        if (!asscript(arg.sym)) return report(msg::kInvalidFunction, arg);
        const ParamList* p = paramsof(arg.sym);
        Type r = arg.sym->type().rest();
        // The handler function must take no parameters and return a number.
        if ((p && p->count() != 0) || !r.isnumeric()) return report(msg::kInvalidFunction, arg);
        return true;
      }
      break;
    case BindVariable:
      if (i == 0) return arg.isvariable() || report(msg::kVariableExpected, arg);
      if (i == 1 || i == 2) {
        if (!isfunctionref(arg)) return report(msg::kFunctionTypeExpected, arg);
        if (!asscript(arg.sym)) return report(msg::kInvalidFunction, arg);
        const ParamList* p = paramsof(arg.sym);
        std::size_t n = p ? p->count() : 0;
        // The first function must take exactly one parameter; its result type is not checked here.
        if (i == 1 && n != 1) return report(msg::kInvalidFunction, arg);
        if (i == 2) {
          Type r = arg.sym->type().rest();
          // The second function must take two parameters and return plain void, with no further
          // type chain.
          if (n != 2 || r.base() != BaseVoid || r.chain) return report(msg::kInvalidFunction, arg);
        }
        return true;
      }
      Report::errornamedat(msg::kTooManyArguments, name, arg.pos);
      return false;
  }
  // The normal check for the other positions.
  normalcheck(this, arg, i, dummy);
  // dummy is the failure flag that normalcheck sets, hence the negation.
  return !dummy;
}

// The comparison is case-sensitive, and build turns a null result into an internal error.
Funcsym* Builtins::create(lex::HashEntry& entry, const Type& type) {
  for (const BuiltinName& b : kBuiltins)
    if (std::strcmp(entry.name, b.name) == 0) return lex::Pool::make<Builtin>(type, b.which);
  return nullptr;
}

// The first code word selects the kind. For a variable the next two hold its base type and
// modifier; for a function they hold its id and parameter count, followed by the packed parameter
// kinds. Malformed words end in an internal error.
bool Predefined::build(lex::HashEntry& e, lex::DeclarationScope* declscope) {
  auto* scope = static_cast<Scope*>(declscope);
  const uint16_t* w = e.codewords;
  if (!w) return Report::internal("invalid predefined symbol init");
  switch (w[0]) {
    case kWordVariable: {
      // Only variables need a scope to be declared in; functions are bound straight to the hash
      // entry.
      if (!scope) return Report::internal("system variable init");
      Type t{nullptr, w[1]};
      if (w[2] == ModObject) t = Type{Type::objectnode(), w[1]};
      e.token = 1;
      return scope->declare(&e, t, true) != nullptr;
    }
    case kWordFunction: {
      uint16_t n = w[2];
      // Checked before the kinds are read: eight parameters fit in one word, so the limit of 16
      // reaches no further than w[4].
      if (n > kMaxPredefinedParams) return Report::internal("invalid predefined symbol init");
      auto* params = lex::Pool::make<ParamList>();
      for (uint16_t i = 0; i < n; ++i) {
        // Each parameter takes two bits, lowest first: the upper bit selects string over number,
        // the lower one passing by reference. With w[3] = 0x000E, parameter 0 has 2, a string by
        // value, and parameter 1 has 3, a string by reference. Parameter 9 is read from w[4] after
        // a shift by 2.
        unsigned kind = (w[3 + i / 8] >> (2 * (i % 8))) & 3u;
        Type p{nullptr, static_cast<uint16_t>(kind & 2 ? BaseString : BaseNumber)};
        params->params.push_back(kind & 1 ? p.with(ModByref) : p);
      }
      // Every function built here returns a number, as the code words hold no result type.
      Type t = Type{nullptr, BaseNumber}.withfunction(params);
      // Id 0 marks a built-in with its own argument rules, found by name; any other id makes an
      // ordinary Funcsym with that id.
      Funcsym* f = w[1] == 0 ? Builtins::create(e, t) : lex::Pool::make<Funcsym>(t, w[1], false);
      if (!f) return Report::internal("invalid predefined symbol init");
      e.token = 1;
      lex::SymbolHash::bind(&e, f);
      return true;
    }
    case kWordConstant:
      // No predefined name is a constant.
    default:
      return Report::internal("invalid predefined symbol init");
  }
}

bool Predefined::declaresystem(Scope& global) {
  // The lookup is made for its effect: the first one for a name runs build, which declares the
  // variable in the scope passed here. The first failure ends the loop.
  for (const char* name : {"LAST_RESULT", "NOTHING", "Err"})
    if (!lex::SymbolHash::lookup(name, &global)) return false;
  return true;
}

Symbol* Predefined::systemvariable(const char* name) {
  lex::HashEntry* e = lex::SymbolHash::find(name);
  Symbol* s = symbolof(e);
  // A name bound to something other than a variable also gives null.
  return s && s->kind() == KindVariable ? s : nullptr;
}

namespace {
lex::Binding* makemacro(const char* text) { return lex::Pool::make<Macrosym>(text); }
}  // namespace

// Hands the lexer layer two function pointers, so that it can create symbols and macro records
// without knowing the compiler layer's types. It must run before the first lookup of a predefined
// name, which the static initialiser below takes care of.
void Predefined::install() {
  lex::SymbolHash::setpredefinedbuilder(&Predefined::build);
  lex::SymbolHash::setmacromaker(&makemacro);
}

namespace {
// PvrcDefineSym may look names up before the first compile.
const bool kInstalled = (Predefined::install(), true);
}  // namespace

}  // namespace pvrc::compiler
