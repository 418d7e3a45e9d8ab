// The nuclear CPHF stage on water (the "scf" card replaced by the check).
// The ground state, the derivative Fock matrices (central differences of
// h + G(D0) at fixed D0) and the first-order overlaps come from libint2's
// integrals; .dens1 and .wens1 are compared with central differences of
// the densities and energy-weighted densities of SCF runs at the moved
// geometries (h = 1e-3 bohr).
//  CphfHessRoad.AgainstDifferences  HF STO-3G and 6-31G (ammonia 6-31G*:
//                   the first setting only): the screening
//                   record or the current densities, both screening words,
//                   restarts every 3 iterations, a level shift with the
//                   VCD coefficients (2 (C1 Co^T + Co C1^T) = .dens1);
//                   symmetry on (unique atoms) = off
//  CphfHessRoad.StoredModesEqualFullDirect  in core and on disk
//  CphfHessRoad.KohnShamStageDeletesTheGridFiles  (Hartree-Fock keeps them)
//  CphfHessPasses.Table  atoms per pass from the pool, the pass count
//                   line, one atom too many for the pool: its four lines
//                   and the fatal path; the memory check of the basic
//                   arrays one word either side
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <fstream>
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "derivatives/cphf/cphfhess.h"
#include "derivatives/cphf/cphfsvc.h"
#include "jobfiles/tapes.h"
#include "jobfiles/resultsec.h"
#include "jobfiles/fileio.h"
#include "framework/cards.h"
#include "dft/gridfile.h"
#include "derivatives/force/tests/d1test.h"
#include "derivatives/cphf/tests/jobmol.h"
#include "derivatives/cphf/tests/scfref.h"
#include "framework/depot.h"
#include "framework/pool.h"
#include "framework/slv_targets.h"
#include "framework/textutil.h"
#include "framework/units.h"
#include "integrals/onel/symimg.h"
#include "integrals/setup/settings.h"
#include "derivatives/force/ldcommon.h"
#include "tests/support/blas_threads.h"
#include "tests/support/driver_run.h"
#include "tests/support/libint_ref.h"
#include "tests/support/xaltest.h"

