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

// A value of digits only of at most `length` characters and `maximum`, as
// N, G, D and M1= to M3= (three and 254) and L and P (eleven and
// 999999999) take it: its number, or -1.
int64_t DigitsOf(std::string_view v, std::size_t length, int64_t maximum) {
  if (v.empty() || v.size() > length) return -1;
  int64_t n = 0;
  for (char c : v) {
    if (!IsDigit(c)) return -1;
    n = n * 10 + (c - '0');
  }
  return n > maximum ? -1 : n;
}

int64_t Digits(std::string_view v) { return DigitsOf(v, kByteLength, kByteMaximum); }
int64_t LongDigits(std::string_view v) { return DigitsOf(v, kLongLength, kLongMaximum); }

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
    : defaults_(defaults),
      positionDecimals_(defaults.PositionLimits.Decimals),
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
  block.Clear();
  if (line.empty() || line.front() == ' ' || line.front() == ';' || line.back() == ' ')
    return false;
  // A written word is at most its letter, eleven characters and a blank,
  // and comes from a word of two characters at least; a comment is copied.
  const std::size_t room = kRoomPerCharacter * line.size() + 1;
  if (buffer.size() < room) buffer.resize(room);
  char* const begin = buffer.data();
  char* out = begin;
  const auto copy = [&](std::string_view word) {
    for (char c : word) *out++ = c;
  };
  std::size_t start = 0;
  while (start < line.size()) {
    if (line[start] == ';') {
      // A comment: the rest of the line, as written (the tokenizer drops
      // carriage returns, which a line of this road does not hold).
      const std::string_view comment = line.substr(start);
      if (comment.find('\r') != std::string_view::npos) return false;
      copy(comment);
      *out++ = '\n';
      break;
    }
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
      copy(word);
    } else if (address == 'G') {
      const int64_t n = Digits(value);
      if (n < 0 || n > kByteMaximum) return false;
      // Written with two digits at least, and looked up as written.
      const int8_t group = value.size() <= 2 ? gGroup2_[n] : gGroup_[n];
      if (group < 0) return false;  // not a G function of the controller
      *out++ = 'G';
      if (value.size() < 2) *out++ = '0';
      copy(value);
      if (group > 0) {
        int& count = block.gCount[group - 1];
        if (count == kMaxItems) return false;
        block.g[group - 1][count++] = static_cast<uint8_t>(n);
      }
    } else if (address == 'F' && value.size() > 0 && AxisNumber(value[0]) != 0) {
      int32_t n = 0;
      std::size_t written = 0;
      if (block.feeds == kMaxItems ||
          !LongValue(value.substr(1), speedDecimals_, out + 2, written, n))
        return false;
      block.feedAxis[block.feeds] = AxisNumber(value[0]);
      block.speed[block.feeds++] = n;
      out[0] = 'F';
      out[1] = value[0];
      out += 2 + written;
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
    } else if (address == 'M') {
      // M1= to M3= and digits.
      if (value.size() < 3 || value[0] < '1' || value[0] > '3' || value[1] != '=') return false;
      const int k = value[0] - '1';
      const int64_t n = Digits(value.substr(2));
      if (block.hasM[k] || n < 0 || n > kByteMaximum) return false;
      block.hasM[k] = true;
      block.m[k] = static_cast<uint8_t>(n);
      copy(word);
    } else if (address == 'D') {
      const int64_t n = Digits(value);
      if (block.hasD || n < 0 || n > kByteMaximum) return false;
      block.hasD = true;
      block.d = static_cast<uint8_t>(n);
      copy(word);
    } else if (address == 'L' || address == 'P') {
      const int64_t n = LongDigits(value);
      bool& has = address == 'L' ? block.hasSubProg : block.hasLoopCount;
      if (has || n < 0) return false;
      has = true;
      (address == 'L' ? block.subProg : block.loopCount) = static_cast<int32_t>(n);
      copy(word);
    } else if (address == '/' && word.size() == 1) {
      block.stepOver = true;
      *out++ = '/';
    } else {
      return false;
    }
    *out++ = end == line.size() ? '\n' : ' ';
    start = end + 1;
  }
  if (!Build(block)) return false;
  size = static_cast<std::size_t>(out - begin);
  return true;
}

