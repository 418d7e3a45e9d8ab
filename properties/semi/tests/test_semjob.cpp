// The semi-empirical calculation as a whole (semcompute):
//   SemJob.AgainstMopac          heat, charges, dipole rows, gradient and
//                                orbital energies against MOPAC 22.0.6 and,
//                                for MINDO/3, MOPAC 7.01 (fixture)
//   SemJob.GradientByDifferences semgrad against central differences of the
//                                converged heat; sum rule; translation
//   SemJob.Consistency           UHF singlet of a closed shell, DIIS on and
//                                off, level shift
//   SemJob.PairEnergyClosedOpen  sempaire closed against open with equal spins
//   SemJob.Refusals              an element the method lacks; iteration limit
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "framework/atoms.h"
#include "framework/depot.h"
#include "framework/keys.h"
#include "properties/semi/semgrad.h"
#include "properties/semi/semi.h"
#include "tests/support/fixture_cases.h"
#include "tests/support/xaltest.h"

namespace {

using xal::SemMolecule;
using xal::SemOutcome;
using xal::SemScfOptions;

class SemJob : public xaltest::FreshJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    xaltest::alloc_pool(2000000);
    xal::setchval(xal::key::scrf, (dir / "scr").string());
    xal::setchval(xal::key::jobname, (dir / "semjob").string());  // no orbital files
  }
};

// A molecule from symbols and Angstrom coordinates; the electrons of a
// closed shell in nalpha, of an open shell split alpha over beta.
SemMolecule molecule(const std::string& method, const std::vector<xaltest::FixtureAtom>& atoms,
                     int charge, bool open) {
  SemMolecule m;
  m.method = method;
  int ne = -charge;
  for (const auto& a : atoms) {
    std::string s = a.sym;
    int z = 0;
    xal::symtoz(s, z);
    m.iz.push_back(z);
    ne += z;
    m.xyz.insert(m.xyz.end(), {a.x, a.y, a.z});
  }
  m.charge = charge;
  if (open || ne % 2 != 0) {
    m.nalpha = (ne + 1) / 2;
    m.nbeta = ne / 2;
  } else {
    m.nalpha = ne / 2;
  }
  return m;
}

// What the tests read of an outcome, copied out of the work block.
struct Result {
  double heat = 0;
  double dwork[12] = {};
  std::vector<double> charges, grad, ea, eb, pa, pb;
  int n = 0;
};

Result compute(const SemMolecule& mol, const SemScfOptions& opt = {}) {
  Result res;
  xal::semcompute(mol, opt, [&](const SemOutcome& r) {
    res.heat = r.heat;
    std::copy(r.dwork, r.dwork + 12, res.dwork);
    res.charges.assign(r.charges.begin(), r.charges.end());
    res.grad.assign(r.grad.begin(), r.grad.end());
    res.ea.assign(r.ea.begin(), r.ea.end());
    res.eb.assign(r.eb.begin(), r.eb.end());
    res.pa.assign(r.pa.begin(), r.pa.end());
    res.pb.assign(r.pb.begin(), r.pb.end());
    res.n = r.n;
  });
  return res;
}

SemScfOptions tight() {
  SemScfOptions o;
  o.ethr = 1e-12;
  o.dthr = 1e-10;
  return o;
}

