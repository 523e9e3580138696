// logic_compiler (library): the matrix test harness: reads placements of
// ladder elements from a text file and drives the matrix inserter with
// them, then converts and saves the block.
//
// Text format, one item per line (first word up to ' ', ';', CR or LF):
//   element   -> position instruction { operand | connection } end
//   position  -> "rung" ' ' R ", " word ' ' W ", " word ' ' C   (R, W from 1)
//   instruction -> mnemonic                 ("MOX_INSTR_" + upper case)
//   operand   -> "missing" | "wire" | ['@'] ( '%' AREA ' ' OFFSET | number | m... | w... )
//   connection -> "connected" ' ' ( "left" | "right" | "up" | "down" | other )
//   end       -> "" | "end" | "END" | a line starting with ' ', ';' or CR
#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "base/ebin_datatypes.h"
#include "base/ebin_ids.h"
#include "base/ebin_lexical.h"
#include "data/ladder.h"
#include "data/vardecexpert.h"
#include "matrix/ebin_decompilematrixinserter.h"
#include "matrix/ebin_decompilematrixinserter_faults.h"
#include "mfc/afxdlgs.h"
#include "mfc/afxres.h"
#include "platform/filebytes.h"
#include "sorn/sorn.h"
#include "sorn/sorn_ladder.h"

using logic_compiler::Failed;
using logic_compiler::kMatrixLastColumn;
using logic_compiler::kMaxMatrixRows;
using logic_compiler::kUnitMatrixInserter;
using logic_compiler::ReadResult;
using namespace logic_compiler::matrix_inserter;
using namespace logic_compiler::ebin_ids;

namespace {

// Limits of the text format (the reader's fixed fields); a line beyond
// them is refused as an invalid line.
constexpr std::size_t kMaxLineChars = 254;        // one line, without its line feed
constexpr std::size_t kMaxFirstWordChars = 12;    // the classifying first word
constexpr std::size_t kMaxRowDigits = 2;          // R and W
constexpr std::size_t kMaxColumnDigits = 2;       // C
constexpr std::size_t kMaxInstructionChars = 25;  // the instruction's mnemonic
constexpr std::size_t kMaxConnectionChars = 5;    // the word after "connected"
constexpr std::size_t kMaxConstantChars = 11;     // a constant's text
constexpr std::size_t kMaxAreaChars = 6;          // a memory-area name after '%'
constexpr std::size_t kMaxOffsetChars = 4;        // the offset after the area name
// The largest input the harness reads: 16-bit rungs of 16 operand lines.
constexpr std::size_t kMaxInputBytes = logic_compiler::kMaxHarnessInputBytes;

// The bytes that end a word (' ', ';', CR, LF and the zero byte), by byte.
constexpr auto kWordEnds = [] {
  std::array<bool, 256> ends{};
  for (unsigned char c : {' ', ';', '\r', '\n', '\0'}) ends[c] = true;
  return ends;
}();

inline bool IsWordEnd(char c) { return kWordEnds[static_cast<unsigned char>(c)]; }

// The word at the start of text, up to a space, ';', CR, LF or its end (a
// view into text).
inline std::string_view FirstWord(std::string_view text) {
  std::size_t n = 0;
  while (n < text.size() && !IsWordEnd(text[n])) ++n;
  return text.substr(0, n);
}

// The line's first word is word: one compare of the line's start (the
// word scan of FirstWord is for the rest).
template <std::size_t N>
inline bool FirstWordIs(std::string_view line, const char (&word)[N]) {
  constexpr std::size_t n = N - 1;
  if (line.size() < n) return false;
  if (std::memcmp(line.data(), word, n) != 0) return false;  // a word or two compared
  return line.size() == n || IsWordEnd(line[n]);
}

// text is word: a compare of a few bytes in place (no library call).
template <std::size_t N>
inline bool Is(std::string_view text, const char (&word)[N]) {
  constexpr std::size_t n = N - 1;
  return text.size() == n && std::memcmp(text.data(), word, n) == 0;
}

using logic_compiler::lexical::IsDigit;
using logic_compiler::lexical::IsSpace;
using logic_compiler::lexical::Upper;

// A number of 1 to maxDigits decimal digits at text[pos]; pos moves past it.
bool ReadDigits(std::string_view text, std::size_t& pos, std::size_t maxDigits, int& value) {
  std::size_t start = pos;
  value = 0;
  while (pos < text.size() && IsDigit(text[pos])) {
    if (pos - start == maxDigits) return false;
    value = value * 10 + (text[pos] - '0');
    ++pos;
  }
  return pos > start;
}

// position -> "rung" ' ' R ", " word ' ' W ", " word ' ' C
bool ParsePosition(std::string_view line, int& r, int& w, int& c) {
  std::size_t pos = 5;  // after "rung "
  if (line.size() < pos || line[4] != ' ') return false;
  auto expect = [&](char ch) {
    if (pos >= line.size() || line[pos] != ch) return false;
    ++pos;
    return true;
  };
  auto skipWord = [&]() {
    std::size_t start = pos;
    while (pos < line.size() && line[pos] != ' ') ++pos;
    return pos > start;
  };
  if (!ReadDigits(line, pos, kMaxRowDigits, r) || !expect(',') || !expect(' ') || !skipWord() ||
      !expect(' ') || !ReadDigits(line, pos, kMaxRowDigits, w) || !expect(',') || !expect(' ') ||
      !skipWord() || !expect(' ') || !ReadDigits(line, pos, kMaxColumnDigits, c))
    return false;
  if (pos < line.size() && line[pos] != ' ' && line[pos] != ',' && line[pos] != '\r') return false;
  return r >= 1 && w >= 1;  // written from 1
}

// The decimal integer at the start of text (after blanks, an optional
// sign); 0 when none. The texts it reads are at most 11 characters, so the
// value cannot overflow.
long long LeadingInteger(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  const bool negative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10 + (text[i] - '0');
  return negative ? -value : value;
}

// The decimal floating-point number at the start of text (after blanks):
// [sign] digits ['.' digits] [exponent], as the C conversion reads a
// decimal one; 0 when none. Only the decimal form: the C conversion alone
// would also read hex (0x10), INF and NAN.
double LeadingDecimal(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  const std::size_t start = i;
  const auto digits = [&] {
    const std::size_t from = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    return i - from;
  };
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  std::size_t mantissa = digits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return 0.0;
  std::size_t end = i;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    if (digits() > 0) end = i;
  }
  return std::strtod(std::string(text.substr(start, end - start)).c_str(), nullptr);
}

}  // namespace

