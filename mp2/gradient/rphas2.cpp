/*
 * Adds to the force the derivative integrals contracted with the back-transformed MP2 amplitudes.
 * For each shell pair Rphas2 fills a block of ncf x ncf slots: it reads the amplitudes from the
 * bins, transforms them to the AO basis and lets taosep add the density products. The block's
 * shell maxima become DS, which mp2dgrad passes on to the integral walk, and mp2dkern contracts
 * each batch with the block. A block must be complete before mp2dgrad runs, and the sums stay in
 * integral units until Rphas2 scales the force at its end.
 */
#include "mp2/gradient/rphas2.h"

#include <cblas.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "derivatives/force/symops.h"
#include "framework/depot.h"
#include "framework/fortfmt.h"
#include "framework/pool.h"
#include "framework/timers.h"
#include "framework/units.h"
#include "integrals/engine/batch.h"
#include "integrals/engine/blkstate.h"
#include "integrals/engine/calcint2l.h"
#include "integrals/engine/listclones.h"
#include "integrals/engine/listvec.h"
#include "integrals/engine/sbwalk.h"
#include "integrals/setup/dmxpair.h"
#include "integrals/setup/intbook.h"
#include "integrals/setup/settings.h"
#include "integrals/setup/twotask.h"
#include "jobfiles/matstore.h"
#include "mp2/canonical/intlmp2b.h"
#include "mp2/canonical/mp2blkset.h"
#include "mp2/canonical/mp2dual.h"
#include "mp2/canonical/mp2pack.h"
#include "mp2/canonical/mp2pass.h"
#include "mp2/gradient/d1terms.h"
#include "mp2/gradient/mp2gbins.h"

