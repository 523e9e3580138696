// decompile_inserter_test.cpp - the list inserter: the software and block
// headers in all their forms and refusals, checksums, the lock record, the
// external C image, the word-pair joins, the fixed-bit and always-on
// contacts and coils, and the builders' refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <utility>

#include "base/errorreporter_test_access.h"
#include "decompile/decompile_fixture.h"
#include "decompile/ebin_decompilelistinserter_faults.h"
#include "decompile/inserter_probe.h"
#include "mfc/afxdlgs.h"

// Reaches the inserter's builders and state.
class InserterProbe : public inserter_probe::InserterProbe {
 public:
  using EBin_DecompileListInserter::CombineDintOperandProxies;
  using EBin_DecompileListInserter::CombineDWordOperandProxies;
  using EBin_DecompileListInserter::CombineRealOperandProxies;
  using EBin_DecompileListInserter::ConvertMisreadWordAddressToBitAddress;
  using inserter_probe::InserterProbe::InserterProbe;
  using EBin_DecompileListInserter::IsOperandAnIntegerAccumulator;
};

namespace {

using codegen_test::Bit;
using codegen_test::Const;
using codegen_test::Word;
using decompile_test::BlockWriter;
using decompile_test::Bytes;
using decompile_test::ProjectDir;
using decompile_test::Restamp;

void PutLE16(Bytes& b, std::size_t at, unsigned v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// A generation-3 LD block: LD %I1, AND %M17, ST %Q3.
Bytes SmallBlock() {
  BlockWriter w(1);
  w.Add(7, {Bit(MOX_I, 1)}).Add(11, {Bit(MOX_M, 17)}).Add(13, {Bit(MOX_Q, 3)});
  return w.Finish();
}

bool Posted(const sorn::ConsoleRecorder& c, int code) {
  for (const auto& l : c.lines())
    if (l.code == code) return true;
  return false;
}

std::vector<MoxInstrId> Ids(ProjectDir& p) {
  std::vector<MoxInstrId> ids;
  for (EInstruction* i : p.Instructions()) ids.push_back(i->GetInstructionIndex());
  return ids;
}

TEST(DecompileHeaders, ShortHeaderFormsAndChecksums) {
  const Bytes good = SmallBlock();
  for (const char* magic : {"VOVA", "C47F"}) {
    ProjectDir p;
    Bytes f = good;
    std::memcpy(&f[4], magic, 4);
    p.Write(p.BlockPath(), f);
    auto inserter = p.Inserter(1);
    ASSERT_TRUE(inserter->DeCompileBlock(p.block(), nullptr, &p.project().ControlTextIndexer()).Ok())
        << magic;
    EXPECT_EQ(Ids(p), (std::vector<MoxInstrId>{7, 11, 13})) << magic;
    EXPECT_EQ(p.block()->GetHeader()->Basic()->GetBlockType(), 1);
    BYTE b = 0;
    WORD w = 0;
    ASSERT_EQ(inserter->GetCheckSums(b, w), 1);
    EXPECT_EQ(b, f[25]);
    EXPECT_EQ(w, f[26] | (f[27] << 8));
    BYTE b2 = 0;
    WORD w2 = 0;
    auto other = p.Inserter(1);
    ASSERT_EQ(other->GetCheckSumsWithoutDecompile(p.block(), nullptr, b2, w2), 1);
    EXPECT_EQ(b2, b);
    EXPECT_EQ(w2, w);
  }
  // Operands come back at their places.
  ProjectDir p;
  ASSERT_EQ(p.Decompile(1, good), 1);
  auto list = p.Instructions();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]->GetNthInputOperand(0)->Proxy().area, MOX_I);
  EXPECT_EQ(list[1]->GetNthInputOperand(0)->Proxy().value & 0xFFFF, 17);
  ASSERT_NE(list[2]->GetNthOutputOperand(0), nullptr);
  EXPECT_EQ(list[2]->GetNthOutputOperand(0)->Proxy().area, MOX_Q);
  EXPECT_EQ(list[2]->GetNthOutputOperand(0)->Proxy().value & 0xFFFF, 3);
}

