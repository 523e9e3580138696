// motion_compiler quick blocks (layer: library).
#include "QuickBlock.h"

namespace motion_compiler::quick {
namespace {

// The word parser's limits on value texts: byte values (N, G) at most three
// characters and 254, long values (positions, F) eleven and 999999999.
constexpr std::size_t kByteLength = 3;
constexpr int64_t kByteMaximum = 254;
constexpr std::size_t kLongLength = 11;
constexpr int64_t kLongMaximum = 999999999;
// Room written per character of a line at most: a word of two characters
// or more becomes at most its letter, eleven characters and a blank.
constexpr std::size_t kRoomPerCharacter = 7;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Axis numbers by letter: X 1, Y 2, Z 3, A 4, B 5, C 6; 0 for no axis.
uint8_t AxisNumber(char c) {
  switch (c) {
    case 'X':
      return 1;
    case 'Y':
      return 2;
    case 'Z':
      return 3;
    case 'A':
      return 4;
    case 'B':
      return 5;
    case 'C':
      return 6;
    default:
      return 0;
  }
}

// A value of digits only, as N and G take it: its number, or -1.
int64_t Digits(std::string_view v) {
  if (v.empty() || v.size() > kByteLength) return -1;
  int64_t n = 0;
  for (char c : v) {
    if (!IsDigit(c)) return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

// A long value ("-" first if any, digits, at most one point) brought to
// `decimals` places by padding and written at `out`; false when the word
// parser would report it (more places than decimals, too long, too large)
// or it is not numeric. `size` is what was written, `number` the scaled
// value.
bool LongValue(std::string_view v, uint8_t decimals, char* out, std::size_t& size,
               int32_t& number) {
  // More than eleven characters never passes, padded or not.
  if (v.empty() || v.size() > kLongLength) return false;
  const bool negative = v[0] == '-';
  std::size_t point = std::string_view::npos;
  int64_t n = 0;
  int digits = 0;
  for (std::size_t k = negative ? 1 : 0; k < v.size(); ++k) {
    const unsigned d = static_cast<unsigned char>(v[k]) - static_cast<unsigned>('0');
    if (d < 10) {
      n = n * 10 + d;
      ++digits;
    } else if (v[k] == '.' && point == std::string_view::npos) {
      point = k;
    } else {
      return false;
    }
  }
  if (digits == 0) return false;
  const std::size_t places = point == std::string_view::npos ? 0 : v.size() - point - 1;
  if (places > decimals) return false;
  size = v.size() + (point == std::string_view::npos ? 1 : 0) + (decimals - places);
  if (size > kLongLength) return false;
  for (std::size_t k = places; k < decimals; ++k) n *= 10;
  if (n > kLongMaximum && !negative) return false;
  std::size_t o = v.size();
  for (std::size_t k = 0; k < o; ++k) out[k] = v[k];
  if (point == std::string_view::npos) out[o++] = '.';
  while (o < size) out[o++] = '0';
  number = static_cast<int32_t>(negative ? -n : n);
  return true;
}

}  // namespace

Reader::Reader(const axlion::CControlDefaults& defaults,
               const axlion::GFunctionCollection& functions)
    : positionDecimals_(defaults.PositionLimits.Decimals),
      speedDecimals_(defaults.SpeedLimits.Decimals) {
  for (auto& g : gGroup_) g = -1;
  for (auto& g : gGroup2_) g = -1;
  // The first G function of a name wins, as in the word parser's search.
  for (const auto& f : functions) {
    if (!f) continue;
    const std::string& name = f->FuncName;
    const int64_t n = Digits(name);
    if (n < 0 || n > kByteMaximum || name.size() < 2) continue;
    int8_t& slot = name.size() == 2 ? gGroup2_[n] : gGroup_[n];
    if (slot == -1) slot = static_cast<int8_t>(f->GeGroup >= 1 && f->GeGroup <= 4 ? f->GeGroup : 0);
  }
}

bool Reader::Read(std::string_view line, Block& block, std::string& buffer,
                  std::size_t& size) const {
  block.hasNumber = block.hasPathSpeed = false;
  block.positions = 0;
  for (int& count : block.gCount) count = 0;
  if (line.empty() || line.front() == ' ' || line.back() == ' ') return false;
  // A written word is at most its letter, eleven characters and a blank,
  // and comes from a word of two characters at least.
  const std::size_t room = kRoomPerCharacter * line.size() + 1;
  if (buffer.size() < room) buffer.resize(room);
  char* const begin = buffer.data();
  char* out = begin;
  std::size_t start = 0;
  while (start < line.size()) {
    std::size_t end = start;
    while (end < line.size() && line[end] != ' ') ++end;
    if (end == start) return false;  // two blanks in a row
    const std::string_view word = line.substr(start, end - start);
    const std::string_view value = word.substr(1);
    const char address = word[0];
    if (address == 'N') {
      const int64_t n = Digits(value);
      if (block.hasNumber || n < 0 || n > kByteMaximum) return false;
      block.hasNumber = true;
      block.number = static_cast<uint8_t>(n);
      for (char c : word) *out++ = c;
    } else if (address == 'G') {
      const int64_t n = Digits(value);
      if (n < 0 || n > kByteMaximum) return false;
      // Written with two digits at least, and looked up as written.
      const int8_t group = value.size() <= 2 ? gGroup2_[n] : gGroup_[n];
      if (group < 0) return false;             // not a G function of the controller
      if (group == 1 && n == 4) return false;  // a dwell block
      *out++ = 'G';
      if (value.size() < 2) *out++ = '0';
      for (char c : value) *out++ = c;
      if (group > 0) {
        int& count = block.gCount[group - 1];
        if (count == kMaxItems) return false;
        block.g[group - 1][count++] = static_cast<uint8_t>(n);
      }
    } else if (address == 'F') {
      int32_t n = 0;
      std::size_t written = 0;
      if (block.hasPathSpeed || !LongValue(value, speedDecimals_, out + 1, written, n))
        return false;
      block.hasPathSpeed = true;
      block.pathSpeed = n;
      *out = 'F';
      out += 1 + written;
    } else if (const uint8_t axis = AxisNumber(address)) {
      int32_t n = 0;
      std::size_t written = 0;
      if (block.positions == kMaxItems || !LongValue(value, positionDecimals_, out + 1, written, n))
        return false;
      block.axis[block.positions] = axis;
      block.position[block.positions++] = n;
      *out = address;
      out += 1 + written;
    } else {
      return false;
    }
    *out++ = end == line.size() ? '\n' : ' ';
    start = end + 1;
  }
  size = static_cast<std::size_t>(out - begin);
  return true;
}

void Reader::Fill(const Block& block, axlion::CControlStatement& statement) {
  axlion::CControlDriveStms& drives = *statement.DriveStms;
  int count = block.positions;
  for (int k = 0; k < 4; ++k)
    if (block.gCount[k] > count) count = block.gCount[k];
  for (int i = 0; i < count; ++i) {
    const bool positioned = i < block.positions;
    uint8_t g[4] = {0, 0, 0, 0};
    bool valid[4] = {false, false, false, false};
    for (int k = 0; k < 4; ++k)
      if (i < block.gCount[k]) {
        g[k] = block.g[k][i];
        valid[k] = true;
      }
    auto d = drives.Add(positioned ? block.axis[i] : 0, 0, positioned ? block.position[i] : 0, 0,
                        g[0], g[1], g[2], g[3]);
    d->G1Valid = valid[0];
    d->G2Valid = valid[1];
    d->G3Valid = valid[2];
    d->G4Valid = valid[3];
    d->SpeedValid = false;
    d->PositionValid = positioned;
    d->AxisValid = positioned;
    if (i + 1 < count) {
      d->NextStm = static_cast<int16_t>(i + 1);
      d->NextStmValid = true;
    }
  }
  if (block.hasNumber) {
    statement.Number = block.number;
    statement.NumberValid = true;
  }
  if (block.hasPathSpeed) {
    statement.PathSpeed = block.pathSpeed;
    statement.PathSpeedValid = true;
  }
}

}  // namespace motion_compiler::quick
