// motion_compiler CCompileToText (layer: library): program object to text.
#include "CCompileToText.h"

#include <cstdlib>
#include <string_view>

namespace motion_compiler {
namespace {

// prefix + text, built by appending (no temporary is inserted into).
std::string Cat(std::string_view prefix, const std::string& text) {
  std::string out;
  out.reserve(prefix.size() + text.size());
  out.append(prefix).append(text);
  return out;
}

}  // namespace

// value is an integer scaled by 10^decimals, and the point is put in as text, so no floating-point
// rounding occurs: 1250 with 3 decimals gives "1.250". minimumLength counts only when decimals is
// 0.
std::string CCompileToText::FormatValue(int32_t value, uint8_t decimals, uint8_t minimumLength) {
  // Work on the magnitude in 64 bits: the most negative 32-bit value has no
  // 32-bit negation.
  const int64_t v = value;
  const std::string sign = v < 0 ? "-" : "";
  std::string digits = std::to_string(v < 0 ? -v : v);
  if (decimals > 0) {
    // Zeros are added until one digit stands before the point: -5 with 3 decimals becomes "0005"
    // and then "-0.005".
    if (digits.size() < static_cast<std::size_t>(decimals) + 1)
      digits.insert(0, decimals + 1 - digits.size(), '0');
    const std::size_t split = digits.size() - decimals;
    return sign + digits.substr(0, split) + "." + digits.substr(split);
  }
  std::string text = sign + digits;
  // At most one zero is added, and the sign counts towards the length: with a minimum of 2, 5
  // becomes "05" but -5 stays "-5".
  if (text.size() < minimumLength && digits.size() < 2) text = sign + "0" + digits;
  return text;
}

// LowerBound is the number of the first name. With LowerBound 1, axis 1 takes entry 0; with
// LowerBound 0, axes 0 and 1 both take entry 0 and axis 2 takes entry 1. An axis without an entry
// gives an empty name.
std::string CCompileToText::AxisName(uint8_t axis) const {
  if (!defaults_) return "";
  const auto& names = defaults_->AxisNames;
  int64_t index = (names.LowerBound == 0 && axis != 0) ? axis - 1 : axis;
  index -= names.LowerBound;
  if (index < 0 || index >= static_cast<int64_t>(names.Names.size())) return "";
  return names.Names[static_cast<std::size_t>(index)];
}

long CCompileToText::CompileToText() noexcept {
  try {
    bool raised = false;
    // The flag lets all three tests run, so one call can raise several errors before it returns;
    // what a handler sets in cancel is not read.
    auto raise = [&](long number) {
      bool cancel = false;
      Error.Raise(number, cancel);
      raised = true;
    };
    if (text_.IsEmpty()) raise(4);
    if (!program_) raise(3);
    if (!defaults_) raise(2);
    if (raised) return 0;

    const axlion::CControlDefaults& lim = *defaults_;
    std::string out;
    for (const auto& ps : *program_) {
      if (!ps) continue;
      const axlion::CControlStatement& s = *ps;
      std::string line;
      auto word = [&line](const std::string& w) { line += w + " "; };
      if (s.StepOverValid) word("/");
      if (s.NumberValid) word(Cat("N", FormatValue(s.Number, lim.NumberLimits.Decimals, 0)));
      if (s.LoopCountValid) word(Cat("P", FormatValue(s.LoopCount, lim.LoopCountLimits.Decimals, 0)));
      if (s.SubProgValid) word(Cat("L", FormatValue(s.SubProg, lim.SubProgLimits.Decimals, 0)));
      // Axis words and feed words are gathered apart in the one pass over the drives, because the
      // dwell word goes between them. G words go straight into the line and so precede both.
      std::string axisText, feedText;
      if (s.DriveStms) {
        for (const auto& pd : *s.DriveStms) {
          if (!pd) continue;
          const axlion::CDriveStatement& d = *pd;
          const std::pair<bool, uint8_t> g[] = {
              {d.G1Valid, d.G1}, {d.G2Valid, d.G2}, {d.G3Valid, d.G3}, {d.G4Valid, d.G4}};
          for (const auto& [valid, value] : g)
            if (valid) word(Cat("G", FormatValue(value, 0, 2)));
          // A position or speed without a valid axis is left out, since its word would have no
          // address.
          if (d.PositionValid && d.AxisValid)
            axisText += AxisName(d.Axis) + FormatValue(d.Position, lim.PositionLimits.Decimals, 0) + " ";
          if (d.SpeedValid && d.AxisValid)
            feedText += Cat("F", AxisName(d.Axis) + FormatValue(d.Speed, lim.SpeedLimits.Decimals, 0) + " ");
        }
      }
      line += axisText;
      if (s.DwellTimeValid) word(Cat("X", FormatValue(s.DwellTime, lim.DwellLimits.Decimals, 0)));
      line += feedText;
      if (s.PathSpeedValid) word(Cat("F", FormatValue(s.PathSpeed, lim.SpeedLimits.Decimals, 0)));
      if (s.M1Valid) word(Cat("M1=", FormatValue(s.M1, lim.MLimits.Decimals, 0)));
      if (s.M2Valid) word(Cat("M2=", FormatValue(s.M2, lim.MLimits.Decimals, 0)));
      if (s.M3Valid) word(Cat("M3=", FormatValue(s.M3, lim.MLimits.Decimals, 0)));
      if (s.DValid) word(Cat("D", FormatValue(s.D, lim.DLimits.Decimals, 0)));
      // A statement with no valid field still gives an empty line; a null statement gives none.
      out += line + "\r\n";
    }
    // text_ is replaced only after the whole program has been written, so an exception leaves no
    // half-built text behind.
    text_ = out;
  } catch (...) {
    // Nothing here can fail but allocation; the text is left as it was.
  }
  return 0;
}

}  // namespace motion_compiler
