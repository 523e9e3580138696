// motion_compiler tests: the JSON files of the drive-object stand-in that
// the host reads and writes: exact program layout, round trip, and the
// refusal of malformed files with their numbered problem, the field (or the
// line and column of a syntax error) and the message naming the file.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "motion_fixtures.h"
#include "axlion/axlionjson.h"

namespace {

using axlion::json::Problem;

// Reads the whole example file into a string. Opening is not checked here: a file that cannot be
// read gives an empty text, which then fails in the caller, as a refusal by ParseDefaults or as a
// pattern that is not found.
std::string ReadExample(const std::string& name) {
  std::ifstream in(std::string(PLC_SOURCE_DIR) + "/examples/motion_compiler/" + name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A statement with values and flags set, a value beside a clear flag
// (Speed), a value 0 beside a set flag (NextStm), and one without drive
// statements.
axlion::CControlProgram SampleProgram() {
  axlion::CControlProgram program;
  auto drives = std::make_shared<axlion::CControlDriveStms>();
  // The arguments carry values only; the flags are set one by one on the returned statement. Here
  // they give axis 2, position -1500, speed 300, G1 = 1 and G4 = 70. SpeedValid stays clear on
  // purpose, so that the value 300 stands beside a clear flag.
  auto d = drives->Add(2, 0, -1500, 300, 1, 0, 0, 70);
  d->AxisValid = d->PositionValid = d->G1Valid = d->G4Valid = d->NextStmValid = true;
  auto s = program.Add(10, 1, 0, drives, 2500, 3, 0, 0, 0, 0, 0);
  s->NumberValid = s->StepOverValid = s->PathSpeedValid = s->M1Valid = true;
  // A null list and an empty list are different states: this statement has no list at all, the
  // next one has a list without entries. The writer and the reader must keep them apart.
  program.Add(0, 0, 0, nullptr, 0, 0, 0, 0, 0, 0, 0);
  program.Add(0, 0, 0, std::make_shared<axlion::CControlDriveStms>(), 0, 0, 0, 0, 0, 0, 0);
  return program;
}

TEST(AxlionJson, WritesTheProgramCompactlyInPropertyOrder) {
  const axlion::CControlProgram program = SampleProgram();
  // A value whose flag is set is written alone, even when it is 0, as NextStm shows. A value other
  // than 0 with a clear flag is followed by that flag as false, as Speed shows. A value 0 with a
  // clear flag, such as G2, is left out together with its flag. A null drive list is left out too,
  // while an empty one appears as [].
  const std::string compact =
      R"([{"Number":10,"StepOver":1,"PathSpeed":2500,"M1":3,"DriveStms":[{"Axis":2,)"
      R"("Position":-1500,"Speed":300,"SpeedValid":false,"G1":1,"G4":70,"NextStm":0}]},{},)"
      R"({"DriveStms":[]}])"
      "\n";
  EXPECT_EQ(axlion::json::WriteProgram(program), compact);
  // The indented layout holds the same fields in the same order as the compact one. An empty
  // object or array stays on one line, and the text ends with a line break.
  const std::string pretty = R"([
  {
    "Number": 10,
    "StepOver": 1,
    "PathSpeed": 2500,
    "M1": 3,
    "DriveStms": [
      {
        "Axis": 2,
        "Position": -1500,
        "Speed": 300,
        "SpeedValid": false,
        "G1": 1,
        "G4": 70,
        "NextStm": 0
      }
    ]
  },
  {},
  {
    "DriveStms": []
  }
]
)";
  EXPECT_EQ(axlion::json::WriteProgram(program, true), pretty);

  // Both layouts must read to the same program, so each is written back compactly and compared
  // with one text. That text already tells a missing drive list from an empty one; the checks on
  // items 2 and 3 confirm it in the objects themselves.
  for (const std::string* text : {&compact, &pretty}) {
    const auto read = axlion::json::ParseProgram(*text);
    // The test stops here on a refusal, because Value is null then and the lines below dereference
    // it.
    ASSERT_TRUE(read) << read.Refused().Message("p.json");
    const auto& back = read.Value();
    EXPECT_EQ(axlion::json::WriteProgram(*back), compact);
    EXPECT_EQ(back->item(2)->DriveStms, nullptr);
    ASSERT_NE(back->item(3)->DriveStms, nullptr);
    EXPECT_EQ(back->item(3)->DriveStms->Count(), 0);
  }
}

// A statement's fields in the full form, in property order, each value
// followed by its flag: the fields given valid with their values, the
// others 0 and not valid.
std::string FullFields(const std::map<std::string, long>& given) {
  std::string text;
  // This list sets the order of the output; the map is used only for lookup, so its own sorting
  // has no effect. A key in the map that is absent here would be dropped silently.
  for (const char* key : {"Number", "StepOver", "DwellTime", "PathSpeed", "M1", "M2", "M3", "D",
                          "SubProg", "LoopCount"}) {
    const auto it = given.find(key);
    const bool valid = it != given.end();
    // Each pair ends with a comma, so the caller has to put another member after the text. Both
    // uses follow it with DriveStms.
    text += "    \"" + std::string(key) + "\": " + std::to_string(valid ? it->second : 0) + ",\n";
    text += "    \"" + std::string(key) + "Valid\": " + (valid ? "true" : "false") + ",\n";
  }
  return text;
}

// The full form, every value and flag written (as earlier versions wrote
// the file), reads to the same program.
TEST(AxlionJson, ReadsTheFullForm) {
  const std::string full =
      "[\n  {\n" + FullFields({{"Number", 10}, {"StepOver", 1}, {"PathSpeed", 2500}, {"M1", 3}}) +
      R"(    "DriveStms": [
      {
        "Axis": 2,
        "AxisValid": true,
        "Position": -1500,
        "PositionValid": true,
        "Speed": 300,
        "SpeedValid": false,
        "G1": 1,
        "G1Valid": true,
        "G2": 0,
        "G2Valid": false,
        "G3": 0,
        "G3Valid": false,
        "G4": 70,
        "G4Valid": true,
        "NextStm": 0,
        "NextStmValid": true
      }
    ]
  },
  {
)" + FullFields({}) +
      R"(    "DriveStms": null
  }
]
)";
  const auto back = axlion::json::ParseProgram(full);
  ASSERT_TRUE(back) << back.Refused().Message("p.json");
  axlion::CControlProgram expected = SampleProgram();
  // The full text holds two statements, the second with a null drive list, so the third sample
  // statement is taken off. The comparison then shows that an explicit null reads like a list left
  // out, and that 0 with a false flag reads like an absent field.
  expected.Remove(3);
  EXPECT_EQ(axlion::json::WriteProgram(*back.Value()), axlion::json::WriteProgram(expected));
}