ReadResult EBin_DecompileMatrixInserter::CramIn(_InstructionProxy* proxy) {
  if (proxy) {
    proxy->connectedLeft = proxy->connectedRight = 0;
    proxy->connectedTop = proxy->connectedBottom = 0;
  }
  CFileDialog dialog(TRUE, "txt", nullptr, 6, "Text Files (*.txt)|*.txt|All Files (*.*)|*.*||",
                     nullptr);
  dialog.m_ofn.lpstrTitle = "Choose an Input File";
  // A cancel has nothing to say.
  if (dialog.DoModal() == IDCANCEL) return ReadResult::Refused(0, 0, {});
  // A regular file is read a piece at a time (CramInFile), another whole. A file that cannot be
  // opened or read ends at once (what came before a failed read is the text).
  const std::string path = static_cast<const char*>(dialog.GetPathName());
  if (ReadResult read; CramInFile(path, proxy, read)) return read;
  platform::FileBytes text;
  const int error = platform::ReadFileBytes(path, kMaxInputBytes, text);
  if (error == EFBIG) return Failed(kTextTooLarge);
  // The reader's lines are views of these bytes, which outlive them.
  return CramInText(text.data.get(), text.size, proxy);
}

namespace {

// The instruction id of a mnemonic (upper case) of the harness text, 0 for
// an unknown one; a drawing repeats a few instructions, so each name is
// looked up once (ids: the names read so far).
MoxInstrId LookUpHarnessId(const std::string& name,
                           std::unordered_map<std::string, MoxInstrId>& ids, HInstructionSet* set) {
  MoxInstrId id = 0;
  if (name.size() <= kMaxInstructionChars) {
    const auto known = ids.find(name);
    if (known != ids.end()) {
      id = known->second;
    } else {
      HInstructionDataParser parser("", set);
      id = parser.ParseIDString(("MOX_INSTR_" + name).c_str());
      ids.emplace(name, id);
    }
  }
  return id;
}

// "connected SIDE": the side of the proxy marked connected (other words
// mark nothing).
void MarkConnection(std::string_view line, std::string_view word, _InstructionProxy* proxy) {
  const std::string_view rest =
      line.size() > word.size() + 1 ? line.substr(word.size() + 1) : std::string_view();
  const std::string_view side = FirstWord(rest);
  if (side.size() <= kMaxConnectionChars) {
    if (Is(side, "left")) proxy->connectedLeft = 1;
    if (Is(side, "right")) proxy->connectedRight = 1;
    if (Is(side, "up")) proxy->connectedTop = 1;
    if (Is(side, "down")) proxy->connectedBottom = 1;
  }
}

// The first word of an operand line.
bool IsOperandWord(std::string_view word) {
  return word[0] == '%' || word[0] == '-' || IsDigit(word[0]) ||
         word[0] == '@' || word[0] == 'm' || word[0] == 'w';
}

}  // namespace

// An operand line into operand record slot of proxy: "missing", "wire", or
// an operand (indirect with '@'); failed at the line of SetOperand that
// refused it.
ReadResult EBin_DecompileMatrixInserter::ReadHarnessOperand(std::string_view line,
                                                            std::string_view word,
                                                            _InstructionProxy* proxy, int slot) {
  _OperandProxy* op = proxy->operands[slot];
  *op = _OperandProxy{};
  if (Is(word, "missing")) {
    op->area = MOX_MISSING;
  } else if (Is(word, "wire")) {
    op->area = MOX_WIRE;
  } else {
    std::string_view text = line;
    if (text[0] == '@') {
      op->indirect = 1;
      text.remove_prefix(1);
    }
    // The operand's text ends at a zero byte, as the C string of the line
    // ended.
    const std::size_t zero = text.find('\0');
    if (zero != std::string_view::npos) text = text.substr(0, zero);
    return SetOperand(text, proxy, slot, m_pHelper.get());
  }
  return ReadResult::Read();
}

// The whole text as one piece: its lines are views of data, which outlive
// them. A file the harness chooses is read a piece at a time instead
// (CramInFile, ebin_decompilematrixinserter_file.cpp), each piece read by
// CramInPiece as here.
ReadResult EBin_DecompileMatrixInserter::CramInText(const char* data, std::size_t size,
                                                    _InstructionProxy* proxy) {
  if (!proxy || (!data && size)) return Failed(kNoArgument);
  if (!m_pHelper) return Failed(kNotInitialized);
  proxy->connectedLeft = proxy->connectedRight = 0;
  proxy->connectedTop = proxy->connectedBottom = 0;
  if (size > kMaxInputBytes) return Failed(kTextTooLarge);
  return CramInPiece(nullptr, data, size, proxy, true);  // the whole text, one piece
}

