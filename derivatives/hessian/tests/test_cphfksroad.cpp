// The closed-shell CPHF stage of a whole Kohn-Sham "hess" job (water
// STO-3G with the sp shell split, bohr): .dens1 and .wens1 as the stage
// leaves them against central differences (h = 1e-3 bohr) of the
// program's own converged KS SCF densities and energy-weighted densities
// at the moved geometries, run in the same job after the "hess" card
// ("noor nocm symm=0": same frame, no symmetry).
//  CphfKsRoad.AgainstDifferences  SVWN: every atom and component; BLYP,
//      B3LYP: one component of each atom (measured .dens1 1.5e-5, 4.5e-6,
//      2.9e-6, .wens1 2.5e-5, 4.9e-6, 4.8e-6; limit 1e-4); after the stage
//      no grid file of any atom is left
//  CphfKsRoad.SymmetryOnEqualsOff  B3LYP, C2v on (unique atoms O, H1):
//      .dens1 and .wens1 equal the symmetry-off job's (measured 9e-8 and
//      2e-7; limit 1e-6).
//      The exchange-correlation response must integrate over the grids of
//      all atoms: over the unique atoms' grids only it was 3.6e-4 off.
//      What is left comes from the loose integral stage, whose screened
//      XC images stay in the history (3.5e-6 at the default grid; 3e-9
//      with the loose threshold equal to the final one).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "derivatives/cphf/cphfhess.h"
#include "derivatives/hessian/hessmain.h"
#include "derivatives/force/tests/forcejob.h"
#include "dft/gridfile.h"
#include "framework/depot.h"
#include "framework/slv_targets.h"
#include "jobfiles/tapes.h"
#include "tests/support/blas_threads.h"

namespace {

using Vec = std::vector<double>;
using frcjob::Atom;
constexpr double kH = 1e-3;
constexpr const char* kFixed = " noor nocm symm=0";
constexpr int kNocc = 5;

const std::vector<Atom> kWater{{"O", 0.0, 0.0, -0.2214257965},
                               {"H", 0.0, 1.4303925532, 0.8857031859},
                               {"H", 0.0, -1.4303925532, 0.8857031859}};

// STO-3G of O and H with the oxygen's sp shell as an s and a p shell: the
// "hess" card's segmented basis then keeps the SCF's function order.
constexpr const char* kStoSp =
    "STO-3G of H and O, the sp shell split.\n"
    "for       h\n"
    "s         3.42525091 .15432897\n"
    "           .62391373 .53532814\n"
    "           0.1688554 .44463454\n"
    "for       o\n"
    "s          130.70932 .15432897\n"
    "           23.808861 .53532814\n"
    "           6.4436083 .44463454\n"
    "s          5.0331513-.09996723\n"
    "           1.1695961 .39951283\n"
    "            0.380389 .70011547\n"
    "p          5.0331513 .15591627\n"
    "           1.1695961 .60768372\n"
    "            0.380389 .39195739\n";

// What the stage left: .dens1 and .wens1 of the listed atoms (by atom,
// 3 ntri), the grid files of any atom still there afterwards.
struct Stage {
  std::vector<int> list;
  std::vector<Vec> dens1, wens1;  // indexed by atom - 1; empty when not listed
  bool converged = false;
  int grid_left = 0;
};
Stage g_stage;

bool reading_cphfhess(int idft, double ax, bool closed, double* work, const int* inx, int na, int natunq,
                      const int* list) {
  g_stage.converged = xal::cphfhess(idft, ax, closed, work, inx, na, natunq, list);
  const int ncf = xal::getivalf("ncf"), t3 = 3 * (ncf * (ncf + 1) / 2);
  g_stage.list.assign(list, list + natunq);
  for (auto [unit, into] : {std::pair{63, &g_stage.dens1}, {64, &g_stage.wens1}}) {
    into->assign(std::size_t(na), Vec());
    for (int a : g_stage.list) {
      Vec& d = (*into)[std::size_t(a - 1)];
      d.resize(std::size_t(t3));
      xal::slv_targets().rddirec(unit, a, t3, d.data());
    }
  }
  g_stage.grid_left = 0;
  for (int a = 1; a <= na; ++a) g_stage.grid_left += std::filesystem::exists(xal::AtomFileName("grid", a));
  return g_stage.converged;
}

std::string geometry(const std::vector<Atom>& atoms, const std::string& opts) {
  return "geom=xal bohr" + opts + "\n" + xaltest::atom_lines(atoms);
}

// A small grid keeps the SCFs fast; the differences still agree to 1.5e-5.
std::string scf(const std::string& functional) { return "scf dft=" + functional + " thre=8 fact=0.6"; }

struct Displacement {
  int atom, comp;  // atom from 1, comp 0 = x
};

class CphfKsRoad : public frcjob::ForceJob {
 protected:
  xaltest::OneBlasThread one_thread;

