// The block description of the newer family (BLOCK.txt) read into a
// description: what a block is (name, type, parameters, target settings),
// what its IL and ladder cells may name, and where the host keeps its
// parameters. The reader refuses a description at its line with a numbered
// refusal; vesk/run/evesk_run.h compiles a description read here.
// Layer: library (logic_compiler), text/. Installed: a program reads a
// description with it and hands it to the compile.
//
// Block description: UTF-8 text, one item per line, '#' starts a comment.
//   name NAME                 block name (required)
//   type N                    block type (1 ladder, 3 external C, 8, 9)
//   subtype N                 0 plain, 1 parameterized, 2 function block
//   downloadable 0|1
//   callword N                0..65535
//   sizelimit 0|1             hold the .ext package to its size limit
//   input NAME TYPE LENGTH [KIND [TYPENAME]]    a parameter's input side
//   output NAME TYPE LENGTH [TYPENAME]          a parameter's output side
//   param IN OUT TYPE LENGTH                    both sides, one type
//   matrix FILE               a ladder block's rungs in the matrix text form
//                             (data/matrixtext.h); FILE relative to the
//                             description's folder
//   transition GUID ID        an IEC transition of the project and its
//                             symbol id (0..0xFFFFFFFF), as the host knows
//                             them; GUID {8-4-4-4-12 hex digits}
//   coilcheck N               the multiple-coil-use checking level (0 off)
//                             of the build: coils feed the build's maps
//   coilinput N               the target's check of coils on %I: 0 none,
//                             1 a warning, 2 an error
//   byvaluecheck N            the target's check of a public member on a
//                             by-value input: 0 none, 1 warning, 2 error
//                             (the default)
//   privateaccess 0|1         the target's private-member access setting
//   sizeclass 0|1             the target's answer to the block-file size
//                             query (default 1); 0 holds a block named
//                             Local_User_Logic to 20000 bytes
//   location NAME SEGMENT OFFSET [MASK]
//                             where the host keeps parameter NAME of a
//                             function block (an input's or output's name,
//                             or Y0, the power-flow output): segment
//                             selector 0..255, byte offset 0..0xFFFFFFFF,
//                             bit mask 0..255 of a BOOL (default 0: none);
//                             without any, the host lays the function
//                             block out itself (LayOutFunctionBlock)
//   instancesizes TYPE FIRST SECOND
//                             the two instance sizes (0..0xFFFFFFFF) the
//                             host gives the type TYPE: the block's own
//                             name (a function block), a declared struct
//                             or fbtype, or the TYPENAME of a type-10 input
//                             (a struct's default: 0 and its bytes)
// A ladder block (type 1) is compiled from its matrix; without one it is
// a block with no rungs (its start and end byte). A structured-text block
// (type 8 or 9) is compiled from its IL text; an external C block (type 3)
// by vesk-ext. Any other pairing is refused.
// Every refusal of a description is numbered (TOLV_DESCRIPTION_..., texts
// in the shared message table): "FILE:LINE: error N: text" at its line,
// "FILE: error N: text" for a block the command does not build. No line
// is read as a later one: an item of one value is given once, a name is
// one parameter side's or one variable's, and a zero byte is refused
// where it stands.
// TYPE is the parameter type of the document model (0..12), KIND the input
// passing kind (0..4), TYPENAME the type name (type 10) or GUID (type 12).
// What the block's IL names (evesk_iltext.h):
//   var NAME TYPE [ADDRESS | symbolic[:4096|:8192]] [[N] | [N,M]]
//                     a variable: TYPE is BOOL, BYTE, WORD, INT, UINT, DINT,
//                     DWORD, REAL, LREAL or a structure; ADDRESS a memory
//                     reference (%R5, %M12, %W3, ...); symbolic: the host
//                     places it (a fix-up), :4096 and :8192 in one of its
//                     two unnamed areas; [N] and [N,M] make an array
//   struct TYPE       a structure type; its members follow as
//   member TYPE NAME MTYPE OFFSET [BIT] [[N]] [private[:N]] [nodirect]
//                                          (byte offset, bit of a BOOL, [N]
//                                          an array member of N elements;
//                                          MTYPE elementary or a structure
//                                          declared before TYPE; private:
//                                          the host keeps it private, N its
//                                          member count 0..2; nodirect: the
//                                          host does not address it directly)
//   fbtype TYPE                            a function-block type (a var of
//                                          it is an instance)
//                     the host knows each type by a declaration whose
//                     instance proxy names it (a structure is in the
//                     document's type library), and the type of each
//                     variable of one by its symbol
//   block NAME [INPUTS OUTPUTS [INTYPES OUTTYPES]] [scheduled]
//                                          another block of the project
//                                          that the IL or a ladder call
//                                          names: its inputs and outputs,
//                                          their types (comma lists of
//                                          BOOL, WORD, BYTE, DINT, DWORD,
//                                          INT, REAL, UINT, LREAL, one per
//                                          input or output, "-" for none;
//                                          INT each when not given), and
//                                          whether the project schedules
//                                          it (the host holds its header
//                                          file, .blk, with them)
// Parameter names of the input/output/param lines name the block's own
// parameters in the IL (types 1 BOOL, 2 WORD, 4 BYTE, 5 DINT, 6 DWORD,
// 7 INT, 8 REAL, 9 UINT, 11 LREAL, 10 a declared structure). A ladder
// cell or IL operand names a member of a structured parameter by its
// member chain (Cfg.range.high): a parameter-structure reference, which
// the host's answers below (DeclareParameters, AnswerMembers) resolve; an
// element or member of a variable (Table[3], Pos.y) as the IL reads it
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/ebin_export.h"
#include "base/ebin_readresult.h"
#include "mfc/afx.h"
#include "sorn/sorn_types.h"
#include "text/evesk_iltext.h"

