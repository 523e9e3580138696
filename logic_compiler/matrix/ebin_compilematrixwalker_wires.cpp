// logic_compiler (library): EBin_CompileMatrixWalker, wires and connection
// words: the left, right, top and bottom words of instruction and wire
// cells, the wire (351) and right-wire (546) proxies, and the tests that
// tell whether a box operand is fed by a wire.
#include <algorithm>
#include <iterator>

#include "data/ladder.h"
#include "matrix/ebin_compilematrixwalker.h"
#include "base/ebin_ids.h"

namespace {

using namespace logic_compiler::ebin_ids;

// Turns the connected and enabled flags of a ladder cell into the 0 or 1 connection words of an
// instruction proxy. Connectable screens each cell first, so a null cell or one of another class
// fails in the fillers and counts as a plain no in the two operand tests. FillLeftAndRightWords
// serves instruction cells through two helpers that only raise words, whereas the wire and
// right-wire paths first choose the proxy's instruction through m_pHelper and then write all four
// words.
ELadderElementConnectable* Connectable(CObject* cell) {
  return cell && cell->IsKindOf(RUNTIME_CLASS(ELadderElementConnectable)) ? static_cast<ELadderElementConnectable*>(cell)
                                                                          : nullptr;
}

}  // namespace

int EBin_CompileMatrixWalker::GetInstructionProxyForInstructionConnectionsLeft(ELadderElement* element, int,
                                                                               int column,
                                                                               _InstructionProxy*& proxy) {
  ELadderElementConnectable* cell = Connectable(element);
  if (!cell || !proxy) return Fail(0, 2221);
  // A cell in column 1 stands next to the left rail, so it counts as connected even when its own
  // flag is clear. With the flag clear, column 1 gives 1, while column 2 leaves the word as it
  // came in; nothing here resets it to 0.
  if (cell->IsLeftConnected() || column == 1) proxy->connectedLeft = 1;
  return 1;
}

int EBin_CompileMatrixWalker::GetInstructionProxyForInstructionConnectionsRight(ELadderElement* element, int, int,
                                                                                _InstructionProxy*& proxy) {
  ELadderElementConnectable* cell = Connectable(element);
  if (!cell || !proxy) return Fail(0, 2249);
  // On these three sides an enabled flag is enough, whereas the left word needs a real connection
  // or column 1. The words are only raised, so values already in the proxy survive.
  if (cell->IsRightConnected() || cell->IsRightEnabled()) proxy->connectedRight = 1;
  if (cell->IsTopConnected() || cell->IsTopEnabled()) proxy->connectedTop = 1;
  if (cell->IsBottomConnected() || cell->IsBottomEnabled()) proxy->connectedBottom = 1;
  return 1;
}

int EBin_CompileMatrixWalker::FillLeftAndRightWords(ELadderElement* element, int row, int column,
                                                    _InstructionProxy*& proxy, int line) {
  // A failure on the left skips the right side. The caller's own number then goes to Fail, after
  // the one the helper gave.
  if (!GetInstructionProxyForInstructionConnectionsLeft(element, row, column, proxy) ||
      !GetInstructionProxyForInstructionConnectionsRight(element, row, column, proxy))
    return Fail(0, line);
  return 1;
}

int EBin_CompileMatrixWalker::GetInstructionProxyForWireInstructionConnections(ELadderElement* element, int,
                                                                               int column,
                                                                               _InstructionProxy*& proxy) {
  ELadderElementConnectable* cell = Connectable(element);
  if (!cell || !proxy) return Fail(0, 2397);
  const bool l = cell->IsLeftConnected(), r = cell->IsRightConnected();
  // In column 1 an enabled left side stands for the rail, provided the right side is connected.
  // With only those two flags set, left and right both become 1; in column 2 the same cell gives
  // left 0 and right 1.
  const bool rail = r && column == 1 && cell->IsLeftEnabled();
  // All four words are written, so nothing from an earlier use of the proxy remains.
  proxy->connectedLeft = 0;
  proxy->connectedRight = r ? 1 : 0;
  proxy->connectedTop = cell->IsTopConnected() ? 1 : 0;
  proxy->connectedBottom = cell->IsBottomConnected() ? 1 : 0;
  if ((l && r) || rail) {
    proxy->connectedLeft = 1;
    proxy->connectedRight = 1;
  } else if (l) {
    proxy->connectedLeft = 1;
  }
  return 1;
}

