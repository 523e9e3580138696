// logic_compiler (library): EVesk_Compiler's symbolic operands: variables
// without a fixed address get their entry and proxy from the host, their
// offset fields are registered as fix-ups, and their real size is compared
// with what the operand needs.
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "data/blockdoc.h"
#include "data/ladder.h"
#include "matrix/ebin_compilematrixwalker.h"
#include "sorn/instructionset.h"
#include "sorn/sorn_vesk.h"
#include "tolvhelpers/tolvhelpers.h"
#include "vesk/operands/eqor_compilerhelper.h"
#include "vesk/operands/eudfb_operandcompiler.h"
#include "vesk/evesk_compiler.h"
#include "vesk/evesk_compiler_internal.h"
#include "vesktypes/evesk_symbolsizes.h"
#include "vesk/operands/evesk_proxies.h"
#include "vesk/report/evesk_report_helpers.h"

using namespace logic_compiler;
using namespace logic_compiler::vesk;

namespace {

// The symbol the host hands back for a scoped name under the helper
// target, whatever it says of it (null without a lookup interface); said
// tells whether it answered S_OK.
ComPtr<IUnknown> SymbolAnswer(const CString& scopedName, bool& said) {
  ComPtr<IUnknown> symbol;
  said = false;
  auto lookup = HostInterface<ITolvSymbolLookup>(IID_ITolvSymbolLookup);
  if (!lookup) return symbol;
  Bstr name(scopedName);
  IUnknown* found = nullptr;
  said = lookup->LookupSymbol(TolvFldMgrHelper::GetHelperTarget(), name.get(), &found) == S_OK;
  // The pointer is attached whatever the return code, so a symbol handed back with a code other
  // than S_OK is still owned and released here; callers decide by said whether to use it.
  symbol.Attach(found);
  return symbol;
}

// Whether two proxies are the same field by field.
bool SameProxy(const _OperandProxy& a, const _OperandProxy& b) {
  // This is the match test of the place cache in symbolicEntry, so a field of the proxy that
  // influences how it is filled has to be compared here, or one operand would be given another's
  // place.
  return a.area == b.area && a.kind == b.kind && a.size == b.size && a.value == b.value &&
         a.valueHigh == b.valueHigh && a.bitIndex == b.bitIndex && a.output == b.output &&
         a.indirect == b.indirect && a.fbReference == b.fbReference && a.fbFlag == b.fbFlag &&
         a.buffer == b.buffer;
}

}  // namespace

// Creates the cache on first use and drops its answers when the block number differs from the one
// they were gathered under. Entry pointers taken from the answers therefore hold only within one
// block.
SymbolicTexts& EVesk_Compiler::symbolicTexts() {
  if (!m_symbolic) m_symbolic = std::make_unique<SymbolicTexts>();
  if (m_symbolic->block != BlockNumber()) {
    m_symbolic->ForgetAnswers();
    m_symbolic->block = BlockNumber();
  }
  return *m_symbolic;
}

// Returns the entry for a variable index and fills proxy, from the cache when the same index was
// already asked with an identical incoming proxy. The pointer refers to the cache, or to the
// caller's spare for a name with a dot, so spare must outlive its use. Null means the checks
// failed and an error was reported; a failure is not cached, so the next operand reports its own
// at its own cell.
HVariableEntry* EVesk_Compiler::symbolicEntry(int index, _OperandProxy* proxy,
                                              std::optional<HVariableEntry>& spare, int row,
                                              int column) {
  auto& answers = symbolicTexts().answers;
  auto known = answers.find(index);
  if (known != answers.end())
    for (const auto& [handed, filled] : known->second.places)
      if (SameProxy(handed, *proxy)) {
        *proxy = filled;
        return &known->second.entry;
      }
  // The incoming proxy is copied first because the call below overwrites it, and later operands
  // are matched against the state before filling.
  const _OperandProxy handed = *proxy;
  HVariableEntry entry;
  if (!initializeVarEntryForSymbolic(index, entry, proxy, row, column)) return nullptr;
  if (known == answers.end()) {
    // A member of an instance has its access checked at every operand.
    if (std::strchr(entry.m_name.GetString(), '.')) return &spare.emplace(std::move(entry));
    known = answers.emplace(index, SymbolicTexts::Answer{std::move(entry), {}, false, {}}).first;
  }
  // One index can have several places, for instance the whole word and one of its bits: each
  // distinct incoming proxy adds a pair, while the entry stored first is the one returned for all
  // of them.
  known->second.places.emplace_back(handed, *proxy);
  return &known->second.entry;
}

