// logic_compiler (library): EVesk_Compiler's link file (.lnk: the block's
// labels with their code offsets and the code offset of each rung) and
// fix-up file (.fix: the symbolic fix-up list).
#include "vesk/evesk_compiler.h"

#include "lumo/gfile.h"
#include "mfc/afxfile.h"
#include "sorn/sorn_vesk.h"
#include "vesk/evesk_compiler_internal.h"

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
  m_files.fixups.AddFixup(symbolId, position, flags, bit);
}

LabelEntry* EVesk_Compiler::addLabel(const std::string& name) {
  auto [at, added] = m_files.labels.try_emplace(name);
  if (!added) return nullptr;
  at->second = std::make_unique<LabelEntry>();
  return at->second.get();
}

LabelEntry* EVesk_Compiler::findLabel(const std::string& name) {
  const auto found = m_files.labels.find(name);
  return found == m_files.labels.end() ? nullptr : found->second.get();
}

const std::map<std::string, std::unique_ptr<LabelEntry>>& EVesk_Compiler::Labels() const {
  return m_files.labels;
}

void EVesk_Compiler::sizeRungStarts(int rungs) { m_files.rungStarts.SetSize(rungs); }

void EVesk_Compiler::markRungStart(int rung, std::uint32_t position) {
  m_files.rungStarts.SetAt(rung, position);
}

bool EVesk_Compiler::BuildLinkerFile(std::vector<BYTE>& out) {
  out.clear();
  Put8(out, kLinkVersion);
  Put8(out, 0);
  Put16(out, kLinkHeaderLength);
  Put16(out, 0);
  Put32(out, 0);  // rung table offset
  Put32(out, 0);  // file length
  Put16(out, 0);
  for (const auto& [name, label] : m_files.labels) {
    if (name.size() > static_cast<std::size_t>(kMaxLabelNameLength)) {
      CString text;
      SornFormatError(TOLV_NAME_TOO_LONG, 0, text, "s", name.c_str());
      ProcessError(true, text, TOLV_NAME_TOO_LONG, -1, -1, -1, VESK_BLOCK_LADDER, nullptr);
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
  const int rungs = m_files.rungStarts.GetSize();
  Put32(out, static_cast<std::uint32_t>(rungs));
  // The rung table is a run of 32-bit offsets: made room for at once.
  const std::size_t tableAt = out.size();
  out.resize(tableAt + 4 * static_cast<std::size_t>(rungs));
  const DWORD* starts = m_files.rungStarts.GetData();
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

bool EVesk_Compiler::GenerateLinkerFile(const CString& path) {
  std::vector<BYTE> bytes;
  if (!BuildLinkerFile(bytes)) return false;
  StagedFile file(path);
  if (!file.Write(bytes) || !file.Commit()) {
    ProcessError(true, nullptr, TOLV_UNKNOWN_VALIDATION_ERROR, -1, -1, -1, VESK_BLOCK_LADDER,
                 nullptr);
    return false;
  }
  return true;
}

bool EVesk_Compiler::GenerateFixUpFile(const CString& path) {
  CMemFile memory;
  GFileReaderWriter writer(&memory);
  if (!m_files.fixups.Write(writer)) return false;
  StagedFile file(path);
  if (!file.Write(memory.Data()) || !file.Commit()) {
    ProcessError(true, nullptr, TOLV_UNKNOWN_VALIDATION_ERROR, -1, -1, -1, VESK_BLOCK_LADDER,
                 nullptr);
    return false;
  }
  return true;
}
