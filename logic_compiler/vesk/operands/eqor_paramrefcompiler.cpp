// logic_compiler (library): EQorParamRefCompiler, the resolution of
// parameter-structure reference chains.
#include "vesk/operands/eqor_paramrefcompiler.h"

#include <cstdio>

#include "base/ebin_ids.h"
#include "vesk/evesk_compiler.h"
#include "vesk/evesk_compiler_internal.h"
#include "vesk/report/evesk_report_helpers.h"

using namespace logic_compiler::vesk;
using namespace logic_compiler::ebin_ids::selectors;

namespace {

// A chain longer than this names no real structure nesting; it is refused.
constexpr std::size_t kMaxChainLinks = 32;

// What a proxy tells of one link's member. typeText is the name by which structure sizes are
// looked up, and structureText is kept only for a last member that is a structure.
struct MemberInfo {
  std::int32_t dataType = 0;
  std::int32_t count = 0;
  CString name;
  CString typeText;
  CString structureText;
};

// Only GetMemberInfo decides the result. The type texts are optional: when they cannot be had they
// stay empty and the member still counts as found.
bool AskMember(ITolvFBInstanceProxy* proxy, const _tagPARAM_STRUCT_REF_ENTRY& e, MemberInfo& m) {
  BSTR name = nullptr;
  if (!proxy || FAILED(proxy->GetMemberInfo(e.kind, e.id, &m.dataType, &m.count, &name))) {
    // A failed call may still have handed out a string, so it is freed on this path too.
    if (name) SysFreeString(name);
    return false;
  }
  m.name = TakeBstr(name).c_str();
  BSTR type = nullptr, structure = nullptr;
  if (SUCCEEDED(proxy->GetMemberTypeTexts(e.kind, e.id, &type, &structure))) {
    m.typeText = TakeBstr(type).c_str();
    m.structureText = TakeBstr(structure).c_str();
  } else {
    if (type) SysFreeString(type);
    if (structure) SysFreeString(structure);
  }
  return true;
}

}  // namespace

// Both texts come from the last link resolved by GetParamOffsetInfo, so the answer has meaning
// only after that call has succeeded.
CString EQorParamRefCompiler::GetParamExtraInfo() const {
  return m_parameterType == VESK_PARAM_STRUCT ? m_structureExtra : m_typeName;
}

