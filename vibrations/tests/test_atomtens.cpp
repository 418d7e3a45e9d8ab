// Atomic axial tensors, per-atom tensor completion and the first-order Fock
// build.
//   AATNucl    the closed form; an atom at the origin gives zero
//   VcdAAT     its five terms on a small basis against plain products of
//              the integrals (vcdint12, vcdints) and coefficients, with
//              "nogiao" 0 and 1; the prints by "printh"
//   SymAtT33   the identity adds every unique block transposed; the first
//              unique atom wins an image; atoms never reached stay; a mirror
//   Fock1Sym3  with a test double of the "cph2" target: what it is handed,
//              the scale rule, zero densities give zero, the symmetrisation
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "derivatives/cphf/cphfsvc.h"
#include "derivatives/cphf/nmrfiles.h"
#include "derivatives/force/tests/d1test.h"
#include "derivatives/force/vcdint.h"
#include "framework/depot.h"
#include "framework/pool.h"
#include "framework/slv_targets.h"
#include "framework/units.h"
#include "integrals/setup/intbook.h"
#include "integrals/setup/settings.h"
#include "jobfiles/tapes.h"
#include "tests/support/xaltest.h"
#include "vibrations/atomtens.h"

namespace {

using Vec = std::vector<double>;

Vec randoms(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Vec v(n);
  for (double& x : v) x = u(rng);
  return v;
}

TEST(AATNucl, ClosedForm) {
  const double nuc[10] = {1, 0, 0, 0, 0, 8.0, 0.3, -0.5, 1.2, 0};
  double N[9];
  xal::AATNucl(nuc, 1, N);
  for (double v : N) EXPECT_EQ(v, 0.0);
  xal::AATNucl(nuc, 2, N);
  const double q = 2.0, x = 0.3, y = -0.5, z = 1.2;  // Q/4 = 2
  const double want[9] = {0, q * z, -q * y, -q * z, 0, q * x, q * y, -q * x, 0};
  for (int k = 0; k < 9; ++k) EXPECT_DOUBLE_EQ(N[k], want[k]) << k;
}

// A small basis (s and p shells on two atoms) in the pool with the store's
// keys, and the arrays of the response code.
class AtomTensors : public xaltest::FreshJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    xaltest::alloc_pool(400000);
    bs.add(1, 1, {0.1, -0.2, 0.3}, {3.0, 0.6}, {{0.6, 0.5}});
    bs.add(2, 1, {0.1, -0.2, 0.3}, {1.1}, {{1.0}});
    bs.add(1, 2, {1.0, 0.4, -0.8}, {2.0, 0.4}, {{0.5, 0.7}});
    bs.add(2, 2, {1.0, 0.4, -0.8}, {0.8}, {{1.0}});
    n = bs.ncf;
    int ictr = 0, ibas = 0, inuc = 0;
    xal::getmem4(12 * bs.ncs, ictr);
    std::copy(bs.inx.begin(), bs.inx.end(), xal::pool_start_ints(ictr, 12 * bs.ncs).begin());
    xal::getmem(13 * bs.nprim, ibas);
    std::copy(bs.bas.begin(), bs.bas.end(), xal::bl(ibas));
    xal::getmem(10, inuc);
    const double nuc[10] = {8.0, 0.1, -0.2, 0.3, 0, 1.0, 1.0, 0.4, -0.8, 0};
    std::copy(nuc, nuc + 10, xal::bl(inuc));
    xal::setival("ictr", ictr);
    xal::setival("ibas", ibas);
    xal::setival("inuc", inuc);
    xal::setival("na", 2);
    xal::setival("ncs", bs.ncs);
    xal::setival("ncf", n);
    xal::setival("nsh", bs.nprim);
    xal::setival("printh", 0);
  }
  double* put(const char* key, const Vec& v) {
    int idx = 0;
    xal::getmem(xal::PoolWord(v.size()), idx);
    std::copy(v.begin(), v.end(), xal::bl(idx));
    xal::setival(key, idx);
    return xal::bl(idx);
  }
  d1test::TBasis bs;
  int n = 0;
};

