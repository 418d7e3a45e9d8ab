// The NMR step run from a deck: invariances, options that must not change
// the answer, the driver's refusals, the scratch files and the prints.
//  NmrRun.Invariances  water RHF/6-31G* ("thre=8"): a translation by
//      (5, -3, 2) angstrom, a rotation (principal values), symmetry on,
//      "trsl" 1, 2, 3, "rese=2", "noac" and a "mass" card equal the plain
//      run (2e-5 ppm); equivalent atoms print equal values
//  NmrRun.TurnedMolecules  HOF and H2O2 RHF and B3LYP/6-31G* ("thre=9"):
//      the molecule turned by a general rotation gives the same principal
//      values, averages and anisotropies (RHF 2e-5 ppm, B3LYP 4e-3: the
//      grid does not turn)
//  NmrRun.HydrogenIodideTranslation  HI def2-SVP with its pseudopotential:
//      the translation changes nothing (1e-4 ppm)
//  NmrRun.CommonGaugeOrigin  "nogi=1": the result moves with "gaug"; for a
//      neon atom GIAO gives zero paramagnetic shielding and equals "nogi=1
//      gaug=1"
//  NmrRun.Refusals  open shell, no SCF before the card, an unconverged SCF
//      (exit status 2, no NMR step)
//  NmrRun.NotConvergedAndScratch  "iter=1": the SORRY box, the warning on
//      the output and the log, the shieldings still printed, exit status
//      2; no NMR
//      scratch file is left, also after a stop inside the module
//  NmrRun.SecondCard  a second card after the same SCF runs as step 2 and
//      gives the same shieldings
//  NmrRun.CphfBlock  the coupled equations for Hartree-Fock also with
//      "nocp", not for a pure functional nor for a hybrid with "nocp" (no
//      solver block, the uncoupled answer)
//  NmrRun.ModuleState  around the module: six scratch files open for
//      Hartree-Fock, seven for a functional; the split sp shells restored
//      (basis values, "SymFunPr", "SymShPr"); steps 1 and 2 at the same
//      base offset; "vcd" writes "c1_magn" of 3 ncf nocc values, no record
//      without it
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "derivatives/force/ldcommon.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/slv_targets.h"
#include "integrals/setup/settings.h"
#include "jobfiles/tapes.h"
#include "nmr/nmrorbcon.h"
#include "nmr/nmrshift.h"
#include "tests/support/driver_run.h"

namespace {

constexpr double kBohr = 0.529177249;

struct Shielding {
  double iso = 0.0, aniso = 0.0;
};

struct Atom {
  const char* sym;
  double x, y, z;
};

const std::vector<Atom> kWater = {{"o", 0.0, 0.0, 0.2225929},
                                  {"h", 0.0, 1.4275937, -0.8903717},
                                  {"h", 0.0, -1.4275937, -0.8903717}};

std::string geometry(const std::vector<Atom>& atoms, bool symmetry, double tx = 0, double ty = 0,
                     double tz = 0) {
  std::string d = std::string("geom=xal bohr") + (symmetry ? "" : " noor nocm symm=0") + "\n";
  for (const Atom& a : atoms)
    d += std::string(a.sym) + " " + xal::fmt::F(a.x + tx, 18, 10) + " " +
         xal::fmt::F(a.y + ty, 18, 10) + " " + xal::fmt::F(a.z + tz, 18, 10) + "\n";
  return d;
}

class NmrRun : public drvtest::DriverRun {
 protected:
  // The log's shielding lines of a run that must end with status 0.
  std::vector<Shielding> shieldings(const std::string& deck, int status = 0) {
    const auto t = run("titl nmr\n" + deck + "stop\n");
    EXPECT_EQ(t.status, status) << out();
    std::vector<Shielding> v;
    const std::regex re("Atom= *[0-9]+ Isotropic shielding= *(\\S+) Anisotropy= *(\\S+)");
    for (const std::string& l : drvtest::lines_of(file("job.log"))) {
      std::smatch m;
      if (std::regex_search(l, m, re)) v.push_back({std::stod(m[1]), std::stod(m[2])});
    }
    return v;
  }
  // The principal values of the output, atom after atom.
  std::vector<double> principal() {
    std::vector<double> v;
    const std::regex re("^--  +(-?[0-9]+\\.[0-9]+) {14}");
    for (const std::string& l : drvtest::lines_of(out())) {
      std::smatch m;
      if (std::regex_search(l, m, re)) v.push_back(std::stod(m[1]));
    }
    return v;
  }
  // No file of the NMR step in the scratch folder (its run folders included).
  void no_nmr_scratch() {
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir / "scr")) {
      const std::string ext = e.path().extension().string();
      for (const char* x : {".fock1", ".over1", ".dens1", ".resi1", ".dcon1", ".temp1", ".screen"})
        EXPECT_NE(ext, x) << e.path();
    }
  }
};

