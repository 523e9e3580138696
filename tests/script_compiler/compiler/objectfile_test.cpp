// script_compiler tests: the object file a whole compile writes, byte for
// byte for a small source, its checksum, the tables of a larger source and
// the debug section.
#include <cstring>
#include <map>
#include <random>
#include <regex>

#include "compiler/compilefixture.h"

#include "base/heap_test_access.h"
#include "base/msgid.h"
#include "objfile/objwriter.h"

namespace pvrc::testing {
namespace {

class ObjectFileTest : public CompileTest {
 protected:
  std::vector<uint8_t> image() const { return {bytes_.begin(), bytes_.end()}; }
};

struct Bytes {
  std::vector<uint8_t> b;
  Bytes& u8(uint8_t v) {
    b.push_back(v);
    return *this;
  }
  Bytes& u16(uint16_t v) { return u8(uint8_t(v)).u8(uint8_t(v >> 8)); }
  Bytes& u32(uint32_t v) { return u16(uint16_t(v)).u16(uint16_t(v >> 16)); }
  Bytes& text(const char* s) {
    for (; *s; ++s) u8(uint8_t(*s));
    return *this;
  }
  Bytes& name(const char* s) { return u8(uint8_t(std::strlen(s))).u8(0).text(s); }
  Bytes& zeros(std::size_t n) {
    b.insert(b.end(), n, 0);
    return *this;
  }
  void put16(std::size_t at, uint16_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
  }
  void put32(std::size_t at, uint32_t v) {
    put16(at, uint16_t(v));
    put16(at + 2, uint16_t(v >> 16));
  }
};

TEST_F(ObjectFileTest, SmallProgramByteForByte) {
  ASSERT_TRUE(compile("number n;\nprogram n = 1; endprogram\n", pvrc::kFlagNoChecksum)) << dump();
  Bytes h;
  h.u16(0x4F48).u16(0xC9F3).text("v3.99.002").zeros(3).text("script_compiler object writer");
  h.zeros(96 - h.b.size());
  h.u16(256).u16(1).u16(665).u16(0).u32(1).u16(0).u16(0).u32(0).u16(1).u16(0).u32(256);
  h.zeros(256 - h.b.size());
  h.b[152] = 0x48;  // opcodes 3 and 6
  // Code: one block of two actions, then the empty open block.
  h.u16(2);
  h.u16(6).u16(2).u8(5).u16(0).u8(7).u32(1);  // n = 1 (fix-up of the number index at 263)
  h.u16(3).u16(0);
  h.u16(0);
  h.put32(128, uint32_t(h.b.size()));  // variants: the three system variables
  h.u16(3).u16(0).u16(0xFFFF).u16(0).u16(0xFFFF).u16(9).u16(0xFFFF);
  h.put32(124, uint32_t(h.b.size()));  // strings
  h.u16(0).u16(0);
  h.put32(132, uint32_t(h.b.size()));  // externs
  h.u16(3).u8(1).u16(0).name("LAST_RESULT").u8(1).u16(1).name("NOTHING").u8(1).u16(2).name("Err");
  h.put32(136, uint32_t(h.b.size()));  // prototypes: program, the string loader
  h.u16(2).u8(0x0A).u8(8).u8(0).u8(0).name("program").u16(0).u16(0).u8(0x04);
  h.put32(140, uint32_t(h.b.size()));  // typedefs
  h.u16(0);
  h.put32(144, uint32_t(h.b.size()));  // fix-ups
  h.u16(1).u8(3).u32(263);
  h.put32(216, uint32_t(h.b.size()));  // block table
  h.u32(256);
  EXPECT_EQ(image(), h.b);
}

TEST_F(ObjectFileTest, ChecksumCoversTheWholeFile) {
  ASSERT_TRUE(compile("number n;\nprogram n = 1; endprogram\n")) << dump();
  std::vector<uint8_t> img = image();
  EXPECT_EQ(u16(108), 0x1234);
  EXPECT_EQ(u32(112), objfile::ActionFile::checksum(img.data(), img.size()));
}

TEST_F(ObjectFileTest, TablesOfALargerSource) {
  ASSERT_TRUE(
      compile("typedef P begin number x; string s[8]; end;\n"
              "export number e; external string es; P p; string buf[40], t;\n"
              "prototype K.Beep(number, BYREF string);\n"
              "export prototype number Api(number);\n"
              "prototype void Local(string);\n"
              "function number Api(a) begin Local(\"x\"); return a; end;\n"
              "function Local(s) begin K.Beep(1, t); end;\n"
              "program Api(2); endprogram\n",
              pvrc::kFlagNoChecksum))
      << dump();
  // Externs: LAST_RESULT, NOTHING, Err, e (number 0), es (string 0).
  std::size_t x = u32(132);
  EXPECT_EQ(u16(x), 5);
  std::size_t p = x + 2 + 16 + 12 + 8;
  EXPECT_EQ(uint8_t(bytes_[p]), 3);
  EXPECT_EQ(u16(p + 1), 0);
  EXPECT_EQ(std::string(&bytes_[p + 5], 1), "e");
  p += 6;
  EXPECT_EQ(uint8_t(bytes_[p]), 2);
  EXPECT_EQ(std::string(&bytes_[p + 5], 2), "es");
  // Strings: es, buf (sized 40), t.
  std::size_t s = u32(124);
  EXPECT_EQ(u16(s), 3);
  EXPECT_EQ(u16(s + 2), 1);
  EXPECT_EQ(u16(s + 4), 1);
  EXPECT_EQ(u16(s + 6), 40);
  // Variants: system variables, then p (structure: code 9, typedef 0).
  std::size_t v = u32(128);
  EXPECT_EQ(u16(v), 4);
  EXPECT_EQ(u16(v + 14), 9);
  EXPECT_EQ(u16(v + 16), 0);
  // Prototypes: program, loader, K.Beep, Api, Local.
  std::size_t r = u32(136);
  EXPECT_EQ(u16(r), 5);
  r += 2 + 17 + 1;
  Bytes beep;
  beep.u8(0x01).u8(4).u8(1).u8(0).text("K").name("Beep").u16(0xFFFF).u16(2).u8(4).u8(6).u8(0).u8(2);
  EXPECT_EQ(
      std::vector<uint8_t>(bytes_.begin() + long(r), bytes_.begin() + long(r + beep.b.size())),
      beep.b);
  r += beep.b.size();
  // Api: exported and external, defined in block 0, one number parameter.
  Bytes api;
  api.u8(0x0A).u8(4).u8(0).u8(0).name("Api").u16(0).u16(1).u8(4).u8(6);
  EXPECT_EQ(std::vector<uint8_t>(bytes_.begin() + long(r), bytes_.begin() + long(r + api.b.size())),
            api.b);
  r += api.b.size();
  // Local: a plain script function defined in block 1.
  Bytes local;
  local.u8(0x02).u8(8).u8(0).u8(0).u8(0).u8(0).u16(1).u16(1).u8(0).u8(5);
  EXPECT_EQ(
      std::vector<uint8_t>(bytes_.begin() + long(r), bytes_.begin() + long(r + local.b.size())),
      local.b);
  // Typedef P: fields x (number, size 1) and s (string, size 8).
  std::size_t t = u32(140);
  Bytes td;
  td.u16(1).name("P").u16(2).u8(4).u16(1).name("x").u8(0).u16(8).name("s");
  EXPECT_EQ(std::vector<uint8_t>(bytes_.begin() + long(t), bytes_.begin() + long(t + td.b.size())),
            td.b);
  // Three blocks: Api, Local, the main program.
  EXPECT_EQ(u16(98), 3);
  EXPECT_EQ(
      code(),
      "34(#29) 33[4]('x') 39() 35(ln1) 38() | 34(#26) 32[2](#1,s2) 36() 38() | 33[3](#2) 3()");
}

TEST_F(ObjectFileTest, DebugSectionWithFunctionsLinesAndNames) {
  ASSERT_TRUE(
      compile("number g; string gs;\nprototype void F(number);\n"
              "function F(a) string loc; begin\n  loc = \"x\"; a = 1;\n  a = 2;\nend;\n"
              "program\n  F(1);\nendprogram\n",
              pvrc::kFlagDebug | pvrc::kFlagNoChecksum))
      << dump();
  std::size_t d = u32(148);
  ASSERT_NE(d, 0u);
  std::size_t p = d;
  auto str = [&]() {
    uint16_t n = u16(p);
    std::string s(&bytes_[p + 2], n);
    p += 2 + n;
    return s;
  };
  ASSERT_EQ(u16(p), 1);
  p += 2;
  EXPECT_EQ(str(), path("main.rul"));
  // Globals: numbers g, strings gs, variants the three system variables.
  EXPECT_EQ(u16(p), 1);
  p += 2;
  EXPECT_EQ(str(), "g");
  EXPECT_EQ(u16(p), 1);
  p += 2;
  EXPECT_EQ(str(), "gs");
  EXPECT_EQ(u16(p), 3);
  p += 2;
  EXPECT_EQ(str(), "LAST_RESULT");
  str();
  str();
  // Function records: F, then program.
  ASSERT_EQ(u16(p), 2);
  p += 2;
  EXPECT_EQ(str(), "F");
  EXPECT_EQ(u16(p), 1);  // a
  p += 2;
  EXPECT_EQ(str(), "a");
  EXPECT_EQ(u16(p), 1);  // loc
  p += 2;
  EXPECT_EQ(str(), "loc");
  EXPECT_EQ(u16(p), 0);
  p += 2;
  // Two statements on line 4 keep one entry; line 5 the third action.
  ASSERT_EQ(u16(p), 2);
  p += 2;
  EXPECT_EQ(u16(p + 2), 4);
  EXPECT_EQ(u32(p + 4), 1u);
  EXPECT_EQ(u16(p + 10), 5);
  EXPECT_EQ(u32(p + 12), 3u);
  p += 16;
  EXPECT_EQ(str(), "program");
}

// The debug section's line field is 16 bits: a statement past line 65535
// is entered as 65535 (never as its line's low 16 bits), while a
// diagnostic there names the true line.
TEST_F(ObjectFileTest, DebugLinesPast65535StopThere) {
  std::string source = "number n;\nprogram\n  n = 1;\n";  // the statement on line 3
  source += std::string(70000 - 4, '\n');
  source += "  n = 2;\n";                                // line 70000
  ASSERT_TRUE(compile(source + "endprogram\n", pvrc::kFlagDebug | pvrc::kFlagNoChecksum)) << dump();
  // The section: one file name, the global names, then the program's record.
  std::size_t p = u32(148);
  auto skipnames = [&] {
    uint16_t n = u16(p);
    p += 2;
    for (uint16_t i = 0; i < n; ++i) p += 2 + u16(p);
  };
  skipnames();                                        // files
  for (int list = 0; list < 3; ++list) skipnames();  // global numbers, strings, variants
  ASSERT_EQ(u16(p), 1);                              // one record: the program
  p += 2;
  p += 2 + u16(p);                                   // its name
  for (int list = 0; list < 3; ++list) skipnames();  // its locals
  std::vector<uint16_t> lines;
  for (uint16_t i = 0, n = u16(p); i < n; ++i) lines.push_back(u16(p + 2 + 8u * i + 2));
  EXPECT_EQ(lines, (std::vector<uint16_t>{3, 65535}));

  // An error there is reported at its own line.
  EXPECT_FALSE(compile(source + "  n = x;\nendprogram\n"));
  ASSERT_EQ(ids(), std::vector<int>{msg::kUndefinedIdentifier}) << dump();
  EXPECT_EQ(messages()[0].line, 70001);
}

// The debug section's name lists stand by position: the k-th name of a
// class is the k-th slot of that class, temporaries' slots included. A
// generated sweep of globals declared before and after the program and
// between functions, locals beside temporaries of numbers (comparisons)
// and strings (concatenations), each variable given a value of its own
// once declared: the slot the code stores each value in holds that
// variable's name.
TEST_F(ObjectFileTest, DebugNamesStandAtTheSlotsTheCodeUses) {
  std::mt19937 rng(4620);
  auto chance = [&](int percent) { return static_cast<int>(rng() % 100) < percent; };
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int next = 0;                            // the number of the next variable
    std::map<std::string, std::string> owner;  // variable -> "" (global) or its function
    std::vector<std::string> globals;          // declared so far
    std::string source = "prototype F1();\nprototype F2();\n";
    auto declare = [&](const std::string& function, std::vector<std::string>& into) {
      std::string decl;
      for (int n = static_cast<int>(rng() % 3); n > 0; --n) {
        const bool number = chance(50);
        const std::string name = (number ? "n" : "s") + std::to_string(++next);
        decl += number ? "number " + name + ";\n" : "STRING " + name + "[12];\n";
        owner[name] = function;
        into.push_back(name);
      }
      return decl;
    };
    // A statement using a temporary of each class, between the stores.
    auto temporaries = [&](const std::string& number, const std::string& text) {
      std::string code;
      if (chance(60)) code += "  " + number + " = (" + number + " > 1) + (" + number + " < 2);\n";
      if (chance(60)) code += "  " + text + " = " + text + " + \"x\" + " + text + ";\n";
      return code;
    };
    auto stores = [&](const std::vector<std::string>& names, const std::string& number,
                      const std::string& text) {
      std::string code = temporaries(number, text);
      for (const std::string& name : names) {
        code += name[0] == 'n' ? "  " + name + " = " + std::to_string(1000 + std::stoi(name.substr(1))) + ";\n"
                               : "  " + name + " = \"" + name + "\";\n";
        code += temporaries(number, text);
      }
      return code;
    };
    source += "number base;\nSTRING text[40];\n";
    source += declare("", globals);
    source += "program\n" + stores(globals, "base", "text") + "  F1();\n  F2();\nendprogram\n";
    for (const char* function : {"F1", "F2"}) {
      source += declare("", globals);
      std::vector<std::string> locals;
      const std::string decl = declare(function, locals);
      source += std::string("function ") + function + "()\n" + decl + "  number lbase;\n  STRING ltext[40];\nbegin\n";
      std::vector<std::string> all = locals;
      all.insert(all.end(), globals.begin(), globals.end());
      std::shuffle(all.begin(), all.end(), rng);
      source += stores(all, "lbase", "ltext") + "end;\n";
    }
    ASSERT_TRUE(compile(source, pvrc::kFlagDebug | pvrc::kFlagNoChecksum)) << source << dump();

    // The name lists: the globals', then each function's by name.
    using Lists = std::vector<std::vector<std::string>>;  // numbers, strings, variants
    std::map<std::string, Lists> lists;
    std::size_t p = u32(148);
    auto str = [&] {
      const uint16_t n = u16(p);
      std::string s(&bytes_.at(p + 2), n);
      p += 2 + n;
      return s;
    };
    auto list = [&] {
      std::vector<std::string> names(u16(p));
      p += 2;
      for (auto& n : names) n = str();
      return names;
    };
    auto three = [&] {
      Lists l;
      for (int c = 0; c < 3; ++c) l.push_back(list());
      return l;
    };
    list();  // the files
    lists[""] = three();
    const uint16_t functions = u16(p);
    p += 2;
    for (uint16_t k = 0; k < functions; ++k) {
      const std::string name = str();
      lists[name] = three();
      p += 2 + 8u * u16(p);  // the line table
    }
    // Every store "CLASS[l]INDEX,VALUE" of the code: globals 0-based,
    // locals 1-based.
    const std::string code = this->code();
    const std::regex store(R"(\((l?)([ns])(\d+),(?:#(\d+)|'([ns]\d+)')\))");
    std::map<std::string, int> found;
    for (std::sregex_iterator m(code.begin(), code.end(), store), end; m != end; ++m) {
      const std::string name = (*m)[4].matched ? "n" + std::to_string(std::stoi((*m)[4]) - 1000)
                                               : (*m)[5].str();
      if (!owner.count(name)) continue;
      SCOPED_TRACE(name + " in " + m->str());
      const bool local = (*m)[1].matched && (*m)[1].length() > 0;
      EXPECT_EQ(local, !owner[name].empty());
      EXPECT_EQ((*m)[2].str(), name.substr(0, 1));
      const auto& names = lists[owner[name]][name[0] == 'n' ? 0 : 1];
      const std::size_t at = std::stoul((*m)[3]) - (local ? 1 : 0);
      ASSERT_LT(at, names.size());
      EXPECT_EQ(names[at], name);
      ++found[name];
    }
    for (const auto& [name, function] : owner) EXPECT_GT(found[name], 0) << name;
  }
}

TEST_F(ObjectFileTest, NoObjectFileAfterErrorsOrWhenStopped) {
  std::string obj = path("main.obs");
  EXPECT_FALSE(compile("number n;\nprogram n = x; endprogram\n"));
  EXPECT_FALSE(std::filesystem::exists(obj));
  // A source that cannot be opened.
  messages().clear();
  EXPECT_EQ(PvrcCompile(nullptr, path("missing.rul").c_str(), obj.c_str(), 0), 1);
  EXPECT_EQ(ids(), std::vector<int>{msg::kCannotOpenSource});
  EXPECT_FALSE(std::filesystem::exists(obj));
  // An object file that cannot be created.
  std::string src = path("ok.rul");
  std::ofstream(src) << "program endprogram\n";
  messages().clear();
  EXPECT_EQ(PvrcCompile(nullptr, src.c_str(), path("no/such/dir/x.obs").c_str(), 0), 1);
  EXPECT_EQ(ids(), std::vector<int>{msg::kCannotOpenObject});
}

// 8503, 8504 and 8511 name the file they could not open, with the
// system's reason (issue 27 item 4).
TEST_F(ObjectFileTest, FilesThatCannotBeOpenedAreNamed) {
  std::string src = path("ok.rul");
  std::ofstream(src) << "#include \"absent.rh\"\nprogram endprogram\n";
  struct Case {
    std::string source, object;
    int id;
    std::string file, text;
    int line;
  } cases[] = {
      {path("missing.rul"), path("a.obs"), msg::kCannotOpenSource, path("missing.rul"),
       "无法打开脚本输入文件: No such file or directory", 0},
      {src, path("no/such/dir/x.obs"), msg::kCannotOpenObject, path("no/such/dir/x.obs"),
       "无法打开 .obs 输出文件: No such file or directory", 0},
      {src, src, msg::kCannotOpenObject, src,
       "无法打开 .obs 输出文件: the object file would replace the source file", 0},
      {src, path("a.obs"), msg::kCannotOpenInclude, src,
       "'absent.rh' : 无法打开包括文件: No such file or directory", 1},
  };
  for (const Case& c : cases) {
    messages().clear();
    EXPECT_EQ(PvrcCompile(nullptr, c.source.c_str(), c.object.c_str(), 0), 1);
    ASSERT_EQ(messages().size(), 1u) << c.text;
    EXPECT_EQ(messages()[0].id, c.id);
    EXPECT_EQ(messages()[0].file, c.file);
    EXPECT_EQ(messages()[0].text, c.text);
    EXPECT_EQ(messages()[0].line, c.line);
  }
  // Flags bit 7 keeps the file in the text.
  messages().clear();
  PvrcCompile(nullptr, path("missing.rul").c_str(), path("a.obs").c_str(),
              PVRC_FLAG_FATAL_NO_POSITION);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0].file, "<null>");
  EXPECT_EQ(messages()[0].text,
            "'" + path("missing.rul") + "' : 无法打开脚本输入文件: No such file or directory");
}

