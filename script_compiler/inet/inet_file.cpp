// script_compiler (library), internet layer: parv::inet_file over libcurl
// (bound at run time, see curl_binding.h).
// One multi handle per file drives its one transfer on the caller's thread;
// it also keeps the connection for the next request of the file.
#include "inet/inet_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/msgid.h"
#include "inet/curl_binding.h"
#include "inet/inet_errors.h"
#include "inet/url.h"

namespace parv {
namespace {

using inet::startsnocase;

// Chunk of a read until the transfer rate is known.
constexpr size_t kFirstChunk = 1500;
// The rate is trusted once its window spans this long.
constexpr uint64_t kRateTrustMicros = 10'000'000;
// A chunk takes about this many seconds of the measured rate.
constexpr uint64_t kChunkSeconds = 15;
// The current window becomes the rate window after this long.
constexpr auto kRateWindow = std::chrono::milliseconds(30'000);
// Shortest time counted for one chunk, so that a rate never divides by 0.
constexpr uint64_t kMinChunkMicros = 5;
// Longest single wait for network activity; waits are re-checked after it.
constexpr int kPollSliceMs = 200;
// Longest header line kept for parsing (longer lines are not ours to read).
constexpr size_t kMaxHeaderLine = 8192;

// A decimal number at the start of text (after blanks), or -1.
int64_t number(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  int64_t v = 0;
  size_t first = i;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (v > (INT64_MAX - 9) / 10) return -1;
    v = v * 10 + (text[i] - '0');
  }
  return i == first ? -1 : v;
}

}  // namespace

struct inet_file::Request {
  CURLM* multi = nullptr;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  char errorbuffer[CURL_ERROR_SIZE] = {};
  bool active = false;  // the easy handle is in the multi handle

  // The answer, for the latest header block.
  long status = 0;
  int64_t contentlength = -1;
  int64_t rangestart = -1;
  bool location = false;
  bool headersdone = false;
  size_t headerbytes = 0;

  // Body bytes received and not yet handed out: data from offset on.
  std::string data;
  size_t offset = 0;
  uint64_t received = 0;
  uint64_t start = 0;  // resource offset of the first body byte
  Clock::time_point lastdata{};
  bool paused = false;
  bool done = false;
  CURLcode result = CURLE_OK;
  uint32_t ownerror = 0;  // set when a callback refused the data

  size_t buffered() const { return data.size() - offset; }

  ~Request() {
    if (active) inet::curl()->multi_remove_handle(multi, easy);
    if (easy) inet::curl()->easy_cleanup(easy);
    if (multi) inet::curl()->multi_cleanup(multi);
    if (headers) inet::curl()->slist_free_all(headers);
  }

  void reset(uint64_t from) {
    status = 0;
    contentlength = -1;
    rangestart = -1;
    location = false;
    headersdone = false;
    headerbytes = 0;
    data.clear();
    offset = 0;
    received = 0;
    start = from;
    lastdata = Clock::now();
    paused = false;
    done = false;
    result = CURLE_OK;
    ownerror = 0;
    errorbuffer[0] = 0;
  }

  static size_t onheader(char* text, size_t size, size_t count, void* self) {
    auto* r = static_cast<Request*>(self);
    size_t n = size * count;
    r->headerbytes += n;
    if (r->headerbytes > kMaxHeaderBytes) {
      r->ownerror = inet::kHeaderTooLarge;
      return 0;  // ends the transfer with a write error
    }
    std::string_view line(text, std::min(n, kMaxHeaderLine));
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (startsnocase(line, "http/")) {
      // A new answer (after a redirect or an interim answer).
      size_t blank = line.find(' ');
      r->status = blank == std::string_view::npos ? 0 : static_cast<long>(number(line.substr(blank)));
      r->contentlength = -1;
      r->rangestart = -1;
      r->location = false;
    } else if (startsnocase(line, "content-length:")) {
      r->contentlength = number(line.substr(15));
    } else if (startsnocase(line, "content-range:")) {
      std::string_view v = line.substr(14);
      while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
      r->rangestart = startsnocase(v, "bytes ") ? number(v.substr(6)) : -1;
    } else if (startsnocase(line, "location:")) {
      r->location = true;
    } else if (line.empty()) {
      // End of a header block: final unless interim or about to be followed.
      bool interim = r->status >= 100 && r->status < 200;
      bool followed = r->status >= 300 && r->status < 400 && r->location;
      if (!interim && !followed) r->headersdone = true;
    }
    return n;
  }

