// logic_compiler (library): the place of an operand, one answer for every
// road of the newer family that writes a variable's place (a ladder cell's
// simple operand, the base of an element or member, an IL operand and call
// argument): the segment selector (a function block's instance, the first-
// scan bit, a caller's diagnostic selector; a function block's instance is
// at its memory's), the byte offset and bit mask
// in bit or word memory, the reference type of the general form, the
// operands that cannot be written (a bit or value in bit memory that does
// not start a byte, an indirect bit or one outside word memory, memory no
// selector names) and the last unit an operand reaches in the highest-used map.
// Layer: library (logic_compiler), vesk/operands/.
#pragma once

#include <cstdint>
#include <string>

#include "base/ebin_ids.h"
#include "data/ladder.h"
#include "sorn/hvariable.h"
#include "sorn/moxproxy.h"
#include "sorn/tolv_errors.h"
#include "vesk/evesk_compiler.h"
#include "vesk/evesk_compiler_internal.h"
#include "vesk/operands/eqor_compilerhelper.h"
#include "vesk/operands/evesk_operandplace_compound.h"
#include "vesktypes/evesk_symbolsizes.h"

namespace logic_compiler::vesk {

// What a road knows of an operand besides its proxy.
struct OperandPlaceQuery {
  // The declaration the operand's index names (the first-scan bit's
  // name); null when there is none.
  const HVariableEntry* declared = nullptr;
  // The operand is read as one bit: its mask follows the offset.
  bool bit = false;
  // The selector the caller has taken already (OperandSelector, or a
  // diagnostic or alarm contact's); 0xFF: the area's or instance's.
  unsigned char selector = 0xFF;
};

// The answer: either a refusal (a message number) or the place.
struct OperandPlace {
  long refusal = 0;
  unsigned char selector = 0xFF;
  // The reference type byte of the general form (bit, word, indirect).
  unsigned char form = 0x09;
  bool bitArea = false;     // the place counts bits (bit memory, the first-scan bit)
  bool firstScan = false;   // the first-scan bit (%S 121 or 8 named FST_EXE)
  bool maskFollows = false; // a mask byte follows the offset
  std::uint32_t offset = 0; // the byte offset (a symbolic area's is its fix-up's)
  std::uint8_t mask = 0;
};

// The bits a declaration spans from its first unit, in bit memory
// (bitArea) or word memory: every element of an array (a BOOL's one bit,
// a BYTE's word in word memory; the entry's size counts an array's
// bytes), a structure's or an instance's words, a BOOL's bit; 0 for
// another single value, which is as wide as its place reads it.
std::uint64_t DeclaredReachBits(const HVariableEntry& entry, bool bitArea);

// The last unit (1-based) an operand at proxy reaches with bits bits
// (at least one) from its first unit: a bit of a value counts from the
// unit that holds the bit, an indirect operand reaches its pointer (two
// words of %W). -1 when nothing is recorded: a BOOL bit field (placed by
// its fix-up), no place, more than 32 bits of reference.
std::int64_t OperandReachLast(const _OperandProxy& proxy, bool bitArea, std::uint64_t bits);

// The last reference of a memory area: a reference runs from 1 to 65535.
inline constexpr std::int64_t kLastReference = 65535;
// Why an operand at proxy with bits bits cannot be written: 13434 (the
// address out of range, as a description's address past 65535 is) when
// its last unit (counted as OperandReachLast counts it) lies past the
// area's last reference: a value whose first unit is in range and whose
// bytes run past it, an array or table ending past it. 0 for every other
// operand, and for the host's symbolic areas (their offsets are the
// host's fix-ups, no references). last is set to the last unit (past the
// area's end when refused; else OperandReachLast's, -1 when nothing is
// recorded). Both roads ask it as they record the reach.
long OperandReachRefusal(const _OperandProxy& proxy, bool bitArea, std::uint64_t bits,
                         std::int64_t& last);
// The units an operand reaches, as a refusal names them: "%R65535 to
// %R65536".
std::string OperandReachText(const _OperandProxy& proxy, std::int64_t last);

// The word memory an indirect operand may point through (%AI, %AQ, %R,
// %L, %P, %W): the controller's pointer form reads no other area.
inline constexpr std::uint32_t kIndirectAreas = 0x08C0002Cu;

// The refusal of an indirect operand in area (a parameter of the block's
// among them): 13039 outside word memory, else 0. Every road asks it.
inline long IndirectAreaRefusal(bool indirect, std::uint32_t area) {
  return indirect && !(area & kIndirectAreas) ? static_cast<long>(TOLV_INVALID_INDIRECT_REFERENCE) : 0;
}

// The refusal of an indirect operand at a place that takes a bit (a
// contact, a BOOL operator, a BOOL pin of a box or a called block): it
// has no bit form (13034), whatever its pointer's area; elsewhere the
// area's rule (13039). 0 when it passes. Every road asks it, in this order.
inline long IndirectPlaceRefusal(bool indirect, std::uint32_t area, bool bitPlace) {
  if (!indirect) return 0;
  return bitPlace ? TOLV_INDIRECT_NOT_ALLOWED : IndirectAreaRefusal(true, area);
}

// Whether an indirect operand through %W warns: its pointer is read as a
// double word there, so a declaration of any other type (or none) is
// likely a mistake. The compile goes on.
inline bool IndirectThroughWordWarns(const _OperandProxy& proxy, const HVariableEntry* declared) {
  return proxy.indirect && proxy.area == MOX_W &&
         (!declared || declared->m_dataTypeCode != HDT_DWORD);
}

// Inline: every operand of both roads asks it.
// Marks a BOOL bit field (a BOOL of the 0x80000000 area) in proxy: bit
// index -1. Both roads mark it before anything reads the proxy.
inline void MarkBitField(_OperandProxy& proxy, const HVariableEntry* entry) {
  EQorCompilerHelper::AdjustProxyForBitFieldBOOL(&proxy, entry);
}

// Whether a ladder element of kind reads or writes one bit of its
// operand, wherever the operand lies: a contact or coil of every kind but
// the diagnostic and alarm contacts (their operand is a word with its own
// auxiliary byte) and the continuation ones (no operand). Its place
// carries the bit's mask in word memory too (a BOOL there, or a word's
// first bit), as a BOOL operand of the IL's does.
inline bool CellReadsOneBit(int kind) {
  return (kind >= LADDER_CONTACT_NO && kind <= LADDER_CONTACT_NTRANS) ||
         kind == LADDER_CONTACT_IEC_TRANS || kind == LADDER_CONTACT_IEC_NTRANS ||
         (kind >= LADDER_COIL_NO && kind <= LADDER_COIL_NTRANS) || kind == LADDER_COIL_IEC_TRANS ||
         kind == LADDER_COIL_IEC_NTRANS;
}

// The selector of an operand at area. A declared function block's
// instance named as an operand (a set function block's instance, a
// structure pin's value) is one reference at its memory's selector on
// every road, located or symbolic (its place then one fix-up).
inline unsigned char OperandSelector(MoxMemoryRangeEnum area) {
  return getSegSelector(area);
}

// The place of the operand at proxy (filled by its road; a bit field
// marked). The first-scan bit's offset becomes 1 in proxy. With a refusal
// the place is still computed, and nothing of it may be written.
inline OperandPlace ResolveOperandPlace(_OperandProxy& proxy, const OperandPlaceQuery& query) {
  OperandPlace r;
  const auto area = static_cast<std::uint32_t>(proxy.area);
  // Memory no selector names (%SYS, %GA to %GE, no area or more than one):
  // the code cannot address it.
  r.selector = query.selector != ebin_ids::selectors::kSelectorNone ? query.selector
                                                : OperandSelector(proxy.area);
  if (r.selector == ebin_ids::selectors::kSelectorNone) {
    r.refusal = TOLV_INVALID_REFERENCE;
    return r;
  }
  // The first-scan bit: %S 121 (or 8) declared as FST_EXE is bit 1 of its
  // own segment.
  if (proxy.area == MOX_S && (proxy.value == 121 || proxy.value == 8) && query.declared &&
      query.declared->m_name == "FST_EXE") {
    r.selector = ebin_ids::selectors::kSelectorFirstScan;
    r.firstScan = true;
    proxy.value = 1;
  }
  r.bitArea = r.firstScan || IsBitMemoryArea(proxy.area);
  const int b = proxy.bitIndex;
  const bool bitField = b == -1;
  const bool bit = query.bit || bitField;
  const bool symbolic = (area & kSymbolicAreas) != 0;
  r.maskFollows = bit;
  // (The form of every road: ReferenceForm, as a ladder cell's and an
  // element's base, typed by its own declaration, take it.)
  r.form = proxy.indirect ? (proxy.area == MOX_W ? VESK_REF_INDIRECT_W : VESK_REF_INDIRECT)
                          : ReferenceForm(false, bit);

  // Offset and mask. Offsets are 1-based; 0 (no place) is taken as the first.
  const std::uint32_t reference = static_cast<std::uint32_t>(proxy.value);
  const std::uint32_t from = reference > 0 ? reference - 1 : 0;
  if (bitField) {
    // A BOOL bit field: its fix-up places it (mask 0 until then).
    r.offset = reference;
  } else if (r.bitArea && (b <= 0 || !symbolic)) {
    // Bit memory counts bits: a bit of a value counts on from the value's
    // own first bit.
    if (bit)
      EQorCompilerHelper::BitReferenceToByteAndMask(from, b, r.offset, r.mask);
    else
      r.offset = from / 8;
  } else {
    // Word memory counts words (diagnostic memory keeps them; a wire's
    // offset is its byte); a bit of a word counts from its first byte.
    const bool wire = proxy.area == MOX_WIRE;
    if (bit && b > 0) {
      const std::uint64_t base = wire ? 8ull * reference : 16ull * from;
      EQorCompilerHelper::BitReferenceToByteAndMask(static_cast<std::uint32_t>(base), b, r.offset,
                                                    r.mask);
    } else {
      r.offset = wire ? reference
                 : isDiagnosticMemory(r.selector) ? from
                                                                  : 2 * from;
      if (bit) r.mask = 1;
    }
  }

  // What cannot be written. A parameter's value is the parameter's
  // reference, not a place in memory: its bit is counted in the parameter.
  const bool placed = r.bitArea && !symbolic && proxy.area != MOX_PARAM && !r.firstScan;
  if (const long indirect = IndirectPlaceRefusal(proxy.indirect, area, bit || b > 0)) {
    // An indirect operand has no bit form (it would be read as the byte it
    // points to); a pointer is read through word memory only.
    r.refusal = indirect;
  } else if (placed && !BitBaseStartsByte(proxy.value) && (b > 0 || (!bit && !proxy.indirect))) {
    // A bit of a value in bit memory counts from its byte's first bit in
    // the code and from the value's own bit by its name, and a value of a
    // byte or more is read from the byte that holds its first bit: the two
    // agree only on a value that starts a byte.
    r.refusal = TOLV_MUST_BE_BYTE_ALIGNED;
  }
  return r;
}

}  // namespace logic_compiler::vesk
