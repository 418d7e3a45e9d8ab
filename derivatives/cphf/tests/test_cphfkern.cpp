// The CPHF matrix kernels on random data (n = 1 and 7) against plain dense
// products, and the small matrix services.
//  CphfKernels.Products      trixyzmm, sandxyz (half 0, 1, -1; the task
//                            layer's form), trimulsq (the record written)
//  CphfKernels.Scaling       fock1scl, vecsum and vecdif in place
//  CphfKernels.HessianBlocks sqpkdot, hesstrac with a flagged atom between
//                            active ones, hessrsc, HesSymFill
//  CphfKernels.Screening     fnshmap; cphfscrn's table of the active
//                            atoms (symmetric, 0 when all are flagged)
//  CphfKernels.Compaction    swapxyz moves perturbation blocks and twice
//                            is the identity; d1rowmax(u) over the active
//                            components only
//  CphfKernels.Services      TrnsIP on odd shapes (pool left as found),
//                            PrTriMat rows and the notice above 200
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "derivatives/cphf/cphfkern.h"
#include "derivatives/cphf/cphfxc.h"
#include "framework/depot.h"
#include "framework/units.h"
#include "integrals/setup/intbook.h"
#include "tests/support/xaltest.h"

namespace {

using Vec = std::vector<double>;

// Square matrix used as the reference for the kernels: element (i, j), counted from 0, sits at i +
// j * n. It starts at zero because mul accumulates into it.
struct Dense {
  int n;
  Vec a;  // by columns
  explicit Dense(int n_) : n(n_), a(std::size_t(n_) * n_, 0.0) {}
  double& operator()(int i, int j) { return a[i + std::size_t(j) * n]; }
  double operator()(int i, int j) const { return a[i + std::size_t(j) * n]; }
};

// Plain triple loop that adds into the zero-filled result. Both factors must have the same n, as
// only x.n sets the bounds.
Dense mul(const Dense& x, const Dense& y) {
  Dense r(x.n);
  for (int i = 0; i < x.n; ++i)
    for (int j = 0; j < x.n; ++j)
      for (int k = 0; k < x.n; ++k) r(i, j) += x(i, k) * y(k, j);
  return r;
}
Dense tr(const Dense& x) {
  Dense r(x.n);
  for (int i = 0; i < x.n; ++i)
    for (int j = 0; j < x.n; ++j) r(i, j) = x(j, i);
  return r;
}
// Expands a lower triangle packed by rows into a full symmetric matrix: element (i, j) with j <= i
// comes from i(i + 1)/2 + j, so (2, 1) and (1, 2) both take p[4].
Dense from_packed(int n, const double* p) {
  Dense r(n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) r(i, j) = r(j, i) = p[i * (i + 1) / 2 + j];
  return r;
}

class CphfKernels : public xaltest::FreshJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    xaltest::alloc_pool(20000);
  }
  // A fixed seed in the fixture, which is built anew for each test, so every test draws the same
  // numbers on each run. Adding or moving a draw changes all data drawn after it in that test.
  std::mt19937 gen{2024};
  Vec random(std::size_t len) {
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Vec v(len);
    for (double& x : v) x = u(gen);
    return v;
  }
  // Unit 60 with records of n * n doubles. The record length depends on n, so a test that loops
  // over n closes the unit before it opens it again.
  void open60(int n) {
    xal::io::OpenSpec spec;
    spec.form = xal::io::Form::Unformatted;
    spec.access = xal::io::Access::Direct;
    spec.reclen = std::int64_t(n) * n * 8;
    ASSERT_EQ(xal::io::open(60, (dir / "job.brill").string(), spec), 0);
  }
  // The tolerance is rel times the largest reference element, not relative to each element, so
  // small elements that arise by cancellation do not fail. An all-zero reference demands exact
  // zeros. The size check returns before the loop could index past the shorter vector.
  static void expect_close(const Vec& got, const Vec& ref, double rel) {
    double m = 0.0;
    for (double x : ref) m = std::max(m, std::abs(x));
    ASSERT_EQ(got.size(), ref.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], ref[i], rel * m) << i;
  }
};