// The statement builder's walk: the lists of G functions, positions and
// feeds side by side, one drive statement per place; a feed meets the
// position of its own axis (one for another axis waits for the next
// place); a dwell block's first X position becomes the dwell time; the
// drive statements are linked.
bool Reader::Build(Block& block) {
  bool more = block.positions > 0 || block.feeds > 0;
  for (int count : block.gCount) more = more || count > 0;
  bool dwellPending = false;
  int waited = 0;  // feeds moved one place on so far
  for (int i = 0; more; ++i) {
    Drive d;
    bool anyG = false;
    for (int k = 0; k < 4; ++k) {
      if (i >= block.gCount[k]) continue;
      d.g[k] = block.g[k][i];
      d.gValid[k] = anyG = true;
      if (k == 0 && d.g[k] == 4) dwellPending = true;
    }
    if (i < block.positions) {
      d.position = block.position[i];
      d.axis = block.axis[i];
      d.positionValid = d.axisValid = true;
    }
    const int f = i - waited;
    const bool feed = f < block.feeds;
    if (feed) {
      if (d.axisValid && block.feedAxis[f] != d.axis) {
        ++waited;
      } else {
        d.speed = block.speed[f];
        d.speedValid = true;
        if (!d.axisValid) {
          d.axis = block.feedAxis[f];
          d.axisValid = true;
        }
      }
    }
    if (anyG || d.speedValid || d.positionValid) {
      if (block.drives == kMaxItems) return false;  // the builder's error 13
      block.drive[block.drives++] = d;
    }
    more = anyG || i < block.positions || feed;
  }
  if (dwellPending) {
    uint8_t remembered = 0;
    for (int k = 0; k < block.drives; ++k) {
      Drive& d = block.drive[k];
      if (d.axisValid) remembered = d.axis;
      if (d.axis == 1 && d.positionValid && dwellPending) {
        block.dwellTime = d.position;
        block.hasDwellTime = true;
        d.position = 0;
        d.positionValid = false;
        d.axisValid = true;
        dwellPending = false;
      }
      if (!d.axisValid) {
        d.axis = remembered;
        d.axisValid = true;
      }
    }
  }
  for (int k = 0; k + 1 < block.drives; ++k) {
    block.drive[k].nextStm = static_cast<int16_t>(k + 1);
    block.drive[k].nextStmValid = true;
  }
  return true;
}

void Reader::Fill(const Block& block, axlion::CControlStatement& statement) {
  // The drive statements as Add makes them, in one allocation.
  axlion::CDriveStatement* const first = statement.DriveStms->AddDefaults(block.drives);
  for (int k = 0; k < block.drives; ++k) {
    const Drive& d = block.drive[k];
    axlion::CDriveStatement* const s = first + k;
    s->Axis = d.axis;
    s->Position = d.position;
    s->Speed = d.speed;
    s->G1 = d.g[0];
    s->G2 = d.g[1];
    s->G3 = d.g[2];
    s->G4 = d.g[3];
    s->G1Valid = d.gValid[0];
    s->G2Valid = d.gValid[1];
    s->G3Valid = d.gValid[2];
    s->G4Valid = d.gValid[3];
    s->SpeedValid = d.speedValid;
    s->PositionValid = d.positionValid;
    s->AxisValid = d.axisValid;
    s->NextStm = d.nextStm;
    s->NextStmValid = d.nextStmValid;
  }
  // Values, each with its flag, only where the block gave one.
  const auto set = [](auto& value, bool& valid, auto v, bool given) {
    if (!given) return;
    value = v;
    valid = true;
  };
  set(statement.DwellTime, statement.DwellTimeValid, block.dwellTime, block.hasDwellTime);
  set(statement.Number, statement.NumberValid, block.number, block.hasNumber);
  set(statement.M1, statement.M1Valid, block.m[0], block.hasM[0]);
  set(statement.M2, statement.M2Valid, block.m[1], block.hasM[1]);
  set(statement.M3, statement.M3Valid, block.m[2], block.hasM[2]);
  set(statement.D, statement.DValid, block.d, block.hasD);
  set(statement.PathSpeed, statement.PathSpeedValid, block.pathSpeed, block.hasPathSpeed);
  set(statement.StepOver, statement.StepOverValid, uint8_t{1}, block.stepOver);
  set(statement.LoopCount, statement.LoopCountValid, block.loopCount, block.hasLoopCount);
  set(statement.SubProg, statement.SubProgValid, block.subProg, block.hasSubProg);
}

int16_t Reader::Limits(const Block& block) const {
  const auto outside = [](int64_t value, const axlion::CValueLimits& limits) {
    return value < limits.Minimum || value > limits.Maximum;
  };
  const axlion::CControlDefaults& lim = defaults_;
  // ORDER CHECKLIMITS: the statement's values, each only when given.
  const struct {
    bool given;
    int64_t value;
    const axlion::CValueLimits& limits;
    int16_t error;
  } rows[] = {
      {block.hasNumber, block.number, lim.NumberLimits, 2},
      {block.hasM[0], block.m[0], lim.MLimits, 19},
      {block.hasM[1], block.m[1], lim.MLimits, 20},
      {block.hasM[2], block.m[2], lim.MLimits, 21},
      {block.hasD, block.d, lim.DLimits, 10},
      {block.hasPathSpeed, block.pathSpeed, lim.SpeedLimits, 6},
      {block.hasLoopCount, block.loopCount, lim.LoopCountLimits, 9},
      {block.hasSubProg, block.subProg, lim.SubProgLimits, 8},
      {block.hasDwellTime, block.dwellTime, lim.DwellLimits, 7},
  };
  for (const auto& r : rows)
    if (r.given && outside(r.value, r.limits)) return r.error;
  for (int k = 0; k < block.drives; ++k)
    if (block.drive[k].positionValid && outside(block.drive[k].position, lim.PositionLimits))
      return 5;
  for (int k = 0; k < block.drives; ++k)
    if (block.drive[k].speedValid && outside(block.drive[k].speed, lim.SpeedLimits)) return 6;
  return 0;
}

}  // namespace motion_compiler::quick
