// Script compiler (library), compiler layer: the statement compiler. Every
// statement becomes actions; every jump target starts a new code block and
// jumps name their target as a distance in blocks.
//   statement -> label ":" | target op value ";" | call ";" | "set" ...
//              | "if" ... "endif" ";" | "switch" ... "endswitch" ";"
//              | "while" ... "endwhile" ";" | "for" ... "endfor" ";"
//              | "repeat" ... "until" cond ";" | "try" ... "endcatch" ";"
//              | "return" [value] ";" | "goto" label | "abort" | "exit" | ";"
#include <string>

#include "base/msgid.h"
#include "base/report.h"
#include "compiler/compiler.h"
#include "compiler/emit.h"
#include "compiler/prototypes.h"
#include "compiler/scope.h"
#include "lex/lexer.h"
#include "lex/pool.h"
#include "lex/sourcereader.h"
#include "objfile/debuginfo.h"
#include "objfile/objwriter.h"

namespace pvrc::compiler {

using namespace lex;
namespace ActionFile = objfile::ActionFile;

namespace {

// A value that will not be used: its pending action and temporaries go.
void discard(Operand& op) {
  // A pending action has not been written yet, so emptying it is enough: the temporaries it would
  // have released go back at once and its code becomes kEmpty. An operand without such an action
  // releases what it holds itself.
  if (op.ispending() && op.action) {
    for (Tempsym* t : op.action->releases) freetemp(t);
    op.action->releases.clear();
    op.action->operands.clear();
    op.action->code = Action::kEmpty;
  } else {
    op.release();
  }
  // The operand becomes the constant 0 at the same position, so a caller can report an error,
  // discard and still pass it on: condjump does so with a condition that is no number.
  op = Operand::constant(0, op.pos);
}

// Decides in identstatement whether the token after a target continues an assignment. TokInc and
// TokDec count too, though no value follows them.
bool isassignop(uint8_t t) {
  return t == TokAssign || t == TokInc || t == TokDec || Expression::assignop(t) != 0;
}

// Offset of the i32 of the first operand of an action about to be written
// (opcode, second word, tag byte).
uint32_t firstoperand() { return ActionFile::offset() + 5; }

// Leaves value as a temporary operand and hands the temporary to the caller, who must free it. A
// value already in a temporary keeps it. Otherwise one of the matching pool is taken (string,
// variant, else number) and a move is written. False means no temporary could be had or the move
// was not written.
bool placein(Operand& value, Tempsym*& temp) {
  // The value of a switch is kept in a temporary for the whole switch.
  if (value.istemp()) {
    temp = static_cast<Tempsym*>(value.sym);
    return true;
  }
  uint16_t base = value.isstring() ? BaseString : value.isvariant() ? BaseVariant : BaseNumber;
  temp = gettemp(*context().scope, base);
  if (!temp) return false;
  Action move(Op::kMove, 1);
  move.add(value);
  if (!move.put(temp)) return false;
  Operand t;
  // The class is read from the old value, so the new operand must be filled before value is
  // overwritten.
  t.flags = static_cast<uint16_t>(SrcTemp | value.valclass());
  t.sym = temp;
  t.pos = value.pos;
  value = t;
  return true;
}

// Counts the nesting of statements, which is also the depth of the recursion from statement
// through body and back. The constructor counts up even when the limit is passed, and the
// destructor counts down regardless of ok, so the count stays balanced on every return.
struct DepthGuard {
  DepthGuard() : ok(++context().depth <= kMaxNesting) {}
  ~DepthGuard() { --context().depth; }
  bool ok;
};

// The actions a statement makes go when it ends: its values are written or
// dropped by then (a compound statement writes its condition, or places its
// value in a temporary, before its body).
struct ActionsGuard {
  // Releases back to the mark taken when the guard was made, so actions of enclosing statements,
  // made before that mark, are left alone.
  ~ActionsGuard() { Actions::release(at); }
  std::size_t at = Actions::mark();
};

}  // namespace

// A statement whose expression failed: its values go, and the compile
// goes on after the next ";".
bool Compiler::abandon(Operand& target, Operand& value) {
  // A pending void call has effects of its own, so it is written before the operands are dropped.
  // Other pending values are simply forgotten.
  if (value.ispending() && value.valclass() == ValVoid) {
    if (!value.usevar(nullptr)) return false;
  }
  discard(value);
  discard(target);
  if (lx_.token.code == TokSemicolon) {
    lx_.next();
    return true;
  }
  return skipstatement();
}

// Writes an action with no operands. The second argument 0 goes with a put without destination;
// the actions here that are built with 1 are put into a symbol.
bool Compiler::putsimple(uint16_t opcode) {
  Action a(opcode, 0);
  return a.put();
}

// Error recovery: moves past the next ";" and returns true so that compiling goes on with the
// statement after it. At the end of the source it returns false, which enclosing statements pass
// upwards.
bool Compiler::skipstatement() {
  if (lx_.skipto(TokSemicolon) == TokEof) return false;
  lx_.next();
  return true;
}

// A missing ";" costs the text up to the next one: in "x = 1 y = 2;" the error is reported at y,
// and y = 2 is skipped, not compiled.
bool Compiler::endstatement() {
  if (lx_.token.code == TokSemicolon) {
    lx_.next();
    return true;
  }
  Report::errorat(msg::kSemicolonExpected, lx_.token.pos);
  return skipstatement();
}

// Completes a forward jump: opens a new block and writes its distance from the jump into the
// operand left open. A jump written when the block count was 3 and resolved by opening block 5
// gets 2. Since each call opens a block of its own, several patches resolved in a row land on
// successive blocks. Offset 0 marks a patch that was never filled.
bool Compiler::resolve(const Patch& p) {
  if (p.offset == 0) return Report::internal("Compiler::resolve");
  if (!ActionFile::newblock()) return false;
  uint32_t now = ActionFile::blocks().count;
  return ActionFile::patch32(p.offset, now - p.count);
}

// Writes a jump that is taken when the condition is false; if and while use it to pass over their
// body, repeat to go back to its head. The target is a block number, or negative when not known
// yet: the operand is then 0 and the patch lets resolve fill it in. Backward targets give negative
// distances: head 4 from block 7 is -3.
bool Compiler::condjump(int64_t target, Operand& cond, Patch* patch) {
  if (!cond.isnumeric() && !cond.isvariant() && !cond.tonumber()) {
    Report::errorat(msg::kNumberExpected, cond.pos);
    discard(cond);
  }
  uint32_t count = ActionFile::blocks().count;
  Action a(Op::kJumpIf, 0);
  a.add(Operand::constant(target >= 0 ? static_cast<int32_t>(target - count) : 0));
  a.add(cond);
  // Must come before put, because firstoperand counts from the current end of the file, where this
  // action is about to start.
  if (patch) *patch = Patch{firstoperand(), count};
  return a.put();
}

// The unconditional counterpart of condjump, with the same meaning of target and patch.
bool Compiler::jump(int64_t target, Patch* patch) {
  uint32_t count = ActionFile::blocks().count;
  Action a(Op::kJump, 0);
  a.add(Operand::constant(target >= 0 ? static_cast<int32_t>(target - count) : 0));
  if (patch) *patch = Patch{firstoperand(), count};
  return a.put();
}

// Compiles statements until one of the listed tokens, a list closed by 0, is current. That token
// is left for the caller to read and consume. The test comes before the first statement, so an
// empty body is accepted; the end of the source inside a body is an error.
bool Compiler::body(const uint8_t* until) {
  while (!lx_.intokens(until)) {
    if (lx_.token.code == TokEof) return Lexer::unexpectedend();
    if (!statement()) return false;
  }
  return true;
}

bool Compiler::condition(Operand& cond) {
  bool error = false;
  return Expression::parse(cond, lx_, error);
}

bool Compiler::statement() {
  if (pvrc::state().stop) return false;
  Token& t = lx_.token;
  if (collector) {
    collector->addline();
    collector->setline(SourceReader::filename(t.pos.file), t.pos.line);
  }
  // Counts empty statements too. switchstatement compares the count before and after a section to
  // find a case without statements, so "case 1: ;" is not empty for it.
  ++statements_;
  ActionsGuard actions;
  DepthGuard guard;
  if (!guard.ok) {
    Report::limit(kNestingWhat, kMaxNesting);
    return false;
  }
  switch (t.code) {
    case TokIdent:
      return identstatement();
    case TokSet:
      return setstatement();
    case TokIf:
      return ifstatement();
    case TokSwitch:
      return switchstatement();
    case TokWhile:
      return whilestatement();
    case TokFor:
      return forstatement();
    case TokRepeat:
      return repeatstatement();
    case TokTry:
      return trystatement();
    case TokReturn:
      return returnstatement();
    case TokGoto:
      return gotostatement();
    case TokAbort:
    case TokExit:
      // The keyword alone; a following ";" is an empty statement.
      if (!putsimple(t.code == TokAbort ? Op::kAbort : Op::kExit)) return false;
      lx_.next();
      return true;
    case TokSemicolon:
      lx_.next();
      return true;
    case TokThen:
    case TokElse:
    case TokElseif:
    case TokEndif:
      return misplaced(msg::kNotInIf);
    case TokTo:
    case TokDownto:
    case TokEndfor:
      return misplaced(msg::kNotInFor);
    case TokUntil:
      return misplaced(msg::kNotInRepeat);
    case TokEndwhile:
      return misplaced(msg::kNotInWhile);
    case TokCase:
    case TokDefault: {
      // Outside a switch: the label is read without a message.
      bool iscase = t.code == TokCase;
      lx_.next();
      if (iscase) {
        bool error = false;
        ConstExpr::evaluate(lx_, error, true);
      }
      if (lx_.token.code != TokColon) return skipstatement();
      lx_.next();
      if (lx_.token.code != TokEof) lx_.next();
      return true;
    }
    case TokEof:
      return Lexer::unexpectedend();
    default:
      Report::errorat(msg::kInvalidStatement, t.pos);
      return skipstatement();
  }
}

// Reports a keyword that has no open statement to belong to and drops everything through the next
// ";", so a stray "endif;" takes only itself away.
bool Compiler::misplaced(int id) {
  Report::errorat(id, lx_.token.pos);
  return skipstatement();
}

// Defines a label at a fresh block. No ";" is required, and the refusals also return true with the
// ":" consumed, so the statement after the label is compiled as usual.
bool Compiler::labelstatement(HashEntry* entry) {
  Context& c = context();
  SourcePos pos = lx_.token.pos;
  lx_.next();  // ":"
  if (c.trydepth > 0) {
    Report::errornamedat(msg::kLabelInTry, entry->name, pos);
    return true;
  }
  // While a for loop holds its limit or step in a temporary, a jump to a label in its body from
  // outside would bypass the actions that fill that temporary.
  if (c.fortemps > 0) {
    Report::errornamedat(msg::kLabelInFor, entry->name, pos);
    return true;
  }
  Labelsym* label = nullptr;
  Symbol* s = symbolof(entry);
  bool infunction = c.function != nullptr;
  // A label that is known but has no value yet is reused, so jumps already naming it reach this
  // block. The scope must match: in a function, a global label of the same name is not taken, and
  // a new local one is added.
  if (s && s->kind() == KindLabel && s->islocal() == infunction) {
    label = static_cast<Labelsym*>(s);
    if (label->defined()) {
      Report::errornamedat(msg::kLabelAlreadyDefined, entry->name, pos);
      return true;
    }
  } else {
    label = c.scope->addlabel(entry);
  }
  if (!ActionFile::newblock()) return false;
  // The value is the block count after newblock, so the label names the block just opened and not
  // the one before it.
  label->setvalue(ActionFile::blocks().count);
  return true;
}

// Sorts out what a leading identifier means. A function or an entry with dllmark is a call; an
// unknown name or a label must be followed by ":"; anything else is parsed as the target of an
// assignment.
bool Compiler::identstatement() {
  HashEntry* e = lx_.token.entry;
  Symbol* s = symbolof(e);
  SourcePos pos = lx_.token.pos;
  if (e->dllmark || (s && s->kind() == KindFunction)) return callstatement();
  if (!s || s->kind() == KindLabel) {
    lx_.next();
    if (lx_.token.code == TokColon) return labelstatement(e);
    Report::errornamedat(s ? msg::kColonExpected : msg::kUndefinedIdentifier, e->name, pos);
    return skipstatement();
  }
  bool error = false;
  Operand target;
  if (!Expression::parse(target, lx_, error, ModeTarget)) return false;
  // A name that already stands for something else cannot become a label. The ":" is consumed so
  // that the statement behind it is still compiled.
  if (lx_.token.code == TokColon) {
    Report::errornamedat(msg::kAlreadyDefined, e->name, pos);
    discard(target);
    lx_.next();
    return true;
  }
  if (error) {
    discard(target);
    return skipstatement();
  }
  uint8_t op = lx_.token.code;
  if (!isassignop(op)) {
    Report::errorat(msg::kInvalidStatement, lx_.token.pos);
    discard(target);
    return skipstatement();
  }
  SourcePos oppos = lx_.token.pos;
  lx_.next();
  // For TokInc and TokDec this constant 1 is the value, so they reach Lvalue::assign as a
  // combination with 1. Other operators overwrite it with the parsed expression.
  Operand value = Operand::constant(1, oppos);
  if (op != TokInc && op != TokDec) {
    if (!Expression::parse(value, lx_, error, ModeVoidOk)) return false;
  }
  if (error) return abandon(target, value);
  if (!Lvalue::assign(target, op, value, false, error)) return false;
  return endstatement();
}

bool Compiler::callstatement() {
  SourcePos pos = lx_.token.pos;
  bool error = false;
  Symbol* f = Prototypes::lookup(lx_, error);
  // Copied to a string because reading the arguments moves the lexer on, while the name is still
  // needed for Report::flagged afterwards.
  std::string name = lx_.token.entry ? lx_.token.entry->name : lx_.token.text;
  if (!f) return skipstatement();
  lx_.next();
  if (lx_.token.code != TokLParen) {
    Report::errornamedat(msg::kArgumentMissing, name, pos);
    return skipstatement();
  }
  Operand fn;
  Expression::symoperand(f, fn);
  fn.pos = pos;
  if (!Expression::callargs(fn, lx_, error)) return false;
  Report::flagged(name, pos);
  // The result stays in LAST_RESULT.
  if (!fn.usevar(nullptr)) return false;
  return endstatement();
}

// Takes plain assignment only, no combining operators. The last flag but one, true here, makes
// Lvalue::assign demand a variant variable or a member as target.
bool Compiler::setstatement() {
  lx_.next();
  if (lx_.token.code != TokIdent) {
    Report::errorat(msg::kIdentifierExpected, lx_.token.pos);
    return skipstatement();
  }
  if (!lx_.token.entry->symbol) {
    Report::errornamedat(msg::kUndefinedIdentifier, lx_.token.text, lx_.token.pos);
    return skipstatement();
  }
  bool error = false;
  Operand target;
  if (!Expression::parse(target, lx_, error, ModeTarget)) return false;
  if (lx_.token.code != TokAssign) {
    Report::errorat(msg::kInvalidStatement, lx_.token.pos);
    discard(target);
    return skipstatement();
  }
  lx_.next();
  Operand value;
  if (!Expression::parse(value, lx_, error, ModeVoidOk)) return false;
  if (error) return abandon(target, value);
  if (!Lvalue::assign(target, TokAssign, value, true, error)) return false;
  return endstatement();
}

// Each branch ends in a jump to the end, and a failed condition jumps to the next branch. For "if
// a then X else Y endif" starting in block 1, with X and Y opening no blocks: the skip gets 1
// (block 2, where Y starts), then the end jumps of X and Y open blocks 3 and 4 and both get 2.
bool Compiler::ifstatement() {
  static constexpr uint8_t kBranchEnd[] = {TokElseif, TokElse, TokEndif, 0};
  Context& c = context();
  lx_.next();
  Operand cond;
  if (!condition(cond)) return false;
  if (lx_.token.code == TokGoto) {
    // if condition goto label;
    if (c.trydepth > 0) Report::errorat(msg::kGotoInTry, lx_.token.pos);
    // The short form needs no then or endif: a false condition jumps over the single goto.
    Patch skip;
    if (!condjump(-1, cond, &skip)) return false;
    lx_.next();
    bool error = false;
    Operand label;
    if (!Expression::label(label, lx_, error)) return false;
    Action a(Op::kJump, 0);
    a.add(label);
    if (!a.put() || !resolve(skip)) return false;
    return endstatement();
  }
  if (lx_.token.code == TokThen)
    lx_.next();
  else
    Report::errorat(msg::kThenMissing, lx_.token.pos);
  Patch skip;
  bool haveskip = true;
  if (!condjump(-1, cond, &skip)) return false;
  std::vector<Patch> ends;
  bool elseseen = false;
  for (;;) {
    if (!body(kBranchEnd)) return false;
    uint8_t t = lx_.token.code;
    // Each branch ends with a jump to the end.
    Patch end;
    if (!jump(-1, &end)) return false;
    ends.push_back(end);
    // Must follow the end jump, which belongs to the finished branch; the block opened here starts
    // the next one. After an else no skip is open, hence haveskip.
    if (haveskip && !resolve(skip)) return false;
    haveskip = false;
    if (t == TokEndif) {
      lx_.next();
      break;
    }
    if (t == TokElseif) {
      if (elseseen) Report::errorat(msg::kElseifAfterElse, lx_.token.pos);
      lx_.next();
      if (!condition(cond)) return false;
      if (lx_.token.code == TokThen)
        lx_.next();
      else
        Report::errorat(msg::kThenMissing, lx_.token.pos);
      if (!condjump(-1, cond, &skip)) return false;
      haveskip = true;
    } else {
      if (elseseen) Report::errorat(msg::kSecondElse, lx_.token.pos);
      elseseen = true;
      lx_.next();
    }
  }
  for (const Patch& p : ends)
    if (!resolve(p)) return false;
  return endstatement();
}

// Writes the tests of one case and a jump, returned in skip, for when none matches. For "case 1,
// 2:" the actions are t1 = (value == 1), t2 = (value == 2), t1 = t1 or t2, then the jump if t1 is
// false.
bool Compiler::caselabels(Operand& value, Patch& skip) {
  Scope& scope = *context().scope;
  bool isstring = value.isstring();
  lx_.next();  // "case"
  Operand acc;
  bool haveacc = false;
  for (;;) {
    Operand label;
    if (isstring) {
      if (lx_.token.code != TokString) {
        Report::errorat(msg::kStringConstantExpected, lx_.token.pos);
        label = Operand::conststring(Counted::make("", 0), lx_.token.pos);
        // A wrong token is passed over, but ":" and "," are kept, since the end of the loop
        // decides by them whether another label follows.
        if (lx_.token.code != TokColon && lx_.token.code != TokComma) lx_.next();
      } else {
        label = Operand::conststring(lx_.token.string, lx_.token.pos);
        lx_.next();
      }
    } else {
      bool error = false;
      SourcePos pos = lx_.token.pos;
      int32_t v = ConstExpr::evaluate(lx_, error, true);
      label = Operand::constant(v, pos);
    }
    if (pvrc::state().stop) return false;
    Tempsym* t = gettemp(scope, BaseNumber);
    if (!t) return false;
    Action cmp(Op::kEq, 1);
    // Added with false so that the temporary of the switch value stays in use: later labels and
    // later cases compare it again.
    cmp.add(value, false);
    cmp.add(label);
    if (!cmp.put(t)) return false;
    Operand tempop;
    tempop.flags = SrcTemp | ValNumber;
    tempop.sym = t;
    tempop.pos = label.pos;
    if (haveacc) {
      Action join(Op::kLogOr, 1);
      join.add(acc, false);
      join.add(tempop);
      if (!join.put(acc.sym)) return false;
    } else {
      acc = tempop;
      haveacc = true;
    }
    if (lx_.token.code == TokComma) {
      lx_.next();
      continue;
    }
    if (lx_.token.code == TokColon)
      lx_.next();
    else
      Report::errorat(msg::kColonExpected, lx_.token.pos);
    break;
  }
  return condjump(-1, acc, &skip);
}

// The value goes into one temporary, and the cases test it in source order, each failed test
// jumping to the next case. Sections do not run into one another, because a jump to the end closes
// each one that another follows.
bool Compiler::switchstatement() {
  static constexpr uint8_t kSectionEnd[] = {TokCase, TokDefault, TokEndswitch, 0};
  lx_.next();
  if (lx_.token.code == TokLParen)
    lx_.next();
  else
    Report::errorat(msg::kParenAfterSwitch, lx_.token.pos);
  if (!putsimple(Op::kLoopHead)) return false;
  Operand value;
  if (!condition(value)) return false;
  if (lx_.token.code == TokRParen)
    lx_.next();
  else
    Report::errorat(msg::kCloseParenAfterSwitch, lx_.token.pos);
  Tempsym* temp = nullptr;
  if (!placein(value, temp)) return false;
  if (lx_.token.code != TokCase && lx_.token.code != TokDefault && lx_.token.code != TokEndswitch)
    Report::errorat(msg::kCaseMissing, lx_.token.pos);
  Patch skip;
  bool haveskip = false;
  bool sectionopen = false;
  bool defaultseen = false;
  uint32_t defaultblock = 0;
  std::vector<Patch> ends;
  uint32_t labelsat = 0;
  bool afterlabels = false;
  for (;;) {
    if (!body(kSectionEnd)) return false;
    uint8_t t = lx_.token.code;
    if (t == TokEndswitch) break;
    if (sectionopen) {
      Patch end;
      if (!jump(-1, &end)) return false;
      ends.push_back(end);
    }
    if (t == TokCase) {
      // No statement was compiled since the last labels. Only a directly following case is checked
      // here; a case left empty before default or endswitch passes without this message.
      if (afterlabels && statements_ == labelsat) Report::errorat(msg::kEmptyCase, lx_.token.pos);
      // The failed test of the previous case lands here. The first case has no such jump and only
      // needs a new block.
      if (haveskip) {
        if (!resolve(skip)) return false;
      } else if (!ActionFile::newblock()) {
        return false;
      }
      if (!caselabels(value, skip)) return false;
      haveskip = true;
      afterlabels = true;
      labelsat = statements_;
    } else {
      if (defaultseen) Report::errorat(msg::kSecondDefault, lx_.token.pos);
      defaultseen = true;
      lx_.next();
      if (lx_.token.code == TokColon)
        lx_.next();
      else
        Report::errorat(msg::kColonExpected, lx_.token.pos);
      if (!ActionFile::newblock()) return false;
      // The block is remembered and an open skip is left open: a failed test before the default
      // goes on to the next case if there is one, and comes back here only when no case is left.
      defaultblock = ActionFile::blocks().count;
      afterlabels = false;
    }
    sectionopen = true;
  }
  lx_.next();  // endswitch
  if (haveskip) {
    if (defaultseen) {
      // The default may lie before the last test, so the distance can be negative: default in
      // block 3 and the test in block 5 give -2, which the unsigned subtraction yields as the same
      // 32 bits.
      if (!ActionFile::patch32(skip.offset, defaultblock - skip.count)) return false;
    } else if (!resolve(skip)) {
      return false;
    }
  }
  for (const Patch& p : ends)
    if (!resolve(p)) return false;
  // Freed only now, after the last section, since the tests needed the value up to there.
  if (temp) freetemp(temp);
  if (!Emit::releasetemps(nullptr)) return false;
  return endstatement();
}

// The head block is opened before the condition, so the jump back evaluates it again. With head 4
// and a body that opens no blocks, the jump back is 0, the start of the current block, and the
// exit resolves to block 5 with distance 1.
bool Compiler::whilestatement() {
  static constexpr uint8_t kEnd[] = {TokEndwhile, 0};
  lx_.next();
  if (!ActionFile::newblock()) return false;
  uint32_t head = ActionFile::blocks().count;
  if (!putsimple(Op::kLoopHead)) return false;
  Operand cond;
  if (!condition(cond)) return false;
  Patch exit;
  if (!condjump(-1, cond, &exit)) return false;
  if (!body(kEnd)) return false;
  lx_.next();
  if (!jump(head, nullptr) || !resolve(exit)) return false;
  return endstatement();
}

// Assigns the start, then tests the variable at the head of each pass and advances it at the end.
// "for i = 1 to 3 step 2" runs with 1 and 3 and leaves i at 5. The keyword alone picks the
// direction: to tests <= and adds the step, downto tests >= and subtracts it.
bool Compiler::forstatement() {
  static constexpr uint8_t kEnd[] = {TokEndfor, 0};
  Context& c = context();
  lx_.next();
  bool error = false;
  Operand var;
  if (lx_.token.code != TokIdent) {
    Report::errorat(msg::kNumberExpected, lx_.token.pos);
    return skipstatement();
  }
  if (!Expression::parse(var, lx_, error, ModeTarget)) return false;
  if (!var.isvariable() || !var.isnumeric()) {
    if (!error) Report::errorat(msg::kNumberExpected, var.pos);
    discard(var);
    return skipstatement();
  }
  if (lx_.token.code != TokAssign) {
    Report::errorat(msg::kAssignMissing, lx_.token.pos);
    return skipstatement();
  }
  lx_.next();
  Operand start;
  if (!Expression::parse(start, lx_, error, ModeVoidOk)) return false;
  // Assigned through a copy, because Lvalue::assign may change its target while var is needed
  // again for the test and the advance.
  Operand target = var;
  if (!Lvalue::assign(target, TokAssign, start, false, error)) return false;
  bool down = lx_.token.code == TokDownto;
  if (!down && lx_.token.code != TokTo) {
    Report::errorat(msg::kToMissing, lx_.token.pos);
    return skipstatement();
  }
  lx_.next();
  Operand limit;
  if (!Expression::parse(limit, lx_, error)) return false;
  if (!limit.isnumeric() && !limit.isvariant() && !limit.tonumber()) {
    Report::errorat(msg::kNumberExpected, limit.pos);
    discard(limit);
  }
  Operand step = Operand::constant(1);
  if (lx_.token.code == TokStep) {
    lx_.next();
    if (!Expression::parse(step, lx_, error)) return false;
    if (!step.isnumeric() && !step.isvariant() && !step.tonumber()) {
      Report::errorat(msg::kNumberExpected, step.pos);
      discard(step);
    }
  }
  // Temporaries that must survive the body make labels in it forbidden; labelstatement checks the
  // count. Constants and plain variables need no such protection.
  bool holds = limit.istemp() || step.istemp();
  if (holds) ++c.fortemps;
  if (!ActionFile::newblock()) return false;
  uint32_t head = ActionFile::blocks().count;
  Tempsym* t = gettemp(*c.scope, BaseNumber);
  if (!t) return false;
  Action cmp(down ? Op::kGe : Op::kLe, 1);
  // Both operands are kept with false: the test runs again on every pass, and the body must not be
  // given the temporary of the limit.
  cmp.add(var, false);
  cmp.add(limit, false);
  if (!cmp.put(t)) return false;
  Operand cond;
  cond.flags = SrcTemp | ValNumber;
  cond.sym = t;
  Patch exit;
  if (!condjump(-1, cond, &exit)) return false;
  if (!body(kEnd)) return false;
  lx_.next();
  Action advance(down ? Op::kSub : Op::kAdd, 1);
  advance.add(var, false);
  advance.add(step, false);
  if (!advance.put(var.sym) || !jump(head, nullptr) || !resolve(exit)) return false;
  limit.release();
  step.release();
  if (holds) --c.fortemps;
  return endstatement();
}

// The body comes before the condition, so it runs at least once. The target is already known, so
// no patch is needed: with head 6 and a count of 8 at the condition, the jump back is -2, taken
// while the condition is false.
bool Compiler::repeatstatement() {
  static constexpr uint8_t kEnd[] = {TokUntil, 0};
  lx_.next();
  if (!ActionFile::newblock()) return false;
  uint32_t head = ActionFile::blocks().count;
  if (!body(kEnd)) return false;
  lx_.next();
  Operand cond;
  if (!condition(cond)) return false;
  if (!condjump(head, cond, nullptr)) return false;
  return endstatement();
}

// kTry carries two distances, to the catch part and to the end. Started in block 2 with bodies
// that open no blocks, they become 1 and 2.
bool Compiler::trystatement() {
  static constexpr uint8_t kCatch[] = {TokCatch, 0};
  static constexpr uint8_t kEndcatch[] = {TokEndcatch, 0};
  Context& c = context();
  lx_.next();
  // Stays raised through the catch part as well, so labels and gotos are refused in both bodies.
  ++c.trydepth;
  uint32_t count = ActionFile::blocks().count;
  Patch tocatch{firstoperand(), count};
  // The second operand lies 5 bytes after the first: its tag byte and the i32 of the one before.
  // Both offsets are taken before put, while the action is still to be written.
  Patch toend{firstoperand() + 5, count};
  Action a(Op::kTry, 0);
  a.add(Operand::constant(0));
  a.add(Operand::constant(0));
  if (!a.put()) return false;
  if (!body(kCatch)) return false;
  lx_.next();
  // kCatch closes the guarded body in its own block; the catch part starts in the block that
  // resolve opens after it. kEndCatch and the end are ordered the same way.
  if (!putsimple(Op::kCatch) || !resolve(tocatch)) return false;
  if (!body(kEndcatch)) return false;
  lx_.next();
  if (!putsimple(Op::kEndCatch) || !resolve(toend)) return false;
  --c.trydepth;
  return endstatement();
}

bool Compiler::returnstatement() {
  Context& c = context();
  SourcePos pos = lx_.token.pos;
  lx_.next();
  // Outside a function the result counts as void, which lets the code below share its tests.
  Type result = c.function ? c.function->type().rest() : Type{nullptr, BaseVoid};
  bool isvoid = result.base() == BaseVoid && !result.chain;
  if (lx_.token.code == TokSemicolon) {
    // Only a warning: the return is still written without a value.
    if (c.function && !isvoid) Report::warningat(msg::kMissingReturnValue, pos);
    if (!putsimple(c.function ? Op::kReturn : Op::kProgramReturn)) return false;
    lx_.next();
    return true;
  }
  if (!c.function) {
    Report::errorat(msg::kProgramReturnsValue, lx_.token.pos);
    return skipstatement();
  }
  if (isvoid) {
    Report::errorat(msg::kVoidReturnsValue, lx_.token.pos);
    return skipstatement();
  }
  // Written before the expression is parsed, so that it precedes whatever actions the value needs.
  if (!putsimple(Op::kReturnStart)) return false;
  bool error = false;
  Operand value;
  if (!Expression::parse(value, lx_, error)) return false;
  if (!error) {
    if (result.isnumeric()) {
      if (!value.isnumeric() && !value.isvariant() && !value.tonumber()) {
        Report::errorat(msg::kNumberExpected, value.pos);
        error = true;
      }
    } else if (result.isstring()) {
      if (!value.isstring() && !value.isvariant()) {
        Report::errorat(msg::kStringExpected, value.pos);
        error = true;
      }
    }
  }
  // After an error the constant 0 is returned instead, so kReturnStart still gets its
  // kReturnValue.
  if (error) discard(value);
  Action a(Op::kReturnValue, 0);
  a.add(value);
  if (!a.put()) return false;
  return endstatement();
}

bool Compiler::gotostatement() {
  Context& c = context();
  if (c.trydepth > 0) Report::errorat(msg::kGotoInTry, lx_.token.pos);
  lx_.next();
  bool error = false;
  Operand label;
  if (!Expression::label(label, lx_, error)) return false;
  // Even after an error the jump is written if the operand names a label symbol.
  if (!error || (label.flags & SrcSymbol)) {
    Action a(Op::kJump, 0);
    a.add(label);
    if (!a.put()) return false;
  }
  // The one token after the label ends the statement, whatever it is.
  if (lx_.token.code != TokEof) lx_.next();
  return true;
}

// Stores value in target, first combining the two for an operator such as TokInc. False is a
// failure that stops the statement; a reported mistake returns true with error set and both
// operands dropped, so the caller goes on to the ";".
bool Lvalue::assign(Operand& target, uint8_t op, Operand& value, bool set, bool& error) {
  int opid = 0;
  if (op != TokAssign) {
    opid = Expression::assignop(op);
    if (!opid) return Report::internal("Lvalue::assign");
  }
  bool plain = (target.flags & (SrcSymbol | SrcTemp)) && target.sym &&
               (target.sym->kind() == KindVariable || target.sym->kind() == KindTemporary);
  // A member or character target arrives as the read access that was parsed but not yet written.
  // The store reuses that action: its code is changed to the writing one and the value is added as
  // last operand.
  Action* pending = target.ispending() ? target.action : nullptr;
  bool member = pending && pending->opcode() == Op::kGetMember;
  bool character = pending && pending->opcode() == Op::kGetChar;
  auto bad = [&](int id, const Operand& at) {
    Report::errorat(id, at.pos);
    error = true;
    discard(value);
    discard(target);
    return true;
  };
  if (!plain && !member && !character) return bad(msg::kInvalidStatement, target);
  if (value.ispending() && value.valclass() == ValVoid) {
    // A void call delivers nothing to assign; it is still made.
    if (!value.usevar(nullptr)) return false;
    return bad(msg::kInvalidAssignment, value);
  }
  if (set) {
    if (!(plain && target.isvariant()) && !member) return bad(msg::kObjectExpected, target);
    // Brings the value into a usable operand first, so its own actions are written before the
    // access that stores it.
    if (!value.usetemp()) return false;
    if (member) {
      pending->code = static_cast<uint16_t>(Op::kSetMember << 4);
      pending->add(value);
      return pending->put();
    }
    Action a(Op::kSetMember, 0);
    a.add(target, false);
    a.add(value);
    return a.put();
  }
  if (opid) {
    if (!target.isnumeric()) return bad(msg::kNumberExpected, target);
    Operand left = target;
    if (!plain) {
      // A numeric member or character: read it through a copy of the access
      // (the write keeps the temporaries), combine, then write it back.
      auto* read = Actions::make(character ? Op::kGetChar : Op::kGetMember, character ? 1 : 0);
      read->operands = pending->operands;
      left = Operand{};
      left.flags = SrcPending | ValNumber;
      left.action = read;
      left.pos = target.pos;
      left.type = Type{nullptr, BaseNumber};
      if (!left.usetemp()) return false;
    }
    Operand result;
    if (!Expression::binary(opid, left, value, result, error)) return false;
    // From here a combined assignment is an ordinary one with the result as value.
    value = result;
  }
  if (plain) {
    Symbol* dest = target.sym;
    if (target.type.headkind() == ModStructure) return bad(msg::kInvalidAssignment, target);
    if (target.isnumeric()) {
      if (!value.isnumeric() && !value.isvariant() && !value.tonumber())
        return bad(msg::kNumberExpected, value);
    } else if (target.isstring()) {
      if (!value.isstring() && !value.isvariant()) return bad(msg::kStringExpected, value);
    }
    // An action that can deliver into a destination writes straight to the variable, so "x = a +
    // b" needs no separate move. Other values are made ready and then moved.
    if (value.ispending() && value.action->slot()) return value.usevar(dest);
    if (!value.usevar(nullptr)) return false;  // a call: its result is in LAST_RESULT
    Action move(Op::kMove, 1);
    move.add(value);
    return move.put(dest);
  }
  if (!value.usetemp()) return false;
  if (character && !value.isnumeric() && !value.isvariant() && !value.tonumber())
    return bad(msg::kNumberExpected, value);
  // The opcode sits above the low four bits of code, which are left 0: the store has no
  // destination symbol, unlike the kGetChar it may replace.
  pending->code = static_cast<uint16_t>((character ? Op::kSetChar : Op::kPutMember) << 4);
  pending->add(value);
  return pending->put();
}

}  // namespace pvrc::compiler