TEST_F(CphfKernels, Products) {
  for (int n : {1, 7}) {
    SCOPED_TRACE("n = " + std::to_string(n));
    const int ntri = n * (n + 1) / 2;
    // Start of each packed row, counted from 0: for n = 7 this is 0, 1, 3, 6, 10, 15, 21.
    std::vector<int> itri(n);
    for (int i = 0; i < n; ++i) itri[i] = i * (i + 1) / 2;
    const Vec A = random(std::size_t(n) * n), S = random(3 * ntri), F = random(3 * ntri),
              G = random(3 * ntri), P = random(3 * ntri), D0 = random(ntri);
    Dense Ad(n);
    Ad.a = A;
    // trixyzmm
    Vec R(3 * std::size_t(n) * n), Rref;
    xal::trixyzmm(n, ntri, A.data(), S.data(), F.data(), R.data());
    for (int c = 0; c < 3; ++c) {
      const Dense Sc = from_packed(n, S.data() + c * ntri), Fc = from_packed(n, F.data() + c * ntri);
      // Sc is symmetric, so y is the transpose of x and the expected F - A S - S A^T is symmetric
      // too, yet trixyzmm returns it as full n x n squares, one per component.
      const Dense x = mul(Ad, Sc), y = mul(Sc, tr(Ad));
      for (std::size_t e = 0; e < Fc.a.size(); ++e) Rref.push_back(Fc.a[e] - x.a[e] - y.a[e]);
    }
    expect_close(R, Rref, 1e-13);
    // sandxyz: W = T + T^T + D0 (F + G) D0, T = P A, halved by bit 0.
    Vec Wref(3 * ntri);
    const Dense S0 = from_packed(n, D0.data());
    for (int c = 0; c < 3; ++c) {
      const Dense T = mul(from_packed(n, P.data() + c * ntri), Ad);
      Dense fg = from_packed(n, F.data() + c * ntri);
      const Dense g = from_packed(n, G.data() + c * ntri);
      // F and G enter the result only through their sum.
      for (std::size_t e = 0; e < fg.a.size(); ++e) fg.a[e] += g.a[e];
      const Dense s = mul(mul(S0, fg), S0);
      for (int i = 0; i < n; ++i)
        for (int j = 0; j <= i; ++j) Wref[c * ntri + itri[i] + j] = T(i, j) + T(j, i) + s(i, j);
    }
    Vec scratch(3 * std::size_t(n) * n);
    const xal::SandxyzData m{D0.data(), A.data(), n, itri.data(), scratch.data()};
    // Only bit 0 of half counts: 0 and 2 leave W unscaled, while 1 and -1 (all bits set) halve it.
    for (int half : {0, 1, -1, 2}) {
      SCOPED_TRACE("half = " + std::to_string(half));
      Vec W(3 * ntri), ref = Wref;
      if (half & 1)
        for (double& w : ref) w *= 0.5;
      xal::sandxyz_bits(half, m, F.data(), G.data(), P.data(), W.data());
      expect_close(W, ref, 1e-13);
    }
    // sandxyz gets P through a writable pointer, so a copy is passed and compared with P
    // afterwards: the call must leave it unchanged.
    Vec Pc = P, W(3 * ntri), ref = Wref;
    for (double& w : ref) w *= 0.5;
    xal::sandxyz(true, m, F.data(), G.data(), Pc.data(), W.data());
    expect_close(W, ref, 1e-13);
    EXPECT_EQ(Pc, P);
    // trimulsq: C = P Q as record 3 of unit 60.
    open60(n);
    Vec C(std::size_t(n) * n), back(C.size());
    // Only the x component of S is used, as P, with D0 as Q. The product of two symmetric matrices
    // is in general not symmetric, hence the full square.
    xal::trimulsq(3, n, S.data(), D0.data(), C.data());
    const Dense Cref = mul(from_packed(n, S.data()), S0);
    expect_close(C, Cref.a, 1e-13);
    // The record must hold the very doubles returned in C, so this comparison is exact.
    xal::slv_targets().rddirec(60, 3, n * n, back.data());
    EXPECT_EQ(back, C);
    xal::io::close(60, true);
  }
}