TEST_F(SemJob, AgainstMopac) {
  struct Case {
    std::string name, method;
    int charge = 0, uhf = 0;
    std::vector<xaltest::FixtureAtom> atoms;
    double heat = 0;
    std::vector<double> charges, dipole, grad, eps, epsb;
  };
  std::vector<Case> cases;
  xaltest::for_each_case(
      "properties/semi/tests/data/mopac_results.txt",
      [&](std::istream& in) -> std::vector<xaltest::FixtureAtom>& {
        cases.emplace_back();
        Case& c = cases.back();
        in >> c.name >> c.method >> c.charge >> c.uhf;
        return c.atoms;
      },
      [&](std::istream& in, const std::string& word) {
        Case& c = cases.back();
        if (word == "heat") {
          in >> c.heat;
          return;
        }
        std::vector<double>* v = word == "charges" ? &c.charges
                                 : word == "dipole" ? &c.dipole
                                 : word == "grad"   ? &c.grad
                                 : word == "eps"    ? &c.eps
                                 : word == "epsb"   ? &c.epsb
                                                    : nullptr;
        ASSERT_NE(v, nullptr) << word;
        std::size_t k = 0;
        in >> k;
        v->resize(k);
        for (double& x : *v) in >> x;
      });
  ASSERT_GE(cases.size(), 30u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " " + c.method);
    const Result r = compute(molecule(c.method, c.atoms, c.charge, c.uhf != 0), tight());
    EXPECT_NEAR(r.heat, c.heat, 0.05);
    ASSERT_EQ(r.charges.size(), c.charges.size());
    // Our constants (27.21 eV per hartree, the bohr of physcon) are not
    // MOPAC's: strongly charged atoms (N of NH4+, Si) move by some 1e-4
    // relative beyond the 1e-4 e of the others.
    for (std::size_t a = 0; a < c.charges.size(); ++a)
      EXPECT_NEAR(r.charges[a], c.charges[a], 1e-4 + 1.5e-4 * std::abs(c.charges[a])) << a;
    // Point charge, hybrid, sum: x y z of each (work 1-3, 5-7, 9-11).
    for (int row = 0; row < 3; ++row)
      for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(r.dwork[4 * row + k], c.dipole[std::size_t(3 * row + k)], 3e-3) << row << " " << k;
    ASSERT_EQ(r.grad.size(), c.grad.size());
    for (std::size_t k = 0; k < c.grad.size(); ++k) EXPECT_NEAR(r.grad[k], c.grad[k], 0.05) << k;
    ASSERT_LE(c.eps.size(), r.ea.size());
    for (std::size_t k = 0; k < c.eps.size(); ++k) EXPECT_NEAR(r.ea[k], c.eps[k], 1e-3) << k;
    ASSERT_LE(c.epsb.size(), r.eb.size());
    for (std::size_t k = 0; k < c.epsb.size(); ++k) EXPECT_NEAR(r.eb[k], c.epsb[k], 1e-3) << k;
  }
}

TEST_F(SemJob, GradientByDifferences) {
  using A = xaltest::FixtureAtom;
  struct Case {
    const char* name;
    std::vector<A> atoms;
  } cases[] = {
      {"water", {{"O", 0.01, -0.02, 0.1178}, {"H", 0.0, 0.7555, -0.4712}, {"H", 0.03, -0.7655, -0.4612}}},
      {"hcl", {{"H", 0.1, 0.05, -1.2746}, {"Cl", 0.0, 0.0, 0.0}}},
      {"methyl", {{"C", 0.0, 0.0, 0.0}, {"H", 1.08, 0.0, 0.05}, {"H", -0.54, 0.935, 0.0}, {"H", -0.54, -0.935, -0.1}}},
  };
  const double d = 1e-4;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SemMolecule mol = molecule("pm3", c.atoms, 0, false);
    const Result r = compute(mol, tight());
    double sum[3] = {0, 0, 0};
    for (std::size_t k = 0; k < mol.xyz.size(); ++k) {
      SemMolecule p = mol, m = mol;
      p.xyz[k] += d;
      m.xyz[k] -= d;
      const double fd = (compute(p, tight()).heat - compute(m, tight()).heat) / (2 * d);
      EXPECT_NEAR(r.grad[k], fd, 5e-3) << "coordinate " << k;
      sum[k % 3] += r.grad[k];
    }
    for (double s : sum) EXPECT_NEAR(s, 0.0, 1e-8);
    SemMolecule moved = mol;
    for (std::size_t k = 0; k < moved.xyz.size(); ++k) moved.xyz[k] += 1.7 - 0.9 * double(k % 3);
    const Result t = compute(moved, tight());
    // The differences of 5e-7 Angstrom resolve pair energies of some 1000 eV
    // to one unit in the last place, 5.2e-6 kcal/mol/A: a few of those.
    for (std::size_t k = 0; k < r.grad.size(); ++k) EXPECT_NEAR(t.grad[k], r.grad[k], 2e-5) << k;
  }
}

