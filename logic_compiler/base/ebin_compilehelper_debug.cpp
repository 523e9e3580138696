// ebin_compilehelper_listing.cpp - EBin_Compile_Helper: the debug text listing
// of instructions, operands, ladder positions and nested-block hints that the
// decompiler and the matrix walker write when "DecompTextFile" is set.
// Layer: library (logic_compiler).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "base/ebin_compilehelper.h"
#include "base/ebin_compilehelper_faults.h"
#include "lumo/gfile.h"

namespace {

using namespace logic_compiler::compile_helper;

// Indents each operand after the first, and the first as well when wires are listed; otherwise the
// first operand follows the mnemonic on its own line.
constexpr char kIndent[] = "              ";  // 14 blanks under the mnemonic
// An operand in the none, wire or missing area gets neither an offset nor a size in the listing; a
// constant gets both.
constexpr std::uint32_t kAreaNone = MOX_NONE, kAreaConstant = MOX_CONST, kAreaWire = MOX_WIRE,
                        kAreaMissing = MOX_MISSING;

// ORDER EPROXYOPERANDTYPE (index = kind)
constexpr const char* kKindText[] = {
    "",
    "Boolean Address Operand ",
    "Byte Address Operand ",
    "Word Address Operand ",
    "Integer Constant Operand ",
    "Dint Constant Operand ",
    "Real Constant Operand ",
    "",
    "",
    "",
    "Bit or Word Function Operand ",
    "Byte Constant Operand ",
    "Internal Buffer Operand ",
    "DWord Constant Operand ",
    "Word Constant Operand ",
    "LReal Constant Operand ",
};
// GetOperandTypeString indexes the table by kind, so a kind added without its text would shift the
// rest. This checks the length only; the order must be kept by hand.
static_assert(std::size(kKindText) == 16);

// Rows are matched by value, not by position, because the areas are single bits with gaps between
// them: 4096, 8192 and 0x4000000 have no row.
struct AreaListingText {
  std::uint32_t area;
  const char* text;
};
constexpr AreaListingText kAreaText[] = {
    {0, "Operand was in a Bad Memory Area "},
    {1, " %I "},
    {2, " %Q "},
    {4, " %AI "},
    {8, " %AQ "},
    {16, " %M "},
    {32, " %R "},
    {64, " %G "},
    {128, " %T "},
    {256, " %S "},
    {512, " %SA "},
    {1024, " %SB "},
    {2048, " %SC "},
    {16384, " Constant "},
    {32768, " %SYS "},
    {0x10000, " %GA "},
    {0x20000, " %GB "},
    {0x40000, " %GC "},
    {0x80000, " %GD "},
    {0x100000, " %GE "},
    {0x200000, " %FAULT "},
    {0x400000, " %L "},
    {0x800000, " %P "},
    {0x1000000, "Operand was a WIRE "},
    {0x2000000, "Operand was MISSING "},
    {0x8000000, " %W "},
};

// ORDER NESTED HINT MINOR
constexpr const char* kNestedText[] = {"AND", "AND NOT", "OR",  "OR NOT", "XOR", "XOR NOT",
                                       "ADD", "SUB",     "DIV", "MUL",    "EQ",  "NE",
                                       "GT",  "GE",      "LT",  "LE"};
// The bound in DebugTextNestedHintOutput comes from this table's size, so a new hint needs only
// its text here, at the index of its minor number, and a new count.
static_assert(std::size(kNestedText) == 16);

// The arguments pass through C varargs, so each must already have the exact type its format names;
// hence the casts and double{} at the calls.
template <typename... Args>
std::string Printf(const char* format, Args... args) {
  char buffer[64];
  const int n = std::snprintf(buffer, sizeof buffer, format, args...);
  // snprintf returns the length the full text would have had. A text of 70 characters is cut to
  // the 63 that the buffer holds before its terminator, and an encoding error (a negative n) gives
  // an empty string.
  return n > 0 ? std::string(buffer, std::min<std::size_t>(n, sizeof buffer - 1)) : std::string();
}

// Reinterprets the bits rather than converting the number: 0x3F800000 becomes 1.0. memcpy does
// this without breaking the aliasing rules.
float FloatOf(std::uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

double DoubleOf(std::uint32_t low, std::uint32_t high) {
  // Widening high before the shift matters, since shifting a 32-bit value by 32 is undefined. low
  // 0 with high 0x3FF00000 gives 1.0.
  const std::uint64_t bits = (std::uint64_t{high} << 32) | low;
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

// The parts of an operand's text.
std::string GetOperandTypeString(std::uint32_t kind) {
  // A kind past the table yields the same empty text as the kinds that have a blank row.
  return kind < std::size(kKindText) ? kKindText[kind] : "";
}

std::string GetMemoryAreaString(std::uint32_t area) {
  for (const auto& a : kAreaText)
    if (a.area == area) return a.text;
  return " Operand ERROR ! ";
}

// A constant is formatted by its kind. A constant whose kind has no case, such as an integer
// constant, leaves the switch and is printed as a reference offset would be.
std::string GetMemoryOffsetString(const _OperandProxy* op) {
  const std::uint32_t value = op->value;
  if (op->area == kAreaConstant) {
    switch (op->kind) {
      case PROXY_OP_DINT_CONST:
        // Signed: 0xFFFFFFFF prints as -1, right-aligned in ten columns.
        return Printf("%10i ", static_cast<std::int32_t>(value));
      case PROXY_OP_DWORD_CONST:
        return Printf("%10u ", value);
      case PROXY_OP_WORD_CONST:
        // Only the low word belongs to the constant: 0x12345 prints as 9029 (0x2345).
        return Printf("%10u ", value & 0xFFFF);
      case PROXY_OP_BYTE_CONST:
        return Printf("%10u ", value & 0xFF);
      case PROXY_OP_REAL_CONST:
        return Printf("%G ", double{FloatOf(value)});
      case PROXY_OP_LREAL_CONST:
        // The one kind that needs both halves; value alone holds just the low 32 bits.
        return Printf("%G ", DoubleOf(value, op->valueHigh));
      default:
        break;
    }
  }
  if (op->area == kAreaNone || op->area == kAreaWire || op->area == kAreaMissing) return "";
  // The test is on the signed 32-bit value. 40000 prints unsigned as 00040000, while 0xFFFFFFFF is
  // negative, goes on to the next line and prints its sign-extended low word as -0000001.
  if (static_cast<std::int32_t>(value) > 32767) return Printf("%08u ", value);
  return Printf("%08i ", int{static_cast<std::int16_t>(value & 0xFFFF)});
}

std::string GetMemoryBitRefString(const _OperandProxy* op) {
  const auto bit = static_cast<std::int8_t>(op->bitIndex);
  // bitIndex counts from one and 0 means no bit reference, so the printed number is one lower: 1
  // prints as 00 and 8 as 07.
  if (bit == 0) return "";
  return Printf("%02d ", bit - 1);
}

// Writes a line end, lead (when given), rungText and the rung (when given),
// the row and the column, and a line end.
int WritePositionLine(GFileReaderWriter* writer, const char* lead, const char* rungText, int rung,
                      int row, int column) {
  // There is no reporter here, so the position methods built on this return 0 for a null writer
  // without reporting an error.
  if (!writer) return 0;
  // ok carries the first failure forward: the && chains skip every later write, so a failed line
  // stays cut off where it broke. Numbers are narrowed to WORD, so 65537 would be written as 1.
  bool ok = writer->WriteCRLF();
  if (lead) ok = ok && writer->WriteZString(lead);
  if (rungText) {
    ok = ok && writer->WriteZString(rungText) &&
         writer->WriteWordAsFilledBase10Text(static_cast<WORD>(rung));
  }
  ok = ok && writer->WriteZString(rungText ? " at Row # " : " For element at Row # ") &&
       writer->WriteWordAsFilledBase10Text(static_cast<WORD>(row)) &&
       writer->WriteZString(" and Column # ") &&
       writer->WriteWordAsFilledBase10Text(static_cast<WORD>(column)) && writer->WriteCRLF();
  return ok ? 1 : 0;
}

}  // namespace

// Unlike DebugWriteOperand, this leaves out the @ mark and the operand size, and a null operand
// gives an empty string without a report. Area 1, value 5 and bitIndex 3 without kinds give " %I
// 00000005 02 ".
CString EBin_Compile_Helper::GetStringForOperand(_OperandProxy* op, int kinds) {
  if (!op) return CString();
  std::string s;
  if (kinds) s += GetOperandTypeString(op->kind);
  s += GetMemoryAreaString(op->area);
  s += GetMemoryOffsetString(op);
  s += GetMemoryBitRefString(op);
  return CString(s.c_str());
}

int EBin_Compile_Helper::DebugWriteOperand(GFileReaderWriter* writer, _OperandProxy* op,
                                           int kinds) {
  if (!writer || !op) return Fail(m_pReporter.get(), kNoArgument);
  std::string s;
  if (kinds) s += GetOperandTypeString(op->kind);
  // The mark for an indirect operand stands directly before the area text, after the kind if one
  // is written.
  if (op->indirect) s += "@";
  s += GetMemoryAreaString(op->area);
  s += GetMemoryOffsetString(op);
  s += GetMemoryBitRefString(op);
  // The size goes with the kind text, and only for operands that have an offset. The cast makes
  // the argument fit %lu where long is wider than 32 bits.
  if (kinds && op->area != kAreaNone && op->area != kAreaWire && op->area != kAreaMissing)
    s += Printf(" Operand Size = %lu", static_cast<unsigned long>(op->size));
  return writer->WriteLnZString(s.c_str()) ? 1 : 0;
}

// Returns 1 in every case, even for null arguments or a failed write, and its caller ignores the
// result: wire lines are an extra that must not stop the listing.
int EBin_Compile_Helper::DebugWireInfoOutput(GFileReaderWriter* writer, _InstructionProxy* proxy) {
  if (!writer || !proxy) return 1;  // nothing to write
  const struct {
    std::uint32_t flag;
    const char* text;
  } lines[] = {
      {proxy->connectedLeft, " Connected to left at EN"},
      {proxy->connectedTop, " Connected at top at ENO"},
      {proxy->connectedRight, " Connected to right at ENO "},
      {proxy->connectedBottom, " Connected at bottom at ENO"},
  };
  bool first = true;
  for (const auto& l : lines) {
    if (!l.flag) continue;
    // The line end comes only before the first connection found, so a proxy without connections
    // adds nothing after its mnemonic.
    if (first) writer->WriteCRLF();
    first = false;
    writer->WriteLnZString(l.text);
  }
  return 1;
}

// Writes the mnemonic, then the wire lines if asked for, then the operands through
// DebugWriteOperand. The text goes out as it is made, so a failure halfway leaves the part already
// written in the file.
int EBin_Compile_Helper::DebugTextInstructionOutput(GFileReaderWriter* writer,
                                                    _InstructionProxy* proxy, int wires,
                                                    int kinds) {
  if (!writer || !proxy) return Fail(m_pReporter.get(), kNoArgument);
  // SetThisInstructionProxyForThisId fills in the definition; a proxy whose lookup failed may
  // still lack one.
  if (!proxy->definition) return Fail(m_pReporter.get(), kNoDefinition);
  CString mnemonic;
  proxy->definition->GetMnemonic(mnemonic);
  if (!writer->WriteZString(mnemonic.GetString()) || !writer->WriteZString(" ")) return 0;
  const int count = proxy->operandCount;
  // Must come before operands is indexed, since the count is the only bound of the loop below.
  if (count < 0 || count > kMaxProxyOperands)
    return Fail(m_pReporter.get(), kOperandCountOutsideRecords);
  if (count == 0) {
    if (wires) DebugWireInfoOutput(writer, proxy);
    return writer->WriteCRLF() ? 1 : 0;
  }
  if (wires) {
    DebugWireInfoOutput(writer, proxy);
    if (!writer->WriteZString(kIndent)) return 0;
  }
  // Checked here although DebugWriteOperand also refuses null, so that the fault names the missing
  // operand rather than a missing argument.
  if (!proxy->operands[0]) return Fail(m_pReporter.get(), kNoOperand);
  if (!DebugWriteOperand(writer, proxy->operands[0], kinds)) return 0;
  for (int i = 1; i < count; ++i) {
    if (!proxy->operands[i]) return Fail(m_pReporter.get(), kNoOperand);
    if (!writer->WriteZString(kIndent) || !DebugWriteOperand(writer, proxy->operands[i], kinds))
      return 0;
  }
  return 1;
}

int EBin_Compile_Helper::DebugTextLineOutput(GFileReaderWriter* writer, const char* text) {
  if (!writer || !text) return Fail(m_pReporter.get(), kNoArgument);
  return writer->WriteLnZString(text) ? 1 : 0;
}

int EBin_Compile_Helper::DebugTextOutput(GFileReaderWriter* writer, const char* text) {
  if (!writer || !text) return Fail(m_pReporter.get(), kNoArgument);
  return writer->WriteZString(text) ? 1 : 0;
}

int EBin_Compile_Helper::DebugTextOutput(GFileReaderWriter* writer, std::uint16_t number) {
  if (!writer) return Fail(m_pReporter.get(), kNoArgument);
  return writer->WriteWordAsFilledBase10Text(number) ? 1 : 0;
}

// A null writer gives a silent 0 here, where the DebugText methods report kNoArgument.
int EBin_Compile_Helper::DebugRungRowColumnOutput(GFileReaderWriter* writer, int rung, int row,
                                                  int column) {
  return WritePositionLine(writer, nullptr, " For element in Rung # ", rung, row, column);
}

// Without rung text, the helper skips the rung number and starts the line with " For element at
// Row # ".
int EBin_Compile_Helper::DebugRowColumnOutput(GFileReaderWriter* writer, int row, int column) {
  return WritePositionLine(writer, nullptr, nullptr, 0, row, column);
}

int EBin_Compile_Helper::DebugSetWireConnectionRite(GFileReaderWriter* writer, int rung, int row,
                                                    int column) {
  return WritePositionLine(writer, "SET WIRE CONNECTION RIGHT ", " for element in Rung # ", rung,
                           row, column);
}

int EBin_Compile_Helper::DebugSetWireConnectionUp(GFileReaderWriter* writer, int rung, int row,
                                                  int column) {
  return WritePositionLine(writer, "SET WIRE CONNECTION UP ", " for element in Rung # ", rung, row,
                           column);
}

int EBin_Compile_Helper::DebugSetWireConnectionDown(GFileReaderWriter* writer, int rung, int row,
                                                    int column) {
  return WritePositionLine(writer, "SET WIRE CONNECTION DOWN ", " for element in Rung # ", rung,
                           row, column);
}

int EBin_Compile_Helper::DebugTextNestedHintOutput(GFileReaderWriter* writer,
                                                   _InstructionProxy* proxy) {
  // Only the low byte of the count is compared, so 0x102 also passes. The hint is read from the
  // second operand, which must be a constant; the first is not looked at.
  if (!writer || !proxy || (proxy->operandCount & 0xFF) != 2 || !proxy->operands[1] ||
      proxy->operands[1]->area != kAreaConstant)
    return Fail(m_pReporter.get(), kNotANestedHint);
  // Sign extension turns 0xFFFF into -1, which the range check then rejects. Minor 3 gives "[ We
  // have a nested OR NOT ]"; a number outside the table is still written, as "type Unknown", and
  // is no failure.
  const int minor = static_cast<std::int16_t>(proxy->operands[1]->value & 0xFFFF);
  const char* text = minor >= 0 && minor < static_cast<int>(std::size(kNestedText))
                         ? kNestedText[minor]
                         : "type Unknown";
  const std::string line = std::string("[ We have a nested ") + text + " ]";
  return writer->WriteLnZString(line.c_str()) ? 1 : 0;
}