// Gives the instance proxy behind an entry, reusing in turn the cached answer, the symbol left by
// initializeVarEntryForSymbolic, and a new lookup. The result can be null.
ComPtr<ITolvFBInstanceProxy> EVesk_Compiler::symbolicInstance(int index, HVariableEntry& entry) {
  SymbolicTexts* texts = &symbolicTexts();
  auto known = texts ? texts->answers.find(index) : decltype(texts->answers.end()){};
  // Compared by address, not by name: only the entry object living in the cache may read or store
  // the cached instance, so a spare entry or a caller's copy leaves it untouched.
  const bool cached = texts && known != texts->answers.end() && &known->second.entry == &entry;
  // The flag is separate from the pointer so that a null answer is remembered too and the host is
  // not asked again.
  if (cached && known->second.instanceAsked) return known->second.instance;
  ComPtr<ITolvFBInstanceProxy> proxy;
  // The symbol the entry's checks just had the host look up, else looked
  // up again.
  if (texts && texts->hasSymbol && texts->symbolName == entry.GetNameWithLocalScope()) {
    // The kept symbol serves one request: the flag is cleared and the symbol moved out. If it is
    // null the result stays null, without a second lookup.
    texts->hasSymbol = false;
    const ComPtr<IUnknown> symbol = std::move(texts->symbol);
    ITolvFBInstanceProxy* found = nullptr;
    if (iDoc() && symbol && SUCCEEDED(iDoc()->GetInstanceProxyOfSymbol(symbol.Get(), &found)))
      proxy.Attach(found);
  } else {
    FBProxyFromHVariableEntry holder(entry, iDoc());
    proxy = ComPtr<ITolvFBInstanceProxy>(holder.Get());
  }
  if (cached) {
    known->second.instanceAsked = true;
    known->second.instance = proxy;
  }
  return proxy;
}

// Stricter than SymbolAnswer: a symbol that came with a code other than S_OK is released and null
// is returned.
ComPtr<IUnknown> EVesk_Compiler::LookupSymbol(const CString& scopedName) {
  bool said = false;
  ComPtr<IUnknown> symbol = SymbolAnswer(scopedName, said);
  if (!said) symbol.Reset();
  return symbol;
}

