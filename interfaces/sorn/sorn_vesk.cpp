// Sorn instruction-set library (platform stand-in): newer-family services.
#include "sorn/sorn_vesk.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "lumo/gfile.h"
#include "sorn/sorn.h"

namespace {

// Bounds of the formatted text (error texts are one line).
constexpr int kMaxInserts = 8;

// Holds one variadic argument: kind tells whether s or n carries the value. s is borrowed from the
// caller, and n is wide enough for both int and unsigned.
struct Insert {
  char kind;
  const char* s;
  long long n;
};

// The conversion letters of format in order; false on any conversion this
// formatter does not take (flags and widths are refused too).
bool Conversions(const char* format, std::string& out) {
  // A lone % at the end of the text is refused: p then stands on the terminator, which matches no
  // letter, so the loop never steps past it.
  for (const char* p = format; *p; ++p) {
    if (*p != '%') continue;
    ++p;
    if (*p == '%') continue;
    if (*p == 's' || *p == 'd' || *p == 'i' || *p == 'u' || *p == 'x' || *p == 'X') {
      out += *p;
      continue;
    }
    return false;
  }
  return true;
}

// An unknown kind letter takes no conversion, so a text that needs that place is returned
// unformatted.
bool Takes(char conversion, char kind) {
  switch (kind) {
    case 's':
      return conversion == 's';
    case 'i':
      return conversion == 'd' || conversion == 'i';
    case 'u':
      return conversion == 'u' || conversion == 'x' || conversion == 'X';
    default:
      return false;
  }
}

}  // namespace

int SornFormatError(long code, int level, CString& text, const char* kinds, ...) {
  CString base;
  SornCreateError(static_cast<unsigned>(code), level, base);
  std::vector<Insert> inserts;
  va_list args;
  va_start(args, kinds);
  for (const char* k = kinds ? kinds : ""; *k && static_cast<int>(inserts.size()) < kMaxInserts;
       ++k) {
    // An unknown letter reads no argument but still fills its place, which keeps inserts aligned
    // with kinds.
    Insert in{*k, nullptr, 0};
    if (*k == 's')
      in.s = va_arg(args, const char*);
    else if (*k == 'i')
      in.n = va_arg(args, int);
    else if (*k == 'u')
      in.n = va_arg(args, unsigned);
    inserts.push_back(in);
  }
  va_end(args);
  std::string conv;
  // Surplus inserts are allowed, missing ones are not. For "%s: %d", conv is "sd": kinds "si"
  // passes, while "su" fails at the second place and "s" fails on the count.
  bool ok = Conversions(base, conv) && conv.size() <= inserts.size();
  for (size_t i = 0; ok && i < conv.size(); ++i) ok = Takes(conv[i], inserts[i].kind);
  if (!ok) {
    text = base;
    return 1;
  }
  // Format piecewise: each conversion with its own argument.
  std::string result;
  // next stays within inserts because this loop skips %% just as Conversions does, and the count
  // was checked above.
  size_t next = 0;
  for (const char* p = base; *p; ++p) {
    if (*p != '%') {
      result += *p;
      continue;
    }
    ++p;
    if (*p == '%') {
      result += '%';
      continue;
    }
    const Insert& in = inserts[next++];
    char buf[32];
    switch (*p) {
      case 's':
        result += in.s ? in.s : "";
        break;
      case 'd':
      case 'i':
        // The cast brings the widened value back to the type that %d reads.
        std::snprintf(buf, sizeof buf, "%d", static_cast<int>(in.n));
        result += buf;
        break;
      case 'u':
        std::snprintf(buf, sizeof buf, "%u", static_cast<unsigned>(in.n));
        result += buf;
        break;
      case 'x':
        std::snprintf(buf, sizeof buf, "%x", static_cast<unsigned>(in.n));
        result += buf;
        break;
      default:
        // Only X gets here, since Conversions has refused all other letters.
        std::snprintf(buf, sizeof buf, "%X", static_cast<unsigned>(in.n));
        result += buf;
        break;
    }
  }
  text = CString(result);
  return 1;
}

const char* SornGetErrorFileName(long) { return "sorn_errors.txt"; }

HSettings* SornGetSettings() {
  // Built on the first call and shared by all callers, who must not delete it.
  static HSettings settings;
  return &settings;
}

CString SornGetStockString(int id) { return id == 1 ? CString("operand") : CString(); }

int SornIsValidCBlock(CFile* image, int, bool& usesFeature) {
  // Cleared first, so each failure return leaves it false.
  usesFeature = false;
  if (!image) return 0;
  GFileReaderWriter reader(image);
  ExternalBlockHeaderRecord header{};
  int ok = GetExternalFileHeaderStruct(&reader, &header, 0);
  reader.SetCurrentFile(nullptr);
  if (!ok) return 0;
  // Only bit 0 counts: a word of 3 sets the flag, 2 does not.
  usesFeature = (header.other[0] & 1) != 0;
  return 1;
}
