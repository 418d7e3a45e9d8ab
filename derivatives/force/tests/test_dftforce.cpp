// Kohn-Sham gradients of whole jobs (geometry, basis, SCF, "forc") run in
// the process, B3LYP/6-31G* with Cartesian d unless named:
//  DftEnergyDifferences  with "wght" (the grids move with their atoms):
//                forces = -(E(+h) - E(-h))/2h of the program's own SCF
//                energies (h = 1e-3 bohr, thre 10, the default grid of the
//                SCF card, both steps on one grid), 1e-6; force sums below
//                1e-9; RKS water and methanol, UKS OH (with its symmetry)
//                and triplet CH2
//  DftPsi4       against psi4 1.3.2 (data/dftgrad_psi4.txt,
//                tools/make_dftgrad_fixtures.py; grid 300 x 5810) without
//                "wght": grid factor 14 within 1e-5, the default within 1e-4
//  DftForces     symmetry on = off in the symmetric run's frame, with and
//                without "wght", with the same electron count; the edges:
//                no functional, dummy atoms, the open path at multiplicity
//                1, one unique atom, print levels, one word short
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "derivatives/force/frcsvc.h"
#include "derivatives/force/tests/forcejob.h"
#include "dft/graddft.h"
#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/units.h"
#include "jobfiles/control.h"
#include "tests/support/fixture_cases.h"
#include "tests/support/xaltest.h"

