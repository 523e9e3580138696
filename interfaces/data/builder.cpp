// Document model "data" (platform stand-in): the test and example builder.
#include "data/builder.h"

#include <memory>
#include <utility>

namespace data {

// Builds operands, a project and program lists for tests and example hosts. Each operand maker
// fills a zeroed proxy record and wraps it in an operand. A project owns its blocks and lends
// pointers to its documents for a compile, while the list builder appends items to a list that
// then owns them.
EOperand Bit(MoxMemoryRangeEnum area, int reference, HVARINDEX var) {
  _OperandProxy p{};
  p.area = area;
  p.kind = PROXY_OP_BOOL;
  p.size = 1;
  p.value = reference;
  return EOperand(p, var);
}

EOperand Word(MoxMemoryRangeEnum area, int reference, unsigned size, HVARINDEX var) {
  _OperandProxy p{};
  p.area = area;
  p.kind = PROXY_OP_WORD;
  p.size = size;
  p.value = reference;
  return EOperand(p, var);
}

// No variable index is passed, as a constant has none; Constant(5) gives area MOX_CONST, size 2
// and value 5.
EOperand Constant(std::int32_t value, EProxyOperandType kind, unsigned size) {
  _OperandProxy p{};
  p.area = MOX_CONST;
  p.kind = kind;
  p.size = size;
  p.value = value;
  return EOperand(p);
}

Project::Project(const char* directory) : folder_(directory) {}

EBlockDoc* Project::AddBlock(const char* name, int language, bool isMain) {
  return AddBlock(std::make_unique<EBlockDoc>(name, language, isMain));
}

// The block must not be null. The returned pointer stays good as blocks_ grows, since only the
// owning pointers move.
EBlockDoc* Project::AddBlock(std::unique_ptr<EBlockDoc> block) {
  blocks_.push_back(std::move(block));
  EBlockDoc* added = blocks_.back().get();
  // Main blocks stay out of the subroutine index.
  if (!added->IsMainBlock()) blockIndexer_.AddSubroutineBlock(added->GetName().GetString());
  return added;
}

// The record points into this project, so the project must outlive it and stay in place.
tagProxyFillPtrs Project::FillPtrs(HInstructionSet* set, EBlockDoc* block) {
  return tagProxyFillPtrs{&varDec_, set, &blockIndexer_, &controlText_, &folder_, block};
}

EInstruction* ListBuilder::Instruction(MoxInstrId id, std::vector<EOperand> inputs,
                                       std::vector<EOperand> outputs) {
  // The vectors convert to spans that are valid only during this call.
  return InstructionFrom(id, inputs, outputs);
}

namespace {

// Made and handed to the list, which takes its items as raw pointers and
// owns them; held here until the list has it.
template <class T, class... Args>
T* Append(EProgramDataList* list, Args&&... args) {
  auto item = std::make_unique<T>(std::forward<Args>(args)...);
  // Releasing item before this call would leak it if AddTail threw.
  list->AddTail(item.get());
  return item.release();
}

}  // namespace

EInstruction* ListBuilder::InstructionFrom(MoxInstrId id, std::span<const EOperand> inputs,
                                           std::span<const EOperand> outputs) {
  return Append<EInstruction>(list_, id, inputs, outputs);
}

EInstruction* ListBuilder::InstructionFrom(MoxInstrId id, std::span<const _OperandProxy> inputs,
                                           std::span<const _OperandProxy> outputs) {
  return Append<EInstruction>(list_, id, inputs, outputs);
}

EILHint* ListBuilder::Hint(int major, int minor) { return Append<EILHint>(list_, major, minor); }

EFloatingComment* ListBuilder::Comment(WORD index) {
  return Append<EFloatingComment>(list_, index);
}

ERung* ListBuilder::Rung() { return Append<ERung>(list_); }

}  // namespace data
