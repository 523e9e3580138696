// script_compiler tests: the transfer library is bound at run time. The
// shared library does not name it among its needed libraries, a process
// loads it only when it first opens an internet address, and a library
// that cannot be bound gives an error code with a text, never a crash.
#include "inet/curl_binding.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "files/exceptions.h"
#include "files/file.h"
#include "files/http_file.h"
#include "inet/inet_errors.h"

namespace pvrc {
namespace {

namespace inet = parv::inet;

bool curlloaded() {
  void* handle = dlopen(inet::kCurlLibrary, RTLD_LAZY | RTLD_NOLOAD);
  if (handle) dlclose(handle);  // drops only the reference NOLOAD took
  return handle != nullptr;
}

// The NEEDED entries of a shared object's dynamic section, read with
// readelf; false when readelf cannot be run.
bool neededlibraries(const std::string& path, std::vector<std::string>& needed) {
  std::string command = "readelf -d '" + path + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return false;
  char line[1024];
  bool any = false;
  while (fgets(line, sizeof line, pipe)) {
    any = true;
    std::string text(line);
    if (text.find("(NEEDED)") == std::string::npos) continue;
    size_t open = text.find('['), close = text.find(']');
    if (open != std::string::npos && close > open) needed.push_back(text.substr(open + 1, close - open - 1));
  }
  return pclose(pipe) == 0 && any;
}

TEST(CurlBinding, SharedLibraryDoesNotNeedTheTransferLibrary) {
  std::string library = std::string(PLC_DATA_DIR) + "/libscript_compiler.so";
  ASSERT_TRUE(std::filesystem::exists(library)) << library;
  std::vector<std::string> needed;
  if (!neededlibraries(library, needed)) GTEST_SKIP() << "readelf is not available";
  ASSERT_FALSE(needed.empty());  // the C++ runtime at least
  for (const std::string& name : needed) EXPECT_EQ(name.find("curl"), std::string::npos) << name;
}

TEST(CurlBinding, FirstInternetOpenLoadsTheLibrary) {
  if (curlloaded()) GTEST_SKIP() << "an earlier test of this process loaded it";
  // Local files leave it unloaded.
  std::string local = testing::TempDir() + "curl-binding-" + std::to_string(getpid()) + ".bin";
  std::ofstream(local, std::ios::binary) << "bytes";
  {
    trinkle::file f;
    EXPECT_EQ(f.open(TextString(local), trinkle::file::read_access, trinkle::file::creation::existing), 0u);
  }
  std::filesystem::remove(local);
  EXPECT_FALSE(curlloaded());
  // An internet address loads it, even one refused before any transfer.
  uint32_t error = 0;
  EXPECT_EQ(parv::http_file::open(TextString("http://host:99999/a.obs"), 1000, error), nullptr);
  EXPECT_EQ(error, inet::kInvalidUrl);
  EXPECT_TRUE(curlloaded());
  EXPECT_NE(inet::curl(), nullptr);
  EXPECT_EQ(inet::curlbindingerror(), 0u);
}

TEST(CurlBinding, LibraryThatCannotBeBoundGivesAnErrorWithText) {
  struct Case {
    const char* library;
    uint32_t error;
    const char* detail;  // a part of the detail text
  } cases[] = {
      {"libplc-no-such-library.so.9", inet::kLibraryNotFound, "libplc-no-such-library.so.9"},
      {"libm.so.6", inet::kFunctionNotFound, "curl_global_init"},  // loads, lacks the functions
      {inet::kCurlLibrary, 0, ""},
  };
  for (const Case& c : cases) {
    inet::CurlApi api;
    std::string detail;
    EXPECT_EQ(inet::bindcurl(c.library, api, detail), c.error) << c.library;
    EXPECT_NE(detail.find(c.detail), std::string::npos) << c.library << ": " << detail;
    EXPECT_EQ(api.global_init != nullptr, c.error == 0) << c.library;
    EXPECT_EQ(api.url_set != nullptr, c.error == 0) << c.library;
  }
  // The exported functions report these codes as file errors with this text.
  for (uint32_t code : {uint32_t{inet::kLibraryNotFound}, uint32_t{inet::kFunctionNotFound}}) {
    parv::file_exception x(code, TextString("http://host/a.obs"));
    EXPECT_NE(std::string(x.what()).find("libcurl.so.4"), std::string::npos) << x.what();
  }
}

}  // namespace
}  // namespace pvrc