// Copies the declaration of index into entry, checks private access and the symbol's shape, then
// has the host fill proxy. It returns false after reporting an error, and proxy may already be
// partly changed by then. On the way it leaves the looked-up symbol in the cache for
// symbolicInstance, replacing the one kept before.
bool EVesk_Compiler::initializeVarEntryForSymbolic(int index, HVariableEntry& entry,
                                                   _OperandProxy* proxy, int row, int column) {
  EVarDecDoc* vars = coordinator() ? coordinator()->pVarDecDoc : nullptr;
  const HVariableEntry* declared = vars ? vars->GetVariableEntry(index) : nullptr;
  if (!declared) {
    ProcessError(true, nullptr, TOLV_VESK_INTERNAL_ERROR, -1, -1, -1, BlockType(), nullptr);
    return false;
  }
  entry = *declared;
  // A member of an instance: refused when private and not open to us.
  const std::string name = entry.m_name.GetString();
  // The last dot splits the name, so nested instances stay together: with local scope F, the name
  // A.B.C gives instance F.A.B and member C.
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos) {
    CString instanceName;
    if (!entry.m_localScope.IsEmpty()) {
      instanceName = entry.m_localScope;
      instanceName += ".";
    }
    instanceName += name.substr(0, dot).c_str();
    std::string member = name.substr(dot + 1);
    // The member is reduced to its bare name for the privacy query: the part from the last tilde
    // goes first, then everything from the first bracket, so OUT[2]~X3 becomes OUT.
    if (const std::size_t tilde = member.rfind('~'); tilde != std::string::npos) member.resize(tilde);
    if (const std::size_t bracket = member.find('['); bracket != std::string::npos) member.resize(bracket);
    ComPtr<IUnknown> instance = LookupSymbol(instanceName);
    ComPtr<ITolvFBInstanceProxy> fb;
    CString typeName;
    if (instance && iDoc() &&
        SUCCEEDED(iDoc()->GetInstanceProxyOfSymbol(instance.Get(), fb.ReleaseAndGetAddressOf())) &&
        fb) {
      BSTR type = nullptr;
      fb->GetTypeName(&type);
      typeName = TakeBstr(type).c_str();
    }
    if (SornIsFBElementPrivate(typeName, member.c_str())) {
      // Starts at zero, so without a document interface neither count condition below can hold and
      // a private member is refused.
      std::int32_t count = 0;
      if (iDoc()) {
        Bstr type(typeName), m(member.c_str());
        iDoc()->GetInstanceCount(type.get(), m.get(), &count);
      }
      // All conditions must hold together: an instance proxy that grants the access query, strict
      // access not switched on, and a matching instance count, which is exactly 2 for owner code 1
      // and at least 1 otherwise.
      const bool open = fb && SUCCEEDED(fb->QueryPrivateAccess(0, 0)) &&
                        StrictPrivateAccess() <= 0 &&
                        (entry.m_ownerCode == 1 ? count == 2 : count >= 1);
      if (!open) {
        ProcessError(true, nullptr, TOLV_UDFB_NO_PRIVATE_INSTANCE_ACCESS, row, column, -1,
                     VESK_BLOCK_LADDER, nullptr);
        return false;
      }
    }
  }
  // A symbol whose type is shaped as both queries say (an array of
  // arrays) with elements cannot be referred to as a whole. The host's
  // answer is kept for the operand's compile, which asks for the same
  // symbol's instance next (a symbol has a name: none without one).
  const CString scoped = entry.GetNameWithLocalScope();
  bool said = false;
  ComPtr<IUnknown> answer = SymbolAnswer(scoped, said);
  SymbolicTexts& kept = symbolicTexts();
  // Stored before the shape check and whatever the return code, whereas the check below uses the
  // symbol only if the host said S_OK.
  kept.hasSymbol = true;
  kept.symbolName = scoped;
  kept.symbol = scoped.IsEmpty() ? ComPtr<IUnknown>() : answer;
  if (ComPtr<IUnknown> symbol = said ? answer : ComPtr<IUnknown>()) {
    auto variable = Query<ITolvSymbolVariable>(symbol.Get(), IID_ITolvSymbolVariable);
    ComPtr<IUnknown> type;
    if (variable) variable->GetTypeDefinition(type.ReleaseAndGetAddressOf());
    auto shape = Query<ITolvTypeShape>(type.Get(), IID_ITolvTypeShape);
    std::int32_t a = 0, b = 0, count = 0;
    if (shape && SUCCEEDED(shape->GetShape(&a, &b, &count)) && a == 1 && b == 1 && count > 0) {
      ProcessError(true, nullptr, TOLV_INVALID_REFERENCE, row, column, -1, VESK_BLOCK_LADDER,
                   nullptr);
      return false;
    }
  }
  // A BOOL variable is always a bit operand; another variable becomes one only when the proxy
  // carries a bit index, and is a word operand otherwise.
  if (entry.m_varKind == kVarKindBool)
    proxy->kind = PROXY_OP_BOOL;
  else
    proxy->kind = proxy->bitIndex != 0 ? PROXY_OP_BOOL : PROXY_OP_WORD;
  const std::string address = entry.AddressText(entry.m_area, entry.m_offset, entry.m_bit).GetString();
  const bool word = entry.m_varKind == kVarKindBool ? (address.rfind("%Y", 0) == 0 || address.rfind("%B", 0) == 0)
                                         : (address.rfind("%Z", 0) == 0 || address.rfind("%C", 0) == 0);
  if (word) proxy->value = -1;
  // Cleared before the host fills the proxy, so that a call which succeeds without setting an area
  // is still recognised below as a name that could not be placed.
  proxy->area = MOX_NONE;
  if (!iSymbolics()) {
    ProcessError(true, nullptr, TOLV_VESK_INTERNAL_ERROR, -1, -1, -1, BlockType(), nullptr);
    return false;
  }
  // A name the host cannot place is no symbol of the project: the
  // drawing's mistake, named at its cell.
  if (FAILED(iSymbolics()->FillOperandProxy(&entry, proxy)) || proxy->area == MOX_NONE) {
    CString text;
    SornFormatError(TOLV_INVALID_REFERENCE, 0, text, "s", entry.m_name.GetString());
    ProcessError(true, text, TOLV_INVALID_REFERENCE, row, column, -1, BlockType(), nullptr);
    return false;
  }
  return true;
}

