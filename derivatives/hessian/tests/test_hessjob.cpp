// Whole "hess" jobs in the process, with the steps of the module that
// other modules provide stood in by doubles (the response, the one-electron
// terms and the CPHF stage), so that the driver's own road is checked:
//  HessJob.Road            closed shell, open shell, "vcd", symmetry on:
//                          the work files open at the CPHF stage, the
//                          zeroth-order arrays against their closed forms,
//                          .hess/.deriv/$hessqual, nothing left in scratch,
//                          the store's array keys gone, na restored
//  HessJob.SaveRestart     "save" then "restart" in the same scratch folder:
//                          same results without the second-derivative pass
//                          (printh 1: no "after hess2e2" print, the final
//                          one); a restart in an empty folder or of another
//                          geometry is refused before any integral work,
//                          keeping the saved files
//  HessJob.Refusals        COSMO, no electrons, a step not built, no SCF
//  HessJob.KohnSham        B3LYP water: the XC step after G(D0,g1), its
//                          block rows summing to zero with the weight
//                          derivatives and not with "nowd", the electrons
//  HessJob.NotConverged    $hessqual 0 and the warning
//  HessJob.AxialTensors    "vcd" with symmetry: the image atom's tensor made
//                          from its unique partner, small elements 0
//  HessJob.DummyCounts     $ndummy 2 1 ($natoms 6 and 10): N = $natoms - 3
//                          during, $natoms after
//  HessJob.TwoElectronTermAgainstPsi4  the driver's Tr{D0 G(D0,g2)} at the
//                          job's SCF against psi4's Coulomb + Exchange terms
//  HessJob.RhfAgainstPsi4  the real steps (the screening record alone stood
//                          in, by maxima that screen nothing): .hess, .deriv
//                          and the response term against psi4
//  HessJob.SymmetryOnEqualsOff  C2v water, C3v ammonia, D2h ethylene in
//                          their symmetric frames: .hess and .deriv alike
//  HessJob.Passes          the real steps with the pool narrowed at hess2e1,
//                          HesOneE and the CPHF stage to 2 and 3 passes:
//                          the one-pass .hess and .deriv; one word short
//                          of one atom stops the job (status 1)
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "derivatives/cphf/cphfkern.h"
#include "derivatives/hessian/cphffiles.h"
#include "derivatives/hessian/dipder.h"
#include "derivatives/hessian/hessmain.h"
#include "derivatives/force/tests/forcejob.h"
#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/slv_targets.h"
#include "framework/units.h"
#include "jobfiles/control.h"
#include "jobfiles/derivfiles.h"

