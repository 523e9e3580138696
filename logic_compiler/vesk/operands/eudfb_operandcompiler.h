// logic_compiler (library): EUDFBOperandCompiler, the driver that works out
// once per operand how large the data of a function-block instance, member
// or structure is and whether it lies in discrete (bit) or non-discrete
// memory, and the visitors that put the resulting bytes into the code (or
// the operand staging buffer) or into a reference buffer the caller builds.
// The driver writes nothing itself; every byte is a visitor's.
// Layer: library (logic_compiler), vesk/operands/.
#pragma once

#include <cstdint>

#include "base/ebin_export.h"
#include "base/ebin_ids.h"
#include "mfc/afx.h"
#include "sorn/sorn_types.h"
#include "tolv/tolv.h"

class EVesk_Compiler;
class HOperandDetails;
struct EUDFBCompileReferenceOperandTestAccess;
struct EUDFBOperandCompilerTestAccess;

// A visitor of the driver's walks; the base does nothing.
class EBIN_EXPORT EUDFBCompileOperand {
 public:
  virtual ~EUDFBCompileOperand() = default;
  virtual void VisitInstanceData() {}
  virtual void VisitDiscrete() {}
  virtual void VisitNonDiscrete() {}
  virtual void VisitBitSize(std::uint32_t, bool) {}
  virtual void VisitByteSize(std::uint32_t, bool) {}
};

// Writes nothing: tells whether the operand would write a size its host
// never gave (a size reference of an instance whose type it does not size).
class EBIN_EXPORT UnresolvedSizeProbe : public EUDFBCompileOperand {
 public:
  void VisitBitSize(std::uint32_t bits, bool) override { unresolved |= bits == 0xFFFFFFFFu; }
  void VisitByteSize(std::uint32_t bytes, bool) override { unresolved |= bytes == 0xFFFFFFFFu; }
  bool unresolved = false;
};

// Writes through the compiler (to the code, or the staging buffer).
class EBIN_EXPORT CompileGeneralEUDFBOperand : public EUDFBCompileOperand {
 public:
  explicit CompileGeneralEUDFBOperand(EVesk_Compiler* compiler) : m_compiler(compiler) {}
  void VisitInstanceData() override;
  void VisitDiscrete() override;
  void VisitNonDiscrete() override;
  void VisitBitSize(std::uint32_t bits, bool beforeLast) override;
  void VisitByteSize(std::uint32_t bytes, bool beforeLast) override;
  // A size reference (tag, 4-byte value) ahead of the last byte written.
  void WriteSizeReference(std::uint8_t tag, std::uint32_t value, bool beforeLast);

  EVesk_Compiler* m_compiler;
  std::uint32_t m_instanceOffset = 0;
  std::uint8_t m_nonDiscreteSelector = logic_compiler::ebin_ids::selectors::kSelectorSymbolicBytes;
  std::uint8_t m_discreteSelector = logic_compiler::ebin_ids::selectors::kSelectorSymbolicBits;
};

// Appends to a reference buffer the caller builds: cursor and count are
// the caller's, the cursor standing count bytes into a buffer of at least
// kBufferBytes. An append that would pass the buffer's end is dropped and
// marks the visitor overflowed.
class EBIN_EXPORT EUDFBCompileReferenceOperand : public EUDFBCompileOperand {
 public:
  static constexpr std::uint32_t kBufferBytes = 64;
  EUDFBCompileReferenceOperand(BYTE* cursor, std::uint8_t selector, std::uint32_t* count,
                               EVesk_Compiler* compiler)
      : m_selector(selector), m_cursor(cursor), m_count(count), m_compiler(compiler) {}
  void VisitInstanceData() override;
  void VisitDiscrete() override {
    Append8(logic_compiler::ebin_ids::selectors::kSelectorSymbolicBits);
  }
  void VisitNonDiscrete() override {
    Append8(logic_compiler::ebin_ids::selectors::kSelectorSymbolicBytes);
  }
  void VisitBitSize(std::uint32_t bits, bool beforeLast) override {
    AppendSizeReference(0x11, bits, beforeLast);
  }
  void VisitByteSize(std::uint32_t bytes, bool beforeLast) override {
    AppendSizeReference(0x12, bytes, beforeLast);
  }
  virtual std::uint8_t ReferenceKind() = 0;
  virtual void AppendSizeReference(std::uint8_t tag, std::uint32_t value, bool beforeLast);

 protected:
  // The tests' way in (tests/logic_compiler/vesk/operands/evesk_operands_test_access.h).
  friend struct EUDFBCompileReferenceOperandTestAccess;

  void Append8(std::uint8_t b);
  void Append32(std::uint32_t v);
  std::uint8_t m_selector;
  BYTE* m_cursor;
  std::uint32_t* m_count;
  EVesk_Compiler* m_compiler;
  bool m_overflow = false;
};

