// Script compiler (library), compiler layer: Type tests, sizes, equality,
// modifiers and the type parser.
#include "compiler/type.h"

#include "base/msgid.h"
#include "compiler/symbol.h"
#include "lex/lexer.h"
#include "lex/pool.h"

namespace pvrc::compiler {

namespace {
// Builds, measures, compares and parses value types, each a base in the flags plus a linked chain
// of modifiers. Adding a modifier puts a node in front of the existing chain, so types share tails
// and a linked node must stay unchanged. Parsing turns a keyword directly into a type, but takes
// structures and prototypes from the symbol bound to the name. Size and equality are then worked
// out from the chain.
const TypeNode kPointerNode{nullptr, ModPointer, 0, nullptr, nullptr};
const TypeNode kObjectNode{nullptr, ModObject, 0, nullptr, nullptr};

}  // namespace

const TypeNode* Type::objectnode() { return &kObjectNode; }

const TypeNode* Type::find(uint16_t kind) const {
  for (const TypeNode* n = chain; n; n = n->next)
    if ((n->kind & 0x0F) == kind) return n;
  return nullptr;
}

// Searches the whole chain, so a pointer to a structure gives its structure too.
Typedefsym* Type::structure() const {
  const TypeNode* n = find(ModStructure);
  return n ? n->structure : nullptr;
}

// The head modifier decides first: a structure gives its symbol's size, while a pointer to it
// falls through to 4.
int32_t Type::size() const {
  switch (headkind()) {
    case ModStructure:
      return chain->structure ? chain->structure->size() : 0;
    case ModFunction:
      return -1;
    // The element count, not a byte total: an array of 10 gives 10.
    case ModArray:
      return static_cast<int32_t>(chain->value);
    default:
      break;
  }
  if (isstring()) {
    // A string without a size node gives 0.
    const TypeNode* n = find(ModStringSize);
    return n ? static_cast<int32_t>(n->value) : 0;
  }
  return 4;
}

bool Type::equal(const Type& a, const Type& b) {
  if (a.base() != b.base()) return false;
  const TypeNode* x = a.chain;
  const TypeNode* y = b.chain;
  for (;;) {
    // String sizes are not compared.
    while (x && (x->kind & 0x0F) == ModStringSize) x = x->next;
    while (y && (y->kind & 0x0F) == ModStringSize) y = y->next;
    // At least one chain has ended here, so this is true only when both have.
    if (!x || !y) return x == y;
    uint16_t k = x->kind & 0x0F;
    if (k != (y->kind & 0x0F)) return false;
    if (k == ModArray && x->value != y->value) return false;
    if (k == ModStructure && x->structure != y->structure) return false;
    if (k == ModFunction) {
      // A missing parameter list matches only another missing one; otherwise counts and then types
      // are compared, recursively.
      if (!x->params || !y->params) return x->params == y->params;
      if (x->params->count() != y->params->count()) return false;
      for (std::size_t i = 0; i < x->params->count(); ++i)
        if (!equal(x->params->params[i], y->params->params[i])) return false;
    }
    x = x->next;
    y = y->next;
  }
}

Type Type::with(uint16_t kind, uint32_t value) const {
  if (kind == ModPointer && value == 0) {
    // The shared node has no tail; a pointer over a chain needs its own.
    if (!chain) return Type{&kPointerNode, flags};
  }
  TypeNode* n = lex::Pool::make<TypeNode>();
  // The old chain becomes the tail, so the type this was called on is unchanged.
  n->next = chain;
  n->kind = kind;
  n->value = value;
  return Type{n, flags};
}

Type Type::withfunction(const ParamList* params) const {
  TypeNode* n = lex::Pool::make<TypeNode>();
  n->next = chain;
  n->kind = ModFunction;
  n->params = params;
  return Type{n, flags};
}

Type Type::withstructure(Typedefsym* s) const {
  TypeNode* n = lex::Pool::make<TypeNode>();
  n->next = chain;
  n->kind = ModStructure;
  n->structure = s;
  return Type{n, flags};
}

// The new size goes in front of an earlier one and find stops at the first, so adding 20 after 10
// makes size() return 20. An array of strings is refused, since isstring() is false for it.
bool Type::addstringsize(uint32_t size) {
  if (!isstring()) {
    Report::internal("Type::addstringsize");
    return false;
  }
  *this = with(ModStringSize, size);
  return true;
}

bool Type::starts(uint8_t token) {
  using namespace lex;
  switch (token) {
    // Any identifier is accepted here; parse reports the error if it names neither a structure nor
    // a prototype.
    case TokIdent:
    case TokChar:
    case TokShort:
    case TokInt:
    case TokLong:
    case TokNumberType:
    case TokPointer:
    case TokStringType:
    case TokBool:
    case TokHwnd:
    case TokVariant:
    case TokObject:
    case TokWstring:
    case TokVoid:
    case TokBinary:
      return true;
    default:
      return false;
  }
}

// type -> keyword | STRUCT [POINTER] | PROTOTYPE POINTER
Type Type::parse(lex::Lexer& lx, bool nostructure, bool novoid, bool nobinary) {
  using namespace lex;
  // Returned after an error so that the caller still gets a usable type.
  const Type number{nullptr, BaseNumber};
  Type t{nullptr, BaseNone};
  switch (lx.token.code) {
    case TokChar:
      t.flags = BaseChar;
      break;
    case TokShort:
      t.flags = BaseShort;
      break;
    case TokInt:
      t.flags = BaseInt;
      break;
    case TokLong:
    case TokNumberType:
      t.flags = BaseNumber;
      break;
    case TokPointer:
      // The pointer head makes isnumeric() true, whatever the base.
      t = Type{&kPointerNode, BaseNumber};
      break;
    case TokStringType:
      t.flags = BaseString;
      break;
    case TokBool:
      t.flags = BaseBool;
      break;
    case TokHwnd:
      t.flags = BaseHwnd;
      break;
    case TokVariant:
      t.flags = BaseVariant;
      break;
    case TokObject:
      // With an object head over the variant base, the type counts as an aggregate.
      t = Type{&kObjectNode, BaseVariant};
      break;
    case TokWstring:
      t.flags = BaseWstring;
      break;
    case TokVoid:
      if (novoid) {
        Report::errorat(msg::kTypeNotValidHere, lx.token.pos);
        t = number;
      } else {
        t.flags = BaseVoid;
      }
      break;
    case TokBinary:
      if (nobinary) {
        Report::errorat(msg::kTypeNotValidHere, lx.token.pos);
        t = number;
      } else {
        t.flags = BaseBinary;
      }
      break;
    case TokIdent: {
      Symbol* sym = symbolof(lx.token.entry);
      // Kept because next() moves past the name before the errors below are reported.
      SourcePos pos = lx.token.pos;
      if (sym && sym->kind() == KindStructure) {
        lx.next();
        if (lx.token.code == TokPointer) {
          lx.next();
          return sym->type();  // pointer to the structure
        }
        if (nostructure) {
          Report::errorat(msg::kTypedefObjectNotAllowed, pos);
          return number;
        }
        // Drops the pointer head that the structure's symbol carries.
        return sym->type().rest();
      }
      if (sym && sym->kind() == KindFunction && sym->type().headkind() == ModFunction) {
        lx.next();
        if (lx.token.code == TokPointer) {
          lx.next();
          // The symbol's type has the function at its head, so the pointer goes on top.
          return sym->type().with(ModPointer);
        }
        Report::errorat(msg::kFunctionPointerDirect, pos);
        return number;
      }
      Report::errorat(msg::kTypedefNameExpected, pos);
      lx.next();
      return number;
    }
    default:
      // The token is not consumed, so the caller still sees it.
      Report::errorat(msg::kTypeExpected, lx.token.pos);
      return number;
  }
  // Steps over the single keyword; the identifier branches have already advanced and returned.
  lx.next();
  return t;
}

}  // namespace pvrc::compiler
