// motion_compiler CCheckControl (layer: library): the control checks.
#include "ccheckcontrol.h"

#include <algorithm>

#include "errornumbers.h"
#include "gfunctions.h"
#include "automation/runtimeerror.h"

namespace motion_compiler {
namespace {

template <class T>
const T& Need(const std::shared_ptr<T>& p) {
  // A reference that is not set ends the check with an exception, not with an error number in
  // iErrNumber.
  if (!p) throw automation::RuntimeError(automation::kErrObjectNotSet, "Object variable not set");
  return *p;
}

bool Outside(int64_t value, const axlion::CValueLimits& limits) {
  return value < limits.Minimum || value > limits.Maximum;
}

// The drive statements of a statement; none when it has no collection.
template <class F>
void ForEachDrive(const axlion::CControlStatement& stm, F f) {
  // No collection counts as no drives, and null entries are passed over. f cannot stop the walk,
  // so a caller that wants to keep the first error must test for it inside f.
  if (!stm.DriveStms) return;
  for (const auto& d : *stm.DriveStms)
    if (d) f(*d);
}

}  // namespace

// The order of the checks decides what is reported: the first error number ends the chain, so a
// block with a value out of range and a repeated number reports only the value.
void CCheckControl::CheckControlStatement(int16_t& iErrNumber) {
  iErrNumber = CheckLimits();
  if (iErrNumber == 0) iErrNumber = CheckNumber();
  if (iErrNumber == 0) iErrNumber = CheckDinGroups();
  if (iErrNumber == 0) iErrNumber = CheckDwell();
  if (iErrNumber == 0) iErrNumber = CheckLoop();
}

void CCheckControl::CheckControlProgram(int16_t& iErrNumber) {
  const auto& program = Need(ControlProgramRef);
  // item counts from 1, so the count is also the index of the last statement. The test for 0 comes
  // first and keeps an empty program from being indexed.
  const long n = program.Count();
  iErrNumber = (n != 0 && program.item(n)->StepOverValid) ? err::kLastBlockSkippable : err::kNone;
}

int16_t CCheckControl::CheckLimits() const {
  const auto& s = Need(mObjControlStatement);
  const auto& lim = Need(mObjGrenzDefaults);
  struct Row {  // ORDER CHECKLIMITS (quick::Reader::Limits tests a plain block in this order)
    bool valid;
    int64_t value;
    const axlion::CValueLimits& limits;
    int16_t error;
  };
  // When several values are out of range, the row order picks the error. A value without its valid
  // flag is not tested.
  const Row rows[] = {
      {s.NumberValid, s.Number, lim.NumberLimits, err::kBlockNumber},
      {s.M1Valid, s.M1, lim.MLimits, err::kM1Value},
      {s.M2Valid, s.M2, lim.MLimits, err::kM2Value},
      {s.M3Valid, s.M3, lim.MLimits, err::kM3Value},
      {s.DValid, s.D, lim.DLimits, err::kDValue},
      {s.PathSpeedValid, s.PathSpeed, lim.SpeedLimits, err::kSpeed},
      {s.LoopCountValid, s.LoopCount, lim.LoopCountLimits, err::kLoopCount},
      {s.SubProgValid, s.SubProg, lim.SubProgLimits, err::kSubProgram},
      {s.DwellTimeValid, s.DwellTime, lim.DwellLimits, err::kDwellTime},
  };
  for (const Row& r : rows)
    if (r.valid && Outside(r.value, r.limits)) return r.error;
  int16_t error = 0;
  // Positions of all drives are tested before the first speed: a bad speed in drive 1 and a bad
  // position in drive 2 give kPosition.
  ForEachDrive(s, [&](const axlion::CDriveStatement& d) {
    if (error == 0 && d.PositionValid && Outside(d.Position, lim.PositionLimits)) error = err::kPosition;
  });
  ForEachDrive(s, [&](const axlion::CDriveStatement& d) {
    if (error == 0 && d.SpeedValid && Outside(d.Speed, lim.SpeedLimits)) error = err::kSpeed;
  });
  return error;
}

int16_t CCheckControl::CheckNumber() const {
  const auto& s = Need(mObjControlStatement);
  const auto& program = Need(ControlProgramRef);
  int16_t error = 0;
  if (!s.NumberValid) error = err::kNoBlockNumber;
  // A number already used outranks a missing one, here as in the walk below. When NumbersBefore is
  // set, one lookup by number takes the place of that walk.
  if (NumbersBefore) return (*NumbersBefore)[s.Number] ? err::kNumberUsed : error;
  // Every statement but the last, which is this one.
  long left = program.Count() - 1;
  for (auto it = program.begin(); left > 0; ++it, --left)
    if ((*it)->Number == s.Number) return err::kNumberUsed;
  return error;
}

int16_t CCheckControl::CheckDinGroups() {
  const auto& s = Need(mObjControlStatement);
  const auto& functions = Need(mColFunctions);
  // The marks hold for one block, across all its drives and G slots. Without this reset, the
  // groups of the block checked before would count as used.
  std::fill(std::begin(dinGroupUsed_), std::end(dinGroupUsed_), false);
  int16_t error = 0;
  ForEachDrive(s, [&](const axlion::CDriveStatement& d) {
    const std::pair<bool, uint8_t> slots[] = {
        {d.G1Valid, d.G1}, {d.G2Valid, d.G2}, {d.G3Valid, d.G3}, {d.G4Valid, d.G4}};
    for (const auto& [valid, value] : slots) {
      if (error != 0 || !valid) continue;
      for (const auto& f : functions) {
        if (!f || f->FuncNo != value) continue;
        const int32_t group = f->DinGroup;
        // DinGroup indexes dinGroupUsed_, so it must lie from 0 to kDinGroups - 1. Only functions
        // the block uses get this far.
        if (group < 0 || group >= kDinGroups)
          throw automation::RuntimeError(automation::kErrSubscript, "Subscript out of range");
        if (dinGroupUsed_[group]) {
          error = err::kDinGroupTwice;
          break;
        }
        dinGroupUsed_[group] = true;
      }
    }
  });
  return error;
}

int16_t CCheckControl::CheckDwell() const {
  const auto& s = Need(mObjControlStatement);
  bool dwellBlock = false;
  int16_t error = 0;
  ForEachDrive(s, [&](const axlion::CDriveStatement& d) {
    if (d.G1Valid && d.G1 == gfunc::kDwell) {
      dwellBlock = true;
      if (!s.DwellTimeValid) error = err::kDwellWithoutTime;
    }
  });
  // A missing dwell time is reported alone; the tests below run only for a dwell block that has
  // its time.
  if (!dwellBlock || error != 0) return error;
  // Each failing test overwrites the one before.
  if (s.DValid) error = err::kDwellWithD;
  if (s.PathSpeedValid) error = err::kDwellWithSpeed;
  if (s.SubProgValid) error = err::kDwellWithCall;
  if (s.LoopCountValid) error = err::kDwellWithLoopCount;
  ForEachDrive(s, [&](const axlion::CDriveStatement& d) {
    // quick::Reader::Build turns the first X position of a dwell block into the dwell time and
    // clears its flag, so a position still valid here is a further one. With a D value as well,
    // kDwellWithPosition replaces kDwellWithD.
    if (d.PositionValid) error = err::kDwellWithPosition;
    if (d.SpeedValid) error = err::kDwellWithSpeed;
  });
  return error;
}

int16_t CCheckControl::CheckLoop() const {
  const auto& s = Need(mObjControlStatement);
  if (!s.SubProgValid) return 0;
  // Each failing test overwrites the one before.
  int16_t error = 0;
  if (s.DValid) error = err::kCallWithD;
  if (s.M1Valid || s.M2Valid || s.M3Valid) error = err::kCallWithM;
  if (s.PathSpeedValid) error = err::kCallWithSpeed;
  ForEachDrive(s, [&](const axlion::CDriveStatement& d) {
    if (d.PositionValid) error = err::kCallWithPosition;
    if (d.SpeedValid) error = err::kCallWithSpeed;
    if (d.G1Valid || d.G2Valid || d.G3Valid || d.G4Valid) error = err::kCallWithG;
  });
  // Tested last, so a call without a loop count reports this error whatever else the block
  // carries.
  if (!s.LoopCountValid) error = err::kCallWithoutLoopCount;
  return error;
}

}  // namespace motion_compiler
