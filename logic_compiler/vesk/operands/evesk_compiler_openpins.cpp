// logic_compiler (library): EVesk_Compiler, the pins left open: a box's
// pin with no cell on the ladder, an IL call's argument '-' or '_' and an
// output an IL call does not give. One rule for both roads: by the box's
// rows (optional pins), its own family rules (timers, drums, records) or
// the called block's header, the pin is written as no operand (01), is no
// pin at all, or is refused naming it (13050 an input, 13052 an output,
// 13062 a power-flow input).
#include <string>

#include "base/ebin_ids.h"
#include "matrix/ebin_compilematrixwalker.h"
#include "sorn/instructionset.h"
#include "sorn/tolv_errors.h"
#include "vesk/evesk_compiler.h"
#include "vesk/evesk_compiler_internal.h"
#include "vesk/report/evesk_report_helpers.h"

using logic_compiler::ebin_ids::IsInstanceTimerCounter;
using logic_compiler::ebin_ids::IsParameterizedBlockCall;
using logic_compiler::ebin_ids::kIdBlockCall;
using logic_compiler::ebin_ids::kIdBlockCallInOut;
using logic_compiler::ebin_ids::kIdDoIo;
using logic_compiler::ebin_ids::kIdDrum;
using logic_compiler::ebin_ids::kIdFor;
using logic_compiler::ebin_ids::kIdSequenceRecord;

namespace {

// The block type of an external C block in a block header.
constexpr int kExternalCBlockType = 3;

bool InRange(int v, int lo, int hi) { return v >= lo && v <= hi; }

// Whether an unwired input i of n is allowed (0x01) by the box's own
// rules; final tells that the instance boxes' rule does not follow.
bool OpenInputAllowed(MoxInstrId id, int i, int n, bool& final) {
  final = false;
  if (id == kIdDoIo || id == kIdFor || IsInstanceTimerCounter(id)) return i == n - 1;
  if (id == kIdSequenceRecord) return i == n - 2 || i == n - 3;
  if (id == kIdDrum) return i != 3;
  final = true;
  if (InRange(id, 604, 607) || id == 614) return i == n - 2 || i == n - 3;
  if (InRange(id, 608, 610)) return i == n - 3 || i == n - 4;
  if (InRange(id, 611, 613)) return i == n - 2 || i == n - 3 || i == n - 4;
  if (id == 720) return i == 0 || i == 1;
  final = false;
  return false;
}

// A called block's side, by the parameter identifier X<n> or Y<n>.
EVesk_Compiler::OpenPin CalledSide(EVesk_Compiler& c, bool input, const char* identifier) {
  EVesk_Compiler::OpenPin pin;
  CString name;
  const int type = c.calledParameterType(identifier, &name);
  if (type == DT_NO_FLOW) {
    pin.form = EVesk_Compiler::OpenPin::kNothing;
    return pin;
  }
  // An external C block takes its parameters as it likes.
  pin.form = c.calledBlockType() == kExternalCBlockType ? EVesk_Compiler::OpenPin::kNoOperand
                                                        : EVesk_Compiler::OpenPin::kRefused;
  pin.code = input ? TOLV_MISSING_INPUT_OPERAND : TOLV_MISSING_OR_INVALID_OPERAND;
  pin.pin =
      !name.IsEmpty() ? std::string(name.GetString()) : std::string(identifier ? identifier : "");
  return pin;
}

// The called block's header as a rung's walker reads it: the ladder's own
// walker, or one made for an IL call, which has none.
template <class Ask>
auto AskCalledHeader(EVesk_Compiler& c, Ask ask) {
  if (EBin_CompileMatrixWalker* walker = c.MatrixWalker()) return ask(*walker);
  tagProxyFillPtrs fill = logic_compiler::vesk::ProxyFillOf(c.coordinator());
  EBin_CompileMatrixWalker walker(&fill);
  return ask(walker);
}

}  // namespace

int EVesk_Compiler::calledBlockType() {
  if (CalledBlockIndex() < 0) return 0;
  return AskCalledHeader(
      *this, [&](EBin_CompileMatrixWalker& w) { return w.getBlockType(CalledBlockIndex()); });
}

int EVesk_Compiler::calledBlockParameterCount() {
  if (CalledBlockIndex() < 0) return 0;
  return AskCalledHeader(*this, [&](EBin_CompileMatrixWalker& w) {
    short count = 0;
    w.IsBlockScheduled(CalledBlockIndex(), count);
    return static_cast<int>(count);
  });
}

