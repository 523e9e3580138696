// ebin_convertld2il_direct.cpp - EBin_CompileListWalker: the LD-to-IL
// converters of the direct shape, whose IL form needs no store afterwards:
// moves, array moves and the three-input word functions write their LD
// outputs themselves; comparisons, ranges and searches leave their result
// in the boolean accumulator, the power flow of what follows. Also the
// continuation coil and contact, which carry a rung's power flow into a
// later rung through a boolean temporary.
// Layer: library (logic_compiler), list compiler road.
#include <algorithm>
#include <initializer_list>

#include "base/ebin_compilehelper.h"
#include "listcompile/ebin_compilelistwalker.h"
#include "base/ebin_ids.h"
#include "listcompile/ebin_compilelistwalker_faults.h"

using namespace logic_compiler::list_faults;

namespace {

using logic_compiler::ebin_ids::kConvArrayMove;
using logic_compiler::ebin_ids::kConvArrayMoveB;
using logic_compiler::ebin_ids::kConvArrayMoveC;
using logic_compiler::ebin_ids::kConvArrayMoveDint;
using logic_compiler::ebin_ids::kConvCommRequest;
using logic_compiler::ebin_ids::kConvDintCompare;
using logic_compiler::ebin_ids::kConvDintCompareB;
using logic_compiler::ebin_ids::kConvDintCompareC;
using logic_compiler::ebin_ids::kConvDintCompareD;
using logic_compiler::ebin_ids::kConvDintCompareE;
using logic_compiler::ebin_ids::kConvDintCompareF;
using logic_compiler::ebin_ids::kConvDintRange;
using logic_compiler::ebin_ids::kConvIntCompare;
using logic_compiler::ebin_ids::kConvIntCompareB;
using logic_compiler::ebin_ids::kConvIntCompareC;
using logic_compiler::ebin_ids::kConvIntCompareD;
using logic_compiler::ebin_ids::kConvIntCompareE;
using logic_compiler::ebin_ids::kConvIntCompareF;
using logic_compiler::ebin_ids::kConvKvtc2ArrayMove;
using logic_compiler::ebin_ids::kConvKvtc2ArrayMoveB;
using logic_compiler::ebin_ids::kConvKvtc2ArrayMoveC;
using logic_compiler::ebin_ids::kConvKvtc2ArrayMoveDint;
using logic_compiler::ebin_ids::kConvKvtc2CommRequest;
using logic_compiler::ebin_ids::kConvKvtc2DintCompare;
using logic_compiler::ebin_ids::kConvKvtc2DintCompareB;
using logic_compiler::ebin_ids::kConvKvtc2DintCompareC;
using logic_compiler::ebin_ids::kConvKvtc2DintCompareD;
using logic_compiler::ebin_ids::kConvKvtc2DintCompareE;
using logic_compiler::ebin_ids::kConvKvtc2DintCompareF;
using logic_compiler::ebin_ids::kConvKvtc2DintRange;
using logic_compiler::ebin_ids::kConvKvtc2IntCompare;
using logic_compiler::ebin_ids::kConvKvtc2IntCompareB;
using logic_compiler::ebin_ids::kConvKvtc2IntCompareC;
using logic_compiler::ebin_ids::kConvKvtc2IntCompareD;
using logic_compiler::ebin_ids::kConvKvtc2IntCompareE;
using logic_compiler::ebin_ids::kConvKvtc2IntCompareF;
using logic_compiler::ebin_ids::kConvKvtc2Move16;
using logic_compiler::ebin_ids::kConvKvtc2Move16B;
using logic_compiler::ebin_ids::kConvKvtc2MoveBool;
using logic_compiler::ebin_ids::kConvKvtc2Range16;
using logic_compiler::ebin_ids::kConvKvtc2Range16B;
using logic_compiler::ebin_ids::kConvKvtc2Search16;
using logic_compiler::ebin_ids::kConvKvtc2Search16B;
using logic_compiler::ebin_ids::kConvKvtc2Search16C;
using logic_compiler::ebin_ids::kConvKvtc2Search16D;
using logic_compiler::ebin_ids::kConvKvtc2Search16E;
using logic_compiler::ebin_ids::kConvKvtc2Search16F;
using logic_compiler::ebin_ids::kConvKvtc2Search16G;
using logic_compiler::ebin_ids::kConvKvtc2Search16H;
using logic_compiler::ebin_ids::kConvKvtc2Search16I;
using logic_compiler::ebin_ids::kConvKvtc2Search16J;
using logic_compiler::ebin_ids::kConvKvtc2Search16K;
using logic_compiler::ebin_ids::kConvKvtc2Search16L;
using logic_compiler::ebin_ids::kConvKvtc2Search32;
using logic_compiler::ebin_ids::kConvKvtc2Search32B;
using logic_compiler::ebin_ids::kConvKvtc2Search32C;
using logic_compiler::ebin_ids::kConvKvtc2Search32D;
using logic_compiler::ebin_ids::kConvKvtc2Search32E;
using logic_compiler::ebin_ids::kConvKvtc2Search32F;
using logic_compiler::ebin_ids::kConvKvtc2Search8;
using logic_compiler::ebin_ids::kConvKvtc2Search8B;
using logic_compiler::ebin_ids::kConvKvtc2Search8C;
using logic_compiler::ebin_ids::kConvKvtc2Search8D;
using logic_compiler::ebin_ids::kConvKvtc2Search8E;
using logic_compiler::ebin_ids::kConvKvtc2Search8F;
using logic_compiler::ebin_ids::kConvKvtc2WordThreeIn;
using logic_compiler::ebin_ids::kConvKvtc2WordThreeInB;
using logic_compiler::ebin_ids::kConvMove16;
using logic_compiler::ebin_ids::kConvMove16B;
using logic_compiler::ebin_ids::kConvMoveBool;
using logic_compiler::ebin_ids::kConvMoveReal;
using logic_compiler::ebin_ids::kConvRange16;
using logic_compiler::ebin_ids::kConvRange16B;
using logic_compiler::ebin_ids::kConvRealCompare;
using logic_compiler::ebin_ids::kConvRealCompareB;
using logic_compiler::ebin_ids::kConvRealCompareC;
using logic_compiler::ebin_ids::kConvRealCompareD;
using logic_compiler::ebin_ids::kConvRealCompareE;
using logic_compiler::ebin_ids::kConvRealCompareF;
using logic_compiler::ebin_ids::kConvSearch16;
using logic_compiler::ebin_ids::kConvSearch16B;
using logic_compiler::ebin_ids::kConvSearch16C;
using logic_compiler::ebin_ids::kConvSearch16D;
using logic_compiler::ebin_ids::kConvSearch16E;
using logic_compiler::ebin_ids::kConvSearch16F;
using logic_compiler::ebin_ids::kConvSearch16G;
using logic_compiler::ebin_ids::kConvSearch16H;
using logic_compiler::ebin_ids::kConvSearch16I;
using logic_compiler::ebin_ids::kConvSearch16J;
using logic_compiler::ebin_ids::kConvSearch16K;
using logic_compiler::ebin_ids::kConvSearch16L;
using logic_compiler::ebin_ids::kConvSearch32;
using logic_compiler::ebin_ids::kConvSearch32B;
using logic_compiler::ebin_ids::kConvSearch32C;
using logic_compiler::ebin_ids::kConvSearch32D;
using logic_compiler::ebin_ids::kConvSearch32E;
using logic_compiler::ebin_ids::kConvSearch32F;
using logic_compiler::ebin_ids::kConvSearch8;
using logic_compiler::ebin_ids::kConvSearch8B;
using logic_compiler::ebin_ids::kConvSearch8C;
using logic_compiler::ebin_ids::kConvSearch8D;
using logic_compiler::ebin_ids::kConvSearch8E;
using logic_compiler::ebin_ids::kConvSearch8F;
using logic_compiler::ebin_ids::kConvWordThreeIn;
using logic_compiler::ebin_ids::kConvWordThreeInB;
using logic_compiler::ebin_ids::kIdLoad;
using logic_compiler::ebin_ids::kIdStore;

// The move and search members: the ordinary builder after the conversion
// jump (and, for a search, the load of %S7).
enum class Builder {
  kMoveReal, kMove16, kKvtc2Move16, kMoveBool, kKvtc2MoveBool,
  kSearch16, kSearch8, kSearch32, kKvtc2Search32,
};
struct BuilderForm {
  std::initializer_list<int> types;
  Builder builder;
  int search;  // LD %S7 first, no ENO reload
};
// ORDER DIRECT BUILDERS
const BuilderForm kBuilderForms[] = {
    {{kConvMoveReal}, Builder::kMoveReal, 0},  // ConvertKvtc3LDMoveRealToIlDirect
    {{kConvMove16, kConvMove16B}, Builder::kMove16, 0},  // ConvertKvtc3LDMove16ToIlDirect
    // ConvertKvtc2LDMove16ToIlDirect
    {{kConvKvtc2Move16, kConvKvtc2Move16B}, Builder::kKvtc2Move16, 0},
    {{kConvMoveBool}, Builder::kMoveBool, 0},  // ConvertKvtc3LDMoveBoolToIlDirect
    {{kConvKvtc2MoveBool}, Builder::kKvtc2MoveBool, 0},  // ConvertKvtc2LDMoveBoolToIlDirect
    // ConvertLDSearch16ToIlDirect
    {{kConvSearch16, kConvSearch16B, kConvSearch16C, kConvSearch16D, kConvSearch16E,
      kConvSearch16F, kConvSearch16G, kConvSearch16H, kConvSearch16I, kConvSearch16J,
      kConvSearch16K, kConvSearch16L, kConvKvtc2Search16, kConvKvtc2Search16B, kConvKvtc2Search16C,
      kConvKvtc2Search16D, kConvKvtc2Search16E, kConvKvtc2Search16F, kConvKvtc2Search16G,
      kConvKvtc2Search16H, kConvKvtc2Search16I, kConvKvtc2Search16J, kConvKvtc2Search16K,
      kConvKvtc2Search16L}, Builder::kSearch16, 1},
    // ConvertLDSearch8ToIlDirect
    {{kConvSearch8, kConvSearch8B, kConvSearch8C, kConvSearch8D, kConvSearch8E, kConvSearch8F,
      kConvKvtc2Search8, kConvKvtc2Search8B, kConvKvtc2Search8C, kConvKvtc2Search8D,
      kConvKvtc2Search8E, kConvKvtc2Search8F}, Builder::kSearch8, 1},
    // ConvertKvtc3LDSearch32ToIlDirect
    {{kConvSearch32, kConvSearch32B, kConvSearch32C, kConvSearch32D, kConvSearch32E,
      kConvSearch32F}, Builder::kSearch32, 1},
    // ConvertKvtc2LDSearch32...
    {{kConvKvtc2Search32, kConvKvtc2Search32B, kConvKvtc2Search32C, kConvKvtc2Search32D,
      kConvKvtc2Search32E, kConvKvtc2Search32F}, Builder::kKvtc2Search32, 1},
};

using Inputs = Ld2IlInputs;

// The LD output an operand-filling member fetches after its inputs.
enum class Output { kNone, kWordInOp3, kWordInOp5, kDintInOp5 };

// Sizes an operand-filling member gives its operands after the fetch, as
// the ladder builders of the same instructions do, so that the header's
// highest references cover what the code addresses: an array move's source
// and destination cover its length, a communication request's status
// takes two words, the words a function of three inputs takes or writes
// by the box's length (its set's in_bylen and out_bylen) cover the length.
enum class Sizes { kAsFetched, kArrayMove, kCommRequest, kByLength };

struct FillForm {
  std::initializer_list<int> types;
  Inputs inputs;
  Output output;
  int functionCount;  // 0: count
  int count;
  int enoReload;
  int jump;           // the member emits its conversion jump itself
  int loadAfter;      // LD %S7 after the operands (the comparisons)
  Sizes sizes = Sizes::kAsFetched;
};
// ORDER DIRECT FILL
const FillForm kFillForms[] = {
    // ConvertLDRelationalIntToILDirect
    {{kConvIntCompare, kConvIntCompareB, kConvIntCompareC, kConvIntCompareD, kConvIntCompareE,
      kConvIntCompareF, kConvKvtc2IntCompare, kConvKvtc2IntCompareB, kConvKvtc2IntCompareC,
      kConvKvtc2IntCompareD, kConvKvtc2IntCompareE, kConvKvtc2IntCompareF},
     Inputs::kTwoWords, Output::kNone, 0, 2, 0, 1, 1},
    // ConvertKvtc2LDRelationalDintToILDirect
    {{kConvKvtc2DintCompare, kConvKvtc2DintCompareB, kConvKvtc2DintCompareC,
      kConvKvtc2DintCompareD, kConvKvtc2DintCompareE, kConvKvtc2DintCompareF},
     Inputs::kTwoWhole4, Output::kNone, 0, 2, 0, 1, 1},
    // ConvertKvtc3LDRelationalDintToILDirect
    {{kConvDintCompare, kConvDintCompareB, kConvDintCompareC, kConvDintCompareD, kConvDintCompareE,
      kConvDintCompareF}, Inputs::kDintLoLo, Output::kNone, 0, 4, 0, 1, 1},
    // ConvertKvtc3LDRelationalRealToILDirect
    {{kConvRealCompare, kConvRealCompareB, kConvRealCompareC, kConvRealCompareD, kConvRealCompareE,
      kConvRealCompareF}, Inputs::kRealLoHi, Output::kNone, 0, 4, 0, 1, 1},
    // ConvertLDRange16ToILDirect
    {{kConvRange16, kConvRange16B, kConvKvtc2Range16, kConvKvtc2Range16B},
     Inputs::kThreeWords, Output::kNone, 1, 3, 0, 1, 0},
    // ConvertKvtc2LDRangeDintToILDirect
    {{kConvKvtc2DintRange}, Inputs::kThreeWhole4, Output::kNone, 1, 3, 0, 1, 0},
    // ConvertKvtc3LDRangeDintToILDirect
    {{kConvDintRange}, Inputs::kDintRange, Output::kNone, 1, 6, 0, 1, 0},
    // ConvertKvtc3LDWord3In1OutToILDirect, ConvertKvtc2LDWord3In1OutToILDirect
    {{kConvWordThreeIn, kConvWordThreeInB, kConvKvtc2WordThreeIn, kConvKvtc2WordThreeInB},
     Inputs::kThreeWords, Output::kWordInOp3, 1, 4, 0, 1, 0, Sizes::kByLength},
    // ConvertKvtc3LDArrayMove8or16ToILDirect, ConvertKvtc2LDArrayMove8or16ToILDirect
    {{kConvArrayMove, kConvArrayMoveB, kConvArrayMoveC, kConvKvtc2ArrayMove, kConvKvtc2ArrayMoveB,
      kConvKvtc2ArrayMoveC}, Inputs::kFiveWords, Output::kWordInOp5, 1, 6, 1, 1, 0,
     Sizes::kArrayMove},
    // ConvertKvtc3LDArrayMoveDintToILDirect, ConvertKvtc2LDArrayMoveDintToILDirect
    {{kConvArrayMoveDint, kConvKvtc2ArrayMoveDint},
     Inputs::kDintAndFourWords, Output::kDintInOp5, 1, 6, 1, 1, 0, Sizes::kArrayMove},
    // ConvertLDCommunicationRequestToIL: skipped by a conversion jump when
    // its flow is off, as the service request is
    {{kConvCommRequest, kConvKvtc2CommRequest}, Inputs::kThreeWords, Output::kNone, 1, 3, 0, 1, 0,
     Sizes::kCommRequest},
};

}  // namespace