class EBIN_EXPORT EUDFBCompileMemberReferenceOperand : public EUDFBCompileReferenceOperand {
 public:
  EUDFBCompileMemberReferenceOperand(BYTE* cursor, std::uint32_t* count, EVesk_Compiler* compiler)
      : EUDFBCompileReferenceOperand(cursor, 0, count, compiler) {}
  EUDFBCompileMemberReferenceOperand(BYTE* cursor, std::uint8_t selector, std::uint32_t* count,
                                     std::uint32_t memberOffset, EVesk_Compiler* compiler)
      : EUDFBCompileReferenceOperand(cursor, selector, count, compiler),
        m_memberOffset(memberOffset) {}
  void VisitInstanceData() override;
  void VisitDiscrete() override { Append8(0x05); }
  void VisitNonDiscrete() override { Append8(0x09); }
  std::uint8_t ReferenceKind() override { return 9; }

 private:
  std::uint32_t m_memberOffset = 0;
};

class EBIN_EXPORT EUDFBCompileComputedReferenceOperand : public EUDFBCompileReferenceOperand {
 public:
  EUDFBCompileComputedReferenceOperand(BYTE* cursor, std::uint8_t selector, std::uint8_t computed,
                                       std::uint32_t* count, EVesk_Compiler* compiler)
      : EUDFBCompileReferenceOperand(cursor, selector, count, compiler), m_computed(computed) {}
  void VisitInstanceData() override;
  void VisitDiscrete() override { Append8(2); }
  void VisitNonDiscrete() override { Append8(2); }
  std::uint8_t ReferenceKind() override { return 2; }

 private:
  std::uint8_t m_computed;
};

// Counts the instance entries a function-block parameter takes in the
// parameter table: one for the instance data unless the selector is 5.
class EBIN_EXPORT EUDFBCompileUDFBParameterInstanceData : public EUDFBCompileOperand {
 public:
  EUDFBCompileUDFBParameterInstanceData(std::uint8_t* counter, std::uint8_t selector)
      : m_counter(counter), m_selector(selector) {}
  void VisitInstanceData() override {
    if (m_counter && m_selector != logic_compiler::ebin_ids::selectors::kSelectorInstance)
      ++*m_counter;
  }

 private:
  std::uint8_t* m_counter;
  std::uint8_t m_selector;
};

class EBIN_EXPORT EUDFBOperandCompiler {
 public:
  // Over a structure definition (or none): sizes counted by the selector
  // (kSelectorSymbolicBytes bytes, else bits).
  EUDFBOperandCompiler(IElementCollectionDefinition* definition, ITolvDocument* document,
                       std::uint8_t selector, const HOperandDetails* details);
  // Over a function-block instance proxy (or none).
  EUDFBOperandCompiler(ITolvFBInstanceProxy* proxy, ITolvDocument* document,
                       const HOperandDetails* details);
  virtual ~EUDFBOperandCompiler();
  EUDFBOperandCompiler(const EUDFBOperandCompiler&) = delete;
  EUDFBOperandCompiler& operator=(const EUDFBOperandCompiler&) = delete;

  // The offset visit and the head visit.
  virtual void CompileParameterInstanceData(EUDFBCompileOperand& visitor);
  virtual void CompileOperand(EUDFBCompileOperand& visitor);

  bool IsPlainLayout() const;
  bool SpansBothMemoryKinds() const;
  bool IsDiscrete() const;
  bool IsNonDiscrete() const;
  // Built over an instance proxy.
  bool HasInstanceData() const { return m_proxy != nullptr; }
  CString GetTypeName() const;

  std::uint32_t m_byteSize = 0xFFFFFFFFu;
  std::uint32_t m_bitSize = 0xFFFFFFFFu;
  bool m_nonDiscreteOnly = false;
  bool m_discreteOnly = false;
  // Set for move-flat operands: sizes are counted in bytes.
  bool m_byteSized = false;

 private:
  // The tests' way in (tests/logic_compiler/vesk/operands/evesk_operands_test_access.h).
  friend struct EUDFBOperandCompilerTestAccess;

  void ResolveSizes(ITolvDocument* document, const HOperandDetails* details);
  std::int32_t ProxyAnswer(int slot) const;

  ITolvDocument* m_document = nullptr;
  ITolvFBInstanceProxy* m_proxy = nullptr;
  IElementCollectionDefinition* m_definition = nullptr;
  int m_dataType = 32;
  bool m_sizeReference = false;
};

class HVariableEntry;

// Sizes a size reference's operand compiler from the declaration when the
// host leaves it unsized: a located variable, an array, an array of
// structures (the IL's operands and the ladder's cells alike).
EBIN_EXPORT void SizeFromDeclaration(EUDFBOperandCompiler& compiler, const HVariableEntry* declared,
                                     const HVariableEntry& entry, bool symbolic,
                                     const HOperandDetails* details, ITolvSymbolics* symbolics);
// A WORD or BYTE operand of a move between a structure and flat memory
// (instruction id) counts its size bytes in bytes: the operand compiler
// is sized so (the ladder's cells and the IL's operands alike; defined
// with the operands).
void processMoveFlatOperand(const HOperandDetails* details, MoxInstrId id, unsigned long size,
                            EUDFBOperandCompiler* compiler);
