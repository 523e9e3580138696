// Class-library subset (platform stand-in): the collections the libraries
// use: CList/CPtrList (doubly linked, POSITION cursors) and CArray with its
// named forms CStringArray, CDWordArray, CUIntArray, CWordArray, CByteArray,
// CPtrArray. Indexes out of range throw std::out_of_range, never read past.
#pragma once

#include <cstddef>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include "mfc/afxobj.h"
#include "platform/pages.h"

// A cursor into a CList; null past the end.
struct __POSITION {};
using POSITION = __POSITION*;

// A list takes its nodes from blocks of its own, as the class library does,
// rather than one heap block per node: a block of 100,000 instructions is a
// list of as many nodes. Removed nodes go back to the list's free chain;
// RemoveAll and the destructor give the blocks back. Under the address
// sanitizer every node is a heap block of its own, so that a node used
// after its removal is still caught.
#if defined(__SANITIZE_ADDRESS__)
#define PLC_LIST_NODE_BLOCKS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PLC_LIST_NODE_BLOCKS 0
#endif
#endif
#ifndef PLC_LIST_NODE_BLOCKS
#define PLC_LIST_NODE_BLOCKS 1
#endif

template <class TYPE, class ARG_TYPE = const TYPE&>
class CList : public CObject {
  struct Node : __POSITION {
    Node* next = nullptr;
    Node* prev = nullptr;
    TYPE data;
    explicit Node(ARG_TYPE d) : data(d) {}
  };
  // Blocks grow from kFirstBlockNodes nodes, doubling up to kMaxBlockNodes:
  // a short list stays small, a long one needs few blocks.
  static constexpr std::size_t kFirstBlockNodes = 4;
  static constexpr std::size_t kMaxBlockNodes = 1024;
  struct Block {
    Block* next;
    std::size_t nodes;
  };
  union Slot {
    Slot* nextFree;
    alignas(Node) unsigned char node[sizeof(Node)];
  };
  static constexpr std::size_t kSlotsOffset =
      (sizeof(Block) + alignof(Slot) - 1) / alignof(Slot) * alignof(Slot);

 public:
  CList() = default;
  ~CList() override { RemoveAll(); }
  CList(const CList&) = delete;
  CList& operator=(const CList&) = delete;

  int GetCount() const { return count_; }
  int GetSize() const { return count_; }
  bool IsEmpty() const { return count_ == 0; }

  TYPE& GetHead() { return check(head_)->data; }
  TYPE& GetTail() { return check(tail_)->data; }
  POSITION GetHeadPosition() const { return head_; }
  POSITION GetTailPosition() const { return tail_; }

  POSITION AddHead(ARG_TYPE value) { return InsertBefore(head_, value); }
  POSITION AddTail(ARG_TYPE value) { return InsertAfter(tail_, value); }
  TYPE RemoveHead() {
    TYPE v = check(head_)->data;
    RemoveAt(head_);
    return v;
  }
  TYPE RemoveTail() {
    TYPE v = check(tail_)->data;
    RemoveAt(tail_);
    return v;
  }
  void RemoveAll() {
    while (head_) {
      Node* n = head_;
      head_ = n->next;
      FreeNode(n);
    }
    tail_ = nullptr;
    count_ = 0;
    ReleaseBlocks();
  }

  TYPE& GetNext(POSITION& pos) {
    Node* n = check(pos);
    pos = n->next;
    return n->data;
  }
  TYPE& GetPrev(POSITION& pos) {
    Node* n = check(pos);
    pos = n->prev;
    return n->data;
  }
  TYPE& GetAt(POSITION pos) { return check(pos)->data; }
  const TYPE& GetAt(POSITION pos) const { return check(pos)->data; }
  void SetAt(POSITION pos, ARG_TYPE value) { check(pos)->data = value; }
  // Cursor helpers without moving: the neighbour of pos, or null.
  static POSITION NextOf(POSITION pos) { return pos ? static_cast<Node*>(pos)->next : nullptr; }
  static POSITION PrevOf(POSITION pos) { return pos ? static_cast<Node*>(pos)->prev : nullptr; }

  POSITION InsertBefore(POSITION pos, ARG_TYPE value) {
    Node* n = NewNode(value);
    Node* at = static_cast<Node*>(pos);
    if (!at) at = head_;
    if (!at) {
      head_ = tail_ = n;
    } else {
      n->next = at;
      n->prev = at->prev;
      if (at->prev)
        at->prev->next = n;
      else
        head_ = n;
      at->prev = n;
    }
    ++count_;
    return n;
  }
  POSITION InsertAfter(POSITION pos, ARG_TYPE value) {
    Node* n = NewNode(value);
    Node* at = static_cast<Node*>(pos);
    if (!at) at = tail_;
    if (!at) {
      head_ = tail_ = n;
    } else {
      n->prev = at;
      n->next = at->next;
      if (at->next)
        at->next->prev = n;
      else
        tail_ = n;
      at->next = n;
    }
    ++count_;
    return n;
  }
  void RemoveAt(POSITION pos) {
    Node* n = check(pos);
    if (n->prev)
      n->prev->next = n->next;
    else
      head_ = n->next;
    if (n->next)
      n->next->prev = n->prev;
    else
      tail_ = n->prev;
    FreeNode(n);
    --count_;
  }
  POSITION Find(ARG_TYPE value, POSITION after = nullptr) const {
    Node* n = after ? static_cast<Node*>(after)->next : head_;
    for (; n; n = n->next)
      if (n->data == value) return n;
    return nullptr;
  }
  POSITION FindIndex(int index) const {
    if (index < 0) return nullptr;
    Node* n = head_;
    while (n && index-- > 0) n = n->next;
    return n;
  }

