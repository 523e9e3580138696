// logic_compiler (library), text/: the plain text form of the IL of a
// structured-text block, for the logicc host: reads it into the block's
// instruction list and label array (the form the host's ST compiler hands
// over), with the names the block's description declares.
//
// One item per line; '#' starts a comment; numbers are decimal or 0x hex,
// optionally negative. Labels are named; a name's index in the block's
// label array is the order of its first mention.
//   NAME:                        places label NAME
//   op ID TYPE [OPERAND]         IL operator ID with operand type code TYPE
//                                (one type: 1 BOOL, 2 BYTE, 4 WORD, 8 DWORD,
//                                16 INT, 32 UINT, 64 DINT, 128 REAL, 256 LREAL)
//       OPERAND: const VALUE SIZE | var N | temp N | label NAME | EXPR
//   jump ID NAME                 control operator ID (52..56) to label NAME
//   return                       control operator 63
//   alloc N TYPE, release N TYPE temporary N of type code TYPE (one type);
//                                an operator names it (temp N) and a release
//                                frees it under the type it was allocated with
//   case TYPE DEFAULT [LOW[..HIGH]:NAME ...]
//                                CASE (operator 64) on a selector of type
//                                code TYPE (16 INT, 32 UINT, 64 DINT);
//                                DEFAULT is a label name; each value one
//                                the selector holds, taken by one
//                                condition only (any order)
//   call ID|BLOCK [ARG ...] [=> ARG ...]
//                                a call of instruction ID, or of the
//                                project's block BLOCK: inputs, then after
//                                "=>" outputs; ARG: EXPR, LITERAL, '_' or
//                                '-' (the pin left open: written as its
//                                open form, 01, where it may stay open,
//                                else refused; so is an output not given)
// Operand expressions, one word (names as the description declares them):
//   EXPR    -> ['@'] NAME { '[' INDEX {',' INDEX} ']' | '.' MEMBER } ['.' BIT]
//   INDEX   -> NUMBER | NAME
//   LITERAL -> TYPE '#' VALUE (INT#5, DINT#-7, UINT#16#FFFF, BOOL#TRUE, REAL#1.5)
//            | NUMBER (INT, or DINT when it does not fit)
// NAME is a variable or a parameter of the block; '@' makes the reference
// indirect; '.' BIT selects a bit of a word.
#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/ebin_errorreporter.h"
#include "base/ebin_ids.h"
#include "base/ebin_lexical.h"
#include "data/blockdoc.h"
#include "data/ilitems.h"
#include "platform/pages.h"
#include "sorn/hvariable_ref.h"
#include "sorn/instructionset.h"
#include "sorn/tolv_errors.h"
#include "text/evesk_iltext.h"
#include "vesktypes/evesk_hostmodel.h"
#include "vesktypes/evesk_iltemp.h"
#include "vesktypes/evesk_slotvalue.h"
#include "vesktypes/evesk_typedconstant.h"

using logic_compiler::ebin_ids::kIdArraySize;
using logic_compiler::ebin_ids::kIdArraySizeFirst;
using logic_compiler::ebin_ids::kIdArraySizeSecond;
using logic_compiler::ebin_ids::kIdCall;
using logic_compiler::ebin_ids::kIdMoveFlatToStruct;
using logic_compiler::ebin_ids::kIdMoveStructToFlat;
using logic_compiler::ebin_ids::kIdSizeOf;

namespace logic_compiler::vesk {

namespace {

// Why a reading fails inside the library.
constexpr Fault kNoBlock{"no block is given"};
constexpr Fault kStoppedWithoutReason{"the reading stopped without naming its mistake"};

// Limits of the text form, each with its reason.
constexpr std::size_t kMaxTextBytes = 1u << 20;  // the IL of one block is a few pages
constexpr std::size_t kMaxLineBytes = 4096;      // one item per line
constexpr int kMaxItems = 100000;                // far above the block file's 128 KiB of code
constexpr int kMaxLabels = 65536;                // label numbers of the block format are 16-bit
constexpr std::size_t kMaxLabelName = 255;       // a label name fits one length byte
constexpr int kMaxOperatorId = 1023;             // IL operator ids are small signed numbers
// Indices and members in one expression: each adds a group of at least
// seven bytes to the operand's 257-byte staging buffer, so the buffer's
// rule (12604) refuses a long chain first, and the compile's nesting
// bound (12604 too) one the buffer never sees; this bounds the reader's
// depth above what a ladder cell can spell (256 characters).
constexpr int kMaxNesting = 128;
constexpr int kMaxArguments = 64;                // a call's inputs, and its outputs

// ORDER TYPE: the elementary types of the text form (our type codes).
constexpr ILTextType kTypes[] = {
    {"BOOL", IL_TYPE_BOOL, DT_BIT, 0, IL_INDEX_NONE},
    {"BYTE", IL_TYPE_BYTE, DT_BYTE, 1, IL_INDEX_NONE},
    {"WORD", IL_TYPE_WORD, DT_WORD, 2, IL_INDEX_NONE},
    {"INT", IL_TYPE_INT, DT_INT, 2, IL_INDEX_INT},
    {"UINT", IL_TYPE_UINT, DT_UINT, 2, IL_INDEX_UINT},
    {"DINT", IL_TYPE_DINT, DT_DINT, 4, IL_INDEX_DINT},
    {"DWORD", IL_TYPE_DWORD, DT_DWORD, 4, IL_INDEX_NONE},
    {"REAL", IL_TYPE_REAL, DT_REAL, 4, IL_INDEX_NONE},
    {"LREAL", IL_TYPE_LREAL, DT_LREAL, 8, IL_INDEX_NONE},
};
constexpr const ILTextType* kBoolType = &kTypes[0];
constexpr std::size_t kIntType = 3, kDintType = 5;  // ORDER TYPE
static_assert(kTypes[kIntType].typeCode == IL_TYPE_INT && kTypes[kDintType].typeCode == IL_TYPE_DINT);
// A type's name packed into one number: its length, then a byte a letter
// (a name of any bytes packs to a type's number only when it is the type's
// name).
constexpr std::uint64_t PackedName(const char* name) {
  std::uint64_t key = 0, length = 0;
  for (; *name; ++name, ++length) key = key << 8 | static_cast<unsigned char>(*name);
  return length << 56 | key;
}
constexpr auto kTypeKeys = [] {
  std::array<std::uint64_t, std::size(kTypes)> keys{};
  for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = PackedName(kTypes[i].name);
  return keys;
}();
// The operand type code of a whole structure (its data type is DT_STRUCTURE).
constexpr unsigned long kStructureTypeCode = IL_TYPE_STRUCTURE;

// Number() of any form but plain decimal digits.
[[gnu::noinline]] bool OtherNumber(std::string_view word, long long low, long long high,
                                   long long& out) {
  if (word.empty()) return false;
  // Decimal (leading zeros too: 010 is ten), or hex after "0x".
  const std::size_t digits = word[0] == '-' || word[0] == '+' ? 1 : 0;
  const bool hex = word.size() > digits + 2 && word[digits] == '0' &&
                   (word[digits + 1] == 'x' || word[digits + 1] == 'X');
  if (word.size() == digits || word.find_first_of(" \t\n\v\f\r") != std::string::npos)
    return false;
  const std::string text(word);
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(text.c_str(), &end, hex ? 16 : 10);
  if (errno || !end || *end || v < low || v > high) return false;
  out = v;
  return true;
}

// Whether an instruction measures its input (SIZEOF, the array sizes),
// whose argument may name an array member whole.
bool IsSizeQuery(MoxInstrId id) {
  return id == kIdSizeOf || id == kIdArraySize || id == kIdArraySizeFirst ||
         id == kIdArraySizeSecond;
}

// A number of the text form within low..high.
inline bool Number(std::string_view word, long long low, long long high, long long& out) {
  // Plain decimal digits (no sign, no leading zero, at most 18 of them)
  // are read here, with the value strtoll gives; any other form by it.
  if (!word.empty() && word.size() <= 18 && word[0] >= '1' && word[0] <= '9') {
    long long v = 0;
    std::size_t i = 0;
    for (; i < word.size() && word[i] >= '0' && word[i] <= '9'; ++i) v = 10 * v + (word[i] - '0');
    if (i == word.size()) {
      if (v < low || v > high) return false;
      out = v;
      return true;
    }
  }
  return OtherNumber(word, low, high, out);
}

// An unsigned decimal number of up to 64 bits (digits only).
bool UnsignedNumber(std::string_view word, std::uint64_t& out) {
  if (word.empty() || word.size() > 20) return false;
  std::uint64_t v = 0;
  for (const char c : word) {
    if (c < '0' || c > '9') return false;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    if (v > (UINT64_MAX - digit) / 10) return false;
    v = 10 * v + digit;
  }
  out = v;
  return true;
}

// The classes of the C locale (the hosts keep it), without a library call
// a byte; SameUpper: whether word is upper (in upper case) in any letter
// case.
using lexical::IsDigit;
using lexical::IsLetter;
using lexical::SameUpper;
using lexical::Upper;
bool IsNameStart(char c) { return IsLetter(c) || c == '_'; }
// The bytes of a name after its first (letters, digits, '_'), by byte.
constexpr auto kNameChars = [] {
  std::array<bool, 256> name{};
  for (int c = 0; c < 256; ++c)
    name[static_cast<std::size_t>(c)] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                        (c >= '0' && c <= '9') || c == '_';
  return name;
}();
bool IsNameChar(char c) { return kNameChars[static_cast<unsigned char>(c)]; }
// Whether word is the keyword (a few letters, exact case).
bool IsKeyword(std::string_view word, std::string_view keyword) {
  if (word.size() != keyword.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (word[i] != keyword[i]) return false;
  return true;
}
// Whether an operator id is one of the jumps (the five forms from
// IL_OP_CONTROL_FIRST on), the operators a label is the operand of.
bool IsJumpOperator(long long id) {
  return id >= IL_OP_CONTROL_FIRST && id <= IL_OP_CONTROL_FIRST + 4;
}

// Whether a word (or a subscript) has a literal's form: it starts with a
// digit or a sign, holds a '#' after nothing but letters, digits and '_'
// (INT#5, 16#FF; not the '#' of an inner word: Tab[16#9] is a name), or is
// TRUE or FALSE.
bool LiteralForm(std::string_view word) {
  if (word.empty()) return false;
  const char c = word[0];
  if (IsDigit(c) || c == '-' || c == '+') return true;
  if (const std::size_t hash = word.find('#'); hash != std::string_view::npos)
    return std::all_of(word.begin(), word.begin() + static_cast<std::ptrdiff_t>(hash), IsNameChar);
  return SameUpper(word, "TRUE") || SameUpper(word, "FALSE");
}

// Whether an operand or argument word is a literal (not after '@').
bool IsLiteralWord(std::string_view word) { return word[0] != '@' && LiteralForm(word); }

// The bytes of a text of at most eight bytes in one number (the same
// number for two texts of one length only when they are the same bytes):
// two loads that overlap, or its few bytes.
std::uint64_t ShortText(const char* p, std::size_t n) {
  if (n >= 4) {
    std::uint32_t lo = 0, hi = 0;
    std::memcpy(&lo, p, 4);
    std::memcpy(&hi, p + n - 4, 4);
    return std::uint64_t{hi} << 32 | lo;
  }
  if (n == 0) return 0;
  return static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[n / 2]) << 8 |
         static_cast<unsigned char>(p[n - 1]) << 16;
}

// Whether a and b are the same bytes (names are a few letters).
bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  if (a.size() <= 8) return ShortText(a.data(), a.size()) == ShortText(b.data(), b.size());
  return std::memcmp(a.data(), b.data(), a.size()) == 0;
}

// The hash of a name: eight bytes a step, the last step the name's last
// eight bytes (or its few bytes), mixed by multiplications and shifts.
std::size_t NameHash(std::string_view name) {
  constexpr std::uint64_t kMix = 0x9E3779B97F4A7C15ull;
  const std::size_t n = name.size();
  const char* p = name.data();
  std::uint64_t h = n * kMix;
  std::uint64_t chunk = 0;
  if (n > 8) {
    for (std::size_t i = 0; i + 8 < n; i += 8) {
      std::memcpy(&chunk, p + i, 8);
      h = (h ^ chunk) * kMix;
      h ^= h >> 29;
    }
    std::memcpy(&chunk, p + n - 8, 8);
  } else {
    chunk = ShortText(p, n);
  }
  // Every bit of the name reaches the low bits the table takes.
  h ^= chunk;
  h = (h ^ (h >> 33)) * 0xFF51AFD7ED558CCDull;
  h = (h ^ (h >> 33)) * 0xC4CEB9FE1A85EC53ull;
  return static_cast<std::size_t>(h ^ (h >> 33));
}

// The words of an item, as views of its line.
using Words = std::vector<std::string_view>;

// An operand being built with what the text form knows of its type.
struct Typed {
  std::unique_ptr<EILOperand> op;  // until it is handed to its item or outer operand
  // Elementary type or structure name, as the declarations (or the type
  // table) hold it, and the elementary type it names (null: a structure,
  // or no type known).
  std::string_view type;
  const ILTextType* elementary = nullptr;
  int dimensions = 0;
  WORD first = 0, second = 0;
  bool manyElements = false;  // a parameter of many elements named whole
};

// A name the block's declarations give, as the reader finds it: the
// variable and the parameter of that name (a variable is taken first; a
// parameter's member chain is read even then), the variable's elementary
// type (null: a structure) and the bytes of one of its elements.
struct DeclaredName {
  const ILTextVariable* variable = nullptr;
  const ILTextParameter* parameter = nullptr;
  const ILTextType* elementary = nullptr;
  std::uint32_t element = 0;
};

class ILTextReader {
 public:
  ILTextReader(EBlockDoc* block, const ILTextDeclarations* declarations, ILTextPlaces* places)
      : block_(block),
        declarations_(declarations),
        il_(block ? block->ListContent()->GetDataList() : nullptr),
        places_(places) {}
  // The text read whole, or the first mistake in it (failure()).
  bool Read(const std::string& text);
  // One operand expression alone (no block: a ladder cell's word), with the
  // names of the members it reaches; false with the reason in failure().
  bool ReadExpression(std::string_view word, Typed& out,
                      std::map<const EILOperand*, std::pair<std::string, std::string>>& members) {
    members_ = &members;
    // A ladder cell may name an array member whole: SIZEOF and the array
    // sizes measure it, every other place refuses it (checkOperandType).
    wholeArrayMember_ = true;
    const bool read = Expression(word, out);
    wholeArrayMember_ = false;
    return read;
  }
  // Why the reading stopped: the number, line, column and text of the
  // mistake (read when a reading has failed).
  ReadResult failure() && {
    return failure_.Ok() ? Failed(kStoppedWithoutReason) : std::move(failure_);
  }

