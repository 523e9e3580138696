// logic_compiler (library): EVesk_Compiler, the data types of the operands
// wired to a box, as the generic copy boxes need them before their
// operands are compiled.
#include <algorithm>
#include <functional>
#include <vector>

#include "base/ebin_ids.h"
#include "data/gmatrix.h"
#include "data/ladder.h"
#include "matrix/ebin_compilematrixwalker.h"
#include "sorn/hvariable_ref.h"
#include "sorn/instructionset.h"
#include "tolv/tolv.h"
#include "sorn/sorn_vesk.h"
#include "vesk/boxes/evesk_rungwalk.h"
#include "vesk/evesk_compiler.h"
#include "vesk/evesk_compiler_internal.h"
#include "vesk/operands/evesk_proxies.h"
#include "vesk/report/evesk_report_helpers.h"

using logic_compiler::ebin_ids::IsWireKind;
using logic_compiler::ebin_ids::kIdCopyOutputAbove;
using logic_compiler::ebin_ids::kIdMoveFlatToStruct;
using logic_compiler::ebin_ids::kIdMoveStructToFlat;
using logic_compiler::vesk::convertParamTypeToVeskType;
using logic_compiler::vesk::isThisPointer;

namespace {

constexpr std::uint32_t kAreaConstant = MOX_CONST;
constexpr std::uint32_t kAreaParameter = MOX_PARAM;

}  // namespace

// Resolves an operand addressed through the parameter area, as handed over by
// GetDataTypeForElement. Returns 1 with typeName in upper case, or 0. Only a value that cannot be
// decoded is reported here; the other failures return 0 silently and leave the outputs unset.
int EVesk_Compiler::GetDataTypeForParameterOperand(const _OperandProxy* proxy, CString& typeName,
                                                   VESK_PARAM_TYPE& type, bool* isFunctionBlock,
                                                   int row, int column) {
  short index = 0, item = 0;
  unsigned char size = 0, kind = 0;
  // A function block reference is decoded from the full 32-bit value, any other reference from the
  // low 16 bits alone: 0x00012345 is decoded as 0x2345.
  const bool decoded = proxy->fbReference
                           ? decodePsbRefParam(static_cast<std::uint32_t>(proxy->value), index,
                                               item, size, kind, nullptr)
                           : decodePsbRef(static_cast<std::uint16_t>(proxy->value & 0xFFFF), index,
                                          item, size, kind);
  if (!decoded) {
    ProcessError(true, nullptr, TOLV_PSB_INDEX_OUT_OF_RANGE, row, column, -1, VESK_BLOCK_LADDER,
                 nullptr);
    return 0;
  }
  // This test must precede the kind == 2 branch, because the block's own instance is not looked up
  // in the member array. Without a coordinator the name stays empty, yet the call still succeeds.
  if (proxy->fbReference && isThisPointer(kind, index) && IsFunctionBlock()) {
    type = VESK_PARAM_FB;
    typeName = coordinator() ? coordinator()->blockName : CString();
  } else if (proxy->fbReference && kind == 2) {
    EBlockParmArray* members = MemberArray();
    if (!members || index < 0 || index >= members->GetSize()) return 0;
    const auto* member = dynamic_cast<const EBlockParmType*>(members->GetAt(index));
    if (!member) return 0;
    type = static_cast<VESK_PARAM_TYPE>(convertParamTypeToVeskType(member->GetInputType()));
    // A VESK_PARAM_STRUCT member is named by its GUID, since TypeAsNamed later passes that name on
    // as the enumeration subtype.
    typeName = type == VESK_PARAM_STRUCT ? member->GetInputExtraTypeGUID() : member->GetTypeName();
  } else {
    const tagVeskPitEntry* entry = pitEntryOfIndex(index);
    if (!entry) return 0;
    type = static_cast<VESK_PARAM_TYPE>(entry->type);
    typeName = entry->typeName;
  }
  // Plain BYTE and WORD parameters may carry no type name. They get one here because
  // ResolveBinaryCode rejects a first operand whose name is empty.
  if (typeName.IsEmpty() && type == VESK_PARAM_BYTE_BOOL) typeName = "BYTE";
  if (typeName.IsEmpty() && type == VESK_PARAM_WORD) typeName = "WORD";
  typeName.MakeUpper();
  // The flag is only ever raised, never cleared, so the caller must start it at false.
  // ResolveBinaryCode relies on this when it passes one flag for two operands.
  if (isFunctionBlock && IsFunctionBlockType(typeName)) *isFunctionBlock = true;
  return 1;
}

