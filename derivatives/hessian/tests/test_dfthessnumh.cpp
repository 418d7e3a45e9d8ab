// Whole Kohn-Sham "hess" jobs against the program's own finite differences,
// in passes and at the print levels of the exchange-correlation step:
//  DftHessNumh.AgainstForces  "hess" against "numh fdst=0.001" on "forc
//      wght" gradients ("noor", SCF thre 9, the default grid): .hess within
//      1e-5 Eh/bohr^2, frequencies within 0.5 cm-1, IR within 2e-3 relative
//      above 1 km/mol. SVWN/6-31G* water, BLYP/STO-3G water, B3LYP/STO-3G
//      triplet CH2 (UKS). STO-3G keeps a numh job to a few seconds; methanol
//      (36 gradients) and the 6-31G* cases of the other functionals are the
//      hand check tools/check_dfthess_numh.sh.
//  DftHessNowd.NoWeightDerivatives  "hess nowd" runs ($hessqual 1) and its
//      rows no longer sum to zero over the atoms (1e-5).
//  DftHessJobPasses.SevenAtoms  methylamine and its cation's open shell (7
//      atoms, SVWN/STO-3G, symm=0, a coarse grid): the free words the DFT
//      step sees narrowed so that 3 atoms fit a pass (passes of 3, 2, 2: the
//      grid atom's pass and the others), .hess and .deriv equal the one-pass
//      job's within 1e-8; one word short of one atom prints the memory
//      report and stops (status 1).
//  DftHessPrints.Levels  printh 2, 4, 5 in jobs with symmetry (water RKS,
//      OH UKS, STO-3G): the electrons over the grid (the molecule's count,
//      1e-3) from 2, the Hessian after the step from 4 (as the job holds it,
//      to the printed digits), the Fock-derivative records from 5 (alpha and
//      beta for the open shell, as the records hold them).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "derivatives/hessian/hessdft.h"
#include "derivatives/hessian/hessmain.h"
#include "derivatives/force/tests/forcejob.h"
#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/slv_targets.h"
#include "tests/support/jobdeck.h"

