// Host interfaces of the newer family (platform stand-in): the
// sub-interfaces of the host-services object (output window, error list,
// symbol lookup, resource strings, extension lookup with the target
// settings, diagnostic sink, type lookup) and the document, symbolics,
// target, feature-usage, function-block instance and element-collection
// interfaces. Declarations only; the fillable in-memory objects are in
// tolv/tolvhost.h.
//
// Convention (one for every caller): every interface pointer is a counted
// reference. A getter (an out parameter of type I**) hands over one
// reference, which the caller releases; a pointer passed in is borrowed.
// The sub-interfaces of the host services are obtained by QueryInterface
// on the ITolvHostServices object.
#pragma once

#include <cstdint>

#include "com/com.h"
#include "com/oleauto.h"
#include "com/tolvhostservices.h"

class EParmsProp;
class HVariableEntry;
struct _OperandProxy;

// {944C9141-14C3-4366-A0B7-0B1934C39B79}
inline constexpr IID IID_ITolvSymbolics = {
    0x944C9141, 0x14C3, 0x4366, {0xA0, 0xB7, 0x0B, 0x19, 0x34, 0xC3, 0x9B, 0x79}};
// {D991CB18-DAE1-4157-A3EC-2B93A1068637}
inline constexpr IID IID_ITolvFeatureUsage = {
    0xD991CB18, 0xDAE1, 0x4157, {0xA3, 0xEC, 0x2B, 0x93, 0xA1, 0x06, 0x86, 0x37}};
// {062D69D1-F210-11D4-97C5-0050DAB90CCE}: the target-settings provider.
inline constexpr CLSID CLSID_TolvTargetSettingsProvider = {
    0x062D69D1, 0xF210, 0x11D4, {0x97, 0xC5, 0x00, 0x50, 0xDA, 0xB9, 0x0C, 0xCE}};
// {062D69D0-F210-11D4-97C5-0050DAB90CCE}
inline constexpr IID IID_ITolvTargetSettings = {
    0x062D69D0, 0xF210, 0x11D4, {0x97, 0xC5, 0x00, 0x50, 0xDA, 0xB9, 0x0C, 0xCE}};

// Interface ids of our own (the stand-in's): {7A11E0xx-5C3B-4F0D-9A61-3E2D7C0B51A0}.
#define TOLV_STANDIN_IID(n)                                                               \
  {                                                                                       \
    0x7A11E000u + (n), 0x5C3B, 0x4F0D, { 0x9A, 0x61, 0x3E, 0x2D, 0x7C, 0x0B, 0x51, 0xA0 } \
  }
inline constexpr IID IID_ITolvOutputWindow = TOLV_STANDIN_IID(1);
inline constexpr IID IID_ITolvErrorList = TOLV_STANDIN_IID(2);
inline constexpr IID IID_ITolvSymbolLookup = TOLV_STANDIN_IID(3);
inline constexpr IID IID_ITolvResourceStrings = TOLV_STANDIN_IID(4);
inline constexpr IID IID_ITolvExtensionLookup = TOLV_STANDIN_IID(5);
inline constexpr IID IID_ITolvDiagnosticSink = TOLV_STANDIN_IID(6);
inline constexpr IID IID_ITolvTypeLookup = TOLV_STANDIN_IID(7);
inline constexpr IID IID_ITolvDocument = TOLV_STANDIN_IID(8);
inline constexpr IID IID_ITolvTarget = TOLV_STANDIN_IID(9);
inline constexpr IID IID_ITolvFBInstanceProxy = TOLV_STANDIN_IID(10);
// {837CA950-AF81-11DD-AD8B-0800200C9A66}: the element collection
// definition (a structure's or a function block type's members).
inline constexpr IID IID_IElementCollectionDefinition = {
    0x837CA950, 0xAF81, 0x11DD, {0xAD, 0x8B, 0x08, 0x00, 0x20, 0x0C, 0x9A, 0x66}};
inline constexpr IID IID_ITolvDeclaration = TOLV_STANDIN_IID(12);
inline constexpr IID IID_ITolvErrorLevels = TOLV_STANDIN_IID(13);
// {9E68309F-32C3-4CAF-8EEA-A23876BF22C0}: the known types of the
// document's type library.
inline constexpr IID IID_ITolvKnownTypes = {
    0x9E68309F, 0x32C3, 0x4CAF, {0x8E, 0xEA, 0xA2, 0x38, 0x76, 0xBF, 0x22, 0xC0}};