  static size_t onbody(char* bytes, size_t size, size_t count, void* self) {
    auto* r = static_cast<Request*>(self);
    size_t n = size * count;
    if (r->buffered() >= kMaxBuffered) {
      r->paused = true;
      return CURL_WRITEFUNC_PAUSE;
    }
    if (r->start + r->received + n > kMaxResourceSize) {
      r->ownerror = inet::kTooLarge;
      return 0;  // ends the transfer with a write error
    }
    if (r->offset > 0 && r->offset >= r->data.size() / 2) {
      r->data.erase(0, r->offset);
      r->offset = 0;
    }
    r->data.append(bytes, n);
    r->received += n;
    r->lastdata = Clock::now();
    return n;
  }

  // Runs the transfer until ready() holds, the transfer ends or the wait
  // runs out (false). With stall set the wait counts from the last data.
  // The deadline and a stop end the wait as well.
  template <typename Ready>
  bool drive(Ready ready, unsigned waitms, bool stall, Clock::time_point deadline,
             const std::atomic<bool>* stop) {
    const Clock::time_point began = Clock::now();
    const auto wait = std::chrono::milliseconds(waitms);
    for (;;) {
      if (stop && *stop) return false;
      int running = 0;
      if (inet::curl()->multi_perform(multi, &running) != CURLM_OK && !done) {
        done = true;
        result = CURLE_FAILED_INIT;  // the transfer library itself failed
      }
      int left = 0;
      while (CURLMsg* m = inet::curl()->multi_info_read(multi, &left))
        if (m->msg == CURLMSG_DONE && m->easy_handle == easy) {
          done = true;
          result = m->data.result;
        }
      if (ready() || done) return true;
      Clock::time_point from = stall ? std::max(began, lastdata) : began;
      auto now = Clock::now();
      if (now - from >= wait || now >= deadline) return false;
      auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(
          std::min(from + wait, deadline) - now);
      int slice = static_cast<int>(std::min<int64_t>(remaining.count() + 1, kPollSliceMs));
      if (inet::curl()->multi_poll(multi, nullptr, 0, slice, nullptr) != CURLM_OK && !done) {
        done = true;
        result = CURLE_FAILED_INIT;
      }
    }
  }

