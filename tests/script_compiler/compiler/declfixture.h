// script_compiler tests: a fixture that reads top-level declarations the way
// the compile driver does (typedef, prototype, property, variables, with
// external and export prefixes) into a global scope.
#pragma once

#include <memory>

#include "compiler/prototypes.h"
#include "compiler/scope.h"
#include "lex/frontfixture.h"

namespace pvrc::testing {

class DeclTest : public FrontTest {
 protected:
  // Starts a compile: fresh tables, the system variables in a new global
  // scope, the source open.
  void start(const std::string& source, const std::string& name = "main.rul") {
    compiler::FrontEnd::reset();
    global = std::make_unique<compiler::Scope>(false);
    for (const char* n : {"LAST_RESULT", "NOTHING", "Err"})
      ASSERT_NE(lex::SymbolHash::lookup(n, global.get()), nullptr);
    open(source, name);
    lx.next();
  }
  // Top-level declarations until the end of input.
  bool declarations() {
    using namespace lex;
    while (lx.token.code != TokEof) {
      // Every declaration must get past at least one token.
      SourcePos before = lx.token.pos;
      uint8_t code = lx.token.code;
      bool external = false, exported = false;
      if (lx.token.code == TokExport) {
        external = exported = true;
        lx.next();
      } else if (lx.token.code == TokExternal) {
        external = true;
        lx.next();
      }
      bool ok;
      switch (lx.token.code) {
        case TokTypedef:
          lx.next();
          ok = compiler::Typedefs::declare(lx, external);
          break;
        case TokPrototype:
          lx.next();
          ok = compiler::Prototypes::declare(lx, external, exported);
          break;
        case TokProperty:
          lx.next();
          ok = compiler::Prototypes::property(lx);
          break;
        default:
          ok = global->declarelist(lx, external, false);
          break;
      }
      if (!ok) return false;
      if (lx.token.code == code && lx.token.pos.line == before.line &&
          lx.token.pos.column == before.column && lx.token.pos.file == before.file) {
        ADD_FAILURE() << "no progress at line " << before.line << " column " << before.column;
        return false;
      }
    }
    return true;
  }
  bool declare(const std::string& source) {
    start(source);
    return declarations();
  }
  compiler::Symbol* sym(const char* name) {
    lex::HashEntry* e = lex::SymbolHash::find(name);
    return compiler::symbolof(e);
  }

  std::unique_ptr<compiler::Scope> global;
};

}  // namespace pvrc::testing
