// Script compiler (library), compiler layer: Symbol, the base of every record
// bound to a SymbolHash entry (the lexer layer's lex::Binding, extended by
// everything the compiler asks of a name), and its classes: variables, temporaries,
// structure types and members, macros, functions (predefined, DLL, script)
// and labels. Records live in the front end's pool.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/sourcepos.h"
#include "compiler/type.h"
#include "lex/symbolhash.h"

namespace pvrc::compiler {

struct Operand;      // a value under construction (expressions)
struct OperandList;  // the argument operands of a call
class MemberScope;

// ORDER SYMKIND
enum SymKind : uint16_t {
  KindVariable = 0,
  KindTemporary = 1,
  KindConstant = 2,
  KindFunction = 3,
  KindStructure = 4,
  KindMember = 5,
  KindLabel = 6,
  KindMacro = 7,
};

enum SymFlag : uint16_t {
  FlagLocal = 8,
  FlagExternal = 16,
  FlagExported = 32,
};

// Bits of a script function's value word.
constexpr uint32_t kFuncDefined = 0x80000000u;
constexpr uint32_t kFuncCalled = 0x40000000u;
constexpr uint32_t kFuncBlockMask = 0x3FFFFFFFu;

static_assert(KindMacro == lex::Binding::kMacro);

// The members of the records the pool keeps no destructor link for
// (lex::kEndsTrivially: Datasym, Tempsym, Scriptfuncsym).
static_assert(std::is_trivially_destructible_v<Type> &&
              std::is_trivially_destructible_v<SourcePos>);

// The binding of a name (lex::Binding) as the compiler sees it.
class Symbol : public lex::Binding {
 public:
  explicit Symbol(uint16_t flags) : Binding(flags) {}

  bool islocal() const { return flags & FlagLocal; }
  bool isexternal() const { return flags & FlagExternal; }
  bool isexported() const { return flags & FlagExported; }
  const char* name() const { return entry ? entry->name : ""; }

  // Virtual operations, in slot order (text() is Binding's).
  virtual uint32_t value() const { return 0; }
  virtual int32_t size() const { return 0; }
  virtual Type type() const { return Type{}; }
  virtual uint16_t index() const { return 0; }
  virtual void setvalue(uint32_t) {}
  virtual void setsize(int32_t) {}
  // Every binding is a Symbol (the macros' records are Macrosyms).
  Symbol* hidden() const { return static_cast<Symbol*>(hiddenbinding()); }
  virtual Symbol* member(const char*) const { return nullptr; }
  virtual bool operand(Operand&) { return false; }
  virtual uint16_t number() const { return 0; }
  virtual bool addreference(uint32_t /*offset*/, uint16_t /*blockcount*/) { return false; }
  virtual bool islabelarg(int) const { return false; }
  virtual bool isfunctionarg(int) const { return false; }
  virtual bool istypedefarg(int) const { return false; }
  virtual bool checkargs(Operand&, int, const char*) { return false; }
  virtual bool call(Operand&, OperandList&) { return false; }
  virtual bool isstdcall() const { return true; }
  virtual bool isput() const { return false; }
  virtual bool isget() const { return false; }
  virtual bool isvarargs() const { return false; }
  virtual void* arguments() const { return nullptr; }
  virtual void setarguments(void*) {}

  Symbol* link = nullptr;  // next symbol of its scope or list
};

// The symbol bound to a name, or null.
inline Symbol* symbolof(const lex::HashEntry* e) {
  return e ? static_cast<Symbol*>(e->symbol) : nullptr;
}

class Datasym final : public Symbol {
 public:
  using PoolEndsTrivially = Datasym;
  Datasym(const Type& t, bool local, bool external)
      : Symbol(KindVariable | (local ? FlagLocal : 0) | (external ? FlagExternal : 0)), type_(t) {
    if (t.isaggregate()) {
      operandtag_ = kTagVariant;
      fixup_ = kFixVariant;
    } else if (t.isnumeric()) {
      operandtag_ = kTagNumber;
      fixup_ = kFixNumber;
    } else if (t.isstring()) {
      operandtag_ = kTagString;
      fixup_ = kFixString;
    }
  }
  uint32_t value() const override { return static_cast<uint32_t>(type_.size()); }
  int32_t size() const override { return type_.size(); }
  Type type() const override { return type_; }
  uint16_t index() const override { return index_; }
  void setindex(uint16_t i) { index_ = i; }
  // The operand tag and fix-up kind of the object file for the variable's
  // class (its type never changes), asked for every operand written; tag 0
  // for a type of no class.
  uint8_t operandtag() const { return operandtag_; }
  uint8_t fixup() const { return fixup_; }
  // The object file's values (objfile::OperandTag, objfile::FixupKind).
  static constexpr uint8_t kTagString = 4, kTagNumber = 5, kTagVariant = 8;
  static constexpr uint8_t kFixVariant = 1, kFixString = 2, kFixNumber = 3;

