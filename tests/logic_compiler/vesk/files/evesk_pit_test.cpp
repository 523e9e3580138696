// Newer-family compiler: the parameter interface table, its two entry
// encodings and the parameter CRC.
#include <cstring>

#include "vesk/evesk_fixture.h"
#include "vesk/files/evesk_blockfiles.h"

using namespace vesk_test;
using logic_compiler::vesk::EmitParameterEntry;
using logic_compiler::vesk::ParameterCRC;

namespace {

// Checks the input and output tables that Initialize builds from a block's parameters, and the
// bytes their entries are written as. Table tests add parameters, run Initialize and read the
// result through State(). Encoding tests build an entry by hand with Entry and hand it to
// EmitParameterEntry for the first form or to EntryV2 for the extended one. EntryV2 takes its
// flags from the compiler's state, so Initialize has to come first there. The final test works on
// the block's parameter property instead of the tables.
class VeskPit : public VeskFixture {
 protected:
  std::vector<std::string> Names(const std::vector<tagVeskPitEntry>& entries) {
    std::vector<std::string> n;
    for (const auto& e : entries) n.push_back(e.name);
    return n;
  }
  static tagVeskPitEntry Entry(const char* name, std::uint8_t type, std::uint8_t mode,
                               std::uint32_t length) {
    // Zeroing leaves the type name empty and the position and index at 0; tests that need a type
    // name copy it in afterwards. The name is copied without a length check, so it must fit the
    // field.
    tagVeskPitEntry e{};
    std::strcpy(e.name, name);
    e.type = type;
    e.passingMode = mode;
    e.length = length;
    return e;
  }
  // The second version's entry as the header writer makes it over the
  // compiler's record, with the block's flags.
  std::uint32_t EntryV2(std::vector<BYTE>& b, const tagVeskPitEntry& entry) {
    // The flags are read afresh on each call and so reflect the latest Initialize, such as the
    // function block flag after SetSubType(2).
    EVesk_CompilerTestAccess s = State();
    const logic_compiler::vesk::HeaderFlags flags{
        s.m_blockType,      s.m_isParameterized,      s.m_isFunctionBlock,
        s.m_extendedHeader, s.m_diagnosticReference, s.m_targetX};
    return logic_compiler::vesk::BlockHeaderWriter(Compiler(), s.m_blockFiles, flags,
                                                   s.m_currentRung)
        .EntryV2(b, entry);
  }
};

TEST_F(VeskPit, BlockWithoutParametersHasOnlyThePowerFlowOutput) {
  Compiler().Initialize(false);
  EXPECT_EQ(State().m_inputCount, 0);
  ASSERT_EQ(State().m_outputCount, 1);
  const tagVeskPitEntry& y0 = State().m_outputs.at(0);
  EXPECT_STREQ(y0.name, "Y0");
  EXPECT_EQ(y0.length, 1u);
  EXPECT_EQ(y0.type, 0);
  EXPECT_EQ(y0.position, 15);
  EXPECT_EQ(y0.index, 64);
  EXPECT_EQ(y0.passingMode, 3);
  EXPECT_EQ(y0.inputFlagByte, 1);
  EXPECT_EQ(y0.direction, 0);
  // The Y0 entry alone does not make a block parameterized.
  EXPECT_FALSE(State().m_isParameterized);
}

TEST_F(VeskPit, OutputsInReverseOrderWithTheirPositions) {
  SetSubType(1);
  AddParm("IA", "A", 0, 2);
  AddParm("IB", "B", 2, 2);
  AddParm("IC", "C", 0, 2);
  Compiler().Initialize(false);
  EXPECT_TRUE(State().m_isParameterized);
  // Outputs are stored last parameter first with Y0 at the end. Positions count down from Y0's 15:
  // A is 14, B 13 and C 12.
  EXPECT_EQ(Names(State().m_outputs), (std::vector<std::string>{"C", "B", "A", "Y0"}));
  EXPECT_EQ(State().m_outputs[0].position, 12);
  EXPECT_EQ(State().m_outputs[2].position, 14);
  EXPECT_EQ(State().m_outputs[0].direction, 1);
  EXPECT_EQ(Names(State().m_inputs), (std::vector<std::string>{"IB"}))
      << "type-0 inputs get no entry";
  // The position is the place in the parameter list, not in this table: IB is the second parameter
  // and keeps 2 although IA has no entry.
  EXPECT_EQ(State().m_inputs[0].position, 2);
  EXPECT_EQ(State().m_outputCount, 4);
}

TEST_F(VeskPit, PositionsEndAfterSevenAndModesFollowTheTypes) {
  SetSubType(1);
  for (int i = 0; i < 8; ++i) {
    std::string n = "I" + std::to_string(i);
    // The first parameter gets type 1 on both sides and the second gets passing kind 3; the others
    // are plain, so each mode checked below has one cause.
    AddParm(n.c_str(), ("O" + std::to_string(i)).c_str(), i == 0 ? 1 : 2, i == 0 ? 1 : 2, 16,
            i == 1 ? 3 : 0);
  }
  Compiler().Initialize(false);
  ASSERT_EQ(State().m_inputs.size(), 8u);
  EXPECT_EQ(State().m_inputs[6].position, 7);
  EXPECT_EQ(State().m_inputs[7].position, 0) << "the eighth input";
  EXPECT_EQ(State().m_inputs[0].passingMode, 1) << "parameter type 1";
  EXPECT_EQ(State().m_inputs[1].passingMode, 50) << "passing kind 3";
  EXPECT_EQ(State().m_inputs[2].passingMode, 0);
  // Reverse order puts O7 at the front. Counting down would give 15 - 8 = 7, but beyond the
  // seventh parameter the position is 0.
  EXPECT_EQ(State().m_outputs.front().position, 0) << "the eighth output";
  EXPECT_EQ(State().m_outputs.back().passingMode, 3);
  // Nine outputs run from O7 at index 0 to O0 at index 7 and Y0 at index 8, so this is the output
  // of the type 1 parameter.
  EXPECT_EQ(State().m_outputs[7].passingMode, 2) << "output of parameter type 1";
  // Called directly on filled tables: it has to empty them first, or the counts would double to 16
  // and 18.
  Compiler().initializePIT();
  EXPECT_EQ(State().m_inputs.size(), 8u) << "a second build leaves each entry once";
  EXPECT_EQ(State().m_outputs.size(), 9u);
}

TEST_F(VeskPit, FunctionBlockInputsBecomeInstanceEntries) {
  struct Case {
    bool declared, first, second;
    // The first proxy flag removes entry 128 and the second removes 129. Without a declaration
    // nothing is known about the type, so both entries stay.
    std::vector<int> types;
  } cases[] = {
      {false, false, false, {128, 129}},
      {true, false, false, {128, 129}},
      {true, true, false, {129}},
      {true, true, true, {}},
  };
  for (const auto& c : cases) {
    block_->GetHeader()->RemoveParms();
    // Clears the declaration of the previous case, which would otherwise still answer for FBT in a
    // case that declares none.
    doc_->AddDeclaration("FBT", nullptr);
    if (c.declared) {
      tolv::Declaration* d = tolv::Declaration::Create();
      tolv::FBInstanceProxy* p = tolv::FBInstanceProxy::Create(c.first, c.second);
      d->SetInstanceProxy(p);
      p->Release();
      doc_->AddDeclaration("FBT", d);
      d->Release();
    }
    AddParm("FB", "", 10, 0)->typeName = "FBT";
    Compiler().Initialize(false);
    std::vector<int> types;
    for (const auto& e : State().m_inputs) types.push_back(e.type);
    EXPECT_EQ(types, c.types);
    // This holds even in the last case, where no entry is left: the extended form follows from the
    // parameter's type, not from the entries that remain.
    EXPECT_TRUE(State().m_extendedHeader);
    for (const auto& e : State().m_inputs) EXPECT_STREQ(e.typeName, "FBT");
  }
}

TEST_F(VeskPit, UdfbModesSettingsAndValidation) {
  SetSubType(2);
  AddParm("P0", "Q0", 2, 2, 16, 0);
  AddParm("P1", "", 2, 0, 16, 1);
  AddParm("P3", "", 2, 0, 16, 3);
  auto* settings = tolv::TargetSettings::Create();
  // The first three values differ, so a level copied to the wrong field would be noticed.
  settings->byValueMemberCheckLevel = 1;
  settings->coilInputCheckLevel = 2;
  settings->privateMemberAccess = 3;
  settings->udfbByValueSwitch = 1;
  host_->SetTargetSettings(settings);
  settings->Release();
  // A nonzero result is reported as an error, yet Initialize carries on and fills the tables and
  // settings checked below.
  doc_->validateResult = 5;
  Compiler().Initialize(false);
  EXPECT_TRUE(State().m_isFunctionBlock);
  EXPECT_TRUE(State().m_extendedHeader);
  EXPECT_NE(State().m_memberArray, nullptr);
  // In a block of subtype 2, passing kinds 0 and 1 become modes 6 and 7, while kind 3 stays 50 as
  // in other blocks. Index 0 of the outputs is Q0, since Y0 comes last.
  EXPECT_EQ(State().m_inputs.at(0).passingMode, 6);
  EXPECT_EQ(State().m_inputs.at(1).passingMode, 7);
  EXPECT_EQ(State().m_inputs.at(2).passingMode, 50);
  EXPECT_EQ(State().m_outputs.at(0).passingMode, 9);
  EXPECT_EQ(State().m_instanceAccessLevel, 1);
  EXPECT_EQ(State().m_coilInputCheckLevel, 2);
  EXPECT_EQ(State().m_strictPrivateAccess, 3);
  // The sense is reversed: a switch of 1 turns the check off, and without settings it is on.
  EXPECT_FALSE(State().m_byValueInputCheck);
  EXPECT_EQ(doc_->validatedBlocks, (std::vector<std::string>{"Blk"}));
  EXPECT_EQ(ErrorCodes(), (std::vector<long>{TOLV_COULDNT_VALIDATE_BLOCK}));
  host_->SetTargetSettings(nullptr);
}

TEST_F(VeskPit, DefaultsWithoutSettingsProvider) {
  Compiler().Initialize(false);
  // The fallback level is 2, not 0 like its two neighbours, so absent settings differ from
  // settings filled with zeros.
  EXPECT_EQ(State().m_instanceAccessLevel, 2);
  EXPECT_EQ(State().m_coilInputCheckLevel, 0);
  EXPECT_EQ(State().m_strictPrivateAccess, 0);
  EXPECT_TRUE(State().m_byValueInputCheck);
  EXPECT_EQ(State().m_memberArray, nullptr);
}

TEST_F(VeskPit, NamesThatDoNotFitAreRefused) {
  // The name field takes 31 characters plus the terminator. A longer name is refused, not
  // shortened, because two long names could otherwise become the same entry.
  std::string fits(31, 'a'), tooLong(32, 'b');
  AddParm(fits.c_str(), "", 2, 0);
  AddParm(tooLong.c_str(), "", 2, 0);
  AddParm("T", "", 10, 0)->typeName = CString(std::string(64, 't').c_str());
  Compiler().Initialize(false);
  EXPECT_EQ(Names(State().m_inputs), (std::vector<std::string>{fits}));
  // One error is for the 32-character name and one for the 64-character type name. The type 10
  // parameter is reported once although it would normally yield two entries.
  EXPECT_EQ(ErrorCodes(), (std::vector<long>{TOLV_NAME_TOO_LONG, TOLV_NAME_TOO_LONG}));
}

TEST_F(VeskPit, VersionOneEntryBytes) {
  Compiler().Initialize(false);
  std::vector<BYTE> b;
  bool feature7 = false;
  EXPECT_EQ(EmitParameterEntry(b, Entry("IN1", 2, 50, 16), false, feature7, false), 18u);
  // The leading 0x10 = 16 leaves out its own two bytes, hence the returned 18. Mode 50 is written
  // as 0 at offset 4, and the name length 4 counts the terminator of "IN1".
  EXPECT_EQ(b, (Bytes{0x10, 0x00, 0x02, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x01, 0x00, 0x04,
                      0x00, 0x49, 0x4E, 0x31, 0x00}));
  EXPECT_FALSE(feature7);
  // C-block form keeps only mode 3.
  struct Case {
    std::uint8_t mode;
    bool cBlock;
    std::uint8_t written;
  } modes[] = {{3, true, 3}, {1, true, 0}, {7, true, 0}, {7, false, 7}, {51, false, 0}};
  for (const auto& m : modes) {
    // Offset 4 holds the mode only if the entry starts the vector, so the bytes of the previous
    // case must go.
    b.clear();
    EmitParameterEntry(b, Entry("X", 2, m.mode, 2), false, feature7, m.cBlock);
    EXPECT_EQ(b.at(4), m.written) << int(m.mode);
  }
  // Feature 7: a parameterized block with an entry of type 1.
  b.clear();
  EmitParameterEntry(b, Entry("X", 1, 0, 2), true, feature7, false);
  EXPECT_TRUE(feature7);
}

TEST_F(VeskPit, ExtendedEntryBytes) {
  Compiler().Initialize(false);
  std::vector<BYTE> b;
  EXPECT_EQ(EntryV2(b, Entry("", 128, 10, 40)), 22u);
  // The entry's length 40 appears as 0x28 in the sub-record, while the main length field holds 1.
  // The first word, 0x14 = 20, again leaves out itself, giving 22 bytes.
  EXPECT_EQ(b, (Bytes{0x14, 0x00, 0x80, 0x00, 0x0A, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01,
                      0x01, 0x04, 0x00, 0x28, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));
  // A plain entry: no sub-record.
  b.clear();
  EntryV2(b, Entry("A", 2, 51, 16));
  // The name "A" appears nowhere in these 14 bytes, and mode 51 is written as 0, as in the first
  // form.
  EXPECT_EQ(b, (Bytes{0x0C, 0x00, 0x02, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                      0x00}));
  // An instance entry of type 129 takes the type's second instance size.
  doc_->instanceSizes["FBT"] = {100, 200};
  tagVeskPitEntry inst = Entry("I", 129, 0, 4);
  std::strcpy(inst.typeName, "FBT");
  b.clear();
  EntryV2(b, inst);
  // The sub-record begins at offset 10. Its value is 200 from the type's sizes, not the 4 given as
  // the entry's length.
  EXPECT_EQ(Slice(b, 10, 8), (Bytes{0x01, 0x01, 0x04, 0x00, 200, 0, 0, 0}));
  // A structure entry (type 130 and above) carries its element size
  // first: the reference decoder's size of a structure parameter, 2 (the
  // structure's own size does not enter).
  doc_->structureSizes["S"] = {0, 12};
  for (std::uint8_t type : {130, 131}) {
    tagVeskPitEntry st = Entry("S", type, 0, 12);
    std::strcpy(st.typeName, "S");
    b.clear();
    EntryV2(b, st);
    // Both types are written as 130, so they cannot be told apart from this byte.
    EXPECT_EQ(b.at(2), 130);
    EXPECT_EQ(Slice(b, 10, 8), (Bytes{0x01, 0x01, 0x04, 0x00, 2, 0, 0, 0}));
  }
}

TEST_F(VeskPit, ExtendedEntryOfAUdfbCarriesItsLocation) {
  SetSubType(2);
  // The location is looked up by block and parameter name, so the entry below must also be called
  // "P" although that name is not written.
  doc_->parameterLocations[{"Blk", "P"}] = {0x2C, 0x01020304, 0};
  Compiler().Initialize(false);
  std::vector<BYTE> b;
  EntryV2(b, Entry("P", 2, 1, 16));  // mode 1 is written as 6
  // The sub-record's length word 06 00 covers 0x2C, then 0x01020304 with its low byte first, then
  // 0xFF. The first word is 0x16 = 22, for 24 bytes in all.
  EXPECT_EQ(b, (Bytes{0x16, 0x00, 0x02, 0x00, 0x06, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x01,
                      0x06, 0x00, 0x2C, 0x04, 0x03, 0x02, 0x01, 0xFF, 0x00, 0x00, 0x00, 0x00}));
}

TEST_F(VeskPit, ParameterCrcIsTheCrcOfTheSerialisedProperty) {
  Compiler().Initialize(false);
  EXPECT_EQ(ParameterCRC(block_, false, false), 0ul) << "no parameter property";
  AddParm("IN", "OUT", 2, 2);
  CMemFile archive;
  // The property is serialised only if it exists; otherwise the archive stays empty. Both branches
  // have type void, as the conditional operator requires here.
  block_->GetHeader()->GetProperties(PROP_PARMS) != nullptr
      ? static_cast<EParmsProp*>(block_->GetHeader()->GetProperties(PROP_PARMS))->Serialize(archive)
      : void();
  Bytes serialised(archive.Data().begin(), archive.Data().end());
  const unsigned long crc = ParameterCRC(block_, false, false);
  EXPECT_EQ(crc, ReferenceCrc(serialised));
  AddParm("IN2", "", 2, 0);
  // The new parameter changes the CRC without another Initialize, so the value comes from the
  // block's property and not from the compiled tables.
  EXPECT_NE(ParameterCRC(block_, false, false), crc);
}

}  // namespace
