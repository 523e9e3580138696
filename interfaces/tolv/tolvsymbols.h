// Host symbol objects of the newer family (platform stand-in): fillable
// in-memory symbolic variables, array objects, type definitions and
// enumeration texts behind the interfaces of tolv/tolv.h. A test or a host
// program builds them, hands them to the compiler, and reads back what was
// written. Counted like the objects of tolv/tolvhost.h (LiveReferences).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tolv/tolvhost.h"

namespace tolv {

// The text of each value of an enumeration (ITolvDataType).
class EnumTexts final : public Counted, public ITolvDataType {
 public:
  static EnumTexts* Create() { return new EnumTexts(); }
  std::uint32_t AddRef() override { return AddRefImpl(); }
  std::uint32_t Release() override { return ReleaseImpl(); }
  HRESULT QueryInterface(REFIID iid, void** out) override;
  // E_FAIL for a value without a text.
  HRESULT ValueToText(std::uint32_t value, BSTR* text) override;

  std::map<std::uint32_t, std::string> texts;

 private:
  EnumTexts() = default;
};

// A type object: the type definition with its value, and the interfaces the
// data-type query asks (each can be withheld).
class SymbolType final : public Counted,
                         public ITolvTypeDefinition,
                         public ITolvRealTypeInfo,
                         public ITolvElementaryType,
                         public ITolvIntegerType,
                         public ITolvStructuredType,
                         public ITolvBoolItem,
                         public ITolvEnumType {
 public:
  static SymbolType* Create() { return new SymbolType(); }
  // A type of the elementary kind 1 (integer, with its integer type GUID)
  // or 2 (real, isDouble).
  static SymbolType* Integer(const GUID& integerType);
  static SymbolType* Real(bool isDouble);
  // An elementary kind without further detail (1 a signed 32-bit integer,
  // 0 a BOOL).
  static SymbolType* Elementary(std::int32_t kind);
  // A new type object with the same description, value and texts.
  SymbolType* Clone() const;

  std::uint32_t AddRef() override { return AddRefImpl(); }
  std::uint32_t Release() override { return ReleaseImpl(); }
  HRESULT QueryInterface(REFIID iid, void** out) override;
  HRESULT GetKind(GUID* kind) override;
  // Slot 21 (also the Boolean item's): value, the code recorded.
  HRESULT ReadValue(std::int32_t valueCode, std::int32_t a, VARIANT* value) override;
  // Slot 22: value := the new value.
  HRESULT WriteValue(std::int32_t a, std::int32_t b, VARIANT value) override;
  HRESULT GetKindSize(std::int32_t* size) override;
  HRESULT GetIsDouble(std::int32_t* isDouble) override;
  HRESULT GetElementaryKind(std::int32_t a, std::int32_t b, std::int32_t c,
                            std::int32_t* kind) override;
  HRESULT GetIntegerType(GUID* type) override;
  HRESULT SetBool(std::int32_t index, std::int32_t value) override;
  HRESULT GetDataTypeObject(IUnknown** object) override;

  // Takes a reference of its own; null clears (ITolvEnumType is then not
  // offered).
  void SetEnumTexts(EnumTexts* texts);

  GUID kind{};  // ITolvTypeDefinition slot 15
  std::int32_t kindSize = 0;
  std::int32_t isDouble = 0;
  bool offerElementary = false;
  HRESULT elementaryAnswer = S_OK;  // non-zero: not an elementary type
  std::int32_t elementaryKind = 0;
  bool offerInteger = false;
  GUID integerType{};
  bool offerReal = true;
  bool offerStructured = false;
  bool offerBoolItem = false;
  HRESULT boolReadAnswer = S_OK;
  VARIANT value{};                  // the type's (initial) value
  int writes = 0;                   // slot 22 calls
  std::vector<std::int32_t> readCodes;
  std::vector<std::pair<std::int32_t, std::int32_t>> boolSets;  // SetBool calls

 private:
  SymbolType() { VariantInit(&value); }
  ~SymbolType() override;
  EnumTexts* enumTexts_ = nullptr;
};

// A symbolic variable, an array object, or an element of one.
class SymbolVariable final : public Counted, public ITolvSymbolVariable, public ITolvArrayAccess {
 public:
  // A variable of the type (a reference is added; null: none).
  static SymbolVariable* Create(SymbolType* type = nullptr);
  // An array variable of elements of the type, indexes low1..end1-1 (and
  // low2..end2-1 when end2 is above 0): its array object holds one element
  // variable per index pair, each with a type object of its own (a clone of
  // type, so that each element keeps its own initial value).
  static SymbolVariable* Array(SymbolType* type, std::uint32_t low1, std::uint32_t end1,
                               std::uint32_t low2 = 0, std::uint32_t end2 = 0);

  std::uint32_t AddRef() override { return AddRefImpl(); }
  std::uint32_t Release() override { return ReleaseImpl(); }
  HRESULT QueryInterface(REFIID iid, void** out) override;
  HRESULT GetElement(std::uint32_t first, std::uint32_t second, IUnknown** element) override;
  HRESULT GetTypeDefinition(IUnknown** definition) override;
  HRESULT GetArrayObject(IUnknown** array) override;
  // Slot 23: value, the code recorded.
  HRESULT ReadValue(std::int32_t valueCode, std::int32_t a, std::int32_t b,
                    VARIANT* value) override;
  HRESULT QueryIsArray() override;
  // Slot 36: value := the new value.
  HRESULT WriteValue(std::int32_t a, std::int32_t b, VARIANT value) override;
  HRESULT GetFirstRangeEnd(std::uint32_t* end) override;
  HRESULT GetSecondRangeEnd(std::uint32_t* end) override;
  HRESULT GetLowerBounds(std::uint32_t* packed) override;
  // Slot 47: recorded in bitSets.
  HRESULT SetElementBit(std::uint32_t bit, std::int32_t value, std::int32_t flag) override;

  // Each takes a reference of its own; null clears.
  void SetType(SymbolType* type);
  void SetArrayObject(SymbolVariable* array);
  void SetElement(std::uint32_t first, std::uint32_t second, SymbolVariable* element);

  SymbolType* Type() const { return type_; }
  SymbolVariable* ArrayObject() const { return array_; }
  // The element at (first, second), null when there is none.
  SymbolVariable* Element(std::uint32_t first, std::uint32_t second = 0) const;
  // The value bytes (the VARIANT's 8 value bytes).
  std::uint64_t Bits() const;
  // Sets value to an unsigned number of the VARIANT type vt.
  void SetBits(std::uint16_t vt, std::uint64_t bits);

  std::uint32_t packedLowerBounds = 0;  // first index's in the low 16 bits
  std::uint32_t end1 = 0, end2 = 0;     // slots 47 and 49
  VARIANT value{};
  int writes = 0;  // slot 36 calls
  std::vector<std::int32_t> readCodes;
  struct BitSet {
    std::uint32_t bit;
    std::int32_t value, flag;
  };
  std::vector<BitSet> bitSets;

 private:
  SymbolVariable() { VariantInit(&value); }
  ~SymbolVariable() override;
  SymbolType* type_ = nullptr;
  SymbolVariable* array_ = nullptr;
  std::map<std::pair<std::uint32_t, std::uint32_t>, SymbolVariable*> elements_;
};

}  // namespace tolv
