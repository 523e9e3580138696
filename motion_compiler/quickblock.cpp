// motion_compiler quick blocks (layer: library).
#include "quickblock.h"

#include <cstring>

#include "errornumbers.h"
#include "gfunctions.h"
#include "numbers.h"

namespace motion_compiler::quick {
namespace {

// The word parser's limits on value texts (numbers.h).
using numbers::kByteLength;
using numbers::kByteMaximum;
using numbers::kLongLength;
using numbers::kLongMaximum;
// Room written per character of a line at most: a word of two characters
// or more becomes at most its letter, eleven characters and a blank.
constexpr std::size_t kRoomPerCharacter = 7;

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

// The digit a character stands for, or 10 and more for another character.
unsigned DigitOf(char c) {
  return static_cast<unsigned>(static_cast<unsigned char>(c)) - static_cast<unsigned>('0');
}

// A value of digits only, of at most `length` characters and `maximum`, as
// N, G, D and M1= to M3= (three and 254) and L and P (eleven and
// 999999999) take it, from `v` to the end of its word (a blank or `end`,
// where a line feed stands): the end of the value with its number, or null.
template <std::ptrdiff_t length, int64_t maximum>
const char* DigitsAt(const char* v, const char* end, int64_t& number) {
  uint64_t n = 0;  // wraps for a run of many digits, which fails its length
  const char* r = v;
  for (unsigned d; (d = DigitOf(*r)) < 10; ++r) n = n * 10 + d;
  if (r == v || r - v > length || n > static_cast<uint64_t>(maximum) || (r < end && *r != ' '))
    return nullptr;
  number = static_cast<int64_t>(n);
  return r;
}

const char* ByteAt(const char* v, const char* end, int64_t& number) {
  return DigitsAt<kByteLength, kByteMaximum>(v, end, number);
}

// A value of digits only as the reader's constructor takes a G function's
// name: its number, or -1.
int64_t Digits(const std::string& v) {
  int64_t n = 0;
  const char* const end = v.data() + v.size();  // the string's own null ends the digits
  return ByteAt(v.data(), end, n) == end ? n : -1;
}

// A long value ("-" first if any, digits, at most one point) from `v` to
// the end of its word (a blank or `end`, where a line feed stands), to be
// brought to `decimals` places by padding: the end of the value, or null
// when the word parser would report it (more places than decimals, too
// long, too large) or it is not numeric. `number` is the scaled value;
// `exact` tells whether the value stands with its decimals already
// (padding would change nothing).
[[gnu::always_inline]] inline const char* LongAt(const char* v, const char* end, uint8_t decimals, int32_t& number,
                   bool& exact) {
  const bool negative = *v == '-';
  const char* r = v + (negative ? 1 : 0);
  const char* const first = r;
  uint64_t n = 0;  // wraps for a run of many digits, which fails its length
  for (unsigned d; (d = DigitOf(*r)) < 10; ++r) n = n * 10 + d;
  std::ptrdiff_t digits = r - first, places = 0;
  const bool point = *r == '.';
  if (point) {
    const char* const fraction = ++r;
    for (unsigned d; (d = DigitOf(*r)) < 10; ++r) n = n * 10 + d;
    places = r - fraction;
    digits += places;
  }
  const std::ptrdiff_t length = r - v;
  // Another character in the word, nothing numeric, or more than eleven
  // characters, which never pass, padded or not.
  if ((r < end && *r != ' ') || digits == 0 || length > kLongLength) return nullptr;
  if (places > decimals) return nullptr;
  if (length + (point ? 0 : 1) + (decimals - places) > kLongLength) return nullptr;
  for (std::ptrdiff_t k = places; k < decimals; ++k) n *= 10;
  if (n > static_cast<uint64_t>(kLongMaximum) && !negative) return nullptr;
  const auto value = static_cast<int64_t>(n);
  number = static_cast<int32_t>(negative ? -value : value);
  exact = point && places == decimals;
  return r;
}

// Writes the long value v padded to `decimals` places at `out` (a point
// when it has none, then zeros); returns the end of what was written.
char* PadLong(std::string_view v, uint8_t decimals, char* out) {
  std::memcpy(out, v.data(), v.size());
  out += v.size();
  const std::size_t point = v.find('.');
  std::size_t places = 0;
  if (point == std::string_view::npos)
    *out++ = '.';
  else
    places = v.size() - point - 1;
  for (; places < decimals; ++places) *out++ = '0';
  return out;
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
    if (slot == -1) slot = static_cast<int8_t>(gfunc::IsGroup(f->GeGroup) ? f->GeGroup : 0);
  }
}

// Stays one function (about 130 lines): the switch over a word's letter is
// the check's hottest loop, each case a few lines on the block's fields.
bool Reader::Read(std::string_view line, Block& block, std::string& buffer,
                  std::size_t& size) const {
  block.Clear();
  if (line.empty() || line.front() == ' ' || line.front() == ';' || line.back() == ' ')
    return false;
  const char* const end = line.data() + line.size();
  // Whether the rewritten line differs from the line: a G number of one
  // digit, a long value without all its decimals.
  bool changed = false;
  // Each word is read from its first character `p` to its end `r`, a blank
  // (the line neither starts nor ends with one) or the end of the line.
  for (const char* p = line.data();;) {
    const char* r = nullptr;
    int64_t n = 0;
    switch (*p) {
      case ';':
        // A comment: the rest of the line, as written (the tokenizer drops
        // carriage returns, which a line of this road does not hold).
        if (std::memchr(p, '\r', static_cast<std::size_t>(end - p)) != nullptr) return false;
        r = end;
        break;
      case 'N':
        r = ByteAt(p + 1, end, n);
        if (r == nullptr || block.hasNumber) return false;
        block.hasNumber = true;
        block.number = static_cast<uint8_t>(n);
        break;
      case 'G': {
        r = ByteAt(p + 1, end, n);
        if (r == nullptr) return false;
        // Written with two digits at least, and looked up as written.
        const bool short_ = r - p <= 3;
        const int8_t group = short_ ? gGroup2_[n] : gGroup_[n];
        if (group < 0) return false;  // not a G function of the controller
        changed = changed || r - p < 3;
        if (group > 0) {
          int& count = block.gCount[group - 1];
          if (count == kMaxItems) return false;
          block.g[group - 1][count++] = static_cast<uint8_t>(n);
        }
        break;
      }
      case 'F': {
        int32_t v = 0;
        bool exact = false;
        if (const uint8_t axis = p + 1 < end ? AxisNumber(p[1]) : 0) {
          if (block.feeds == kMaxItems) return false;
          r = LongAt(p + 2, end, speedDecimals_, v, exact);
          if (r == nullptr) return false;
          block.feedAxis[block.feeds] = axis;
          block.speed[block.feeds++] = v;
        } else {
          if (block.hasPathSpeed) return false;
          r = LongAt(p + 1, end, speedDecimals_, v, exact);
          if (r == nullptr) return false;
          block.hasPathSpeed = true;
          block.pathSpeed = v;
        }
        changed = changed || !exact;
        break;
      }
      case 'X':
      case 'Y':
      case 'Z':
      case 'A':
      case 'B':
      case 'C': {
        int32_t v = 0;
        bool exact = false;
        if (block.positions == kMaxItems) return false;
        r = LongAt(p + 1, end, positionDecimals_, v, exact);
        if (r == nullptr) return false;
        block.axis[block.positions] = AxisNumber(*p);
        block.position[block.positions++] = v;
        changed = changed || !exact;
        break;
      }
      case 'M': {
        // M1= to M3= and digits.
        if (end - p < 3 || p[1] < '1' || p[1] > '3' || p[2] != '=') return false;
        const int k = p[1] - '1';
        r = ByteAt(p + 3, end, n);
        if (r == nullptr || block.hasM[k]) return false;
        block.hasM[k] = true;
        block.m[k] = static_cast<uint8_t>(n);
        break;
      }
      case 'D':
        r = ByteAt(p + 1, end, n);
        if (r == nullptr || block.hasD) return false;
        block.hasD = true;
        block.d = static_cast<uint8_t>(n);
        break;
      case 'L':
      case 'P': {
        r = DigitsAt<kLongLength, kLongMaximum>(p + 1, end, n);
        bool& has = *p == 'L' ? block.hasSubProg : block.hasLoopCount;
        if (r == nullptr || has) return false;
        has = true;
        (*p == 'L' ? block.subProg : block.loopCount) = static_cast<int32_t>(n);
        break;
      }
      case '/':
        if (p + 1 < end && p[1] != ' ') return false;
        block.stepOver = true;
        r = p + 1;
        break;
      default:
        return false;
    }
    if (r == end) break;
    p = r + 1;                   // past the blank; a character follows it
    if (*p == ' ') return false;  // two blanks in a row
  }
  // More drive statements than a block holds (the builder's error 13) only
  // when feeds wait for the position of their axis.
  if (block.feeds > 0 && !Build(block)) return false;
  size = 0;
  if (changed) {
    // A written word is at most its letter, eleven characters and a blank,
    // and comes from a word of two characters at least; a comment is
    // copied.
    const std::size_t room = kRoomPerCharacter * line.size() + 1;
    if (buffer.size() < room) buffer.resize(room);
    size = static_cast<std::size_t>(Rewrite(line, buffer.data()) - buffer.data());
  }
  return true;
}

char* Reader::Rewrite(std::string_view line, char* out) const {
  for (std::size_t start = 0;;) {
    if (line[start] == ';') {
      const std::string_view comment = line.substr(start);
      std::memcpy(out, comment.data(), comment.size());
      out += comment.size();
      *out++ = '\n';
      return out;
    }
    std::size_t end = line.find(' ', start);
    if (end == std::string_view::npos) end = line.size();
    const std::string_view word = line.substr(start, end - start);
    const char address = word[0];
    if (address == 'G' && word.size() == 2) {
      *out++ = 'G';
      *out++ = '0';
      *out++ = word[1];
    } else if (address == 'F' && AxisNumber(word[1]) != 0) {
      *out++ = 'F';
      *out++ = word[1];
      out = PadLong(word.substr(2), speedDecimals_, out);
    } else if (address == 'F') {
      *out++ = 'F';
      out = PadLong(word.substr(1), speedDecimals_, out);
    } else if (AxisNumber(address) != 0) {
      *out++ = address;
      out = PadLong(word.substr(1), positionDecimals_, out);
    } else {
      std::memcpy(out, word.data(), word.size());
      out += word.size();
    }
    if (end == line.size()) {
      *out++ = '\n';
      return out;
    }
    *out++ = ' ';
    start = end + 1;
  }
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
      if (k == 0 && d.g[k] == gfunc::kDwell) dwellPending = true;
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
  block.built = true;
  return true;
}

void Reader::Fill(Block& block, axlion::CControlStatement& statement) {
  // Without feeds the drive statements always fit in a block.
  if (!block.built) Build(block);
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
  // The builder's dwell time: a dwell block's (G04 in group 1) first X
  // position, which is then no position of a drive statement. Positions
  // and speeds stand in the drive statements in word order.
  bool dwell = false;
  for (int k = 0; k < block.gCount[0]; ++k) dwell = dwell || block.g[0][k] == gfunc::kDwell;
  int dwellAt = -1;
  for (int k = 0; dwell && k < block.positions; ++k)
    if (block.axis[k] == 1) {
      dwellAt = k;
      break;
    }
  // ORDER CHECKLIMITS: the statement's values, each only when given.
  if (block.hasNumber && outside(block.number, lim.NumberLimits)) return err::kBlockNumber;
  if (block.hasM[0] && outside(block.m[0], lim.MLimits)) return err::kM1Value;
  if (block.hasM[1] && outside(block.m[1], lim.MLimits)) return err::kM2Value;
  if (block.hasM[2] && outside(block.m[2], lim.MLimits)) return err::kM3Value;
  if (block.hasD && outside(block.d, lim.DLimits)) return err::kDValue;
  if (block.hasPathSpeed && outside(block.pathSpeed, lim.SpeedLimits)) return err::kSpeed;
  if (block.hasLoopCount && outside(block.loopCount, lim.LoopCountLimits)) return err::kLoopCount;
  if (block.hasSubProg && outside(block.subProg, lim.SubProgLimits)) return err::kSubProgram;
  if (dwellAt >= 0 && outside(block.position[dwellAt], lim.DwellLimits)) return err::kDwellTime;
  for (int k = 0; k < block.positions; ++k)
    if (k != dwellAt && outside(block.position[k], lim.PositionLimits)) return err::kPosition;
  for (int k = 0; k < block.feeds; ++k)
    if (outside(block.speed[k], lim.SpeedLimits)) return err::kSpeed;
  return 0;
}

}  // namespace motion_compiler::quick