// Builds the symbol text and flags for one reference, records the fix-up at position and returns
// the symbol's value, 0 without a symbol interface. The flags add up: a first reference to an
// instance whose compiler is discrete gets 0x01, 0x02 and 0x10, together 0x13.
std::uint32_t EVesk_Compiler::AddEntryToFixupTable(const HVariableEntry* entry,
                                                   const _OperandProxy* proxy,
                                                   std::uint32_t position, bool first,
                                                   bool second, EUDFBOperandCompiler* compiler) {
  std::uint32_t flags = (first ? 0x01u : 0u) | (second ? 0x04u : 0u);
  CString symbol;
  const CString name = entry ? entry->GetNameWithLocalScope() : CString();
  if (entry && entry->m_varKind == kVarKindFunctionBlockInstance) {
    flags |= 0x02;
    if (compiler)
      flags |= compiler->SpansBothMemoryKinds() ? 0x30u : compiler->IsDiscrete() ? 0x10u : 0x20u;
    symbol = name;
  } else if (EQorCompilerHelper::IsTrueBitReference(proxy)) {
    // The proxy's bit index counts from 1 and the text from 0, with the bracket holding the bit
    // within its 16-bit half: index 18 gives bit 17 and the suffix ~X17.X[01].
    const int bit = proxy->bitIndex - 1;
    symbol.Format("%s~X%d.X[%02d]", name.GetString(), bit, bit >= 16 ? bit - 16 : bit);
  } else {
    symbol = name;
    if (entry) symbol += HVariableEntry::AddressText(entry->m_area, entry->m_offset, entry->m_bit);
  }
  std::uint32_t value = 0;
  if (iSymbolics()) {
    // The owner text is mostly the same from one fix-up to the next: its
    // wide form is made when it changes.
    SymbolicTexts& texts = symbolicTexts();
    const char* owner = entry ? entry->m_ownerText.GetString() : "";
    if (!texts.wideOwner || !(texts.owner == owner)) {
      texts.owner = owner;
      texts.wideOwner = std::make_unique<Bstr>(owner);
    }
    // A symbol's value is asked once a block.
    std::string key = owner;
    // The zero byte keeps owner and symbol apart in the key; without it, owner AB with symbol C
    // would collide with owner A and symbol BC.
    key += '\0';
    key += symbol.GetString();
    const auto known = texts.values.find(key);
    if (known != texts.values.end()) {
      value = known->second;
    } else {
      Bstr text(symbol);
      iSymbolics()->GetSymbolValue(texts.wideOwner->get(), text.get(), &value);
      texts.values.emplace(std::move(key), value);
    }
  }
  // The bit is stored counting from 0, and 0xFF marks a fix-up that names no single bit.
  const std::uint8_t bit = EQorCompilerHelper::IsTrueBitReference(proxy)
                               ? static_cast<std::uint8_t>(proxy->bitIndex - 1)
                               : 0xFF;
  // With output discarded no fix-up is recorded, but the value above is still looked up and
  // returned.
  if (!m_staging.discardOutput) addFixup(entry ? entry->m_symbolicId : 0, position, flags, bit);
  return value;
}

// Returns 1 after reporting a symbol with fewer elements than required. A requirement of 0 or 1
// passes without a lookup, and so does a symbol the host does not know.
int EVesk_Compiler::CheckSymbolicSizeForFBOperand(const HVariableEntry* entry,
                                                  std::uint32_t required, int row, int column) {
  if (!entry || required <= 1) return 0;
  ComPtr<IUnknown> symbol = LookupSymbol(entry->GetNameWithLocalScope());
  if (!symbol) return 0;
  SymbolHolder holder(Query<ITolvSymbolVariable>(symbol.Get(), IID_ITolvSymbolVariable).Get());
  const int available = GetSymbolElementCount(holder);
  // The negative count is tested first, since the cast to unsigned would turn it into a huge
  // number that passes.
  if (available < 0 || static_cast<std::uint32_t>(available) < required) {
    ProcessError(true, nullptr, TOLV_SYM_VAR_TOO_SMALL, row, column, -1, VESK_BLOCK_LADDER, nullptr);
    return 1;
  }
  return 0;
}