  // Hands the reader up to count bytes.
  size_t take(char* out, size_t count) {
    size_t n = std::min(count, buffered());
    std::memcpy(out, data.data() + offset, n);
    offset += n;
    if (paused && buffered() < kMaxBuffered / 2) {
      paused = false;
      inet::curl()->easy_pause(easy, CURLPAUSE_CONT);
    }
    return n;
  }
};

inet_file::inet_file(inet_session session) : session_(std::move(session)) {}

inet_file::~inet_file() = default;

bool inet_file::fail(uint32_t code, const std::string& detail) {
  error_ = code;
  std::string text = inet::errortext(code);
  if (text.empty() && code != 0 && code < 4096) text = std::strerror(static_cast<int>(code));
  if (!detail.empty()) text += " (" + scrub(detail) + ")";
  errortext_ = std::move(text);
  return false;
}

bool inet_file::failwait(const std::string& detail) {
  const std::atomic<bool>* stop = inetsettings().stop;
  if (stop && *stop) return fail(inet::kCancelled);
  if (Clock::now() >= deadline_)
    return fail(inet::kDeadline, "not finished within " + std::to_string(deadlinems_ / 1000) +
                                     " s; the deadline is set with " +
                                     pvrc::msg::kNetDeadlineSetting);
  return fail(inet::kTimeout, detail);
}

// Removes the address's user name and password from a text of the
// transfer library, should it ever quote them.
std::string inet_file::scrub(std::string text) const {
  for (const std::string* secret : {&parts_.password, &parts_.user}) {
    if (secret->empty()) continue;
    for (size_t at = text.find(*secret); at != std::string::npos;
         at = text.find(*secret, at + 3))
      text.replace(at, secret->size(), "***");
  }
  return text;
}

bool inet_file::open(const pvrc::TextString& url, const char* headers, uint32_t flags) {
  closerequest();
  error_ = 0;
  errortext_.clear();
  flags_ = flags;
  position_ = requeststart_ = 0;
  knownsize_ = -1;
  ratebytes_ = ratemicros_ = windowbytes_ = windowmicros_ = 0;
  windowstart_ = Clock::now();
  deadlinems_ = inetsettings().deadlinems;
  deadline_ = deadlinems_ ? windowstart_ + std::chrono::milliseconds(deadlinems_)
                          : Clock::time_point::max();
  headers_ = headers ? headers : "";
  display_ = inet::displayurl(std::string_view(url.narrow()));
  if (!session_.isopen()) return fail(session_.lasterror() ? session_.lasterror() : inet::kInternalError);
  if (uint32_t e = inet::canonicalize(url.narrow(), url_)) return fail(e);
  if (uint32_t e = inet::crackurl(url_, parts_)) return fail(e);
  return true;
}

bool inet_file::requestopen() const { return request_ && request_->active; }

long inet_file::status() const { return request_ ? request_->status : 0; }
int64_t inet_file::contentlength() const { return request_ ? request_->contentlength : -1; }
int64_t inet_file::contentrangestart() const { return request_ ? request_->rangestart : -1; }

void inet_file::closerequest() {
  if (!requestopen()) return;
  inet::curl()->multi_remove_handle(request_->multi, request_->easy);
  request_->active = false;
  request_->data.clear();
  request_->offset = 0;
}

bool inet_file::openurl() {
  // The session was opened, so the transfer library is bound.
  const inet::CurlApi* bound = inet::curl();
  if (!bound) return fail(inet::curlbindingerror(), inet::curlbindingdetail());
  const inet::CurlApi& api = *bound;
  if (!request_) {
    request_ = std::make_unique<Request>();
    request_->multi = api.multi_init();
    request_->easy = api.easy_init();
    if (!request_->multi || !request_->easy) {
      request_.reset();
      return fail(inet::kInternalError, "cannot create a transfer");
    }
  }
  Request& r = *request_;
  CURL* e = r.easy;
  api.easy_reset(e);
  r.reset(requeststart_);

  api.slist_free_all(r.headers);
  r.headers = nullptr;
  auto addheader = [&r, &api](const std::string& line) {
    if (curl_slist* l = api.slist_append(r.headers, line.c_str())) r.headers = l;
  };
  if (flags_ & kFlagNoCache) {
    addheader("Pragma: no-cache");
    addheader("Cache-Control: no-cache");
  }
  for (size_t at = 0; at < headers_.size();) {
    size_t end = headers_.find("\r\n", at);
    if (end == std::string::npos) end = headers_.size();
    if (end > at) addheader(headers_.substr(at, end - at));
    at = end + 2;
  }

  bool secure = parts_.scheme == UrlScheme::https;
  std::string range = std::to_string(requeststart_) + "-";
  api.easy_setopt(e, CURLOPT_URL, url_.c_str());
  api.easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects stay on http and https, and never leave https for http.
  api.easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
  api.easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  api.easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
  api.easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  api.easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!inetsettings().cafile.empty()) api.easy_setopt(e, CURLOPT_CAINFO, inetsettings().cafile.c_str());
  api.easy_setopt(e, CURLOPT_USERAGENT, session_.agent().c_str());
  api.easy_setopt(e, CURLOPT_PROXY, session_.proxyfor(parts_.scheme).c_str());
  api.easy_setopt(e, CURLOPT_NOPROXY, session_.bypass().c_str());
  api.easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  api.easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(openwaitms_));
  api.easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  api.easy_setopt(e, CURLOPT_ERRORBUFFER, r.errorbuffer);
  api.easy_setopt(e, CURLOPT_HEADERFUNCTION, &Request::onheader);
  api.easy_setopt(e, CURLOPT_HEADERDATA, &r);
  api.easy_setopt(e, CURLOPT_WRITEFUNCTION, &Request::onbody);
  api.easy_setopt(e, CURLOPT_WRITEDATA, &r);
  if (r.headers) api.easy_setopt(e, CURLOPT_HTTPHEADER, r.headers);
  if (requeststart_ != 0) api.easy_setopt(e, CURLOPT_RANGE, range.c_str());
  if (api.multi_add_handle(r.multi, e) != CURLM_OK)
    return fail(inet::kInternalError, "cannot start the transfer");
  r.active = true;
  return true;
}

