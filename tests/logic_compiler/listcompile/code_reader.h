// code_reader.h - a reader of the older family's code of the tests' own,
// written from the layout tables of both generations (not the library's
// decoder): the base tables of the two address spaces, an address back to
// its area and reference, and the code area of a block file read record
// by record. The records' order and their operands' kinds come from the
// recording encoder's log (listwalker_fixture.h); every address and
// constant is read from the code bytes.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "listcompile/listwalker_fixture.h"

namespace code_reader {

using lw_test::Bytes;

struct AreaBase {
  MoxMemoryRangeEnum area;
  std::uint32_t bit3, bit2, word3, word2;  // 0: none
};
// The base tables of both generations' two address spaces.
const AreaBase kBases[] = {
    {MOX_I, 0x80000, 0x000, 0x80000, 0x8010}, {MOX_Q, 0x90000, 0x200, 0x90000, 0x8050},
    {MOX_AI, 0, 0, 0x10000, 0x5410},          {MOX_AQ, 0, 0, 0x20000, 0x5010},
    {MOX_M, 0xA0000, 0x400, 0xA0000, 0x8090}, {MOX_R, 0, 0, 0x00000, 0x0010},
    {MOX_G, 0xC0000, 0x900, 0xC0000, 0x8130}, {MOX_T, 0xB0000, 0x800, 0xB0000, 0x8110},
    {MOX_S, 0xD0180, 0xF80, 0xD0030, 0x8200}, {MOX_SA, 0xD0000, 0xE00, 0xD0000, 0x81D0},
    {MOX_SB, 0xD0080, 0xE80, 0xD0010, 0x81E0}, {MOX_SC, 0xD0100, 0xF00, 0xD0020, 0x81F0},
};
constexpr std::uint32_t kConstBase3 = 0x100000, kConstBase2 = 0x10000;

inline bool IsRegisterArea(MoxMemoryRangeEnum a) { return a == MOX_R || a == MOX_AI || a == MOX_AQ; }

// One operand the code addresses: its area, first unit (reference) and, for
// a constant, its value.
struct Addressed {
  MoxMemoryRangeEnum area = MOX_NONE;
  std::uint32_t ref = 0;
  bool bit = false;  // addressed as a bit
  std::int32_t constant = 0;
};

// The area of an address: the highest base at or below it.
inline Addressed DecodeAddress(std::uint32_t a, bool generation3, bool bit) {
  Addressed d;
  d.bit = bit;
  const std::uint32_t constants = generation3 ? kConstBase3 : kConstBase2;
  if (!bit && a >= constants) {
    d.area = MOX_CONST;
    d.constant = static_cast<std::int32_t>(a - constants);
    return d;
  }
  std::uint32_t best = 0;
  for (const AreaBase& b : kBases) {
    const std::uint32_t base = bit ? (generation3 ? b.bit3 : b.bit2)
                                   : (generation3 ? b.word3 : b.word2);
    const bool has = bit ? (b.area != MOX_AI && b.area != MOX_AQ && b.area != MOX_R)
                         : true;
    if (!has || base > a || (d.area != MOX_NONE && base < best)) continue;
    best = base;
    d.area = b.area;
  }
  if (d.area == MOX_NONE) return d;
  const std::uint32_t off = a - best;
  d.ref = bit ? off + 1 : IsRegisterArea(d.area) ? off / 2 + 1 : 8 * off + 1;
  return d;
}

// A record of the code: the instruction's id and its operands as addressed.
struct Record {
  MoxInstrId id = -1;  // -1: a hint
  std::vector<Addressed> ops;
};

// The kind of each operand of a log line "id AREAn:kind/size ...".
inline std::vector<unsigned> KindsOf(const std::string& line, MoxInstrId& id) {
  std::istringstream in(line);
  in >> id;
  std::vector<unsigned> kinds;
  for (std::string op; in >> op;) {
    const std::size_t colon = op.find(':'), slash = op.find('/');
    kinds.push_back(static_cast<unsigned>(std::stoul(op.substr(colon + 1, slash - colon - 1))));
  }
  return kinds;
}

// Reads the code area record by record, in the order of the log; false
// (with why) when the bytes do not hold what the log says was encoded.
inline bool ReadCode(const Bytes& pdt, const std::vector<std::string>& log, HInstructionSet* set,
              bool generation3, std::vector<Record>& records, std::string& why) {
  std::size_t p = 144;
  auto need = [&](std::size_t n) {
    if (p + n <= pdt.size()) return true;
    why = "the code ends inside a record at " + std::to_string(p);
    return false;
  };
  auto le16 = [&](std::size_t at) { return static_cast<std::uint32_t>(pdt[at] | pdt[at + 1] << 8); };
  for (const std::string& line : log) {
    if (line.rfind("hint", 0) == 0) {
      const std::size_t n = generation3 ? 5 : 6;
      if (!need(n) || pdt[p] != (generation3 ? 0x08 : 0xF7)) {
        why = "no hint record at " + std::to_string(p) + " for " + line;
        return false;
      }
      p += n;
      continue;
    }
    Record r;
    const std::vector<unsigned> kinds = KindsOf(line, r.id);
    HInstructionDefinition* def = nullptr;
    if (!set->QueryByID(r.id, def) || !def) {
      why = "no definition of " + line;
      return false;
    }
    const std::uint32_t code = def->GetBinaryCode();
    const bool function = generation3 ? (code & 0x80000000u) != 0 : (code & 0x800000u) != 0;
    if (function) {
      const std::size_t n = generation3 ? 4 : 3;
      if (!need(n)) return false;
      std::uint32_t read = 0;
      for (std::size_t k = 0; k < n; ++k) read = read << 8 | pdt[p + k];
      if (read != code) {
        why = "the code at " + std::to_string(p) + " is not that of " + line;
        return false;
      }
      p += n;
      const bool timer = generation3 && def->GetTimerType() != 0xFFFF;
      if (timer && def->GetProxyRule() == 165) p += 2;
      for (unsigned kind : kinds) {
        if (generation3 && !timer && kind == PROXY_OP_BIN_CONST_2BYTE) {
          if (!need(2)) return false;
          Addressed c;
          c.area = MOX_CONST;
          c.constant = static_cast<std::int16_t>(le16(p));
          r.ops.push_back(c);
          p += 2;
        } else if (!generation3 && kind == PROXY_OP_BIN_CONST_1BYTE) {
          if (!need(1)) return false;
          Addressed c;
          c.area = MOX_CONST;
          c.constant = pdt[p];
          r.ops.push_back(c);
          p += 1;
        } else {
          if (!need(3)) return false;
          const bool bitOp = !timer && (kind == PROXY_OP_BOOL || kind == PROXY_OP_FUNC_BIT_OR_WORD);
          if (generation3 && bitOp) {
            r.ops.push_back(DecodeAddress((pdt[p] & 0x0Fu) << 16 | le16(p + 1), true, true));
          } else if (!generation3 && kind == PROXY_OP_BOOL) {
            // the byte that holds the bit, the bit's place in it in the
            // upper nibble
            Addressed byte = DecodeAddress(le16(p + 1), false, false);
            byte.ref += pdt[p] >> 4;
            byte.bit = true;
            r.ops.push_back(byte);
          } else if (!generation3 && kind == PROXY_OP_WORD_AREA_BITS) {
            r.ops.push_back(pdt[p] == 0x01 ? DecodeAddress(kConstBase2 + le16(p + 1), false, false)
                                           : DecodeAddress(le16(p + 1), false, false));
          } else {
            r.ops.push_back(DecodeAddress(static_cast<std::uint32_t>(pdt[p]) << 16 | le16(p + 1),
                                          generation3, false));
          }
          p += 3;
        }
      }
    } else if (r.id == 26) {  // jump: code, displacement, label (generation 2: its F6 record)
      p += generation3 ? 5 : 6;
    } else if (generation3 && (r.id == 27 || r.id == 28)) {
      p += 3;
    } else if ((code & 0xFF00u) != 0) {
      p += generation3 ? 5 : 4;
    } else if (!generation3 && (r.id == 333 || r.id == 25 || r.id == 344 || r.id == 24)) {
      p += 3;
    } else if ((code & 0xFFu) > 15) {  // a bit instruction
      if (!need(generation3 ? 3 : 2)) return false;
      r.ops.push_back(generation3
                          ? DecodeAddress((pdt[p] & 0x0Fu) << 16 | le16(p + 1), true, true)
                          : DecodeAddress((pdt[p] & 0x0Fu) << 8 | pdt[p + 1], false, true));
      p += generation3 ? 3 : 2;
    } else {
      p += 1;
    }
    if (p > pdt.size()) {
      why = "the code ends inside " + line;
      return false;
    }
    records.push_back(std::move(r));
  }
  if (p != pdt.size()) {
    why = std::to_string(pdt.size() - p) + " bytes of code after the last record";
    return false;
  }
  return true;
}

}  // namespace code_reader
