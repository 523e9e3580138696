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

namespace {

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
    {{83}, Builder::kMoveReal, 0},        // ConvertKvtc3LDMoveRealToIlDirect
    {{82, 84}, Builder::kMove16, 0},      // ConvertKvtc3LDMove16ToIlDirect
    {{245, 247}, Builder::kKvtc2Move16, 0},  // ConvertKvtc2LDMove16ToIlDirect
    {{85}, Builder::kMoveBool, 0},        // ConvertKvtc3LDMoveBoolToIlDirect
    {{248}, Builder::kKvtc2MoveBool, 0},  // ConvertKvtc2LDMoveBoolToIlDirect
    // ConvertLDSearch16ToIlDirect
    {{26, 27, 30, 31, 34, 35, 38, 39, 42, 43, 46, 47, 190, 191, 194, 195, 198, 199, 202, 203,
      206, 207, 210, 211},
     Builder::kSearch16, 1},
    // ConvertLDSearch8ToIlDirect
    {{29, 33, 37, 41, 45, 49, 193, 197, 201, 205, 209, 213}, Builder::kSearch8, 1},
    {{28, 32, 36, 40, 44, 48}, Builder::kSearch32, 1},  // ConvertKvtc3LDSearch32ToIlDirect
    {{192, 196, 200, 204, 208, 212}, Builder::kKvtc2Search32, 1},  // ConvertKvtc2LDSearch32...
};

using Inputs = Ld2IlInputs;

// The LD output an operand-filling member fetches after its inputs.
enum class Output { kNone, kWordInOp3, kWordInOp5, kDintInOp5 };

struct FillForm {
  std::initializer_list<int> types;
  Inputs inputs;
  Output output;
  int functionCount;  // 0: count
  int count;
  int enoReload;
  int jump;           // the member emits its conversion jump itself
  int loadAfter;      // LD %S7 after the operands (the comparisons)
};
// ORDER DIRECT FILL
const FillForm kFillForms[] = {
    // ConvertLDRelationalIntToILDirect
    {{77, 92, 97, 110, 113, 118, 240, 256, 261, 275, 278, 283}, Inputs::kTwoWords, Output::kNone,
     0, 2, 0, 1, 1},
    // ConvertKvtc2LDRelationalDintToILDirect
    {{241, 257, 262, 276, 279, 284}, Inputs::kTwoWhole4, Output::kNone, 0, 2, 0, 1, 1},
    // ConvertKvtc3LDRelationalDintToILDirect
    {{78, 93, 98, 111, 114, 119}, Inputs::kDintLoLo, Output::kNone, 0, 4, 0, 1, 1},
    // ConvertKvtc3LDRelationalRealToILDirect
    {{76, 91, 96, 109, 112, 117}, Inputs::kRealLoHi, Output::kNone, 0, 4, 0, 1, 1},
    // ConvertLDRange16ToILDirect
    {{57, 58, 220, 221}, Inputs::kThreeWords, Output::kNone, 1, 3, 0, 1, 0},
    // ConvertKvtc2LDRangeDintToILDirect
    {{222}, Inputs::kThreeWhole4, Output::kNone, 1, 3, 0, 1, 0},
    // ConvertKvtc3LDRangeDintToILDirect
    {{59}, Inputs::kDintRange, Output::kNone, 1, 6, 0, 1, 0},
    // ConvertKvtc3LDWord3In1OutToILDirect, ConvertKvtc2LDWord3In1OutToILDirect
    {{51, 52, 214, 215}, Inputs::kThreeWords, Output::kWordInOp3, 1, 4, 0, 1, 0},
    // ConvertKvtc3LDArrayMove8or16ToILDirect, ConvertKvtc2LDArrayMove8or16ToILDirect
    {{151, 152, 154, 315, 316, 318}, Inputs::kFiveWords, Output::kWordInOp5, 1, 6, 1, 1, 0},
    // ConvertKvtc3LDArrayMoveDintToILDirect, ConvertKvtc2LDArrayMoveDintToILDirect
    {{153, 317}, Inputs::kDintAndFourWords, Output::kDintInOp5, 1, 6, 1, 1, 0},
    // ConvertLDCommunicationRequestToIL: skipped by a conversion jump when
    // its flow is off, as the service request is
    {{134, 299}, Inputs::kThreeWords, Output::kNone, 1, 3, 0, 1, 0},
};

}  // namespace

