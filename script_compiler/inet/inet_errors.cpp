// script_compiler (library), internet layer: texts and classes of the
// internet error codes.
#include "inet/inet_errors.h"

#include <cstdio>
#include <iterator>

namespace parv::inet {
namespace {

// Classifies the 32-bit error codes of the internet layer: their message and whether another
// attempt makes sense. Both errortext and retryable first ask httpstatusof whether the code wraps
// an HTTP status, and only otherwise match it against the listed codes, so statuses need no table
// rows. The results depend on the code alone, so the functions can be called in any order.
struct ErrorText {
  error code;
  const char* text;
};

constexpr ErrorText kErrorTexts[] = {  // ORDER INET_ERRORS
    {kTimeout, "the operation timed out"},
    {kInternalError, "internal error of the internet layer"},
    {kInvalidUrl, "the address is not valid"},
    {kUnrecognizedScheme, "only http:// and https:// addresses can be read"},
    {kNameNotResolved, "the server name could not be resolved"},
    {kCannotConnect, "could not connect to the server"},
    {kConnectionAborted, "the connection closed before all data arrived"},
    {kConnectionReset, "the connection to the server was reset"},
    {kCertDateInvalid, "the server's certificate has expired or is not yet valid"},
    {kCertNameInvalid, "the server's certificate does not name this host"},
    {kCertUntrusted, "the server's certificate is not issued by a trusted authority"},
    {kHeaderNotFound, "the server did not give the size of the resource"},
    {kInvalidServerResponse, "the server's answer is not valid"},
    {kRedirectFailed, "the redirect was refused"},
    {kSecureChannelError, "a secure connection to the server could not be set up"},
    {kRangeIgnored, "the server did not resume the transfer where it broke off"},
    {kTooLarge, "the resource is too large"},
    {kProxyFailed, "the proxy server could not be used"},
    {kDeadline, "the transfer did not finish within the deadline"},
    {kHeaderTooLarge, "the server's answer headers are too large"},
    {kCancelled, "the transfer was cancelled"},
    {kLibraryNotFound, "the internet library libcurl.so.4 could not be loaded"},
    {kFunctionNotFound, "the internet library libcurl.so.4 lacks a function it needs"},
};
// The array takes its length from its rows, so adding a row without raising kErrorCount stops the
// build. Only the counts are compared, not the order.
static_assert(std::size(kErrorTexts) == kErrorCount);

// The statuses a server gives while it is (perhaps briefly) unable to serve.
constexpr long kFirstServerStatus = 500;
constexpr long kLastStatus = 599;

}  // namespace

long httpstatusof(uint32_t code) {
  if ((code & 0xFFFF0000u) != kHttpStatusBase) return 0;
  // Signed arithmetic lets a low half below the offset go negative and fail the range check
  // instead of wrapping. For example, 0x8004D554 has the low half 54612, and 54612 - 54208 gives
  // 404.
  long status = static_cast<long>(code & 0xFFFFu) - static_cast<long>(kHttpStatusOffset);
  return status >= 100 && status <= 999 ? status : 0;
}

std::string errortext(uint32_t code) {
  if (long status = httpstatusof(code)) {
    // The status and the code it travels as, which callers of the API see.
    char composed[16];
    std::snprintf(composed, sizeof composed, "0x%08X", static_cast<unsigned>(code));
    return "the server answered with HTTP status " + std::to_string(status) + " (error " +
           composed + ")";
  }
  for (const ErrorText& e : kErrorTexts)
    if (e.code == code) return e.text;
  // inet_file::fail relies on the empty text to try strerror for small nonzero codes.
  return {};
}

bool retryable(uint32_t code) {
  // 503 is tried again; 404 is not, nor is a nonstandard status such as 600.
  if (long status = httpstatusof(code)) return status >= kFirstServerStatus && status <= kLastStatus;
  switch (code) {
    case kTimeout:
    case kCannotConnect:
    case kConnectionAborted:
    case kConnectionReset:
    case kInvalidServerResponse:
      return true;
    // Also covers errno values and kDeadline; inet_file sets its deadline once in open, so another
    // attempt would meet the same expired limit.
    default:
      return false;
  }
}

}  // namespace parv::inet