// Keys are JSON strings: escapes stand for their characters.
TEST(AxlionJson, ReadsEscapedKeysAndBlanksAnywhere) {
  const auto p =
      axlion::json::ParseProgram(" [ {\"Num\\u0062er\" :\t-0 , \"D\\u0056alid\":true}\r\n]\n");
  ASSERT_TRUE(p) << p.Refused().Message("p.json");
  EXPECT_EQ(axlion::json::WriteProgram(*p.Value()), "[{\"Number\":0,\"D\":0}]\n");
}

TEST(AxlionJson, ReadsTheExampleDefaults) {
  const auto read = axlion::json::ParseDefaults(ReadExample("defaults.json"));
  ASSERT_TRUE(read) << read.Refused().Message("defaults.json");
  const auto& d = read.Value();
  EXPECT_EQ(d->PositionLimits.Decimals, 3);
  EXPECT_EQ(d->PositionLimits.Minimum, -99999999);
  EXPECT_EQ(d->SpeedLimits.Decimals, 2);
  EXPECT_EQ(d->AxisNames.LowerBound, 1);
  EXPECT_EQ(d->AxisNames.Names.size(), 6u);
  // Stops the test before Item(2) if the table is too short. Item counts from 1, so this is the
  // entry that the refusal messages call GFunctions[1].
  ASSERT_GE(d->GFunctions->Count(), 2);
  EXPECT_EQ(d->GFunctions->Item(2)->FuncName, "01");
}

