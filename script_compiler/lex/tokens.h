// Script compiler (library), preprocessor and lexer layer: the token codes
// that Lexer::next returns and the rest of the compiler switches on.
// Header only; includes nothing of the compiler.
#pragma once

#include <cstdint>

namespace pvrc::lex {

// ORDER TOKEN: the values are part of the front end's contract with the parser.
enum Tok : uint8_t {
  TokNone = 0,
  TokIdent = 1,
  TokNumber = 2,
  TokString = 3,
  TokAtName = 4,
  // From here the values count up by one unseen, so a keyword put in the middle shifts each
  // implicit code after it: TokBegin is 6, TokByval 10.
  TokAbort = 5,
  TokBegin,
  TokBinary,
  TokBool,
  TokByref,
  TokByval,  // 10
  TokCall,
  TokCase,
  TokCatch,
  TokChar,
  TokDeclare,  // 15
  TokDefault,
  TokDownto,
  TokElse,
  TokElseif,
  TokEnd,  // 20
  TokEndcatch,
  TokEndif,
  TokEndfor,
  TokEndprogram,
  TokEndswitch,  // 25
  TokEndwhile,
  TokExit,
  TokExternal,
  TokExport,
  TokFor,  // 30
  TokFunction,
  TokGet,
  TokGoto,
  TokHwnd,
  TokIf,  // 35
  TokInt,
  TokObject,
  TokLong,
  TokNumberType,
  TokPointer,  // 40
  TokProgram,
  TokProperty,
  TokPrototype,
  TokPut,
  TokRepeat,  // 45
  TokReturn,
  TokSet,
  TokShort,
  TokStep,
  TokStringType,  // 50
  TokSwitch,
  TokThen,
  TokTo,
  TokTry,
  TokTypedef,  // 55
  TokUntil,
  TokWhile,
  TokVoid,
  TokVariant,
  TokStdcall,  // 60
  TokCdecl,
  // Counting on from TokCdecl (61) would give 62 as well. Since it is fixed, a keyword added after
  // TokCdecl would not move the operators but would share the value 62, which the language allows
  // without an error.
  TokNot = 62,       // !
  TokAmp,            // &
  TokAmpAssign,      // &=
  TokInc,            // ++
  TokDec,            // --
  TokTilde,          // ~
  TokMinus,          // -
  TokAssign,         // =
  TokEq,             // == (70)
  TokPlus,           // +
  TokPlusAssign,     // +=
  TokMinusAssign,    // -=
  TokStar,           // *
  TokStarAssign,     // *=
  TokSlash,          // /
  TokSlashAssign,    // /=
  TokCaret,          // ^
  TokCaretAssign,    // ^=
  TokPercent,        // % (80)
  TokPercentAssign,  // %=
  TokLt,             // <
  TokLe,             // <=
  TokGt,             // >
  TokGe,             // >=
  TokNe,             // !=
  TokBar,            // |
  TokBarAssign,      // |=
  TokOrOr,           // ||
  TokAndAnd,         // && (90)
  TokShl,            // <<
  TokShlAssign,      // <<=
  TokShr,            // >>
  TokShrAssign,      // >>=
  TokLParen,         // (
  TokRParen,         // )
  TokLBracket,       // [
  TokRBracket,       // ]
  TokEllipsis,       // ...
  TokDot,            // . (100)
  TokArrow,          // ->
  TokComma,          // ,
  TokSemicolon,      // ;
  TokColon,          // :
  // Follows TokColon (104) directly. An operator added after TokColon would also get 105 and be
  // taken for the end of input; the assertion below would still hold.
  TokEof = 105,
  TokWstring = 106,
};

// Fixed points along the list: an insertion or removal ahead of one, within its counted run, stops
// the build. Two neighbours swapped between points still pass, so their order must be kept by
// hand.
static_assert(TokCdecl == 61 && TokEq == 70 && TokPercent == 80 && TokAndAnd == 90 &&
              TokDot == 100 && TokColon == 104);

}  // namespace pvrc::lex
