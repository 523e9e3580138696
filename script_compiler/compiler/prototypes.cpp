// Script compiler (library), compiler layer: prototype, property and typedef
// declarations and the tables they fill.
//   prototype -> "prototype" [conv] [type] [DLL "."] name "(" params ")" ";"
//   params    -> [ [BYREF|BYVAL] type { "," [BYREF|BYVAL] type } ] [ "," "..." ]
//   property  -> "property" [ "(" accessor { "," accessor } ")" ] type name
//                "(" [ type { "," type } ] ")" ";"
//   typedef   -> "typedef" name "begin" { declaration } "end" [";"]
#include "compiler/prototypes.h"

#include <cstring>
#include <string>

#include "base/msgid.h"
#include "compiler/scope.h"
#include "lex/lexer.h"
#include "lex/pool.h"

namespace pvrc::compiler {

using namespace lex;

namespace {

// Turns prototype, property and typedef declarations into symbols, and keeps them in two tables
// whose 1-based positions are the numbers the symbols carry. Prototypes::declare reads the head,
// checks for clashes, parses the parameters, then makes the symbol, adds it to the list and binds
// its name; Prototypes::property builds get_ and put_ script functions through declareaccessor.
// Typedefs::declare binds the structure first and then lets a MemberScope parse the members.
// Prototypes::lookup later finds a function through the bindings. The parsers return false when
// the compile must end; after other errors they report and resume, often past the next semicolon.
bool skipstatement(Lexer& lx) {
  if (lx.skipto(TokSemicolon) == TokEof) return false;
  lx.next();
  return true;
}

// Without a semicolon, the rest of the statement is dropped up to and including the next one.
// False means that the source ended during the skip.
bool endsemicolon(Lexer& lx) {
  if (lx.token.code != TokSemicolon) {
    Report::errorat(msg::kSemicolonExpected, lx.token.pos);
    return skipstatement(lx);
  }
  lx.next();
  return true;
}

// The parenthesised parameter types of a property, "(" already current.
bool propertyparams(Lexer& lx, std::vector<Type>& params) {
  lx.next();
  while (lx.token.code != TokRParen) {
    if (lx.token.code == TokEof) return false;
    if (lx.token.code == TokSemicolon) break;
    if (!params.empty()) {
      if (lx.token.code != TokComma) {
        Report::errorat(msg::kCommaExpected, lx.token.pos);
        // The skip stops on a token that the loop tests itself: a comma resumes with the next
        // type, the other two end the list.
        if (lx.skipto(TokComma, TokRParen, TokSemicolon) == TokEof) return false;
        continue;
      }
      lx.next();
    }
    params.push_back(Type::parse(lx, true, true, true));
  }
  if (lx.token.code == TokRParen)
    lx.next();
  else
    Report::errorat(msg::kClosingParenMissing, lx.token.pos);
  return true;
}

// Makes one accessor as a script function. A name already taken is reported but returns true, so
// property goes on; false is kept for a failed lookup or a full table.
bool declareaccessor(const std::string& name, const Type& type, bool varargs, uint8_t accessor) {
  HashEntry* e = SymbolHash::lookup(name.c_str());
  if (!e) return false;
  if (e->symbol) {
    Report::errornamed(msg::kAlreadyDefined, name.c_str());
    return true;
  }
  // The number is fixed before the symbol is in the list, so nothing may be added in between: with
  // 3 prototypes this is 4, which is also what add returns.
  auto number = static_cast<uint16_t>(Prototypes::list().size() + 1);
  auto* f = Pool::make<Scriptfuncsym>(type, varargs, false, false, number, accessor);
  if (!Prototypes::add(f)) return false;
  SymbolHash::bind(e, f);
  return true;
}

}  // namespace

std::vector<Symbol*>& Prototypes::list() {
  static std::vector<Symbol*> all;
  return all;
}

void Prototypes::reset() { list().clear(); }

// Callers use the 0 as false and leave before binding the name. The limit keeps the numbers handed
// out within 16 bits: the last one is 0xFFFE.
uint16_t Prototypes::add(Symbol* sym) {
  if (list().size() >= kMaxPrototypes) {
    Report::limit("prototypes in one source", kMaxPrototypes);
    return 0;
  }
  list().push_back(sym);
  return static_cast<uint16_t>(list().size());
}

namespace {

// Whether a prototype of name (qualified by dll, or null) clashes with what
// the name is bound to: anything but DLL functions of other DLLs.
bool clashes(HashEntry* name, HashEntry* dll) {
  if (!name->symbol) return false;
  if (!dll || !asdll(symbolof(name))) return true;
  // Functions of the same name from different DLLs are chained through hidden. After a.f, b.f is
  // accepted and chained; a second a.f is found here and refused.
  for (Symbol* s = symbolof(name); s; s = s->hidden()) {
    Dllfuncsym* d = asdll(s);
    if (!d) break;
    if (std::strcmp(d->text(), dll->name) == 0) return true;
  }
  return false;
}

// The parameter list after "(", up to ")" (or ";", which is left); false
// when the compile must end.
bool prototypeparams(Lexer& lx, bool dll, ParamList& params, bool& varargs) {
  bool toomany = false;
  std::size_t count = 0;
  while (lx.token.code != TokRParen) {
    if (lx.token.code == TokEof) return false;
    if (lx.token.code == TokSemicolon) break;
    if (count > 0) {
      if (lx.token.code != TokComma) {
        Report::errorat(msg::kCommaExpected, lx.token.pos);
        if (lx.skipto(TokComma, TokRParen, TokSemicolon) == TokEof) return false;
        continue;
      }
      lx.next();
    }
    // The ellipsis must come last: the loop ends here, and a token other than the closing
    // parenthesis is then reported by declare.
    if (lx.token.code == TokEllipsis) {
      varargs = true;
      lx.next();
      break;
    }
    uint8_t passing = 0;
    if (lx.token.code == TokByref || lx.token.code == TokByval) {
      passing = lx.token.code;
      lx.next();
    }
    SourcePos ppos = lx.token.pos;
    Type p = Type::parse(lx, true, true, !dll);
    if (pvrc::state().stop) return false;
    if (passing == TokByref) {
      p = p.with(ModByref);
    } else if (dll && passing != TokByval && p.isstring()) {
      // A DLL string parameter with neither word is passed by reference. An explicit BYVAL skips
      // this branch and keeps the plain string type; script prototypes never get here.
      Report::warningat(msg::kByrefAssumed, ppos);
      p = p.with(ModByref);
    }
    ++count;
    // The 17th and later types are still parsed, which keeps the reader in step, but only 16 are
    // stored.
    if (count > Prototypes::kMaxParams) {
      if (!toomany) Report::errorat(msg::kParameterMaximum, ppos);
      toomany = true;
    } else {
      params.params.push_back(p);
    }
  }
  return true;
}

// The symbol of a DLL function's prototype, with the calling convention
// (0, TokStdcall or TokCdecl) checked against a variable argument list.
Symbol* dllprototype(const Type& type, bool varargs, HashEntry* dll, uint8_t convention,
                     const SourcePos& namepos) {
  // Stdcall holds unless cdecl is written, or assumed because a variable argument list came
  // without a convention. Stdcall written with such a list is an error and leaves the flag true.
  bool stdcall = true;
  if (convention == TokStdcall && varargs) {
    Report::errorat(msg::kVarargsNotCdecl, namepos);
  } else if (convention == TokCdecl) {
    stdcall = false;
  } else if (!convention && varargs) {
    Report::warningat(msg::kCdeclAssumed, namepos);
    stdcall = false;
  }
  auto number = static_cast<uint16_t>(Prototypes::list().size() + 1);
  return Pool::make<Dllfuncsym>(type, varargs, Counted::make(dll->name, std::strlen(dll->name)),
                                number, stdcall);
}

}  // namespace

bool Prototypes::declare(Lexer& lx, bool external, bool exported) {
  bool fnpointer = false;
  if (lx.token.code == TokFunction) {
    Report::errorat(msg::kInvalidStatement, lx.token.pos);
    fnpointer = true;
    lx.next();
  }
  uint8_t convention = 0;
  std::string conventiontext;
  if (lx.token.code == TokStdcall || lx.token.code == TokCdecl) {
    convention = lx.token.code;
    conventiontext = lx.token.text;
    lx.next();
  }
  Type result{nullptr, BaseNumber};
  // An identifier that is not a structure is the function's name, so the result type was left out
  // and stays a number. A structure's name is read as the result type instead.
  bool namefirst = lx.token.code == TokIdent &&
                   !(lx.token.entry->symbol && lx.token.entry->symbol->kind() == KindStructure);
  if (!namefirst && Type::starts(lx.token.code)) result = Type::parse(lx, true, false, true);
  if (pvrc::state().stop) return false;
  if (lx.token.code != TokIdent) {
    Report::errorat(msg::kFunctionNameExpected, lx.token.pos);
    return skipstatement(lx);
  }
  HashEntry* name = lx.token.entry;
  SourcePos namepos = lx.token.pos;
  HashEntry* dll = nullptr;
  lx.next();
  if (lx.token.code == TokDot) {
    dll = name;
    lx.next();
    if (lx.token.code != TokIdent) {
      Report::errorat(msg::kDllFunctionNameExpected, lx.token.pos);
      return skipstatement(lx);
    }
    name = lx.token.entry;
    namepos = lx.token.pos;
    // From here on lookup takes this identifier as a qualifier and expects a dot and a function
    // name after it.
    dll->dllmark = true;
    if (fnpointer) Report::errorat(msg::kDllForFunctionPointer, namepos);
    lx.next();
  }
  if (clashes(name, dll)) {
    Report::errornamedat(msg::kAlreadyDefined, name->name, namepos);
    return skipstatement(lx);
  }
  if (lx.token.code != TokLParen) {
    Report::errorat(msg::kParameterListExpected, lx.token.pos);
    return skipstatement(lx);
  }
  lx.next();
  auto* params = Pool::make<ParamList>();
  bool varargs = false;
  if (!prototypeparams(lx, dll != nullptr, *params, varargs)) return false;
  if (lx.token.code == TokRParen)
    lx.next();
  else
    Report::errorat(msg::kClosingParenMissing, lx.token.pos);

  Type type = result.withfunction(params);
  // A function pointer cannot be declared: its 8079 stands, the declaration is
  // left out and the compile goes on as after any other declaration error.
  if (fnpointer) return endsemicolon(lx);
  Symbol* sym;
  if (dll) {
    sym = dllprototype(type, varargs, dll, convention, namepos);
  } else {
    if (convention)
      Report::warningnamedat(msg::kCallingConventionIgnored, conventiontext.c_str(), namepos);
    auto number = static_cast<uint16_t>(list().size() + 1);
    sym = Pool::make<Scriptfuncsym>(type, varargs, external, exported, number, 0);
  }
  // Adding comes before binding, so that a full table leaves the name as it was.
  if (!add(sym)) return false;
  SymbolHash::bind(name, sym);
  return endsemicolon(lx);
}

bool Prototypes::property(Lexer& lx) {
  bool get = false;
  bool put = false;
  if (lx.token.code == TokLParen) {
    lx.next();
    while (lx.token.code != TokRParen) {
      uint8_t t = lx.token.code;
      if (t == TokEof) return false;
      if (t == TokSemicolon) break;
      if (t == TokGet || t == TokPut) {
        bool& seen = t == TokGet ? get : put;
        if (seen) Report::errorat(msg::kAccessMethodAgain, lx.token.pos);
        seen = true;
      } else if (t != TokComma) {
        Report::errorat(msg::kAccessModifierExpected, lx.token.pos);
      }
      lx.next();
    }
    if (lx.token.code == TokRParen) lx.next();
  }
  // No access word, or no parentheses at all, asks for both accessors.
  if (!get && !put) get = put = true;
  Type type = Type::parse(lx, true, true, true);
  if (pvrc::state().stop) return false;
  if (lx.token.code != TokIdent) {
    Report::errorat(msg::kFunctionNameExpected, lx.token.pos);
    return skipstatement(lx);
  }
  std::string name = lx.token.entry->name;
  lx.next();
  if (lx.token.code != TokLParen) {
    Report::errorat(msg::kParameterListExpected, lx.token.pos);
    return skipstatement(lx);
  }
  std::vector<Type> params;
  if (!propertyparams(lx, params)) return false;
  // One place is kept for the value that put takes as well: 15 declared types and the value make
  // 16.
  if (params.size() > kMaxParams - 1) {
    Report::errorat(msg::kParameterMaximum, lx.token.pos);
    params.resize(kMaxParams - 1);
  }
  if (get) {
    auto* list = Pool::make<ParamList>();
    list->params = params;
    if (!declareaccessor("get_" + name, type.withfunction(list), false, 1)) return false;
  }
  if (put) {
    // Put gets a list of its own, since the value's type is appended to it and get must not see
    // that. For a property with one index type, get takes one argument and put two.
    auto* list = Pool::make<ParamList>();
    list->params = params;
    list->params.push_back(type);
    if (!declareaccessor("put_" + name, Type{nullptr, BaseVoid}.withfunction(list), false, 2))
      return false;
  }
  return endsemicolon(lx);
}

Symbol* Prototypes::lookup(Lexer& lx, bool& error) {
  HashEntry* e = lx.token.entry;
  if (!e) return nullptr;
  if (e->dllmark) {
    if (lx.next() != TokDot) {
      Report::errorat(msg::kDllNameDotMissing, lx.token.pos);
      error = true;
      return nullptr;
    }
    if (lx.next() != TokIdent) {
      Report::errorat(msg::kIdentifierExpected, lx.token.pos);
      error = true;
      return nullptr;
    }
    Symbol* first = symbolof(lx.token.entry);
    if (!asdll(first)) {
      Report::errornamedat(msg::kDllFunctionNameExpected, lx.token.text, lx.token.pos);
      error = true;
      return nullptr;
    }
    for (Symbol* s = first; asdll(s); s = s->hidden())
      if (std::strcmp(asdll(s)->text(), e->name) == 0) return s;
    Report::errornamedat(msg::kNotInThisDll, lx.token.text, lx.token.pos);
    error = true;
    return first;
  }
  Symbol* s = symbolof(e);
  // Unqualified use is fine while one DLL function has the name. With a second one beneath it the
  // choice is open, so the DLL must be named.
  if (asdll(s) && asdll(s->hidden())) {
    Report::errornamedat(msg::kDllMissing, lx.token.text, lx.token.pos);
    error = true;
  }
  return s;
}

std::vector<Typedefsym*>& Typedefs::list() {
  static std::vector<Typedefsym*> all;
  return all;
}

void Typedefs::reset() { list().clear(); }

bool Typedefs::declare(Lexer& lx, bool external) {
  if (lx.token.code != TokIdent) {
    Report::errorat(msg::kTypedefNameExpected, lx.token.pos);
    // Passes over a token standing in the name's place. If begin is then current, the body up to
    // end is skipped; otherwise the statement is.
    if (lx.token.code != TokBegin) lx.next();
    if (lx.token.code == TokBegin) {
      if (lx.skipto(TokEnd) == TokEof) return false;
      lx.next();
      if (lx.token.code == TokSemicolon) lx.next();
      return true;
    }
    return skipstatement(lx);
  }
  HashEntry* name = lx.token.entry;
  // Reported only; the structure is still made and bound, so its members are parsed and the end of
  // the declaration is found.
  if (name->symbol) Report::errornamedat(msg::kAlreadyDefined, name->name, lx.token.pos);
  if (list().size() >= kMaxTypedefs) {
    Report::internal("Typedefs::declare");
    return false;
  }
  auto* members = Pool::make<MemberScope>();
  auto* ts = Pool::make<Typedefsym>(external, static_cast<uint16_t>(list().size() + 1), members);
  // Listed and bound before the members are read, so that a member can name this structure, as a
  // pointer to it must. MemberScope::checktype judges such members.
  list().push_back(ts);
  SymbolHash::bind(name, ts);
  lx.next();
  if (lx.token.code != TokBegin)
    Report::errorat(msg::kBeginMissingAfterTypedef, lx.token.pos);
  else
    lx.next();
  while (lx.token.code != TokEnd) {
    if (lx.token.code == TokEof) return Lexer::unexpectedend();
    if (!members->declarelist(lx, false, false)) {
      if (lx.token.code == TokEof) Lexer::unexpectedend();
      return false;
    }
  }
  ts->setsize(members->totalsize());
  lx.next();
  if (lx.token.code == TokSemicolon) lx.next();
  return true;
}

}  // namespace pvrc::compiler
