// ebin_decompilelistinserter_il.cpp - the list inserter's IL structure:
// the hint records the list compiler writes in front of the fixed
// expansions of an IL block (accumulator regions, nested blocks, XOR and
// NOT, ENO loads and stores, returns, conditional jumps, calls and returns,
// the IL stores of 32-bit values) read back into the one IL item each
// expansion stands for. The IL forms of the function instructions are in
// ebin_decompilelistinserter_ilfunctions.cpp.
// Layer: library (logic_compiler).
#include <memory>
#include <new>

#include "base/ebin_compilehelper.h"
#include "base/ebin_format.h"
#include "base/ebin_ids.h"
#include "decompile/ebin_decompilelistinserter.h"
#include "decompile/ebin_decompilelistinserter_faults.h"
#include "decompile/ebin_decompiler.h"

namespace {

using namespace logic_compiler::decompile;
using namespace logic_compiler::ebin_ids;

// The minors of a nested-block hint: boolean nestings, then integer ones.
constexpr int kHintMinorBooleanLast = 5, kHintMinorIntegerLast = 15;
// The nesting of an accumulator region: 1 to 255.
constexpr int kMaxRegionNesting = 255;
// Length the compiler gives the copy of a 32-bit accumulator value.
constexpr int kDoubleCopyLength = 2;
using logic_compiler::format::kAlwaysOnOffset;

using logic_compiler::decompile::kLineAlwaysOn;
constexpr const char* kLineStoreEno = "[ There was a STORE ENO here to get IL Processing ]";
constexpr const char* kLineLoadEno = "[ There was a Load Eno here to get IL Processing ]";
constexpr const char* kLineBoolFromEno =
    "[ There was a Load Eno here to create a Boolean Accumulator to get IL Processing ]";

// Reads the low word as signed, the way hint codes and ids are compared here: 0xFFFF becomes -1
// and so fails a test such as minor < 0. The upper bits of the value are ignored.
std::int16_t Value16(const _OperandProxy* op) {
  return static_cast<std::int16_t>(op->value & 0xFFFF);
}

// The same low word read unsigned, for addresses and nestings: 0xFFFF stays 65535 and does not
// turn negative.
std::uint16_t Offset16(const _OperandProxy* op) {
  return static_cast<std::uint16_t>(op->value & 0xFFFF);
}

// Two operands count as the same when area and low word agree; size, kind and upper bits play no
// part. A null on either side never matches.
bool SameOperand(const _OperandProxy* a, const _OperandProxy* b) {
  return a && b && a->area == b->area && Offset16(a) == Offset16(b);
}

// Takes the id from the table definition instead of the proxy's own id field. A proxy without a
// definition gives 0, so the comparisons below fail instead of reading through null.
MoxInstrId DefinitionId(const _InstructionProxy* p) {
  return p->definition ? p->definition->GetInstID() : 0;
}

}  // namespace

// ---- shared steps -----------------------------------------------------------------

int EBin_DecompileListInserter::HintGuard(_InstructionProxy* proxy) {
  // Every reader of an expansion starts here. It separates two failures: a missing proxy, operand
  // record, decoder or helper is an internal error, while a hint with the wrong operand count or a
  // value that is no constant is a damaged file. After a 1, operand 0 of both proxies and operand
  // 1 of the hint may be read without further null checks.
  if (!proxy || !m_pLookAheadProxy || !m_pLookAheadProxy->operands[0] || !proxy->operands[0] ||
      !proxy->operands[1] || !m_pDecoder || !m_pHelper)
    return InternalError(kNotOfShape);
  // A hint's value is a constant the compiler writes.
  if (proxy->operandCount != 2 || proxy->operands[1]->area != MOX_CONST) return kDamaged;
  return 1;
}

int EBin_DecompileListInserter::HintValue(_InstructionProxy* proxy) {
  // Call it only after HintGuard, since the operand is read unchecked. Call it also before
  // anything is decoded into the same proxy, because that overwrites the hint.
  return Value16(proxy->operands[1]);
}

int EBin_DecompileListInserter::ReadInto(_InstructionProxy* proxy) {
  // Moves the decoder on by one instruction and overwrites the given proxy. Whatever is still
  // needed from the previous instruction has to be parked in a higher slot or held in the other
  // proxy first.
  return m_pDecoder->DecodeNextInstruction(proxy) ? 1 : 0;
}

int EBin_DecompileListInserter::ListLine(const char* text) {
  // With the listing off this counts as success, so callers can chain it without asking whether a
  // listing is being written.
  if (!m_nDecompTextFile || !m_pDebugWriter || !m_pDebugMemFile) return 1;
  return m_pHelper->DebugTextLineOutput(m_pDebugWriter.get(), text)
             ? 1
             : InternalError(kListingNotWritten);
}

