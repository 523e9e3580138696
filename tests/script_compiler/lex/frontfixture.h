// script_compiler tests: a fixture for the front end. Each test gets a fresh
// compiler (the API fixture) with the symbol tables reset, writes its sources
// into a scratch directory and reads them back as tokens.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "api/fixture.h"
#include "compiler/frontend.h"
#include "compiler/scope.h"
#include "compiler/symbol.h"
#include "lex/lexer.h"
#include "lex/pool.h"
#include "lex/sourcereader.h"

namespace pvrc::testing {

// Stands in for the predefined-name builder of the compile driver: system
// variables become external variants of the scope, functions plain Funcsyms.
inline bool buildpredefined(lex::HashEntry& e, lex::DeclarationScope* declscope) {
  using namespace compiler;
  auto* scope = static_cast<Scope*>(declscope);
  const uint16_t* w = e.codewords;
  Symbol* sym = nullptr;
  if (w[0] == 1) {
    if (!scope) return Report::internal("system variable init");
    Type t{w[2] == 7 ? Type::objectnode() : nullptr, w[1]};
    e.token = 1;
    sym = scope->declare(&e, t, true);
    return sym != nullptr;
  }
  auto* params = lex::Pool::make<ParamList>();
  for (int i = 0; i < w[2]; ++i) {
    int kind = (w[3 + i / 8] >> (2 * (i % 8))) & 3;
    Type p{nullptr, static_cast<uint16_t>(kind & 2 ? BaseString : BaseNumber)};
    params->params.push_back(kind & 1 ? p.with(ModByref) : p);
  }
  sym = lex::Pool::make<Funcsym>(Type{nullptr, BaseNumber}.withfunction(params), w[1], false);
  e.token = 1;
  lex::SymbolHash::bind(&e, sym);
  return true;
}

class FrontTest : public CompilerTest {
 protected:
  void SetUp() override {
    CompilerTest::SetUp();
    state().settings.warninglevel = 3;
    lex::SymbolHash::setpredefinedbuilder(&buildpredefined);
    compiler::FrontEnd::reset();
    dir_ = std::filesystem::temp_directory_path() /
           ("pvrc_front_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    lex::SourceReader::close();
    std::filesystem::remove_all(dir_);
    CompilerTest::TearDown();
  }

  std::string write(const std::string& name, const std::string& text) {
    std::filesystem::path p = dir_ / name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }
  // Writes the source and opens it as the main file.
  void open(const std::string& text, const std::string& name = "main.rul") {
    std::string path = write(name, text);
    ASSERT_TRUE(lex::SourceReader::open(path.c_str()));
  }
  // Every token up to the end of input.
  std::vector<lex::Token> tokens() {
    std::vector<lex::Token> all;
    for (int guard = 0; guard < 100000 && lx.next() != lex::TokEof; ++guard)
      all.push_back(lx.token);
    return all;
  }
  std::vector<std::string> texts() {
    std::vector<std::string> t;
    for (const auto& k : tokens()) t.emplace_back(k.text);
    return t;
  }
  const Message* find(int id) const {
    for (const auto& m : messages())
      if (m.id == id) return &m;
    return nullptr;
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  lex::Lexer lx;
  std::filesystem::path dir_;
};

}  // namespace pvrc::testing
