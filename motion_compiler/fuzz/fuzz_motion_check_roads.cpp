// motion_compiler fuzz target: any text as a motion program, compiled by
// CCompiler (which reads plain blocks by a short road and takes the rest
// through its objects piece by piece) and by the plain walk through the
// check's steps; both must give the same rewritten text, errors and
// program, and place every error on the same line of the text as given.
// The first byte picks the decimal mode and the decimals.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "ccompiler.h"
#include "plaincheck.h"
#include "shippeddefaults.h"
#include "axlion/axlionjson.h"
#include "axlion/ccontroldefaults.h"
#include "axlion/ccontrolprogram.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const auto shipped = ShippedDefaults();
  // The shipped defaults with the position and speed decimals of the first
  // byte, so that values meet every limit of both roads.
  auto defaults = std::make_shared<axlion::CControlDefaults>(*shipped);
  defaults->PositionLimits.Decimals = static_cast<uint8_t>((data[0] >> 2) % 5);
  defaults->SpeedLimits.Decimals = static_cast<uint8_t>((data[0] >> 5) % 4);
  const auto comma = static_cast<int16_t>(data[0] % 3);
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

  motion_compiler::CCompiler compiler;
  auto program = std::make_shared<axlion::CControlProgram>();
  compiler.mObjControlDefaults(defaults);
  compiler.mObjControlProgram(program);
  compiler.mCommaHandle(comma);
  compiler.Text(text);
  compiler.CompileToCControl();
  if (!compiler.RunTimeFailure().empty()) std::abort();  // a run-time failure on text alone

  const auto plain = motion_compiler::plain::PlainCompile(text, comma, defaults);
  std::vector<std::pair<long, long>> errors;
  std::vector<long> sourceLines;
  for (const auto& e : *compiler.mErrorCollection()) {
    errors.emplace_back(e->m_ErrorLine, e->m_ErrorNumber);
    sourceLines.push_back(e->m_SourceLine);
  }
  if (compiler.Text() != plain.text || errors != plain.errors ||
      sourceLines != plain.sourceLines ||
      motion_compiler::plain::Describe(*program) != plain.program) {
    std::fprintf(stderr, "the two roads differ\n");
    std::abort();
  }
  return 0;
}