int EBin_DecompileListInserter::BuildHintItem(_InstructionProxy* proxy, MoxInstrId id, int count) {
  // Last step of most readers: the proxy takes on the IL id, is cut to the operand count and is
  // appended. A negative count leaves the number of operands as it stands after the change of id.
  if (!m_pHelper->SetThisInstructionProxyForThisId(id, proxy)) return 0;
  if (count >= 0 && !SetNumberOperandsForThisInstruction(proxy, static_cast<BYTE>(count))) return 0;
  return AddAndList(proxy);
}

int EBin_DecompileListInserter::ThisIsLoadAlwaysOn(_InstructionProxy* proxy) {
  if (!proxy || !proxy->operands[0]) return InternalError(kNoProxy);
  const _OperandProxy* op = proxy->operands[0];
  // Answers 1 only for a load with a single operand at the always-on bit of %S. Callers compare
  // with 1, so nothing but a positive match lets them go on.
  return proxy->operandCount == 1 && proxy->id == kIdLoad && op->area == MOX_S &&
                 Offset16(op) == kAlwaysOnOffset
             ? 1
             : 0;
}

// ---- dispatch ------------------------------------------------------------------------

int EBin_DecompileListInserter::CreateHint(_InstructionProxy* proxy) {
  // Operand 0 of a hint is its code and operand 1 its value. The chosen reader decodes the
  // instructions behind the hint itself, so the decode loop must not see them again; on success
  // the decoder stands behind the whole expansion.
  if (!proxy || !proxy->operands[0] || proxy->operandCount != 2) return InternalError(kNotOfShape);
  switch (Value16(proxy->operands[0])) {
    case kHintNestedBlock:
      return CreateNestedBlockHint(proxy);
    case kHintXorSequence:
      return CreateBooleanXorInstruction(proxy);
    case kHintIlNot:
      return CreateIlBooleanNotInstruction(proxy);
    case kHintBoolAccumulatorStart:
      return CreateAccumulatorHints(proxy);
    case kHintIlTimerCounter:
      // PLC type 0 has a reader of its own for the timer and counter expansion, although the hint
      // code is the same.
      return m_nPlcType != 0 ? CreateIlTimerCounterInstruction(proxy)
                             : CreateKvtc2IlTimerCounterInstruction(proxy);
    case kHintIlShiftRegister:
      return CreateIlShiftRegisterInstruction(proxy);
    case kHintIlShiftWord:
      return CreateIlShiftWordInstruction(proxy);
    case kHintIlBitSequencer:
      return CreateIlBitSequencerInstruction(proxy);
    case kHintIlStoreDint:
      return CreateIlStoreDintInstruction(proxy);
    case kHintIlStoreReal:
      return CreateIlStoreRealInstruction(proxy);
    case kHintIlLoadEno:
      return CreateIlLoadEnoInstruction(proxy);
    case kHintConditionalJump:
      return CreateConditionalJumpInstruction(proxy);
    case kHintIlReturn:
      return CreateIlNormalReturnInstruction(proxy);
    case kHintConditionalCall:
      return CreateConditionalCallInstruction(proxy);
    case kHintStoreEnoAfterFunction:
      return SwallowIlStoreEnoInstruction(proxy);
    case kHintNotBlock:
      return CreateNottedBlockInstruction(proxy);
    case kHintXorBlock:
      return CreateXorBlockInstruction(proxy);
    case kHintConditionalReturn:
      return CreateConditionalReturnInstruction(proxy);
    case kHintIlPid:
      return CreateIlPidInstruction(proxy);
    case kHintIlSer:
      return CreateIlSerInstruction(proxy);
    case kHintIlDrum:
      return CreateSarnIlDrumInstruction(proxy);
    case kHintIlScale:
      return CreateSarnIlScaleInstruction(proxy);
    case kHintFindHome:
      return CreateILFindHomeInstruction(proxy);
    case kHintGoHome:
      return CreateILGoHomeInstruction(proxy);
    case kHintBlending:
      return CreateILBlendingInstruction(proxy);
    case kHintJogging:
      return CreateILJoggingInstruction(proxy);
    case kHintStopMotion:
      return CreateILStopMotionInstruction(proxy);
    case kHintModbusTcp:
      return CreateILModbusTCPRWInstruction(proxy);
    case kHintConversionLabel:
      if (!m_pDecoder) return InternalError(kNotSetUp);
      // The label is decoded over the hint and dropped: a 1 here means that it was consumed, not
      // that an item was added.
      if (!m_pDecoder->DecodeNextInstruction(proxy)) return 0;
      // The compiler puts this record only in front of the label of the
      // block's end; anything else dropped here would be lost from the list.
      return proxy->id == kIdLabel || proxy->id == kIdLabelN ? 1 : kDamaged;
    case kHintBoolAccumulatorFromEno:
      return SwallowIlCreationBooleanAccumulator(proxy);
    default:
      // Codes 1-7, 11, 12, 16, 34 and those outside 0..40 have no reader.
      return kDamaged;
  }
}

