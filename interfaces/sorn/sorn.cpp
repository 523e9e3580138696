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

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "lumo/gfile.h"
#include "sorn/sorn_extimage.h"

namespace {

// Error texts, console output, debug integers, checksums and a header reader share this code. Text
// for the console goes to one replaceable sink, which also receives the file layer's messages and
// which a recorder can borrow for its lifetime. Error texts come from the instruction database,
// and a text is used as a printf format only after its conversions match the arguments. The
// checksum has two routes with equal results, chosen by length and processor.
void DefaultConsole(const std::string& text, int /*tab*/, int code) {
  // Code -1 means there is no number to show, so the text prints alone.
  if (code == -1)
    std::printf("%s\n", text.c_str());
  else
    std::printf("%s (%d)\n", text.c_str(), code);
  std::fflush(stdout);
}

// The sink is a local static, so it exists even when a static initialiser prints before this
// file's own have run.
sorn::ConsoleSink& Console() {
  static sorn::ConsoleSink sink = DefaultConsole;
  return sink;
}

// The file layer below reports through this library's console.
const bool kFileMessagesToConsole = [] {
  // Code -1 makes the default sink print the file layer's text without a number.
  lumo::SetMessageSink([](const char* text) { SornConsoleOutput(text, 1, -1); });
  return true;
}();

std::map<std::string, int>& DebugOverrides() {
  static std::map<std::string, int> overrides;
  return overrides;
}

}  // namespace

// Always returns 1: a code without a text gives, for example, "Warning 1234" at level 1 and "Error
// 1234" at any other level.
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

// kinds holds one letter per argument in order: "%s: %5d" matches "si", while "%ld" does not match
// "i". printf reads its arguments blindly, so a mismatch would be undefined behaviour.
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
    // A '*' takes an extra int that kinds does not describe, and '$' picks arguments out of order.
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
    // Refuses a format ending inside a conversion, or one with more conversions than arguments. It
    // also keeps a zero conv from the strchr calls below, which would find the terminator and
    // accept it.
    if (!conv || argIndex >= argCount) return false;
    bool ok = false;
    switch (kinds[argIndex++]) {
      case 'i':
        // The h and hh forms are fine because short and char arguments are promoted to int.
        ok = std::strchr("diuxXoc", conv) && (length.empty() || length == "h" || length == "hh");
        break;
      case 'l':
        ok = std::strchr("diuxXo", conv) && length == "l";
        break;
      case 's':
        ok = conv == 's' && length.empty();
        break;
      case 'f':
        // A float is passed as double and l changes nothing here; L would read a long double.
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
  // Fewer conversions than kinds still match, since printf ignores surplus arguments.
  return true;
}

