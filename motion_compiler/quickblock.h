// motion_compiler quick blocks (layer: library): the check's short road for
// the common line, a block whose words are already upper-case, separated by
// one blank and in normal form or close to it, such as
// "N10 G01 X1.500 Y-2.000 F100.00" or "/ N20 G04 X1.5 M1=8 D2 ; settle":
// the words N, G, the axes, F, the axis feeds FA to FZ, M1= to M3=, D, L, P,
// "/" and a closing comment. Read reads such a line straight from the text
// into what the tokenizer, the word parser and the statement builder would
// make of it: the rewritten line and the values of the control statement
// and its drive statements. Any other line, and any line one of those steps
// would report an error on, is declined, and the check takes it the long
// way, so that the outcome is the same either way.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "axlion/ccontroldefaults.h"
#include "axlion/ccontrolstatement.h"

namespace motion_compiler::quick {

// Words a quick block may carry of one kind: more positions or G functions
// would make more drive statements than a block holds (20), which the
// builder reports.
constexpr int kMaxItems = 20;

// One drive statement as the builder makes it.
struct Drive {
  uint8_t axis = 0;
  int32_t position = 0, speed = 0;
  uint8_t g[4] = {0, 0, 0, 0};
  int16_t nextStm = 0;
  bool axisValid = false, positionValid = false, speedValid = false;
  bool gValid[4] = {false, false, false, false};
  bool nextStmValid = false;
};

struct Block {
  bool hasNumber = false;
  uint8_t number = 0;
  bool stepOver = false;
  bool hasPathSpeed = false;
  int32_t pathSpeed = 0;
  bool hasM[3] = {false, false, false};
  uint8_t m[3] = {0, 0, 0};
  bool hasD = false;
  uint8_t d = 0;
  bool hasLoopCount = false, hasSubProg = false;
  int32_t loopCount = 0, subProg = 0;
  // Positions and axis feeds in word order: axis number (X 1 ... C 6) and
  // scaled value.
  int positions = 0;
  uint8_t axis[kMaxItems];
  int32_t position[kMaxItems];
  int feeds = 0;
  uint8_t feedAxis[kMaxItems];
  int32_t speed[kMaxItems];
  // G functions by group 1 to 4, in word order.
  int gCount[4] = {0, 0, 0, 0};
  uint8_t g[4][kMaxItems];
  // What the builder makes of the words, once made (built): the drive
  // statements and, for a dwell block, the dwell time taken from the X
  // position.
  bool built = false;
  int drives = 0;
  Drive drive[kMaxItems];
  bool hasDwellTime = false;
  int32_t dwellTime = 0;

  // Back to no words (the lists' items are not cleared: the counts say
  // what holds).
  void Clear() {
    hasNumber = stepOver = hasPathSpeed = hasD = hasLoopCount = hasSubProg = false;
    hasM[0] = hasM[1] = hasM[2] = false;
    number = d = 0;
    m[0] = m[1] = m[2] = 0;
    pathSpeed = loopCount = subProg = 0;
    positions = feeds = drives = 0;
    for (int& count : gCount) count = 0;
    built = hasDwellTime = false;
    dwellTime = 0;
  }
};

class Reader {
 public:
  Reader(const axlion::CControlDefaults& defaults, const axlion::GFunctionCollection& functions);

  // Reads the line (without its line feed, which must follow it in memory:
  // the line feed ends the reading of a value at the end of the line) into
  // `block`; false for a line to be taken the long way. `size` is 0 when the line is in normal form
  // already (its rewritten form is the line and a line feed), else the
  // rewritten form and a line feed are written at the start of `buffer`
  // (made larger when needed), `size` characters. Only values within their
  // decimals are read here, so the decimal mode plays no part.
  bool Read(std::string_view line, Block& block, std::string& buffer, std::size_t& size) const;

  // Fills the statement (with an empty drive-statement collection) as the
  // statement builder fills it from the block's element strings; makes the
  // block's drive statements first when Read did not.
  static void Fill(Block& block, axlion::CControlStatement& statement);

  // The first value of the block outside its limits, in the order the
  // checks test them (the statement's values, then every drive statement's
  // position, then every speed), as the error number the checks give; 0
  // when all are inside. What the checks would report on the statement
  // Fill makes, without making it or its drive statements.
  int16_t Limits(const Block& block) const;

 private:
  // The builder's walk over the block's lists; false for more drive
  // statements than a block holds.
  static bool Build(Block& block);
  // The rewritten form of a line Read took, and a line feed, at `out`;
  // returns the end of what was written.
  char* Rewrite(std::string_view line, char* out) const;

  const axlion::CControlDefaults& defaults_;
  uint8_t positionDecimals_, speedDecimals_;
  // G numbers by their text of two digits (gGroup2_, 00 to 99) or three
  // (gGroup_, 000 to 254): the group of the first G function of that name
  // (1 to 4, 0 for another group), -1 for none.
  int8_t gGroup2_[100];
  int8_t gGroup_[255];
};

}  // namespace motion_compiler::quick
