// logic_compiler (library): EVesk_Compiler, ladder (LD) blocks: the block
// entry CheckAndCompileLogicBlock with its end-of-block checks, each rung
// handed to the compile of its graph (or its lone label, end or comment)
// and its end reported, and the rung-terminal rule.
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "base/ebin_ids.h"
#include "data/gmatrix.h"
#include "data/ladder.h"
#include "lumo/gfile.h"
#include "matrix/ebin_compilematrixwalker.h"
#include "matrix/ebin_compilematrixwalker_inline.h"
#include "matrix/ebin_compilematrixwalker_kinds.h"
#include "mfc/afxfile.h"
#include "platform/stagedfile.h"
#include "sorn/sorn.h"
#include "sorn/instructionset.h"
#include "sorn/sorn_vesk.h"
#include "vesk/boxes/evesk_rungwalk.h"
#include "vesk/evesk_compiler.h"
#include "vesk/evesk_compiler_internal.h"
#include "vesk/report/evesk_report_helpers.h"

// Trace directions and side masks of the matrix walker.
using logic_compiler::kDirNone;
using logic_compiler::kDirRight;

using logic_compiler::ebin_ids::IsCoilKind;
using logic_compiler::ebin_ids::IsWireKind;
using logic_compiler::ebin_ids::kIdFor;

namespace {

// The lines this source's internal errors and failed verifications name,
// one per check that failed: fixed numbers of the text the user sees, not
// lines of this file.
constexpr int kLineNoMemoryForWalker = 1245;    // the matrix walker could not be made
constexpr int kLineNoMatrixSizes = 1336;        // the walker gave no rung, row, column counts
constexpr int kLineRungTraceNotStarted = 1454;  // the walker could not start the rung's trace

// The rung walk as function boxes see it (vesk/boxes/evesk_rungwalk.h).
class LadderRungWalk final : public EVeskRungWalk {
 public:
  explicit LadderRungWalk(EVesk_Compiler& compiler) : c_(compiler) {}
  bool emitFlowByte(BYTE code, int flowDelta, int heldDelta) override {
    return c_.emitFlowByte(code, flowDelta, heldDelta);
  }
  bool depthTest(int row, int column) override { return c_.checkStacks(row, column); }
  ELadderElementConnectable* ConnectableAt(int row, int column) const override {
    return c_.ConnectableAt(row, column);
  }
  int countConnections(ELadderElementConnectable* element, int direction, int& sides) override {
    return c_.countConnections(element, direction, sides);
  }
  bool updateCoilMap(ELadderElement* element, int row, int column, int id, MoxMemoryRangeEnum area,
                     int offset, int count) override {
    return c_.updateCoilMap(element, row, column, id, area, offset, count);
  }
  bool processFORLOOP(ELadderElement* element, int row, int column) override {
    return c_.processFORLOOP(element, row, column);
  }
  bool processCALL(CString& name, int row, int column, short parameterCount,
                   bool& called) override {
    return c_.processCALL(name, row, column, parameterCount, called);
  }
  bool forLoopOpen() const override { return c_.forLoopOpen(); }
  void setForLoopPatch(std::uint32_t position) override { c_.setForLoopPatch(position); }

 private:
  EVesk_Compiler& c_;
};

}  // namespace

ELadderElementConnectable* EVesk_Compiler::ConnectableAt(int row, int column) const {
  // Every ladder element is connectable (data/ladder.h).
  return static_cast<ELadderElementConnectable*>(CellAt(row, column));
}

void EVesk_Compiler::SetUpRungWalk() {
  if (!HasRungWalk())
    keepRungWalk(new LadderRungWalk(*this), [](EVeskRungWalk* walk) { delete walk; });
}

bool EVesk_Compiler::CheckAndCompileLogicBlock(bool& ok, bool& write, int, unsigned char*,
                                               unsigned short&) {
  if (!codeWriter()) return false;
  SetUpRungWalk();
  const std::optional<bool> done =
      RunReportingFaults([&]() -> bool { return compileLogicBlock(ok, write); });
  if (done) return *done;
  ok = false;
  write = false;
  return false;
}

