// listwalker_fixture.h - test fixture of the list walker: a project of the
// document model in a temporary folder, a walker for a named CPU, and a
// recording encoder that logs every proxy and hint handed over (and encodes
// it as the real encoder does), so builder tests read as tables.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/ebin_compilehelper.h"
#include "base/ebin_errorreporter.h"
#include "codegen/ebin_compiler.h"
#include "data/builder.h"
#include "listcompile/ebin_compilelistwalker.h"
#include "sorn/sorn.h"

namespace lw_test {

using Bytes = std::vector<std::uint8_t>;

inline std::string AreaName(MoxMemoryRangeEnum a) {
  switch (a) {
    case MOX_I:
      return "I";
    case MOX_Q:
      return "Q";
    case MOX_AI:
      return "AI";
    case MOX_AQ:
      return "AQ";
    case MOX_M:
      return "M";
    case MOX_R:
      return "R";
    case MOX_G:
      return "G";
    case MOX_T:
      return "T";
    case MOX_S:
      return "S";
    case MOX_CONST:
      return "#";
    default:
      return "?" + std::to_string(static_cast<unsigned>(a));
  }
}

// "R10:3/2": area, offset or value, kind and size.
inline std::string OperandText(const _OperandProxy& op) {
  return AreaName(op.area) + std::to_string(op.value) + ":" + std::to_string(op.kind) + "/" +
         std::to_string(op.size);
}

// "200 R1:3/2 R2:3/2 R3:3/2": the id and the counted operands.
inline std::string ProxyText(const _InstructionProxy& p) {
  std::string s = std::to_string(p.id);
  for (int i = 0; i < p.operandCount && i < kMaxProxyOperands; ++i)
    s += " " + (p.operands[i] ? OperandText(*p.operands[i]) : std::string("null"));
  return s;
}

// An encoder of either generation that logs what it is handed.
template <class Base>
class RecordingEncoder : public Base {
 public:
  RecordingEncoder(EBin_Compile_Helper* helper, std::vector<std::string>* log)
      : Base(helper), log_(log) {}
  // A class-library exception when this id is handed over.
  void ThrowOn(MoxInstrId id) { throwOn_ = id; }
  int CompileInstructionProxy(_InstructionProxy* proxy) override {
    if (proxy) log_->push_back(ProxyText(*proxy));
    if (proxy && proxy->id == throwOn_) throw CFileException(CFileException::hardIO);
    return Base::CompileInstructionProxy(proxy);
  }
  int EmitHintWithWordValue(std::uint8_t code, std::uint16_t value, int enable) override {
    if (enable) log_->push_back("hint " + std::to_string(code) + "=" + std::to_string(value));
    inWordHint_ = true;
    const int r = Base::EmitHintWithWordValue(code, value, enable);
    inWordHint_ = false;
    return r;
  }
  int EmitHintRecord(std::uint8_t code, _OperandProxy* operand, int enable) override {
    if (enable && !inWordHint_ && operand)
      log_->push_back("hint " + std::to_string(code) + " " + OperandText(*operand));
    return Base::EmitHintRecord(code, operand, enable);
  }

 private:
  std::vector<std::string>* log_;
  bool inWordHint_ = false;
  MoxInstrId throwOn_ = -1;
};

}  // namespace lw_test

// The walker's friend: installs a recording encoder before the first
// compile (the walker then keeps and owns it) and reaches private state.
class ListWalkerTestAccess {
 public:
  static void InstallRecorder(EBin_CompileListWalker& w, HInstructionSet* set, int plcType,
                              std::vector<std::string>* log, MoxInstrId throwOn = -1) {
    w.m_core.pHelper.reset(new EBin_Compile_Helper(set, plcType != 0 ? 1 : 0));
    if (plcType != 0) {
      auto* e = new lw_test::RecordingEncoder<EBin_Compiler>(w.m_core.pHelper.get(), log);
      e->ThrowOn(throwOn);
      w.m_core.pEncoder.reset(e);
    } else {
      auto* e = new lw_test::RecordingEncoder<EBin2_Compiler>(w.m_core.pHelper.get(), log);
      e->ThrowOn(throwOn);
      w.m_core.pEncoder.reset(e);
    }
  }
  static void ForceCheckSums(EBin_CompileListWalker& w, BYTE b, WORD word) {
    w.m_core.byCheckSum = b;
    w.m_core.wCheckSum = word;
    w.m_core.bCheckSumsValid = 1;
  }
  static std::int16_t IntLevel(const EBin_CompileListWalker& w) { return w.m_accum.sIntLevel; }

