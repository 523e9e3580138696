// Document model "data" (platform stand-in): list items and the list.
#include "data/tarvik.h"

namespace {

int Fill(const std::vector<EOperand>& ops, int n, _OperandProxy* operand) {
  if (!operand || n < 0 || n >= static_cast<int>(ops.size())) return 0;
  *operand = ops[static_cast<std::size_t>(n)].Proxy();
  return 1;
}

int Set(std::vector<EOperand>& ops, int n, const _OperandProxy* operand) {
  if (!operand || n < 0 || n >= kMaxProxyOperands) return 0;
  if (n >= static_cast<int>(ops.size())) ops.resize(static_cast<std::size_t>(n) + 1);
  ops[static_cast<std::size_t>(n)].Proxy() = *operand;
  return 1;
}

}  // namespace

int EInstruction::FillinNthInputOperandProxy(int n, tagProxyFillPtrs*,
                                             _OperandProxy*& operand) const {
  return Fill(inputs_, n, operand);
}

int EInstruction::FillinNthOutputOperandProxy(int n, tagProxyFillPtrs*,
                                              _OperandProxy*& operand) const {
  return Fill(outputs_, n, operand);
}

int EInstruction::SetNthInputOperandFromProxy(int n, const _OperandProxy* operand) {
  return Set(inputs_, n, operand);
}

int EInstruction::SetNthOutputOperandFromProxy(int n, const _OperandProxy* operand) {
  return Set(outputs_, n, operand);
}

int EInstruction::SetNthInputOperandFromProxy(int n, tagProxySetInfo*, _OperandProxy*& operand) {
  return Set(inputs_, n, operand);
}

int EInstruction::SetNthOutputOperandFromProxy(int n, tagProxySetInfo*, _OperandProxy*& operand) {
  return Set(outputs_, n, operand);
}

int EInstruction::SetNthInputOperandFromProxySpecial(int n, tagProxySetInfo*, EControlTextIndexer*,
                                                     EBlockIndexer*, EBlockDoc*,
                                                     _OperandProxy*& operand) {
  return Set(inputs_, n, operand);
}

EOperand* EInstruction::GetNthInputOperand(int n) {
  return n >= 0 && n < static_cast<int>(inputs_.size()) ? &inputs_[static_cast<std::size_t>(n)]
                                                        : nullptr;
}

EOperand* EInstruction::GetNthOutputOperand(int n) {
  return n >= 0 && n < static_cast<int>(outputs_.size()) ? &outputs_[static_cast<std::size_t>(n)]
                                                         : nullptr;
}

void EProgramDataList::RemoveAllItems() {
  for (POSITION pos = GetHeadPosition(); pos;) delete static_cast<ETarvikObject*>(GetNext(pos));
  RemoveAll();
}
