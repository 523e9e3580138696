// Tests of the Sorn stand-in: the shipped instruction database (the values
// every compiler and the decompiler rely on) and the loader's refusals.
#include <gtest/gtest.h>

#include <string>

#include "sorn/instructionset.h"
#include "sorn/sorn.h"

namespace {

class ShippedDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(sorn::LoadDatabaseFile(sorn::DefaultDatabasePath()).Message(), "");
  }
  static DWORD Code(const char* set, MoxInstrId id) {
    HInstructionDefinition* def = nullptr;
    HInstructionSet* s = SornGetInstructionSetByName(set);
    if (!s || !s->QueryByID(id, def)) return 0xDEADBEEF;
    return def->GetBinaryCode();
  }
};

TEST_F(ShippedDatabase, FixedCodesOfBothGenerations) {
  struct Case {
    const char* set;
    MoxInstrId id;
    DWORD code;
  } cases[] = {
      {"moxinstr", 15, 0x00},      {"moxinstr", 19, 0x01},      {"moxinstr", 20, 0x02},
      {"moxinstr", 28, 0x03},      {"moxinstr", 27, 0x04},      {"moxinstr", 21, 0x05},
      {"moxinstr", 22, 0x06},      {"moxinstr", 24, 0x0801},    {"moxinstr", 25, 0x0805},
      {"moxinstr", 26, 0x09},      {"moxinstr", 7, 0x10},       {"moxinstr", 11, 0x20},
      {"moxinstr", 9, 0x30},       {"moxinstr", 13, 0x40},      {"moxinstr", 17, 0x50},
      {"moxinstr", 30, 0x60},      {"moxinstr", 8, 0x90},       {"moxinstr", 12, 0xA0},
      {"moxinstr", 10, 0xB0},      {"moxinstr", 14, 0xC0},      {"moxinstr", 18, 0xD0},
      {"moxinstr", 31, 0xE0},      {"kvqinstr", 26, 0x09},      {"kvqinstr", 7, 0x10},
      {"kvtc2instr", 15, 0x00},    {"kvtc2instr", 19, 0x01},    {"kvtc2instr", 22, 0x06},
      {"kvtc2instr", 7, 0x10},     {"kvtc2instr", 31, 0xE0},    {"kvtc2instr", 26, 0x72},
      {"kvtc2instr", 333, 0x70},   {"kvtc2instr", 24, 0xF1},    {"kvtc2instr", 331, 0x04F3},
      {"kvtc2instr", 332, 0x03F4}, {"kvtc2instr", 344, 0x03F2},
  };
  for (const auto& c : cases) EXPECT_EQ(Code(c.set, c.id), c.code) << c.set << " id " << c.id;
  EXPECT_NE(Code("kvtc2instr", 27) & 0x00800000u, 0u) << "generation-2 MCR is function-coded";
  EXPECT_LE(Code("kvtc2instr", 27), 0xFFFFFFu);
}

