// Script compiler (library), compiler layer: Operand (a value under
// construction), Action (one instruction of the object file on its way to the
// object writer), the expression compiler, assignment targets and the
// compile context that expressions and statements share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <vector>

#include "base/sourcepos.h"
#include "compiler/symbol.h"
#include "compiler/type.h"

namespace pvrc::lex {
class Lexer;
}

namespace pvrc::compiler {

class Scope;
struct Action;

// Source class of an operand (high bits) and value class (low bits).
enum OperandFlag : uint16_t {
  ValVoid = 0x01,
  ValVariant = 0x02,
  ValNumber = 0x04,
  ValString = 0x08,
  ValMask = 0x0F,
  SrcSymbol = 0x10,
  SrcTemp = 0x20,
  SrcConst = 0x40,
  SrcPending = 0x80,
  SrcMask = 0xF0,
};

// Opcodes this compiler emits.
namespace Op {
constexpr uint16_t kLoopHead = 1;
constexpr uint16_t kAbort = 2;
constexpr uint16_t kExit = 3;
constexpr uint16_t kJumpIf = 4;  // jump when the condition is false
constexpr uint16_t kJump = 5;
constexpr uint16_t kMove = 6;
constexpr uint16_t kAdd = 7;
constexpr uint16_t kMod = 8;
constexpr uint16_t kLt = 9;
constexpr uint16_t kGt = 10;
constexpr uint16_t kLe = 11;
constexpr uint16_t kGe = 12;
constexpr uint16_t kEq = 13;
constexpr uint16_t kNe = 14;
constexpr uint16_t kSub = 15;
constexpr uint16_t kMul = 16;
constexpr uint16_t kDiv = 17;
constexpr uint16_t kAnd = 18;
constexpr uint16_t kOr = 19;
constexpr uint16_t kXor = 20;
constexpr uint16_t kNot = 21;
constexpr uint16_t kShl = 22;
constexpr uint16_t kShr = 23;
constexpr uint16_t kLogOr = 24;
constexpr uint16_t kLogAnd = 25;
constexpr uint16_t kAddress = 26;
constexpr uint16_t kDeref = 27;
constexpr uint16_t kStructDeref = 28;
constexpr uint16_t kSetChar = 29;
constexpr uint16_t kGetChar = 30;
constexpr uint16_t kDllCall = 32;
constexpr uint16_t kScriptCall = 33;
constexpr uint16_t kEntry = 34;
constexpr uint16_t kReturnValue = 35;
constexpr uint16_t kReturn = 36;
constexpr uint16_t kProgramReturn = 37;
constexpr uint16_t kFunctionEnd = 38;
constexpr uint16_t kReturnStart = 39;
constexpr uint16_t kPutMember = 51;
constexpr uint16_t kSetMember = 52;
constexpr uint16_t kGetMember = 53;
constexpr uint16_t kTry = 54;
constexpr uint16_t kCatch = 55;
constexpr uint16_t kEndCatch = 56;
}  // namespace Op

struct Operand {
  uint16_t flags = 0;
  int32_t number = 0;               // SrcConst number (beside flags: no padding)
  SourcePos pos{};
  Symbol* sym = nullptr;            // SrcSymbol, SrcTemp
  const uint8_t* string = nullptr;  // SrcConst string (counted)
  Action* action = nullptr;         // SrcPending
  Type type{};                      // the value's type where it matters (structures, arrays)

  uint16_t valclass() const { return flags & ValMask; }
  bool ispending() const { return flags & SrcPending; }
  bool isconst() const { return flags & SrcConst; }
  bool isconstnumber() const { return isconst() && !string; }
  bool isconststring() const { return isconst() && string; }
  bool isnumeric() const { return valclass() == ValNumber; }
  bool isvariant() const { return valclass() == ValVariant; }
  bool isstring() const { return valclass() == ValString; }
  // A variable of the script (not a temporary, not a function or label).
  bool isvariable() const { return (flags & SrcSymbol) && sym && sym->kind() == KindVariable; }
  bool istemp() const { return flags & SrcTemp; }

