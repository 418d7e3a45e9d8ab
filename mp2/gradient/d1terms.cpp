/*
 * Adds the D1 terms to "Yp" without storing the integrals: they are made for one strip of a shell
 * pair, contracted and dropped. d1terms builds the screening matrix, loops over the shell pairs
 * and splits each into strips; xnyibatch then takes every function pair of a strip, transforms one
 * index to occupied orbitals and multiplies by the amplitudes read from that pair's bin. The
 * AO-pair bins must therefore be complete before d1terms starts. D1Work carries the scratch arrays
 * from strip to strip, and their contents do not outlive one function pair.
 */
#include "mp2/gradient/d1terms.h"

#include <cblas.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/depot.h"
#include "framework/fortfmt.h"
#include "framework/pool.h"
#include "framework/timers.h"
#include "framework/units.h"
#include "integrals/engine/blkstate.h"
#include "integrals/setup/intbook.h"
#include "integrals/setup/settings.h"
#include "integrals/setup/twotask.h"
#include "jobfiles/matstore.h"
#include "mp2/canonical/mp2dual.h"
#include "mp2/canonical/intlmp2b.h"
#include "mp2/canonical/mp2half.h"
#include "mp2/canonical/mp2intsml.h"
#include "mp2/canonical/mp2pack.h"
#include "mp2/canonical/mp2pass.h"
#include "mp2/gradient/mp2gbins.h"

namespace xal {

namespace {

// What one batch of D1 terms works in, sized once.
struct D1Work {
  // Row and column lists hold at most ncf functions, so ncf by nact covers each half-transformed
  // array whichever index was transformed. The record buffers hold f entries of two values.
  D1Work(int ncf, int nact, int f)
      : block(std::size_t(ncf) * ncf),
        gather(std::size_t(ncf) * nact),
        quartra(std::size_t(ncf) * nact),
        quartr2(std::size_t(ncf) * nact),
        tqtr(std::size_t(ncf) * nact),
        tmyl(std::size_t(nact) * nact),
        scratch(std::size_t(nact) * nact),
        rec(0, 2 * std::int64_t(f)),
        codes(2 * std::size_t(f)),
        ints(2 * std::size_t(f)) {}
  std::vector<double> block, gather, quartra, quartr2, tqtr, tmyl, scratch;
  // One-based function numbers of the rows and columns kept in the compressed block; they map
  // results back to positions in Yp.
  std::vector<int> rows, cols;
  Mp2Record rec;
  std::vector<std::int8_t> codes;
  std::vector<std::int32_t> ints;
};

// One batch: every (mu, nu), mu >= nu, of the strips [f1, l1] x [f2, l2].
void xnyibatch(int ncf, int nact, int f1, int l1, int f2, int l2, const double* X, const double* occu,
               double thresh, std::span<const int> list1, std::span<const int> list2, double* yp, D1Work& w,
               int bins, int f, int npass) {
  if (list1.empty() || list2.empty()) return;
  const std::size_t ld = std::size_t(ncf);
  // On a diagonal strip the limit on nu keeps the lower triangle: [1, 3] x [1, 3] gives 6 pairs,
  // not 9.
  for (int mu = f1; mu <= l1; ++mu)
    for (int nu = f2; nu <= std::min(l2, mu); ++nu) {
      int nrow = 0, ncol = 0;
      mp2xblk(ncf, mu, nu, f1, f2, l2, X, w.block.data(), list1, list2, nrow, ncol, w.rows, w.cols);
      // Leaving here also saves reading the pair's bin.
      if (nrow == 0 || ncol == 0) continue;
      // quartra(j, c) = (mu j|nu C(c)), quartr2(r, j) = (mu R(r)|nu j)
      mp2gather(ncf, nact, occu, std::span<const int>(w.rows.data(), std::size_t(nrow)), w.gather.data());
      // The block occupies just nrow by ncol elements, but its columns stay ncf apart, hence that
      // leading dimension. The factor thresh turns the integrals, kept in units of thresh, into
      // real values.
      cblas_dgemm(CblasColMajor, CblasTrans, CblasNoTrans, nact, ncol, nrow, thresh, w.gather.data(), nrow,
                  w.block.data(), ncf, 0.0, w.quartra.data(), nact);
      // gather is reused for the column functions, so the product with the row functions has to be
      // done by now.
      mp2gather(ncf, nact, occu, std::span<const int>(w.cols.data(), std::size_t(ncol)), w.gather.data());
      cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, nrow, nact, ncol, thresh, w.block.data(), ncf,
                  w.gather.data(), ncol, 0.0, w.quartr2.data(), nrow);
      // The bin number follows the same triangular formula as in tijaosort; mu = 4, nu = 3 reads
      // bin 9.
      binread(bins, mu * (mu - 1) / 2 + nu, nact, f, npass, thresh, w.rec, w.codes, w.ints, w.tmyl.data());
      // From here on tmyl holds alpha T - beta T^T instead of the plain amplitudes; both products
      // below use this form.
      ampcomb(w.tmyl.data(), nact, false, w.scratch);
      // tqtrcol: Yp(C(c), i) += 4 sum_j Tmyl(j, i) quartra(j, c)
      cblas_dgemm(CblasColMajor, CblasTrans, CblasNoTrans, nact, ncol, nact, 4.0, w.tmyl.data(), nact,
                  w.quartra.data(), nact, 0.0, w.tqtr.data(), nact);
      // The product is dense over the kept columns, so each one is scattered to its own function:
      // with cols[0] = 7, column 0 is added to row 7 of Yp, offset 6.
      for (int c = 0; c < ncol; ++c)
        for (int i = 0; i < nact; ++i)
          yp[std::size_t(w.cols[std::size_t(c)] - 1) + ld * std::size_t(i)] += w.tqtr[std::size_t(i) + std::size_t(nact) * c];
      // The row term stands for the swapped pair (nu, mu), which has no bin of its own. For mu =
      // nu the two coincide and adding it would count the pair twice.
      if (mu == nu) continue;
      // tqtrrow: Yp(R(r), i) += 4 sum_j Tmyl(i, j) quartr2(r, j)
      cblas_dgemm(CblasColMajor, CblasNoTrans, CblasTrans, nact, nrow, nact, 4.0, w.tmyl.data(), nact,
                  w.quartr2.data(), nrow, 0.0, w.tqtr.data(), nact);
      for (int r = 0; r < nrow; ++r)
        for (int i = 0; i < nact; ++i)
          yp[std::size_t(w.rows[std::size_t(r)] - 1) + ld * std::size_t(i)] += w.tqtr[std::size_t(i) + std::size_t(nact) * r];
    }
}

}  // namespace

