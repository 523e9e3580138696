// script_compiler (library), internet layer: addresses.
#include "inet/url.h"

#include <cstdlib>
#include <memory>

#include "inet/curl_binding.h"
#include "inet/inet_errors.h"

namespace parv::inet {
namespace {

// Only called once the transfer library is bound.
struct UrlDeleter {
  void operator()(CURLU* u) const { curl()->url_cleanup(u); }
};
struct TextDeleter {
  void operator()(char* p) const { curl()->free(p); }
};
using CurlText = std::unique_ptr<char, TextDeleter>;

// One part of a parsed address; missing parts are empty.
bool getpart(CURLU* u, CURLUPart what, unsigned flags, std::string& out) {
  char* text = nullptr;
  CURLUcode rc = curl()->url_get(u, what, &text, flags);
  // The library allocates the text, so it gets an owner before the result is tested and both
  // returns free it.
  CurlText owner(text);
  // An absent user, password, query or port still succeeds with an empty out; any other failure,
  // such as a missing host, returns false.
  if (rc != CURLUE_OK) {
    out.clear();
    return rc == CURLUE_NO_USER || rc == CURLUE_NO_PASSWORD || rc == CURLUE_NO_QUERY ||
           rc == CURLUE_NO_PORT;
  }
  out = text;
  return true;
}

// Where the user information of an address ends (just past its "@"), or 0.
template <typename Char>
size_t userinfoend(std::basic_string_view<Char> url, size_t authority) {
  size_t end = url.size();
  // An "@" after "?" or "#" belongs to the query or fragment and must not count.
  for (size_t i = authority; i < url.size(); ++i)
    if (url[i] == '?' || url[i] == '#') {
      end = i;
      break;
    }
  size_t at = std::basic_string_view<Char>::npos;
  // The last "@" wins: in "u:a@b@h" all of "u:a@b" goes, so no tail of a password stays.
  for (size_t i = authority; i < end; ++i)
    if (url[i] == '@') at = i;
  if (at == std::basic_string_view<Char>::npos) return 0;
  // A well-formed address has its "@" before the first "/" of the path; one
  // further on is either a password with a raw "/" or a path holding "@".
  // Both lose the text before it, so that no secret is ever shown.
  return at + 1;
}

template <typename Char>
std::basic_string<Char> stripuserinfo(std::basic_string_view<Char> url) {
  size_t scheme = url.find(static_cast<Char>(':'));
  if (scheme == std::basic_string_view<Char>::npos || scheme + 3 > url.size() ||
      url[scheme + 1] != '/' || url[scheme + 2] != '/')
    return std::basic_string<Char>(url);
  size_t authority = scheme + 3;
  size_t end = userinfoend(url, authority);
  if (end == 0) return std::basic_string<Char>(url);
  std::basic_string<Char> out(url.substr(0, authority));
  out += url.substr(end);
  return out;
}

}  // namespace

bool startsnocase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

uint32_t canonicalize(std::string_view url, std::string& out) {
  out.clear();
  // The limit holds for the text as given; encoding can make out up to three times as long.
  if (url.size() > kMaxUrlLength) return kInvalidUrl;
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char ch : url) {
    // Where char is signed, bytes from 0x80 up would be negative without the cast and be refused
    // as control characters.
    auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) return kInvalidUrl;
    // "%" is not encoded, so escapes already present stay as they are; byte 0xC3 becomes "%C3".
    if (c == ' ' || c >= 0x80) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  return 0;
}

uint32_t crackurl(const std::string& url, UrlParts& parts) {
  parts = UrlParts{};
  // Tested before the library is asked for, so a foreign scheme gets its own error even when the
  // library cannot be bound.
  if (startsnocase(url, "http://"))
    parts.scheme = UrlScheme::http;
  else if (startsnocase(url, "https://"))
    parts.scheme = UrlScheme::https;
  else
    return kUnrecognizedScheme;
  const CurlApi* api = curl();
  if (!api) return curlbindingerror();
  std::unique_ptr<CURLU, UrlDeleter> u(api->url());
  if (!u) return kInternalError;
  if (api->url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return kInvalidUrl;
  std::string port, query;
  // A missing port comes back as the scheme's default, 80 or 443. Path and query keep their
  // escapes; the fragment is not asked for and so is dropped.
  if (!getpart(u.get(), CURLUPART_HOST, 0, parts.host) ||
      !getpart(u.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT, port) ||
      !getpart(u.get(), CURLUPART_USER, CURLU_URLDECODE, parts.user) ||
      !getpart(u.get(), CURLUPART_PASSWORD, CURLU_URLDECODE, parts.password) ||
      !getpart(u.get(), CURLUPART_PATH, 0, parts.path) ||
      !getpart(u.get(), CURLUPART_QUERY, 0, query))
    return kInvalidUrl;
  if (parts.host.empty()) return kInvalidUrl;
  if (!query.empty()) {
    parts.extra.push_back('?');
    parts.extra.append(query);
  }
  parts.port = static_cast<unsigned>(std::strtoul(port.c_str(), nullptr, 10));
  return 0;
}

std::u16string displayurl(std::u16string_view url) { return stripuserinfo(url); }

std::string displayurl(std::string_view url) { return stripuserinfo(url); }

}  // namespace parv::inet
