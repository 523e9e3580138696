// Tests of EBin_Compile_Helper: construction and initialisation, the
// instruction cache, proxies, data-type kinds, function groups, highest
// references, company field and block bookkeeping.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>

#include "base/compilehelper_test_access.h"
#include "base/ebin_compilehelper.h"
#include "base/ebin_compilehelper_faults.h"
#include "base/language_module_guard.h"
#include "base/ebin_language.h"
#include "base/errorreporter_test_access.h"
#include "lumo/gfile.h"
#include "sorn/sorn.h"

namespace {

using logic_compiler::LanguageModule;
using Access = EBin_Compile_HelperTestAccess;

// Gives each test the default database, a set of each generation and no language module. A test
// that loads its own database text afterwards looks its set up again by name instead of using
// gen3_ or gen2_.
class HelperFixture : public ::testing::Test {
 protected:
  // Declared first: hands the library's module back after the test's own.
  logic_test::LibraryModuleComesBack restore_;
  void SetUp() override {
    // An empty message means the load succeeded, and comparing the text prints the reason when it
    // did not. The load has to come before the two lookups, which search the loaded database by
    // name.
    ASSERT_EQ(sorn::LoadDatabaseFile(sorn::DefaultDatabasePath()).Message(), "");
    gen3_ = SornGetInstructionSetByName("moxinstr");
    gen2_ = SornGetInstructionSetByName("kvtc2instr");
    ASSERT_NE(gen3_, nullptr);
    ASSERT_NE(gen2_, nullptr);
    // The library's load put the shipped module in place; start without one.
    logic_compiler::SetCurrentLanguageModule(nullptr);
  }
  // Writes body as a module file, loads it and makes it the current module; release() gives
  // ownership away, so the fixture does not free it. The temporary stream is destroyed at the end
  // of its statement, which closes the file before Load reads it. A failed ASSERT here leaves just
  // this function, and the calling test carries on.
  void UseModule(const std::string& body) {
    std::string path = ::testing::TempDir() + "helper_test.ENU";
    std::ofstream(path) << body;
    auto loaded = LanguageModule::Load(path);
    ASSERT_TRUE(loaded) << loaded.Result().Message();
    logic_compiler::SetCurrentLanguageModule(loaded.Take().release());
  }
  HInstructionSet* gen3_ = nullptr;
  HInstructionSet* gen2_ = nullptr;
};

TEST_F(HelperFixture, InitializeSetsTheStartGroupsOfEachGeneration) {
  EBin_Compile_Helper h3(gen3_, 1), h2(gen2_, 0);
  EXPECT_EQ(h3.GetFunctionGroupsNeeded(), 0u);
  EXPECT_EQ(h3.GetProgramBlockType(), PROGRAM_BLOCK_MAIN);
  ASSERT_EQ(h3.Initialize(1), 1);
  ASSERT_EQ(h2.Initialize(1), 1);
  // The start value is made of group masks: 0x80200000 is group 1 (0x80000000) plus group 11
  // (0x00200000). Generation 2 starts with group 1 alone.
  EXPECT_EQ(h3.GetFunctionGroupsNeeded(), 0x80200000u);
  EXPECT_EQ(h2.GetFunctionGroupsNeeded(), 0x80000000u);
  EXPECT_EQ(h3.HelperIsInitialized(0), 1);
  EXPECT_EQ(Access::BitBases(h3)[4], 0xA0000u) << "%M bit base, generation 3";
  EXPECT_EQ(Access::WordBases(h2)[14], 0x10000u) << "constant word base, generation 2";
}

// The error count is a static member shared by all reporters, so an error reported through r,
// before h exists, would still be counted if the first Initialize did not clear it.
TEST_F(HelperFixture, FirstInitializeResetsTheErrorCount) {
  EBin_ErrorReporter r;
  r.ReportDebugError("x");
  EBin_Compile_Helper h(gen3_, 1);
  ASSERT_EQ(h.Initialize(1), 1);
  EXPECT_EQ(EBin_ErrorReporter::iNumberOfErrors, 0);
}

TEST_F(HelperFixture, CacheFailsWhenACachedIdIsMissing) {
  // Each round builds a set that holds all the cached ids but one, so the failure can come from
  // that id alone and no cached id is treated as optional.
  for (MoxInstrId missing : EBin_Compile_Helper::kCachedIds) {
    std::string text = "[set s generation=3]\nid mnemonic\n";
    for (MoxInstrId id : EBin_Compile_Helper::kCachedIds)
      if (id != missing) text += std::to_string(id) + " X\n";
    ASSERT_EQ(sorn::LoadDatabaseText(text, "t").Message(), "");
    // Made anew in each round, so the count below starts from zero for each missing id.
    mfc::MessageRecorder boxes;
    EBin_Compile_Helper h(SornGetInstructionSetByName("s"), 1);
    EXPECT_EQ(h.CacheInstructions(), 0) << "missing id " << missing;
    EXPECT_STREQ(ErrorReporterTestAccess::LastFault(), logic_compiler::compile_helper::kUnknownId.text);
    EXPECT_EQ(Access::InstructionsCached(h), 0);
    EXPECT_EQ(h.Initialize(1), 0) << "missing id " << missing;
    EXPECT_EQ(h.HelperIsInitialized(0), 0);
    // One message comes from the direct CacheInstructions call and one from Initialize, which
    // fails for the same reason. Asking HelperIsInitialized(0) adds none.
    EXPECT_EQ(boxes.messages().size(), 2u) << "one report per failed call (no reporter yet)";
  }
}

// The constructor itself reports the missing set, but the object still exists afterwards. A caller
// learns of the failure from Initialize, which returns 0.
TEST_F(HelperFixture, NullInstructionSetIsShownAndRefused) {
  mfc::MessageRecorder boxes;
  EBin_Compile_Helper h(nullptr, 1);
  EXPECT_EQ(boxes.messages().size(), 1u) << "no reporter yet: a message box";
  EXPECT_EQ(h.Initialize(1), 0);
  EXPECT_STREQ(ErrorReporterTestAccess::LastFault(),
               logic_compiler::compile_helper::kNoInstructionSet.text);
}

TEST_F(HelperFixture, HostHelperHasAReporterButNoSet) {
  EBin_Compile_Helper h;
  EXPECT_NE(h.GetReporter(), nullptr);
  EXPECT_EQ(h.Initialize(1), 0);
  // The argument 1 asks for the per-block reset. On a helper that was never initialised it returns
  // 0, yet the block type still reads as main and no reference table appears.
  EXPECT_EQ(h.HelperIsInitialized(1), 0);
  EXPECT_EQ(h.GetProgramBlockType(), PROGRAM_BLOCK_MAIN);
  EXPECT_EQ(h.GetHighestReferenceUsedArray(), nullptr)
      << "reset allocates nothing when never initialised";
}

// Group g maps to 0x80000000 shifted right by g - 1, so group 1 is the top bit and group 11 is
// shifted by 10 to 0x00200000. Numbers outside 1 to 32 have no bit and give 0.
TEST_F(HelperFixture, GroupMasksCoverGroupsOneToThirtyTwo) {
  EBin_Compile_Helper h(gen3_, 1);
  EXPECT_EQ(h.GetGroupMask(0), 0u);
  EXPECT_EQ(h.GetGroupMask(1), 0x80000000u);
  EXPECT_EQ(h.GetGroupMask(11), 0x00200000u);
  EXPECT_EQ(h.GetGroupMask(32), 0x00000001u);
  EXPECT_EQ(h.GetGroupMask(33), 0u);
}

TEST_F(HelperFixture, FunctionGroupsOfInstructionsAndBlocks) {
  EBin_Compile_Helper h(gen3_, 1);
  ASSERT_EQ(h.Initialize(1), 1);
  _InstructionProxy* p = nullptr;
  h.CreateInstructionProxy(p);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(h.SetThisInstructionProxyForThisId(200, p), 1);  // ADD, group 2
  // Groups accumulate: group 2 (0x40000000) is added to the two start groups and replaces neither.
  EXPECT_EQ(h.SetFunctionGroupUsedForThisInstruction(p), 1);
  EXPECT_EQ(h.GetFunctionGroupsNeeded(), 0x80200000u | 0x40000000u);
  // Id 261: a constant third operand selects group 6, unless it is 0xFFFF.
  ASSERT_EQ(h.SetThisInstructionProxyForThisId(261, p), 1);
  // The operands are filled in by hand after the id is set, because setting the id leaves operand
  // count and operands as they were.
  p->operandCount = 3;
  *p->operands[2] = _OperandProxy{};
  p->operands[2]->area = MOX_CONST;
  // The 0xFFFF case has to run before the ordinary constant. Bits stay set once added, so after
  // group 6 (0x04000000) had been selected its absence could no longer be checked.
  p->operands[2]->value = 0xFFFF;
  ASSERT_EQ(h.SetFunctionGroupUsedForThisInstruction(p), 1);
  EXPECT_EQ(h.GetFunctionGroupsNeeded() & 0x04000000u, 0u);
  EXPECT_NE(h.GetFunctionGroupsNeeded() & h.GetGroupMask(5), 0u) << "its own group";
  p->operands[2]->value = 3;
  ASSERT_EQ(h.SetFunctionGroupUsedForThisInstruction(p), 1);
  EXPECT_NE(h.GetFunctionGroupsNeeded() & 0x04000000u, 0u);
  // A count above sixteen is refused.
  p->operandCount = 17;
  EXPECT_EQ(h.SetFunctionGroupUsedForThisInstruction(p), 0);
  // Block-level operations.
  EXPECT_EQ(h.SetFunctionGroupUsedForThisBlock(0), 0);
  // Adds group 7: 0x80000000 shifted right by 6 is 0x02000000. The interrupt call after it adds
  // group 15, 0x00020000.
  EXPECT_EQ(h.SetMainForPeriodicSubroutine(), 1);
  EXPECT_NE(h.GetFunctionGroupsNeeded() & 0x02000000u, 0u);
  EXPECT_EQ(h.SetFunctionGroupsToIncludeSarnIOInterupt(), 1);
  EXPECT_NE(h.GetFunctionGroupsNeeded() & 0x00020000u, 0u);
  // Unlike the calls before it, this one replaces the mask. The exact result 0x00280000 is groups
  // 11 and 13, and group 1 and the others gathered so far are gone.
  EXPECT_EQ(h.SetFunctionGroupsForExternalCBlock(), 1);
  EXPECT_EQ(h.GetFunctionGroupsNeeded(), 0x00280000u);
  h.DestroyInstructionProxy(p);
  EXPECT_EQ(p, nullptr);
}

// The cached ids are in the text because Initialize fails without them; their group 0 is no
// obstacle to it. Id 300 carries group 33, one past the last bit of the mask, which the database
// load accepts and the helper refuses.
TEST_F(HelperFixture, GroupAboveThirtyTwoIsRefused) {
  std::string text = "[set s generation=3]\nid group\n";
  for (MoxInstrId id : EBin_Compile_Helper::kCachedIds) text += std::to_string(id) + " 0\n";
  text += "300 33\n";
  ASSERT_EQ(sorn::LoadDatabaseText(text, "t").Message(), "");
  EBin_Compile_Helper h(SornGetInstructionSetByName("s"), 1);
  ASSERT_EQ(h.Initialize(1), 1);
  _InstructionProxy* p = nullptr;
  h.CreateInstructionProxy(p);
  ASSERT_EQ(h.SetThisInstructionProxyForThisId(300, p), 1);
  // Taken before the refused call to show that the refusal leaves the mask as it was.
  DWORD before = h.GetFunctionGroupsNeeded();
  EXPECT_EQ(h.SetFunctionGroupUsedForThisInstruction(p), 0);
  EXPECT_EQ(h.GetFunctionGroupsNeeded(), before);
  h.DestroyInstructionProxy(p);
}

TEST_F(HelperFixture, HighestReferenceSlots) {
  // The header's table read slot by slot: the area each slot counts, none
  // for the slots no area has (3, 9 to 18, 25 to 28, 30 and 31).
  constexpr MoxMemoryRangeEnum kNone = MOX_NONE;
  const MoxMemoryRangeEnum bySlot[36] = {
      MOX_I,  MOX_Q,  MOX_M,  kNone,  MOX_S,  MOX_SA, MOX_SB, MOX_SC, MOX_G,
      kNone,  kNone,  kNone,  kNone,  kNone,  kNone,  kNone,  kNone,  kNone,
      kNone,  MOX_T,  MOX_L,  MOX_P,  MOX_R,  MOX_AI, MOX_AQ, kNone,  kNone,
      kNone,  kNone,  MOX_W,  kNone,  kNone,  MOX_SYM_40000000, MOX_SYM_80000000,
      MOX_SYM_4096, MOX_SYM_8192};
  EBin_Compile_Helper h(gen3_, 1);
  ASSERT_EQ(h.Initialize(1), 1);
  // Each area raised to a number of its own lands in its slot alone.
  DWORD expected[36] = {};
  for (int slot = 0; slot < 36; ++slot) {
    if (bySlot[slot] == kNone) continue;
    // Adding the slot number makes each value unique, so an area counted in the wrong slot shows
    // up in the comparison. Slots without an area keep 0 and are compared as well.
    expected[slot] = 100 + slot;
    ASSERT_EQ(h.SetHighestReferenceUsed(bySlot[slot], 100 + slot), 1) << slot;
  }
  for (int slot = 0; slot < 36; ++slot)
    EXPECT_EQ(h.GetHighestReferenceUsedArray()[slot], expected[slot]) << "slot " << slot;
  // Returns 1 although nothing is raised: slot 2 already holds 102, and 5 is lower. The return
  // value tells that the request was valid, not that the table changed.
  EXPECT_EQ(h.SetHighestReferenceUsed(MOX_M, 5), 1);
  EXPECT_EQ(h.GetHighestReferenceUsedArray()[2], 102u) << "a smaller number leaves the slot";
  // References count from 1, so 0 is refused even for an area that has a slot.
  EXPECT_EQ(h.SetHighestReferenceUsed(MOX_M, 0), 0);
  for (MoxMemoryRangeEnum bad : {MOX_CONST, MOX_GA, MOX_SYS, MOX_WIRE, MOX_NONE})
    EXPECT_EQ(h.SetHighestReferenceUsed(bad, 1), 0) << bad;
  // Loading the table from words zero-extends each.
  WORD words[36] = {};
  // The largest WORD tells the two widenings apart: zero extension gives 0x0000FFFF, while sign
  // extension would give 0xFFFFFFFF.
  words[0] = 0xFFFF;
  words[35] = 7;
  ASSERT_EQ(h.SetHighestReferenceUsedArray(words), 1);
  EXPECT_EQ(h.GetHighestReferenceUsedArray()[0], 0xFFFFu);
  // Slot 2 held 102 before. Loading a table overwrites the slots even with lower numbers, where
  // SetHighestReferenceUsed keeps the higher one.
  EXPECT_EQ(h.GetHighestReferenceUsedArray()[2], 0u);
  EXPECT_EQ(h.SetHighestReferenceUsedArray(nullptr), 0);
  // A per-block reset starts a fresh table.
  ASSERT_EQ(h.HelperIsInitialized(1), 1);
  EXPECT_EQ(h.GetHighestReferenceUsedArray()[0], 0u);
}

// The name is message 6107 of the current module and has to be exactly three characters long. Two
// or four characters give null, so a caller must be ready for it; a module without that message,
// like no module at all, gives the default.
TEST_F(HelperFixture, CompanyField) {
  EBin_Compile_Helper h(gen3_, 1);
  ASSERT_EQ(h.Initialize(1), 1);
  EXPECT_STREQ(h.GetCompanyNameField(), "MOX") << "no module: the default";
  UseModule("6107\tQRS\n");
  EXPECT_STREQ(h.GetCompanyNameField(), "QRS");
  UseModule("6107\tQR\n");
  EXPECT_EQ(h.GetCompanyNameField(), nullptr);
  UseModule("6107\tQRST\n");
  EXPECT_EQ(h.GetCompanyNameField(), nullptr);
  UseModule("8519\tx\n");
  EXPECT_STREQ(h.GetCompanyNameField(), "MOX");
}

TEST_F(HelperFixture, ProxiesAreReadiedWithoutTouchingOperands) {
  EBin_Compile_Helper h(gen3_, 1);
  ASSERT_EQ(h.Initialize(1), 1);
  _InstructionProxy* p = nullptr;
  h.CreateInstructionProxy(p);
  ASSERT_NE(p, nullptr);
  for (auto* op : p->operands) {
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->area, MOX_NONE);
    EXPECT_EQ(op->value, 0);
  }
  // Remembers the address, because a second create on a non-null pointer must neither replace nor
  // leak the existing proxy.
  _InstructionProxy* keep = p;
  h.CreateInstructionProxy(p);
  EXPECT_EQ(p, keep) << "an existing proxy is left alone";
  // These values are planted so that the next call shows which fields it resets: connectedLeft
  // goes back to 0, while the operand count and the operand's area survive.
  p->operandCount = 1;
  p->operands[0]->area = MOX_M;
  p->connectedLeft = 1;
  ASSERT_EQ(h.SetThisInstructionProxyForThisId(7, p), 1);
  EXPECT_EQ(p->id, 7);
  // Setting an id does not fetch the binary code. The field holds the no-code value 0xFFFFFFFF
  // until GetInstrBinaryDword(p) looks the code up and stores it in the proxy, as the lines below
  // show with 0x10.
  EXPECT_EQ(p->binaryCode, 0xFFFFFFFFu);
  EXPECT_EQ(p->connectedLeft, 0u);
  EXPECT_EQ(p->operandCount, 1);
  EXPECT_EQ(p->operands[0]->area, MOX_M);
  EXPECT_EQ(h.GetInstrBinaryDword(p), 0x10u);
  EXPECT_EQ(p->binaryCode, 0x10u);
  // An unknown id: 0, the new id and code, the old definition.
  HInstructionDefinition* old = p->definition;
  // After this failure the proxy is a mixture, with id 9999 beside the definition of id 7. A
  // caller has to check the return value before it uses the definition.
  EXPECT_EQ(h.SetThisInstructionProxyForThisId(9999, p), 0);
  EXPECT_EQ(p->id, 9999);
  EXPECT_EQ(p->binaryCode, 0xFFFFFFFFu);
  EXPECT_EQ(p->definition, old);
  _InstructionProxy* none = nullptr;
  EXPECT_EQ(h.SetThisInstructionProxyForThisId(7, none), 0);
  h.DestroyInstructionProxy(p);
}

