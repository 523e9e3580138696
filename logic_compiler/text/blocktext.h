// blocktext.h - the block text form of the logicc host: a program block of
// the older family written as plain text, read into the document model and
// written back from it. The logicc host, its fuzz target and the tests
// read and write blocks with it.
// The literal readers beside this folder's: a real is read by
// sorn::ReadNearestReal (interfaces/sorn/sorn_real.h), which stays below
// the library because the matrix text reader of interfaces/data reads
// ladder cells with it; the newer family's IEC literals (T#, 16#, typed
// forms) by ETypedConstant (vesktypes/evesk_typedconstant.h), which the
// compile's value transfer shares and which text/ uses from below.
// Layer: library (logic_compiler), text/.
//
// Form (one item a line; blanks separate fields; a field that starts with
// '#' starts a comment to the end of the line, so a comment may follow the
// code; a '#' inside an operand, as in 16#FF, is part of it; mnemonics,
// keywords and operands are read in any case: "ld %i1" is "LD %I1"):
//
//   block NAME main|subroutine ld|il [scheduled] [periodic]
//   accumulators %M1001 4 %R9001 4        (optional: IL accumulator regions:
//                                          boolean start and nesting, integer
//                                          start and nesting; a third pair,
//                                          e.g. %M1101 8, places the boolean
//                                          temporaries of the LD-to-IL
//                                          conversion apart)
//   rung                                  (a rung marker)
//     LD %I1                              (an instruction by mnemonic: inputs,
//     ADD %R1 %R2 -> %R3                   then "->" and the outputs; without
//     ST %Q1                               "->" the operands fill the inputs
//                                          first, then the outputs)
//   lock 1 16#0A 16#0B 16#0C 16#5F 16#1234
//                                         (optional: the block's lock as its
//                                          block file's header holds it:
//                                          status, the three password bytes,
//                                          the encrypted byte, the time stamp;
//                                          written for a locked block only)
//     comment 5                           (a floating comment by its index)
//     hint 0 6                            (an IL hint: major, minor)
//
// Operands: %AREA<reference> with an optional bit ".1" to ".32" or an
// optional size: ":<bytes>" a word operand of that many bytes (0 to 65535;
// a compile refuses 0), ":B<bytes>" a byte operand of that many bytes,
// ":X<bits>" a bit range (a BOOL operand that many bits wide); areas I Q AI AQ M R G T S SA SB SC L P
// W GA GB GC GD GE. Constants: 5, -3, 16#FF (INT, also INT#5),
// DINT#70000, DINT#16#12345, REAL#1.5 (a sign may lead each number; a REAL
// is decimal digits with an optional fraction and exponent, REAL#-2.5E-3,
// rounded to the nearest REAL, subnormals included; no hex, INF or NAN).
// "-" is an operand without memory (a power-flow input). An instruction
// line may also hold what a decompiled
// instruction holds where its code leaves operands out: a timer or counter
// without its output, the generation-2 ladder counter as (block, preset),
// an instruction compiled without operands with none, a mask compare, a
// shift or a search without its first output; the compiler reads these shapes to the
// same code. A power-flow position the decompiler passed over is written
// "-". Writing a block gives the same form back, one canonical
// spelling per item ("->" only between inputs and outputs), so that text -> block -> text is the
// identity on it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/ebin_readresult.h"
#include "data/builder.h"
#include "sorn/instructionset.h"

