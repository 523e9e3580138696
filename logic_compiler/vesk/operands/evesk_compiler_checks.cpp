// logic_compiler (library): EVesk_Compiler's operand checks: the operand
// details of a place, the size and kind they give the proxy, the operand
// rules in their fixed order, the memory areas an operand may use, and the
// member offsets of structures that may lie in two segments.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/ebin_datatypes.h"
#include "base/ebin_ids.h"
#include "data/blockdoc.h"
#include "data/parms.h"
#include "sorn/sorn.h"
#include "data/ladder.h"
#include "matrix/ebin_compilematrixwalker.h"
#include "matrix/ebin_compilematrixwalker_kinds.h"
#include "sorn/instructionset.h"
#include "sorn/sorn_ladder.h"
#include "sorn/sorn_vesk.h"
#include "tolvhelpers/tolvhelpers.h"
#include "vesk/operands/eqor_compilerhelper.h"
#include "vesk/operands/eqor_paramrefcompiler.h"
#include "vesk/evesk_compiler.h"
#include "vesk/evesk_compiler_internal.h"
#include "vesk/operands/evesk_operandplace.h"
#include "vesk/operands/evesk_proxies.h"
#include "vesktypes/evesk_blockformat.h"
#include "vesktypes/evesk_slotvalue.h"
#include "vesk/report/evesk_report_helpers.h"

using logic_compiler::ebin_ids::IsContactKind;
using logic_compiler::ebin_ids::IsDataKind;
using logic_compiler::ebin_ids::kIdArraySize;
using logic_compiler::ebin_ids::kIdArraySizeFirst;
using logic_compiler::ebin_ids::kIdArraySizeSecond;
using logic_compiler::ebin_ids::kIdBlockCall;
using logic_compiler::ebin_ids::kIdBlockCallInOut;
using logic_compiler::ebin_ids::kIdDoIo;
using logic_compiler::ebin_ids::kIdFaultContact;
using logic_compiler::ebin_ids::kIdMoveFlatToStruct;
using logic_compiler::ebin_ids::kIdMoveStructToFlat;
using logic_compiler::ebin_ids::kIdNoFaultContact;
using logic_compiler::ebin_ids::kIdSizeOf;
using namespace logic_compiler;
using namespace logic_compiler::vesk;

namespace {

using logic_compiler::vesk::kSymbolicBitAreas;
constexpr std::uint32_t kGlobalAreas = 0x1F0000u;  // %GA to %GE
// The lines a failed verification names (fixed numbers of the text the
// user sees) when an operand's cell is not a declared element: an operand
// without an address (B5), and an indirect one through %W (B11).
constexpr int kLineUnaddressedNotDeclared = 7499;
constexpr int kLineWordIndirectNotDeclared = 7753;

EProxyOperandType KindOfDataType(int dt, EProxyOperandType kind) {
  const auto* row = datatypes::Find(dt, datatypes::kLadderReference);
  return row ? row->reference : kind;
}

bool IsBlockCall(MoxInstrId id) { return id == kIdBlockCallInOut || id == kIdBlockCall; }

// A fault or alarm contact on a bit of a word: the contact tests a word of
// %AI, %AQ or the 8192 area as a whole, its auxiliary byte saying what of
// it (fault, high or low alarm); the code of a bit reference puts its mask
// where that byte goes, so the bit form cannot be written. (The areas the
// contacts may not use at all are the database's invalid region, B4.)
bool DiagnosticBitOfWord(int kind, const _OperandProxy* proxy) {
  if (kind < LADDER_CONTACT_FAULT || kind > LADDER_CONTACT_LOALARM || proxy->bitIndex == 0)
    return false;
  const auto area = static_cast<std::uint32_t>(proxy->area);
  return area == MOX_AI || area == MOX_AQ || area == MOX_SYM_8192;
}

// Whether a pin's operand is measured by a length (the box's, a bit
// length, a parameter's, a multiplier): it takes an array whole.
bool LengthPin(const HOperandDetails& d) {
  return d.ArrayLengthCheckBasedOnLen() || d.ArrayLengthCheckBasedOnBitLen() ||
         d.ArrayLengthCheckBasedOnParam() || d.IsLengthMultiplerRequired() != 0 ||
         d.m_sizeReference;
}

}  // namespace

// The state of one checkOperand, shared by its steps.
struct EVesk_Compiler::OperandCheck {
  ELadderElement* element;
  _OperandProxy* proxy;
  int row, column;
  const HOperandDetails*& details;
  bool& boxParameter;
  bool& blockCallParameter;
  const HVariableEntry* entry;
  std::uint32_t* length;
  GMatrix* matrix;
  ELadderElementDeclared* declared;
  MoxInstrId instruction = 0;
  bool input = false;
  unsigned char callMode = 0;
};

bool EVesk_Compiler::failOperandCheck(const OperandCheck& c, long code) {
  // An indirect operand refused as such is named as written ('@' and a
  // parameter's own name), as the IL names its argument.
  if ((code == TOLV_INDIRECT_NOT_ALLOWED || code == TOLV_INVALID_INDIRECT_REFERENCE) && c.declared)
    if (const CString name = instanceOperandName(c.declared); !name.IsEmpty())
      return failOperandCheckWith(c, code, name.GetString());
  ProcessError(true, nullptr, code, c.row, c.column, -1, VESK_BLOCK_LADDER, nullptr);
  return false;
}

bool EVesk_Compiler::failOperandCheckWith(const OperandCheck& c, long code, const char* text) {
  CString message;
  SornFormatError(code, 0, message, "s", text ? text : "");
  ProcessError(true, message, code, c.row, c.column, -1, VESK_BLOCK_LADDER, nullptr);
  return false;
}

bool EVesk_Compiler::checkOperand(ELadderElement* element, _OperandProxy* proxy, int row,
                                  int column, const HOperandDetails*& details,
                                  bool& boxParameter, bool& blockCallParameter,
                                  const HVariableEntry* entry, std::uint32_t* length) {
  // A1.
  proxy->size = 1;
  boxParameter = blockCallParameter = false;
  details = nullptr;
  // The kinds of the declared classes say so at once; any other element is
  // asked for its class.
  const int kind = element->GetKind();
  OperandCheck c{element,
                 proxy,
                 row,
                 column,
                 details,
                 boxParameter,
                 blockCallParameter,
                 entry,
                 length,
                 MatrixWalker() ? MatrixWalker()->GetMatrix() : nullptr,
                 matrix_kinds::IsDeclaredKind(kind)
                     ? static_cast<ELadderElementDeclared*>(element)
                     : DYNAMIC_DOWNCAST(ELadderElementDeclared, element)};
  // Phase A: the operand details of the place, and the size and kind they
  // give the proxy.
  if (IsDataKind(kind)) {
    if (!checkOperandDataCell(c)) return false;
  } else if (kind == LADDER_FUNCTION_HEAD) {
    if (!checkOperandFunctionHead(c)) return false;
  } else if (kind == LADDER_INDEX) {
    details = &static_cast<ELadderIndex*>(element)->Details();
    c.input = true;
  } else if (kind == LADDER_COMPOSITE_HEAD) {
    checkOperandCompositeHead(c);
  } else if (!checkOperandContactOrCoil(c)) {
    return false;
  }

  // Phase B: the operand rules in their fixed order.
  if (!details) {  // B1
    if (proxy->area == MOX_MISSING) return true;
    return failOperandCheck(c, TOLV_INVALID_ASSOCIATED_VARIALBE);
  }
  const int dt = details->GetDataType();
  if (details->MustBeConstant()) return failOperandCheck(c, TOLV_MUST_BE_CONSTANT);  // B2
  if ((dt == DT_FB_INSTANCE ||
       (dt == DT_STRUCTURE && std::strcmp(details->GetIdentifier(), "") != 0 &&
        CString(details->GetIdentifier()).CompareNoCase("instance") == 0)) &&
      proxy->area == MOX_MISSING)
    return failOperandCheck(c, TOLV_MISSING_ADDR_OPERAND);  // B3
  if (checkOperandForInvalidMemoryArea(proxy, details, c.instruction))
    return failOperandCheck(c, TOLV_INVALID_REFERENCE);  // B4
  if (DiagnosticBitOfWord(kind, proxy))
    return failOperandCheck(c, TOLV_INVALID_REFERENCE);  // B4, diagnostic contacts
  if (proxy->area == MOX_NONE) {  // B5
    if (!c.declared) VerifyFailed(kUnitVeskCompiler, kLineUnaddressedNotDeclared);
    const HVariableEntry* e = VariableEntryOf(c.declared->GetDeclIndex());
    CString message;
    SornFormatError(TOLV_MISSING_ADDRESS, 0, message, "s", e ? e->m_name.GetString() : "");
    ProcessError(true, message, TOLV_MISSING_ADDRESS, row, column, -1, VESK_BLOCK_LADDER, nullptr);
  } else if (proxy->area == MOX_PARAM) {  // B6
    if (!checkOperandParameter(c, dt)) return false;
  }
  if (!checkOperandSizes(c, dt) || !checkOperandAlignment(c, dt)) return false;
  // B16 concerns only the moves to and from a flat area.
  if (m_operands.currentFunctionId == kIdMoveFlatToStruct ||
      m_operands.currentFunctionId == kIdMoveStructToFlat)
    return checkOperandMoveFlatSize(c);
  return true;
}