TEST_F(AtomTensors, VcdAATTermsAgainstPlainProducts) {
  const int nocc = 2, ntri = n * (n + 1) / 2;
  const std::size_t no = std::size_t(n) * nocc, nn = std::size_t(n) * n;
  const Vec S = randoms(std::size_t(ntri), 1), P = randoms(std::size_t(ntri), 2), C = randoms(nn, 3);
  put("lsmat", S);
  put("ldensi", P);
  put("lvec", C);
  // Displacement coefficients of atoms 1 and 2 (records 1, 2 with offset 0)
  // and the field coefficients on tape 2.
  std::vector<Vec> C1a = {randoms(3 * no, 4), randoms(3 * no, 5)};
  const Vec C1m = randoms(3 * no, 6);
  xal::io::OpenSpec da;
  da.form = xal::io::Form::Unformatted;
  da.access = xal::io::Access::Direct;
  da.reclen = 8 * std::int64_t(3 * no);
  ASSERT_EQ(xal::io::open(79, "job.pcoef", da), 0);
  for (int a = 0; a < 2; ++a) xal::slv_targets().wrdirec(79, a + 1, int(3 * no), C1a[std::size_t(a)].data());
  xal::io::OpenSpec tp;
  tp.form = xal::io::Form::Unformatted;
  for (int u = 11; u <= 16; ++u) ASSERT_EQ(xal::io::open(u, "tape." + std::to_string(u), tp), 0);
  xal::tapeinit();
  xal::WRI(C1m.data(), int(3 * no), 2, 0, "c1_magn");
  int buffer = 0;
  xal::getmem(3 * xal::PoolWord(nn), buffer);

  // Plain products.
  Vec Ssq(nn);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) Ssq[std::size_t(j * n + i)] = S[std::size_t(std::max(i, j) * (std::max(i, j) + 1) / 2 + std::min(i, j))];
  auto prod = [&](const double* A, const double* B) {  // (n x n) (n x nocc)
    Vec r(no, 0.0);
    for (int c = 0; c < nocc; ++c)
      for (int i = 0; i < n; ++i)
        for (int k = 0; k < n; ++k) r[std::size_t(c * n + i)] += A[std::size_t(k * n + i)] * B[std::size_t(c * n + k)];
    return r;
  };
  auto sum = [&](const double* A, const Vec& B, double f) {
    double s = 0.0;
    for (std::size_t k = 0; k < no; ++k) s += f * A[k] * B[k];
    return s;
  };
  const int ncs = bs.ncs;
  Vec M(3 * nn), Nm(3 * nn);
  xal::vcdint12(2, bs.inx.data(), bs.bas.data(), nullptr, ncs, n, 2, 0, M.data());
  for (int nogiao : {0, 1}) {
    SCOPED_TRACE(nogiao);
    xal::setival("nogiao", nogiao);
    int na = 2;
    Vec T(18, 99.0);
    const int slots[2] = {1, 2};
    xal::VcdAAT(na, 1, 2, 0, n, nocc, 0, slots, buffer, T.data());
    EXPECT_EQ(na, 2);
    for (int A = 1; A <= 2; ++A) {
      xal::vcdint12(2, bs.inx.data(), bs.bas.data(), nullptr, ncs, n, 1, A, Nm.data());
      double cc[9];
      xal::vcdints(2, bs.inx.data(), bs.bas.data(), nullptr, ncs, n, 0, P.data(), A, cc);
      double nucl[9];
      xal::AATNucl(xal::bl(xal::getivalf("inuc")), A, nucl);
      const Vec& Ca = C1a[std::size_t(A - 1)];
      for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) {
          double want = sum(Ca.data() + a * no, prod(Ssq.data(), C1m.data() + b * no), 1.0);
          want += sum(C.data(), prod(Nm.data() + a * nn, C1m.data() + b * no), 1.0);
          want += nucl[b + 3 * a];
          if (nogiao == 0) {
            want += sum(Ca.data() + a * no, prod(M.data() + b * nn, C.data()), -2.0);
            want += cc[b + 3 * a];
          }
          EXPECT_NEAR(T[std::size_t(9 * (A - 1) + b + 3 * a)], want, 1e-12) << A << " " << a << " " << b;
        }
    }
  }
  EXPECT_EQ(output(), "");  // printh 0
  xal::setival("printh", 2);
  int na = 2;
  Vec T(18);
  const int slots[2] = {2, 1};
  xal::VcdAAT(na, 1, 1, 0, n, nocc, 0, slots, buffer, T.data());
  const std::string o = output();
  for (const char* label : {"CmCx  2\n", "CmC  2\n", "nucl  2\n", "Atomic Axial Tensor for atom  2\n"})
    EXPECT_NE(o.find(label), std::string::npos) << label;
  EXPECT_EQ(o.find("CCx"), std::string::npos);  // nogiao 1
}