uint32_t inet_file::mapresult(int curlcode) {
  switch (static_cast<CURLcode>(curlcode)) {
    case CURLE_OK:
      return 0;
    case CURLE_UNSUPPORTED_PROTOCOL: {
      // The address itself was checked: after a redirect, the redirect
      // named another scheme or left https for http; before any, the answer
      // was no HTTP at all (a garbage status line reads as HTTP/0.9).
      long redirects = 0;
      inet::curl()->easy_getinfo(request_->easy, CURLINFO_REDIRECT_COUNT, &redirects);
      return redirects > 0 || request_->location ? inet::kRedirectFailed
                                                  : inet::kInvalidServerResponse;
    }
    case CURLE_TOO_MANY_REDIRECTS:
      return inet::kRedirectFailed;
    case CURLE_URL_MALFORMAT:
      return inet::kInvalidUrl;
    case CURLE_COULDNT_RESOLVE_HOST:
      return inet::kNameNotResolved;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_PROXY:
      return inet::kProxyFailed;
    case CURLE_COULDNT_CONNECT:
      return inet::kCannotConnect;
    case CURLE_OPERATION_TIMEDOUT:
      return inet::kTimeout;
    case CURLE_PARTIAL_FILE:
      return inet::kConnectionAborted;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
      return inet::kConnectionReset;
    case CURLE_PEER_FAILED_VERIFICATION: {
      long verify = 0;
      inet::curl()->easy_getinfo(request_->easy, CURLINFO_SSL_VERIFYRESULT, &verify);
      // Chain verification codes: 9 not yet valid, 10 expired. A good chain
      // whose names do not match the host leaves 0, or 1 when the transfer
      // library's own name check failed, or 62 to 64 from the chain check.
      if (verify == 9 || verify == 10) return inet::kCertDateInvalid;
      if (verify == 0 || verify == 1 || (verify >= 62 && verify <= 64)) return inet::kCertNameInvalid;
      return inet::kCertUntrusted;
    }
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
      return inet::kSecureChannelError;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_RANGE_ERROR:
      return inet::kInvalidServerResponse;
    case CURLE_OUT_OF_MEMORY:
      // Before the headers are complete this is the transfer library
      // refusing a header line larger than it keeps, not a lack of memory.
      return request_->headersdone ? static_cast<std::uint32_t>(ENOMEM)
                                   : static_cast<std::uint32_t>(inet::kHeaderTooLarge);
    case CURLE_WRITE_ERROR:
      if (request_->ownerror) return request_->ownerror;
      return inet::kInternalError;
    default:
      return inet::kInternalError;
  }
}

