// Earlier orbitals that cannot start a read guess.
//  ImplicitRead  no GUESS card and a leftover .mos that is a folder, empty,
//                of another basis, not orthonormal in its basis, or with a
//                coefficient that is not finite: a warning naming the
//                cause, then the default guess (psi4's energy; a folder
//                then stops the writing of the new orbitals)
//  ExplicitRead  GUESS=READ on such a file stops naming it
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "scf/mosfile.h"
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
      {"damaged",
       [](const fs::path& d) {
         std::vector<double> C = good_orbitals();
         for (int k : {3, 10, 24}) C[std::size_t(k)] *= 3.0;
         write_mos(d / "job.mos", 7, 7, C);
       },
       "the orbitals of job.mos are not orthonormal in the basis of $B"},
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

}  // namespace