// Issue 21 item 14: the compiler's records come from the private heap, so
// running out of it is the fatal 8506 (not the internal error 9001), and
// the compile so ended leaves no object, empty or not, and no temporary.
TEST_F(ObjectFileTest, ExhaustedHeapIsOutOfMemoryAndLeavesNoObject) {
  std::string text = "number n;\nprogram\n";
  for (int i = 0; i < 200; ++i) text += "n = " + std::to_string(i) + " + n * 2;\n";
  text += "endprogram\n";
  ASSERT_TRUE(compile(text)) << dump();
  const size_t needed = HeapTestAccess::used();  // the records of that compile
  ASSERT_GT(needed, 1000u);
  std::string src = path("main.rul"), obj = path("main.obs");
  for (size_t cap : {size_t{1}, needed / 4, needed * 3 / 4}) {
    std::filesystem::remove(obj);
    messages().clear();
    HeapTestAccess::setcap(cap);
    // The refused record ends the compile as an exception does (result 0).
    EXPECT_EQ(PvrcCompile(nullptr, src.c_str(), obj.c_str(), 0), 0) << cap;
    EXPECT_EQ(ids(), std::vector<int>{msg::kOutOfMemory}) << cap << "\n" << dump();
    HeapTestAccess::setcap(0);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1) << cap;
  }
  ASSERT_TRUE(compile(text)) << dump();  // the next compile is whole again
}

