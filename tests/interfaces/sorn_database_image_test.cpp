// Tests of the instruction database's image: the image built beside the
// text is the image of that text, and reads back to the same database as
// the text (every set, CPU and error text compared through the lookups); an
// image of another text, a damaged or cut one is not used; a body made
// wrong by hand is refused or read without reading past its end.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "sorn/instructionset.h"
#include "sorn/sorn.h"

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The names the text declares: its sets, the columns of its set tables
// and its error codes.
struct Declared {
  std::vector<std::string> sets;
  std::set<std::string> columns;
  std::vector<unsigned> errors;
};

Declared Scan(const std::string& text) {
  Declared d;
  std::istringstream in(text);
  std::string line, section;
  bool header = false;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string first;
    if (!(words >> first) || first[0] == '#') continue;
    if (first[0] == '[') {
      section = first.substr(1);
      header = true;
      std::string name;
      if (section == "set" && words >> name) d.sets.push_back(name);
      continue;
    }
    if (header) {
      header = false;
      if (section == "set" || section == "add")
        for (std::string c = first; !c.empty(); c.clear(), words >> c) d.columns.insert(c);
      continue;
    }
    if (section == "errors]") d.errors.push_back(static_cast<unsigned>(std::stoul(first, nullptr, 0)));
  }
  return d;
}

std::string Operand(const HOperandDetails* o) {
  std::ostringstream s;
  s << o->GetDataType() << ' ' << o->RequiresFlow() << o->ArrayLengthCheckBasedOnLen()
    << o->CanBeConstant() << o->MustBeConstant() << o->CanBeIndirect()
    << o->ArrayLengthCheckBasedOnBitLen() << o->IsDiscreteOnly() << o->IsNonDiscreteOnly()
    << o->IsVirtual() << o->IsRequired() << o->IsVarInOut() << o->CanBeFlow()
    << o->ArrayLengthSevenCheck() << " '" << o->GetIdentifier() << "' " << o->GetConstantCheck()
    << " '" << o->GetEnumSubType() << "' " << o->GetInvalidRegion() << ' '
    << o->IsLengthMultiplerRequired() << ' ' << o->ArrayLengthCheckBasedOnParam() << ' '
    << o->GetLength() << " '" << o->m_structureTypeName << "' " << o->m_sizeReference << ' '
    << o->m_parameterLength << " '" << o->m_typeGUID << "' " << int{o->m_passingMode};
  return s.str();
}

// The loaded database as its lookups show it, one line per item.
std::string Listing(const Declared& d) {
  std::ostringstream s;
  for (HCpuDefinition* c : SornAllCpuDefinitions())
    s << "cpu " << c->GetName().str() << ' ' << c->GetPlcType() << ' ' << c->GetRackCode() << ' '
      << c->GetMaxPdtFileSize() << ' ' << c->IsForTests() << ' ' << c->GetDbFilename().str()
      << '\n';
  for (unsigned code : d.errors) {
    bool found = false;
    const std::string text = sorn::ErrorText(code, found);
    s << "error " << code << ' ' << found << " '" << text << "'\n";
  }
  for (const std::string& name : d.sets) {
    HInstructionSet* set = SornGetInstructionSetByName(name.c_str());
    if (!set) {
      s << "<no set " << name << ">\n";
      continue;
    }
    s << "set " << name << ' ' << set->GetGeneration() << '\n';
    for (const HInstructionDefinition* def : set->All()) {
      s << def->GetInstID() << " '" << def->Mnemonic() << "' " << def->GetBinaryCode() << ' '
        << def->GetGroupNumber() << ' ' << def->GetTimerType() << ' ' << def->GetProxyRule() << ' '
        << def->GetComplexType() << ' ' << def->GetILInstrId() << ' ' << def->GetIlDirectVersion()
        << ' ' << def->GetIlAccumulatorVersion() << ' ' << def->GetIlNestedVersion() << ' '
        << def->GetLd2IlConversionType() << ' ' << def->GetStackEffect() << ' '
        << def->GetAccumulatorEffect() << ' ' << def->GetInstructionClass() << ' '
        << def->GetDataType() << ' ' << def->GetInstanceSize() << ' ' << def->IsFunction()
        << def->IsFunctionBlock() << def->InstructionHasEnoFlowOutput()
        << def->InstructionHasNonEnoFlowOutput() << '\n';
      for (int i = 0; i < def->GetInputOperandCount(); ++i)
        s << "  in " << Operand(def->GetInputOperandDetails(i)) << '\n';
      for (int i = 0; i < def->GetOutputOperandCount(); ++i)
        s << "  out " << Operand(def->GetOutputOperandDetails(i)) << '\n';
      for (const std::string& column : d.columns)
        if (const char* v = def->GetAttribute(column.c_str())) s << "  " << column << '=' << v << '\n';
    }
  }
  return s.str();
}

