// The super-block walker: the loop over the super-blocks of an integral
// pass, the driver calls of each super-block, the label parts of each
// batch and the end flag, in one place for every consumer (the Fock build,
// the storer, the force and derivative-Fock passes, the Schwarz step, the
// MP2 integral routes over the pair-list driver).
//
//   PassStats stats;                 // intreset / intstats around the pass
//   BlockState st(plan, stats);
//   st.scrwd = "fock";               // and st.denmax (pair_maxima)
//   const BatchWalk w("fock", thr, inx, maxima, labels, 1, nsuper);
//   for_each_batch(st, w, [&](const BatchView& v) { ... });
//
// The visitor sees every batch with values (qsize > 0); it may take pool
// requests but gives them back before it returns (the state keeps pool
// requests of its own between the calls of one super-block).
#pragma once
#include <algorithm>
#include <array>
#include <functional>
#include <string_view>

#include "framework/pool.h"
#include "framework/timers.h"
#include "integrals/engine/batch.h"
#include "integrals/engine/blkdrv.h"
#include "integrals/setup/intbook.h"

namespace xal {

struct BlockState;

// The driver of a walk: calcint2, or the pair-list driver calcint2l
// (integrals/engine/calcint2l.h) over the state's pair lists.
using BatchDriver = IntBatch (*)(BlockState&, int, const int*, double, const double*,
                                 std::string_view, int*, bool);

// What a pass walks.
struct BatchWalk {
  BatchWalk() = default;
  BatchWalk(std::string_view word_, double thr_, const int* inx_, const double* dens_, int* labels_,
            int first_, int last_)
      : word(word_),
        thr(thr_),
        inx(inx_),
        dens(dens_),
        labels(labels_),
        first(first_),
        last(last_) {}

  std::string_view word;         // task word of every call
  double thr = 0.0;              // threshold of every call
  const int* inx = nullptr;      // shell table
  const double* dens = nullptr;  // shell-pair density maxima
  int* labels = nullptr;         // label array (the set-up's largest)
  int first = 1, last = 0;       // loop positions, 1-based, inclusive
  const int* order = nullptr;    // super-block of position p at order[p-1]; null: p itself
  std::function<bool(int pos, int isbl)> want;   // false skips the super-block; empty: all
  std::function<void(int pos, int isbl)> done;   // after the last call of a walked super-block
  // cpu, elapsed seconds in calcint2 added here: the elapsed time of every
  // call, and the walk's CPU time in the share of its elapsed time spent in
  // the calls (a CPU-clock reading is a system call of about a microsecond,
  // so the CPU clock is read at the ends of the walk only).
  std::array<double, 2>* driver_time = nullptr;
  BatchDriver driver = calcint2;  // the driver of every call
};

// One batch: its loop position and super-block, calcint2's record, the
// values and the three label parts (integrals/engine/batch.h).
struct BatchView {
  int pos = 0, isbl = 0;
  IntBatch b;
  const double* values = nullptr;
  const int* offsets = nullptr;
  const int* sizes = nullptr;
  const int* counts = nullptr;

  // The layout with ncomp values per function quadruple.
  BatchLayout layout(int ncomp) const {
    return {ncomp, b.nquart, b.qsize, b.ncomb, offsets, sizes, counts};
  }
};

// Walks positions w.first..w.last: for each wanted super-block every call
// of calcint2 until its last, visit(view) for every batch with values.
// Returns the number of super-blocks walked.
template <class Visit>
int for_each_batch(BlockState& st, const BatchWalk& w, Visit&& visit) {
  int walked = 0;
  const bool timed = w.driver_time != nullptr;
  const double cpu0 = timed ? cpusecs() : 0.0, wall0 = timed ? wallsecs() : 0.0;
  double inside = 0.0;  // elapsed seconds in calcint2
  for (int p = w.first; p <= w.last; ++p) {
    int isbl = p;
    if (w.order) getblkno(p, w.order, isbl);
    if (w.want && !w.want(p, isbl)) continue;
    ++walked;
    bool more = false;
    do {
      const double w0 = timed ? wallsecs() : 0.0;
      const IntBatch b = w.driver(st, isbl, w.inx, w.thr, w.dens, w.word, w.labels, more);
      if (timed) inside += wallsecs() - w0;
      more = b.more;
      if (b.iend == -1) break;
      if (b.qsize <= 0) continue;
      int l1 = 0, l2 = 0, l3 = 0;
      intlabpt(b.nquart, b.ncomb, l1, l2, l3);
      BatchView v;
      v.pos = p;
      v.isbl = isbl;
      v.b = b;
      v.values = bl(b.intpos);
      v.offsets = w.labels + (l1 - 1);
      v.sizes = w.labels + (l2 - 1);
      v.counts = w.labels + (l3 - 1);
      visit(static_cast<const BatchView&>(v));
    } while (more);
    if (w.done) w.done(p, isbl);
  }
  if (timed) {
    const double all = wallsecs() - wall0;
    (*w.driver_time)[0] += all > 0.0 ? (cpusecs() - cpu0) * std::min(inside / all, 1.0) : 0.0;
    (*w.driver_time)[1] += inside;
  }
  return walked;
}

}  // namespace xal