namespace {

using frcjob::Atom;

const std::vector<Atom> kWater{
    {"O", 0.0, 0.0, -0.2214257965}, {"H", 0.0, 1.4303925532, 0.8857031859}, {"H", 0.0, -1.4303925532, 0.8857031859}};
const std::vector<Atom> kCh2{
    {"C", 0.0, 0.0, 0.0}, {"H", 0.0, 1.8756839836, -0.7952353434}, {"H", 0.0, -1.8756839836, -0.7952353434}};
const std::vector<Atom> kOh{{"O", 0.0, 0.0, 0.0}, {"H", 0.0, 0.0, 1.8324}};
// R(CN) 1.471 A, R(CH) 1.09 A, R(NH) about 1.02 A.
const std::vector<Atom> kMethylamine{{"C", 0.0, 0.0, 0.0},
                                     {"N", 2.7797871293, 0.0, 0.0},
                                     {"H", -0.6859705832, 1.9407487300, 0.0},
                                     {"H", -0.6859705832, -0.9694295019, 1.6799665248},
                                     {"H", -0.6859705832, -0.9694295019, -1.6799665248},
                                     {"H", 3.4015070243, -0.9070685398, 1.5495754222},
                                     {"H", 3.4015070243, -0.9070685398, -1.5495754222}};

struct HessRun {
  std::vector<double> hess, nu, ir;
};

class DftHessRun : public frcjob::ForceJob {
 protected:
  xaltest::OneBlasThread one_thread;
  // A job in an emptied folder (`setup` run in the fresh program): its
  // .hess (full, by rows), frequencies and IR intensities.
  HessRun job(const std::vector<Atom>& atoms, const std::string& geom, const std::string& basis,
              const std::string& scf, const std::string& cards, void (*setup)() = nullptr) {
    fresh_folder();
    if (setup) setup();
    const auto t = run_job(frcjob::deck_for(atoms, geom, basis, "", scf, cards + "\nfreq"));
    EXPECT_EQ(t.status, 0) << out();
    const int n = 3 * int(atoms.size());
    HessRun r;
    r.hess.resize(std::size_t(n) * n);
    int istat = -1;
    xal::RdHESS("job.hess", 8, n, 0, r.hess.data(), istat);
    EXPECT_EQ(istat, 0);
    EXPECT_EQ(frcjob::control_value(file("job.control"), "$hessqual"), 1.0);
    r.nu = jobdeck::numbers_after(out(), " Frequency:");
    r.ir = jobdeck::numbers_after(out(), " IR Intens:");
    return r;
  }
};

struct NumhCase {
  const char* name;
  const std::vector<Atom>* atoms;
  const char* geom;
  const char* basis;
  const char* functional;
};

class DftHessNumh : public DftHessRun, public ::testing::WithParamInterface<NumhCase> {
 protected:
  HessRun job_of(const NumhCase& c, const std::string& cards) {
    return job(*c.atoms, c.geom, c.basis, std::string("scf dft=") + c.functional + " thre=9", cards);
  }
};

TEST_P(DftHessNumh, AgainstForces) {
  const NumhCase& c = GetParam();
  const std::string scf = std::string("scf dft=") + c.functional + " thre=9 iter=100";
  const HessRun an = job_of(c, "hess");
  const HessRun fd = job_of(c, "forc wght\nnumh fdst=0.001\n" + scf + "\nforc wght\njump");
  ASSERT_EQ(an.hess.size(), fd.hess.size());
  const std::size_t n = 3 * c.atoms->size();
  for (std::size_t k = 0; k < an.hess.size(); ++k)
    EXPECT_NEAR(an.hess[k], fd.hess[k], 1e-5) << "element " << k / n + 1 << ", " << k % n + 1;
  const std::size_t modes = n - 6;
  ASSERT_EQ(an.nu.size(), modes) << out();
  ASSERT_EQ(fd.nu.size(), modes);
  ASSERT_EQ(an.ir.size(), modes);
  ASSERT_EQ(fd.ir.size(), modes);
  for (std::size_t k = 0; k < modes; ++k) {
    EXPECT_NEAR(an.nu[k], fd.nu[k], 0.5) << "mode " << k + 1;
    if (fd.ir[k] > 1.0) {
      EXPECT_NEAR(an.ir[k], fd.ir[k], 2e-3 * fd.ir[k]) << "mode " << k + 1;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DftHessNumh,
                         ::testing::Values(NumhCase{"water_svwn", &kWater, " noor", "6-31g*", "svwn"},
                                           NumhCase{"water_blyp", &kWater, " noor", "sto-3g", "blyp"},
                                           NumhCase{"ch2_b3lyp", &kCh2, " noor mult=3", "sto-3g", "b3lyp"}),
                         [](const auto& info) { return std::string(info.param.name); });

using DftHessNowd = DftHessRun;

TEST_F(DftHessNowd, NoWeightDerivatives) {
  const HessRun r = job(kWater, " noor", "6-31g*", "scf dft=svwn thre=9", "hess nowd");
  ASSERT_EQ(r.nu.size(), 3u);
  double worst = 0.0;
  for (int i = 0; i < 9; ++i)
    for (int k = 0; k < 3; ++k) {
      double s = 0.0;
      for (int b = 0; b < 3; ++b) s += r.hess[std::size_t(9 * i + 3 * b + k)];
      worst = std::max(worst, std::abs(s));
    }
  EXPECT_GT(worst, 1e-5);
}

// The free words the DFT step sees: the first free word after G(D0,g1)
// plus `room`, by lowering "lcore" until the step's hook restores it.
xal::PoolWord g_room = 0;  // words beyond the step's plan
long long g_lcore = 0;

void narrow_dft_step() {
  xal::hess_steps_reset();
  static decltype(xal::hess_steps().hess2e1) real_2e1;
  real_2e1 = xal::hess_steps().hess2e1;
  xal::hess_steps().hess2e1 = [](int idft, const double* xc, bool closed, int ictr) {
    xal::PoolWord next = 0;
    xal::getmem(0, next);
    xal::relmem(1);
    real_2e1(idft, xc, closed, ictr);
    const int na = xal::getivalf(xal::key::na), ncf = xal::getivalf(xal::key::ncf);
    const long long plan = xal::hessdft_fixed_words(na, ncf, xal::getivalf(xal::key::nsh)) +
                           xal::hessdft_batch_words(idft, closed, na, ncf, xal::getivalf(xal::key::wghtd));
    g_lcore = xal::getivalf(xal::key::lcore);
    xal::setival(xal::key::lcore, int(next + plan + 1 + g_room));
  };
  xal::set_hess_step_hook([](const char* step, const double*, int) {
    if (std::string(step) == "HessDFT") xal::setival(xal::key::lcore, int(g_lcore));
  });
}

using DftHessJobPasses = DftHessRun;

TEST_F(DftHessJobPasses, SevenAtoms) {
  constexpr xal::PoolWord ncf = 15, ntri = ncf * (ncf + 1) / 2;  // STO-3G: 5 + 5 + 5 x 1
  const std::string scf = "scf dft=svwn fact=0.5";
  // Closed shell, and the cation's open shell (alpha and beta records).
  const char* const kGeoms[] = {" noor nocm symm=0", " noor nocm symm=0 char=1 mult=2"};
  for (const char* geom : kGeoms) {
    SCOPED_TRACE(geom);
    const xal::PoolWord per = (std::string(geom).find("mult") == std::string::npos ? 3 : 6) * ntri;
    const HessRun one = job(kMethylamine, geom, "sto-3g", scf, "hess");
    const std::vector<double> deriv1 = section("job.deriv", "$dipole derivatives");
    EXPECT_NE(out().find("DFT contributions to Fder will be calculated in 1 pass\n"), std::string::npos);
    // Three atoms' words a pass and a few over: 3, 2 and 2 atoms.
    g_room = 3 * per + 10;
    const HessRun three = job(kMethylamine, geom, "sto-3g", scf, "hess", narrow_dft_step);
    const std::vector<double> deriv3 = section("job.deriv", "$dipole derivatives");
    EXPECT_NE(out().find("DFT contributions to Fder will be calculated in  3 passes\n"), std::string::npos)
        << out();
    EXPECT_NE(out().find("HF  contributions to Fder will be calculated in 1 pass\n"), std::string::npos);
    ASSERT_EQ(one.hess.size(), three.hess.size());
    for (std::size_t k = 0; k < one.hess.size(); ++k) EXPECT_NEAR(three.hess[k], one.hess[k], 1e-8) << k;
    ASSERT_EQ(deriv1.size(), 63u);
    ASSERT_EQ(deriv3.size(), deriv1.size());
    for (std::size_t k = 0; k < deriv1.size(); ++k) EXPECT_NEAR(deriv3[k], deriv1[k], 1e-8) << k;
  }
  // One word short of one atom (closed shell).
  fresh_folder();
  narrow_dft_step();
  const xal::PoolWord per = 3 * ntri;
  g_room = per - 1;
  const auto t = run_job(frcjob::deck_for(kMethylamine, kGeoms[0], "sto-3g", "", scf, "hess"));
  xal::hess_steps_reset();
  EXPECT_EQ(t.status, 1);
  for (const std::string& line : std::vector<std::string>{
           "Not enough memory in HessDFT!\n",
           "Memory needed for one atom (bytes): " + std::to_string(per * 8) + "\n",
           "Free memory (bytes)               : " + std::to_string((per - 1) * 8) + "\n",
           "Please, increase memory allocation by at least 8 bytes\n", "not enough memory"})
    EXPECT_NE(out().find(line), std::string::npos) << line << out();
  EXPECT_FALSE(std::filesystem::exists(dir / "job.hess"));
}

// What the job holds after the DFT step: its Hessian and records.
std::vector<double> g_hess;
std::vector<std::vector<double>> g_records[2];  // units 61, 71; per atom 3 ntri
bool g_open = false;

void keep_dft_step(const char* step, const double* H, int N) {
  if (std::string(step) != "HessDFT") return;
  g_hess.assign(H, H + 9 * std::size_t(N) * N);
  const int ncf = xal::getivalf(xal::key::ncf), ntri = ncf * (ncf + 1) / 2;
  const int units[2] = {61, 71};
  for (int s = 0; s < 2; ++s) {
    g_records[s].clear();
    if (s == 1 && !g_open) continue;
    for (int a = 1; a <= N; ++a) {
      std::vector<double> r(3 * std::size_t(ntri));
      xal::slv_targets().rddirec(units[s], a, int(r.size()), r.data());
      g_records[s].push_back(r);
    }
  }
}

// The numbers of the lines after `head` in `o` up to the next line that is
// not numbers (the titles in between skipped while they match `skip`).
std::vector<double> printed_after(const std::string& o, const std::string& head, const std::string& skip) {
  std::vector<double> v;
  const auto p = o.find(head);
  if (p == std::string::npos) return v;
  std::istringstream is(o.substr(p + head.size()));
  std::string line;
  std::getline(is, line);
  while (std::getline(is, line)) {
    if (line.find(skip) != std::string::npos) continue;
    std::istringstream ls(line);
    double x;
    std::size_t k = 0;
    while (ls >> x) v.push_back(x), ++k;
    if (k == 0) break;
  }
  return v;
}

using DftHessPrints = DftHessRun;

TEST_F(DftHessPrints, Levels) {
  const struct {
    const std::vector<Atom>* atoms;
    const char* geom;
    int printh;
    double electrons;
  } cases[] = {{&kWater, " noor", 2, 10.0}, {&kWater, " noor", 4, 10.0}, {&kOh, " noor mult=2", 5, 9.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE("printh " + std::to_string(c.printh));
    const bool open = c.atoms == &kOh;
    g_open = open;
    g_hess.clear();
    job(*c.atoms, c.geom, "sto-3g", "scf dft=b3lyp", "hess prin=" + std::to_string(c.printh),
        [] { xal::set_hess_step_hook(keep_dft_step); });
    xal::set_hess_step_hook(nullptr);
    const std::string o = out();
    const std::vector<double> nel = jobdeck::numbers_after(o, "  Number of electrons over grid:");
    ASSERT_EQ(nel.size(), 1u) << o;
    EXPECT_NEAR(nel[0], c.electrons, 1e-3);
    const int n = 3 * int(c.atoms->size());
    ASSERT_EQ(g_hess.size(), std::size_t(n) * n);
    // Atom i with atom j: rows x of atom j, columns y of atom i.
    const std::vector<double> H = printed_after(o, " Direct Hessian contribution is:", " Atom: ");
    ASSERT_EQ(H.size(), c.printh >= 4 ? g_hess.size() : 0u);
    for (int i = 0, k = 0; c.printh >= 4 && i < n / 3; ++i)
      for (int j = 0; j < n / 3; ++j)
        for (int x = 0; x < 3; ++x)
          for (int y = 0; y < 3; ++y, ++k)
            EXPECT_NEAR(H[std::size_t(k)], g_hess[std::size_t(3 * j + x + n * (3 * i + y))], 6e-7) << k;
    for (int s = 0; s < (open ? 2 : 1); ++s) {
      const std::string head = !open ? " Fock-Derivative matrices are:"
                               : s == 0 ? " Alpha Fock-Derivative matrices are:"
                                        : " Beta Fock-Derivative matrices are:";
      const std::vector<double> F = printed_after(o, head, " Atom:");
      if (c.printh < 5) {
        EXPECT_TRUE(F.empty());
        continue;
      }
      std::vector<double> want;
      for (const auto& r : g_records[s]) want.insert(want.end(), r.begin(), r.end());
      ASSERT_EQ(F.size(), want.size()) << head;
      for (std::size_t k = 0; k < F.size(); ++k) EXPECT_NEAR(F[k], want[k], 6e-7) << head << " " << k;
    }
  }
}

}  // namespace
