// logic_compiler (library): EUDFBOperandCompiler and its visitors: size and
// memory kind of a function-block or structure operand, and the bytes that
// tell the controller about them.
#include "vesk/operands/eudfb_operandcompiler.h"

#include "sorn/instructionset.h"
#include "vesk/evesk_compiler.h"
#include "vesk/evesk_compiler_internal.h"
#include "vesk/report/evesk_report_helpers.h"

using namespace logic_compiler::vesk;
using namespace logic_compiler::ebin_ids::selectors;

namespace {

// The sizes of a driver before the host answers (all bits set).
constexpr std::uint32_t kUnresolvedSize = 0xFFFFFFFFu;

void Write8(EVesk_Compiler* c, std::uint8_t b, bool force) { c->WriteByteBuffer(&b, 1, force); }

void Write32(EVesk_Compiler* c, std::uint32_t v, bool force) {
  BYTE b[4] = {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16),
               static_cast<BYTE>(v >> 24)};
  c->WriteByteBuffer(b, 4, force);
}

}  // namespace

// ---- visitors -----------------------------------------------------------------------

void CompileGeneralEUDFBOperand::VisitInstanceData() {
  Write8(m_compiler, 0x09, false);
  VisitNonDiscrete();
  Write32(m_compiler, m_instanceOffset, false);
}

void CompileGeneralEUDFBOperand::VisitDiscrete() { Write8(m_compiler, m_discreteSelector, false); }

void CompileGeneralEUDFBOperand::VisitNonDiscrete() {
  Write8(m_compiler, m_nonDiscreteSelector, false);
}

void CompileGeneralEUDFBOperand::VisitBitSize(std::uint32_t bits, bool beforeLast) {
  WriteSizeReference(0x11, bits, beforeLast);
}

void CompileGeneralEUDFBOperand::VisitByteSize(std::uint32_t bytes, bool beforeLast) {
  WriteSizeReference(0x12, bytes, beforeLast);
}

void CompileGeneralEUDFBOperand::WriteSizeReference(std::uint8_t tag, std::uint32_t value,
                                                    bool beforeLast) {
  // The size reference goes straight to the code, past a staging buffer;
  // while output is discarded it is not written either.
  if (m_compiler->DiscardsOutput()) return;
  // A size the host never gave is refused, never written as all ones.
  if (value == kUnresolvedSize) {
    m_compiler->QorCompilerAssert(false);
    return;
  }
  std::uint8_t saved = 0xFF;
  const bool lift = !m_compiler->IsRedirected() && beforeLast;
  // The byte to lift must be there; without it nothing is written (the
  // size reference would land in front of the wrong byte).
  if (lift && !m_compiler->RemoveLastByte(&saved)) {
    m_compiler->QorCompilerAssert(false);
    return;
  }
  Write8(m_compiler, tag, true);
  Write32(m_compiler, value, true);
  if (lift) Write8(m_compiler, saved, false);
}

void EUDFBCompileReferenceOperand::Append8(std::uint8_t b) {
  if (m_overflow || *m_count >= kBufferBytes) {
    m_overflow = true;
    return;
  }
  *m_cursor++ = b;
  ++*m_count;
}

void EUDFBCompileReferenceOperand::Append32(std::uint32_t v) {
  for (int i = 0; i < 4; ++i) Append8(static_cast<std::uint8_t>(v >> (8 * i)));
}

void EUDFBCompileReferenceOperand::VisitInstanceData() {
  Append8(m_selector);
  Append8(ReferenceKind());
}

void EUDFBCompileReferenceOperand::AppendSizeReference(std::uint8_t tag, std::uint32_t value,
                                                       bool beforeLast) {
  if (value == kUnresolvedSize) {
    if (m_compiler) m_compiler->QorCompilerAssert(false);
    return;
  }
  std::uint8_t saved = 0xFF;
  if (beforeLast) {
    // Nothing to lift: the cursor never steps before the buffer's start.
    if (*m_count == 0) {
      if (m_compiler) m_compiler->QorCompilerAssert(false);
      return;
    }
    --m_cursor;
    saved = *m_cursor;
    --*m_count;
  }
  if (m_compiler && m_compiler->IsRedirected()) {
    if (!m_compiler->DiscardsOutput()) {
      Write8(m_compiler, tag, true);
      Write32(m_compiler, value, true);
    }
  } else {
    Append8(tag);
    Append32(value);
  }
  if (beforeLast) Append8(saved);
}

void EUDFBCompileMemberReferenceOperand::VisitInstanceData() {
  EUDFBCompileReferenceOperand::VisitInstanceData();
  Append32(m_memberOffset);
}

