// logic_compiler (library): helpers shared by the evesk_compiler*.cpp
// sources only: interface queries, owned wide strings, the texts the
// reports keep, the operand nesting count, the code patches of
// evesk_compiler.cpp, and, through vesktypes/evesk_bytes.h, little-endian
// buffers and output files written under a temporary name (the helpers the
// reports define: vesk/report/evesk_report_helpers.h). Not part of the
// library's interface.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "com/com.h"
#include "com/oleauto.h"
#include "mfc/afx.h"
#include "sorn/hvariable.h"
#include "sorn/moxproxy.h"
#include "sorn/sorn_types.h"
#include "tolv/tolv.h"
#include "vesktypes/evesk_bytes.h"

class EVesk_Compiler;
class GFileReaderWriter;
class HOperandDetails;
enum blockType : int;

struct tagBuildCoordinatorVeskStruct;
struct tagProxyFillPtrs;

namespace logic_compiler::vesk {

// Every symbolic area (their offsets are registered as symbolic fix-ups),
// and the symbolic areas of bit operands.
inline constexpr std::uint32_t kSymbolicAreas =
    MOX_SYM_4096 | MOX_SYM_8192 | MOX_SYM_40000000 | MOX_SYM_80000000;
inline constexpr std::uint32_t kSymbolicBitAreas = MOX_SYM_4096 | MOX_SYM_40000000;

// A query of p for another interface, as a counted reference.
template <class I, class From>
ComPtr<I> Query(From* p, REFIID iid) {
  ComPtr<I> q;
  void* out = nullptr;
  if (p && SUCCEEDED(p->QueryInterface(iid, &out)) && out) q.Attach(static_cast<I*>(out));
  return q;
}

// An owned BSTR made from a narrow text.
class Bstr {
 public:
  explicit Bstr(const char* text) : s_(com::BstrFromUtf8(text ? text : "")) {}
  ~Bstr() { SysFreeString(s_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  BSTR get() const { return s_; }

 private:
  BSTR s_;
};

// What a symbolic operand asks of the host again and again: the wide
// form of the last owner text a fix-up named, and the host's answer for
// the symbol the last symbolic entry was made for (its scoped name and the
// symbol, null when the host knows none), handed from the entry's checks
// to the operand's compile, which asks for the same symbol right after.
// The operands' record (EVesk_Compiler::symbolicTexts(), which makes it
// and forgets the answers of an earlier block; only vesk/operands/ writes
// it).
struct SymbolicTexts {
  std::uint32_t block = 0;  // the block the answers are of (BlockNumber)
  CString owner;
  std::unique_ptr<Bstr> wideOwner;
  bool hasSymbol = false;
  CString symbolName;
  ComPtr<IUnknown> symbol;

  // What the host answered for a symbolic variable of the block, asked at
  // its first operand and the same at every one after it (neither the
  // declarations nor the host's symbols change while a block compiles):
  // its entry, the proxy the host filled for each proxy it was handed,
  // and its instance proxy once asked.
  struct Answer {
    HVariableEntry entry;
    std::vector<std::pair<_OperandProxy, _OperandProxy>> places;  // handed, filled
    bool instanceAsked = false;
    ComPtr<ITolvFBInstanceProxy> instance;
  };
  std::unordered_map<int, Answer> answers;  // by declaration index
  // The values of fix-up symbols, by owner text, a zero, and symbol text.
  std::unordered_map<std::string, std::uint32_t> values;
  void ForgetAnswers() {
    answers.clear();
    values.clear();
  }
};

// The texts of the last feature report with their wide forms: a block
// reports a feature for every instruction that needs one, each time with
// the same location and, mostly, the same context.
struct FeatureReportTexts {
  int type = -1;
  CString name, location, context;
  std::unique_ptr<Bstr> wideLocation, wideContext;
  CString blockName, blockContext;  // the block context text of an IL feature, for its block
  int blockIndex = -1;              // and the block's index (-1: not asked yet)
  // The last report was an IL feature: the wide texts are the block's
  // context and location (any other report clears it).
  bool ilReported = false;
};

// Counts the nesting of operands compiled inside one another (a base
// inside an array element inside a member...); a hostile declaration chain
// that names itself ends at the limit instead of the stack's end.
class OperandDepth {
 public:
  explicit OperandDepth(int& depth) : depth_(depth) { ++depth_; }
  ~OperandDepth() { --depth_; }
  OperandDepth(const OperandDepth&) = delete;
  OperandDepth& operator=(const OperandDepth&) = delete;

 private:
  int& depth_;
};

// Patches of the code through its writer, for the rung walk, the boxes and
// the IL (defined in evesk_compiler_helpers.cpp).
// The writer's position (0 without a writer).
std::uint32_t WriterPosition(GFileReaderWriter* writer);
// Writes size bytes at position at and returns to where the writer was;
// false when the writer fails.
bool PatchAt(GFileReaderWriter* writer, std::uint32_t at, const BYTE* bytes, unsigned size);
// Patches the 16-bit length (low byte first) of a frame whose length field
// is at lengthAt and whose bytes end at end, the field not counted.
bool PatchFrameLength(GFileReaderWriter* writer, std::uint32_t lengthAt, std::uint32_t end);

// The host's documents the matrix walker fills its proxies from (none
// without a coordinator); the ladder's walk and the called blocks' headers
// read through it (defined in evesk_compiler_helpers.cpp).
tagProxyFillPtrs ProxyFillOf(const tagBuildCoordinatorVeskStruct* coordinator);

}  // namespace logic_compiler::vesk
