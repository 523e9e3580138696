// Sorn instruction-set library (platform stand-in): error texts, console,
// debug integers, CRC32 and the external C image header.
#include "sorn/sorn.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "lumo/gfile.h"

namespace {

void DefaultConsole(const std::string& text, int /*tab*/, int code) {
  if (code == -1)
    std::printf("%s\n", text.c_str());
  else
    std::printf("%s (%d)\n", text.c_str(), code);
  std::fflush(stdout);
}

sorn::ConsoleSink& Console() {
  static sorn::ConsoleSink sink = DefaultConsole;
  return sink;
}

// The file layer below reports through this library's console.
const bool kFileMessagesToConsole = [] {
  lumo::SetMessageSink([](const char* text) { SornConsoleOutput(text, 1, -1); });
  return true;
}();

std::map<std::string, int>& DebugOverrides() {
  static std::map<std::string, int> overrides;
  return overrides;
}

}  // namespace

int SornCreateError(unsigned code, int level, CString& text) {
  sorn::DatabaseReady();
  bool found = false;
  std::string t = sorn::ErrorText(code, found);
  if (!found) {
    text.Format("%s %u", level == 1 ? "Warning" : "Error", code);
  } else {
    text = t.c_str();
  }
  return 1;
}

bool SornFormatMatches(const char* format, const char* kinds) {
  if (!format || !kinds) return false;
  std::size_t argIndex = 0;
  std::size_t argCount = std::strlen(kinds);
  for (const char* p = format; *p; ++p) {
    if (*p != '%') continue;
    ++p;
    if (*p == '%') continue;
    while (*p && std::strchr("-+ #0", *p)) ++p;
    while (*p >= '0' && *p <= '9') ++p;
    if (*p == '*' || *p == '$') return false;
    if (*p == '.') {
      ++p;
      if (*p == '*') return false;
      while (*p >= '0' && *p <= '9') ++p;
    }
    if (*p == '$') return false;
    std::string length;
    while (*p && std::strchr("hlLqjzt", *p)) length += *p++;
    char conv = *p;
    if (!conv || argIndex >= argCount) return false;
    bool ok = false;
    switch (kinds[argIndex++]) {
      case 'i':
        ok = std::strchr("diuxXoc", conv) && (length.empty() || length == "h" || length == "hh");
        break;
      case 'l':
        ok = std::strchr("diuxXo", conv) && length == "l";
        break;
      case 's':
        ok = conv == 's' && length.empty();
        break;
      case 'f':
        ok = std::strchr("fFeEgGaA", conv) && (length.empty() || length == "l");
        break;
      case 'p':
        ok = conv == 'p' && length.empty();
        break;
      default:
        ok = false;
    }
    if (!ok) return false;
  }
  return true;
}

int SornFormatError(unsigned code, int level, CString& text, const char* kinds, ...) {
  CString format;
  SornCreateError(code, level, format);
  if (!SornFormatMatches(format, kinds ? kinds : "")) {
    text = format;
    return 1;
  }
  va_list args;
  va_start(args, kinds);
  text.FormatV(format, args);
  va_end(args);
  return 1;
}

void SornConsoleOutputHdg(const char* text, int tab, int code) {
  SornConsoleOutput(text, tab, code);
}

void SornConsoleOutput(const char* text, int tab, int code) {
  if (!text) return;
  Console()(text, tab, code);
}

int SornRegGetDebugInt(const char* name, int fallback) {
  if (!name) return fallback;
  auto it = DebugOverrides().find(name);
  if (it != DebugOverrides().end()) return it->second;
  const char* env = std::getenv(name);
  if (!env || !*env) return fallback;
  errno = 0;
  char* end = nullptr;
  long v = std::strtol(env, &end, 0);
  if (errno != 0 || !end || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return fallback;
  return static_cast<int>(v);
}

DWORD SornComputeCRC32(const void* data, DWORD length, DWORD seed) {
  // Eight bytes a step through eight tables (table k: the remainder of a
  // byte followed by k zero bytes), then byte by byte; the same remainder
  // as the one-table loop.
  static const auto tables = [] {
    std::array<std::array<std::uint32_t, 256>, 8> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[0][i] = c;
    }
    for (std::uint32_t i = 0; i < 256; ++i)
      for (int k = 1; k < 8; ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    return t;
  }();
  std::uint32_t crc = seed;
  const auto* p = static_cast<const BYTE*>(data);
  if (!p) return crc;
  DWORD i = 0;
  for (; length - i >= 8; i += 8) {
    const std::uint32_t lo = crc ^ (static_cast<std::uint32_t>(p[i]) | static_cast<std::uint32_t>(p[i + 1]) << 8 |
                                    static_cast<std::uint32_t>(p[i + 2]) << 16 |
                                    static_cast<std::uint32_t>(p[i + 3]) << 24);
    crc = tables[7][lo & 0xFF] ^ tables[6][(lo >> 8) & 0xFF] ^ tables[5][(lo >> 16) & 0xFF] ^
          tables[4][lo >> 24] ^ tables[3][p[i + 4]] ^ tables[2][p[i + 5]] ^ tables[1][p[i + 6]] ^
          tables[0][p[i + 7]];
  }
  for (; i < length; ++i) crc = tables[0][(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

int GetExternalFileHeaderStruct(GFileReaderWriter* reader, ExternalBlockHeaderRecord* record,
                                DWORD offset) {
  if (!reader || !record) return 0;
  DWORD size = 0;
  if (!reader->GetFileSize(size) || offset > size || size - offset < kExternalHeaderSize) return 0;
  BYTE raw[kExternalHeaderSize];
  if (!reader->SetFilePosition(offset) || !reader->ReadNumberOfBytes(raw, kExternalHeaderSize))
    return 0;
  WORD w[kExternalHeaderSize / 2];
  for (DWORD i = 0; i < kExternalHeaderSize / 2; ++i)
    w[i] = static_cast<WORD>(raw[2 * i] | (raw[2 * i + 1] << 8));
  if (w[1] >= kExternalPageSize || w[2] == 0) return 0;
  // The image the header describes must lie inside the file.
  std::uint64_t image = std::uint64_t{w[2]} * kExternalPageSize;
  if (w[1] != 0) image = image - kExternalPageSize + w[1];
  if (image > size - offset) return 0;
  record->signature = w[0];
  record->lastPageBytes = w[1];
  record->pageCount = w[2];
  for (int i = 0; i < 11; ++i) record->other[i] = w[3 + i];
  return 1;
}

namespace sorn {

ConsoleSink SetConsoleSink(ConsoleSink sink) {
  ConsoleSink previous = std::move(Console());
  Console() = sink ? std::move(sink) : ConsoleSink(DefaultConsole);
  return previous;
}

ConsoleRecorder::ConsoleRecorder() {
  previous_ = SetConsoleSink([this](const std::string& text, int tab, int code) {
    lines_.push_back({text, tab, code});
  });
}

ConsoleRecorder::~ConsoleRecorder() { SetConsoleSink(std::move(previous_)); }

void SetDebugIntOverride(const std::string& name, int value) { DebugOverrides()[name] = value; }

void ClearDebugIntOverrides() { DebugOverrides().clear(); }

}  // namespace sorn
