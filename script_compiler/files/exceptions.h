// script_compiler (library), file layer: the parv:: exceptions that the file
// layer throws and the exported functions report as message 8522. Each holds
// a system error code (errno here; an internet layer may use its own codes)
// and its text, fetched once; file exceptions also hold the path.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>

#include "base/textstring.h"

namespace parv {

struct win32_exceptionTestAccess;

class win32_exception : public std::exception {
 public:
  // The code of the failed call: errno when none is given.
  win32_exception();
  explicit win32_exception(uint32_t code);
  // A code with a text of our own in place of the system's.
  win32_exception(uint32_t code, std::string text);
  ~win32_exception() override;

  // The system's text of the code (fetched once and kept), the text given at
  // construction, or "" for code 0.
  const char* what() const noexcept override;

 private:
  friend struct win32_exceptionTestAccess;
  struct Data {
    uint32_t code = 0;
    bool fetched = false;
    std::string text;
    std::once_flag once;
  };
  std::shared_ptr<Data> data_;  // shared by copies
};

// A path as a file exception keeps it and a message shows it: an internet
// address without its user information, any other path as it is.
pvrc::TextString shownpath(const pvrc::TextString& path);

class file_exception : public virtual win32_exception {
 public:
  file_exception(uint32_t code, const pvrc::TextString& path);
  file_exception(uint32_t code, const pvrc::TextString& path, std::string text);
  const pvrc::TextString& path() const noexcept { return path_; }

 private:
  pvrc::TextString path_;
};

class internet_exception : public virtual win32_exception {
 public:
  using win32_exception::win32_exception;
};

class internet_file_exception : public file_exception, public internet_exception {
 public:
  internet_file_exception(uint32_t code, const pvrc::TextString& path);
  internet_file_exception(uint32_t code, const pvrc::TextString& path, std::string text);
};

}  // namespace parv
