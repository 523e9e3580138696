// ebin_convertld2il_stores.cpp - EBin_CompileListWalker: what the LD-to-IL
// converters share (the IL stores from the integer accumulator, the ENO
// reload after a converted box) and the converters of the direct-store
// shape: an LD function whose IL form leaves its result in the integer
// accumulator, from where a store copies it to the LD output (casts and
// the one- and two-input word, integer, DINT and REAL functions).
// Layer: library (logic_compiler), list compiler road.
#include <algorithm>
#include <initializer_list>

#include "base/ebin_compilehelper.h"
#include "base/ebin_ids.h"
#include "codegen/ebin_compiler.h"
#include "data/blockdoc.h"
#include "listcompile/ebin_compilelistwalker.h"
#include "listcompile/ebin_compilelistwalker_faults.h"

using namespace logic_compiler::list_faults;

namespace {

using logic_compiler::listwalk::kHintMinorBoolLast;
using logic_compiler::ebin_ids::kConvCast16ToReal;
using logic_compiler::ebin_ids::kConvCast16ToRealB;
using logic_compiler::ebin_ids::kConvCast16ToRealC;
using logic_compiler::ebin_ids::kConvCastDintToReal;
using logic_compiler::ebin_ids::kConvCastIntToWord;
using logic_compiler::ebin_ids::kConvCastRealToDint;
using logic_compiler::ebin_ids::kConvCastRealToDintB;
using logic_compiler::ebin_ids::kConvCastRealToInt;
using logic_compiler::ebin_ids::kConvCastRealToIntB;
using logic_compiler::ebin_ids::kConvCastRealToWord;
using logic_compiler::ebin_ids::kConvCastWordToInt;
using logic_compiler::ebin_ids::kConvDintOneInOneOut;
using logic_compiler::ebin_ids::kConvDintTwoInOneOutLoHi;
using logic_compiler::ebin_ids::kConvDintTwoInOneOutLoHiB;
using logic_compiler::ebin_ids::kConvDintTwoInOneOutLoHiC;
using logic_compiler::ebin_ids::kConvDintTwoInOneOutLoLo;
using logic_compiler::ebin_ids::kConvDintTwoInOneOutLoLoB;
using logic_compiler::ebin_ids::kConvIntOneInOneOut;
using logic_compiler::ebin_ids::kConvIntTwoInOneOut;
using logic_compiler::ebin_ids::kConvIntTwoInOneOutB;
using logic_compiler::ebin_ids::kConvIntTwoInOneOutC;
using logic_compiler::ebin_ids::kConvIntTwoInOneOutD;
using logic_compiler::ebin_ids::kConvIntTwoInOneOutE;
using logic_compiler::ebin_ids::kConvIntTwoInOneOutF;
using logic_compiler::ebin_ids::kConvKvtc2CastIntToWord;
using logic_compiler::ebin_ids::kConvKvtc2CastWordToInt;
using logic_compiler::ebin_ids::kConvKvtc2DintOneInOneOut;
using logic_compiler::ebin_ids::kConvKvtc2DintTwoInOneOut;
using logic_compiler::ebin_ids::kConvKvtc2DintTwoInOneOutB;
using logic_compiler::ebin_ids::kConvKvtc2DintTwoInOneOutC;
using logic_compiler::ebin_ids::kConvKvtc2DintTwoInOneOutD;
using logic_compiler::ebin_ids::kConvKvtc2DintTwoInOneOutE;
using logic_compiler::ebin_ids::kConvKvtc2IntOneInOneOut;
using logic_compiler::ebin_ids::kConvKvtc2IntTwoInOneOut;
using logic_compiler::ebin_ids::kConvKvtc2IntTwoInOneOutB;
using logic_compiler::ebin_ids::kConvKvtc2IntTwoInOneOutC;
using logic_compiler::ebin_ids::kConvKvtc2IntTwoInOneOutD;
using logic_compiler::ebin_ids::kConvKvtc2IntTwoInOneOutE;
using logic_compiler::ebin_ids::kConvKvtc2IntTwoInOneOutF;
using logic_compiler::ebin_ids::kConvKvtc2WordOneInOneOut;
using logic_compiler::ebin_ids::kConvKvtc2WordTwoInOneOut;
using logic_compiler::ebin_ids::kConvKvtc2WordTwoInOneOutB;
using logic_compiler::ebin_ids::kConvKvtc2WordTwoInOneOutC;
using logic_compiler::ebin_ids::kConvRealOneInOneOut;
using logic_compiler::ebin_ids::kConvRealOneInOneOutB;
using logic_compiler::ebin_ids::kConvRealOneInOneOutC;
using logic_compiler::ebin_ids::kConvRealOneInOneOutD;
using logic_compiler::ebin_ids::kConvRealOneInOneOutE;
using logic_compiler::ebin_ids::kConvRealOneInOneOutF;
using logic_compiler::ebin_ids::kConvRealOneInOneOutG;
using logic_compiler::ebin_ids::kConvRealOneInOneOutH;
using logic_compiler::ebin_ids::kConvRealOneInOneOutI;
using logic_compiler::ebin_ids::kConvRealOneInOneOutJ;
using logic_compiler::ebin_ids::kConvRealOneInOneOutK;
using logic_compiler::ebin_ids::kConvRealOneInOneOutL;
using logic_compiler::ebin_ids::kConvRealTwoInOneOut;
using logic_compiler::ebin_ids::kConvRealTwoInOneOutB;
using logic_compiler::ebin_ids::kConvRealTwoInOneOutC;
using logic_compiler::ebin_ids::kConvRealTwoInOneOutD;
using logic_compiler::ebin_ids::kConvRealTwoInOneOutE;
using logic_compiler::ebin_ids::kConvWordOneInOneOut;
using logic_compiler::ebin_ids::kConvWordTwoInOneOut;
using logic_compiler::ebin_ids::kConvWordTwoInOneOutB;
using logic_compiler::ebin_ids::kConvWordTwoInOneOutC;

// The moves a store is written with: word, DINT and REAL data; integers.
using logic_compiler::ebin_ids::kIdMoveWord;
using logic_compiler::ebin_ids::kIdMoveInteger;
// Values of the DINT and REAL store hints.
constexpr WORD kHintValueStoreDint = 206, kHintValueStoreReal = 207;
// Instruction ids the ENO reload looks at.
using logic_compiler::ebin_ids::kIdJump;
using logic_compiler::ebin_ids::kIdJumpN;
using logic_compiler::ebin_ids::kIdReset;
using logic_compiler::ebin_ids::kIdSet;
using logic_compiler::ebin_ids::kIdStore;
using logic_compiler::ebin_ids::kIdStoreFalling;
using logic_compiler::ebin_ids::kIdStoreNot;
using logic_compiler::ebin_ids::kIdStoreRising;
// AddLoadEnoIfNecessary matches these ids by name. An instruction listed neither here nor as a
// jump is judged by its accumulator effect instead.
constexpr MoxInstrId kCoilIds[] = {kIdStore, kIdStoreNot,     kIdSet,
                                   kIdReset, kIdStoreRising, kIdStoreFalling};
using logic_compiler::format::TakesBooleanAccumulator;

using Inputs = Ld2IlInputs;

// The store that copies the accumulator to the parked output.
enum class Store { kWord3, kWord2, kInt3, kInt2, kDint3, kReal3, kDint2, kWordOwn, kIntOwn };

// One member of the direct-store shape.
struct DirectStoreForm {
  // The conversion types that select this row. Adding a type here is enough to route it through
  // ConvertLdToIlDirectStore, but it should stand in one row only, because the search keeps the
  // last match.
  std::initializer_list<int> types;
  // The layout FetchLd2IlInputs uses to fill the records from 0 upwards. It fixes how many records
  // are taken, so count and result have to follow it.
  Inputs inputs;
  // In bytes: 2 for word and integer results, 4 for DINT and REAL. The same figure sizes the
  // accumulator record, while the width of the final move comes from the store member, so the two
  // must agree.
  unsigned short outSize;  // out 0 fetched with this size
  // It must lie outside the records that count covers, or an input or the accumulator record would
  // overwrite the output before the store reads it. With count 3 the records 0 to 2 are taken, so
  // 3 and 5 are both free; with count 5 only 5 and above are.
  int parked;              // the scratch record of the output
  // Nonzero sets the count through SetNumberOfFunctionOperands. In the table the rows with 0 are
  // the ones with five operands.
  int functionCount;       // 0: count (SetNumberOfOperands) of `count`
  // The input records plus one for the accumulator: kOneWord gives 1 + 1 = 2, kSplitReal 2 + 1 =
  // 3, kDintLoHi 4 + 1 = 5.
  int count;
  // In each row this is count - 1, the record directly behind the inputs.
  int result;              // the record that becomes the accumulator
  // The digit names the generation whose store is used. The two Own values leave that choice to
  // Generation2() at conversion time, since their rows list conversion types of both generations.
  Store store;
  // When 0, the converter ends with the store and does not look at what follows the box.
  int enoReload;
};

// ORDER DIRECT STORE: the members and their conversion types.
const DirectStoreForm kDirectStore[] = {
    // ConvertLDCast16BitsToRealToILDirectStore
    {{kConvCast16ToReal, kConvCast16ToRealB, kConvCast16ToRealC},
     Inputs::kOneWord, 4, 5, 1, 2, 1, Store::kReal3, 1},
    // ConvertLDCastDintToRealToILDirectStore
    {{kConvCastDintToReal}, Inputs::kSplitDint, 4, 5, 1, 3, 2, Store::kReal3, 1},
    // ConvertLDCastRealToDintToILDirectStore
    {{kConvCastRealToDint, kConvCastRealToDintB},
     Inputs::kSplitReal, 4, 5, 1, 3, 2, Store::kDint3, 1},
    // ConvertLDCastRealToIntToILDirectStore
    {{kConvCastRealToInt, kConvCastRealToIntB}, Inputs::kSplitReal, 2, 5, 1, 3, 2, Store::kInt3, 1},
    // ConvertLDCastRealToWordToILDirectStore
    {{kConvCastRealToWord}, Inputs::kSplitReal, 2, 5, 1, 3, 2, Store::kWord3, 1},
    // ConvertLDCastWordToIntToILDirectStore
    {{kConvCastWordToInt, kConvKvtc2CastWordToInt},
     Inputs::kOneWord, 2, 5, 1, 2, 1, Store::kIntOwn, 1},
    // ConvertLDCastIntToWordToILDirectStore
    {{kConvCastIntToWord, kConvKvtc2CastIntToWord},
     Inputs::kOneWord, 2, 5, 1, 2, 1, Store::kWordOwn, 1},
    // ConvertKvtc3LDIntInIntOutToIlDirectStore
    {{kConvIntOneInOneOut}, Inputs::kOneWord, 2, 5, 1, 2, 1, Store::kInt3, 0},
    // ConvertKvtc3LDWordInWordOutToIlDirectStore
    {{kConvWordOneInOneOut}, Inputs::kOneWord, 2, 5, 1, 2, 1, Store::kWord3, 1},
    // ConvertKvtc3LDDintInDintOutToIlDirectStore
    {{kConvDintOneInOneOut}, Inputs::kSplitDint, 4, 5, 1, 3, 2, Store::kDint3, 1},
    // ConvertKvtc3LDRealInRealOutToIlDirectStore
    {{kConvRealOneInOneOut, kConvRealOneInOneOutB, kConvRealOneInOneOutC, kConvRealOneInOneOutD,
      kConvRealOneInOneOutE, kConvRealOneInOneOutF, kConvRealOneInOneOutG, kConvRealOneInOneOutH,
      kConvRealOneInOneOutI, kConvRealOneInOneOutJ, kConvRealOneInOneOutK, kConvRealOneInOneOutL},
     Inputs::kSplitReal, 4, 5, 1, 3, 2, Store::kReal3, 1},
    // ConvertKvtc2LDIntInIntOutToIlDirectStore
    {{kConvKvtc2IntOneInOneOut}, Inputs::kOneWord, 2, 5, 1, 2, 1, Store::kInt2, 1},
    // ConvertKvtc2LDWordInWordOutToIlDirectStore
    {{kConvKvtc2WordOneInOneOut}, Inputs::kOneWord, 2, 5, 1, 2, 1, Store::kWord2, 1},
    // ConvertKvtc2LDDintInDintOutToIlDirectStore
    {{kConvKvtc2DintOneInOneOut}, Inputs::kOneWhole4, 4, 5, 1, 2, 1, Store::kDint2, 0},
    // ConvertKvtc3LDInt2In1OutToILDirectStore
    {{kConvIntTwoInOneOut, kConvIntTwoInOneOutB, kConvIntTwoInOneOutC, kConvIntTwoInOneOutD,
      kConvIntTwoInOneOutE, kConvIntTwoInOneOutF},
     Inputs::kTwoWords, 2, 3, 1, 3, 2, Store::kInt3, 1},
    // ConvertKvtc3LDWord2In1OutToILDirectStore
    {{kConvWordTwoInOneOut, kConvWordTwoInOneOutB, kConvWordTwoInOneOutC},
     Inputs::kTwoWords, 2, 3, 1, 3, 2, Store::kWord3, 1},
    // ConvertKvtc3LDDint2In1OutToILDirectStoreLoLo
    {{kConvDintTwoInOneOutLoLo, kConvDintTwoInOneOutLoLoB},
     Inputs::kDintLoLo, 4, 5, 0, 5, 4, Store::kDint3, 1},
    // ConvertKvtc3LDDint2In1OutToILDirectStoreLoHi
    {{kConvDintTwoInOneOutLoHi, kConvDintTwoInOneOutLoHiB, kConvDintTwoInOneOutLoHiC},
     Inputs::kDintLoHi, 4, 5, 0, 5, 4, Store::kDint3, 1},
    // ConvertKvtc3LDReal2In1OutToILDirectStoreLoHi
    {{kConvRealTwoInOneOut, kConvRealTwoInOneOutB, kConvRealTwoInOneOutC, kConvRealTwoInOneOutD,
      kConvRealTwoInOneOutE}, Inputs::kRealLoHi, 4, 5, 0, 5, 4, Store::kReal3, 1},
    // ConvertKvtc2LDInt2In1OutToILDirectStore
    {{kConvKvtc2IntTwoInOneOut, kConvKvtc2IntTwoInOneOutB, kConvKvtc2IntTwoInOneOutC,
      kConvKvtc2IntTwoInOneOutD, kConvKvtc2IntTwoInOneOutE, kConvKvtc2IntTwoInOneOutF},
     Inputs::kTwoWords, 2, 5, 1, 3, 2, Store::kInt2, 1},
    // ConvertKvtc2LDWord2In1OutToILDirectStore
    {{kConvKvtc2WordTwoInOneOut, kConvKvtc2WordTwoInOneOutB, kConvKvtc2WordTwoInOneOutC},
     Inputs::kTwoWords, 2, 5, 1, 3, 2, Store::kWord2, 0},
    // ConvertKvtc2LDDint2In1OutToILDirectStore
    {{kConvKvtc2DintTwoInOneOut, kConvKvtc2DintTwoInOneOutB, kConvKvtc2DintTwoInOneOutC,
      kConvKvtc2DintTwoInOneOutD, kConvKvtc2DintTwoInOneOutE},
     Inputs::kTwoWhole4, 4, 5, 1, 3, 2, Store::kDint2, 1},
    // ConvertKvtc3LDWord3In1OutToILDirectStore and its generation-2 twin
    // belong to the family but no conversion type selects them.
};

}  // namespace

