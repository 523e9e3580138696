// Drive-object library, statement lists: platform stand-in (layer: platform
// stand-in). What the control program and a statement's drive statements
// both are: a 1-based collection of shared statements, counted, reserved,
// removed from and walked alike.
#pragma once

#include <memory>

#include "automation/collection.h"

namespace axlion {

template <class Statement>
class StatementList {
 public:
  long Count() const noexcept { return items_.Count(); }
  // Room for `count` items in all, so that adding up to it moves nothing.
  void Reserve(long count) { items_.Reserve(count); }
  void Remove(long index) { items_.Remove(index); }

  auto begin() { return items_.begin(); }
  auto end() { return items_.end(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 protected:
  automation::Collection<std::shared_ptr<Statement>> items_;
};

}  // namespace axlion