MoxInstrId EBin_DecompileMatrixInserter::AskHarnessInstructionId(HarnessCursor& c,
                                                                 std::string_view written) {
  if (c.recentCount && c.recent[c.lastHit].written == written) return c.recent[c.lastHit].id;
  for (std::size_t i = 0; i < c.recentCount; ++i)
    if (c.recent[i].written == written) {
      c.lastHit = i;
      return c.recent[i].id;
    }
  const MoxInstrId id = LookUpHarnessId(Upper(std::string(written)), c.ids, m_pInstructionSet);
  c.lastHit =
      c.recentCount < std::size(c.recent) ? c.recentCount++ : (c.lastHit + 1) % std::size(c.recent);
  c.recent[c.lastHit].written.assign(written);
  c.recent[c.lastHit].id = id;
  return id;
}

// Long by design: one loop over the harness's lines with a branch per line
// kind, every branch working on the element being read (the cursor's rung,
// row, column, operand slot, and the proxy); split, each piece would take
// that state whole.
ReadResult EBin_DecompileMatrixInserter::CramInPiece(HarnessCursor* cursor, const char* data,
                                                     std::size_t size, _InstructionProxy* proxy,
                                                     bool last) {
  HarnessCursor whole;  // the reader of a text read as one piece
  HarnessCursor& c = cursor ? *cursor : whole;
  std::size_t at = 0;
  // Reads the next line (without its line feed; a view of data); false at
  // the end.
  auto nextLine = [&](std::string_view& line) {
    if (at >= size) return false;
    ++c.lineNumber;
    const char* start = data + at;
    const void* lf = std::memchr(start, '\n', size - at);
    std::size_t n = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - start) : size - at;
    line = std::string_view(start, n);
    at += n + (lf ? 1 : 0);
    return true;
  };
  // A line the format does not take: the user's mistake, refused with its
  // number at its line.
  auto invalid = [&](const char* problem) {
    return ReadResult::Refused(kErrTextNotUnderstood, c.lineNumber, {problem});
  };
  // The words the lines start with, most of them found by one compare; the
  // line after a position names its instruction (at the end of the text it
  // is empty, and no line is counted).
  enum class Kind { kInstruction, kRung, kConnected, kEnd, kOther };
  std::string_view line;
  for (;;) {
    const bool got = nextLine(line);
    if (!got && !(c.wantInstruction && last)) break;
    std::string_view word;
    Kind kind = Kind::kOther;
    if (c.wantInstruction) {
      kind = Kind::kInstruction;
      if (!got) line = std::string_view();
      c.wantInstruction = false;
    } else if (line.size() > kMaxLineChars) {
      return invalid("a line longer than the matrix text takes");
    } else if (FirstWordIs(line, "connected")) {
      kind = Kind::kConnected;
      word = line.substr(0, 9);
    } else if (FirstWordIs(line, "end")) {
      kind = Kind::kEnd;
    } else if (FirstWordIs(line, "rung")) {
      kind = Kind::kRung;
    } else {
      word = FirstWord(line);
      if (word.size() > kMaxFirstWordChars) return invalid("no line of the matrix text");
    }

    if (kind == Kind::kInstruction) {
      c.instructionLine = c.lineNumber;
      const MoxInstrId id = HarnessInstructionId(c, FirstWord(line));
      proxy->id = id;
      proxy->operandCount = 0;
      if (id == 0) {
        // The line after an element's place names its instruction.
        // (A zero byte ends the name, as it ended the line's C string.)
        std::string_view name = FirstWord(line);
        name = name.substr(0, name.find('\0'));
        if (name.empty())
          return invalid("no instruction after the element's place");
        return ReadResult::Refused(kErrUnknownMnemonic, c.lineNumber, {std::string(name)});
      }
      const DefinitionFacts* facts = FactsOfId(id);
      if (!facts) return Failed(kUnknownId);
      // Readied for the id (its operand records start again), or refused
      // where the ladder does not take the instruction.
      if (ReadResult read = ReadyHarnessProxy(c, id, *facts, proxy); !read.Ok()) return read;
    } else if (kind == Kind::kRung) {
      // The element's place; the next line, whatever it holds, names its
      // instruction (read as that line, never as a line of its own kind).
      int r = 0, w = 0, col = 0;
      if (!ReadHarnessPosition(line, r, w, col))
        return invalid("not \"rung N, row N, col N\"");
      c.rung = r - 1;
      c.row = w - 1;
      c.column = col;
      c.placeLine = c.lineNumber;
      c.wantInstruction = true;
    } else if (kind == Kind::kConnected) {
      // "connected SIDE": a side of the element being read.
      MarkConnection(line, word, proxy);
    } else if (kind == Kind::kEnd || word.empty() || Is(word, "END")) {
      if (c.open) {
        // What the matrix cannot take is the text's mistake, refused at its
        // line; the placement reports its own failures as it goes.
        if (ReadResult checked = CheckHarnessElement(c, proxy); !checked.Ok()) return checked;
        if (!SetElementFromInstructionProxy(c.rung, c.row, c.column, proxy, nullptr))
          return Failed(kElementNotPlaced);
        c.open = false;
        c.slot = 0;
      }
    } else if (IsOperandWord(word)) {
      // Sixteen operand records per proxy.
      if (c.slot >= kMaxProxyOperands) return invalid("more than 16 operands for one element");
      if (ReadResult read = ReadHarnessOperand(line, word, proxy, c.slot); !read.Ok()) {
        if (read.number != 0) read.line = c.lineNumber;
        return read;
      }
      // The count follows the slot: operand lines after an "end" start the
      // records again and never count past the sixteen.
      c.operandLines[c.slot] = c.lineNumber;
      ++c.slot;
      proxy->operandCount = c.slot;
    } else {
      return invalid("no line of the matrix text");
    }
  }
  m_nHarnessLastLine = c.lineNumber;
  m_nHarnessOpenPlaceLine = c.open ? c.placeLine : 0;
  return ReadResult::Read();
}