TEST(DecompileHeaders, LongAndBareHeaders) {
  const Bytes good = SmallBlock();
  const Bytes blockAndCode(good.begin() + 24, good.end());
  auto longHeader = [&](unsigned version, std::uint8_t language) {
    Bytes f(102, 0);
    std::memcpy(&f[4], "RWFILE", 6);
    PutLE16(f, 10, version);
    f.insert(f.end(), blockAndCode.begin(), blockAndCode.end());
    f[102 + 12] = language;
    return f;
  };
  {
    ProjectDir p;
    sorn::ConsoleRecorder c;
    EXPECT_EQ(p.Decompile(1, longHeader(7, 1)), 0);
    EXPECT_TRUE(Posted(c, 8277));
  }
  {
    ProjectDir p;
    ASSERT_EQ(p.Decompile(1, longHeader(8, 2)), 1);  // IL read as LD
    EXPECT_EQ(p.block()->GetHeader()->Basic()->GetBlockType(), 1);
    EXPECT_EQ(Ids(p), (std::vector<MoxInstrId>{7, 11, 13}));
  }
  {
    ProjectDir p;
    ASSERT_EQ(p.Decompile(1, longHeader(8, 0)), 1);  // language 0 with the long header: LD
  }
  // No software header: byte 0 = 2, or byte 4 = 0x78.
  {
    ProjectDir p;
    ASSERT_EQ(p.Decompile(1, blockAndCode), 1);
    EXPECT_EQ(Ids(p), (std::vector<MoxInstrId>{7, 11, 13}));
  }
  // Byte 0 is 3: byte 4 (the low byte of the header size word, 120) must
  // be 0x78.
  struct Bare {
    std::uint8_t byte4;
    int result;
  };
  for (const Bare& c : {Bare{0x78, 1}, Bare{0x77, 0}}) {
    ProjectDir p;
    Bytes f = blockAndCode;
    f[0] = 3;
    f[4] = c.byte4;
    sorn::ConsoleRecorder console;
    EXPECT_EQ(p.Decompile(1, f), c.result) << int{c.byte4};
    EXPECT_EQ(Posted(console, 8271), c.result == 0);
  }
}

TEST(DecompileHeaders, Refusals) {
  const Bytes good = SmallBlock();
  struct Case {
    const char* name;
    std::size_t at;
    std::uint8_t value;
    int code;  // the numbered error
  };
  const Case cases[] = {
      {"size word 121", 24 + 4, 121, 8271},
      {"second size word 121", 24 + 16, 121, 8271},
      {"generation 0 on a generation-3 CPU", 24 + 24, 0, 8276},
      {"language 4", 24 + 12, 4, 8283},
      {"language 0", 24 + 12, 0, 8283},
      {"unknown block type", 2, 19, 8271},
  };
  for (const auto& c : cases) {
    for (int listing : {0, 1}) {
      sorn::SetDebugIntOverride("DecompTextFile", listing);
      ProjectDir p;
      Bytes f = good;
      f[c.at] = c.value;
      sorn::ConsoleRecorder console;
      // The result carries the error the console shows.
      const logic_compiler::ReadResult read = p.Read(1, f);
      EXPECT_FALSE(read.Ok()) << c.name << " listing " << listing;
      EXPECT_EQ(read.number, static_cast<unsigned>(c.code)) << c.name;
      EXPECT_EQ(read.Internal(), c.code == 0) << c.name;
      if (c.code) {
        EXPECT_TRUE(Posted(console, c.code)) << c.name;
      }
      EXPECT_GT(EBin_ErrorReporter::iNumberOfErrors, 0) << c.name;
    }
  }
  sorn::ClearDebugIntOverrides();
  // Generation byte 2 is accepted whatever the CPU; 1 on a generation-2 CPU
  // is not.
  {
    ProjectDir p;
    Bytes f = good;
    f[24 + 24] = 2;
    Restamp(f);
    EXPECT_EQ(p.Decompile(1, f), 1);
  }
  {
    ProjectDir p;
    sorn::ConsoleRecorder console;
    EXPECT_EQ(p.Read(0, good).number, 8276u);
    EXPECT_TRUE(Posted(console, 8276));
  }
}