// Only the newer family's set marks pins that take an indirect operand
// (the older family has rules of its own and reads no mark): the same ids
// in the older sets have none, and no bit pin of any set has one.
TEST_F(ShippedDatabase, OnlyTheNewerFamilysPinsTakeAnIndirectOperand) {
  auto marks = [](const HInstructionDefinition* d) {
    int n = 0;
    for (int i = 0; i < d->GetInputOperandCount(); ++i)
      n += d->GetInputOperandDetails(i)->CanBeIndirect() ? 1 : 0;
    for (int k = 0; k < d->GetOutputOperandCount(); ++k)
      n += d->GetOutputOperandDetails(k)->CanBeIndirect() ? 1 : 0;
    return n;
  };
  HInstructionDefinition* add = nullptr;
  ASSERT_TRUE(SornGetInstructionSetByName("veskinstr")->QueryByID(200, add));
  EXPECT_EQ(marks(add), 3);
  for (const char* older : {"moxinstr", "kvqinstr", "kvtc2instr", "moxlist", "kvtc2list",
                            "moxlistx", "moxdecx", "kvtc2listx", "moxlisty", "moxmotionx",
                            "moxlistm", "moxconvx"}) {
    HInstructionSet* set = SornGetInstructionSetByName(older);
    ASSERT_NE(set, nullptr) << older;
    for (const HInstructionDefinition* d : set->All())
      EXPECT_EQ(marks(d), 0) << older << " " << d->Mnemonic();
  }
  int marked = 0;
  for (const HInstructionDefinition* d : SornGetInstructionSetByName("veskinstr")->All()) {
    marked += marks(d);
    for (int i = 0; i < d->GetInputOperandCount(); ++i) {
      const int t = static_cast<int>(d->GetInputOperandDetails(i)->GetDataType());
      if (t == 1 || t == 2) { EXPECT_FALSE(d->GetInputOperandDetails(i)->CanBeIndirect()) << d->Mnemonic(); }
    }
    for (int k = 0; k < d->GetOutputOperandCount(); ++k) {
      const int t = static_cast<int>(d->GetOutputOperandDetails(k)->GetDataType());
      if (t == 1 || t == 2) { EXPECT_FALSE(d->GetOutputOperandDetails(k)->CanBeIndirect()) << d->Mnemonic(); }
    }
  }
  EXPECT_GE(marked, 20);
}

TEST_F(ShippedDatabase, EveryCachedIdExistsInEverySet) {
  const MoxInstrId ids[] = {0,  1,  2,  3,  4,  7,  8,  9,  10,  11,  12,
                            13, 14, 17, 18, 19, 20, 21, 22, 351, 352, 546};
  for (const char* set : {"moxinstr", "kvqinstr", "kvtc2instr"}) {
    HInstructionSet* s = SornGetInstructionSetByName(set);
    ASSERT_NE(s, nullptr) << set;
    for (MoxInstrId id : ids) {
      HInstructionDefinition* def = nullptr;
      EXPECT_TRUE(s->QueryByID(id, def)) << set << " id " << id;
    }
  }
}

TEST_F(ShippedDatabase, FunctionsCarryTheGenerationsFunctionBit) {
  for (const char* set : {"moxinstr", "kvtc2instr"}) {
    HInstructionSet* s = SornGetInstructionSetByName(set);
    DWORD bit = s->GetGeneration() == 3 ? 0x80000000u : 0x00800000u;
    for (const HInstructionDefinition* d : s->All()) {
      if (!d->IsFunction()) continue;
      EXPECT_NE(d->GetBinaryCode() & bit, 0u) << set << " id " << d->GetInstID();
      if (s->GetGeneration() == 2) {
        EXPECT_LE(d->GetBinaryCode(), 0xFFFFFFu);
      }
    }
  }
}

TEST_F(ShippedDatabase, HintRulesAndIdZero) {
  HInstructionDefinition* def = nullptr;
  ASSERT_TRUE(SornGetInstructionSetByName("moxinstr")->QueryByID(55, def));
  EXPECT_EQ(def->GetProxyRule(), 87);
  EXPECT_NE(def->GetILInstrId(), 0);
  ASSERT_TRUE(SornGetInstructionSetByName("kvtc2instr")->QueryByID(55, def));
  EXPECT_EQ(def->GetProxyRule(), 10);
  EXPECT_NE(def->GetILInstrId(), 0);
  for (const char* set : {"moxinstr", "kvqinstr", "kvtc2instr"}) {
    ASSERT_TRUE(SornGetInstructionSetByName(set)->QueryByID(0, def));
    EXPECT_FALSE(def->IsFunction()) << set;
    for (const HInstructionDefinition* d : SornGetInstructionSetByName(set)->All())
      EXPECT_NE(static_cast<int>(d->GetProxyRule()), 76) << set << " id " << d->GetInstID();
  }
}

