// logic_compiler (library): EVesk_Compiler's IL calls: a call of an
// instruction-set function or function block, or of another block of the
// project, as a call header, a 16-bit length and the arguments (inputs,
// then outputs last to first); the arguments that calls need beyond plain
// operands (in/out arguments passed through IL temporaries, SIZEOF and
// array sizes, the move-flat check) and the type of a block parameter.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/ebin_datatypes.h"
#include "base/ebin_ids.h"
#include "base/ebin_lexical.h"
#include "data/blockdoc.h"
#include "data/ilitems.h"
#include "data/parms.h"
#include "lumo/gfile.h"
#include "matrix/ebin_compilematrixwalker.h"
#include "sorn/hvariable_ref.h"
#include "sorn/instructionset.h"
#include "sorn/sorn_il.h"
#include "sorn/sorn_vesk.h"
#include "vesk/evesk_compiler.h"
#include "vesk/operands/evesk_operandplace_compound.h"
#include "vesk/operands/eqor_paramrefcompiler.h"
#include "vesk/evesk_compiler_internal.h"
#include "vesk/il/evesk_il_reportedword.h"
#include "vesk/operands/evesk_operandplace.h"
#include "vesk/report/evesk_report_helpers.h"
#include "vesktypes/evesk_slotvalue.h"
#include "vesktypes/evesk_symbolsizes.h"

using logic_compiler::ebin_ids::IsSizedCopy;
using logic_compiler::ebin_ids::kIdArraySize;
using logic_compiler::ebin_ids::kIdArraySizeFirst;
using logic_compiler::ebin_ids::kIdArraySizeSecond;
using logic_compiler::ebin_ids::kIdBlockCall;
using logic_compiler::ebin_ids::kIdBlockCallForm;
using logic_compiler::ebin_ids::kIdBlockCallInOut;
using logic_compiler::ebin_ids::kIdCall;
using logic_compiler::ebin_ids::kIdMoveFlatToStruct;
using logic_compiler::ebin_ids::kIdMoveStructToFlat;
using logic_compiler::ebin_ids::kIdSizeOf;
using namespace logic_compiler;
using namespace logic_compiler::vesk;

namespace {

// The expected data type of a pseudo-argument deferred to the end.
constexpr int kDeferredType = 12;

// An operand that names an element of an array or a member of a structure
// (a member chain of a parameter among them).
bool IsMemberOrElement(const EILOperand& operand) {
  return operand.GetArrayBase() || operand.GetStructureMember() ||
         SornVarIndexIsExtended(operand.GetVarIndex());
}
// Operand type of the IL temporaries that carry in/out values (8 bytes).
constexpr unsigned long kInOutTempType = 256;
// The bit every in/out temporary's key has: the IL's own temporaries are
// keyed by their number, below 2^24.
constexpr std::uint32_t kInOutTempKeyBit = 0x80000000u;

bool Write8(EVesk_Compiler& c, std::uint8_t b) { return c.WriteByteBuffer(&b, 1, false); }

bool Write16(EVesk_Compiler& c, std::uint16_t v) {
  const BYTE b[2] = {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8)};
  return c.WriteByteBuffer(b, 2, false);
}

bool Write32(EVesk_Compiler& c, std::uint32_t v) {
  const BYTE b[4] = {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16),
                     static_cast<BYTE>(v >> 24)};
  return c.WriteByteBuffer(b, 4, false);
}

// A private copy of an argument's operand details: the compile adapts
// them to the argument (data type, size-reference flag) and the library's
// own record must stay as it is for the next argument and the next call.
struct DetailsCopy {
  explicit DetailsCopy(const HOperandDetails* d) : has(d != nullptr) {
    if (d) copy = *d;
  }
  HOperandDetails* Get() { return has ? &copy : nullptr; }
  bool has;
  HOperandDetails copy;
};

// An argument that leaves its pin open: '_' or '-' (an operand of no
// type), or none at all.
bool IsOpenArgument(ELogic* argument) {
  if (!argument) return true;
  auto* variable = DYNAMIC_DOWNCAST(EILOperand, argument);
  return variable && argument->GetClassType() == IL_CLASS_OPERAND &&
         variable->GetOperandType() == IL_TYPE_NONE;
}

// The number of inputs the arguments of a call start at: a block call
// names its block in input 0, which is no argument.
int FirstArgument(EVesk_Compiler& c, EInstruction* call) { return c.isILBlockCall(call) ? 1 : 0; }

// The elementary type an IL argument holds of its own, as a pin is held
// to it: a bit of anything a BOOL; 0 for none (an indirect operand, whose
// pointer's declaration tells nothing of what it reaches, an array named
// whole, a structure, no argument).
int ILArgumentOwnType(const EILOperand& v) {
  const HVARINDEX index = v.GetVarIndex();
  if (v.GetOperandType() == IL_TYPE_NONE || SornVarIndexIsIndirectReference(index)) return 0;
  if (SornVarIndexIsModifier(index)) return DT_BIT;
  WORD first = 0, second = 0;
  if (!v.GetArrayIndex() && v.GetArrayDimensions(first, second) > 0) return 0;
  const int own = static_cast<int>(v.GetExpectedType());
  return ILSlotOfDataType(own) >= 0 ? own : 0;
}

}  // namespace

bool EVesk_Compiler::isILBlockCall(EInstruction* call) {
  if (!call) return false;
  switch (call->GetInstructionIndex()) {
    case kIdCall:
    case kIdBlockCallForm:
    case kIdBlockCallInOut:
    case kIdBlockCall:
      return true;
    default:
      return false;
  }
}

// ---- the call ----------------------------------------------------------------------