#define STEP(cond)                                 \
  do {                                             \
    if (!(cond)) return ConversionError(__LINE__); \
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
        ok = CreateProxyForMoveReal();
        break;
      case Builder::kMove16:
        ok = CreateProxyForMove16();
        break;
      case Builder::kKvtc2Move16:
        ok = CreateProxyForKvtc2Move16();
        break;
      case Builder::kMoveBool:
        ok = CreateProxyForLdMoveBool();
        break;
      case Builder::kKvtc2MoveBool:
        ok = CreateProxyForKvtc2LdMoveBool();
        break;
      case Builder::kSearch16:
        ok = CreateProxyForNormalSearch16();
        break;
      case Builder::kSearch8:
        ok = CreateProxyForNormalSearch8();
        break;
      case Builder::kSearch32:
        ok = CreateProxyForLdDintSearch();
        break;
      case Builder::kKvtc2Search32:
        ok = CreateProxyForKvtc2LdDintSearch();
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
    if (!m_pProxy) return ConversionError(__LINE__);
    if (f.jump) STEP(CreateConversionJMPCNHere());
    if (!f.loadAfter) STEP(CreateIlLdAlwaysOn());
    STEP(FetchLd2IlInputs(f.inputs));
    switch (f.output) {
      case Output::kNone:
        break;
      case Output::kWordInOp3:
        STEP(GetNthOutputWordAddressOperandProxy(0, 2, m_pSlot[3]));
        break;
      case Output::kWordInOp5:
      case Output::kDintInOp5:
        STEP(GetNthOutputWordAddressOperandProxy(0, f.output == Output::kDintInOp5 ? 4 : 2,
                                                 m_pSlot[5]));
        break;
    }
    const auto count = static_cast<unsigned char>(f.count);
    STEP(f.functionCount ? SetNumberOfFunctionOperands(m_pProxy, count)
                         : SetNumberOfOperands(m_pProxy, count));
    if (f.loadAfter) STEP(CreateIlLdAlwaysOn());
    STEP(PassOffTheInstructionProxy(m_pProxy, 0));
    if (f.enoReload) STEP(AddLoadEnoIfNecessary());
    return 1;
  }
  return 0;
}

// ---- continuation coil and contact --------------------------------------------------------

// Operand 0 becomes the continuation temporary (the record's other fields
// keep their values); the proxy becomes id with one operand.
int EBin_CompileListWalker::ContinuationThroughTemp(MoxInstrId id) {
  if (!m_pProxy || !m_pHelper || !m_pSlot[0] || !WeHaveValidTempConversionRegions())
    return ConversionError(__LINE__);
  m_pSlot[0]->kind = PROXY_OP_BOOL;
  m_pSlot[0]->area = m_eTempArea;
  m_pSlot[0]->value = static_cast<WORD>(m_wTempBase + m_wTempLastIndex);
  STEP(m_pHelper->SetThisInstructionProxyForThisId(id, m_pProxy));
  STEP(SetNumberOfOperands(m_pProxy, 1));
  STEP(PassOffTheInstructionProxy(m_pProxy, 0));
  return 1;
}

int EBin_CompileListWalker::CreateByProxyConversionContinuationCoil() {
  return ContinuationThroughTemp(kIdStore);
}

int EBin_CompileListWalker::CreateByProxyConversionContinuationContact() {
  return ContinuationThroughTemp(kIdLoad);
}

#undef STEP
