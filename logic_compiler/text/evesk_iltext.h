// logic_compiler (library): the plain text form of the IL of a
// structured-text block (for the logicc host and the tests): what the
// block's IL may name (variables, structure types, the block's parameters,
// the blocks it calls), and the reader that turns the text into the
// block's instruction list and label array, the form the host's ST
// compiler hands over. Grammar: evesk_iltext.cpp.
// The literal readers beside this folder's: a real is read by
// sorn::ReadNearestReal (interfaces/sorn/sorn_real.h), which stays below
// the library because the matrix text reader of interfaces/data reads
// ladder cells with it; the newer family's IEC literals (T#, 16#, typed
// forms) by ETypedConstant (vesktypes/evesk_typedconstant.h), which the
// compile's value transfer shares and which text/ uses from below.
// Layer: library (logic_compiler), text/.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <memory>

#include "base/ebin_readresult.h"
#include "mfc/afx.h"
#include "sorn/hvariable_ref.h"
#include "sorn/sorn_types.h"

class EBlockDoc;
class ETarvikObject;

namespace logic_compiler::vesk {

// An elementary type of the text form.
struct ILTextType {
  const char* name;
  unsigned long typeCode;  // IL operand type code (ILTypeCode)
  int dataType;            // EDataType of the operand
  int bytes;               // 0: one bit
  BYTE indexType;          // ILIndexType
};
// The elementary type of a name (any letter case); null when none.
const ILTextType* FindILTextType(std::string_view name);

// A member of a structure type: an elementary type or a structure
// declared before the member's own, its byte offset (and the bit of a
// BOOL), and its id: its place among the structure's members, as the
// host's instance proxy of the structure numbers it.
struct ILTextMember {
  std::string type;
  std::uint32_t offset = 0;
  BYTE bit = 0;
  std::uint16_t id = 0;
  std::uint16_t count = 1;  // the elements of an array member ([N]), from the offset (and bit) on
};

struct ILTextStructure {
  std::map<std::string, ILTextMember, std::less<>> members;
  std::uint32_t bytes = 0;
};

// A declared variable: its declaration index, type (elementary or a
// structure's name), array lengths (0 when not an array) and memory area
// (MOX_NONE: placed by the host).
struct ILTextVariable {
  int index = -1;
  std::string type;
  int dimensions = 0;
  WORD first = 0, second = 0;
  MoxMemoryRangeEnum area = MOX_NONE;
};

// A parameter of the block itself: its type, the side it is read from
// (0 input, 1 output), its place in the block's parameter list and its
// reference position.
struct ILTextParameter {
  std::string type;
  int kind = 0;
  int id = 0;
  int position = 0;
  int length = 1;  // its elements: a bit of one of many is none
};

struct ILTextDeclarations {
  std::string blockName;
  bool functionBlock = false;  // parameters are function-block references
  // Looked up by views of the text (std::less<>).
  std::map<std::string, ILTextVariable, std::less<>> variables;
  std::map<std::string, ILTextStructure, std::less<>> structures;
  std::map<std::string, ILTextParameter, std::less<>> parameters;
  // The parameters the block's code cannot reference: past the seventh of a
  // block that is no function block (its references carry a parameter's
  // position, which only the first seven have), by their place in the
  // parameter list (1 the first).
  std::map<std::string, int, std::less<>> unreachableParameters;
  // Blocks of the project the IL may call: inputs and outputs.
  std::map<std::string, std::pair<int, int>, std::less<>> blocks;
  // The type names of a called block's inputs as its header gives them
  // ("" none): a literal argument is read at its input's type.
  std::map<std::string, std::vector<std::string>, std::less<>> blockInputTypes;
};

// Why a name of unreachableParameters names nothing the code can reach,
// for both roads' refusal (13040): "In8, parameter 8 of the block: ...".
std::string UnreachableParameterText(std::string_view name, int place);

// The reference of one of the block's parameters named alone: a
// function-block reference (kind, id) in a function block, else the
// parameter's reference position; element is the element index the form
// carries (1 in the IL, 0 in a ladder cell, as its ^N and ^^N write it).
HVARINDEX ParameterReference(const ILTextDeclarations& declarations,
                             const ILTextParameter& parameter, int element);

// The reference of element `subscript` (the text between the brackets,
// a plain decimal; 0 the first) of one of the block's parameters named
// with a subscript (`Pa[2]`), for the IL's reader and a ladder cell alike:
// the parameter's reference whose element index is subscript + 1, counted
// in words for a 4- or 8-byte type (as the compile decodes it); a ladder
// cell's marked as named by its name. 0, or the refusal: 13040 for a
// subscript that is no plain decimal, of a parameter of no type of a byte
// or more (a BOOL, a structure), or whose element index the reference
// cannot carry (above 255: past element 254 of an INT, 126 of a DINT);
// 13064 (TOLV_PSB_INDEX_OUT_OF_RANGE) past the parameter's elements, with
// reference set: a ladder cell hands it on and the compile's decode
// refuses it with the same 13064.
long ParameterElementReference(const ILTextDeclarations& declarations,
                               const ILTextParameter& parameter, std::string_view subscript,
                               bool ladder, HVARINDEX& reference);

// A member chain of one of the block's parameters ("Cfg.Limits.High", no
// bit; a member link may carry a subscript, "Cfg.axes[1].speed", which
// makes its element index: subscript + 1, counted in words for a 4- or
// 8-byte member of a ladder block, as a ladder block counts its
// elements): the parameter-structure reference a host hands over for it. The
// first link is the parameter (kind 0 input, 1 output; its id its place in
// the parameter list) as a member of the block's own type, each further
// link a member (kind 2) of the structure the link before names. A name
// that is no member of a structure gets the id kMissingMember, which no
// host's instance proxy answers: the compile refuses the reference, at
// its place, with the number the host's refusal gives (so does a chain
// longer than any nesting, and a subscript past a member's elements or on a
// member that is no array). type is the last link's type (an elementary
// type or a structure; "" when unknown); the reference's size queries
// answer one element of it (a BOOL in bits) and, for an array member
// named whole, its element count. Null when the first name is no
// parameter of the block, carries a subscript, or a link is malformed.
inline constexpr std::uint16_t kMissingMember = 0xFFFF;
std::unique_ptr<HParamStructRef> ParameterMemberChain(const ILTextDeclarations& declarations,
                                                      const std::string& chain,
                                                      std::string* type = nullptr,
                                                      bool ladder = false);
// The element index units of a member of type in a ladder block: 2 for a
// 4-byte type, 4 for an 8-byte one, else 1.
int LadderElementUnits(const std::string& type);

// An element or member of a declared variable named by a ladder cell
// ("Table[3]", "Grid[1,I]", "Pos.y", "Pts[1].on", "Pos.w.5"), read as the
// IL reads the same word (EXPR and its bit), and made into the extended
// declarations of the cell: HVariableIndexArrayRef and HStructRef over
// HVariable leaves of the variables, whose answers (element sizes, widths,
// dimensions, member places) are the sizes the IL operand carries, so that
// the ladder's complex operands write what the IL writes for the word.
// places are the members reached, as the host answers their places: the
// structure type, the member (with its subscript for an element of an
// array member), the byte offset and the byte the member group carries
// (the bit number of a BOOL member, else 1).
struct LadderMemberPlace {
  std::string structure, member;
  std::uint32_t offset = 0;
  BYTE byte = 1;
};
struct LadderOperand {
  std::vector<std::unique_ptr<HVariable>> nodes;  // the cell's declaration last
  std::vector<LadderMemberPlace> places;
};
// Refused with why (as the IL reader gives it: its number and column in
// the word; no number for the rest) when the word names no element or
// member of a variable, or one a ladder cell cannot hold (an index that is
// no plain variable or number).
ReadResult ReadLadderOperand(const ILTextDeclarations& declarations, const std::string& word,
                             LadderOperand& operand);

// Where an item of the list was written (1-based line and column).
struct ILTextPlace {
  int line = 0;
  int column = 0;
  int calleeColumn = 0;  // a call's: the word naming what it calls
};
// The place of every item, in the order of the items, and of each operand
// the items hold (the column of its word; an item's entry comes after its
// operands'). Looked up only for a report.
using ILTextPlaces = std::vector<std::pair<const ETarvikObject*, ILTextPlace>>;

// Reads the IL text form into the block's list and label array. The
// declarations (may be null: no names) tell what the IL may name; places
// (may be null) receives the line and column of every item. Refused at the
// first mistake: its number, line, column and text (the one insert); a
// null block is a failure of the caller.
ReadResult ReadILText(const std::string& text, EBlockDoc* block,
                      const ILTextDeclarations* declarations, ILTextPlaces* places = nullptr);
// The diagnostic of a refused reading of the file path, as the hosts print
// it: "path:line:column: error N: text" and a newline; "" when read.
std::string ILTextDiagnostic(const std::string& path, const ReadResult& read);

}  // namespace logic_compiler::vesk
