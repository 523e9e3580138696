// logic_compiler (library): the compound operands of the newer family (an
// array element with a constant or variable index, a structure member, a
// chain of them, a bit of any), one answer for both roads: a ladder cell
// (processOperandComplex) and an IL operand or call argument
// (processILVariableIndexed*Operand). Each road reads its own operand
// (its element and member references, or its IL operand) into the steps
// below and writes what they answer through one frame:
//
//   [11|12 size]                       the size reference a measuring pin wants
//   0C L 80 ( 0C L kind <steps> width 0D ) bit 0D   a bit of the operand
//   0C L kind <steps> width 0D                      the element or member
//
// where an element's steps are its element size and last index (4 bytes
// each), the base, the index type and the index (a constant of the index's
// width or a variable), and a member's the base, its byte offset (4) and
// the bit of a BOOL member (1 for any other). The whole operand is staged
// and reaches the code in one write, or not at all (refused, or too large
// for the 257-byte buffer).
// Layer: library (logic_compiler), vesk/operands/.
#pragma once

#include <cstdint>
#include <optional>

#include "sorn/hvariable_ref.h"
#include "vesk/operands/evesk_operandstaging.h"

class EVesk_Compiler;
class EILOperand;

namespace logic_compiler::vesk {

// The head of an element's group.
struct ElementStep {
  std::uint8_t group = OperandGroup::kArrayElement;  // bits: kBitArrayElement
  std::uint32_t elementSize = 0;  // in bits for BOOL elements, else bytes
  std::uint32_t lastIndex = 0;    // the first dimension's last index
  long long last = -1;            // the same, -1 for an array of none
};
ElementStep ResolveElementStep(bool bitElements, std::uint32_t elementSize,
                               std::uint32_t firstDimension);

// The number of indices of a chain against its innermost array's
// dimensions: 0, or the refusal (too few 12603, too many 12602).
long IndexCountRefusal(int dimensions, int indices);
// The same of an IL indexed operand (its chain of array bases; 0 when it
// asks no index check): an operand's own refusal, which comes before any
// typing of the place it goes to, on both roads.
long ILIndexCountRefusal(const EILOperand* operand);

// A constant index read as its index type reads it (INT and DINT signed,
// UINT not; a value wider than the type whole, never cut), the width it
// takes in the code (2, or 4 for a DINT) and its refusal: out of range
// 13001 (below 0 as much as past the last index), an index of no index
// type 12600.
struct IndexStep {
  long refusal = 0;
  long long value = 0;
  int width = 0;
};
IndexStep ResolveConstantIndex(std::uint8_t indexType, std::uint64_t data, long long last);

// A member's place after its base: its byte offset and the bit byte (a
// BOOL member's bit mask, 1 for any other).
struct MemberStep {
  std::uint32_t offset = 0;
  std::uint8_t bit = 1;
};
inline MemberStep ResolveMemberStep(std::uint32_t offset, bool boolMember, std::uint8_t mask) {
  return {offset, boolMember ? mask : static_cast<std::uint8_t>(1)};
}

// The size reference ahead of an operand whose pin measures it (COPY_MEM's
// IN): 11 and the size of a BOOL operand, 12 and the bytes of any other.
struct SizeReference {
  bool wanted = false;
  bool boolOperand = false;
  std::uint32_t size = 0;
};

// The frame of one element or member: the size reference, the staging
// buffer (unless the operand is the base of an outer one, staged already,
// or output is discarded), the bit group around the operand's own group.
class CompoundFrame {
 public:
  // bit: the bit group's byte (bit n of the operand is n + 1), 0 for none.
  CompoundFrame(EVesk_Compiler& c, std::uint8_t group, std::uint8_t bit,
                const SizeReference& size);
  CompoundFrame(const CompoundFrame&) = delete;
  CompoundFrame& operator=(const CompoundFrame&) = delete;
  // Writes the steps of an element's head, of a constant index, of a
  // member's place.
  void WriteElementHead(const ElementStep& step);
  void WriteIndexType(std::uint8_t indexType);
  void WriteConstantIndex(const IndexStep& step);
  void WriteMember(const MemberStep& step);
  // Closes the group with width, the bit group with 1, and hands what this
  // frame staged to the code: nothing of a refused operand (failed, or an
  // error reported since the frame opened). False when the operand did not
  // fit, which its road reports at its place (12604); the base of an
  // outer operand (staged there) is true: the outer frame tells.
  bool Finish(std::uint32_t width, bool failed);

