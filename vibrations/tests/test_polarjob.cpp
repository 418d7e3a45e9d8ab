// The "pola" card on whole program runs, with a test double in place of the
// field CPHF (derivatives/cphf/cphfsvc.h).
//   Options*    the defaults in the store, "rese 50" stored as 30, the echo
//               of the options given, the keys of the released arrays gone
//   OptionsWithoutTheirValues  a value-taking option given bare stops
//   Refusals*   no electrons; an open shell and a DFT wave function, after
//               the banner and the option keys, before any scratch file;
//   FirstOrder* the field CPHF's D1 = those central differences (1e-5)
//   StoredMode* a storing task gives the D1 of a full-direct one (1e-10 on
//               the same ground state, 1e-9 as whole jobs)
//   Analytic*   the field CPHF of derivatives/: psi4's analytic alpha
//               (data/field_psi4.txt, data/pola_psi4.txt: water and
//               ammonia, 6-31G* and 6-31+G*) by card (default 1e-4, tight 2e-6,
//               restarts, the plain series, a level shift), symmetry on = off
//   SolverLines* the solver's text as one whole (times masked) against the
//               layout of its formats and its stage and restart rules, "iter 1"
//               not converged
//   Tensor*     polartensor with D_j the central differences (F = 1e-4) of
//               the program's own field-SCF densities: psi4's analytic
//               alpha (data/field_psi4.txt) within 1e-4
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <array>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "derivatives/cphf/cphffld.h"
#include "derivatives/cphf/cphfhist.h"
#include "derivatives/cphf/cphfsvc.h"
#include "framework/cards.h"
#include "framework/depot.h"
#include "framework/fortfmt.h"
#include "framework/pool.h"
#include "framework/units.h"
#include "jobfiles/control.h"
#include "jobfiles/tapes.h"
#include "tests/support/driver_run.h"
#include "vibrations/polar.h"
#include "vibrations/tests/vibfix.h"