TEST(SymAtT33, Table) {
  // Three atoms; operations E and a mirror z = 0 that swaps atoms 2 and 3.
  const double R[18] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0, -1};
  const int images[6] = {1, 2, 3, 1, 3, 2};
  const Vec T = randoms(27, 7);  // T(9, 3)
  auto block = [&](int i, int r, int c) { return T[std::size_t(c * 9 + 3 * (i - 1) + r)]; };
  struct Case {
    const char* name;
    int ntrans;
    std::vector<int> unique;
  } cases[] = {{"identity only", 1, {1, 1, 0}}, {"mirror", 2, {1, 1, 0}}, {"both unique", 2, {1, 1, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Vec Out(27, 0.5);
    int done[3];
    xal::SymAtT33(3, c.ntrans, c.unique.data(), images, R, T.data(), Out.data(), done);
    const double s[3] = {1, 1, -1};
    for (int r = 0; r < 3; ++r)
      for (int q = 0; q < 3; ++q) {
        // Atoms 1 and 2 get their own blocks transposed.
        EXPECT_DOUBLE_EQ(Out[std::size_t(r + 3 * q)], 0.5 + block(1, q, r));
        EXPECT_DOUBLE_EQ(Out[std::size_t(9 + r + 3 * q)], 0.5 + block(2, q, r));
        // Atom 3: untouched with the identity alone; with the mirror the
        // image of atom 2 (R T_2^T R), which comes before atom 3's own.
        const double want3 = c.ntrans == 1 ? 0.5 : 0.5 + s[r] * s[q] * block(2, q, r);
        EXPECT_DOUBLE_EQ(Out[std::size_t(18 + r + 3 * q)], want3);
      }
  }
}

// The "cph2" target double: records its block; F += 2 D.
xal::Cph2drvArgs g_args;
Vec g_dm;
int g_calls = 0;
void fake_cph2(xal::Cph2drvArgs& a) {
  g_args = a;
  ++g_calls;
  const int ncs = xal::getivalf("ncs");
  g_dm.assign(a.DM, a.DM + 2 * std::size_t(ncs) * ncs);
  for (int k = 0; k < 3 * a.ntri; ++k) a.F[k] += 2.0 * a.D[k];
}

TEST_F(AtomTensors, Fock1Sym3) {
  const int ntri = n * (n + 1) / 2, ncs = bs.ncs;
  xal::setchval("scrf", (dir / "job").string());
  xal::setival("gran", 7);
  xal::setival("nsym", 0);
  xal::nmropen(0);
  const Vec screen = randoms(std::size_t(ncs) * ncs, 8);
  xal::slv_targets().wrdirec(69, 1, ncs * ncs, screen.data());
  int itri = 0;
  xal::getmem4(n, itri);
  int* t = xal::pool_start_ints(itri, n).data();
  for (int i = 1; i <= n; ++i) t[i - 1] = i * (i - 1) / 2;
  xal::twelcom.itrioff = itri;
  xal::slv_targets().cph2drv = fake_cph2;
  const int* inx = xal::pool_ints(xal::getivalf("ictr"), 12 * ncs).data();
  const Vec D = randoms(3 * std::size_t(ntri), 9);
  int labels[4] = {};
  struct Case {
    int flag;
    double xfac, factor;
  } cases[] = {{1, 0.25, 0.25 * 1e-10}, {0, 0.25, 1e-10}, {1, 0.0, 1e-10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flag);
    Vec F(3 * std::size_t(ntri), 7.0);
    g_calls = 0;
    const int before = xaltest::pool_requests();
    xal::Fock1Sym3(c.flag, c.xfac, 12, xal::bl(), inx, ntri, 1e-10, 5, D.data(), F.data(), labels);
    EXPECT_EQ(xaltest::pool_requests(), before);
    ASSERT_EQ(g_calls, 1);
    EXPECT_EQ(g_args.nsblk, 12);
    EXPECT_EQ(g_args.ntri, ntri);
    EXPECT_EQ(g_args.thrC, 1e-10);
    EXPECT_EQ(g_args.D, D.data());
    EXPECT_EQ(g_args.F, F.data());
    EXPECT_EQ(g_args.labels, labels);
    EXPECT_EQ(g_args.first, 0);
    EXPECT_EQ(g_args.count, 7);
    EXPECT_EQ(g_args.inx, inx);
    // The buffer: the shell-pair maxima of max |D_k|, then record 1 of 69.
    Vec mx(static_cast<std::size_t>(ntri)), want(std::size_t(ncs) * ncs);
    xal::absmax3(D.data(), ntri, mx.data());
    std::vector<int> w(static_cast<std::size_t>(n));
    xal::shdenmax(inx, n, ncs, mx.data(), want.data(), w.data());
    for (std::size_t k = 0; k < want.size(); ++k) {
      EXPECT_EQ(g_dm[k], want[k]);
      EXPECT_EQ(g_dm[want.size() + k], screen[k]);
    }
    // F = 2 D scaled: diagonal by the factor, the rest by half of it.
    for (int k = 0; k < 3; ++k)
      for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= i; ++j) {
          const std::size_t p = std::size_t(k) * ntri + std::size_t(i) * (i - 1) / 2 + j - 1;
          EXPECT_NEAR(F[p], 2.0 * D[p] * (i == j ? c.factor : 0.5 * c.factor), 1e-25);
        }
  }
  // With symmetry: one generator (inversion, code 7) mapping every function
  // onto itself doubles every element (its own image with sign +1).
  {
    int ifp = 0, isyo = 0;
    xal::getmem4(7 * n, ifp);
    xal::getmem4(7, isyo);
    for (int p = 1; p <= n; ++p) xal::iputat(xal::bl(ifp), 1 + 7 * (p - 1), p);
    xal::iputat(xal::bl(isyo), 1, 7);
    xal::setival("SymFunPr", ifp);
    xal::setival("nsyo", isyo);
    xal::setival("ngener", 1);
    xal::setival("nsym", 1);
    Vec F(3 * std::size_t(ntri)), G(3 * std::size_t(ntri));
    xal::Fock1Sym3(0, 0.0, 12, xal::bl(), inx, ntri, 1e-10, 5, D.data(), F.data(), labels);
    xal::setival("nsym", 0);
    xal::Fock1Sym3(0, 0.0, 12, xal::bl(), inx, ntri, 1e-10, 5, D.data(), G.data(), labels);
    for (std::size_t k = 0; k < F.size(); ++k) EXPECT_DOUBLE_EQ(F[k], 2.0 * G[k]);
  }
  // Zero densities give zero.
  const Vec Z(3 * std::size_t(ntri), 0.0);
  Vec F(3 * std::size_t(ntri), 7.0);
  xal::Fock1Sym3(1, 0.5, 12, xal::bl(), inx, ntri, 1e-10, 5, Z.data(), F.data(), labels);
  for (double v : F) EXPECT_EQ(v, 0.0);
  xal::nmrclose();
}

}  // namespace