// {59DD5504-D0E8-41CC-BB17-838F275366C3}: the type of an instance proxy
// whose members may not be written from outside.
inline constexpr GUID kTolvSealedInstanceType = {
    0x59DD5504, 0xD0E8, 0x41CC, {0xBB, 0x17, 0x83, 0x8F, 0x27, 0x53, 0x66, 0xC3}};

// The host's output window: panes by name, lines by pane id.
class ITolvOutputWindow : public IUnknown {
 public:
  virtual HRESULT OpenPane(BSTR name, std::int32_t* paneId) = 0;
  virtual HRESULT ClosePane(std::int32_t paneId) = 0;
  virtual HRESULT WriteLine(std::int32_t paneId, BSTR text) = 0;
};

// The host's error list: one entry per call.
class ITolvErrorList : public IUnknown {
 public:
  virtual HRESULT AddEntry(std::int32_t paneId, BSTR message, const char* helpFile,
                           std::int32_t code, const char* helpFile2, std::int32_t code2,
                           BSTR context) = 0;
};

// An error list that keeps each entry's level (0 an error, 1 a warning),
// so that its host can show a warning as a warning.
class ITolvErrorLevels : public IUnknown {
 public:
  virtual HRESULT AddLeveledEntry(std::int32_t level, std::int32_t paneId, BSTR message,
                                  const char* helpFile, std::int32_t code, const char* helpFile2,
                                  std::int32_t code2, BSTR context) = 0;
};

// Scoped symbol names for a helper target; 0 = found.
class ITolvSymbolLookup : public IUnknown {
 public:
  virtual HRESULT LookupSymbol(std::int32_t helperTarget, BSTR scopedName, IUnknown** symbol) = 0;
};

class ITolvResourceStrings : public IUnknown {
 public:
  // S_OK and a new string, or E_FAIL and null for an unknown id.
  virtual HRESULT GetString(std::int32_t id, BSTR* text) = 0;
};

// Objects registered with the host by class id.
class ITolvExtensionLookup : public IUnknown {
 public:
  virtual HRESULT GetExtension(REFCLSID clsid, IUnknown** object) = 0;
};

// The four integer target settings.
class ITolvTargetSettings : public IUnknown {
 public:
  virtual HRESULT GetUDFBByValueInputSwitch(std::int32_t* value) = 0;
  virtual HRESULT GetByValueMemberCheckLevel(std::int32_t* value) = 0;
  virtual HRESULT GetCoilInputCheckLevel(std::int32_t* value) = 0;
  virtual HRESULT GetPrivateMemberAccess(std::int32_t* value) = 0;
};

class ITolvDiagnosticSink : public IUnknown {
 public:
  virtual HRESULT Notify(std::int32_t value, const char* text) = 0;
};

class ITolvTypeLookup : public IUnknown {
 public:
  // The name of a type given by its GUID text.
  virtual HRESULT GetTypeName(BSTR guidText, BSTR* name) = 0;
};