namespace {

// The walker names a debug log (VornLogFile) the system refused on the
// console itself; the block's compile says it once, as its error (the
// run's: a file that cannot be written), so the walker's line is dropped
// while the block is compiled. Every other console line goes on as before.
class WalkerLogRefusal {
 public:
  WalkerLogRefusal()
      : previous_(sorn::SetConsoleSink([this](const std::string& text, int tab, int code) {
          if (code != TOLV_OUTPUT_FILE_WRITE_FAILED) previous_(text, tab, code);
        })) {}
  ~WalkerLogRefusal() { sorn::SetConsoleSink(std::move(previous_)); }
  WalkerLogRefusal(const WalkerLogRefusal&) = delete;
  WalkerLogRefusal& operator=(const WalkerLogRefusal&) = delete;

 private:
  sorn::ConsoleSink previous_;
};

}  // namespace

// A debug log the system refused: error 13900 with the log's name and the
// system's reason, once; the block is not written. True when there was one.
bool EVesk_Compiler::reportWalkerLogRefused(EBin_CompileMatrixWalker& walker, bool& ok,
                                            bool& write) {
  const int error = walker.LogWriteError();
  if (!error) return false;
  CString text;
  SornFormatError(TOLV_OUTPUT_FILE_WRITE_FAILED, 0, text, "s",
                  (std::string(walker.LogName().GetString()) + ": " + platform::ErrorText(error)).c_str());
  ProcessError(true, text, TOLV_OUTPUT_FILE_WRITE_FAILED, -1, -1, -1, VESK_BLOCK_LADDER, nullptr);
  ok = false;
  write = false;
  return true;
}

bool EVesk_Compiler::compileLogicBlock(bool& ok, bool& write) {
  const WalkerLogRefusal logRefusal;
  tagProxyFillPtrs fill = logic_compiler::vesk::ProxyFillOf(coordinator());
  std::unique_ptr<EBin_CompileMatrixWalker> walker;
  try {
    walker = std::make_unique<EBin_CompileMatrixWalker>(&fill);
  } catch (const std::bad_alloc&) {
    VerifyFailed(logic_compiler::kUnitVeskCompiler, kLineNoMemoryForWalker);
  }
  m_ladder.walkDefinitions.clear();
  resetLadderBlock();
  forgetOperandAnswers();
  // The block's boxes start with no value and no call.
  forgetDataFlows();
  startRungDataFlow();
  setCalledBlock(-1);
  m_ladder.matrixWalker = walker.get();
  // Whatever happens below, the walker and the walk's lists do not
  // outlive the call.
  struct CleanUp {
    EVesk_Compiler* c;
    ~CleanUp() { c->endBlockWalk(); }
  } cleanUp{this};

  if (TooManyParameters()) {
    ProcessError(true, nullptr, TOLV_12587_MAX_PARAMETERS_EXCEEDED, 0, 0, -1, VESK_BLOCK_LADDER,
                 nullptr);
    ok = false;
    write = false;
    return false;
  }
  leaveRungs();
  takeMainBlockFromName();
  // The start and end bytes are written but not counted.
  bool written = codeWriter()->WriteOneByte(IsMainBlock() ? kStartMain : kStartOther) != 0;
  const BYTE endByte = IsMainBlock() ? kEndMain : kEndOther;

  GMatrix* matrix = nullptr;
  if (!walker->Initialize(fill.pBlockDoc, matrix)) {
    // A log that cannot be written is the one thing wrong: the walk did
    // not start, and nothing follows from it.
    if (reportWalkerLogRefused(*walker, ok, write)) return false;
    if (!matrix) {
      // No ladder: the block is its start and end byte.
      written = codeWriter()->WriteOneByte(endByte) != 0 && written;
      write = written && ok && !BlockHasErrors() && CopyOverMemFile();
      return true;
    }
    if (const logic_compiler::ReadResult& read = walker->MatrixRead(); !read.Ok())
      m_ladder.matrixRefusal = read;
    ProcessError(true, nullptr, TOLV_BIN_INIT_FAIL, 0, 0, -1, VESK_BLOCK_LADDER, nullptr);
    ok = false;
    write = false;
    return false;
  }
  m_ladder.matrix = matrix;

  bool result = true;
  int rungs = 0, rows = 0, columns = 0;
  bool allRungs = true;
  bool sized = walker->GetMatrixSizes(rungs, rows, columns) != 0;
  if (!sized) {
    ReportInternalError(kLineNoMatrixSizes, logic_compiler::kUnitVeskCompiler);
    write = false;
  } else {
    sizeRungStarts(rungs);
    int compiled = 0;
    for (int rung = 0; rung < rungs && result && write; ++rung) {
      enterRung(rung);
      markRungStart(rung, ByteCount());
      result = checkAndCompileRung(ok, write, columns);
      ++compiled;
    }
    allRungs = compiled == rungs;
    written = codeWriter()->WriteOneByte(endByte) != 0 && written;
  }
  // The kept operands' room serves the block file being put together.
  operandMemoForget();
  if (reportWalkerLogRefused(*walker, ok, write)) return false;

  reportUnpairedAtBlockEnd(ok, allRungs);
  if (!written && ok) {
    ProcessError(true, nullptr, TOLV_BIN_NO_MEMORY, -1, -1, -1, VESK_BLOCK_LADDER, nullptr);
    ok = false;
  }
  // Any error counted for this block keeps its files out, whatever
  // cleared or left ok.
  if (BlockHasErrors()) ok = false;
  if (write && ok)
    write = CopyOverMemFile();
  else
    write = false;
  return result;
}