// Leaves the enclosing member at the first failing step, so it fits only functions that return
// int. What earlier steps have emitted is not taken back here. The do/while makes it a single
// statement, which keeps it usable under an if or a for without braces.
#define STEP(cond)                                    \
  do {                                                \
    if (!(cond)) return ConversionError(kStepFailed); \
  } while (0)

// ---- IL stores from the integer accumulator ------------------------------------------

// The common store: move id of `words` words from the accumulator to the
// destination, on a proxy of its own.
int EBin_CompileListWalker::CreateIlStoreFromAccumulator(_OperandProxy* destination,
                                                         MoxInstrId id, int words,
                                                         int generation2Form, int hint) {
  if (!destination || !Helper()) return ConversionError(kNotSetUp);
  // The store is built in local records, not in the slots of the converted box: the callers pass
  // one of those slots as destination, and the box's own proxy stays as it was. The local records
  // end with this call.
  _OperandProxy ops[kMaxProxyOperands] = {};
  _InstructionProxy store{};
  // The move uses three of these: 0 is the source (the accumulator), 1 the length, 2 the
  // destination.
  for (int i = 0; i < 4; ++i) store.operands[i] = &ops[i];
  _InstructionProxy* p = &store;
  _OperandProxy* slot = &ops[2];
  STEP(Helper()->MoveOperandProxyInfo(destination, slot));
  // The length operand counts words, not bytes: 1 for word and integer data, 2 for DINT and REAL.
  // With words = 2 the constant is 2 and the accumulator record below gets 2 * 2 = 4 bytes. Only
  // the kind of the constant depends on the generation.
  ops[1].area = MOX_CONST;
  ops[1].kind = generation2Form ? PROXY_OP_INT_CONST : PROXY_OP_BIN_CONST_2BYTE;
  ops[1].size = 2;
  ops[1].value = static_cast<DWORD>(words);
  // The move reads `words` words from the accumulator: the header's
  // highest reference covers them all.
  slot = &ops[0];
  STEP(SetOperandProxyForCurrentIntegerAccumulator(slot, static_cast<unsigned char>(2 * words)));
  // A negative hint means none, as the word and integer stores pass. DINT and REAL data travel by
  // the same two-word move, so the hint and its value (206 or 207) are what tells them apart in
  // the list.
  if (hint >= 0) {
    if (!Encoder()) return ConversionError(kNotSetUp);
    const WORD value = hint == kHintIlStoreReal ? kHintValueStoreReal : kHintValueStoreDint;
    STEP(Encoder()->EmitHintWithWordValue(static_cast<std::uint8_t>(hint), value, HintEnable()));
  }
  // The move must run whatever flow the box left behind, so an always-on flow is loaded directly
  // before it. This replaces the box's ENO as the current flow, which is why callers arrange for
  // an ENO reload after the store.
  STEP(CreateIlLdAlwaysOn());
  STEP(Helper()->SetThisInstructionProxyForThisId(id, p));
  STEP(generation2Form ? SetNumberOfFunctionOperands(&store, 3) : SetNumberOfOperands(&store, 3));
  // The 1 marks a move that hands on no ENO. The converted box itself is passed off with 0.
  STEP(PassOffTheInstructionProxy(&store, 1));
  return 1;
}