TEST_F(CphfKernels, Scaling) {
  // fock1scl on natb 2 (6 values per element), n 3: off-diagonal times
  // factor, diagonal times 2 factor.
  const int n = 3, ntri = 6, natb = 2;
  // The argument list of fock1scl has no function count, so the depot value is set to match ntri =
  // 6.
  xal::setival("ncf", n);
  const int itri[] = {0, 1, 3};
  Vec F = random(6 * ntri), F0 = F;
  xal::fock1scl(F.data(), ntri, natb, itri, 0.25);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= i; ++j)
      for (int p = 0; p < 6; ++p) {
        // The perturbation index runs fastest: element (3, 2) is packed position 3 + 2 - 1 = 4 and
        // holds values 24 to 29.
        const std::size_t e = std::size_t(itri[i - 1] + j - 1) * 6 + p;
        EXPECT_DOUBLE_EQ(F[e], (i == j ? 0.5 : 0.25) * F0[e]);
      }
  Vec a = {1, 2, 3}, b = {0.5, -1, 4};
  // The output overwrites the first operand here and the second one in vecdif below. The
  // difference gives back the starting a: 1.5 - 0.5 = 1, 1 + 1 = 2, 7 - 4 = 3.
  xal::vecsum(3, a.data(), b.data(), a.data());
  EXPECT_EQ(a, (Vec{1.5, 1, 7}));
  xal::vecdif(3, a.data(), b.data(), b.data());
  EXPECT_EQ(b, (Vec{1, 2, 3}));
}

TEST_F(CphfKernels, HessianBlocks) {
  for (int n : {1, 7}) {
    SCOPED_TRACE("n = " + std::to_string(n));
    const int ntri = n * (n + 1) / 2, natb = 3;
    open60(n);
    // Right-hand sides from record 2 (base 1), a decoy in record 1.
    std::vector<Vec> R(3 * natb + 1);
    // Component c of atom a (both from 0) is record 3a + c + 2, which is R[1 + 3a + c]. Reading
    // from record 1 by mistake would pick up the decoy and shift every block.
    for (int r = 1; r <= 3 * natb + 1; ++r) {
      R[r - 1] = random(std::size_t(n) * n);
      xal::slv_targets().wrdirec(60, r, n * n, R[r - 1].data());
    }
    const Vec D1 = random(3 * ntri * natb);
    // The flag 5 shows that any nonzero value, not just 1, takes an atom out.
    const int flags[] = {0, 5, 0};
    // H starts at 7.0, so the zeros expected between different atoms and for the flagged atom must
    // be written by hesstrac itself.
    Vec work(3 * std::size_t(n) * n), H(9 * natb * natb, 7.0);
    xal::hesstrac(1, flags, natb, n, ntri, D1.data(), work.data(), H.data());
    auto dot = [&](int a, int c1, int c2) {
      // D1 is expanded to a full square because the right-hand sides are not symmetric: both (i,
      // j) and (j, i) contribute, each with its own partner.
      const Dense P = from_packed(n, D1.data() + (a * 3 + c1) * ntri);
      const Vec& Q = R[1 + 3 * a + c2];
      double s = 0.0;
      for (std::size_t e = 0; e < P.a.size(); ++e) s += P.a[e] * Q[e];
      return s;
    };
    const int nh = 3 * natb;
    for (int a = 0; a < natb; ++a)
      for (int b = 0; b < natb; ++b)
        for (int c1 = 0; c1 < 3; ++c1)
          for (int c2 = 0; c2 < 3; ++c2) {
            double ref = 0.0;
            // Within an atom's block the mixed elements are the mean of the two orders, xy and yx,
            // which makes the block symmetric.
            if (a == b && flags[a] == 0)
              ref = c1 == c2 ? dot(a, c1, c1) : 0.5 * (dot(a, c1, c2) + dot(a, c2, c1));
            EXPECT_NEAR(H[(3 * a + c1) + std::size_t(3 * b + c2) * nh], ref, 1e-13 * (1 + std::abs(ref)));
          }
    // hessrsc with v(k + a) = 1/sqrt(m_a): the blocks over the masses only.
    const Vec masses = {9, 9, 2.0, 0.5, 4.0};
    const Vec v = {masses[0], masses[1], 1 / std::sqrt(2.0), 1 / std::sqrt(0.5), 0.5};
    Vec Hs = H;
    for (double& h : Hs) h += 1.0;  // off-block elements must stay as they are
    Vec Hin = Hs;
    xal::hessrsc(Hs.data(), v.data(), 2, natb);
    for (int a = 0; a < natb; ++a)
      for (int b = 0; b < natb; ++b)
        for (int c1 = 0; c1 < 3; ++c1)
          for (int c2 = 0; c2 < 3; ++c2) {
            const std::size_t e = (3 * a + c1) + std::size_t(3 * b + c2) * nh;
            EXPECT_NEAR(Hs[e], a == b ? Hin[e] / masses[2 + a] : Hin[e], 1e-14 * std::abs(Hin[e]));
          }
    xal::io::close(60, true);
  }
  // sqpkdot with n 1; HesSymFill keeps the upper triangle.
  const double p = 3.0, q = -2.0;
  EXPECT_EQ(xal::sqpkdot(&p, &q, 1), -6.0);
  Vec H = random(36), H0 = H;
  xal::HesSymFill(H.data(), 2);
  // H0 is random and not symmetric, so the comparison shows which triangle was the source of the
  // copy.
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) EXPECT_EQ(H[i + 6 * j], i <= j ? H0[i + 6 * j] : H0[j + 6 * i]);
}

