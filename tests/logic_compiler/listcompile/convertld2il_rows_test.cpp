// convertld2il_rows_test.cpp - which rows of the LD-to-IL conversion's
// dispatch (the conversion types each row's converter takes) an instruction
// of a shipped CPU reaches by its conversion type (database column ld2il).
// The rows no instruction reaches are exactly those the logic_compiler
// README names: a change of the instruction sets that reaches one more, or
// one fewer, shows here.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "sorn/instructionset.h"
#include "sorn/sorn.h"

namespace {

// The dispatch's rows: the conversion types each converter takes.
const std::vector<std::vector<int>> kRows = {
    {0,63,156},
    {1,107,146},
    {2,55},
    {3,56},
    {4,5,13,14,23,53,168,169,177,178,187,216},
    {6,7,8,72,73,74},
    {9,15,18,60,94,95,115,129,132,149,150,163},
    {10,79,116,125,160},
    {11,80,86,126,144,161},
    {12,162},
    {16},
    {17},
    {19,183},
    {20},
    {21,22,185,186},
    {24,188},
    {25},
    {26,27,30,31,34,35,38,39,42,43,46,47,190,191,194,195,198,199,202,203,206,207,210,211},
    {28,32,36,40,44,48},
    {29,33,37,41,45,49,193,197,201,205,209,213},
    {50},
    {51,52},
    {54},
    {57,58,220,221},
    {59},
    {61,62,224,225},
    {65,122,157,228,288,321},
    {66,101,229,265},
    {67,68,102,103,158,159,230,231,266,267,322,323},
    {69,70,71,130,131},
    {75},
    {76,91,96,109,112,117},
    {77,92,97,110,113,118,240,256,261,275,278,283},
    {78,93,98,111,114,119},
    {81,87,127},
    {82,84},
    {83},
    {85},
    {88,136},
    {89,90},
    {99,263},
    {100,264},
    {104,120,135,300},
    {106},
    {108,273},
    {121,287},
    {123},
    {124,141,142,145,289,306,307,310},
    {128},
    {133,298},
    {134,299},
    {137,139},
    {138},
    {140},
    {143,308},
    {147,312},
    {151,152,154},
    {153},
    {155},
    {164,226,320},
    {170,171,172,235,236,237},
    {175,243,249,291,309,325},
    {176,244,250,292,326},
    {180},
    {181},
    {184},
    {192,196,200,204,208,212},
    {214,215},
    {222},
    {232,233,234},
    {238},
    {241,257,262,276,279,284},
    {245,247},
    {248},
    {251},
    {252},
    {253,254},
    {268},
    {269},
    {270,271},
    {285},
    {286},
    {295,296},
    {301},
    {302,304},
    {305},
    {315,316,318},
    {317},
    {319}
};

// The rows no instruction of a shipped CPU reaches (the README's list, by
// each row's first type): the casts (1, 3, 54, 108, 128, 147), the word
// function of two inputs (0; generation 2: 164), the three-input word
// function of generation 2 (214), the one-input word and INT functions of
// generation 2 (238, 180), the shifts by position (21), the record (25) and
// the PID (61) that take further boolean inputs, the REAL move (83), the
// continuation contact and coil (99, 133), the temporary store and load
// (100, 121), the rows that re-identify the generation-2 numbered MCRs
// (252, 285, 286), its INT function of a length and no output (305) and
// its DINT array move (317). The test sets reach the PID, the record and
// the continuation contact and coil.
const std::set<int> kUnreached = {0,   1,   3,   21,  25,  54,  61,  83,  99,  100, 108, 121,
                                  128, 133, 147, 164, 180, 214, 238, 252, 285, 286, 305, 317};

TEST(ConvertLd2IlRows, TheRowsNoShippedInstructionReachesAreThoseListed) {
  ASSERT_EQ(kRows.size(), 89u);
  std::set<int> carried;
  for (const char* cpu : {"MOX-1", "MOX-1L", "KVQ-2", "KVQ-2L", "KVTC2-R1", "KVTC2-R4",
                          "KVTC2-R1L", "KVTC2-R4L"}) {
    HCpuDefinition* definition = SornGetCpuDefinition(cpu);
    ASSERT_NE(definition, nullptr) << cpu;
    for (const HInstructionDefinition* def : definition->GetInstructionSet()->All())
      if (def->GetLd2IlConversionType() >= 0) carried.insert(def->GetLd2IlConversionType());
  }
  std::set<int> unreached;  // by the row's first type
  for (const std::vector<int>& row : kRows) {
    bool reached = false;
    for (int type : row) reached = reached || carried.count(type) != 0;
    if (!reached) unreached.insert(row.front());
  }
  EXPECT_EQ(unreached, kUnreached);
}

}  // namespace