// Finds the type of whatever feeds or receives the cell at row, column. fromSegment is true when
// the cell is the source of a box input in the next column, and false for a box's output cell. A
// return of 1 does not promise a complete answer: typeName may still be empty and type may still
// be 0xFF.
int EVesk_Compiler::GetDataTypeForElement(ELadderElement* element, CString& typeName,
                                          VESK_PARAM_TYPE& type, bool* isFunctionBlock, int row,
                                          int column, bool fromSegment) {
  if (!element) return 0;
  const int kind = element->GetKind();
  if (IsWireKind(kind) || kind == LADDER_FUNCTION_SEGMENT) {
    auto* c = m_boxes.rungWalk->ConnectableAt(row, column);
    if (!c) return 0;
    if (fromSegment) {
      auto* segment = DYNAMIC_DOWNCAST(ELadderFunctionSegment, CellAt(row, column + 1));
      if (!c->IsRightConnected() || !segment) return 0;
      // GetPos is the segment's offset within its box, so the subtraction gives the box's top row:
      // a segment in row 7 with position 2 belongs to the box at row 5.
      const int index = getPendingDataFlowFunctionIndex(row - segment->GetPos(), column + 1);
      if (index < 0) return 0;
      for (const VESK_DF_RECORD& r : m_boxes.pendingDataFlows[index].records) {
        if (r.row != row || r.column != column) continue;
        if (r.typeName.empty()) return 0;
        typeName = r.typeName.c_str();
        // A name that begins with a brace is a GUID and marks an enumeration. Any other name is
        // passed on as VESK_PARAM_FB, which TypeAsNamed turns into a structure.
        type = r.typeName[0] == '{' ? VESK_PARAM_STRUCT : VESK_PARAM_FB;
        return 1;
      }
      return 0;
    }
    if (!c->IsLeftConnected()) return 0;
    // An output wired onward has no type of its own, so it takes that of the same box's input, two
    // columns to the left. For a wire at row 5, column 7 the input is at row 5, column 5, or at
    // row 6 for kIdCopyOutputAbove. The nested call passes true and therefore cannot recurse
    // again.
    const int r = row + (CurrentFunctionId() == kIdCopyOutputAbove ? 1 : 0);
    return GetDataTypeForElement(CellAt(r, column - 2), typeName, type, isFunctionBlock, r,
                                 column - 2, true);
  }
  auto* declared = DYNAMIC_DOWNCAST(ELadderElementDeclared, element);
  if (!declared || !MatrixWalker()) return 0;
  // A reference to a structure member is resolved from its extended entry and must leave before
  // the operand proxy is requested.
  if (SornVarIndexIsExtended(declared->GetDeclIndex()) && SornVarIndexIsPSBRef(declared->GetDeclIndex()))
    return GetDataTypeForExtendedElement(declared->GetExEntry(), type, typeName, isFunctionBlock);
  _OperandProxy value{};
  _OperandProxy* proxy = &value;
  if (!MatrixWalker()->GetOperandProxyForOperand(declared, proxy)) {
    ProcessError(true, nullptr, TOLV_INVALID_ASSOCIATED_VARIALBE, row, column, -1,
                 VESK_BLOCK_LADDER, nullptr);
    return 0;
  }
  // Some paths below succeed without setting a type. The value 0xFF then survives and matches
  // neither BYTE nor WORD in ByteOrWord.
  type = static_cast<VESK_PARAM_TYPE>(0xFF);  // not determined
  if (static_cast<std::uint32_t>(proxy->area) == kAreaConstant) {
    auto* data = DYNAMIC_DOWNCAST(ELadderDataInput, element);
    if (!data || !data->IsConstant()) return 0;
    const ELadderConstant* k = data->GetConstant();
    // Only the low five bits are compared for an enumeration, whereas the WORD test below compares
    // the whole format: 0x21 has low bits of 1 but is not accepted there.
    if ((k->GetFormat() & 0x1F) == kConstFormatEnum) {
      typeName = k->GetText();
      type = VESK_PARAM_STRUCT;
      return 1;
    }
    if (k->GetFormat() == 1) {
      typeName = "WORD";
      type = VESK_PARAM_WORD;
      return 1;
    }
    return 0;
  }
  if (static_cast<std::uint32_t>(proxy->area) == kAreaParameter)
    return GetDataTypeForParameterOperand(proxy, typeName, type, isFunctionBlock, row, column);
  const HVariableEntry* entry = VariableEntryOf(declared->GetDeclIndex());
  if (!entry) return 0;
  switch (entry->m_dataTypeCode) {
    case HDT_ENUMERATION:
    case HDT_ENUMERATION_PAIR:
      typeName = entry->m_enumSubtypeGUID;
      type = VESK_PARAM_STRUCT;
      return 1;
    case HDT_BYTE:
    case HDT_BYTE_PAIR:
      // A BYTE array is answered without a type.
      if (entry->m_dimensionCount == 0) {
        typeName = "BYTE";
        type = VESK_PARAM_BYTE_BOOL;
      }
      // For an array, typeName stays as the caller passed it. ResolveBinaryCode passes an empty
      // name, so an array as first operand ends there as an invalid operand.
      return 1;
    case HDT_WORD:
    case HDT_WORD_PAIR:
      typeName = "WORD";
      type = VESK_PARAM_WORD;
      return 1;
    case HDT_ARRAY:
      // The flat side of a move between a structure and its words may be
      // a WORD array (its size is checked against the structure's).
      if (entry->m_elementType == DT_WORD && !SornVarIndexIsExtended(declared->GetDeclIndex()) &&
          (CurrentFunctionId() == kIdMoveStructToFlat ||
           CurrentFunctionId() == kIdMoveFlatToStruct)) {
        typeName = "WORD";
        type = VESK_PARAM_WORD;
        return 1;
      }
      [[fallthrough]];
    default: {
      HVariableEntry copy = *entry;
      FBProxyFromHVariableEntry holder(copy, iDoc());
      ITolvFBInstanceProxy* instance = holder.Get();
      if (!instance) return 0;
      BSTR name = nullptr;
      if (FAILED(instance->GetTypeName(&name)) || !name) return 0;
      typeName = CString(logic_compiler::vesk::TakeBstr(name).c_str());
      // Other type codes keep 0xFF here although their name is known, so callers have to compare
      // names rather than rely on type.
      if (entry->m_dataTypeCode == HDT_BY_NAME) type = VESK_PARAM_FB;
      if (isFunctionBlock && IsFunctionBlockType(typeName)) *isFunctionBlock = true;
      return 1;
    }
  }
}

