// script_compiler tests: the object file writer: header bytes and offsets,
// checksum and the no-checksum flag, the opcode bitmap, operand records,
// the variable, extern, prototype, typedef and fix-up tables, the debug
// section, and objects that do not depend on earlier compiles.
#include "objfile/objwriter.h"

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>

#include "base/msgid.h"
#include "compiler/declfixture.h"
#include "compiler/emit.h"
#include "compiler/operand.h"
#include "lex/pool.h"
#include "objfile/debuginfo.h"
#include "platform/stagedfile.h"

namespace pvrc::testing {
namespace {

using namespace objfile;
using Bytes = std::vector<uint8_t>;

Bytes readfile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), {});
}
uint16_t u16(const Bytes& b, std::size_t at) {
  return static_cast<uint16_t>(b.at(at) | b.at(at + 1) << 8);
}
uint32_t u32(const Bytes& b, std::size_t at) {
  return u16(b, at) | static_cast<uint32_t>(u16(b, at + 2)) << 16;
}
Bytes slice(const Bytes& b, std::size_t from, std::size_t to) {
  return Bytes(b.begin() + from, b.begin() + to);
}
// Bytes from a readable mix of numbers and texts.
Bytes bytes(std::initializer_list<int> values) {
  Bytes out;
  for (int v : values) out.push_back(static_cast<uint8_t>(v));
  return out;
}
Bytes text(const char* s) { return Bytes(s, s + std::strlen(s)); }
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A symbol's operand written on its own (Action::put gathers an action's
// operands in one writer).
bool putsymbol(compiler::Symbol* sym) {
  compiler::Emit::OperandWriter w;
  return w.symbol(sym) && w.finish();
}
// An integer and a string-literal operand, made here from the record
// layout: tag 7 and the value's four bytes; tag 6, the length, a zero byte
// and the characters (nothing for null).
bool putnumber(int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  const uint8_t record[] = {7, static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                            static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
  return ActionFile::putbytes(record, sizeof record);
}
bool putstring(const uint8_t* counted) {
  if (!counted) return true;
  Bytes record = {6, counted[0], 0};
  record.insert(record.end(), counted + 1, counted + 1 + counted[0]);
  return ActionFile::putbytes(record.data(), record.size());
}

class ObjWriterTest : public DeclTest {
 protected:
  // The end of a compile, as the driver writes it.
  void finish(const compiler::Scope& scope, DebugCollector* collector = nullptr) {
    ASSERT_TRUE(ActionFile::newblock());
    ActionFile::storeblockcount();
    ASSERT_TRUE(compiler::Emit::putglobals(scope));
    ASSERT_TRUE(compiler::Emit::putprototypes());
    ASSERT_TRUE(compiler::Emit::puttypedefs());
    ASSERT_TRUE(ActionFile::putfixuptable());
    ASSERT_TRUE(ActionFile::putdebuginfo(collector, true));
    ASSERT_TRUE(ActionFile::putblocktable());
    ASSERT_TRUE(ActionFile::close());
  }
  std::string obj() { return path("out.obs"); }
};

TEST_F(ObjWriterTest, HeaderOfAProgramWithoutActions) {
  compiler::FrontEnd::reset();
  compiler::Scope empty(false);
  ASSERT_TRUE(ActionFile::open(obj().c_str()));
  finish(empty);
  Bytes b = readfile(obj());
  ASSERT_EQ(b.size(), 272u);
  EXPECT_EQ(slice(b, 0, 16),
            cat({bytes({0x48, 0x4F, 0xF3, 0xC9}), text("v3.99.002"), bytes({0, 0, 0})}));
  EXPECT_NE(b[16], 0);
  EXPECT_EQ(b[16 + 79], 0);
  struct Field {
    std::size_t at;
    uint32_t value;
    int width;
  } fields[] = {
      {96, 256, 2},     {98, 0, 2},    {100, 665, 2}, {102, 0, 2},   {104, 1, 4},
      {108, 0x1234, 2}, {110, 0, 2},   {116, 0, 2},   {118, 0, 2},   {120, 256, 4},
      {124, 260, 4},    {128, 258, 4}, {132, 264, 4}, {136, 266, 4}, {140, 268, 4},
      {144, 270, 4},    {148, 0, 4},   {216, 272, 4}, {256, 0, 2},
  };
  for (const Field& f : fields)
    EXPECT_EQ(f.width == 2 ? u16(b, f.at) : u32(b, f.at), f.value) << "offset " << f.at;
  EXPECT_EQ(slice(b, 152, 216), Bytes(64, 0));
  EXPECT_EQ(slice(b, 220, 256), Bytes(36, 0));
  uint32_t sum = 0;
  for (std::size_t i = 0; i < b.size(); ++i)
    if (i < 108 || i >= 116) sum += b[i];
  EXPECT_EQ(u32(b, 112), sum);
  EXPECT_EQ(ActionFile::checksum(b.data(), b.size()), sum);
}

// An object far larger than the stretch the writer holds in memory: its
// older bytes are in the file before the end, and patches of them (a jump
// resolved late, a block's action count) land in the file and in the
// checksum; every byte is as written, the header at the start.
TEST_F(ObjWriterTest, LargeObjectWithPatchesOfEarlyBytes) {
  compiler::FrontEnd::reset();
  compiler::Scope empty(false);
  ASSERT_TRUE(ActionFile::open(obj().c_str()));
  // Block 1: one action whose operand is patched at the end; block 2 and
  // on: numbered actions, 450,000 bytes of them (fewer than 65,535 actions).
  ASSERT_TRUE(ActionFile::putaction(6, 1, 0));
  const uint32_t early = ActionFile::offset();
  ASSERT_TRUE(putnumber(-1));
  ASSERT_TRUE(ActionFile::countaction(6));
  ASSERT_TRUE(ActionFile::newblock());
  const uint32_t second = Header::kSize + 2 + 4 + 5;
  Bytes expected;
  for (int i = 0; ActionFile::offset() < 450000; ++i) {
    ASSERT_TRUE(ActionFile::putaction(6, 1, 0));
    ASSERT_TRUE(putnumber(i));
    ASSERT_TRUE(ActionFile::countaction(6));
    Bytes one = cat({bytes({6, 0, 1, 0, 7}), bytes({i & 0xFF, (i >> 8) & 0xFF, (i >> 16) & 0xFF, 0})});
    expected.insert(expected.end(), one.begin(), one.end());
  }
  const uint32_t end = ActionFile::offset();
  ASSERT_TRUE(ActionFile::patch32(early + 1, 0x04030201));
  ASSERT_TRUE(ActionFile::patch16(second + 4, 0xBEEF));  // block 2's first action, its second word
  finish(empty);
  Bytes b = readfile(obj());
  ASSERT_GT(b.size(), 450000u);
  EXPECT_EQ(u16(b, 0), Header::kSignature1);
  EXPECT_EQ(u16(b, Header::kBlockCountAt), 2);
  EXPECT_EQ(u16(b, Header::kSize), 1);  // block 1's action count
  EXPECT_EQ(slice(b, early, early + 5), bytes({7, 1, 2, 3, 4}));
  expected[2] = 0xEF;
  expected[3] = 0xBE;
  EXPECT_EQ(u16(b, second), (end - second - 2) / 9);  // block 2's action count
  EXPECT_EQ(slice(b, second + 2, end), expected);
  EXPECT_EQ(u32(b, Header::kChecksumAt), ActionFile::checksum(b.data(), b.size()));
}

TEST_F(ObjWriterTest, NoChecksumFlag) {
  compiler::FrontEnd::reset();
  compiler::Scope empty(false);
  ASSERT_TRUE(ActionFile::open(obj().c_str(), kFlagNoChecksum));
  finish(empty);
  Bytes b = readfile(obj());
  EXPECT_EQ(slice(b, 108, 116), Bytes(8, 0));
}

TEST_F(ObjWriterTest, OpcodeBitmapEdges) {
  compiler::FrontEnd::reset();
  compiler::Scope empty(false);
  ASSERT_TRUE(ActionFile::open(obj().c_str()));
  for (uint16_t op : {0, 7, 8, 511}) {
    ASSERT_TRUE(ActionFile::putaction(op, 0, 0));
    ActionFile::countaction(op);
  }
  EXPECT_TRUE(messages().empty());
  EXPECT_FALSE(ActionFile::putaction(512, 0, 0));
  ASSERT_EQ(ids(), std::vector<int>{msg::kInternal});
  EXPECT_NE(messages()[0].text.find("putaction"), std::string::npos);
  // The internal report stopped the compile, which would drop the object:
  // the bitmap is looked at all the same.
  state().stop = false;
  finish(empty);
  Bytes b = readfile(obj());
  EXPECT_EQ(b[152], 0x81);  // opcodes 0 and 7
  EXPECT_EQ(b[153], 0x01);  // opcode 8
  EXPECT_EQ(b[215], 0x80);  // opcode 511
  EXPECT_EQ(u16(b, 98), 1);
  EXPECT_EQ(u16(b, 256), 4);  // four actions in the first block
}

TEST_F(ObjWriterTest, OperandRecords) {
  ASSERT_TRUE(declare("number g; string gs; variant gv; prototype F();\n"));
  compiler::Scope local(true);
  auto* l1 = local.declare(lex::SymbolHash::lookup("l1"),
                           compiler::Type{nullptr, compiler::BaseNumber}, false);
  ASSERT_TRUE(ActionFile::open(obj().c_str()));
  auto* label = global->addlabel(lex::SymbolHash::lookup("later"));
  std::string s255(255, 'x');
  // The compiler's operand writer, one operand at a time.
  std::optional<compiler::Emit::OperandWriter> writer;
  auto one = [&]() -> compiler::Emit::OperandWriter& { return writer.emplace(); };
  auto flush = [&] { return writer->finish(); };
  struct Case {
    std::function<bool()> write;
    Bytes record;
    int fixup;  // kind, -1 none; the fix-up points one byte after the tag
  } cases[] = {
      {[&] { return putsymbol(l1); }, bytes({5, 0x9B, 0xFF}), -1},
      {[&] { return putsymbol(sym("g")); }, bytes({5, 0, 0}), 3},
      {[&] { return putsymbol(sym("gs")); }, bytes({4, 0, 0}), 2},
      {[&] { return putsymbol(sym("gv")); }, bytes({8, 3, 0}), 1},
      {[&] { return putsymbol(sym("F")); }, bytes({7, 0, 0, 0, 0}), 0},
      {[&] { return one().number(-2) && flush(); }, bytes({7, 0xFE, 0xFF, 0xFF, 0xFF}), -1},
      {[&] { return one().string(lex::Counted::make("ab", 2)) && flush(); },
       bytes({6, 2, 0, 'a', 'b'}), -1},
      {[&] { return one().string(nullptr) && flush(); }, bytes({}), -1},
      {[&] { return putsymbol(label); }, bytes({7, 0xFF, 0xFF, 0xFF, 0xFF}), -1},
  };
  std::vector<std::pair<uint32_t, int>> wantfixups;
  std::vector<uint32_t> starts;
  for (auto& c : cases) {
    uint32_t at = ActionFile::offset();
    starts.push_back(at);
    ASSERT_TRUE(c.write());
    EXPECT_EQ(ActionFile::offset() - at, c.record.size());
    if (c.fixup >= 0) wantfixups.emplace_back(at + 1, c.fixup);
  }
  uint32_t longat = ActionFile::offset();
  ASSERT_TRUE(one().string(lex::Counted::make(s255.data(), 255)) && flush());
  EXPECT_EQ(ActionFile::offset() - longat, 258u);
  ActionFile::countaction(1);
  ASSERT_TRUE(ActionFile::newblock());
  ActionFile::countaction(1);
  ASSERT_TRUE(ActionFile::newblock());
  label->setvalue(ActionFile::blocks().count);  // placed two blocks later
  uint32_t placedat = ActionFile::offset();
  ASSERT_TRUE(putsymbol(label));  // placed: block - closed blocks
  finish(*global);
  EXPECT_TRUE(messages().empty());
  Bytes b = readfile(obj());
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(slice(b, starts[i], starts[i] + cases[i].record.size()),
              i == 8 ? bytes({7, 2, 0, 0, 0}) : cases[i].record)
        << "case " << i;
  EXPECT_EQ(slice(b, longat, longat + 3), bytes({6, 255, 0}));
  EXPECT_EQ(slice(b, placedat, placedat + 5), bytes({7, 0, 0, 0, 0}));
  uint32_t fixups = u32(b, 144);
  ASSERT_EQ(u16(b, fixups), wantfixups.size());
  for (std::size_t i = 0; i < wantfixups.size(); ++i) {
    EXPECT_EQ(b[fixups + 2 + 5 * i], wantfixups[i].second);
    EXPECT_EQ(u32(b, fixups + 3 + 5 * i), wantfixups[i].first);
  }
}

TEST_F(ObjWriterTest, ActionRecordsAndTheirFixups) {
  ASSERT_TRUE(declare("prototype F(); typedef T begin number a; end;\n"));
  ASSERT_TRUE(ActionFile::open(obj().c_str()));
  ASSERT_TRUE(ActionFile::putaction(33, 0, 0));  // function index at the second word
  ASSERT_TRUE(ActionFile::putword(0));           // its argument count
  ASSERT_TRUE(ActionFile::putaction(28, 0, 0));  // typedef index at the second word
  ASSERT_TRUE(ActionFile::putaction(9, 2, 5));   // a target: number index 4
  finish(*global);
  Bytes b = readfile(obj());
  EXPECT_EQ(slice(b, 258, 274), bytes({33, 0, 0, 0, 0, 0, 28, 0, 0, 0, 9, 0, 2, 0, 4, 0}));
  uint32_t fixups = u32(b, 144);
  ASSERT_EQ(u16(b, fixups), 3);
  EXPECT_EQ(slice(b, fixups + 2, fixups + 17),
            bytes({0, 260, 1, 0, 0, 4, 266 - 256, 1, 0, 0, 3, 272 - 256, 1, 0, 0}));
}

// An action's operands are gathered and written in one piece: an action
// with more operand bytes than one gathering holds (long strings between
// global variables, which take fix-ups, and a label placed later) comes out
// as the same operands written one at a time, fix-ups and patches alike.
TEST_F(ObjWriterTest, GatheredOperandsMatchOperandsWrittenOneByOne) {
  ASSERT_TRUE(declare("number g; string gs; variant gv;\n"));
  compiler::Scope local(true);
  auto* l1 = local.declare(lex::SymbolHash::lookup("l1"),
                           compiler::Type{nullptr, compiler::BaseString}, false);
  ASSERT_TRUE(ActionFile::open(obj().c_str()));
  auto* label = global->addlabel(lex::SymbolHash::lookup("later"));
  std::string s255(255, 'y');
  const uint8_t* longstring = lex::Counted::make(s255.data(), 255);
  auto symbol = [](compiler::Symbol* s) {
    compiler::Operand op;
    op.flags = compiler::SrcSymbol | compiler::ValString;
    op.sym = s;
    return op;
  };
  std::vector<compiler::Operand> ops;
  for (int i = 0; i < 3; ++i) {
    ops.push_back(compiler::Operand::conststring(longstring));
    ops.push_back(symbol(sym("g")));
    ops.push_back(symbol(label));
    ops.push_back(compiler::Operand::constant(-7 - i));
    ops.push_back(symbol(sym("gv")));
    ops.push_back(symbol(l1));
  }
  const uint32_t gathered = ActionFile::offset();
  compiler::Action a(compiler::Op::kAdd, 1);
  for (const auto& op : ops) a.add(op, false);
  ASSERT_TRUE(a.put(sym("gs")));
  const uint32_t onebyone = ActionFile::offset();
  ASSERT_GT(onebyone - gathered, 512u);  // more than one gathering holds
  ASSERT_TRUE(ActionFile::putaction(compiler::Op::kAdd, static_cast<uint16_t>(ops.size() + 1), 0));
  ASSERT_TRUE(putsymbol(sym("gs")));
  for (const auto& op : ops) {
    if (op.isconststring())
      ASSERT_TRUE(putstring(op.string));
    else if (op.isconst())
      ASSERT_TRUE(putnumber(op.number));
    else
      ASSERT_TRUE(putsymbol(op.sym));
  }
  ASSERT_TRUE(ActionFile::countaction(compiler::Op::kAdd));
  const uint32_t end = ActionFile::offset();
  ASSERT_TRUE(ActionFile::newblock());
  label->setvalue(ActionFile::blocks().count);  // patches the references of both
  finish(*global);
  EXPECT_TRUE(messages().empty());
  Bytes b = readfile(obj());
  ASSERT_EQ(end - onebyone, onebyone - gathered);
  EXPECT_EQ(slice(b, gathered, onebyone), slice(b, onebyone, end));
  // The label's references were patched: no 0xFFFFFFFF is left.
  EXPECT_EQ(u32(b, gathered + 4 + 3 + 258 + 3 + 1), 1u);
  uint32_t fixups = u32(b, 144);
  const std::size_t n = u16(b, fixups);
  ASSERT_EQ(n, 2u * 7);  // gs, then g and gv three times, for each writing
  for (std::size_t i = 0; i < n / 2; ++i) {
    EXPECT_EQ(b[fixups + 2 + 5 * i], b[fixups + 2 + 5 * (i + n / 2)]) << i;
    EXPECT_EQ(u32(b, fixups + 3 + 5 * i) + (onebyone - gathered),
              u32(b, fixups + 3 + 5 * (i + n / 2)))
        << i;
  }
}

TEST_F(ObjWriterTest, TablesOfDeclarations) {
  ASSERT_TRUE(
      declare("typedef P begin number x; string n[8]; end;\n"
              "export number a;\nstring s[10];\nP p;\n"
              "prototype K.Beep(number, BYREF string);\n"
              "external prototype number Ext();\n"
              "export prototype string Pub(BYVAL variant);\n"
              "prototype cdecl K.Many(number, ...);\n"));
  EXPECT_TRUE(messages().empty());
  sym("Pub")->setvalue(compiler::kFuncCalled);
  ASSERT_TRUE(ActionFile::open(obj().c_str()));
  finish(*global);
  Bytes b = readfile(obj());
  EXPECT_EQ(u16(b, 116), 1);  // one number variable
  uint32_t v = u32(b, 128), s = u32(b, 124), e = u32(b, 132), pr = u32(b, 136), t = u32(b, 140),
           f = u32(b, 144);
  EXPECT_EQ(v, 258u);
  EXPECT_EQ(slice(b, v, s),
            bytes({4, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 9, 0, 0xFF, 0xFF, 9, 0, 0, 0}));
  EXPECT_EQ(slice(b, s, e), bytes({1, 0, 1, 0, 0, 0, 10, 0}));
  EXPECT_EQ(slice(b, e, pr), cat({bytes({4, 0}), bytes({1, 0, 0, 11, 0}), text("LAST_RESULT"),
                                  bytes({1, 1, 0, 7, 0}), text("NOTHING"), bytes({1, 2, 0, 3, 0}),
                                  text("Err"), bytes({3, 0, 0, 1, 0}), text("a")}));
  EXPECT_EQ(slice(b, pr, t),
            cat({bytes({4, 0}), bytes({0x01, 4, 1, 0}), text("K"), bytes({4, 0}), text("Beep"),
                 bytes({0xFF, 0xFF}), bytes({2, 0, 4, 6, 0, 2}), bytes({0x04}),
                 bytes({0x0A, 0, 0, 0, 3, 0}), text("Pub"), bytes({0xFF, 0xFF}),
                 bytes({1, 0, 10, 7}), bytes({0x91, 4, 1, 0}), text("K"), bytes({4, 0}),
                 text("Many"), bytes({0xFF, 0xFF}), bytes({1, 0, 4, 6})}));
  EXPECT_EQ(slice(b, t, f),
            cat({bytes({1, 0, 1, 0}), text("P"), bytes({2, 0}), bytes({4, 1, 0, 1, 0}), text("x"),
                 bytes({0, 8, 0, 1, 0}), text("n")}));
  EXPECT_EQ(slice(b, f, f + 2), bytes({0, 0}));
}

TEST_F(ObjWriterTest, LocalTablesGetTypedefFixups) {
  ASSERT_TRUE(declare("typedef P begin number x; end;\n"));
  compiler::Scope local(true);
  open("number n; P p; object o; string s[4], t;\n", "locals.rul");
  lx.next();
  ASSERT_TRUE(local.declarelist(lx, false, false));
  ASSERT_TRUE(local.declarelist(lx, false, false));
  ASSERT_TRUE(local.declarelist(lx, false, false));
  ASSERT_TRUE(local.declarelist(lx, false, false));
  ASSERT_TRUE(ActionFile::open(obj().c_str()));
  ASSERT_TRUE(compiler::Emit::putlocals(local));
  finish(*global);
  Bytes b = readfile(obj());
  EXPECT_EQ(slice(b, 258, 278),
            bytes({1, 0, 2, 0, 9, 0, 0, 0, 9, 0, 0xFF, 0xFF, 2, 0, 1, 0, 0, 0, 4, 0}));
  uint32_t f = u32(b, 144);
  EXPECT_EQ(slice(b, f, f + 7), bytes({1, 0, 4, 264 - 256, 1, 0, 0}));
}

TEST_F(ObjWriterTest, ReleasedTemporariesGetNothingAssigned) {
  ASSERT_TRUE(declare(""));
  ASSERT_TRUE(ActionFile::open(obj().c_str()));
  compiler::Tempsym* t = compiler::gettemp(*global, compiler::BaseVariant);
  ASSERT_TRUE(compiler::freetemp(t));
  ASSERT_TRUE(compiler::Emit::releasetemps(nullptr));
  ASSERT_TRUE(compiler::Emit::releasetemps(nullptr));  // the queue is empty now
  finish(*global);
  Bytes b = readfile(obj());
  EXPECT_EQ(u16(b, 256), 1);
  EXPECT_EQ(slice(b, 258, 268), bytes({6, 0, 2, 0, 8, 3, 0, 8, 1, 0}));
}

TEST_F(ObjWriterTest, DebugSection) {
  ASSERT_TRUE(declare("number n; string s; variant v;\n"));
  DebugCollector dc;
  ASSERT_TRUE(ActionFile::open(obj().c_str(), 1));
  ActionFile::setcollector(&dc);
  dc.beginfunction("program");
  auto statement = [&](const char* file, uint16_t line, int actions) {
    dc.addline();
    dc.setline(file, line);
    for (int i = 0; i < actions; ++i) {
      ActionFile::putaction(1, 0, 0);
      ActionFile::countaction(1);
    }
  };
  statement("a.rul", 3, 2);
  statement("A.RUL", 3, 1);  // same file (case aside) and line: no new entry
  statement("b.h", 7, 1);
  dc.beginfunction("f");
  statement("a.rul", 9, 1);
  compiler::Scope local(true);
  local.declare(lex::SymbolHash::lookup("loc"), compiler::Type{nullptr, compiler::BaseString},
                false);
  dc.addlocals(compiler::Emit::debugnames(local));
  dc.addglobals(compiler::Emit::debugnames(*global));
  ActionFile::setcollector(nullptr);
  finish(*global, &dc);
  Bytes b = readfile(obj());
  uint32_t d = u32(b, 148);
  ASSERT_NE(d, 0u);
  Bytes want = cat({bytes({2, 0, 5, 0}),
                    text("a.rul"),
                    bytes({3, 0}),
                    text("b.h"),
                    bytes({1, 0, 1, 0}),
                    text("n"),
                    bytes({1, 0, 1, 0}),
                    text("s"),
                    bytes({4, 0, 11, 0}),
                    text("LAST_RESULT"),
                    bytes({7, 0}),
                    text("NOTHING"),
                    bytes({3, 0}),
                    text("Err"),
                    bytes({1, 0}),
                    text("v"),
                    bytes({2, 0, 7, 0}),
                    text("program"),
                    bytes({0, 0, 0, 0, 0, 0}),
                    bytes({2, 0, 0, 0, 3, 0, 0, 0, 0, 0, 1, 0, 7, 0, 3, 0, 0, 0}),
                    bytes({1, 0}),
                    text("f"),
                    bytes({0, 0, 1, 0, 3, 0}),
                    text("loc"),
                    bytes({0, 0}),
                    bytes({1, 0, 0, 0, 9, 0, 0, 0, 0, 0})});
  EXPECT_EQ(slice(b, d, d + want.size()), want);
  EXPECT_EQ(u32(b, 216), d + want.size());
}

// The object is staged: nothing appears under its name before close, a
// discard leaves an earlier object as it was and no temporary behind.
TEST_F(ObjWriterTest, DiscardKeepsAnEarlierObject) {
  compiler::FrontEnd::reset();
  write("out.obs", "earlier");
  ASSERT_TRUE(ActionFile::open(obj().c_str()));
  EXPECT_EQ(readfile(obj()), text("earlier"));
  ActionFile::discard();
  EXPECT_EQ(readfile(obj()), text("earlier"));
  size_t entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(obj()).parent_path()))
    entries += e.path().filename().string().rfind(".out.obs.", 0) == 0;
  EXPECT_EQ(entries, 0u);
  Result<> opened = ActionFile::open(path("no/such/dir/x.obs").c_str(), 0);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.failure().id, msg::kCannotOpenObject);
  EXPECT_EQ(opened.failure().file, path("no/such/dir/x.obs"));
  EXPECT_EQ(opened.failure().text, "No such file or directory");
}