// This wrapper and the five after it differ only in move id, word count, generation form and hint.
// Here: one word, word move, binary length constant, no hint.
int EBin_CompileListWalker::CreateKvtc3IlStoreWord(_OperandProxy* destination) {
  return CreateIlStoreFromAccumulator(destination, kIdMoveWord, 1, 0, -1);
}

// The generation-2 form changes two things in the common store: the length becomes an integer
// constant, and the count is set as a function operand count.
int EBin_CompileListWalker::CreateKvtc2IlStoreWord(_OperandProxy* destination) {
  return CreateIlStoreFromAccumulator(destination, kIdMoveWord, 1, 1, -1);
}

// The integer move in place of the word move; the length stays one word.
int EBin_CompileListWalker::CreateKvtc3IlStoreInt(_OperandProxy* destination) {
  return CreateIlStoreFromAccumulator(destination, kIdMoveInteger, 1, 0, -1);
}

int EBin_CompileListWalker::CreateKvtc2IlStoreInt(_OperandProxy* destination) {
  return CreateIlStoreFromAccumulator(destination, kIdMoveInteger, 1, 1, -1);
}

// DINT data is stored with the word move and a length of two, marked by the DINT hint.
int EBin_CompileListWalker::CreateKvtc3IlStoreDint(_OperandProxy* destination) {
  return CreateIlStoreFromAccumulator(destination, kIdMoveWord, 2, 0, kHintIlStoreDint);
}

