// logic_compiler (library): EVesk_Compiler's alignment check of BOOL array
// elements in the symbolic bit areas and the size and type check of an
// operand against the block parameter it refers to.
#include <cstdlib>
#include <string>

#include "base/ebin_ids.h"
#include "data/blockdoc.h"
#include "data/ladder.h"
#include "matrix/ebin_compilematrixwalker.h"
#include "sorn/instructionset.h"
#include "vesk/evesk_compiler.h"
#include "vesk/evesk_compiler_internal.h"
#include "vesk/report/evesk_report_helpers.h"

using logic_compiler::ebin_ids::kIdArgumentPresent;

using namespace logic_compiler::vesk;

namespace {

using logic_compiler::vesk::kSymbolicBitAreas;

// A decimal index as atoi reads it, kept within 32 bits.
long long Decimal(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }

}  // namespace

bool EVesk_Compiler::isReferenceAligned(ELadderElement* element, const _OperandProxy* proxy,
                                        const HOperandDetails* details,
                                        const HVariableEntry* entry, int row, int column) {
  if (!entry || !(static_cast<std::uint32_t>(proxy->area) & kSymbolicBitAreas) ||
      entry->m_alignExempt)
    return true;
  int dt = details ? details->GetDataType() : 0;
  if (dt == DT_FROM_CALLED_BLOCK && MatrixWalker() && details)
    dt = calledParameterType(details->GetIdentifier());
  if (!doesTypeRequireByteAlignment(dt)) return true;
  auto* declared = dynamic_cast<ELadderElementDeclared*>(element);
  if (!declared) return true;
  if (SornVarIndexIsModifier(declared->GetDeclIndex()) && declared->GetModifier().bitNumber >= 0)
    return true;  // a modifier of type 1 (a bit of the element)
  if (proxy->fbFlag) return true;

  bool aligned = true;
  const std::string name = entry->m_name.GetString();
  const std::size_t open = name.find('[');
  if (open != std::string::npos && open > 0) {
    const std::size_t close = name.find(']', open);
    if (close != std::string::npos && close == name.size() - 1) {
      const std::string inside = name.substr(open + 1, close - open - 1);
      long long index = 0;
      const std::size_t comma = inside.find(',');
      if (comma != std::string::npos && comma > 0) {
        EVarDecDoc* vars = coordinator() ? coordinator()->pVarDecDoc : nullptr;
        const int scope = vars ? vars->LookupNameScope(name.substr(0, open).c_str()) : -1;
        const HVariableEntry* array = scope >= 0 ? vars->GetVariableEntryByScope(scope) : nullptr;
        if (array)
          index = Decimal(inside.substr(0, comma)) * array->m_dimension2 +
                  Decimal(inside.substr(comma + 1));
      } else {
        index = Decimal(inside);
      }
      aligned = index % 8 == 0;
    }
  }
  if (declared->GetPartialFlag() || !aligned) {
    ProcessError(true, nullptr, TOLV_MUST_BE_BYTE_ALIGNED, row, column, -1, VESK_BLOCK_LADDER,
                 nullptr);
    return false;
  }
  return true;
}

namespace {

// The operand's length O against a parameter: the details' own length, or
// for an operand whose length its box gives, the proxy's size (sizeFromProxy,
// which sets fromProxy), the multiplier, or the size times the length.
std::uint64_t OperandLength(const HOperandDetails* details, const _OperandProxy* proxy,
                            bool sizeFromProxy, bool& fromProxy) {
  std::uint64_t O = details ? static_cast<std::uint16_t>(details->m_parameterLength) : 0;
  const int multiplier = details ? details->IsLengthMultiplerRequired() : 0;
  if (details && (multiplier || details->ArrayLengthCheckBasedOnLen() ||
                  details->ArrayLengthCheckBasedOnBitLen() ||
                  details->ArrayLengthCheckBasedOnParam())) {
    if (sizeFromProxy) {
      O = proxy->size;
      fromProxy = true;
    } else if (multiplier > 0) {
      O = static_cast<std::uint64_t>(multiplier);
    } else {
      O = static_cast<std::uint64_t>(proxy->size) * O;
    }
  }
  return O;
}

// Of two type names of a structure, one a GUID and the other not, the
// GUID becomes the name the host gives it (when it gives one).
void NameTheGuid(CString& parameterName, CString& operandName) {
  if (parameterName.IsEmpty() || operandName.IsEmpty() ||
      (parameterName[0] == '{') == (operandName[0] == '{'))
    return;
  CString& guid = parameterName[0] == '{' ? parameterName : operandName;
  if (auto lookup = HostInterface<ITolvTypeLookup>(IID_ITolvTypeLookup)) {
    Bstr text(guid);
    BSTR name = nullptr;
    if (SUCCEEDED(lookup->GetTypeName(text.get(), &name)) && name)
      guid = TakeBstr(name).c_str();
    else if (name)
      SysFreeString(name);
  }
}

}  // namespace