bool EVesk_Compiler::processILFunctionCall(EInstruction* call, EControlTextContent* labels) {
  if (!call) return reportILFailure();
  if (isILBlockCall(call)) {
    if (!processILBlockCallHeader(call, labels)) return false;
  } else {
    if (const unsigned long feature = doesInstructionRequireFWCheck(call->GetInstructionIndex()))
      reportILFeature(feature);
    if (!processILFunctionCallHeader(call)) return false;
  }
  DWORD lengthAt = 0;
  if (!codeWriter() || !codeWriter()->GetFilePosition(lengthAt) || !Write16(*this, 0))
    return reportILFailure();
  bool ok = processILFunctionInputs(call);
  if (ok) ok = processILFunctionOutputs(call);
  DWORD end = 0;
  if (!codeWriter()->GetFilePosition(end) ||
      !logic_compiler::vesk::PatchFrameLength(codeWriter(), lengthAt, end))
    ok = reportILFailure();
  setCalledBlock(-1);
  return ok;
}

bool EVesk_Compiler::processILFunctionCallHeader(EInstruction* call) {
  const HInstructionDefinition* definition = SornGetInstructionDef(call->GetInstructionIndex());
  if (!definition || !definition->IsSupportedInIL()) {
    // Named by its mnemonic, or by its number when the set has no such row.
    const CString name =
        definition ? definition->GetLDStr() : CString(std::to_string(call->GetInstructionIndex()).c_str());
    CString text;
    SornFormatError(TOLV_INST_NOT_SUPPORTED, 0, text, "s", name.GetString());
    // About the word naming the instruction (the item stands for it).
    const ReportedWord reported(m_il.ilReportedWord, call);
    ProcessError(true, text, TOLV_INST_NOT_SUPPORTED, -1, -1, -1, BlockType(), nullptr);
    return false;
  }
  HFlowData flow;
  definition->GetENInfo(flow);
  static constexpr BYTE kFlowRestore[3] = {0x2F, 0x3E, 0x30};
  if (flow.enIsFlowInput && !WriteByteBuffer(kFlowRestore, 3, false)) return reportILFailure();
  if (!Write8(*this, 0x3D) || !Write16(*this, static_cast<std::uint16_t>(definition->GetBinaryCode())))
    return reportILFailure();
  return true;
}

bool EVesk_Compiler::processILBlockCallHeader(EInstruction* call, EControlTextContent* labels) {
  // Input 0 names the block by its place in the subroutine list. The
  // instruction keeps it (a second compile of the list calls the same
  // block); the arguments start after it.
  auto* named = DYNAMIC_DOWNCAST(EILOperand, call->GetNthILInput(0));
  CStringArray* subroutines = labels ? labels->GetSubs() : nullptr;
  const int place = named ? SornVarIndexGetSignedIndex(named->GetVarIndex()) : -1;
  CString name;
  if (subroutines && place >= 0 && place < subroutines->GetSize()) name = subroutines->GetAt(place);
  if (name.IsEmpty()) {
    ProcessError(true, nullptr, TOLV_BLOCK_NAME_MISSING, -1, -1, -1, BlockType(), nullptr);
    return false;
  }
  int called = -1;
  EBlockIndexer* blocks = coordinator() ? coordinator()->pBlockIndexer : nullptr;
  const bool found = blocks && blocks->GetIndexOfSubroutineBlock(name, called);
  setCalledBlock(called);
  if (!found || called < 0 || called > 0xFFFF) {
    setCalledBlock(-1);
    CString text;
    SornFormatError(TOLV_BLOCK_NOT_FOUND, 0, text, "s", name.GetString());
    // About the word naming the block.
    const ReportedWord reported(m_il.ilReportedWord, named);
    ProcessError(true, text, TOLV_BLOCK_NOT_FOUND, -1, -1, -1, BlockType(), nullptr);
    return false;
  }
  if (CalledBlockIndex() < 1) {
    // About the word naming the block, as a block not found is.
    const ReportedWord reported(m_il.ilReportedWord, named);
    ProcessError(true, nullptr, TOLV_CANT_CALL_MAIN, -1, -1, -1, BlockType(), nullptr);
    return false;
  }
  const std::uint16_t callWord = coordinator() ? coordinator()->callWord : 0;
  if (!Write8(*this, 0x3C) || !Write16(*this, callWord) ||
      !Write16(*this, static_cast<std::uint16_t>(CalledBlockIndex())))
    return reportILFailure();
  return true;
}

// ---- inputs and outputs ------------------------------------------------------------

int EVesk_Compiler::calledBlockParameterType(bool input, int n) {
  std::string name(1, input ? 'X' : 'Y');
  name += std::to_string(n + 1);
  return calledParameterType(name.c_str());
}

bool EVesk_Compiler::checkILBlockArgument(ELogic* argument, int type, bool input, int n) {
  auto* variable = DYNAMIC_DOWNCAST(EILOperand, argument);
  if (!variable || argument->GetClassType() != IL_CLASS_OPERAND) return true;
  // The operand's own form first (a row of a two-dimensional array has
  // too few indices, 12603), as the ladder's cell refuses it.
  if (const long refusal = ILIndexCountRefusal(variable))
    return reportILOperandError(variable, refusal);
  // An array or a structure named whole where one value goes.
  if ((ILOperandIsWholeArray(variable) || ILOperandIsWholeStructure(variable)) &&
      ILSlotOfDataType(type) >= 0)
    return reportILOperandError(variable, TOLV_INVALID_REFERENCE);
  const int own = ILArgumentOwnType(*variable);
  if (!SlotTypesDiffer(own, type)) return true;
  const std::string where = std::string(input ? "input X" : "output Y") + std::to_string(n + 1) +
                            " of the called block";
  const CString text = variable->GetText();
  const std::string insert = SlotTypeMismatchText(text.GetString(), own, where, type);
  CString message;
  SornFormatError(TOLV_FORMAL_PARM_TYPE_MISMATCH, 0, message, "s", insert.c_str());
  const int at = variable->GetSourcePosition();
  ProcessError(true, message, TOLV_FORMAL_PARM_TYPE_MISMATCH, at, -1, at, BlockType(), &text);
  return false;
}