namespace {

using vibfix::Atom;

const std::vector<Atom> kWater = {{"O", 0, 0, -0.7223908207}, {"H", 0, 1.4249785537, 0.3611954104},
                                  {"H", 0, -1.4249785537, 0.3611954104}};

// The double: the densities the test prepared (zeros by default).
std::vector<double> g_dens;
int g_calls = 0;
void fake_cphffld(int, bool closed, double*, int, int ntri, const double*, double*, double* D1) {
  ++g_calls;
  EXPECT_TRUE(closed);
  for (int k = 0; k < 3 * ntri; ++k) D1[k] = g_dens.empty() ? 0.0 : g_dens[std::size_t(k)];
}

class PolarJob : public drvtest::DriverRun {
 protected:
  void SetUp() override {
    DriverRun::SetUp();
    g_dens.clear();
    g_calls = 0;
  }
  xal::Termination run_quiet(const std::string& deck) {
    ::testing::internal::CaptureStderr();
    const auto t = run(deck);
    ::testing::internal::GetCapturedStderr();
    return t;
  }
  std::vector<double> printed_tensor() const {
    const std::string o = out();
    const auto p = o.find("      XX          XY          YY          XZ          YZ          ZZ\n",
                          o.find("POLARIZABILITY TENSOR"));
    if (p == std::string::npos) return {};
    std::istringstream is(o.substr(p + 71));
    std::vector<double> a(6);
    for (double& x : a) is >> x;
    return a;
  }
};

TEST_F(PolarJob, OptionsAndReleasedKeys) {
  struct Case {
    const char* card;
    std::vector<const char*> echo;
    double thr2, thr3, thres;
    int reset, maxit, noacc, printh;
  } cases[] = {
      {"pola", {}, 1e-10, 1e-8, 1e-5, 20, 30, 0, 0},
      {"pola prin=1 thr2=(9,6) iter=12 noac rese=50 lvsh=0.5",
       {" POLA option = prin   is on ; value =          1 ",
        " POLA option = thr2   is on ; value =    9.00000    6.00000 ",
        " POLA option = iter   is on ; value =         12 ",
        " POLA option = noac   is on ; value =          1 ",
        " POLA option = rese   is on ; value =         50 ",
        " POLA option = lvsh   is on ; value =    0.50000 "},
       1e-9, 1e-6, 1e-5, 30, 12, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.card);
    vibfix::fresh_job(dir);
    g_calls = 0;
    xal::cphfsvc().cphffld = fake_cphffld;
    const auto t = run_quiet(vibfix::deck(kWater, std::string("scf\n") + c.card + "\n"));
    ASSERT_EQ(t.status, 0) << out();
    EXPECT_EQ(g_calls, 1);
    EXPECT_NEAR(xal::getrvalf("thr1"), 1e-10, 1e-24);
    EXPECT_NEAR(xal::getrvalf("thr2"), c.thr2, 1e-22);
    EXPECT_NEAR(xal::getrvalf("thr3"), c.thr3, 1e-22);
    EXPECT_NEAR(xal::getrvalf("thres"), c.thres, 1e-20);
    EXPECT_EQ(xal::getivalf("reset"), c.reset);
    EXPECT_EQ(xal::getivalf("maxit"), c.maxit);
    EXPECT_EQ(xal::getivalf("noacc"), c.noacc);
    EXPECT_EQ(xal::getivalf("printh"), c.printh);
    EXPECT_EQ(xal::getivalf("nopola"), 1);
    const std::string o = out();
    const auto b = o.find("          The Analytical Dipole Polarizability Module ");
    ASSERT_NE(b, std::string::npos);
    std::string echo = "";
    for (const char* e : c.echo) echo += std::string(e) + "\n";
    EXPECT_NE(o.find("\n  \n" + echo + "\n" + std::string(72, '-') + "\n", b), std::string::npos) << o.substr(b, 800);
    // The arrays are released: their keys are gone.
    for (const char* k : {"polar", "lhxyz", "lfxyz", "lsxyz", "ldxyz", "lsmat", "ldensi", "lvec", "lval"})
      EXPECT_FALSE(xal::ivalexf(k)) << k;
    EXPECT_EQ(xal::getivalf("nocc"), 5);
    // Zero densities: a zero tensor.
    const std::vector<double> a = printed_tensor();
    ASSERT_EQ(a.size(), 6u);
    for (double x : a) EXPECT_EQ(x, 0.0);
    // No scratch file is left.
    for (const auto& e : std::filesystem::directory_iterator(dir / "scr"))
      EXPECT_EQ(e.path().string().find(".fock1"), std::string::npos) << e.path();
  }
}

TEST_F(PolarJob, Refusals) {
  struct Case {
    std::string deck;
    const char* message;
    const char* module;
  } cases[] = {
      // (The "scf " card of these two passes itself over: the card a "pola"
      // needs before it, without the SCF of the molecule.)
      {"titl x\ngeom=xal bohr charge=1\nH 0 0 0\n\nbasis=sto-3g\nscf\npola\nstop\n", "There Are No Electrons!",
       "POLAR Module"},
      {"titl x\ngeom=xal bohr mult=2\nO 0 0 0\nH 0 0 1.83\n\nbasis=sto-3g\nscf\npola\nstop\n",
       "Can only handle RHF wavefunctions - use numerical module", "POLAR module"},
      {vibfix::deck(kWater, "scf\ndft\npola\n"), "Can only handle RHF wavefunctions - use numerical module",
       "POLAR module"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    vibfix::fresh_job(dir);
    auto& m = xal::module_table();
    // "dft": the control file of a DFT wave function (functional 20).
    const bool dft = c.deck.find("dft\n") != std::string::npos;
    std::string deck = c.deck;
    if (deck.find("\nscf\npola") != std::string::npos) {
      m.guessinp = [](int, bool) {};
      m.guessmain = [](int, double*, int) {};
      m.scfentry = [](int inp) { xal::skip_card(inp); };
    }
    if (dft) {
      deck.replace(deck.find("dft\n"), 4, "");
      auto real = m.polarmain;
      m.polarmain = [real] {
        ASSERT_EQ(xal::io::open(47, "job.control", {xal::io::Status::Old}), 0);
        xal::wrcntrl(47, 4, "$dft", 1, 20, 0.0, "");
        xal::io::close(47);
        real();
      };
    }
    const auto t = run_quiet(deck);
    EXPECT_EQ(t.status, 1);
    EXPECT_EQ(xal::getchtrim("errm1"), std::string("** Error no. ") +
                                           (c.module == std::string("cphffld") ? "1" : c.message[0] == 'T' ? "1" : "2") +
                                           " in " + c.module + " **");
    EXPECT_NE(xal::getchtrim("errm2").find(c.message), std::string::npos) << xal::getchtrim("errm2");
    // The banner and the option keys come first.
    EXPECT_NE(out().find("The Analytical Dipole Polarizability Module"), std::string::npos);
    EXPECT_TRUE(xal::rvalexf("thres"));
  }
}

// An option given without its value (a threshold 10^-0 = 1, no
// iterations) stops at the card, before any key is set.
TEST_F(PolarJob, OptionsWithoutTheirValues) {
  const std::pair<const char*, std::string> cases[] = {
      {"pola thre", "thre"}, {"pola thr2=", "thr2"}, {"pola iter noac", "iter"}, {"pola prin=1 lvsh", "lvsh"}};
  for (const auto& [card, word] : cases) {
    SCOPED_TRACE(card);
    vibfix::fresh_job(dir);
    const auto t = run_quiet(vibfix::deck(kWater, std::string("scf\n") + card + "\n"));
    EXPECT_EQ(t.status, 1);
    EXPECT_EQ(xal::getchtrim("errm1"), "** Error no. 1 in readopt **");
    EXPECT_EQ(xal::getchtrim("errm2"), " Card pola, option " + word + ": no value given (" + word + "=value)");
    EXPECT_FALSE(xal::ivalexf("nopola"));
  }
}

TEST_F(PolarJob, AnalyticAgainstPsi4) {
  vibfix::OneBlasThread one_thread;
  const std::vector<vibfix::Ref> refs = vibfix::load("vibrations/tests/data/field_psi4.txt");
  ASSERT_EQ(refs.size(), 1u);
  struct Case {
    const char* card;
    const char* geom;
    double tol;
  };
  const Case cases[] = {{"pola", "geom=xal bohr", 1e-4},
                        {"pola thre=8 thr2=(12,10)", "geom=xal bohr", 2e-6},
                        {"pola thre=8 thr2=(12,10)", "geom=xal bohr symm=0", 2e-6},
                        {"pola thre=8 thr2=(12,10) rese=2", "geom=xal bohr", 2e-6},
                        {"pola thre=8 thr2=(12,10) lvsh=0.2", "geom=xal bohr", 2e-6},
                        {"pola rese=1 iter=60", "geom=xal bohr", 1e-4},
                        {"pola noac", "geom=xal bohr", 1e-4}};
  std::vector<double> tight;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.card) + ", " + c.geom);
    vibfix::fresh_job(dir);
    const auto t =
        run_quiet(vibfix::deck(refs[0].atoms, std::string("scf thre=10\n") + c.card + "\n", c.geom, "6-31g*"));
    ASSERT_EQ(t.status, 0) << out();
    const std::vector<double> a = printed_tensor();
    ASSERT_EQ(a.size(), 6u);
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(a[std::size_t(k)], refs[0].alpha[std::size_t(k)], c.tol) << k;
    if (c.tol < 1e-5) {
      if (tight.empty()) tight = a;
      // 1e-6: one unit of the printed sixth decimal.
      for (int k = 0; k < 6; ++k) EXPECT_NEAR(a[std::size_t(k)], tight[std::size_t(k)], 1.0001e-6) << k;
    }
    EXPECT_EQ(out().find("S O R R Y"), std::string::npos);
    for (const auto& e : std::filesystem::directory_iterator(dir / "scr"))
      EXPECT_EQ(e.path().filename().string().find(".rl"), std::string::npos) << e.path();
  }
  // Water and ammonia in 6-31G* and 6-31+G* (data/pola_psi4.txt,
  // tools/make_pola_fixtures.py; 6-31+G* from the library file
  // data/6-31+g-d.bas, tools/make_onel_bases.py).
  for (const vibfix::Ref& r : vibfix::load("vibrations/tests/data/pola_psi4.txt")) {
    for (auto [card, tol] : {std::pair{"pola", 1e-4}, {"pola thre=8 thr2=(12,10)", 2e-6}}) {
      SCOPED_TRACE(r.molecule + " " + r.basis + " " + card);
      vibfix::fresh_job(dir);
      std::filesystem::create_directories(dir / "basis");
      std::filesystem::copy_file(xaltest::source_path("vibrations/tests/data") / "6-31+g-d.bas",
                                 dir / "basis" / "6-31+g-d.bas");
      const auto t = run_quiet(vibfix::deck(r.atoms, std::string("scf thre=10\n") + card + "\n",
                                            "geom=xal bohr", r.basis));
      ASSERT_EQ(t.status, 0) << out();
      const std::vector<double> a = printed_tensor();
      ASSERT_EQ(a.size(), 6u);
      for (int k = 0; k < 6; ++k) EXPECT_NEAR(a[std::size_t(k)], r.alpha[std::size_t(k)], tol) << k;
    }
  }
}

