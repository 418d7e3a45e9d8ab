// The "nump" loop on whole program runs.
//   Model*  the "scf " card replaced by a model whose dipole is
//           alpha0 F + beta(F, F) / 2 + gamma F^3 / 6 per axis and whose
//           forces are quadratic in the field, covariant under the
//           molecule's diagonal operations: alpha = alpha0 + gamma F^2 / 6
//           (1e-12), dipole and polarizability derivatives exact (1e-9),
//           the order of the fields and their label lines, every negative
//           field skipped with an inversion centre; afterwards no $field,
//           `field` 0, the external-field record cleared, $energy, $escf,
//           $dipole and $<s2> as before the loop (absent ones absent), an
//           earlier .deriv kept without derivatives, the job's symmetry on
//   Card*   $pol and $print, fiel 0 and below refused, fields $pol cannot
//           hold (F10.6) and with the geometry's field $field cannot,
//           an option without its value, a checkpoint of
//           another molecule refused
//   Psi4*   water HF/6-31G* at psi4's optimum (data/field_psi4.txt): alpha
//           within 1e-5 of psi4's finite-field dipoles at F = 0.005 and
//           within 2e-3 of its analytic polarizability
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "framework/cards.h"
#include "framework/depot.h"
#include "framework/units.h"
#include "jobfiles/control.h"
#include "jobfiles/derivfiles.h"
#include "jobfiles/resultsec.h"
#include "molecule/geometry.h"
#include "tests/support/driver_run.h"
#include "vibrations/numpol.h"
#include "vibrations/tests/modelsurf.h"
#include "vibrations/tests/vibfix.h"

namespace {

using vibfix::Atom;
using Ops = std::vector<std::array<double, 3>>;

// Dipole and forces of a molecule at a fixed geometry as functions of the
// field, covariant under the diagonal operations R (atom images img_R).
struct FieldModel {
  int nat = 0, n = 0;
  double gamma = 0.4;
  std::array<double, 3> mu0{};
  std::array<double, 9> alpha0{};                 // by columns
  std::vector<double> beta = std::vector<double>(27, 0.0);  // beta(i, j, k) at i + 3 j + 9 k
  std::vector<std::vector<double>> T;             // n x n per operation, row-major
  std::vector<std::array<double, 3>> R;
  std::vector<double> f0, P, Q;                   // m(F) = f0 + P F + Q(F, F) / 2 before averaging

