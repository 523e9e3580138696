// logicc host unit: the newer family's command-line road: reads a block
// description (and an external C image), builds the block in a project of
// the stand-in document model with the stand-in host services, and writes
// the block's files with EVesk_Compiler. The stand-ins keep their state per
// module, so the unit is linked into every module that runs it (logicc,
// the shared library, whose installed header declares its entry points,
// the fuzz targets and the tests): callers hand over text and file names
// only. Layer: host (logic_compiler/host).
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
// "FILE: error N: text" for a block the command does not build.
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
// (ResolveLadderOperand); a parameter by its name alone.
#include <algorithm>
#include <charconv>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/ebin_lexical.h"
#include "base/ebin_library.h"
#include "base/ebin_readresult.h"
#include "data/blockdoc.h"
#include "data/builddata.h"
#include "data/builder.h"
#include "data/matrixtext.h"
#include "platform/pages.h"
#include "tolv/tolvhost.h"
#include "tolvhelpers/tolvhelpers.h"
#include "sorn/sorn_vesk.h"
#include "sorn/tolv_errors.h"
#include "host/evesk_command_limits.h"
#include "vesk/evesk_compiler.h"
#include "vesk/evesk_compiler_internal.h"
#include "text/evesk_iltext.h"
#include "sorn/hvariable_ref.h"
#include "host/evesk_command.h"

namespace {

// Input limits of the command line road.
constexpr std::size_t kMaxDescriptionBytes = kVeskMaxTextBytes;
constexpr std::size_t kMaxLineBytes = 4096;        // this reader's own (not the language module's)
constexpr int kMaxParameters = 1024;               // far above the block format's 64
constexpr std::size_t kMaxImageBytes = kVeskMaxImageBytes;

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
  logic_compiler::vesk::ILTextDeclarations il;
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

// A transition's GUID text in braces, hexadecimal digits in upper case:
// the form the compile asks the host with.
bool TransitionGuid(const std::string& word, std::string& guid) {
  static constexpr char kShape[] = "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";
  if (word.size() != sizeof kShape - 1) return false;
  guid = word;
  for (std::size_t i = 0; i < word.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(word[i]);
    if (kShape[i] == 'X' ? !std::isxdigit(c) : c != static_cast<unsigned char>(kShape[i]))
      return false;
    guid[i] = static_cast<char>(std::toupper(c));
  }
  return true;
}

// Declarations the IL can name, limited like the rest of the description.
constexpr int kMaxDeclarations = 4096;
constexpr long kMaxArrayLength = 32767;  // array lengths are 16-bit fields
constexpr long kMaxStructureBytes = 65535;

// The matrix file named in a description: relative to the description's
// folder unless absolute.
std::string MatrixPath(const std::string& description, const std::string& matrix) {
  if (matrix.empty() || matrix[0] == '/') return matrix;
  const auto slash = description.find_last_of('/');
  return slash == std::string::npos ? matrix : description.substr(0, slash + 1) + matrix;
}

// A text being read made n bytes long (its first bytes kept); where its
// bytes are.
char* TextOfLength(std::string& text, std::size_t n) {
  text.resize(n);
  return text.data();
}
char* TextOfLength(CString& text, std::size_t n) {
  text.GetBuffer(static_cast<int>(n));
  text.ReleaseBuffer(static_cast<int>(n));
  return text.GetBuffer(0);
}

// Reads path whole into bytes, as a stream would: a read that fails ends
// the text there (a folder reads as empty), and more than limit bytes are
// refused. A regular file is read in one step into room of its size (and
// one byte more, for the read that finds its end). The text is a string,
// or the CString a block will take without a copy.
template <class Text>
bool ReadWhole(const std::string& path, std::size_t limit, Text& bytes, std::string& err) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    err += path + ": error: " + platform::ErrorText(errno) + "\n";
    return false;
  }
  constexpr std::size_t kStep = 64 * 1024;
  std::size_t room = kStep;
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
    room = std::min(static_cast<std::size_t>(st.st_size), limit) + 1;
  std::size_t have = 0, length = 0;
  char* at = nullptr;
  bool ok = true;
  for (;;) {
    if (have == length) {
      length = have + room;
      at = TextOfLength(bytes, length);
      room = std::max(room, kStep);
    }
    ssize_t n = 0;
    do {
      n = ::read(fd, at + have, length - have);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) break;
    have += static_cast<std::size_t>(n);
    if (have > limit) {
      err += path + ": error: larger than " + std::to_string(limit) + " bytes\n";
      ok = false;
      break;
    }
  }
  TextOfLength(bytes, have);
  ::close(fd);
  return ok;
}

bool Number(const std::string& word, long low, long high, int& out) {
  if (word.empty()) return false;
  errno = 0;
  char* end = nullptr;
  long v = std::strtol(word.c_str(), &end, 0);
  if (errno || *end || v < low || v > high) return false;
  out = static_cast<int>(v);
  return true;
}

// An unsigned 32-bit number (decimal or 0x), no sign.
bool Number32(const std::string& word, std::uint32_t& out) {
  if (word.empty() || word[0] == '-' || word[0] == '+') return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(word.c_str(), &end, 0);
  if (errno || *end || v > 0xFFFFFFFFull) return false;
  out = static_cast<std::uint32_t>(v);
  return true;
}

// The memory area and 1-based reference of an address text ("%R5").
bool Address(const std::string& text, MoxMemoryRangeEnum& area, DWORD& offset) {
  if (text.size() < 3 || text[0] != '%') return false;
  std::size_t digits = 1;
  while (digits < text.size() && std::isalpha(static_cast<unsigned char>(text[digits]))) ++digits;
  std::string letters = text.substr(1, digits - 1);
  for (char& c : letters) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  area = MOX_NONE;
  for (int bit = 0; bit < 32 && area == MOX_NONE; ++bit) {
    const auto candidate = static_cast<MoxMemoryRangeEnum>(1u << bit);
    const char* name = HVariableEntry::AreaLetters(candidate);
    if (name && letters == name) area = candidate;
  }
  int reference = 0;
  return area != MOX_NONE && Number(text.substr(digits), 1, 65535, reference) &&
         (offset = static_cast<DWORD>(reference), true);
}

// What is wrong with a line of a description: the refusal's number (its
// text the shared message table's) and the inserts of its text.
struct Why {
  long number = 0;
  std::vector<std::string> inserts;
};

// Sets why to the refusal; false.
bool Refuse(Why& why, long number, std::vector<std::string> inserts = {}) {
  why = {number, std::move(inserts)};
  return false;
}

// Whether name is free for a new variable or type.
bool FreshName(const BlockDescription& desc, const std::string& name) {
  const auto& il = desc.il;
  return !name.empty() && !il.variables.count(name) && !il.structures.count(name) &&
         !logic_compiler::vesk::FindILTextType(name);
}

// A struct or fbtype line.
bool DeclareStructure(const std::vector<std::string>& w, BlockDescription& desc, Why& why) {
  auto& il = desc.il;
  const std::string& key = w[0];
  if (w.size() != 2 || !FreshName(desc, w[1])) return Refuse(why, TOLV_DESCRIPTION_TYPE_FORM, {key});
  // The host knows the block's own type by the block's name.
  if (w[1] == desc.name) return Refuse(why, TOLV_DESCRIPTION_TYPE_NAMED_LIKE_BLOCK);
  il.structures[w[1]];
  desc.structureOrder[w[1]] = static_cast<int>(desc.structureOrder.size());
  if (key == "fbtype") desc.fbTypes.insert(w[1]);
  return true;
}

// A member line.
bool DeclareMember(const std::vector<std::string>& w, BlockDescription& desc, Why& why) {
  namespace vesk = logic_compiler::vesk;
  auto& il = desc.il;
  // The access words after the place: private[:N] and nodirect.
  std::vector<std::string> v = w;
  BlockDescription::MemberAccess access;
  for (bool more = true; more && v.size() > 5;) {
    const std::string& last = v.back();
    if (last == "nodirect" && !access.notDirect) {
      access.notDirect = true;
    } else if ((last == "private" || last.rfind("private:", 0) == 0) && !access.isPrivate) {
      access.isPrivate = true;
      if (last != "private" && !Number(last.substr(8), 0, 2, access.count))
        return Refuse(why, TOLV_DESCRIPTION_PRIVATE_FORM);
    } else {
      more = false;
      continue;
    }
    v.pop_back();
  }
  // An array member: [N] after the place.
  int count = 1;
  if (v.size() > 5 && v.back().front() == '[') {
    const std::string& dims = v.back();
    if (dims.size() < 3 || dims.back() != ']' ||
        !Number(dims.substr(1, dims.size() - 2), 1, kMaxArrayLength, count))
      return Refuse(why, TOLV_DESCRIPTION_MEMBER_ARRAY_FORM, {std::to_string(kMaxArrayLength)});
    v.pop_back();
  }
  int offset = 0, bit = 0;
  auto s = v.size() >= 5 ? il.structures.find(v[1]) : il.structures.end();
  const vesk::ILTextType* t = v.size() >= 5 ? vesk::FindILTextType(v[3]) : nullptr;
  // A member of a structure type: one declared before this structure
  // (so no structure holds itself), not a function-block type.
  auto inner = !t && v.size() >= 5 ? il.structures.find(v[3]) : il.structures.end();
  const bool nested = inner != il.structures.end() && s != il.structures.end() &&
                      !desc.fbTypes.count(v[3]) &&
                      desc.structureOrder.at(v[3]) < desc.structureOrder.at(v[1]);
  if (v.size() < 5 || v.size() > 6 || s == il.structures.end() || (!t && !nested) ||
      !Number(v[4], 0, kMaxStructureBytes - 8, offset) ||
      (v.size() == 6 && (!t || !Number(v[5], 0, 7, bit))) || s->second.members.count(v[2]) ||
      v[2].find('.') != std::string::npos)
    return Refuse(why, TOLV_DESCRIPTION_MEMBER_FORM);
  if (desc.fbTypes.count(v[1])) return Refuse(why, TOLV_DESCRIPTION_FUNCTION_BLOCK_MEMBER);
  // The bytes the member spans: count elements (bits of a BOOL from its bit on).
  const std::uint64_t size = t ? (t->bytes ? static_cast<std::uint64_t>(t->bytes) * count
                                           : (static_cast<std::uint64_t>(bit) + count + 7) / 8)
                               : static_cast<std::uint64_t>(inner->second.bytes) * count;
  if (static_cast<std::uint64_t>(offset) + size > kMaxStructureBytes)
    return Refuse(why, TOLV_DESCRIPTION_MEMBER_PAST_END, {std::to_string(kMaxStructureBytes)});
  vesk::ILTextMember& m = s->second.members[v[2]];
  m = {t ? t->name : v[3], static_cast<std::uint32_t>(offset), static_cast<BYTE>(bit),
       static_cast<std::uint16_t>(s->second.members.size() - 1), static_cast<std::uint16_t>(count)};
  if (access.isPrivate || access.notDirect) desc.memberAccess[{v[1], v[2]}] = access;
  s->second.bytes = std::max<std::uint32_t>(
      s->second.bytes, static_cast<std::uint32_t>(static_cast<std::uint64_t>(offset) + size));
  return true;
}

