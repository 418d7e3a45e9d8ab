// Kohn-Sham SCF jobs run by the program against psi4 (data/dft_psi4.txt,
// tools/make_dft_fixtures.py; 6-31G*, 300 x 5810 Treutler grid):
//  DftPsi4       RKS energies at the finest grid (lrad 400, lang 7) within
//                1e-6 Eh with the electrons over the grid, and at the
//                default grid within 1e-4; RKS water at grid factor 8 as
//                the finest; UKS OH and CH2 at grid factor 8
//  DftOptions    exact exchange alone ("user") equals RHF; symmetry on and
//                off; the incremental build ("semi"); stored integrals;
//                the .control keys;
//                the print-level-2 block; grid and plane-wave refusals
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "scf/tests/scfjob.h"
#include "tests/support/xaltest.h"

namespace {

using namespace scfjob;

constexpr const char* kFinest = " lrad=400 lang=7";

// The electron count of the last "Number of electrons over grid" line.
double grid_electrons(const std::string& out) {
  const std::string key = "  Number of electrons over grid:   ";
  const std::size_t p = out.rfind(key);
  if (p == std::string::npos) {
    ADD_FAILURE() << "no electron count";
    return 0.0;
  }
  return std::stod(out.substr(p + key.size(), 12));
}

std::string geom_mult(const DftRef& d) {
  return d.mult == 1 ? "" : " mult=" + std::to_string(d.mult);
}

// RKS at the finest grid (1e-6 Eh, electrons over the grid 1e-6; methane's
// C-H cells need more than the 434-point angular level gives: measured
// 3e-6) and at the default grid (1e-4 Eh); .control keys of the run.
struct Rks {
  const char* name;
  double nelec_tol;
};
class DftPsi4 : public ::testing::TestWithParam<Rks> {};

TEST_P(DftPsi4, ClosedShellFinestAndDefaultGrid) {
  const DftRef& d = dft_ref(GetParam().name);
  Job fine(d.r, d.name + "-fine", "", " dft=" + d.functional + kFinest + " prin=2");
  fine.run();
  EXPECT_NEAR(fine.key("$energy")[0], d.r.etot, 1e-6);
  EXPECT_NEAR(grid_electrons(fine.out), d.nelec, GetParam().nelec_tol);
  EXPECT_NE(fine.control.find("$wavefunc  RDFT"), std::string::npos);
  Job coarse(d.r, d.name + "-default", "", " dft=" + d.functional);
  coarse.run();
  EXPECT_NEAR(coarse.key("$energy")[0], d.r.etot, 1e-4);
  EXPECT_EQ(coarse.key("$factor")[0], 1.25);
}

INSTANTIATE_TEST_SUITE_P(Cases, DftPsi4,
                         ::testing::Values(Rks{"water_b3lyp", 1e-6}, Rks{"water_blyp", 1e-6},
                                           Rks{"ammonia_b3lyp", 1e-6}, Rks{"ammonia_blyp", 1e-6},
                                           Rks{"methane_b3lyp", 5e-6}, Rks{"methane_blyp", 5e-6}),
                         [](const auto& info) { return std::string(info.param.name); });

// Water with other functionals at the finest grid (psi4 keeps libxc's PBE
// constants, which differ from ours by a few 1e-6 Eh).
class DftFunctionals : public ::testing::TestWithParam<std::pair<const char*, double>> {};

TEST_P(DftFunctionals, WaterFinestGrid) {
  const DftRef& d = dft_ref(GetParam().first);
  Job job(d.r, d.name, "", " dft=" + d.functional + kFinest);
  job.run();
  EXPECT_NEAR(job.key("$energy")[0], d.r.etot, GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(Cases, DftFunctionals,
                         ::testing::Values(std::pair{"water_svwn", 1e-6}, std::pair{"water_o3lyp", 1e-6},
                                           std::pair{"water_bp86", 1e-6}, std::pair{"water_pbe", 1e-5}),
                         [](const auto& info) { return std::string(info.param.first); });

// The open-shell card has no lrad/lang: grid factor 8. RKS water at factor
// 8 within 1e-6 of psi4 shows the factor reaches the finest grid's accuracy.
class DftGridFactor : public ::testing::TestWithParam<const char*> {};

TEST_P(DftGridFactor, FactorEight) {
  const DftRef& d = dft_ref(GetParam());
  Job job(d.r, d.name + "-f8", geom_mult(d), " dft=" + d.functional + " fact=8");
  job.run();
  EXPECT_NEAR(job.key("$energy")[0], d.r.etot, 1e-6);
  EXPECT_EQ(job.key("$factor")[0], 8.0);
  EXPECT_EQ(job.key("$dft")[0], 20.0);
  const bool open = d.ref == "uks";
  EXPECT_NE(job.control.find(open ? "$wavefunc  UDFT" : "$wavefunc  RDFT"), std::string::npos);
  if (open) {
    EXPECT_EQ(job.key("$<s2>").size(), 2u);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DftGridFactor,
                         ::testing::Values("water_b3lyp", "oh_b3lyp", "ch2_b3lyp"),
                         [](const auto& info) { return std::string(info.param); });

const Ref& rhf_water() { return ref_of("water", "6-31g*"); }

// "user" with exact exchange only is Hartree-Fock: the RHF energy of the
// same deck to 1e-8, closed and open shell ($user line after the card).
TEST(DftOptions, ExactExchangeAloneEqualsHartreeFock) {
  const Ref& r = rhf_water();
  Job hf(r, "user-hf"), ks(r, "user-ks", "", " dft=user", "", "", "$user ax=1.0 xs=0.0");
  hf.run();
  ks.run();
  EXPECT_NEAR(ks.key("$energy")[0], hf.key("$energy")[0], 1e-8);
  EXPECT_EQ(ks.key("$dft")[0], 23.0);
  Job uhf(r, "user-uhf", "", "", "", "guess=huckel uhfs"),
      uks(r, "user-uks", "", " dft=user", "", "guess=huckel uhfs", "$user ax=1.0 xs=0.0");
  uhf.run();
  uks.run();
  EXPECT_NEAR(uks.key("$energy")[0], uhf.key("$energy")[0], 1e-8);
  EXPECT_NEAR(uks.key("$energy")[0], hf.key("$energy")[0], 1e-8);
}

// The grid reduced by the molecule's symmetry (C2v, Cs, D2, D2h) against
// the whole grid in the same frame.
TEST(DftOptions, SymmetryOnAndOff) {
  Ref ethylene;
  ethylene.molecule = "ethylene";
  ethylene.basis = "6-31g*";
  ethylene.atoms = {{"C", 0.0, 0.0, 1.2635},       {"C", 0.0, 0.0, -1.2635},
                    {"H", 0.0, 1.7474, 2.3224},    {"H", 0.0, -1.7474, 2.3224},
                    {"H", 0.0, 1.7474, -2.3224},   {"H", 0.0, -1.7474, -2.3224}};
  const Ref* mols[] = {&rhf_water(), &ref_of("ammonia", "6-31g*"), &ref_of("methane", "6-31g*"),
                       &ethylene};
  for (const Ref* r : mols) {
    SCOPED_TRACE(r->molecule);
    Job on(*r, r->molecule + "-sym", "", " dft=b3lyp"), off(*r, r->molecule + "-nosym", " symm=0", " dft=b3lyp");
    on.run();
    off.run();
    EXPECT_EQ(on.out.find("Point Group: C1"), std::string::npos);
    EXPECT_NE(off.out.find("Point Group: C1"), std::string::npos);
    EXPECT_NEAR(on.key("$energy")[0], off.key("$energy")[0], 1e-8);
  }
}

// The incremental exchange-correlation build converges to the full one,
// closed and open shell; no grid or batch file stays behind.
TEST(DftOptions, SemiEqualsFullBuild) {
  const DftRef& w = dft_ref("water_b3lyp");
  Job full(w.r, "semi-off", "", " dft=b3lyp"), semi(w.r, "semi-on", "", " dft=b3lyp semi");
  full.run();
  semi.run();
  EXPECT_NEAR(semi.key("$energy")[0], full.key("$energy")[0], 1e-7);
  // the grid and batch files are gone at the end
  for (const Job* j : {&full, &semi})
    for (const auto& e : std::filesystem::directory_iterator(j->dir / "scratch"))
      for (const char* kind : {".grid.", ".pots.", ".dens."})
        EXPECT_EQ(e.path().filename().string().find(kind), std::string::npos) << e.path();
  const DftRef& oh = dft_ref("oh_b3lyp");
  Job ufull(oh.r, "usemi-off", geom_mult(oh), " dft=b3lyp"),
      usemi(oh.r, "usemi-on", geom_mult(oh), " dft=b3lyp semi");
  ufull.run();
  usemi.run();
  EXPECT_NEAR(usemi.key("$energy")[0], ufull.key("$energy")[0], 1e-7);
}

// Integrals stored in memory or on disk under a hybrid functional (the
// scaled-exchange stored kernels) give the full-direct energy, closed and
// open shell.
TEST(DftOptions, StoredIntegralsEqualFullDirect) {
  const DftRef& w = dft_ref("water_b3lyp");
  const DftRef& oh = dft_ref("oh_b3lyp");
  struct Case {
    const DftRef& d;
    const char* mem;
  };
  for (const Case& c : {Case{w, "%mem=8 core=3"}, Case{w, "%mem=8 disk=200"}, Case{oh, "%mem=8 core=3"}}) {
    SCOPED_TRACE(c.d.name + " " + c.mem);
    Job direct(c.d.r, c.d.name + "-direct", geom_mult(c.d), " dft=b3lyp"),
        stored(c.d.r, c.d.name + "-stored", geom_mult(c.d), " dft=b3lyp", c.mem);
    direct.run();
    stored.run();
    EXPECT_NE(stored.out.find("Integral calculation is semi-direct"), std::string::npos);
    EXPECT_NEAR(stored.key("$energy")[0], direct.key("$energy")[0], 1e-8);
  }
}

// Print level 2: the build's summary and the block after every build, with
// the electron count and the exchange-correlation energy.
TEST(DftOptions, PrintLevelTwoBlock) {
  const DftRef& d = dft_ref("water_blyp");
  Job job(d.r, "prin2", "", " dft=blyp prin=2 grid=1.0");
  job.run();
  const std::regex block(
      "\n\n \\.{49}\n    Call From DFT Routines\n  Number of electrons over grid:   +\\d+\\.\\d{6}\n"
      "  DFT Exchange-Correlation energy: +-\\d+\\.\\d{9}\n  \\.{48}\n\n");
  const auto n = std::distance(std::sregex_iterator(job.out.begin(), job.out.end(), block),
                               std::sregex_iterator());
  EXPECT_EQ(n, job.iteration_lines());
  // the build's own summary of every pass
  const std::regex summary(R"(\n Total number of grid points: +\d+\n Number of contributing points: +\d+\n)");
  EXPECT_EQ(std::distance(std::sregex_iterator(job.out.begin(), job.out.end(), summary),
                          std::sregex_iterator()),
            n);
  EXPECT_NEAR(grid_electrons(job.out), 10.0, 1e-3);
  EXPECT_EQ(job.key("$factor")[0], 1.0);
}

// Refused before any iteration: a grid factor or lrad outside its range
// (none or too few radial shells), an unknown name; the plane-wave method
// with a hybrid or without a functional (fatal 10).
TEST(DftOptions, RefusedCards) {
  struct Case {
    const char* tag;
    const char* scfopts;
    const char* message;
  };
  const Case cases[] = {
      {"grid0", " dft=b3lyp grid=0.0",
       "Card scf, option grid: 0 is outside the accepted range 0.3 to 14 (DFT grid factor)"},
      {"fact-large", " dft=blyp fact=14.5", "Card scf, option fact: 14.5 is outside"},
      {"fact-neg", " dft=blyp grid=1.0 fact=-1.0", "Card scf, option fact: -1 is outside"},
      {"fact-small", " dft=blyp fact=0.02", "Card scf, option fact: 0.02 is outside"},
      {"lrad0", " dft=blyp lrad=0",
       "Card scf, option lrad: 0 is outside the accepted range 10 to 400 (radial grid points)"},
      {"lrad1", " dft=blyp lrad=1", "Card scf, option lrad: 1 is outside"},
      {"pwav-b3lyp", " dft=b3lyp pwav", "Cannot use FTC algorithm with this functional"},
      {"pwav-hf", " pwav", "Cannot use FTC algorithm with this functional"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    Job job(rhf_water(), std::string("refuse-") + c.tag, "", c.scfopts);
    job.run(1);
    EXPECT_NE(job.out.find(c.message), std::string::npos);
    EXPECT_EQ(job.out.find("SCFiter"), std::string::npos);
  }
  const DftRef& oh = dft_ref("oh_b3lyp");
  Job open(oh.r, "refuse-open", geom_mult(oh), " dft=b3lyp fact=0");
  open.run(1);
  EXPECT_NE(open.out.find("Card scf, option fact: 0 is outside the accepted range"), std::string::npos);
}

}  // namespace