int EBin_CompileMatrixWalker::GetInstructionProxyForWire(ELadderElement* element, int row, int column,
                                                         _InstructionProxy*& proxy) {
  ELadderElementConnectable* cell = Connectable(element);
  if (!cell) return Fail(0, 2442);
  // The instruction is chosen before the words are filled, so nothing this call does to the proxy
  // can overwrite them.
  if (!m_pHelper->SetThisInstructionProxyForThisId(kIdWire, proxy)) return Fail(0, 2447);
  proxy->operandCount = 0;
  if (!GetInstructionProxyForWireInstructionConnections(element, row, column, proxy)) return 0;
  // Enabled sides are added after the connections because the call above also writes zeros. A cell
  // in column 5 whose left side is only enabled gets 0 there and 1 here.
  if (cell->IsTopEnabled()) proxy->connectedTop = 1;
  if (cell->IsBottomEnabled()) proxy->connectedBottom = 1;
  if (cell->IsLeftEnabled()) proxy->connectedLeft = 1;
  if (cell->IsRightEnabled()) proxy->connectedRight = 1;
  return 1;
}

// Success does not mean that a right wire was made: two paths return 1 and leave the proxy
// untouched.
int EBin_CompileMatrixWalker::GetFunctionSegmentRightWireInstructionConnections(ELadderElement* element, int row,
                                                                                int column,
                                                                                _InstructionProxy*& proxy) {
  ELadderElementConnectable* cell = Connectable(element);
  if (!cell) return Fail(0, 2309);
  const bool r = cell->IsRightConnected(), t = cell->IsTopConnected(), b = cell->IsBottomConnected();
  // Only a lone right connection can be left to the neighbour. With top or bottom connected as
  // well, the right wire is made whatever stands in the next column, since those branches would
  // otherwise be lost.
  if (r && !t && !b) {
    ELadderElement* right = CellAt(row, column + 1);
    // The power leaving the segment belongs to the output operand there.
    if ((right && right->IsKindOf(RUNTIME_CLASS(ELadderDataOutput))) || HaveAnOutputWireOperand(right)) return 1;
  }
  if (!r && !t && !b) return 1;
  if (!m_pHelper->SetThisInstructionProxyForThisId(kIdRightWire, proxy)) return Fail(0, 2343);
  proxy->connectedLeft = 0;
  proxy->connectedRight = r ? 1 : 0;
  proxy->connectedTop = t ? 1 : 0;
  proxy->connectedBottom = b ? 1 : 0;
  return 1;
}

// Works like the segment version but never looks at the next column, so a lone right connection
// always makes a right wire. With no side connected it returns 1 and leaves the proxy alone.
int EBin_CompileMatrixWalker::GetFunctionOutputRightWireInstructionConnections(ELadderElement* element, int, int,
                                                                               _InstructionProxy*& proxy) {
  ELadderElementConnectable* cell = Connectable(element);
  if (!cell) return Fail(0, 2363);
  const bool r = cell->IsRightConnected(), t = cell->IsTopConnected(), b = cell->IsBottomConnected();
  if (!r && !t && !b) return 1;
  if (!m_pHelper->SetThisInstructionProxyForThisId(kIdRightWire, proxy)) return Fail(0, 2377);
  proxy->connectedLeft = 0;
  proxy->connectedRight = r ? 1 : 0;
  proxy->connectedTop = t ? 1 : 0;
  proxy->connectedBottom = b ? 1 : 0;
  return 1;
}

// The cell must be connected on its right, the side facing the operand it feeds. Its class is
// tried first, then its instruction id.
int EBin_CompileMatrixWalker::HaveAnInputWireOperand(CObject* cell) {
  ELadderElementConnectable* c = Connectable(cell);
  if (!c || !c->IsRightConnected()) return 0;
  if (c->IsKindOf(RUNTIME_CLASS(ELadderShunt)) || c->IsKindOf(RUNTIME_CLASS(ELadderFunctionHead)) ||
      c->IsKindOf(RUNTIME_CLASS(ELadderFunctionSegment)) || c->IsKindOf(RUNTIME_CLASS(ELadderContact)))
    return 1;
  const MoxInstrId id = c->GetInstructionIndex();
  return id == 29 || id == 527 ? 1 : 0;
}

// Mirror of the input test: the left side must be connected, and coils are accepted here although
// the input test does not name them.
int EBin_CompileMatrixWalker::HaveAnOutputWireOperand(CObject* cell) {
  ELadderElementConnectable* c = Connectable(cell);
  if (!c || !c->IsLeftConnected()) return 0;
  if (c->IsKindOf(RUNTIME_CLASS(ELadderShunt)) || c->IsKindOf(RUNTIME_CLASS(ELadderContact)) ||
      c->IsKindOf(RUNTIME_CLASS(ELadderFunctionHead)) || c->IsKindOf(RUNTIME_CLASS(ELadderFunctionSegment)) ||
      c->IsKindOf(RUNTIME_CLASS(ELadderCoil)))
    return 1;
  static constexpr MoxInstrId kIds[] = {
      kIdJump, kIdMcr, kIdCall, kIdMcrN, kIdJumpN, kIdParameterizedCall, kIdExitFor};
  const MoxInstrId id = c->GetInstructionIndex();
  // Ids outside the table can still pass through IsDataInit.
  return std::find(std::begin(kIds), std::end(kIds), id) != std::end(kIds) || IsDataInit(id) ? 1
                                                                                             : 0;
}