// ---- accumulator regions and nested blocks -----------------------------------------------

int EBin_DecompileListInserter::CreateAccumulatorHints(_InstructionProxy* proxy) {
  // Four records in a row describe the regions: boolean start (already in proxy), boolean nesting,
  // integer start, integer nesting. The last three are read into the look-ahead proxy. The members
  // set here are what the ENO, NOT and nested-block readers compare against, so this hint has to
  // come before theirs.
  _InstructionProxy* L = m_pLookAheadProxy;
  if (!proxy || !proxy->operands[0] || !proxy->operands[1] || proxy->operandCount != 2 ||
      Value16(proxy->operands[0]) != kHintBoolAccumulatorStart || !L || !L->operands[0] ||
      !L->operands[1] || !m_pVarDecDoc || !m_pDecoder || !m_pHelper)
    return InternalError(kNotOfShape);
  const bool listing = m_nDecompTextFile && m_pDebugMemFile;
  // Stricter than ListLine: a listing that is switched on but has no writer is an error here, not
  // a silent skip.
  if (listing && !m_pDebugWriter) return InternalError(kNotSetUp);
  // The members are filled before the checks further down, so after a failure they may hold values
  // that were refused. The document's record is set only once all checks have passed.
  m_dwBoolAccumArea = proxy->operands[1]->area;
  m_wBoolAccumStart = Offset16(proxy->operands[1]);
  // The region's first bit is ENO and the one behind it the next free: a start of 100 gives 101.
  // The cast wraps 65535 to 0, but the range check below adds in int and is not misled by that.
  m_wBoolAccumNext = static_cast<WORD>(m_wBoolAccumStart + 1);
  if (listing &&
      (!m_pHelper->DebugTextOutput(m_pDebugWriter.get(), "Boolean Accumulator Region Starts @ ") ||
       !m_pHelper->DebugWriteOperand(m_pDebugWriter.get(), proxy->operands[1], 0)))
    return InternalError(kListingNotWritten);

  // Takes the next record and tests its count and code, but not the area of its value; the areas
  // of both regions are checked together after the last record.
  auto next = [&](int code) {
    return ReadInto(L) && L->operandCount == 2 && Value16(L->operands[0]) == code;
  };
  // The nestings are constants; the regions' starts, memory.
  auto nesting = [&] { return ReadInto(L) && L->operandCount == 2 &&
                              Value16(L->operands[0]) == kHintAccumulatorMaxNesting &&
                              L->operands[1]->area == MOX_CONST; };
  // Both nesting records carry the same code, so only their place behind a start record tells the
  // boolean one from the integer one. Reading them in another order would swap the limits.
  if (!nesting()) return kDamaged;
  m_wBoolAccumMaxNesting = Offset16(L->operands[1]);
  if (listing &&
      (!m_pHelper->DebugTextOutput(m_pDebugWriter.get(),
                                   "Maximum Allowed Boolean Nesting Level =  ") ||
       !m_pHelper->DebugTextOutput(m_pDebugWriter.get(), m_wBoolAccumMaxNesting) || !ListLine(" ")))
    return InternalError(kListingNotWritten);

  if (!next(kHintIntAccumulatorStart)) return kDamaged;
  m_dwIntAccumArea = L->operands[1]->area;
  m_wIntAccumStart = Offset16(L->operands[1]);
  if (listing &&
      (!m_pHelper->DebugTextOutput(m_pDebugWriter.get(), "Integer Accumulator Region Starts @ ") ||
       !m_pHelper->DebugWriteOperand(m_pDebugWriter.get(), L->operands[1], 0)))
    return InternalError(kListingNotWritten);

  if (!nesting()) return kDamaged;
  m_wIntAccumMaxNesting = Offset16(L->operands[1]);
  if (listing && (!m_pHelper->DebugTextOutput(m_pDebugWriter.get(),
                                              "Maximum Allowed Integer Nesting Level =  ") ||
                  !m_pHelper->DebugTextOutput(m_pDebugWriter.get(), m_wIntAccumMaxNesting) ||
                  !ListLine(" ") || !ListLine(" ")))
    return InternalError(kListingNotWritten);

  // The regions lie in memory: a constant or no area there is no code the
  // compiler writes (a damaged file); the nestings are the constants 1 to
  // 255 a block's 'accumulators' line gives.
  for (const DWORD area : {m_dwBoolAccumArea, m_dwIntAccumArea})
    if (area == MOX_CONST || area == MOX_NONE || area == MOX_WIRE) return kDamaged;
  // This range also makes the narrowing to BYTE below lossless, and it keeps a nesting of 0 from
  // describing a region without levels.
  for (const WORD nesting : {m_wBoolAccumMaxNesting, m_wIntAccumMaxNesting})
    if (nesting < 1 || nesting > kMaxRegionNesting) return kDamaged;
  // Each region lies inside its area, as the compile measures it: ENO and a
  // bit above each boolean level, a unit for each integer one (a word of
  // bits in a bit area).
  const bool generation3 = m_nPlcType != logic_compiler::blockfile::kPlcTypeGeneration2;
  // An area for which the helper gives 0 as its highest reference is refused whatever the offset.
  // The last position comes in as int, so a sum above 65535 is compared as it is and does not
  // wrap.
  const auto fits = [&](DWORD area, int last) {
    const DWORD areaLast =
        EBin_Compile_Helper::HighestReferenceOfArea(static_cast<MoxMemoryRangeEnum>(area), generation3);
    return areaLast != 0 && last <= static_cast<int>(areaLast);
  };
  // Only %R, %AI and %AQ are counted in words here; in the other areas an integer level is
  // measured in bits, hence the extra 15 below.
  const bool intBits = m_dwIntAccumArea != MOX_R && m_dwIntAccumArea != MOX_AI &&
                       m_dwIntAccumArea != MOX_AQ;
  // A boolean region starting at 1 with nesting 5 ends at 1 + 5 + 1 = 7. An integer region
  // starting at 10 with nesting 4 ends at 13 in %R, and at 13 + 15 = 28 in a bit area.
  if (!fits(m_dwBoolAccumArea, m_wBoolAccumStart + m_wBoolAccumMaxNesting + 1) ||
      !fits(m_dwIntAccumArea, m_wIntAccumStart + m_wIntAccumMaxNesting - 1 + (intBits ? 15 : 0)))
    return kDamaged;
  _AccumulatorProxy record{};
  record.boolMaxNesting = static_cast<BYTE>(m_wBoolAccumMaxNesting & 0xFF);
  record.boolArea = static_cast<MoxMemoryRangeEnum>(m_dwBoolAccumArea);
  record.boolStart = m_wBoolAccumStart;
  record.intMaxNesting = static_cast<BYTE>(m_wIntAccumMaxNesting & 0xFF);
  record.intArea = static_cast<MoxMemoryRangeEnum>(m_dwIntAccumArea);
  record.intStart = m_wIntAccumStart;
  m_pVarDecDoc->SetAccumulatorProxy(record, ACCUM_TYPE_0);
  return 1;
}

