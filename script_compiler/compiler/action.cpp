// Script compiler (library), compiler layer: Action (writing one instruction
// through the object writer) and the placing of operands (usevar, usetemp).
#include <deque>

#include "base/heap.h"
#include "base/report.h"
#include "compiler/emit.h"
#include "compiler/operand.h"
#include "compiler/scope.h"
#include "lex/pool.h"
#include "objfile/objwriter.h"

namespace pvrc::compiler {

namespace ActionFile = objfile::ActionFile;

namespace {
// The stack of actions: the first `used` are in use; those above stay
// made, with the room of their operand lists, for the next statements.
struct ActionStack {
  std::deque<Action> actions;  // the records (a deque: they never move)
  std::vector<Action*> index;  // each of them, in order
  std::size_t used = 0;
};
ActionStack& actionstack() {
  static ActionStack stack;
  return stack;
}
}  // namespace

// The charge is made for a reused record as well as a new one, because release gives back
// sizeof(Action) for each record above the mark. The returned action belongs to the stack, and its
// address may be handed out again after a release.
Action* Actions::make(uint16_t opcode, uint16_t slot) {
  if (!Heap::charge(sizeof(Action))) throw Heap::Exhausted();
  ActionStack& stack = actionstack();
  if (stack.used == stack.index.size()) {
    Action* made = &stack.actions.emplace_back(opcode, slot);
    try {
      stack.index.push_back(made);
    } catch (...) {
      // Takes the new record back, so that actions and index keep the same length and the test
      // against index.size() stays right.
      stack.actions.pop_back();
      throw;
    }
    ++stack.used;
    return made;
  }
  // As new: only the lists keep their room.
  Action& a = *stack.index[stack.used++];
  // The low four bits hold the slot, so opcode 4 with slot 1 is stored as 0x41; a larger slot
  // would spill into the opcode.
  a.code = static_cast<uint16_t>(opcode << 4 | slot);
  a.count = 0;
  a.target = 0;
  a.operands.clear();
  a.releases.clear();
  a.result = Type{};
  return &a;
}

std::size_t Actions::mark() { return actionstack().used; }

void Actions::release(std::size_t mark) {
  ActionStack& stack = actionstack();
  // A mark at or above the current use leaves the stack alone and keeps the subtraction below from
  // wrapping.
  if (stack.used <= mark) return;
  Heap::release((stack.used - mark) * sizeof(Action));
  stack.used = mark;
}

bool Operand::stringtonumber() {
  // A string of one character turns into its code, so "A" becomes 65; the cast keeps the number
  // within 0 to 255. Any other operand passes only if it is numeric already.
  if (lex::Counted::length(string) == 1) {
    *this = constant(static_cast<uint8_t>(string[1]), pos);
    return true;
  }
  return isnumeric();
}

void Operand::releasetemp() { freetemp(static_cast<Tempsym*>(sym)); }

// Writes the pending action and turns the operand into a reference to where the result lies: dest
// when the action has a result slot, otherwise LAST_RESULT. dest may be null only for an action
// without a slot.
bool Operand::usevar(Symbol* dest) {
  if (!ispending()) return true;
  Action* a = action;
  uint16_t cls = valclass();
  if (a->slot()) {
    if (!dest) return Report::internal("Operand::usevar 1");
    if (!a->put(dest)) return false;
    sym = dest;
  } else {
    Symbol* lr = context().lastresult;
    if (!lr || lr->kind() != KindVariable) return Report::internal("Operand::usevar 2");
    if (!a->put(nullptr)) return false;
    sym = lr;
  }
  action = nullptr;
  // The value class was read before the action was written, as this assignment replaces all the
  // flags.
  flags = static_cast<uint16_t>((sym->kind() == KindTemporary ? SrcTemp : SrcSymbol) | cls);
  return true;
}

bool Operand::usetemp() {
  if (!ispending()) return true;
  uint16_t cls = valclass();
  uint16_t base = cls == ValString    ? BaseString
                  : cls == ValVariant ? BaseVariant
                  : cls == ValNumber  ? BaseNumber
                                      : 0;
  if (!base) return Report::internal("Operand::usetemp");
  Scope* scope = context().scope;
  if (!scope) return Report::internal("Operand::usetemp");
  Action* a = action;
  Tempsym* t = nullptr;
  // With a slot the action can write straight into the temporary, so no extra move is needed.
  if (a->slot()) {
    t = gettemp(*scope, base);
    if (!t || !a->put(t)) return false;
  } else {
    if (!usevar(nullptr)) return false;
    // Delivered in LAST_RESULT: copy it before the next call overwrites it.
    t = gettemp(*scope, base);
    if (!t) return false;
    Action move(Op::kMove, 1);
    Operand from = *this;
    // Only the copy is marked as a variant, for reading LAST_RESULT; this operand keeps its own
    // class for the temporary.
    from.flags = static_cast<uint16_t>(SrcSymbol | ValVariant);
    move.add(from, false);
    if (!move.put(t)) return false;
  }
  sym = t;
  action = nullptr;
  flags = static_cast<uint16_t>(SrcTemp | cls);
  return true;
}

namespace {

bool putoperand(Emit::OperandWriter& w, const Operand& op) {
  if (op.flags & (SrcSymbol | SrcTemp)) return w.symbol(op.sym);
  if (op.isconststring()) return w.string(op.string);
  if (op.isconst()) return w.number(op.number);
  return Report::internal("Action::put");
}

}  // namespace

// Writes the action and then empties it, whether or not writing succeeded, so a second call does
// nothing and returns true. The temporaries in releases are freed on both paths.
bool Action::put(Symbol* dest, bool release) {
  if (empty()) return true;
  uint16_t op = opcode();
  uint16_t s = slot();
  std::size_t total = operands.size() + (s ? 1 : 0);
  uint16_t written;
  // A count of -1 writes 0, a positive count is stored one too high (3 writes 2), and 0 means the
  // number of operands plus the result slot.
  if (count == -1)
    written = 0;
  else if (count != 0)
    written = static_cast<uint16_t>(count - 1);
  else
    written = static_cast<uint16_t>(total);
  bool ok = ActionFile::putaction(op, written, target);
  if (ok) {
    Emit::OperandWriter w;
    // Calls carry an extra word with their argument count, which leaves out the result slot.
    if (op == Op::kDllCall || op == Op::kScriptCall)
      ok = w.word(static_cast<uint16_t>(operands.size()));
    std::size_t next = 0;
    // Positions count from 1, and dest takes the one the slot names: slot 2 with operands a and b
    // writes a, dest, b. The slot must not exceed total, or next would run past the operands.
    for (std::size_t i = 1; ok && i <= total; ++i) {
      if (i == s) {
        ok = w.symbol(dest);
      } else {
        ok = putoperand(w, operands[next++]);
      }
    }
    if (ok) ok = w.finish();
  }
  // The action is counted only once its header and operands are completely written.
  if (ok) ok = ActionFile::countaction(op);
  for (Tempsym* t : releases) freetemp(t);
  releases.clear();
  operands.clear();
  code = kEmpty;
  if (ok && release && Emit::releasesqueued()) ok = Emit::releasetemps(nullptr);
  return ok;
}

}  // namespace pvrc::compiler
