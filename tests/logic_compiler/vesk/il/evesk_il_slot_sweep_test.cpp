// A sweep over the IL operators of the newer family, generated from the
// IL compiler rules: every operator that takes an operand, under every
// elementary type it has a rule for, with constants of every literal form
// (each typed literal, a plain number, the raw `const V S`) at one under,
// at and one over the limits of the operator's type; a store refuses every
// constant. Then CASE values of each selector type at its limits, through
// the text and through a host's condition list, and constants at the
// elementary inputs of the instructions the IL calls. Each case is written
// exactly as the tests' own model says (evesk_slot_model.h) or refused with
// its number.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "sorn/instructionset.h"
#include "sorn/sorn_il.h"
#include "sorn/tolv_errors.h"
#include "vesk/evesk_il_fixture.h"
#include "vesk/evesk_slot_model.h"
#include "text/evesk_iltext.h"

using namespace vesk_test;

namespace {

// The elementary IL type codes with their data types and literal prefixes.
struct ILType {
  unsigned long code;
  int dataType;
  const char* name;
};
constexpr ILType kTypes[] = {
    {1, 2, "BOOL"},   {2, 3, "BYTE"},  {4, 34, "WORD"},   {8, 7, "DWORD"},    {16, 13, "INT"},
    {32, 31, "UINT"}, {64, 6, "DINT"}, {128, 28, "REAL"}, {256, 37, "LREAL"},
};

// A literal the IL text reads: its text, and the value it holds when the
// text form takes it (refused: no value).
struct Literal {
  std::string text;
  bool valid = false;
  ModelValue value;
};

std::string RealText(double d) {
  char text[48];
  std::snprintf(text, sizeof text, "%.17e", d);  // digits before and after the point
  return text;
}

// The literals of the integer v: each typed form, the plain number and
// the raw forms (`const V S`).
std::vector<Literal> IntegerLiterals(long long v, bool boolOperator) {
  std::vector<Literal> out;
  const ModelValue value{false, v, 0};
  for (const ILType& t : kTypes) {
    ModelSlot slot;
    ModelSlotOf(t.dataType, slot);
    if (slot.real) {
      out.push_back({std::string(t.name) + "#" + std::to_string(v) + ".0",
                     true,
                     {true, 0, t.dataType == 28 ? static_cast<float>(v) : static_cast<double>(v)}});
      continue;
    }
    out.push_back(
        {std::string(t.name) + "#" + std::to_string(v), v >= slot.low && v <= slot.high, value});
  }
  // A plain number is the first of INT, DINT and DWORD that holds it.
  out.push_back({std::to_string(v), v >= -2147483648ll && v <= 4294967295ll, value});
  for (int size : {1, 2, 4, 8}) {
    const bool fits = size == 8 || (v >= -(1ll << (8 * size - 1)) && v <= (1ll << (8 * size)) - 1);
    out.push_back({"const " + std::to_string(v) + " " + std::to_string(size),
                   fits && (!boolOperator || v == 0 || v == 1), value});
  }
  return out;
}

// A real as a REAL and an LREAL literal, and plain (a REAL under a REAL
// operator, else an LREAL). A REAL literal is the float nearest its text:
// 0, or any finite float that is not 0 (subnormal ones too); an LREAL 0 or
// a normal double.
std::vector<Literal> RealLiterals(double d, bool realOperator) {
  const std::string text = RealText(d);
  const float f = std::strtof(text.c_str(), nullptr);
  const double m = std::fabs(d);
  const bool realValid = m == 0 || (std::isfinite(f) && f != 0);
  const bool lrealValid = m == 0 || (std::isfinite(d) && m >= DBL_MIN);
  return {
      {"REAL#" + text, realValid, {true, 0, f}},
      {"LREAL#" + text, lrealValid, {true, 0, d}},
      {text, realOperator ? realValid : lrealValid, {true, 0, realOperator ? f : d}},
  };
}

std::vector<Literal> LiteralsFor(const ILType& t) {
  ModelSlot slot;
  ModelSlotOf(t.dataType, slot);
  std::vector<Literal> out;
  auto add = [&](const std::vector<Literal>& more) {
    out.insert(out.end(), more.begin(), more.end());
  };
  if (!slot.real) {
    for (long long v : {slot.low - 1, slot.low, slot.high, slot.high + 1})
      add(IntegerLiterals(v, t.code == 1));
    add(RealLiterals(1.5, false));
  } else {
    // 0.1 and 16777217: values of an LREAL that a REAL holds only rounded;
    // 1e-40 and the smallest float: subnormal floats.
    for (double d : {0.0, 1.5, 0.1, 16777217.0, static_cast<double>(FLT_MIN), 1e-40,
                     static_cast<double>(std::numeric_limits<float>::denorm_min()), slot.least,
                     slot.most, static_cast<double>(FLT_MAX), DBL_MIN, DBL_MAX})
      for (double s : {1.0, -1.0}) add(RealLiterals(s * d, t.code == 128));
    add(IntegerLiterals(1, false));
  }
  return out;
}

class ILSlotSweep : public ILFixture {
 public:
  // Reads text as the block's IL and compiles it; reader's errors in err.
  bool Compile(const std::string& text, std::string& err, std::vector<long>& errors, Bytes& code) {
    UseBlock(("I" + std::to_string(blocks_++)).c_str());
    host_->errors.clear();
    err.clear();
    errors.clear();
    code.clear();
    if (const logic_compiler::ReadResult read =
            logic_compiler::vesk::ReadILText(text, block_, nullptr);
        !read.Ok()) {
      err = logic_compiler::vesk::ILTextDiagnostic("st.il", read);
      return false;
    }
    const bool ok = Compiles();
    errors = ErrorCodes();
    if (ok) code = Body();
    return ok;
  }
  int blocks_ = 0;
};

// The bytes an operator writes around a constant in the general form.
Bytes OpCodes(const std::vector<BlockOpCode>& codes) {
  Bytes b;
  for (const BlockOpCode& c : codes) {
    if (c.extended)
      b.insert(b.end(),
               {0xFF, static_cast<std::uint8_t>(c.code), static_cast<std::uint8_t>(c.code >> 8)});
    else
      b.push_back(static_cast<std::uint8_t>(c.code));
  }
  return b;
}

TEST_F(ILSlotSweep, ConstantsUnderEveryOperatorAndType) {
  int written = 0, refused = 0, operators = 0;
  for (int op = -1024; op <= 1023; ++op) {
    if (op >= 52 && op <= 64) continue;  // control operators: labels and conditions
    for (const ILType& t : kTypes) {
      const HILCompilerRule* rule = SornGetILCompilerRule(op, t.code);
      if (!rule || !rule->UsesOperandOpCode()) continue;
      ++operators;
      ModelSlot slot;
      ASSERT_TRUE(ModelSlotOf(t.dataType, slot));
      for (const Literal& l : LiteralsFor(t)) {
        const std::string text =
            "op " + std::to_string(op) + " " + std::to_string(t.code) + " " + l.text + "\n";
        SCOPED_TRACE(text);
        std::string err;
        std::vector<long> errors;
        Bytes code;
        const bool ok = Compile(text, err, errors, code);
        Bytes value;
        const bool store = op == 3;  // IL_OP_ST: it writes its operand
        // TRUE, FALSE and BOOL# are BOOLs: no value of another type.
        const bool boolLiteral = l.text == "TRUE" || l.text == "FALSE" || l.text.rfind("BOOL#", 0) == 0;
        if (store || !l.valid || (boolLiteral && t.code != 1) || !ModelFits(slot, l.value, value)) {
          EXPECT_FALSE(ok);
          // The text form refuses at the literal's column; its number.
          const std::string number = store ? " error 13013: " : " error 13014: ";
          EXPECT_NE(err.find(number), std::string::npos) << err;
          ++refused;
          continue;
        }
        ASSERT_TRUE(ok) << err << ::testing::PrintToString(errors);
        Bytes expected = OpCodes(rule->GetPreOpCodes());
        const Bytes operand = OpCodes({{rule->GetGeneralOpCode(), rule->IsExtended()}});
        expected.insert(expected.end(), operand.begin(), operand.end());
        expected.push_back(ModelConstantTag(slot.width, t.code == 1));
        expected.insert(expected.end(), value.begin(), value.end());
        const Bytes post = OpCodes(rule->GetPostOpCodes());
        expected.insert(expected.end(), post.begin(), post.end());
        EXPECT_EQ(code, expected);
        ++written;
      }
    }
  }
  EXPECT_GE(operators, 30);
  EXPECT_GT(written, 200);
  EXPECT_GT(refused, 1000);
}

// A host's list that holds a constant the text form would refuse: the
// compile refuses it too, with its number (a constant under an operator
// of a type it does not fit 13014, one under a store 13013).
TEST_F(ILSlotSweep, AHostsConstantIsCheckedAgainstItsOperator) {
  const struct {
    int op;
    unsigned long type;
    std::int64_t value;
    int size;
    bool isSigned;
    long code;  // 0: written, as the operator's type
    Bytes bytes;
  } cases[] = {
      {1, 16, 0xFFFF, 2, false, TOLV_CONSTANT_WRONG_TYPE, {}},       // a UINT 65535 under an INT
      {1, 1, 5, 1, false, TOLV_CONSTANT_WRONG_TYPE, {}},             // a BYTE 5 under a BOOL
      {1, 128, 5, 2, true, TOLV_CONSTANT_WRONG_TYPE, {}},            // an integer under a REAL
      {1, 16, -1, 1, true, 0, {0x41, 0x04, 0xFF, 0xFF}},             // a 1-byte -1 is the INT -1
      {1, 64, 0xFFFF, 2, false, 0, {0x41, 0x05, 0xFF, 0xFF, 0, 0}},  // a UINT 65535 is the DINT
                                                                     // 65535
      {1, 32, 40000, 4, true, 0, {0x41, 0x04, 0x40, 0x9C}},   // a 4-byte 40000 is the UINT 40000
      {3, 16, 5, 2, true, TOLV_CONSTANT_CANT_BE_OUTPUT, {}},  // a store of a constant
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.op) + " " + std::to_string(c.type) + " " +
                 std::to_string(c.value));
    UseBlock(
        ("H" + std::to_string(c.op) + "_" + std::to_string(c.type) + "_" + std::to_string(c.size))
            .c_str());
    host_->errors.clear();
    IL().Op(c.op, c.type, data::ILConstant(c.value, c.size, c.isSigned));
    const bool ok = Compiles();
    if (c.code) {
      EXPECT_FALSE(ok);
      EXPECT_EQ(ErrorCodes(), std::vector<long>{c.code});
    } else {
      ASSERT_TRUE(ok) << ::testing::PrintToString(ErrorCodes());
      EXPECT_EQ(Body(), c.bytes);
    }
  }
}