bool EVesk_Compiler::IsFunctionBlockType(const CString& typeName) const {
  if (!iDoc() || typeName.IsEmpty()) return false;
  logic_compiler::vesk::Bstr name(typeName.GetString());
  ComPtr<ITolvDeclaration> declaration;
  // An answer of 0 means the declaration is a function block. Starting at 1 makes an answer that
  // was never written count as no.
  std::int32_t answer = 1;
  return SUCCEEDED(iDoc()->GetDeclaration(name.get(), declaration.ReleaseAndGetAddressOf())) &&
         declaration && SUCCEEDED(declaration->QueryFunctionBlock(&answer)) && answer == 0;
}

int EVesk_Compiler::GetDataTypeForExtendedElement(HVariable* entry, VESK_PARAM_TYPE& type,
                                                  CString& typeName, bool* isFunctionBlock) {
  // The last step of the reference names the structure and its member.
  auto* reference = dynamic_cast<HParamStructRef*>(entry);
  if (!reference || reference->m_list.empty() || !iDoc()) return 0;
  const _tagPARAM_STRUCT_REF_ENTRY& step = reference->m_list.back();
  logic_compiler::vesk::Bstr structure(step.structureType.GetString());
  ComPtr<ITolvDeclaration> declaration;
  if (FAILED(iDoc()->GetDeclaration(structure.get(), declaration.ReleaseAndGetAddressOf())) ||
      !declaration)
    return 0;
  BSTR member = nullptr;
  if (FAILED(declaration->GetTypeNameAt(step.kind, step.id, &member)) || !member) {
    // The call may fail and still have set the string, so it is released here; SysFreeString
    // accepts null.
    SysFreeString(member);
    return 0;
  }
  typeName = CString(logic_compiler::vesk::TakeBstr(member).c_str());
  type = static_cast<VESK_PARAM_TYPE>(
      convertParamTypeToVeskType(static_cast<unsigned char>(SornConvertTypeStringToPSBType(typeName))));
  if (type == VESK_PARAM_STRUCT) {
    // An enumeration member is named by its enumeration.
    BSTR enumeration = nullptr;
    // If no enumeration name is available, the member's own type name is kept and the call still
    // succeeds.
    if (SUCCEEDED(declaration->GetEnumNameAt(step.kind, step.id, &enumeration)) && enumeration)
      typeName = CString(logic_compiler::vesk::TakeBstr(enumeration).c_str());
    else
      SysFreeString(enumeration);
  }
  if (isFunctionBlock && IsFunctionBlockType(typeName)) *isFunctionBlock = true;
  return 1;
}

