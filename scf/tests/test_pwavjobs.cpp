// Kohn-Sham SCF with the plane-wave (FTC) Coulomb method ("pwav") against
// the same deck without it (same functional, same DFT grid), run in the
// test's process so that the job's density and basis can be read after the
// SCF:
//  Energies  water and formaldehyde in 6-31G*, SVWN and BLYP: the energy
//            difference equals the grid's Coulomb error at the converged
//            density (exact J from libint2) within 10 % plus 1e-8 Eh, and
//            stays within 1e-4 Eh
//  Runs      symmetry on and off; a restart from the MO file; the printed
//            lines; the sharp-grid file of the final grid; the grid
//            potentials only before a gradient; "ftc0" and the hand-over
//            values with and without "rang", "pwgd", "expc"
//  Refusals  a generally contracted basis; a sharp Cartesian f shell
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "ftc/ftcdrv.h"
#include "ftc/ftcsetup.h"
#include "ftc/recfile.h"
#include "ftc/sharpgrid.h"
#include "jobfiles/tapes.h"
#include "tests/support/driver_run.h"
#include "tests/support/libint_ref.h"

namespace {

using namespace xal;
namespace fs = std::filesystem;

constexpr const char* kWater =
    "O 0.0 0.0 -0.2214257965\nH 0.0 1.4303925532 0.8857031859\nH 0.0 -1.4303925532 0.8857031859\n";
constexpr const char* kFormaldehyde =
    "C 0.0 0.0 -1.0\nO 0.0 0.0 1.2824\nH 0.0 1.7682130716 -2.0949520862\nH 0.0 -1.7682130716 -2.0949520862\n";

std::string deck(const char* atoms, const std::string& scfopts, const std::string& geomopts = "",
                 const std::string& after = "", const std::string& mem = "%mem=30") {
  return mem + "\ntitl\ngeom=xal bohr noor" + geomopts + "\n" + atoms + "basis=6-31g*\nscf thre=8" + scfopts +
         "\n" + after + "stop\n";
}

std::size_t pk(int a, int b) {
  const int hi = std::max(a, b), lo = std::min(a, b);
  return std::size_t(hi * (hi - 1) / 2 + lo - 1);
}
double energy_of(const std::vector<double>& D, const std::vector<double>& J, int ncf) {
  double e = 0;
  for (int a = 1; a <= ncf; ++a)
    for (int b = 1; b <= a; ++b) e += (a == b ? 0.5 : 1.0) * D[pk(a, b)] * J[pk(a, b)];
  return e;
}

// The split and the sharp set-up of the job's basis.
void set_up(FtcGrid& g, double d = 3.75, int range = 7, double threshold = 3.75) {
  FtcSplitbasArgs s;
  s.grid = &g;
  ftc_splitbas(s);
  FtcSharpSetupArgs h;
  h.griddens = d;
  h.irangeacc = h.irangeacc2 = range;
  h.switch_threshold = threshold;
  h.grid = &g;
  ftc_sharpsetup(h);
}

// The grid's Coulomb error at the job's converged density ("den0_rhf"),
// at the final grid of the defaults: ftc_coulomb against libint2's J of the
// quartets with at most one sharp shell.
double grid_error_at_density() {
  const int ncs = getivalf(key::ncs), ncf = getivalf(key::ncf), nsh = getivalf(key::nsh);
  const int* inx = pool_ints(getivalf(key::ictr), 12 * ncs).data();
  const double* bas = pool_doubles(getivalf(key::ibas), 13 * nsh).data();
  std::vector<double> D(std::size_t(ncf * (ncf + 1) / 2));
  REA(D.data(), int(D.size()), 4, "den0_rhf");
  PoolMark mark;
  FtcGrid g;
  set_up(g);
  std::vector<double> J(D.size(), 0.0);
  FtcCoulombArgs a;
  a.grid = &g;
  a.dens = D;
  a.fock = J;
  ftc_coulomb(a);
  std::vector<int> sharp(static_cast<std::size_t>(ncf + 1));
  for (int sh = 1; sh <= ncs; ++sh)
    for (int f = inx[12 * (sh - 1) + 10] + 1; f <= inx[12 * (sh - 1) + 9]; ++f) sharp[std::size_t(f)] = g.ISHARPNESS(sh) == 3;
  int n = 0;
  const std::vector<double> eri = xaltest::ref_basis_eri(ncs, inx, bas, n);
  std::vector<double> Jx(D.size(), 0.0);
  const std::size_t nf = std::size_t(ncf);
  for (int p = 1; p <= ncf; ++p)
    for (int q = 1; q <= p; ++q)
      for (int r = 1; r <= ncf; ++r)
        for (int t = 1; t <= ncf; ++t)
          if (sharp[std::size_t(p)] + sharp[std::size_t(q)] + sharp[std::size_t(r)] + sharp[std::size_t(t)] <= 1)
            Jx[pk(p, q)] += eri[((std::size_t(p - 1) * nf + std::size_t(q - 1)) * nf + std::size_t(r - 1)) * nf +
                                std::size_t(t - 1)] * D[pk(r, t)];
  return energy_of(D, J, ncf) - energy_of(D, Jx, ncf);
}

class PwavJob : public drvtest::DriverRun {
 protected:
  // Runs the deck; `after` runs right after the first SCF, in the job's state.
  xal::Termination run_scf(const std::string& text, const std::function<void()>& after = {}) {
    xaltest::reset_program_state();
    xal::reset_module_table();
    auto& m = xal::module_table();
    const auto real = m.scfentry;
    bool first = true;
    m.scfentry = [&, real](int inp) {
      real(inp);
      if (first && after) {
        first = false;
        after();
      }
    };
    return run(text);
  }
  double energy() const { return getrvalf("erhf"); }
};

struct EnergyCase {
  const char* name;
  const char* atoms;
  const char* functional;
};

class PwavEnergy : public PwavJob, public ::testing::WithParamInterface<EnergyCase> {};

TEST_P(PwavEnergy, DifferenceIsTheGridsCoulombError) {
  const EnergyCase& c = GetParam();
  double eref = 0, epw = 0, dej = 0;
  EXPECT_EQ(run_scf(deck(c.atoms, std::string(" dft=") + c.functional), [&] { eref = energy(); }).status, 0) << out();
  EXPECT_EQ(run_scf(deck(c.atoms, std::string(" dft=") + c.functional + " pwav"),
                    [&] {
                      epw = energy();
                      dej = grid_error_at_density();
                    })
                .status,
            0)
      << out();
  std::printf("[ %s ] E(pwav) - E = %.3e Eh, grid's E_J error at the density %.3e Eh\n", c.name, epw - eref, dej);
  EXPECT_NEAR(epw - eref, dej, 0.1 * std::abs(dej) + 1e-8);
  EXPECT_LT(std::abs(epw - eref), 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Cases, PwavEnergy,
                         ::testing::Values(EnergyCase{"water_svwn", kWater, "svwn"}, EnergyCase{"water_blyp", kWater, "blyp"},
                                           EnergyCase{"formaldehyde_svwn", kFormaldehyde, "svwn"},
                                           EnergyCase{"formaldehyde_blyp", kFormaldehyde, "blyp"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PwavJob, SymmetryOnAndOffAndARestart) {
  // The coarse grid breaks the C2v symmetry most: with symmetry the pass's
  // matrix is averaged like the density, and the run converges.
  for (const char* grid : {"", " pwgd=(2.75)"}) {
    SCOPED_TRACE(grid);
    double on = 0, off = 0;
    EXPECT_EQ(run_scf(deck(kWater, std::string(" dft=blyp pwav") + grid), [&] { on = energy(); }).status, 0);
    EXPECT_EQ(out().find("NO CONVERGENCE"), std::string::npos);
    EXPECT_EQ(run_scf(deck(kWater, std::string(" dft=blyp pwav") + grid, " symm=0"), [&] { off = energy(); }).status, 0);
    EXPECT_NEAR(on, off, 1e-8);
  }
  // The same deck again: it starts from job.mos and converges.
  double first = 0, again = 0;
  EXPECT_EQ(run_scf(deck(kWater, " dft=blyp pwav"), [&] { first = energy(); }).status, 0);
  EXPECT_EQ(run_scf(deck(kWater, " dft=blyp pwav"), [&] { again = energy(); }).status, 0);
  EXPECT_NE(file("job.control").find("$guess  read"), std::string::npos);
  EXPECT_EQ(out().find("NO CONVERGENCE"), std::string::npos);
  EXPECT_NEAR(again, first, 1e-8);
}

// The header of the sharp-grid file.
SharpgrdSize header_of(const std::string& path) {
  FtcRecordFile f(97, path, FtcRecordFile::Mode::read);
  int h[4] = {};
  f.read(std::span<int>(h), "test");
  SharpgrdSize s;
  std::memcpy(&s.records, h, 8);
  std::memcpy(&s.integers, h + 2, 8);
  return s;
}

// The sharp-grid boxes of a set-up at griddens, range level, switching
// threshold.
SharpgrdSize boxes(double d, int range, double threshold) {
  PoolMark mark;
  FtcGrid g;
  set_up(g, d, range, threshold);
  return ftc_sharpgrd_size(g, ftc_depot_basis());
}

TEST_F(PwavJob, LinesFilesAndTheHandOver) {
  // Stored integrals: the re-plan's line; no gradient: no potentials,
  // "ftc0" 0; the sharp-grid file of the final grid (switching width 10).
  SharpgrdSize held, final10, final4, loose;
  int ftc0 = -1;
  EXPECT_EQ(run_scf(deck(kWater, " dft=svwn pwav", "", "", "%mem=30 core=3"),
                    [&] {
                      ftc0 = getivalf(key::ftc0);
                      held = header_of(ftc_sharpgrd_path());
                      final10 = boxes(3.75, 7, 3.75);
                      final4 = boxes(3.75, 7, 9.0);
                      loose = boxes(2.75, 6, 3.75);
                      EXPECT_FALSE(fs::exists(ftc_pot_path("potS")));
                    })
                .status,
            0);
  EXPECT_EQ(ftc0, 0);
  EXPECT_EQ(held.records, final10.records);
  EXPECT_EQ(held.integers, final10.integers);
  EXPECT_NE(held.integers, final4.integers);
  EXPECT_NE(held.records, loose.records);
  const std::string o = out();
  for (const char* l : {"\nUsing FTC plane wave algorithm\n", "\nNon-FTC integral calculation is semi-direct with core storage\n",
                        "\n Switching to Full Fock Evaluation", "\n ftc=  "})
    EXPECT_NE(o.find(l), std::string::npos) << l;
  EXPECT_EQ(o.find("Using traditional integral algorithm"), std::string::npos);
  // A gradient follows: the hand-over values, both potentials of the final
  // grid; the FORCE module's plane-wave term reads them and writes .grad.
  struct Case {
    const char* opts;
    int expl, irange;
    double griddf;
  };
  for (const Case c : {Case{"", 6, 7, 3.75}, Case{" rang=(5,4) pwgd=(3.0,2.5) expc=5", 5, 5, 3.0}}) {
    SCOPED_TRACE(c.opts);
    std::ofstream(dir / "job.grad") << "$gradient\n$end\n";
    int expl = 0, irange = 0, npw[3] = {};
    double griddf = 0;
    const auto t = run_scf(deck(kWater, std::string(" dft=svwn pwav") + c.opts, "", "forc\n"), [&] {
      expl = getivalf(key::expl);
      irange = getivalf(key::irange);
      griddf = getrvalf(key::griddf);
      EXPECT_NE(getivalf(key::ftc0), 0);
      FtcRecordFile f(97, ftc_pot_path("potS"), FtcRecordFile::Mode::read);
      f.read(std::span<int>(npw), "test");
      EXPECT_TRUE(fs::exists(ftc_pot_path("potM")));
    });
    EXPECT_EQ(t.status, 0) << out();
    EXPECT_NE(out().find("Master CPU time for mixed FTC gradient = "), std::string::npos);
    EXPECT_NE(file("job.grad"), "$gradient\n$end\n");
    EXPECT_EQ(expl, c.expl);
    EXPECT_EQ(irange, c.irange);
    EXPECT_EQ(griddf, c.griddf);
    EXPECT_GT(npw[0] * npw[1] * npw[2], 0);
  }
}

TEST_F(PwavJob, RefusedBases) {
  // A generally contracted s shell on H; an f10 shell on O above the f
  // limit of the classes.
  const std::string gc = "basis basi=6-31g* next\nfor       h\n"
                         "s               3.0       0.5       0.3\n"
                         "                0.5       0.6       0.4\n";
  std::string text = deck(kWater, " dft=svwn pwav");
  text.replace(text.find("basis=6-31g*\n"), 13, gc);
  EXPECT_EQ(run_scf(text).status, 1);
  EXPECT_NE(out().find("This Basis MUST be segmented for FTC energy"), std::string::npos);
  EXPECT_EQ(out().find("SCFiter"), std::string::npos);
  text = deck(kWater, " dft=svwn pwav");
  text.replace(text.find("basis=6-31g*\n"), 13, "basis basi=6-31g* next\nfor       o\nf10             9.0\n");
  EXPECT_EQ(run_scf(text).status, 1);
  EXPECT_NE(out().find("only s,p,l,d,d6,f sharps right now !!!"), std::string::npos);
}

}  // namespace
