// logic_compiler tests: logicc's diagnostics as the other hosts print them
// (source line and caret, JSON lines, a SARIF 2.1.0 log checked against its
// schema), quiet success with --verbose telling more, the exit status by
// whose fault a run failed, and the image of an external C block given
// back by decompile.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/logicc_run.h"

namespace {

using namespace logicc_test;

std::string Source() { return PLC_SOURCE_DIR; }

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

using plc_test::SarifProblem;

const char kBad[] = "block B main ld\nrung\n  LD %I1\n\tST %QQ1\n";

TEST(LogiccDiagnostics, SourceLineAndCaretUnderEachMistake) {
  Folder f;
  Spit(f / "b.blk", kBad);
  const Outcome r = Logicc(f, {"compile", "--cpu", "MOX-1L", "b.blk"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.rawErr,
            "b.blk:4:5: error 8322: An operand of the block text cannot be read or compiled: "
            "operand 1 '%QQ1': unknown memory area '%QQ'.\n"
            "    4 |         ST %QQ1\n"
            "      |            ^\n");
  for (const char* off : {"--no-caret", "-fno-diagnostics-show-caret"}) {
    EXPECT_EQ(Logicc(f, {off, "compile", "--cpu", "MOX-1L", "b.blk"}).rawErr, r.err) << off;
    EXPECT_EQ(Logicc(f, {"compile", "--cpu", "MOX-1L", off, "b.blk"}).rawErr, r.err) << off;
  }
  // Standard input is read once: its lines are kept for the diagnostics.
  RunOptions in;
  in.input = kBad;
  const Outcome piped = Logicc(f, {"compile", "--cpu", "MOX-1L", "-o", "out", "-"}, in);
  EXPECT_EQ(piped.status, 1);
  EXPECT_EQ(piped.rawErr.substr(0, piped.rawErr.find("    4 |")),
            "<stdin>:4:5: error 8322: An operand of the block text cannot be read or compiled: "
            "operand 1 '%QQ1': unknown memory area '%QQ'.\n");
  EXPECT_NE(piped.rawErr.find("    4 |         ST %QQ1\n"), std::string::npos) << piped.rawErr;
  // The newer family's IL names its line the same way.
  const std::string vesk = Source() + "/examples/logic_compiler/vesk/";
  Spit(f / "tank.txt", Slurp(vesk + "tank.txt"));
  Spit(f / "bad.il", "op 1 16 Nowhere\n");
  const Outcome il = Logicc(f, {"vesk-pdt", "-o", "out", "tank.txt", "bad.il"});
  EXPECT_EQ(il.status, 1);
  EXPECT_NE(il.rawErr.find("bad.il:1:9: error 13040: 'Nowhere' names no variable or parameter\n"
                           "    1 | op 1 16 Nowhere\n"
                           "      |         ^\n"),
            std::string::npos)
      << il.rawErr;
}

TEST(LogiccDiagnostics, JsonLinesAndASarifLog) {
  Folder f;
  Spit(f / "b.blk", kBad);
  const Outcome json = Logicc(f, {"--diagnostics-format=json", "compile", "--cpu", "MOX-1L", "b.blk"});
  EXPECT_EQ(json.status, 1);
  EXPECT_EQ(json.rawErr,
            "{\"kind\":\"error\",\"number\":8322,\"file\":\"b.blk\",\"line\":4,\"column\":5,\"message\":\"An "
            "operand of the block text cannot be read or compiled: operand 1 '%QQ1': unknown memory "
            "area '%QQ'.\",\"program\":\"logicc\"}\n");
  std::vector<std::string> logs;
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"compile", "--diagnostics-format", "sarif", "--cpu", "MOX-1L", "b.blk"},
           {"-fdiagnostics-format=sarif", "compile", "--cpu", "NOSUCH", "b.blk"},
           {"--diagnostics-format=sarif", "compile", "--cpu", "MOX-1L", "b.blk", "missing.blk"},
           {"--diagnostics-format=sarif", "compile", "--cpu", "MOX-1L", "-o", "out",
            Source() + "/examples/logic_compiler/ld_rungs.blk"}}) {
    const Outcome o = Logicc(f, args);
    logs.push_back(f / ("log" + std::to_string(logs.size()) + ".sarif"));
    Spit(logs.back(), o.rawErr);
  }
  EXPECT_EQ(SarifProblem(std::vector<std::filesystem::path>(logs.begin(), logs.end())), "");
  const std::string sarif = Slurp(logs[0]);
  EXPECT_NE(sarif.find("\"driver\":{\"name\":\"logicc\",\"version\":\"" PLC_VERSION_TEXT "\""),
            std::string::npos)
      << sarif;
  EXPECT_NE(sarif.find("\"level\":\"error\",\"message\":{\"text\":\"An operand of the block text "
                       "cannot be read or compiled: operand 1 '%QQ1': unknown memory area '%QQ'.\"},\"locations\":[{\"physicalLocation\":{"
                       "\"artifactLocation\":{\"uri\":\"b.blk\",\"uriBaseId\":\"SRCROOT\"},"
                       "\"region\":{\"startLine\":4,\"startColumn\":5}}}]"),
            std::string::npos)
      << sarif;
  // A run that went well gives a log without results.
  EXPECT_NE(Slurp(logs[3]).find("\"results\":[]"), std::string::npos);
}

