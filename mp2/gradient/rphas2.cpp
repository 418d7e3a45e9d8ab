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

int pairno(int a, int b) { return std::max(a, b) * (std::max(a, b) - 1) / 2 + std::min(a, b); }

}  // namespace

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

void taosep(double* tao, const double* D, const double* P, int ncf, int mu, int lambda) {
  const sz n = sz(ncf), m = sz(mu - 1), l = sz(lambda - 1);
  const double g = mu != lambda ? 0.25 : 0.125;
  const double c1 = 0.125 * P[m + n * l] + 0.5 * g * D[m + n * l];
  for (sz y = 0; y < n; ++y) {
    const double a = g * D[y + n * m] + 0.25 * P[y + n * m];
    double* col = tao + n * y;
    const double* dy = D + n * y;
    for (sz x = 0; x < n; ++x) col[x] += a * D[x + n * l] - c1 * dy[x];
  }
  if (lambda >= mu) return;
  const double c2 = 0.125 * P[m + n * l];
  for (sz y = 0; y < n; ++y) {
    const double a = 0.25 * D[y + n * m];
    double* col = tao + n * y;
    const double* dy = D + n * y;
    for (sz x = 0; x < n; ++x) col[x] += a * P[x + n * l] - c2 * dy[x];
  }
}

double dsmake(const double* block, int nslot, int ncf, const int* inx, int ncs, std::span<double> DS) {
  const sz n2 = sz(ncf) * sz(ncf);
  std::vector<double> v(n2, 0.0);
  for (int s = 0; s < nslot; ++s) {
    const double* b = block + n2 * sz(s);
    for (sz k = 0; k < n2; ++k) v[k] = std::max(v[k], std::abs(b[k]));
  }
  const double big = shell_pair_squares(v, ncf, inx, ncs, DS);
  return big * big;
}

