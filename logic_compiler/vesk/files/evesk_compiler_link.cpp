// logic_compiler (library): the newer family's link file (.lnk: the block's
// labels with their code offsets and the code offset of each rung) and
// fix-up file (.fix: the symbolic fix-up list), built from the output's
// record (BlockFiles), and EVesk_Compiler's steps the ladder and the
// operands fill that record with.
#include "vesk/evesk_compiler.h"

#include "lumo/gfile.h"
#include "mfc/afxfile.h"
#include "sorn/sorn_vesk.h"
#include "vesk/evesk_compiler_internal.h"
#include "vesk/files/evesk_blockfiles.h"

using namespace logic_compiler;
using namespace logic_compiler::vesk;

namespace {

constexpr unsigned kLinkVersion = 1;
constexpr unsigned kLinkHeaderLength = 16;
constexpr std::size_t kRungTableOffsetAt = 6;
constexpr std::size_t kFileLengthAt = 10;

}  // namespace

void EVesk_Compiler::addFixup(std::uint32_t symbolId, std::uint32_t position, std::uint32_t flags,
                              std::uint8_t bit) {
  m_files->fixups.AddFixup(symbolId, position, flags, bit);
}

LabelEntry* EVesk_Compiler::addLabel(const std::string& name) { return m_files->AddLabel(name); }

LabelEntry* EVesk_Compiler::findLabel(const std::string& name) { return m_files->FindLabel(name); }

const std::map<std::string, std::unique_ptr<LabelEntry>>& EVesk_Compiler::Labels() const {
  return m_files->labels;
}

void EVesk_Compiler::sizeRungStarts(int rungs) { m_files->rungStarts.SetSize(rungs); }

void EVesk_Compiler::markRungStart(int rung, std::uint32_t position) {
  m_files->rungStarts.SetAt(rung, position);
}

namespace logic_compiler::vesk {

LabelEntry* BlockFiles::AddLabel(const std::string& name) {
  auto [at, added] = labels.try_emplace(name);
  if (!added) return nullptr;
  at->second = std::make_unique<LabelEntry>();
  return at->second.get();
}

LabelEntry* BlockFiles::FindLabel(const std::string& name) {
  const auto found = labels.find(name);
  return found == labels.end() ? nullptr : found->second.get();
}

bool BlockFiles::BuildLinkFile(std::vector<BYTE>& out, std::string& tooLong) const {
  out.clear();
  Put8(out, kLinkVersion);
  Put8(out, 0);
  Put16(out, kLinkHeaderLength);
  Put16(out, 0);
  Put32(out, 0);  // rung table offset
  Put32(out, 0);  // file length
  Put16(out, 0);
  for (const auto& [name, label] : labels) {
    if (name.size() > static_cast<std::size_t>(EVesk_Compiler::kMaxLabelNameLength)) {
      tooLong = name;
      return false;
    }
    Put8(out, static_cast<unsigned>(name.size()));
    PutText(out, name.c_str());
    Put32(out, label->position);
    Put32(out, label->row);
    Put32(out, label->rung);
    Put8(out, label->referenced ? 1 : 0);
    Put8(out, 0);
    Put16(out, 0);
  }
  Patch32(out, kRungTableOffsetAt, static_cast<std::uint32_t>(out.size()));
  const int rungs = rungStarts.GetSize();
  Put32(out, static_cast<std::uint32_t>(rungs));
  // The rung table is a run of 32-bit offsets: made room for at once.
  const std::size_t tableAt = out.size();
  out.resize(tableAt + 4 * static_cast<std::size_t>(rungs));
  const DWORD* starts = rungStarts.GetData();
  BYTE* at = out.data() + tableAt;
  for (int i = 0; i < rungs; ++i, at += 4) {
    const DWORD v = starts[i];
    at[0] = static_cast<BYTE>(v);
    at[1] = static_cast<BYTE>(v >> 8);
    at[2] = static_cast<BYTE>(v >> 16);
    at[3] = static_cast<BYTE>(v >> 24);
  }
  Patch32(out, kFileLengthAt, static_cast<std::uint32_t>(out.size()));
  return true;
}

bool BlockFiles::BuildFixupFile(std::vector<BYTE>& out) const {
  CMemFile memory;
  GFileReaderWriter writer(&memory);
  if (!fixups.Write(writer)) return false;
  out = memory.Data();
  return true;
}

}  // namespace logic_compiler::vesk
