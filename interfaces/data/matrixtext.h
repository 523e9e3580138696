// Document model "data" (platform stand-in): the readable text form of a
// ladder matrix, so that tests, examples and the host's converter can draw
// a rung instead of building it element by element. Reading is a checked
// parser of untrusted text; writing gives text that reads back to the same
// matrix.
//
// Grammar (one matrix row per line; '#' as the first non-blank character
// makes the line a comment; blank lines are skipped):
//   text     -> { "cols" N NL } { row NL }
//   row      -> mark { cell }        cells of columns 1, 2, ... by blanks;
//                                    column 0 (the rail) is not written
//   mark     -> '*'  (the row begins a rung) | '|'  (it continues one)
//   cell     -> code [ ':' arg { ':' arg } ] [ '/' sides ]
//   sides    -> { side [ '-' ] } [ '+' ]
//   side     -> 'L' | 'R' | 'T' | 'B'   connected and enabled
//             | 'l' | 'r' | 't' | 'b'   enabled only
//               an uppercase side followed by '-' is connected, not enabled;
//               '+' sets the element's flag bit 0 (fed from the left rail)
//   operand  -> [ '@' ] ( '%' AREA N [ '.' BIT ] | NAME [ '.' BIT ]
//                        | '^' N | '^^' N )
//               '@' indirect; ".BIT" a bit modifier (0..31); NAME a
//               symbolic variable (no memory place), or an element of a
//               symbolic array as the host names it ("Lamps[0]"); '^' a parameter of a
//               parameterised block, '^^' a whole function-block reference;
//               NAME '.' MEMBER { '.' MEMBER } [ '.' BIT ] a member chain
//               of a parameter of the block ("Cfg.Limits.High"), as the
//               context's memberChain resolves it; a MEMBER may carry a
//               subscript, MEMBER '[' DIGITS ']' ("Cfg.axes[1].High");
//               NAME { '[' INDEX { ',' INDEX } ']' | '.' MEMBER } [ '.' BIT ]
//               an element or member of a variable ("Table[3]", "Grid[1,I]",
//               "Pos.y", "Pts[1].on", "Pos.w.5"; INDEX a number or such a
//               name), and a plain NAME the host knows as a parameter of
//               the block, as the resolver names them
//   constant -> '#' NUMBER [ ',' SIZE [ 's' | 'u' ] [ 'r' | 'R' | 'L' | 'f' N ] ]
//               default size 2; an integer is held as written: signed
//               when its size holds it signed, else unsigned ("#40000"
//               is an unsigned 2-byte 40000); 's' or 'u' says which, and
//               a value the size cannot hold that way is refused ("#200,1s",
//               "#-1,1u"); 'r' real by size (format 5),
//               'R' REAL (format 4), 'L' LREAL (format 9), NUMBER a decimal
//               fraction for those; 'f' N any other number format;
//               otherwise an integer (decimal or 0x)
//
// Codes (default sides in brackets; in column 1 a default left side is
// enabled only, the rail feeds it):
//   .                 empty cell
//   -                 wire (shunt) [LR]
//   C CN CP CM CF CNF CH CL CC   contacts: normally open, closed, positive
//                     and negative transition, fault, no fault, high and low
//                     alarm, continuation; arg: operand [LR]
//   Q QN QS QR QP QM QC          coils: normal, negated, set, reset,
//                     positive and negative transition, continuation [LR]
//   CT CTN QT QTN     IEC transition contacts and coils (positive,
//                     negative); args: operand, the transition's GUID
//                     ("{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}") [LR]
//   B:MNEMONIC[:operand][:#len]  box head (instance operand, length) [LR]
//   BD:MNEMONIC[:#len][:table]   data-initialisation box head [LR]; table
//                     "=V,V,..." numbers, "$TEXT" characters (no blank,
//                     no ':' or '/': the compile converts '$' escapes such
//                     as "$20" a blank; its declared length is the box's
//                     #len when given)
//   BP:MNEMONIC:BLOCK            parameterised call of BLOCK [LR]
//   S                 box segment: the body row of the nearest head above
//                     in the same column (only segments between) []
//   I:operand|constant, O:operand|constant   data input / output cell []
//   CALL:NAME [LR]  JMP:NAME [L]  MCR:NAME [L]  ENDMCR:NAME []  LBL:NAME []
//   CMT:N (comment number) []  ERC (empty rung comment) []  ENDFOR [L]
//   EXITFOR [L]
#pragma once