 private:
  // A malformed item, at the column of the word being read.
  bool Fail(const std::string& what) { return FailAt(TOLV_IL_TEXT_SYNTAX, what); }
  // A mistake with the compiler's number for it, at the word's column:
  // the one reason the reading gives (it stops here).
  bool FailAt(long code, const std::string& what) {
    failure_ = ReadResult::Refused(static_cast<unsigned>(code), line_, column_, {what});
    return false;
  }
  // The index of a label name, declared on first mention; -1 after a
  // reported failure. A reference (not the placing) is remembered with its
  // place until the label is placed.
  int Label(std::string_view name, bool reference = true);
  // Labels referred to and never placed: refused at their first reference.
  bool CheckLabelsPlaced();
  bool Item(const Words& w);
  // The column of the first word of an item that fails its check (checks
  // of words 1, 2, ...; words: the count the item has, 0 any).
  int WrongWord(const Words& w, std::initializer_list<std::function<bool(std::string_view)>> checks,
                std::size_t words = 0);
  // The column just after the item's last word.
  int EndColumn(const Words& w) const {
    return columns_.back() + static_cast<int>(w.back().size());
  }
  bool Operand(const Words& w, std::size_t at, unsigned long type,
               std::unique_ptr<ELogic>& operand);
  // The checks of a declared operand under an operator of type code type
  // (an array or structure named whole, its type against the operator's),
  // and the operand made of it; word names it as written.
  bool TypedOperand(Typed& typed, std::string_view word, unsigned long type,
                    std::unique_ptr<ELogic>& operand);
  // One condition of a CASE on a selector of type code selector, after
  // the conditions before it.
  struct CaseCondition {
    long long low, high;
    int label;
    std::string text;  // as written
    int column;        // of its word
  };
  bool Condition(std::string_view word, unsigned long selector,
                 std::vector<CaseCondition>& conditions);
  bool Call(const Words& w);
  bool CaseItem(const Words& w);
  // One argument of a call; null for '-'.
  // context: the type code of the input's slot (0: none).
  // own: the elementary type of the argument when it names a variable,
  // an element, a member or a parameter of one (null otherwise).
  bool Argument(std::string_view word, std::unique_ptr<ELogic>& argument,
                unsigned long context = 0, const ILTextType** own = nullptr);
  // Whether an operand of its own elementary type own (null: none, or an
  // array named whole) stands where one of data type place is read or
  // written; refused at the current column otherwise (13032). where()
  // names the place, asked only for a refusal.
  template <typename Where>
  bool TypeFits(const ILTextType* own, int place, std::string_view word, const Where& where);
  // A literal; context is the type code of its slot (the operator's, a
  // call input's; 0 none): a real without a type is a REAL there.
  bool Literal(std::string_view word, std::unique_ptr<ELogic>& constant,
               unsigned long context = 0);
  // The value of a constant subscript or CASE value: a number of the text
  // form (decimal, 0x hex) or an integer literal of any form the IL reads
  // elsewhere (1_0, 16#7F, INT#5); false, refused at the word's column,
  // for a text that is neither or a real. what names the place.
  bool IntegerValue(std::string_view text, const std::string& what, long long& value);
  // Whether the constant word made fits a slot of data type slot (-1: a
  // slot of no elementary type takes any); where() names the slot, asked
  // only for a refusal. A constant that does not is refused (13014) and
  // freed.
  template <typename Where>
  bool FitsSlot(std::unique_ptr<ELogic>& constant, int slot, std::string_view word,
                const Where& where);
  // Expression parsing over word_ from at_.
  bool Expression(std::string_view word, Typed& out);
  bool Path(Typed& out, int depth);
  // The steps of a path: one bracket of indices, one member.
  bool Indices(Typed& out, int depth);
  bool Member(Typed& out);
  // What the declarations say of a name: from the index Read() makes, else
  // (a ladder cell's one word) from the declarations' maps.
  DeclaredName Declared(std::string_view name) const;
  // Indexes the declared names for Declared().
  void IndexNames();
  bool Named(std::string_view name, const DeclaredName& found, Typed& out);
  // The member chain of the parameter out names, from the '.' at at.
  bool ParameterChain(Typed& out, std::size_t at);
  bool Index(Typed& base, int depth);
  std::unique_ptr<EILOperand> NewOperand(HVARINDEX v, unsigned long typeCode, int dataType);
  void Place(const ETarvikObject* item) {
    if (places_) places_->emplace_back(item, ILTextPlace{line_, itemColumn_});
  }
  // The place of an operand's word.
  void PlaceWord(const ETarvikObject* operand, int column) {
    if (places_ && operand) places_->emplace_back(operand, ILTextPlace{line_, column});
  }

