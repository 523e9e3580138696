// script_compiler (library), internet layer: addresses of internet files.
// canonicalize makes an address fit to hand to the transfer library;
// crackurl splits it into UrlParts with the user information decoded;
// displayurl gives the form that may be shown: without user information, so
// that no password reaches a message, a map file or a log.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/textstring.h"

namespace parv {

// Schemes by number (0 for none we know).
enum class UrlScheme { unknown = 0, http = 3, https = 4 };

struct UrlParts {
  UrlScheme scheme = UrlScheme::unknown;
  std::string host;
  unsigned port = 0;      // as given, or the scheme's default
  std::string user;       // decoded
  std::string password;   // decoded
  std::string path;       // as sent, starting with "/"
  std::string extra;      // "?query", or empty
};

namespace inet {

// An address longer than this is no path of an object or library.
inline constexpr size_t kMaxUrlLength = 8192;

// True when text starts with prefix, letters of text in any case (prefix is
// given in lower case).
bool startsnocase(std::string_view text, std::string_view prefix);

// Percent-encodes spaces and bytes of 0x80 and above (UTF-8 of the path),
// leaves the rest, and refuses control characters (they would end the
// request line). Returns 0 or an error code (kInvalidUrl).
uint32_t canonicalize(std::string_view url, std::string& out);

// Splits a canonical address. Only http and https are accepted
// (kUnrecognizedScheme); an address the URL grammar rejects is kInvalidUrl.
uint32_t crackurl(const std::string& url, UrlParts& parts);

// The address without its user information. Text that is no address comes
// back unchanged. For a malformed address whose "@" lies past the first "/"
// (a password holding a raw "/") everything up to that "@" goes too.
std::u16string displayurl(std::u16string_view url);
std::string displayurl(std::string_view url);

}  // namespace inet
}  // namespace parv