// A function longer than the stretch of the object the writer holds: its
// length and its block's action count are patched where the file holds
// them, and the checksum counts the patched bytes. An object written after
// a larger one (in room that one left) is byte for byte what it was before,
// and the linker reads the long object back whole.
TEST_F(ObjectFileTest, LongFunctionIsPatchedInTheFile) {
  auto source = [](int statements) {
    std::string s = "prototype number F(number);\nfunction number F(k) begin\n";
    for (int i = 0; i < statements; ++i) s += "k = k * 3 + 1;\n";
    return s + "return k; end;\nprogram F(1); endprogram\n";
  };
  // The code of one and of two statements: the entry's length, and the
  // text of one statement's actions.
  auto split = [](const std::string& code) {
    std::smatch m;
    EXPECT_TRUE(std::regex_search(code, m, std::regex("^34\\(#([0-9]+)\\)"))) << code;
    return std::make_pair(std::stoul(m[1].str()), m.suffix().str());
  };
  ASSERT_TRUE(compile(source(1))) << dump();
  auto [one, rest1] = split(code());
  std::vector<uint8_t> small = image();
  ASSERT_TRUE(compile(source(2))) << dump();
  auto [two, rest2] = split(code());
  std::size_t at = 0;
  while (at < rest1.size() && rest1[at] == rest2[at]) ++at;
  const std::string statement = rest2.substr(at, rest2.size() - rest1.size());
  ASSERT_FALSE(statement.empty());

  const int n = 4000;
  ASSERT_TRUE(compile(source(n))) << dump();
  ASSERT_GT(bytes_.size(), 65536u);
  std::string expected = rest1.substr(0, at);
  for (int i = 1; i < n; ++i) expected += statement;
  expected += rest1.substr(at);
  auto [length, rest] = split(code());
  EXPECT_EQ(length, one + (n - 1) * (two - one));
  EXPECT_TRUE(rest == expected);
  std::vector<uint8_t> large = image();
  EXPECT_EQ(u32(112), objfile::ActionFile::checksum(large.data(), large.size()));

  std::string object = path("long.obs");
  std::filesystem::copy_file(path("main.obs"), object);
  ASSERT_TRUE(compile(source(1))) << dump();
  EXPECT_EQ(image(), small);
  ASSERT_TRUE(compile(source(n))) << dump();
  EXPECT_EQ(image(), large);

  messages().clear();
  std::string linked = path("long.pvx");
  EXPECT_EQ(PvrcLink(nullptr, object.c_str(), linked.c_str(), 0), 1);
  EXPECT_TRUE(messages().empty()) << dump();
  EXPECT_TRUE(std::filesystem::exists(linked));
}