TEST(DecompileHeaders, TruncatedAndOversizedFiles) {
  const Bytes good = SmallBlock();
  // Cut anywhere: inside the headers, right after them (144 bytes: no code
  // at all), at the end of an instruction (the last end instruction is 4
  // bytes), one byte short.
  for (std::size_t size : {std::size_t{3}, std::size_t{7}, std::size_t{30}, std::size_t{143},
                           std::size_t{144}, good.size() - 4, good.size() - 1}) {
    ProjectDir p;
    sorn::ConsoleRecorder console;
    EXPECT_EQ(p.Read(1, Bytes(good.begin(), good.begin() + static_cast<long>(size))).number, 8271u)
        << size;
    EXPECT_TRUE(Posted(console, 8271)) << size;
  }
  ProjectDir p;
  Bytes huge = good;
  huge.resize(logic_compiler::decompile::kMaxBlockFileSize + 1, 0);
  sorn::ConsoleRecorder console;
  EXPECT_EQ(p.Decompile(1, huge), 0);
  EXPECT_TRUE(Posted(console, 8271));
  // A changed byte anywhere after the checksum pair.
  for (std::size_t at : {std::size_t{24 + 8}, std::size_t{24 + 62}, std::size_t{150},
                         good.size() - 1}) {
    ProjectDir q;
    Bytes f = good;
    f[at] ^= 0x04;
    sorn::ConsoleRecorder flipped;
    EXPECT_EQ(q.Read(1, f).number, 8271u) << at;
    EXPECT_TRUE(Posted(flipped, 8271)) << at;
  }
  // Empty file (8271) and missing file.
  ProjectDir q;
  {
    sorn::ConsoleRecorder empty;
    EXPECT_EQ(q.Decompile(1, Bytes{}), 0);
    EXPECT_TRUE(Posted(empty, 8271));
  }
  auto inserter = q.Inserter(1);
  std::filesystem::remove(q.BlockPath());
  EXPECT_TRUE(
      inserter->DeCompileBlock(q.block(), "/nonexistent/x.pdt", &q.project().ControlTextIndexer())
          .Internal());
  BYTE b = 0;
  WORD w = 0;
  EXPECT_EQ(inserter->GetCheckSums(b, w), 0);  // nothing read yet
}