// The maximum starts at zero, so negative elements have no effect and m should hold magnitudes.
// The cap comes before the square: a largest element of 0.5 stores 0.25, one of 3 stores 1. The
// returned maximum is capped but not squared. Both shell orders are computed, so m need not be
// symmetric.
double shell_pair_squares(std::span<const double> m, int ncf, const int* inx, int ncs, std::span<double> ds) {
  double big = 0.0;
  for (int s1 = 1; s1 <= ncs; ++s1)
    for (int s2 = 1; s2 <= ncs; ++s2) {
      int a1, a2, b1, b2;
      shpairlim(inx, s1, s2, a1, a2, b1, b2);
      double d = 0.0;
      for (int x = a1; x <= a2; ++x)
        for (int y = b1; y <= b2; ++y) d = std::max(d, m[std::size_t(x - 1) + std::size_t(ncf) * std::size_t(y - 1)]);
      d = std::min(d, 1.0);
      big = std::max(big, d);
      ds[std::size_t(s1 - 1) + std::size_t(ncs) * std::size_t(s2 - 1)] = d * d;
    }
  return big;
}

double dsmxbld(std::span<double> dsmx, int nact, int ncf, const double* occu, const int* inx, int ncs) {
  const std::size_t n = std::size_t(ncf);
  std::vector<double> v(n, 0.0), m(n * n);
  // The stride ncf walks along row mu of the column-major occu, and cblas_idamax returns a
  // zero-based column. With nact = 0 there is no column to look at and v stays zero.
  for (std::size_t mu = 0; mu < n; ++mu)
    if (nact > 0) v[mu] = std::abs(occu[mu + n * std::size_t(cblas_idamax(nact, occu + mu, ncf))]);
  // Taking the larger of the two function maxima makes m symmetric, so one strongly occupied
  // function is enough to keep its whole shell pair significant.
  for (std::size_t nu = 0; nu < n; ++nu)
    for (std::size_t mu = 0; mu < n; ++mu) m[mu + n * nu] = std::max(v[mu], v[nu]);
  return shell_pair_squares(m, ncf, inx, ncs, dsmx);
}