namespace {

namespace fs = std::filesystem;
using frcjob::Atom;

// What the doubles saw.
struct Seen {
  int cphf_calls = 0;
  std::vector<int> units;  // work units open at the CPHF stage
  int na = 0;              // "na" at the CPHF stage
  int nunq = 0;
  double wdens_err = -1.0;  // ldewsi against its closed form
  double electrons = 0.0;   // Tr(D S) (alpha + beta)
  bool converge = true;
};
Seen seen;

// The one-electron term's double: a known addition to the Hessian's upper
// triangle and a known one-electron dipole part.
double onee_add(int r, int c) { return 0.001 * (r + 1) + 0.0001 * (c + 1); }
double q_value(int i) { return 0.01 * (i % 7) - 0.02; }

double trace_packed(const double* P, const double* Q, int n) {
  double s = 0.0;
  for (int i = 0, ij = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j, ++ij) s += (i == j ? 1.0 : 2.0) * P[ij] * Q[ij];
  return s;
}

void install_doubles() {
  xal::HessSteps& s = xal::hess_steps();
  s.hess2e1 = [](int, const double*, bool, int) {};
  s.WrScrDen0 = [](bool, int, int, int) {};
  s.HesOneE = [](bool, int) {
    const int N = xal::getivalf(xal::key::na);
    double* H = xal::bl(xal::getivalf(xal::key::lhess));
    for (int c = 0; c < 3 * N; ++c)
      for (int r = 0; r <= c; ++r) H[std::size_t(c) * 3 * N + r] += onee_add(r, c);
    std::vector<double> Q(9 * std::size_t(N));
    for (std::size_t i = 0; i < Q.size(); ++i) Q[i] = q_value(int(i));
    std::ofstream f(xal::deriv_temp_path());
    char line[80];
    for (int r = 0; r < 3 * N; ++r) {
      std::snprintf(line, sizeof line, "          %20.14f%20.14f%20.14f\n", Q[std::size_t(r)],
                    Q[std::size_t(r + 3 * N)], Q[std::size_t(r + 6 * N)]);
      f << line;
    }
  };
  s.cphfhess = [](int, double, bool closed, double*, const int*, int na, int nunq, const int*) {
    ++seen.cphf_calls;
    seen.units.clear();
    for (int u = 60; u <= 79; ++u)
      if (xal::io::is_open(u)) seen.units.push_back(u);
    seen.na = na;
    seen.nunq = nunq;
    const int n = xal::getivalf(xal::key::ncf);
    auto at = [](std::string_view k) { return xal::bl(xal::getivalf(k)); };
    const double* S = at(xal::key::lsmat);
    const double* W = at(xal::key::ldewsi);
    seen.electrons = trace_packed(at(xal::key::ldensi), S, n);
    if (!closed) seen.electrons += trace_packed(at(xal::key::ldensB), S, n);
    double err = 0.0;
    const int na_ = xal::getivalf(xal::key::nocc);
    const int nb_ = closed ? 0 : xal::getivalf(xal::key::noccB);
    for (int i = 0, ij = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j, ++ij) {
        double w = 0.0;
        const double *C = at(xal::key::lvec), *e = at(xal::key::lval);
        for (int k = 0; k < na_; ++k) w += (closed ? 2.0 : 1.0) * C[i + n * k] * C[j + n * k] * e[k];
        if (!closed) {
          const double *CB = at(xal::key::lvecB), *eB = at(xal::key::lvalB);
          for (int k = 0; k < nb_; ++k) w += CB[i + n * k] * CB[j + n * k] * eB[k];
        }
        err = std::max(err, std::abs(w - W[ij]));
      }
    seen.wdens_err = err;
    return seen.converge;
  };
  s.HesCphfAll = [](bool, int N, int) { xal::HesSymFill(xal::bl(xal::getivalf(xal::key::lhess)), N); };
  s.HesCphfUnq = [](bool, int N, int, const int*, int, int, double*, double*, double*, double*,
                    double* H) { xal::HesSymFill(H, N); };
  s.FlagUnqAt = [](int N, int nunq, const int* unq, int* flags) {
    for (int a = 0; a < N; ++a) flags[a] = 0;
    for (int k = 0; k < nunq; ++k) flags[unq[k] - 1] = 1;
  };
  s.DipDerHess = [](bool, bool restart, int N, int, int, int, int, const int*, double* P, double* Q,
                    double*, double*, double*, const double*, const double*) {
    if (restart)
      xal::rddirec(68, 2, 9 * N, Q);
    else
      xal::RdDerivTemp(N, Q);
    for (int i = 0; i < 9 * N; ++i) P[i] = Q[i];
  };
}

// Water (bohr), not at its minimum; with symmetry it is C2v.
const std::vector<Atom> kWater{{"O", 0.0, 0.0, 0.1}, {"H", 0.0, 1.5, -1.0}, {"H", 0.0, -1.5, -1.0}};
const std::vector<Atom> kOH{{"O", 0.0, 0.0, 0.0}, {"H", 0.0, 0.2, 1.9}};

class HessJob : public frcjob::ForceJob {
 protected:
  void SetUp() override {
    ForceJob::SetUp();
    seen = Seen{};
    install_doubles();
  }
  // A new program in the same folders (the scratch folder kept).
  void next_job() {
    xaltest::reset_program_state();
    xal::reset_module_table();
    install_doubles();
    seen = Seen{};
  }
  std::string deck(const std::vector<Atom>& atoms, const std::string& hess, const std::string& geomopts = " noor nocm symm=0",
                   const std::string& scf = "scf") {
    return frcjob::deck_for(atoms, geomopts, "sto-3g", "", scf, hess);
  }
  std::vector<std::string> scratch_files() {
    std::vector<std::string> f;
    for (const auto& e : fs::recursive_directory_iterator(dir / "scr")) f.push_back(e.path().filename().string());
    return f;
  }
};

TEST_F(HessJob, Road) {
  const std::vector<int> closed{60, 61, 62, 63, 64, 65, 66, 67, 68, 69};
  std::vector<int> open = closed, vcd = closed;
  open.insert(open.end(), {71, 73, 75, 76, 77});
  vcd.push_back(79);
  const struct {
    const char* what;
    std::vector<Atom> atoms;
    std::string geom, scf;
    bool vcd;
    std::vector<int> units;
    double electrons;
    int nunq;
    const char* method;
  } cases[] = {
      {"closed shell", kWater, " noor nocm symm=0", "scf", false, closed, 10.0, 3, "                              RHF "},
      {"open shell", kOH, " noor nocm symm=0 mult=2", "scf", false, open, 9.0, 2, "                              UHF "},
      {"vcd", kWater, " noor nocm symm=0", "scf", true, vcd, 10.0, 3, "                              RHF "},
      {"C2v", kWater, "", "scf", false, closed, 10.0, 2, "                              RHF "},
  };
  for (const auto& c : cases) {
    next_job();
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path().filename() != "scr") fs::remove_all(e.path());
    const auto t = run_job(deck(c.atoms, "hess", c.geom, c.scf), c.vcd ? [] { xal::setival(xal::key::vcd, 1); }
                                                                     : std::function<void()>{});
    ASSERT_EQ(t.status, 0) << c.what << out();
    EXPECT_NE(out().find(c.method), std::string::npos) << c.what;
    EXPECT_EQ(seen.cphf_calls, 1) << c.what;
    EXPECT_EQ(seen.units, c.units) << c.what;
    EXPECT_EQ(seen.nunq, c.nunq) << c.what;
    EXPECT_NEAR(seen.electrons, c.electrons, 1e-8) << c.what;
    EXPECT_LE(seen.wdens_err, 1e-13) << c.what;
    EXPECT_NE(out().find("Master CPU time for 2e-2nd deriv.integ."), std::string::npos) << c.what;
    EXPECT_NE(out().find("Memory status:      end of hessian"), std::string::npos) << c.what;
    // Results: a symmetric Hessian of 3N rows, the dipole part, $hessqual 1.
    const int n = 3 * int(c.atoms.size());
    const auto H = section("job.hess", "$hessian");
    ASSERT_EQ(H.size(), std::size_t(n * (n + 1) / 2)) << c.what << file("job.hess");
    EXPECT_NE(file("job.hess").find("Dimension"), std::string::npos);
    const auto D = section("job.deriv", "$dipole derivatives");
    ASSERT_EQ(D.size(), std::size_t(3 * n)) << c.what;
    for (int i = 0; i < n; ++i)
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(D[std::size_t(3 * i + k)], q_value(k * n + i), 1e-12) << c.what;
    EXPECT_EQ(frcjob::control_value(file("job.control"), "$hessqual"), 1.0) << c.what;
    // Nothing of the module is left in the scratch folder.
    for (const auto& f : scratch_files()) {
      EXPECT_EQ(f.find(".brill"), std::string::npos) << c.what << f;
      EXPECT_EQ(f.find(".hess1"), std::string::npos) << c.what << f;
      EXPECT_EQ(f.find(".deriv_temp"), std::string::npos) << c.what << f;
    }
    EXPECT_FALSE(fs::exists(dir / "job.deriv_temp"));
    EXPECT_FALSE(xal::ivalexf(xal::key::lhess)) << c.what;
    EXPECT_FALSE(xal::ivalexf(xal::key::lvec)) << c.what;
    EXPECT_EQ(xal::getivalf(xal::key::na), int(c.atoms.size())) << c.what;
  }
}