#define STEP(cond)                                    \
  do {                                                \
    if (!(cond)) return ConversionError(kStepFailed); \
  } while (0)

int EBin_CompileListWalker::ConvertLdToIlDirect(int type, int& found) {
  found = 0;
  for (const auto& f : kBuilderForms) {
    if (std::find(f.types.begin(), f.types.end(), type) == f.types.end()) continue;
    found = 1;
    STEP(CreateConversionJMPCNHere());
    if (f.search) STEP(CreateIlLdAlwaysOn());
    int ok = 0;
    switch (f.builder) {
      case Builder::kMoveReal:
        ok = Move32Form(1);
        break;
      case Builder::kMove16:
      case Builder::kKvtc2Move16:
        // The builder that compiles the move in an IL block, by its rule or
        // complex type: its operands have the layout of the rule of the code
        // they are written under (a move whose code takes its length as a
        // word operand, three word operands), and the block's IL text, the
        // same move, compiles to the same bytes.
        ok = CurrentComplexType() == COMPLEX_SIMPLE ? CreateProxyForSimpleType()
                                                    : CreateProxyForComplexType();
        break;
      case Builder::kMoveBool:
        ok = LdMoveBoolForm(0);
        break;
      case Builder::kKvtc2MoveBool:
        ok = LdMoveBoolForm(1);
        break;
      case Builder::kSearch16:
        ok = LdSearchForm(0);
        break;
      case Builder::kSearch8:
        ok = LdSearchForm(1);
        break;
      case Builder::kSearch32:
        ok = CreateProxyForDintSearchForm(0);
        break;
      case Builder::kKvtc2Search32:
        ok = CreateProxyForDintSearchForm(0);
        break;
    }
    STEP(ok);
    // A search leaves its result in the boolean accumulator.
    if (!f.search) STEP(AddLoadEnoIfNecessary());
    return 1;
  }

  for (const auto& f : kFillForms) {
    if (std::find(f.types.begin(), f.types.end(), type) == f.types.end()) continue;
    found = 1;
    if (!Proxy()) return ConversionError(kNoProxy);
    if (f.jump) STEP(CreateConversionJMPCNHere());
    if (!f.loadAfter) STEP(CreateIlLdAlwaysOn());
    STEP(FetchLd2IlInputs(f.inputs));
    switch (f.output) {
      case Output::kNone:
        break;
      case Output::kWordInOp3:
        STEP(GetNthOutputWordAddressOperandProxy(0, 2, Slot(3)));
        break;
      case Output::kWordInOp5:
      case Output::kDintInOp5:
        STEP(GetNthOutputWordAddressOperandProxy(0, f.output == Output::kDintInOp5 ? 4 : 2,
                                                 Slot(5)));
        break;
    }
    switch (f.sizes) {
      case Sizes::kAsFetched:
        break;
      case Sizes::kArrayMove:
        STEP(SizeArrayMoveOperands());
        break;
      case Sizes::kCommRequest:
        STEP(SetOperandSize(Slot(2), kCommunicationStatusSize));
        break;
      case Sizes::kByLength:
        STEP(SizeThreeInputFunctionByLength());
        break;
    }
    const auto count = static_cast<unsigned char>(f.count);
    STEP(f.functionCount ? SetNumberOfFunctionOperands(Proxy(), count)
                         : SetNumberOfOperands(Proxy(), count));
    if (f.loadAfter) STEP(CreateIlLdAlwaysOn());
    STEP(PassOffTheInstructionProxy(Proxy(), 0));
    if (f.enoReload) STEP(AddLoadEnoIfNecessary());
    return 1;
  }
  return 0;
}