  EBlockDoc* block_;
  const ILTextDeclarations* declarations_;
  data::ILListBuilder il_;
  ILTextPlaces* places_;
  int line_ = 0;
  int column_ = 1;      // column of the word being read
  int itemColumn_ = 1;  // column of the item's first word
  std::vector<int> columns_;
  int items_ = 0;
  long long currentOp_ = 0;  // the operator id of the op item being read
  // The labels named so far, by name: the index, whether placed, and the
  // first reference while not placed (found by views of the text).
  struct LabelState {
    int index = 0;
    bool placed = false;
    bool referenced = false;  // a reference before the label is placed
    ILTextPlace first;
  };
  struct TextHash {
    using is_transparent = void;
    // FNV-1a: names are a few letters, hashed in a few steps each.
    std::size_t operator()(std::string_view name) const {
      std::uint64_t h = 14695981039346656037ull;
      for (const char c : name) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
      return static_cast<std::size_t>(h);
    }
  };
  std::unordered_map<std::string, LabelState, TextHash, std::equal_to<>> labels_;
  // The state of a label, declared on first mention; null after a reported
  // failure.
  LabelState* LabelNamed(std::string_view name);
  // The temporaries allocated and not released: the type codes of each
  // one's live allocations, the newest last (the newest is the one named).
  std::map<long long, std::vector<unsigned long>> liveTemps_;
  std::string_view word_;
  std::size_t at_ = 0;
  bool indirect_ = false;  // '@' of the expression, for its first name
  // An array member may be named without a subscript (the argument of a
  // size query).
  bool wholeArrayMember_ = false;
  ReadResult failure_;     // the failure that stopped the reading
  // The declared names, by name (made by Read(): the declarations outlive
  // the reader, so the views stay good): an open table of a power of two
  // slots, at most half of them taken, probed one slot on from the name's
  // hash. Nearly every operand of a block looks a name up here.
  struct NameSlot {
    std::string_view name;  // empty: a free slot (no declared name is empty)
    DeclaredName found;
  };
  std::vector<NameSlot> names_;
  std::size_t nameMask_ = 0;
  // The slot of name: its own, or the free one where it would go.
  std::size_t NameSlotOf(std::string_view name) const {
    for (std::size_t i = NameHash(name) & nameMask_;; i = (i + 1) & nameMask_)
      if (names_[i].name.empty() || SameText(names_[i].name, name)) return i;
  }
  bool indexed_ = false;
  // When set: each member access made, with its structure type and member
  // name (the subscript of an array member's element included).
  std::map<const EILOperand*, std::pair<std::string, std::string>>* members_ = nullptr;
};

std::unique_ptr<EILOperand> ILTextReader::NewOperand(HVARINDEX v, unsigned long typeCode,
                                                     int dataType) {
  auto op = std::make_unique<EILOperand>(v, typeCode);
  op->SetExpectedType(static_cast<EDataType>(dataType));
  op->SetSourcePosition(line_);
  op->SetExpectedLength(1);
  return op;
}

namespace {

// The elementary type and element bytes of a variable (or, without one, of
// a parameter) of the declarations.
DeclaredName Describe(const ILTextDeclarations& d, const ILTextVariable* variable,
                      const ILTextParameter* parameter) {
  DeclaredName found;
  found.variable = variable;
  found.parameter = parameter;
  if (variable) {
    found.elementary = FindILTextType(variable->type);
    if (const ILTextType* t = found.elementary) {
      found.element = static_cast<std::uint32_t>(t->bytes ? t->bytes : 1);
    } else if (auto s = d.structures.find(variable->type); s != d.structures.end()) {
      found.element = s->second.bytes;
    }
  } else if (parameter) {
    found.elementary = FindILTextType(parameter->type);
  }
  return found;
}

}  // namespace

void ILTextReader::IndexNames() {
  if (!declarations_ || indexed_) return;
  const ILTextDeclarations& d = *declarations_;
  std::size_t slots = 16;
  while (slots < 2 * (d.variables.size() + d.parameters.size())) slots *= 2;
  names_.assign(slots, NameSlot{});
  nameMask_ = slots - 1;
  // Declared names are never empty (the description's reader takes words);
  // an empty one could not be named by an operand either.
  for (const auto& [name, variable] : d.variables)
    if (!name.empty()) {
      NameSlot& slot = names_[NameSlotOf(name)];
      slot.name = name;
      slot.found.variable = &variable;
    }
  for (const auto& [name, parameter] : d.parameters)
    if (!name.empty()) {
      NameSlot& slot = names_[NameSlotOf(name)];
      slot.name = name;
      slot.found.parameter = &parameter;
    }
  for (NameSlot& slot : names_)
    if (!slot.name.empty()) slot.found = Describe(d, slot.found.variable, slot.found.parameter);
  indexed_ = true;
}

DeclaredName ILTextReader::Declared(std::string_view name) const {
  if (indexed_) {
    if (name.empty()) return {};
    const NameSlot& slot = names_[NameSlotOf(name)];
    return slot.name.empty() ? DeclaredName{} : slot.found;
  }
  if (!declarations_) return {};
  const ILTextDeclarations& d = *declarations_;
  const auto v = d.variables.find(name);
  const auto p = d.parameters.find(name);
  return Describe(d, v == d.variables.end() ? nullptr : &v->second,
                  p == d.parameters.end() ? nullptr : &p->second);
}

ILTextReader::LabelState* ILTextReader::LabelNamed(std::string_view name) {
  if (name.empty() || name.size() > kMaxLabelName)
    return Fail("a label name has 1 to " + std::to_string(kMaxLabelName) + " characters"), nullptr;
  auto it = labels_.find(name);
  if (it != labels_.end()) return &it->second;
  if (static_cast<int>(labels_.size()) >= kMaxLabels)
    return Fail("too many labels (limit is " + std::to_string(kMaxLabels) + ")"), nullptr;
  const std::string text(name);
  LabelState added;
  added.index = block_->ControlText()->GetLabels()->Add(CString(text.c_str()));
  return &labels_.emplace(text, added).first->second;
}

int ILTextReader::Label(std::string_view name, bool reference) {
  LabelState* label = LabelNamed(name);
  if (!label) return -1;
  if (reference && !label->placed && !label->referenced) {
    label->referenced = true;
    label->first = ILTextPlace{line_, column_};
  }
  return label->index;
}

// ---- expressions ---------------------------------------------------------------------

bool ILTextReader::Named(std::string_view name, const DeclaredName& found, Typed& out) {
  if (const ILTextVariable* v = found.variable) {
    const ILTextVariable& var = *v;
    const ILTextType* t = found.elementary;
    HVARINDEX vi = 0;
    SornVarIndexInit(vi, var.index, 0);
    out.op = NewOperand(vi, t ? t->typeCode : kStructureTypeCode, t ? t->dataType : DT_STRUCTURE);
    out.type = var.type;
    out.elementary = t;
    out.dimensions = var.dimensions;
    out.first = var.first;
    out.second = var.second;
    const std::uint32_t element = found.element;
    out.op->SetArrayDimensions(var.dimensions, var.first, var.second);
    const std::uint32_t row = var.dimensions == 2 ? element * var.second : element;
    out.op->SetElementSizes(static_cast<int>(element), static_cast<int>(row));
    out.op->SetExpectedLength(var.dimensions == 0 ? 1
                              : var.dimensions == 1 ? var.first
                                                    : static_cast<unsigned long>(var.first) * var.second);
    return true;
  }
  if (const ILTextParameter* p = found.parameter) {
    const ILTextParameter& parm = *p;
    const ILTextType* t = found.elementary;
    const HVARINDEX vi = ParameterReference(*declarations_, parm, 1);
    out.op = NewOperand(vi, t ? t->typeCode : kStructureTypeCode, t ? t->dataType : DT_STRUCTURE);
    out.type = parm.type;
    out.elementary = t;
    out.manyElements = parm.length > 1;
    const int bytes = t ? (t->bytes ? t->bytes : 1) : 0;
    out.op->SetElementSizes(bytes, bytes);
    // One of many elements is an array named whole (the rule of both
    // roads): refused where one value goes, measured as all its elements.
    unsigned elements = 0;
    if (ParameterDimensions(parm.length, elements) > 0)
      out.op->SetArrayDimensions(1, static_cast<WORD>(elements), 0);
    return true;
  }
  if (declarations_)
    if (const auto far = declarations_->unreachableParameters.find(name);
        far != declarations_->unreachableParameters.end())
      return FailAt(TOLV_INVALID_REFERENCE, UnreachableParameterText(name, far->second));
  return FailAt(TOLV_INVALID_REFERENCE, "'" + std::string(name) + "' names no variable or parameter");
}

bool ILTextReader::ParameterChain(Typed& out, std::size_t at) {
  // CHAIN -> PARAMETER '.' MEMBER { '.' MEMBER }; a '.' BIT after it is the
  // caller's.
  // CHAIN -> PARAMETER '.' LINK { '.' LINK }, LINK -> MEMBER [ '[' DIGITS ']' ]
  std::size_t stop = at;
  while (stop + 1 < word_.size() && word_[stop] == '.' && IsNameStart(word_[stop + 1])) {
    ++stop;
    while (stop < word_.size() && IsNameChar(word_[stop])) ++stop;
    if (stop < word_.size() && word_[stop] == '[') {
      const std::size_t close = word_.find(']', stop);
      stop = close == std::string::npos ? word_.size() : close + 1;
    }
  }
  std::string type;
  std::unique_ptr<HParamStructRef> chain =
      ParameterMemberChain(*declarations_, std::string(word_.substr(at_, stop - at_)), &type);
  if (!chain) {
    out.op.reset();
    return FailAt(TOLV_INVALID_REFERENCE, "bad member chain in '" + std::string(word_) + "'");
  }
  // A member is read where it lies: the compile of a member chain has no
  // indirect form, so '@' would be lost.
  if (indirect_) {
    out.op.reset();
    return FailAt(TOLV_INVALID_REFERENCE,
                  "a member chain is not indirect: '" + std::string(word_) + "'");
  }
  // An array member named whole is measured by a size query and refused
  // everywhere else, as a member of a structure variable is (the ladder's
  // checkOperandType refuses it as well): no other place takes it as its
  // first element.
  if (chain->m_dimensionCount > 0 && !wholeArrayMember_) {
    out.op.reset();
    return FailAt(TOLV_INVALID_REFERENCE,
                  "'" + std::string(word_.substr(at_, stop - at_)) +
                      "' is an array member: name one element by a constant subscript below " +
                      std::to_string(chain->m_dimension1));
  }
  // The parameter's own reference, marked as the head of an extended one.
  const ILTextType* t = FindILTextType(type);
  const auto structure = declarations_->structures.find(type);
  const HVARINDEX vi = out.op->GetVarIndex() | kVarIndexExtended;
  out.op = NewOperand(vi, t ? t->typeCode : kStructureTypeCode, t ? t->dataType : DT_STRUCTURE);
  out.op->SetText(word_.substr(at_, stop - at_));
  int bytes = t ? (t->bytes ? t->bytes : 1) : 0;
  if (!t && structure != declarations_->structures.end())
    bytes = static_cast<int>(structure->second.bytes);
  out.op->SetElementSizes(bytes, bytes);
  // An array member named whole: its elements (for SIZEOF and the array
  // sizes; a bit of it is none).
  out.op->SetArrayDimensions(chain->m_dimensionCount, chain->m_dimension1, 0);
  const int dimensions = chain->m_dimensionCount;
  out.op->SetExEntry(chain.release());
  // The type as the declarations hold it (the chain's own copy goes).
  out.type = t                                        ? std::string_view(t->name)
             : structure != declarations_->structures.end() ? std::string_view(structure->first)
                                                            : std::string_view();
  out.elementary = t;
  out.dimensions = dimensions;
  at_ = stop;
  return true;
}

bool ILTextReader::Index(Typed& base, int depth) {
  // INDEX -> NUMBER | NAME
  std::unique_ptr<ELogic> index;
  std::size_t end = at_;
  while (end < word_.size() && word_[end] != ',' && word_[end] != ']') ++end;
  if (const std::string_view text = word_.substr(at_, end - at_); LiteralForm(text)) {
    // A constant index: a number, or an integer literal of any form.
    long long value = 0;
    if (!Number(text, INT32_MIN, UINT32_MAX, value) &&
        (!IntegerValue(text, "index", value) || value < INT32_MIN || value > UINT32_MAX))
      return FailAt(TOLV_CONSTANT_WRONG_TYPE, "bad index '" + std::string(text) + "'");
    at_ = end;
    const bool small = value >= INT16_MIN && value <= INT16_MAX;
    auto constant = std::make_unique<EConstant>(
        static_cast<std::uint64_t>(value) & (small ? 0xFFFF : 0xFFFFFFFF), small ? 2 : 4);
    constant->SetConstantType(small ? IL_TYPE_INT : IL_TYPE_DINT);
    constant->SetIndexType(small ? IL_INDEX_INT : IL_INDEX_DINT);
    index = std::move(constant);
  } else {
    Typed named;
    if (!Path(named, depth + 1)) return false;
    if (named.dimensions > 0) named.op->SetIndexType(IL_INDEX_NONE);
    const ILTextType* t = named.elementary;
    named.op->SetIndexType(t && named.dimensions == 0 ? t->indexType : BYTE{IL_INDEX_NONE});
    index = std::move(named.op);
  }
  // The element: a row of a two-dimensional array, or one element.
  const ILTextType* t = base.elementary;
  const int elementBytes = base.op->GetElementSize();
  const bool row = base.dimensions == 2;
  std::unique_ptr<EILOperand> element =
      NewOperand(base.op->GetVarIndex() & ~static_cast<HVARINDEX>(kVarIndexIndirect),
                 t ? t->typeCode : kStructureTypeCode, t ? t->dataType : DT_STRUCTURE);
  element->SetText(word_);
  // The IL data model's operand takes both as raw pointers and owns them.
  element->SetArray(base.op.release(), index.release());
  element->SetIndexCheck(true);
  if (row) {
    const int one = t ? (t->bytes ? t->bytes : 1) : elementBytes / (base.second ? base.second : 1);
    element->SetArrayDimensions(1, base.second, 0);
    element->SetElementSizes(elementBytes, one);
    base.dimensions = 1;
    base.first = base.second;
    base.second = 0;
  } else {
    element->SetElementSizes(elementBytes, 0);
    base.dimensions = 0;
  }
  base.op = std::move(element);
  return true;
}

bool ILTextReader::Indices(Typed& out, int depth) {
  // '[' INDEX {',' INDEX} ']', from the '['
  ++at_;
  for (;;) {
    if (!Index(out, depth)) {
      out.op.reset();
      return false;
    }
    if (at_ < word_.size() && word_[at_] == ',') {
      ++at_;
      continue;
    }
    break;
  }
  if (at_ >= word_.size() || word_[at_] != ']') {
    out.op.reset();
    return FailAt(TOLV_INVALID_REFERENCE, "expected ']' in '" + std::string(word_) + "'");
  }
  ++at_;
  return true;
}

bool ILTextReader::Member(Typed& out) {
  // '.' MEMBER ['[' DIGITS ']'], from the '.'
  ++at_;
  std::size_t stop = at_;
  while (stop < word_.size() && IsNameChar(word_[stop])) ++stop;
  const std::string_view member = word_.substr(at_, stop - at_);
  const ILTextStructure* structure = nullptr;
  if (declarations_) {
    auto s = declarations_->structures.find(out.type);
    if (s != declarations_->structures.end()) structure = &s->second;
  }
  auto m = structure ? structure->members.find(member) : decltype(structure->members.end()){};
  if (!structure || out.dimensions > 0 || m == structure->members.end()) {
    out.op.reset();
    return FailAt(TOLV_INVALID_REFERENCE,
                  "'" + std::string(member) + "' is no member of " +
                      (structure ? std::string(out.type) : "a structure"));
  }
  at_ = stop;
  const ILTextType* t = FindILTextType(m->second.type);
  int bytes = t && t->bytes ? t->bytes : 1;
  if (!t)
    if (auto inner = declarations_->structures.find(m->second.type);
        inner != declarations_->structures.end())
      bytes = static_cast<int>(inner->second.bytes);
  // An element of an array member, by a constant subscript: the member
  // that lies there.
  std::uint32_t offset = m->second.offset;
  BYTE bit = m->second.bit;
  // An array member named whole, where a size query measures it: its
  // elements.
  const bool whole = m->second.count > 1 && wholeArrayMember_ &&
                     (at_ >= word_.size() || word_[at_] != '[');
  if (m->second.count > 1 && !whole) {
    const std::size_t close = word_.find(']', at_);
    long long subscript = 0;
    const std::string bad =
        "'" + std::string(member) + "' is an array member: name one element by a constant "
        "subscript below " + std::to_string(m->second.count) + " in '" + std::string(word_) + "'";
    if (at_ >= word_.size() || word_[at_] != '[' || close == std::string::npos) {
      out.op.reset();
      return FailAt(TOLV_INVALID_REFERENCE, bad);
    }
    const std::string_view text = word_.substr(at_ + 1, close - at_ - 1);
    if (!Number(text, 0, m->second.count - 1, subscript)) {
      const bool literal = LiteralForm(text) && IntegerValue(text, "subscript", subscript);
      if (!literal || subscript < 0 || subscript >= m->second.count) {
        out.op.reset();
        return FailAt(TOLV_INVALID_REFERENCE, bad);
      }
    }
    at_ = close + 1;
    if (t && t->bytes == 0) {
      offset += static_cast<std::uint32_t>((bit + subscript) / 8);
      bit = static_cast<BYTE>((bit + subscript) % 8);
    } else {
      offset += static_cast<std::uint32_t>(subscript * bytes);
    }
  }
  std::unique_ptr<EILOperand> access = NewOperand(
      out.op->GetVarIndex(), t ? t->typeCode : kStructureTypeCode, t ? t->dataType : DT_STRUCTURE);
  if (members_)
    (*members_)[access.get()] = {
        std::string(out.type), std::string(word_.substr(stop - member.size(), at_ - (stop - member.size())))};
  access->SetText(word_);
  access->SetStructureMember(out.op.release());  // the IL data model's operand owns it
  access->SetMemberPlace(offset, bit);
  access->SetElementSizes(bytes, bytes);
  out.op = std::move(access);
  out.type = m->second.type;
  out.elementary = t;
  if (whole) {
    out.op->SetArrayDimensions(1, static_cast<WORD>(m->second.count), 0);
    out.dimensions = 1;
    out.first = static_cast<WORD>(m->second.count);
  }
  return true;
}

bool ILTextReader::Path(Typed& out, int depth) {
  // PATH -> NAME { '[' INDEX {',' INDEX} ']' | '.' MEMBER }
  if (depth > kMaxNesting)
    return FailAt(TOLV_12604_VIA_TOO_COMPLEX,
                  "expression nests too deep (limit is " + std::to_string(kMaxNesting) + ")");
  if (at_ >= word_.size() || !IsNameStart(word_[at_]))
    return FailAt(TOLV_INVALID_REFERENCE, "expected a name in '" + std::string(word_) + "'");
  std::size_t end = at_;
  while (end < word_.size() && IsNameChar(word_[end])) ++end;
  const std::string_view root = word_.substr(at_, end - at_);
  const DeclaredName found = Declared(root);
  if (!Named(root, found, out)) return false;
  if (end + 1 < word_.size() && word_[end] == '.' && IsNameStart(word_[end + 1]) && found.parameter)
    return ParameterChain(out, end);
  // An element of a block parameter by a constant subscript (Pa[2]): the
  // parameter's reference with its element index, as a ladder cell's
  // (ParameterElementReference); nothing follows it.
  if (end < word_.size() && word_[end] == '[' && found.parameter && !found.variable) {
    const std::size_t close = word_.find(']', end);
    HVARINDEX reference = 0;
    const long refusal =
        close == std::string::npos || close + 1 != word_.size() || depth > 0 || indirect_
            ? TOLV_INVALID_REFERENCE
            : ParameterElementReference(*declarations_, *found.parameter,
                                        word_.substr(end + 1, close - end - 1), false, reference);
    if (refusal) {
      out.op.reset();
      return FailAt(refusal, "'" + std::string(word_) +
                                 "' names no element of the block parameter " + std::string(root));
    }
    const ILTextType* t = out.elementary;
    out.op = NewOperand(reference, t->typeCode, t->dataType);
    out.op->SetText(word_);
    out.op->SetElementSizes(t->bytes, t->bytes);
    out.manyElements = false;
    at_ = word_.size();
    return true;
  }
  if (depth == 0 && indirect_) {
    out.op->SetVarIndex(out.op->GetVarIndex() | kVarIndexIndirect);
    indirect_ = false;
  }
  at_ = end;
  int steps = 0;
  while (at_ < word_.size() && (word_[at_] == '[' || word_[at_] == '.')) {
    if (++steps > kMaxNesting) {
      out.op.reset();
      return FailAt(TOLV_12604_VIA_TOO_COMPLEX,
                    "too many indices and members (limit is " + std::to_string(kMaxNesting) + ")");
    }
    if (word_[at_] == '[') {
      if (!Indices(out, depth)) return false;
      continue;
    }
    if (at_ + 1 < word_.size() && IsDigit(word_[at_ + 1]))
      break;  // a bit of the word: the caller's
    if (!Member(out)) return false;
  }
  return true;
}

bool ILTextReader::Expression(std::string_view word, Typed& out) {
  // EXPR -> ['@'] PATH ['.' BIT]
  word_ = word;
  at_ = 0;
  indirect_ = !word_.empty() && word_[0] == '@';
  if (indirect_) ++at_;
  if (!Path(out, 0)) return false;
  // An element or member made last holds the word already.
  if (const std::string& text = out.op->GetText().str(); !SameText(text, word))
    out.op->SetText(word);
  if (at_ < word_.size() && word_[at_] == '.') {
    long long bit = 0;
    const ILTextType* t = out.elementary;
    const long refusal =
        !Number(word_.substr(at_ + 1), 0, 31, bit)
            ? TOLV_INVALID_REFERENCE
            : BitOfOperandRefusal(t ? t->dataType : -1, out.dimensions > 0 || out.manyElements, bit);
    if (refusal == TOLV_INVALID_REFERENCE) {
      out.op.reset();
      return FailAt(TOLV_INVALID_REFERENCE, "bad bit reference in '" + std::string(word) + "'");
    }
    if (refusal != 0) {
      out.op.reset();
      return FailAt(TOLV_BIT_REFERENCE_OUT_OF_RANGE,
                    "bit " + std::to_string(bit) + " lies outside '" +
                        std::string(word.substr(0, at_)) + "'");
    }
    HVariableModifier modifier;
    modifier.bitNumber = static_cast<int>(bit);
    out.op->SetVarIndex(out.op->GetVarIndex() | kVarIndexModifier);
    out.op->SetModifier(modifier);
    out.op->SetExpectedType(DT_BIT);
    out.type = kBoolType->name;
    out.elementary = kBoolType;
    at_ = word_.size();
  }
  if (at_ != word_.size()) {
    out.op.reset();
    return FailAt(TOLV_INVALID_REFERENCE, "unexpected '" + std::string(word_.substr(at_)) +
                                              "' in '" + std::string(word) + "'");
  }
  return true;
}

// Whether op names an array or a structure whole: the one rule of both
// roads (evesk_slotvalue.h).
bool WholeArray(const EILOperand* op) { return ILOperandIsWholeArray(op); }
bool WholeStructure(const EILOperand* op) { return ILOperandIsWholeStructure(op); }

// The constant of a literal of the elementary type t read as value.
std::unique_ptr<EConstant> LiteralConstant(const ILTextType* t, std::uint64_t value) {
  const int size = t->bytes ? t->bytes : 1;
  std::uint64_t bits = value;
  if (size < 8) bits &= (1ull << (8 * size)) - 1;
  auto c = std::make_unique<EConstant>(bits, size,
                                       t->dataType == DT_REAL    ? 4
                                       : t->dataType == DT_LREAL ? 9
                                                                 : 0,
                                       t->dataType == DT_INT || t->dataType == DT_DINT);
  c->SetConstantType(t->typeCode);
  c->SetIndexType(t->indexType);
  return c;
}

// The value of a plain decimal (1 to 9 digits, the first not 0 unless it
// is the only one); -1 for any other text.
long long PlainDecimal(std::string_view digits) {
  if (digits.empty() || digits.size() > 9 || (digits[0] == '0' && digits.size() > 1)) return -1;
  long long v = 0;
  for (const char c : digits) {
    if (!IsDigit(c)) return -1;
    v = 10 * v + (c - '0');
  }
  return v;
}

bool ILTextReader::Literal(std::string_view word, std::unique_ptr<ELogic>& constant,
                           unsigned long context) {
  // LITERAL -> TYPE '#' VALUE | ('T' | 'TIME') '#' DURATION | VALUE
  constant.reset();
  const std::size_t hash = word.find('#');
  // Most literals are plain decimals of an integer or bit-string type (or
  // of none: an INT, a DINT beyond) within the type's signed range: their
  // value is the number itself, as the general reading below finds it.
  if (const long long plain =
          PlainDecimal(hash == std::string::npos ? word : word.substr(hash + 1));
      plain >= 0) {
    const ILTextType* t = hash == std::string::npos
                              ? &kTypes[plain <= INT16_MAX ? kIntType : kDintType]
                              : FindILTextType(word.substr(0, hash));
    if (t && t->bytes > 0 && t->dataType != DT_REAL && t->dataType != DT_LREAL &&
        (t->bytes == 8 || plain < (1ll << (8 * t->bytes - 1)))) {
      constant = LiteralConstant(t, static_cast<std::uint64_t>(plain));
      return true;
    }
  }
  const std::string prefix = hash == std::string::npos ? std::string() : Upper(word.substr(0, hash));
  const std::string value(hash == std::string::npos ? word : word.substr(hash + 1));
  const ILTextType* t = hash == std::string::npos ? nullptr : FindILTextType(prefix);
  const auto classOf = [](const ILTextType* type) {
    switch (type->dataType) {
      case DT_BIT:
        return IecLiteralClass::kBool;
      case DT_INT:
      case DT_DINT:
        return IecLiteralClass::kSigned;
      case DT_UINT:
        return IecLiteralClass::kUnsigned;
      case DT_REAL:
      case DT_LREAL:
        return IecLiteralClass::kReal;
      default: return IecLiteralClass::kBitString;
    }
  };
  ETypedConstant k;
  std::string why;
  bool ok = false;
  if (t) {
    ok = ReadIecLiteral(value, classOf(t), t->bytes, k, why);
  } else if (prefix == "T" || prefix == "TIME") {
    // A duration is held in milliseconds in a DINT.
    t = FindILTextType("DINT");
    ok = ReadIecLiteral(value, IecLiteralClass::kDuration, 4, k, why);
  } else if (hash != std::string::npos && prefix != "2" && prefix != "8" && prefix != "16") {
    const std::string_view base = IsSignChar(prefix[0]) ? std::string_view(prefix).substr(1) : "";
    return FailAt(TOLV_CONSTANT_WRONG_TYPE,
                  "'" + std::string(word) + "' is no literal: " +
                      (base == "2" || base == "8" || base == "16"
                           ? std::string("a based literal takes no sign")
                           : "'" + std::string(word.substr(0, hash)) + "' is no type"));
  } else {
    const std::string whole(word);
    if (SameUpper(word, "TRUE") || SameUpper(word, "FALSE")) {
      t = FindILTextType("BOOL");
      ok = ReadIecLiteral(whole, IecLiteralClass::kBool, 0, k, why);
    } else if (hash == std::string::npos && word.find('.') != std::string::npos) {
      // A real without a type: a REAL where the operator takes one, else an
      // LREAL.
      t = FindILTextType(context == IL_TYPE_REAL ? "REAL" : "LREAL");
      ok = ReadIecLiteral(whole, IecLiteralClass::kReal, t->bytes, k, why);
    } else {
      // An integer without a type: the first of INT, DINT and DWORD that
      // holds it (its slot then takes it when the value fits the slot).
      for (const char* name : {"INT", "DINT", "DWORD"}) {
        t = FindILTextType(name);
        if ((ok = ReadIecLiteral(whole, classOf(t), t->bytes, k, why))) break;
      }
      if (!ok)
        return FailAt(TOLV_CONSTANT_WRONG_TYPE,
                      "'" + std::string(word) +
                          (why == "the value does not fit"
                               ? "' fits no integer type (INT, DINT, DWORD)"
                               : why == "no literal" ? "' is no literal" : "' is no literal: " + why));
    }
  }
  if (!ok)
    return FailAt(TOLV_CONSTANT_WRONG_TYPE,
                  "'" + std::string(word) + "' is no " +
                      (t ? std::string(t->name) + " " : std::string()) + "literal: " + why);
  constant = LiteralConstant(t, k.Value());
  return true;
}

template <typename Where>
bool ILTextReader::TypeFits(const ILTextType* own, int place, std::string_view word,
                            const Where& where) {
  if (!own || !SlotTypesDiffer(own->dataType, place)) return true;
  return FailAt(TOLV_FORMAL_PARM_TYPE_MISMATCH,
                SlotTypeMismatchText(std::string(word), own->dataType, where(), place));
}

template <typename Where>
bool ILTextReader::FitsSlot(std::unique_ptr<ELogic>& constant, int slot, std::string_view word,
                            const Where& where) {
  auto* c = DYNAMIC_DOWNCAST(EConstant, constant.get());
  if (slot < 0 || !c) return true;
  const SlotValue value =
      SlotValueOfBits(c->GetData(), c->GetSize(), c->GetFormat(), c->IsSigned());
  std::uint64_t bits = 0;
  int width = 0;
  // TRUE, FALSE and BOOL# name a BOOL: no number of another type.
  const SlotFit fit = c->GetConstantType() == IL_TYPE_BOOL && slot != DT_BOOL
                          ? SlotFit::kWrongType
                          : FitSlotValue(slot, value, bits, width);
  if (fit == SlotFit::kFits) return true;
  constant.reset();
  return FailAt(TOLV_CONSTANT_WRONG_TYPE,
                "'" + std::string(word) + "' " +
                    (fit == SlotFit::kWrongType ? "is no " : "does not fit ") +
                    (fit == SlotFit::kWrongType ? SlotTypeName(slot) + " value for " : "") +
                    where() + (fit == SlotFit::kInexact ? ": a REAL holds it only rounded" : ""));
}

// The IL type code of the elementary slot of a data type; 0 for none.
unsigned long TypeCodeOfSlot(int slot) {
  for (const ILTextType& t : kTypes)
    if (DataTypeOfILTypeCode(t.typeCode) == slot) return t.typeCode;
  return 0;
}

// An operator of type code type as messages name it ("the INT operator").
std::string OperatorPlace(unsigned long type) {
  return "the " + SlotTypeName(ILSlotOfDataType(DataTypeOfILTypeCode(type))) + " operator";
}

// The elementary type of an operator's or temporary's type code; null for
// a code that names none (0, 3, 512, ...: no bit of the table, or more
// than one).
const ILTextType* TypeOfCode(long long code) {
  for (const ILTextType& t : kTypes)
    if (static_cast<long long>(t.typeCode) == code) return &t;
  return nullptr;
}

// Why a type code names no type, for a refusal: the codes that do.
std::string NoTypeText(std::string_view code) {
  std::string text = "the type code " + std::string(code) + " names no type (";
  // The codes are bits: 1 to 256 in order.
  for (unsigned long bit = IL_TYPE_BOOL; bit <= IL_TYPE_LREAL; bit <<= 1)
    if (const ILTextType* t = TypeOfCode(static_cast<long long>(bit)))
      text += std::to_string(bit) + " " + t->name + (bit == IL_TYPE_LREAL ? ")" : ", ");
  return text;
}

bool ILTextReader::IntegerValue(std::string_view text, const std::string& what,
                                long long& value) {
  if (Number(text, INT64_MIN, INT64_MAX, value)) return true;
  std::unique_ptr<ELogic> constant;
  if (!LiteralForm(text)) return FailAt(TOLV_CONSTANT_WRONG_TYPE, "'" + std::string(text) + "' is no " + what);
  if (!Literal(text, constant)) return false;
  auto* c = DYNAMIC_DOWNCAST(EConstant, constant.get());
  const SlotValue v = c ? SlotValueOfBits(c->GetData(), c->GetSize(), c->GetFormat(), c->IsSigned())
                        : SlotValue::Real(0);
  if (v.real || v.aboveInt64 || (c && c->GetConstantType() == IL_TYPE_BOOL))
    return FailAt(TOLV_CONSTANT_WRONG_TYPE, "'" + std::string(text) + "' is no " + what);
  value = v.integer;
  return true;
}

bool ILTextReader::Argument(std::string_view word, std::unique_ptr<ELogic>& argument,
                           unsigned long context, const ILTextType** own) {
  argument.reset();
  if (own) *own = nullptr;
  // A pin left open, '_' or '-': an operand of no type, never dropped
  // (the arguments after it would take its place); the compile writes it
  // as the pin's open form or refuses it, as the ladder's open pin.
  if (IsKeyword(word, "-") || IsKeyword(word, "_")) {
    std::unique_ptr<EILOperand> none = NewOperand(0, 0, 0);
    none->SetText(std::string(word).c_str());
    argument = std::move(none);
    return true;
  }
  if (IsLiteralWord(word)) return Literal(word, argument, context);
  Typed typed;
  if (!Expression(word, typed)) return false;
  // An indirect operand is of no type its pointer's declaration gives.
  if (own && typed.dimensions == 0 && word[0] != '@') *own = typed.elementary;
  argument = std::move(typed.op);
  return true;
}

// ---- items ---------------------------------------------------------------------------

bool ILTextReader::Operand(const Words& w, std::size_t at, unsigned long type,
                           std::unique_ptr<ELogic>& operand) {
  operand.reset();
  if (at == w.size()) return true;
  const std::string_view kind = w[at];
  const std::size_t args = w.size() - at - 1;
  column_ = columns_[at];
  long long a = 0, b = 0;
  if (IsKeyword(kind, "const") || IsKeyword(kind, "var") || IsKeyword(kind, "temp") ||
      IsKeyword(kind, "label")) {
    // An 8-byte constant takes every value of its bytes, unsigned ones
    // above INT64_MAX too.
    std::uint64_t above = 0;
    const bool unsignedEight = IsKeyword(kind, "const") && args == 2 &&
                               !Number(w[at + 1], INT64_MIN, INT64_MAX, a) &&
                               UnsignedNumber(w[at + 1], above) && Number(w[at + 2], 8, 8, b);
    if (unsignedEight) a = static_cast<long long>(above);
    if (IsKeyword(kind, "const") && args == 2 &&
        (unsignedEight || Number(w[at + 1], INT64_MIN, INT64_MAX, a)) && Number(w[at + 2], 1, 8, b)) {
      if (currentOp_ == IL_OP_ST)
        return FailAt(TOLV_CONSTANT_CANT_BE_OUTPUT, "a constant cannot take a store");
      // The value must fit its bytes (signed or unsigned), a BOOL's be 0 or 1.
      column_ = columns_[at + 2];
      if (b != 1 && b != 2 && b != 4 && b != 8)
        return FailAt(TOLV_CONSTANT_WRONG_TYPE,
                      "a constant has 1, 2, 4 or 8 bytes, not " + std::string(w[at + 2]));
      column_ = columns_[at + 1];
      const long long low = b == 8 ? INT64_MIN : -(1ll << (8 * b - 1));
      const long long high = b == 8 ? INT64_MAX : (1ll << (8 * b)) - 1;
      if (type == IL_TYPE_BOOL && a != 0 && a != 1)
        return FailAt(TOLV_CONSTANT_WRONG_TYPE,
                      "a BOOL constant is 0 or 1, not " + std::string(w[at + 1]));
      if (!unsignedEight && (a < low || a > high))
        return FailAt(TOLV_CONSTANT_WRONG_TYPE, "the constant " + std::string(w[at + 1]) +
                                                    " does not fit " + std::string(w[at + 2]) +
                                                    (b == 1 ? " byte" : " bytes"));
      // The constant holds the value written (signed when negative) and
      // must fit the operator's type.
      operand.reset(data::ILConstant(a, static_cast<int>(b), !unsignedEight && a < 0));
      const int slot = DataTypeOfILTypeCode(type);
      return FitsSlot(operand, slot, w[at + 1], [&] { return "the " + SlotTypeName(slot) + " operator"; });
    }
    if (IsKeyword(kind, "const") && args == 2 && Number(w[at + 2], 1, 8, b) &&
        w[at + 1].find_first_not_of("0123456789", w[at + 1][0] == '-' ? 1 : 0) ==
            std::string_view::npos &&
        w[at + 1].size() > 1) {
      // Digits beyond every value of 8 bytes.
      column_ = columns_[at + 1];
      return FailAt(TOLV_CONSTANT_WRONG_TYPE, "the constant " + std::string(w[at + 1]) +
                                                  " does not fit " + std::string(w[at + 2]) +
                                                  (b == 1 ? " byte" : " bytes"));
    }
    if ((IsKeyword(kind, "var") || IsKeyword(kind, "temp")) && args == 1 &&
        Number(w[at + 1], 0, 0xFFFFFF, a)) {
      column_ = columns_[at + 1];
      const std::string shown = std::string(kind) + " " + std::string(w[at + 1]);
      if (IsKeyword(kind, "temp")) {
        const auto live = liveTemps_.find(a);
        if (live == liveTemps_.end() || live->second.empty())
          return FailAt(TOLV_IL_TEMP_NOT_ALLOCATED,
                        "temp " + std::string(w[at + 1]) + " is not allocated");
        // A temporary holds the type it was allocated with: read or
        // written in another, the operator would take its bytes in the
        // other's width and meaning.
        const unsigned long allocated = live->second.back();
        if (TemporaryUseRefusal(static_cast<std::uint32_t>(allocated),
                                static_cast<std::uint32_t>(type)))
          return FailAt(TOLV_FORMAL_PARM_TYPE_MISMATCH,
                        SlotTypeMismatchText(shown, DataTypeOfILTypeCode(allocated),
                                             OperatorPlace(type), DataTypeOfILTypeCode(type)));
      }
      if (IsKeyword(kind, "var") && declarations_) {
        // The variable of that declaration index, read as its name is:
        // the same operand and the same checks.
        const auto named =
            std::find_if(declarations_->variables.begin(), declarations_->variables.end(),
                         [&](const auto& v) { return v.second.index == a; });
        if (named == declarations_->variables.end())
          return FailAt(TOLV_INVALID_REFERENCE,
                        "var " + std::string(w[at + 1]) + " names no declared variable");
        Typed typed;
        if (!Named(named->first, Declared(named->first), typed)) return false;
        typed.op->SetText(shown.c_str());
        return TypedOperand(typed, shown, type, operand);
      }
      auto typed = std::make_unique<EILOperand>(static_cast<HVARINDEX>(a) << 8, type);
      // The operator's elementary type is the operand's (a BOOL's bit mask).
      for (const ILTextType& t : kTypes)
        if (t.typeCode == type) typed->SetExpectedType(static_cast<EDataType>(t.dataType));
      typed->SetTemporaryMemory(IsKeyword(kind, "temp"));
      typed->SetSourcePosition(line_);
      typed->SetText((std::string(kind) + " " + std::string(w[at + 1])).c_str());
      operand = std::move(typed);
      return true;
    }
    if (IsKeyword(kind, "label") && args == 1) {
      // A label is the operand of a jump only.
      if (!IsJumpOperator(currentOp_))
        return FailAt(TOLV_MISSING_OR_INVALID_OPERAND,
                      "a label is no operand of operator " + std::to_string(currentOp_));
      column_ = columns_[at + 1];
      const int label = Label(w[at + 1]);
      if (label < 0) return false;
      operand.reset(data::ILLabelRef(label));
      return true;
    }
    if (args > 0) column_ = columns_[at + 1];
    return Fail("expected an operand: const VALUE SIZE, var N, temp N, label NAME or an expression");
  }
  if (args != 0) {
    column_ = columns_[at + 1];
    return Fail("expected an operand: const VALUE SIZE, var N, temp N, label NAME or an expression");
  }
  if (IsLiteralWord(kind)) {
    if (currentOp_ == IL_OP_ST)
      return FailAt(TOLV_CONSTANT_CANT_BE_OUTPUT,
                    "the constant " + std::string(kind) + " cannot take a store");
    const int slot = DataTypeOfILTypeCode(type);
    return Literal(kind, operand, type) &&
           FitsSlot(operand, slot, kind, [&] { return "the " + SlotTypeName(slot) + " operator"; });
  }
  Typed typed;
  if (!Expression(kind, typed)) return false;
  column_ = columns_[at];
  return TypedOperand(typed, kind, type, operand);
}

bool ILTextReader::TypedOperand(Typed& typed, std::string_view word, unsigned long type,
                                std::unique_ptr<ELogic>& operand) {
  // An array named whole is no value of an elementary operator (its first
  // element would be taken).
  if (WholeArray(typed.op.get()) && DataTypeOfILTypeCode(type) >= 0)
    return FailAt(TOLV_INVALID_REFERENCE,
                  "'" + std::string(word) + "' is an array: name one of its elements");
  // So is a structure named whole (its first bytes would be taken).
  if (WholeStructure(typed.op.get()) && DataTypeOfILTypeCode(type) >= 0)
    return FailAt(TOLV_INVALID_REFERENCE,
                  "'" + std::string(word) + "' is a structure: name one of its members");
  // A variable of another elementary type than the operator's would be
  // read or written in the operator's width and meaning.
  if (typed.dimensions == 0 && word[0] != '@' &&
      !TypeFits(typed.elementary, DataTypeOfILTypeCode(type), word,
                [&] { return OperatorPlace(type); }))
    return false;
  // The operator's type code is the operand's.
  if (!typed.op->GetArrayBase() && !typed.op->GetStructureMember()) typed.op->SetOperandType(type);
  operand = std::move(typed.op);
  return true;
}

bool ILTextReader::Condition(std::string_view word, unsigned long selector,
                             std::vector<CaseCondition>& conditions) {
  // CONDITION -> VALUE [ '..' VALUE ] ':' LABEL; VALUE: an integer literal
  const std::size_t colon = word.rfind(':');
  if (colon == std::string::npos)
    return Fail("expected LOW[..HIGH]:LABEL, not '" + std::string(word) + "'");
  const std::string_view values = word.substr(0, colon);
  const std::size_t dots = values.find("..");
  const int word0 = column_;
  const int type = DataTypeOfILTypeCode(selector);
  long long bounds[2] = {0, 0};
  for (const bool first : {true, false}) {
    if (!first && dots == std::string::npos) {
      bounds[1] = bounds[0];
      break;
    }
    const std::string_view text = dots == std::string::npos ? values
                                  : first                   ? values.substr(0, dots)
                                                            : values.substr(dots + 2);
    column_ = first ? word0 : word0 + static_cast<int>(dots) + 2;
    if (text.empty()) return Fail("bad CASE values '" + std::string(values) + "'");
    long long& v = bounds[first ? 0 : 1];
    if (!IntegerValue(text, "CASE value", v)) return false;
    // Each value is one the selector's type holds.
    std::uint64_t bits = 0;
    int width = 0;
    if (FitSlotValue(type, SlotValue::Integer(v), bits, width) != SlotFit::kFits)
      return FailAt(TOLV_CONSTANT_WRONG_TYPE, "the CASE value " + std::string(text) +
                                                  " does not fit the " + SlotTypeName(type) +
                                                  " selector");
  }
  const long long low = bounds[0], high = bounds[1];
  column_ = word0;
  if (low > high) return Fail("bad CASE values '" + std::string(values) + "': " +
                              std::to_string(low) + " is above " + std::to_string(high));
  // A value is taken by one condition only.
  for (const CaseCondition& earlier : conditions)
    if (low <= earlier.high && earlier.low <= high)
      return FailAt(TOLV_IL_CASE_VALUE_TAKEN,
                    "the value " + std::to_string(std::max(low, earlier.low)) + " of '" +
                        std::string(values) + "' is taken already by '" + earlier.text +
                        "' at column " + std::to_string(earlier.column));
  const int label = Label(word.substr(colon + 1));
  if (label < 0) return false;
  conditions.push_back(CaseCondition{low, high, label, std::string(values), word0});
  return true;
}

bool ILTextReader::Call(const Words& w) {
  // call ID|BLOCK [ARG ...] [=> ARG ...]
  long long id = 0;
  column_ = columns_[1];
  const bool numeric = !w[1].empty() && (IsDigit(w[1][0]) || w[1][0] == '-');
  if (numeric && !Number(w[1], 0, 65535, id))
    return Fail("expected: call ID|BLOCK, not '" + std::string(w[1]) + "'");
  if (!numeric && !IsNameStart(w[1][0]))
    return Fail("expected: call ID|BLOCK, not '" + std::string(w[1]) + "'");
  const std::string blockName = numeric ? std::string() : std::string(w[1]);
  // Block names are compared ignoring case, as the project finds them.
  if (!numeric && declarations_ && SameUpper(blockName, Upper(declarations_->blockName)))
    return FailAt(TOLV_RECURSIVE_CALL, "the block " + blockName + " calls itself");
  auto owned = std::make_unique<EILInstruction>(numeric ? static_cast<MoxInstrId>(id) : kIdCall);
  EILInstruction* call = owned.get();
  std::size_t arrow = 2;
  while (arrow < w.size() && !IsKeyword(w[arrow], "=>")) ++arrow;
  call->ReserveIL(arrow - 2 + (numeric ? 0 : 1), arrow < w.size() ? w.size() - arrow - 1 : 0);
  int inputs = 0, outputs = 0;
  if (!numeric) {
    // Input 0 names the block by its place in the subroutine list.
    CStringArray* subs = block_->ControlText()->GetSubs();
    int place = -1;
    for (int i = 0; i < subs->GetSize(); ++i)
      if (subs->GetAt(i) == blockName.c_str()) place = i;
    if (place < 0) place = subs->Add(CString(blockName.c_str()));
    auto name = std::make_unique<EILOperand>(static_cast<HVARINDEX>(place) << 8, 13);
    name->SetText(blockName.c_str());
    name->SetSourcePosition(line_);
    PlaceWord(name.get(), columns_[1]);
    call->AddILInput(name.release());  // the instruction takes its operands raw and owns them
  }
  bool output = false;
  // The instruction called, asked once (null for a block).
  const HInstructionDefinition* definition =
      numeric ? SornGetInstructionDef(static_cast<MoxInstrId>(id)) : nullptr;
  for (std::size_t i = 2; i < w.size(); ++i) {
    column_ = columns_[i];
    if (IsKeyword(w[i], "=>")) {
      if (output) return Fail("a call has one '=>': call ID|BLOCK [ARG ...] [=> ARG ...]");
      output = true;
      continue;
    }
    if (output && !IsKeyword(w[i], "_") && !IsKeyword(w[i], "-") && IsLiteralWord(w[i]))
      return FailAt(TOLV_CONSTANT_CANT_BE_OUTPUT,
                    "the constant " + std::string(w[i]) + " cannot take an output");
    if ((output ? outputs : inputs) >= kMaxArguments)
      return Fail("too many arguments (limit is " + std::to_string(kMaxArguments) + ")");
    // A constant input of an instruction is a value of the input's type.
    const HInstructionDefinition* d = output ? nullptr : definition;
    const HOperandDetails* details = d ? d->GetInputOperandDetails(inputs) : nullptr;
    int slot = details && !details->m_sizeReference
                   ? ILSlotOfDataType(static_cast<int>(details->GetDataType()))
                   : -1;
    // A block's input: of the type its header gives (a plain real at a
    // REAL input is the REAL nearest it, as under a REAL operator).
    const ILTextType* blockInput = nullptr;
    if (!numeric && !output && declarations_)
      if (auto b = declarations_->blockInputTypes.find(blockName);
          b != declarations_->blockInputTypes.end() &&
          static_cast<std::size_t>(inputs) < b->second.size())
        blockInput = FindILTextType(b->second[static_cast<std::size_t>(inputs)]);
    if (blockInput) slot = ILSlotOfDataType(blockInput->dataType);
    // SIZEOF and the array sizes measure an array member named whole; a
    // function block's instance is held to its rule by the compile, as the
    // ladder's head is (a member chain there is no instance).
    wholeArrayMember_ = !output && numeric &&
                        (IsSizeQuery(static_cast<MoxInstrId>(id)) ||
                         (inputs == 0 && definition && definition->NeedsInstanceStructure()));
    std::unique_ptr<ELogic> argument;
    const ILTextType* own = nullptr;
    const bool read = Argument(w[i], argument, TypeCodeOfSlot(slot), &own);
    wholeArrayMember_ = false;
    if (!read) return false;
    // An array named whole is no value of an elementary pin.
    {
      const HOperandDetails* at =
          !definition ? nullptr
          : output    ? definition->GetOutputOperandDetails(outputs)
                      : details;
      // (MOVE_FLAT's flat area is a WORD array named whole, as the ladder
      // takes it: its call is refused as a whole by the compile, 12586.)
      const bool flatArea = !output && definition && definition->GetInstID() == kIdMoveFlatToStruct;
      if (at && !flatArea && !at->m_sizeReference && !at->ArrayLengthCheckBasedOnLen() &&
          !at->ArrayLengthCheckBasedOnBitLen() && !at->ArrayLengthCheckBasedOnParam() &&
          at->IsLengthMultiplerRequired() == 0 &&
          ILSlotOfDataType(static_cast<int>(at->GetDataType())) >= 0 &&
          WholeArray(DYNAMIC_DOWNCAST(EILOperand, argument.get())))
        return FailAt(TOLV_INVALID_REFERENCE,
                      "'" + std::string(w[i]) + "' is an array: name one of its elements");
      if (at && !at->m_sizeReference && !at->ArrayLengthCheckBasedOnLen() &&
          !at->ArrayLengthCheckBasedOnBitLen() && !at->ArrayLengthCheckBasedOnParam() &&
          at->IsLengthMultiplerRequired() == 0 &&
          ILSlotOfDataType(static_cast<int>(at->GetDataType())) >= 0 &&
          id != kIdMoveStructToFlat && id != kIdMoveFlatToStruct &&  // their flat side
          WholeStructure(DYNAMIC_DOWNCAST(EILOperand, argument.get())))
        return FailAt(TOLV_INVALID_REFERENCE,
                      "'" + std::string(w[i]) + "' is a structure: name one of its members");
    }
    // A variable at a pin of another elementary type than its own.
    const HOperandDetails* pin =
        !definition                 ? nullptr
        : output                    ? definition->GetOutputOperandDetails(outputs)
        : details && !details->m_sizeReference ? details
                                    : nullptr;
    // An in/out pin is read and written in its type: held to it as well.
    if (pin &&
        !TypeFits(own, static_cast<int>(pin->GetDataType()), w[i], [&] {
          return std::string(output ? "output " : "input ") + pin->GetIdentifier() + " (" +
                 SlotTypeName(ILSlotOfDataType(static_cast<int>(pin->GetDataType())) ) + ") of " +
                 std::string(w[1]);
        }))
      return false;
    // A constant where the input's row takes none is the compile's to
    // refuse (13073, as the ladder's cell), before any value check.
    if (d && !(details && BoxRowRefusal(*details, RowForm::kConstant))) {
      if (!FitsSlot(argument, slot, w[i], [&] {
            return "input " + std::string(details ? details->GetIdentifier() : "") + " (" +
                   SlotTypeName(slot) + ") of " + std::string(w[1]);
          })) {
        return false;
      }
    }
    PlaceWord(argument.get(), columns_[i]);
    if (output) {
      call->AddILOutput(argument.release());
      ++outputs;
    } else {
      call->AddILInput(argument.release());
      ++inputs;
    }
  }
  // The argument count the callee takes.
  int wantIn = -1, wantOut = -1;
  if (numeric) {
    if (const HInstructionDefinition* d = definition; d && d->IsSupportedInIL()) {
      wantIn = d->GetInputOperandCount();
      wantOut = d->GetOutputOperandCount();
    }
  } else if (declarations_) {
    if (auto b = declarations_->blocks.find(blockName); b != declarations_->blocks.end()) {
      wantIn = b->second.first;
      wantOut = b->second.second;
    }
  }
  column_ = columns_[1];
  if ((wantIn >= 0 && inputs != wantIn) || (wantOut >= 0 && outputs > wantOut))
    return FailAt(TOLV_WRONG_NUMBER_PARAMS,
                  "wrong number of arguments for " + std::string(w[1]) + ": " + std::to_string(inputs) +
                      " inputs and " + std::to_string(outputs) + " outputs, it takes " +
                      std::to_string(wantIn) + " and at most " + std::to_string(wantOut));
  Place(call);
  if (places_) places_->back().second.calleeColumn = columns_[1];
  block_->ListContent()->GetDataList()->AddItem(owned.release());
  return true;
}

bool ILTextReader::CaseItem(const Words& w) {
  // case TYPE DEFAULT [LOW[..HIGH]:LABEL ...]
  long long type = 0;
  if (w.size() < 3 || !Number(w[1], 0, 0xFFFFFFFFll, type)) {
    column_ =
        WrongWord(w, {[&](std::string_view x) { return Number(x, 0, 0xFFFFFFFFll, type); }}, 3);
    return Fail("expected: case TYPE DEFAULT [LOW[..HIGH]:LABEL ...]");
  }
  column_ = columns_[1];
  if (type != IL_TYPE_INT && type != IL_TYPE_UINT && type != IL_TYPE_DINT)
    return FailAt(TOLV_IL_CASE_SELECTOR_TYPE,
                  "a CASE selector has the type code 16, 32 or 64, not " + std::string(w[1]));
  column_ = columns_[2];
  const int fallback = Label(w[2]);
  if (fallback < 0) return false;
  std::vector<CaseCondition> conditions;
  for (std::size_t i = 3; i < w.size(); ++i) {
    column_ = columns_[i];
    if (!Condition(w[i], static_cast<unsigned long>(type), conditions)) return false;
  }
  // The code takes the conditions in ascending order; the order they are
  // written in changes nothing of what a CASE does, as none overlap.
  std::stable_sort(conditions.begin(), conditions.end(),
                   [](const CaseCondition& a, const CaseCondition& b) { return a.low < b.low; });
  auto owned = std::make_unique<EILConditionList>(fallback);
  EILConditionList* list = owned.get();
  Place(il_.Case(static_cast<unsigned long>(type), owned.release()));  // the list owns it from here
  for (const CaseCondition& c : conditions) list->AddCondition(c.low, c.high, c.label);
  return true;
}

bool ILTextReader::Item(const Words& w) {
  if (++items_ > kMaxItems)
    return Fail("too many items (limit is " + std::to_string(kMaxItems) + ")");
  const std::string_view key = w[0];
  itemColumn_ = columns_[0];
  column_ = itemColumn_;
  long long id = 0, type = 0, n = 0;
  if (w.size() == 1 && key.size() > 1 && key.back() == ':') {
    const std::string_view name = key.substr(0, key.size() - 1);
    if (const auto known = labels_.find(name); known != labels_.end() && known->second.placed)
      return FailAt(TOLV_MULTI_DEF_LABEL_OR_ENDMCR,
                    "the label '" + std::string(name) + "' is placed twice");
    LabelState* label = LabelNamed(name);
    if (!label) return false;
    label->placed = true;
    label->referenced = false;
    Place(il_.Label(label->index));
    return true;
  }
  if (IsKeyword(key, "op")) {
    if (w.size() < 3 || !Number(w[1], -kMaxOperatorId - 1, kMaxOperatorId, id) ||
        !Number(w[2], 0, 0xFFFFFFFFll, type)) {
      column_ = WrongWord(w, {[&](std::string_view x) {
                                return Number(x, -kMaxOperatorId - 1, kMaxOperatorId, id);
                              },
                              [&](std::string_view x) { return Number(x, 0, 0xFFFFFFFFll, type); }});
      return Fail("expected: op ID TYPE [OPERAND]");
    }
    // A temporary is allocated and released by its own items, whose
    // number and type the reader keeps: the same operators written here
    // would pass it by.
    if (id == IL_OP_TEMP_ALLOCATE || id == IL_OP_TEMP_RELEASE) {
      column_ = columns_[1];
      return Fail("operator " + std::string(w[1]) + " is written " +
                  (id == IL_OP_TEMP_ALLOCATE ? "alloc N TYPE" : "release N TYPE"));
    }
    // An operator's type code names one type of the table: any other
    // would be read as no type, which every operand passes.
    if (!TypeOfCode(type)) {
      column_ = columns_[2];
      return Fail(NoTypeText(w[2]));
    }
    currentOp_ = id;
    std::unique_ptr<ELogic> operand;
    if (!Operand(w, 3, static_cast<unsigned long>(type), operand)) return false;
    if (w.size() > 3) PlaceWord(operand.get(), columns_[3]);
    // The list's operator owns its operand from here.
    Place(il_.Op(static_cast<int>(id), static_cast<unsigned long>(type), operand.release()));
    return true;
  }
  if (IsKeyword(key, "jump")) {
    if (w.size() != 3 || !Number(w[1], -kMaxOperatorId - 1, kMaxOperatorId, id)) {
      column_ = WrongWord(w, {[&](std::string_view x) {
        return Number(x, -kMaxOperatorId - 1, kMaxOperatorId, id);
      }}, 3);
      return Fail("expected: jump ID LABEL");
    }
    // A label is the operand of a jump alone: under another operator it
    // would be read as the variable of its index (jump 1 L a load).
    if (!IsJumpOperator(id)) {
      column_ = columns_[1];
      return Fail("jump takes a jump operator (" + std::to_string(IL_OP_CONTROL_FIRST) + " to " +
                  std::to_string(IL_OP_CONTROL_FIRST + 4) + "), not " + std::string(w[1]));
    }
    column_ = columns_[2];
    const int label = Label(w[2]);
    if (label < 0) return false;
    Place(il_.Jump(static_cast<int>(id), label));
    return true;
  }
  if (IsKeyword(key, "return")) {
    if (w.size() != 1) {
      column_ = columns_[1];
      return Fail("expected: return (it takes no operand)");
    }
    Place(il_.Op(IL_OP_RETURN, 0));
    return true;
  }
  if (IsKeyword(key, "alloc") || IsKeyword(key, "release")) {
    if (w.size() != 3 || !Number(w[1], 0, 0xFFFFFF, n) || !Number(w[2], 0, 0xFFFFFFFFll, type)) {
      column_ = WrongWord(w, {[&](std::string_view x) { return Number(x, 0, 0xFFFFFF, n); },
                              [&](std::string_view x) { return Number(x, 0, 0xFFFFFFFFll, type); }},
                          3);
      return Fail("expected: " + std::string(key) + " N TYPE");
    }
    // A temporary has the size of its type: one of the table.
    if (!TypeOfCode(type)) {
      column_ = columns_[2];
      return Fail(NoTypeText(w[2]));
    }
    std::vector<unsigned long>& live = liveTemps_[n];
    if (IsKeyword(key, "alloc")) {
      // Allocated again while live, the newer one is named until it is
      // released (the allocator's rule).
      live.push_back(static_cast<unsigned long>(type));
      Place(il_.Allocate(static_cast<int>(n), static_cast<unsigned long>(type)));
    } else {
      column_ = columns_[1];
      if (live.empty())
        return FailAt(TOLV_IL_TEMP_NOT_ALLOCATED, "temp " + std::string(w[1]) + " is not allocated");
      // A release names the temporary as it was allocated.
      if (live.back() != static_cast<unsigned long>(type)) {
        column_ = columns_[2];
        return FailAt(TOLV_FORMAL_PARM_TYPE_MISMATCH,
                      "temp " + std::string(w[1]) + " is allocated as " +
                          TypeOfCode(static_cast<long long>(live.back()))->name + ", not " +
                          TypeOfCode(type)->name);
      }
      live.pop_back();
      Place(il_.Release(static_cast<int>(n), static_cast<unsigned long>(type)));
    }
    return true;
  }
  if (IsKeyword(key, "case")) return CaseItem(w);
  if (IsKeyword(key, "call")) {
    if (w.size() < 2) return Fail("expected: call ID");
    return Call(w);
  }
  return Fail("unknown item '" + std::string(key) + "'");
}

int ILTextReader::WrongWord(const Words& w,
                            std::initializer_list<std::function<bool(std::string_view)>> checks,
                            std::size_t words) {
  // The first word that fails its check; past the last word when the item
  // is short; the first extra word when it is long.
  std::size_t i = 1;
  for (const auto& check : checks) {
    if (i >= w.size()) return EndColumn(w);
    if (!check(w[i])) return columns_[i];
    ++i;
  }
  if (words && w.size() > words) return columns_[words];
  return w.size() < words ? EndColumn(w) : columns_[0];
}

bool ILTextReader::CheckLabelsPlaced() {
  // The first of them in the text (no two are first referred to at one
  // place).
  const std::pair<const std::string, LabelState>* first = nullptr;
  for (const auto& l : labels_) {
    if (!l.second.referenced) continue;
    const ILTextPlace& at = l.second.first;
    if (!first || at.line < first->second.first.line ||
        (at.line == first->second.first.line && at.column < first->second.first.column))
      first = &l;
  }
  if (!first) return true;
  line_ = first->second.first.line;
  column_ = first->second.first.column;
  return FailAt(TOLV_LABEL_NOT_DECLARED, "the label '" + first->first + "' is never placed");
}

bool ILTextReader::Read(const std::string& text) {
  if (text.size() > kMaxTextBytes)
    return Fail("too large (limit is " + std::to_string(kMaxTextBytes) + " bytes)");
  IndexNames();
  // An item a line of some 18 bytes: the places' room made once, near enough,
  // and its pages at once.
  if (places_) {
    places_->reserve(places_->size() + text.size() / 16);
    platform::MakePagesPresent(places_->data() + places_->size(),
                               (places_->capacity() - places_->size()) * sizeof(ILTextPlaces::value_type));
  }
  Words w;
  lexical::Lines lines(text);
  for (std::string_view raw; lines.Next(raw);) {
    ++line_;
    if (raw.size() > kMaxLineBytes)
      return Fail("line too long (limit is " + std::to_string(kMaxLineBytes) + ")");
    w.clear();
    columns_.clear();
    // A comment starts at a '#' at the start of the line or after a blank,
    // the start of a word (a '#' inside a word belongs to a literal: INT#5,
    // 16#FF).
    lexical::SplitWords(raw, w, lexical::WordComment::kAtWordStart);
    for (const std::string_view word : w) columns_.push_back(lexical::Column(raw, word));
    if (!w.empty() && !Item(w)) return false;
  }
  return CheckLabelsPlaced();
}

}  // namespace