namespace xal {

namespace {

using sz = std::size_t;

// Index of an unordered pair of 1-based numbers, so (3, 2) and (2, 3) both give 3 * 2 / 2 + 2 = 5.
int pairno(int a, int b) { return std::max(a, b) * (std::max(a, b) - 1) / 2 + std::min(a, b); }

}  // namespace

// Selects the AOs worth transforming for one shell pair: nu enters list1 when its largest
// coefficient times the Schwarz value of ish with nu's shell exceeds thresh, and list2 likewise
// with jsh. Both lists hold 1-based numbers in ascending order and may come out empty. The return
// value is the mean length rounded down, 5 for lengths 7 and 4, and Rphas2 uses it only for its
// statistics.
int mp2aolist(std::span<const double> cmax, int ncs, const double* schwarz, int ish, int jsh,
              const int* shell_of, double thresh, std::vector<int>& list1, std::vector<int>& list2) {
  list1.clear();
  list2.clear();
  const int ncf = int(cmax.size());
  for (int nu = 1; nu <= ncf; ++nu) {
    const int s = shell_of[nu - 1];
    const double c = cmax[sz(nu - 1)];
    if (thresh < schwarz[sz(ish - 1) + sz(ncs) * sz(s - 1)] * c) list1.push_back(nu);
    if (thresh < schwarz[sz(jsh - 1) + sz(ncs) * sz(s - 1)] * c) list2.push_back(nu);
  }
  return int((list1.size() + list2.size()) / 2);
}

namespace {

// col(x) += a l1(x) - c d(x) (+= a2 l2(x) - c2 d(x) after it, with l2),
// x < n, four places at a time.
template <bool Two>
[[gnu::always_inline]] inline void taocol(sz n, double* col, double a, const double* l1, double c, const double* d,
                                          double a2, const double* l2, double c2) {
  const Vec4 va = {a, a, a, a}, vc = {c, c, c, c}, va2 = {a2, a2, a2, a2}, vc2 = {c2, c2, c2, c2};
  sz x = 0;
  for (; x + 4 <= n; x += 4) {
    Vec4 v = at4(col + x) + (at4(l1 + x) * va - at4(d + x) * vc);
    if constexpr (Two) v += at4(l2 + x) * va2 - at4(d + x) * vc2;
    at4(col + x) = v;
  }
  // Takes the places left over, 8 and 9 for n = 10, with the terms grouped as in the vector loop.
  for (; x < n; ++x) {
    col[x] += a * l1[x] - c * d[x];
    if constexpr (Two) col[x] += a2 * l2[x] - c2 * d[x];
  }
}

}  // namespace

// Adds the separable terms to one slot, column y at a time: D(x, lambda) times a factor from row y
// of column mu, less a multiple of D(x, y). P enters once for lambda >= mu and twice for lambda <
// mu, the second time with the roles of D and P exchanged. Rphas2 calls it with lambda <= mu only,
// so there the first branch serves the diagonal, where g is halved.
XAL_LIST_FORMS(void, taosep, (double* tao, const double* D, const double* P, int ncf, int mu, int lambda),
               (tao, D, P, ncf, mu, lambda)) {
  const sz n = sz(ncf), m = sz(mu - 1), l = sz(lambda - 1);
  const double g = mu != lambda ? 0.25 : 0.125;
  const double c1 = 0.125 * P[m + n * l] + 0.5 * g * D[m + n * l];
  const double* dl = D + n * l;
  if (lambda >= mu) {
    for (sz y = 0; y < n; ++y)
      taocol<false>(n, tao + n * y, g * D[y + n * m] + 0.25 * P[y + n * m], dl, c1, D + n * y, 0.0, nullptr, 0.0);
    return;
  }
  // Both terms in one pass, each added as its own sum.
  const double c2 = 0.125 * P[m + n * l];
  // Together the two passes subtract (c1 + c2) D(x, y), which is 0.25 P(mu, lambda) + 0.125 D(mu,
  // lambda) times D(x, y) off the diagonal.
  const double* pl = P + n * l;
  for (sz y = 0; y < n; ++y)
    taocol<true>(n, tao + n * y, g * D[y + n * m] + 0.25 * P[y + n * m], dl, c1, D + n * y, 0.25 * D[y + n * m], pl,
                 c2);
}

XAL_LIST_FORMS(void, slot_maxima, (const double* slot, std::size_t n2, double* v), (slot, n2, v)) {
  sz k = 0;
  for (; k + 4 <= n2; k += 4) {
    const Vec4 s = at4(slot + k), a = at4(v + k);
    const Vec4 m = s < 0.0 ? -s : s;
    at4(v + k) = a < m ? m : a;
  }
  for (; k < n2; ++k) v[k] = std::max(v[k], std::abs(slot[k]));
}

// Condenses a finished block to its shell-pair table DS and returns the square of the value
// shell_pair_squares reports. Rphas2 gets the same result without a second sweep over the block,
// by calling slot_maxima as each slot is completed.
double dsmake(const double* block, int nslot, int ncf, const int* inx, int ncs, std::span<double> DS) {
  const sz n2 = sz(ncf) * sz(ncf);
  std::vector<double> v(n2, 0.0);
  for (int s = 0; s < nslot; ++s) slot_maxima(block + n2 * sz(s), n2, v.data());
  const double big = shell_pair_squares(v, ncf, inx, ncs, DS);
  return big * big;
}

namespace {

// Positions (of ish, of jsh) in a quartet whose pairs are positions 0, 1 and 2, 3. The two fixed
// shells must sit in different pairs, which leaves these eight placements; a2gather takes the
// first that fits.
constexpr int kPlace[8][2] = {{0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 0}, {2, 1}, {3, 0}, {3, 1}};

// Every quadruple of one label row with its twelve derivatives in true units.
void a2print(const DerivBatch& b, const int* o, const double* vals, sz stride, double thresh) {
  const std::array<int, 4>& s = b.sizes;
  sz x = 0;
  for (int a = 0; a < s[0]; ++a)
    for (int bb = 0; bb < s[1]; ++bb)
      for (int c = 0; c < s[2]; ++c)
        for (int d = 0; d < s[3]; ++d, ++x) {
          const double* v = vals + stride * x;
          std::string line;
          for (int k : {o[0] + 1 + a, o[1] + 1 + bb, o[2] + 1 + c, o[3] + 1 + d}) line += fmt::I(k, 2) + " ";
          line += "   ";
          std::vector<std::string> rows(3);
          for (int dir = 0; dir < 3; ++dir) {
            // The values hold three centres per direction. The fourth follows from translational
            // invariance, as the four derivatives sum to zero: 0.2, -0.5 and 0.1 give 0.2.
            double sum = 0.0;
            std::string r;
            for (int k = 0; k < 3; ++k) {
              const double val = v[3 * dir + k] * thresh;
              sum += val;
              r += fmt::F(val, 12, 7) + "  ";
            }
            r += fmt::F(-sum, 12, 7) + "  ";
            rows[sz(dir)] = r;
          }
          io::write_line(6, line + rows[0]);
          io::write_line(6, std::string(15, ' ') + rows[1]);
          io::write_line(6, std::string(15, ' ') + rows[2]);
        }
}

// One label row's sums: acc(9, q) += g(q, x) v(9, q, x) over the
// quadruples x in order, quartets with g = 0 left out (per element the
// same product and sum in either form: no FMA).
XAL_LIST_FORMS(void, a2sums, (sz nq, sz qs, const double* g, const double* vp, double* acc),
               (nq, qs, g, vp, acc)) {
  const sz stride = 9 * nq;
  for (sz x = 0; x < qs; ++x) {
    const double* gx = g + nq * x;
    const double* vx = vp + stride * x;
    for (sz q = 0; q < nq; ++q) {
      const double gv = gx[q];
      if (gv == 0.0) continue;
      const double* v = vx + 9 * q;
      double* a = acc + 9 * q;
      // The nine derivatives go as two groups of four and a single last one.
      const Vec4 g4 = {gv, gv, gv, gv};
      at4(a) += at4(v) * g4;
      at4(a + 4) += at4(v + 4) * g4;
      a[8] += gv * v[8];
    }
  }
}

// The gamma element of each quadruple of a row (position 4 fastest) at
// g[x * ldg], 0 when the fixed shells have no placement; returns whether
// they have one. o: the first functions (0-based) of the four positions.
bool a2gather(int ncf, const std::array<int, 4>& s, const int* o, const int* sh, const double* gamma, int ifirst,
              int jfirst, int nj, int ish, int jsh, double* g, sz ldg) {
  int pi = -1, pj = -1;
  for (const auto& pl : kPlace)
    if (sh[pl[0]] == ish && sh[pl[1]] == jsh) {
      pi = pl[0];
      pj = pl[1];
      break;
    }
  const sz nquad = sz(s[0]) * sz(s[1]) * sz(s[2]) * sz(s[3]);
  // The zeros must be written even without a placement: the buffer is reused from row to row, and
  // a2sums reads the entries of all quartets in it.
  if (pi < 0) {
    for (sz x = 0; x < nquad; ++x) g[x * ldg] = 0.0;
    return false;
  }
  // The driver delivers every quartet once, with whole values, and for
  // ish = jsh each unordered pair of pairs once: then a quartet of two
  // different pairs stands for the bra-ket swapped one too.
  const bool swapped = ish == jsh && pairno(sh[0], sh[1]) != pairno(sh[2], sh[3]);
  using off = std::ptrdiff_t;
  // Signed offsets are needed because base is negative whenever the shells do not start at
  // function 0.
  const off n = ncf, n2 = n * n;
  // u on ish, v on jsh, y paired with u, x paired with v: element
  // (x, y, v - jfirst, u - ifirst) and, swapped, (y, x, u - jfirst, v - ifirst).
  const int yi = pi ^ 1, xi = pj ^ 1;
  // Strides of the four positions in gamma. For ish at 0 and jsh at 2 with n = 10, nj = 3, ifirst
  // = 4 and jfirst = 2, the functions (5, 7, 3, 6) give 1500 + 70 + 300 + 6 - 1400 = 476, that is
  // x = 6, y = 7, v - jfirst = 1 and u - ifirst = 1. The swapped element can share base because it
  // is used only when ish = jsh, where ifirst and jfirst agree.
  off c1[4], c2[4];
  c1[xi] = 1, c1[yi] = n, c1[pj] = n2, c1[pi] = n2 * nj;
  c2[yi] = 1, c2[xi] = n, c2[pi] = n2, c2[pj] = n2 * nj;
  const off base = -n2 * (jfirst + off(nj) * ifirst);
  sz x = 0;
  for (int a = 0; a < s[0]; ++a)
    for (int bb = 0; bb < s[1]; ++bb) {
      const off e1 = base + c1[0] * (o[0] + a) + c1[1] * (o[1] + bb);
      const off e2 = base + c2[0] * (o[0] + a) + c2[1] * (o[1] + bb);
      for (int c = 0; c < s[2]; ++c) {
        const off f1 = e1 + c1[2] * (o[2] + c) + c1[3] * o[3], f2 = e2 + c2[2] * (o[2] + c) + c2[3] * o[3];
        for (int d = 0; d < s[3]; ++d, ++x) {
          double gv = gamma[f1 + c1[3] * d];
          if (swapped) gv += gamma[f2 + c2[3] * d];
          g[x * ldg] = gv;
        }
      }
    }
  return true;
}

}  // namespace

// Contracts one batch with gamma in two stages: nine sums per quartet and row are collected in
// w.acc, then spread over the atoms. The force changes in integral units, since thresh serves only
// the printout here. A caller that passes work keeps the buffers from batch to batch; with a null
// pointer they are local to the call.
void mp2dkern(int ncf, const DerivBatch& b, const int* centre, const double* gamma, int ifirst, int jfirst,
              int nj, const int* shell_of, int ish, int jsh, double thresh, int iprint, std::span<double> force,
              A2Work* work) {
  const std::array<int, 4>& s = b.sizes;
  // Rows lie qsize quadruples apart; a row of spherical shells holds fewer
  // (its words past them are leftovers of the transformation).
  const sz nq = sz(b.nq), np = sz(b.nparts), qs = sz(b.qsize), stride = 9 * nq;
  const sz nquad = sz(s[0]) * sz(s[1]) * sz(s[2]) * sz(s[3]);
  if (nq == 0 || np == 0 || qs == 0 || nquad == 0) return;
  if (iprint >= 5)
    for (sz q = 0; q < nq; ++q) {
      const int nparts = b.counts ? b.counts[q] : b.nparts;
      for (sz p = 0; p < sz(nparts); ++p)
        a2print(b, b.offsets + 4 * (p + np * q), b.values + 9 * (q + nq * qs * p), stride, thresh);
    }
  A2Work local;
  A2Work& w = work ? *work : local;
  w.g.resize(nq * nquad);
  w.acc.assign(9 * nq * np, 0.0);
  // Marks the rows in which the fixed shells have a placement, so that the second stage passes
  // over the others.
  w.on.assign(nq * np, 0);
  const auto sums = XAL_LIST_PICK(a2sums, kernel_form_on(KernelForm::avx2));
  // Row by row: the gamma elements of all quartets, then the sums over the
  // quadruples (in their order, as one quartet's sum alone) with the
  // values read in their stored order.
  for (sz p = 0; p < np; ++p) {
    bool any = false;
    for (sz q = 0; q < nq; ++q) {
      double* g = w.g.data() + q;
      const int nparts = b.counts ? b.counts[q] : b.nparts;
      // Quartets may have fewer rows than the batch's maximum. Their gamma entries are zeroed so
      // that a2sums skips the values stored in the unused places.
      if (p >= sz(nparts)) {
        for (sz x = 0; x < nquad; ++x) g[x * nq] = 0.0;
        continue;
      }
      const int* o = b.offsets + 4 * (p + np * q);
      int sh[4];
      for (int k = 0; k < 4; ++k) sh[k] = shell_of[o[k]];
      const bool on = a2gather(ncf, s, o, sh, gamma, ifirst, jfirst, nj, ish, jsh, g, nq);
      w.on[q + nq * p] = on;
      any = any || on;
    }
    if (!any) continue;
    sums(nq, nquad, w.g.data(), b.values + 9 * nq * qs * p, w.acc.data() + 9 * nq * p);
  }
  for (sz q = 0; q < nq; ++q) {
    const int nparts = b.counts ? b.counts[q] : b.nparts;
    for (sz p = 0; p < sz(nparts); ++p) {
      if (!w.on[q + nq * p]) continue;
      const int* o = b.offsets + 4 * (p + np * q);
      const double* acc = w.acc.data() + 9 * (q + nq * p);
      int cen[4];
      for (int k = 0; k < 4; ++k) cen[k] = centre[o[k]];
      // Forces are minus the derivatives, and the fourth centre takes the balance: sums of 0.2,
      // 0.1 and -0.5 add -0.2, -0.1 and 0.5 to three atoms and -0.2 to the fourth, zero in total.
      // Positions on the same atom simply accumulate.
      for (int dir = 0; dir < 3; ++dir) {
        double sum = 0.0;
        for (int k = 0; k < 3; ++k) {
          const double a = acc[3 * dir + k];
          force[3 * sz(cen[k] - 1) + sz(dir)] -= a;
          sum += a;
        }
        force[3 * sz(cen[3] - 1) + sz(dir)] += sum;
      }
    }
  }
}

// Runs the derivative integrals that involve one fixed shell pair and hands each batch to
// mp2dkern. gamma is the finished block of that pair and DS its shell maxima. The returned count
// is based on the batch's row and slot dimensions, so it includes padding.
std::int64_t mp2dgrad(const int* inx, double thresh, int ish, int jsh, const int* shell_of, const double* DS,
                      const double* gamma, std::span<double> force) {
  const int ncf = twelcom.ncf, ncs = twelcom.ncs;
  PassStats stats;
  intreset(stats, "forc");
  BlockState st{twelcom, stats};
  st.scrwd = "mp2d";
  st.mp2pair = {ish, jsh};
  std::int64_t nint = 0;
  PoolMark mark;
  Mp2Routes routes;
  const PairList pl = mp2blkset(st.plan, inx, ish, jsh, 6, thresh, routes);
  std::vector<int> labels(sz(std::max(pl.maxsize, 1)));
  std::vector<int> centre(static_cast<sz>(ncf));
  get_center(ncs, ncf, inx, centre.data());
  int i1, i2, j1, j2;
  shpairlim(inx, ish, jsh, i1, i2, j1, j2);
  const int nj = j2 - j1 + 1, iprint = getivalf("nprint");
  st.pairs = &pl;
  A2Work work;
  BatchWalk w("forc", thresh, inx, DS, labels.data(), 1, pl.nsuper);
  w.driver = calcint2l;
  // Accepts every block; its purpose is to run dmax_find_4b with this pair's DS before the block
  // is computed.
  w.want = [&](int, int isbl) {
    dmax_find_4b(st, isbl, DS, ncs, "mp2d");
    return true;
  };
  for_each_batch(st, w, [&](const BatchView& v) {
    const BatchLayout l = v.layout(9);
    DerivBatch b;
    b.nq = l.nq;
    b.nparts = l.nparts;
    b.qsize = l.slot;
    b.values = v.values;
    b.offsets = l.offsets;
    b.counts = l.counts;
    for (int k = 0; k < 4; ++k) b.sizes[sz(k)] = l.sizes[k];
    if (b.qsize < 1) return;
    nint += std::int64_t(b.nq) * b.nparts * b.qsize;
    // The limits from shpairlim are 1-based, while the kernel counts functions from 0.
    mp2dkern(ncf, b, centre.data(), gamma, i1 - 1, j1 - 1, nj, shell_of, ish, jsh, thresh, iprint, force, &work);
  });
  st.pairs = nullptr;
  return nint;
}

// Drives the whole step over the shell pairs with jsh <= ish, reusing one block buffer and one set
// of scratch arrays. The matrices occu, TMO, den0 and DDT must exist on entry.
void Rphas2(int ncf, int nact, int bins, int f, double thresh, int iprint, const int* inx, int npass,
            std::span<double> force) {
  const double cpu0 = cpusecs(), wall0 = wallsecs();
  const int ncs = getivalf("ncs");
  PoolMark mark;
  twoinitm(thresh, 5);
  const double* schwarz = pool_doubles(getivalf("schwarz"), PoolWord(ncs) * ncs).data();
  std::vector<int> shell_of(static_cast<sz>(ncf));
  mkbf2sh(shell_of, ncs, inx);
  matdef("denf", 'q', ncf, ncf);
  matdef("ddtf", 'q', ncf, ncf);
  matcopy("den0", "denf");
  matcopy("DDT", "ddtf");
  matdef("DS", 'q', ncs, ncs);
  const double* D = matview("denf").data();
  const double* P = matview("ddtf").data();
  const std::span<double> DS = matview("DS");
  const double* occu = matview("occu").data();
  double* tmo = matview("TMO").data();
  const sz n = sz(ncf), n2 = n * n;
  std::vector<double> cmax(n, 0.0);
  // Largest coefficient of each AO over the active orbitals, found along a row of occu and hence
  // with stride ncf. Without active orbitals it stays zero.
  for (sz nu = 0; nu < n; ++nu)
    if (nact > 0) cmax[nu] = std::abs(occu[nu + n * sz(cblas_idamax(nact, occu + nu, ncf))]);
  std::vector<int> list1, list2;
  std::vector<double> scratch(sz(nact) * sz(nact)), thalf(n * sz(nact)), gather1(n * sz(nact)),
      gather2(n * sz(nact)), small(n2);
  Mp2Record rec(0, 2 * std::int64_t(f));
  std::vector<std::int8_t> codes(2 * sz(f));
  std::vector<std::int32_t> ints(2 * sz(f));
  std::int64_t stat = 0, nmat = 0;
  double elements = 0.0, t_extra = 0, t_back = 0, t_ds = 0, d_cpu = 0, d_wall = 0;
  std::vector<double> block, vmax(n2);
  for (int ish = 1; ish <= ncs; ++ish)
    for (int jsh = 1; jsh <= ish; ++jsh) {
      int i1, i2, j1, j2;
      shpairlim(inx, ish, jsh, i1, i2, j1, j2);
      const int ni = i2 - i1 + 1, nj = j2 - j1 + 1;
      // Each slot is cleared just before it is built (the slots of lambda >
      // mu stay zero), so it is still in cache when filled.
      if (block.size() < sz(ni) * sz(nj) * n2) block.resize(sz(ni) * sz(nj) * n2);
      // Such slots occur only within a diagonal shell pair: for functions 4 to 6 they are (4, 5),
      // (4, 6) and (5, 6).
      for (int mu = i1; mu <= i2; ++mu)
        for (int lam = std::max(j1, mu + 1); lam <= j2; ++lam)
          std::fill_n(block.data() + n2 * (sz(lam - j1) + sz(nj) * sz(mu - i1)), n2, 0.0);
      // The maxima belong to one shell pair; values left from the previous one would inflate DS.
      std::fill(vmax.begin(), vmax.end(), 0.0);
      stat += mp2aolist(cmax, ncs, schwarz, ish, jsh, shell_of.data(), thresh, list1, list2);
      const int len1 = int(list1.size()), len2 = int(list2.size());
      // With an empty list the back-transformation is skipped, but taosep still fills the slot, so
      // the pair cannot be dropped.
      const bool back = len1 > 0 && len2 > 0 && nact > 0;
      // The occupied rows of both lists, once for the shell pair.
      if (back) {
        mp2gather(ncf, nact, occu, list2, gather2.data());
        mp2gather(ncf, nact, occu, list1, gather1.data());
      }
      for (int mu = i1; mu <= i2; ++mu)
        for (int lam = j1; lam <= j2 && lam <= mu; ++lam) {
          double c0 = cpusecs();
          // The record number is the triangular index of (mu, lam), 5 for (3, 2), and therefore
          // relies on lam <= mu.
          binread(bins, mu * (mu - 1) / 2 + lam, nact, f, npass, thresh, rec, codes, ints, tmo);
          if (mu == lam) cblas_dscal(nact * nact, 0.5, tmo, 1);
          ampcomb(tmo, nact, true, scratch);
          // The slot itself serves as TAO.
          double* slot = block.data() + n2 * (sz(lam - j1) + sz(nj) * sz(mu - i1));
          std::fill_n(slot, n2, 0.0);
          if (back) {
            // TAO(list2(k), list1(l)) = sum_ij occu(list2(k), i) TMO(i, j) occu(list1(l), j)
            cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, len2, nact, nact, 1.0, gather2.data(), len2,
                        tmo, nact, 0.0, thalf.data(), len2);
            cblas_dgemm(CblasColMajor, CblasNoTrans, CblasTrans, len2, len1, nact, 1.0, thalf.data(), len2,
                        gather1.data(), len1, 0.0, small.data(), len2);
            // The product covers listed AOs only and is scattered to its full places, list2 (the
            // jsh side) along x and list1 (the ish side) along y. Unlisted places keep the zeros
            // set above.
            for (int l = 0; l < len1; ++l)
              for (int k = 0; k < len2; ++k)
                slot[sz(list2[sz(k)] - 1) + n * sz(list1[sz(l)] - 1)] = small[sz(k) + sz(len2) * sz(l)];
          }
          const double c1 = cpusecs();
          t_back += c1 - c0;
          taosep(slot, D, P, ncf, mu, lam);
          // Taken only after taosep, when the slot has its final values; earlier maxima would miss
          // the separable terms.
          slot_maxima(slot, n2, vmax.data());
          t_extra += cpusecs() - c1;
          ++nmat;
          elements += double(n2);
        }
      double c0 = cpusecs();
      const double big = shell_pair_squares(vmax, ncf, inx, ncs, DS);
      // DS and this maximum must describe the current pair before mp2dgrad starts.
      setrval("dmx_mp2d", big * big);
      t_ds += cpusecs() - c0;
      c0 = cpusecs();
      const double w0 = wallsecs();
      mp2dgrad(inx, thresh, ish, jsh, shell_of.data(), DS.data(), block.data(), force);
      d_cpu += cpusecs() - c0;
      d_wall += wallsecs() - w0;
    }
  // Brings the sums to true units. The whole array is scaled, including anything it held on entry,
  // so contributions already in true units have to be added after this call.
  cblas_dscal(int(force.size()), 4.0 * thresh, force.data(), 1);
  // D, P and DS are views of these matrices and must not be used from here on. They go in the
  // reverse order of their definition.
  matrem("DS");
  matrem("ddtf");
  matrem("denf");
  io::write_line(6, "");
  io::write_line(6, fmt::ff("('CPU and elapsed time for deriv.integ. & mult. with T :',1X,F8.2,' min ',F8.2,' min')",
                            {d_cpu / 60, d_wall / 60}));
  io::write_line(6, "");
  io::write_line(6, fmt::ff("('Total CPU and elapsed time in Rphas2 :',1X,F8.2,' min ',F8.2,' min')",
                            {(cpusecs() - cpu0) / 60, (wallsecs() - wall0) / 60}));
  if (iprint >= 2) {
    // There are ncs (ncs + 1) / 2 shell pairs with at most ncf AOs each, hence the factor 200: ncs
    // = 4, ncf = 10 and stat = 50 give 50 / 200 * 200 = 50 percent.
    io::write_line(6, fmt::ld({" Percent of AOs used for last transformation: ",
                               double(stat) / (double(ncf) * ncs * (ncs + 1)) * 200.0}));
    io::write_line(6, fmt::ld({" time adding extra terms to T: ", t_extra / 60}));
    io::write_line(6, fmt::ld({" time second backtransformaton: ", t_back / 60}));
    io::write_line(6, fmt::ld({" time constructing DS: ", t_ds / 60}));
    io::write_line(6, fmt::ld({nmat, " TAO matrices of dimension ", std::int64_t(n2), " generated"}));
    io::write_line(6, fmt::ld({" total number of TAO(my,lam)s: ", elements, " elements"}));
  }
}

}  // namespace xal
