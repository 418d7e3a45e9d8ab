// The QM/MM cycle (ffld, qmmm, ffld, qmmm, RHF/STO-3G scf and forc, qmmm)
// as whole jobs in the test's process, against identities of the
// subtractive scheme (no other program runs it with UFF):
//  Identity  one molecule gives the SCF energy and forces; propane with a
//            QM methyl gives E_MM(full) - E_MM(model) + E_QM(model) of
//            three separate jobs, and forces equal to central differences
//            of the combined energy from displaced cycles
//  Links     the C-C link factor, the link atom's place, the bond length
//            limit, two links to one MM atom, the connectivity lines
//  Linear    a linear model system (HCl of CH3Cl, HC#CH of propyne) in a
//            general orientation: the energy and turned forces of the same
//            molecule along z
//  Files     the restored full system, .ffchk1 for the model system with
//            .ffchk unchanged, an earlier job's layer file replaced
//  Failures  cards out of the cycle's order, a QM step without forc, a
//            model system larger than the full system, an element beyond
//            the link table
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "properties/ffld/qmmm.h"
#include "properties/ffld/tests/ffdeck.h"
#include "properties/ffld/tests/ffjob.h"

namespace {

using namespace fftest;
namespace fs = std::filesystem;

constexpr const char* kCycle =
    "ffld=uff\nqmmm\nffld=uff\nqmmm\nbasis=sto-3g\nscf thre=10\nforc\nqmmm\n";
constexpr const char* kQm = "basis=sto-3g\nscf thre=10\nforc\n";

// Propane, the first methyl (atoms 1-4) in the QM region.
constexpr const char* kPropane = R"(
C  -1.2660  0.2570  0.0
H  -2.1600 -0.3700  0.0
H  -1.2800  0.9000  0.8800
H  -1.2800  0.9000 -0.8800
C   0.0    -0.5900  0.0
H   0.0    -1.2400  0.8800
H   0.0    -1.2400 -0.8800
C   1.2660  0.2570  0.0
H   2.1600 -0.3700  0.0
H   1.2800  0.9000  0.8800
H   1.2800  0.9000 -0.8800)";

// The link factor of a C-C bond from the table's single-precision
// lengths: sqrt(L_H L_C) / L_C.
double cc_factor() {
  const double lh = double(1.42f), lc = double(2.93f);
  return std::sqrt(lh * lc) / std::sqrt(lc * lc);
}

// Ethane as two methyls along z with the C-C distance d (bohr).
Mol ethane(double d) {
  Mol m;
  m.split = 4;
  const double z = d / 2, hz = z + 0.741, r = 1.924;
  m.sym = {"C", "H", "H", "H", "C", "H", "H", "H"};
  m.x = {0, 0, z,  r, 0, hz,  -r / 2, r * 0.866, hz,  -r / 2, -r * 0.866, hz,
         0, 0, -z, -r, 0, -hz, r / 2, -r * 0.866, -hz, r / 2, r * 0.866, -hz};
  return m;
}

class QmmmDeck : public DeckRun {
 protected:
  std::vector<double> forces(int n) const { return grad_of(file("job.grad"), n); }
};

// With one molecule the model system is the full system: the force-field
// terms cancel and the cycle gives the SCF result.
TEST_F(QmmmDeck, OneMoleculeGivesTheScfResult) {
  Mol m = ethane(2.9);
  m.split = 0;
  ok(deck(m, kQm));
  const double e_scf = energy();
  const std::vector<double> f_scf = forces(m.n());
  ok(deck(m, kCycle));
  EXPECT_NEAR(energy(), e_scf, 1e-10);
  const std::vector<double> f = forces(m.n());
  ASSERT_EQ(f.size(), f_scf.size());
  // Both within the SCF convergence of thre=10.
  for (std::size_t k = 0; k < f.size(); ++k) EXPECT_NEAR(f[k], f_scf[k], 1e-8) << k;
}

