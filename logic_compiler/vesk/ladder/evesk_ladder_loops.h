// logic_compiler (library): the loops of a rung's graph. Power that comes
// back round to a node it passed adds nothing to that node: an element
// bypassed by a wire, or a run of elements whose end is wired back to
// their start, gives its node no power the node did not have. Such an
// arrival is found by the power's dominators: every path from the rail to
// the arc's source passes its target. What still waits on itself once
// those arrivals are set aside is a loop (a ring of paths fed from two
// sides, a value fed back to the box that gives it).
#pragma once

#include <utility>
#include <vector>

namespace logic_compiler::vesk {

// An arc of the rung's wait graph: `to` waits for `from`. When backFrom is
// not -1, the arc carries power from the node backFrom to the node backTo
// (the same arc, or a box's EN and ENO around the box's own vertex), and
// it comes back round when backTo dominates backFrom.
struct WaitArc {
  int from, to;
  int backFrom = -1, backTo = -1;
};

// The arcs of the power's graph, from the node whose power leads along it
// (the root: the rail).
struct PowerArc {
  int from, to;
};

struct RungLoops {
  std::vector<char> returning;  // by wait arc: its power comes back round
  std::vector<int> cycle;       // the wait arcs of a loop left (empty: none)
};

// Which wait arcs come back round, and a loop among the others. Vertices
// are 0 to vertices - 1; root is the rail's.
RungLoops FindRungLoops(int vertices, int root, const std::vector<PowerArc>& power,
                        const std::vector<WaitArc>& waits);

// A key of each vertex that leads first to what can be closed first. The
// vertices are taken in an order of what waits for what (the arcs but the
// returning ones; among the vertices whose waits are met, the one whose
// place, a (row, column), comes first); a vertex that waits for two arcs
// or more is keyed by its index in that order, any other by the least key
// of what it leads to, kNoWait when it leads to no such vertex.
inline constexpr int kNoWait = 1 << 30;
std::vector<int> WaitKeys(const std::vector<WaitArc>& waits, const std::vector<char>& returning,
                          const std::vector<std::pair<int, int>>& places);

}  // namespace logic_compiler::vesk