TEST_F(ShippedDatabase, SharedTimerCodeResolvesToTheLowestId) {
  HInstructionSet* s = SornGetInstructionSetByName("moxinstr");
  HInstructionDefinition* a = nullptr;
  HInstructionDefinition* b = nullptr;
  ASSERT_TRUE(s->QueryByID(100, a));
  ASSERT_TRUE(s->QueryByID(101, b));
  ASSERT_EQ(a->GetBinaryCode(), b->GetBinaryCode());
  HInstructionDefinition* found = nullptr;
  ASSERT_TRUE(s->QueryByBinCode(a->GetBinaryCode(), found));
  EXPECT_EQ(found->GetInstID(), 100);
  EXPECT_FALSE(s->QueryByBinCode(0x10, found)) << "only function codes are looked up";
  EXPECT_EQ(found, nullptr);
}

TEST_F(ShippedDatabase, CpuDefinitionsPickTheirDatabases) {
  struct Case {
    int plcType;
    const char* db;
    int generation;
  } cases[] = {{0, "kvtc2instr", 2}, {1, "moxinstr", 3}, {2, "kvqinstr", 3}};
  for (const auto& c : cases) {
    HCpuDefinition* cpu = SornGetCpuDefinitionForPlcType(c.plcType);
    ASSERT_NE(cpu, nullptr) << c.plcType;
    EXPECT_EQ(cpu->GetDbFilename(), c.db);
    ASSERT_NE(cpu->GetInstructionSet(), nullptr);
    EXPECT_EQ(cpu->GetInstructionSet()->GetGeneration(), c.generation);
    EXPECT_GT(cpu->GetMaxPdtFileSize(), 0u);
  }
  EXPECT_EQ(SornGetCpuDefinition("KVTC2-R4")->GetRackCode(), 4);
}

TEST_F(ShippedDatabase, ErrorTextsAndUnknownCodes) {
  CString text;
  EXPECT_TRUE(SornCreateError(8270, 0, text));
  EXPECT_EQ(text, "Out of memory.");
  SornCreateError(4242, 0, text);
  EXPECT_EQ(text, "Error 4242");
}