// A function-block instance proxy.
class ITolvFBInstanceProxy : public IUnknown {
 public:
  // Whether the type's instance data needs no entry of type 128 (first) or
  // 129 (second) in the parameter table.
  virtual HRESULT HasFirstInstanceSegment(bool* answer) = 0;
  virtual HRESULT HasSecondInstanceSegment(bool* answer) = 0;
  // A member by (kind, id): its data type (EDataType), element count and
  // name; E_FAIL when the type has no such member.
  virtual HRESULT GetMemberInfo(std::uint8_t kind, std::uint16_t id, std::int32_t* dataType,
                                std::int32_t* count, BSTR* name) = 0;
  // A member's type text and structure text (either may come back null).
  virtual HRESULT GetMemberTypeTexts(std::uint8_t kind, std::uint16_t id, BSTR* typeText,
                                     BSTR* structureText) = 0;
  // The pass-by code of a parameter (2 by value, 3 by reference, 4 an
  // instance of its own).
  virtual HRESULT GetPassBy(std::uint8_t kind, std::uint16_t id, std::uint8_t* code) = 0;
  // The instance query: 0 when the instance data is laid out plainly (no
  // member map of its own).
  virtual HRESULT QueryInstance(std::int32_t* answer) = 0;
  // 0 when the instance lies in discrete (bit) memory, and when it lies
  // in non-discrete memory.
  virtual HRESULT QueryDiscrete(std::int32_t* answer) = 0;
  virtual HRESULT QueryNonDiscrete(std::int32_t* answer) = 0;
  virtual HRESULT GetTypeName(BSTR* name) = 0;
  // Non-zero when the member is public.
  virtual HRESULT IsMemberPublic(std::uint8_t kind, std::uint16_t id, std::int32_t* answer) = 0;
  // S_OK when the private member may be reached from outside.
  virtual HRESULT QueryPrivateAccess(std::uint8_t kind, std::uint16_t id) = 0;
  // Non-zero when the member is addressed directly.
  virtual HRESULT IsAddressedDirectly(std::uint8_t kind, std::uint16_t id,
                                      std::int32_t* answer) = 0;
  // S_OK when the member is an element of a bit field.
  virtual HRESULT IsBitFieldElement(std::uint16_t member) = 0;
  // The type's attribute word (non-zero: the type may use %M operands of
  // function-block instructions).
  virtual HRESULT GetAttributeWord(std::uint16_t* value) = 0;
  // The type GUID query: S_OK when the instance's type is of the kind.
  virtual HRESULT QueryTypeGUID(const GUID& kind) = 0;
  // The member query by name: non-zero when the member may not be
  // written by an output of another block.
  virtual HRESULT QueryMember(BSTR member, std::int32_t* answer) = 0;
};

// The known types of the document's type library.
class ITolvKnownTypes : public IUnknown {
 public:
  // S_OK when the library knows a type of that name.
  virtual HRESULT IsKnownType(BSTR typeName) = 0;
};

// The element collection (structure) definition of a type.
class IElementCollectionDefinition : public IUnknown {
 public:
  virtual HRESULT GetMemberCount(std::int32_t* count) = 0;
  virtual HRESULT GetTypeName(BSTR* name) = 0;
};

// A declaration object of the document (a structure or function-block type).
class ITolvDeclaration : public IUnknown {
 public:
  // The type name of a member given by (kind, id), and for a member of an
  // enumeration type the enumeration's name.
  virtual HRESULT GetTypeNameAt(std::uint8_t kind, std::uint16_t id, BSTR* typeName) = 0;
  virtual HRESULT GetEnumNameAt(std::uint8_t kind, std::uint16_t id, BSTR* enumName) = 0;
  virtual HRESULT GetInstanceProxy(ITolvFBInstanceProxy** proxy) = 0;
  virtual HRESULT GetCollectionDefinition(IElementCollectionDefinition** definition) = 0;
  // Non-zero when the declaration may be used (the validity query).
  virtual HRESULT IsValid(std::int32_t* answer) = 0;
  // The function-block query: 0 for a function-block type.
  virtual HRESULT QueryFunctionBlock(std::int32_t* answer) = 0;
};

// The host's project document. QueryInterface answers ITolvSymbolics.
class ITolvDocument : public IUnknown {
 public:
  // The target identifier text of a block.
  virtual HRESULT GetTargetIdentifier(BSTR blockName, BSTR* identifier) = 0;
  // The declaration object of a type name; E_FAIL and null when unknown.
  virtual HRESULT GetDeclaration(BSTR typeName, ITolvDeclaration** declaration) = 0;
  // The type query (type name, value); its answer is not used.
  virtual HRESULT QueryType(BSTR typeName, std::int32_t value) = 0;
  // The function-block instance proxy of a symbol (null symbol: none).
  virtual HRESULT GetInstanceProxyOfSymbol(IUnknown* symbol, ITolvFBInstanceProxy** proxy) = 0;
  // How many instances of type use member (the private-member rule).
  virtual HRESULT GetInstanceCount(BSTR typeName, BSTR member, std::int32_t* count) = 0;
  // Slot 68: the function-block instance proxy of a type name (null when
  // the document knows no such type).
  virtual HRESULT GetInstanceProxyOfType(BSTR typeName, ITolvFBInstanceProxy** proxy) = 0;
  // Slots 11 and 12: the handle of a block by name (0 when unknown) and
  // the block object of a handle (it answers ITolvBlockDefinition).
  virtual HRESULT GetBlockHandle(BSTR blockName, std::int32_t* handle) = 0;
  virtual HRESULT GetBlockObject(std::int32_t handle, IUnknown** object) = 0;
  // The type-library query: the library object (it answers
  // ITolvKnownTypes); E_FAIL and null when the document has none.
  virtual HRESULT GetTypeLibrary(IUnknown** library) = 0;
};

