// Closed-shell SCF jobs run by the program against psi4 (data/rhf_psi4.txt,
// tools/make_rhf_fixtures.py): total energies, all orbital energies (from
// the MO file) and the dipole (from .control, input frame); the same
// energy with and without molecular symmetry; a restart from the MO file.
// Open-shell jobs against psi4 UHF (data/uhf_psi4.txt,
// tools/make_uhf_fixtures.py): energies and <S**2>, the MO and natural
// orbital files; a singlet through the open-shell driver equals RHF; Fermi
// annealing ends at the plain UHF energy; an unconverged run.
// The external field against psi4 (data/field_psi4.txt,
// tools/make_field_fixtures.py) and against central differences; a field
// that turns with the molecule into its standard frame (data/
// field_frame_psi4.txt, tools/make_field_frame_fixtures.py); the penalty
// for a nearly singular overlap. Repeated runs leave tapes 1 and 4 with
// one run's records.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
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

namespace fs = std::filesystem;

using namespace scfjob;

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

const std::vector<Ref>& uhf_refs();

// The molecules of the storage runs: closed shell, and open shell through
// the open-shell driver (OH doublet, CH2 triplet).
struct StoredCase {
  const Ref& r;
  std::string geomopts;
};
std::vector<StoredCase> stored_cases() {
  return {{ref_of("water", "6-31g*"), ""},
          {ref_of("ammonia", "6-31g*"), ""},
          {uhf_refs().at(0), " mult=2"},
          {uhf_refs().at(1), " mult=3"}};
}

// Integrals stored in memory (the memory card's "core" of 3,000,000 words)
// give the full-direct energy.
TEST(RhfStorage, InCoreEqualsFullDirect) {
  for (const StoredCase& c : stored_cases()) {
    const std::string mol = c.r.molecule;
    Job direct(c.r, mol + "-direct", c.geomopts), core(c.r, mol + "-core", c.geomopts, "", "%mem=8 core=3");
    direct.run();
    core.run();
    EXPECT_EQ(direct.out.find("semi-direct"), std::string::npos) << mol;
    for (const char* line : {"Integral calculation is semi-direct with core storage",
                             " in-core stored integrals=", "                 quartets=",
                             "             super-blocks=", " in-core memory used     =",
                             "  in-core stored integrals calculated in :", "  Slave code:         0"})
      EXPECT_NE(core.out.find(line), std::string::npos) << mol << ": " << line;
    EXPECT_NEAR(core.key("$energy")[0], direct.key("$energy")[0], 1e-8) << mol;
    EXPECT_NEAR(core.key("$energy")[0], c.r.etot, 1e-6) << mol;
  }
}

