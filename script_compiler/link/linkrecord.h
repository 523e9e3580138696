// script_compiler (library), linker layer: LinkRecord and its kinds, the
// prototypes, typedefs and global variables that the linker reads from each
// module, resolves by name across modules, marks used and numbers. Includes
// nothing above the linker layer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "objfile/objwriter.h"

namespace pvrc::link {

class Linker;
class LinkModule;
class OutBuffer;
class TypedefRecord;

// Record kinds as LinkRecord::kind reports them.
enum RecordKind : int {
  KindFunction = 0,
  KindVariant = 1,
  KindNumber = 2,
  KindString = 3,
  KindTypedef = 4,
};

// The object file's codes, which the linked file keeps: prototype flag
// bits, the function number of a function not defined in its module (and
// of every DLL function), the variant code of objects and structures and
// the extra of a variant without typedef, the typedef field code of a
// nested structure.
using objfile::kFieldStructure;
using objfile::kNoFunction;
using objfile::kNoTypedef;
using objfile::kProtoDll;
using objfile::kProtoExported;
using objfile::kProtoUnusedExternal;
using objfile::kVariantStructure;

// Names of records compare without regard to case (ASCII letters folded
// to upper case): 0 when equal, else the sign of the first difference, a
// prefix first.
int comparenocase(std::string_view a, std::string_view b);

class LinkRecord {
 public:
  explicit LinkRecord(LinkModule* module) : module(module) {}
  virtual ~LinkRecord() = default;
  LinkRecord(const LinkRecord&) = delete;
  LinkRecord& operator=(const LinkRecord&) = delete;

  // Virtual operations, in slot order.
  virtual bool isexported() const { return false; }
  virtual void onfirstuse(Linker&) {}
  virtual bool mayrepeat() const = 0;
  virtual bool matches(const LinkRecord& other, Linker& linker) const = 0;
  // Names are the bytes the object holds (no conversion).
  const std::string& name() const { return name_; }
  virtual int kind() const = 0;
  virtual bool isdefined() const = 0;
  virtual void write(OutBuffer&) const {}  // function records only

  // The record that stands for this one: itself when unnamed and defined,
  // whatever the name table holds under its name when named.
  LinkRecord* definition(Linker& linker);

  LinkModule* module;
  uint32_t usecount = 0;
  uint16_t outindex = 0;
  std::string name_;
};

class TypedefRecord : public LinkRecord {
 public:
  struct Field {
    uint8_t code = 0;
    int16_t size = 0;  // for a nested structure the module's typedef index
    std::string name;
    TypedefRecord* nested = nullptr;  // the module's typedef for code 9
  };
  using LinkRecord::LinkRecord;

  void onfirstuse(Linker& linker) override;
  bool mayrepeat() const override { return true; }
  bool matches(const LinkRecord& other, Linker& linker) const override;
  int kind() const override { return KindTypedef; }
  bool isdefined() const override { return defined; }

  std::vector<Field> fields;
  bool defined = false;
};

class VariableRecord : public LinkRecord {
 public:
  VariableRecord(LinkModule* module, RecordKind cls) : LinkRecord(module), cls(cls) {}

  void onfirstuse(Linker& linker) override;
  bool mayrepeat() const override { return true; }
  bool matches(const LinkRecord& other, Linker& linker) const override;
  int kind() const override { return cls; }
  bool isdefined() const override { return defined; }

  RecordKind cls;
  bool defined = true;
  uint16_t type = 0;                  // variants
  uint16_t extra = 0;                 // variants
  TypedefRecord* typedef_ = nullptr;  // variants of type 9 with a typedef
  uint16_t size = 0;                  // declared size of strings, 0 = none
};

class FunctionRecord : public LinkRecord {
 public:
  using LinkRecord::LinkRecord;
  bool isexported() const override { return (flags & kProtoExported) != 0; }
  bool matches(const LinkRecord& other, Linker& linker) const override;
  int kind() const override { return KindFunction; }

  uint8_t flags = 0;
  uint8_t returntype = 0;
  uint16_t number = kNoFunction;  // first block of the function in its module
  std::vector<uint16_t> params;   // type code byte, passing-kind byte
};

class ScriptFunctionRecord : public FunctionRecord {
 public:
  using FunctionRecord::FunctionRecord;
  void onfirstuse(Linker& linker) override;
  bool mayrepeat() const override { return false; }
  bool isdefined() const override { return number != kNoFunction; }
  void write(OutBuffer& out) const override;

  int range = -1;  // index of the module's code range, -1 without code
};

class DllFunctionRecord : public FunctionRecord {
 public:
  using FunctionRecord::FunctionRecord;
  bool mayrepeat() const override { return true; }
  bool isdefined() const override { return defined; }
  void write(OutBuffer& out) const override;

  std::string dllname;
  std::string functionname;
  bool defined = false;
};

}  // namespace pvrc::link