namespace {

// The kind, size and value of a constant operand of data type type (an
// EDataType number) from its text; false for a type no constant takes.
bool SetConstantOperand(int type, const std::string& value, HInstructionDefinition* def,
                        _OperandProxy* op) {
  const auto* row = logic_compiler::datatypes::Find(type, logic_compiler::datatypes::kHarnessConstant);
  if (!row) return false;
  // The unsigned types warn of a negative text, and take it all the same.
  if ((type == DT_NONE || type == DT_BIT || type == DT_UINT || type == DT_WORD ||
       type == DT_DWORD) &&
      value[0] == '-') {
    CString message;
    message.Format(
        "Feeding in a negative number ( %s ) for a non-negative operand on Instruction %s",
        value.c_str(), def->Mnemonic());
    AfxMessageBox(message, MB_OK);
  }
  op->kind = row->constant;
  op->size = row->constantBytes;
  switch (row->constant) {
    case PROXY_OP_INT_CONST:
    case PROXY_OP_BYTE_CONST:
      op->value = static_cast<std::int16_t>(LeadingInteger(value));
      break;
    case PROXY_OP_DINT_CONST:
      op->value = static_cast<std::int32_t>(static_cast<std::uint32_t>(LeadingInteger(value)));
      break;
    case PROXY_OP_REAL_CONST: {
      const float f = static_cast<float>(LeadingDecimal(value));
      std::uint32_t bits = 0;
      std::memcpy(&bits, &f, sizeof bits);
      op->value = static_cast<std::int32_t>(bits);
      break;
    }
    default: {  // PROXY_OP_LREAL_CONST
      const double d = LeadingDecimal(value);
      std::uint64_t bits = 0;
      std::memcpy(&bits, &d, sizeof bits);
      op->value = static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
      op->valueHigh = static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 32));
      break;
    }
  }
  return true;
}

// The kind and size of a reference operand of data type type (an EDataType
// number); false for a type no reference takes.
bool SetReferenceKind(int type, HInstructionDefinition* def, _OperandProxy* op) {
  const auto* row = logic_compiler::datatypes::Find(type, logic_compiler::datatypes::kHarnessReference);
  if (!row) return false;
  if (row->reference == PROXY_OP_NONE) return true;  // a flow connection: left as it is
  if (row->reference == PROXY_OP_FUNC_BIT_OR_WORD) {
    const bool bits = EBin_Compile_Helper::IsThisMemoryAreaBitAddressable(op->area);
    op->kind = bits ? PROXY_OP_BOOL : PROXY_OP_WORD;
    op->size = bits ? 1 : row->bytes;
  } else if (type == DT_FB_INSTANCE) {
    op->kind = row->reference;
    op->size = def->GetInstanceSize();
  } else {
    op->kind = row->reference;
    op->size = row->reference == PROXY_OP_BOOL ? 1 : row->bytes;
  }
  return true;
}

// ORDER AREA: the memory-area names of the text format (SetMemArea's
// names without their "MOX_MEM_AREA_").
struct AreaLetters {
  std::string_view letters;
  MoxMemoryRangeEnum area;
};
// Up to 7 letters packed into a word (the first in the low byte), with
// the count in the high byte: one compare of a name.
constexpr std::uint64_t PackLetters(std::string_view letters) {
  std::uint64_t key = static_cast<std::uint64_t>(letters.size()) << 56;
  for (std::size_t i = 0; i < letters.size() && i < 7; ++i)
    key |= static_cast<std::uint64_t>(static_cast<unsigned char>(letters[i])) << (8 * i);
  return key;
}
constexpr AreaLetters kAreaLetters[] = {
    {"I", MOX_I},     {"Q", MOX_Q},         {"AI", MOX_AI},   {"AQ", MOX_AQ},
    {"M", MOX_M},     {"R", MOX_R},         {"G", MOX_G},     {"T", MOX_T},
    {"S", MOX_S},     {"SA", MOX_SA},       {"SB", MOX_SB},   {"SC", MOX_SC},
    {"CONST", MOX_CONST}, {"SYS", MOX_SYS}, {"GA", MOX_GA},   {"GB", MOX_GB},
    {"GC", MOX_GC},   {"GD", MOX_GD},       {"GE", MOX_GE},   {"FAULT", MOX_FAULT},
    {"L", MOX_L},     {"P", MOX_P},         {"W", MOX_W},     {"WIRE", MOX_WIRE},
};
static_assert(std::size(kAreaLetters) == 24, "ORDER AREA: 24 area names");
constexpr auto kAreaKeys = [] {
  std::array<std::uint64_t, std::size(kAreaLetters)> keys{};
  for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = PackLetters(kAreaLetters[i].letters);
  return keys;
}();
static_assert(kMaxAreaChars <= 7, "an area name packs into a word");