bool EVesk_Compiler::checkILBoxRow(ELogic* argument, const HOperandDetails* row) {
  if (!argument || !row) return true;
  if (argument->GetClassType() == IL_CLASS_CONSTANT) {
    const long refusal = BoxRowRefusal(*row, RowForm::kConstant);
    if (!refusal) return true;
    // Named by its pin, as the ladder names the cell's; about the constant.
    const ReportedWord reported(m_il.ilReportedWord, argument);
    CString message;
    SornFormatError(refusal, 0, message, "s", row->GetIdentifier());
    ProcessError(true, message, refusal, -1, -1, -1, BlockType(), nullptr);
    return false;
  }
  auto* variable = DYNAMIC_DOWNCAST(EILOperand, argument);
  if (!variable || argument->GetClassType() != IL_CLASS_OPERAND ||
      variable->GetOperandType() == IL_TYPE_NONE ||
      !SornVarIndexIsIndirectReference(variable->GetVarIndex()))
    return true;
  const long refusal = BoxRowRefusal(*row, RowForm::kIndirect);
  return !refusal || reportILOperandError(variable, refusal);
}

bool EVesk_Compiler::checkILStructureParameter(ELogic* argument, const HOperandDetails* row) {
  auto* variable = DYNAMIC_DOWNCAST(EILOperand, argument);
  if (!variable || !row || variable->GetClassType() != IL_CLASS_OPERAND ||
      static_cast<int>(row->GetDataType()) != DT_STRUCTURE)
    return true;
  // A member chain of a parameter (Cfg.sub): its last link's type, as the
  // ladder's cell asks it (checkParamSize).
  if (auto* chain = variable->GetExEntry();
      chain && SornVarIndexIsPSBRef(variable->GetVarIndex()) &&
      SornVarIndexIsExtended(variable->GetVarIndex()) &&
      !SornVarIndexIsModifier(variable->GetVarIndex())) {
    EQorParamRefCompiler resolver(this);
    unsigned char selector = 0, mask = 0;
    std::uint32_t offset = 0;
    if (resolver.GetParamOffsetInfo(chain->m_list, selector, offset, mask, nullptr)) return true;
    const int type = resolver.GetParameterType();
    const CString name = type == VESK_PARAM_FB || type == VESK_PARAM_STRUCT
                             ? resolver.GetParamExtraInfo()
                             : CString();
    const long refusal = StructureParameterRefusal(static_cast<unsigned char>(type), name,
                                                   row->m_structureTypeName.c_str());
    return !refusal || reportILOperandError(variable, refusal);
  }
  if (IsMemberOrElement(*variable)) return true;
  const HVARINDEX v = variable->GetVarIndex();
  if (!SornVarIndexIsPSBRef(v) || SornVarIndexIsModifier(v)) return true;
  short index = 0, element = 0;
  unsigned char size = 0, kind = 0, type = 0xFF;
  CString name;
  if (!decodeParameterReference(v, index, element, size, kind)) return true;
  GetOperandTypeFromInstructionDetails(kind, index, type, &name);
  const long refusal = StructureParameterRefusal(type, name, row->m_structureTypeName.c_str());
  return !refusal || reportILOperandError(variable, refusal);
}

bool EVesk_Compiler::checkILInOutOutputRow(ELogic* output, const HOperandDetails* row) {
  auto* variable = DYNAMIC_DOWNCAST(EILOperand, output);
  if (!variable || !row || output->GetClassType() != IL_CLASS_OPERAND ||
      variable->GetOperandType() == IL_TYPE_NONE ||
      !SornVarIndexIsIndirectReference(variable->GetVarIndex()))
    return true;
  const long refusal = BoxRowRefusal(*row, RowForm::kIndirect);
  return !refusal || reportILOperandError(variable, refusal);
}

bool EVesk_Compiler::checkILWrittenParameter(ELogic* written) {
  // A member chain written where its member is not addressed directly: the
  // ladder's rule of a chain at a coil or output cell (writtenChainRule).
  if (auto* target = DYNAMIC_DOWNCAST(EILOperand, written);
      target && target->GetClassType() == IL_CLASS_OPERAND && target->GetExEntry() &&
      SornVarIndexIsPSBRef(target->GetVarIndex()) &&
      SornVarIndexIsExtended(target->GetVarIndex())) {
    EQorParamRefCompiler resolver(this);
    unsigned char selector = 0, mask = 0;
    std::uint32_t offset = 0;
    bool direct = true;
    if (resolver.GetParamOffsetInfo(target->GetExEntry()->m_list, selector, offset, mask,
                                    &direct) == 0 &&
        !direct) {
      const WrittenChainRule rule = writtenChainRule(target->GetExEntry(), resolver);
      if (rule.code) {
        const ReportedWord reported(m_il.ilReportedWord, target);
        const CString text = target->GetText();
        const int at = target->GetSourcePosition();
        CString message;
        SornFormatError(rule.code, rule.error ? 0 : 1, message, "s",
                        rule.text.IsEmpty() ? text.GetString() : rule.text.GetString());
        ProcessError(rule.error, message, rule.code, at, -1, at, BlockType(), &text);
        if (rule.error) return false;
      }
    }
  }
  if (auto* target = DYNAMIC_DOWNCAST(EILOperand, written);
      target && target->GetClassType() == IL_CLASS_OPERAND && !target->GetArrayBase() &&
      !target->GetStructureMember() && SornVarIndexIsPSBRef(target->GetVarIndex()) &&
      !SornVarIndexIsExtended(target->GetVarIndex())) {
    const HVARINDEX v = target->GetVarIndex();
    short index = 0, element = 0;
    unsigned char size = 0, kind = 0;
    if (decodeParameterReference(v, index, element, size, kind) &&
        writesInputBit(describeParameter(kind, index), kind, size == 0 || SornVarIndexIsModifier(v)))
      return reportILOperandError(target, TOLV_FORMAL_BIT_AS_OUTPUT);
  }
  return true;
}

