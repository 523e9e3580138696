// evesk_rungwalk.h - what function boxes use of the ladder's rung walk.
// Layer: library (logic_compiler), vesk/boxes/: the boxes own this narrow
// interface and call through it; vesk/ladder/ implements it.
#pragma once

#include <cstdint>

#include "mfc/afx.h"
#include "sorn/sorn_types.h"

class ELadderElement;
class ELadderElementConnectable;

// Whether a box's input cell passes power flow: any cell but a data
// cell, and a data output whose right side is enabled (null: none). The
// boxes and the ladder's rung graph judge a box's inputs alike.
bool isInputFlow(ELadderElement* cell);

// A box is met by the ladder's rung compile (vesk/ladder/, from the
// rung's graph) and compiled by vesk/boxes/, which reaches the ladder only
// through this interface: the stack code and its depth test, the cells'
// connections, the coil map, and the FOR and CALL boxes the ladder
// compiles (with the open FOR loop's end-address placeholder). The ladder
// sets it up at its block entry, before it meets any box.
class EVeskRungWalk {
 public:
  virtual ~EVeskRungWalk() = default;
  virtual bool emitFlowByte(BYTE code, int flowDelta, int heldDelta) = 0;
  virtual bool depthTest(int row, int column) = 0;
  virtual ELadderElementConnectable* ConnectableAt(int row, int column) const = 0;
  virtual int countConnections(ELadderElementConnectable* element, int direction, int& sides) = 0;
  virtual bool updateCoilMap(ELadderElement* element, int row, int column, int id,
                             MoxMemoryRangeEnum area, int offset, int count) = 0;
  virtual bool processFORLOOP(ELadderElement* element, int row, int column) = 0;
  virtual bool processCALL(CString& name, int row, int column, short parameterCount,
                           bool& called) = 0;
  // Whether a FOR loop is open, and where its end address is patched in
  // (a code offset).
  virtual bool forLoopOpen() const = 0;
  virtual void setForLoopPatch(std::uint32_t position) = 0;
};
