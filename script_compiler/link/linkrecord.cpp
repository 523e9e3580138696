// script_compiler (library), linker layer: LinkRecord and its kinds.
#include "link/linkrecord.h"

#include <algorithm>

#include "link/linker.h"
#include "link/linkmodule.h"
#include "link/outbuffer.h"

namespace pvrc::link {
namespace {

// Decides when records from different modules agree and writes function prototypes for the linked
// file. Names are resolved through definition, which asks the linker's table. The matches methods
// then compare shape, and nested structures count as equal when they resolve to the same record.
// Use spreads through onfirstuse: a typedef passes it to its nested typedefs, a variable to its
// typedef and a script function to its module's code. Both write methods keep one field order, so
// a script function still fills the DLL name slot with a zero length.
void putname(OutBuffer& out, std::string_view name) {
  out.u16(static_cast<uint16_t>(name.size()));
  out.text(name);
}

unsigned char upper(char c) {
  // Going through unsigned char makes bytes from 0x80 up sort after ASCII, whether or not char is
  // signed.
  auto u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') ? static_cast<unsigned char>(u - 32) : u;
}

void putparams(OutBuffer& out, const std::vector<uint16_t>& params) {
  out.u16(static_cast<uint16_t>(params.size()));
  for (uint16_t p : params) out.u16(p);
}

// Two typedefs (of any modules) stand for the same structure.
bool sametypedef(TypedefRecord* a, TypedefRecord* b, Linker& linker) {
  if (!a || !b) return a == b;
  LinkRecord* da = a->definition(linker);
  LinkRecord* db = b->definition(linker);
  // Two names that both resolve to nothing do not count as the same structure, hence the null test
  // before the comparison.
  return da != nullptr && da == db;
}

}  // namespace

int comparenocase(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = upper(a[i]), y = upper(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  // The common part is equal here, so length decides: "AB" against "abc" gives -1.
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

LinkRecord* LinkRecord::definition(Linker& linker) {
  // Without a name there is nothing to look up, so only the record itself can be its definition.
  if (name_.empty()) return isdefined() ? this : nullptr;
  return linker.lookup(name_);
}

void TypedefRecord::onfirstuse(Linker& linker) {
  for (const Field& f : fields)
    if (f.code == kFieldStructure && f.nested) linker.use(*f.nested);
}

bool TypedefRecord::matches(const LinkRecord& other, Linker& linker) const {
  if (other.kind() != KindTypedef) return false;
  const auto& o = static_cast<const TypedefRecord&>(other);
  if (fields.size() != o.fields.size()) return false;
  for (size_t i = 0; i < fields.size(); ++i) {
    const Field& a = fields[i];
    const Field& b = o.fields[i];
    if (comparenocase(a.name, b.name) != 0 || a.code != b.code) return false;
    // The size of a structure field is a typedef index within its own module, so it can differ
    // between modules for the same structure. The resolved typedefs are compared instead.
    if (a.code == kFieldStructure ? !sametypedef(a.nested, b.nested, linker) : a.size != b.size)
      return false;
  }
  return true;
}

void VariableRecord::onfirstuse(Linker& linker) {
  if (typedef_) linker.use(*typedef_);
}

bool VariableRecord::matches(const LinkRecord& other, Linker& linker) const {
  // kind() returns cls, so equal kinds also prove that other is a VariableRecord, which the cast
  // below relies on.
  if (other.kind() != kind()) return false;
  const auto& o = static_cast<const VariableRecord&>(other);
  switch (cls) {
    case KindVariant:
      if (type != o.type) return false;
      // A variant with a typedef on only one side falls through to the comparison of extra.
      if (type == kVariantStructure && typedef_ && o.typedef_) {
        LinkRecord* a = typedef_->definition(linker);
        LinkRecord* b = o.typedef_->definition(linker);
        return a && b && (a == b || a->matches(*b, linker));
      }
      return extra == o.extra;
    case KindString:
      return size == o.size;
    default:
      return true;
  }
}

bool FunctionRecord::matches(const LinkRecord& other, Linker&) const {
  if (other.kind() != KindFunction) return false;
  const auto& o = static_cast<const FunctionRecord&>(other);
  return returntype == o.returntype && params == o.params;
}

void ScriptFunctionRecord::onfirstuse(Linker& linker) { module->markcode(*this, linker); }

void ScriptFunctionRecord::write(OutBuffer& out) const {
  out.u8(flags);
  out.u8(returntype);
  out.u16(0);  // no DLL name
  if (flags & kProtoExported)
    putname(out, name_);
  else
    out.u16(0);
  out.u16(number);
  putparams(out, params);
}

void DllFunctionRecord::write(OutBuffer& out) const {
  out.u8(flags);
  out.u8(returntype);
  putname(out, dllname);
  putname(out, functionname);
  out.u16(kNoFunction);
  putparams(out, params);
}

}  // namespace pvrc::link