namespace {

using namespace frcjob;

struct DftRef {
  std::string molecule, functional, ref;
  std::vector<Atom> atoms;
  int mult = 1;
  double etot = 0.0;
  std::vector<double> grad;  // energy gradient, 3 per atom
};

std::vector<DftRef> load_refs() {
  std::vector<DftRef> out;
  const auto head = [&](std::istream& f) -> std::vector<Atom>& {
    DftRef& r = out.emplace_back();
    f >> r.molecule >> r.functional >> r.ref;
    return r.atoms;
  };
  const auto word = [&](std::istream& f, const std::string& w) {
    DftRef& r = out.back();
    if (w == "mult") {
      f >> r.mult;
    } else if (w == "etot") {
      f >> r.etot;
    } else if (w == "total") {
      r.grad.resize(3 * r.atoms.size());
      for (double& v : r.grad) f >> v;
    }
  };
  xaltest::for_each_case("derivatives/force/tests/data/dftgrad_psi4.txt", head, word);
  return out;
}

const DftRef& ref_of(const std::string& mol, const std::string& func) {
  static const std::vector<DftRef> all = load_refs();
  for (const DftRef& r : all)
    if (r.molecule == mol && r.functional == func) return r;
  static const DftRef none;
  ADD_FAILURE() << "no reference for " << mol << " " << func;
  return none;
}

std::string mult_opt(const DftRef& r) { return r.mult == 1 ? "" : " mult=" + std::to_string(r.mult); }

class DftForce : public ForceInvariants {
 protected:
  // The KS job: geometry options, SCF options after "dft=", FORC card.
  JobResult ks(const std::vector<Atom>& atoms, const std::string& geom, const std::string& scf,
               const std::string& forc, bool with_forces = true, const std::string& basis = "6-31g*") {
    return job(deck_for(atoms, geom, basis, "", "scf thre=10 dft=" + scf, forc), with_forces);
  }
  // Symmetry on against off in the frame of the symmetric run.
  void symmetry_on_off(const std::vector<Atom>& atoms, const std::string& basis) {
    for (const char* forc : {"forc thr2=12", "forc wght thr2=12"}) {
      SCOPED_TRACE(forc);
      const JobResult sym = ks(atoms, "", "b3lyp", forc, true, basis);
      EXPECT_NE(out().find("point group"), std::string::npos);
      const double nsym = grad_electrons();
      const JobResult off = ks(sym.coord, " noor nocm symm=0", "b3lyp", forc, true, basis);
      expect_equal(sym.grad, off.grad, 1e-8, "symmetry on/off");
      EXPECT_NEAR(nsym, grad_electrons(), 1e-6);
    }
  }
  // The electron count of the XC gradient's line.
  double grad_electrons() const {
    const std::string o = out(), key = " Number of electrons over grid:   ";
    const std::size_t p = o.rfind(key);
    if (p == std::string::npos) return NAN;
    return std::stod(o.substr(p + key.size(), 24));
  }
};

// ---------------------------------------------------------------- wght

struct FdCase {
  const char* molecule;
  std::vector<int> coords;  // 0-based Cartesian coordinates checked
  const char* geom = " noor nocm symm=0";
};

class DftEnergyDifferences : public DftForce, public ::testing::WithParamInterface<FdCase> {};

TEST_P(DftEnergyDifferences, WeightGradientIsMinusTheEnergyDifference) {
  const DftRef& r = ref_of(GetParam().molecule, "b3lyp");
  const std::string geom = GetParam().geom + mult_opt(r);
  const JobResult at = ks(r.atoms, geom, "b3lyp", "forc wght thr2=12");
  ASSERT_EQ(at.grad.size(), 3 * r.atoms.size());
  EXPECT_NE(out().find(" Weight derivatives are:"), std::string::npos);
  for (int c = 0; c < 3; ++c) {
    double s = 0.0;
    for (std::size_t i = 0; i < r.atoms.size(); ++i) s += at.grad[3 * i + std::size_t(c)];
    EXPECT_LT(std::abs(s), 1e-9) << "axis " << c + 1;
  }
  constexpr double h = 1e-3;
  for (int k : GetParam().coords) {
    double e[2];
    for (int s = 0; s < 2; ++s) {
      std::vector<Atom> m = r.atoms;
      double* x = &m[std::size_t(k / 3)].x + k % 3;
      *x += s == 0 ? h : -h;
      // Room for the SCF at thre 10, which can linger just above it for tens
      // of cycles; an energy of an SCF that did not converge fails the job.
      e[s] = ks(m, geom, "b3lyp iter=100", "stop", false).energy;
    }
    EXPECT_NEAR(at.grad[std::size_t(k)], -(e[0] - e[1]) / (2 * h), 1e-6) << "coordinate " << k + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DftEnergyDifferences,
                         // OH with its symmetry (C2v, the frame moved to the centre of mass):
                         // without it the orientation of the singly occupied pi orbital about
                         // the axis is free, and the grid, which is not cylindrical, makes the
                         // SCF energies differ by some 1e-8 from one geometry to the next.
                         // Methanol one coordinate a case, so its jobs run side by side.
                         ::testing::Values(FdCase{"water", {2, 4}}, FdCase{"methanol", {0}},
                                           FdCase{"methanol", {4}}, FdCase{"methanol", {6}},
                                           FdCase{"oh", {2, 5}, " noor"}, FdCase{"ch2", {2, 4}}),
                         [](const auto& info) {
                           std::string name = info.param.molecule;
                           for (int k : info.param.coords) name += "_" + std::to_string(k + 1);
                           return name;
                         });

// ---------------------------------------------------------------- psi4

struct Psi4Case {
  const char* molecule;
  const char* functional;
};

class DftPsi4 : public DftForce, public ::testing::WithParamInterface<Psi4Case> {};

// The unique atoms' grids (symmetry on, the frame moved to the centre of
// mass, which leaves the forces as they are) at grid factor 14 and at the
// default factor; SCF thre 9 (at 10 the Kohn-Sham iterations of methanol
// at factor 14 can stall just above it).
TEST_P(DftPsi4, ForcesAgainstPsi4) {
  const DftRef& r = ref_of(GetParam().molecule, GetParam().functional);
  ASSERT_EQ(r.grad.size(), 3 * r.atoms.size());
  const struct {
    const char* scf;
    double tol;
  } grids[] = {{" fact=14", 1e-5}, {"", 1e-4}};
  for (const auto& g : grids) {
    SCOPED_TRACE(g.scf);
    const JobResult j = job(deck_for(r.atoms, " noor" + mult_opt(r), "6-31g*", "",
                                     "scf thre=9 dft=" + r.functional + g.scf, "forc thr2=12"));
    expect_minus(j.grad, r.grad, g.tol, ".grad");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DftPsi4,
    ::testing::Values(Psi4Case{"water", "b3lyp"}, Psi4Case{"water", "blyp"}, Psi4Case{"water", "svwn"},
                      Psi4Case{"methanol", "b3lyp"}, Psi4Case{"methanol", "blyp"},
                      Psi4Case{"methanol", "svwn"}, Psi4Case{"oh", "b3lyp"}, Psi4Case{"ch2", "b3lyp"}),
    [](const auto& info) { return std::string(info.param.molecule) + "_" + info.param.functional; });

// ---------------------------------------------------------------- symmetry

// Water (C2v) and ethylene (D2h, STO-3G): the reduced grids of the unique
// atoms (with "wght" the images of their completed contributions) against
// all grids in the symmetric run's frame.
TEST_F(DftForce, SymmetryOnEqualsOffWater) { symmetry_on_off(ref_of("water", "b3lyp").atoms, "6-31g*"); }

TEST_F(DftForce, SymmetryOnEqualsOffEthylene) {
  symmetry_on_off({{"C", 0, 0, 1.2652}, {"C", 0, 0, -1.2652}, {"H", 0, 1.7434, 2.3309},
                   {"H", 0, -1.7434, 2.3309}, {"H", 0, 1.7434, -2.3309}, {"H", 0, -1.7434, -2.3309}},
                  "sto-3g");
}

// ---------------------------------------------------------------- edges

// Dummy centres ($ndummy) stay out of the XC gradient: the forces of water
// with two dummies are those without them.
TEST_F(DftForce, DummyAtoms) {
  const DftRef& r = ref_of("water", "b3lyp");
  const JobResult plain = ks(r.atoms, " noor nocm symm=0", "svwn", "forc thr2=12");
  std::vector<Atom> with = r.atoms;
  with.push_back({"x", 0.0, 0.0, 3.0});
  with.push_back({"x", 1.0, 0.0, 3.0});
  fresh_folder();
  const auto t = run_job(deck_for(with, " noor nocm symm=0", "6-31g*", "", "scf thre=10 dft=svwn", "forc thr2=12"));
  ASSERT_EQ(t.status, 0) << out();
  EXPECT_NE(file("job.control").find("$ndummy"), std::string::npos);
  expect_equal(grad_file(dir / "job.grad", 3), plain.grad, 1e-10, "dummy atoms");
}

// A UKS singlet (nbeta > 0 at multiplicity 1) runs the open-shell path and
// gives the RKS forces.
TEST_F(DftForce, OpenPathAtMultiplicityOne) {
  const DftRef& r = ref_of("water", "b3lyp");
  const JobResult rks = ks(r.atoms, " noor nocm symm=0", "b3lyp", "forc thr2=12");
  const JobResult uks = job(deck_for(r.atoms, " noor nocm symm=0", "6-31g*", "guess=huckel uhfs\n",
                                     "scf thre=10 dft=b3lyp", "forc thr2=12"));
  EXPECT_NE(out().find("UHF/DFT"), std::string::npos);
  expect_equal(uks.grad, rks.grad, 1e-8, "UKS singlet");
}

// Print levels of the FORC card; one unique atom (N2 with symmetry) makes
// one driver call, without a timing summary.
TEST_F(DftForce, PrintLevelsAndOneUniqueAtom) {
  const DftRef& r = ref_of("water", "b3lyp");
  const struct {
    int prin;
    bool table, summary, thresholds;
  } rows[] = {{1, false, false, false}, {2, true, true, false}, {3, true, true, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.prin);
    ks(r.atoms, " noor nocm symm=0", "svwn", "forc thr2=12 prin=" + std::to_string(row.prin));
    const std::string o = out();
    EXPECT_EQ(o.find("\n DFT gradient contribution is:\n") != std::string::npos, row.table);
    EXPECT_EQ(o.find("\n Time for weight derivatives:  ") != std::string::npos, row.summary);
    EXPECT_EQ(o.find("\n ** DFT thresholds  thrsh: 1.0E-12 thint: 1.0E-07") != std::string::npos,
              row.thresholds);
    EXPECT_NE(o.find("\nMaster CPU time for XC part of gradient ="), std::string::npos);
    EXPECT_NE(o.find("\n Number of electrons over grid:   "), std::string::npos);
  }
  const std::vector<Atom> n2 = {{"N", 0.0, 0.0, 1.04}, {"N", 0.0, 0.0, -1.04}};
  const JobResult one = ks(n2, "", "svwn", "forc thr2=12 prin=2");
  EXPECT_EQ(out().find(" Time numerical integration:"), std::string::npos);
  EXPECT_NEAR(one.grad[2], -one.grad[5], 1e-10);
}

// Direct calls after a KS SCF: no functional in .control returns at once
// (.grad byte for byte as it was, nothing printed); one word short of the
// block stops naming GRADDFT, one word short of the basis tables GRADMAIN.
TEST_F(DftForce, DirectCalls) {
  const DftRef& r = ref_of("water", "b3lyp");
  std::string grad_before, grad_after, out_before, out_after;
  auto set_dft = [](int id) {
    ASSERT_EQ(xal::io::open(1, "job.control"), 0);
    xal::wrcntrl(1, 4, "$dft", 1, id, 0.0, "");
    xal::wrcntrl(1, 7, "$weight", 1, 0, 0.0, "");
    xal::wrcntrl(1, 6, "$print", 1, 1, 0.0, "");
    xal::io::close(1);
  };
  auto free_words = [](xal::PoolWord& f) {
    xal::getmem(0, f);
    xal::relmem(1);
    return xal::getivalf(xal::key::lcore) - f;
  };
  struct Row {
    const char* name;
    std::function<void()> call;
    const char* message;
  };
  const Row rows[] = {
      {"no functional",
       [&] {
         std::ofstream("job.grad") << "$gradient\n  1.0 2.0 3.0\n$end\n";
         grad_before = file("job.grad");
         set_dft(0);
         xal::io::flush(6);
         out_before = out();
         xal::PoolWord f = 0;
         const long long n = free_words(f);
         xal::GRADDFT(n, xal::bl(f));
         xal::io::flush(6);
         out_after = out();
         grad_after = file("job.grad");
       },
       nullptr},
      {"block one word short",
       [&] {
         set_dft(20);
         const xal::GradDftJob z = xal::graddft_job();
         xal::PoolWord f = 0;
         free_words(f);
         xal::GRADDFT(z.block + (long long)z.ncf * z.ncf - 1, xal::bl(f));
       },
       " Unable to allocate "},
      {"tables one word short",
       [&] {
         set_dft(20);
         const xal::GradDftJob z = xal::graddft_job();
         xal::PoolWord base = 0;
         xal::getmem(z.block, base);
         xal::GRADMAIN(z, std::max(z.ncf + 13 * z.nshell, z.natoms + 4 * z.nshell) - 1, base);
       },
       "Insufficient Scratch Memory in Subroutine     GRADMAIN"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    xal::Termination stop{0, ""};
    bool stopped = false;
    const auto t = run_job(deck_for(r.atoms, " noor nocm symm=0", "6-31g*", "", "scf dft=b3lyp", "stop"),
                           [&] {
                             try {
                               row.call();
                             } catch (const xal::Termination& e) {
                               stop = e;
                               stopped = true;
                             }
                           });
    (void)t;
    if (!row.message) {
      EXPECT_FALSE(stopped);
      EXPECT_EQ(grad_after, grad_before);
      EXPECT_EQ(out_after, out_before);
    } else {
      EXPECT_TRUE(stopped);
      EXPECT_EQ(stop.status, 9);
      EXPECT_NE(out().find(row.message), std::string::npos) << out();
      if (row.name == rows[1].name) {
        EXPECT_NE(out().find("GRADDFT"), std::string::npos);
      }
    }
    fresh_folder();
  }
}

}  // namespace