// The area named by letters in any case (upper-cased as toupper does in
// the C locale); false for none.
bool FindAreaLetters(std::string_view letters, MoxMemoryRangeEnum& area) {
  if (letters.size() > kMaxAreaChars) return false;
  std::uint64_t key = static_cast<std::uint64_t>(letters.size()) << 56;
  for (std::size_t i = 0; i < letters.size(); ++i) {
    const char c = letters[i];
    const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    key |= static_cast<std::uint64_t>(static_cast<unsigned char>(upper)) << (8 * i);
  }
  for (std::size_t i = 0; i < kAreaKeys.size(); ++i)
    if (kAreaKeys[i] == key) {
      area = kAreaLetters[i].area;
      return true;
    }
  return false;
}

}  // namespace

ReadResult EBin_DecompileMatrixInserter::SetOperand(std::string_view text,
                                                    _InstructionProxy* proxy, int slot,
                                                    EBin_Compile_Helper* /*helper*/) {
  if (!proxy) return Failed(kNoProxy);
  if (slot < 0 || slot >= kMaxProxyOperands) return Failed(kSlotOutsideRecords);
  _OperandProxy* op = proxy->operands[slot];
  HInstructionDefinition* def = proxy->definition;
  // An operand line the instruction does not take: the user's mistake,
  // numbered (the reader gives it its line).
  auto mistake = [](const char* problem) {
    return ReadResult::Refused(kErrTextNotUnderstood, 0, {problem});
  };
  // Operands are typed by their instruction: there is none before the first.
  if (!def) return mistake("an operand before any instruction");
  const int nIn = def->GetInputOperandCount();
  EDataType type = DT_UNRESOLVED;
  auto dataType = [&]() {
    if (slot < nIn) return def->GetInputOperandDataType(slot, type) != 0;
    op->output = 1;
    return def->GetOutputOperandDataType(slot - nIn, type) != 0;
  };

  if (text.empty() || text[0] != '%') {
    const std::string value(FirstWord(text));
    if (value.size() > kMaxConstantChars) return mistake("a constant longer than 11 characters");
    op->area = MOX_CONST;
    if (slot >= nIn && slot >= def->GetOutputOperandCount())
      return mistake("more operands than the instruction takes");
    if (!dataType()) return mistake("an operand the instruction does not take here");
    if (!SetConstantOperand(static_cast<int>(type), value, def, op))
      return mistake("a constant the operand does not take");
    return ReadResult::Read();
  }

  // '%' AREA ' ' OFFSET: the area name is always followed by a space.
  const std::size_t space = text.find(' ');
  if (space == std::string::npos || space - 1 > kMaxAreaChars || space < 2)
    return mistake("not \"%AREA OFFSET\"");
  // The area of the letters in any case, as SetMemArea names it
  // ("MOX_MEM_AREA_" and the letters in upper case); an unknown name
  // leaves the area as it was.
  MoxMemoryRangeEnum area = MOX_NONE;
  if (FindAreaLetters(text.substr(1, space - 1), area)) op->area = area;
  if (!proxy->definition) return Failed(kNoDefinition);
  if (!dataType()) return mistake("an operand the instruction does not take here");
  if (!SetReferenceKind(static_cast<int>(type), def, op))
    return mistake("an operand the instruction does not take here");
  const std::string_view offset = FirstWord(text.substr(space + 1));
  if (offset.size() > kMaxOffsetChars) return mistake("an offset longer than 4 characters");
  op->value = static_cast<std::uint16_t>(LeadingInteger(offset));
  return ReadResult::Read();
}

void EBin_DecompileMatrixInserter::SetMemArea(const char* name, int slot,
                                              _InstructionProxy* proxy) {
  struct AreaName {
    const char* name;
    MoxMemoryRangeEnum area;
  };
  // ORDER AREA: the memory-area names of the text format.
  static constexpr AreaName kAreas[] = {
      {"MOX_MEM_AREA_I", MOX_I},         {"MOX_MEM_AREA_Q", MOX_Q},
      {"MOX_MEM_AREA_AI", MOX_AI},       {"MOX_MEM_AREA_AQ", MOX_AQ},
      {"MOX_MEM_AREA_M", MOX_M},         {"MOX_MEM_AREA_R", MOX_R},
      {"MOX_MEM_AREA_G", MOX_G},         {"MOX_MEM_AREA_T", MOX_T},
      {"MOX_MEM_AREA_S", MOX_S},         {"MOX_MEM_AREA_SA", MOX_SA},
      {"MOX_MEM_AREA_SB", MOX_SB},       {"MOX_MEM_AREA_SC", MOX_SC},
      {"MOX_MEM_AREA_CONST", MOX_CONST}, {"MOX_MEM_AREA_SYS", MOX_SYS},
      {"MOX_MEM_AREA_GA", MOX_GA},       {"MOX_MEM_AREA_GB", MOX_GB},
      {"MOX_MEM_AREA_GC", MOX_GC},       {"MOX_MEM_AREA_GD", MOX_GD},
      {"MOX_MEM_AREA_GE", MOX_GE},       {"MOX_MEM_AREA_FAULT", MOX_FAULT},
      {"MOX_MEM_AREA_L", MOX_L},         {"MOX_MEM_AREA_P", MOX_P},
      {"MOX_MEM_AREA_W", MOX_W},         {"MOX_MEM_AREA_WIRE", MOX_WIRE},
  };
  static_assert(std::size(kAreas) == 24, "ORDER AREA: 24 area names");
  if (!name || !proxy || slot < 0 || slot >= kMaxProxyOperands) return;
  for (const auto& a : kAreas)
    if (std::strcmp(a.name, name) == 0) {
      proxy->operands[slot]->area = a.area;
      return;
    }
}