int SornFormatError(unsigned code, int level, CString& text, const char* kinds, ...) {
  CString format;
  SornCreateError(code, level, format);
  // On a mismatch the raw text is returned with its placeholders, and the arguments are never
  // read.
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
  // An override wins over the environment variable of the same name.
  auto it = DebugOverrides().find(name);
  if (it != DebugOverrides().end()) return it->second;
  const char* env = std::getenv(name);
  if (!env || !*env) return fallback;
  errno = 0;
  char* end = nullptr;
  // Base 0 accepts decimal, 0x hex and leading-zero octal: "0x10" gives 16, "010" gives 8.
  long v = std::strtol(env, &end, 0);
  // The whole value must be a number that fits 32 bits; "12x" gives the fallback.
  if (errno != 0 || !end || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return fallback;
  return static_cast<int>(v);
}

namespace {

// The remainder tables: table k holds the remainder of a byte followed by k
// zero bytes.
const std::array<std::array<std::uint32_t, 256>, 8>& CrcTables() {
  static const auto tables = [] {
    std::array<std::array<std::uint32_t, 256>, 8> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      // Bit-reflected division: the lowest bit leaves first.
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[0][i] = c;
    }
    for (std::uint32_t i = 0; i < 256; ++i)
      for (int k = 1; k < 8; ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    return t;
  }();
  return tables;
}

// Eight bytes a step through the eight tables, then byte by byte.
std::uint32_t CrcByTables(std::uint32_t crc, const BYTE* p, std::size_t length) {
  const auto& tables = CrcTables();
  std::size_t i = 0;
  for (; length - i >= 8; i += 8) {
    // Assembling the word from bytes keeps the result independent of host byte order and
    // alignment.
    const std::uint32_t lo = crc ^ (static_cast<std::uint32_t>(p[i]) | static_cast<std::uint32_t>(p[i + 1]) << 8 |
                                    static_cast<std::uint32_t>(p[i + 2]) << 16 |
                                    static_cast<std::uint32_t>(p[i + 3]) << 24);
    // The first byte has seven more after it in the step, hence table 7; the last has none, hence
    // table 0.
    crc = tables[7][lo & 0xFF] ^ tables[6][(lo >> 8) & 0xFF] ^ tables[5][(lo >> 16) & 0xFF] ^
          tables[4][lo >> 24] ^ tables[3][p[i + 4]] ^ tables[2][p[i + 5]] ^ tables[1][p[i + 6]] ^
          tables[0][p[i + 7]];
  }
  for (; i < length; ++i) crc = tables[0][(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define SORN_CRC_FOLDING 1

// Carry-less multiplication folds 64 bytes a step into four 128-bit
// remainders, then one, then reduces it to the 32-bit remainder (Barrett
// reduction); the same remainder as the tables. The constants are powers of
// x modulo the bit-reflected polynomial (for folds over 64 and over 16
// bytes, and for the last 64 bits), and the polynomial with its Barrett
// quotient.
#define SORN_CRC_TARGET __attribute__((target("pclmul,sse2")))
// The target attribute allows these instructions in this function alone, so callers must ask
// CanFold first.
SORN_CRC_TARGET inline __m128i CrcLoad(const BYTE* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}
// x's low half times k's low, x's high half times k's high.
SORN_CRC_TARGET inline __m128i CrcFold(__m128i x, __m128i k) {
  return _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11));
}

// length is a multiple of 16, at least 64.
SORN_CRC_TARGET std::uint32_t CrcByFolding(std::uint32_t crc, const BYTE* p, std::size_t length) {
  const __m128i k1k2 = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);
  const __m128i k3k4 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);
  const __m128i k5 = _mm_set_epi64x(0, 0x163cd6124);
  const __m128i poly = _mm_set_epi64x(0x1f7011641, 0x1db710641);
  const __m128i mask32 = _mm_set_epi32(0, 0, 0, -1);

  // The running remainder enters through the first four bytes.
  __m128i x1 = _mm_xor_si128(CrcLoad(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i x2 = CrcLoad(p + 16), x3 = CrcLoad(p + 32), x4 = CrcLoad(p + 48);
  p += 64;
  length -= 64;
  for (; length >= 64; p += 64, length -= 64) {
    x1 = _mm_xor_si128(CrcFold(x1, k1k2), CrcLoad(p));
    x2 = _mm_xor_si128(CrcFold(x2, k1k2), CrcLoad(p + 16));
    x3 = _mm_xor_si128(CrcFold(x3, k1k2), CrcLoad(p + 32));
    x4 = _mm_xor_si128(CrcFold(x4, k1k2), CrcLoad(p + 48));
  }
  // Merges the four lanes in data order, each fold carrying x1 over the next 16 bytes.
  x1 = _mm_xor_si128(CrcFold(x1, k3k4), x2);
  x1 = _mm_xor_si128(CrcFold(x1, k3k4), x3);
  x1 = _mm_xor_si128(CrcFold(x1, k3k4), x4);
  for (; length >= 16; p += 16, length -= 16) x1 = _mm_xor_si128(CrcFold(x1, k3k4), CrcLoad(p));

  // 128 bits to 64 (with 32 zero bits appended), then to 32.
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(k3k4, x1, 0x01), _mm_srli_si128(x1, 8));
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, mask32), k5, 0x00),
                     _mm_srli_si128(x1, 4));
  // Estimates the quotient with poly's high half; the next product, with its low half, cancels all
  // but the remainder, left in bits 32 to 63.
  __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x1, mask32), poly, 0x10);
  t = _mm_clmulepi64_si128(_mm_and_si128(t, mask32), poly, 0x00);
  x1 = _mm_xor_si128(x1, t);
  return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(x1, 4)));
}

