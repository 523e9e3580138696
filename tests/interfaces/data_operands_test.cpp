// Tests of the document-model stand-in: the packed operands of the list's
// instructions give back every record exactly as it was set (packed or kept
// whole), and an instruction keeps its inputs and outputs apart and in
// order however they are added, set, reserved or copied.
#include <gtest/gtest.h>

#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

#include "data/builder.h"

namespace {

_OperandProxy Record(MoxMemoryRangeEnum area, EProxyOperandType kind, std::uint32_t size,
                     std::int32_t value, std::int8_t bit = 0) {
  _OperandProxy p{};
  p.area = area;
  p.kind = kind;
  p.size = size;
  p.value = value;
  p.bitIndex = bit;
  return p;
}

void ExpectSame(const _OperandProxy& a, const _OperandProxy& b, const char* what) {
  EXPECT_EQ(a.area, b.area) << what;
  EXPECT_EQ(a.kind, b.kind) << what;
  EXPECT_EQ(a.size, b.size) << what;
  EXPECT_EQ(a.value, b.value) << what;
  EXPECT_EQ(a.valueHigh, b.valueHigh) << what;
  EXPECT_EQ(a.bitIndex, b.bitIndex) << what;
  EXPECT_EQ(a.output, b.output) << what;
  EXPECT_EQ(a.indirect, b.indirect) << what;
  EXPECT_EQ(a.fbReference, b.fbReference) << what;
  EXPECT_EQ(a.fbFlag, b.fbFlag) << what;
  EXPECT_EQ(a.buffer, b.buffer) << what;
}

// Records of every shape: the packed ones (one area bit or none, small
// kinds, 0/1 flags) and those kept whole (two area bits, a large kind, a
// flag of 2, a high value word, an attribute, a buffer).
std::vector<std::pair<const char*, _OperandProxy>> Records() {
  static int buffer = 0;
  std::vector<std::pair<const char*, _OperandProxy>> r = {
      {"empty", _OperandProxy{}},
      {"bit", Record(MOX_I, PROXY_OP_BOOL, 1, 1)},
      {"word", Record(MOX_R, PROXY_OP_WORD, 4, 65535)},
      {"bit of a word", Record(MOX_R, PROXY_OP_BOOL, 1, 9, 32)},
      {"bit field", Record(MOX_SYM_80000000, PROXY_OP_BOOL, 1, 3, kBitIndexBitField)},
      {"negative constant", Record(MOX_CONST, PROXY_OP_INT_CONST, 2, -32768)},
      {"largest size", Record(MOX_R, PROXY_OP_WORD, 0xFFFFFFFFu, -1)},
      {"two area bits", Record(static_cast<MoxMemoryRangeEnum>(MOX_I | MOX_Q), PROXY_OP_BOOL, 1, 1)},
      {"large kind", Record(MOX_R, static_cast<EProxyOperandType>(0x1234), 2, 5)},
      {"kind 255", Record(MOX_R, static_cast<EProxyOperandType>(0xFF), 2, 5)},
      {"high word", Record(MOX_CONST, PROXY_OP_LREAL_CONST, 8, 1)},
  };
  r.back().second.valueHigh = 0x3FF00000;
  _OperandProxy flags = Record(MOX_M, PROXY_OP_WORD, 2, 7);
  flags.output = 1;
  flags.indirect = 1;
  flags.fbReference = 1;
  r.push_back({"0/1 flags", flags});
  flags.output = 2;
  r.push_back({"flag of 2", flags});
  _OperandProxy attribute = Record(MOX_P, PROXY_OP_WORD, 2, 3);
  attribute.fbFlag = 0x81;
  r.push_back({"attribute", attribute});
  _OperandProxy internal = Record(MOX_NONE, PROXY_OP_INTERNAL_BUFFER, 0, 0);
  internal.buffer = &buffer;
  r.push_back({"buffer", internal});
  return r;
}

TEST(DataOperands, EveryRecordComesBackAsItWasSet) {
  for (const auto& [what, p] : Records()) {
    const EOperand op(p, 0x1200 | kVarIndexIndirect);
    ExpectSame(op.Proxy(), p, what);
    EXPECT_EQ(op.GetVarIndex(), 0x1200u | kVarIndexIndirect) << what;

    EOperand copy(op);
    ExpectSame(copy.Proxy(), p, what);
    EOperand moved(std::move(copy));
    ExpectSame(moved.Proxy(), p, what);
    // Each record over each other shape and back (packed over whole and
    // whole over packed; the sanitizers watch the blocks).
    for (const auto& [other, q] : Records()) {
      EOperand o(q);
      o = op;
      ExpectSame(o.Proxy(), p, other);
      o.SetProxy(q);
      ExpectSame(o.Proxy(), q, other);
      o = EOperand(p);
      ExpectSame(o.Proxy(), p, other);
    }
  }
}

TEST(DataOperands, InputsAndOutputsStayApartAndInOrder) {
  const auto rec = [](int v) { return Record(MOX_R, PROXY_OP_WORD, 2, v); };
  EInstruction ins(200);
  const _OperandProxy out0 = rec(100), in0 = rec(1), in2 = rec(3), out1 = rec(101);
  // Outputs first, then inputs that must go before them; a gap left empty.
  ASSERT_EQ(ins.SetNthOutputOperandFromProxy(0, &out0), 1);
  ASSERT_EQ(ins.SetNthInputOperandFromProxy(2, &in2), 1);
  ASSERT_EQ(ins.SetNthInputOperandFromProxy(0, &in0), 1);
  ins.AddOutputOperand(EOperand(out1, 0x700));
  ASSERT_EQ(ins.GetInputOperandCount(), 3);
  ASSERT_EQ(ins.GetOutputOperandCount(), 2);
  ExpectSame(ins.GetNthInputOperand(0)->Proxy(), in0, "input 0");
  ExpectSame(ins.GetNthInputOperand(1)->Proxy(), _OperandProxy{}, "gap");
  ExpectSame(ins.GetNthInputOperand(2)->Proxy(), in2, "input 2");
  ExpectSame(ins.GetNthOutputOperand(0)->Proxy(), out0, "output 0");
  ExpectSame(ins.GetNthOutputOperand(1)->Proxy(), out1, "output 1");
  EXPECT_EQ(ins.GetNthInputOperand(3), nullptr);
  EXPECT_EQ(ins.GetNthOutputOperand(2), nullptr);

  // Setting a slot again changes its record, not the variable it names.
  const _OperandProxy again = rec(555);
  ASSERT_EQ(ins.SetNthOutputOperandFromProxy(1, &again), 1);
  ExpectSame(ins.GetNthOutputOperand(1)->Proxy(), again, "set again");
  EXPECT_EQ(ins.GetNthOutputOperand(1)->GetVarIndex(), 0x700u);

  // The compile road's fill reads the same records.
  _OperandProxy filled{};
  _OperandProxy* slot = &filled;
  ASSERT_EQ(ins.FillinNthInputOperandProxy(2, nullptr, slot), 1);
  ExpectSame(filled, in2, "fill input 2");
  ASSERT_EQ(ins.FillinNthOutputOperandProxy(0, nullptr, slot), 1);
  ExpectSame(filled, out0, "fill output 0");
  EXPECT_EQ(ins.FillinNthOutputOperandProxy(2, nullptr, slot), 0);

  // A copy is its own: changing it leaves the original alone.
  EInstruction copy(ins);
  ASSERT_EQ(copy.SetNthInputOperandFromProxy(0, &again), 1);
  ExpectSame(ins.GetNthInputOperand(0)->Proxy(), in0, "original after the copy changed");
  ExpectSame(copy.GetNthOutputOperand(1)->Proxy(), again, "copy");
  EInstruction assigned(7);
  assigned = copy;
  EXPECT_EQ(assigned.GetInstructionIndex(), 200);
  ExpectSame(assigned.GetNthInputOperand(0)->Proxy(), again, "assigned");
  EXPECT_EQ(assigned.GetOutputOperandCount(), 2);
}

// An instruction keeps one operand in itself and more in a block of their
// own: copies and assignments between the two forms, each way, with a
// packed and a whole record, give back every operand (the sanitizers watch
// that each run and each whole record is owned once).
TEST(DataOperands, AssignmentBetweenOneOperandAndMore) {
  _OperandProxy whole = Record(static_cast<MoxMemoryRangeEnum>(MOX_I | MOX_Q), PROXY_OP_BOOL, 1, 1);
  const _OperandProxy packed = Record(MOX_R, PROXY_OP_WORD, 2, 40);
  const auto make = [&](int operands, const _OperandProxy& first) {
    EInstruction ins(9);
    for (int i = 0; i < operands; ++i) ins.AddInputOperand(EOperand(i == 0 ? first : packed));
    return ins;
  };
  for (const _OperandProxy& first : {whole, packed}) {
    for (int from : {0, 1, 3}) {
      for (int to : {0, 1, 3}) {
        EInstruction target = make(to, packed);
        const EInstruction source = make(from, first);
        target = source;
        ASSERT_EQ(target.GetInputOperandCount(), from) << from << " over " << to;
        if (from > 0) ExpectSame(target.GetNthInputOperand(0)->Proxy(), first, "first");
        if (from > 1) ExpectSame(target.GetNthInputOperand(2)->Proxy(), packed, "last");
        target.AddOutputOperand(EOperand(whole));  // grows the run it took
        ExpectSame(target.GetNthOutputOperand(0)->Proxy(), whole, "added");
        EInstruction copy(target);
        EXPECT_EQ(copy.GetInputOperandCount() + copy.GetOutputOperandCount(), from + 1);
      }
    }
  }
}

// An instruction made in one step from operands held elsewhere (the block
// text reader's road): runs of none, one, a few (a slot of the items'
// blocks) and many (a heap block), every record shape among them.
TEST(DataOperands, MadeInOneStepFromOperandsHeldElsewhere) {
  std::vector<EOperand> all;
  std::vector<_OperandProxy> records;
  for (int twice = 0; twice < 2; ++twice) {  // more than a slot holds
    for (const auto& [what, p] : Records()) {
      all.emplace_back(p);
      records.push_back(p);
    }
  }
  for (std::size_t total : {std::size_t{0}, std::size_t{1}, std::size_t{3}, all.size()}) {
    for (std::size_t inputs : {std::size_t{0}, total / 2, total}) {
      // From operands, and from their records (each operand made in place).
      const std::span<const EOperand> run = std::span<const EOperand>(all).first(total);
      const std::span<const _OperandProxy> held =
          std::span<const _OperandProxy>(records).first(total);
      const EInstruction fromOperands(42, run.first(inputs), run.subspan(inputs));
      const EInstruction fromRecords(42, held.first(inputs), held.subspan(inputs));
      for (const EInstruction* made : {&fromOperands, &fromRecords}) {
        EInstruction ins(*made);
        ASSERT_EQ(ins.GetInputOperandCount(), static_cast<int>(inputs));
        ASSERT_EQ(ins.GetOutputOperandCount(), static_cast<int>(total - inputs));
        for (std::size_t k = 0; k < total; ++k) {
          EOperand* op = k < inputs ? ins.GetNthInputOperand(static_cast<int>(k))
                                    : ins.GetNthOutputOperand(static_cast<int>(k - inputs));
          ASSERT_NE(op, nullptr);
          ExpectSame(op->Proxy(), records[k],
                     made == &fromOperands ? "made from operands" : "made from records");
        }
      }
    }
  }
  const std::vector<EOperand> tooMany(EInstruction::kMaxOperandSlots + 1,
                                      EOperand(Record(MOX_Q, PROXY_OP_BOOL, 1, 4)));
  EXPECT_THROW(EInstruction(7, tooMany, {}), std::length_error);
  const std::vector<_OperandProxy> tooManyRecords(EInstruction::kMaxOperandSlots + 1,
                                                  Record(MOX_Q, PROXY_OP_BOOL, 1, 4));
  EXPECT_THROW(EInstruction(7, std::span<const _OperandProxy>(tooManyRecords), {}),
               std::length_error);
}

TEST(DataOperands, RoomMadeAheadAndTheLimits) {
  const _OperandProxy p = Record(MOX_Q, PROXY_OP_BOOL, 1, 4);
  EInstruction one(7);
  one.ReserveOperands(1);
  ASSERT_EQ(one.SetNthInputOperandFromProxy(0, &p), 1);
  ExpectSame(one.GetNthInputOperand(0)->Proxy(), p, "one operand");

  EInstruction ins(7);
  ins.ReserveOperands(3);
  EXPECT_EQ(ins.GetInputOperandCount() + ins.GetOutputOperandCount(), 0);
  ASSERT_EQ(ins.SetNthInputOperandFromProxy(15, &p), 1);
  ASSERT_EQ(ins.SetNthOutputOperandFromProxy(15, &p), 1);
  EXPECT_EQ(ins.GetInputOperandCount(), 16);
  EXPECT_EQ(ins.GetOutputOperandCount(), 16);
  ExpectSame(ins.GetNthOutputOperand(15)->Proxy(), p, "last output");
  EXPECT_EQ(ins.SetNthOutputOperandFromProxy(16, &p), 0);

  EInstruction full(7);
  for (int i = 0; i < EInstruction::kMaxOperandSlots; ++i) full.AddInputOperand(EOperand(p));
  EXPECT_THROW(full.AddOutputOperand(EOperand(p)), std::length_error);
  EXPECT_EQ(full.GetInputOperandCount(), EInstruction::kMaxOperandSlots);
  EXPECT_EQ(full.GetOutputOperandCount(), 0);
}

}  // namespace
