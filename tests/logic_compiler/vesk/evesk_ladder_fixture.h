// evesk_ladder_fixture.h - ladder blocks of the newer family drawn in the
// matrix text form and compiled with EVesk_Compiler::CheckAndCompileLogicBlock;
// the code between the start and end byte, the errors reported and the
// files left behind.
#pragma once

#include <algorithm>
#include <string>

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

inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace vesk_test