 private:
  Type type_;
  uint16_t index_ = 0;
  uint8_t operandtag_ = 0;  // in the room after index_: the record keeps its size
  uint8_t fixup_ = 0;
};

class Scope;

class Tempsym final : public Symbol {
 public:
  using PoolEndsTrivially = Tempsym;
  Tempsym(uint16_t base, bool local, uint16_t number, Scope* owner)
      : Symbol(KindTemporary | (local ? FlagLocal : 0)),
        owner(owner),
        base_(base),
        number_(number) {}
  Type type() const override { return Type{nullptr, base_}; }
  uint16_t index() const override { return index_; }
  uint16_t number() const override { return number_; }
  void setindex(uint16_t i) { index_ = i; }
  // The operand tag of the object file for the temporary's class (as
  // Datasym::operandtag).
  uint8_t operandtag() const {
    switch (base_) {
      case BaseNumber:
        return Datasym::kTagNumber;
      case BaseString:
        return Datasym::kTagString;
      case BaseVariant:
        return Datasym::kTagVariant;
      default:
        return 0;
    }
  }
  Scope* owner;  // the scope whose pool holds it

 private:
  uint16_t base_;
  uint16_t index_ = 0;
  uint16_t number_;
};

class Fieldsym : public Symbol {
 public:
  Fieldsym(const Type& t, lex::HashEntry* name) : Symbol(KindMember), type_(t) { entry = name; }
  uint32_t value() const override { return static_cast<uint32_t>(type_.size()); }
  int32_t size() const override { return type_.size(); }
  const char* text() const override { return name(); }
  Type type() const override { return type_; }
  void* arguments() const override { return arguments_; }
  void setarguments(void* a) override { arguments_ = a; }

 private:
  Type type_;
  void* arguments_ = nullptr;
};

class Typedefsym : public Symbol {
 public:
  Typedefsym(bool external, uint16_t number, MemberScope* members);
  int32_t size() const override { return size_; }
  void setsize(int32_t s) override { size_ = s; }
  const char* text() const override { return name(); }
  Type type() const override { return type_; }
  uint16_t index() const override { return number_; }
  Symbol* member(const char* name) const override;
  MemberScope* members() const { return members_; }

 private:
  MemberScope* members_;
  int32_t size_ = 0;
  uint16_t number_;
  Type type_;
};

class Macrosym : public Symbol {
 public:
  explicit Macrosym(std::string text) : Symbol(KindMacro), text_(std::move(text)) {}
  const char* text() const override { return text_.c_str(); }

 private:
  std::string text_;
};

class Funcsym : public Symbol {
 public:
  Funcsym(const Type& t, uint16_t id, bool varargs, uint16_t flags = KindFunction)
      : Symbol(flags), type_(t), id_(id), varargs_(varargs) {}
  Type type() const override { return type_; }
  uint16_t number() const override { return id_; }
  bool isvarargs() const override { return varargs_; }
  // Which class of function it is, without a dynamic_cast (asdll and
  // asscript ask on every call and prototype lookup).
  enum Variety : uint8_t { Plain, Dll, Script, BuiltIn };
  Variety variety() const { return variety_; }

 protected:
  Variety variety_ = Plain;

 private:
  Type type_;
  uint16_t id_;
  bool varargs_;
};

class Dllfuncsym : public Funcsym {
 public:
  static constexpr uint16_t kId = 32;
  Dllfuncsym(const Type& t, bool varargs, const uint8_t* dllname, uint16_t prototype, bool stdcall)
      : Funcsym(t, kId, varargs), dllname_(dllname), prototype_(prototype), stdcall_(stdcall) {
    variety_ = Dll;
  }
  const char* text() const override;  // the DLL name
  uint16_t index() const override { return prototype_; }
  bool isstdcall() const override { return stdcall_; }

 private:
  const uint8_t* dllname_;  // counted string
  uint16_t prototype_;
  bool stdcall_;
};

class Scriptfuncsym : public Funcsym {
 public:
  using PoolEndsTrivially = Scriptfuncsym;
  static constexpr uint16_t kId = 33;
  Scriptfuncsym(const Type& t, bool varargs, bool external, bool exported, uint16_t prototype,
                uint8_t accessor)
      : Funcsym(t, kId, varargs,
                KindFunction | (external ? FlagExternal : 0) | (exported ? FlagExported : 0)),
        prototype_(prototype),
        accessor_(accessor) {
    variety_ = Script;
  }
  uint32_t value() const override { return value_; }
  void setvalue(uint32_t v) override { value_ = v; }
  uint16_t index() const override { return prototype_; }
  bool isput() const override { return accessor_ == 2; }
  bool isget() const override { return accessor_ == 1; }
  // Marks the function called; the first call's place is kept for the
  // message about a function called and never defined.
  void setcalled(SourcePos at) {
    if (!(value_ & kFuncCalled)) firstcall_ = at;
    value_ |= kFuncCalled;
  }
  SourcePos firstcall() const { return firstcall_; }

 private:
  uint32_t value_ = 0;
  uint16_t prototype_;
  uint8_t accessor_;  // 0 none, 1 get, 2 put
  SourcePos firstcall_{};
};

class Labelsym : public Symbol {
 public:
  explicit Labelsym(bool infunction) : Symbol(KindLabel | (infunction ? FlagLocal : 0)) {}
  uint32_t value() const override { return static_cast<uint32_t>(block_); }
  // Defines the label at a block number and patches every waiting
  // reference with (block - block count of the referencing block).
  void setvalue(uint32_t block) override;
  bool addreference(uint32_t offset, uint16_t blockcount) override;
  bool defined() const { return block_ >= 0; }
  int32_t block() const { return block_; }

 private:
  int32_t block_ = -1;
  std::vector<std::pair<uint32_t, uint16_t>> references_;
};

}  // namespace pvrc::compiler