// A2: a data input or output: its details from the box it is wired to,
// the size they give, and a symbol that may not be written.
bool EVesk_Compiler::checkOperandDataCell(OperandCheck& c) {
  auto& details = c.details;
  _OperandProxy* proxy = c.proxy;
  const int row = c.row, column = c.column;
  ELadderElement* element = c.element;
  const int kind = element->GetKind();
  int boxColumn = column - 1;
  // The box the cell is wired to, found once when the walked matrix is the
  // walker's: its pin gives the details (as the cell's GetOperandDetails
  // would) and its size.
  const bool oneMatrix = c.matrix && c.matrix == Matrix();
  ELadderElement* box = nullptr;
  if (kind == LADDER_DATA_INPUT) {
    boxColumn = column + 1;
    if (auto* in = DYNAMIC_DOWNCAST(ELadderDataInput, element)) {
      if (oneMatrix) {
        box = c.matrix->GetAt(row, boxColumn);
        auto* pin = DYNAMIC_DOWNCAST(ELadderFunctionSegment, box);
        details = pin ? pin->GetInputOperandDetails() : nullptr;
      } else {
        details = in->GetOperandDetails(c.matrix, CPoint(column, row));
      }
    }
    c.input = true;
  } else if (kind == LADDER_DATA_OUTPUT) {
    if (auto* out = DYNAMIC_DOWNCAST(ELadderDataOutput, element)) {
      if (oneMatrix) {
        box = c.matrix->GetAt(row, boxColumn);
        auto* pin = DYNAMIC_DOWNCAST(ELadderFunctionSegment, box);
        details = pin ? pin->GetOutputOperandDetails() : nullptr;
      } else {
        details = out->GetOperandDetails(c.matrix, CPoint(column, row));
      }
    }
  }
  if (details) {
    int dt = details->GetDataType();
    bool setKind = true;
    if (!oneMatrix) box = CellAt(row, boxColumn);
    if (auto* pin = DYNAMIC_DOWNCAST(ELadderParamFunctionSegment, box))
      checkOperandPinSize(c, pin, dt, setKind);
    else if (auto* segment = DYNAMIC_DOWNCAST(ELadderFunctionSegment, box))
      checkOperandSegmentSize(c, segment, boxColumn);
    // A2 step 3.
    if (proxy->indirect)
      proxy->kind = PROXY_OP_WORD;
    else if (setKind)
      proxy->kind = KindOfDataType(dt, proxy->kind);
  }
  // A2 step 4: a symbol that may not be written.
  const HVariableEntry* entry = c.entry;
  if ((!c.input || c.callMode == 2) && entry && outputRestricted(entry->GetNameWithLocalScope()))
    return failOperandCheckWith(c, TOLV_12564_ERR_SYM_MAY_NOT_OUTPUT, entry->m_name);
  return true;
}

// Whether the host's symbol of a scoped name may not be written; asked
// once a block during a ladder walk (the host's symbols do not change
// while a block compiles).
bool EVesk_Compiler::outputRestricted(const CString& scopedName) {
  auto ask = [&] {
    ComPtr<IUnknown> symbol = LookupSymbol(scopedName);
    if (!symbol) return false;
    auto variable = Query<ITolvSymbolVariable>(symbol.Get(), IID_ITolvSymbolVariable);
    ComPtr<IUnknown> type;
    if (variable) variable->GetTypeDefinition(type.ReleaseAndGetAddressOf());
    auto shape = Query<ITolvTypeShape>(type.Get(), IID_ITolvTypeShape);
    std::int32_t restricted = 0;
    return shape && SUCCEEDED(shape->QueryOutputRestricted(&restricted)) && restricted == 1;
  };
  if (!MatrixWalker()) return ask();
  const auto [known, added] = m_operands.outputRestricted.try_emplace(scopedName.str(), false);
  if (added) known->second = ask();
  return known->second;
}

// The call a box's parameter pin belongs to: its instruction and the
// passing mode of the parameter (a block call's own mode from `own`;
// otherwise the called block's, unless the parameter is a BOOL). For any
// call but a block call, dt becomes the data type the called block gives
// the parameter `parameter` names (DT_UNRESOLVED when there is none to
// ask), and *length its length. True for a block call.
bool EVesk_Compiler::checkOperandPinCall(OperandCheck& c, ELadderParamFunctionSegment* pin,
                                         const HOperandDetails* own,
                                         const HOperandDetails* parameter, int* length, int& dt) {
  c.boxParameter = true;
  c.instruction = pin->GetParent() ? pin->GetParent()->GetIID() : 0;
  if (IsBlockCall(c.instruction) && !(own && own->GetDataType() == DT_FROM_CALLED_BLOCK)) {
    c.blockCallParameter = true;
    c.callMode = own->m_passingMode;
    return true;
  }
  unsigned char mode = 0;
  dt = MatrixWalker() && parameter ? calledParameterType(parameter->GetIdentifier(),
                                         nullptr, length, nullptr, &mode)
                                   : DT_UNRESOLVED;
  if (dt != DT_BOOL) c.callMode = mode;
  return false;
}

// A2 steps 1 and 2 for an operand wired to a parameter pin of a call: the
// size of the parameter, and whether its data type sets the proxy's kind.
void EVesk_Compiler::checkOperandPinSize(OperandCheck& c, ELadderParamFunctionSegment* pin,
                                         int& dt, bool& setKind) {
  const HOperandDetails* details = c.details;
  _OperandProxy* proxy = c.proxy;
  std::uint64_t len = 0;
  int resolvedLength = 0;
  if (checkOperandPinCall(c, pin, details, details, &resolvedLength, dt)) {
    setKind = false;
    len = static_cast<std::uint16_t>(details->m_parameterLength);
    if (dt == DT_BYTE && proxy->area == MOX_SYM_80000000 && proxy->kind != PROXY_OP_BYTE)
      proxy->kind = PROXY_OP_BYTE;
  } else {
    len = static_cast<std::uint16_t>(resolvedLength);
  }
  // A BOOL's length counts bits.
  const std::uint64_t size =
      dt == DT_BOOL ? len / 8 + 1 : static_cast<std::uint64_t>(datatypes::ElementBytes(dt, 2)) * len;
  proxy->size = static_cast<std::uint32_t>(size);
  if (dt == DT_UNRESOLVED)
    dt = DT_FROM_CALLED_BLOCK;
  else if (dt != static_cast<int>(proxy->kind))
    setKind = false;
}

