// Whole "opti ... jump" optimisations around the program's own HF SCF and
// forces ("scf thre=10", "forc"), against psi4 1.3.2 optking
// (data/opt_psi4.txt, tools/make_opt_fixtures.py), with "gtol=1e-6
// dtol=1e-6 etol=1e-8" on the card (gtol 3e-6 in z-matrix coordinates,
// whose file keeps six decimals). At the last geometry: the energy
// within 1e-7 Eh of psi4's, every distance within 1e-4 angstrom, every
// angle of two bonds within 0.01 degrees.
//   OptQM.Minima/*      HF/STO-3G and 6-31G* minima in delocalised
//                       internals, Cartesians and a z-matrix (HCN and HNC
//                       with a dummy atom on the axis)
//   OptQM.Saddles/*     "type=ts" from psi4's analytic Hessian at the start
//                       (written as job.hess): the NH3 inversion and
//                       HCN <-> HNC, one negative Hessian eigenvalue at the
//                       end
//   OptQM.Constrained/* a frozen O-H distance (1 angstrom) and frozen HOOH
//                       dihedrals, in delocalised internals and in
//                       Cartesians by Lagrange multipliers ($contype 1) and
//                       by penalty functions with the tidy-up ($contype -2);
//                       fixed atoms ($fix: Cartesian steps leave them
//                       where they were, internal ones keep their
//                       distance); the constraint within ctol
//   OptQM.Rerun/*       water HF/6-31G* stopped at its second cycle, then
//                       the same deck again (its geometry card writing the
//                       start geometry once more): every later cycle's
//                       energy that of the run without a stop (1e-8 Eh, as
//                       the log prints them), the last psi4's (1e-7 Eh)
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/units.h"
#include "jobfiles/control.h"
#include "jobfiles/derivfiles.h"
#include "optimizer/intcoords/optimizer.h"
#include "tests/support/blas_threads.h"
#include "tests/support/fixture_cases.h"
#include "tests/support/jobdeck.h"
#include "optimizer/jobs/tests/optjob.h"

