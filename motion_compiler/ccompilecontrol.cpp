// motion_compiler CCompileControl (layer: library): the statement builder.
#include "ccompilecontrol.h"

#include <algorithm>
#include <limits>
#include <string_view>
#include <vector>

#include "errornumbers.h"
#include "gfunctions.h"
#include "numbers.h"
#include "automation/runtimeerror.h"

namespace motion_compiler {
namespace {

// A block holds at most 20 drive statements: the controller links them by
// NextStm and keeps 20 per block.
constexpr long kMaxDriveStatements = 20;

// The items of a comma list, each of which was followed by ",".
std::vector<std::string> Split(const std::string& list) {
  std::vector<std::string> items;
  if (list.empty()) return items;
  items.reserve(static_cast<std::size_t>(std::count(list.begin(), list.end(), ',')) + 1);
  std::size_t start = 0;
  while (start < list.size()) {
    std::size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    items.push_back(list.substr(start, comma - start));
    start = comma + 1;
  }
  return items;
}

std::string Join(const std::vector<std::string>& items) {
  std::string list;
  for (const auto& item : items) {
    list += item;
    list += ',';
  }
  return list;
}

const std::string& Get(const std::vector<std::string>& items, long i) {
  static const std::string kNone;
  return i >= 0 && static_cast<std::size_t>(i) < items.size() ? items[static_cast<std::size_t>(i)]
                                                               : kNone;
}

// Walks a comma list item by item, as Get(Split(list), i) for i = 0, 1, 2, ...
// would, without splitting it; "" past the last item.
class ItemCursor {
 public:
  explicit ItemCursor(const std::string& list) : list_(list) {}
  std::string_view Next() {
    if (start_ >= list_.size()) return {};
    std::size_t comma = start_;  // items are short: searched here, not by a library call
    while (comma < list_.size() && list_[comma] != ',') ++comma;
    std::string_view item(list_.data() + start_, comma - start_);
    start_ = comma + 1;
    return item;
  }