TEST_F(HessJob, SaveRestart) {
  const std::string second = "Master CPU time for 2e-2nd deriv.integ.";
  // Restart with nothing saved: refused at the work files, before the
  // second-derivative pass.
  auto t = run_job(deck(kWater, "hess rest"));
  EXPECT_EQ(t.status, 1);
  EXPECT_NE(out().find("Restart Specified and old <hess1> File Does Not Exist"), std::string::npos) << out();
  EXPECT_EQ(out().find(second), std::string::npos);
  EXPECT_EQ(seen.cphf_calls, 0);

  next_job();
  t = run_job(deck(kWater, "hess save prin=1"));
  ASSERT_EQ(t.status, 0) << out();
  const auto H1 = section("job.hess", "$hessian");
  const auto D1 = section("job.deriv", "$dipole derivatives");
  EXPECT_NE(out().find("after hess2e2"), std::string::npos);
  bool kept = false;
  for (const auto& f : scratch_files()) kept = kept || f.ends_with(".hess1");
  EXPECT_TRUE(kept);
  fs::remove(dir / "job.hess");
  fs::remove(dir / "job.deriv");

  // A restart of another geometry is refused naming the saved file.
  next_job();
  std::vector<Atom> moved = kWater;
  moved[1].y += 0.01;
  t = run_job(deck(moved, "hess rest"));
  EXPECT_EQ(t.status, 1);
  EXPECT_NE(out().find("was saved for another molecule, basis or wave function"), std::string::npos) << out();
  EXPECT_NE(out().find(".hess1"), std::string::npos);
  EXPECT_EQ(seen.cphf_calls, 0);
  EXPECT_FALSE(fs::exists(dir / "job.hess"));

  // The restart: the saved terms, the CPHF stage again, the same results.
  next_job();
  xal::hess_steps().HesOneE = [](bool, int) { ADD_FAILURE() << "one-electron terms on a restart"; };
  t = run_job(deck(kWater, "hess rest prin=1"));
  ASSERT_EQ(t.status, 0) << out();
  EXPECT_EQ(out().find(second), std::string::npos);
  EXPECT_EQ(out().find("after hess2e2"), std::string::npos);
  EXPECT_NE(out().find("the final matrix"), std::string::npos);
  EXPECT_EQ(seen.cphf_calls, 1);
  const auto H2 = section("job.hess", "$hessian");
  const auto D2 = section("job.deriv", "$dipole derivatives");
  ASSERT_EQ(H2.size(), H1.size());
  for (std::size_t i = 0; i < H1.size(); ++i) EXPECT_NEAR(H2[i], H1[i], 1e-12) << i;
  ASSERT_EQ(D2.size(), D1.size());
  for (std::size_t i = 0; i < D1.size(); ++i) EXPECT_NEAR(D2[i], D1[i], 1e-12) << i;
  // Without "save" the restart's files go.
  for (const auto& f : scratch_files()) EXPECT_FALSE(f.ends_with(".hess1")) << f;
}