void mp2dkern(int ncf, const DerivBatch& b, const int* centre, const double* gamma, int ifirst, int jfirst,
              int nj, const int* shell_of, int ish, int jsh, double thresh, int iprint, std::span<double> force) {
  static constexpr int kPlace[8][2] = {{0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 0}, {2, 1}, {3, 0}, {3, 1}};
  const sz n = sz(ncf), n2 = n * n;
  const std::array<int, 4>& s = b.sizes;
  for (int q = 0; q < b.nq; ++q) {
    const int nparts = b.counts ? b.counts[q] : b.nparts;
    for (int p = 0; p < nparts; ++p) {
      const int* o = b.offsets + 4 * (sz(p) + sz(b.nparts) * sz(q));
      int sh[4], cen[4];
      for (int k = 0; k < 4; ++k) {
        sh[k] = shell_of[o[k]];
        cen[k] = centre[o[k]];
      }
      // The driver delivers every quartet once, with whole values, and for
      // ish = jsh each unordered pair of pairs once: then a quartet of two
      // different pairs stands for the bra-ket swapped one too.
      const double factor = 1.0;
      const bool swapped = ish == jsh && pairno(sh[0], sh[1]) != pairno(sh[2], sh[3]);
      const double* vals = b.values + 9 * (sz(q) + sz(b.nq) * sz(b.qsize) * sz(p));
      const sz stride = 9 * sz(b.nq);
      if (iprint >= 5) {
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
                  double sum = 0.0;
                  std::string r;
                  for (int k = 0; k < 3; ++k) {
                    const double val = v[3 * dir + k] * factor * thresh;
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
      int pi = -1, pj = -1;
      for (const auto& pl : kPlace)
        if (sh[pl[0]] == ish && sh[pl[1]] == jsh) {
          pi = pl[0];
          pj = pl[1];
          break;
        }
      if (pi < 0) continue;
      const int yi = pi ^ 1, xi = pj ^ 1;
      double acc[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
      int fn[4];
      sz x = 0;
      for (int a = 0; a < s[0]; ++a) {
        fn[0] = o[0] + a;
        for (int bb = 0; bb < s[1]; ++bb) {
          fn[1] = o[1] + bb;
          for (int c = 0; c < s[2]; ++c) {
            fn[2] = o[2] + c;
            for (int d = 0; d < s[3]; ++d, ++x) {
              fn[3] = o[3] + d;
              // 0-based functions: u on ish, v on jsh, y paired with u, x paired with v
              double gv = gamma[sz(fn[xi]) + n * sz(fn[yi]) + n2 * (sz(fn[pj] - jfirst) + sz(nj) * sz(fn[pi] - ifirst))];
              if (swapped)
                gv += gamma[sz(fn[yi]) + n * sz(fn[xi]) + n2 * (sz(fn[pi] - jfirst) + sz(nj) * sz(fn[pj] - ifirst))];
              if (gv == 0.0) continue;
              const double* v = vals + stride * x;
              for (int k = 0; k < 9; ++k) acc[k] += gv * v[k];
            }
          }
        }
      }
      for (int dir = 0; dir < 3; ++dir) {
        double sum = 0.0;
        for (int k = 0; k < 3; ++k) {
          const double a = acc[3 * dir + k] * factor;
          force[3 * sz(cen[k] - 1) + sz(dir)] -= a;
          sum += a;
        }
        force[3 * sz(cen[3] - 1) + sz(dir)] += sum;
      }
    }
  }
}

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
  BatchWalk w("forc", thresh, inx, DS, labels.data(), 1, pl.nsuper);
  w.driver = calcint2l;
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
    mp2dkern(ncf, b, centre.data(), gamma, i1 - 1, j1 - 1, nj, shell_of, ish, jsh, thresh, iprint, force);
  });
  st.pairs = nullptr;
  return nint;
}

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
  double* tao = matview("TAO").data();
  const sz n = sz(ncf), n2 = n * n;
  std::vector<double> cmax(n, 0.0);
  for (sz nu = 0; nu < n; ++nu)
    if (nact > 0) cmax[nu] = std::abs(occu[nu + n * sz(cblas_idamax(nact, occu + nu, ncf))]);
  std::vector<int> list1, list2;
  std::vector<double> scratch(sz(nact) * sz(nact)), thalf(n * sz(nact)), gather(n * sz(nact)), small(n2);
  Mp2Record rec(0, 2 * std::int64_t(f));
  std::vector<std::int8_t> codes(2 * sz(f));
  std::vector<std::int32_t> ints(2 * sz(f));
  std::int64_t stat = 0, nmat = 0;
  double elements = 0.0, t_extra = 0, t_back = 0, t_ds = 0, d_cpu = 0, d_wall = 0;
  std::vector<double> block;
  for (int ish = 1; ish <= ncs; ++ish)
    for (int jsh = 1; jsh <= ish; ++jsh) {
      int i1, i2, j1, j2;
      shpairlim(inx, ish, jsh, i1, i2, j1, j2);
      const int ni = i2 - i1 + 1, nj = j2 - j1 + 1;
      block.assign(sz(ni) * sz(nj) * n2, 0.0);
      stat += mp2aolist(cmax, ncs, schwarz, ish, jsh, shell_of.data(), thresh, list1, list2);
      const int len1 = int(list1.size()), len2 = int(list2.size());
      for (int mu = i1; mu <= i2; ++mu)
        for (int lam = j1; lam <= j2 && lam <= mu; ++lam) {
          double c0 = cpusecs();
          binread(bins, mu * (mu - 1) / 2 + lam, nact, f, npass, thresh, rec, codes, ints, tmo);
          if (mu == lam) cblas_dscal(nact * nact, 0.5, tmo, 1);
          ampcomb(tmo, nact, true, scratch);
          std::fill(tao, tao + n2, 0.0);
          if (len1 > 0 && len2 > 0 && nact > 0) {
            // TAO(list2(k), list1(l)) = sum_ij occu(list2(k), i) TMO(i, j) occu(list1(l), j)
            mp2gather(ncf, nact, occu, list2, gather.data());
            cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, len2, nact, nact, 1.0, gather.data(), len2, tmo,
                        nact, 0.0, thalf.data(), len2);
            mp2gather(ncf, nact, occu, list1, gather.data());
            cblas_dgemm(CblasColMajor, CblasNoTrans, CblasTrans, len2, len1, nact, 1.0, thalf.data(), len2,
                        gather.data(), len1, 0.0, small.data(), len2);
            for (int l = 0; l < len1; ++l)
              for (int k = 0; k < len2; ++k)
                tao[sz(list2[sz(k)] - 1) + n * sz(list1[sz(l)] - 1)] = small[sz(k) + sz(len2) * sz(l)];
          }
          const double c1 = cpusecs();
          t_back += c1 - c0;
          taosep(tao, D, P, ncf, mu, lam);
          std::copy(tao, tao + n2, block.begin() + std::ptrdiff_t(n2 * (sz(lam - j1) + sz(nj) * sz(mu - i1))));
          t_extra += cpusecs() - c1;
          ++nmat;
          elements += double(n2);
        }
      double c0 = cpusecs();
      setrval("dmx_mp2d", dsmake(block.data(), ni * nj, ncf, inx, ncs, DS));
      t_ds += cpusecs() - c0;
      c0 = cpusecs();
      const double w0 = wallsecs();
      mp2dgrad(inx, thresh, ish, jsh, shell_of.data(), DS.data(), block.data(), force);
      d_cpu += cpusecs() - c0;
      d_wall += wallsecs() - w0;
    }
  cblas_dscal(int(force.size()), 4.0 * thresh, force.data(), 1);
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
