// motion_compiler fuzz target: any bytes as a controller defaults file. A
// file is refused with a numbered problem of the file (never a failure of
// the reader) or read; what is read then serves a check
// and a program-to-text run, which may end in a run-time failure (a DIN
// group outside its table) but never in a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "ccompiletotext.h"
#include "ccompiler.h"
#include "declare.h"
#include "axlion/axlionjson.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    motion_compiler::SetMessageSink([](const std::string&) {});
    return true;
  }();
  (void)quiet;
  using axlion::json::Problem;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto read = axlion::json::ParseDefaults(text);
  if (!read) {
    const Problem number = read.Refused().number;
    if (number == Problem::kNone || number == Problem::kFailed) std::abort();
    return 0;
  }
  const auto& defaults = read.Value();
  auto program = std::make_shared<axlion::CControlProgram>();
  motion_compiler::CCompiler compiler;
  compiler.mObjControlDefaults(defaults);
  compiler.mObjControlProgram(program);
  compiler.mCommaHandle(2);
  compiler.Text("N1 G01 G90 X10.5 Y-3 FY2.25 F100 M1=3 D2\n/ N2 G04 X1.5\nN3 L5 P2\n");
  compiler.CompileToCControl();

  motion_compiler::CCompileToText toText;
  toText.ControlProgram(program);
  toText.ObjIniFile(defaults);
  toText.Text(std::string());
  toText.CompileToText();
  return 0;
}