// A2 steps 1 and 2 for an operand wired to a function box: the length its
// box gives it (a length constant, an input naming the length, or the
// fixed length of initialising to zeros).
void EVesk_Compiler::checkOperandSegmentSize(OperandCheck& c, ELadderFunctionSegment* segment,
                                             int boxColumn) {
  const HOperandDetails* details = c.details;
  _OperandProxy* proxy = c.proxy;
  ELadderFunctionHead* head = segment->GetParent();
  c.instruction = head ? head->GetIID() : 0;
  const bool byLen = details->ArrayLengthCheckBasedOnLen();
  const bool byBitLen = details->ArrayLengthCheckBasedOnBitLen();
  if (byLen || byBitLen) {
    if (const ELadderConstant* constant = head ? head->GetLengthConstant() : nullptr) {
      const auto L = static_cast<std::uint32_t>(constant->GetData());
      if (c.length) *c.length = L;
      proxy->size = byBitLen ? static_cast<std::uint16_t>(L / 8 + (L % 8 ? 1 : 0))
                             : static_cast<std::uint16_t>(L);
    }
  } else if (const int n = details->ArrayLengthCheckBasedOnParam()) {
    auto* cell = DYNAMIC_DOWNCAST(ELadderDataInput,
        CellAt(c.row - segment->GetPos() + n + 1, boxColumn - 1));
    if (cell && cell->GetConstant())
      proxy->size = static_cast<std::uint16_t>(cell->GetConstant()->GetData());
  } else if (ebin_ids::IsDataInit(c.instruction)) {
    // A table fills its output from the first unit on: as many of the
    // output's elements as its bytes take (DINITZ's 30 bytes 15 words).
    const auto* init = DYNAMIC_DOWNCAST(ELadderDataInitFunctionHead, head);
    const HDataInit* buffer = init ? init->GetBuffer() : nullptr;
    const std::uint64_t bytes =
        DataInitTableBytes(c.instruction, buffer ? buffer->GetRecord() : nullptr);
    const auto element =
        static_cast<std::uint64_t>(datatypes::ElementBytes(details->GetDataType(), 2));
    if (bytes && element)
      proxy->size = static_cast<std::uint32_t>(
          std::min<std::uint64_t>((bytes + element - 1) / element, 0xFFFF));
  }
}

// A3: a function head: its special declaration, and an instance that
// names the box's own type.
bool EVesk_Compiler::checkOperandFunctionHead(OperandCheck& c) {
  auto& details = c.details;
  _OperandProxy* proxy = c.proxy;
  ELadderElement* element = c.element;
  MoxInstrId& instruction = c.instruction;
  auto fail = [&](long code) { return failOperandCheck(c, code); };
  auto* head = DYNAMIC_DOWNCAST(ELadderFunctionHead, element);
  if (head) {
    if (const auto* special = head->GetSpecialDeclInfo()) {
      details = special->first;
      if (special->size > 0) proxy->size = special->size;
      // A box's instance is a block of bytes: never a bit of a word.
      if (special->size > 0 && EQorCompilerHelper::IsTrueBitReference(proxy))
        return fail(TOLV_MISSING_OR_INVALID_OPERAND);
    }
    instruction = head->GetIID();
    if ((instruction == kIdBlockCallInOut || head->IsKindOf(RUNTIME_CLASS(ELadderIECFunctionBlockHead))) &&
        proxy->area != MOX_PARAM) {
      CString typeName;
      bool same = false;
      if (SornVarIndexIsPSBRef(head->GetDeclIndex())) {
        // The type of the parameter the head's instance names.
        short index = 0, element1 = 0;
        unsigned char size = 0, refKind = 0;
        const HVARINDEX vi = head->GetDeclIndex();
        const bool decoded =
            SornVarIndexIsUDFBRef(vi)
                ? decodePsbRefParam(vi, index, element1, size, refKind, nullptr)
                : decodePsbRef(static_cast<std::uint16_t>(SornVarIndexGetIndex(vi) & 0xFFFF),
                               index, element1, size, refKind);
        if (decoded && isThisPointer(refKind, index) && coordinator())
          typeName = coordinator()->blockName;
        else if (const tagVeskPitEntry* e = decoded && refKind < 2 ? pitEntryOfIndex(index) : nullptr)
          typeName = e->typeName;
        same = decoded && typeName.CompareNoCase(head->GetName()) == 0;
      } else if (const HVariableEntry* e = VariableEntryOf(head->GetDeclIndex())) {
        same = e->m_typeName.CompareNoCase(head->GetName()) == 0;
      }
      if (!same) return fail(TOLV_INVALID_REFERENCE);
    }
  }
  return true;
}

// A5: a composite head: its own details, and the passing mode of the
// parameter it is wired to.
void EVesk_Compiler::checkOperandCompositeHead(OperandCheck& c) {
  auto& details = c.details;
  const int row = c.row, column = c.column;
  ELadderElement* element = c.element;
  const HOperandDetails* own = &static_cast<ELadderCompositeHead*>(element)->Details();
  details = own;
  c.input = true;
  if (auto* pin = DYNAMIC_DOWNCAST(ELadderParamFunctionSegment, CellAt(row, column + 1))) {
    int dt = 0;
    if (!checkOperandPinCall(c, pin, own, pin->GetInputOperandDetails(), nullptr, dt))
      own->m_passingMode = c.callMode;
  }
}

// A6: a contact or coil: the details of its instruction's operand.
bool EVesk_Compiler::checkOperandContactOrCoil(OperandCheck& c) {
  auto& details = c.details;
  _OperandProxy* proxy = c.proxy;
  ELadderElement* element = c.element;
  MoxInstrId& instruction = c.instruction;
  bool& input = c.input;
  const int kind = element->GetKind();
  auto fail = [&](long code) { return failOperandCheck(c, code); };
  instruction = element->GetInstructionIndex();
  const OperandDefinition& known = operandInstructionDefinition(kind, instruction);
  if (known.def) {
    if ((kind == 3 || kind == 4 || kind == 24 || kind == 25) && proxy->bitIndex != 0 &&
        (!IsBitMemoryArea(proxy->area) || proxy->fbReference))
      return fail(TOLV_BIT_REF_ON_TRANSITION_ELEMENT_NOT_ALLOWED);
    if ((kind == 10 || kind == 11 || kind == 29 || kind == 30) &&
        (proxy->area == MOX_SYM_80000000 || proxy->area == MOX_SYM_8192) && proxy->bitIndex == 0)
      return fail(TOLV_INVALID_REFERENCE);
    details = known.details;
    if (IsContactKind(kind)) input = true;
  }
  return true;
}

const EVesk_Compiler::OperandDefinition& EVesk_Compiler::operandInstructionDefinition(
    int kind, MoxInstrId id) {
  const HInstructionSet* set = SornGetInstructionSet();
  OperandDefinition& known =
      m_operands.operandDefinitions[static_cast<unsigned>(kind) % kOperandDefinitions];
  if (known.set != set || known.id != id || known.kind != kind || !set) {
    // A set's definition of an id stays; one it lacks is asked again.
    known.set = set;
    known.kind = kind;
    known.id = id;
    known.def = SornGetInstructionDef(id);
    known.details = !known.def                ? nullptr
                    : IsContactKind(kind) ? known.def->GetInputOperandDetails(0)
                                          : known.def->GetOutputOperandDetails(0);
    if (!known.def) known.set = nullptr;
  }
  return known;
}

