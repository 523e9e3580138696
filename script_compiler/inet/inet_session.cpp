// script_compiler (library), internet layer: binding and sessions.
#include "inet/inet_session.h"

#include <cstdlib>
#include <mutex>

#include "inet/curl_binding.h"
#include "inet/inet_errors.h"

namespace parv {
namespace {

// The first of the named environment variables that is set and not empty.
std::string fromenvironment(std::initializer_list<const char*> names) {
  // List order is precedence, and a variable that is set but empty is passed over, so the next
  // name still counts.
  for (const char* name : names)
    if (const char* v = std::getenv(name); v && *v) return v;
  return {};
}

}  // namespace

struct inet_session::Data {
  std::string agent;
  access type = preconfigured;
  std::string httpproxy;
  std::string httpsproxy;
  std::string bypass;
  uint32_t flags = 0;
};

// Built on the first call and shared by the whole process. Changes reach later readers at
// different times: inet_file::open samples deadlinems once, while cafile is read for each new
// request.
InetSettings& inetsettings() {
  static InetSettings settings;
  return settings;
}

uint32_t InetLibrary::load() {
  static std::once_flag once;
  static uint32_t error = 0;
  // Concurrent first callers wait here until the one initialization ends. A failure is kept as
  // well, so later calls return the same error without trying again.
  std::call_once(once, [] {
    if (const inet::CurlApi* api = inet::curl())
      error = api->global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK ? 0u : uint32_t{inet::kInternalError};
    else
      error = inet::curlbindingerror();
  });
  return error;
}

bool inet_session::open(const char* agent, access type, const char* proxy, const char* bypass,
                        uint32_t flags) {
  // Dropping the old data first means a failed reopen leaves no earlier agent or proxy in use.
  data_.reset();
  error_ = 0;
  if (uint32_t e = InetLibrary::load()) {
    error_ = e;
    return false;
  }
  auto d = std::make_shared<Data>();
  d->agent = agent ? agent : "";
  d->type = type;
  d->flags = flags;
  switch (type) {
    case named_proxy:
      d->httpproxy = d->httpsproxy = proxy ? proxy : "";
      d->bypass = bypass ? bypass : "";
      break;
    case preconfigured:
    case preconfigured_no_autoproxy:
      // Upper-case HTTP_PROXY is left out on purpose: under CGI it can be
      // set by a request header.
      d->httpproxy = fromenvironment({"http_proxy"});
      d->httpsproxy = fromenvironment({"https_proxy", "HTTPS_PROXY"});
      d->bypass = fromenvironment({"no_proxy", "NO_PROXY"});
      break;
    // Both proxies stay empty; inet_file passes that to CURLOPT_PROXY, which also stops libcurl
    // from using its own proxy environment variables.
    case direct:
      break;
  }
  data_ = std::move(d);
  return true;
}

const std::string& inet_session::agent() const {
  // The accessor returns a reference, so the fallback must outlive the call.
  static const std::string none;
  return data_ ? data_->agent : none;
}

std::string inet_session::proxyfor(UrlScheme scheme) const {
  if (!data_) return {};
  return scheme == UrlScheme::https ? data_->httpsproxy : data_->httpproxy;
}

const std::string& inet_session::bypass() const {
  static const std::string none;
  return data_ ? data_->bypass : none;
}

}  // namespace parv