// The MCRs, jumps and FOR loops still open or pending: none where a
// block begins and again where its compile ends.
void EVesk_Compiler::clearWalkStacks() {
  m_ladder.openMcrs.clear();
  m_ladder.pendingEndMcrs.clear();
  m_ladder.pendingJumps.clear();
  m_ladder.openForLoops.clear();
  m_ladder.closedForLoops.clear();
}

void EVesk_Compiler::resetLadderBlock() {
  m_ladder.pendingEndMcrNames.RemoveAll();
  m_ladder.endMcrNameKeys.clear();
  clearWalkStacks();
  m_ladder.abortRung = false;
  m_ladder.contCoilRow = m_ladder.contCoilColumn = m_ladder.contCoilRung = -1;
}

void EVesk_Compiler::endBlockWalk() {
  m_ladder.matrixWalker = nullptr;
  m_ladder.matrix = nullptr;
  m_ladder.walkDefinitions.clear();
  forgetOperandAnswers();
  forgetDataFlows();
  m_ladder.rungCells.clear();
  clearWalkStacks();
}

void EVesk_Compiler::reportUnpairedAtBlockEnd(bool& ok, bool allRungs) {
  // When a rung stopped the block, the rungs after it were not compiled:
  // an MCR, jump, FOR loop or continuation coil whose partner stands in
  // them is not reported as unpaired (the error that stopped the block is
  // the one to mend).
  if (!allRungs && BlockHasErrors()) {
    m_ladder.openMcrs.clear();
    m_ladder.pendingJumps.clear();
    m_ladder.openForLoops.clear();
    m_ladder.contCoilRow = -1;
  }
  if (m_ladder.contCoilRow != -1 && !m_ladder.contContactSeen)
    ProcessError(false, nullptr, TOLV_CONT_COIL_WITH_NO_CONT_CON, m_ladder.contCoilRow,
                 m_ladder.contCoilColumn, m_ladder.contCoilRung, VESK_BLOCK_LADDER, nullptr);
  for (const McrEntry& m : m_ladder.openMcrs)
    ProcessError(true, nullptr, TOLV_MCR_UNDEFINED, m.row, m.column, m.rung, VESK_BLOCK_LADDER,
                 nullptr);
  if (!m_ladder.openMcrs.empty()) ok = false;
  m_ladder.openMcrs.clear();
  for (const McrEntry& m : m_ladder.pendingEndMcrs)
    ProcessError(true, nullptr, TOLV_MCR_MISSING, m.row, m.column, m.rung, VESK_BLOCK_LADDER,
                 nullptr);
  if (!m_ladder.pendingEndMcrs.empty()) ok = false;
  m_ladder.pendingEndMcrs.clear();
  for (const auto& [name, label] : Labels()) {
    if (label->referenced || (!allRungs && BlockHasErrors())) continue;
    CString text;
    SornFormatError(TOLV_LABEL_NOT_REFERENCED, 1, text, "s", name.c_str());
    ProcessError(false, text, TOLV_LABEL_NOT_REFERENCED, static_cast<int>(label->row), 1,
                 static_cast<int>(label->rung), VESK_BLOCK_LADDER, nullptr);
  }
  for (const PendingJump& j : m_ladder.pendingJumps) {
    CString text;
    SornFormatError(TOLV_LABEL_NOT_DECLARED, 0, text, "s", j.label.c_str());
    ProcessError(true, text, TOLV_LABEL_NOT_DECLARED, j.row, j.column, j.rung,
                 VESK_BLOCK_LADDER, nullptr);
  }
  if (!m_ladder.pendingJumps.empty()) ok = false;
  m_ladder.pendingJumps.clear();
  // A loop left open is an error like the others: its block is not
  // written (the count of errors keeps the files out).
  for (const ForLoopEntry& f : m_ladder.openForLoops)
    ProcessError(true, nullptr, TOLV_FORLOOP_OUT_OF_SEQUENCE, f.row, f.column, f.rung,
                 VESK_BLOCK_LADDER, nullptr);
  m_ladder.openForLoops.clear();
  m_ladder.closedForLoops.clear();
}