// P5: an input passed by value (or one that may not be written) used
// where it would be written. False (reported) when it is.
bool EVesk_Compiler::checkOperandByValueInput(OperandCheck& c, const ParameterDescription& p) {
  const unsigned char passingMode = p.passingMode;
  if (!IsFunctionBlock() && !(IsParameterized() && passingMode == kPassByReference)) return true;
  bool report = false;
  if (!c.input && (passingMode == kPassUdfbInputKind0 || passingMode == kPassByReference))
    report = true;
  else if (c.input && (passingMode == kPassByReference ||
                       (passingMode == kPassUdfbInputKind0 && ByValueInputCheck())))
    report = (c.boxParameter || c.blockCallParameter) && (c.callMode == 1 || c.callMode == 2);
  if (!report) return true;
  if (passingMode == kPassByReference)
    return failOperandCheckWith(c, TOLV_12564_ERR_SYM_MAY_NOT_OUTPUT, p.input->name);
  CString message;
  SornFormatError(TOLV_INPUT_PASSBYVAL_AS_OUTPUT, 0, message, "");
  ProcessError(true, message, TOLV_INPUT_PASSBYVAL_AS_OUTPUT, c.row, c.column, -1,
               VESK_BLOCK_LADDER, nullptr);
  return false;
}

bool EVesk_Compiler::writesInputBit(const ParameterDescription& p, unsigned char refKind,
                                    bool bits) {
  return bits && p.input && refKind != 2 &&
         !(IsFunctionBlock() &&
           (p.input->passingMode == kPassPlain || p.input->passingMode == kPassUdfbInputKind1));
}

// B6: a parameter of the block (P1 to P9).
bool EVesk_Compiler::checkOperandParameter(OperandCheck& c, int dt) {
  _OperandProxy* proxy = c.proxy;
  auto fail = [&](long code) { return failOperandCheck(c, code); };
  if (coordinator() && coordinator()->downloadable)
    return fail(TOLV_INVALID_ASSOCIATED_VARIALBE);  // P1
  short index = 0, element1 = 0;
  unsigned char elementSize = 0, refKind = 0;
  const bool decoded =
      proxy->fbReference
          ? decodePsbRefParam(static_cast<std::uint32_t>(proxy->value), index, element1,
                              elementSize, refKind, nullptr)
          : decodePsbRef(static_cast<std::uint16_t>(proxy->value & 0xFFFF), index, element1,
                         elementSize, refKind);
  if (!decoded) return fail(TOLV_PSB_INDEX_OUT_OF_RANGE);  // P2
  // P4 (the parameter's description) before P3, which asks for the input.
  const ParameterDescription parameter = describeParameter(refKind, index);
  const tagVeskPitEntry* inputEntry = parameter.input;
  if (!c.input &&
      writesInputBit(parameter, refKind, elementSize == 0 || proxy->bitIndex > 0 || proxy->fbFlag))
    return fail(TOLV_FORMAL_BIT_AS_OUTPUT);  // P3
  const bool inputRules = inputEntry && !(isThisPointer(refKind, index) && IsFunctionBlock());
  if (inputRules && !checkOperandByValueInput(c, parameter)) return false;  // P5
  if (inputRules &&
      (parameter.type == VESK_PARAM_FB || parameter.type == VESK_PARAM_INSTANCE_SECOND) &&
      !parameter.typeName.IsEmpty() &&
      parameter.typeName.CompareNoCase(c.details->m_structureTypeName.c_str()) != 0)
    return fail(TOLV_INVALID_ASSOCIATED_VARIALBE);  // P6
  // The elements from the one referred to on. Element 0 names the first,
  // as the reference's encoding takes it: never one element more, never a
  // bit before the first.
  const short first = element1 < 1 ? short{1} : element1;
  long long following = static_cast<long long>(parameter.length) + 1 - first;
  // A parameter of an instance type holds, element by element, the bytes
  // the host gives its type's instance (a function block's box measures
  // its instance by the same rule, functionBlockInstanceRefusal); a type
  // the host gives no sizes stays unmeasured at a box's instance, as there.
  if (parameter.type == VESK_PARAM_FB && following > 0) {
    const long long bytes = hostInstanceBytes(parameterTypeName(refKind, index));
    const auto* head = dynamic_cast<const ELadderFunctionHead*>(c.element);
    const HInstructionDefinition* box = head ? head->GetDefinition() : nullptr;
    const bool instance = box && box->NeedsInstanceStructure();
    if (bytes >= 0)
      following *= bytes;
    else if (instance)
      following = box->GetInstanceSize();
  }
  if (!checkParamSize(c.element, proxy, c.row, c.column, c.details,
                      following < 0 ? 0u : static_cast<std::uint32_t>(following),
                      parameter.type, parameter.typeName, false))
    return false;  // P7
  if (proxy->bitIndex != 0) {  // P8
    CString text;
    const long code = SornValidateBitReference(
        proxy->bitIndex - 1, SornConvert_VESK_PARAM_TYPE_To_eVarType(parameter.type), text);
    if (code) {
      ProcessError(true, text, code, c.row, c.column, -1, VESK_BLOCK_LADDER, nullptr);
      return false;
    }
  }
  const bool partial = c.declared && c.declared->GetPartialFlag();
  if (!c.boxParameter && parameter.type == VESK_PARAM_BIT && ((first - 1) % 8 != 0 || partial) &&
      dt != DT_BIT && dt != DT_BOOL &&
      (!IsFunctionBlock() || isPassedByValue(parameter.passingMode)))
    return fail(TOLV_MUST_BE_BYTE_ALIGNED);  // P9
  return true;
}

// B7 to B11: the sizes of the data type, and an indirect operand.
bool EVesk_Compiler::checkOperandSizes(OperandCheck& c, int dt) {
  auto& details = c.details;
  _OperandProxy* proxy = c.proxy;
  const int row = c.row, column = c.column;
  ELadderElementDeclared* declared = c.declared;
  const bool boxParameter = c.boxParameter;
  auto fail = [&](long code) { return failOperandCheck(c, code); };
  if (!boxParameter) {
    if (const auto* row = datatypes::Find(dt, datatypes::kNumeric)) proxy->size *= row->bytes;
  }
  if (const int m = details->IsLengthMultiplerRequired()) proxy->size *= static_cast<std::uint32_t>(m);
  if (proxy->indirect) {
    if (dt != DT_FROM_CALLED_BLOCK && !boxParameter)
      if (const long refusal = BoxRowRefusal(*details, RowForm::kIndirect))
        return fail(refusal);  // B9
    // A called block's BOOL parameter takes no pointer (no bit form),
    // before its area is asked (B10), as a contact and the IL's argument.
    const int placeType = boxParameter ? resolvedDataType(details, !c.blockCallParameter) : dt;
    if (const long refused =
            IndirectPlaceRefusal(true, static_cast<std::uint32_t>(proxy->area),
                                 boxParameter && (placeType == DT_BIT || placeType == DT_BOOL)))
      return fail(refused);      // B10
    if (proxy->area == MOX_W) {  // B11
      if (!declared) VerifyFailed(kUnitVeskCompiler, kLineWordIndirectNotDeclared);
      if (IndirectThroughWordWarns(*proxy, VariableEntryOf(declared->GetDeclIndex())))
        ProcessError(false, nullptr, TOLV_WRN_NON_DWORD_INDIRECT_IN_W, row, column, -1,
                     VESK_BLOCK_LADDER, nullptr);
    }
  }
  return true;
}

