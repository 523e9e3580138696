// listwalker_faults_test.cpp - the list walker's internal failures name the
// state they met, through its public members: a walker made without its
// documents, a compile of no block (whole, rung, external C), the checksums
// asked before any compile. Each gives 0 and reports its reason in the
// walker's unit; it is also the last fault noted. (The builders' unknown
// ids, the conversion's temporaries and the external C images are asked
// beside their own tests.)
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/errorreporter_test_access.h"
#include "listcompile/ebin_compilelistwalker_faults.h"
#include "listcompile/listwalker_fixture.h"
#include "mfc/afxres.h"

namespace {

namespace faults = logic_compiler::list_faults;
using lw_test::DebugCapture;
using lw_test::Harness;

constexpr const char* kWalker = logic_compiler::kUnitListWalker;

TEST(ListWalkerFaults, PublicMembersNameTheStateTheyMeet) {
  struct Case {
    const char* what;
    std::function<int(Harness&)> run;
    logic_compiler::Fault why;
  };
  const Case cases[] = {
      {"a whole compile of no block",
       [](Harness& h) { return h.walker().CompileBlock(nullptr, "text"); }, faults::kNotSetUp},
      {"a rung compile of no block",
       [](Harness& h) { return h.walker().CompileRung(nullptr, 1, "text"); }, faults::kNotSetUp},
      {"an external C compile of no block",
       [](Harness& h) {
         const logic_compiler::ReadResult read = h.walker().CompileExternalCBlock(nullptr, nullptr);
         EXPECT_TRUE(read.Internal());
         EXPECT_STREQ(read.reason, faults::kNotSetUp.text);
         return read.Ok() ? 1 : 0;
       },
       faults::kNotSetUp},
      {"the checksums before any compile",
       [](Harness& h) {
         BYTE byte = 0;
         WORD word = 0;
         return h.walker().GetCheckSums(byte, word);
       },
       faults::kChecksumsNotMade},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Harness h("MOX-1L");
    h.walker();  // made before the capture: a new walker forgets the last fault
    DebugCapture debug;
    EXPECT_EQ(c.run(h), 0);
    EXPECT_STREQ(ErrorReporterTestAccess::LastFault(), c.why.text);
    EXPECT_TRUE(debug.Names(c.why, kWalker)) << debug.text();
  }
}

// Made without its documents, the walker has no reporter yet: the reason
// goes to a message box, and every compile after it is refused as not set up.
TEST(ListWalkerFaults, AWalkerWithoutItsDocumentsSaysSo) {
  mfc::MessageRecorder boxes;
  HCpuDefinition* cpu = SornGetCpuDefinition("MOX-1L");
  ASSERT_NE(cpu, nullptr);
  EBin_CompileListWalker walker(nullptr, cpu, COMPILE_TYPE_NORMAL, 1);
  EXPECT_STREQ(ErrorReporterTestAccess::LastFault(), faults::kNoDocuments.text);
  ASSERT_EQ(boxes.messages().size(), 1u);
  const std::string& shown = boxes.messages()[0].text;
  EXPECT_NE(shown.find(faults::kNoDocuments.text), std::string::npos) << shown;
  EXPECT_EQ(walker.CompileBlock(nullptr, "text"), 0);
  EXPECT_STREQ(ErrorReporterTestAccess::LastFault(), faults::kNotSetUp.text);
}

}  // namespace