// A write that fails (a full disk here) is the fatal 8501 naming the file
// and the system's reason; the earlier object stays.
TEST_F(ObjWriterTest, FailedWriteNamesTheFileAndKeepsTheEarlierObject) {
  compiler::FrontEnd::reset();
  compiler::Scope empty(false);
  write("out.obs", "earlier");
  ASSERT_TRUE(ActionFile::open(obj().c_str()));
  ASSERT_TRUE(ActionFile::newblock());
  ActionFile::storeblockcount();
  ASSERT_TRUE(compiler::Emit::putglobals(empty) && compiler::Emit::putprototypes() &&
              compiler::Emit::puttypedefs() && ActionFile::putfixuptable() &&
              ActionFile::putdebuginfo(nullptr, true) && ActionFile::putblocktable());
  platform::SetStagedFileFault(platform::StagedStep::kWrite, ENOSPC);
  EXPECT_FALSE(ActionFile::close());
  ASSERT_EQ(ids(), std::vector<int>{msg::kFileIo});
  EXPECT_EQ(messages()[0].file, obj());
  EXPECT_EQ(messages()[0].text, "操作文件时的输入/输出错误: No space left on device");
  EXPECT_EQ(readfile(obj()), text("earlier"));
}

// Compiling several sources in one process gives the objects that separate
// processes give: nothing of one compile leaks into the next.
TEST_F(ObjWriterTest, ThreeSourcesInOneProcessMatchSeparateRuns) {
  write("common.h",
        "#ifndef COMMON_H\n#define COMMON_H\ntypedef REC begin number id; string name[16]; end;\n"
        "prototype K.Open(BYVAL string);\nexport number counter;\n#endif\n");
  std::string sources[3] = {
      "#include \"" + path("common.h") + "\"\nstring title[40];\nREC r;\n",
      "number before;\n#include \"" + path("common.h") + "\"\nexternal prototype number Ext();\n",
      "#define COMMON_H\n#include \"" + path("common.h") + "\"\nvariant v;\nnumber counter;\n"};
  auto compile = [&](int i, const std::string& out) {
    start(sources[i], "src" + std::to_string(i) + ".rul");
    ASSERT_TRUE(declarations());
    ASSERT_TRUE(ActionFile::open(out.c_str()));
    // One action per global variable, so the indices show in the code.
    for (compiler::Symbol* s : global->variables) {
      ASSERT_TRUE(ActionFile::putaction(6, 2, 0));
      ASSERT_TRUE(putsymbol(s));
      ASSERT_TRUE(putnumber(0));
      ActionFile::countaction(6);
    }
    finish(*global);
    global.reset();
  };
  for (int i = 0; i < 3; ++i) compile(i, path("together" + std::to_string(i) + ".obs"));
  for (const auto& m : messages()) ADD_FAILURE() << m.id << " " << m.text << " line " << m.line;
  for (int i = 0; i < 3; ++i) {
    // A fresh compiler each time stands for a fresh process.
    PvrcDestroy(nullptr);
    ASSERT_NE(PvrcCreate(nullptr, nullptr), nullptr);
    compile(i, path("alone" + std::to_string(i) + ".obs"));
  }
  for (int i = 0; i < 3; ++i) {
    Bytes together = readfile(path("together" + std::to_string(i) + ".obs"));
    Bytes alone = readfile(path("alone" + std::to_string(i) + ".obs"));
    EXPECT_GT(together.size(), 272u);
    EXPECT_EQ(together, alone) << "source " << i;
  }
  EXPECT_TRUE(messages().empty());
}

}  // namespace
}  // namespace pvrc::testing