TEST(LogiccDiagnostics, QuietSuccessAndVerbose) {
  Folder f;
  const std::string blk = Source() + "/examples/logic_compiler/ld_rungs.blk";
  const Outcome quiet = Logicc(f, {"compile", "--cpu", "MOX-1L", "-o", "out", blk});
  EXPECT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_EQ(quiet.out, "");
  EXPECT_EQ(quiet.err, "");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-v", "compile", "--cpu", "MOX-1L", "-o", "out", blk},
        std::vector<std::string>{"compile", "--verbose", "--cpu", "MOX-1L", "-o", "out", blk}}) {
    const Outcome v = Logicc(f, args);
    EXPECT_EQ(v.status, 0);
    EXPECT_NE(v.out.find("out/CONVEYOR.pdt, checksums 0x"), std::string::npos) << v.out;
  }
  const std::string vesk = Source() + "/examples/logic_compiler/vesk/";
  const Outcome pdt = Logicc(f, {"vesk-pdt", "-o", "v", vesk + "tank.txt", vesk + "tank.il"});
  EXPECT_EQ(pdt.status, 0) << pdt.err;
  EXPECT_EQ(pdt.out, "");
  EXPECT_EQ(pdt.err, "");
  const Outcome pdtv = Logicc(f, {"vesk-pdt", "-v", "-o", "v", vesk + "tank.txt", vesk + "tank.il"});
  EXPECT_NE(pdtv.out.find("crc 0x"), std::string::npos) << pdtv.out;
  // An empty -o names nothing.
  const Outcome empty = Logicc(f, {"compile", "--cpu", "MOX-1L", "-o", "", blk});
  EXPECT_EQ(empty.status, 2);
  EXPECT_EQ(FirstLine(empty.err),
            "logicc: error: option '-o' needs a value (an empty one names nothing)");
}

TEST(LogiccDiagnostics, DecompileGivesBackTheImageOfAnExternalCBlock) {
  Folder f;
  const std::string image = Source() + "/examples/logic_compiler/motor_ctl.exe";
  ASSERT_EQ(Logicc(f, {"compile-c", "--cpu", "MOX-1L", "-o", "ext", "MOTOR", image}).status, 0);
  const Outcome back = Logicc(f, {"decompile", "--cpu", "MOX-1L", "-o", "motor.img", "ext/MOTOR.pdt"});
  EXPECT_EQ(back.status, 0) << back.err;
  // The image as the block holds it (the file's zero padding past the
  // paged image is not part of it): wrapped again, the same block file.
  const std::string img = Slurp(f / "motor.img");
  ASSERT_FALSE(img.empty());
  EXPECT_EQ(Slurp(image).substr(0, img.size()), img);
  EXPECT_EQ(Slurp(image).find_first_not_of('\0', img.size()), std::string::npos);
  ASSERT_EQ(Logicc(f, {"compile-c", "--cpu", "MOX-1L", "-o", "ext2", "MOTOR", "motor.img"}).status, 0);
  EXPECT_EQ(Slurp(f / "ext2/MOTOR.pdt"), Slurp(f / "ext/MOTOR.pdt"));
  // An image on standard input is named as standard input.
  RunOptions junk;
  junk.input = std::string(100, 'x');
  const Outcome piped = Logicc(f, {"compile-c", "--cpu", "MOX-1L", "-o", "ext3", "X", "-"}, junk);
  EXPECT_EQ(piped.status, 1);
  EXPECT_EQ(piped.err.rfind("<stdin>: error: external C block X not compiled", 0), 0u) << piped.err;
  // Without -o the text form has no room for it.
  const Outcome text = Logicc(f, {"decompile", "--cpu", "MOX-1L", "ext/MOTOR.pdt"});
  EXPECT_EQ(text.status, 2);
  EXPECT_NE(text.err.find("the text form holds no image; -o FILE writes the image"),
            std::string::npos)
      << text.err;
}

// logicc mnemonics lists a CPU's set with the operand shape the block text
// reads; every listed form is one the reader takes (checked by format).
TEST(LogiccMnemonics, ListsEachMnemonicWithItsOperands) {
  Folder f;
  const Outcome g2 = Logicc(f, {"mnemonics", "--cpu", "kvtc2-r1l"});
  EXPECT_EQ(g2.status, 0) << g2.err;
  EXPECT_EQ(FirstLine(g2.out), "# KVTC2-R1L: instruction set kvtc2list (generation 2)");
  EXPECT_NE(g2.out.find("\nADD IN1 IN2 -> OUT1\n"), std::string::npos) << g2.out;
  EXPECT_NE(g2.out.find("\nADD_DINT3 "), std::string::npos);
  EXPECT_EQ(g2.out.find("\nADD_DINT "), std::string::npos);
  const Outcome g3 = Logicc(f, {"mnemonics", "--cpu", "MOX-1L"});
  EXPECT_NE(g3.out.find("\nADD_DINT "), std::string::npos) << g3.out;
  EXPECT_NE(g3.out.find("\nCOIL -> BIT\n"), std::string::npos);
  // The operands by the names the list compiler gives them; one no builder
  // names keeps its place's name.
  for (const char* line : {"\nTON CONTROL RESET PRESET -> VALUE\n", "\nTMR CONTROL PRESET -> VALUE\n",
                           "\nMOVE_INT IN LENGTH -> Q\n", "\nDO_IO FIRST LAST BUFFER\n",
                           "\nSHIFTW IN1 VALUE REGISTER LENGTH -> Q\n"})
    EXPECT_NE(g3.out.find(line), std::string::npos) << line;
  EXPECT_NE(g2.out.find("\nUPCTR CONTROL RESET PRESET -> VALUE\n"), std::string::npos);
  // The shape of ADD as listed is what the block text takes.
  Spit(f / "b.blk", "block B main ld\nrung\n  LD %I1\n  ADD %R1 %R2 -> %R3\n  ST %Q1\n");
  EXPECT_EQ(Logicc(f, {"format", "--cpu", "KVTC2-R1L", "b.blk"}).status, 0);
  const Outcome none = Logicc(f, {"mnemonics"});
  EXPECT_EQ(none.status, 2);
}

}  // namespace