EVesk_Compiler::OpenPin EVesk_Compiler::openCalledBlockPin(bool input, int n) {
  const std::string identifier = (input ? "X" : "Y") + std::to_string(n + 1);
  return CalledSide(*this, input, identifier.c_str());
}

EVesk_Compiler::OpenPin EVesk_Compiler::openInputPin(MoxInstrId id,
                                                     const HInstructionDefinition* def,
                                                     const HOperandDetails* details, int i, int n,
                                                     int type) {
  OpenPin pin;
  pin.code = TOLV_MISSING_INPUT_OPERAND;
  // A call of a parameterised block: the called block decides.
  if (IsParameterizedBlockCall(id) && details)
    return CalledSide(*this, true, details->GetIdentifier());
  CString name;
  // A power-flow input takes 01 when it may stay open.
  if (type == DT_FLOW) {
    pin.form = details && details->IsRequired() ? OpenPin::kRefused : OpenPin::kNoOperand;
    pin.code = TOLV_OPERAND_MUST_BE_FLOW;
  } else {
    bool final = false;
    bool allowed = OpenInputAllowed(id, i, n, final);
    if (!final && def && def->NeedsInstanceStructure())
      allowed = !(details && details->IsRequired() == 1);
    if (id == kIdBlockCallInOut || id == kIdBlockCall) {
      // A pin the set types by the called block is the block's parameter:
      // one the block does not have takes nothing.
      if (details && type == DT_FROM_CALLED_BLOCK)
        type = calledParameterType(details->GetIdentifier(), &name);
      if (details && type == DT_NO_FLOW) {
        pin.form = OpenPin::kNothing;
        return pin;
      }
      allowed = def && def->IsThisInputOperandOptional(i) != 0;
    }
    pin.form = allowed ? OpenPin::kNoOperand : OpenPin::kRefused;
  }
  // Named by the called block's parameter, the pin's formal name, else its
  // place among the box's drawn inputs.
  int place = 1;
  for (int k = 0; def && k < i; ++k)
    if (const HOperandDetails* d = def->GetInputOperandDetails(k); !(d && d->IsVirtual())) ++place;
  pin.pin = !name.IsEmpty() ? std::string(name.GetString())
                            : logic_compiler::vesk::BoxPinName(def, details, false, place);
  return pin;
}

EVesk_Compiler::OpenPin EVesk_Compiler::openOutputPin(MoxInstrId id,
                                                      const HInstructionDefinition* def,
                                                      const HOperandDetails* details, int k,
                                                      bool needsInstance) {
  OpenPin pin;
  pin.code = TOLV_MISSING_OR_INVALID_OPERAND;
  if (!details) {
    pin.pin = logic_compiler::vesk::BoxPinName(def, details, true, k + 1);
    return pin;
  }
  const int type = static_cast<int>(details->GetDataType());
  CString name;
  bool error = true;
  const bool blockCall = id == kIdBlockCallInOut || id == kIdBlockCall;
  if (details->IsRequired() == 1 && !blockCall) {
    error = true;
  } else if (IsParameterizedBlockCall(id)) {
    return CalledSide(*this, false, details->GetIdentifier());
  } else if (blockCall) {
    // A side the called block does not have takes nothing; an open one it
    // has is named by the block's own parameter name.
    int resolved = type;
    if (type == DT_FROM_CALLED_BLOCK)
      resolved = static_cast<int>(calledParameterType(details->GetIdentifier(), &name));
    if (resolved == DT_NO_FLOW) {
      pin.form = OpenPin::kNothing;
      return pin;
    }
    error = details->IsRequired() == 1 || id == kIdBlockCall;
  } else if (IsInstanceTimerCounter(id) || id == kIdDrum) {
    error = false;
  } else if (InRange(id, 604, 614)) {
    error = std::string(details->GetIdentifier()) != "OV";
  } else if (needsInstance || isLeadingInputFunction(id)) {
    error = false;
  } else {
    error = !(type == DT_FLOW || type == DT_NO_FLOW);
  }
  // The output side of an in/out pair left open: its input writes back
  // nothing (01 there), the output takes no byte of its own.
  pin.form = error                   ? OpenPin::kRefused
             : details->IsVarInOut() ? OpenPin::kNothing
                                     : OpenPin::kNoOperand;
  pin.pin = !name.IsEmpty() ? std::string(name.GetString()) : std::string(details->GetIdentifier());
  return pin;
}