// The field solver's text from its banner to its timing line, with the
// times masked (every time field as 0.00).
std::string solver_text(const std::string& o) {
  const std::string dashes(72, '-');
  const std::size_t b = o.find("\n\n" + dashes + "\n\n            The CPHF Solver ");
  const std::size_t e = o.find("Master CPU time for   CPHF  solver", b);
  if (b == std::string::npos || e == std::string::npos) return {};
  std::string t = o.substr(b + 1, o.find('\n', e) + 1 - (b + 1));
  static const std::regex iter_times(R"((\n[ 0-9]{3}   (?: [ +.0-9E-]{11}){3} )[ 0-9]{5}\.[0-9]{2} [ 0-9]{5}\.[0-9]{2} )");
  static const std::regex total_times(R"((solver    = )[ 0-9]{5}\.[0-9]{2}(  Elapsed = )[ 0-9]{5}\.[0-9]{2})");
  t = std::regex_replace(t, iter_times, "$1    0.00     0.00 ");
  return std::regex_replace(t, total_times, "$1    0.00$2    0.00");
}

// The residuals of the iteration lines (the three E11.4 fields).
// The iteration lines: the printed cycle counter and the three residuals.
struct SolverLine {
  int k;
  std::array<double, 3> r;
};
std::vector<SolverLine> solver_lines(const std::string& text) {
  static const std::regex line(R"(\n([ 0-9]{3})   ( [ +.0-9E-]{11})( [ +.0-9E-]{11})( [ +.0-9E-]{11}) )");
  std::vector<SolverLine> r;
  for (std::sregex_iterator m(text.begin(), text.end(), line), end; m != end; ++m)
    r.push_back({std::stoi((*m)[1]), {std::stod((*m)[2]), std::stod((*m)[3]), std::stod((*m)[4])}});
  return r;
}

