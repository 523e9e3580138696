// Host interfaces of the newer family (platform stand-in): small in-memory
// objects behind the interfaces of tolv/tolv.h that a host program or a
// test fills and then reads back (what was written to the output window,
// the error list, the feature usage). Every object is counted; a test can
// ask how many references to stand-in objects are alive.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tolv/tolv.h"

namespace tolv {

// References alive on all stand-in objects of this file together.
int LiveReferences();

namespace detail {
extern std::atomic<int> g_liveReferences;
}  // namespace detail

// Reference counting for a stand-in object (one count per object, shared by
// all its interfaces). Created with one reference, owned by the creator.
// The objects keep the host interfaces' form: each Create (and each answer
// that hands an object out) gives a raw pointer holding one reference, and
// the last Release deletes the object (delete this); no owner but the
// count, so the pointers stay raw.
class Counted {
 public:
  std::uint32_t AddRefImpl() {
    ++detail::g_liveReferences;
    return ++refs_;
  }
  std::uint32_t ReleaseImpl();

 protected:
  Counted() { ++detail::g_liveReferences; }
  virtual ~Counted() = default;

 private:
  std::atomic<std::uint32_t> refs_{1};
};

namespace detail {

// QueryInterface answers of a stand-in object: itf with one more reference.
template <class I, class Obj>
HRESULT Answer(Obj* self, I* itf, void** out) {
  *out = itf;
  self->AddRefImpl();
  return S_OK;
}

inline HRESULT NoInterface(void** out) {
  *out = nullptr;
  return E_NOINTERFACE;
}

// Hands over one reference to p (or null, E_FAIL) through out.
template <class I, class O>
HRESULT Hand(I* p, O** out) {
  if (!out) return E_POINTER;
  *out = p;
  if (!p) return E_FAIL;
  p->AddRef();
  return S_OK;
}

// Holds a reference of its own to p (null clears) in slot.
template <class T>
void Hold(T*& slot, T* p) {
  if (p) p->AddRefImpl();
  if (slot) slot->ReleaseImpl();
  slot = p;
}

// A getter's answer: value through out.
template <class T>
HRESULT Put(T* out, const T& value) {
  if (!out) return E_POINTER;
  *out = value;
  return S_OK;
}

}  // namespace detail

#define TOLV_COUNTED_IUNKNOWN                                \
  std::uint32_t AddRef() override { return AddRefImpl(); }   \
  std::uint32_t Release() override { return ReleaseImpl(); } \
  HRESULT QueryInterface(REFIID iid, void** out) override;

// The target-settings provider registered with the extension lookup.
class TargetSettings final : public Counted, public ITolvTargetSettings {
 public:
  static TargetSettings* Create() { return new TargetSettings(); }
  TOLV_COUNTED_IUNKNOWN
  HRESULT GetUDFBByValueInputSwitch(std::int32_t* value) override {
    return Get(udfbByValueSwitch, value);
  }
  HRESULT GetByValueMemberCheckLevel(std::int32_t* value) override {
    return Get(byValueMemberCheckLevel, value);
  }
  HRESULT GetCoilInputCheckLevel(std::int32_t* value) override {
    return Get(coilInputCheckLevel, value);
  }
  HRESULT GetPrivateMemberAccess(std::int32_t* value) override {
    return Get(privateMemberAccess, value);
  }

  // -1 = the setting cannot be read (the getter fails).
  std::int32_t udfbByValueSwitch = 0;
  std::int32_t byValueMemberCheckLevel = 2;
  std::int32_t coilInputCheckLevel = 0;
  std::int32_t privateMemberAccess = 0;