  void build(const std::vector<double>& x0, const Ops& ops, unsigned seed) {
    n = int(x0.size());
    nat = n / 3;
    R = ops;
    for (const auto& r : ops) {
      const std::vector<int> img = modelsurf::images_of(x0, r);
      std::vector<double> t(std::size_t(n) * n, 0.0);
      for (int a = 0; a < nat; ++a)
        for (int c = 0; c < 3; ++c) t[std::size_t((3 * img[std::size_t(a)] + c) * n + 3 * a + c)] = r[c];
      T.push_back(t);
    }
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    const double w = 1.0 / double(ops.size());
    std::array<double, 3> m0{u(rng), u(rng), u(rng)};
    std::array<double, 9> a0{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j <= i; ++j) a0[i + 3 * j] = a0[j + 3 * i] = u(rng) + (i == j ? 5.0 : 0.0);
    std::vector<double> b0(27);
    for (double& b : b0) b = u(rng);
    for (const auto& r : ops) {
      for (int i = 0; i < 3; ++i) mu0[i] += w * r[i] * m0[i];
      for (int k = 0; k < 9; ++k) alpha0[k] += w * r[k % 3] * r[k / 3] * a0[k];
      for (int k = 0; k < 27; ++k) beta[k] += w * r[k % 3] * r[(k / 3) % 3] * r[k / 9] * b0[k];
    }
    f0.resize(n);
    P.resize(3 * n);
    Q.resize(9 * n);
    for (double& v : f0) v = u(rng);
    for (double& v : P) v = u(rng);
    for (int q = 0; q < n; ++q)  // symmetric in the two field indices
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j <= i; ++j) Q[std::size_t(q * 9 + i + 3 * j)] = Q[std::size_t(q * 9 + j + 3 * i)] = u(rng);
  }
  std::array<double, 3> dipole(const double* F) const {
    std::array<double, 3> mu = mu0;
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) {
        mu[i] += alpha0[i + 3 * j] * F[j];
        for (int k = 0; k < 3; ++k) mu[i] += 0.5 * beta[i + 3 * j + 9 * k] * F[j] * F[k];
      }
      mu[i] += gamma / 6.0 * F[i] * F[i] * F[i];
    }
    return mu;
  }
  // Forces: the group average of T_R^T m(R F).
  std::vector<double> forces(const double* F) const {
    std::vector<double> f(std::size_t(n), 0.0);
    const double w = 1.0 / double(R.size());
    for (std::size_t o = 0; o < R.size(); ++o) {
      double G[3];
      for (int c = 0; c < 3; ++c) G[c] = R[o][c] * F[c];
      std::vector<double> m(static_cast<std::size_t>(n));
      for (int q = 0; q < n; ++q) {
        double v = f0[std::size_t(q)];
        for (int i = 0; i < 3; ++i) {
          v += P[std::size_t(3 * q + i)] * G[i];
          for (int j = 0; j < 3; ++j) v += 0.5 * Q[std::size_t(q * 9 + i + 3 * j)] * G[i] * G[j];
        }
        m[std::size_t(q)] = v;
      }
      for (int p = 0; p < n; ++p)
        for (int q = 0; q < n; ++q) f[std::size_t(p)] += w * T[o][std::size_t(q * n + p)] * m[std::size_t(q)];
    }
    return f;
  }
  // The exact derivatives of the forces by the field: D(q, k) = df_q/dF_k,
  // P(q, XX..ZZ) = d2 f_q / dF dF (by columns as in .deriv).
  void derivatives(std::vector<double>& D, std::vector<double>& Pd) const {
    D.assign(3 * std::size_t(n), 0.0);
    Pd.assign(6 * std::size_t(n), 0.0);
    const double w = 1.0 / double(R.size());
    static constexpr int kI[6] = {0, 0, 1, 0, 1, 2}, kJ[6] = {0, 1, 1, 2, 2, 2};
    for (std::size_t o = 0; o < R.size(); ++o)
      for (int p = 0; p < n; ++p)
        for (int q = 0; q < n; ++q) {
          const double t = w * T[o][std::size_t(q * n + p)];
          if (t == 0.0) continue;
          for (int k = 0; k < 3; ++k) D[std::size_t(k * n + p)] += t * P[std::size_t(3 * q + k)] * R[o][k];
          for (int c = 0; c < 6; ++c)
            Pd[std::size_t(c * n + p)] +=
                t * Q[std::size_t(q * 9 + kI[c] + 3 * kJ[c])] * R[o][kI[c]] * R[o][kJ[c]];
        }
  }
};

class NumpJob : public drvtest::DriverRun {
 protected:
  void fresh() {
    vibfix::fresh_job(dir);
    passes = 0;
    labels.clear();
  }
  // The deck's "scf " cards evaluate the model at the field in force.
  xal::Termination run_model(const std::string& deck, const Ops& ops, unsigned seed = 7) {
    auto& m = xal::module_table();
    m.guessinp = [](int, bool) {};
    m.guessmain = [](int, double*, int) {};
    m.scfentry = [this, ops, seed](int inp) {
      xal::skip_card(inp);
      if (model.nat == 0) model.build(modelsurf::read_coord(natoms), ops, seed);
      double F[3] = {0, 0, 0};
      if (xal::ivalexf("field") && xal::getivalf("field") == 1)
        F[0] = xal::getrvalf("fieldX"), F[1] = xal::getrvalf("fieldY"), F[2] = xal::getrvalf("fieldZ");
      const std::array<double, 3> mu = model.dipole(F);
      std::vector<double> g = model.forces(F);
      for (double& v : g) v = -v;
      modelsurf::write_results(natoms, -(mu[0] * F[0] + mu[1] * F[1] + mu[2] * F[2]), g, mu.data());
      ASSERT_EQ(xal::io::open(47, "job.control", {xal::io::Status::Old}), 0);
      xal::wrcntrl(47, 5, "$escf", 2, 0, -1.25 - passes, "");
      xal::WrS2(47, 0.75 + passes, 2.0);
      xal::io::close(47);
      ++passes;
    };
    model = FieldModel();
    ::testing::internal::CaptureStderr();
    const auto t = run(deck);
    ::testing::internal::GetCapturedStderr();
    return t;
  }
  std::vector<std::string> field_lines() const {
    std::vector<std::string> v;
    std::istringstream is(out());
    for (std::string l; std::getline(is, l);)
      if (l.rfind(" Setting External Field in the ", 0) == 0) v.push_back(l.substr(31, 2));
    return v;
  }
  // The printed tensor xx xy yy xz yz zz.
  std::vector<double> printed_alpha() const {
    const std::string o = out();
    const auto p = o.find("      XX          XY          YY          XZ          YZ          ZZ\n");
    if (p == std::string::npos) return {};
    std::istringstream is(o.substr(p + 71));
    std::vector<double> a(6);
    for (double& x : a) is >> x;
    return a;
  }
  int natoms = 0, passes = 0;
  FieldModel model;
  std::vector<std::string> labels;
};

