// script_compiler (library), internet layer: the run-time binding of the
// transfer library (libcurl). The library is not linked at load time, so
// that processes that never open an internet address do not pay for
// loading it and its dependencies, and so that the compiler still works
// where it is missing: the internet layer loads it with dlopen on first
// need and reaches every function through the table below. The headers
// of the library give the types only.
#pragma once

#include <curl/curl.h>

#include <cstdint>
#include <string>

namespace parv::inet {

// The shared object loaded on first need (its stable ABI name).
inline constexpr char kCurlLibrary[] = "libcurl.so.4";

// Every function of the transfer library that the internet layer calls:
// X(field of CurlApi, exported name). This is the one list; CurlApi and
// the binding are both made from it.
#define PARV_CURL_FUNCTIONS(X)                  \
  X(global_init, curl_global_init)              \
  X(free, curl_free)                            \
  X(slist_append, curl_slist_append)            \
  X(slist_free_all, curl_slist_free_all)        \
  X(easy_init, curl_easy_init)                  \
  X(easy_reset, curl_easy_reset)                \
  X(easy_cleanup, curl_easy_cleanup)            \
  X(easy_setopt, curl_easy_setopt)              \
  X(easy_getinfo, curl_easy_getinfo)            \
  X(easy_pause, curl_easy_pause)                \
  X(multi_init, curl_multi_init)                \
  X(multi_cleanup, curl_multi_cleanup)          \
  X(multi_add_handle, curl_multi_add_handle)    \
  X(multi_remove_handle, curl_multi_remove_handle) \
  X(multi_perform, curl_multi_perform)          \
  X(multi_poll, curl_multi_poll)                \
  X(multi_info_read, curl_multi_info_read)      \
  X(url, curl_url)                              \
  X(url_cleanup, curl_url_cleanup)              \
  X(url_get, curl_url_get)                      \
  X(url_set, curl_url_set)

struct CurlApi {
#define PARV_CURL_FIELD(field, name) decltype(&::name) field = nullptr;
  PARV_CURL_FUNCTIONS(PARV_CURL_FIELD)
#undef PARV_CURL_FIELD
};

// Loads the named shared object and binds every function of CurlApi from
// it. 0 on success (the library then stays loaded for the process);
// kLibraryNotFound or kFunctionNotFound otherwise, with the loader's text
// in detail, and nothing stays loaded.
uint32_t bindcurl(const char* library, CurlApi& api, std::string& detail);

// The process-wide binding of kCurlLibrary, made on the first call and
// kept for the life of the process; null when it failed.
const CurlApi* curl();
// Why the process-wide binding failed (0 when it did not; binds first
// when not tried yet), and the loader's text or the missing name.
uint32_t curlbindingerror();
const std::string& curlbindingdetail();

}  // namespace parv::inet
