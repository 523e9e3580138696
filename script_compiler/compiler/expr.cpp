// Script compiler (library), compiler layer: the expression compiler. An
// expression is parsed by operator precedence over an operand stack and an
// operator stack; constant numeric sub-expressions are folded, everything
// else becomes pending actions whose results are placed by the caller.
//   expression -> { prefix } operand { postfix } [ binary expression ]
//   prefix     -> "(" | "+" | "-" | "~" | "!" | "&" | "*" | "++" | "--"
//   postfix    -> "(" args ")" | "[" expression "]" | "." name | "->" name
//                 | ")" | "++" | "--"
#include <climits>
#include <cstring>
#include <vector>

#include "base/msgid.h"
#include "base/report.h"
#include "compiler/builtins.h"
#include "compiler/operand.h"
#include "compiler/prototypes.h"
#include "compiler/scope.h"
#include "lex/lexer.h"
#include "lex/pool.h"

namespace pvrc::compiler {

using namespace lex;

namespace {

// kGroup is the operator stack's id for an open "(". The reduction loops stop on this id before
// they look at a rank; rank 12 lies above the highest binary rank, 11.
constexpr int kGroup = 1;
constexpr int kRankGroup = 12;

// The operand check that Expression::binary makes for an operator. RuleNumOrStr and RuleCompare
// share one branch there; RulePlus is the rule that can turn the result into a string or a
// variant.
enum Rule : uint8_t { RuleNone, RuleNumbers, RuleNumOrStr, RulePlus, RuleCompare };

// A lower rank binds tighter: "*" has 2 and "||" has 11. The opcode goes into the action when the
// operands cannot be folded.
struct BinaryOp {
  int id;
  uint8_t token;
  int rank;
  uint16_t opcode;
  Rule rule;
};

// ORDER OPERATOR: ids 12 to 29 (binary), with their tokens, ranks and opcodes.
constexpr BinaryOp kBinary[] = {
    {12, TokStar, 2, Op::kMul, RuleNumbers},       {13, TokSlash, 2, Op::kDiv, RuleNumbers},
    {14, TokPercent, 2, Op::kMod, RuleNumOrStr},   {15, TokPlus, 3, Op::kAdd, RulePlus},
    {16, TokMinus, 3, Op::kSub, RuleNumbers},      {17, TokShl, 4, Op::kShl, RuleNumbers},
    {18, TokShr, 4, Op::kShr, RuleNumbers},        {19, TokLt, 5, Op::kLt, RuleCompare},
    {20, TokLe, 5, Op::kLe, RuleCompare},          {21, TokGt, 5, Op::kGt, RuleCompare},
    {22, TokGe, 5, Op::kGe, RuleCompare},          {23, TokEq, 6, Op::kEq, RuleCompare},
    {24, TokNe, 6, Op::kNe, RuleCompare},          {25, TokAmp, 7, Op::kAnd, RuleNumbers},
    {26, TokCaret, 8, Op::kXor, RulePlus},         {27, TokBar, 9, Op::kOr, RuleNumbers},
    {28, TokAndAnd, 10, Op::kLogAnd, RuleNumbers}, {29, TokOrOr, 11, Op::kLogOr, RuleNumbers},
};
// Ids 12 to 29 make 18 rows. fold() switches on the same ids by hand and answers 0 for an unknown
// one, so a new row needs a case there as well.
static_assert(std::size(kBinary) == 18);

// The ids run from 12 in table order; the operator of each token by index.
constexpr int kFirstBinary = 12;
// binaryof() finds a row by subtraction, so a row out of order would silently yield another
// operator. Id 15 must be row 3, which is "+".
static_assert([] {
  for (std::size_t i = 0; i < std::size(kBinary); ++i)
    if (kBinary[i].id != kFirstBinary + static_cast<int>(i)) return false;
  return true;
}());
// Filled at compile time. Storing index + 1 leaves 0 free to mean "no operator", and if two rows
// had the same token the first would win.
struct BinaryIndex {
  uint8_t of[256] = {};  // index + 1, 0 for none
  constexpr BinaryIndex() {
    for (std::size_t i = 0; i < std::size(kBinary); ++i)
      if (!of[kBinary[i].token]) of[kBinary[i].token] = static_cast<uint8_t>(i + 1);
  }
};
constexpr BinaryIndex kBinaryIndex;

// Ids below 12 are prefix and postfix operators and give nullptr, which Expression::binary treats
// as an internal error.
const BinaryOp* binaryof(int id) {
  if (id < kFirstBinary || id >= kFirstBinary + static_cast<int>(std::size(kBinary))) return nullptr;
  return &kBinary[id - kFirstBinary];
}

// Id 23 is the row of "==". A target expression never gets this far, because parse() leaves its
// loop first, so the "=" after an assignment target stays unread for the caller.
const BinaryOp* binarytoken(uint8_t token) {
  if (token == TokAssign) return binaryof(23);  // a single "=" compares
  uint8_t i = kBinaryIndex.of[token];
  return i ? &kBinary[i - 1] : nullptr;
}

// Prefix operators: token to id (rank 1, "(" rank 12).
int unaryid(uint8_t token) {
  // parse() asks here only where an operand may start, so "+", "-", "&" and "*" have their
  // one-operand meaning. Ids 10 and 11 are absent because postfix() passes them to unary() itself
  // for "++" and "--".
  switch (token) {
    case TokLParen:
      return kGroup;
    case TokPlus:
      return 2;
    case TokMinus:
      return 3;
    case TokTilde:
      return 4;
    case TokNot:
      return 5;
    case TokAmp:
      return 6;
    case TokStar:
      return 7;
    case TokInc:
      return 8;
    case TokDec:
      return 9;
    default:
      return 0;
  }
}

// Folds in 32 bits. Add, subtract, multiply and left shift go through unsigned values because
// signed overflow is undefined in C++; 2147483647 + 1 wraps to -2147483648.
int32_t fold(int id, int32_t a, int32_t b) {
  auto ua = static_cast<uint32_t>(a);
  auto ub = static_cast<uint32_t>(b);
  switch (id) {
    case 12:
      return static_cast<int32_t>(ua * ub);
    case 13:
      // A zero divisor folds to 0, so the compiler itself never executes the division.
      if (b == 0) return 0;
      // The true quotient, 2147483648, does not fit in an int32_t, and the division would be
      // undefined.
      if (a == INT32_MIN && b == -1) return INT32_MIN;
      return a / b;
    case 14:
      // Any remainder by -1 is 0. Answering early also avoids INT32_MIN % -1, which is undefined.
      if (b == 0 || b == -1) return 0;
      return a % b;
    case 15:
      return static_cast<int32_t>(ua + ub);
    case 16:
      return static_cast<int32_t>(ua - ub);
    case 17:
      // The mask keeps the shift count within 0 to 31, as a larger or negative count is undefined:
      // 1 << 33 folds as 1 << 1, giving 2.
      return static_cast<int32_t>(ua << (b & 31));
    case 18:
      return a >> (b & 31);
    case 19:
      return a < b;
    case 20:
      return a <= b;
    case 21:
      return a > b;
    case 22:
      return a >= b;
    case 23:
      return a == b;
    case 24:
      return a != b;
    case 25:
      return static_cast<int32_t>(ua & ub);
    case 26:
      return static_cast<int32_t>(ua ^ ub);
    case 27:
      return static_cast<int32_t>(ua | ub);
    case 28:
      return (a != 0) && (b != 0);
    case 29:
      return (a != 0) || (b != 0);
    default:
      return 0;
  }
}

// Returns true on purpose. Throughout the compiler functions here, false means that compilation
// cannot go on, while a mistake in the script sets the error flag and lets parsing continue.
bool fail(bool& error, int id, const Operand& at) {
  Report::errorat(id, at.pos);
  error = true;
  return true;
}

// A pending operand becomes a placed one before an operator uses it; a
// void result cannot be used (8118).
bool placedslow(Operand& op, bool& error);
// Fast path for operands that need no work. A symbol takes the slow path because it may name a
// function, which has to be refused.
inline bool placed(Operand& op, bool& error) {
  if (!(op.flags & (SrcSymbol | SrcPending))) return true;  // a constant or a temporary
  return placedslow(op, error);
}
bool placedslow(Operand& op, bool& error) {
  if ((op.flags & SrcSymbol) && op.sym && op.sym->kind() == KindFunction) {
    // A function name is no value.
    Report::errornamedat(msg::kFunctionNotCalled, op.sym->name(), op.pos);
    error = true;
    op = Operand::constant(0, op.pos);
    return true;
  }
  // A variable ends here unchanged: it already has a place, so no temporary is spent on it.
  if (!op.ispending()) return true;
  if (op.valclass() == ValVoid) {
    Report::errorat(msg::kVoidInExpression, op.pos);
    error = true;
    // op still holds the pending action at this point. The assignment below drops that pointer, so
    // the action has to be dealt with first.
    op.usevar(nullptr);
    op = Operand::constant(0, op.pos);
    return true;
  }
  return op.usetemp();
}

// Wraps an action whose result has no home yet. The operand carries the action until usetemp() or
// the caller decides where the value goes; cls supplies the value class that is merged into the
// flags.
Operand pending(Action* a, uint16_t cls, SourcePos pos, const Type& type = Type{}) {
  Operand o;
  o.flags = static_cast<uint16_t>(SrcPending | cls);
  o.action = a;
  o.pos = pos;
  o.type = type;
  return o;
}

// The test for operands that get written or dereferenced: "*", "++", "--" and numeric by-reference
// parameters. Constants and computed results do not pass as variables.
bool numericvariable(const Operand& op) { return op.isvariable() && op.isnumeric(); }

// The operator and operand stacks of every parser live in one pair of
// process-wide vectors: a parser uses the part above the height it found,
// and nested parsers (arguments, subscripts) stack above it and are gone
// before it goes on, so their room is kept for all the expressions after.
template <class T>
constinit std::vector<T> sharedstore;

template <class T>
class SharedStack {
 public:
  // The base is kept as a height and not as a pointer, because a push by a nested parser may move
  // the vector's storage.
  SharedStack() : all_(sharedstore<T>), base_(all_.size()) {}
  ~SharedStack() {
    // A parser that returns early leaves entries behind. Cutting back to the base keeps them from
    // appearing as the top of the enclosing parser's stack.
    if (all_.size() != base_) all_.resize(base_);
  }
  SharedStack(const SharedStack&) = delete;
  SharedStack& operator=(const SharedStack&) = delete;
  bool empty() const { return all_.size() == base_; }
  // Neither back() nor pop_back() looks at the base, so callers test empty() first; otherwise they
  // would reach the enclosing parser's entries. The reference is good only until the next push on
  // the shared vector.
  T& back() { return all_.back(); }
  void pop_back() { all_.pop_back(); }
  void push_back(const T& item) { all_.push_back(item); }