// The parameter types of a block line's type list: count names of
// elementary types ("-" for none); false for any other list.
bool ParameterTypeList(const std::string& text, int count, std::vector<BYTE>& types) {
  static const std::pair<const char*, BYTE> kTypes[] = {
      {"BOOL", HOST_PARAM_BOOL},   {"WORD", HOST_PARAM_WORD}, {"BYTE", HOST_PARAM_BYTE},
      {"DINT", HOST_PARAM_DINT},   {"DWORD", HOST_PARAM_DWORD}, {"INT", HOST_PARAM_INT},
      {"REAL", HOST_PARAM_REAL},   {"UINT", HOST_PARAM_UINT}, {"LREAL", HOST_PARAM_LREAL}};
  types.clear();
  if (text == "-") return count == 0;
  std::size_t from = 0;
  for (;;) {
    const std::size_t comma = text.find(',', from);
    const std::string name = text.substr(from, comma == std::string::npos ? comma : comma - from);
    const auto* found = std::find_if(std::begin(kTypes), std::end(kTypes),
                                     [&](const auto& t) { return name == t.first; });
    if (found == std::end(kTypes)) return false;
    types.push_back(found->second);
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  return static_cast<int>(types.size()) == count;
}

std::string ParameterTypeName(int type, const std::string& typeName,
                              const logic_compiler::vesk::ILTextDeclarations& il);

// A block line.
bool DeclareBlock(const std::vector<std::string>& w, BlockDescription& desc, Why& why) {
  auto& il = desc.il;
  int inputs = -1, outputs = -1;
  std::vector<std::string> v = w;
  // The trailing words, each once, in any order: scheduled (the project
  // schedules the block) and external (an external C block).
  bool scheduled = false, external = false;
  while (v.size() > 2 && ((v.back() == "scheduled" && !scheduled) ||
                          (v.back() == "external" && !external))) {
    (v.back() == "scheduled" ? scheduled : external) = true;
    v.pop_back();
  }
  std::vector<BYTE> inTypes, outTypes;
  if ((v.size() != 2 && v.size() != 4 && v.size() != 6) ||
      (v.size() >= 4 && (!Number(v[2], 0, 64, inputs) || !Number(v[3], 0, 64, outputs))) ||
      (v.size() == 6 && (!ParameterTypeList(v[4], inputs, inTypes) ||
                         !ParameterTypeList(v[5], outputs, outTypes))) ||
      v[1].find_first_of("/\\") != std::string::npos || il.blocks.count(v[1]))
    return Refuse(why, TOLV_DESCRIPTION_BLOCK_FORM);
  if (v.size() == 4) {
    inTypes.assign(static_cast<std::size_t>(inputs), HOST_PARAM_INT);
    outTypes.assign(static_cast<std::size_t>(outputs), HOST_PARAM_INT);
  }
  desc.blockTypes[v[1]] = {inTypes, outTypes};
  il.blocks[v[1]] = {inputs, outputs};
  for (const BYTE type : inTypes)
    il.blockInputTypes[v[1]].push_back(ParameterTypeName(type, std::string(), il));
  desc.blocks.push_back(v[1]);
  if (scheduled) desc.scheduledBlocks.insert(v[1]);
  if (external) desc.externalBlocks.insert(v[1]);
  return true;
}

// A var line: var NAME TYPE [ADDRESS | symbolic] [[N] | [N,M]]
bool DeclareVariable(const std::vector<std::string>& w, BlockDescription& desc, Why& why) {
  namespace vesk = logic_compiler::vesk;
  auto& il = desc.il;
  auto known = [&](const std::string& type) {
    return vesk::FindILTextType(type) != nullptr || il.structures.count(type) != 0;
  };
  VarLine v;
  std::size_t at = 3;
  bool ok = w.size() >= 3 && w.size() <= 5 && FreshName(desc, w[1]) && known(w[2]);
  if (ok && at < w.size() && w[at].rfind("symbolic", 0) == 0) {
    // symbolic, or symbolic:4096 / symbolic:8192: one of the host's two
    // unnamed symbolic areas (4096 counts bits, 8192 words).
    const std::string& word = w[at++];
    if (word == "symbolic:4096")
      v.hostArea = MOX_SYM_4096;
    else if (word == "symbolic:8192")
      v.hostArea = MOX_SYM_8192;
    else if (word != "symbolic")
      ok = false;
  } else if (ok && at < w.size() && w[at][0] != '[') {
    ok = Address(w[at], v.area, v.offset);
    // A known area with a reference outside 1 to 65535 is named as such.
    if (!ok && v.area != MOX_NONE) return Refuse(why, TOLV_DESCRIPTION_ADDRESS_RANGE, {w[at]});
    ++at;
  }
  if (ok && at < w.size()) {
    const std::string& dims = w[at++];
    const std::size_t comma = dims.find(',');
    int a = 0, b = 0;
    ok = dims.size() > 2 && dims.front() == '[' && dims.back() == ']' &&
         (comma == std::string::npos
              ? Number(dims.substr(1, dims.size() - 2), 1, kMaxArrayLength, a)
              : Number(dims.substr(1, comma - 1), 1, kMaxArrayLength, a) &&
                    Number(dims.substr(comma + 1, dims.size() - comma - 2), 1, kMaxArrayLength, b));
    v.dimensions = comma == std::string::npos ? 1 : 2;
    v.first = static_cast<WORD>(a);
    v.second = static_cast<WORD>(b);
  }
  if (!ok || at != w.size()) return Refuse(why, TOLV_DESCRIPTION_VAR_FORM);
  v.name = w[1];
  v.type = w[2];
  vesk::ILTextVariable declared;
  declared.index = static_cast<int>(desc.vars.size());
  declared.type = v.type;
  declared.dimensions = v.dimensions;
  declared.first = v.first;
  declared.second = v.second;
  declared.area = v.area;
  il.variables[v.name] = declared;
  desc.vars.push_back(v);
  return true;
}

// var, struct, member and block lines; false with what is wrong in why.
bool Declaration(const std::vector<std::string>& w, BlockDescription& desc, Why& why) {
  const auto& il = desc.il;
  const std::size_t count = il.variables.size() + il.structures.size() + desc.blocks.size();
  if (static_cast<int>(count) >= kMaxDeclarations)
    return Refuse(why, TOLV_DESCRIPTION_TOO_MANY_DECLARATIONS, {std::to_string(kMaxDeclarations)});
  const std::string& key = w[0];
  if (key == "struct" || key == "fbtype") return DeclareStructure(w, desc, why);
  if (key == "member") return DeclareMember(w, desc, why);
  if (key == "block") return DeclareBlock(w, desc, why);
  return DeclareVariable(w, desc, why);
}

// The elementary type of a parameter type of the document model ("" for
// one the IL text cannot name).
std::string ParameterTypeName(int type, const std::string& typeName,
                              const logic_compiler::vesk::ILTextDeclarations& il) {
  switch (type) {
    case HOST_PARAM_BOOL:
      return "BOOL";
    case HOST_PARAM_WORD:
      return "WORD";
    case HOST_PARAM_BYTE:
      return "BYTE";
    case HOST_PARAM_DINT:
      return "DINT";
    case HOST_PARAM_DWORD:
      return "DWORD";
    case HOST_PARAM_INT:
      return "INT";
    case HOST_PARAM_REAL:
      return "REAL";
    case HOST_PARAM_UINT:
      return "UINT";
    case HOST_PARAM_LREAL:
      return "LREAL";
    case HOST_PARAM_STRUCTURE:
      return il.structures.count(typeName) ? typeName : std::string();
    default: return std::string();
  }
}

// The block's parameters as the IL names them: by place in the parameter
// list (function blocks) or by reference position (the first seven of
// each side of other blocks).
void NameParameters(BlockDescription& desc) {
  auto& il = desc.il;
  il.blockName = desc.name;
  il.functionBlock = desc.subType == BLOCK_SUBTYPE_FUNCTION_BLOCK;
  for (std::size_t i = 0; i < desc.params.size(); ++i) {
    const ParamLine& p = desc.params[i];
    const int id = static_cast<int>(i);
    auto name = [&](const std::string& parameter, int type, int kind, int position) {
      const std::string t = ParameterTypeName(type, p.typeName, il);
      if (parameter.empty() || t.empty() || il.variables.count(parameter)) return;
      if (!il.functionBlock && (id >= 7 || position == 0)) return;
      il.parameters[parameter] = {t, kind, id, position};
    };
    name(p.input, p.inputType, 0, id + 1);
    name(p.output, p.outputType, 1, 14 - id);
  }
}

// The parameter types of the block format: 0 (none) to 12.
constexpr int kMaxParameterType = 12;

// An input, output or param line, added to the block's parameters; false
// for a malformed one (a type the format does not have among them).
bool ReadParameter(const std::vector<std::string>& w, BlockDescription& desc) {
  const std::string& key = w[0];
  ParamLine p;
  int type = 0;
  bool ok;
  if (key == "input") {
    ok = (w.size() >= 4 && w.size() <= 6) && Number(w[2], 0, kMaxParameterType, type) &&
         Number(w[3], -32768, 32767, p.length) && (w.size() < 5 || Number(w[4], 0, 255, p.kind));
    if (ok) {
      p.input = w[1];
      p.inputType = type;
      if (w.size() == 6) p.typeName = w[5];
    }
  } else if (key == "output") {
    ok = (w.size() == 4 || w.size() == 5) && Number(w[2], 0, kMaxParameterType, type) &&
         Number(w[3], -32768, 32767, p.length);
    if (ok) {
      p.output = w[1];
      p.outputType = type;
      if (w.size() == 5) p.typeName = w[4];
    }
  } else {
    ok = w.size() == 5 && Number(w[3], 0, kMaxParameterType, type) && Number(w[4], -32768, 32767, p.length);
    if (ok) {
      p.input = w[1];
      p.output = w[2];
      p.inputType = p.outputType = type;
    }
  }
  if (!ok) return false;
  desc.params.push_back(p);
  return true;
}

// A transition line; false with what is wrong in why.
bool ReadTransition(const std::vector<std::string>& w, BlockDescription& desc, Why& why) {
  std::string guid;
  errno = 0;
  char* end = nullptr;
  const unsigned long long id = w.size() == 3 ? std::strtoull(w[2].c_str(), &end, 0) : 0;
  if (w.size() != 3 || !TransitionGuid(w[1], guid) || errno || !end || *end || w[2][0] == '-' ||
      id > 0xFFFFFFFFull)
    return Refuse(why, TOLV_DESCRIPTION_TRANSITION_FORM);
  if (desc.transitions.size() >= static_cast<std::size_t>(kMaxDeclarations))
    return Refuse(why, TOLV_DESCRIPTION_TOO_MANY_TRANSITIONS, {std::to_string(kMaxDeclarations)});
  if (!desc.transitions.emplace(guid, static_cast<std::uint32_t>(id)).second)
    return Refuse(why, TOLV_DESCRIPTION_TRANSITION_TWICE, {guid});
  return true;
}

// Whether every location names a parameter of the block (or its power-flow
// output) and every instancesizes line a type the host knows: nothing the
// compile never asks. false with the line and what is wrong.
bool CheckNamedItems(const BlockDescription& desc, int& line, Why& why) {
  for (const auto& location : desc.locations) {
    const std::string& parameter = location.first;
    const bool known = parameter == "Y0" ||
                       std::any_of(desc.params.begin(), desc.params.end(), [&](const ParamLine& p) {
                         return p.input == parameter || p.output == parameter;
                       });
    if (!known) {
      line = location.second.line;
      return Refuse(why, TOLV_DESCRIPTION_LOCATION_UNKNOWN, {parameter});
    }
  }
  for (const auto& sizes : desc.instanceSizes) {
    const std::string& type = sizes.first;
    const bool known = type == desc.name || desc.il.structures.count(type) ||
                       std::any_of(desc.params.begin(), desc.params.end(), [&](const ParamLine& p) {
                         return p.inputType == HOST_PARAM_STRUCTURE && p.typeName == type;
                       });
    if (!known) {
      line = sizes.second.line;
      return Refuse(why, TOLV_DESCRIPTION_INSTANCE_SIZES_UNKNOWN, {type});
    }
  }
  return true;
}

// Reads a block description into desc: read, or refused with its number,
// the line and the inserts of its text.
logic_compiler::ReadResult ParseDescription(const std::string& text, BlockDescription& desc) {
  using logic_compiler::ReadResult;
  // Lines end at '\n' (the last may not); words are parted by white space
  // as a stream reads them.
  logic_compiler::lexical::Lines lines(text);
  int number = 0;
  auto fail = [&](long refusal, std::vector<std::string> inserts = {}) {
    return ReadResult::Refused(static_cast<unsigned>(refusal), number, std::move(inserts));
  };
  auto failWhy = [&](Why& why) { return fail(why.number, std::move(why.inserts)); };
  std::vector<std::string> w;
  for (std::string_view line; lines.Next(line);) {
    number = lines.Number();
    if (line.size() > kMaxLineBytes)
      return fail(TOLV_DESCRIPTION_LINE_TOO_LONG, {std::to_string(kMaxLineBytes)});
    w.clear();
    logic_compiler::lexical::SplitWords(logic_compiler::lexical::BeforeComment(line), w);
    if (w.empty()) continue;
    const std::string& key = w[0];
    // A number item: read, or refused as one.
    auto value = [&](long low, long high, int& out) {
      return w.size() == 2 && Number(w[1], low, high, out)
                 ? ReadResult::Read()
                 : fail(TOLV_DESCRIPTION_NUMBER_FORM, {key});
    };
    if (key == "name") {
      if (w.size() != 2) return fail(TOLV_DESCRIPTION_NAME_FORM);
      // The name becomes a folder and file name under the output folder:
      // no separator and no dot folder may take the files elsewhere.
      if (w[1].find_first_of("/\\") != std::string::npos || w[1] == "." || w[1] == "..")
        return fail(TOLV_DESCRIPTION_NAME_PATH);
      if (desc.il.structures.count(w[1])) return fail(TOLV_DESCRIPTION_NAME_OF_TYPE);
      desc.name = w[1];
    } else if (key == "matrix") {
      if (w.size() != 2) return fail(TOLV_DESCRIPTION_MATRIX_FORM);
      desc.matrix = w[1];
    } else if (key == "type") {
      if (ReadResult r = value(0, 255, desc.type); !r.Ok()) return r;
      if (desc.type != VESK_BLOCK_LADDER && desc.type != VESK_BLOCK_EXTERNAL_C &&
          desc.type != VESK_BLOCK_TYPE_8 && desc.type != VESK_BLOCK_TYPE_9)
        return fail(TOLV_DESCRIPTION_BLOCK_TYPE, {std::to_string(desc.type)});
    } else if (key == "subtype") {
      if (ReadResult r = value(0, 2, desc.subType); !r.Ok()) return r;
    } else if (key == "downloadable") {
      if (ReadResult r = value(0, 1, desc.downloadable); !r.Ok()) return r;
    } else if (key == "callword") {
      if (ReadResult r = value(0, 65535, desc.callWord); !r.Ok()) return r;
    } else if (key == "sizelimit") {
      if (ReadResult r = value(0, 1, desc.sizeLimit); !r.Ok()) return r;
    } else if (key == "coilcheck") {
      if (ReadResult r = value(0, 255, desc.coilCheck); !r.Ok()) return r;
    } else if (key == "coilinput") {
      if (ReadResult r = value(0, 2, desc.coilInput); !r.Ok()) return r;
    } else if (key == "byvaluecheck") {
      if (ReadResult r = value(0, 2, desc.byValueCheck); !r.Ok()) return r;
    } else if (key == "privateaccess") {
      if (ReadResult r = value(0, 1, desc.privateAccess); !r.Ok()) return r;
    } else if (key == "sizeclass") {
      if (ReadResult r = value(0, 1, desc.sizeClass); !r.Ok()) return r;
    } else if (key == "transition") {
      Why why;
      if (!ReadTransition(w, desc, why)) return failWhy(why);
    } else if (key == "input" || key == "output" || key == "param") {
      if (static_cast<int>(desc.params.size()) >= kMaxParameters)
        return fail(TOLV_DESCRIPTION_TOO_MANY_PARAMETERS, {std::to_string(kMaxParameters)});
      if (!ReadParameter(w, desc)) return fail(TOLV_DESCRIPTION_PARAMETER_FORM, {key});
    } else if (key == "location") {
      BlockDescription::Location l;
      int segment = 0, mask = 0;
      if ((w.size() != 4 && w.size() != 5) || !Number(w[2], 0, 255, segment) ||
          !Number32(w[3], l.offset) || (w.size() == 5 && !Number(w[4], 0, 255, mask)))
        return fail(TOLV_DESCRIPTION_LOCATION_FORM);
      l.segment = static_cast<std::uint8_t>(segment);
      l.mask = static_cast<std::uint8_t>(mask);
      l.line = number;
      if (!desc.locations.emplace(w[1], l).second)
        return fail(TOLV_DESCRIPTION_LOCATION_TWICE, {w[1]});
    } else if (key == "instancesizes") {
      BlockDescription::InstanceSizes sizes;
      if (w.size() != 4 || !Number32(w[2], sizes.first) || !Number32(w[3], sizes.second))
        return fail(TOLV_DESCRIPTION_INSTANCE_SIZES_FORM);
      sizes.line = number;
      if (!desc.instanceSizes.emplace(w[1], sizes).second)
        return fail(TOLV_DESCRIPTION_INSTANCE_SIZES_TWICE, {w[1]});
    } else if (key == "var" || key == "struct" || key == "member" || key == "block" ||
               key == "fbtype") {
      Why why;
      if (!Declaration(w, desc, why)) return failWhy(why);
    } else {
      return fail(TOLV_DESCRIPTION_UNKNOWN_ITEM, {key});
    }
  }
  // A name line missing is told at the end of the description, its last
  // line (line 1 of an empty one).
  if (desc.name.empty()) {
    number = std::max(number, 1);
    return fail(TOLV_DESCRIPTION_NO_NAME);
  }
  if (Why why; !CheckNamedItems(desc, number, why)) return failWhy(why);
  NameParameters(desc);
  return ReadResult::Read();
}

// The text of a numbered refusal: its number's text of the shared message
// table, the inserts filled in.
std::string RefusalText(long number, const std::vector<std::string>& inserts) {
  CString text;
  const std::string kinds(inserts.size(), 's');
  const auto at = [&](std::size_t i) { return i < inserts.size() ? inserts[i].c_str() : ""; };
  SornFormatError(number, 0, text, kinds.c_str(), at(0), at(1), at(2));
  return static_cast<const char*>(text);
}

// A numbered refusal as the library tells it: "FILE:LINE: error N: text"
// ("FILE: error N: text" of the whole file).
std::string Refusal(const std::string& file, long line, long number,
                    const std::vector<std::string>& inserts = {}) {
  return file + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": error " +
         std::to_string(number) + ": " + RefusalText(number, inserts) + "\n";
}

// The stand-in host of one command: host services, document and target,
// put in place of the library's for the command and taken away again (the
// library's language module stays loaded).
class CommandHost {
 public:
  CommandHost() {
    services_ = tolv::HostServices::Create();
    document_ = tolv::Document::Create();
    target_ = tolv::Target::Create();
    tolv::RegisterHostServicesClass(services_);
    logic_compiler::RenewHostServices();
    TolvFldMgrHelper::SetTolvDocument(document_);
    TolvFldMgrHelper::SetTargetExtension(target_);
  }
  ~CommandHost() {
    TolvFldMgrHelper::SetTolvDocument(nullptr);
    TolvFldMgrHelper::SetTargetExtension(nullptr);
    tolv::RegisterHostServicesClass(nullptr);
    logic_compiler::RenewHostServices();
    target_->Release();
    document_->Release();
    services_->Release();
  }
  CommandHost(const CommandHost&) = delete;
  CommandHost& operator=(const CommandHost&) = delete;
  tolv::HostServices* services_;
  tolv::Document* document_;
  tolv::Target* target_;
};

// The data type the host gives a member or parameter of an IL text type
// (DT_STRUCTURE for a structure, DT_NONE for an unknown type).
std::int32_t MemberDataType(const std::string& type, const BlockDescription& desc) {
  if (const auto* t = logic_compiler::vesk::FindILTextType(type)) return t->dataType;
  return desc.il.structures.count(type) && !desc.fbTypes.count(type) ? DT_STRUCTURE : DT_NONE;
}

// What the host answers about the members of a structure type, which the
// member chains of a parameter resolve in: its instance proxy numbers the
// members in the order of their lines (kind 2); each member lies at its
// byte offset (and bit) of the structure's one byte segment (selector 9).
void AnswerMembers(tolv::Document* document, tolv::Declaration* declaration,
                   tolv::FBInstanceProxy* proxy, const std::string& name,
                   const logic_compiler::vesk::ILTextStructure& structure,
                   const BlockDescription& desc) {
  for (const auto& [member, m] : structure.members) {
    tolv::FBInstanceProxy::Member answer;
    answer.dataType = MemberDataType(m.type, desc);
    answer.name = member;
    answer.typeText = m.type;
    // Its elements, in the units of the block's element index (words of a
    // 4- or 8-byte member in a ladder block).
    answer.count = m.count * (desc.type == VESK_BLOCK_LADDER
                                  ? logic_compiler::vesk::LadderElementUnits(m.type)
                                  : 1);
    if (auto a = desc.memberAccess.find({name, member}); a != desc.memberAccess.end()) {
      // A private member: the host would open it (the private-access
      // query succeeds), as far as its member count allows.
      answer.isPublic = !a->second.isPrivate;
      answer.privateAccess = a->second.isPrivate;
      answer.direct = !a->second.notDirect;
      if (a->second.isPrivate) document->instanceCounts[{name, member}] = a->second.count;
      // The instruction-set library tells a private member by its type.
      sorn::SetPrivateMember(name.c_str(), member.c_str(), a->second.isPrivate);
      // A member not addressed directly may not take an output's value:
      // the proxy's member query answers so.
      if (a->second.notDirect) proxy->memberAnswers[member] = 1;
    }
    proxy->members[{2, m.id}] = answer;
    declaration->memberTypes[{2, m.id}] = m.type;
    document->parameterLocations[{name, member}] = {
        9, m.offset, static_cast<std::uint8_t>(m.type == "BOOL" ? 1u << m.bit : 0u)};
    document->memberOffsets[{name, member}] = {static_cast<std::int32_t>(8 * m.offset + m.bit),
                                               static_cast<std::int32_t>(m.offset)};
  }
}

// The block's own type, known to the host by the block's name: its
// instance proxy has the parameters, inputs (kind 0) passed by reference
// (pass-by 2) unless their passing kind is 3 or 4 (the same pass-by code),
// outputs (kind 1) by value in an instance whose layout this host does not
// know (so a member chain into an output is refused), with their types.
void DeclareParameters(tolv::Document* document, const BlockDescription& desc) {
  if (desc.params.empty()) return;
  tolv::FBInstanceProxy* proxy = tolv::FBInstanceProxy::Create(false, false);
  proxy->typeName = desc.name;
  tolv::Declaration* declaration = tolv::Declaration::Create();
  for (std::size_t i = 0; i < desc.params.size(); ++i) {
    const ParamLine& p = desc.params[i];
    const auto id = static_cast<std::uint16_t>(i);
    auto side = [&](std::uint8_t kind, const std::string& parameter, int type) {
      if (parameter.empty() || type == HOST_PARAM_NONE) return;
      const std::string typeName = ParameterTypeName(type, p.typeName, desc.il);
      tolv::FBInstanceProxy::Member answer;
      answer.dataType = MemberDataType(typeName, desc);
      answer.count = p.length;
      answer.name = parameter;
      answer.typeText = typeName;
      // An input passed by a symbol (kind 3) or as an instance of its
      // own (kind 4) says so; the others are passed by reference.
      answer.passBy = kind == 1                     ? 1
                      : p.kind == 3 || p.kind == 4 ? static_cast<std::uint8_t>(p.kind)
                                                   : 2;
      proxy->members[{kind, id}] = answer;
      if (!typeName.empty()) declaration->memberTypes[{kind, id}] = typeName;
    };
    side(0, p.input, p.inputType);
    side(1, p.output, p.outputType);
  }
  declaration->SetInstanceProxy(proxy);
  declaration->functionBlockAnswer = desc.subType == BLOCK_SUBTYPE_FUNCTION_BLOCK ? 0 : 1;
  document->AddDeclaration(desc.name, declaration);
  declaration->Release();
  proxy->Release();
}

// The variables into the project's declarations and what the host knows
// of them (symbolic places, structure sizes) into the document.
// The host's entry of a declared variable; count its elements, bytes
// its size in bytes.
HVariableEntry VariableEntry(const VarLine& v, const BlockDescription& desc, DWORD& count,
                             DWORD& bytes) {
  const logic_compiler::vesk::ILTextType* t = logic_compiler::vesk::FindILTextType(v.type);
  HVariableEntry e;
  e.m_name = v.name.c_str();
  e.m_scope = desc.name.c_str();
  e.m_area = v.area;
  e.m_offset = v.offset;
  e.m_kind = t && t->bytes == 0 ? PROXY_OP_BOOL : PROXY_OP_WORD;
  const DWORD one =
      t ? static_cast<DWORD>(t->bytes ? t->bytes : 1) : desc.il.structures.at(v.type).bytes;
  count = v.dimensions == 0   ? 1
          : v.dimensions == 1 ? v.first
                              : static_cast<DWORD>(v.first) * v.second;
  bytes = one * count;
  e.m_size = bytes;
  e.m_typeCode = t && t->bytes == 0 ? 1 : one >= 8 ? 5 : one >= 4 ? 4 : one == 1 ? 2 : 3;
  // The host's data type code: 0 a BOOL, 13 a BYTE, 14 a WORD, 24 an
  // array, 32 a structure or function-block instance (-1 the others).
  if (!t)
    e.m_dataTypeCode = HDT_BY_NAME;
  else if (v.dimensions)
    e.m_dataTypeCode = HDT_ARRAY;
  else
    e.m_dataTypeCode = t->bytes == 0      ? HDT_BOOL
                       : v.type == "BYTE" ? HDT_BYTE
                       : v.type == "WORD" ? HDT_WORD
                                          : HDT_NONE;
  // The declaration's kind code; a single value of a word kind has its
  // size in words.
  if (desc.fbTypes.count(v.type))
    e.m_varKind = kVarKindFunctionBlockInstance;
  else if (t && t->bytes == 0)
    e.m_varKind = kVarKindBool;
  else if (t && t->bytes == 8)
    e.m_varKind = kVarKindLongReal;
  else if (t && t->bytes == 4)
    e.m_varKind = v.type == "REAL" ? kVarKindReal : kVarKindDoubleWord;
  else
    e.m_varKind = kVarKindWord;
  if (e.m_varKind != kVarKindBool && v.dimensions == 0) e.m_size = (bytes + 1) / 2;
  if (!t) e.m_typeName = v.type.c_str();
  e.m_elementaryType = t && v.dimensions == 0 ? t->dataType : 0;
  e.m_elementType = t && v.dimensions != 0 ? t->dataType : 0;
  e.m_dimensionCount = v.dimensions;
  e.m_dimension1 = v.first;
  e.m_dimension2 = v.second;
  return e;
}

// The places the host gives symbolic variables, each area counted on from
// its first unit.
struct SymbolicPlaces {
  DWORD nextBit = 1, nextWord = 1, next4096 = 1, next8192 = 1;

  // Places the symbolic variable e (count elements, bytes in all) in the
  // document.
  void Place(tolv::Document* document, const VarLine& v, const HVariableEntry& e, DWORD count,
             DWORD bytes) {
    const logic_compiler::vesk::ILTextType* t = logic_compiler::vesk::FindILTextType(v.type);
    // A symbolic variable: the host places BOOLs bit by bit, the rest
    // word by word, and links them through the fix-up file.
    tolv::Document::SymbolPlace place;
    if (v.hostArea == MOX_SYM_4096) {
      place.area = MOX_SYM_4096;
      place.offset = next4096;
      next4096 += t && t->bytes == 0 ? count : 8 * bytes;
    } else if (v.hostArea == MOX_SYM_8192) {
      place.area = MOX_SYM_8192;
      place.offset = next8192;
      next8192 += (bytes + 1) / 2;
    } else if (e.m_kind == PROXY_OP_BOOL && count == 1) {
      place.area = MOX_SYM_40000000;
      place.offset = nextBit++;
    } else {
      place.area = MOX_SYM_80000000;
      place.offset = nextWord;
      nextWord += (bytes + 1) / 2;
    }
    document->symbolPlaces[static_cast<const char*>(e.GetNameWithLocalScope())] = place;
  }
};

// The host's symbol of variable e: an elementary one tells its bit size,
// one of a structure or function-block type answers its type.
void DeclareSymbol(tolv::HostServices* services, tolv::Document* document, const VarLine& v,
                   const HVariableEntry& e) {
  const logic_compiler::vesk::ILTextType* t = logic_compiler::vesk::FindILTextType(v.type);
  if (t) {
    // The host's symbol of an elementary variable tells its bit size.
    tolv::OperandSymbol* symbol =
        tolv::OperandSymbol::Create(static_cast<const char*>(e.GetNameWithLocalScope()));
    symbol->typeBits = t->bytes ? 8 * t->bytes : 1;
    // An array is known as one, with its bounds.
    symbol->isArray = v.dimensions != 0;
    if (v.dimensions) {
      symbol->end1 = v.first;
      symbol->end2 = v.dimensions == 2 ? v.second : 1;
    }
    services->AddSymbol(symbol);
    symbol->Release();
  } else {
    // A variable of a structure or function-block type: the host's
    // symbol answers its type, whose declaration gives the instance.
    const std::string scoped = static_cast<const char*>(e.GetNameWithLocalScope());
    tolv::OperandSymbol* symbol = tolv::OperandSymbol::Create(scoped);
    services->AddSymbol(symbol);
    symbol->Release();
    document->symbolTypes[scoped] = v.type;
  }
}

// The document's declaration of each type the description declares.
void DeclareTypes(tolv::Document* document, const BlockDescription& desc) {
  // The private members are those of this description alone.
  sorn::ClearPrivateMembers();
  for (const auto& [name, structure] : desc.il.structures) {
    document->structureSizes[name] = {0, structure.bytes};
    // The host sizes a structure's instance as it sizes the structure:
    // no bits, its bytes (an instancesizes line says otherwise).
    if (!desc.fbTypes.count(name)) document->instanceSizes[name] = {0, structure.bytes};
    // The document's declaration of each type: a function-block type or
    // a structure, with the instance proxy that names it; a structure is
    // in the document's type library.
    const bool fb = desc.fbTypes.count(name) != 0;
    tolv::FBInstanceProxy* proxy = tolv::FBInstanceProxy::Create(false, false);
    proxy->typeName = name;
    proxy->instanceAnswer = fb ? 0 : 1;  // 0: an instance of a function block
    tolv::Declaration* declaration = tolv::Declaration::Create();
    declaration->SetInstanceProxy(proxy);
    declaration->functionBlockAnswer = fb ? 0 : 1;
    if (!fb) AnswerMembers(document, declaration, proxy, name, structure, desc);
    document->AddDeclaration(name, declaration);
    declaration->Release();
    proxy->Release();
    if (!fb) document->knownTypes.insert(name);
  }
}

// Type names of the block's structured parameters, as the parameter
// decoding numbers them.
void NameParameterTypes(tolv::Document* document, const BlockDescription& desc) {
  auto& types = document->blockParameterTypes[desc.name];
  std::int16_t input = 0, output = 0;
  for (const ParamLine& p : desc.params)
    if (p.inputType)
      input = static_cast<std::int16_t>(input + (p.inputType == HOST_PARAM_STRUCTURE ? 2 : 1));
  std::int16_t in = 0;
  for (const ParamLine& p : desc.params) {
    if (!p.inputType) continue;
    if (!p.typeName.empty()) types[{0, in}] = p.typeName;
    in = static_cast<std::int16_t>(in + (p.inputType == HOST_PARAM_STRUCTURE ? 2 : 1));
  }
  for (auto it = desc.params.rbegin(); it != desc.params.rend(); ++it) {
    if (!it->outputType) continue;
    if (!it->typeName.empty()) types[{1, static_cast<std::int16_t>(input + output)}] = it->typeName;
    ++output;
  }
}

// The host's instance of a function block described without location
// lines: it lays the parameters out itself. The BOOL parameters are bits
// of the first bytes (the inputs, the outputs, then the power-flow output
// Y0), every other parameter the bytes of its type times its length from
// the next even byte on (a BYTE from the next byte), in the order of the
// lines, each line's input before its output; all in the instance's byte
// segment (selector 9). The instance sizes are 0 bits and its bytes.
// A parameter of a type the host cannot size gets no place (the compile
// names it). Inputs passed by reference (kinds 2 to 4) live outside the
// instance.
void LayOutFunctionBlock(tolv::Document* document, const BlockDescription& desc) {
  constexpr std::uint8_t kInstanceSegment = 9;
  auto bytesOf = [&](int type, const std::string& typeName) -> std::uint32_t {
    const std::string name = ParameterTypeName(type, typeName, desc.il);
    if (const auto* t = logic_compiler::vesk::FindILTextType(name)) return t->bytes;
    const auto structure = desc.il.structures.find(name);
    return structure == desc.il.structures.end() ? 0 : structure->second.bytes;
  };
  struct Side {
    std::string name;
    int type;
    const ParamLine* line;
  };
  std::vector<Side> sides;
  for (const ParamLine& p : desc.params) {
    if (!p.input.empty() && p.inputType != HOST_PARAM_NONE && p.kind <= 1)
      sides.push_back({p.input, p.inputType, &p});
    if (!p.output.empty() && p.outputType != HOST_PARAM_NONE)
      sides.push_back({p.output, p.outputType, &p});
  }
  std::uint32_t bit = 0;
  auto placeBit = [&](const std::string& name) {
    document->parameterLocations[{desc.name, name}] = {
        kInstanceSegment, bit / 8, static_cast<std::uint8_t>(1u << (bit % 8))};
    ++bit;
  };
  for (const Side& s : sides)
    if (s.type == HOST_PARAM_BOOL && s.line->length <= 1) placeBit(s.name);
  placeBit("Y0");
  std::uint32_t next = (bit + 7) / 8;
  for (const Side& s : sides) {
    if (s.type == HOST_PARAM_BOOL && s.line->length <= 1) continue;
    const std::uint32_t one = s.type == HOST_PARAM_BOOL ? 0 : bytesOf(s.type, s.line->typeName);
    const std::uint32_t count = static_cast<std::uint32_t>(std::max(s.line->length, 1));
    const std::uint32_t size = s.type == HOST_PARAM_BOOL ? (count + 7) / 8 : one * count;
    if (size == 0) continue;
    if (one != 1) next += next % 2;
    document->parameterLocations[{desc.name, s.name}] = {kInstanceSegment, next, 0};
    next += size;
  }
  document->instanceSizes[desc.name] = {0, next};
}

void Declare(data::Project& project, tolv::HostServices* services, tolv::Document* document,
             const BlockDescription& desc) {
  SymbolicPlaces places;
  for (const VarLine& v : desc.vars) {
    DWORD count = 0, bytes = 0;
    HVariableEntry e = VariableEntry(v, desc, count, bytes);
    if (v.area == MOX_NONE) {
      e.m_symbolicId = static_cast<DWORD>(project.VarDec().GetVariableCount()) + 1;
      places.Place(document, v, e, count, bytes);
    }
    DeclareSymbol(services, document, v, e);
    project.VarDec().AddVariableEntry(e);
  }
  DeclareTypes(document, desc);
  DeclareParameters(document, desc);
  for (const auto& [guid, id] : desc.transitions) document->transitionIds[guid] = id;
  if (desc.subType == BLOCK_SUBTYPE_FUNCTION_BLOCK && desc.locations.empty())
    LayOutFunctionBlock(document, desc);
  for (const auto& [parameter, l] : desc.locations)
    document->parameterLocations[{desc.name, parameter}] = {l.segment, l.offset, l.mask};
  for (const auto& [type, sizes] : desc.instanceSizes)
    document->instanceSizes[type] = {sizes.first, sizes.second};
  NameParameterTypes(document, desc);
}

void Fill(EBlockDoc* block, const BlockDescription& desc) {
  EBlockHeader* header = block->GetHeader();
  header->Basic()->SetBlockType(desc.type);
  header->Basic()->SetBlockSubType(desc.subType);
  header->Basic()->SetSizeLimitFlag(desc.sizeLimit ? 1 : 0);
  if (desc.params.empty()) return;
  EBlockParmArray* array = header->CreateParms()->GetParmArray();
  for (const auto& p : desc.params) {
    auto parm = std::make_unique<EBlockParmType>(p.input.c_str(), p.output.c_str());
    parm->inputType = static_cast<BYTE>(p.inputType);
    parm->outputType = static_cast<BYTE>(p.outputType);
    parm->inputLength = parm->outputLength = static_cast<short>(p.length);
    parm->inputPassingKind = static_cast<BYTE>(p.kind);
    parm->typeName = p.typeName.c_str();
    parm->inputExtraTypeGUID = parm->outputExtraTypeGUID = p.typeName.c_str();
    array->Add(parm.release());  // the host's parameter array takes it raw and owns it
  }
}

std::string Usage() {
  return "usage: logicc vesk-pdt [-o DIR] BLOCK.txt [BLOCK.il]\n"
         "       logicc vesk-ext [-o DIR] BLOCK.txt IMAGE\n";
}

// The command and its inputs: the command's name, one or two inputs (two
// for vesk-ext), and the limits of a read file, which hold for bytes handed
// over as well.
bool CheckCommandInputs(const std::string& command, const std::vector<VeskCommandInput>& inputs,
                        std::string& err) {
  const bool ext = command == "vesk-ext";
  if ((!ext && command != "vesk-pdt") || inputs.empty() || inputs.size() > 2 ||
      (ext && inputs.size() != 2)) {
    err += Usage();
    return false;
  }
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const std::size_t limit = ext && i == 1 ? kMaxImageBytes : kMaxDescriptionBytes;
    if (inputs[i].bytes.size() > limit) {
      err += inputs[i].path + ": error: larger than " + std::to_string(limit) + " bytes\n";
      return false;
    }
  }
  return true;
}