// Emits the same move as the DINT store; only the hint differs, with value 207 in place of 206.
int EBin_CompileListWalker::CreateKvtc3IlStoreReal(_OperandProxy* destination) {
  return CreateIlStoreFromAccumulator(destination, kIdMoveWord, 2, 0, kHintIlStoreReal);
}

int EBin_CompileListWalker::CreateKvtc2IlStoreDint(_OperandProxy* destination) {
  return CreateIlStoreFromAccumulator(destination, kIdMoveWord, 2, 1, kHintIlStoreDint);
}

// ---- ENO reload -----------------------------------------------------------------------

int EBin_CompileListWalker::AddLoadEnoIfNecessary() {
  // The result 1 means success, whether or not a reload was emitted; callers cannot tell the two
  // apart from it.
  if (!List()) return ConversionError(kNotSetUp);
  // A box skipped by a conversion jump, or one whose ENO is reloaded, gets
  // its reload behind the box (CloseConvertedBoxFlow).
  if (m_conversion.bConversionJumpPending || m_conversion.bEnoReload) return 1;
  // The distance of the examined item from the current position, 1 being the next item. It
  // advances together with pos, also when an item is passed over, because
  // ConversionStepBeforeItemAhead is asked by this distance.
  DWORD ahead = 1;
  for (POSITION pos = NextPosition(); pos; pos = EProgramDataList::NextOf(pos), ++ahead) {
    auto* item = static_cast<ETarvikObject*>(List()->GetAt(pos));
    if (!item) return 1;
    // A nested-block hint or a store into a temporary that the conversion
    // puts in front of the item takes the flow first, as it does in the IL
    // text the block decompiles to.
    if (ConversionStepBeforeItemAhead(ahead)) {
      STEP(CreateAnIlLoadEno());
      return 1;
    }
    const BYTE cls = item->GetClassType();
    if (cls == TARVIK_IL_HINT) {
      auto* hint = static_cast<EILHint*>(item);
      // A hint ends the search either way. Major 0 with a minor from 0 to kHintMinorBoolLast gets
      // the reload; any other hint gets none, and the instruction behind it is not looked at.
      if (hint->GetMajor() == 0 && hint->GetMinor() >= 0 && hint->GetMinor() <= kHintMinorBoolLast)
        STEP(CreateAnIlLoadEno());
      return 1;
    }
    // Items that are neither hints nor instructions do not decide anything and are passed over. If
    // such an item is the last one, the search ends without a reload.
    if (cls != TARVIK_INSTRUCTION) {
      // The last item is examined whatever its class.
      if (!EProgramDataList::NextOf(pos)) return 1;
      continue;
    }
    // The list item holds an index, while the constants compared below are instruction ids, so the
    // definition has to be looked up first. A failed lookup is reported as an error and not taken
    // as "no reload".
    const MoxInstrId index = static_cast<EInstruction*>(item)->GetInstructionIndex();
    HInstructionDefinition* def = nullptr;
    if (index < 0 || !Helper() || !Helper()->GetInstructionDefinitionFromId(index, def) || !def)
      return ConversionError(kIdNotInSet);
    const MoxInstrId id = def->GetInstID();
    int reload = 0;
    // A jump depends on the flow, so it gets the box's ENO back. Jumps and coils are decided by
    // id, everything else by whether its definition takes the boolean accumulator.
    if (id == kIdJump || id == kIdJumpN)
      reload = 1;
    else if (std::find(std::begin(kCoilIds), std::end(kCoilIds), id) != std::end(kCoilIds))
      reload = !m_conversion.bConversionJumpPending;
    else
      reload = TakesBooleanAccumulator(def->GetAccumulatorEffect());
    // The first instruction found settles the matter: the loop does not go on to a later one, even
    // if this one needs no flow.
    if (reload) STEP(CreateAnIlLoadEno());
    return 1;
  }
  // Reached when nothing follows the box, so there is no reader of the flow to reload it for.
  return 1;
}