int EBin_DecompileListInserter::CreateNestedBlockHint(_InstructionProxy* proxy) {
  // Adds a hint object, not an instruction, to the program list. The list is therefore mixed, and
  // code that looks back at its items must test their class first.
  if (!proxy || !proxy->operands[0] || !proxy->operands[1] || !m_pProgramList ||
      proxy->operandCount != 2 || Value16(proxy->operands[0]) != kHintNestedBlock)
    return InternalError(kNotOfShape);
  // The compile writes a boolean nesting 0 to 5 and an integer one 6 to 15,
  // the latter only over a loaded integer and up to the declared nesting;
  // its value is a constant.
  const int minor = Value16(proxy->operands[1]);
  if (proxy->operands[1]->area != MOX_CONST || minor < 0 || minor > kHintMinorIntegerLast)
    return kDamaged;
  if (minor > kHintMinorBooleanLast) {
    // The level is tested before it is raised: with a declared nesting of 4, levels 0 to 3 may
    // open another one and level 4 may not. Boolean nestings do not touch this counter.
    if (m_nIntLevel < 0 || m_nIntLevel >= int{m_wIntAccumMaxNesting}) return kDamaged;
    ++m_nIntLevel;
  }
  POSITION pos = nullptr;
  // Until release the unique_ptr owns the hint, so it is freed both when memory runs out and when
  // the list gives back no position.
  try {
    auto hint = std::make_unique<EILHint>(0, Offset16(proxy->operands[1]));
    pos = m_pProgramList->AddTail(hint.get());
    // The program list holds raw pointers; once in it, it owns the hint.
    if (pos) hint.release();
  } catch (const std::bad_alloc&) {
    return ReportCode(kErrOutOfMemory);
  }
  // The hint is already gone at this point, since its owner ended with the try block; there is
  // nothing left to clean up.
  if (!pos) {
    if (m_pReporter) m_pReporter->ReportError("Adding Hint Failed");
    return 0;
  }
  if (m_nDecompTextFile && m_pDebugWriter && m_pDebugMemFile &&
      !m_pHelper->DebugTextNestedHintOutput(m_pDebugWriter.get(), proxy))
    return InternalError(kListingNotWritten);
  return 1;
}