// Each block type has one road: an external C block is built with
// vesk-ext, a ladder block from its matrix (no IL text), and only a ladder
// block has a matrix.
bool CheckBlockRoad(const BlockDescription& desc, bool ext, const std::vector<std::string>& files,
                    std::string& err) {
  const bool ladder = desc.type == VESK_BLOCK_LADDER;
  if (!ext && desc.type == VESK_BLOCK_EXTERNAL_C) {
    err += Refusal(files[0], 0, TOLV_DESCRIPTION_EXTERNAL_C_ROAD);
    return false;
  }
  if (!ext && ladder && files.size() == 2) {
    err += Refusal(files[0], 0, TOLV_DESCRIPTION_LADDER_WITH_IL);
    return false;
  }
  if (!desc.matrix.empty() && (ext || !ladder)) {
    err += Refusal(files[0], 0, TOLV_DESCRIPTION_MATRIX_NOT_LADDER);
    return false;
  }
  return true;
}

// The matrix text the description names (none: empty). A matrix file that
// is a folder, FIFO or device holds no matrix text.
bool ReadMatrixFile(const BlockDescription& desc, const std::string& descriptionPath,
                    CString& ladderText, std::string& err) {
  if (const std::string matrix = MatrixPath(descriptionPath, desc.matrix);
      !matrix.empty() && !platform::OutputPathProblem(matrix).empty()) {
    err += matrix + ": error: " + platform::OutputPathProblem(matrix) + " (no matrix text)\n";
    return false;
  }
  return desc.matrix.empty() || ReadWhole(MatrixPath(descriptionPath, desc.matrix),
                                          data::kMaxMatrixTextBytes, ladderText, err);
}

