// Matrix walker: block header files (".blk") of other blocks: their exact
// layout, the one-entry cache, hostile files (every truncation, every
// bumped byte), and the parameter types of called blocks.
#include <cstdio>

#include "matrix/walker_fixture.h"

namespace walker_test {
namespace {

using Bytes = std::vector<BYTE>;

// Truncating matters because the tests rewrite the same path with shorter contents, and leftover
// bytes would change the result. The stream closes on return, so the walker can read the file at
// once.
void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A scheduled parameterized block with a typed and a plain parameter.
void FillHeader(EBlockHeader& header) {
  // The values set here reappear one by one in the byte table below, so a change on either side
  // needs the same change on the other.
  header.Basic()->SetBlockType(BLOCK_LD);
  header.Basic()->SetBlockSubType(2);
  header.Schedule()->GetScheduleObj()->SetScheduled(1);
  EParmsProp* parms = header.CreateParms();
  auto* typed = new EBlockParmType("A", "B");
  typed->inputType = 5;
  typed->outputType = 4;
  typed->inputLength = 3;
  // A length of -1 is stored as a signed 16-bit value and shows up in the table as FF FF.
  typed->outputLength = -1;
  typed->flagByte = 1;
  typed->inputPassingKind = 2;
  typed->typeName = "T";
  typed->inputExtraTypeGUID = "G1";
  typed->outputExtraTypeGUID = "G2";
  parms->GetParmArray()->Add(typed);
  parms->GetParmArray()->Add(new EBlockParm("P", "Q"));
}

// The table is 52 bytes long. Numbers of two bytes have the low byte first, and a string is its
// 16-bit length followed by the characters without a terminator, so "G1" becomes 02 00 'G' '1'. A
// leading 1 marks a typed parameter and 0 a plain one.
const Bytes kHeaderBytes = {
    'B', 'L', 'K', 'H', 0x01, 0x00,  // magic, version 1
    0x01, 0x00, 0x02, 0x01, 0x00,    // type LD, sub type 2, scheduled, size limit 0
    0x01,                            // parameter property present
    0x01, 0x00, 0x00,                // archive format 1, members not prepared, not target X
    0x02, 0x00,                      // two parameters
    0x01, 0x01, 0x00, 'A', 0x01, 0x00, 'B',  // typed "A" / "B"
    0x05, 0x04, 0x03, 0x00, 0xFF, 0xFF, 0x01, 0x02,  // types 5 and 4, lengths 3 and -1, flag, kind
    0x01, 0x00, 'T', 0x02, 0x00, 'G', '1', 0x02, 0x00, 'G', '2',
    0x00, 0x01, 0x00, 'P', 0x01, 0x00, 'Q',  // plain "P" / "Q"
    0x00, 0x00,                              // no members
};

// The walker is built without Initialize, as the header queries need only a block index and the
// project's folder. The path belongs to block 0, "Other".
class BlockHeaderTest : public WalkerTest {
 protected:
  void SetUp() override {
    // The base fixture goes first because it creates the folder and the fill pointers used below.
    WalkerTest::SetUp();
    path_ = dir_ + "/Other.blk";
    walker_ = std::make_unique<EBin_CompileMatrixWalker>(&fill_);
  }
  std::string path_;
};

// Writing the header that was read back must give the same bytes again, which covers the fields
// that are not compared singly.
TEST_F(BlockHeaderTest, WrittenLayoutAndReadBack) {
  EBlockHeader header;
  FillHeader(header);
  ASSERT_EQ(header.Write(path_.c_str()), 1);
  EXPECT_EQ(ReadBytes(path_), kHeaderBytes);
  EBlockHeader back;
  back.Read(path_.c_str());
  EXPECT_EQ(back.Basic()->GetBlockSubType(), 2);
  ASSERT_NE(back.GetProperties(PROP_PARMS), nullptr);
  ASSERT_EQ(back.Write((dir_ + "/Again.blk").c_str()), 1);
  EXPECT_EQ(ReadBytes(dir_ + "/Again.blk"), kHeaderBytes);
}

TEST_F(BlockHeaderTest, QueriesReadEachFileOnce) {
  WriteBytes(path_, kHeaderBytes);
  EXPECT_EQ(walker_->getBlockType(0), BLOCK_LD);
  short count = 0;
  EXPECT_TRUE(walker_->IsBlockScheduled(0, count));
  EXPECT_EQ(count, 2);
  // Two queries for block 0 cost one read, since the second is answered from the cached header.
  EXPECT_EQ(WalkerAccess::BlockHeaderReads(*walker_), 1);
  EXPECT_EQ(WalkerAccess::CachedBlockHeaderIndex(*walker_), 0);
  // Another block replaces it: block 1 has a file, block 7 no name.
  EBlockHeader plain;
  ASSERT_EQ(plain.Write((dir_ + "/Blk.blk").c_str()), 1);
  EXPECT_FALSE(walker_->IsBlockScheduled(1, count));
  EXPECT_EQ(count, 0);
  EXPECT_EQ(WalkerAccess::CachedBlockHeaderIndex(*walker_), 1);
  EXPECT_EQ(walker_->getBlockType(7), 0);
  // An index without a name also empties the cache, so the next query for block 0 has to read its
  // file again.
  EXPECT_EQ(WalkerAccess::CachedBlockHeader(*walker_), nullptr);
  EXPECT_EQ(walker_->getBlockType(0), BLOCK_LD);
  // The reads were for blocks 0, 1 and 0 again. Block 7 added none, as it has no file name to
  // open.
  EXPECT_EQ(WalkerAccess::BlockHeaderReads(*walker_), 3);
  // A missing file is no header and no message.
  std::remove(path_.c_str());
  // Asking for block 1 first pushes the header of block 0 out of the cache. Without this step the
  // query below would be answered from memory and would not notice the deleted file.
  EXPECT_EQ(walker_->getBlockType(1), BLOCK_LD);
  EXPECT_EQ(walker_->getBlockType(0), 0);
  EXPECT_TRUE(messages_.messages().empty());
}

// Lengths 0 to 51 are tried, each giving exactly one message with the quoted path.
TEST_F(BlockHeaderTest, EveryTruncationIsRefusedNamingTheFile) {
  for (std::size_t n = 0; n < kHeaderBytes.size(); ++n) {
    WriteBytes(path_, Bytes(kHeaderBytes.begin(), kHeaderBytes.begin() + static_cast<long>(n)));
    messages_.clear();
    EXPECT_EQ(walker_->getBlockType(0), 0) << n;
    ASSERT_EQ(messages_.messages().size(), 1u) << n;
    const std::string& text = messages_.messages()[0].text;
    EXPECT_NE(text.find("\"" + path_ + "\""), std::string::npos) << text;
    // A failed read must not be cached. The loop depends on it, because each round asks for the
    // same block and expects the new file to be read.
    EXPECT_EQ(WalkerAccess::CachedBlockHeader(*walker_), nullptr);
  }
  // Short of the magic it is no header file; after it, a truncated one.
  WriteBytes(path_, Bytes(kHeaderBytes.begin(), kHeaderBytes.begin() + 20));
  // The first 17 bytes run through the parameter count, and the next three are the typed mark and
  // the length of "A". The cut at 20 therefore falls just before the character itself.
  messages_.clear();
  walker_->getBlockType(0);
  EXPECT_EQ(messages_.messages()[0].text,
            "The block header file \"" + path_ + "\" cannot be read: it is truncated.");
  // Trailing bytes make it inconsistent.
  Bytes longer = kHeaderBytes;
  // The header is complete after 52 bytes, so a 53rd one, even a zero, is refused.
  longer.push_back(0);
  WriteBytes(path_, longer);
  messages_.clear();
  walker_->getBlockType(0);
  EXPECT_EQ(messages_.messages()[0].text, "The block header file \"" + path_ +
                                              "\" cannot be read: it is not a block header file or its "
                                              "contents are inconsistent.");
}

TEST_F(BlockHeaderTest, FolderEndingInASeparatorGetsNoSecondOne) {
  EFolderDoc folder((dir_ + "/").c_str());
  fill_.pFolderDoc = &folder;
  // Three bytes are fewer than the four of the magic. The refusal is wanted here because its
  // message is where the joined path can be seen.
  WriteBytes(path_, Bytes(kHeaderBytes.begin(), kHeaderBytes.begin() + 3));
  walker_->getBlockType(0);
  ASSERT_EQ(messages_.messages().size(), 1u);
  EXPECT_NE(messages_.messages()[0].text.find("\"" + path_ + "\""), std::string::npos)
      << messages_.messages()[0].text;
}

// Damaged input may still parse, so either outcome passes. A refusal must be a CFileException with
// one of two causes and the given name; any other exception leaves the loop and fails the test.
TEST_F(BlockHeaderTest, BumpedBytesAreReadOrRefused) {
  for (std::size_t i = 0; i < kHeaderBytes.size(); ++i) {
    // Adding 0xFF wraps around and lowers the byte by one, so 0x01 becomes 0x00 and 0x00 becomes
    // 0xFF. Adding 0x80 flips the top bit.
    for (BYTE delta : {BYTE{1}, BYTE{0x80}, BYTE{0xFF}}) {
      Bytes bytes = kHeaderBytes;
      bytes[i] = static_cast<BYTE>(bytes[i] + delta);
      EBlockHeader header;
      try {
        header.ReadFromBytes(bytes.data(), bytes.size(), "bumped.blk");
      } catch (const CFileException& e) {
        EXPECT_EQ(std::string(e.m_strFileName), "bumped.blk");
        EXPECT_TRUE(e.m_cause == CFileException::endOfFile || e.m_cause == CFileException::invalidFile);
      }
    }
  }
}

TEST_F(BlockHeaderTest, ParameterTypesOfCalledBlocks) {
  EBlockHeader header;
  EParmsProp* parms = header.CreateParms();
  // Input and output get different lengths and GUIDs, so an answer taken from the wrong side is
  // noticed.
  auto typed = [parms](const char* in, const char* out, BYTE inType, BYTE outType) {
    auto* p = new EBlockParmType(in, out);
    p->inputType = inType;
    p->outputType = outType;
    p->inputLength = 7;
    p->outputLength = 9;
    p->inputPassingKind = 3;
    p->typeName = "MyType";
    p->inputExtraTypeGUID = "{in}";
    p->outputExtraTypeGUID = "{out}";
    parms->GetParmArray()->Add(p);
  };
  typed("In1", "Out1", 4, 11);  // X1 BYTE, Y1 LREAL
  typed("In2", "Out2", 8, 14);  // X2 REAL, Y2 code 14: no type
  parms->GetParmArray()->Add(new EBlockParm("In3", "Out3"));
  ASSERT_EQ(header.Write(path_.c_str()), 1);
  struct Case {
    const char* name;
    int type;
  };
  // X names an input and Y an output, followed by the parameter's number from 1. 32 is the answer
  // when there is no type: X3 is a plain parameter, X0 and X4 lie outside the three, and the long
  // number exceeds 64 bits.
  for (const Case& c : {Case{"X1", 3}, Case{"Y1", 37}, Case{"X2", 28}, Case{"Y2", 32}, Case{"X3", 32},
                        Case{"X0", 32}, Case{"X4", 32}, Case{"", 32}, Case{"X", 32}, Case{"Xabc", 32},
                        Case{"X99999999999999999999", 32}, Case{"Y-1", 32}}) {
    EXPECT_EQ(walker_->ResolveSubrParamDataType(0, c.name), c.type) << c.name;
  }
  EXPECT_EQ(walker_->ResolveSubrParamDataType(0, nullptr), 32);
  CString name, typeName, guid;
  int length = 0;
  unsigned char mode = 0;
  EXPECT_EQ(walker_->ResolveSubrParamDataType(0, "X2", &name, &length, &typeName, &mode, &guid), 28);
  EXPECT_EQ(std::string(name), "In2");
  EXPECT_EQ(length, 7);
  EXPECT_EQ(std::string(typeName), "MyType");
  EXPECT_EQ(mode, 3);
  EXPECT_EQ(std::string(guid), "{in}");
  // The query for X2 left 3 here, so the value is reset to show that a query for an output does
  // not set it.
  mode = 0;
  EXPECT_EQ(walker_->ResolveSubrParamDataType(0, "Y1", &name, &length, &typeName, &mode, &guid), 37);
  EXPECT_EQ(std::string(name), "Out1");
  EXPECT_EQ(length, 9);
  EXPECT_EQ(mode, 0);  // outputs have no mode
  EXPECT_EQ(std::string(guid), "{out}");
  // All fifteen queries so far were for block 0 and shared one read of its header.
  EXPECT_EQ(WalkerAccess::BlockHeaderReads(*walker_), 1);
  // No file: not found.
  EXPECT_EQ(walker_->ResolveSubrParamDataType(1, "X1"), 32);
}

}  // namespace
}  // namespace walker_test
