/*
 * Estimates the exchange matrices of weak orbital pairs from dipole and second moments instead of
 * two-electron integrals. lmweakk reads the pair geometry from records, brings the moment matrices
 * to projected functions by orbitals, and has lmmultk combine them for one symmetry-unique pair at
 * a time before appending the result to the files. The shape of a written matrix follows from the
 * domain sizes, which lmdomprunel may reduce, so pruning has to come before lmweakk.
 */
#include "mp2/local/lmweak.h"

#include <cblas.h>

#include <algorithm>
#include <string>

#include "framework/depot.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/linalg.h"
#include "framework/pool.h"
#include "framework/timers.h"
#include "framework/units.h"
#include "integrals/onel/inton.h"
#include "jobfiles/tapes.h"
#include "mp2/local/lmremdep.h"

namespace xal {

namespace {

// Y = P^T M C (ncf x ncorr) of the packed matrix M.
std::vector<double> moment(const std::vector<double>& Mp, const double* P, const double* C, int ncf, int ncorr) {
  // The packed matrix is expanded to a square for dgemm. Multiplying by C first keeps both
  // products at about ncf x ncf x ncorr steps, where P^T M first would cost ncf cubed.
  const std::size_t nf = std::size_t(ncf);
  std::vector<double> M(nf * nf), MC(nf * std::size_t(ncorr)), Y(nf * std::size_t(ncorr));
  tri2sq(Mp.data(), M.data(), 1.0, ncf);
  cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, ncf, ncorr, ncf, 1.0, M.data(), ncf, C, ncf, 0.0, MC.data(),
              ncf);
  cblas_dgemm(CblasColMajor, CblasTrans, CblasNoTrans, ncf, ncorr, ncf, 1.0, P, ncf, MC.data(), ncf, 0.0, Y.data(),
              ncf);
  return Y;
}

}  // namespace

void lmdomprunel(int nbas, int ncorr, int prin, std::span<std::int16_t> lists, std::span<std::int16_t> sizes,
                 const double* ovl, double thr, int& count, double& secs) {
  const std::size_t nb = std::size_t(nbas);
  for (int k = 1; k <= ncorr; ++k) {
    // lmremdep changes an int by reference while the sizes are 16-bit, hence the copy in and out.
    // The lists are nbas apart whatever their length.
    int n = sizes[std::size_t(k - 1)];
    lmremdep(n, lists.subspan(nb * std::size_t(k - 1), nb), ovl, nbas, thr, -k, prin, count, secs);
    sizes[std::size_t(k - 1)] = std::int16_t(n);
  }
}