TEST_F(HelperFixture, InstructionDataQueriesAndTheirFailureValues) {
  EBin_Compile_Helper h(gen3_, 1);
  ASSERT_EQ(h.Initialize(1), 1);
  EXPECT_EQ(h.GetInstrBinaryDword(26), 0x09u);
  EXPECT_EQ(h.GetInstrBinaryDword(-1), 0xFFFFFFFFu);
  EXPECT_EQ(h.GetInstrTimerType(100), 0x0001);
  // Id 7 is a known instruction without a timer type, yet it gives the same 0xFFFF as the
  // impossible id -3. The result alone does not tell the two apart.
  EXPECT_EQ(h.GetInstrTimerType(7), 0xFFFF);
  EXPECT_EQ(h.GetInstrTimerType(-3), 0xFFFF);
  // The lookup in the other direction, from binary code to id. Its failure value is 0, not the
  // all-ones value used by the queries above.
  EXPECT_EQ(h.GetIdForFunctionWithBinaryCode(0x80010001), 100);
  EXPECT_EQ(h.GetIdForFunctionWithBinaryCode(0x80FFFFFF), 0);
  EXPECT_EQ(h.GetProxyRuleType(nullptr), PROXY_RULE_INVALID);
  _InstructionProxy* p = nullptr;
  h.CreateInstructionProxy(p);
  ASSERT_EQ(h.SetThisInstructionProxyForThisId(55, p), 1);
  EXPECT_EQ(h.GetProxyRuleType(p), 87);
  // The definition of id 55 is still attached, so the two failures below show that the id in the
  // proxy counts too.
  p->id = -1;
  EXPECT_EQ(h.GetProxyRuleType(p), PROXY_RULE_INVALID);
  EXPECT_EQ(h.GetInstrBinaryDword(p), 0xFFFFFFFFu);
  h.DestroyInstructionProxy(p);
}

