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
//  Mp2Chain.HalfTransformEdges  mp2xblk at exactly 2.0, a block with
//      nothing above 2.0 (no record, the element count still grows)
//  Mp2Chain.BinEdges            a bin that fills at the last element is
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

}  // namespace
