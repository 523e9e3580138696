// The block description reader of the newer family: every item read into
// the description as its line says, and each mistake refused at its line
// with its number and inserts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sorn/tolv_errors.h"
#include "text/evesk_description.h"
#include "vesktypes/evesk_hostmodel.h"

namespace {

namespace vesk = logic_compiler::vesk;

// One text holds every kind of item under test and is read once; the checks then follow the order
// of its lines. A line added before the location item also moves the line number expected of it
// near the end.
TEST(VeskDescription, EveryItemIsReadAsItsLineSays) {
  const char* text =
      "# a function block\n"
      "name Mix\ntype 9\nsubtype 2\ndownloadable 1\ncallword 0x10\nsizelimit 1\n"
      "param Start Running 1 1\n"
      "input Cfg 10 1 2 Setup\n"
      "output Flow 8 1\n"
      "struct Setup\nmember Setup rate INT 0\nmember Setup on BOOL 2 3 private:1 nodirect\n"
      "fbtype Pulse\n"
      "var Speed INT %R5\nvar Ring DINT symbolic:4096 [3]\nvar Grid INT %R100 [2,4]\n"
      "block Other 2 1 BOOL,REAL DINT scheduled\n"
      "transition {0a1b2c3d-0000-1111-2222-333344445555} 0xFFFFFFFF\n"
      "location Cfg 7 0x100 4\n"
      "instancesizes Mix 12 34\n"
      "coilcheck 3\ncoilinput 2\nbyvaluecheck 0\nprivateaccess 1\nsizeclass 0\n";
  vesk::BlockDescription d;
  const logic_compiler::ReadResult read = vesk::ReadBlockDescription(text, d);
  // Stops here on a refusal, since the at() and index accesses below need a description that was
  // read to its end.
  ASSERT_TRUE(read.Ok()) << read.number << " at " << read.line;
  EXPECT_EQ(d.name, "Mix");
  EXPECT_EQ(d.type, 9);
  EXPECT_EQ(d.subType, 2);
  EXPECT_EQ(d.downloadable, 1);
  EXPECT_EQ(d.callWord, 16);
  EXPECT_EQ(d.sizeLimit, 1);
  // The param, input and output items share one list in the order of their lines: param fills both
  // sides of its entry, while input and output are checked on their own side.
  ASSERT_EQ(d.params.size(), 3u);
  EXPECT_EQ(d.params[0].input, "Start");
  EXPECT_EQ(d.params[0].output, "Running");
  EXPECT_EQ(d.params[0].inputType, 1);
  EXPECT_EQ(d.params[0].outputType, 1);
  EXPECT_EQ(d.params[1].input, "Cfg");
  EXPECT_EQ(d.params[1].inputType, HOST_PARAM_STRUCTURE);
  EXPECT_EQ(d.params[1].kind, 2);
  EXPECT_EQ(d.params[1].typeName, "Setup");
  EXPECT_EQ(d.params[2].output, "Flow");
  EXPECT_EQ(d.params[2].outputType, HOST_PARAM_REAL);
  // The IL's names: the parameters of a function block by their place.
  ASSERT_EQ(d.il.parameters.count("Cfg"), 1u);
  // The id is the place in that shared list counted from 0: Start is 0, so Cfg is 1.
  EXPECT_EQ(d.il.parameters.at("Cfg").type, "Setup");
  EXPECT_EQ(d.il.parameters.at("Cfg").id, 1);
  EXPECT_EQ(d.il.parameters.at("Flow").kind, 1);
  EXPECT_TRUE(d.il.functionBlock);
  const vesk::ILTextMember& on = d.il.structures.at("Setup").members.at("on");
  EXPECT_EQ(on.type, "BOOL");
  // The member's two numbers are byte and bit: rate, a two-byte INT, takes bytes 0 and 1, so on
  // starts at byte 2, bit 3.
  EXPECT_EQ(on.offset, 2u);
  EXPECT_EQ(on.bit, 3);
  EXPECT_EQ(on.id, 1);
  // The size follows from the members: the last one lies in byte 2, which makes 3 bytes.
  EXPECT_EQ(d.il.structures.at("Setup").bytes, 3u);
  // Access marks are kept apart from the IL's member, under the pair of structure and member name;
  // private:1 sets both the mark and the count.
  const auto& access = d.memberAccess.at({"Setup", "on"});
  EXPECT_TRUE(access.isPrivate && access.notDirect);
  EXPECT_EQ(access.count, 1);
  EXPECT_EQ(d.fbTypes.count("Pulse"), 1u);
  ASSERT_EQ(d.vars.size(), 3u);
  // The offset is the address as written, so %R5 gives 5 and not a zero-based 4.
  EXPECT_EQ(d.vars[0].area, MOX_R);
  EXPECT_EQ(d.vars[0].offset, 5u);
  // A symbolic variable has no IL area; its area number is found in hostArea alone.
  EXPECT_EQ(d.vars[1].area, MOX_NONE);
  EXPECT_EQ(d.vars[1].hostArea, MOX_SYM_4096);
  EXPECT_EQ(d.vars[1].dimensions, 1);
  EXPECT_EQ(d.vars[1].first, 3);
  EXPECT_EQ(d.vars[2].dimensions, 2);
  EXPECT_EQ(d.vars[2].second, 4);
  // Variables are numbered from 0 in the order of their lines, whatever their area: Speed 0, Ring
  // 1, Grid 2.
  EXPECT_EQ(d.il.variables.at("Grid").index, 2);
  EXPECT_EQ(d.il.blocks.at("Other"), std::make_pair(2, 1));
  // The types of a called block are held twice, as names for the IL here and as host type bytes in
  // blockTypes, so a change to one must reach the other.
  EXPECT_EQ(d.il.blockInputTypes.at("Other"), (std::vector<std::string>{"BOOL", "REAL"}));
  EXPECT_EQ(d.blockTypes.at("Other").second, (std::vector<BYTE>{HOST_PARAM_DINT}));
  EXPECT_EQ(d.scheduledBlocks.count("Other"), 1u);
  // The identifier is written in lower case but found in upper case, so lookups must use the
  // upper-case form.
  EXPECT_EQ(d.transitions.at("{0A1B2C3D-0000-1111-2222-333344445555}"), 0xFFFFFFFFu);
  EXPECT_EQ(d.locations.at("Cfg").segment, 7);
  EXPECT_EQ(d.locations.at("Cfg").offset, 0x100u);
  EXPECT_EQ(d.locations.at("Cfg").mask, 4);
  EXPECT_EQ(d.locations.at("Cfg").line, 20);
  EXPECT_EQ(d.instanceSizes.at("Mix").first, 12u);
  EXPECT_EQ(d.instanceSizes.at("Mix").second, 34u);
  EXPECT_EQ(d.coilCheck, 3);
  EXPECT_EQ(d.coilInput, 2);
  EXPECT_EQ(d.byValueCheck, 0);
  EXPECT_EQ(d.privateAccess, 1);
  EXPECT_EQ(d.sizeClass, 0);
}

// Each mistake at its line, with its number and inserts; the diagnostic
// names the file and the line ("FILE: error N" for the whole file).
TEST(VeskDescription, MistakesAreRefusedAtTheirLineWithTheirNumber) {
  const struct {
    std::string text;
    int line;
    long number;
    // The words set into the message. For the overlong line this is the limit, 4096, and not the
    // length found, 4097.
    std::vector<std::string> inserts;
  } cases[] = {
      {"name A\ntype 7\n", 2, TOLV_DESCRIPTION_BLOCK_TYPE, {"7"}},
      {"name A\nsubtype 3\n", 2, TOLV_DESCRIPTION_NUMBER_FORM, {"subtype"}},
      {"name A\n\nfrob 1\n", 3, TOLV_DESCRIPTION_UNKNOWN_ITEM, {"frob"}},
      {"# nothing\ntype 1\n", 2, TOLV_DESCRIPTION_NO_NAME, {}},
      {"", 1, TOLV_DESCRIPTION_NO_NAME, {}},
      {"name a/b\n", 1, TOLV_DESCRIPTION_NAME_PATH, {}},
      {"name A\nvar V INT %R0\n", 2, TOLV_DESCRIPTION_ADDRESS_RANGE, {"%R0"}},
      {"name A\nvar V INT %R1\nvar V INT %R2\n", 3, TOLV_DESCRIPTION_VAR_FORM, {}},
      {"name A\nlocation Nope 1 2\n", 2, TOLV_DESCRIPTION_LOCATION_UNKNOWN, {"Nope"}},
      {"name A\ntransition {x} 1\n", 2, TOLV_DESCRIPTION_TRANSITION_FORM, {}},
      {"name A\n" + std::string(4097, 'x') + "\n", 2, TOLV_DESCRIPTION_LINE_TOO_LONG, {"4096"}},
  };
  for (const auto& c : cases) {
    // A new description for each case, so that no name or variable of an earlier case can change
    // the result.
    vesk::BlockDescription d;
    const logic_compiler::ReadResult read = vesk::ReadBlockDescription(c.text, d);
    EXPECT_FALSE(read.Ok()) << c.text;
    EXPECT_EQ(read.line, c.line) << c.text;
    EXPECT_EQ(static_cast<long>(read.number), c.number) << c.text;
    EXPECT_EQ(read.inserts, c.inserts) << c.text;
    const std::string said = vesk::DescriptionRefusal("b.txt", read.line, read.number, read.inserts);
    const std::string head =
        "b.txt:" + std::to_string(c.line) + ": error " + std::to_string(c.number) + ": ";
    EXPECT_EQ(said.substr(0, head.size()), head);
    EXPECT_EQ(said.back(), '\n');
  }
  EXPECT_EQ(vesk::DescriptionRefusal("b.txt", 0, TOLV_DESCRIPTION_NO_RUNGS).rfind(
                "b.txt: error " + std::to_string(TOLV_DESCRIPTION_NO_RUNGS) + ": ", 0),
            0u);
}

// The matrix file a description names lies in the description's folder
// unless its path is absolute.
TEST(VeskDescription, TheMatrixFileIsFoundBesideTheDescription) {
  EXPECT_EQ(vesk::DescriptionMatrixPath("dir/b.txt", "b.lad"), "dir/b.lad");
  EXPECT_EQ(vesk::DescriptionMatrixPath("b.txt", "b.lad"), "b.lad");
  EXPECT_EQ(vesk::DescriptionMatrixPath("dir/b.txt", "/abs/b.lad"), "/abs/b.lad");
  // An empty name stays empty and does not turn into the folder "dir/".
  EXPECT_EQ(vesk::DescriptionMatrixPath("dir/b.txt", ""), "");
}

}  // namespace
