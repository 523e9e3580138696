// motion_compiler CParseElement (layer: library): the word parser.
#include "cparseelement.h"

#include <algorithm>

#include "errornumbers.h"
#include "gfunctions.h"
#include "numbers.h"
#include "automation/runtimeerror.h"

namespace motion_compiler {
namespace {

using numbers::kByteLength;
using numbers::kByteMaximum;
using numbers::kLongLength;
using numbers::kLongMaximum;

bool IsLetter(char c) { return c >= 'A' && c <= 'Z'; }
bool IsValueChar(char c) { return numbers::IsDigit(c) || c == ',' || c == '.' || c == '-'; }

// Adds 1 to the integer part "[-]digits" of a value, carrying leftwards.
void IncrementInteger(std::string& integerPart) {
  std::size_t first = (!integerPart.empty() && integerPart[0] == '-') ? 1 : 0;
  for (std::size_t k = integerPart.size(); k > first; --k) {
    char& c = integerPart[k - 1];
    if (c == '9') {
      c = '0';
    } else {
      ++c;
      return;
    }
  }
  integerPart.insert(first, 1, '1');
}

const axlion::CControlDefaults& Defaults(const std::shared_ptr<axlion::CControlDefaults>& d) {
  if (!d) throw automation::RuntimeError(automation::kErrObjectNotSet, "Object variable not set");
  return *d;
}

}  // namespace

CParseElement::CParseElement()
    : addressTable_{
          {"/", TK_OhneWert},   {"N", TK_IntegerWert}, {"G", TK_IntegerWert},
          {"F", TK_LongWert},   {"A", TK_LongWert},    {"B", TK_LongWert},
          {"C", TK_LongWert},   {"X", TK_LongWert},    {"Y", TK_LongWert},
          {"Z", TK_LongWert},   {"FA", TK_LongWert},   {"FB", TK_LongWert},
          {"FC", TK_LongWert},  {"FX", TK_LongWert},   {"FY", TK_LongWert},
          {"FZ", TK_LongWert},  {"D", TK_IntegerWert}, {"L", TK_IntegerWert},
          {"P", TK_IntegerWert}, {"M", TK_MWert},      {";", TK_Kommentar},
          {"", TK_mEnd},
      } {
  // Rows from the end row to the first, so that the first row of an
  // address wins as in a search from the top; rows after the end row are
  // never reached by that search and rows with other characters than
  // letters never match a run of letters.
  for (auto& k : oneLetter_) k = TK_mError;
  for (auto& row : twoLetters_)
    for (auto& k : row) k = TK_mError;
  std::size_t rows = 0;  // the rows up to and with the end row
  while (rows < addressTable_.size())
    if (addressTable_[rows++].kind == TK_mEnd) break;
  for (std::size_t r = rows; r-- > 0;) {
    const std::string& a = addressTable_[r].address;
    bool letters = !a.empty();
    for (char c : a) letters = letters && IsLetter(c);
    if (!letters) continue;
    if (a.size() == 1)
      oneLetter_[a[0] - 'A'] = addressTable_[r].kind;
    else if (a.size() == 2)
      twoLetters_[a[0] - 'A'][a[1] - 'A'] = addressTable_[r].kind;
    else
      longerRows_ = true;
  }
}

TokenKind CParseElement::LookUpAddress(std::string_view address) const {
  if (address.size() == 1) return oneLetter_[address[0] - 'A'];
  if (address.size() == 2) return twoLetters_[address[0] - 'A'][address[1] - 'A'];
  if (longerRows_)
    for (const auto& row : addressTable_) {
      if (row.address == address) return row.kind;
      if (row.kind == TK_mEnd) break;  // the end row
    }
  return TK_mError;
}

void CParseElement::ClearElements() {
  for (std::string* s : {&Number, &StepOver, &Axes, &Position, &fAxes, &Speed, &G, &G1, &G2,
                         &G3, &G4, &PathSpeed, &D, &M1, &M2, &M3, &LoopCount, &SubProg})
    s->clear();
}

// address -> "/" | letter { letter } | ";" ...
TokenKind CParseElement::ScanAddress(const std::string& word, std::string& address,
                                     long& position) const {
  position = 1;
  address.clear();
  if (word.empty()) return TK_mEnd;
  char ch = word[0];
  if (ch == '/') {
    address.assign(1, '/');
    position = 2;
    return TK_OhneWert;
  }
  if (IsLetter(ch)) {
    std::size_t end = 1;
    while (end < word.size() && IsLetter(word[end])) ++end;
    address.assign(word, 0, end);
    position = static_cast<long>(end) + 1;
    return LookUpAddress(address);
  }
  if (ch == ';') return TK_Kommentar;
  return TK_mError;
}

// value -> "=" | { digit | "," | "." | "-" } | end of word
TokenKind CParseElement::ScanValue(const std::string& word, std::string& value,
                                   long& position) const {
  value.clear();
  if (position < 1 || static_cast<std::size_t>(position) > word.size()) return TK_zEnd;
  std::size_t p = static_cast<std::size_t>(position - 1);
  char ch = word[p];
  if (ch == '=') {
    value.assign(1, '=');
    ++position;
    return TK_Equal;
  }
  if (!IsValueChar(ch)) return TK_zError;
  // One pass over the run: numeric (see numbers::IsNumeric) and whether it
  // holds a "." or a "-".
  int digits = 0, points = 0, minus = 0, others = 0;
  std::size_t end = p;
  for (; end < word.size(); ++end) {
    const char c = word[end];
    if (numbers::IsDigit(c))
      ++digits;
    else if (c == '.')
      ++points;
    else if (c == '-')
      minus += end == p ? 1 : 2;  // a "-" not in front is never numeric
    else if (c == ',')
      ++others;
    else
      break;
  }
  value.assign(word, p, end - p);
  position = static_cast<long>(end) + 1;
  if (digits == 0 || points > 1 || minus > 1 || others != 0) return TK_zError;
  return points + minus != 0 ? TK_LongWert : TK_IntegerWert;
}

bool CParseElement::CheckLength(const std::string& value, uint8_t maximumLength) const {
  return LengthFits(value, maximumLength, false);
}

bool CParseElement::LengthFits(std::string_view value, uint8_t maximumLength,
                               bool numeric) const {
  if (value.size() > maximumLength) return false;
  // A numeric text of at most nine characters has at most nine digits, so
  // its number is at most 999999999 without reading it.
  if (numeric && maximumLength == kLongLength && value.size() <= 9 &&
      std::any_of(value.begin(), value.end(), numbers::IsDigit))
    return true;
  if (maximumLength == kByteLength) {
    auto v = numbers::ReadScaled(value);
    if (!v || *v > kByteMaximum) return false;
  } else if (maximumLength == kLongLength) {
    auto v = numbers::ReadScaled(value);
    if (!v || *v > kLongMaximum) return false;
  }
  return true;
}

bool CParseElement::AdjustDecimals(std::string& value, uint8_t decimals) const {
  std::size_t point = 0;  // a short text: searched here rather than by a library call
  while (point < value.size() && value[point] != '.') ++point;
  if (point == value.size()) point = std::string::npos;
  const std::size_t fractionSize = point == std::string::npos ? 0 : value.size() - point - 1;
  if (fractionSize <= decimals) {
    // Padded in place: the point when there is none, then zeros.
    if (point == std::string::npos) value += '.';
    value.append(decimals - fractionSize, '0');
    return false;
  }
  switch (mCommaHandle) {
    case kCommaError:
      return true;
    case kCommaCut:  // a surplus means there is a point
      value.resize(point + 1 + decimals);
      return false;
    case kCommaRound: {  // a digit above 5 pushes the one before it
      std::string integerPart = value.substr(0, point);
      std::string fraction = value.substr(point + 1);
      for (long j = static_cast<long>(fraction.size()) - 1; j >= decimals; --j) {
        if (fraction[static_cast<std::size_t>(j)] <= '5') continue;
        long k = j - 1;
        for (; k >= 0; --k) {
          char& c = fraction[static_cast<std::size_t>(k)];
          if (c != '9') {
            ++c;
            break;
          }
          c = '0';
        }
        if (k < 0) IncrementInteger(integerPart);  // carried out of the fraction
      }
      value = integerPart + "." + fraction.substr(0, decimals);
      return false;
    }
    default:  // any other mode leaves the value as written
      return false;
  }
}

int16_t CParseElement::CheckElement(std::string& address, std::string& value) {
  return CheckWord(address, value, false);
}

int16_t CParseElement::CheckWord(std::string_view address, std::string& value, bool numeric) {
  const auto twice = [](const std::string& element) { return !element.empty(); };
  const auto isAxis = [](char c) {
    return std::string_view("ABCXYZ").find(c) != std::string_view::npos;
  };
  // By the address's length and first letter, then as the address table
  // names them.
  const char first = address.empty() ? '\0' : address[0];
  if (address.size() == 1) {
    switch (first) {
      case '/':
        StepOver.assign(1, '/');
        return 0;
      case 'N':
        if (twice(Number)) return err::kNumberTwice;
        if (!LengthFits(value, kByteLength, numeric)) return err::kBlockNumber;
        Number = value;
        return 0;
      case 'G':
        if (value.size() < 2) value.insert(0, 2 - value.size(), '0');
        if (!LengthFits(value, kByteLength, numeric)) return err::kGFunction;
        G += value;
        G += ',';
        return 0;
      case 'D':
        if (twice(D)) return err::kDTwice;
        if (!LengthFits(value, kByteLength, numeric)) return err::kDValue;
        D = value;
        return 0;
      case 'P':
        if (twice(LoopCount)) return err::kLoopCountTwice;
        if (!LengthFits(value, kLongLength, numeric)) return err::kLoopCount;
        LoopCount = value;
        return 0;
      case 'L':
        if (twice(SubProg)) return err::kSubProgramTwice;
        if (!LengthFits(value, kLongLength, numeric)) return err::kSubProgram;
        SubProg = value;
        return 0;
      case 'F':
        if (twice(PathSpeed)) return err::kPathSpeedTwice;
        if (AdjustDecimals(value, Defaults(mObjGrenzDefaults).SpeedLimits.Decimals)) return err::kSpeedDecimals;
        if (!LengthFits(value, kLongLength, numeric)) return err::kSpeed;
        PathSpeed = value;
        return 0;
      default:
        if (!isAxis(first)) break;
        Axes += first;
        Axes += ',';
        if (AdjustDecimals(value, Defaults(mObjGrenzDefaults).PositionLimits.Decimals)) return err::kPositionDecimals;
        if (!LengthFits(value, kLongLength, numeric)) return err::kPosition;
        Position += value;
        Position += ',';
        return 0;
    }
  } else if (address.size() == 2 && first == 'F' && isAxis(address[1])) {
    if (AdjustDecimals(value, Defaults(mObjGrenzDefaults).SpeedLimits.Decimals)) return err::kSpeedDecimals;
    if (!LengthFits(value, kLongLength, numeric)) return err::kSpeed;
    fAxes += address[1];
    fAxes += ',';
    Speed += value;
    Speed += ',';
    return 0;
  } else if (address.size() == 3 && first == 'M' && address[2] == '=' && address[1] >= '1' &&
             address[1] <= '3') {
    const int k = address[1] - '1';
    std::string* element[] = {&M1, &M2, &M3};
    if (twice(*element[k])) return static_cast<int16_t>(err::kM1Twice + k);
    if (!LengthFits(value, kByteLength, numeric)) return static_cast<int16_t>(err::kM1Value + k);
    *element[k] = value;
    return 0;
  }
  return err::kMalformedWord;  // not reached: ScanAddress only lets table addresses through
}

int16_t CParseElement::GroupG() {
  if (!mColGFunctions)
    throw automation::RuntimeError(automation::kErrObjectNotSet, "Object variable not set");
  const std::string_view list(G);
  std::size_t start = 0;
  for (missingG_ = 0; start < list.size(); ++missingG_) {
    std::size_t comma = list.find(',', start);
    if (comma == std::string_view::npos) comma = list.size();
    const std::string_view number = list.substr(start, comma - start);
    start = comma + 1;
    const axlion::CGFunction* found = nullptr;
    for (const auto& f : *mColGFunctions) {
      if (f && f->FuncName == number) {
        found = f.get();
        break;
      }
    }
    if (!found) return err::kGFunction;
    std::string* group[] = {&G1, &G2, &G3, &G4};
    if (gfunc::IsGroup(found->GeGroup)) {
      std::string& g = *group[found->GeGroup - 1];
      g += number;
      g += ',';
    }
  }
  return 0;
}

TokenKind CParseElement::ValueAt(const std::string& word, std::size_t& at) const {
  if (at >= word.size()) return TK_zEnd;
  const char ch = word[at];
  if (ch == '=') {
    ++at;
    return TK_Equal;
  }
  if (!IsValueChar(ch)) return TK_zError;
  int digits = 0, points = 0, minus = 0, others = 0;
  const std::size_t from = at;
  for (; at < word.size(); ++at) {
    const char c = word[at];
    if (numbers::IsDigit(c))
      ++digits;
    else if (c == '.')
      ++points;
    else if (c == '-')
      minus += at == from ? 1 : 2;  // a "-" not in front is never numeric
    else if (c == ',')
      ++others;
    else
      break;
  }
  if (digits == 0 || points > 1 || minus > 1 || others != 0) return TK_zError;
  return points + minus != 0 ? TK_LongWert : TK_IntegerWert;
}

ReadResult CParseElement::ParsenVsElemente() {
  ReadResult result;
  int16_t& iErrorNumber = result.number;
  ClearElements();
  if (!VsStringObject)
    throw automation::RuntimeError(automation::kErrObjectNotSet, "Object variable not set");
  WordCollection& words = *VsStringObject->ColObjects;
  long n = words.Count();
  long i = 1;
  // The scans of ScanAddress and ScanValue, done on the word in place: an
  // accepted word is its address followed by its value, so both are read
  // as offsets into it and only the value is copied out.
  std::string value;  // kept from word to word
  while (n > 0) {
    std::string& word = words.Item(i);
    bool ok = false;
    std::size_t at = 0;  // 0-based offset of the next character to scan
    TokenKind kind = TK_mError;
    if (word.empty()) {
      kind = TK_mEnd;
    } else if (word[0] == '/') {
      kind = TK_OhneWert;
      at = 1;
    } else if (IsLetter(word[0])) {
      while (at < word.size() && IsLetter(word[at])) ++at;
      kind = LookUpAddress(std::string_view(word.data(), at));
    } else if (word[0] == ';') {
      kind = TK_Kommentar;
    }
    std::size_t valueFrom = at;
    switch (kind) {
      case TK_OhneWert:
        ok = at >= word.size();
        break;
      case TK_IntegerWert:
        ok = ValueAt(word, at) == TK_IntegerWert && at >= word.size();
        break;
      case TK_LongWert: {
        const TokenKind k = ValueAt(word, at);
        ok = (k == TK_LongWert || k == TK_IntegerWert) && at >= word.size();
        break;
      }
      case TK_MWert: {
        const std::size_t digit = at;
        const TokenKind k = ValueAt(word, at);
        if (k != TK_IntegerWert || at - digit != 1 || word[digit] < '1' || word[digit] > '3') {
          iErrorNumber = err::kMWithoutDigit;
          break;
        }
        if (ValueAt(word, at) != TK_Equal) break;
        // The address is the letter, the digit and "=".
        valueFrom = at;
        ok = ValueAt(word, at) == TK_IntegerWert && at >= word.size();
        break;
      }
      case TK_Kommentar:
        n = 1;  // the comment is the last word looked at
        break;
      case TK_mEnd:
        break;  // empty word: passed over
      default:
        break;
    }
    // Every failed scan is a malformed word (17), unless M lacked its digit.
    if (!ok && iErrorNumber == 0 && kind != TK_Kommentar && kind != TK_mEnd) iErrorNumber = err::kMalformedWord;
    if (ok) {
      value.assign(word, valueFrom, std::string::npos);
      // The value has the characters of a numeric text: the scan let it
      // through, and padding, cutting and rounding keep it so (though
      // cutting or rounding to no decimals can leave no digit: ".4" gives
      // ".").
      iErrorNumber = CheckWord(std::string_view(word.data(), valueFrom), value, true);
      // The word is read no more: it becomes address and value in place
      // (it already is unless the value changed).
      if (word.size() - valueFrom != value.size() ||
          word.compare(valueFrom, std::string::npos, value) != 0) {
        word.resize(valueFrom);
        word += value;
      }
    }
    if (iErrorNumber != 0) {
      result.word = i;
      n = 0;
    }
    --n;
    ++i;
  }
  if (iErrorNumber == 0) {
    iErrorNumber = GroupG();
    // The G words stand in the line in the order of G's items.
    if (iErrorNumber != 0) {
      std::size_t item = 0;
      for (long k = 1; k <= words.Count() && result.word == 0; ++k) {
        const std::string& w = words.Item(k);
        if (w.size() > 1 && w[0] == 'G' && !IsLetter(w[1]) && item++ == missingG_) result.word = k;
      }
    }
  }
  return result;
}

}  // namespace motion_compiler