bool CanFold() {
  static const bool can = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2");
  return can;
}
#endif

}  // namespace

// No inversion is applied to seed or result, so a result can seed the next piece. Null data
// returns the seed.
DWORD SornComputeCRC32(const void* data, DWORD length, DWORD seed) {
  std::uint32_t crc = seed;
  const auto* p = static_cast<const BYTE*>(data);
  if (!p) return crc;
  std::size_t rest = length;
#ifdef SORN_CRC_FOLDING
  // Long runs by folding (a block file's body), what is left by the tables.
  if (rest >= 256 && CanFold()) {
    // Rounds down to a multiple of 16: of 300 bytes, 288 are folded and 12 go to the tables.
    const std::size_t folded = rest & ~std::size_t{15};
    crc = CrcByFolding(crc, p, folded);
    p += folded;
    rest -= folded;
  }
#endif
  return CrcByTables(crc, p, rest);
}

// Returns 1 on success; on 0 the record is untouched, as it is filled only after every check.
int GetExternalFileHeaderStruct(GFileReaderWriter* reader, ExternalBlockHeaderRecord* record,
                                DWORD offset) {
  if (!reader || !record) return 0;
  DWORD size = 0;
  // offset is compared first because the unsigned subtraction would wrap past the end of the file.
  if (!reader->GetFileSize(size) || offset > size || size - offset < kExternalHeaderSize) return 0;
  BYTE raw[kExternalHeaderSize];
  if (!reader->SetFilePosition(offset) || !reader->ReadNumberOfBytes(raw, kExternalHeaderSize))
    return 0;
  WORD w[kExternalHeaderSize / 2];
  // Words are stored low byte first: 0x34, 0x12 gives 0x1234.
  for (DWORD i = 0; i < kExternalHeaderSize / 2; ++i)
    w[i] = static_cast<WORD>(raw[2 * i] | (raw[2 * i + 1] << 8));
  if (w[1] >= kExternalPageSize || w[2] == 0) return 0;
  // The image the header describes must lie inside the file.
  if (sorn::ExternalImageSize(w[1], w[2]) > size - offset) return 0;
  record->signature = w[0];
  record->lastPageBytes = w[1];
  record->pageCount = w[2];
  for (int i = 0; i < 11; ++i) record->other[i] = w[3 + i];
  return 1;
}

namespace sorn {

// A null sink restores the default. The previous sink is returned so the caller can put it back.
ConsoleSink SetConsoleSink(ConsoleSink sink) {
  ConsoleSink previous = std::move(Console());
  Console() = sink ? std::move(sink) : ConsoleSink(DefaultConsole);
  return previous;
}

// The sink holds this object's address and does not pass text on to the previous sink. Nested
// recorders must end in reverse order, or a sink of a destroyed one would be reinstalled.
ConsoleRecorder::ConsoleRecorder() {
  previous_ = SetConsoleSink([this](const std::string& text, int tab, int code) {
    lines_.push_back({text, tab, code});
  });
}

ConsoleRecorder::~ConsoleRecorder() { SetConsoleSink(std::move(previous_)); }

void SetDebugIntOverride(const std::string& name, int value) { DebugOverrides()[name] = value; }

void ClearDebugIntOverrides() { DebugOverrides().clear(); }

}  // namespace sorn