// The variable d is reused, so checking the id after each successful call proves that the
// definition was really replaced. An unknown id returns 0.
TEST_F(HelperFixture, CachedDefinitionsAreServedWithoutQueryExceptOneAndTwo) {
  EBin_Compile_Helper h(gen3_, 1);
  ASSERT_EQ(h.Initialize(1), 1);
  HInstructionDefinition* d = nullptr;
  EXPECT_EQ(h.GetInstructionDefinitionFromId(13, d), 1);
  EXPECT_EQ(d->GetInstID(), 13);
  EXPECT_EQ(h.GetInstructionDefinitionFromId(1, d), 1);
  EXPECT_EQ(d->GetInstID(), 1);
  EXPECT_EQ(h.GetInstructionDefinitionFromId(4242, d), 0);
}

TEST_F(HelperFixture, DataTypeKindAndSizeTables) {
  // One row gives an operand area and a data type code, then the expected return value, kind and
  // size in bytes. Kind and size are separate: code 6 on MOX_R is PROXY_OP_WORD with size 4. Code
  // 1 depends on the area, a 2-byte word on MOX_R but a bit on MOX_M.
  struct Case {
    MoxMemoryRangeEnum area;
    int type;
    int ok;
    EProxyOperandType kind;
    unsigned size;
  } cases[] = {
      {MOX_CONST, 0, 1, PROXY_OP_INT_CONST, 2},
      {MOX_CONST, 12, 1, PROXY_OP_INT_CONST, 2},
      {MOX_CONST, 39, 1, PROXY_OP_INT_CONST, 2},
      {MOX_CONST, 3, 1, PROXY_OP_BYTE_CONST, 1},
      {MOX_CONST, 6, 1, PROXY_OP_DINT_CONST, 4},
      {MOX_CONST, 7, 1, PROXY_OP_DINT_CONST, 4},
      {MOX_CONST, 28, 1, PROXY_OP_REAL_CONST, 4},
      {MOX_CONST, 37, 1, PROXY_OP_LREAL_CONST, 8},
      {MOX_CONST, 1, 0, PROXY_OP_NONE, 0},
      {MOX_CONST, 2, 0, PROXY_OP_NONE, 0},
      {MOX_CONST, 10, 0, PROXY_OP_NONE, 0},
      {MOX_R, 1, 1, PROXY_OP_WORD, 2},
      {MOX_M, 1, 1, PROXY_OP_BOOL, 1},
      {MOX_R, 2, 1, PROXY_OP_BOOL, 1},
      {MOX_M, 10, 1, PROXY_OP_BOOL, 1},
      {MOX_M, 3, 1, PROXY_OP_BYTE, 1},
      {MOX_R, 6, 1, PROXY_OP_WORD, 4},
      {MOX_R, 28, 1, PROXY_OP_WORD, 4},
      {MOX_R, 34, 1, PROXY_OP_WORD, 2},
      {MOX_R, 37, 1, PROXY_OP_WORD, 8},
      {MOX_R, 0, 0, PROXY_OP_NONE, 0},
      {MOX_WIRE, 13, 0, PROXY_OP_NONE, 0},
  };
  EBin_Compile_Helper h(gen3_, 1);
  ASSERT_EQ(h.Initialize(1), 1);
  for (const auto& c : cases) {
    _OperandProxy op{};
    op.area = c.area;
    // A marker that differs from the zeroed default, so that a call which cleared or recomputed
    // the value would be noticed, in refused rows too.
    op.value = 5;
    EXPECT_EQ(
        h.SetOpProxyDataTypeAndSizeBasedOnOpDetailsDataType(static_cast<EDataType>(c.type), &op),
        c.ok)
        << c.area << "/" << c.type;
    // In refused rows kind and size are mere fillers and are not compared.
    if (c.ok) {
      EXPECT_EQ(op.kind, c.kind) << c.area << "/" << c.type;
      EXPECT_EQ(op.size, c.size) << c.area << "/" << c.type;
    }
    EXPECT_EQ(op.value, 5) << "the offset is never changed";
  }
}