// The first input and the output of a function of three word inputs (op0
// and op3) cover twice the box's length (input 2) in bytes where the set
// sizes them by it, as the ladder builder of the box (a masked bit
// operation) sizes them.
int EBin_CompileListWalker::SizeThreeInputFunctionByLength() {
  const HInstructionDefinition* def = Proxy() ? Proxy()->definition : nullptr;
  if (!def) return ConversionError(kNoProxy);
  constexpr int kLengthInput = 2;
  if (def->GetZeroBasedIndexOfInputLengthOperand() != kLengthInput) return 1;
  const HOperandDetails* in = def->GetInputOperandDetails(0);
  const HOperandDetails* out = def->GetOutputOperandDetails(0);
  if (in && in->ArrayLengthCheckBasedOnLen())
    STEP(SetByteSizeOperandOneTwiceValueOperandTwo(Slot(0), Slot(kLengthInput)));
  if (out && out->ArrayLengthCheckBasedOnLen())
    STEP(SetByteSizeOperandOneTwiceValueOperandTwo(Slot(3), Slot(kLengthInput)));
  return 1;
}

// ---- continuation coil and contact --------------------------------------------------------

// Operand 0 becomes the continuation temporary (the record's other fields
// keep their values); the proxy becomes id with one operand.
int EBin_CompileListWalker::ContinuationThroughTemp(MoxInstrId id) {
  if (!Proxy() || !Helper() || !Slot(0) || !WeHaveValidTempConversionRegions())
    return ConversionError(kNotSetUp);
  Slot(0)->kind = PROXY_OP_BOOL;
  Slot(0)->area = m_conversion.eTempArea;
  Slot(0)->value = static_cast<WORD>(m_conversion.wTempBase + m_conversion.wTempLastIndex);
  STEP(Helper()->SetThisInstructionProxyForThisId(id, Proxy()));
  STEP(SetNumberOfOperands(Proxy(), 1));
  STEP(PassOffTheInstructionProxy(Proxy(), 0));
  return 1;
}

int EBin_CompileListWalker::CreateByProxyConversionContinuationCoil() {
  return ContinuationThroughTemp(kIdStore);
}

int EBin_CompileListWalker::CreateByProxyConversionContinuationContact() {
  return ContinuationThroughTemp(kIdLoad);
}

#undef STEP
