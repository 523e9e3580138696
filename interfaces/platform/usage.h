// usage.h - platform stand-in: what the hosts' usage texts (logicc, pvrc,
// motionc) say alike: the options of the one diagnostics printer
// (platform/diagnostics.h) and the exit statuses; and Join, which makes a
// host's usage one constant text of its own parts and these.
// Layer: platform stand-in (the originals were driven from the host
// application's dialogs).
#pragma once

#include <array>
#include <cstddef>

namespace platform::usage {

// The options platform::diag::TakeOptions takes, as a usage lists them.
inline constexpr char kDiagnosticsOptions[] =
    "  --diagnostics-format=F  text (default), json (one object a line) or sarif\n"
    "                          (a SARIF 2.1.0 log), on standard error\n"
    "  --no-caret              no source line and caret under a diagnostic\n"
    "                          (also -fno-diagnostics-show-caret)\n";

// The exit statuses every host ends with.
inline constexpr char kExitStatus[] =
    "Exit status: 0 done, 1 the input has mistakes, 2 usage, an input that cannot\n"
    "be read, an output that cannot be written or an internal failure.\n";

// The texts one after another as one null-terminated text (its data()).
template <std::size_t... N>
consteval auto Join(const char (&... parts)[N]) {
  std::array<char, (N + ...) - sizeof...(N) + 1> text{};
  std::size_t at = 0;
  const auto append = [&](const char* part, std::size_t size) {
    for (std::size_t i = 0; i + 1 < size; ++i) text[at++] = part[i];
  };
  (append(parts, N), ...);
  return text;
}

}  // namespace platform::usage
