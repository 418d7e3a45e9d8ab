// The GUESS module on water with hand-written job files (guessinp, then guessmain).
//   GuessRoutes.ReadProjects     STO-3G orbitals of psi4 read into 6-31G against
//                                an independent projection; C2^T S22 C2 = 1; the
//                                columns the short file lacked stay zero; the same
//                                basis again returns the orbitals; .basis2 = .basis
//   GuessRoutes.ReadFromAnotherJob  FILE=prev: that job's orbitals and basis
//   GuessRoutes.GhostsAndPseudopotentials  a ghost centre; HBr with an ECP core
//   GuessRoutes.OpenShellRead    beta from the closed-shell file with the warning;
//                                .mob, $nbeta; mix and swaps used up
//   GuessRoutes.DefaultIsPm3     the PM3 line, .mos kind 1 with
//                                min(nalpha + 20, Ng) columns, orthonormal as
//                                far as projected; Hueckel UHF singlet
//   GuessRoutes.HuckelFallback   HeH+: PM3 refused, the default falls back to
//                                Hueckel, an explicit pm3 writes nothing
//   GuessRoutes.Refusals         Rb; Cs; UHF singlet checks;
//                                too little memory; a missing .mos; a failed
//                                orbital write
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/fortfmt.h"
#include "framework/pool.h"
#include "framework/textutil.h"
#include "framework/units.h"
#include "jobfiles/mosfile.h"
#include "scf/guess.h"
#include "scf/tests/guess_ref.inc"
#include "scf/tests/scf_stop.h"
#include "tests/support/xaltest.h"