  static Operand constant(int32_t value, SourcePos pos = {}) {
    Operand o;
    o.flags = SrcConst | ValNumber;
    o.number = value;
    o.pos = pos;
    o.type = Type{nullptr, BaseNumber};
    return o;
  }
  static Operand conststring(const uint8_t* counted, SourcePos pos = {}) {
    Operand o;
    o.flags = SrcConst | ValString;
    o.string = counted;
    o.pos = pos;
    o.type = Type{nullptr, BaseString};
    return o;
  }
  // A one-character string constant becomes its character code.
  bool tonumber() { return isconststring() ? stringtonumber() : isnumeric(); }

  // Places a pending result: into dest when the action has a result slot,
  // else it is delivered in LAST_RESULT. False on an internal error.
  bool usevar(Symbol* dest);
  // Places a pending result in a fresh temporary of its value class.
  bool usetemp();
  // Gives the operand's temporary back (no-op for other operands).
  void release() {
    if (istemp() && sym) releasetemp();
  }

 private:
  bool stringtonumber();
  void releasetemp();
};

// The operands of an action: the first four (nearly every action has at
// most four) held in place, more in a list beside them.
class OperandSlots {
 public:
  static constexpr std::size_t kInPlace = 4;
  OperandSlots() = default;
  OperandSlots(const OperandSlots& o) { *this = o; }
  OperandSlots& operator=(const OperandSlots& o) {
    if (this != &o) {
      clear();
      for (std::size_t i = 0; i < o.size(); ++i) push_back(o[i]);
    }
    return *this;
  }
  std::size_t size() const { return size_; }
  Operand& operator[](std::size_t i) { return i < kInPlace ? inplace()[i] : more_[i - kInPlace]; }
  const Operand& operator[](std::size_t i) const {
    return i < kInPlace ? inplace()[i] : more_[i - kInPlace];
  }
  void push_back(const Operand& op) {
    if (size_ < kInPlace)
      new (&inplace_[size_ * sizeof(Operand)]) Operand(op);
    else
      more_.push_back(op);
    ++size_;
  }
  void clear() {
    size_ = 0;
    if (!more_.empty()) more_.clear();
  }

 private:
  // The in-place operands are made as they are added (an action under
  // construction need not set up four operands it may never hold).
  static_assert(std::is_trivially_copyable_v<Operand> && std::is_trivially_destructible_v<Operand>);
  Operand* inplace() { return std::launder(reinterpret_cast<Operand*>(inplace_)); }
  const Operand* inplace() const {
    return std::launder(reinterpret_cast<const Operand*>(inplace_));
  }
  alignas(Operand) unsigned char inplace_[kInPlace * sizeof(Operand)];
  std::vector<Operand> more_;
  std::size_t size_ = 0;
};

// The argument operands of a call (most calls have at most four: no list
// is made for them).
struct OperandList {
  OperandSlots items;
};

// The temporaries an action gives back once written: the first four in
// place, the list on the heap only for more.
class TempList {
 public:
  static constexpr std::size_t kInPlace = 4;
  TempList() = default;
  TempList(const TempList& o) { *this = o; }
  TempList& operator=(const TempList& o) {
    if (this != &o) {
      clear();
      for (Tempsym* t : o) push_back(t);
    }
    return *this;
  }
  Tempsym* const* begin() const { return more_.empty() ? inplace_ : more_.data(); }
  Tempsym* const* end() const { return begin() + size_; }
  void push_back(Tempsym* t) {
    if (more_.empty() && size_ < kInPlace) {
      inplace_[size_++] = t;
      return;
    }
    if (more_.empty()) more_.assign(inplace_, inplace_ + size_);
    more_.push_back(t);
    ++size_;
  }
  void clear() {
    size_ = 0;
    if (!more_.empty()) more_.clear();
  }

 private:
  Tempsym* inplace_[kInPlace];
  std::vector<Tempsym*> more_;  // all of them, once there are more than fit in place
  std::size_t size_ = 0;
};

// One instruction under construction.
struct Action {
  static constexpr uint16_t kEmpty = 0xFFFF;
  uint16_t code = kEmpty;  // opcode << 4 | result slot
  int32_t count = 0;       // count field (typedef or prototype number)
  uint16_t target = 0;
  OperandSlots operands;
  TempList releases;  // temporaries given back once written
  Type result{};                   // type of the result (for structures)

  Action() = default;
  Action(uint16_t opcode, uint16_t slot) : code(static_cast<uint16_t>(opcode << 4 | slot)) {}
  uint16_t opcode() const { return code >> 4; }
  uint16_t slot() const { return code & 0x0F; }
  bool empty() const { return code == kEmpty; }

