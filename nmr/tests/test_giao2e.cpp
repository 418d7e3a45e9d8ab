// giao2e: the two-electron part of the first-order Fock matrices.
//  Giao2e.DenseReference  G_u against the dense sum over libint2 integrals
//      with a raised second shell (T(mn|ls) = <mn|[(A_m - A_n) x r1]_u|ls>,
//      r1 = (r1 - A_n) + A_n): G_u(m, n) = sum D(l, s) [T(mn|ls) -
//      f (T(ml|sn) + T(sn|ml))], f = 1/2 for Hartree-Fock, 0.1 for a
//      hybrid with c_x = 0.2, 0 for a pure functional; a random symmetric
//      density, a C1 molecule with s, p, spherical d and Cartesian f
//      shells; zero diagonals; both routes; the pool balanced
//  Giao2e.ExchangeRules   giao_exchange by functional id and c_x
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "framework/pool.h"
#include "integrals/setup/settings.h"
#include "integrals/setup/twotask.h"
#include "nmr/giao2e.h"
#include "tests/support/blockfix.h"
#include "tests/support/gauss_ref.h"
#include "tests/support/libint_ref.h"
#include "tests/support/sphref.h"
#include "tests/support/xaltest.h"

namespace {

using xaltest::ShellSpec;
using Centres = std::vector<std::array<double, 3>>;

// The centres are 0-based here, while the second number of each shell below counts them from 1.
// They share no coordinate plane or line through the origin, so no cross product A x B in the
// reference drops out by symmetry.
const Centres kCentres = {{0.1, -0.2, 0.3}, {1.2, 0.9, -0.4}, {-0.8, 1.5, 0.6}};
// Shells in rising angular code (the blocking's order): s, p, spherical d,
// Cartesian f.
const std::vector<ShellSpec> kShells = {
    {1, 1, {5.1, 1.2}, {{0.4, 0.7}}}, {1, 2, {2.2, 0.5}, {{0.5, 0.6}}}, {1, 3, {1.6}, {{1.0}}},
    {2, 1, {1.4}, {{1.0}}},           {2, 3, {0.7, 2.4}, {{0.6, 0.3}}}, {4, 2, {0.8}, {{1.0}}},
    {7, 1, {0.9}, {{1.0}}}};

// Shell types count from 1, so type 1 (s) reads entry 0 of the table.
int lof(int type) { return xal::kShellL[std::size_t(type - 1)]; }

// T_u(mn|ls) of every ordered function quadruple: [((u n + m) n + n') ...]
// as T[u][((m ncf + n) ncf + l) ncf + s] (0-based functions).
std::array<std::vector<double>, 3> bra_terms(const std::vector<int>& first, int ncf) {
  // The shells give 3 s, 6 p, 5 spherical d and 10 Cartesian f functions, so N = 24 and each
  // component holds 24^4 = 331776 values.
  const std::size_t N = std::size_t(ncf);
  std::array<std::vector<double>, 3> T;
  for (auto& t : T) t.assign(N * N * N * N, 0.0);
  const int ns = int(kShells.size());
  // All ordered quadruples are computed without permutational shortcuts: swapping the first two
  // functions changes the sign of A_m - A_n, so the usual eightfold symmetry of the integrals does
  // not hold for T.
  for (int P = 0; P < ns; ++P)
    for (int Q = 0; Q < ns; ++Q)
      for (int R = 0; R < ns; ++R)
        for (int S = 0; S < ns; ++S) {
          const int sh[4] = {P, Q, R, S};
          xaltest::RefShell r[4];
          int type[4], nc[4], nf[4];
          for (int k = 0; k < 4; ++k) {
            const ShellSpec& s = kShells[std::size_t(sh[k])];
            type[k] = s.type;
            nc[k] = xaltest::ncart(lof(s.type));
            nf[k] = xaltest::nfun(s.type);
            r[k] = {lof(s.type), s.exps, s.coef[0], kCentres[std::size_t(s.centre - 1)]};
          }
          const std::vector<double> I0 = xaltest::ref_eri(r[0], r[1], r[2], r[3]);
          // Only l changes; exponents and coefficients stay, so the raised shell is the same
          // contraction with one more power of r1 - A_n.
          xaltest::RefShell up = r[1];
          up.l += 1;
          const std::vector<double> I1 = xaltest::ref_eri(r[0], up, r[2], r[3]);
          const auto lo = xaltest::cart_powers(r[1].l), hi = xaltest::cart_powers(r[1].l + 1);
          const auto& A = r[0].c;
          const auto& B = r[1].c;
          const double Rv[3] = {A[0] - B[0], A[1] - B[1], A[2] - B[2]};
          // (A - B) x r1 splits into (A - B) x (r1 - B) + (A - B) x B, and the last term is A x B
          // because B x B = 0. It multiplies the unraised integrals.
          const double X[3] = {A[1] * B[2] - A[2] * B[1], A[2] * B[0] - A[0] * B[2],
                               A[0] * B[1] - A[1] * B[0]};
          const std::size_t inner = std::size_t(nc[2] * nc[3]);
          for (int u = 0; u < 3; ++u) {
            std::vector<double> c(I0.size());
            const int v = (u + 1) % 3, w = (u + 2) % 3;
            for (std::size_t x = 0; x < I0.size(); ++x) {
              // Undoes the row-major index x = (a nb + b) inner + low. With a d second shell (nb =
              // 6) and inner = 3, x = 25 gives low = 1, b = 8 % 6 = 2 and a = 8 / 6 = 1.
              const std::size_t low = x % inner, b = x / inner % lo.size(), a = x / inner / lo.size();
              auto raised = [&](int d) {
                std::array<int, 3> p = lo[b];
                ++p[std::size_t(d)];
                // The raised component is looked up by its powers, so the order of the Cartesian
                // components in the higher shell need not be assumed.
                const std::size_t bi = std::size_t(std::find(hi.begin(), hi.end(), p) - hi.begin());
                return I1[(a * hi.size() + bi) * inner + low];
              };
              c[x] = X[u] * I0[x] + Rv[v] * raised(w) - Rv[w] * raised(v);
            }
            int n[4] = {nc[0], nc[1], nc[2], nc[3]};
            // The spherical transformation has to wait until here, since raising works on
            // Cartesian powers. Afterwards c runs over nf functions per shell, not nc, as the
            // loops below expect.
            c = xaltest::sph_apply(c, type, n);
            std::size_t x = 0;
            for (int i = 0; i < nf[0]; ++i)
              for (int j = 0; j < nf[1]; ++j)
                for (int k = 0; k < nf[2]; ++k)
                  for (int l = 0; l < nf[3]; ++l, ++x) {
                    const std::size_t m = std::size_t(first[std::size_t(P)] + i),
                                      nn = std::size_t(first[std::size_t(Q)] + j),
                                      ll = std::size_t(first[std::size_t(R)] + k),
                                      ss = std::size_t(first[std::size_t(S)] + l);
                    T[std::size_t(u)][((m * N + nn) * N + ll) * N + ss] = c[x];
                  }
          }
        }
  return T;
}

class Giao2e : public xaltest::TaskJob {};

TEST_F(Giao2e, DenseReference) {
  xaltest::alloc_pool(2000000);
  xaltest::BlockBasis b = xaltest::make_block_basis(kCentres, kShells);
  const int ictr = xaltest::store_task_basis(b, int(kCentres.size()));
  (void)ictr;
  const int ncs = int(kShells.size());
  std::vector<int> first(static_cast<std::size_t>(ncs));
  // Entry 10 of a shell's 12 serves as the 0-based index of its first function; entry 9 of the
  // last shell gives the total function count.
  for (int s = 0; s < ncs; ++s) first[std::size_t(s)] = b.inx[std::size_t(12 * s + 10)];
  const int ncf = b.inx[std::size_t(12 * (ncs - 1) + 9)];
  const int ntri = ncf * (ncf + 1) / 2;
  const std::size_t N = std::size_t(ncf);
  const auto T = bra_terms(first, ncf);
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> D(static_cast<std::size_t>(ntri)), Dsq(N * N);
  for (int p = 1; p <= ncf; ++p)
    for (int q = 1; q <= p; ++q) {
      const double x = u(rng);
      // Packed lower triangle with 1-based p >= q: p = 3, q = 2 goes to 3 + 2 - 1 = 4. The full
      // square gets the same value in both halves, so off-diagonal elements are not doubled in
      // either form.
      D[std::size_t(p * (p - 1) / 2 + q - 1)] = x;
      Dsq[std::size_t(p - 1) * N + std::size_t(q - 1)] = Dsq[std::size_t(q - 1) * N + std::size_t(p - 1)] = x;
    }
  auto t = [&](int c, std::size_t m, std::size_t n, std::size_t l, std::size_t s) {
    return T[std::size_t(c)][((m * N + n) * N + l) * N + s];
  };
  const double thr = 1.0e-14;
  const struct {
    const char* what;
    int idft;
    double cx, f;
  } cases[] = {{"Hartree-Fock", 0, 0.0, 0.5}, {"hybrid", 5, 0.2, 0.1}, {"pure", 2, 0.0, 0.0}};
  for (int route : {1, 2})
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " route " + std::to_string(route));
      // Set up again for every case with the current route, and before nbl4 is read below.
      xal::twoinits(1900000, 0, 1, 1, route, 0, 0, thr, 91, 2, 0);
      // Ones bound every |D|, as the density is drawn from -1 to 1. F starts at zero for each
      // case, so no result carries over.
      std::vector<double> dsmax(2 * std::size_t(ncs) * ncs, 1.0), F(3 * std::size_t(ntri), 0.0);
      std::vector<int> labels(200000);
      xal::Giao2eArgs a;
      a.idft = c.idft;
      a.cx = c.cx;
      a.nsuper = xal::twelcom.nbl4;
      a.inx = b.inx.data();
      a.ntri = ntri;
      a.thr = thr;
      a.dsmax = dsmax.data();
      a.den = D.data();
      a.fock1 = F.data();
      a.labels = labels.data();
      const int req = xaltest::pool_requests();
      xal::giao2e(a, 0, 0);
      EXPECT_EQ(xaltest::pool_requests(), req);
      double err = 0.0, big = 0.0;
      for (int cc = 0; cc < 3; ++cc)
        for (std::size_t m = 0; m < N; ++m)
          for (std::size_t n = 0; n <= m; ++n) {
            double g = 0.0;
            // On the diagonal g stays zero without summing: the Coulomb term has A_m - A_m = 0,
            // and the two exchange terms cancel over l and s because D is symmetric.
            if (m != n)
              for (std::size_t l = 0; l < N; ++l)
                for (std::size_t s = 0; s < N; ++s)
                  g += Dsq[l * N + s] *
                       (t(cc, m, n, l, s) - c.f * (t(cc, m, l, s, n) + t(cc, s, n, m, l)));
            // The matrix comes back in units of the threshold, hence the factor thr. The 0-based
            // packing matches that of D: m = 2, n = 1 is again element 4.
            const double got = F[std::size_t(cc) * std::size_t(ntri) + m * (m + 1) / 2 + n] * thr;
            // Exact comparison: diagonals must be true zeros, not merely small.
            if (m == n) EXPECT_EQ(got, 0.0);
            err = std::max(err, std::abs(got - g));
            big = std::max(big, std::abs(g));
          }
      // Guards the relative test below, which would say little if the reference itself were close
      // to zero.
      EXPECT_GT(big, 0.1);
      EXPECT_LE(err, 1e-9 * big) << "largest " << big;
      std::printf("%s route %d: largest |G| %.4g, error %.3g of it\n", c.what, route, big, err / big);
    }
}

// The table fixes which input decides: id 0 gives f = 0.5 even with c_x = 0.3, id 4 gives c_x / 2
// = 0.1, and id -1 uses c_x only to switch exchange on, with f = 0.5 for c_x = 0.25.
TEST(GiaoExchangeRules, ByFunctional) {
  const struct {
    int idft;
    double cx;
    bool on;
    double f;
  } cases[] = {{0, 0.0, true, 0.5}, {0, 0.3, true, 0.5}, {4, 0.2, true, 0.1},
               {2, 0.0, false, 0.0}, {-1, 0.25, true, 0.5}, {-1, 0.0, false, 0.5}};
  for (const auto& c : cases) {
    const xal::GiaoExchange x = xal::giao_exchange(c.idft, c.cx);
    EXPECT_EQ(x.on, c.on) << c.idft << " " << c.cx;
    // The factor is compared only when exchange is on, so the f listed in the two rows with it off
    // is never checked.
    if (x.on) EXPECT_EQ(x.f, c.f) << c.idft << " " << c.cx;
  }
}

}  // namespace