// Symbol and structure information of the document.
class ITolvSymbolics : public IUnknown {
 public:
  // The two sizes of a structure type: bits and bytes (one of them non-zero
  // for a single-segment type).
  virtual HRESULT GetStructureSizes(BSTR typeName, std::uint32_t* bits, std::uint32_t* bytes) = 0;
  // The two instance sizes of a function-block type (entries 128 and 129).
  virtual HRESULT GetInstanceSizes(BSTR typeName, std::uint32_t* first, std::uint32_t* second) = 0;
  // The location of a UDFB parameter: segment selector, offset, bit mask.
  virtual HRESULT GetParameterLocation(BSTR blockName, BSTR parameterName, std::uint8_t* segment,
                                       std::uint32_t* offset, std::uint8_t* bitMask) = 0;
  // Validates the members of a UDFB; result non-zero = failure.
  virtual HRESULT ValidateBlockMembers(BSTR blockName, const EParmsProp* parameters,
                                       std::int32_t* result) = 0;
  // Whether a symbolic area (4096 or 8192) gets a highest-used entry; 0 = no.
  virtual HRESULT AreaHasHighestUsedEntry(std::uint32_t area, std::int32_t* answer) = 0;
  // The value of a symbol of a symbolic variable (owner text, symbol
  // name): what the offset field of a fix-up holds until it is linked.
  virtual HRESULT GetSymbolValue(BSTR owner, BSTR symbolName, std::uint32_t* value) = 0;
  // A member's place in the two segments of a structure: (offset, mask)
  // each, offset 0xFFFFFFFF when the member is not in that segment.
  virtual HRESULT GetDualSegmentMember(BSTR structureName, BSTR member, std::uint32_t* offset1,
                                       std::uint8_t* mask1, std::uint32_t* offset2,
                                       std::uint8_t* mask2) = 0;
  // A member's bit and byte offsets in its owner; -1 where there is none.
  virtual HRESULT GetMemberOffsets(BSTR owner, BSTR member, std::int32_t* bitOffset,
                                   std::int32_t* byteOffset) = 0;
  // Fills area, offset and bit of a symbolic variable's operand.
  virtual HRESULT FillOperandProxy(const HVariableEntry* entry, _OperandProxy* proxy) = 0;
  // The symbol id of an IEC transition by its GUID text; downloadable: the
  // block is built as a downloadable block.
  virtual HRESULT GetTransitionSymbolId(BSTR guidText, bool downloadable, std::uint32_t* id) = 0;
};

// The target extension of the project. QueryInterface answers
// ITolvFeatureUsage.
class ITolvTarget : public IUnknown {
 public:
  // The size query: 0 together with the block name "Local_User_Logic"
  // lowers the block-file limit.
  virtual HRESULT QuerySizeClass(std::int32_t* answer) = 0;
};

class ITolvFeatureUsage : public IUnknown {
 public:
  // Announces the block whose features follow.
  virtual HRESULT BeginBlock(std::int32_t kind, std::int32_t blockIndex) = 0;
  virtual HRESULT UseFeature(std::uint32_t feature, BSTR context, std::int32_t blockIndex,
                             BSTR location) = 0;
};

// Further host interfaces of the function-box, IL and type code. Their
// operations are declared with the code that calls them; the ids are the
// host's.
// {F976BFA5-925C-4427-8130-7A0D42A5B6D1}
inline constexpr IID IID_ITolvCSDProvider = {
    0xF976BFA5, 0x925C, 0x4427, {0x81, 0x30, 0x7A, 0x0D, 0x42, 0xA5, 0xB6, 0xD1}};
// {3B0D17C0-37F6-11D4-A79F-0050DAB90F36}
inline constexpr IID IID_ITolvBlockDefinition = {
    0x3B0D17C0, 0x37F6, 0x11D4, {0xA7, 0x9F, 0x00, 0x50, 0xDA, 0xB9, 0x0F, 0x36}};