// ---- ENO ------------------------------------------------------------------------------------

int EBin_DecompileListInserter::ReadEnoInstruction(MoxInstrId id) {
  // The instruction must have exactly one operand, and that operand must be the first bit of the
  // boolean region, which is ENO. Any other bit of the region, even the next one, makes the file
  // damaged.
  _InstructionProxy* L = m_pLookAheadProxy;
  if (!ReadInto(L)) return 0;
  if (!L->definition || L->definition->GetInstID() != id || L->operandCount != 1 ||
      L->operands[0]->area != m_dwBoolAccumArea || Offset16(L->operands[0]) != m_wBoolAccumStart)
    return kDamaged;
  return 1;
}

int EBin_DecompileListInserter::SwallowIlStoreEnoInstruction(_InstructionProxy* proxy) {
  // The small ENO steps' hints carry the value 0.
  if (!HintGuard(proxy) || HintValue(proxy) != 0 || !ReadEnoInstruction(kIdStore)) return 0;
  return ListLine(kLineStoreEno);
}

// Takes the load of ENO that follows the hint and adds no item; apart from the instruction
// expected, it works like the store above.
int EBin_DecompileListInserter::SwallowIlCreationBooleanAccumulator(_InstructionProxy* proxy) {
  if (!HintGuard(proxy) || HintValue(proxy) != 0 || !ReadEnoInstruction(kIdLoad)) return 0;
  return ListLine(kLineBoolFromEno);
}

int EBin_DecompileListInserter::CreateIlLoadEnoInstruction(_InstructionProxy* proxy) {
  // Three results are possible: the IL load of ENO as an item, a plain load of the ENO bit, or no
  // item at all. All three consume the hint and the load behind it.
  if (!HintGuard(proxy) || HintValue(proxy) != 0 || !ReadEnoInstruction(kIdLoad)) return 0;
  // An instruction set without the IL load of ENO has the compiler write
  // it only on its own, behind a function whose ENO the next instruction
  // takes; compiling the list again writes it again, so it is no item.
  HInstructionDefinition* loadEno = nullptr;
  // A failed query and a null definition both mean that the set lacks the instruction. The
  // look-ahead proxy still holds the ENO load just read, with its operand, so the plain load can
  // be built from it directly, while proxy still holds the hint.
  if (!m_pInstructionSet || !m_pInstructionSet->QueryByID(kIdIlLoadEno, loadEno) || !loadEno) {
    // Behind a label (the label of a conversion jump) or an IL store of the
    // integer accumulator (behind a converted PID or drum) nothing writes it
    // again: the load is the power flow of what follows, and leaving it out
    // would have the code after it work on the jump's condition or the
    // always-on load of the store. It comes back as the plain load of the
    // ENO bit.
    if (PreviousListItemIsLabel() || PreviousListItemIsIlStore())
      return BuildHintItem(m_pLookAheadProxy, kIdLoad, 1);
    return ListLine(kLineLoadEno);
  }
  // The hint's proxy becomes the item; the count of 0 drops the hint's code and value, which would
  // otherwise stay as operands.
  return BuildHintItem(proxy, kIdIlLoadEno, 0);
}

int EBin_DecompileListInserter::PreviousListItemIsLabel() {
  // Looks at the tail, so it must be asked before the current instruction is appended. An empty
  // list answers 0, and so does a nested-block hint at the tail, because the class is tested
  // before the cast to EInstruction.
  if (!m_pProgramList || m_pProgramList->IsEmpty()) return 0;
  auto* item = static_cast<ETarvikObject*>(m_pProgramList->GetAt(m_pProgramList->GetTailPosition()));
  return item && item->GetClassType() == TARVIK_INSTRUCTION &&
                 static_cast<EInstruction*>(item)->IsLabelInstruction()
             ? 1
             : 0;
}

int EBin_DecompileListInserter::PreviousListItemIsIlStore() {
  // Same rules as for the label: only the tail counts, and anything that is no instruction answers
  // 0. Word and integer stores count as well as the two 32-bit ones.
  if (!m_pProgramList || m_pProgramList->IsEmpty()) return 0;
  auto* item = static_cast<ETarvikObject*>(m_pProgramList->GetAt(m_pProgramList->GetTailPosition()));
  if (!item || item->GetClassType() != TARVIK_INSTRUCTION) return 0;
  const MoxInstrId id = static_cast<EInstruction*>(item)->GetInstructionIndex();
  return id == kIdIlStoreInt || id == kIdIlStoreWord || id == kIdIlStoreDint ||
                 id == kIdIlStoreReal
             ? 1
             : 0;
}

// ---- boolean expansions -----------------------------------------------------------------------