// A state no block file brings about, reached through the public members:
// the run fails inside the library and names why (the result's reason and
// the reporter's last fault).
TEST(DecompileHeaders, InternalFailuresOfThePublicMembersNameTheirReason) {
  using logic_compiler::decompile::kNotSetUp;
  using logic_compiler::decompile::kNullArgument;
  ProjectDir p;
  p.Write(p.BlockPath(), SmallBlock());
  EControlTextIndexer* texts = &p.project().ControlTextIndexer();
  HCpuDefinition* cpu = SornGetCpuDefinitionForPlcType(1);
  struct Row {
    const char* name;
    std::function<logic_compiler::ReadResult(EBin_DecompileListInserter&)> run;
    const char* reason;
  };
  const Row table[] = {
      {"no block", [&](auto& i) { return i.DeCompileBlock(nullptr, nullptr, texts); },
       kNullArgument.text},
      {"no text indexer", [&](auto& i) { return i.DeCompileBlock(p.block(), nullptr, nullptr); },
       kNullArgument.text},
      {"no block file",
       [&](auto& i) {
         std::filesystem::remove(p.BlockPath());
         return i.DeCompileBlock(p.block(), "/nonexistent/x.pdt", texts);
       },
       "the block file is not there"},
  };
  for (const Row& row : table) {
    SCOPED_TRACE(row.name);
    auto inserter = p.Inserter(1);
    sorn::ConsoleRecorder quiet;
    const logic_compiler::ReadResult read = row.run(*inserter);
    EXPECT_TRUE(read.Internal());
    EXPECT_STREQ(read.reason, row.reason);
    EXPECT_STREQ(ErrorReporterTestAccess::LastFault(), row.reason);
  }
  // Members that answer 0: checksums asked before any were read, or of no
  // block.
  auto inserter = p.Inserter(1);
  BYTE b = 0;
  WORD w = 0;
  EXPECT_EQ(inserter->GetCheckSums(b, w), 0);
  EXPECT_STREQ(ErrorReporterTestAccess::LastFault(), "no checksums were read");
  EXPECT_EQ(inserter->GetCheckSumsWithoutDecompile(nullptr, nullptr, b, w), 0);
  EXPECT_STREQ(ErrorReporterTestAccess::LastFault(), kNullArgument.text);
  // An inserter made without its instruction set has no reporter: the
  // failures go to a message box, the decompile's with its reason.
  mfc::MessageRecorder boxes;
  EBin_DecompileListInserter bare(&p.project().VarDec(), nullptr, nullptr, cpu,
                                  &p.project().Folder(), &p.project().BlockIndexer());
  EXPECT_STREQ(ErrorReporterTestAccess::LastFault(), kNullArgument.text);
  const logic_compiler::ReadResult read = bare.DeCompileBlock(p.block(), nullptr, texts);
  EXPECT_STREQ(read.reason, kNotSetUp.text);
  ASSERT_FALSE(boxes.messages().empty());
  EXPECT_NE(boxes.messages().back().text.find(kNotSetUp.text), std::string::npos)
      << boxes.messages().back().text;
}

TEST(DecompileHeaders, ChecksumsOfZero) {
  Bytes f = SmallBlock();
  f[25] = f[26] = f[27] = 0;
  ProjectDir p;
  p.Write(p.BlockPath(), f);
  auto inserter = p.Inserter(1);
  BYTE b = 1;
  WORD w = 1;
  // Without a decompile both zeros are handed out; a decompile checks them
  // as any other pair (a damaged file does not pass for one without
  // checksums), and they differ from the file's.
  ASSERT_EQ(inserter->GetCheckSumsWithoutDecompile(p.block(), nullptr, b, w), 1);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(w, 0);
  sorn::ConsoleRecorder quiet;
  EXPECT_EQ(inserter->DeCompileBlock(p.block(), nullptr, &p.project().ControlTextIndexer()).number,
            8271u);
}

TEST(DecompileHeaders, TestHarnessSwitchReadsNoFile) {
  // With its switch set the decompile runs the matrix test harness and
  // reads no block file: a cancelled text choice fails it.
  sorn::SetDebugIntOverride("DecompTestHarness", 1);
  ProjectDir p;
  sorn::ConsoleRecorder console;
  EXPECT_EQ(p.Decompile(1, SmallBlock()), 0);
  EXPECT_TRUE(p.Instructions().empty());
  sorn::ClearDebugIntOverrides();
}

