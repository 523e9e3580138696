// logic_compiler (library): EBin_Compile_Helper: creating, readying,
// copying and typing instruction and operand proxies.
#include <array>
#include <new>

#include "base/ebin_compilehelper.h"
#include "base/ebin_compilehelper_faults.h"
#include "base/ebin_datatypes.h"

using namespace logic_compiler::compile_helper;

namespace {

// Cached ids that GetInstructionDefinitionFromId serves from the cache
// (1, 2, 351, 352 and 546 are cached but always queried).
constexpr bool ServedFromCache(MoxInstrId id) {
  return id == 0 || id == 3 || id == 4 || (id >= 7 && id <= 14) || (id >= 17 && id <= 22);
}

// The cache slot of each id ServedFromCache takes (all below
// kCacheServedIds): found by index rather than a search of the cached ids.
constexpr MoxInstrId kCacheServedIds = 23;
constexpr auto kCacheSlotOfId = [] {
  std::array<signed char, kCacheServedIds> slots{};
  slots.fill(-1);
  for (int i = 0; i < EBin_Compile_Helper::kDefinitionCacheSize; ++i) {
    const MoxInstrId id = EBin_Compile_Helper::kCachedIds[i];
    if (id < kCacheServedIds && slots[static_cast<std::size_t>(id)] < 0)
      slots[static_cast<std::size_t>(id)] = static_cast<signed char>(i);
  }
  for (MoxInstrId id = 0; id < 64; ++id)
    if (ServedFromCache(id) && (id >= kCacheServedIds || slots[static_cast<std::size_t>(id)] < 0))
      throw "every id served from the cache is cached, below kCacheServedIds";
  return slots;
}();

struct KindSize {
  EProxyOperandType kind;
  std::uint32_t size;
};

// Kind and size of a constant by its data type.
bool ConstantKind(EDataType t, KindSize& out) {
  const auto* row = logic_compiler::datatypes::Find(t, logic_compiler::datatypes::kHelperConstant);
  if (!row) return false;
  out = {row->constant, row->constantBytes};
  return true;
}

// Kind and size of an address by its data type: a bit counted in words is
// a bit where the area has bits, else its word.
bool AddressKind(EDataType t, MoxMemoryRangeEnum area, KindSize& out) {
  const auto* row = logic_compiler::datatypes::Find(t, logic_compiler::datatypes::kHelperReference);
  if (!row) return false;
  if (row->reference == PROXY_OP_FUNC_BIT_OR_WORD)
    out = EBin_Compile_Helper::IsThisMemoryAreaBitAddressable(area)
              ? KindSize{PROXY_OP_BOOL, 1}
              : KindSize{PROXY_OP_WORD, row->bytes};
  else
    out = {row->reference, row->reference == PROXY_OP_BOOL ? 1u : row->bytes};
  return true;
}

}  // namespace

// The proxy is the outside interface's plain record of raw pointers: this
// pair makes and frees it and its operands.
void EBin_Compile_Helper::CreateInstructionProxy(_InstructionProxy*& proxy) {
  if (proxy) {
    Fail(m_pReporter.get(), kProxyExists);
    return;
  }
  _InstructionProxy* p = new (std::nothrow) _InstructionProxy{};
  if (!p) {
    logic_compiler::ReportOutOfMemory(m_pReporter.get());
    return;
  }
  for (auto& op : p->operands) {
    op = new (std::nothrow) _OperandProxy{};
    if (!op) {
      DestroyInstructionProxy(p);
      logic_compiler::ReportOutOfMemory(m_pReporter.get());
      return;
    }
  }
  proxy = p;
}

void EBin_Compile_Helper::DestroyInstructionProxy(_InstructionProxy*& proxy) {
  if (!proxy) {
    Fail(m_pReporter.get(), kNoProxy);
    return;
  }
  for (auto& op : proxy->operands) {
    delete op;
    op = nullptr;
  }
  delete proxy;
  proxy = nullptr;
}

int EBin_Compile_Helper::GetInstructionDefinitionFromId(MoxInstrId id,
                                                        HInstructionDefinition*& definition) {
  if (!m_pInstructionSet) return Fail(m_pReporter.get(), kNoInstructionSet);
  if (m_bInstructionsCached && ServedFromCache(id)) {
    const int slot = kCacheSlotOfId[static_cast<std::size_t>(id)];
    if (slot >= 0) {
      definition = m_pCache[slot];
      return 1;
    }
  }
  if (HInstructionDefinition* def = nullptr; m_pInstructionSet->QueryByID(id, def) && def) {
    definition = def;
    return 1;
  }
  if (m_onMissingDefinition) m_onMissingDefinition(id);
  return Fail(m_pReporter.get(), kUnknownId);
}

int EBin_Compile_Helper::SetThisInstructionProxyForThisId(MoxInstrId id,
                                                          _InstructionProxy* proxy) {
  if (!proxy) return Fail(m_pReporter.get(), kNoProxy);
  proxy->binaryCode = kBinaryCodeNotFetched;
  proxy->id = id;
  proxy->connectedLeft = proxy->connectedRight = proxy->connectedTop = proxy->connectedBottom = 0;
  HInstructionDefinition* def = nullptr;
  // The lookup has reported when it fails; the proxy keeps the new id.
  if (!GetInstructionDefinitionFromId(id, def)) return 0;
  proxy->definition = def;
  return 1;
}

int EBin_Compile_Helper::MoveOperandProxyInfo(const _OperandProxy* source,
                                              _OperandProxy* destination) {
  if (!source || !destination) return Fail(m_pReporter.get(), kNoOperand);
  *destination = *source;
  return 1;
}

int EBin_Compile_Helper::SetOpProxyDataTypeAndSizeBasedOnOpDetailsDataType(EDataType type,
                                                                           _OperandProxy* operand) {
  if (!operand) return Fail(m_pReporter.get(), kNoOperand);
  if (operand->area == MOX_WIRE) return 0;
  KindSize ks{};
  bool ok =
      operand->area == MOX_CONST ? ConstantKind(type, ks) : AddressKind(type, operand->area, ks);
  if (!ok) return Fail(m_pReporter.get(), kTypeHasNoKind);
  operand->kind = ks.kind;
  operand->size = ks.size;
  return 1;
}
