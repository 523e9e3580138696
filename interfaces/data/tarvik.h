// Document model "data" (platform stand-in): the items of a block's
// instruction list (instructions with their operands, IL hints, comments,
// rung markers, the end item) and the list itself, which owns its items.
#pragma once

#include <vector>

#include "mfc/afx.h"
#include "sorn/moxproxy.h"
#include "sorn/sorn_types.h"

struct tagProxyFillPtrs;
struct tagProxySetInfo;
class EControlTextIndexer;
class EBlockIndexer;
class EBlockDoc;

// Class bytes of list items (ETarvikObject::GetClassType).
enum ETarvikClass : BYTE {
  TARVIK_IL_OPERATOR = 236,
  TARVIK_END = 239,
  TARVIK_IL_HINT = 241,
  TARVIK_COMMENT = 244,
  TARVIK_COMMENT_2 = 245,
  TARVIK_LABEL = 248,
  TARVIK_INSTRUCTION = 251,
  TARVIK_RUNG = 253,
};

class ETarvikObject : public CObject {
 public:
  virtual BYTE GetClassType() const = 0;
};

// One operand of an instruction: where it lives (as an operand proxy
// record) and the variable it names.
class EOperand {
 public:
  EOperand() : proxy_{} {}
  explicit EOperand(const _OperandProxy& proxy, HVARINDEX varIndex = 0)
      : proxy_(proxy), varIndex_(varIndex) {}
  HVARINDEX GetVarIndex() const { return varIndex_; }
  void SetVarIndex(HVARINDEX index) { varIndex_ = index; }
  const _OperandProxy& Proxy() const { return proxy_; }
  _OperandProxy& Proxy() { return proxy_; }

 private:
  _OperandProxy proxy_;
  HVARINDEX varIndex_ = 0;
};

class EInstruction : public ETarvikObject {
 public:
  explicit EInstruction(MoxInstrId id) : id_(id) {}
  BYTE GetClassType() const override { return TARVIK_INSTRUCTION; }
  MoxInstrId GetInstructionIndex() const { return id_; }

  // Fills the operand record with operand n (area, kind, size, value, bit
  // index and the rest): nonzero when the operand exists and the record is
  // not null. The fill record may be null.
  int FillinNthInputOperandProxy(int n, tagProxyFillPtrs* fill, _OperandProxy*& operand) const;
  int FillinNthOutputOperandProxy(int n, tagProxyFillPtrs* fill, _OperandProxy*& operand) const;
  // Sets operand n from a proxy record (the decompiler's road); operands
  // before n are added empty. Nonzero when accepted (n 0..15, record given).
  int SetNthInputOperandFromProxy(int n, const _OperandProxy* operand);
  int SetNthOutputOperandFromProxy(int n, const _OperandProxy* operand);
  int SetNthInputOperandFromProxySpecial(int n, const _OperandProxy* operand) {
    return SetNthInputOperandFromProxy(n, operand);
  }
  // The decompiler's forms: the set record (may be null) names the
  // documents the operand is resolved against. The operand is stored as the
  // decoder made it, so that the compile road reads back the same record.
  int SetNthInputOperandFromProxy(int n, tagProxySetInfo* info, _OperandProxy*& operand);
  int SetNthOutputOperandFromProxy(int n, tagProxySetInfo* info, _OperandProxy*& operand);
  // The single number of a jump, label, call or MCR: kept as the number the
  // block file holds (the list's labels and calls are numbered the same way).
  int SetNthInputOperandFromProxySpecial(int n, tagProxySetInfo* info, EControlTextIndexer* texts,
                                         EBlockIndexer* blocks, EBlockDoc* block,
                                         _OperandProxy*& operand);

  // Null when there is no such operand.
  EOperand* GetNthInputOperand(int n);
  EOperand* GetNthOutputOperand(int n);
  int GetInputOperandCount() const { return static_cast<int>(inputs_.size()); }
  int GetOutputOperandCount() const { return static_cast<int>(outputs_.size()); }
  void AddInputOperand(const EOperand& op) { inputs_.push_back(op); }
  void AddOutputOperand(const EOperand& op) { outputs_.push_back(op); }

  // By id: MCR 27 and 331, labels 25 and 344, jumps 26 and 333.
  int IsMCR() const { return id_ == 27 || id_ == 331; }
  int IsLabelInstruction() const { return id_ == 25 || id_ == 344; }
  int IsJump() const { return id_ == 26 || id_ == 333; }

 private:
  MoxInstrId id_;
  std::vector<EOperand> inputs_;
  std::vector<EOperand> outputs_;
};

class EILHint : public ETarvikObject {
 public:
  EILHint(int major, int minor) : major_(major), minor_(minor) {}
  BYTE GetClassType() const override { return TARVIK_IL_HINT; }
  int GetMajor() const { return major_; }
  int GetMinor() const { return minor_; }

 private:
  int major_;
  int minor_;
};

class EFloatingComment : public ETarvikObject {
 public:
  explicit EFloatingComment(WORD commentIndex, BYTE classType = TARVIK_COMMENT)
      : index_(commentIndex), class_(classType) {}
  BYTE GetClassType() const override { return class_; }
  WORD GetCommentIndex() const { return index_; }

 private:
  WORD index_;
  BYTE class_;
};

// A rung marker: the start of a rung of an LD block.
class ERung : public ETarvikObject {
 public:
  BYTE GetClassType() const override { return TARVIK_RUNG; }
};

// The end item (the compilers add their own end and accept none).
class EEndItem : public ETarvikObject {
 public:
  BYTE GetClassType() const override { return TARVIK_END; }
};

// The instruction list of a block: ETarvikObject pointers in program order.
// The list owns its items: AddTail hands one over; they are deleted with
// the list or by RemoveAllItems.
class EProgramDataList : public CPtrList {
 public:
  ~EProgramDataList() override { RemoveAllItems(); }
  POSITION AddItem(ETarvikObject* item) { return AddTail(item); }
  ETarvikObject* ItemAt(POSITION pos) { return static_cast<ETarvikObject*>(GetAt(pos)); }
  void RemoveAllItems();
};
