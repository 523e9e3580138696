// Newer-family boxes through the command-line road (`logicc vesk-pdt`):
// the instance a box head names, the write-back of in-out parameters into
// the rung's data-flow area, the size of a block parameter wired to a box
// pin, and the parameter table of a function block whose host places its
// parameters. Bytes are written out by hand from the block-file layouts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/ladder.h"
#include "evesk_cli_fixture.h"
#include "sorn/instructionset.h"

namespace {

using vesk_cli_test::Bytes;

class VeskCliBoxHeads : public vesk_cli_test::VeskCliBlock {};

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// PULSE_FB (a function block of ours, instance of 8 bytes) takes the
// instance its head names; a box without an instance takes none.
TEST_F(VeskCliBoxHeads, AHeadNamesTheInstanceOfItsBoxOrIsRefusedAtItsCell) {
  const char* rows = "| I:%M1 S/R O:%M2\n| I:%R3 S/R O:%R2\n";
  auto pulse = [&](const char* head) { return std::string("* C:%I1 ") + head + " Q:%Q1\n" + rows; };
  const std::string drawings[] = {
      pulse("B:PULSE_FB:%R10"),
      pulse("B:PULSE_FB"),
      pulse("B:PULSE_FB:Nowhere"),
      pulse("B:PULSE_FB:%R10.3"),
      pulse("B:PULSE_FB:%M2"),
      pulse("B:PULSE_FB:T"),
      "* C:%I1 B:MAX_INT:%R77 Q:%Q1\n| I:%R1 S/R O:%R2\n| I:%R3 S\n",
      "* C:%I1 B:MAX_INT:Nowhere Q:%Q1\n| I:%R1 S/R O:%R2\n| I:%R3 S\n",
  };
  const char* errors[] = {
      "",
      "b.lad:1:9: error 13102: The element has no operand. in block B, rung 1 [B\\0\\2\\0]",
      "b.lad:1:9: error 13040: Invalid reference: Nowhere.",
      "b.lad:1:9: error 13052: Missing or invalid operand: %R00010.",
      "b.lad:1:9: error 13057: Must be byte aligned: %M00002.",
      // A function block's box takes a variable of a function-block type.
      "",
      "b.lad:1:9: error 13052: Missing or invalid operand: %R00077.",
      "b.lad:1:9: error 13052: Missing or invalid operand: Nowhere.",
  };
  static_assert(std::size(drawings) == std::size(errors));
  for (std::size_t i = 0; i < std::size(drawings); ++i) {
    SCOPED_TRACE(drawings[i]);
    const int status = Ladder("fbtype Pulse\nvar T Pulse %R40\n", drawings[i]);
    if (*errors[i]) {
      EXPECT_EQ(status, 1);
      EXPECT_NE(err_.find(errors[i]), std::string::npos) << err_;
      EXPECT_FALSE(Written());
    } else {
      EXPECT_EQ(status, 0) << err_;
    }
  }
  // A length only on a box that reads one (a length operand, a pin or a
  // constant check measured by it): on MAX_INT it would be dropped, and an
  // array named whole would pass at its INT pin as if the length measured it.
  for (const char* rung : {"* C:%I1 B:MAX_INT:#8 Q:%Q1\n| I:%R1 S/R O:%R2\n| I:%R3 S\n",
                           "* C:%I1 B:MAX_INT:#8 Q:%Q1\n| I:AIN S/R O:%R2\n| I:%R3 S\n"}) {
    SCOPED_TRACE(rung);
    EXPECT_EQ(Ladder("var AIN INT %R20 [8]\n", rung), 1);
    EXPECT_NE(err_.find("b.lad:1:9: error 13052: Missing or invalid operand: MAX_INT."),
              std::string::npos)
        << err_;
    EXPECT_FALSE(Written());
  }
  // BIT_AT's N is checked against the length (0 to length - 1): it takes one.
  EXPECT_EQ(Ladder("", "* C:%I1 B:BIT_AT:#8 Q:%Q1\n| I:%R1 S/R O:%M2\n| I:#7 S\n"), 0) << err_;
  // The box: EN flow held and restored, the call, its length, then the
  // instance first (a leading-input box), the EN flow, the leading input
  // IN, PT, the outputs last to first (ET, Q) and the ENO.
  ASSERT_EQ(Ladder("", drawings[0]), 0) << err_;
  const Bytes box = {0x2F, 0x3E, 0x30, 0x3A, 0x38, 0x06, 0x22, 0x00,
                     0x09, 0x08, 0x12, 0, 0, 0,            // instance %R10: byte 18
                     0x06,                                 // EN
                     0x08, 0x16, 0x00, 0, 0, 0, 0x01,      // IN %M1
                     0x09, 0x08, 0x04, 0, 0, 0,            // PT %R3
                     0x09, 0x08, 0x02, 0, 0, 0,            // ET %R2
                     0x08, 0x16, 0x00, 0, 0, 0, 0x02,      // Q %M2
                     0x07};
  EXPECT_TRUE(Contains(Body(), box)) << ::testing::PrintToString(Body());
  // The instance's 8 bytes reach %R13: the block's highest %R is byte 25
  // (selector 8), not %R10's.
  std::ifstream in(dir_ + "/logic/LDPROG1/B/B.pdt", std::ios::binary);
  const std::string pdt((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(pdt.find(std::string("\x08\x00\x19\x00\x00\x00", 6)), std::string::npos);
}

// Every box of the set, drawn with a head operand and a data cell on each
// of its rows: it compiles only when it keeps an instance, and then its
// code holds the instance (%R10, byte 18); otherwise it is refused with a
// number. Without the operand, a box that keeps an instance is refused at
// its head.
TEST_F(VeskCliBoxHeads, NoBoxOfTheSetDropsItsHeadOperand) {
  int boxes = 0, instances = 0, refusedAtHead = 0, codeless = 0;
  for (const HInstructionDefinition* def : SornGetInstructionSetByName("veskinstr")->All()) {
    if (!def->IsFunction() && !def->IsFunctionBlock()) continue;
    if (def->HasInternalDataBuffer() || def->IsParameterizedCall()) continue;  // no B: head
    ELadderFunctionHead shape;
    shape.Create(const_cast<HInstructionDefinition*>(def));
    // A bit operand (%M, each on a byte of its own) where the pin takes
    // bits, a word (%R) elsewhere.
    auto cell = [](const char* code, const HOperandDetails* d, int n) {
      if (!d) return std::string(".");
      const int t = static_cast<int>(d->GetDataType());
      return std::string(code) + (t == 1 || t == 2 ? "%M" + std::to_string(8 * n + 1)
                                                   : "%R" + std::to_string(n));
    };
    std::string rows;
    for (int p = 1; p <= shape.GetHeight(); ++p) {
      ELadderFunctionSegment segment(&shape, p);
      rows += "| " + cell("I:", segment.GetInputOperandDetails(), p) + " S/R " +
              cell("O:", segment.GetOutputOperandDetails(), 20 + p) + "\n";
    }
    // The ENO, when the box has one, feeds a coil.
    const std::string mnemonic = def->Mnemonic();
    const std::string eno = def->InstructionHasEnoFlowOutput() ? " Q:%Q1" : "";
    const bool keeps = def->GetInstanceSize() != 0;
    SCOPED_TRACE(mnemonic);
    ++boxes;
    const int status = Ladder("", "* C:%I1 B:" + mnemonic + ":%R10" + eno + "\n" + rows);
    if (status == 0) {
      EXPECT_TRUE(keeps);
      EXPECT_TRUE(Contains(Body(), {0x09, 0x08, 0x12, 0, 0, 0}));
      ++instances;
    } else {
      EXPECT_NE(err_.find(" error 1"), std::string::npos) << err_;
      EXPECT_FALSE(Written());
      if (err_.find("b.lad:1:9: error 13052: Missing or invalid operand: %R00010") != std::string::npos) {
        EXPECT_FALSE(keeps);
        ++refusedAtHead;
      }
      if (err_.find("b.lad:1:9: error 13036") != std::string::npos) ++codeless;
    }
    if (keeps) {
      EXPECT_EQ(Ladder("", "* C:%I1 B:" + mnemonic + eno + "\n" + rows), 1);
      // The element has no operand, unless the box has no code at all.
      EXPECT_TRUE(err_.find("b.lad:1:9: error 13102") != std::string::npos ||
                  err_.find("b.lad:1:9: error 13036") != std::string::npos)
          << err_;
    }
  }
  EXPECT_GT(boxes, 20);
  EXPECT_GE(instances, 1) << "PULSE_FB writes its instance";
  EXPECT_GT(refusedAtHead + instances, (boxes - codeless) / 2)
      << "most boxes reach their head's operand";
}

// SWAP_INT's two inputs are in-out parameters; the output of each on its
// row is its output side. An output side that passes its value on as a
// data flow (a 64-bit reference slot) patches its own input's write-back
// placeholder; one written into a data cell, or left unwired, takes none
// (0x01), so no placeholder is left at 0 or patched with another's slot.
TEST_F(VeskCliBoxHeads, EachInOutOutputPatchesItsOwnWriteBack) {
  const Bytes contact = {0x01, 0x1C, 0x10, 0x01, 0, 0, 0, 0x04};  // the rung, C:%I11
  const Bytes coil = {0x0D, 0x12, 0, 0, 0, 0, 0x04};   // Q:%Q3
  const Bytes a = {0x15, 0x09, 0x08, 0x00, 0, 0, 0};   // in-out %R1
  const Bytes b = {0x15, 0x09, 0x08, 0x02, 0, 0, 0};   // in-out %R2
  auto writeBack = [](unsigned slot) { return Bytes{0x14, 0x07, static_cast<unsigned char>(slot), 0, 0, 0}; };
  auto ref = [](unsigned slot) { return Bytes{0x13, 0x07, static_cast<unsigned char>(slot), 0, 0, 0}; };
  struct InOutCase {
    const char* drawing;
    Bytes body;
    const char* why;
  };
  const InOutCase cases[] = {
      {"* C:%I11 B:SWAP_INT -     B:MAX_INT Q:%Q3\n"
       "| I:%R1  S/R   -     S/LR  O:%R5\n"
       "| I:%R2  S/R   -     S/L\n",
       // Outputs compiled last to first: B takes slot 0, A slot 8; each
       // patches its own placeholder, and MAX_INT reads both by reference.
       contact + Bytes{0x3D, 0x52, 0x07, 0x1C, 0x00, 0x06} + a + writeBack(8) + b + writeBack(0) +
           Bytes{0x07, 0x2F, 0x30, 0x3D, 0x50, 0x07, 0x14, 0x00, 0x06} + ref(8) + ref(0) +
           Bytes{0x09, 0x08, 0x08, 0, 0, 0, 0x07} + coil,
       "both outputs feed data flows"},
      {"* C:%I11 B:SWAP_INT - - B:MAX_INT Q:%Q3\n"
       "| I:%R1  S/R  - - S/R O:%R5\n"
       "| I:%R2  S/R   O:%R7 I:%R9  S\n",
       contact + Bytes{0x3D, 0x52, 0x07, 0x1D, 0x00, 0x06} + a + writeBack(0) + b + Bytes{0x01} +
           Bytes{0x09, 0x08, 0x0C, 0, 0, 0, 0x07, 0x2F, 0x30, 0x3D, 0x50, 0x07, 0x14, 0x00, 0x06} +
           ref(0) + Bytes{0x09, 0x08, 0x10, 0, 0, 0, 0x09, 0x08, 0x08, 0, 0, 0, 0x07} + coil,
       "A feeds a data flow, B a data cell: A's slot in A's placeholder"},
      {"* C:%I11 B:SWAP_INT - - B:MAX_INT Q:%Q3\n"
       "| I:%R1  S/R   O:%R7 I:%R9 S/R O:%R5\n"
       "| I:%R2  S/R   - - S\n",
       contact + Bytes{0x3D, 0x52, 0x07, 0x1D, 0x00, 0x06} + a + Bytes{0x01} + b + writeBack(0) +
           Bytes{0x09, 0x08, 0x0C, 0, 0, 0, 0x07, 0x2F, 0x30, 0x3D, 0x50, 0x07, 0x14, 0x00, 0x06} +
           Bytes{0x09, 0x08, 0x10, 0, 0, 0} + ref(0) + Bytes{0x09, 0x08, 0x08, 0, 0, 0, 0x07} + coil,
       "A into a data cell, B feeds a data flow"},
      // A chain: the in-out values into MAX_INT, its value into ADD.
      {"* C:%I11 B:SWAP_INT - B:MAX_INT - B:ADD Q:%Q3\n"
       "| I:%R1 S/R - S/LR - S/LR O:%R5\n"
       "| I:%R2 S/R - S/L I:%R9 S\n",
       contact + Bytes{0x3D, 0x52, 0x07, 0x1C, 0x00, 0x06} + a + writeBack(8) + b + writeBack(0) +
           Bytes{0x07, 0x2F, 0x30, 0x3D, 0x50, 0x07, 0x14, 0x00, 0x06} + ref(8) + ref(0) +
           Bytes{0x09, 0x07, 0, 0, 0, 0, 0x07, 0x2F, 0x30, 0x3D, 0x01, 0x00, 0x14, 0x00, 0x06} +
           Bytes{0x09, 0x07, 0, 0, 0, 0, 0x09, 0x08, 0x10, 0, 0, 0, 0x09, 0x08, 0x08, 0, 0, 0, 0x07} +
           coil,
       "MAX_INT reads both references and gives its value to ADD"},
      {"* C:%I11 B:SWAP_INT Q:%Q3\n"
       "| I:%R1  S/R  O:%R5\n"
       "| I:%R2  S/R  O:%R6\n",
       contact + Bytes{0x3D, 0x52, 0x07, 0x1E, 0x00, 0x06} + a + Bytes{0x01} + b + Bytes{0x01} +
           Bytes{0x09, 0x08, 0x0A, 0, 0, 0, 0x09, 0x08, 0x08, 0, 0, 0, 0x07} + coil,
       "both into data cells: no placeholder"},
  };
  for (const InOutCase& c : cases) {
    SCOPED_TRACE(std::string(c.drawing) + c.why);
    ASSERT_EQ(Ladder("", c.drawing), 0) << err_;
    EXPECT_EQ(Body(), c.body);
  }
  // SWAP_INT's outputs are not optional: an unwired output side is
  // refused, not left without its write-back.
  EXPECT_EQ(Ladder("", "* C:%I11 B:SWAP_INT Q:%Q3\n| I:%R1 S\n| I:%R2 S/R O:%R6\n"), 1);
  EXPECT_NE(err_.find("b.lad:2: error 13052: Missing or invalid operand: A."), std::string::npos)
      << err_;
  EXPECT_FALSE(Written());
}

// A block parameter wired to a box pin must hold what the pin reads: an
// INT pin two bytes, from the element the reference names on (element 0,
// ^1, names the first, as ^257 does).
TEST_F(VeskCliBoxHeads, APinTakesNoSmallerParameter) {
  struct SizeCase {
    const char* parameter;
    const char* drawing;
    bool refused;
  };
  const char* in = "* C:%I1 B:MAX_INT Q:%Q1\n| I:^1 S/R O:%R5\n| I:%R3 S\n";
  const SizeCase cases[] = {
      {"input P 4 1 0", in, true},    // one BYTE
      {"input P 4 2 0", in, false},   // two BYTEs
      {"input P 7 1 0", in, false},   // an INT
      {"input P 5 1 0", in, false},   // a DINT
      {"input P 1 8 0", in, true},    // eight BOOLs: one byte
      {"input P 1 16 0", in, false},  // sixteen BOOLs
      {"input P 1 16 0", "* C:%I1 B:MAX_INT Q:%Q1\n| I:^257 S/R O:%R5\n| I:%R3 S\n", false},
      {"input P 1 16 0", "* C:%I1 B:MAX_INT Q:%Q1\n| I:^2305 S/R O:%R5\n| I:%R3 S\n", true},
      {"input P 7 2 0", "* C:%I1 B:MAX_INT Q:%Q1\n| I:^513 S/R O:%R5\n| I:%R3 S\n", false},
      {"output P 4 1", "* C:%I1 B:MAX_INT Q:%Q1\n| I:%R3 S/R O:^14\n| I:%R3 S\n", true},
      {"output P 7 1", "* C:%I1 B:MAX_INT Q:%Q1\n| I:%R3 S/R O:^14\n| I:%R3 S\n", false},
  };
  // Every parameter type of one and of two elements on MAX_INT's first
  // pin: refused exactly when it holds fewer than the INT's two bytes.
  struct TypeSize {
    int type;
    int bits;  // of one element
  };
  const TypeSize types[] = {{1, 1}, {2, 16}, {4, 8}, {5, 32}, {6, 32},
                            {7, 16}, {8, 32}, {9, 16}, {11, 64}};
  for (const TypeSize& t : types)
    for (int length : {1, 2}) {
      const std::string parameter =
          "input P " + std::to_string(t.type) + " " + std::to_string(length) + " 0";
      SCOPED_TRACE(parameter);
      const int status = Ladder("subtype 1\n" + parameter + "\n", in);
      EXPECT_EQ(status, t.bits * length < 16 ? 1 : 0) << err_;
    }
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(std::string(c.parameter) + "\n" + c.drawing);
    const int status = Ladder(std::string("subtype 1\n") + c.parameter + "\n", c.drawing);
    if (c.refused) {
      EXPECT_EQ(status, 1);
      EXPECT_NE(err_.find("error 13031: Formal parm size mismatch"), std::string::npos) << err_;
      EXPECT_FALSE(Written());
    } else {
      EXPECT_EQ(status, 0) << err_;
    }
  }
  // A function block's instance is no parameter of an elementary type,
  // however large (as its IL call's): 13032.
  for (const char* parameter : {"input P 7 4 0", "input P 7 3 0"}) {
    SCOPED_TRACE(parameter);
    const int status = Ladder(std::string("subtype 1\n") + parameter + "\n",
                              "* C:%I1 B:PULSE_FB:^1 Q:%Q1\n| I:%M1 S/R O:%M2\n| I:%R3 S/R O:%R2\n");
    EXPECT_EQ(status, 1);
    EXPECT_NE(err_.find("error 13032: Formal parm type mismatch"), std::string::npos) << err_;
    EXPECT_FALSE(Written());
  }
}

// A function block's entries carry where its host keeps each parameter
// (location lines) and the instance sizes of its own type (instancesizes):
// the parameter table of the extended header, entry by entry.
TEST_F(VeskCliBoxHeads, AFunctionBlocksParameterTableCarriesItsHostsPlaces) {
  const std::string description =
      "name B\nsubtype 2\n"
      "input Enable 1 1 0\ninput Setpoint 5 16 1\noutput Status 2 16\n"
      "location Enable 9 0 1\nlocation Setpoint 9 2\nlocation Status 9 0x42\n"
      "location Y0 9 0 2\ninstancesizes B 0 98\n";
  std::ofstream(dir_ + "/b.txt", std::ios::binary) << description;
  ASSERT_EQ(Run({dir_ + "/b.txt"}), 0) << err_;
  // Each entry: length, type, 0, mode, 0, length or 1, then the place
  // (kind 0, count 1, 6 bytes: segment, offset, mask; a mask of 0 reads
  // 0xFF) or a size (kind 1, count 1, 4 bytes), and four zero bytes.
  auto located = [](unsigned char type, unsigned char mode, unsigned length, unsigned offset,
                    unsigned char mask) {
    return Bytes{0x16, 0x00, type, 0x00, mode, 0x00, static_cast<unsigned char>(length), 0, 0, 0,
                 0x00, 0x01, 0x06, 0x00, 0x09, static_cast<unsigned char>(offset), 0, 0, 0,
                 mask, 0, 0, 0, 0};
  };
  auto instance = [](unsigned char type, unsigned char size) {
    return Bytes{0x14, 0x00, type, 0x00, 0x0A, 0x00, 0x01, 0, 0, 0,
                 0x01, 0x01, 0x04, 0x00, size, 0, 0, 0, 0, 0, 0, 0};
  };
  const Bytes table = Bytes{0x02, 0x00} +
                      located(0, 6, 1, 0, 0x01) +      // Enable: BOOL, by value (6)
                      located(5, 7, 16, 2, 0xFF) +     // Setpoint: DINT, kind 1 (7)
                      Bytes{0x02, 0x00} +
                      located(2, 9, 16, 0x42, 0xFF) +  // Status: WORD output (9)
                      located(0, 8, 1, 0, 0x02) +      // Y0, the power flow (3 read as 8)
                      Bytes{0x02, 0x00} + instance(0x80, 0) + instance(0x81, 98);
  std::ifstream in(dir_ + "/logic/LDPROG1/B/B.pdt", std::ios::binary);
  const Bytes pdt((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(Contains(pdt, table)) << ::testing::PrintToString(pdt);

  // Without location and instancesizes lines the host lays the block out
  // itself: BOOLs as bits of the first byte (Enable, then Y0), the others
  // from the next even byte in line order; the same places and sizes.
  std::string laidOut;
  for (std::size_t at = 0, end; at < description.size(); at = end + 1) {
    end = description.find('\n', at);
    const std::string line = description.substr(at, end - at + 1);
    if (line.rfind("location", 0) != 0 && line.rfind("instancesizes", 0) != 0) laidOut += line;
  }
  std::ofstream(dir_ + "/b.txt", std::ios::binary) << laidOut;
  ASSERT_EQ(Run({dir_ + "/b.txt"}), 0) << err_;
  std::ifstream again(dir_ + "/logic/LDPROG1/B/B.pdt", std::ios::binary);
  EXPECT_EQ(Bytes((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()), pdt);

  // Bits, a BYTE on the next byte, the words from an even byte on; an
  // input passed by reference (kind 2) lives outside the instance.
  std::ofstream(dir_ + "/b.txt", std::ios::binary)
      << "name B\nsubtype 2\ninput A 1 1 0\ninput B 4 1 0\ninput C 7 1 1\noutput D 5 1\n"
         "output E 1 1\ninput F 7 1 2\n";
  ASSERT_EQ(Run({dir_ + "/b.txt"}), 0) << err_;
  std::ifstream mixed(dir_ + "/logic/LDPROG1/B/B.pdt", std::ios::binary);
  const Bytes header((std::istreambuf_iterator<char>(mixed)), std::istreambuf_iterator<char>());
  const Bytes places = located(0, 6, 1, 0, 0x01) +    // A: bit 0
                       located(1, 6, 1, 1, 0xFF) +    // B: byte 1
                       located(4, 7, 1, 2, 0xFF);     // C: bytes 2, 3
  const Bytes outputs = Bytes{0x03, 0x00} +
                        located(0, 9, 1, 0, 0x02) +   // E: bit 1
                        located(5, 9, 1, 4, 0xFF) +   // D: bytes 4 to 7
                        located(0, 8, 1, 0, 0x04) +   // Y0: bit 2
                        Bytes{0x02, 0x00} + instance(0x80, 0) + instance(0x81, 8);
  EXPECT_TRUE(Contains(header, places)) << ::testing::PrintToString(header);
  EXPECT_TRUE(Contains(header, outputs)) << ::testing::PrintToString(header);

  // A host that keeps some places knows only those: every parameter
  // without one is named, and so is a block without its instance sizes.
  std::ofstream(dir_ + "/b.txt", std::ios::binary)
      << "name B\nsubtype 2\ninput Enable 1 1 0\noutput Status 2 16\nlocation Enable 9 0 1\n";
  EXPECT_EQ(Run({dir_ + "/b.txt"}), 1);
  for (const char* message :
       {"error 13240: The host keeps no place for the parameter Status of the function block.",
        "error 13240: The host keeps no place for the parameter Y0 of the function block.",
        "error 13242: The host gives no instance sizes of the function block B."})
    EXPECT_NE(err_.find(message), std::string::npos) << err_;
  EXPECT_EQ(err_.find("parameter Enable"), std::string::npos) << err_;
  EXPECT_FALSE(Written());
  // A structured input of a type the host does not know: named once (its
  // two instance entries), no file; a declared structure is sized by the
  // host as SIZEOF sizes it.
  std::ofstream(dir_ + "/b.txt", std::ios::binary) << "name B\nsubtype 1\ninput Cfg 10 1 0 Nope\n";
  EXPECT_EQ(Run({dir_ + "/b.txt"}), 1);
  EXPECT_NE(err_.find("error 13241: The host gives no instance sizes of the type Nope of "
                      "the parameter Cfg."),
            std::string::npos)
      << err_;
  EXPECT_EQ(err_.find("13241", err_.find("13241") + 1), std::string::npos) << err_;
  EXPECT_FALSE(Written());
  std::ofstream(dir_ + "/b.txt", std::ios::binary)
      << "name B\nsubtype 1\nstruct T\nmember T a INT 0\nmember T b DINT 4\ninput Cfg 10 1 0 T\n";
  ASSERT_EQ(Run({dir_ + "/b.txt"}), 0) << err_;
  std::ifstream sized(dir_ + "/logic/LDPROG1/B/B.pdt", std::ios::binary);
  const Bytes withType((std::istreambuf_iterator<char>(sized)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(Contains(withType, Bytes{0x01, 0x01, 0x04, 0x00, 0, 0, 0, 0, 0, 0, 0, 0}) &&
              Contains(withType, Bytes{0x01, 0x01, 0x04, 0x00, 8, 0, 0, 0, 0, 0, 0, 0}))
      << "the instance entries of T: 0 bits, 8 bytes " << ::testing::PrintToString(withType);

  // A line about nothing the block has is refused at its line, no file.
  const std::string bad[] = {
      "location Nope 9 0\n", "instancesizes Nope 1 2\n", "location Enable 256 0\n",
      "location Enable 9 -1\n", "instancesizes B 1\n", "location Enable 9 0\nlocation Enable 9 2\n",
  };
  for (const std::string& line : bad) {
    SCOPED_TRACE(line);
    std::ofstream(dir_ + "/b.txt", std::ios::binary) << "name B\nsubtype 2\ninput Enable 1 1 0\n" + line;
    EXPECT_EQ(Run({dir_ + "/b.txt"}), 2);
    EXPECT_NE(err_.find("b.txt:"), std::string::npos) << err_;
    EXPECT_FALSE(Written());
  }
}

}  // namespace
