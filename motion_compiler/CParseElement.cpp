// motion_compiler CParseElement (layer: library): the word parser.
#include "CParseElement.h"

#include "Numbers.h"
#include "automation/RuntimeError.h"

namespace motion_compiler {
namespace {

// Length limits of value texts: three characters for byte values (N, G, D,
// M1= to M3=), eleven for long values (positions, speeds, P, L).
constexpr uint8_t kByteLength = 3;
// CheckLength recognises the kind of value by comparing its limit with these two constants, so
// they must stay different. Eleven characters hold nine digits, a sign and a point.
constexpr uint8_t kLongLength = 11;
// Largest byte value a block may carry (255 is kept free by the controller).
constexpr int64_t kByteMaximum = 254;
// Largest long value: nine digits.
constexpr int64_t kLongMaximum = 999999999;

// Capitals only: a word starting with a small letter gets no address and ends as error 17.
bool IsLetter(char c) { return c >= 'A' && c <= 'Z'; }
// Looks at single characters, so it also accepts a misplaced '-' or a second point; ScanValue has
// the collected text tested as a number afterwards.
bool IsValueChar(char c) { return numbers::IsDigit(c) || c == ',' || c == '.' || c == '-'; }

// Adds 1 to the integer part "[-]digits" of a value, carrying leftwards.
void IncrementInteger(std::string& integerPart) {
  // A leading '-' is stepped over, so the magnitude grows: "199" becomes "200" and "-9" becomes
  // "-10". An empty integer part, as in ".99", becomes "1".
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

// The row with the empty address ends the search in ScanAddress and must stay last; a row placed
// after it would not be found.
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
      } {}

// One parser object serves all lines of a run, and a non-empty element counts as already given, so
// leftovers from the line before would be reported as duplicates.
void CParseElement::ClearElements() {
  for (std::string* s : {&Number, &StepOver, &Axes, &Position, &fAxes, &Speed, &G, &G1, &G2,
                         &G3, &G4, &PathSpeed, &D, &M1, &M2, &M3, &LoopCount, &SubProg})
    s->clear();
}

// address -> "/" | letter { letter } | ";" ...
TokenKind CParseElement::ScanAddress(const std::string& word, std::string& address,
                                     long& position) const {
  // position counts from 1 and names the first character not yet read: "FX100" gives address "FX"
  // and position 3, where ScanValue goes on.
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
    std::size_t end = 0;
    while (end < word.size() && IsLetter(word[end])) ++end;
    address.assign(word, 0, end);
    position = static_cast<long>(end) + 1;
    // The whole run of letters has to match a row, so "GX1" is not read as G followed by something
    // else but fails.
    for (const auto& row : addressTable_) {
      // Length and first letter first: most rows differ there.
      if (row.address.size() == address.size() && !address.empty() &&
          row.address[0] == address[0] && row.address == address)
        return row.kind;
      if (row.kind == TK_mEnd) break;  // the end row
    }
    return TK_mError;
  }
  if (ch == ';') return TK_Kommentar;
  return TK_mError;
}

// value -> "=" | { digit | "," | "." | "-" } | end of word
TokenKind CParseElement::ScanValue(const std::string& word, std::string& value,
                                   long& position) const {
  // Reads one piece from position and moves past it. Callers scan a second time and expect
  // TK_zEnd, which proves that nothing follows the value: in "N10X5" the second scan meets 'X' and
  // the word fails.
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
  std::size_t end = p;
  while (end < word.size() && IsValueChar(word[end])) ++end;
  value.assign(word, p, end - p);
  position = static_cast<long>(end) + 1;
  if (!numbers::IsNumeric(value)) return TK_zError;
  // The kind comes from how the text is written, not from its size: "100" is an integer, "-5" and
  // "1.5" are long values. Addresses marked TK_IntegerWert thereby refuse signs and points, while
  // TK_LongWert addresses accept both kinds.
  return value.find_first_of(".-") != std::string::npos ? TK_LongWert : TK_IntegerWert;
}

// The length counts sign and point too. For the two known limits the value must also be readable
// and not above its maximum, so "254" passes as a byte value and "255" does not; no lower bound is
// tested here.
bool CParseElement::CheckLength(const std::string& value, uint8_t maximumLength) const {
  if (value.size() > maximumLength) return false;
  if (maximumLength == kByteLength) {
    auto v = numbers::ReadScaled(value);
    if (!v || *v > kByteMaximum) return false;
  } else if (maximumLength == kLongLength) {
    auto v = numbers::ReadScaled(value);
    if (!v || *v > kLongMaximum) return false;
  }
  return true;
}

// True means an error, the reverse of CheckLength. Afterwards a value that was padded, cut or
// rounded has exactly the given number of decimals: "10" with 3 becomes "10.000", and with 0 it
// becomes "10.".
bool CParseElement::AdjustDecimals(std::string& value, uint8_t decimals) const {
  const std::size_t point = value.find('.');
  const std::size_t fractionSize = point == std::string::npos ? 0 : value.size() - point - 1;
  if (fractionSize <= decimals) {
    // Padded in place: the point when there is none, then zeros.
    if (point == std::string::npos) value += '.';
    value.append(decimals - fractionSize, '0');
    return false;
  }
  switch (mCommaHandle) {
    case 0:  // surplus decimals are an error
      return true;
    case 1:  // cut (a surplus means there is a point)
      // The kept length is the integer part, the point and the decimals: "1.2345" with 3 decimals
      // is cut to 5 characters, "1.234".
      value.resize(point + 1 + decimals);
      return false;
    case 2: {  // round: a digit above 5 pushes the one before it
      std::string integerPart = value.substr(0, point);
      std::string fraction = value.substr(point + 1);
      // Works from the last digit back to the first surplus one, so a digit raised by its right
      // neighbour can push in turn: "0.0056" with 2 decimals becomes 0.006 and then "0.01".
      // "1.2345" with 3 stays "1.234", because a 5 does not push.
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
        // k falls below 0 when every digit to the left was a 9, or when there was none: "1.9996"
        // with 3 decimals gives "2.000", and "1.6" with 0 gives "2.".
        if (k < 0) IncrementInteger(integerPart);  // carried out of the fraction
      }
      value = integerPart + "." + fraction.substr(0, decimals);
      return false;
    }
    default:  // any other mode leaves the value as written
      return false;
  }
}

