// Earlier orbitals and the read guess.
//  ImplicitRead  no GUESS card and a leftover .mos that is a folder, empty,
//                of another basis, with a coefficient that is not finite,
//                an orbital that depends on those before it or one whose
//                norm overflows: a warning naming the cause, then the
//                default guess (psi4's energy; a folder then stops the
//                writing of the new orbitals)
//  ExplicitRead  GUESS=READ on such a file stops naming it
//  MovedGeometry the orbitals of water (RHF) and OH (UHF, .mos and .mob)
//                at a geometry moved by 0.02 and 0.3 bohr start the next
//                SCF: read, no warning, fewer cycles than a fresh job's at
//                that geometry, the same energy
//  DamagedFile   a few coefficients tripled: orthonormalised with a
//                warning at the read, with or without GUESS=READ, and the
//                SCF reaches psi4's ground state with no occupied orbital
//                above a virtual
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "jobfiles/mosfile.h"
#include "scf/tests/scfjob.h"

namespace {

namespace fs = std::filesystem;
using scfjob::Job;

const scfjob::Ref& water() { return scfjob::ref_of("water", "sto-3g"); }

// The orbitals of a converged run of the reference (7 x 7, by columns).
const std::vector<double>& good_orbitals() {
  static const std::vector<double> C = [] {
    Job job(water(), "read-source");
    job.run(0);
    return job.mo_record("job.mos", 2);
  }();
  return C;
}

void write_mos(const fs::path& file, int ncf, int nmo, const std::vector<double>& C) {
  const std::string name = file.string();
  ASSERT_EQ(xal::WriteMOS(ncf, nmo, C.data(), nullptr, false, int(name.size()), name, 1), 0);
}

struct BadFile {
  const char* tag;
  std::function<void(const fs::path&)> make;  // puts job.mos into the folder
  std::string why;                            // the cause the warning names ($B: the basis file)
};

std::string with_basis(std::string why, const std::string& basis) {
  const auto p = why.find("$B");
  return p == std::string::npos ? why : why.replace(p, 2, basis);
}

std::vector<BadFile> bad_files() {
  return {
      {"folder", [](const fs::path& d) { fs::create_directory(d / "job.mos"); },
       "job.mos is not a readable file"},
      {"empty", [](const fs::path& d) { std::ofstream(d / "job.mos").close(); },
       "the records of job.mos do not fit the 7 functions of $B"},
      {"another basis",
       [](const fs::path& d) { write_mos(d / "job.mos", 19, 19, std::vector<double>(19 * 19, 0.1)); },
       "job.mos holds more orbitals than the 7 functions of $B"},
      {"dependent",
       [](const fs::path& d) {
         std::vector<double> C = good_orbitals();
         std::copy_n(C.begin(), 7, C.begin() + 14);
         write_mos(d / "job.mos", 7, 7, C);
       },
       "orbital 3 of job.mos depends on the orbitals before it in the basis of $B"},
      {"norm overflows",
       [](const fs::path& d) {
         std::vector<double> C = good_orbitals();
         for (int p = 7; p < 14; ++p) C[std::size_t(p)] *= 1e200;
         write_mos(d / "job.mos", 7, 7, C);
       },
       "orbital 2 of job.mos has a norm too large for a number in the basis of $B"},
      {"not finite",
       [](const fs::path& d) {
         std::vector<double> C = good_orbitals();
         C[5] = std::numeric_limits<double>::quiet_NaN();
         write_mos(d / "job.mos", 7, 7, C);
       },
       "a coefficient in job.mos is not a finite number"},
  };
}

TEST(ReadGuess, ImplicitReadTakesTheDefaultGuess) {
  ASSERT_EQ(good_orbitals().size(), 49u);
  for (const BadFile& b : bad_files()) {
    SCOPED_TRACE(b.tag);
    const bool folder = std::string(b.tag) == "folder";
    Job job(water(), std::string("read-implicit-") + b.tag);
    b.make(job.dir);
    job.run(folder ? 1 : 0);
    const std::string warning = "  The orbitals of job.mos cannot start the guess (" + with_basis(b.why, "job.basis");
    const std::size_t at = job.out.find(warning);
    EXPECT_NE(at, std::string::npos) << job.out;
    EXPECT_NE(job.out.find("); default guess\n", at), std::string::npos);
    if (folder) {
      EXPECT_NE(job.out.find("Unable to replace the orbital file job.mos"), std::string::npos);
      continue;
    }
    // thre=8: the energy converges well below 1e-6 Eh.
    EXPECT_NEAR(job.key("$energy")[0], water().etot, 1e-6);
  }
}

TEST(ReadGuess, ExplicitReadStops) {
  for (const BadFile& b : bad_files()) {
    const std::string tag = b.tag;
    if (tag == "folder" || tag == "another basis") continue;  // the reader's own stops
    SCOPED_TRACE(b.tag);
    Job job(water(), "read-explicit-" + tag, "", "", "", "gues=read");
    b.make(job.dir);
    job.run(1);
    EXPECT_NE(job.out.find(" GUESS=READ: " + with_basis(b.why, "job.basis2")), std::string::npos)
        << job.out;
  }
}

// A molecule (bohr) and the atom a step moves along z.
struct Moved {
  const char* tag;
  const char* geom;  // the geometry card
  std::vector<scfjob::Atom> atoms;
  std::size_t atom;
};

// The deck of the molecule and then of it with the atom moved by dz, an
// SCF at each; second_only: the moved molecule alone.
std::string moved_deck(const Moved& m, double dz, bool second_only) {
  std::ostringstream d;
  d.precision(10);
  d << std::fixed << "titl " << m.tag << "\n";
  for (int pass = second_only ? 1 : 0; pass < 2; ++pass) {
    d << m.geom << "\n";
    for (std::size_t a = 0; a < m.atoms.size(); ++a) {
      const auto& at = m.atoms[a];
      d << at.sym << " " << at.x << " " << at.y << " " << at.z + (a == m.atom && pass == 1 ? dz : 0.0) << "\n";
    }
    d << "basis=sto-3g\nscf thre=8\n";
  }
  d << "stop\n";
  return d.str();
}

TEST(ReadGuess, MovedGeometryReusesOrbitals) {
  const scfjob::Atom o{"O", 0.0, 0.0, 0.0}, h{"H", 0.0, 0.0, 1.8324};
  const Moved molecules[] = {{"water", "geom=xal bohr noor", water().atoms, 0},
                             {"OH", "geom=xal bohr noor mult=2", {o, h}, 1}};
  for (const Moved& m : molecules)
    for (double dz : {0.02, 0.3}) {
      SCOPED_TRACE(std::string(m.tag) + " moved by " + std::to_string(dz));
      Job fresh(water(), "moved-fresh");
      fresh.write_deck(moved_deck(m, dz, true));
      fresh.run(0);
      Job job(water(), "moved");
      job.write_deck(moved_deck(m, dz, false));
      job.run(0);
      EXPECT_EQ(job.out.find("WARNING** in GUESS"), std::string::npos) << job.out;
      const std::size_t first = job.out.find("SCF RESULTS");
      ASSERT_NE(first, std::string::npos);
      EXPECT_NE(job.out.find(" SCF Guess from Previous Calculation", first), std::string::npos);
      const std::vector<int> read = job.cycles(), start = fresh.cycles();
      ASSERT_EQ(read.size(), 2u);
      ASSERT_EQ(start.size(), 1u);
      EXPECT_LT(read[1], start[0]);
      EXPECT_NEAR(job.key("$energy")[0], fresh.key("$energy")[0], 1e-8);
    }
}

TEST(ReadGuess, DamagedFileIsOrthonormalisedWithAWarning) {
  for (const char* card : {"", "gues=read"}) {
    SCOPED_TRACE(card);
    Job job(water(), "read-damaged", "", "", "", card);
    std::vector<double> C = good_orbitals();
    for (int k : {3, 10, 24}) C[std::size_t(k)] *= 3.0;
    write_mos(job.dir / "job.mos", 7, 7, C);
    job.run(0);
    EXPECT_NE(job.out.find("**WARNING** in GUESS module\n  The occupied orbitals of job.mos are far from "
                           "orthonormal in the basis of job.basis2 (C'SC differs from 1 by up to "),
              std::string::npos)
        << job.out;
    EXPECT_NE(job.out.find(", more than a moved geometry gives): orthonormalised in orbital order\n"),
              std::string::npos);
    EXPECT_NE(job.out.find(" SCF Guess from Previous Calculation"), std::string::npos);
    EXPECT_EQ(job.out.find("lies below the occupied orbital"), std::string::npos);
    EXPECT_NEAR(job.key("$energy")[0], water().etot, 1e-6);
  }
}

}  // namespace
