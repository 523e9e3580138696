// script_compiler (library), internet layer: the transfer library binding
// and the internet session that internet files work in. The session keeps
// the agent name, the access type with its proxies (taken from the
// environment variables http_proxy, https_proxy and no_proxy), and the
// waits and trust settings of the process. Copies share one session.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "inet/url.h"

namespace parv {

// Process-wide settings of internet files; the defaults serve the host.
struct InetSettings {
  // File of trusted certificate authorities used in place of the system's;
  // empty: the system's. Verification of peer and host name is always on.
  std::string cafile;
  // How long opening a request may take (connection, TLS and answer
  // headers), in ms; 0: the wait the file was opened with (30,000 ms).
  unsigned openwaitms = 0;
  // How long a read waits for the next data before the transfer counts as
  // stalled, in ms.
  unsigned readwaitms = 90000;
  // How long one internet file may take from its open to its last byte, in
  // ms, however steadily data trickles in (0: no deadline). Ten minutes
  // carry the largest resource (kMaxResourceSize) at about 450 KB/s.
  unsigned deadlinems = 600000;
  // Set by the compiler's stop (PvrcStop): waits end and the read fails as
  // cancelled. Null: nothing stops a transfer but its waits.
  const std::atomic<bool>* stop = nullptr;
};
InetSettings& inetsettings();

namespace InetLibrary {
// Loads and initialises the transfer library once for the process; it
// stays loaded. 0, or the error: kLibraryNotFound or kFunctionNotFound
// when it cannot be bound, kInternalError when it cannot be initialised.
uint32_t load();
}  // namespace InetLibrary

class inet_session {
 public:
  enum access : unsigned {
    preconfigured = 0,              // proxies from the environment
    direct = 1,                     // no proxy
    named_proxy = 3,                // the proxy given to open
    preconfigured_no_autoproxy = 4  // as preconfigured
  };
  // Open flag of the session: asynchronous operation. Transfers run on the
  // caller's thread here; the flag is accepted and kept.
  static constexpr uint32_t kFlagAsync = 0x10000000;

  // Opens the session: agent name, access type, proxy and bypass list for
  // named_proxy (else null), flags. False (lasterror set) when the transfer
  // library cannot be used.
  bool open(const char* agent, access type, const char* proxy, const char* bypass,
            uint32_t flags);
  bool isopen() const { return data_ != nullptr; }
  uint32_t lasterror() const { return error_; }

  const std::string& agent() const;
  // The proxy for a scheme ("" for none) and the hosts that bypass proxies.
  std::string proxyfor(UrlScheme scheme) const;
  const std::string& bypass() const;

 private:
  struct Data;
  std::shared_ptr<const Data> data_;
  uint32_t error_ = 0;
};

}  // namespace parv
