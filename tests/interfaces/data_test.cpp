// Tests of the document-model stand-in: list items and operand filling,
// block properties, the folder and the indexers, through the builder.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "data/builder.h"
#include "data/ilitems.h"
#include "sorn/hvariable_ref.h"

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
  // Rung, Instruction, Hint and Comment each append one item to the block's list, so four calls
  // give four items. The class check below then proves that they stand in call order.
  ASSERT_EQ(items->GetCount(), 4);
  std::vector<int> classes;
  // GetNext returns the item at pos and moves pos on in the same call. After the tail pos is null,
  // which ends the loop.
  for (POSITION pos = items->GetHeadPosition(); pos;)
    classes.push_back(static_cast<ETarvikObject*>(items->GetNext(pos))->GetClassType());
  EXPECT_EQ(classes,
            (std::vector<int>{TARVIK_RUNG, TARVIK_INSTRUCTION, TARVIK_IL_HINT, TARVIK_COMMENT}));

  tagProxyFillPtrs fill = project.FillPtrs(nullptr, block);
  _OperandProxy record{};
  // The fill writes through op into record, so both calls use the same storage: the value -3 from
  // input 1 is replaced by reference 9 from output 0. Checks on record must therefore stay
  // directly behind the call they belong to.
  _OperandProxy* op = &record;
  ASSERT_EQ(ins->FillinNthInputOperandProxy(1, &fill, op), 1);
  EXPECT_EQ(record.area, MOX_CONST);
  EXPECT_EQ(record.value, -3);
  ASSERT_EQ(ins->FillinNthOutputOperandProxy(0, &fill, op), 1);
  EXPECT_EQ(record.Reference(), 9);
  // The instruction has inputs 0 and 1, so 2 is the first index past the end and -1 lies before
  // the start. Both are answered with 0, the same result as a missing destination.
  EXPECT_EQ(ins->FillinNthInputOperandProxy(2, &fill, op), 0);
  EXPECT_EQ(ins->FillinNthInputOperandProxy(-1, &fill, op), 0);
  // Index 0 is valid here, so the null destination alone is the reason for the 0.
  _OperandProxy* none = nullptr;
  EXPECT_EQ(ins->FillinNthInputOperandProxy(0, &fill, none), 0);
}

TEST(DataModel, DecompilerSetsOperandsFromProxies) {
  EInstruction ins(13);
  _OperandProxy p{};
  p.area = MOX_Q;
  p.kind = PROXY_OP_BOOL;
  p.value = 4;
  // Setting slot 2 of an instruction without outputs also brings slots 0 and 1 into being, which
  // is why the count becomes 3 and not 1.
  EXPECT_EQ(ins.SetNthOutputOperandFromProxy(2, &p), 1);
  EXPECT_EQ(ins.GetOutputOperandCount(), 3);
  EXPECT_EQ(ins.GetNthOutputOperand(2)->Proxy().area, MOX_Q);
  EXPECT_EQ(ins.SetNthInputOperandFromProxy(16, &p), 0)
      << "an instruction has at most sixteen operand slots";
  // Slot 0 is within range, so this 0 comes from the null record and not from the index.
  EXPECT_EQ(ins.SetNthInputOperandFromProxy(0, nullptr), 0);
}

