// script_compiler (library), internet layer: run-time binding of the
// transfer library with dlopen and dlsym.
#include "inet/curl_binding.h"

#include <dlfcn.h>

#include <mutex>

#include "inet/inet_errors.h"

namespace parv::inet {
namespace {

// Resolves libcurl's functions at run time into a table of pointers, all or nothing. bindcurl
// loads a given library and fills the table; processbinding runs it once and keeps the outcome in
// one static Binding. The accessors at the end read that shared result, so whichever is called
// first triggers the load.
struct Binding {
  CurlApi api;
  uint32_t error = 0;
  std::string detail;
};

const Binding& processbinding() {
  static Binding binding;
  static std::once_flag once;
  // Concurrent first callers wait here until the binding is complete, so later reads need no lock.
  // A failure is kept too and not retried.
  std::call_once(once, [] { binding.error = bindcurl(kCurlLibrary, binding.api, binding.detail); });
  return binding;
}

std::string loadertext() {
  const char* text = dlerror();
  // dlerror gives null when no error is pending, which std::string must not be built from.
  return text ? text : "";
}

}  // namespace

uint32_t bindcurl(const char* library, CurlApi& api, std::string& detail) {
  api = CurlApi{};
  detail.clear();
  // RTLD_NOW makes unresolved symbols fail here rather than at a later call.
  void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    detail = loadertext();
    return kLibraryNotFound;
  }
  CurlApi bound;
  bool complete = true;
// After the first miss the remaining expansions do nothing, so detail keeps that name, for example
// "curl_multi_poll".
#define PARV_CURL_BIND(field, name)                                            \
  if (complete) {                                                              \
    void* address = dlsym(handle, #name);                                      \
    if (!address) {                                                            \
      detail = #name;                                                          \
      complete = false;                                                        \
    } else {                                                                   \
      bound.field = reinterpret_cast<decltype(bound.field)>(address);          \
    }                                                                          \
  }
  PARV_CURL_FUNCTIONS(PARV_CURL_BIND)
#undef PARV_CURL_BIND
  if (!complete) {
    dlclose(handle);
    return kFunctionNotFound;
  }
  api = bound;  // the handle is kept: the functions stay valid for the process
  return 0;
}

const CurlApi* curl() {
  const Binding& b = processbinding();
  // Points into the static Binding, so callers may keep it.
  return b.error == 0 ? &b.api : nullptr;
}

uint32_t curlbindingerror() {
  return curl() ? 0 : processbinding().error;
}

const std::string& curlbindingdetail() { return processbinding().detail; }

}  // namespace parv::inet