 private:
  TargetSettings() = default;
  static HRESULT Get(std::int32_t v, std::int32_t* out);
};

class OperandSymbol;

// The host-services object with all its sub-interfaces.
class HostServices final : public Counted,
                           public ITolvHostServices,
                           public ITolvOutputWindow,
                           public ITolvErrorList,
                           public ITolvErrorLevels,
                           public ITolvSymbolLookup,
                           public ITolvResourceStrings,
                           public ITolvExtensionLookup,
                           public ITolvDiagnosticSink,
                           public ITolvTypeLookup {
 public:
  static HostServices* Create() { return new HostServices(); }
  TOLV_COUNTED_IUNKNOWN
  HRESULT OpenPane(BSTR name, std::int32_t* paneId) override;
  HRESULT ClosePane(std::int32_t paneId) override;
  HRESULT WriteLine(std::int32_t paneId, BSTR text) override;
  HRESULT AddEntry(std::int32_t paneId, BSTR message, const char* helpFile, std::int32_t code,
                   const char* helpFile2, std::int32_t code2, BSTR context) override;
  HRESULT AddLeveledEntry(std::int32_t level, std::int32_t paneId, BSTR message,
                          const char* helpFile, std::int32_t code, const char* helpFile2,
                          std::int32_t code2, BSTR context) override;
  HRESULT LookupSymbol(std::int32_t helperTarget, BSTR scopedName, IUnknown** symbol) override;
  HRESULT GetString(std::int32_t id, BSTR* text) override;
  HRESULT GetExtension(REFCLSID clsid, IUnknown** object) override;
  HRESULT Notify(std::int32_t value, const char* text) override;
  HRESULT GetTypeName(BSTR guidText, BSTR* name) override;

  // Sets (a reference is added) or clears the target-settings provider.
  void SetTargetSettings(TargetSettings* settings);
  // Makes the symbol lookup find symbol under its name (a reference is
  // added; tolv/tolvhost_operands.cpp).
  void AddSymbol(OperandSymbol* symbol);
  std::unordered_map<std::string, OperandSymbol*> symbols;
  // The symbol of name with one reference for the caller, or null.
  IUnknown* FindSymbol(const std::string& name);
  void ReleaseSymbols();
  // Whether QueryInterface answers the diagnostic sink (default true).
  bool offerDiagnosticSink = true;

  struct Pane {
    std::string name;
    bool open = false;
    std::vector<std::string> lines;
  };
  struct ErrorEntry {
    std::int32_t paneId;
    std::string message;
    std::string helpFile;
    std::int32_t code;
    std::string helpFile2;
    std::int32_t code2;
    std::string context;
    std::string where;  // what the host's observer noted (the source place)
    bool warning = false;  // given as a warning (level 1)
  };
  // Called with each new entry of the error list (a host notes where it
  // stands in its source); may be empty.
  std::function<void(ErrorEntry&)> onError;
  std::vector<Pane> panes;  // pane id = index + 1
  std::vector<ErrorEntry> errors;
  std::map<std::int32_t, std::string> strings;   // resource strings; 18007 is preset
  std::map<std::string, std::string> typeNames;  // GUID text -> type name
  std::vector<std::pair<std::int32_t, std::string>> diagnostics;
  // Lines written to every pane, in order.
  std::vector<std::string> AllLines() const;

 private:
  HostServices();
  ~HostServices() override;
  TargetSettings* settings_ = nullptr;
};

class FBInstanceProxy final : public Counted, public ITolvFBInstanceProxy {
 public:
  static FBInstanceProxy* Create(bool first, bool second) {
    return new FBInstanceProxy(first, second);
  }
  TOLV_COUNTED_IUNKNOWN
  HRESULT HasFirstInstanceSegment(bool* answer) override;
  HRESULT HasSecondInstanceSegment(bool* answer) override;
  // The operand queries (tolv/tolvhost_operands.cpp).
  HRESULT GetMemberInfo(std::uint8_t kind, std::uint16_t id, std::int32_t* dataType,
                        std::int32_t* count, BSTR* name) override;
  HRESULT GetMemberTypeTexts(std::uint8_t kind, std::uint16_t id, BSTR* typeText,
                             BSTR* structureText) override;
  HRESULT GetPassBy(std::uint8_t kind, std::uint16_t id, std::uint8_t* code) override;
  HRESULT QueryInstance(std::int32_t* answer) override;
  HRESULT QueryDiscrete(std::int32_t* answer) override;
  HRESULT QueryNonDiscrete(std::int32_t* answer) override;
  HRESULT GetTypeName(BSTR* name) override;
  HRESULT IsMemberPublic(std::uint8_t kind, std::uint16_t id, std::int32_t* answer) override;
  HRESULT QueryPrivateAccess(std::uint8_t kind, std::uint16_t id) override;
  HRESULT IsAddressedDirectly(std::uint8_t kind, std::uint16_t id, std::int32_t* answer) override;
  HRESULT IsBitFieldElement(std::uint16_t member) override;
  HRESULT GetAttributeWord(std::uint16_t* value) override;
  HRESULT QueryTypeGUID(const GUID& kind) override;
  HRESULT QueryMember(BSTR member, std::int32_t* answer) override;
  bool first;
  bool second;
  // What the operand queries answer, filled by a test.
  struct Member {
    std::int32_t dataType = 0;
    std::int32_t count = 1;
    std::string name;
    std::uint8_t passBy = 2;
    bool isPublic = true;
    bool privateAccess = false;  // QueryPrivateAccess succeeds
    bool direct = true;
    std::string typeText;
    std::string structureText;
  };
  std::map<std::pair<std::uint8_t, std::uint16_t>, Member> members;
  std::int32_t instanceAnswer = 0;
  std::int32_t discreteAnswer = 1;
  std::int32_t nonDiscreteAnswer = 0;
  std::string typeName;
  std::vector<std::uint16_t> bitFieldMembers;
  std::uint16_t attributeWord = 0;
  std::vector<GUID> typeKinds;                      // kinds the type GUID query accepts
  std::map<std::string, std::int32_t> memberAnswers;  // member query by name (default 0)