namespace {

namespace fs = std::filesystem;
using Vec = std::vector<double>;
constexpr int kN = 13, kNg = 7;

class GuessRoutes : public xaltest::FreshJob {
 protected:
  void SetUp() override {
    xaltest::FreshJob::SetUp();
    xaltest::alloc_pool(3000000);
    xal::setchval("jobname", "job");
    xal::setchval("scrf", (dir / "scr").string());
    xal::setival("ncf", kN);
    control(5, 0, "");
    coord({"o", "h", "h"}, {8, 1, 1}, guessref::proj_xyz);
    put("job.basis", guessref::proj_631g);
  }
  void put(const std::string& name, const std::string& text) {
    std::ofstream f(dir / name, std::ios::binary);
    f << text;
  }
  void control(int nalpha, int nbeta, const std::string& extra) {
    put("job.control", "$natoms     3\n$charge     0.000000\n$nalpha " + std::to_string(nalpha) +
                           "\n$nbeta " + std::to_string(nbeta) + "\n" + extra + "$end\n");
  }
  void coord(const std::vector<std::string>& labels, const std::vector<double>& z,
             const double* xyz) {
    std::string t = "$coordinates\n";
    for (std::size_t a = 0; a < labels.size(); ++a) {
      t += xal::pad(labels[a], 10);
      for (int m = 0; m < 3; ++m) t += xal::fmt::F(xyz[3 * a + m], 20, 14);
      t += xal::fmt::F(z[a], 20, 14) + xal::fmt::F(1.0, 20, 14) + "\n";
    }
    put("job.coord", t + "$end\n");
  }
  // The basis file as the copy writes it (trailing blanks cut).
  static std::string trimmed(const std::string& text) {
    std::string out, line;
    std::istringstream is(text);
    while (std::getline(is, line)) out += xal::rtrim(line) + "\n";
    return out;
  }
  // A diatomic job: the atom A on the origin, a hydrogen at z = r bohr.
  void diatomic(const std::string& a, double za, double r, int nalpha, int ncf,
                const std::string& basis) {
    const double xyz[6] = {0, 0, 0, 0, 0, r};
    put("job.control", "$natoms     2\n$charge     0.000000\n$nalpha " + std::to_string(nalpha) +
                           "\n$nbeta 0\n$end\n");
    put("job.basis", basis);
    coord({a, "h"}, {za, 1}, xyz);
    xal::setival("ncf", ncf);
  }
  void write_mos(const std::string& name, int ncf, int nmo, const double* C) {
    ASSERT_EQ(xal::WriteMOS(ncf, nmo, C, nullptr, false, int(name.size()), name, 1), 0);
  }
  // The orbitals as the earlier job wrote them, with its basis in job.basis
  // then (their origin record names it).
  void write_earlier_mos(const std::string& name, int nmo, const double* C, const std::string& basis) {
    const bool had = fs::exists(dir / "job.basis");
    const std::string now = had ? read_file("job.basis") : "";
    put("job.basis", basis);
    write_mos(name, kNg, nmo, C);
    if (had)
      put("job.basis", now);
    else
      fs::remove(dir / "job.basis");
  }
  // Runs the guess: the card's line (empty: the guess before an SCF card).
  void guess(const std::string& card = "") {
    if (!card.empty()) {
      put("deck.txt", card + "\n");
      xal::io::close(30);
      ASSERT_EQ(xal::io::open(30, (dir / "deck.txt").string()), 0);
    }
    xal::guessinp(30, !card.empty());
    xal::guessmain(int(xal::pool_words()) - 1000, nullptr, 3);
  }
  // Columns of an orbital file of kN rows: the count written, the matrix.
  int read_mos(const std::string& name, Vec& C) {
    C.assign(kN * kN, std::nan(""));
    int kind = 1, status = -1;
    xal::ReadMOS(kN, C.data(), nullptr, false, int(name.size()), name, kind, status);
    EXPECT_EQ(status, 0);
    int n = 0;
    while (n < kN && !std::isnan(C[kN * n])) ++n;
    return n;
  }
  // C^T S22 C for the first k columns against the unit matrix.
  static void expect_orthonormal(const Vec& C, int k, double tol) {
    for (int i = 0; i < k; ++i)
      for (int j = 0; j < k; ++j) {
        double s = 0;
        for (int p = 0; p < kN; ++p)
          for (int q = 0; q < kN; ++q) s += C[p + kN * i] * guessref::proj_S22[p + kN * q] * C[q + kN * j];
        EXPECT_NEAR(s, i == j ? 1.0 : 0.0, tol) << i << "," << j;
      }
  }
};

TEST_F(GuessRoutes, ReadProjects) {
  put("job.basis2", guessref::proj_sto3g);
  write_earlier_mos("job.mos", 5, guessref::proj_C1, guessref::proj_sto3g);
  guess();
  EXPECT_NE(output().find(" SCF Guess from Previous Calculation"), std::string::npos);
  Vec C;
  EXPECT_EQ(read_mos("job.mos", C), kNg);  // min(nalpha + 20, Ng)
  for (int k = 0; k < kN * 5; ++k) EXPECT_NEAR(C[k], guessref::proj_C2[k], 1e-8) << k;
  for (int k = kN * 5; k < kN * kNg; ++k) EXPECT_EQ(C[k], 0.0) << "column not on the file";
  expect_orthonormal(C, 5, 1e-12);
  EXPECT_EQ(read_file("job.basis2"), trimmed(read_file("job.basis")));
  EXPECT_EQ(xal::getchtrim("mos-file"), "job.mos");
  EXPECT_EQ(xal::getchtrim("mob-file"), "job.mob");
  EXPECT_FALSE(fs::exists(dir / "job.mob"));

  // Read again in the same basis: the orthonormal orbitals come back.
  const Vec first = C;
  guess();
  read_mos("job.mos", C);
  for (int k = 0; k < kN * kNg; ++k) EXPECT_NEAR(C[k], first[k], 1e-12) << k;
}

TEST_F(GuessRoutes, ReadFromAnotherJob) {
  // FILE=prev: the orbitals and basis of job "prev"; the job's own files are new.
  put("prev.basis", guessref::proj_sto3g);
  write_earlier_mos("prev.mos", 5, guessref::proj_C1, guessref::proj_sto3g);
  guess("gues=read file=prev");
  Vec C;
  EXPECT_EQ(read_mos("job.mos", C), kNg);
  for (int k = 0; k < kN * 5; ++k) EXPECT_NEAR(C[k], guessref::proj_C2[k], 1e-8) << k;
  EXPECT_EQ(read_file("job.basis2"), trimmed(read_file("job.basis")));
  EXPECT_EQ(xal::getchtrim("mosfname"), "prev");
}

TEST_F(GuessRoutes, GhostsAndPseudopotentials) {
  // A ghost hydrogen keeps its basis functions but has no minimal-basis function.
  const double xyz[9] = {guessref::proj_xyz[0], guessref::proj_xyz[1], guessref::proj_xyz[2],
                         guessref::proj_xyz[3], guessref::proj_xyz[4], guessref::proj_xyz[5],
                         guessref::proj_xyz[6], guessref::proj_xyz[7], guessref::proj_xyz[8]};
  coord({"o", "h", "h"}, {8, 1, 0}, xyz);
  guess("gues=huck");
  Vec C;
  EXPECT_EQ(read_mos("job.mos", C), 6);
  expect_orthonormal(C, 5, 1e-12);

  // HBr with a 28-electron pseudopotential on Br: Br keeps 4s and 4p.
  const std::string basis =
      "$nbasis      9\n$nshell      5\n$nprim       5\n$npseud      1\n    1   28\n$basis\n"
      "for       br      \ns                0.4000000   1.0000000\n"
      "s                0.1000000   1.0000000\n"
      "p                0.3000000   1.0000000\n"
      "p                0.0800000   1.0000000\n"
      "for       h       \ns                0.5000000   1.0000000\n$end\n";
  diatomic("br", 7, 2.7, 4, 9, basis);
  guess("gues");
  EXPECT_NE(output().find(" Extended Huckel Guess"), std::string::npos);
  C.assign(81, std::nan(""));
  int kind = 1, status = -1;
  xal::ReadMOS(9, C.data(), nullptr, false, 7, "job.mos", kind, status);
  EXPECT_EQ(status, 0);
  // 5 columns: min(nalpha + 20, 4 + 1 guess functions, 9)
  EXPECT_FALSE(std::isnan(C[9 * 5 - 1]));
  EXPECT_TRUE(std::isnan(C[9 * 5]));
}

TEST_F(GuessRoutes, OpenShellRead) {
  control(5, 4, "");
  put("job.basis2", guessref::proj_sto3g);
  write_earlier_mos("job.mos", 5, guessref::proj_C1, guessref::proj_sto3g);
  guess("gues=read mix=(5,5) angl=90 swap=(4,5) swa2=(1,2)");
  const std::string o = output();
  EXPECT_NE(o.find("  Reading Closed-Shell MOs as Beta"), std::string::npos) << o;
  EXPECT_NE(o.find(" Alpha/Closed-Shell Orbitals    4 and    5 Swapped"), std::string::npos) << o;
  EXPECT_NE(o.find(" Alpha Orbital    5 and Beta Orbital    5 Mixed"), std::string::npos) << o;
  EXPECT_NE(o.find("   Rotation Angle   90.0000 degrees"), std::string::npos) << o;
  EXPECT_NE(o.find(" Alpha/Closed-Shell Orbitals    1 and    2 Swapped"), std::string::npos) << o;
  Vec A, B;
  read_mos("job.mos", A);
  read_mos("job.mob", B);
  auto col = [](const double* C, int j) { return C + kN * (j - 1); };
  // Alpha: swap 4/5, then mix 90 degrees (alpha 5 <- beta 5), then swap 1/2.
  for (int p = 0; p < kN; ++p) {
    EXPECT_NEAR(col(A.data(), 1)[p], col(guessref::proj_C2, 2)[p], 1e-8);
    EXPECT_NEAR(col(A.data(), 2)[p], col(guessref::proj_C2, 1)[p], 1e-8);
    EXPECT_NEAR(col(A.data(), 4)[p], col(guessref::proj_C2, 5)[p], 1e-8);
    EXPECT_NEAR(col(A.data(), 5)[p], col(guessref::proj_C2, 5)[p], 1e-8);
    // Beta 5 <- cos beta5 - sin alpha5 (alpha 5 after the swap: C2 column 4).
    EXPECT_NEAR(col(B.data(), 5)[p], -col(guessref::proj_C2, 4)[p], 1e-8);
    EXPECT_NEAR(col(B.data(), 4)[p], col(guessref::proj_C2, 4)[p], 1e-8);
  }
  const std::string ctl = read_file("job.control");
  EXPECT_NE(ctl.find("$nbeta      4\n"), std::string::npos) << ctl;
  EXPECT_EQ(ctl.find("$swap"), std::string::npos) << ctl;
  EXPECT_EQ(ctl.find("$mix"), std::string::npos) << ctl;
  EXPECT_NE(ctl.find("$swp2     1    2\n"), std::string::npos) << ctl;
}

TEST_F(GuessRoutes, DefaultIsPm3) {
  guess("gues");
  const std::string o = output();
  EXPECT_NE(o.find(" Semiempirical Guess   Method: pm3"), std::string::npos) << o;
  EXPECT_EQ(o.find(" Extended Huckel Guess"), std::string::npos) << o;
  // The occupied orbitals are projected, the other columns written stay zero.
  Vec C;
  EXPECT_EQ(read_mos("job.mos", C), kNg);
  expect_orthonormal(C, 5, 1e-12);
  for (int k = kN * 5; k < kN * kNg; ++k) EXPECT_EQ(C[k], 0.0);
  // At print level 2 every guess orbital is carried over.
  guess("gues prin=2");
  EXPECT_EQ(read_mos("job.mos", C), kNg);
  expect_orthonormal(C, kNg, 1e-12);
  EXPECT_EQ(read_file("job.basis2"), trimmed(read_file("job.basis")));

  // UHF singlet: both files, $nbeta = nalpha.
  guess("gues=huck uhfs");
  Vec B;
  EXPECT_EQ(read_mos("job.mob", B), kNg);
  read_mos("job.mos", C);
  for (int k = 0; k < kN * kNg; ++k) EXPECT_EQ(B[k], C[k]);
  EXPECT_NE(read_file("job.control").find("$nbeta      5\n"), std::string::npos);
  EXPECT_EQ(xal::getivalf("NBeta"), 5);
}

TEST_F(GuessRoutes, HuckelFallback) {
  const std::string basis =
      "$nbasis      2\n$nshell      2\n$nprim       2\n$basis\nfor       he      \n"
      "s                0.8000000   1.0000000\nfor       h       \n"
      "s                0.5000000   1.0000000\n$end\n";
  diatomic("he", 2, 1.46, 1, 2, basis);
  put("job.control", "$natoms     2\n$charge     1.000000\n$nalpha 1\n$nbeta 0\n$end\n");
  // pm3 has no helium: an explicit pm3 guess writes nothing.
  guess("gues=pm3");
  EXPECT_NE(output().find(" Semiempirical Guess not Possible for this System"), std::string::npos);
  EXPECT_EQ(output().find(" Extended Huckel Guess"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "job.mos"));
  EXPECT_FALSE(fs::exists(dir / "job.basis2"));
  // The default falls back to Hueckel: 2 columns, the occupied one projected.
  guess("gues");
  const std::string o = output();
  const std::string no = " Semiempirical Guess not Possible for this System";
  const auto refusal = o.find(no, o.find(no) + 1);  // the second guess's line
  ASSERT_NE(refusal, std::string::npos) << o;
  EXPECT_NE(o.find(" Extended Huckel Guess", refusal), std::string::npos) << o;
  Vec C(4, std::nan(""));
  int kind = 1, status = -1;
  xal::ReadMOS(2, C.data(), nullptr, false, 7, "job.mos", kind, status);
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(std::isnan(C[0]));
  EXPECT_EQ(C[2], 0.0);
  EXPECT_EQ(C[3], 0.0);
}

TEST_F(GuessRoutes, Refusals) {
  auto stop = [&](const std::string& card) {
    return scftest::stop_report(dir, [&] { guess(card); });
  };
  EXPECT_NE(stop("gues=read").find("GUESS=READ Specified and old MOS File Does Not Exist"),
            std::string::npos);
  control(5, 3, "");
  EXPECT_NE(stop("gues uhfs").find("UHF Singlet requested and System is Not a Singlet!"),
            std::string::npos);
  control(5, 0, "");

  // A failed orbital write stops before .basis2 is replaced.
  put("job.basis2", "earlier\n");
  fs::create_directory(dir / "job.mos.guess");
  EXPECT_NE(stop("gues=huck").find("Unable to write the guess orbitals to job.mos"),
            std::string::npos);
  EXPECT_EQ(read_file("job.basis2"), "earlier\n");
  EXPECT_FALSE(fs::exists(dir / "job.mos"));
  fs::remove(dir / "job.mos.guess");

  // Fewer free words than the block needs: the allocation stop names the guess.
  xal::guessinp(30, false);
  const std::string mem = scftest::stop_report(dir, [] { xal::guessmain(100000, nullptr, 3); });
  EXPECT_NE(mem.find("***ERROR*** Unable to allocate"), std::string::npos) << mem;
  EXPECT_NE(mem.find("in Subroutine        GUESS"), std::string::npos) << mem;

  // RbH: no Hueckel parameters; CsH: no guess above Xe.
  const std::string sbasis =
      "$nbasis      2\n$nshell      2\n$nprim       2\n$basis\nfor       rb      \n"
      "s                0.5000000   1.0000000\nfor       h       \n"
      "s                0.5000000   1.0000000\n$end\n";
  diatomic("rb", 37, 3.5, 19, 2, sbasis);
  guess("gues=huck");
  EXPECT_NE(output().find(" Huckel Guess not Possible for this System"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "job.mos"));
  diatomic("cs", 55, 3.5, 19, 2, sbasis);
  EXPECT_NE(stop("gues").find("Sorry! No Guess Available for atoms above Xe"), std::string::npos);
}

}  // namespace
