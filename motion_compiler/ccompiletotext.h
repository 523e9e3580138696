// motion_compiler CCompileToText (layer: library): turns a control program
// object back into program text, one line per control statement, with the
// values printed by the decimals and axis names of a defaults object.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "motionexport.h"
#include "automation/event.h"
#include "automation/variant.h"
#include "axlion/ccontroldefaults.h"
#include "axlion/ccontrolprogram.h"

namespace motion_compiler {

class MOTION_COMPILER_API CCompileToText {
 public:
  void ControlProgram(std::shared_ptr<axlion::CControlProgram> p) { program_ = std::move(p); }
  const std::shared_ptr<axlion::CControlProgram>& ControlProgram() const noexcept { return program_; }
  // Text: Empty until set; holds the output after CompileToText.
  void Text(const automation::Variant& text) { text_ = text; }
  const automation::Variant& Text() const noexcept { return text_; }
  void ObjIniFile(std::shared_ptr<axlion::CControlDefaults> d) { defaults_ = std::move(d); }

  // Always 0. Each missing input (Text 4, ControlProgram 3, ObjIniFile 2)
  // raises its own Error event and nothing is written.
  long CompileToText() noexcept;

  // Error(Number, Cancel): raised with Cancel False; Cancel is not read back.
  automation::Event<long, bool&> Error;

  // Test access (the writer appends with AppendValue and AppendAxisName
  // below): the value v with d decimals ("." as point); with d = 0 at least two
  // digits when shorter than minimumLength. Every 32-bit value prints.
  static std::string FormatValue(int32_t value, uint8_t decimals, uint8_t minimumLength);
  // The name of axis n from the defaults' axis names, "" outside them.
  std::string AxisName(uint8_t axis) const;

  // FormatValue and AxisName appended to `to`.
  static void AppendValue(std::string& to, int32_t value, uint8_t decimals, uint8_t minimumLength);
  void AppendAxisName(std::string& to, uint8_t axis) const;

 private:
  std::shared_ptr<axlion::CControlProgram> program_;
  std::shared_ptr<axlion::CControlDefaults> defaults_;
  automation::Variant text_;
};

}  // namespace motion_compiler