// The folder given, else the description's folder.
std::string OutputFolder(const std::string& given, const std::string& descriptionPath) {
  if (!given.empty()) return given;
  auto slash = descriptionPath.find_last_of('/');
  return slash == std::string::npos ? "." : descriptionPath.substr(0, slash);
}

// The target's settings, as the description gives them.
void SetTargetSettings(CommandHost& host, const BlockDescription& desc) {
  tolv::TargetSettings* settings = tolv::TargetSettings::Create();
  settings->coilInputCheckLevel = desc.coilInput;
  settings->byValueMemberCheckLevel = desc.byValueCheck;
  settings->privateMemberAccess = desc.privateAccess;
  host.services_->SetTargetSettings(settings);
  settings->Release();
  host.target_->sizeClass = desc.sizeClass;
}

// The block in its project: a block that calls others stands in a project
// with the main block first (index 0) and the blocks it calls after it.
// The host holds the header file of each block whose line says more than
// its name: one parameter entry per input and output pair, scheduled or
// not.
EBlockDoc* AddProjectBlocks(data::Project& project, const BlockDescription& desc, bool ext) {
  if (!desc.blocks.empty() && CString(desc.name.c_str()).CompareNoCase("_MAIN") != 0)
    project.AddBlock("_MAIN", BLOCK_LD, false);
  EBlockDoc* block = project.AddBlock(desc.name.c_str(), ext ? BLOCK_EXTERNAL_C : BLOCK_LD, false);
  for (const std::string& other : desc.blocks) {
    const bool external = desc.externalBlocks.count(other) != 0;
    if (other != desc.name && CString(other.c_str()).CompareNoCase("_MAIN") != 0)
      project.AddBlock(other.c_str(), external ? BLOCK_EXTERNAL_C : BLOCK_LD, false);
    const auto [inputs, outputs] = desc.il.blocks.at(other);
    const bool scheduled = desc.scheduledBlocks.count(other) != 0;
    if (inputs < 0 && !scheduled && !external) continue;
    EBlockHeader header;
    header.Basic()->SetBlockType(external ? BLOCK_EXTERNAL_C : BLOCK_LD);
    header.Schedule()->GetScheduleObj()->SetScheduled(scheduled ? 1 : 0);
    const auto& [inTypes, outTypes] = desc.blockTypes.at(other);
    for (int i = 0; i < std::max(inputs, outputs); ++i) {
      const std::string n = std::to_string(i + 1);
      auto parm = std::make_unique<EBlockParmType>(i < inputs ? ("IN" + n).c_str() : "",
                                                   i < outputs ? ("OUT" + n).c_str() : "");
      // Each side one element of its type.
      if (i < inputs) {
        parm->inputType = inTypes[static_cast<std::size_t>(i)];
        parm->inputLength = 1;
      }
      if (i < outputs) {
        parm->outputType = outTypes[static_cast<std::size_t>(i)];
        parm->outputLength = 1;
      }
      header.CreateParms()->GetParmArray()->Add(parm.release());  // owned by the array
    }
    project.Folder().SetBlockHeaderFile(other.c_str(), header.WriteToBytes());
  }
  return block;
}