 private:
  std::vector<T>& all_;
  std::size_t base_;
};

class Parser {
 public:
  Parser(Lexer& lx, bool& error, int mode) : lx_(lx), error_(error), mode_(mode) {}
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;
  bool parse(Operand& out);

 private:
  struct StackOp {
    int id;
    int rank;
    SourcePos pos;
  };
  bool operand(Operand& op, bool& have);
  bool postfix(Operand& op);
  bool apply(const StackOp& o, Operand& cur);
  bool unary(int id, Operand& x, SourcePos pos);
  bool closeparen(Operand& cur);
  bool member(Operand& op);
  bool subscript(Operand& op);
  bool elements(Operand& op);
  bool arglist(Action* a, bool single);

  Lexer& lx_;
  bool& error_;
  int mode_;
  SharedStack<StackOp> ops_;
  SharedStack<Operand> vals_;
  // Counts this parser's own open "(". It lets postfix() tell a ")" that closes a group from one
  // that ends an enclosing argument list.
  int parens_ = 0;
};

// Alternates between reading an operand and stacking the operator after it. For a + b * c, "+"
// (rank 3) is stacked with a; "*" (rank 2) does not release it, so b is stacked too. At the end
// "*" combines b with c, then "+" combines a with that result. The right operand always sits in
// cur, the left ones in vals_.
bool Parser::parse(Operand& out) {
  bool target = mode_ & ModeTarget;
  // The operand under construction is the result itself: every operand
  // read sets it whole, and a parse that fails ends the compile.
  Operand& cur = out;
  for (;;) {
    // Prefix operators.
    while (!target) {
      int id = unaryid(lx_.token.code);
      if (!id) break;
      if (id == kGroup) {
        // This limit counts the parentheses of one parser; nested parsers are counted separately
        // in context().depth. closeparen() takes the count down again.
        if (++parens_ > kMaxNesting) {
          Report::limit(kNestingWhat, kMaxNesting);
          return false;
        }
      }
      // Rank 1 is below all binary ranks, so a prefix operator is applied before the next binary
      // one is stacked: -a * b is (-a) * b. Several prefixes come off in reverse, so in - ~a the
      // "~" is applied first.
      ops_.push_back(StackOp{id, id == kGroup ? kRankGroup : 1, lx_.token.pos});
      lx_.next();
    }
    bool have = false;
    if (!operand(cur, have)) return false;
    if (!have) {
      // Reported only if nothing failed before, to avoid a follow-on message. The zero constant
      // stands in as the operand, so that each stacked binary operator still finds both its sides.
      if (!error_) Report::errorat(msg::kExpressionMissing, lx_.token.pos);
      error_ = true;
      cur = Operand::constant(0, lx_.token.pos);
    }
    if (!postfix(cur)) return false;
    // An assignment target is an operand with its postfixes and nothing more; whatever follows is
    // left for the caller.
    if (target) break;
    const BinaryOp* b = binarytoken(lx_.token.code);
    if (!b) break;
    int rank = b->rank;
    // With a non-numeric operand before it and no numeric one on top of the stack, "^" binds like
    // "*" instead of at rank 8. So for strings s ^ t + u groups as (s ^ t) + u, while for numbers
    // a ^ b + c stays a ^ (b + c).
    if (b->id == 26 && !cur.isnumeric() && (vals_.empty() || !vals_.back().isnumeric())) rank = 2;
    // Applying equal ranks as well makes operators group from the left: in 10 - 4 - 3 the second
    // "-" first releases the first, giving 6 - 3 = 3. An open "(" stops the loop, so nothing
    // outside the group is applied early.
    while (!ops_.empty() && ops_.back().id != kGroup && ops_.back().rank <= rank) {
      StackOp top = ops_.back();
      ops_.pop_back();
      if (!apply(top, cur)) return false;
    }
    // The left operand is placed now, so that operands are evaluated from
    // left to right and a call's result is copied before the next call.
    if (!placed(cur, error_)) return false;
    // A copy is pushed because cur is the caller's operand, which the next round overwrites.
    vals_.push_back(cur);
    ops_.push_back(StackOp{b->id, rank, lx_.token.pos});
    lx_.next();
  }
  // End: the stacked operators apply from the top down.
  bool unbalanced = false;
  while (!ops_.empty()) {
    StackOp top = ops_.back();
    ops_.pop_back();
    if (top.id == kGroup) {
      // An unclosed "(" is a syntax error of the source.
      unbalanced = true;
      // The group mark is dropped and the loop goes on, so that the remaining operators still
      // consume their operands.
      continue;
    }
    if (!apply(top, cur)) return false;
  }
  if (unbalanced && !error_) {
    Report::errorat(msg::kUnbalancedParens, lx_.token.pos);
    error_ = true;
  }
  // With ModeVoidOk or ModeTarget the result stays pending and the caller places it. Otherwise it
  // goes into a temporary here, and a void result is an error.
  if (cur.ispending() && !(mode_ & (ModeVoidOk | ModeTarget))) {
    if (cur.valclass() == ValVoid) {
      Report::errorat(msg::kVoidInExpression, cur.pos);
      error_ = true;
      if (!cur.usevar(nullptr)) return false;
      cur = Operand::constant(0, cur.pos);
    } else if (!cur.usetemp()) {
      return false;
    }
  }
  if ((cur.flags & SrcSymbol) && cur.sym && cur.sym->kind() == KindFunction) {
    // A function name is no value: it never reaches an action.
    if (!error_) Report::errornamedat(msg::kFunctionNotCalled, cur.sym->name(), cur.pos);
    error_ = true;
    cur = Operand::constant(0, cur.pos);
  }
  if (!error_ && (cur.flags & SrcSymbol) && cur.sym) {
    Symbol* s = cur.sym;
    // A whole structure or array is accepted only in the modes that ask for it, such as the
    // ModeStructOk used for arguments. This checks named variables; a member or element that was
    // selected from one is no longer a plain symbol.
    if (s->kind() == KindVariable && !(mode_ & (ModeStructOk | ModeTarget))) {
      if (cur.type.headkind() == ModStructure) {
        Report::errornamedat(msg::kMemberMissing, s->name(), cur.pos);
        error_ = true;
      } else if (cur.type.headkind() == ModArray) {
        Report::errornamedat(msg::kArrayWithoutSubscript, s->name(), cur.pos);
        error_ = true;
      }
    }
  }
  return true;
}

bool Parser::operand(Operand& op, bool& have) {
  // t refers to the lexer's current token, so its position, text and string have to be read before
  // lx_.next() replaces them.
  Token& t = lx_.token;
  switch (t.code) {
    case TokIdent: {
      SourcePos pos = t.pos;
      bool lookuperror = false;
      Symbol* s = Prototypes::lookup(lx_, lookuperror);
      have = true;
      if (lookuperror) {
        error_ = true;
        op = Operand::constant(0, pos);
      } else if (!s) {
        // Like the other failures here, this puts a zero constant in place of the name, so parsing
        // goes on with a well-formed operand.
        Report::errornamedat(msg::kUndefinedIdentifier, t.text, pos);
        error_ = true;
        op = Operand::constant(0, pos);
      } else if (!Expression::symoperand(s, op)) {
        Report::errornamedat(msg::kInvalidIdentifierUse, t.text, pos);
        error_ = true;
        op = Operand::constant(0, pos);
      }
      // symoperand() resets the whole operand, including its position, so the position is set
      // after it.
      op.pos = pos;
      lx_.next();
      return true;
    }
    case TokNumber:
      op = Operand::constant(t.number, t.pos);
      have = true;
      lx_.next();
      return true;
    case TokString:
      op = Operand::conststring(t.string, t.pos);
      have = true;
      lx_.next();
      return true;
    case TokAtName: {
      // A string of the string table: __LoadParvScriptString("name").
      SourcePos pos = t.pos;
      Symbol* loader = context().loader;
      have = true;
      if (!loader) return Report::internal("Operand::usevar 2");
      OperandList args;
      args.items.push_back(Operand::conststring(t.string, pos));
      lx_.next();
      // The single token becomes a one-argument call, left pending like a call written out in the
      // script.
      return callfunction(loader, op, args, pos, error_);
    }
    default:
      // No operand starts with this token. It stays unread and have stays false, which makes
      // parse() report the missing expression.
      return true;
  }
}

bool Parser::closeparen(Operand& cur) {
  // Applies what was stacked since the matching "(", so the group becomes one operand in cur.
  // postfix() then continues its loop, which lets a member access or an argument list follow the
  // ")".
  while (!ops_.empty() && ops_.back().id != kGroup) {
    StackOp top = ops_.back();
    ops_.pop_back();
    if (!apply(top, cur)) return false;
  }
  if (!ops_.empty()) ops_.pop_back();
  --parens_;
  lx_.next();
  return true;
}

// Works directly on the operand just read, before any stacked operator sees it, so postfixes bind
// tighter than prefixes: -a(1) negates the element. It returns at the first token it does not
// handle, without reading it.
bool Parser::postfix(Operand& op) {
  bool target = mode_ & ModeTarget;
  for (;;) {
    switch (lx_.token.code) {
      case TokLParen: {
        bool callable = (op.flags & SrcSymbol) && op.sym && op.sym->kind() == KindFunction;
        if (callable) {
          if (target) {
            Report::errorat(msg::kCallAsLvalue, lx_.token.pos);
            error_ = true;
          }
          // The call is parsed even after the target error, so the lexer ends up behind its
          // argument list.
          if (!Expression::callargs(op, lx_, error_)) return false;
        } else if (op.isvariant()) {
          if (!elements(op)) return false;
        } else {
          // Not a function: the list is read and dropped.
          if (!error_) Report::errorat(msg::kFunctionTypeExpected, op.pos);
          error_ = true;
          // A throwaway action receives the arguments, so the tokens are consumed. It is never
          // put, so the temporaries it collected for release are freed by hand.
          Action dropped;
          if (!arglist(&dropped, false)) return false;
          for (Tempsym* t : dropped.releases) freetemp(t);
          op = Operand::constant(0, op.pos);
        }
        break;
      }
      case TokLBracket:
        if (!subscript(op)) return false;
        break;
      case TokDot:
      case TokArrow:
        if (!member(op)) return false;
        break;
      case TokRParen:
        // With no group open here, the ")" belongs to whoever started this parser and must stay
        // unread.
        if (parens_ <= 0 || target) return true;
        if (!closeparen(op)) return false;
        break;
      case TokInc:
      case TokDec:
        if (target) return true;
        // Ids 10 and 11 select the postfix forms in unary(), whose value is the one before the
        // change.
        if (!unary(lx_.token.code == TokInc ? 10 : 11, op, lx_.token.pos)) return false;
        lx_.next();
        break;
      default:
        return true;
    }
  }
}

// "(" list ")": expressions separated by commas, appended to the action;
// an array element takes exactly one index.
bool Parser::arglist(Action* a, bool single) {
  // The limit guards the recursion of the compiler itself, since an argument can contain further
  // lists.
  if (++context().depth > kMaxNesting) {
    Report::limit(kNestingWhat, kMaxNesting);
    return false;
  }
  lx_.next();  // "("
  int n = 0;
  while (lx_.token.code != TokRParen) {
    uint8_t c = lx_.token.code;
    if (c == TokSemicolon || c == TokEof) {
      Report::errorat(msg::kClosingParenMissing, lx_.token.pos);
      error_ = true;
      break;
    }
    if (n > 0) {
      if (c != TokComma) {
        Report::errorat(msg::kCommaExpected, lx_.token.pos);
        error_ = true;
        // After a missing comma, parsing resumes at the next comma if there is one before ")" or
        // ";"; otherwise the list ends here.
        if (lx_.skipto(TokComma, TokRParen, TokSemicolon) != TokComma) break;
      }
      lx_.next();
    }
    // An extra index is reported once, at the second one, but still parsed, so the lexer reaches
    // the ")".
    if (single && n == 1) {
      Report::errorat(msg::kClosingParenMissing, lx_.token.pos);
      error_ = true;
    }
    Operand arg;
    // Without ModeVoidOk, parse() places a pending result before returning, so arguments are
    // evaluated in written order.
    if (!Expression::parse(arg, lx_, error_, ModeStructOk)) return false;
    a->add(arg);
    ++n;
  }
  if (lx_.token.code == TokRParen) lx_.next();
  --context().depth;
  return true;
}

// "(" list ")" on an array or object: a member with an empty name.
bool Parser::elements(Operand& op) {
  if (!placed(op, error_)) return false;
  bool isarray = op.type.headkind() == ModArray;
  auto* a = Actions::make(Op::kGetMember, 0);
  // The order of operands is fixed: the array or object, then the name, then the indexes that
  // arglist() appends.
  a->add(op);
  a->add(Operand::conststring(Counted::make("", 0), op.pos));
  SourcePos pos = op.pos;
  if (!arglist(a, isarray)) return false;
  // For an array, rest() takes off the array level and leaves the element type. op must still hold
  // the array's type here, so it is replaced only afterwards.
  Type element = isarray ? op.type.rest() : Type{nullptr, BaseVariant};
  op = pending(a, classof(element), pos, element);
  return true;
}

bool Parser::subscript(Operand& op) {
  // The string is placed before the index is parsed, so it is evaluated first.
  if (!placed(op, error_)) return false;
  SourcePos pos = op.pos;
  lx_.next();
  if (++context().depth > kMaxNesting) {
    Report::limit(kNestingWhat, kMaxNesting);
    return false;
  }
  Operand index;
  if (!Expression::parse(index, lx_, error_)) return false;
  --context().depth;
  // A number or a variant is accepted as it is; for anything else tonumber() has to manage a
  // conversion.
  if (!index.isnumeric() && !index.isvariant() && !index.tonumber()) {
    Report::errorat(msg::kNumberExpected, index.pos);
    error_ = true;
  }
  if (lx_.token.code != TokRBracket) {
    Report::errorat(msg::kClosingParenExpected, lx_.token.pos);
    error_ = true;
  } else {
    lx_.next();
  }
  if (!op.isstring()) {
    Report::errorat(msg::kStringVariableExpected, pos);
    error_ = true;
  }
  auto* a = Actions::make(Op::kGetChar, 1);
  a->add(op);
  a->add(index);
  op = pending(a, ValNumber, pos, Type{nullptr, BaseNumber});
  return true;
}

// Handles "." and "->" together: "->" first fetches the structure into a temporary, then both
// continue as a member access. A known structure has its member names checked here; a variant
// accepts any name.
bool Parser::member(Operand& op) {
  bool arrow = lx_.token.code == TokArrow;
  SourcePos pos = op.pos;
  if (!placed(op, error_)) return false;
  if (arrow) {
    Type t = op.type;
    // The type must be a pointer whose next level is a structure; the conditions run in this order
    // so that the chain is followed only once its kind is known.
    Typedefsym* s = t.headkind() == ModPointer && t.rest().headkind() == ModStructure
                        ? t.rest().chain->structure
                        : nullptr;
    if (!s) {
      Report::errorat(msg::kTypedefPointerExpected, lx_.token.pos);
      error_ = true;
      // The arrow and the name after it are skipped, so the error does not make the rest of the
      // expression unreadable.
      lx_.next();
      if (lx_.token.code == TokIdent) lx_.next();
      op = Operand::constant(0, pos);
      return true;
    }
    auto* a = Actions::make(Op::kStructDeref, 1);
    // The count field carries the index of the structure type for this opcode.
    a->count = s->index();
    a->add(op);
    op = pending(a, ValVariant, pos, t.rest());
    // Placed at once, because the member action built below takes the structure as its input
    // operand.
    if (!op.usetemp()) return false;
  }
  lx_.next();  // "." or "->"
  if (lx_.token.code != TokIdent) {
    Report::errorat(msg::kIdentifierExpected, lx_.token.pos);
    error_ = true;
    op = Operand::constant(0, pos);
    return true;
  }
  // Name and position are saved because they are used after lx_.next() has moved on.
  const char* name = lx_.token.entry->name;
  SourcePos namepos = lx_.token.pos;
  Typedefsym* s = op.type.headkind() == ModStructure ? op.type.chain->structure : nullptr;
  auto* a = Actions::make(Op::kGetMember, 0);
  if (s) {
    Symbol* f = s->member(name);
    lx_.next();
    if (!f) {
      Report::errornamedat(msg::kMemberNotFound, name, namepos);
      error_ = true;
      op = Operand::constant(0, pos);
      return true;
    }
    a->add(op);
    a->add(Operand::conststring(Counted::make(name, std::strlen(name)), namepos));
    op = pending(a, classof(f->type()), pos, f->type());
    return true;
  }
  if (!op.isvariant()) {
    Report::errorat(msg::kTypedefTypeExpected, namepos);
    error_ = true;
    lx_.next();
    op = Operand::constant(0, pos);
    return true;
  }
  lx_.next();
  a->add(op);
  a->add(Operand::conststring(Counted::make(name, std::strlen(name)), namepos));
  // The member's arguments follow it.
  if (lx_.token.code == TokLParen && !arglist(a, false)) return false;
  op = pending(a, ValVariant, pos, Type{nullptr, BaseVariant});
  return true;
}

// pos is the operator's position; results take the operand's. Plain arithmetic stays pending or is
// folded, whereas "++" and "--" emit their actions immediately.
bool Parser::unary(int id, Operand& x, SourcePos pos) {
  if (!placed(x, error_)) return false;
  switch (id) {
    case 2:
      // Unary "+" checks or converts its operand and emits nothing.
      if (!x.tonumber()) fail(error_, msg::kNumberExpected, x);
      return true;
    case 3:
    case 4:
    case 5: {
      if (!x.tonumber()) {
        fail(error_, msg::kNumberExpected, x);
        return true;
      }
      if (x.isconst()) {
        auto u = static_cast<uint32_t>(x.number);
        // Subtracting from unsigned zero negates without overflow; INT32_MIN comes out as itself.
        int32_t v = id == 3   ? static_cast<int32_t>(0u - u)
                    : id == 4 ? static_cast<int32_t>(~u)
                              : (x.number == 0);
        x = Operand::constant(v, x.pos);
        return true;
      }
      Action* a;
      // Negation is emitted as 0 - x.
      if (id == 3) {
        a = Actions::make(Op::kSub, 1);
        a->add(Operand::constant(0, pos));
        a->add(x);
      } else if (id == 4) {
        a = Actions::make(Op::kNot, 1);
        a->add(x, false);
        a->add(x);
      } else {
        // "!" is emitted as x == 0, which gives 1 for zero and 0 otherwise, the same as the folded
        // form.
        a = Actions::make(Op::kEq, 1);
        a->add(x);
        a->add(Operand::constant(0, pos));
      }
      x = pending(a, ValNumber, x.pos, Type{nullptr, BaseNumber});
      return true;
    }
    case 6:
    case 7: {
      // "&" accepts a variable of any type; "*" needs a numeric one, whose value is what gets
      // dereferenced.
      bool ok = id == 6 ? x.isvariable() : numericvariable(x);
      if (!ok) {
        Report::errornamedat(id == 6 ? msg::kAddressOfVariableOnly : msg::kNumericVariableExpected,
                             id == 6 ? "&" : "*", x.pos);
        error_ = true;
        x = Operand::constant(0, x.pos);
        return true;
      }
      auto* a = Actions::make(id == 6 ? Op::kAddress : Op::kDeref, 1);
      a->add(x);
      x = pending(a, ValNumber, x.pos, Type{nullptr, BaseNumber});
      return true;
    }
    case 8:
    case 9:
    case 10:
    case 11: {
      if (!numericvariable(x)) {
        Report::errornamedat(msg::kNumericVariableExpected, id == 8 || id == 10 ? "++" : "--",
                             x.pos);
        error_ = true;
        x = Operand::constant(0, x.pos);
        return true;
      }
      uint16_t opcode = id == 8 || id == 10 ? Op::kAdd : Op::kSub;
      Scope* scope = context().scope;
      Tempsym* t = scope ? gettemp(*scope, BaseNumber) : nullptr;
      if (!t) return scope ? false : Report::internal("Operator");
      Action step(opcode, 1);
      step.add(x);
      step.add(Operand::constant(1, pos));
      Action copy(Op::kMove, 1);
      copy.add(x);
      // The order of the two actions makes the difference between the forms. With x = 5, ++x steps
      // first and copies 6, while x++ copies 5 and then steps; x ends as 6 either way.
      if (id <= 9) {
        if (!step.put(x.sym) || !copy.put(t)) return false;
      } else {
        if (!copy.put(t) || !step.put(x.sym)) return false;
      }
      // The result is the temporary and not x, so a later change of x in the same expression does
      // not alter this value.
      Operand r;
      r.flags = SrcTemp | ValNumber;
      r.sym = t;
      r.pos = x.pos;
      r.type = Type{nullptr, BaseNumber};
      x = r;
      return true;
    }
    default:
      return Report::internal("Operator");
  }
}

// Ids below 12 work on cur alone; the others take their left operand from vals_. A "(" is removed
// by closeparen() or by the final loop of parse(), so meeting one here is an internal error.
bool Parser::apply(const StackOp& o, Operand& cur) {
  if (o.id == kGroup) return Report::internal("Operator");
  if (o.id < 12) return unary(o.id, cur, o.pos);
  if (vals_.empty()) return Report::internal("Operator");
  // The result takes the right operand's place (binary reads both before
  // it writes the result).
  bool ok = Expression::binary(o.id, vals_.back(), cur, cur, error_);
  // binary() works on the stack entry by reference, so it can be popped only after the call.
  vals_.pop_back();
  return ok;
}

}  // namespace

// Gives the binary id behind a compound assignment, for use with Expression::binary; 0 means the
// token is none. "++" and "--" share the ids of "+=" and "-=".
int Expression::assignop(uint8_t token) {
  switch (token) {
    case TokPlusAssign:
    case TokInc:
      return 15;
    case TokMinusAssign:
    case TokDec:
      return 16;
    case TokStarAssign:
      return 12;
    case TokSlashAssign:
      return 13;
    case TokPercentAssign:
      return 14;
    case TokShlAssign:
      return 17;
    case TokShrAssign:
      return 18;
    case TokAmpAssign:
      return 25;
    case TokBarAssign:
      return 27;
    case TokCaretAssign:
      return 26;
    default:
      return 0;
  }
}

// Checks and converts both operands by the operator's rule, then folds them or builds a pending
// action. out may be the same object as right, so right is read or released before out is written.
bool Expression::binary(int opid, Operand& left, Operand& right, Operand& out, bool& error) {
  const BinaryOp* b = binaryof(opid);
  if (!b) return Report::internal("Operator");
  if (!placed(left, error) || !placed(right, error)) return false;
  SourcePos pos = left.pos;
  uint16_t cls = ValNumber;
  bool bad = false;
  // Stops at the first operand that fails, so one operator yields at most one message from here.
  auto numbers = [&]() {
    if (!left.tonumber()) {
      fail(error, msg::kNumberExpected, left);
      bad = true;
    } else if (!right.tonumber()) {
      fail(error, msg::kNumberExpected, right);
      bad = true;
    }
  };
  auto strings = [&](const Operand& x) { return x.isstring() || x.isvariant(); };
  // A one-character string constant on the left counts as a number if the right side is numeric.
  // "A" < n therefore compares numbers, while "AB" < n takes the string path and reports n as not
  // being a string.
  bool leftnumeric = left.isnumeric() || (left.isconststring() &&
                                          Counted::length(left.string) == 1 && right.isnumeric());
  switch (b->rule) {
    case RuleNumbers:
      numbers();
      break;
    case RuleNumOrStr:
    case RuleCompare:
      // The left operand decides between the number and the string path. cls is untouched on both,
      // so the result is a number even when strings are compared.
      if (leftnumeric) {
        numbers();
      } else if (!strings(left)) {
        fail(error, msg::kStringExpected, left);
        bad = true;
      } else if (!strings(right)) {
        fail(error, msg::kStringExpected, right);
        bad = true;
      }
      break;
    case RulePlus:
      if (leftnumeric) {
        left.tonumber();
        if (!right.tonumber()) {
          fail(error, right.isstring() ? msg::kStringExpected : msg::kNumberExpected, right);
          bad = true;
        }
      } else if (left.isstring()) {
        if (!strings(right)) {
          fail(error, msg::kStringExpected, right);
          bad = true;
        }
        // A string on the left makes the result a string, even if the right side is a variant.
        cls = ValString;
      } else if (left.isvariant()) {
        // With a variant on the left, a string on the right settles the result as a string;
        // otherwise the type stays open until run time.
        cls = right.isstring() ? ValString : ValVariant;
        if (right.valclass() == ValVoid) {
          fail(error, msg::kNumberExpected, right);
          bad = true;
        }
      } else {
        fail(error, msg::kNumberExpected, left);
        bad = true;
      }
      break;
    default:
      break;
  }
  if (bad) {
    // No action will take over these operands, so they are released here, and before out is
    // written, since that may overwrite right.
    left.release();
    right.release();
    out = Operand::constant(0, pos);
    return true;
  }
  // String constants are not folded: adding two of them still builds an action.
  if (left.isconstnumber() && right.isconstnumber() && cls == ValNumber) {
    out = Operand::constant(fold(opid, left.number, right.number), pos);
    return true;
  }
  auto* a = Actions::make(b->opcode, 1);
  a->add(left);
  a->add(right);
  Type t{nullptr, static_cast<uint16_t>(cls == ValString    ? BaseString
                                        : cls == ValVariant ? BaseVariant
                                                            : BaseNumber)};
  out = pending(a, cls, pos, t);
  return true;
}

// Turns a symbol into an operand without setting its position, which is up to the caller. For
// kinds that have no value, such as labels, it returns false with op only partly filled, and parse
// code replaces op with a constant.
bool Expression::symoperand(Symbol* s, Operand& op) {
  op = Operand{};
  op.sym = s;
  switch (s->kind()) {
    case KindVariable:
      op.type = static_cast<Datasym*>(s)->type();
      op.flags = static_cast<uint16_t>(SrcSymbol | classof(op.type));
      return true;
    case KindTemporary:
      op.type = static_cast<Tempsym*>(s)->type();
      op.flags = static_cast<uint16_t>(SrcTemp | classof(op.type));
      return true;
    case KindFunction:
      op.type = s->type();
      // SrcSymbol keeps the function recognisable to postfix(), which calls it, and to the checks
      // that refuse a bare function name.
      op.flags = SrcSymbol | ValString;
      return true;
    default:
      return false;
  }
}

bool Expression::parse(Operand& op, Lexer& lx, bool& error, int mode) {
  // The depth is shared by nested parsers and argument lists: in f(g(x)) the expression x is
  // reached five levels down, from three parsers and two lists.
  if (++context().depth > kMaxNesting) {
    Report::limit(kNestingWhat, kMaxNesting);
    return false;
  }
  Parser p(lx, error, mode);
  bool ok = p.parse(op);
  --context().depth;
  // A stop request raised meanwhile counts as failure, even if this expression parsed well.
  return ok && !pvrc::state().stop;
}

bool Expression::label(Operand& op, Lexer& lx, bool& error) {
  SourcePos pos = lx.token.pos;
  // Set first, so that the error returns leave a usable operand behind.
  op = Operand::constant(0, pos);
  if (lx.token.code != TokIdent) {
    Report::errorat(msg::kLabelExpected, pos);
    error = true;
    return true;
  }
  HashEntry* e = lx.token.entry;
  Symbol* s = symbolof(e);
  Context& c = context();
  if (!s) {
    if (!c.scope) return Report::internal("Operand::label");
    // The first mention creates the label, so a script can refer to it before the line that
    // defines it.
    s = c.scope->addlabel(e);
  } else if (s->kind() != KindLabel) {
    Report::errornamedat(msg::kLabelExpected, e->name, pos);
    error = true;
    lx.next();
    // The token is read here, but not in the branch for a token that is no identifier, where it
    // may be the list's own "," or ")".
    return true;
  } else if (s->islocal() != (c.function != nullptr)) {
    Report::errornamedat(c.function ? msg::kLabelNotInFunction : msg::kLabelNotInProgram, e->name,
                         pos);
    error = true;
  }
  op = Operand{};
  op.flags = SrcSymbol | ValString;
  op.sym = s;
  op.pos = pos;
  lx.next();
  return true;
}

namespace {

// A function-name argument (HandlerEx, BindVariable).
bool functionarg(Operand& op, Lexer& lx, bool& error) {
  // The function is passed by name and not called, so it needs its own path: parse() would reject
  // a bare function name.
  SourcePos pos = lx.token.pos;
  bool lookuperror = false;
  Symbol* s = Prototypes::lookup(lx, lookuperror);
  op = Operand::constant(0, pos);
  if (lookuperror) {
    error = true;
  } else if (!s || s->kind() != KindFunction || s->type().headkind() != ModFunction) {
    Report::errornamedat(msg::kFunctionTypeExpected, lx.token.text, pos);
    error = true;
  } else {
    // No call is compiled for this mention, so the script function is marked as called here.
    if (Scriptfuncsym* f = asscript(s)) f->setcalled(pos);
    op = Operand{};
    op.flags = SrcSymbol | ValString;
    op.sym = s;
    op.type = s->type();
    op.pos = pos;
  }
  lx.next();
  return true;
}

}  // namespace

bool Expression::callargs(Operand& fn, Lexer& lx, bool& error) {
  // Symbol and position are copied because fn is also the result, which callfunction() overwrites.
  Symbol* f = fn.sym;
  SourcePos pos = fn.pos;
  if (++context().depth > kMaxNesting) {
    Report::limit(kNestingWhat, kMaxNesting);
    return false;
  }
  OperandList args;
  lx.next();  // "("
  int i = 0;
  while (lx.token.code != TokRParen) {
    uint8_t c = lx.token.code;
    if (c == TokSemicolon || c == TokEof) {
      Report::errorat(msg::kClosingParenMissing, lx.token.pos);
      error = true;
      break;
    }
    if (i > 0) {
      if (c != TokComma) {
        Report::errorat(msg::kCommaExpected, lx.token.pos);
        error = true;
        if (lx.skipto(TokComma, TokRParen, TokSemicolon) != TokComma) break;
      }
      lx.next();
    }
    Operand arg;
    // Each argument starts with a clear flag, because parse() holds back some messages once its
    // error flag is set. A mistake in one argument thus does not hide one in the next.
    bool argerror = false;
    // Labels and functions can be named directly only by an identifier; any other token in these
    // positions is parsed as an ordinary expression.
    if (f->islabelarg(i) && lx.token.code == TokIdent) {
      if (!Expression::label(arg, lx, argerror)) return false;
    } else if (f->isfunctionarg(i) && lx.token.code == TokIdent) {
      if (!functionarg(arg, lx, argerror)) return false;
    } else if (!Expression::parse(arg, lx, argerror, ModeStructOk)) {
      return false;
    }
    if (!argerror) checkargument(f, arg, i, argerror);
    if (argerror && !arg.ispending()) {
      // A failed argument is not written: a name that is no value must not
      // reach the action.
      arg.release();
      arg = Operand::constant(0, arg.pos);
    }
    error = error || argerror;
    // Pushed even after an error, so that an argument's place in the list still matches its
    // parameter.
    args.items.push_back(arg);
    ++i;
  }
  if (lx.token.code == TokRParen) lx.next();
  --context().depth;
  return callfunction(f, fn, args, pos, error);
}

// Built-in functions judge their own arguments; the rest are checked against their declared
// parameter list.
bool checkargument(Symbol* fn, Operand& arg, int index, bool& error) {
  if (fn && fn->kind() == KindFunction &&
      static_cast<Funcsym*>(fn)->variety() == Funcsym::BuiltIn) {
    if (!static_cast<Builtin*>(fn)->checkargs(arg, index, fn->name())) error = true;
    return true;
  }
  return normalcheck(fn, arg, index, error);
}

bool normalcheck(Symbol* fn, Operand& arg, int index, bool& error) {
  Type ft = fn->type();
  const ParamList* params = ft.headkind() == ModFunction ? ft.chain->params : nullptr;
  int n = params ? params->count() : 0;
  if (index >= n) {
    // Reported once, at the first surplus argument: with two parameters, index 2 gives the message
    // and index 3 passes silently.
    if (index == n && !fn->isvarargs()) {
      Report::errornamedat(msg::kTooManyArguments, fn->name(), arg.pos);
      error = true;
    }
    return true;
  }
  Type p = params->param(static_cast<std::size_t>(index));
  bool byref = p.headkind() == ModByref;
  Type v = p.unref();
  int id = 0;
  // A by-reference parameter needs a variable of the matching type, since a variant or a computed
  // value is not accepted for numbers or strings.
  if (byref) {
    if (v.isnumeric()) {
      if (!numericvariable(arg)) id = msg::kNumericVariableExpected;
    } else if (v.isstring()) {
      if (arg.isconststring()) {
        // A string literal passed by reference is merely a warning for a DLL function, but an
        // error for others.
        if (asdll(fn))
          Report::warningat(msg::kLiteralPassedByref, arg.pos);
        else
          id = msg::kStringVariableExpected;
      } else if (!(arg.isvariable() && arg.isstring())) {
        id = msg::kStringVariableExpected;
      }
    }
  } else if (v.isnumeric()) {
    // By value, a variant is let through, as its type is not known until run time.
    if (!arg.isnumeric() && !arg.isvariant()) id = msg::kNumberExpected;
  } else if (v.isstring()) {
    if (!arg.isstring() && !arg.isvariant()) id = msg::kStringExpected;
  }
  if (!id && v.find(ModObject) && !arg.isvariant()) id = msg::kObjectExpected;
  if (id) {
    Report::errorat(id, arg.pos);
    error = true;
  }
  return true;
}

bool callfunction(Symbol* fn, Operand& result, OperandList& args, SourcePos pos, bool& error) {
  Type t = fn->type();
  if (fn->kind() != KindFunction || t.headkind() != ModFunction) {
    Report::errornamedat(msg::kFunctionTypeExpected, fn->name(), pos);
    error = true;
    for (std::size_t i = 0; i < args.items.size(); ++i) args.items[i].release();
    result = Operand::constant(0, pos);
    return true;
  }
  const ParamList* params = t.chain->params;
  std::size_t n = params ? params->count() : 0;
  // Not reported after an earlier error, because a list that was cut short by a syntax error would
  // also look incomplete.
  if (args.items.size() < n && !error) {
    Report::errornamedat(msg::kIncompleteArguments, fn->name(), pos);
    error = true;
  }
  uint16_t id = fn->number();
  auto* a = Actions::make(id, 0);
  // These two opcodes are shared by all functions of their kind, so the index in count tells which
  // one is called.
  if (id == Op::kDllCall || id == Op::kScriptCall) a->count = fn->index();
  for (std::size_t i = 0; i < args.items.size(); ++i) a->add(args.items[i]);
  if (Scriptfuncsym* f = asscript(fn)) f->setcalled(pos);
  Type r = t.rest();
  a->result = r;
  // The call is only pending: the user of result places the value, or parse() reports it if a void
  // result is used as a value.
  result = pending(a, classof(r), pos, r);
  return true;
}

}  // namespace pvrc::compiler
