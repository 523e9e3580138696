// evesk_rungwalk.h - what function boxes use of the ladder's rung walk.
// Layer: library (logic_compiler), vesk/boxes/: the boxes own this narrow
// interface and call through it; vesk/ladder/ implements it.
#pragma once

#include <cstdint>
#include <vector>

#include "mfc/afx.h"
#include "sorn/sorn_types.h"

class ELadderElement;
class ELadderElementConnectable;
struct VeskCell;

// A box is met by the ladder's rung walk (vesk/ladder/) and compiled by
// vesk/boxes/, which reaches the walk only through this interface: the
// walk's stack code and depth test, its paths and branches (the path
// stack, whether a branch is open), the processed mark, the cells'
// connections, the coil map, and the FOR and CALL boxes the walk
// compiles (with the open FOR loop's end-address placeholder). The ladder sets it up at its block entry, before the walk
// meets any box.
class EVeskRungWalk {
 public:
  virtual ~EVeskRungWalk() = default;
  virtual bool emitFlowByte(BYTE code, int flowDelta, int heldDelta) = 0;
  virtual bool depthTest(int row, int column) = 0;
  virtual ELadderElementConnectable* ConnectableAt(int row, int column) const = 0;
  virtual int countConnections(ELadderElementConnectable* element, int direction, int& sides) = 0;
  virtual bool processShunt(ELadderElement* element, int& row, int& column, int& direction) = 0;
  virtual void getNextPath(int& row, int& column, int& direction) = 0;
  virtual void emitBranchStart(int row, int column, int direction) = 0;
  virtual void emitBranchEnd(int& row, int& column, int& direction,
                             std::vector<VeskCell>& points) = 0;
  virtual bool checkForBE(ELadderElement* element, int& row, int& column, int& direction,
                          bool& handled) = 0;
  virtual bool updateCoilMap(ELadderElement* element, int row, int column, int id,
                             MoxMemoryRangeEnum area, int offset, int count) = 0;
  virtual bool processFORLOOP(ELadderElement* element, int row, int column) = 0;
  virtual bool processCALL(CString& name, int row, int column, short parameterCount,
                           bool& called) = 0;
  // The walk's path stack: empty, a path pushed, the last one dropped
  // (none when empty).
  virtual bool pathsEmpty() const = 0;
  virtual void pushPath(int row, int column, int direction) = 0;
  virtual void dropPath() = 0;
  // Whether a branch of the walk is open.
  virtual bool branchOpen() const = 0;
  // The walk's element is not yet processed.
  virtual void clearProcessedMark() = 0;
  // Whether a FOR loop is open, and where its end address is patched in
  // (a code offset).
  virtual bool forLoopOpen() const = 0;
  virtual void setForLoopPatch(std::uint32_t position) = 0;
};
