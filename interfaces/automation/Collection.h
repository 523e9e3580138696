// Automation keyed collection: platform stand-in (layer: platform stand-in).
// A 1-based collection of items with optional text keys, as the automation
// runtime offers it: Item, Count, Add (at the end or before an index) and
// Remove, which closes the gap. Keys compare without regard to ASCII case.
// Bad indexes and keys raise automation::RuntimeError. Header only; must
// not include anything of the compilers.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "automation/RuntimeError.h"

namespace automation {

template <class T>
class Collection {
  struct Entry {
    T value;
    std::string key;
  };

 public:
  // Add(item[, key]): appends.
  void Add(T item, const std::string& key = {}) {
    CheckNewKey(key);
    entries_.push_back(Entry{std::move(item), key});
  }

  // Add(item, key, before): inserts before the 1-based index `before`.
  void Add(T item, const std::string& key, long before) {
    CheckIndex(before);
    CheckNewKey(key);
    entries_.insert(entries_.begin() + (before - 1), Entry{std::move(item), key});
  }

  T& Item(long index) {
    CheckIndex(index);
    return entries_[static_cast<std::size_t>(index - 1)].value;
  }
  const T& Item(long index) const {
    CheckIndex(index);
    return entries_[static_cast<std::size_t>(index - 1)].value;
  }
  T& Item(const std::string& key) { return entries_[Find(key)].value; }

  long Count() const noexcept { return static_cast<long>(entries_.size()); }

  // Remove(index): the items after it move one place down.
  void Remove(long index) {
    CheckIndex(index);
    entries_.erase(entries_.begin() + (index - 1));
  }
  void Remove(const std::string& key) { entries_.erase(entries_.begin() + Find(key)); }

  // Replace(index, item): what Remove(index) followed by Add before the same
  // index (or at the end) does, in one step; the key is dropped as it would be.
  void Replace(long index, T item) {
    CheckIndex(index);
    auto& e = entries_[static_cast<std::size_t>(index - 1)];
    e.value = std::move(item);
    e.key.clear();
  }

  // Removes every item for which remove(item) is true; the rest keep their order.
  template <class Pred>
  void RemoveIf(Pred remove) {
    // In place: nothing is allocated, and nothing moves when nothing goes.
    std::size_t out = 0;
    for (std::size_t in = 0; in < entries_.size(); ++in) {
      if (remove(entries_[in].value)) continue;
      if (out != in) entries_[out] = std::move(entries_[in]);
      ++out;
    }
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(out), entries_.end());
  }

  void Clear() noexcept { entries_.clear(); }

  // Room for `count` items in all, so that adding up to it moves nothing.
  void Reserve(long count) {
    if (count > 0) entries_.reserve(static_cast<std::size_t>(count));
  }

  // For Each yields the items in order.
  class iterator {
   public:
    explicit iterator(typename std::vector<Entry>::iterator it) : it_(it) {}
    T& operator*() const { return it_->value; }
    iterator& operator++() { ++it_; return *this; }
    bool operator!=(const iterator& o) const { return it_ != o.it_; }
    bool operator==(const iterator& o) const { return it_ == o.it_; }
   private:
    typename std::vector<Entry>::iterator it_;
  };
  class const_iterator {
   public:
    explicit const_iterator(typename std::vector<Entry>::const_iterator it) : it_(it) {}
    const T& operator*() const { return it_->value; }
    const_iterator& operator++() { ++it_; return *this; }
    bool operator!=(const const_iterator& o) const { return it_ != o.it_; }
    bool operator==(const const_iterator& o) const { return it_ == o.it_; }
   private:
    typename std::vector<Entry>::const_iterator it_;
  };
  iterator begin() { return iterator(entries_.begin()); }
  iterator end() { return iterator(entries_.end()); }
  const_iterator begin() const { return const_iterator(entries_.begin()); }
  const_iterator end() const { return const_iterator(entries_.end()); }

 private:
  static bool SameKey(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      char x = a[i], y = b[i];
      if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
      if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
      if (x != y) return false;
    }
    return true;
  }
  void CheckIndex(long index) const {
    if (index < 1 || index > Count())
      throw RuntimeError(kErrSubscript, "Subscript out of range");
  }
  void CheckNewKey(const std::string& key) const {
    if (key.empty()) return;
    for (const auto& e : entries_)
      if (SameKey(e.key, key))
        throw RuntimeError(kErrDuplicateKey,
                           "This key is already associated with an element of this collection");
  }
  std::size_t Find(const std::string& key) const {
    if (!key.empty())
      for (std::size_t i = 0; i < entries_.size(); ++i)
        if (SameKey(entries_[i].key, key)) return i;
    throw RuntimeError(kErrInvalidCall, "Invalid procedure call or argument");
  }

  std::vector<Entry> entries_;
};

}  // namespace automation
