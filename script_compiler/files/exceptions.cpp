// script_compiler (library), file layer: the parv:: exceptions.
#include "files/exceptions.h"

#include <cerrno>
#include <cstring>

#include "files/path.h"
#include "inet/inet_errors.h"
#include "inet/url.h"

namespace parv {
namespace {

// An address is kept (and so shown) without its user information.
pvrc::TextString shown(const pvrc::TextString& path) {
  pvrc::LastErrorGuard guard;
  if (!pvrc::PathIsInternet(path)) return path;
  return pvrc::TextString(inet::displayurl(path.view()));
}

}  // namespace

pvrc::TextString shownpath(const pvrc::TextString& path) { return shown(path); }

// errno is read as the argument of the delegated constructor, so before make_shared allocates, and
// the allocation cannot change the code.
win32_exception::win32_exception() : win32_exception(static_cast<uint32_t>(errno)) {}

win32_exception::win32_exception(uint32_t code) : data_(std::make_shared<Data>()) {
  data_->code = code;
}

// Marks the text as fetched, so what() returns it as given, even when it is empty, and looks
// nothing up.
win32_exception::win32_exception(uint32_t code, std::string text)
    : data_(std::make_shared<Data>()) {
  data_->code = code;
  data_->text = std::move(text);
  data_->fetched = true;
}

win32_exception::~win32_exception() = default;

const char* win32_exception::what() const noexcept {
  Data& d = *data_;
  // The flag lives in the Data that copies share, so the text is filled in once for all of them,
  // even when several threads ask.
  std::call_once(d.once, [&d] {
    if (d.fetched) return;
    pvrc::LastErrorGuard guard;
    // Codes of the system are errno values; others (internet codes) have
    // their text given at construction.
    if (d.code != 0 && d.code < 4096) {
      char buffer[256];
      // This form of strerror_r returns the text and may leave buffer unused, so the result is
      // what gets kept.
      d.text = strerror_r(static_cast<int>(d.code), buffer, sizeof buffer);
    } else {
      d.text = inet::errortext(d.code);
    }
    d.fetched = true;
  });
  return d.text.c_str();
}

file_exception::file_exception(uint32_t code, const pvrc::TextString& path)
    : win32_exception(code), path_(shown(path)) {}

file_exception::file_exception(uint32_t code, const pvrc::TextString& path, std::string text)
    : win32_exception(code, std::move(text)), path_(shown(path)) {}

// win32_exception is a virtual base, so this class must construct it itself: the code that
// file_exception passes on is ignored here, and without this initializer the default constructor
// would take errno instead.
internet_file_exception::internet_file_exception(uint32_t code, const pvrc::TextString& path)
    : win32_exception(code), file_exception(code, path) {}

internet_file_exception::internet_file_exception(uint32_t code, const pvrc::TextString& path,
                                                 std::string text)
    : win32_exception(code, text), file_exception(code, path, text) {}

}  // namespace parv