int EBin_DecompileListInserter::ReadBoolStep(MoxInstrId id, int count, int parkIn,
                                             const _OperandProxy* equalTo) {
  // Reads one step of an expansion into the look-ahead proxy and checks its id. A negative count
  // accepts any number of operands. With parkIn above 0, operand 0 is copied to that slot for
  // later steps; 0 means no parking. With equalTo, operand 0 must be the operand parked earlier,
  // which ties the steps of an expansion together.
  _InstructionProxy* L = m_pLookAheadProxy;
  if (!ReadInto(L)) return 0;
  if (L->id != id || (count >= 0 && L->operandCount != count)) return kDamaged;
  if (equalTo && !SameOperand(L->operands[0], equalTo)) return kDamaged;
  if (parkIn > 0 && (!L->operands[parkIn] ||
                     !m_pHelper->MoveOperandProxyInfo(L->operands[0], L->operands[parkIn])))
    return InternalError(kNoProxy);
  return 1;
}

int EBin_DecompileListInserter::CreateBooleanXorInstruction(_InstructionProxy* proxy) {
  // With accumulator a and operand x, form A computes (a AND NOT x) OR (NOT a AND x), the
  // exclusive or; form B swaps AND and AND NOT and gives its inverse. For a = 1 and x = 1, A
  // yields 0 and B yields 1. The hint's value is itself the id of the IL instruction.
  if (!HintGuard(proxy)) return 0;
  const int c = HintValue(proxy);
  if (c != kIdIlXorA && c != kIdIlXorB) return kDamaged;
  const MoxInstrId a = c == kIdIlXorA ? kIdAndNot : kIdAnd;
  const MoxInstrId b = c == kIdIlXorA ? kIdAnd : kIdAndNot;
  _OperandProxy** s = m_pLookAheadProxy->operands;
  // Checked before the first step because ReadBoolStep takes a null equalTo as "no comparison": a
  // missing slot would switch off a check without a word.
  if (!s[2] || !s[3] || !s[4]) return InternalError(kNoProxy);
  // Slot 2 keeps the saved accumulator bit, slot 3 the operand x and slot 4 the first partial
  // result. The load, the second AND and the OR must name these same three again.
  if (!ReadBoolStep(kIdStore, 1, 2, nullptr) || !ReadBoolStep(a, 1, 3, nullptr) ||
      !ReadBoolStep(kIdStore, 1, 4, nullptr) || !ReadBoolStep(kIdPop, -1, 0, nullptr) ||
      !ReadBoolStep(kIdLoadNot, 1, 0, s[2]) || !ReadBoolStep(b, 1, 0, s[3]) ||
      !ReadBoolStep(kIdOr, 1, 0, s[4]))
    return 0;
  _OperandProxy* target = proxy->operands[0];
  // Everything so far was read into the look-ahead proxy, so the hint's proxy is free to become
  // the item. Only x is carried over; the temporary bits belong to the expansion.
  if (!m_pHelper->MoveOperandProxyInfo(s[3], target) ||
      !m_pHelper->SetThisInstructionProxyForThisId(static_cast<MoxInstrId>(c), proxy) ||
      !SetNumberOperandsForThisInstruction(proxy, 1) || !SetOperandProxyAsInput(target))
    return 0;
  return AddAndList(proxy);
}

int EBin_DecompileListInserter::CreateXorBlockInstruction(_InstructionProxy* proxy) {
  // As with the plain XOR, but both sides are computed blocks. With p stored first and q second,
  // form A is (q AND NOT p) OR (NOT q AND p), so p = q gives 0; form B gives 1 there.
  if (!HintGuard(proxy)) return 0;
  const int c = HintValue(proxy);
  if (c != kIdIlXorBlockA && c != kIdIlXorBlockB) return kDamaged;
  const MoxInstrId a = c == kIdIlXorBlockA ? kIdAndNot : kIdAnd;
  const MoxInstrId b = c == kIdIlXorBlockA ? kIdAnd : kIdAndNot;
  _OperandProxy** s = m_pLookAheadProxy->operands;
  if (!s[2] || !s[3]) return InternalError(kNoProxy);
  // The first stored bit, in slot 2, is used twice and the second, in slot 3, once. The closing
  // instruction goes into proxy, which overwrites the hint; c was taken out beforehand.
  if (!ReadBoolStep(kIdStore, 1, 2, nullptr) || !ReadBoolStep(kIdPop, -1, 0, nullptr) ||
      !ReadBoolStep(kIdStore, 1, 3, nullptr) || !ReadBoolStep(a, 1, 0, s[2]) ||
      !ReadBoolStep(kIdLoadNot, 1, 0, s[3]) || !ReadBoolStep(b, 1, 0, s[2]) || !ReadInto(proxy))
    return 0;
  if (proxy->id != kIdOrBlock || proxy->operandCount != 0) return kDamaged;
  return BuildHintItem(proxy, static_cast<MoxInstrId>(c), 0);
}