// The declarations a ladder block's cells name beyond plain variables
// (member chains, elements and members of variables, parameters by name),
// alive until its compile is done.
using MemberChains = std::vector<std::unique_ptr<HVariable>>;

// What the host makes of a ladder operand that names more than a plain
// variable (data/blockdoc.h): text is the operand without '@', a bit
// after it included. A member chain of a parameter is its
// parameter-structure reference, a parameter named alone its reference,
// an element or member of a variable its array and member references (read
// as the IL reads the word; the members' places become the document's
// answers). A name the host cannot resolve stays a chain it cannot answer:
// the compile refuses it at its cell. Null for a plain name of the
// declarations.
HVariable* ResolveLadderOperand(const BlockDescription& desc, tolv::Document* document,
                                MemberChains& chains, const std::string& text) {
  namespace vesk = logic_compiler::vesk;
  std::string name = text;
  if (const std::size_t last = name.rfind('.');
      last != std::string::npos && last + 1 < name.size() &&
      name.find_first_not_of("0123456789", last + 1) == std::string::npos)
    name.erase(last);
  const std::string first = name.substr(0, name.find_first_of(".["));
  if (desc.il.variables.count(name)) return nullptr;
  const auto parameter = desc.il.parameters.find(first);
  if (parameter == desc.il.parameters.end() && first == name) return nullptr;
  std::unique_ptr<HVariable> made;
  if (parameter != desc.il.parameters.end() && first == name) {
    made = std::make_unique<HVariable>();
    made->m_declIndex =
        vesk::ParameterReference(desc.il, parameter->second, 0) | kVarIndexNamedParameter;
    made->m_name = name.c_str();
  } else if (parameter != desc.il.parameters.end()) {
    made = vesk::ParameterMemberChain(desc.il, name, nullptr, true);
  } else {
    vesk::LadderOperand operand;
    if (vesk::ReadLadderOperand(desc.il, text, operand).Ok()) {
      for (const vesk::LadderMemberPlace& p : operand.places)
        document->dualSegments[{p.structure, p.member}] = {p.offset, p.byte, 0xFFFFFFFFu, 0};
      for (auto& node : operand.nodes) chains.push_back(std::move(node));
      return chains.back().get();
    }
  }
  if (!made) {
    auto unknown = std::make_unique<HParamStructRef>();
    unknown->m_name = name.c_str();
    _tagPARAM_STRUCT_REF_ENTRY link;
    link.id = vesk::kMissingMember;
    link.structureType = desc.name.c_str();
    unknown->m_list.push_back(link);
    made = std::move(unknown);
  }
  chains.push_back(std::move(made));
  return chains.back().get();
}