// Files one scanned word under its element and returns 0 or the error number. value may be changed
// here (zero padding, decimals), and the caller writes the changed form back into the word.
int16_t CParseElement::CheckElement(std::string& address, std::string& value) {
  const auto twice = [](const std::string& element) { return !element.empty(); };
  if (address == "/") {
    // A repeated "/" is accepted, unlike a repeated N, D, P, L, F or M word.
    StepOver.assign(1, '/');
    return 0;
  }
  if (address == "N") {
    if (twice(Number)) return 22;
    if (!CheckLength(value, kByteLength)) return 2;
    Number = value;
    return 0;
  }
  if (address == "G") {
    // Padded before the check and before storing, because GroupG compares the number as text: "1"
    // has to become "01" to match a function named "01".
    if (value.size() < 2) value.insert(0, 2 - value.size(), '0');
    if (!CheckLength(value, kByteLength)) return 4;
    // G words may repeat in a line, so they are gathered as a list with a comma after each entry,
    // which GroupG splits once all words are read.
    G += value;
    G += ',';
    return 0;
  }
  if (address == "M1=" || address == "M2=" || address == "M3=") {
    // k is 0 to 2 and also offsets the error numbers: for "M2=" it is 1, giving 28 for a duplicate
    // and 20 for a bad value.
    const int k = address[1] - '1';
    std::string* element[] = {&M1, &M2, &M3};
    if (twice(*element[k])) return static_cast<int16_t>(27 + k);
    if (!CheckLength(value, kByteLength)) return static_cast<int16_t>(19 + k);
    *element[k] = value;
    return 0;
  }
  if (address == "D") {
    if (twice(D)) return 25;
    if (!CheckLength(value, kByteLength)) return 10;
    D = value;
    return 0;
  }
  if (address == "P") {
    if (twice(LoopCount)) return 24;
    if (!CheckLength(value, kLongLength)) return 9;
    LoopCount = value;
    return 0;
  }
  if (address == "L") {
    if (twice(SubProg)) return 23;
    if (!CheckLength(value, kLongLength)) return 8;
    SubProg = value;
    return 0;
  }
  if (address == "F") {
    if (twice(PathSpeed)) return 15;
    // Decimals come first because padding lengthens the text: "12345678" with 3 decimals becomes
    // 12 characters and is then refused with error 6.
    if (AdjustDecimals(value, Defaults(mObjGrenzDefaults).SpeedLimits.Decimals)) return 31;
    if (!CheckLength(value, kLongLength)) return 6;
    PathSpeed = value;
    return 0;
  }
  if (address.size() == 1 && std::string_view("ABCXYZ").find(address[0]) != std::string_view::npos) {
    // Axes and Position are parallel lists, matched by place: X10 and Y5 with 3 decimals give
    // "X,Y," and "10.000,5.000,". A failing value leaves them uneven, but its error ends the line
    // before they are used.
    Axes += address;
    Axes += ',';
    if (AdjustDecimals(value, Defaults(mObjGrenzDefaults).PositionLimits.Decimals)) return 30;
    if (!CheckLength(value, kLongLength)) return 5;
    Position += value;
    Position += ',';
    return 0;
  }
  if (address.size() == 2 && address[0] == 'F' &&
      std::string_view("ABCXYZ").find(address[1]) != std::string_view::npos) {
    if (AdjustDecimals(value, Defaults(mObjGrenzDefaults).SpeedLimits.Decimals)) return 31;
    if (!CheckLength(value, kLongLength)) return 6;
    // Just the axis letter is kept, so that fAxes pairs with Speed as Axes does with Position.
    fAxes += address[1];
    fAxes += ',';
    Speed += value;
    Speed += ',';
    return 0;
  }
  return 17;  // not reached: ScanAddress only lets table addresses through
}

