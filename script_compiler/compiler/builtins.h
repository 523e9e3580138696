// Script compiler (library), compiler layer: the predefined names (system
// variables LAST_RESULT, NOTHING and Err; the predefined functions) built
// from their code words on first lookup, and the built-in functions SizeOf,
// Resize, Handler, HandlerEx and BindVariable with their argument rules.
#pragma once

#include <vector>

#include "base/textstring.h"
#include "compiler/operand.h"
#include "compiler/symbol.h"

namespace pvrc::compiler {

class Scope;

// A built-in function: its own id and argument rules.
class Builtin : public Funcsym {
 public:
  enum Which : uint8_t { SizeOf, Resize, Handler, HandlerEx, BindVariable };
  Builtin(const Type& t, Which which);
  bool islabelarg(int i) const override { return which_ == Handler && i == 1; }
  bool isfunctionarg(int i) const override {
    return (which_ == HandlerEx && i == 1) || (which_ == BindVariable && (i == 1 || i == 2));
  }
  // Checks argument i; false when it reported an error.
  bool checkargs(Operand& arg, int i, const char* name) override;

 private:
  Which which_;
};

namespace Predefined {
// Builds the symbol of a predefined name from its code words and binds it
// (the SymbolHash builder).
bool build(lex::HashEntry& entry, lex::DeclarationScope* scope);
// Declares LAST_RESULT, NOTHING and Err in the global scope.
bool declaresystem(Scope& global);
// The variable bound to a system-variable name, or null.
Symbol* systemvariable(const char* name);
// Installs build() as the SymbolHash builder, and the maker of macro
// records (Macrosym).
void install();
}  // namespace Predefined

namespace Builtins {
// The built-in of that name (SizeOf, Resize, Handler, HandlerEx,
// BindVariable), or null.
Funcsym* create(lex::HashEntry& entry, const Type& type);
}  // namespace Builtins

}  // namespace pvrc::compiler
