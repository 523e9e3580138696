// Stand-ins of the newer family's host: counted host objects, the
// TolvHelpers contexts, formatted error texts, the fix-up list, CRC
// chaining and the parameter property's archive form.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "data/blockdoc.h"
#include "lumo/gfile.h"
#include "lumo/symbolicfixup.h"
#include "mfc/afxfile.h"
#include "sorn/instructionset.h"
#include "sorn/sorn.h"
#include "sorn/sorn_vesk.h"
#include "tolv/tolvhost.h"
#include "tolvhelpers/tolvhelpers.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Counts are compared with the value at the start, so the test does not depend on the total being
// zero when it begins.
TEST(TolvHost, EveryReferenceHandedOutIsCountedUntilReleased) {
  const int base = tolv::LiveReferences();
  tolv::HostServices* host = tolv::HostServices::Create();
  EXPECT_EQ(tolv::LiveReferences(), base + 1);
  void* out = nullptr;
  ASSERT_EQ(host->QueryInterface(IID_ITolvOutputWindow, &out), S_OK);
  EXPECT_EQ(tolv::LiveReferences(), base + 2);
  static_cast<ITolvOutputWindow*>(out)->Release();
  host->offerDiagnosticSink = false;
  // out still holds the pointer released above, so the null check that follows proves that a
  // refused query clears it.
  EXPECT_EQ(host->QueryInterface(IID_ITolvDiagnosticSink, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);

  tolv::TargetSettings* settings = tolv::TargetSettings::Create();
  host->SetTargetSettings(settings);
  // The host holds its own reference by now, so the one from Create is given up here; keeping it
  // would leave the final count above base.
  settings->Release();
  IUnknown* provider = nullptr;
  ASSERT_EQ(host->GetExtension(CLSID_TolvTargetSettingsProvider, &provider), S_OK);
  IUnknown* other = nullptr;
  EXPECT_EQ(host->GetExtension(IID_ITolvTarget, &other), E_FAIL);
  EXPECT_EQ(other, nullptr);
  provider->Release();
  host->Release();  // releases the settings it holds
  EXPECT_EQ(tolv::LiveReferences(), base);
}

// Ownership is handed down a chain: the declaration holds the proxy and the document holds the
// declaration. The test drops each reference from Create right after the handover, so releasing
// the document at the end must free the whole chain for the count to return to base.
TEST(TolvHost, DocumentAnswersSymbolicsAndDeclarations) {
  const int base = tolv::LiveReferences();
  tolv::Document* doc = tolv::Document::Create();
  tolv::Declaration* d = tolv::Declaration::Create();
  tolv::FBInstanceProxy* proxy = tolv::FBInstanceProxy::Create(true, false);
  d->SetInstanceProxy(proxy);
  proxy->Release();
  doc->AddDeclaration("T", d);
  d->Release();
  BSTR name = com::BstrFromUtf8("T");
  ITolvDeclaration* got = nullptr;
  ASSERT_EQ(doc->GetDeclaration(name, &got), S_OK);
  ITolvFBInstanceProxy* p = nullptr;
  ASSERT_EQ(got->GetInstanceProxy(&p), S_OK);
  // Each flag starts as the opposite of the answer expected from Create(true, false), so a call
  // that wrote nothing would fail the checks.
  bool first = false, second = true;
  p->HasFirstInstanceSegment(&first);
  p->HasSecondInstanceSegment(&second);
  EXPECT_TRUE(first);
  EXPECT_FALSE(second);
  IElementCollectionDefinition* none = nullptr;
  EXPECT_EQ(got->GetCollectionDefinition(&none), E_FAIL);
  EXPECT_EQ(none, nullptr);
  // GetInstanceProxy and GetDeclaration each handed out a counted reference; both must go back
  // before the last comparison with base.
  p->Release();
  got->Release();
  SysFreeString(name);
  void* out = nullptr;
  ASSERT_EQ(doc->QueryInterface(IID_ITolvSymbolics, &out), S_OK);
  static_cast<ITolvSymbolics*>(out)->Release();
  doc->Release();
  EXPECT_EQ(tolv::LiveReferences(), base);
}

TEST(TolvHelpers, HeldObjectsAndContextTexts) {
  const int base = tolv::LiveReferences();
  // The helper's document is static state shared by the whole process, so this holds only while no
  // earlier test leaves one set.
  EXPECT_EQ(TolvFldMgrHelper::GetTolvDocument(), nullptr);
  tolv::Document* doc = tolv::Document::Create();
  TolvFldMgrHelper::SetTolvDocument(doc);
  ITolvDocument* got = TolvFldMgrHelper::GetTolvDocument();
  EXPECT_EQ(got, static_cast<ITolvDocument*>(doc));
  // Three references: one from Create, one held by the helper and one handed out by
  // GetTolvDocument.
  EXPECT_EQ(tolv::LiveReferences(), base + 3);
  got->Release();
  // Setting null makes the helper drop its reference; without it the document would outlive the
  // test and the count would stay above base.
  TolvFldMgrHelper::SetTolvDocument(nullptr);
  doc->Release();
  EXPECT_EQ(tolv::LiveReferences(), base);
  // The parts are joined by single backslashes, doubled here only for the literal. The text ends
  // in a backslash and the digit 0, not in a zero byte.
  EXPECT_EQ(std::string(TolvFldMgrHelper::FormatErrorContext("B", 3, 4, 0)), "B\\3\\4\\0");
  EXPECT_EQ(std::string(TolvFldMgrHelper::GetTolvBlockContextString(7, "B", true)), "7\\B");
}

TEST(SornVesk, FormattedErrorTextsTakeOnlyMatchingArguments) {
  ASSERT_TRUE(sorn::EnsureDatabaseLoaded());
  CString text;
  // The string before the variable arguments gives the type of each in order: "s" for a string,
  // "u" for an unsigned number. Here "su" agrees with the %s and %u of the text, so both are
  // filled in.
  SornFormatError(TOLV_BINARY_FILE_TOO_LARGE, 0, text, "su", "Blk.pdt", 131072u);
  EXPECT_EQ(std::string(text), "The file Blk.pdt is larger than 131072 bytes.");
  // Arguments that do not match the text's conversions: the text as it is.
  SornFormatError(TOLV_BINARY_FILE_TOO_LARGE, 0, text, "us", 1u, "x");
  EXPECT_EQ(std::string(text), "The file %s is larger than %u bytes.");
  // Too few arguments count as a mismatch too: the %s is not filled in on its own.
  SornFormatError(TOLV_BINARY_FILE_TOO_LARGE, 0, text, "s", "only one");
  EXPECT_EQ(std::string(text), "The file %s is larger than %u bytes.");
  // A text without conversions ignores its arguments.
  SornFormatError(TOLV_12587_MAX_PARAMETERS_EXCEEDED, 0, text, "s", "x");
  EXPECT_EQ(std::string(text),
            "The block has more than 64 inputs or more than 63 outputs (its power-flow output "
            "Y0 takes the 64th output entry).");
  EXPECT_EQ(std::string(SornGetStockString(1)), "operand");
}

TEST(SornVesk, EveryCodeHasAText) {
  ASSERT_TRUE(sorn::EnsureDatabaseLoaded());
  for (long code :
       {long{TOLV_12501_LEGACY_TIMERS_IN_UDFB}, long{TOLV_INVALID_ASSOCIATED_VARIALBE},
        long{TOLV_WRONG_NUMBER_PARAMS}, long{TOLV_OUTPUT_PATH_FAILED}, kVeskStackOverflowError}) {
    // Reset for each code, so a true left by an earlier code cannot hide a missing text.
    bool found = false;
    sorn::ErrorText(static_cast<unsigned>(code), found);
    EXPECT_TRUE(found) << code;
  }
  EXPECT_EQ(TOLV_12549_NOT_SUPPORTED_IN_DLB, 12549);
}

TEST(SornVesk, Crc32ChainedEqualsOnePass) {
  Bytes data;
  // The cast keeps the low byte, so the values wrap: i = 36 gives 255 and i = 37 gives 262, stored
  // as 6.
  for (int i = 0; i < 300; ++i) data.push_back(static_cast<std::uint8_t>(i * 7 + 3));
  // Independent bitwise CRC-32 (reflected, 0xEDB88320, no final inversion).
  std::uint32_t ref = 0xFFFFFFFFu;
  for (auto b : data) {
    ref ^= b;
    for (int k = 0; k < 8; ++k) ref = (ref >> 1) ^ ((ref & 1) ? 0xEDB88320u : 0);
  }
  EXPECT_EQ(SornComputeCRC32(data.data(), 300, 0xFFFFFFFFu), ref);
  // The cuts at 0 and 300 leave one part empty, which must return its seed unchanged. Chaining
  // works because the result is the raw running value, with no final inversion, and so can seed
  // the next call.
  for (DWORD cut : {0u, 1u, 150u, 299u, 300u}) {
    DWORD first = SornComputeCRC32(data.data(), cut, 0xFFFFFFFFu);
    EXPECT_EQ(SornComputeCRC32(data.data() + cut, 300 - cut, first), ref) << cut;
  }
}

TEST(SornVesk, ExternalImageCheckAndFeatureBit) {
  Bytes image(600, 0);
  image[2] = 88;
  image[4] = 2;
  image[6] = 1;
  CMemFile file(image.data(), static_cast<UINT>(image.size()));
  bool feature = false;
  EXPECT_EQ(SornIsValidCBlock(&file, 7, feature), 1);
  EXPECT_TRUE(feature);
  // The first 10 bytes still include the three set above, so it is the length that gets this image
  // refused.
  CMemFile shortFile(image.data(), 10);
  EXPECT_EQ(SornIsValidCBlock(&shortFile, 7, feature), 0);
  // feature was true after the first call, so this shows that a refused image clears it.
  EXPECT_FALSE(feature);
  EXPECT_EQ(SornNormalizeIfEmptyBitMask(0), 0xFF);
  EXPECT_EQ(SornNormalizeIfEmptyBitMask(4), 4);
}

TEST(SymbolicFixups, WriteLayoutAndReplacedAreaOffsets) {
  SymbolicFixupList list;
  list.AddFixup(7, 0x100, 0x30, 2);
  list.SetHighestRefOffsetPosition(0x1000, 10);
  // A second call for area 0x1000 updates its entry instead of adding one: the bytes below hold a
  // single area, with 12.
  list.SetHighestRefOffsetPosition(0x1000, 12);
  CMemFile file;
  GFileReaderWriter writer(&file);
  ASSERT_TRUE(list.Write(writer));
  // After the four tag letters come 32-bit little-endian words, 40 bytes in all. The fix-up's four
  // values keep the order of AddFixup, so 0x100 appears as 0, 1, 0, 0; the area's offset and its
  // position follow.
  EXPECT_EQ(Bytes(file.Data().begin(), file.Data().end()),
            (Bytes{'S', 'F', 'I', 'X', 1,    0, 0, 0, 1, 0, 0, 0, 1, 0,    0, 0, 7,  0, 0, 0,
                   0,   1,   0,   0,   0x30, 0, 0, 0, 2, 0, 0, 0, 0, 0x10, 0, 0, 12, 0, 0, 0}));
  list.RemoveAll();
  EXPECT_TRUE(list.Fixups().empty());
  EXPECT_TRUE(list.Areas().empty());
}

TEST(ParmsProp, ArchiveFormOfParametersAndMembers) {
  EBlockHeader header;
  EXPECT_EQ(header.GetProperties(PROP_PARMS), nullptr);
  EParmsProp* parms = header.CreateParms();
  EXPECT_EQ(header.GetProperties(PROP_PARMS), parms);
  parms->GetParmArray()->Add(new EBlockParm("I", "O"));
  auto* typed = new EBlockParmType("A", "");
  typed->inputType = 2;
  // Written as a signed 16-bit value, which gives the two 0xFF bytes in the expected archive.
  typed->inputLength = -1;
  parms->GetParmArray()->Add(typed);
  // The member is added before the first Serialize, yet no 'M' appears in the plain bytes: members
  // are left out until PrepareToArchiveMembers(true).
  parms->GetMemberArray()->Add(new EBlockParm("M", ""));
  CMemFile plain;
  parms->Serialize(plain);
  // The parameter count is the 16-bit 2 at offset 3. Each parameter starts with a class byte, 0
  // for EBlockParm and 1 for EBlockParmType, and each name has a 16-bit length before its
  // characters, so "I" is 1, 0, 'I'.
  EXPECT_EQ(Bytes(plain.Data().begin(), plain.Data().end()),
            (Bytes{1, 0, 0, 2,    0,    0, 1, 0, 'I', 1, 0, 'O', 1, 1, 0, 'A', 0,
                   0, 2, 0, 0xFF, 0xFF, 0, 0, 1, 0,   0, 0, 0,   0, 0, 0, 0,   0}));
  parms->PrepareToArchiveMembers(true);
  CMemFile prepared;
  parms->Serialize(prepared);
  // Bytes 1 and 2 are both 0 in the plain form; with the one member included, both become 1 and
  // the archive grows from 34 to 40 bytes.
  EXPECT_EQ(prepared.Data().at(1), 1);
  EXPECT_EQ(prepared.Data().at(2), 1);
  EXPECT_EQ(prepared.GetLength(), plain.GetLength() + 6)
      << "one plain member: class byte and two names (2 + 1 and 2 bytes)";
}

}  // namespace
