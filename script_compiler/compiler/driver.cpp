// Script compiler (library), compiler layer: the compile driver. It reads a
// source file's declarations, function definitions and main program, runs
// the end-of-compile checks and has the object writer write the tables, or
// deletes the object file after errors or a stop.
//   source   -> { declarations | "declare" | function | program }
//   function -> "function" [type] name "(" [names] ")" { declaration }
//               "begin" { statement } "end" ";"
//   program  -> "program" { statement } "endprogram"
#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "base/heap.h"
#include "base/msgid.h"
#include "base/report.h"
#include "base/state.h"
#include "compiler/builtins.h"
#include "compiler/compiler.h"
#include "compiler/emit.h"
#include "compiler/frontend.h"
#include "compiler/prototypes.h"
#include "compiler/scope.h"
#include "files/versioninfo.h"
#include "lex/lexer.h"
#include "lex/pool.h"
#include "lex/sourcereader.h"
#include "objfile/debuginfo.h"
#include "objfile/objwriter.h"
#include "platform/stagedfile.h"

namespace pvrc::compiler {

using namespace lex;
namespace ActionFile = objfile::ActionFile;

namespace {

constexpr const char* kLoaderName = "__LoadParvScriptString";
constexpr const char* kVersionMacro = "_PARVSCRIPT_VER";
// The program that loaded the library: its version makes _PARVSCRIPT_VER.
constexpr const char* kHostExecutable = "/proc/self/exe";

// "program": a void script function without parameters, external and
// exported, whose value records the main program's first block.
Scriptfuncsym* declareprogram() {
  HashEntry* e = SymbolHash::lookup("program");
  if (!e) return nullptr;
  auto* params = Pool::make<ParamList>();
  auto number = static_cast<uint16_t>(Prototypes::list().size() + 1);
  auto* f = Pool::make<Scriptfuncsym>(Type{nullptr, BaseVoid}.withfunction(params), false, true,
                                      true, number, 0);
  if (!Prototypes::add(f)) return nullptr;
  SymbolHash::bind(e, f);
  return f;
}

// __LoadParvScriptString(string): the loader of "@" names.
Scriptfuncsym* predeclare() {
  HashEntry* e = SymbolHash::lookup(kLoaderName);
  if (!e) return nullptr;
  auto* params = Pool::make<ParamList>();
  params->params.push_back(Type{nullptr, BaseString});
  auto number = static_cast<uint16_t>(Prototypes::list().size() + 1);
  auto* f = Pool::make<Scriptfuncsym>(Type{nullptr, BaseString}.withfunction(params), false, true,
                                      false, number, 0);
  if (!Prototypes::add(f)) return nullptr;
  SymbolHash::bind(e, f);
  return f;
}

void versionmacro() {
  parv::version_info info;
  std::array<uint16_t, 4> v{};
  if (info.load(TextString(kHostExecutable))) v = info.fileversion();
  char text[32];
  std::snprintf(text, sizeof text, "0x%d%02d", v[0], v[1]);
  HashEntry* e = SymbolHash::lookup(kVersionMacro);
  if (e && !e->symbol) Preprocessor::definemacro(e, text);
}

bool samespot(const Token& a, uint8_t code, const SourcePos& pos) {
  return a.code == code && a.pos.file == pos.file && a.pos.line == pos.line &&
         a.pos.column == pos.column;
}

bool writetables(objfile::DebugCollector* collector) {
  if (!ActionFile::newblock()) return false;
  ActionFile::storeblockcount();
  Context& c = context();
  return Emit::putglobals(*c.global) && Emit::putprototypes() && Emit::puttypedefs() &&
         ActionFile::putfixuptable() &&
         ActionFile::putdebuginfo(collector, pvrc::state().errors == 0) &&
         ActionFile::putblocktable() && ActionFile::close();
}

}  // namespace

bool Compiler::declarations() {
  Context& c = context();
  for (;;) {
    uint8_t t = lx_.token.code;
    if (t == TokDeclare || t == TokFunction || t == TokProgram || t == TokEof) return true;
    if (pvrc::state().stop) return false;
    bool external = false;
    bool exported = false;
    if (t == TokExport) {
      external = exported = true;
      t = lx_.next();
    } else if (t == TokExternal) {
      external = true;
      t = lx_.next();
    }
    SourcePos before = lx_.token.pos;
    bool ok;
    switch (t) {
      case TokTypedef:
        lx_.next();
        ok = Typedefs::declare(lx_, external);
        break;
      case TokPrototype:
        lx_.next();
        ok = Prototypes::declare(lx_, external, exported);
        break;
      case TokProperty:
        lx_.next();
        ok = Prototypes::property(lx_);
        break;
      default:
        ok = c.global->declarelist(lx_, external, false);
        break;
    }
    if (!ok) return false;
    if (samespot(lx_.token, t, before)) {
      // Nothing could be read here ("end" and the like): skip the statement.
      Report::errorat(msg::kInvalidStatement, before);
      if (lx_.skipto(TokSemicolon) == TokEof) return false;
      lx_.next();
    }
  }
}

bool Compiler::program(bool record) {
  static constexpr uint8_t kEnd[] = {TokEndprogram, 0};
  Context& c = context();
  if (collector && record) collector->beginfunction("program");
  c.scope = c.global;
  c.function = nullptr;
  c.inprogram = true;
  lx_.next();
  if (!body(kEnd)) return false;
  // The final exit may only be left out when the last action is an exit
  // in the open block: an empty open block is a jump target and needs it.
  const objfile::CodeBlocks& b = ActionFile::blocks();
  if ((b.lastarg != Op::kExit || b.actions == 0) && !putsimple(Op::kExit)) return false;
  c.inprogram = false;
  lx_.next();
  return true;
}

// The head of a definition, from the return type to "(": the function's
// script symbol, or null when the definition is refused (*result is then
// what function() returns).
Compiler::FunctionHead Compiler::functionhead(bool& result) {
  Type rettype;
  bool hastype = false;
  if (lx_.token.code != TokIdent ||
      (lx_.token.entry->symbol && lx_.token.entry->symbol->kind() == KindStructure)) {
    rettype = Type::parse(lx_, false, false, false);
    hastype = true;
    if (pvrc::state().stop) {
      result = false;
      return {};
    }
  }
  auto skiptoend = [&]() {
    result = lx_.skipto(TokEnd) != TokEof;
    if (!result) return FunctionHead{};
    lx_.next();
    if (lx_.token.code == TokSemicolon) lx_.next();
    return FunctionHead{};
  };
  if (lx_.token.code != TokIdent) {
    Report::errorat(msg::kFunctionNameExpected, lx_.token.pos);
    return skiptoend();
  }
  HashEntry* e = lx_.token.entry;
  SourcePos pos = lx_.token.pos;
  Symbol* s = symbolof(e);
  int id = 0;
  if (!s)
    id = msg::kNoPrototype;
  else if (s->kind() != KindFunction)
    id = msg::kAlreadyDeclared;
  else if (asdll(s))
    id = msg::kDeclaredAsDllFunction;
  else if (s->value() & kFuncDefined)
    id = msg::kFunctionAlreadyDefined;
  else if (hastype && !Type::equal(rettype, s->type().rest()))
    id = msg::kReturnTypeMismatch;
  if (id) {
    Report::errornamedat(id, e->name, pos);
    return skiptoend();
  }
  Scriptfuncsym* f = asscript(s);
  if (!f) {
    Report::errornamedat(msg::kAlreadyDeclared, e->name, pos);
    return skiptoend();
  }
  lx_.next();
  if (lx_.token.code != TokLParen) {
    Report::errorat(msg::kParenAfterFunctionName, lx_.token.pos);
    return skiptoend();
  }
  lx_.next();
  return {f, e, pos};
}

// The scope of the function under way is closed and left.
void Compiler::leavefunction(Scope& local) {
  Context& c = context();
  local.close();
  if (local.reusable()) {
    local.empty();
    c.sparelocal = &local;
  } else {
    local.releasetables();
  }
  c.scope = c.global;
  c.function = nullptr;
}

// The parameter names up to ")", declared in local with the prototype's
// types; a value when function() ends with it.
std::optional<bool> Compiler::parameters(Scope& local, const FunctionHead& head) {
  const ParamList* params = head.function->type().chain->params;
  std::size_t n = params ? params->count() : 0;
  std::size_t i = 0;
  bool toomany = false;
  while (lx_.token.code != TokRParen) {
    uint8_t t = lx_.token.code;
    if (t == TokEof) {
      leavefunction(local);
      return Lexer::unexpectedend();
    }
    if (t == TokBegin || t == TokEnd) {
      Report::errorat(msg::kClosingParenMissing, lx_.token.pos);
      break;
    }
    if (i > 0) {
      if (t != TokComma) {
        Report::errorat(msg::kCommaExpected, lx_.token.pos);
        if (lx_.skipto(TokRParen, TokComma, TokBegin) == TokEof) {
          leavefunction(local);
          return false;
        }
        if (lx_.token.code != TokComma) continue;
      }
      lx_.next();
    }
    if (lx_.token.code != TokIdent) {
      Report::errorat(msg::kIdentifierExpected, lx_.token.pos);
      if (lx_.token.code != TokRParen && lx_.token.code != TokBegin) lx_.next();
      continue;
    }
    HashEntry* pe = lx_.token.entry;
    SourcePos ppos = lx_.token.pos;
    if (local.check(pe, ppos)) {
      if (i < n) {
        if (!local.declare(pe, params->param(i).unref(), false) && pvrc::state().stop) return false;
      } else if (i == n && head.function->isvarargs()) {
        // The arguments beyond the parameters: a variant array sized at run time.
        if (!local.declare(pe, Type{nullptr, BaseVariant}.with(ModArray, 0), false) &&
            pvrc::state().stop)
          return false;
      } else if (!toomany) {
        Report::errorat(msg::kTooManyParameters, ppos);
        toomany = true;
      }
    }
    ++i;
    lx_.next();
  }
  if (lx_.token.code == TokRParen) lx_.next();
  if (i < n) Report::errorat(msg::kIncompleteParameters, head.pos);
  return std::nullopt;
}

// The local declarations up to "begin"; a value when function() ends with it.
std::optional<bool> Compiler::localdeclarations(Scope& local) {
  while (lx_.token.code != TokBegin && lx_.token.code != TokEnd) {
    if (lx_.token.code == TokEof || pvrc::state().stop) {
      leavefunction(local);
      return Lexer::unexpectedend();
    }
    if (lx_.token.code == TokExternal) {
      Report::errorat(msg::kLocalExternal, lx_.token.pos);
      lx_.next();
      continue;
    }
    Token before = lx_.token;
    if (!local.declarelist(lx_, false, false)) {
      leavefunction(local);
      return false;
    }
    if (samespot(lx_.token, before.code, before.pos)) {
      Report::errorat(msg::kInvalidStatement, before.pos);
      if (lx_.skipto(TokSemicolon) == TokEof) {
        leavefunction(local);
        return false;
      }
      lx_.next();
    }
  }
  return std::nullopt;
}

// The function's code from its entry action to "end" ";", then its
// variable tables.
bool Compiler::functionbody(Scope& local, const FunctionHead& head) {
  static constexpr uint8_t kEnd[] = {TokEnd, 0};
  // Entry: a function's code starts its own block.
  if (collector) collector->beginfunction(head.entry->name);
  if (ActionFile::blocks().actions > 0 && !ActionFile::newblock()) return false;
  uint32_t startblock = ActionFile::blocks().count;
  uint32_t entry = ActionFile::offset() + 5;
  Action a(Op::kEntry, 0);
  a.add(Operand::constant(0));
  if (!a.put()) return false;
  if (lx_.token.code == TokBegin)
    lx_.next();
  else
    Report::errorat(msg::kBeginMissing, lx_.token.pos);
  if (!body(kEnd)) {
    leavefunction(local);
    return false;
  }
  // End of the function.
  // After a jump or a return nothing more is reached; an open block left
  // empty (a jump target) still holds the end action below.
  uint32_t last = ActionFile::blocks().lastarg;
  bool ended = last == Op::kJump || last == Op::kReturnValue || last == Op::kReturn;
  if (!ended && !putsimple(Op::kReturn)) return false;
  if (!putsimple(Op::kFunctionEnd)) return false;
  if (!ActionFile::patch32(entry, ActionFile::offset() - entry)) return false;
  if (!Emit::putlocals(local)) return false;
  Scriptfuncsym* f = head.function;
  f->setvalue((f->value() & kFuncCalled) | kFuncDefined | (startblock & kFuncBlockMask));
  if (collector && pvrc::state().errors == 0) collector->addlocals(Emit::debugnames(local));
  leavefunction(local);
  lx_.next();  // "end"
  if (lx_.token.code == TokSemicolon) {
    lx_.next();
    return true;
  }
  // The next definition starts here: nothing is skipped.
  Report::errorat(msg::kSemicolonExpected, lx_.token.pos);
  return true;
}

bool Compiler::function() {
  lx_.next();
  bool result = true;
  FunctionHead head = functionhead(result);
  if (!head.function) return result;
  Context& c = context();
  Scope* local = c.sparelocal ? c.sparelocal : Pool::make<Scope>(true);
  c.sparelocal = nullptr;
  c.scope = local;
  c.function = head.function;
  if (std::optional<bool> end = parameters(*local, head)) return *end;
  if (std::optional<bool> end = localdeclarations(*local)) return *end;
  return functionbody(*local, head);
}

void Compiler::compile(const char* source, const char* object, uint32_t flags) {
  CompilerState& st = pvrc::state();
  // The tables go with the heap, whatever ends this compile.
  Heap::atdestroy(&FrontEnd::shutdown);
  Predefined::install();
  FrontEnd::reset();
  Actions::release(0);  // an earlier compile that ended by an exception
  Context& c = context();
  c = Context{};
  if (Result<> opened = SourceReader::open(source); !opened) {
    Report::failure(opened.failure());
    SourceReader::close();
    return;
  }
  // The object never replaces its source (the include files are checked
  // when the object is put in place).
  Result<> opened = platform::SameFile(source, object)
                        ? Failure{msg::kCannotOpenObject,
                                  object,
                                  {},
                                  "the object file would replace the source file"}
                        : ActionFile::open(object, flags);
  if (!opened) {
    Report::failure(opened.failure());
    SourceReader::close();
    return;
  }
  std::unique_ptr<objfile::DebugCollector> collector;
  if (flags & kFlagDebug) collector = std::make_unique<objfile::DebugCollector>();
  ActionFile::setcollector(collector.get());

  c.global = c.scope = Pool::make<Scope>(false);
  Scriptfuncsym* programsym = nullptr;
  if (!st.stop && Predefined::declaresystem(*c.global)) {
    c.lastresult = Predefined::systemvariable("LAST_RESULT");
    programsym = declareprogram();
    c.loader = predeclare();
    versionmacro();
  }
  if (programsym && c.loader && !st.stop) {
    Lexer lx;
    Compiler comp(lx);
    comp.collector = collector.get();
    bool functiondone = false;
    bool programdone = false;
    lx.next();
    bool ok = true;
    while (ok && lx.token.code != TokEof && !st.stop) {
      switch (lx.token.code) {
        case TokProgram:
          if (programdone) {
            Report::errornamedat(msg::kSecondProgram, lx.token.text, lx.token.pos);
            ok = comp.program(false);
          } else {
            if (functiondone) ok = ActionFile::newblock();
            programsym->setvalue(ActionFile::blocks().count | kFuncDefined);
            ok = ok && comp.program(true);
            c.global->close();
            programdone = true;
          }
          break;
        case TokFunction:
          ok = comp.function();
          functiondone = true;
          break;
        case TokDeclare:
          lx.next();
          break;
        default:
          ok = comp.declarations();
          break;
      }
    }
    if (!st.stop && st.errors == 0 && collector) collector->addglobals(Emit::debugnames(*c.global));
    // Functions defined and never called, called and never defined.
    for (Symbol* s : Prototypes::list()) {
      Scriptfuncsym* f = asscript(s);
      if (!f || f->isexternal()) continue;
      bool defined = f->value() & kFuncDefined;
      bool called = f->value() & kFuncCalled;
      if (defined && !called) Report::warningnamed(msg::kUnusedFunction, f->name());
      // At the first call, which is where a function of another object
      // misses its "external".
      if (called && !defined)
        Report::errornamedat(msg::kCalledNotDefined, f->name(), f->firstcall(),
                             "declare it 'external' when another object defines it");
    }
  }
  if (st.stop || st.errors != 0 || !writetables(collector.get())) ActionFile::discard();
  ActionFile::setcollector(nullptr);
  SourceReader::close();
  Actions::release(0);
  c = Context{};
}

void compilefile(const TextString& source, const TextString& object, const TextString&,
                 uint32_t flags) {
  // However the compile ends (an exception included), no object of it is
  // left half-made and no source stays open.
  struct Cleanup {
    ~Cleanup() {
      objfile::ActionFile::discard();
      lex::SourceReader::close();
    }
  } cleanup;
  std::string src = source.narrow(), obj = object.narrow();
  Compiler::compile(src.c_str(), obj.c_str(), flags);
}

}  // namespace pvrc::compiler