TEST(DecompileHeaders, TestHarnessBuildsTheBlockFromText) {
  sorn::SetDebugIntOverride("DecompTestHarness", 1);
  ProjectDir p;
  const std::string in = p.Path("rungs.txt"), out = p.Path("out.blk");
  std::ofstream(in) << "rung 1, row 1, col 1\ncontact\n%I 1\nconnected left\nconnected right\n\n"
                       "rung 1, row 1, col 2\ncoil\n%Q 3\nconnected left\nend\n";
  mfc::SetFileChooser([&](const mfc::FileDialogRequest& r, std::string& path) {
    path = r.open ? in : out;
    return true;
  });
  // The block file is garbage: it is never read.
  auto inserter = p.Inserter(1);
  p.Write(p.BlockPath(), Bytes{0x77});
  EXPECT_TRUE(inserter->DeCompileBlock(p.block(), nullptr, &p.project().ControlTextIndexer()).Ok());
  mfc::SetFileChooser(nullptr);
  sorn::ClearDebugIntOverrides();
  ASSERT_NE(p.block()->GetMatrix(), nullptr);
  EXPECT_TRUE(std::filesystem::exists(out));
  EXPECT_EQ(Ids(p), (std::vector<MoxInstrId>{1, 3}));
  BYTE b = 0;
  WORD w = 0;
  ASSERT_EQ(inserter->GetCheckSums(b, w), 1);
  EXPECT_EQ(b, 0x12);
  EXPECT_EQ(w, 0x1234);
}

TEST(DecompileHeaders, LockRecordIsCopiedThrough) {
  Bytes f = SmallBlock();
  f[24 + 30] = 3;
  f[24 + 31] = 'a';
  f[24 + 32] = 'b';
  f[24 + 33] = 'c';
  f[24 + 35] = 0x11;
  f[24 + 39] = 0x5A;
  PutLE16(f, 24 + 60, 0xBEEF);
  Restamp(f);
  ProjectDir p;
  ASSERT_EQ(p.Decompile(1, f), 1);
  BlockLockInfo info{};
  ASSERT_EQ(p.block()->GetHeader()->Lock()->GetBlockLockInfo(&info), 1);
  EXPECT_EQ(info.status, 3u);
  EXPECT_EQ(std::memcmp(info.password, "abc", 3), 0);
  EXPECT_EQ(info.encryptedByte, 0x5A);
  EXPECT_EQ(info.timeStamp, 0xBEEF);
  EXPECT_EQ(p.block()->GetHeader()->Lock()->GetExtraByte(), 0x11);
}

// An external C block file: preamble, header of language 3, the image.
Bytes CBlock(unsigned pages, unsigned lastPage, std::size_t imageBytes) {
  Bytes f = SmallBlock();
  f.resize(144);
  f[2] = 15;
  f[24 + 12] = 3;
  f[24 + 24] = 2;
  Bytes image(imageBytes, 0);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 7);
  if (image.size() >= 6) {
    image[0] = 'M';
    image[1] = 'Z';
    PutLE16(image, 2, lastPage);
    PutLE16(image, 4, pages);
  }
  f.insert(f.end(), image.begin(), image.end());
  Restamp(f);
  return f;
}

TEST(DecompileCBlock, ImageSizesAndRefusals) {
  struct Case {
    unsigned pages, lastPage;
    std::size_t fileImage;
    std::size_t stored;  // 0: refused with 8271
    const char* what;    // the refusal's detail (the image header is at 0x90)
  };
  const Case cases[] = {
      {3, 0, 1536, 1536, ""},
      {3, 100, 1200, 1124, ""},
      {3, 100, 1124, 1124, ""},
      // No pages: about 4 GB by the page formula.
      {0, 100, 600, 0, "the image header's page count at offset 0x94 is 0, not 1 or more"},
      {3, 512, 2000, 0, "the image header's last-page count at offset 0x92 is 512, not below 512"},
      // Runs past the end of the file (144 + 1535 bytes).
      {3, 0, 1535, 0,
       "the image the header at offset 0x90 describes ends at offset 0x690, past the file's end "
       "(0x68F)"},
      // The 28-byte image header itself is cut off.
      {1, 0, 20, 0, "the external C image header ends at offset 0xAC, past the file's end (0xA4)"},
  };
  for (const auto& c : cases) {
    ProjectDir p;
    sorn::ConsoleRecorder console;
    const int r = p.Decompile(1, CBlock(c.pages, c.lastPage, c.fileImage));
    if (c.stored) {
      ASSERT_EQ(r, 1) << c.pages << "/" << c.lastPage;
      EBYTESTREAM s{};
      ASSERT_EQ(p.block()->GetHeader()->C()->GetBinary(s), 1);
      EXPECT_EQ(s.dwSize, c.stored);
      EXPECT_EQ(s.pBytes[0], 'M');
      EXPECT_EQ(p.block()->GetHeader()->Basic()->GetBlockType(), 3);
    } else {
      EXPECT_EQ(r, 0) << c.pages << "/" << c.lastPage;
      EXPECT_TRUE(Posted(console, 8271)) << c.pages << "/" << c.lastPage;
      for (const auto& l : console.lines())
        if (l.code == 8271) {
          EXPECT_EQ(l.text,
                    std::string("The file is not a recognised block file: ") + c.what + ".");
        }
    }
  }
}