TEST_F(HessJob, Refusals) {
  const struct {
    const char* what;
    std::function<void()> after_scf;
    std::string scf;
    bool doubles;
    int errnum;
    const char* text;
  } cases[] = {
      {"COSMO", [] { xal::setival(xal::key::cosmo, 1); }, "scf", true, 13,
       "Cannot do analytical Hessian with COSMO Solvation Model"},
      {"no electrons", [] { frcjob::set_control("$nalpha", 1, 0); }, "scf", true, 1, "There Are No Electrons!"},
  };
  for (const auto& c : cases) {
    next_job();
    if (!c.doubles) xal::hess_steps_reset();
    const auto t = run_job(deck(kWater, "hess", " noor nocm symm=0", c.scf), c.after_scf);
    EXPECT_EQ(t.status, 1) << c.what;
    EXPECT_NE(out().find(c.text), std::string::npos) << c.what << out();
    EXPECT_NE(out().find("Error no. " + std::to_string(c.errnum) + " "), std::string::npos) << c.what;
    // Refused before the work files and the integral passes.
    EXPECT_EQ(out().find("2e-2nd deriv.integ."), std::string::npos) << c.what;
    EXPECT_EQ(seen.cphf_calls, 0) << c.what;
    EXPECT_FALSE(fs::exists(dir / "job.hess")) << c.what;
  }
  next_job();
  const auto t = run_job(frcjob::deck_for(kWater, " noor", "sto-3g", "", "", "hess"));
  EXPECT_EQ(t.status, 1);
  EXPECT_NE(out().find("the hess card needs an scf card"), std::string::npos) << out();
}

// The exchange-correlation terms the step adds (the Hessian between
// "hess2e2" and "HessDFT", hess2e1 being a double): with the weight
// derivatives translationally invariant (block rows sum to 0 within 1e-6),
// without them ("nowd") not; symmetry on equals off (2e-6).
std::vector<double> g_before, g_xc;
TEST_F(HessJob, KohnSham) {
  std::map<std::string, std::vector<double>> xc;
  for (const char* c : {"hess", "hess nowd"})
    for (const char* geom : {" noor nocm symm=0", " noor"}) {
      const std::string name = std::string(c) + geom;
      SCOPED_TRACE(name);
      next_job();
      // G(D0,g1) as zero records, for the XC step to add to.
      xal::hess_steps().hess2e1 = [](int, const double*, bool closed, int) {
        const int n = xal::getivalf(xal::key::na), ncf = xal::getivalf(xal::key::ncf);
        const std::vector<double> zero(3 * std::size_t(ncf) * (ncf + 1) / 2, 0.0);
        for (int a = 1; a <= n; ++a) {
          xal::slv_targets().wrdirec(61, a, int(zero.size()), zero.data());
          if (!closed) xal::slv_targets().wrdirec(71, a, int(zero.size()), zero.data());
        }
      };
      g_xc.clear();
      xal::set_hess_step_hook([](const char* step, const double* H, int N) {
        const std::size_t n = 9 * std::size_t(N) * N;
        if (std::string(step) == "hess2e2") g_before.assign(H, H + n);
        if (std::string(step) == "HessDFT") {
          g_xc.assign(H, H + n);
          for (std::size_t i = 0; i < n; ++i) g_xc[i] -= g_before[i];
        }
      });
      const auto t = run_job(deck(kWater, c, geom, "scf dft=b3lyp"));
      ASSERT_EQ(t.status, 0) << out();
      EXPECT_NE(out().find("Master CPU time for XC part of Hessian  ="), std::string::npos);
      ASSERT_EQ(g_xc.size(), 81u);
      xc[name] = g_xc;
      double m = 0.0, worst = 0.0;
      for (int c0 = 0; c0 < 9; ++c0)
        for (int r = 0; r <= c0; ++r) m = std::max(m, std::abs(g_xc[std::size_t(r + 9 * c0)]));
      // Row 3A + x summed over the column atoms B (upper blocks, the lower
      // ones by symmetry).
      for (int r = 0; r < 9; ++r) {
        double s = 0.0;
        for (int b = 0; b < 3; ++b) {
          const int c0 = 3 * b + r % 3;
          s += r / 3 <= b ? g_xc[std::size_t(r + 9 * c0)] : g_xc[std::size_t(c0 + 9 * r)];
        }
        worst = std::max(worst, std::abs(s));
      }
      ASSERT_GT(m, 1e-2);
      if (std::string(c) == "hess") {
        EXPECT_LE(worst, 1e-6);
      } else {
        EXPECT_GT(worst, 1e-6);
      }
    }
  for (const char* c : {"hess", "hess nowd"}) {
    const auto& off = xc[std::string(c) + " noor nocm symm=0"];
    const auto& on = xc[std::string(c) + " noor"];
    for (int c0 = 0; c0 < 9; ++c0)
      for (int r = 0; r <= c0; ++r)
        if (r / 3 <= c0 / 3) {
          EXPECT_NEAR(on[std::size_t(r + 9 * c0)], off[std::size_t(r + 9 * c0)], 2e-6) << c << " " << r << " " << c0;
        }
  }
  xal::set_hess_step_hook(nullptr);
}

