// Script compiler (library), compiler layer: scopes, numbering of variables
// by class, temporaries and the variable declaration parser.
//   declaration -> type name [ "[" size "]" ] [ "(" [count] ")" ]
//                  { "," name ... } ";"
#include "compiler/scope.h"

#include <bit>
#include <cstring>
#include <string>

#include "base/msgid.h"
#include "compiler/emit.h"
#include "lex/lexer.h"
#include "lex/pool.h"
#include "objfile/objwriter.h"

namespace pvrc::compiler {

using namespace lex;

// Keeps the names and variable numbers of one scope, parses declarations into it and hands out its
// temporaries. declarelist reads a type and its names, and declares those that pass check and
// checktype; in Scope, declare makes the symbol, gets a number from slot and binds the name, while
// MemberScope merely collects fields. gettemp and freetemp manage three pools of temporaries per
// scope, which are numbered through slot too. A finished function's scope goes through close,
// which restores hidden names, and may then be emptied for another function if reusable allows it.
VariantEntry Scope::variantentry(const Type& type) {
  switch (type.headkind()) {
    case ModArray: {
      Type element = type.rest();
      const uint16_t elements = element.isnumeric()  ? objfile::kArrayOfNumbers
                                : element.isstring() ? objfile::kArrayOfStrings
                                                     : objfile::kArrayOfVariants;
      return {static_cast<uint16_t>(objfile::kVariantArray + elements),
              static_cast<uint16_t>(type.chain->value)};
    }
    case ModObject:
      return {objfile::kVariantStructure, objfile::kNoTypedef};
    case ModStructure: {
      Typedefsym* s = type.chain->structure;
      // Typedef numbers start at 1 but the entry counts from 0, so the first typedef is written as
      // 0.
      return {objfile::kVariantStructure, static_cast<uint16_t>(s ? s->index() - 1 : 0)};
    }
    default:
      return {objfile::kVariantPlain, objfile::kNoTypedef};
  }
}

Scope::Class Scope::classof(const Type& type) {
  if (type.isnumeric()) return kNumbers;
  if (type.isaggregate()) return kVariants;
  return kStrings;
}

// Numbers start at 1 in each class separately: after two numbers and one string, the next number
// gets 3 and the next string 2. A result of 0 means that the class is full; the limit has been
// reported and nothing was added.
uint16_t Scope::slot(Symbol* sym, const Type& type) {
  const uint32_t most = local ? kMaxLocalSlots : kMaxSlots;
  const char* const where = local ? " in one function" : " in one scope";
  std::size_t index;
  switch (classof(type)) {
    case kNumbers:
      if (numbers >= most)
        return Report::limit(std::string("number variables") + where, most), 0;
      index = ++numbers;
      break;
    case kVariants:
      if (variants.size() >= most)
        return Report::limit(std::string("array, structure, OBJECT and VARIANT variables") + where,
                             most),
               0;
      variants.push_back(variantentry(type));
      index = variants.size();
      break;
    default:
      if (strings.size() >= most)
        return Report::limit(std::string("string variables") + where, most), 0;
      strings.push_back(static_cast<uint16_t>(type.size()));
      index = strings.size();
      break;
  }
  if (sym && sym->isexternal()) externals.push_back(sym);
  return static_cast<uint16_t>(index);
}

// A global scope refuses a name that is bound at all. A function's scope refuses its own locals,
// functions and other kinds too, but not a global variable.
bool Scope::check(HashEntry* entry, const SourcePos& pos) {
  Symbol* s = symbolof(entry);
  if (!s) return true;
  // A local may hide a global variable for the function's duration.
  if (local && s->kind() == KindVariable && !s->islocal()) return true;
  Report::errornamedat(msg::kAlreadyDefined, entry->name, pos);
  return false;
}

bool Scope::checktype(HashEntry*, const Type&, const SourcePos&) { return true; }

Symbol* Scope::declare(HashEntry* entry, const Type& type, bool external) {
  Datasym* d;
  if (spare.empty()) {
    d = Pool::make<Datasym>(type, local, external);
  } else {
    // Reuses the record of a variable that empty put aside, instead of taking another from the
    // pool.
    d = Pool::remake(spare.back(), type, local, external);
    spare.pop_back();
  }
  uint16_t index = slot(d, type);
  if (!index) return nullptr;
  d->setindex(index);
  SymbolHash::bind(entry, d);
  variables.push_back(d);
  return d;
}

Labelsym* Scope::addlabel(HashEntry* entry) {
  auto* l = Pool::make<Labelsym>(local);
  SymbolHash::bind(entry, l);
  labels.push_back(l);
  return l;
}

// Undefined labels are reported for global and local scopes alike, but only a function's names are
// unbound; global ones stay bound.
void Scope::close() {
  for (Labelsym* l : labels)
    if (!l->defined()) Report::errornamed(msg::kUndefinedLabel, l->name());
  if (!local) return;
  auto unbind = [](Symbol* s) {
    // Skips a symbol that its entry no longer points at, so that another symbol's binding is not
    // undone.
    if (s && s->entry && s->entry->symbol == s) SymbolHash::unlink(s->entry, false);
  };
  // Newest first, so that names hidden twice come back in order.
  for (auto it = labels.rbegin(); it != labels.rend(); ++it) unbind(*it);
  for (auto& pool : pools)
    for (auto it = pool.temps.rbegin(); it != pool.temps.rend(); ++it) unbind(*it);
  for (auto it = variables.rbegin(); it != variables.rend(); ++it) unbind(*it);
}

void Scope::releasetables() {
  // Swapping with an empty vector gives the storage back, which clear would not do; empty uses
  // clear, so the next function finds the capacity still there.
  std::vector<Symbol*>().swap(variables);
  std::vector<Labelsym*>().swap(labels);
  std::vector<uint16_t>().swap(strings);
  std::vector<VariantEntry>().swap(variants);
  std::vector<Symbol*>().swap(externals);
  std::vector<Datasym*>().swap(spare);
  for (auto& pool : pools) std::vector<Tempsym*>().swap(pool.temps);
}

// Refuses while a temporary is held, since empty forgets the pools and its slot would be given out
// anew.
bool Scope::reusable() const {
  for (const auto& pool : pools)
    if (pool.inuse) return false;
  return local;
}

void Scope::empty() {
  // Every variable was declared here, unbound by close and named by
  // nothing else now.
  for (Symbol* v : variables) spare.push_back(static_cast<Datasym*>(v));
  variables.clear();
  labels.clear();
  numbers = 0;
  strings.clear();
  variants.clear();
  externals.clear();
  for (auto& pool : pools) {
    pool.temps.clear();
    pool.inuse = 0;
  }
}

bool Scope::declarelist(Lexer& lx, bool external, bool nostructure) {
  if (!Type::starts(lx.token.code)) {
    // No declaration at all: every call must get past at least one token.
    if (lx.token.code == TokEof) return false;
    Report::errorat(msg::kTypeExpected, lx.token.pos);
    if (lx.skipto(TokSemicolon) == TokEof) return false;
    lx.next();
    return true;
  }
  Type base = Type::parse(lx, nostructure, true, true);
  bool first = true;
  for (;;) {
    uint8_t t = lx.token.code;
    if (t == TokSemicolon) {
      lx.next();
      return true;
    }
    if (t == TokEnd) return true;
    if (t == TokEof) return false;
    if (!first) {
      if (t != TokComma) {
        Report::errorat(msg::kCommaOrSemicolonExpected, lx.token.pos);
        if (lx.skipto(TokComma, TokSemicolon, TokEnd) == TokEof) return false;
        continue;
      }
      t = lx.next();
    }
    first = false;
    if (t != TokIdent) {
      Report::errorat(msg::kIdentifierExpected, lx.token.pos);
      // A token that can end the list is left for the tests at the top of the loop; another is
      // passed over, so that the loop moves on.
      if (t != TokSemicolon && t != TokEnd && t != TokEof) lx.next();
      continue;
    }
    HashEntry* entry = lx.token.entry;
    SourcePos pos = lx.token.pos;
    bool ok = check(entry, pos);
    // A fresh copy for each name: in a list such as a[20], b the size belongs to a alone.
    Type type = base;
    lx.next();
    if (lx.token.code == TokLBracket) {
      lx.next();
      bool error = false;
      int32_t size = ConstExpr::evaluate(lx, error, true);
      if (lx.token.code != TokRBracket) {
        // With error set the expression has already failed, so a second message is spared.
        if (!error) Report::errorat(msg::kClosingParenExpected, lx.token.pos);
        if (lx.skipto(TokComma, TokSemicolon, TokRBracket) == TokEof) return false;
      }
      if (lx.token.code == TokRBracket) lx.next();
      if (!error) {
        // Sizes start at 1, while the element count further down may be 0, which is also what
        // empty parentheses give.
        if (size < 1 || size > kMaxSize) {
          Report::errorat(msg::kInvalidSize, pos);
          ok = false;
        } else if (!type.isstring()) {
          Report::errorat(msg::kStringVariableExpected, pos);
          ok = false;
        } else if (!type.addstringsize(static_cast<uint32_t>(size))) {
          return false;
        }
      } else {
        ok = false;
      }
    }
    if (lx.token.code == TokLParen) {
      lx.next();
      bool error = false;
      int32_t count = 0;
      if (lx.token.code != TokRParen) count = ConstExpr::evaluate(lx, error, true);
      if (lx.token.code != TokRParen) {
        if (!error) Report::errorat(msg::kClosingParenMissing, lx.token.pos);
        if (lx.skipto(TokComma, TokSemicolon, TokRParen) == TokEof) return false;
      }
      if (lx.token.code == TokRParen) lx.next();
      if (!error) {
        if (count < 0 || count > kMaxSize) {
          Report::errorat(msg::kInvalidSize, pos);
          ok = false;
        } else {
          // Applied after the string size, so that a[20](5) is an array of 5 strings of size 20.
          type = type.with(ModArray, static_cast<uint32_t>(count));
        }
      } else {
        ok = false;
      }
    }
    if (pvrc::state().stop) return false;
    // A refused name is left out, but its brackets have been read by now, so the rest of the list
    // can still be parsed.
    if (ok && checktype(entry, type, pos)) {
      if (!declare(entry, type, external) && pvrc::state().stop) return false;
    }
  }
}

// MemberScope: the members of one structure, found by name, never bound.

bool MemberScope::check(HashEntry* entry, const SourcePos& pos) {
  // Compares entries instead of asking for a binding, as members are not bound: a member may share
  // its name with a global or with a member of another structure.
  for (Symbol* s : variables)
    if (s->entry == entry) {
      Report::errornamedat(msg::kMemberAlreadyDefined, entry->name, pos);
      return false;
    }
  return true;
}

bool MemberScope::checktype(HashEntry*, const Type& type, const SourcePos& pos) {
  if (type.isstring() && !type.find(ModStringSize)) {
    Report::errorat(msg::kTypedefStringSize, pos);
    return false;
  }
  // A structure that held itself would have no finite size; through a pointer it may refer to
  // itself.
  if (owner && type.headkind() != ModPointer && type.structure() == owner) {
    Report::errorat(msg::kTypedefContainsItself, pos);
    return false;
  }
  return true;
}

Symbol* MemberScope::declare(HashEntry* entry, const Type& type, bool) {
  auto* f = Pool::make<Fieldsym>(type, entry);
  variables.push_back(f);
  return f;
}

Fieldsym* MemberScope::find(const char* name) const {
  for (Symbol* s : variables)
    if (std::strcmp(s->name(), name) == 0) return static_cast<Fieldsym*>(s);
  return nullptr;
}

// A plain sum of the member sizes; a structure without members gives 0.
int32_t MemberScope::totalsize() const {
  int32_t total = 0;
  for (Symbol* s : variables) total += s->size();
  return total;
}

// Temporaries.

namespace {
// The result indexes pools, kPrefixes and kTempsWhat alike, so their orders must agree. -1 marks a
// type that has no temporaries.
int poolof(uint16_t base) {
  switch (base) {
    case BaseNumber:
      return 0;
    case BaseString:
      return 1;
    case BaseVariant:
      return 2;
    default:
      return -1;
  }
}
constexpr const char* kPrefixes[] = {"__SV__", "__SSV__", "__VSV__"};
constexpr const char* kTempsWhat[] = {
    "number values held at once in one expression (call results nested in arguments)",
    "string values held at once in one expression (call results nested in arguments)",
    "variant values held at once in one expression (call results nested in arguments)"};
}  // namespace

// Takes the lowest free temporary already made, and makes a new one only when none is free. The
// holder gives it back with freetemp; null means failure.
Tempsym* gettemp(Scope& scope, uint16_t base) {
  int p = poolof(base);
  if (p < 0) {
    Report::internal("gettemp 1");
    return nullptr;
  }
  auto& pool = scope.pools[p];
  // The first free one of those made (their bits are the low ones).
  if (uint32_t free = ~pool.inuse; free != 0) {
    auto i = static_cast<std::size_t>(std::countr_zero(free));
    // A bit past the end belongs to a temporary not yet made. With two made and both in use, inuse
    // is 3, i is 2 and a third is made below.
    if (i < pool.temps.size()) {
      pool.inuse |= 1u << i;
      return pool.temps[i];
    }
  }
  // A source that holds more values of a kind at once (call results
  // nested in the arguments of calls) passes a limit of the compiler.
  if (pool.temps.size() >= Scope::kMaxTemps) {
    Report::limit(kTempsWhat[p], Scope::kMaxTemps);
    return nullptr;
  }
  auto number = static_cast<uint16_t>(pool.temps.size() + 1);
  // The prefix and the number in two digits (at most kMaxTemps).
  static_assert(Scope::kMaxTemps <= 99);
  char name[16];
  std::size_t n = std::strlen(kPrefixes[p]);
  std::memcpy(name, kPrefixes[p], n);
  // Number 3 of the first pool becomes __SV__03.
  name[n] = static_cast<char>('0' + number / 10);
  name[n + 1] = static_cast<char>('0' + number % 10);
  name[n + 2] = 0;
  HashEntry* entry = SymbolHash::lookup(name);
  if (!entry) return nullptr;
  auto* t = Pool::make<Tempsym>(base, scope.local, number, &scope);
  uint16_t index = scope.slot(t, Type{nullptr, base});
  if (!index) return nullptr;
  t->setindex(index);
  SymbolHash::bind(entry, t);
  // The size before push_back is the new one's index, so number 3 sets bit 2, the bit that
  // freetemp clears.
  pool.inuse |= 1u << pool.temps.size();
  pool.temps.push_back(t);
  return t;
}

bool freetemp(Tempsym* temp) {
  if (!temp || temp->number() == 0 || !temp->owner) {
    Report::internal("freetemp 1");
    return false;
  }
  int p = poolof(temp->type().base());
  if (p < 0) {
    Report::internal("freetemp 2");
    return false;
  }
  // Pool 2 holds the variants, whose release goes to Emit before the slot is marked free for
  // others.
  if (p == 2) Emit::releasetemps(temp);
  // A temporary of a scope since emptied for another function is no longer
  // its own: its bit belongs to the new temporary of that number.
  auto& pool = temp->owner->pools[p];
  if (temp->number() <= pool.temps.size() && pool.temps[temp->number() - 1] == temp)
    pool.inuse &= ~(1u << (temp->number() - 1));
  return true;
}

}  // namespace pvrc::compiler