 private:
  EVesk_Compiler& c_;
  std::uint8_t bit_;
  unsigned errorsBefore_;
  // Made in this order and closed in the reverse.
  std::optional<OperandStagingBuffer> staging_;
  std::optional<OperandGroupWriter> bitGroup_;
  std::optional<OperandGroupWriter> group_;
};

// ---- references to the block's own parameters ------------------------------------
//
// A parameter named alone or by a bit (Pw, Pw.3) and a member chain of a
// structured parameter (Cfg.speed, Cfg.range.high, Cfg.flags.3,
// Cfg.temps[2], Cfg.axes[1].high) are written by one writer for both
// roads: a ladder cell (processOperandPSBParam, processOperandPSBStructure)
// and an IL operand or call argument (processILParameter,
// processExtendedILParameter). Each road reads its operand (the cell's
// chain or the IL's extended entry, both resolved by
// EQorParamRefCompiler), says whether its place takes a BOOL, and reports
// a refusal at its own place.

// The form byte of a reference that is not indirect: a bit reference (08)
// for a bit of the operand or at a place that takes a BOOL, else a word
// reference (09).
inline std::uint8_t ReferenceForm(bool bit, bool boolPlace) {
  return bit || boolPlace ? 0x08 : 0x09;
}

// A member chain as its resolver placed it: the segment of its root, the
// member's byte offset, its mask (a BOOL member's bit; 0 for none), its
// width in bytes (0 when the resolver gives none), whether it is a BOOL
// member, and the entry of the input parameter its element select names
// (-1: the chain's root is no input, and the member is written at its
// place).
struct ParameterChain {
  std::uint8_t selector = 0;
  std::uint32_t offset = 0;
  std::uint8_t mask = 0;
  std::uint32_t memberWidth = 0;
  bool bitMember = false;
  int parameter = -1;
};

// The size reference of a member chain at a pin that measures it (wanted):
// the member's own, as a member of a structure variable's is (a BOOL
// member 11 and 1 bit, any other 12 and its bytes), never the size of the
// structure the chain starts from.
inline SizeReference ParameterChainSize(const ParameterChain& chain, bool wanted) {
  SizeReference r;
  r.wanted = wanted;
  r.boolOperand = chain.bitMember;
  r.size = chain.bitMember ? 1u : chain.memberWidth;
  return r;
}

// Whether the host resolves a member chain: 0, or the refusal of one it
// cannot (13040 no such member or a subscript past the last, 13072 a
// private member, 12579): what every place refuses, a size query too,
// before it measures the chain.
long ParameterChainRefusal(EVesk_Compiler& c, const HParamStructRef& chain);

// The longest a chain's bytes get (a size reference and an element select
// in a bit group).
inline constexpr std::uint32_t kParameterChainBytes = 46;

// The bytes of a member chain at a place, into out (kParameterChainBytes):
// the size reference a measuring pin wants (ParameterChainSize), then the
// member: at its place (form, segment, offset, the
// mask of a bit form) or as an element select of its input parameter
// (ElementSelectBytes). A bit of the member (bit >= 0) counts on from the
// member's first byte and is one bit wide; the member itself is as wide as
// its own type (its width, else placeWidth). The count written.
std::uint32_t ParameterChainBytes(BYTE* out, const ParameterChain& chain, std::uint8_t form,
                                  int bit, std::uint16_t placeWidth, const SizeReference& size);

// The element select of a member of input parameter `parameter`:
// 0C 0E 82 09 02 p, the byte offset (4), the mask (FF for none), the width
// (2), 00 00, 0D; a bit of it (bitNumber: the bit + 1, 0 or -1 for none)
// wrapped in the bit group 0C L 80 ( ... ) bit width 00 00 0D.
std::uint32_t ElementSelectBytes(BYTE* out, std::uint8_t parameter, std::uint16_t width,
                                 std::uint32_t offset, std::uint8_t mask, int bitNumber);

}  // namespace logic_compiler::vesk
