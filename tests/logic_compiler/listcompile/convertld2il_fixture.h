// convertld2il_fixture.h - test fixture of the LD-to-IL conversion: a block
// read from the text form and compiled with compile type 3 in a project
// whose boolean temporaries (accumulator record type 1) lie apart from the
// IL accumulators (%M1001 4 %R9001 4): %M1101, eight deep unless a test
// says otherwise.
#pragma once

#include <string>

// The reader of the text form is compiled into this binary by
// blocktext_test.cpp (host sources are not part of the library).
#include "text/blocktext.h"
#include "listcompile/listwalker_fixture.h"

namespace ld2il_test {

using lw_test::Harness;
using lw_test::Result;

// A harness for compile type 3 with the temporaries at %M<start>, nesting
// deep.
inline void SetTemporaries(Harness& h, WORD start, BYTE nesting) {
  _AccumulatorProxy temporaries{nesting, MOX_M, start, 4, MOX_R, 9001};
  h.project().VarDec().SetAccumulatorProxy(temporaries, ACCUM_TYPE_1);
}

// "block NAME main ld" with body (lines of the text form), read for the
// harness's CPU and compiled.
inline Result ConvertText(Harness& h, const char* cpu, const std::string& body,
                          const char* name = "CONV") {
  HInstructionSet* set = SornGetCpuDefinition(cpu)->GetInstructionSet();
  EBlockDoc* block = nullptr;
  const std::string text = std::string("block ") + name + " main ld\n" + body;
  if (const logic_compiler::ReadResult read = blocktext::Read(text, set, h.project(), block, true);
      !read.Ok()) {
    ADD_FAILURE() << blocktext::Message(read, "test");
    return {};
  }
  return h.Compile(block);
}

// Converts body for cpu in a harness of its own (temporaries %M1011, 8:
// inside the 1024 bits of %M that generation 2 has).
inline Result Convert(const char* cpu, const std::string& body) {
  Harness h(cpu, COMPILE_TYPE_LD_TO_IL);
  SetTemporaries(h, 1011, 8);
  return ConvertText(h, cpu, body);
}

// The log after the four accumulator hints and without the end
// instruction.
inline std::vector<std::string> Body(const Result& r) {
  std::vector<std::string> log = lw_test::WithoutEnd(r.log);
  if (log.size() >= 4 && log[0].rfind("hint 10", 0) == 0)
    log.erase(log.begin(), log.begin() + 4);
  return log;
}

}  // namespace ld2il_test