TEST(SornDatabaseLoader, RefusesMalformedFilesNamingFileAndLine) {
  const std::string set = "[set s generation=3]\nid mnemonic code rule\n";
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {set + "1 A 0x10 76\n", "t.txt:3: rule 76 is reserved"},
      {set + "1 A 0x10\n", "t.txt:3: row has 3 fields, the header names 4"},
      {set + "1 A zz 1\n", "t.txt:3: column 'code': 'zz' is not a number"},
      {set + "1 A 0x10 1\n1 B 0x20 1\n", "t.txt:4: id 1 is defined twice"},
      {set + "-5 A 0x10 1\n", "t.txt:3: column 'id': -5 is out of range"},
      {"[set s generation=3]\nid flags\n0 function\n", "t.txt:3: id 0 cannot be a function"},
      {"id mnemonic\n", "t.txt:1: a row before any section header"},
      {"[bogus]\n", "t.txt:1: unknown section 'bogus'"},
      {"[set s]\n", "t.txt:1: a set needs a name and generation="},
      {"[set k generation=3 base=nope]\n", "t.txt:1: base set 'nope' is not defined above"},
      {"[cpus]\nname plc_type db\nX 1 missing\n",
       "t.txt: cpu 'X' names the set 'missing', which is not defined"},
      {"[errors]\ncode text\n1 \"open\n", "t.txt:3: unterminated quoted field"},
      {set + "1 A 0x10 1\n[cpus]\nname plc_type db\nX 0 s\n",
       "t.txt: cpu 'X' of PLC type 0 needs a generation-2 set"},
      // A constant check: INPUT:KIND, a declared input, a kind that checks.
      {"[set s generation=3]\nid in in_check\n1 13 0:22\n",
       "t.txt:3: column 'in_check': kind 22 is no check"},
      {"[set s generation=3]\nid in in_check\n1 13 0:28\n",
       "t.txt:3: column 'in_check': 28 is out of range"},
      {"[set s generation=3]\nid in in_check\n1 13 1:5\n",
       "t.txt:3: column 'in_check': operand 1 is not declared"},
      {"[set s generation=3]\nid in in_check\n1 13 5\n",
       "t.txt:3: column 'in_check': '5' is not INPUT:KIND"},
      // An amendment changes marks of a row the set has, nothing else.
      {set + "1 A 0x10 1\n[amend s]\nid instance\n2 6\n",
       "t.txt:6: id 2 to amend is not defined in set 's'"},
      // A row of several sets: each must have the id, under the mnemonic
      // the row gives, with as many operands as it names.
      {set + "1 A 0x10 1\n[set t generation=3]\nid mnemonic\n2 B\n[amend s t]\nid instance\n1 6\n",
       "t.txt:9: id 1 to amend is not defined in set 't'"},
      {set + "1 A 0x10 1\n[amend s]\nid mnemonic in_ids\n1 B -\n",
       "t.txt:6: id 1 of set 's' is A, not B"},
      {set + "1 A 0x10 1\n[amend s]\nid out_ids\n1 Q\n",
       "t.txt:6: column 'out_ids': more names than declared operands"},
      {set + "1 A 0x10 1\n[amend s]\nid in\n1 13\n",
       "t.txt:6: column 'in' cannot be amended"},
      {"[amend s]\n", "t.txt:1: set 's' to amend is not defined above"},
      // The areas an input may not use: INPUT:MASK, a declared input, 32 bits.
      {"[set s generation=3]\nid in in_invalid\n1 13 0x10\n",
       "t.txt:3: column 'in_invalid': '0x10' is not INPUT:MASK"},
      {"[set s generation=3]\nid in in_invalid\n1 13 1:0x10\n",
       "t.txt:3: column 'in_invalid': operand 1 is not declared"},
      {"[set s generation=3]\nid in in_invalid\n1 13 0:0x100000000\n",
       "t.txt:3: column 'in_invalid': 0x100000000 is out of range"},
  };
  for (const auto& c : cases) {
    const platform::DataFileResult loaded = sorn::LoadDatabaseText(c.text, "t.txt");
    EXPECT_FALSE(loaded) << c.text;
    EXPECT_EQ(loaded.Message().substr(0, c.message.size()), c.message) << loaded.Message();
  }
  // The place travels apart from the text: a row's line; no line for what
  // is found once the whole file is read, nor for a file that cannot be
  // read. None of the loader's refusals has a message number.
  const auto row = sorn::LoadDatabaseText(set + "1 A zz 1\n", "t.txt");
  EXPECT_EQ(row.number, 0u);
  EXPECT_EQ(row.file, "t.txt");
  EXPECT_EQ(row.line, 3);
  EXPECT_EQ(row.text, "column 'code': 'zz' is not a number");
  const auto whole = sorn::LoadDatabaseText("[cpus]\nname plc_type db\nX 1 missing\n", "t.txt");
  EXPECT_EQ(whole.line, platform::DataFileResult::kNoLine);
  const auto missing = sorn::LoadDatabaseFile("/nonexistent/db.txt");
  EXPECT_FALSE(missing);
  EXPECT_EQ(missing.file, "/nonexistent/db.txt");
  EXPECT_EQ(missing.line, platform::DataFileResult::kNoLine);
  EXPECT_EQ(missing.text.rfind("cannot open the instruction database (", 0), 0u) << missing.text;
}