// {4E7B9D3D-A0C5-458C-9EFE-1F4C60E46F8D}
inline constexpr IID IID_ITolvBlockParameters = {
    0x4E7B9D3D, 0xA0C5, 0x458C, {0x9E, 0xFE, 0x1F, 0x4C, 0x60, 0xE4, 0x6F, 0x8D}};
// {D4D07F50-3E7D-11D1-92FE-00C0F0143C38}: the symbol (tag) interface.
inline constexpr IID IID_ITolvSymbolVariable = {
    0xD4D07F50, 0x3E7D, 0x11D1, {0x92, 0xFE, 0x00, 0xC0, 0xF0, 0x14, 0x3C, 0x38}};
// {40A3DF80-555E-11D1-9314-00C0F0143C38}
inline constexpr IID IID_ITolvArrayAccess = {
    0x40A3DF80, 0x555E, 0x11D1, {0x93, 0x14, 0x00, 0xC0, 0xF0, 0x14, 0x3C, 0x38}};
// {7C7A45B1-4575-11D1-9303-00C0F0143C38}
inline constexpr IID IID_ITolvTypeDefinition = {
    0x7C7A45B1, 0x4575, 0x11D1, {0x93, 0x03, 0x00, 0xC0, 0xF0, 0x14, 0x3C, 0x38}};
// {4250F1C2-42D4-11D4-9F1F-0050DA19DE4A}
inline constexpr IID IID_ITolvRealTypeInfo = {
    0x4250F1C2, 0x42D4, 0x11D4, {0x9F, 0x1F, 0x00, 0x50, 0xDA, 0x19, 0xDE, 0x4A}};
// {224AFACA-2C55-4C73-BAA9-E5C246ED182F}
inline constexpr IID IID_ITolvEnumType = {
    0x224AFACA, 0x2C55, 0x4C73, {0xBA, 0xA9, 0xE5, 0xC2, 0x46, 0xED, 0x18, 0x2F}};
inline constexpr IID IID_ITolvDataType = TOLV_STANDIN_IID(13);
// {95A0ED79-E810-4BF9-86C9-E385FEC181AA}: the shape of a symbol's type.
inline constexpr IID IID_ITolvTypeShape = {
    0x95A0ED79, 0xE810, 0x4BF9, {0x86, 0xC9, 0xE3, 0x85, 0xFE, 0xC1, 0x81, 0xAA}};

class ITolvCSDProvider : public IUnknown {
 public:
  // The structure object of a type by name (slot 4) and of a symbol
  // (slot 5); it answers IElementCollectionDefinition.
  virtual HRESULT GetDefinitionOfType(BSTR typeName, IUnknown** object) = 0;
  virtual HRESULT GetDefinitionOfSymbol(IUnknown* symbol, IUnknown** object) = 0;
};
class ITolvBlockDefinition : public IUnknown {
 public:
  // Slot 31: the parameter list of the named block (it answers
  // ITolvBlockParameters).
  virtual HRESULT GetParameterList(BSTR blockName, IUnknown** parameters) = 0;
};
class ITolvBlockParameters : public IUnknown {
 public:
  // Slot 19: the type name of a parameter by kind (0 input, 1 output,
  // 2 member) and index.
  virtual HRESULT GetParameterTypeName(std::uint8_t kind, std::int16_t index, BSTR* typeName) = 0;
};
// The host's symbol objects. Each method names the slot of the host's
// interface it stands for; every one answers 0 for success.

// A symbolic variable, or the array object of one.
class ITolvSymbolVariable : public IUnknown {
 public:
  // Slot 10: one element of an array object.
  virtual HRESULT GetElement(std::uint32_t first, std::uint32_t second, IUnknown** element) = 0;
  // Slot 12: the variable's type definition.
  virtual HRESULT GetTypeDefinition(IUnknown** definition) = 0;
  // Slot 15: the array object of an array variable.
  virtual HRESULT GetArrayObject(IUnknown** array) = 0;
  // Slot 23 (value code, -1, 0, out value): reads the value.
  virtual HRESULT ReadValue(std::int32_t valueCode, std::int32_t a, std::int32_t b,
                            VARIANT* value) = 0;
  // Slot 26: 0 when the variable is an array.
  virtual HRESULT QueryIsArray() = 0;
  // Slot 36 (-1, -1, value): writes the value.
  virtual HRESULT WriteValue(std::int32_t a, std::int32_t b, VARIANT value) = 0;
  // Slots 47 and 49: one past the last index of the first and second range.
  virtual HRESULT GetFirstRangeEnd(std::uint32_t* end) = 0;
  virtual HRESULT GetSecondRangeEnd(std::uint32_t* end) = 0;
};