// One refusal: the problem's number, the field (empty for the document),
// the place of a syntax error (line, column; 0 for others) and the message.
struct Refusal {
  std::string text;
  Problem number;
  std::string field;
  long line, column;
  std::string message;
};

// Serves the results of both parsers, since the checks do not depend on the type read. The message
// is compared whole, so a change of wording in the library shows up here.
template <class T>
void ExpectRefused(const axlion::json::ReadResult<T>& read, const Refusal& t,
                   const std::string& fileName) {
  SCOPED_TRACE(t.message);
  // A fatal check ends only this helper, so the caller's loop goes on with its next case. It also
  // keeps Refused from being asked of a read that succeeded.
  ASSERT_FALSE(read);
  EXPECT_EQ(read.Value(), nullptr);
  const axlion::json::Refusal& r = read.Refused();
  EXPECT_EQ(r.number, t.number);
  EXPECT_EQ(r.field, t.field);
  EXPECT_EQ(r.line, t.line);
  EXPECT_EQ(r.column, t.column);
  // The file name is passed in only when the message is built; the refusal itself is checked
  // without it.
  EXPECT_EQ(r.Message(fileName), t.message);
}

TEST(AxlionJson, RefusesMalformedDefaultsNamingTheField) {
  const std::string good = ReadExample("defaults.json");
  // Changes the first match only, and the pattern must match the example character for character,
  // blanks included. Realigning or reordering defaults.json can therefore break a case. A pattern
  // that is not found is recorded, and the replace that follows then throws out_of_range.
  auto replace = [&](const std::string& from, const std::string& to) {
    std::string s = good;
    const auto at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return s.replace(at, from.size(), to);
  };
  // The example without one of its top-level members.
  auto without = [&](const std::string& key) {
    std::string s = good;
    const auto at = s.find("\"" + key + "\"");
    EXPECT_NE(at, std::string::npos) << key;
    // The member is renamed instead of cut out, which keeps the JSON well formed: "AxisNames"
    // becomes "xAxisNames". The 2 covers the quotes around the key.
    return s.replace(at, key.size() + 2, "\"x" + key + "\"");
  };
  const std::string kInt64 = "expected an integer from -9223372036854775808 to 9223372036854775807";
  const Refusal cases[] = {
      {"", Problem::kNotJson, "", 1, 1,
       "d.json: (document): not valid JSON: unexpected end of input; expected a value at line 1, "
       "column 1"},
      {"[]", Problem::kExpectedObject, "", 0, 0, "d.json: (document): expected an object"},
      {std::string(100, '['), Problem::kTooDeep, "", 0, 0,
       "d.json: (document): nested deeper than 16 levels"},
      {replace(R"("Decimals": 3})", R"("Decimals": 300})"), Problem::kExpectedInteger,
       "PositionLimits.Decimals", 0, 0,
       "d.json: PositionLimits.Decimals: expected an integer from 0 to 255"},
      {replace(R"("Decimals": 3})", R"("Decimals": 2.5})"), Problem::kExpectedInteger,
       "PositionLimits.Decimals", 0, 0,
       "d.json: PositionLimits.Decimals: expected an integer from 0 to 255"},
      {replace(R"("Minimum": 0,         "Maximum": 254)", R"("Minimum": "0", "Maximum": 254)"),
       Problem::kExpectedInteger, "NumberLimits.Minimum", 0, 0,
       "d.json: NumberLimits.Minimum: " + kInt64},
      {replace(R"("Maximum": 254,)", R"("Maximum": 18446744073709551615,)"),
       Problem::kExpectedInteger, "NumberLimits.Maximum", 0, 0,
       "d.json: NumberLimits.Maximum: " + kInt64},
      {replace(R"("DLimits")", R"("DLimit")"), Problem::kMissing, "DLimits", 0, 0,
       "d.json: DLimits: missing"},
      {replace(R"("DLimits":         {)", R"("DLimits": [], "x": {)"), Problem::kExpectedObject,
       "DLimits", 0, 0, "d.json: DLimits: expected an object"},
      {replace(R"("LowerBound": 1)", R"("LowerBound": true)"), Problem::kExpectedInteger,
       "AxisNames.LowerBound", 0, 0,
       "d.json: AxisNames.LowerBound: expected an integer from -2147483648 to 2147483647"},
      {replace(R"("LowerBound": 1)", R"("LowerBounds": 1)"), Problem::kMissing,
       "AxisNames.LowerBound", 0, 0, "d.json: AxisNames.LowerBound: missing"},
      {replace(R"("Names": [)", R"("Names": "", "x": [)"), Problem::kExpectedArray,
       "AxisNames.Names", 0, 0, "d.json: AxisNames.Names: expected an array"},
      {replace(R"("Y", "Z")", R"("Y", 3)"), Problem::kExpectedString, "AxisNames.Names[2]", 0, 0,
       "d.json: AxisNames.Names[2]: expected a string"},
      {without("AxisNames"), Problem::kMissing, "AxisNames", 0, 0, "d.json: AxisNames: missing"},
      {without("GFunctions"), Problem::kMissing, "GFunctions", 0, 0,
       "d.json: GFunctions: missing"},
      {replace(R"("GFunctions": [)", R"("GFunctions": 1, "x": [)"), Problem::kExpectedArray,
       "GFunctions", 0, 0, "d.json: GFunctions: expected an array"},
      {replace(R"({"FuncName": "01")", R"({"FuncName": 1)"), Problem::kExpectedString,
       "GFunctions[1].FuncName", 0, 0, "d.json: GFunctions[1].FuncName: expected a string"},
      {replace(R"("FuncNo": 17,)", R"()"), Problem::kMissing, "GFunctions[5].FuncNo", 0, 0,
       "d.json: GFunctions[5].FuncNo: missing"},
      {replace(R"("GFunctions": [)", R"("GFunctions": {"a": [)"), Problem::kNotJson, "", 26, 1,
       "d.json: (document): not valid JSON: expected ',' or '}' at line 26, column 1"},
  };
  for (const auto& t : cases) ExpectRefused(axlion::json::ParseDefaults(t.text), t, "d.json");
}