// Integrals stored on disk (the memory card's "disk" of 200 MB): the
// integer classes truncate in units of the storage threshold, so the
// energy moves a little, less with a tighter threshold; the eight files
// are gone at the end.
TEST(RhfStorage, OnDiskNearFullDirectAndFilesRemoved) {
  for (const StoredCase& c : stored_cases()) {
    const std::string mol = c.r.molecule;
    std::vector<double> diff;
    for (const char* inte : {"inte thre=7", "inte thre=9", ""}) {
      const std::string tag = mol + (*inte ? inte + 10 : "10");
      Job direct(c.r, tag + "-direct", c.geomopts, "", "", inte),
          disk(c.r, tag + "-disk", c.geomopts, "", "%mem=8 disk=200", inte);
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
    std::printf("%s on disk - full-direct: %.2e (thre=7) %.2e (thre=9) %.2e (default)\n", mol.c_str(),
                diff[0], diff[1], diff[2]);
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

// The names of the records on a kept tape of the job (".11", ".14"), in
// file order (records framed by 64-bit lengths, the name first).
std::vector<std::string> tape_names(const Job& job, const std::string& ext) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(job.dir / "scratch")) {
    if (e.path().extension() != ext) continue;
    std::ifstream f(e.path(), std::ios::binary);
    std::int64_t len = 0;
    while (f.read(reinterpret_cast<char*>(&len), 8)) {
      std::vector<char> buf(static_cast<std::size_t>(len));
      f.read(buf.data(), len);
      f.read(reinterpret_cast<char*>(&len), 8);
      names.emplace_back(buf.data(), std::min<std::size_t>(8, buf.size()));
    }
  }
  return names;
}

// Each SCF run starts tapes 1 and 4 again: after three SCF cards they hold
// the records of one run, each name once, as after a single card. (A job
// writing every run after the last one filled the directory of 2000
// entries after about 140 runs.)
TEST(ScfTapes, EachRunReplacesTheRecordsOfTheRunBefore) {
  struct Case {
    const char* why;
    const Ref& r;
    std::string geomopts;
  };
  const Case cases[] = {{"closed shell", ref_of("water", "sto-3g"), ""},
                        {"open shell", uhf_refs().at(0), " mult=2"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Job once(c.r, "tapes-once", c.geomopts);
    once.run();
    Job thrice(c.r, "tapes-thrice", c.geomopts, "", "", "", "scf thre=8\nscf thre=8");
    thrice.run();
    ASSERT_EQ(thrice.cycles().size(), 3u);
    for (const char* ext : {".11", ".14"}) {
      const std::vector<std::string> one = tape_names(once, ext), three = tape_names(thrice, ext);
      EXPECT_FALSE(one.empty()) << ext;
      EXPECT_EQ(three, one) << ext;
      std::vector<std::string> sorted = three;
      std::sort(sorted.begin(), sorted.end());
      EXPECT_TRUE(std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end()) << ext;
    }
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

// The iteration limit: the NO CONVERGENCE lines, the warning, exit status 2.
TEST(UhfLimit, ReportedAsNotConverged) {
  const Ref& r = uhf_refs().at(2);
  Job job(r, "uhf-limit", " mult=3", " iter=4");
  job.run(2);
  EXPECT_NE(job.out.find("Attention: NO CONVERGENCE"), std::string::npos);
  EXPECT_NE(job.out.find(" No convergence in "), std::string::npos);
  EXPECT_TRUE(slurp(job.dir / "job.err").find("Incomplete SCF convergence") != std::string::npos ||
              job.out.find("Incomplete SCF convergence") != std::string::npos);
}

// A run that converged once and then reached the iteration limit without
// converging again is not converged: the NO CONVERGENCE lines, the warning,
// and a following "forc" refused. The limit comes from a free run whose
// pass after the first converged one does not converge (that run goes on
// to a converged pass). Such a run needs an integral threshold too loose
// for the SCF threshold: the deck's own "inte" card, which the SCF keeps.
TEST(UhfLimit, ConvergedOnceThenLimitIsNotConverged) {
  const Ref& r = uhf_refs().at(0);
  const std::string inte = "inte thre=10";
  for (const std::string thre : {"9.5", "9.3", "9.7", "9.9"}) {
    const double tconv = std::pow(10.0, -std::stod(thre));
    Job free(r, "uhf-free" + thre, " mult=2", " thre=" + thre + " iter=60", "", inte);
    free.run();
    const std::vector<double> B = free.brillouin();
    std::size_t j = 0;  // first converged pass j + 1
    while (j < B.size() && B[j] >= tconv) ++j;
    if (j + 1 >= B.size() || B[j + 1] < tconv) continue;
    EXPECT_EQ(free.out.find("NO CONVERGENCE"), std::string::npos);
    const int iter = int(j) + 2;  // the limit is raised in the first converged pass
    Job job(r, "uhf-once" + thre, " mult=2", " thre=" + thre + " iter=" + std::to_string(iter), "",
            inte, "forc");
    job.run(2);
    EXPECT_EQ(job.brillouin().size(), std::size_t(iter));
    EXPECT_NE(job.out.find("Attention: NO CONVERGENCE"), std::string::npos);
    EXPECT_NE(job.out.find(" No convergence in " + std::string(iter < 10 ? 3 : 2, ' ') + std::to_string(iter) + " steps"),
              std::string::npos);
    EXPECT_NE(job.out.find("**WARNING** Incomplete SCF convergence"), std::string::npos);
    EXPECT_NE(job.out.find("incomplete SCF convergence in the preceding SCF step"), std::string::npos);
    return;
  }
  GTEST_SKIP() << "no free run whose pass after the first converged one does not converge";
}

// ------------------------------------------------------------ external field

const std::vector<Ref>& field_refs() {
  static const std::vector<Ref> r = load_refs("scf/tests/data/field_psi4.txt");
  return r;
}

std::string fiel(const double F[3]) {
  std::ostringstream s;
  s.precision(10);
  s << " fiel=(" << F[0] << "," << F[1] << "," << F[2] << ")";
  return s.str();
}

std::string mult_of(const Ref& r) { return r.mult == 1 ? "" : " mult=" + std::to_string(r.mult); }

std::string f10_6(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%10.6f", v);
  return b;
}

// The three component lines and the parameter-block line of a field.
void expect_field_lines(const Job& job, const double F[3]) {
  for (int c = 0; c < 3; ++c)
    EXPECT_NE(job.out.find("\n The  " + std::to_string(c + 1) +
                           " component of electric field is added:" + f10_6(F[c]) + "\n"),
              std::string::npos)
        << "component " << c + 1;
  EXPECT_NE(job.out.find("\n electric field                  =" + f10_6(F[0]) + f10_6(F[1]) +
                         f10_6(F[2]) + "\n\n"),
            std::string::npos);
}

// E(F) - E(0) for 1e-3 au along z and y (RHF water) and along z (UHF CH2
// triplet) against psi4 with the same field (data/field_psi4.txt).
TEST(FieldPsi4, EnergyChangeMatchesPsi4) {
  ASSERT_EQ(field_refs().size(), 3u);
  std::map<std::string, double> zero;
  for (const Ref& r : field_refs()) {
    SCOPED_TRACE(r.molecule + fiel(r.field));
    if (!zero.count(r.molecule)) {
      Job job(r, "field0-" + r.molecule, mult_of(r));
      job.run();
      EXPECT_EQ(job.out.find("component of electric field"), std::string::npos);
      zero[r.molecule] = job.key("$energy")[0];
      EXPECT_NEAR(zero[r.molecule], r.e0, 1e-6);
    }
    Job job(r, "field-" + r.molecule, mult_of(r) + fiel(r.field));
    job.run();
    expect_field_lines(job, r.field);
    EXPECT_NEAR(job.key("$energy")[0] - zero[r.molecule], r.de, 1e-8);
  }
}

// A field turns with the molecule: water and formaldehyde given in a frame
// that is not their standard one, with a field along each axis of that
// frame and a mixed one, reach psi4's energy change in that frame
// (data/field_frame_psi4.txt) whether the geometry step turns them into
// the standard frame or not, and the two energies agree to 1e-8 Eh.
TEST(FieldPsi4, FieldTurnsWithTheMolecule) {
  static const std::vector<Ref> refs = load_refs("scf/tests/data/field_frame_psi4.txt");
  ASSERT_EQ(refs.size(), 8u);
  auto energy = [](const Ref& r, const std::string& geomopts, const std::string& tag) {
    Job job(r, tag);
    std::ostringstream d;
    d << "titl " << r.molecule << " in a field\ngeom=xal bohr" << geomopts << "\n"
      << xaltest::atom_lines(r.atoms, 10);
    d << "basis=" << r.basis << "\nscf thre=9\nstop\n";
    job.write_deck(d.str());
    job.run();
    EXPECT_EQ(job.out.find("NO CONVERGENCE"), std::string::npos) << tag;
    return job.key("$energy")[0];
  };
  std::map<std::string, double> zero;
  for (const Ref& r : refs) {
    SCOPED_TRACE(r.molecule + fiel(r.field));
    if (!zero.count(r.molecule)) zero[r.molecule] = energy(r, "", "frame0-" + r.molecule);
    const double turned = energy(r, fiel(r.field), "frame-" + r.molecule);
    const double kept = energy(r, " noor" + fiel(r.field), "frame-noor-" + r.molecule);
    // thre=9: both runs converge the energy far below 1e-8 Eh.
    EXPECT_NEAR(turned, kept, 1e-8);
    EXPECT_NEAR(turned - zero[r.molecule], r.de, 1e-8);
  }
}

// -dE/dF by central differences (h = 2e-4 au: the 10 decimals of $energy
// give 2.5e-7 au, the cubic term less) equals the zero-field dipole.
TEST(FieldDipole, CentralDifferenceMatchesDipole) {
  const double h = 2.0e-4;
  struct Case {
    int ref, axis;
  };
  for (const Case c : {Case{0, 2}, Case{0, 1}, Case{0, 0}, Case{2, 2}}) {
    const Ref& r = field_refs().at(std::size_t(c.ref));
    SCOPED_TRACE(r.molecule + " axis " + std::to_string(c.axis + 1));
    Job zero(r, "dip0-" + r.molecule, mult_of(r));
    zero.run();
    double e[2] = {};
    for (int s = 0; s < 2; ++s) {
      double F[3] = {0.0, 0.0, 0.0};
      F[c.axis] = s == 0 ? h : -h;
      Job job(r, "dip-" + r.molecule, mult_of(r) + fiel(F));
      job.run();
      expect_field_lines(job, F);
      e[s] = job.key("$energy")[0];
    }
    EXPECT_NEAR(-(e[0] - e[1]) / (2.0 * h), zero.key("$dipole").at(std::size_t(c.axis)), 1e-6);
  }
}

// The edge cases and messages of the field and the penalty, one deck
// each. Field rows: the component lines, and components of at most 1e-6
// add nothing, neither integrals nor the nuclear term (water's -mu.F is
// 8.8e-8 Eh for 1e-7 au along z; its nuclear dipole about the centre of
// mass, -5.2 au, alone would give 5.2e-7 Eh). Penalty rows: water 6-31G*
// with a second outer s shell on each hydrogen (0.1615 next to
// 0.1612777588), lowest overlap eigenvalue 1.07e-7: alpha = tlin^2 1e-8
// below tlin = 10^-sthr, nothing at or above it, "penalty=" only from print
// level 1, none in the open-shell driver.
const std::string kNearDuplicateS = "for       h\ns         0.1615";

TEST(ScfAdditions, EdgeCasesAndMessages) {
  const std::string penalty_line =
      "\n Penalty function is used to remove redundant basis function linear combinations\n";
  struct Case {
    const char* tag;
    bool near_dependent;  // else water STO-3G
    double F[3];
    bool field;
    const char* scfopts;
    const char* guess;
    std::vector<std::string> present, absent;
    bool same_energy;  // as without a field
  };
  const Case cases[] = {
      {"tiny", false, {0.0, 0.0, 1.0e-7}, true, "", "", {}, {}, true},
      {"zero", false, {0.0, 0.0, 0.0}, true, "", "", {}, {}, true},
      {"none", false, {}, false, "", "", {}, {"component of electric field", " electric field "}, true},
      {"pen", true, {}, false, "", "", {penalty_line + " alpha= 1.0E-20\n"}, {"penalty="}, false},
      {"pen-prin", true, {}, false, " prin=1", "", {penalty_line, "\n penalty= "}, {}, false},
      {"pen-sthr4", true, {}, false, " sthr=4", "", {penalty_line + " alpha= 1.0E-16\n"}, {}, false},
      {"pen-sthr8", true, {}, false, " sthr=8 prin=1", "", {}, {"Penalty function", "alpha=", "penalty="}, false},
      {"pen-uhf", true, {}, false, " prin=1", "\nguess=huckel uhfs",
       {" wave function type              =  uhf"}, {"Penalty function", "alpha=", "penalty="}, false},
  };
  const Ref& sto = ref_of("water", "sto-3g");
  Job plain(sto, "edge-plain");
  plain.run();
  const double e0 = plain.key("$energy")[0];
  Ref near = ref_of("water", "6-31g*");
  near.basis = "6-31g* next";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    Job job(c.near_dependent ? near : sto, std::string("edge-") + c.tag, c.field ? fiel(c.F) : "",
            c.scfopts, "", c.near_dependent ? kNearDuplicateS + c.guess : std::string(c.guess));
    job.run();
    if (c.field) expect_field_lines(job, c.F);
    for (const std::string& t : c.present) EXPECT_NE(job.out.find(t), std::string::npos) << t;
    for (const std::string& t : c.absent) EXPECT_EQ(job.out.find(t), std::string::npos) << t;
    if (c.same_energy) {
      EXPECT_NEAR(job.key("$energy")[0], e0, 1e-9);
    }
    EXPECT_EQ(job.out.find("NO CONVERGENCE"), std::string::npos);
  }
}

// ------------------------------------------------------------ penalty

// The near-dependent basis above: a "penalty=" line each pass.
// The reported energy excludes it: a second job on the final orbitals,
// with sthr low enough for no penalty, finds the same energy in its first
// pass.
TEST(PenaltyJob, LinesAndEnergyWithoutThePenaltyTerm) {
  Ref r = ref_of("water", "6-31g*");
  r.basis = "6-31g* next";
  const std::string extra = kNearDuplicateS;
  Job job(r, "penalty", "", " prin=1", "", extra);
  job.run();
  EXPECT_EQ(job.out.find("NO CONVERGENCE"), std::string::npos);
  const std::regex pen(R"(\n penalty= (\S+))");
  double p = 0.0;
  int npen = 0;
  for (auto it = std::sregex_iterator(job.out.begin(), job.out.end(), pen); it != std::sregex_iterator();
       ++it, ++npen)
    p = std::stod((*it)[1]);
  EXPECT_EQ(npen, job.iteration_lines());
  EXPECT_GT(p, 1e-5);  // far above the tolerance below
  const double e1 = job.key("$energy")[0];
  EXPECT_LT(job.key("$xlow")[0], 1e-6);

  job.deck(r, "", " sthr=8 iter=1 prin=1", "", extra);
  job.run(2);  // one pass: the SCF does not converge
  EXPECT_EQ(job.out.find("Penalty function"), std::string::npos);
  EXPECT_EQ(job.out.find("penalty="), std::string::npos);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(job.out, m, std::regex(R"(\n +1 +(-\d+\.\d{9}) )")));
  EXPECT_NEAR(std::stod(m[1]), e1, 1e-8);
}

// ------------------------------------------------------------ localisation

// The localised file against the canonical one: all ncf columns; the
// ncore core and the virtual columns and energies as canonical; the nocc
// occupied columns span the canonical occupied space; valence energies
// ascending, with the canonical sum (the trace of F over the space).
void expect_localised_file(const Job& job, const char* los, const char* mos, int ncf, int nocc,
                           int ncore) {
  SCOPED_TRACE(los);
  const std::vector<double> L = job.mo_record(los, 2), C = job.mo_record(mos, 2);
  const std::vector<double> el = job.mo_record(los, 3), ec = job.mo_record(mos, 3);
  ASSERT_EQ(L.size(), std::size_t(ncf) * ncf);
  ASSERT_EQ(C.size(), L.size());
  ASSERT_EQ(el.size(), std::size_t(ncf));
  ASSERT_EQ(ec.size(), el.size());
  const auto col = [ncf](int k) { return std::size_t(k) * ncf; };
  for (int k = 0; k < ncf; ++k) {
    if (k >= ncore && k < nocc) continue;
    EXPECT_NEAR(el[std::size_t(k)], ec[std::size_t(k)], k < ncore ? 1e-8 : 0.0) << "orbital " << k + 1;
    for (int mu = 0; mu < ncf; ++mu) EXPECT_EQ(L[col(k) + mu], C[col(k) + mu]) << "orbital " << k + 1;
  }
  double sl = 0.0, sc = 0.0;
  for (int k = ncore; k < nocc; ++k) {
    sl += el[std::size_t(k)];
    sc += ec[std::size_t(k)];
    if (k > ncore) {
      EXPECT_LE(el[std::size_t(k - 1)], el[std::size_t(k)]) << "orbital " << k + 1;
    }
  }
  EXPECT_NEAR(sl, sc, 1e-8);
  double pd = 0.0;
  for (int i = 0; i < ncf; ++i)
    for (int j = 0; j < ncf; ++j) {
      double p = 0.0;
      for (int k = 0; k < nocc; ++k) p += L[col(k) + i] * L[col(k) + j] - C[col(k) + i] * C[col(k) + j];
      pd = std::max(pd, std::abs(p));
    }
  EXPECT_LT(pd, 1e-10);
}

// The rows of the n-th table of localised orbitals: energy, x, y, z, radius.
std::vector<std::array<double, 5>> loc_table(const std::string& out, int nth = 1) {
  std::size_t p = 0;
  for (int k = 0; k < nth; ++k) {
    p = out.find("localized orbitals after", p + (k ? 1 : 0));
    if (p == std::string::npos) return {};
  }
  p = out.find("Radius (Ang)", p);
  std::istringstream is(out.substr(out.find('\n', p) + 1));
  std::string line;
  std::getline(is, line);  // empty
  std::vector<std::array<double, 5>> rows;
  while (std::getline(is, line)) {
    std::istringstream ls(line);
    int k = 0;
    std::array<double, 5> r{};
    if (!(ls >> k >> r[0] >> r[1] >> r[2] >> r[3] >> r[4])) break;
    rows.push_back(r);
  }
  return rows;
}

// Water: both methods write .los with all columns; the Boys table's valence
// centroids give the spread sum that the independent localisation of the
// psi4 orbitals maximises (centred, since this program moves the
// molecule; printed to 1e-7 Angstrom, hence 1e-5).
TEST(RhfLocalise, FileAndTableOfBothMethods) {
  Ref r = ref_of("water", "6-31g*");
  r.basis = "6-31g";
  for (const char* method : {"boys", "pipek"}) {
    Job job(r, std::string("loc-") + method, "", std::string(" loca=") + method);
    job.run();
    const std::string title = std::string(" The ") + char(std::toupper(method[0])) + (method + 1) +
                              (method[4] ? "" : " ") + " localized orbitals after ";
    EXPECT_NE(job.out.find(title), std::string::npos) << method;
    EXPECT_TRUE(std::regex_search(job.out, std::regex(R"( localized orbitals after \d+ rotations:\n\n {8}Energy \(Eh\) {15}Centroid \(Ang\) {13}Radius \(Ang\)\n\n)")));
    const auto rows = loc_table(job.out);
    ASSERT_EQ(rows.size(), 5u) << method;
    expect_localised_file(job, "job.los", "job.mos", 13, 5, 1);
    if (method[0] == 'b') {
      // sum over valence of |r_k - mean r|^2 (bohr^2): free of the origin
      double boys = 0.0, mean[3] = {};
      for (std::size_t k = 1; k < rows.size(); ++k)
        for (int c = 1; c <= 3; ++c) {
          const double x = rows[k][std::size_t(c)] / 0.529177210903;
          boys += x * x;
          mean[c - 1] += x;
        }
      for (double m : mean) boys -= m * m / double(rows.size() - 1);
      std::ifstream f(xaltest::source_path("scf/tests/data/loc_ref.txt"));
      std::string w;
      double ref = 0.0;
      while (f >> w && w != "water") {}
      while (f >> w && w != "boys_centred") {}
      f >> ref;
      EXPECT_NEAR(boys, ref, 1e-5);
    }
  }
}

// The edge cases of the localisation step: what is printed and written.
TEST(RhfLocalise, EdgeCases) {
  const Ref water = ref_of("water", "sto-3g");
  Ref h2 = water, lih = water;
  h2.molecule = "h2";
  h2.atoms = {{"H", 0.0, 0.0, -0.7}, {"H", 0.0, 0.0, 0.7}};
  lih.molecule = "lih";
  lih.atoms = {{"Li", 0.0, 0.0, 0.0}, {"H", 0.0, 0.0, 3.015}};
  struct Case {
    const char* tag;
    const Ref* mol;
    const char* scfopts;
    const char* title;  // nullptr: no table and no .los
    std::size_t rows;
  };
  const Case cases[] = {
      {"all core", &water, " loca=boys core=0.0", nullptr, 0},
      {"unknown method", &water, " loca=xyzw", nullptr, 0},
      {"one valence orbital", &h2, " loca=boys", " The Boys  localized orbitals after 0 rotations:", 1},
      {"two valence orbitals", &lih, " loca=pipe", " The Pipe  localized orbitals after ", 2},
      {"word given in capitals", &water, " loca=BOYSX", " The Boysx localized orbitals after ", 5},
      {"no core below the bound", &water, " loca=pipek core=-30", " The Pipek localized orbitals after ", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    Job job(*c.mol, std::string("loc-edge-") + c.mol->molecule, "", c.scfopts);
    job.run();
    EXPECT_EQ(fs::exists(job.dir / "job.los"), c.title != nullptr);
    if (!c.title) {
      EXPECT_EQ(job.out.find("localized orbitals"), std::string::npos);
      continue;
    }
    EXPECT_NE(job.out.find(c.title), std::string::npos);
    EXPECT_EQ(loc_table(job.out).size(), c.rows);
    EXPECT_EQ(job.mo_record("job.los", 3).size(), job.mo_energies().size());
  }
}

// Open shell: .los from the alpha and .lob from the beta orbitals, each
// with the energies of its own Fock matrix; the beta table follows the
// alpha one.
TEST(UhfLocalise, BothSetsWithTheirOwnFockMatrix) {
  const Ref& r = uhf_refs().at(1);  // CH2 triplet: 5 alpha, 3 beta
  Job job(r, "uhf-loc", " mult=3", " loca=boys");
  job.run();
  EXPECT_EQ(loc_table(job.out, 1).size(), std::size_t(r.nalpha));
  EXPECT_EQ(loc_table(job.out, 2).size(), std::size_t(r.nbeta));
  expect_localised_file(job, "job.los", "job.mos", r.nbf, r.nalpha, 1);
  expect_localised_file(job, "job.lob", "job.mob", r.nbf, r.nbeta, 1);
}

}  // namespace