// ---- input layouts --------------------------------------------------------------------------

int EBin_CompileListWalker::FetchLd2IlInputs(Ld2IlInputs layout) {
  // Each layout fills the records from 0 without a gap. The record for the accumulator and the
  // parked output are left to the caller, which must place them behind the ones filled here.
  switch (layout) {
    case Inputs::kOneWord:
    case Inputs::kOneWhole4:
      // Both layouts use one record; they differ in its size, 2 bytes or 4.
      STEP(GetNthInputWordAddressOperandProxy(0, layout == Inputs::kOneWord ? 2 : 4, Slot(0)));
      return 1;
    case Inputs::kSplitDint:
      // The first argument is the input, the other two are the records that take its two halves.
      // One DINT input thus fills records 0 and 1.
      STEP(FetchSplitDint(0, 0, 1));
      return 1;
    case Inputs::kSplitReal:
      STEP(FetchSplitReal(0, 0, 1));
      return 1;
    case Inputs::kTwoWords:
    case Inputs::kTwoWhole4:
    case Inputs::kThreeWords:
    case Inputs::kThreeWhole4:
    case Inputs::kFiveWords: {
      // The three-input layouts are the remaining case here, so a new layout added to this group
      // without its own test would be fetched as three inputs.
      const int n = layout == Inputs::kTwoWords || layout == Inputs::kTwoWhole4 ? 2
                    : layout == Inputs::kFiveWords                            ? 5
                                                                              : 3;
      // The Whole4 layouts keep a 4-byte value in one record instead of splitting it over two.
      // kTwoWhole4 therefore fills records 0 and 1, where kDintLoHi needs 0 to 3 for the same two
      // inputs.
      const unsigned short size =
          layout == Inputs::kTwoWhole4 || layout == Inputs::kThreeWhole4 ? 4 : 2;
      for (int k = 0; k < n; ++k) STEP(GetNthInputWordAddressOperandProxy(k, size, Slot(k)));
      return 1;
    }
    // The halves are interleaved: records 0 and 1 take the first halves of inputs 0 and 1, records
    // 2 and 3 their second halves.
    case Inputs::kDintLoLo:
      STEP(FetchSplitDint(0, 0, 2));
      STEP(FetchSplitDint(1, 1, 3));
      return 1;
    // Here the halves of one input stay together: input 0 in records 0 and 1, input 1 in records 2
    // and 3.
    case Inputs::kDintLoHi:
      STEP(FetchSplitDint(0, 0, 1));
      STEP(FetchSplitDint(1, 2, 3));
      return 1;
    case Inputs::kRealLoHi:
      STEP(FetchSplitReal(0, 0, 1));
      STEP(FetchSplitReal(1, 2, 3));
      return 1;
    // The inputs are not taken in their own order. Input 0 (records 0 and 2) is interleaved with
    // input 2 (records 1 and 3), and input 1 follows in records 4 and 5.
    case Inputs::kDintRange:
      STEP(FetchSplitDint(0, 0, 2));
      STEP(FetchSplitDint(2, 1, 3));
      STEP(FetchSplitDint(1, 4, 5));
      return 1;
    // Five records of mixed size: input 0 whole with 4 bytes, inputs 1 to 4 with 2 bytes each.
    case Inputs::kDintAndFourWords:
      STEP(GetNthInputWordAddressOperandProxy(0, 4, Slot(0)));
      for (int k = 1; k < 5; ++k) STEP(GetNthInputWordAddressOperandProxy(k, 2, Slot(k)));
      return 1;
  }
  // Every case above returns, so only a layout value without a case gets here.
  return ConversionError(kIdNotHandled);
}