// A ladder block's matrix text, or an external C block's image.
void AttachBlockSource(EBlockDoc* block, data::Project& project, const BlockDescription& desc,
                       bool ext, bool ladder, CString& ladderText,
                       const std::string& image, tolv::Document* document, MemberChains& chains) {
  if (ladder && !ext) {
    block->LadderText()->m_memberChain = [&desc, document, &chains](const std::string& text,
                                                                    std::string&) -> HVariable* {
      return ResolveLadderOperand(desc, document, chains, text);
    };
    // The text moves to the block (which the command's reports then quote).
    block->LadderText()->m_text = std::move(ladderText);
    block->LadderText()->m_pVarDecDoc = &project.VarDec();
    block->LadderText()->m_hasLadder = !desc.matrix.empty();
  }
  if (ext) {
    EBYTESTREAM s{reinterpret_cast<const BYTE*>(image.data()), static_cast<DWORD>(image.size())};
    block->GetHeader()->C()->InitStream(&s);
  }
}

// The host's record of the compile.
void FillCoordinator(tagBuildCoordinatorVeskStruct& coordinator, data::Project& project,
                     EBlockDoc* block, const BlockDescription& desc, const std::string& outDir) {
  coordinator.pBlockDoc = block;
  coordinator.pBlockIndexer = &project.BlockIndexer();
  coordinator.pControlTextIndexer = &project.ControlTextIndexer();
  coordinator.pFolderDoc = &project.Folder();
  coordinator.pVarDecDoc = &project.VarDec();
  coordinator.blockName = desc.name.c_str();
  coordinator.blockPath = (outDir + "/" + desc.name + ".blk").c_str();
  coordinator.callWord = static_cast<std::uint16_t>(desc.callWord);
  coordinator.downloadable = desc.downloadable != 0;
}

