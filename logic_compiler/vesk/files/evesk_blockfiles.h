// logic_compiler (library): the record the newer family's output keeps for
// a block, with the steps that need nothing but it: the target's checking
// settings, the parameter interface table, the block file's size and CRC,
// and the link file's fix-ups, labels and rung starts. EVesk_Compiler holds
// one (its m_files, which only vesk/files/ names: the other folders ask the
// compiler's queries); the entry encodings and the parameter CRC are free.
// Layer: library (logic_compiler), vesk/files/.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lumo/symbolicfixup.h"
#include "mfc/afx.h"
#include "tolv/tolv.h"
#include "vesk/evesk_compiler.h"

class EBlockDoc;
class EBlockParmArray;

namespace logic_compiler::vesk {

class BlockFiles {
 public:
  // The target's checking settings before the target is asked (a block's
  // table starts from them), then the target's answers (null: none).
  void DefaultSettings();
  void ReadTargetSettings(ITolvTargetSettings* settings);
  // The table emptied; an entry added at its end (the input and output
  // counts follow); the power-flow output "Y0" added last.
  void ClearTable();
  void AddInput(const tagVeskPitEntry& entry);
  void AddOutput(const tagVeskPitEntry& entry);
  void AddPowerFlowOutput();
  bool TooManyParameters() const;
  // The block file written last forgotten, with its fix-ups, labels and
  // rung starts (a block begins).
  void ForgetBlockFile();

  // The link file's labels: a new one (null: the name has one already) and
  // one by name (null: none).
  LabelEntry* AddLabel(const std::string& name);
  LabelEntry* FindLabel(const std::string& name);
  // The link file's bytes; false, with the name in tooLong, when a label's
  // name does not fit its length byte.
  bool BuildLinkFile(std::vector<BYTE>& out, std::string& tooLong) const;
  // The fix-up file's bytes; false when the list cannot be written.
  bool BuildFixupFile(std::vector<BYTE>& out) const;
  // The header's highest-used map from the compile helper's table (null:
  // none), a symbolic area of 4096 or 8192 only where the host answers it
  // has an entry; where each symbolic area's offset stands is kept with the
  // fix-ups.
  void PutHighestUsedMap(std::vector<BYTE>& header, const DWORD* table, ITolvSymbolics* symbolics);

  // The state (the tests read it through
  // tests/logic_compiler/vesk/evesk_test_access.h).
  int instanceAccessLevel = -1;
  int coilInputCheckLevel = -1;
  int strictPrivateAccess = -1;
  bool byValueInputCheck = false;
  std::uint16_t inputCount = 0;
  std::uint16_t outputCount = 0;
  std::vector<tagVeskPitEntry> inputs;
  std::vector<tagVeskPitEntry> outputs;
  EBlockParmArray* memberArray = nullptr;
  std::uint32_t blockFileSize = 0;
  std::uint32_t blockFileCRC = 0;
  SymbolicFixupList fixups;
  std::map<std::string, std::unique_ptr<LabelEntry>> labels;
  CDWordArray rungStarts;
};

// The block's header flags the headers are written with (the block's
// record's, handed in by the compiler's steps of vesk/files/).
struct HeaderFlags {
  blockType type = VESK_BLOCK_LADDER;
  bool isParameterized = false;
  bool isFunctionBlock = false;
  bool extendedHeader = false;
  bool diagnosticReference = false;
  bool targetX = false;
};

// Writes the headers of a block's files from the output's record: the
// block file's two versions (the version chosen here) and the external C
// block's. The compiler answers the host's questions and takes the
// reports; currentRung is the block's rung (a header's report belongs to
// the block: it is cleared while one is made).
class BlockHeaderWriter {
 public:
  BlockHeaderWriter(EVesk_Compiler& compiler, BlockFiles& files, const HeaderFlags& flags,
                    int& currentRung)
      : compiler_(compiler), files_(files), flags_(flags), currentRung_(currentRung) {}

  // The block file's header into header, with the block-file CRC set in
  // the record; its length, 0 when it cannot be built (reported).
  std::uint32_t BlockHeader(std::vector<BYTE>& header);
  // An external C block's header into header, crc continued over it; the
  // extended form when an entry's type needs it (Extended() after).
  bool CBlockHeader(std::vector<BYTE>& header, unsigned long& crc);
  bool Extended() const { return flags_.extendedHeader; }
  // The second version's entry encoding appended to buffer; the buffer's
  // new size, 0 (after a report) when the host does not answer what the
  // entry holds. A header longer than 16 bits of length is refused by the
  // callers.
  std::uint32_t EntryV2(std::vector<BYTE>& buffer, const tagVeskPitEntry& entry);

 private:
  std::uint32_t BlockHeaderV2(std::vector<BYTE>& header, int subroutineIndex);
  void PutHighestUsedMap(std::vector<BYTE>& header);
  std::uint32_t RefuseUnanswered(long code, const char* first, const char* second);

  EVesk_Compiler& compiler_;
  BlockFiles& files_;
  HeaderFlags flags_;
  int& currentRung_;
};

// A parameter entry of the first header version appended to buffer; the
// buffer's new size. usesFeature7 is set for a byte parameter of a
// parameterized block; cBlockForm keeps the power-flow mode alone.
std::uint32_t EmitParameterEntry(std::vector<BYTE>& buffer, const tagVeskPitEntry& entry,
                                 bool parameterized, bool& usesFeature7, bool cBlockForm);
// The CRC-32 of the block's parameter property as it archives itself (a
// function block's members prepared first); 0 without one.
unsigned long ParameterCRC(EBlockDoc* block, bool functionBlock, bool targetX);

}  // namespace logic_compiler::vesk