// One rung's compile: its first cell, how it went, and the cell a rung
// left with its power is reported at.
struct EVesk_Compiler::RungTrace {
  int row = 0, column = 0;
  bool result = true;
  bool aborted = false;
  int lastRow = 0, lastColumn = 0;
  int errorsAtStart = 0;
};

bool EVesk_Compiler::checkAndCompileRung(bool& ok, bool& write, int columns) {
  EBin_CompileMatrixWalker* walker = m_ladder.matrixWalker;
  RungTrace t;
  int lastRow = -1;
  if (!walker || !walker->StartRung(CurrentRung(), t.row, t.column, lastRow)) {
    ReportInternalError(kLineRungTraceNotStarted, logic_compiler::kUnitVeskCompiler);
    write = false;
    return false;
  }
  m_ladder.rungFirstRow = t.row;
  m_ladder.rungRowsFirst = t.row;  // the rung's beginning row, as the trace starts there
  m_ladder.rungRowsLast = lastRow;
  m_ladder.rungTerminalCount = 0;
  m_ladder.soleTerminal = false;
  startRungDataFlow();
  m_ladder.abortRung = false;
  m_ladder.flowDepth = 0;
  m_ladder.heldFlowDepth = 0;
  m_ladder.powerTakenRow = m_ladder.powerTakenColumn = -1;
  t.errorsAtStart = errorsSoFar();
  m_ladder.rungErrorsAtStart = t.errorsAtStart;
  // A wire that leads out of the rung has nowhere to take its power: the
  // rung is refused at that cell and not walked.
  t.aborted = reportWiresOutOfRung(columns);
  t.lastRow = t.row;
  t.lastColumn = t.column;

  if (t.aborted) {
  } else if (ELadderElement* whole = leadingWholeRungElement(t.row, t.column)) {
    // A label, the end of an MCR or a loop, or a comment: the rung's
    // first rail cell stands alone; any other cell of the rung is left
    // for the report of disconnected elements.
    whole->Touch(1);
    const int before = errorsSoFar();
    if (!processWRE(whole, t.row, t.column)) write = false;
    if (errorsSoFar() != before) ok = false;
  } else {
    compileRungNetwork(columns, t.result, t.aborted, write);
  }
  if (!t.aborted && t.result) reportRungEnd(t, ok, write, columns);
  // Abort clean-up.
  if (t.aborted || m_ladder.abortRung) {
    m_ladder.flowDepth = 0;
    m_ladder.heldFlowDepth = 0;
  }
  endRungDataFlow();
  if (errorsSoFar() != t.errorsAtStart) ok = false;
  return t.aborted && !t.result ? false : true;
}

void EVesk_Compiler::reportRungEnd(const RungTrace& t, bool& ok, bool write, int columns) {
  const int before = errorsSoFar();
  // Power left on the stack with nothing reported: the rung's paths end
  // without a coil or a box to take the power. That is the drawing's
  // mistake, so it is named as one at the last element reached, not as
  // an internal error.
  if (write && !reportDisconnectedElements(columns) &&
      (m_ladder.flowDepth != 0 || m_ladder.heldFlowDepth != 0) &&
      errorsSoFar() == t.errorsAtStart) {
    if (m_ladder.flowDepth >= 0x8000 || m_ladder.heldFlowDepth >= 0x8000)
      reportPowerTaken(t.lastRow, t.lastColumn);
    else
      ProcessError(true, nullptr, TOLV_UNEXPECTED_END_OF_RUNG, t.lastRow, t.lastColumn, -1,
                   VESK_BLOCK_LADDER, nullptr);
  }
  if (errorsSoFar() != before) ok = false;
}

