// script_compiler (library), internet layer: parv::inet_file, a resource
// read over the network on the caller's thread. The request is opened by the
// first read or query and reopened with "Range: bytes=N-" after a failure;
// reads retry, wait a bounded time for data and take chunks sized to the
// measured transfer rate. Failures leave an error code (inet_errors.h or
// errno) and a text; nothing is thrown here.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/textstring.h"
#include "inet/inet_session.h"
#include "inet/url.h"

namespace parv {

class inet_file {
 public:
  // Open flags.
  static constexpr uint32_t kFlagReload = 0x80000000;
  static constexpr uint32_t kFlagKeepConnection = 0x00400000;
  static constexpr uint32_t kFlagNoCache = 0x00000100;

  // Attempts of a read or a request: the first and this many retries.
  static constexpr unsigned kRetries = 5;
  // Redirects followed for one request.
  static constexpr long kMaxRedirects = 10;
  // Nothing that is read through this layer is an object or library file
  // when it is larger than this; the answer is refused before it is read.
  static constexpr uint64_t kMaxResourceSize = uint64_t{256} << 20;
  // Received data held ahead of the reader before the transfer pauses.
  static constexpr size_t kMaxBuffered = size_t{1} << 20;
  // Header bytes of one answer; real answers have a few hundred.
  static constexpr size_t kMaxHeaderBytes = size_t{64} << 10;

  explicit inet_file(inet_session session);
  virtual ~inet_file();
  inet_file(const inet_file&) = delete;
  inet_file& operator=(const inet_file&) = delete;

  // Takes the address (made canonical and checked, no network yet), the
  // extra request headers ("Name: value" lines separated by "\r\n", or
  // null) and the open flags. False with the error set for an address that
  // cannot be read.
  bool open(const pvrc::TextString& url, const char* headers, uint32_t flags);

  // Reads up to count bytes at the position: fewer only at the end of the
  // resource. False with the error set; bytesread then tells what was read.
  bool read(void* buffer, size_t count, size_t& bytesread);

  uint32_t lasterror() const { return error_; }
  // The text of the last error with the transfer library's detail; it never
  // holds the address's user information.
  const std::string& lasterrortext() const { return errortext_; }
  // The address as it may be shown.
  const std::string& displayname() const { return display_; }

  // Waits in ms: for a request to open, for the next data of a read.
  void setwaits(unsigned openms, unsigned readms) {
    openwaitms_ = openms;
    readwaitms_ = readms;
  }

 protected:
  struct Request;

  // Opens the request with up to 1 + kRetries attempts.
  bool connect();
  // Opens the request at the request start position, or sends it again
  // when retrying; waits for the answer headers and checks them.
  bool openrequest(bool retrying);
  // Starts the transfer of the request.
  bool openurl();
  bool readchunks(char* buffer, size_t count, size_t& got);
  // Bytes per second measured over the last rate window.
  uint64_t rate();
  // Decides after a failure: true to try again.
  bool onerror();
  // Judges the answer headers of a freshly opened request.
  virtual bool checkstatus() { return true; }
  void closerequest();
  bool requestopen() const;

  // Sets the error; detail is the transfer library's own text, if any.
  bool fail(uint32_t code, const std::string& detail = {});
  // After a wait ran out: the deadline's or the stop's error when one of
  // them ended it, else kTimeout with the detail.
  bool failwait(const std::string& detail);

  // What the open request's answer said (valid once it is open).
  long status() const;
  int64_t contentlength() const;     // -1 when not given
  int64_t contentrangestart() const; // -1 when not given

  uint64_t position_ = 0;       // of the next byte to hand out
  uint64_t requeststart_ = 0;   // where the open (or next) request starts
  int64_t knownsize_ = -1;      // size of the resource once an answer gave it

 private:
  using Clock = std::chrono::steady_clock;

  void addtowindows(uint64_t bytes, Clock::duration elapsed);
  uint32_t mapresult(int curlcode);
  std::string scrub(std::string text) const;

  inet_session session_;
  std::string url_;        // canonical
  UrlParts parts_;
  std::string display_;
  std::string headers_;
  uint32_t flags_ = 0;
  unsigned openwaitms_ = 30000;
  unsigned readwaitms_ = 90000;
  // End of the overall deadline (counted from open) and its length in ms.
  Clock::time_point deadline_ = Clock::time_point::max();
  unsigned deadlinems_ = 0;

  // Transfer rate: the rate window and the current window.
  uint64_t ratebytes_ = 0;
  uint64_t ratemicros_ = 0;
  uint64_t windowbytes_ = 0;
  uint64_t windowmicros_ = 0;
  Clock::time_point windowstart_{};

  uint32_t error_ = 0;
  std::string errortext_;
  std::unique_ptr<Request> request_;
};

}  // namespace parv
