// logic_compiler (library): EVesk_Compiler's SIZEOF and ARRAYSIZE inputs:
// the size in bits or the element count of the input's variable, worked
// out while compiling and written as two constants.
#include "base/ebin_ids.h"
#include "data/blockdoc.h"
#include "data/ladder.h"
#include "data/parms.h"
#include "matrix/ebin_compilematrixwalker.h"
#include "vesk/evesk_compiler.h"
#include "vesk/operands/evesk_operandplace_compound.h"
#include "vesk/evesk_compiler_internal.h"
#include "sorn/instructionset.h"
#include "vesktypes/evesk_slotvalue.h"
#include "vesk/operands/eqor_paramrefcompiler.h"
#include "vesktypes/evesk_symbolsizes.h"

using logic_compiler::ebin_ids::kIdArraySize;
using logic_compiler::ebin_ids::kIdArraySizeFirst;
using logic_compiler::ebin_ids::kIdArraySizeSecond;
using logic_compiler::ebin_ids::kIdSizeOf;

using namespace logic_compiler;
using namespace logic_compiler::vesk;

namespace {

// What the common start found out about the input.
struct SizeInput {
  bool constant = false;     // compiled as an ordinary constant
  bool done = false;         // the operation's result is known (result)
  bool result = true;
  bool extended = false;
  HVariable* entry = nullptr;
  bool bit = false;          // the input is a bit of its variable (a modifier)
  _OperandProxy proxy{};
  HVariableEntry variable;
  bool hasVariable = false;
  int dimensionCount = 0;
  WORD d1 = 0, d2 = 0;
  HVARINDEX index = 0;       // the element's declaration index
};

}  // namespace

// The common start of both operations; fills in.
static void StartSizeInput(EVesk_Compiler& c, ELadderElementDeclared* element, bool,
                           int row, int column, MoxMemoryRangeEnum* areaOut, SizeInput& in) {
  const HVARINDEX index = element->GetDeclIndex();
  in.index = index;
  in.bit = SornVarIndexIsModifier(index);

  if (SornVarIndexIsExtended(index)) {
    in.extended = true;
    in.entry = element->GetExEntry();
    c.QorCompilerAssert(in.entry != nullptr);
    if (!in.entry) {
      in.done = true;
      return;
    }
    in.entry->m_declIndex = index;
    // A member chain measures only what it names: one its host cannot
    // resolve (no such member, a subscript the reader refused) is refused
    // as every other place refuses it, never measured as one bit.
    if (auto* chain = dynamic_cast<HParamStructRef*>(in.entry)) {
      if (const long code = ParameterChainRefusal(c, *chain)) {
        c.ProcessError(true, nullptr, code, row, column, -1, VESK_BLOCK_LADDER, nullptr);
        in.done = true;
        in.result = false;
        return;
      }
    }
    in.entry->GetDimensions(in.dimensionCount, in.d1, in.d2);
    return;
  }
  _OperandProxy* filled = &in.proxy;
  if (!c.MatrixWalker() || !c.MatrixWalker()->GetOperandProxyForOperand(element, filled)) {
    c.ProcessError(true, nullptr, TOLV_INVALID_ASSOCIATED_VARIALBE, row, column, -1,
                   VESK_BLOCK_LADDER, nullptr);
    in.done = true;
    return;
  }
  if (const HVariableEntry* e = c.VariableEntryOf(index)) {
    in.variable = *e;
    in.hasVariable = true;
  }
  if (c.ResolvesSymbolics() && in.proxy.area == MOX_NONE) {
    if (!c.initializeVarEntryForSymbolic(SornVarIndexGetSignedIndex(index), in.variable,
                                         &in.proxy, row, column)) {
      in.done = true;
      in.result = false;
      return;
    }
    in.hasVariable = true;
  }
  if (in.proxy.area == MOX_CONST) {
    if (areaOut) *areaOut = MOX_CONST;
    in.done = true;
    in.result = c.processConstant(element, row, column);
  }
}

// The length of a decoded parameter: member, input or output entry.
static std::uint32_t ParameterLength(EVesk_Compiler& c, unsigned char kind, short index) {
  if (kind >= 2) {
    EBlockParmArray* members = c.MemberArray();
    if (members && index >= 0 && index < members->GetSize())
      if (auto* m = dynamic_cast<EBlockParmType*>(members->GetAt(index)))
        return static_cast<std::uint16_t>(m->GetInputLength());
    return 0;
  }
  const tagVeskPitEntry* e = c.pitEntryOfIndex(index);
  return e ? e->length : 0;
}