bool EVesk_Compiler::processWRE(ELadderElement* element, int& row, int& column) {
  switch (element->GetKind()) {
    case LADDER_COMMENT:
    case LADDER_EMPTY_RUNG_COMMENT:
      return true;
    case LADDER_ENDMCR:
      return processENDMCR(element, row, column);
    case LADDER_ENDFOR:
      return processENDFOR(element, row, column);
    case LADDER_LABEL:
      return processLABEL(element, row, column);
    default:
      ProcessError(true, nullptr, TOLV_INST_NOT_SUPPORTED, row, column, -1, VESK_BLOCK_LADDER,
                   nullptr);
      return false;
  }
}


bool EVesk_Compiler::forLoopOpen() const { return !m_ladder.openForLoops.empty(); }

void EVesk_Compiler::setForLoopPatch(std::uint32_t position) {
  if (!m_ladder.openForLoops.empty()) m_ladder.openForLoops.back().patch = position;
}

bool EVesk_Compiler::checkStacks(int row, int column) {
  if (m_ladder.flowDepth < kMaxStackDepth && m_ladder.heldFlowDepth < kMaxStackDepth) return true;
  // A depth run below zero (it wraps) is not an overflow: the path took a
  // power flow that an element before it had already used up.
  const bool underflow = m_ladder.flowDepth >= 0x8000 || m_ladder.heldFlowDepth >= 0x8000;
  if (underflow) {
    reportPowerTaken(row, column);
  } else {
    // Named by the stack that overflowed: the power flows, or the branch
    // stack of the flows held for a join or a box.
    CString text;
    SornFormatError(kVeskStackOverflowError, 0, text, "s",
                    m_ladder.flowDepth >= kMaxStackDepth ? "power-flow" : "branch");
    ProcessError(true, text, kVeskStackOverflowError, row, column, -1, VESK_BLOCK_LADDER, nullptr);
  }
  m_ladder.abortRung = true;
  return false;
}

void EVesk_Compiler::reportPowerTaken(int row, int column) {
  std::string taker = "an element";
  // A cell wired to a box's data output gets the output's value, never
  // power: the box and its pin are what stop the flow.
  auto* pin = dynamic_cast<ELadderFunctionSegment*>(CellAt(row, column - 1));
  ELadderFunctionHead* head = pin ? pin->GetParent() : nullptr;
  const HOperandDetails* output = pin ? pin->GetOutputOperandDetails() : nullptr;
  if (head && output && static_cast<int>(output->GetDataType()) != DT_FLOW) {
    const HInstructionDefinition* def = head->GetDefinition();
    const CString ld = def ? def->GetLDStr() : CString();
    taker = logic_compiler::vesk::BoxPinName(def, output, true,
                                             pin->GetPosition() - head->FirstOutputRow() + 1);
    if (taker.find(" of ") == std::string::npos && !ld.IsEmpty())
      taker += " of " + std::string(ld.GetString());
    taker += ", a data output,";
  } else if (ELadderElement* cell = m_ladder.powerTakenRow >= 0
                                 ? CellAt(m_ladder.powerTakenRow, m_ladder.powerTakenColumn)
                                 : nullptr) {
    if (IsCoilKind(cell->GetKind())) {
      taker = "the coil " +
              InsertForCell(VESK_BLOCK_LADDER, m_ladder.powerTakenRow, m_ladder.powerTakenColumn);
    } else if (const HInstructionDefinition* def = SornGetInstructionDef(cell->GetInstructionIndex())) {
      taker = "the box " + std::string(def->GetLDStr().GetString());
    }
  }
  CString text;
  SornFormatError(TOLV_VESK_POWER_ALREADY_TAKEN, 0, text, "s", taker.c_str());
  ProcessError(true, text, TOLV_VESK_POWER_ALREADY_TAKEN, row, column, -1, VESK_BLOCK_LADDER,
               nullptr);
}