// The solver's text as the field solver and its convergence test lay it
// out, for the settings of the card and the residuals the iterations
// printed: the cycle counter with its restarts, the oscillation flags
// (a component above the threshold that grew), the threshold stages
// (loose -> sharp (10 x final, when the loose one is 10 times further) ->
// final, moving on at a residual of 5e-4 or 10 x thres, an oscillation,
// or after 5 (loose) and 4 (sharp) iterations at one threshold), the stop
// at convergence or at the iteration limit, the SORRY box and the warning.
// Besides at `reset`, a cycle restarts once a component's image falls to
// the size the subspace solution drops (1e-7); the images are not printed,
// so a restart the lines show is taken where the iteration before it
// printed a component at or below that size (its orthogonalised image).
struct SolverCard {
  double thres, thrfinal, thrloose;
  int maxit, reset;
  bool acc = true;
};
std::string expected_solver_text(const SolverCard& c, const std::vector<SolverLine>& lines) {
  using xal::fmt::ff;
  std::string t = "\n" + std::string(72, '-') + "\n\n            The CPHF Solver \n\n";
  t += "\n" + ff("('threshold for 1st-order density = ',1PE11.4)", {c.thres}) + "\n";
  t += "\nCPHF iter  res-x       res-y       res-z       cpu   elapsed  oscillating\n";
  int stage = c.thrfinal == c.thrloose ? 3 : 1;
  double thr = c.thrloose, thrlast = 0.0;
  int count = 0;
  t += ff(stage == 3 ? "('    Final integral threshold = ',1PE11.4)" : "('    Loose integral threshold = ',1PE11.4)",
          {thr}) + "\n";
  std::array<double, 3> prev{1e5, 1e5, 1e5};
  bool converged = false;
  int k = 1;
  for (std::size_t it = 0; it < lines.size(); ++it) {
    const std::array<double, 3>& a = lines[it].r;
    bool rising = false;
    for (int q = 0; q < 3; ++q) rising = rising || (a[q] > prev[q] && a[q] > c.thres);
    prev = a;
    t += ff("(I3,3X,3(1X,E11.4),1X,2(F8.2,1X),L5)", {k, a[0], a[1], a[2], 0.0, 0.0, rising ? 1 : 0}) + "\n";
    const double r = std::max({a[0], a[1], a[2]});
    converged = r <= c.thres;
    if (converged) break;
    if (thr == thrlast) {
      ++count;
    } else {
      count = 1;
      thrlast = thr;
    }
    const bool on = rising || r <= 10 * c.thres;
    if (stage == 1 && (on || r <= 5e-4 || count >= 5)) {
      const bool sharp = std::abs(thr - 10 * c.thrfinal) / (10 * c.thrfinal) >= 8.8;
      stage = sharp ? 2 : 3;
      thr = sharp ? 10 * c.thrfinal : c.thrfinal;
      t += ff(sharp ? "('    Sharp integral threshold = ',1PE11.4)" : "('    Final integral threshold = ',1PE11.4)",
              {thr}) + "\n";
    } else if (stage == 2 && (on || count >= 4)) {
      stage = 3;
      thr = c.thrfinal;
      t += ff("('    Final integral threshold = ',1PE11.4)", {thr}) + "\n";
    }
    if (int(it) + 1 == c.maxit) break;
    const bool dropped = it + 1 < lines.size() && lines[it + 1].k == 1 &&
                         std::min({a[0], a[1], a[2]}) <= xal::kCphfNegligible;
    k = c.acc && (k == c.reset || dropped) ? 1 : k + 1;
  }
  if (!converged) {
    t += "\n**   YOU DID NOT GET THE CONVERGENCE FOR CHF SOLUTION   **\n";
    t += ff("('**       mxiter =',I4,'  threshold = ',D12.6,'       **')", {c.maxit, c.thres}) + "\n";
    t += "**                        S O R R Y                     **\n";
    // The warning to the caller (a not-converged status goes back too).
    t += "CPHF\nthe field CPHF did not converge; the polarizability is from the last solution\n";
  }
  return t + "\nMaster CPU time for   CPHF  solver    =     0.00  Elapsed =     0.00 min\n";
}

