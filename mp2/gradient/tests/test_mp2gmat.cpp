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
#include "framework/units.h"
#include "mp2/gradient/mp2cphf.h"
#include "mp2/gradient/mp2gmat.h"
#include "tests/support/driver_run.h"
#include "tests/support/libint_ref.h"
#include "tests/support/xaltest.h"

namespace {

using Vec = std::vector<double>;
using Mp2Gmat = drvtest::ScfCardRun;

// Zero-based position in a packed lower triangle of the 1-based pair (i, j), in either order:
// tri(3, 2) and tri(2, 3) both give 3 * 2 / 2 + 2 - 1 = 4.
int tri(int i, int j) { return i >= j ? i * (i - 1) / 2 + j - 1 : j * (j - 1) / 2 + i - 1; }

TEST_F(Mp2Gmat, EqualsLibint) {
  const std::string deck =
      "geom=xal\n"
      "o  0.0  0.0    0.1173\n"
      "h  0.0  0.7572 -0.4692\n"
      "h  0.0 -0.7572 -0.4692\n"
      "basis=6-31g*\nscf\nstop\n";
  // The body runs inside the job at its scf card, where the basis of the deck is set up and the
  // depot can supply its sizes and pool addresses.
  at_scf(deck, [&] {
    const int ncs = xal::getivalf("ncs"), ncf = xal::getivalf("ncf"), na = xal::getivalf("na");
    const int* inx = xal::pool_ints(xal::getivalf("ictr"), 12 * xal::PoolWord(ncs)).data();
    const double* bas = xal::bl(xal::getivalf("ibas"));
    int n = 0;
    const Vec eri = xaltest::ref_basis_eri(ncs, inx, bas, n);
    // The reference integrals must count the same functions as the job, since the packed matrices
    // are compared element by element below.
    ASSERT_EQ(n, ncf);
    const std::size_t N = std::size_t(n), ntri = N * (N + 1) / 2;
    auto reference = [&](const Vec& d) {
      Vec g(ntri, 0.0);
      for (int a = 1; a <= n; ++a)
        for (int b = 1; b <= a; ++b) {
          double s = 0.0;
          // c and e run over the full square, so off-diagonal density elements need no factor 2;
          // tri supplies the same value for both orders.
          for (int c = 1; c <= n; ++c)
            for (int e = 1; e <= n; ++e) {
              const double dce = d[std::size_t(tri(c, e))];
              auto v = [&](int p, int q, int r, int t) {
                // The integrals are a full four-index table with the last index running fastest,
                // and v(p, q, r, t) is (pq|rt). Coulomb therefore takes (ab|ce) and exchange
                // (ac|be).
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
      // The made-up density lacks the symmetry of the molecule, so a build that used symmetry
      // would not match the plain sum. symon at the end of the case restores it for the overlap
      // case, which needs it on.
      if (!c.symmetry) xal::symoff();
      EXPECT_EQ(xal::getivalf("nsym") > 0, c.symmetry);
      // Both marks are taken before the case defines its matrices and released in reverse order,
      // so DP and Gmat can be defined anew in the next case.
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
      // The tolerance is relative to top, so the reference must be clearly nonzero for the bound
      // to mean something.
      EXPECT_GT(top, 0.1);
      EXPECT_LE(err, c.tol * top);
      xal::matremark();
      xal::relmark();
      if (!c.symmetry) xal::symon();
    }
  });
}

}  // namespace

namespace {

// The whole Z-vector solve with the integral-direct builds on the same job:
// made-up orbitals and energies, the residual of the equations formed
// again with G from the build checked above.
TEST_F(Mp2Gmat, ZVectorSolveOnTheJobBasis) {
  const std::string deck =
      "geom=xal\n"
      "o  0.0  0.0    0.1173\n"
      "h  0.0  0.7572 -0.4692\n"
      "h  0.0 -0.7572 -0.4692\n"
      "basis=sto-3g\nscf\nstop\n";
  at_scf(deck, [&] {
    xal::symoff();
    // Water in this basis has 7 functions, which gives nvirt = 2 and nact = 4 with one core
    // orbital.
    const int ncf = xal::getivalf("ncf"), nocc = 5, nvirt = ncf - nocc, ncore = 1, nact = nocc - ncore;
    Vec c(std::size_t(ncf) * ncf), eocc, evir;
    // The orbitals are not orthonormal and solve no SCF; the residual below holds for any
    // coefficients. The energies do matter: occupied ones end at -0.8 and virtual ones start at
    // 0.5, so each difference is at least 1.3.
    for (std::size_t k = 0; k < c.size(); ++k) c[k] = 0.4 * std::sin(0.91 * double(k) + 0.3);
    for (int i = 0; i < nocc; ++i) eocc.push_back(-2.0 + 0.3 * i);
    for (int a = 0; a < nvirt; ++a) evir.push_back(0.5 + 0.4 * a);
    xal::mmark();
    xal::matmark();
    xal::matdef("occa", 'r', ncf, nocc);
    xal::matfrom("occa", c.data(), std::int64_t(ncf) * nocc);
    xal::matdef("virt", 'r', ncf, nvirt);
    // Coefficients are stored column by column, so the virtual block starts after nocc columns of
    // ncf values.
    xal::matfrom("virt", c.data() + std::ptrdiff_t(ncf) * nocc, std::int64_t(ncf) * nvirt);
    xal::matsub("occu", "occa", ncore + 1, nocc);
    xal::matsub("coro", "occa", 1, ncore);
    // den0, DDT, W and Zic start at zero, which leaves Yai as the only source term in the
    // residual.
    xal::matdef("den0", 's', ncf, ncf);
    xal::matzero("den0");
    xal::matdef("DDT", 's', ncf, ncf);
    xal::matzero("DDT");
    xal::matdef("W", 'q', ncf, ncf);
    xal::matzero("W");
    xal::matdef("Zic", 'r', nact, ncore);
    xal::matzero("Zic");
    xal::matdef("Yai", 'r', nvirt, nocc);
    const std::span<double> l = xal::matview("Yai");
    for (std::size_t k = 0; k < l.size(); ++k) l[k] = 0.05 * std::cos(1.3 * double(k));
    xal::matdef("Zai", 'r', nvirt, nocc);
    // One record holds a whole nvirt by nocc matrix of doubles, here 8 * 2 * 5 = 80 bytes.
    const std::int64_t rl = 8 * std::int64_t(nvirt) * nocc;
    xal::io::OpenSpec spec{xal::io::Status::Replace, xal::io::Form::Unformatted, xal::io::Access::Direct, rl};
    ASSERT_EQ(xal::io::open(41, "w.Zai", spec), 0);
    ASSERT_EQ(xal::io::open(42, "w.Gai", spec), 0);
    const xal::ZSolve r = xal::mp2cphf(ncf, nact, nvirt, eocc, evir, nocc, 1e-8, 0, ncore, 41, 42);
    xal::io::close(41, true);
    xal::io::close(42, true);
    EXPECT_TRUE(r.converged);
    // residual: (e_a - e_i) Z + 4 C_v^T G(D(Z)) C_o + L, D(Z) = sym(C_v Z C_o^T) / 2
    xal::matdef("dz", 'q', ncf, ncf);
    xal::matdef("tt", 'r', ncf, nocc);
    xal::matmult("virt", "Zai", "tt");
    xal::matmmul2("tt", "occa", "dz", 'n', 't', 'n');
    xal::matdef("DPr", 's', ncf, ncf);
    xal::matdef("dzt", 'q', ncf, ncf);
    // Adding the transpose and halving makes dz symmetric before it goes into the packed DPr,
    // which has room for one triangle only.
    xal::matpose2("dz", "dzt", 'n');
    xal::matadd("dzt", "dz");
    xal::matscal("dz", 0.5);
    xal::matcopy("dz", "DPr");
    xal::matdef("Gr", 's', ncf, ncf);
    // The threshold is far tighter than the solver's 1e-8, so the residual measures the solution
    // and not this build.
    xal::mp2gmat(ncf, nocc, 1e-12, "DPr", "Gr");
    xal::matdef("vg", 'r', nvirt, ncf);
    xal::matmmul2("virt", "Gr", "vg", 't', 'n', 'n');
    xal::matdef("gz", 'r', nvirt, nocc);
    xal::matmult("vg", "occa", "gz");
    const std::span<const double> z = xal::matview("Zai"), gz = xal::matview("gz");
    double worst = 0.0, zmax = 0.0;
    for (int i = 0; i < nocc; ++i)
      for (int a = 0; a < nvirt; ++a) {
        // The virtual index runs fastest, matching the nvirt by nocc layout of Zai, gz and Yai.
        const std::size_t k = std::size_t(a + nvirt * i);
        worst = std::max(worst, std::abs((evir[std::size_t(a)] - eocc[std::size_t(i)]) * z[k] + 4 * gz[k] + l[k]));
        zmax = std::max(zmax, std::abs(z[k]));
      }
    // The largest source element is 0.05, at k = 0, so a zero or barely changed Z would fail this
    // bound.
    EXPECT_LT(worst, 1e-4);
    EXPECT_GT(zmax, 1e-3);
    xal::matremark();
    xal::relmark();
    xal::symon();
  });
}

}  // namespace