// CASE values at the limits of each selector type: written into the
// lookup form's 4-byte value field, or refused with 13014 at the value's
// column (the text) or without a place (a host's list).
TEST_F(ILSlotSweep, CaseValuesAtTheLimitsOfEachSelector) {
  for (const ILType& t : kTypes) {
    if (t.code != 16 && t.code != 32 && t.code != 64) continue;
    ModelSlot slot;
    ModelSlotOf(t.dataType, slot);
    // The lookup opcodes of the 16-, 32- and 64-type selectors.
    const std::uint8_t lookup = t.code == 16 ? 0x2E : t.code == 32 ? 0x2F : 0x30;
    for (long long v : {slot.low - 1, slot.low, slot.high, slot.high + 1, 0ll}) {
      const bool fits = v >= slot.low && v <= slot.high;
      // The value as a plain number, a literal of the selector's type, in
      // hex and with its digits parted by '_'.
      std::vector<std::string> forms{std::to_string(v), std::string(t.name) + "#" + std::to_string(v)};
      if (v >= 0) {
        char hex[24];
        std::snprintf(hex, sizeof hex, "16#%llX", v);
        forms.push_back(hex);
        if (const std::string digits = std::to_string(v); digits.size() > 1)
          forms.push_back(digits.substr(0, 1) + "_" + digits.substr(1));
      }
      for (const std::string& form : forms) {
        const std::string text = "case " + std::to_string(t.code) + " D " + form + ":A\nA:\nD:\n";
        SCOPED_TRACE(text);
        std::string err;
        std::vector<long> errors;
        Bytes code;
        const bool ok = Compile(text, err, errors, code);
        // A single value makes a table of one entry (span 1 <= 2, 1 <= 4).
        const std::uint8_t table = t.code == 16 ? 0x2B : t.code == 32 ? 0x2C : 0x2D;
        if (!fits) {
          EXPECT_FALSE(ok);
          EXPECT_NE(err.find("st.il:1:" + std::to_string(9 + std::to_string(t.code).size()) +
                             ": error 13014: "),
                    std::string::npos)
              << err;
        } else {
          ASSERT_TRUE(ok) << err;
          EXPECT_EQ(code, Bytes({0xFF, table, 0x00}) + L32(18) + L32(v) + L32(v) + L32(18));
        }
      }
      const std::string text =
          "case " + std::to_string(t.code) + " D " + std::to_string(v) + ":A\nA:\nD:\n";
      SCOPED_TRACE(text);
      // The same value in a host's list with a second one far away (a
      // lookup of two pairs), refused by the compile when it does not fit.
      UseBlock(("C" + std::to_string(blocks_++)).c_str());
      host_->errors.clear();
      Labels(2);
      auto il = IL();
      auto* list = new EILConditionList(1);
      const long long other = v > 0 ? slot.low : slot.high;
      list->AddCondition(std::min(v, other), std::min(v, other), 0);
      list->AddCondition(std::max(v, other), std::max(v, other), 0);
      il.Case(t.code, list);
      il.Label(0);
      il.Label(1);
      const bool hostOk = Compiles();
      if (!fits) {
        EXPECT_FALSE(hostOk);
        EXPECT_EQ(ErrorCodes(), std::vector<long>{TOLV_CONSTANT_WRONG_TYPE});
      } else if (v != other) {
        ASSERT_TRUE(hostOk) << ::testing::PrintToString(ErrorCodes());
        EXPECT_EQ(Body(), Bytes({0xFF, lookup, 0x00}) + L32(26) + L32(2) + L32(std::min(v, other)) +
                              L32(26) + L32(std::max(v, other)) + L32(26));
      }
    }
  }
}

