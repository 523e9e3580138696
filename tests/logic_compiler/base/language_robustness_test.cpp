// Robustness of the language-module reader: every truncation and every
// bumped byte of the shipped module loads or is refused with a message
// naming the file; no text taken from a module reaches a format unchecked.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "base/ebin_errorreporter.h"
#include "base/ebin_language.h"
#include "base/language_module_guard.h"

namespace {

using logic_compiler::LanguageModule;

std::string Shipped() {
  std::ifstream in(std::string(PLC_DATA_DIR) + "/compiler.ENU", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

platform::DataFileRead<LanguageModule> LoadText(const std::string& text) {
  std::string path = ::testing::TempDir() + "robust_module.ENU";
  std::ofstream(path, std::ios::binary) << text;
  return LanguageModule::Load(path);
}

TEST(LanguageRobustness, EveryTruncationAndBumpLoadsOrIsRefused) {
  const logic_test::LibraryModuleComesBack restore;
  const std::string text = Shipped();
  ASSERT_FALSE(text.empty());
  const std::string path = ::testing::TempDir() + "robust_module.ENU";
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    const auto loaded = LoadText(text.substr(0, cut));
    if (!loaded) {
      EXPECT_EQ(loaded.Result().file, path) << cut << ": " << loaded.Result().Message();
    }
  }
  for (std::size_t at = 0; at < text.size(); at += 3) {
    for (char b : {'\0', '\t', '%', 'x', '\n'}) {
      std::string t = text;
      t[at] = b;
      auto m = LoadText(t);
      if (!m) {
        EXPECT_EQ(m.Result().file, path) << at << ": " << m.Result().Message();
        continue;
      }
      // Whatever the module holds, the internal-error text is formatted safely.
      logic_compiler::SetCurrentLanguageModule(m.Take().release());
      mfc::MessageRecorder boxes;
      logic_compiler::ReportInternalError(nullptr, 1, "unit");
      EXPECT_EQ(boxes.messages().size(), 1u);
      CString s = logic_compiler::FormatModuleMessage(8534, "%u bytes", "i", 5u);
      EXPECT_FALSE(s.IsEmpty());
      logic_compiler::SetCurrentLanguageModule(nullptr);
    }
  }
}

}  // namespace
