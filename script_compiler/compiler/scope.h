// Script compiler (library), compiler layer: Scope, the variables of the
// global scope or of one function body with their numbering per class
// (numbers, strings, variants), the labels, the externals and the pools of
// temporaries; MemberScope, the members of one structure type; and the
// parser of variable declarations.
#pragma once

#include <cstdint>
#include <vector>

#include "base/report.h"
#include "base/sourcepos.h"
#include "base/state.h"
#include "compiler/symbol.h"

namespace pvrc::lex {
class Lexer;
}

namespace pvrc::compiler {

struct VariantEntry {
  uint16_t code;
  uint16_t extra;
};

class Scope : public lex::DeclarationScope {
 public:
  static constexpr uint32_t kMaxSlots = 0xFFFE;  // indices are written as 16 bits
  // A function's variable is written as -100 - index in a signed 16-bit
  // operand: the last that fits is -32768 (a larger index would read as a
  // positive operand, a global).
  static constexpr uint32_t kMaxLocalSlots = 32768 - 100;
  static constexpr int kMaxTemps = 32;           // per pool: one bit each in a 32-bit mask
  static constexpr int32_t kMaxSize = 65534;     // string sizes and array counts

  explicit Scope(bool local) : local(local) {}
  virtual ~Scope() = default;
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;

  // The three operations the declaration parser calls, in this order.
  virtual bool check(lex::HashEntry* entry, const SourcePos& pos);
  virtual bool checktype(lex::HashEntry* entry, const Type& type, const SourcePos& pos);
  virtual Symbol* declare(lex::HashEntry* entry, const Type& type, bool external);

  // The classes of variables, each numbered on its own from 1: numbers,
  // strings and variants (the order of the temporaries' pools).
  enum Class { kNumbers = 0, kStrings = 1, kVariants = 2 };
  static Class classof(const Type& type);
  // The 1-based index of a symbol of this type within its class; 0 after
  // the fatal 8520 for a scope past its limit of one class (0xFFFE,
  // kMaxLocalSlots in a function).
  uint16_t slot(Symbol* sym, const Type& type);
  // Parses one variable declaration: a type, then names with optional
  // "[size]" and "(count)" up to ";" (or "end" in a structure).
  bool declarelist(lex::Lexer& lx, bool external, bool nostructure);
  // A label of this scope (undefined until Labelsym::setvalue).
  Labelsym* addlabel(lex::HashEntry* entry);
  // End of the scope: undefined labels report 8016; a local scope unbinds
  // its labels, variables and temporaries.
  void close();
  // After close: the lists' memory goes back to the heap, for the next
  // function's scope (the records stay in the pool; a temporary still
  // names this scope for its in-use bit).
  void releasetables();
  // After close, when no temporary is in use: the scope as new, its lists
  // keeping their room, for the next function. The temporaries it had stay
  // in the pool and no longer belong to it (freetemp leaves it alone).
  bool reusable() const;
  // The variables' records go to spare, for declare to make again: a new
  // record for every local of every function would take fresh pages, each
  // costing more than the statements that fill it.
  void empty();

  static VariantEntry variantentry(const Type& type);

  bool local;
  std::vector<Symbol*> variables;  // in declaration order
  std::vector<Labelsym*> labels;
  uint16_t numbers = 0;
  std::vector<uint16_t> strings;       // declared sizes, by string index - 1
  std::vector<VariantEntry> variants;  // by variant index - 1
  std::vector<Symbol*> externals;
  std::vector<Datasym*> spare;  // records of an emptied scope's variables
  struct TempPool {
    std::vector<Tempsym*> temps;
    uint32_t inuse = 0;
  };
  TempPool pools[3];  // numbers, strings, variants
};

class MemberScope : public Scope {
 public:
  explicit MemberScope(Typedefsym* owner = nullptr) : Scope(false), owner(owner) {}
  bool check(lex::HashEntry* entry, const SourcePos& pos) override;
  bool checktype(lex::HashEntry* entry, const Type& type, const SourcePos& pos) override;
  Symbol* declare(lex::HashEntry* entry, const Type& type, bool external) override;
  Fieldsym* find(const char* name) const;
  int32_t totalsize() const;
  Typedefsym* owner;
};

// A free temporary of the pool of the base type (4 numbers, 5 strings,
// 9 variants), made when all are in use; null after an internal error.
Tempsym* gettemp(Scope& scope, uint16_t base);
// Gives a temporary back to its pool; an aggregate one is queued for its
// release action first.
bool freetemp(Tempsym* temp);

}  // namespace pvrc::compiler