// Decodes the parameter reference of the input; its length becomes the
// single dimension when the reference asks for the parameter's address.
// False (reported) when it cannot be decoded.
static bool DecodeInputParameter(EVesk_Compiler& c, SizeInput& in, bool functionBlock, int row,
                                 int column, short& index, unsigned char& size,
                                 unsigned char& kind) {
  short elementIndex = 0;
  bool address = false;
  const bool decoded =
      functionBlock
          ? c.decodePsbRefParam(static_cast<std::uint32_t>(in.proxy.value), index, elementIndex,
                                size, kind, &address)
          : c.decodePsbRef(static_cast<std::uint16_t>(in.proxy.value & 0xFFFF), index,
                           elementIndex, size, kind);
  if (!decoded) {
    // An element past the parameter's (Pa[4]): as every other place and
    // the IL refuse it.
    c.ProcessError(true, nullptr,
                   SornVarIndexIsNamedParameter(in.index) ? TOLV_PSB_INDEX_OUT_OF_RANGE
                                                          : TOLV_INVALID_ASSOCIATED_VARIALBE,
                   row, column, -1, VESK_BLOCK_LADDER, nullptr);
    return false;
  }
  if (address) {
    in.dimensionCount = 1;
    in.d1 = static_cast<WORD>(ParameterLength(c, kind, index));
  } else if (unsigned elements = 0;
             c.namedParameterDimensions(static_cast<HVARINDEX>(in.index), elements) > 0) {
    // A parameter of many elements named whole: all of them, as the IL's
    // size queries count them.
    in.dimensionCount = 1;
    in.d1 = static_cast<WORD>(elements);
  }
  return true;
}

static bool WriteSizeConstants(EVesk_Compiler& c, long long value) {
  const bool a = c.writeConstant(static_cast<std::uint64_t>(value), 4, false);
  const bool b = c.writeConstant(1, 2, false);
  return a && b;
}

bool EVesk_Compiler::measuredOperandAllowed(ELadderElementDeclared* element, bool sizeOf, int row,
                                            int column) {
  // A bit is measured only where it lies inside its variable: the one bit
  // rule of every other place (a bit past the width, of a BOOL, above 31).
  if (!checkOperandBit(element, row, column)) return false;
  // An indirect operand only where the box's row takes one (the rule of
  // every pin, BoxRowRefusal): what a pointer reaches has no size here.
  const HInstructionDefinition* def = SornGetInstructionDef(sizeOf ? kIdSizeOf : kIdArraySize);
  if (!SornVarIndexIsIndirectReference(element->GetDeclIndex()) || !def ||
      !def->GetInputOperandDetails(0))
    return true;
  const long refusal = BoxRowRefusal(*def->GetInputOperandDetails(0), RowForm::kIndirect);
  if (refusal) ProcessError(true, nullptr, refusal, row, column, -1, VESK_BLOCK_LADDER, nullptr);
  return refusal == 0;
}