TEST(SornDatabaseLoader, BaseSetCopiesAndExtraColumnsAreKept) {
  const char* text =
      "[set a generation=3]\n"
      "id mnemonic code in out flow_in future\n"
      "5 X 0x80000001 13,13 13 1 \"two words\"\n"
      "[set b generation=3 base=a]\n"
      "id mnemonic\n"
      "6 Y\n";
  ASSERT_EQ(sorn::LoadDatabaseText(text, "t").Message(), "");
  HInstructionDefinition* d = nullptr;
  ASSERT_TRUE(SornGetInstructionSetByName("b")->QueryByID(5, d));
  EXPECT_STREQ(d->GetAttribute("future"), "two words");
  EXPECT_EQ(d->GetInputOperandCount(), 2);
  EXPECT_EQ(d->DoesThisInputOperandRequireFlow(1), 1);
  EXPECT_EQ(d->DoesThisInputOperandRequireFlow(0), 0);
  EXPECT_EQ(d->DoesThisInputOperandRequireFlow(7), 0);
  EDataType t{};
  EXPECT_FALSE(d->GetOutputOperandDataType(1, t));
  ASSERT_TRUE(SornGetInstructionSetByName("b")->QueryByID(6, d));
  EXPECT_FALSE(SornGetInstructionSetByName("a")->QueryByID(6, d));
  // An amendment of both sets names the operands of each; a set copied
  // from a before the amendment keeps its own definitions.
  const std::string amended = std::string(text) +
                              "[set c generation=3 base=a]\n"
                              "[amend a b]\n"
                              "id mnemonic in_ids out_ids\n"
                              "5 X PRESET,- VALUE\n";
  ASSERT_EQ(sorn::LoadDatabaseText(amended, "t").Message(), "");
  for (const char* set : {"a", "b", "c"}) {
    ASSERT_TRUE(SornGetInstructionSetByName(set)->QueryByID(5, d));
    const bool named = std::string(set) != "c";
    EXPECT_STREQ(d->GetInputOperandDetails(0)->GetIdentifier(), named ? "PRESET" : "") << set;
    EXPECT_STREQ(d->GetInputOperandDetails(1)->GetIdentifier(), "") << set;
    EXPECT_STREQ(d->GetOutputOperandDetails(0)->GetIdentifier(), named ? "VALUE" : "") << set;
    EXPECT_STREQ(d->GetAttribute("future"), "two words") << set;
  }
  // Put the shipped database back for the other tests of this binary.
  ASSERT_EQ(sorn::LoadDatabaseFile(sorn::DefaultDatabasePath()).Message(), "");
}

// The integer columns the compilers ask of every use are read once, as
// GetAttributeInt reads them: a whole number (decimal or hex) is the
// answer, an absent value or one that is no whole number the query's
// fallback; a set built on a base answers as its base.
TEST(SornDatabaseLoader, IntegerColumnsAnswerTheirQueries) {
  const char* text =
      "[set a generation=3]\n"
      "id mnemonic code ilcall enflow lenidx ld\n"
      "5 X 0x80000001 1 7x 0x2 -\n"
      "6 Y 0x80000002 0 1 - 0\n"
      "[set b generation=3 base=a]\n"
      "id mnemonic\n"
      "7 Z\n";
  ASSERT_EQ(sorn::LoadDatabaseText(text, "t").Message(), "");
  for (const char* set : {"a", "b"}) {
    HInstructionDefinition* x = nullptr;
    HInstructionDefinition* y = nullptr;
    ASSERT_TRUE(SornGetInstructionSetByName(set)->QueryByID(5, x)) << set;
    ASSERT_TRUE(SornGetInstructionSetByName(set)->QueryByID(6, y)) << set;
    HFlowData flow;
    EXPECT_EQ(x->IsSupportedInIL(), 1) << set;
    x->GetENInfo(flow);
    EXPECT_FALSE(flow.enIsFlowInput) << set << ": '7x' is no number";
    EXPECT_EQ(x->GetZeroBasedIndexOfInputLengthOperand(), 2) << set;
    EXPECT_EQ(x->IsSupportedInLD(), 1) << set << ": absent, the fallback";
    EXPECT_EQ(y->IsSupportedInIL(), 0) << set;
    y->GetENInfo(flow);
    EXPECT_TRUE(flow.enIsFlowInput) << set;
    EXPECT_EQ(y->GetZeroBasedIndexOfInputLengthOperand(), -1) << set;
    EXPECT_EQ(y->IsSupportedInLD(), 0) << set;
    EXPECT_EQ(y->GetAttributeInt("lenidx", -1), -1) << set;
    EXPECT_EQ(x->GetAttributeInt("enflow", 5), 5) << set;
  }
  ASSERT_EQ(sorn::LoadDatabaseFile(sorn::DefaultDatabasePath()).Message(), "");
}

