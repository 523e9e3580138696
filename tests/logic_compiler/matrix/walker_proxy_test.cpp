// Matrix walker: cells to instruction proxies (contacts, coils, boxes with
// instance, length and outputs, data cells, controls, data-initialisation
// boxes, parameterised calls), declared elements and constants to operand
// proxies, the type and length rule and the DO-IO fix.
#include <cstring>

#include "base/errorreporter_test_access.h"
#include "matrix/walker_fixture.h"

namespace walker_test {
namespace {

struct OperandCase {
  int rung, row, column;
  MoxInstrId id;
  int count;
  Words words;
  MoxMemoryRangeEnum area;
  std::int32_t value;
  EProxyOperandType kind;
  int bitIndex, output, indirect, fbReference;
};

TEST_F(WalkerTest, ContactsAndCoils) {
  ASSERT_EQ(Build("* C:%I1 CN:%I2 CP:@%R3.4 Q:%Q1\n"
                  "* CC - QC\n"
                  "* C:^3 C:^^5 QS:%M7\n"),
            1);
  const std::int32_t udfb = static_cast<std::int32_t>((5u << 8) | kVarIndexPSB | kVarIndexUDFB);
  const OperandCase cases[] = {
      {0, 0, 1, 1, 1, {1, 1, 0, 0}, MOX_I, 1, PROXY_OP_BOOL, 0, 0, 0, 0},
      {0, 0, 2, 2, 1, {1, 1, 0, 0}, MOX_I, 2, PROXY_OP_BOOL, 0, 0, 0, 0},
      {0, 0, 3, 354, 1, {1, 1, 0, 0}, MOX_R, 3, PROXY_OP_BOOL, 5, 0, 1, 0},
      {0, 0, 4, 3, 1, {1, 1, 0, 0}, MOX_Q, 1, PROXY_OP_BOOL, 0, 1, 0, 0},
      {1, 0, 1, 56, 0, {1, 1, 0, 0}, MOX_MISSING, 0, PROXY_OP_NONE, 0, 0, 0, 0},
      {1, 0, 3, 57, 0, {1, 1, 0, 0}, MOX_MISSING, 0, PROXY_OP_NONE, 0, 0, 0, 0},
      {2, 0, 1, 1, 1, {1, 1, 0, 0}, MOX_PARAM, 3, PROXY_OP_BOOL, 0, 0, 0, 0},
      {2, 0, 2, 1, 1, {1, 1, 0, 0}, MOX_PARAM, udfb, PROXY_OP_BOOL, 0, 0, 0, 1},
      {2, 0, 3, 17, 1, {1, 1, 0, 0}, MOX_M, 7, PROXY_OP_BOOL, 0, 1, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "cell " << c.rung << "/" << c.row << "/" << c.column);
    const _InstructionProxy* p = Cell(c.rung, c.row, c.column);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->id, c.id);
    EXPECT_EQ(p->operandCount, c.count);
    EXPECT_EQ(WordsOf(p), c.words);
    const _OperandProxy& op = *p->operands[0];
    EXPECT_EQ(op.area, c.area);
    EXPECT_EQ(op.value, c.value);
    EXPECT_EQ(op.kind, c.kind);
    EXPECT_EQ(op.bitIndex, c.bitIndex);
    EXPECT_EQ(op.output, static_cast<unsigned>(c.output));
    EXPECT_EQ(op.indirect, static_cast<unsigned>(c.indirect));
    EXPECT_EQ(op.fbReference, static_cast<unsigned>(c.fbReference));
    EXPECT_EQ(op.size, 1u);
  }
  // The wire between the continuations.
  EXPECT_EQ(Cell(1, 0, 2)->id, 351);
}

TEST_F(WalkerTest, CoilIdsAreNormalisedAndUnknownContactIdsRefused) {
  ASSERT_EQ(Build("* C:%I1 Q:%Q1 QN:%Q2\n"), 1);
  At<ELadderCoil>(0, 2)->SetInstructionIndex(13);
  At<ELadderCoil>(0, 3)->SetInstructionIndex(14);
  EXPECT_EQ(Cell(0, 0, 2)->id, 3);
  EXPECT_EQ(Cell(0, 0, 3)->id, 4);
  // A contact with id 13 becomes 3, which no contact has.
  At<ELadderContact>(0, 1)->SetInstructionIndex(13);
  EXPECT_EQ(CellResult(0, 0, 1), 0);
  // The line the walker's table gives for a failed coil or contact builder.
  EXPECT_EQ(walker_->GetLastInternalErrorLine(), 548);
  // A coil outside its list.
  At<ELadderCoil>(0, 2)->SetInstructionIndex(1);
  EXPECT_EQ(CellResult(0, 0, 2), 0);
  // The declared element's attribute travels in the operand's fb flag.
  At<ELadderContact>(0, 1)->SetInstructionIndex(1);
  At<ELadderContact>(0, 1)->SetFBFlag(0x5A);
  EXPECT_EQ(Cell(0, 0, 1)->operands[0]->fbFlag, 0x5Au);
}

// An element of a type code no builder takes.
class OddElement : public ELadderElementConnectable {
 public:
  OddElement() : ELadderElementConnectable(50, 77) {}
};

TEST_F(WalkerTest, EmptyOddAndOutsideCellsAreId352) {
  ASSERT_EQ(Build("cols 6\n* C:%I1 . Q:%Q1\n"), 1);
  ASSERT_EQ(matrix_->ReplaceAt(0, 4, new OddElement()), 1);
  for (int column : {2, 4, 30, -1}) {
    const _InstructionProxy* p = Cell(0, 0, column);
    EXPECT_EQ(p->id, 352) << column;
    EXPECT_EQ(p->operandCount, 0) << column;
    EXPECT_EQ(WordsOf(p), Words{}) << column;
  }
}

TEST_F(WalkerTest, ConstantRule) {
  ASSERT_EQ(Build("* I:#-5 I:#40000,2u I:#7,2s I:#5,1u I:#0x80000000,4u I:#5,4s I:#1.5,4r I:#1.5,8r "
                  "I:#1.5,4R I:#2.5,8L I:#7,3u\n"),
            1);
  struct Case {
    int column;
    EProxyOperandType kind;
    std::uint32_t size;
    std::int32_t value, high;
  };
  const Case cases[] = {
      {1, PROXY_OP_INT_CONST, 2, 0xFFFB, 0},
      {2, PROXY_OP_WORD_CONST, 2, 40000, 0},
      {3, PROXY_OP_INT_CONST, 2, 7, 0},
      {4, PROXY_OP_BYTE_CONST, 1, 5, 0},
      {5, PROXY_OP_DWORD_CONST, 4, static_cast<std::int32_t>(0x80000000u), 0},
      {6, PROXY_OP_DINT_CONST, 4, 5, 0},
      {7, PROXY_OP_REAL_CONST, 4, 0x3FC00000, 0},
      {8, PROXY_OP_LREAL_CONST, 8, 0, 0x3FF80000},
      {9, PROXY_OP_REAL_CONST, 4, 0x3FC00000, 0},
      {10, PROXY_OP_LREAL_CONST, 8, 0, 0x40040000},
  };
  for (const auto& c : cases) {
    _OperandProxy op{};
    _OperandProxy* p = &op;
    ASSERT_EQ(walker_->GetOperandProxyForOperand(At<ELadderElementDeclared>(0, c.column), p), 1) << c.column;
    EXPECT_EQ(op.area, MOX_CONST) << c.column;
    EXPECT_EQ(op.kind, c.kind) << c.column;
    EXPECT_EQ(op.size, c.size) << c.column;
    EXPECT_EQ(op.value, c.value) << c.column;
    EXPECT_EQ(op.valueHigh, c.high) << c.column;
  }
  // A three-byte integer constant has no kind.
  _OperandProxy op{};
  _OperandProxy* p = &op;
  EXPECT_EQ(walker_->GetOperandProxyForOperand(At<ELadderElementDeclared>(0, 11), p), 0);
  // The line the walker's table gives for a data cell's constant.
  EXPECT_EQ(walker_->GetLastInternalErrorLine(), 1453);
}

TEST_F(WalkerTest, DataCellsWithoutMemoryPlace) {
  ASSERT_EQ(Build("* I:Speed I:%R1\n"), 1);
  // A symbolic variable: no place, but its name makes it symbolic.
  _OperandProxy op{};
  _OperandProxy* p = &op;
  EXPECT_EQ(walker_->GetOperandProxyForOperand(At<ELadderElementDeclared>(0, 1), p), 1);
  EXPECT_EQ(op.kind, PROXY_OP_NONE);
  // A declaration without place whose name is an address: refused without
  // a report.
  HVariableEntry entry;
  entry.m_name = "%Z00001";
  entry.m_scope = "Blk";
  HVARINDEX vi = 0;
  SornVarIndexInit(vi, project_->VarDec().AddVariableEntry(entry), 0);
  At<ELadderElementDeclared>(0, 2)->SetDeclIndex(vi);
  op = _OperandProxy{};
  EXPECT_EQ(walker_->GetOperandProxyForOperand(At<ELadderElementDeclared>(0, 2), p), 0);
  EXPECT_EQ(walker_->GetLastInternalErrorLine(), 0);
  // Not a declared element at all: the line the walker's table gives.
  EXPECT_EQ(walker_->GetOperandProxyForOperand(nullptr, p), 0);
  EXPECT_EQ(walker_->GetLastInternalErrorLine(), 1440);
}

TEST_F(WalkerTest, BoxWithDataCellsAndRightWires) {
  ASSERT_EQ(Build("* -     B:ADD  -    Q:%Q1\n"
                  "| I:%R1 S      O:%R3/R\n"
                  "| I:%R2 S/T    O:%R4\n"
                  "* I:%R9\n"),
            1);
  const _InstructionProxy* box = Cell(0, 0, 2);
  EXPECT_EQ(box->id, 200);
  EXPECT_EQ(box->operandCount, 3);
  EXPECT_EQ(WordsOf(box), (Words{1, 1, 0, 0}));
  struct Case {
    int index;
    MoxMemoryRangeEnum area;
    std::int32_t value;
    unsigned output;
  };
  for (const Case& c : {Case{0, MOX_R, 1, 0}, Case{1, MOX_R, 2, 0}, Case{2, MOX_R, 3, 1}}) {
    const _OperandProxy& op = *box->operands[c.index];
    EXPECT_EQ(op.area, c.area) << c.index;
    EXPECT_EQ(op.value, c.value) << c.index;
    EXPECT_EQ(op.kind, PROXY_OP_WORD) << c.index;
    EXPECT_EQ(op.size, 2u) << c.index;
    EXPECT_EQ(op.output, c.output) << c.index;
  }
  // Data input left of the box: read by the box. Output with a wired
  // right side: a right wire. Output without: nothing. A segment joined
  // only upward: a right wire with its top word. A stray data cell: 353.
  EXPECT_EQ(Cell(0, 1, 1)->id, 352);
  const _InstructionProxy* out = Cell(0, 1, 3);
  EXPECT_EQ(out->id, 546);
  EXPECT_EQ(WordsOf(out), (Words{0, 1, 0, 0}));
  EXPECT_EQ(Cell(0, 2, 3)->id, 353);  // no output of the box on that row
  EXPECT_EQ(Cell(0, 1, 2)->id, 352);
  const _InstructionProxy* seg = Cell(0, 2, 2);
  EXPECT_EQ(seg->id, 546);
  EXPECT_EQ(WordsOf(seg), (Words{0, 0, 1, 0}));
  EXPECT_EQ(Cell(1, 0, 1)->id, 353);
}

TEST_F(WalkerTest, SegmentWhoseRightSideFeedsAnOutputIsNoWire) {
  ASSERT_EQ(Build("* - B:ADD -\n| I:%R1 S/R O:%R3\n| I:%R2 S\n"), 1);
  EXPECT_EQ(Cell(0, 1, 2)->id, 352);
}

TEST_F(WalkerTest, InstanceLengthInputsAndOutputsInOperandOrder) {
  ASSERT_EQ(Build("* -     B:TONL:%R10:#5\n"
                  "| I:%R1 S                O:%R3\n"),
            1);
  const _InstructionProxy* p = Cell(0, 0, 2);
  EXPECT_EQ(p->id, 210);
  ASSERT_EQ(p->operandCount, 4);
  struct Case {
    int index;
    MoxMemoryRangeEnum area;
    std::int32_t value;
    EProxyOperandType kind;
    std::uint32_t size;
    unsigned output;
  };
  for (const Case& c : {Case{0, MOX_R, 10, PROXY_OP_WORD, 6, 0}, Case{1, MOX_R, 1, PROXY_OP_WORD, 2, 0},
                        Case{2, MOX_CONST, 5, PROXY_OP_INT_CONST, 2, 0}, Case{3, MOX_R, 3, PROXY_OP_WORD, 2, 1}}) {
    const _OperandProxy& op = *p->operands[c.index];
    EXPECT_EQ(op.area, c.area) << c.index;
    EXPECT_EQ(op.value, c.value) << c.index;
    EXPECT_EQ(op.kind, c.kind) << c.index;
    EXPECT_EQ(op.size, c.size) << c.index;
    EXPECT_EQ(op.output, c.output) << c.index;
  }
}

TEST_F(WalkerTest, BoolOperandSizesFollowTheLength) {
  struct Case {
    const char* length;
    const char* input;
    std::uint32_t inputSize, outputSize;
  };
  // Word area: the length in bits rounded up to whole words, in bytes; a
  // bit area: the length itself.
  for (const Case& c : {Case{"#20", "%R1", 4, 4}, Case{"#16", "%R1", 2, 2}, Case{"#20", "%M1", 20, 4}}) {
    ASSERT_EQ(Build(std::string("* - B:MOVBITS:") + c.length + "\n| I:" + c.input + " S O:%R5\n"), 1);
    const _InstructionProxy* p = Cell(0, 0, 2);
    ASSERT_EQ(p->operandCount, 3);
    EXPECT_EQ(p->operands[0]->kind, PROXY_OP_FUNC_BIT_OR_WORD);
    EXPECT_EQ(p->operands[0]->size, c.inputSize) << c.length << " " << c.input;
    EXPECT_EQ(p->operands[1]->area, MOX_CONST);
    EXPECT_EQ(p->operands[2]->size, c.outputSize) << c.length;
  }
}

TEST_F(WalkerTest, DoIoThirdOperandCoversTheRange) {
  struct Case {
    const char* third;
    std::uint32_t size;
  };
  // %M1 to %M20: 20 bits; a word area needs 2 words, a bit area 20 bits.
  for (const Case& c : {Case{"%R1", 2}, Case{"%M40", 20}}) {
    ASSERT_EQ(Build(std::string("* - B:BITSEQ\n| I:%M1 S\n| I:%M20 S\n| I:") + c.third + " S\n"), 1);
    const _InstructionProxy* p = Cell(0, 0, 2);
    EXPECT_EQ(p->id, 261);
    ASSERT_EQ(p->operandCount, 3);
    EXPECT_EQ(p->operands[2]->size, c.size) << c.third;
  }
}

TEST_F(WalkerTest, WiresFeedBoxOperands) {
  // A contact joined only on its left takes a box output by wire; a coil
  // joined only on its right does not feed a box input.
  ASSERT_EQ(Build("* -          B:ADD  -\n"
                  "| Q:%Q1/lR-  S      C:%I1/L\n"
                  "| C:%I2/lR   S\n"),
            1);
  const _InstructionProxy* p = Cell(0, 0, 2);
  EXPECT_EQ(p->operands[0]->area, MOX_MISSING);
  EXPECT_EQ(p->operands[1]->area, MOX_WIRE);
  EXPECT_EQ(p->operands[2]->area, MOX_WIRE);
  EXPECT_EQ(p->operands[2]->output, 1u);
}

TEST_F(WalkerTest, DataInitialisationBox) {
  ASSERT_EQ(Build("* - BD:DINITN:#4\n| . S O:%R7\n"), 1);
  const _InstructionProxy* p = Cell(0, 0, 2);
  EXPECT_EQ(p->id, 555);
  ASSERT_EQ(p->operandCount, 3);
  EXPECT_EQ(p->operands[0]->area, MOX_CONST);
  EXPECT_EQ(p->operands[0]->value, 4);
  EXPECT_EQ(p->operands[1]->kind, PROXY_OP_INTERNAL_BUFFER);
  EXPECT_EQ(p->operands[1]->buffer, At<ELadderDataInitFunctionHead>(0, 2)->GetBuffer());
  EXPECT_EQ(p->operands[2]->area, MOX_R);
  EXPECT_EQ(p->operands[2]->size, 8u);  // 2 bytes per element, 4 elements
  EXPECT_EQ(p->operands[2]->output, 1u);
}

TEST_F(WalkerTest, ControlElements) {
  for (const char* name : {"L0", "L1"}) block_->ControlText()->m_labels.Add(name);
  block_->ControlText()->m_mcrs.Add("M1");
  for (const char* text : {"c0", "c1"}) block_->ControlText()->m_comments.Add(text);
  ASSERT_EQ(Build("* CALL:Other CALL:Nope JMP:L1 LBL:L1 LBL:Zz MCR:M1 ENDMCR:M1 CMT:1 ERC ENDFOR EXITFOR\n"), 1);
  struct Case {
    int column;
    MoxInstrId id;
    int count;
    Words words;
    MoxMemoryRangeEnum area;
    std::int32_t value;
  };
  const Case cases[] = {
      {1, 29, 1, {1, 1, 0, 0}, MOX_CONST, 0},  {2, 29, 1, {1, 1, 0, 0}, MOX_NONE, 0},
      {3, 26, 1, {1, 0, 0, 0}, MOX_CONST, 1},  {4, 25, 1, {0, 0, 0, 0}, MOX_CONST, 1},
      {5, 25, 1, {0, 0, 0, 0}, MOX_MISSING, 0}, {6, 27, 1, {1, 0, 0, 0}, MOX_CONST, 0},
      {7, 28, 1, {0, 0, 0, 0}, MOX_CONST, 0},  {8, 24, 1, {0, 0, 0, 0}, MOX_CONST, 1},
      {9, 545, 0, {0, 0, 0, 0}, MOX_NONE, 0},  {10, 539, 0, {0, 0, 0, 0}, MOX_NONE, 0},
      {11, 540, 0, {1, 0, 0, 0}, MOX_NONE, 0},
  };
  for (const auto& c : cases) {
    const _InstructionProxy* p = Cell(0, 0, c.column);
    EXPECT_EQ(p->id, c.id) << c.column;
    EXPECT_EQ(p->operandCount, c.count) << c.column;
    EXPECT_EQ(WordsOf(p), c.words) << c.column;
    if (c.count) {
      EXPECT_EQ(p->operands[0]->area, c.area) << c.column;
      EXPECT_EQ(p->operands[0]->value, c.value) << c.column;
    }
  }
  // Unsupported control instructions: 15 quietly, others with a message.
  At<ELadderElement>(0, 4)->SetInstructionIndex(15);
  EXPECT_EQ(CellResult(0, 0, 4), 0);
  EXPECT_TRUE(messages_.messages().empty());
  At<ELadderElement>(0, 4)->SetInstructionIndex(16);
  EXPECT_EQ(CellResult(0, 0, 4), 0);
  // The line the walker's table gives for a failed control builder.
  EXPECT_EQ(walker_->GetLastInternalErrorLine(), 690);
  ASSERT_EQ(messages_.messages().size(), 1u);
  EXPECT_EQ(messages_.messages()[0].text, "END Not Supported Yet");
}

TEST_F(WalkerTest, OperandIndexesOutsideTheSixteenRecordsAreRefused) {
  // A database that declares more operands than a proxy holds, and a
  // length input on a box without inputs.
  const std::string shipped = ReadText(sorn::DefaultDatabasePath());
  ASSERT_FALSE(shipped.empty());
  walker_.reset();
  block_->SetMatrix(nullptr);
  ASSERT_EQ(sorn::LoadDatabaseText(shipped +
                                         "\n[set walkerbig generation=0 base=veskinstr]\n"
                                         "id   mnemonic  flags     in                          out              lenidx\n"
                                         "300  BIG       function  13,13,13,13,13,13,13,13,13  13,13,13,13,13,13,13,13  -\n"
                                         "301  NOIN      function  -                           13               0\n",
                                     "walker test database")
                .Message(),
            "");
  HInstructionSet* big = SornGetInstructionSetByName("walkerbig");
  ASSERT_NE(big, nullptr);
  SornSetInstructionSet(big);
  fill_.pInstructionSet = big;
  for (const char* box : {"B:BIG", "B:NOIN"}) {
    ASSERT_EQ(Build(std::string("* - ") + box + "\n"), 1) << box;
    EBin_ErrorReporter::NoteFault(nullptr);
    EXPECT_EQ(CellResult(0, 0, 2), 0) << box;
    // The line the walker's table gives for a failed function builder.
    EXPECT_EQ(walker_->GetLastInternalErrorLine(), 582) << box;
    if (std::string(box) == "B:BIG") {
      EXPECT_STREQ(ErrorReporterTestAccess::LastFault(),
                   "the box has more operands than the proxy holds");
    }
  }
  walker_.reset();
  block_->SetMatrix(nullptr);
  ASSERT_EQ(sorn::LoadDatabaseFile(sorn::DefaultDatabasePath()).Message(), "");
  previous_ = SornGetInstructionSet();
}

TEST_F(WalkerTest, ParameterisedCallTakesTypesFromTheCalledBlock) {
  EBlockHeader header;
  EParmsProp* parms = header.CreateParms();
  auto add = [parms](const char* in, const char* out, BYTE inType, BYTE outType) {
    auto* p = new EBlockParmType(in, out);
    p->inputType = inType;
    p->outputType = outType;
    parms->GetParmArray()->Add(p);
  };
  add("A", "B", 5, 4);   // X1 DINT, Y1 BYTE
  add("C", "D", 1, 0);   // X2 data type 2
  add("E", "F", 14, 0);  // X3: no type for code 14
  ASSERT_EQ(header.Write((dir_ + "/Other.blk").c_str()), 1);
  ASSERT_EQ(Build("* -     BP:PCALL:Other\n"
                  "| I:%R1 S              O:%R4\n"
                  "| I:%R2 S              O:%R5\n"
                  "| I:%R3 S              O:%R6\n"),
            1);
  const _InstructionProxy* p = Cell(0, 0, 2);
  EXPECT_EQ(p->id, 527);
  ASSERT_EQ(p->operandCount, 7);
  EXPECT_EQ(p->operands[0]->area, MOX_CONST);
  EXPECT_EQ(p->operands[0]->value, 0);  // block "Other"
  struct Case {
    int index;
    EProxyOperandType kind;
    std::uint32_t size;
  };
  // The resolved type gives the size; the kind only when it equals the
  // operand's kind so far.
  for (const Case& c : {Case{1, PROXY_OP_WORD, 4}, Case{2, PROXY_OP_WORD, 1}, Case{3, PROXY_OP_WORD, 2},
                        Case{4, PROXY_OP_BYTE, 1}}) {
    EXPECT_EQ(p->operands[c.index]->kind, c.kind) << c.index;
    EXPECT_EQ(p->operands[c.index]->size, c.size) << c.index;
  }
  EXPECT_EQ(p->operands[4]->output, 1u);
  EXPECT_EQ(WalkerAccess::BlockHeaderReads(*walker_), 1);  // one read for every parameter
}

}  // namespace
}  // namespace walker_test