// The multiple-coil checking level of the description while the command
// runs; the earlier level afterwards.
struct CoilLevel {
  explicit CoilLevel(int level) : saved(SornGetSettings()->GetMultipleCoilUseCheckingLevel()) {
    SornGetSettings()->SetMultipleCoilUseCheckingLevel(level);
  }
  ~CoilLevel() { SornGetSettings()->SetMultipleCoilUseCheckingLevel(saved); }
  CoilLevel(const CoilLevel&) = delete;
  CoilLevel& operator=(const CoilLevel&) = delete;
  int saved;
};

// A ladder block's matrix file and its text, which place its reports.
struct LadderSource {
  std::string path;
  std::string_view text;  // the block's own, which outlives the compile
};

// "FILE:LINE:COL: " of the cell a ladder report names in its context
// ("BLOCK\ROW\COLUMN\0"), "FILE:LINE: " when the row has no word for the
// cell; empty when the context names no cell of the text.
std::string LadderPlace(const LadderSource& source, const std::string& context) {
  const std::size_t first = context.find('\\');
  const std::size_t second = first == std::string::npos ? first : context.find('\\', first + 1);
  const std::size_t third = second == std::string::npos ? second : context.find('\\', second + 1);
  int row = 0, column = 0;
  long line = 0, textColumn = 0;
  if (source.path.empty() || third == std::string::npos ||
      !Number(context.substr(first + 1, second - first - 1), 0, INT_MAX, row) ||
      !Number(context.substr(second + 1, third - second - 1), 0, INT_MAX, column) ||
      !data::MatrixTextCellPlace(source.text, row, column, line, textColumn))
    return std::string();
  return source.path + ":" + std::to_string(line) +
         (textColumn > 0 ? ":" + std::to_string(textColumn) : std::string()) + ": ";
}

// The compile on the block's road; whether it wrote the block, with the
// block file's CRC.
bool CompileBlock(CommandHost& host, tagBuildCoordinatorVeskStruct& coordinator, bool ext,
                  bool ladder, const logic_compiler::vesk::ILTextPlaces& places,
                  const LadderSource& ladderSource, const std::vector<std::string>& files,
                  unsigned long& crc, logic_compiler::ReadResult& matrixRefusal) {
  bool ok = false;
  EVesk_Compiler compiler(&coordinator);
  // A report made while an IL item compiles is placed at its line.
  host.services_->onError = [&](tolv::HostServices::ErrorEntry& entry) {
    const ETarvikObject* item = compiler.CurrentILItem();
    auto placeOf = [&](const ETarvikObject* o) {
      return o ? std::find_if(places.begin(), places.end(),
                              [o](const auto& p) { return p.first == o; })
               : places.end();
    };
    auto place = placeOf(item);
    // At the word the report is about: an operand, or the callee of a call.
    int column = place != places.end() ? place->second.column : 0;
    if (const ETarvikObject* word = compiler.ReportedILWord(); word && place != places.end()) {
      if (word == item) {
        if (place->second.calleeColumn > 0) column = place->second.calleeColumn;
      } else if (auto at = placeOf(word); at != places.end() && at->second.line == place->second.line) {
        column = at->second.column;
      }
    }
    if (place != places.end())
      entry.where = files[1] + ":" + std::to_string(place->second.line) + ":" +
                    std::to_string(column) + ": ";
    else if (ladder && !ext)
      entry.where = LadderPlace(ladderSource, entry.context);
  };
  compiler.Initialize(false);
  if (ext) {
    ok = compiler.ProcessExternalCBlock(crc);
  } else if (ladder) {
    bool compiled = true, written = true;
    unsigned short unused = 0;
    compiler.CheckAndCompileLogicBlock(compiled, written, 0, nullptr, unused);
    ok = compiled && written;
    short l = 0, p = 0;
    unsigned long size = 0;
    if (ok) compiler.GetDetails(l, p, crc, size, false);
    matrixRefusal = compiler.MatrixRefusal();
  } else {
    bool started = false;
    compiler.CheckAndCompileSTBlock(started, ok);
    short l = 0, p = 0;
    unsigned long size = 0;
    if (ok) compiler.GetDetails(l, p, crc, size, false);
  }
  return ok;
}

// The output pane's lines, the firmware features used and, for a written
// block, the IEC transitions and the checked coils.
void ReportCompileOutput(CommandHost& host, EBuildData& build, bool ok, std::string& out) {
  for (const auto& line : host.services_->AllLines()) out.append(line).append("\n");
  // A block reports a feature for every instruction that needs one: their
  // lines "feature N (CONTEXT)" are put together in place, the room made
  // once and each line copied into it in pieces of known length.
  const auto& features = host.target_->features;
  static constexpr std::string_view kLead = "feature ", kOpen = " (", kClose = ")\n";
  constexpr std::size_t kNumberRoom = 24;
  std::size_t room = out.size();
  for (const auto& f : features)
    room += kLead.size() + kNumberRoom + kOpen.size() + f.context.size() + kClose.size();
  std::size_t at = out.size();
  out.resize(room);
  const auto put = [&](std::string_view piece) {
    std::memcpy(out.data() + at, piece.data(), piece.size());
    at += piece.size();
  };
  for (const auto& f : features) {
    put(kLead);
    at = static_cast<std::size_t>(
        std::to_chars(out.data() + at, out.data() + at + kNumberRoom, f.feature).ptr - out.data());
    put(kOpen);
    put(f.context);
    put(kClose);
  }
  out.resize(at);
  if (ok) {
    for (const std::string& t : build.IECtransitions()) out += "transition " + t + "\n";
    for (const ECoilConflictEntry& c : build.ConflictMap())
      out += "coil " + c.displayName + " at row " + std::to_string(c.cell.y) + " column " +
             std::to_string(c.cell.x) + "\n";
  }
}

// A matrix that did not load: the walker's reader names the line and cell
// of what it refused (false: the command ends there).
bool ExplainMatrixRefusal(CommandHost& host, const BlockDescription& desc,
                          const std::string& descriptionPath,
                          const logic_compiler::ReadResult& refusal,
                          std::string& err) {
  if (std::none_of(host.services_->errors.begin(), host.services_->errors.end(),
                   [](const auto& e) { return e.code == TOLV_BIN_INIT_FAIL; }))
    return true;
  // The walker's read of the text says what is wrong with it.
  if (!refusal.Ok() && (refusal.number != 0 || refusal.line > 0 || !refusal.Text().empty())) {
    err += data::MatrixTextDiagnostic(MatrixPath(descriptionPath, desc.matrix), refusal) + "\n";
    return false;
  }
  // Read, and still no matrix the block's rungs can start from (an empty
  // or cut text): the file is named with the error below.
  err += Refusal(MatrixPath(descriptionPath, desc.matrix), 0, TOLV_DESCRIPTION_NO_RUNGS);
  return true;
}

