// Gradients after a Kohn-Sham SCF with the plane-wave (FTC) Coulomb method,
// whole jobs in the test's process (SVWN, 6-31G* with Cartesian d, thre
// 10, noor nocm symm=0, "forc wght" and one DFT grid for both steps):
//  Energies  the gradient against central differences of the FTC SCF
//            energies (h = 1e-3 bohr), the set-up's box and ranges equal
//            at both points; against the same job without "pwav"
//  Files     after "forc" the potentials are gone and the sharp-grid file
//            is there; a missing or foreign potential stops naming the
//            file and leaves no .grad
//  Optimiser "opti ... scf (pwav) ... forc ... jump" of water converges,
//            every cycle writing its potentials and the term deleting them
#include <gtest/gtest.h>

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
#include "derivatives/frcsvc.h"
#include "ftc/ftcdrv.h"
#include "ftc/ftcsetup.h"
#include "ftc/recfile.h"
#include "ftc/sharpgrid.h"
#include "tests/support/driver_run.h"

namespace {

using namespace xal;
namespace fs = std::filesystem;

struct Geometry {
  double oz = -0.2214257965, hy = 1.4303925532;
  std::string text() const {
    std::ostringstream s;
    s.precision(12);
    s << "O 0.0 0.0 " << oz << "\nH 0.0 " << hy << " 0.8857031859\nH 0.0 -1.4303925532 0.8857031859\n";
    return s.str();
  }
};

// The coarse grid keeps each SCF to a few seconds.
constexpr const char* kPwav = " dft=svwn pwav pwgd=(2.5,2.5)";

std::string deck(const Geometry& g, const std::string& scfopts, const std::string& after = "",
                 const std::string& pre = "") {
  return "%mem=30\ntitl\ngeom=xal bohr noor nocm symm=0\n" + g.text() + "basis=6-31g*\n" + pre + "scf thre=10" +
         scfopts + "\n" + after + "stop\n";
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

TEST_F(FtcForceJob, AgainstEnergyDifferencesAndWithoutThePlaneWaves) {
  const Geometry g0;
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
  ASSERT_EQ(gr.size(), 9u);
  // Central differences: O z (row 1, z) and H1 y (row 2, y); .grad holds
  // the forces' sign convention of the program, minus dE/dx.
  const double h = 1e-3;
  struct Move {
    double Geometry::*coord;
    std::size_t at;
  };
  for (const Move m : {Move{&Geometry::oz, 2}, Move{&Geometry::hy, 4}}) {
    double e[2];
    for (int s = 0; s < 2; ++s) {
      Geometry gm = g0;
      gm.*m.coord += s ? h : -h;
      std::vector<double> sig;
      ASSERT_EQ(run_scf(deck(gm, kPwav), [&] {
                  e[s] = getrvalf("erhf");
                  // The hand-over values of a step with a gradient.
                  setival(key::expl, expl), setival(key::irange, irange), setrval(key::griddf, griddf);
                  sig = grid_signature();
                }).status,
                0);
      EXPECT_EQ(sig, sig0);
    }
    const double de = (e[1] - e[0]) / (2 * h);
    EXPECT_NEAR(-gr[m.at], de, 1e-5) << m.at;
  }
  // Without the plane waves: the grid's error only.
  ASSERT_EQ(run_scf(deck(g0, " dft=svwn", "forc wght\n")).status, 0);
  const std::vector<double> ref = grad();
  ASSERT_EQ(ref.size(), 9u);
  for (std::size_t k = 0; k < 9; ++k) EXPECT_NEAR(gr[k], ref[k], 1e-4) << k;
}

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
  g.oz = -0.12;
  g.hy = 1.5;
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