// Sorts the gathered G numbers into G1 to G4 by the group of their function. Needs the function
// collection even when the line has no G word, since the null test comes first.
int16_t CParseElement::GroupG() {
  if (!mColGFunctions)
    throw automation::RuntimeError(automation::kErrObjectNotSet, "Object variable not set");
  std::size_t start = 0;
  while (start < G.size()) {
    std::size_t comma = G.find(',', start);
    // Each entry ends with a comma, so after the last one start equals the size and the loop ends
    // without an empty entry.
    if (comma == std::string::npos) comma = G.size();
    const std::string number = G.substr(start, comma - start);
    start = comma + 1;
    const axlion::CGFunction* found = nullptr;
    for (const auto& f : *mColGFunctions) {
      if (f && f->FuncName == number) {
        found = f.get();
        break;
      }
    }
    if (!found) return 4;
    std::string* group[] = {&G1, &G2, &G3, &G4};
    // Several functions of one group are listed one after another, as "01,02,". A known function
    // whose group is outside 1 to 4 is accepted but put in no list.
    if (found->GeGroup >= 1 && found->GeGroup <= 4) *group[found->GeGroup - 1] += number + ",";
  }
  return 0;
}

// Reads the words of one line in order up to the first error, a comment or the end. The elements
// are complete only when iErrorNumber comes back as 0.
void CParseElement::ParsenVsElemente(int16_t& iErrorNumber) {
  iErrorNumber = 0;
  ClearElements();
  if (!VsStringObject)
    throw automation::RuntimeError(automation::kErrObjectNotSet, "Object variable not set");
  WordCollection& words = *VsStringObject->ColObjects;
  long n = words.Count();
  long i = 1;
  // Reused from word to word, so that their buffers are kept.
  std::string address, value, rest;
  while (n > 0) {
    const std::string& word = words.Item(i);
    bool ok = false;
    value.clear();
    rest.clear();
    long position = 0;
    const TokenKind kind = ScanAddress(word, address, position);
    switch (kind) {
      case TK_OhneWert:
        if (ScanValue(word, rest, position) == TK_zEnd) ok = true;
        break;
      case TK_IntegerWert:
        if (ScanValue(word, value, position) == TK_IntegerWert &&
            ScanValue(word, rest, position) == TK_zEnd)
          ok = true;
        break;
      case TK_LongWert: {
        const TokenKind k = ScanValue(word, value, position);
        if ((k == TK_LongWert || k == TK_IntegerWert) && ScanValue(word, rest, position) == TK_zEnd)
          ok = true;
        break;
      }
      case TK_MWert: {
        std::string digit;
        const TokenKind k = ScanValue(word, digit, position);
        // The scan stops at '=', so "M1=5" gives the digit "1". "M4=5" or a bare "M" is error 11,
        // while "M1" without '=' fails at the next scan and becomes 17.
        if (k != TK_IntegerWert || (digit != "1" && digit != "2" && digit != "3")) {
          iErrorNumber = 11;
          break;
        }
        address += digit;
        if (ScanValue(word, rest, position) != TK_Equal) break;
        address += "=";
        if (ScanValue(word, value, position) == TK_IntegerWert &&
            ScanValue(word, rest, position) == TK_zEnd)
          ok = true;
        break;
      }
      case TK_Kommentar:
        // The decrement at the foot of the loop turns this into 0, so words after the comment are
        // neither checked nor changed.
        n = 1;  // the comment is the last word looked at
        break;
      case TK_mEnd:
        break;  // empty word: passed over
      default:
        break;
    }
    // Every failed scan is a malformed word (17), unless M lacked its digit.
    if (!ok && iErrorNumber == 0 && kind != TK_Kommentar && kind != TK_mEnd) iErrorNumber = 17;
    if (ok) iErrorNumber = CheckElement(address, value);
    // Ends the loop at the first error, so a later word cannot overwrite its number.
    if (iErrorNumber != 0) n = 0;
    if (ok) {
      // The word is read no more: it becomes address and value in place.
      std::string& target = words.Item(i);
      // address and value are separate buffers, so overwriting the word cannot disturb them. "G1"
      // is stored as "G01", and "M1=5" is put together again from "M1=" and "5".
      target.assign(address);
      target += value;
    }
    --n;
    ++i;
  }
  // Grouping waits until all words are read, and is skipped after an error so that the first error
  // number is kept.
  if (iErrorNumber == 0) iErrorNumber = GroupG();
}

}  // namespace motion_compiler