// Each of the three roles is tested with two ids, and no listed id has more than one role. Id 7
// has none, which shows that the answers fall back to 0 for an ordinary instruction.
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
  // The name is the project's directory, a slash, the block's name and the .pdt ending. A null
  // block gives an empty string rather than a path without a name.
  EXPECT_EQ(project.Folder().GetBinaryName(block), "/tmp/proj/Sub1.pdt");
  EXPECT_EQ(project.Folder().GetBinaryName(nullptr), "");
  EBlockHeader* header = block->GetHeader();
  // GetProperties hands back a general pointer, and the static_cast does not check it at run time.
  // The selector and the target type must be changed together, or the cast gives a pointer to the
  // wrong class.
  EXPECT_EQ(static_cast<EBasicProp*>(header->GetProperties(PROP_BASIC))->GetBlockType(), BLOCK_LD);
  EXPECT_EQ(header->GetProperties(4), nullptr);
  // Unlike the static casts around it, dynamic_cast gives null both for absent content and for
  // content of another class, so this one check covers both.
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
  // This must run before InitStream: it shows that a property without an image reports 0. Once the
  // three bytes are set, the same call gives 1 and fills out.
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
  // A second, zeroed record receives the lock data, so the values checked below can only have come
  // back out of the property and not from info.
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
  // Records are kept per accumulator type. Setting type 1 leaves type 0 without a record, so
  // asking for type 0 still gives 0 afterwards.
  project.VarDec().SetAccumulatorProxy({4, MOX_M, 100, 8, MOX_R, 200}, ACCUM_TYPE_1);
  EXPECT_EQ(project.VarDec().GetAccumulatorProxy(rec, ACCUM_TYPE_0), 0);
  ASSERT_EQ(project.VarDec().GetAccumulatorProxy(rec, ACCUM_TYPE_1), 1);
  // intStart is the last of the six values in the braces above, 200. The initializer goes by
  // position, so reordering the fields of the record would change what this checks.
  EXPECT_EQ(rec.intStart, 200);

  EControlTextIndexer& texts = project.ControlTextIndexer();
  int eof = texts.AddUsedLabelMCR("$__EOF__$");
  // Adding a text that is already there gives back its first index, while a new text gets a
  // different one.
  EXPECT_EQ(texts.AddUsedLabelMCR("$__EOF__$"), eof);
  EXPECT_NE(texts.AddUsedLabelMCR("other"), eof);
  texts.SetLabelIndex(0x500, 3);
  int index = -1;
  EXPECT_EQ(texts.GetIndexOfLabel(nullptr, 0x500, index), 1);
  EXPECT_EQ(index, 3);
  // The number 0x500 was set as a label only. The same number asked for as an MCR is not found, so
  // the two kinds of index are kept apart.
  EXPECT_EQ(texts.GetIndexOfMcr(nullptr, 0x500, index), 0);

  project.AddBlock("_MAIN", BLOCK_LD, true);
  project.AddBlock("Sub", BLOCK_LD, false);
  // _MAIN was added first, yet Sub has index 0: the main block takes no number among the
  // subroutines and is itself answered with -1. The lower-case "sub" also shows that block names
  // match regardless of case.
  EXPECT_EQ(project.BlockIndexer().GetIndexOfSubroutineBlock("sub"), 0);
  EXPECT_EQ(project.BlockIndexer().GetIndexOfSubroutineBlock("_MAIN"), -1);
}