// The first card: the link atom at the factor's fraction of the C-C bond
// from the QM carbon, the model system in .coord, the connectivity line.
TEST_F(QmmmDeck, LinkAtomOfTwoMethyls) {
  const Mol m = ethane(2.9);
  ok(deck(m, "ffld=uff\nqmmm prin=3\n"));
  EXPECT_NE(out().find("\n Atom    1 QM Connected to Atom    5 MM   bond factor   0.696162\n"),
            std::string::npos)
      << out();
  const double f = cc_factor();
  EXPECT_NEAR(f, 0.6962, 5e-5);
  // The geometry step centres the model system: positions relative to the
  // QM carbon.
  const CoordFile c = coord_of(file("job.coord"));
  ASSERT_EQ(c.sym.size(), 5u);
  EXPECT_EQ(c.sym[4], "h");
  for (int k = 0; k < 3; ++k)
    EXPECT_NEAR(c.x[std::size_t(12 + k)] - c.x[std::size_t(k)], f * (m.x[std::size_t(12 + k)] - m.x[std::size_t(k)]),
                1e-11);
  EXPECT_EQ(ctl(file("job.control"), "$natoms"), "5");
  EXPECT_NE(out().find(" QM/MM memory status:\n memory needed="), std::string::npos);
}

// The link search alone (atoms 1-based in the pairs): the C-C bond is
// found below 2.93 / 0.85 = 3.447 bohr; a model system larger than the
// full one and an element beyond the table stop.
struct LinkCase {
  const char* name;
  std::vector<int> iz;
  std::vector<double> x;
  int nqm;
  int nlink;              // -1: stops
  const char* message;
};

class QmmmLink : public fftest::FFJob, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(QmmmLink, Search) {
  const LinkCase& c = GetParam();
  const int n = int(c.iz.size());
  const std::vector<int> bounds = {0, c.nqm, n};
  std::vector<int> pairs(2 * static_cast<std::size_t>(n));
  std::vector<double> factors(static_cast<std::size_t>(n));
  int nqm = 0, nmodel = 0;
  auto search = [&] { xal::qmmmlink(n, bounds, c.iz, c.x, 0.85, pairs, factors, nqm, nmodel); };
  if (c.nlink < 0) {
    ::testing::internal::CaptureStderr();
    xaltest::expect_termination(search);
    ::testing::internal::GetCapturedStderr();
    EXPECT_NE(output().find(c.message), std::string::npos) << output();
    return;
  }
  search();
  EXPECT_EQ(nqm, c.nqm);
  EXPECT_EQ(nmodel, c.nqm + c.nlink);
  EXPECT_EQ(xal::getivalf("nlink"), c.nlink);
  for (int l = 0; l < c.nlink; ++l) EXPECT_NEAR(factors[std::size_t(l)], cc_factor(), 1e-15);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QmmmLink,
    ::testing::Values(
        LinkCase{"BondedBelowLimit", {6, 6}, {0, 0, 0, 0, 0, 3.44}, 1, 1, ""},
        LinkCase{"NotBondedAbove", {6, 6}, {0, 0, 0, 0, 0, 3.46}, 1, 0, ""},
        LinkCase{"ModelLargerThanFull", {6, 6, 1}, {0, 0, -1.45, 0, 0, 1.45, 0, 1.0, 0}, 2, -1,
                 "Model system larger than the full system"},
        LinkCase{"ElementBeyondTable", {6, 93}, {0, 0, 0, 0, 0, 2.9}, 1, -1,
                 "Atom 2 has atomic number 93, beyond the link-length table"}),
    [](const auto& info) { return std::string(info.param.name); });

// An MM carbon bonded to both QM carbons gives two link atoms, each with
// its line.
TEST_F(QmmmDeck, TwoLinksToOneMmAtom) {
  const Mol p = mol_of(kPropane);
  Mol m;
  m.split = 8;
  for (int a : {0, 1, 2, 3, 7, 8, 9, 10, 4, 5, 6}) {
    m.sym.push_back(p.sym[std::size_t(a)]);
    for (int k = 0; k < 3; ++k) m.x.push_back(p.x[std::size_t(3 * a + k)]);
  }
  ok(deck(m, "ffld=uff\nqmmm prin=3\n"));
  const std::string o = out();
  EXPECT_NE(o.find(" Atom    1 QM Connected to Atom    9 MM   bond factor   0.696162\n"
                   " Atom    5 QM Connected to Atom    9 MM   bond factor   0.696162\n"),
            std::string::npos)
      << o;
  EXPECT_EQ(ctl(file("job.control"), "$natoms"), "10");
}