  // One job: the SCF, "hess" (its stage read by the wrapper), then an SCF
  // at each moved geometry (+h, -h per displacement); the SCF densities D
  // and energy-weighted densities W = 2 C_occ e C_occ^T (packed) in the
  // order of the cards.
  std::vector<std::array<Vec, 2>> job(const std::string& scf, const std::string& symm, const std::vector<Displacement>& moves) {
    fresh_folder();
    std::filesystem::create_directory(dir / "basis");
    std::ofstream(dir / "basis" / "sto3g-sp.bas") << kStoSp;
    g_stage = Stage();
    xal::hess_steps().cphfhess = reading_cphfhess;
    std::vector<std::array<Vec, 2>> dens;
    auto& m = xal::module_table();
    m.scfentry = [&dens, scf0 = m.scfentry](int inp) {
      scf0(inp);
      const int n = xal::getivalf("ncf");
      const std::size_t ntri = std::size_t(n) * (n + 1) / 2;
      Vec p(ntri), w(ntri, 0.0), C(std::size_t(n) * n), e(static_cast<std::size_t>(n));
      xal::REA(p.data(), int(ntri), 4, "den0_rhf");
      xal::REA(C.data(), n * n, 4, "evec_rhf");
      xal::REA(e.data(), n, 4, "eval_rhf");
      for (int i = 0; i < kNocc; ++i)
        for (int a = 0; a < n; ++a)
          for (int b = 0; b <= a; ++b)
            w[std::size_t(a * (a + 1) / 2 + b)] += 2.0 * e[std::size_t(i)] * C[std::size_t(i * n + a)] * C[std::size_t(i * n + b)];
      dens.push_back({p, w});
    };
    std::string deck = "titl ks road\n" + geometry(kWater, symm) + "basis=sto3g-sp\n" + scf + "\nhess thre=8\n";
    for (const Displacement& d : moves)
      for (double h : {kH, -kH}) {
        std::vector<Atom> at = kWater;
        (&at[std::size_t(d.atom - 1)].x)[d.comp] += h;
        deck += geometry(at, kFixed) + "basis=sto3g-sp\n" + scf + "\n";
      }
    deck += "stop\n";
    ::testing::internal::CaptureStderr();
    const auto t = run(deck);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(t.status, 0) << out();
    EXPECT_TRUE(g_stage.converged);
    EXPECT_EQ(dens.size(), 1 + 2 * moves.size());
    return dens;
  }
};

TEST_F(CphfKsRoad, AgainstDifferences) {
  std::vector<Displacement> all;
  for (int a = 1; a <= 3; ++a)
    for (int c = 0; c < 3; ++c) all.push_back({a, c});
  struct Case {
    const char* functional;
    std::vector<Displacement> moves;
  };
  const Case cases[] = {{"svwn", all}, {"blyp", {{1, 2}, {2, 1}, {3, 0}}},
                        {"b3lyp", {{1, 1}, {2, 2}, {3, 2}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.functional);
    const std::vector<std::array<Vec, 2>> dens = job(scf(c.functional), kFixed, c.moves);
    if (dens.size() != 1 + 2 * c.moves.size()) continue;
    EXPECT_EQ(g_stage.list, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(g_stage.grid_left, 0) << "grid files after the stage";
    const std::size_t ntri = dens[0][0].size();
    for (int kind = 0; kind < 2; ++kind) {
      SCOPED_TRACE(kind == 0 ? ".dens1" : ".wens1");
      const std::vector<Vec>& stage = kind == 0 ? g_stage.dens1 : g_stage.wens1;
      double worst = 0.0, top = 0.0;
      for (std::size_t k = 0; k < c.moves.size(); ++k) {
        const Displacement& d = c.moves[k];
        const Vec& got = stage[std::size_t(d.atom - 1)];
        ASSERT_EQ(got.size(), 3 * ntri);
        for (std::size_t q = 0; q < ntri; ++q) {
          const double ref = (dens[1 + 2 * k][kind][q] - dens[2 + 2 * k][kind][q]) / (2 * kH);
          worst = std::max(worst, std::abs(got[std::size_t(d.comp) * ntri + q] - ref));
          top = std::max(top, std::abs(ref));
        }
      }
      EXPECT_GT(top, 0.1);
      EXPECT_LT(worst, 1e-4);
    }
  }
}

TEST_F(CphfKsRoad, SymmetryOnEqualsOff) {
  job(scf("b3lyp"), kFixed, {});
  const Stage off = g_stage;
  job(scf("b3lyp"), " noor", {});  // C2v in the centre-of-mass frame
  ASSERT_EQ(g_stage.list, (std::vector<int>{1, 2})) << "O and one H unique";
  for (int a : g_stage.list)
    for (int kind = 0; kind < 2; ++kind) {
      SCOPED_TRACE(std::to_string(a) + (kind == 0 ? " .dens1" : " .wens1"));
      const Vec& on = (kind == 0 ? g_stage.dens1 : g_stage.wens1)[std::size_t(a - 1)];
      const Vec& ref = (kind == 0 ? off.dens1 : off.wens1)[std::size_t(a - 1)];
      ASSERT_EQ(on.size(), ref.size());
      double worst = 0.0;
      for (std::size_t q = 0; q < on.size(); ++q) worst = std::max(worst, std::abs(on[q] - ref[q]));
      EXPECT_LT(worst, 1e-6);
    }
  EXPECT_EQ(g_stage.grid_left, 0);
}

}  // namespace
