// The two-electron matrix of a density on the basis of a real job (the
// "scf" card replaced by the check), against J(D) - K(D)/2 from libint2's
// integrals.
//  Mp2Gmat.EqualsLibint  water 6-31G*: a made-up density without symmetry
//      (symmetry off) and the overlap as a totally symmetric density with
//      the molecule's symmetry, at 1e-11 of the largest element; the loose
//      threshold of the Z-vector iterations still within 1e-6
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/pool.h"
#include "integrals/onel/inton.h"
#include "jobfiles/matstore.h"
#include "integrals/onel/symimg.h"
#include "mp2/gradient/mp2gmat.h"
#include "tests/support/driver_run.h"
#include "tests/support/libint_ref.h"
#include "tests/support/xaltest.h"

namespace {

using Vec = std::vector<double>;
using Mp2Gmat = drvtest::ScfCardRun;

int tri(int i, int j) { return i >= j ? i * (i - 1) / 2 + j - 1 : j * (j - 1) / 2 + i - 1; }

TEST_F(Mp2Gmat, EqualsLibint) {
  const std::string deck =
      "geom=xal\n"
      "o  0.0  0.0    0.1173\n"
      "h  0.0  0.7572 -0.4692\n"
      "h  0.0 -0.7572 -0.4692\n"
      "basis=6-31g*\nscf\nstop\n";
  at_scf(deck, [&] {
    const int ncs = xal::getivalf("ncs"), ncf = xal::getivalf("ncf"), na = xal::getivalf("na");
    const int* inx = xal::pool_ints(xal::getivalf("ictr"), 12 * xal::PoolWord(ncs)).data();
    const double* bas = xal::bl(xal::getivalf("ibas"));
    int n = 0;
    const Vec eri = xaltest::ref_basis_eri(ncs, inx, bas, n);
    ASSERT_EQ(n, ncf);
    const std::size_t N = std::size_t(n), ntri = N * (N + 1) / 2;
    auto reference = [&](const Vec& d) {
      Vec g(ntri, 0.0);
      for (int a = 1; a <= n; ++a)
        for (int b = 1; b <= a; ++b) {
          double s = 0.0;
          for (int c = 1; c <= n; ++c)
            for (int e = 1; e <= n; ++e) {
              const double dce = d[std::size_t(tri(c, e))];
              auto v = [&](int p, int q, int r, int t) {
                return eri[((std::size_t(p - 1) * N + std::size_t(q - 1)) * N + std::size_t(r - 1)) * N + std::size_t(t - 1)];
              };
              s += dce * (v(a, b, c, e) - 0.5 * v(a, c, b, e));
            }
          g[std::size_t(tri(a, b))] = s;
        }
      return g;
    };
    Vec made_up(ntri), overlap(ntri);
    for (std::size_t k = 0; k < ntri; ++k) made_up[k] = 0.3 * std::sin(0.77 * double(k) + 0.1);
    xal::inton(0, na, overlap.data(), inx, 0, 0, bas, xal::bl(xal::getivalf("inuc")), ncs);
    struct Case {
      const char* name;
      const Vec* d;
      bool symmetry;
      double thr, tol;
    };
    const Case cases[] = {
        {"made-up density, symmetry off", &made_up, false, 1e-12, 1e-11},
        {"overlap, symmetry on", &overlap, true, 1e-12, 1e-11},
        {"loose threshold", &made_up, false, 1e-7, 1e-6},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      if (!c.symmetry) xal::symoff();
      EXPECT_EQ(xal::getivalf("nsym") > 0, c.symmetry);
      xal::mmark();
      xal::matmark();
      xal::matdef("DP", 's', ncf, ncf);
      xal::matfrom("DP", c.d->data(), std::int64_t(ntri));
      xal::matdef("Gmat", 's', ncf, ncf);
      xal::mp2gmat(ncf, 5, c.thr, "DP", "Gmat");
      const std::span<const double> got = xal::matview("Gmat");
      const Vec ref = reference(*c.d);
      double top = 0.0, err = 0.0;
      for (std::size_t k = 0; k < ntri; ++k) {
        top = std::max(top, std::abs(ref[k]));
        err = std::max(err, std::abs(got[k] - ref[k]));
      }
      EXPECT_GT(top, 0.1);
      EXPECT_LE(err, c.tol * top);
      xal::matremark();
      xal::relmark();
      if (!c.symmetry) xal::symon();
    }
  });
}

}  // namespace