void EUDFBCompileComputedReferenceOperand::VisitInstanceData() {
  EUDFBCompileReferenceOperand::VisitInstanceData();
  Append8(m_computed);
}

// ---- driver -------------------------------------------------------------------------

EUDFBOperandCompiler::EUDFBOperandCompiler(IElementCollectionDefinition* definition,
                                           ITolvDocument* document, std::uint8_t selector,
                                           const HOperandDetails* details)
    : m_definition(definition) {
  if (m_definition) m_definition->AddRef();
  ResolveSizes(document, details);
  m_nonDiscreteOnly = selector == kSelectorSymbolicBytes;
  m_discreteOnly = !m_nonDiscreteOnly;
  m_byteSized = m_nonDiscreteOnly;
  if (m_definition) {
    if (m_nonDiscreteOnly && m_bitSize != 0xFFFFFFFFu && m_bitSize > 0) {
      m_byteSize = m_bitSize / 8;
      m_bitSize = 0;
    } else if (m_discreteOnly && m_byteSize != 0xFFFFFFFFu && m_byteSize > 0) {
      m_bitSize = m_byteSize * 8;
      m_byteSize = 0;
    }
  }
}

EUDFBOperandCompiler::EUDFBOperandCompiler(ITolvFBInstanceProxy* proxy, ITolvDocument* document,
                                           const HOperandDetails* details)
    : m_proxy(proxy) {
  if (m_proxy) m_proxy->AddRef();
  ResolveSizes(document, details);
}

EUDFBOperandCompiler::~EUDFBOperandCompiler() {
  if (m_definition) m_definition->Release();
  if (m_proxy) m_proxy->Release();
  if (m_document) m_document->Release();
}

void EUDFBOperandCompiler::ResolveSizes(ITolvDocument* document, const HOperandDetails* details) {
  m_document = document;
  if (m_document) m_document->AddRef();
  if (!m_proxy && !m_definition) {
    if (details) {
      m_dataType = details->GetDataType();
      if (m_dataType == DT_ENUMERATION) {
        m_bitSize = 16;
        m_byteSize = 2;
      }
    }
  } else if (auto symbolics = Query<ITolvSymbolics>(m_document, IID_ITolvSymbolics)) {
    Bstr name(GetTypeName());
    symbolics->GetStructureSizes(name.get(), &m_bitSize, &m_byteSize);
  }
  // The details' size-reference and memory-kind flags hold for a plain
  // operand as much as for an instance or a structure.
  if (details) {
    m_sizeReference = details->m_sizeReference == 1;
    m_nonDiscreteOnly = details->IsNonDiscreteOnly();
    m_discreteOnly = details->IsDiscreteOnly();
  }
}

std::int32_t EUDFBOperandCompiler::ProxyAnswer(int slot) const {
  std::int32_t answer = 1;
  if (!m_proxy) return answer;
  if (slot == 18) m_proxy->QueryInstance(&answer);
  if (slot == 19) m_proxy->QueryDiscrete(&answer);
  if (slot == 20) m_proxy->QueryNonDiscrete(&answer);
  return answer;
}

bool EUDFBOperandCompiler::IsPlainLayout() const { return !m_proxy || ProxyAnswer(18) == 0; }

bool EUDFBOperandCompiler::SpansBothMemoryKinds() const {
  return m_proxy && ProxyAnswer(18) == 0 && !m_discreteOnly && !m_nonDiscreteOnly;
}

bool EUDFBOperandCompiler::IsDiscrete() const {
  return (m_proxy && ProxyAnswer(19) == 0 && !SpansBothMemoryKinds()) ||
         (m_definition && m_discreteOnly);
}

bool EUDFBOperandCompiler::IsNonDiscrete() const {
  return (m_proxy && ProxyAnswer(20) == 0 && !SpansBothMemoryKinds()) ||
         (m_definition && m_nonDiscreteOnly);
}

CString EUDFBOperandCompiler::GetTypeName() const {
  BSTR name = nullptr;
  if (m_proxy)
    m_proxy->GetTypeName(&name);
  else if (m_definition)
    m_definition->GetTypeName(&name);
  return CString(TakeBstr(name).c_str());
}

void EUDFBOperandCompiler::CompileParameterInstanceData(EUDFBCompileOperand& visitor) {
  if (m_nonDiscreteOnly || m_discreteOnly) return;
  if (!IsPlainLayout()) return;
  if (m_sizeReference) visitor.VisitByteSize(m_byteSize, false);
  visitor.VisitInstanceData();
}

