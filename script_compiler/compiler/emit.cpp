// Script compiler (library), compiler layer: Emit.
#include "compiler/emit.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/report.h"
#include "compiler/prototypes.h"
#include "compiler/scope.h"
#include "compiler/symbol.h"
#include "lex/symbolhash.h"
#include "objfile/objwriter.h"

namespace pvrc::compiler {

namespace {

using objfile::ActionFile::putbyte;
using objfile::ActionFile::putbytes;
using objfile::ActionFile::putname;
using objfile::ActionFile::putword;
namespace Header = objfile::Header;
using objfile::kMaxIndexed;

// The class of a variable: its operand tag and fix-up kind.
inline bool varclass(const Type& t, uint8_t& tag, uint8_t& kind) {
  // The aggregate test comes first, so a type that passes it is of the variant class whatever the
  // later tests would say.
  if (t.isaggregate()) {
    tag = objfile::TagVariant;
    kind = objfile::FixVariant;
  } else if (t.isnumeric()) {
    tag = objfile::TagNumber;
    kind = objfile::FixNumber;
  } else if (t.isstring()) {
    tag = objfile::TagString;
    kind = objfile::FixString;
  } else {
    // tag and kind stay unset here; the callers report an internal error instead of reading them.
    return false;
  }
  return true;
}

// OperandWriter::symbol() writes the tag of a Datasym into the file untranslated, and
// othersymbol() passes its fix-up kind on the same way, so both sets of constants must stay equal.
static_assert(Datasym::kTagString == objfile::TagString &&
              Datasym::kTagNumber == objfile::TagNumber &&
              Datasym::kTagVariant == objfile::TagVariant);
// number() in the header writes its own copy of this tag, while label and function operands use
// the objfile one; a reader must see a single integer tag.
static_assert(Emit::OperandWriter::kTagInteger == objfile::TagInteger);
static_assert(Datasym::kFixVariant == objfile::FixVariant &&
              Datasym::kFixString == objfile::FixString &&
              Datasym::kFixNumber == objfile::FixNumber);

// Writes the count, then a code word and an extra word for each variable. With fixups set, an
// extra word that names a structure type also gets an entry in the fix-up table; the global table
// is written without them.
bool putvarianttable(const Scope& scope, bool fixups) {
  if (scope.variants.size() > kMaxIndexed)
    return Report::limit("array, structure, OBJECT and VARIANT variables in one scope",
                         kMaxIndexed);
  if (!putword(static_cast<uint16_t>(scope.variants.size()))) return false;
  for (const auto& v : scope.variants) {
    if (!putword(v.code)) return false;
    // The fix-up is recorded before the word is written, so offset() still names the place of the
    // extra word. kNoTypedef refers to no type and needs none.
    if (fixups && v.code == objfile::kVariantStructure && v.extra != objfile::kNoTypedef &&
        !objfile::ActionFile::putfixup(objfile::ActionFile::offset(), objfile::FixTypedef))
      return false;
    if (!putword(v.extra)) return false;
  }
  return true;
}

// Writes the number of strings, the number of sized ones, then an index and size pair for each
// sized one. Sizes {0, 20, 0, 5} give 4, 2, then (1, 20) and (3, 5); the indexes here count from
// 0.
bool putstringtable(const Scope& scope) {
  if (!putword(static_cast<uint16_t>(scope.strings.size()))) return false;
  // The number of sized strings is known only after the loop, so the place of its zero placeholder
  // is kept for the patch. With no sized string the zero is already right.
  uint32_t countat = objfile::ActionFile::offset();
  if (!putword(0)) return false;
  uint16_t sized = 0;
  for (std::size_t i = 0; i < scope.strings.size(); ++i) {
    if (scope.strings[i] == 0) continue;
    if (!putword(static_cast<uint16_t>(i)) || !putword(scope.strings[i])) return false;
    ++sized;
  }
  return sized == 0 || objfile::ActionFile::patch16(countat, sized);
}

// The kind byte of a prototype's parameter (by reference or by value, of
// its class); false for a type of no class.
bool paramkind(const Type& p, uint8_t& kind) {
  // The reference is noted before unref() strips it, because the class is judged on the type
  // underneath. A string gives 2 by reference and 5 by value: the by-value kind is always 3
  // higher.
  bool byref = p.headkind() == ModByref;
  Type v = p.unref();
  if (v.isnumeric())
    kind = byref ? 3 : 6;
  else if (v.isstring())
    kind = byref ? 2 : 5;
  else if (v.isaggregate())
    kind = byref ? 4 : 7;
  else
    return false;
  return true;
}

// One prototype of the table.
bool putprototype(Symbol* sym) {
  if (!sym || sym->kind() != KindFunction || sym->type().headkind() != ModFunction)
    return Report::internal("putprototypes");
  Dllfuncsym* dll = asdll(sym);
  // The value of a DLL function is not read as script flags: with 0 here it counts as not defined
  // and gets kNoFunction as its number.
  uint32_t value = dll ? 0 : sym->value();
  bool defined = value & kFuncDefined;
  // An external script function never defined nor called: a placeholder.
  if (!dll && sym->isexternal() && (value & 0xE0000000u) == 0)
    return putbyte(objfile::kProtoUnusedExternal);
  uint8_t flags = dll ? objfile::kProtoDll : objfile::kProtoScript;
  if (!dll && sym->isexported()) flags |= objfile::kProtoExported;
  if (dll && !sym->isstdcall()) flags |= objfile::kProtoCdecl;
  if (sym->isget()) flags |= objfile::kProtoGet;
  if (sym->isput()) flags |= objfile::kProtoPut;
  if (sym->isvarargs()) flags |= objfile::kProtoVarargs;
  Type type = sym->type();
  // The check at the top ensures a function type, so its chain holds the parameters and rest()
  // below gives the return type. params may be null, which is written as a count of 0.
  const ParamList* params = type.chain->params;
  const char* dllname = dll ? dll->text() : "";
  std::size_t dlllen = std::strlen(dllname);
  if (!putbyte(flags) || !putbyte(Emit::typecode(type.rest())) ||
      !putbyte(static_cast<uint8_t>(dlllen)) || !putbyte(0))
    return false;
  // For a defined function the low 16 bits hold its first block, as stored by
  // Compiler::functionbody() or, for the main program, by Compiler::compile().
  uint16_t number = defined ? static_cast<uint16_t>(value & 0xFFFF) : objfile::kNoFunction;
  // Three forms of the name part: a DLL function has the library's name, whose length went out
  // above, and its own; an external script function has its own name only; for any other script
  // function two zero bytes stand in its place, so its name is not written here.
  if (dll) {
    if (!putbytes(dllname, dlllen) || !putname(sym->name()) || !putword(objfile::kNoFunction))
      return false;
  } else if (sym->isexternal()) {
    if (!putname(sym->name()) || !putword(number)) return false;
  } else {
    if (!putbyte(0) || !putbyte(0) || !putword(number)) return false;
  }
  uint16_t count = params ? params->count() : 0;
  if (!putword(count)) return false;
  for (uint16_t i = 0; i < count; ++i) {
    Type p = params->param(i);
    uint8_t kind;
    if (!paramkind(p, kind)) return Report::internal("putprototypes");
    if (!putbyte(Emit::typecode(p)) || !putbyte(kind)) return false;
  }
  return true;
}

}  // namespace

// The file offset is asked for once, at the first fix-up or label reference, and kept as the place
// of bytes_[0]. With at_ 1000 and 6 bytes gathered the next byte lands at 1006. This holds only
// while nothing else writes to the file between the first operand and finish().
uint32_t Emit::OperandWriter::here() {
  if (at_ == kUnknown) at_ = objfile::ActionFile::offset();
  return at_ + static_cast<uint32_t>(n_);
}

bool Emit::OperandWriter::write() {
  std::size_t n = n_;
  n_ = 0;
  // Moving at_ past the bytes handed over keeps here() right when ensure() has to write in the
  // middle of an action.
  if (at_ != kUnknown) at_ += static_cast<uint32_t>(n);
  return objfile::ActionFile::putbytes(bytes_, n);
}

bool Emit::OperandWriter::operand16(uint8_t tag, uint16_t value, int fixup) {
  if (!ensure(3)) return false;
  // The operand is not gathered yet, so here() is the place of its tag and here() + 1 that of the
  // value to be fixed up. Recording it after put3() would point 3 bytes too far.
  if (fixup != objfile::ActionFile::kNoFixup &&
      !objfile::ActionFile::putfixup(here() + 1, static_cast<uint8_t>(fixup)))
    return false;
  put3(tag, value);
  return true;
}

bool Emit::OperandWriter::operand32(uint8_t tag, uint32_t value, int fixup) {
  if (!ensure(5)) return false;
  if (fixup != objfile::ActionFile::kNoFixup &&
      !objfile::ActionFile::putfixup(here() + 1, static_cast<uint8_t>(fixup)))
    return false;
  uint8_t* p = take(5);
  p[0] = tag;
  // The value goes out low byte first, as in word() and put3().
  for (int i = 0; i < 4; ++i) p[1 + i] = static_cast<uint8_t>(value >> (8 * i));
  return true;
}

bool Emit::OperandWriter::word(uint16_t value) {
  if (!ensure(2)) return false;
  uint8_t* p = take(2);
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
  return true;
}

// counted is a length byte followed by that many characters, without need of a terminator. Null
// adds no operand and succeeds. The longest literal takes 3 + 255 = 258 bytes, so it always fits
// the 512-byte buffer once that is emptied.
bool Emit::OperandWriter::string(const uint8_t* counted) {
  if (!counted) return true;
  std::size_t n = counted[0];
  if (!ensure(3 + n)) return false;
  uint8_t* p = take(3 + n);
  p[0] = objfile::TagStringLiteral;
  p[1] = counted[0];
  p[2] = 0;
  if (n) std::memcpy(p + 3, counted + 1, n);
  return true;
}

// Takes what symbol() does not finish itself: globals, labels, functions, and locals for which it
// found no tag.
bool Emit::OperandWriter::othersymbol(Symbol* sym) {
  using objfile::ActionFile::kNoFixup;
  if (!sym) return Report::internal("Action::put");
  switch (sym->kind()) {
    case KindVariable: {
      auto* d = static_cast<Datasym*>(sym);
      if (!d->operandtag()) return Report::internal("Action::put");
      // Locals count down from -101 and globals up from 0, so the sign tells them apart: local
      // index 1 becomes -101 (0xFF9B), global index 1 becomes 0. Only the global form carries a
      // fix-up. The local formula must match the one in symbol().
      if (d->islocal())
        return operand16(d->operandtag(),
                         static_cast<uint16_t>(-100 - static_cast<int>(d->index())), kNoFixup);
      return operand16(d->operandtag(), static_cast<uint16_t>(d->index() - 1), d->fixup());
    }
    case KindTemporary: {
      auto* t = static_cast<Tempsym*>(sym);
      uint8_t tag, kind;
      if (!varclass(t->type(), tag, kind)) return Report::internal("Action::put");
      if (t->islocal())
        return operand16(tag, static_cast<uint16_t>(-100 - static_cast<int>(t->index())), kNoFixup);
      return operand16(tag, static_cast<uint16_t>(t->index() - 1), kind);
    }
    case KindLabel: {
      auto* label = static_cast<Labelsym*>(sym);
      // A jump target is written as a distance in blocks from the current count: a label in block
      // 3 used at count 5 gives -2. For a label not yet placed, the count is stored with the
      // reference so that the distance can be worked out later.
      uint32_t blocks = objfile::ActionFile::blocks().count;
      if (label->defined())
        return operand32(objfile::TagInteger,
                         static_cast<uint32_t>(label->block() - static_cast<int32_t>(blocks)),
                         kNoFixup);
      if (!objfile::ActionFile::isopen() || !ensure(5)) return false;
      // The double word after the tag, patched when the label is placed.
      label->addreference(here() + 1, static_cast<uint16_t>(blocks));
      return operand32(objfile::TagInteger, 0xFFFFFFFFu, kNoFixup);
    }
    case KindFunction:
      // Function numbers start at 1 and the operand at 0, so index 0 has no operand and ends in
      // the internal error below.
      if (sym->index() == 0) break;
      return operand32(objfile::TagInteger, static_cast<uint32_t>(sym->index() - 1),
                       objfile::FixFunction);
    default:
      break;
  }
  return Report::internal("Action::put");
}

// Numbers need only a count, while variants and strings have tables. functionbody() calls this
// right after the function's end action, so the tables follow the code directly.
bool Emit::putlocals(const Scope& scope) {
  return putword(scope.numbers) && putvarianttable(scope, true) && putstringtable(scope);
}

bool Emit::releasetemps(Tempsym* temp) {
  std::vector<Tempsym*>& queued = Emit::releasequeue();
  if (temp) {
    queued.push_back(temp);
    return true;
  }
  if (queued.empty()) return true;
  Symbol* nothing = symbolof(lex::SymbolHash::find("NOTHING"));
  if (!nothing || nothing->kind() != KindVariable) {
    // The queue is dropped before the error is reported, so the same temporaries do not raise it
    // again at the next call.
    queued.clear();
    return Report::internal("freetemp 1");
  }
  // The queue is emptied into a local one before the first move is written. A check of
  // releasesqueued() during these moves then finds nothing to release, and a temporary queued
  // meanwhile cannot disturb the loop.
  std::vector<Tempsym*> queue;
  queue.swap(queued);
  for (Tempsym* t : queue) {
    // Move (result slot 1): the temporary, then NOTHING.
    if (!objfile::ActionFile::putaction(6, 2, 0)) return false;
    // Each action needs a fresh writer, created after putaction(), so that its offsets start
    // behind the action's head. Nothing is written on destruction: without finish() the gathered
    // operands would be lost.
    OperandWriter w;
    if (!w.symbol(t) || !w.symbol(nothing) || !w.finish() || !objfile::ActionFile::countaction(6))
      return false;
  }
  return true;
}

void Emit::reset() { Emit::releasequeue().clear(); }

// Each header field is set to offset() just before its table is written, so it names the table's
// first byte. Global numbers have no table; their count goes straight into the header.
bool Emit::putglobals(const Scope& global) {
  using objfile::ActionFile::offset;
  using objfile::ActionFile::setheader16;
  using objfile::ActionFile::setheader32;
  setheader16(Header::kNumbersAt, global.numbers);
  setheader32(Header::kVariantsAt, offset());
  if (!putvarianttable(global, false)) return false;
  setheader32(Header::kStringsAt, offset());
  if (!putstringtable(global)) return false;
  setheader32(Header::kExternsAt, offset());
  if (global.externals.size() > kMaxIndexed)
    return Report::limit("external variables", kMaxIndexed);
  if (!putword(static_cast<uint16_t>(global.externals.size()))) return false;
  for (Symbol* sym : global.externals) {
    uint8_t tag, kind;
    // Only kind is written; tag is filled because varclass() sets both.
    if (!sym || !varclass(sym->type(), tag, kind)) return Report::internal("putexterntable");
    // Extern classes: 1 variant, 2 string, 3 number (the fix-up kinds).
    if (!putbyte(kind) || !putword(static_cast<uint16_t>(sym->index() - 1)) ||
        !putname(sym->name()))
      return false;
  }
  return true;
}

uint8_t Emit::typecode(const Type& type) {
  uint16_t head = type.headkind();
  // The head is tested before the base, so a pointer gets 5 whatever it points to. A base without
  // a case below, BaseVoid among them, gets 8.
  if (head == ModPointer || head == 5) return 5;
  switch (type.base()) {
    case BaseChar:
      return 1;
    case BaseShort:
      return 2;
    case BaseInt:
      return 3;
    case BaseNumber:
      return 4;
    case BaseString:
      return 0;
    case BaseBool:
      return 6;
    case BaseHwnd:
      return 7;
    case BaseVariant:
      return 10;
    case BaseBinary:
      return 11;
    case BaseWstring:
      return 12;
    default:
      return 8;
  }
}

bool Emit::putprototypes() {
  objfile::ActionFile::setheader32(Header::kPrototypesAt, objfile::ActionFile::offset());
  auto& list = Prototypes::list();
  if (!putword(static_cast<uint16_t>(list.size()))) return false;
  // Each entry of the list yields one record, if only the placeholder byte, so a record's position
  // in the table matches its position in the list.
  for (Symbol* sym : list)
    if (!putprototype(sym)) return false;
  return true;
}

bool Emit::puttypedefs() {
  objfile::ActionFile::setheader32(Header::kTypedefsAt, objfile::ActionFile::offset());
  auto& list = Typedefs::list();
  if (!putword(static_cast<uint16_t>(list.size()))) return false;
  for (Typedefsym* t : list) {
    MemberScope* members = t ? t->members() : nullptr;
    // A structure type without a member scope is an internal error, whereas one with an empty
    // scope is written with a count of 0.
    if (!members) return Report::internal("puttypedefs");
    if (!putname(t->name()) || !putword(static_cast<uint16_t>(members->variables.size())))
      return false;
    for (Symbol* f : members->variables) {
      if (!f) return Report::internal("puttypedefs");
      Type ft = f->type();
      uint8_t code;
      int16_t size;
      if (ft.headkind() == ModStructure) {
        code = objfile::kFieldStructure;
        // For a nested structure the size word holds the zero-based index of its type instead: a
        // structure with index 3 is written as 2.
        size = static_cast<int16_t>(ft.chain->structure->index() - 1);
      } else {
        code = typecode(ft);
        // Numeric members are written with size 1 whatever their width; their type code tells them
        // apart.
        size = ft.isnumeric() ? 1 : static_cast<int16_t>(ft.size());
      }
      if (!putbyte(code) || !putword(static_cast<uint16_t>(size)) || !putname(f->name()))
        return false;
    }
  }
  return true;
}

// The linker gives the k-th name of a class to the k-th variable of that
// class, so every slot of the scope has its place in the lists: a
// variable's name at its index, an empty name at each temporary's (the
// compiler's own, interleaved with the variables as the code needed them).
objfile::DebugCollector::NameLists Emit::debugnames(const Scope& scope) {
  objfile::DebugCollector::NameLists lists;
  // Scope's class constants index this array, so its order must follow their values; otherwise
  // names would land in another class's list.
  std::vector<std::string>* const byclass[] = {&lists.numbers, &lists.strings, &lists.variants};
  byclass[Scope::kNumbers]->assign(scope.numbers, std::string());
  byclass[Scope::kStrings]->assign(scope.strings.size(), std::string());
  byclass[Scope::kVariants]->assign(scope.variants.size(), std::string());
  for (Symbol* s : scope.variables) {
    std::vector<std::string>& list = *byclass[Scope::classof(s->type())];
    const std::size_t index = s->index();
    // Indexes count from 1. With three numbers, of which the second is a temporary, variables a
    // and b at indexes 1 and 3 give "a", "", "b". An index outside the list is passed over.
    if (index >= 1 && index <= list.size()) list[index - 1] = s->name();
  }
  return lists;
}

}  // namespace pvrc::compiler
