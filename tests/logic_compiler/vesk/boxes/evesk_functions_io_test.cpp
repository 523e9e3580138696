// Inputs and outputs of function boxes: the rules that make an unwired
// output an error or give it 0x01, the length taken from another input of
// the box, and the sequence rule that start and end of a range in one of
// the unnamed symbolic areas name one variable.
#include <string>
#include <vector>

#include "data/blockdoc.h"
#include "vesk/evesk_operand_fixture.h"

namespace vesk_test {
namespace {

class VeskBoxIo : public OperandFixture {
 protected:
  // The bytes processMissingOutput adds and the errors it reports.
  struct Outcome {
    Bytes bytes;
    std::vector<long> codes;
  };
  Outcome Missing(MoxInstrId id, const HOperandDetails& details, bool needsInstance) {
    host_->errors.clear();
    const std::size_t before = Code().size();
    EXPECT_TRUE(Compiler().processMissingOutput(id, nullptr, &details, 0, 1, 2, needsInstance));
    const Bytes all = Code();
    return Outcome{Bytes(all.begin() + static_cast<long>(before), all.end()), ErrorCodes()};
  }
};

TEST_F(VeskBoxIo, AnUnwiredOutputFollowsTheBoxRules) {
  Draw("* C:%I1 B:ADD Q:%Q1\n| I:%R1 S O:%R3\n| I:%R2 S\n");
  auto details = [](int type, bool required, bool inOut, const char* name) {
    HOperandDetails d;
    d.SetDataType(static_cast<EDataType>(type));
    d.SetIdentifier(name);
    d.SetBoxRules(false, required, inOut, true);
    return d;
  };
  const std::vector<long> missing{TOLV_MISSING_OR_INVALID_OPERAND};
  const Bytes none{0x01};
  struct Case {
    const char* what;
    MoxInstrId id;
    HOperandDetails details;
    bool needsInstance;
    Outcome expected;
  };
  const Case cases[] = {
      {"required output", 363, details(13, true, false, "Q"), false, {{}, missing}},
      {"a data output of a plain box", 200, details(13, false, false, "Q"), false, {{}, missing}},
      {"a flow output of a plain box", 200, details(25, false, false, "Q"), false, {none, {}}},
      {"no-flow output of a plain box", 200, details(27, false, false, "Q"), false, {none, {}}},
      {"a shift box's output", 363, details(13, false, false, "Q"), false, {none, {}}},
      {"an 616 box's output", 617, details(13, false, false, "Q"), false, {none, {}}},
      {"box 345", 345, details(13, false, false, "Q"), false, {none, {}}},
      {"OV of 604 to 614", 610, details(13, false, false, "OV"), false, {none, {}}},
      {"other outputs of 604 to 614", 610, details(13, false, false, "Q"), false, {{}, missing}},
      {"598 lifts", 598, details(13, false, false, "Q"), false, {none, {}}},
      {"599 does not", 599, details(13, false, false, "Q"), false, {{}, missing}},
      {"599 with no flow", 599, details(27, false, false, "Q"), false, {{}, {}}},
      {"a box with an instance", 200, details(13, false, false, "Q"), true, {none, {}}},
      // An in-out output left unwired writes nothing: its input side
      // wrote the placeholder already.
      {"an in-out output", 363, details(13, false, true, "IO"), false, {{}, {}}},
  };
  for (const Case& c : cases) {
    const Outcome o = Missing(c.id, c.details, c.needsInstance);
    EXPECT_EQ(o.bytes, c.expected.bytes) << c.what;
    EXPECT_EQ(o.codes, c.expected.codes) << c.what;
  }
  // The error names the output's cell: the column right of the box.
  Missing(200, details(13, false, false, "Q"), false);
  ASSERT_EQ(host_->errors.size(), 1u);
  EXPECT_EQ(host_->errors.front().context, "Blk\\1\\3\\0");
}

// A length taken from another input of the box: the rule counts the
// segment's position from 0 (the row below the head) and finds input
// number k at the row position + 1 + k below that row's position, the
// same row seen from every segment of the box.
TEST_F(VeskBoxIo, ALengthFromAnotherInputIsReadFromOneRow) {
  Draw("* C:%I1 B:ADD Q:%Q1\n| I:#7 S O:%R3\n| I:#9 S\n| I:#11 .\n");
  HOperandDetails d;
  d.SetDataType(static_cast<EDataType>(1));
  d.SetArrayLengthCheckBasedOnParam(1);
  for (const int segmentRow : {1, 2}) {
    EDataType type{};
    int length = 0;
    CPoint cell{1, segmentRow};
    Compiler().isPowerFlow(&d, type, length, matrix_->GetAt(0, 2), cell, matrix_, true);
    EXPECT_EQ(length, 11) << "from row " << segmentRow;
  }
}

// A sequence box (261) whose start and end lie in one of the unnamed
// symbolic areas: they must name the same variable.
TEST_F(VeskBoxIo, ASequenceRangeInAnUnnamedAreaIsOneVariable) {
  Draw("* C:%I1 B:BITSEQ Q:%Q1\n| I:%R10 S\n| I:%R12 S\n| I:%R1 S\n");
  for (const MoxMemoryRangeEnum area : {MOX_SYM_4096, MOX_SYM_8192}) {
    const HVARINDEX start = DeclareWord(area, 10);
    const HVARINDEX other = DeclareWord(area, 12);
    At(1, 1)->SetDeclIndex(start);
    for (const bool same : {true, false}) {
      At(2, 1)->SetDeclIndex(same ? start : other);
      host_->errors.clear();
      Compiler().performSpecialOperandChecks(At(2, 1), matrix_->GetAt(0, 2), 261, true, 1, 2, 1,
                                             area, same ? 10 : 12, nullptr);
      EXPECT_EQ(ErrorCodes(), same ? std::vector<long>{}
                                   : std::vector<long>{TOLV_DOIO_ST_NOT_SAME_AS_END})
          << area << " " << same;
    }
  }
}

// A call of a parameterised block (548 to 554): an unwired input or
// output is allowed only when the called block is an external C block.
TEST_F(VeskBoxIo, AnUnwiredParameterOfACalledExternalCBlockIsAllowed) {
  Draw("* C:%I1 B:ADD Q:%Q1\n| I:%R1 S O:%R3\n| I:%R2 S\n");
  for (const int type : {BLOCK_EXTERNAL_C, BLOCK_LD}) {
    EBlockHeader header;
    header.Basic()->SetBlockType(type);
    auto* p = new EBlockParmType("In", "Out");
    p->inputType = 2;
    p->outputType = 2;
    header.CreateParms()->GetParmArray()->Add(p);
    ASSERT_EQ(header.Write((dir_ + "/Other.blk").c_str()), 1);
    Draw("* C:%I1 B:ADD Q:%Q1\n| I:%R1 S O:%R3\n| I:%R2 S\n");
    State().m_calledBlockIndex = 0;
    ASSERT_EQ(walker_->getBlockType(0), type);
    HOperandDetails d;
    d.SetDataType(static_cast<EDataType>(13));
    d.SetIdentifier("Out");
    d.SetBoxRules(false, false, false, true);
    const Outcome o = Missing(550, d, false);
    if (type == BLOCK_EXTERNAL_C) {
      EXPECT_EQ(o.bytes, Bytes{0x01});
      EXPECT_EQ(o.codes, std::vector<long>{});
    } else {
      EXPECT_EQ(o.bytes, Bytes{});
      EXPECT_EQ(o.codes, std::vector<long>{TOLV_MISSING_OR_INVALID_OPERAND});
    }
  }
}

// The drum's joint options (345): a dwell or fault input needs its partner
// cell two columns right and one row up, an output one two columns left
// and one row down; the shift boxes' operands (363 to 373, 616 to 618)
// must not overlap the instance's own words, but for the one they share.
TEST_F(VeskBoxIo, DrumPartnersAndInstanceOverlaps) {
  Draw("* C:%I1 B:ADD:%R10 Q:%Q1\n| I:%R1 S O:%R3\n| I:%R2 S\n");
  ELadderElement* head = matrix_->GetAt(0, 2);
  struct Case {
    const char* what;
    MoxInstrId id;
    bool isInput;
    int index, row, column, offset;
    std::vector<long> codes;
  };
  const Case cases[] = {
      {"dwell input with its partner", 345, true, 4, 2, 1, 1, {}},
      {"dwell input without", 345, true, 4, 1, 3, 1, {TOLV_DRUM_DWELL_JOINT_OPTIONALITY}},
      {"fault input without", 345, true, 5, 1, 3, 1, {TOLV_DRUM_FAULT_JOINT_OPTIONALITY}},
      {"dwell output with its partner", 345, false, 2, 1, 3, 1, {}},
      {"dwell output without", 345, false, 2, 2, 3, 1, {TOLV_DRUM_DWELL_JOINT_OPTIONALITY}},
      {"fault output without", 345, false, 3, 2, 3, 1, {TOLV_DRUM_FAULT_JOINT_OPTIONALITY}},
      {"the instance's first word", 363, true, 0, 1, 1, 10, {TOLV_OVERLAP_FB_IMPLICIT_AREA}},
      {"the shared word", 363, true, 0, 1, 1, 11, {}},
      {"the instance's last word", 617, true, 0, 1, 1, 12, {TOLV_OVERLAP_FB_IMPLICIT_AREA}},
      {"past the instance", 363, true, 0, 1, 1, 13, {}},
  };
  for (const Case& c : cases) {
    host_->errors.clear();
    Compiler().performSpecialOperandChecks(matrix_->GetAt(1, 1), head, c.id, c.isInput,
                                           c.index, c.row, c.column, MOX_R, c.offset, nullptr);
    EXPECT_EQ(ErrorCodes(), c.codes) << c.what;
  }
}

}  // namespace
}  // namespace vesk_test