int EBin_DecompileListInserter::CreateNottedBlockInstruction(_InstructionProxy* proxy) {
  // A negated block is stored, popped and loaded again inverted from the same bit, then joined to
  // what stands before it. The joining instruction decides the form: AND block for A, OR block for
  // B.
  if (!HintGuard(proxy)) return 0;
  const int c = HintValue(proxy);
  if (c != kIdIlNotBlockA && c != kIdIlNotBlockB) return kDamaged;
  _OperandProxy** s = m_pLookAheadProxy->operands;
  if (!s[1]) return InternalError(kNoProxy);
  if (!ReadBoolStep(kIdStore, 1, 1, nullptr) || !ReadBoolStep(kIdPop, -1, 0, nullptr) ||
      !ReadBoolStep(kIdLoadNot, -1, 0, s[1]) || !ReadInto(proxy))
    return 0;
  const MoxInstrId closing = c == kIdIlNotBlockA ? kIdAndBlock : kIdOrBlock;
  if (proxy->id != closing) return kDamaged;
  // The count of -1 leaves the operand count alone.
  return BuildHintItem(proxy, static_cast<MoxInstrId>(c), -1);
}

int EBin_DecompileListInserter::CreateIlBooleanNotInstruction(_InstructionProxy* proxy) {
  // The expansion is a store, a pop and a load-not, with both bits in the boolean accumulator
  // area. It is read into the look-ahead proxy throughout, so the hint's proxy is turned into the
  // NOT only after the last step has matched.
  if (!HintGuard(proxy)) return 0;
  if (HintValue(proxy) != kIdIlNot) return kDamaged;
  _InstructionProxy* L = m_pLookAheadProxy;
  if (!ReadInto(L)) return 0;
  if (L->id != kIdStore || L->operandCount != 1 || L->operands[0]->area != m_dwBoolAccumArea)
    return kDamaged;
  if (!ReadInto(L)) return 0;
  if (DefinitionId(L) != kIdPop || L->operandCount != 0) return kDamaged;
  if (!ReadInto(L)) return 0;
  if (DefinitionId(L) != kIdLoadNot || L->operandCount != 1 ||
      L->operands[0]->area != m_dwBoolAccumArea)
    return kDamaged;
  return BuildHintItem(proxy, kIdIlNot, 0);
}

// ---- returns and conditional transfers --------------------------------------------------------

int EBin_DecompileListInserter::CreateIlNormalReturnInstruction(_InstructionProxy* proxy) {
  // An unconditional return is written as an always-on load and a jump. Both are decoded over the
  // hint, and the jump's target disappears with the operand count of 0.
  if (!HintGuard(proxy)) return 0;
  if (HintValue(proxy) != kIdIlReturn) return kDamaged;
  if (!ReadInto(proxy)) return 0;
  if (ThisIsLoadAlwaysOn(proxy) != 1) return kDamaged;
  if (!ReadInto(proxy)) return 0;
  if (proxy->id != kIdJump) return kDamaged;
  if (!ListLine(kLineAlwaysOn)) return 0;
  return BuildHintItem(proxy, kIdIlReturn, 0);
}

int EBin_DecompileListInserter::CreateConditionalTransfer(_InstructionProxy* proxy,
                                                          MoxInstrId first, MoxInstrId transfer,
                                                          int testCount, int form) {
  // Shared by conditional return, jump and call: the condition is stored, loaded back plain or
  // inverted, and then the transfer follows. A nonzero testCount insists on one operand for that
  // load. Form 0 builds an item without operands, form 1 marks operand 0 as input, form 2 leaves
  // the operand as decoded.
  if (!HintGuard(proxy)) return 0;
  const int c = HintValue(proxy);
  // Relies on the ids coming in pairs: first is the transfer taken on a true condition, first + 1
  // the one taken on a false condition. Renumbering one of them would break the pairing.
  if (c != first && c != first + 1) return kDamaged;
  _InstructionProxy* L = m_pLookAheadProxy;
  if (!L->operands[1]) return InternalError(kNoProxy);
  // The stored bit is parked in slot 1, because the load that follows is decoded into slot 0 of
  // the same proxy; the two are then compared.
  if (!ReadBoolStep(kIdStore, 1, 1, nullptr) || !ReadInto(L)) return 0;
  const MoxInstrId condition = c == first ? kIdLoad : kIdLoadNot;
  if (L->id != condition || (testCount && L->operandCount != 1) ||
      !SameOperand(L->operands[0], L->operands[1]))
    return kDamaged;
  // The transfer itself is decoded into proxy, so that its own operand is there for the item.
  if (!ReadInto(proxy)) return 0;
  if (proxy->id != transfer) return kDamaged;
  if (!m_pHelper->SetThisInstructionProxyForThisId(static_cast<MoxInstrId>(c), proxy)) return 0;
  int built = 0;
  if (form == 0) {
    if (!SetNumberOperandsForThisInstruction(proxy, 0)) return 0;
    built = CreateInstructionWithNoOperands(proxy);
  } else {
    if (form == 1 && (!proxy->operands[0] || !SetOperandProxyAsInput(proxy->operands[0])))
      return InternalError(kNoProxy);
    built = CreateSingleIndexControlInstruction(proxy);
  }
  if (built != 1) return 0;
  // The ENO tail: a load of ENO the compiler wrote behind the transfer.
  // At the end of the code there is nothing behind it to look at.
  if (m_pDecoder->IsAtEndOfCode()) return 1;
  // Peeking leaves the decoder where it is: if no ENO hint follows, the decode loop still gets
  // that instruction as its next one.
  if (!m_pDecoder->PeekNextInstruction(L)) return 0;
  if (L->id == kIdHint && L->operandCount == 2 && L->operands[0]->area == MOX_CONST &&
      Value16(L->operands[0]) == kHintIlLoadEno) {
    // The first read takes the hint just peeked at, the second the instruction behind it. Neither
    // adds an item.
    if (!ReadInto(L) || !ReadInto(L)) return 0;
  }
  return 1;
}