TEST(DecompileListing, ListingFileAndImageCopy) {
  sorn::SetDebugIntOverride("DecompTextFile", 1);
  {
    ProjectDir p;
    sorn::ConsoleRecorder console;
    ASSERT_EQ(p.Decompile(1, SmallBlock()), 1);
    const std::string listing = p.Path("B1.Txt");
    ASSERT_TRUE(std::filesystem::exists(listing));
    std::ifstream in(listing);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Attempting to decompile " + p.BlockPath()), std::string::npos);
    EXPECT_NE(text.find("\tKell Decompiler Version # = 2002"), std::string::npos);
    EXPECT_NE(text.find("   For an KTVC3"), std::string::npos);
    EXPECT_NE(text.find("   Block is written in LD Language"), std::string::npos);
    EXPECT_NE(text.find(" Did not add to Tarvik List "), std::string::npos);  // the END
    bool started = false;
    for (const auto& l : console.lines())
      started |= l.text.rfind("___Started Decompile @ ", 0) == 0;
    EXPECT_TRUE(started);
  }
  {
    ProjectDir p;
    ASSERT_EQ(p.Decompile(1, CBlock(3, 0, 1536)), 1);
    EXPECT_TRUE(std::filesystem::exists(p.Path("B1.cex")));
    EXPECT_EQ(std::filesystem::file_size(p.Path("B1.cex")), 1536u);
    EXPECT_FALSE(std::filesystem::exists(p.Path("B1.Txt")));
  }
  sorn::ClearDebugIntOverrides();
}

std::uint32_t Bits(float f) {
  std::uint32_t v = 0;
  std::memcpy(&v, &f, sizeof v);
  return v;
}