void d1terms(int bins, int nact, int iprint, double thresh, int f, int npass, int ncf) {
  const int ncs = getivalf("ncs"), iout = getivalf("iout");
  const int* inx = pool_ints(getivalf("ictr"), 12 * PoolWord(ncs)).data();
  twoinitm(thresh, 5);
  PassStats stats;
  intreset(stats, "fock");
  BlockState st{twelcom, stats};
  Mp2Routes routes;
  std::vector<int> shell_of(static_cast<std::size_t>(ncf));
  mkbf2sh(shell_of, ncs, inx);
  matdef("dsmx", 'q', ncs, ncs);
  const double* occu = matview("occu").data();
  dsmxbld(matview("dsmx"), nact, ncf, occu, inx, ncs);
  matdef("xmat", 'q', ncf, ncf);
  const double* dsmx = matview("dsmx").data();
  // Contributions go straight into the named matrix, on top of whatever it already holds.
  double* yp = matview("Yp").data();
  const std::size_t nfun = static_cast<std::size_t>(ncf);
  std::vector<int> l1(nfun), l2(nfun), cols(nfun);
  D1Work w(ncf, nact, f);
  std::vector<FunRange> ir, jr;
  double int_cpu = 0, int_wall = 0, x_cpu = 0, x_wall = 0;
  for (int ics = 1; ics <= ncs; ++ics) {
    int nfi = 0;
    shsize(inx, ics, nfi);
    for (int jcs = 1; jcs <= ics; ++jcs) {
      int nfj = 0;
      shsize(inx, jcs, nfj);
      // Each function pair of the shell pair needs a full ncf x ncf block: shells of 5 and 3
      // functions with ncf = 100 take 150000 doubles. The product is formed in 64 bits because it
      // can exceed an int.
      const std::int64_t need = std::int64_t(nfi) * nfj * ncf * ncf;
      int npass2 = mp2npass(need, ncf, nact);
      set_passes(inx, ics, jcs, npass2, ir, jr);
      for (const FunRange& a : ir)
        for (const FunRange& b : jr) {
          const PoolWord nx = PoolWord(a.last - a.first + 1) * (b.last - b.first + 1) * ncf * ncf;
          PoolWord ix = 0;
          getmem(nx, ix);
          double* X = pool_doubles(ix, nx).data();
          double c0 = cpusecs(), w0 = wallsecs();
          Mp2Ints got;
          {
            // The braces end the life of inner before the contraction and before relmem; got is
            // declared outside so that the counts survive.
            PoolMark inner;
            got = mp2intsml(st, routes, inx, thresh, ics, a.first, a.last, jcs, b.first, b.last, shell_of.data(), dsmx,
                            0, X, l1.data(), l2.data(), cols.data());
          }
          int_cpu += cpusecs() - c0;
          int_wall += wallsecs() - w0;
          // Only the first got.nj and got.nl entries of the lists belong to this strip; the rest
          // may be left from an earlier one. With no integrals there is nothing to contract, but X
          // is still released below.
          if (got.nint > 0) {
            c0 = cpusecs();
            w0 = wallsecs();
            xnyibatch(ncf, nact, a.first, a.last, b.first, b.last, X, occu, thresh,
                      std::span<const int>(l1.data(), std::size_t(got.nj)),
                      std::span<const int>(l2.data(), std::size_t(got.nl)), yp, w, bins, f, npass);
            x_cpu += cpusecs() - c0;
            x_wall += wallsecs() - w0;
          }
          // Gives back X, so each strip starts with the same pool space.
          relmem(1);
        }
    }
  }
  intstats(twelcom, stats, thresh, 0.0, 0.0, "fock");
  if (iprint >= 2) {
    io::write_line(iout, " CPU & Elapsed time for D1 contribution");
    io::write_line(iout, fmt::ld({"  "}));
    io::write_line(iout, fmt::ff("(' AO Integrals     =',F8.2,' and ',F8.2,' minutes')", {int_cpu / 60, int_wall / 60}));
    io::write_line(iout, fmt::ff("(' Xnyi matrix      =',F8.2,' and ',F8.2,' minutes')", {x_cpu / 60, x_wall / 60}));
  }
}

}  // namespace xal