bool EVesk_Compiler::processSIZEOFInputOperand(ELadderElementDeclared* element, bool, int row,
                                               int column, MoxMemoryRangeEnum* areaOut, int*) {
  if (!measuredOperandAllowed(element, true, row, column)) return false;
  SizeInput in;
  StartSizeInput(*this, element, true, row, column, areaOut, in);
  if (in.done) return in.result;
  long long S = -1;
  bool bits = false;
  CString typeName, variableName;
  if (in.extended) {
    if (dynamic_cast<HParamStructRef*>(in.entry) || dynamic_cast<HVariableIndexArrayRef*>(in.entry) ||
        dynamic_cast<HStructRef*>(in.entry)) {
      int size = 0;
      in.entry->GetElementSize(size, bits);
      S = size;
    } else {
      QorCompilerAssert(false);
    }
  } else if (in.proxy.area == MOX_PARAM) {
    short index = 0;
    unsigned char size = 0, kind = 0;
    if (!DecodeInputParameter(*this, in, in.proxy.fbReference != 0, row, column, index, size, kind))
      return false;
    if (size != 255) {
      S = size;
    } else {
      // A structure parameter is handed over as its address.
      const ParameterDescription parameter = describeParameter(kind, index);
      if (parameter.type == VESK_PARAM_STRUCT)
        S = 2;
      else
        typeName = parameter.typeName;
    }
  } else if (in.hasVariable) {
    if (in.variable.m_dataTypeCode == HDT_BY_NAME) {
      typeName = in.variable.m_typeName;
      in.variable.GetArrayDimensions(in.dimensionCount, in.d1, in.d2);
    }
    variableName = in.variable.GetNameWithLocalScope();
  } else {
    // A variable without a declaration has no size to give.
    ProcessError(true, nullptr, TOLV_INVALID_ASSOCIATED_VARIALBE, row, column, -1,
                 VESK_BLOCK_LADDER, nullptr);
    return false;
  }

  // A bit of a variable measures one bit, whatever the variable is.
  if (in.bit) return WriteSizeConstants(*this, 1);
  long long V = 1;
  if (S > 0) {
    V = bits ? S : S * 8;
  } else if (long refusal = 0; measuredInstanceBits(typeName, V, refusal)) {
    // A function block's instance measures what its host sizes.
    if (refusal) {
      ProcessError(true, nullptr, refusal, row, column, -1, VESK_BLOCK_LADDER, nullptr);
      return false;
    }
  } else if (!typeName.IsEmpty()) {
    if (const long refusal = sizeOfTypeName(typeName, V)) {
      ProcessError(true, nullptr, refusal, row, column, -1, VESK_BLOCK_LADDER, nullptr);
      return false;
    }
  } else if (!variableName.IsEmpty()) {
    if (ComPtr<IUnknown> symbol = LookupSymbol(variableName)) {
      const int t = GetSymbolBitSize(symbol.Get());
      auto variable = Query<ITolvSymbolVariable>(symbol.Get(), IID_ITolvSymbolVariable);
      std::uint32_t end1 = 0;
      const bool isArray = variable && variable->QueryIsArray() == S_OK &&
                           SUCCEEDED(variable->GetFirstRangeEnd(&end1)) && end1 > 0;
      // An array named whole measures all its elements (the symbol's size
      // is one element's), as the IL's SIZEOF does; one whose declaration
      // gives no dimensions to count is refused.
      in.dimensionCount = 0;
      if (isArray && in.hasVariable)
        in.variable.GetArrayDimensions(in.dimensionCount, in.d1, in.d2);
      if (isArray && (in.dimensionCount == 0 || in.d1 == 0)) {
        ProcessError(true, nullptr, TOLV_INVALID_REFERENCE, row, column, -1, VESK_BLOCK_LADDER,
                     nullptr);
        return false;
      }
      V = t;
    } else {
      // A variable the target cannot size (it has no type): nothing is
      // written.
      ProcessError(true, nullptr, TOLV_INVALID_ASSOCIATED_VARIALBE, row, column, -1,
                   VESK_BLOCK_LADDER, nullptr);
      return false;
    }
  }
  V = MeasuredSize(V, in.dimensionCount, in.d1, in.d2);
  return WriteSizeConstants(*this, V);
}

bool EVesk_Compiler::processARRAYSIZEInputOperand(MoxInstrId id, ELadderElementDeclared* element,
                                                  bool, int row, int column,
                                                  MoxMemoryRangeEnum* areaOut, int*) {
  if (!measuredOperandAllowed(element, false, row, column)) return false;
  SizeInput in;
  StartSizeInput(*this, element, false, row, column, areaOut, in);
  if (in.done) return in.result;
  if (in.extended) {
    // The dimensions are the entry's own, also for a parameter structure.
  } else if (in.proxy.area == MOX_PARAM) {
    short index = 0;
    unsigned char size = 0, kind = 0;
    if (!DecodeInputParameter(*this, in, in.proxy.fbReference != 0, row, column, index, size,
                              kind))
      return false;
  } else if (in.hasVariable) {
    in.variable.GetArrayDimensions(in.dimensionCount, in.d1, in.d2);
  }
  // A bit of a variable is no array.
  if (in.bit) in.dimensionCount = 0;
  return WriteSizeConstants(
      *this, MeasuredCount(id, in.dimensionCount, in.d1, in.d2));
}

long EVesk_Compiler::sizeOfTypeName(const CString& typeName, long long& bits) {
  Bstr name(typeName);
  if (iDoc()) {
    ComPtr<ITolvDeclaration> declaration;
    std::int32_t valid = 1;
    if (SUCCEEDED(iDoc()->GetDeclaration(name.get(), declaration.ReleaseAndGetAddressOf())) &&
        declaration && SUCCEEDED(declaration->IsValid(&valid)) && valid == 0)
      return TOLV_MISSING_OR_INVALID_OPERAND;
  }
  // A host gives one of the two sizes; a structure it keeps in both memory
  // kinds is as large as both together.
  std::uint32_t b = 0, B = 0;
  if (iSymbolics()) iSymbolics()->GetStructureSizes(name.get(), &b, &B);
  bits = static_cast<long long>(b) + 8LL * B;
  return 0;
}