  // The size setters of the operand helpers, by name.
  using SizeSetter = int (EBin_CompileListWalker::*)(_OperandProxy*, _OperandProxy*);
  static SizeSetter Sizer(const std::string& name) {
    if (name == "Value") return &EBin_CompileListWalker::SetByteSizeOperandOneValueOperandTwo;
    if (name == "Twice") return &EBin_CompileListWalker::SetByteSizeOperandOneTwiceValueOperandTwo;
    if (name == "FourTimes")
      return &EBin_CompileListWalker::SetByteSizeOperandOneFourTimesValueOperandTwo;
    if (name == "ForBits")
      return &EBin_CompileListWalker::SetByteSizeOperandOneValueOperandTwoForBits;
    if (name == "ForWordBit")
      return &EBin_CompileListWalker::SetByteSizeOperandOneValueOperandTwoForWordBit;
    if (name == "ArrayForBits")
      return &EBin_CompileListWalker::SetByteSizeArrayOperandOneValueOperandTwoForBits;
    if (name == "ForBytes")
      return &EBin_CompileListWalker::SetByteSizeOperandOneValueOperandTwoForBytes;
    if (name == "ForBitBytes")
      return &EBin_CompileListWalker::SetByteSizeOperandOneValueOperandTwoForBitBytes;
    return nullptr;
  }
  static int FunctionCount(EBin_CompileListWalker& w, _InstructionProxy* p, unsigned char n) {
    return w.SetNumberOfFunctionOperands(p, n);
  }
};

