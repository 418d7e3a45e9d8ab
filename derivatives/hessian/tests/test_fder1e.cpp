// One-electron derivative Fock terms, first-order overlap matrices and the
// one-electron dipole derivatives against five-point differences (h =
// 1e-4 bohr) of the matrices themselves (inton) with one atom moved:
// FderKin + FderVne of T + V (with a charged dummy centre), FderKin in a
// field and field gradient of T + sum F_k M_k, FderOvl of S, DipDer1E of
// -sum D0 mu; passes of atoms, the open-shell forms, the sum rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "derivatives/hessian/fder1e.h"
#include "derivatives/force/tests/d1test.h"
#include "framework/depot.h"
#include "framework/keys.h"
#include "integrals/deriv/forcopt.h"
#include "integrals/onel/inton.h"
#include "tests/support/xaltest.h"

namespace xal {
namespace {

using d1test::TBasis;
using d1test::nuclei;

// Fixture for comparing analytic derivatives with differences of the matrices. Setup runs after
// StateJob's own and then fills in the pool, thresholds and depot names that the integral routines
// need. The thresholds are kept tiny because a five-point difference divides by 12h = 1.2e-3,
// which magnifies small errors in the matrices.
class Fder1e : public xaltest::StateJob {
 protected:
  void SetUp() override {
    StateJob::SetUp();
    xaltest::alloc_pool(400000);
    setrval("ithr", 1e-14);
    FORCOPT.thr1 = 1e-16;
    // The job name and the scratch prefix differ on purpose: the dipole test at the end tells from
    // the name which of the two a file was written under.
    setchval(key::jobname, "fder");
    setchval(key::scrf, "scratch_fder");
  }
};

// The packed matrix of an operator: kind as inton's, the field sum when
// kind is -1.
std::vector<double> matrix(const TBasis& b, const std::vector<double>& nuc, int kind, int ncent,
                           const double* F = nullptr) {
  const std::size_t ntri = std::size_t(b.ncf) * (b.ncf + 1) / 2;
  std::vector<double> m(ntri, 0.0), t(ntri);
  // Kinds from 0 up go straight to inton: here 0 gives S and 1 gives T + V over ncent centres. F
  // is read only below this branch, so its null default is valid for these kinds alone; kind -1
  // needs nine values.
  if (kind >= 0) {
    inton(kind, ncent, m.data(), b.inx.data(), 0, 0, b.bas.data(), nuc.data(), b.ncs);
    return m;
  }
  inton(2, 0, m.data(), b.inx.data(), 0, 0, b.bas.data(), nuc.data(), b.ncs);
  // Directions belonging to F: x, y, z, then the second moments as a packed triangle xx, xy, yy,
  // xz, yz, zz. F[4], for example, multiplies the xy moment (kind 5, directions 1 and 2), while
  // F[2] multiplies the z dipole (kind 3).
  static constexpr int kDir[9][2] = {{1, 0}, {2, 0}, {3, 0}, {1, 1}, {1, 2}, {2, 2}, {1, 3}, {2, 3}, {3, 3}};
  for (int c = 0; c < 9; ++c) {
    if (F[c] == 0.0) continue;
    inton(c < 3 ? 3 : 5, 0, t.data(), b.inx.data(), kDir[c][0], kDir[c][1], b.bas.data(), nuc.data(), b.ncs);
    // The sum starts from T, already in m. The scratch t is not cleared between components, so
    // this relies on inton overwriting its output.
    for (std::size_t e = 0; e < ntri; ++e) m[e] += F[c] * t[e];
  }
  return m;
}

// d m / dX for every atom coordinate X: (3, na, ntri) as the pass buffer.
std::vector<double> fd(const TBasis& b, const std::vector<double>& nuc, int na,
                       const std::function<std::vector<double>(const TBasis&, const std::vector<double>&)>& f) {
  const std::size_t ntri = std::size_t(b.ncf) * (b.ncf + 1) / 2;
  std::vector<double> d(3 * na * ntri, 0.0);
  const double h = 1.0e-4;
  // Weights of (f(-2h) - 8 f(-h) + 8 f(h) - f(2h)) / 12h, paired with kSteps by index. For f(x) =
  // x the sum is -2 + 8 + 8 - 2 = 12 steps of h, giving slope 1; the error falls as h to the
  // fourth power.
  static constexpr double kW[4] = {1.0, -8.0, 8.0, -1.0};
  static constexpr int kSteps[4] = {-2, -1, 1, 2};
  for (int a = 1; a <= na; ++a)
    for (int x = 0; x < 3; ++x)
      for (int p = 0; p < 4; ++p) {
        // The basis functions and the nucleus have to move together, or part of the derivative of
        // V would be lost. A centre takes five words in nuc with its coordinates at 1 to 3, so y
        // of atom 2 is word 5 + 1 + 1 = 7.
        const TBasis m = d1test::moved_atom(b, a, x, kSteps[p] * h);
        std::vector<double> n = nuc;
        n[std::size_t(5 * (a - 1) + 1 + x)] += kSteps[p] * h;
        const auto v = f(m, n);
        for (std::size_t e = 0; e < ntri; ++e)
          d[std::size_t(x) + 3 * (std::size_t(a - 1) + std::size_t(na) * e)] += kW[p] * v[e] / (12.0 * h);
      }
  return d;
}

// Returns the largest absolute deviation and sets big to the largest element of b, so the
// reference belongs in second place. The loop runs over a's length; b must be at least as long.
double maxdiff(const std::vector<double>& a, const std::vector<double>& b, double& big) {
  double e = 0.0;
  big = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    e = std::max(e, std::abs(a[i] - b[i]));
    big = std::max(big, std::abs(b[i]));
  }
  return e;
}

TEST_F(Fder1e, AgainstDifferencesOfTheMatrices) {
  for (int basis = 0; basis < 2; ++basis) {
    // Water 6-31G* with Cartesian d; one shell of every type s..h with sp and
    // two-contraction s and p shells.
    const TBasis b = basis == 0 ? d1test::water_631gs(5) : d1test::every_type();
    SCOPED_TRACE(basis == 0 ? "water 6-31G*" : "every type");
    const int na = 3;
    const std::size_t ntri = std::size_t(b.ncf) * (b.ncf + 1) / 2, n = 3 * na * ntri;
    const std::vector<int> pos = {1, 2, 3};
    const double none[9] = {};
    // No component is zero, so matrix() skips none of its nine terms and each one enters the
    // comparison.
    const double field[9] = {1e-3, -2e-3, 1.5e-3, 2e-3, -1e-3, 1.5e-3, 0.5e-3, -2e-3, 1e-3};
    struct Row {
      const char* what;
      double err, big;
    };
    std::vector<Row> rows;
    for (int ndum : {0, 1}) {
      // The number of dummies is not among FderVne's arguments, so it is set in the depot before
      // the call. The reference counts the dummy through na + ndum centres, but only the na real
      // atoms are displaced.
      setival(key::ndum1, ndum);
      const auto nuc = nuclei(b, ndum == 1);
      std::vector<double> got(n, 0.0);
      FderKin(1, na, b.inx.data(), 0, 0, none, b.bas.data(), b.ncs, pos.data(), got.data());
      // Adds to what FderKin left in got; the reference is likewise the single matrix T + V.
      FderVne(na, 1, na, b.inx.data(), b.bas.data(), nuc.data(), b.ncs, pos.data(), got.data());
      const auto want = fd(b, nuc, na, [&](const TBasis& m, const std::vector<double>& x) {
        return matrix(m, x, 1, na + ndum);
      });
      double big = 0.0;
      const double e = maxdiff(got, want, big);
      rows.push_back({ndum ? "T + V with a charged dummy" : "T + V", e, big});
    }
    // Back to no dummies, since the loop above ends with one set and the remaining comparisons use
    // nuclei without it.
    setival(key::ndum1, 0);
    const auto nuc = nuclei(b, false);
    {
      std::vector<double> got(n, 0.0);
      FderKin(1, na, b.inx.data(), 1, 1, field, b.bas.data(), b.ncs, pos.data(), got.data());
      const auto want = fd(b, nuc, na, [&](const TBasis& m, const std::vector<double>& x) {
        return matrix(m, x, -1, 0, field);
      });
      double big = 0.0;
      const double e = maxdiff(got, want, big);
      rows.push_back({"T in a field and field gradient", e, big});
    }
    {
      std::vector<double> got(n, 0.0);
      FderOvl(1, na, b.inx.data(), b.bas.data(), b.ncs, pos.data(), got.data());
      const auto want = fd(b, nuc, na, [&](const TBasis& m, const std::vector<double>& x) {
        return matrix(m, x, 0, 0);
      });
      double big = 0.0;
      const double e = maxdiff(got, want, big);
      rows.push_back({"S", e, big});
    }
    for (const Row& r : rows) {
      // Relative for large matrices, absolute for small ones: a largest element of 50 allows 5e-8,
      // one of 0.2 still allows 1e-9.
      EXPECT_LE(r.err, 1.0e-9 * std::max(1.0, r.big)) << r.what << " largest " << r.big;
      std::printf("%s: against differences %.2g of %.3g\n", r.what, r.err, r.big);
    }
  }
}

// Passes, open shell, sum rule and the dipole derivatives.
TEST_F(Fder1e, PassesOpenShellAndDipoles) {
  const TBasis b = d1test::water_631gs(5);
  const int na = 3;
  setival(key::ndum1, 0);
  const std::size_t ntri = std::size_t(b.ncf) * (b.ncf + 1) / 2;
  const auto nuc = nuclei(b, false);
  const double none[9] = {};
  const std::vector<int> pos = {1, 2, 3};
  std::vector<double> all(3 * na * ntri, 0.0);
  FderKin(1, na, b.inx.data(), 0, 0, none, b.bas.data(), b.ncs, pos.data(), all.data());
  FderVne(na, 1, na, b.inx.data(), b.bas.data(), nuc.data(), b.ncs, pos.data(), all.data());
  // A pass of atoms 2..3 holds their slots of the whole; the open shell
  // adds the same to both buffers.
  std::vector<double> p23(6 * ntri, 0.0), fa(6 * ntri, 0.0), fb(6 * ntri, 0.0);
  FderKin(2, 3, b.inx.data(), 0, 0, none, b.bas.data(), b.ncs, pos.data(), p23.data());
  FderVne(na, 2, 3, b.inx.data(), b.bas.data(), nuc.data(), b.ncs, pos.data(), p23.data());
  FderKinU(2, 3, b.inx.data(), 0, 0, none, b.bas.data(), b.ncs, pos.data(), fa.data(), fb.data());
  FderVneU(na, 2, 3, b.inx.data(), b.bas.data(), nuc.data(), b.ncs, pos.data(), fa.data(), fb.data());
  double epass = 0.0, eopen = 0.0, esum = 0.0, big = 0.0;
  for (std::size_t e = 0; e < ntri; ++e)
    for (int x = 0; x < 3; ++x) {
      double s = 0.0;
      for (int a = 0; a < na; ++a) {
        const double v = all[std::size_t(x) + 3 * (std::size_t(a) + na * e)];
        s += v;
        big = std::max(big, std::abs(v));
        if (a > 0) {
          // The pass buffer has two atoms per element and starts at atom 2. For atom 3, y, element
          // 4, the whole buffer is read at 1 + 3(2 + 12) = 43 and the pass at 1 + 3(1 + 8) = 28.
          const std::size_t k = std::size_t(x) + 3 * (std::size_t(a - 1) + 2 * e);
          epass = std::max(epass, std::abs(p23[k] - v));
          eopen = std::max(eopen, std::abs(fa[k] - p23[k]) + std::abs(fb[k] - p23[k]));
        }
      }
      // Shifting all atoms together leaves T + V unchanged, so the atoms' derivatives cancel for
      // each element and direction. This holds only without a fixed outside centre or field, hence
      // ndum1 = 0 and the zero field above.
      esum = std::max(esum, std::abs(s));
    }
  EXPECT_LE(epass, 0.0 + 1e-15 * big);
  EXPECT_EQ(eopen, 0.0);
  EXPECT_LE(esum, 1e-10 * big);
  // DipDer1E against differences of -sum D mu, its sum rule (-N delta), its file.
  std::mt19937 rng(9);
  // D need not be a physical density: the dipole derivatives are linear in it, so the identities
  // hold for any symmetric matrix. The fixed seed makes runs repeatable.
  std::uniform_real_distribution<double> u(-0.3, 0.3);
  std::vector<double> D(ntri);
  for (double& x : D) x = u(rng);
  std::vector<double> P(9 * na);
  DipDer1E(na, b.inx.data(), b.bas.data(), b.ncs, D.data(), P.data());
  double err = 0.0, pbig = 0.0;
  for (int c = 1; c <= 3; ++c) {
    const auto d = fd(b, nuc, na, [&](const TBasis& m, const std::vector<double>& x) {
      std::vector<double> mu(ntri);
      // Only the integrals change with the displaced atom; D stays as it is, so no density
      // response enters the reference.
      inton(3, 0, mu.data(), m.inx.data(), c, 0, m.bas.data(), x.data(), m.ncs);
      double s = 0.0;
      for (int i = 1, e = 0; i <= b.ncf; ++i)
        for (int j = 1; j <= i; ++j, ++e) s += (i == j ? 1.0 : 2.0) * D[std::size_t(e)] * mu[std::size_t(e)];
      return std::vector<double>{-s};
    });
    for (int a = 0; a < na; ++a)
      for (int x = 0; x < 3; ++x) {
        const double want = d[std::size_t(x) + 3 * std::size_t(a)];
        err = std::max(err, std::abs(P[std::size_t(x) + 3 * (std::size_t(a) + na * (c - 1))] - want));
        pbig = std::max(pbig, std::abs(want));
      }
  }
  EXPECT_LE(err, 1.0e-9) << "largest " << pbig;
  std::vector<double> S(ntri);
  inton(0, 0, S.data(), b.inx.data(), 0, 0, b.bas.data(), nuc.data(), b.ncs);
  double N = 0.0;
  // N is the trace of D with S, off-diagonal elements counted twice because only one triangle is
  // stored. With a random D it can have either sign.
  for (int i = 1, e = 0; i <= b.ncf; ++i)
    for (int j = 1; j <= i; ++j, ++e) N += (i == j ? 1.0 : 2.0) * D[std::size_t(e)] * S[std::size_t(e)];
  for (int x = 0; x < 3; ++x)
    for (int c = 0; c < 3; ++c) {
      double s = 0.0;
      // Moving every atom by a unit along x adds S to the x dipole matrix and leaves y and z
      // alone. The sum over atoms is therefore -N for equal directions and zero otherwise.
      for (int a = 0; a < na; ++a) s += P[std::size_t(x) + 3 * (std::size_t(a) + na * c)];
      EXPECT_NEAR(s, x == c ? -N : 0.0, 1e-10) << x << " " << c;
    }
  // Under the scratch prefix, not beside the job's files.
  EXPECT_FALSE(std::filesystem::exists(dir / "fder.deriv_temp"));
  const std::string file = read_file("scratch_fder.deriv_temp");
  // One line for each atom coordinate, nine for water.
  EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 3 * na);
  char line[128];
  // The dipole component is the slowest index of P, with 3 * na = 9 words for each, so the first
  // line holds P[0], P[9] and P[18]: the x displacement of atom 1 for the three components.
  std::snprintf(line, sizeof line, "          %20.14f%20.14f%20.14f\n", P[0], P[3 * na], P[6 * na]);
  EXPECT_EQ(file.substr(0, std::string(line).size()), line);
}

}  // namespace
}  // namespace xal
