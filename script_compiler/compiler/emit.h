// Script compiler (library), compiler layer: Emit, the compiler's records as
// the object file holds them: a symbol as an action's operand, the variable
// tables of a scope, the extern, prototype and structure type tables, the
// release of aggregate temporaries, and the names of a scope for the debug
// information. They write through the object writer (objfile/objwriter.h),
// which knows the file and nothing of the compiler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "compiler/symbol.h"
#include "objfile/debuginfo.h"

namespace pvrc::compiler {

class Scope;

namespace Emit {

// The operands of one action, gathered here and written in one piece once
// the action is complete. A fix-up or label reference names its place in
// the file as the operand is gathered, so the fix-up table and the bytes
// come out as if each operand were written on its own.
class OperandWriter {
 public:
  OperandWriter() = default;
  OperandWriter(const OperandWriter&) = delete;
  OperandWriter& operator=(const OperandWriter&) = delete;
  // The operand of a variable, temporary, label or script function.
  bool symbol(Symbol* sym) {
    // A function's variables and temporaries (most operands) carry no
    // fix-up: their bytes are made here.
    if (sym && sym->islocal() && ensure(3)) {
      uint8_t tag = 0;
      uint16_t index = 0;
      if (sym->kind() == KindVariable) {
        tag = static_cast<Datasym*>(sym)->operandtag();
        index = static_cast<Datasym*>(sym)->index();
      } else if (sym->kind() == KindTemporary) {
        tag = static_cast<Tempsym*>(sym)->operandtag();
        index = static_cast<Tempsym*>(sym)->index();
      }
      if (tag) {
        put3(tag, static_cast<uint16_t>(-100 - static_cast<int>(index)));
        return true;
      }
    }
    return othersymbol(sym);
  }
  bool number(int32_t value) {
    if (!ensure(5)) return false;
    uint8_t* p = take(5);
    p[0] = kTagInteger;
    for (int i = 0; i < 4; ++i)
      p[1 + i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
    return true;
  }
  bool string(const uint8_t* counted);
  bool word(uint16_t value);
  // Writes what is gathered.
  bool finish() { return n_ == 0 || write(); }
  static constexpr uint8_t kTagInteger = 7;  // objfile::TagInteger

 private:
  bool othersymbol(Symbol* sym);
  bool write();
  bool operand16(uint8_t tag, uint16_t value, int fixup);
  bool operand32(uint8_t tag, uint32_t value, int fixup);
  // Room for n more bytes: what is gathered is written first when they
  // would not fit.
  bool ensure(std::size_t n) { return n_ + n <= sizeof bytes_ || finish(); }
  uint8_t* take(std::size_t n) {
    uint8_t* p = bytes_ + n_;
    n_ += n;
    return p;
  }
  void put3(uint8_t tag, uint16_t value) {
    uint8_t* p = take(3);
    p[0] = tag;
    p[1] = static_cast<uint8_t>(value);
    p[2] = static_cast<uint8_t>(value >> 8);
  }
  // The file offset of the next byte.
  uint32_t here();
  static constexpr uint32_t kUnknown = 0xFFFFFFFF;
  uint32_t at_ = kUnknown;  // file offset of bytes_[0], asked for when needed
  std::size_t n_ = 0;       // bytes gathered
  uint8_t bytes_[512];
};

// A function's variable tables (after its code).
bool putlocals(const Scope& scope);
// With a temporary: queues it for release; without: writes the release
// actions of the queued temporaries (NOTHING assigned to each).
bool releasetemps(Tempsym* temp);
// The temporaries waiting for their release actions (asked after every
// action written: a constant-initialized vector, no guard), and whether
// there are any.
inline constinit std::vector<Tempsym*> releasequeuestore;
inline std::vector<Tempsym*>& releasequeue() { return releasequeuestore; }
inline bool releasesqueued() { return !releasequeue().empty(); }
// Drops the queue (every compile starts without one).
void reset();

// End of the compile, in this order (after ActionFile::storeblockcount).
bool putglobals(const Scope& global);
bool putprototypes();
bool puttypedefs();

// The type code of a prototype's result or parameter or of a member.
uint8_t typecode(const Type& type);

// The debug name lists of a scope: the k-th name of a class is the name of
// the k-th variable of that class.
objfile::DebugCollector::NameLists debugnames(const Scope& scope);

}  // namespace Emit

}  // namespace pvrc::compiler