class DatabaseImage : public ::testing::Test {
 protected:
  void SetUp() override {
    text_ = Slurp(sorn::DefaultDatabasePath());
    ASSERT_FALSE(text_.empty());
    ASSERT_EQ(sorn::MakeDatabaseImage(text_, "text", &image_).Message(), "");
  }
  void TearDown() override {
    EXPECT_EQ(sorn::LoadDatabaseFile(sorn::DefaultDatabasePath()).Message(), "");
  }
  std::string text_, image_;
};

TEST_F(DatabaseImage, BuiltImageIsTheImageOfTheTextAndReadsAsTheText) {
  EXPECT_TRUE(Slurp(sorn::DefaultDatabaseImagePath()) == image_)
      << sorn::DefaultDatabaseImagePath() << " is not the image of "
      << sorn::DefaultDatabasePath();
  const Declared declared = Scan(text_);
  ASSERT_GE(declared.sets.size(), 10u);
  ASSERT_GE(declared.errors.size(), 50u);
  ASSERT_TRUE(declared.columns.count("ilcall"));
  ASSERT_EQ(sorn::LoadDatabaseText(text_, "text").Message(), "");
  const std::string fromText = Listing(declared);
  ASSERT_EQ(sorn::LoadDatabaseImage(image_, text_).Message(), "");
  const std::string fromImage = Listing(declared);
  EXPECT_EQ(fromText.find("<no set "), std::string::npos);
  EXPECT_GT(fromText.size(), 50000u);
  EXPECT_TRUE(fromText == fromImage) << "the image reads otherwise than its text";
  // A definition retyped by a compile stays changed in its set alone.
  HInstructionDefinition* def = nullptr;
  ASSERT_TRUE(SornGetInstructionSetByName("moxlist")->QueryByID(7, def));
  ASSERT_GT(def->GetInputOperandCount(), 0);
  def->GetInputOperandDetails(0)->SetDataType(static_cast<EDataType>(99));
  HInstructionDefinition* other = nullptr;
  ASSERT_TRUE(SornGetInstructionSetByName("moxinstr")->QueryByID(7, other));
  EXPECT_NE(other->GetInputOperandDetails(0)->GetDataType(), 99);
}

TEST_F(DatabaseImage, ImageOfAnotherTextOrDamagedIsRefusedAndTheDatabaseStays) {
  ASSERT_EQ(sorn::LoadDatabaseText(
                "[cpus]\nname plc_type db\nONE 1 s\n[set s generation=3]\nid mnemonic\n1 A\n", "t")
                .Message(),
            "");
  std::string flipped = image_;
  flipped[flipped.size() / 2] ^= 0x20;
  std::string version = image_;
  version[8] ^= 1;
  const struct {
    std::string image, text, why;
  } cases[] = {
      {image_, text_ + "#\n", "another text"},
      {image_, text_.substr(0, text_.size() - 1) + "\t", "another text"},
      {flipped, text_, "damaged"},
      {image_.substr(0, image_.size() - 1), text_, "cut"},
      {image_ + "x", text_, "too long"},
      {image_.substr(0, 20), text_, "not a database image"},
      {"", text_, "not a database image"},
      {text_, text_, "not a database image"},
      {version, text_, "another version"},
  };
  for (const auto& c : cases) {
    const platform::DataFileResult loaded = sorn::LoadDatabaseImage(c.image, c.text);
    EXPECT_FALSE(loaded) << c.why;
    EXPECT_NE(loaded.text.find(c.why), std::string::npos) << loaded.text;
    // An image is no text: its refusal names no file and no line.
    EXPECT_EQ(loaded.Message(), loaded.text);
  }
  EXPECT_NE(SornGetCpuDefinition("ONE"), nullptr) << "a refused image changed the database";
}