bool EVesk_Compiler::processILOpenPin(const OpenPin& pin, ELogic* argument,
                                      const ETarvikObject* where) {
  if (pin.form == OpenPin::kNoOperand) return Write8(*this, 0x01) || reportILFailure();
  if (pin.form == OpenPin::kNothing) return true;
  // About the argument's word ('-' or '_'), or the word naming the callee
  // for an output the call does not give; named by the pin, as the
  // ladder's open pin is.
  const ReportedWord reported(m_il.ilReportedWord, argument ? argument : where);
  auto* variable = DYNAMIC_DOWNCAST(EILOperand, argument);
  const CString text = variable ? variable->GetText() : CString();
  const int at = variable ? variable->GetSourcePosition() : -1;
  CString message;
  SornFormatError(pin.code, 0, message, "s",
                  pin.pin.empty() ? SornGetStockString(1).GetString() : pin.pin.c_str());
  ProcessError(true, message, pin.code, at, -1, at, BlockType(), variable ? &text : nullptr);
  return false;
}

bool EVesk_Compiler::processILFunctionInputs(EInstruction* call) {
  const MoxInstrId id = call->GetInstructionIndex();
  const HInstructionDefinition* definition = SornGetInstructionDef(id);
  const int first = FirstArgument(*this, call);
  const int n = call->GetILInputCount();
  // Argument i of the call is input first + i of the instruction.
  auto input = [&](int i) { return call->GetNthILInput(first + i); };
  const int count = n - first;
  // The pins of the callee: an input the call does not give is open.
  const int total = std::max(count, first == 1   ? calledBlockParameterCount()
                                    : definition ? definition->GetInputOperandCount()
                                                 : 0);
  auto openInput = [&](int i) {
    ELogic* argument = i < count ? input(i) : nullptr;
    const HOperandDetails* row = definition ? definition->GetInputOperandDetails(i) : nullptr;
    const OpenPin pin = first == 1 ? openCalledBlockPin(true, i)
                                   : openInputPin(id, definition, row, i, total,
                                                  row ? static_cast<int>(row->GetDataType()) : 0);
    return processILOpenPin(pin, argument,
                            first == 1 ? static_cast<const ETarvikObject*>(call->GetNthILInput(0))
                                       : static_cast<const ETarvikObject*>(call));
  };
  // The move from a flat area into a structure needs a temporary the IL
  // has none of: every call of it is refused at its output (12586),
  // whatever its flat area, before any argument is written.
  if (id == kIdMoveFlatToStruct && definition && definition->GetInputOperandDetails(0)) {
    DetailsCopy in(definition->GetInputOperandDetails(0));
    GetOperandSizeOnMoveFlatInstruction(in.Get(), call);
    return false;
  }
  bool ok = true;
  int start = 0;
  int leading = -1, length = -1;
  if (IsFunctionBlockInstruction(id)) {
    getLeadingInputIndex(id, leading);
    length = definition ? definition->GetZeroBasedIndexOfInputLengthOperand() : -1;
    auto* instance = DYNAMIC_DOWNCAST(EILOperand, input(0));
    long instanceRefusal = TOLV_FORMAL_PARM_TYPE_MISMATCH;
    if (definition && definition->NeedsInstanceStructure() && instance &&
        instance->GetClassType() == IL_CLASS_OPERAND &&
        instance->GetOperandType() != IL_TYPE_NONE &&
        static_cast<int>(instance->GetExpectedType()) != kDeferredType) {
      // One rule with the ladder's head (functionBlockInstanceRefusal).
      const HVARINDEX v = instance->GetVarIndex();
      instanceRefusal = functionBlockInstanceRefusal(v, IsMemberOrElement(*instance),
                                                     definition->GetInstanceSize());
      const bool isInstance = instanceRefusal == 0 && v != kVarIndexNone;
      if (isInstance && SornVarIndexIsPSBRef(v)) {
        // A parameter is written as the ladder's head writes it: its
        // reference alone, the box's instance data lying in the memory it
        // refers to (no instance-data reference of its type, which would
        // name an entry the parameter does not have).
        _OperandProxy proxy{};
        _OperandProxy* filled = &proxy;
        bool error = false;
        const ReportedWord reported(m_il.ilReportedWord, instance);
        if (!GetOperandProxyForILOperand(instance, filled))
          return reportILOperandError(instance, TOLV_BIN_COMP_EXT_EXCEPT);
        ok = processOperandPSBParam(&proxy, nullptr, VESK_REF_WORD, error) ||
             reportILOperandError(instance, TOLV_INVALID_REFERENCE);
        if (ok) start = 1;
      } else if (isInstance) {
        // The instance reaches the box's instance bytes, as the ladder's head.
        m_il.ilInstanceBytes = definition->GetInstanceSize();
        ok = processILFunctionParameter(instance, nullptr, nullptr);
        m_il.ilInstanceBytes = 0;
        if (ok) start = 1;
      }
    }
    // The instance goes first: anything else there (a constant, a
    // variable of another type, no argument) would be written as an input
    // and the call would run without its instance.
    const HOperandDetails* first = definition ? definition->GetInputOperandDetails(0) : nullptr;
    if (ok && start == 0 && definition && definition->NeedsInstanceStructure() && first &&
        static_cast<int>(first->GetDataType()) == DT_FB_INSTANCE) {
      auto* named = DYNAMIC_DOWNCAST(EILOperand, input(0));
      const bool deferred =
          named && static_cast<int>(named->GetExpectedType()) == kDeferredType;
      if (!deferred) {
        if (named && named->GetClassType() == IL_CLASS_OPERAND &&
            named->GetOperandType() != IL_TYPE_NONE) {
          // About the operand's word, named as it is written.
          const ReportedWord reported(m_il.ilReportedWord, named);
          const long code = instanceRefusal ? instanceRefusal : TOLV_FORMAL_PARM_TYPE_MISMATCH;
          CString text;
          SornFormatError(code, 0, text, "s", named->GetText().GetString());
          ProcessError(true, text, code, -1, -1, -1, BlockType(), nullptr);
          return false;
        }
        const bool none = named != nullptr || !input(0);
        const long code = none ? TOLV_MISSING_ADDR_OPERAND : TOLV_FORMAL_PARM_TYPE_MISMATCH;
        const ReportedWord reported(m_il.ilReportedWord, input(0));
        CString text;
        SornFormatError(code, 0, text, "s", first->GetIdentifier());
        ProcessError(true, text, code, -1, -1, -1, BlockType(), nullptr);
        return false;
      }
    }
  }
  if (!ok) return false;
  // A box's rows keep some forms from its inputs (a block call's inputs
  // are typed by the called block instead): every input is held to its
  // row before any is written.
  for (int i = start; i < count && definition && first == 0; ++i)
    if (!checkILBoxRow(input(i), definition->GetInputOperandDetails(i)) ||
        !checkILStructureParameter(input(i), definition->GetInputOperandDetails(i)))
      return false;
  if (definition) {
    HFlowData flow;
    definition->GetENInfo(flow);
    if (flow.enKeepsFlow && !Write8(*this, 0x06)) return reportILFailure();
    if (flow.enIsFlowInput && !Write8(*this, 0x06)) return reportILFailure();
  }
  for (int special : {leading, length}) {
    if (special < 0 || special >= total || !ok) continue;
    ok = IsOpenArgument(special < count ? input(special) : nullptr)
             ? openInput(special)
             : processILFunctionParameter(input(special), nullptr, nullptr);
  }
  std::vector<int> deferred;
  for (int i = start; i < total && ok; ++i) {
    if (i == leading || i == length) continue;
    ELogic* argument = i < count ? input(i) : nullptr;
    // A pin left open is never dropped: the inputs after it would take
    // its place in the frame.
    if (IsOpenArgument(argument)) {
      ok = openInput(i);
      continue;
    }
    if (auto* variable = DYNAMIC_DOWNCAST(EILOperand, argument);
        variable && static_cast<int>(variable->GetExpectedType()) == kDeferredType) {
      deferred.push_back(i);
      continue;
    }
    if (first == 1) {
      // An argument of a block call is a value of the called block's
      // parameter: a constant of its type, a variable of it.
      const int type = calledBlockParameterType(true, i);
      const int slot = type == DT_UNRESOLVED ? -1 : ILSlotOfDataType(type);
      if (slot >= 0) {
        if (!checkILBlockArgument(argument, type, true, i)) return false;
        if (argument->GetClassType() == IL_CLASS_CONSTANT) {
          auto* constant = DYNAMIC_DOWNCAST(EConstant, argument);
          ok = constant ? processILSlotConstant(constant, slot) : reportILFailure();
          continue;
        }
      }
    }
    DetailsCopy details(definition ? definition->GetInputOperandDetails(i) : nullptr);
    if (details.has && details.copy.IsVarInOut()) {
      ok = processILFunctionInOutRef(call, argument, i);
      continue;
    }
    auto* variable = DYNAMIC_DOWNCAST(EILOperand, argument);
    if (details.has && SizedCopyMeasuredPin(id, details.copy)) {
      // The memory these copy is measured by a size reference, which only a
      // structure or an array carries: a plain elementary variable (whose
      // operand compiler knows no size) is refused, not written with an
      // unknown size.
      if (!checkILMeasuredMemory(variable)) return false;
      details.copy.m_sizeReference = 1;
    }
    if (id == kIdSizeOf && variable)
      ok = processILSizeOfOperand(variable);
    else if ((id == kIdArraySize || id == kIdArraySizeFirst || id == kIdArraySizeSecond) &&
             variable)
      ok = processILArraySizeOperand(id, variable);
    else
      ok = processILFunctionParameter(
          argument, details.Get(), call,
          first == 1 ? calledBlockParameterType(true, i)
          : details.has && !details.copy.m_sizeReference ? static_cast<int>(details.copy.GetDataType())
                                                          : -1);
  }
  for (int i : deferred) {
    if (!ok) break;
    ok = processILFunctionParameter(input(i), nullptr, nullptr);
  }
  return ok;
}

