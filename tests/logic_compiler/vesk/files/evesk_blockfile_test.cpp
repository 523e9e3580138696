// Newer-family compiler: the ST entry and the block file (.pdt), link file
// (.lnk) and fix-up file (.fix) written for a block.
#include <sys/stat.h>

#include <cerrno>

#include "platform/stagedfile.h"
#include "vesk/evesk_fixture.h"

using namespace vesk_test;

namespace {

// Compiles small blocks through the fixture and compares the files on disk byte by byte with
// contents put together here by hand. Some tests run the whole ST entry with CompileST; others
// call Initialize(false), fill the compiler's state through State() and call a single builder or
// CopyOverMemFile. The failure tests check that the three files appear together or not at all, and
// which error the host receives. Errors gather in host_->errors and the compiler object lives on
// between compiles, so a test with several rounds clears the one and resets the other where a
// round must start fresh.
class VeskBlockFile : public VeskFixture {
 protected:
  // The version-1 header of a block named name without parameters and
  // without used memory.
  static Bytes PlainHeader(const std::string& name, int index) {
    // The first byte is the header's version. The length at offset 2 stays 0 until the header is
    // complete.
    Bytes h = {0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00};
    h.resize(28, 0);
    h.push_back(static_cast<std::uint8_t>(index));
    h.push_back(0);
    // The length at offset 32 counts the closing zero, so "Blk" is written as 4 and the name
    // starts at 34.
    h.insert(h.end(), {0x01, 0x00, static_cast<std::uint8_t>(name.size() + 1), 0x00});
    h.insert(h.end(), name.begin(), name.end());
    h.push_back(0);
    h.insert(h.end(), {0x00, 0x00, 0x00, 0x00, 0x01, 0x00});  // empty map, 0 inputs, 1 output
    // The entry of Y0, present although no parameter is declared. Its leading length of 15 leaves
    // out its own two bytes, so the entry takes 17.
    h.insert(h.end(), {0x0F, 0x00, 0x00, 0x00, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x03,
                       0x00, 'Y', '0', 0});
    // Only the low byte of the length is filled in, so this helper serves headers below 256 bytes.
    // "Blk" gives 61 and the longest name used here, of 16 characters, gives 74.
    h[2] = static_cast<std::uint8_t>(h.size());
    return h;
  }
  static const Bytes kEmptyLink;
  static const Bytes kEmptyFix;
};

// No labels and no rungs. The 32 bits at offset 10 equal the file's length, 20 here and 32 in the
// test with three rungs, and the last four bytes are the rung count.
const Bytes VeskBlockFile::kEmptyLink = {0x01, 0x00, 0x10, 0x00, 0x00, 0x00, 0x10,
                                         0x00, 0x00, 0x00, 0x14, 0x00, 0x00, 0x00,
                                         0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
// The mark, version 1, then the count of fix-ups and the count of areas, both 0.
const Bytes VeskBlockFile::kEmptyFix = {'S', 'F', 'I', 'X', 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

TEST_F(VeskBlockFile, StBlockWritesHeaderBodyLinkAndFixFiles) {
  bool ok = false;
  EXPECT_TRUE(CompileST(&ok));
  EXPECT_TRUE(ok);
  Bytes expected = PlainHeader("Blk", 1);
  // 34 fixed bytes, the name with its zero, the empty map's count, the input count, the output
  // count and Y0's entry: 61. A failure here points at the helper and not at the compiler.
  ASSERT_EQ(expected.size(), 34u + 4 + 2 + 2 + 2 + 17);
  // An empty block's code is just its start and end bytes; a main block has 0x36 and 0x38 instead.
  expected.insert(expected.end(), {0x37, 0x39});
  const Bytes pdt = ReadFile(Base() + ".pdt");
  EXPECT_EQ(pdt, expected);
  EXPECT_EQ(pdt.at(9), 0) << "not parameterized";
  EXPECT_EQ(ReadFile(Base() + ".lnk"), kEmptyLink);
  EXPECT_EQ(ReadFile(Base() + ".fix"), kEmptyFix);
  short l, p;
  unsigned long crc, size;
  Compiler().GetDetails(l, p, crc, size, true);
  EXPECT_EQ(size, pdt.size());
  EXPECT_EQ(crc, ReferenceCrc(pdt)) << "header CRC chained over the code equals one pass";
  EXPECT_TRUE(NoTemporariesUnder(dir_));
}

TEST_F(VeskBlockFile, MainBlockInAnyCaseUsesTheMainStartAndEndBytes) {
  UseBlock("_main", true);
  EXPECT_TRUE(CompileST());
  const Bytes pdt = ReadFile(Base("_main") + ".pdt");
  // Guards the index size() - 2 below, which would wrap around on an empty file.
  ASSERT_GE(pdt.size(), 2u);
  EXPECT_EQ(pdt[pdt.size() - 2], 0x36);
  EXPECT_EQ(pdt.back(), 0x38);
  EXPECT_EQ(State().m_byteCount, 0u) << "start and end bytes are not counted";
}

TEST_F(VeskBlockFile, SixtyFiveInputsAreRefusedSixtyFourPass) {
  // The same block is compiled with 64 inputs and then once more with a 65th, so the limit is
  // tried from both sides.
  SetSubType(1);
  for (int i = 0; i < 64; ++i) AddParm(("I" + std::to_string(i)).c_str(), "", 2, 0);
  bool ok = false;
  EXPECT_TRUE(CompileST(&ok));
  EXPECT_TRUE(ok);
  AddParm("I64", "", 2, 0);
  // CheckAndCompileSTBlock is called directly here, so the compiler has to be initialised by hand
  // first. Both flags start as true, so the false answers must come from the call.
  Compiler().Initialize(false);
  bool started = true;
  ok = true;
  EXPECT_FALSE(Compiler().CheckAndCompileSTBlock(started, ok));
  EXPECT_FALSE(started);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(Code().empty()) << "no byte written";
  EXPECT_EQ(ErrorCodes(), (std::vector<long>{TOLV_12587_MAX_PARAMETERS_EXCEEDED}));
  // Row, column and the last field are 0 because the error concerns the block as a whole and not a
  // cell.
  EXPECT_EQ(host_->errors[0].context, "Blk\\0\\0\\0");
}

TEST_F(VeskBlockFile, ListWithItemsIsHandedToTheIlCompile) {
  data::ListBuilder(block_).Instruction(3);
  bool ok = true;
  // The return value and the flag answer different questions: true says the block was taken on as
  // a list, ok says whether its compile succeeded. A single item is enough to leave the path of
  // the empty block.
  EXPECT_TRUE(CompileST(&ok)) << "the block had a list";
  EXPECT_FALSE(ok);
  EXPECT_FALSE(Exists(Base() + ".pdt"));
  EXPECT_EQ(ErrorCodes(), (std::vector<long>{TOLV_INST_NOT_SUPPORTED}));
}

TEST_F(VeskBlockFile, HeaderVersionChoice) {
  // Y0 is not counted against the limit: seven declared outputs stay at version 1 and eight need
  // version 2, as eight inputs do. A block without parameters stays at version 1 whatever outputs
  // are declared. The last field lists the feature numbers the target is asked for, which stays
  // empty for version 1 and for a downloadable block.
  struct Case {
    const char* what;
    int subType;
    int inputs;
    int outputs;
    int blockType;
    bool downloadable;
    int version;
    std::vector<std::uint32_t> features;
  } cases[] = {
      {"7 in, 7 out + Y0", 1, 7, 7, 1, false, 1, {}},
      {"8 inputs", 1, 8, 0, 1, false, 2, {18}},
      {"8 outputs + Y0", 1, 0, 8, 1, false, 2, {18}},
      {"UDFB", 2, 0, 0, 1, false, 2, {19}},
      {"type 8", 0, 0, 0, 8, false, 2, {20}},
      {"type 9", 0, 0, 0, 9, false, 2, {37}},
      {"downloadable", 0, 0, 0, 1, true, 2, {}},
      {"unparameterized with 9 outputs", 0, 0, 8, 1, false, 1, {}},
  };
  for (const auto& c : cases) {
    // The distance of c from the start of the array is its index, so the blocks are named B0 to B7
    // and no case reads another's file.
    UseBlock(("B" + std::to_string(&c - cases)).c_str());
    SetSubType(c.subType);
    block_->GetHeader()->Basic()->SetBlockType(c.blockType);
    // Each step adds an input and an output together, with data type 0 for the side that has
    // already reached its number.
    for (int i = 0; i < std::max(c.inputs, c.outputs); ++i)
      AddParm(("I" + std::to_string(i)).c_str(), ("O" + std::to_string(i)).c_str(),
              i < c.inputs ? 2 : 0, i < c.outputs ? 2 : 0);
    coord_.downloadable = c.downloadable;
    if (c.subType == 2) {
      // The host's place of a function block's Y0 and its instance sizes.
      doc_->parameterLocations[{coord_.blockName.GetString(), "Y0"}] = {9, 0, 1};
      doc_->instanceSizes[coord_.blockName.GetString()] = {0, 1};
    }
    // The target collects the features it is asked for, so the list is emptied before each case
    // and the compiler is made anew for the changed settings.
    target_->features.clear();
    compiler_.reset();
    EXPECT_TRUE(CompileST()) << c.what;
    // A downloadable block's files go to the _MAIN folder under that name, not to a place named
    // after the block.
    std::string base = c.downloadable ? dir_ + "/_MAIN/_MAIN" : Base(coord_.blockName);
    Bytes pdt = ReadFile(base + ".pdt");
    ASSERT_FALSE(pdt.empty()) << c.what;
    EXPECT_EQ(pdt[0], c.version) << c.what;
    EXPECT_EQ(target_->FeatureNumbers(), c.features) << c.what;
  }
}

TEST_F(VeskBlockFile, VersionTwoHeaderLayout) {
  SetSubType(2);
  // The unusual value makes the byte order visible: it comes back at offset 26 as EF BE.
  coord_.callWord = 0xBEEF;
  doc_->instanceSizes["Blk"] = {0x40, 0x20};
  // Segment, offset and a last number for each parameter. IN and Y0 differ in the last one, so one
  // record cannot pass for the other.
  doc_->parameterLocations[{"Blk", "IN"}] = {0x2C, 8, 1};
  doc_->parameterLocations[{"Blk", "Y0"}] = {0x2C, 8, 2};
  AddParm("IN", "", 2, 0, 16, 0);
  EXPECT_TRUE(CompileST());
  const Bytes pdt = ReadFile(Base() + ".pdt");
  // The header: 38 bytes up to the name's end, the empty map (2), the
  // inputs (2 + one entry of 24), the outputs (2 + Y0's entry of 24) and the
  // instance entries (2 + 2 * 22): 138 (0x8A).
  const std::size_t afterOutputs = 2 + 2 + 24 + 2 + 24;
  // 38 is the fixed part of 34 bytes plus "Blk" and its zero; then come 54 bytes up to the end of
  // the outputs and 46 of instance entries.
  const std::size_t headerLength = 38 + afterOutputs + 2 + 2 * 22;
  ASSERT_GT(pdt.size(), headerLength);
  // The last of these bytes is the block kind: 2 for a function block, against 0 for a plain block
  // and 4 for a downloadable one.
  EXPECT_EQ(Slice(pdt, 0, 10), (Bytes{0x02, 0x00, 0x8A, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x02}));
  EXPECT_EQ(Slice(pdt, 10, 3), (Bytes{0, 0, 0}));
  // The parameter CRC: a CRC-32 of the test's own over the parameter
  // property as the document library archives it (members prepared, as
  // the compile left them for a UDFB).
  auto* parms = static_cast<EParmsProp*>(block_->GetHeader()->GetProperties(PROP_PARMS));
  ASSERT_NE(parms, nullptr);
  CMemFile archive;
  // Serialised after the compile on purpose: the CRC covers the property with its members
  // prepared, so an archive taken earlier could differ.
  parms->Serialize(archive);
  const std::uint32_t crc = ReferenceCrc(Bytes(archive.Data().begin(), archive.Data().end()));
  EXPECT_EQ(Slice(pdt, 13, 4),
            (Bytes{static_cast<std::uint8_t>(crc), static_cast<std::uint8_t>(crc >> 8),
                   static_cast<std::uint8_t>(crc >> 16), static_cast<std::uint8_t>(crc >> 24)}));
  EXPECT_EQ(Slice(pdt, 17, 9), Bytes(9, 0));
  EXPECT_EQ(Slice(pdt, 26, 10), (Bytes{0xEF, 0xBE, 0x01, 0x00, 0x01, 0x00, 0x04, 0x00, 'B', 'l'}));
  // After the name: empty map, one input (mode 0 -> 6, located), Y0 output
  // (mode 3 -> 8 in a UDFB), two instance entries.
  const Bytes rest = Slice(pdt, 38, headerLength - 38);
  // Input entry: length 22, type 2, mode 6, length 16, location record.
  EXPECT_EQ(Slice(rest, 0, 4), (Bytes{0x00, 0x00, 0x01, 0x00}));
  // The length of 22 leaves out its own two bytes. The place record near the end has a length of 6
  // and then the host's answer: segment 2C, offset 8 in 32 bits and the 1.
  EXPECT_EQ(Slice(rest, 4, 24),
            (Bytes{0x16, 0x00, 0x02, 0x00, 0x06, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x01,
                   0x06, 0x00, 0x2C, 0x08, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00}));
  // Outputs: Y0 with mode 3 written as 8 and its location record.
  EXPECT_EQ(Slice(rest, 28, 2), (Bytes{0x01, 0x00}));
  // The output count lies at 28, so Y0's entry starts at 30, and its mode is four bytes in, behind
  // the length and the type.
  EXPECT_EQ(rest.at(30 + 4), 8);
  EXPECT_EQ(Slice(rest, afterOutputs, 2), (Bytes{0x02, 0x00})) << "two instance entries";
  // The two entries differ in 0x80 against 0x81 and in the size they carry: the host's first size
  // of 0x40 here and its second of 0x20 in the next. Their length of 20 again leaves out its own
  // two bytes.
  EXPECT_EQ(Slice(rest, afterOutputs + 2, 22),
            (Bytes{0x14, 0x00, 0x80, 0x00, 0x0A, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01,
                   0x01, 0x04, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));
  EXPECT_EQ(Slice(rest, afterOutputs + 24, 22),
            (Bytes{0x14, 0x00, 0x81, 0x00, 0x0A, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01,
                   0x01, 0x04, 0x00, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));
  EXPECT_EQ(Slice(pdt, headerLength, pdt.size() - headerLength), (Bytes{0x37, 0x39}))
      << "the code follows the header";
}

// A place or instance sizes the host does not answer are refused, each
// entry named (a structured input's two instance entries once), never
// written as segment 0, offset 0 and size 0; no file is written.
TEST_F(VeskBlockFile, WhatTheHostDoesNotAnswerIsRefused) {
  SetSubType(2);
  AddParm("IN", "OUT", 2, 2, 16, 0);
  CompileST();
  // Three places are missing because Y0 needs one beside IN and OUT. The fourth error is for the
  // instance sizes of the block itself.
  EXPECT_EQ(ErrorCodes(),
            (std::vector<long>{TOLV_VESK_NO_PARAMETER_LOCATION, TOLV_VESK_NO_PARAMETER_LOCATION,
                               TOLV_VESK_NO_PARAMETER_LOCATION, TOLV_VESK_NO_BLOCK_INSTANCE_SIZES}));
  ASSERT_EQ(host_->errors.size(), 4u);
  EXPECT_NE(host_->errors[0].message.find("the parameter IN of"), std::string::npos)
      << host_->errors[0].message;
  EXPECT_NE(host_->errors[3].message.find("the function block Blk."), std::string::npos)
      << host_->errors[3].message;
  EXPECT_FALSE(Exists(Base() + ".pdt"));

  UseBlock("P");
  SetSubType(1);
  // A structured parameter is known to the host by its type name, so the sizes are looked up under
  // "T" and not under the parameter's name.
  AddParm("S", "", 10, 0)->typeName = "T";
  host_->errors.clear();
  compiler_.reset();
  CompileST();
  EXPECT_EQ(ErrorCodes(), (std::vector<long>{TOLV_VESK_NO_PARAMETER_INSTANCE_SIZES}));
  EXPECT_FALSE(Exists(Base("P") + ".pdt"));
  // The host that knows T: both entries carry its sizes.
  doc_->instanceSizes["T"] = {3, 7};
  host_->errors.clear();
  // A new compiler and an empty error list, so the success below is not judged by the refusal
  // before it.
  compiler_.reset();
  CompileST();
  EXPECT_EQ(ErrorCodes(), std::vector<long>{});
  EXPECT_TRUE(Exists(Base("P") + ".pdt"));
}

TEST_F(VeskBlockFile, DownloadableBlockIsWrittenAsMainAndTheNameComesBack) {
  coord_.downloadable = true;
  EXPECT_TRUE(CompileST());
  const Bytes pdt = ReadFile(dir_ + "/_MAIN/_MAIN.pdt");
  ASSERT_GT(pdt.size(), 40u);
  EXPECT_EQ(pdt[9], 4) << "block kind";
  // From offset 28: index 0, the fixed 1, then a name length of 6 for the five letters of "_MAIN"
  // and the zero.
  EXPECT_EQ(Slice(pdt, 28, 11),
            (Bytes{0x00, 0x00, 0x01, 0x00, 0x06, 0x00, '_', 'M', 'A', 'I', 'N'}));
  EXPECT_TRUE(Exists(dir_ + "/_MAIN/_MAIN.lnk"));
  // The name is exchanged in the caller's own coordinates for the length of the compile, so it has
  // to be put back afterwards.
  EXPECT_EQ(std::string(coord_.blockName), "Blk");
  EXPECT_FALSE(Exists(Base() + ".pdt"));
}

TEST_F(VeskBlockFile, HighestUsedMapValuesAndSymbolicOffsets) {
  Compiler().Initialize(false);
  EBin_Compile_Helper* helper = State().m_helper.get();
  helper->SetHighestReferenceUsed(MOX_M, 9);
  helper->SetHighestReferenceUsed(MOX_R, 3);
  helper->SetHighestReferenceUsed(MOX_SYM_40000000, 17);
  helper->SetHighestReferenceUsed(MOX_SYM_4096, 5);
  helper->SetHighestReferenceUsed(MOX_SYM_8192, 5);
  // The host answers 0 for this area, so its entry is left out of the map and of the count.
  doc_->areaAnswers[MOX_SYM_8192] = 0;
  // A byte already in the buffer shows that the map is appended, and it shifts the positions
  // checked below by one.
  std::vector<BYTE> h = {0xAA};
  State().m_blockFiles.PutHighestUsedMap(h, helper->GetHighestReferenceUsedArray(),
                                         Compiler().iSymbolics());
  // The references count from 1: bit 9 gives (9 - 1) / 8 = byte 1, bit 17 gives byte 2 and bit 5
  // byte 0. Word 3 covers bytes 4 and 5, and the last one is recorded.
  EXPECT_EQ(h, (Bytes{0xAA, 0x04, 0x00,                    // 4 entries (8192 left out)
                      22,   0,    0x01, 0x00, 0x00, 0x00,  // %M bit 9 -> byte 1
                      8,    0,    0x05, 0x00, 0x00, 0x00,  // %R word 3 -> byte 5
                      31,   0,    0x02, 0x00, 0x00, 0x00,  // symbolic 0x40000000 bit 17 -> byte 2
                      41,   0,    0x00, 0x00, 0x00, 0x00}));  // symbolic 4096 bit 5 -> byte 0
  const auto& areas = State().m_fixups.Areas();
  // Only the symbolic areas are recorded, each with the position of its offset value in the
  // buffer. The entries start at 3, 9, 15 and 21 and the value is two bytes in, hence 17 and 23.
  ASSERT_EQ(areas.size(), 2u);
  EXPECT_EQ(areas[0].area, MOX_SYM_40000000);
  EXPECT_EQ(areas[0].offset, 17u);
  EXPECT_EQ(areas[1].area, MOX_SYM_4096);
  EXPECT_EQ(areas[1].offset, 23u);
}

TEST_F(VeskBlockFile, SizeLimitAtAndOneOver) {
  struct Case {
    const char* name;
    int sizeClass;
    // The lower limit needs both the name local_user_logic and size class 0; either one alone
    // leaves 0x20000.
    std::uint32_t limit;
  } cases[] = {
      {"Blk", 0, 0x20000}, {"local_user_logic", 1, 0x20000}, {"local_user_logic", 0, 20000}};
  for (const auto& c : cases) {
    for (std::uint32_t extra : {0u, 1u}) {
      UseBlock(c.name);
      target_->sizeClass = c.sizeClass;
      host_->errors.clear();
      compiler_.reset();
      Compiler().Initialize(false);
      const std::uint32_t header = static_cast<std::uint32_t>(PlainHeader(c.name, 0).size());
      // The limit holds for the whole file, so the header's length is taken off to land exactly on
      // it, or one byte above.
      std::vector<BYTE> body(c.limit - header + extra, 0x55);
      ASSERT_TRUE(
          Compiler().WriteByteBuffer(body.data(), static_cast<unsigned>(body.size()), true));
      const bool ok = Compiler().CopyOverMemFile();
      EXPECT_EQ(ok, extra == 0) << c.name << " " << c.limit << "+" << extra;
      // The size is recorded for a refused block too.
      EXPECT_EQ(State().m_blockFileSize, c.limit + extra);
      EXPECT_EQ(Exists(Base(c.name) + ".pdt"), extra == 0) << "an oversized block leaves no file";
      EXPECT_EQ(Exists(Base(c.name) + ".lnk"), extra == 0);
      if (extra) {
        ASSERT_EQ(ErrorCodes(), (std::vector<long>{TOLV_BINARY_FILE_TOO_LARGE}));
        EXPECT_NE(host_->errors[0].message.find(std::string(c.name) + ".pdt"), std::string::npos);
        EXPECT_NE(host_->errors[0].message.find(std::to_string(c.limit)), std::string::npos);
      }
      // Removes this round's files, since a leftover would spoil the next round's check that none
      // exists.
      std::filesystem::remove_all(dir_ + "/logic");
    }
  }
}

TEST_F(VeskBlockFile, LinkFileWithLabelsAndRungs) {
  Compiler().Initialize(false);
  // The names are chosen to show that the order is by character code and that case matters: "b"
  // and "B" are two labels, and the capitals come first.
  State().m_labels["L1"] = std::make_unique<LabelEntry>(LabelEntry{40, 7, 2, 1});
  State().m_labels["b"] = std::make_unique<LabelEntry>(LabelEntry{1, 0, 0, 0});
  State().m_labels["B"] = std::make_unique<LabelEntry>(LabelEntry{2, 0, 0, 0});
  std::vector<BYTE> link;
  std::string tooLong;
  ASSERT_TRUE(State().m_blockFiles.BuildLinkFile(link, tooLong));
  // "B" (0x42) before "L1" (0x4C) before "b" (0x62).
  EXPECT_EQ(link.at(16), 1);
  EXPECT_EQ(link.at(17), 'B');
  // A label is its length byte, the name, a zero and the four numbers in 32 bits each. "B" takes
  // 19 bytes from offset 16, so "L1" starts at 35 and takes 20; the length of "b" is at 55 and its
  // letter at 56.
  EXPECT_EQ(Slice(link, 35, 20),
            (Bytes{0x02, 0x4C, 0x31, 0x00, 0x28, 0x00, 0x00, 0x00, 0x07, 0x00,
                   0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00}));
  EXPECT_EQ(link.at(56), 'b');

  // With the labels gone the rung section moves up to offset 16: the count 3, then the starts 0,
  // 12 and 30 in 32 bits each.
  State().m_labels.clear();
  for (std::uint32_t start : {0u, 12u, 30u}) State().m_rungStarts.Add(start);
  ASSERT_TRUE(State().m_blockFiles.BuildLinkFile(link, tooLong));
  EXPECT_EQ(link, (Bytes{0x01, 0x00, 0x10, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x20,
                         0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00,
                         0x00, 0x00, 0x0C, 0x00, 0x00, 0x00, 0x1E, 0x00, 0x00, 0x00}));

  // 255 is the most the length byte can hold, so 256 is the first length that fails, and the name
  // comes back through tooLong for the message.
  State().m_labels[std::string(256, 'x')] = std::make_unique<LabelEntry>(LabelEntry{});
  EXPECT_FALSE(State().m_blockFiles.BuildLinkFile(link, tooLong))
      << "a name length must fit its byte";
  EXPECT_EQ(tooLong, std::string(256, 'x'));
  // The block's files are refused with the name, and none is written.
  ASSERT_TRUE(Compiler().WriteByteBuffer("\x36\x38", 2, true));
  // The link file is at fault, yet the block file is held back with it, so no block file is left
  // without its companion.
  EXPECT_FALSE(Compiler().CopyOverMemFile());
  EXPECT_EQ(ErrorCodes(), (std::vector<long>{TOLV_NAME_TOO_LONG}));
  EXPECT_NE(host_->errors.at(0).message.find(std::string(256, 'x')), std::string::npos);
  EXPECT_FALSE(Exists(Base() + ".pdt"));
  EXPECT_FALSE(Exists(Base() + ".lnk"));
}

TEST_F(VeskBlockFile, FixupFileCarriesFixupsAndAreas) {
  Compiler().Initialize(false);
  State().m_fixups.AddFixup(0x11223344, 0x20, 0x30, 5);
  State().m_fixups.SetHighestRefOffsetPosition(0x40000000, 0x44);
  std::vector<BYTE> fix;
  ASSERT_TRUE(State().m_blockFiles.BuildFixupFile(fix));
  // Both counts are 1. The fix-up follows as four 32-bit numbers in the order of the call, then
  // the area as its number and its position, each little-endian.
  EXPECT_EQ(fix, (Bytes{'S',  'F',  'I',  'X',  1,    0, 0, 0, 1,    0, 0, 0, 1, 0, 0, 0,
                                   0x44, 0x33, 0x22, 0x11, 0x20, 0, 0, 0, 0x30, 0, 0, 0, 5, 0, 0, 0,
                                   0,    0,    0,    0x40, 0x44, 0, 0, 0}));
}

TEST_F(VeskBlockFile, OneObjectForTwoBlocksWritesWhatTwoFreshObjectsWrite) {
  // First block: leaves labels, rung starts and fix-ups behind, as a ladder
  // compile would.
  EXPECT_TRUE(CompileST());
  // Initialises again and then puts state in by hand, so that this last compile of the first block
  // ends with entries an ST block would not produce. Its answers are not checked; only what it
  // leaves behind matters.
  Compiler().Initialize(false);
  State().m_labels["L"] = std::make_unique<LabelEntry>(LabelEntry{3, 1, 0, 1});
  State().m_rungStarts.Add(0);
  State().m_fixups.AddFixup(1, 2, 0, 0);
  bool started = false, ok = false;
  Compiler().CheckAndCompileSTBlock(started, ok);

  UseBlock("Second");
  EXPECT_TRUE(CompileST());
  // Read into memory before the folder is removed, because the second compile writes to the same
  // paths.
  const Bytes reused[] = {ReadFile(Base("Second") + ".pdt"), ReadFile(Base("Second") + ".lnk"),
                          ReadFile(Base("Second") + ".fix")};
  std::filesystem::remove_all(dir_ + "/logic/LDPROG1/Second");
  // The second compile uses a new object, which cannot carry anything over from the first block.
  compiler_.reset();
  EXPECT_TRUE(CompileST());
  EXPECT_EQ(ReadFile(Base("Second") + ".pdt"), reused[0]);
  EXPECT_EQ(ReadFile(Base("Second") + ".lnk"), reused[1]);
  EXPECT_EQ(ReadFile(Base("Second") + ".fix"), reused[2]);
  // Names the expected content outright: neither the label L nor the rung start of the first block
  // has come along.
  EXPECT_EQ(reused[1], kEmptyLink);
}

TEST_F(VeskBlockFile, AFailedWriteLeavesNoNewFile) {
  // One file's temporary cannot be written (a full disk); the block file's
  // failure has its own code, the link and fix-up files' the validation
  // error of their writers.
  const long codes[] = {TOLV_OUTPUT_FILE_WRITE_FAILED, TOLV_UNKNOWN_VALIDATION_ERROR,
                        TOLV_UNKNOWN_VALIDATION_ERROR};
  for (int blocked = 0; blocked < 3; ++blocked) {
    SCOPED_TRACE(blocked);
    host_->errors.clear();
    std::filesystem::remove_all(dir_ + "/logic");
    // The last argument picks the file by the number of writes let through first: 0 stops the
    // block file, 1 the link file and 2 the fix-up file, matching the order of codes.
    platform::SetStagedFileFault(platform::StagedStep::kWrite, ENOSPC, blocked);
    bool ok = true;
    EXPECT_TRUE(CompileST(&ok));
    // Taken back before the checks, so that the fault does not reach later writes.
    platform::SetStagedFileFault(platform::StagedStep::kWrite, 0);
    EXPECT_FALSE(ok);
    // All three must be missing in every round, including those written before the blocked one.
    for (const char* ext : {".pdt", ".lnk", ".fix"}) EXPECT_FALSE(Exists(Base() + ext)) << ext;
    EXPECT_TRUE(NoTemporariesUnder(dir_));
    EXPECT_EQ(ErrorCodes(), (std::vector<long>{codes[blocked]}));
  }
}

TEST_F(VeskBlockFile, AFileThatCannotTakeItsPlaceTakesTheEarlierFilesAway) {
  // A folder with content where the fix-up file belongs: its temporary is
  // written, but cannot be renamed over the folder.
  std::filesystem::create_directories(Base() + ".fix/inside");
  bool ok = true;
  // The return value is still true, since the compile was started; the failed output shows in ok.
  EXPECT_TRUE(CompileST(&ok));
  EXPECT_FALSE(ok);
  // These two could take their places before the fix-up file failed, so they have to be removed
  // again.
  EXPECT_FALSE(Exists(Base() + ".pdt"));
  EXPECT_FALSE(Exists(Base() + ".lnk"));
  EXPECT_TRUE(NoTemporariesUnder(dir_));
  EXPECT_EQ(ErrorCodes(), (std::vector<long>{TOLV_UNKNOWN_VALIDATION_ERROR}));
}

TEST_F(VeskBlockFile, ABlockWithARefusedParameterWritesNoFiles) {
  // One parameter with a name of 40 characters is enough to refuse the block. Unlike the 65
  // inputs, this is found after the compile has started, so CompileST returns true and only ok is
  // false.
  AddParm(std::string(40, 'n').c_str(), "", 2, 0);
  bool ok = true;
  EXPECT_TRUE(CompileST(&ok));
  EXPECT_FALSE(ok);
  EXPECT_FALSE(Exists(Base() + ".pdt"));
  EXPECT_EQ(ErrorCodes(), (std::vector<long>{TOLV_NAME_TOO_LONG}));
  // The next block of the same object is judged by its own errors.
  UseBlock("Clean");
  // Neither the compiler nor the host's error list is reset here, so success must not depend on
  // errors left by the earlier block.
  EXPECT_TRUE(CompileST(&ok));
  EXPECT_TRUE(ok);
  EXPECT_TRUE(Exists(Base("Clean") + ".pdt"));
}

TEST_F(VeskBlockFile, AFolderThatCannotBeMadeIsReportedNotThrown) {
  // A plain file stands where the path needs a folder, so creating the folders below it has to
  // fail.
  std::ofstream(dir_ + "/plain").put('x');
  coord_.blockPath = CString((dir_ + "/plain/Blk.blk").c_str());
  bool ok = true;
  // False here, as the output folder is needed before the compile can start. The error must name
  // the path that could not be made.
  EXPECT_FALSE(CompileST(&ok));
  EXPECT_FALSE(ok);
  ASSERT_EQ(ErrorCodes(), (std::vector<long>{TOLV_OUTPUT_PATH_FAILED}));
  EXPECT_NE(host_->errors[0].message.find(dir_ + "/plain"), std::string::npos);
}

}  // namespace
