// motion_compiler quick blocks (layer: library): the check's short road for
// the plainest and commonest line, a block of N, G, axis and F words such as
// "N10 G01 X1.500 Y-2.000 F100.00", each word already upper-case and
// separated by one blank. Read reads such a line straight from the text
// into what the tokenizer, the word parser and the statement builder would
// make of it: the rewritten line and the values of the control statement
// and its drive statements. Any other line, and any line one of those steps
// would report an error on, is declined, and the check takes it the long
// way, so that the outcome is the same either way.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "axlion/CControlDefaults.h"
#include "axlion/CControlStatement.h"

namespace motion_compiler::quick {

// Words a quick block may carry of one kind: more positions or G functions
// would make more drive statements than a block holds (20), which the
// builder reports.
constexpr int kMaxItems = 20;

struct Block {
  bool hasNumber = false;
  uint8_t number = 0;
  bool hasPathSpeed = false;
  int32_t pathSpeed = 0;
  // Positions in word order: axis number (X 1 ... C 6) and scaled value.
  int positions = 0;
  uint8_t axis[kMaxItems];
  int32_t position[kMaxItems];
  // G functions by group 1 to 4, in word order.
  int gCount[4] = {0, 0, 0, 0};
  uint8_t g[4][kMaxItems];
};

class Reader {
 public:
  Reader(const axlion::CControlDefaults& defaults, const axlion::GFunctionCollection& functions);

  // Reads the line (without its line feed) into `block` and writes its
  // rewritten form and a line feed at the start of `buffer` (made larger
  // when needed), `size` characters; false for a line to be taken the long
  // way. Only values within their decimals are read here, so the decimal
  // mode plays no part.
  bool Read(std::string_view line, Block& block, std::string& buffer, std::size_t& size) const;

  // Fills the statement (with an empty drive-statement collection) as the
  // statement builder fills it from the block's element strings.
  static void Fill(const Block& block, axlion::CControlStatement& statement);

 private:
  uint8_t positionDecimals_, speedDecimals_;
  // G numbers by their text of two digits (gGroup2_, 00 to 99) or three
  // (gGroup_, 000 to 254): the group of the first G function of that name
  // (1 to 4, 0 for another group), -1 for none.
  int8_t gGroup2_[100];
  int8_t gGroup_[255];
};

}  // namespace motion_compiler::quick