// A project that goes with the process when it is about to end (however
// the command ends): its block's items are not freed one by one. Under the
// address sanitizer it is freed, so that the leak check sees everything
// else.
#if defined(__SANITIZE_ADDRESS__)
#define VESK_CLI_FREE_AT_EXIT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VESK_CLI_FREE_AT_EXIT 1
#endif
#endif
#ifndef VESK_CLI_FREE_AT_EXIT
#define VESK_CLI_FREE_AT_EXIT 0
#endif
class LeftToExit {
 public:
  LeftToExit(std::unique_ptr<data::Project>& project, bool processEnds)
      : project_(project), leave_(processEnds && !VESK_CLI_FREE_AT_EXIT) {}
  ~LeftToExit() {
    if (leave_) (void)project_.release();
  }
  LeftToExit(const LeftToExit&) = delete;
  LeftToExit& operator=(const LeftToExit&) = delete;

 private:
  std::unique_ptr<data::Project>& project_;
  bool leave_;
};

// The errors and warnings reported, and a written block's CRC.
void ReportCompileErrors(CommandHost& host, bool ok, unsigned long crc, std::string& out,
                         std::string& err) {
  for (const auto& e : host.services_->errors)
    err += e.where + (e.warning ? "warning " : "error ") + std::to_string(e.code) + ": " +
           e.message + (e.context.empty() ? "" : " [" + e.context + "]") + "\n";
  if (ok) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "crc 0x%08lX\n", crc);
    out += buffer;
  }
}

}  // namespace

int VeskCommand(int argc, const char* const* argv, std::string& out, std::string& err) {
  try {
    if (argc < 1) {
      err += Usage();
      return 2;
    }
    const std::string command = argv[0];
    const bool ext = command == "vesk-ext";
    if (!ext && command != "vesk-pdt") {
      err += Usage();
      return 2;
    }
    std::string outDir;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
      std::string a = argv[i];
      if (a == "-o" && i + 1 < argc)
        outDir = argv[++i];
      else
        files.push_back(a);
    }
    // vesk-pdt takes the block's IL (text form) as an optional second file.
    if (files.size() != (ext ? 2u : 1u) && (ext || files.size() != 2u)) {
      err += Usage();
      return 2;
    }
    std::vector<VeskCommandInput> inputs(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
      inputs[i].path = files[i];
      const std::size_t limit = ext && i == 1 ? kMaxImageBytes : kMaxDescriptionBytes;
      if (!ReadWhole(files[i], limit, inputs[i].bytes, err)) return 2;
    }
    return VeskCommandOnInputs(command, outDir, inputs, out, err);
  } catch (const std::exception& e) {
    // A failure of the run, not a mistake of its inputs.
    err += std::string("logicc: error: internal failure: ") + e.what() + "\n";
    return 2;
  }
}

int VeskCommandOnInputs(const std::string& command, const std::string& outDirGiven,
                        const std::vector<VeskCommandInput>& inputs, std::string& out,
                        std::string& err, bool processEnds) {
  try {
    const bool ext = command == "vesk-ext";
    if (!CheckCommandInputs(command, inputs, err)) return 2;
    std::vector<std::string> files;
    for (const VeskCommandInput& input : inputs) files.push_back(input.path);
    BlockDescription desc;
    if (const logic_compiler::ReadResult read = ParseDescription(inputs[0].bytes, desc);
        !read.Ok()) {
      err += Refusal(files[0], read.line, read.number, read.inserts);
      return 2;
    }
    if (!CheckBlockRoad(desc, ext, files, err)) return 2;
    const bool ladder = desc.type == VESK_BLOCK_LADDER;
    // The caller's bytes themselves, not copies.
    static const std::string kNone;
    const std::string& image = ext ? inputs[1].bytes : kNone;
    const std::string& il = !ext && inputs.size() == 2 ? inputs[1].bytes : kNone;
    CString ladderText;
    if (!ReadMatrixFile(desc, files[0], ladderText, err)) return 2;
    // A text with a zero byte is refused whole before the compile (the
    // walker would refuse it too, but as a matrix it could not load).
    if (ladderText.str().find('\0') != std::string::npos) {
      GMatrix check;
      const data::MatrixTextContext context{SornGetInstructionSet(), nullptr, ""};
      if (const logic_compiler::ReadResult read = data::ReadMatrixText(ladderText.str(), check, context);
          !read.Ok()) {
        err += data::MatrixTextDiagnostic(MatrixPath(files[0], desc.matrix), read) + "\n";
        return 1;
      }
    }
    const std::string outDir = OutputFolder(outDirGiven, files[0]);

    MemberChains chains;  // outlives the project, whose cells point at them
    CommandHost host;
    SetTargetSettings(host, desc);
    auto owned = std::make_unique<data::Project>(outDir.c_str());
    data::Project& project = *owned;
    const LeftToExit left(owned, processEnds);
    EBlockDoc* block = AddProjectBlocks(project, desc, ext);
    Fill(block, desc);
    Declare(project, host.services_, host.document_, desc);
    logic_compiler::vesk::ILTextPlaces places;
    if (!il.empty()) {
      if (const logic_compiler::ReadResult read =
              logic_compiler::vesk::ReadILText(il, block, &desc.il, &places);
          !read.Ok()) {
        err += logic_compiler::vesk::ILTextDiagnostic(files[1], read);
        return 2;
      }
    }
    AttachBlockSource(block, project, desc, ext, ladder, ladderText, image, host.document_, chains);
    tagBuildCoordinatorVeskStruct coordinator;
    FillCoordinator(coordinator, project, block, desc, outDir);
    // The build's records: the coils with the checking level on and the
    // IEC transitions used, written to the output after the compile.
    EBuildData build;
    coordinator.pBuildData = &build;
    CoilLevel coilLevel(desc.coilCheck);

    unsigned long crc = 0;
    const LadderSource ladderSource{
        desc.matrix.empty() ? std::string() : MatrixPath(files[0], desc.matrix),
        (ladder && !ext ? block->LadderText()->m_text : ladderText).str()};
    logic_compiler::ReadResult matrixRefusal;
    const bool ok = CompileBlock(host, coordinator, ext, ladder, places, ladderSource, files, crc,
                                 matrixRefusal);
    ReportCompileOutput(host, build, ok, out);
    host.services_->onError = nullptr;
    if (!ok && ladder && !desc.matrix.empty() &&
        !ExplainMatrixRefusal(host, desc, files[0], matrixRefusal, err))
      return 2;
    ReportCompileErrors(host, ok, crc, out, err);
    return ok && coordinator.errorCount == 0 ? 0 : 1;
  } catch (const std::exception& e) {
    // A failure of the run, not a mistake of its inputs.
    err += std::string("logicc: error: internal failure: ") + e.what() + "\n";
    return 2;
  }
}

int VeskDescribedLadder(const VeskCommandInput& description, const VeskLadderDrawing& draw,
                        std::string& err) {
  try {
    BlockDescription desc;
    if (const logic_compiler::ReadResult read = ParseDescription(description.bytes, desc);
        !read.Ok()) {
      err += Refusal(description.path, read.line, read.number, read.inserts);
      return 1;
    }
    if (!CheckBlockRoad(desc, false, {description.path}, err)) return 1;
    if (desc.type != VESK_BLOCK_LADDER || desc.matrix.empty()) {
      err += Refusal(description.path, 0, TOLV_DESCRIPTION_NO_RUNGS);
      return 1;
    }
    CString ladderText;
    if (!ReadMatrixFile(desc, description.path, ladderText, err)) return 2;
    HInstructionSet* set = SornGetInstructionSetByName("veskinstr");
    if (!set) {
      err += description.path + ": error: the instruction database has no newer-family set\n";
      return 2;
    }
    SornSetInstructionSet(set);
    // The declarations as the compile makes them, and the names the
    // cells give beyond plain variables resolved as its host resolves them.
    MemberChains chains;  // outlives the project, whose cells point at them
    CommandHost host;
    data::Project project(".");
    EBlockDoc* block = AddProjectBlocks(project, desc, false);
    Fill(block, desc);
    Declare(project, host.services_, host.document_, desc);
    data::MatrixTextContext context{set, &project.VarDec(), desc.name.c_str()};
    context.memberChain = [&](const std::string& text, std::string&) {
      return ResolveLadderOperand(desc, host.document_, chains, text);
    };
    const std::string path = MatrixPath(description.path, desc.matrix);
    const std::string_view text(ladderText.GetString(), static_cast<std::size_t>(ladderText.GetLength()));
    GMatrix matrix;
    if (const platform::ReadResult read = data::ReadMatrixText(text, matrix, context); !read.Ok()) {
      err += data::MatrixTextDiagnostic(path, read) + "\n";
      return 1;
    }
    return draw(desc.name, matrix, &project.VarDec(), path, text);
  } catch (const std::exception& e) {
    err += std::string("logicc: error: internal failure: ") + e.what() + "\n";
    return 2;
  }
}