 private:
  FBInstanceProxy(bool f, bool s) : first(f), second(s) {}
};

class ElementCollection final : public Counted, public IElementCollectionDefinition {
 public:
  static ElementCollection* Create(std::int32_t members) { return new ElementCollection(members); }
  TOLV_COUNTED_IUNKNOWN
  HRESULT GetMemberCount(std::int32_t* count) override;
  HRESULT GetTypeName(BSTR* name) override;
  std::int32_t members;
  std::string typeName;

 private:
  explicit ElementCollection(std::int32_t m) : members(m) {}
};

class Declaration final : public Counted, public ITolvDeclaration {
 public:
  static Declaration* Create() { return new Declaration(); }
  TOLV_COUNTED_IUNKNOWN
  HRESULT GetTypeNameAt(std::uint8_t kind, std::uint16_t id, BSTR* typeName) override;
  HRESULT GetEnumNameAt(std::uint8_t kind, std::uint16_t id, BSTR* enumName) override;
  HRESULT GetInstanceProxy(ITolvFBInstanceProxy** proxy) override;
  HRESULT GetCollectionDefinition(IElementCollectionDefinition** definition) override;
  HRESULT IsValid(std::int32_t* answer) override;
  HRESULT QueryFunctionBlock(std::int32_t* answer) override;
  std::int32_t valid = 1;
  std::int32_t functionBlockAnswer = 0;  // 0: a function-block type
  // Takes a reference of its own; null clears.
  void SetInstanceProxy(FBInstanceProxy* proxy);
  void SetCollection(ElementCollection* collection);
  std::map<std::pair<std::uint8_t, std::uint16_t>, std::string> memberTypes;
  std::map<std::pair<std::uint8_t, std::uint16_t>, std::string> memberEnumNames;