// B12 to B15: alignment, the parameters of an external C block, bytes
// and true bit references.
bool EVesk_Compiler::checkOperandAlignment(OperandCheck& c, int dt) {
  auto& details = c.details;
  _OperandProxy* proxy = c.proxy;
  const int row = c.row, column = c.column;
  ELadderElement* element = c.element;
  ELadderElementDeclared* declared = c.declared;
  const HVariableEntry* entry = c.entry;
  const bool boxParameter = c.boxParameter;
  auto fail = [&](long code) { return failOperandCheck(c, code); };
  // B12: alignment.
  const bool partial = declared && declared->GetPartialFlag();
  const bool bitish = proxy->kind == PROXY_OP_BOOL || proxy->fbFlag;
  const auto area = static_cast<std::uint32_t>(proxy->area);
  if (area == MOX_PARAM || (area & kSymbolicBitAreas) || area == MOX_FAULT ||
      !IsBitMemoryArea(proxy->area)) {
    if (!isReferenceAligned(element, proxy, details, entry, row, column)) return false;
  } else if (OperandSelector(proxy->area) == ebin_ids::selectors::kSelectorNone) {
    // Memory no selector names is refused as such where its place is
    // resolved (13040, as the IL's operand), wherever it starts.
  } else if (dt == DT_BYTE_BITS) {
    if (proxy->value % 8 != 0 || partial) return fail(TOLV_MUST_BE_BYTE_ALIGNED);
  } else if ((bitish || proxy->kind == PROXY_OP_FUNC_BIT_OR_WORD) && isSizeInBits(details)) {
    // A bit-sized operand may start anywhere.
  } else if ((proxy->value - 1) % 8 != 0 || partial) {
    return fail(TOLV_MUST_BE_BYTE_ALIGNED);
  }
  // B13: parameters of an external C block.
  if (boxParameter && bitish && MatrixWalker() &&
      MatrixWalker()->getBlockType(m_operands.calledBlockIndex) == 3) {
    if (proxy->bitIndex != 0) {
      if ((proxy->bitIndex - 1) % 8 != 0) return fail(TOLV_BIT_REF_ON_C_BLOCK_NOT_ALLOWED);
    } else if (area & kSymbolicBitAreas) {
      if (!entry || entry->m_cBlockLength < 2) return fail(TOLV_SYM_BOOL_NOT_ALLOWED_ON_CBLOCKS);
    } else if ((proxy->value - 1) % 8 != 0 || partial) {
      return fail(TOLV_MUST_BE_BYTE_ALIGNED);
    }
  }
  // B14.
  if (boxParameter && proxy->kind == PROXY_OP_BYTE && proxy->size > 1 &&
      !IsBitMemoryArea(proxy->area) && !(entry && entry->m_isUDFBElement))
    return fail(TOLV_INVALID_REFERENCE);
  // B15.
  if (EQorCompilerHelper::IsTrueBitReference(proxy) && proxy->kind != PROXY_OP_BOOL &&
      proxy->kind != PROXY_OP_FUNC_BIT_OR_WORD)
    return fail(TOLV_MISSING_OR_INVALID_OPERAND);
  return true;
}

// B16: the structure size of a move to or from a flat area; a declared
// flat area that holds fewer bytes than the structure is refused (13031),
// never read or written past its end.
bool EVesk_Compiler::checkOperandMoveFlatSize(OperandCheck& c) {
  auto& details = c.details;
  _OperandProxy* proxy = c.proxy;
  auto identifierIs = [&](const HOperandDetails* d, const char* name) {
    return d && CString(d->GetIdentifier()).CompareNoCase(name) == 0;
  };
  if (m_operands.currentFunctionId == kIdMoveFlatToStruct && identifierIs(details, "IN")) {
    const HInstructionDefinition* def = SornGetInstructionDef(kIdMoveFlatToStruct);
    const HOperandDetails* q = def ? def->GetOutputOperandDetails(0) : nullptr;
    if (identifierIs(q, "Q")) {
      Bstr name(q->m_structureTypeName.c_str());
      proxy->size = GetCSDSize(name.get());
    }
  } else if (m_operands.currentFunctionId == kIdMoveStructToFlat && identifierIs(details, "Q")) {
    // The structure is the box's one input, IN (its code copies one input
    // into one output, so IN is input 0 and no EN input comes before it);
    // its output, the flat area, takes the structure's size.
    const HInstructionDefinition* def = SornGetInstructionDef(kIdMoveStructToFlat);
    const HOperandDetails* in = def ? def->GetInputOperandDetails(0) : nullptr;
    if (identifierIs(in, "IN")) {
      Bstr name(in->m_structureTypeName.c_str());
      proxy->size = GetCSDSize(name.get());
    }
  } else {
    return true;
  }
  // The declared bytes of the flat area: a WORD array's, one WORD's or one
  // BYTE's (a plain reference or a parameter has no declared size).
  const HVariableEntry* e = c.entry;
  if (!e || proxy->area == MOX_PARAM || proxy->indirect) return true;
  std::uint64_t bytes = 0;
  if (e->m_dimensionCount > 0 && e->m_elementType == DT_WORD)
    bytes = e->m_size;
  else if (e->m_dimensionCount == 0 && e->m_elementaryType == DT_WORD)
    bytes = 2;
  else if (e->m_dimensionCount == 0 && e->m_elementaryType == DT_BYTE)
    bytes = 1;
  else
    return true;
  if (bytes >= proxy->size) return true;
  const std::string text = "'" + std::string(e->m_name.GetString()) + "' holds " +
                           std::to_string(bytes) + " bytes, the move copies " +
                           std::to_string(proxy->size);
  return failOperandCheckWith(c, TOLV_FORMAL_PARM_SIZE_MISMATCH, text.c_str());
}

bool EVesk_Compiler::checkOperandForInvalidMemoryArea(const _OperandProxy* proxy,
                                                      const HOperandDetails* details,
                                                      MoxInstrId id) {
  std::uint32_t region = details->GetInvalidRegion() | kGlobalAreas;
  if (region & MOX_M) {
    bool keep = false;
    if (iDoc() && !details->m_structureTypeName.empty()) {
      FBProxyFromUDFBType holder(details->m_structureTypeName.c_str(), iDoc());
      std::uint16_t word = 0;
      if (ITolvFBInstanceProxy* p = holder.Get())
        keep = SUCCEEDED(p->GetAttributeWord(&word)) && word != 0 && IsFunctionBlockInstruction(id);
    }
    if (!keep) {
      region |= MOX_SYM_40000000;
      if (id != kIdDoIo && id != kIdFaultContact && id != kIdNoFaultContact) region |= MOX_SYM_4096;
    }
  }
  const auto area = static_cast<std::uint32_t>(proxy->area);
  if (area == MOX_L && IsMainBlock()) return true;
  if (!(region & area)) return false;
  if (region & MOX_M) return true;
  if (area == MOX_SYM_80000000 && (region & MOX_SYM_40000000)) return true;
  if (proxy->bitIndex != 0) return false;
  if (proxy->fbFlag == 1) return false;
  return true;
}

bool EVesk_Compiler::getOffsetAndBitMaskForPossibleDualSegmentParameter(const char* structure,
                                                                        const char* member,
                                                                        std::uint32_t& offset,
                                                                        std::uint8_t& mask,
                                                                        const bool* preference) {
  offset = 0xFFFFFFFFu;
  mask = 0;
  if (!iSymbolics()) return false;
  Bstr s(structure), m(member);
  if (!preference) {
    std::uint8_t segment = 0;
    return SUCCEEDED(
        iSymbolics()->GetParameterLocation(s.get(), m.get(), &segment, &offset, &mask));
  }
  std::uint32_t o1 = 0xFFFFFFFFu, o2 = 0xFFFFFFFFu;
  std::uint8_t m1 = 0, m2 = 0;
  if (FAILED(iSymbolics()->GetDualSegmentMember(s.get(), m.get(), &o1, &m1, &o2, &m2)))
    return false;
  const bool has1 = o1 != 0xFFFFFFFFu, has2 = o2 != 0xFFFFFFFFu;
  if (!has1 && !has2) return false;
  const bool takeFirst = has1 && (!has2 || *preference);
  offset = takeFirst ? o1 : o2;
  mask = takeFirst ? m1 : m2;
  return true;
}

namespace {

// The parameter a block-parameter reference names, decoded; false when it
// names none.
struct DecodedParameter {
  short index = 0, element = 0;
  unsigned char size = 0, kind = 0;
};

bool DecodeParameter(EVesk_Compiler& compiler, HVARINDEX index, DecodedParameter& d) {
  return SornVarIndexIsUDFBRef(index)
             ? compiler.decodePsbRefParam(index, d.index, d.element, d.size, d.kind, nullptr)
             : compiler.decodePsbRef(
                   static_cast<std::uint16_t>(SornVarIndexGetIndex(index) & 0xFFFF), d.index,
                   d.element, d.size, d.kind);
}

}  // namespace

