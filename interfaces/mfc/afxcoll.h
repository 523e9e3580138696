// Class-library subset (platform stand-in): the collections the libraries
// use: CList/CPtrList (doubly linked, POSITION cursors) and CArray with its
// named forms CStringArray, CDWordArray, CUIntArray, CWordArray, CByteArray,
// CPtrArray. Indexes out of range throw std::out_of_range, never read past.
#pragma once

#include <stdexcept>
#include <utility>
#include <vector>

#include "mfc/afxobj.h"

// A cursor into a CList; null past the end.
struct __POSITION {};
using POSITION = __POSITION*;

template <class TYPE, class ARG_TYPE = const TYPE&>
class CList : public CObject {
  struct Node : __POSITION {
    Node* next = nullptr;
    Node* prev = nullptr;
    TYPE data;
    explicit Node(ARG_TYPE d) : data(d) {}
  };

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
      delete n;
    }
    tail_ = nullptr;
    count_ = 0;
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
    Node* n = new Node(value);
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
    Node* n = new Node(value);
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
    delete n;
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