// The block column (the one block language a form stands in) is read once
// as its text says: "ld" or "il", anything else or nothing either language;
// a set built on a base answers as its base.
TEST(SornDatabaseLoader, BlockColumnAnswersAsItsText) {
  using Block = HInstructionDefinition::BlockColumn;
  const char* text =
      "[set a generation=3]\n"
      "id mnemonic code block\n"
      "5 X 0x80000001 ld\n"
      "6 Y 0x80000002 il\n"
      "7 Z 0x80000003 -\n"
      "8 W 0x80000004 LD\n"
      "[set b generation=3 base=a]\n"
      "id mnemonic\n"
      "9 V\n";
  ASSERT_EQ(sorn::LoadDatabaseText(text, "t").Message(), "");
  const struct {
    MoxInstrId id;
    Block block;
  } cases[] = {{5, Block::kLd}, {6, Block::kIl}, {7, Block::kEither}, {8, Block::kEither}};
  for (const char* set : {"a", "b"}) {
    for (const auto& c : cases) {
      HInstructionDefinition* def = nullptr;
      ASSERT_TRUE(SornGetInstructionSetByName(set)->QueryByID(c.id, def)) << set << c.id;
      EXPECT_EQ(def->GetBlockColumn(), c.block) << set << " id " << c.id;
    }
  }
  HInstructionDefinition* v = nullptr;
  ASSERT_TRUE(SornGetInstructionSetByName("b")->QueryByID(9, v));
  EXPECT_EQ(v->GetBlockColumn(), Block::kEither);
  // The shipped sets: the column as its text, for every definition.
  ASSERT_EQ(sorn::LoadDatabaseFile(sorn::DefaultDatabasePath()).Message(), "");
  int told = 0;
  for (const char* set : {"moxinstr", "kvqinstr", "kvtc2instr", "moxlist", "kvtc2list"}) {
    HInstructionSet* s = SornGetInstructionSetByName(set);
    ASSERT_NE(s, nullptr) << set;
    for (MoxInstrId id = 0; id < 4096; ++id) {
      HInstructionDefinition* def = nullptr;
      if (!s->QueryByID(id, def) || !def) continue;
      const char* column = def->GetAttribute("block");
      const Block want = !column                       ? Block::kEither
                         : std::string(column) == "ld" ? Block::kLd
                         : std::string(column) == "il" ? Block::kIl
                                                       : Block::kEither;
      EXPECT_EQ(def->GetBlockColumn(), want) << set << " id " << id;
      told += want != Block::kEither;
    }
  }
  EXPECT_GT(told, 0) << "the shipped sets name block languages";
}