// Every code, on a constant, a word area and a bit area, against the
// helper's two tables as the format states them (written out here, not
// taken from the library's own table).
TEST_F(HelperFixture, DataTypeKindsOfEveryCode) {
  struct Expect {
    int ok;
    EProxyOperandType kind;
    unsigned size;
  };
  // Expected result for a constant. Code 0 is accepted here but not on an address, while the codes
  // 1, 2 and 10 are accepted on an address but not here.
  auto constant = [](int t) -> Expect {
    for (int c : {0, 12, 13, 31, 34, 39})
      if (t == c) return {1, PROXY_OP_INT_CONST, 2};
    if (t == 3) return {1, PROXY_OP_BYTE_CONST, 1};
    if (t == 6 || t == 7) return {1, PROXY_OP_DINT_CONST, 4};
    if (t == 28) return {1, PROXY_OP_REAL_CONST, 4};
    if (t == 37) return {1, PROXY_OP_LREAL_CONST, 8};
    return {0, PROXY_OP_NONE, 0};
  };
  // Expected result for an address. The area matters for code 1 alone; the other codes give the
  // same answer on a bit area and on a word area.
  auto address = [](int t, bool bitArea) -> Expect {
    if (t == 1) return bitArea ? Expect{1, PROXY_OP_BOOL, 1} : Expect{1, PROXY_OP_WORD, 2};
    if (t == 2 || t == 10) return {1, PROXY_OP_BOOL, 1};
    if (t == 3) return {1, PROXY_OP_BYTE, 1};
    if (t == 6 || t == 7 || t == 28) return {1, PROXY_OP_WORD, 4};
    for (int c : {12, 13, 31, 34, 39})
      if (t == c) return {1, PROXY_OP_WORD, 2};
    if (t == 37) return {1, PROXY_OP_WORD, 8};
    return {0, PROXY_OP_NONE, 0};
  };
  EBin_Compile_Helper h(gen3_, 1);
  ASSERT_EQ(h.Initialize(1), 1);
  // The range runs past both ends of the accepted codes, 0 to 39, so negative and too large codes
  // are shown to be refused, as are the gaps between them.
  for (int t = -2; t <= 45; ++t) {
    for (MoxMemoryRangeEnum area : {MOX_CONST, MOX_R, MOX_M}) {
      const Expect e = area == MOX_CONST ? constant(t) : address(t, area == MOX_M);
      _OperandProxy op{};
      op.area = area;
      EXPECT_EQ(h.SetOpProxyDataTypeAndSizeBasedOnOpDetailsDataType(static_cast<EDataType>(t), &op),
                e.ok)
          << area << "/" << t;
      if (!e.ok) continue;
      EXPECT_EQ(op.kind, e.kind) << area << "/" << t;
      EXPECT_EQ(op.size, e.size) << area << "/" << t;
    }
  }
}