#include <string>
#include <string_view>

#include "data/blockdoc.h"
#include "data/gmatrix.h"
#include "platform/readresult.h"

class HInstructionSet;

namespace data {

// Limits of the text form, each with its reason.
inline constexpr std::size_t kMaxMatrixTextBytes = 4u << 20;  // far above any drawn block
inline constexpr std::size_t kMaxMatrixTextCellChars = 256;   // one cell's token
inline constexpr int kMaxMatrixTextRows = GMatrix::kMaxRows;  // rung rows travel as 16 bits
inline constexpr int kMaxMatrixTextCols = GMatrix::kMaxCols;  // the matrix's own limit
inline constexpr std::size_t kMaxDataInitValues = 65536;      // one table of a box
inline constexpr std::size_t kMaxDataInitChars = 1024;        // the longest text table

// What the operands and boxes of the text resolve in.
struct MatrixTextContext {
  HInstructionSet* set = nullptr;  // box mnemonics; null: boxes are refused
  EVarDecDoc* vars = nullptr;      // declarations; null: operands are refused
  const char* scope = "";          // scope of new declarations (block name)
  // The host's resolution of an operand that names more than a plain
  // variable (blockdoc.h). Empty: member chains are refused, and elements
  // of arrays are read as symbolic names ("Lamps[0]").
  MemberChainResolver memberChain = {};
  // A member chain at the instance of a function block's box (PULSE_FB,
  // CTU_FB) is left on the head for the caller's instance rule (a compile
  // refuses it there, as its IL refuses the same argument); false: refused
  // here with 13326, as at every other box's head.
  bool chainsAtInstances = false;
};

// Replaces matrix's size, cells and rung marks by those of text. Refused,
// matrix is left empty (0 rows) and the result carries why: the refusal's
// message number (TOLV_MATRIX_..., sorn/tolv_errors.h) and the inserts of
// that number's text of the shared message table, the line (from 1; 0 for
// a fault of the whole text) and the column (from 1) of the refused cell's
// word in its line (0 for a fault of the whole line). The reader reports
// nothing itself. Variables are declared in context.vars (an existing
// declaration with the same name and scope is reused).
[[nodiscard]] platform::ReadResult ReadMatrixText(std::string_view text, GMatrix& matrix,
                                                  const MatrixTextContext& context);

// A refusal of ReadMatrixText as text: "line N, column C: error NUMBER:
// what is wrong" ("line N: error ..." for a fault of the whole line,
// "error ..." of the whole text).
std::string MatrixTextError(const platform::ReadResult& read);

// The same as a diagnostic of file: "FILE:N:C: error NUMBER: what"
// ("FILE:N: error ..." for a line, "FILE: error ..." for the whole text).
std::string MatrixTextDiagnostic(const std::string& file, const platform::ReadResult& read);

// The place in text of the cell (row, column) of the matrix ReadMatrixText
// reads from it: line and textColumn (both from 1) of the cell's word, of
// the row's mark for column 0 (the rail); textColumn 0 for a cell after
// the row's last word (an empty cell). False when text has no such row.
bool MatrixTextCellPlace(std::string_view text, int row, int column, long& line,
                         long& textColumn);

// The text form of matrix; vars names the declarations (null: declared
// elements are written without operand). An extended operand (a member
// chain, an element or member of a variable) is written by the
// name of its extended declaration.
std::string WriteMatrixText(const GMatrix& matrix, const EVarDecDoc* vars);

// One cell of it: the element's code as WriteMatrixText writes it at
// column ("C:%I1", "B:ADD:#3", "-/LRB"), and what the element names alone
// (its operand, constant, box instance, label or comment number; "" when
// none), for a drawing of the matrix.
std::string WriteMatrixCell(const ELadderElement& element, int column, const EVarDecDoc* vars);
std::string MatrixCellOperand(const ELadderElement& element, const EVarDecDoc* vars);

}  // namespace data
