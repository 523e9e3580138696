// script_compiler (library), file layer: parv::http_file.
#include "files/http_file.h"

#include "files/exceptions.h"
#include "inet/inet_errors.h"

namespace parv {
namespace {

// Agent name sent with every request.
constexpr const char* kAgent = "trinkle::file";
constexpr long kPartialContent = 206;

}  // namespace

std::unique_ptr<http_file> http_file::open(const pvrc::TextString& url, unsigned waitms,
                                           uint32_t& error) {
  error = 0;
  inet_session session;
  if (!session.open(kAgent, inet_session::preconfigured, nullptr, nullptr,
                    inet_session::kFlagAsync)) {
    error = session.lasterror();
    return nullptr;
  }
  auto f = std::make_unique<http_file>(std::move(session));
  const InetSettings& s = inetsettings();
  f->setwaits(s.openwaitms ? s.openwaitms : waitms, s.readwaitms);
  if (!f->inet_file::open(url, nullptr, kFlagReload | kFlagKeepConnection | kFlagNoCache)) {
    error = f->lasterror();
    return nullptr;
  }
  return f;
}

bool http_file::checkstatus() {
  long code = status();
  if (code < 200 || code > 299) return fail(inet::httpstatuserror(code));
  // A resumed request must go on exactly where the data ended: a server
  // that ignores the range (200) or starts elsewhere would splice wrong
  // bytes onto what was read.
  if (requeststart_ != 0) {
    int64_t from = contentrangestart();
    if (code != kPartialContent || from != static_cast<int64_t>(requeststart_))
      return fail(inet::kRangeIgnored,
                  "asked for bytes from " + std::to_string(requeststart_) + " on; answer " +
                      std::to_string(code) +
                      (from >= 0 ? " from byte " + std::to_string(from) : std::string()));
    // The rest must belong to the resource whose start was read.
    int64_t rest = contentlength();
    if (knownsize_ >= 0 && rest >= 0 &&
        requeststart_ + static_cast<uint64_t>(rest) != static_cast<uint64_t>(knownsize_))
      return fail(inet::kRangeIgnored, "the resource changed its size from " +
                                           std::to_string(knownsize_) + " to " +
                                           std::to_string(requeststart_ + rest) + " bytes");
  }
  return true;
}

int64_t http_file::querysize() {
  if (knownsize_ >= 0) return knownsize_;
  if (!connect()) return -1;
  if (knownsize_ < 0) {
    fail(inet::kHeaderNotFound);
    return -1;
  }
  return knownsize_;
}

void http_file::raise() const {
  throw internet_file_exception(lasterror(), pvrc::TextString(displayname()), lasterrortext());
}

size_t http_file::read(void* buffer, size_t count) {
  size_t got = 0;
  if (!inet_file::read(buffer, count, got)) raise();
  return got;
}

uint64_t http_file::size() {
  int64_t n = querysize();
  if (n < 0) raise();
  return static_cast<uint64_t>(n);
}

}  // namespace parv
