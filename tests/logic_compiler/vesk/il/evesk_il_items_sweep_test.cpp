// The fields of the IL items a user writes in the IL text, each with each
// wrong value: the type code of an operator, a temporary's allocation and
// release; a variable named by its declaration index (`var N`) against
// the same variable by its name; a temporary under an operator of each
// type, and live temporaries side by side. Every run writes what its text
// means (the code read back by hand from its layout: op-code, selector,
// byte offset) or is refused with its number at its word.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "host/evesk_cli_fixture.h"
#include "sorn/tolv_errors.h"
#include "text/evesk_iltext.h"
#include "vesk/evesk_il_fixture.h"

namespace {

using vesk_cli_test::Bytes;

// The type codes of the IL: one bit a type, and the bytes of each.
struct Type {
  const char* name;
  unsigned long code;
  int bytes;  // a BOOL's one
};
constexpr Type kTypes[] = {{"BOOL", 1, 1},  {"BYTE", 2, 1},   {"WORD", 4, 2},
                           {"DWORD", 8, 4}, {"INT", 16, 2},   {"UINT", 32, 2},
                           {"DINT", 64, 4}, {"REAL", 128, 4}, {"LREAL", 256, 8}};
bool NamesAType(unsigned long long code) {
  for (const Type& t : kTypes)
    if (t.code == code) return true;
  return false;
}

using ILItemReader = vesk_test::ILFixture;

// Every type code 0 to 1100, the 16-bit edges and the 32-bit ones, in
// decimal and in hex: an operator's (NOT takes no operand), an
// allocation's and a release's names one type of the table, or is refused
// where it stands (13180); a release of another type than its allocation
// 13032 at its type.
TEST_F(ILItemReader, EveryTypeCodeNamesOneTypeOrIsRefusedWhereItStands) {
  std::vector<unsigned long long> codes;
  for (unsigned long long c = 0; c <= 1100; ++c) codes.push_back(c);
  for (const unsigned long long c :
       {0x7FFFull, 0x8000ull, 0xFFFFull, 0x10000ull, 0x10001ull, 0x20000ull, 0x7FFFFFFFull,
        0x80000000ull, 0xFFFFFFFEull, 0xFFFFFFFFull})
    codes.push_back(c);
  int named = 0;
  for (const unsigned long long code : codes) {
    for (const bool hex : {false, true}) {
      if (hex && code > 300 && code < 0x7FFF) continue;
      char word[24];
      std::snprintf(word, sizeof word, hex ? "0x%llX" : "%llu", code);
      const struct {
        std::string text;
        long line, column;
        unsigned otherType;  // the refusal of a type of the table that is not the item's
      } items[] = {{std::string("op 12 ") + word + "\n", 1, 7, 0},
                   {std::string("alloc 1 ") + word + "\n", 1, 9, 0},
                   {std::string("alloc 1 16\nrelease 1 ") + word + "\n", 2, 11,
                    TOLV_FORMAL_PARM_TYPE_MISMATCH}};
      for (const auto& item : items) {
        SCOPED_TRACE(item.text);
        block_->ListContent()->GetDataList()->RemoveAllItems();
        const logic_compiler::ReadResult r =
            logic_compiler::vesk::ReadILText(item.text, block_, nullptr);
        const bool itsType = NamesAType(code) && (item.otherType == 0 || code == 16);
        if (itsType) {
          EXPECT_TRUE(r.Ok()) << r.number << ": " << r.Text();
          ++named;
          continue;
        }
        ASSERT_FALSE(r.Ok());
        EXPECT_EQ(r.number, NamesAType(code) ? item.otherType : unsigned{TOLV_IL_TEXT_SYNTAX});
        EXPECT_EQ(r.line, item.line);
        EXPECT_EQ(r.column, item.column);
      }
    }
  }
  // Each of the nine under an operator and an allocation, in both forms;
  // INT alone at the release.
  EXPECT_EQ(named, 9 * 2 * 2 + 2);
}

// Every operator id a jump or an op may hold (-1024 to 1023): a jump's is
// one of the five jumps (52 to 56), any other refused at the id (13180;
// its label, the operand of the variable of its index, was once loaded
// by `jump 1 L` and stored into by `jump 3 L`); an op's is no allocation
// or release of a temporary (-4, -3: their own items keep the
// temporary's number and type, an op passed them by).
TEST_F(ILItemReader, EveryOperatorIdOfAJumpOrAnOpIsOneItsItemTakes) {
  int jumps = 0;
  for (long long id = -1024; id <= 1023; ++id) {
    const std::string word = std::to_string(id);
    const struct {
      std::string text;
      bool takes;
      long column;
    } items[] = {{"jump " + word + " L\nL:\n", id >= 52 && id <= 56, 6},
                 {"op " + word + " 16\n", id != -4 && id != -3, 4}};
    for (const auto& item : items) {
      SCOPED_TRACE(item.text);
      block_->ListContent()->GetDataList()->RemoveAllItems();
      const logic_compiler::ReadResult r =
          logic_compiler::vesk::ReadILText(item.text, block_, nullptr);
      if (item.takes) {
        EXPECT_TRUE(r.Ok()) << r.number << ": " << r.Text();
        jumps += item.text[0] == 'j';
        continue;
      }
      ASSERT_FALSE(r.Ok());
      EXPECT_EQ(r.number, unsigned{TOLV_IL_TEXT_SYNTAX});
      EXPECT_EQ(r.line, 1);
      EXPECT_EQ(r.column, item.column);
    }
  }
  EXPECT_EQ(jumps, 5);
}

class ILItemSweep : public vesk_cli_test::VeskCliBlock {
 protected:
  // The number of the first error reported; 0 when the block was written.
  int Outcome(int rc) const {
    if (rc == 0) return Written() ? 0 : -1;
    const std::size_t at = err_.find(": error ");
    return at == std::string::npos ? -2 : std::atoi(err_.c_str() + at + 8);
  }
};

// Every declared variable by its index (`var N`) and by its name, under a
// load and a store of every type: the same bytes, or the same refusal
// (13032 another elementary type, 13040 an array or a structure named
// whole); a value of its own type is all that compiles.
TEST_F(ILItemSweep, AVariableByItsIndexIsTheVariableByItsName) {
  struct Variable {
    const char* line;  // declared in this order: index 0, 1, ...
    const char* name;
    unsigned long code;  // its own operator type; 0 for none
  };
  const Variable variables[] = {
      {"var VB BOOL %M1", "VB", 1},       {"var VY BYTE %R10", "VY", 2},
      {"var VW WORD %R11", "VW", 4},      {"var VX DWORD %R12", "VX", 8},
      {"var VI INT %R14", "VI", 16},      {"var VU UINT %R15", "VU", 32},
      {"var VD DINT %R16", "VD", 64},     {"var VR REAL %R18", "VR", 128},
      {"var VL LREAL %R20", "VL", 256},   {"var VM INT %M97", "VM", 16},
      {"var VS DINT symbolic", "VS", 64}, {"var VA INT %R30 [4]", "VA", 0},
      {"var VG INT %R40 [2,3]", "VG", 0}, {"var VT T %R50", "VT", 0},
  };
  std::string desc = "struct T\nmember T a INT 0\n";
  for (const Variable& v : variables) desc += std::string(v.line) + "\n";
  int compiled = 0;
  for (std::size_t i = 0; i < std::size(variables); ++i) {
    const Variable& v = variables[i];
    for (const Type& t : kTypes) {
      for (const char* op : {"1", "3"}) {
        const std::string head = std::string("op ") + op + " " + std::to_string(t.code) + " ";
        SCOPED_TRACE(head + v.name);
        const int byName = Outcome(IL(desc, head + v.name + "\n"));
        const Bytes nameBody = Body();
        const std::string nameErr = err_;
        const int byIndex = Outcome(IL(desc, head + "var " + std::to_string(i) + "\n"));
        EXPECT_EQ(byIndex, byName) << nameErr << err_;
        const int expected = v.code == t.code ? 0 : v.code ? 13032 : 13040;
        EXPECT_EQ(byIndex, expected) << err_;
        if (byIndex != 0) {
          // At the index's word, as the name's refusal stands at the name.
          EXPECT_TRUE(NumberedAt(dir_ + "/b.il:1:" + std::to_string(head.size() + 5))) << err_;
          continue;
        }
        ++compiled;
        EXPECT_EQ(Body(), nameBody);
      }
    }
  }
  EXPECT_EQ(compiled, 2 * 11);
  // An index no variable has.
  EXPECT_EQ(Outcome(IL(desc, "op 1 16 var 14\n")), 13040) << err_;
}

// A temporary of each type under a load and a store of each type: its own
// type is written as the temporary's place (selector 7, its byte offset
// 0, a BOOL's mask 01), every other refused at the temporary's word
// (13032), never read or written in another width.
TEST_F(ILItemSweep, ATemporaryIsUsedInTheTypeItWasAllocatedWith) {
  int compiled = 0;
  for (const Type& held : kTypes) {
    for (const Type& used : kTypes) {
      for (const int op : {1, 3}) {
        const std::string text = "alloc 1 " + std::to_string(held.code) + "\nop " +
                                 std::to_string(op) + " " + std::to_string(used.code) + " temp 1\n";
        SCOPED_TRACE(text);
        const int outcome = Outcome(IL("", text));
        if (held.code != used.code) {
          EXPECT_EQ(outcome, 13032) << err_;
          const std::size_t column = text.find("temp 1\n") - text.find('\n') - 1 + 6;
          EXPECT_TRUE(NumberedAt(dir_ + "/b.il:2:" + std::to_string(column))) << err_;
          continue;
        }
        ASSERT_EQ(outcome, 0) << err_;
        ++compiled;
        Bytes expected = {static_cast<unsigned char>(op == 1 ? 0x40 : 0x44), 0x07, 0, 0, 0, 0};
        if (held.code == 1) expected.push_back(0x01);
        EXPECT_EQ(Body(), expected);
      }
    }
  }
  EXPECT_EQ(compiled, 9 * 2);
}

// The fields of alloc and release, each with a wrong value: its number
// past the 24 bits a temporary's index has, negative or no number; a
// release of what is not live, or of another type than the newest
// allocation of its number; a temporary used after its release. One
// number allocated twice is two temporaries: the newer is named until
// it is released, then the older again.
TEST_F(ILItemSweep, EveryFieldOfATemporaryIsChecked) {
  const struct {
    const char* text;
    int outcome;
    const char* at;
  } cases[] = {
      {"alloc 16777216 16\n", 13180, "1:7"},
      {"alloc -1 16\n", 13180, "1:7"},
      {"alloc x 16\n", 13180, "1:7"},
      {"alloc 1 16 2\n", 13180, "1:12"},
      {"alloc 1\n", 13180, "1:8"},
      {"release 1 16\n", 13181, "1:9"},
      {"alloc 1 16\nrelease 1 64\n", 13032, "2:11"},
      {"alloc 1 16\nalloc 1 64\nrelease 1 16\n", 13032, "3:11"},
      {"alloc 1 16\nrelease 1 16\nop 1 16 temp 1\n", 13181, "3:14"},
      {"alloc 1 16\nalloc 2 16\nrelease 1 16\nop 1 16 temp 2\nrelease 2 16\n", 0, nullptr},
      {"alloc 1 16\nalloc 1 64\nop 1 64 temp 1\nrelease 1 64\nop 1 16 temp 1\nrelease 1 16\n", 0,
       nullptr},
      {"alloc 1 16\nalloc 1 64\nop 1 16 temp 1\n", 13032, "3:14"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Outcome(IL("", c.text)), c.outcome) << err_;
    if (c.at) {
      EXPECT_TRUE(NumberedAt(dir_ + "/b.il:" + c.at)) << err_;
    }
  }
  // The newer of two of one number lies after the older (INT at 0, DINT at
  // 2); released, the older is named again.
  ASSERT_EQ(Outcome(IL("",
                       "alloc 1 16\nalloc 1 64\nop 1 64 temp 1\nrelease 1 64\n"
                       "op 1 16 temp 1\n")),
            0)
      << err_;
  EXPECT_EQ(Body(), (Bytes{0x40, 0x07, 2, 0, 0, 0, 0x40, 0x07, 0, 0, 0, 0}));
}

// Live temporaries never share a byte: a generated list of allocations
// (every type), releases in any order and reallocations, each temporary
// loaded after it is allocated and again before it is released. Read
// back from the code, each load names its temporary's offset, the same
// at both loads, and the bytes of the temporaries live at once lie apart.
TEST_F(ILItemSweep, LiveTemporariesNeverShareAByte) {
  std::mt19937 random(83);
  for (int list = 0; list < 40; ++list) {
    struct Live {
      int number;
      const Type* type;
    };
    std::vector<Live> live;
    std::vector<std::pair<int, const Type*>> loads;  // in the order of the code
    std::string text;
    int next = 1;
    for (int step = 0; step < 24; ++step) {
      // Up to six live at once, as a rule.
      const bool allocate =
          live.empty() || (live.size() < 6 ? random() % 3 != 0 : random() % 3 == 0);
      if (allocate) {
        const Type& t = kTypes[random() % std::size(kTypes)];
        // Now and then a number that is live already (the newer is named).
        const int n =
            !live.empty() && random() % 5 == 0 ? live[random() % live.size()].number : next++;
        text += "alloc " + std::to_string(n) + " " + std::to_string(t.code) + "\n";
        text += "op 1 " + std::to_string(t.code) + " temp " + std::to_string(n) + "\n";
        live.push_back({n, &t});
        loads.push_back({n, &t});
      } else {
        // A live temporary the newest of its number, released after a load.
        std::vector<std::size_t> newest;
        for (std::size_t i = 0; i < live.size(); ++i) {
          bool newer = false;
          for (std::size_t j = i + 1; j < live.size(); ++j)
            newer = newer || live[j].number == live[i].number;
          if (!newer) newest.push_back(i);
        }
        const std::size_t i = newest[random() % newest.size()];
        const Live gone = live[i];
        const std::string code = std::to_string(gone.type->code);
        text += "op 1 " + code + " temp " + std::to_string(gone.number) + "\n";
        text += "release " + std::to_string(gone.number) + " " + code + "\n";
        loads.push_back({-gone.number, gone.type});
        live.erase(live.begin() + static_cast<long>(i));
      }
    }
    SCOPED_TRACE(text);
    ASSERT_EQ(Outcome(IL("", text)), 0) << err_;
    // Each load: 40 07 offset (4 bytes), a BOOL's mask.
    const Bytes body = Body();
    std::size_t at = 0;
    struct Held {
      int number;
      std::uint32_t offset;
      int bytes;
    };
    std::vector<Held> held;  // live, in the order allocated
    for (const auto& [number, type] : loads) {
      ASSERT_LE(at + 6, body.size());
      ASSERT_EQ(body[at], 0x40);
      ASSERT_EQ(body[at + 1], 0x07);
      const std::uint32_t offset = body[at + 2] | body[at + 3] << 8 | body[at + 4] << 16 |
                                   static_cast<std::uint32_t>(body[at + 5]) << 24;
      at += 6 + (type->code == 1 ? 1 : 0);
      if (number > 0) {
        for (const Held& h : held)
          EXPECT_TRUE(offset + static_cast<std::uint32_t>(type->bytes) <= h.offset ||
                      h.offset + static_cast<std::uint32_t>(h.bytes) <= offset)
              << "temp " << number << " at " << offset << " and temp " << h.number << " at "
              << h.offset;
        held.push_back({number, offset, type->bytes});
        continue;
      }
      // The release's load names the newest of its number, where it was.
      auto it = held.end();
      for (auto h = held.begin(); h != held.end(); ++h)
        if (h->number == -number) it = h;
      ASSERT_NE(it, held.end());
      EXPECT_EQ(offset, it->offset);
      held.erase(it);
    }
    EXPECT_EQ(at, body.size());
  }
}

// The temporary an in/out argument passes its value through is its own:
// a temporary the IL allocates later under the number of the argument's
// variable (0 and 1 here) is another one. The second call reads X back
// from X's temporary (13 07 and its offset), not from the IL's temp 1
// (which once took its place: the second call read and wrote temp 1).
TEST_F(ILItemSweep, AnInOutArgumentsTemporaryIsNoneOfTheILs) {
  ASSERT_EQ(Outcome(IL("var X INT %R1\nvar Y INT %R2\n",
                       "alloc 0 16\ncall 752 X Y => X Y\nalloc 1 16\nop 1 16 temp 1\n"
                       "call 752 X Y => X Y\n")),
            0)
      << err_;
  const Bytes body = Body();
  auto offsetAfter = [&](const Bytes& mark, std::size_t from, std::size_t& at) {
    for (at = from; at + mark.size() + 4 <= body.size(); ++at)
      if (std::equal(mark.begin(), mark.end(), body.begin() + static_cast<long>(at))) {
        const std::size_t o = at + mark.size();
        at = o + 4;
        return static_cast<std::uint32_t>(body[o] | body[o + 1] << 8 | body[o + 2] << 16 |
                                          body[o + 3] << 24);
      }
    ADD_FAILURE() << "no " << ::testing::PrintToString(mark);
    return 0xFFFFFFFFu;
  };
  std::size_t at = 0;
  const std::uint32_t written = offsetAfter({0x14, 0x07}, 0, at);  // X into its temporary
  const std::uint32_t temp1 = offsetAfter({0x40, 0x07}, at, at);   // op 1 16 temp 1
  const std::uint32_t read = offsetAfter({0x15, 0x13, 0x07}, at, at);
  EXPECT_EQ(read, written);
  EXPECT_NE(read, temp1);
  EXPECT_EQ(offsetAfter({0x14, 0x07}, at, at), written);
}

// The IL's ADD and SUB of DINTs (type 64) take their own op-codes
// (extended 0x0127 and 0x0137), as the INT ones (16) take theirs; a UINT
// operator (32) has no row: refused, never written with a DINT's code.
TEST_F(ILItemSweep, DintArithmeticTakesTheDintRows) {
  const std::string desc = "var Z DINT %R3\nvar I INT %R5\nvar U UINT %R6\n";
  const struct {
    const char* il;
    int outcome;
    Bytes body;
  } cases[] = {
      {"op 5 64 Z\n", 0, {0xFF, 0x27, 0x01, 0x08, 4, 0, 0, 0}},
      {"op 6 64 Z\n", 0, {0xFF, 0x37, 0x01, 0x08, 4, 0, 0, 0}},
      {"op 5 16 I\n", 0, {0xFF, 0x23, 0x01, 0x08, 8, 0, 0, 0}},
      {"op 5 32 U\n", 13004, {}},
      {"op 6 32 U\n", 13004, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.il);
    EXPECT_EQ(Outcome(IL(desc, c.il)), c.outcome) << err_;
    if (c.outcome == 0) {
      EXPECT_EQ(Body(), c.body);
    }
  }
}

}  // namespace
