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

  // The state (FileState before it came here; the tests read it through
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

// A parameter entry of the first header version appended to buffer; the
// buffer's new size. usesFeature7 is set for a byte parameter of a
// parameterized block; cBlockForm keeps the power-flow mode alone.
std::uint32_t EmitParameterEntry(std::vector<BYTE>& buffer, const tagVeskPitEntry& entry,
                                 bool parameterized, bool& usesFeature7, bool cBlockForm);
// The CRC-32 of the block's parameter property as it archives itself (a
// function block's members prepared first); 0 without one.
unsigned long ParameterCRC(EBlockDoc* block, bool functionBlock, bool targetX);

}  // namespace logic_compiler::vesk