void EUDFBOperandCompiler::CompileOperand(EUDFBCompileOperand& visitor) {
  const bool plain = (m_proxy && ProxyAnswer(18) == 0) || (!m_proxy && !m_definition);
  if (plain) {
    const bool byteWise = m_nonDiscreteOnly || m_dataType == DT_ENUMERATION;
    if (m_sizeReference) {
      if (byteWise)
        visitor.VisitByteSize(m_byteSize, true);
      else
        visitor.VisitBitSize(m_bitSize, true);
    }
    if (byteWise)
      visitor.VisitNonDiscrete();
    else
      visitor.VisitDiscrete();
    return;
  }
  const bool byteWise = (m_proxy && ProxyAnswer(20) == 0) || m_nonDiscreteOnly;
  if (byteWise) {
    if (m_sizeReference) visitor.VisitByteSize(m_byteSize, true);
    visitor.VisitNonDiscrete();
  } else {
    if (m_sizeReference) {
      const auto bits = static_cast<std::int32_t>(m_bitSize);
      visitor.VisitByteSize(static_cast<std::uint32_t>(bits / 8 + (bits % 8 ? 1 : 0)), true);
    }
    visitor.VisitDiscrete();
  }
}

namespace {

// An array by its declaration: an array type, or a structure with
// dimensions.
bool IsArrayEntry(const HVariableEntry& e) {
  int dimensions = 0;
  WORD first = 0, second = 0;
  e.GetArrayDimensions(dimensions, first, second);
  return e.m_dataTypeCode == HDT_ARRAY || e.m_dataTypeCode == HDT_ARRAY_PAIR ||
         (e.m_dataTypeCode == HDT_BY_NAME && dimensions > 0);
}

// The bytes of a variable as its declaration sizes it: an array its own
// size (a BOOL array's entry counts bits), a structure, or an array of
// them, its type's size from the host's symbolics times its elements.
// False when neither says.
bool DeclaredBytes(const HVariableEntry& e, ITolvSymbolics* symbolics, std::uint32_t& bytes) {
  if (e.m_dataTypeCode == HDT_ARRAY || e.m_dataTypeCode == HDT_ARRAY_PAIR) {
    bytes = e.m_varKind == kVarKindBool ? (e.m_size + 7) / 8 : e.m_size;
    return true;
  }
  if (e.m_dataTypeCode != HDT_BY_NAME || !symbolics) return false;
  std::uint32_t b = 0, y = 0;
  Bstr name(e.m_typeName);
  if (FAILED(symbolics->GetStructureSizes(name.get(), &b, &y)) || (b == 0) == (y == 0))
    return false;
  int dimensions = 0;
  WORD first = 0, second = 0;
  e.GetArrayDimensions(dimensions, first, second);
  const std::uint64_t count = dimensions == 0   ? 1
                              : dimensions == 1 ? first
                                                : std::uint64_t{first} * second;
  const std::uint64_t all = count * (y ? y : (b + 7) / 8);
  if (all >= 0xFFFFFFFFu) return false;
  bytes = static_cast<std::uint32_t>(all);
  return true;
}

}  // namespace

// A symbolic array the host leaves unsized has its own size. What a size
// reference tells is the whole operand's size: a located variable (whose
// entry stays empty, so no instance proxy sizes it) is sized from its
// declaration, and so is an array of structures, which the host sizes as
// one element. Never the unresolved value, nor the discrete segment for a
// located operand.
void SizeFromDeclaration(EUDFBOperandCompiler& compiler, const HVariableEntry* declared,
                         const HVariableEntry& entry, bool symbolic, const HOperandDetails* details,
                         ITolvSymbolics* symbolics) {
  const bool array = declared && IsArrayEntry(*declared);
  // A symbolic structure is sized by its instance proxy; one the host
  // gives no proxy for (a ladder cell's) is sized from its declaration.
  const bool unsized = compiler.m_byteSize == 0xFFFFFFFFu && compiler.m_bitSize == 0xFFFFFFFFu;
  std::uint32_t bytes = 0;
  if (declared &&
      ((details && details->m_sizeReference && (!symbolic || array || unsized)) ||
       (symbolic && compiler.m_bitSize == 0xFFFFFFFFu &&
        (entry.m_dataTypeCode == HDT_ARRAY || entry.m_dataTypeCode == HDT_ARRAY_PAIR))) &&
      DeclaredBytes(*declared, symbolics, bytes)) {
    compiler.m_byteSize = bytes;
    compiler.m_nonDiscreteOnly = true;
    compiler.m_bitSize = 8 * bytes;
  }
}
