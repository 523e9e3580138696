// ladder_list.h - the ladder picture of an older-family block from its
// instruction list: each rung's boolean program (loads, ANDs, ORs, blocks,
// NOT, stores, set and reset, function boxes, jumps, MCRs, calls) is turned
// back into series and parallel paths between the rails with the coils and
// outputs at the right rail; labels, ends of MCR and comments stand alone.
// A box shows its pins by name (EN and ENO, then the inputs and outputs
// as the instruction set names them), its operands outside on the pins'
// wires; each further power-flow input is fed by a path of its own from
// the left rail, on the pin's row. An IL block is drawn as its listing with
// its nested stretches marked, and so is a ladder rung whose list draws no
// ladder (a store in the middle of an OR, a block with too few operands),
// with a note saying why.
// Layer: library (logic_compiler/draw); includes draw/ only.
#pragma once

#include <string>
#include <vector>

#include "draw/drawing.h"

namespace draw {

// One item of a block's list as the host spells it.
struct ListItem {
  enum class Type { kRung, kInstruction, kComment, kHint };
  Type type = Type::kInstruction;
  std::string mnemonic;                     // upper case
  std::vector<std::string> inputs, outputs;  // operand texts; "-" a power-flow position
  // The pins' names as the instruction set gives them, one per operand
  // (an empty or missing name: IN1, IN2, ... and OUT1, OUT2, ...).
  std::vector<std::string> inputNames, outputNames;
  // The system bit an instruction without operands stands for (LDON: "%S7"),
  // shown as its operand; empty for none.
  std::string fixedBit;
  int number = 0;                           // comment index; hint major
  int minor = 0;                            // hint minor
};

struct ListBlock {
  std::string name, subtitle;
  bool il = false;  // an IL block: drawn as its listing
  std::vector<ListItem> items;
};

// The deepest nesting of paths a rung is drawn with; a deeper one is drawn
// as its listing (the layout recurses once per level).
inline constexpr int kMaxPathNesting = 100;

// The text of an item as the block text writes it ("ADD %R1 %R2 -> %R3").
std::string ItemText(const ListItem& item);

// The picture of a block.
Page LayoutList(const ListBlock& block);

}  // namespace draw
