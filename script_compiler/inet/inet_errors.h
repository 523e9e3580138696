// script_compiler (library), internet layer: the error codes of internet
// files and their texts. The codes sit above the system's errno values, so
// one 32-bit code in a parv:: exception names either kind; an HTTP status
// outside 2xx travels as kHttpStatusBase | (status + kHttpStatusOffset).
// This is the one table of these codes; nothing else defines them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace parv::inet {

// ORDER INET_ERRORS: kErrorTexts in inet_errors.cpp lists these in this order.
enum error : uint32_t {
  kTimeout = 12002,              // no connection, answer or data within the wait time
  kInternalError = 12004,        // the transfer library failed in an unexpected way
  kInvalidUrl = 12005,           // the address cannot be parsed
  kUnrecognizedScheme = 12006,   // a scheme other than http and https
  kNameNotResolved = 12007,      // the server name is unknown
  kCannotConnect = 12029,        // the server refused or cannot be reached
  kConnectionAborted = 12030,    // the connection closed before all data came
  kConnectionReset = 12031,      // the connection broke while sending or receiving
  kCertDateInvalid = 12037,      // the server's certificate has expired or is not yet valid
  kCertNameInvalid = 12038,      // the server's certificate names another host
  kCertUntrusted = 12045,        // the server's certificate is not signed by a trusted authority
  kHeaderNotFound = 12150,       // the answer lacks a header we need (the size)
  kInvalidServerResponse = 12152,// the answer breaks the protocol
  kRedirectFailed = 12156,       // a redirect we refuse (scheme, downgrade, too many)
  kSecureChannelError = 12157,   // the secure connection could not be set up
  kRangeIgnored = 12158,         // a resumed transfer did not start where the data ended
  kTooLarge = 12159,             // the resource is larger than an object or library may be
  kProxyFailed = 12160,          // the proxy could not be reached or refused the request
  kDeadline = 12161,             // the transfer did not end within the overall deadline
  kHeaderTooLarge = 12162,       // the answer's headers are larger than an answer's may be
  kCancelled = 12017,            // the compiler was stopped while it waited
  kLibraryNotFound = 12126,      // the transfer library cannot be loaded
  kFunctionNotFound = 12127,     // the transfer library lacks a function we call
};
inline constexpr size_t kErrorCount = 23;

// An HTTP status outside 200 to 299 as an error code.
inline constexpr uint32_t kHttpStatusBase = 0x80040000u;
inline constexpr uint32_t kHttpStatusOffset = 54208;
constexpr uint32_t httpstatuserror(long status) {
  return kHttpStatusBase | static_cast<uint32_t>(status + kHttpStatusOffset);
}
// The status an error code stands for, or 0 when it is no status error.
long httpstatusof(uint32_t code);

// The text of an internet error code (our own texts, in place of the
// system's); empty for a code that is not one of ours.
std::string errortext(uint32_t code);

// True for failures that a new attempt may cure: broken and refused
// connections, timeouts and server-side (5xx) statuses. Certificate errors,
// refused redirects, client-side statuses and bad addresses are final.
bool retryable(uint32_t code);

}  // namespace parv::inet