// Offered by an array variable.
class ITolvArrayAccess : public IUnknown {
 public:
  // Slot 11: both lower bounds, the first index's in the low 16 bits.
  virtual HRESULT GetLowerBounds(std::uint32_t* packed) = 0;
  // Slot 47 (bit number, value, flag): sets one bit of an element.
  virtual HRESULT SetElementBit(std::uint32_t bit, std::int32_t value, std::int32_t flag) = 0;
};

class ITolvTypeDefinition : public IUnknown {
 public:
  // Slot 15: the type kind.
  virtual HRESULT GetKind(GUID* kind) = 0;
  // Slot 21 (value code, -1, out value) reads the type's value, slot 22
  // (0, -1, value) writes it.
  virtual HRESULT ReadValue(std::int32_t valueCode, std::int32_t a, VARIANT* value) = 0;
  virtual HRESULT WriteValue(std::int32_t a, std::int32_t b, VARIANT value) = 0;
  // Slot 29: the kind's size value.
  virtual HRESULT GetKindSize(std::int32_t* size) = 0;
};

class ITolvRealTypeInfo : public IUnknown {
 public:
  // Slot 5: non-zero for a 64-bit real.
  virtual HRESULT GetIsDouble(std::int32_t* isDouble) = 0;
};

class ITolvEnumType : public IUnknown {
 public:
  // Slot 5: the object whose ITolvDataType formats the type's values.
  virtual HRESULT GetDataTypeObject(IUnknown** object) = 0;
};

class ITolvDataType : public IUnknown {
 public:
  // Slot 18: the text of a value.
  virtual HRESULT ValueToText(std::uint32_t value, BSTR* text) = 0;
};

// Interfaces of a type object that the data-type query asks.
// {89BFBD70-D60B-11D1-93A2-00C0F0143C38}
inline constexpr IID IID_ITolvElementaryType = {
    0x89BFBD70, 0xD60B, 0x11D1, {0x93, 0xA2, 0x00, 0xC0, 0xF0, 0x14, 0x3C, 0x38}};
// {064407B1-38B5-11D4-9F12-0050DA19DE4A}
inline constexpr IID IID_ITolvIntegerType = {
    0x064407B1, 0x38B5, 0x11D4, {0x9F, 0x12, 0x00, 0x50, 0xDA, 0x19, 0xDE, 0x4A}};
// {A3D63D12-DA12-11D1-93A5-00C0F0143C38}: offered by a structured type.
inline constexpr IID IID_ITolvStructuredType = {
    0xA3D63D12, 0xDA12, 0x11D1, {0x93, 0xA5, 0x00, 0xC0, 0xF0, 0x14, 0x3C, 0x38}};
// {7A374390-4CAB-11D1-930A-00C0F0143C38}: a Boolean item.
inline constexpr IID IID_ITolvBoolItem = {
    0x7A374390, 0x4CAB, 0x11D1, {0x93, 0x0A, 0x00, 0xC0, 0xF0, 0x14, 0x3C, 0x38}};

class ITolvElementaryType : public IUnknown {
 public:
  // Slot 3 (-1, 0, 0, out kind): the elementary kind (1 integer, 2 real);
  // non-zero for a type that is not elementary.
  virtual HRESULT GetElementaryKind(std::int32_t a, std::int32_t b, std::int32_t c,
                                    std::int32_t* kind) = 0;
};

class ITolvIntegerType : public IUnknown {
 public:
  // Slot 11: the integer type's own GUID (kTolvInteger* below).
  virtual HRESULT GetIntegerType(GUID* type) = 0;
};

class ITolvStructuredType : public IUnknown {};

