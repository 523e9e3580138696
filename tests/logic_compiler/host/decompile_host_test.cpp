// decompile_host_test.cpp - the "decompile" command of the logicc host,
// which writes the text piece by piece as it is made: the text file (-o)
// and standard output hold the same bytes as the text form of the block
// decompiled in one piece, also for a text of many pieces; a block without
// a text form, or a target that cannot be written, leaves no file (neither
// the target nor its temporary) and prints nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// The host's sources are not part of the library: the command is compiled
// into the test from the host directory (its text writer is the
// library's, text/blocktext.cpp).
#include "decompile/decompile_fixture.h"
#include "host/logicc_cli.cpp"
#include "host/logicc_decompile.cpp"
#include "listcompile/listwalker_fixture.h"

namespace {

using data::Bit;
using data::Constant;
using data::Word;

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

int Decompile(std::vector<std::string> args) {
  args.insert(args.begin(), "decompile");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  return logicc::Decompile(static_cast<int>(argv.size()), argv.data());
}

// Rungs of contacts and coils, enough for a text of many pieces; with
// badLast a last rung with the REAL constant 1.5, which NotANumber below
// turns into a NaN: damage, since no compile writes a REAL that is not a
// number and the text form has none.
void Rungs(data::ListBuilder& l, int rungs, bool badLast) {
  for (int r = 1; r <= rungs; ++r) {
    l.Rung();
    l.Instruction(7, {Bit(MOX_I, r % 200 + 1)});  // inside every area of both generations
    l.Instruction(11, {Bit(MOX_M, r % 150 + 1)});
    l.Instruction(13, {}, {Bit(MOX_Q, r % 100 + 1)});
  }
  if (!badLast) return;
  l.Rung();
  l.Instruction(7, {Bit(MOX_I, 1)});
  l.Instruction(220, {Word(MOX_R, 40, 4), Constant(0x3FC00000, PROXY_OP_REAL_CONST, 4)},
                {Word(MOX_R, 50, 4)});
}

// The block file at path with the high word of the last REAL 1.5 in its
// code (the constant operand 0x10 0xC0 0x3F) made that of a NaN (0x7FC0),
// its checksum pair stamped again.
void NotANumber(const std::string& path) {
  lw_test::Bytes b = lw_test::ReadFile(path);
  for (std::size_t i = b.size() - 3; i > 24; --i)
    if (b[i] == 0x10 && b[i + 1] == 0xC0 && b[i + 2] == 0x3F) {
      b[i + 2] = 0x7F;
      break;
    }
  std::uint8_t byte = 0;
  std::uint16_t word = 0;
  lw_test::Checksums(b, 32, byte, word);
  b[25] = byte;
  b[26] = static_cast<std::uint8_t>(word & 0xFF);
  b[27] = static_cast<std::uint8_t>(word >> 8);
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// The text of the block file decompiled in one piece, the host's road
// before it wrote in pieces.
std::string WholeText(lw_test::Harness& h, const char* cpuName, const std::string& pdt) {
  EBlockDoc* copy = h.Block("WHOLE", 1);
  HCpuDefinition* cpu = SornGetCpuDefinition(cpuName);
  CList<int, int> indexes;
  {
    EBin_DecompileListInserter inserter(&h.project().VarDec(), &indexes, cpu->GetInstructionSet(),
                                        cpu, &h.project().Folder(), &h.project().BlockIndexer());
    EXPECT_TRUE(inserter.DeCompileBlock(copy, pdt.c_str(), &h.project().ControlTextIndexer()).Ok());
  }
  std::string text, error;
  EXPECT_TRUE(blocktext::Write(*copy, cpu->GetInstructionSet(), nullptr, text, error)) << error;
  // The host names the block after its file.
  const std::string from = "block WHOLE ", to = "block ORIG ";
  EXPECT_EQ(text.compare(0, from.size(), from), 0);
  return to + text.substr(from.size());
}

TEST(DecompileHost, FileAndStandardOutputHoldTheWholeText) {
  struct Case {
    const char* cpu;
    int rungs;
  } cases[] = {{"MOX-1L", 3}, {"MOX-1L", 5000}, {"KVTC2-R1L", 1400}};
  for (const auto& c : cases) {
    lw_test::Harness h(c.cpu, COMPILE_TYPE_NORMAL, 1, false);
    EBlockDoc* original = h.Block("ORIG", 1);
    data::ListBuilder l(original);
    Rungs(l, c.rungs, false);
    ASSERT_EQ(h.Compile(original).ok, 1) << c.cpu << " " << c.rungs;
    const std::string pdt = h.Path("ORIG", "pdt"), target = h.Path("BACK", "txt");
    const std::string whole = WholeText(h, c.cpu, pdt);
    if (c.rungs >= 4000) {
      EXPECT_GT(whole.size(), 2 * blocktext::kWritePieceBytes);
    }

    ASSERT_EQ(Decompile({"--cpu", c.cpu, "-o", target, pdt}), 0) << c.cpu;
    EXPECT_EQ(Slurp(target), whole) << c.cpu << " " << c.rungs;
    EXPECT_FALSE(std::filesystem::exists(target + ".tmp"));

    testing::internal::CaptureStdout();
    const int status = Decompile({"--cpu", c.cpu, pdt});
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(printed, whole) << c.cpu << " " << c.rungs;
  }
}

TEST(DecompileHost, ADamagedConstantOrNoPlaceToWriteLeavesNothing) {
  lw_test::Harness h("MOX-1L", COMPILE_TYPE_NORMAL, 1, false);
  // Many rungs of good code before the damaged constant: the file is
  // refused as a whole, and no text of them is written.
  EBlockDoc* original = h.Block("ORIG", 1);
  data::ListBuilder l(original);
  Rungs(l, 3000, true);
  ASSERT_EQ(h.Compile(original).ok, 1);
  const std::string pdt = h.Path("ORIG", "pdt"), target = h.Path("BACK", "txt");
  NotANumber(pdt);

  // The refusal names the instruction that holds the damage (the load of
  // the constant that is not a number), by its offset.
  const std::string refusal = pdt +
                              ": error 8271: The file is not a recognised block file: the "
                              "instruction at offset 0x";
  testing::internal::CaptureStderr();
  EXPECT_EQ(Decompile({"--cpu", "MOX-1L", "-o", target, pdt}), 1);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find(refusal), std::string::npos) << err;
  EXPECT_FALSE(std::filesystem::exists(target));
  EXPECT_FALSE(std::filesystem::exists(target + ".tmp"));

  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(Decompile({"--cpu", "MOX-1L", pdt}), 1);
  err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "nothing printed before the refusal";
  EXPECT_NE(err.find(refusal), std::string::npos) << err;

  // The damaged block and nowhere to write: the damage is what is told.
  const std::string nowhere = h.Path("no-such-dir", "x") + "/BACK.txt";
  testing::internal::CaptureStderr();
  EXPECT_EQ(Decompile({"--cpu", "MOX-1L", "-o", nowhere, pdt}), 1);
  err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find(refusal), std::string::npos) << err;

  // A good block with nowhere to write.
  EBlockDoc* good = h.Block("GOOD", 1);
  data::ListBuilder g(good);
  Rungs(g, 2, false);
  ASSERT_EQ(h.Compile(good).ok, 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(Decompile({"--cpu", "MOX-1L", "-o", nowhere, h.Path("GOOD", "pdt")}), 2);
  EXPECT_NE(testing::internal::GetCapturedStderr().find(nowhere + ": No such file or directory"),
            std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(nowhere));
  EXPECT_FALSE(std::filesystem::exists(nowhere + ".tmp"));
}

}  // namespace
