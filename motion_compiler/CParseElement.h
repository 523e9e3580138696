// motion_compiler CParseElement (layer: library): the word parser. Parses
// the words of one program line into the element strings of one block,
// checks every word, brings numbers to the configured decimals and writes
// each word back in normal form. The first error ends the line.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "COneLine.h"
#include "MotionExport.h"
#include "axlion/CControlDefaults.h"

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

class MOTION_COMPILER_API CParseElement {
 public:
  CParseElement();

  // Settings the caller makes before ParsenVsElemente.
  int16_t mCommaHandle = 0;  // surplus decimals: 0 error, 1 cut, 2 round
  std::shared_ptr<axlion::GFunctionCollection> mColGFunctions;
  std::shared_ptr<axlion::CControlDefaults> mObjGrenzDefaults;
  std::shared_ptr<COneLine> VsStringObject = std::make_shared<COneLine>();

  // The eighteen element strings of the block.
  std::string Number, StepOver;
  std::string Axes, Position;   // axis letters and positions, each item ended by ","
  std::string fAxes, Speed;     // feed-axis letters and speeds, each item ended by ","
  std::string G, G1, G2, G3, G4;  // G numbers, all and by group, each item ended by ","
  std::string PathSpeed, D, M1, M2, M3, LoopCount, SubProg;

  // Parses VsStringObject; iErrorNumber is 0 or the first error.
  void ParsenVsElemente(int16_t& iErrorNumber);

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
  std::vector<AddressRow> addressTable_;
};

}  // namespace motion_compiler