// The memory a sized copy measures by a size reference, which only a
// structure or an array carries: a plain elementary variable (whose
// operand compiler knows no size) is refused, not written with an unknown
// size. False when refused (reported).
bool EVesk_Compiler::checkILMeasuredMemory(EILOperand* variable) {
  if (variable && variable->GetClassType() == IL_CLASS_OPERAND &&
      variable->GetOperandType() != IL_TYPE_NONE && !variable->GetArrayBase() &&
      !variable->GetStructureMember() && !SornVarIndexIsPSBRef(variable->GetVarIndex())) {
    if (const HVariableEntry* entry = VariableEntryOf(variable->GetVarIndex());
        entry && !SizedCopyMeasures(*entry))
      return reportILOperandError(variable, TOLV_FORMAL_PARM_TYPE_MISMATCH);
  }
  return true;
}

bool EVesk_Compiler::processILFunctionOutputs(EInstruction* call) {
  const MoxInstrId id = call->GetInstructionIndex();
  const bool leading = IsFunctionBlockInstruction(id) != 0;
  const HInstructionDefinition* definition = leading ? SornGetInstructionDef(id) : nullptr;
  // A block call's outputs are typed by the called block; a box's by its
  // rows, to which each is held as its input is (an in/out output is the
  // input's place again, held there).
  const bool blockCall = isILBlockCall(call);
  const HInstructionDefinition* box = blockCall ? nullptr : SornGetInstructionDef(id);
  if (box)
    for (int i = 0; i < call->GetILOutputCount(); ++i)
      if (const HOperandDetails* row = box->GetOutputOperandDetails(i);
          row && (row->IsVarInOut() ? !checkILInOutOutputRow(call->GetNthILOutput(i), row)
                                    : !checkILBoxRow(call->GetNthILOutput(i), row) ||
                                          !checkILStructureParameter(call->GetNthILOutput(i), row)))
        return false;
  bool ok = true;
  // The callee's outputs: one the call does not give is open as well.
  const int given = call->GetILOutputCount();
  const int total = std::max(given, blockCall ? calledBlockParameterCount()
                                    : box     ? box->GetOutputOperandCount()
                                              : 0);
  for (int i = total - 1; i >= 0 && ok; --i) {
    ELogic* output = i < given ? call->GetNthILOutput(i) : nullptr;
    if (leading && i > 0 && definition) {
      const HOperandDetails* details = definition->GetOutputOperandDetails(i - 1);
      if (details &&
          (static_cast<int>(details->GetDataType()) == DT_NO_FLOW || details->IsVarInOut()))
        continue;
    }
    if (IsOpenArgument(output)) {
      const OpenPin pin =
          blockCall ? openCalledBlockPin(false, i)
                    : openOutputPin(id, box, box ? box->GetOutputOperandDetails(i) : nullptr, i,
                                    box && box->NeedsInstanceStructure() == 1);
      ok = processILOpenPin(pin, output,
                            blockCall ? static_cast<const ETarvikObject*>(call->GetNthILInput(0))
                                      : static_cast<const ETarvikObject*>(call));
      continue;
    }
    int pinType = -1;
    if (blockCall) {
      pinType = calledBlockParameterType(false, i);
      if (pinType != DT_UNRESOLVED && !checkILBlockArgument(output, pinType, false, i))
        return false;
    } else if (box && !leading) {
      // A function's outputs in the order of its definition's.
      const HOperandDetails* out = box->GetOutputOperandDetails(i);
      if (out && !out->m_sizeReference) pinType = static_cast<int>(out->GetDataType());
      // A sized copy's destination is measured as its source is.
      if (out && SizedCopyMeasuredPin(id, *out) &&
          !checkILMeasuredMemory(DYNAMIC_DOWNCAST(EILOperand, output)))
        return false;
    }
    // An output writes its argument: a written parameter of the block is
    // held to the store's rule (no bit of an input), as the ladder's
    // output cell is, once its type is.
    if (!checkILWrittenParameter(output)) return false;
    ok = processILFunctionParameter(output, nullptr, nullptr, pinType);
  }
  return ok;
}