 private:
  Declaration() = default;
  ~Declaration() override;
  FBInstanceProxy* proxy_ = nullptr;
  ElementCollection* collection_ = nullptr;
};

// The project document; it also answers ITolvSymbolics and
// ITolvCSDProvider.
class Document final : public Counted,
                       public ITolvDocument,
                       public ITolvSymbolics,
                       public ITolvCSDProvider {
 public:
  static Document* Create() { return new Document(); }
  TOLV_COUNTED_IUNKNOWN
  HRESULT GetTargetIdentifier(BSTR blockName, BSTR* identifier) override;
  HRESULT GetDeclaration(BSTR typeName, ITolvDeclaration** declaration) override;
  HRESULT QueryType(BSTR typeName, std::int32_t value) override;
  HRESULT GetStructureSizes(BSTR typeName, std::uint32_t* bits, std::uint32_t* bytes) override;
  HRESULT GetInstanceSizes(BSTR typeName, std::uint32_t* first, std::uint32_t* second) override;
  HRESULT GetParameterLocation(BSTR blockName, BSTR parameterName, std::uint8_t* segment,
                               std::uint32_t* offset, std::uint8_t* bitMask) override;
  HRESULT ValidateBlockMembers(BSTR blockName, const EParmsProp* parameters,
                               std::int32_t* result) override;
  HRESULT AreaHasHighestUsedEntry(std::uint32_t area, std::int32_t* answer) override;
  // The operand queries (tolv/tolvhost_operands.cpp).
  HRESULT GetInstanceProxyOfSymbol(IUnknown* symbol, ITolvFBInstanceProxy** proxy) override;
  HRESULT GetInstanceCount(BSTR typeName, BSTR member, std::int32_t* count) override;
  HRESULT GetSymbolValue(BSTR owner, BSTR symbolName, std::uint32_t* value) override;
  HRESULT GetDualSegmentMember(BSTR structureName, BSTR member, std::uint32_t* offset1,
                               std::uint8_t* mask1, std::uint32_t* offset2,
                               std::uint8_t* mask2) override;
  HRESULT GetMemberOffsets(BSTR owner, BSTR member, std::int32_t* bitOffset,
                           std::int32_t* byteOffset) override;
  HRESULT FillOperandProxy(const HVariableEntry* entry, _OperandProxy* proxy) override;
  HRESULT GetTransitionSymbolId(BSTR guidText, bool downloadable, std::uint32_t* id) override;
  HRESULT GetDefinitionOfType(BSTR typeName, IUnknown** object) override;
  HRESULT GetDefinitionOfSymbol(IUnknown* symbol, IUnknown** object) override;
  // The blocks of the project (tolv/tolvhost_blocks.cpp).
  HRESULT GetInstanceProxyOfType(BSTR typeName, ITolvFBInstanceProxy** proxy) override;
  HRESULT GetBlockHandle(BSTR blockName, std::int32_t* handle) override;
  HRESULT GetBlockObject(std::int32_t handle, IUnknown** object) override;
  // The type library (tolv/tolvhost_operands.cpp): a new object over
  // knownTypes each time.
  HRESULT GetTypeLibrary(IUnknown** library) override;
  bool offerTypeLibrary = true;
  std::set<std::string> knownTypes;  // type names, as the host spells them

  // Parameter type names of the project's blocks: block name ->
  // (kind, index) -> type name. A block named here has a handle (its
  // place in the map, from 1).
  std::map<std::string, std::map<std::pair<std::uint8_t, std::int16_t>, std::string>>
      blockParameterTypes;
  // Counts of the block-object and type-proxy requests (tests).
  int blockRequests = 0;
  int typeProxyRequests = 0;

  // Symbol values by (owner, symbol name); the requests in order.
  std::map<std::pair<std::string, std::string>, std::uint32_t> symbolValues;
  std::vector<std::pair<std::string, std::string>> symbolRequests;
  struct DualSegment {
    std::uint32_t offset1 = 0xFFFFFFFFu;
    std::uint8_t mask1 = 0;
    std::uint32_t offset2 = 0xFFFFFFFFu;
    std::uint8_t mask2 = 0;
  };
  std::map<std::pair<std::string, std::string>, DualSegment> dualSegments;  // (structure, member)
  std::map<std::pair<std::string, std::string>, std::pair<std::int32_t, std::int32_t>>
      memberOffsets;  // (owner, member) -> (bits, bytes)
  std::map<std::pair<std::string, std::string>, std::int32_t> instanceCounts;  // (type, member)
  // Symbolic variables by name: area, 1-based offset, bit index.
  struct SymbolPlace {
    std::uint32_t area = 0;
    std::uint32_t offset = 0;
    std::int8_t bitIndex = 0;
  };
  std::map<std::string, SymbolPlace> symbolPlaces;
  // Instance proxies of symbols (a symbol object of the host services):
  // the declaration of the symbol's type name answers.
  std::map<std::string, std::string> symbolTypes;  // symbol name -> type name

  // Symbol ids of IEC transitions by GUID text (upper case, in braces);
  // an unknown transition fails.
  std::map<std::string, std::uint32_t> transitionIds;

  // Whether QueryInterface answers ITolvSymbolics (default true).
  bool offerSymbolics = true;
  std::map<std::string, std::string> targetIdentifiers;  // block name -> text
  // Takes a reference of its own.
  void AddDeclaration(const std::string& typeName, Declaration* declaration);
  struct Sizes {
    std::uint32_t a = 0;
    std::uint32_t b = 0;
  };
  std::map<std::string, Sizes> structureSizes;  // a bits, b bytes
  std::map<std::string, Sizes> instanceSizes;   // a first, b second
  struct Location {
    std::uint8_t segment = 0;
    std::uint32_t offset = 0;
    std::uint8_t bitMask = 0;
  };
  std::map<std::pair<std::string, std::string>, Location> parameterLocations;  // (block, parameter)
  std::int32_t validateResult = 0;
  std::vector<std::string> validatedBlocks;
  std::map<std::uint32_t, std::int32_t> areaAnswers;  // symbolic area -> answer (default 1)
  std::vector<std::pair<std::string, std::int32_t>> typeQueries;

 private:
  Document() = default;
  ~Document() override;
  std::map<std::string, Declaration*> declarations_;
};

// A symbolic variable of the host's symbol lookup: its name, its type
// object (shape answers) and its index ranges (tolv/tolvhost_operands.cpp).
class OperandSymbol final : public Counted,
                            public ITolvSymbolVariable,
                            public ITolvTypeShape,
                            public ITolvTypeDefinition {
 public:
  static OperandSymbol* Create(const std::string& name) { return new OperandSymbol(name); }
  TOLV_COUNTED_IUNKNOWN
  HRESULT GetElement(std::uint32_t first, std::uint32_t second, IUnknown** element) override;
  HRESULT GetTypeDefinition(IUnknown** definition) override;
  HRESULT GetArrayObject(IUnknown** array) override;
  HRESULT ReadValue(std::int32_t valueCode, std::int32_t a, std::int32_t b,
                    VARIANT* value) override;
  HRESULT QueryIsArray() override;
  HRESULT WriteValue(std::int32_t a, std::int32_t b, VARIANT value) override;
  HRESULT GetFirstRangeEnd(std::uint32_t* end) override;
  HRESULT GetSecondRangeEnd(std::uint32_t* end) override;
  HRESULT QueryOutputRestricted(std::int32_t* answer) override;
  HRESULT GetShape(std::int32_t* first, std::int32_t* second, std::int32_t* count) override;
  // Its type definition: an integer of typeBits bits (1: a bit).
  HRESULT GetKind(GUID* kind) override;
  HRESULT ReadValue(std::int32_t valueCode, std::int32_t a, VARIANT* value) override;
  HRESULT GetKindSize(std::int32_t* size) override;

  std::string name;
  std::int32_t typeBits = 16;
  bool isArray = false;
  std::uint32_t end1 = 1;
  std::uint32_t end2 = 1;
  std::int32_t outputRestricted = 0;
  std::int32_t shape1 = 0, shape2 = 0, shapeCount = 0;

 private:
  explicit OperandSymbol(std::string n) : name(std::move(n)) {}
};

// The target extension; it also answers ITolvFeatureUsage.
class Target final : public Counted, public ITolvTarget, public ITolvFeatureUsage {
 public:
  static Target* Create() { return new Target(); }
  TOLV_COUNTED_IUNKNOWN
  HRESULT QuerySizeClass(std::int32_t* answer) override;
  HRESULT BeginBlock(std::int32_t kind, std::int32_t blockIndex) override;
  HRESULT UseFeature(std::uint32_t feature, BSTR context, std::int32_t blockIndex,
                     BSTR location) override;

  std::int32_t sizeClass = 1;
  // A feature used: its texts are the target's own (texts_), kept as
  // long as the target, one copy of each for all the uses that share it.
  struct FeatureUse {
    std::uint32_t feature;
    std::string_view context;
    std::int32_t blockIndex;
    std::string_view location;
  };
  std::vector<std::pair<std::int32_t, std::int32_t>> blocks;  // BeginBlock calls
  std::deque<FeatureUse> features;  // a block reports thousands: they stay where they are made
  // Feature numbers in order of report.
  std::vector<std::uint32_t> FeatureNumbers() const;

 private:
  Target() = default;
  // The wide texts of the last report and their UTF-8: a compile reports
  // many features with the same context and location.
  std::u16string lastContext_, lastLocation_;
  std::string_view lastContextText_, lastLocationText_;
  std::deque<std::string> texts_;  // the texts of the uses (a deque keeps each in place)
  bool reported_ = false;
};

#undef TOLV_COUNTED_IUNKNOWN

// Makes CoCreateInstance of the TolvHostServices class hand out instance
// (a new reference each time); null removes the registration, after which
// the default class of com/tolvhostservices.h can register again.
void RegisterHostServicesClass(HostServices* instance);

}  // namespace tolv
