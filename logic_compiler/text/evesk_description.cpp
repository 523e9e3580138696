// The block description reader (evesk_description.h): one item per line,
// each read into the description, or the description refused at its line
// with a numbered refusal (TOLV_DESCRIPTION_..., texts in the shared
// message table).
// Layer: library (logic_compiler), text/.
#include "text/evesk_description.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <map>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/ebin_lexical.h"
#include "data/blockdoc.h"
#include "platform/pages.h"
#include "platform/stagedfile.h"
#include "sorn/hvariable_ref.h"
#include "sorn/sorn.h"
#include "sorn/tolv_errors.h"
#include "vesktypes/evesk_hostmodel.h"

namespace logic_compiler::vesk {

namespace {

// Input limits of the description.
constexpr std::size_t kMaxLineBytes = 4096;        // this reader's own (not the language module's)
constexpr int kMaxParameters = 1024;               // far above the block format's 64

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

// Whether a side of one of the block's parameters is named name.
bool ParameterNamed(const BlockDescription& desc, const std::string& name) {
  return std::any_of(desc.params.begin(), desc.params.end(),
                     [&](const ParamLine& p) { return p.input == name || p.output == name; });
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

// The elementary parameter types a description names, by their names: one
// table for reading a block line's type list and for naming a type back.
const std::pair<const char*, BYTE> kElementaryParameterTypes[] = {
    {"BOOL", HOST_PARAM_BOOL}, {"WORD", HOST_PARAM_WORD}, {"BYTE", HOST_PARAM_BYTE},
    {"DINT", HOST_PARAM_DINT}, {"DWORD", HOST_PARAM_DWORD}, {"INT", HOST_PARAM_INT},
    {"REAL", HOST_PARAM_REAL}, {"UINT", HOST_PARAM_UINT}, {"LREAL", HOST_PARAM_LREAL}};

// The parameter types of a block line's type list: count names of
// elementary types ("-" for none); false for any other list.
bool ParameterTypeList(const std::string& text, int count, std::vector<BYTE>& types) {
  types.clear();
  if (text == "-") return count == 0;
  std::size_t from = 0;
  for (;;) {
    const std::size_t comma = text.find(',', from);
    const std::string name = text.substr(from, comma == std::string::npos ? comma : comma - from);
    const auto* found =
        std::find_if(std::begin(kElementaryParameterTypes), std::end(kElementaryParameterTypes),
                     [&](const auto& t) { return name == t.first; });
    if (found == std::end(kElementaryParameterTypes)) return false;
    types.push_back(found->second);
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  return static_cast<int>(types.size()) == count;
}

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
  // A variable named like a parameter of the block would hide it.
  bool ok = w.size() >= 3 && w.size() <= 5 && FreshName(desc, w[1]) && known(w[2]) &&
            !ParameterNamed(desc, w[1]);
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
      if (!il.functionBlock && (id >= 7 || position == 0)) {
        il.unreachableParameters.emplace(parameter, id + 1);
        return;
      }
      il.parameters[parameter] = {t, kind, id, position, p.length};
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
  // Each side's name is new: no other parameter's side nor a variable has
  // it (the later would bind the name, or hide the parameter), and a
  // param line's two sides differ.
  for (const std::string* name : {&p.input, &p.output})
    if (!name->empty() && (ParameterNamed(desc, *name) || desc.il.variables.count(*name)))
      return false;
  if (!p.input.empty() && p.input == p.output) return false;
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

// The items of one value a description gives at most once.
bool IsSingleItem(std::string_view key) {
  static constexpr std::string_view kSingle[] = {
      "name",      "matrix",    "type",      "subtype",      "downloadable",  "callword",
      "sizelimit", "coilcheck", "coilinput", "byvaluecheck", "privateaccess", "sizeclass"};
  return std::find(std::begin(kSingle), std::end(kSingle), key) != std::end(kSingle);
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

}  // namespace

ReadResult ReadBlockDescription(const std::string& text, BlockDescription& desc) {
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
  // The items a description gives once, and the line each was given at.
  std::map<std::string, int, std::less<>> given;
  for (std::string_view line; lines.Next(line);) {
    number = lines.Number();
    if (line.size() > kMaxLineBytes)
      return fail(TOLV_DESCRIPTION_LINE_TOO_LONG, {std::to_string(kMaxLineBytes)});
    // A zero byte would end a word (a name becomes a folder and file
    // name) where the line goes on: refused where it stands.
    if (const std::size_t zero = line.find('\0'); zero != std::string_view::npos)
      return fail(TOLV_DESCRIPTION_ZERO_BYTE, {std::to_string(zero + 1)});
    w.clear();
    logic_compiler::lexical::SplitWords(logic_compiler::lexical::BeforeComment(line), w);
    if (w.empty()) continue;
    const std::string& key = w[0];
    // An item of one value, given twice, would take the later silently.
    if (IsSingleItem(key)) {
      if (const auto first = given.find(key); first != given.end())
        return fail(TOLV_DESCRIPTION_ITEM_TWICE, {key, std::to_string(first->second)});
      given.emplace(key, number);
    }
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

std::string DescriptionRefusal(const std::string& file, long line, long number,
                               const std::vector<std::string>& inserts) {
  return file + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": error " +
         std::to_string(number) + ": " + RefusalText(number, inserts) + "\n";
}

std::string DescriptionMatrixPath(const std::string& description, const std::string& matrix) {
  if (matrix.empty() || matrix[0] == '/') return matrix;
  const auto slash = description.find_last_of('/');
  return slash == std::string::npos ? matrix : description.substr(0, slash + 1) + matrix;
}

bool DescriptionNumber(const std::string& word, long low, long high, int& out) {
  return Number(word, low, high, out);
}

// The elementary type of a parameter type of the document model ("" for
// one the IL text cannot name).
std::string ParameterTypeName(int type, const std::string& typeName,
                              const ILTextDeclarations& il) {
  if (type == HOST_PARAM_STRUCTURE) return il.structures.count(typeName) ? typeName : std::string();
  for (const auto& [name, code] : kElementaryParameterTypes)
    if (code == type) return name;
  return std::string();
}

bool ReadWholeFile(const std::string& path, std::size_t limit, std::string& bytes,
                   std::string& err) {
  return ReadWhole(path, limit, bytes, err);
}

bool ReadWholeFile(const std::string& path, std::size_t limit, CString& bytes, std::string& err) {
  return ReadWhole(path, limit, bytes, err);
}

}  // namespace logic_compiler::vesk