// ---- one argument --------------------------------------------------------------------

bool EVesk_Compiler::processILFunctionParameter(ELogic* argument, HOperandDetails* details,
                                                EInstruction* instruction, int pinType) {
  if (!argument) return reportILFailure();
  if (argument->GetClassType() == IL_CLASS_CONSTANT) {
    auto* constant = DYNAMIC_DOWNCAST(EConstant, argument);
    if (!constant) return reportILFailure();
    // A constant at an input of an elementary type is a value of that
    // type; one measured by a size reference keeps its form.
    if (const int slot = details ? ILSlotOfDataType(static_cast<int>(details->GetDataType())) : -1;
        slot >= 0 && !details->m_sizeReference)
      return processILSlotConstant(constant, slot);
    return processILConstant(constant, constant->GetConstantType() == IL_TYPE_BOOL, details,
                             instruction);
  }
  auto* variable = DYNAMIC_DOWNCAST(EILOperand, argument);
  if (!variable || argument->GetClassType() != IL_CLASS_OPERAND) return reportILFailure();
  if (OperandNesting() >= kMaxOperandNesting)
    return reportILOperandError(variable, TOLV_12604_VIA_TOO_COMPLEX);
  const OperandDepth depth = nestOperand();
  if (variable->GetOperandType() == IL_TYPE_NONE) return Write8(*this, 0x01) || reportILFailure();
  if (variable->GetArrayBase() && variable->GetArrayIndex())
    return processILVariableIndexedArrayOperand(variable, true, details, instruction);
  if (variable->GetStructureMember())
    return processILVariableIndexedStructureOperand(variable, true, details, instruction);

  const int expected = static_cast<int>(variable->GetExpectedType());
  std::uint32_t size = 1;
  switch (expected) {
    case 6: case 7: case 28:
      size = 4;
      break;
    case 12: case 13: case 31: case 34: case 39:
      size = 2;
      break;
    case 37:
      size = 8;
      break;
    default:
      break;
  }
  std::uint32_t count = static_cast<std::uint32_t>(variable->GetExpectedLength());
  if (count & 0x80000000u) size = count = count & 0x7FFFFFFFu;
  if (expected == 1) count = 0;
  const MoxInstrId id = instruction ? instruction->GetInstructionIndex() : -1;
  if (id == kIdMoveStructToFlat || id == kIdMoveFlatToStruct) GetOperandSizeOnMoveFlatInstruction(details, instruction);
  if (count == 0) size = 1;
  const HVARINDEX v = variable->GetVarIndex();
  // An indirect reference counts the bytes it reaches, as an operator's
  // operand does (an INT 2), not its element count; at a pin of an
  // elementary type the bytes of that type, not of its pointer's
  // declaration. It has no bit form.
  if (SornVarIndexIsIndirectReference(v) && count > 1) size *= count;
  const bool bitPin = pinType == DT_BOOL || pinType == DT_BIT;
  if (SornVarIndexIsIndirectReference(v) && ILSlotOfDataType(pinType) >= 0) {
    if (bitPin) return reportILOperandError(variable, TOLV_INDIRECT_NOT_ALLOWED);
    size = static_cast<std::uint32_t>(logic_compiler::datatypes::ElementBytes(pinType, 2));
  }
  const auto size16 = static_cast<std::uint16_t>(size);
  if (SornVarIndexIsPSBRef(v)) {
    // A pointer is read through word memory only, never through a
    // parameter (the ladder's rule of the area), and has no bit form.
    if (const long outside =
            IndirectPlaceRefusal(SornVarIndexIsIndirectReference(v), MOX_PARAM, bitPin))
      return reportILOperandError(variable, outside);
    const bool isBool = expected == 1 || expected == 2;
    if (SornVarIndexIsExtended(v))
      return processExtendedILParameter(variable, true, size16, isBool, details);
    return processILParameter(variable, true, size16, isBool, details);
  }
  return processILVariable(variable, true, size16, details, instruction);
}