std::string UnreachableParameterText(std::string_view name, int place) {
  return std::string(name) + ", parameter " + std::to_string(place) +
         " of the block: the code of a block that is no function block references only its "
         "first seven parameters";
}

HVARINDEX ParameterReference(const ILTextDeclarations& declarations,
                             const ILTextParameter& parameter, int element) {
  HVARINDEX vi = 0;
  if (declarations.functionBlock)
    SornVarIndexInitForUDFB(vi, parameter.kind, parameter.id, element, 0);
  else
    SornVarIndexInitForPSB(vi, static_cast<std::int16_t>(parameter.position | (element << 8)), 0);
  return vi;
}

long ParameterElementReference(const ILTextDeclarations& declarations,
                               const ILTextParameter& parameter, std::string_view subscript,
                               bool ladder, HVARINDEX& reference) {
  reference = 0;
  const ILTextType* t = FindILTextType(parameter.type);
  const long long k = PlainDecimal(subscript);
  if (!t || t->bytes == 0 || k < 0) return TOLV_INVALID_REFERENCE;
  const long long element = k * LadderElementUnits(parameter.type) + 1;
  if (element > 255) return TOLV_INVALID_REFERENCE;  // the reference carries no such index
  reference = ParameterReference(declarations, parameter, static_cast<int>(element)) |
              (ladder ? kVarIndexNamedParameter : 0);
  return k >= parameter.length ? static_cast<long>(TOLV_PSB_INDEX_OUT_OF_RANGE) : 0;
}