namespace logic_compiler {

namespace {

// Why a run of the harness stops (beside the inserter's own reasons).
constexpr Fault kNoHelper{"the compile helper cannot be initialised"};
constexpr Fault kTextNotPlaced{"the harness text was not placed"};
constexpr Fault kNoBlockProperties{"the block has no basic properties"};
constexpr Fault kNotConverted{"the matrix cannot be converted to a list"};
constexpr Fault kNoMatrixContent{"the block has no matrix content"};
constexpr Fault kNoOutputChosen{"no output block was chosen"};
constexpr Fault kBlockNotSaved{"the block cannot be saved"};

// The harness reader's result, reported once: a refusal of the text in
// the harness's words (a message box, as the harness says everything), a
// failure through the internal-error procedure at its source line; a
// cancel says nothing.
void ReportHarnessRead(EBin_ErrorReporter* reporter, const ReadResult& read) {
  if (read.Internal())
    ReportInternalError(reporter, read.sourceLine, kUnitMatrixInserter, read.reason);
  else if (read.refused && read.number == 0 && !read.Text().empty())
    AfxMessageBox(read.Text().c_str(), MB_OK);
}

}  // namespace

mfc::FileChooser SetHarnessFileChooser(mfc::FileChooser chooser) {
  return mfc::SetFileChooser(std::move(chooser));
}

ReadResult RunMatrixTestHarness(EBlockDoc* block, EVarDecDoc* varDecDoc,
                                CList<int, int>* indexList, HInstructionSet* instructionSet,
                                EFolderDoc* folderDoc, EBlockIndexer* blockIndexer,
                                EControlTextIndexer* controlTextIndexer,
                                std::unique_ptr<EBin_ErrorReporter>& reporterSlot,
                                std::unique_ptr<EBin_Compile_Helper>& helperSlot) {
  static constexpr const char* kUnit = "EBin_DecompileListInserter";
  EBin_ErrorReporter* reporter = reporterSlot.get();
  EBin_Compile_Helper* helper = helperSlot.get();
  // A step of the run that failed: the internal-error procedure for why at
  // its line; the run's result names the first numbered error its steps
  // reported as they went.
  const auto failed = [&reporter](Fault why, int line = __builtin_LINE()) {
    ReportInternalError(reporter, line, kUnit, why.text);
    return WithFirstNumber(Failed(why, line));
  };
  if (!block) return failed(kNoBlock);
  block->CreateMatrixUsingDimensions();
  std::unique_ptr<EBin_DecompileMatrixInserter> inserter;
  try {
    if (!reporterSlot) reporterSlot = std::make_unique<EBin_ErrorReporter>();
    reporter = reporterSlot.get();
    if (!helperSlot) helperSlot = std::make_unique<EBin_Compile_Helper>(instructionSet, 1);
    helper = helperSlot.get();
    inserter = std::make_unique<EBin_DecompileMatrixInserter>(varDecDoc, indexList, instructionSet,
                                                              folderDoc, blockIndexer);
  } catch (const std::bad_alloc&) {
    ReportOutOfMemory(reporter);
    return failed(kNoMemory);
  }
  if (!inserter || !helper) return failed(kNoMemory);
  if (!helper->HelperIsInitialized(0) && !helper->Initialize(0)) return failed(kNoHelper);

  _InstructionProxy* proxy = nullptr;
  if (!inserter->Initialize(block, controlTextIndexer) ||
      !inserter->GetInstructionProxyForFilling(proxy))
    return failed(kNotInitialized);
  GMatrix* matrix = inserter->GetMatrix();
  // The reader's result, reported once here; a refusal of the text is the
  // run's result (its words and line).
  if (ReadResult read = inserter->CramIn(proxy); !read.Ok()) {
    // A numbered refusal of the text is the user's mistake at its line.
    if (read.number != 0 && read.line != 0 && !read.Internal()) return read;
    ReportHarnessRead(reporter, read);
    ReadResult run = failed(kTextNotPlaced);
    return read.Internal() || read.Text().empty() ? run : read;
  }

  // A text that places nothing builds no block: refused at the element
  // left open at its end, or at its last line.
  if (const CUIntArray* starts = inserter->GetRungStartRows(); !starts || starts->GetSize() == 0) {
    const long open = inserter->GetHarnessOpenPlaceLine();
    const long line = open ? open : std::max(1L, inserter->GetHarnessLastLine());
    return ReadResult::Refused(kErrTextNotUnderstood, line,
                               {open ? "an element not placed (no empty line or \"end\" after it) "
                                       "in a text that places no other"
                                     : "a text that places no element"});
  }

  EBlockHeader* header = block->GetHeader();
  auto* basic = header ? dynamic_cast<EBasicProp*>(header->GetProperties(1)) : nullptr;
  if (!basic) return failed(kNoBlockProperties);
  basic->SetBlockType(1);
  inserter.reset();  // the block keeps the matrix; the inserter's room serves the list
  try {
    ELadderConverter2TL converter(block);
    if (!converter.DoConversion()) return failed(kNotConverted);
  } catch (...) {
    AfxMessageBox(" ELadderConverter2TL::DoConversion has thrown an exception", MB_OK);
    return failed(kNotConverted);
  }

  // The matrix's dimensions go with the block.
  auto* content = dynamic_cast<EMatrixContent*>(block->GetBlockContent(3));
  if (!content || !matrix) return failed(kNoMatrixContent);
  content->m_rows = matrix->GetRows();
  content->m_cols = matrix->GetCols();
  content->m_physicalRows = matrix->GetPhysicalRows();
  content->m_physicalCols = matrix->GetPhysicalCols();
  block->SetModifiedFlag(1);

  CFileDialog dialog(FALSE, "blk", nullptr, 6, "Block Files (*.blk)|*.blk|All Files (*.*)|*.*||",
                     nullptr);
  dialog.m_ofn.lpstrTitle = "Choose an Output Block";
  if (dialog.DoModal() == IDCANCEL) return failed(kNoOutputChosen);
  const int saved = block->DoSave(dialog.GetPathName());
  ECircuitBuilder builder;
  if (saved && builder.AddRungs(block)) return ReadResult::Read();
  return failed(kBlockNotSaved);
}

}  // namespace logic_compiler