TEST_F(HessJob, NotConverged) {
  seen.converge = false;
  install_doubles();
  const auto t = run_job(deck(kWater, "hess"), [] { seen.converge = false; });
  ASSERT_EQ(t.status, 0) << out();
  EXPECT_EQ(frcjob::control_value(file("job.control"), "$hessqual"), 0.0);
  EXPECT_NE(out().find("the CPHF did not converge"), std::string::npos);
  EXPECT_NE(file("job.log").find("the CPHF did not converge"), std::string::npos) << file("job.log");
  EXPECT_EQ(section("job.hess", "$hessian").size(), 45u);
}

TEST_F(HessJob, AxialTensors) {
  // The CPHF stage's double writes the unique atoms' tensors (O, H1).
  xal::hess_steps().cphfhess = [](int, double, bool, double*, const int*, int na, int, const int*) {
    ++seen.cphf_calls;
    std::vector<double> a(9 * std::size_t(na), 0.0);
    for (int i = 0; i < 18; ++i) a[std::size_t(i)] = 0.1 * (i + 1);
    a[4] = 1e-8;
    xal::WrAAT(na, a.data());
    return true;
  };
  const auto t = run_job(deck(kWater, "hess", ""), [] { xal::setival(xal::key::vcd, 1); });
  ASSERT_EQ(t.status, 0) << out();
  EXPECT_EQ(seen.cphf_calls, 1);
  const auto A = section("job.aat", "$aa tensors");
  ASSERT_EQ(A.size(), 27u) << file("job.aat");
  for (int i = 0; i < 18; ++i) EXPECT_NEAR(A[std::size_t(i)], i == 4 ? 0.0 : 0.1 * (i + 1), 1e-12) << i;
  EXPECT_EQ(A[4], 0.0);
  // Atom 3 is H1 under an operation that keeps z: its zz element is H1's.
  EXPECT_NEAR(std::abs(A[26]), 1.8, 1e-12);
  double norm = 0.0;
  for (int i = 18; i < 27; ++i) norm += A[std::size_t(i)] * A[std::size_t(i)];
  double norm1 = 0.0;
  for (int i = 9; i < 18; ++i) norm1 += A[std::size_t(i)] * A[std::size_t(i)];
  EXPECT_NEAR(norm, norm1, 1e-10);
}

TEST_F(HessJob, DummyCounts) {
  // Three more centres in $natoms, counted as dummies by $ndummy 2 1:
  // water in 6 centres, methylamine in 10.
  const std::vector<Atom> methylamine{{"C", 0.0, 0.0, 0.0},     {"N", 2.76, 0.0, 0.0},
                                      {"H", -0.69, 1.94, 0.0},  {"H", -0.69, -0.97, 1.68},
                                      {"H", -0.69, -0.97, -1.68}, {"H", 3.44, -0.9, 1.56},
                                      {"H", 3.44, -0.9, -1.56}};
  for (const auto* atoms : {&kWater, &methylamine}) {
    next_job();
    const int N = int(atoms->size()), natoms = N + 3;
    const auto t = run_job(deck(*atoms, "hess"), [natoms] {
      frcjob::set_control("$natoms", 1, natoms);
      frcjob::set_control_line("$ndummy", "$ndummy     2     1");
    });
    ASSERT_EQ(t.status, 0) << natoms << out();
    EXPECT_EQ(seen.na, N) << natoms;
    EXPECT_EQ(section("job.hess", "$hessian").size(), std::size_t(3 * N * (3 * N + 1) / 2)) << natoms;
    EXPECT_EQ(xal::getivalf(xal::key::na), natoms);
    EXPECT_EQ(xal::getivalf(xal::key::ndum1), 2);
  }
}