TEST_F(HelperFixture, MoveOperandCopiesEveryField) {
  EBin_Compile_Helper h(gen3_, 1);
  // The address of src serves as a recognisable buffer value. The copy takes over the pointer
  // itself, so dst.buffer ends up equal to &src and both operands share one buffer.
  _OperandProxy src{MOX_R, PROXY_OP_WORD, 4, 7, 9, -1, 1, 1, 1, 0x22, &src};
  _OperandProxy dst{};
  _OperandProxy* d = &dst;
  ASSERT_EQ(h.MoveOperandProxyInfo(&src, d), 1);
  EXPECT_EQ(dst.area, MOX_R);
  EXPECT_EQ(dst.bitIndex, -1);
  EXPECT_EQ(dst.fbFlag, 0x22u);
  EXPECT_EQ(dst.buffer, &src);
  _OperandProxy* null = nullptr;
  EXPECT_EQ(h.MoveOperandProxyInfo(&src, null), 0);
}

TEST_F(HelperFixture, PerBlockResetAndBookkeeping) {
  EBin_Compile_Helper h(gen2_, 0);
  ASSERT_EQ(h.Initialize(1), 1);
  // The next calls move size, block type, jump count and function groups away from their start
  // values, so that the reset below has something to undo.
  h.AddThisNumberOfBytesToLogicFileSize(12);
  h.SetPdtFileTypeMain(0);
  h.AddJumpOrMcr();
  h.SetFunctionGroupsForExternalCBlock();
  EXPECT_EQ(h.GetNumberBytesWrittenToLogicFile(), 12u);
  EXPECT_EQ(h.GetProgramBlockType(), PROGRAM_BLOCK_SUBROUTINE);
  EXPECT_EQ(Access::JumpOrMcrCount(h), 1);
  // With 1 the call resets the per-block state as well as reporting that the helper is ready. The
  // groups return to the generation 2 start value 0x80000000, although the external C block call
  // had replaced the mask.
  ASSERT_EQ(h.HelperIsInitialized(1), 1);
  EXPECT_EQ(h.GetNumberBytesWrittenToLogicFile(), 0u);
  EXPECT_EQ(h.GetProgramBlockType(), PROGRAM_BLOCK_MAIN);
  EXPECT_EQ(Access::JumpOrMcrCount(h), 0);
  EXPECT_EQ(h.GetFunctionGroupsNeeded(), 0x80000000u);
  BYTE b = 0;
  WORD w = 0;
  EXPECT_EQ(h.GetCheckSums(b, w), 0) << "no stored pair";
  const BYTE pw[3] = {1, 2, 3};
  EXPECT_EQ(h.SetPassWordBytes(pw), 1);
  EXPECT_EQ(h.GetPassWordBytes()[2], 3);
  EXPECT_EQ(h.SetPassWordBytes(nullptr), 0);
  EXPECT_EQ(EBin_Compile_Helper::IsThisMemoryAreaBitAddressable(MOX_GE), 1);
  EXPECT_EQ(EBin_Compile_Helper::IsThisMemoryAreaBitAddressable(MOX_R), 0);
  EXPECT_EQ(EBin_Compile_Helper::IsThisMemoryAreaOnlyWordAddressable(MOX_W), 1);
  EXPECT_EQ(EBin_Compile_Helper::IsThisMemoryAreaOnlyWordAddressable(MOX_M), 0);
}