int LadderElementUnits(const std::string& type) {
  const ILTextType* t = FindILTextType(type);
  return t && t->bytes == 4 ? 2 : t && t->bytes == 8 ? 4 : 1;
}

std::unique_ptr<HParamStructRef> ParameterMemberChain(const ILTextDeclarations& declarations,
                                                      const std::string& chain,
                                                      std::string* type, bool ladder) {
  std::vector<std::string> names;
  std::vector<long> subscripts;  // -1: none
  for (std::size_t from = 0;;) {
    const std::size_t dot = chain.find('.', from);
    std::string link = chain.substr(from, dot == std::string::npos ? std::string::npos : dot - from);
    long subscript = -1;
    if (const std::size_t open = link.find('['); open != std::string::npos) {
      const std::string digits = link.substr(open + 1, link.size() - open - 2);
      if (link.back() != ']' || digits.empty() || digits.size() > 5 ||
          !std::all_of(digits.begin(), digits.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }))
        return nullptr;
      subscript = std::stol(digits);
      link.erase(open);
    }
    if (link.empty()) return nullptr;
    names.push_back(link);
    subscripts.push_back(subscript);
    if (dot == std::string::npos) break;
    from = dot + 1;
  }
  // An array of structures as a parameter is not reached by a chain.
  if (subscripts[0] >= 0) return nullptr;
  const auto parameter = declarations.parameters.find(names[0]);
  if (parameter == declarations.parameters.end()) return nullptr;
  auto reference = std::make_unique<HParamStructRef>();
  reference->m_name = chain.c_str();
  _tagPARAM_STRUCT_REF_ENTRY link;
  link.kind = static_cast<std::uint8_t>(parameter->second.kind);
  link.id = static_cast<std::uint16_t>(parameter->second.id);
  link.structureType = declarations.blockName.c_str();
  reference->m_list.push_back(link);
  std::string current = parameter->second.type;
  int count = 1;  // the elements of the last link: an array member without its subscript
  for (std::size_t i = 1; i < names.size(); ++i) {
    // Each link is a member of the structure the link before names.
    link = _tagPARAM_STRUCT_REF_ENTRY{};
    link.kind = 2;
    link.id = kMissingMember;
    link.structureType = current.c_str();
    std::string next;
    if (auto s = declarations.structures.find(current); s != declarations.structures.end())
      if (auto m = s->second.members.find(names[i]);
          m != s->second.members.end() && subscripts[i] < m->second.count &&
          (subscripts[i] < 0 || m->second.count > 1)) {
        link.id = m->second.id;
        next = m->second.type;
        count = subscripts[i] < 0 ? m->second.count : 1;
        if (subscripts[i] > 0)
          link.elementIndex = static_cast<std::int16_t>(
              subscripts[i] * (ladder ? LadderElementUnits(next) : 1) + 1);
      }
    reference->m_list.push_back(link);
    current = next;
  }
  // The size queries of the reference (SIZEOF and the array sizes): one
  // element of the last link's type (a BOOL a bit), and its element count
  // when it is an array member named whole.
  const ILTextType* t = FindILTextType(current);
  const auto structure = declarations.structures.find(current);
  reference->m_elementSize = t ? (t->bytes ? t->bytes : 1)
                               : structure != declarations.structures.end()
                                     ? static_cast<int>(structure->second.bytes)
                                     : 0;
  reference->m_elementSizeInBits = t && t->bytes == 0;
  // The value of an elementary last link is of its type, as a member of a
  // variable is: the pins hold it to that type on both roads.
  reference->m_elementaryType = t && count <= 1 ? t->dataType : 0;
  if (count > 1) {
    reference->m_dimensionCount = 1;
    reference->m_dimension1 = static_cast<WORD>(count);
  }
  if (type) *type = current;
  return reference;
}