// Propane with a QM methyl: the energy of three separate jobs, the forces
// of displaced cycles, the files after the cycle.
TEST_F(QmmmDeck, PropaneAgainstSeparateJobsAndDifferences) {
  const Mol full = mol_of(kPropane, 4);
  ok(deck(full, kCycle));
  const double e_cycle = energy();
  const std::vector<double> f_cycle = forces(full.n());
  const CoordFile c = coord_of(file("job.coord"));
  ASSERT_EQ(c.sym.size(), 11u);
  EXPECT_EQ(c.breaks, std::vector<int>{4});
  // The full system again, up to the centring's shift.
  for (std::size_t k = 0; k < c.x.size(); ++k) EXPECT_NEAR(c.x[k] - c.x[k % 3], full.x[k] - full.x[k % 3], 1e-11);
  EXPECT_EQ(ctl(file("job.control"), "$natoms"), "11");
  std::size_t status_lines = 0;
  for (std::size_t at = out().find(" QM/MM memory status:"); at != std::string::npos;
       at = out().find(" QM/MM memory status:", at + 1))
    ++status_lines;
  EXPECT_EQ(status_lines, 3u);
  // The model system keeps its own checkpoint; the full system's is the
  // one its step wrote.
  EXPECT_TRUE(fs::exists(dir / "job.ffchk1"));
  const std::string ffchk = file("job.ffchk");

  // The model system: the QM methyl and its link hydrogen.
  Mol model;
  model.sym = {"C", "H", "H", "H", "H"};
  model.x.assign(full.x.begin(), full.x.begin() + 12);
  const double f = cc_factor();
  for (int k = 0; k < 3; ++k) model.x.push_back(full.x[std::size_t(k)] + f * (full.x[std::size_t(12 + k)] - full.x[std::size_t(k)]));
  ok(deck(full, "ffld=uff\n"));
  const double e_full = energy();
  EXPECT_EQ(file("job.ffchk"), ffchk);
  ok(deck(model, "ffld=uff\n"));
  const double e_model = energy();
  ok(deck(model, kQm));
  const double e_qm = energy();
  // Four values of ten decimals each.
  EXPECT_NEAR(e_cycle, e_full - e_model + e_qm, 2.5e-10);

  constexpr double kH = 1e-3;
  for (int i = 0; i < 3 * full.n(); ++i) {
    double e[2];
    for (int s = 0; s < 2; ++s) {
      Mol d = full;
      d.x[std::size_t(i)] += s == 0 ? kH : -kH;
      ok(deck(d, kCycle));
      e[s] = energy();
    }
    EXPECT_NEAR(f_cycle[std::size_t(i)], -(e[0] - e[1]) / (2 * kH), 1e-5) << "coordinate " << i + 1;
  }
}