TEST(DecompileJoins, RealDintAndWordPairs) {
  ProjectDir p;
  HCpuDefinition* cpu = SornGetCpuDefinitionForPlcType(1);
  InserterProbe probe(&p.project().VarDec(), nullptr, cpu->GetInstructionSet(), cpu,
                      &p.project().Folder(), &p.project().BlockIndexer());
  struct RealCase {
    unsigned low, high;
    std::uint32_t bits;
  };
  const RealCase reals[] = {
      {0x0000, 0x3F80, Bits(1.0f)},
      {0x0000, 0xC000, Bits(-2.0f)},
      {0x0001, 0x0000, Bits(std::numeric_limits<float>::denorm_min())},
      {0x0000, 0x8000, Bits(-0.0f)},
  };
  for (const auto& c : reals) {
    _OperandProxy lo = Const(static_cast<std::int32_t>(c.low)),
                  hi = Const(static_cast<std::int32_t>(c.high));
    _OperandProxy *pl = &lo, *ph = &hi;
    ASSERT_EQ(probe.CombineRealOperandProxies(pl, ph), 1);
    EXPECT_EQ(lo.kind, PROXY_OP_REAL_CONST);
    EXPECT_EQ(lo.size, 4u);
    EXPECT_EQ(static_cast<std::uint32_t>(lo.value), c.bits) << std::hex << c.high << c.low;
  }
  // An infinity or a NaN is no number a compile writes: the pair is refused.
  for (const auto& [low, high] : {std::pair{0x0000, 0x7F80}, {0x0000, 0xFF80}, {0x0001, 0x7FC0}}) {
    _OperandProxy lo = Const(low), hi = Const(high);
    _OperandProxy *pl = &lo, *ph = &hi;
    EXPECT_EQ(probe.CombineRealOperandProxies(pl, ph), 0) << std::hex << high << low;
  }
  _OperandProxy lo = Const(0x5678), hi = Const(0x1234);
  _OperandProxy *pl = &lo, *ph = &hi;
  ASSERT_EQ(probe.CombineDintOperandProxies(pl, ph), 1);
  EXPECT_EQ(lo.kind, PROXY_OP_DINT_CONST);
  EXPECT_EQ(lo.value, 0x12345678);

  struct WordCase {
    _OperandProxy low, high;
    int dint;  // join as DINT (else DWORD)
    int result;
  };
  const WordCase words[] = {
      {Word(MOX_R, 10), Word(MOX_R, 11), 0, 1},
      {Word(MOX_R, 10), Word(MOX_R, 12), 0, 0},
      {Word(MOX_M, 17), Word(MOX_M, 33), 0, 1},  // bit area: 16 further
      {Word(MOX_M, 17), Word(MOX_M, 18), 0, 0},
      {Word(MOX_R, 5), Const(10), 1, 1},  // the high word as a count of the low one's place
      {Word(MOX_R, 5), Const(11), 1, 1},
      {Word(MOX_R, 5), Const(10), 0, 0},  // DWORD has no such step
      {Word(MOX_R, 5), Word(MOX_AI, 6), 1, 0},
  };
  sorn::ConsoleRecorder quiet;
  for (const auto& c : words) {
    _OperandProxy a = c.low, b = c.high;
    _OperandProxy *pa = &a, *pb = &b;
    const int r =
        c.dint ? probe.CombineDintOperandProxies(pa, pb) : probe.CombineDWordOperandProxies(pa, pb);
    EXPECT_EQ(r, c.result) << c.low.value << "/" << c.high.value;
    if (r) {
      EXPECT_EQ(a.kind, PROXY_OP_WORD);
      EXPECT_EQ(a.size, 4u);
      EXPECT_EQ(a.value, c.low.value);
    }
  }
  for (auto [in, out] : {std::pair<int, int>{1, 1}, {8, 1}, {9, 2}, {17, 3}, {0, 1}}) {
    _OperandProxy o = Word(MOX_M, in);
    _OperandProxy* po = &o;
    ASSERT_EQ(probe.ConvertMisreadWordAddressToBitAddress(po), 1);
    EXPECT_EQ(o.kind, PROXY_OP_BOOL);
    EXPECT_EQ(o.value & 0xFFFF, out) << in;
  }
  // The words of the levels 0 to the nesting, as the IL compile addresses
  // them: a register each, 16 bits each in a bit area.
  probe.SetIntAccumulator(MOX_R, 9001, 4);
  for (auto [area, offset, inside] : {std::tuple<MoxMemoryRangeEnum, int, int>{MOX_R, 9001, 1},
                                      {MOX_R, 9004, 1},
                                      {MOX_R, 9005, 1},
                                      {MOX_R, 9006, 0},
                                      {MOX_R, 9000, 0},
                                      {MOX_M, 9002, 0}}) {
    _OperandProxy o = Word(area, offset);
    EXPECT_EQ(probe.IsOperandAnIntegerAccumulator(&o), inside) << offset;
  }
  probe.SetIntAccumulator(MOX_M, 561, 2);
  for (auto [offset, inside] : {std::pair<int, int>{561, 1}, {577, 1}, {593, 1}, {562, 0},
                                {569, 0}, {609, 0}, {545, 0}}) {
    _OperandProxy o = Word(MOX_M, offset);
    EXPECT_EQ(probe.IsOperandAnIntegerAccumulator(&o), inside) << offset;
  }
}