// The psi4 fixture: per case the terms (lower triangles, mirrored here) and
// the dipole derivatives.
struct HessRef {
  std::string molecule, basis, kind, ref;
  std::vector<Atom> atoms;
  int mult = 1;
  double etot = 0.0;
  std::map<std::string, std::vector<double>> terms;  // (3N)^2 by rows; dipgrad 3N x 3 by rows
};

const std::vector<HessRef>& hess_refs() {
  static const std::vector<HessRef> refs = [] {
    std::vector<HessRef> out;
    const auto head = [&](std::istream& f) -> std::vector<Atom>& {
      HessRef& r = out.emplace_back();
      f >> r.molecule >> r.basis >> r.kind >> r.ref;
      return r.atoms;
    };
    const auto word = [&](std::istream& f, const std::string& w) {
      HessRef& r = out.back();
      const std::size_t n = 3 * r.atoms.size();
      if (w == "mult") {
        f >> r.mult;
      } else if (w == "etot") {
        f >> r.etot;
      } else if (w == "dipgrad") {
        std::vector<double>& t = r.terms[w];
        t.resize(3 * n);
        for (double& v : t) f >> v;
      } else {
        std::vector<double>& t = r.terms[w];
        t.assign(n * n, 0.0);
        for (std::size_t i = 0; i < n; ++i)
          for (std::size_t j = 0; j <= i; ++j) {
            f >> t[i * n + j];
            t[j * n + i] = t[i * n + j];
          }
      }
    };
    xaltest::for_each_case("derivatives/hessian/tests/data/hess_psi4.txt", head, word);
    return out;
  }();
  return refs;
}

const HessRef& hess_ref(const std::string& mol, const std::string& basis, const std::string& kind) {
  for (const HessRef& r : hess_refs())
    if (r.molecule == mol && r.basis == basis && r.kind == kind) return r;
  static const HessRef none;
  ADD_FAILURE() << "no reference for " << mol << " " << basis << " " << kind;
  return none;
}

std::map<std::string, std::vector<double>> g_steps;
void keep_step(const char* step, const double* H, int N) {
  g_steps[step].assign(H, H + 9 * std::size_t(N) * N);
}

std::string psi4_deck(const HessRef& r, const std::string& hess, const std::string& geom = " nocm symm=0") {
  std::ostringstream d;
  d << "titl " << r.molecule << "\ngeom=xal bohr noor" << geom << "\n" << xaltest::atom_lines(r.atoms, 10);
  if (r.kind == "pure")  // 6-31G* of water with spherical d: the O d shell added to 6-31G
    d << "basis basi=6-31g next\nfor       o\nd         0.8\n";
  else
    d << "basis=" << r.basis << "\n";
  d << "scf thre=10\n" << hess << "\nstop\n";
  return d.str();
}

TEST_F(HessJob, TwoElectronTermAgainstPsi4) {
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"water", "sto-3g", "cart"}, {"water", "6-31g*", "cart"}, {"water", "6-31g*", "pure"},
      {"ammonia", "sto-3g", "cart"}, {"formaldehyde", "sto-3g", "cart"}, {"ethylene", "sto-3g", "cart"}};
  for (const auto& [mol, basis, kind] : cases) {
    next_job();
    g_steps.clear();
    xal::set_hess_step_hook(keep_step);
    const HessRef& r = hess_ref(mol, basis, kind);
    const auto t = run_job(psi4_deck(r, "hess thr2=(12,12,12)"));
    ASSERT_EQ(t.status, 0) << mol << " " << basis << out();
    const std::size_t n = 3 * r.atoms.size();
    const std::vector<double>& H = g_steps["hess2e2"];
    ASSERT_EQ(H.size(), n * n);
    const std::vector<double>& J = r.terms.at("coulomb");
    const std::vector<double>& K = r.terms.at("exchange");
    double worst = 0.0;
    for (std::size_t c = 0; c < n; ++c)
      for (std::size_t i = 0; i <= c; ++i) worst = std::max(worst, std::abs(H[c * n + i] - J[c * n + i] - K[c * n + i]));
    EXPECT_LE(worst, 1e-6) << mol << " " << basis << " " << kind;
  }
}