namespace logic_compiler::vesk {

struct ParamLine {
  std::string input, output, typeName;
  int inputType = 0, outputType = 0, length = 0, kind = 0;
};

struct VarLine {
  std::string name, type;
  MoxMemoryRangeEnum area = MOX_NONE;  // MOX_NONE: symbolic
  MoxMemoryRangeEnum hostArea = MOX_NONE;  // symbolic: the host's area named by the line
  DWORD offset = 0;
  int dimensions = 0;
  WORD first = 0, second = 0;
};

struct BlockDescription {
  std::string name;
  std::string matrix;
  int type = 1, subType = 0, downloadable = 0, callWord = 0, sizeLimit = 0;
  std::vector<ParamLine> params;
  std::vector<VarLine> vars;
  ILTextDeclarations il;
  std::vector<std::string> blocks;  // in order of the lines
  std::set<std::string> scheduledBlocks;  // blocks the project schedules (interrupt blocks)
  std::set<std::string> externalBlocks;   // external C blocks of the project
  // The parameter types (of the document model) of another block's inputs
  // and outputs, as its header gives them.
  std::map<std::string, std::pair<std::vector<BYTE>, std::vector<BYTE>>> blockTypes;
  std::set<std::string> fbTypes;    // structures that are function-block types
  std::map<std::string, int> structureOrder;  // structure -> place among the declarations
  std::map<std::string, std::uint32_t> transitions;  // GUID text (upper case) -> symbol id
  // How the host lets a member of a structure be reached: a private member
  // with the document's member count for it (0 none, 1 input links, 2
  // every link), and a member not addressed directly.
  struct MemberAccess {
    bool isPrivate = false;
    int count = 0;
    bool notDirect = false;
  };
  std::map<std::pair<std::string, std::string>, MemberAccess> memberAccess;  // (type, member)
  // Where the host keeps each parameter of a function block, and the
  // instance sizes it gives a type.
  struct Location {
    std::uint8_t segment = 0;
    std::uint32_t offset = 0;
    std::uint8_t mask = 0;
    int line = 0;
  };
  std::map<std::string, Location> locations;  // parameter name -> place
  struct InstanceSizes {
    std::uint32_t first = 0, second = 0;
    int line = 0;
  };
  std::map<std::string, InstanceSizes> instanceSizes;  // type name -> sizes
  int coilCheck = 0;
  // The target's settings, as its host would answer them.
  int coilInput = 0, byValueCheck = 2, privateAccess = 0;
  int sizeClass = 1;  // the target's answer to the size query
};

// Reads a block description into desc: read, or refused with its number,
// the line and the inserts of its text (desc is then partly filled).
EBIN_EXPORT ReadResult ReadBlockDescription(const std::string& text, BlockDescription& desc);

// A numbered refusal of a description as the library tells it:
// "FILE:LINE: error N: text" and a newline ("FILE: error N: text" of the
// whole file, line 0), the text the shared message table's with the
// inserts filled in.
EBIN_EXPORT std::string DescriptionRefusal(const std::string& file, long line, long number,
                                           const std::vector<std::string>& inserts = {});

// The matrix file a description names: relative to the description's
// folder unless absolute ("" when it names none).
EBIN_EXPORT std::string DescriptionMatrixPath(const std::string& description,
                                              const std::string& matrix);

// A number word of a description (decimal, 0x hex or 0 octal, as strtol
// reads it) from low to high.
bool DescriptionNumber(const std::string& word, long low, long high, int& out);

// The elementary type of a parameter type of the document model ("" for
// one the IL text cannot name; a structure's name for type 10 when il
// declares it).
std::string ParameterTypeName(int type, const std::string& typeName,
                              const ILTextDeclarations& il);

// Reads path whole into bytes, as a stream would: a read that fails ends
// the text there (a folder reads as empty), and more than limit bytes are
// refused ("PATH: error: ..." added to err, false). The text is a string,
// or the CString a block will take without a copy.
EBIN_EXPORT bool ReadWholeFile(const std::string& path, std::size_t limit, std::string& bytes,
                               std::string& err);
bool ReadWholeFile(const std::string& path, std::size_t limit, CString& bytes, std::string& err);

}  // namespace logic_compiler::vesk