TEST_F(HelperFixture, SetKvtcFileTypeKeepsTheTablesOfTheLastInitialize) {
  EBin_Compile_Helper h(gen3_, 1);
  ASSERT_EQ(h.Initialize(1), 1);
  h.SetKvtcFileType(0);
  EXPECT_EQ(Access::BitBases(h)[0], 0x80000u) << "still generation 3's %I base";
  ASSERT_EQ(h.Initialize(0), 1);
  EXPECT_EQ(Access::BitBases(h)[0], 0x000u);
  EXPECT_EQ(h.GetFunctionGroupsNeeded(), 0x80000000u);
}

}  // namespace

namespace {

TEST(ConvertKvtc3WordProxyToBit, AWordOfABitAreaBecomesTheFirstBitOfItsByte) {
  ASSERT_EQ(sorn::LoadDatabaseFile(sorn::DefaultDatabasePath()).Message(), "");
  EBin_Compile_Helper h(SornGetInstructionSetByName("moxinstr"), 1);
  ASSERT_EQ(h.Initialize(1), 1);
  // The expected references follow (reference - 1) / 8 + 1 in whole numbers: 17 gives 16 / 8 + 1 =
  // 3, 9 gives 2, and 8 still gives 1. The area stays the same, while the kind changes from word
  // to bit and the size from 2 to 1.
  struct Case {
    MoxMemoryRangeEnum area;
    int reference;
    int ok;
    MoxMemoryRangeEnum outArea;
    int outReference;
  } cases[] = {
      {MOX_M, 17, 1, MOX_M, 3},  // byte 2 of %M: bit base equals word base, so byte number + 1
      {MOX_I, 1, 1, MOX_I, 1},    {MOX_Q, 9, 1, MOX_Q, 2}, {MOX_SA, 8, 1, MOX_SA, 1},
      {MOX_R, 1, 0, MOX_NONE, 0},  // %R's word address lies below every bit base
  };
  for (const auto& c : cases) {
    _OperandProxy op{};
    op.area = c.area;
    op.kind = PROXY_OP_WORD;
    op.size = 2;
    op.value = c.reference;
    _OperandProxy* p = &op;
    EXPECT_EQ(h.ConvertKvtc3WordProxyToBit(p), c.ok) << c.area << c.reference;
    if (c.ok) {
      EXPECT_EQ(op.area, c.outArea);
      EXPECT_EQ(op.Reference(), c.outReference) << c.area << c.reference;
      EXPECT_EQ(op.kind, PROXY_OP_BOOL);
      EXPECT_EQ(op.size, 1u);
    }
  }
  _OperandProxy* none = nullptr;
  EXPECT_EQ(h.ConvertKvtc3WordProxyToBit(none), 0);
}

}  // namespace