TEST_F(SemJob, Consistency) {
  using A = xaltest::FixtureAtom;
  const std::vector<A> water{{"O", 0.01, -0.02, 0.1178}, {"H", 0.0, 0.7555, -0.4712}, {"H", 0.03, -0.7655, -0.4612}};
  for (const char* method : {"pm3", "am1", "mndo", "mindo"}) {
    SCOPED_TRACE(method);
    const SemMolecule closed = molecule(method, water, 0, false);
    const Result ref = compute(closed, tight());
    // The same electrons as an unrestricted singlet.
    SemMolecule singlet = closed;
    singlet.nbeta = singlet.nalpha;
    const Result u = compute(singlet, tight());
    EXPECT_NEAR(u.heat, ref.heat, 1e-6);
    ASSERT_EQ(u.pa.size(), u.pb.size());
    for (std::size_t k = 0; k < u.pa.size(); ++k) EXPECT_NEAR(u.pa[k], u.pb[k], 1e-8) << k;
    // DIIS never starting, and a level shift, reach the same heat.
    SemScfOptions nodiis = tight(), shift = tight();
    nodiis.diis = 0;
    shift.lvsh = 0.5;
    EXPECT_NEAR(compute(closed, nodiis).heat, ref.heat, 1e-6);
    EXPECT_NEAR(compute(closed, shift).heat, ref.heat, 1e-6);
  }
}

TEST_F(SemJob, PairEnergyClosedOpen) {
  xal::SemParSet par;
  const int iz[2] = {8, 1};
  const double xyz[6] = {0.1, -0.2, 0.05, 0.7, 0.6, -0.3};
  std::vector<int> f(2), m(2), l(2);
  std::vector<double> u(5), diag(5);
  double heat = 0;
  xal::semparm(2, 5, iz, xyz, 0, "pm3", par, f, m, l, u, diag, heat);
  std::vector<int> row(18);
  for (int i = 1; i <= 18; ++i) row[std::size_t(i - 1)] = i * (i - 1) / 2;
  // A symmetric pair density (packed, order 5).
  std::vector<double> p(15), half(15);
  for (std::size_t k = 0; k < p.size(); ++k) p[k] = 0.3 + 0.11 * std::sin(1.3 * double(k));
  for (std::size_t k = 0; k < p.size(); ++k) half[k] = p[k] / 2;
  xal::SemPairAtom a1, a2;
  a1.z = 8, a1.f = 1, a1.m = 4, a1.l = 4;
  a2.z = 1, a2.f = 5, a2.m = 5, a2.l = 5;
  for (int k = 0; k < 3; ++k) a1.x[k] = xyz[k], a2.x[k] = xyz[3 + k];
  const double closed = xal::sempaire(par, "pm3", p.data(), half.data(), nullptr, a1, a2, false, row);
  const double open = xal::sempaire(par, "pm3", p.data(), half.data(), half.data(), a1, a2, true, row);
  EXPECT_NEAR(closed, open, 1e-12);
}

TEST_F(SemJob, Refusals) {
  using A = xaltest::FixtureAtom;
  const std::string helium = stop_output([] { compute(molecule("pm3", {A{"He", 0, 0, 0}}, 0, false)); });
  EXPECT_NE(helium.find("pm3   Not Possible for this System"), std::string::npos) << helium;
  SemScfOptions once;
  once.iter = 1;
  const std::string iter = stop_output([&] {
    SemMolecule w = molecule("pm3", {A{"O", 0, 0, 0.12}, A{"H", 0, 0.76, -0.47}, A{"H", 0, -0.76, -0.47}}, 0, false);
    w.iprint = 2;
    compute(w, once);
  });
  EXPECT_NE(iter.find("SCF Did Not Converge"), std::string::npos) << iter;
  EXPECT_NE(iter.find("SCF Failed to Converge"), std::string::npos) << iter;
}

}  // namespace