namespace lw_test {

// Rung record as the rung map stores it.
struct RungRecord {
  unsigned start, length, index, tag;
  bool operator==(const RungRecord&) const = default;
};

inline Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline unsigned LE16(const Bytes& b, std::size_t at) { return b.at(at) | (b.at(at + 1) << 8); }

// The block checksum pair over data[from..): the byte is 128 minus the sum
// of the bytes, the word the rotate-left XOR of the little-endian words.
inline void Checksums(const Bytes& data, std::size_t from, std::uint8_t& byte,
                      std::uint16_t& word) {
  unsigned sum = 0;
  std::uint16_t w = 0;
  auto mix = [&w](std::uint16_t v) {
    const std::uint16_t x = w ^ v;
    w = static_cast<std::uint16_t>((x << 1) | (x >> 15));
  };
  std::size_t i = from;
  for (; i + 1 < data.size(); i += 2) {
    sum += data[i] + data[i + 1];
    mix(static_cast<std::uint16_t>(data[i] | (data[i + 1] << 8)));
  }
  if (i < data.size()) {
    sum += data[i];
    mix(data[i]);
  }
  byte = static_cast<std::uint8_t>(128 - sum);
  word = w;
}

struct Result {
  int ok = 0;
  std::vector<std::string> log;  // proxies and hints handed to the encoder
  std::vector<sorn::ConsoleLine> console;
  bool pdtExists = false, nobExists = false;
  Bytes pdt, nob;
  // The rung map's records after its 48-byte header.
  std::vector<RungRecord> Rungs() const {
    std::vector<RungRecord> r;
    for (std::size_t at = 48; at + 8 <= nob.size(); at += 8)
      r.push_back({LE16(nob, at), LE16(nob, at + 2), LE16(nob, at + 4), LE16(nob, at + 6)});
    return r;
  }
  bool Posted(int code) const {
    for (const auto& l : console)
      if (l.code == code) return true;
    return false;
  }
  bool PostedText(const std::string& text) const {
    for (const auto& l : console)
      if (l.text == text) return true;
    return false;
  }
};

// A project in its own temporary folder, and one walker for a CPU.
class Harness {
 public:
  explicit Harness(const char* cpuName, ECompileType type = COMPILE_TYPE_NORMAL, int fresh = 1,
                   bool record = true)
      : dir_(MakeDir()), project_(dir_.c_str()), type_(type), fresh_(fresh), record_(record) {
    cpu_ = SornGetCpuDefinition(cpuName);
    EXPECT_NE(cpu_, nullptr) << cpuName;
    set_ = cpu_ ? cpu_->GetInstructionSet() : nullptr;
    SetRegions();
    fill_ = project_.FillPtrs(set_, nullptr);
  }
  // The accumulator regions; a converted block's temporaries lie apart from
  // them, eight right after them, as logicc gives them.
  void SetRegions() {
    _AccumulatorProxy regions{4, MOX_M, 1001, 4, MOX_R, 9001};
    project_.VarDec().SetAccumulatorProxy(regions, ACCUM_TYPE_0);
    if (type_ == COMPILE_TYPE_LD_TO_IL) regions.boolStart = 1007, regions.boolMaxNesting = 8;
    project_.VarDec().SetAccumulatorProxy(regions, ACCUM_TYPE_1);
  }
  ~Harness() {
    walker_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  Harness(const Harness&) = delete;
  Harness& operator=(const Harness&) = delete;

  // A new walker (of another compile type or fresh-start flag) for the
  // following compiles; the project and its folder stay.
  void Reset(ECompileType type, int fresh, MoxInstrId throwOn = -1) {
    walker_.reset();
    type_ = type;
    fresh_ = fresh;
    throwOn_ = throwOn;
    SetRegions();
  }
  EBlockDoc* Block(const char* name, int language, bool main = true) {
    return project_.AddBlock(name, language, main);
  }
  data::Project& project() { return project_; }
  EBin_CompileListWalker& walker() {
    if (!walker_) {
      walker_ = std::make_unique<EBin_CompileListWalker>(&fill_, cpu_, type_, fresh_);
      if (record_)
        ListWalkerTestAccess::InstallRecorder(*walker_, set_, cpu_->GetPlcType(), &log_, throwOn_);
    }
    return *walker_;
  }
  std::string Path(const char* block, const char* ext) const {
    return dir_ + "/" + block + "." + ext;
  }

  Result Compile(EBlockDoc* block) {
    Result r;
    log_.clear();
    {
      sorn::ConsoleRecorder console;
      r.ok = walker().CompileBlock(block, "ignored");
      r.console = console.lines();
    }
    r.log = log_;
    const std::string name = block->GetName().str();
    r.pdtExists = std::filesystem::exists(Path(name.c_str(), "pdt"));
    r.nobExists = std::filesystem::exists(Path(name.c_str(), "nob"));
    if (r.pdtExists) r.pdt = ReadFile(Path(name.c_str(), "pdt"));
    if (r.nobExists) r.nob = ReadFile(Path(name.c_str(), "nob"));
    return r;
  }

 private:
  static std::string MakeDir() {
    static int counter = 0;
    auto p = std::filesystem::temp_directory_path() /
             ("listwalker_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p);
    return p.string();
  }

  std::string dir_;
  data::Project project_;
  ECompileType type_;
  int fresh_;
  bool record_;
  MoxInstrId throwOn_ = -1;
  HCpuDefinition* cpu_ = nullptr;
  HInstructionSet* set_ = nullptr;
  tagProxyFillPtrs fill_{};
  std::vector<std::string> log_;
  std::unique_ptr<EBin_CompileListWalker> walker_;
};

// The log without the block's end instruction (16 main, 23 subroutine).
inline std::vector<std::string> WithoutEnd(std::vector<std::string> log) {
  if (!log.empty() && (log.back() == "16" || log.back() == "23")) log.pop_back();
  return log;
}

// What the debug channel hears while it lives: a run's internal-error
// report, which names its reason (only the first error of a run is shown;
// the failures that follow from it are counted, not shown).
class DebugCapture {
 public:
  DebugCapture()
      : previous_(logic_compiler::SetDebugSink(
            [this](const std::string& text) { text_ += text + "\n"; })) {}
  ~DebugCapture() { logic_compiler::SetDebugSink(std::move(previous_)); }
  DebugCapture(const DebugCapture&) = delete;
  DebugCapture& operator=(const DebugCapture&) = delete;
  const std::string& text() const { return text_; }
  // The report ends with why, in the unit named.
  bool Names(logic_compiler::Fault why, const char* unit) const {
    const std::string tail = std::string(unit) + ": " + why.text + ".\n";
    return text_.size() >= tail.size() &&
           text_.compare(text_.size() - tail.size(), tail.size(), tail) == 0;
  }

 private:
  std::string text_;
  logic_compiler::DebugSink previous_;
};

}  // namespace lw_test