TEST_F(CphfKernels, Screening) {
  // Shells {1}, {2, 3, 4}, {5} of five functions.
  const int ncs = 3, ncf = 5, ntri = 15;
  std::vector<int> inx(12 * ncs, 0);
  const int first[] = {1, 2, 5}, last[] = {1, 4, 5};
  // Each shell has 12 integers: index 10 holds the number of functions before it and index 9 its
  // last function, so shell {2, 3, 4} stores 1 and 4.
  for (int s = 0; s < ncs; ++s) {
    inx[12 * s + 10] = first[s] - 1;
    inx[12 * s + 9] = last[s];
  }
  // The extra last entry stays -1 unless fnshmap writes beyond ncf.
  std::vector<int> fnsh(ncf + 1, -1);
  xal::fnshmap(inx.data(), ncf, ncs, fnsh.data());
  EXPECT_EQ(fnsh, (std::vector<int>{1, 2, 2, 2, 3, -1}));
  auto open_direct = [&](int unit, const char* name, int words) {
    xal::io::OpenSpec spec;
    spec.form = xal::io::Form::Unformatted;
    spec.access = xal::io::Access::Direct;
    spec.reclen = std::int64_t(words) * 8;
    ASSERT_EQ(xal::io::open(unit, (dir / name).string(), spec), 0);
  };
  open_direct(65, "job.dcon1", 3 * ntri);
  open_direct(69, "job.screen", ncs * ncs);
  const int natb = 3;
  std::vector<Vec> rec(natb);
  for (int k = 0; k < natb; ++k) {
    rec[k] = random(3 * ntri);
    xal::slv_targets().wrdirec(65, k + 1, 3 * ntri, rec[k].data());
  }
  struct Case {
    const char* name;
    std::vector<int> flags;
  };
  // The flag count sets how many records are read, so the one-atom case uses record 1 alone. The
  // all-flagged case comes last, when record 2 still holds a nonzero table that must be
  // overwritten with zeros.
  const Case cases[] = {{"middle atom flagged", {0, 1, 0}},
                        {"one atom", {0}},
                        {"all flagged", {1, 1, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int nb = int(c.flags.size());
    Vec A(3 * nb * ntri), B(3 * nb * ntri);
    std::vector<int> work(ncf);
    xal::cphfscrn(A.data(), B.data(), inx.data(), work.data(), c.flags.data(), nb, ncs, ncf, ntri);
    Vec DM(ncs * ncs);
    xal::slv_targets().rddirec(69, 2, ncs * ncs, DM.data());
    Vec ref(ncs * ncs, 0.0);
    for (int k = 0; k < nb; ++k) {
      if (c.flags[k]) continue;
      for (int comp = 0; comp < 3; ++comp)
        for (int i = 1; i <= ncf; ++i)
          for (int j = 1; j <= i; ++j) {
            const int si = fnsh[i - 1] - 1, sj = fnsh[j - 1] - 1;
            const double v = std::abs(rec[k][comp * ntri + i * (i - 1) / 2 + j - 1]);
            ref[si + ncs * sj] = std::max(ref[si + ncs * sj], v);
            // Both mirror elements are kept equal throughout, so a plain copy of the new maximum
            // is enough.
            ref[sj + ncs * si] = ref[si + ncs * sj];
          }
    }
    // Maxima of absolute values involve no rounding, so the tables must agree exactly.
    EXPECT_EQ(DM, ref);
  }
}

TEST_F(CphfKernels, Compaction) {
  // Twelve perturbation values, three for each of 4 atoms, are stored together for each of the 10
  // packed elements.
  const int ncf = 4, ntri = 10, natb = 4, n3 = 12, nact = 2;
  const Vec M0 = random(std::size_t(ntri) * n3);
  // Atom 1 flagged, atom 4 active: positions 1 and 4 change places.
  const int iswap[] = {4, 0};
  Vec M = M0;
  xal::swapxyz(M.data(), iswap, natb, ncf, nact);
  for (int e = 0; e < ntri; ++e)
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(M[e * n3 + c], M0[e * n3 + 9 + c]);
      EXPECT_EQ(M[e * n3 + 9 + c], M0[e * n3 + c]);
      EXPECT_EQ(M[e * n3 + 3 + c], M0[e * n3 + 3 + c]);
      EXPECT_EQ(M[e * n3 + 6 + c], M0[e * n3 + 6 + c]);
    }
  xal::swapxyz(M.data(), iswap, natb, ncf, nact);
  EXPECT_EQ(M, M0);
  const Vec MB = random(M0.size());
  Vec dm(ncf), dmu(ncf);
  xal::d1rowmax(n3, nact, ncf, M0.data(), dm.data());
  xal::d1rowmaxu(n3, nact, ncf, M0.data(), MB.data(), dmu.data());
  for (int m = 0; m < ncf; ++m) {
    double r = 0.0, ru = 0.0;
    for (int k = 0; k < ncf; ++k) {
      // Row m of the symmetric matrix is gathered from the packed triangle: row 1 takes positions
      // 1, 2, 4 and 7.
      const int i = std::max(m, k), j = std::min(m, k), e = i * (i + 1) / 2 + j;
      // Only the first 3 * nact = 6 of the 12 values count, which is why swapxyz has to bring the
      // active atoms to the front first.
      for (int c = 0; c < 3 * nact; ++c) {
        r = std::max(r, std::abs(M0[e * n3 + c]));
        // The two-matrix form takes the larger of the two absolute values, not their sum.
        ru = std::max({ru, std::abs(M0[e * n3 + c]), std::abs(MB[e * n3 + c])});
      }
    }
    EXPECT_EQ(dm[m], r);
    EXPECT_EQ(dmu[m], ru);
  }
}

TEST_F(CphfKernels, Services) {
  const int before = xaltest::pool_requests();
  for (auto [r, s] : {std::pair{1, 5}, {5, 1}, {3, 7}, {4, 4}}) {
    Vec A = random(std::size_t(r) * s), T = A;
    xal::TrnsIP(T.data(), r, s);
    // The r x s array by columns becomes s x r in the same storage: for 3 x 7, element (1, 2)
    // moves from 1 + 2 * 3 = 7 to 2 + 1 * 7 = 9.
    for (int i = 0; i < r; ++i)
      for (int j = 0; j < s; ++j) EXPECT_EQ(T[j + std::size_t(i) * s], A[i + std::size_t(j) * r]);
  }
  EXPECT_EQ(xaltest::pool_requests(), before);
  // Row 8 of an 8 x 8 matrix: seven values, then one on a line of its own
  // after 7 blanks.
  Vec a(36);
  // Each value gives away its packed position, so a misplaced element shows in the text: row 8
  // starts at position 28 and runs from 28.5 to 35.5.
  for (int e = 0; e < 36; ++e) a[e] = 0.5 + e;
  xal::PrTriMat(a.data(), 8, 6, "dens1 x ");
  const std::string out = output();
  EXPECT_NE(out.find("                              ***dens1 x ***\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\n    1     0.5000000\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\n    8    28.5000000  29.5000000  30.5000000  31.5000000"
                     "  32.5000000  33.5000000  34.5000000\n         35.5000000\n"),
            std::string::npos)
      << out;
  // 201 is the smallest size above the limit, which pins down the boundary.
  Vec big(201 * 202 / 2, 0.0);
  xal::PrTriMat(big.data(), 201, 6, "big     ");
  EXPECT_NE(output().find(" it is not printed out for NCF= 201 > 200 "), std::string::npos)
      << output().substr(out.size());
}

}  // namespace
