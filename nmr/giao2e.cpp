/*
 * Builds the Coulomb and exchange part of three antisymmetric first-order Fock matrices from the
 * integral batches of the package. giao2e prepares the screening weight and the batch walk and
 * hands every batch to giaodig, which multiplies the six values of a quadruple by elements of the
 * packed density and adds the products to fock1. The diagonals pick up terms on the way and are
 * cleared only after the last batch.
 */
#include "nmr/giao2e.h"

#include <algorithm>
#include <cstddef>

#include "derivatives/cphf/cph2drv.h"
#include "framework/pool.h"
#include "framework/timers.h"
#include "integrals/engine/batch.h"
#include "integrals/engine/blkstate.h"
#include "integrals/engine/sbwalk.h"
#include "integrals/setup/intbook.h"
#include "integrals/setup/settings.h"

namespace xal {

namespace {

using Idx = std::ptrdiff_t;

// Packed place and sign of (p, q), 1-based functions.
struct Place {
  Idx at;
  double sign;
};
// Only the lower triangle is stored, so a pair with p < q lands on the mirrored element with a
// minus sign: (3, 1) and (1, 3) both give place 3, with signs 1 and -1. A diagonal pair gets sign
// 1.
inline Place place(int p, int q, const int* itri) {
  return p >= q ? Place{itri[p - 1] + q - 1, 1.0} : Place{itri[q - 1] + p - 1, -1.0};
}
inline double dens(const double* D, int p, int q, const int* itri) {
  return D[p >= q ? itri[p - 1] + q - 1 : itri[q - 1] + p - 1];
}

}  // namespace

GiaoExchange giao_exchange(int idft, double cx) {
  if (idft == 0) return {true, 0.5};
  // A positive id with cx = 0.2 gives f = 0.1; with cx = 0 the exchange is off and f is not used.
  return {cx != 0.0, idft > 0 ? 0.5 * cx : 0.5};
}

void giaodig(const GiaoExchange& x, const BatchLayout& l, const double* v, const double* D,
             double* F, const int* itri, int ntri) {
  const Idx nt = ntri;
  double* Fu[3] = {F, F + nt, F + 2 * nt};
  const int ni = l.sizes[0], nj = l.sizes[1], nk = l.sizes[2], nl = l.sizes[3];
  const std::size_t stride = l.stride();
  auto add = [&](const Place& p, const double* w, double s) {
    for (int u = 0; u < 3; ++u) Fu[u][p.at] += p.sign * s * w[u];
  };
  for_each_part(l, [&](int q, int part, const int* o) {
    const double* g = v + l.first(q, part);
    for (int ii = 1; ii <= ni; ++ii) {
      const int i = o[0] + ii;
      for (int jj = 1; jj <= nj; ++jj) {
        const int j = o[1] + jj;
        const Place ij = place(i, j, itri);
        const double dij = dens(D, i, j, itri);
        for (int kk = 1; kk <= nk; ++kk) {
          const int k = o[2] + kk;
          const double dik = dens(D, i, k, itri), djk = dens(D, j, k, itri);
          const Place ik = place(i, k, itri), jk = place(j, k, itri);
          // g advances in the loop header, so the continue of a run without exchange still steps
          // to the next quadruple.
          for (int ll = 1; ll <= nl; ++ll, g += stride) {
            const int lf = o[3] + ll;
            double am[3], ap[3], a[3], b[3];
            for (int u = 0; u < 3; ++u) {
              a[u] = g[2 * u];
              b[u] = g[2 * u + 1];
              am[u] = a[u] - b[u];
              ap[u] = a[u] + b[u];
            }
            add(ij, am, dens(D, k, lf, itri));
            add(place(k, lf, itri), ap, dij);
            if (!x.on) continue;
            add(place(lf, i, itri), a, x.f * djk);
            add(jk, a, x.f * dens(D, i, lf, itri));
            add(place(lf, j, itri), b, x.f * dik);
            add(ik, b, x.f * dens(D, j, lf, itri));
          }
        }
      }
    }
  });
}

void giao2e(Giao2eArgs& a, int first, int count) {
  const double cpu0 = cpusecs();
  const TaskPlan& plan = twelcom;
  PassStats stats;
  intreset(stats, "shif");
  BlockState st(plan, stats);
  st.scrwd = "giao";
  // The largest weight of a "giao" quartet: (3 max A max B)^2.
  const int ncs = plan.ncs;
  const std::size_t nn = std::size_t(ncs) * ncs;
  // The test on nn keeps max_element from returning an end pointer that would then be read when
  // there are no shells.
  const double ma = nn ? *std::max_element(a.dsmax, a.dsmax + nn) : 0.0;
  const double mb = nn ? *std::max_element(a.dsmax + nn, a.dsmax + 2 * nn) : 0.0;
  st.denmax = 9.0 * ma * ma * mb * mb;
  const int* itri = pool_ints(plan.itrioff, std::max(plan.ncf, 1)).data();
  const GiaoExchange x = giao_exchange(a.idft, a.cx);
  const int b0 = first == 0 ? 1 : first;
  // first = 3 with count = 2 walks super-blocks 3 and 4; count plays no part when first is 0.
  const int b1 = first == 0 ? a.nsuper : first + count - 1;
  const BatchWalk w("shif", a.thr, a.inx, a.dsmax, a.labels, b0, b1);
  for_each_batch(st, w, [&](const BatchView& v) {
    giaodig(x, v.layout(6), v.values, a.den, a.fock1, itri, a.ntri);
  });
  // giaodig also adds to elements with p = q, which an antisymmetric matrix cannot have, so this
  // has to follow the whole walk.
  zdiagxyz(a.fock1, a.ntri, itri);
  intstats(plan, stats, a.thr, cpusecs() - cpu0, 0.0, "shif");
}

}  // namespace xal