int EVesk_Compiler::parameterValueType(HVARINDEX index) {
  DecodedParameter d;
  const bool decoded = DecodeParameter(*this, index, d);
  if (!decoded || (isThisPointer(d.kind, d.index) && IsFunctionBlock())) return 0;
  const ParameterDescription p = describeParameter(d.kind, d.index);
  // An array parameter is measured by its size (checkParamSize).
  return p.length > 1 ? 0 : DataTypeOfParameterType(p.type);
}

std::string EVesk_Compiler::parameterName(HVARINDEX index) {
  DecodedParameter d;
  const bool decoded = DecodeParameter(*this, index, d);
  if (!decoded || d.kind >= 2) return std::string();
  const short nIn = static_cast<short>(PitInputs().size());
  if (d.kind == 0 && d.index >= 0 && d.index < nIn)
    return PitInputs()[static_cast<std::size_t>(d.index)].name;
  const short output = static_cast<short>(d.index - nIn);
  if (d.kind == 1 && output >= 0 && output < static_cast<short>(PitOutputs().size()))
    return PitOutputs()[static_cast<std::size_t>(output)].name;
  return std::string();
}

int EVesk_Compiler::operandElementaryType(ELadderElementDeclared* element) {
  if (auto* data = DYNAMIC_DOWNCAST(ELadderData, element); data && data->IsConstant()) return 0;
  const HVARINDEX index = element->GetDeclIndex();
  // An indirect operand is of no type its pointer's declaration gives.
  if (index == kVarIndexNone || SornVarIndexIsIndirectReference(index)) return 0;
  // A bit of anything is a BOOL.
  if (SornVarIndexIsModifier(index)) return DT_BIT;
  if (SornVarIndexIsExtended(index)) {
    const HVariable* extended = element->GetExEntry();
    // A member chain of a parameter is of its last link's type (0 when
    // the host names none).
    return extended ? extended->m_elementaryType : 0;
  }
  // A parameter of the block named by its name is of its parameter's
  // type, one of many elements of its elements' type, as the IL's reader
  // types it (no bit of it is a bit: checkOperandBit); one named by its
  // number, and a structure, are held to their pin by size and type name
  // (checkParamSize).
  if (SornVarIndexIsPSBRef(index)) {
    DecodedParameter d;
    if (!SornVarIndexIsNamedParameter(index) || !DecodeParameter(*this, index, d) ||
        (isThisPointer(d.kind, d.index) && IsFunctionBlock()))
      return 0;
    return DataTypeOfParameterType(describeParameter(d.kind, d.index).type);
  }
  const HVariableEntry* entry = VariableEntryOf(index);
  return entry ? entry->m_elementaryType : 0;
}

bool EVesk_Compiler::checkOperandType(ELadderElementDeclared* element, int row, int column) {
  const int own = operandElementaryType(element);
  // The operand as messages name it: a parameter of the block by its name.
  const auto cellOperandName = [&] {
    const HVARINDEX index = element->GetDeclIndex();
    std::string name;
    if (SornVarIndexIsPSBRef(index) && !SornVarIndexIsExtended(index)) name = parameterName(index);
    return name.empty() ? InsertForCell(VESK_BLOCK_LADDER, row, column) : name;
  };
  // An array named whole, which an elementary place would take as its
  // first element.
  bool whole = false;
  if (const HVARINDEX index = element->GetDeclIndex();
      own == 0 && index != kVarIndexNone && !SornVarIndexIsModifier(index) &&
      !SornVarIndexIsPSBRef(index) && !SornVarIndexIsExtended(index) &&
      !SornVarIndexIsIndirectReference(index)) {
    auto* data = DYNAMIC_DOWNCAST(ELadderData, element);
    const HVariableEntry* entry = data && data->IsConstant() ? nullptr : VariableEntryOf(index);
    int dimensions = 0;
    WORD first = 0, second = 0;
    if (entry) entry->GetArrayDimensions(dimensions, first, second);
    // A structure named whole, like an array: its first bytes would be
    // taken for one value.
    whole = dimensions > 0 || (entry && entry->m_dataTypeCode == HDT_BY_NAME);
  }
  // So is a structure parameter named by its name, and one of many
  // elements (ParameterDimensions, the IL reader's rule too).
  if (const HVARINDEX index = element->GetDeclIndex();
      SornVarIndexIsNamedParameter(index) && !SornVarIndexIsModifier(index) &&
      !SornVarIndexIsExtended(index) && !SornVarIndexIsIndirectReference(index)) {
    DecodedParameter d;
    unsigned elements = 0;
    if (DecodeParameter(*this, index, d) && !(isThisPointer(d.kind, d.index) && IsFunctionBlock())) {
      // A structure, an instance (and its entries): no elementary type.
      whole = (own == 0 && DataTypeOfParameterType(describeParameter(d.kind, d.index).type) == 0) ||
              namedParameterDimensions(index, elements) > 0;
    }
  }
  // A copy measured by a size reference measures only an array or a
  // structure: an elementary variable named plainly is refused, as the
  // IL's call refuses it (SizedCopyMeasures).
  // The destination of such a copy is measured as its source is; a bit
  // of a variable carries no size either.
  if (const HVARINDEX index = element->GetDeclIndex();
      (element->GetKind() == LADDER_DATA_INPUT || element->GetKind() == LADDER_DATA_OUTPUT) &&
      index != kVarIndexNone && !SornVarIndexIsPSBRef(index) && !SornVarIndexIsExtended(index) &&
      !SornVarIndexIsIndirectReference(index)) {
    const bool output = element->GetKind() == LADDER_DATA_OUTPUT;
    auto* pin = DYNAMIC_DOWNCAST(ELadderFunctionSegment, CellAt(row, output ? column - 1 : column + 1));
    const ELadderFunctionHead* head = pin ? pin->GetParent() : nullptr;
    const HInstructionDefinition* def = head ? head->GetDefinition() : nullptr;
    const HOperandDetails* details =
        !pin ? nullptr : output ? pin->GetOutputOperandDetails() : pin->GetInputOperandDetails();
    auto* data = DYNAMIC_DOWNCAST(ELadderData, element);
    const HVariableEntry* entry = data && data->IsConstant() ? nullptr : VariableEntryOf(index);
    if (def && details && entry && SizedCopyMeasuredPin(def->GetInstID(), *details) &&
        (SornVarIndexIsModifier(index) || !SizedCopyMeasures(*entry))) {
      CString message;
      SornFormatError(TOLV_FORMAL_PARM_TYPE_MISMATCH, 0, message, "s", cellOperandName().c_str());
      ProcessError(true, message, TOLV_FORMAL_PARM_TYPE_MISMATCH, row, column, -1,
                   VESK_BLOCK_LADDER, nullptr);
      return false;
    }
  }
  // An array member named whole: only a size query measures it.
  bool wholeMember = false;
  if (const HVARINDEX index = element->GetDeclIndex();
      own == 0 && index != kVarIndexNone && SornVarIndexIsExtended(index) &&
      !SornVarIndexIsModifier(index)) {
    // A member of a variable, or of a structured parameter (Cfg.ar).
    const HVariable* member = element->GetExEntry();
    wholeMember = member &&
                  (dynamic_cast<const HStructRef*>(member) ||
                   dynamic_cast<const HParamStructRef*>(member)) &&
                  member->m_dimensionCount > 0;
    // A member or an element of a structure type (S.sub, AS[1]) named
    // whole is a structure named whole.
    if (member && member->m_dimensionCount == 0 && member->m_typeCode == DT_STRUCTURE &&
        (dynamic_cast<const HStructRef*>(member) ||
         dynamic_cast<const HVariableIndexArrayRef*>(member)))
      whole = true;
    // So is a member chain of a parameter whose last link is a structure
    // (Cfg.sub), as the IL's reader reads it.
    if (auto* chain = dynamic_cast<const HParamStructRef*>(member);
        chain && chain->m_dimensionCount == 0) {
      EQorParamRefCompiler resolver(this);
      unsigned char selector = 0, mask = 0;
      std::uint32_t offset = 0;
      if (resolver.GetParamOffsetInfo(chain->m_list, selector, offset, mask, nullptr) == 0 &&
          resolver.GetDataType() == DT_STRUCTURE)
        whole = true;
    }
  }
  if (wholeMember) {
    const int kind = element->GetKind();
    auto* pin = kind == LADDER_DATA_INPUT
                    ? DYNAMIC_DOWNCAST(ELadderFunctionSegment, CellAt(row, column + 1))
                    : nullptr;
    const ELadderFunctionHead* head = pin ? pin->GetParent() : nullptr;
    const HInstructionDefinition* def = head ? head->GetDefinition() : nullptr;
    const MoxInstrId id = def ? def->GetInstID() : -1;
    if (id == kIdSizeOf || id == kIdArraySize || id == kIdArraySizeFirst ||
        id == kIdArraySizeSecond)
      return true;
    CString message;
    SornFormatError(TOLV_INVALID_REFERENCE, 0, message, "s",
                    element->GetExEntry()->m_name.GetString());
    ProcessError(true, message, TOLV_INVALID_REFERENCE, row, column, -1, VESK_BLOCK_LADDER,
                 nullptr);
    return false;
  }
  if (own == 0 && !whole) return true;
  const int kind = element->GetKind();
  int place = 0;
  std::string where;
  if (kind == LADDER_DATA_INPUT || kind == LADDER_DATA_OUTPUT) {
    const bool output = kind == LADDER_DATA_OUTPUT;
    auto* pin = DYNAMIC_DOWNCAST(ELadderFunctionSegment, CellAt(row, output ? column - 1 : column + 1));
    ELadderFunctionHead* head = pin ? pin->GetParent() : nullptr;
    const HOperandDetails* details =
        !pin ? nullptr : output ? pin->GetOutputOperandDetails() : pin->GetInputOperandDetails();
    if (!head || !details) return true;
    // A pin measured by a length takes an array of its type whole; so
    // does the flat side of a move between a structure and its words
    // (measured by the structure, checkOperandMoveFlatSize).
    const MoxInstrId headId = head->GetDefinition() ? head->GetDefinition()->GetInstID() : -1;
    if (whole && (LengthPin(*details) || head->GetLengthConstant() ||
                  DYNAMIC_DOWNCAST(ELadderDataInitFunctionHead, head) ||
                  headId == kIdMoveFlatToStruct || headId == kIdMoveStructToFlat))
      return true;
    place = details->GetDataType();
    // A call's pin takes the type of the called block's parameter.
    if ((place == DT_FROM_CALLED_BLOCK || DYNAMIC_DOWNCAST(ELadderParamFunctionSegment, pin)) &&
        MatrixWalker())
      place = calledParameterType(details->GetIdentifier());
    const HInstructionDefinition* def = head->GetDefinition();
    // A pin the set leaves unnamed is told by its side alone.
    const std::string name = details->GetIdentifier();
    where = std::string(output ? "output " : "input ") + (name.empty() ? "" : name + " ") + "of " +
            (def ? def->GetLDStr().GetString() : "the box");
  } else if ((IsContactKind(kind) && (kind < LADDER_CONTACT_FAULT || kind > LADDER_CONTACT_LOALARM)) ||
             logic_compiler::ebin_ids::IsCoilKind(kind)) {
    // A contact tests a bit and a coil writes one.
    const HInstructionDefinition* def = SornGetInstructionDef(element->GetInstructionIndex());
    const HOperandDetails* details = !def                 ? nullptr
                                     : IsContactKind(kind) ? def->GetInputOperandDetails(0)
                                                           : def->GetOutputOperandDetails(0);
    if (!details) return true;
    place = details->GetDataType();
    where = std::string("the ") + (IsContactKind(kind) ? "contact " : "coil ") +
            def->GetLDStr().GetString();
  } else {
    return true;
  }
  if (whole) {
    if (ILSlotOfDataType(place) < 0) return true;
    CString message;
    SornFormatError(TOLV_INVALID_REFERENCE, 0, message, "s", cellOperandName().c_str());
    ProcessError(true, message, TOLV_INVALID_REFERENCE, row, column, -1, VESK_BLOCK_LADDER,
                 nullptr);
    return false;
  }
  if (!SlotTypesDiffer(own, place)) return true;
  const std::string text = SlotTypeMismatchText(cellOperandName(), own, where, place);
  CString message;
  SornFormatError(TOLV_FORMAL_PARM_TYPE_MISMATCH, 0, message, "s", text.c_str());
  ProcessError(true, message, TOLV_FORMAL_PARM_TYPE_MISMATCH, row, column, -1, VESK_BLOCK_LADDER,
               nullptr);
  return false;
}