// Two conditions that take one value are refused at the later one's
// value (13183), in whatever order they are written; conditions that do
// not overlap compile in any order, to the bytes of their ascending order.
TEST_F(ILSlotSweep, CaseConditionsTakeEachValueOnce) {
  const struct {
    const char* conditions;
    int column;  // of the refused condition; 0: it compiles
  } cases[] = {
      {"1..5:A 3:B", 18},    {"3:B 1..5:A", 15},  {"1..5:A 5..9:B", 18},
      {"5..9:B 1..5:A", 18}, {"7:A 7:B", 15},     {"1..5:A 6..9:B", 0},
      {"6..9:B 1..5:A", 0},  {"-3..-1:A 0:B", 0}, {"-3..0:A -1:B", 19},
  };
  Bytes ascending;
  for (const auto& c : cases) {
    const std::string text = std::string("case 16 D ") + c.conditions + "\nA:\nB:\nD:\n";
    SCOPED_TRACE(text);
    std::string err;
    std::vector<long> errors;
    Bytes code;
    const bool ok = Compile(text, err, errors, code);
    if (c.column) {
      EXPECT_FALSE(ok);
      EXPECT_NE(err.find("st.il:1:" + std::to_string(c.column) + ": error 13183: "),
                std::string::npos)
          << err;
    } else {
      EXPECT_TRUE(ok) << err;
    }
    if (std::string(c.conditions) == "1..5:A 6..9:B") ascending = code;
    if (std::string(c.conditions) == "6..9:B 1..5:A") { EXPECT_EQ(code, ascending); }
  }
}

}  // namespace

