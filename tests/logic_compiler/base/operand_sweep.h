// operand_sweep.h - the trial of one block text for the operand contract's
// tests: read, compile, decompile and compile again. Each trial ends in a
// numbered refusal (of the reader or the compiler) or a round trip (the
// decompiled text compiles to the same bytes and decompiles to itself);
// anything else (an internal error, a refusal without a number, a block
// file that does not decompile) is a fault the trial names.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "decompile/ebin_decompilelistinserter.h"
// The reader and writer of the text form are compiled into this binary by
// blocktext_test.cpp (host sources are not part of the library).
#include "host/blocktext.h"
#include "listcompile/listwalker_fixture.h"

namespace sweep {

enum class End {
  kRefused,     // a numbered refusal
  kRoundTrip,   // compiled, decompiled, compiled again to the same bytes
  kFault,       // anything else
};

struct Trial {
  End end = End::kFault;
  unsigned number = 0;        // of a refusal
  std::string message;        // the refusal's text, or what went wrong
  std::string decompiled;     // the decompiled block as text (a round trip)
  lw_test::Bytes bytes;       // the block file
};

// The first numbered console line of a compile, or 0.
inline unsigned ConsoleNumber(const std::vector<sorn::ConsoleLine>& lines, std::string& text) {
  for (const auto& l : lines)
    if (l.code > 0) {
      text = l.text;
      return static_cast<unsigned>(l.code);
    }
  text.clear();
  for (const auto& l : lines) text += l.text + "\n";
  return 0;
}

// A folder of the test process for the block files the trials decompile.
inline const std::string& Folder() {
  static const std::string dir = [] {
    auto p = std::filesystem::temp_directory_path() /
             ("operand_sweep_" + std::to_string(::getpid()));
    std::filesystem::create_directories(p);
    return p.string();
  }();
  return dir;
}

// Compiles text (a whole block text) for cpu in a project of its own, the
// block file into t.bytes (no file written).
inline bool CompileText(const char* cpu, const std::string& text, Trial& t) {
  HCpuDefinition* def = SornGetCpuDefinition(cpu);
  HInstructionSet* set = def->GetInstructionSet();
  data::Project project(Folder().c_str());
  _AccumulatorProxy regions{4, MOX_M, 1001, 4, MOX_R, 9001};
  project.VarDec().SetAccumulatorProxy(regions, ACCUM_TYPE_0);
  project.VarDec().SetAccumulatorProxy(regions, ACCUM_TYPE_1);
  EBlockDoc* block = nullptr;
  if (const logic_compiler::ReadResult read = blocktext::Read(text, set, project, block, true);
      !read.Ok()) {
    t.number = read.number;
    t.message = blocktext::Message(read, "case");
    t.end = t.number ? End::kRefused : End::kFault;
    if (!t.number) t.message = "the reader refused without a number: " + t.message;
    return false;
  }
  tagProxyFillPtrs fill = project.FillPtrs(set, block);
  std::vector<BYTE> image;
  int ok = 0;
  std::vector<sorn::ConsoleLine> console;
  {
    sorn::ConsoleRecorder recorder;
    EBin_CompileListWalker walker(&fill, def, COMPILE_TYPE_NORMAL, 1);
    ok = walker.CompileBlockImage(block, image);
    console = recorder.lines();
  }
  if (!ok) {
    t.number = ConsoleNumber(console, t.message);
    t.end = t.number ? End::kRefused : End::kFault;
    if (!t.number) t.message = "the compiler refused without a number: " + t.message;
    return false;
  }
  t.bytes.assign(image.begin(), image.end());
  return true;
}

// A block file's bytes decompiled as text ("" when they do not decompile
// or an instruction was passed over).
inline std::string DecompiledText(const char* cpu, const lw_test::Bytes& bytes) {
  const std::string path = Folder() + "/T.pdt";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  HCpuDefinition* def = SornGetCpuDefinition(cpu);
  data::Project project(Folder().c_str());
  EBlockDoc* copy = project.AddBlock("T", 1, true);
  CList<int, int> indexes;
  EBin_DecompileListInserter inserter(&project.VarDec(), &indexes, def->GetInstructionSet(), def,
                                      &project.Folder(), &project.BlockIndexer());
  sorn::ConsoleRecorder quiet;
  if (!inserter.DeCompileBlock(copy, path.c_str(), &project.ControlTextIndexer()).Ok()) return "";
  for (const auto& line : quiet.lines())
    if (line.text.find("not dealt with") != std::string::npos) return "";
  std::string text, error;
  if (!blocktext::Write(*copy, def->GetInstructionSet(), &project.VarDec(), text, error)) return "";
  return text;
}

// The whole trial of a block text; with full, also that the decompiled
// text decompiles to itself after its compile.
inline Trial Try(const char* cpu, const std::string& text, bool full = true) {
  Trial t;
  if (!CompileText(cpu, text, t)) return t;
  t.decompiled = DecompiledText(cpu, t.bytes);
  if (t.decompiled.empty()) {
    t.message = "compiled, but the block file does not decompile";
    return t;
  }
  Trial again;
  if (!CompileText(cpu, t.decompiled, again)) {
    t.message = "the decompiled text does not compile: " + again.message;
    return t;
  }
  if (again.bytes != t.bytes) {
    t.message = "the decompiled text compiles to other bytes";
    return t;
  }
  if (full && DecompiledText(cpu, again.bytes) != t.decompiled) {
    t.message = "the decompiled text does not decompile to itself";
    return t;
  }
  t.end = End::kRoundTrip;
  return t;
}

inline std::string Block(const char* language, const std::string& body) {
  return std::string("block T main ") + language + "\naccumulators %M1001 4 %R9001 4\nrung\n" +
         body;
}

}  // namespace sweep