bool inet_file::openrequest(bool retrying) {
  if (requestopen() && !retrying) return true;
  closerequest();
  if (!openurl()) return false;
  Request& r = *request_;
  if (!r.drive([&r] { return r.headersdone; }, openwaitms_, false, deadline_,
               inetsettings().stop)) {
    closerequest();
    return failwait("no answer within " + std::to_string(openwaitms_) + " ms");
  }
  if (!r.headersdone) {
    uint32_t code = r.result == CURLE_OK ? inet::kInvalidServerResponse : mapresult(r.result);
    std::string detail = r.errorbuffer;
    closerequest();
    return fail(code, detail);
  }
  if (!checkstatus()) {
    closerequest();
    return false;
  }
  if (r.contentlength >= 0) {
    uint64_t size = requeststart_ + static_cast<uint64_t>(r.contentlength);
    if (size > kMaxResourceSize) {
      closerequest();
      return fail(inet::kTooLarge, std::to_string(size) + " bytes; the limit is " +
                                       std::to_string(kMaxResourceSize));
    }
    knownsize_ = static_cast<int64_t>(size);
  }
  return true;
}

bool inet_file::connect() {
  for (unsigned attempt = 0; attempt <= kRetries; ++attempt) {
    if (openrequest(attempt > 0)) return true;
    if (!onerror()) return false;
    closerequest();
    requeststart_ = position_;
  }
  return false;
}

bool inet_file::onerror() {
  // No one is asked here: failures a new attempt may cure are retried,
  // all others (certificates above all) end the transfer.
  return inet::retryable(error_);
}

uint64_t inet_file::rate() {
  auto now = Clock::now();
  if (now - windowstart_ > kRateWindow) {
    ratebytes_ = windowbytes_;
    ratemicros_ = windowmicros_;
    windowbytes_ = windowmicros_ = 0;
    windowstart_ = now;
  }
  if (ratemicros_ == 0) return ratebytes_;
  return ratebytes_ * 1'000'000 / ratemicros_;
}

void inet_file::addtowindows(uint64_t bytes, Clock::duration elapsed) {
  uint64_t micros = static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count());
  micros = std::max(micros, kMinChunkMicros);
  ratebytes_ += bytes;
  ratemicros_ += micros;
  windowbytes_ += bytes;
  windowmicros_ += micros;
}

bool inet_file::readchunks(char* buffer, size_t count, size_t& got) {
  got = 0;
  Request& r = *request_;
  while (got < count) {
    size_t chunk = kFirstChunk;
    if (ratemicros_ > kRateTrustMicros && ratebytes_ > 0)
      chunk = static_cast<size_t>(std::min<uint64_t>(kChunkSeconds * rate(), kMaxBuffered));
    chunk = std::max<size_t>(chunk, 1);
    size_t want = std::min(chunk, count - got);
    auto began = Clock::now();
    if (!r.drive([&r, want] { return r.buffered() >= want || r.paused; }, readwaitms_, true,
                 deadline_, inetsettings().stop)) {
      closerequest();
      return failwait("no data for " + std::to_string(readwaitms_) + " ms");
    }
    size_t n = r.take(buffer + got, want);
    if (n == 0) {
      if (!r.done) continue;
      if (r.result == CURLE_OK) return true;  // end of data
      uint32_t code = mapresult(r.result);
      std::string detail = r.errorbuffer;
      closerequest();
      return fail(code, detail);
    }
    got += n;
    position_ += n;
    addtowindows(n, Clock::now() - began);
  }
  return true;
}

bool inet_file::read(void* buffer, size_t count, size_t& bytesread) {
  bytesread = 0;
  if (count == 0) return true;
  if (url_.empty()) return fail(EBADF);  // not open
  auto* out = static_cast<char*>(buffer);
  for (unsigned attempt = 0; attempt <= kRetries; ++attempt) {
    if (knownsize_ >= 0 && position_ >= static_cast<uint64_t>(knownsize_)) return true;
    if (openrequest(attempt > 0)) {
      size_t n = 0;
      bool ok = readchunks(out, count, n);
      bytesread += n;
      if (ok) return true;
      out += n;
      count -= n;
    }
    if (!onerror()) return false;
    closerequest();
    requeststart_ = position_;
  }
  return false;
}

}  // namespace parv