TEST(DataModel, DeclarationsStayInPlaceAndTheFirstOfANameIsFound) {
  EVarDecDoc vars;
  auto entry = [](const std::string& name, const char* scope) {
    HVariableEntry e;
    e.m_name = name.c_str();
    e.m_scope = scope;
    return e;
  };
  EXPECT_EQ(vars.LookupNameScope("%R00001"), -1);
  ASSERT_EQ(vars.AddVariableEntry(entry("%R00001", "A")), 0);
  // The address is kept across the 299 additions that follow and compared afterwards. Code holding
  // a pointer to an entry relies on it staying valid while the declarations grow.
  const HVariableEntry* first = vars.GetVariableEntry(0);
  // Past several chunks of entries: none moves, each is found.
  for (int i = 1; i < 300; ++i)
    ASSERT_EQ(vars.AddVariableEntry(entry("%R" + std::to_string(100000 + i), "A")), i);
  EXPECT_EQ(vars.GetVariableEntry(0), first);
  EXPECT_EQ(vars.GetVariableCount(), 300);
  EXPECT_EQ(vars.GetVariableEntry(300), nullptr);
  EXPECT_EQ(vars.GetVariableEntry(-1), nullptr);
  for (int i = 1; i < 300; ++i)
    ASSERT_EQ(vars.FindVariable("%R" + std::to_string(100000 + i), "A"), i);
  // Entry i is named from 100000 + i, so index 299 holds %R100299.
  EXPECT_EQ(vars.GetVariableEntry(299)->m_name, "%R100299");

  // A name again in another scope, then in the same scope: the name and
  // scope find the first of theirs, the name alone the first of all, also
  // for entries added after a lookup.
  const HVariableEntry copied = entry("%R00001", "B");
  EXPECT_EQ(vars.AddVariableEntry(copied), 300);
  // AddVariableEntry does not merge duplicates: %R00001 in scope A is already at 0, yet it gets a
  // new index, 301. Only the lookups prefer the earlier entry.
  EXPECT_EQ(vars.AddVariableEntry(entry("%R00001", "A")), 301);
  EXPECT_EQ(vars.FindVariable("%R00001", "A"), 0);
  EXPECT_EQ(vars.FindVariable("%R00001", "B"), 300);
  EXPECT_EQ(vars.FindVariable("%R00001", "C"), -1);
  EXPECT_EQ(vars.LookupNameScope("%R00001"), 0);
  EXPECT_EQ(vars.AddVariableEntry(entry("Late", "B")), 302);
  EXPECT_EQ(vars.AddVariableEntry(entry("Late", "A")), 303);
  // The first entry added wins whatever its scope: Late in B is at 302 and Late in A at 303, so
  // the name alone gives 302.
  EXPECT_EQ(vars.LookupNameScope("Late"), 302);
  EXPECT_EQ(vars.LookupNameScope("%R100150"), 150);
  EXPECT_EQ(vars.LookupNameScope("late"), -1) << "names are compared as written";
  EXPECT_EQ(vars.LookupNameScope(nullptr), -1);
}

TEST(DataModel, TheRarelySetTextsOfADeclarationAreItsOwnThroughCopiesAndKeeping) {
  HVariableEntry e("Pos", "B");
  EXPECT_TRUE(e.m_typeName.IsEmpty());
  EXPECT_STREQ(e.m_localScope.GetString(), "");
  // With an empty local scope the name stands alone, without a leading dot. Once the scope is
  // Main, the same call gives Main.Pos.
  EXPECT_EQ(e.GetNameWithLocalScope(), "Pos");
  e.m_typeName = "A_TYPE_NAME_LONGER_THAN_A_SHORT_STRING";
  e.m_enumSubtypeGUID = CString("{11111111-2222-3333-4444-555555555555}");
  e.m_localScope = std::string("Main");
  e.m_ownerText = "Prog";
  EXPECT_EQ(e.GetNameWithLocalScope(), "Main.Pos");
  EXPECT_EQ(e.m_typeName.CompareNoCase("a_type_name_longer_than_a_short_string"), 0);

  // A copy has texts of its own: changing or clearing one leaves the other.
  HVariableEntry copy = e;
  copy.m_typeName = "Other";
  copy.m_ownerText = "";
  EXPECT_STREQ(e.m_typeName, "A_TYPE_NAME_LONGER_THAN_A_SHORT_STRING");
  EXPECT_STREQ(e.m_ownerText, "Prog");
  EXPECT_TRUE(copy.m_ownerText.IsEmpty());
  EXPECT_EQ(copy.m_localScope.str(), "Main");
  // The copy now holds a different type name and a cleared owner text. Assignment must replace
  // both, so the owner text is back to the four characters of Prog.
  copy = e;
  EXPECT_EQ(copy.m_typeName.str(), e.m_typeName.str());
  EXPECT_EQ(copy.m_ownerText.GetLength(), 4);

  // Kept by the declarations (moved into place), and read as CStrings are.
  EVarDecDoc vars;
  // The copy is moved in and must not be read afterwards, while e is copied in. The loop below
  // expects the same texts from both entries.
  ASSERT_EQ(vars.AddVariableEntry(std::move(copy)), 0);
  ASSERT_EQ(vars.AddVariableEntry(e), 1);
  for (int i = 0; i < 2; ++i) {
    const HVariableEntry* kept = vars.GetVariableEntry(i);
    const CString type(kept->m_typeName);
    EXPECT_EQ(type, "A_TYPE_NAME_LONGER_THAN_A_SHORT_STRING");
    EXPECT_STREQ(kept->m_enumSubtypeGUID.GetString(), "{11111111-2222-3333-4444-555555555555}");
    EXPECT_EQ(kept->GetNameWithLocalScope(), "Main.Pos");
  }
}

