// Tests of the document-model stand-in: list items and operand filling,
// block properties, the folder and the indexers, through the builder.
#include <gtest/gtest.h>

#include "data/builder.h"

namespace {

TEST(DataModel, InstructionsFillOperandRecordsByIndex) {
  data::Project project("/tmp/proj");
  EBlockDoc* block = project.AddBlock("B1", BLOCK_IL, false);
  data::ListBuilder list(block);
  list.Rung();
  EInstruction* ins =
      list.Instruction(200, {data::Word(MOX_R, 5), data::Constant(-3)}, {data::Word(MOX_R, 9)});
  list.Hint(0, 2);
  list.Comment(7);

  EProgramDataList* items =
      static_cast<ETarvikListContent*>(block->GetBlockContent(1))->GetDataList();
  ASSERT_EQ(items->GetCount(), 4);
  std::vector<int> classes;
  for (POSITION pos = items->GetHeadPosition(); pos;)
    classes.push_back(static_cast<ETarvikObject*>(items->GetNext(pos))->GetClassType());
  EXPECT_EQ(classes,
            (std::vector<int>{TARVIK_RUNG, TARVIK_INSTRUCTION, TARVIK_IL_HINT, TARVIK_COMMENT}));

  tagProxyFillPtrs fill = project.FillPtrs(nullptr, block);
  _OperandProxy record{};
  _OperandProxy* op = &record;
  ASSERT_EQ(ins->FillinNthInputOperandProxy(1, &fill, op), 1);
  EXPECT_EQ(record.area, MOX_CONST);
  EXPECT_EQ(record.value, -3);
  ASSERT_EQ(ins->FillinNthOutputOperandProxy(0, &fill, op), 1);
  EXPECT_EQ(record.Reference(), 9);
  EXPECT_EQ(ins->FillinNthInputOperandProxy(2, &fill, op), 0);
  EXPECT_EQ(ins->FillinNthInputOperandProxy(-1, &fill, op), 0);
  _OperandProxy* none = nullptr;
  EXPECT_EQ(ins->FillinNthInputOperandProxy(0, &fill, none), 0);
}

TEST(DataModel, DecompilerSetsOperandsFromProxies) {
  EInstruction ins(13);
  _OperandProxy p{};
  p.area = MOX_Q;
  p.kind = PROXY_OP_BOOL;
  p.value = 4;
  EXPECT_EQ(ins.SetNthOutputOperandFromProxy(2, &p), 1);
  EXPECT_EQ(ins.GetOutputOperandCount(), 3);
  EXPECT_EQ(ins.GetNthOutputOperand(2)->Proxy().area, MOX_Q);
  EXPECT_EQ(ins.SetNthInputOperandFromProxy(16, &p), 0)
      << "an instruction has at most sixteen operand slots";
  EXPECT_EQ(ins.SetNthInputOperandFromProxy(0, nullptr), 0);
}

TEST(DataModel, ControlInstructionsAreToldByTheirIds) {
  struct Case {
    MoxInstrId id;
    int mcr, label, jump;
  } cases[] = {{27, 1, 0, 0}, {331, 1, 0, 0}, {25, 0, 1, 0}, {344, 0, 1, 0},
               {26, 0, 0, 1}, {333, 0, 0, 1}, {7, 0, 0, 0}};
  for (const auto& c : cases) {
    EInstruction ins(c.id);
    EXPECT_EQ(ins.IsMCR(), c.mcr) << c.id;
    EXPECT_EQ(ins.IsLabelInstruction(), c.label) << c.id;
    EXPECT_EQ(ins.IsJump(), c.jump) << c.id;
  }
}

TEST(DataModel, BlockPropertiesAndFolder) {
  data::Project project("/tmp/proj");
  EBlockDoc* block = project.AddBlock("Sub1", BLOCK_LD, false);
  EXPECT_EQ(project.Folder().GetBinaryName(block), "/tmp/proj/Sub1.pdt");
  EXPECT_EQ(project.Folder().GetBinaryName(nullptr), "");
  EBlockHeader* header = block->GetHeader();
  EXPECT_EQ(static_cast<EBasicProp*>(header->GetProperties(PROP_BASIC))->GetBlockType(), BLOCK_LD);
  EXPECT_EQ(header->GetProperties(4), nullptr);
  EXPECT_NE(dynamic_cast<EMatrixContent*>(block->GetBlockContent(3)), nullptr);  // matrix dimensions
  EXPECT_EQ(block->GetBlockContent(4), nullptr);
  EXPECT_EQ(static_cast<EScheduleProp*>(header->GetProperties(PROP_SCHEDULE))
                ->GetScheduleObj()
                ->IsScheduled(),
            0);

  const BYTE image[] = {1, 2, 3};
  EBYTESTREAM in{image, 3};
  auto* c = static_cast<ECProp*>(header->GetProperties(PROP_C));
  EBYTESTREAM out{};
  EXPECT_EQ(c->GetBinary(out), 0);
  ASSERT_EQ(c->InitStream(&in), 1);
  ASSERT_EQ(c->GetBinary(out), 1);
  EXPECT_EQ(out.dwSize, 3u);
  EXPECT_EQ(out.pBytes[2], 3);

  BlockLockInfo info{};
  info.status = 2;
  info.password[0] = 0xAA;
  info.timeStamp = 0x1234;
  auto* lock = static_cast<ELockProp*>(header->GetProperties(PROP_LOCK));
  ASSERT_EQ(lock->SetLockInfoAndConvert(&info, 5), 1);
  BlockLockInfo back{};
  ASSERT_EQ(lock->GetBlockLockInfo(&back), 1);
  EXPECT_EQ(lock->GetLockStatus(), 2);
  EXPECT_EQ(back.password[0], 0xAA);
  EXPECT_EQ(back.timeStamp, 0x1234);
}

TEST(DataModel, AccumulatorRecordsAndIndexers) {
  data::Project project(".");
  _AccumulatorProxy rec{};
  EXPECT_EQ(project.VarDec().GetAccumulatorProxy(rec, ACCUM_TYPE_0), 0);
  project.VarDec().SetAccumulatorProxy({4, MOX_M, 100, 8, MOX_R, 200}, ACCUM_TYPE_1);
  EXPECT_EQ(project.VarDec().GetAccumulatorProxy(rec, ACCUM_TYPE_0), 0);
  ASSERT_EQ(project.VarDec().GetAccumulatorProxy(rec, ACCUM_TYPE_1), 1);
  EXPECT_EQ(rec.intStart, 200);

  EControlTextIndexer& texts = project.ControlTextIndexer();
  int eof = texts.AddUsedLabelMCR("$__EOF__$");
  EXPECT_EQ(texts.AddUsedLabelMCR("$__EOF__$"), eof);
  EXPECT_NE(texts.AddUsedLabelMCR("other"), eof);
  texts.SetLabelIndex(0x500, 3);
  int index = -1;
  EXPECT_EQ(texts.GetIndexOfLabel(nullptr, 0x500, index), 1);
  EXPECT_EQ(index, 3);
  EXPECT_EQ(texts.GetIndexOfMcr(nullptr, 0x500, index), 0);

  project.AddBlock("_MAIN", BLOCK_LD, true);
  project.AddBlock("Sub", BLOCK_LD, false);
  EXPECT_EQ(project.BlockIndexer().GetIndexOfSubroutineBlock("sub"), 0);
  EXPECT_EQ(project.BlockIndexer().GetIndexOfSubroutineBlock("_MAIN"), -1);
}

}  // namespace