TEST_F(PolarJob, SolverLinesAsText) {
  vibfix::OneBlasThread one_thread;
  struct Case {
    const char* card;
    SolverCard set;
    std::size_t min_iters;  // a run long enough to show what the case is for
  };
  const Case cases[] = {
      {"pola", {1e-5, 1e-10, 1e-8, 30, 20}, 3},                      // loose, sharp, final
      {"pola rese=2", {1e-5, 1e-10, 1e-8, 30, 2}, 5},                // cycles of two
      {"pola noac", {1e-5, 1e-10, 1e-8, 30, 20, false}, 5},          // the plain series
      {"pola thre=8 thr2=(12,10)", {1e-8, 1e-12, 1e-10, 30, 20}, 3},
      {"pola thr2=(10,9)", {1e-5, 1e-10, 1e-9, 30, 20}, 2},          // loose straight to final
      {"pola thr2=(10,10)", {1e-5, 1e-10, 1e-10, 30, 20}, 2},        // final from the start
      {"pola iter=1", {1e-5, 1e-10, 1e-8, 1, 20}, 1},                // not converged
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.card);
    vibfix::fresh_job(dir);
    const auto t = run_quiet(vibfix::deck(kWater, std::string("scf thre=10\n") + c.card + "\n", "geom=xal bohr", "6-31g"));
    // An unconverged solution ends the job with status 2.
    ASSERT_EQ(t.status, std::string_view(c.card) == "pola iter=1" ? 2 : 0) << out();
    const std::string got = solver_text(out());
    const std::vector<SolverLine> lines = solver_lines(got);
    EXPECT_GE(lines.size(), c.min_iters) << got;
    EXPECT_EQ(got, expected_solver_text(c.set, lines));
  }
}