  // Appends an operand; with release its temporary goes back to the pool
  // once the action is written.
  void add(const Operand& op, bool release = true) {
    operands.push_back(op);
    if (release && op.istemp() && op.sym) releases.push_back(static_cast<Tempsym*>(op.sym));
  }
  // Writes the action (dest at the result slot) and empties it. With
  // release, the release actions of variant temporaries follow.
  bool put(Symbol* dest = nullptr, bool release = true);
};

// The actions of pending values come from a stack: a statement gives back,
// when it ends, every action made while it ran (by then each one has been
// written or dropped), so a long source holds the actions of the statements
// under way, not those of all its expressions. Throws Heap::Exhausted (8506
// reported) when the private heap cannot take one more.
namespace Actions {
Action* make(uint16_t opcode, uint16_t slot);
std::size_t mark();
void release(std::size_t mark);
}  // namespace Actions

// The compile context the expression and statement compilers share.
struct Context {
  Scope* global = nullptr;
  Scope* scope = nullptr;             // current: global or the function's
  Scriptfuncsym* function = nullptr;  // function being compiled
  bool inprogram = false;
  int trydepth = 0;
  int fortemps = 0;  // for loops holding temporaries
  Symbol* lastresult = nullptr;
  Symbol* loader = nullptr;  // __LoadParvScriptString
  int depth = 0;             // nesting of statements and calls
  // A finished function's scope, emptied, for the next function (a record
  // of the pool: dropped with it).
  Scope* sparelocal = nullptr;
};
// One compile at a time: the context is constant-initialized, so asking
// for it costs no guard.
inline Context& context() {
  static constinit Context c;
  return c;
}

// Nesting limit of statements, calls and parentheses: deeper sources end
// the compile at the limit (8520) instead of exhausting the stack.
constexpr int kMaxNesting = 200;
// What passing kMaxNesting is named as (fatal 8520).
constexpr const char* kNestingWhat = "levels of nested parentheses, calls, indices and statements";

// Mode bits of Expression::parse.
enum ExprMode : int {
  ModeVoidOk = 1,    // a void result may stand alone (call statement)
  ModeStructOk = 2,  // structures and arrays may stand alone (arguments)
  ModeTarget = 4,    // an assignment target: no binary operators, no calls
};

class Expression {
 public:
  // Compiles the expression at the current token into op. Returns false
  // when the compile must end; errors set error.
  static bool parse(Operand& op, lex::Lexer& lx, bool& error, int mode = 0);
  // The value of a built binary operator over two operands (folded when
  // both are constant numbers); for compound assignment. opid 12 to 29.
  static bool binary(int opid, Operand& left, Operand& right, Operand& out, bool& error);
  // The operator id of a compound assignment token (0 for none).
  static int assignop(uint8_t token);
  // The operand of a symbol (a variable, temporary or a reference).
  static bool symoperand(Symbol* sym, Operand& op);
  // Call arguments after "(" and the call itself.
  static bool callargs(Operand& fn, lex::Lexer& lx, bool& error);
  // A label argument or goto target at the current identifier.
  static bool label(Operand& op, lex::Lexer& lx, bool& error);
};

// Result class of a value of a type: number, string, variant or void.
inline uint16_t classof(const Type& t) {
  if (t.headkind() == ModFunction) return ValString;
  if (t.isnumeric()) return ValNumber;
  if (t.isaggregate()) return ValVariant;
  if (t.isstring()) return ValString;
  if (t.base() == BaseVoid && !t.chain) return ValVoid;
  return ValVariant;
}

// The normal argument check and the call of a function symbol.
bool checkargument(Symbol* fn, Operand& arg, int index, bool& error);
// The check of an argument against the function's parameter list alone.
bool normalcheck(Symbol* fn, Operand& arg, int index, bool& error);
bool callfunction(Symbol* fn, Operand& result, OperandList& args, SourcePos pos, bool& error);

class Lvalue {
 public:
  // Assigns value to target with the assignment token op (69 "=", compound
  // tokens, 65/66 for ++ and --). set: an object reference (action 52).
  static bool assign(Operand& target, uint8_t op, Operand& value, bool set, bool& error);
};

}  // namespace pvrc::compiler
