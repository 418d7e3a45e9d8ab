// Closed-shell SCF jobs run by the program against psi4 (data/rhf_psi4.txt,
// tools/make_rhf_fixtures.py): total energies, all orbital energies (from
// the MO file) and the dipole (from .control, input frame); the same
// energy with and without molecular symmetry; a restart from the MO file.
// Open-shell jobs against psi4 UHF (data/uhf_psi4.txt,
// tools/make_uhf_fixtures.py): energies and <S**2>, the MO and natural
// orbital files; a singlet through the open-shell driver equals RHF; Fermi
// annealing ends at the plain UHF energy; an unconverged run.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "scf/tests/scfjob.h"
#include "tests/support/xaltest.h"

namespace {

using namespace scfjob;
namespace fs = std::filesystem;

class RhfPsi4 : public ::testing::TestWithParam<int> {};

TEST_P(RhfPsi4, EnergyOrbitalEnergiesAndDipole) {
  const Ref& r = refs().at(std::size_t(GetParam()));
  Job job(r, r.molecule);
  job.run();
  EXPECT_NEAR(job.key("$energy")[0], r.etot, 1e-6) << r.molecule << " " << r.basis;
  const std::vector<double> eps = job.mo_energies();
  ASSERT_EQ(eps.size(), r.eps.size());
  for (std::size_t k = 0; k < eps.size(); ++k) EXPECT_NEAR(eps[k], r.eps[k], 1e-5) << "orbital " << k + 1;
  const std::vector<double> d = job.key("$dipole");
  ASSERT_EQ(d.size(), 3u);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(d[std::size_t(c)], r.dip[c], 1e-4) << "component " << c + 1;
  EXPECT_NEAR(std::hypot(d[0], d[1], d[2]), std::hypot(r.dip[0], r.dip[1], r.dip[2]), 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Cases, RhfPsi4, ::testing::Range(0, 9), [](const auto& info) {
  const Ref& r = refs().at(std::size_t(info.param));
  std::string n = r.molecule + "_" + r.basis;
  for (char& c : n)
    c = c == '*' ? 's' : std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return n;
});

// C2v, C3v (Cs used) and Td (D2 used) against the same molecule with the
// symmetry threshold 0 (no operations).
TEST(RhfSymmetry, SameEnergyWithAndWithoutSymmetry) {
  for (const auto& [mol, basis] : {std::pair{"water", "6-31g**"}, std::pair{"ammonia", "6-31g**"},
                                    std::pair{"methane", "6-31g*"}}) {
    const Ref& r = ref_of(mol, basis);
    Job on(r, std::string(mol) + "-on"), off(r, std::string(mol) + "-off", " symm=0");
    on.run();
    off.run();
    EXPECT_EQ(off.out.find("Point Group: C1") != std::string::npos, true) << mol;
    EXPECT_EQ(on.out.find("Point Group: C1") == std::string::npos, true) << mol;
    EXPECT_NEAR(on.key("$energy")[0], off.key("$energy")[0], 1e-9) << mol;
  }
}

// Pseudo-diagonalisation once the Brillouin measure is below pseu, no shift
// and no DIIS in the first aufb passes: the same energy.
TEST(RhfOptions, PseudoDiagonalisationAufbauAndShift) {
  const Ref& r = ref_of("water", "6-31g*");
  Job job(r, "pseu", "", " pseu=0.01 aufb=2 lvsh=0.5");
  job.run();
  EXPECT_NEAR(job.key("$energy")[0], r.etot, 1e-6);
  EXPECT_NE(job.out.find(" aufbau occupancy enforced for first  2 iterations"), std::string::npos);
  EXPECT_NE(job.out.find(" initial level shift             =   0.500"), std::string::npos);
  EXPECT_NE(job.out.find(" minimum level shift             =   0.150"), std::string::npos);
  EXPECT_TRUE(std::regex_search(job.out, std::regex(R"(\n +\d+ +-\d+\.\d{9} .* P\n)")));
}

// Integrals stored in memory (the memory card's "core" of 3,000,000 words)
// give the full-direct energy.
TEST(RhfStorage, InCoreEqualsFullDirect) {
  for (const char* mol : {"water", "ammonia"}) {
    const Ref& r = ref_of(mol, "6-31g*");
    Job direct(r, std::string(mol) + "-direct"), core(r, std::string(mol) + "-core", "", "", "%mem=8 core=3");
    direct.run();
    core.run();
    EXPECT_EQ(direct.out.find("semi-direct"), std::string::npos) << mol;
    for (const char* line : {"Integral calculation is semi-direct with core storage",
                             " in-core stored integrals=", "                 quartets=",
                             "             super-blocks=", " in-core memory used     =",
                             "  in-core stored integrals calculated in :", "  Slave code:         0"})
      EXPECT_NE(core.out.find(line), std::string::npos) << mol << ": " << line;
    EXPECT_NEAR(core.key("$energy")[0], direct.key("$energy")[0], 1e-8) << mol;
    EXPECT_NEAR(core.key("$energy")[0], r.etot, 1e-6) << mol;
  }
}

// Integrals stored on disk (the memory card's "disk" of 200 MB): the
// integer classes truncate in units of the storage threshold, so the
// energy moves a little, less with a tighter threshold; the eight files
// are gone at the end.
TEST(RhfStorage, OnDiskNearFullDirectAndFilesRemoved) {
  for (const char* mol : {"water", "ammonia"}) {
    const Ref& r = ref_of(mol, "6-31g*");
    std::vector<double> diff;
    for (const char* inte : {"inte thre=7", "inte thre=9", ""}) {
      const std::string tag = std::string(mol) + (*inte ? inte + 10 : "10");
      Job direct(r, tag + "-direct", "", "", "", inte), disk(r, tag + "-disk", "", "", "%mem=8 disk=200", inte);
      direct.run();
      disk.run();
      for (const char* line : {"Integral calculation is semi-direct with disk storage",
                               " on-disk stored integrals=", " on-disk memory used   =",
                               "  on-disk stored integrals calculated in :"})
        EXPECT_NE(disk.out.find(line), std::string::npos) << tag << ": " << line;
      diff.push_back(std::abs(disk.key("$energy")[0] - direct.key("$energy")[0]));
      for (const auto& e : fs::directory_iterator(disk.dir / "scratch"))
        for (const char* ext : {".numbq", ".sizes", ".quart", ".label", ".integ", ".split", ".int72", ".int62"})
          EXPECT_NE(e.path().extension(), ext) << e.path();
    }
    EXPECT_LT(diff[2], 1e-6) << mol;
    EXPECT_LT(diff[1], diff[0]) << mol;
  }
}

// What this build cannot do yet stops before the iterations, naming it.
TEST(RhfNotBuilt, StopsNamingTheMissingPart) {
  struct Case {
    const char* tag;
    const char* molecule;
    const char* basis;
    const char* geomopts;
    const char* scfopts;
    const char* message;
  };
  const Case cases[] = {
      {"field", "water", "sto-3g", " fiel=(0.0,0.0,0.01)", "",
       "An external electric field is not available in this build"},
      {"loca", "water", "sto-3g", "", " loca=boys", "Orbital localisation is not available in this build"},
  };
  for (const Case& c : cases) {
    Job job(ref_of(c.molecule, c.basis), std::string("nb-") + c.tag, c.geomopts, c.scfopts);
    job.run(1);
    EXPECT_NE(job.out.find(c.message), std::string::npos) << c.tag;
    EXPECT_EQ(job.out.find("SCFiter"), std::string::npos) << c.tag;
  }
}

// A second job on the MO file of the first: the same energy in at most
// three passes.
TEST(RhfRestart, ConvergesFromTheWrittenMoFile) {
  const Ref& r = ref_of("ammonia", "6-31g*");
  Job job(r, "restart");
  job.run();
  const double e1 = job.key("$energy")[0];
  job.run();
  EXPECT_NE(job.control.find("$guess  read"), std::string::npos);
  // Hartree-Fock from orbitals read, no lvsh: no level shift.
  EXPECT_NE(job.out.find(" initial level shift             =   0.000"), std::string::npos);
  EXPECT_NEAR(job.key("$energy")[0], e1, 1e-8);
  EXPECT_LE(job.iteration_lines(), 3);
  EXPECT_GE(job.iteration_lines(), 1);
}

// ------------------------------------------------------------ open shell

const std::vector<Ref>& uhf_refs() {
  static const std::vector<Ref> r = load_refs("scf/tests/data/uhf_psi4.txt");
  return r;
}

// OH (doublet), CH2 and O2 (triplets) in 6-31G*: energy within 1e-6 Eh and
// <S**2> within 1e-4 of psi4; both MO files and the natural orbitals
// written, the natural occupations summing to the electron count.
TEST(UhfPsi4, EnergyAndSpin) {
  ASSERT_EQ(uhf_refs().size(), 3u);
  for (const Ref& r : uhf_refs()) {
    SCOPED_TRACE(r.molecule);
    Job job(r, "uhf-" + r.molecule, " mult=" + std::to_string(r.nalpha - r.nbeta + 1));
    job.run();
    EXPECT_NE(job.out.find(" wave function type              =  uhf"), std::string::npos);
    EXPECT_NE(job.out.find(" number of alpha electrons       =" + std::string(4 - (r.nalpha > 9), ' ') +
                           std::to_string(r.nalpha)),
              std::string::npos);
    EXPECT_NEAR(job.key("$energy")[0], r.etot, 1e-6);
    const std::vector<double> s2 = job.key("$<s2>");
    ASSERT_EQ(s2.size(), 2u);
    EXPECT_NEAR(s2[0], r.s2, 1e-4);
    EXPECT_NEAR(s2[1], std::sqrt(4.0 * s2[0] + 1.0), 1e-5);
    EXPECT_EQ(job.out.find("NO CONVERGENCE"), std::string::npos);
    for (const char* f : {"job.mos", "job.mob"})
      EXPECT_EQ(job.mo_record(f, 3).size(), std::size_t(r.nbf)) << f;
    const std::vector<double> occ = job.mo_record("job.nos", 3);
    ASSERT_EQ(occ.size(), std::size_t(r.nbf));
    double sum = 0.0;
    for (double n : occ) sum += n;
    EXPECT_NEAR(sum, r.nalpha + r.nbeta, 1e-8);
    for (std::size_t k = 1; k < occ.size(); ++k) EXPECT_GE(occ[k - 1], occ[k] - 1e-12);
  }
}

// Water with $nbeta = $nalpha (the UHF singlet of the guess) through the
// open-shell driver: the RHF energy of psi4 to 1e-8, <S**2> 0.
TEST(UhfSinglet, EqualsRhf) {
  const Ref& r = ref_of("water", "6-31g*");
  Job job(r, "uhf-singlet", "", "", "", "guess=huckel uhfs");
  job.run();
  EXPECT_NE(job.out.find(" wave function type              =  uhf"), std::string::npos);
  EXPECT_NEAR(job.key("$energy")[0], r.etot, 1e-8);
  EXPECT_NEAR(job.key("$<s2>")[0], 0.0, 1e-8);
  EXPECT_EQ(job.mo_record("job.mob", 3), job.mo_record("job.mos", 3));
}

// Fermi annealing on a molecule with a gap in both spins (CH2 triplet; the
// beta pi pair of OH is degenerate) ends at the plain UHF energy. The width
// falls only in shifted passes: after the guess's MO files a Hartree-Fock
// run drops the shift unless "lvsh" is given.
TEST(UhfAnneal, EndsAtTheUhfEnergy) {
  const Ref& r = uhf_refs().at(1);
  Job job(r, "uhf-anne", " mult=3", " anne=0.05 lvsh=0.5");
  job.run();
  EXPECT_NEAR(job.key("$energy")[0], r.etot, 1e-6);
  EXPECT_EQ(job.out.find("NO CONVERGENCE"), std::string::npos);
}

// Pseudo-diagonalisation of both spins once B is below pseu, and aufbau
// passes: the same energy.
TEST(UhfOptions, PseudoDiagonalisationAndAufbau) {
  const Ref& r = uhf_refs().at(0);
  Job job(r, "uhf-pseu", " mult=2", " pseu=0.01 aufb=2");
  job.run();
  EXPECT_NEAR(job.key("$energy")[0], r.etot, 1e-6);
  EXPECT_TRUE(std::regex_search(job.out, std::regex(R"(\n +\d+ +-\d+\.\d{9} .* P\n)")));
}

// The iteration limit: the NO CONVERGENCE lines, the warning.
TEST(UhfLimit, ReportedAsNotConverged) {
  const Ref& r = uhf_refs().at(2);
  Job job(r, "uhf-limit", " mult=3", " iter=4");
  job.run();
  EXPECT_NE(job.out.find("Attention: NO CONVERGENCE"), std::string::npos);
  EXPECT_NE(job.out.find(" No convergence in "), std::string::npos);
  EXPECT_TRUE(slurp(job.dir / "job.err").find("Incomplete SCF convergence") != std::string::npos ||
              job.out.find("Incomplete SCF convergence") != std::string::npos);
}

}  // namespace
