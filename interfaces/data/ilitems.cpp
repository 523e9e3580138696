// Document model "data" (platform stand-in): IL operand makers and the IL
// list builder.
#include "data/ilitems.h"

#include <cstring>
#include <memory>
#include <stdexcept>

#include "data/slots.h"
#include "sorn/hvariable_ref.h"

IMPLEMENT_DYNAMIC(ELogic, ETarvikObject)
IMPLEMENT_DYNAMIC(EConstant, ELogic)
IMPLEMENT_DYNAMIC(EILOperand, ELogic)
IMPLEMENT_DYNAMIC(EILConditionList, ELogic)

EILOperand::~EILOperand() = default;

void EILOperand::SetExEntry(HParamStructRef* entry) { exEntry_.reset(entry); }

EILInstruction::~EILInstruction() {
  outputs_.Clear();
  inputs_.Clear();
}

void EILInstruction::Arguments::Reserve(std::size_t total) {
  if (total <= room) return;
  if (total > 0xFFFFFFu) throw std::length_error("too many arguments");
  auto** more = static_cast<ELogic**>(data::TakeSlot(total * sizeof(ELogic*)));
  if (count) std::memcpy(more, items, count * sizeof(ELogic*));
  data::GiveSlot(items, room * sizeof(ELogic*));
  items = more;
  room = static_cast<std::uint32_t>(total);
}

void EILInstruction::Arguments::Add(ELogic* operand) {
  std::unique_ptr<ELogic> owned(operand);  // freed if room cannot be made
  if (count == room) Reserve(room < 4 ? 4 : 2 * std::size_t{room});
  items[count++] = owned.release();
}

void EILInstruction::Arguments::Clear() noexcept {
  for (std::uint32_t i = 0; i < count; ++i) delete items[i];
  data::GiveSlot(items, room * sizeof(ELogic*));
  items = nullptr;
  count = room = 0;
}

namespace data {

EConstant* ILConstant(std::int64_t value, int size, bool isSigned) {
  return new EConstant(static_cast<std::uint64_t>(value), size, 0, isSigned);
}

EILOperand* ILLabelRef(int label) { return new EILOperand(static_cast<HVARINDEX>(label) << 8); }

EILOperand* ILTemp(int var, unsigned long operandType) {
  auto op = std::make_unique<EILOperand>(static_cast<HVARINDEX>(var) << 8, operandType);
  op->SetTemporaryMemory(true);
  return op.release();  // the caller's, as above
}

EILOperand* ILVariable(int var, unsigned long operandType, HVARINDEX flags) {
  return new EILOperand((static_cast<HVARINDEX>(var) << 8) | (flags & 0xFF), operandType);
}

// The list takes its items as raw pointers and owns them: an item is held
// here until the list has it.
EILOperator* ILListBuilder::Op(int id, unsigned long type, ELogic* operand) {
  auto op = std::make_unique<EILOperator>(id, type, operand);
  list_->AddItem(op.get());
  return op.release();
}

ELabel* ILListBuilder::Label(int index) {
  auto label = std::make_unique<ELabel>(index);
  list_->AddItem(label.get());
  return label.release();
}

}  // namespace data