// Brings the variable's size and the operand's need to one unit, bits when inBits is set and bytes
// otherwise, and reports an error when the variable is smaller. Each branch that changes available
// must keep inBits in step, as the conversion of needed relies on it.
int EVesk_Compiler::CheckSymbolicSizeForOperand(const HVariableEntry* entry,
                                                const _OperandProxy* proxy,
                                                const HOperandDetails* details, int row,
                                                int column) {
  if (!entry) return 0;
  // Sizes in 64 bits: a large array's size does not wrap into a small one.
  long long available = static_cast<std::uint16_t>(entry->m_size);
  long long count = 1;
  bool fromSymbol = false;
  const CString scoped = entry->GetNameWithLocalScope();
  if (!scoped.IsEmpty() && scoped[scoped.GetLength() - 1] == ']' &&
      entry->m_dataTypeCode != HDT_ARRAY) {
    if (ComPtr<IUnknown> symbol = LookupSymbol(scoped)) {
      auto variable = Query<ITolvSymbolVariable>(symbol.Get(), IID_ITolvSymbolVariable);
      if (variable && variable->QueryIsArray() == S_OK) {
        SymbolHolder holder(variable.Get());
        // For a symbol that is itself an array the element count replaces the declared size. It is
        // scaled to words just below and to bytes later: 10 REAL elements give 10, then 20, then
        // 40.
        available = count = GetSymbolElementCount(holder);
        fromSymbol = true;
      }
    }
    if (entry->m_varKind == kVarKindDoubleWord || entry->m_varKind == kVarKindReal)
      available *= 2;
    if (entry->m_varKind == kVarKindLongReal) available *= 4;
  }
  const bool trueBit = EQorCompilerHelper::IsTrueBitReference(proxy);
  bool inBits = false;
  if (trueBit) {
    // Counts the bits from the referenced one to the end, both included: a 16-bit value with bit
    // index 5 leaves 16 + 1 - 5 = 12, and ten such elements leave 156.
    available = static_cast<long long>(EVarDecDoc::CalcBitSizeOfType(
                    SornConverteVarTypeToeType(entry->m_typeCode))) *
                    count + 1 - proxy->bitIndex;
    inBits = true;
  } else if (entry->m_varKind != kVarKindBool && proxy->bitIndex == 0) {
    // An array's size is its dimensions times the entry's size, with a missing second dimension
    // counted as 1; the last branch instead doubles a size in words to get bytes.
    if (entry->m_dataTypeCode == HDT_ARRAY && entry->m_dimension1 > 0)
      available = static_cast<long long>(entry->m_dimension1) *
                  (entry->m_dimension2 > 0 ? entry->m_dimension2 : 1) * available;
    else if (entry->m_dataTypeCode == HDT_BYTE && entry->m_isUDFBElement)
      ;  // the element's own size
    else if (entry->m_dataTypeCode == HDT_BY_NAME && fromSymbol)
      ;
    else
      available *= 2;
  } else if (proxy->kind == PROXY_OP_BOOL || proxy->kind == PROXY_OP_FUNC_BIT_OR_WORD) {
    inBits = true;
  } else {
    // A bit count is turned into bytes for an operand that is not read as bits, dropping an
    // incomplete byte: 12 bits offer 1 byte.
    available /= 8;
  }
  long long needed = proxy->size;
  const int dt = details ? details->GetDataType() : 0;
  // The need is rounded up where the space was rounded down, so a partial byte still counts: 12
  // bits need 2 bytes.
  if (isSizeInBits(details) && !inBits)
    needed = needed / 8 + (needed % 8 ? 1 : 0);
  else if (!isSizeInBits(details) && inBits && proxy->kind == PROXY_OP_BOOL && dt != DT_BYTE_BITS)
    needed *= 8;
  // When the called block determines the type, a parameter of this kind takes its need from the
  // named type's size, replacing the figure worked out from the proxy.
  if (dt == DT_FROM_CALLED_BLOCK && details && MatrixWalker()) {
    CString typeName;
    if (calledParameterType(details->GetIdentifier(), nullptr, nullptr,
                                                 &typeName) == 36) {
      Bstr wide(typeName);
      needed = GetCSDSize(wide.get());
    }
  }
  if (available < needed)
    ProcessError(true, nullptr, TOLV_SYM_VAR_TOO_SMALL, row, column, -1, VESK_BLOCK_LADDER, nullptr);
  return 0;
}