bool EVesk_Compiler::processILFunctionInOutRef(EInstruction* call, ELogic* argument, int index) {
  auto* variable = DYNAMIC_DOWNCAST(EILOperand, argument);
  if (!variable || argument->GetClassType() != IL_CLASS_OPERAND) {
    // Nothing is written; the refusal says why.
    if (argument && argument->GetClassType() == IL_CLASS_CONSTANT) {
      CString text;
      SornFormatError(TOLV_12508_CONSTANT_ON_IN_OUT_PARAM, 0, text, "s", "");
      ProcessError(true, text, TOLV_12508_CONSTANT_ON_IN_OUT_PARAM, -1, -1, -1, BlockType(),
                   nullptr);
      return false;
    }
    return reportILFailure();
  }
  if (!Write8(*this, 0x15)) return reportILFailure();
  const unsigned long word = variable->GetVarIndex();
  // One temporary per operand as written: the elements Table[1] and
  // Table[2] of one variable take two.
  const std::string name = std::string(variable->GetText().GetString()) + "@" + std::to_string(word);
  auto mapped = m_il.ilInOutTemps.find(name);
  bool usedTemporary = false;
  std::uint32_t key = 0;
  if (mapped != m_il.ilInOutTemps.end()) {
    key = static_cast<std::uint32_t>(mapped->second);
    std::uint16_t offset = 0;
    if (!m_il.ilTemps.Find(key, offset)) return reportILFailure();
    static constexpr BYTE kRead[2] = {0x13, 0x07};
    if (!WriteByteBuffer(kRead, 2, false) || !Write32(*this, offset)) return reportILFailure();
    usedTemporary = true;
  } else {
    processILFunctionParameter(argument, nullptr, nullptr);
  }
  auto* output = DYNAMIC_DOWNCAST(EILOperand, call->GetNthILOutput(index));
  if (!call->GetNthILOutput(index) || (output && output->GetOperandType() == IL_TYPE_NONE)) {
    if (!Write8(*this, 0x01)) return reportILFailure();
    if (usedTemporary) {
      m_il.ilTemps.Free(key);
      m_il.ilInOutTemps.erase(name);
    }
    return true;
  }
  std::uint16_t offset = 0;
  if (usedTemporary) {
    m_il.ilTemps.Find(key, offset);
  } else {
    // Apart from the IL's own temporaries (their keys are below 2^24): a
    // temporary the IL allocates later under the same number would be
    // taken for this one.
    key = static_cast<std::uint32_t>((word >> 8) | (word << 24)) | kInOutTempKeyBit;
    // A key no live temporary has (another element of the variable may).
    for (std::uint16_t probe = 0; m_il.ilTemps.Find(key, probe);) ++key;
    offset = m_il.ilTemps.Allocate(key, kInOutTempType);
    if (offset > kMaxTempMemoryOffset) {
      ProcessError(true, nullptr, TOLV_TEMP_MEMORY_LIMIT_EXCEEDED, -1, -1, -1, BlockType(),
                   nullptr);
      return false;
    }
    m_il.ilInOutTemps[name] = static_cast<int>(key);
  }
  static constexpr BYTE kWrite[2] = {0x14, 0x07};
  if (!WriteByteBuffer(kWrite, 2, false) || !Write32(*this, offset)) return reportILFailure();
  return true;
}

// ---- SIZEOF, array sizes and the move-flat check -------------------------------------

