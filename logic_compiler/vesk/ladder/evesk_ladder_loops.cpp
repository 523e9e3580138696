// logic_compiler (library): the loops of a rung's graph
// (evesk_ladder_loops.h): the wait graph ordered arc by arc, the power's
// dominator tree, a cycle walked back from what could not be ordered, and
// the keys of an order that closes first what can be closed first.
#include "vesk/ladder/evesk_ladder_loops.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <queue>

namespace logic_compiler::vesk {
namespace {

// Arcs by vertex: those of v are list[start[v]] to list[start[v + 1]] - 1.
struct Adjacency {
  std::vector<int> start, list;
};

template <class Arc, class End>
Adjacency ByVertex(int vertices, const std::vector<Arc>& arcs, End end) {
  Adjacency a;
  a.start.assign(static_cast<std::size_t>(vertices) + 1, 0);
  for (const Arc& arc : arcs) ++a.start[static_cast<std::size_t>(end(arc)) + 1];
  for (int v = 0; v < vertices; ++v)
    a.start[static_cast<std::size_t>(v) + 1] += a.start[static_cast<std::size_t>(v)];
  a.list.resize(arcs.size());
  std::vector<int> at(a.start.begin(), a.start.end() - 1);
  for (std::size_t k = 0; k < arcs.size(); ++k)
    a.list[static_cast<std::size_t>(at[static_cast<std::size_t>(end(arcs[k]))]++)] =
        static_cast<int>(k);
  return a;
}

// The arcs each vertex still waits for when every vertex whose waits can
// be met is taken in turn: a count above 0 lies on a loop or after one.
std::vector<int> Waiting(int vertices, const std::vector<WaitArc>& waits,
                         const std::vector<char>& skip, const Adjacency& out) {
  std::vector<int> waiting(static_cast<std::size_t>(vertices), 0);
  for (std::size_t k = 0; k < waits.size(); ++k)
    if (!skip[k]) ++waiting[static_cast<std::size_t>(waits[k].to)];
  std::vector<int> ready;
  for (int v = 0; v < vertices; ++v)
    if (waiting[static_cast<std::size_t>(v)] == 0) ready.push_back(v);
  while (!ready.empty()) {
    const int v = ready.back();
    ready.pop_back();
    for (int i = out.start[static_cast<std::size_t>(v)]; i < out.start[static_cast<std::size_t>(v) + 1]; ++i) {
      const std::size_t k = static_cast<std::size_t>(out.list[static_cast<std::size_t>(i)]);
      if (!skip[k] && --waiting[static_cast<std::size_t>(waits[k].to)] == 0)
        ready.push_back(waits[k].to);
    }
  }
  return waiting;
}

// The dominator tree of the vertices the root reaches (the iterative
// algorithm over the reverse postorder), walked once so that whether one
// vertex dominates another is a comparison of the walk's times.
class DominatorTree {
 public:
  DominatorTree(int vertices, int root, const std::vector<PowerArc>& arcs) {
    const std::size_t n = static_cast<std::size_t>(vertices);
    const Adjacency out = ByVertex(vertices, arcs, [](const PowerArc& a) { return a.from; });
    const Adjacency in = ByVertex(vertices, arcs, [](const PowerArc& a) { return a.to; });
    // The reverse postorder of a search from the root.
    std::vector<int> order, number(n, -1), next(n, 0), stack{root};
    std::vector<char> seen(n, 0);
    seen[static_cast<std::size_t>(root)] = 1;
    while (!stack.empty()) {
      const std::size_t v = static_cast<std::size_t>(stack.back());
      if (next[v] + out.start[v] < out.start[v + 1]) {
        const int w = arcs[static_cast<std::size_t>(out.list[static_cast<std::size_t>(out.start[v] + next[v]++)])].to;
        if (!seen[static_cast<std::size_t>(w)]) {
          seen[static_cast<std::size_t>(w)] = 1;
          stack.push_back(w);
        }
        continue;
      }
      order.push_back(stack.back());
      stack.pop_back();
    }
    std::vector<int> rpo(order.rbegin(), order.rend());
    for (std::size_t i = 0; i < rpo.size(); ++i) number[static_cast<std::size_t>(rpo[i])] = static_cast<int>(i);
    std::vector<int> idom(n, -1);
    idom[static_cast<std::size_t>(root)] = root;
    auto meet = [&](int a, int b) {
      while (a != b) {
        while (number[static_cast<std::size_t>(a)] > number[static_cast<std::size_t>(b)]) a = idom[static_cast<std::size_t>(a)];
        while (number[static_cast<std::size_t>(b)] > number[static_cast<std::size_t>(a)]) b = idom[static_cast<std::size_t>(b)];
      }
      return a;
    };
    for (bool changed = true; changed;) {
      changed = false;
      for (std::size_t i = 1; i < rpo.size(); ++i) {
        const std::size_t v = static_cast<std::size_t>(rpo[i]);
        int d = -1;
        for (int j = in.start[v]; j < in.start[v + 1]; ++j) {
          const int p = arcs[static_cast<std::size_t>(in.list[static_cast<std::size_t>(j)])].from;
          if (idom[static_cast<std::size_t>(p)] < 0) continue;
          d = d < 0 ? p : meet(p, d);
        }
        if (d != idom[v]) {
          idom[v] = d;
          changed = true;
        }
      }
    }
    // The tree's children, then its walk: a vertex's time of entry and of
    // leaving enclose those of every vertex it dominates.
    std::vector<PowerArc> tree;
    for (int v : rpo)
      if (v != root) tree.push_back(PowerArc{idom[static_cast<std::size_t>(v)], v});
    const Adjacency children = ByVertex(vertices, tree, [](const PowerArc& a) { return a.from; });
    enter_.assign(n, -1);
    leave_.assign(n, -1);
    std::fill(next.begin(), next.end(), 0);
    int time = 0;
    stack.assign(1, root);
    enter_[static_cast<std::size_t>(root)] = time++;
    while (!stack.empty()) {
      const std::size_t v = static_cast<std::size_t>(stack.back());
      if (children.start[v] + next[v] < children.start[v + 1]) {
        const int w = tree[static_cast<std::size_t>(children.list[static_cast<std::size_t>(children.start[v] + next[v]++)])].to;
        enter_[static_cast<std::size_t>(w)] = time++;
        stack.push_back(w);
        continue;
      }
      leave_[v] = time++;
      stack.pop_back();
    }
  }

