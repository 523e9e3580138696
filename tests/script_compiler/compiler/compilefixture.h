// script_compiler tests: a fixture that compiles sources through PvrcCompile
// and reads the object file back: header words and the code blocks as
// action records rendered in a short text form, so that tables of small
// sources can state the actions they must produce.
//   block  -> actions separated by " ", blocks separated by " | "
//   action -> opcode "(" operand { "," operand } ")"
//   operand-> n<i> s<i> v<i> (global variable, 0-based index as written),
//             ln<k> ls<k> lv<k> (local variable number k),
//             #<value> (number literal, label or function reference),
//             '<text>' (string literal)
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "api/fixture.h"

namespace pvrc::testing {

class CompileTest : public CompilerTest {
 protected:
  void SetUp() override {
    CompilerTest::SetUp();
    state().settings.warninglevel = 3;
    state().settings.maxerrors = 0;
    dir_ = std::filesystem::temp_directory_path() /
           ("pvrc_compile_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    std::filesystem::remove_all(dir_);
    CompilerTest::TearDown();
  }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  // Compiles text; true when an object file was written.
  bool compile(const std::string& text, uint32_t flags = 0) {
    messages().clear();
    includechains().clear();
    std::string src = path("main.rul");
    std::ofstream(src, std::ios::binary) << text;
    std::string obj = path("main.obs");
    std::filesystem::remove(obj);
    EXPECT_EQ(PvrcCompile(nullptr, src.c_str(), obj.c_str(), flags), 1);
    bytes_.clear();
    if (!std::filesystem::exists(obj)) return false;
    std::ifstream in(obj, std::ios::binary);
    bytes_.assign(std::istreambuf_iterator<char>(in), {});
    return true;
  }
  // The main program wrapped around statements.
  bool program(const std::string& declarations, const std::string& statements) {
    return compile(declarations + "\nprogram\n" + statements + "\nendprogram\n");
  }

  std::string dump() const {
    std::string s;
    for (const auto& m : messages())
      s += std::to_string(m.id) + " " + std::to_string(m.line) + ":" + std::to_string(m.column) +
           " " + m.text + "\n";
    return s;
  }

  uint16_t u16(std::size_t at) const {
    return static_cast<uint16_t>(uint8_t(bytes_.at(at)) | uint8_t(bytes_.at(at + 1)) << 8);
  }
  uint32_t u32(std::size_t at) const { return u16(at) | static_cast<uint32_t>(u16(at + 2)) << 16; }

  // The code blocks as text (see the banner).
  std::string code() const {
    std::string out;
    uint16_t blocks = u16(98);
    uint32_t table = u32(216);
    for (uint16_t b = 0; b < blocks; ++b) {
      std::size_t p = u32(table + 4u * b);
      uint16_t n = u16(p);
      p += 2;
      if (b) out += " | ";
      for (uint16_t i = 0; i < n; ++i) {
        if (i) out += " ";
        out += action(p);
      }
    }
    return out;
  }

 private:
  std::string operand(std::size_t& p) const {
    uint8_t tag = uint8_t(bytes_.at(p++));
    auto var = [&](const char* cls) {
      auto v = static_cast<int16_t>(u16(p));
      p += 2;
      return v < 0 ? "l" + std::string(cls) + std::to_string(-100 - v) : cls + std::to_string(v);
    };
    switch (tag) {
      case 4:
        return var("s");
      case 5:
        return var("n");
      case 8:
        return var("v");
      case 7: {
        auto v = static_cast<int32_t>(u32(p));
        p += 4;
        return "#" + std::to_string(v);
      }
      case 6: {
        uint8_t n = uint8_t(bytes_.at(p));
        std::string s(bytes_.begin() + static_cast<long>(p) + 2,
                      bytes_.begin() + static_cast<long>(p) + 2 + n);
        p += 2 + n;
        return "'" + s + "'";
      }
      default:
        ADD_FAILURE() << "bad operand tag " << int(tag) << " at " << p - 1;
        return "?";
    }
  }
  std::string action(std::size_t& p) const {
    uint16_t op = u16(p);
    uint16_t second = u16(p + 2);
    p += 4;
    std::size_t n = second;
    std::string head = std::to_string(op);
    if (op == 32 || op == 33) {
      head += "[" + std::to_string(second) + "]";
      n = u16(p);
      p += 2;
    } else if (op == 28) {
      head += "[" + std::to_string(second) + "]";
      n = 2;
    }
    std::string s = head + "(";
    for (std::size_t i = 0; i < n; ++i) {
      if (i) s += ",";
      s += operand(p);
    }
    s += ")";
    if (op == 38) {
      // A function's local tables follow its end.
      p += 2;
      uint16_t variants = u16(p);
      p += 2 + 4u * variants;
      p += 2;
      uint16_t sized = u16(p);
      p += 2 + 4u * sized;
    }
    return s;
  }

 protected:
  std::filesystem::path dir_;
  std::vector<char> bytes_;
};

}  // namespace pvrc::testing