// An [amend] section changes the instance size and the operand marks of
// a definition the set has (one it took from its base as well), keeping
// the rest; an in-out input's output of the same index is its output side.
TEST(SornDatabaseLoader, AmendmentsKeepTheRowAndInOutMarksBothSides) {
  const char* text =
      "[set a generation=3]\n"
      "id mnemonic code in out in_ids out_ids inout\n"
      "5 X 0x80000005 12,13,13 13 -,IN,PT Q 1\n"
      "6 S 0x80000006 13,13 13,13 A,B A,B 0,1\n"
      "[set b generation=3 base=a]\n"
      "[amend b]\n"
      "id instance in_virtual\n"
      "5 8 0\n";
  ASSERT_EQ(sorn::LoadDatabaseText(text, "t").Message(), "");
  HInstructionDefinition* x = nullptr;
  ASSERT_TRUE(SornGetInstructionSetByName("b")->QueryByID(5, x));
  EXPECT_EQ(x->GetInstanceSize(), 8);
  EXPECT_TRUE(x->GetInputOperandDetails(0)->IsVirtual());
  EXPECT_FALSE(x->GetInputOperandDetails(1)->IsVirtual());
  EXPECT_EQ(x->GetBinaryCode(), 0x80000005u);
  EXPECT_STREQ(x->GetInputOperandDetails(2)->GetIdentifier(), "PT");
  // Input 1 is in-out; output 1 does not exist, output 0 is not its side.
  EXPECT_TRUE(x->GetInputOperandDetails(1)->IsVarInOut());
  EXPECT_FALSE(x->GetOutputOperandDetails(0)->IsVarInOut());
  ASSERT_TRUE(SornGetInstructionSetByName("a")->QueryByID(5, x));
  EXPECT_EQ(x->GetInstanceSize(), 0) << "the base set's row stays as it was";
  EXPECT_FALSE(x->GetInputOperandDetails(0)->IsVirtual());
  HInstructionDefinition* s = nullptr;
  ASSERT_TRUE(SornGetInstructionSetByName("b")->QueryByID(6, s));
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(s->GetInputOperandDetails(i)->IsVarInOut()) << i;
    EXPECT_TRUE(s->GetOutputOperandDetails(i)->IsVarInOut()) << i;
  }
  ASSERT_EQ(sorn::LoadDatabaseFile(sorn::DefaultDatabasePath()).Message(), "");
}

// The areas an input may not use, given with the row or by an amendment of
// a set built on it; the base keeps its own.
TEST(SornDatabaseLoader, InvalidRegionsOfInputsFromRowsAndAmendments) {
  const char* text =
      "[set a generation=3]\n"
      "id mnemonic in in_invalid\n"
      "5 X 1,13 1:0x20\n"
      "[set b generation=3 base=a]\n"
      "[amend b]\n"
      "id in_invalid\n"
      "5 0:0xCCDF8FF0\n";
  ASSERT_EQ(sorn::LoadDatabaseText(text, "t").Message(), "");
  HInstructionDefinition* x = nullptr;
  ASSERT_TRUE(SornGetInstructionSetByName("a")->QueryByID(5, x));
  EXPECT_EQ(x->GetInputOperandDetails(0)->GetInvalidRegion(), 0u);
  EXPECT_EQ(x->GetInputOperandDetails(1)->GetInvalidRegion(), 0x20u);
  ASSERT_TRUE(SornGetInstructionSetByName("b")->QueryByID(5, x));
  EXPECT_EQ(x->GetInputOperandDetails(0)->GetInvalidRegion(), 0xCCDF8FF0u);
  EXPECT_EQ(x->GetInputOperandDetails(1)->GetInvalidRegion(), 0x20u);
  ASSERT_EQ(sorn::LoadDatabaseFile(sorn::DefaultDatabasePath()).Message(), "");
}