// The real steps.
void real_steps() { xal::hess_steps_reset(); }

TEST_F(HessJob, RhfAgainstPsi4) {
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"water", "sto-3g", "cart"}, {"water", "6-31g*", "cart"}, {"ammonia", "sto-3g", "cart"}};
  for (const auto& [mol, basis, kind] : cases) {
    next_job();
    real_steps();
    g_steps.clear();
    xal::set_hess_step_hook(keep_step);
    const HessRef& r = hess_ref(mol, basis, kind);
    const auto t = run_job(psi4_deck(r, "hess thre=9 thr2=(12,12,12)"));
    ASSERT_EQ(t.status, 0) << mol << " " << basis << out();
    const std::size_t n = 3 * r.atoms.size();
    const auto H = section("job.hess", "$hessian");
    ASSERT_EQ(H.size(), n * (n + 1) / 2);
    double worst = 0.0;
    for (std::size_t i = 0, k = 0; i < n; ++i)
      for (std::size_t j = 0; j <= i; ++j, ++k) worst = std::max(worst, std::abs(H[k] - r.terms.at("total")[i * n + j]));
    EXPECT_LE(worst, 1e-6) << mol << " " << basis << " .hess";
    const std::vector<double>& R1 = g_steps["response"];
    const std::vector<double>& R0 = g_steps["HesOneE"];
    double wr = 0.0;
    for (std::size_t c = 0; c < n; ++c)
      for (std::size_t i = 0; i <= c; ++i)
        wr = std::max(wr, std::abs(R1[c * n + i] - R0[c * n + i] - r.terms.at("response")[c * n + i]));
    EXPECT_LE(wr, 1e-6) << mol << " " << basis << " response";
    const auto D = section("job.deriv", "$dipole derivatives");
    ASSERT_EQ(D.size(), 3 * n);
    double wd = 0.0;
    for (std::size_t i = 0; i < 3 * n; ++i) wd = std::max(wd, std::abs(D[i] - r.terms.at("dipgrad")[i]));
    EXPECT_LE(wd, 1e-6) << mol << " " << basis << " .deriv";
    EXPECT_EQ(frcjob::control_value(file("job.control"), "$hessqual"), 1.0);
  }
}

TEST_F(HessJob, SymmetryOnEqualsOff) {
  // Symmetry needs the centre-of-mass frame: both runs take it.
  for (const auto& [mol, group] : {std::pair{"water", "C2V"}, {"ammonia", "CS"}, {"ethylene", "D2H"}}) {
    const HessRef& r = hess_ref(mol, "sto-3g", "cart");
    std::vector<double> H[2], D[2];
    for (int on = 0; on < 2; ++on) {
      next_job();
      real_steps();
      const auto t = run_job(psi4_deck(r, "hess thre=9 thr2=(12,12,12)", on ? "" : " symm=0"));
      ASSERT_EQ(t.status, 0) << mol << out();
      H[on] = section("job.hess", "$hessian");
      D[on] = section("job.deriv", "$dipole derivatives");
      if (on) {
        EXPECT_NE(out().find("Largest Abelian subgroup of the molecular point group is " + std::string(group)),
                  std::string::npos) << mol;
      }
    }
    ASSERT_EQ(H[0].size(), H[1].size());
    ASSERT_EQ(D[0].size(), D[1].size());
    double wh = 0.0, wd = 0.0;
    for (std::size_t i = 0; i < H[0].size(); ++i) wh = std::max(wh, std::abs(H[0][i] - H[1][i]));
    for (std::size_t i = 0; i < D[0].size(); ++i) wd = std::max(wd, std::abs(D[0][i] - D[1][i]));
    EXPECT_LE(wh, 2e-6) << mol;
    EXPECT_LE(wd, 2e-6) << mol;
  }
}

// The words each stage of a pass test leaves free beyond the 1,000,000-word
// reserve (water STO-3G: ncf 7, ntri 28, closed shell, no symmetry).
struct PassRoom {
  xal::PoolWord fder = 0, hder = 0, cphf = 0;
};
PassRoom g_room;

// Takes the pool down to `room` free words beyond the reserve, as the Fder
// passes count them (from "lcore") or as the CPHF stage does (from the
// pool's size); the pad is given back when the stage leaves nothing above
// it.
template <class Call>
auto narrowed(bool fder, xal::PoolWord room, Call call) {
  if (room == 0) return call();
  xal::PoolWord pad = 0, next = 0;
  xal::getmem(0, next);
  xal::relmem(1);
  const xal::PoolWord free = fder ? xal::getivalf(xal::key::lcore) - next
                                  : xal::pool_words() - xal::pool_last_word();
  xal::getmem(free - 1000000 - room, pad);
  const xal::PoolWord top = xal::pool_last_word();
  struct Give {
    xal::PoolWord top;
    ~Give() {
      if (xal::pool_last_word() == top) xal::relmem(1);
    }
  } give{top};
  return call();
}