// A mnemonic is found in any case as the lowest id that has it, from the
// text and from the image alike, before and without making the set's
// definitions; one unknown to the set is not found.
TEST_F(DatabaseImage, MnemonicsFindTheLowestIdOfTextAndImage) {
  const Declared declared = Scan(text_);
  auto upper = [](std::string m) {
    for (char& c : m) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return m;
  };
  ASSERT_EQ(sorn::LoadDatabaseText(text_, "text").Message(), "");
  std::vector<std::map<std::string, MoxInstrId>> want;
  for (const std::string& name : declared.sets) {
    std::map<std::string, MoxInstrId> lowest;
    for (const HInstructionDefinition* def : SornGetInstructionSetByName(name.c_str())->All())
      lowest.emplace(upper(def->Mnemonic()), def->GetInstID());
    want.push_back(lowest);
  }
  // Two ids of one mnemonic, in two cases: the lower id is found.
  const std::string twice =
      "[cpus]\nname plc_type db\nONE 1 s\n[set s generation=3]\nid mnemonic\n9 Add\n4 ADD\n7 sub\n";
  std::string twiceImage;
  ASSERT_EQ(sorn::MakeDatabaseImage(twice, "twice", &twiceImage).Message(), "");
  for (const bool fromImage : {false, true}) {
    ASSERT_EQ((fromImage ? sorn::LoadDatabaseImage(twiceImage, twice)
                         : sorn::LoadDatabaseText(twice, "twice"))
                  .Message(),
              "");
    const HInstructionSet* set = SornGetInstructionSetByName("s");
    EXPECT_EQ(set->IdOfMnemonic("ADD"), 4) << fromImage;
    EXPECT_EQ(set->IdOfMnemonic("SUB"), 7) << fromImage;
    EXPECT_EQ(set->IdOfMnemonic("sub"), -1) << "upper case is asked for";
  }
  ASSERT_EQ(sorn::LoadDatabaseText(text_, "text").Message(), "");
  for (const bool fromImage : {false, true}) {
    SCOPED_TRACE(fromImage ? "image" : "text");
    ASSERT_EQ((fromImage ? sorn::LoadDatabaseImage(image_, text_)
                         : sorn::LoadDatabaseText(text_, "text"))
                  .Message(),
              "");
    for (std::size_t i = 0; i < declared.sets.size(); ++i) {
      const HInstructionSet* set = SornGetInstructionSetByName(declared.sets[i].c_str());
      for (const auto& [mnemonic, id] : want[i]) {
        ASSERT_EQ(set->IdOfMnemonic(mnemonic), id) << declared.sets[i] << ' ' << mnemonic;
        HInstructionDefinition* def = nullptr;
        ASSERT_TRUE(set->QueryByID(id, def));
        EXPECT_EQ(upper(def->Mnemonic()), mnemonic);
      }
      EXPECT_EQ(set->IdOfMnemonic("NO SUCH MNEMONIC"), -1);
      EXPECT_EQ(set->IdOfMnemonic(""), want[i].count("") ? want[i].at("") : -1);
    }
  }
}

// Bodies made wrong by hand, sealed so that the hash passes: each is
// refused or read, and every set it names is made, without reading past
// the image (the sanitizers watch).
TEST_F(DatabaseImage, SealedDamagedBodiesReadWithinTheImage) {
  const std::size_t header = 40;
  ASSERT_GT(image_.size(), header + 1000);
  const Declared declared = Scan(text_);
  std::vector<std::string> bodies;
  for (std::size_t cut = header; cut < image_.size(); cut += 997) bodies.push_back(image_.substr(0, cut));
  for (std::size_t at = header; at < image_.size(); at += 1499) {
    for (unsigned char value : {0x00, 0x7F, 0xFF}) {
      std::string b = image_;
      b[at] = static_cast<char>(value);
      bodies.push_back(b);
    }
  }
  int read = 0;
  for (const std::string& b : bodies) {
    if (!sorn::LoadDatabaseImage(sorn::SealDatabaseImage(b), text_)) continue;
    ++read;
    for (const std::string& name : declared.sets)
      if (HInstructionSet* set = SornGetInstructionSetByName(name.c_str())) (void)set->All();
  }
  EXPECT_GT(read, 0);
}

}  // namespace