// The pins that take an indirect operand, from a row and from an
// amendment of a set built on it (the base keeps its own); a mark on a pin
// that holds no single value of a byte or more is refused, naming it.
TEST(SornDatabaseLoader, IndirectPinsFromRowsAndAmendments) {
  const char* text =
      "[set a generation=3]\n"
      "id mnemonic in out in_indirect out_indirect\n"
      "5 X 13,6 13,1 1 0\n"
      "6 Y 13,13 28 - -\n"
      "[set b generation=3 base=a]\n"
      "[amend b]\n"
      "id in_indirect out_indirect\n"
      "6 0,1 0\n";
  ASSERT_EQ(sorn::LoadDatabaseText(text, "t").Message(), "");
  HInstructionDefinition *x = nullptr, *y = nullptr;
  ASSERT_TRUE(SornGetInstructionSetByName("a")->QueryByID(5, x));
  EXPECT_FALSE(x->GetInputOperandDetails(0)->CanBeIndirect());
  EXPECT_TRUE(x->GetInputOperandDetails(1)->CanBeIndirect());
  EXPECT_TRUE(x->GetOutputOperandDetails(0)->CanBeIndirect());
  EXPECT_FALSE(x->GetOutputOperandDetails(1)->CanBeIndirect());
  ASSERT_TRUE(SornGetInstructionSetByName("a")->QueryByID(6, y));
  EXPECT_FALSE(y->GetInputOperandDetails(0)->CanBeIndirect()) << "the base keeps its own";
  ASSERT_TRUE(SornGetInstructionSetByName("b")->QueryByID(6, y));
  EXPECT_TRUE(y->GetInputOperandDetails(0)->CanBeIndirect());
  EXPECT_TRUE(y->GetInputOperandDetails(1)->CanBeIndirect());
  EXPECT_TRUE(y->GetOutputOperandDetails(0)->CanBeIndirect());
  const struct {
    const char* row;
    const char* why;
  } refused[] = {
      {"5 X 1,13 - 0 - - -", "an operand of data type 1 takes no indirect operand"},
      {"5 X 13 1 - 0 - -", "'out_indirect': an operand of data type 1"},
      {"5 X 12,13 - 0 - - -", "of data type 12"},
      {"5 X 32 6 0 - - -", "of data type 32"},
      {"5 X 36 36 - 0 - -", "of data type 36"},
      {"5 X 13,25 - 1 - - -", "of data type 25"},
      {"5 X 13,30 - 1 - - -", "of data type 30"},
      {"5 X 13 - 0 - 0 -", "that takes a constant only"},
      {"5 X 13 13 - 0 - 0", "'out_indirect': an operand sized by the box's length"},
      {"5 X 13 - 1 - - -", "operand 1 is not declared"},
  };
  for (const auto& r : refused) {
    const std::string bad = std::string("[set a generation=3]\n") +
                            "id mnemonic in out in_indirect out_indirect in_mustconst out_bylen\n" +
                            r.row + "\n";
    const std::string message = sorn::LoadDatabaseText(bad, "t").Message();
    EXPECT_NE(message.find(r.why), std::string::npos) << r.row << ": " << message;
  }
  ASSERT_EQ(sorn::LoadDatabaseFile(sorn::DefaultDatabasePath()).Message(), "");
}

// Sets built on one set each own their definitions: a compile that retypes
// an operand in one set's definition leaves the other sets' alone. A set
// takes its base as it stood when declared; rows added to the base later
// stay the base's.
TEST(SornDatabaseLoader, SetsBuiltOnOneBaseOwnTheirDefinitions) {
  const char* text =
      "[set a generation=3]\n"
      "id mnemonic in\n"
      "5 X 13\n"
      "[set b generation=3 base=a]\n"
      "[set c generation=3 base=a]\n"
      "[add a]\n"
      "id mnemonic\n"
      "7 Z\n";
  ASSERT_EQ(sorn::LoadDatabaseText(text, "t").Message(), "");
  HInstructionDefinition *a = nullptr, *b = nullptr, *c = nullptr;
  ASSERT_TRUE(SornGetInstructionSetByName("a")->QueryByID(5, a));
  ASSERT_TRUE(SornGetInstructionSetByName("b")->QueryByID(5, b));
  ASSERT_TRUE(SornGetInstructionSetByName("c")->QueryByID(5, c));
  EXPECT_TRUE(a != b && b != c && a != c);
  b->GetInputOperandDetails(0)->SetDataType(static_cast<EDataType>(36));
  EDataType t{};
  ASSERT_TRUE(c->GetInputOperandDataType(0, t));
  EXPECT_EQ(t, static_cast<EDataType>(13));
  ASSERT_TRUE(a->GetInputOperandDataType(0, t));
  EXPECT_EQ(t, static_cast<EDataType>(13));
  HInstructionDefinition* again = nullptr;
  ASSERT_TRUE(SornGetInstructionSetByName("b")->QueryByID(5, again));
  EXPECT_EQ(again, b);
  EXPECT_TRUE(SornGetInstructionSetByName("a")->QueryByID(7, a));
  EXPECT_FALSE(SornGetInstructionSetByName("b")->QueryByID(7, b));
  ASSERT_EQ(sorn::LoadDatabaseFile(sorn::DefaultDatabasePath()).Message(), "");
}

}  // namespace