HInstructionDefinition* EVesk_Compiler::walkDefinition(MoxInstrId id) {
  // Instruction ids are small numbers; beyond this the set is asked.
  constexpr MoxInstrId kCachedIds = 1 << 14;
  if (!m_ladder.matrixWalker || id < 0 || id >= kCachedIds) return SornGetInstructionDef(id);
  if (static_cast<std::size_t>(id) >= m_ladder.walkDefinitions.size())
    m_ladder.walkDefinitions.resize(static_cast<std::size_t>(id) + 1);
  WalkDefinition& w = m_ladder.walkDefinitions[static_cast<std::size_t>(id)];
  if (!w.looked) {
    w.def = SornGetInstructionDef(id);
    w.looked = true;
  }
  return w.def;
}

namespace {

std::uint8_t EnoFlagsOf(const HInstructionDefinition* def) {
  HFlowData flow;
  if (def) def->GetENOInfo(flow);
  const BYTE* b = flow.bytes;
  std::uint8_t flags = 0;
  if (!b[0] && !b[4] && !b[5] && !b[6] && !b[7] && !b[8]) flags |= EVesk_Compiler::kEnoPlain;
  if (b[2]) flags |= EVesk_Compiler::kEnoSole;
  return flags;
}

}  // namespace

std::uint8_t EVesk_Compiler::walkEnoFlags(MoxInstrId id) {
  const HInstructionDefinition* def = walkDefinition(id);
  if (!m_ladder.matrixWalker || static_cast<std::size_t>(id) >= m_ladder.walkDefinitions.size())
    return EnoFlagsOf(def);
  WalkDefinition& w = m_ladder.walkDefinitions[static_cast<std::size_t>(id)];
  if (!w.enoLooked) {
    w.eno = EnoFlagsOf(def);
    w.enoLooked = true;
  }
  return w.eno;
}

void EVesk_Compiler::checkRungTerminal(ELadderElement* element, int row, int column) {
  const int kind = element->GetKind();
  const MoxInstrId id = logic_compiler::matrix_kinds::InstructionIdOf(element);
  std::uint8_t eno = 0;
  if (kind == LADDER_FUNCTION_HEAD)
    eno = EnoFlagsOf(static_cast<ELadderFunctionHead*>(element)->GetDefinition());
  else if (const WalkDefinition* w =
               m_ladder.matrixWalker && id >= 0 &&
                       static_cast<std::size_t>(id) < m_ladder.walkDefinitions.size()
                   ? &m_ladder.walkDefinitions[static_cast<std::size_t>(id)]
                   : nullptr;
           w && w->enoLooked)
    eno = w->eno;  // asked before, as most ids are
  else
    eno = walkEnoFlags(id);
  const bool sole = (eno & kEnoSole) != 0;
  if (eno & kEnoPlain) {
    bool terminal = sole || IsCoilKind(kind) || kind == LADDER_EXITFOR || id == kIdFor;
    if (!terminal && kind == LADDER_FUNCTION_HEAD && m_ladder.matrixWalker) {
      // A box whose head leads nowhere to the right is a terminal unless one
      // of its segments lets power out (apart: most elements are no box).
      auto boxTakesPower = [&]() __attribute__((noinline)) {
        auto* head = static_cast<ELadderFunctionHead*>(element);
        int sides = kDirNone;
        if (m_ladder.matrixWalker->CountConnections(head, kDirRight, sides) != 0) return false;
        // The box's segments stand on rows 1 to its height below the head.
        for (int r = 1; r <= head->GetHeight(); ++r) {
          ELadderElementConnectable* segment = ConnectableAt(row + r, column);
          if (!segment) continue;
          int s = 0;
          ELadderElement* right = CellAt(row + r, column + 1);
          if (segment->PowerCanFlowLeftToRight() &&
              m_ladder.matrixWalker->CountConnections(segment, kDirRight, s) > 0 &&
              (!segment->IsRightConnected() || (right && IsWireKind(right->GetKind()))))
            return false;
        }
        return true;
      };
      terminal = boxTakesPower();
    }
    if (terminal) ++m_ladder.rungTerminalCount;
  }
  if (sole || kind == LADDER_EXITFOR || id == kIdFor) m_ladder.soleTerminal = true;
  if (m_ladder.soleTerminal && m_ladder.rungTerminalCount > 1)
    ProcessError(true, nullptr, TOLV_UNEXPECTED_RUNG_TERMINAL, row, column, -1, VESK_BLOCK_LADDER,
                 nullptr);
}