// The molecule turned about (1, 2, 3)/sqrt(14) by 0.7 rad (about the origin).
std::vector<Atom> turned(std::vector<Atom> atoms) {
  const double c = std::cos(0.7), s = std::sin(0.7), n = std::sqrt(14.0);
  const double u[3] = {1 / n, 2 / n, 3 / n};
  for (Atom& a : atoms) {
    const double r[3] = {a.x, a.y, a.z};
    const double ur = u[0] * r[0] + u[1] * r[1] + u[2] * r[2];
    const double ux[3] = {u[1] * r[2] - u[2] * r[1], u[2] * r[0] - u[0] * r[2],
                          u[0] * r[1] - u[1] * r[0]};
    a.x = c * r[0] + s * ux[0] + (1 - c) * ur * u[0];
    a.y = c * r[1] + s * ux[1] + (1 - c) * ur * u[1];
    a.z = c * r[2] + s * ux[2] + (1 - c) * ur * u[2];
  }
  return atoms;
}

void expect_same(const std::vector<Shielding>& a, const std::vector<Shielding>& b, double tol) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t k = 0; k < a.size(); ++k) {
    EXPECT_NEAR(a[k].iso, b[k].iso, tol) << "atom " << k + 1;
    EXPECT_NEAR(a[k].aniso, b[k].aniso, tol) << "atom " << k + 1;
  }
}

const std::string kTail = "basis=6-31g*\ninte thre=12\nscf thre=10\n";
const std::string kCard = "nmr thre=8 thr2=(12,10)";

