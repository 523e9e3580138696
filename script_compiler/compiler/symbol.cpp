// Script compiler (library), compiler layer: the symbol classes' own
// operations (structure members, DLL names, label definition).
#include "compiler/symbol.h"

#include "compiler/scope.h"
#include "lex/pool.h"
#include "objfile/objwriter.h"

namespace pvrc::compiler {

// Ties structure symbols to their types and members, and resolves forward label references.
// Offsets queued by addreference wait until setvalue defines the label, which patches them and
// empties the queue.
Typedefsym::Typedefsym(bool external, uint16_t number, MemberScope* members)
    : Symbol(KindStructure | (external ? FlagExternal : 0)), members_(members), number_(number) {
  // The pointer is the outermost modifier, so Type::parse can return this type for a pointer and
  // its rest() for the structure itself.
  type_ = Type{nullptr, BaseVariant}.withstructure(this).with(ModPointer);
  if (members_) members_->owner = this;
}

Symbol* Typedefsym::member(const char* name) const {
  return members_ ? members_->find(name) : nullptr;
}

const char* Dllfuncsym::text() const { return lex::Counted::text(dllname_); }

void Labelsym::setvalue(uint32_t block) {
  block_ = static_cast<int32_t>(block);
  // Defining block 7 with a stored count of 5 writes 2.
  for (const auto& [offset, count] : references_)
    objfile::ActionFile::patch32(offset,
                                 static_cast<uint32_t>(block_ - static_cast<int32_t>(count)));
  references_.clear();
}

bool Labelsym::addreference(uint32_t offset, uint16_t blockcount) {
  references_.emplace_back(offset, blockcount);
  return true;
}

}  // namespace pvrc::compiler
