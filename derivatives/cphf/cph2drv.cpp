/*
 * Adds the exchange-type contributions of three antisymmetric densities into three packed
 * matrices. The driver wraps the memory store, the disk groups and the computed batches as
 * callbacks for one shared pass, and all three end in the same quartet loop, which differs only in
 * its template flags. Stored values come in units of thrS and computed ones in units of thrC. The
 * rescaling multiplies the whole of F, so it must come after the last stored value and before the
 * first computed one. The diagonal is cleared once, at the end.
 */
#include "derivatives/cphf/cph2drv.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "derivatives/cphf/cphfsvc.h"
#include "integrals/fock/fock1pass.h"
#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/slv_targets.h"
#include "framework/timers.h"
#include "integrals/engine/batch.h"
#include "integrals/engine/sbwalk.h"
#include "integrals/fock/fockcore.h"
#include "integrals/fock/intstore.h"
#include "integrals/fock/storewalk.h"
#include "integrals/setup/intbook.h"
#include "integrals/setup/settings.h"

namespace xal {

namespace {

using Pos = std::int64_t;

// What the contraction reads: the triangular offsets and the matrices.
struct Anti {
  const int* itri;
  const double* D;
  double* F;
  // Length of one component: component q starts at q * ntri in both D and F.
  std::size_t ntri;
};

// Stored position (0-based) and sign of the element (a, b).
[[gnu::always_inline]] inline Pos place(const Anti& m, int a, int b, double& sign) {
  // With itri[2] = 3, (3, 2) gives position 4 and sign +1, and (2, 3) the same position with -1.
  if (a >= b) {
    sign = 1.0;
    return Pos(m.itri[a - 1]) + b - 1;
  }
  sign = -1.0;
  return Pos(m.itri[b - 1]) + a - 1;
}

// K(a, b) += x D(c, d) in all three components; a = b goes to the diagonal
// unless Skip.
template <bool Skip>
[[gnu::always_inline]] inline void addk(const Anti& m, double x, int a, int b, int c, int d) {
  if (Skip && a == b) return;
  double st = 0.0, sd = 0.0;
  const Pos pt = place(m, a, b, st), pd = place(m, c, d, sd);
  // Two swapped pairs cancel: K(1, 2) with D(2, 3) adds +x D[4] to F[1]. For c = d the stored
  // diagonal of D is read as it stands, so it must be zero.
  const double f = st * sd * x;
  for (std::size_t q = 0; q < 3; ++q) m.F[q * m.ntri + pt] += f * m.D[q * m.ntri + pd];
}

// One quartet: functions o[q] + 1 .. o[q] + n[q], shell 4 fastest, values
// stride apart from x; with Screen only |x| > 0.5.
template <bool Skip, bool Screen, class T>
void quartet(const Anti& m, const int* o, const int* n, const T* x, std::size_t stride) {
  std::size_t v = 0;
  for (int i = o[0] + 1; i <= o[0] + n[0]; ++i)
    for (int j = o[1] + 1; j <= o[1] + n[1]; ++j)
      for (int k = o[2] + 1; k <= o[2] + n[2]; ++k)
        for (int l = o[3] + 1; l <= o[3] + n[3]; ++l, v += stride) {
          const double t = double(x[v]);
          // Exactly 0.5 is dropped, and so is a NaN, because the comparison is negated. v still
          // advances, as its step is in the loop header.
          if (Screen && !(std::abs(t) > 0.5)) continue;
          // The four updates cover the exchanges of i with j and of k with l; swapping the two
          // pairs gives the same stored elements by antisymmetry.
          addk<Skip>(m, t, i, l, j, k);
          addk<Skip>(m, t, j, l, i, k);
          addk<Skip>(m, t, i, k, j, l);
          addk<Skip>(m, t, j, k, i, l);
        }
}

void rescale3(double* F, std::size_t ntri, double thrS, double thrC) {
  if (thrS == thrC) return;
  // From units of thrS to units of thrC: 1e-10 over 1e-9 scales by 0.1.
  const double f = thrS / thrC;
  for (std::size_t q = 0; q < 3 * ntri; ++q) F[q] *= f;
}

}  // namespace

// The caller passes both offsets, but only that of the larger function is used.
void antipair(int a, int b, int ta, int tb, const double* M, int ntri, std::int64_t& p,
              double v[3]) {
  const double s = a >= b ? 1.0 : -1.0;
  p = a >= b ? std::int64_t(ta) + b - 1 : std::int64_t(tb) + a - 1;
  for (std::size_t c = 0; c < 3; ++c) v[c] = s * M[c * std::size_t(ntri) + std::size_t(p)];
}

void zdiagxyz(double* F, int ntri, const int* itri) {
  const int ncf = getivalf(key::ncf);
  for (std::size_t c = 0; c < 3; ++c)
    for (int i = 1; i <= ncf; ++i) F[c * std::size_t(ntri) + std::size_t(itri[i - 1] + i - 1)] = 0.0;
}

void cph2batch(const BatchLayout& l, const double* x, const double* D, double* F,
               const int* itri, int ntri) {
  const Anti m{itri, D, F, std::size_t(ntri)};
  const std::size_t stride = l.stride();
  for_each_part(l, [&](int q, int p, const int* o) {
    // Updates with a = b are let through here, so F's diagonal is meaningless until zdiagxyz has
    // run.
    quartet<false, true>(m, o, l.sizes, x + l.first(q, p), stride);
  });
}

void cph2cont(const CoreStore& st, int nblks, double thrS, double thrC, const int* itri,
              const double* D, double* F, int ntri) {
  const Anti m{itri, D, F, std::size_t(ntri)};
  walk_core_quartets(st, nblks, [&](const int* o, const int* n, const double* x) {
    quartet<true, false>(m, o, n, x, 1);
  });
  rescale3(F, std::size_t(ntri), thrS, thrC);
}

void cph2disk(const DiskGroup& g, double thrS, double thrC, const int* itri, const double* D,
              double* F, int ntri) {
  const Anti m{itri, D, F, std::size_t(ntri)};
  walk_disk_group(g, thrC, [&](const int* o, const int* n, const auto* x) {
    quartet<true, false>(m, o, n, x, 1);
  });
  // F holds the sum over all groups so far; scaling after each group would scale the earlier ones
  // again.
  if (g.last) rescale3(F, std::size_t(ntri), thrS, thrC);
}

void cph2drv(Cph2drvArgs& a) {
  const double t0 = cpusecs();
  const TaskPlan& plan = twelcom;
  const int* itri = pool_ints(plan.itrioff, std::max(plan.ncf, 1)).data();
  PassStats stats;
  const Fock1Pass p = fock1_pass_of(a, "cph2drv", plan, stats, "cph2");
  Fock1Sources s;
  s.core = [&](double thrS) {
    cph2cont(core_store(), intstore.nblocks, thrS, a.thrC, itri, a.D, a.F, a.ntri);
  };
  s.disk = [&](DiskGroup& g, double thrS) { cph2disk(g, thrS, a.thrC, itri, a.D, a.F, a.ntri); };
  s.batch = [&](const BatchView& v) { cph2batch(v.layout(1), v.values, a.D, a.F, itri, a.ntri); };
  double t1 = 0.0;
  // On false, F is left without the diagonal clearing and no statistics are reported.
  if (!fock1_pass(p, s, t1)) return;
  zdiagxyz(a.F, a.ntri, itri);
  intstats(plan, stats, a.thrC, cpusecs() - t1, t1 - t0, "fock");
}

}  // namespace xal
