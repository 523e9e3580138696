// COM layer (platform stand-in): GUID text, the class registry and
// CoCreateInstance.
#include "com/com.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Converts GUIDs to text and back, and creates objects by class id from a process-wide list of
// factories. com::RegisterClass keeps at most one entry per class id; CoCreateInstance searches
// that list and leaves both the creation and the interface answer to the factory it finds.
struct Registration {
  CLSID clsid;
  ClassFactory factory;
};

// A function-local static is built on first use, so classes can register while other static
// objects are still being initialised.
std::vector<Registration>& Registry() {
  static std::vector<Registration> registry;
  return registry;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string GuidToString(const GUID& g) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1],
                g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return buf;
}

bool GuidFromString(const char* text, GUID& out) {
  if (!text) return false;
  std::string s(text);
  if (s.size() == 38 && s.front() == '{' && s.back() == '}') s = s.substr(1, 36);
  if (s.size() != 36 || s[8] != '-' || s[13] != '-' || s[18] != '-' || s[23] != '-') return false;
  std::string hex;
  for (char c : s)
    if (c != '-') hex += c;
  // Catches dashes beyond the four expected ones, which would leave fewer than 32 digits to index
  // below.
  if (hex.size() != 32) return false;
  std::uint8_t bytes[16];
  for (int i = 0; i < 16; ++i) {
    int hi = HexValue(hex[2 * i]), lo = HexValue(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes[i] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  // The text has the most significant byte first; shifting gives the same value on any host byte
  // order. out is written only once everything has parsed.
  out.Data1 = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
              (std::uint32_t{bytes[2]} << 8) | bytes[3];
  out.Data2 = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
  out.Data3 = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
  std::memcpy(out.Data4, bytes + 8, 8);
  return true;
}

namespace com {

void RegisterClass(REFCLSID clsid, ClassFactory factory) {
  auto& r = Registry();
  for (auto it = r.begin(); it != r.end(); ++it) {
    if (it->clsid == clsid) {
      if (factory)
        it->factory = std::move(factory);
      else
        r.erase(it);
      // Must leave the loop at once, since erase has invalidated the iterator.
      return;
    }
  }
  if (factory) r.push_back({clsid, std::move(factory)});
}

}  // namespace com

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, std::uint32_t /*context*/, REFIID iid,
                         void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  for (const auto& reg : Registry()) {
    if (reg.clsid == clsid) return reg.factory(iid, out);
  }
  return REGDB_E_CLASSNOTREG;
}