const char* kPolLoop = "scf\nnump pold\nscf\njump\n";

TEST_F(NumpJob, ModelWithoutSymmetry) {
  const std::vector<Atom> mol = {{"N", 0.1, 0.2, 0.0}, {"O", 2.3, 0.1, 0.4}, {"H", -0.9, 1.7, 0.3}};
  natoms = 3;
  fresh();
  const auto t = run_model(vibfix::deck(mol, kPolLoop, "geom=xal bohr symm=0"), {{1, 1, 1}});
  ASSERT_EQ(t.status, 0) << out();
  EXPECT_EQ(passes, 13);  // before the loop, then twelve fields
  const std::vector<std::string> want = {"+X", "-X", "+Y", "-Y", "+Z", "-Z", "+X", "+Y", "-X",
                                         "-Y", "+X", "+Z", "-X", "-Z", "+Y", "+Z", "-Y", "-Z"};
  EXPECT_EQ(field_lines(), want);
  const double F = 0.005, g = model.gamma * F * F / 6.0;
  const std::vector<double> a = printed_alpha();
  ASSERT_EQ(a.size(), 6u);
  // The printed tensor (6 decimals), then the exact one through .deriv's
  // neighbour: the printed values are the rounded alpha0 + gamma F^2 / 6.
  const double* a0 = model.alpha0.data();
  const double wantp[6] = {a0[0] + g, a0[1], a0[4] + g, a0[2], a0[5], a0[8] + g};
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(a[std::size_t(k)], wantp[k], 5.1e-7) << k;
  std::vector<double> D0, P0;
  model.derivatives(D0, P0);
  const int n = 9;
  std::vector<double> D(27), P(54);
  bool gd = false, gp = false;
  xal::RdDERIV(n, D.data(), P.data(), gd, gp);
  ASSERT_TRUE(gd && gp);
  for (std::size_t k = 0; k < D.size(); ++k) EXPECT_NEAR(D[k], D0[k], 1e-9) << k;
  for (std::size_t k = 0; k < P.size(); ++k) EXPECT_NEAR(P[k], P0[k], 1e-7) << k;
  // After the loop: no field, the results of the unperturbed molecule.
  const std::string control = file("job.control");
  EXPECT_EQ(control.find("$field"), std::string::npos);
  EXPECT_EQ(xal::getivalf("field"), 0);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(xal::extfield[k], 0.0) << k;
  EXPECT_NE(control.find("$escf        -1.2500000000\n"), std::string::npos) << control;
  EXPECT_NE(control.find("$<s2>     0.750000    2.000000\n"), std::string::npos) << control;
  EXPECT_NE(control.find("$energy         0.0000000000\n"), std::string::npos) << control;
  EXPECT_FALSE(std::filesystem::exists(dir / "job.polchk"));
  EXPECT_NE(out().find(" **  APPARENTLY SUCCESSFUL POLAR CALCULATION  **"), std::string::npos);
}

// The exact alpha of the difference formulas, unrounded: the model's
// alpha0 + gamma F^2 / 6 against PolDipFD on the model's dipoles.
TEST(NumpKernels, DipoleDifferencesAreExactForTheModel) {
  FieldModel m;
  m.build({0, 0, 0}, {{1, 1, 1}}, 11);
  xal::PolFieldData d;
  d.F = 0.005;
  std::vector<double> Dtab(18), alpha(9);
  for (int c = 1; c <= 6; ++c) {
    double Fv[3] = {0, 0, 0};
    Fv[(c - 1) / 2] = c % 2 == 1 ? d.F : -d.F;
    const auto mu = m.dipole(Fv);
    for (int k = 0; k < 3; ++k) Dtab[std::size_t(3 * (c - 1) + k)] = mu[std::size_t(k)];
  }
  d.Dtab = Dtab.data();
  d.alpha = alpha.data();
  xal::PolDipFD(d);
  const double g = m.gamma * d.F * d.F / 6.0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      EXPECT_NEAR(alpha[std::size_t(i + 3 * j)], m.alpha0[std::size_t(i + 3 * j)] + (i == j ? g : 0.0), 1e-12);
}

