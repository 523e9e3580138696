// motion_compiler CCompileToText (layer: library): program object to text.
#include "ccompiletotext.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <string_view>

namespace motion_compiler {

std::string CCompileToText::FormatValue(int32_t value, uint8_t decimals, uint8_t minimumLength) {
  std::string text;
  AppendValue(text, value, decimals, minimumLength);
  return text;
}

// The value is a scaled integer whose last `decimals` digits form the fraction, so 1234 with 2
// decimals prints as 12.34. The sign is written ahead of any padding zeros.
void CCompileToText::AppendValue(std::string& to, int32_t value, uint8_t decimals,
                                 uint8_t minimumLength) {
  // Work on the magnitude in 64 bits: the most negative 32-bit value has no
  // 32-bit negation.
  const int64_t v = value;
  char buffer[24];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, v < 0 ? -v : v);
  // to_chars writes no terminator, so the length has to come from r.ptr.
  const std::string_view digits(buffer, static_cast<std::size_t>(r.ptr - buffer));
  if (v < 0) to += '-';
  if (decimals > 0) {
    // At least one digit before the point: leading zeros as needed.
    const std::size_t width = std::max(digits.size(), static_cast<std::size_t>(decimals) + 1);
    // For 5 with 3 decimals, width is 4, zeros 3 and split 1, which gives "0.005"; the point is
    // written just before the digit at index split.
    const std::size_t zeros = width - digits.size();
    const std::size_t split = width - decimals;  // digits before the point
    for (std::size_t i = 0; i < width; ++i) {
      if (i == split) to += '.';
      to += i < zeros ? '0' : digits[i - zeros];
    }
    return;
  }
  // The sign counts towards the length and at most one zero is added: with minimumLength 2, 5
  // gives "05" but -5 stays "-5".
  if ((v < 0 ? 1 : 0) + digits.size() < minimumLength && digits.size() < 2) to += '0';
  to += digits;
}

std::string CCompileToText::AxisName(uint8_t axis) const {
  std::string name;
  AppendAxisName(name, axis);
  return name;
}

void CCompileToText::AppendAxisName(std::string& to, uint8_t axis) const {
  if (!defaults_) return;
  const auto& names = defaults_->AxisNames;
  // With lower bound 0, axis 1 takes the first name and axis 0 takes it too. With lower bound 1,
  // axis 1 also ends at index 0, while axis 0 becomes -1 and appends nothing; the signed type
  // keeps that testable.
  int64_t index = (names.LowerBound == 0 && axis != 0) ? axis - 1 : axis;
  index -= names.LowerBound;
  if (index < 0 || index >= static_cast<int64_t>(names.Names.size())) return;
  to += names.Names[static_cast<std::size_t>(index)];
}

long CCompileToText::CompileToText() noexcept {
  try {
    bool raised = false;
    auto raise = [&](long number) {
      bool cancel = false;
      Error.Raise(number, cancel);
      raised = true;
    };
    if (text_.IsEmpty()) raise(4);
    if (!program_) raise(3);
    if (!defaults_) raise(2);
    // Tested only after all three checks, so one call reports every missing input. Text has to be
    // set beforehand even though its old content is never read.
    if (raised) return 0;

    const axlion::CControlDefaults& lim = *defaults_;
    // The text is built whole before it replaces Text.
    std::string out;
    // Only an estimate to save reallocations; longer lines still fit.
    out.reserve(static_cast<std::size_t>(program_->Count()) * 48);
    std::string axisText, feedText;  // of one line, kept for their room
    // A word: its letters, the value and a blank.
    const auto word = [](std::string& to, std::string_view letters, int32_t value,
                         uint8_t decimals, uint8_t minimumLength) {
      to += letters;
      AppendValue(to, value, decimals, minimumLength);
      to += ' ';
    };
    for (const auto& ps : *program_) {
      // A null entry yields no line at all, whereas a statement with no valid field still yields
      // an empty one.
      if (!ps) continue;
      const axlion::CControlStatement& s = *ps;
      if (s.StepOverValid) out += "/ ";
      if (s.NumberValid) word(out, "N", s.Number, lim.NumberLimits.Decimals, 0);
      if (s.LoopCountValid) word(out, "P", s.LoopCount, lim.LoopCountLimits.Decimals, 0);
      if (s.SubProgValid) word(out, "L", s.SubProg, lim.SubProgLimits.Decimals, 0);
      // Both buffers outlive the statement, so without clearing, its axis words would repeat on
      // the next line.
      axisText.clear();
      feedText.clear();
      if (s.DriveStms) {
        for (const auto& pd : *s.DriveStms) {
          if (!pd) continue;
          const axlion::CDriveStatement& d = *pd;
          // G words go straight to the line while positions and feeds are held back. Two drives
          // therefore print all their G words first, then both positions, then the dwell time,
          // then both feeds.
          const std::pair<bool, uint8_t> g[] = {
              {d.G1Valid, d.G1}, {d.G2Valid, d.G2}, {d.G3Valid, d.G3}, {d.G4Valid, d.G4}};
          for (const auto& [valid, value] : g)
            if (valid) word(out, "G", value, 0, 2);
          if (d.PositionValid && d.AxisValid) {
            AppendAxisName(axisText, d.Axis);
            word(axisText, "", d.Position, lim.PositionLimits.Decimals, 0);
          }
          if (d.SpeedValid && d.AxisValid) {
            feedText += 'F';
            AppendAxisName(feedText, d.Axis);
            word(feedText, "", d.Speed, lim.SpeedLimits.Decimals, 0);
          }
        }
      }
      out += axisText;
      if (s.DwellTimeValid) word(out, "X", s.DwellTime, lim.DwellLimits.Decimals, 0);
      out += feedText;
      if (s.PathSpeedValid) word(out, "F", s.PathSpeed, lim.SpeedLimits.Decimals, 0);
      if (s.M1Valid) word(out, "M1=", s.M1, lim.MLimits.Decimals, 0);
      if (s.M2Valid) word(out, "M2=", s.M2, lim.MLimits.Decimals, 0);
      if (s.M3Valid) word(out, "M3=", s.M3, lim.MLimits.Decimals, 0);
      if (s.DValid) word(out, "D", s.D, lim.DLimits.Decimals, 0);
      out += "\r\n";
    }
    // Replacing Text is the last step, so an exception while building leaves the previous text in
    // place.
    text_ = std::move(out);
  } catch (...) {
    // Nothing here can fail but allocation; the text is left as it was.
  }
  return 0;
}

}  // namespace motion_compiler