TEST(AxlionJson, RefusesMalformedProgramsNamingTheField) {
  axlion::CControlProgram program;
  auto drives = std::make_shared<axlion::CControlDriveStms>();
  drives->Add(1, 0, 5, 6, 0, 0, 0, 0)->AxisValid = true;
  program.Add(1, 0, 0, drives, 0, 0, 0, 0, 0, 0, 0)->NumberValid = true;
  // The indented form is needed because the patterns below have a blank after the colon, as in
  // "Number": 1, which the compact form does not write.
  const std::string good = axlion::json::WriteProgram(program, true);
  auto replace = [&](const std::string& from, const std::string& to) {
    std::string s = good;
    // There is no check that the pattern was found; a missing one makes replace throw
    // out_of_range, which fails the test.
    return s.replace(s.find(from), from.size(), to);
  };
  const std::string kByte = "expected an integer from 0 to 255";
  // Syntax errors carry a line and column counted from 1 and leave the field empty; errors of
  // content name the field and have 0 for both. In 01 the 0 is already a whole number, so the 1 at
  // column 14 stands where a comma or brace is due. 1e2 is refused although it equals 100, because
  // an integer must be written without fraction or exponent. Ranges differ by field: 256 is too
  // large for Number, 40000 for NextStm, and Axis takes 1 to 6. Flags accept true or false, not 0
  // or 1.
  const Refusal cases[] = {
      {"{}", Problem::kExpectedStatements, "", 0, 0,
       "p.json: (document): expected an array of statements"},
      {"[1]", Problem::kExpectedObject, "[0]", 0, 0, "p.json: [0]: expected an object"},
      {"[", Problem::kNotJson, "", 1, 2,
       "p.json: (document): not valid JSON: unexpected end of input; expected a value at line 1, "
       "column 2"},
      {"[{}]\n x", Problem::kNotJson, "", 2, 2,
       "p.json: (document): not valid JSON: unexpected text after the document at line 2, "
       "column 2"},
      {R"([{"Number" 1}])", Problem::kNotJson, "", 1, 12,
       "p.json: (document): not valid JSON: expected ':' at line 1, column 12"},
      {R"([{"Number": 01}])", Problem::kNotJson, "", 1, 14,
       "p.json: (document): not valid JSON: expected ',' or '}' at line 1, column 14"},
      {R"([{"NumberValid": tru}])", Problem::kNotJson, "", 1, 18,
       "p.json: (document): not valid JSON: invalid literal at line 1, column 18"},
      {"[{\"Num\x01\": 1}]", Problem::kNotJson, "", 1, 8,
       "p.json: (document): not valid JSON: control character in a string at line 1, column 8"},
      {R"([{"Number": 1.5}])", Problem::kExpectedInteger, "[0].Number", 0, 0,
       "p.json: [0].Number: " + kByte},
      {R"([{"Number": 1e2}])", Problem::kExpectedInteger, "[0].Number", 0, 0,
       "p.json: [0].Number: " + kByte},
      {R"([{"Number": 99999999999999999999}])", Problem::kExpectedInteger, "[0].Number", 0, 0,
       "p.json: [0].Number: " + kByte},
      {R"([{"Number": "1"}])", Problem::kExpectedInteger, "[0].Number", 0, 0,
       "p.json: [0].Number: " + kByte},
      {replace(R"("Number": 1,)", R"("Number": 256,)"), Problem::kExpectedInteger, "[0].Number",
       0, 0, "p.json: [0].Number: " + kByte},
      {replace(R"("Number": 1,)", R"("PathSpeed": 2147483648,)"), Problem::kExpectedInteger,
       "[0].PathSpeed", 0, 0,
       "p.json: [0].PathSpeed: expected an integer from -2147483648 to 2147483647"},
      {replace(R"("Number": 1,)", R"("NumberValid": 0,)"), Problem::kExpectedFlag,
       "[0].NumberValid", 0, 0, "p.json: [0].NumberValid: expected true or false"},
      {replace(R"("Axis": 1,)", R"("Axis": -1,)"), Problem::kExpectedInteger,
       "[0].DriveStms[0].Axis", 0, 0, "p.json: [0].DriveStms[0].Axis: expected an integer from 1 to 6"},
      {replace(R"("Axis": 1,)", R"("NextStm": 40000,)"), Problem::kExpectedInteger,
       "[0].DriveStms[0].NextStm", 0, 0,
       "p.json: [0].DriveStms[0].NextStm: expected an integer from -32768 to 32767"},
      {replace(R"("Axis": 1,)", R"("Axes": 1,)"), Problem::kUnknownField,
       "[0].DriveStms[0].Axes", 0, 0, "p.json: [0].DriveStms[0].Axes: unknown field"},
      {replace(R"("Axis": 1,)", R"("AxisValid": 1,)"), Problem::kExpectedFlag,
       "[0].DriveStms[0].AxisValid", 0, 0,
       "p.json: [0].DriveStms[0].AxisValid: expected true or false"},
      {replace(R"("DriveStms": [)", R"("DriveStms": [5, )"), Problem::kExpectedObject,
       "[0].DriveStms[0]", 0, 0, "p.json: [0].DriveStms[0]: expected an object"},
      {replace(R"("DriveStms": [)", R"("DriveStms": 5, "x": [)"), Problem::kExpectedArrayOrNull,
       "[0].DriveStms", 0, 0, "p.json: [0].DriveStms: expected an array or null"},
  };
  // Every text here is judged by the parser alone, and the name p.json serves only for the
  // message; no such file is opened.
  for (const auto& t : cases) ExpectRefused(axlion::json::ParseProgram(t.text), t, "p.json");
}

}  // namespace
