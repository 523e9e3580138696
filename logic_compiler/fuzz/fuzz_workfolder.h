// logic_compiler fuzz targets: a folder of this process for the files a
// run reads and writes, made on first use and removed when the fuzzer
// exits.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace fuzz {

// <temporary folder>/<prefix><process id>; fill, when given, is called
// once with the new folder (for the files every run shares). The folder
// is kept alive for the exit handler.
inline const std::string& WorkFolder(const char* prefix,
                                     void (*fill)(const std::string&) = nullptr) {
  static const std::string* folder = [&] {
    auto* f = new std::string(std::filesystem::temp_directory_path().string() + "/" + prefix +
                              std::to_string(::getpid()));
    std::filesystem::create_directories(*f);
    if (fill) fill(*f);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(*folder, ignored);
    });
    return f;
  }();
  return *folder;
}

}  // namespace fuzz
