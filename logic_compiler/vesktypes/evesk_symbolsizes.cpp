// evesk_symbolsizes.cpp - symbolic array sizes and bit conversions of the
// newer-family compiler. No errors are reported here: result codes of the
// host's objects are examined only where a value depends on them.
#include "vesktypes/evesk_symbolsizes.h"

#include "tolv/tolv.h"

namespace logic_compiler::vesk {
namespace {

// The out slot of a counted reference, as QueryInterface takes it.
template <class I>
void** Out(ComPtr<I>& p) {
  // ReleaseAndGetAddressOf drops a reference already held before the slot is overwritten, so
  // reusing the pointer leaks nothing.
  return reinterpret_cast<void**>(p.ReleaseAndGetAddressOf());
}

}  // namespace

SymbolHolder::SymbolHolder(ITolvSymbolVariable* variable) : variable_(variable) {
  // The holder takes its own reference beside the caller's; the destructor or a later Reset gives
  // it back.
  if (variable_) variable_->AddRef();
}

SymbolHolder::~SymbolHolder() {
  if (variable_) variable_->Release();
}

void SymbolHolder::Reset(IUnknown* object) {
  ITolvSymbolVariable* next = nullptr;
  // QueryInterface already adds the reference the holder keeps, so no AddRef follows. A null
  // object or a failed query leaves next null and empties the holder.
  if (object) object->QueryInterface(IID_ITolvSymbolVariable, reinterpret_cast<void**>(&next));
  ITolvSymbolVariable* previous = variable_;
  variable_ = next;
  // Released last, so the old variable stays alive while the new object, which may depend on it,
  // is being queried.
  if (previous) previous->Release();
}

bool GetArrayLowerBounds(ITolvSymbolVariable* variable, std::uint32_t& low1,
                         std::uint32_t& low2) {
  low1 = low2 = 0;
  // QueryIsArray answers in result-code style: 0 means the variable is an array.
  if (!variable || variable->QueryIsArray() != 0) return false;
  ComPtr<ITolvArrayAccess> access;
  if (variable->QueryInterface(IID_ITolvArrayAccess, Out(access)) != S_OK || !access)
    return false;
  std::uint32_t packed = 0;
  if (access->GetLowerBounds(&packed) != 0) return false;
  // The low half is the first dimension's bound and the high half the second's: 0x00020001 gives
  // low1 1 and low2 2.
  low1 = packed & 0xFFFF;
  low2 = packed >> 16;
  return true;
}

bool QuerySymbolDimensions(SymbolHolder& holder, std::uint32_t& end1, std::uint32_t& end2,
                           std::uint32_t& low1, std::uint32_t& low2) {
  end1 = end2 = low1 = low2 = 0;
  if (ITolvSymbolVariable* v = holder.Get(); v && v->QueryIsArray() == 0) {
    // The bounds must be read before the Reset below, which replaces the held variable and may end
    // the life of v.
    GetArrayLowerBounds(v, low1, low2);
    ComPtr<IUnknown> array;
    v->GetArrayObject(array.ReleaseAndGetAddressOf());
    // The caller's holder is changed for good: it now holds the array object, or nothing if that
    // lacks the interface, and the range ends are read from it.
    holder.Reset(array.Get());
  }
  if (ITolvSymbolVariable* v = holder.Get()) {
    v->GetFirstRangeEnd(&end1);
    v->GetSecondRangeEnd(&end2);
  }
  // Success is judged before the defaults are put in. The ends then become at least 1, so callers
  // can multiply them even after a failure.
  const bool ok = end1 != 0;
  if (end1 == 0) end1 = 1;
  if (end2 == 0) end2 = 1;
  return ok;
}

int GetSymbolElementCount(SymbolHolder& holder) {
  std::uint32_t end1, end2, low1, low2;
  QuerySymbolDimensions(holder, end1, end2, low1, low2);
  // Equals total minus start of GetSymbolLinearRange: ends 5 and 3 with lower bounds 1 and 0 give
  // (5 - 1) * 3 - 0 = 12, which is 15 - 3.
  return static_cast<int>((end1 - low1) * end2 - low2);
}

bool GetSymbolLinearRange(SymbolHolder& holder, int& total, int& start) {
  std::uint32_t end1, end2, low1, low2;
  const bool ok = QuerySymbolDimensions(holder, end1, end2, low1, low2);
  total = static_cast<int>(end1 * end2);
  // Elements are numbered row by row with end2 in each row, so this is the linear index of the
  // element at both lower bounds.
  start = static_cast<int>(end2 * low1 + low2);
  return ok;
}

// Walks from symbol to variable to type definition and gives 0 as soon as a step fails, so 0 means
// no known size.
int GetSymbolBitSize(IUnknown* symbol) {
  if (!symbol) return 0;
  ComPtr<ITolvSymbolVariable> variable;
  if (symbol->QueryInterface(IID_ITolvSymbolVariable, Out(variable)) != S_OK || !variable)
    return 0;
  ComPtr<IUnknown> type;
  if (variable->GetTypeDefinition(type.ReleaseAndGetAddressOf()) != 0 || !type) return 0;
  ComPtr<ITolvTypeDefinition> definition;
  if (type->QueryInterface(IID_ITolvTypeDefinition, Out(definition)) != S_OK || !definition)
    return 0;
  GUID kind{};
  if (definition->GetKind(&kind) != 0) return 0;
  std::int32_t size = 0;
  if (kind == kTolvKindBit) return 1;
  if (kind == kTolvKindInteger || kind == kTolvKindSizedInteger) {
    definition->GetKindSize(&size);
    return size;
  }
  if (kind == kTolvKindReal) {
    ComPtr<ITolvRealTypeInfo> real;
    std::int32_t isDouble = 0;
    if (definition->QueryInterface(IID_ITolvRealTypeInfo, Out(real)) == S_OK && real)
      real->GetIsDouble(&isDouble);
    // isDouble stays 0 when the real-type interface is not available, so such a type counts as 32
    // bits.
    return isDouble ? 64 : 32;
  }
  if (kind == kTolvKindString) {
    definition->GetKindSize(&size);
    // An odd length counts as the next even one.
    return 8 * (size + size % 2);
  }
  return 0;
}

// Rounds up to whole bytes: 8 bits give 1, 9 bits give 2.
int BitsToBytes(int bits) { return bits / 8 + (bits % 8 > 0 ? 1 : 0); }

std::uint8_t BitIndexToMask(std::uint32_t n) {
  // An index of 8 or more gives an empty mask, since its bit would not fit in the byte.
  return n < 8 ? static_cast<std::uint8_t>(1u << n) : 0;
}

void SplitBitOffset(std::uint32_t bitOffset, std::uint32_t& byteOffset, std::uint8_t& mask) {
  byteOffset = bitOffset / 8;
  // Bit offset 13 becomes byte 1 and mask 32; BitNumberFromByteAndMask turns that pair back into
  // 13.
  mask = BitIndexToMask(bitOffset % 8);
}

int MaskToBitIndex(std::uint32_t mask) {
  switch (mask & 0xFF) {
    case 0:
    // An empty mask counts as bit 0, the same as mask 1, so the two cannot be told apart from the
    // result.
    case 1:
      return 0;
    case 2:
      return 1;
    case 4:
      return 2;
    case 8:
      return 3;
    case 16:
      return 4;
    case 32:
      return 5;
    case 64:
      return 6;
    case 128:
      return 7;
    default:
      // Reached when more than one bit of the low byte is set, as in mask 3; higher bits were cut
      // off before the switch.
      return -1;
  }
}

int BitNumberFromByteAndMask(std::uint32_t byteOffset, std::uint32_t mask) {
  return static_cast<int>(byteOffset * 8) + MaskToBitIndex(mask);
}

}  // namespace logic_compiler::vesk