void lmmultk(std::span<double> K, const LmpMoments& m, int i, int j, std::span<const std::int16_t> li,
             std::span<const std::int16_t> lj, int ni, int nj, double r3, double r4, const std::array<double, 3>& n,
             const std::array<double, 3>& ci, const std::array<double, 3>& cj) {
  if (nj <= 0) return;
  const std::size_t nf = std::size_t(m.ncf);
  struct Row {
    double mu[3], Q[3][3], nmu, tr, nQn, Qn[3];
  };
  // Collects the moments of function a with orbital orb and moves the second moments to the
  // centroid c. The term c_d c_e <a|i> is left out, which is exact when function and orbital are
  // orthogonal; the dipole needs no shift under the same condition.
  const auto row = [&](int a, int orb, const std::array<double, 3>& c) {
    Row r{};
    const std::size_t at = std::size_t(a - 1) + nf * std::size_t(orb - 1);
    for (int d = 0; d < 3; ++d) r.mu[d] = m.mu[d][at];
    const double x[6] = {m.q[0][at], m.q[1][at], m.q[2][at], m.q[3][at], m.q[4][at], m.q[5][at]};
    // Maps a symmetric index pair to the six stored components: (1, 2) and (2, 1) both give 4, the
    // yz moment.
    const int idx[3][3] = {{0, 1, 2}, {1, 3, 4}, {2, 4, 5}};
    for (int d = 0; d < 3; ++d)
      for (int e = 0; e < 3; ++e) r.Q[d][e] = x[idx[d][e]] - c[std::size_t(e)] * r.mu[d] - c[std::size_t(d)] * r.mu[e];
    r.nmu = n[0] * r.mu[0] + n[1] * r.mu[1] + n[2] * r.mu[2];
    r.tr = r.Q[0][0] + r.Q[1][1] + r.Q[2][2];
    for (int d = 0; d < 3; ++d) r.Qn[d] = r.Q[d][0] * n[0] + r.Q[d][1] * n[1] + r.Q[d][2] * n[2];
    r.nQn = n[0] * r.Qn[0] + n[1] * r.Qn[1] + n[2] * r.Qn[2];
    return r;
  };
  // The rows of j are prepared once, as the double loop below needs them again for all ni
  // functions of i.
  std::vector<Row> cols(static_cast<std::size_t>(nj));
  for (int s = 0; s < nj; ++s) cols[std::size_t(s)] = row(lj[std::size_t(s)], j, cj);
  for (int r = 0; r < ni; ++r) {
    const Row a = row(li[std::size_t(r)], i, ci);
    for (int s = 0; s < nj; ++s) {
      const Row& b = cols[std::size_t(s)];
      // The r3 and r4 parts are the second- and third-order terms of 1/|r1 - r2| expanded about
      // the two centroids. Two unit dipoles along n give dd = 1 and nmu = 1 for both, hence (1 -
      // 3) r3 = -2 r3. The r4 part is odd in n, so reversing the direction between the centroids
      // flips its sign.
      const double dd = a.mu[0] * b.mu[0] + a.mu[1] * b.mu[1] + a.mu[2] * b.mu[2];
      // n.(Q_a mu_b) = (Q_a n).mu_b with Q symmetric
      const double nQamub = a.Qn[0] * b.mu[0] + a.Qn[1] * b.mu[1] + a.Qn[2] * b.mu[2];
      const double nQbmua = b.Qn[0] * a.mu[0] + b.Qn[1] * a.mu[1] + b.Qn[2] * a.mu[2];
      K[std::size_t(r) + std::size_t(ni) * std::size_t(s)] =
          (dd - 3.0 * a.nmu * b.nmu) * r3 +
          (3.0 * (nQamub - nQbmua) + 1.5 * (a.tr * b.nmu - b.tr * a.nmu) + 7.5 * (a.nmu * b.nQn - b.nmu * a.nQn)) * r4;
    }
  }
}

std::array<std::vector<double>, 6> lmsecmom() {
  const int ncs = getivalf(key::ncs), ncf = getivalf(key::ncf);
  const int* inx = pool_ints(getivalf(key::ictr), 12 * PoolWord(ncs)).data();
  const double* basis = bl(getivalf(key::ibas));
  const double* nuclei = bl(getivalf(key::inuc));
  std::array<std::vector<double>, 6> sm;
  // The order must agree with idx in lmmultk: entry 4 is the pair (3, 2), read there as yz.
  const int comp[6][2] = {{1, 1}, {2, 1}, {3, 1}, {2, 2}, {3, 2}, {3, 3}};
  for (int k = 0; k < 6; ++k) {
    sm[std::size_t(k)].assign(std::size_t(ncf) * std::size_t(ncf + 1) / 2, 0.0);
    inton(5, 1, sm[std::size_t(k)].data(), inx, comp[k][0], comp[k][1], basis, nuclei, ncs);
  }
  return sm;
}

