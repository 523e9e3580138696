// Sorn instruction-set library (platform stand-in): constants, the
// instruction identifier parser and the block map of rung comments.
#include "sorn/sorn_ladder.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "sorn/sorn_real.h"

namespace {

std::map<std::pair<std::string, int>, std::string>& BlockMap() {
  static std::map<std::pair<std::string, int>, std::string> map;
  return map;
}

}  // namespace

int HConstant::Init(const char* text, int size, int /*flags*/, int format, void* /*window*/) {
  if (!text || !*text) return 0;
  text_ = text;
  size_ = size;
  format_ = format;
  char* end = nullptr;
  errno = 0;
  if (format == kConstFormatReal || format == kConstFormatLReal ||
      format == kConstFormatRealBySize) {
    // The nearest value of the size, read once from the text (a float never
    // through a double); a value the size does not hold is no constant.
    std::uint64_t bits = 0;
    if (sorn::ReadNearestReal(text, size == 4 ? 4 : 8, bits) != sorn::RealRead::kRead) return 0;
    signed_ = text[0] == '-';
    data_ = bits;
    return 1;
  }
  if (*text == '-') {
    long long v = std::strtoll(text, &end, 10);
    if (end == text || errno == ERANGE) return 0;
    signed_ = true;
    data_ = static_cast<std::uint64_t>(v);
  } else {
    unsigned long long v = std::strtoull(text, &end, 10);
    if (end == text || errno == ERANGE) return 0;
    signed_ = false;
    data_ = v;
  }
  return *end == '\0' ? 1 : 0;
}

MoxInstrId HInstructionDataParser::ParseIDString(const char* identifier) const {
  if (!set_ || !identifier) return 0;
  static constexpr const char kPrefix[] = "MOX_INSTR_";
  if (std::strncmp(identifier, kPrefix, sizeof kPrefix - 1) != 0) return 0;
  const char* name = identifier + sizeof kPrefix - 1;
  // The lowest id whose mnemonic, in upper case, is the name: found by the
  // set's scan of its mnemonics, without making every definition.
  if (const MoxInstrId id = set_->IdOfMnemonic(name); id >= 0) {
    HInstructionDefinition* def = nullptr;
    if (set_->QueryByID(id, def) && def) return id;
  }
  // Only a set whose definition of that id cannot be made gets here.
  for (const HInstructionDefinition* def : set_->All()) {
    std::string m = def->Mnemonic();
    for (char& c : m) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (m == name) return def->GetInstID();
  }
  return 0;
}

bool SornGetBlockMapObject(int rung, const char* block, CString& text) {
  auto it = BlockMap().find({block ? block : "", rung});
  if (it == BlockMap().end()) return false;
  text = it->second.c_str();
  return true;
}

namespace sorn {

void SetBlockMapObject(const char* block, int rung, const char* text) {
  BlockMap()[{block ? block : "", rung}] = text ? text : "";
}

void ClearBlockMapObjects() { BlockMap().clear(); }

}  // namespace sorn

int SornConvAsciiToBinary(const char* text, HConvException* exception, BYTE* buffer) {
  auto fail = [&](std::size_t at, const std::string& what) {
    if (exception) {
      exception->position = static_cast<int>(at);
      exception->what = what;
    }
    return -1;
  };
  auto hex = [](char c) {
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                  : -1;
  };
  if (!text) return 0;
  int length = 0;
  for (std::size_t i = 0; text[i]; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    BYTE out = c;
    if (c < 0x20 || c > 0x7E) return fail(i, "a character outside printable ASCII");
    if (c == '$') {
      const char e = text[i + 1];
      switch (e) {
        case '$': out = '$'; break;
        case '\'': out = '\''; break;
        case 'L': case 'l': case 'N': case 'n': out = 0x0A; break;
        case 'P': case 'p': out = 0x0C; break;
        case 'R': case 'r': out = 0x0D; break;
        case 'T': case 't': out = 0x09; break;
        default: {
          const int high = hex(e), low = high < 0 ? -1 : hex(text[i + 2]);
          if (high < 0 || low < 0)
            return fail(i, "'$' begins no escape ($$, $', $L, $N, $P, $R, $T or two hexadecimal digits)");
          out = static_cast<BYTE>(high * 16 + low);
          ++i;
        }
      }
      ++i;
    }
    if (buffer) buffer[length] = out;
    ++length;
  }
  return length;
}