 private:
  static Node* check(POSITION pos) {
    if (!pos) throw std::out_of_range("CList: null position");
    return static_cast<Node*>(pos);
  }

#if PLC_LIST_NODE_BLOCKS
  Node* NewNode(ARG_TYPE value) {
    if (!free_) AddBlock();
    Slot* slot = free_;
    free_ = slot->nextFree;
    try {
      return ::new (static_cast<void*>(slot->node)) Node(value);
    } catch (...) {
      slot->nextFree = free_;
      free_ = slot;
      throw;
    }
  }
  void FreeNode(Node* n) {
    n->~Node();
    Slot* slot = ::new (static_cast<void*>(n)) Slot;
    slot->nextFree = free_;
    free_ = slot;
  }
  void AddBlock() {
    const std::size_t nodes = blockNodes_;
    const std::size_t bytes = kSlotsOffset + nodes * sizeof(Slot);
    void* raw = ::operator new(bytes);
    // Every slot is written at once below: its pages are made in one call.
    platform::MakePagesPresent(raw, bytes);
    Block* block = ::new (raw) Block{blocks_, nodes};
    blocks_ = block;
    Slot* slots = reinterpret_cast<Slot*>(static_cast<unsigned char*>(raw) + kSlotsOffset);
    for (std::size_t i = nodes; i-- > 0;) {
      Slot* slot = ::new (static_cast<void*>(&slots[i])) Slot;
      slot->nextFree = free_;
      free_ = slot;
    }
    if (blockNodes_ < kMaxBlockNodes) blockNodes_ *= 2;
  }
  // Only when no node is in use (RemoveAll).
  void ReleaseBlocks() {
    while (blocks_) {
      Block* next = blocks_->next;
      ::operator delete(static_cast<void*>(blocks_));
      blocks_ = next;
    }
    free_ = nullptr;
    blockNodes_ = kFirstBlockNodes;
  }
  Block* blocks_ = nullptr;
  Slot* free_ = nullptr;
  std::size_t blockNodes_ = kFirstBlockNodes;
#else
  // The list's own nodes, linked by raw pointers: made and freed here only.
  static Node* NewNode(ARG_TYPE value) { return new Node(value); }
  static void FreeNode(Node* n) { delete n; }
  static void ReleaseBlocks() {}
#endif

  Node* head_ = nullptr;
  Node* tail_ = nullptr;
  int count_ = 0;
};

class CPtrList : public CList<void*, void*> {};

template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray : public CObject {
 public:
  CArray() = default;
  CArray(const CArray&) = default;
  CArray& operator=(const CArray&) = default;
  ~CArray() override = default;

  int GetSize() const { return static_cast<int>(v_.size()); }
  int GetCount() const { return GetSize(); }
  int GetUpperBound() const { return GetSize() - 1; }
  bool IsEmpty() const { return v_.empty(); }
  void SetSize(int size, int /*growBy*/ = -1) {
    v_.resize(size > 0 ? static_cast<size_t>(size) : 0);
  }
  void RemoveAll() { v_.clear(); }
  int Add(ARG_TYPE value) {
    v_.push_back(value);
    return GetSize() - 1;
  }
  const TYPE& GetAt(int i) const { return v_.at(static_cast<size_t>(i)); }
  TYPE& ElementAt(int i) { return v_.at(static_cast<size_t>(i)); }
  void SetAt(int i, ARG_TYPE value) { v_.at(static_cast<size_t>(i)) = value; }
  void SetAtGrow(int i, ARG_TYPE value) {
    if (i < 0) throw std::out_of_range("CArray: negative index");
    if (static_cast<size_t>(i) >= v_.size()) v_.resize(static_cast<size_t>(i) + 1);
    v_[static_cast<size_t>(i)] = value;
  }
  void InsertAt(int i, ARG_TYPE value, int count = 1) {
    if (i < 0 || i > GetSize()) throw std::out_of_range("CArray: insert index");
    v_.insert(v_.begin() + i, static_cast<size_t>(count > 0 ? count : 0), value);
  }
  void RemoveAt(int i, int count = 1) {
    if (i < 0 || count < 0 || i + count > GetSize())
      throw std::out_of_range("CArray: remove range");
    v_.erase(v_.begin() + i, v_.begin() + i + count);
  }
  TYPE& operator[](int i) { return ElementAt(i); }
  const TYPE& operator[](int i) const { return GetAt(i); }
  TYPE* GetData() { return v_.data(); }
  const TYPE* GetData() const { return v_.data(); }

 private:
  std::vector<TYPE> v_;
};

class CStringArray : public CArray<CString, const char*> {};
class CDWordArray : public CArray<DWORD, DWORD> {};
class CUIntArray : public CArray<UINT, UINT> {};
class CWordArray : public CArray<WORD, WORD> {};
class CByteArray : public CArray<BYTE, BYTE> {};
class CPtrArray : public CArray<void*, void*> {};