 private:
  const std::string& list_;
  std::size_t start_ = 0;
};

void InsertEmpty(std::vector<std::string>& items, long i) {
  if (static_cast<std::size_t>(i) > items.size()) items.resize(static_cast<std::size_t>(i));
  items.insert(items.begin() + i, std::string());
}

uint8_t AsByte(std::string_view text) {
  return static_cast<uint8_t>(numbers::Convert(text, 0, std::numeric_limits<uint8_t>::max()));
}
int32_t AsLong(std::string_view text) {
  return static_cast<int32_t>(numbers::Convert(text, std::numeric_limits<int32_t>::min(),
                                               std::numeric_limits<int32_t>::max()));
}

// Axis numbers: X 1, Y 2, Z 3, A 4, B 5, C 6.
uint8_t AxisNumber(std::string_view letter) {
  static const char kLetters[] = "XYZABC";
  for (uint8_t n = 0; n < 6; ++n)
    if (letter.size() == 1 && letter[0] == kLetters[n]) return static_cast<uint8_t>(n + 1);
  return 0;
}

}  // namespace

std::string CCompileControl::GetItem(long position, const std::string& list) {
  return Get(Split(list), position);
}

void CCompileControl::InsertEmptyItem(long position, std::string& list) {
  auto items = Split(list);
  InsertEmpty(items, position < 0 ? 0 : position);
  list = Join(items);
}

namespace {

// Steps 1 and 2 of the builder: one drive statement per place of the lists
// (G functions of the four groups, positions with their axes, feeds with
// theirs) that carries anything. A feed for another axis than the place's
// position is moved one place on in the feed lists, which are given back
// changed. True when a G04 (dwell) was among the G functions of group 1.
bool MakeDriveStatements(const std::string* const gLists[4], const std::string& sAxes,
                         const std::string& sPosition, std::string& sfAxes, std::string& sSpeed,
                         axlion::CControlDriveStms& drives) {
  ItemCursor g[4] = {ItemCursor(*gLists[0]), ItemCursor(*gLists[1]), ItemCursor(*gLists[2]),
                     ItemCursor(*gLists[3])};
  ItemCursor positions(sPosition);
  ItemCursor axes(sAxes);
  auto feedAxes = Split(sfAxes);
  auto speeds = Split(sSpeed);

  // 1. The loop runs while a G, position or speed item was read at the
  // previous place (at the start: while a list is not empty).
  bool more = !gLists[0]->empty() || !gLists[1]->empty() || !gLists[2]->empty() ||
              !gLists[3]->empty() || !sPosition.empty() || !sSpeed.empty();
  bool dwell = false;
  for (long i = 0; more; ++i) {
    // 2a. G functions.
    uint8_t gValue[4] = {0, 0, 0, 0};
    bool gValid[4] = {false, false, false, false};
    bool anyG = false;
    for (int k = 0; k < 4; ++k) {
      const std::string_view item = g[k].Next();
      if (item.empty()) continue;
      gValue[k] = AsByte(item);
      gValid[k] = anyG = true;
      if (k == 0 && gValue[k] == gfunc::kDwell) dwell = true;
    }
    // 2b. Position and axis.
    const std::string_view positionItem = positions.Next();
    int32_t position = 0;
    bool positionValid = false;
    if (!positionItem.empty()) {
      position = AsLong(positionItem);
      positionValid = true;
    }
    const std::string_view axisItem = axes.Next();
    uint8_t axis = 0;
    bool axisValid = false;
    if (!axisItem.empty()) {
      axis = AxisNumber(axisItem);
      axisValid = true;
    }
    // 2c. Feed: paired with the position of its own axis; a feed for
    // another axis is met again at the next place.
    const std::string feedAxisItem = Get(feedAxes, i);
    const std::string speedItem = Get(speeds, i);
    int32_t speed = 0;
    bool speedValid = false;
    if (!feedAxisItem.empty() && !speedItem.empty()) {
      if (feedAxisItem != axisItem && !axisItem.empty()) {
        InsertEmpty(feedAxes, i);
        InsertEmpty(speeds, i);
      } else {
        speed = AsLong(speedItem);
        speedValid = true;
        if (axisItem.empty()) {
          axis = AxisNumber(feedAxisItem);
          axisValid = true;
        }
      }
    }
    // 2d. One drive statement per place that carries anything.
    if (anyG || speedValid || positionValid) {
      auto d = drives.Add(axis, 0, position, speed, gValue[0], gValue[1], gValue[2], gValue[3]);
      d->G1Valid = gValid[0];
      d->G2Valid = gValid[1];
      d->G3Valid = gValid[2];
      d->G4Valid = gValid[3];
      d->SpeedValid = speedValid;
      d->PositionValid = positionValid;
      d->AxisValid = axisValid;
    }
    more = anyG || !positionItem.empty() || !speedItem.empty();
    // A block past the limit fails with 13 below whatever follows; the
    // rest of an overlong line is not turned into drive statements.
    if (drives.Count() > kMaxDriveStatements) break;
  }
  sfAxes = Join(feedAxes);
  sSpeed = Join(speeds);
  return dwell;
}

// Step 3, for a dwell block: the first X position becomes the dwell time;
// a drive statement without an axis takes the one before it.
void TakeDwellTime(axlion::CControlStatement& stm, axlion::CControlDriveStms& drives) {
  bool dwellPending = true;
  uint8_t remembered = 0;
  for (long k = 1; k <= drives.Count(); ++k) {
    axlion::CDriveStatement& d = *drives.Item(k);
    if (d.AxisValid) remembered = d.Axis;
    if (d.Axis == 1 && d.PositionValid && dwellPending) {
      stm.DwellTime = d.Position;
      stm.DwellTimeValid = true;
      d.Position = 0;
      d.PositionValid = false;
      d.Axis = 1;
      d.AxisValid = true;
      dwellPending = false;
    }
    if (!d.AxisValid) {
      d.Axis = remembered;
      d.AxisValid = true;
    }
  }
}

// Step 4: each drive statement links to the next; 13 for more than a block
// holds.
int16_t LinkDriveStatements(axlion::CControlDriveStms& drives) {
  for (long k = 1; k <= drives.Count() - 1; ++k) {
    if (k > kMaxDriveStatements - 1) return err::kTooManyDrives;
    axlion::CDriveStatement& d = *drives.Item(k);
    d.NextStm = static_cast<int16_t>(k);
    d.NextStmValid = true;
  }
  return err::kNone;
}

}  // namespace

int16_t CCompileControl::CompileControlProgram(
    const std::string& sNumber, const std::string& sStepOver, const std::string& sAxes,
    std::string& sfAxes, const std::string& sG1, const std::string& sG2, const std::string& sG3,
    const std::string& sG4, const std::string& sPathSpeed, const std::string& sPosition,
    std::string& sSpeed, const std::string& sD, const std::string& sM1, const std::string& sM2,
    const std::string& sM3, const std::string& sLoopCount, const std::string& sSubProg) {
  if (!mObjControl || !mObjControl->DriveStms)
    throw automation::RuntimeError(automation::kErrObjectNotSet, "Object variable not set");
  axlion::CControlStatement& stm = *mObjControl;
  axlion::CControlDriveStms& drives = *stm.DriveStms;

  const std::string* const gLists[4] = {&sG1, &sG2, &sG3, &sG4};
  if (MakeDriveStatements(gLists, sAxes, sPosition, sfAxes, sSpeed, drives))
    TakeDwellTime(stm, drives);
  if (const int16_t error = LinkDriveStatements(drives); error != err::kNone) return error;

  // 5. Statement values.
  if (!sNumber.empty()) {
    stm.Number = AsByte(sNumber);
    stm.NumberValid = true;
  }
  struct ByteValue {
    const std::string& text;
    uint8_t& value;
    bool& valid;
  };
  for (const ByteValue& b : {ByteValue{sM1, stm.M1, stm.M1Valid}, ByteValue{sM2, stm.M2, stm.M2Valid},
                             ByteValue{sM3, stm.M3, stm.M3Valid}, ByteValue{sD, stm.D, stm.DValid}}) {
    if (b.text.empty()) continue;
    b.value = AsByte(b.text);
    b.valid = true;
  }
  if (!sPathSpeed.empty()) {
    stm.PathSpeed = AsLong(sPathSpeed);
    stm.PathSpeedValid = true;
  }
  if (sStepOver == "/") {
    stm.StepOver = 1;
    stm.StepOverValid = true;
  }
  if (!sLoopCount.empty()) {
    stm.LoopCount = AsLong(sLoopCount);
    stm.LoopCountValid = true;
  }
  if (!sSubProg.empty()) {
    stm.SubProg = AsLong(sSubProg);
    stm.SubProgValid = true;
  }
  return err::kNone;
}

}  // namespace motion_compiler