void lmweakk(const LmpSetup& L, std::span<const std::int16_t> lists, std::span<const std::int16_t> sizes,
             const double* proj, LmpSeqFiles& files) {
  const double t0 = cpusecs();
  const int ncf = L.ncf, no = L.ncorr;
  const std::size_t nf = std::size_t(ncf), npairs = std::size_t(no) * std::size_t(no + 1) / 2;
  const auto rec = [](int tape, const char* name, std::size_t len) {
    std::vector<double> v(len);
    REA(v.data(), int(len), tape, name);
    return v;
  };
  const std::vector<double> rinv = rec(4, "Rijinv", npairs);
  std::array<std::vector<double>, 3> Y;
  const char* dip[3] = {"aoX", "aoY", "aoZ"};
  for (int d = 0; d < 3; ++d) Y[std::size_t(d)] = moment(rec(1, dip[d], nf * (nf + 1) / 2), proj, L.occu.data(), ncf, no);
  const std::vector<double> nx = rec(4, "Rijx", npairs), ny = rec(4, "Rijy", npairs), nz = rec(4, "Rijz", npairs);
  const std::vector<double> cx = rec(4, "r2x", std::size_t(no)), cy = rec(4, "r2y", std::size_t(no)),
                            cz = rec(4, "r2z", std::size_t(no));
  const std::array<std::vector<double>, 6> sm = lmsecmom();
  std::array<std::vector<double>, 6> X;
  for (int k = 0; k < 6; ++k) X[std::size_t(k)] = moment(sm[std::size_t(k)], proj, L.occu.data(), ncf, no);
  io::write_line(6, fmt::ld({"weak startup", (cpusecs() - t0) / 60.0}));
  // m holds bare pointers into Y and X, so both arrays must stay alive and unresized until the
  // last lmmultk call.
  LmpMoments m{{Y[0].data(), Y[1].data(), Y[2].data()},
               {X[0].data(), X[1].data(), X[2].data(), X[3].data(), X[4].data(), X[5].data()},
               ncf};
  double rmin = 100.0, rmax = 0.0, rsum = 0.0;
  int count = 0, w = 0;
  std::vector<double> K;
  std::size_t p = 0;
  for (int i = 1; i <= no; ++i)
    for (int j = 1; j <= i; ++j, ++p) {
      if (L.pairs.pclass[p] != 0) continue;
      // w counts the images too and must advance before the test on pairuniq, which is indexed by
      // the weak number after the strong pairs: with nstrong = 10 the third weak pair reads
      // element 12. p advances in the loop header, so a skipped pair still moves it.
      ++w;
      if (L.pairuniq[std::size_t(L.pairs.nstrong + w - 1)] <= 0) continue;
      ++count;
      // The record holds the inverse distance: ri = 0.1 means R = 10 for the statistics, and r3 =
      // 0.001 and r4 = 0.0001 for the expansion.
      const double ri = rinv[p], R = 1.0 / ri;
      rmin = std::min(rmin, R);
      rmax = std::max(rmax, R);
      rsum += R;
      const int ni = sizes[std::size_t(i - 1)], nj = sizes[std::size_t(j - 1)];
      K.assign(std::size_t(ni) * std::size_t(nj), 0.0);
      // n points from c_i to c_j: the records hold it for the pair's order
      lmmultk(K, m, i, j, lists.subspan(nf * std::size_t(i - 1), nf), lists.subspan(nf * std::size_t(j - 1), nf), ni,
              nj, ri * ri * ri, ri * ri * ri * ri, {nx[p], ny[p], nz[p]},
              {cx[std::size_t(i - 1)], cy[std::size_t(i - 1)], cz[std::size_t(i - 1)]},
              {cx[std::size_t(j - 1)], cy[std::size_t(j - 1)], cz[std::size_t(j - 1)]});
      // Written in the order of the pair loop and only for unique pairs, so a reader has to step
      // through the pairs with the same two tests to stay aligned.
      lmwrrec(K.data(), int(K.size()), files.next_words(double(K.size())));
    }
  io::write_line(6, fmt::ld({"Information about the weak pairs in Bohrs:"}));
  io::write_line(6, fmt::ld({"Minimum distance : ", rmin}));
  io::write_line(6, fmt::ld({"Maximum distance : ", rmax}));
  io::write_line(6, fmt::ld({"Average distance : ", count > 0 ? rsum / count : 0.0}));
  io::write_line(6, fmt::ld({count, " symmetry unique weak pairs"}));
}

}  // namespace xal
