// The canonical MP2 chain below the module: the small integral route in
// memory passes, the half-transformation into .htr, the bin sort over
// Yoshimine batches, the pair matrices, the second half-transformation and
// the pair sums, and the .Tij/.Kov records, against the same quantities
// formed directly from libint2 integrals (ordered-pair sums).
//  Mp2Chain.MatchesDirectSums  water cc-pVDZ, made-up orbitals and energies
//      (one frozen core orbital): the six sums against the direct ones, the
//      identities per run, the counts of the .htr records; several pass,
//      bin, granule and batch layouts giving the same sums; .Tij decoded
//      alone gives the pair energies, .Kov blocks against the direct
//      transformation
//  Mp2Files.HalfTransformEdges  mp2xblk at exactly 2.0, a block with
//      nothing above 2.0 (no record, the element count still grows);
//      lmpgblk and lmpxblk at exactly 1.0, the compact layout
//  Mp2Files.BinEdges            a bin that fills at the last element is
//      written once; the last short granule; a pair outside the batch; a
//      wrong index stops
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/pool.h"
#include "framework/units.h"
#include "mp2/canonical/mp2bins.h"
#include "mp2/canonical/mp2blkset.h"
#include "mp2/canonical/mp2half.h"
#include "mp2/canonical/mp2intsml.h"
#include "mp2/canonical/mp2pass.h"
#include "mp2/canonical/mp2pener.h"
#include "tests/support/refmols.h"
#include "tests/support/xaltest.h"

namespace {

using Vec = std::vector<double>;

struct Layout {
  const char* name;
  int npass;       // passes asked of set_passes for every shell pair
  int f, P;        // bin length and pairs per granule
  int nbatch;      // Yoshimine batches (granules split evenly)
  bool gradient;   // write .Tij and .Kov
};

class Mp2Chain : public xaltest::MoleculeTask {
 protected:
  static constexpr int nocc = 5, first = 2;  // one frozen core orbital
  static constexpr double thr = 1e-12;
  Vec C, eps;      // ncf x ncf orbitals, energies
  Vec ref;         // (ab|cd)

  void SetUp() override {
    MoleculeTask::SetUp();
    lay_out(xaltest::water_ccpvdz());
    task(1, thr, 2000000);
    ref = reference();
    // made-up orbitals: smooth, not orthogonal (the chain does not need it)
    C.resize(std::size_t(ncf) * ncf);
    for (int p = 0; p < ncf; ++p)
      for (int m = 0; m < ncf; ++m)
        C[std::size_t(m) + std::size_t(ncf) * p] = std::sin(0.37 * (m + 1) * (p + 2) + 0.11 * p) / (3.0 + 0.15 * m);
    eps.resize(std::size_t(ncf));
    const double occ[nocc] = {-20.5, -1.35, -0.71, -0.57, -0.49};
    for (int k = 0; k < ncf; ++k) eps[std::size_t(k)] = k < nocc ? occ[k] : 0.15 + 0.09 * (k - nocc) + 0.004 * k * k;
  }
  double eri(int a, int b, int c, int d) const {
    return ref[((std::size_t(a - 1) * ncf + std::size_t(b - 1)) * ncf + std::size_t(c - 1)) * ncf + std::size_t(d - 1)];
  }
  // (pq|rs) over orbitals (1-based) by a staged transformation of ref.
  Vec mo_ints(const std::vector<int>& P, const std::vector<int>& Q, const std::vector<int>& R,
              const std::vector<int>& S) const {
    const std::size_t n = std::size_t(ncf);
    auto c = [&](int mu, int p) { return C[std::size_t(mu - 1) + n * std::size_t(p - 1)]; };
    Vec t1(P.size() * n * n * n, 0.0);
    for (std::size_t ip = 0; ip < P.size(); ++ip)
      for (int a = 1; a <= ncf; ++a)
        for (std::size_t rest = 0; rest < n * n * n; ++rest)
          t1[ip * n * n * n + rest] += c(a, P[ip]) * ref[std::size_t(a - 1) * n * n * n + rest];
    Vec t2(P.size() * Q.size() * n * n, 0.0);
    for (std::size_t ip = 0; ip < P.size(); ++ip)
      for (std::size_t iq = 0; iq < Q.size(); ++iq)
        for (int b = 1; b <= ncf; ++b)
          for (std::size_t rest = 0; rest < n * n; ++rest)
            t2[(ip * Q.size() + iq) * n * n + rest] += c(b, Q[iq]) * t1[ip * n * n * n + std::size_t(b - 1) * n * n + rest];
    Vec out(P.size() * Q.size() * R.size() * S.size(), 0.0);
    for (std::size_t pq = 0; pq < P.size() * Q.size(); ++pq)
      for (std::size_t ir = 0; ir < R.size(); ++ir)
        for (std::size_t is = 0; is < S.size(); ++is) {
          double s = 0.0;
          for (int cc = 1; cc <= ncf; ++cc)
            for (int d = 1; d <= ncf; ++d)
              s += c(cc, R[ir]) * c(d, S[is]) * t2[pq * n * n + std::size_t(cc - 1) * n + std::size_t(d - 1)];
          out[(pq * R.size() + ir) * S.size() + is] = s;
        }
    return out;
  }