// The field CPHF's D1 against the same central differences (1e-5).
double g_d1_diff = -1.0;
void checked_cphffld(int idft, bool closed, double* work, int n, int ntri, const double* S1,
                     double* F1, double* D1) {
  xal::cphffld(idft, closed, work, n, ntri, S1, F1, D1);
  g_d1_diff = 0.0;
  for (int k = 0; k < 3 * ntri; ++k)
    g_d1_diff = std::max(g_d1_diff, std::abs(D1[k] - g_dens[std::size_t(k)]));
}

// The field CPHF's D1 kept for the test; with a ground state kept (the
// density, orbitals and orbital energies of an earlier job), the solver
// runs once more on that one (D1 of the second run in g_d1_given).
std::vector<double> g_d1, g_d1_given;
std::vector<double> g_ground[3];
bool g_keep_ground = false;
constexpr const char* kGroundKeys[3] = {"ldensi", "lvec", "lval"};
void keeping_cphffld(int idft, bool closed, double* work, int n, int ntri, const double* S1,
                     double* F1, double* D1) {
  const std::size_t len[3] = {std::size_t(ntri), std::size_t(n) * n, std::size_t(n)};
  const std::vector<double> F1in(F1, F1 + 3 * std::size_t(ntri));
  if (g_keep_ground)
    for (int q = 0; q < 3; ++q) {
      const double* p = xal::bl(xal::getivalf(kGroundKeys[q]));
      g_ground[q].assign(p, p + len[q]);
    }
  xal::cphffld(idft, closed, work, n, ntri, S1, F1, D1);
  g_d1.assign(D1, D1 + 3 * std::size_t(ntri));
  if (g_keep_ground) return;
  for (int q = 0; q < 3; ++q) std::copy(g_ground[q].begin(), g_ground[q].end(), xal::bl(xal::getivalf(kGroundKeys[q])));
  std::copy(F1in.begin(), F1in.end(), F1);
  xal::cphffld(idft, closed, work, n, ntri, S1, F1, D1);
  g_d1_given.assign(D1, D1 + 3 * std::size_t(ntri));
}

// A job whose integral task stores (a core memory card) gives the D1 of a
// full-direct one: the field CPHF computes every super-block whatever the
// storage mode. On the same ground state the two agree within 1e-10 (they
// are equal); as whole jobs within 1e-9: the SCF of the stored job keeps a
// quartet when its largest integral exceeds half the threshold, the direct
// one screens by the density-weighted estimate, so the two ground states
// differ by 1.2e-10 (density) and 3e-10 (orbital energies) whatever the
// SCF convergence, and D1 by 8e-10.
TEST_F(PolarJob, StoredModeEqualsFullDirect) {
  const std::vector<vibfix::Ref> refs = vibfix::load("vibrations/tests/data/field_psi4.txt");
  std::vector<double> d1[2];
  for (int stored = 0; stored < 2; ++stored) {
    vibfix::fresh_job(dir);
    xal::cphfsvc().cphffld = keeping_cphffld;
    g_keep_ground = !stored;
    g_d1.clear();
    g_d1_given.clear();
    const std::string deck =
        vibfix::deck(refs[0].atoms, "scf thre=10\npola thre=8 thr2=(12,10)\n", "geom=xal bohr", "6-31g*");
    const auto t = run_quiet(stored ? "%mem=8 core=3\n" + deck : deck);
    ASSERT_EQ(t.status, 0) << out();
    if (stored) { EXPECT_NE(out().find("in-core stored integrals="), std::string::npos); }
    d1[stored] = g_d1;
  }
  ASSERT_EQ(d1[0].size(), d1[1].size());
  ASSERT_EQ(d1[0].size(), g_d1_given.size());
  ASSERT_FALSE(d1[0].empty());
  for (std::size_t k = 0; k < d1[0].size(); ++k) {
    EXPECT_NEAR(g_d1_given[k], d1[0][k], 1e-10) << k;
    EXPECT_NEAR(d1[1][k], d1[0][k], 1e-9) << k;
  }
}

