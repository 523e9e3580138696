// Script compiler (library), compiler layer: Compiler, the compile driver of
// one source file (declarations, functions, the main program, the end of
// compile checks and the object file's tables) and the statement compiler
// that turns statements into actions and code blocks.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "base/textstring.h"
#include "compiler/operand.h"

namespace pvrc::lex {
class Lexer;
}
namespace pvrc::objfile {
class DebugCollector;
}

namespace pvrc::compiler {

// PvrcCompile's road: compiles one source file into an object file. Paths
// are absolute; the debug path is derived from the object path. Busy, stop
// and counters are set up by PvrcCompile before the call. May throw; however
// the compile ends, no object of it is left half-made and no source stays
// open.
void compilefile(const TextString& source, const TextString& object, const TextString& debug,
                 uint32_t flags);

// Where a forward jump's distance lies and the block count at the jump.
struct Patch {
  uint32_t offset = 0;
  uint32_t count = 0;
};

class Compiler {
 public:
  // The whole compile of one file.
  static void compile(const char* source, const char* object, uint32_t flags);

  explicit Compiler(lex::Lexer& lx) : lx_(lx) {}

  // Compiles the statement at the current token; false when the compile
  // must end.
  bool statement();
  // Starts a new block and patches the forward distance at the record.
  bool resolve(const Patch& p);
  // Action 4: to target (a block number) when the condition is false; a
  // forward jump (target < 0) records its patch.
  bool condjump(int64_t target, Operand& cond, Patch* patch);
  // Action 5 to a block (target >= 0) or forward (patch recorded).
  bool jump(int64_t target, Patch* patch);

  // Top level.
  bool declarations();
  bool program(bool record);
  bool function();

  objfile::DebugCollector* collector = nullptr;

 private:
  // A function definition, step by step (function()).
  struct FunctionHead {
    Scriptfuncsym* function = nullptr;
    lex::HashEntry* entry = nullptr;
    SourcePos pos{};
  };
  FunctionHead functionhead(bool& result);
  std::optional<bool> parameters(Scope& local, const FunctionHead& head);
  std::optional<bool> localdeclarations(Scope& local);
  bool functionbody(Scope& local, const FunctionHead& head);
  void leavefunction(Scope& local);

  bool endstatement();
  bool skipstatement();
  // Statements up to one of the given tokens (0 ends the set).
  bool body(const uint8_t* until);
  bool labelstatement(lex::HashEntry* entry);
  bool identstatement();
  bool callstatement();
  bool setstatement();
  bool ifstatement();
  bool switchstatement();
  bool caselabels(Operand& value, Patch& skip);
  bool whilestatement();
  bool forstatement();
  bool repeatstatement();
  bool trystatement();
  bool returnstatement();
  bool gotostatement();
  bool misplaced(int id);
  bool condition(Operand& cond);
  bool putsimple(uint16_t opcode);
  bool abandon(Operand& target, Operand& value);

  lex::Lexer& lx_;
  uint32_t statements_ = 0;  // statements begun (tells empty switch sections)
};

}  // namespace pvrc::compiler
