// logic_compiler (library): the newer family's free helpers under the
// compiler object: the patches of the code through its writer and the
// documents the matrix walker reads (evesk_compiler_internal.h), and the
// function-block instructions whose instance comes before their inputs
// (evesk_compiler.h).
#include "vesk/evesk_compiler.h"

#include "base/ebin_ids.h"
#include "data/blockdoc.h"
#include "lumo/gfile.h"
#include "mfc/afxfile.h"
#include "sorn/instructionset.h"
#include "vesk/evesk_compiler_internal.h"

namespace logic_compiler::vesk {

std::uint32_t WriterPosition(GFileReaderWriter* writer) {
  DWORD position = 0;
  if (writer) writer->GetFilePosition(position);
  return position;
}
bool PatchAt(GFileReaderWriter* writer, std::uint32_t at, const BYTE* bytes, unsigned size) {
  // Bytes inside a memory file are overwritten in place, the position kept
  // (the writer's road seeks there and back through its checks, which such
  // a patch passes).
  if (CMemFile* const memory = writer && bytes && writer->CurrentFile()
                                   ? writer->CurrentFile()->AsMemFile()
                                   : nullptr) {
    if (memory->GetPosition() <= 0xFFFFFFFFu && memory->OverwriteAt(at, bytes, size))
      return true;
  }
  DWORD back = 0;
  return writer && writer->GetFilePosition(back) && writer->SetFilePosition(at) &&
         writer->WriteByteBuffer(bytes, size) && writer->SetFilePosition(back);
}
bool PatchFrameLength(GFileReaderWriter* writer, std::uint32_t lengthAt, std::uint32_t end) {
  const std::uint16_t length = static_cast<std::uint16_t>(end - lengthAt - 2);
  const BYTE bytes[2] = {static_cast<BYTE>(length & 0xFF), static_cast<BYTE>(length >> 8)};
  return PatchAt(writer, lengthAt, bytes, 2);
}

tagProxyFillPtrs ProxyFillOf(const tagBuildCoordinatorVeskStruct* coordinator) {
  tagProxyFillPtrs fill{};
  fill.pVarDecDoc = coordinator ? coordinator->pVarDecDoc : nullptr;
  fill.pInstructionSet = SornGetInstructionSet();
  fill.pBlockIndexer = coordinator ? coordinator->pBlockIndexer : nullptr;
  fill.pControlTextIndexer = coordinator ? coordinator->pControlTextIndexer : nullptr;
  fill.pFolderDoc = coordinator ? coordinator->pFolderDoc : nullptr;
  fill.pBlockDoc = coordinator ? coordinator->pBlockDoc : nullptr;
  return fill;
}

}  // namespace logic_compiler::vesk

int IsFunctionBlockInstruction(int id) {
  using namespace logic_compiler::ebin_ids;
  return (id >= kIdFunctionBlockFirst && id <= kIdFunctionBlockLast) ||
         id == kIdFunctionBlockLateA || id == kIdFunctionBlockLateB;
}

bool isLeadingInputFunction(MoxInstrId id) { return IsFunctionBlockInstruction(id) != 0; }

void getLeadingInputIndex(MoxInstrId id, int& index) {
  static constexpr int kOne[] = {638, 639, 644, 646, 647, 651, 652, 654, 655, 685, 686, 688, 691};
  static constexpr int kThree[] = {660, 661, 676, 677, 679, 681, 682};
  index = -1;
  if (!isLeadingInputFunction(id) || id == 674) return;
  for (int v : kOne)
    if (v == id) index = 1;
  for (int v : kThree)
    if (v == id) index = 3;
  if (id == 663 || id == 675) index = 4;
  if (id == 662) index = 5;
  if (index == -1) index = 2;  // every other leading-input id
}