namespace {

// Makes the ladder declarations of an IL operand tree, each node answering
// what the IL's compile of the same operand reads from it.
class LadderOperandMaker {
 public:
  LadderOperandMaker(const ILTextDeclarations& declarations,
                     const std::map<const EILOperand*, std::pair<std::string, std::string>>& members,
                     LadderOperand& out)
      : declarations_(declarations), members_(members), out_(out) {}

  // The declaration of op; inner: op is the base of an outer element or
  // member (its group then closes with 1, as the IL's does).
  HVariable* Make(EILOperand* op, bool inner, std::string& why) {
    WORD first = 0, second = 0;
    const int dimensions = op->GetArrayDimensions(first, second);
    const bool isBool = op->GetOperandType() == IL_TYPE_BOOL;
    if (auto* base = DYNAMIC_DOWNCAST(EILOperand, op->GetArrayBase()); base && op->GetArrayIndex()) {
      auto reference = std::make_unique<HVariableIndexArrayRef>();
      reference->m_base = Make(base, true, why);
      if (!reference->m_base || !Index(op->GetArrayIndex(), reference->m_index, why)) return nullptr;
      reference->m_declIndex = Extended(reference->m_base);
      // The base is compiled in bits when its elements are BOOLs.
      reference->m_discreteKnown = true;
      reference->m_discrete = base->GetOperandType() == IL_TYPE_BOOL;
      reference->m_dimensionCheck = op->GetIndexCheck();
      reference->m_width = Width(op, inner);
      return Keep(std::move(reference), op, inner, dimensions, first, second, isBool);
    }
    if (auto* base = DYNAMIC_DOWNCAST(EILOperand, op->GetStructureMember())) {
      const auto names = members_.find(op);
      if (names == members_.end()) return Refuse(why, "a member without its name");
      auto reference = std::make_unique<HStructRef>();
      reference->m_base = Make(base, true, why);
      if (!reference->m_base) return nullptr;
      reference->m_declIndex = Extended(reference->m_base);
      reference->m_structureType = names->second.first.c_str();
      reference->m_memberName = names->second.second.c_str();
      reference->m_width = Width(op, inner);
      out_.places.push_back({names->second.first, names->second.second, op->GetMemberOffset(),
                             static_cast<BYTE>(isBool ? op->GetMemberBit() : 1)});
      return Keep(std::move(reference), op, inner, dimensions, first, second, isBool);
    }
    if (SornVarIndexIsPSBRef(op->GetVarIndex()) || SornVarIndexIsExtended(op->GetVarIndex()))
      return Refuse(why, "a parameter is no variable with elements or members here");
    auto leaf = std::make_unique<HVariable>();
    leaf->m_declIndex = op->GetVarIndex();
    return Keep(std::move(leaf), op, true, dimensions, first, second, isBool);
  }

