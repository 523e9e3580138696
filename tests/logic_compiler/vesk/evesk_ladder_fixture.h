// evesk_ladder_fixture.h - ladder blocks of the newer family drawn in the
// matrix text form and compiled with EVesk_Compiler::CheckAndCompileLogicBlock;
// the code between the start and end byte, the errors reported and the
// files left behind.
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "data/ladder.h"
#include "evesk_fixture.h"
#include "sorn/instructionset.h"

namespace vesk_test {

class LadderFixture : public VeskFixture {
 protected:
  // Compiles text as the block's ladder (no text: a block without
  // ladder); ok and write as the entry left them.
  bool CompileLadder(const char* text, bool* okOut = nullptr, bool* writeOut = nullptr) {
    if (text) {
      block_->LadderText()->m_text = text;
      block_->LadderText()->m_pVarDecDoc = &project_->VarDec();
    } else {
      block_->LadderText()->m_hasLadder = false;
    }
    Compiler().Initialize(false);
    bool ok = true, write = true;
    unsigned short unused = 0;
    bool r = Compiler().CheckAndCompileLogicBlock(ok, write, 0, nullptr, unused);
    if (okOut) *okOut = ok;
    if (writeOut) *writeOut = write;
    return r;
  }

  // The code without the block's start and end byte.
  // When the block was written the code is read back from its block file
  // (after the header, whose length stands at offset 2).
  Bytes Body() const {
    Bytes all = Code();
    if (all.empty() && FilesWritten()) {
      Bytes file = ReadFile(Base(block_->GetName().GetString()) + ".pdt");
      const std::size_t header = file.size() >= 4 ? file[2] | (file[3] << 8) : file.size();
      all = Bytes(file.begin() + static_cast<long>(std::min(header, file.size())), file.end());
    }
    if (all.size() < 2) return all;
    return Bytes(all.begin() + 1, all.end() - 1);
  }

  bool FilesWritten() const { return Exists(Base(block_->GetName().GetString()) + ".pdt"); }
};

// Operand bytes of a simple %I or %Q bit operand, as the operand layer
// writes them (checked against its own tests).
inline Bytes BitOperand(std::uint8_t selector, std::uint32_t byteOffset, std::uint8_t mask) {
  return Bytes{selector,
               static_cast<std::uint8_t>(byteOffset & 0xFF),
               static_cast<std::uint8_t>((byteOffset >> 8) & 0xFF),
               static_cast<std::uint8_t>((byteOffset >> 16) & 0xFF),
               static_cast<std::uint8_t>((byteOffset >> 24) & 0xFF),
               mask};
}

// Runs the power-flow bytes of a rung body on a stack machine: 0x01 pushes
// power, a contact ANDs the top with its input, 0x2C duplicates the top,
// 0x2F moves it to the branch stack, 0x31 ORs the branch stack's top into
// it, 0x24 drops it, a coil pops it into its output. Operands are simple
// bits of %I (selector 0x10) and %Q (0x12), numbered from 1. Fails on any
// other byte, on a stack underflow, or when a stack is not empty at the
// end; coils gets the last value written to each output (by number).
inline ::testing::AssertionResult RunFlowCode(const Bytes& body, const std::function<bool(int)>& input,
                                              std::map<int, bool>& coils) {
  std::vector<bool> flow, held;
  std::size_t i = 0;
  auto operand = [&](int& number) {
    if (i + 6 > body.size()) return false;
    const std::uint32_t offset = body[i + 1] | (body[i + 2] << 8) | (body[i + 3] << 16) |
                                 (static_cast<std::uint32_t>(body[i + 4]) << 24);
    const int mask = body[i + 5];
    i += 6;
    int bit = 0;
    while (bit < 8 && (1 << bit) != mask) ++bit;
    if (bit == 8) return false;
    number = static_cast<int>(offset) * 8 + bit + 1;
    return true;
  };
  while (i < body.size()) {
    const std::size_t at = i;
    const std::uint8_t op = body[i++];
    int n = 0;
    const bool needsTop = op != 0x01;
    if (needsTop && flow.empty())
      return ::testing::AssertionFailure() << "empty power-flow stack at byte " << at;
    switch (op) {
      case 0x01: flow.push_back(true); break;
      case 0x1C:
      case 0x1E:
        if (!operand(n)) return ::testing::AssertionFailure() << "bad operand at " << at;
        flow.back() = flow.back() && (input(n) != (op == 0x1E));
        break;
      case 0x2C: flow.push_back(flow.back()); break;
      case 0x2F: held.push_back(flow.back()); flow.pop_back(); break;
      case 0x31:
        if (held.empty()) return ::testing::AssertionFailure() << "empty branch stack at byte " << at;
        flow.back() = flow.back() || held.back();
        held.pop_back();
        break;
      case 0x24: flow.pop_back(); break;
      case 0x0D:
        if (!operand(n)) return ::testing::AssertionFailure() << "bad operand at " << at;
        coils[n] = flow.back();
        flow.pop_back();
        break;
      default:
        return ::testing::AssertionFailure() << "unexpected byte " << int(op) << " at " << at;
    }
  }
  if (!flow.empty() || !held.empty())
    return ::testing::AssertionFailure() << flow.size() << " power-flow and " << held.size()
                                         << " branch values left";
  return ::testing::AssertionSuccess();
}

inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace vesk_test