class ITolvBoolItem : public IUnknown {
 public:
  // Slot 10 (index, value): sets the item's Boolean value.
  virtual HRESULT SetBool(std::int32_t index, std::int32_t value) = 0;
  // Slot 21 (value code, -1, out value): reads the item's value.
  virtual HRESULT ReadValue(std::int32_t valueCode, std::int32_t a, VARIANT* value) = 0;
};

// Integer types of ITolvIntegerType::GetIntegerType.
// {F1FC73FD-3DF4-11D3-8C82-00104B1283A8}: unsigned 8 bits.
inline constexpr GUID kTolvIntegerUnsigned8 = {
    0xF1FC73FD, 0x3DF4, 0x11D3, {0x8C, 0x82, 0x00, 0x10, 0x4B, 0x12, 0x83, 0xA8}};
// {F1FC73FE-3DF4-11D3-8C82-00104B1283A8}: unsigned 16 bits (a bit string).
inline constexpr GUID kTolvIntegerBits16 = {
    0xF1FC73FE, 0x3DF4, 0x11D3, {0x8C, 0x82, 0x00, 0x10, 0x4B, 0x12, 0x83, 0xA8}};
// {F1FC73FF-3DF4-11D3-8C82-00104B1283A8}: unsigned 32 bits.
inline constexpr GUID kTolvIntegerUnsigned32 = {
    0xF1FC73FF, 0x3DF4, 0x11D3, {0x8C, 0x82, 0x00, 0x10, 0x4B, 0x12, 0x83, 0xA8}};
// {F1FC7400-3DF4-11D3-8C82-00104B1283A8}: signed 16 bits.
inline constexpr GUID kTolvIntegerSigned16 = {
    0xF1FC7400, 0x3DF4, 0x11D3, {0x8C, 0x82, 0x00, 0x10, 0x4B, 0x12, 0x83, 0xA8}};
// {F1FC7402-3DF4-11D3-8C82-00104B1283A8}: unsigned 16 bits.
inline constexpr GUID kTolvIntegerUnsigned16 = {
    0xF1FC7402, 0x3DF4, 0x11D3, {0x8C, 0x82, 0x00, 0x10, 0x4B, 0x12, 0x83, 0xA8}};

// Type kinds of ITolvTypeDefinition::GetKind.
// {7A374391-4CAB-11D1-930A-00C0F0143C38}: a single bit.
inline constexpr GUID kTolvKindBit = {
    0x7A374391, 0x4CAB, 0x11D1, {0x93, 0x0A, 0x00, 0xC0, 0xF0, 0x14, 0x3C, 0x38}};
// {5ED16073-4EE3-11D1-930B-00C0F0143C38} and
// {86E83F15-64F2-4A14-A985-0FFA9F0C8551}: integers of the kind's size.
inline constexpr GUID kTolvKindInteger = {
    0x5ED16073, 0x4EE3, 0x11D1, {0x93, 0x0B, 0x00, 0xC0, 0xF0, 0x14, 0x3C, 0x38}};
inline constexpr GUID kTolvKindSizedInteger = {
    0x86E83F15, 0x64F2, 0x4A14, {0xA9, 0x85, 0x0F, 0xFA, 0x9F, 0x0C, 0x85, 0x51}};
// {5ED16074-4EE3-11D1-930B-00C0F0143C38}: a real (ITolvRealTypeInfo).
inline constexpr GUID kTolvKindReal = {
    0x5ED16074, 0x4EE3, 0x11D1, {0x93, 0x0B, 0x00, 0xC0, 0xF0, 0x14, 0x3C, 0x38}};
// {5ED16075-4EE3-11D1-930B-00C0F0143C38}: a string of the kind's length.
inline constexpr GUID kTolvKindString = {
    0x5ED16075, 0x4EE3, 0x11D1, {0x93, 0x0B, 0x00, 0xC0, 0xF0, 0x14, 0x3C, 0x38}};

// The shape of a symbol's type object.
class ITolvTypeShape : public IUnknown {
 public:
  // 1 when a symbol of this type may not be written by an operand.
  virtual HRESULT QueryOutputRestricted(std::int32_t* answer) = 0;
  // The two shape answers and the element count.
  virtual HRESULT GetShape(std::int32_t* first, std::int32_t* second, std::int32_t* count) = 0;
};

#undef TOLV_STANDIN_IID
