// Gradients of whole jobs with pseudopotentials, run in the process
// (geometry, basis from the library files of tests/jobs/ecp_bases, SCF
// thre 10, "forc thr1=12"):
//  EcpPeers      against NWChem 7.0.2 and psi4 1.3.2 (data/grad_ecp.txt,
//                tools/make_ecp_jobs.py --grad): RHF HI, AgH, NaCl (LANL2DZ,
//                Cartesian), HgH2 (RSC potential, g projector), UHF HI+;
//                .grad = minus each peer's gradient within 1e-7 Eh/bohr;
//                the pseudopotential term (the "Pseudopotential
//                contribution" table less the "ele-nuc" one: the tables are
//                running sums) = minus psi4's ECP gradient, 1e-7
//  EcpForces     forces = -(E(+h) - E(-h))/2h of the program's energies
//                (NaCl, h = 1e-3 bohr), 2e-6; symmetry on = off in one frame
//                (SnI4 and XeF2 in LANL2DZ), 1e-8; an sp shell and a shell
//                of two contractions beside the potential = the basis
//                segmented by the card, 1e-8
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "basis/tests/bastest.h"
#include "derivatives/force/tests/forcejob.h"
#include "tests/support/fixture_cases.h"
#include "tests/support/xaltest.h"

namespace {

using namespace frcjob;

struct EcpRef {
  std::string name, library, ref;
  std::vector<Atom> atoms;
  int charge = 0, mult = 1, cartesian = 0;
  double e_nwchem = 0.0, e_psi4 = 0.0;
  std::map<std::string, std::vector<double>> grads;  // nwchem, psi4, psi4_ecp
};

const std::vector<EcpRef>& refs() {
  static const std::vector<EcpRef> r = [] {
    std::vector<EcpRef> out;
    const auto head = [&](std::istream& f) -> std::vector<Atom>& {
      EcpRef& c = out.emplace_back();
      f >> c.name >> c.library >> c.ref;
      return c.atoms;
    };
    const auto word = [&](std::istream& f, const std::string& w) {
      EcpRef& c = out.back();
      if (w == "charge") {
        f >> c.charge;
      } else if (w == "mult") {
        f >> c.mult;
      } else if (w == "cartesian") {
        f >> c.cartesian;
      } else if (w == "etot_nwchem") {
        f >> c.e_nwchem;
      } else if (w == "etot_psi4") {
        f >> c.e_psi4;
      } else {
        std::vector<double>& g = c.grads[w];
        g.resize(3 * c.atoms.size());
        for (double& v : g) f >> v;
      }
    };
    xaltest::for_each_case("derivatives/force/tests/data/grad_ecp.txt", head, word);
    return out;
  }();
  return r;
}

// Whole jobs with the library files of the pseudopotential job tests.
class EcpForceJob : public ForceInvariants {
 protected:
  void SetUp() override {
    ForceInvariants::SetUp();
    env.set("XAL_BASDIR", xaltest::source_path("tests/jobs/ecp_bases").string() + "/");
  }
};

class EcpPeers : public EcpForceJob, public ::testing::WithParamInterface<std::string> {};

TEST_P(EcpPeers, GradientsAndTheirPseudopotentialTerm) {
  const EcpRef* r = nullptr;
  for (const EcpRef& c : refs())
    if (c.name == GetParam()) r = &c;
  ASSERT_NE(r, nullptr);
  std::string geom = " noor nocm symm=0";
  if (r->charge != 0) geom += " char=" + std::to_string(r->charge);
  if (r->mult != 1) geom += " mult=" + std::to_string(r->mult);
  // Hg from the atomic densities, as the energy job, with the final
  // integral threshold 1e-12: at 1e-10 its SCF at thre 10 lingers with the
  // Brillouin measure near 5e-9 and may reach the 50-pass limit.
  const std::string guess = r->name == "hgh2_rsc" ? "inte thre=12\ngues=atom\n" : "";
  const JobResult j = job(deck_for(r->atoms, geom, r->library, guess, "scf thre=10", "forc thr1=12"));
  // HgH2 with the RSC potential: 7.7e-8 Eh from both peers (which agree to
  // 5e-10), the difference of the Hamiltonian outside the pseudopotential
  // matrix that ecp/README.md describes; the gradient agrees to 1e-8.
  const double etol = r->name == "hgh2_rsc" ? 1e-7 : 1e-8;
  EXPECT_NEAR(j.energy, r->e_nwchem, etol);
  EXPECT_NEAR(j.energy, r->e_psi4, etol);
  expect_minus(j.grad, r->grads.at("nwchem"), 1e-7, ".grad against NWChem");
  expect_minus(j.grad, r->grads.at("psi4"), 1e-7, ".grad against psi4");
  std::vector<double> term = g_terms.at("Pseudopotential contribution");
  const std::vector<double>& attraction = g_terms.at("ele-nuc");
  for (std::size_t k = 0; k < term.size(); ++k) term[k] -= attraction[k];
  expect_minus(term, r->grads.at("psi4_ecp"), 1e-7, "pseudopotential term against psi4");
  double worst = 0.0, wterm = 0.0;
  for (std::size_t k = 0; k < j.grad.size(); ++k) {
    worst = std::max(worst, std::abs(j.grad[k] + r->grads.at("nwchem")[k]));
    wterm = std::max(wterm, std::abs(term[k] + r->grads.at("psi4_ecp")[k]));
  }
  std::printf("%s: .grad against NWChem %.2e, the term against psi4 %.2e\n", r->name.c_str(), worst,
              wterm);
}

INSTANTIATE_TEST_SUITE_P(Molecules, EcpPeers,
                         ::testing::Values("hi", "hi_cation", "agh", "nacl", "hgh2_rsc"),
                         [](const auto& info) { return info.param; });

TEST_F(EcpForceJob, ForcesAreEnergyDifferences) {
  const std::vector<Atom> nacl = {{"Na", 0.1, -0.2, 0.0}, {"Cl", 0.4, 0.5, 4.4}};
  const std::string geom = " noor nocm symm=0";
  const JobResult at = job(deck_for(nacl, geom, "lanl2dz", "", "scf thre=10", "forc thr1=12"));
  const double h = 1e-3;
  for (int k = 0; k < 6; ++k) {
    double e[2];
    for (int s = 0; s < 2; ++s) {
      std::vector<Atom> m = nacl;
      double* x[3] = {&m[k / 3].x, &m[k / 3].y, &m[k / 3].z};
      *x[k % 3] += s == 0 ? h : -h;
      e[s] = job(deck_for(m, geom, "lanl2dz", "", "scf thre=10", "stop"), false).energy;
    }
    EXPECT_NEAR(at.grad[std::size_t(k)], -(e[0] - e[1]) / (2 * h), 2e-6) << "coordinate " << k + 1;
  }
}

// With the molecule's symmetry and without it, both in the input frame:
// the same forces. The two-electron part is screened at 1e-14 (its default
// 1e-10 leaves 2e-8 between the two runs of SnI4).
TEST_F(EcpForceJob, SymmetryOnEqualsOff) {
  const double a = 2.9329;  // Sn-I 5.08 bohr
  const struct {
    const char* name;
    std::vector<Atom> atoms;
    const char* guess;
  } cases[] = {
      {"SnI4", {{"Sn", 0, 0, 0}, {"I", a, a, a}, {"I", -a, -a, a}, {"I", -a, a, -a}, {"I", a, -a, -a}},
       "gues=atom\n"},
      {"XeF2", {{"Xe", 0, 0, 0}, {"F", 0, 0, 3.75}, {"F", 0, 0, -3.75}}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const JobResult on = job(deck_for(c.atoms, " noor", "lanl2dz", c.guess, "scf thre=10",
                                      "forc thr1=12 thr2=14"));
    EXPECT_EQ(out().find("Point Group: C1 "), std::string::npos);
    const JobResult off = job(deck_for(c.atoms, " noor symm=0", "lanl2dz", c.guess, "scf thre=10",
                                       "forc thr1=12 thr2=14"));
    EXPECT_NEAR(on.energy, off.energy, 1e-8);
    expect_equal(on.grad, off.grad, 1e-8, "symmetry on and off");
  }
}

// HI with the def2-SVP potential of I and an I basis holding an sp shell
// and a p shell of two contractions: the forces of the basis as it is and
// segmented by the card agree.
TEST_F(EcpForceJob, SpAndGeneralShellsEqualTheSegmentedBasis) {
  const std::string text = xaltest::source_text("tests/jobs/ecp_bases/def2-svp.bas");
  const std::string ecp = text.substr(text.find("effective core potential"));
  using bastest::bline;
  // The library outside the job folder, which each job empties.
  struct Folder {
    fs::path p = xaltest::make_temp_dir("ecpsp");
    ~Folder() { fs::remove_all(p); }
  } lib_dir;
  std::ofstream(lib_dir.p / "ecpsp.bas")
      << "sp and general shells of I beside its def2-SVP potential\n" << bastest::for_line("h")
      << bline("s", {"13.010701", "0.019682158"}) << bline("", {"1.9622572", "0.13796524"})
      << bline("", {"0.44453796", "0.47831935"}) << bline("s", {"0.12194920", "1.0"})
      << bastest::for_line("i") << bline("s", {"5.899", "-0.37"}) << bline("", {"2.949", "0.91"})
      << bline("l", {"0.62", "1.0", "1.0"}) << bline("p", {"2.591", "-0.31", "0.1"})
      << bline("", {"1.287", "0.38", "-0.4"}) << bline("", {"0.552", "0.61", "1.0"})
      << bline("d", {"0.35", "1.0"}) << ecp;
  env.set("XAL_BASDIR", lib_dir.p.string() + "/");
  const std::vector<Atom> hi = {{"I", 0.31, -0.22, 0.17}, {"H", 1.41, 1.48, 2.13}};
  const std::string geom = " noor nocm symm=0";
  // At the default integral threshold the SCF can linger just above 1e-10.
  const std::string deck = deck_for(hi, geom, "ecpsp", "inte thre=12\n", "scf thre=10", "forc thr1=12");
  const JobResult as = job(deck);
  std::string seg = deck;
  seg.replace(seg.find("basis=ecpsp"), 11, "basis basi=ecpsp segm");
  const JobResult segmented = job(seg);
  EXPECT_NE(out().find("    General Contracted shells have been segmented"), std::string::npos);
  EXPECT_NEAR(as.energy, segmented.energy, 1e-9);
  expect_equal(as.grad, segmented.grad, 1e-8, "segmented by the card");
}

}  // namespace
