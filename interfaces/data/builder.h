// Document model "data" (platform stand-in): a small builder for tests and
// example hosts: a project (folder, declarations, indexers) with blocks,
// and operand makers.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "data/blockdoc.h"
#include "data/tarvik.h"

namespace data {

// Operand makers: reference numbers are 1-based.
EOperand Bit(MoxMemoryRangeEnum area, int reference, HVARINDEX var = 0);
EOperand Word(MoxMemoryRangeEnum area, int reference, unsigned size = 2, HVARINDEX var = 0);
EOperand Constant(std::int32_t value, EProxyOperandType kind = PROXY_OP_INT_CONST,
                  unsigned size = 2);

// One project: the documents a host holds, owned here.
class Project {
 public:
  explicit Project(const char* directory);
  EBlockDoc* AddBlock(const char* name, int language, bool isMain);
  // Takes a block made apart (a reader's, once the whole text was good).
  EBlockDoc* AddBlock(std::unique_ptr<EBlockDoc> block);
  EFolderDoc& Folder() { return folder_; }
  EVarDecDoc& VarDec() { return varDec_; }
  EBlockIndexer& BlockIndexer() { return blockIndexer_; }
  EControlTextIndexer& ControlTextIndexer() { return controlText_; }
  // The fill record for a compile of block with set.
  tagProxyFillPtrs FillPtrs(HInstructionSet* set, EBlockDoc* block);

 private:
  EFolderDoc folder_;
  EVarDecDoc varDec_;
  EBlockIndexer blockIndexer_;
  EControlTextIndexer controlText_;
  std::vector<std::unique_ptr<EBlockDoc>> blocks_;
};

// Appends items to a block's list.
class ListBuilder {
 public:
  explicit ListBuilder(EBlockDoc* block) : list_(block->ListContent()->GetDataList()) {}
  explicit ListBuilder(EProgramDataList* list) : list_(list) {}
  EInstruction* Instruction(MoxInstrId id, std::vector<EOperand> inputs = {},
                            std::vector<EOperand> outputs = {});
  // The same from operands held elsewhere (no vectors made per instruction).
  EInstruction* InstructionFrom(MoxInstrId id, std::span<const EOperand> inputs,
                                std::span<const EOperand> outputs);
  // The same from the operands' records, each operand made in its place.
  EInstruction* InstructionFrom(MoxInstrId id, std::span<const _OperandProxy> inputs,
                                std::span<const _OperandProxy> outputs);
  EILHint* Hint(int major, int minor);
  EFloatingComment* Comment(WORD index);
  ERung* Rung();

 private:
  EProgramDataList* list_;
};

}  // namespace data