// A linear model system (the QM region and its link hydrogen on one
// line): the cycle of the molecule in a general orientation gives the
// energy of the same molecule along z, and forces turned with it. The
// geometry step after each QMMM card keeps the axes of a linear molecule.
struct LinearModel {
  const char* name;
  Mol along_z;  // bohr, the model's line on z
};
Mol axial(std::vector<std::string> sym, std::vector<double> z, std::vector<double> r, int split) {
  Mol m;
  m.sym = std::move(sym);
  m.split = split;
  constexpr double kBohrPerAngstrom = 1.0 / 0.52917721067;
  for (std::size_t a = 0, h = 0; a < m.sym.size(); ++a) {
    const bool ring = r[a] > 0.0;
    const double phi = ring ? 2.0943951023931953 * double(h++) : 0.0;
    for (double v : {r[a] * std::cos(phi), r[a] * std::sin(phi), z[a]}) m.x.push_back(v * kBohrPerAngstrom);
  }
  return m;
}
TEST_F(QmmmDeck, LinearModelSystemInAnyOrientation) {
  const LinearModel cases[] = {
      // CH3Cl, the chlorine in the QM region: model HCl.
      {"CH3Cl", axial({"Cl", "C", "H", "H", "H"}, {0.0, 1.78, 2.14, 2.14, 2.14}, {0, 0, 1.03, 1.03, 1.03}, 1)},
      // Propyne, HC#C in the QM region: model HC#CH.
      {"propyne", axial({"H", "C", "C", "C", "H", "H", "H"}, {0.0, 1.06, 2.27, 3.73, 4.09, 4.09, 4.09},
                        {0, 0, 0, 0, 1.03, 1.03, 1.03}, 3)},
  };
  // A general rotation (axis (1, 2, 3), 0.9 rad) and shift.
  const double u[3] = {1 / std::sqrt(14.0), 2 / std::sqrt(14.0), 3 / std::sqrt(14.0)};
  const double c = std::cos(0.9), s = std::sin(0.9);
  double R[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      R[i][j] = (i == j ? c : 0.0) + (1 - c) * u[i] * u[j] +
                s * (i == j ? 0.0 : ((j - i + 3) % 3 == 1 ? -u[3 - i - j] : u[3 - i - j]));
  for (const LinearModel& lm : cases) {
    SCOPED_TRACE(lm.name);
    const Mol& z = lm.along_z;
    ok(deck(z, kCycle));
    const double e_z = energy();
    const std::vector<double> f_z = forces(z.n());
    Mol t = z;
    for (int a = 0; a < z.n(); ++a)
      for (int i = 0; i < 3; ++i) {
        double v = 0.4 * (i + 1);
        for (int j = 0; j < 3; ++j) v += R[i][j] * z.x[std::size_t(3 * a + j)];
        t.x[std::size_t(3 * a + i)] = v;
      }
    ok(deck(t, kCycle));
    EXPECT_NEAR(energy(), e_z, 1e-8);
    const std::vector<double> f_t = forces(t.n());
    ASSERT_EQ(f_t.size(), f_z.size());
    for (int a = 0; a < z.n(); ++a)
      for (int i = 0; i < 3; ++i) {
        double v = 0.0;
        for (int j = 0; j < 3; ++j) v += R[i][j] * f_z[std::size_t(3 * a + j)];
        EXPECT_NEAR(f_t[std::size_t(3 * a + i)], v, 1e-7) << "atom " << a + 1 << " component " << i + 1;
      }
  }
}

// A bare QMMM card sets $print 2; a layer file of an earlier job is not
// read but replaced, with a warning.
TEST_F(QmmmDeck, PrintLevelAndEarlierLayerFile) {
  const Mol m = ethane(2.9);
  ok(deck(m, "ffld=uff prin=3\nqmmm\n"));
  EXPECT_EQ(ctl(file("job.control"), "$print"), "2");
  ok(deck(m, kCycle));
  const double e = energy();
  std::ofstream(dir / "job.qmmm", std::ios::binary) << "left by another job";
  ok(deck(m, kCycle), true);
  EXPECT_NE(out().find("of an earlier job is not read"), std::string::npos) << out();
  EXPECT_EQ(energy(), e);
}

// ---------------------------------------------------------------- failures

struct BadCase {
  const char* name;
  const char* before;  // the cards that run
  const char* last;    // the card that stops
  const char* message;
};

class QmmmStop : public QmmmDeck, public ::testing::WithParamInterface<BadCase> {};

// The stop leaves the files as the cards before it left them.
TEST_P(QmmmStop, StopsWithFilesUnchanged) {
  const BadCase& c = GetParam();
  const Mol m = ethane(2.9);
  ok(deck(m, c.before));
  std::vector<std::string> files;
  for (const char* name : {"job.control", "job.coord", "job.grad", "job.ffchk", "job.ffchk1", "job.qmmm"})
    files.push_back(fs::exists(dir / name) ? file(name) : "(none)");
  const auto t = go(deck(m, std::string(c.before) + c.last));
  EXPECT_EQ(t.status, 1);
  EXPECT_NE(out().find(c.message), std::string::npos) << out();
  std::size_t k = 0;
  for (const char* name : {"job.control", "job.coord", "job.grad", "job.ffchk", "job.ffchk1", "job.qmmm"})
    EXPECT_EQ(fs::exists(dir / name) ? file(name) : "(none)", files[k++]) << name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QmmmStop,
    ::testing::Values(
        BadCase{"OutOfOrder", "ffld=uff\nqmmm\nffld=uff\nqmmm\n", "qmmm\n",
                "The QMMM card at state 2 needs the quantum-chemical energy and gradient of the model system"},
        BadCase{"CycleWithoutForc", "ffld=uff\nqmmm\nffld=uff\nqmmm\nbasis=sto-3g\nscf thre=10\n", "qmmm\n",
                "the QMMM card before it (a forc card after the SCF is missing)"},
        BadCase{"ScfBeforeTheModelsForceField", "ffld=uff\nqmmm\nbasis=sto-3g\nscf thre=10\nforc\n", "qmmm\n",
                "The QMMM card at state 1 needs the force-field energy and gradient of the model system"},
        // The second card of the cycle doubled: the full system's gradient
        // is used up, the model system's not yet computed.
        BadCase{"SecondCardDoubled", "ffld=uff\nqmmm\n", "qmmm\n",
                "The QMMM card at state 1 needs the force-field gradient of the model system: no "},
        BadCase{"FirstCardWithoutForceField", "basis=sto-3g\nscf thre=10\nforc\n", "qmmm\n",
                "The QMMM card at state 0 needs the force-field energy and gradient of the full system"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