namespace {

// An operand of a generic copy typed as the structure or enumeration name.
void TypeAsNamed(HOperandDetails* details, const CString& name, VESK_PARAM_TYPE type) {
  if (!details) return;
  // In this context VESK_PARAM_STRUCT stands for an enumeration, and every other type value is
  // treated as a structure.
  const bool enumeration = type == VESK_PARAM_STRUCT;
  details->SetDataType(enumeration ? DT_ENUMERATION : DT_STRUCTURE);
  details->SetConstantRules(enumeration, details->MustBeConstant());
  if (enumeration)
    details->SetEnumSubType(name.GetString());
  else
    details->m_structureTypeName = name.GetString();
}

// Unlike TypeAsNamed, this ignores the operand's type value and always produces a structure. An
// empty name clears the structure name left on the pin.
void TypeAsStructure(HOperandDetails* details, const CString& name) {
  if (!details) return;
  details->SetDataType(DT_STRUCTURE);
  details->SetConstantRules(false, details->MustBeConstant());
  details->m_structureTypeName = name.GetString();
}

// The pins' details of a definition the boxes are about to retype, kept
// once per compile so that its end puts them back.
void RememberDefinitionTypes(std::vector<const void*>& seen,
                             std::vector<std::function<void()>>& restore,
                             HInstructionDefinition* def) {
  // A definition is captured once only. A second capture would record pins that are already
  // retyped, and the restore would then keep the wrong types.
  if (std::find(seen.begin(), seen.end(), def) != seen.end()) return;
  seen.push_back(def);
  std::vector<HOperandDetails> inputs, outputs;
  for (int i = 0; i < def->GetInputOperandCount(); ++i)
    inputs.push_back(*def->GetInputOperandDetails(i));
  for (int i = 0; i < def->GetOutputOperandCount(); ++i)
    outputs.push_back(*def->GetOutputOperandDetails(i));
  // The step owns copies of the details but holds only the raw definition pointer, so the
  // definition must outlive the restore and keep its operand counts.
  restore.emplace_back([def, inputs = std::move(inputs), outputs = std::move(outputs)] {
    for (std::size_t i = 0; i < inputs.size(); ++i)
      *def->GetInputOperandDetails(static_cast<int>(i)) = inputs[i];
    for (std::size_t i = 0; i < outputs.size(); ++i)
      *def->GetOutputOperandDetails(static_cast<int>(i)) = outputs[i];
  });
}

bool ByteOrWord(VESK_PARAM_TYPE type) {
  return type == VESK_PARAM_BYTE_BOOL || type == VESK_PARAM_WORD;
}

}  // namespace