TEST(DataModel, AppendedDeclarationsAreFoundOnceFiled) {
  EVarDecDoc vars;
  HVariableEntry* added = nullptr;
  // The result is the index, and added tells whether the entry is new: it points to the new entry,
  // or is null when the name and scope were already declared.
  ASSERT_EQ(vars.FindOrAddVariable("Before", "A", added), 0);
  ASSERT_NE(added, nullptr);
  // Appended past a chunk's end; one declared before is found, not made
  // again.
  for (int i = 1; i <= 200; ++i) {
    ASSERT_EQ(vars.FindOrAppendVariable("%M" + std::to_string(i), "A", added), i);
    ASSERT_NE(added, nullptr);
    // The entry is written through the returned pointer before it has been filed for lookup. The
    // offset read back at index 150 shows that filing keeps such changes.
    added->m_offset = static_cast<DWORD>(i);
  }
  EXPECT_EQ(vars.FindOrAppendVariable("Before", "A", added), 0);
  EXPECT_EQ(added, nullptr);
  // Every other lookup or addition files them first: found by name and
  // scope, the first of a name staying first.
  EXPECT_EQ(vars.FindVariable("%M150", "A"), 150);
  EXPECT_EQ(vars.GetVariableEntry(150)->m_offset, 150u);
  ASSERT_EQ(vars.FindOrAppendVariable("%M201", "A", added), 201);
  HVariableEntry again;
  again.m_name = "%M201";
  again.m_scope = "A";
  EXPECT_EQ(vars.AddVariableEntry(again), 202);
  EXPECT_EQ(vars.FindVariable("%M201", "A"), 201);
  EXPECT_EQ(vars.FindOrAddVariable("%M201", "A", added), 201);
  EXPECT_EQ(added, nullptr);
  ASSERT_EQ(vars.FindOrAppendVariable("%M202", "B", added), 203);
  // No other lookup comes between the append and this call, so the repeat below shows that
  // FileAdded alone is enough for %M202 to be found at 203.
  vars.FileAdded();
  EXPECT_EQ(vars.FindOrAppendVariable("%M202", "B", added), 203);
  EXPECT_EQ(added, nullptr);
  EXPECT_EQ(vars.LookupNameScope("%M202"), 203);
  // Indexes 0 to 203 are in use: Before, %M1 to %M201, the second %M201 and %M202.
  EXPECT_EQ(vars.GetVariableCount(), 204);
}