 private:
  // The reference of an element or member: extended, over the variable
  // it belongs to.
  static HVARINDEX Extended(const HVariable* base) {
    return (base->m_declIndex & ~(kVarIndexIndirect | kVarIndexModifier)) | kVarIndexExtended;
  }
  static HVariable* Refuse(std::string& why, const char* what) {
    why = what;
    return nullptr;
  }

  // The index: a number, a plain variable or an element or member (its
  // chain made as any operand's; its size code as the IL's).
  bool Index(ELogic* index, HOperandData& data, std::string& why) {
    data.sizeCode = index->GetIndexType();
    if (auto* constant = DYNAMIC_DOWNCAST(EConstant, index);
        constant && index->GetClassType() == IL_CLASS_CONSTANT) {
      data.kind = HOperandData::kConstant;
      data.constant.SetSize(constant->GetSize());
      data.constant.SetData(constant->GetData());
      data.constant.SetSigned(true);
      return true;
    }
    auto* variable = DYNAMIC_DOWNCAST(EILOperand, index);
    const bool compound =
        variable && (variable->GetArrayBase() || variable->GetStructureMember());
    const bool chain = variable && !compound && SornVarIndexIsExtended(variable->GetVarIndex());
    if (!variable || (chain && !variable->GetExEntry())) {
      why = "an index is a number, a variable, an element or a member";
      return false;
    }
    WORD a = 0, b = 0;
    data.kind = HOperandData::kVariable;
    data.index = variable->GetVarIndex();
    data.isArray = variable->GetArrayDimensions(a, b) > 0;
    // An array named whole is no index: the IL's reader refuses an array
    // member so (13040), the compile a whole array variable (12601).
    if ((compound || chain) && data.isArray) {
      why = "an index is one value, not an array";
      return false;
    }
    if (compound) {
      // Its own group closes with its own width, as the IL's index does.
      data.compound = Make(variable, false, why);
      if (!data.compound) return false;
      data.index = data.compound->m_declIndex;
    } else if (chain) {
      // A member chain of a parameter: a copy the cell keeps.
      out_.nodes.push_back(std::make_unique<HParamStructRef>(*variable->GetExEntry()));
      data.compound = out_.nodes.back().get();
    }
    return true;
  }