TEST_F(NmrRun, Invariances) {
  const std::vector<Shielding> base = shieldings(geometry(kWater, false) + kTail + kCard + "\n");
  ASSERT_EQ(base.size(), 3u);
  const std::vector<double> pv = principal();
  ASSERT_EQ(pv.size(), 9u);
  EXPECT_NEAR(base[1].iso, base[2].iso, 1e-5);
  // The frame (translation, rotation, the symmetry frame) and the options
  // that keep it change nothing beyond the printed digits (5 decimals).
  constexpr double kSame = 2e-5;
  struct Case {
    const char* what;
    std::string deck;
  };
  const std::vector<Case> cases = {
      {"translated", geometry(kWater, false, 5 / kBohr, -3 / kBohr, 2 / kBohr) + kTail + kCard + "\n"},
      {"rotated", geometry(turned(kWater), false) + kTail + kCard + "\n"},
      {"symmetry", geometry(kWater, true) + kTail + kCard + "\n"},
      {"trsl 1", geometry(kWater, false) + kTail + kCard + " trsl=1\n"},
      {"trsl 2", geometry(kWater, false) + kTail + kCard + " trsl=2\n"},
      {"trsl 3", geometry(kWater, false) + kTail + kCard + " trsl=3\n"},
      {"rese 2", geometry(kWater, false) + kTail + kCard + " rese=2\n"},
      {"noac", geometry(kWater, false) + kTail + kCard + " noac\n"},
      {"mass", geometry(kWater, false) + kTail + "mass thre=8 thr2=(12,10)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    xaltest::reset_program_state();
    xal::reset_module_table();
    const std::vector<Shielding> s = shieldings(c.deck);
    ASSERT_EQ(s.size(), base.size());
    expect_same(s, base, kSame);
    const std::vector<double> p = principal();
    ASSERT_EQ(p.size(), pv.size());
    for (std::size_t k = 0; k < p.size(); ++k) EXPECT_NEAR(p[k], pv[k], kSame) << k;
    if (std::string(c.what).rfind("trsl", 0) == 0)
      EXPECT_NE(out().find("The molecule has been translated by the vector"), std::string::npos);
    if (std::string(c.what) == "trsl 3" || std::string(c.what) == "symmetry") {
      if (std::string(c.what) == "trsl 3")
        EXPECT_NE(out().find("Above translation used to generate non-zero CPHF start"), std::string::npos);
      else
        EXPECT_NE(out().find(" Symmetry unique atoms :"), std::string::npos);
    }
  }
}

TEST_F(NmrRun, TurnedMolecules) {
  // Hypofluorous acid (Cs) and hydrogen peroxide (C2), no symmetry in use,
  // in the input frame and turned: every principal value, average and
  // anisotropy the same. Hartree-Fock within the printed digits; B3LYP's
  // grid (434 Lebedev points, 400 radial shells at "fact=14") stays in the
  // laboratory frame, which moves the SCF energy by 1e-6 Eh and the
  // shieldings by up to 2.3e-3 ppm (HOF, measured), hence 4e-3.
  const std::vector<Atom> hof = {{"o", 0.0, 0.0, 0.0}, {"f", 2.64, 0.0, 0.0}, {"h", -0.38, 1.79, 0.0}};
  const std::vector<Atom> h2o2 = {{"o", 0.0, 1.37, -0.12},
                                  {"o", 0.0, -1.37, -0.12},
                                  {"h", 1.57, 1.63, 0.95},
                                  {"h", -1.57, -1.63, 0.95}};
  const std::string card = "nmr thre=9 thr2=(12,10)\n";
  struct Case {
    const char* what;
    const std::vector<Atom>& atoms;
    std::string scf;
    double tol;
  };
  const std::string rhf = "scf thre=10\n", b3lyp = "scf thre=10 dft=b3lyp fact=14\n";
  const Case cases[] = {{"HOF RHF", hof, rhf, 2e-5},
                        {"H2O2 RHF", h2o2, rhf, 2e-5},
                        {"HOF B3LYP", hof, b3lyp, 4e-3},
                        {"H2O2 B3LYP", h2o2, b3lyp, 4e-3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string tail = "basis=6-31g*\ninte thre=12\n" + c.scf + card;
    xaltest::reset_program_state();
    xal::reset_module_table();
    const std::vector<Shielding> in = shieldings(geometry(c.atoms, false) + tail);
    const std::vector<double> pin = principal();
    ASSERT_EQ(in.size(), c.atoms.size());
    ASSERT_EQ(pin.size(), 3 * c.atoms.size());
    xaltest::reset_program_state();
    xal::reset_module_table();
    expect_same(shieldings(geometry(turned(c.atoms), false) + tail), in, c.tol);
    const std::vector<double> p = principal();
    ASSERT_EQ(p.size(), pin.size());
    for (std::size_t k = 0; k < p.size(); ++k) EXPECT_NEAR(p[k], pin[k], c.tol) << k;
  }
}

TEST_F(NmrRun, HydrogenIodideTranslation) {
  env.set("XAL_BASDIR", xaltest::source_path("basis/library").string() + "/");
  const std::vector<Atom> hi = {{"i", 0.0, 0.0, 0.0}, {"h", 0.0, 0.0, 3.0406}};
  const std::string tail = "basis=def2-svp\ninte thre=12\nscf thre=10\nnmr thre=8 thr2=(12,10)\n";
  const std::vector<Shielding> base = shieldings(geometry(hi, false) + tail);
  ASSERT_EQ(base.size(), 2u);
  xaltest::reset_program_state();
  xal::reset_module_table();
  expect_same(shieldings(geometry(hi, false, 5 / kBohr, -3 / kBohr, 2 / kBohr) + tail), base, 1e-4);
}

TEST_F(NmrRun, CommonGaugeOrigin) {
  const std::vector<Shielding> at0 =
      shieldings(geometry(kWater, false) + kTail + kCard + " nogi=1\n");
  xaltest::reset_program_state();
  xal::reset_module_table();
  const std::vector<Shielding> at2 =
      shieldings(geometry(kWater, false) + kTail + kCard + " nogi=1 gaug=2\n");
  ASSERT_EQ(at0.size(), 3u);
  ASSERT_EQ(at2.size(), 3u);
  EXPECT_GT(std::abs(at0[0].iso - at2[0].iso), 0.1);
  EXPECT_NE(out().find("the CPHF method - gauge orig. on atom  2"), std::string::npos);

  // A neon atom: the GIAO paramagnetic part vanishes (every function sits
  // on the nucleus), and a common gauge origin there gives the same tensor.
  const std::string neon = "geom=xal bohr noor nocm symm=0\nne 0.3 -0.2 0.1\n" + kTail;
  xaltest::reset_program_state();
  xal::reset_module_table();
  const std::vector<Shielding> giao = shieldings(neon + kCard + " prin=1\n");
  ASSERT_EQ(giao.size(), 1u);
  const std::regex avg("^- AVERAGE = *(\\S+) +(\\S+) +-$");
  bool seen = false;
  for (const std::string& l : drvtest::lines_of(out())) {
    std::smatch m;
    if (std::regex_search(l, m, avg)) {
      seen = true;
      EXPECT_NEAR(std::stod(m[2]), 0.0, 1e-8) << l;
      EXPECT_NEAR(std::stod(m[1]), giao[0].iso, 1e-5) << l;
    }
  }
  EXPECT_TRUE(seen);
  EXPECT_NEAR(giao[0].aniso, 0.0, 1e-5);
  xaltest::reset_program_state();
  xal::reset_module_table();
  expect_same(shieldings(neon + kCard + " nogi=1 gaug=1\n"), giao, 1e-6);
}

TEST_F(NmrRun, Refusals) {
  struct Case {
    const char* what;
    std::string deck;
    int status;
    const char* text;
  };
  const std::vector<Case> cases = {
      {"open shell", "geom=xal bohr mult=2\no 0.0 0.0 0.0\nh 0.0 0.0 1.8324\nbasis=6-31g*\nscf\nnmr\n", 1,
       "NMR not available for open-shell or MP2"},
      {"no scf", geometry(kWater, false) + "basis=6-31g*\nnmr\n", 1, "the nmr card needs an scf card"},
      {"scf before the basis", geometry(kWater, false) + "basis=6-31g*\nscf\nbasis=3-21g\nnmr\n", 1,
       "the nmr card needs an scf card"},
      {"unconverged", geometry(kWater, false) + "basis=sto-3g\nscf iter=1\nnmr\n", 2,
       "incomplete SCF convergence"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    xaltest::reset_program_state();
    xal::reset_module_table();
    ::testing::internal::CaptureStderr();
    const auto t = run("titl nmr\n" + c.deck + "stop\n");
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(t.status, c.status);
    EXPECT_NE((out() + err).find(c.text), std::string::npos) << out() << err;
    EXPECT_EQ(file("job.log").find("NMR SHIELDINGS"), std::string::npos);
    no_nmr_scratch();
  }
}

void stop_in_module(xal::NmrOrbconArgs&) { xal::fatalerr(1, "test", "a stop inside the NMR step"); }

TEST_F(NmrRun, NotConvergedAndScratch) {
  const std::vector<Shielding> s =
      shieldings(geometry(kWater, false) + kTail + kCard + " iter=1\n", 2);
  EXPECT_EQ(s.size(), 3u);
  const std::string o = out();
  EXPECT_NE(o.find("**   YOU DID NOT GET THE CONVERGENCE FOR CHF SOLUTION   **"), std::string::npos);
  EXPECT_NE(o.find("**                        S O R R Y                     **"), std::string::npos);
  const std::string w = "CPHF not converged: shieldings are approximate";
  EXPECT_LT(o.find(w), o.find("The Total Shielding Tensor"));
  EXPECT_LT(file("job.log").find(w), file("job.log").find("NMR SHIELDINGS"));
  no_nmr_scratch();

  // A stop inside the module after its files were opened.
  xaltest::reset_program_state();
  xal::reset_module_table();
  const auto saved = xal::slv_targets().nmrorbcon;
  xal::module_table().nmrshift = [] {
    xal::slv_targets().nmrorbcon = stop_in_module;
    xal::nmrshift();
  };
  const auto t = run("titl nmr\n" + geometry(kWater, false) + kTail + "nmr\nstop\n");
  xal::slv_targets().nmrorbcon = saved;
  EXPECT_EQ(t.status, 1);
  EXPECT_NE(out().find("a stop inside the NMR step"), std::string::npos);
  no_nmr_scratch();
}

TEST_F(NmrRun, SecondCard) {
  const std::vector<Shielding> s =
      shieldings(geometry(kWater, false) + kTail + kCard + "\nnmr thre=8 prin=1\n");
  ASSERT_EQ(s.size(), 6u);
  expect_same({s.begin(), s.begin() + 3}, {s.begin() + 3, s.end()}, 1e-4);
}

}  // namespace

namespace {

int scratch_files(const std::filesystem::path& scr) {
  int n = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(scr)) {
    const std::string ext = e.path().extension().string();
    for (const char* x : {".fock1", ".over1", ".dens1", ".resi1", ".dcon1", ".temp1", ".screen"})
      n += ext == x;
  }
  return n;
}

std::filesystem::path g_scr;
int g_open = -1;
void (*g_orbcon)(xal::NmrOrbconArgs&) = nullptr;
void count_then_orbcon(xal::NmrOrbconArgs& a) {
  if (g_open < 0) g_open = scratch_files(g_scr);
  g_orbcon(a);
}

TEST_F(NmrRun, ModuleState) {
  struct Case {
    const char* what;
    const char* scf;
    const char* card;
    int files;
    bool vcd;
  };
  const std::vector<Case> cases = {{"Hartree-Fock", "scf thre=10", "nmr vcd", 6, true},
                                   {"BLYP", "scf thre=10 dft=blyp", "nmr", 7, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    xaltest::reset_program_state();
    xal::reset_module_table();
    g_scr = dir / "scr";
    struct Seen {
      int ncs = 0, nsh = 0, symfun = 0, symsh = 0;
      std::vector<double> bas;
      long long ifree = 0;
    };
    std::vector<Seen> before, after;
    const auto seen = [] {
      Seen b;
      b.ncs = xal::getivalf(xal::key::ncs);
      b.nsh = xal::getivalf(xal::key::nsh);
      b.symfun = xal::getivalf(xal::key::SymFunPr);
      b.symsh = xal::getivalf(xal::key::SymShPr);
      const auto bas = xal::pool_doubles(xal::getivalf(xal::key::ibas), 13 * xal::PoolWord(b.nsh));
      b.bas.assign(bas.begin(), bas.end());
      b.ifree = xal::modrec.ifree;
      return b;
    };
    xal::module_table().nmrshift = [&] {
      before.push_back(seen());
      g_open = -1;
      g_orbcon = xal::slv_targets().nmrorbcon;
      xal::slv_targets().nmrorbcon = count_then_orbcon;
      xal::nmrshift();
      xal::slv_targets().nmrorbcon = g_orbcon;
      after.push_back(seen());
      EXPECT_EQ(g_open, c.files);
      int tape = 2, pos = 0;
      xal::tapefind(tape, "c1_magn", pos);
      if (c.vcd) {
        const long long n = 3LL * xal::twelcom.ncf * 5;  // nocc 5
        std::vector<double> c1(static_cast<std::size_t>(n));
        xal::REA(c1.data(), int(n), 2, "c1_magn");
        double big = 0.0;
        for (double v : c1) big = std::max(big, std::abs(v));
        EXPECT_GT(big, 1e-3);
      } else {
        EXPECT_EQ(pos, 0);
      }
    };
    const auto t = run("titl nmr\n" + geometry(kWater, false) + "basis=6-31g*\n" + c.scf + "\n" +
                       c.card + "\n" + c.card + "\nstop\n");
    EXPECT_EQ(t.status, 0) << out();
    ASSERT_EQ(before.size(), 2u);
    ASSERT_EQ(after.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) {
      EXPECT_EQ(after[k].ncs, before[k].ncs);
      EXPECT_EQ(after[k].nsh, before[k].nsh);
      EXPECT_EQ(after[k].symfun, before[k].symfun);
      EXPECT_EQ(after[k].symsh, before[k].symsh);
      EXPECT_EQ(after[k].bas, before[k].bas);
    }
    EXPECT_EQ(after[0].ifree, after[1].ifree);
    EXPECT_EQ(xal::getivalf(xal::key::nnmr), 2);
    no_nmr_scratch();
  }
}

}  // namespace

namespace {

TEST_F(NmrRun, CphfBlock) {
  struct Case {
    const char* scf;
    const char* card;
    bool solver;
  };
  const std::vector<Case> cases = {{"scf", "nmr nocp", true},
                                   {"scf dft=blyp", "nmr", false},
                                   {"scf dft=b3lyp", "nmr nocp", false},
                                   {"scf dft=b3lyp", "nmr", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scf) + " / " + c.card);
    xaltest::reset_program_state();
    xal::reset_module_table();
    const std::vector<Shielding> s = shieldings(geometry(kWater, false) + "basis=3-21g\n" + c.scf +
                                                "\n" + c.card + "\n");
    EXPECT_EQ(s.size(), 3u);
    const std::string o = out();
    EXPECT_EQ(o.find("The CPHF Solver") != std::string::npos, c.solver);
    EXPECT_EQ(o.find("CPHF iter") != std::string::npos, c.solver);
    EXPECT_NE(o.find("Master CPU time for D1 constant part"), std::string::npos);
  }
}

}  // namespace