TEST(DataModel, DeclarationExpertDeclaresEachPlaceOncePerScope) {
  EVarDecDoc vars;
  CList<int, int> added;
  EVarDecDocExpertDecompile expert(&vars, &added);
  auto operand = [](MoxMemoryRangeEnum area, int reference, int bitIndex) {
    _OperandProxy op{};
    op.area = area;
    op.kind = PROXY_OP_WORD;
    op.size = 2;
    op.value = reference;
    op.bitIndex = static_cast<std::int8_t>(bitIndex);
    return op;
  };
  // This name has to match the one the expert forms for reference 7 in MOX_R, %R and five digits.
  // Otherwise the first case would add an entry instead of finding index 0.
  HVariableEntry declared;
  declared.m_name = "%R00007";
  declared.m_scope = "A";
  ASSERT_EQ(vars.AddVariableEntry(declared), 0);

  // The cases share one set of declarations and run in order, so each index and count depends on
  // the rows before it. A row inserted in the middle shifts the numbers of later ones.
  struct Case {
    MoxMemoryRangeEnum area;
    int reference, bitIndex;
    const char* scope;
    int index;  // the index the expert gives
    int count;  // the declarations afterwards
  } cases[] = {
      {MOX_R, 7, 0, "A", 0, 1},   // declared before: found, not added
      {MOX_R, 8, 0, "A", 1, 2},   // new
      {MOX_R, 8, 0, "A", 1, 2},   // met before
      {MOX_R, 8, 3, "A", 2, 3},   // a bit of the word is another variable
      {MOX_M, 8, 0, "A", 3, 4},   // so is another area
      {MOX_R, 8, 0, "B", 4, 5},   // and another scope
      {MOX_R, 7, 0, "B", 5, 6},
      {MOX_R, 8, 0, "A", 1, 6},   // the first scope again
      {MOX_R, 7, 0, "A", 0, 6},
      {MOX_M, 8, 0, "A", 3, 6},
  };
  for (const Case& c : cases) {
    // The start value -2 is no expected result, so a call that leaves either output unwritten
    // fails the checks.
    int index = -2, bad = -2;
    const _OperandProxy op = operand(c.area, c.reference, c.bitIndex);
    ASSERT_TRUE(expert.AddVariable(op, c.scope, index, bad));
    EXPECT_EQ(index, c.index) << c.reference << " " << c.scope;
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(vars.GetVariableCount(), c.count);
    EXPECT_EQ(vars.GetVariableEntry(index)->m_name, HVariableEntry(op, c.scope).m_name);
  }
  // Six declarations exist, but the one at index 0 was there before the expert ran, so the list
  // holds five.
  EXPECT_EQ(added.GetCount(), 5) << "each added declaration is listed once";

  // No memory place: refused, nothing declared.
  for (const _OperandProxy& op : {operand(MOX_CONST, 8, 0), operand(MOX_R, 0, 0)}) {
    // A constant has no memory place, and neither has reference 0, even in an area that is
    // otherwise accepted. Both outputs start at values other than the expected -1 and 1, so the
    // refusal must write them.
    int index = -2, bad = 0;
    EXPECT_FALSE(expert.AddVariable(op, "A", index, bad));
    EXPECT_EQ(index, -1);
    EXPECT_EQ(bad, 1);
  }
  EXPECT_EQ(vars.GetVariableCount(), 6);
}

}  // namespace

TEST(DataModel, AnILCallKeepsItsArgumentsInOrderPastItsRoom) {
  // Room for two inputs made, then more added than fit (and outputs with
  // none made): each argument stays at its place, absent ones too.
  EILInstruction call(636);
  call.ReserveIL(2, 0);
  std::vector<ELogic*> inputs, outputs;
  for (int i = 0; i < 11; ++i) {
    // Argument 3 is null on purpose. It still takes a position, so the count is 11 and argument 4
    // does not move down.
    ELogic* argument = i == 3 ? nullptr : data::ILConstant(i, 2);
    inputs.push_back(argument);
    call.AddILInput(argument);
  }
  for (int i = 0; i < 5; ++i) {
    outputs.push_back(data::ILVariable(i, 16));
    call.AddILOutput(outputs.back());
  }
  ASSERT_EQ(call.GetILInputCount(), 11);
  ASSERT_EQ(call.GetILOutputCount(), 5);
  for (int i = 0; i < 11; ++i) EXPECT_EQ(call.GetNthILInput(i), inputs[static_cast<std::size_t>(i)]);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(call.GetNthILOutput(i), outputs[static_cast<std::size_t>(i)]);
  // Null answers an index out of range as well as an absent argument such as input 3. Only the
  // count tells the two apart.
  EXPECT_EQ(call.GetNthILInput(11), nullptr);
  EXPECT_EQ(call.GetNthILInput(-1), nullptr);
  EXPECT_EQ(call.GetNthILOutput(5), nullptr);
  // A call with nothing reserved or added has no first input either, so even index 0 gives null.
  EXPECT_EQ(EILInstruction(1).GetNthILInput(0), nullptr);
}
