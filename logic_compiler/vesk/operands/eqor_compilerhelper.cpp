// logic_compiler (library): EQorCompilerHelper, bit-index operations of
// operand proxies.
#include "vesk/operands/eqor_compilerhelper.h"

#include "data/blockdoc.h"
#include "sorn/hvariable_ref.h"
#include "vesktypes/evesk_symbolsizes.h"

// Encodes the bit part of an operand in the proxy's one signed byte, bitIndex, and reads it back.
// 0 stands for no bit, -1 for a BOOL kept as a bit field, and a positive value for the bit's
// 0-based number plus one. The setters store that encoding from a declared variable, a modifier or
// a bit field element, and the predicates tell the cases apart. A null proxy answers false or 0,
// or is left alone.
bool EQorCompilerHelper::IsValidBitIndex(const _OperandProxy* p) {
  return p && p->bitIndex >= 1 && p->bitIndex <= 32;
}

bool EQorCompilerHelper::IsValidBitIndexOrPlaceHolder(const _OperandProxy* p) {
  return p && (p->bitIndex == 0 || p->bitIndex == -1 || IsValidBitIndex(p));
}

bool EQorCompilerHelper::IsBitReference(const _OperandProxy* p) { return p && p->bitIndex != 0; }

bool EQorCompilerHelper::IsBitFieldBOOL(const _OperandProxy* p) { return p && p->bitIndex == -1; }

bool EQorCompilerHelper::IsTrueBitReference(const _OperandProxy* p) {
  return p && p->bitIndex != 0 && p->bitIndex != -1;
}

// bit starts at -1, so an operand for which the document reports no bit gets bitIndex 0; a
// reported bit 5 gets 6.
int EQorCompilerHelper::SetQorMemoryLocation(EVarDecDoc* document, int index, _OperandProxy* p) {
  if (!document || !p) return 0;
  DWORD offset = 0;
  int bit = -1;
  MoxMemoryRangeEnum area = MOX_NONE;
  const int kind = document->GetMemoryAreaOffset(index, area, offset, bit);
  p->area = area;
  p->value = static_cast<std::int32_t>(offset);
  p->kind = static_cast<EProxyOperandType>(kind);
  p->bitIndex = static_cast<std::int8_t>(bit + 1);
  return kind;
}

bool EQorCompilerHelper::AdjustProxyForBitFieldBOOL(_OperandProxy* p, const HVariableEntry* entry) {
  if (!p || !entry || p->area != MOX_SYM_80000000 || entry->m_dataTypeCode != HDT_BOOL)
    return false;
  p->bitIndex = -1;
  return true;
}

// The modifier is read only when the index is a modifier's; its bit 0 is stored as 1, since 0
// means no bit.
bool EQorCompilerHelper::AdjustProxyForBitReference(HVARINDEX index,
                                                    const HVariableModifier& modifier,
                                                    _OperandProxy* p) {
  if (!p || !SornVarIndexIsModifier(index)) return false;
  p->bitIndex = static_cast<std::int8_t>(modifier.bitNumber + 1);
  return true;
}

bool EQorCompilerHelper::IsBitFieldElement(ITolvFBInstanceProxy* proxy, unsigned short* member) {
  // Only S_OK means yes: S_FALSE is a success code too, so SUCCEEDED would not do here.
  return proxy && member && proxy->IsBitFieldElement(*member) == S_OK;
}

bool EQorCompilerHelper::AdjustBitIndexForBitField(ITolvFBInstanceProxy*, unsigned short*,
                                                   _OperandProxy*) {
  return false;
}

void EQorCompilerHelper::SetProxyAsBitFieldElement(_OperandProxy* p) {
  if (!p) return;
  p->kind = PROXY_OP_BOOL;
  p->bitIndex = -1;
}