ReadResult EBin_DecompileMatrixInserter::ReadyHarnessProxy(HarnessCursor& c, MoxInstrId id,
                                                           const DefinitionFacts& facts,
                                                           _InstructionProxy* proxy) {
  proxy->binaryCode = kBinaryCodeNotFetched;
  proxy->connectedLeft = proxy->connectedRight = 0;
  proxy->connectedTop = proxy->connectedBottom = 0;
  proxy->definition = facts.definition;
  if (id != kIdWire && id != kIdEmptyCell && id != kIdEmptyRung && id != kIdRightWire &&
      id != kIdRowCount && !facts.supportedInLD) {
    const std::string problem = std::string("an instruction the ladder does not take (") +
                                static_cast<const char*>(proxy->definition->GetLDStr()) + ")";
    return ReadResult::Refused(kErrTextNotUnderstood, c.lineNumber, {problem});
  }
  c.open = true;
  c.slot = 0;
  return ReadResult::Read();
}

bool EBin_DecompileMatrixInserter::ReadHarnessPosition(std::string_view line, int& rung, int& row,
                                                       int& column) {
  // "rung R, row W, col C" as a drawing writes it, each number of one or
  // two digits, read in place; any other form by the grammar.
  std::size_t pos = 5;  // after "rung "
  auto number = [&](int& value) {
    if (pos >= line.size() || !IsDigit(line[pos])) return false;
    value = line[pos++] - '0';
    if (pos < line.size() && IsDigit(line[pos])) value = value * 10 + (line[pos++] - '0');
    return true;
  };
  auto word = [&](const char (&text)[7]) {
    if (line.size() - pos < 6 || std::memcmp(line.data() + pos, text, 6) != 0) return false;
    pos += 6;
    return true;
  };
  if (line.size() > pos && line[4] == ' ' && number(rung) && word(", row ") && number(row) &&
      word(", col ") && number(column) && pos == line.size() && rung >= 1 && row >= 1)
    return true;
  return ParsePosition(line, rung, row, column);
}