  struct Run {
    xal::Mp2Sums sums;
    xal::Mp2HalfCounts counts;
    std::vector<double> pair_e;  // per pair
  };

  Run run(const Layout& L) {
    const int nact = nocc - first + 1, nvirt = ncf - nocc, npair = nact * (nact + 1) / 2;
    const double* Cocc = C.data() + std::size_t(ncf) * (first - 1);
    const double* V = C.data() + std::size_t(ncf) * nocc;
    xal::io::OpenSpec spec{xal::io::Status::Replace, xal::io::Form::Unformatted, xal::io::Access::Direct,
                           xal::htr_reclen(nact)};
    EXPECT_EQ(xal::io::open(41, "chain.htr", spec), 0);
    Run r;
    xal::Mp2Routes routes;
    xal::Mp2HalfWork w(ncf, nact);
    const Vec D(std::size_t(ncs) * ncs, 1.0);
    const std::size_t nf = std::size_t(ncf);
    std::vector<int> jl(nf), ll(nf), cols(nf);
    for (int ics = ncs; ics >= 1; --ics)
      for (int kcs = ics; kcs >= 1; --kcs) {
        int npass = L.npass;
        std::vector<xal::FunRange> ir, kr;
        // a pass count neither shell allows falls back to the largest one
        const int ni = word(ics, 10) - word(ics, 11), nk = word(kcs, 10) - word(kcs, 11);
        if (npass > std::max(ni, nk)) npass = std::max(ni, nk);
        xal::set_passes(inx.data(), ics, kcs, npass, ir, kr);
        for (const auto& a : ir)
          for (const auto& k : kr) {
            Vec X(std::size_t(ncf) * ncf * (a.last - a.first + 1) * (k.last - k.first + 1), 0.0);
            const xal::Mp2Ints got = xal::mp2intsml(st, routes, inx.data(), thr, ics, a.first, a.last, kcs, k.first,
                                                    k.last, shell_of.data(), D.data(), 0, X.data(), jl.data(),
                                                    ll.data(), cols.data());
            xal::mp2half(ncf, nact, a.first, a.last, k.first, k.last, 41, X.data(), Cocc,
                         std::span<const int>(jl.data(), std::size_t(got.nj)),
                         std::span<const int>(ll.data(), std::size_t(got.nl)), w, r.counts);
          }
      }
    // the end record
    std::fill(w.codes.begin(), w.codes.end(), 0);
    std::fill(w.values.begin(), w.values.end(), 0);
    const std::int32_t end[2] = {-1, -1};
    EXPECT_EQ(w.record.write(41, r.counts.records + 1, end, w.codes, w.values), 0);

    const xal::Mp2Granules gr(npair, L.P);
    xal::Mp2Bins bins(nact, L.f, gr);
    spec.reclen = xal::bins_reclen(L.f, L.P);
    EXPECT_EQ(xal::io::open(42, "chain.bins", spec), 0);
    const int m = nocc;  // frozen core: .Kov over all occupied
    xal::Mp2PairFiles pf(ncf, nvirt, m);
    if (L.gradient) {
      spec.reclen = xal::tij_reclen(nvirt);
      EXPECT_EQ(xal::io::open(43, "chain.Tij", spec), 0);
      spec.reclen = xal::kov_reclen(nvirt, m);
      EXPECT_EQ(xal::io::open(44, "chain.Kov", spec), 0);
    }
    Vec Xp(std::size_t(ncf) * ncf * L.P), work(std::size_t(ncf) * nvirt), xmos(std::size_t(nvirt) * nvirt);
    r.pair_e.assign(std::size_t(npair), 0.0);
    const int ng = gr.count();
    for (int b = 0; b < L.nbatch; ++b) {
      const int g1 = 1 + b * ng / L.nbatch, g2 = (b + 1) * ng / L.nbatch;
      if (g1 > g2) continue;
      const int written = xal::mp2bins(41, 42, r.counts.records + 1, g1, g2, bins);
      for (int g = g1; g <= g2; ++g) {
        xal::mp2trans(ncf, g, 42, written, thr, 0, nullptr, nullptr, Xp, bins);
        for (int p = gr.first[std::size_t(g - 1)]; p <= gr.last[std::size_t(g - 1)]; ++p) {
          int i = 0, j = 0;
          xal::mp2pairij(p, i, j);
          i += first - 1;
          j += first - 1;
          const double* x = Xp.data() + std::size_t(ncf) * ncf * (p - gr.first[std::size_t(g - 1)]);
          if (L.gradient) xal::mp2wkov(ncf, x, V, C.data(), thr, 44, p, pf);
          xal::mp2vvtr(ncf, nvirt, x, V, work.data(), xmos.data());
          const xal::Mp2Sums s = xal::mp2pener(nocc, nvirt, i, j, xmos.data(), eps);
          r.sums.e += s.e;
          r.sums.norm += s.norm;
          r.sums.singlet += s.singlet;
          r.sums.triplet += s.triplet;
          r.sums.os += s.os;
          r.sums.ss += s.ss;
          r.pair_e[std::size_t(p - 1)] = s.e;
          EXPECT_NEAR(s.singlet + s.triplet, s.e, 1e-12 * std::max(1.0, std::fabs(s.e)));
          EXPECT_NEAR(s.os + s.ss, s.e, 1e-12 * std::max(1.0, std::fabs(s.e)));
          if (i == j) {  // zero up to the rounding of K - K^T
            EXPECT_NEAR(s.triplet, 0.0, 1e-14 * std::fabs(s.e));
            EXPECT_NEAR(s.ss, 0.0, 1e-14 * std::fabs(s.e));
          }
          if (L.gradient) xal::mp2wtij(nocc, nvirt, i, j, eps, thr, xmos.data(), 43, p, pf);
        }
      }
    }
    xal::io::close(41, true);
    xal::io::close(42, true);
    return r;
  }
};

TEST_F(Mp2Chain, MatchesDirectSums) {
  const int nact = nocc - first + 1, nvirt = ncf - nocc;
  std::vector<int> act, vir, occ;
  for (int i = first; i <= nocc; ++i) act.push_back(i);
  for (int i = 1; i <= nocc; ++i) occ.push_back(i);
  for (int a = nocc + 1; a <= ncf; ++a) vir.push_back(a);
  const Vec iajb = mo_ints(act, vir, act, vir);  // (ia|jb) at ((i a) j) b
  auto K = [&](int i, int a, int j, int b) {  // 0-based positions in act, vir
    return iajb[((std::size_t(i) * nvirt + std::size_t(a)) * nact + std::size_t(j)) * nvirt + std::size_t(b)];
  };
  xal::Mp2Sums want;
  want.norm = 0.0;
  std::vector<double> pair_want(std::size_t(nact * (nact + 1) / 2), 0.0);
  for (int i = 0; i < nact; ++i)
    for (int j = 0; j < nact; ++j)
      for (int a = 0; a < nvirt; ++a)
        for (int b = 0; b < nvirt; ++b) {
          const double d = eps[std::size_t(act[std::size_t(i)] - 1)] + eps[std::size_t(act[std::size_t(j)] - 1)] -
                           eps[std::size_t(vir[std::size_t(a)] - 1)] - eps[std::size_t(vir[std::size_t(b)] - 1)];
          const double k = K(i, a, j, b), kx = K(i, b, j, a);
          want.e += k * (2 * k - kx) / d;
          want.norm += k * (2 * k - kx) / (d * d);
          want.os += k * k / d;
          want.ss += k * (k - kx) / d;
          want.singlet += 0.5 * k * (k + kx) / d;
          want.triplet += 1.5 * k * (k - kx) / d;
          const int hi = std::max(i, j) + 1, lo = std::min(i, j) + 1;
          pair_want[std::size_t(hi * (hi - 1) / 2 + lo - 1)] += k * (2 * k - kx) / d;
        }
  const Layout layouts[] = {
      {"one pass, large bins", 1, 4000, 10, 1, true},
      {"two passes, small bins, three batches", 2, 7, 3, 3, false},
      {"three passes, one-pair granules, ten batches", 3, 50, 1, 10, false},
  };
  for (const Layout& L : layouts) {
    SCOPED_TRACE(L.name);
    const Run r = run(L);
    // measured 1.1e-9 on e: the largest half-transformed integrals (oxygen
    // 1s, about 0.4 / thresh) are in the third range of the value code,
    // which keeps their leading nine digits
    const double tol = 2e-9;
    EXPECT_NEAR(r.sums.e, want.e, tol);
    EXPECT_NEAR(r.sums.norm, want.norm, tol);
    EXPECT_NEAR(r.sums.os, want.os, tol);
    EXPECT_NEAR(r.sums.ss, want.ss, tol);
    EXPECT_NEAR(r.sums.singlet, want.singlet, tol);
    EXPECT_NEAR(r.sums.triplet, want.triplet, tol);
    for (std::size_t p = 0; p < pair_want.size(); ++p) EXPECT_NEAR(r.pair_e[p], pair_want[p], tol) << p + 1;
    EXPECT_EQ(r.counts.records, r.counts.diag + r.counts.offdiag);
    EXPECT_GT(r.counts.diag, 0);
    EXPECT_LE(r.counts.records, std::int64_t(ncf) * (ncf + 1) / 2);
    if (!L.gradient) continue;
    // .Tij alone: e_ij = sum D T (2T - T^T), doubled for i > j
    const int npair = nact * (nact + 1) / 2;
    xal::Mp2Record tij(0, std::int64_t(nvirt) * nvirt);
    std::vector<std::int8_t> c(std::size_t(nvirt) * nvirt);
    std::vector<std::int32_t> v(c.size());
    Vec T(c.size());
    double esum = 0.0;
    for (int p = 1; p <= npair; ++p) {
      ASSERT_EQ(tij.read(43, p, {}, c, v), 0);
      xal::mp2unpack_array(c, v, thr, T);
      int i = 0, j = 0;
      xal::mp2pairij(p, i, j);
      i += first - 1;
      j += first - 1;
      double e = 0.0;
      for (int b = 0; b < nvirt; ++b)
        for (int a = 0; a < nvirt; ++a) {
          const double d = eps[std::size_t(i - 1)] + eps[std::size_t(j - 1)] - eps[std::size_t(nocc + a)] -
                           eps[std::size_t(nocc + b)];
          const double t = T[std::size_t(a) + std::size_t(nvirt) * b], tt = T[std::size_t(b) + std::size_t(nvirt) * a];
          e += d * t * (2 * t - tt);
        }
      esum += i == j ? e : 2 * e;
    }
    EXPECT_NEAR(esum, want.e, 1e-8);
    // .Kov: K1(a, k) = (a i|k j), K2(a, k) = (a j|k i), k over all occupied
    const Vec aikj = mo_ints(vir, act, occ, act);  // ((a i) k) j
    auto A = [&](int a, int i, int k, int j) {
      return aikj[((std::size_t(a) * nact + std::size_t(i)) * nocc + std::size_t(k)) * nact + std::size_t(j)];
    };
    xal::Mp2Record kov(0, 2 * std::int64_t(nvirt) * nocc);
    c.resize(2 * std::size_t(nvirt) * nocc);
    v.resize(c.size());
    Vec Kv(c.size());
    double worst = 0.0;
    for (int p = 1; p <= npair; ++p) {
      ASSERT_EQ(kov.read(44, p, {}, c, v), 0);
      xal::mp2unpack_array(c, v, thr, Kv);
      int i = 0, j = 0;
      xal::mp2pairij(p, i, j);
      for (int k = 0; k < nocc; ++k)
        for (int a = 0; a < nvirt; ++a) {
          const std::size_t at = std::size_t(a) + std::size_t(nvirt) * k, half = std::size_t(nvirt) * nocc;
          worst = std::max(worst, std::fabs(Kv[at] - A(a, i - 1, k, j - 1)));
          worst = std::max(worst, std::fabs(Kv[half + at] - A(a, j - 1, k, i - 1)));
        }
    }
    EXPECT_LE(worst, 1e-8);
    xal::io::close(43, true);
    xal::io::close(44, true);
  }
}

class Mp2Files : public xaltest::FreshJob {
 protected:
  void open_direct(int unit, const char* name, std::int64_t reclen) {
    const xal::io::OpenSpec spec{xal::io::Status::Replace, xal::io::Form::Unformatted, xal::io::Access::Direct,
                                 reclen};
    ASSERT_EQ(xal::io::open(unit, name, spec), 0);
  }
};

TEST_F(Mp2Files, HalfTransformEdges) {
  // ncf 3, one function in each shell: X(a, b) = (1 b|1 a) / thresh
  const int ncf = 3;
  // columns a, rows b (B(h, g) = X(list2(g), list1(h)))
  const Vec X = {2.0, -2.0, 0.5,      // b = 1: a = 1, 2, 3
                 1.0, 2.0000001, 0.0,  // b = 2
                 -2.0, 1.5, 2.0};      // b = 3
  const std::vector<int> all = {1, 2, 3};
  Vec B(9, 0.0);
  int nrow = -1, ncol = -1;
  std::vector<int> rows, cols;
  xal::mp2xblk(ncf, 1, 1, 1, 1, 1, X.data(), B.data(), all, all, nrow, ncol, rows, cols);
  // only (a 2, b 2) exceeds 2.0: column 2, row 2
  EXPECT_EQ(ncol, 1);
  EXPECT_EQ(nrow, 1);
  EXPECT_EQ(cols, std::vector<int>{2});
  EXPECT_EQ(rows, std::vector<int>{2});
  EXPECT_EQ(B[0], 2.0000001);
  // a sub-list: columns 1 and 3 only, nothing above 2.0
  const std::vector<int> l13 = {1, 3};
  xal::mp2xblk(ncf, 1, 1, 1, 1, 1, X.data(), B.data(), all, l13, nrow, ncol, rows, cols);
  EXPECT_EQ(ncol, 0);
  EXPECT_EQ(nrow, 0);
  // mp2half on that block writes nothing but counts the elements
  open_direct(41, "e.htr", xal::htr_reclen(1));
  xal::Mp2HalfWork w(ncf, 1);
  xal::Mp2HalfCounts counts;
  const Vec C = {1.0, 1.0, 1.0};
  xal::mp2half(ncf, 1, 1, 1, 1, 1, 41, X.data(), C.data(), all, l13, w, counts);
  EXPECT_EQ(counts.records, 0);
  EXPECT_EQ(counts.elements, 6.0);
  // the full lists: one diagonal record with the sum over the kept element
  xal::mp2half(ncf, 1, 1, 1, 1, 1, 41, X.data(), C.data(), all, all, w, counts);
  EXPECT_EQ(counts.records, 1);
  EXPECT_EQ(counts.diag, 1);
  EXPECT_EQ(counts.offdiag, 0);
  EXPECT_EQ(counts.elements, 15.0);
  xal::Mp2Record rec(2, 1);
  std::int32_t head[2];
  std::int8_t c[1];
  std::int32_t v[1];
  ASSERT_EQ(rec.read(41, 1, head, c, v), 0);
  EXPECT_EQ(head[0], 1);
  EXPECT_EQ(head[1], 1);
  EXPECT_EQ(c[0], 0);
  EXPECT_EQ(v[0], 2);  // trunc(2.0000001)
  // the extractions of the local MP2 module: limit 1.0, exactly 1.0 out
  {
    const Vec Y = {1.0, -1.0, 0.5, 0.2, 1.0000001, 0.0, -1.0, 0.9, 1.0};
    xal::lmpgblk(ncf, 1, 1, 1, 1, 1, Y.data(), B.data(), all, all, nrow, ncol, rows, cols);
    EXPECT_EQ(cols, std::vector<int>{2});
    EXPECT_EQ(rows, std::vector<int>{2});
    EXPECT_EQ(B[0], 1.0000001);
    // the compact block of the large route: (g over the columns fastest,
    // h over the rows); two blocks, the second of lambda = 2
    const std::vector<int> r2 = {1, 3}, c3 = {1, 2, 3};
    Vec Xc(12, 0.0);
    Xc[6 + 2 + 3 * 1] = -1.5;  // block 2, column 3, row 2 (function 3)
    Xc[6 + 0 + 3 * 0] = 1.0;   // exactly 1.0: not kept
    xal::lmpxblk(ncf, 1, 2, 1, 1, 2, Xc.data(), B.data(), r2, c3, nrow, ncol, rows, cols);
    EXPECT_EQ(cols, std::vector<int>{3});
    EXPECT_EQ(rows, std::vector<int>{3});
    EXPECT_EQ(B[0], -1.5);
    xal::lmpxblk(ncf, 1, 1, 1, 1, 2, Xc.data(), B.data(), r2, c3, nrow, ncol, rows, cols);
    EXPECT_EQ(ncol, 0);
    EXPECT_EQ(nrow, 0);
  }
  // empty lists: nothing at all
  xal::mp2half(ncf, 1, 1, 1, 1, 1, 41, X.data(), C.data(), {}, all, w, counts);
  EXPECT_EQ(counts.elements, 15.0);
}

TEST_F(Mp2Files, BinEdges) {
  // nact 2: pairs 1 = (1,1), 2 = (2,1), 3 = (2,2); granules of 2 pairs
  const int ncf = 3, nact = 2;
  open_direct(41, "b.htr", xal::htr_reclen(nact));
  xal::Mp2Record rec(2, nact * nact);
  struct R {
    std::int32_t mu, lam;
    std::vector<std::int32_t> h;  // H(p, q), p fastest
  };
  const std::vector<R> recs = {
      {2, 1, {11, 21, 12, 22}},  // (i,j) at (2,1), (j,i) at (1,2)
      {3, 3, {33, 0, 0, 44}},    // diagonal: only (i,j); the zero not stored
      {-1, -1, {0, 0, 0, 0}},
  };
  for (std::size_t k = 0; k < recs.size(); ++k) {
    const std::int32_t head[2] = {recs[k].mu, recs[k].lam};
    const std::vector<std::int8_t> codes(4, 0);
    ASSERT_EQ(rec.write(41, std::int64_t(k) + 1, head, codes, recs[k].h), 0);
  }
  const xal::Mp2Granules gr(3, 2);
  ASSERT_EQ(gr.count(), 2);
  EXPECT_EQ(gr.last[1], 3);
  // entries: pair 1 H(1,1) of record 1 twice (at (2,1) and (1,2)) and 33
  // once; pair 2 H(2,1) and H(1,2) of record 1; pair 3 22 twice and 44
  struct Case {
    int f, g1, g2;
    int written;
  };
  const Case cases[] = {
      {3, 1, 2, 2},  // pair 1 and pair 3 fill exactly at their last entry: one record each
      {2, 1, 2, 5},  // every pair full after record 1 (three writes), then the rest of both granules
      {8, 2, 2, 1},  // only granule 2 (pair 3), pairs 1 and 2 skipped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.f);
    xal::io::close(42, true);
    open_direct(42, "b.bins", xal::bins_reclen(c.f, gr.P));
    xal::Mp2Bins bins(nact, c.f, gr);
    const int written = xal::mp2bins(41, 42, 10, c.g1, c.g2, bins);
    EXPECT_EQ(written, c.written);
    Vec X(std::size_t(ncf) * ncf * gr.P, -1.0);
    const double t = 0.5;
    auto at = [&](int q, int r, int col) { return X[std::size_t(q) * ncf * ncf + std::size_t(r - 1) + ncf * std::size_t(col - 1)]; };
    for (int g = c.g1; g <= c.g2; ++g) {
      std::fill(X.begin(), X.end(), -1.0);
      xal::mp2trans(ncf, g, 42, written, t, 0, nullptr, nullptr, X, bins);
      if (g == 1) {
        EXPECT_EQ(at(0, 2, 1), 5.5);
        EXPECT_EQ(at(0, 1, 2), 5.5);
        EXPECT_EQ(at(0, 3, 3), 16.5);
        EXPECT_EQ(at(1, 2, 1), 10.5);  // H(2,1) of (mu 2, lambda 1)
        EXPECT_EQ(at(1, 1, 2), 6.0);   // H(1,2) at (lambda, mu)
        EXPECT_EQ(at(1, 3, 3), 0.0);
        EXPECT_EQ(at(1, 1, 1), 0.0);
      } else {
        EXPECT_EQ(at(0, 2, 1), 11.0);
        EXPECT_EQ(at(0, 1, 2), 11.0);
        EXPECT_EQ(at(0, 3, 3), 22.0);
        EXPECT_EQ(at(1, 1, 1), -1.0);  // beyond the short granule: untouched
      }
    }
  }
  // symmetry: one operation swapping functions 1 and 2, function 3 odd;
  // orbital 1 even, orbital 2 odd
  {
    xal::io::close(43, true);
    open_direct(43, "s.htr", xal::htr_reclen(nact));
    const std::vector<R> srecs = {
        {2, 1, {11, 21, 0, 0}},  // pair 1: 11 at (2,1) and (1,2); pair 2: 21 at (2,1)
        {3, 3, {33, 0, 0, 0}},   // its own image
        {3, 1, {7, 0, 0, 0}},    // pair 1: 7 at (3,1) and (1,3)
        {-1, -1, {0, 0, 0, 0}},
    };
    for (std::size_t k = 0; k < srecs.size(); ++k) {
      const std::int32_t head[2] = {srecs[k].mu, srecs[k].lam};
      const std::vector<std::int8_t> codes(4, 0);
      ASSERT_EQ(rec.write(43, std::int64_t(k) + 1, head, codes, srecs[k].h), 0);
    }
    xal::io::close(42, true);
    open_direct(42, "b.bins", xal::bins_reclen(8, gr.P));
    xal::Mp2Bins bins(nact, 8, gr);
    const int written = xal::mp2bins(43, 42, 10, 1, 1, bins);
    std::vector<int> fimg(7 * ncf, 0);
    fimg[0] = 2;
    fimg[7] = 1;
    fimg[14] = -3;
    const std::vector<int> oimg = {1, -1};
    Vec X(std::size_t(ncf) * ncf * gr.P, 0.0);
    xal::mp2trans(ncf, 1, 42, written, 1.0, 1, oimg.data(), fimg.data(), X, bins);
    auto at = [&](int q, int r, int col) { return X[std::size_t(q) * ncf * ncf + std::size_t(r - 1) + ncf * std::size_t(col - 1)]; };
    const double want1[3][3] = {{0, 11, 7}, {11, 0, -7}, {7, -7, 33}};
    const double want2[3][3] = {{0, -21, 0}, {21, 0, 0}, {0, 0, 0}};
    for (int r = 1; r <= 3; ++r)
      for (int c = 1; c <= 3; ++c) {
        EXPECT_EQ(at(0, r, c), want1[r - 1][c - 1]) << r << " " << c;
        EXPECT_EQ(at(1, r, c), want2[r - 1][c - 1]) << r << " " << c;
      }
  }
  // an index beyond ncf stops
  const std::int32_t head[2] = {5, 1};
  const std::vector<std::int8_t> codes(4, 0);
  const std::vector<std::int32_t> h = {1, 1, 1, 1};
  ASSERT_EQ(rec.write(41, 1, head, codes, h), 0);
  xal::io::close(42, true);
  open_direct(42, "b.bins", xal::bins_reclen(8, gr.P));
  xal::Mp2Bins bins(nact, 8, gr);
  const int written = xal::mp2bins(41, 42, 10, 1, 2, bins);
  Vec X(std::size_t(ncf) * ncf * gr.P, 0.0);
  const std::string out = stop_output([&] { xal::mp2trans(ncf, 1, 42, written, 1.0, 0, nullptr, nullptr, X, bins); });
  EXPECT_NE(out.find("wrong index"), std::string::npos) << out;
}

}  // namespace
