// Script compiler (library), compiler layer: Type, the descriptor of a value
// type: a base type in the low 4 bits of its flags and a chain of modifiers
// (pointer, by reference, array, function, structure, object, string size),
// outermost first. Includes the lexer's interface only.
#pragma once

#include <cstdint>
#include <vector>

namespace pvrc::lex {
class Lexer;
}

namespace pvrc::compiler {

class Typedefsym;
struct ParamList;

// ORDER BASETYPE
enum Base : uint16_t {
  BaseNone = 0,
  BaseChar = 1,
  BaseShort = 2,
  BaseInt = 3,
  BaseNumber = 4,
  BaseString = 5,
  BaseBool = 6,
  BaseHwnd = 7,
  BaseVoid = 8,
  BaseVariant = 9,
  BaseBinary = 10,
  BaseWstring = 11,
};

// ORDER MODIFIER
enum Mod : uint16_t {
  ModPointer = 1,
  ModByref = 2,
  ModArray = 3,
  ModFunction = 4,
  ModStructure = 6,
  ModObject = 7,
  ModStringSize = 8,
};

struct TypeNode {
  const TypeNode* next = nullptr;
  uint16_t kind = 0;                  // low 4 bits: Mod
  uint32_t value = 0;                 // array count, string size
  const ParamList* params = nullptr;  // ModFunction
  Typedefsym* structure = nullptr;    // ModStructure
};

struct Type {
  const TypeNode* chain = nullptr;
  uint16_t flags = 0;

  uint16_t base() const { return flags & 0x0F; }
  uint16_t headkind() const { return chain ? (chain->kind & 0x0F) : 0; }

  bool isnumeric() const;
  bool isaggregate() const;
  bool isstring() const;  // base 5, 10 or 11 without an array head
  int32_t size() const;
  static bool equal(const Type& a, const Type& b);

  // A new type with one more modifier at its head (the rest is shared).
  Type with(uint16_t kind, uint32_t value = 0) const;
  Type withfunction(const ParamList* params) const;
  Type withstructure(Typedefsym* s) const;
  // The type without its head modifier.
  Type rest() const { return Type{chain ? chain->next : nullptr, flags}; }
  // The type without a by-reference head.
  Type unref() const { return headkind() == ModByref ? rest() : *this; }
  // Adds the string-size modifier; on a non-string type this is the
  // internal error "Type::addstringsize".
  bool addstringsize(uint32_t size);
  // The first modifier of a kind, or null.
  const TypeNode* find(uint16_t kind) const;
  Typedefsym* structure() const;

  // Whether a token can start a type (a type keyword or an identifier).
  static bool starts(uint8_t token);
  // Reads a type at the current token (Type::parse); see the parser.
  static Type parse(lex::Lexer& lx, bool nostructure, bool novoid, bool nobinary);

  // The shared object node at the head of the OBJECT type.
  static const TypeNode* objectnode();
};

// Inline: asked of every operand an action writes.
inline bool Type::isnumeric() const {
  if (headkind() == ModPointer) return true;
  if (chain) return false;
  switch (base()) {
    case BaseChar:
    case BaseShort:
    case BaseInt:
    case BaseNumber:
    case BaseBool:
    case BaseHwnd:
      return true;
    default:
      return false;
  }
}

inline bool Type::isaggregate() const {
  if (headkind() == ModArray) return true;
  return headkind() != ModPointer && base() == BaseVariant;
}

inline bool Type::isstring() const {
  uint16_t b = base();
  return (b == BaseString || b == BaseBinary || b == BaseWstring) && headkind() != ModArray;
}

struct ParamList {
  std::vector<Type> params;
  uint16_t count() const { return static_cast<uint16_t>(params.size()); }
  Type param(std::size_t i) const { return i < params.size() ? params[i] : Type{}; }
};

}  // namespace pvrc::compiler