namespace blocktext {

// Limits of the reader, each with its reason.
inline constexpr std::size_t kMaxTextBytes = 16u
                                             << 20;  // a block of the older family is far smaller
inline constexpr std::size_t kMaxLineBytes = 4096;   // one item a line
inline constexpr std::size_t kMaxItems = 200000;     // block files hold at most 512000 bytes
inline constexpr std::size_t kMaxNameLength = 31;    // the name becomes a file name

// Where an item stands in the text (both counted from 1); an
// instruction's operands stand at the columns operandColumns (of Read)
// holds from firstOperand on: its inputs, then its outputs.
struct Position {
  unsigned line = 0, column = 0;
  std::uint32_t firstOperand = 0;
  std::uint16_t inputs = 0, outputs = 0;
};

// Reads the text of one block into project with the instruction set of the
// CPU it is compiled for (mnemonics are looked up there). Refused with the
// numbered error of the first mistake (the reader stops there): its
// number, line and column (0 where the mistake has none) and the inserts
// of the number's text; no block is added then, and Message says it. With
// forCompile an instruction operand with a bit (".BIT") is refused: the
// coprocessor code encodes an operand by area and reference only, so the
// bit would be lost. A plain operand (%R20, %M17) at a place whose code
// addresses a fixed other size (a DINT, a control block) takes that size,
// as the library's operand contract gives it. positions, when given,
// receives the position of each item of the block's list, in list order,
// and operandColumns the column of each instruction operand; regionsAt
// the place of each region of the 'accumulators' line (the boolean and the
// integer accumulators, the conversion's temporaries; line 0 where the text
// has none).
logic_compiler::ReadResult Read(const std::string& text, HInstructionSet* set,
                                data::Project& project, EBlockDoc*& block,
                                bool forCompile = false,
                                std::vector<Position>* positions = nullptr,
                                std::vector<std::uint16_t>* operandColumns = nullptr,
                                std::array<Position, 3>* regionsAt = nullptr);

// A refusal of Read (or the host's, of its file) as the diagnostic of the text `file`:
// "FILE:LINE:COL: error N: text" (without the column or the line where it
// has none), "FILE: text" for a refusal without a number (a file that
// cannot be read, no instruction set).
std::string Message(const logic_compiler::ReadResult& read, std::string_view file);

// The column of an instruction's operand a report concerns: the
// document's input (output when output is set) k of the instruction at
// `at`, as the list walker's CurrentOperand names it; the instruction's own
// column when k is -1 or names no operand it holds.
inline unsigned OperandColumn(const Position& at, const std::vector<std::uint16_t>& columns,
                              int k, bool output) {
  const std::size_t held = output ? at.outputs : at.inputs;
  if (k < 0 || static_cast<std::size_t>(k) >= held) return at.column;
  const std::size_t index =
      at.firstOperand + (output ? at.inputs : 0u) + static_cast<std::size_t>(k);
  return index < columns.size() ? columns[index] : at.column;
}

// Writes a block (and the accumulator regions of varDec, type 0, when set)
// in the text form. False, with error, for an item or operand the form
// cannot spell; out is then unchanged.
bool Write(EBlockDoc& block, HInstructionSet* set, const EVarDecDoc* varDec, std::string& out,
           std::string& error);

// The same text handed to sink in pieces, in order, as it is made (about
// kWritePieceBytes each), so that a large block is never held whole. The
// sink returns false when it cannot take a piece: Write then stops with
// false. On false the sink may have had part of the text: a caller that
// must not leave it half-written writes to a temporary (or checks first
// with a sink that drops the pieces).
inline constexpr std::size_t kWritePieceBytes = 64u << 10;  // a few disk blocks a write
using Sink = std::function<bool(std::string_view piece)>;
bool Write(EBlockDoc& block, HInstructionSet* set, const EVarDecDoc* varDec, const Sink& sink,
           std::string& error);

// Whether name is a block name: 1 to kMaxNameLength letters, digits or
// '_' (the name of its block file as well).
bool IsBlockName(std::string_view name);

// The lock item: whether a lock record holds a lock (any field not 0), and
// its line ("lock STATUS P1 P2 P3 ENCRYPTED STAMP\n"; empty without a lock).
bool HasLock(const BlockLockInfo& lock);
std::string LockLine(const BlockLockInfo& lock);

// One operand: the text form and back (the drawing names its operands with
// FormatOperand; ParseOperand is its inverse, as Read parses an operand, for
// a caller that takes one operand's text). FormatOperand is false for kinds
// the form cannot spell; ParseOperand is false, with error, for a text that
// is no operand.
bool ParseOperand(const std::string& text, _OperandProxy& operand, std::string& error);
bool FormatOperand(const _OperandProxy& operand, std::string& text);

}  // namespace blocktext