namespace {

using Atom = xaltest::FixtureAtom;
using optjob::Vec;

constexpr double kBohr = 1.8897259912491984;  // bohr per angstrom
constexpr double kDeg = 180.0 / 3.14159265358979323846;

struct Ref {
  std::string name, basis, kind;
  std::vector<Atom> start, final;
  std::vector<std::string> frozen;
  double energy = 0.0;
  int steps = 0;
  std::vector<double> hessian;  // 3N x 3N by rows
};

const std::vector<Ref>& refs() {
  static const std::vector<Ref> all = [] {
    std::vector<Ref> out;
    xaltest::for_each_case(
        "optimizer/jobs/tests/data/opt_psi4.txt",
        [&](std::istream& f) -> std::vector<Atom>& {
          Ref& r = out.emplace_back();
          f >> r.name >> r.basis >> r.kind;
          return r.start;
        },
        [&](std::istream& f, const std::string& w) {
          Ref& r = out.back();
          const std::size_t n = r.start.size();
          if (w == "energy") {
            f >> r.energy;
          } else if (w == "steps") {
            f >> r.steps;
          } else if (w == "frozen") {
            for (std::string v; f >> v && v != ";";) r.frozen.push_back(v);
          } else if (w == "final") {
            r.final.resize(n);
            for (Atom& a : r.final) f >> a.sym >> a.x >> a.y >> a.z;
          } else if (w == "hessian") {
            r.hessian.resize(9 * n * n);
            for (double& v : r.hessian) f >> v;
          } else {
            ADD_FAILURE() << "fixture word " << w;
          }
        });
    return out;
  }();
  return all;
}

const Ref& find(const std::string& name, const std::string& basis) {
  for (const Ref& r : refs())
    if (r.name == name && r.basis == basis) return r;
  static const Ref none;
  ADD_FAILURE() << "no reference " << name << " " << basis;
  return none;
}

Vec coords(const std::vector<Atom>& atoms) {
  Vec x;
  for (const Atom& a : atoms) x.insert(x.end(), {a.x, a.y, a.z});
  return x;
}

// Every distance (angstrom) and every angle between two bonds shorter
// than 1.6 angstrom (degrees) of x against the reference geometry r.
void expect_geometry(const Vec& x, const Vec& r) {
  const int n = int(r.size() / 3);
  ASSERT_EQ(x.size(), r.size());
  for (int i = 1; i <= n; ++i)
    for (int j = i + 1; j <= n; ++j)
      EXPECT_NEAR(optjob::dist(x, i, j) / kBohr, optjob::dist(r, i, j) / kBohr, 1e-4) << "r " << i << "-" << j;
  for (int c = 1; c <= n; ++c)
    for (int i = 1; i <= n; ++i)
      for (int j = i + 1; j <= n; ++j) {
        if (i == c || j == c) continue;
        if (optjob::dist(r, i, c) / kBohr > 1.6 || optjob::dist(r, j, c) / kBohr > 1.6) continue;
        EXPECT_NEAR(optjob::angle(x, i, c, j) * kDeg, optjob::angle(r, i, c, j) * kDeg, 0.01)
            << "angle " << i << "-" << c << "-" << j;
      }
}

// The z-matrix lines of each molecule over the fixture's atom order (a
// dummy "x" on the axis of the linear ones): symbol, then (atom, value
// name) pairs; values measured at the start geometry.
struct ZLine {
  const char* sym;
  int a, b, c;  // 1-based z-matrix lines referred to, 0 none
};
struct ZMat {
  const char* name;
  std::vector<ZLine> lines;
};
const std::vector<ZMat>& zmats() {
  static const std::vector<ZMat> z = {
      {"water", {{"o", 0, 0, 0}, {"h", 1, 0, 0}, {"h", 1, 2, 0}}},
      {"ammonia", {{"n", 0, 0, 0}, {"h", 1, 0, 0}, {"h", 1, 2, 0}, {"h", 1, 2, 3}}},
      {"formaldehyde", {{"c", 0, 0, 0}, {"o", 1, 0, 0}, {"h", 1, 2, 0}, {"h", 1, 2, 3}}},
      {"methane", {{"c", 0, 0, 0}, {"h", 1, 0, 0}, {"h", 1, 2, 0}, {"h", 1, 2, 3}, {"h", 1, 2, 3}}},
      // H-C-N and H-N-C: the dummy above the middle atom, the last atom
      // at 90 degrees from it and 180 degrees round from the first.
      {"hcn", {{"h", 0, 0, 0}, {"c", 1, 0, 0}, {"x", 2, 1, 0}, {"n", 2, 3, 1}}},
      {"hnc", {{"h", 0, 0, 0}, {"n", 1, 0, 0}, {"x", 2, 1, 0}, {"c", 2, 3, 1}}},
  };
  return z;
}

// The z-matrix card's lines and variables section for the molecule at
// its start geometry (real atoms in the fixture's order).
std::string zmatrix_deck(const Ref& ref) {
  const ZMat* zm = nullptr;
  for (const ZMat& z : zmats())
    if (ref.name == z.name) zm = &z;
  if (!zm) {
    ADD_FAILURE() << "no z-matrix for " << ref.name;
    return {};
  }
  const Vec x0 = coords(ref.start);
  std::vector<int> atom;  // z-matrix line -> fixture atom (0 for the dummy)
  int next = 1;
  for (const ZLine& l : zm->lines) atom.push_back(l.sym[0] == 'x' ? 0 : next++);
  std::string lines, vars = "variables\n";
  char buf[160];
  int nv = 0;
  auto var = [&](const std::string& kind, double v) {
    const std::string name = kind + std::to_string(++nv);
    std::snprintf(buf, sizeof buf, "%s %.8f\n", name.c_str(), v);
    vars += buf;
    return name;
  };
  for (std::size_t i = 0; i < zm->lines.size(); ++i) {
    const ZLine& l = zm->lines[i];
    lines += l.sym;
    const int me = atom[i];
    if (me == 0) {
      // The dummy: 1 angstrom from its atom, at 90 degrees to the axis.
      std::snprintf(buf, sizeof buf, " %d 1.0 %d 90.", l.a, l.b);
      lines += std::string(buf) + "\n";
      continue;
    }
    const int A = atom[std::size_t(l.a) - 1];
    if (l.a) lines += " " + std::to_string(l.a) + " " + var("r", optjob::dist(x0, me, A) / kBohr);
    if (l.b) {
      const int B = atom[std::size_t(l.b) - 1];
      if (B == 0)
        lines += " " + std::to_string(l.b) + " 90.";
      else
        lines += " " + std::to_string(l.b) + " " + var("a", optjob::angle(x0, me, A, B) * kDeg);
    }
    if (l.c) {
      const int B = atom[std::size_t(l.b) - 1], C = atom[std::size_t(l.c) - 1];
      if (B == 0)
        lines += " " + std::to_string(l.c) + " 180.";
      else
        lines += " " + std::to_string(l.c) + " " + var("d", optjob::dihedral(x0, me, A, B, C) * kDeg);
    }
    lines += "\n";
  }
  return lines + vars;
}

const char* kTight = " gtol=1e-6 dtol=1e-6 etol=1e-8";
// .zmat keeps six decimals of angstrom: 1e-6 angstrom on a C-N triple
// bond is a force of about 1.5e-6 Eh/bohr, so z-matrix runs ask 3e-6.
const char* kTightZ = " gtol=3e-6 dtol=1e-6 etol=1e-8";
// Later passes start from the previous pass's orbitals; iter=100 leaves
// the first pass room to reach thre 10 from the default guess.
const char* kBody = "scf thre=10 iter=100\nforc\njump\n";

class OptQMRun : public drvtest::DriverRun {
 protected:
  // Runs the deck; the opti card of each pass after an SCF first records
  // the geometry of job.coord and the energy of job.control.
  xal::Termination run_opt(const std::string& deck, int N) {
    xal::module_table().optcard = [this, N](int inp, int ncycle, int nreal) {
      xal::io::OpenSpec spec;
      spec.status = xal::io::Status::Old;
      EXPECT_EQ(xal::io::open(47, "job.control", spec), 0);
      int flag = 1;
      xal::fdcntrl(47, 7, "$energy", flag);
      if (flag == 0) {  // not before the first SCF
        int iv = 0;
        double e = 0.0;
        std::string cv;
        xal::rdcntrl(47, 7, "$energy", 2, iv, e, cv);
        energies.push_back(e);
      }
      xal::io::close(47);
      if (flag == 0) geometries.push_back(optjob::read_coord(N));
      xal::optcard(inp, ncycle, nreal);
    };
    ::testing::internal::CaptureStderr();
    const auto t = run(deck);
    ::testing::internal::GetCapturedStderr();
    return t;
  }
  // The last pass against the reference; the number of passes printed
  // beside psi4's steps.
  void expect_final(const Ref& ref) {
    ASSERT_FALSE(geometries.empty());
    EXPECT_NEAR(energies.back(), ref.energy, 1e-7);
    expect_geometry(geometries.back(), coords(ref.final));
    const Vec& x = geometries.back();
    const Vec r = coords(ref.final);
    double dr = 0.0;
    for (int i = 1; 3 * i <= int(r.size()); ++i)
      for (int j = i + 1; 3 * j <= int(r.size()); ++j)
        dr = std::max(dr, std::abs(optjob::dist(x, i, j) - optjob::dist(r, i, j)) / kBohr);
    std::printf("[ passes ] %s: %zu energies (psi4 %d steps), E - psi4 %.1e Eh, distances within %.1e A\n",
                ::testing::UnitTest::GetInstance()->current_test_info()->name(), energies.size(), ref.steps,
                energies.back() - ref.energy, dr);
  }
  std::vector<Vec> geometries;
  Vec energies;
  xaltest::OneBlasThread one_thread;
};

// ---------------------------------------------------------------- minima

struct MinCase {
  const char* molecule;
  const char* basis;
  const char* coords;  // "deloc", "cart" or "zmat"
};

void PrintTo(const MinCase& c, std::ostream* os) { *os << c.molecule << " " << c.basis << " " << c.coords; }

class Minima : public OptQMRun, public ::testing::WithParamInterface<MinCase> {};

TEST_P(Minima, AgainstOptking) {
  const MinCase c = GetParam();
  const Ref& ref = find(c.molecule, c.basis);
  ASSERT_FALSE(ref.start.empty());
  const std::string coords = c.coords;
  std::string deck = "titl optimizer test\n";
  if (coords == "zmat") {
    deck += "geom=zmat\n" + zmatrix_deck(ref) + "basis=" + c.basis + "\nopti coor=zmat" + kTightZ +
            "\ngeom=zmat\nbasis=" + c.basis + "\n" + kBody + "stop\n";
  } else {
    deck += "geom=xal bohr\n" + optjob::atoms_deck(ref.start) + "basis=" + c.basis + "\nopti" +
            (coords == "cart" ? " coor=cart" : "") + kTight + "\n" + kBody + "stop\n";
  }
  const auto t = run_opt(deck, int(ref.start.size()));
  ASSERT_EQ(t.status, 0) << out();
  expect_final(ref);
}

std::vector<MinCase> minima() {
  std::vector<MinCase> v;
  for (const char* m : {"water", "ammonia", "formaldehyde", "methane", "hcn", "hnc"})
    for (const char* b : {"sto-3g", "6-31g*"})
      for (const char* c : {"deloc", "cart", "zmat"}) v.push_back({m, b, c});
  return v;
}

std::string case_name(const std::string& s) {
  std::string t;
  for (char ch : s) t += std::isalnum(static_cast<unsigned char>(ch)) ? ch : (ch == '*' ? 's' : '_');
  return t;
}

INSTANTIATE_TEST_SUITE_P(OptQM, Minima, ::testing::ValuesIn(minima()), [](const auto& info) {
  return case_name(std::string(info.param.molecule) + "_" + info.param.basis + "_" + info.param.coords);
});

// ---------------------------------------------------------------- saddles

class Saddles : public OptQMRun, public ::testing::WithParamInterface<const char*> {};

// The number of negative values among the last "Hessian Eigenvalues:" of
// the output.
int last_negative_count(const std::string& out) {
  const auto p = out.rfind("  Hessian Eigenvalues:\n");
  if (p == std::string::npos) return -1;
  std::istringstream is(out.substr(p + 23));
  int neg = 0;
  for (std::string line; std::getline(is, line) && !line.empty();) {
    std::istringstream ls(line);
    for (double v; ls >> v;) neg += v < 0.0;
  }
  return neg;
}

TEST_P(Saddles, AgainstOptking) {
  const Ref& ref = find(GetParam(), "6-31g*");
  const int N = int(ref.start.size());
  ASSERT_EQ(ref.hessian.size(), 9u * std::size_t(N) * std::size_t(N));
  xal::WrHESS("job.hess", 8, 0, 3 * N, ref.hessian.data());
  const std::string deck = "titl optimizer test\ngeom=xal bohr noor nocm symm=0\n" + optjob::atoms_deck(ref.start) +
                           "basis=6-31g*\nopti type=ts" + kTight + "\n" + kBody + "stop\n";
  const auto t = run_opt(deck, N);
  ASSERT_EQ(t.status, 0) << out();
  expect_final(ref);
  EXPECT_EQ(last_negative_count(out()), 1);
}

INSTANTIATE_TEST_SUITE_P(OptQM, Saddles, ::testing::Values("ammonia_inversion", "hcn_hnc"),
                         [](const auto& info) { return std::string(info.param); });

// ----------------------------------------------------------- constraints

struct ConCase {
  const char* name;
  const char* how;  // "deloc", "lagrange" or "penalty"
};

void PrintTo(const ConCase& c, std::ostream* os) { *os << c.name << " " << c.how; }

class Constrained : public OptQMRun, public ::testing::WithParamInterface<ConCase> {};

TEST_P(Constrained, AgainstOptking) {
  const ConCase c = GetParam();
  const Ref& ref = find(c.name, "6-31g*");
  ASSERT_FALSE(ref.start.empty());
  const int N = int(ref.start.size());
  std::ofstream(dir / "lagrange.opt") << "$contype  1\n";
  std::ofstream(dir / "penalty.opt") << "$contype -2\n";
  const std::string how = c.how;
  std::string card = "opti";
  if (how == "lagrange") card += " coor=cart file=lagrange.opt";
  if (how == "penalty") card += " coor=cart file=penalty.opt";
  if (how == "cart") card += " coor=cart";
  std::string sections;
  if (ref.kind == "frozen_distance") sections = "$constraint\nstre 1 2 1.0\n$endconstraint\n";
  if (ref.kind == "frozen_dihedral") sections = "$constraint\ntors 1 2 3 4\n$endconstraint\n";
  if (ref.kind == "frozen_cartesian") sections = "$fix\n   1  XYZ\n   2  XYZ\n$endfix\n";
  const std::string deck = "titl optimizer test\ngeom=xal bohr symm=0\n" + optjob::atoms_deck(ref.start) +
                           "basis=6-31g*\n" + card + kTight + "\n" + sections + kBody + "stop\n";
  const auto t = run_opt(deck, N);
  ASSERT_EQ(t.status, 0) << out();
  expect_final(ref);
  const Vec& x = geometries.back();
  const Vec& x0 = geometries.front();
  if (ref.kind == "frozen_distance") {
    EXPECT_NEAR(optjob::dist(x, 1, 2), kBohr, 1e-6);
  } else if (ref.kind == "frozen_dihedral") {
    EXPECT_NEAR(std::remainder(optjob::dihedral(x, 1, 2, 3, 4) - optjob::dihedral(x0, 1, 2, 3, 4), 2 * M_PI), 0.0, 1e-6);
  } else if (ref.kind == "frozen_cartesian" && how == "cart") {
    // Cartesian steps leave the fixed coordinates as they were.
    for (std::size_t k = 0; k < 6; ++k) EXPECT_NEAR(x[k], x0[k], 1e-12) << k;
  } else if (ref.kind == "frozen_cartesian") {
    // Internal coordinates hold the primitives among the fixed atoms.
    EXPECT_NEAR(optjob::dist(x, 1, 2), optjob::dist(x0, 1, 2), 1e-6);
  }
}

INSTANTIATE_TEST_SUITE_P(
    OptQM, Constrained,
    ::testing::Values(ConCase{"water_stre", "deloc"}, ConCase{"water_stre", "lagrange"},
                      ConCase{"water_stre", "penalty"}, ConCase{"hooh_60", "deloc"}, ConCase{"hooh_60", "lagrange"},
                      ConCase{"hooh_60", "penalty"}, ConCase{"hooh_90", "deloc"}, ConCase{"hooh_90", "lagrange"},
                      ConCase{"hooh_90", "penalty"}, ConCase{"hooh_120", "deloc"},
                      ConCase{"hooh_120", "lagrange"}, ConCase{"hooh_120", "penalty"},
                      ConCase{"hooh_180", "deloc"}, ConCase{"water_fixed", "deloc"},
                      ConCase{"water_fixed", "cart"}),
    [](const auto& info) { return std::string(info.param.name) + "_" + info.param.how; });

// ---------------------------------------------------------------- rerun

class Rerun : public OptQMRun, public ::testing::WithParamInterface<const char*> {};

// The cycle energies of a log's " ** Cycle" lines, by cycle.
std::vector<std::pair<int, double>> cycle_energies(const std::string& log) {
  std::vector<std::pair<int, double>> v;
  for (const auto& row : jobdeck::fields_after(log, " ** Cycle")) v.emplace_back(std::stoi(row.at(0)), std::stod(row.at(2)));
  return v;
}

TEST_P(Rerun, AfterAStopAgainstTheRunWithout) {
  const Ref& ref = find("water", "6-31g*");
  const std::string coords = GetParam();
  auto deck = [&](const std::string& extra) {
    if (coords == "zmat")
      return "titl optimizer test\ngeom=zmat\n" + zmatrix_deck(ref) + "basis=6-31g*\nopti coor=zmat" + extra + kTightZ +
             "\ngeom=zmat\nbasis=6-31g*\n" + kBody + "stop\n";
    return "titl optimizer test\ngeom=xal bohr\n" + optjob::atoms_deck(ref.start) + "basis=6-31g*\nopti" +
           (coords == "cart" ? " coor=cart" : "") + extra + kTight + "\n" + kBody + "stop\n";
  };
  ASSERT_EQ(run_opt(deck(""), 3).status, 0) << out();
  const auto whole = cycle_energies(file("job.log"));
  ASSERT_GT(whole.size(), 3u);
  jobdeck::fresh_job(dir);
  ASSERT_EQ(run_opt(deck(" optc=2"), 3).status, 2) << out();
  xaltest::reset_program_state();
  xal::reset_module_table();
  energies.clear();
  geometries.clear();
  ASSERT_EQ(run_opt(deck(""), 3).status, 0) << out();
  EXPECT_NE(out().find("**WARNING** The geometry in job." + std::string(coords == "zmat" ? "zmat" : "coord") +
                       " is not the one the checkpoint job.optchk holds for optimization cycle 3"),
            std::string::npos);
  const auto again = cycle_energies(file("job.log"));
  ASSERT_EQ(again.size() + 2, whole.size());
  for (std::size_t k = 0; k < again.size(); ++k) {
    EXPECT_EQ(again[k].first, whole[k + 2].first);
    EXPECT_NEAR(again[k].second, whole[k + 2].second, 1e-8) << "cycle " << again[k].first;
  }
  expect_final(ref);
}

INSTANTIATE_TEST_SUITE_P(OptQM, Rerun, ::testing::Values("deloc", "cart", "zmat"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