int EBin_DecompileListInserter::CreateConditionalReturnInstruction(_InstructionProxy* proxy) {
  // A return is a jump in the code; form 0 drops the jump's target, so the item has no operands.
  return CreateConditionalTransfer(proxy, kIdIlCondReturnA, kIdJump, 0, 0);
}

int EBin_DecompileListInserter::CreateConditionalJumpInstruction(_InstructionProxy* proxy) {
  // Form 1: the jump's target stays as the single operand and is marked as input.
  return CreateConditionalTransfer(proxy, kIdIlJumpTrue, kIdJump, 1, 1);
}

int EBin_DecompileListInserter::CreateConditionalCallInstruction(_InstructionProxy* proxy) {
  // Form 2: the operand of the call stays, and its input and output flags are not touched.
  return CreateConditionalTransfer(proxy, kIdIlCallA, kIdCall, 0, 2);
}

// ---- IL stores of 32-bit accumulator values -----------------------------------------------------

int EBin_DecompileListInserter::CreateIlStoreDouble(_InstructionProxy* proxy, MoxInstrId id,
                                                    int dint) {
  // The expansion is an always-on load and a word move of length 2, that is, two 16-bit words for
  // one 32-bit value. The load goes into the look-ahead proxy and is dropped; the move becomes the
  // store.
  if (!HintGuard(proxy)) return 0;
  if (HintValue(proxy) != id) return kDamaged;
  if (!ReadInto(m_pLookAheadProxy)) return 0;
  if (ThisIsLoadAlwaysOn(m_pLookAheadProxy) != 1) return kDamaged;
  if (!ReadInto(proxy)) return 0;
  _OperandProxy** d = proxy->operands;
  if (!d[0] || !d[1] || !d[2]) return InternalError(kNoProxy);
  // In the move, operand 0 is the source, operand 1 the length and operand 2 the destination.
  // Another length means that this is not the copy of a 32-bit accumulator value.
  if (DefinitionId(proxy) != kIdMoveWord || proxy->operandCount != 3 ||
      Value16(d[1]) != kDoubleCopyLength)
    return kDamaged;
  // The destination must be moved onto slot 0 before the count is cut to 1, since the cut leaves
  // only slot 0 in the item. The source, the accumulator, is implied by the IL store and falls
  // away.
  if (!m_pHelper->SetThisInstructionProxyForThisId(id, proxy) ||
      !m_pHelper->MoveOperandProxyInfo(d[2], d[0]) ||
      !SetNumberOperandsForThisInstruction(proxy, 1) || !SetOperandProxyAsOutput(d[0]))
    return 0;
  // The move was decoded as a word move, so a DINT target is given its size of 4 explicitly. A
  // REAL keeps the size it has and gets no listing line for the always-on load.
  if (dint && !SetOperandSize(d[0], 4)) return 0;
  if (dint && !ListLine(kLineAlwaysOn)) return 0;
  return AddAndList(proxy);
}

int EBin_DecompileListInserter::CreateIlStoreDintInstruction(_InstructionProxy* proxy) {
  return CreateIlStoreDouble(proxy, kIdIlStoreDint, 1);
}

int EBin_DecompileListInserter::CreateIlStoreRealInstruction(_InstructionProxy* proxy) {
  return CreateIlStoreDouble(proxy, kIdIlStoreReal, 0);
}