TEST_F(PolarJob, FirstOrderDensitiesAreFieldDifferences) {
  vibfix::OneBlasThread one_thread;
  const std::vector<vibfix::Ref> refs = vibfix::load("vibrations/tests/data/field_psi4.txt");
  constexpr double F = 1e-4;
  std::vector<std::vector<double>> dens;
  int card = 0;
  auto& m = xal::module_table();
  auto scf = m.scfentry;
  m.scfentry = [&](int inp) {
    const bool on = card < 6;
    double f[3] = {0, 0, 0};
    if (on) f[card / 2] = card % 2 == 0 ? F : -F;
    xal::setival("field", on ? 1 : 0);
    xal::setrval("fieldX", f[0]);
    xal::setrval("fieldY", f[1]);
    xal::setrval("fieldZ", f[2]);
    scf(inp);
    const int ncf = xal::getivalf("ncf"), ntri = ncf * (ncf + 1) / 2;
    std::vector<double> p(static_cast<std::size_t>(ntri));
    xal::REA(p.data(), ntri, 4, "den0_rhf");
    dens.push_back(p);
    if (++card == 7) {
      g_dens.assign(3 * std::size_t(ntri), 0.0);
      for (int j = 0; j < 3; ++j)
        for (int q = 0; q < ntri; ++q)
          g_dens[std::size_t(j * ntri + q)] =
              (dens[std::size_t(2 * j)][std::size_t(q)] - dens[std::size_t(2 * j + 1)][std::size_t(q)]) / (2 * F);
    }
  };
  g_d1_diff = -1.0;
  xal::cphfsvc().cphffld = checked_cphffld;
  std::string body;
  for (int k = 0; k < 7; ++k) body += "scf thre=10\n";
  const auto t = run_quiet(vibfix::deck(refs[0].atoms, body + "pola thre=8 thr2=(12,10)\n",
                                        "geom=xal bohr symm=0", "6-31g*"));
  ASSERT_EQ(t.status, 0) << out();
  EXPECT_GE(g_d1_diff, 0.0);
  EXPECT_LT(g_d1_diff, 1e-5);
}

TEST_F(PolarJob, TensorFromFieldDensities) {
  vibfix::OneBlasThread one_thread;
  const std::vector<vibfix::Ref> refs = vibfix::load("vibrations/tests/data/field_psi4.txt");
  ASSERT_EQ(refs.size(), 1u);
  // Seven SCF cards: fields +-F along x, y, z, then none; each leaves its
  // density on tape 4. The run is without symmetry (the fields break it).
  constexpr double F = 1e-4;
  std::vector<std::vector<double>> dens;
  int card = 0;
  auto& m = xal::module_table();
  auto scf = m.scfentry;
  m.scfentry = [&](int inp) {
    const bool on = card < 6;
    double f[3] = {0, 0, 0};
    if (on) f[card / 2] = card % 2 == 0 ? F : -F;
    xal::setival("field", on ? 1 : 0);
    xal::setrval("fieldX", f[0]);
    xal::setrval("fieldY", f[1]);
    xal::setrval("fieldZ", f[2]);
    scf(inp);
    const int ncf = xal::getivalf("ncf"), ntri = ncf * (ncf + 1) / 2;
    std::vector<double> p(static_cast<std::size_t>(ntri));
    xal::REA(p.data(), ntri, 4, "den0_rhf");
    dens.push_back(p);
    if (++card == 7) {  // D_j = (P(+F e_j) - P(-F e_j)) / 2F
      g_dens.assign(3 * std::size_t(ntri), 0.0);
      for (int j = 0; j < 3; ++j)
        for (int q = 0; q < ntri; ++q)
          g_dens[std::size_t(j * ntri + q)] = (dens[std::size_t(2 * j)][std::size_t(q)] - dens[std::size_t(2 * j + 1)][std::size_t(q)]) / (2 * F);
    }
  };
  xal::cphfsvc().cphffld = fake_cphffld;
  std::string body;
  for (int k = 0; k < 7; ++k) body += "scf thre=10\n";
  const auto t = run_quiet(vibfix::deck(refs[0].atoms, body + "pola\n", "geom=xal bohr symm=0", "6-31g*"));
  ASSERT_EQ(t.status, 0) << out();
  const std::vector<double> a = printed_tensor();
  ASSERT_EQ(a.size(), 6u);
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(a[std::size_t(k)], refs[0].alpha[std::size_t(k)], 1e-4) << k;
  // The log holds the block too.
  EXPECT_NE(file("job.log").find("--                      POLARIZABILITY TENSOR                         --"),
            std::string::npos);
}

}  // namespace