bool EVesk_Compiler::checkOperandBit(ELadderElementDeclared* element, int row, int column) {
  const HVARINDEX index = element->GetDeclIndex();
  if (index == kVarIndexNone || !SornVarIndexIsModifier(index) ||
      SornVarIndexIsIndirectReference(index))
    return true;
  if (SornVarIndexIsExtended(index)) {
    // A bit of a member chain of a parameter: of its last member's type,
    // as the IL's reader reads it (a bit of a BOOL member or of an array
    // member named whole is none).
    auto* chain = dynamic_cast<HParamStructRef*>(element->GetExEntry());
    if (!chain) return true;
    EQorParamRefCompiler resolver(this);
    unsigned char selector = 0, mask = 0;
    std::uint32_t offset = 0;
    // A chain that does not resolve is refused by its own step.
    if (resolver.GetParamOffsetInfo(chain->m_list, selector, offset, mask, nullptr)) return true;
    const int bit = element->GetModifier().bitNumber;
    const long refusal =
        BitOfOperandRefusal(resolver.GetDataType(), chain->m_dimensionCount > 0, bit);
    if (refusal == 0) return true;
    CString name;
    resolver.GetFullParamName(chain->m_list, name);
    const std::string text = std::string(name.GetString()) + "." + std::to_string(bit);
    CString message;
    SornFormatError(refusal, 0, message, "s", text.c_str());
    ProcessError(true, message, refusal, row, column, -1, VESK_BLOCK_LADDER, nullptr);
    return false;
  }
  if (SornVarIndexIsPSBRef(index) && !SornVarIndexIsNamedParameter(index))
    return true;  // by its number: the parameter checks' own rule (P8)
  if (SornVarIndexIsPSBRef(index)) {
    // A bit of a parameter named alone: of its parameter's type.
    const int type = parameterValueType(index);
    const int bit = element->GetModifier().bitNumber;
    const long refusal = BitOfOperandRefusal(type ? type : -1, false, bit);
    if (refusal == 0) return true;
    const std::string text = parameterName(index) + "." + std::to_string(bit);
    CString message;
    SornFormatError(refusal, 0, message, "s", text.c_str());
    ProcessError(true, message, refusal, row, column, -1, VESK_BLOCK_LADDER, nullptr);
    return false;
  }
  if (auto* data = DYNAMIC_DOWNCAST(ELadderData, element); data && data->IsConstant()) return true;
  const HVariableEntry* entry = VariableEntryOf(index);
  if (!entry) return true;
  int dimensions = 0;
  WORD first = 0, second = 0;
  entry->GetArrayDimensions(dimensions, first, second);
  const bool array = dimensions > 0 || entry->m_dataTypeCode == HDT_ARRAY ||
                     entry->m_dataTypeCode == HDT_ARRAY_PAIR;
  const bool structure = entry->m_dataTypeCode == HDT_BY_NAME;
  // A declaration that tells no type of its own keeps the bit as named.
  if (!array && !structure && entry->m_elementaryType == 0) return true;
  const int bit = element->GetModifier().bitNumber;
  const long refusal =
      BitOfOperandRefusal(structure ? -1 : entry->m_elementaryType, array, bit);
  if (refusal == 0) return true;
  const std::string name = entry->m_name.GetString();
  const std::string text = name + "." + std::to_string(bit);
  CString message;
  SornFormatError(refusal, 0, message, "s", text.c_str());
  ProcessError(true, message, refusal, row, column, -1, VESK_BLOCK_LADDER, nullptr);
  return false;
}