TEST_F(NumpJob, ModelInversionCentreSkipsEveryNegativeField) {
  // A planar D2h molecule with its inversion centre.
  const std::vector<Atom> mol = {{"C", 0, 0, 1.25}, {"C", 0, 0, -1.25}, {"H", 0, 1.75, 2.3},
                                 {"H", 0, -1.75, 2.3}, {"H", 0, 1.75, -2.3}, {"H", 0, -1.75, -2.3}};
  natoms = 6;
  fresh();
  std::ofstream("job.deriv") << "$dipole derivatives\n$end\n";  // must survive
  const std::string before = "$dipole derivatives\n$end\n";
  const auto t = run_model(vibfix::deck(mol, "scf\nnump\nscf\njump\n"), modelsurf::kD2h);
  ASSERT_EQ(t.status, 0) << out();
  EXPECT_EQ(passes, 4);  // before the loop, then +x, +y, +z
  EXPECT_EQ(field_lines(), (std::vector<std::string>{"+X", "+Y", "+Z"}));
  std::size_t skips = 0;
  for (auto p = out().find("** -Ve Field Equivalent by Symmetry - Skipping **"); p != std::string::npos;
       p = out().find("** -Ve Field Equivalent by Symmetry - Skipping **", p + 1))
    ++skips;
  EXPECT_EQ(skips, 3u);
  const double F = 0.005, g = model.gamma * F * F / 6.0;
  const std::vector<double> a = printed_alpha();
  ASSERT_EQ(a.size(), 6u);
  const double* a0 = model.alpha0.data();  // diagonal for D2h
  EXPECT_NEAR(a[0], a0[0] + g, 5.1e-7);
  EXPECT_NEAR(a[2], a0[4] + g, 5.1e-7);
  EXPECT_NEAR(a[5], a0[8] + g, 5.1e-7);
  EXPECT_EQ(a[1], 0.0);
  EXPECT_EQ(a[3], 0.0);
  EXPECT_EQ(a[4], 0.0);
  EXPECT_EQ(file("job.deriv"), before);  // no derivative asked for
  EXPECT_GT(xal::getivalf("nsym"), 0);   // the job's symmetry back on
}

