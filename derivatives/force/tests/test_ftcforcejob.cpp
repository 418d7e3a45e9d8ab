// Gradients after a Kohn-Sham SCF with the plane-wave (FTC) Coulomb method,
// whole jobs in the test's process (SVWN, 6-31G* with Cartesian d, thre
// 10, noor nocm symm=0, "forc wght" and one DFT grid for both steps):
//  Energies  the gradient of water and formaldehyde (1e-5) and of H2 in a
//            basis with no sharp shell (2e-6) against central differences
//            of the FTC SCF energies (h = 1e-3 bohr), the set-up's box and
//            ranges equal at both points; against the same job without
//            "pwav" (1e-4)
//  Files     after "forc" the potentials are gone and the sharp-grid file
//            is there; a missing or foreign potential stops naming the
//            file and leaves no .grad
//  Optimiser "opti ... scf (pwav) ... forc ... jump" of water converges,
//            every cycle writing its potentials and the term deleting them
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "derivatives/force/frcsvc.h"
#include "ftc/ftcdrv.h"
#include "ftc/ftcsetup.h"
#include "ftc/recfile.h"
#include "ftc/sharpgrid.h"
#include "tests/support/driver_run.h"

namespace {

using namespace xal;
namespace fs = std::filesystem;

// A molecule (bohr) with its basis card.
struct Geometry {
  std::vector<std::string> symbols = {"O", "H", "H"};
  std::vector<std::array<double, 3>> at = {
      {0.0, 0.0, -0.2214257965}, {0.0, 1.4303925532, 0.8857031859}, {0.0, -1.4303925532, 0.8857031859}};
  std::string basis = "basis=6-31g*\n";
  std::string text() const {
    std::ostringstream s;
    s.precision(12);
    for (std::size_t a = 0; a < at.size(); ++a)
      s << symbols[a] << " " << at[a][0] << " " << at[a][1] << " " << at[a][2] << "\n";
    return s.str();
  }
};

Geometry formaldehyde() {
  Geometry g;
  g.symbols = {"C", "O", "H", "H"};
  g.at = {{0.0, 0.0, -1.0}, {0.0, 0.0, 1.2824}, {0.0, 1.7682130716, -2.0949520862}, {0.0, -1.7682130716, -2.0949520862}};
  return g;
}
// H2 in a basis whose first exponents all lie below the sharp limit.
Geometry soft_h2() {
  Geometry g;
  g.symbols = {"H", "H"};
  g.at = {{0.0, 0.0, -0.7}, {0.0, 0.1, 0.72}};
  g.basis = "basis next\nfor       h\ns               1.2       1.0\n"
            "s               0.4       1.0\np               0.8       1.0\n";
  return g;
}

// The coarse grid keeps each SCF to a few seconds.
constexpr const char* kPwav = " dft=svwn pwav pwgd=(2.5,2.5)";

std::string deck(const Geometry& g, const std::string& scfopts, const std::string& after = "",
                 const std::string& pre = "") {
  return "%mem=30\ntitl\ngeom=xal bohr noor nocm symm=0\n" + g.text() + g.basis + pre + "scf thre=10" + scfopts +
         "\n" + after + "stop\n";
}

class FtcForceJob : public drvtest::DriverRun {
 protected:
  // Runs the deck; `after` runs right after each SCF, in the job's state.
  Termination run_scf(const std::string& text, const std::function<void()>& after = {}) {
    xaltest::reset_program_state();
    reset_module_table();
    auto& m = module_table();
    const auto real = m.scfentry;
    m.scfentry = [&, real](int inp) {
      real(inp);
      if (after) after();
    };
    return run(text);
  }
  // The gradient's grid at the job's state: box, counts, both range sets.
  std::vector<double> grid_signature() {
    PoolMark mark;
    FtcGradSetupArgs a;
    ftc_gradsetup(a);
    const FtcGrid& g = a.grid;
    std::vector<double> s = {g.Lxmin, g.Lymin, g.Lzmin, g.Lxo, g.Lyo, g.Lzo, double(g.npwx), double(g.npwy),
                             double(g.npwz), double(g.ncspl)};
    for (int v : g.IGRIDRANGES.view()) s.push_back(v);
    for (int v : g.IGRIDRANGES2.view()) s.push_back(v);
    for (int v : g.ISHARPGRIDRANGE2.view()) s.push_back(v);
    return s;
  }
  // The three gradient rows of .grad.
  std::vector<double> grad() const {
    std::istringstream in(file("job.grad"));
    std::string line;
    std::getline(in, line);
    std::vector<double> v;
    double x = 0;
    while (in >> x) v.push_back(x);
    return v;
  }
};

struct FdCase {
  const char* name;
  Geometry (*molecule)();
  std::vector<std::pair<int, int>> moves;  // (atom, axis), from 0
  double tol;
  bool sharp;  // the basis has sharp shells
};

class FtcForceFd : public FtcForceJob, public ::testing::WithParamInterface<FdCase> {};

TEST_P(FtcForceFd, AgainstEnergyDifferencesAndWithoutThePlaneWaves) {
  const FdCase& c = GetParam();
  const Geometry g0 = c.molecule();
  std::vector<double> sig0;
  int expl = 0, irange = 0;
  double griddf = 0;
  // After the plane-wave term: the potentials gone, the sharp-grid file
  // kept.
  bool checked = false;
  static std::function<void()> after_term;
  after_term = [&] {
    checked = true;
    EXPECT_FALSE(fs::exists(ftc_pot_path("potS")));
    EXPECT_FALSE(fs::exists(ftc_pot_path("potM")));
    EXPECT_TRUE(fs::exists(ftc_sharpgrd_path()));
  };
  static void (*real_term)(int, int, const FtcGradSetupArgs&) = nullptr;
  const auto t0 = run_scf(deck(g0, kPwav, "forc wght\n"), [&] {
    // The job's table is set up by now: the term wrapped for this run.
    real_term = frcsvc().ftc_forces;
    frcsvc().ftc_forces = [](int n, int ictr, const FtcGradSetupArgs& a) {
      real_term(n, ictr, a);
      after_term();
    };
    sig0 = grid_signature();
    expl = getivalf(key::expl), irange = getivalf(key::irange), griddf = getrvalf(key::griddf);
    EXPECT_TRUE(fs::exists(ftc_pot_path("potS")));
  });
  frcsvc_reset();
  ASSERT_EQ(t0.status, 0) << out();
  EXPECT_TRUE(checked);
  const std::vector<double> gr = grad();
  const std::size_t n = 3 * g0.at.size();
  ASSERT_EQ(gr.size(), n);
  ASSERT_GE(sig0.size(), 10u);
  EXPECT_EQ(sig0[9] > 0, c.sharp);  // sharp shells
  // Central differences; .grad holds minus dE/dx (the forces' sign).
  const double h = 1e-3;
  for (const auto& [atom, axis] : c.moves) {
    double e[2];
    for (int s = 0; s < 2; ++s) {
      Geometry gm = g0;
      gm.at[std::size_t(atom)][std::size_t(axis)] += s ? h : -h;
      std::vector<double> sig;
      // Room for the SCF at thre 10, which can linger just above it for tens
      // of cycles; an energy of an SCF that did not converge fails the job.
      ASSERT_EQ(run_scf(deck(gm, std::string(kPwav) + " iter=100"), [&] {
                  e[s] = getrvalf("erhf");
                  // The hand-over values of a step with a gradient.
                  setival(key::expl, expl), setival(key::irange, irange), setrval(key::griddf, griddf);
                  sig = grid_signature();
                }).status,
                0);
      EXPECT_EQ(sig, sig0);
    }
    const double de = (e[1] - e[0]) / (2 * h);
    EXPECT_NEAR(-gr[std::size_t(3 * atom + axis)], de, c.tol) << atom << " " << axis;
  }
  // Without the plane waves: the grid's error only. It starts from the
  // last moved geometry's orbitals, from which thre 10 can take more than
  // the default 50 cycles.
  ASSERT_EQ(run_scf(deck(g0, " dft=svwn iter=100", "forc wght\n")).status, 0) << out();
  const std::vector<double> ref = grad();
  ASSERT_EQ(ref.size(), n);
  for (std::size_t k = 0; k < n; ++k) EXPECT_NEAR(gr[k], ref[k], 1e-4) << k;
}

Geometry water() { return Geometry(); }
INSTANTIATE_TEST_SUITE_P(Molecules, FtcForceFd,
                         ::testing::Values(FdCase{"water", water, {{0, 2}, {1, 1}}, 1e-5, true},
                                           // one move a case: the two run side by side
                                           FdCase{"formaldehyde_1z", formaldehyde, {{0, 2}}, 1e-5, true},
                                           FdCase{"formaldehyde_3y", formaldehyde, {{2, 1}}, 1e-5, true},
                                           FdCase{"soft_h2", soft_h2, {{1, 2}, {1, 1}}, 2e-6, false}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(FtcForceJob, MissingOrForeignPotentials) {
  const Geometry g0;
  struct Case {
    const char* name;
    std::function<void()> spoil;
    const char* says;
  };
  const Case cases[] = {
      {"missing", [] { fs::remove(ftc_pot_path("potS")); }, " is missing"},
      {"other grid",
       [] {
         FtcRecordFile f(97, ftc_pot_path("potM"), FtcRecordFile::Mode::write);
         const int dims[3] = {3, 4, 5};
         f.write(std::span<const int>(dims));
       },
       " belongs to another grid"},
      {"short",
       [] {
         FtcRecordFile f(97, ftc_pot_path("potM"), FtcRecordFile::Mode::read);
         int dims[3] = {};
         f.read(std::span<int>(dims), "test");
         FtcRecordFile w(98, ftc_pot_path("potM") + ".x", FtcRecordFile::Mode::write);
         w.write(std::span<const int>(dims));
         const std::vector<double> few(10, 0.0);
         w.write(std::span<const double>(few));
         fs::rename(ftc_pot_path("potM") + ".x", ftc_pot_path("potM"));
       },
       " is short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(dir / "job.grad") << "$gradient\n$end\n";  // an earlier step's
    std::string named;
    const auto t = run_scf(deck(g0, kPwav, "forc\n"), [&] {
      c.spoil();
      named = ftc_pot_path(std::string(c.says) == " is missing" ? "potS" : "potM");
    });
    EXPECT_EQ(t.status, 1);
    EXPECT_NE(out().find(" the grid potential " + named + c.says), std::string::npos) << out();
    EXPECT_FALSE(fs::exists(dir / "job.grad"));
  }
}


TEST_F(FtcForceJob, AnOptimisationConverges) {
  Geometry g;
  g.at[0][2] = -0.12;
  g.at[1][1] = 1.5;
  int cycles = 0, terms = 0;
  static int* term_count = nullptr;
  static void (*real_term)(int, int, const FtcGradSetupArgs&) = nullptr;
  term_count = &terms;
  const auto t = run_scf(deck(g, kPwav, "forc wght\njump\n", "opti\n"), [&] {
    ++cycles;
    EXPECT_TRUE(fs::exists(ftc_pot_path("potS")));
    EXPECT_TRUE(fs::exists(ftc_pot_path("potM")));
    void (*wrapper)(int, int, const FtcGradSetupArgs&) = [](int n, int ictr, const FtcGradSetupArgs& a) {
      real_term(n, ictr, a);
      ++*term_count;
      EXPECT_FALSE(fs::exists(ftc_pot_path("potS")));
      EXPECT_FALSE(fs::exists(ftc_pot_path("potM")));
    };
    if (frcsvc().ftc_forces != wrapper) real_term = frcsvc().ftc_forces;  // once per run
    frcsvc().ftc_forces = wrapper;
  });
  ASSERT_EQ(t.status, 0) << out();
  EXPECT_GT(cycles, 2);
  EXPECT_EQ(terms, cycles);
  // The last gradient is below the optimiser's gradient threshold.
  const std::vector<double> gr = grad();
  double big = 0;
  for (double v : gr) big = std::max(big, std::abs(v));
  EXPECT_LT(big, 3e-4);
}

}  // namespace