// ---- direct-store converters ------------------------------------------------------------

int EBin_CompileListWalker::ConvertLdToIlDirectStore(int type, int& found) {
  // found separates two kinds of failure. With found 0 the type is not in this table and nothing
  // was emitted; with found 1 the type belongs here and the return value tells how the conversion
  // went.
  found = 0;
  const DirectStoreForm* form = nullptr;
  for (const auto& f : kDirectStore)
    if (std::find(f.types.begin(), f.types.end(), type) != f.types.end()) form = &f;
  if (!form) return 0;
  found = 1;
  // Checked before the first emission, so a box whose definition has no direct IL version is
  // refused with the list still untouched by this converter.
  if (!Proxy() || !Proxy()->definition || Proxy()->definition->GetIlDirectVersion() == 0)
    return ConversionError(kNoProxy);
  // The jump comes before everything the box emits, so that skipping the box also skips its store.
  // The always-on load after it then gives the function its flow.
  STEP(CreateConversionJMPCNHere());
  STEP(CreateIlLdAlwaysOn());
  STEP(FetchLd2IlInputs(form->inputs));
  // The output is fetched now but is not an operand of the function: it waits in its parked record
  // until the store below.
  STEP(GetNthOutputWordAddressOperandProxy(0, form->outSize, Slot(form->parked)));
  const auto count = static_cast<unsigned char>(form->count);
  STEP(form->functionCount ? SetNumberOfFunctionOperands(Proxy(), count)
                           : SetNumberOfOperands(Proxy(), count));
  // The function leaves its result, of the output's size, in the accumulator.
  STEP(SetOperandProxyForCurrentIntegerAccumulator(Slot(form->result),
                                                   static_cast<unsigned char>(form->outSize)));
  // Operands, count and accumulator record must be complete by now. For kConvCastRealToInt: input
  // 0 is split over records 0 and 1, the 2-byte output waits in record 5, the count is 3, record 2
  // is the accumulator with 2 bytes, and a one-word integer move then copies it to record 5.
  STEP(PassOffTheInstructionProxy(Proxy(), 0));
  _OperandProxy* out = Slot(form->parked);
  switch (form->store) {
    case Store::kWord3:
      STEP(CreateKvtc3IlStoreWord(out));
      break;
    case Store::kWord2:
      STEP(CreateKvtc2IlStoreWord(out));
      break;
    case Store::kInt3:
      STEP(CreateKvtc3IlStoreInt(out));
      break;
    case Store::kInt2:
      STEP(CreateKvtc2IlStoreInt(out));
      break;
    case Store::kDint3:
      STEP(CreateKvtc3IlStoreDint(out));
      break;
    case Store::kReal3:
      STEP(CreateKvtc3IlStoreReal(out));
      break;
    case Store::kDint2:
      STEP(CreateKvtc2IlStoreDint(out));
      break;
    // The cast rows that end here serve both generations, so the form of the store is chosen by
    // the target and not by the table.
    case Store::kWordOwn:
      STEP(Generation2() ? CreateKvtc2IlStoreWord(out) : CreateKvtc3IlStoreWord(out));
      break;
    case Store::kIntOwn:
      STEP(Generation2() ? CreateKvtc2IlStoreInt(out) : CreateKvtc3IlStoreInt(out));
      break;
  }
  // This has to come after the store, which loaded an always-on flow of its own; a reload placed
  // before it would be lost.
  if (form->enoReload) STEP(AddLoadEnoIfNecessary());
  return 1;
}

#undef STEP