bool EVesk_Compiler::checkParamSize(ELadderElement* element, const _OperandProxy* proxy, int row,
                                    int column, const HOperandDetails* details,
                                    std::uint32_t length, int parameterType,
                                    const char* parameterTypeName, bool sizeFromProxy) {
  auto fail = [&](long code) {
    ProcessError(true, nullptr, code, row, column, -1, VESK_BLOCK_LADDER, nullptr);
    return false;
  };
  // 1. A parameter handed to the argument-present box is not tested.
  if (proxy->area == MOX_PARAM && element->GetKind() == LADDER_DATA_INPUT) {
    auto* box = dynamic_cast<ELadderFunctionSegment*>(CellAt(row, column + 1));
    if (box && box->GetInstructionIndex() == kIdArgumentPresent) return true;
  }
  // 2. The parameter's size P (bytes) and bit count B, in 64 bits: a
  // parameter of many large elements does not wrap.
  std::uint64_t P = 0, B = 0;
  if (parameterType == VESK_PARAM_BIT) {
    P = length / 8;
    B = length;
  } else {
    unsigned char e = 0;
    getParamTypeInBytes(parameterType, e);
    const std::uint64_t elementSize = e == 255 ? 1 : e;
    QorCompilerAssert(elementSize > 0);
    P = elementSize * length;
  }
  // 3. The operand's length O.
  bool fromProxy = false;
  std::uint64_t O = OperandLength(details, proxy, sizeFromProxy, fromProxy);
  int dt = details ? details->GetDataType() : 0;
  const CString identifier = details ? details->GetIdentifier() : "";
  // 4. Type names.
  if ((dt == DT_FB_INSTANCE || dt == DT_ENUMERATION || parameterType == VESK_PARAM_FB ||
       parameterType == VESK_PARAM_INSTANCE_FIRST || parameterType == VESK_PARAM_STRUCT) &&
      !paramTypeNamesAgree(element, proxy, details, identifier, parameterType, parameterTypeName,
                           dt, O, fromProxy))
    return fail(TOLV_FORMAL_PARM_TYPE_MISMATCH);
  // 5. Sizes. A member of a structure parameter at a structure pin of no
  // named type (a box that copies any memory) is measured by the member
  // itself, whatever its type: its element select carries its own width
  // (EQorParamRefCompiler::GetMemberWidth), as a member of a structure
  // variable's does.
  if (dt == DT_STRUCTURE && sizeFromProxy && details && details->m_structureTypeName.empty() &&
      parameterType != VESK_PARAM_STRUCT && parameterType != VESK_PARAM_FB &&
      parameterType != VESK_PARAM_INSTANCE_FIRST)
    return true;
  if (dt == DT_BOOL || dt == DT_BYTE_BITS) {
    const bool pass =
        (proxy->bitIndex == 0 && !proxy->fbFlag)
            ? (parameterType == VESK_PARAM_BIT || parameterType == VESK_PARAM_INSTANCE_FIRST) &&
                  B >= O
            : O == 1;
    if (!pass) return fail(TOLV_FORMAL_PARM_SIZE_MISMATCH);
    return true;
  }
  if (dt == DT_FROM_CALLED_BLOCK && MatrixWalker() && details) {
    int resolvedLength = 0;
    dt = calledParameterType(identifier, nullptr,
                                                  &resolvedLength);
    O = static_cast<std::uint16_t>(resolvedLength);
  }
  if (dt == DT_BIT)
    P = (parameterType == VESK_PARAM_BIT || parameterType == VESK_PARAM_INSTANCE_FIRST) ? B : P * 8;
  if (!fromProxy) {
    switch (dt) {
      case DT_BIT:
      case DT_BYTE:
      case DT_FB_INSTANCE:
      case DT_STRUCTURE:
        break;
      case DT_DINT:
      case DT_DWORD:
      case DT_REAL:
        O *= 4;
        break;
      case DT_LREAL:
        O *= 8;
        break;
      default:
        O *= 2;
        break;
    }
  }
  const bool pass = P >= O || dt == DT_BOOL ||
                    (proxy->kind == PROXY_OP_FUNC_BIT_OR_WORD && proxy->size == 8 &&
                     parameterType == VESK_PARAM_BYTE_BOOL);
  if (!pass) return fail(TOLV_FORMAL_PARM_SIZE_MISMATCH);
  return true;
}

// Step 4 of checkParamSize: the operand's type name T against the
// parameter's. An instance operand that names no box of its own takes its
// length from the proxy (O, fromProxy); one whose type the called block
// gives takes the called block's data type and length (dt, O).
bool EVesk_Compiler::paramTypeNamesAgree(ELadderElement* element, const _OperandProxy* proxy,
                                         const HOperandDetails* details,
                                         const CString& identifier, int parameterType,
                                         const char* parameterTypeName, int& dt,
                                         std::uint64_t& O, bool& fromProxy) {
  CString T;
  if (dt == DT_FB_INSTANCE || (dt == DT_STRUCTURE && identifier.CompareNoCase("instance") == 0)) {
    auto* head = dynamic_cast<ELadderFunctionHead*>(element);
    if (head && (head->IsKindOf(RUNTIME_CLASS(ELadderParamFunctionHead)) ||
                 head->IsKindOf(RUNTIME_CLASS(ELadderIECFunctionBlockHead)))) {
      T = head->GetName();
    } else {
      O = proxy->size;
      fromProxy = true;
    }
  } else if (dt == DT_STRUCTURE) {
    T = details->m_structureTypeName.c_str();
  } else if (dt == DT_FROM_CALLED_BLOCK) {
    int resolvedLength = 0;
    CString name, guid;
    dt = MatrixWalker() ? calledParameterType(identifier, nullptr, &resolvedLength,
                              &name, nullptr, &guid)
                        : DT_UNRESOLVED;
    O = static_cast<std::uint16_t>(resolvedLength);
    T = dt == DT_ENUMERATION ? guid : name;
  } else if (dt == DT_ENUMERATION) {
    T = details->GetEnumSubType();
  } else if (details) {
    T = details->m_structureTypeName.c_str();
  }
  CString PT = parameterTypeName ? parameterTypeName : "";
  if (parameterType == VESK_PARAM_STRUCT) NameTheGuid(PT, T);
  // At a structure pin the IL's call asks the same rule of its argument.
  if (dt == DT_STRUCTURE)
    return StructureParameterRefusal(static_cast<unsigned char>(parameterType), PT, T) == 0;
  return PT.CompareNoCase(T) == 0;
}