TEST_F(NumpJob, CardAndRefusals) {
  const std::vector<Atom> mol = {{"H", 0, 0, -0.7}, {"H", 0, 0, 0.7}};
  natoms = 2;
  struct Case {
    const char* card;
    const char* pol;  // the $pol line, or the fatal text
    int print;
  } cases[] = {
      {"nump", "$pol   field=  0.005000  type= 0", 2},
      {"nump pold", "$pol   field=  0.005000  type= 2", 2},
      {"nump dipd pold", "$pol   field=  0.005000  type= 2", 2},
      {"nump dipd fiel=0.002 prin=3", "$pol   field=  0.002000  type= 1", 3},
      {"nump fiel=0", "The field strength (fiel) must be positive", 0},
      {"nump fiel=-0.01", "The field strength (fiel) must be positive", 0},
      {"nump fiel=0.000002", "$pol   field=  0.000002  type= 0", 2},
      {"nump fiel=99.999999", "$pol   field= 99.999999  type= 0", 2},
      // Fields the $pol line (F10.6) rounds to 0 (a zero or NaN tensor) or
      // cannot hold.
      {"nump fiel=4e-7",
       "Card nump, option fiel: 4e-07 is outside the accepted range 1e-06 to 99.999999 (field "
       "strength in au, as the $pol and $field lines hold it (F10.6))",
       0},
      {"nump fiel=100", "Card nump, option fiel: 100 is outside the accepted range", 0},
      // Fields the lines hold as 0.000001, which the SCF takes as none
      // (components up to 1e-6 au add no integrals): an all-zero tensor.
      {"nump fiel=1.4e-6",
       "Card nump, option fiel: 1.4e-06 au is 0.000001 as the $pol and $field lines hold it "
       "(F10.6), a field the SCF takes as none (components up to 1e-06 au add no integrals): give "
       "at least 0.000002",
       0},
      {"nump fiel=0.000001", "Card nump, option fiel: 1e-06 au is 0.000001 as the $pol", 0},
      // An option without its value.
      {"nump fiel", "Card nump, option fiel: no value given (fiel=value)", 0},
      {"nump dipd prin", "Card nump, option prin: no value given (prin=value)", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.card);
    fresh();
    xal::module_table().POLNUM = [](int, double*, bool& done) { done = true; };
    const auto t = run_model(vibfix::deck(mol, std::string(c.card) + "\nscf\njump\n"), {{1, 1, 1}});
    if (c.print == 0) {
      EXPECT_EQ(t.status, 1);
      EXPECT_NE(xal::getchtrim("errm2").find(c.pol), std::string::npos);
      continue;
    }
    ASSERT_EQ(t.status, 0) << out();
    const std::string control = file("job.control");
    EXPECT_NE(control.find(std::string("\n") + c.pol + "\n"), std::string::npos) << control;
    EXPECT_NE(control.find("$print      " + std::to_string(c.print) + "\n"), std::string::npos) << control;
  }
  // A checkpoint of another molecule.
  fresh();
  vibfix::write_fingerprint("job.polchk", "nump", 5, 5);
  const auto t = run_model(vibfix::deck(mol, "nump\nscf\njump\n"), {{1, 1, 1}});
  EXPECT_EQ(t.status, 1);
  EXPECT_NE(xal::getchtrim("errm2").find("belongs to a molecule of 5 atoms and 5 centres, not 2 and 2"),
            std::string::npos)
      << xal::getchtrim("errm2");
  // The geometry card's field with the loop's beyond what $field holds.
  const std::pair<const char*, const char*> bases[] = {
      {"-50", "Card nump, option fiel: 60 au on the field -50 of the geometry card gives -110, more "
              "than the $field line holds (F10.6)"},
      {"950", "Card nump, option fiel: 60 au on the field 950 of the geometry card gives 1010"}};
  for (const auto& [base, msg] : bases) {
    fresh();
    xal::module_table().POLNUM = [](int, double*, bool& done) { done = true; };
    const std::string geom = std::string("geom=xal bohr fiel=(0,0,") + base + ")";
    const auto t2 = run_model(vibfix::deck(mol, "nump fiel=60\nscf\njump\n", geom), {{1, 1, 1}});
    EXPECT_EQ(t2.status, 1) << out();
    EXPECT_NE(xal::getchtrim("errm2").find(msg), std::string::npos) << xal::getchtrim("errm2");
    EXPECT_EQ(file("job.control").find("$pol"), std::string::npos);
  }
}

TEST_F(NumpJob, Psi4Water) {
  vibfix::OneBlasThread one_thread;
  const std::vector<vibfix::Ref> refs = vibfix::load("vibrations/tests/data/field_psi4.txt");
  ASSERT_EQ(refs.size(), 1u);
  const vibfix::Ref& r = refs[0];
  ::testing::internal::CaptureStderr();
  const auto t = run(vibfix::deck(r.atoms, "scf thre=10\nnump\nscf thre=10\njump\n", "geom=xal bohr", "6-31g*"));
  ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(t.status, 0) << out();
  const std::vector<double> a = printed_alpha();
  ASSERT_EQ(a.size(), 6u);
  // psi4's field +F is the program's -F: alpha = -(mu(+F) - mu(-F)) / 2F.
  double fd[3][3] = {};
  for (const auto& d : r.dipoles) {
    const int j = int(d[0]);
    for (int i = 0; i < 3; ++i) fd[i][j] -= d[1] * d[std::size_t(2 + i)] / (2 * 0.005);
  }
  const double want_fd[6] = {fd[0][0], 0.5 * (fd[1][0] + fd[0][1]), fd[1][1],
                             0.5 * (fd[2][0] + fd[0][2]), 0.5 * (fd[2][1] + fd[1][2]), fd[2][2]};
  for (int k = 0; k < 6; ++k) {
    EXPECT_NEAR(a[std::size_t(k)], want_fd[k], 1e-5) << k;
    EXPECT_NEAR(a[std::size_t(k)], r.alpha[std::size_t(k)], 2e-3) << k;
  }
}

}  // namespace