  // The size the IL's compile writes for a BYTE element of word memory (a
  // word each, unless the element lies in a structure).
  int WordSize(EILOperand* op, int size) const {
    if (op->GetOperandType() != IL_TYPE_BYTE) return size;
    EILOperand* root = op;
    for (int depth = 0; root && depth <= kMaxOperandNesting; ++depth) {
      if (root->GetStructureMember()) return size;
      auto* below = DYNAMIC_DOWNCAST(EILOperand, root->GetArrayBase());
      if (!below) break;
      root = below;
    }
    return IsBitMemoryArea(Area(root)) ? size : 2 * size;
  }
  MoxMemoryRangeEnum Area(EILOperand* leaf) const {
    const int index = SornVarIndexGetSignedIndex(leaf->GetVarIndex());
    for (const auto& [name, v] : declarations_.variables)
      if (v.index == index) return v.area;
    return MOX_NONE;
  }
  // The width an element or member group closes with.
  int Width(EILOperand* op, bool inner) const {
    if (inner || SornVarIndexIsModifier(op->GetVarIndex())) return 1;
    return WordSize(op, op->GetBaseElementSize());
  }

  // Keeps node with op's sizes: an inner node the element size of one of
  // its elements as the IL writes it, the cell's own its own size (of one
  // element when it is an array) for SIZEOF.
  HVariable* Keep(std::unique_ptr<HVariable> node, EILOperand* op, bool inner, int dimensions,
                  WORD first, WORD second, bool isBool) {
    if (inner)
      node->m_elementSize = WordSize(op, op->GetElementSize());
    else
      node->m_elementSize = dimensions > 0 || !(op->GetArrayBase() || op->GetStructureMember())
                                ? op->GetElementSize()
                                : op->GetBaseElementSize();
    node->m_elementSizeInBits = isBool;
    if (isBool && !inner) node->m_elementSize = 1;
    node->m_dimensionCount = dimensions;
    node->m_dimension1 = first;
    node->m_dimension2 = second;
    node->m_typeCode = op->GetOperandType() == kStructureTypeCode ? DT_STRUCTURE : 0;
    // The cell's own value: of its elementary type, unless it is an array.
    if (!inner && dimensions == 0)
      node->m_elementaryType = std::max(0, DataTypeOfILTypeCode(op->GetOperandType()));
    node->m_name = op->GetText();
    out_.nodes.push_back(std::move(node));
    return out_.nodes.back().get();
  }

  const ILTextDeclarations& declarations_;
  const std::map<const EILOperand*, std::pair<std::string, std::string>>& members_;
  LadderOperand& out_;
};

}  // namespace

ReadResult ReadLadderOperand(const ILTextDeclarations& declarations, const std::string& word,
                             LadderOperand& operand) {
  ILTextReader reader(nullptr, &declarations, nullptr);
  Typed typed;
  std::map<const EILOperand*, std::pair<std::string, std::string>> members;
  if (!reader.ReadExpression(word, typed, members)) return std::move(reader).failure();
  EILOperand* top = typed.op.get();
  if (!top->GetArrayBase() && !top->GetStructureMember())
    return ReadResult::Refused("'" + word + "' names no element or member");
  LadderOperandMaker maker(declarations, members, operand);
  std::string why;
  HVariable* made = maker.Make(top, false, why);
  if (!made) return ReadResult::Refused(why);
  // Named as written, without its bit (the cell carries that).
  made->m_name = SornVarIndexIsModifier(top->GetVarIndex()) ? word.substr(0, word.rfind('.')).c_str()
                                                             : word.c_str();
  return ReadResult::Read();
}

const ILTextType* FindILTextType(std::string_view name) {
  // The name's letters in upper case (the C locale's), packed into one
  // number and compared with each type's: the reader asks for a type at
  // most names it reads.
  if (name.size() < 3 || name.size() > 5) return nullptr;  // INT .. LREAL
  std::uint64_t key = 0;
  for (const char ch : name) {
    const char c = ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
    key = key << 8 | static_cast<unsigned char>(c);
  }
  key |= static_cast<std::uint64_t>(name.size()) << 56;
  for (std::size_t i = 0; i < kTypeKeys.size(); ++i)
    if (kTypeKeys[i] == key) return &kTypes[i];
  return nullptr;
}

ReadResult ReadILText(const std::string& text, EBlockDoc* block,
                      const ILTextDeclarations* declarations, ILTextPlaces* places) {
  if (!block) return Failed(kNoBlock);
  ILTextReader reader(block, declarations, places);
  if (!reader.Read(text)) return std::move(reader).failure();
  return ReadResult::Read();
}

std::string ILTextDiagnostic(const std::string& path, const ReadResult& read) {
  if (read.Ok()) return {};
  if (read.Internal())
    return path + ": internal error: the IL text reader failed at its line " +
           std::to_string(read.sourceLine) + "\n";
  return path + ":" + std::to_string(read.line) + ":" + std::to_string(read.column) + ": error " +
         std::to_string(read.number) + ": " + read.Text() + "\n";
}

}  // namespace logic_compiler::vesk