// Walks the chain from its root. Each link before the last must be a structure and adds its place
// to the nested sums; the last link supplies selector, offset and mask, to which the sums and then
// its element are added. The out parameters are written only on success, whereas fields such as
// m_rootPassBy may already have changed when a later link is refused.
long EQorParamRefCompiler::GetParamOffsetInfo(const std::vector<_tagPARAM_STRUCT_REF_ENTRY>& list,
                                              unsigned char& selectorOut,
                                              std::uint32_t& offsetOut, unsigned char& maskOut,
                                              bool* directOut) {
  if (list.empty() || list.size() > kMaxChainLinks) return TOLV_INVALID_REFERENCE;
  unsigned char selector = kSelectorNone;
  std::uint32_t offset = 0xFFFFFFFFu;
  unsigned char mask = 0;
  bool direct = true;
  // Two sums are kept because the last member's selector, known only at the chain's end, decides
  // whether bits or bytes apply.
  long long nestedBits = 0, nestedBytes = 0;
  unsigned char passBy = 2;
  bool tolerant = false;
  ITolvDocument* document = m_owner->iDoc();
  for (std::size_t i = 0; i < list.size(); ++i) {
    const _tagPARAM_STRUCT_REF_ENTRY& e = list[i];
    const bool last = i + 1 == list.size();
    FBProxyFromUDFBType holder(e.structureType, document);
    ITolvFBInstanceProxy* proxy = holder.Get();
    if (!proxy) return TOLV_INVALID_REFERENCE;
    MemberInfo m;
    if (!AskMember(proxy, e, m) || (!last && m.dataType != DT_STRUCTURE))
      return TOLV_INVALID_REFERENCE;
    if (i == 0) {
      // The result is not checked: if the call leaves passBy alone, the preset 2 holds and the
      // chain is treated as tolerant.
      proxy->GetPassBy(e.kind, e.id, &passBy);
      m_rootPassBy = passBy;
      if (passBy == 2 || passBy == 3 || passBy == 4) {
        tolerant = true;
        // -1 means that no offset is known yet, as opposed to a known offset of 0.
        nestedBits = nestedBytes = -1;
      }
      if (passBy == 3) direct = false;
    } else if (const long refused = CheckLinkAccess(e, proxy, m.name, passBy, direct)) {
      return refused;
    }
    if (!last) {
      if (GetOffsetsForNestedStructure(e, proxy, e.structureType, m.name, tolerant, nestedBits,
                                       nestedBytes))
        return TOLV_INVALID_REFERENCE;
      continue;
    }
    if (!IsValidExtendedParameterRef(m.dataType, proxy, e))
      return TOLV_12579_EXTENDED_PARAM_REF_TO_MULTISEG_STRUCT;
    ITolvSymbolics* symbolics = m_owner->iSymbolics();
    // This location is relative to the structure that holds the last member, which is why the
    // offsets of the links before it are still to be added.
    Bstr owner(e.structureType), member(m.name);
    if (!symbolics ||
        FAILED(symbolics->GetParameterLocation(owner.get(), member.get(), &selector, &offset, &mask)))
      return TOLV_INVALID_REFERENCE;
    m_elementCount = m.count;
    m_elementIndex = e.elementIndex;
    m_dataType = m.dataType;
    m_parameterType = convertOperandTypeToVeskType(static_cast<short>(m.dataType));
    m_memberName = m.name;
    m_typeName = m.typeText;
    if (m_parameterType == VESK_PARAM_STRUCT) m_structureExtra = m.structureText;
    m_bitField = m_parameterType == VESK_PARAM_BIT && selector == kSelectorInstanceBytes;
    // The test for above 0 leaves out both a zero sum and the -1 of an unknown one. In bytes,
    // links at 4 and 8 before a member at 2 give 2 + 12 = 14.
    if (selector == kSelectorInstance) {
      if (nestedBits > 0) SornAdvanceOffsetAndBitMask(offset, mask, static_cast<int>(nestedBits), true);
      // Cleared only after the advance, which needs the mask to move by bits; a member that is no
      // bit has no use for it.
      if (m_parameterType != VESK_PARAM_BIT) mask = 0;
    } else if (nestedBytes > 0) {
      offset += static_cast<std::uint32_t>(nestedBytes);
    }
    AdvanceToElement(e.elementIndex, offset, mask);
  }
  selectorOut = selector;
  offsetOut = offset;
  maskOut = mask;
  if (directOut) *directOut = direct;
  return 0;
}

// A link after the chain's first: refused (a TOLV_ code) when its member is
// private and may not be reached from here; clears `direct` when the member
// is not addressed directly. `passBy` is the chain's passing mode so far.
long EQorParamRefCompiler::CheckLinkAccess(const _tagPARAM_STRUCT_REF_ENTRY& e,
                                           ITolvFBInstanceProxy* proxy, const CString& name,
                                           unsigned char& passBy, bool& direct) {
  ITolvDocument* document = m_owner->iDoc();
  bool askDirect = true;
  std::int32_t answer = 0;
  // Mode 4 applies to one link only: passBy is set to 2 below, and being a reference it sends the
  // chain's later links through the ordinary check.
  if (passBy == 4) {
    std::int32_t instance = 0;
    proxy->QueryInstance(&instance);
    if (instance == 0) {
      if (e.kind == 0) return TOLV_UDFB_NO_PRIVATE_INSTANCE_ACCESS;
    } else if (FAILED(proxy->IsMemberPublic(e.kind, e.id, &answer)) || answer == 0) {
      return TOLV_UDFB_NO_PRIVATE_INSTANCE_ACCESS;
    }
    passBy = 2;
    askDirect = false;
  } else if (FAILED(proxy->IsMemberPublic(e.kind, e.id, &answer)) || answer == 0) {
    // The setting is asked once and kept for later links; a negative answer counts as 0.
    if (!m_privateAsked) {
      m_privateAsked = true;
      m_privateSetting = m_owner->StrictPrivateAccess() < 0 ? 0 : m_owner->StrictPrivateAccess();
    }
    // Stays 0 when there is no document, and the private member is then refused.
    std::int32_t count = 0;
    if (document) {
      Bstr type(e.structureType), member(name);
      document->GetInstanceCount(type.get(), member.get(), &count);
    }
    // All three conditions must hold. A count of 1 is enough only for kind 0; any other kind needs
    // at least 2.
    const bool accepted = SUCCEEDED(proxy->QueryPrivateAccess(e.kind, e.id)) &&
                          m_privateSetting == 0 && (count > 1 || (count == 1 && e.kind == 0));
    if (!accepted) return TOLV_UDFB_NO_PRIVATE_INSTANCE_ACCESS;
  }
  if (askDirect) {
    std::int32_t isDirect = 0;
    // The flag is only ever cleared here, so one link not addressed directly marks the whole
    // chain.
    if (FAILED(proxy->IsAddressedDirectly(e.kind, e.id, &isDirect)) || isDirect == 0)
      direct = false;
  }
  return 0;
}

