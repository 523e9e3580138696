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

#include "automation/runtimeerror.h"

namespace automation {

template <class T>
class Collection {
 public:
  // Add(item[, key]): appends.
  void Add(T item, const std::string& key = {}) {
    CheckNewKey(key);
    if (key.empty() && keys_.empty()) {
      values_.push_back(std::move(item));
      return;
    }
    UseKeys();
    keys_.push_back(key);
    try {
      values_.push_back(std::move(item));
    } catch (...) {
      keys_.pop_back();
      throw;
    }
  }

  // Add(item, key, before): inserts before the 1-based index `before`.
  void Add(T item, const std::string& key, long before) {
    CheckIndex(before);
    CheckNewKey(key);
    const auto at = static_cast<std::ptrdiff_t>(before - 1);
    if (key.empty() && keys_.empty()) {
      values_.insert(values_.begin() + at, std::move(item));
      return;
    }
    UseKeys();
    keys_.insert(keys_.begin() + at, key);
    try {
      values_.insert(values_.begin() + at, std::move(item));
    } catch (...) {
      keys_.erase(keys_.begin() + at);
      throw;
    }
  }

  T& Item(long index) {
    CheckIndex(index);
    return values_[static_cast<std::size_t>(index - 1)];
  }
  const T& Item(long index) const {
    CheckIndex(index);
    return values_[static_cast<std::size_t>(index - 1)];
  }
  T& Item(const std::string& key) { return values_[Find(key)]; }

  long Count() const noexcept { return static_cast<long>(values_.size()); }

  // Remove(index): the items after it move one place down.
  void Remove(long index) {
    CheckIndex(index);
    Erase(static_cast<std::size_t>(index - 1));
  }
  void Remove(const std::string& key) { Erase(Find(key)); }

  // Replace(index, item): what Remove(index) followed by Add before the same
  // index (or at the end) does, in one step; the key is dropped as it would be.
  void Replace(long index, T item) {
    CheckIndex(index);
    const auto i = static_cast<std::size_t>(index - 1);
    values_[i] = std::move(item);
    if (!keys_.empty()) keys_[i].clear();
  }

  // Removes every item for which remove(item) is true; the rest keep their order.
  template <class Pred>
  void RemoveIf(Pred remove) {
    // In place: nothing is allocated, and nothing moves when nothing goes.
    std::size_t out = 0;
    for (std::size_t in = 0; in < values_.size(); ++in) {
      if (remove(values_[in])) continue;
      if (out != in) {
        values_[out] = std::move(values_[in]);
        if (!keys_.empty()) keys_[out] = std::move(keys_[in]);
      }
      ++out;
    }
    values_.erase(values_.begin() + static_cast<std::ptrdiff_t>(out), values_.end());
    if (!keys_.empty()) keys_.erase(keys_.begin() + static_cast<std::ptrdiff_t>(out), keys_.end());
  }

  void Clear() noexcept {
    values_.clear();
    keys_.clear();
  }

  // Room for `count` items in all, so that adding up to it moves nothing.
  void Reserve(long count) {
    if (count > 0) values_.reserve(static_cast<std::size_t>(count));
  }

  // For Each yields the items in order.
  using iterator = typename std::vector<T>::iterator;
  using const_iterator = typename std::vector<T>::const_iterator;
  iterator begin() { return values_.begin(); }
  iterator end() { return values_.end(); }
  const_iterator begin() const { return values_.begin(); }
  const_iterator end() const { return values_.end(); }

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
    for (const auto& k : keys_)
      if (SameKey(k, key))
        throw RuntimeError(kErrDuplicateKey,
                           "This key is already associated with an element of this collection");
  }
  std::size_t Find(const std::string& key) const {
    if (!key.empty())
      for (std::size_t i = 0; i < keys_.size(); ++i)
        if (SameKey(keys_[i], key)) return i;
    throw RuntimeError(kErrInvalidCall, "Invalid procedure call or argument");
  }
  // Keys are held from the first item added with one: one per item then.
  void UseKeys() {
    if (keys_.empty()) keys_.resize(values_.size());
  }
  void Erase(std::size_t i) {
    values_.erase(values_.begin() + static_cast<std::ptrdiff_t>(i));
    if (!keys_.empty()) keys_.erase(keys_.begin() + static_cast<std::ptrdiff_t>(i));
  }

  // The items, and their keys once any item was added with one (empty
  // before: most collections never use keys, and an item costs no room
  // for one).
  std::vector<T> values_;
  std::vector<std::string> keys_;
};

}  // namespace automation