  // Every path from the root to b passes a (a vertex dominates itself).
  bool Dominates(int a, int b) const {
    const std::size_t x = static_cast<std::size_t>(a), y = static_cast<std::size_t>(b);
    return enter_[x] >= 0 && enter_[y] >= 0 && enter_[x] <= enter_[y] && leave_[y] <= leave_[x];
  }

 private:
  std::vector<int> enter_, leave_;
};

// The arcs of a cycle among the vertices still waiting, walked back from
// one of them along arcs from waiting vertices until a vertex repeats.
std::vector<int> CycleOf(int vertices, const std::vector<WaitArc>& waits,
                         const std::vector<char>& skip, const std::vector<int>& waiting) {
  const Adjacency in = ByVertex(vertices, waits, [](const WaitArc& a) { return a.to; });
  int v = 0;
  while (v < vertices && waiting[static_cast<std::size_t>(v)] == 0) ++v;
  if (v == vertices) return {};
  std::vector<int> step(static_cast<std::size_t>(vertices), -1), path;
  while (step[static_cast<std::size_t>(v)] < 0) {
    step[static_cast<std::size_t>(v)] = static_cast<int>(path.size());
    int taken = -1;
    for (int i = in.start[static_cast<std::size_t>(v)]; i < in.start[static_cast<std::size_t>(v) + 1] && taken < 0; ++i) {
      const int k = in.list[static_cast<std::size_t>(i)];
      if (!skip[static_cast<std::size_t>(k)] && waiting[static_cast<std::size_t>(waits[static_cast<std::size_t>(k)].from)] > 0) taken = k;
    }
    if (taken < 0) return {};  // (a waiting vertex always has such an arc)
    path.push_back(taken);
    v = waits[static_cast<std::size_t>(taken)].from;
  }
  return std::vector<int>(path.begin() + step[static_cast<std::size_t>(v)], path.end());
}

bool Ordered(const std::vector<int>& waiting) {
  for (int w : waiting)
    if (w > 0) return false;
  return true;
}

}  // namespace

RungLoops FindRungLoops(int vertices, int root, const std::vector<PowerArc>& power,
                        const std::vector<WaitArc>& waits) {
  RungLoops loops;
  loops.returning.assign(waits.size(), 0);
  const Adjacency out = ByVertex(vertices, waits, [](const WaitArc& a) { return a.from; });
  std::vector<int> waiting = Waiting(vertices, waits, loops.returning, out);
  // Most rungs wait on nothing twice: nothing comes back round.
  if (Ordered(waiting)) return loops;
  const DominatorTree dominators(vertices, root, power);
  for (std::size_t k = 0; k < waits.size(); ++k)
    if (waits[k].backFrom >= 0 && dominators.Dominates(waits[k].backTo, waits[k].backFrom))
      loops.returning[k] = 1;
  waiting = Waiting(vertices, waits, loops.returning, out);
  if (!Ordered(waiting)) loops.cycle = CycleOf(vertices, waits, loops.returning, waiting);
  return loops;
}

std::vector<int> WaitKeys(const std::vector<WaitArc>& waits, const std::vector<char>& returning,
                          const std::vector<std::pair<int, int>>& places) {
  const int vertices = static_cast<int>(places.size());
  std::vector<WaitArc> kept;
  for (std::size_t k = 0; k < waits.size(); ++k)
    if (!returning[k]) kept.push_back(waits[k]);
  const Adjacency out = ByVertex(vertices, kept, [](const WaitArc& a) { return a.from; });
  std::vector<int> waiting(static_cast<std::size_t>(vertices), 0);
  for (const WaitArc& a : kept) ++waiting[static_cast<std::size_t>(a.to)];
  const std::vector<int> arcsIn = waiting;
  using Ready = std::pair<std::pair<int, int>, int>;
  std::priority_queue<Ready, std::vector<Ready>, std::greater<Ready>> ready;
  for (int v = 0; v < vertices; ++v)
    if (waiting[static_cast<std::size_t>(v)] == 0) ready.push({places[static_cast<std::size_t>(v)], v});
  std::vector<int> order;
  while (!ready.empty()) {
    const int v = ready.top().second;
    ready.pop();
    order.push_back(v);
    for (int i = out.start[static_cast<std::size_t>(v)]; i < out.start[static_cast<std::size_t>(v) + 1]; ++i)
      if (const int w = kept[static_cast<std::size_t>(out.list[static_cast<std::size_t>(i)])].to;
          --waiting[static_cast<std::size_t>(w)] == 0)
        ready.push({places[static_cast<std::size_t>(w)], w});
  }
  std::vector<int> key(static_cast<std::size_t>(vertices), kNoWait);
  for (std::size_t i = order.size(); i-- > 0;) {
    const std::size_t v = static_cast<std::size_t>(order[i]);
    if (arcsIn[v] >= 2) {
      key[v] = static_cast<int>(i);
      continue;
    }
    for (int j = out.start[v]; j < out.start[v + 1]; ++j)
      key[v] = std::min(key[v], key[static_cast<std::size_t>(kept[static_cast<std::size_t>(out.list[static_cast<std::size_t>(j)])].to)]);
  }
  return key;
}

}  // namespace logic_compiler::vesk