// The width in bytes of the member last resolved, or 0 for a type without a known size. A table
// size of 255 means that the type's name must be asked for its size, and a size of 0, a bit, is
// widened to one byte.
std::uint32_t EQorParamRefCompiler::GetMemberWidth() const {
  if (m_dataType == DT_STRUCTURE) {
    Bstr type(m_typeName);
    return m_owner->GetCSDSize(type.get());
  }
  unsigned char size = 0;
  if (!getParamTypeInBytes(m_parameterType, size)) return 0;
  if (size == 255) {
    Bstr type(m_typeName);
    return m_owner->GetCSDSize(type.get());
  }
  return size == 0 ? 1 : size;
}

// Moves the place of the last link's member on to its element
// `elementIndex` (from 1) of the member's parameter type.
void EQorParamRefCompiler::AdvanceToElement(int elementIndex, std::uint32_t& offset,
                                            unsigned char& mask) {
  // Widened before the multiplication below. Element 1, and any index below it, leaves the place
  // as it is.
  const long long steps = static_cast<long long>(elementIndex) - 1;
  if (steps <= 0) return;
  unsigned char size = 0;
  getParamTypeInBytes(m_parameterType, size);
  // A size of 0 marks a type counted in bits, so offset and mask have to move together.
  if (size == 0) {
    SornAdvanceOffsetAndBitMask(offset, mask, static_cast<int>(steps), true);
  } else {
    long long bytes = size;
    if (size == 255) {
      Bstr type(m_typeName);
      bytes = m_owner->GetCSDSize(type.get());
    }
    long long add = steps * bytes;
    // In a ladder block the index of these types advances by less than a whole value. With a DINT
    // of 4 bytes, elementIndex 3 gives 2 * 4 / 2 = 4 bytes, the second DINT. GetFullParamName
    // divides the same way and must stay in step.
    if (m_owner->BlockType() == VESK_BLOCK_LADDER) {
      if (m_parameterType == VESK_PARAM_DWORD || m_parameterType == VESK_PARAM_DINT ||
          m_parameterType == VESK_PARAM_REAL)
        add /= 2;
      if (m_parameterType == VESK_PARAM_LREAL) add /= 4;
    }
    offset += static_cast<std::uint32_t>(add);
  }
}