namespace {

// The main reasons of the helper's internal failures, each met through a
// public member: a null argument, a table not made, an id or code the
// instruction set does not know, an operand or address that names nothing.
TEST(CompileHelperFaults, EachFailureNamesItsReason) {
  namespace why = logic_compiler::compile_helper;
  ASSERT_EQ(sorn::LoadDatabaseFile(sorn::DefaultDatabasePath()).Message(), "");
  EBin_Compile_Helper h(SornGetInstructionSetByName("moxinstr"), 1);
  // The helper is fully initialised, so each failure below comes from the argument or the absent
  // table under test and not from a helper that is not ready.
  ASSERT_EQ(h.Initialize(1), 1);
  _InstructionProxy* proxy = nullptr;
  h.CreateInstructionProxy(proxy);
  ASSERT_NE(proxy, nullptr);
  _OperandProxy op{};
  op.area = MOX_M;
  op.kind = PROXY_OP_BOOL;
  op.size = 1;
  _OperandProxy* opp = &op;
  _InstructionProxy* none = nullptr;
  BYTE b = 0;
  WORD w = 0;
  DWORD d = 0;
  // One row is a call that must fail, the reason it must leave behind and the value it must
  // return. Results are widened to long long so that differently typed members fit one table, with
  // 0xFFFFFFFF staying positive. Rows that leave out the failure value expect 0.
  struct Case {
    const char* what;
    std::function<long long()> call;
    logic_compiler::Fault why;
    long long failure = 0;
  };
  const Case cases[] = {
      {"an id the set does not know", [&] { return h.GetInstrBinaryDword(MoxInstrId{30000}); },
       why::kUnknownId, EBin_Compile_Helper::kNoBinaryCode},
      {"a code the set does not know", [&] { return h.GetIdForFunctionWithBinaryCode(0xFEDCBA98); },
       why::kUnknownBinaryCode},
      {"a proxy without definition", [&] { return h.GetProxyRuleType(none); }, why::kNoDefinition,
       PROXY_RULE_INVALID},
      {"a proxy made twice",
       [&] {
         // This member returns nothing, so the lambda supplies the 0 that the row expects; the
         // recorded reason is the real check. The existing proxy is left in place and is freed at
         // the end of the test.
         h.CreateInstructionProxy(proxy);
         return 0;
       },
       why::kProxyExists},
      {"no proxy to free",
       [&] {
         h.DestroyInstructionProxy(none);
         return 0;
       },
       why::kNoProxy},
      {"no function group", [&] { return h.SetFunctionGroupUsedForThisBlock(0); },
       why::kNoFunctionGroups},
      {"checksums not computed", [&] { return h.GetCheckSums(b, w); }, why::kChecksumsNotComputed},
      {"an area without highest reference", [&] { return h.SetHighestReferenceUsed(MOX_NONE, 4); },
       why::kNoHighestSlot},
      {"a reference 0", [&] { return h.ComputeBitOffsetForPlc(opp, d, 0); }, why::kNoReference},
      {"an address that names nothing", [&] { return h.DecipherBitOffsetFromPlc(opp, 0xFFFFFF); },
       why::kAddressNamesNoReference},
      {"a byte that begins no function code",
       [&] {
         // No file is opened on the reader; the recorded reason concerns the byte 0x01 and not the
         // file.
         GFileReaderWriter reader;
         return h.GetFunctionBinaryDwordFromPdt(0x01, &reader, d);
       },
       why::kNotAFunctionCode},
      {"no file to sum", [&] { return h.ComputeCheckSums(nullptr, 0, b, w); }, why::kNoArgument},
      {"jump tables not made",
       [&] {
         GFileReaderWriter file;
         return h.DoKvtc3JumpLabelFixupInPdt(&file);
       },
       why::kNoJumpTables},
  };
  for (const Case& c : cases) {
    // Clears the reason left by the row before. Without this, a member that failed without noting
    // a reason could pass on an old one.
    EBin_ErrorReporter::NoteFault(nullptr);
    EXPECT_EQ(c.call(), c.failure) << c.what;
    EXPECT_STREQ(ErrorReporterTestAccess::LastFault(), c.why.text) << c.what;
  }
  h.DestroyInstructionProxy(proxy);
}

}  // namespace