int EVesk_Compiler::ResolveBinaryCode(unsigned short& code, HInstructionDefinition* def, int row,
                                      int column) {
  // Only these generic codes need their pins typed from the wiring; any other code succeeds
  // untouched. For them, 1 means the definition's pins now carry the operand types, and 0 stops
  // the box.
  if (code != 612 && code != 555 && code != 613 && code != 556 && code != 626) return 1;
  if (!def) return 0;
  // This must run before the first change to a pin, because the pins belong to the definition and
  // would otherwise keep this box's types.
  RememberDefinitionTypes(m_boxes.retypedDefinitions, m_boxes.restoreDefinitions.steps, def);
  // Code 626 has its selector as input 0, which moves the copied value down by one. For a box at
  // row 10 the first operand is in row 12 on input 1, while the other codes have it in row 11 on
  // input 0.
  const int s = code == 626 ? 1 : 0;
  const bool twoInputs = code == 613 || code == 556;
  const MoxInstrId id = def ? def->GetInstID() : 0;
  // The message names the operand of the cell by its identifier.
  auto invalid = [&](int r, int c) {
    const bool input = c < column;
    const HOperandDetails* d = input ? def->GetInputOperandDetails(r == row + 1 + s ? s : 1)
                                     : def->GetOutputOperandDetails(0);
    ProcessError(d ? d->GetIdentifier() : nullptr, TOLV_MISSING_OR_INVALID_OPERAND, r, c, -1);
    return 0;
  };
  auto missing = [&](int input, int r, int c) {
    const HOperandDetails* d = def ? def->GetInputOperandDetails(input) : nullptr;
    ProcessError(d ? d->GetIdentifier() : nullptr, TOLV_MISSING_INPUT_OPERAND, r, c, -1);
    return 0;
  };

  // The first operand: the source of input s.
  const int row1 = row + 1 + s, column1 = column - 1;
  ELadderElement* first = CellAt(row1, column1);
  CString name1, name2;
  auto type1 = static_cast<VESK_PARAM_TYPE>(0xFF), type2 = type1;
  bool fb = false;
  // The return value alone is not acted on: a failed lookup leaves name1 empty, which is handled
  // below. A function block instance is refused at once.
  if (first && GetDataTypeForElement(first, name1, type1, &fb, row1, column1, true) && fb)
    return invalid(row1, column1);
  // The second: the next input's source, or the first output's destination.
  const int row2 = twoInputs ? row + 2 + s : row + 1;
  const int column2 = twoInputs ? column - 1 : column + 1;
  ELadderElement* second = CellAt(row2, column2);

  // The retyping needs the document's type library.
  if (!iDoc()) return 0;
  ComPtr<IUnknown> library;
  if (FAILED(iDoc()->GetTypeLibrary(library.ReleaseAndGetAddressOf())) || !library) return 0;
  auto types = logic_compiler::vesk::Query<ITolvKnownTypes>(library.Get(), IID_ITolvKnownTypes);
  if (!types) return 0;
  auto known = [&](const CString& name) {
    logic_compiler::vesk::Bstr text(name.GetString());
    // The comparison is with S_OK exactly, because S_FALSE would also pass a SUCCEEDED test.
    return types->IsKnownType(text.get()) == S_OK;
  };

  if (!second || name1.IsEmpty()) {
    // The first operand is diagnosed before the second, so a box with both cells empty reports
    // only its first input.
    if (!first) return missing(0, row1, column1);
    if (name1.IsEmpty()) return invalid(row1, column1);
    return twoInputs ? missing(1, row2, column2) : invalid(row2, column2);
  }
  if (!GetDataTypeForElement(second, name2, type2, &fb, row2, column2, column2 == column - 1))
    return invalid(row2, column2);
  const bool same = name1.CompareNoCase(name2) == 0;
  auto* data = DYNAMIC_DOWNCAST(ELadderDataInput, first);
  const bool firstConstant = data && data->IsConstant();
  HOperandDetails* input = def->GetInputOperandDetails(s);
  HOperandDetails* other = twoInputs ? def->GetInputOperandDetails(1) : def->GetOutputOperandDetails(0);
  HOperandDetails* output = def->GetOutputOperandDetails(0);

  // Matching names are the normal case for a copy. The two flat moves are excluded because they
  // need a structure on one side and BYTE or WORD on the other.
  if (same && id != kIdMoveStructToFlat && id != kIdMoveFlatToStruct) {
    if (code == 626) {
      // The selector's other value, IN1, is of the type of IN0 and OUT too.
      const int row3 = row + 3, column3 = column - 1;
      HOperandDetails* in1 = def->GetInputOperandDetails(2);
      ELadderElement* third = CellAt(row3, column3);
      if (!third) return missing(2, row3, column3);
      CString name3;
      auto type3 = static_cast<VESK_PARAM_TYPE>(0xFF);
      bool fb3 = false;
      // The third operand is compared with name1 only, which suffices since name1 and name2 are
      // already known to match.
      if (!GetDataTypeForElement(third, name3, type3, &fb3, row3, column3, true) || fb3 ||
          name3.IsEmpty() || name3.CompareNoCase(name1) != 0) {
        ProcessError(in1 ? in1->GetIdentifier() : nullptr, TOLV_MISSING_OR_INVALID_OPERAND, row3,
                     column3, -1);
        return 0;
      }
      TypeAsNamed(in1, name3, type3);
    }
    TypeAsNamed(input, name1, type1);
    TypeAsNamed(other, name2, type2);
    return 1;
  }
  if (fb) return invalid(row2, column2);
  // A constant source is refused here even if it is a WORD; the flat side must be a BYTE or WORD
  // variable and the target a known type.
  if (!same && id == kIdMoveFlatToStruct && !firstConstant && ByteOrWord(type1) && known(name2)) {
    if (input) input->SetDataType(type1 == VESK_PARAM_WORD ? DT_WORD : DT_BYTE);
    TypeAsStructure(output, name2);
    return 1;
  }
  if (!same && id == kIdMoveStructToFlat && ByteOrWord(type2) && known(name1)) {
    TypeAsStructure(input, name1);
    // The order matters: this call clears the old structure name but also sets DT_STRUCTURE, which
    // the next line replaces with the flat type.
    TypeAsStructure(output, CString());
    if (output) output->SetDataType(type2 == VESK_PARAM_WORD ? DT_WORD : DT_BYTE);
    return 1;
  }
  if ((code == 612 || code == 555 || code == 626) && id != kIdMoveStructToFlat && id != kIdMoveFlatToStruct &&
      type1 == VESK_PARAM_WORD && firstConstant) {
    // A WORD constant may be copied to an operand of another type only if it is zero. The error is
    // placed on the input column: with the box in column 6, column2 is 7 and the message goes to
    // column 5.
    if (data->GetConstant()->GetData() != 0) {
      ProcessError(true, nullptr, TOLV_12547_INPUT_NOT_EQUAL_TO_ZERO, row2, column2 - 2, -1,
                   VESK_BLOCK_LADDER, nullptr);
      return 0;
    }
    if (input) {
      input->SetConstantRules(true, input->MustBeConstant());
      input->SetConstantCheck(0);
      input->SetDataType(DT_WORD);
    }
    TypeAsStructure(output, name2);
    return 1;
  }
  // What remains is a mismatch, and this picks the side to report. A WORD variable moved by
  // kIdMoveFlatToStruct into an unknown type is reported at the output, but a WORD constant in its
  // place is reported at the input.
  const bool atOutput = (same && id == kIdMoveFlatToStruct && type1 != VESK_PARAM_FB) ||
                        (same && id == kIdMoveStructToFlat && type1 == VESK_PARAM_FB) ||
                        (!same && id == kIdMoveFlatToStruct && ByteOrWord(type1) && !firstConstant);
  return atOutput ? invalid(row + s, column + 1) : invalid(row1, column1);
}