// Adds one link's place to both running sums: first the member's offset in its owner, then the
// whole structures that precede the chosen element.
long EQorParamRefCompiler::GetOffsetsForNestedStructure(const _tagPARAM_STRUCT_REF_ENTRY& e,
                                                        ITolvFBInstanceProxy* proxy,
                                                        const CString& owner,
                                                        const CString& member, bool tolerant,
                                                        long long& bits, long long& bytes) {
  ITolvSymbolics* symbolics = m_owner->iSymbolics();
  if (!symbolics) return TOLV_INVALID_REFERENCE;
  std::int32_t b = -1, B = -1;
  Bstr o(owner), m(member);
  const HRESULT hr = symbolics->GetMemberOffsets(o.get(), m.get(), &b, &B);
  // A negative offset adds nothing, and the first known one replaces the -1 instead of being added
  // to it: -1, then 4, then 8 gives 12, not 11.
  auto add = [](long long& acc, std::int32_t v) {
    if (v < 0) return;
    acc = acc == -1 ? v : acc + v;
  };
  add(bits, b);
  add(bytes, B);
  // A tolerant chain goes on with whatever offsets did arrive.
  if (FAILED(hr) && !tolerant) return TOLV_INVALID_REFERENCE;
  if (e.elementIndex > 1) {
    MemberInfo info;
    AskMember(proxy, e, info);
    std::uint32_t sizeBits = 0, sizeBytes = 0;
    Bstr type(info.typeText);
    symbolics->GetStructureSizes(type.get(), &sizeBits, &sizeBytes);
    // Element 3 of a structure of 10 bytes lies 2 * 10 = 20 bytes further on.
    const long long steps = e.elementIndex - 1;
    if (bits != -1) bits += steps * sizeBits;
    if (bytes != -1) bytes += steps * sizeBytes;
    if (tolerant) {
      // A structure without a size in this unit makes the sum unknown again, so the caller adds
      // nothing from it unless a later link brings an offset.
      if (sizeBits == 0) bits = -1;
      else if (bits == -1) bits = 0;
      if (sizeBytes == 0) bytes = -1;
      else if (bytes == -1) bytes = 0;
    }
  }
  return 0;
}

// Types other than structures pass at once. A structure must lie wholly in one segment to be
// referred to as a whole.
bool EQorParamRefCompiler::IsValidExtendedParameterRef(int dataType, ITolvFBInstanceProxy* proxy,
                                                       const _tagPARAM_STRUCT_REF_ENTRY& e) {
  if (dataType != DT_STRUCTURE) return true;
  MemberInfo m;
  if (!AskMember(proxy, e, m)) return false;
  std::uint32_t bits = 0, bytes = 0;
  if (ITolvSymbolics* symbolics = m_owner->iSymbolics()) {
    Bstr type(m.typeText);
    symbolics->GetStructureSizes(type.get(), &bits, &bytes);
  }
  // Exactly one size may be non-zero: 0 bits and 12 bytes pass, 3 bits and 12 bytes do not.
  // Without symbolics both stay 0 and the reference is refused.
  if ((bits != 0) == (bytes != 0)) return false;
  // The type's instance proxy takes a whole structure as one segment when
  // it is no function-block instance (the instance query answers non-zero):
  // the instance data of a function block is never one plain segment, just
  // as it has no size of its own for SIZEOF.
  FBProxyFromUDFBType typeProxy(m.typeText, m_owner->iDoc());
  if (ITolvFBInstanceProxy* p = typeProxy.Get()) {
    std::int32_t answer = 0;
    if (FAILED(p->QueryInstance(&answer)) || answer == 0) return false;
  }
  return true;
}

// Builds the dotted name of the chain. A link that cannot be resolved ends the text, which keeps
// the names found before it.
void EQorParamRefCompiler::GetFullParamName(const std::vector<_tagPARAM_STRUCT_REF_ENTRY>& list,
                                            CString& text) {
  text.Empty();
  for (std::size_t i = 0; i < list.size() && i < kMaxChainLinks; ++i) {
    const _tagPARAM_STRUCT_REF_ENTRY& e = list[i];
    FBProxyFromUDFBType holder(e.structureType, m_owner->iDoc());
    MemberInfo m;
    if (!AskMember(holder.Get(), e, m) || m.name.IsEmpty()) return;
    if (i) text += ".";
    text += m.name;
    if (e.elementIndex > 1) {
      // Shown from 0, and the first element gets no index at all: elementIndex 3 reads [002], but
      // for a DINT in a ladder block 2 / 2 gives [001].
      int shown = e.elementIndex - 1;
      if (m_owner->BlockType() == VESK_BLOCK_LADDER) {
        if (m.dataType == DT_DINT || m.dataType == DT_DWORD || m.dataType == DT_REAL) shown /= 2;
        if (m.dataType == DT_LREAL) shown /= 4;
      }
      char index[24];
      std::snprintf(index, sizeof index, "[%03d]", shown);
      text += index;
    }
  }
}