namespace {

// The dimensions of a SIZEOF or array-size argument, and what sizes it.
struct SizedArgument {
  int dimensions = 0;
  WORD first = 0, second = 0;
  long long bits = 0;  // from the operand's own element size (parameters)
  CString typeName;    // a structure's type name
  CString variableName;
};

SizedArgument SizeOfArgument(EVesk_Compiler& c, EILOperand* operand) {
  SizedArgument a;
  const HVARINDEX v = operand->GetVarIndex();
  const bool isBool = static_cast<int>(operand->GetExpectedType()) == 1;
  if (SornVarIndexIsModifier(v)) {
    // A bit of a variable: one bit, whatever the variable is.
    a.bits = 1;
  } else if ((operand->GetArrayBase() && operand->GetArrayIndex()) || operand->GetStructureMember()) {
    // An element or a member: its own size, not its variable's; a row of
    // a two-dimensional array is an array of its elements.
    a.dimensions = operand->GetArrayDimensions(a.first, a.second);
    a.bits = isBool              ? 1
             : a.dimensions > 0 ? 8LL * operand->GetElementSize()
                                : 8LL * operand->GetBaseElementSize();
  } else if (SornVarIndexIsPSBRef(v) || SornVarIndexIsExtended(v)) {
    // (A parameter of many elements named whole carries its elements from
    // the reader, ParameterDimensions.)
    a.dimensions = operand->GetArrayDimensions(a.first, a.second);
    if (isBool) {
      a.bits = 1;
    } else if (operand->GetElementSize() > 0) {
      a.bits = 8LL * operand->GetElementSize();
    } else if (!SornVarIndexIsExtended(v)) {
      // A structured parameter: the size of its structure type.
      short index = 0, element = 0;
      unsigned char size = 0, kind = 0;
      unsigned char type = 0xFF;
      if (c.decodeParameterReference(v, index, element, size, kind))
        c.GetOperandTypeFromInstructionDetails(kind, index, type, &a.typeName);
    }
  } else if (const HVariableEntry* entry = c.VariableEntryOf(v)) {
    entry->GetArrayDimensions(a.dimensions, a.first, a.second);
    if (entry->m_dataTypeCode == HDT_BY_NAME)
      a.typeName = entry->m_typeName;
    else
      a.variableName = entry->GetNameWithLocalScope();
  }
  return a;
}

bool WriteSizeConstants(EVesk_Compiler& c, long long value) {
  return c.writeConstant(static_cast<std::uint64_t>(value), 4, false) &&
         c.writeConstant(1, 2, false);
}

}  // namespace

// A member chain of a parameter measures only what it names: one its host
// cannot resolve is refused as the ladder's size query refuses it
// (ParameterChainRefusal), never measured as one bit. 0 or the refusal.
static long SizedChainRefusal(EVesk_Compiler& c, EILOperand* operand) {
  const HParamStructRef* chain = operand->GetExEntry();
  if (!chain || !SornVarIndexIsExtended(operand->GetVarIndex())) return 0;
  return ParameterChainRefusal(c, *chain);
}

bool EVesk_Compiler::processILSizeOfOperand(EILOperand* operand) {
  // '_' names nothing to measure.
  if (operand->GetOperandType() == IL_TYPE_NONE)
    return reportILOperandError(operand, TOLV_MISSING_INPUT_OPERAND);
  if (const long refusal = SizedChainRefusal(*this, operand))
    return reportILOperandError(operand, refusal);
  SizedArgument a = SizeOfArgument(*this, operand);
  long long size = a.bits;
  long refusal = 0;
  if (size == 0 && measuredInstanceBits(a.typeName, size, refusal)) {
    // A function block's instance measures what its host sizes.
    if (refusal) return reportILOperandError(operand, refusal);
  } else if (size == 0 && !a.typeName.IsEmpty()) {
    if (const long typeRefusal = sizeOfTypeName(a.typeName, size))
      return reportILOperandError(operand, typeRefusal);
  } else if (size == 0) {
    ComPtr<IUnknown> symbol =
        a.variableName.IsEmpty() ? ComPtr<IUnknown>() : LookupSymbol(a.variableName);
    size = symbol ? GetSymbolBitSize(symbol.Get()) : 1;
  }
  return WriteSizeConstants(*this, MeasuredSize(size, a.dimensions, a.first, a.second)) ||
         reportILFailure();
}

bool EVesk_Compiler::processILArraySizeOperand(int id, EILOperand* operand) {
  if (const long refusal = SizedChainRefusal(*this, operand))
    return reportILOperandError(operand, refusal);
  const SizedArgument a = SizeOfArgument(*this, operand);
  return WriteSizeConstants(*this, MeasuredCount(id, a.dimensions, a.first, a.second)) ||
         reportILFailure();
}

std::uint16_t EVesk_Compiler::GetOperandSizeOnMoveFlatInstruction(HOperandDetails* details,
                                                                  EInstruction* instruction) {
  if (!instruction || instruction->GetInstructionIndex() != kIdMoveFlatToStruct || !details ||
      !logic_compiler::lexical::SameNoCase(details->GetIdentifier(), "IN"))
    return 0;
  const HInstructionDefinition* definition = SornGetInstructionDef(kIdMoveFlatToStruct);
  const HOperandDetails* out0 = definition ? definition->GetOutputOperandDetails(0) : nullptr;
  if (!out0 || !logic_compiler::lexical::SameNoCase(out0->GetIdentifier(), "Q")) return 0;
  // The report names the call's structure output, Q (its only output: the
  // box copies IN into Q).
  auto* output = DYNAMIC_DOWNCAST(EILOperand, instruction->GetNthILOutput(0));
  const int at = output ? output->GetSourcePosition() : -1;
  const CString text = output ? output->GetText() : CString();
  ProcessError(true, nullptr, TOLV_12586_TEMPORARY_CANNOT_USE_MOVE_FROM_FLAT_IN_IL, at, -1, at,
               BlockType(), output ? &text : nullptr);
  return 0;
}
