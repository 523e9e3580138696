// motion_compiler CParseElement (layer: library): the word parser. Parses
// the words of one program line into the element strings of one block,
// checks every word, brings numbers to the configured decimals and writes
// each word back in normal form. The first error ends the line.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "coneline.h"
#include "motionexport.h"
#include "readresult.h"
#include "axlion/ccontroldefaults.h"

namespace motion_compiler {

// Token kinds of ScanAddress and ScanValue.  ORDER TOKENKIND
enum TokenKind {
  TK_OhneWert,     // address without value ("/")
  TK_IntegerWert,  // value of digits only
  TK_LongWert,     // value with "." or "-"
  TK_MWert,        // address M
  TK_Kommentar,    // comment
  TK_mEnd,         // no address (empty word)
  TK_mError,       // bad address
  TK_Equal,        // "="
  TK_zEnd,         // end of the word
  TK_zError,       // bad value
};

// What surplus decimals of a value do (CCompiler::mCommaHandle).
enum CommaHandle : int16_t { kCommaError = 0, kCommaCut = 1, kCommaRound = 2 };

class MOTION_COMPILER_API CParseElement {
 public:
  CParseElement();

  // Settings the caller makes before ParsenVsElemente.
  int16_t mCommaHandle = kCommaError;  // surplus decimals: CommaHandle
  std::shared_ptr<axlion::GFunctionCollection> mColGFunctions;
  std::shared_ptr<axlion::CControlDefaults> mObjGrenzDefaults;
  std::shared_ptr<COneLine> VsStringObject = std::make_shared<COneLine>();

  // The eighteen element strings of the block.
  std::string Number, StepOver;
  std::string Axes, Position;   // axis letters and positions, each item ended by ","
  std::string fAxes, Speed;     // feed-axis letters and speeds, each item ended by ","
  std::string G, G1, G2, G3, G4;  // G numbers, all and by group, each item ended by ","
  std::string PathSpeed, D, M1, M2, M3, LoopCount, SubProg;

  // Parses VsStringObject: read, or its first error and the word of the
  // line it was found on.
  [[nodiscard]] ReadResult ParsenVsElemente();

  // Steps, open for tests.
  void ClearElements();
  TokenKind ScanAddress(const std::string& word, std::string& address, long& position) const;
  TokenKind ScanValue(const std::string& word, std::string& value, long& position) const;
  int16_t CheckElement(std::string& address, std::string& value);
  bool CheckLength(const std::string& value, uint8_t maximumLength) const;
  bool AdjustDecimals(std::string& value, uint8_t decimals) const;
  int16_t GroupG();

 private:
  struct AddressRow {
    std::string address;
    TokenKind kind;
  };
  // The address text's kind as the table gives it; TK_mError for none.
  TokenKind LookUpAddress(std::string_view address) const;
  // ScanValue from the 0-based offset `at` without copying the value: `at`
  // moves past what was read.
  TokenKind ValueAt(const std::string& word, std::size_t& at) const;
  // CheckElement on an address read in place; `numeric` when the value is
  // known to hold only the characters of a numeric text (digits, at most one
  // point, a "-" only in front), though perhaps no digit.
  int16_t CheckWord(std::string_view address, std::string& value, bool numeric);
  // CheckLength; `numeric` as for CheckWord.
  bool LengthFits(std::string_view value, uint8_t maximumLength, bool numeric) const;

  std::vector<AddressRow> addressTable_;
  // The table indexed by the letters of its one- and two-letter rows, filled
  // from it at creation, so that a word's address is found at once.
  static constexpr int kLetters = 26;
  TokenKind oneLetter_[kLetters];
  TokenKind twoLetters_[kLetters][kLetters];
  bool longerRows_ = false;  // a row of three or more letters (searched in the table)
  // The 0-based item of G that GroupG found no G function for.
  std::size_t missingG_ = 0;
};

}  // namespace motion_compiler