// ---- parameter types -----------------------------------------------------------------

void EVesk_Compiler::GetOperandTypeFromInstructionDetails(unsigned char kind, short index,
                                                          unsigned char& type, CString* typeName) {
  type = 0xFF;
  CString name;
  if (kind == 0) {
    if (index == 65) {
      type = 9;
      if (coordinator()) name = coordinator()->blockName;
    } else if (index >= 0 && static_cast<std::size_t>(index) < PitInputs().size()) {
      type = PitInputs()[static_cast<std::size_t>(index)].type;
      name = PitInputs()[static_cast<std::size_t>(index)].typeName;
    }
  } else if (kind == 1) {
    const long long at = static_cast<long long>(index) - static_cast<long long>(PitInputs().size());
    if (at >= 0 && static_cast<std::size_t>(at) < PitOutputs().size()) {
      type = PitOutputs()[static_cast<std::size_t>(at)].type;
      name = PitOutputs()[static_cast<std::size_t>(at)].typeName;
    }
  } else if (MemberArray() && index >= 0 && index < MemberArray()->GetSize()) {
    if (auto* member = dynamic_cast<EBlockParmType*>(MemberArray()->GetAt(index))) {
      type = convertParamTypeToVeskType(member->GetInputType());
      name = member->GetTypeName();
    }
  }
  if (typeName) *typeName = name;
}

long long EVesk_Compiler::hostInstanceBytes(const CString& typeName) const {
  if (typeName.IsEmpty() || !iSymbolics()) return -1;
  std::uint32_t first = 0, second = 0;
  Bstr type(typeName);
  if (FAILED(iSymbolics()->GetInstanceSizes(type.get(), &first, &second))) return -1;
  return second;
}

bool EVesk_Compiler::measuredInstanceBits(const CString& typeName, long long& bits,
                                          long& refusal) const {
  // bits and refusal stay as they are unless the type is a function block's.
  if (typeName.IsEmpty() || !iDoc()) return false;
  Bstr name(typeName);
  ComPtr<ITolvFBInstanceProxy> proxy;
  std::int32_t instance = 1;
  if (FAILED(iDoc()->GetInstanceProxyOfType(name.get(), proxy.ReleaseAndGetAddressOf())) ||
      !proxy || FAILED(proxy->QueryInstance(&instance)) || instance != 0)
    return false;
  std::uint32_t first = 0, second = 0;
  bits = 0;
  if (iSymbolics() && SUCCEEDED(iSymbolics()->GetInstanceSizes(name.get(), &first, &second)))
    bits = static_cast<long long>(first) + 8LL * second;
  refusal = bits == 0 ? static_cast<long>(TOLV_INVALID_REFERENCE) : 0;
  return true;
}

CString EVesk_Compiler::parameterTypeName(unsigned char kind, short index) {
  const char* block = coordinator() ? coordinator()->blockName.GetString() : "";
  if (isThisPointer(kind, index)) return block;
  CString name = GetBlockParameterTypeName(block, kind, index);
  if (name.IsEmpty()) {
    unsigned char type = 0xFF;
    GetOperandTypeFromInstructionDetails(kind, index, type, &name);
  }
  return name;
}

CString EVesk_Compiler::instanceOperandName(const ELadderElementDeclared* head) {
  const HVARINDEX v = head->GetDeclIndex();
  if (const HVariable* chain = head->GetExEntry();
      chain && !chain->GetNameWithLocalScope().IsEmpty())
    return chain->GetNameWithLocalScope();
  if (SornVarIndexIsPSBRef(v) && !SornVarIndexIsExtended(v)) {
    short index = 0, element = 0;
    unsigned char size = 0, kind = 0;
    const bool decoded = decodeParameterReference(v, index, element, size, kind);
    const tagVeskPitEntry* e = decoded && kind < 2 ? pitEntryOfIndex(index) : nullptr;
    if (!e) return CString();
    std::string name = (SornVarIndexIsIndirectReference(v) ? "@" : "") + std::string(e->name);
    if (SornVarIndexIsModifier(v) && head->GetModifier().bitNumber >= 0)
      name += "." + std::to_string(head->GetModifier().bitNumber);
    return CString(name.c_str());
  }
  const HVariableEntry* e = SornVarIndexIsExtended(v) ? nullptr : VariableEntryOf(v);
  if (!e || e->m_name.IsEmpty()) return CString();
  // As written: '@' of an indirect operand, the bit of one.
  std::string name = SornVarIndexIsIndirectReference(v) ? "@" : "";
  name += e->m_name.GetString();
  if (SornVarIndexIsModifier(v) && head->GetModifier().bitNumber >= 0)
    name += "." + std::to_string(head->GetModifier().bitNumber);
  return CString(name.c_str());
}

long EVesk_Compiler::functionBlockInstanceRefusal(HVARINDEX v, bool memberOrElement,
                                                  std::uint32_t instanceBytes) {
  if (memberOrElement) return TOLV_MATRIX_INSTANCE_CHAIN;
  if (v == kVarIndexNone) return 0;
  // The instance holds the box's instance data: the host's instance size
  // of its type is measured against it (a type the host gives no sizes
  // stays unmeasured, as the host's own instance of a symbolic variable).
  auto measured = [&](const CString& typeName) -> long {
    const long long bytes = hostInstanceBytes(typeName);
    return bytes >= 0 && bytes < static_cast<long long>(instanceBytes)
               ? static_cast<long>(TOLV_FORMAL_PARM_SIZE_MISMATCH)
               : 0;
  };
  if (SornVarIndexIsPSBRef(v)) {
    short index = 0, element = 0;
    unsigned char size = 0, kind = 0;
    const bool decoded = decodeParameterReference(v, index, element, size, kind);
    unsigned char type = 0xFF;
    if (decoded) GetOperandTypeFromInstructionDetails(kind, index, type, nullptr);
    if (!decoded || type != VESK_PARAM_FB) return TOLV_FORMAL_PARM_TYPE_MISMATCH;
    // A parameter of several instances named whole is no one instance, as
    // no parameter of several elements is where one value goes.
    if (element <= 1 && describeParameter(kind, index).length > 1) return TOLV_INVALID_REFERENCE;
    return measured(parameterTypeName(kind, index));
  }
  const HVariableEntry* entry = VariableEntryOf(v);
  if (!entry) return TOLV_FORMAL_PARM_TYPE_MISMATCH;
  if (entry->m_varKind == kVarKindFunctionBlockInstance) {
    // So is an array of instances named whole (an element of it is a
    // member chain, above).
    int dimensions = 0;
    WORD first = 0, second = 0;
    entry->GetArrayDimensions(dimensions, first, second);
    if (dimensions > 0) return TOLV_INVALID_REFERENCE;
    return measured(CString(entry->m_typeName.GetString()));
  }
  // A declaration of no type of its own (a plain reference, a name nothing
  // declares) is held by the operand checks.
  int dimensions = 0;
  WORD first = 0, second = 0;
  entry->GetArrayDimensions(dimensions, first, second);
  const bool typed = entry->m_elementaryType != 0 || !entry->m_typeName.IsEmpty() ||
                     dimensions > 0 || entry->m_dataTypeCode != HDT_NONE;
  return typed ? static_cast<long>(TOLV_FORMAL_PARM_TYPE_MISMATCH) : 0;
}

