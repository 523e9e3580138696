// Newer-family compiler: error, warning and feature reports, the type
// queries and the conventions for internal errors and verifications.
#include "lumo/gfile.h"
#include "sorn/sorn.h"
#include "vesk/evesk_fixture.h"
#include "vesk/report/evesk_report_helpers.h"
#include "vesk/report/evesk_reports.h"

using namespace vesk_test;

namespace {

class VeskReport : public VeskFixture {
 protected:
  void SetUp() override {
    VeskFixture::SetUp();
    Compiler().Initialize(false);
  }
};

TEST_F(VeskReport, LadderErrorNamesTheCurrentRungAndTheCell) {
  // The current rung counts from 0 and the message from 1, so 4 is told as rung 5. The -1 passed
  // as the rung is what selects it.
  State().m_currentRung = 4;
  Compiler().ProcessError(true, "Bad thing.", TOLV_MISSING_ADDRESS, 3, 2, -1, VESK_BLOCK_LADDER,
                          nullptr);
  ASSERT_EQ(host_->errors.size(), 1u);
  const auto& e = host_->errors[0];
  EXPECT_EQ(e.message, "Bad thing. in block Blk, rung 5");
  // The context keeps the numbers as passed, 3 and 2, without the one that is added for the
  // message's rung.
  EXPECT_EQ(e.context, "Blk\\3\\2\\0");
  EXPECT_EQ(e.code, TOLV_MISSING_ADDRESS);
  EXPECT_EQ(e.code2, TOLV_MISSING_ADDRESS);
  EXPECT_EQ(e.helpFile, "sorn_errors.txt");
  ASSERT_NE(State().m_report, nullptr);
  EXPECT_EQ(e.paneId, State().m_report->pane.Id());
  // An explicit rung wins over the current one.
  Compiler().ProcessError(true, "X.", TOLV_MISSING_ADDRESS, 3, 2, 0, VESK_BLOCK_LADDER, nullptr);
  EXPECT_EQ(host_->errors[1].message, "X. in block Blk, rung 1");
  EXPECT_EQ(coord_.errorCount, 2);
}

TEST_F(VeskReport, LocationByBlockType) {
  struct Case {
    blockType type;
    int row;
    int rung;
    std::string message;
    std::string context;
  } cases[] = {
      {VESK_BLOCK_LADDER, -1, -1, "T. in block Blk", ""},  // before the first rung
      {VESK_BLOCK_TYPE_8, 6, -1, "T. in function block Blk, row 7", "Blk\\6\\0\\0"},
      {VESK_BLOCK_TYPE_8, -1, -1, "T. in function block Blk", ""},
      {VESK_BLOCK_TYPE_9, -1, 3, "T. in structured text block Blk", "Blk\\-1\\-1\\3"},
      {VESK_BLOCK_EXTERNAL_C, -1, -1, "T. in external block Blk", ""},
  };
  // The number after the row is 2 in every case, yet the function block's context shows 0 there
  // and the structured text's shows -1, so only a ladder cell carries it. The function block's row
  // 6 is told as row 7, while its context keeps 6.
  for (const auto& c : cases) {
    host_->errors.clear();
    Compiler().ProcessError(true, "T.", 77, c.row, 2, c.rung, c.type, nullptr);
    ASSERT_EQ(host_->errors.size(), 1u);
    EXPECT_EQ(host_->errors[0].message, c.message);
    EXPECT_EQ(host_->errors[0].context, c.context);
  }
}

TEST_F(VeskReport, TypeNineContextTakesTheExtraTextAfterItsLastBackslash) {
  // The last field was the rung argument, 3, in the structured text case above; a given text takes
  // its place, though the same 3 is passed.
  CString extra("line 12");
  Compiler().ProcessError(true, "T.", 77, -1, -1, 3, VESK_BLOCK_TYPE_9, &extra);
  EXPECT_EQ(host_->errors.at(0).context, "Blk\\-1\\-1\\line 12");
}

TEST_F(VeskReport, PlainMessageWithoutContextGoesToThePaneAndStillCounts) {
  // An external block numbered 77 reached the error list with an empty context above. With number
  // 0 and no position the report becomes a pane line instead.
  Compiler().ProcessError(true, "Plain.", 0, -1, -1, -1, static_cast<blockType>(7), nullptr);
  Compiler().ProcessError(false, "Plain warning.", 0, -1, -1, -1, static_cast<blockType>(7),
                          nullptr);
  EXPECT_TRUE(host_->errors.empty());
  EXPECT_EQ(host_->AllLines(), (std::vector<std::string>{"Plain. in external block Blk",
                                                         "Plain warning. in external block Blk"}));
  EXPECT_EQ(coord_.errorCount, 1);
  EXPECT_EQ(coord_.warningCount, 1);
}

TEST_F(VeskReport, TextsComeFromTheLibraryAtErrorOrWarningLevel) {
  // A null message makes the compiler fetch the text by its number; false as the first argument
  // makes it a warning.
  Compiler().ProcessError(false, nullptr, TOLV_12501_LEGACY_TIMERS_IN_UDFB, 1, 1, -1,
                          VESK_BLOCK_LADDER, nullptr);
  CString warning;
  // The expected text comes from the library too, so the test holds for any wording and fixes only
  // the location added after it.
  SornCreateError(TOLV_12501_LEGACY_TIMERS_IN_UDFB, 1, warning);
  EXPECT_EQ(host_->errors.at(0).message, std::string(warning) + " in block Blk");
  EXPECT_EQ(coord_.warningCount, 1);
  EXPECT_EQ(coord_.errorCount, 0);
  // The named-operand form formats the library's text with the name, or
  // with the stock word when the name is empty.
  Compiler().ProcessError("%R00010", TOLV_INVALID_REFERENCE, 2, 3, -1);
  Compiler().ProcessError("", TOLV_INVALID_REFERENCE, 2, 3, -1);
  EXPECT_EQ(host_->errors.at(1).message, "Invalid reference: %R00010. in block Blk");
  EXPECT_EQ(host_->errors.at(2).message, "Invalid reference: operand. in block Blk");
}

TEST_F(VeskReport, ReportsWithoutHostInterfacesAreLostButCounted) {
  // A host-services object of the default class offers no sub-interface.
  logic_compiler::ProcessDetach();
  tolv::RegisterHostServicesClass(nullptr);
  logic_compiler::ProcessAttach(logic_compiler::LibraryPath());
  Compiler().ProcessError(true, nullptr, TOLV_MISSING_ADDRESS, 1, 1, -1, VESK_BLOCK_LADDER,
                          nullptr);
  EXPECT_EQ(coord_.errorCount, 1);
  EXPECT_TRUE(host_->errors.empty());
}

TEST_F(VeskReport, FirmwareFeatureTable) {
  // The numbers sit on both sides of the points where the answer changes: 691 gives 66 and 692
  // gives 65, 720 still gives 65 and 721 gives 0. A range limit moved by one therefore shows.
  struct Case {
    MoxInstrId id;
    unsigned long feature;
  } cases[] = {{344, 0},  {345, 10}, {346, 0},  {347, 8},  {349, 8},  {615, 8},  {616, 9},
               {618, 9},  {619, 11}, {620, 62}, {627, 62}, {633, 62}, {628, 50}, {630, 52},
               {632, 52}, {634, 64}, {636, 71}, {637, 71}, {638, 66}, {691, 66}, {692, 65},
               {720, 65}, {721, 0},  {730, 0},  {731, 66}, {732, 66}, {733, 65}, {735, 65},
               {736, 0},  {737, 0},  {738, 82}, {740, 82}, {741, 0},  {0, 0},    {-1, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(logic_compiler::vesk::doesInstructionRequireFWCheck(c.id), c.feature) << c.id;
  // Function blocks are 638 to 691 and also 731 and 732; the neighbours 637, 692, 730 and 733 must
  // answer no.
  for (int id : {637, 638, 691, 692, 730, 731, 732, 733})
    EXPECT_EQ(IsFunctionBlockInstruction(id) != 0,
              (id >= 638 && id <= 691) || id == 731 || id == 732)
        << id;
  // The input compiled first, one table for the ladder boxes and the IL
  // calls (a box and an IL call of 660 both start with input 3).
  const struct {
    MoxInstrId id;
    int index;
  } leading[] = {{637, -1}, {638, 1}, {640, 2}, {660, 3}, {662, 5}, {663, 4}, {674, -1},
                 {675, 4},  {691, 1}, {692, -1}, {731, 2}, {732, 2}};
  for (const auto& c : leading) {
    // No row expects 99, so a -1 found afterwards was written by the call and not left over.
    int index = 99;
    getLeadingInputIndex(c.id, index);
    EXPECT_EQ(index, c.index) << c.id;
    // This answer follows the function block test and not the index: 674 has index -1 and is
    // compared in the same way.
    EXPECT_EQ(isLeadingInputFunction(c.id), IsFunctionBlockInstruction(c.id) != 0) << c.id;
  }
}

TEST_F(VeskReport, UsingFeatureTellsTheTargetWithTheLocationOfTheBlockType) {
  // The location is the text ProcessError adds to its messages, without a rung or row because none
  // is passed here.
  Compiler().usingFeature(62, 5, "ctx", VESK_BLOCK_LADDER);
  Compiler().usingFeature(20, 5, "ctx8", VESK_BLOCK_TYPE_8);
  ASSERT_EQ(target_->features.size(), 2u);
  EXPECT_EQ(target_->features[0].feature, 62u);
  EXPECT_EQ(target_->features[0].context, "ctx");
  EXPECT_EQ(target_->features[0].blockIndex, 5);
  EXPECT_EQ(target_->features[0].location, " in block Blk");
  EXPECT_EQ(target_->features[1].location, " in function block Blk");
  ASSERT_FALSE(target_->blocks.empty());
  EXPECT_EQ(target_->blocks.back(), (std::pair<std::int32_t, std::int32_t>{-1, 1}))
      << "the block is announced";
}

TEST_F(VeskReport, CsdSizeFromBitsOrBytes) {
  // Each pair is bits, then bytes: 24 bits make 24 / 8 = 3 bytes, and 6 bytes stay 6.
  doc_->structureSizes["Bits"] = {24, 0};
  doc_->structureSizes["Bytes"] = {0, 6};
  doc_->structureSizes["Both"] = {16, 2};
  EXPECT_EQ(Compiler().GetCSDSize(u"Bits"), 3);
  EXPECT_EQ(Compiler().GetCSDSize(u"Bytes"), 6);
  EXPECT_TRUE(doc_->typeQueries.empty());
  // With both numbers set neither is used, even though 16 bits and 2 bytes agree. The type is
  // queried instead, and the size here is 0.
  EXPECT_EQ(Compiler().GetCSDSize(u"Both"), 0);
  EXPECT_EQ(doc_->typeQueries, (std::vector<std::pair<std::string, std::int32_t>>{{"Both", 7}}));
}

TEST_F(VeskReport, ParameterStructureTypeThroughTheDeclaration) {
  tolv::Declaration* d = tolv::Declaration::Create();
  // The key is the step's kind and id, so only a step with 2 and 7 finds this member.
  d->memberTypes[{2, 7}] = "MemberType";
  doc_->AddDeclaration("Outer", d);
  // The lookups below still find the declaration, so the document holds a reference of its own.
  d->Release();
  _tagPARAM_STRUCT_REF_ENTRY step;
  step.kind = 2;
  step.id = 7;
  step.structureType = "Outer";
  EXPECT_EQ(Compiler().GetParameterStructureType(&step), "MemberType");
  // A member the declaration lacks and a structure the document lacks both give an empty text,
  // with no exception.
  step.id = 8;
  EXPECT_EQ(Compiler().GetParameterStructureType(&step), "");
  step.structureType = "Unknown";
  EXPECT_EQ(Compiler().GetParameterStructureType(&step), "");
}

TEST_F(VeskReport, InternalErrorIsAPlainCountedLine) {
  Compiler().ReportInternalError(123, logic_compiler::kUnitVeskCompiler);
  EXPECT_EQ(host_->AllLines(),
            (std::vector<std::string>{
                "Internal compiler error at line 123 of evesk_compiler. in block Blk"}));
  EXPECT_EQ(coord_.errorCount, 1);
  Compiler().QorCompilerAssert(true);
  Compiler().QorCompilerAssert(false);
  // One code after both calls means that only one of the two conditions reports, and that the
  // internal error above left no numbered entry.
  EXPECT_EQ(ErrorCodes(), (std::vector<long>{TOLV_UNKNOWN_VALIDATION_ERROR}));
}

TEST_F(VeskReport, FailedVerificationTellsTheSinkAndRaises) {
  EXPECT_THROW(Compiler().VerifyFailed(logic_compiler::kUnitVeskFunctions, 42),
               GInvalidDataException);
  // The sink's text names neither the unit nor the line passed in.
  EXPECT_EQ(host_->diagnostics,
            (std::vector<std::pair<std::int32_t, std::string>>{{20, "GVERIFY triggered"}}));
  host_->offerDiagnosticSink = false;
  // The exception does not depend on the sink: without one the failure is still raised, and only
  // the diagnostic is lost.
  EXPECT_THROW(Compiler().VerifyFailed(logic_compiler::kUnitVeskFunctions, 43),
               GInvalidDataException);
  EXPECT_EQ(host_->diagnostics.size(), 1u) << "an absent sink is no error";
}

}  // namespace
