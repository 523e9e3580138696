// Script compiler (library), compiler layer: the tables of one compile,
// Prototypes (DLL and script function prototypes in declaration order) and
// Typedefs (structure types), with the parsers of "prototype", "property"
// and "typedef" declarations.
#pragma once

#include <cstdint>
#include <vector>

#include "compiler/symbol.h"

namespace pvrc::lex {
class Lexer;
}

namespace pvrc::compiler {

class Prototypes {
 public:
  static constexpr std::size_t kMaxParams = 16;          // parameters of a prototype
  static constexpr std::size_t kMaxPrototypes = 0xFFFE;  // numbers are written as 16 bits

  // After "prototype" (the flags come from a preceding external/export).
  static bool declare(lex::Lexer& lx, bool external, bool exported);
  // After "property".
  static bool property(lex::Lexer& lx);
  // At an identifier: the function symbol it names, DLL-qualified names
  // included; the current token is the function's name afterwards.
  static Symbol* lookup(lex::Lexer& lx, bool& error);

  static std::vector<Symbol*>& list();
  static void reset();
  // Appends a prototype and returns its 1-based number (0 past the limit).
  static uint16_t add(Symbol* sym);
};

class Typedefs {
 public:
  static constexpr std::size_t kMaxTypedefs = 0xFFFE;
  // After "typedef".
  static bool declare(lex::Lexer& lx, bool external);
  static std::vector<Typedefsym*>& list();
  static void reset();
};

// Every symbol of the function kind is a Funcsym (or a class of it).
inline Dllfuncsym* asdll(Symbol* s) {
  if (!s || s->kind() != KindFunction || static_cast<Funcsym*>(s)->variety() != Funcsym::Dll)
    return nullptr;
  return static_cast<Dllfuncsym*>(s);
}
inline Scriptfuncsym* asscript(Symbol* s) {
  if (!s || s->kind() != KindFunction || static_cast<Funcsym*>(s)->variety() != Funcsym::Script)
    return nullptr;
  return static_cast<Scriptfuncsym*>(s);
}

}  // namespace pvrc::compiler