TEST(DecompileBuilders, FixedBitsAndAlwaysOn) {
  // LD %S7 in front of an AND stays; in front of a coil it is the
  // operand-free 58; %S32 contacts and coils are 56 and 57.
  BlockWriter w(1);
  w.Add(7, {Bit(MOX_S, 7)}).Add(11, {Bit(MOX_I, 1)}).Add(13, {Bit(MOX_Q, 1)});
  w.Add(7, {Bit(MOX_S, 7)}).Add(13, {Bit(MOX_Q, 2)});
  w.Add(7, {Bit(MOX_S, 32)}).Add(13, {Bit(MOX_S, 32)});
  w.Add(7, {Bit(MOX_S, 8)}).Add(8, {Bit(MOX_S, 7)}).Add(30, {Bit(MOX_Q, 4)});
  ProjectDir p;
  ASSERT_EQ(p.Decompile(1, w.Finish()), 1);
  EXPECT_EQ(Ids(p), (std::vector<MoxInstrId>{7, 11, 13, 58, 13, 56, 57, 7, 8, 30}));
  auto list = p.Instructions();
  EXPECT_EQ(list[3]->GetInputOperandCount(), 0);
  EXPECT_EQ(list[6]->GetOutputOperandCount(), 0);
  EXPECT_EQ(list[9]->GetNthOutputOperand(0)->Proxy().kind, PROXY_OP_BOOL);
}

TEST(DecompileBuilders, IlBlocksKeepFixedBitsAndDropTheCompilersAlwaysOn) {
  // IL: LD %S7 in front of a coil stays; %S32 contacts and coils stay as
  // decoded.
  BlockWriter w(1, 2);
  w.Add(7, {Bit(MOX_S, 7)}).Add(13, {Bit(MOX_Q, 1)});
  w.Add(7, {Bit(MOX_S, 32)}).Add(13, {Bit(MOX_S, 32)});
  ProjectDir p;
  ASSERT_EQ(p.Decompile(1, w.Finish()), 1);
  EXPECT_EQ(p.block()->GetHeader()->Basic()->GetBlockType(), 2);
  EXPECT_EQ(Ids(p), (std::vector<MoxInstrId>{7, 13, 7, 13}));

  // In front of a function whose IL compile writes no load of %S7 (id 200)
  // the LD is the block's own and stays.
  BlockWriter f(1, 2);
  f.Add(7, {Bit(MOX_S, 7)}).Add(200, {Word(MOX_R, 1), Word(MOX_R, 2), Word(MOX_R, 3)});
  ProjectDir q;
  EXPECT_EQ(q.Decompile(1, f.Finish()), 1);
  EXPECT_EQ(Ids(q), (std::vector<MoxInstrId>{7, 200}));
}

TEST(DecompileBuilders, TimersAndRefusedShapes) {
  BlockWriter w(1);
  w.Add(37, {Word(MOX_R, 5), Word(MOX_R, 6), Word(MOX_R, 5)});
  ProjectDir p;
  ASSERT_EQ(p.Decompile(1, w.Finish()), 1);
  auto list = p.Instructions();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]->GetInstructionIndex(), 37);
  EXPECT_EQ(list[0]->GetInputOperandCount(), 2);
  EXPECT_EQ(list[0]->GetNthInputOperand(1)->Proxy().value & 0xFFFF, 6);

  // A record whose builder is not part of this decompiler (the IL hints):
  // refused with an error, never a list with the instruction missing.
  BlockWriter hint(1);
  hint.Add(7, {Bit(MOX_I, 1)});
  ASSERT_EQ(hint.codegen().encoder().EmitHintWithWordValue(12, 4, 1), 1);
  ProjectDir q;
  sorn::ConsoleRecorder console;
  EXPECT_EQ(q.Decompile(1, hint.Finish()), 0);
  EXPECT_GT(EBin_ErrorReporter::iNumberOfErrors, 0);
}

}  // namespace
