// evesk_slot_model.h - the tests' own model of what a slot of the newer
// family holds and how its bytes read, written from the tables of the
// compiler's description (integer data types and their widths, the REAL
// and LREAL ranges, the constant tags of the byte writer, the operand
// bytes of the box frame) and not from the library's code: the sweeps
// compare the library's bytes and refusals with it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "sorn/instructionset.h"

namespace vesk_test {

// What a slot of a data type holds: an integer range or a real range, and
// the width its value is written with.
struct ModelSlot {
  bool real = false;
  long long low = 0, high = 0;  // integers
  double least = 0, most = 0;   // magnitudes of reals (0 passes too)
  int width = 0;
};

// False for a data type that takes no constant value.
inline bool ModelSlotOf(int dataType, ModelSlot& s) {
  switch (dataType) {
    case 0:
    case 1:
      s = {false, -32768, 65535, 0, 0, 2};
      return true;  // 16 bits, no sign
    case 2:
      s = {false, 0, 1, 0, 0, 1};
      return true;
    case 3:
      s = {false, 0, 255, 0, 0, 1};
      return true;
    case 6:
      s = {false, -2147483648ll, 2147483647ll, 0, 0, 4};
      return true;
    case 7:
      s = {false, 0, 4294967295ll, 0, 0, 4};
      return true;
    case 13:
      s = {false, -32768, 32767, 0, 0, 2};
      return true;
    case 31:
    case 34:
      s = {false, 0, 65535, 0, 0, 2};
      return true;
    case 28:
      s = {true, 0, 0, 1.401298e-45, 3.4028230607371e+38, 4};
      return true;
    case 37:
      s = {true, 0, 0, 2.2250738585072014e-308, 1.7976931348623157e+308, 8};
      return true;
    default:
      return false;
  }
}

// A value as written: an integer or a real.
struct ModelValue {
  bool real = false;
  long long integer = 0;
  double number = 0;
};

// Whether value fits slot, and its bytes there (little-endian, width bytes).
inline bool ModelFits(const ModelSlot& slot, const ModelValue& v,
                      std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  std::uint64_t bits = 0;
  if (slot.real != v.real) return false;
  if (!slot.real) {
    if (v.integer < slot.low || v.integer > slot.high) return false;
    bits = static_cast<std::uint64_t>(v.integer);
  } else {
    const double m = std::fabs(v.number);
    if (!(m == 0 || (m >= slot.least && m <= slot.most))) return false;
    if (slot.width == 4) {
      // A REAL holds a value only when a float is exactly that value.
      const auto f = static_cast<float>(v.number);
      if (static_cast<double>(f) != v.number) return false;
      std::uint32_t b = 0;
      std::memcpy(&b, &f, 4);
      bits = b;
    } else {
      std::memcpy(&bits, &v.number, 8);
    }
  }
  for (int i = 0; i < slot.width; ++i) bytes.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
  return true;
}

// The byte writer's tag of a constant of width bytes (a one-byte BOOL
// constant has its own).
inline std::uint8_t ModelConstantTag(int width, bool isBool = false) {
  switch (width) {
    case 1:
      return isBool ? 0x02 : 0x03;
    case 2:
      return 0x04;
    case 8:
      return 0x10;
    default:
      return 0x05;
  }
}

// One operand of a box frame as its bytes read: its leading byte, the
// value of a constant or the reference of a memory operand, and all its
// bytes (prefixes included).
struct FrameOperand {
  std::uint8_t tag = 0;
  std::uint64_t value = 0;  // a constant's value, a reference's offset
  std::uint8_t selector = 0;
  std::vector<std::uint8_t> bytes;
};

// The selector of the block's parameters: a reference to one is the
// reference type, this selector and the parameter's index.
constexpr std::uint8_t kParameterSelector = 2;

// Reads one operand of a box body at i: prefixes (0x11 bit size, 0x12
// byte size, 0x15 in-out) go with the operand after them. False on a byte no operand
// starts with, or one cut short.
inline bool ReadFrameOperand(const std::vector<std::uint8_t>& b, std::size_t& i, std::size_t end,
                             FrameOperand& out) {
  out = FrameOperand{};
  const std::size_t start = i;
  auto le = [&](std::size_t at, int n) {
    std::uint64_t v = 0;
    for (int k = 0; k < n; ++k) v |= static_cast<std::uint64_t>(b[at + k]) << (8 * k);
    return v;
  };
  auto take = [&](std::size_t n) {
    if (i + n > end) return false;
    i += n;
    return true;
  };
  for (;;) {
    if (i >= end) return false;
    const std::uint8_t tag = b[i];
    if (tag == 0x15) {
      ++i;
      continue;
    }
    if (tag == 0x11 || tag == 0x12) {
      if (!take(5)) return false;
      continue;
    }
    out.tag = tag;
    bool ok = true;
    switch (tag) {
      case 0x01:
      case 0x06:
      case 0x07:
        ok = take(1);
        break;
      case 0x02:
      case 0x03:
        ok = take(2);
        if (ok) out.value = b[i - 1];
        break;
      case 0x04:
        ok = take(3);
        if (ok) out.value = le(i - 2, 2);
        break;
      case 0x05:
        ok = take(5);
        if (ok) out.value = le(i - 4, 4);
        break;
      case 0x10:
        ok = take(9);
        if (ok) out.value = le(i - 8, 8);
        break;
      case 0x08:  // a bit reference (or a word read as bits): selector, offset, mask
        if (i + 3 <= end && b[i + 1] == kParameterSelector) {
          ok = take(3);  // a parameter of the block: selector 2, its index
          out.selector = b[i - 2];
          out.value = b[i - 1];
          break;
        }
        ok = take(7);
        if (ok) {
          out.selector = b[i - 6];
          out.value = le(i - 5, 4);
        }
        break;
      case 0x09:
      case 0x13:
      case 0x14:  // a word reference, a data-flow value
        if (tag == 0x09 && i + 3 <= end && b[i + 1] == kParameterSelector) {
          ok = take(3);  // a parameter of the block: selector 2, its index
          out.selector = b[i - 2];
          out.value = b[i - 1];
          break;
        }
        ok = take(6);
        if (ok) {
          out.selector = b[i - 5];
          out.value = le(i - 4, 4);
        }
        break;
      case 0x0B:
      case 0x0F:  // indirect: selector, offset, length
        ok = take(10);
        if (ok) {
          out.selector = b[i - 9];
          out.value = le(i - 8, 4);
        }
        break;
      case 0x0C: {  // an operand group: its length byte, that many bytes
        if (i + 2 > end) return false;
        ok = take(2 + static_cast<std::size_t>(b[i + 1]));
        break;
      }
      case 0x0A: {  // a data-initialisation table: 16-bit length, its bytes
        if (i + 3 > end) return false;
        const std::size_t n = static_cast<std::size_t>(le(i + 1, 2));
        ok = take(3 + n);
        break;
      }
      default:
        return false;
    }
    if (!ok) return false;
    out.bytes.assign(b.begin() + static_cast<long>(start), b.begin() + static_cast<long>(i));
    return true;
  }
}

// A box frame in a rung's code: the call byte (0x3A or 0x3D, and its
// 16-bit code; or 0x3B, the call of a block, and the build's call word and
// the called block's number), the body the length covers, its operands in
// order.
struct Frame {
  std::size_t at = 0;   // of the call byte
  std::size_t end = 0;  // just after the body
  std::uint8_t call = 0;
  std::uint16_t code = 0;
  std::uint16_t callWord = 0, block = 0;  // of a call of a block (0x3B)
  std::vector<FrameOperand> operands;
};

inline bool IsCallByte(std::uint8_t b) { return b == 0x3A || b == 0x3D || b == 0x3B; }

// Steps over the flow bytes before a frame (0x01 power from the rail,
// 0x1C and 0x1E contacts with their operand, 0x0D coils with theirs, 0x2F,
// 0x3E, 0x30 flows held and restored) from i to the next call byte. False
// at any other byte.
inline bool SkipToFrame(const std::vector<std::uint8_t>& code, std::size_t& i) {
  while (i < code.size() && !IsCallByte(code[i])) {
    if (code[i] == 0x1C || code[i] == 0x1E || code[i] == 0x0D)
      i += 7;  // op, selector, offset, mask
    else if (code[i] == 0x01 || code[i] == 0x2F || code[i] == 0x3E || code[i] == 0x30)
      ++i;
    else
      return false;
  }
  return i + (i < code.size() && code[i] == 0x3B ? 7 : 5) <= code.size();
}

// The code of the first frame from `from` on, read from its head alone
// (its body may be cut short by a refusal).
inline bool ReadFrameCode(const std::vector<std::uint8_t>& code, std::uint16_t& value,
                          std::size_t from = 0) {
  if (!SkipToFrame(code, from)) return false;
  value = static_cast<std::uint16_t>(code[from + 1] | (code[from + 2] << 8));
  return true;
}

// The first frame of code from `from` on. False when none is found or its
// body does not read as operands up to its length.
inline bool ReadFrame(const std::vector<std::uint8_t>& code, Frame& frame, std::size_t from = 0) {
  std::size_t i = from;
  if (!SkipToFrame(code, i)) return false;
  frame = Frame{};
  frame.at = i;
  frame.call = code[i];
  std::size_t at = i + 1;
  if (frame.call == 0x3B) {
    frame.callWord = static_cast<std::uint16_t>(code[at] | (code[at + 1] << 8));
    frame.block = static_cast<std::uint16_t>(code[at + 2] | (code[at + 3] << 8));
    at += 4;
  } else {
    frame.code = static_cast<std::uint16_t>(code[at] | (code[at + 1] << 8));
    at += 2;
  }
  const std::size_t length = code[at] | (code[at + 1] << 8);
  at += 2;
  const std::size_t end = at + length;
  if (end > code.size()) return false;
  while (at < end) {
    FrameOperand op;
    if (!ReadFrameOperand(code, at, end, op)) return false;
    frame.operands.push_back(op);
  }
  frame.end = end;
  return true;
}

// The rung of box def fed by a wire from the rail: its head (the mnemonic
// and headOperand, ":%R200" or ":#8"), then a row for each of its rows
// below the head, with the cell left[r] on its left and right[r] on its
// right ("." an empty cell). The box stands at column 2, its inputs at
// column 1 and its outputs at column 3; row r of left is the box's row
// r + 1.
inline std::string BoxRungText(const HInstructionDefinition* def, const std::string& headOperand,
                               const std::vector<std::string>& left,
                               const std::vector<std::string>& right) {
  std::string text = std::string("* - B:") + def->Mnemonic() + headOperand + "/L\n";
  const std::size_t rows = std::max(left.size(), right.size());
  for (std::size_t r = 0; r < rows; ++r) {
    const std::string l = r < left.size() ? left[r] : ".";
    const bool hasRight = r < right.size() && right[r] != ".";
    text += "| " + l + " S" + (hasRight ? "/R " + right[r] : std::string()) + "\n";
  }
  return text;
}

}  // namespace vesk_test