void narrowed_steps() {
  xal::hess_steps_reset();
  xal::HessSteps& s = xal::hess_steps();
  static decltype(s.hess2e1) real_2e1;
  static decltype(s.HesOneE) real_1e;
  static decltype(s.cphfhess) real_cphf;
  real_2e1 = s.hess2e1;
  real_1e = s.HesOneE;
  real_cphf = s.cphfhess;
  s.hess2e1 = [](int idft, const double* xc, bool closed, int ictr) {
    narrowed(true, g_room.fder, [&] { real_2e1(idft, xc, closed, ictr); });
  };
  s.HesOneE = [](bool closed, int ictr) { narrowed(true, g_room.hder, [&] { real_1e(closed, ictr); }); };
  s.cphfhess = [](int idft, double ax, bool closed, double* work, const int* inx, int na, int nunq,
                  const int* list) {
    return narrowed(false, g_room.cphf, [&] { return real_cphf(idft, ax, closed, work, inx, na, nunq, list); });
  };
}

TEST_F(HessJob, Passes) {
  constexpr xal::PoolWord t = 28, ncf = 7;
  // Fder/Hder: (k + 1) 3 ntri words give k atoms a pass (hess2e1 takes
  // 1192 words for its integral set-up and labels first); the CPHF stage
  // (1004 words of its own first): 3 ncf^2 + 9 ntri + k (9 ntri + 3 + 13),
  // at least one atom's 3 ncf^2 + 18 ntri + 22; a few words over.
  const auto cphf = [&](xal::PoolWord k) {
    return std::max(3 * ncf * ncf + 18 * t + 22, 3 * ncf * ncf + 9 * t + k * (9 * t + 16)) + 1004 + 20;
  };
  const struct {
    int passes;
    PassRoom room;
  } cases[] = {{1, {}},
                 {2, {3 * 3 * t + 1192 + 40, 3 * 3 * t + 40, cphf(2)}},
                 {3, {2 * 3 * t + 1192 + 40, 2 * 3 * t + 40, cphf(1)}}};
  std::vector<double> H1, D1;
  for (const auto& c : cases) {
    next_job();
    narrowed_steps();
    g_room = c.room;
    const auto r = run_job(deck(kWater, "hess thre=9 thr2=(12,12,12)", " noor nocm symm=0", "scf thre=10"));
    g_room = {};
    ASSERT_EQ(r.status, 0) << c.passes << out();
    const std::string n = c.passes == 1 ? "1 pass" : " " + std::to_string(c.passes) + " passes";
    EXPECT_NE(out().find("\nFder will be calculated in " + n), std::string::npos) << out();
    EXPECT_NE(out().find("\nHder will be calculated in " + n), std::string::npos) << out();
    EXPECT_NE(out().find(c.passes == 1 ? "cphf will be solved only once "
                                       : "cphf will be solved     " + std::to_string(c.passes) + " times"),
              std::string::npos) << out();
    const auto H = section("job.hess", "$hessian");
    const auto D = section("job.deriv", "$dipole derivatives");
    ASSERT_EQ(H.size(), 45u);
    ASSERT_EQ(D.size(), 27u);
    if (c.passes == 1) {
      H1 = H, D1 = D;
      continue;
    }
    for (std::size_t i = 0; i < H.size(); ++i) EXPECT_NEAR(H[i], H1[i], 1e-10) << c.passes << " passes, " << i;
    // The dipole derivatives are linear in the response, which each batch
    // converges to thre=9 on its own: 1e-9.
    for (std::size_t i = 0; i < D.size(); ++i) EXPECT_NEAR(D[i], D1[i], 1e-9) << c.passes << " passes, " << i;
  }
  // One word short of one atom in hess2e1 (6 ntri): the report and status 1.
  next_job();
  narrowed_steps();
  g_room = {6 * t - 1 + 1192, 0, 0};
  const auto r = run_job(deck(kWater, "hess"));
  g_room = {};
  EXPECT_EQ(r.status, 1);
  for (const char* line : {" not enough memory to handle one atom in Fder\n",
                           " needed = 168 available = 167\n", " increase declared memory by  = 1\n",
                           "stopped because of memory problem in hess2e1"})
    EXPECT_NE(out().find(line), std::string::npos) << line << out();
}

}  // namespace