TEST_F(ObjectFileTest, EmptyProgramAndVersionMacro) {
  ASSERT_TRUE(
      compile("#if _PARVSCRIPT_VER >= 0\nprogram endprogram\n#endif\n", pvrc::kFlagNoChecksum));
  EXPECT_EQ(code(), "3()");
  // A source with no main program holds no action.
  ASSERT_TRUE(compile("number n;\n", pvrc::kFlagNoChecksum));
  EXPECT_EQ(u16(98), 0);
  EXPECT_EQ(u16(256), 0);
}

// A function's variable is written as -100 - its number in a signed 16-bit
// operand: number 32,668 is the last that fits (-32768). One more of a
// class, a declared one or a temporary, is the fatal 8520 at its line, and
// no object is written: it would read as a positive operand, a global.
TEST_F(ObjectFileTest, LocalsStopWhereTheirOperandStillFits) {
  constexpr int kLast = 32668;
  struct Case {
    const char* type;
    int count;           // locals of the type
    const char* body;    // the function's statements
    const char* code;    // the function's action writing the last local, or null
    int line;            // the refusal's line (0: compiled)
    const char* what;    // the limit named
  };
  const Case cases[] = {
      {"number", kLast, "  v32668 = 3;", "6(ln32668,#3)", 0, nullptr},
      {"string", kLast, "  v32668 = \"a\";", "6(ls32668,'a')", 0, nullptr},
      {"number", kLast + 1, "", nullptr, 2 + kLast + 1, "number variables"},
      {"string", kLast + 1, "", nullptr, 2 + kLast + 1, "string variables"},
      {"OBJECT", kLast + 1, "", nullptr, 2 + kLast + 1, "array, structure, OBJECT and VARIANT variables"},
      // All numbers taken: the temporary of the product is one too many.
      {"number", kLast, "  v1 = v2 * 2 + v3 * 4;", nullptr, 2 + kLast + 2, "number variables"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.count) + c.body);
    std::string source = "prototype void F();\nfunction F()\n";
    for (int i = 1; i <= c.count; ++i)
      source += std::string("  ") + c.type + " v" + std::to_string(i) + ";\n";
    source += std::string("begin\n") + c.body + "\nend;\nprogram F(); endprogram\n";
    const bool written = compile(source, pvrc::kFlagNoChecksum);
    if (c.line == 0) {
      ASSERT_TRUE(written) << dump();
      EXPECT_TRUE(messages().empty()) << dump();
      EXPECT_NE(code().find(c.code), std::string::npos);
      continue;
    }
    EXPECT_FALSE(written);
    ASSERT_EQ(ids(), std::vector<int>{msg::kLimit}) << dump();
    EXPECT_EQ(messages()[0].line, c.line);
    const std::string text = messages()[0].text;
    const std::string tail = ": more than 32668 " + std::string(c.what) + " in one function";
    EXPECT_EQ(text.substr(text.size() - std::min(text.size(), tail.size())), tail) << text;
  }
}

}  // namespace
}  // namespace pvrc::testing