namespace {

// Constants at the elementary inputs of every instruction the IL calls
// (functions; in/out inputs take variables), through the command-line
// road: a plain number, typed literals and a real at one under, at and one
// over the limits of the input's type, written at the input's width or
// refused with 13014 at the argument's column.
class ILCallSweep : public ILFixture {
 public:
  using ILFixture::CodeOfT;
  using ILFixture::err_;
};

// A variable of the description for each elementary data type.
const char* VariableOf(int dataType) {
  switch (dataType) {
    case 1:
    case 2:
      return "B";
    case 3:
      return "Y";
    case 6:
      return "D";
    case 7:
      return "DW";
    case 13:
      return "I";
    case 28:
      return "R";
    case 31:
      return "U";
    case 34:
      return "W";
    case 37:
      return "L";
    default:
      return nullptr;
  }
}

TEST_F(ILCallSweep, ConstantsAtTheInputsOfEveryCalledFunction) {
  const std::string description =
      "name T\ntype 9\nsubtype 1\nvar B BOOL %M1\nvar Y BYTE %R1\nvar I INT %R2\nvar U UINT %R3\n"
      "var W WORD %R4\nvar D DINT %R5\nvar DW DWORD %R7\nvar R REAL %R9\nvar L LREAL %R11\n";
  int written = 0, refused = 0;
  for (const HInstructionDefinition* def : SornGetInstructionSet()->All()) {
    if (!def->IsSupportedInIL() || def->IsFunctionBlock()) continue;
    // The call's arguments when every one is a variable of its type.
    std::vector<std::string> inputs, outputs;
    bool plain = true;
    for (int i = 0; i < def->GetInputOperandCount(); ++i) {
      const HOperandDetails* d = def->GetInputOperandDetails(i);
      const char* v = d ? VariableOf(static_cast<int>(d->GetDataType())) : nullptr;
      plain = plain && v && !d->IsVarInOut();
      inputs.push_back(v ? v : "");
    }
    for (int k = 0; k < def->GetOutputOperandCount(); ++k) {
      const HOperandDetails* d = def->GetOutputOperandDetails(k);
      const char* v = d ? VariableOf(static_cast<int>(d->GetDataType())) : nullptr;
      plain = plain && v;
      outputs.push_back(v ? v : "");
    }
    if (!plain) continue;
    HFlowData flow;
    def->GetENInfo(flow);
    for (int i = 0; i < def->GetInputOperandCount(); ++i) {
      const int type = static_cast<int>(def->GetInputOperandDetails(i)->GetDataType());
      ModelSlot slot;
      ASSERT_TRUE(ModelSlotOf(type == 1 ? 2 : type, slot));  // a BOOL input takes a bit
      std::vector<Literal> literals;
      if (!slot.real) {
        for (long long v : {slot.low - 1, slot.low, slot.high, slot.high + 1})
          for (const Literal& l : IntegerLiterals(v, false))
            if (l.text.rfind("const", 0) != 0) literals.push_back(l);  // no raw form in a call
        for (const Literal& l : RealLiterals(1.5, false)) literals.push_back(l);
      } else {
        for (const Literal& l : RealLiterals(1.5, type == 28)) literals.push_back(l);
        for (const Literal& l : IntegerLiterals(1, false))
          if (l.text.rfind("const", 0) != 0) literals.push_back(l);
      }
      for (const Literal& l : literals) {
        std::string call = "call " + std::to_string(def->GetInstID());
        for (int j = 0; j < def->GetInputOperandCount(); ++j)
          call += " " + (j == i ? l.text : inputs[j]);
        call += " =>";
        for (const std::string& o : outputs) call += " " + o;
        SCOPED_TRACE(call);
        const int status = RunVeskPdtFresh(description, call + "\n");
        Bytes value;
        // An input whose row takes no constant refuses every literal, before
        // its value (13073 of the compile, as the ladder's cell).
        if (const HOperandDetails* row = def->GetInputOperandDetails(i);
            l.valid && !row->CanBeConstant() && !row->MustBeConstant()) {
          EXPECT_EQ(status, 1) << err_;
          EXPECT_NE(err_.find(" error 13073: "), std::string::npos) << err_;
          ++refused;
          continue;
        }
        if (!l.valid || !ModelFits(slot, l.value, value)) {
          EXPECT_EQ(status, 2) << err_;
          EXPECT_NE(err_.find(" error 13014: "), std::string::npos) << err_;
          ++refused;
          continue;
        }
        ASSERT_EQ(status, 0) << err_;
        Frame frame;
        ASSERT_TRUE(ReadFrame(CodeOfT(), frame)) << ::testing::PrintToString(CodeOfT());
        const std::size_t k =
            (flow.enKeepsFlow ? 1 : 0) + (flow.enIsFlowInput ? 1 : 0) + static_cast<std::size_t>(i);
        ASSERT_LT(k, frame.operands.size());
        value.insert(value.begin(), ModelConstantTag(slot.width, type == 1 || type == 2));
        EXPECT_EQ(frame.operands[k].bytes, value);
        ++written;
      }
    }
  }
  // Written: the inputs whose rows take a constant (MAX_INT's second,
  // COPY_MEM's), each at both edges of its type.
  EXPECT_GT(written, 8);
  EXPECT_GT(refused, 40);
}

}  // namespace