namespace {

using Vec = std::vector<double>;
constexpr double kH = 1e-3;

constexpr const char* kWater =
    "o  0.0  0.0    0.0\n"
    "h  0.0  0.757  0.587\n"
    "h  0.0 -0.757  0.587\n";
constexpr const char* kAmmonia =
    "n  0.0     0.0    0.116\n"
    "h  0.0     0.939 -0.271\n"
    "h  0.813  -0.470 -0.271\n"
    "h -0.813  -0.470 -0.271\n";

std::string deck(const char* atoms, const std::string& basis, const std::string& mem,
                 const std::string& cards = "scf\n") {
  return mem + "\ngeom=xal\n" + atoms + "basis=" + basis + "\n" + cards + "stop\n";
}
std::string water(const std::string& basis, const std::string& mem, const std::string& cards = "scf\n") {
  return deck(kWater, basis, mem, cards);
}

using jobmol::Mol;
using jobmol::job_mol;
using jobmol::moved;
using jobmol::put_array;
using jobmol::worst;

void open_direct(int unit, const std::string& name, std::int64_t words) {
  xal::io::OpenSpec s;
  s.form = xal::io::Form::Unformatted;
  s.access = xal::io::Access::Direct;
  s.reclen = words * 8;
  ASSERT_EQ(xal::io::open(unit, xal::getchvalf("scrf") + "." + name, s), 0);
}

// The references of one molecule: the stage's inputs and the differences.
struct Road {
  Mol m;
  scfref::Scf s0;
  std::vector<Vec> fock1, over1, dens1, wens1;  // per atom, 3 ntri
};

Road make_road(int nocc) {
  Road r;
  r.m = job_mol();
  r.s0 = scfref::rhf(r.m.b.ncs, r.m.b.inx.data(), r.m.b.bas.data(), r.m.nuclei, nocc);
  const std::size_t ntri = std::size_t(r.m.ntri);
  for (int a = 1; a <= r.m.na; ++a) {
    Vec f(3 * ntri), s(3 * ntri), d(3 * ntri), w(3 * ntri);
    for (int c = 0; c < 3; ++c) {
      const Mol p = moved(r.m, a, c, kH), q = moved(r.m, a, c, -kH);
      const scfref::Scf sp = scfref::rhf(p.b.ncs, p.b.inx.data(), p.b.bas.data(), p.nuclei, nocc, &r.s0.D);
      const scfref::Scf sm = scfref::rhf(q.b.ncs, q.b.inx.data(), q.b.bas.data(), q.nuclei, nocc, &r.s0.D);
      for (std::size_t k = 0; k < ntri; ++k) {
        f[c * ntri + k] = (sp.Fguess[k] - sm.Fguess[k]) / (2 * kH);  // h + G(D0)
        s[c * ntri + k] = (sp.S[k] - sm.S[k]) / (2 * kH);
        d[c * ntri + k] = (sp.D[k] - sm.D[k]) / (2 * kH);
        w[c * ntri + k] = (sp.W[k] - sm.W[k]) / (2 * kH);
      }
    }
    r.fock1.push_back(f);
    r.over1.push_back(s);
    r.dens1.push_back(d);
    r.wens1.push_back(w);
  }
  return r;
}

struct Setting {
  const char* name;
  int delta, scree;
  double xlvsh;
  int reset;
  bool vcd = false;
  std::vector<int> list = {1, 2, 3};  // the perturbed (unique) atoms
  int idft = 0;                       // the functional and its exact exchange
  double ax = 1.0;
};

// The stage on the road's inputs; returns .dens1 and .wens1 of the atoms
// of the list and, with "vcd", the densities 2 (C1 Co^T + Co C1^T) of the
// ".pcoef" coefficients (one pass: record k = the k-th atom of the list).
struct Result {
  bool converged = false;
  std::vector<Vec> dens1, wens1, pcoef;
};
int g_aat_calls = 0;
void counting_vcdaat(int&, int, int, int, int, int, int, const int*, int, double*) { ++g_aat_calls; }

Result run_stage(const Road& r, const Setting& s, int nocc) {
  const int n = r.m.b.ncf, ntri = r.m.ntri, t3 = 3 * ntri, na = r.m.na;
  xal::PoolMark mark;
  put_array("ldensi", r.s0.D);
  put_array("lfock0", r.s0.F);
  put_array("lsmat", r.s0.S);
  put_array("lvec", r.s0.C);
  put_array("lval", r.s0.e);
  xal::setival("nocc", nocc);
  for (const auto& [key, v] : std::vector<std::pair<const char*, int>>{
           {"maxit", 30}, {"noacc", 0}, {"reset", s.reset}, {"delta", s.delta}, {"scree", s.scree},
           {"printh", 0}, {"nslv", 0}, {"ndum", 0}})
    xal::setival(key, v);
  xal::setrval("thres", 1e-7);
  xal::setrval("thref1", 1e-12);
  xal::setrval("thref2", 1e-10);
  xal::setrval("xlvsh", s.xlvsh);
  const auto vcdaat = xal::cphfsvc().vcdaat;
  if (s.vcd) {
    xal::setival("vcd", 1);
    xal::cphfsvc().vcdaat = counting_vcdaat;
    open_direct(79, "pcoef", 3 * std::int64_t(n) * nocc);
  }
  open_direct(60, "brill", std::int64_t(n) * n);
  const char* names[] = {"fock1", "over1", "dens1", "wens1", "dcon1", "resi1", "lasd1"};
  for (int u = 61; u <= 67; ++u) open_direct(u, names[u - 61], t3);
  open_direct(69, "screen", std::int64_t(xal::getivalf("ncs")) * xal::getivalf("ncs"));
  if (s.scree != 1) {  // the second table of the 2-particle word: no further screening
    const Vec one(std::size_t(xal::getivalf("ncs")) * xal::getivalf("ncs"), 1.0);
    xal::slv_targets().wrdirec(69, 1, int(one.size()), one.data());
  }
  for (int a = 1; a <= na; ++a) {
    xal::slv_targets().wrdirec(61, a, t3, r.fock1[std::size_t(a - 1)].data());
    xal::slv_targets().wrdirec(62, a, t3, r.over1[std::size_t(a - 1)].data());
  }
  const int* inx = xal::pool_ints(xal::getivalf("ictr"), 12 * xal::PoolWord(xal::getivalf("ncs"))).data();
  Result out;
  g_aat_calls = 0;
  out.converged =
      xal::cphfhess(s.idft, s.ax, true, xal::bl(), inx, na, int(s.list.size()), s.list.data());
  for (std::size_t k = 0; k < s.list.size(); ++k) {
    Vec d(static_cast<std::size_t>(t3)), w(static_cast<std::size_t>(t3));
    xal::slv_targets().rddirec(63, s.list[k], t3, d.data());
    xal::slv_targets().rddirec(64, s.list[k], t3, w.data());
    out.dens1.push_back(d);
    out.wens1.push_back(w);
    if (!s.vcd) continue;
    const std::size_t no = std::size_t(n) * nocc;
    Vec c1(3 * no), p(static_cast<std::size_t>(t3));
    xal::slv_targets().rddirec(79, int(k + 1), int(c1.size()), c1.data());
    for (int c = 0; c < 3; ++c)
      for (int a = 0; a < n; ++a)
        for (int b = 0; b <= a; ++b) {
          double v = 0.0;
          for (int i = 0; i < nocc; ++i) {
            const double* C1 = c1.data() + c * no + std::size_t(i) * n;
            const double* Co = r.s0.C.data() + std::size_t(i) * n;
            v += C1[a] * Co[b] + Co[a] * C1[b];
          }
          p[std::size_t(c) * ntri + std::size_t(a * (a + 1) / 2 + b)] = 2.0 * v;
        }
    out.pcoef.push_back(p);
  }
  for (int u : {60, 61, 62, 63, 64, 65, 66, 67, 69, 79}) xal::io::close(u, true);
  if (s.vcd) {
    EXPECT_EQ(g_aat_calls, 1) << "one pass, one VcdAAT";
    xal::delival("vcd");
    xal::cphfsvc().vcdaat = vcdaat;
  }
  return out;
}

class CphfHessRoad : public drvtest::ScfCardRun {};

// One job per deck: every setting against the differences; the first
// setting's densities in `direct` (full-direct) or compared with them.
void road_job(const std::string& basis, const std::string& mem, bool all, std::vector<Vec>& direct) {
  xal::symoff();
  int ictr = 0;
  const int lifted = xal::ldcommon(1, ictr);
  const bool stored = mem != "%mem=8";
  const Road r = make_road(5);
  std::vector<Setting> cases = {{"screening table, 1-particle word", 0, 1, 0.0, 20}};
  if (all) {
    cases.push_back({"current densities, 2-particle word", 1, 0, 0.0, 20});
    cases.push_back({"restarts", 0, 1, 0.0, 3});
    cases.push_back({"level shift, VCD coefficients", 0, 1, 0.2, 20, true});
  }
  // Hartree-Fock deletes no grid file.
  const std::string grid = xal::AtomFileName("grid", 1);
  std::ofstream(grid) << "kept\n";
  for (const Setting& s : cases) {
    SCOPED_TRACE(basis + " " + mem + ": " + s.name);
    const Result got = run_stage(r, s, 5);
    EXPECT_TRUE(std::filesystem::exists(grid));
    EXPECT_TRUE(got.converged);
    EXPECT_LT(worst(got.dens1, r.dens1), 1e-5);
    EXPECT_LT(worst(got.wens1, r.wens1), 1e-5);
    if (s.vcd) { EXPECT_LT(worst(got.pcoef, got.dens1), 1e-10); }
    if (&s != &cases.front()) continue;
    if (!stored) {
      direct = got.dens1;
    } else {
      EXPECT_NE(xal::rtrim(xal::twelcom.intmode), "full-direct");
      EXPECT_LT(worst(got.dens1, direct), 1e-7) << "stored = full-direct";
    }
  }
  xal::symon();
  xal::ldcommon(0, ictr);
  if (all) {
    // The unique atoms O and H1 with the image kernels = symmetry off.
    SCOPED_TRACE(basis + ": symmetry on");
    Setting s{"symmetry on", 0, 1, 0.0, 20};
    s.list = {1, 2};
    EXPECT_GT(xal::twelcom.nsym, 0) << "the image kernels";
    const Result got = run_stage(r, s, 5);
    EXPECT_LT(worst(got.dens1, {direct[0], direct[1]}), 1e-7);
  }
  if (lifted) xal::relmem(lifted);
}

TEST_F(CphfHessRoad, AgainstDifferences) {
  xaltest::OneBlasThread one;
  std::vector<Vec> direct;
  for (const char* basis : {"sto-3g", "6-31g"})
    at_scf(water(basis, "%mem=8"), [&] { road_job(basis, "%mem=8", true, direct); });
  // Ammonia with Cartesian d shells: the screening record only.
  const std::string water_out = out();
  at_scf(deck(kAmmonia, "6-31g*", "%mem=8"), [&] { road_job("ammonia 6-31g*", "%mem=8", false, direct); });
  // The banner, the settings, the pass lines and the timing lines.
  const std::string& o = water_out;
  EXPECT_NE(o.find("\n" + std::string(72, '-') +
                   "\n\n            The CPHF Solver \n\n"
                   "threshold for 1st-order density =  1.0000E-07\n"
                   "Using delta density in CPHF screening: OFF \n"
                   "Using 1-particle density type screening \n"
                   "number of symmetry unique atoms =   3\n\n"
                   "cphf will be solved only once \n\n"
                   "  Solving the CPHF equations   1 time for   3 atoms\n"),
            std::string::npos)
      << o;
  EXPECT_NE(o.find("Using delta density in CPHF screening: ON  \n"
                   "Using 2-particle density type screening \n"),
            std::string::npos);
  EXPECT_NE(o.find("number of symmetry unique atoms =   2\n"), std::string::npos);
  EXPECT_NE(o.find("\nMaster CPU time for   CPHF  solver    = "), std::string::npos);
  EXPECT_NE(o.find("\nMaster CPU time for D1con +  D1 + W1  = "), std::string::npos);
  EXPECT_EQ(o.find("Integral calculation is "), std::string::npos) << "full-direct: no line";
}

TEST_F(CphfHessRoad, StoredModesEqualFullDirect) {
  xaltest::OneBlasThread one;
  std::vector<Vec> direct;
  for (const char* mem : {"%mem=8", "%mem=8 core=3", "%mem=8 disk=200"}) {
    at_scf(water("sto-3g", mem), [&] { road_job("sto-3g", mem, false, direct); });
    const std::string m = mem, o = out();
    const std::size_t at = o.find("Integral calculation is ");
    if (m == "%mem=8") continue;
    ASSERT_NE(at, std::string::npos) << m;
    const std::string line = o.substr(at, o.find('\n', at) - at);
    EXPECT_TRUE(line.ends_with(m.ends_with("core=3") ? " with core storage" : " with disk storage"))
        << line;
  }
}

// After a Kohn-Sham stage the grid files of every atom are gone (the
// densities and ".fock1" of a converged SVWN run, ".over1" zero; the
// stage's numbers are not checked here).
xal::Den1UpdFn g_den1upd = nullptr;
bool g_grid_seen = false;
void watching_den1upd(double f, int n, int nocc, double shift, const double* F1, const double* C,
                      const double* e, double* D1, double* Wa, double* Wc) {
  g_grid_seen = g_grid_seen || std::filesystem::exists(xal::AtomFileName("grid", 3));
  g_den1upd(f, n, nocc, shift, F1, C, e, D1, Wa, Wc);
}

TEST_F(CphfHessRoad, KohnShamStageDeletesTheGridFiles) {
  bool ran = false;
  xal::module_table().hessmain = [&] {
    xal::skip_card(xal::getivalf("inp"));
    ran = true;
    const int na = xal::getivalf("na"), n = xal::getivalf("ncf"), ntri = n * (n + 1) / 2;
    int ictr = 0;
    const int lifted = xal::ldcommon(1, ictr);
    Road r;
    r.m.na = na;
    r.m.b.ncf = n;
    r.m.ntri = ntri;
    r.s0.D.resize(std::size_t(ntri));
    r.s0.F.resize(std::size_t(ntri));
    r.s0.S.assign(std::size_t(ntri), 0.0);
    r.s0.C.resize(std::size_t(n) * n);
    r.s0.e.resize(std::size_t(n));
    xal::REA(r.s0.D.data(), ntri, 4, "den0_rhf");
    xal::REA(r.s0.F.data(), ntri, 4, "fock_rhf");
    xal::REA(r.s0.C.data(), n * n, 4, "evec_rhf");
    xal::REA(r.s0.e.data(), n, 4, "eval_rhf");
    std::mt19937 g(3);
    std::uniform_real_distribution<double> u(-0.1, 0.1);
    for (int a = 0; a < na; ++a) {
      r.fock1.emplace_back(3 * std::size_t(ntri));
      for (double& x : r.fock1.back()) x = u(g);
      r.over1.emplace_back(3 * std::size_t(ntri), 0.0);
    }
    // The stage's first batch makes the grid files.
    Setting s{"SVWN", 0, 1, 0.0, 20};
    xal::jfio::open_or_fail(1, xal::jfio::job_file(".control"), xal::io::Status::Old, "test");
    xal::RdDFT(1, s.idft);
    xal::jfio::close(1);
    ASSERT_GT(s.idft, 0);
    s.ax = 0.0;
    g_den1upd = xal::cphfsvc().den1upd;
    g_grid_seen = false;
    xal::cphfsvc().den1upd = watching_den1upd;
    run_stage(r, s, 5);
    xal::cphfsvc().den1upd = g_den1upd;
    EXPECT_TRUE(g_grid_seen) << "the stage's grid files";
    for (int a = 1; a <= na; ++a)
      EXPECT_FALSE(std::filesystem::exists(xal::AtomFileName("grid", a))) << a;
    if (lifted) xal::relmem(lifted);
  };
  const auto t = run(water("sto-3g", "%mem=8", "scf dft=svwn\nhess\n"));
  EXPECT_EQ(t.status, 0) << out();
  EXPECT_TRUE(ran);
}

class CphfHessPasses : public xaltest::FreshJob {};

TEST_F(CphfHessPasses, Table) {
  // ncf 10: one atom takes 3*100 + 18*55 + 22 words beyond the reserve of
  // 1e6; each atom of a pass 9*55 + min(natunq, 50) + 13 after the first
  // 3*100 + 9*55.
  constexpr int kNcf = 10, kNtri = 55;
  struct Case {
    const char* name;
    int natunq;
    xal::PoolWord avail;  // words free when cphfatbat runs
    int natb;             // 0: the memory stop
    const char* line;
  };
  const xal::PoolWord base = 1000000 + 3 * 100 + 9 * 55;
  const std::vector<Case> cases = {
      {"one unique atom", 1, base + 600, 1, "cphf will be solved only once "},
      {"7 of 10 fit: 2 passes of 5", 10, base + 7 * 518 + 517, 5, "cphf will be solved     2 times"},
      {"all 10 fit", 10, base + 10 * 518, 10, "cphf will be solved only once "},
      {"one atom short", 3, base + 9 * 55 + 16 + 1, 0, ""},
  };
  xaltest::alloc_pool(1100000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    xal::PoolMark mark;
    int pad = 0;
    xal::getmem(xal::pool_words() - xal::pool_last_word() - c.avail, pad);
    ASSERT_EQ(xal::pool_words() - xal::pool_last_word(), c.avail);
    if (c.natb > 0) {
      const std::string before = output();
      EXPECT_EQ(xal::cphfatbat(c.natunq, kNcf, kNtri), c.natb);
      const std::string text = output().substr(before.size());
      EXPECT_EQ(text, std::string(c.line) + "\n\n");
    } else {
      const std::string text = stop_output([&] { xal::cphfatbat(c.natunq, kNcf, kNtri); });
      const xal::PoolWord need = 3 * 100 + 18 * 55 + 22, have = c.avail - 1000000;
      EXPECT_NE(text.find(" not enough memory to handle one atom in cphf\n"), std::string::npos) << text;
      EXPECT_NE(text.find(" needed = " + std::to_string(need)), std::string::npos) << text;
      EXPECT_NE(text.find(" available = " + std::to_string(have)), std::string::npos) << text;
      EXPECT_NE(text.find(" increase declared memory by  = " + std::to_string(need - have)),
                std::string::npos) << text;
      EXPECT_NE(text.find("stopped because of memory problem in cphf"), std::string::npos) << text;
    }
  }
  // The basic arrays: first free word + 6 ncf + 21 ntri must stay below
  // the pool size.
  xal::setival("ncf", kNcf);
  constexpr xal::PoolWord kBasic = 6 * kNcf + 21 * kNtri;
  for (const xal::PoolWord spare : {kBasic + 2, kBasic + 1}) {
    SCOPED_TRACE(spare);
    xal::PoolMark mark;
    int pad = 0;
    xal::getmem(xal::pool_words() - xal::pool_last_word() - spare, pad);
    if (spare == kBasic + 2) {
      xal::cphfmemc();
      continue;
    }
    const std::string text = stop_output([] { xal::cphfmemc(); });
    EXPECT_NE(text.find(" more memory needed in CPHF : needed="), std::string::npos) << text;
    EXPECT_NE(text.find("Memory: needed and available"), std::string::npos) << text;
  }
}

}  // namespace