// Long by design: the placement's conditions in the order it meets them
// (place, then the element of the instruction: rail element, variable,
// number, function box or parameterised call), each refused at the line
// of the text that holds what the matrix cannot take.
ReadResult EBin_DecompileMatrixInserter::CheckHarnessElement(const HarnessCursor& c,
                                                             _InstructionProxy* proxy) {
  const DefinitionFacts* facts = proxy ? FactsOfId(proxy->id) : nullptr;
  if (!m_pRungStartRows || !m_pMatrix) return Failed(kNotInitialized);
  if (!facts) return Failed(kUnknownId);
  const auto refuse = [](long line, const std::string& problem) {
    return ReadResult::Refused(kErrTextNotUnderstood, line, {problem});
  };
  const MoxInstrId id = proxy->id;
  HInstructionDefinition* def = facts->definition;
  // The mnemonic, copied only into a refusal.
  const auto name = [def] { return std::string(def->Mnemonic()); };
  const int count = proxy->operandCount;
  const long place = c.placeLine;
  const long named = c.instructionLine;
  // The line of operand slot, or of the instruction when the text gave none.
  const auto lineOf = [&](int slot) { return slot < count ? c.operandLines[slot] : named; };
  const auto areaOf = [&](int slot) { return proxy->operands[slot]->area; };

  if (id == kIdRowCount) {
    // The inserter's own row count of a rung: a rung number and a count.
    if (count < 2 || areaOf(0) != MOX_CONST || areaOf(1) != MOX_CONST ||
        proxy->operands[0]->Reference() <= 0 || proxy->operands[1]->Reference() < 0)
      return refuse(named, name() + " without its rung number and row count");
    return ReadResult::Read();
  }

  // The place: a column of the matrix, a row below its last.
  if (c.column < 1 || c.column > kMatrixLastColumn)
    return refuse(place, "a column outside the matrix's columns 1 to " +
                             std::to_string(kMatrixLastColumn));
  const int started = m_pRungStartRows->GetSize();
  int start = 0;
  if (c.rung < started)
    start = static_cast<int>(m_pRungStartRows->GetAt(c.rung));
  else if (started > 0 || c.rung > 0)
    start = m_nLastRow + 1;  // a new rung begins below the last row
  const long long actualRow = static_cast<long long>(start) + c.row;
  const auto pastLastRow = [](long long lastRow) { return lastRow >= kMaxMatrixRows; };
  if (pastLastRow(actualRow)) return refuse(place, "a row past the matrix's last row");

  if (id == kIdRightWire) {
    // Wires of an element placed before.
    ELadderElement* cell = m_pMatrix->GetAt(static_cast<int>(actualRow), c.column);
    if (!cell || !cell->IsKindOf(RUNTIME_CLASS(ELadderElementConnectable)))
      return refuse(place, name() + " where no element stands");
    return ReadResult::Read();
  }

  if (facts->parameterizedCall || facts->functionOrBlock) {
    const int nIn = def->GetInputOperandCount();
    const int nOut = def->GetOutputOperandCount();
    const bool call = facts->parameterizedCall;
    const bool hasLength = !call && def->GetZeroBasedIndexOfInputLengthOperand() >= 0;
    const bool hasInstance = !call && def->GetInstanceSize() != 0;
    const bool hasBuffer = !call && def->HasInternalDataBuffer() != 0;
    const int firstOut = !call && def->IsOutputOperandDownOne() ? 2 : 1;
    const int nData = call ? nIn - 1
                           : nIn - (hasInstance ? 1 : 0) - (hasLength ? 1 : 0) - (hasBuffer ? 1 : 0);
    const int height = call ? nIn : std::max(nData, nOut > 0 ? nOut + firstOut - 1 : 0);
    if (nData < 0 || nIn + nOut > kMaxProxyOperands || (call && nIn - 1 != nOut))
      return refuse(named, "an instruction whose box the matrix cannot hold (" + name() + ")");
    if (hasBuffer)
      return refuse(named, "a function whose initial data the matrix text cannot give (" + name() +
                               ")");
    if (nOut > 0 && c.column >= kMatrixLastColumn)
      return refuse(place, "a box whose outputs fall past the matrix's last column");
    if (pastLastRow(actualRow + height + 1)) return refuse(place, "a box past the matrix's last row");
    const int firstIn = call || hasInstance ? 1 : 0;
    if (call) {
      // Operand 0 numbers the called subroutine; the inputs and outputs the
      // text leaves out are missing ones.
      if (count < 1) return refuse(named, "no number of the called subroutine");
      if (areaOf(0) != MOX_CONST || proxy->operands[0]->Reference() < 0)
        return refuse(lineOf(0), "the called subroutine's number is no constant of 0 or more");
      for (int i = count; i < nIn + nOut; ++i) {
        *proxy->operands[i] = _OperandProxy{};
        proxy->operands[i]->area = MOX_MISSING;
      }
    }
    if (hasInstance) {
      if (count < 1) return refuse(named, "no instance of " + name());
      const MoxMemoryRangeEnum area = areaOf(0);
      if (area == MOX_CONST || area == MOX_NONE || area == MOX_WIRE || area == MOX_MISSING)
        return refuse(lineOf(0), "an instance that is no variable");
    }
    if (hasLength) {
      const int slot = nIn - 1;
      if (slot >= count) return refuse(named, "no length of " + name());
      if (areaOf(slot) != MOX_CONST) return refuse(lineOf(slot), "a length that is no constant");
    }
    const int total = call ? nIn + nOut : count;
    for (int slot = firstIn; slot < firstIn + nData && slot < total; ++slot)
      if (areaOf(slot) == MOX_NONE)
        return refuse(lineOf(slot), "an operand of no memory area the matrix knows");
    for (int slot = nIn; slot < nIn + nOut && slot < total; ++slot) {
      if (areaOf(slot) == MOX_NONE)
        return refuse(lineOf(slot), "an operand of no memory area the matrix knows");
      if (areaOf(slot) == MOX_CONST)
        return refuse(lineOf(slot), "a constant where the instruction writes its result");
    }
    return ReadResult::Read();
  }

  const ElementNeeds needs = NeedsOfElement(id);
  // An instruction of no ladder element would be dropped from the block
  // (an empty cell is the rows it adds).
  if (!needs.known && id != kIdEmptyCell)
    return refuse(named, "an instruction the ladder has no element for (" + name() + ")");
  if (!needs.known) return ReadResult::Read();
  if (needs.rail && c.column != 1)
    return refuse(place, "an element of the left rail (" + name() + ") outside column 1");
  if ((needs.variable || needs.numbered) && count < 1)
    return refuse(named, "no operand of " + name());
  if (needs.variable) {
    // A contact reads, a coil writes, a bit of memory: an operand that
    // names none (missing, the wire, an area the matrix does not know, a
    // constant) would place an element of no meaning.
    const MoxMemoryRangeEnum area = areaOf(0);
    if (area == MOX_MISSING || area == MOX_WIRE || area == MOX_NONE ||
        (area != MOX_PARAM && area != MOX_CONST && proxy->operands[0]->Reference() < 1))
      return refuse(lineOf(0), "an operand of " + name() + " that names no memory");
    if (area == MOX_CONST)
      return refuse(lineOf(0), "a constant where " + name() + " reads or writes a bit of memory");
  }
  if (needs.numbered) {
    const _OperandProxy* op = proxy->operands[0];
    if (op->area != MOX_CONST || op->kind != PROXY_OP_INT_CONST || op->Reference() < 0)
      return refuse(lineOf(0), "a number of " + name() + " that is no constant of 0 or more");
  }
  return ReadResult::Read();
}
