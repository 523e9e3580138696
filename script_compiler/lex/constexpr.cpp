// Script compiler (library), preprocessor and lexer layer: ConstExpr, the
// operator-precedence evaluator of integer constant expressions.
//   expression -> operand { binop operand }
//   operand    -> "(" expression ")" | primary
//   primary    -> number | 'c' | ("-" | "!" | "~") primary | defined(NAME)
#include <cstdint>

#include "base/msgid.h"
#include "lex/lexer.h"
#include "lex/pool.h"

namespace pvrc::lex {

namespace {

// Higher than every operator's rank, so such a token makes the loop in expression fold all that is
// pending.
constexpr int kNoOperator = 10;  // rank of a token that ends the expression

int rankof(uint8_t t) {
  switch (t) {
    case TokStar:
    case TokSlash:
    case TokPercent:
      return 0;
    case TokPlus:
    case TokMinus:
      return 1;
    case TokShl:
    case TokShr:
      return 2;
    case TokLt:
    case TokLe:
    case TokGt:
    case TokGe:
      return 3;
    case TokEq:
    case TokNe:
    case TokAssign:
      return 4;  // a single "=" compares
    case TokAmp:
      return 5;
    case TokCaret:
      return 6;
    case TokBar:
      return 7;
    case TokAndAnd:
      return 8;
    case TokOrOr:
      return 9;
    default:
      return kNoOperator;
  }
}

// Sums, products and left shifts go through uint32_t so that they wrap: 2147483647 + 1 gives
// -2147483648, where signed overflow would be undefined.
int32_t combine(int32_t l, uint8_t op, int32_t r) {
  auto ul = static_cast<uint32_t>(l);
  auto ur = static_cast<uint32_t>(r);
  switch (op) {
    case TokStar:
      return static_cast<int32_t>(ul * ur);
    case TokSlash:
      // A zero divisor gives 0 without a message. The 64-bit division keeps -2147483648 / -1
      // defined; cast back, it is -2147483648.
      return r == 0 ? 0 : static_cast<int32_t>(static_cast<int64_t>(l) / r);
    case TokPercent:
      return r == 0 ? 0 : static_cast<int32_t>(static_cast<int64_t>(l) % r);
    case TokPlus:
      return static_cast<int32_t>(ul + ur);
    case TokMinus:
      return static_cast<int32_t>(ul - ur);
    case TokShl:
      // Only the low five bits of the count are used: 1 << 33 gives 2.
      return static_cast<int32_t>(ul << (ur & 31));
    case TokShr:
      return l >> (ur & 31);
    case TokLt:
      return l < r;
    case TokLe:
      return l <= r;
    case TokGt:
      return l > r;
    case TokGe:
      return l >= r;
    case TokEq:
    case TokAssign:
      return l == r;
    case TokNe:
      return l != r;
    case TokAmp:
      return static_cast<int32_t>(ul & ur);
    case TokCaret:
      return static_cast<int32_t>(ul ^ ur);
    case TokBar:
      return static_cast<int32_t>(ul | ur);
    case TokAndAnd:
      // Both sides were evaluated before this, so an error in the right one fails the expression
      // even after "0 &&".
      return (l != 0) && (r != 0);
    case TokOrOr:
      return (l != 0) || (r != 0);
    default:
      return 0;
  }
}

}  // namespace

// The first token must already be in lx.token. On success lx.token is the token that ended the
// expression, left for the caller to check.
int32_t ConstExpr::evaluate(Lexer& lx, bool& error, bool cross) {
  error = false;
  return expression(lx, error, cross, 0);
}

// In 1 + 2 * 3 - 4, "+" (rank 1) and then "*" (rank 0) are stacked; "-" (rank 1) folds 2 * 3 to 6
// and 1 + 6 to 7 and is stacked itself; the end folds 7 - 4 to 3.
int32_t ConstExpr::expression(Lexer& lx, bool& error, bool cross, int depth) {
  struct Pending {
    int32_t value;
    uint8_t op;
    int rank;
  };
  // Ranks on the stack strictly decrease upwards, so ten ranks fit.
  Pending stack[kMaxStack];
  int n = 0;
  for (;;) {
    int32_t v = operand(lx, error, cross, depth);
    if (error) return 0;
    uint8_t op = lx.next(cross);
    int rank = rankof(op);
    // Folding equal ranks too makes operators group from the left: 10 - 4 - 3 gives 3, not 9.
    while (n > 0 && rank >= stack[n - 1].rank) {
      v = combine(stack[n - 1].value, stack[n - 1].op, v);
      --n;
    }
    if (rank == kNoOperator) return v;
    stack[n++] = Pending{v, op, rank};
    lx.next(cross);
  }
}

int32_t ConstExpr::operand(Lexer& lx, bool& error, bool cross, int depth) {
  if (lx.token.code != TokLParen) return primary(lx, error, cross, depth);
  // Parentheses and unary operators count on the same depth, which bounds the recursion.
  if (depth >= kMaxNesting) {
    Report::errornamed(msg::kInvalidIfExpression, lx.token.text);
    error = true;
    return 0;
  }
  lx.next(cross);
  int32_t v = expression(lx, error, cross, depth + 1);
  if (error) return 0;
  // expression stops at whatever is no operator, so the ")" is checked here. It stays the current
  // token, since expression itself reads on past an operand.
  if (lx.token.code != TokRParen) {
    Report::errornamed(msg::kClosingParenMissing, lx.token.text);
    error = true;
    return 0;
  }
  return v;
}

int32_t ConstExpr::primary(Lexer& lx, bool& error, bool cross, int depth) {
  const Token& t = lx.token;
  switch (t.code) {
    case TokEof:
      Report::errorat(msg::kOperandMissing, t.pos);
      error = true;
      return 0;
    case TokNumber:
      return t.number;
    case TokString:
      // Either quote serves: 'A' and "A" give 65. The unsigned cast keeps bytes from 0x80 up
      // positive; other lengths end in kNumberExpected.
      if (Counted::length(t.string) == 1)
        return static_cast<unsigned char>(Counted::text(t.string)[0]);
      break;
    case TokMinus:
    case TokNot:
    case TokTilde: {
      // Copied because t refers to the lexer's token, which the next read overwrites.
      uint8_t op = t.code;
      if (depth >= kMaxNesting) {
        Report::errornamed(msg::kInvalidIfExpression, t.text);
        error = true;
        return 0;
      }
      lx.next(cross);
      // Takes a primary, not an operand, so "-(1)" is refused with kNumberExpected.
      int32_t v = primary(lx, error, cross, depth + 1);
      if (error) return 0;
      if (op == TokMinus) return static_cast<int32_t>(0u - static_cast<uint32_t>(v));
      if (op == TokNot) return v == 0;
      return ~v;
    }
    case TokIdent: {
      HashEntry* e = t.entry;
      if (!cross) {
        if (e && std::string_view(e->name) == "defined") {
          if (lx.next(cross) != TokLParen) {
            Report::error(msg::kParenAfterDefined);
            error = true;
            return 0;
          }
          // Without this a macro FOO defined as 1 would arrive as the number 1, which has no
          // entry. It is cleared at once so that later names expand again.
          lx.noexpand = true;
          lx.next(cross);
          lx.noexpand = false;
          if (!lx.token.entry) {
            Report::error(msg::kMacroNameMissing);
            error = true;
            return 0;
          }
          HashEntry* name = lx.token.entry;
          if (lx.next(cross) != TokRParen) {
            Report::error(msg::kCloseParenAfterDefined);
            error = true;
            return 0;
          }
          return name->symbol && name->symbol->ismacro() ? 1 : 0;
        }
        // Macros were already expanded by the lexer, so a name with a symbol here is something
        // else and is refused; an unknown name counts as 0.
        if (!e || !e->symbol) return 0;
        Report::errornamed(msg::kInvalidIdentifierUse, t.text);
        error = true;
        return 0;
      }
      Report::errornamed(e && e->symbol ? msg::kConstantExpected : msg::kUndefinedIdentifier,
                         t.text);
      error = true;
      return 0;
    }
    default:
      break;
  }
  Report::errornamed(msg::kNumberExpected, t.text);
  error = true;
  return 0;
}

}  // namespace pvrc::lex
